// The optical result tree on the store's side: the drive as the root, its
// sessions, tracks and volumes, and the files, folders and audio tracks of
// each volume, with the id ranges the CD/DVD scanner relies on:
//   1 the drive, 2..99 sessions, 100..199 tracks, 200..499 volumes,
//   500 and up files, folders and audio tracks.
// As for disk results, nothing here makes a widget: the items are queued as
// tree operations for the GUI thread.
#include "found/found_entry_store.h"
#include "found/store_indexes.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/optical_drives.h"
#include "core/recovery_extensions.h"
#include "found/entry_filing.h"
#include "found/entry_names.h"

#include <QSet>
#include <iterator>

using namespace entrynames;

namespace {

constexpr std::uint8_t kAudioTrackBits = 0x40 | 0x80;
constexpr std::uint8_t kLostHfsFolderKind = 5;

bool getsItem(std::uint8_t attributes)
{
    return attributes & (kAttrFolder | kAudioTrackBits);
}

// The entry code of the CD/DVD scanner's row (0 without one).
std::uint8_t opticalEntryCode()
{
    const std::optional<found::EntryFiling> row = found::filingForOpticalSource();
    return row ? row->entryCode : 0;
}

// Only some categories were chosen on the home page: a file must carry one
// of their extensions to be kept.
bool categoryFilterApplies(const ScanState& scan)
{
    return scan.RecoverAllTypes == 0 && (scan.RecoverDocuments == 1 || scan.RecoverEmails == 1 ||
                                         scan.RecoverPhotos == 1 || scan.RecoverVideos == 1 ||
                                         scan.RecoverAudio == 1);
}

} // namespace

QString FoundEntryStore::opticalRootCaption(const GlobalApp& app)
{
    const CCDInfo* info = app.drives.OpticalDriveInfo;
    const OpticalDriveNode* node = info ? info->CurrentNode : nullptr;
    if (!node)
        return QString();
    QString caption = node->ProductName + u' ' + resultsText(QT_TRANSLATE_NOOP("ScanResults", "Drive"));
    const QString media = node->TocUnreadable != 0 || node->DiscStatus == 0
                              ? resultsText(QT_TRANSLATE_NOOP("ScanResults", "Blank Media"))
                              : node->VolumeLabel.trimmed();
    if (!media.isEmpty())
        caption += u'-' + media;
    return caption;
}

FoundEntryStore::OpticalCounters FoundEntryStore::opticalCounters() const
{
    std::lock_guard lock(m_mutex);
    return m_optical;
}

void FoundEntryStore::AddOpticalRoot()
{
    beginScan();
    const QString caption = opticalRootCaption(m_app);
    {
        std::lock_guard lock(m_mutex);
        m_optical = OpticalCounters{};
        if (m_count != 0)
            releaseLocked();   // the root starts the result afresh
        FoundEntryRecord root;
        root.id = ReservedFolderId::kRootFat;
        root.attributes = kAttrFolder;
        root.flags = kEntryCarved;
        root.treeMark = kMarked;
        root.fsCode = opticalEntryCode();
        FoundEntryHandle* h = newEntry(root, caption);
        index(*h, FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInChildren |
                      FoundEntryHandle::kHasItem);
        m_hasRoot = true;
        m_resultRootNode = h->m_number;
        m_ix->treeNodeById.exchange(root.id, h->m_number);

        TreeOp op;
        op.kind = TreeOp::OpticalRoot;
        op.node = h->m_number;
        op.id = root.id;
        op.attributes = root.attributes;
        op.name = caption;
        pushOp(std::move(op));
    }
    flushPending();
}

// Queues the item of an optical entry under its parent's item; the entry's
// node number, or 0 when the parent has no item.
std::uint32_t FoundEntryStore::makeOpticalItem(const FoundEntryRecord& record, const QString& name,
                                               std::uint32_t number)
{
    std::uint32_t parentNode = m_ix->treeNodeById.get(record.parentId);
    if (parentNode == 0 || parentNode == kNullNode)
        return 0;
    TreeOp op;
    op.kind = TreeOp::OpticalItem;
    op.node = number;
    op.parentNode = parentNode;
    op.id = record.id;
    op.parentId = record.parentId;
    op.fsCode = record.fsCode;
    op.attributes = record.attributes;
    op.kindBits = record.kindBits;
    op.deleted = record.isDeleted();
    op.name = name;
    op.setHeaderWidth = true;
    pushOp(std::move(op));
    m_lastFolderNode = parentNode;
    return number;
}

void FoundEntryStore::AddOpticalSessions(FoundEntryRecord& record, std::uint8_t kind, std::uint8_t number,
                                         const QString& name)
{
    record.treeMark = kMarked;
    bool flush = false;
    {
        std::lock_guard lock(m_mutex);
        QString itemName;
        switch (kind) {
        case kOpticalSession:
            itemName = QStringLiteral("Session %1").arg(int{number});
            record.id = static_cast<std::uint32_t>(++m_optical.session);
            record.parentId = ReservedFolderId::kRootFat;
            break;
        case kOpticalTrack:
            itemName = QStringLiteral("Track %1").arg(int{number});
            record.id = static_cast<std::uint32_t>(++m_optical.track);
            record.parentId = static_cast<std::uint32_t>(m_optical.session);
            break;
        case kOpticalVolume:
            itemName = cutName(name);
            record.id = static_cast<std::uint32_t>(++m_optical.volume);
            record.parentId = static_cast<std::uint32_t>(m_optical.track);
            break;
        default:
            break;   // id and parent as the caller set them, no name
        }
        if (!m_hasRoot || m_count >= limits::kMaxFoundEntries)
            return;   // no root: nothing is stored
        const std::uint32_t entryNumber = m_count + 1;
        const std::uint32_t node = record.isFolder() ? makeOpticalItem(record, itemName, entryNumber) : 0;
        FoundEntryHandle* h = newEntry(record, settleName(itemName, record.id));
        std::uint8_t bits = FoundEntryHandle::kInList | FoundEntryHandle::kInIds | FoundEntryHandle::kInParentIds |
                            FoundEntryHandle::kInChildren | FoundEntryHandle::kInStartIndex;
        if (node != 0)
            bits |= FoundEntryHandle::kHasItem;
        index(*h, bits);
        if (record.isFolder())
            m_ix->treeNodeById.exchange(record.id, node != 0 ? node : kNullNode);
        flush = flushDue();
    }
    if (flush)
        flushPending();
}

namespace {

// The name an optical entry is stored under: `name` cut to the stored
// length. Most names need no cut and are used as handed over: every copy of
// a shared string costs two atomic counts, and a disc lists hundreds of
// thousands of names.
const QString& opticalItemName(const QString& name, QString& cut)
{
    const qsizetype keep = cutLength(name);
    if (keep == name.size())
        return name;
    cut = name.left(keep);
    return cut;
}

} // namespace

bool FoundEntryStore::opticalFilteredOut(const FoundEntryRecord& record, const QString& itemName)
{
    if (record.isFolder() || !categoryFilterApplies(m_app.scan) ||
        HasRecoveryExtension(itemName, m_app.store.RecoveryExtensionList))
        return false;
    // The scanner counted the file before handing it over.
    m_app.scan.FoundBytes.fetch_sub(record.size);
    m_app.scan.FoundFileCount.fetch_sub(1);
    return true;
}

std::uint32_t FoundEntryStore::addOpticalLocked(FoundEntryRecord& record, const QString& itemName,
                                                std::optional<FoundEntrySnapshot>& preview, bool& flush, bool ownCopy)
{
    record.treeMark = kMarked;
    if (!m_hasRoot || m_count >= limits::kMaxFoundEntries)
        return 0;
    const std::uint32_t number = m_count + 1;
    const std::uint32_t node = getsItem(record.attributes) ? makeOpticalItem(record, itemName, number) : 0;

    // An empty name is stored as the id (as settleName does).
    QString idName;
    if (itemName.isEmpty())
        idName = QString::number(record.id);
    const QString& handleName = itemName.isEmpty() ? idName : itemName;
    std::uint32_t group = 0;
    const bool folder = record.isFolder();
    FoundEntryHandle* h = ownCopy ? storeOwnEntry(record, folder, itemName, handleName, node != 0, group)
                                  : storeEntry(record, folder, itemName, handleName, node != 0, group);
    if (getsItem(record.attributes))
        m_ix->treeNodeById.exchange(record.id, node != 0 ? node : kNullNode);
    if (!record.isFolder())
        preview = runningPreview(*h, itemName, group);
    flush = flushDue();
    return number;
}

std::uint32_t FoundEntryStore::AddOpticalEntry(FoundEntryRecord& record, const QString& name)
{
    QString cut;
    const QString& itemName = opticalItemName(name, cut);
    if (opticalFilteredOut(record, itemName))
        return 0;
    std::optional<FoundEntrySnapshot> preview;
    std::uint32_t number = 0;
    bool flush = false;
    {
        std::lock_guard lock(m_mutex);
        number = addOpticalLocked(record, itemName, preview, flush);
    }
    // The running preview reads the photo through the scanner of the
    // optical source's row.
    const std::optional<found::EntryFiling> row = preview ? found::filingForOpticalSource() : std::nullopt;
    if (row)
        Q_EMIT previewRequested(*preview, row->scannerCode);
    if (flush)
        flushPending();
    return number;
}

void FoundEntryStore::AddOpticalEntries(std::span<FoundEntryRecord> records, std::span<const QString> names)
{
    addOpticalRun(records, names, false);
}

void FoundEntryStore::AddOpticalEntriesAside(std::span<const FoundEntryRecord> records, std::span<const QString> names)
{
    addOpticalRun(records, names, true);
}

void FoundEntryStore::RequestKeptPreviews()
{
    if (!m_previewsKept.exchange(false))
        return;
    std::vector<FoundEntrySnapshot> previews;
    {
        std::lock_guard lock(m_mutex);
        previews.swap(m_keptPreviews);
    }
    requestOpticalPreviews(previews);
}

void FoundEntryStore::requestOpticalPreviews(const std::vector<FoundEntrySnapshot>& previews)
{
    if (!previews.empty())
        if (const std::optional<found::EntryFiling> row = found::filingForOpticalSource())
            for (const FoundEntrySnapshot& preview : previews)
                Q_EMIT previewRequested(preview, row->scannerCode);
}

void FoundEntryStore::addOpticalRun(std::span<const FoundEntryRecord> records, std::span<const QString> names,
                                    bool keepPreviews)
{
    const std::size_t count = std::min(records.size(), names.size());
    std::vector<FoundEntrySnapshot> previews;
    bool notify = false;
    {
        std::lock_guard lock(m_mutex);
        QString cut;
        // Made once for the run: a fresh one is cleared byte by byte for
        // every entry.
        std::optional<FoundEntrySnapshot> preview;
        for (std::size_t i = 0; i < count; ++i) {
            const QString& itemName = opticalItemName(names[i], cut);
            if (opticalFilteredOut(records[i], itemName))
                continue;
            bool flush = false;
            // A copy: the caller's record is left as it is (the walk's
            // thread reuses it).
            FoundEntryRecord record = records[i];
            addOpticalLocked(record, itemName, preview, flush, true);
            if (preview) {
                previews.push_back(std::move(*preview));
                preview.reset();
            }
            // The tree operations go in batches of the same size as one by
            // one.
            if (flush)
                notify = readyPendingLocked() || notify;
        }
        if (keepPreviews && !previews.empty()) {
            std::move(previews.begin(), previews.end(), std::back_inserter(m_keptPreviews));
            previews.clear();
            m_previewsKept.store(true);
        }
    }
    requestOpticalPreviews(previews);
    if (notify)
        Q_EMIT treeBatchesReady();
}

void FoundEntryStore::BuildTreeFromEntryList(bool reparentLost)
{
    {
        std::lock_guard lock(m_mutex);
        const auto parentOf = [this](const FoundEntryHandle& h) {
            const auto it = m_listParentOverride.constFind(h.m_number);
            return it != m_listParentOverride.cend() ? *it : h.record.parentId;
        };
        // The list in order; the first four records of a disc's result are
        // its root, session, track and volume.
        std::vector<FoundEntryHandle*> list;
        list.reserve(m_listCount);
        for (std::uint32_t n = 1; n <= m_count; ++n)
            if (at(n).m_bits & FoundEntryHandle::kInList)
                list.push_back(&at(n));
        if (reparentLost && list.size() > 4) {
            QSet<std::uint32_t> ids;
            for (std::size_t i = 4; i < list.size(); ++i)
                ids.insert(list[i]->record.id);
            for (std::size_t i = 4; i < list.size(); ++i) {
                const FoundEntryHandle& h = *list[i];
                const std::uint32_t parent = parentOf(h);
                if ((h.record.kindBits & 0x0F) == kLostHfsFolderKind && !ids.contains(parent) && parent > 199)
                    m_listParentOverride.insert(h.m_number, static_cast<std::uint32_t>(m_optical.volume));
            }
        }
        for (FoundEntryHandle* h : list) {
            const EntryFields& r = h->record;
            if ((r.kindBits & 0x0F) != kLostHfsFolderKind || !getsItem(r.attributes))
                continue;
            const std::uint32_t own = m_ix->treeNodeById.get(r.id);
            if (own != 0 && own != kNullNode)
                continue;
            const std::uint32_t parentId = parentOf(*h);
            const std::uint32_t parentNode = m_ix->treeNodeById.get(parentId);
            if (parentNode == 0 || parentNode == kNullNode)
                continue;
            TreeOp op;
            op.kind = TreeOp::OpticalLostFolder;
            op.node = h->m_number;
            op.parentNode = parentNode;
            op.id = r.id;
            op.parentId = parentId;
            op.fsCode = r.fsCode;
            op.attributes = r.attributes;
            op.kindBits = r.kindBits;
            op.deleted = r.isDeleted();
            op.name = h->name();
            op.setHeaderWidth = true;
            pushOp(std::move(op));
            h->m_bits = static_cast<std::uint8_t>(h->m_bits | FoundEntryHandle::kHasItem);
            m_lastFolderNode = parentNode;
            // The new item is not entered under its own id: a lost folder
            // whose parent is another lost folder without an item gets none.
        }
    }
    flushPending();
}
