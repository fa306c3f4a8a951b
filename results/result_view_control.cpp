/*
 * Switches the results window's left tree between its folder, file-type and deleted-list views,
 * lists folder contents and keeps the status text in step. One visible tree serves the three
 * views: a switch clones the outgoing view into its hidden tree, then empties the visible one and
 * clones or builds the incoming view there. Column 6 of the items tells which view the visible
 * tree holds, while ResultViewMode tells which view the counters, lookups and stored texts are
 * for, so the mode has to be set before those are worked out. Widgets, fills and builders are
 * reached through Actions, and a fill may outlast the call that started it, hence the work handed
 * to afterListFill.
 */
#include "results/result_view_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/size_text.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "results/file_list.h"
#include "results/list_fill.h"
#include "results/marking_control.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

namespace results {

namespace {

// The texts belong to the results window.
QString windowText(const char* text)
{
    // The text arrives here as a variable, which lupdate cannot extract, so callers wrap their
    // literals in QT_TRANSLATE_NOOP with this same context; a different context there would leave
    // the text untranslated.
    return QCoreApplication::translate("ScanResults", text);
}

// True while a preview, a list fill or a list load runs. The view switches and openFolderContents
// refuse to start then; showItem tests the flags one by one because it answers each case
// differently.
bool viewWorkBusy(const GlobalApp& app)
{
    return app.scan.PreviewInProgress || app.scan.ListFillInProgress || app.scan.ListLoadInProgress;
}

// Clones `from` into the empty `to`: subtrees, texts, check states, icons and
// the expansion of every item.
void cloneInto(QTreeWidget* to, QTreeWidget* from)
{
    // With either tree null nothing is copied, yet the callers have already emptied the target by
    // then.
    if (!to || !from)
        return;
    QList<QTreeWidgetItem*> clones;
    clones.reserve(from->topLevelItemCount());
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        clones.append(from->topLevelItem(i)->clone());
    to->addTopLevelItems(clones);
    // clone() does not carry the expansion, because the view keeps it and not the item. Both trees
    // are walked in step, which pairs the right items only if `to` was empty before the clones
    // went in, and setExpanded has an effect only once the clones belong to a tree.
    QTreeWidgetItemIterator src(from);
    QTreeWidgetItemIterator dst(to);
    for (; *src && *dst; ++src, ++dst)
        if ((*src)->isExpanded())
            (*dst)->setExpanded(true);
}

} // namespace

void SortFolderTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    // Items taken out lose their expansion: it is put back after.
    std::vector<QTreeWidgetItem*> expanded;
    // Top-level items are left out: they are never detached below, so they keep their expansion.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded() && (*it)->parent())
            expanded.push_back(*it);
    // An explicit stack takes the place of recursion, so a deeply nested folder tree cannot
    // exhaust the call stack.
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending.push_back(tree->topLevelItem(i));
    std::vector<std::pair<QString, QTreeWidgetItem*>> keyed;
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        const int n = item->childCount();
        keyed.clear();
        keyed.reserve(static_cast<std::size_t>(n));
        // The order is checked while the keys are collected. Children "b", "A", "c" give the keys
        // b, a, c; at i = 1 a < b clears the flag, and the sort then yields A, b, c.
        bool sorted = true;
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* child = item->child(i);
            keyed.emplace_back(child->text(0).toLower(), child);
            sorted = sorted && (i == 0 || !(keyed[static_cast<std::size_t>(i)].first <
                                             keyed[static_cast<std::size_t>(i) - 1].first));
            // Queued before its parent is reordered, which is fine: takeChildren detaches the
            // items without deleting them, so the pointers stay valid.
            pending.push_back(child);
        }
        // Children already in order are not detached at all, which spares the tree the removal and
        // insertion.
        if (sorted)
            continue;
        // The sort has to be stable so that names differing only in case, such as "Docs" and
        // "docs", keep the order they had.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        (void)item->takeChildren();
        QList<QTreeWidgetItem*> children;
        children.reserve(n);
        for (const auto& k : keyed)
            children.append(k.second);
        item->addChildren(children);
    }
    // Done only after the whole tree is sorted: an item expanded earlier would lose its expansion
    // again if a folder above it were detached later.
    for (QTreeWidgetItem* item : expanded)
        item->setExpanded(true);
}

namespace {

// Stamps the view number on items of every level. visibleViewKind and showItem read it back to
// tell which view an item belongs to.
void writeViewKind(QTreeWidget* tree, const QString& kind)
{
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        (*it)->setText(6, kind);
}

// Counts items on every level, the top-level ones included.
int itemCount(QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        ++n;
    return n;
}

// The view the visible tree holds: the first item, in tree order, whose
// column 6 reads `first` or `second` decides; `none` when no item does.
int visibleViewKind(QTreeWidget* tree, int first, int second, int none)
{
    // The callers choose `none` to suit their case. With (2, 3, 1) a tree whose items carry
    // neither "2" nor "3" counts as the folder tree and gets stored; with (2, 3, 0) the same tree
    // gives 0 and nothing is stored.
    const QString a = QString::number(first);
    const QString b = QString::number(second);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString kind = (*it)->text(6);
        if (kind == a)
            return first;
        if (kind == b)
            return second;
    }
    return none;
}

// Puts the check box back to the mark kept in column 5, undoing a toggle made by a click that is
// refused. A text other than 0, 1 or 2 leaves the box as it is.
void restoreBoxFromMarkText(QTreeWidgetItem* item)
{
    const QString mark = item->text(5);
    if (mark == QLatin1String("0"))
        item->setCheckState(0, Qt::Unchecked);
    else if (mark == QLatin1String("1"))
        item->setCheckState(0, Qt::Checked);
    else if (mark == QLatin1String("2"))
        item->setCheckState(0, Qt::PartiallyChecked);
}

// Where this holds for a parent, parentIdOfEntry and showDeletedList do not compare the file
// system codes of the entries below it.
bool isRootOfSource(std::uint32_t parent, int kind)
{
    return engines::rootHoldsShownVolume(static_cast<std::uint8_t>(kind), parent);
}

QString* storedStatusText(GlobalApp& app, int view)
{
    switch (view) {
    case 1: return &app.ui.ViewTexts[UiState::TreeStatusText];
    case 2: return &app.ui.ViewTexts[UiState::TypeStatusText];
    case 3: return &app.ui.ViewTexts[UiState::DeletedStatusText];
    default: return nullptr;
    }
}

// The shown view's kept marked text written again from the counters just
// published: its folder figure is the scan's, which marks set in the folder
// tree may have changed while another view was shown.
void restateMarkedText(GlobalApp& app)
{
    // An empty text stays empty: it is the sign that nothing is marked, on which showViewStatus
    // falls back to the found text.
    QString* stored = storedStatusText(app, app.ui.ResultViewMode);
    if (stored && !stored->isEmpty())
        *stored = ResultViews::markedStatusText(app.scan.MarkedBytes, app.scan.MarkedFileCount,
                                                app.scan.MarkedFolderCount);
}

// `item` alone selected and current, expanded with every folder above it,
// and scrolled into view.
void revealItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The selection is cleared first so that no earlier item stays selected beside this one, and
    // the scroll comes last, when the expansions have settled where the item lies.
    tree->clearSelection();
    item->setSelected(true);
    tree->setCurrentItem(item);
    item->setExpanded(true);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(item);
}

// Tests the id text in column 1 and stops at the first match in tree order. Without a match the
// old selection is gone and null is returned.
QTreeWidgetItem* selectFirstMatching(QTreeWidget* tree, const std::function<bool(const QString&)>& matches)
{
    tree->clearSelection();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!matches(item->text(1)))
            continue;
        revealItem(tree, item);
        return item;
    }
    return nullptr;
}

// The child folder of `parent` named `name`. A folder that is there beats a
// deleted one of the same name, and the name as written beats the name in
// another case (FAT and HFS+ names are compared without case by their file
// systems, and a mount may show them in another case).
QTreeWidgetItem* childFolderNamed(const FoundEntryStore& store, QTreeWidgetItem* parent, const QString& name)
{
    // Ranks run from 1 to 4: 4 for the exact name and not deleted, 3 for the exact name but
    // deleted, 2 for another case and not deleted, 1 for another case and deleted. An exact
    // deleted "Work" therefore still beats an existing "WORK".
    QTreeWidgetItem* best = nullptr;
    int bestRank = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const QString text = child->text(0);
        int rank = text == name ? 3 : text.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (rank == 0)
            continue;
        const FoundEntryHandle* entry = store.entryById(child->text(1).toUInt(), child->text(8).toInt());
        // An item without an entry in the store counts as not deleted.
        if (!entry || !store.entryRecord(entry).isDeleted())
            ++rank;
        // Strictly greater, so among children of equal rank the first one wins.
        if (rank > bestRank) {
            best = child;
            bestRank = rank;
        }
    }
    return best;
}

} // namespace

// Only a reference is kept, so the Actions object has to outlive this one.
ResultViews::ResultViews(Actions& actions) : m_actions(actions) {}

// ---------------------------------------------------------------------------
// Stored copies

void ResultViews::clearVisibleTree()
{
    // The scan's filler knows the items it made; they go now.
    m_actions.forgetTreeItems();
    if (QTreeWidget* tree = m_actions.widgets().leftTree)
        tree->clear();
}

// The old copy is cleared before cloning because cloneInto needs an empty target. The stamp goes
// on the visible tree only, after the copy is made; restoreTreeView stamps the clones when they
// come back.
void ResultViews::storeTreeView()
{
    const Widgets w = m_actions.widgets();
    if (w.storedTreeView)
        w.storedTreeView->clear();
    cloneInto(w.storedTreeView, w.leftTree);
    writeViewKind(w.leftTree, QStringLiteral("1"));
}

// Replaces whatever the visible tree holds, so a view that is to be kept must be stored before
// this call. The hidden copy stays filled.
void ResultViews::restoreTreeView()
{
    clearVisibleTree();
    const Widgets w = m_actions.widgets();
    cloneInto(w.leftTree, w.storedTreeView);
    writeViewKind(w.leftTree, QStringLiteral("1"));
}

void ResultViews::storeTypeView()
{
    const Widgets w = m_actions.widgets();
    if (w.storedTypeView)
        w.storedTypeView->clear();
    cloneInto(w.storedTypeView, w.leftTree);
}

// No stamp is written here, unlike in the other two restores: the clones come back with the column
// 6 text they were stored with. The first item ends up expanded even if it was stored collapsed.
void ResultViews::restoreTypeView()
{
    clearVisibleTree();
    const Widgets w = m_actions.widgets();
    cloneInto(w.leftTree, w.storedTypeView);
    if (QTreeWidgetItem* first = w.leftTree ? w.leftTree->topLevelItem(0) : nullptr)
        first->setExpanded(true);
}

void ResultViews::storeDeletedListView()
{
    const Widgets w = m_actions.widgets();
    if (w.storedDeletedView)
        w.storedDeletedView->clear();
    cloneInto(w.storedDeletedView, w.leftTree);
}

void ResultViews::restoreDeletedListView()
{
    clearVisibleTree();
    const Widgets w = m_actions.widgets();
    cloneInto(w.leftTree, w.storedDeletedView);
    writeViewKind(w.leftTree, QStringLiteral("3"));
}

// A missing or empty copy counts as not stored, so showFileTypes builds the view again on the next
// switch to it.
bool ResultViews::hasStoredTypeView() const
{
    QTreeWidget* stored = m_actions.widgets().storedTypeView;
    return stored && stored->topLevelItemCount() > 0;
}

bool ResultViews::hasStoredDeletedListView() const
{
    QTreeWidget* stored = m_actions.widgets().storedDeletedView;
    return stored && stored->topLevelItemCount() > 0;
}

// ---------------------------------------------------------------------------
// Counters and texts

QString ResultViews::partlyUnreadableText(std::uint64_t entries)
{
    return QString::number(entries) + u' ' +
           windowText(QT_TRANSLATE_NOOP("ScanResults", "folders or files could not be read completely."));
}

QString ResultViews::foundSummaryText(std::uint64_t files, std::uint64_t folders, std::uint64_t bytes)
{
    return QString::number(files) + u' ' + windowText(QT_TRANSLATE_NOOP("ScanResults", "files found in")) + u' ' +
           QString::number(folders) + u' ' + windowText(QT_TRANSLATE_NOOP("ScanResults", "folders")) +
           QStringLiteral(". ") + u'\n' + ListFill::sizeText(bytes) + u' ' +
           windowText(QT_TRANSLATE_NOOP("ScanResults", "of Data Recoverable."));
}

// The spaces at the edges of the pieces belong to the translated texts: a translation of " in"
// that drops its leading space runs into the size before it.
QString ResultViews::markedStatusText(std::uint64_t bytes, std::uint64_t files, std::uint64_t folders)
{
    return windowText(QT_TRANSLATE_NOOP("ScanResults", "Marked ")) + ::FormatByteSize(bytes) +
           windowText(QT_TRANSLATE_NOOP("ScanResults", " in")) + QString::asprintf(" %ld ", static_cast<long>(files)) +
           windowText(QT_TRANSLATE_NOOP("ScanResults", "files")) +
           windowText(QT_TRANSLATE_NOOP("ScanResults", " in")) +
           QString::asprintf(" %ld ", static_cast<long>(folders)) +
           windowText(QT_TRANSLATE_NOOP("ScanResults", "folders"));
}

// The view picks which of an entry's three marks is read. A partly marked entry counts like a
// marked one, sizes are added for files only, and an entry with attributes 0 counts as neither. A
// partly marked folder and a marked file of 100 bytes give 1 folder, 1 file and 100 bytes.
ResultViews::Counted ResultViews::countMarked(const FoundEntryStore& store, int view)
{
    Counted c;
    store.forEachIdEntry([&](FoundEntryHandle* h) {
        const EntryFields& e = h->record;
        std::uint8_t mark = 0;
        switch (view) {
        case 1: mark = e.treeMark; break;
        case 2: mark = e.typeMark; break;
        // The deleted list holds only part of the entries, so a mark on an entry outside it must
        // not count.
        case 3:
            if (!e.inDeletedList)
                return;
            mark = e.deletedListMark;
            break;
        default: return;
        }
        if (mark != kMarked && mark != kPartlyMarked)
            return;
        if (e.attributes & kAttrFolder) {
            c.folders += 1;
        } else if (e.attributes != 0) {
            c.files += 1;
            c.bytes += e.size;
        }
    });
    return c;
}

// The marked counters of the current view, recounted from the marks in the
// store: a view shown again keeps the marks the user set in it, and a view
// built just now (everything marked) counts its totals.
void ResultViews::loadViewCounters(std::uint32_t folderCount)
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    if (view < 1 || view > 3)
        return;
    // Files and bytes come from the store's marks; the folder figure is replaced just below.
    Counted c = m_actions.countMarkedEntries();
    // The scan's marked folders, the same figure in every view.
    const Widgets w = m_actions.widgets();
    // Boxes are counted in the folder tree, shown or kept, and capped at the caller's total: 12
    // set boxes with a folderCount of 10 give 10.
    c.folders = std::min(Marking::boxedItems(Marking::scanFolderTree(view, w.leftTree, w.storedTreeView)), folderCount);
    // The counters go to two places, the window's own record for this view and the scan's fields,
    // which writeStatus and restateMarkedText read.
    m_actions.storeViewCounters(view, c);
    app.scan.MarkedFolderCount = c.folders;
    app.scan.MarkedFileCount = c.files;
    app.scan.MarkedBytes = c.bytes;
}

void ResultViews::writeStatus(bool wholeScanTotals)
{
    GlobalApp& app = GlobalAppInstance();
    const Widgets w = m_actions.widgets();
    const int view = app.ui.ResultViewMode;
    QString* stored = storedStatusText(app, view);
    const QString marked = markedStatusText(app.scan.MarkedBytes, app.scan.MarkedFileCount, app.scan.MarkedFolderCount);
    if (w.statusLabel)
        w.statusLabel->setText(marked);
    if (stored)
        *stored = marked;
    // Both must be non-zero for the marked text to stand. Marks that cover only folders, or only
    // files of size 0, lead on to the found text.
    if (app.scan.MarkedBytes != 0 && app.scan.MarkedFileCount != 0)
        return;
    // Nothing marked: what was found.
    if (stored)
        stored->clear();
    if (w.statusLabel)
        w.statusLabel->clear();
    const std::uint64_t folders = scanFolderCount();
    // Only the file and byte figures switch to the deleted list's totals; the folder figure is the
    // scan's in either case.
    const bool deletedTotals = view == 3 && !wholeScanTotals;
    const Counted deleted = m_actions.deletedTotals();
    const std::uint64_t files = deletedTotals ? deleted.files : app.scan.FoundFileCount.load();
    const std::uint64_t bytes = deletedTotals ? deleted.bytes : app.scan.FoundBytes.load();
    if (w.statusLabel)
        w.statusLabel->setText(foundSummaryText(files, folders, bytes));
}

// The tree to count is chosen by ResultViewMode, so the mode must already match what the visible
// tree holds, and the folder tree must have been stored before another view replaced it.
std::uint64_t ResultViews::scanFolderCount() const
{
    const Widgets w = m_actions.widgets();
    return static_cast<std::uint64_t>(
        itemCount(Marking::scanFolderTree(GlobalAppInstance().ui.ResultViewMode, w.leftTree, w.storedTreeView)));
}

// An empty `marked` means nothing is marked in the view, so the found text is shown in its place.
void ResultViews::showViewStatus(const QString& marked, const QString& found)
{
    if (QLabel* status = m_actions.widgets().statusLabel)
        status->setText(marked.isEmpty() ? found : marked);
}

// ---------------------------------------------------------------------------
// Parent lookups

std::uint32_t ResultViews::lookupParentId(const FoundEntryStore& store, std::uint32_t id)
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    if (view < 1 || view > 3)
        return 0;
    const std::vector<std::uint32_t> parents = store.parentIdsById(id);
    return parents.empty() ? 0 : parents.front();
}

// An id can have several parents, and the same id can occur under more than one file system. Each
// parent's children are searched for the id, an attribute in the mask and the file system code;
// the first entry that passes decides.
std::uint32_t ResultViews::parentIdOfEntry(const FoundEntryStore& store, std::uint32_t id,
                                           std::uint8_t attributeMask, std::uint8_t fsCode)
{
    const GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    if (view < 1 || view > 3)
        return 0;
    const bool optical = app.drives.OpticalSource != 0;
    const int kind = filelist::SourceFsKind(app);
    for (std::uint32_t p : store.parentIdsById(id)) {
        for (FoundEntryHandle* c : store.childrenOf(p)) {
            const EntryFields& r = c->record;
            if (r.id != id || !(r.attributes & attributeMask))
                continue;
            // The code is not compared for an optical source or below a root that holds the shown
            // volume. Elsewhere a mismatch moves on: if entry 70 lies under folders 5 and 9 and
            // its code differs under 5, the answer comes from 9.
            if (!optical && !isRootOfSource(p, kind) && r.fsCode != fsCode)
                continue;
            return view == 2 ? r.typeFolderId : r.parentId;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Opening folders

void ResultViews::selectTreeItemById(std::uint32_t id)
{
    if (QTreeWidget* tree = m_actions.widgets().leftTree)
        selectFirstMatching(tree, [id](const QString& t) { return t.toULongLong() == id; });
}

// toUInt gives 0 for a text beyond 32 bits, so "4294967301" reads as 0 here, while
// selectTreeItemById compares the full number. Neither search takes it for id 5.
void ResultViews::selectTreeItemByIntId(std::uint32_t id)
{
    if (QTreeWidget* tree = m_actions.widgets().leftTree)
        selectFirstMatching(tree, [id](const QString& t) { return t.toUInt() == id; });
}

void ResultViews::openFolderContents(QTreeWidgetItem* row)
{
    const GlobalApp& app = GlobalAppInstance();
    QTreeWidget* tree = m_actions.widgets().leftTree;
    // A fill in progress counts too: a second fill inside the first would
    // mix the two listings.
    if (!row || !tree || app.scan.ScanInProgress || viewWorkBusy(app))
        return;
    if (filelist::RowKindOf(row) != filelist::RowKind::Folder)
        return;
    const std::uint32_t id = row->text(filelist::kIdColumn).toUInt();
    QTreeWidgetItem* item = nullptr;
    // The item is looked up before anything is changed, so a folder missing from the tree leaves
    // the selection and the list as they were.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(1).toUInt() == id) {
            item = *it;
            break;
        }
    }
    if (!item)
        return;   // a folder the view's tree does not show: nothing changes
    tree->clearSelection();
    item->setSelected(true);
    // The search by id clears the selection again, then selects, expands and scrolls to the first
    // match, which the plain selection above does not do.
    switch (app.ui.ResultViewMode) {
    case 1: selectTreeItemById(id); break;
    case 2:
    case 3: selectTreeItemByIntId(id); break;
    default: break;
    }
    m_actions.fillFolderContents(item);
}

void ResultViews::showScanEndList()
{
    const GlobalApp& app = GlobalAppInstance();
    // An optical source lists its root without asking for a drive node or an engine row.
    bool root = app.drives.OpticalSource != 0;
    if (!root) {
        const DriveListNode* node = app.drives.CurrentDrive;
        const int kind = filelist::SourceFsKind(app);
        // A volume an engine row scans.
        root = node && kind != 0 && engines::rowForVolume(node->volume->fsCode, node->volume->fsFamily) != nullptr;
    }
    QTreeWidget* tree = m_actions.widgets().leftTree;
    if (root)
        m_actions.fillRoot();
    else if (tree && tree->topLevelItemCount() > 0)
        m_actions.fillTreeFolder(tree->topLevelItem(0));
}

// Walks the location's folder names down from each top-level item in turn. With the names "Work"
// and "Plans", a root that has "Work" but no "Plans" inside it is given up and the next root is
// tried. Within a root only the best match of each level is followed, without going back to a
// second candidate.
QTreeWidgetItem* ResultViews::locationFolderItem()
{
    const GlobalApp& app = GlobalAppInstance();
    QTreeWidget* tree = m_actions.widgets().leftTree;
    if (!tree || app.scan.LocationMode == 0 || app.drives.OpticalSource)
        return nullptr;
    const std::optional<LocationFolder> folder =
        ResolveLocationFolder(app.scan.LocationMode, app.scan.ChosenFolderPath);
    // With no folder names there is nothing to walk, and the loop below would otherwise return the
    // first top-level item.
    if (!folder || folder->components.isEmpty())
        return nullptr;
    const FoundEntryStore& store = m_actions.store();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* at = tree->topLevelItem(i);
        for (const QString& name : folder->components) {
            at = childFolderNamed(store, at, name);
            if (!at)
                break;
        }
        if (at)
            return at;
    }
    return nullptr;
}

void ResultViews::showResultAtScanEnd()
{
    GlobalApp& app = GlobalAppInstance();
    QTreeWidget* tree = m_actions.widgets().leftTree;
    // Without entries or tree items there is nothing to list, so the tool bar is given back at
    // once and the Recover button is not asked for.
    if (m_actions.store().size() == 0 || !tree || tree->topLevelItemCount() == 0) {
        app.ui.ResultViewMode = 1;
        m_actions.viewWorkEnded();
        return;
    }
    // The finished tree in the list's order of names.
    SortFolderTree(tree);
    if (QTreeWidgetItem* folder = locationFolderItem()) {
        // A scan of the Desktop, My Documents or a chosen folder opens at
        // that folder, whatever part of the volume its engine listed.
        revealItem(tree, folder);
        m_actions.fillTreeFolder(folder);
        // The header box is updated once the rows are in, as the fill may still be running when
        // fillTreeFolder returns.
        m_actions.afterListFill([this] { m_actions.updateHeaderCheckBox(); });
    } else {
        showScanEndList();
    }
    m_actions.showRecoverButton();
    app.ui.ResultViewMode = 1;
}

void ResultViews::expandOnlyTheFirstItem()
{
    QTreeWidget* tree = m_actions.widgets().leftTree;
    if (!tree)
        return;
    QTreeWidgetItemIterator it(tree);
    QTreeWidgetItem* first = *it;
    if (!first)
        return;
    // Expanding an item that is already open does nothing, so it is closed first and the view
    // opens it anew.
    first->setExpanded(false);
    first->setExpanded(true);
    first->setSelected(true);
    // Starts behind the first item and covers every level, so folders inside the first item are
    // collapsed too.
    for (++it; *it; ++it)
        (*it)->setExpanded(false);
    tree->scrollToItem(first);
}

void ResultViews::listTypeViewItem(QTreeWidgetItem* item)
{
    // By the item's level: the groups of a source, the type folders of a
    // group, the files of a type folder; other levels list nothing.
    const std::uint32_t id = item->text(1).toUInt();
    const auto fs = static_cast<std::uint8_t>(item->text(8).toUInt());
    // toInt gives 0 for a text that is not a number, the same as a real level 0. Without `ok`, an
    // item with an empty column 7 would be listed as a source.
    bool ok = false;
    const int level = item->text(7).toInt(&ok);
    if (ok && level == 0)
        m_actions.listTypeRoot(id, fs);
    else if (ok && level == 1)
        m_actions.listTypeGroup(id, fs);
    else if (ok && level == 2)
        m_actions.listTypeFolder(id, fs);
}

void ResultViews::expandTreeItem(std::uint32_t folderId)
{
    // A folder that is already expanded is left alone and is not scrolled to either.
    QTreeWidgetItem* item = m_actions.treeItemOfFolder(folderId);
    if (!item || item->isExpanded())
        return;
    item->setExpanded(true);
    if (QTreeWidget* tree = m_actions.widgets().leftTree)
        tree->scrollToItem(item);
}

void ResultViews::showSelectedFolderContents()
{
    QTreeWidget* tree = m_actions.widgets().leftTree;
    if (!tree)
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->isSelected()) {
            showItem(*it);
            return;
        }
    }
}

// Decides by what is running. During a fill the click is undone; during a scan the folder is noted
// and its box held checked, but nothing is listed; during a preview or a load the item is
// deselected and its box put back. Otherwise the box is applied and the content listed.
void ResultViews::showItem(QTreeWidgetItem* item)
{
    GlobalApp& app = GlobalAppInstance();
    QTreeWidget* tree = m_actions.widgets().leftTree;
    if (!item || !tree)
        return;
    if (app.scan.ListFillInProgress) {
        // The click is undone: the listed folder stays the selected one.
        item->setSelected(false);
        // A click may have toggled the box as well, so it goes back to the mark kept in column 5.
        restoreBoxFromMarkText(item);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // ListedFolderId still names the folder being listed, because it is changed only
            // further down.
            if ((*it)->text(1).toULongLong() == app.ui.ListedFolderId) {
                (*it)->setSelected(true);
                break;
            }
        }
        return;
    }
    app.ui.ListedFolderId = item->text(1).toUInt();
    if (app.scan.ScanInProgress) {
        item->setCheckState(0, Qt::Checked);
        return;
    }
    if (app.scan.PreviewInProgress || app.scan.ListLoadInProgress) {
        item->setSelected(false);
        restoreBoxFromMarkText(item);
        return;
    }
    m_actions.applyFolderBox(item);
    // The item's own stamp chooses the fill, not ResultViewMode. A text other than "2" or "3", an
    // empty one included, is listed as a folder tree item.
    const QString view = item->text(6);
    if (view == QLatin1String("2")) {
        listTypeViewItem(item);
    } else if (view == QLatin1String("3")) {
        m_actions.fillDeletedFolder(item->text(1).toUInt());
    } else {
        m_actions.fillTreeFolder(item);
    }
    // After the rows: a large folder is still being listed here.
    m_actions.afterListFill([this] {
        m_actions.updateHeaderCheckBox();
        m_actions.updateStatusText({});
    });
}

// ---------------------------------------------------------------------------
// Switching views

void ResultViews::setViewButtons(int view)
{
    const Widgets w = m_actions.widgets();
    // One test stands for the three buttons: the other two must exist whenever treeViewButton
    // does.
    if (view < 1 || view > 3 || !w.treeViewButton)
        return;
    w.treeViewButton->setChecked(view == 1);
    w.fileTypeButton->setChecked(view == 2);
    w.deletedListButton->setChecked(view == 3);
}

// Once this has run, each way out of a switch has to pass through endViewSwitch, or the tool bar
// taken here is not given back.
void ResultViews::beginViewSwitch()
{
    if (QLabel* none = m_actions.widgets().noDeletedDataLabel)
        none->hide();
    m_actions.viewWorkStarted();
}

void ResultViews::endViewSwitch()
{
    // A fill still running gives the tool bar back when it ends.
    if (!m_actions.listFillRunning())
        m_actions.viewWorkEnded();
    m_actions.clearSearchBox();
}

void ResultViews::showFolderTree()
{
    GlobalApp& app = GlobalAppInstance();
    const Widgets w = m_actions.widgets();
    if (!w.leftTree)
        return;
    // The click has already toggled the button, so the buttons are set back to the view that is
    // really shown.
    if (viewWorkBusy(app) || app.ui.ResultViewMode == 1) {
        setViewButtons(app.ui.ResultViewMode);
        return;
    }
    beginViewSwitch();
    setViewButtons(1);
    if (w.fileList)
        w.fileList->show();
    app.ui.ResultViewMode = 1;
    // The outgoing view is stored before restoreTreeView empties the visible tree. A result of 0
    // means the tree holds neither of the other views, so there is nothing to keep.
    switch (visibleViewKind(w.leftTree, 2, 3, 0)) {
    case 2: storeTypeView(); break;
    case 3: storeDeletedListView(); break;
    default: break;
    }
    restoreTreeView();
    if (QTreeWidgetItem* first = w.leftTree->topLevelItem(0)) {
        m_actions.fillTreeFolder(first);
        m_actions.afterListFill([this] { m_actions.updateHeaderCheckBox(); });
        first->setExpanded(true);
    } else {
        // An empty tree has no folder to list, and rows left from the previous view would not
        // belong to this one.
        m_actions.discardRows();
    }
    // The shown view's own counters are the ones Recover and the status use.
    m_actions.publishMarkedCounters();
    restateMarkedText(app);
    endViewSwitch();
    showViewStatus(app.ui.ViewTexts[UiState::TreeStatusText], app.ui.ViewTexts[UiState::TreeFoundText]);
}

void ResultViews::showFileTypes()
{
    GlobalApp& app = GlobalAppInstance();
    const Widgets w = m_actions.widgets();
    if (!w.leftTree)
        return;
    if (viewWorkBusy(app) || app.ui.ResultViewMode == 2) {
        setViewButtons(app.ui.ResultViewMode);
        return;
    }
    beginViewSwitch();
    setViewButtons(2);
    if (!w.leftTree->selectedItems().isEmpty() && w.fileList)
        w.fileList->show();
    app.ui.ResultViewMode = 2;
    if (w.leftTree->topLevelItemCount() > 0) {
        // A tree without a "2" or "3" stamp counts as the folder tree here. It has to be stored
        // now, because scanFolderCount reads that copy once the mode is 2.
        switch (visibleViewKind(w.leftTree, 2, 3, 1)) {
        case 1: storeTreeView(); break;
        case 3: storeDeletedListView(); break;
        default: break;
        }
    }
    // On the first visit the view is built, stored at once for later switches, and its counters
    // are taken from the store's marks. Later visits restore the copy and publish the counters
    // kept for it.
    if (!hasStoredTypeView()) {
        clearVisibleTree();
        m_actions.buildSourceTree();
        storeTypeView();
        app.ui.ViewTexts[UiState::TypeFoundText] =
            foundSummaryText(app.scan.FoundFileCount, scanFolderCount(), app.scan.FoundBytes);
        // Runs after the mode is set to 2 and the tree is built, since the mode selects the marks
        // that are counted.
        loadViewCounters(static_cast<std::uint32_t>(scanFolderCount()));
        m_actions.updateStatusText({});
    } else {
        restoreTypeView();
        m_actions.publishMarkedCounters();
        restateMarkedText(app);
        showViewStatus(app.ui.ViewTexts[UiState::TypeStatusText], app.ui.ViewTexts[UiState::TypeFoundText]);
    }
    if (QTreeWidgetItem* first = w.leftTree->topLevelItem(0)) {
        listTypeViewItem(first);
        m_actions.updateHeaderCheckBox();
    } else {
        // No rows of another view may stay under this one.
        m_actions.discardRows();
    }
    endViewSwitch();
    showViewStatus(app.ui.ViewTexts[UiState::TypeStatusText], app.ui.ViewTexts[UiState::TypeFoundText]);
}

void ResultViews::showDeletedList()
{
    GlobalApp& app = GlobalAppInstance();
    const Widgets w = m_actions.widgets();
    if (!w.leftTree)
        return;
    if (viewWorkBusy(app)) {
        setViewButtons(app.ui.ResultViewMode);
        return;
    }
    beginViewSwitch();
    // On the first visit there is no copy to show, so the list has to be built. The outgoing view
    // is stored beforehand, and this call returns without changing ResultViewMode or the buttons.
    if (!hasStoredDeletedListView()) {
        if (!m_actions.canBuildDeletedList()) {
            // Nothing can build the list: the view stays as it is.
            setViewButtons(app.ui.ResultViewMode);
            endViewSwitch();
            return;
        }
        if (w.leftTree->topLevelItemCount() > 0) {
            switch (visibleViewKind(w.leftTree, 2, 3, 1)) {
            case 1: storeTreeView(); break;
            case 2: storeTypeView(); break;
            default: break;
            }
        }
        if (w.statusLabel)
            w.statusLabel->clear();
        m_actions.startDeletedListBuild();
        endViewSwitch();
        return;
    }
    if (w.leftTree->topLevelItemCount() > 0) {
        // Here 3 is the answer for no match, so a tree without "1" or "2" is not stored.
        switch (visibleViewKind(w.leftTree, 1, 2, 3)) {
        case 1: storeTreeView(); break;
        case 2: storeTypeView(); break;
        default: break;
        }
    }
    setViewButtons(3);
    app.ui.ResultViewMode = 3;
    restoreDeletedListView();
    if (QTreeWidgetItem* first = w.leftTree->topLevelItem(0)) {
        m_actions.fillDeletedFolder(first->text(1).toUInt());
        m_actions.updateHeaderCheckBox();
        first->setExpanded(true);
    } else {
        m_actions.discardRows();
    }
    const int n = itemCount(w.leftTree);
    // The notice depends on the tree having no items at all, not on the totals worked out below.
    if (n == 0 && w.noDeletedDataLabel)
        w.noDeletedDataLabel->show();
    Counted deleted = m_actions.deletedTotals();
    // Totals of zero are recounted from the store: for each item shown, the files directly below
    // it that are in the deleted list. Two such files of 30 and 12 bytes give 2 files and 42
    // bytes.
    if (deleted.bytes == 0 && deleted.files == 0) {
        const bool optical = app.drives.OpticalSource != 0;
        const int kind = filelist::SourceFsKind(app);
        const FoundEntryStore& store = m_actions.store();
        for (QTreeWidgetItemIterator it(w.leftTree); *it; ++it) {
            const std::uint32_t id = (*it)->text(1).toUInt();
            const auto fs = static_cast<std::uint8_t>((*it)->text(8).toUInt());
            for (FoundEntryHandle* c : store.childrenOf(id)) {
                const EntryFields& r = c->record;
                if (!(r.attributes & kAttrFile) || !r.inDeletedList)
                    continue;
                // Children are looked up by id alone, so entries of another file system under the
                // same id are skipped, except for an optical source or a root that holds the shown
                // volume.
                if (!optical && !isRootOfSource(id, kind) && r.fsCode != fs)
                    continue;
                deleted.bytes += r.size;
                deleted.files += 1;
            }
        }
        // Handed back so that the next switch to this view finds the totals and skips the walk.
        m_actions.setDeletedTotals(deleted.files, deleted.bytes);
    }
    app.ui.ViewTexts[UiState::DeletedFoundText] = foundSummaryText(deleted.files, scanFolderCount(), deleted.bytes);
    // The counters are loaded before the status text is updated, and after the mode is 3, so that
    // the deleted list's own marks are counted.
    loadViewCounters(static_cast<std::uint32_t>(scanFolderCount()));
    m_actions.updateStatusText([&] {
        showViewStatus(app.ui.ViewTexts[UiState::DeletedStatusText], app.ui.ViewTexts[UiState::DeletedFoundText]);
    });
    endViewSwitch();
}

} // namespace results
