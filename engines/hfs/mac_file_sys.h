// MacFileSys, the engine of HFS+, HFSX and classic HFS volumes: binding to
// the chosen source, sector reads, the volume header (or the classic master
// directory block), the header nodes of the extents-overflow and catalog
// B-trees, the extent lists of those two files, the restore of a saved
// scan's source, and the searches of the extents-overflow tree.
//
// The catalog passes (mac_catalog.cpp) read the catalog's leaf nodes; once
// the hard links are resolved (mac_links.cpp) every file goes to the
// found-entry store, then the folders, parents first. Their tables are per
// scan: each gathering starts them empty.
//
// Sectors are 512 bytes and all sector arithmetic is 64-bit. "Absolute"
// sectors count from the start of the source (disk or image); "volume"
// sectors from the volume's first sector. Values taken from disk are kept in
// host order.
//
// The overflow searches hand their extents to the caller's own list: the
// scan, the preview and the saver may search at the same time without
// seeing each other's results.
#pragma once

#include "engines/common/foreign_ntfs.h"
#include "engines/common/scan_engine.h"
#include "engines/common/source_volume.h"
#include "engines/hfs/catalog_id_set.h"
#include "engines/hfs/catalog_records.h"
#include "engines/hfs/deep_blocks.h"
#include "engines/hfs/extents_records.h"
#include "engines/hfs/fork_block_arena.h"

#include "core/drive_records.h"
#include "core/hfs_headers.h"
#include "core/sector_access.h"
#include "carving/carve_result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class MacFileSys : public ScanEngine, public SourceVolume {
    Q_OBJECT
public:
    MacFileSys();
    ~MacFileSys() override;

    void Reset() override;
    void Init() override;
    void AttachSource(bool imageSource) override;
    // Opens the volume and runs the catalog passes; a volume that cannot be
    // opened, or whose catalog lists no file, switches to the deep scan.
    void QuickScan() override;
    // Collects the unused extents, searches every sector of the volume
    // (ScanSectors) and runs the catalog passes over the catalog leaves
    // found; the FAT, NTFS and carved-file passes run also when no leaf was
    // found.
    void DeepScan() override;
    int scannerCode() const override { return kScannerHfs; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootHfs; }
    QString fileSystemName() const override { return QStringLiteral("HFS+"); }

    // ---- sectors ------------------------------------------------------------------
    // `count` volume sectors from `sector`; never writes. False (and a
    // zero-filled buffer) unless every byte was read.
    [[nodiscard]] bool ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle = nullptr);
    // The same with an absolute sector.
    [[nodiscard]] bool ReadAbsoluteSectors(std::uint64_t sector, std::uint32_t count, void* buffer);
    // Absolute sector of allocation block `block` (HFS+: from the volume
    // start; classic HFS: from the first allocation block's sector).
    std::uint64_t BlockSector(std::uint32_t block) const;
    // Bytes of one allocation block (HFS+ blockSize, classic drAlBlkSiz).
    std::uint32_t AllocationBlockBytes() const;
    bool IsClassic() const { return VolumeCode == kFamilyHfs; }
    // First sector of the classic HFS volume a drive-list node describes.
    static std::uint64_t ClassicStartOf(const DriveListNode& node);

    // ---- opening the volume -------------------------------------------------------------
    // False when the volume structures are unusable. A stop makes it return
    // true at once (callers test the stop themselves).
    bool OpenVolume();
    bool ReadVolumeHeader(std::uint64_t sector);
    bool ReadMasterDirectoryBlock(std::uint64_t sector);
    // False when the node's first sector cannot be read (the tree's
    // geometry then stays unknown).
    bool ReadExtentsHeaderNode();
    void ReadCatalogHeaderNode();
    bool CheckExtentsHeader();
    bool CheckCatalogHeader();
    bool CatalogNodeSizeValid() const { return hfs::NodeSizeValid(CatalogNodeSize); }
    // The most frequent distance between sectors that end like a node (last
    // u16 14), in bytes; 0 when none was seen.
    std::uint32_t GuessCatalogNodeSize();
    // Index of the extents-file extent that holds node `node`; the extent
    // count when the node lies beyond them (or the node size is unusable).
    std::uint32_t ExtentIndexOfNode(std::uint32_t node) const;
    // Absolute first sector of node `node` of the extents-overflow tree;
    // 0 when it lies outside the file's extents.
    std::uint64_t ExtentsNodeSector(std::uint32_t node) const;

    // Takes a saved scan's header (the HFS form) in place of AttachSource and
    // OpenVolume. On a matched disk the header's drive byte and the engine's
    // drive number become the matched disk's. False, with HintOfDrive, when
    // the source is missing; false also when the saved geometry cannot be
    // read with.
    bool RestoreScanSource(QByteArray& header);

    // ---- extents-overflow searches ---------------------------------------------------------
    // HFS+ / HFSX: descent of the tree from `nodeSector` (0: the root).
    // Appends the fork's further extents to `out` in key order; true when the
    // search is complete (an empty descriptor was met or the fork's records
    // ended).
    bool SearchExtentsNode(std::uint32_t fileId, std::uint8_t forkType, std::uint64_t nodeSector, hfs::ExtentList& out);
    // HFS+ / HFSX after a deep scan: the leaves the sector scan found
    // (ExtentsNodeSectors, in their order). True when an empty descriptor
    // ended the search.
    bool FindOverflowExtents(std::uint32_t fileId, std::uint8_t forkType, hfs::ExtentList& out);
    // Classic HFS: descent, then the walk along the leaves' forward links.
    hfs::ExtentList SearchExtentsFile(std::uint32_t fileId, std::uint8_t forkType);

    // ---- catalog passes -------------------------------------------------------------------
    // One catalog folder, as gathered.
    struct FolderNode {
        std::uint32_t id = 0;
        std::uint32_t parentId = 0;
        std::uint32_t createDate = 0;   // seconds since 1904-01-01
        bool needed = false;            // a file the category filter kept lies below it
        QString name;
        bool recordLost = false;        // its own record could not be read (name and place from its thread)
    };
    // Gathering, then the folders (both quick and deep scans).
    void RunCatalogPasses();
    // The FAT-folder, NTFS-folder and "Raw Data" passes, each unless stopped.
    void RunForeignAndCarvedPasses();
    // Reads every leaf node of the catalog: files to GatheredFiles, folders
    // to FolderNodes.
    void GatherCatalog();
    // One folder or file record of a leaf node, as the gathering takes it
    // (files are kept for the store, unless dropped as duplicates, by the
    // checks or by the category filter).
    void GatherFolderRecord(const hfs::CatalogFolder& folder);
    void GatherFileRecord(const hfs::CatalogFile& file);
    // ---- hard links and the entry indexes (mac_links.cpp) ----
    // One gathered file, held until the hard links are resolved.
    struct GatheredFile {
        FoundEntryRecord record;
        // The name's units in GatheredNames.
        std::size_t nameAt = 0;
        std::uint32_t nameLength = 0;
        // False for an iNode the category filter dropped: it only gives its
        // data to its link files.
        bool listed = true;
    };
    // A request for copies of the source folder's children (folders and
    // files) under the target folder; `madeBy` is the request whose walk
    // made it (kNoRequest for a directory link's own request).
    struct LinkCopyRequest {
        std::uint32_t source = 0;
        std::uint32_t target = 0;
        std::size_t madeBy = 0;
    };
    static constexpr std::size_t kNoRequest = static_cast<std::size_t>(-1);
    // Turns the recorded hard links into ordinary entries and hands every
    // gathered file to the store. Runs its steps in this order; a stop ends
    // the link steps, never the handing over of what was gathered.
    void FinishGather();
    // Children of a directory iNode move under its first link; every further
    // link asks for a copy of them.
    void ResolveFolderLinks();
    // Folders by parent (and by id while the category filter is active).
    void IndexFolders();
    // Copies of the folders below each further link, with fresh ids. A chain
    // of requests that comes back to one of its own sources stops, and the
    // copies stop at a cap.
    void CopyLinkedFolders();
    // Files whose parent is a directory iNode move under its first link;
    // files by parent and by id.
    void IndexFileEntries();
    // Every link file of a file iNode (a file of the private folder) gets the
    // iNode's sizes and extents.
    void ApplyFileLinks();
    // Copies of the files below each further link (ids after the folder
    // copies' ids).
    void CopyLinkedFiles();
    // The folder copies into the index by parent.
    void IndexLinkedFolders();
    // While the category filter is active: the folders that lead to a kept
    // file.
    void MarkWantedFolders();
    // Hands the gathered files and their copies to the store, in order.
    void ReportGatheredFiles();

    // ---- the folder tree ----
    // The gathered folders become folder entries, parents first: breadth
    // first from the root, then each folder the walk did not reach under its
    // placed parent, or, when its parent was never gathered, under the
    // placeholder "Folder <parent id>" inside "Lost Folders". A folder in a
    // parent cycle goes straight under "Lost Folders".
    void BuildFolderTree();
    // A placeholder inside "Lost Folders" for every file parent that has no
    // folder in the tree.
    void AddLostFolders();
    // Makes "Lost Folders" (once per scan) and, when `parentId` is not 0, the
    // placeholder of that missing parent.
    void AddLostFolderEntries(std::uint32_t parentId);
    // Adds one folder entry and counts it as placed.
    void AddTreeFolder(const FolderNode& folder, std::uint32_t parentId);
    // Empties the tables the passes shared.
    void ReleasePassData();
    // The first id after every gathered one (2000000000 when none was).
    std::uint64_t NextFreeId() const;
    // Photos (0x800F3B09) for the camera and picture extensions, else
    // Miscellaneous (0x800F3B10).
    static std::uint32_t GetTypeGroupCode(const QString& fileName);
    // The name's extension is one of the recovery extension list.
    static bool IsWantedExtension(const QString& fileName);
    // Sets the needed flag of a folder and its ancestors, up to the root or
    // a folder already marked.
    void MarkAncestors(std::uint32_t folderId);
    bool IsKnownFileId(std::uint32_t id) const { return FileIdSet.contains(id); }
    // Units before the first NUL, at most 255.
    static std::uint32_t NameLength(const char16_t* text);
    // True when a quick scan keeps only the files of the chosen categories.
    static bool CategoryFilterActive();
    // The carved files of a deep scan under "Raw Data" (one folder per type,
    // 2,500 files each), ids counting down from the scan's synthetic ids.
    struct CarvedFile {
        QString shortName;               // the matcher's type text
        std::optional<QString> fullName;
        std::uint64_t startSector = 0;   // absolute
        std::uint64_t size = 0;
        std::uint32_t timeHigh = 0, timeLow = 0;
        PreviewRegion region;
        bool cameraFlag = false;
        std::uint8_t cameraCode = 0;
    };
    struct RawTypeFolder {
        QString name;
        std::uint32_t parentId = 0;
        std::uint32_t id = 0;
        std::uint32_t fileCount = 0;
    };
    std::vector<CarvedFile> CarvedFiles;
    std::vector<RawTypeFolder> RawTypeFolders;
    void AddRawDataEntry();

    std::vector<FolderNode> FolderNodes;
    std::uint32_t FolderCount = 0;
    hfs::CatalogIdSet FileIdSet;
    hfs::CatalogIdSet FolderIdSet;
    QList<std::uint32_t> FileParentIds;
    QHash<std::uint32_t, std::uint32_t> WantedParentIds;
    // The id, size and modification date of every file record met, in
    // catalog order; `previous` chains the records of one id (the number of
    // the record before it counted from 1, 0 at the first) once the index
    // below is kept.
    struct SeenFileRecord {
        std::uint64_t size = 0;
        std::uint32_t id = 0;
        std::uint32_t modifyDate = 0;
        std::uint32_t previous = 0;
    };
    std::vector<SeenFileRecord> HfsSeenFiles;
    // The last of HfsSeenFiles under each file id, counted from 1. Built
    // when the first record comes under a known id (most catalogs have
    // none) and kept from then on.
    QHash<std::uint32_t, std::uint32_t> HfsLastSeenFile;
    bool HfsSeenFilesIndexed = false;
    QMultiHash<std::uint32_t, std::uint32_t> HfsFileLinks;
    QMultiHash<std::uint32_t, std::uint32_t> HfsFolderLinks;
    // The highest id a gathered file or folder took, and the highest below
    // "Lost Folders" (0 when none); the ids themselves are in FileIdSet and
    // FolderIdSet.
    std::uint64_t HfsHighestId = 0;
    std::uint64_t HfsHighestIdBelowLost = 0;
    bool HfsAnyIdTaken = false;
    // Records that a gathered file or folder took `id`.
    void NoteGatheredId(std::uint32_t id);
    // True when a gathered file or folder took `id`.
    bool IsGatheredId(std::uint32_t id) const { return FileIdSet.contains(id) || FolderIdSet.contains(id); }
    // Directory links in catalog order: (link id, directory iNode id).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> HfsFolderLinkList;
    std::vector<GatheredFile> GatheredFiles;
    // The gathered files' names one after another, and their fork blocks.
    std::vector<char16_t> GatheredNames;
    ForkBlockArena GatheredForks;
    std::vector<LinkCopyRequest> LinkCopies;
    std::uint32_t LinkCopyCount = 0;
    // The next fresh id of a copy (folder copies first, then file copies).
    std::uint64_t NextCopyId = 0;
    // Folders gathered before the copies were made.
    std::size_t GatheredFolderCount = 0;
    // Indexes into FolderNodes and GatheredFiles, by parent id and by id.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> HfsChildFolders;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> FilesByParent;
    std::unordered_map<std::uint32_t, std::size_t> FilesById;
    // The first link of each directory iNode (iNode id to link id).
    std::unordered_map<std::uint32_t, std::uint32_t> HfsFolderLinkOwner;
    // Root, real folders and placeholders in the tree (not "Lost Folders").
    QHash<std::uint32_t, std::uint32_t> TreeFolderIds;
    bool HfsLostFoldersCreated = false;
    // Index into FolderNodes by id (filled while the category filter is active).
    QHash<std::uint32_t, std::size_t> HfsFolderById;

    // ---- reading found files -----------------------------------------------------------------
    // A catalog file's data: its data fork, then (once the data fork is
    // whole) its resource fork, allocation block by allocation block; a
    // carved file from its first sector.
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override;
    // The same with at most `byteCount` bytes of the data fork (the
    // resource fork follows only a data fork copied whole), telling
    // `unreadable` of the first sector of every block that stays unreadable
    // (its bytes go on as zeros).
    FileDataStatus StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount, const DataWriter& write,
                                       const UnreadableSector& unreadable) override;
    // A preview is the recovered copy's start; the Finder's folder settings
    // (a name holding ".DS_Store", case-sensitive) are never previewed.
    PreviewReading previewReading() const override { return {PreviewForm::Recovered}; }
    bool PreviewsFile(const QString& name) const override { return !name.contains(QLatin1StringView(".DS_Store")); }

    // Whether a fork's extents beyond the catalog record's own are looked
    // up in the extents-overflow tree, and how.
    struct ForkLookup {
        bool overflow = true;   // false: the record's own extents only
        bool deepScan = false;  // the leaves a deep scan found, not the descent
    };
    // The lookup the results view asks for: none for an entry that the
    // deleted-files view does not list, the deep scan's leaves after a deep
    // scan.
    static ForkLookup LookupForView(const FoundEntryRecord& entry, int viewMode, bool deepScan);
    // The allocation-block runs of a fork, in file order: the record's own
    // extents (three on classic HFS) until they cover the fork's size, then
    // the overflow tree's. Empty when the fork is empty or its first
    // extent is.
    hfs::ExtentList BuildHfsDataForkExtents(const FoundEntryRecord& entry, ForkLookup lookup);
    hfs::ExtentList BuildHfsResourceForkExtents(const FoundEntryRecord& entry, ForkLookup lookup);
    // The resource fork's logical size (0 without a fork block).
    static std::uint64_t ResourceForkSize(const FoundEntryRecord& entry);
    // The fork walker the saver and the preview share: both forks of a
    // catalog file as StreamRecoveredFile describes, with the overflow
    // lookup given.
    FileDataStatus StreamForks(const FoundEntryRecord& entry, std::uint64_t byteCount, ForkLookup lookup,
                               const DataWriter& write, const UnreadableSector& unreadable);

    // ---- source (the rest is the SourceVolume's) ----------------------------------------
    using SourceVolume::VolumeStartSector;
    using SourceVolume::VolumeSectorCount;
    // First sector of a classic HFS volume (its sector 0); 0 for HFS+.
    std::uint64_t HfsStartSector = 0;
    std::uint8_t VolumeCode = 0;   // kFamilyHfsPlus or kFamilyHfs

    // ---- headers (host order) ------------------------------------------------------------
    std::array<std::uint8_t, 512> VolumeHeader{};
    std::array<std::uint8_t, 162> MasterDirectoryBlock{};
    std::uint32_t BlockSize = 0;          // HFS+ blockSize or classic drAlBlkSiz
    std::uint32_t SectorsPerBlock = 0;
    // Classic HFS: sector of allocation block 0 from the volume's start (drAlBlSt).
    std::uint32_t FirstBlockSector = 0;
    // Node sizes are 512..32768: held wider than 16 bits signed.
    std::uint32_t ExtentsNodeSize = 0;
    std::uint32_t CatalogNodeSize = 0;
    hfs::ExtentList ExtentsExtents;
    hfs::ExtentList CatalogExtents;
    std::uint32_t ExtentsExtentCount = 0;
    // Bytes of the two tree files (HFS+: totalBlocks x blockSize; classic:
    // drXTFlSize, drCTFlSize).
    std::uint64_t ExtentsFileBytes = 0;
    std::uint64_t CatalogFileBytes = 0;

    std::uint64_t ExtentsHeaderSector = 0;
    std::uint64_t CatalogHeaderSector = 0;
    // The extents-overflow header node could not be read: no fork's further
    // extents can be looked up.
    bool ExtentsTreeUnreadable = false;
    std::uint32_t ExtentsRootNode = 0, CatalogRootNode = 0;
    std::uint32_t ExtentsFirstLeaf = 0, CatalogFirstLeaf = 0;
    std::uint32_t ExtentsLastLeaf = 0, CatalogLastLeaf = 0;
    std::uint32_t ExtentsHeaderBackLink = 0, CatalogHeaderBackLink = 0;
    std::uint32_t ExtentsTotalNodes = 0, CatalogTotalNodes = 0;
    std::uint16_t ExtentsMaxKeyLength = 0, CatalogMaxKeyLength = 0;
    std::uint16_t ExtentsHeaderRecords = 0, CatalogHeaderRecords = 0;
    std::uint16_t ExtentsTreeDepth = 0;
    std::uint64_t ExtentsRootSector = 0;

    // Kept from a saved scan for the loader.
    std::uint32_t NtfsRecordCount = 0;
    std::uint16_t NtfsSectorsPerCluster = 0;
    std::uint8_t FatSectorsPerCluster = 0;
    std::uint32_t SavedExtentsExtentCount = 0;
    std::uint32_t SavedCatalogExtentCount = 0;
    std::array<std::uint8_t, 28> SavedScanValues{};
    std::uint32_t NextForeignFolderId = 1000000;

    // Absolute first sectors of extents-tree leaves found by a deep scan.
    std::vector<std::uint64_t> ExtentsNodeSectors;

    // ---- deep-scan building blocks (mac_unused_blocks.cpp, mac_found_nodes.cpp) ----
    // The free runs of the allocation bitmap, in bitmap order, with
    // exclusive ends: the only ranges the sector scan carves in. HFS+ and
    // HFSX read the allocation file (its overflow extents included),
    // classic HFS the volume bitmap. Each search starts the list empty.
    void SearchUnusedBlocks();
    void SearchUnusedBlocksHfs();
    std::vector<hfs::FreeExtent> FreeExtents;
    std::uint64_t FreeBitCount = 0;
    // The leaf checks with this volume's block count.
    bool CheckExtentsNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint32_t& backLink,
                          std::uint32_t& forwardLink) const;
    bool CheckCatalogNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint8_t& kind) const;
    // Extents leaves (and those of the journal) the sector scan found.
    std::vector<hfs::ExtentsNodeRecord> ExtentsNodeList;
    std::vector<hfs::ExtentsNodeRecord> JournalNodeList;
    // Sorts one of the two lists by back link.
    void SortExtentsNodes(bool journal);
    // Puts ExtentsNodeList in the order of its forward-link chain from the
    // leaf with back link 0 and hands that order to FindOverflowExtents
    // (ExtentsNodeSectors).
    void ChainExtentsNodes();
    // A run of catalog nodes the sector scan found (absolute sectors), all
    // of one node size; `kind` is the key form its leaves showed
    // (hfs::kCatalogKindUndecided until one told).
    struct NodeRun {
        std::uint64_t firstSector = 0;
        std::uint64_t sectorCount = 0;
        std::uint32_t nodeSize = 0;
        std::uint8_t kind = hfs::kCatalogKindUndecided;
    };
    std::vector<NodeRun> NodeRunList;
    // The catalog as sector runs once the found node runs replace it.
    std::vector<NodeRun> CatalogSectorRuns;
    // Appends every found node run to CatalogSectorRuns.
    void UseFoundNodeRuns();
    // One 32-byte FAT directory entry at `position` of `buffer` (`bufferSize`
    // bytes of directory clusters), with the long name before it, into
    // `entry` and `name`. `parentCluster` is the folder's own cluster (0 when
    // unknown), `origin` the volume sector of cluster 0. The caller sets the
    // flags it knows first. False for entries that give no found entry.
    bool ParseFatDirectoryEntry(const std::uint8_t* buffer, std::size_t bufferSize, std::size_t position,
                                FoundEntryRecord& entry, QString& name, std::uint32_t parentCluster,
                                std::uint64_t origin);
    // The clusters a FAT entry's start may name on this volume.
    std::uint64_t FatClusterLimit() const;
    // NTFS file records of an earlier volume the sector scan met (volume
    // sectors), read through the shared foreign-record code.
    std::vector<NtfsRecordLocation> NtfsRecordTable;
    // Allocated size of a record's non-resident data (and its initialised
    // size); 0 unless both lie inside the record and fit the volume.
    std::uint64_t GetNtfsRecordDataSize(const std::uint8_t* record, std::uint64_t& initialisedSize) const;
    // Elects NtfsSectorsPerCluster from this scan's records alone.
    void GuessNtfsClusterSize();
    // The source the NTFS records were met on, for their listing and reader.
    foreign_ntfs::ReaderSource NtfsReaderSource() const;
    // A FAT directory start ("." and ".." entries) or an NTFS directory
    // record the sector scan met; the folder passes place each at most once.
    struct DirectoryRecord {
        std::uint32_t parentReference = 0;   // FAT: the ".." cluster; NTFS: the parent record number
        std::uint64_t sector = 0;            // volume sector of the first cluster or of the record
        bool done = false;
        std::uint32_t ownReference = 0;      // FAT: the "." cluster; NTFS: the record number
        bool fat = false;
    };
    std::vector<DirectoryRecord> DirectoryRecords;
    // The folder passes over what the sector scan met: FAT directories under
    // "FAT Folders", NTFS records under "NTFS Folders" (mac_foreign_folders.cpp).
    // Both add nothing when DirectoryRecords and NtfsRecordTable are empty.
    //
    // The FAT pass elects FatSectorsPerCluster, then makes a folder of each
    // FAT directory that no other met directory leads to (under the folder
    // of its parent when that was made, else under a placeholder "Folder
    // <parent cluster>" in "FAT Folders") and walks its entries. Directories
    // that only a lost entry led to are placed in a second round, so every
    // met directory is listed.
    void AddFatFolders();
    // The NTFS pass: the cluster-size vote, then every NTFS directory record
    // and file record through the shared foreign-record listing, ids from
    // NextForeignFolderId; file records whose folder was never met go into
    // "NTFS Folders" itself.
    void AddNtfsFolders();
    // Sectors per cluster of the earlier FAT volume: each pair of FAT
    // directories not yet placed votes for the power of two that puts the
    // later one that many sectors per cluster after the earlier one. The
    // most votes win, ties go to the smaller size; no vote at all gives 2.
    static std::uint8_t VoteFatSectorsPerCluster(const std::vector<DirectoryRecord>& records);
    // Lists the entries of a FAT directory (`length` bytes of `buffer`, at
    // most 32768, read from cluster `cluster`) under the template's parent,
    // and below each sub-folder its first cluster's entries, depth first on
    // an explicit stack. A cluster is walked once per FAT pass. False when
    // the directory's own entries ended with a free entry.
    bool WalkFatDirectory(const std::uint8_t* buffer, std::size_t length, const FoundEntryRecord& entryTemplate,
                          std::uint32_t cluster, std::uint64_t origin);
    // Reads `count` volume sectors of a FAT directory, a failed read again
    // sector by sector (those that stay unreadable are zeros and go to the
    // scan's record). True when an unreadable sector lies among the
    // directory's entries, before its end-of-directory entry.
    bool ReadFatFolderSectors(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer);
    // FAT folders made by this pass: first cluster -> entry id (the first
    // made for a cluster).
    std::unordered_map<std::uint32_t, std::uint32_t> FatFolderIds;
    bool FatFoldersCreated = false;
    // ---- end of the deep-scan building blocks ----

    // ---- the sector scan (mac_deep_scan.cpp) ----
    // Reads the whole volume once, in large windows, and keeps every
    // catalog and extents leaf (NodeRunList, ExtentsNodeList), the NTFS
    // records and FAT directory starts (NtfsRecordTable, DirectoryRecords)
    // and the files the signature matcher finds in unused extents
    // (CarvedFiles). The leaves inside the area of the last journal header
    // met are searched on their own and joined after the others. Every list
    // starts empty. A stop ends the search and keeps what was found.
    void ScanSectors();
    // How many threads read the sector search's windows ahead of it, by the
    // source (SourceWindowReader::ReadersFor).
    int SectorSearchReaders();
    // Catalog leaves inside the journal area, until they join NodeRunList.
    std::vector<NodeRun> JournalRunList;
    // Journal area the sector scan met (volume sectors, end exclusive; both
    // 0 when none).
    std::uint64_t JournalStartSector = 0;
    std::uint64_t JournalEndSector = 0;
    // Where the search stands in the node look-back: the volume sector just
    // after the last catalog leaf and the last extents leaf found.
    struct NodeSearch {
        std::uint64_t catalogEnd = 0;
        std::uint64_t extentsEnd = 0;
    };
    // The leaf tests of volume sector `s`, whose bytes end at `sectorEnd`;
    // the bytes of the sectors from `firstHeld` lie in front of them. A leaf
    // of 8,192, then 4,096 bytes (catalog) or of 4,096, then 8,192 bytes
    // (extents) that would start before `firstHeld` or before the end of
    // the last leaf of its tree found is not tried. Catalog leaves join
    // NodeRunList, extents leaves go to ExtentsNodeList (JournalRunList and
    // JournalNodeList when `journal`). True when a leaf ends at `s`.
    bool TakeNodeCandidate(const std::uint8_t* sectorEnd, std::uint64_t s, std::uint64_t firstHeld, bool journal,
                           NodeSearch& search);
    // A catalog leaf of `nodeSize` bytes at absolute `firstSector` whose
    // first sector could not be read (zeros here): its offsets table and
    // the records it places pass the leaf check. The node is read as a
    // leaf when the catalog is gathered, which loses only the records of
    // that sector.
    bool LeafWithLostDescriptor(const std::uint8_t* node, std::uint32_t nodeSize, std::uint64_t firstSector,
                                std::uint8_t& kind);
    // An HFS+ catalog leaf that ends at volume sector `s`, a sector the
    // search could not read (zeros at `sectorEnd` - 512): its descriptor was
    // read and its records' keys, walked from the first, lead into the lost
    // sector (or fill the count before it). Taken as TakeNodeCandidate
    // takes a leaf; the gathering then reads the records the walk places.
    bool TakeLeafEndingInLostSector(const std::uint8_t* sectorEnd, std::uint64_t s, std::uint64_t firstHeld,
                                    bool journal, NodeSearch& search);
    // The volume sectors the search could not read, in runs (first, end),
    // in volume order; at most kMaxHfsSearchUnreadableRuns runs.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> SearchUnreadable;
    void NoteSearchUnreadable(std::uint64_t sector);
    bool SearchSectorUnread(std::uint64_t sector) const;
    // Whether a volume sector of [from, to) is among them.
    bool SearchRangeUnread(std::uint64_t from, std::uint64_t to) const;
    // The catalog file as the volume header lists it, kept when a deep scan
    // opens the volume (its node size with it): the found leaves that lie
    // in it take their node numbers from it, and its nodes the search could
    // not read and did not find are lost nodes of the catalog.
    hfs::ExtentList HeaderCatalogExtents;
    std::uint32_t HeaderCatalogNodeSize = 0;
    // The node number of the catalog node of `nodeSize` bytes at absolute
    // `sector` by HeaderCatalogExtents; nothing outside them, for another
    // node size, or for a sector inside a node.
    std::optional<std::uint32_t> HeaderCatalogNodeAt(std::uint64_t sector, std::uint32_t nodeSize) const;
    // HeaderCatalogExtents as runs of whole nodes (absolute sectors), in
    // node order; none when the node size or block size is not known.
    std::vector<NodeRun> HeaderCatalogRuns() const;
    // The absolute first sector of node `number` by HeaderCatalogExtents;
    // nothing past them.
    std::optional<std::uint64_t> HeaderCatalogNodeSector(std::uint32_t number) const;
    // After the search: the nodes of HeaderCatalogExtents (the header node
    // aside) with a sector the search could not read or past the source's
    // end, by number.
    void NoteCatalogNodesUnread();
    std::vector<std::uint32_t> CatalogNodesUnread;
    // The carving of the sector at absolute `diskSector` (its 512 bytes at
    // `unit`): appends the file the matcher accepts to CarvedFiles and
    // returns its size (0: none); `skipCovered` tells that the file's
    // sectors need no further look.
    std::uint64_t CarveAt(const std::uint8_t* unit, std::uint64_t diskSector, bool& skipCovered);
    // ---- end of the sector scan ----

Q_SIGNALS:
    // The source of a saved scan is missing: its image path, or the disk's
    // model and serial.
    void HintOfDrive(QString);

public:
    // The deep scan's signature matcher, made from the active list's
    // snapshot by PrepareSignatureMatch when a deep scan starts. It is the
    // shared matcher except that a type without a routine of its own (every
    // type the user added among them) is carved at its record's maximum
    // size; the routines read through DriveNumber at the absolute sector
    // given. `data` is the sector's 512 bytes; `carve` false selects
    // detection. False before PrepareSignatureMatch.
    void PrepareSignatureMatch();
    bool MatchSignature(const std::uint8_t* data, QString* extension, bool carve, CarveResult* result,
                        std::uint64_t diskSector, SkipCoveredClusters* skip);
    // False when no signature can start in these bytes (the matcher would
    // not run a routine); also false before PrepareSignatureMatch.
    bool MayMatchSignature(const std::uint8_t* data, std::size_t bytes) const;

private:
    struct Descent;
    struct SignatureMatch;
    struct SignatureMatchDeleter {
        void operator()(SignatureMatch* match) const;
    };
    std::unique_ptr<SignatureMatch, SignatureMatchDeleter> m_signatureMatch;
    // The FAT pass: FAT directory records by own cluster, and the clusters
    // walked.
    std::unordered_multimap<std::uint32_t, std::size_t> m_fatRecordsByOwn;
    std::unordered_set<std::uint32_t> m_walkedFatClusters;
    // Reads the NTFS records met (made again after each vote).
    foreign_ntfs::Reader m_ntfsReader;
    // Entries of an earlier FAT or NTFS volume (read from their own
    // clusters, not through the catalog).
    static bool IsForeignEntry(const FoundEntryRecord& entry);
    FileDataStatus streamSectorRun(std::uint64_t firstSector, std::uint64_t size, const DataWriter& write);
    // Reads one extents node at an absolute sector into `node` (one node);
    // false when the sector is 0 or past the volume, or the read fails.
    bool readExtentsNode(std::uint64_t sector, std::vector<std::uint8_t>& node, int attempts = 1);
    bool nodeSectorUsable(std::uint64_t sector) const;
    bool searchNode(std::uint32_t fileId, std::uint8_t forkType, std::uint64_t sector, std::uint32_t depth,
                    Descent& state, hfs::ExtentList& out);
    bool openHfsPlus();
    // Moves to the HFS+ volume an HFS wrapper (master directory block in
    // `mdbSector`, volume at `wrapperStart`) embeds and reads its header.
    bool openEmbedded(const std::uint8_t* mdbSector, std::uint64_t wrapperStart);
    bool openClassic();
    bool checkHeader(std::uint64_t headerSector, std::uint64_t fileBytes, std::uint32_t bLink, std::uint16_t records,
                     std::uint32_t root, std::uint32_t first, std::uint32_t last, std::uint32_t nodeSize,
                     std::uint32_t totalNodes);
    std::uint64_t listedSectors(const hfs::ExtentList& list) const;
    // Compares the volume's end as its header gives it (HFS+: its blocks;
    // classic HFS: the end of its allocation blocks) with the source's: a
    // source cut short leaves the rest unreadable (ScanEngine's
    // NoteSourceEndsEarly), and the files whose forks lie there are flagged
    // as they are handed to the store (forksReachPastSourceEnd).
    void noteSourceEnd();
    // The volume's sectors from VolumeStartSector as its header gives them
    // when the source ends before them (noteSourceEnd), else 0: files and
    // catalogs up to that size are taken, their missing data flagged.
    std::uint64_t m_fileSystemSectors = 0;
    std::uint64_t sizeBoundSectors() const { return std::max(VolumeSectorCount, m_fileSystemSectors); }
    // A fork of the catalog file `entry` cannot be read whole from a source
    // that ends early: the blocks that hold its bytes reach past the
    // source's end, or its extents end short of its size (the rest of its
    // map lay in overflow nodes that could not be read).
    bool forksReachPastSourceEnd(const FoundEntryRecord& entry);

    // The next fresh id for a copy; false when the id space is used up.
    bool takeCopyId(std::uint32_t& id);

    // Per gathering pass.
    bool m_gatherFilter = false;
    // Catalog nodes that could not be read (node numbers), and what the
    // leaves read say of where they lay.
    struct LeafBounds {
        std::uint32_t forward = 0;       // fLink
        std::uint32_t backward = 0;      // bLink
        std::uint32_t firstParent = 0;   // parent id of the first and the last key
        std::uint32_t lastParent = 0;
        bool firstIsThread = false;      // the first key names no entry (a folder's own thread)
    };
    // A leaf lost whole (both bounds unknown), or the records at one end of
    // a leaf read in part (the bound its readable records give).
    struct LostLeaf {
        std::uint32_t number = 0;
        std::optional<std::uint32_t> from;
        std::optional<std::uint32_t> to;
    };
    std::vector<LostLeaf> m_lostCatalogNodes;
    std::unordered_map<std::uint32_t, LeafBounds> m_leafBounds;
    // Folder ids (inclusive ranges) whose entries may have been in a lost node.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_lostFolderRanges;
    // A node was lost whose place in the catalog is not known.
    bool m_catalogNodeLost = false;
    // The parent ids of the first and the last key of each leaf read whole,
    // and the lost runs at the ends of leaves without node numbers (found
    // by a deep scan outside the catalog's extents) that those leaves bound.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_unplacedLeaves;
    std::vector<hfs::NodeDamage::LostRun> m_unplacedLostRuns;
    // The bounds of a leaf read whole: under its number when known.
    void NoteLeafBounds(std::optional<std::uint32_t> number, const std::uint8_t* node, std::uint32_t nodeSize,
                        bool classic);
    void BoundUnplacedLostRuns();
    void FlagFoldersOfLostNodes();
    // The parent ids of the first and the last record of a catalog node
    // read in part (`bad`: one entry per sector, non-zero when it could not
    // be read): the keys are in order, so the folders whose entries the node
    // held lie between the two. Null when the descriptor, those records'
    // table slots or their keys were not read; `holdsEntries` is then
    // cleared when the descriptor says the node holds no records the scan
    // lists (an index, header or map node, or an empty leaf).
    static std::optional<std::pair<std::uint32_t, std::uint32_t>>
    LeafParentsReadInPart(const std::uint8_t* node, std::uint32_t nodeSize, const std::vector<std::uint8_t>& bad,
                          bool* holdsEntries);
    bool FolderEntriesLost(std::uint32_t id) const;
    // The folder thread records read (by folder id): a folder that holds
    // gathered entries but whose own record is gone takes its name and place
    // from its thread (and carries the flag), and so do its missing
    // ancestors.
    std::unordered_map<std::uint32_t, hfs::CatalogFolder> m_folderThreads;
    void GatherFoldersOfThreads();
    // A catalog leaf with sectors that could not be read (`bad` as above):
    // its descriptor rebuilt from its offsets table when its first sector
    // was lost, its table rebuilt from its records' keys when its last
    // sector was (HFS+; not both). Its records that lie in read sectors are
    // handed to `visit`, and the folders whose records it lost are noted.
    // False (nothing read) for any other node. `number` is the node's
    // number when it is known.
    bool ReadLeafInPart(const std::uint8_t* node, std::uint32_t nodeSize, bool classic,
                        const std::vector<std::uint8_t>& bad, std::optional<std::uint32_t> number,
                        const hfs::LeafVisitor& visit);
    // The records lost at runs of a leaf (`number` when known): bounded by
    // the keys read around them, else by the leaves beside it.
    void NoteLostRuns(const std::vector<hfs::NodeDamage::LostRun>& runs, std::optional<std::uint32_t> number);
    // The folder tree keeps only the folders that lead to a kept file.
    bool m_treeFilter = false;
    // Parent ids that name no gathered entry: copies never take them.
    std::unordered_set<std::uint32_t> m_usedIds;
    // GatheredFiles from here on are copies of linked files.
    std::size_t m_firstFileCopy = 0;
    std::uint64_t m_gatherTotal = 0;
    std::uint32_t m_statusCount = 0;

};
