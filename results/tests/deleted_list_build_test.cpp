// The deleted-list build without a window: the build in slices against the
// steps run one after another in the call, a cancelled build, and a result
// without deleted files.
#include "results/deleted_list_build.h"

#include "results/result_tree_filler.h"
#include "found/tests/store_test_support.h"
#include "tests/support/test_util.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>
#include <tuple>

using namespace storetest;

namespace {

// Only the tree matters here: the filler is handed this window, and a build copies its list from
// the same tree. The other calls of the interface are accepted and dropped.
class FakeWindow : public ResultTreeWindow {
public:
    QTreeWidget* resultLeftTree() override { return &tree; }
    void setScanProgressText(const QString&) override {}
    void SetScanInfoText(const QString&, const QString&) override {}
    void checkTreeViewButton() override {}
    MyLeftTreeWidget tree;
};

// Stands in for the window during a build and keeps what the build reports, so that a test can
// compare it afterwards.
class FakeActions : public results::DeletedListBuild::Actions {
public:
    FoundEntryStore* store() override { return storePtr; }
    QTreeWidget* storedTreeView() override { return stored; }
    QTreeWidget* storedDeletedView() override { return &deletedView; }
    // Hands out pointers to the fields below, so the figures a build writes land in this object,
    // where outcome() reads them.
    results::DeletedListBuild::Output output() override { return {&files, &bytes, &folderIds}; }
    void showStep(const QString& text) override { steps << text; }
    void showProgress(int) override { progressShown = true; }
    void setProgress(int) override {}
    void hideProgress() override { progressShown = false; }

    FoundEntryStore* storePtr = nullptr;
    QTreeWidget* stored = nullptr;
    QTreeWidget deletedView;
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    QList<std::uint32_t> folderIds;
    QStringList steps;
    bool progressShown = false;
};

// One turn of the event loop. The tests call it repeatedly to let a started build advance between
// checks.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// What a build leaves behind: the flags of every entry, the figures, and
// the list's items (id, check state, children) in tree order.
struct Outcome {
    // Id, inDeletedList and deletedListMark of an entry, in that order.
    std::vector<std::tuple<std::uint32_t, int, int>> flags;
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    QList<std::uint32_t> folderIds;
    QStringList items;
    // Compares member by member, and the lists element by element, so order counts in all of them.
    bool operator==(const Outcome&) const = default;
};

class DeletedListBuildTest : public ::testing::Test {
protected:
    DeletedListBuildTest()
    {
        window.tree.setColumnCount(9);
        actions.deletedView.setColumnCount(9);
        actions.storePtr = store.get();
        actions.stored = &window.tree;
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, 257);
        node.volume = VolumeRecord{};
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        app.drives.setCurrentDrive(list, &node);
        app.ui.ResultViewMode = 3;
    }
    // The body runs before the members are destroyed, so the flag is down before the teardown even
    // if a test stopped at a failed assertion in mid-build.
    ~DeletedListBuildTest() override { app.scan.ListLoadInProgress = 0; }

    // root (1) - A (10) - B (11) - C (12): x (120, deleted), stays (121)
    //          - D (20): keep (200)
    //          - E (30): carved (300)
    //          y (2, deleted) in the root
    void fill(bool withDeleted)
    {
        store->CreateResultRoot(kScannerFat);
        // Parents come before their children: 10 before 11, 11 before 12.
        for (auto [id, parent] : {std::pair{10u, 1u}, {11u, 10u}, {12u, 11u}, {20u, 1u}, {30u, 1u}}) {
            FoundEntryRecord r = folderRecord(id, parent);
            store->AddFoundEntry(r, QStringLiteral("folder%1").arg(id), kScannerFat);
        }
        struct File {
            std::uint32_t id, parent;
            std::uint8_t flags;
        };
        for (File f : {File{120, 12, kEntryDeleted}, File{121, 12, 0}, File{200, 20, 0}, File{300, 30, kEntryCarved},
                       File{2, 1, kEntryDeleted}}) {
            // The size is ten times the id, so a byte total tells which files were counted.
            FoundEntryRecord r = fileRecord(f.id, f.parent, f.id * 10);
            // Without deleted files the carved flag goes too, so every file is added with flags 0.
            r.flags = withDeleted ? f.flags : 0;
            store->AddFoundEntry(r, QStringLiteral("file%1").arg(f.id), kScannerFat);
        }
        // The build copies the window's tree, so what the store still holds back has to go out,
        // and the events be handled, before a test starts one.
        store->FlushPending();
        settle();
    }
    Outcome outcome()
    {
        Outcome o;
        store->forEachIdEntry([&](FoundEntryHandle* h) {
            o.flags.emplace_back(h->record.id, h->record.inDeletedList, h->record.deletedListMark);
        });
        // Sorted so that the order in which the store visits its entries cannot make two equal
        // results differ.
        std::sort(o.flags.begin(), o.flags.end());
        o.files = actions.files;
        o.bytes = actions.bytes;
        o.folderIds = actions.folderIds;
        std::sort(o.folderIds.begin(), o.folderIds.end());
        // Left unsorted on purpose: the iterator walks the tree from the top, so an item in
        // another place or under another parent makes the outcomes differ.
        for (QTreeWidgetItemIterator it(&actions.deletedView); *it; ++it)
            o.items << QStringLiteral("%1 %2 %3 %4")
                           .arg((*it)->text(1))
                           .arg(int((*it)->checkState(0)))
                           .arg((*it)->text(5))
                           .arg((*it)->parent() ? (*it)->parent()->text(1) : QStringLiteral("-"));
        return o;
    }
    // The five steps one after another, in the call.
    Outcome buildInTheCall()
    {
        // Calls the steps directly, without start() and its callback. Pruning and marking work on
        // the copy, not on the window's tree, which the next build copies again.
        build.collectDeletedEntries();
        results::DeletedListBuild::copyTree(actions.stored, &actions.deletedView);
        results::DeletedListBuild::pruneDeletedList(&actions.deletedView);
        results::DeletedListBuild::markDeletedListItems(&actions.deletedView);
        build.updateDeletedListEntries(&actions.deletedView);
        return outcome();
    }

    // Members are destroyed in reverse order: the build goes before the actions and the
    // application it refers to, and the filler before its window and store.
    ScratchSettings settings;
    GlobalApp app;
    std::shared_ptr<FoundEntryStore> store = std::make_shared<FoundEntryStore>(app);
    FakeWindow window;
    ResultTreeFiller filler{store, window, 1.0f};
    FakeActions actions;
    results::DeletedListBuild build{app, actions};
};

} // namespace

TEST_F(DeletedListBuildTest, ASlicedBuildEndsAsTheStepsInTheCallDo)
{
    fill(true);
    // This run leaves its marks in the store and its figures in the actions, so the sliced builds
    // below start from used state. A build that added to the old figures would report 6 files
    // instead of 3.
    const Outcome expected = buildInTheCall();
    // The list: the root, A, B, C and E, every one checked; D pruned.
    QStringList ids;
    for (const QString& item : expected.items)
        ids << item.section(u' ', 0, 0);
    EXPECT_EQ(ids, (QStringList{"1", "10", "11", "12", "30"}));
    // 2 is Qt::Checked; the 1 after it is the text of column 5.
    for (const QString& item : expected.items)
        EXPECT_EQ(item.section(u' ', 1, 2), QStringLiteral("2 1")) << item.toStdString();
    EXPECT_EQ(expected.files, 3u);
    // Files 120, 300 and 2 at ten bytes per id: 4220 bytes. The carved file counts along with the
    // deleted ones.
    EXPECT_EQ(expected.bytes, 1200u + 3000u + 20u);

    for (int limit : {0, 1, 2}) {
        SCOPED_TRACE(limit);
        actions.deletedView.clear();
        actions.steps.clear();
        build.setSliceLimit(limit);
        bool found = false;
        int ended = 0;
        ASSERT_TRUE(build.start([&](bool f) {
            found = f;
            ++ended;
        }));
        // One build at a time; nothing is stored before the end, and the
        // window's controls wait.
        EXPECT_FALSE(build.start([](bool) {}));
        int slices = 0;
        while (build.running()) {
            EXPECT_EQ(actions.deletedView.topLevelItemCount(), 0);
            EXPECT_EQ(app.scan.ListLoadInProgress.load(), 1);
            settle();
            // Bounds the loop, so a build that never ends fails the test instead of hanging it.
            ASSERT_LT(++slices, 1000);
        }
        EXPECT_GT(slices, limit == 0 ? 3 : 8) << "the build ran in slices";
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(found);
        EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
        EXPECT_FALSE(actions.progressShown);
        // Comparing the whole list also catches a step shown twice or out of order.
        EXPECT_EQ(actions.steps, (QStringList{"Removing duplicate entries...", "Filtering files...",
                                              "Marking items...", "Updating list..."}));
        EXPECT_EQ(outcome(), expected);
    }
}

TEST_F(DeletedListBuildTest, ACancelledBuildLeavesNoListAndTheNextOneIsWhole)
{
    fill(true);
    const Outcome expected = buildInTheCall();
    // The number of event loop turns before the cancel, so that it meets the build at different
    // points of its work.
    for (int slices : {1, 3, 6, 9}) {
        SCOPED_TRACE(slices);
        actions.deletedView.clear();
        build.setSliceLimit(1);
        int ended = 0;
        ASSERT_TRUE(build.start([&](bool) { ++ended; }));
        for (int i = 0; i < slices && build.running(); ++i)
            settle();
        // Without this a build that had already ended would make the checks after cancel()
        // meaningless.
        ASSERT_TRUE(build.running());
        build.cancel();
        EXPECT_FALSE(build.running());
        EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
        EXPECT_EQ(actions.deletedView.topLevelItemCount(), 0);
        // More turns of the event loop give a slice still queued at the cancel the chance to run;
        // the callback must stay silent all the same.
        for (int i = 0; i < 5; ++i)
            settle();
        EXPECT_EQ(ended, 0);

        build.setSliceLimit(0);
        ASSERT_TRUE(build.start([&](bool) { ++ended; }));
        // Brings the build to its end within this call; no turn of the event loop is needed before
        // the checks.
        build.finish();
        // Both callbacks share the counter, so 1 means that the second build reported once and the
        // cancelled one not at all.
        EXPECT_EQ(ended, 1);
        // Whatever the cancelled build had already marked in the store must not show in the next
        // result.
        EXPECT_EQ(outcome(), expected);
    }
}

TEST_F(DeletedListBuildTest, AResultWithoutDeletedFilesGivesNoList)
{
    fill(false);
    // Starts as true, so only the callback can make the check below pass.
    bool found = true;
    ASSERT_TRUE(build.start([&](bool f) { found = f; }));
    build.finish();
    EXPECT_FALSE(found);
    EXPECT_EQ(actions.deletedView.topLevelItemCount(), 0);
    EXPECT_EQ(actions.files, 0u);
    EXPECT_TRUE(app.ui.DeletedParentIds.isEmpty());
    EXPECT_TRUE(actions.steps.isEmpty());
    store->forEachIdEntry([](FoundEntryHandle* h) { EXPECT_EQ(h->record.inDeletedList, 0) << h->record.id; });
}
