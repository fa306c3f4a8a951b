/*
 * Finds the volumes of Mac-formatted disks by reading their partition structures sector by sector,
 * and turns them into drive-list nodes. AppendMacVolumes gathers the disks, and
 * ListApplePartitions examines one at a time. The Apple map step builds its nodes directly, while
 * the GPT, MBR and whole-disk steps yield MacPartitionEntry records that convertEntries turns into
 * nodes. Both routes pass through addFoundNode into m_found, a shared temporary store that is
 * emptied at the start and copied into the list only after the last disk. A later step runs only
 * when the ones before it settled nothing.
 */
#include "core/mac_volumes.h"

#include "core/byte_order.h"
#include "core/device_reader.h"
#include "core/hfs_headers.h"
#include "core/limits.h"
#include "core/size_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr char kMapTypeName[] = "Apple_partition_map";
// Leaves out the terminating NUL, so the comparison covers the 19 letters and ignores whatever
// follows them in the 32-byte type field.
constexpr std::size_t kMapTypeNameLength = sizeof(kMapTypeName) - 1;   // 19

// Offsets in an Apple partition map entry (big-endian fields).
constexpr int kPmMapEntryCount = 4;
constexpr int kPmStart = 8;
constexpr int kPmCount = 12;
constexpr int kPmName = 16;
constexpr int kPmType = 48;
constexpr int kPmNameTypeLength = 32;

constexpr int kGptNameUnits = 36;

// The first eight bytes of the Apple HFS+ type 48465300-0000-11AA-AA11-00306543ECAC.
constexpr std::uint8_t kHfsPlusGuidPrefix[8] = {0x00, 0x53, 0x46, 0x48, 0x00, 0x00, 0xAA, 0x11};

constexpr std::uint8_t kMbrTypeHfs = 0xAF;

// Compares a prefix, not the whole field. The length test comes first so that a text longer than
// the field cannot make memcmp read past its end.
bool startsWith(const std::uint8_t* field, int fieldLength, const char* text)
{
    const std::size_t n = std::strlen(text);
    return static_cast<int>(n) <= fieldLength && std::memcmp(field, text, n) == 0;
}

// Stops at the first NUL or after maxChars bytes, so a name that fills its whole field without a
// terminator is still read correctly. The bound is tested before p[n] is touched.
QString latin1Field(const std::uint8_t* p, int maxChars)
{
    int n = 0;
    while (n < maxChars && p[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
}

std::uint16_t headerSignature(const std::uint8_t* sector) { return bytes::be16(sector); }

} // namespace

GetVol::GetVol(QObject* parent) : QObject(parent) {}
GetVol::~GetVol() = default;

// The node's id is drawn from the list at once, although the node itself joins the list later. Its
// volume record is created here, so callers may dereference it without a test. The returned
// reference survives further additions because m_found holds pointers, but not a clear of m_found.
DriveListNode& GetVol::addFoundNode(DriveList& list)
{
    auto node = std::make_unique<DriveListNode>();
    node->kind = kMacVolume;
    node->id = list.takeNextDriveNumber();
    node->volume.emplace();
    m_found.push_back(std::move(node));
    return *m_found.back();
}

// Only an exact match of the start sector counts, not an overlap: a volume slot at sector 2048
// does not hide an entry that starts at 2049.
bool GetVol::StartsLetteredVolume(const DriveList& list, std::uint64_t sector, std::uint8_t driveId)
{
    bool found = false;
    list.forEach([&](const DriveListNode& n) {
        if (n.kind == kVolume && n.volume && n.volume->diskId == driveId && n.volume->startSector == sector)
            found = true;
    });
    return found;
}

std::uint64_t GetVol::ReadHfsPlusFreeBytes(const SectorReader& read, std::uint64_t startSector)
{
    return RecordedHfsPlusFreeBytes(read, startSector).value_or(0);
}

std::optional<std::uint64_t> GetVol::RecordedHfsPlusFreeBytes(const SectorReader& read, std::uint64_t startSector)
{
    std::array<std::uint8_t, 512> sector{};
    if (!read(startSector + hfs::kHeaderSectorOffset, sector.data(), 512))
        return std::nullopt;
    const hfs::VolumeHeader header(sector.data());
    if (!header.isHfsPlusOrHfsx())
        return std::nullopt;
    return header.freeBytes();
}

int GetVol::ListApplePartitionMap(const MacDisk& disk, DriveList& list)
{
    std::array<std::uint8_t, 1024> first{};
    // Reads sectors 1 and 2 in one go, so both possible places of the map's own entry can be
    // tested: sector 1 at offset 0 of the buffer, sector 2 at offset 512.
    if (!disk.read(1, first.data(), static_cast<std::uint32_t>(first.size())))
        return 0;

    // The map's own entry names its block size: in sector 1 for 512-byte
    // blocks, in sector 2 (block 1 of 1024 bytes) otherwise.
    std::uint64_t blockSectors = 0;
    std::uint32_t count = 0;
    if (std::memcmp(first.data() + kPmType, kMapTypeName, kMapTypeNameLength) == 0) {
        blockSectors = 1;
        count = bytes::be32(first.data() + kPmMapEntryCount);
    } else if (std::memcmp(first.data() + 512 + kPmType, kMapTypeName, kMapTypeNameLength) == 0) {
        blockSectors = 2;
        count = bytes::be32(first.data() + 512 + kPmMapEntryCount);
    } else {
        return 0;
    }
    // The count comes from the disk, so it is capped before it controls the loop. A count of 0
    // runs no iteration and the method returns 0.
    count = std::min(count, limits::kMaxApplePartitionEntries);

    const std::uint32_t blockBytes = static_cast<std::uint32_t>(blockSectors * 512);
    std::vector<std::uint8_t> entry(blockBytes);
    std::array<std::uint8_t, 512> sector{};
    int found = 0;
    std::uint32_t freeNumber = 0;

    // Block 0 is the driver descriptor; the map's entries follow it.
    for (std::uint32_t i = 1; i <= count; ++i) {
        // Entry numbers are in map blocks, reads in 512-byte sectors: with 1024-byte blocks entry
        // 3 lies at sector 6.
        const std::uint64_t at = static_cast<std::uint64_t>(i) * blockSectors;
        if (disk.totalSectors != 0 && at + blockSectors > disk.totalSectors)
            break;
        // A failed read ends the walk but keeps the nodes already added, and they are still
        // counted in the result.
        if (!disk.read(at, entry.data(), blockBytes))
            break;
        const std::uint8_t* e = entry.data();
        // The map is contiguous: the first block that is not an entry ends it.
        if (e[0] != 'P' || e[1] != 'M')
            break;
        const std::uint8_t* type = e + kPmType;
        const bool isHfs = startsWith(type, kPmNameTypeLength, "Apple_HFS");   // also Apple_HFSX
        const bool isFree = startsWith(type, kPmNameTypeLength, "Apple_Free");
        const bool isFat32 = startsWith(type, kPmNameTypeLength, "DOS_FAT_32");
        const bool isNtfs = startsWith(type, kPmNameTypeLength, "Windows_NTFS");
        if (!isHfs && !isFree && !isFat32 && !isNtfs)
            continue;

        // The node is added before its file system is examined. A partition whose boot sector
        // cannot be read therefore stays listed with its position, size and name.
        DriveListNode& node = addFoundNode(list);
        VolumeRecord& v = *node.volume;
        ++found;
        v.mapEntryCount = bytes::be32(e + kPmMapEntryCount);
        // The map gives positions and sizes in its own blocks. With 1024-byte blocks a start of 64
        // becomes sector 128. The value is widened before the multiplication so that the product
        // is not cut to 32 bits.
        v.startSector = static_cast<std::uint64_t>(bytes::be32(e + kPmStart)) * blockSectors;
        v.sectorCount = static_cast<std::uint64_t>(bytes::be32(e + kPmCount)) * blockSectors;
        // Begins as the partition's own start. The branches for FAT32, exFAT, NTFS and unwrapped
        // HFS+ reset it to 0, while HFS and wrapped HFS+, which move startSector, keep it.
        v.mapStartSector = static_cast<std::uint32_t>(v.startSector);
        v.parentDiskNodeId = disk.nodeId;
        v.partitionScheme = 1;
        v.diskId = disk.driveNumber;
        v.sizeText = FormatSizeText(v.sectorCount);
        if (isFree) {
            v.isFreeSpace = 1;
            // The numbers start at 0 in every call, giving FreeSpace0, FreeSpace1 and so on for
            // each disk. Free space has no file system, so the remaining steps are skipped.
            v.rootPath = tr("FreeSpace") + QString::number(freeNumber++);
            continue;
        }
        v.rootPath = latin1Field(e + kPmName, kPmNameTypeLength);

        if (isFat32) {
            v.fsFamily = kFamilyFat;
            v.fsName = QStringLiteral("FAT32");
            v.mapStartSector = 0;
        } else if (isNtfs) {
            // The map type alone does not tell exFAT from NTFS, so the name at byte 3 of the boot
            // sector decides. If it is neither, the file system fields are left unset.
            if (!disk.read(v.startSector, sector.data(), 512))
                continue;
            if (std::memcmp(sector.data() + 3, "EXFA", 4) == 0 && sector[7] == 'T') {
                v.fsFamily = kFamilyExFat;
                v.fsName = QStringLiteral("ExFAT");
                v.mapStartSector = 0;
            } else if (std::memcmp(sector.data() + 3, "NTFS", 4) == 0) {
                v.fsFamily = kFamilyNtfs;
                v.fsName = QStringLiteral("NTFS");
                v.mapStartSector = 0;
            }
        } else {
            disk.read(v.startSector + hfs::kHeaderSectorOffset, sector.data(), 512);
            const std::uint16_t signature = headerSignature(sector.data());
            if (signature == hfs::kHfsSignature) {
                const hfs::MasterDirectoryBlock mdb(sector.data());
                if (mdb.wrapsHfsPlus()) {
                    // The HFS volume only wraps an HFS+ volume: list that one,
                    // at its own position, under the wrapper's name.
                    v.rootPath = mdb.volumeName();
                    v.fsFamily = kFamilyHfsPlus;
                    // All three terms are in sectors. With a partition at 64 and an embedded
                    // offset of 40, startSector becomes 104 once the header offset is taken off
                    // again below.
                    const std::uint64_t embeddedHeader =
                        v.startSector + mdb.embeddedVolumeStartSector() + hfs::kHeaderSectorOffset;
                    std::array<std::uint8_t, 512> embedded{};
                    disk.read(embeddedHeader, embedded.data(), 512);
                    const hfs::VolumeHeader header(embedded.data());
                    v.startSector = embeddedHeader - hfs::kHeaderSectorOffset;
                    // The size comes from the embedded volume's own header, as the map entry
                    // covers the wrapper too. A block size of 4096 with 1000 blocks gives 8 * 1000
                    // = 8000 sectors.
                    v.sectorCount = static_cast<std::uint64_t>(header.blockSize() / 512) * header.totalBlocks();
                    v.fsName = QStringLiteral("HFS+");
                } else {
                    v.fsFamily = kFamilyHfs;
                    v.fsName = QStringLiteral("HFS");
                    // Moves the start to where the allocation blocks begin; mapStartSector still
                    // holds the start of the partition.
                    v.startSector += mdb.firstAllocationBlock();
                }
            } else if (signature == hfs::kHfsPlusSignature || signature == hfs::kHfsxSignature) {
                v.fsFamily = kFamilyHfsPlus;
                v.mapStartSector = 0;
                v.fsName = signature == hfs::kHfsxSignature ? QStringLiteral("HFSX") : QStringLiteral("HFS+");
            } else if (v.mapStartSector != 0) {
                // No header yet (a damaged or unformatted volume): scanned as HFS+.
                v.fsFamily = kFamilyHfsPlus;
                v.fsName = QStringLiteral("HFS+");
            }
        }
    }
    return found;
}

std::vector<MacPartitionEntry> GetVol::ListGptHfsPartitions(const MacDisk& disk, const DriveList& list, bool& used)
{
    used = false;
    std::vector<MacPartitionEntry> entries;
    // Sectors 0, 1 and 2 are the least that can hold the MBR, the GPT header and some entries. An
    // unknown size (0) does not stop the search.
    if (disk.totalSectors != 0 && disk.totalSectors < 3)
        return entries;
    std::array<std::uint8_t, 512> mbr{};
    if (!disk.read(0, mbr.data(), 512) || mbr[510] != 0x55 || mbr[511] != 0xAA)
        return entries;

    // Every HFS+ partition of a GPT is listed, whatever the entries before
    // it: by its type, or by its volume header where another type was given
    // to it. A disk with a GPT has no MBR partitions to look at.
    std::array<std::uint8_t, 512> header{};
    ReadGptEntries(disk.read, disk.totalSectors, [&](const GptArrayEntry& e) {
        // Set before the filters below, so a GPT whose entries are all skipped still keeps the MBR
        // and whole-disk steps from running.
        used = true;
        // An entry starting at sector 0 would overlap the protective MBR.
        if (e.firstSector == 0 || StartsLetteredVolume(list, e.firstSector, disk.driveNumber))
            return;
        // The first three GUID fields are stored little-endian, so 48465300 appears on disk as 00
        // 53 46 48. The prefix constant is in that order and can be compared byte for byte.
        const bool hfsPlusType = std::memcmp(e.typeGuid.data(), kHfsPlusGuidPrefix, sizeof kHfsPlusGuidPrefix) == 0;
        const bool headerRead = disk.read(e.firstSector + hfs::kHeaderSectorOffset, header.data(), 512);
        // A failed read gives signature 0, which matches no header. A partition with the HFS+ type
        // is then still listed, with hfsx 0.
        const std::uint16_t signature = headerRead ? headerSignature(header.data()) : 0;
        const bool hfsPlusHeader = signature == hfs::kHfsPlusSignature || signature == hfs::kHfsxSignature;
        if (!hfsPlusType && !hfsPlusHeader)
            return;
        MacPartitionEntry m;
        m.startSector = e.firstSector;
        m.endSector = e.lastSector;
        m.partitionScheme = 2;
        m.name = bytes::utf16Field(e.raw + 56, kGptNameUnits);
        m.hfsx = signature == hfs::kHfsxSignature ? 1 : 0;
        entries.push_back(std::move(m));
    });
    return entries;
}

namespace {

// Collects the type-0xAF partitions of an MBR and its extended tables.
class MbrHfsVisitor final : public PartitionTableVisitor {
public:
    MbrHfsVisitor(const DriveList& list, std::uint8_t driveNumber) : m_list(list), m_drive(driveNumber) {}

    // The type byte alone decides here; no volume header is read.
    void onMbrEntry(const MbrEntry& entry, PartitionWalkContext&) override
    {
        if (entry.type != kMbrTypeHfs || GetVol::StartsLetteredVolume(m_list, entry.start, m_drive))
            return;
        MacPartitionEntry m;
        m.startSector = entry.start;
        m.endSector = entry.start + entry.count;
        m.partitionScheme = 3;
        // The counter advances only for accepted partitions, so skipped ones leave no gap in the
        // names. It restarts at 1 for each disk because each call builds a new visitor.
        m.name = QStringLiteral("Drive ") + QString::number(m_driveCounter++);
        entries.push_back(std::move(m));
    }

    std::vector<MacPartitionEntry> entries;

private:
    // Held by reference, so the list must outlive the visitor.
    const DriveList& m_list;
    std::uint8_t m_drive;
    std::uint32_t m_driveCounter = 1;   // the number of the next "Drive N" name
};

} // namespace

std::vector<MacPartitionEntry> GetVol::ListMbrHfsPartitions(const MacDisk& disk, const DriveList& list)
{
    PartitionWalkContext ctx;
    ctx.diskSectors = disk.totalSectors;
    MbrHfsVisitor visitor(list, disk.driveNumber);
    WalkPartitionTables(disk.read, ctx, 0, visitor);
    // A member of a local object is not moved implicitly on return; without std::move the vector
    // would be copied.
    return std::move(visitor.entries);
}

void GetVol::convertEntries(const MacDisk& disk, const std::vector<MacPartitionEntry>& entries, DriveList& list)
{
    for (const MacPartitionEntry& m : entries) {
        DriveListNode& node = addFoundNode(list);
        VolumeRecord& v = *node.volume;
        const bool gpt = m.partitionScheme == 2;
        v.startSector = m.startSector;
        // GPT ends are inclusive, the others exclusive: a GPT entry from 40 to 2047 has 2008
        // sectors, an MBR entry from 100 to 150 has 50.
        v.sectorCount = m.endSector - m.startSector + (gpt ? 1 : 0);
        v.endSector = m.endSector;
        const qsizetype nul = m.name.indexOf(QChar(0));
        const QString name = nul >= 0 ? m.name.left(nul) : m.name;
        // An entry without a name, such as the whole-disk one, ends up here as "Untitled".
        v.rootPath = name.isEmpty() ? tr("Untitled") : name;
        v.label = QStringLiteral("MAC Disk");
        v.fsFamily = kFamilyHfsPlus;
        v.fsCode = 0;
        v.fsName = m.hfsx ? QStringLiteral("HFSX") : QStringLiteral("HFS+");
        v.mapStartSector = static_cast<std::uint32_t>(m.startSector);
        v.parentDiskNodeId = disk.nodeId;
        v.partitionScheme = m.partitionScheme;
        v.isFreeSpace = 0;
        v.mapEntryCount = 0;
        v.diskId = disk.driveNumber;
        const std::optional<std::uint64_t> free = RecordedHfsPlusFreeBytes(disk.read, m.startSector);
        // Free space is kept in sectors, so 8192 bytes become 16. The flag below tells a full
        // volume from one whose header could not be read, as both give 0 here.
        v.freeSpace = free.value_or(0) / 512;
        v.freeSpaceKnown = free.has_value();
        v.sizeText = FormatSizeText(v.sectorCount);
    }
}

int GetVol::ListApplePartitions(const MacDisk& disk, DriveList& list)
{
    const int fromMap = ListApplePartitionMap(disk, list);
    // Any node from the map settles the disk, even one that only describes free space.
    if (fromMap > 0)
        return fromMap;
    bool gptUsed = false;
    std::vector<MacPartitionEntry> entries = ListGptHfsPartitions(disk, list, gptUsed);
    if (!gptUsed)
        entries = ListMbrHfsPartitions(disk, list);
    if (entries.empty() && !gptUsed) {
        if (std::optional<MacPartitionEntry> whole = WholeDiskHfsVolume(disk, list))
            entries.push_back(std::move(*whole));
    }
    convertEntries(disk, entries, list);
    return static_cast<int>(entries.size());
}

std::optional<MacPartitionEntry> GetVol::WholeDiskHfsVolume(const MacDisk& disk, const DriveList& list)
{
    // A disk (an attached volume image, a stick formatted without a table)
    // that is itself one HFS+ or HFSX volume.
    std::array<std::uint8_t, 512> sector{};
    if (StartsLetteredVolume(list, 0, disk.driveNumber) || !disk.read(hfs::kHeaderSectorOffset, sector.data(), 512))
        return std::nullopt;
    const hfs::VolumeHeader header(sector.data());
    // A block size under 512 would make the division below yield 0 sectors, and a block count of 0
    // an empty volume, so neither is accepted.
    if (!header.isHfsPlusOrHfsx() || header.blockSize() < 512 || header.totalBlocks() == 0)
        return std::nullopt;
    std::uint64_t sectors = static_cast<std::uint64_t>(header.blockSize() / 512) * header.totalBlocks();
    if (disk.totalSectors != 0)
        sectors = std::min(sectors, disk.totalSectors);
    MacPartitionEntry m;
    m.startSector = 0;
    m.endSector = sectors;
    m.partitionScheme = 0;
    m.hfsx = headerSignature(sector.data()) == hfs::kHfsxSignature ? 1 : 0;
    return m;
}

void GetVol::AppendMacVolumes(DriveList& list)
{
    m_found.clear();
    // Declared before the disks, so it is destroyed after the read functions obtained from it.
    DeviceReader reader;
    std::vector<MacDisk> disks;
    list.forEach([&](const DriveListNode& n) {
        if ((n.kind != kFixedDisk && n.kind != kRemovableDisk) || !n.disk)
            return;
        MacDisk d;
        d.nodeId = n.id;
        d.driveNumber = n.disk->driveNumber;
        d.totalSectors = n.disk->totalSectors;
        d.read = reader.readerFor(d.driveNumber);
        disks.push_back(std::move(d));
    });
    // Runs after the traversal above has ended, so the list is not being iterated while ids are
    // drawn from it.
    for (const MacDisk& d : disks)
        ListApplePartitions(d, list);

    if (list.empty()) {
        m_found.clear();
        return;
    }
    for (const auto& found : m_found) {
        DriveListNode& node = list.append(found->kind, found->id);
        // Appends under the id drawn when the node was found. The volume record is copied, so
        // clearing m_found afterwards does not affect the list, but foundNodes() is empty once
        // this method returns.
        node.volume = found->volume;
    }
    m_found.clear();
}
