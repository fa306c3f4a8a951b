/*
 * Builds the tree of folders that hold deleted or carved files. It flags the files and their
 * folders in the store, marks the stored tree from those folders upwards, then copies, prunes and
 * checks that tree and writes the result back to the folder entries. start() and a timer drive
 * slice(), which takes a Run through its stages in order; end() moves the finished copy into the
 * stored deleted view and reports to the caller. The marker column carries the outcome of one
 * stage to the next, so the order is fixed. Two methods run parts of the same work in one call.
 */
#include "results/deleted_list_build.h"

#include "core/global_app.h"
#include "results/marking_control.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace results {

namespace {

// The column's text tells how far an item has come: "5" after the reset, "4" once it is known to
// lead to a deleted file, "1" when its entries are updated. Cloning an item keeps the text.
constexpr int kMarkerColumn = 7;
const QString kNoDeleted = QStringLiteral("5");
const QString kHoldsDeleted = QStringLiteral("4");
const QString kProcessed = QStringLiteral("1");
constexpr int kClockEvery = 64;
constexpr qint64 kSliceNanoseconds = 20'000'000;

// The step texts are the window's.
QString windowText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

int clampToInt(std::size_t n)
{
    // Progress values are int, so a larger count is capped instead of wrapping to a negative
    // number.
    return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

// How much of a slice is left: unbounded for a step run in the call.
class Budget {
public:
    Budget() = default;
    // A positive limit ends the slice after that many units, so with 3 the third spend() returns
    // true. Zero leaves the end to the clock.
    explicit Budget(int limit) : m_bounded(true), m_limit(limit) { m_clock.start(); }
    // One unit done; true when the slice is full.
    bool spend()
    {
        if (!m_bounded)
            return false;
        ++m_done;
        if (m_limit > 0)
            return m_done >= m_limit;
        // The clock is read only at every 64th unit to keep spend() cheap, so a timed slice does
        // at least 64 units before it can end.
        return m_done % kClockEvery == 0 && m_clock.nsecsElapsed() >= kSliceNanoseconds;
    }

private:
    bool m_bounded = false;
    int m_limit = 0;
    int m_done = 0;
    QElapsedTimer m_clock;
};

} // namespace

// The state of one build, kept between slices. It holds raw pointers to store entries and tree
// items, so neither may be removed while a stage still uses them.
struct DeletedListBuild::Run {
    enum class Stage { Collect, Flag, Up, Copy, Prune, Mark, Update, Done };
    Stage stage = Stage::Collect;
    std::function<void(bool)> done;
    // Step 1: the deleted and carved files with their places in the walk
    // of the store, and the folders that hold them.
    std::vector<FoundEntryHandle*> deleted;
    // Runs parallel to deleted. It counts all entries walked, not just the deleted ones, so that
    // it fits a progress maximum of the store's size.
    std::vector<std::size_t> position;
    QSet<std::uint32_t> parentSet;
    std::vector<std::uint32_t> parents;
    // The first item in tree order for each id. A later item with the same id gets marked only
    // through its own descendants.
    QHash<std::uint32_t, QTreeWidgetItem*> firstItem;
    // The cursor shared by the sliced stages; each begin function sets it back to 0.
    std::size_t next = 0;
    // Steps 2 to 5 work on this copy; it becomes the stored list at the end.
    std::unique_ptr<QTreeWidget> copy;
    std::vector<QTreeWidgetItem*> items;
    bool found = false;

    // Step 1 in parts.
    void beginCollect(DeletedListBuild& b);
    // The functions ending in Some return true when their work is complete and false when the
    // budget ran out with work left.
    bool flagSome(DeletedListBuild& b, Budget& budget);
    void beginMarkers(DeletedListBuild& b);
    bool markUpSome(DeletedListBuild& b, Budget& budget);
    // Step 5 in parts.
    void beginUpdate(DeletedListBuild& b, QTreeWidget* tree);
    bool updateSome(DeletedListBuild& b, Budget& budget);
};

DeletedListBuild::DeletedListBuild(GlobalApp& app, Actions& actions) : m_app(app), m_actions(actions)
{
    m_timer = new QTimer(this);
    // An interval of 0 fires on each pass of the event loop, so input and painting get their turn
    // between slices.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &DeletedListBuild::onTimer);
}

DeletedListBuild::~DeletedListBuild()
{
    // Destroying a running build must lower the flag, or the application would go on believing
    // that a list is loading.
    if (m_run)
        m_app.scan.ListLoadInProgress = 0;
}

// ---------------------------------------------------------------------------
// Step 1

void DeletedListBuild::clearDeletedListFlags()
{
    FoundEntryStore* store = m_actions.store();
    const Output out = m_actions.output();
    if (!store)
        return;
    // Only entries of the deleted list lose their marks; others sharing the id keep theirs. An id
    // met twice does no harm, since the flag is already 0 the second time.
    auto reset = [store](std::uint32_t id) {
        for (FoundEntryHandle* h : store->entriesById(id)) {
            EntryFields& e = h->record;
            if (e.inDeletedList) {
                e.deletedListMark = kNotMarked;
                e.markedInView = 0;
            }
            e.inDeletedList = 0;
        }
    };
    if (out.folderIds)
        for (std::uint32_t id : *out.folderIds)
            reset(id);
    for (auto it = m_app.ui.DeletedListIds.cbegin(); it != m_app.ui.DeletedListIds.cend(); ++it)
        reset(it.key());
    m_app.ui.DeletedListIds.clear();
}

void DeletedListBuild::Run::beginCollect(DeletedListBuild& b)
{
    b.m_app.ui.DeletedParentIds.clear();
    const Output out = b.m_actions.output();
    if (out.bytes)
        *out.bytes = 0;
    if (out.files)
        *out.files = 0;
    FoundEntryStore* store = b.m_actions.store();
    if (!store)
        return;
    b.m_actions.showProgress(clampToInt(store->size()));
    // The deleted and carved files, each entry once (an id shared by
    // entries of two file systems is two entries, not four).
    std::size_t j = 0;
    store->forEachIdEntry([&](FoundEntryHandle* h) {
        const EntryFields& e = h->record;
        // Folders are not collected, even deleted ones; they enter the list through the files they
        // hold.
        if ((e.attributes & kAttrFile) && (e.flags & (kEntryDeleted | kEntryCarved))) {
            deleted.push_back(h);
            position.push_back(j);
        }
        ++j;
    });
    // Must come before flagSome(), which leaves a file that is still flagged out of the totals.
    if (!deleted.empty())
        b.clearDeletedListFlags();
    next = 0;
}

bool DeletedListBuild::Run::flagSome(DeletedListBuild& b, Budget& budget)
{
    FoundEntryStore* store = b.m_actions.store();
    const Output out = b.m_actions.output();
    if (!store)
        return true;
    GlobalApp& app = b.m_app;
    auto flag = [](EntryFields& e) {
        e.inDeletedList = 1;
        e.deletedListMark = kMarked;
        e.markedInView = 0;
    };
    while (next < deleted.size()) {
        // The cursor moves on before the work, so the next slice resumes at the following file.
        const std::size_t i = next++;
        EntryFields& g = deleted[i]->record;
        // Limits the updates of the bar: position 150 is reported, 151 is not.
        if (position[i] < 20 || position[i] % 50 == 0)
            b.m_actions.setProgress(clampToInt(position[i]));
        if (!g.inDeletedList) {
            flag(g);
            if (out.bytes)
                *out.bytes += g.size;
            if (out.files)
                *out.files += 1;
        }
        app.ui.DeletedListIds.insert(g.id, g.id);
        // The file's own folder; the folders above it follow from the tree.
        for (FoundEntryHandle* p : store->entriesById(g.parentId)) {
            EntryFields& f = p->record;
            // Ids can repeat across file systems, so only a folder with the file's own fsCode is
            // flagged.
            if (f.fsCode == g.fsCode && (f.attributes & kAttrFolder) && !f.inDeletedList)
                flag(f);
        }
        app.ui.DeletedListIds.insert(g.parentId, g.parentId);
        // Gets one id per file while parents stays unique: three files in folder 12 add 12 three
        // times here and once there.
        app.ui.DeletedParentIds.append(g.parentId);
        if (!parentSet.contains(g.parentId)) {
            parentSet.insert(g.parentId);
            parents.push_back(g.parentId);
        }
        // When the last file also fills the budget, the step counts as done and no empty slice
        // follows.
        if (budget.spend())
            return next >= deleted.size();
    }
    return true;
}

void DeletedListBuild::Run::beginMarkers(DeletedListBuild& b)
{
    next = 0;
    QTreeWidget* stored = b.m_actions.storedTreeView();
    // With nothing to mark, the emptied list lets markUpSome() finish at once.
    if (b.m_app.ui.DeletedParentIds.isEmpty() || !stored) {
        parents.clear();
        return;
    }
    for (QTreeWidgetItemIterator it(stored); *it; ++it) {
        (*it)->setText(kMarkerColumn, kNoDeleted);
        const std::uint32_t id = (*it)->text(1).toUInt();
        if (!firstItem.contains(id))
            firstItem.insert(id, *it);
    }
    b.m_actions.showProgress(clampToInt(parents.size()));
}

// A marked item has all its ancestors marked, which is why the climb may stop at the first "4". If
// folders B and C lie in A, B marks itself, A and everything above; C then marks only itself. A
// parent id without a tree item is passed over.
bool DeletedListBuild::Run::markUpSome(DeletedListBuild& b, Budget& budget)
{
    while (next < parents.size()) {
        const std::size_t k = next++;
        if (k % 50 == 0)
            b.m_actions.setProgress(clampToInt(k));
        // Upwards until an ancestor that an earlier folder marked.
        for (QTreeWidgetItem* item = firstItem.value(parents[k]);
             item && item->text(kMarkerColumn) != kHoldsDeleted; item = item->parent())
            item->setText(kMarkerColumn, kHoldsDeleted);
        if (budget.spend())
            return next >= parents.size();
    }
    return true;
}

void DeletedListBuild::collectDeletedEntries()
{
    // Step 1 in a single call: the unbounded budget never stops the loops, so their return values
    // need no check.
    Run run;
    Budget unbounded;
    run.beginCollect(*this);
    run.flagSome(*this, unbounded);
    run.beginMarkers(*this);
    run.markUpSome(*this, unbounded);
    m_actions.hideProgress();
}

// ---------------------------------------------------------------------------
// Steps 2 to 4

void DeletedListBuild::copyTree(QTreeWidget* from, QTreeWidget* to)
{
    if (!from || !to)
        return;
    to->clear();
    QList<QTreeWidgetItem*> clones;
    // clone() copies the whole subtree, including the marker texts that pruning relies on.
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        clones.append(from->topLevelItem(i)->clone());
    to->addTopLevelItems(clones);
}

void DeletedListBuild::pruneDeletedList(QTreeWidget* tree)
{
    if (!tree)
        return;
    QTreeWidgetItemIterator it(tree);
    while (*it) {
        QTreeWidgetItem* item = *it;
        // Marks reach every ancestor, so an item still at "5" has no marked descendant and can go
        // with its whole subtree.
        if (item->text(kMarkerColumn) != kNoDeleted) {
            ++it;
            continue;
        }
        // Step past the subtree before it goes.
        QTreeWidgetItem* next = nullptr;
        // Finds the next sibling of the item, or of the nearest ancestor that has one. For the
        // last child of A this is the item after A.
        for (QTreeWidgetItem* up = item; up && !next; up = up->parent()) {
            QTreeWidgetItem* parent = up->parent();
            const int index = parent ? parent->indexOfChild(up) : tree->indexOfTopLevelItem(up);
            const int count = parent ? parent->childCount() : tree->topLevelItemCount();
            if (index + 1 < count)
                next = parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
        }
        delete item;
        if (!next)
            break;
        it = QTreeWidgetItemIterator(next);
    }
}

void DeletedListBuild::markDeletedListItems(QTreeWidget* tree)
{
    // Has to run before updateSome(), which turns these check states into the marks of the folder
    // entries.
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
        (*it)->setCheckState(0, Qt::Checked);
        (*it)->setText(5, QStringLiteral("1"));
    }
}

// ---------------------------------------------------------------------------
// Step 5

void DeletedListBuild::Run::beginUpdate(DeletedListBuild& b, QTreeWidget* tree)
{
    const Output out = b.m_actions.output();
    // Cleared only now, because clearDeletedListFlags() needs the ids of the previous build
    // earlier on.
    if (out.folderIds)
        out.folderIds->clear();
    items.clear();
    next = 0;
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        items.push_back(*it);
}

bool DeletedListBuild::Run::updateSome(DeletedListBuild& b, Budget& budget)
{
    FoundEntryStore* store = b.m_actions.store();
    const Output out = b.m_actions.output();
    if (!store)
        return true;
    while (next < items.size()) {
        QTreeWidgetItem* item = items[next++];
        if (item->text(kMarkerColumn) == kProcessed)
            continue;
        item->setText(kMarkerColumn, kProcessed);
        const std::uint32_t id = item->text(1).toUInt();
        const auto fs = static_cast<std::uint8_t>(item->text(8).toUInt());
        const Qt::CheckState box = item->checkState(0);
        for (FoundEntryHandle* h : store->entriesById(id)) {
            EntryFields& e = h->record;
            // File entries keep what flagSome() gave them. For folders the file system code from
            // column 8 helps to tell apart entries that share an id.
            if (!(e.attributes & kAttrFolder) || !Marking::belongsToShownFileSystem(b.m_app, id, fs, e.fsCode))
                continue;
            e.inDeletedList = 1;
            e.deletedListMark = box == Qt::Unchecked ? kNotMarked : box == Qt::Checked ? kMarked : kPartlyMarked;
            // An id is added once per matching entry and may repeat; the reset in
            // clearDeletedListFlags() copes with that.
            if (out.folderIds)
                out.folderIds->append(id);
        }
        if (budget.spend())
            return next >= items.size();
    }
    return true;
}

void DeletedListBuild::updateDeletedListEntries(QTreeWidget* tree)
{
    Run run;
    Budget unbounded;
    run.beginUpdate(*this, tree);
    run.updateSome(*this, unbounded);
}

// ---------------------------------------------------------------------------
// The whole build in slices

bool DeletedListBuild::start(std::function<void(bool found)> done)
{
    // A second start is refused and its callback is dropped; the running build goes on.
    if (m_run)
        return false;
    m_run = std::make_unique<Run>();
    m_run->done = std::move(done);
    m_app.scan.ListLoadInProgress = 1;
    // The first slice only gathers the files and returns false, so the callback does not run
    // inside start().
    if (slice())
        end();
    else
        m_timer->start();
    return true;
}

void DeletedListBuild::onTimer()
{
    if (!m_run) {
        m_timer->stop();
        return;
    }
    if (slice())
        end();
}

// Each stage that walks entries or folders stops when the slice is full;
// the others (one pass over the tree items) run whole. A slice ends after a
// stage that changed the step text, so the dialog shows it.
bool DeletedListBuild::slice()
{
    // Needs a run in progress. The stage and cursor live in the Run, so a return of false just
    // means to call again; true means that end() is due.
    Run& r = *m_run;
    Budget budget(m_sliceLimit);
    using Stage = Run::Stage;
    for (;;) {
        switch (r.stage) {
        case Stage::Collect:
            r.beginCollect(*this);
            r.stage = Stage::Flag;
            return false;
        case Stage::Flag:
            if (!r.flagSome(*this, budget))
                return false;
            r.beginMarkers(*this);
            r.stage = Stage::Up;
            return false;
        case Stage::Up:
            if (!r.markUpSome(*this, budget))
                return false;
            m_actions.hideProgress();
            // No parent ids means no deleted files: found stays false and no copy is made, so
            // end() leaves the stored deleted view untouched.
            if (m_app.ui.DeletedParentIds.isEmpty()) {
                r.stage = Stage::Done;
                return true;
            }
            m_actions.showStep(windowText("Removing duplicate entries..."));
            r.stage = Stage::Copy;
            return false;
        case Stage::Copy: {
            QTreeWidget* stored = m_actions.storedTreeView();
            r.copy = std::make_unique<QTreeWidget>();
            // Column 8 is read later, so at least nine columns are needed: a missing tree gives 9,
            // one with 12 columns gives 12.
            r.copy->setColumnCount(std::max(9, stored ? stored->columnCount() : 0));
            copyTree(stored, r.copy.get());
            m_actions.showStep(windowText("Filtering files..."));
            r.stage = Stage::Prune;
            return false;
        }
        case Stage::Prune:
            pruneDeletedList(r.copy.get());
            m_actions.showStep(windowText("Marking items..."));
            r.stage = Stage::Mark;
            return false;
        case Stage::Mark:
            markDeletedListItems(r.copy.get());
            m_actions.showStep(windowText("Updating list..."));
            r.beginUpdate(*this, r.copy.get());
            r.stage = Stage::Update;
            return false;
        case Stage::Update:
            if (!r.updateSome(*this, budget))
                return false;
            r.found = true;
            r.stage = Stage::Done;
            return true;
        case Stage::Done: return true;
        }
    }
}

void DeletedListBuild::end()
{
    m_timer->stop();
    // The run leaves the member before the callback, so the callback can start a new build. The
    // local pointer keeps the data alive until this method returns.
    std::unique_ptr<Run> r = std::move(m_run);
    m_app.scan.ListLoadInProgress = 0;
    if (r->copy) {
        // The finished list becomes the stored one in one step.
        if (QTreeWidget* stored = m_actions.storedDeletedView()) {
            stored->clear();
            // Taking an item hands over its ownership without copying. The index stays 0 because
            // the remaining items move up.
            QList<QTreeWidgetItem*> top;
            while (r->copy->topLevelItemCount() > 0)
                top.append(r->copy->takeTopLevelItem(0));
            stored->addTopLevelItems(top);
        }
    }
    if (r->done)
        r->done(r->found);
    Q_EMIT finished();
}

void DeletedListBuild::finish()
{
    if (!m_run)
        return;
    m_timer->stop();
    const int limit = m_sliceLimit;
    // Zero switches a count limit off, so the remaining work runs in timed slices, one after
    // another without the event loop. The old limit is put back afterwards.
    m_sliceLimit = 0;
    while (m_run && !slice()) {
    }
    m_sliceLimit = limit;
    if (m_run)
        end();
}

void DeletedListBuild::cancel()
{
    if (!m_run)
        return;
    m_timer->stop();
    // Drops the run and its copy without the callback or the finished signal. The stored deleted
    // view keeps its content, as only end() replaces it.
    m_run.reset();
    m_app.scan.ListLoadInProgress = 0;
    m_actions.hideProgress();
}

} // namespace results
