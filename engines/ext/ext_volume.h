// The reading layer of the ext engine: an ext2/3/4 volume on a drive or in a
// disk-image file, read through the sector entry point.
//
// Calling order: attach a source (AttachSource or AttachNode), then
// ReadExtSuperblock, ComputeGeometry and ReadGroupDescriptors; afterwards
// ReadInode, GetFileExtents, GetBlockMapRuns and the sector and block readers
// may be called, by a scan and afterwards by preview and saving, until the
// next attach. The geometry is only read by those operations: several
// threads may call them at once on one object.
//
// Everything taken from the disk is bounded: block, inode and descriptor
// sizes are checked (CheckExtSuperblock) before anything divides or shifts by
// them, group counts by the volume and limits::kMaxExtGroups, extent trees by
// their depth and node capacity, and every map walk by a visited set of the
// node and indirect blocks it read, limits::kMaxExtMapBlocks and
// limits::kMaxExtRunsPerFile.
#pragma once

#include "core/sector_access.h"
#include "engines/common/source_volume.h"
#include "engines/ext/ext_format.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

struct DriveListNode;

// One run of a file's data: `blockCount` blocks of the file from its block
// `logicalBlock`, lying on the volume from block `startBlock`. Blocks of the
// file that no run holds are holes and read as zeros; so do the blocks of an
// `unwritten` run (allocated but never written).
struct ExtBlockRun {
    std::uint64_t logicalBlock = 0;
    std::uint64_t startBlock = 0;
    std::uint32_t blockCount = 0;
    bool unwritten = false;

    bool operator==(const ExtBlockRun&) const = default;
};
using ExtRunList = std::vector<ExtBlockRun>;

// Where a file's data lies.
struct ExtFileMap {
    enum class Kind : std::uint8_t {
        None,     // no data could be located (or the file has none)
        Runs,     // `runs`, in the order of the file's map
        Inline,   // `inlineData` holds the whole file (kept in the inode)
    };
    Kind kind = Kind::None;
    ExtRunList runs;
    std::uint64_t blockTotal = 0;   // blocks the runs hold
    // The map ended early: a damaged or out-of-range entry, an unreadable
    // node or indirect block, or a cap. The runs found before it are kept.
    bool incomplete = false;
    // A node or indirect block of the map could not be read.
    bool unreadable = false;
    QByteArray inlineData;
};

// A group's structures as volume-relative sectors.
struct ExtGroupLocation {
    std::uint64_t blockBitmapSector = 0;
    std::uint64_t inodeBitmapSector = 0;
    std::uint64_t inodeTableSector = 0;
};

// What the superblock search reports while it reads, and how it learns of a
// stop. Every member may be empty; an empty `stop` asks the process-wide
// stop flag.
struct ExtSearchHooks {
    std::function<void(std::uint64_t steps)> begin;                                 // before the first read
    std::function<void(std::uint64_t sectorOffset, std::uint64_t volumeSectors)> reading;   // before each step
    std::function<void()> advance;                                                  // after each step
    std::function<bool()> stop;
};

// Where the volume lies.
struct ExtSource {
    DriveId driveNumber = 0;
    std::uint64_t startSector = 0;       // first sector on the drive or image
    std::uint64_t sectorCount = 0;
    std::uint64_t endSector = 0;         // bound of the superblock search (absolute, exclusive)
    bool imageSource = false;            // sectors come from the file `sourceName`
    QString sourceName;
    std::uint64_t alternativeSuperblockSector = 0;   // absolute; 0 when none is known
};

// Inode-table sectors a scan read, kept so that each is read about once.
// A lookup that misses reads the aligned piece of the table that holds the
// inode (a block, 4 KiB at least); when the walk tells which inodes it asks
// for next (`ahead`, in ascending order, as a walk that visits its entries
// in table order does), the same read reaches on over those that lie close
// behind, up to kChunkSectors, so that a table read front to back costs a
// few large reads. A few pieces are kept, the least recently used one
// giving way. One per thread: it is not shared.
struct ExtInodeCache {
    static constexpr std::uint32_t kChunkSectors = 512;   // 256 KiB: the most one read takes
    // Wanted inodes this close behind the last one read come in the same
    // request (the sectors between them are in use too).
    static constexpr std::uint32_t kGapSectors = 128;
    static constexpr std::size_t kChunks = 16;
    struct Chunk {
        std::uint64_t firstSector = 0;
        std::uint32_t sectors = 0;   // 0: empty
        std::uint64_t lastUse = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> bad;   // per sector: 1 when it could not be read
    };
    std::vector<Chunk> chunks;
    std::uint64_t uses = 0;
    // The inode numbers the walk asks for after the current one, ascending;
    // empty when it does not know.
    std::span<const std::uint32_t> ahead;
};

class ExtVolume : public SourceVolume {
public:
    // The search reads this many sectors per step.
    static constexpr std::uint32_t kSearchStepSectors = 16384;

    // Forgets the geometry and takes a new source.
    void AttachSource(const ExtSource& source);
    // The same from a drive-list node by the shared rule (SourceVolume), with
    // the volume's recorded alternative superblock; false when the node
    // describes no volume.
    bool AttachNode(const DriveListNode& node, bool imageSource);
    // Forgets the source and the geometry.
    void Clear();

    // ---- sectors and blocks --------------------------------------------------------
    // All true only when every byte was read; a failed read leaves zeros.
    bool ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle = nullptr);
    bool ReadSectorBytes(std::uint64_t sector, void* buffer, std::uint32_t bytes);
    bool ReadBlockSectors(std::uint64_t block, std::uint32_t sectorOffset, void* buffer, std::uint32_t count);
    // Reads `count` volume sectors for metadata: where the whole read fails,
    // each sector again on its own, so that only the sectors that stay
    // unreadable are zeros and go to the scan's record of unreadable ranges.
    // Returns how many stayed unreadable (0: all read).
    std::uint32_t ReadVolumeRetrying(std::uint64_t sector, std::uint32_t count, void* buffer,
                                     DeviceHandle handle = nullptr);
    // The same, telling which sectors stayed unreadable: `bad` gets one
    // entry per sector, 1 for each of those.
    std::uint32_t ReadVolumeRetrying(std::uint64_t sector, std::uint32_t count, void* buffer,
                                     std::vector<std::uint8_t>& bad, DeviceHandle handle = nullptr);

    // ---- structures ----------------------------------------------------------------
    // Takes the superblock: volume sector 2, then the source's alternative
    // sector, then the search. A superblock is taken only when
    // CheckExtSuperblock accepts it.
    bool ReadExtSuperblock(const ExtSearchHooks& hooks = {});
    // Absolute sector of the superblock the search found, or 0.
    std::uint64_t SearchSuperblock(const ExtSearchHooks& hooks = {});
    // Whether a sector that carries the magic at absolute sector `sector` is a
    // usable superblock: CheckExtSuperblock with this volume's size, and the
    // descriptors of its table's first sector (as many as the file system has
    // groups) usable.
    bool ValidateSuperblockCandidate(const std::uint8_t* candidate, std::uint64_t sector);
    void ComputeGeometry();
    // Reads the usable descriptors (at most the file system's group count);
    // returns their number, 0 when the volume cannot be read. A descriptor
    // in a sector that cannot be read is taken from a backup copy of the
    // table; when no copy gives it, its group stays in the list, empty
    // (counted by unreadableDescriptors()).
    std::uint32_t ReadGroupDescriptors();
    // Groups of the list whose descriptor no table gave.
    std::uint32_t unreadableDescriptors() const { return UnreadableDescriptors; }
    // Takes the groups a saved scan kept (none: the ones read stay).
    void RestoreGroups(std::vector<ExtGroupLocation> groups);

    // The inode `number` (1..InodeCount) when it holds data: inline data, an
    // extent root with entries, or block pointers inside the volume. Empty
    // files, fast symbolic links, devices and wiped inodes give null.
    // With a cache, inode-table sectors are read in chunks and kept there.
    // `unreadable` (when given) is set when the inode's sectors or its
    // group's descriptor could not be read.
    std::optional<ext::Inode> ReadInode(std::uint32_t number, ExtInodeCache* cache = nullptr, bool* unreadable = nullptr);
    // The inode as stored, with no test of its contents; null when it cannot
    // be located or read.
    std::optional<ext::Inode> LoadInode(std::uint32_t number, ExtInodeCache* cache = nullptr, bool* unreadable = nullptr);
    // The same two into `out`, whose buffer is reused (a walk fills one
    // inode for every entry): false where the forms above give null, and
    // `out` is then not to be read.
    bool ReadInode(std::uint32_t number, ext::Inode& out, ExtInodeCache* cache = nullptr, bool* unreadable = nullptr);
    bool LoadInode(std::uint32_t number, ext::Inode& out, ExtInodeCache* cache = nullptr, bool* unreadable = nullptr);
    // Where a live file's data lies: its inline bytes, or its runs.
    ExtFileMap GetFileExtents(std::uint32_t number);
    // The runs of an inode (extent tree or block map).
    ExtFileMap BuildRunList(const ext::Inode& inode);
    // The probable runs of a deleted or carved file of `size` bytes whose data
    // starts at block `start`: on 128-byte-inode volumes the blocks of a file
    // written in one piece with its indirect blocks among them, on others one
    // contiguous run. The runs cover at most the file's size.
    ExtRunList GetBlockMapRuns(std::uint64_t size, std::uint64_t start);
    // Whether block `block` looks like an indirect block: its first entry is
    // not 0, every entry before the first 0 is a block of the volume and every
    // entry after it is 0.
    bool IsIndirectBlock(std::uint64_t block);

    // ---- geometry --------------------------------------------------------------------
    std::uint32_t sectorsPerBlock() const { return SectorsPerBlock; }
    std::uint32_t blockBytes() const { return SectorsPerBlock * 512; }
    std::uint16_t inodeSize() const { return InodeSize; }
    std::uint32_t inodesPerSector() const { return InodesPerSector; }
    std::uint32_t inodesPerGroup() const { return InodesPerGroup; }
    std::uint32_t inodeCount() const { return InodeCount; }
    std::uint32_t groupCount() const { return GroupCount; }
    std::uint64_t blockCount() const { return BlockCount; }
    std::uint64_t foundSuperblockSector() const { return FoundSuperblockSector; }
    std::uint64_t superblockSector() const { return SuperblockSector; }
    std::uint64_t descriptorTableSector() const { return DescriptorTableSector; }
    std::uint32_t descriptorBytes() const { return DescriptorSize; }
    const std::vector<ExtGroupLocation>& groups() const { return GroupList; }
    const std::array<std::uint8_t, ext::kSuperblockCopyBytes>& superblock() const { return Superblock; }
    ext::SuperblockFields superblockFields() const { return ext::ParseSuperblock(Superblock.data()); }
    const ExtSource& source() const { return Source; }
    // The seed of the file system's metadata checksums (metadata_csum);
    // nothing when it keeps none.
    std::optional<std::uint32_t> metadataChecksumSeed() const
    {
        if (Checksum.kind != ext::DescriptorChecksum::Kind::Crc32c)
            return std::nullopt;
        return Checksum.seed;
    }
    // Blocks that lie on the volume (the file system's and the source's bound).
    std::uint64_t volumeBlocks() const;
    // The source ends before the volume (a cut image): a file's map may
    // name blocks up to the superblock's block count, past the source's
    // end, which then read as unreadable instead of ending the map.
    void MapPastSourceEnd(bool on) { MapsPastSourceEnd = on; }
    bool mapsPastSourceEnd() const { return MapsPastSourceEnd; }
    // Blocks a file's map may name: the volume's, or with MapPastSourceEnd
    // the file system's.
    std::uint64_t mapBlockBound() const;

private:
    struct MapWalk;

    bool readAbsolute(std::uint64_t absoluteSector, std::uint32_t count, void* buffer, DeviceHandle handle);
    // The absolute sector of a read of `count` volume sectors from `sector`;
    // nothing (the buffer zeroed where that is safe) when it cannot be asked for.
    std::optional<std::uint64_t> retryTarget(std::uint64_t sector, std::uint32_t count, void* buffer) const;
    bool readBlock(std::uint64_t block, std::vector<std::uint8_t>& buffer);
    // Reads `count` absolute sectors; where the whole read fails, each
    // sector again on its own (a failed one left as zeros). `bad` gets one
    // entry per sector, 1 for those that stayed unreadable. True when every
    // sector was read.
    bool readRetrying(std::uint64_t absoluteSector, std::uint32_t count, std::uint8_t* buffer,
                      std::vector<std::uint8_t>* bad);
    // Absolute sector after the last descriptor that lies in one table with
    // `group`'s (of the first `groups` groups); 0 when it cannot be located.
    std::uint64_t descriptorRunEnd(std::uint32_t group, std::uint32_t groups) const;
    // `group`'s descriptor from a backup copy of the table, when one can be
    // read and is usable.
    std::optional<ext::GroupDescriptor> backupDescriptor(std::uint32_t group);
    // Backup tables tried for one descriptor.
    static constexpr std::size_t kMaxBackupTables = 4;
    bool takeSuperblock(const std::uint8_t* sector, std::uint64_t absoluteSector);
    // Whether group `g` holds a copy of the superblock (and, outside
    // meta_bg, of the descriptor table): group 0; with sparse_super2 the two
    // groups the superblock names; with sparse_super groups 1 and the powers
    // of 3, 5 and 7; else every group.
    bool hasSuperblockCopy(std::uint64_t g) const;
    // Whether a descriptor's stored checksum is right (true when the file
    // system keeps none).
    bool descriptorChecksumOk(const std::uint8_t* descriptor, std::uint32_t group) const;
    std::uint64_t tableSectorFor(std::uint64_t superblockAbsoluteSector, std::uint32_t sectorsPerBlock) const;
    // Whether a descriptor's bitmaps and inode table lie in the first
    // `blocks` blocks.
    bool descriptorUsable(const ext::GroupDescriptor& d, std::uint64_t blocks) const;
    // The bound of the descriptors read for the scan: the source's blocks,
    // or the file system's when it claims more (a cut source).
    std::uint64_t descriptorBlockBound() const;
    // Absolute sector that holds group `group`'s descriptor.
    std::optional<std::uint64_t> descriptorSector(std::uint32_t group) const;
    void setInodeGeometry();
    // The cache's piece that holds sectors [sector, sector + sectors) of
    // group `group`'s inode table, read when none does; null when the
    // piece cannot be asked for.
    const ExtInodeCache::Chunk* inodeChunk(ExtInodeCache& cache, std::uint32_t group, std::uint64_t sector,
                                           std::uint32_t sectors);

    void ReadExtentNode(MapWalk& walk, std::uint64_t block, std::uint16_t depth);
    void walkExtentEntries(MapWalk& walk, const ext::ExtentNode& node);
    void walkBlockPointer(MapWalk& walk, std::uint32_t pointer, int level, std::uint64_t logical);
    bool ReadIndirectBlock(MapWalk& walk, std::uint64_t block);
    bool ReadDoubleIndirectBlock(MapWalk& walk, std::uint64_t block);
    bool ReadTripleIndirectBlock(MapWalk& walk, std::uint64_t block);
    bool readIndirectLevel(MapWalk& walk, std::uint64_t block, int level);

    ExtSource Source;
    std::uint32_t InodesPerSector = 0;
    std::uint16_t InodeSize = 0;
    std::uint32_t SectorsPerBlock = 0;
    std::uint32_t InodesPerGroup = 0;
    std::uint32_t InodeCount = 0;
    std::uint32_t GroupCount = 0;
    std::uint32_t UnreadableDescriptors = 0;
    std::uint32_t DescriptorSize = 32;
    std::uint64_t DescriptorTableSector = 0;   // absolute
    std::uint64_t FoundSuperblockSector = 0;   // absolute; 0 unless the search found it
    std::uint64_t SuperblockSector = 0;        // absolute sector the superblock was taken from
    std::uint64_t BlockCount = 0;
    bool MapsPastSourceEnd = false;
    std::vector<ExtGroupLocation> GroupList;
    std::array<std::uint8_t, ext::kSuperblockCopyBytes> Superblock{};
    // From the superblock's second half: the groups that hold its copies
    // with sparse_super2 (s_backup_bgs), and how descriptors are checked.
    std::array<std::uint32_t, 2> BackupGroups{};
    ext::DescriptorChecksum Checksum;
};
