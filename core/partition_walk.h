// One walk over MBR partition tables, the extended boot records below them
// and a GPT behind a protective entry, shared by the drive-list builder (ext
// partitions of a disk) and the image-volume list (every volume of a disk
// image). What each caller makes of an entry is its visitor's business; how
// tables are found, followed and bounded lives only here.
//
// The walk trusts nothing it reads:
//  - the state of one walk is a PartitionWalkContext owned by the caller, so
//    two walks (a device refresh and an image page) never share it;
//  - extended tables are followed at most limits::kMaxPartitionTableDepth deep,
//    at most limits::kMaxPartitionTables in all, and never twice (a chain
//    that loops ends);
//  - a table that cannot be read has no entries (no stale buffer is reused);
//  - a sector 0 that is itself a volume boot sector is a volume without a
//    partition table, and its boot code is not read as four entries.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

// Whether the bytes at `offset` of a sector begin with `text`.
inline bool SectorTextAt(const std::uint8_t* sector, std::size_t offset, const char* text)
{
    for (std::size_t i = 0; text[i]; ++i)
        if (sector[offset + i] != static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}

// Reads `bytes` bytes (a multiple of 512) from 512-byte sector `sector`.
// Returns false, with the buffer zero-filled, unless every byte was read.
using SectorReader = std::function<bool(std::uint64_t sector, void* buffer, std::uint32_t bytes)>;

struct PartitionWalkContext {
    // Sector of the table being read; entry starts in it are relative to it.
    std::uint64_t MbrWalkBaseSector = 0;
    // Start of the outermost extended partition; later links are relative to it.
    std::uint64_t MbrWalkExtendedStart = 0;
    int MbrWalkDepth = 0;
    // Partitions counted by the walk (the visitor advances it).
    std::uint32_t MbrWalkPartitionCount = 0;

    std::unordered_set<std::uint64_t> visitedTables;
    std::uint32_t tablesRead = 0;
    bool gptWalked = false;
    // Size of the disk walked, in 512-byte sectors; 0 when unknown. Bounds
    // the GPT entry array.
    std::uint64_t diskSectors = 0;
};

struct MbrEntry {
    std::uint64_t tableSector = 0;
    int slot = 0;                 // 0..3
    std::uint8_t type = 0;
    std::uint64_t start = 0;      // absolute: the table's base + the entry's start
    std::uint32_t count = 0;
};

enum class GptPartitionType { Other, LinuxFileSystem, BasicData };

struct GptEntry {
    GptPartitionType type = GptPartitionType::Other;
    std::uint64_t firstSector = 0;
    std::uint64_t lastSector = 0;   // inclusive; never below firstSector
};

// One used entry of a GPT partition array, as stored.
struct GptArrayEntry {
    std::uint32_t index = 0;                 // position in the array, from 0
    std::array<std::uint8_t, 16> typeGuid{}; // as on disk (first three fields little-endian)
    std::uint64_t firstSector = 0;
    std::uint64_t lastSector = 0;            // inclusive; never below firstSector
    const std::uint8_t* raw = nullptr;       // the entry's first 128 bytes (valid in the visit only)
};

// Reads the GPT whose header is sector 1 and calls `visit` for every used
// entry in array order. The array is where the header says: its first
// sector (u64 at byte 72), entry count (u32 at 80) and entry size (u32 at
// 84). When the header's checksum (byte 16) or the array's (byte 88) does
// not hold, the backup header (the sector the header names at byte 32, else
// the disk's last sector) and its array are used if their checksums hold;
// failing that, the array is read as described below and each entry must
// lie inside the header's usable sectors (bytes 40 and 48, when those are
// sane) and the disk. A header whose array fields are not plausible (array
// before sector 2, size not a multiple of 8 from 128 to
// limits::kMaxGptEntryBytes, no entries) is read with the layout every tool
// writes: 128 entries of 128 bytes from sector 2. The count is capped at
// limits::kMaxGptEntries and the array at the disk's end (`diskSectors`, 0
// when unknown). Entries with an all-zero type are empty and skipped, as
// are entries whose last sector lies before their first; an unreadable part
// of the array skips its entries only. Returns false when sector 1 is not a
// GPT header.
bool ReadGptEntries(const SectorReader& read, std::uint64_t diskSectors,
                    const std::function<void(const GptArrayEntry&)>& visit);

// The CRC-32 that GPT headers and arrays carry, continued from `crc`.
std::uint32_t GptCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// A volume boot sector found where a partition table was expected.
struct WholeVolume {
    std::uint8_t fsCode = 0;
    std::uint8_t fsFamily = 0;
    QString fsName;
    std::uint64_t sectorCount = 0;
};

class PartitionTableVisitor {
public:
    virtual ~PartitionTableVisitor() = default;
    // Sector 0 is a volume boot sector; the walk reads nothing further.
    virtual void onWholeVolume(const WholeVolume& volume, PartitionWalkContext& ctx) {}
    // A table was read; `sector` holds its 512 bytes. Called before its entries.
    virtual void onTable(const std::uint8_t* sector, std::uint64_t tableSector, PartitionWalkContext& ctx) {}
    // Every entry that is neither extended (5, 0x0F) nor protective (0xEE),
    // empty ones included.
    virtual void onMbrEntry(const MbrEntry& entry, PartitionWalkContext& ctx) {}
    // Every GPT entry with a non-zero type.
    virtual void onGptEntry(const GptEntry& entry, PartitionWalkContext& ctx) {}
};

// Walks the table at `tableSector` and everything below it. The top-level
// call passes a fresh context and table sector 0.
void WalkPartitionTables(const SectorReader& read, PartitionWalkContext& ctx, std::uint64_t tableSector,
                         PartitionTableVisitor& visitor);

// The starting sector of a 16-byte MBR partition entry (u32 at byte 8).
std::uint32_t GetMbrEntryStartLba(const std::uint8_t* entry);

// Size in 512-byte sectors of the ext file system whose superblock (its
// first 512 bytes at least) is given, or 0 when it is not plausible.
// A file system of a single block group is accepted. Everything a reader
// divides or shifts by is checked here: the block size (1, 2 or 4 KiB), the
// inode size (a power of two from 128 to the block size), the descriptor
// size of 64-bit file systems (a power of two from 64 to 1024) and the
// group counts. With `volumeSectors` given, the counts must also fit a
// volume of that many sectors (inodes per group, inodes and groups at most
// its blocks). The drive list and the ext engine both take superblocks
// through this one check.
std::uint64_t CheckExtSuperblock(const std::uint8_t* superblock, std::uint64_t volumeSectors = 0);

// 512-byte sectors per ext block from s_log_block_size, 0 when out of range.
std::uint32_t ExtSectorsPerBlock(const std::uint8_t* superblock);

// True when the three sectors starting at a partition's first sector hold an
// ext superblock and no FAT, NTFS or exFAT boot sector.
bool LooksLikeExtPartition(const std::uint8_t* threeSectors);

// The volume that a boot sector describes when a whole device or image is
// one FAT, NTFS or exFAT volume without a partition table.
std::optional<WholeVolume> ClassifyWholeVolumeBootSector(const std::uint8_t* sector);

// The mount path an ext superblock remembers (last mounted at byte 136, or a
// volume name at byte 120 that starts with '/'), or an empty text.
QString ExtMountPathFromSuperblock(const std::uint8_t* superblock);

// One ext partition found by ScanMbrForLinuxPartitions.
struct LinuxPartitionEntry {
    std::uint64_t startSector = 0;
    std::uint64_t sectorCount = 0;
    std::uint64_t endSector = 0;    // one past the last sector (MBR), the last sector (GPT)
    std::uint8_t partitionType = 0x83;
    std::uint8_t driveId = 0;
};

// Lists the ext2/3/4 partitions of one disk: 0x83 entries, FAT/NTFS-typed
// entries that hold ext, GPT Linux and basic-data partitions with ext, and a
// whole-disk ext file system when sector 0 holds no entry at all.
std::vector<LinuxPartitionEntry> ScanMbrForLinuxPartitions(const SectorReader& read, std::uint8_t driveId,
                                                           PartitionWalkContext& ctx);
