/*
 * Searches the found entries by name and brings each hit up in the left tree and the file list.
 * Find and FindNext lead to FindNextMatch, which walks the store from FindPosition and hands a hit
 * to ShowMatch. ShowMatch selects the tree item of the hit's folder, refills the list through one
 * of the List methods and then selects the hit's row. Long listings run in slices through
 * startListing, listSlice and endListing, so that last step waits in m_afterListing.
 */
#include "results/find_engine.h"

#include "core/global_app.h"
#include "results/file_list.h"
#include "results/marking_control.h"
#include "results/scan_results.h" // GlobalApp's window reference takes the complete type
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QElapsedTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <limits>

using namespace filelist;

namespace {

FoundEntryStore* storeOf(const GlobalApp& app)
{
    return app.store.FoundEntries.get();
}

// The entry's name as the search compares it: up to its first zero unit,
// at most 255 units.
QString comparedName(const FoundEntryHandle* h)
{
    // The cut to 255 comes first, so a zero at index 300 plays no part, while one at index 8
    // leaves the first 8 units.
    const QString name = h->name().left(255);
    const qsizetype zero = name.indexOf(QChar(u'\0'));
    return zero < 0 ? name : name.left(zero);
}

// An entry with parentId 5 and typeFolderId 900 is accepted at key 5 in view 1 and at key 900 in
// view 2. Views 1 and 2 turn down a record whose id and compared field are both 0, which key 0
// would otherwise match.
bool isCandidate(const EntryFields& e, std::uint32_t key, int view)
{
    switch (view) {
    case 1: return (e.id != 0 || e.parentId != 0) && e.parentId == key;
    case 2: return (e.id != 0 || e.typeFolderId != 0) && e.typeFolderId == key;
    case 3: return e.inDeletedList != 0 && e.parentId == key;
    default: return false;
    }
}

QTreeWidgetItem* firstItemWithId(QTreeWidget* tree, std::uint32_t id)
{
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        if ((*it)->text(1).toUInt() == id)
            return *it;
    return nullptr;
}

// The frame every listing shares: an empty list with the rows' icon size.
void beginListing(QTreeWidget* list)
{
    filelist::DiscardRows(list);
    const int icon = ui::scaled(16);
    list->setIconSize(QSize(icon, icon));
}

bool belongs(std::uint32_t parentId, std::uint8_t fsCode, std::uint8_t entryFsCode)
{
    return results::Marking::belongsToShownFileSystem(GlobalAppInstance(), parentId, fsCode, entryFsCode);
}

// The box and the mark column's text are set together and have to stay in step. A mark outside
// these three leaves both as they were.
void setBoxFromTypeMark(QTreeWidgetItem* row, std::uint8_t mark)
{
    switch (mark) {
    case kMarked:
        row->setCheckState(kNameColumn, Qt::Checked);
        row->setText(kMarkColumn, QStringLiteral("1"));
        break;
    case kPartlyMarked:
        row->setCheckState(kNameColumn, Qt::PartiallyChecked);
        row->setText(kMarkColumn, QStringLiteral("2"));
        break;
    case kNotMarked:
        row->setCheckState(kNameColumn, Qt::Unchecked);
        row->setText(kMarkColumn, QStringLiteral("0"));
        break;
    default: break;
    }
}

// A folder row of the file-type levels.
QTreeWidgetItem* typeFolderRow(const QString& name, std::uint32_t id, std::uint32_t parent, const QString& kind)
{
    auto* row = new MyRightTreeWidgetItem(nullptr);
    row->setText(kNameColumn, name);
    row->setTextAlignment(kNameColumn, Qt::AlignVCenter);
    row->setText(kKindColumn, QStringLiteral("  ") + kind);
    SetRowKind(row, RowKind::Folder);
    row->setTextAlignment(kKindColumn, Qt::AlignVCenter);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    const QString set = ui::imageSetFolder();
    if (!set.isEmpty())
        row->setIcon(kNameColumn, QIcon(QStringLiteral(":/images/Resources/") + set + QStringLiteral("/img_Folder.png")));
    row->setText(kIdColumn, QString::number(id));
    row->setText(kParentIdColumn, QString::number(parent));
    row->setText(kSizeTextColumn, QStringLiteral("--"));
    row->setTextAlignment(kSizeTextColumn, Qt::AlignVCenter);
    if (!name.isEmpty())
        row->setToolTip(kNameColumn, name);
    row->setText(kSizeBytesColumn, QStringLiteral("0"));
    static const QFont font(QStringLiteral("Segoe UI"), 10);
    const int side = ui::scaled(18);
    for (int c = 0; c <= kSizeBytesColumn; ++c) {
        row->setFont(c, font);
        row->setSizeHint(c, QSize(side, side));
    }
    return row;
}

} // namespace

FindFile::FindFile()
{
    m_listTimer.setInterval(0);
    connect(&m_listTimer, &QTimer::timeout, this, [this] { listSlice(); });
}

FindFile::~FindFile() = default;

void FindFile::setActions(std::unique_ptr<results::FindActions> actions)
{
    // A running listing would otherwise go on through the new actions. Its waiting selection is
    // dropped with it.
    if (m_listRunning)
        endListing(false);
    m_actions = std::move(actions);
}

void FindFile::startListing(std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> entries)
{
    m_listRunning = true;
    m_toList = std::move(entries);
    m_listNext = 0;
    // A stop left over from an earlier listing would end this one before its first row.
    GlobalAppInstance().scan.ListFillStopRequested = 0;
    m_actions->showListProgress(m_toList.size());
    listSlice();
    // endListing empties m_toList, so the timer starts only when the first slice left entries
    // over.
    if (!m_toList.empty())
        m_listTimer.start();
}

void FindFile::listSlice()
{
    // Asked for anew in each slice, since the widgets can go between two of them.
    QTreeWidget* list = m_actions ? m_actions->fileList() : nullptr;
    if (!m_listRunning || !list) {
        endListing(false);
        return;
    }
    // A stop counts as completed: the rows already in stay, and the waiting selection still runs
    // on them.
    if (GlobalAppInstance().scan.ListFillStopRequested) {
        endListing(true);
        return;
    }
    QElapsedTimer spent;
    spent.start();
    QList<QTreeWidgetItem*> rows;
    while (m_listNext < m_toList.size()) {
        const auto& [h, mark] = m_toList[m_listNext++];
        rows.append(m_actions->makeRow(h, mark));
        // The clock is read only after each 64 rows: a slice whose 20 ms pass at row 70 goes on to
        // row 128. Each slice makes at least 64 rows or all that are left, so the listing gets on
        // even when rows are slow.
        if (rows.size() % 64 == 0 && spent.nsecsElapsed() >= 20'000'000)
            break;
    }
    // The slice's rows, the list scrolled to the last one.
    if (!rows.isEmpty()) {
        m_actions->setListProgress(m_listNext);
        list->addTopLevelItems(rows);
        list->scrollToItem(rows.last());
    }
    if (m_listNext >= m_toList.size())
        endListing(true);
}

// All listing state is reset before the waiting selection runs, so whatever that selection sets
// off finds no listing under way.
void FindFile::endListing(bool completed)
{
    m_listTimer.stop();
    m_toList.clear();
    m_toList.shrink_to_fit();
    m_listNext = 0;
    std::function<void()> after = std::move(m_afterListing);
    m_afterListing = nullptr;
    const bool wasRunning = m_listRunning;
    m_listRunning = false;
    if (completed && wasRunning && m_actions)
        m_actions->hideListProgress();
    // An uncompleted listing drops its selection, which would have cleared ListFillInProgress, so
    // the flag is cleared here instead.
    if (completed && after)
        after();
    else if (!completed)
        GlobalAppInstance().scan.ListFillInProgress = 0;
}

results::FindActions* FindFile::window() const
{
    GlobalApp& app = GlobalAppInstance();
    app.pages.ResultWindow.set(app.pages.ResultWindowInstance);
    return m_actions && m_actions->leftTree() && m_actions->fileList() ? m_actions.get() : nullptr;
}

// firstSearch stays true for the whole search because it chooses the message for no hit. An empty
// text still resets the position and deselects the list's rows.
void FindFile::Find(const QString& text)
{
    firstSearch = true;
    GlobalAppInstance().ui.FindPosition = 0;
    FindNextMatch(text);
    firstSearch = false;
}

void FindFile::FindNext(const QString& text)
{
    firstSearch = false;
    if (!text.isEmpty())
        FindNextMatch(text);
}

void FindFile::FindNextMatch(const QString& text)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    if (w) {
        for (int i = 0; i < w->fileList()->topLevelItemCount(); ++i)
            if (w->fileList()->topLevelItem(i)->isSelected())
                w->fileList()->topLevelItem(i)->setSelected(false);
    }
    matchFound = false;
    if (text.isEmpty())
        return;
    FoundEntryStore* store = storeOf(app);
    const int view = app.ui.ResultViewMode;
    FoundEntryHandle* hit = nullptr;
    // A position beyond the end (left by a larger earlier result) is the end.
    const auto from = static_cast<std::size_t>(std::max(app.ui.FindPosition, 0));
    // The callback returns false to stop at a hit. The count that comes back includes the hit's
    // pair: a walk from 0 that stops at the 12th pair sets FindPosition to 12, and the next walk
    // starts with the 13th.
    const std::size_t visited = !store ? 0 : store->forEachChildPair(from, [&](std::uint32_t key, FoundEntryHandle* h) {
        if (isCandidate(h->record, key, view) && comparedName(h).contains(text, Qt::CaseInsensitive)) {
            hit = h;
            return false;
        }
        return true;
    });
    const std::size_t next = std::min<std::size_t>(from + visited, std::numeric_limits<std::int32_t>::max());
    app.ui.FindPosition = static_cast<std::int32_t>(next);
    if (hit) {
        matchFound = true;
        ShowMatch(hit);
        Q_EMIT ShowFindNext();
        return;
    }
    // The position now stands at the end of the walk, and FindNext goes on from there until Find
    // sets it back to 0.
    Q_EMIT InfoSignal(firstSearch ? tr("No matching entries found.") : tr("No more matching entries found."));
    Q_EMIT ClearSearchBox();
}

void FindFile::ShowMatch(FoundEntryHandle* hit)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    if (!hit || !w)
        return;
    const EntryFields e = hit->record;
    const bool folder = e.attributes & kAttrFolder;
    const int view = app.ui.ResultViewMode;
    w->leftTree()->clearSelection();
    // Stays up until selectHit or an uncompleted endListing clears it. A new way out of this
    // method has to clear it too.
    app.scan.ListFillInProgress = 1;

    // A folder hit opens itself, a file hit the folder that holds it: in view 1 a file with id 70
    // and parentId 12 gives 12, a folder with id 70 gives 70.
    std::uint32_t target = 0;
    switch (view) {
    case 1: target = folder ? e.id : e.parentId; break;
    case 2: target = folder ? e.id : e.typeFolderId; break;
    case 3: target = folder ? e.id : e.parentId; break;
    default: break;
    }
    QTreeWidgetItem* item = (view >= 1 && view <= 3 && (view != 3 || e.inDeletedList))
                                ? firstItemWithId(w->leftTree(), target)
                                : nullptr;
    // The hit is selected once its folder's rows are in: a large folder is
    // listed in slices after this returns.
    const std::uint32_t hitId = e.id;
    // A selection still waiting for an earlier hit must not run on this hit's rows.
    m_afterListing = nullptr;
    // Captures the id and the folder flag by value, because it may run from the timer after
    // ShowMatch has returned. A folder hit is shown by its tree item, so for it only the flag is
    // cleared.
    auto selectHit = [this, hitId, folder] {
        GlobalApp& app = GlobalAppInstance();
        results::FindActions* w = window();
        if (w && !folder) {
            QTreeWidget* list = w->fileList();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                if (row->text(kIdColumn).toUInt() != hitId)
                    continue;
                // The hit is selected as the user would select it (preview).
                app.scan.ListFillInProgress = 0;
                row->setSelected(true);
                list->setCurrentItem(row);
                break;
            }
        }
        app.scan.ListFillInProgress = 0;
    };
    if (item) {
        item->setSelected(true);
        w->leftTree()->setCurrentItem(item);
        for (QTreeWidgetItem* up = item; up; up = up->parent())
            up->setExpanded(true);
        // Set before the listing call, because a small folder ends in its first slice and
        // endListing then runs this within that call.
        m_afterListing = selectHit;
        switch (view) {
        case 1: ListTreeFolder(target, e.treeMark, e.fsCode); break;
        case 2: {
            bool ok = false;
            // Column 7 holds the item's level, which picks the listing. Text that is no number
            // also converts to 0, so ok keeps it from passing as level 0.
            const int level = item->text(7).toInt(&ok);
            if (ok && level == 0)
                ListTypeGroups(target);
            else if (ok && level == 1)
                ListTypeFolders(target, e.fsCode);
            else if (ok && level == 2)
                ListTypeFolderFiles(target, e.fsCode);
            break;
        }
        case 3: ListDeletedFolder(target, e.deletedListMark, e.fsCode); break;
        default: break;
        }
        // A listing that ended in its first slice has run the selection.
        if (listing() || !m_afterListing)
            return;
        // Reached when the listing filled the list within its call or returned early, without
        // endListing; the selection then runs directly.
        m_afterListing = nullptr;
    }
    selectHit();
}

// ---------------------------------------------------------------------------
// Listings

void FindFile::ListTreeFolder(std::uint32_t folderId, std::uint8_t, std::uint8_t fsCode)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    FoundEntryStore* store = storeOf(app);
    if (!w || !store)
        return;
    beginListing(w->fileList());
    std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> entries;
    // The children index also holds entries under their type folder, so parentId is checked
    // besides the key.
    for (FoundEntryHandle* h : store->childrenOf(folderId)) {
        const EntryFields& e = h->record;
        if (e.parentId == folderId && belongs(folderId, fsCode, e.fsCode))
            entries.emplace_back(h, e.treeMark);
    }
    startListing(std::move(entries));
}

// Adds its rows within the call, without slices or progress. The list is emptied first, so it
// stays empty when the left tree has no item for the folder.
void FindFile::ListDeletedFolder(std::uint32_t folderId, std::uint8_t, std::uint8_t fsCode)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    FoundEntryStore* store = storeOf(app);
    if (!w || !store)
        return;
    beginListing(w->fileList());
    w->fileList()->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    if (!firstItemWithId(w->leftTree(), folderId))
        return;
    for (FoundEntryHandle* h : store->childrenOf(folderId)) {
        const EntryFields& e = h->record;
        if (app.ui.ResultViewMode != 3 || !e.inDeletedList || e.parentId != folderId ||
            !belongs(folderId, fsCode, e.fsCode))
            continue;
        w->fileList()->addTopLevelItem(w->makeRow(h, e.deletedListMark));
    }
}

void FindFile::ListTypeFolderFiles(std::uint32_t typeFolderId, std::uint8_t)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    FoundEntryStore* store = storeOf(app);
    if (!w || !store)
        return;
    beginListing(w->fileList());
    std::vector<std::pair<FoundEntryHandle*, std::uint8_t>> entries;
    // Boxes follow typeMark here, where ListTreeFolder takes treeMark.
    for (FoundEntryHandle* h : store->filesInTypeFolder(typeFolderId))
        if (!(h->record.attributes & kAttrFolder))
            entries.emplace_back(h, h->record.typeMark);
    startListing(std::move(entries));
}

void FindFile::ListTypeGroups(std::uint32_t sourceId)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    FoundEntryStore* store = storeOf(app);
    if (!w || !store)
        return;
    beginListing(w->fileList());
    // Only folder records with viewKind 1 become rows, and they are added without slices.
    for (FoundEntryHandle* h : store->childrenOf(sourceId)) {
        const EntryFields& e = h->record;
        if (e.viewKind != 1 || !(e.attributes & kAttrFolder))
            continue;
        QTreeWidgetItem* row = typeFolderRow(store->nameOf(h).left(255), e.id, sourceId, tr("Folder"));
        setBoxFromTypeMark(row, e.typeMark);
        w->fileList()->addTopLevelItem(row);
    }
}

void FindFile::ListTypeFolders(std::uint32_t group, std::uint8_t fsCode)
{
    GlobalApp& app = GlobalAppInstance();
    results::FindActions* w = window();
    FoundEntryStore* store = storeOf(app);
    if (!w || !store)
        return;
    beginListing(w->fileList());
    const TypeFolderFlags flags = typeFolderFlagsOf(app);
    for (std::uint32_t folder : store->typeFoldersByGroup(group)) {
        QTreeWidgetItem* row =
            typeFolderRow(store->typeFolders().GetTypeFolderName(folder, flags), folder, group, tr("Folder"));
        const std::vector<std::uint32_t> parents = store->parentIdsById(folder);
        const int view = app.ui.ResultViewMode;
        // With several parents the first one counts. Without any, or outside views 1 to 3, the
        // children of 0 are searched.
        const std::uint32_t parent = parents.empty() || view < 1 || view > 3 ? 0 : parents.front();
        // The type folder's own record gives the box and the file system.
        std::uint8_t code = fsCode;
        // The loop does not stop at a match, so the last record with the folder's id decides.
        // Without a match the row gets no box and keeps the fsCode passed in.
        for (FoundEntryHandle* h : store->childrenOf(parent)) {
            if (h->record.id != folder)
                continue;
            setBoxFromTypeMark(row, h->record.typeMark);
            code = h->record.fsCode;
        }
        row->setText(kFsCodeColumn, QString::number(code));
        w->fileList()->addTopLevelItem(row);
    }
}
