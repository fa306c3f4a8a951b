// The process-wide application object.
//
// Its members are grouped by concern so that a test can build only the group
// it needs (each group is an ordinary struct with its defaults in-class):
//   pages     pointers to the long-lived pages and engines (not owned)
//   drives    the drive list, the current source and the read modes
//   scan      categories, flags and counters of the running scan
//   store     heads of the found-entry store and its indexes
//   saving    saving options
//   ui        translators, scale, style sheets, animation constants, UI flags
//   product   values read from the product settings and paths set by main
//   raid      the reconstructed RAID model
// Flags and counters that a worker writes while the GUI thread reads them are
// atomics; everything else is touched by one thread at a time (one long
// operation runs at a time, and the GUI thread never blocks on a worker).
#pragma once

#include "core/drive_records.h"
#include "core/raid_volume.h"
#include "core/recovery_extensions.h"
#include "core/sector_range.h"
#include "core/signature_file.h"
#include "core/unreadable_ranges.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTranslator>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class SearchLostPartition;
class DriveListWindow;
class MainWindow;
class ScanResults;
class CreateImage;
class RecoveryFromImage;
class CreatingImageWindow;
class ResumeRecovery;
class RAIDRecovery;
class CDosPartition;
class NTFileSys;
class CexFAT;
class LinuxFileSys;
class MacFileSys;
class QPreferencesMainWindow;
class CDFilesys;
class CCDInfo;
class QTreeWidgetItem;
class QIcon;
struct FoundEntryHandle;
class FoundEntryStore;
struct SaveFilterPattern;
struct HfsExtentNode;

namespace platform { class BlockSource; }

using U8Flag = std::atomic<std::uint8_t>;

// A pointer to a long-lived page or engine that GlobalApp does not own but
// releases at exit. It also keeps the object as a QObject, so that the
// release can destroy it through QObject's virtual destructor without
// knowing its class (core does not depend on pages or engines).
template <typename T> class ObjectRef {
public:
    ObjectRef() = default;
    // Only where T is complete, i.e. where the object is made.
    void set(T* object)
    {
        m_ptr = object;
        m_object = object;
    }
    void reset()
    {
        m_ptr = nullptr;
        m_object = nullptr;
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    QObject* object() const { return m_object; }

private:
    T* m_ptr = nullptr;
    QObject* m_object = nullptr;
};

// The process-wide engines, each in the slot its engine row names (the file
// system's FileSystemKind; rows that share an engine share its slot). core
// knows neither the engines nor their rows: engines/registry fills and reads
// the slots, and ReleaseOnClose destroys what they hold through QObject's
// virtual destructor.
class EngineSlots {
public:
    static constexpr std::size_t kCount = 32;
    QObject* object(std::uint8_t slot) const { return slot < kCount ? m_objects[slot] : nullptr; }
    // Does not delete the engine it replaces; null empties the slot.
    void set(std::uint8_t slot, QObject* engine)
    {
        if (slot < kCount)
            m_objects[slot] = engine;
    }
    // Destroys every engine, slot by slot, and empties the slots.
    void destroyAll();

private:
    std::array<QObject*, kCount> m_objects{};
};

// One slot of EngineSlots under the engine's own name, typed for the code
// that knows the engine class (where T is complete).
template <typename T, std::uint8_t Slot> class EngineRef {
public:
    explicit EngineRef(EngineSlots& slots) : m_slots(&slots) {}
    EngineRef(const EngineRef&) = delete;
    // The slots are assigned with their owner; the view keeps its own.
    EngineRef& operator=(const EngineRef&) { return *this; }
    void set(T* engine) { m_slots->set(Slot, engine); }
    void reset() { m_slots->set(Slot, nullptr); }
    T* get() const { return dynamic_cast<T*>(m_slots->object(Slot)); }
    T* operator->() const { return get(); }
    QObject* object() const { return m_slots->object(Slot); }

private:
    EngineSlots* m_slots;
};

struct PagePointers {
    ObjectRef<SearchLostPartition> LostPartitionPage;
    ObjectRef<DriveListWindow> DriveListPage;
    ObjectRef<MainWindow> MainWindowPage;
    ObjectRef<ScanResults> ResultWindow;
    ObjectRef<CreateImage> CreateImagePage;
    ScanResults* ResultWindowInstance = nullptr;
    SearchLostPartition* LostPartitionInstance = nullptr;
    RecoveryFromImage* ImageRecoveryInstance = nullptr;
    MainWindow* MainWindowInstance = nullptr;
    DriveListWindow* DriveListInstance = nullptr;
    CreatingImageWindow* CreatingImageInstance = nullptr;
    CreateImage* CreateImageInstance = nullptr;
    ResumeRecovery* ResumeRecoveryInstance = nullptr;
    RAIDRecovery* RaidRecoveryInstance = nullptr;
    QPreferencesMainWindow* PreferencesWindow = nullptr;
    // The engines, looked up through engines/registry by file system; the
    // views below are the same slots under the engines' own names.
    EngineSlots engines;
    EngineRef<CDosPartition, kFamilyFat> FatScanner{engines};
    EngineRef<NTFileSys, kFamilyNtfs> NtfsScanner{engines};
    EngineRef<CexFAT, kFamilyExFat> ExFatScanner{engines};
    EngineRef<LinuxFileSys, kFamilyExt> ExtScanner{engines};
    EngineRef<MacFileSys, kFamilyHfsPlus> HfsScanner{engines};
    EngineRef<CDFilesys, kFamilyOptical> OpticalScanner{engines};
};

struct DriveListState {
    // The current list; a rebuild installs a new one. Readers that keep nodes
    // across a rebuild keep a reference to their list.
    std::shared_ptr<DriveList> list = std::make_shared<DriveList>();
    DriveListNode* CurrentDrive = nullptr;
    std::shared_ptr<DriveList> currentDriveList;   // keeps CurrentDrive alive

    CCDInfo* OpticalDriveInfo = nullptr;           // owned by the optical collector
    std::shared_ptr<platform::BlockSource> OpticalDeviceHandle;
    std::uint8_t FixedDiskCount = 0;
    std::uint8_t RemovableDiskCount = 0;
    // Disks of the current list this process may not read (no rights).
    std::uint8_t UnreadableDiskCount = 0;
    std::int32_t OpticalSource = 0;
    std::uint8_t OpticalImageSource = 0;
    std::uint32_t OpticalSectorSize = 0;
    std::int32_t LostPartitionDisk = -1;
    std::int32_t ImagingDisk = -1;
    std::uint8_t RegionSelected = 0;
    SectorRange sectorRange;
    // Set by the pages that remove lost-volume nodes from the list before
    // they hand back to the location page, which then rebuilds its buttons.
    std::uint8_t DriveListChanged = 0;

    // Read mode of the sector entry point: every read goes to ImageFilePath.
    U8Flag ImageSourceActive{0};
    QString ImageFilePath;

    DriveListNode* head() const { return list ? list->head() : nullptr; }
    // Makes `node` of `owner` the current drive (null clears it).
    void setCurrentDrive(std::shared_ptr<DriveList> owner, DriveListNode* node)
    {
        currentDriveList = std::move(owner);
        CurrentDrive = node;
    }
};

struct ScanState {
    // Recovery categories chosen on the home page.
    std::uint8_t RecoverAllTypes = 0;
    std::uint8_t RecoverDocuments = 0;
    std::uint8_t RecoverFolders = 0;
    std::uint8_t RecoverEmails = 0;
    std::uint8_t RecoverPhotos = 0;
    std::uint8_t RecoverVideos = 0;
    std::uint8_t RecoverAudio = 0;
    std::uint8_t LocationMode = 0;       // 0 drive, 1 My Documents, 2 Desktop, 3 chosen folder
    QString ChosenFolderPath;

    std::atomic<std::uint64_t> FoundBytes{0};
    std::atomic<std::uint64_t> MarkedBytes{0};
    std::uint64_t LostFolderId = 0;
    std::atomic<std::uint32_t> FoundFileCount{0};
    std::atomic<std::uint32_t> FoundFolderCount{0};
    std::atomic<std::uint32_t> FoundEntryCount{0};
    std::atomic<std::uint32_t> PreviewFileCounter{0};
    std::atomic<std::uint32_t> TreeFileCount{0};
    std::int32_t NextSyntheticFolderId = 0;
    std::atomic<std::uint32_t> SignatureSearchEnabled{0};
    std::atomic<std::uint32_t> BadSectorCount{0};
    // Entries reported with their "partly unreadable" flag in this scan.
    std::atomic<std::uint32_t> PartlyUnreadableCount{0};
    // The unreadable ranges of the current result: filled by the running
    // scan's thread (its worker installs it with an UnreadableRangeScope and
    // clears it when the run starts) or by loading a saved scan. Never
    // replaced, so the GUI thread may hold it while a scan adds to it.
    const UnreadableRangesPtr Unreadable = std::make_shared<UnreadableRanges>();
    std::atomic<std::uint32_t> MarkedFolderCount{0};
    std::atomic<std::uint32_t> MarkedFileCount{0};
    std::atomic<std::uint32_t> ProgressPosition{0};
    std::int32_t SignatureAddMode = 0;
    std::int32_t SaveScanState = 0;

    U8Flag PreviewInProgress{0};
    U8Flag ListLoadInProgress{0};
    U8Flag ListFillInProgress{0};
    U8Flag QuickScanFlag{0};
    U8Flag DeepScanFlag{0};
    U8Flag ScanInProgress{0};
    U8Flag StopRequested{0};
    U8Flag SignatureSearchSuspended{0};
    U8Flag ListFillStopRequested{0};
    U8Flag EngineStarted{0};
    U8Flag PhaseRunning{0};
    U8Flag ScanInfoPending{0};
    std::array<std::uint8_t, 10> CarvedContainerKind{};
    U8Flag DeepScanStarted{0};
    U8Flag LostVolumeScanLoaded{0};
    U8Flag ScanFromScanInfo{0};
    std::uint8_t LostFolderCreated = 0;
    std::uint8_t LostPartitionScanSaved = 0;
    std::uint8_t LostPartitionResultsLoaded = 0;
    U8Flag ResultRootCreated{0};   // written by the scan's worker
    U8Flag DocumentPreviewBusy{0};
    // Imaging: a chunk of the current step was re-read sector by sector (kept
    // from one run to the next), and a write to the image file failed in
    // this run.
    U8Flag ImagingChunkReread{0};
    U8Flag ImagingWriteFailed{0};

    // Written by the running scan's engine on the worker thread. The GUI
    // thread gets each phase's text with the worker's phase-reset signal and
    // touches this member only while no scan runs.
    QString PhaseText;
    QString NameHint;
    QTime ScanTimer;
    QTime FirstFileTimer;
};

// The found-entry store with its list and nine indexes lives in
// found/ (FoundEntryStore::of makes it); core only holds it.
struct StoreState {
    std::shared_ptr<FoundEntryStore> FoundEntries;
    RecoveryExtensionSet RecoveryExtensionList;
    // Every record of the signature file, in file order (GUI thread only).
    std::vector<SignatureRecord> SignatureList;
    // The records the matchers compare. Replaced as a whole, never changed in
    // place: a scan keeps the snapshot it started with.
    SignatureSnapshot ActiveSignatureList;
    // The code the last add of a file type left for the preferences dialog
    // (AddHeaderErrorCode in settings/signature_catalogue.h).
    std::int32_t AddHeaderError = 0;
    QList<SaveFilterPattern*> SaveFilterList;
    QList<HfsExtentNode*> HfsOverflowExtents;
    QHash<QString, QIcon*> IconCache;
    std::array<QHash<QString, std::uint32_t>, 5> TypeFolderTables;
    QHash<std::uint32_t, FoundEntryHandle*> SaveSelectionById;
    QMap<std::uint32_t, QString> HfsNameMap;
};

struct SavingOptions {
    std::uint8_t ZipOutput = 0;
    std::uint8_t RecoverFromContextMenu = 0;
    std::uint8_t DeletedFilesFilter = 1;   // 0 not deleted ones, 1 deleted too, 2 deleted only
    std::uint8_t ZipSingleArchive = 0;
    std::uint8_t FilterMode = 0;           // 0 only the patterns, 1 all but the patterns
    std::array<std::uint8_t, 6> FileExistsChoice{};
};

struct UiState {
    std::array<QTranslator, 14> Translators;
    QString ScrollBarStyleSheet;
    QString FlatScrollBarStyleSheet;
    std::array<std::uint8_t, 7> LanguageMenuOffered{};   // EN DE FR IT ES JA CN
    std::array<std::uint8_t, 6> UiLanguage{};            // DE FR IT ES JA CN; none = English
    std::uint8_t BuildOptions = 0;
    std::uint32_t BuildVariant = 0;
    std::uint8_t SaveLanguageToSettings = 0;
    std::uint8_t UseOnlineHelp = 0;
    // The help-PDF mode of the Help actions (start-up leaves it off) and the
    // help PDF that the help-PDF dialog shows (none is set: empty).
    std::uint8_t UseHelpPdfDialog = 0;
    QString HelpPdfPath;
    float DpiScale = 1.0f;
    // Written by the scan's worker as phases start, read by the GUI thread
    // at paint time.
    std::atomic<std::int32_t> GraphMode{2};
    std::int32_t ResultViewMode = 0;
    float ToolBarAnimStep = 0.04f;
    float HomeToolBarAnimStep = 0.05f;
    std::int32_t ToolBarAnimIntervalMs = 15;
    std::array<std::uint8_t, 7> HiddenPageFlags{};
    std::uint8_t PdfPreviewShown = 0;
    std::uint8_t ShowPartialPreviewNotice = 1;
    // The byte size of the file the media player opened last; its resize
    // nudge after a playback start waits the longer the larger it is.
    std::uint64_t MediaFileSize = 0;
    std::uint8_t PreviewSwitchOn = 0;
    std::uint8_t DeepScanSwitchOn = 0;
    std::uint8_t GeneralSwitchOn = 0;
    std::uint8_t LabServiceEnabled = 0;
    std::uint8_t CompanyLogoEnabled = 0;
    // 1 while an update check the user asked for runs.
    std::uint8_t UserUpdateCheck = 0;
    // The preferences dialog: 1 while the preview page's switch is on (what
    // is saved as "ShowPreviewDuringScanning"), and whether the dialog shows
    // its Languages button.
    std::uint8_t PreviewDuringScanChoice = 0;
    std::uint8_t LanguageButtonShown = 1;
    QRect ResultWindowGeometry;                          // null rectangle
    bool ResultWindowMaximized = false;                  // the next results window opens maximised
    // The marked-status texts (empty at start) and the found summaries of the
    // three result views, indexed by ViewText.
    enum ViewText { TreeStatusText, TypeStatusText, DeletedStatusText, TreeFoundText, TypeFoundText, DeletedFoundText };
    std::array<QString, 6> ViewTexts;
    // The folder whose children the file list shows (0 before the first fill).
    std::uint64_t ListedFolderId = 0;
    // Index pairs the finds since the last new search have walked past; the
    // next walk starts there. Outlives the results window.
    std::int32_t FindPosition = 0;
    // Searches started since the search text last changed.
    std::uint32_t SearchCount = 0;
    // The deleted-list build: the folder of every deleted or carved file
    // found (repeats kept), and every id placed in the list (as a set).
    QList<std::uint32_t> DeletedParentIds;
    QHash<std::uint32_t, std::uint32_t> DeletedListIds;
};

struct ProductState {
    QString InstallPath;
    // The shipped catalogue beside the program (read-only) and the user's
    // own copy in the user's data folder, which the first edit makes and
    // which loading prefers once it exists.
    QString SignatureFilePath;
    QString UserSignatureFilePath;
    QString AppDirPath;
    QString LauncherName;
    QString ProductRegistryKey;
    QString ProductRegistryKeyWow64;
};

struct SignatureLoadResult {
    SignatureFileStatus status = SignatureFileStatus::Ok;
    QString path;   // the catalogue read
    std::size_t records = 0;
};

// What the user is told about a catalogue that could not be loaded as it
// should; empty when it loaded. Deep scans recognise no file by its contents
// without one, so a missing or empty catalogue is shown at start-up.
QString SignatureLoadProblem(const SignatureLoadResult& result);

class GlobalApp : public QObject {
    Q_OBJECT
public:
    GlobalApp();
    ~GlobalApp() override;

    GlobalApp(const GlobalApp&) = delete;
    GlobalApp& operator=(const GlobalApp&) = delete;

    // Sets the defaults and reads the product values; called by the constructor.
    void InitDefaults();
    // Frees FileDataBuffer; harmless when it is already null.
    void FreeFileDataBuffer();

    // The catalogue loading reads: the user's copy when it exists, else the
    // shipped one.
    QString SignatureCataloguePath() const;
    // Rebuilds both signature lists from that catalogue and publishes a new
    // active snapshot built from the records' selection. Returns what was
    // wrong with the file (status Ok when nothing was).
    SignatureLoadResult LoadSignatureFile();

    // What survives ReleaseOnClose.
    enum KeepPage { KeepResultWindow = 1, KeepLostPartition = 2, KeepDriveList = 3, KeepMainWindow = 4, KeepCreateImage = 5 };
    // Run by every page's close handling before the event loop ends: destroys
    // the engines and every page but the one `keep` names, empties the entry
    // indexes, removes this run's temporary files and, when the language is
    // saved to the settings, starts the companion launcher if one is installed
    // beside the program.
    void ReleaseOnClose(int keep);

    PagePointers pages;
    DriveListState drives;
    ScanState scan;
    StoreState store;
    SavingOptions saving;
    UiState ui;
    ProductState product;
    VirtualRaidVolume raid;

    void* SharedRunBuffer = nullptr;   // allocated with malloc by its user
    void* FileDataBuffer = nullptr;    // allocated with malloc by its user

    // The reader of the RAID mode (core/raid_reader.h), set at construction;
    // tests may put another in its place.
    RaidVolumeReader* raidReader = nullptr;
};

// The one instance, created on first use (before the GUI application object).
GlobalApp& GlobalAppInstance();

// The two scroll-bar style sheets: 16-pixel and 12-pixel flat.
QString BuildScrollBarStyleSheet(bool flat);
