/*
 * Places each file system family's parameters at fixed offsets in the header's family bytes and
 * derives from them how large the tables in the saved body are. Every store has a load that reads
 * the same offsets, and the two have to change together. bodyLayoutOf picks the layout for a
 * family code; its shape function loads the parameters again from the header, so they must be
 * stored before a shape is asked for. Families reuse the same offsets for different values, so
 * bytes stored by one family must not be loaded as another's.
 */
#include "engines/common/engine_tables.h"

#include "core/byte_order.h"

#include <cstring>

namespace scaninfo {
namespace {
using namespace bytes;

// These helpers do not check the offset against the array's size; the caller has to pass one whose
// whole value fits. Offsets need no alignment, and several used below, such as 955 and 1013, are
// odd.
void put8(HeaderBytes& h, int at, std::uint8_t v) { h[static_cast<std::size_t>(at)] = v; }
void put16(HeaderBytes& h, int at, std::uint16_t v) { putLe16(h.data() + at, v); }
void put32(HeaderBytes& h, int at, std::uint32_t v) { putLe32(h.data() + at, v); }
void put64(HeaderBytes& h, int at, std::uint64_t v) { putLe64(h.data() + at, v); }
std::uint8_t get8(const HeaderBytes& h, int at) { return h[static_cast<std::size_t>(at)]; }
std::uint16_t get16(const HeaderBytes& h, int at) { return le16(h.data() + at); }
std::uint32_t get32(const HeaderBytes& h, int at) { return le32(h.data() + at); }
std::uint64_t get64(const HeaderBytes& h, int at) { return le64(h.data() + at); }

// Offset 16 is left out of this run because HfsHeaderParams keeps single bytes from 17 on, just
// before the value at 20.
constexpr std::array<int, 4> kHfsKept = {4, 8, 12, 20};
} // namespace

void FatHeaderParams::store(HeaderBytes& h) const
{
    put32(h, 4, SectorsPerFat);
    put32(h, 8, RootCluster);
    put32(h, 12, ClusterMapBytes);
    put8(h, 16, FatCount);
    put8(h, 17, SectorsPerCluster);
    put8(h, 18, FatType);
    put8(h, 19, ChainMode);
    put32(h, 20, ReservedSectors);
    put32(h, 24, RootDirSectors);
    put16(h, 60, NtfsSectorsPerCluster);
}

FatHeaderParams FatHeaderParams::load(const HeaderBytes& h)
{
    FatHeaderParams p;
    p.SectorsPerFat = get32(h, 4);
    p.RootCluster = get32(h, 8);
    p.ClusterMapBytes = get32(h, 12);
    // A count outside 1 to 4 is replaced by 2, so a stored 0 or 9 loads as 2 while 1 stays 1.
    p.FatCount = get8(h, 16) >= 1 && get8(h, 16) <= 4 ? get8(h, 16) : 2;
    p.SectorsPerCluster = get8(h, 17);
    p.FatType = get8(h, 18);
    p.ChainMode = get8(h, 19);
    p.ReservedSectors = get32(h, 20);
    p.RootDirSectors = get32(h, 24);
    p.NtfsSectorsPerCluster = get16(h, 60);
    return p;
}

void ExFatHeaderParams::store(HeaderBytes& h) const
{
    put32(h, 4, FatLength);
    put32(h, 8, RootCluster);
    put32(h, 12, ClusterMapBytes);
    put8(h, 17, DirSectorsPerCluster);
    // Offset 18 holds a constant here, where FatHeaderParams keeps its FatType. The load below
    // does not read it back.
    put8(h, 18, 3);
    put8(h, 19, ChainMode);
    put32(h, 20, FatOffset);
    // Offset 60 holds this family's own SectorsPerCluster, while FatHeaderParams keeps
    // NtfsSectorsPerCluster there; here that value goes to 982.
    put16(h, 60, SectorsPerCluster);
    put32(h, 955, ClusterCount);
    put32(h, 982, NtfsSectorsPerCluster);
}

ExFatHeaderParams ExFatHeaderParams::load(const HeaderBytes& h)
{
    ExFatHeaderParams p;
    p.FatLength = get32(h, 4);
    p.RootCluster = get32(h, 8);
    p.ClusterMapBytes = get32(h, 12);
    p.DirSectorsPerCluster = get8(h, 17);
    p.ChainMode = get8(h, 19);
    p.FatOffset = get32(h, 20);
    p.SectorsPerCluster = get16(h, 60);
    p.ClusterCount = get32(h, 955);
    // The field takes four bytes in the header, but only its low 16 bits are kept.
    p.NtfsSectorsPerCluster = static_cast<std::uint16_t>(get32(h, 982));
    return p;
}

void NtfsHeaderParams::store(HeaderBytes& h) const
{
    put8(h, 17, DirSectorsPerCluster);
    put8(h, 18, 7);
    put64(h, 28, MftSector);
    put64(h, 36, MftMirrorSector);
    put32(h, 44, RunListEntries);
    put32(h, 48, RunListBytes);
    put32(h, 56, RecordBase);
    put16(h, 60, SectorsPerCluster);
    put8(h, 62, HasRunList);
    put32(h, 960, RecordNodeCount);
}

NtfsHeaderParams NtfsHeaderParams::load(const HeaderBytes& h)
{
    NtfsHeaderParams p;
    p.DirSectorsPerCluster = get8(h, 17);
    p.MftSector = get64(h, 28);
    p.MftMirrorSector = get64(h, 36);
    p.RunListEntries = get32(h, 44);
    p.RunListBytes = get32(h, 48);
    p.RecordBase = get32(h, 56);
    p.SectorsPerCluster = get16(h, 60);
    p.HasRunList = get8(h, 62);
    p.RecordNodeCount = get32(h, 960);
    return p;
}

void ExtHeaderParams::store(HeaderBytes& h) const
{
    put8(h, 17, DirSectorsPerCluster);
    put8(h, 18, 131);
    // From here the fields follow one another without gaps up to 1014, so widening one would
    // overwrite the next. The 64-bit BlockCount at 974, for example, ends right before 982.
    put64(h, 974, BlockCount);
    put32(h, 982, SectorsPerBlock);
    put32(h, 986, InodesPerGroup);
    put32(h, 990, InodeCount);
    put32(h, 994, GroupCount);
    put32(h, 998, InodeTableSectors);
    put16(h, 1002, GroupTableSector);
    put64(h, 1004, SuperblockSector);
    put8(h, 1012, InodesPerSector);
    put16(h, 1013, InodeSize);
}

ExtHeaderParams ExtHeaderParams::load(const HeaderBytes& h)
{
    ExtHeaderParams p;
    p.DirSectorsPerCluster = get8(h, 17);
    p.BlockCount = get64(h, 974);
    p.SectorsPerBlock = get32(h, 982);
    p.InodesPerGroup = get32(h, 986);
    p.InodeCount = get32(h, 990);
    p.GroupCount = get32(h, 994);
    p.InodeTableSectors = get32(h, 998);
    p.GroupTableSector = get16(h, 1002);
    p.SuperblockSector = get64(h, 1004);
    p.InodesPerSector = get8(h, 1012);
    p.InodeSize = get16(h, 1013);
    return p;
}

void HfsHeaderParams::store(HeaderBytes& h) const
{
    for (std::size_t i = 0; i < kHfsKept.size(); ++i)
        put32(h, kHfsKept[i], Kept[i]);
    // At most three bytes fit from 17 on before they would run into the kept value at 20, which
    // has already been written.
    for (std::size_t i = 0; i < Bytes17.size(); ++i)
        put8(h, 17 + static_cast<int>(i), Bytes17[i]);
    put16(h, 60, NtfsSectorsPerCluster);
    put64(h, 1015, ExtentsRootSector);
    put64(h, 1031, Kept1031);
    put8(h, 1039, ScanKind);
    put32(h, 1040, ExtentsExtentCount);
    put16(h, 1044, SectorsPerBlock);
    put32(h, 1046, ExtentsRootNode);
    // The arrays from here on are packed back to back, which limits their sizes: eleven 32-bit
    // values fit between 1050 and 1094, six 16-bit ones up to 1106, four 32-bit ones up to 1122,
    // and 512 bytes of VolumeHeader up to 1634. A longer array would spill into the next one.
    for (std::size_t i = 0; i < TreeLocations.size(); ++i)
        put32(h, 1050 + 4 * static_cast<int>(i), TreeLocations[i]);
    for (std::size_t i = 0; i < Sizes.size(); ++i)
        put16(h, 1094 + 2 * static_cast<int>(i), Sizes[i]);
    for (std::size_t i = 0; i < ListCounts.size(); ++i)
        put32(h, 1106 + 4 * static_cast<int>(i), ListCounts[i]);
    std::memcpy(h.data() + 1122, VolumeHeader.data(), VolumeHeader.size());
    std::memcpy(h.data() + 1634, MasterBlock.data(), MasterBlock.size());
}

HfsHeaderParams HfsHeaderParams::load(const HeaderBytes& h)
{
    HfsHeaderParams p;
    for (std::size_t i = 0; i < kHfsKept.size(); ++i)
        p.Kept[i] = get32(h, kHfsKept[i]);
    for (std::size_t i = 0; i < p.Bytes17.size(); ++i)
        p.Bytes17[i] = get8(h, 17 + static_cast<int>(i));
    p.NtfsSectorsPerCluster = get16(h, 60);
    p.ExtentsRootSector = get64(h, 1015);
    p.Kept1031 = get64(h, 1031);
    p.ScanKind = get8(h, 1039);
    p.ExtentsExtentCount = get32(h, 1040);
    p.SectorsPerBlock = get16(h, 1044);
    p.ExtentsRootNode = get32(h, 1046);
    for (std::size_t i = 0; i < p.TreeLocations.size(); ++i)
        p.TreeLocations[i] = get32(h, 1050 + 4 * static_cast<int>(i));
    for (std::size_t i = 0; i < p.Sizes.size(); ++i)
        p.Sizes[i] = get16(h, 1094 + 2 * static_cast<int>(i));
    for (std::size_t i = 0; i < p.ListCounts.size(); ++i)
        p.ListCounts[i] = get32(h, 1106 + 4 * static_cast<int>(i));
    std::memcpy(p.VolumeHeader.data(), h.data() + 1122, p.VolumeHeader.size());
    std::memcpy(p.MasterBlock.data(), h.data() + 1634, p.MasterBlock.size());
    return p;
}

namespace {

TableShape fatShape(const HeaderBytes& h, std::uint32_t)
{
    const auto p = FatHeaderParams::load(h);
    TableShape s;
    // In chain mode 2 no FAT bytes are announced for the body. Otherwise the size is computed in
    // 64 bits, because 8,388,608 sectors of 512 bytes already exceed a 32-bit value.
    if (p.ChainMode != 2)
        s.fatBytes = std::uint64_t{p.SectorsPerFat} * 512;
    s.mapBytes = p.ClusterMapBytes;
    return s;
}

TableShape exFatShape(const HeaderBytes& h, std::uint32_t)
{
    const auto p = ExFatHeaderParams::load(h);
    TableShape s;
    if (p.ChainMode != 2)
        s.fatBytes = std::uint64_t{p.FatLength} * 512;
    // The map is rounded up to whole 512-byte sectors, unlike the FAT one: 1,000 bytes become
    // 1,024, while 1,024 and 0 stay as they are. Widening first keeps the added 511 from
    // overflowing.
    s.mapBytes = (std::uint64_t{p.ClusterMapBytes} + 511) / 512 * 512;
    return s;
}

TableShape ntfsShape(const HeaderBytes& h, std::uint32_t recordTableCount)
{
    const auto p = NtfsHeaderParams::load(h);
    TableShape s;
    // The run list has a place in the body only when the record table is empty; the record nodes
    // are announced either way.
    if (recordTableCount == 0)
        s.runListBytes = p.RunListBytes;
    s.recordNodes = p.RecordNodeCount;
    return s;
}

TableShape extShape(const HeaderBytes& h, std::uint32_t)
{
    TableShape s;
    // Only the group count comes from the header; the superblock is announced for every ext scan.
    s.groups = ExtHeaderParams::load(h).GroupCount;
    s.superblock = true;
    return s;
}

TableShape hfsShape(const HeaderBytes& h, std::uint32_t)
{
    const auto p = HfsHeaderParams::load(h);
    TableShape s;
    // The four list counts are passed on as counts, not as byte sizes.
    for (std::size_t i = 0; i < 4; ++i)
        s.hfsCounts[i] = p.ListCounts[i];
    return s;
}

// Serves families without tables of their own: the default shape announces nothing beyond the
// record table.
TableShape recordTableOnly(const HeaderBytes&, std::uint32_t)
{
    return {};
}

// The families' codes as the header's first byte keeps them.
const BodyLayout kBodyLayouts[] = {
    {2, &fatShape, false},
    {3, &exFatShape, false},
    {4, &ntfsShape, true},
    {6, &extShape, false},
    {7, &hfsShape, false},
    {8, &hfsShape, false},
};

} // namespace

const BodyLayout& bodyLayoutOf(std::uint8_t family)
{
    // A code without a row, such as 1 or 5, falls through to the layout below instead of failing.
    // Both the table and that fallback are static, so the returned reference stays valid.
    for (const BodyLayout& layout : kBodyLayouts)
        if (layout.family == family)
            return layout;
    static const BodyLayout other {0, &recordTableOnly, false};
    return other;
}

} // namespace scaninfo
