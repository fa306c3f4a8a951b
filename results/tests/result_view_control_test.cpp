// The result views without a window: real trees and labels, a store, and a
// fake window that records what the views start elsewhere.
#include "results/result_view_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/file_list.h"
#include "found/found_entry_store.h"
#include "found/tests/store_test_support.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/tests/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

namespace {

using results::ResultViews;

// Each request to list or build something adds a line to log instead of doing the work, so a test
// can compare both what was started and in which order. The widgets and the store are real, and
// the views change them directly.
class FakeWindow : public ResultViews::Actions {
public:
    explicit FakeWindow(FoundEntryStore& s) : entries(s)
    {
        // Qt ignores setChecked on a button that is not checkable, so without this the tests of
        // the toggles would see no change.
        for (QPushButton* b : {&treeButton, &typeButton, &deletedButton})
            b->setCheckable(true);
    }

    ResultViews::Widgets widgets() override
    {
        ResultViews::Widgets w;
        w.leftTree = &tree;
        w.fileList = &list;
        w.storedTreeView = &storedTree;
        w.storedTypeView = &storedType;
        w.storedDeletedView = &storedDeleted;
        w.treeViewButton = &treeButton;
        w.fileTypeButton = &typeButton;
        w.deletedListButton = &deletedButton;
        w.statusLabel = &status;
        w.noDeletedDataLabel = &noDeleted;
        return w;
    }
    FoundEntryStore& store() override { return entries; }
    // Each call adds the number of top-level items at that moment. A 0 would show that the tree
    // had been emptied before its items were forgotten.
    void forgetTreeItems() override
    {
        // The items are forgotten while they are still in the tree.
        forgotWith.push_back(tree.topLevelItemCount());
    }
    // Walks the whole tree, collapsed branches included, and returns the first item whose column 1
    // holds the id, or null if there is none. A text that is not a number reads as 0, so 0 is no
    // usable id here.
    QTreeWidgetItem* treeItemOfFolder(std::uint32_t id) override
    {
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->text(1).toUInt() == id)
                return *it;
        return nullptr;
    }
    void fillTreeFolder(QTreeWidgetItem* item) override { log << QStringLiteral("tree ") + item->text(1); }
    void fillDeletedFolder(std::uint32_t id) override { log << QStringLiteral("deleted %1").arg(id); }
    void fillFolderContents(QTreeWidgetItem* item) override { log << QStringLiteral("contents ") + item->text(1); }
    void fillRoot() override { log << QStringLiteral("root"); }
    bool listFillRunning() const override { return fillRunning; }
    // While fillRunning is set the callback is kept in waiting, and the test calls it itself to
    // play the end of the fill. Otherwise it runs at once, before this method returns.
    void afterListFill(std::function<void()> f) override
    {
        if (fillRunning)
            waiting.push_back(std::move(f));
        else
            f();
    }
    void discardRows() override { log << QStringLiteral("discard"); }
    // Adds a small file-type tree without clearing the old items; the caller has to empty the tree
    // first. Column 6 names view 2, and column 7 gives the level: 0 for the root, 1 for a group.
    void buildSourceTree() override
    {
        log << QStringLiteral("build types");
        auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Disk"), QStringLiteral("1")});
        root->setText(6, QStringLiteral("2"));
        root->setText(7, QStringLiteral("0"));
        root->setCheckState(0, Qt::Checked);
        auto* group = new QTreeWidgetItem(root, QStringList{QStringLiteral("Pictures"), QStringLiteral("2")});
        group->setText(6, QStringLiteral("2"));
        group->setText(7, QStringLiteral("1"));
        group->setCheckState(0, Qt::Checked);
    }
    void listTypeRoot(std::uint32_t id, std::uint8_t) override { log << QStringLiteral("type root %1").arg(id); }
    void listTypeGroup(std::uint32_t id, std::uint8_t) override { log << QStringLiteral("type group %1").arg(id); }
    void listTypeFolder(std::uint32_t id, std::uint8_t) override { log << QStringLiteral("type folder %1").arg(id); }
    bool canBuildDeletedList() const override { return deletedBuilder; }
    void startDeletedListBuild() override { log << QStringLiteral("build deleted"); }
    void applyFolderBox(QTreeWidgetItem* item) override { log << QStringLiteral("box ") + item->text(1); }
    void updateHeaderCheckBox() override { ++headerUpdates; }
    void clearSearchBox() override { ++searchCleared; }
    void publishMarkedCounters() override { ++published; }
    // Runs the fallback straight away, so the label gets the text that the views themselves would
    // write.
    void updateStatusText(const std::function<void()>& fallback) override
    {
        ++statusUpdates;
        if (fallback)
            fallback();
    }
    // Counts for the view that is current at the time of the call, so the mode has to be set
    // before a recount.
    ResultViews::Counted countMarkedEntries() override
    {
        ++recounts;
        return ResultViews::countMarked(entries, GlobalAppInstance().ui.ResultViewMode);
    }
    void storeViewCounters(int view, const ResultViews::Counted& c) override
    {
        counterView = view;
        counters = c;
    }
    ResultViews::Counted deletedTotals() const override { return deleted; }
    void setDeletedTotals(std::uint32_t files, std::uint64_t bytes) override
    {
        deleted.files = files;
        deleted.bytes = bytes;
    }
    // The tool bar counts as taken from this call until viewWorkEnded. A test that finds it still
    // taken after a switch knows that the end was not reported.
    void viewWorkStarted() override { toolBarTaken = true; }
    void viewWorkEnded() override { toolBarTaken = false; }
    void showRecoverButton() override { recoverShown = true; }

    FoundEntryStore& entries;
    QTreeWidget tree, storedTree, storedType, storedDeleted;
    MyRightTreeWidget list;
    QPushButton treeButton, typeButton, deletedButton;
    QLabel status, noDeleted;
    QStringList log;
    std::vector<int> forgotWith;
    bool fillRunning = false;
    std::vector<std::function<void()>> waiting;
    bool deletedBuilder = false;
    int headerUpdates = 0, searchCleared = 0, published = 0, statusUpdates = 0;
    int counterView = 0;
    int recounts = 0;
    ResultViews::Counted counters;
    ResultViews::Counted deleted;
    bool toolBarTaken = false;
    bool recoverShown = false;
};

class ResultViewsTest : public WidgetTest {
protected:
    // The global application object outlives a single test, so flags, view mode and kept texts are
    // put into a known state first. The drive is set before the store creates its result root, and
    // the window and the views come last because each needs the object made before it.
    void SetUp() override
    {
        WidgetTest::SetUp();
        GlobalApp& app = GlobalAppInstance();
        resetFlags();
        app.ui.ResultViewMode = 1;
        app.ui.ListedFolderId = 0;
        for (QString& text : app.ui.ViewTexts)
            text.clear();
        drives = std::make_shared<DriveList>();
        DriveListNode& node = drives->append(kVolume, 257);
        node.volume = VolumeRecord{};
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        // The drive is passed by address and lives in the list, which the fixture keeps in drives
        // for the length of the test.
        app.drives.setCurrentDrive(drives, &node);
        store = std::make_unique<FoundEntryStore>(app);
        store->CreateResultRoot(kScannerFat);
        window = std::make_unique<FakeWindow>(*store);
        views = std::make_unique<ResultViews>(*window);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order of creation: the views refer to the window, and
        // the window holds a reference to the store.
        views.reset();
        window.reset();
        store.reset();
        resetFlags();
        GlobalApp& app = GlobalAppInstance();
        // These counters belong to the shared application object, and a later test would otherwise
        // start with this one's totals.
        app.scan.MarkedBytes = 0;
        app.scan.MarkedFileCount = 0;
        app.scan.MarkedFolderCount = 0;
        app.scan.FoundFileCount = 0;
        app.scan.FoundBytes = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        WidgetTest::TearDown();
    }
    // Any of the first three flags makes the views refuse a switch, and ScanInProgress changes
    // what a click on an item does, so one left set would upset the next test.
    static void resetFlags()
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.ListFillInProgress = 0;
        app.scan.PreviewInProgress = 0;
        app.scan.ListLoadInProgress = 0;
        app.scan.ScanInProgress = 0;
    }
    // A folder-tree view: root 1 with folders 10 (expanded, holding 11)
    // and 12, all in view 1.
    void folderTree()
    {
        auto* root = item(nullptr, QStringLiteral("Root"), 1, 0);
        auto* a = item(root, QStringLiteral("A"), 10, 1);
        item(a, QStringLiteral("A1"), 11, 10);
        // B's box is unchecked although its mark text is 1. The shape then holds differing box
        // states, and a copy that checked every box would be noticed.
        item(root, QStringLiteral("B"), 12, 1)->setCheckState(0, Qt::Unchecked);
        root->setExpanded(true);
        a->setExpanded(true);
    }
    // Fills the columns the views read: 1 the id, 2 the parent's id, 5 the mark, 6 the view.
    // Column 7 stays empty because only the file-type view uses a level. With a null parent the
    // item goes to the top of the visible tree, which owns it.
    QTreeWidgetItem* item(QTreeWidgetItem* parent, const QString& name, std::uint32_t id, std::uint32_t parentId,
                          const char* view = "1")
    {
        auto* i = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&window->tree);
        i->setText(0, name);
        i->setText(1, QString::number(id));
        i->setText(2, QString::number(parentId));
        i->setText(5, QStringLiteral("1"));
        i->setText(6, QString::fromLatin1(view));
        i->setCheckState(0, Qt::Checked);
        return i;
    }
    QTreeWidgetItem* treeItem(std::uint32_t id) { return window->treeItemOfFolder(id); }
    void add(FoundEntryRecord r, const QString& name) { store->AddFoundEntry(r, name, kScannerFat); }
    // Gives one line for each item, parents before their children: name, view, box state as Qt's
    // number, and expansion. For folderTree the first line is "Root 1 2 open" and the last "B 1 0
    // shut".
    QStringList shape(QTreeWidget* tree)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg((*it)->text(0), (*it)->text(6))
                       .arg(static_cast<int>((*it)->checkState(0)))
                       .arg((*it)->isExpanded() ? QStringLiteral("open") : QStringLiteral("shut"));
        return out;
    }

    std::shared_ptr<DriveList> drives;
    storetest::ScratchSettings settings;
    // The order of these three matters: members are destroyed from the last to the first, so the
    // views go before the window and the window before the store.
    std::unique_ptr<FoundEntryStore> store;
    std::unique_ptr<FakeWindow> window;
    std::unique_ptr<ResultViews> views;
};

// A stored copy keeps the items, their boxes and their expansion; restoring
// forgets the filler's items before the visible tree is emptied.
TEST_F(ResultViewsTest, StoredCopiesKeepItemsBoxesAndExpansion)
{
    folderTree();
    const QStringList before = shape(&window->tree);
    views->storeTreeView();
    EXPECT_EQ(shape(&window->storedTree), before);
    EXPECT_FALSE(views->hasStoredTypeView());

    window->tree.clear();
    // A single foreign item stands in the tree when the copy is restored. It accounts for the 1 in
    // forgotWith, and it must be gone from the shape afterwards.
    item(nullptr, QStringLiteral("Other"), 99, 0, "3");
    views->restoreTreeView();
    EXPECT_EQ(window->forgotWith, std::vector<int>{1});
    EXPECT_EQ(shape(&window->tree), before);

    // The tree stored here still carries view 1 in column 6, so the 3 found after the restore does
    // not come from the items as they were stored.
    views->storeDeletedListView();
    EXPECT_TRUE(views->hasStoredDeletedListView());
    views->restoreDeletedListView();
    for (QTreeWidgetItemIterator it(&window->tree); *it; ++it)
        EXPECT_EQ((*it)->text(6), QStringLiteral("3")) << "a restored deleted list is marked as view 3";
}

// A switch is refused while a preview, a fill or a load runs: the click's
// toggle is undone and nothing else changes.
TEST_F(ResultViewsTest, ASwitchIsRefusedWhileViewWorkRuns)
{
    folderTree();
    GlobalApp& app = GlobalAppInstance();
    // Each flag is tried alone, so each of them has to be enough to refuse the switch.
    U8Flag* busy[] = {&app.scan.PreviewInProgress, &app.scan.ListFillInProgress, &app.scan.ListLoadInProgress};
    for (U8Flag* flag : busy) {
        *flag = 1;
        // Qt toggles a checkable button before its click handler runs. Setting the button by hand
        // puts it into that state, which the refused switch then has to take back.
        window->typeButton.setChecked(true);
        views->showFileTypes();
        window->deletedButton.setChecked(true);
        views->showDeletedList();
        *flag = 0;
        EXPECT_EQ(app.ui.ResultViewMode, 1);
        EXPECT_TRUE(window->treeButton.isChecked());
        EXPECT_FALSE(window->typeButton.isChecked());
        EXPECT_FALSE(window->deletedButton.isChecked());
        EXPECT_TRUE(window->log.isEmpty()) << qPrintable(window->log.join(u','));
        EXPECT_FALSE(window->toolBarTaken);
    }
    // The view on show is not switched to again.
    views->showFolderTree();
    EXPECT_TRUE(window->log.isEmpty());
}

// The file-type view is built once; later it comes back from its copy. The
// folder tree comes back from its own copy with its first folder listed.
TEST_F(ResultViewsTest, TheFileTypeViewIsBuiltOnceAndTheTreeComesBack)
{
    folderTree();
    const QStringList tree = shape(&window->tree);
    GlobalApp& app = GlobalAppInstance();
    views->showFileTypes();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
    EXPECT_TRUE(window->typeButton.isChecked());
    EXPECT_FALSE(window->treeButton.isChecked());
    // The order counts: the type tree has to exist before its root can be listed.
    EXPECT_EQ(window->log, (QStringList{QStringLiteral("build types"), QStringLiteral("type root 1")}));
    EXPECT_EQ(shape(&window->storedTree), tree) << "the folder tree was kept";
    EXPECT_TRUE(views->hasStoredTypeView());
    EXPECT_EQ(window->counterView, 2);
    EXPECT_FALSE(window->toolBarTaken);
    EXPECT_EQ(window->searchCleared, 1);

    window->log.clear();
    views->showFolderTree();
    EXPECT_EQ(app.ui.ResultViewMode, 1);
    EXPECT_EQ(shape(&window->tree), tree);
    EXPECT_EQ(window->log, QStringList{QStringLiteral("tree 1")});
    EXPECT_EQ(window->published, 1);

    window->log.clear();
    // The first switch had no fill running and gave the tool bar back at once. Now the root is
    // listed as before, but the tool bar has to stay taken after the call returns.
    window->fillRunning = true;
    views->showFileTypes();
    EXPECT_EQ(window->log, QStringList{QStringLiteral("type root 1")}) << "built once";
    EXPECT_TRUE(window->toolBarTaken) << "a running fill gives the tool bar back itself";
}

TEST_F(ResultViewsTest, TheDeletedListIsBuiltByItsBuilderOrNotAtAll)
{
    folderTree();
    GlobalApp& app = GlobalAppInstance();
    // The button is checked as after a click. With no builder and no stored copy the switch has to
    // undo that and leave mode 1 in place.
    window->deletedButton.setChecked(true);
    views->showDeletedList();
    EXPECT_EQ(app.ui.ResultViewMode, 1) << "nothing can build it";
    EXPECT_FALSE(window->deletedButton.isChecked());
    EXPECT_TRUE(window->log.isEmpty());

    window->deletedBuilder = true;
    window->status.setText(QStringLiteral("old"));
    views->showDeletedList();
    // The fake only logs the build, so the stored deleted list does not get filled by it; the test
    // makes that copy by hand further down.
    EXPECT_EQ(window->log, QStringList{QStringLiteral("build deleted")});
    EXPECT_EQ(window->storedTree.topLevelItemCount(), 1) << "the shown view was kept first";
    EXPECT_TRUE(window->status.text().isEmpty());

    // Once built: its copy is shown, its first folder listed, and its totals
    // counted from the store when its filter left none.
    window->log.clear();
    window->storedDeleted.clear();
    auto* root = new QTreeWidgetItem(&window->storedDeleted, QStringList{QStringLiteral("Root"), QStringLiteral("1")});
    root->setText(8, QString::number(kEntryFat));
    // Only this file belongs to the deleted list. The second one, of 5 bytes, is there to show
    // that other files are left out of the totals.
    FoundEntryRecord gone = storetest::fileRecord(20, 1, 300);
    gone.inDeletedList = 1;
    add(gone, QStringLiteral("gone.txt"));
    add(storetest::fileRecord(21, 1, 5), QStringLiteral("kept.txt"));
    store->flushPending();
    // The builder is still available, yet the log must show no second build: an existing copy is
    // enough to switch.
    views->showDeletedList();
    EXPECT_EQ(app.ui.ResultViewMode, 3);
    EXPECT_EQ(window->log, QStringList{QStringLiteral("deleted 1")});
    // One file of 300 bytes comes from gone.txt alone. The 4 folders in the summary below are the
    // items 1, 10, 11 and 12 of the kept tree.
    EXPECT_EQ(window->deleted.files, 1u);
    EXPECT_EQ(window->deleted.bytes, 300u);
    // The deleted list's files, and the scan's folder count (the items of
    // the kept folder tree) as every view states it.
    EXPECT_EQ(app.ui.ViewTexts[UiState::DeletedFoundText],
              ResultViews::foundSummaryText(1, 4, 300));
    EXPECT_TRUE(window->noDeleted.isHidden());
}

// A click on a tree item: refused and undone during a fill, a box set during
// a scan, otherwise its box applied and its content listed by its view.
TEST_F(ResultViewsTest, AClickOnATreeItemListsItsContentByItsView)
{
    folderTree();
    GlobalApp& app = GlobalAppInstance();
    app.ui.ListedFolderId = 10;
    app.scan.ListFillInProgress = 1;
    QTreeWidgetItem* b = treeItem(12);
    // The mark text says partly marked while the box is unchecked. The refused click has to set
    // the box from column 5, so it ends up partially checked.
    b->setText(5, QStringLiteral("2"));
    b->setSelected(true);
    views->showItem(b);
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(b->checkState(0), Qt::PartiallyChecked) << "the box follows the mark text again";
    EXPECT_TRUE(treeItem(10)->isSelected()) << "the listed folder stays the selected one";
    EXPECT_TRUE(window->log.isEmpty());
    app.scan.ListFillInProgress = 0;

    app.scan.ScanInProgress = 1;
    // Column 5 still holds 2, but during a scan the click checks the box fully instead of
    // following that text. The clicked folder also becomes the listed one.
    b->setCheckState(0, Qt::Unchecked);
    views->showItem(b);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(app.ui.ListedFolderId, 12u);
    app.scan.ScanInProgress = 0;

    // Column 6 of the item picks the kind of listing, and for view 2 the level in column 7 picks
    // between root, group and folder. The test leaves ResultViewMode at 1 throughout, so these
    // texts make the difference.
    const struct {
        const char* view;
        const char* level;
        const char* listed;
    } cases[] = {
        {"1", "", "tree 12"},
        {"3", "", "deleted 12"},
        {"2", "0", "type root 12"},
        {"2", "1", "type group 12"},
        {"2", "2", "type folder 12"},
    };
    for (const auto& c : cases) {
        window->log.clear();
        b->setText(6, QString::fromLatin1(c.view));
        b->setText(7, QString::fromLatin1(c.level));
        const int before = window->headerUpdates;
        views->showItem(b);
        // The box is applied before the listing starts, and the header box is updated once for
        // each click.
        EXPECT_EQ(window->log, (QStringList{QStringLiteral("box 12"), QString::fromLatin1(c.listed)}));
        EXPECT_EQ(window->headerUpdates, before + 1);
    }
    // After a fill that goes on: the header box waits for its end.
    window->fillRunning = true;
    const int before = window->headerUpdates;
    views->showItem(b);
    EXPECT_EQ(window->headerUpdates, before);
    // An assertion that stops the test, because front() must not be called on an empty vector.
    ASSERT_EQ(window->waiting.size(), 1u);
    window->waiting.front()();
    EXPECT_EQ(window->headerUpdates, before + 1);
}

TEST_F(ResultViewsTest, AFolderRowOpensItsFolderInTheTree)
{
    folderTree();
    // Everything is collapsed first, so the expanded parents found below can only come from
    // opening the row.
    for (QTreeWidgetItemIterator it(&window->tree); *it; ++it)
        (*it)->setExpanded(false);
    // The row's kind decides, not its text (a partly unreadable folder's
    // text says so).
    auto* row = new QTreeWidgetItem(&window->list);
    row->setText(filelist::kKindColumn, QStringLiteral("Folder, Partly unreadable"));
    filelist::SetRowKind(row, filelist::RowKind::Folder);
    row->setText(filelist::kIdColumn, QStringLiteral("11"));
    views->openFolderContents(row);
    EXPECT_EQ(window->log, QStringList{QStringLiteral("contents 11")});
    EXPECT_EQ(window->tree.currentItem(), treeItem(11));
    EXPECT_TRUE(treeItem(10)->isExpanded());
    EXPECT_TRUE(treeItem(1)->isExpanded());

    window->log.clear();
    row->setText(filelist::kKindColumn, QStringLiteral("Folder"));
    // The id is still 11, which the tree does show, and the text says Folder. Only the row kind
    // can keep it from opening.
    filelist::SetRowKind(row, filelist::RowKind::File);
    views->openFolderContents(row);
    filelist::SetRowKind(row, filelist::RowKind::Folder);
    // This time the kind is right, but the tree lookup returns null for 999.
    row->setText(filelist::kIdColumn, QStringLiteral("999"));
    views->openFolderContents(row);
    EXPECT_TRUE(window->log.isEmpty()) << "a file, or a folder the tree does not show, opens nothing";
}

TEST_F(ResultViewsTest, CountersAndTheStatusLineFollowTheMarks)
{
    FoundEntryRecord folder = storetest::folderRecord(10, 1);
    add(folder, QStringLiteral("A"));
    add(storetest::fileRecord(11, 10, 1000), QStringLiteral("a"));
    add(storetest::fileRecord(12, 10, 24), QStringLiteral("b"));
    FoundEntryRecord gone = storetest::fileRecord(13, 10, 7);
    gone.inDeletedList = 1;
    add(gone, QStringLiteral("c"));
    store->flushPending();
    // Writes the three marks straight into the stored record. The looked-up entry is used at once,
    // so its id has to be in the store by then, which is why the pending entries are flushed
    // first.
    auto mark = [&](std::uint32_t id, std::uint8_t tree, std::uint8_t type, std::uint8_t deleted) {
        EntryFields& e = store->entryById(id, kEntryFat)->record;
        e.treeMark = tree;
        e.typeMark = type;
        e.deletedListMark = deleted;
    };
    // Each view reads its own mark, and a partly marked file counts in full. View 1 takes files 11
    // and 13, 1000 + 7 = 1007 bytes, and folder 10 beside the root. View 2 takes 11 and 12, 1000 +
    // 24 = 1024. In view 3 both 12 and 13 are marked, but only 13 is in the deleted list, which
    // leaves 7 bytes.
    mark(10, kMarked, kNotMarked, kNotMarked);
    mark(11, kPartlyMarked, kMarked, kNotMarked);
    mark(12, kNotMarked, kMarked, kMarked);
    mark(13, kMarked, kNotMarked, kMarked);
    const struct {
        int view;
        std::uint32_t folders, files;
        std::uint64_t bytes;
    } cases[] = {
        {1, 2, 2, 1007},   // the result's root is marked in the folder tree too
        {2, 0, 2, 1024},
        {3, 0, 1, 7},      // the deleted list counts its own entries alone
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const ResultViews::Counted n = ResultViews::countMarked(*store, c.view);
        EXPECT_EQ(n.folders, c.folders);
        EXPECT_EQ(n.files, c.files);
        EXPECT_EQ(n.bytes, c.bytes);
    }

    // The folders loaded are the tree's boxed items, at most the count given.
    folderTree();
    GlobalApp& app = GlobalAppInstance();
    // Items 1, 10 and 11 have checked boxes, so the limit of 2 keeps the folder count at 2. Files
    // and bytes agree with the row for view 1 above.
    views->loadViewCounters(2);
    EXPECT_EQ(window->recounts, 1);
    EXPECT_EQ(window->counterView, 1);
    EXPECT_EQ(window->counters.folders, 2u);
    EXPECT_EQ(window->counters.files, 2u);
    EXPECT_EQ(app.scan.MarkedBytes.load(), 1007u);

    views->writeStatus(false);
    EXPECT_EQ(window->status.text(), ResultViews::markedStatusText(1007, 2, 2));
    EXPECT_EQ(app.ui.ViewTexts[UiState::TreeStatusText], window->status.text());

    // Nothing marked: what was found, the deleted list's own totals in its
    // view unless the whole scan's are asked for.
    app.scan.MarkedBytes = 0;
    // The marked folder count is not reset here: with no marked bytes and no marked files, the
    // line already changes to what was found.
    app.scan.MarkedFileCount = 0;
    app.scan.FoundFileCount = 40;
    app.scan.FoundBytes = 4096;
    // Differs from the scan's 40 files and 4096 bytes, so the text shows which totals were used.
    window->deleted.files = 3;
    window->deleted.bytes = 2048;
    app.ui.ResultViewMode = 3;
    views->writeStatus(false);
    EXPECT_EQ(window->status.text(), ResultViews::foundSummaryText(3, 4, 2048));
    // The summary of found files goes to the label only and is not kept as this view's status
    // text.
    EXPECT_TRUE(app.ui.ViewTexts[UiState::DeletedStatusText].isEmpty());
    views->writeStatus(true);
    EXPECT_EQ(window->status.text(), ResultViews::foundSummaryText(40, 4, 4096));
    EXPECT_EQ(ResultViews::foundSummaryText(40, 4, 4096),
              QStringLiteral("40 files found in 4 folders. \n4 KB of Data Recoverable."));
}

TEST_F(ResultViewsTest, AnEntrysParentFollowsTheView)
{
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    add(storetest::fileRecord(11, 10, 5), QStringLiteral("a.jpg"));
    store->flushPending();
    GlobalApp& app = GlobalAppInstance();
    app.ui.ResultViewMode = 1;
    // The attribute and the file system both have to match the entry; if either differs the answer
    // is 0, meaning no parent. In view 1 the parent is the folder on disk, in view 2 the entry's
    // type folder.
    EXPECT_EQ(ResultViews::parentIdOfEntry(*store, 11, kAttrFile, kEntryFat), 10u);
    EXPECT_EQ(ResultViews::parentIdOfEntry(*store, 11, kAttrFolder, kEntryFat), 0u) << "not a folder";
    EXPECT_EQ(ResultViews::parentIdOfEntry(*store, 11, kAttrFile, kEntryNtfs), 0u) << "another file system";
    EXPECT_EQ(ResultViews::lookupParentId(*store, 11), 10u);
    app.ui.ResultViewMode = 2;
    EXPECT_EQ(ResultViews::parentIdOfEntry(*store, 11, kAttrFile, kEntryFat),
              store->entryById(11, kEntryFat)->record.typeFolderId);
    // A mode that is none of the views gives 0 as well, even though entry 11 exists.
    app.ui.ResultViewMode = 0;
    EXPECT_EQ(ResultViews::lookupParentId(*store, 11), 0u);
}

TEST_F(ResultViewsTest, TheEndOfAScanListsTheRootAndShowsRecover)
{
    // The store holds nothing but the root made in SetUp, and a root alone does not count as a
    // result.
    views->showResultAtScanEnd();
    EXPECT_TRUE(window->log.isEmpty()) << "nothing found: nothing listed";
    EXPECT_FALSE(window->recoverShown);

    add(storetest::fileRecord(11, 1, 5), QStringLiteral("a"));
    store->flushPending();
    folderTree();
    // Set away from 1 on purpose, so that the return to the folder tree can be seen.
    GlobalAppInstance().ui.ResultViewMode = 2;
    views->showResultAtScanEnd();
    EXPECT_EQ(window->log, QStringList{QStringLiteral("root")});
    EXPECT_TRUE(window->recoverShown);
    EXPECT_EQ(GlobalAppInstance().ui.ResultViewMode, 1);

    // A source without a file system lists the first tree item.
    window->log.clear();
    // SetUp's drive had a FAT32 volume, which led to the root listing above. Without a current
    // drive the first item of the tree is filled instead, as after a switch to the folder tree.
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    views->showScanEndList();
    EXPECT_EQ(window->log, QStringList{QStringLiteral("tree 1")});
}

} // namespace
