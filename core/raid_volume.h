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

struct RaidMember {
    std::int32_t diskNumber = 0;        // physical disk; -1 / -2 for missing members
    std::uint64_t startSector = 0;      // first sector of the array data on that disk
    std::uint64_t usableSectors = 0;
    bool operator==(const RaidMember&) const = default;
};

struct RaidLayoutCell {
    std::int32_t diskNumber = 0;        // negative for a missing member
    QString label;                      // "P", "RS" or the 1-based data-block number
    std::int32_t row = 0;
    bool operator==(const RaidLayoutCell&) const = default;
};

struct RaidFoundVolume {
    std::uint8_t partitionType = 0;
    std::uint64_t startSector = 0;      // inside the virtual disk
    std::array<std::uint8_t, 512> bootSector{};
    std::uint64_t sectorCount = 0;
    std::uint32_t extra = 0;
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
// writer that changes the labels or rows of `layout` calls it again (the
// reader falls back to indexing on the fly when the cell count disagrees).
struct RaidLayoutIndex {
    struct Row {
        std::int32_t row = 0;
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

    std::uint8_t level = 0;                 // 0, 5 or 6
    std::uint8_t parityRepetition = 0;      // 1..32
    std::int32_t memberCount = 0;
    std::uint64_t blockBytes = 0;
    std::uint32_t blockSectors = 0;
    std::uint32_t dataBlocksPerCycle = 0;
    std::uint32_t cellsPerCycle = 0;
    std::vector<RaidMember> members;
    std::int32_t missingMembers = 0;
    std::vector<RaidLayoutCell> layout;
    RaidLayoutIndex layoutIndex;

    std::int32_t fromLdm = 0;
    std::int32_t ldmVolumeIndex = 0;
    std::uint64_t ldmVolumeStart = 0;
    std::vector<RaidFoundVolume> foundVolumes;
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
