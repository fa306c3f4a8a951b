// CexFAT, the exFAT engine: boot-sector geometry, the FAT copy and cluster
// map work files, cluster chains, entry sets and the folder-tree walks of the
// quick scan, and reading a found file's data back.
//
// Sector numbers are 512-byte sectors; "volume sector" counts from the
// volume's first sector. A volume formatted with larger sectors is described
// in 512-byte units (its offsets and lengths are multiplied out when the boot
// sector is read), so every other operation works in one unit. All sector
// arithmetic is 64-bit.
//
// The two work files keep their stored formats: "exFat" holds the FAT byte
// for byte (the entry of cluster c at byte c x 4) and "ClusterMap" one byte
// per cluster (1 allocated), written in blocks of 4096 bytes. They live in
// the run's private folder and never on the scanned volume.
//
// Preview and saving read through the same object once a scan has set the
// geometry: the chain and data readers keep their buffers per call and read
// the work files with positioned reads.
#pragma once

#include "carving/raw_data_report.h"
#include "engines/common/foreign_fat.h"
#include "engines/common/foreign_ntfs.h"
#include "engines/common/saved_source.h"
#include "engines/common/scan_engine.h"
#include "engines/common/source_volume.h"

#include "core/sector_access.h"

#include <QByteArray>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// The fields of an exFAT main (or backup) boot sector.
struct ExFatBootSector {
    static constexpr std::size_t kSize = 512;
    bool signature = false;                  // "EXFAT   " at 3
    std::uint64_t volumeLength = 0;          // 72, in the volume's sectors
    std::uint32_t fatOffset = 0;             // 80
    std::uint32_t fatLength = 0;             // 84
    std::uint32_t clusterHeapOffset = 0;     // 88
    std::uint32_t clusterCount = 0;          // 92
    std::uint32_t rootCluster = 0;           // 96
    std::uint8_t bytesPerSectorShift = 0;    // 108
    std::uint8_t sectorsPerClusterShift = 0; // 109
    static ExFatBootSector parse(const std::uint8_t* sector);
};

// What one entry set gave besides the record and the name.
struct ExFatEntrySet {
    std::uint32_t slots = 0;          // slots of the set, the file entry included
    std::uint64_t dataLength = 0;     // stream extension +24
    std::uint8_t secondaryFlags = 0;  // stream extension +1
    bool streamSeen = false;
    bool emptyStreamName = false;     // a stream extension with NameLength 0
    // Bit 1 (NoFatChain) set: the data lies in consecutive clusters.
    bool contiguous() const { return (secondaryFlags & 0x02) != 0; }
};

// Parses the entry set that starts at `offset` of `dir` (`size` bytes).
// False when the slot is not a file entry (0x85 or 0x05), when a stream
// extension has NameLength 0, or when the name is empty. The record is
// zeroed first; id and parent are left 0 for the caller.
bool ParseExFatEntrySet(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                        QString& name, ExFatEntrySet& set);

// The checksum an entry set's file entry holds (at its bytes 2 and 3) of
// the set's `bytes` bytes, those two left out.
std::uint16_t ExFatEntrySetChecksum(const std::uint8_t* set, std::size_t bytes);

// Units of a NUL-terminated UTF-16 text, counting at most 260.
std::size_t GetPathNameLength(const char16_t* text);

// What a saved exFAT scan keeps of the engine, as the reader of the
// scan-information file gives it (sector numbers are 512-byte sectors).
struct ExFatSavedState {
    std::uint32_t fatLength = 0;
    std::uint32_t rootCluster = 0;
    std::uint32_t mappedClusterCount = 0;
    std::uint8_t fatFolderSectorsPerCluster = 0;
    std::uint8_t fsCode = 0;
    std::uint8_t chainMode = 0;        // 0 FAT copy, 1 copy of the second FAT, 2 no chains
    std::uint32_t fatOffset = 0;
    std::uint32_t ntfsRecordCount = 0;
    std::uint16_t sectorsPerCluster = 0;
    std::uint8_t imageSource = 0;
    std::uint64_t volumeStartSector = 0;
    std::uint64_t volumeEndSector = 0;
    std::uint64_t volumeSectorCount = 0;
    bool absoluteSectors = false;
    std::uint32_t clusterCount = 0;
    std::uint16_t ntfsSectorsPerCluster = 0;
    SavedSourceIdentity source;        // the drive, the image path and the disk's identity
};

class RawDataReporter;

class CexFAT : public ScanEngine, public SourceVolume {
    Q_OBJECT
public:
    CexFAT();
    ~CexFAT() override;

    void Reset() override;
    void Init() override;
    void AttachSource(bool imageSource) override;
    // Boot sector (main, then backup), FAT verify and copy, then the folder
    // tree; switches to the deep scan when nothing is usable or found.
    void QuickScan() override;
    // Geometry (or the fallback), FAT copy, the cluster map, then the
    // cluster loop and the passes over what it met.
    void DeepScan() override;
    int scannerCode() const override { return kScannerExFat; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }

    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override;
    // One unit per cluster: the chain of a fragmented file that is neither
    // deleted nor in a deleted folder (while the FAT is usable), else
    // consecutive clusters. An entry located by a base sector (originRef)
    // takes consecutive units of its own size from there.
    FileUnits GetFileUnits(FoundEntryRecord& entry, bool parentDeleted) override;
    bool ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer) override;
    QString fileSystemName() const override { return QStringLiteral("exFAT"); }

    // ---- sectors and clusters -------------------------------------------------
    [[nodiscard]] bool ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle = nullptr);
    // Volume sector of the cluster heap.
    std::uint64_t ClusterHeapStart() const;
    std::uint64_t ClusterToSector(std::uint32_t cluster) const;
    // Sectors of one cluster; counts are 32-bit, since a cluster of the
    // format's largest size (32 MiB) holds 65536 sectors.
    [[nodiscard]] bool ReadClusterSectors(std::uint32_t cluster, std::uint32_t sectorInCluster, void* buffer,
                                          std::uint32_t count, DeviceHandle handle = nullptr);
    std::uint32_t ClusterBytes() const { return SectorsPerCluster * 512; }
    // The format's largest cluster, 32 MiB, in 512-byte sectors.
    static constexpr std::uint32_t kMaxSectorsPerCluster = 65536;

    // ---- geometry --------------------------------------------------------------
    // Takes the geometry of a boot sector; false when it cannot describe a
    // volume (no length or no clusters). Members are overwritten even then.
    bool ParseBootSector(const std::uint8_t* sector);
    // ParseBootSector plus the acceptance tests.
    bool AcceptBootSector(const std::uint8_t* sector);
    // The acceptance tests of AcceptDerivedGeometry, on the members: a FAT
    // of some length below a tenth of the volume, sectors per cluster 1 or
    // even and at most kMaxSectorsPerCluster, and clusters that fit in the
    // volume. Every geometry a scan takes passes them: a boot sector's that
    // AcceptBootSector takes, a derived one, and the fallback (on volumes of
    // 20 sectors and more).
    bool DerivedGeometryAccepted() const;
    // Main boot sector, then the backup at volume sector 12.
    [[nodiscard]] bool ReadBootSector();
    // The deep scan's second try when no boot sector passes: sectors per
    // cluster from VolumeLength / ClusterCount and the heap right after the
    // FAT's aligned place; the shift and heap fields are not read.
    bool AcceptDerivedGeometry(const std::uint8_t* sector);
    // The geometry used when neither gives one.
    void UseFallbackGeometry();

    // The deep scan's boot-sector step: main, then the backup; on success the
    // FAT is verified and copied. It never touches the stop or preview flags.
    bool CheckBootSectorDeep();
    // Phases 3 to 6: cluster map, cluster loop and the passes after it.
    void RunDeepPhases();
    // Every cluster 2..ClusterCount+1: directory clusters, NTFS records and
    // FAT folders in free clusters, and signature carving.
    void ScanClusters();
    // A cluster that starts with an exFAT entry set (or the root's own
    // entries) whose checksum holds.
    static bool LooksLikeDirectoryCluster(const std::uint8_t* data, std::size_t bytes);

    // ---- chains ----------------------------------------------------------------
    // The chain of `first` through the FAT copy; ends at the end mark, a
    // cluster out of range, a repeat, or the end of the copy. `pastSource`
    // (when given) says whether it ended at a cluster past the source's end
    // (the source is cut short): the chain goes on where it cannot be read.
    std::vector<std::uint32_t> GetClusterChain(std::uint32_t first, bool* pastSource = nullptr) const;
    // The chain, or for contiguous data (or ChainMode 2) the clusters that
    // `size` bytes take from `first`; `pastSource` as for GetClusterChain.
    std::vector<std::uint32_t> GetFileClusters(std::uint32_t first, std::uint64_t size, bool contiguous,
                                               bool* pastSource = nullptr) const;

    // ---- work files --------------------------------------------------------------
    // The folder the work files are made in (default: the run's private
    // folder). A folder on the scanned volume is refused when the files are
    // made.
    void setWorkFolder(const QString& folder) { WorkFolder = folder; }
    QString FatWorkFilePath() const;
    QString ClusterMapFilePath() const;
    // True when `folder` lies on the device or image being scanned.
    bool WorkFolderOnSource(const QString& folder) const;

    // ---- saved scans ---------------------------------------------------------------
    // The work files as a saved scan keeps them: the FAT (FatLength sectors;
    // false when its file cannot be read) and the cluster map from its start
    // (`mapBytes` bytes, zeros past the file's end; empty when the scan made
    // no map).
    bool ReadWorkFiles(QByteArray& fat, QByteArray& clusterMap, std::uint64_t mapBytes);
    // New work files made from a saved scan's copies (none for an empty
    // copy), used as the scan's own were.
    bool RestoreWorkFiles(const QByteArray& fat, const QByteArray& clusterMap);
    // Takes back the NTFS records and cluster size a saved scan kept.
    void RestoreNtfsRecords(std::vector<NtfsRecordLocation> table, std::uint16_t sectorsPerCluster);
    bool hasClusterMapFile() const { return ClusterMapFile >= 0; }

    bool PrepareFat();
    void CheckFat();
    bool LoadFat();
    bool BuildClusterMap();

    // ---- entry sets and walks -----------------------------------------------------
    bool ParseEntrySet(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                       QString& name, ExFatEntrySet& set);
    void WalkRootDirectory(std::uint32_t firstCluster, std::uint32_t parentId);
    void WalkDirectory(bool contiguous, std::uint32_t parentId, std::uint32_t firstCluster, bool deletedContext,
                       std::uint64_t dataLength = 0);
    void VisitDeletedFolders(bool flag);
    void ScanVolumeTree();

    // ---- deep-scan passes ------------------------------------------------------------
    // The volume's tree from the root the geometry names, then the folders
    // found by the cluster loop (and deleted folders still queued) that no
    // walk reached: listed under "Lost Folders" and walked. A folder is
    // listed once, in the first place a walk meets it. `followChains` 0
    // reads only the lost folders' first cluster.
    void AddLostFolders(bool followChains);
    // Walks the folder `firstCluster` (listed already, or the root when
    // `parentId` is 0) and its sub-folders; a sub-folder is read before it
    // is listed, so that one whose entries cannot all be read carries the
    // flag. A folder whose entries cannot all be read sets `unreadable`.
    void WalkLostFolder(std::uint32_t parentId, std::uint32_t firstCluster, bool singleCluster, bool& unreadable);

    // FAT folders of an earlier FAT volume found in free clusters, listed
    // under "FAT Folders".
    void AddFatFolders();
    // One 32-byte FAT entry at `offset` of `dir` (`size` bytes); 1 when it
    // gives an entry, 0 otherwise.
    int ParseFatDirEntry(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                         QString& name, std::uint32_t parentClusterHint, std::uint64_t origin);
    // What the FAT-folder lister reads and reports through.
    foreign_fat::Context fatFolderContext();

    // NTFS file records of an earlier NTFS volume found in free clusters.
    // Returns the sectors the loop passes over (1 or 2).
    std::uint32_t CollectNtfsRecord(std::uint64_t sector, const std::uint8_t* record1024);
    std::uint64_t GetNtfsRecordDataSize(const std::uint8_t* record, std::uint64_t* initialised) const;
    void GuessNtfsClusterSize();
    void AddNtfsFolders();

    // ---- folder locations and saved scans -----------------------------------------
    // The quick scan of a chosen folder: the folders from the root down to
    // it (ids from 2), then its contents. The folder is found by walking the
    // volume's own directories along the path below the mount point.
    bool LocateFolderClusters(std::uint8_t mode, const QString& chosenPath);
    // Lists `components` as the folder chain and walks the last one from
    // `firstCluster` (2..ClusterCount+1).
    bool AddLocationPath(const QStringList& components, std::uint32_t firstCluster, bool contiguous = false,
                         std::uint64_t dataLength = 0);
    // The first cluster of the folder at `components` below the root
    // (0 when there is none), with whether its data is contiguous and its length.
    std::uint32_t FindFolderByPath(const QStringList& components, bool* contiguous = nullptr,
                                   std::uint64_t* dataLength = nullptr);
    // Takes the geometry of a saved scan back and finds its source. On a
    // matched disk the engine's drive number becomes the matched drive's id.
    // A geometry no scan would have taken from a disk (failing
    // DerivedGeometryAccepted, or an unknown chain mode) is refused: false,
    // no source looked for, SectorsPerCluster 0.
    bool RestoreScanSource(const ExFatSavedState& saved);

    bool IsKnownFolder(std::uint64_t cluster) const { return KnownFolders.contains(cluster); }
    bool IsDeletedFolderQueued(std::uint64_t cluster) const { return DeletedFolderIndex.contains(cluster); }
    bool RemoveDeletedFolder(std::uint64_t cluster);
    void MarkDeletedFolderRevisit(std::uint64_t cluster);
    void ClearDeletedFolders();

    void PushPendingFolder(const FoundEntryRecord& record, const QString& name);
    void PopPendingFolder();
    void FlushPendingFolders();

    // ---- members ---------------------------------------------------------------
    std::uint8_t FsCode = 0;
    // In 512-byte sectors.
    std::uint32_t FatOffset = 0;
    std::uint32_t FatLength = 0;
    // Volume sector of the cluster heap as the boot sector gives it; 0 when
    // unknown (the heap is then derived from the FAT's place).
    std::uint64_t ClusterHeapOffset = 0;
    std::uint32_t ClusterCount = 0;
    std::uint32_t RootCluster = 0;
    std::uint32_t BitmapCluster = 2;
    std::uint32_t MappedClusterCount = 0;

    std::uint32_t NextEntryId = 2;
    std::uint8_t DeepMode = 0;
    std::uint8_t DeletedFolderPass = 0;

    struct DeletedFolderNode {
        std::uint64_t firstCluster = 0;
        std::uint64_t parentId = 0;
        std::uint64_t id = 0;
        std::uint32_t entryOffset = 0;        // of the set inside its directory cluster
        std::uint32_t directoryCluster = 0;
        std::uint8_t revisit = 0;
        std::uint32_t nextDirectoryCluster = 0;   // the cluster after it in the parent (a set may cross)
    };
    QHash<std::uint64_t, std::uint32_t> KnownFolders;   // first cluster -> id
    // The queue keeps its order; the index finds a node by its first cluster
    // (list iterators stay valid while other nodes are added or erased).
    std::list<DeletedFolderNode> DeletedFolders;
    QHash<std::uint64_t, std::list<DeletedFolderNode>::iterator> DeletedFolderIndex;
    // Appends a folder to the deleted-folder queue; false (nothing queued)
    // when its first cluster is queued already.
    bool QueueDeletedFolder(const DeletedFolderNode& node);

    // A directory of another file system met in a free cluster: an NTFS
    // directory record (kind 0; own and parent are record numbers) or a FAT
    // folder's "."/".." sector (kind 1; own and parent are clusters).
    struct ForeignDirectory {
        std::uint32_t parent = 0;
        std::uint64_t sector = 0;     // volume sector
        std::uint32_t own = 0;
        std::uint8_t kind = 0;
        bool done = false;
    };
    std::vector<ForeignDirectory> ForeignDirectories;
    std::vector<NtfsRecordLocation> NtfsRecordTable;
    // Own record numbers of the NTFS directory records collected.
    QSet<std::uint32_t> NtfsFolderRecords;
    std::uint32_t NtfsRecordCount = 0;
    std::uint16_t NtfsSectorsPerCluster = 0;
    std::uint8_t FatFolderSectorsPerCluster = 1;
    bool FatFoldersCreated = false;
    // FAT folders listed by the FAT-folder pass: FAT cluster -> entry id.
    QHash<std::uint32_t, std::uint32_t> FatKnownFolders;
    // The volume's size as the drive list gives it (the fallback geometry
    // covers it when no boot sector is left).
    std::uint64_t AttachedSectorCount = 0;
    // Clusters the boot sector names past the source's end (the source is
    // cut short): ClusterCount leaves them out.
    std::uint32_t ClustersPastSource = 0;
    bool FallbackGeometry = false;

    // Geometry (512-byte sectors; the volume's sectors count from its start).
    std::uint32_t sectorsPerCluster() const { return SectorsPerCluster; }
    // 0 FAT copy, 1 copy of the second FAT, 2 no chains.
    std::uint8_t chainMode() const { return ChainMode; }
    bool absoluteSectors() const { return AbsoluteSectors != 0; }
    // Places the volume on its source, as attaching a source or restoring a
    // saved scan does.
    void SetVolumePlace(std::uint64_t startSector, std::uint64_t endSector, std::uint64_t sectorCount);

Q_SIGNALS:
    // A resumed scan's source is missing: the image path, or the disk's model and serial.
    void HintOfDrive(QString);

private:
    // Geometry: other layers read it through the accessors above.
    std::uint32_t SectorsPerCluster = 0;
    std::uint8_t ChainMode = 0;   // 0 FAT copy, 1 copy of the second FAT, 2 no chains
    std::uint8_t AbsoluteSectors = 0;

    struct PendingFolder {
        FoundEntryRecord record;
        QString name;
    };
    // One folder of a walk: its clusters, its entries as read and where the
    // walk stands in them.
    struct WalkFrame {
        std::vector<std::uint8_t> data;
        std::vector<std::uint32_t> clusters;
        std::size_t offset = 0;
        std::uint32_t parentId = 0;
        bool rootWalk = false;
        bool deletedContext = false;
        bool pendingPushed = false;
        std::vector<bool> bad;   // unreadable 512-byte pieces of `data` (empty when none)
    };
    // The entries of one folder of a walk, read with the pieces that failed:
    // over its length when its clusters are consecutive (`contiguous`, or no
    // usable FAT), its first cluster alone when `deleted` (its chain is
    // gone), else along its chain. A chain that ends in a FAT sector that
    // could not be read goes on where its entries show the next cluster
    // (followBrokenChain). `unreadable` is set when some of its entries
    // could not be read: a sector failed, its clusters run on past the
    // source's end, or its chain stops short of its length and no
    // end-of-folder entry was met. Every cluster read is noted as walked.
    WalkFrame readFolderFrame(std::uint32_t first, bool contiguous, bool deleted, std::uint64_t dataLength,
                              std::uint32_t parentId, bool& unreadable, bool rootWalk = false);
    // A folder whose chain stays broken off at an unreadable FAT sector
    // after followBrokenChain: the id its entries are listed under, the
    // last cluster read, how many were read and its length (0 unknown).
    struct BrokenFolder {
        std::uint32_t id = 0;
        std::uint32_t lastCluster = 0;
        std::uint64_t clustersRead = 0;
        std::uint64_t dataLength = 0;
        bool rootWalk = false;
    };
    // The broken folders of the walk that runs (readFolderFrame notes them).
    std::vector<BrokenFolder> m_brokenFolders;
    // After a walk of the volume's tree: where the chain of exactly one
    // folder stayed broken, the rest of that folder as frames to walk. Its
    // later clusters are the ones that chains go on from without a readable
    // FAT entry leading to them: in use, walked by no folder, named by no
    // folder entry as its first cluster, and starting with an entry set,
    // near the break; each is read with the chain that follows it. None
    // when more than one folder broke off (their clusters cannot be told
    // apart), or when these clusters hold more than the folder's length
    // leaves. Forgets the broken folders noted.
    std::vector<WalkFrame> takeBrokenFolderRest();
    // The same for a folder known only by its first cluster: its chain, or
    // that cluster alone when `single` (its entries then count as deleted).
    WalkFrame readLostFolder(std::uint32_t firstCluster, std::uint32_t parentId, bool single, bool& unreadable);
    // Appends to a folder whose chain ends in an unreadable FAT sector the
    // clusters that go on from there, as far as they can be told: the entry
    // set cut at the end of what was read has its remaining slots at the
    // start of the next cluster, and the one cluster that completes it with
    // its checksum holding (a cluster no readable FAT entry leads to, in use,
    // not walked already, near the last one) is taken; the chain then goes on
    // through the FAT. Where no set crosses the cut, nothing tells the next
    // cluster and the chain stays as it is. At most `maxClusters` in all.
    void followBrokenChain(WalkFrame& f, std::size_t maxClusters, bool& unreadable, bool& pastSource);
    // The cluster that completes the entry set left open at the end of `f`
    // (see followBrokenChain), or 0.
    std::uint32_t findChainContinuation(const WalkFrame& f);
    // Whether a readable FAT entry names `cluster` as the next of another.
    bool namedByFat(std::uint32_t cluster);
    // Whether the allocation bitmap gives `cluster` to a file or folder
    // (true when the bitmap cannot tell).
    bool clusterInUse(std::uint32_t cluster);
    // The first sector of `cluster`, kept for the continuation search (empty
    // when it cannot be read).
    const QByteArray& clusterFirstSector(std::uint32_t cluster);
    // Lists the entries of a deep-scan walk's first frame and walks the
    // sub-folders they name.
    void walkLostFrames(WalkFrame first);
    // The entry set at `at` of `data` has a slot in a piece that could not
    // be read (`bad`, one flag per 512 bytes): its name or data location
    // may be cut. The set's own count of slots (its byte 1) counts, not
    // only the `parsedSlots` the parse could take.
    static bool setTouchesUnreadable(const std::vector<std::uint8_t>& data, const std::vector<bool>& bad,
                                     std::size_t at, std::size_t parsedSlots);

    void reportLostEntry(FoundEntryRecord& record, const QString& name);
    // A cluster of the volume that lies past the source's end.
    [[nodiscard]] bool clusterPastSource(std::uint64_t cluster) const;
    // Flags an entry that starts in a cluster past the source's end.
    void flagPastSource(FoundEntryRecord& record) const;
    // Flags a file whose chain ends in a FAT sector that could not be read.
    void flagUnreadableChain(FoundEntryRecord& record) const;
    // Data of an NTFS record listed by the deep scan, read through an NTFS
    // reader over the collected record table with the voted cluster size.
    FileDataStatus streamNtfsRecord(FoundEntryRecord& entry, const DataWriter& write);
    FileDataStatus streamFromOrigin(FoundEntryRecord& entry, const DataWriter& write);
    [[nodiscard]] bool readVolume(std::uint64_t volumeSector, std::uint32_t count, void* buffer, DeviceHandle handle = nullptr);
    // Reads volume sectors, again sector by sector when the whole read
    // fails; the number of sectors left unreadable (zeros, in the scan's
    // record of unreadable ranges).
    [[nodiscard]] std::uint32_t readVolumeRetrying(std::uint64_t volumeSector, std::uint32_t count, void* buffer,
                                                   DeviceHandle handle = nullptr);
    void closeWorkFiles();
    int createWorkFile(const QString& path);
    bool reopenReadOnly(int& fd, const QString& path);
    // Reads a folder's content: its chain, or `clusters` consecutive ones.
    // A cluster that cannot be read whole is read sector by sector; the
    // sectors that fail stay zeros, set `unreadable` and are named in `bad`
    // (one flag per 512 bytes of the result, empty when all were read).
    std::vector<std::uint8_t> readFolder(const std::vector<std::uint32_t>& clusters, bool* unreadable = nullptr,
                                         std::vector<bool>* bad = nullptr);
    // FAT sectors that could not be read (empty when all were read); a chain
    // that ends in one of them may go on beyond what can be followed.
    std::vector<bool> m_unreadableFatSectors;
    bool chainEndsUnreadable(const std::vector<std::uint32_t>& chain) const;
    // How far a folder walk moves past the entry of `type` when it opens no
    // entry set: a volume entry (bitmap, up-case, label) as a whole, anything
    // else but a file entry, live or deleted, by half an entry; 0 for a file
    // entry, whose set the walk parses.
    static constexpr std::size_t nonSetEntryStep(std::uint8_t type)
    {
        if (type == 0x81 || type == 0x82 || type == 0x83)
            return 32;
        return type == 0x85 || type == 0x05 ? 0 : 16;
    }
    // Whether a folder's entries as read hold its end-of-folder entry
    // (outside the pieces that could not be read, named in `bad`).
    static bool holdsFolderEnd(const std::vector<std::uint8_t>& data, const std::vector<bool>& bad = {});
    // Clusters of the folders walked in this scan: a cluster is read as part
    // of one folder only.
    QSet<std::uint32_t> m_walkedFolderClusters;
    // Per cluster, whether a readable FAT entry leads to it (built when a
    // broken chain is first followed; empty until then).
    std::vector<std::uint64_t> m_fatTargets;
    // The continuation search's reads: first sectors of clusters, and the
    // allocation bitmap's clusters and sectors (quick scan).
    QHash<std::uint32_t, QByteArray> m_firstSectors;
    std::vector<std::uint32_t> m_bitmapClusters;
    bool m_bitmapClustersKnown = false;
    // The two bitmap sectors read last (a search looks on both sides of a
    // cluster in turns).
    std::array<std::uint64_t, 2> m_bitmapSectorAt{UINT64_MAX, UINT64_MAX};
    std::array<std::array<std::uint8_t, 512>, 2> m_bitmapSectors{};
    std::size_t m_bitmapSectorNext = 0;
    // What the deep scan's cluster loop met for the searches above, once it
    // has run (`m_loopPool`): clusters that start with an entry set (the
    // folders it queued) and clusters that start with the later slots of a
    // set (the rest of a set begun in another cluster).
    bool m_loopPool = false;
    std::vector<std::uint32_t> m_loopFolderStarts;
    std::vector<std::uint32_t> m_setContinuations;
    // Whether a cluster's first slots are the later slots of an entry set
    // (a stream extension or file name, live or deleted, and after it one
    // more or what may follow a set).
    static bool StartsWithSetContinuation(const std::uint8_t* data, std::size_t bytes);
    // Offers `accept` the clusters that may start a chain no readable FAT
    // entry leads to (in use, not walked, not a known folder's first
    // cluster): those of `pool` once the cluster loop has run, else the
    // clusters around `near` within a bounded distance and number; nearest
    // to `near` first. The first cluster accepted, or 0.
    std::uint32_t searchFreeChainStarts(std::uint32_t near, const std::vector<std::uint32_t>& pool,
                                        const std::function<bool(std::uint32_t)>& accept);
    // Forgets what the walks of a scan noted (walked clusters, the FAT's
    // targets, the continuation search's reads).
    void forgetWalkState();
    // Reads FAT entries from the work file a block at a time.
    class FatCursor {
    public:
        explicit FatCursor(const CexFAT& engine) : m_engine(engine) {}
        // The entry of `cluster`; false when it lies past the copy or
        // cannot be read.
        bool entry(std::uint32_t cluster, std::uint32_t& value);

    private:
        const CexFAT& m_engine;
        std::vector<std::uint8_t> m_block;
        std::uint64_t m_start = UINT64_MAX;
    };
    std::vector<std::uint32_t> folderClusters(std::uint32_t first, bool contiguous, bool deletedContext,
                                              std::uint64_t dataLength, bool* pastSource = nullptr) const;
    bool fileWanted(const FoundEntryRecord& record, const QString& name, bool rootWalk) const;
    bool filtered() const;
    void reportFile(FoundEntryRecord& record, const QString& name);
    void reportFolder(FoundEntryRecord& record, const QString& name);
    // The cluster loop's carved-file reporter while the loop and the listing
    // of what it found run, else null.
    RawDataReporter* m_carveReporter = nullptr;
    // Takes back from the found bytes what carved files counted of the data
    // of a deleted file just listed.
    void countCarvedBytesOnce(const FoundEntryRecord& record);
    void walk(std::uint32_t firstCluster, std::uint32_t parentId, bool rootWalk, bool contiguous,
              bool deletedContext, std::uint64_t dataLength);
    // Lists the entries of a quick-scan walk's first frame and walks the
    // sub-folders they name.
    void walkFrames(WalkFrame first);

    QString WorkFolder;
    int FatWorkFile = -1;
    int ClusterMapFile = -1;
    std::vector<PendingFolder> PendingFolders;
    foreign_ntfs::Reader m_ntfsReader;
};
