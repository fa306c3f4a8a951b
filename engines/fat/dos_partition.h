// CDosPartition: the scan engine of FAT12, FAT16 and FAT32 volumes (and of
// volumes without a recognised file system).
//
// It follows the ScanEngine convention (engines/common/scan_engine.h): the
// scan thread calls AttachSource then QuickScan (Reset, Init and AttachSource
// before DeepScan). After a scan the object keeps its geometry and the loaded
// FAT, because preview and saving read found files through it
// (ClusterToSector, GetFileClusters, ReadClusterSectors, StreamFoundFile).
//
// What it may trust: nothing read from the volume. Every chain is bounded by
// the FAT's size and stops at a repeated cluster; every folder is walked at
// most once (KnownFolders doubles as the cycle guard) and no deeper than
// limits::kMaxFatFolderDepth; every name and size is checked before use.
#pragma once

#include "carving/raw_data_report.h"
#include "engines/fat/fat_block_reader.h"
#include "core/read_window.h"
#include "core/sector_access.h"
#include "core/tally.h"
#include "engines/common/fat_format.h"
#include "engines/common/foreign_ntfs.h"
#include "engines/common/saved_source.h"
#include "engines/common/scan_engine.h"
#include "engines/common/source_volume.h"
#include "engines/fat/fat_cluster_replay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class FatClusterCarver;

// What a saved FAT scan keeps of the engine, as the reader of the
// scan-information file gives it (sector numbers are 512-byte sectors).
struct FatSavedState {
    std::uint32_t sectorsPerFat = 0;
    std::uint32_t rootCluster = 0;
    std::uint8_t fatCount = 2;
    std::uint32_t clusterMapLength = 0;
    std::uint8_t sectorsPerCluster = 0;
    std::uint8_t fatType = 0;          // 0 FAT12, 1 FAT16, 2 FAT32
    std::uint8_t chainMode = 0;        // 0 copy 1, 1 copy 2, 2 no usable FAT
    std::uint32_t reservedSectors = 0;
    std::uint32_t rootDirSectors = 0;
    std::uint8_t imageSource = 0;
    std::uint64_t volumeStartSector = 0;
    std::uint64_t volumeEndSector = 0;
    std::uint64_t volumeSectorCount = 0;
    bool absoluteSectors = false;
    SavedSourceIdentity source;        // the drive, the image path and the disk's identity
};

class CDosPartition : public ScanEngine, public SourceVolume {
    Q_OBJECT
public:
    CDosPartition();
    ~CDosPartition() override;

    // --- ScanEngine -----------------------------------------------------------
    void Reset() override;
    void Init() override;
    void AttachSource(bool imageSource) override;
    void QuickScan() override;
    void DeepScan() override;
    int scannerCode() const override { return kScannerFat; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }
    // Reads a found file's data in order. Deleted and carved files are read as
    // consecutive clusters (the FAT no longer holds their chain); a failed
    // read hands zeros on and is counted; a chain that ends before the size
    // is a missing extent.
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override;
    // One unit per cluster. Carved and deleted files, files in deleted
    // folders and volumes without a usable FAT take consecutive clusters;
    // the others follow their chain.
    FileUnits GetFileUnits(FoundEntryRecord& entry, bool parentDeleted) override;
    bool ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer) override;
    QString fileSystemName() const override { return QStringLiteral("FAT"); }
    // The user's stop does not end a preview's copy of the units, and a
    // carved NTFS record goes along its units too.
    PreviewReading previewReading() const override { return {PreviewForm::Units, false, false}; }

    // --- Readers (also used by preview and saving) ----------------------------
    // Reads `count` sectors at a volume-relative sector (absolute while
    // AbsoluteSectors is set). True only when every byte was read; on failure
    // the buffer is zero-filled.
    [[nodiscard]] bool ReadSectors(std::uint64_t sector, int count, void* buffer, DeviceHandle handle = nullptr);
    // Reads `count` sectors; when they cannot be read at once, one by one,
    // with `bad` naming the sectors left as zeros (empty when all were read).
    [[nodiscard]] bool ReadSectorsEach(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer,
                                       std::vector<bool>& bad);
    // The first sector (in ReadSectors' numbering) past the end of the
    // source; UINT64_MAX when its size is not known.
    std::uint64_t SourceEndSector();
    // The fixed root folder of FAT12/16, as far as it lies inside the source
    // (a damaged boot sector can place up to 2 MiB of it past the end);
    // `bad` as ReadSectorsEach gives it.
    void ReadFixedRoot(std::vector<std::uint8_t>& region, std::vector<bool>& bad);
    std::uint64_t ClusterToSector(std::uint64_t cluster) const { return geometry().clusterToSector(cluster); }
    [[nodiscard]] bool ReadClusterSectors(std::uint64_t cluster, std::uint16_t sectorOffset, void* buffer, std::uint16_t count,
                            DeviceHandle handle = nullptr);
    // The clusters of a found file: its chain, or (contiguous, or no usable
    // FAT) one cluster per started cluster of `size` from `first`.
    std::vector<std::uint32_t> GetFileClusters(std::uint32_t first, std::uint64_t size, bool contiguous);
    std::vector<std::uint32_t> GetClusterChain(std::uint32_t first);
    // The clusters of a live file of `size` bytes: its chain, and when that
    // ends early because its next entry lies in a FAT sector neither copy
    // could give, the clusters after its last one up to the size (`assumed`
    // then set: the entry is flagged when listed).
    std::vector<std::uint32_t> LiveFileClusters(std::uint32_t first, std::uint64_t size, bool* assumed);
    // The FAT entry of `cluster` lies in a sector neither copy could give.
    bool FatEntryUnreadable(std::uint32_t cluster) const;

    // --- Geometry and allocation table ------------------------------------------
    void ApplyBootSectorSummary(const FatBootSummary& summary);
    // 0 copy 1 starts with a media signature, 1 only copy 2 does, 2 neither.
    int CheckFatMediaBytes();
    void ChooseFatCopy();
    bool CompareFatCopies(std::uint32_t& firstDifferent, std::vector<std::uint8_t>& copy1,
                          std::vector<std::uint8_t>& copy2);
    std::uint32_t CountBadFatEntries(std::uint32_t firstSector, int copy);
    // Loads the chosen copy. A sector of it that cannot be read, or holds
    // one value throughout, is the other copy's; an entry no volume of this
    // layout can hold (past its last cluster, below the end-of-chain marks)
    // is the other copy's entry where that one is plausible.
    bool LoadFat();
    // The entries of a loaded piece of the chosen copy (`sectors` sectors
    // from FAT sector `firstSector`) that are implausible, taken from the
    // same piece of the other copy (`otherBad`: its sectors not read).
    void MendFatEntries(std::uint8_t* piece, const std::uint8_t* other, const std::vector<bool>& otherBad,
                        std::uint32_t firstSector, std::uint32_t sectors);
    void BuildClusterMap();
    void ClaimChain(std::uint32_t cluster, const FoundEntryRecord* record, bool firstOnly);
    void MarkClusterClaimed(std::uint32_t cluster);
    fat::Geometry geometry() const;

    // --- The layout against the volume ---------------------------------------------
    // What the root shows of the layout the members hold, of where its data
    // area starts and of how large its clusters are: how many entries agree
    // with it and how many do not. A sub-folder whose first sector holds the
    // "." entry of its own cluster and a ".." naming the root agrees on
    // both; a file whose chain has the clusters its size needs agrees on the
    // cluster size. A cluster past the data area, a FAT32 root cluster that
    // starts with a "." entry, and a fixed root region holding more after
    // its end (it reaches into the data area) disagree. Entries whose
    // sectors cannot be read tell nothing. The layout is refuted when more
    // disagree than agree on either.
    struct LayoutEvidence {
        int startAgree = 0;
        int startDisagree = 0;
        int sizeAgree = 0;
        int sizeDisagree = 0;
        void disagreeAll()
        {
            ++startDisagree;
            ++sizeDisagree;
        }
        bool refutes() const { return startDisagree > startAgree || sizeDisagree > sizeAgree; }
    };
    LayoutEvidence RootLayoutEvidence();
    // What a root file entry's chain says of the cluster size: 1 it has the
    // clusters the size needs, -1 it does not (or the size cannot fit the
    // data area), 0 it tells nothing (empty, no usable FAT, a chain cut by
    // an unreadable FAT sector). `length`, when given, gets the chain's
    // length (0 when it was not followed).
    int FileChainFits(const std::uint8_t* entry, std::size_t* length = nullptr);
    // The FAT is at least twice as long as the layout's clusters need (and
    // three sectors or more): it was made for smaller clusters.
    bool FatMadeForSmallerClusters() const;
    // Some FAT entry names `cluster` as its next: a chain runs into it.
    bool ClusterHasPredecessor(std::uint32_t cluster) const;
    // How many times a whole fixed root region `root` (`bad` as
    // ReadSectorsEach gives it) shows the region to be longer than the
    // layout says: a full region whose entries go on in the first sector
    // of the data area, or the zeroed slots after its end going on over
    // the data area's first sectors where the layout puts the first
    // clusters of the root's files (`firstClusters`).
    int FixedRootRegionOverrun(const std::vector<std::uint8_t>& root, const std::vector<bool>& bad,
                               const std::vector<std::uint32_t>& firstClusters);
    // The folder-start samples whose "." entry lies where the members'
    // layout puts the cluster it names.
    std::size_t SamplesAgreeing() const;
    // Settles the layout of a scan whose boot sector is plausible (the
    // members hold its layout) and chooses the FAT copy. When folder starts
    // lie elsewhere than that layout puts them and the layout they give
    // places more of them, that one is taken (the FAT type follows its
    // cluster count over the boot sector's total). When no folder start
    // confirms the boot sector's layout and the root's entries refute it,
    // it stays, and everything listed is flagged. `searched`: the folder
    // starts were gathered (the deep scan); else the quick scan's check of
    // the root comes first and they are searched for only when it fails.
    void SettleBootLayout(bool searched);
    // When the boot sector's second FAT copy starts with no media signature
    // though its first does, the FAT size at which the first copy's first
    // sectors are found again, nearest to the boot sector's, is taken;
    // true when it was.
    bool FindSecondFatCopy();
    // The boot sector's layout `boot` with the data start and cluster size
    // most folder starts give: its FAT type, reserved sectors and fixed
    // root, and the FAT size that fills the space between them; true when
    // that FAT maps the clusters of the volume's total.
    bool DeriveWithinBootLayout(const fat::Geometry& boot);
    // The (data start, sectors per cluster) pairs the folder starts vote
    // for, most votes first (each sample's cluster size voted by its pairs).
    Tally DataStartTally();
    // The layout of an earlier format whose FAT copies are gone, from the
    // folder starts the boot sector's layout `boot` does not place: the
    // data start and cluster size two or more of them agree on, or that put
    // a FAT32 root naming the one folder start there is. Its FATs are
    // unknown (the data start stands for them); its FAT type follows its
    // cluster count.
    std::optional<fat::Geometry> EarlierLayoutFromStarts(const fat::Geometry& boot);
    // The root refutes the cluster size of the layout in force (the boot
    // sector's, whose other fields stand): the one size under which every
    // root file's chain has the clusters its size needs, and whose clusters
    // the FAT maps, is taken (the FAT type following its cluster count);
    // true when one was.
    bool SettleClusterSizeFromRoot();
    // Set while the layout in force could not be confirmed: every entry
    // listed is flagged partly unreadable.
    bool layoutInDoubt() const { return m_layoutInDoubt; }
    // The layout of an earlier format that the deep scan lists in addition
    // to the one in force (none when the folder starts show no other).
    const std::optional<fat::Geometry>& earlierLayout() const { return m_earlierLayout; }
    // An entry listed under an earlier layout: it carries that layout's
    // data start (`originRef`, in ReadSectors' numbering) and cluster size
    // (`sectorsPerUnit`), and its clusters are read one after another from
    // its first.
    static bool ReadWithOwnLayout(const FoundEntryRecord& record)
    {
        return record.fsCode == kEntryFat && record.sectorsPerUnit != 0 && record.originRef != 0;
    }
    // Where such an entry's data lies: one run of its layout's clusters.
    static std::vector<UnitRun> EarlierLayoutRuns(const FoundEntryRecord& record);

    // --- Directory entries ------------------------------------------------------
    // 0 invalid, 1 valid, 2 valid but nothing to list.
    int CheckDirEntry(const std::uint8_t* entry, std::uint32_t limit, std::uint32_t* correctedCluster);
    // CheckDirEntry's answer from the entry's own bytes, or -1 for a folder
    // entry whose answer depends on its first sector (read by CheckDirEntry).
    int CheckDirEntryFields(const std::uint8_t* entry, std::uint32_t limit) const;
    // The same for a layout of `dataSectors` data sectors.
    static int CheckDirEntryFields(const std::uint8_t* entry, std::uint32_t limit, std::uint64_t dataSectors);
    int CheckDirEntryQuick(const std::uint8_t* entry, std::uint32_t limit);
    // `preceding`: the cluster before the buffer in its chain (-1, 0 or 1 = none);
    // `parentCluster`: the cluster of the directory being walked (0 = none).
    bool ParseDirEntry(const std::uint8_t* buffer, std::size_t bufferBytes, std::size_t offset,
                       FoundEntryRecord& record, std::int64_t preceding, QString& name,
                       std::uint32_t parentCluster, bool dropUnconfirmedFolder);

    // --- Folder locations and saved scans ---------------------------------------
    // Lists the folders from the root down to the chosen folder, then the
    // folder's contents. `path` is the folder on the mounted volume.
    bool LocateFolderClusters(std::uint8_t mode, const QString& path);
    // Takes the geometry of a saved scan back and finds its source. On a
    // matched disk the engine's drive number becomes the matched drive's id.
    // A geometry that fails the boot sector's plausibility rules (and is not
    // the deep scan's stand-in geometry), or an unknown chain mode, is
    // refused: false, no source looked for, SectorsPerCluster 0.
    bool RestoreScanSource(const FatSavedState& saved);
    // True when the members hold the deep scan's stand-in geometry of a
    // volume without one: cluster n is volume sector n, no FAT chains.
    bool IsDummyGeometry() const;

    // --- Deep scan ----------------------------------------------------------------
    // Geometry choice, then the passes: root walk, cluster loop, lost folders,
    // carved files, unclaimed chains.
    void RunDeepScan();
    void RunDeepPass();
    void DeepPass();
    void WalkRootDeep();
    void ScanClusters();
    // Deep pass of a found volume: the tree from its root, the folder
    // clusters its record lists, lost folders, then the unclaimed and free
    // clusters (free ones carved). Its quick scan walks the root and lists
    // the recorded folders only.
    void DeepScanFoundVolume();
    // The folder clusters the lost-volume search recorded for the current
    // volume that no walk has reached, listed with their contents, and the
    // lost folders they lead to. Only those clusters are read.
    void ListRecordedFolders();
    // A folder start whose ".." names the root, listed with its contents.
    void ListRootChildFolder(std::uint32_t cluster, const QString& name, bool deleted);
    // Lists the carved files under "Raw Data" and empties CarvedFiles.
    void ReportCarvedFiles();
    // Lists the folders of the earlier layout (m_earlierLayout) with its own
    // geometry, as found folders are listed, and its root's entries where
    // its root lies outside the structures of the layout in force; the
    // layout in force is taken back after.
    void ListEarlierLayout();
    // The folder starts of `samples` the layout in force does not place:
    // kept for ListEarlierLayout (at most kMaxEarlierStarts).
    void KeepOtherStarts(const std::vector<std::pair<std::uint64_t, std::uint32_t>>& starts);
    // Gathers the "."/".." sectors of sub-folders into DirClusterSamples
    // (the geometry held stays) and records what it read for the cluster
    // loop, under the boot sector's layout; true when it found any.
    bool SearchDirectoryClusters();
    // The layout the samples give (the floppy layout on drive ids 0 and 1):
    // true when one was set; no FAT copy is chosen here.
    bool DeriveLayoutFromSamples();
    // The sectors per cluster most pairs of samples agree on (0 = none).
    std::uint32_t VoteClusterSize();
    bool DeriveGeometryFromSamples();
    // The layout before a data area that starts at `dataStart`, read from
    // two FAT copies whose first sectors are identical and begin with a
    // media signature: the first within the first 256 sectors, the second
    // where the space left after both copies is a fixed root of at most
    // 4,096 sectors (none on FAT32). When no such pair is found, a pair
    // whose first sectors differ in a few bytes, or of which one could not
    // be read, is taken. A pair `fits` refuses is passed over.
    struct FatCopies {
        std::uint32_t reserved = 0;
        std::uint32_t perFat = 0;
        std::uint32_t rootSectors = 0;
    };
    std::optional<FatCopies> FatCopiesEndingAt(std::uint32_t dataStart,
                                               const std::function<bool(const FatCopies&)>& fits = {});
    // Late passes over what nothing claimed.
    // The orphan-chain or fixed-root pass and the broken-entry pass: parts
    // `firstPart` and the next of the phase's `parts`.
    void WalkRootLate(int firstPart = 0, int parts = 2);
    void ListOrphanChains();
    void ScanBrokenEntries();
    void WalkFixedRootDeep();
    // `data`: the cluster's bytes when the caller has read them already.
    bool AddClusterAsFolder(std::uint32_t cluster, std::uint32_t limit, bool broken, bool deleted,
                            const std::uint8_t* data = nullptr);
    void AddRootChainFolder(std::uint32_t cluster, bool deleted);
    bool LooksLikeRootDirectory(std::uint32_t cluster);
    // Folders found by the cluster loop whose parent no walk reached.
    void AddLostFolders();

    // NTFS file records left in free clusters by an earlier NTFS volume.
    // Returns the sectors to pass over (2 for a counted record, else 0).
    int CollectNtfsRecord(std::uint64_t sector, const std::uint8_t* firstHalf);
    // Lists the collected records under "NTFS Folders".
    void AddNtfsFolders();
    // The allocated size of a record's first DATA attribute (0 when the
    // record is no file record or the size is impossible for a volume of
    // `volumeSectorCount` sectors); `initialised` gets its initialised size.
    static std::uint64_t GetNtfsRecordDataSize(std::uint8_t* record, std::uint64_t volumeSectorCount,
                                               std::uint64_t& initialised);
    // The earlier NTFS volume's sectors per cluster, voted by the collected
    // file records whose allocated size is a whole number of clusters of
    // their run list; sets NtfsSectorsPerCluster.
    void GuessNtfsClusterSize();
    // Takes back the records and cluster size a saved scan kept, so that the
    // records read back as after the scan.
    void RestoreNtfsRecords(std::vector<NtfsRecordLocation> table, std::uint16_t sectorsPerCluster);
    std::uint16_t NtfsSectorsPerCluster = 1;
    struct NtfsDirectoryNode {
        std::uint32_t parentRecord = 0;
        std::uint64_t sector = 0;
        bool done = false;
        std::uint32_t ownRecord = 0;
    };
    std::vector<NtfsRecordLocation> NtfsRecordTable;
    std::vector<NtfsDirectoryNode> NtfsDirectories;

    // One "."/".." sector met by the geometry search.
    struct DirClusterSample {
        std::uint32_t sector = 0;    // volume-relative sector of the "." entry
        std::uint32_t cluster = 0;   // the cluster the "." entry names
        std::uint32_t vote = 0;      // the sectors per cluster its pairs voted
    };
    std::vector<DirClusterSample> DirClusterSamples;
    // (cluster, parent cluster) of folder starts whose parent is not the root.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> FoundFolderClusters;
    std::vector<CarvedFileNode> CarvedFiles;
    // (first byte, size) on the drive of the files listed while carving is on
    // whose clusters are read one after another from their first (deleted
    // files): a carve that finds one again does not count its bytes twice.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ListedFreeBytes;
    bool DummyGeometry = false;

    // Upper-case extensions of the chosen recovery categories (empty = none).
    bool HasRecoveryExtension(const QString& name) const;

    // --- Members (sector numbers are 512-byte sectors) -----------------------------
    std::vector<std::uint8_t> ClusterMap;    // 0 free, 1 allocated, 2 claimed
    std::uint8_t FatType = 0;                // 0 FAT12, 1 FAT16, 2 FAT32 (VolumeFsCode until a boot sector is read)
    std::vector<std::uint8_t> FatBuffer;     // the chosen copy, SectorsPerFat x 512 bytes
    // FAT sectors that neither copy could give (empty when all were read).
    std::vector<bool> UnreadableFatSectors;
    std::uint32_t ClusterMapLength = 0;
    std::uint32_t ClusterCount = 0;          // highest cluster the walkers and the parser accept
    std::uint32_t NextEntryId = 0;
    std::uint32_t SectorsPerFat = 0;
    // The FAT copies before the data area (1 to 4); the first two are read.
    std::uint8_t FatCount = 2;
    std::uint32_t RootCluster = 0;
    std::uint32_t RootDirSectors = 0;
    std::uint32_t ReservedSectors = 0;
    std::uint8_t DeepMode = 0;
    std::uint8_t ClusterScanActive = 0;
    std::uint8_t DeletedFolderPass = 0;
    std::uint32_t FolderFileCount = 0;

    // Geometry (512-byte sectors; the volume's place is the source's).
    std::uint8_t sectorsPerCluster() const { return SectorsPerCluster; }
    // 0 copy 1, 1 copy 2, 2 no usable FAT.
    std::uint8_t chainMode() const { return ChainMode; }
    // Set while sector numbers are absolute on the source (a found volume).
    bool absoluteSectors() const { return AbsoluteSectors != 0; }

Q_SIGNALS:
    void IntimateLengthyProcess();
    void AddRootToTree();
    // A resumed scan's source is missing: the image path, or the disk's model and serial.
    void HintOfDrive(QString);

private:
    // Geometry: other layers read it through the accessors above.
    std::uint8_t SectorsPerCluster = 0;
    std::uint8_t ChainMode = 0;              // 0 copy 1, 1 copy 2, 2 no usable FAT
    std::uint8_t AbsoluteSectors = 0;

    struct DeletedFolderNode {
        std::uint64_t cluster = 0;
        std::uint64_t parentId = 0;
        std::uint32_t offset = 0;
        std::uint32_t bufferCluster = 0;     // 0 = the fixed root region
        std::int64_t preceding = -1;
        bool active = true;
    };
    struct PendingFolder {
        FoundEntryRecord record;
        QString name;
    };

    // Takes the layout of the boot sector at `sector` when it is plausible
    // and a FAT copy starts with a media signature. A volume that runs to
    // the end of a source shorter than the boot sector's total is taken at
    // that total, its missing end noted (NoteSourceEndsEarly).
    // `scale`, when not 0: the boot sector must give logical sectors of
    // that many 512-byte sectors (a backup is looked for at its place).
    bool BootSectorPlausible(std::uint64_t sector, std::uint32_t scale = 0);
    // The boot sector, else its FAT32 backup, is plausible (its layout taken).
    bool BootLayoutPlausible();
    // A diskette of a standard size whose FAT copies start where its
    // standard layout puts them, with its media byte: that layout taken.
    bool FloppyLayoutPlausible();
    // Neither FAT copy starts where the reserved sectors put it: the place
    // nearest to that where the copies start (with the boot sector's media
    // byte, `media`) is taken for the reserved sectors; true when found.
    bool FindFatCopiesNear(std::uint8_t media);
    // How much the first sector of `cluster` looks like the FAT32 root's:
    // entries that hold up count for it, others against; a free cluster,
    // one past the data area or a sub-folder's "." rule it out.
    int RootClusterLikeness(std::uint32_t cluster);
    // The FAT32 backup boot sector (logical sector 6, `scale` 512-byte
    // sectors each) names another root cluster: the one whose cluster
    // looks more like a root is taken.
    void TakeBackupRootCluster(std::uint32_t scale);
    // The sectors of the volume the boot sector `boot` describes: its total
    // when the source ends before it and the FAT maps that many clusters,
    // else the volume's sectors as attached.
    std::uint64_t DescribedVolumeSectors(const std::uint8_t* boot);
    // The volume's sectors that the source holds.
    std::uint64_t ReadableSectorCount();
    bool RunFoundVolumeGeometry();
    // The FAT32 root chain (root cluster clamped to 2) or the fixed root region.
    void WalkRootDirectory();
    // The walk of the last quick phase, its first part of `parts`.
    void WalkRootQuick(int parts = 1);
    void WalkFixedRoot();
    void WalkRootChain(std::uint32_t first);
    void HandleRootEntry(FoundEntryRecord& record, const QString& name, std::size_t offset, std::uint32_t bufferCluster,
                         std::int64_t preceding, std::uint32_t corrected);
    int ProcessDirEntries(const std::uint8_t* buffer, std::size_t length, FoundEntryRecord& parent,
                          std::int64_t preceding, std::uint32_t bufferCluster, bool quick, bool skipFiles, int depth,
                          const std::vector<bool>* badSectors = nullptr);
    void WalkDirectory(std::uint32_t id, std::uint32_t cluster, bool deleted, bool quick, bool skipFiles, int depth);
    void WalkDirectoryFromEntry(std::uint32_t id, std::uint32_t cluster, bool deleted, bool quick, int depth);
    void VisitDeletedFolders(bool quick);
    void ResolveZeroAttribute(FoundEntryRecord& record);
    // A folder found by the deep scan at `cluster`, with the next entry id.
    FoundEntryRecord NewFolderRecord(std::uint64_t cluster, bool deleted);
    [[nodiscard]] bool ReadDirectoryBuffer(std::uint32_t cluster, std::vector<std::uint8_t>& buffer);
    // Reads one directory cluster; a cluster that cannot be read whole is
    // read sector by sector, and `bad` (one flag per sector, empty when all
    // were read) names the sectors that stay zeros. Sectors already known
    // to be bad are not read again. False when a sector could not be read.
    [[nodiscard]] bool ReadDirectoryCluster(std::uint32_t cluster, std::vector<std::uint8_t>& buffer,
                                            std::vector<bool>& bad);
    // Reads a folder's directory before the folder is reported; true when
    // a part of it could not be read (the folder is then flagged).
    bool DirectoryPartlyUnreadable(std::uint32_t cluster, bool deleted);
    std::uint32_t ProbeFirstCluster(const std::uint8_t* entry, std::uint32_t c, std::uint32_t parentCluster,
                                    int probeType, bool folder, bool* confirmed);
    bool CollectLongName(const std::uint8_t* buffer, std::size_t offset, std::int64_t preceding, QString& longName);

    // Reporting with the category filter and the pending-folder stack.
    bool AllTypes() const;
    bool AnyExtensionCategory() const;
    void ReportFolder(FoundEntryRecord& record, const QString& name);
    void ReportFile(FoundEntryRecord& record, const QString& name);
    void PushPendingFolder(const FoundEntryRecord& record, const QString& name);
    void PopPendingFolder();
    void FlushPendingFolders();
    ulong ProgressEstimate() const;
    // The quick walk's progress figure: the clusters the listed entries and
    // the read folder clusters account for, of those the FAT has in use
    // (all data clusters without a usable FAT), held below its maximum
    // until the listing ends.
    std::uint64_t ClustersInUse() const;
    void BeginWalkProgress();
    void AdvanceWalkProgress(std::uint64_t clusters);
    std::uint32_t WalkFigure() const;
    void EndWalkProgress(std::uint64_t max);
    void ReportRootFirst();
    // A cluster pass over the data area shows `cluster` (2 and above).
    void ShowClusterProgress(std::uint32_t cluster);
    void ReportListed(FoundEntryRecord& record, const QString& name);

    bool IsKnownFolder(std::uint64_t cluster) const { return m_knownFolders.count(cluster) != 0; }
    bool IsDeletedFolderQueued(std::uint64_t cluster) const { return m_queuedFolders.count(cluster) != 0; }
    void AddKnownFolder(std::uint64_t cluster, std::uint32_t id);
    void QueueDeletedFolder(const DeletedFolderNode& node);
    void RemoveDeletedFolder(std::uint64_t cluster);

    bool ListFolderChain(const QStringList& components);
    bool FindChildFolder(std::uint32_t folderCluster, const QString& name, FoundEntryRecord& found, QString& foundName);

    // Whether the first sector of each copy could be read and starts with a
    // media signature.
    struct FatHeads {
        bool valid1 = false;
        bool valid2 = false;
        bool read1 = false;
        bool read2 = false;
    };
    FatHeads ReadFatCopyHeads();
    [[nodiscard]] bool readFatSectors(std::uint32_t copy, std::uint32_t first, std::uint32_t count, std::uint8_t* out);

    // Data of an NTFS record listed by the deep scan, read through an NTFS
    // reader over the collected record table.
    FileDataStatus StreamNtfsRecordData(FoundEntryRecord& entry, const DataWriter& write);
    foreign_ntfs::Reader m_ntfsReader;
    // Own record numbers of the directory records collected (each is kept once).
    std::unordered_set<std::uint32_t> m_ntfsFolderRecords;

    std::unordered_map<std::uint64_t, std::uint32_t> m_knownFolders;   // first cluster -> entry id
    std::vector<DeletedFolderNode> m_deletedFolders;
    std::unordered_set<std::uint64_t> m_queuedFolders;
    std::vector<PendingFolder> m_pending;
    // Sectors of directory data that could not be read in this scan.
    std::unordered_set<std::uint64_t> m_badDirectorySectors;
    // The clusters the last folder check read whole, for the walk of that
    // folder that follows it: read once, not twice. At most kHeldFolderBytes.
    struct HeldFolder {
        std::unordered_map<std::uint32_t, std::size_t> at;   // cluster -> offset in bytes
        std::vector<std::uint8_t> bytes;
        void clear()
        {
            at.clear();
            bytes.clear();
        }
    } m_heldFolder;
    // The held bytes of a cluster, nullptr when it is not held.
    const std::uint8_t* HeldFolderCluster(std::uint32_t cluster) const;
    // Reads the run of consecutive clusters of `clusters` that starts at
    // `from` in one request and holds it, when it is read whole.
    void HoldFolderRun(const std::vector<std::uint32_t>& clusters, std::size_t from);
    bool m_locationScan = false;
    bool m_layoutInDoubt = false;
    // The earlier format's layout the deep scan lists in addition, and
    // (sector, cluster) of the folder starts that the layout in force does
    // not place, gathered by the search and the cluster loop.
    std::optional<fat::Geometry> m_earlierLayout;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_otherStarts;
    // Set while the earlier layout is listed: every entry listed carries it.
    bool m_listingEarlier = false;
    // While the earlier layout is listed: the layout in force's data start,
    // FAT and cluster size, by which an entry whose data lies on what that
    // layout uses is flagged.
    struct InForce {
        fat::Geometry geometry;
        std::vector<std::uint8_t> fat;
        std::uint8_t chainMode = 2;
    } m_inForce;
    // The sectors [first, first + count) lie on the structures or the
    // clusters in use of the layout in force (while the earlier one is listed).
    bool OnLayoutInForce(std::uint64_t first, std::uint64_t count) const;
    // Volume sectors [first, second) that a newer format's FATs and root
    // cover in front of the layout in force: FAT sectors there are not
    // this layout's and count as unreadable.
    std::pair<std::uint64_t, std::uint64_t> m_newerFormat;
    bool InNewerFormat(std::uint64_t sector) const
    {
        return sector >= m_newerFormat.first && sector < m_newerFormat.second;
    }
    // Sets the geometry members to a layout that geometry() gave, after
    // another was tried.
    void TakeLayout(const fat::Geometry& layout);
    // ClusterCount for the layout and FAT in force: the FAT's entries, or
    // the volume's clusters without a usable FAT.
    void SetClusterLimit();
    std::uint64_t m_walkProgressMax = 0;   // 0: the quick walk's figure is not in force
    std::uint64_t m_walkProgressDone = 0;
    // The deep pass walked the fixed FAT12/16 root: its late walk renames
    // folders only.
    bool m_fixedRootWalked = false;
    // Clusters the cluster loop read and found unable to start a broken
    // folder (their bytes alone rule it out): the broken-entry pass claims
    // them without reading them again. Valid for the cluster limit and the
    // data sectors it was made with.
    std::vector<bool> m_noBrokenFolder;
    std::uint32_t m_noBrokenFolderLimit = 0;
    std::uint64_t m_noBrokenFolderDataSectors = 0;
    // Whether a free cluster whose bytes are `data` may be taken for a
    // broken folder by AddClusterAsFolder (false only when it would not be,
    // decided without reading anything).
    bool MayStartBrokenFolder(const std::uint8_t* data) const;
    // What the folder-start search kept of the clusters it read, for the
    // cluster loop (empty when the loop reads every cluster).
    FatClusterReplay m_replay;
    // Starts m_replay under the layout of the boot sector `boot` (volume
    // sector 0), when it gives a plausible one.
    void BeginClusterRecord(const std::uint8_t* boot);
    // Reads `count` sectors from `sector`, leaving the sectors the search
    // could not read as zeros without asking for them again; true when
    // every sector was read.
    [[nodiscard]] bool ReadRecordedRegion(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer);
    // The buffer the cluster loop reads the clusters the search recorded
    // into, at least `bytes` long, and those the search and then the loop
    // read their blocks ahead into (fat_block_reader.h): their pages are
    // first touched once per scan.
    std::uint8_t* ReadBuffer(std::size_t bytes);
    void ReleaseReadBuffer();
    ReadWindowBytes m_readBuffer;
    std::size_t m_readBufferBytes = 0;
    FatBlockReader::Buffers m_aheadBuffers;
    // The same for a cluster of a layout the engine does not hold (yet).
    static bool MayStartBrokenFolder(const std::uint8_t* data, std::uint32_t sectorsPerCluster,
                                     std::uint32_t clusterCount, std::uint64_t dataSectors);
    // The FatClusterReplay flags of a whole cluster of that layout, `data`
    // its bytes, told from them alone: what the cluster loop does with it
    // (kReadAgain: it needs its bytes; else it only resumes the signature
    // search and, with kForgetsHints, has `carver` forget a match's hints).
    // Safe on several threads at once.
    static std::uint8_t RateCluster(const std::uint8_t* data, std::uint32_t sectorsPerCluster,
                                    std::uint32_t clusterCount, std::uint64_t dataSectors,
                                    const FatClusterCarver& carver);
};
