// The engine state a saved scan carries per file-system family: parameter
// fields inside the scan-information header (kept in ScanInfoHeader::Family)
// and tables at the start of the body. Engines fill these values when a scan
// is saved and adopt them when it is resumed.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace scaninfo {

using HeaderBytes = std::array<std::uint8_t, 1796>;

constexpr std::size_t kRecordLocationSize = 28;   // one NtfsRecordLocation
constexpr std::size_t kRunEntrySize = 14;         // one DataRunEntry
constexpr std::size_t kNtfsRecordNodeSize = 47;
constexpr std::size_t kGroupDescriptorNodeSize = 28;
constexpr std::size_t kExtSuperblockCopy = 368;
constexpr std::size_t kExtSuperblockBlock = 512;
constexpr std::array<std::size_t, 4> kHfsListEntrySize = {12, 12, 21, 24};

// How long each body table of a saved scan is, from the header alone.
struct TableShape {
    std::uint64_t fatBytes = 0;
    std::uint64_t mapBytes = 0;
    std::uint64_t recordTableBytes = 0;
    std::uint64_t runListBytes = 0;
    std::uint64_t recordNodes = 0;
    std::uint64_t groups = 0;
    bool superblock = false;
    std::array<std::uint64_t, 4> hfsCounts {};
};

// FAT (family 2). Besides these: +52 record-table count and +72 last sector
// are the header's common fields.
struct FatHeaderParams {
    std::uint32_t SectorsPerFat = 0;          // +4
    std::uint32_t RootCluster = 0;            // +8
    std::uint32_t ClusterMapBytes = 0;        // +12 (cluster count + 1)
    std::uint8_t FatCount = 2;                // +16: the FAT copies (0 in older files: 2)
    std::uint8_t SectorsPerCluster = 0;       // +17
    std::uint8_t FatType = 0;                 // +18: 0 FAT12, 1 FAT16, 2 FAT32
    std::uint8_t ChainMode = 0;               // +19: 2 = no usable FAT
    std::uint32_t ReservedSectors = 0;        // +20
    std::uint32_t RootDirSectors = 0;         // +24
    std::uint16_t NtfsSectorsPerCluster = 0;  // +60
    bool operator==(const FatHeaderParams&) const = default;
    void store(HeaderBytes& h) const;
    static FatHeaderParams load(const HeaderBytes& h);
};

// exFAT (family 3).
struct ExFatHeaderParams {
    std::uint32_t FatLength = 0;              // +4, sectors
    std::uint32_t RootCluster = 0;            // +8
    std::uint32_t ClusterMapBytes = 0;        // +12
    std::uint8_t DirSectorsPerCluster = 0;    // +17
    std::uint8_t ChainMode = 0;               // +19
    std::uint32_t FatOffset = 0;              // +20
    std::uint16_t SectorsPerCluster = 0;      // +60
    std::uint32_t ClusterCount = 0;           // +955
    std::uint16_t NtfsSectorsPerCluster = 0;  // +982 (stored as u32)
    bool operator==(const ExFatHeaderParams&) const = default;
    void store(HeaderBytes& h) const;         // also +18 = 3
    static ExFatHeaderParams load(const HeaderBytes& h);
};

// NTFS (family 4). +52 is the record-table count (ForeignRecordCount).
struct NtfsHeaderParams {
    std::uint8_t DirSectorsPerCluster = 0;    // +17
    std::uint64_t MftSector = 0;              // +28
    std::uint64_t MftMirrorSector = 0;        // +36
    std::uint32_t RunListEntries = 0;         // +44
    std::uint32_t RunListBytes = 0;           // +48 (= +44 x 14)
    std::uint32_t RecordBase = 0;             // +56
    std::uint16_t SectorsPerCluster = 0;      // +60
    std::uint8_t HasRunList = 0;              // +62
    std::uint32_t RecordNodeCount = 0;        // +960
    bool operator==(const NtfsHeaderParams&) const = default;
    void store(HeaderBytes& h) const;         // also +18 = 7
    static NtfsHeaderParams load(const HeaderBytes& h);
};

// ext (family 6).
struct ExtHeaderParams {
    std::uint8_t DirSectorsPerCluster = 0;    // +17
    std::uint64_t BlockCount = 0;             // +974
    std::uint32_t SectorsPerBlock = 0;        // +982
    std::uint32_t InodesPerGroup = 0;         // +986
    std::uint32_t InodeCount = 0;             // +990
    std::uint32_t GroupCount = 0;             // +994
    std::uint32_t InodeTableSectors = 0;      // +998
    std::uint16_t GroupTableSector = 0;       // +1002
    std::uint64_t SuperblockSector = 0;       // +1004 (backup superblock used)
    std::uint8_t InodesPerSector = 0;         // +1012
    std::uint16_t InodeSize = 0;              // +1013
    bool operator==(const ExtHeaderParams&) const = default;
    void store(HeaderBytes& h) const;         // also +18 = 131
    static ExtHeaderParams load(const HeaderBytes& h);
};

// HFS+ and classic HFS (family 7 or 8), as MacFileSys keeps them.
struct HfsHeaderParams {
    // Values a loaded scan kept for the loader, given back as they came:
    // +4, +8, +12, +20, the bytes +18 and +19 (Bytes17[1], Bytes17[2]) and
    // the u64 at +1031 (+1031 and +1035).
    std::array<std::uint32_t, 4> Kept {};
    std::array<std::uint8_t, 3> Bytes17 {};           // +17 (FAT directory clusters), +18, +19
    std::uint16_t NtfsSectorsPerCluster = 0;          // +60
    // The sector of the extents tree's root node: the u64 whose halves the
    // header lists as the u32 values at +1015 (low) and +1019 (high).
    std::uint64_t ExtentsRootSector = 0;
    std::uint64_t Kept1031 = 0;                       // +1031
    std::uint8_t ScanKind = 0;                        // +1039: 1 quick, 2 deep
    std::uint32_t ExtentsExtentCount = 0;             // +1040
    std::uint16_t SectorsPerBlock = 0;                // +1044
    std::uint32_t ExtentsRootNode = 0;                // +1046
    // +1050 .. +1090: the extents tree's first and last leaf, header back
    // link, total nodes and header sector, then the catalog tree's root,
    // first and last leaf, header back link, total nodes and header sector.
    std::array<std::uint32_t, 11> TreeLocations {};
    // +1094: extents node size, max key length, header records; catalog
    // node size, max key length, header records.
    std::array<std::uint16_t, 6> Sizes {};
    std::array<std::uint32_t, 4> ListCounts {};       // +1106 ..
    std::array<std::uint8_t, 512> VolumeHeader {};    // +1122
    std::array<std::uint8_t, 162> MasterBlock {};     // +1634
    bool operator==(const HfsHeaderParams&) const = default;
    void store(HeaderBytes& h) const;
    static HfsHeaderParams load(const HeaderBytes& h);
};

// An NTFS record node (47 bytes) and the buffer that follows it; +20 holds
// the buffer's length, the link (+0) and buffer pointer (+30) are written 0.
struct NtfsRecordNode {
    std::array<std::uint8_t, kNtfsRecordNodeSize> node {};
    QByteArray buffer;
    bool operator==(const NtfsRecordNode&) const = default;
};

// The body of a family's saved scan: the lengths of its tables from the
// header's family bytes and record-table count (the record table's own
// length is the count's), and whether the record table comes before the
// run list (NTFS) or after everything else.
struct BodyLayout {
    std::uint8_t family = 0;
    TableShape (*shape)(const HeaderBytes& family, std::uint32_t recordTableCount) = nullptr;
    bool recordTableFirst = false;
};

// The layout of a family's body. The families whose tables this format
// defines (FAT, exFAT, NTFS, ext, HFS+ and HFS) have theirs; the body of
// any other family holds its record table only, the rest of an engine's
// state going into the header's family bytes.
const BodyLayout& bodyLayoutOf(std::uint8_t family);

// The body tables of every family; which are present and how long they are
// follows from the header alone.
struct EngineTables {
    QByteArray fatCopy;        // FAT, exFAT: +4 x 512 unless +19 is 2
    QByteArray clusterMap;     // FAT: +12 bytes; exFAT: +12 rounded up to 512
    QByteArray recordTable;    // +52 x 28
    QByteArray mftRunList;     // NTFS: +48 bytes when +52 is 0
    std::vector<NtfsRecordNode> recordNodes;   // NTFS: +960 nodes
    std::vector<std::array<std::uint8_t, kGroupDescriptorNodeSize>> groupDescriptors;   // ext: +994
    QByteArray superblock;     // ext: 368 bytes
    std::array<std::vector<QByteArray>, 4> hfsLists;   // HFS+: +1106..+1118 entries
    bool operator==(const EngineTables&) const = default;
};

} // namespace scaninfo
