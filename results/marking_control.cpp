/*
 * Turns a check box change in the file list or the left tree into mark bytes in the store, the
 * view's counters and the boxes of the folders around it. A file row changes one entry; a folder
 * box starts a breadth-first walk over everything below it, which runs in time slices from a
 * timer. Work that needs the final marks goes through afterWalk, so it runs at once when no walk
 * runs and otherwise after the walk's end. One walk exists at a time, in m_walk, and
 * ListLoadInProgress is set while it runs. The tree's mark column holds the last state dealt with,
 * and a box that differs from it is a change still to apply.
 */
#include "results/marking_control.h"

#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "results/file_list.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace filelist;

namespace results {

namespace {

// Columns of a left-tree item. Their texts are decimal numbers, and a text that does not parse
// reads as 0, which in the parent column means the volume's item.
constexpr int kLeftIdColumn = 1;
constexpr int kLeftParentColumn = 2;
constexpr int kLeftMarkColumn = 5;
constexpr int kLeftFsColumn = 8;
// A time-sliced walk looks at the clock every this many entries.
constexpr int kClockEvery = 64;
// 20 ms.
constexpr qint64 kSliceNanoseconds = 20'000'000;

// Null for a view outside 1 to 3. markAll and updateParentCheckState use the result without a
// test, because the counters they need or the kind of child they accept exist only for these three
// views.
std::uint8_t* viewMarkOf(EntryFields& e, int view)
{
    switch (view) {
    case 1: return &e.treeMark;
    case 2: return &e.typeMark;
    case 3: return &e.deletedListMark;
    default: return nullptr;
    }
}

// A partly marked entry counts like a marked one, so a change between the two moves no counter.
bool markCounts(std::uint8_t mark)
{
    return mark == kMarked || mark == kPartlyMarked;
}

// What the counters count as a file: anything that is not a folder and has
// an attribute (files and the audio tracks of optical media).
bool countsAsFile(const EntryFields& e)
{
    return !(e.attributes & kAttrFolder) && e.attributes != 0;
}

QString markTextOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return QStringLiteral("1");
    case Qt::PartiallyChecked: return QStringLiteral("2");
    default: return QStringLiteral("0");
    }
}

std::uint32_t idOf(const QTreeWidgetItem* item, int column)
{
    return item->text(column).toUInt();
}

std::uint8_t fsOf(const QTreeWidgetItem* item, int column)
{
    return static_cast<std::uint8_t>(item->text(column).toUInt());
}

// One key for a folder of one file system: the code sits above the 32 bits of the id, so equal ids
// of two file systems stay apart. Code 2 and id 5 give 8589934597.
quint64 folderKey(std::uint8_t fs, std::uint32_t id)
{
    return (quint64{fs} << 32) | id;
}

} // namespace

// A running mark walk: the folders still to visit (breadth first, each once)
// and where it stands in the children of the one it visits.
struct Marking::Walk {
    int view = 0;
    std::uint8_t state = 0;
    std::uint8_t fs = 0;
    // Not owned. covers compares it, and the functions waiting in `after` may hold the same item,
    // so cancel the walk before the tree's items are deleted.
    QTreeWidgetItem* item = nullptr;
    std::deque<std::uint32_t> queue;
    // Each folder is queued once: an id found below itself ends there.
    QSet<std::uint32_t> queued;
    std::uint32_t parent = 0;
    // Pointers into the store that are kept from one slice to the next: the store's entries must
    // stay alive while the walk runs.
    std::vector<FoundEntryHandle*> children;
    std::size_t next = 0;
    std::size_t popped = 0;
    // True once all children of the top folder are marked; before that no slice ends early.
    bool topDone = false;
    // The folders passed: their first left-tree item gets the box at the end.
    QSet<quint64> folders;
    // What waits for the end of the walk, run in the order it was added.
    std::vector<std::function<void()>> after;
};

Marking::Marking(GlobalApp& app, Actions& actions) : m_app(app), m_actions(actions)
{
    // With an interval of zero the timer fires once per pass of the event loop, so clicks and
    // paints are handled between two slices.
    m_walkTimer = new QTimer(this);
    m_walkTimer->setInterval(0);
    connect(m_walkTimer, &QTimer::timeout, this, &Marking::onWalkTimer);
}

Marking::~Marking()
{
    // A flag left at 1 would make rowClicked undo later clicks and keep refreshMarkControls from
    // doing anything. The waiting functions are dropped with the walk.
    if (m_walk)
        m_app.scan.ListLoadInProgress = 0;
}

// ---------------------------------------------------------------------------
// The file system shown

bool Marking::belongsToShownFileSystem(const GlobalApp& app, std::uint32_t parentId, std::uint8_t fsCode,
                                       std::uint8_t entryFsCode)
{
    // For an optical source the file system codes are not compared at all.
    if (app.drives.OpticalSource != 0)
        return true;
    if (engines::rootHoldsShownVolume(static_cast<std::uint8_t>(SourceFsKind(app)), parentId))
        return true;
    // Otherwise the entry must carry the same code as the folder or row that was asked about.
    return entryFsCode == fsCode;
}

// ---------------------------------------------------------------------------
// Single entries

void Marking::setViewMark(FoundEntryHandle* entry, int view, std::uint8_t state)
{
    EntryFields& e = entry->record;
    std::uint8_t* mark = viewMarkOf(e, view);
    if (!mark)
        return;
    const bool was = markCounts(*mark);
    *mark = state;
    // Folders get their mark byte only. The folder counter is not kept here but counted from the
    // boxes of the folder tree.
    if (!countsAsFile(e))
        return;
    const bool now = markCounts(state);
    const Counters c = m_actions.counters(view);
    if (c.files && c.bytes) {
        // Only a change between counted and not counted moves the counters: marking a 500-byte
        // file adds 1 and 500, and marking it again or partly adds nothing. The subtraction is
        // capped because the counters are unsigned: 500 taken from 300 leaves 0 instead of
        // wrapping round to a huge figure.
        if (!was && now) {
            *c.files += 1;
            *c.bytes += e.size;
        } else if (was && !now) {
            *c.files -= std::min<std::uint32_t>(*c.files, 1);
            *c.bytes -= std::min(*c.bytes, e.size);
        }
    }
    // One byte serves all three views, so it names the view that wrote last.
    e.markedInView = now ? static_cast<std::uint8_t>(view) : 0;
}

// Searches the direct children of `parentId` and returns the first that fits, or null. The type
// view takes a child by its id alone; the folder tree also checks the file system, and the deleted
// list additionally wants the entry to be in that list.
FoundEntryHandle* Marking::entryInView(std::uint32_t parentId, std::uint32_t id, std::uint8_t fsCode, bool fileOnly,
                                       int view)
{
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return nullptr;
    for (FoundEntryHandle* c : store->childrenOf(parentId)) {
        const EntryFields& e = c->record;
        if (e.id != id || (fileOnly && !(e.attributes & kAttrFile)))
            continue;
        switch (view) {
        case 1:
            if (belongsToShownFileSystem(m_app, parentId, fsCode, e.fsCode))
                return c;
            break;
        case 2: return c;
        case 3:
            if (e.inDeletedList && belongsToShownFileSystem(m_app, parentId, fsCode, e.fsCode))
                return c;
            break;
        default: return nullptr;
        }
    }
    return nullptr;
}

// Finds the entry in two steps, first the parent of the folder with this id, then the entry among
// that parent's children. When nothing is found, no mark changes.
void Marking::setEntryMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode)
{
    const int view = m_app.ui.ResultViewMode;
    const std::uint32_t parent = m_actions.parentIdOfEntry(id, kAttrFolder, fsCode);
    if (FoundEntryHandle* c = entryInView(parent, id, fsCode, false, view))
        setViewMark(c, view, state);
}

void Marking::setFileMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode)
{
    const int view = m_app.ui.ResultViewMode;
    const std::uint32_t parent = m_actions.parentIdOfEntry(id, kAttrFile, fsCode);
    if (FoundEntryHandle* c = entryInView(parent, id, fsCode, true, view))
        setViewMark(c, view, state);
}

// ---------------------------------------------------------------------------
// Rows of the file list

void Marking::toggleSelectedFileMark()
{
    // Hands the first selected row to rowClicked as a click on column 0. The box is not changed
    // here, so marks change only if it already differs from the row's mark column.
    QTreeWidget* list = m_actions.fileList();
    if (!list)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected()) {
            rowClicked(list->topLevelItem(i), 0);
            return;
        }
    }
}

void Marking::rowClicked(QTreeWidgetItem* row, int column)
{
    QTreeWidget* list = m_actions.fileList();
    QTreeWidget* tree = m_actions.leftTree();
    if (!row || !list)
        return;
    // While a list is filled or a folder's marks are pushed down, the rows
    // and marks are half done; while a saving pass runs, it reads and clears
    // the marks itself. The click is undone instead of judged.
    if (m_app.scan.ListFillInProgress || m_app.scan.ListLoadInProgress || walkRunning() ||
        m_actions.savingPassRunning()) {
        // The mark column still holds the state from before the click, which is what the box goes
        // back to.
        const QString mark = row->text(kMarkColumn);
        row->setCheckState(kNameColumn, mark == QLatin1String("1")   ? Qt::Checked
                                        : mark == QLatin1String("2") ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
        return;
    }
    const int mark = row->text(kMarkColumn).toInt();
    const Qt::CheckState box = row->checkState(kNameColumn);
    // A click is told from a plain selection by comparing the box with the mark column. A row with
    // mark 2 has changed as soon as its box is fully checked or unchecked; a partly checked box is
    // no change.
    const bool changed = (box == Qt::Checked && mark != 1) || (box == Qt::Unchecked && mark != 0);
    if (changed)
        m_actions.enableRecover(false);
    if (changed && column == 0) {
        const RowKind kind = RowKindOf(row);
        const bool isFile = kind == RowKind::File;
        const bool isFolder = kind == RowKind::Folder;
        if (isFile) {
            setFileMark(idOf(row, kIdColumn), box == Qt::Checked ? kMarked : kNotMarked, fsOf(row, kFsCodeColumn));
            row->setText(kMarkColumn, box == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // In the type view a folder row finds its tree item by id alone; in the other views the
        // file system code must match too.
        const bool anyView2 = m_app.ui.ResultViewMode == 2;
        for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (isFolder) {
                if (item->text(kLeftIdColumn) != row->text(kIdColumn) ||
                    (!anyView2 && item->text(kLeftFsColumn) != row->text(kFsCodeColumn)))
                    continue;
                // The box must be set first, since applyFolderMark takes the new state from the
                // item and not from an argument.
                item->setCheckState(0, box);
                row->setText(kMarkColumn, markTextOf(box));
                applyFolderMark(item);
                break;
            }
            if (!isFile)
                break;
            // For a file the item looked for is the folder that holds it, so the row's parent id
            // is compared with the item's id.
            if (item->text(kLeftIdColumn) != row->text(kParentIdColumn) ||
                item->text(kLeftFsColumn) != row->text(kFsCodeColumn))
                continue;
            // The rows stand for the folder's contents. With three rows, checking the last
            // unchecked one checks the folder; while another row is still unchecked, the folder
            // becomes partly checked.
            bool allChecked = true;
            bool allUnchecked = true;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const Qt::CheckState s = list->topLevelItem(i)->checkState(kNameColumn);
                allChecked = allChecked && s == Qt::Checked;
                allUnchecked = allUnchecked && s == Qt::Unchecked;
            }
            const std::uint32_t folder = idOf(item, kLeftIdColumn);
            const std::uint8_t fs = fsOf(item, kLeftFsColumn);
            if ((box == Qt::Checked && allChecked) || (box == Qt::Unchecked && allUnchecked)) {
                item->setCheckState(0, box);
                item->setText(kLeftMarkColumn, markTextOf(box));
                setEntryMark(folder, box == Qt::Checked ? kMarked : kNotMarked, fs);
            } else {
                item->setCheckState(0, Qt::PartiallyChecked);
                item->setText(kLeftMarkColumn, QStringLiteral("2"));
                setEntryMark(folder, kPartlyMarked, fs);
            }
            // Comes after the folder's own box is set, because the ancestors are worked out from
            // the boxes of their children.
            updateParentCheckState(item);
            break;
        }
    }
    // A folder row's walk may still run: the counters follow its end.
    afterWalk([this, changed, column] {
        // Has to come before publishing: it may also clear the file counters when the last box of
        // the tree is gone.
        if (changed && column == 0)
            countMarkedFolders();
        publishMarkedCounters();
        refreshMarkControls();
        m_actions.updateStatusText();
        updateHeaderCheckBox();
    });
}

void Marking::headerBoxClicked(bool checked)
{
    if (m_actions.savingPassRunning() || walkRunning()) {
        // The pass or the walk owns the marks until it ends: the box shows
        // the rows again.
        updateHeaderCheckBox();
        return;
    }
    QTreeWidget* list = m_actions.fileList();
    QTreeWidget* tree = m_actions.leftTree();
    if (!list || !tree || list->topLevelItemCount() == 0)
        return;
    // The listed folder is taken from the first row's parent id.
    const QString parent = QString::number(idOf(list->topLevelItem(0), kParentIdColumn));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Only the tree item's box is set here, no mark. The difference between box and mark
        // column is what applyFolderBox later acts on when the item is about to be listed, so the
        // box has to change before showFolder.
        if (QString::number(idOf(*it, kLeftIdColumn)) == parent) {
            (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            m_actions.showFolder(*it);
            return;
        }
    }
}

void Marking::updateHeaderCheckBox()
{
    QTreeWidget* list = m_actions.fileList();
    if (!list)
        return;
    // An empty list leaves the header box as it was. Otherwise it is checked only if all rows are:
    // of five rows, five checked give Checked, while four checked or a single partly checked one
    // give PartiallyChecked.
    const int n = list->topLevelItemCount();
    if (n == 0)
        return;
    int checked = 0;
    int partial = 0;
    for (int i = 0; i < n; ++i) {
        const Qt::CheckState s = list->topLevelItem(i)->checkState(kNameColumn);
        checked += s == Qt::Checked;
        partial += s == Qt::PartiallyChecked;
    }
    if (checked == 0 && partial == 0)
        m_actions.setHeaderBox(Qt::Unchecked);
    else if (checked == n)
        m_actions.setHeaderBox(Qt::Checked);
    else
        m_actions.setHeaderBox(Qt::PartiallyChecked);
}

// ---------------------------------------------------------------------------
// Folders

void Marking::applyFolderBox(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const Qt::CheckState box = item->checkState(0);
    const QString mark = item->text(kLeftMarkColumn);
    const bool changed = (box == Qt::Checked && mark != QLatin1String("1")) ||
                         (box == Qt::Unchecked && mark != QLatin1String("0"));
    // The totals are zeroed for the time of the walk; publishMarkedCounters fills them again once
    // the marks are final.
    if (changed) {
        m_app.scan.MarkedFolderCount = 0;
        m_app.scan.MarkedFileCount = 0;
        m_app.scan.MarkedBytes = 0;
        m_actions.enableRecover(false);
        m_actions.clearStatus();
        applyFolderMark(item);
    }
    // Read after applyFolderMark, which may have started a walk. It stays false when the walk
    // finished within the call.
    const bool sliced = walkRunning();
    afterWalk([this, changed, sliced] {
        if (changed)
            countMarkedFolders();
        publishMarkedCounters();
        if (changed)
            refreshMarkControls();
        // The listing that followed the click has ended meanwhile: its status
        // and header box were made before the walk's last marks.
        if (sliced) {
            m_actions.updateStatusText();
            updateHeaderCheckBox();
        }
    });
}

void Marking::applyFolderMark(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const Qt::CheckState box = item->checkState(0);
    // A partly checked volume changes no marks, as it says nothing about which entries are meant.
    if (idOf(item, kLeftParentColumn) == 0) {
        // The volume's item stands for the whole view.
        if (box == Qt::Checked)
            markAll(kMarked);
        else if (box == Qt::Unchecked)
            markAll(kNotMarked);
        syncMarkColumn();
        return;
    }
    const std::uint8_t state = box == Qt::Checked ? kMarked : box == Qt::PartiallyChecked ? kPartlyMarked : kNotMarked;
    // The folder's own entry is marked here because the walk marks only what it finds below the
    // folder. A partly checked box stops at this entry and leaves the children as they are.
    setEntryMark(idOf(item, kLeftIdColumn), state, fsOf(item, kLeftFsColumn));
    if (state != kPartlyMarked)
        syncTreeCheckState(item, state);
    // Waits for the walk because endWalk sets the boxes of the folders below. The item is captured
    // as a bare pointer; cancelWalk drops this function along with the walk.
    afterWalk([this, item] {
        updateParentCheckState(item);
        syncMarkColumn();
    });
}

// Also true when both are the same item, so a second click on a folder replaces its own running
// walk.
bool Marking::covers(const QTreeWidgetItem* outer, const QTreeWidgetItem* inner)
{
    for (const QTreeWidgetItem* p = inner; p; p = p->parent())
        if (p == outer)
            return true;
    return false;
}

void Marking::syncTreeCheckState(QTreeWidgetItem* item, std::uint8_t state)
{
    const int view = m_app.ui.ResultViewMode;
    if (!item || !m_actions.leftTree() || !m_actions.store() || view < 1 || view > 3)
        return;
    std::vector<std::function<void()>> inherited;
    if (m_walk) {
        if (m_walk->view == view && covers(item, m_walk->item)) {
            // The new walk rewrites everything the running one would still
            // write: the running one ends here, and what waited for it runs
            // after the new one.
            inherited = std::move(m_walk->after);
            m_walkTimer->stop();
            m_walk.reset();
        } else {
            // Another part of the tree: the running walk ends first, so that
            // no folder is left half marked.
            finishWalk();
        }
    }
    auto walk = std::make_unique<Walk>();
    walk->view = view;
    walk->state = state;
    walk->fs = fsOf(item, kLeftFsColumn);
    walk->item = item;
    const std::uint32_t top = idOf(item, kLeftIdColumn);
    walk->queue.push_back(top);
    walk->queued.insert(top);
    walk->after = std::move(inherited);
    m_walk = std::move(walk);

    // When a running walk was replaced, the flag is still 1 and the busy display is already up, so
    // it is not started twice. After finishWalk the flag is 0 and it is shown again.
    if (m_app.scan.ListLoadInProgress == 0)
        m_actions.showWalkBusy(true);
    m_app.scan.ListLoadInProgress = 1;
    // The first slice runs in the call. If it finishes the walk, the timer never starts, and an
    // afterWalk that follows runs its function at once.
    if (walkSlice())
        endWalk();
    else
        m_walkTimer->start();
}

// Marks entries until the slice is used up or nothing is left, and returns true when the walk is
// complete. The position is kept in the Walk, so the next call goes on with the next child.
bool Marking::walkSlice()
{
    Walk& w = *m_walk;
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return true;
    QElapsedTimer spent;
    spent.start();
    int done = 0;
    for (;;) {
        if (w.next >= w.children.size()) {
            if (w.queue.empty())
                return true;
            // The top folder is the first in the queue: its own children are
            // done once the next folder comes up.
            w.topDone = w.topDone || w.popped > 0;
            ++w.popped;
            w.parent = w.queue.front();
            w.queue.pop_front();
            w.children = store->childrenOf(w.parent);
            w.next = 0;
            continue;
        }
        FoundEntryHandle* c = w.children[w.next++];
        EntryFields& e = c->record;
        // An entry can be filed under a folder and under a type folder, so the field the view goes
        // by must name the folder being visited.
        const bool filed = w.view == 2 ? e.typeFolderId == w.parent : e.parentId == w.parent;
        if (!filed)
            continue;
        // The type view marks entries of every file system; the other two skip those that do not
        // belong to the one shown.
        const bool belongs = belongsToShownFileSystem(m_app, w.parent, w.fs, e.fsCode);
        if ((w.view == 1 && !belongs) || (w.view == 3 && (!belongs || !e.inDeletedList)))
            continue;
        if (e.attributes & kAttrFolder) {
            // Noted even if the id is already queued: the queue goes by id alone, but the boxes
            // set at the end go by file system and id.
            w.folders.insert(folderKey(e.fsCode, e.id));
            if (!w.queued.contains(e.id)) {
                w.queued.insert(e.id);
                w.queue.push_back(e.id);
            }
        }
        setViewMark(c, w.view, w.state);
        ++done;
        if (!w.topDone)
            continue;
        // With m_sliceLimit set, a slice ends after that many marked entries. Otherwise the clock
        // is read at 64, 128 and so on, and the slice ends at the first reading of 20 ms or more.
        // Skipped entries do not count. The result is true if the last entry was just marked,
        // which saves an empty slice.
        if (m_sliceLimit > 0 ? done >= m_sliceLimit
                             : done % kClockEvery == 0 && spent.nsecsElapsed() >= kSliceNanoseconds)
            return w.next >= w.children.size() && w.queue.empty();
    }
}

void Marking::onWalkTimer()
{
    if (!m_walk) {
        m_walkTimer->stop();
        return;
    }
    if (walkSlice())
        endWalk();
}

void Marking::endWalk()
{
    m_walkTimer->stop();
    // The walk is taken out and the flag cleared before the waiting functions run. They then see
    // no walk, may start a new one, and refreshMarkControls, which returns while the flag is set,
    // does its work.
    std::unique_ptr<Walk> w = std::move(m_walk);
    m_app.scan.ListLoadInProgress = 0;
    if (QTreeWidget* tree = m_actions.leftTree(); tree && !w->folders.isEmpty()) {
        // The first item of each folder passed, in tree order.
        const Qt::CheckState box = w->state == kMarked ? Qt::Checked : Qt::Unchecked;
        QSet<quint64> seen;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const quint64 key = folderKey(fsOf(*it, kLeftFsColumn), idOf(*it, kLeftIdColumn));
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (w->folders.contains(key))
                (*it)->setCheckState(0, box);
        }
    }
    m_actions.showWalkBusy(false);
    // In the order they were added: applyFolderMark's update of the ancestors comes before its
    // callers' counting of boxes.
    for (const std::function<void()>& f : w->after)
        f();
    Q_EMIT walkFinished();
}

void Marking::afterWalk(std::function<void()> f)
{
    if (!f)
        return;
    if (m_walk)
        m_walk->after.push_back(std::move(f));
    else
        f();
}

// Runs the rest of the walk in the call, blocking the event loop, and then ends it normally with
// its waiting functions and signal. The entry limit is lifted for this time and put back before
// those functions run.
void Marking::finishWalk()
{
    if (!m_walk)
        return;
    m_walkTimer->stop();
    const int limit = m_sliceLimit;
    m_sliceLimit = 0;
    while (m_walk && !walkSlice()) {
    }
    m_sliceLimit = limit;
    if (m_walk)
        endWalk();
}

// Marks already written stay, but the folders' boxes are not brought in line, the waiting
// functions do not run and walkFinished is not emitted.
void Marking::cancelWalk()
{
    if (!m_walk)
        return;
    m_walkTimer->stop();
    m_walk.reset();
    m_app.scan.ListLoadInProgress = 0;
    m_actions.showWalkBusy(false);
}

void Marking::updateParentCheckState(QTreeWidgetItem* item)
{
    const int view = m_app.ui.ResultViewMode;
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return;
    // Upwards, one ancestor at a time, to the top-level item.
    for (QTreeWidgetItem* child = item; child;) {
        QTreeWidgetItem* parent = child->parent();
        const std::uint32_t pid = idOf(child, kLeftParentColumn);
        if (!parent || pid == 0)
            return;
        const std::uint8_t pfs = fsOf(parent, kLeftFsColumn);
        bool anyMarked = false;
        bool anyUnmarked = false;
        // Subfolders are judged by their boxes in the tree, files by their marks in the store.
        // Anything partly marked sets both flags, which makes the parent partly checked.
        for (int i = 0; i < parent->childCount(); ++i) {
            const Qt::CheckState s = parent->child(i)->checkState(0);
            anyMarked = anyMarked || s != Qt::Unchecked;
            anyUnmarked = anyUnmarked || s != Qt::Checked;
        }
        for (FoundEntryHandle* h : store->childrenOf(pid)) {
            EntryFields& e = h->record;
            if (!(e.attributes & kAttrFile))
                continue;
            bool fileChild = false;
            switch (view) {
            case 1: fileChild = e.parentId == pid && belongsToShownFileSystem(m_app, pid, pfs, e.fsCode); break;
            case 2: fileChild = e.typeFolderId == pid; break;
            case 3:
                fileChild =
                    e.inDeletedList && e.parentId == pid && belongsToShownFileSystem(m_app, pid, pfs, e.fsCode);
                break;
            default: break;
            }
            if (!fileChild)
                continue;
            const std::uint8_t m = *viewMarkOf(e, view);
            anyMarked = anyMarked || m == kMarked || m == kPartlyMarked;
            anyUnmarked = anyUnmarked || m == kNotMarked || m == kPartlyMarked;
        }
        const std::uint32_t parentId = idOf(parent, kLeftIdColumn);
        const bool marked = child->checkState(0) != Qt::Unchecked;
        // A marked child needs all its siblings fully marked, an unmarked one needs none marked;
        // otherwise the parent is partly checked. With the child checked and one file beside it
        // unmarked, anyUnmarked is true and the parent becomes partly checked. Each parent's box
        // is set before the loop climbs, as the next level reads it.
        if (marked ? !anyUnmarked : !anyMarked) {
            parent->setCheckState(0, marked ? Qt::Checked : Qt::Unchecked);
            setEntryMark(parentId, marked ? kMarked : kNotMarked, pfs);
        } else {
            parent->setCheckState(0, Qt::PartiallyChecked);
            parent->setText(kLeftMarkColumn, QStringLiteral("2"));
            setEntryMark(parentId, kPartlyMarked, pfs);
        }
        child = parent;
    }
}

void Marking::markAll(std::uint8_t state)
{
    // A running walk writes nothing this does not rewrite: it ends here, and
    // what waited for it runs after this.
    std::vector<std::function<void()>> waiting;
    if (m_walk) {
        // Taken out before cancelWalk, which would drop them.
        waiting = std::move(m_walk->after);
        cancelWalk();
    }
    const int view = m_app.ui.ResultViewMode;
    const Qt::CheckState box = state == kMarked ? Qt::Checked : Qt::Unchecked;
    QTreeWidget* tree = m_actions.leftTree();
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        (*it)->setCheckState(0, box);
    const Counters c = m_actions.counters(view);
    FoundEntryStore* store = m_actions.store();
    // The counters are given only for views 1 to 3, so the mark pointer below is never null.
    if (c.files && c.bytes && c.folders && store) {
        *c.files = 0;
        *c.bytes = 0;
        *c.folders = 0;
        // A file is filed twice (folder and type folder): count it once.
        std::vector<bool> seen(store->size() + 1, false);
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
        store->forEachChildPair(0, [&](std::uint32_t, FoundEntryHandle* h) {
            EntryFields& e = h->record;
            if (view == 3 && !e.inDeletedList)
                return true;
            *viewMarkOf(e, view) = state;
            const bool counted = state == kMarked && countsAsFile(e);
            e.markedInView = counted ? static_cast<std::uint8_t>(view) : 0;
            // Both filings of a file get here with the same number: a 700-byte file adds 1 and 700
            // once. Its mark is simply written twice.
            if (counted && h->number() < seen.size() && !seen[h->number()]) {
                seen[h->number()] = true;
                files += 1;
                bytes += e.size;
            }
            return true;
        });
        if (state == kMarked) {
            *c.files = files;
            *c.bytes = bytes;
        }
        *c.folders = boxedItems(m_actions.folderTree());
    }
    for (const std::function<void()>& f : waiting)
        f();
}

// ---------------------------------------------------------------------------
// Counters and controls

QTreeWidget* Marking::scanFolderTree(int view, QTreeWidget* leftTree, QTreeWidget* storedTreeView)
{
    // The left tree holds the folder tree only in view 1. In the other views the stored copy is
    // used if it has items, else the left tree itself.
    if (view != 1 && storedTreeView && storedTreeView->topLevelItemCount() > 0)
        return storedTreeView;
    return leftTree;
}

std::uint32_t Marking::boxedItems(QTreeWidget* tree)
{
    std::uint32_t n = 0;
    if (!tree)
        return n;
    // Partly checked items count too.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        n += (*it)->checkState(0) != Qt::Unchecked;
    return n;
}

void Marking::countMarkedFolders()
{
    const int view = m_app.ui.ResultViewMode;
    QTreeWidget* tree = m_actions.leftTree();
    if (view < 1 || view > 3 || !tree)
        return;
    const Counters c = m_actions.counters(view);
    if (!c.folders)
        return;
    *c.folders = boxedItems(m_actions.folderTree());
    // The folder tree and the file type forget their files with the last
    // marked item of their own tree; the deleted list keeps its own.
    if (boxedItems(tree) == 0 && view != 3 && c.files && c.bytes) {
        *c.files = 0;
        *c.bytes = 0;
    }
}

// After this no item's box differs from its column, so applyFolderBox finds nothing to apply until
// a box changes again.
void Marking::syncMarkColumn()
{
    QTreeWidget* tree = m_actions.leftTree();
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        (*it)->setText(kLeftMarkColumn, markTextOf((*it)->checkState(0)));
}

void Marking::refreshMarkControls()
{
    if (m_app.scan.ScanInProgress || m_app.scan.PreviewInProgress || m_app.scan.ListLoadInProgress)
        return;
    m_actions.enableRecover(true);
    syncMarkColumn();
}

void Marking::publishMarkedCounters()
{
    const int view = m_app.ui.ResultViewMode;
    const Counters c = m_actions.counters(view);
    // Nothing is published for a view without counters, and the earlier totals stay.
    if (!c.files || !c.bytes || !c.folders)
        return;
    // The folder figure is the scan's: marks set in the folder tree since
    // this view's counters were kept have changed it.
    *c.folders = boxedItems(m_actions.folderTree());
    m_actions.publishTotals(view, *c.bytes, *c.files, *c.folders);
    m_app.scan.MarkedFolderCount = *c.folders;
    m_app.scan.MarkedFileCount = *c.files;
    m_app.scan.MarkedBytes = *c.bytes;
}

} // namespace results
