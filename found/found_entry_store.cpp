/*
 * Holds in memory the entries a scan finds and queues the matching tree operations for the GUI.
 * Handles are built in page-sized chunks and numbered from 1; names are packed into chunks of
 * their own, and lookups follow chains of entry numbers that run from newest to oldest. An add
 * needs a root: it settles the parent and name, files a file by type, stores the handle, links it
 * into the chains and queues a tree operation for a folder that gets an item. Queued operations
 * become batches, announced by one signal and collected with takeTreeBatches. One mutex guards
 * this state, and signals are emitted while it is not held.
 */
#include "found/found_entry_store.h"
#include "found/store_indexes.h"

#include "found/entry_names.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "found/entry_filing.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace entrynames;

namespace {

// Tree operations are handed over when this many are queued, or when the
// oldest has waited this long (checked every few adds); the GUI then makes
// the items a batch at a time instead of one event per folder.
constexpr std::size_t kBatchOps = 512;
constexpr auto kBatchAge = std::chrono::milliseconds(50);
constexpr std::uint32_t kClockCheckEvery = 64;
// 24 * 60 * 60 * 1000. The clock's fold in the constructor and the midnight correction in
// elapsedFirstFileMs both use it, so a clock set from outside has to wrap at the same value.
constexpr int kMsecsPerDay = 86'400'000;

// Copies the fields a handle keeps in place. The two shared blocks, hfsForkBlock and
// previewRegion, are left out because newEntry puts them in m_extras. assemble is the reverse, so
// a field added here must be added there too or readers get its default.
EntryFields fieldsOf(const FoundEntryRecord& r)
{
    EntryFields f;
    f.size = r.size;
    f.startLocation = r.startLocation;
    f.modifyTime = r.modifyTime;
    f.createTime = r.createTime;
    f.originRef = r.originRef;
    f.parentId = r.parentId;
    f.id = r.id;
    f.typeFolderId = r.typeFolderId;
    f.firstSectorOffset = r.firstSectorOffset;
    f.attributes = r.attributes;
    f.sectorsPerUnit = r.sectorsPerUnit;
    f.flags = r.flags;
    f.treeMark = r.treeMark;
    f.typeMark = r.typeMark;
    f.markedInView = r.markedInView;
    f.viewKind = r.viewKind;
    f.deletedListMark = r.deletedListMark;
    f.inDeletedList = r.inDeletedList;
    f.cameraCode = r.cameraCode;
    f.opticalSession = r.opticalSession;
    f.kindBits = r.kindBits;
    f.fsCode = r.fsCode;
    f.extraKind = r.extraKind;
    return f;
}

// A scanner code without a filing row gives false, so its files never raise a preview request.
bool previewsScanner(int scannerCode)
{
    const std::optional<found::EntryFiling> row = found::filingForScanner(scannerCode);
    return row && row->previewsWhileScanning;
}

} // namespace

namespace {

// The extension of a name as a cache key: up to eight Latin-1 units packed
// into 64 bits, 0 when the name cannot be cached (no extension, blanks around
// it that the catalogue would trim, a longer or non-Latin-1 extension).
std::uint64_t extensionKey(const QString& name)
{
    const qsizetype size = name.size();
    if (size == 0)
        return 0;
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    if (QChar::isSpace(units[0]) || QChar::isSpace(units[size - 1]))
        return 0;
    // An extension of at most eight units has its dot among the last nine.
    const qsizetype stop = std::max<qsizetype>(0, size - 9);
    // The walk needs a signed index: with no dot in a name of up to nine units it ends at -1, one
    // below stop, which the test after the loop recognises. In a name of 20 units stop is 11, and
    // a dot there leaves units 12 to 19, exactly eight.
    qsizetype dot = size - 1;
    while (dot >= stop && units[dot] != u'.')
        --dot;
    if (dot < stop)
        return 0;
    // Each unit shifts the earlier ones up by a byte: "photo.jpg" gives 0x6A7067. Case is kept, so
    // "photo.JPG" gives 0x4A5047 and is cached separately.
    std::uint64_t key = 0;
    for (qsizetype i = dot + 1; i < size; ++i) {
        const char16_t c = units[i];
        if (c == 0 || c > 0xFF)
            return 0;
        key = (key << 8) | c;
    }
    // No unit is 0, so keys of different extensions differ; an empty
    // extension gives 0 and is not cached.
    return key;
}

// The last answers for a few dozen extensions, in front of the full map:
// a scan asks for the same few extensions hundreds of thousands of times.
struct AnswerMemo {
    struct Slot {
        std::uint64_t key = 0;   // 0: empty (no extension is cached as 0)
        std::uint32_t value = 0;
    };
    std::array<Slot, 64> slots{};

    // The multiplication mixes the key into the top bits and the shift by 58 keeps six of them,
    // giving 0 to 63 for the 64 slots; a change to the array's size needs a matching shift.
    // Different keys can share a slot, so callers compare the key before using the value and
    // simply overwrite the slot on a mismatch.
    Slot& slotFor(std::uint64_t key) { return slots[(key * 0x9E3779B97F4A7C15ULL) >> 58]; }
};

} // namespace

// Answers are sought from the cheapest level to the dearest: the last file's pair, then the memo
// slots, then the hash maps. Groups depend on the extension alone, folders also on the file system
// code, hence one memo and one map for each code from 0 to 5. The default state of every member
// means empty, which lets forget() reset the lot by assignment.
struct CatalogueTypeFiling::Answers {
    // The last file's answers: the files of a folder mostly share their
    // extension.
    struct Last {
        std::uint64_t key = 0;   // 0: none
        int fsCode = -1;
        std::uint32_t group = 0, folder = 0;
    } last;
    AnswerMemo groupMemo;
    AnswerMemo viewableMemo;
    // Must have as many elements as folders below: folderByKey checks the code against the size of
    // folders and then indexes both arrays with it.
    std::array<AnswerMemo, 6> folderMemo;
    QHash<std::uint64_t, std::uint32_t> groups;
    std::array<QHash<std::uint64_t, std::uint32_t>, 6> folders;
};

CatalogueTypeFiling::CatalogueTypeFiling(TypeFolderNumbering& numbering)
    : m_numbering(numbering), m_answers(std::make_unique<Answers>())
{
}

// Defined here because Answers is a complete type only in this file, and deleting it through its
// owning pointer needs the complete type.
CatalogueTypeFiling::~CatalogueTypeFiling() = default;

void CatalogueTypeFiling::beginScan(const GlobalApp& app)
{
    // The flags are read once and hold for the whole scan. Cached folders were worked out with the
    // earlier flags, so they have to be dropped along with them.
    m_flags = typeFolderFlagsOf(app);
    forget();
}

void CatalogueTypeFiling::forget()
{
    *m_answers = Answers{};
}

std::uint32_t CatalogueTypeFiling::typeGroup(const QString& name)
{
    return groupByKey(extensionKey(name), name);
}

std::uint32_t CatalogueTypeFiling::typeFolder(const QString& name, int fsCode)
{
    return folderByKey(extensionKey(name), name, fsCode);
}

void CatalogueTypeFiling::typeGroupAndFolder(const QString& name, int fsCode, std::uint32_t& group,
                                             std::uint32_t& folder)
{
    // Both answers are kept by extension: the name is looked at once.
    const std::uint64_t key = extensionKey(name);
    Answers::Last& last = m_answers->last;
    // The code is compared as well as the key, since the same extension can lead to another folder
    // under another file system code.
    if (key != 0 && key == last.key && fsCode == last.fsCode) {
        group = last.group;
        folder = last.folder;
        return;
    }
    group = groupByKey(key, name);
    folder = folderByKey(key, name, fsCode);
    // Kept only where both answers are memos (see folderByKey).
    if (key != 0 && fsCode >= 0 && fsCode < static_cast<int>(m_answers->folders.size()))
        last = {key, fsCode, group, folder};
}

std::uint32_t CatalogueTypeFiling::groupByKey(std::uint64_t key, const QString& name)
{
    // Key 0 must leave before the memo is looked at: an empty slot also has key 0 and would answer
    // with its value 0.
    if (key == 0)
        return GetTypeGroupCode(name);
    AnswerMemo::Slot& memo = m_answers->groupMemo.slotFor(key);
    if (memo.key == key)
        return memo.value;
    auto it = m_answers->groups.constFind(key);
    if (it == m_answers->groups.cend())
        it = m_answers->groups.insert(key, GetTypeGroupCode(name));
    // Refills the slot whatever it held before. An extension pushed out of its slot is still in
    // the map, so its next lookup costs a hash search and not a new question to the catalogue.
    memo = {key, *it};
    return *it;
}

std::uint32_t CatalogueTypeFiling::viewableImageGroup(const QString& name)
{
    // Asked for every file while the preview runs during a scan: answered
    // by extension, as the groups are.
    const std::uint64_t key = extensionKey(name);
    if (key == 0)
        return GetViewableImageGroupCode(name);
    // There is no map behind this memo: when two extensions share a slot and alternate, each
    // change asks the catalogue again. Only the speed depends on it, not the answer.
    AnswerMemo::Slot& memo = m_answers->viewableMemo.slotFor(key);
    if (memo.key != key)
        memo = {key, GetViewableImageGroupCode(name)};
    return memo.value;
}

std::uint32_t CatalogueTypeFiling::folderByKey(std::uint64_t key, const QString& name, int fsCode)
{
    // Names without a usable key and codes outside 0 to 5 go straight to the numbering on every
    // call. The range test also guards the array indexing below.
    if (key == 0 || fsCode < 0 || fsCode >= static_cast<int>(m_answers->folders.size()))
        return m_numbering.GetTypeFolderId(name, fsCode, m_flags);
    // The numbering gives an extension the same folder until its tables are
    // reset, which forget() follows.
    const auto fs = static_cast<std::size_t>(fsCode);
    AnswerMemo::Slot& memo = m_answers->folderMemo[fs].slotFor(key);
    if (memo.key == key)
        return memo.value;
    QHash<std::uint64_t, std::uint32_t>& folders = m_answers->folders[fs];
    auto it = folders.constFind(key);
    if (it == folders.cend())
        it = folders.insert(key, m_numbering.GetTypeFolderId(name, fsCode, m_flags));
    memo = {key, *it};
    return *it;
}

FoundEntryStore::FoundEntryStore(GlobalApp& app, QObject* parent)
    : QObject(parent), m_app(app), m_ix(std::make_unique<Indexes>()),
      m_filing(std::make_shared<CatalogueTypeFiling>(m_typeFolders))
{
    // Qt has to know the type by name to carry it in a queued signal, as when previewRequested
    // crosses from the scanning thread to another one.
    qRegisterMetaType<FoundEntrySnapshot>("FoundEntrySnapshot");
    // A monotonic clock folded into one day: the timer only measures how
    // long ago the first file came, so it needs no local time; reading it
    // never goes through tzset and the process-wide time-zone state that the
    // GUI thread's clocks reload at the same time.
    m_clock = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The remainder lies within 0 to 86,399,999 and so fits an int; a count of 90,000,000 ms
        // becomes 3,600,000. elapsedFirstFileMs makes up for the jump back to 0.
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % kMsecsPerDay);
    };
    reloadSettings();
}

FoundEntryStore::~FoundEntryStore() = default;

std::shared_ptr<FoundEntryStore> FoundEntryStore::of(GlobalApp& app)
{
    // Created on the first request and then shared through the app object. No QObject parent is
    // given, because a parent would delete the store as well as the shared pointer.
    if (!app.store.FoundEntries)
        app.store.FoundEntries = std::make_shared<FoundEntryStore>(app);
    return app.store.FoundEntries;
}

// ---------------------------------------------------------------------------
// Settings, filing, clock

void FoundEntryStore::beginScan()
{
    // Runs before the lock is taken, since it ends in setScanSettings, which locks the mutex
    // itself.
    reloadSettings();
    std::lock_guard lock(m_mutex);
    if (m_filing)
        m_filing->beginScan(m_app);
}

void FoundEntryStore::reloadSettings()
{
    platform::SettingsStore& settings = platform::settings();
    ScanSettings s;
    bool ok = false;
    // The value is read as 64 bits and cut to 32 before the test for zero, so 4294967296 becomes 0
    // and falls back to 512. A missing or unreadable value falls back the same way.
    const auto expand = static_cast<std::uint32_t>(settings.productValue(QStringLiteral("TreeExpandCount")).toLongLong(&ok));
    s.treeExpandCount = ok && expand != 0 ? expand : 512;
    const auto preview = settings.productValue(QStringLiteral("PreviewCount")).toUInt(&ok);
    s.previewCount = ok && preview != 0 ? preview : 10;
    s.showPreviewDuringScanning = platform::settingAsBool(settings.userValue(QStringLiteral("ShowPreviewDuringScanning")));
    setScanSettings(s);
}

void FoundEntryStore::setScanSettings(const ScanSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    // Both counts are used as divisors, in AddFoundEntry and runningPreview, so zero must never
    // get into m_settings. This check covers settings that did not come through reloadSettings.
    if (m_settings.treeExpandCount == 0)
        m_settings.treeExpandCount = 512;
    if (m_settings.previewCount == 0)
        m_settings.previewCount = 10;
}

FoundEntryStore::ScanSettings FoundEntryStore::scanSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// A null filing is allowed: files are then stored without a type folder and give no running
// preview. A new filing is not started here; it gets its beginScan call with the next scan the
// store begins.
void FoundEntryStore::setTypeFiling(std::shared_ptr<TypeFiling> filing)
{
    std::lock_guard lock(m_mutex);
    m_filing = std::move(filing);
}

// The function is called without a test for emptiness and while the mutex is held. It should count
// from 0 to 86,399,999 and be set before the first file, because a start time taken from the
// previous clock is not converted.
void FoundEntryStore::setClock(std::function<int()> msecsSinceStartOfDay)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(msecsSinceStartOfDay);
}

// Returns false and leaves the record as it was when the filing gives no group or no folder; group
// may still be set then. On success the type folder is in the record before it is stored, which
// index() relies on when it links a filed entry.
bool FoundEntryStore::fileByType(FoundEntryRecord& copy, const QString& name, std::uint32_t& group)
{
    std::uint32_t typeFolder = 0;
    group = 0;
    if (m_filing)
        m_filing->typeGroupAndFolder(name, copy.fsCode, group, typeFolder);
    if (group == 0 || typeFolder == 0)
        return false;
    copy.viewKind = 3;
    copy.typeFolderId = typeFolder;
    copy.typeMark = kMarked;
    // Files mostly come in runs of one type: the folder and group added last
    // are looked at before the lists are searched.
    const auto inUse = [](const QList<std::uint32_t>& list, std::uint32_t value) {
        return (!list.isEmpty() && list.constLast() == value) || list.contains(value);
    };
    // A type folder is entered under the group of the first file that used it. The overall list
    // grows at its end, while the list of a group has its newest folder in front.
    if (!inUse(m_typeFoldersInUse, typeFolder)) {
        m_typeFoldersInUse.append(typeFolder);
        m_typeFoldersByGroup[group].prepend(typeFolder);
    }
    if (!inUse(m_typeGroupsInUse, group))
        m_typeGroupsInUse.append(group);
    return true;
}

// Decides whether a file just stored is shown as a running preview. The cheap tests come first and
// the question about the name's type last. The caller holds the mutex, and the snapshot is a copy,
// so it can be emitted after the lock is released.
std::optional<FoundEntrySnapshot> FoundEntryStore::runningPreview(const FoundEntryHandle& h, const QString& name,
                                                                   std::uint32_t group)
{
    if (!m_settings.showPreviewDuringScanning || group == 0 || h.record.size > kRunningPreviewMaxSize || !m_filing ||
        m_filing->viewableImageGroup(name) != kTypeGroupPhotos)
        return std::nullopt;
    // Whole seconds since the first file; during the first second there is no preview.
    const int seconds = elapsedFirstFileMs() / 1000;
    if (seconds == 0)
        return std::nullopt;
    const int t = seconds % 3600;
    std::optional<FoundEntrySnapshot> preview;
    // With a count of 10, a picture stored 30.4 s after the start qualifies (30 % 10 is 0) and one
    // at 25.3 s does not. Every suitable picture in a matching second gives a snapshot, not just
    // the first.
    if (static_cast<std::uint32_t>(t % 60) % m_settings.previewCount == 0)
        preview = FoundEntrySnapshot{assemble(h, false), name};
    // From 1,800 to 1,859 s, t / 60 is 30 and the count starts again from zero. That takes a
    // suitable picture arriving in that minute; without one, the remainder by 3600 brings the next
    // chance an hour later.
    if (t / 60 == 30)
        restartFirstFileTimer();
    return preview;
}

void FoundEntryStore::restartFirstFileTimer()
{
    m_firstFileTimerStart = m_clock();
}

int FoundEntryStore::elapsedFirstFileMs() const
{
    // A start at 86,399,000 and a reading of 500 differ by -86,398,500; adding a day gives the
    // true 1,500 ms. One wrap can be corrected, so a span longer than a day reads as its
    // remainder.
    int elapsed = m_clock() - m_firstFileTimerStart;
    if (elapsed < 0)
        elapsed += kMsecsPerDay;
    return elapsed;
}

// ---------------------------------------------------------------------------
// Entries, names, indexes

namespace {

// Whether every unit of a name is below 256, eight units a step where SSE2
// is there (every x86-64 processor has it).
bool allBelow256(const char16_t* units, std::size_t length)
{
    // Ors the units together and looks at the result once, because a high bit set in one unit
    // survives every or. For 11 units the vector loop covers 0 to 7 and the overlapping load 3 to
    // 10; a shorter run than eight goes through the plain loop, since such a load would start
    // before the name.
    std::size_t i = 0;
#if defined(__SSE2__)
    if (length >= 8) {
        __m128i any = _mm_setzero_si128();
        for (; i + 8 <= length; i += 8)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)));
        // The last eight units, overlapping the step before.
        if (i < length)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + length - 8)));
        // After the shift a lane is zero only if none of its units had a high byte. All eight
        // lanes equal to zero set all 16 mask bits; a single unit of 0x0142 leaves a 1 in its lane
        // and the test fails.
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(any, 8), _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    char16_t rest = 0;
    for (; i < length; ++i)
        rest |= units[i];
    return rest < 0x100;
}

// Units all below 256 to one byte each, sixteen a step with SSE2 (the
// saturating pack keeps every such unit as it is).
void narrowUnits(char* dest, const char16_t* units, std::size_t length)
{
    // Writes exactly length bytes and no terminator. Nothing outside that range may be touched,
    // because names lie next to each other in a chunk. The units must have passed allBelow256; the
    // pack would turn larger ones into other characters.
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto sixteen = [&](std::size_t at) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), _mm_packus_epi16(low, high));
    };
    const auto eight = [&](std::size_t at) {
        const __m128i units8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + at), _mm_packus_epi16(units8, units8));
    };
    // The last step overlaps the one before (it writes the same bytes
    // again) rather than going unit by unit.
    if (length >= 16) {
        // For 20 units the loop writes bytes 0 to 15 and the last step bytes 4 to 19.
        for (; i + 16 <= length; i += 16)
            sixteen(i);
        if (i < length)
            sixteen(length - 16);
        return;
    }
    if (length >= 8) {
        // For 8 to 15 units two half steps are enough: with 11 they write bytes 0 to 7 and 3 to
        // 10, with 8 the same bytes twice.
        eight(0);
        eight(length - 8);
        return;
    }
#endif
    for (; i < length; ++i)
        dest[i] = static_cast<char>(units[i]);
}

} // namespace

// Builds the next handle in place and returns null once the limit is reached. The handle is in no
// chain until index() is called. Handles do not move as the store grows, so pointers to them last
// until the contents are released; the caller holds the mutex.
FoundEntryHandle* FoundEntryStore::newEntry(const FoundEntryRecord& record, const QString& name)
{
    if (m_count >= limits::kMaxFoundEntries)
        return nullptr;
    // True for the very first entry too, as the count is then 0, so the chunk exists before at()
    // is asked for a place in it.
    if (m_count % kChunkSize == 0) {
        // A whole huge page: the handles alone stop a few bytes short of
        // one, and a block under a huge page would come from the heap, not
        // aligned and faulted in 4 KiB at a time.
        largeblock::PagePtr<FoundEntryHandle> page(static_cast<FoundEntryHandle*>(largeblock::takePage()));
        m_chunks.push_back(std::move(page));
    }
    // Raised before at() is called, because entry numbers start at 1; 0 marks the end of a chain
    // and the absence of an entry.
    ++m_count;
    FoundEntryHandle& h = *new (&at(m_count)) FoundEntryHandle;
    h.record = fieldsOf(record);
    h.m_number = m_count;
    // The marks are kept a second time for the list copy. assemble takes them from here for list
    // readers and from the record for the others, so later changes to the record's marks do not
    // show in the list.
    h.m_listTreeMark = record.treeMark;
    h.m_listTypeMark = record.typeMark;
    h.m_listMarkedInView = record.markedInView;
    h.m_listDeletedListMark = record.deletedListMark;
    h.m_listInDeletedList = record.inDeletedList;
    // The two blocks go to a side table, so entries without them pay nothing for it. The index
    // kept is the size after the append, counting from 1, and assemble takes 1 off again.
    if (record.hfsForkBlock || record.previewRegion) {
        m_extras.push_back({record.hfsForkBlock, record.previewRegion});
        m_ix->extrasOf.exchange(m_count, static_cast<std::uint32_t>(m_extras.size()));
        // Has to be set before storeName, which carries this bit over while it writes the length
        // and the other flag.
        h.m_nameLength = FoundEntryHandle::kHasExtras;
    }
    storeName(h, name);
    return &h;
}

// Copies the name into the current name chunk, one byte a unit where that loses nothing and UTF-16
// otherwise. Names longer than kMaxNameUnits are cut. It serves renames too: the new name takes
// new space, and the old bytes stay unused until the chunks are released.
void FoundEntryStore::storeName(FoundEntryHandle& handle, const QString& name)
{
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(name.size()), static_cast<std::size_t>(kMaxNameUnits));
    const std::uint16_t extras = handle.m_nameLength & FoundEntryHandle::kHasExtras;
    if (length == 0) {
        handle.m_name = nullptr;
        handle.m_nameLength = extras;
        return;
    }
    const auto* units = reinterpret_cast<const char16_t*>(name.utf16());
    const bool latin1 = allBelow256(units, length);
    const std::size_t bytes = latin1 ? length : length * sizeof(char16_t);
    // UTF-16 names begin at an even offset: 7 used bytes give 8, and 8 stay 8. One-byte names need
    // no alignment and follow directly.
    std::size_t at = latin1 ? m_nameUsed : (m_nameUsed + 1) & ~std::size_t{1};
    // A name never spans two chunks; what is left of the old one stays unused. An emptied store
    // has m_nameUsed at the full chunk size, so its first name lands here and back() below always
    // has a chunk.
    if (at + bytes > kNameChunkBytes) {
        largeblock::PagePtr<char> page(static_cast<char*>(largeblock::takePage()));
        m_nameChunks.push_back(std::move(page));
        at = 0;
    }
    char* dest = m_nameChunks.back().get() + at;
    if (latin1) {
        narrowUnits(dest, units, length);
    } else {
        std::memcpy(dest, units, bytes);
    }
    m_nameUsed = at + bytes;
    handle.m_name = dest;
    handle.m_nameLength = static_cast<std::uint16_t>(length | extras | (latin1 ? FoundEntryHandle::kLatin1Name : 0));
}

// Puts the entry at the head of each chosen chain: the former head becomes its successor. If entry
// 3 has id 5 and entry 9 arrives with the same id, the head becomes 9 and 9 points to 3. A bit may
// be entered only once for an entry, else it could point to itself and a walk would not end. The
// keys are read now, so id, parent and type folder must be final.
void FoundEntryStore::index(FoundEntryHandle& h, std::uint8_t bits)
{
    h.m_bits |= bits;
    const std::uint32_t n = h.m_number;
    if (bits & FoundEntryHandle::kInIds) {
        h.m_nextSameId = m_ix->idHead.exchange(h.record.id, n);
        // closesCycle takes an empty child chain to mean that nobody names a folder as parent. A
        // folder known by id but absent from the child chains breaks that shortcut, so the flag
        // turns it off until the store is emptied.
        if (!(bits & FoundEntryHandle::kInChildren) && h.record.isFolder())
            m_foldersOutsideChildren = true;
    }
    if (bits & FoundEntryHandle::kInChildren)
        h.m_nextSibling = m_ix->childHead.exchange(h.record.parentId, n);
    if (bits & FoundEntryHandle::kFiled)
        h.m_nextInTypeFolder = m_ix->typeFolderHead.exchange(h.record.typeFolderId, n);
    // A record of the file-type view is never a tree child, so it links
    // its siblings there through the same field.
    if (bits & FoundEntryHandle::kInViewChildren)
        h.m_nextSibling = m_ix->viewChildHead.exchange(h.record.typeFolderId, n);
    if (bits & FoundEntryHandle::kInList)
        ++m_listCount;
}

void FoundEntryStore::catchUpStartIndex() const
{
    // Entered in the order added, so each key's chain is newest first as if
    // it had been kept all along.
    m_nextSameStart.resize(m_count, 0);
    for (std::uint32_t n = m_startIndexed + 1; n <= m_count; ++n) {
        FoundEntryHandle& h = at(n);
        if (h.m_bits & FoundEntryHandle::kInStartIndex)
            m_nextSameStart[n - 1] = m_ix->startHead.exchange(h.record.startLocation, n);
    }
    m_startIndexed = m_count;
}

// Empties the result but leaves settings, filing and clock in place. The caller holds the mutex
// and flushes after unlocking. Pointers to handles are no longer valid afterwards.
void FoundEntryStore::releaseLocked()
{
    m_chunks.clear();
    m_count = 0;
    m_listCount = 0;
    m_nameChunks.clear();
    // Marks the missing chunk as full, which makes the next storeName take a new one.
    m_nameUsed = kNameChunkBytes;
    m_foldersOutsideChildren = false;
    m_extras.clear();
    m_ix->clear();
    m_startIndexed = 0;
    m_nextSameStart.clear();
    m_nextSameStart.shrink_to_fit();
    m_typeFoldersInUse.clear();
    m_typeFoldersByGroup.clear();
    m_typeGroupsInUse.clear();
    m_listParentOverride.clear();
    m_listTimesOverride.clear();
    // The numbering starts afresh, so folder numbers remembered by the filing would be wrong;
    // forget() must follow the clearing.
    m_typeFolders.clearTables();
    if (m_filing)
        m_filing->forget();
    m_hasRoot = false;
    m_resultRootNode = 0;
    m_newTreeNode = 0;
    m_lastFolderNode = 0;
    // Queued behind the operations still pending, so the receiver handles those first and then
    // drops its items before the operations of the next result.
    TreeOp reset;
    reset.kind = TreeOp::Reset;
    pushOp(std::move(reset));
}

void FoundEntryStore::release()
{
    {
        std::lock_guard lock(m_mutex);
        releaseLocked();
    }
    flushPending();
}

void FoundEntryStore::swapContents(FoundEntryStore& other)
{
    // Leaving here also avoids locking the same mutex twice below.
    if (&other == this)
        return;
    {
        // Takes both mutexes together, so two stores swapped in opposite directions by two threads
        // do not block each other. Handle pointers go along with the contents, while settings,
        // filing, clock, timer start and queued batches stay with their store.
        std::scoped_lock lock(m_mutex, other.m_mutex);
        using std::swap;
        swap(m_chunks, other.m_chunks);
        swap(m_count, other.m_count);
        swap(m_listCount, other.m_listCount);
        swap(m_nameChunks, other.m_nameChunks);
        swap(m_nameUsed, other.m_nameUsed);
        swap(m_extras, other.m_extras);
        swap(m_ix, other.m_ix);
        swap(m_foldersOutsideChildren, other.m_foldersOutsideChildren);
        swap(m_startIndexed, other.m_startIndexed);
        swap(m_nextSameStart, other.m_nextSameStart);
        swap(m_typeFoldersInUse, other.m_typeFoldersInUse);
        swap(m_typeFoldersByGroup, other.m_typeFoldersByGroup);
        swap(m_typeGroupsInUse, other.m_typeGroupsInUse);
        swap(m_listParentOverride, other.m_listParentOverride);
        swap(m_listTimesOverride, other.m_listTimesOverride);
        swap(m_hasRoot, other.m_hasRoot);
        swap(m_resultRootNode, other.m_resultRootNode);
        swap(m_newTreeNode, other.m_newTreeNode);
        swap(m_lastFolderNode, other.m_lastFolderNode);
        swap(m_folderItemCounter, other.m_folderItemCounter);
        swap(m_folderEntryCounter, other.m_folderEntryCounter);
        swap(m_typeFolders, other.m_typeFolders);
        swap(m_optical, other.m_optical);
        // What the filings learnt belongs to the entries they filed.
        for (FoundEntryStore* s : {this, &other}) {
            if (s->m_filing)
                s->m_filing->forget();
            TreeOp reset;
            reset.kind = TreeOp::Reset;
            s->pushOp(std::move(reset));
        }
    }
    flushPending();
    other.flushPending();
}

// Prepares the counters for another scan without removing entries. The filing's remembered folders
// go too, as they came from the numbering whose counters are reset here.
void FoundEntryStore::resetScanState()
{
    std::lock_guard lock(m_mutex);
    m_folderEntryCounter = 0;
    m_typeFolders.resetCounters();
    if (m_filing)
        m_filing->forget();
}

// ---------------------------------------------------------------------------
// Batches of tree operations

void FoundEntryStore::pushOp(TreeOp op)
{
    // The time is taken for the first operation only, so the age tested in flushDue is that of the
    // oldest one.
    if (m_pending.ops.empty())
        m_pending.since = std::chrono::steady_clock::now();
    m_pending.ops.push_back(std::move(op));
}

// Only reports that a hand-over is due; the caller flushes after releasing the mutex. The number
// of operations is tested at each call, the clock at one call in 64, so a small batch can wait
// longer than its age limit when adds are slow.
bool FoundEntryStore::flushDue()
{
    if (m_pending.ops.empty())
        return false;
    if (m_pending.ops.size() >= kBatchOps)
        return true;
    if (++m_addsSinceClockCheck < kClockCheckEvery)
        return false;
    m_addsSinceClockCheck = 0;
    return std::chrono::steady_clock::now() - m_pending.since >= kBatchAge;
}

bool FoundEntryStore::readyPendingLocked()
{
    if (m_pending.ops.empty())
        return false;
    auto batch = std::make_shared<TreeBatch>();
    batch->ops.swap(m_pending.ops);
    m_addsSinceClockCheck = 0;
    m_readyBatches.push_back(std::move(batch));
    // True only when the list was empty before. If two batches become ready before the receiver
    // comes, the first gives a notice and the second is taken along with it.
    return m_readyBatches.size() == 1;
}

void FoundEntryStore::flushPending()
{
    // The signal goes out after the inner block has released the mutex, because a directly
    // connected receiver would call takeTreeBatches, which locks it.
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = readyPendingLocked();
    }
    // One notice while batches wait; the receiver takes them all.
    if (first)
        Q_EMIT treeBatchesReady();
}

std::vector<TreeBatchPtr> FoundEntryStore::takeTreeBatches()
{
    std::lock_guard lock(m_mutex);
    std::vector<TreeBatchPtr> out;
    // Leaves the ready list empty, which is what makes the next batch announce itself again.
    // Batches come in the order they were queued and have to be applied in that order, since later
    // operations refer to nodes of earlier ones.
    out.swap(m_readyBatches);
    return out;
}

// ---------------------------------------------------------------------------
// Roots

QString FoundEntryStore::rootCaption(const GlobalApp& app, bool forResultRoot)
{
    // The answer when the current drive gives no name: a translated "Root" for the result root, an
    // empty string for the root item.
    const QString none = forResultRoot ? resultsText(QT_TRANSLATE_NOOP("ScanResults", "Root")) : QString();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node)
        return none;
    switch (node->kind) {
    case kImageFixedDisk:
    case kImageVolume:
    case kImageOptical:
    case kImageRemovableDisk:
    case kImageInnerVolume:
        return node->name;
    case kVolume:
    case kLostVolumeQuick:
    case kLostVolumeDeep:
    case kImageLostVolumeQuick:
    case kImageLostVolumeDeep:
    case kRaidVolume:
    case kReaderVolume18:
    case kReaderVolume19:
    case kExtPartition:
    case kMacVolume:
        if (!node->volume)
            return none;
        // remove() edits its string, so it works on a copy of the path. A label "DATA" with the
        // path "C:\" gives "DATA (C:)".
        return node->volume->label + QStringLiteral(" (") + QString(node->volume->rootPath).remove(u'\\') +
               QStringLiteral(")");
    case kFixedDisk:
        // The disk's title as the pages show it: model and serial, else its
        // device (and a loop device's image file).
        if (!node->disk || (!node->disk->identity && node->disk->deviceName.isEmpty()))
            return none;
        return DiskTitle(*node->disk, resultsText(QT_TRANSLATE_NOOP("ScanResults", "Untitled Disk")));
    default:
        return none;
    }
}

// Starts a result with a root that is indexed and shown at once. Existing entries are released
// first, so the root becomes number 1 and its operation follows the reset in the queue. A scanner
// without a filing row, or one that reads an optical source, leaves the root's id and code at
// their defaults.
void FoundEntryStore::CreateResultRoot(int scannerCode)
{
    beginScan();
    const QString caption = rootCaption(m_app, true);
    {
        std::lock_guard lock(m_mutex);
        if (m_count != 0)
            releaseLocked();   // a root starts the result afresh
        FoundEntryRecord root;
        // The disc scanner names its root through the optical operations.
        const std::optional<found::EntryFiling> row = found::filingForScanner(scannerCode);
        if (row && !row->readsOpticalSource) {
            root.id = row->rootId;
            root.fsCode = row->entryCode;
        }
        root.attributes = kAttrFolder;
        root.treeMark = kMarked;
        FoundEntryHandle* h = newEntry(root, caption);
        index(*h, FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInChildren |
                      FoundEntryHandle::kHasItem);
        m_hasRoot = true;
        m_resultRootNode = h->m_number;
        // Folders naming this id as their parent find the root's item through this map; without
        // the entry AddFoundEntry would give them no item.
        m_ix->treeNodeById.exchange(root.id, h->m_number);

        const bool deep = m_app.scan.DeepScanFlag.load() != 0;
        if (deep)
            m_app.scan.ResultRootCreated = 1;
        TreeOp op;
        op.kind = TreeOp::ResultRoot;
        op.node = h->m_number;
        op.id = root.id;
        op.parentId = 0;
        op.fsCode = root.fsCode;
        op.name = caption;
        op.deepScanTexts = deep;
        pushOp(std::move(op));
    }
    flushPending();
}

void FoundEntryStore::FlagResultRoot(std::uint8_t flags)
{
    std::lock_guard lock(m_mutex);
    // Does nothing after CreateRootRecord alone, because the root has no node until CreateRootItem
    // runs.
    if (m_hasRoot && m_resultRootNode != 0)
        at(m_resultRootNode).record.flags |= flags;
}

// First half of a root made in two steps: the record goes into the list only, without a name,
// index entry or tree item. Entries can be added from here on, since m_hasRoot is set.
// CreateRootItem completes it and flushes a reset queued here.
void FoundEntryStore::CreateRootRecord(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    if (m_count != 0)
        releaseLocked();
    FoundEntryRecord root;
    root.id = id;
    root.attributes = kAttrFolder;
    root.treeMark = kMarked;
    FoundEntryHandle* h = newEntry(root, QString());
    index(*h, FoundEntryHandle::kInList);
    m_hasRoot = true;
}

void FoundEntryStore::CreateRootItem()
{
    beginScan();
    const QString caption = rootCaption(m_app, false);
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasRoot)
            return;
        // CreateRootRecord begins with an empty store, so its record is number 1. This step may
        // run once per root, because indexing the head again could link it to itself, and it
        // belongs before other entries, as the chains are read as newest first.
        FoundEntryHandle& head = at(1);
        storeName(head, caption);
        // The head is in the list already; now it is also indexed.
        index(head, FoundEntryHandle::kInIds | FoundEntryHandle::kInParentIds | FoundEntryHandle::kInChildren |
                        FoundEntryHandle::kHasItem);
        m_ix->treeNodeById.exchange(head.record.id, head.m_number);
        m_newTreeNode = head.m_number;
        m_resultRootNode = head.m_number;

        const bool deep = m_app.scan.DeepScanFlag.load() != 0;
        if (deep)
            m_app.scan.ResultRootCreated = 1;
        TreeOp op;
        op.kind = TreeOp::RootItem;
        op.node = head.m_number;
        op.id = head.record.id;
        op.parentId = head.record.parentId;
        op.fsCode = head.record.fsCode;
        op.name = caption;
        op.deepScanTexts = deep;
        pushOp(std::move(op));
    }
    flushPending();
}

// ---------------------------------------------------------------------------
// Adding entries

void FoundEntryStore::makePlaceholderFolder(std::uint32_t id)
{
    // Without a result root there is no item to hang the placeholder under.
    if (m_resultRootNode == 0)
        return;   // no tree yet
    FoundEntryRecord folder;
    folder.id = id;
    folder.parentId = ReservedFolderId::kRootFat;
    folder.startLocation = 1;
    folder.attributes = kAttrFolder;
    const QString name = resultsText(QT_TRANSLATE_NOOP("ScanResults", "Folder")) + u' ' + QString::number(id);
    FoundEntryHandle* h = newEntry(folder, name);
    if (!h)
        return;
    // The placeholder counts as a folder item, so it uses up one of the early ones that set the
    // header width in AddFoundEntry.
    ++m_folderItemCounter;
    index(*h, FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInParentIds |
                  FoundEntryHandle::kInChildren | FoundEntryHandle::kInStartIndex | FoundEntryHandle::kHasItem);
    // Lets the entry being added, which names this id as its parent, find the placeholder's item a
    // few steps later.
    m_ix->treeNodeById.exchange(id, h->m_number);

    TreeOp op;
    op.kind = TreeOp::Placeholder;
    op.node = h->m_number;
    op.parentNode = m_resultRootNode;
    op.id = id;
    op.parentId = folder.parentId;
    op.fsCode = 0;
    op.name = name;
    op.setHeaderWidth = true;
    pushOp(std::move(op));
}

// Stores one found file or folder. The caller's record is changed: it gets the tree mark and
// perhaps another parent, either the scanner's root for one of its alias ids or a lost folder
// where the parent would close a circle. The running total in FoundEntryCount is only read here,
// and the placeholder is considered while it stands at 1.
void FoundEntryStore::AddFoundEntry(FoundEntryRecord& record, const QString& name, int scannerCode)
{
    record.treeMark = kMarked;
    std::optional<FoundEntrySnapshot> preview;
    bool flush = false;
    {
        std::lock_guard lock(m_mutex);
        if (const std::optional<found::EntryFiling> row = found::filingForScanner(scannerCode)) {
            const std::span<const std::uint32_t> aliases = row->rootParentIds;
            if (std::find(aliases.begin(), aliases.end(), record.parentId) != aliases.end())
                record.parentId = row->rootId;
            else if (row->placeholderForFirstParent && m_app.scan.FoundEntryCount.load() == 1 &&
                     record.parentId != row->rootId)
                makePlaceholderFolder(record.parentId);
        }
        // Comes after the placeholder, which may have taken the last free number, so that newEntry
        // cannot return null further down.
        if (!m_hasRoot || m_count >= limits::kMaxFoundEntries)
            return;   // no root: nothing is stored
        if (record.isFolder() && closesCycle(record))
            record.parentId = lostFolderIdFor(record.fsCode, record.id);

        const QString entryName = settleName(name, record.id);
        const bool folder = record.isFolder();
        // The tree operation is queued before the entry is stored and has to name the number
        // newEntry will give. No other entry may be created between here and storeEntry.
        const std::uint32_t number = m_count + 1;

        // A folder gets an item when its parent has one.
        std::uint32_t parentNode = 0;
        if (folder) {
            // Three answers are possible: 0 for an id not seen, kNullNode for a folder stored
            // without an item, or the item's number. The first two both leave the new folder
            // without an item.
            parentNode = m_ix->treeNodeById.get(record.parentId);
            if (parentNode == kNullNode)
                parentNode = 0;
        }
        if (parentNode != 0) {
            ++m_folderItemCounter;
            TreeOp op;
            op.kind = TreeOp::Folder;
            op.node = number;
            op.parentNode = parentNode;
            op.id = record.id;
            op.parentId = record.parentId;
            op.fsCode = record.fsCode;
            op.deleted = record.isDeleted();
            op.name = entryName;
            // The counter has already been raised, so items 1 to 9 ask for the header width.
            op.setHeaderWidth = m_folderItemCounter < 10;
            pushOp(std::move(op));
            // Keeps the node of the parent, not that of the folder just added.
            m_lastFolderNode = parentNode;
            // With the default of 512, folder items 512, 1024 and so on ask for their parent to be
            // expanded.
            if (m_folderItemCounter % m_settings.treeExpandCount == 0 && m_app.drives.ImageSourceActive.load() == 0 &&
                m_settings.showPreviewDuringScanning) {
                TreeOp expand;
                expand.kind = TreeOp::Expand;
                expand.id = record.parentId;
                pushOp(std::move(expand));
            }
        }

        std::uint32_t group = 0;
        FoundEntryHandle* h = storeEntry(record, folder, entryName, entryName, parentNode != 0, group);
        // Also records a folder without an item, so that its own subfolders stay without one. When
        // an id repeats, the newest folder replaces the earlier one.
        if (folder)
            m_ix->treeNodeById.exchange(record.id, parentNode != 0 ? number : kNullNode);

        // The running preview of small photos.
        if (!folder) {
            // Called before the scanner is tested, because runningPreview may also restart the
            // timer; for a scanner without previews only the snapshot is dropped.
            std::optional<FoundEntrySnapshot> due = runningPreview(*h, entryName, group);
            if (due && previewsScanner(scannerCode))
                preview = std::move(due);
        }
        flush = flushDue();
    }
    if (preview)
        Q_EMIT previewRequested(*preview, scannerCode);
    if (flush)
        flushPending();
}

FoundEntryHandle* FoundEntryStore::storeEntry(const FoundEntryRecord& record, bool folder, const QString& typeName,
                                              const QString& storedName, bool hasItem, std::uint32_t& group)
{
    // The list copy. Its blocks are immutable and shared with the caller's
    // record, so neither side can change or free them.
    FoundEntryRecord copy = record;
    // Filing writes the view kind, type folder and type mark into the record it is given, so it
    // works on the copy and the caller's record keeps its own values.
    return storeOwnEntry(copy, folder, typeName, storedName, hasItem, group);
}

FoundEntryHandle* FoundEntryStore::storeOwnEntry(FoundEntryRecord& copy, bool folder, const QString& typeName,
                                                 const QString& storedName, bool hasItem, std::uint32_t& group)
{
    bool filed = false;
    if (!folder) {
        // Only the file that brings the count from 0 to 1 starts the timer, and fetch_add lets
        // just one thread see that step.
        if (m_app.scan.TreeFileCount.fetch_add(1) + 1 == 1)
            restartFirstFileTimer();
        filed = fileByType(copy, typeName, group);
    }
    // Not tested for null, so callers must have checked the entry limit under the same lock.
    // Filing comes before this because the handle takes its type folder from the copy.
    FoundEntryHandle* h = newEntry(copy, storedName);
    std::uint8_t bits = FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInParentIds |
                        FoundEntryHandle::kInChildren | FoundEntryHandle::kInStartIndex;
    if (filed)
        bits |= FoundEntryHandle::kFiled;
    if (hasItem)
        bits |= FoundEntryHandle::kHasItem;
    index(*h, bits);
    return h;
}

std::uint32_t FoundEntryStore::lostFolderNodeFor(std::uint8_t fsCode) const
{
    // The first of the code's lost-folder nodes that exists.
    if (const std::optional<found::EntryFiling> row = found::filingForEntryCode(fsCode)) {
        for (const std::uint32_t lostId : row->lostFolderIds) {
            const std::uint32_t node = m_ix->treeNodeById.get(lostId);
            if (node != 0 && node != kNullNode)
                return node;
        }
    }
    // No lost folder has an item: use the result root, or the latest parent node if there is none.
    // The result may be 0, and then AddFolderEntry gives the entry no item.
    return m_resultRootNode != 0 ? m_resultRootNode : m_newTreeNode;
}

// Tells whether storing this folder under its parent would make it its own ancestor. With folder 9
// stored under 5, a new folder 5 under 9 is caught: the walk starts at 9 and finds that its parent
// is 5.
bool FoundEntryStore::closesCycle(const FoundEntryRecord& record) const
{
    if (record.parentId == record.id)
        return true;
    // A chain of parents closes on the new folder only through a folder
    // that names it as its parent. In the usual order (a folder before its
    // contents) nothing does yet, and no chain needs walking.
    if (m_ix->childHead.get(record.id) == 0 && !m_foldersOutsideChildren)
        return false;
    std::uint32_t id = record.parentId;
    // The cap ends the walk even if stored parents already form a circle elsewhere; reaching it
    // counts as no circle through the new folder.
    for (std::size_t step = 0; step < limits::kMaxParentLinksChecked; ++step) {
        // The newest folder of that id is the one the walk enters.
        const FoundEntryHandle* parent = nullptr;
        std::uint32_t seen = 0;
        // Files share the id chains with folders, so they are stepped over. After 64 entries
        // without a folder the parent counts as missing and the walk ends.
        for (std::uint32_t n = m_ix->idHead.get(id); n && seen < 64; n = at(n).m_nextSameId, ++seen) {
            if (at(n).record.isFolder()) {
                parent = &at(n);
                break;
            }
        }
        if (!parent || parent->record.parentId == id)
            return false;
        if (parent->record.parentId == record.id)
            return true;
        id = parent->record.parentId;
    }
    return false;
}

std::uint32_t FoundEntryStore::lostFolderIdFor(std::uint8_t fsCode, std::uint32_t id) const
{
    // The first of the code's lost-folder ids whose folder exists, else its
    // last; the root for a code without any.
    std::uint32_t lostId = ReservedFolderId::kRootFat;
    const std::optional<found::EntryFiling> row = found::filingForEntryCode(fsCode);
    if (row && !row->lostFolderIds.empty()) {
        lostId = row->lostFolderIds.back();
        for (const std::uint32_t candidate : row->lostFolderIds) {
            const std::uint32_t node = m_ix->treeNodeById.get(candidate);
            if (node != 0 && node != kNullNode) {
                lostId = candidate;
                break;
            }
        }
    }
    // The lost-folder node itself never goes below itself.
    return lostId == id ? 0 : lostId;
}

// Stores an entry from the folder search. False means that the entry was not stored: a stop was
// requested, there is no root, or the store is full.
bool FoundEntryStore::AddFolderEntry(FoundEntryRecord& record, const QString& name)
{
    if (m_app.scan.StopRequested.load())
        return false;
    record.treeMark = kMarked;
    // Counts attempts, before the store decides whether it can take the entry. The signals go out
    // every 1024 entries and before the mutex is taken.
    const std::uint32_t position = m_app.scan.ProgressPosition.fetch_add(1) + 1;
    if (position % 1024 == 0) {
        Q_EMIT statusMessage(true);
        Q_EMIT searchFoldersProgress(position);
    }
    bool flush = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasRoot || m_count >= limits::kMaxFoundEntries)
            return false;
        if (record.isFolder() && closesCycle(record))
            record.parentId = lostFolderIdFor(record.fsCode, record.id);
        // This path counts its entries itself, and only once it is sure to store them.
        m_app.scan.FoundEntryCount.fetch_add(1);
        m_app.scan.FoundFolderCount.fetch_add(1);

        // A parent without an item: the folder goes under the result's
        // lost-folder node (or the root), never under an unrelated folder.
        std::uint32_t parentNode = m_ix->treeNodeById.get(record.parentId);
        if (parentNode == 0 || parentNode == kNullNode)
            parentNode = lostFolderNodeFor(record.fsCode);
        m_newTreeNode = parentNode;

        const QString entryName = settleName(name, record.id);
        FoundEntryHandle* h = newEntry(record, entryName);
        const std::uint32_t number = h->m_number;
        // The start index is left out, so parentIdsByStartLocation does not report these entries.
        std::uint8_t bits = FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInParentIds |
                            FoundEntryHandle::kInChildren;
        if (parentNode != 0)
            bits |= FoundEntryHandle::kHasItem;
        index(*h, bits);

        if (parentNode != 0) {
            TreeOp op;
            op.kind = TreeOp::FolderEntry;
            op.node = number;
            op.parentNode = parentNode;
            op.id = record.id;
            op.parentId = record.parentId;
            op.fsCode = record.fsCode;
            op.name = entryName;
            pushOp(std::move(op));
            m_lastFolderNode = parentNode;
            // Ties the parent's id to the item actually used. If parent 40 is missing, its first
            // child goes under a lost folder and the next children of 40 find the same place here.
            // When folder 40 arrives itself, its own number replaces this.
            m_ix->treeNodeById.exchange(record.parentId, parentNode);
            if (record.isFolder())
                m_ix->treeNodeById.exchange(record.id, number);
        }

        ++m_folderEntryCounter;
        if (m_settings.showPreviewDuringScanning) {
            bool expand = false;
            // Expands for counts 1 to 4 and again at 4096, where the counter returns to 0 and the
            // next four entries expand again. With previews switched off the counter is not
            // wrapped.
            if (m_folderEntryCounter == 4096) {
                m_folderEntryCounter = 0;
                expand = true;
            } else if (m_folderEntryCounter < 5) {
                expand = true;
            }
            if (expand) {
                TreeOp op;
                op.kind = TreeOp::Expand;
                op.id = record.parentId;
                pushOp(std::move(op));
            }
        }
        flush = flushDue();
    }
    if (flush)
        flushPending();
    return true;
}

void FoundEntryStore::ReplaceFoundDirName(const FoundEntryRecord& record, const QString& name)
{
    const QString newName = cutName(name);
    std::lock_guard lock(m_mutex);
    // The newest entry at this location may not be linked yet, and startHead would then give an
    // older one or none.
    catchUpStartIndex();
    const std::uint32_t startHead = m_ix->startHead.get(record.startLocation);
    const std::uint32_t parentId = startHead ? at(startHead).record.parentId : 0;

    // The children of that parent, newest first, as ChildrenByParentId
    // holds them (tree children and files of a type folder with that id).
    std::uint32_t a = m_ix->childHead.get(parentId);
    std::uint32_t b = m_ix->typeFolderHead.get(parentId);
    FoundEntryHandle* found = nullptr;
    while (a || b) {
        FoundEntryHandle* h;
        // Follows whichever chain has the higher entry number, so the newest matching folder is
        // found first. An entry present in both chains is looked at twice, which does not change
        // the outcome.
        if (a > b) {
            h = &at(a);
            a = h->m_nextSibling;
        } else {
            h = &at(b);
            b = h->m_nextInTypeFolder;
        }
        if (h->record.startLocation == record.startLocation && h->record.isFolder()) {
            found = h;
            break;
        }
    }
    // Without a matching folder, nothing changes and no operation is queued.
    if (!found)
        return;

    // Only the handle copy changes; the list copy keeps its times.
    if (!m_listTimesOverride.contains(found->m_number))
        m_listTimesOverride.insert(found->m_number, {found->record.modifyTime, found->record.createTime});
    // Overwritten only after the old times were saved. They are saved at the first replacement
    // alone, so the list keeps the original times however often this happens. The name has no such
    // second copy and changes for list readers too.
    found->record.modifyTime = record.modifyTime;
    found->record.createTime = record.createTime;
    storeName(*found, newName);

    // The item is the one of that very entry, found by its node, not by a
    // search for its id (ids repeat across the file systems of a result).
    if (found->hasTreeItem()) {
        TreeOp op;
        op.kind = TreeOp::Rename;
        op.node = found->m_number;
        op.id = found->record.id;
        op.name = newName;
        pushOp(std::move(op));
    }
}

// Changes the parent that list readers see and nothing else: the handle's record, the child chains
// and the tree stay as they are. Numbers outside 1 to the count are ignored.
void FoundEntryStore::setListParentId(std::uint32_t number, std::uint32_t parentId)
{
    std::lock_guard lock(m_mutex);
    if (number == 0 || number > m_count)
        return;
    m_listParentOverride.insert(number, parentId);
}

// ---------------------------------------------------------------------------
// Readers

FoundEntryRecord FoundEntryStore::assemble(const FoundEntryHandle& h, bool listCopy) const
{
    // Rebuilds a full record from the handle, the reverse of fieldsOf. With listCopy set, the
    // marks kept at storing time and the overrides for parent and times replace the handle's
    // values. The caller holds the mutex.
    const EntryFields& f = h.record;
    FoundEntryRecord r;
    r.size = f.size;
    r.startLocation = f.startLocation;
    r.parentId = f.parentId;
    r.id = f.id;
    r.attributes = f.attributes;
    r.modifyTime = f.modifyTime;
    r.createTime = f.createTime;
    r.originRef = f.originRef;
    r.sectorsPerUnit = f.sectorsPerUnit;
    r.flags = f.flags;
    r.treeMark = f.treeMark;
    r.typeFolderId = f.typeFolderId;
    r.typeMark = f.typeMark;
    r.markedInView = f.markedInView;
    r.viewKind = f.viewKind;
    r.deletedListMark = f.deletedListMark;
    r.inDeletedList = f.inDeletedList;
    r.firstSectorOffset = f.firstSectorOffset;
    r.cameraCode = f.cameraCode;
    r.opticalSession = f.opticalSession;
    r.kindBits = f.kindBits;
    r.fsCode = f.fsCode;
    r.extraKind = f.extraKind;
    if (h.m_nameLength & FoundEntryHandle::kHasExtras) {
        // The stored index counts from 1. The flag tested above guarantees an entry in the map;
        // without it the lookup would give 0 and the subtraction would run below the first
        // element.
        const Extras& e = m_extras[m_ix->extrasOf.get(h.m_number) - 1];
        r.hfsForkBlock = e.hfsForkBlock;
        r.previewRegion = e.previewRegion;
    }
    if (listCopy) {
        r.treeMark = h.m_listTreeMark;
        r.typeMark = h.m_listTypeMark;
        r.markedInView = h.m_listMarkedInView;
        r.deletedListMark = h.m_listDeletedListMark;
        r.inDeletedList = h.m_listInDeletedList;
        if (auto it = m_listParentOverride.constFind(h.m_number); it != m_listParentOverride.cend())
            r.parentId = *it;
        if (auto it = m_listTimesOverride.constFind(h.m_number); it != m_listTimesOverride.cend()) {
            r.modifyTime = it->first;
            r.createTime = it->second;
        }
    }
    return r;
}

std::size_t FoundEntryStore::size() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::size_t FoundEntryStore::listSize() const
{
    std::lock_guard lock(m_mutex);
    return m_listCount;
}

FoundEntryHandle* FoundEntryStore::handle(std::uint32_t number) const
{
    std::lock_guard lock(m_mutex);
    // The pointer is used after the lock is gone. It stays good while the store grows and ends
    // with the release of the contents.
    return number != 0 && number <= m_count ? &at(number) : nullptr;
}

QString FoundEntryStore::nameOf(const FoundEntryHandle* handle) const
{
    std::lock_guard lock(m_mutex);
    return handle ? handle->name() : QString();
}

FoundEntryRecord FoundEntryStore::entryRecord(const FoundEntryHandle* handle) const
{
    std::lock_guard lock(m_mutex);
    return handle ? assemble(*handle, false) : FoundEntryRecord{};
}

FoundEntryRecord FoundEntryStore::listRecord(const FoundEntryHandle* handle) const
{
    std::lock_guard lock(m_mutex);
    return handle ? assemble(*handle, true) : FoundEntryRecord{};
}

void FoundEntryStore::forEachListEntry(
    const std::function<void(const FoundEntryRecord& listCopy, FoundEntryHandle* handle)>& fn) const
{
    // Held for the whole walk, with fn running inside it, so adds from the scan wait until the
    // last entry is done.
    std::lock_guard lock(m_mutex);
    for (std::uint32_t n = 1; n <= m_count; ++n) {
        FoundEntryHandle& h = at(n);
        if (h.m_bits & FoundEntryHandle::kInList)
            fn(assemble(h, true), &h);
    }
}

std::uint32_t FoundEntryStore::listEntriesFrom(std::uint32_t from, std::size_t maxEntries,
                                              std::vector<ListedEntry>& out) const
{
    std::lock_guard lock(m_mutex);
    // Reads the list in portions. With 10 list entries and a limit of 4, starting at 1 returns 5,
    // then 9, then 0 for the end. A start of 0 counts as 1, and a limit of 0 returns the start
    // again without progress. Entries are appended to out, which is not cleared.
    std::uint32_t n = std::max<std::uint32_t>(from, 1);
    for (std::size_t taken = 0; n <= m_count && taken < maxEntries; ++n) {
        const FoundEntryHandle& h = at(n);
        if (!(h.m_bits & FoundEntryHandle::kInList))
            continue;
        out.push_back({assemble(h, true), h.name()});
        ++taken;
    }
    return n <= m_count ? n : 0;
}

std::vector<FoundEntryHandle*> FoundEntryStore::entriesById(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FoundEntryHandle*> out;
    for (std::uint32_t n = m_ix->idHead.get(id); n; n = at(n).m_nextSameId)
        out.push_back(&at(n));
    return out;
}

FoundEntryHandle* FoundEntryStore::entryById(std::uint32_t id, int fsCode) const
{
    std::lock_guard lock(m_mutex);
    // Ids repeat across file systems, so the code decides; among several matches the newest entry
    // wins.
    for (std::uint32_t n = m_ix->idHead.get(id); n; n = at(n).m_nextSameId)
        if (at(n).record.fsCode == fsCode)
            return &at(n);
    return nullptr;
}

std::vector<FoundEntryHandle*> FoundEntryStore::childrenOf(std::uint32_t key) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FoundEntryHandle*> out;
    // Three chains, newest first each, merged by entry number.
    std::uint32_t a = m_ix->childHead.get(key);
    std::uint32_t b = m_ix->typeFolderHead.get(key);
    std::uint32_t c = m_ix->viewChildHead.get(key);
    while (a || b || c) {
        // Each chain runs from high to low numbers, so taking the largest head keeps the result
        // newest first: 9 and 4 merged with 7 give 9, 7, 4. A filed entry whose type folder equals
        // its parent key appears twice, once for each chain.
        const std::uint32_t n = std::max({a, b, c});
        out.push_back(&at(n));
        if (n == a)
            a = at(a).m_nextSibling;
        else if (n == b)
            b = at(b).m_nextInTypeFolder;
        else
            c = at(c).m_nextSibling;
    }
    return out;
}

std::size_t FoundEntryStore::forEachChildPair(
    std::size_t from, const std::function<bool(std::uint32_t key, FoundEntryHandle* entry)>& fn) const
{
    std::lock_guard lock(m_mutex);
    // Numbers the pairs across the walk, so a caller can go on where it stopped: from plus the
    // returned count is the next start. The pair for which fn returned false is counted as
    // visited. Each call walks from entry 1 again to reach its start.
    std::size_t ordinal = 0;
    std::size_t visited = 0;
    for (std::uint32_t n = 1; n <= m_count; ++n) {
        FoundEntryHandle& h = at(n);
        // An entry gives up to two pairs, the tree parent first and then the type folder. Children
        // of the file-type view are not reported here.
        for (const auto& [bit, key] : {std::pair{FoundEntryHandle::kInChildren, h.record.parentId},
                                       std::pair{FoundEntryHandle::kFiled, h.record.typeFolderId}}) {
            if (!(h.m_bits & bit))
                continue;
            if (ordinal++ < from)
                continue;
            ++visited;
            if (!fn(key, &h))
                return visited;
        }
    }
    return visited;
}

void FoundEntryStore::forEachIdEntry(const std::function<void(FoundEntryHandle* entry)>& fn) const
{
    std::lock_guard lock(m_mutex);
    for (std::uint32_t n = 1; n <= m_count; ++n)
        if (at(n).m_bits & FoundEntryHandle::kInIds)
            fn(&at(n));
}

std::vector<FoundEntryHandle*> FoundEntryStore::filesInTypeFolder(std::uint32_t typeFolderId) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FoundEntryHandle*> out;
    for (std::uint32_t n = m_ix->typeFolderHead.get(typeFolderId); n; n = at(n).m_nextInTypeFolder)
        out.push_back(&at(n));
    return out;
}

std::vector<std::uint32_t> FoundEntryStore::parentIdsById(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = m_ix->idHead.get(id); n; n = at(n).m_nextSameId) {
        const FoundEntryHandle& h = at(n);
        if (h.m_bits & FoundEntryHandle::kInParentIds)
            out.push_back(h.record.parentId);
        if (h.m_bits & FoundEntryHandle::kFiled)
            out.push_back(h.record.typeFolderId);   // entered first, so it comes second
        if (h.m_bits & FoundEntryHandle::kInViewChildren)
            out.push_back(h.record.typeFolderId);   // the parent in the file-type view
    }
    return out;
}

std::vector<std::uint32_t> FoundEntryStore::parentIdsByStartLocation(std::uint64_t startLocation) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint32_t> out;
    // Must come before the head is read, because adds leave their entries out of this index until
    // someone asks.
    catchUpStartIndex();
    for (std::uint32_t n = m_ix->startHead.get(startLocation); n; n = m_nextSameStart[n - 1])
        out.push_back(at(n).record.parentId);
    return out;
}

std::optional<std::uint32_t> FoundEntryStore::treeNodeById(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t node = m_ix->treeNodeById.get(id);
    // No value means that the id is unknown, 0 that its folder is known but has no item, and any
    // other number is the item's node.
    if (node == 0)
        return std::nullopt;
    return node == kNullNode ? 0 : node;
}

QList<std::uint32_t> FoundEntryStore::typeFoldersInUse() const
{
    std::lock_guard lock(m_mutex);
    return m_typeFoldersInUse;
}

QList<std::uint32_t> FoundEntryStore::typeFoldersByGroup(std::uint32_t group) const
{
    std::lock_guard lock(m_mutex);
    // A group without type folders gives an empty list, and asking does not create an entry for
    // it.
    return m_typeFoldersByGroup.value(group);
}

QList<std::uint32_t> FoundEntryStore::typeGroupsInUse() const
{
    std::lock_guard lock(m_mutex);
    return m_typeGroupsInUse;
}

std::uint32_t FoundEntryStore::resultRootNode() const
{
    std::lock_guard lock(m_mutex);
    return m_resultRootNode;
}

std::uint32_t FoundEntryStore::newTreeNode() const
{
    std::lock_guard lock(m_mutex);
    return m_newTreeNode;
}

std::uint32_t FoundEntryStore::lastFolderNode() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFolderNode;
}

std::uint32_t FoundEntryStore::folderItemCounter() const
{
    std::lock_guard lock(m_mutex);
    // Counts the folder items made by AddFoundEntry and the placeholder; entries from
    // AddFolderEntry have a counter of their own.
    return m_folderItemCounter;
}
