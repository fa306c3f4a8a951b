// The found-entry store: every file and folder of the current result, in the
// order found, with the indexes the views, the search, the saving code and
// the scanners ask.
//
// One FoundEntryHandle per entry holds the entry's fields (the handle copy),
// its name and the links of the indexes; the entry list is the handles in the
// order they were added, and keeps the few fields in which the list copy may
// differ from the handle copy (the marks and times that the views and renames
// change on the handle, the parent that the optical tree changes in the list).
// The nine indexes are answered from per-key chains through the handles
// (newest first for one key), so an entry costs one block, not one node per
// index.
//
// Threads: the add operations run on the scan's worker thread; the readers
// run on the GUI thread. Every public operation takes the store's mutex for
// the few microseconds it needs (never across I/O or GUI work). Handles never
// move or die before release(), so a handle pointer stays valid while the
// result is shown; the fields that an add operation may change on an existing
// handle (name and times of a renamed folder) are read with nameOf() /
// entryRecord(). Tree items are never made here: folder, root and rename
// operations are queued into batches; treeBatchesReady() tells the GUI
// thread (queued) that batches wait, and takeTreeBatches() hands them over
// in order, under the store's mutex, so that everything the worker wrote
// into them is visible to the GUI thread.
#pragma once

#include "found/file_type_groups.h"
#include "found/found_entry.h"
#include "core/large_block.h"
#include "found/type_folders.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class GlobalApp;

// What the store needs of the file-type catalogue to file a file under its
// type folder. Called on the worker thread, one scan at a time.
class TypeFiling {
public:
    virtual ~TypeFiling() = default;
    // A scan (or load) starts: the filing may read the scan's flags.
    virtual void beginScan(const GlobalApp& app) {}
    // The numbering was reset or released: forget what was learnt.
    virtual void forget() {}
    // The file's type group, 0 when the name has no extension.
    virtual std::uint32_t typeGroup(const QString& name) = 0;
    // The photos group when the preview shows the name's type directly, else 0.
    virtual std::uint32_t viewableImageGroup(const QString& name) = 0;
    // The file's type folder for an entry of `fsCode`; 0 for none.
    virtual std::uint32_t typeFolder(const QString& name, int fsCode) = 0;
    // typeGroup and typeFolder of one file together.
    virtual void typeGroupAndFolder(const QString& name, int fsCode, std::uint32_t& group, std::uint32_t& folder)
    {
        group = typeGroup(name);
        folder = typeFolder(name, fsCode);
    }
};

// The file-type catalogue's filing: GetTypeGroupCode,
// GetViewableImageGroupCode and GetTypeFolderId of a result's numbering,
// with the scan's flags taken at the start of the scan.
// Final: its typeGroupAndFolder answers both from one look at the name, which
// a subclass changing one of the two would not see.
class CatalogueTypeFiling final : public TypeFiling {
public:
    explicit CatalogueTypeFiling(TypeFolderNumbering& numbering);
    ~CatalogueTypeFiling() override;
    void beginScan(const GlobalApp& app) override;
    void forget() override;
    std::uint32_t typeGroup(const QString& name) override;
    std::uint32_t viewableImageGroup(const QString& name) override;
    std::uint32_t typeFolder(const QString& name, int fsCode) override;
    void typeGroupAndFolder(const QString& name, int fsCode, std::uint32_t& group, std::uint32_t& folder) override;

private:
    std::uint32_t groupByKey(std::uint64_t key, const QString& name);
    std::uint32_t folderByKey(std::uint64_t key, const QString& name, int fsCode);

    TypeFolderNumbering& m_numbering;
    TypeFolderFlags m_flags;
    // Answers by extension (most names share a few dozen), per EntryFsCode.
    struct Answers;
    std::unique_ptr<Answers> m_answers;
};

// Photos up to this size are previewed while a scan runs.
inline constexpr std::uint64_t kRunningPreviewMaxSize = 0x200000;

// The fields of an entry's record without its links.
struct EntryFields {
    std::uint64_t size = 0;
    std::uint64_t startLocation = 0;
    std::uint64_t modifyTime = 0;
    std::uint64_t createTime = 0;
    std::uint64_t originRef = 0;
    std::uint32_t parentId = 0;
    std::uint32_t id = 0;
    std::uint32_t typeFolderId = 0;
    std::uint16_t firstSectorOffset = 0;
    std::uint8_t attributes = 0;
    std::uint8_t sectorsPerUnit = 0;
    std::uint8_t flags = 0;
    std::uint8_t treeMark = 0;
    std::uint8_t typeMark = 0;
    std::uint8_t markedInView = 0;
    std::uint8_t viewKind = 0;
    std::uint8_t deletedListMark = 0;
    std::uint8_t inDeletedList = 0;
    std::uint8_t cameraCode = 0;
    std::uint8_t opticalSession = 0;
    std::uint8_t kindBits = 0;
    std::uint8_t fsCode = 0;
    std::uint8_t extraKind = 0;

    bool isFolder() const { return attributes & kAttrFolder; }
    bool isDeleted() const { return flags & kEntryDeleted; }
};

// One entry of the store. `record` is the handle copy: the views change its
// marks, a rename its name and times.
struct FoundEntryHandle {
    EntryFields record;

    // The entry's number in the store, counted from 1 in the order added.
    std::uint32_t number() const { return m_number; }
    bool hasTreeItem() const { return m_bits & kHasItem; }
    // The name; while a scan runs, use FoundEntryStore::nameOf().
    QString name() const
    {
        const qsizetype length = m_nameLength & kNameLengthMask;
        if (m_nameLength & kLatin1Name)
            return QString::fromLatin1(static_cast<const char*>(m_name), length);
        return QString(static_cast<const QChar*>(m_name), length);
    }

private:
    friend class FoundEntryStore;
    enum Bits : std::uint8_t {
        kInList = 0x01,
        kInParentIds = 0x02,
        kInStartIndex = 0x04,
        kFiled = 0x08,
        kHasItem = 0x10,
        kInChildren = 0x20,
        kInIds = 0x40,
        kInViewChildren = 0x80,   // a group or type-folder record of the file-type view
    };
    // Names whose units are all below 256 are kept one byte a unit.
    static constexpr std::uint16_t kLatin1Name = 0x8000;
    // The entry has blocks (FoundEntryStore's extras, by entry number).
    static constexpr std::uint16_t kHasExtras = 0x4000;
    static constexpr std::uint16_t kNameLengthMask = 0x3FFF;
    const void* m_name = nullptr;
    std::uint16_t m_nameLength = 0;   // units, with kLatin1Name and kHasExtras
    std::uint8_t m_bits = 0;
    // The list copy's marks (the views change only the handle's).
    std::uint8_t m_listTreeMark = 0;
    std::uint8_t m_listTypeMark = 0;
    std::uint8_t m_listMarkedInView = 0;
    std::uint8_t m_listDeletedListMark = 0;
    std::uint8_t m_listInDeletedList = 0;
    std::uint32_t m_number = 0;
    // Links to the previous entry (by number) under the same key of an index.
    std::uint32_t m_nextSameId = 0;
    std::uint32_t m_nextSibling = 0;
    std::uint32_t m_nextInTypeFolder = 0;
};

// A copy of an entry handed to another thread (the running preview): it
// stays valid after the store is released.
struct FoundEntrySnapshot {
    FoundEntryRecord record;
    QString name;
};

// One operation on the left tree, made on the GUI thread from a batch. Items
// are named by the number of the entry they show ("node").
struct TreeOp {
    enum Kind : std::uint8_t {
        ResultRoot,     // the root item of a disk scan (CreateResultRoot)
        RootItem,       // the root item of a result whose root record exists (CreateRootItem)
        Folder,         // a folder item of the add operation
        Placeholder,    // the folder made up for a missing parent of the first entry
        FolderEntry,    // a folder item of AddFolderEntry
        Rename,         // new column-0 text of a node's item
        Expand,         // expand the folder `id` (for the tree-expansion request)
        Reset,          // the store was released: forget every node
        OpticalRoot,    // the drive item of an optical result
        OpticalItem,    // a session, track, volume, folder or audio track of an optical result
        OpticalLostFolder,   // a lost HFS folder of a disc, added after the scan
    };
    Kind kind = Folder;
    bool deleted = false;
    bool setHeaderWidth = false;   // set the first header section to 700 scaled pixels
    bool deepScanTexts = false;    // roots: show "Creating Tree" and the listing texts
    std::uint8_t fsCode = 0;
    std::uint32_t node = 0;
    std::uint32_t parentNode = 0;  // 0 for a top-level item
    std::uint32_t id = 0;
    std::uint32_t parentId = 0;
    // Optical items: the icon follows the id's range, these and `deleted`.
    std::uint8_t attributes = 0;
    std::uint8_t kindBits = 0;
    QString name;
};

struct TreeBatch {
    std::vector<TreeOp> ops;
};
using TreeBatchPtr = std::shared_ptr<const TreeBatch>;
Q_DECLARE_METATYPE(FoundEntrySnapshot)

class FoundEntryStore : public QObject, public FoundEntrySink {
    Q_OBJECT
public:
    // The settings the add operations read, read once per scan.
    struct ScanSettings {
        std::uint32_t treeExpandCount = 512;   // "TreeExpandCount", 0 or absent: 512
        std::uint32_t previewCount = 10;       // "PreviewCount", 0 or absent: 10
        bool showPreviewDuringScanning = false;
    };

    explicit FoundEntryStore(GlobalApp& app, QObject* parent = nullptr);
    ~FoundEntryStore() override;

    // The store of `app`, made on first use (GUI thread).
    static std::shared_ptr<FoundEntryStore> of(GlobalApp& app);

    // --- Add operations (the scan's worker thread) ---
    void CreateResultRoot(int scannerCode) override;
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode) override;
    bool AddFolderEntry(FoundEntryRecord& record, const QString& name) override;
    void ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name) override;
    void FlagResultRoot(std::uint8_t flags) override;
    void FlushPending() override { flushPending(); }
    // The root record of a result made by the HFS+ scanner or the loader,
    // as the whole entry list; CreateRootItem then shows and indexes it.
    void CreateRootRecord(std::uint32_t id);
    void CreateRootItem();
    // A new parent in the list copy of an entry (the optical tree).
    void setListParentId(std::uint32_t number, std::uint32_t parentId);

    // Makes a batch of the queued tree operations now (any thread).
    void flushPending();
    // The batches made since the last call, oldest first (GUI thread).
    std::vector<TreeBatchPtr> takeTreeBatches();
    // Frees every entry and empties every index; the tree gets a Reset.
    void release();
    // The per-scan reset of the results window: the AddFolderEntry counter
    // and the counters of unlisted extensions.
    void resetScanState();
    // Exchanges every entry, index and numbering with `other` (neither may
    // be filled meanwhile): a result is put aside whole and brought back.
    // Both stores queue a Reset for their trees.
    void swapContents(FoundEntryStore& other);

    // --- Settings, filing and clock ---
    // What a scan reads once at its start: the three settings and the
    // filing's scan flags. The root operations call it.
    void beginScan();
    void reloadSettings();
    void setScanSettings(const ScanSettings& settings);
    ScanSettings scanSettings() const;
    // The filing used by AddFoundEntry; the catalogue's unless a test sets another.
    void setTypeFiling(std::shared_ptr<TypeFiling> filing);
    // The result's numbering of type folders (ids, captions and families for
    // the views). Written by the add operations: read it when no scan runs.
    TypeFolderNumbering& typeFolders() { return m_typeFolders; }
    // A millisecond clock that wraps once a day (monotonic, read on the
    // worker); tests replace it.
    void setClock(std::function<int()> msecsSinceStartOfDay);

    // --- Readers (any thread; each call takes the mutex) ---
    std::size_t size() const;                         // entries, pseudo-records included
    std::size_t listSize() const;                     // entries in the list
    FoundEntryHandle* handle(std::uint32_t number) const;
    QString nameOf(const FoundEntryHandle* handle) const;
    // The handle copy / list copy as a whole record (with its blocks).
    FoundEntryRecord entryRecord(const FoundEntryHandle* handle) const;
    FoundEntryRecord listRecord(const FoundEntryHandle* handle) const;
    // The list from the head, in the order found.
    void forEachListEntry(const std::function<void(const FoundEntryRecord& listCopy, FoundEntryHandle* handle)>& fn) const;

    // The list entries from number `from` on (1 for the head), at most
    // `maxEntries` of them, with their names, appended to `out` in list
    // order; the mutex is held for this batch only. Returns the number to
    // continue from, 0 when the list's end was reached.
    struct ListedEntry {
        FoundEntryRecord listCopy;
        QString name;
    };
    std::uint32_t listEntriesFrom(std::uint32_t from, std::size_t maxEntries, std::vector<ListedEntry>& out) const;

    // EntriesById, newest first.
    std::vector<FoundEntryHandle*> entriesById(std::uint32_t id) const;
    // The entry with `id` of the file system `fsCode`, newest first.
    FoundEntryHandle* entryById(std::uint32_t id, int fsCode) const;
    // ChildrenByParentId: the entries under a parent id or type folder id.
    std::vector<FoundEntryHandle*> childrenOf(std::uint32_t key) const;
    // Every (key, entry) pair of ChildrenByParentId in one stable order: by
    // entry number, a filed file's parent pair before its type-folder pair.
    // `fn` returns false to stop; it runs under the store's mutex, so it must
    // not call the store. Returns the number of pairs visited.
    std::size_t forEachChildPair(std::size_t from,
                                 const std::function<bool(std::uint32_t key, FoundEntryHandle* entry)>& fn) const;
    // Every entry of EntriesById once, in the order added (same rule for `fn`).
    void forEachIdEntry(const std::function<void(FoundEntryHandle* entry)>& fn) const;
    // FilesByTypeFolder.
    std::vector<FoundEntryHandle*> filesInTypeFolder(std::uint32_t typeFolderId) const;
    // ParentIdsById: tree parent, and for a filed file then its type folder.
    std::vector<std::uint32_t> parentIdsById(std::uint32_t id) const;
    // ParentIdByStartLocation.
    std::vector<std::uint32_t> parentIdsByStartLocation(std::uint64_t startLocation) const;
    // TreeItemById as node numbers: nothing when the id was never entered,
    // 0 when it was entered without an item.
    std::optional<std::uint32_t> treeNodeById(std::uint32_t id) const;
    QList<std::uint32_t> typeFoldersInUse() const;
    QList<std::uint32_t> typeFoldersByGroup(std::uint32_t group) const;   // newest first
    QList<std::uint32_t> typeGroupsInUse() const;                         // in order of first use
    // Node numbers of the result's root item, of the folder the last
    // AddFolderEntry filled (NewTreeItem) and of the parent of the folder
    // item made last (LastFolderItem); 0 for none.
    std::uint32_t resultRootNode() const;
    std::uint32_t newTreeNode() const;
    std::uint32_t lastFolderNode() const;
    // Folder items made by the add operation over the life of the store.
    std::uint32_t folderItemCounter() const;

    // The translated captions used for the root and the made-up folders.
    static QString rootCaption(const GlobalApp& app, bool forResultRoot);

    // --- Optical results (the CD/DVD scan's worker thread; optical_entries.cpp) ---
    // Kinds of AddOpticalSessions.
    enum OpticalItemKind : std::uint8_t { kOpticalSession = 1, kOpticalTrack = 101, kOpticalVolume = 201 };
    // The ids given last to a session, a track and a volume (each is the id
    // of the current one); AddOpticalRoot sets them to 1, 100 and 200.
    struct OpticalCounters {
        std::int32_t session = 1;
        std::int32_t track = 100;
        std::int32_t volume = 200;
    };
    // "<product> Drive", followed by "-<label>" or "-Blank Media", from the
    // collector's current drive; empty when there is none.
    static QString opticalRootCaption(const GlobalApp& app);
    // Starts an optical result: the drive's root record (id 1) as the whole
    // entry list, its item, and the counters reset.
    void AddOpticalRoot() override;
    // A session (kind 1, "Session <number>"), data track (101, "Track
    // <number>") or volume (201, `name`) under the current session or
    // track; sets the record's id and parent id.
    void AddOpticalSessions(FoundEntryRecord& record, std::uint8_t kind, std::uint8_t number,
                            const QString& name) override;
    // A file, folder or audio track (own id of 500 or more). Returns the
    // entry's number in the store, 0 when the category filter dropped it
    // (its size and count are then taken out of the found totals).
    std::uint32_t AddOpticalEntry(FoundEntryRecord& record, const QString& name) override;
    // The same for a run of entries, under one lock.
    void AddOpticalEntries(std::span<FoundEntryRecord> records, std::span<const QString> names) override;
    void AddOpticalEntriesAside(std::span<const FoundEntryRecord> records, std::span<const QString> names) override;
    void RequestKeptPreviews() override;
    // Items for the lost HFS folders of a disc, after its scan; with
    // `reparentLost`, lost folders whose parent is not in the list go under
    // the current volume first.
    void BuildTreeFromEntryList(bool reparentLost) override;
    OpticalCounters opticalCounters() const;

    // --- The file-type view (GUI thread; type_view_records.cpp) ---
    // Enters a group or type-folder record of the view: in EntriesById under
    // its id, in ChildrenByParentId and ParentIdsById under its
    // `typeFolderId` (its parent in the view). It is not in the entry list.
    FoundEntryHandle* AddTypeViewRecord(const FoundEntryRecord& record, const QString& name);
    // The root record of the result (the one entered last under parent id
    // 0) takes `rootId`, no type folder and the type view's mark; false when
    // there is none.
    bool RetagRootForTypeView(std::uint32_t rootId);

Q_SIGNALS:
    // Batches of tree operations wait for takeTreeBatches(). Emitted on the
    // thread that made the first of them; connect with Qt::QueuedConnection.
    void treeBatchesReady();
    // A photo to preview while the scan runs, with the scanner code as mode.
    void previewRequested(const FoundEntrySnapshot& entry, int mode);
    // AddFolderEntry's progress, every 1024 folders.
    void statusMessage(bool busy);
    void searchFoldersProgress(uint value);

private:
    static constexpr std::uint32_t kNullNode = 0xFFFFFFFFu;
    // As many handles as fill one huge page, and names in blocks of one.
    static constexpr std::size_t kChunkSize = largeblock::kHugePage / sizeof(FoundEntryHandle);
    static constexpr std::size_t kNameChunkBytes = largeblock::kHugePage;

    struct Extras {
        std::shared_ptr<const HfsForkBlock> hfsForkBlock;
        std::shared_ptr<const PreviewRegion> previewRegion;
    };
    struct Pending {
        std::vector<TreeOp> ops;
        std::chrono::steady_clock::time_point since;
    };

    FoundEntryHandle& at(std::uint32_t number) const
    {
        return m_chunks[(number - 1) / kChunkSize][(number - 1) % kChunkSize];
    }
    FoundEntryHandle* newEntry(const FoundEntryRecord& record, const QString& name);
    void storeName(FoundEntryHandle& handle, const QString& name);
    void index(FoundEntryHandle& handle, std::uint8_t bits);
    void releaseLocked();
    void catchUpStartIndex() const;
    void pushOp(TreeOp op);
    bool flushDue();
    void makePlaceholderFolder(std::uint32_t id);
    std::uint32_t lostFolderNodeFor(std::uint8_t fsCode) const;
    // A folder that names itself as parent, or whose parent's chain of
    // parents leads back to it (the mutex is held).
    bool closesCycle(const FoundEntryRecord& record) const;
    // Where such a folder goes instead: the lost-folder id of its family.
    std::uint32_t lostFolderIdFor(std::uint8_t fsCode, std::uint32_t id) const;
    void restartFirstFileTimer();
    int elapsedFirstFileMs() const;
    FoundEntryRecord assemble(const FoundEntryHandle& handle, bool listCopy) const;
    // Files a new file's copy under its type folder (type group and folder
    // from the filing) and notes the folder and group in use; false when
    // the name gives no group or folder.
    bool fileByType(FoundEntryRecord& copy, const QString& name, std::uint32_t& group);
    // Under the lock: stores a copy of `record` as `storedName`, files a file
    // by type (`typeName` decides; `group` gets its group) and indexes it;
    // `hasItem` when the entry has a tree item.
    FoundEntryHandle* storeEntry(const FoundEntryRecord& record, bool folder, const QString& typeName,
                                 const QString& storedName, bool hasItem, std::uint32_t& group);
    // The same for a record that is already the store's own copy: it is
    // filed in place.
    FoundEntryHandle* storeOwnEntry(FoundEntryRecord& copy, bool folder, const QString& typeName,
                                    const QString& storedName, bool hasItem, std::uint32_t& group);
    // The running preview's test for a new file; the entry to preview, if any.
    std::optional<FoundEntrySnapshot> runningPreview(const FoundEntryHandle& handle, const QString& name,
                                                     std::uint32_t group);
    std::uint32_t makeOpticalItem(const FoundEntryRecord& record, const QString& name, std::uint32_t number);
    // AddOpticalEntry under the lock, past the category filter: the entry's
    // number (0 when nothing was stored); a running preview to show goes to
    // `preview`, and `flush` is set when the queued tree operations are due.
    // `ownCopy`: `record` is a copy the store may file in place.
    std::uint32_t addOpticalLocked(FoundEntryRecord& record, const QString& itemName,
                                   std::optional<FoundEntrySnapshot>& preview, bool& flush, bool ownCopy = false);
    // Moves the queued tree operations to the ready batches (the lock is
    // held); true when the receiver must be told.
    bool readyPendingLocked();
    // The category filter drops a file of an optical disc (its size and
    // count are taken out of the found totals).
    bool opticalFilteredOut(const FoundEntryRecord& record, const QString& itemName);
    // AddOpticalEntries, with the running previews of the run kept in
    // m_keptPreviews instead of asked for when `keepPreviews` is set.
    void addOpticalRun(std::span<const FoundEntryRecord> records, std::span<const QString> names, bool keepPreviews);
    // Asks for the running previews of optical files (through the optical
    // source's scanner), on the calling thread.
    void requestOpticalPreviews(const std::vector<FoundEntrySnapshot>& previews);

    GlobalApp& m_app;
    mutable std::mutex m_mutex;

    std::vector<largeblock::PagePtr<FoundEntryHandle>> m_chunks;
    std::uint32_t m_count = 0;
    std::uint32_t m_listCount = 0;
    std::vector<largeblock::PagePtr<char>> m_nameChunks;
    std::size_t m_nameUsed = kNameChunkBytes;   // bytes of the last block
    std::vector<Extras> m_extras;

    // The heads of the indexes (store_indexes.h); never null.
    struct Indexes;
    std::unique_ptr<Indexes> m_ix;
    // A folder is in EntriesById but not in ChildrenByParentId (a record of
    // the file-type view): the cycle check cannot rule chains out by the
    // children index alone.
    bool m_foldersOutsideChildren = false;
    // The start index is brought up to date when read (catchUpStartIndex).
    mutable std::uint32_t m_startIndexed = 0;
    // The start index's links (entry number - 1 -> the previous entry of the
    // same start), made only when that index is read.
    mutable std::vector<std::uint32_t> m_nextSameStart;
    QList<std::uint32_t> m_typeFoldersInUse;
    QHash<std::uint32_t, QList<std::uint32_t>> m_typeFoldersByGroup;
    QList<std::uint32_t> m_typeGroupsInUse;
    QHash<std::uint32_t, std::uint32_t> m_listParentOverride;
    QHash<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> m_listTimesOverride;

    bool m_hasRoot = false;
    std::uint32_t m_resultRootNode = 0;
    std::uint32_t m_newTreeNode = 0;
    std::uint32_t m_lastFolderNode = 0;
    std::uint32_t m_folderItemCounter = 0;   // over the life of the store (the run)
    std::uint32_t m_folderEntryCounter = 0;  // AddFolderEntry's, reset per scan

    ScanSettings m_settings;
    TypeFolderNumbering m_typeFolders;
    std::shared_ptr<TypeFiling> m_filing;
    std::function<int()> m_clock;
    int m_firstFileTimerStart = 0;

    Pending m_pending;
    std::vector<TreeBatchPtr> m_readyBatches;
    std::uint32_t m_addsSinceClockCheck = 0;
    OpticalCounters m_optical;
    // Running previews kept back by AddOpticalEntriesAside (under the lock);
    // the flag tells, without the lock, that some wait.
    std::vector<FoundEntrySnapshot> m_keptPreviews;
    std::atomic<bool> m_previewsKept{false};
};
