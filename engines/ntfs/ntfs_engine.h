// NTFileSys, the NTFS engine: volume access, boot-sector geometry, the $MFT
// run list through which every record is found, and the scans. Reading
// records and a found file's data back (plain, sparse and compressed) is
// the volume reader's (engines/common/ntfs_volume_reader.h), which it derives from;
// the record library (ntfs_records.h), the run lists (ntfs_runs.h) and
// LZNT1 (lznt1.h) come with it.
//
// Sector numbers are 512-byte sectors; "volume sector" counts from the
// volume's first sector. Failed reads of records, indexes and boot sectors
// go to the scan's record of unreadable ranges (core/unreadable_ranges.h),
// larger metadata reads are retried sector by sector, and the engine goes
// on with the zero-filled buffer, flagging what the lost sectors held.
//
// Work buffers are per call, so preview, saving and a running scan may read
// through the same object at once once the geometry is set; the geometry
// and the $MFT run list change only in Init/Reset/AttachSource/
// LoadMftRunList, which run on the scan thread while no reader uses them.
#pragma once

#include "carving/raw_data_report.h"
#include "engines/common/ntfs_volume_reader.h"
#include "engines/common/scan_engine.h"
#include "engines/ntfs/ntfs_index.h"

#include "core/drive_records.h"
#include "core/sector_access.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A directory the deep scan met: an NTFS directory record (kind 0) or the
// first cluster of a FAT directory, which starts with its "." and ".."
// entries (kind 1).
struct FoundDirectoryNode {
    std::uint32_t id = 0;          // the record's table id; 0 for FAT
    std::uint32_t parent = 0;      // parent record number, or the ".." cluster
    std::uint64_t sector = 0;      // volume sector of the record or the cluster
    bool visited = false;          // reported (or walked) by the result pass
    std::uint32_t own = 0;         // own record number, or the "." cluster
    std::uint8_t kind = 0;
};

class RawFileSys;
class SignatureMatcher;

// What a saved NTFS scan tells of its source (the fields of the saved
// scan-information header this engine restores).
struct NtfsSavedSource {
    std::uint8_t driveNumber = 0;
    std::uint8_t fatSectorsPerCluster = 0;
    std::uint16_t sectorsPerCluster = 0;
    std::uint8_t imageSource = 0;
    std::uint64_t mftStartSector = 0;
    std::uint64_t mirrorStartSector = 0;
    std::uint32_t foreignRecordCount = 0;
    std::uint32_t foreignRecordBase = 0;
    std::uint64_t volumeStartSector = 0;
    std::uint64_t volumeEndSector = 0;
    std::uint64_t volumeSectorCount = 0;
    QString imagePath;
    QByteArray model;
    QByteArray serial;
    QByteArray firmware;
    std::uint32_t diskSectors = 0;   // the disk's sector count (low 32 bits)
    std::uint8_t nodeKind = 0;
    bool present = false;   // the saved node needs no disk search (byte 959)
};

class NTFileSys : public ScanEngine, public NtfsVolumeReader {
    Q_OBJECT
public:
    NTFileSys();
    ~NTFileSys() override;

    void Reset() override;
    void Init() override;
    void AttachSource(bool imageSource) override;
    // The quick scan: with "All Data" the directory-index walk from the root
    // followed by the search for records no index named (deleted entries and
    // orphans); with chosen categories the record listing filtered by
    // extension, each file under the chain of its folders. Switches to the
    // deep scan when nothing was found and the user did not stop.
    void QuickScan() override;
    void DeepScan() override;
    int scannerCode() const override { return kScannerNtfs; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootNtfs; }

    [[nodiscard]] bool ReadBootSector();
    bool LoadMftRunList();
    std::uint32_t MftRecordCount() const { return static_cast<std::uint32_t>(MftSectorCount / 2); }

    // The entry's data in file order (the volume reader's StreamFileData).
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override
    {
        return StreamFileData(entry, write);
    }
    // A preview streams the data as saving reads it (ntfs_preview.cpp).
    PreviewReading previewReading() const override { return {PreviewForm::Stream}; }
    FileDataStatus StreamPreview(FoundEntryRecord& entry, std::uint64_t byteCount, const DataWriter& write,
                                 const std::function<void()>& pace) override;
    // Plain non-resident data as its cluster runs (one unit per cluster,
    // holes as zeros); resident data as it stands; compressed and carved
    // data through StreamFoundFile.
    FileUnits GetFileUnits(FoundEntryRecord& entry, bool parentDeleted) override;
    bool ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer) override;
    QString fileSystemName() const override { return QStringLiteral("NTFS"); }

    // Calls `visit(number, record)` for every record of the MFT in order,
    // reading the MFT in large blocks; stops when `visit` returns false or a
    // stop is requested. The record is not fixed up yet.
    void ForEachMftRecord(const std::function<bool(std::uint32_t, std::uint8_t*)>& visit);

    // Records of the MFT read at once: `count` records from `first`, at
    // volume sector `sector`. Records in a hole of the $MFT read as zeros;
    // a record that straddles two fragments is a block of its own, read
    // through ReadMftRecord.
    struct MftBlock {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::uint64_t sector = 0;
        bool sparse = false;
        bool straddles = false;
    };
    static constexpr std::uint32_t kMftBlockRecords = 1024;   // 1 MiB per read
    // The blocks of the whole MFT in record order.
    std::vector<MftBlock> MftBlocks() const;
    // Reads `block` into `records` (room for kMftBlockRecords records);
    // sectors that cannot be read stay zeros. True when every sector was read.
    bool ReadMftBlock(const MftBlock& block, std::uint8_t* records);
    // How many threads ForEachMftBlockOnThreads runs for so many blocks:
    // one per kMftBlocksPerThread blocks, at least one and at most
    // MftPassThreadLimit, so that a small MFT stays on the calling thread.
    static constexpr std::size_t kMftBlocksPerThread = 16;
    static constexpr std::size_t kMaxMftPassThreads = 4;
    std::size_t MftPassThreadLimit = kMaxMftPassThreads;   // 1: every block on the calling thread
    std::size_t MftPassThreads(std::size_t blocks) const;
    // Calls `visit(index, block, records, whole)` for every block of `blocks`
    // (from MftBlocks) with its records read, not fixed up, `whole` when
    // every sector of the block could be read; the calls may come
    // at once from several threads in any order, so `visit` keeps what it
    // finds by block index and changes no state that other blocks share.
    // `progress(records visited)` is called on the calling thread only.
    // Stops taking blocks once `visit` returns false or a stop is requested;
    // an exception thrown by `visit` on any thread is thrown again here once
    // all threads have ended.
    using MftBlockVisitor = std::function<bool(std::size_t, const MftBlock&, std::uint8_t*, bool)>;
    void ForEachMftBlockOnThreads(const std::vector<MftBlock>& blocks, const MftBlockVisitor& visit,
                                  const std::function<void(std::uint32_t)>& progress = {});

    // Geometry and state (the source, the cluster size, the $MFT run list
    // and the free ranges are the volume reader's).
    std::uint64_t MftSectorCount = 0;
    std::uint8_t FatSectorsPerCluster = 0;
    std::uint8_t RootRecord = 5;
    std::uint8_t VolumeFsCode = 0;
    std::vector<std::uint8_t> RecordMap;
    std::uint32_t LostFoldersCreated = 0;
    std::uint64_t MftStartSector = 0;
    std::uint64_t MirrorStartSector = 0;

    // Takes the geometry of a saved scan and looks for its source: an image
    // file must exist; a disk must be present with the same model and
    // serial number (a removable disk without them: the same sector count),
    // and the engine then reads that disk under the number it has now, not
    // the one saved; a node saved as needing no search is taken as it is.
    // Returns false, with `hint` naming the missing source, when it is not
    // there. The disks are those of the installed drive list, unless
    // `identityOf` is given: it then reads the identity of disk 0x80 + n
    // (tests inject their own).
    // A geometry no scan would have taken from a disk (see GeometryAccepted)
    // is refused: false, no source looked for, SectorsPerCluster 0.
    bool RestoreScanSource(const NtfsSavedSource& saved, QString* hint = nullptr,
                           const std::function<bool(std::uint8_t, DiskIdentityRecord&)>& identityOf = {});
    // The tests a boot sector's geometry passes before the scans use it, on
    // the members: sectors per cluster a power of two up to 512, and $MFT
    // and its mirror, where known (not 0), at clusters inside the volume.
    bool GeometryAccepted() const;

    // What DescribeRecord learns of a record besides its entry.
    struct RecordFacts {
        std::uint32_t parent = 0;      // the parent record its first name gives (0: no name)
        bool hasList = false;          // it keeps an attribute list
        // A record its attribute list names could not be read, and held
        // what the entry shows (its names, times, data or index).
        bool extensionsLost = false;
        // A file's further names (hard links), beside the one the entry
        // shows: each is listed as an entry of its own.
        std::vector<ntfs::FileLink> links;
    };
    // One record already read (1024 bytes) to one entry: the caller sets
    // id, parentId and startLocation of `entry`; returns true when an entry
    // was reported.
    // `extraFlags` are added to what the record gives (kEntryPartlyUnreadable).
    // `number` and `read` as for DescribeRecord.
    bool AddRecordEntry(std::uint8_t* record, FoundEntryRecord& entry, ulong estimate, std::uint8_t extraFlags = 0,
                        std::uint32_t number = 0, const RecordReader& read = {});
    // Fills `entry` (all but id, parent and start) and `name` from a record;
    // false for a record that gives no entry (an extension record among
    // them: it is part of its base record's file). A record that keeps an
    // attribute list is described from every record the list names, read
    // through `read` (ReadMftRecord when empty); `number` is the record's
    // own number (0 when not known). An entry whose names, times or data
    // lie partly in a record that could not be read is flagged partly
    // unreadable.
    bool DescribeRecord(std::uint8_t* record, FoundEntryRecord& entry, QString& name, std::uint32_t number = 0,
                        RecordFacts* facts = nullptr, const RecordReader& read = {});

    // --- Deep scan (ntfs_deep.cpp, ntfs_deep_tree.cpp) ------------------------
    // The deep scan finds records, FAT directories and carved files
    // wherever they lie on the volume, in four phases: the cluster size
    // (only when none is known), the $MFT position and the free-cluster map,
    // the search of every sector, and the result tree. Every loop polls the
    // stop flag; a stop during the first three phases still reports what
    // was found (phase 4 clears the flag first).
    //
    // Ids: records and the folders made for them count up from 10; carved
    // entries count down from -16. After the scan the record table and the
    // free ranges stay for the readers: an entry's startLocation is its
    // record's sector, a carved file's its first cluster, a FAT entry's its
    // cluster relative to originRef.

    // Phase 1: the sectors per cluster most file records agree on (their
    // DATA allocation against their run totals), 0 when none was usable.
    std::uint16_t SearchMftForClusterSize(std::uint32_t startOffset);
    // Phase 2: the $MFT position (volume record, boot sector or its backup),
    // the $MFT run list and the free-cluster ranges of $Bitmap.
    void LoadClusterMap();
    // Phase 3: the records of $MFT, then every other sector of the volume.
    void SearchRecordsAndClusters();
    // Phase 4: the result tree.
    void BuildDeepResults();
    // Whether cluster c lies in a free range (ranges end before start + count).
    bool IsFreeCluster(std::uint64_t cluster) const;

    // Free ranges (ascending, end-exclusive) from $Bitmap; present once a
    // deep scan built them (possibly none).
    bool ClusterRangesPresent = false;
    std::vector<FoundDirectoryNode> FoundDirectories;
    std::vector<CarvedFileNode> CarvedFiles;
    // (first byte, size) on the drive of the data of the deleted file records
    // the deep scan lists, which lie in clusters $Bitmap calls free: a carve
    // that finds such a file again does not count its bytes twice.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ListedFreeBytes;
    std::uint32_t NextRecordId = 0;
    std::uint64_t ScanPosition = 0;
    std::uint32_t FatFoldersCreated = 0;

    // Ids of the synthetic folders of the quick scans.
    static constexpr std::uint32_t kCategoryLostFolders = 0x0FFFFFFF;

    // Folder-location scan: finds the folder (mode 1 My Documents, 2 Desktop,
    // 3 `chosenPath`) by walking the directory indexes from the root, reports
    // the chain of its ancestors and everything below it. False when the
    // folder is not on this volume or a path component is missing.
    bool LocateFolderClusters(std::uint8_t mode, const QString& chosenPath);
    std::uint32_t FolderEntryCount = 0;   // progress estimate for the folder
    std::uint32_t FolderRecord = 0;       // the chosen folder's record

    // The index entries (name, size, times) that the indexes of `folders`
    // hold for the records `wanted` accepts, the first name of each record
    // only, its parent set to the folder whose index named it. The folders'
    // records are read through `read` (ReadMftRecord when empty).
    // Folders whose record or index could not be read whole go to
    // `unreadableFolders` when it is given.
    std::vector<ntfs::IndexEntry> IndexEntriesOf(const std::vector<std::uint32_t>& folders,
                                                 const std::function<bool(std::uint32_t)>& wanted,
                                                 const RecordReader& read = {},
                                                 std::unordered_set<std::uint32_t>* unreadableFolders = nullptr);

    // Takes back the $MFT run list a saved scan kept: records are found
    // through it again, as after the scan.
    void RestoreMftRunList(std::vector<DataRunEntry> runs);

private:
    // Quick-scan passes (ntfs_scan.cpp, ntfs_index_walk.cpp, ntfs_deleted.cpp).
    struct FolderNode {
        std::uint32_t parent = 0;
        std::uint32_t record = 0;
        QString name;
        std::uint64_t modified = 0;
        std::uint64_t created = 0;
        std::uint8_t flags = 0;
    };
    struct FileNode {
        std::uint64_t size = 0;
        std::uint32_t parent = 0;
        std::uint32_t record = 0;
        QString name;
        std::uint64_t modified = 0;
        std::uint64_t created = 0;
        std::uint8_t flags = 0;
        std::uint8_t kind = 0;
        bool link = false;   // a further name of a file listed under another (linkEntryId)
    };
    void CollectRecords();
    void BuildResultTree();
    void AddFolderChain(const FileNode& file);
    void ReportFolderNode(const FolderNode& node, std::uint32_t parent, ulong estimate);
    void ReportLostParent(std::uint32_t lostId, std::uint32_t missing, ulong estimate);
    void ScanDirectoryTree();
    void WalkDirectories(std::uint32_t start);
    void FindRootFolders();
    void SearchDeletedEntries();
    // How much of a record the block pass read: a record that is no record
    // or whose halves fail the update-sequence check is read again on its
    // own, half by half, since a block's failed sectors read as zeros.
    enum class RecordHalves { Whole, FirstOnly, None };
    RecordHalves recheckRecord(std::uint32_t number, const std::uint8_t* record);
    bool IsReportedFolder(std::uint32_t id) const;
    // The data size a record without an attribute list gives its file (its
    // DATA attribute at `loc`), or nothing when it is not below the volume's.
    std::optional<std::uint64_t> recordDataSize(std::uint8_t* record, const ntfs::MftDataLocation& loc);
    // DescribeRecord for a record that keeps an attribute list.
    bool describeListedRecord(std::uint8_t* record, FoundEntryRecord& entry, QString& name, std::uint32_t number,
                              RecordFacts* facts, const RecordReader& read);
    void MarkRecord(std::uint32_t record);
    void ScanFolderLocation();
    bool InLocation(std::uint32_t parent) const;
    bool PassesCategoryFilter(const QString& name) const;

    std::vector<FolderNode> m_folderNodes;
    std::vector<FileNode> m_fileNodes;
    // Files the directory walk named, held until the pass over the MFT has
    // read their records: a record that cannot be read flags its file, and
    // the size and the compressed and encrypted bits are the record's.
    struct HeldFile {
        std::uint64_t size = 0;
        std::uint64_t modified = 0;
        std::uint64_t created = 0;
        std::uint32_t record = 0;
        std::uint32_t parent = 0;
        std::uint16_t sequence = 0;   // the record's sequence number the index entry carries
        std::uint8_t flags = 0;
        QString name;
    };
    std::vector<HeldFile> m_heldFiles;
    // Takes what record `number` (as the MFT pass read it, `halves` of it)
    // tells into the held files the walk named it for. Returns the names
    // of the file that none of them holds (hard links in folders the walk
    // did not list them in) with what the record gives their entries.
    struct UnheldLinks {
        FoundEntryRecord entry;
        std::vector<ntfs::FileLink> links;
    };
    UnheldLinks checkHeldRecord(std::uint32_t number, std::uint8_t* record, RecordHalves halves,
                                std::span<const std::pair<std::uint32_t, std::size_t>> held);
    // Quick-scan entries are numbered by their records; a file's further
    // names (hard links) take ids past every record number (2^28 up), each
    // its own, while their start stays the record number the readers find
    // the file by.
    std::uint32_t m_nextLinkId = 0;
    void startLinkIds();
    std::uint32_t linkEntryId();
    // Lists the held files (with what their records told, where read).
    void ReportHeldFiles();
    // Folder ids reported in this scan (the result's folder keys).
    std::unordered_set<std::uint32_t> m_reportedFolders;
    // Folder-location scan: the chosen folder's ancestors (listed, but not
    // searched for deleted entries) and whether the scan is limited.
    std::unordered_set<std::uint32_t> m_locationAncestors;
    bool m_locationOnly = false;
    // The volume's sectors as its boot sector gives them when the source
    // ends before them (noteSourceEnd), else 0: files up to that size are
    // listed, their missing data flagged.
    std::uint64_t m_fileSystemSectors = 0;
    std::uint64_t sizeBoundSectors() const { return std::max(VolumeSectorCount, m_fileSystemSectors); }

    bool acceptBootSector(const std::uint8_t* sector);
    // Compares the volume's size in its boot sector with the source's: a
    // source cut short leaves the rest unreadable (ScanEngine's
    // NoteSourceEndsEarly).
    void noteSourceEnd();
    bool loadMftPass(std::uint64_t recordSector, bool mirrorPass, std::vector<DataRunEntry>& runs,
                     std::uint64_t& sectors);

    // Deep scan helpers.
    void searchMftRecords();
    void scanClusters();
    void examineRange(std::uint64_t from, std::uint64_t to, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& skip,
                      SignatureMatcher* matcher);
    void storeRecord(const std::uint8_t* firstSector, std::uint64_t sector, bool mayTakeBase);
    [[nodiscard]] bool readWindow(std::uint64_t volumeSector, std::uint8_t* buffer, std::uint32_t sectors);
    void carveAtCluster(SignatureMatcher& matcher, std::uint64_t cluster, const std::uint8_t* unit,
                        std::size_t unitBytes, SkipCoveredClusters& skip, std::uint64_t& size);
    void walkDeepFolder(std::uint32_t key, std::uint32_t id);
    void addLostFolders();
    void addLostFiles();
    void addFatFolders();
    void reportLostFoldersOnce(ulong estimate);
    // Records the search did not meet (unreadable, or past the source's
    // end) that the indexes of the folders met name: listed from those
    // entries, flagged, under the folder whose index named them once it is
    // reported; a folder among them takes its files back under its name.
    // The `last` call lists those whose folder was never reported under
    // the root.
    void addIndexedLostRecords(bool last);
    // Reads, before the tree is listed, what addIndexedLostRecords lists
    // (m_indexedLost) and which folders' indexes could not be read whole
    // (m_unreadableIndexes).
    void gatherIndexedLostRecords();
    std::uint64_t indexedRecordSector(std::uint32_t record, std::uint64_t& secondHalf) const;
    std::vector<ntfs::IndexEntry> m_indexedLost;
    std::unordered_set<std::uint32_t> m_unreadableIndexes;
    void reportLostParentFolder(FoundDirectoryNode& node);
    // Reports the record at `sector` under `parentId` as entry `id`, named
    // `name` when given (a further name of the file) else as its record
    // names it.
    bool addTableRecord(std::uint64_t sector, std::uint32_t parentId, std::uint32_t id, const QString* name = nullptr);
    // The folder a file whose parent record was not reported goes into:
    // under "Lost Folders", one per missing parent.
    std::uint32_t lostFileFolder(std::uint32_t parentRecord);
    // A file's further names (hard links) met in phase 3: its table row,
    // and the parent and name of each. Phase 4 lists each under its folder
    // as an entry of its own reading the same record.
    struct RecordLink {
        std::size_t row = 0;
        std::uint32_t parent = 0;
        QString name;
        bool reported = false;
    };
    std::vector<RecordLink> m_recordLinks;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> m_linksByParent;
    void keepLinks(std::size_t row, std::vector<ntfs::FileLink> links);
    void reportLinks(std::uint32_t parentRecord, std::uint32_t parentId);
    void walkFatDirectory(std::vector<std::uint8_t> buffer, std::uint32_t parentId, std::uint32_t cluster,
                          std::uint64_t base);
    bool parseFatDirEntry(const std::uint8_t* buffer, std::size_t offset, FoundEntryRecord& record, QString& name,
                          std::uint32_t clusterHint, std::uint64_t base);
    // Reads a FAT directory node, reports it (flagged when it could not be
    // read whole) and walks what it names.
    void listFatNode(FoundDirectoryNode& node, std::uint32_t parentId, std::uint32_t id, std::uint64_t origin);
    // Reads `sectors` sectors of a FAT folder (unreadable ones stay zeros);
    // true when one of them lies among its entries, before the
    // end-of-directory entry, so that the folder lists less than it holds.
    bool readFatFolderSectors(std::uint64_t volumeSector, std::uint8_t* data, std::uint32_t sectors);
    void reportCarvedFiles();
    void fileDirectory(FoundDirectoryNode& node, std::uint32_t parentId);

    // Result-pass indexes, built once at the start of phase 4.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> m_filesByParent;     // table indexes
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> m_foldersByParent;   // NTFS directory nodes
    std::unordered_set<std::uint32_t> m_directoryRecords;   // NTFS directory records met in phase 3
    // The $MFT run list phase 3 searched, kept for phase 4's index reads,
    // and whether a window of $MFT could not be read whole.
    std::vector<DataRunEntry> m_searchedMftRuns;
    bool m_mftWindowUnreadable = false;
    // The file records met in phase 3, by record number and parent record:
    // the names they carried. A second copy of the same record (the $MFT
    // mirror, a stale copy) is not listed again.
    std::unordered_map<std::uint64_t, std::vector<QString>> m_fileRecordNames;
    // Extension records met in phase 3 (table indexes by own record), and
    // the base records whose names lie in extension records (table
    // indexes), whose parents phase 4 takes from those first.
    std::unordered_multimap<std::uint32_t, std::size_t> m_extensionRecords;
    std::vector<std::size_t> m_listedRecords;
    // Records met whose names could not be read (they lie in an extension
    // record that could not be): named from the indexes, as records not met.
    std::unordered_set<std::uint32_t> m_unnamedRecords;
    // Reads a record by number as phase 4 finds it: a copy met by the
    // search, else its place in the $MFT the search used.
    RecordReader deepRecordReader();
    void resolveListedRecords();
    // Reported folders by what names them: NTFS record numbers and FAT
    // clusters are kept apart, so a FAT folder never lands under an NTFS
    // folder whose record number happens to equal its parent cluster.
    std::unordered_map<std::uint32_t, std::uint32_t> m_reportedRecords;
    std::unordered_map<std::uint32_t, std::uint32_t> m_reportedClusters;
    std::unordered_set<std::uint32_t> m_walkedFatClusters;
    std::unordered_map<std::uint32_t, std::size_t> m_fatNodeByCluster;   // FAT node by its "." cluster
    std::unique_ptr<RawFileSys> m_carver;
};
