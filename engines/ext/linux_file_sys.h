// LinuxFileSys, the ext2/3/4 engine: its quick scan walks the directory tree
// from the root inode and reports every live file and folder; preview,
// saving and scanprobe read found files back through it.
//
// The volume itself is read by ExtVolume (ext_volume.h), which keeps the
// geometry of the last scan for the readers that come after it.
//
// Entries are reported with the scanner code of ext and the entry code 4:
// id = the inode number, parentId = the inode number of the folder that
// holds the entry (2 for the root's children, which the store files under
// the result root), size from the inode, startLocation = the first data
// block (0 for inline data), modifyTime = i_mtime and createTime = i_ctime
// as stored (seconds since 1970, UTC) in the low half.
#pragma once

#include "engines/common/foreign_fat.h"
#include "engines/common/foreign_ntfs.h"
#include "engines/common/scan_engine.h"
#include "engines/ext/ext_directory.h"
#include "engines/ext/ext_volume.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LinuxFileSys : public ScanEngine {
    Q_OBJECT
public:
    LinuxFileSys();
    ~LinuxFileSys() override;

    void Reset() override;
    void Init() override;
    // Takes the volume of the current drive-list node; whole disks, optical
    // drives and disk images leave the engine as it is.
    void AttachSource(bool imageSource) override;
    // Superblock, geometry and group descriptors, then the walk from the
    // root inode; when that finds nothing, the block scan.
    void QuickScan() override;
    // Superblock, geometry and group descriptors, the walk from the root
    // inode, then the block scan: what it finds beside the named tree comes
    // under the root, "Lost Folders" and "Raw Data".
    void DeepScan() override;
    int scannerCode() const override { return kScannerExt; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override;
    // Where a found file's data lies, in units of one block (volume sectors):
    // a live file along its extents or block map, holes and unwritten
    // extents as zeros at their place; a deleted or carved file, or one in a
    // deleted folder, by the guessed block map of its size from its first
    // block; an entry with a base sector as one stretch from that sector, in
    // 8 MiB units (one unit of the sectors it needs when it is smaller);
    // inline data as resident bytes. NTFS records met on the volume are
    // streamed by the NTFS reader.
    FileUnits GetFileUnits(FoundEntryRecord& entry, bool parentDeleted) override;
    bool ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer) override;
    QString fileSystemName() const override { return QStringLiteral("ext"); }

    // The sectors of one unit of an entry with a base sector.
    static constexpr std::uint32_t kBaseSectorChunkSectors = 16384;

    // NTFS records of an earlier volume met on this one (volume sectors),
    // read back through the NTFS reader with `NtfsSectorsPerCluster`.
    std::vector<NtfsRecordLocation>& ntfsRecordTable() { return NtfsRecordTable; }
    void setNtfsSectorsPerCluster(std::uint16_t sectors);
    // Takes back the records a saved scan kept; their cluster size is voted
    // again from the records on the volume.
    void RestoreNtfsRecords(std::vector<NtfsRecordLocation> table);

    // Takes the engine state back from a saved scan's header (2,560 bytes)
    // and finds its source again: the image file, or the disk with the saved
    // model and serial (a removable disk also by its size). On a matched disk
    // the engine reads that disk, whatever number it has now, and the
    // header's drive byte is set to it. True when the source can be read.
    bool RestoreScanSource(QByteArray& header);

    // Walks the folder of inode `inode` and everything below it, reporting
    // each entry once; true when anything was reported.
    bool WalkDirectory(std::uint32_t inode);
    // The same over entries already read from the folder `inode`.
    bool WalkEntries(std::uint32_t inode, ext::DirListing entries);

    // The first data block of an inode as an entry's start location: the
    // first extent's block for an extent tree, i_block[0] for a block map,
    // 0 for inline data (and when the tree cannot be followed).
    std::uint64_t StartLocation(const ext::Inode& inode);

    // Visits every block of the volume once, group by group in 8 MiB steps:
    // the first blocks of folders no walk listed, whose inode still maps
    // them, are kept and, after the scan, reported and walked (under their
    // parent when it was listed, else under "Lost Folders"), named by their
    // entries in their parents' first blocks where those are found, each
    // read before it is reported and flagged when its blocks, its map or
    // its inode could not all be read; NTFS
    // records and FAT directory clusters of an earlier file system are
    // collected and listed at the end, and free blocks that hold none of
    // these are carved. Steps that cannot be read
    // are read again block by block (a failing block sector by sector, so
    // that the scan's record gets only the sectors that fail); a block that
    // still fails is counted and passed over.
    // Folders listed whose entries could not all be read through their own
    // map (their inode or a block of their map lost) get the blocks found
    // for them. The pass FolderSearch, which a quick scan runs after its
    // walk when it listed such folders, reads only the blocks in use and
    // looks only for those folders' blocks.
    enum class BlockPass { Deep, FolderSearch };
    void BlockScan(BlockPass pass = BlockPass::Deep);
    // Blocks the last block scan could not read.
    std::uint64_t unreadableBlocks() const { return m_unreadableBlocks; }

    ExtVolume& volume() { return m_volume; }
    const ExtVolume& volume() const { return m_volume; }

    // What a scan left: the folders it reported (first block, inode).
    struct WalkedDir {
        std::uint64_t firstBlock = 0;
        std::uint32_t inode = 0;
    };
    const std::vector<WalkedDir>& walkedDirectories() const { return WalkedDirList; }

    // The fields RestoreScanSource takes from a header, for its callers.
    std::uint8_t driveNumber() const { return DriveNumber; }
    std::uint8_t fatSectorsPerCluster() const { return FatSectorsPerCluster; }
    std::uint8_t fatTimeVariant() const { return FatTimeVariant; }
    std::uint32_t ntfsRecordCount() const { return NtfsRecordCount; }
    std::uint16_t ntfsSectorsPerCluster() const { return NtfsSectorsPerCluster; }
    const QString& sourceName() const { return SourceName; }

Q_SIGNALS:
    // The saved source was not found: the image path, or the disk's model
    // and serial.
    void HintOfDrive(QString);

private:
    static constexpr std::uint32_t kRootInode = 2;

    // Reads the structures every scan starts from; false ends the scan.
    bool OpenVolume();
    // The root's own inode or folder blocks could not all be read.
    void MarkRootUnreadable();
    // Whether a node or indirect block of a file's map could not be read
    // (only maps that need such blocks are read).
    bool MapUnreadable(const ext::Inode& inode);
    // A live file listed flagged at size 0 whose inode still cannot be
    // read (or now gives another size): its size, and so its data, is not
    // known.
    bool SizeUnknown(const FoundEntryRecord& entry, bool parentDeleted);
    // Clears what one scan builds (the walked folders).
    void ClearScanState();
    // The entries of one folder, in the order its reader visits them.
    // `unreadable` (when given) is set when a block of the folder or of its
    // map could not be read: entries may be missing.
    // `out` is emptied first (its buffers are kept).
    void ReadDirectoryEntries(const ext::Inode& inode, ext::DirListing& out, bool* unreadable = nullptr);
    void readDirectoryEntries(const ext::Inode& inode, ext::DirListing& out);
    void ReadLinearDirectory(const ExtRunList& runs, ext::DirListing& out);
    bool ReadIndexedDirectory(const ExtRunList& runs, ext::DirListing& out);
    void ReadDirectoryLeafBlock(std::uint64_t block, ext::DirListing& out, const ExtBlockRun* run = nullptr);
    // Reads one directory block into m_block. With the run that holds it,
    // the run's blocks around it are read in one request and kept, so that
    // a folder's other blocks come from memory.
    bool ReadDirBlock(std::uint64_t block, const ExtBlockRun* run = nullptr);
    // After a ReadDirBlock that failed: which sectors of m_block could not
    // be read (one flag each; empty after one that succeeded), and whether
    // any could.
    std::vector<std::uint8_t> m_blockBad;
    bool BlockPartlyRead() const;

    // Block scan helpers (ext_block_scan.cpp).
    struct LostDir {
        std::uint32_t inode = 0;
        std::uint32_t parent = 0;
        std::uint64_t block = 0;
    };
    // A directory block that may be reported: its first entries' inode,
    // parent and the block; looked at when the block begins with "." and "..".
    // `live`: the block may be a live folder's (the block bitmap gives it
    // to a file, or could not be read, and it is not the journal's).
    void ExamineDirectoryBlock(const std::uint8_t* data, std::uint64_t block, bool live);
    // Whether the folder `inode`, whose first block is `block`, holds an
    // entry the scan has not listed; a hashed folder is read through its
    // index, a linear one from that block.
    bool DirectoryHasNewEntries(std::uint32_t inode, std::uint64_t block, bool hashed);
    // Keeps the names of the folders listed in a folder's first block
    // (`data`, of the folder `inode`) for the folders found later.
    void KeepFolderNames(const std::uint8_t* data, std::uint32_t inode);
    // The name of a found folder: its entry in its parent's first block,
    // else its inode number under the root, else "Folder <block>".
    QString FoundFolderName(const LostDir& dir, bool underRoot) const;
    // Whether the inode's first run starts at `block`.
    bool InodeMapsFirstBlock(std::uint32_t inode, std::uint64_t block);
    // The entries of a folder the block scan found at `block`: along its
    // inode's map while that still starts there, else of that block alone.
    // `lost` is set when a block of the folder, a block of its map or its
    // inode could not be read: entries may be missing.
    ext::DirListing ReadFoundDirectory(std::uint32_t inode, std::uint64_t block, bool* lost);
    void ReportFoundFolder(std::uint32_t inode, std::uint32_t parent, std::uint64_t block, const QString& name,
                           bool partlyUnreadable);
    void AddLostFolders();
    void CollectForeignSectors(const std::uint8_t* data, std::uint32_t bytes, std::uint64_t firstSector);
    void AddFatFolders();
    void AddNtfsFolders();
    void reportForeign(FoundEntryRecord& record, const QString& name);
    bool isWalked(std::uint32_t inode) const { return m_walkedInodes.count(inode) != 0; }

    // The progress figure of the running pass: its maximum and the work done
    // in its units (the walk: the inodes it met, the root counting as one;
    // the block scan: the steps it read). Entries are reported at the work
    // done, held below the maximum, which the figure reaches when the pass
    // ends; within a pass it never goes back.
    std::uint64_t m_progressMax = 2;
    std::uint64_t m_progressDone = 1;
    // Files of several names the walk met: their other names are no new work.
    std::unordered_set<std::uint32_t> m_linkedInodes;
    // The walk's figure: of the inodes in use that names lead to.
    void BeginWalkProgress();
    // The figure at the pass's maximum: its listing ended.
    void EndPassProgress();
    // Before the first report of a scan: the result root, and the pass's
    // maximum shown.
    void ReportRootFirst();
    // Reports an entry at the figure of the work done; every entry of this
    // engine is reported so.
    void ReportListed(FoundEntryRecord& record, const QString& name);

    std::vector<LostDir> LostDirList;
    // Names of folders met in the first blocks of folders no walk listed:
    // (parent << 32 | folder) -> name.
    std::unordered_map<std::uint64_t, QByteArray> m_foundNames;
    // Whether the walk from the root listed anything: the root's first
    // block then names nothing the block scan needs.
    bool m_rootWalked = false;
    // Folders listed whose entries cannot all be read through their own
    // map: their inode could not be read (the root among them), or a node
    // or indirect block of their map could not, or the map ends early. Their
    // blocks are looked for on the volume, by the block scan or, after a
    // quick scan's walk, by a search of the blocks in use
    // (ext_folder_search.cpp): the first block by its "." and ".." and
    // entries that match their inodes, the others among the blocks of
    // entries no walk reached, by what ties them to the folder.
    struct SeekingFolder {
        std::uint32_t parent = 0;
        std::uint64_t firstBlock = 0;    // 0 while none is known
        bool firstBlockListed = false;   // its map gave it, and the walk read it
        std::uint32_t generation = 0;    // with `generationKnown`: the inode's, or its first block's checksum's
        bool generationKnown = false;
        // Blocks its map lacks, when its inode was read; else unknown.
        std::uint64_t blocksMissing = UINT64_MAX;
        std::optional<ext::DxRoot> index;   // a hashed folder's root, once its first block is known
        std::vector<std::uint64_t> found;   // its blocks of entries found on the volume
    };
    std::map<std::uint32_t, SeekingFolder> m_seekers;
    // Notes a folder the walk listed whose blocks are to be looked for; with
    // the inode (which was read) its generation and the blocks its map lacks.
    void NoteSeekingFolder(std::uint32_t inode, std::uint32_t parent, const ext::Inode* image = nullptr);
    // Blocks of entries the block scan or search met while folders were
    // sought, in use and holding an entry no walk reached; and the folders
    // no walk listed found by their first block, whose inode maps it (their
    // maps claim their blocks).
    std::vector<std::uint64_t> m_entryBlocks;
    std::vector<std::uint32_t> m_mappedFolders;
    // Whether a block of entries may belong to a sought folder: one of its
    // entries names an inode no walk reached.
    bool HoldsUnreachedEntry(const std::uint8_t* data) const;
    // The journal's blocks, as sorted runs [first, end): it holds copies of
    // folders' blocks as they were written, which are no folder's.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> JournalBlocks();
    // After the block scan or search: gives each sought folder the blocks
    // found for it and walks them (the root first, so that a folder inside
    // it is listed there); blocks that more than one of them may hold go
    // under "Lost Folders".
    void WalkSeekingFolders();
    void AssignFoundEntryBlocks();
    // The entries with each name and inode once.
    static ext::DirListing ListedOnce(ext::DirListing entries);
    // Blocks of entries several sought folders may hold, by those folders.
    std::map<std::vector<std::uint32_t>, std::vector<std::uint64_t>> m_sharedEntryBlocks;
    // The inode a folder's ".." names, read from its first block; 0 when it
    // cannot be read.
    std::uint32_t ParentNamedBy(std::uint32_t folder);
    // Inodes every walk met (by an entry, or as the folder walked), so
    // that a block of entries of a folder no walk read is told apart.
    std::vector<std::uint64_t> m_reached;
    void MarkReached(std::uint32_t inode)
    {
        if (inode / 64 < m_reached.size())
            m_reached[inode / 64] |= std::uint64_t{1} << (inode % 64);
    }
    bool WasReached(std::uint32_t inode) const
    {
        return inode / 64 < m_reached.size() && (m_reached[inode / 64] >> (inode % 64)) & 1;
    }
    // "Lost Folders" of this scan, reported once (0 until then).
    std::uint32_t m_lostFoldersId = 0;
    std::uint32_t LostFoldersId();
    BlockPass m_blockPass = BlockPass::Deep;
    // Whether every entry of a folder's first block (`data`) names an inode
    // in use of its kind (an unreadable inode counts as one): a block of
    // the live folder, not a stale copy.
    bool EntriesMatchTheirInodes(const std::uint8_t* data);
    std::vector<foreign_ntfs::Folder> m_ntfsFolders;
    std::vector<foreign_fat::Folder> m_fatFolders;
    std::unordered_set<std::uint32_t> m_ntfsFolderRecords;
    std::uint64_t m_unreadableBlocks = 0;

    ExtVolume m_volume;
    std::vector<WalkedDir> WalkedDirList;
    std::unordered_set<std::uint32_t> m_walkedInodes;
    std::vector<std::uint8_t> m_block;
    // Directory blocks read together (ReadDirBlock): the window of
    // m_runBlockCount blocks from m_runFirstBlock last asked for (0 blocks:
    // none yet), and whether its read gave all of them (m_runBytes).
    std::vector<std::uint8_t> m_runBytes;
    std::uint64_t m_runFirstBlock = 0;
    std::uint64_t m_runBlockCount = 0;
    bool m_runHeld = false;
    ExtInodeCache m_inodeCache;   // the walk's; cleared with each scan
    std::uint64_t m_directoryBlocksRead = 0;
    std::uint64_t m_unreadableDirBlocks = 0;   // directory blocks that could not be read
    // The last folder's map: a node or indirect block of it could not be
    // read; it ended early (a damaged entry, a cap); its first block (0:
    // none), and the blocks it holds.
    bool m_lastMapUnreadable = false;
    bool m_lastMapIncomplete = false;
    std::uint64_t m_lastMapFirstBlock = 0;
    std::uint64_t m_lastMapBlocks = 0;

    // Saved-scan fields (RestoreScanSource); 0 in a live scan.
    std::uint8_t DriveNumber = 0;
    std::uint8_t ImageSource = 0;
    std::uint8_t FatSectorsPerCluster = 0;
    std::uint8_t FatTimeVariant = 0;
    std::uint32_t NtfsRecordCount = 0;
    std::uint16_t NtfsSectorsPerCluster = 0;
    std::uint32_t NextEntryId = 0;
    QString SourceName;

    std::vector<NtfsRecordLocation> NtfsRecordTable;
    foreign_ntfs::Reader m_ntfsReader;
    // The source the NTFS records were met on, for their listing and reader.
    foreign_ntfs::ReaderSource ntfsReaderSource() const;
};
