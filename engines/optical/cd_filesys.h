// The CD/DVD scanner: lists what a data disc holds, session by session and
// track by track, from what the drive inventory (CCDInfo) recorded about
// each session: ISO 9660 volumes with their Joliet and Rock Ridge names, El
// Torito boot files and Mode 2 Form 2 tracks. It fills the optical result
// tree (drive, sessions, tracks, volumes, then files and folders) through
// the sink's optical operations, and reads every sector through the optical
// sector readers.
//
// Everything read from the disc is bounded: directory sizes by the session,
// every record by its sector, the walk by a visited set and an explicit
// stack, path tables and continuation areas by fixed caps.
#pragma once

#include "engines/common/disc_source.h"
#include "engines/common/scan_engine.h"
#include "engines/optical/directory_pages.h"
#include "engines/optical/entry_run_storer.h"
#include "engines/optical/iso_records.h"

#include "core/optical_drives.h"
#include "core/optical_sectors.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform { class MmcDevice; }

// One ISO 9660 (Kind 1) or Joliet (Kind 2) volume descriptor and the lists
// its walk builds.
struct IsoVolumeBlock {
    std::uint8_t Kind = 0;
    std::uint32_t DescriptorSector = 0;
    std::uint8_t Version = 0;
    std::uint8_t Flags = 0;
    std::array<std::uint8_t, 32> SystemId{};
    std::array<std::uint8_t, 32> VolumeId{};
    std::uint32_t VolumeSpaceSize = 0;
    std::uint16_t VolumeSetSize = 0;
    std::uint16_t VolumeSequence = 0;
    std::uint16_t LogicalBlockSize = 0;
    std::uint32_t PathTableSize = 0;
    std::uint32_t LPathTable = 0;
    std::uint32_t OptionalLPathTable = 0;
    std::uint32_t MPathTable = 0;
    std::array<std::uint8_t, 34> RootRecord{};
    // Bytes to skip at the start of every System Use area (the root's SP).
    std::uint8_t SuspSkip = 0;
    // Filled from the volume's own descriptor (not from a root directory a
    // search found).
    bool Described = false;
    std::vector<iso::PathTableEntry> PathTable;

    // Fills the fields from a 2,048-byte descriptor.
    void fill(const std::uint8_t* descriptor, std::uint8_t kind, std::uint32_t sector);
    std::uint32_t rootExtent() const;
    // The descriptor names something to list (a path table, a volume size,
    // a block size or a root record).
    bool listable() const { return PathTableSize || VolumeSpaceSize || LogicalBlockSize || RootRecord[0]; }
    std::uint32_t rootLength() const;
    // The sector past the volume's last one, in 2,048-byte sectors (the
    // volume space size in its logical blocks); 0 when none is recorded.
    std::uint64_t endSector() const;
};

struct BootRecordBlock {
    std::uint8_t DescriptorType = 0;
    std::uint8_t Version = 0;
    std::array<std::uint8_t, 32> BootSystemId{};
    std::uint32_t CatalogSector = 0;
    std::uint8_t HeaderId = 0;
    std::uint8_t PlatformId = 0;
    std::array<std::uint8_t, 24> IdString{};
    std::uint16_t KeyBytes = 0;
    std::uint8_t BootIndicator = 0;
    std::uint8_t MediaType = 0;
    std::uint32_t LoadRba = 0;
};

// The bytes of a directory read from the disc. Made without clearing: every
// read fills the whole buffer it is given (a sector that cannot be read is
// written as zeros), so clearing it first only doubled the writes. Large
// buffers come from the thread's directory pages while a walk sets them
// (directory_pages.h).
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n <= SIZE_MAX / sizeof(T))
            if (void* p = dirpages::allocate(n * sizeof(T)))
                return static_cast<T*>(p);
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (!dirpages::release(p))
            std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using DirectoryBytes = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

struct ScanSession {
    OpticalSessionRecord record;
    IsoVolumeBlock iso;
    IsoVolumeBlock joliet;
    BootRecordBlock boot;
};

class CDFilesys : public ScanEngine, public DiscSource {
    Q_OBJECT
public:
    explicit CDFilesys(QObject* parent = nullptr);
    ~CDFilesys() override;

    // The engine convention, in the scan worker's order: Init clears the
    // found counters and the scan flags of a disc scan; AttachSource takes
    // the collector's current drive (read through its image when it has
    // one); QuickScan and DeepScan are the same one disc scan: the audio
    // listing for a disc of audio tracks only, the data-disc scan for any
    // other disc whose table of contents was read, the raw-disc search
    // otherwise. Without a current drive nothing is scanned.
    void Reset() override;
    void Init() override;
    void AttachSource(bool imageSource) override;
    void QuickScan() override { ScanDisc(); }
    void DeepScan() override { ScanDisc(); }
    void ScanDisc();
    void ScanRawDisc();
    // 1 when the current drive's disc is read through its image file.
    std::uint32_t OpticalReadThroughVolume = 0;
    int scannerCode() const override { return kScannerOptical; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootFat; }
    QString fileSystemName() const override { return QStringLiteral("CD/DVD"); }
    // Reads a found file's sectors from its start location, in runs.
    FileDataStatus StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write) override;
    // A recovered copy: a data file's own bytes; an audio track as a WAV
    // file (the 44-byte header for the whole track, 44.1 kHz, 16 bits,
    // stereo, then its frames), its name followed by ".wav".
    FileDataStatus StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount, const DataWriter& write,
                                       const UnreadableSector& unreadable) override;
    QString RecoveredFileName(const FoundEntryRecord& entry, const QString& name) const override;
    // A preview is the recovered copy's start (an audio track's WAV header
    // included).
    PreviewReading previewReading() const override { return {PreviewForm::Recovered}; }

    // The data-disc scan of the current drive.
    void SearchCriticalInformation();
    // The descriptor stage of the current session's track.
    void ReadVolumeDescriptors();
    // Earlier volumes of rewritable media: the session table's records
    // from `sector` on; descriptor copies become volumes named "<id> [Old]".
    void ReadSessionTable(std::uint32_t sector);
    void AddEarlierVolume(std::uint32_t location, const std::uint8_t* descriptor, std::uint8_t kind);
    // The first 88 bytes of every session-table record read.
    std::vector<std::array<std::uint8_t, 88>> SessionTableCopies;
    // The UDF and HFS readers of one track: the engine's own, made for the
    // track and gone when it is listed.
    void RunUdfReader();
    void RunHfsReader();
    // The track reader that runs now; null between tracks.
    QObject* runningTrackReader() const { return m_trackReader; }
    // Lists one volume from its root directory (or its path table).
    void BuildTreeFromPathTable(IsoVolumeBlock& block, bool rockRidgeNames);
    // The root's folders as the path table names them (the root's own
    // records are lost), each walked with the names of the listing.
    void ListPathTableFolders(IsoVolumeBlock& block, bool rockRidgeNames);
    // True when the volume's root carries Rock Ridge entries (or, when the
    // root cannot be read, the folders its path table names do).
    bool HasRockRidge(IsoVolumeBlock& block);
    // The damaged-disc searches (kind 0 any, 1 ISO 9660, 2 Joliet).
    // SearchRootDirectory: 0 nothing, 1 a root directory was found, 2 only
    // path tables were. SearchLostDirectories: directory starts that no tree
    // reached become "DIR_<sector>" folders under a lost-folder item of
    // their name set; 1 when one was found. Those a search for an ISO 9660
    // volume found are kept (LostIsoDirectories) for its Rock Ridge listing,
    // which lists them again with their Rock Ridge names
    // (ListLostDirectoriesAgain) instead of searching the session again.
    std::uint8_t SearchRootDirectory(std::uint8_t kind);
    int SearchLostDirectories(std::uint8_t kind);
    void ListLostDirectoriesAgain(IsoVolumeBlock& block);
    // What a listing whose directories could not all be read does: the
    // search, or for a Rock Ridge listing the directories it found again.
    void listLostDirectories(IsoVolumeBlock& block, bool rockRidgeNames);
    struct LostDirectory {
        std::uint32_t sector = 0;
        std::uint32_t length = 0;
    };
    std::vector<LostDirectory> LostIsoDirectories;
    // A path table found by the root search.
    struct PathTableFind {
        std::uint32_t RootExtent = 0;
        std::uint32_t Sector = 0;
        std::uint32_t Size = 0;
        std::uint8_t MTable = 0;
        std::uint8_t NameKind = 0;
        std::uint8_t Used = 0;
    };
    // 1 when sector `s` (`b`, 2,048 bytes) starts an L or M path table.
    int IsPathTableSector(const std::uint8_t* b, std::uint32_t s, PathTableFind* find);
    // The advanced path of a disc whose table of contents is unreadable:
    // the disc is copied into the run's private folder (past unreadable
    // sectors, which are zero-filled and counted), then searched for
    // directories sector by sector.
    void CopyDiscToImage();
    void RawSectorPass();
    // The audio tracks `first`..`last` (all of the TOC when `range` is 0),
    // from the drive's TOC or, through a disc image, from the first session
    // record.
    void ReadAudioTracks(std::uint8_t range, std::uint32_t first, std::uint32_t last);
    void ListAudioTracksFromSession(std::uint8_t range, std::uint32_t first, std::uint32_t last);
    // The disc copy of the advanced path (empty when none was written), the
    // sectors copied and those that could not be read.
    QString RawImagePath;
    std::uint64_t CopiedSectors = 0;
    std::uint64_t UnreadableCopySectors = 0;
    struct AudioTrack {
        std::uint32_t StartSector = 0, SectorCount = 0, Seconds = 0, Bytes = 0;
        std::uint8_t StartMsf[3]{}, EndMsf[3]{};
        std::uint8_t TrackNumber = 0;
        QString Name;
    } AudioTrackTable;

    // Reads in the current session's sector mode, sectors of moved packets
    // from where they went (the reads with retry go through it too).
    bool ReadDiscSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer) override;

    const std::vector<std::unique_ptr<ScanSession>>& sessions() const { return m_sessions; }
    std::uint32_t FailedDirectoryCount = 0;
    std::uint32_t IsoDirectoryCount = 0;
    std::uint32_t JolietDirectoryCount = 0;
    std::uint32_t EntryIdCounter = 501;
    std::uint32_t DescriptorSearchDone = 0;
    std::uint8_t PacketFactor = 1;

    // For the UDF reader: the session being scanned, the drive, the sector
    // past the last one a record may name, the id of the volume item added
    // last.
    OpticalSessionRecord* currentSessionRecord() { return current() ? &current()->record : nullptr; }
    // The number of the session being scanned, which every entry of it
    // carries (its place on the disc when the inventory gave none); 0
    // before the first session.
    std::uint8_t currentSessionNumber() const;
    std::uint32_t discEnd() const { return sessionEnd(); }
    // Sectors of a sparable partition whose packets were moved: reads of a
    // block of the partition starting at `partitionStart` go to the sector
    // its packet was moved to (packets of `packetLength` blocks).
    void SetSparingTable(std::uint32_t partitionStart, std::uint32_t packetLength,
                         std::map<std::uint32_t, std::uint32_t> packets);
    std::uint32_t remapSector(std::uint32_t lba) const;
    // Files of several extents found by the UDF reader (also copied into
    // the collector's list when there is one).
    std::vector<UdfFileExtents> UdfExtents;
    // A file whose data lies in more than one place (an ISO 9660 file
    // recorded in several extents, an HFS file of several extents): where
    // each run's first byte lies on the disc (2,048-byte sectors counted
    // from sector 0) and its length, in the file's order. Every run lies
    // inside the volume (past the disc's end only when the disc was cut,
    // DataPastDiscEnd) and the lengths add up to the entry's size.
    struct DiscRun {
        std::uint64_t byte = 0;
        std::uint64_t length = 0;
        bool operator==(const DiscRun&) const = default;
    };
    // Keyed by the file's entry id; a file without a record here is read as
    // one run from its start location.
    std::unordered_map<std::uint32_t, std::vector<DiscRun>> FileRuns;

    // Sectors read as directory data in this scan.
    bool visited(std::uint32_t sector) const { return m_visited.count(sector) != 0; }

    // A volume of the disc reaches to `volumeEnd` (exclusive, 2,048-byte
    // sectors). When the disc ends before it (a cut image: the sector
    // past the disc's end does not read), the missing sectors go to the
    // scan's record of unreadable ranges, once however many volumes name
    // them, and from then on DataPastDiscEnd holds for what lies there.
    void NoteVolumeEnd(std::uint64_t volumeEnd);
    // `bytes` from `extent` reach into the missing end of a volume that
    // NoteVolumeEnd noted: they lie inside the volume but past the disc's
    // end. An entry recorded there keeps its recorded size and is flagged
    // partly unreadable; a record naming sectors past the volume as well is
    // damaged and still cut at the disc's end.
    bool DataPastDiscEnd(std::uint32_t extent, std::uint64_t bytes) const;

private:
    // The translated " Entries Found" (looked up once per scan) and the
    // progress text made with it, whose buffer every entry reuses.
    QString m_entriesFoundSuffix;
    QString m_entriesFoundText;
    friend class HFSFileSys;
    struct Walk;
    // A volume item (2,048 bytes at its descriptor's sector) under the
    // current track; its id becomes the parent of the volume's root entries.
    // `rootUnreadable`: the volume's root directory could not be read whole
    // (the item is flagged as partly unreadable).
    void reportVolumeItem(std::uint32_t location, std::uint8_t sectorMode, std::uint8_t kindBits, const QString& name,
                          bool rootUnreadable = false);
    // Reads the root directory of `block` before its volume item is listed
    // (kept for BuildTreeFromPathTable); true when a sector of it stayed
    // unreadable.
    bool readRootAhead(const IsoVolumeBlock& block);
    struct RootAhead {
        std::uint32_t extent = 0;
        DirectoryBytes data;
        std::vector<std::uint8_t> bad;
    } m_rootAhead;
    // The directories the plain listing of a volume read whole, kept for its
    // Rock Ridge listing, which reads the same records again (by first
    // sector; capped by limits::kMaxIsoKeptDirectoryBytes). Kept only while
    // m_keepDirectories is set; a directory is taken out when it is used.
    struct KeptDirectories {
        std::unordered_map<std::uint32_t, DirectoryBytes> byExtent;
        std::size_t bytes = 0;
        void clear()
        {
            byExtent.clear();
            bytes = 0;
        }
    } m_keptDirectories;
    bool m_keepDirectories = false;
    // Keeps `data` (read whole from `extent`) while there is room.
    void keepDirectory(std::uint32_t extent, DirectoryBytes& data);
    // Moves the kept directory of `extent` into `data` when it holds `bytes`.
    bool takeKeptDirectory(std::uint32_t extent, std::size_t bytes, DirectoryBytes& data);
    void reportEntry(FoundEntryRecord& record, const QString& name);
    // The entries of a directory walk are counted, handed to the sink and
    // reported in runs: queueEntry takes the entry and a copy of the name
    // and tells the status line;
    // flushEntries hands the run over as reportEntry would have, one entry
    // after the other, and reports the totals once. A run is handed over
    // when it is full, before the walk reads a directory or says anything
    // else, and when the walk ends. While a walk runs with a sink, the runs
    // go to m_runStorer's thread, which the walk waits for before it ends.
    // A disc scan keeps one such thread for all its walks (m_scanStorer).
    void queueEntry(const EntryRunStorer::Entry& entry, std::span<const std::uint8_t> name,
                    EntryRunStorer::NameForm form);
    void flushEntries();
    EntryRunStorer::Run m_entryRun;
    std::vector<QString> m_runNames;   // a run's names handed over without m_runStorer
    EntryRunStorer* m_runStorer = nullptr;
    EntryRunStorer* m_scanStorer = nullptr;
    // Adds `records` to the scan's found counters (entries, folders, files,
    // bytes of files, partly unreadable entries).
    template <typename Record> void countFound(std::span<const Record> records);
    // Reports the progress and the "<n> Entries Found" text.
    void reportFound();
    // `rootWhole`: `rootData` is the whole root, read without a fault (it
    // may be kept as the directories read in the walk may).
    void walkDirectories(const IsoVolumeBlock& block, DirectoryBytes rootData, std::uint32_t rootExtent,
                         bool rockRidgeNames, bool rootWhole);
    // The sector past the last one a record of the current session may name.
    std::uint32_t sessionEnd() const;
    // Reads as ReadDiscSectors does, in the sector mode of `session` (the
    // current one when null): a found file is read in the mode of the
    // session it was found in.
    bool readSectorsIn(const ScanSession* session, std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);
    bool readUnmapped(const ScanSession* session, std::uint32_t lba, std::uint32_t count, std::uint8_t* buffer);
    // The scanned session an entry was found in; null when none matches.
    const ScanSession* sessionOf(const FoundEntryRecord& entry) const;
    // A found file's data; every read that fails is read again one sector
    // at a time, and a sector that still fails is zeros, counted in the
    // status and told to `unreadable`.
    FileDataStatus streamFile(FoundEntryRecord& entry, const DataWriter& write, const UnreadableSector& unreadable);
    // A file of several runs (FileRuns), read run by run.
    FileDataStatus streamRuns(const std::vector<DiscRun>& runs, std::uint64_t size, const DataWriter& write,
                              const UnreadableSector& unreadable);
    // A UDF file: its data embedded in its entry, or in its extents.
    FileDataStatus streamUdfFile(FoundEntryRecord& entry, const DataWriter& write, const UnreadableSector& unreadable);
    // An audio track: its CD-DA frames, 2,352 bytes each.
    FileDataStatus streamAudioTrack(FoundEntryRecord& entry, const DataWriter& write,
                                    const UnreadableSector& unreadable);
    std::uint32_t cutSectors(std::uint32_t extent, std::uint64_t bytes) const;
    void readBootRecord(ScanSession& s);
    // Lists the primary volume of `s.iso` (its descriptor's sector, its
    // root record) with ISO 9660 names, then with Rock Ridge names when its
    // root carries them; `label` names both items (empty: the volume id).
    void listPrimaryVolume(ScanSession& s, const QString& label);
    // The volume of a session whose primary (`kind` 1) or supplementary
    // (`kind` 2) descriptor at `descriptor` is lost: listed from the first
    // root directory of that name kind in the session, under the other
    // descriptor's label when that one was read. False when no such root is
    // found.
    bool listLostVolume(ScanSession& s, std::uint8_t kind, std::uint32_t descriptor);
    // The first sector from `from` on that starts a root directory of name
    // kind `kind` (1 ISO 9660, 2 Joliet); 0 when none does before the
    // session's end.
    std::uint32_t findRoot(std::uint32_t from, std::uint8_t kind);
    // Lists the directory starting at `sector` (`length` bytes, as its "."
    // record says) as the folder "DIR_<sector>" under the volume item added
    // last, and walks it with `block`'s names.
    void listLostDirectory(const IsoVolumeBlock& block, std::uint32_t sector, std::uint32_t length, bool rockRidgeNames);
    QString volumeName(const IsoVolumeBlock& block, const char* fallback) const;
    ScanSession* current() { return m_sessions.empty() ? nullptr : m_sessions.back().get(); }

    QObject* m_trackReader = nullptr;
    // The sectors a volume names past the disc's end (NoteVolumeEnd):
    // [m_missingFrom, m_missingTo), empty while nothing is missing.
    std::uint32_t m_missingFrom = 0;
    std::uint32_t m_missingTo = 0;
    std::vector<std::unique_ptr<ScanSession>> m_sessions;
    std::unordered_set<std::uint32_t> m_visited;
    std::uint32_t m_volumeId = 0;   // the id of the volume item added last
    int m_sessionTableDepth = 0;
    std::uint32_t m_spareStart = 0;
    std::uint32_t m_spareBlocks = 0;
    std::map<std::uint32_t, std::uint32_t> m_sparedPackets;
    // The session item of the session being scanned.
    std::uint32_t m_sessionItemId = 0;
    // The disc copy this scanner created (device and inode, so that only
    // that file is ever deleted).
    std::uint64_t m_imageDevice = 0, m_imageInode = 0;
    // Sectors of the lost-directory and root searches.
    bool readSearchSector(std::uint32_t s, std::uint32_t end, std::vector<std::uint8_t>& batch,
                          std::uint32_t& batchStart, std::uint32_t& batchCount, std::vector<bool>& batchOk,
                          std::uint8_t* out);
    void searchProgress(std::uint32_t s, std::uint32_t end, std::uint32_t bad);
    void addAudioTrack(std::uint32_t number, std::uint32_t start, std::uint32_t sectors, const QString& name);
    void removeDiscCopy();
};
