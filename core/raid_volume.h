// The reconstructed RAID model that the sector entry point reads through
// while its RAID mode is on, with the dynamic-disk records that fill it.
#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <vector>
#include <utility>

// Level codes of the array.
enum RaidLevel : std::uint8_t {
    kRaidLevel0 = 0,   // striping without parity
    kRaidLevel5 = 5,   // one "P" cell per row; a lost member is the XOR of the others
    kRaidLevel6 = 6,   // "P" and "RS" cells per row; two lost members rebuilt with GF(2^8)
};

// Parity orders as codes 1..4. Candidates, results, the layout builder and
// the build dialog's tick list use these codes; the model's `parityOrder`,
// BuildRaid5LayoutTable and the build dialog's combo box use the index 0..3
// (code - 1). ParityOrderIndex and ParityOrderCode are the one conversion.
enum ParityOrder : std::uint32_t {
    kLeftSynchronous = 1,
    kLeftAsynchronous = 2,
    kRightSynchronous = 3,
    kRightAsynchronous = 4,
};

struct RaidMember {
    std::int32_t disk = 0;              // physical disk; -1 / -2 for the first / second missing member
    std::uint64_t startSector = 0;      // first sector of the array data on that disk
    std::uint64_t sectorCount = 0;      // sectors of that disk
    bool operator==(const RaidMember&) const = default;
};

struct RaidLayoutCell {
    std::int32_t disk = 0;              // RaidMember::disk of the member holding the cell
    QString label;                      // "P", "RS" or the 1-based data-block number within the cycle
    std::int32_t stripe = 0;            // RAID 6: row within the cycle from 0; RAID 0 and 5: 0
    bool operator==(const RaidLayoutCell&) const = default;
};

// The room of the member tables (`members`, `fallbackMembers`,
// RaidResult::memberOrder).
inline constexpr std::size_t kRaidMemberSlots = 260;

// One parameter combination for the search to try.
struct RaidCandidate {
    std::vector<std::int32_t> memberOrder;   // members' disk numbers in the order to try
    std::uint32_t blockSizeKb = 0;           // 0 in candidates from a dynamic-disk database
    std::uint64_t startSector = 0;           // used on every member when start sectors are searched
    std::uint32_t parityOrder = 0;           // ParityOrder code; 0 for dynamic-disk RAID 0
};

// A candidate that passed the search.
struct RaidResult {
    std::uint32_t volumeCount = 0;
    std::array<std::int32_t, kRaidMemberSlots> memberOrder{};   // first memberCount used, the rest 0
    std::uint32_t blockSizeKb = 0;
    std::uint64_t startSector = 0;
    std::uint32_t parityOrder = 0;           // ParityOrder code
    std::uint32_t points = 0;
    std::uint32_t percent = 0;
    // Among results of one percent: how well the volumes' structures agree
    // across stripe blocks (RaidVolumeProbe::ConsistencyPoints).
    std::int64_t consistency = 0;
};

struct RaidFoundVolume {
    std::uint8_t partitionType = 0;
    std::uint64_t startSector = 0;      // inside the virtual disk
    std::array<std::uint8_t, 512> bootSector{};
    std::uint64_t sectorCount = 0;
    std::uint32_t ldmVolumeIndex = 0;   // dynamic-disk volumes: index among the matched RAID volumes
};

struct LdmDiskInfo {
    std::int32_t diskNumber = 0;
    std::uint64_t dataStart = 0;        // sectors
    std::uint64_t databaseStart = 0;    // sectors
    std::uint64_t databaseBytes = 0;
    std::int32_t gpt = 0;
};

using LdmObjectId = std::array<std::uint8_t, 8>;

struct LdmComponentRecord {
    std::uint8_t type = 0;
    LdmObjectId objectId{};
    LdmObjectId parentId{};
    std::uint32_t stripeSectors = 0;
};

struct LdmPartitionRecord {
    std::uint8_t type = 0;
    LdmObjectId objectId{};
    LdmObjectId parentId{};
    LdmObjectId diskId{};
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    LdmObjectId index{};
    std::uint64_t indexValue = 0;       // the index as a number (its column)
};

struct LdmDiskRecord {
    std::uint8_t type = 0;
    LdmObjectId objectId{};
    std::int32_t nameNumber = 0;
    std::int32_t diskNumber = 0;
    std::uint64_t dataStart = 0;
};

struct LdmVolumeRecord {
    std::uint8_t type = 0;
    LdmObjectId objectId{};
    QByteArray name;
    QByteArray volumeType;
};

struct LdmMemberSlot {
    std::int32_t diskNumber = 0;
    std::int32_t partitionIndex = 0;
    std::uint64_t dataStart = 0;
};

struct LdmMemberExtent {
    std::int32_t diskNumber = 0;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
};

struct LdmRaidVolume {
    std::vector<LdmMemberSlot> slots;
    std::vector<LdmMemberExtent> extents;
    std::uint64_t sizeBytes = 0;
    std::uint32_t stripeSectors = 0;
    std::int32_t sortKey = 0;
};

// Where the cells of one layout cycle are, found by label once instead of by a
// text search per block. IndexRaidLayout (core/raid_reader.h) builds it; every
// writer that changes the labels or stripes of `layout` calls it again (the
// reader falls back to indexing on the fly when the cell count disagrees).
struct RaidLayoutIndex {
    struct Row {
        std::int32_t stripe = 0;
        std::int32_t parityCell = -1;   // the "P" cell of the row; -1 none
        std::int32_t qCell = -1;        // the "RS" cell of the row; -1 none
        // The row's data cells in ascending order of their numbers: the
        // position of a cell in this list is its Q coefficient's exponent.
        std::vector<std::pair<std::uint32_t, std::int32_t>> data;   // number, cell
    };
    std::size_t cellCount = 0;              // cells of the layout indexed
    std::vector<std::int32_t> dataCell;     // block number c - 1 -> first cell labelled c; -1 none
    std::vector<std::int32_t> rowOfDataCell;   // block number c - 1 -> index into rows
    std::vector<Row> rows;                  // in order of first appearance
};

struct VirtualRaidVolume {
    // While set, every read of the sector entry point goes to this volume.
    std::atomic<std::uint8_t> RaidSourceActive{0};
    // 1 while the results of the last search can be listed again.
    std::uint8_t ConstructedRaidAvailable = 0;
    // Raised when the virtual RAID nodes were appended to the drive list.
    std::uint8_t RaidNodesAdded = 0;

    std::uint8_t level = 0;                 // RaidLevel
    std::uint8_t parityRepetition = 0;      // 1..32 rows that keep one parity position
    std::int32_t memberCount = 0;           // missing members included
    std::uint64_t blockBytes = 0;
    std::uint32_t blockSectors = 0;
    std::uint32_t dataBlocksPerCycle = 0;
    // Both member tables hold at most kRaidMemberSlots entries; AppendRaidMember
    // (core/raid_layout.h) refuses more.
    std::vector<RaidMember> members;        // in RAID order
    std::vector<RaidMember> fallbackMembers;   // as entered, looked up by disk when members are permuted
    std::uint8_t startSectorUnknown = 0;    // 1 when the start sectors are searched
    std::vector<RaidLayoutCell> layout;     // one parity-rotation cycle, row by row
    RaidLayoutIndex layoutIndex;
    std::vector<RaidFoundVolume> foundVolumes;
    std::vector<RaidCandidate> candidates;
    std::vector<RaidResult> results;
    QString memberOrderText;                // shown after "HDD Order"
    QString parityOrderName;                // short name of the order chosen in the build dialog

    std::int32_t fromLdm = 0;
    std::int32_t parityOrder = 0;           // ParityOrder index 0..3
    std::int32_t ldmVolumeIndex = 0;
    std::uint64_t ldmVolumeStart = 0;
    std::uint64_t totalSectors = 0;         // size of the virtual disk
    std::int32_t missingMembers = 0;        // 0, -1 or -2: the lowest disk number of a missing member
    std::uint32_t cellsPerCycle = 0;        // RAID 6: R x n x n

    std::vector<LdmDiskInfo> ldmDisks;
    std::vector<LdmComponentRecord> ldmComponentRecords;
    std::vector<LdmPartitionRecord> ldmPartitionRecords;
    std::vector<LdmDiskRecord> ldmDiskRecords;
    std::vector<LdmVolumeRecord> ldmVolumeRecords;
    std::vector<LdmRaidVolume> ldmRaidVolumes;
    std::int32_t ldmDatabaseFromStart = 0;
};

// Reads sectors of the virtual RAID volume. The RAID reader installs its
// implementation; without one, RAID-mode reads fail.
class RaidVolumeReader {
public:
    virtual ~RaidVolumeReader() = default;
    // Reads `bytes` bytes from 512-byte sector `sector` of the virtual volume;
    // on failure the buffer is zero-filled.
    [[nodiscard]] virtual bool ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes) = 0;
};
