// Marking without a window: the mark walk in slices, input while it runs, a
// new walk while one runs, and the counters against a recount of the store.
#include "results/marking_control.h"

#include "results/file_list.h"
#include "results/result_tree_filler.h"
#include "found/tests/store_test_support.h"
#include "tests/support/test_util.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>
#include <map>

using namespace storetest;
using namespace filelist;

namespace {

class FakeWindow : public ResultTreeWindow {
public:
    QTreeWidget* resultLeftTree() override { return &tree; }
    void setScanProgressText(const QString&) override {}
    void SetScanInfoText(const QString&, const QString&) override {}
    void checkTreeViewButton() override {}
    MyLeftTreeWidget tree;
};

// Stands for the window: the counters of the three views, and a record of
// what marking asked of it.
class FakeActions : public results::Marking::Actions {
public:
    FoundEntryStore* store() override { return storePtr; }
    QTreeWidget* leftTree() override { return left; }
    QTreeWidget* fileList() override { return &list; }
    results::Marking::Counters counters(int view) override
    {
        if (view < 1 || view > 3)
            return {};
        return {&files[view], &bytes[view], &folders[view]};
    }
    void publishTotals(int, std::uint64_t, std::uint64_t, std::uint64_t) override { ++published; }
    std::uint32_t parentIdOfEntry(std::uint32_t id, std::uint8_t mask, std::uint8_t fsCode) override
    {
        for (FoundEntryHandle* h : storePtr->entriesById(id))
            if ((h->record.attributes & mask) && h->record.fsCode == fsCode)
                return h->record.parentId;
        return 0;
    }
    bool savingPassRunning() const override { return false; }
    void enableRecover(bool) override {}
    void clearStatus() override {}
    void updateStatusText() override { ++statusUpdates; }
    void showWalkBusy(bool busy) override { busyShown.push_back(busy); }
    void setHeaderBox(Qt::CheckState state) override { headerBox = state; }
    void showFolder(QTreeWidgetItem* item) override { shownFolders.push_back(item); }

    FoundEntryStore* storePtr = nullptr;
    QTreeWidget* left = nullptr;
    QTreeWidget list;
    std::uint32_t files[4]{}, folders[4]{};
    std::uint64_t bytes[4]{};
    int published = 0;
    int statusUpdates = 0;
    std::vector<bool> busyShown;
    Qt::CheckState headerBox = Qt::Checked;
    std::vector<QTreeWidgetItem*> shownFolders;
};

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The folder tree of the tests:
//   root (1) - A (10) - A1 (11) - A1x (13)
//                     - A2 (12)
//            - B (20) - B1 (21)
// with five files in every folder but the root, ids folder*10 + 0..4 and
// the id as size.
const std::map<std::uint32_t, std::uint32_t> kFolders = {{10, 1}, {11, 10}, {12, 10}, {13, 11}, {20, 1}, {21, 20}};

class MarkingControlTest : public ::testing::Test {
protected:
    MarkingControlTest()
    {
        window.tree.setColumnCount(9);
        actions.storePtr = store.get();
        actions.left = &window.tree;
        actions.list.setColumnCount(kColumnCount);
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, 257);
        node.volume = VolumeRecord{};
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        app.drives.setCurrentDrive(list, &node);
        app.ui.ResultViewMode = 1;

        store->CreateResultRoot(kScannerFat);
        for (const auto& [id, parent] : kFolders) {
            FoundEntryRecord r = folderRecord(id, parent);
            r.treeMark = kMarked;
            store->AddFoundEntry(r, QStringLiteral("folder%1").arg(id), kScannerFat);
        }
        for (const auto& [folder, parent] : kFolders) {
            for (std::uint32_t k = 0; k < 5; ++k) {
                FoundEntryRecord r = fileRecord(folder * 10 + k, folder, folder * 10 + k);
                r.treeMark = kMarked;
                store->AddFoundEntry(r, QStringLiteral("file%1").arg(folder * 10 + k), kScannerFat);
                actions.files[1] += 1;
                actions.bytes[1] += r.size;
            }
        }
        store->FlushPending();
        settle();
    }
    ~MarkingControlTest() override { app.scan.ListLoadInProgress = 0; }

    QTreeWidgetItem* item(std::uint32_t id)
    {
        for (QTreeWidgetItemIterator it(&window.tree); *it; ++it)
            if ((*it)->text(1).toUInt() == id)
                return *it;
        return nullptr;
    }
    std::uint8_t markOf(std::uint32_t id)
    {
        FoundEntryHandle* h = store->entryById(id, kEntryFat);
        return h ? h->record.treeMark : 0;
    }
    // Files and bytes marked in the folder tree, counted in the store.
    std::pair<std::uint32_t, std::uint64_t> recount()
    {
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
        store->forEachIdEntry([&](FoundEntryHandle* h) {
            const EntryFields& e = h->record;
            if ((e.attributes & kAttrFile) && (e.treeMark == kMarked || e.treeMark == kPartlyMarked)) {
                files += 1;
                bytes += e.size;
            }
        });
        return {files, bytes};
    }
    std::pair<std::uint32_t, std::uint64_t> counted() const { return {actions.files[1], actions.bytes[1]}; }
    // Every entry below `folder` (the folder itself not included).
    std::vector<std::uint32_t> below(std::uint32_t folder)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t k = 0; k < 5; ++k)
            out.push_back(folder * 10 + k);
        for (const auto& [id, parent] : kFolders) {
            if (parent != folder)
                continue;
            out.push_back(id);
            for (std::uint32_t e : below(id))
                out.push_back(e);
        }
        return out;
    }
    void click(std::uint32_t folder, Qt::CheckState state)
    {
        QTreeWidgetItem* i = item(folder);
        ASSERT_NE(i, nullptr);
        i->setCheckState(0, state);
        marking.applyFolderMark(i);
    }
    void waitForWalk()
    {
        if (!marking.walkRunning())
            return;
        QSignalSpy spy(&marking, &results::Marking::walkFinished);
        ASSERT_TRUE(spy.wait(10000));
    }
    // A file row of the list as the fills make it.
    QTreeWidgetItem* fileRow(std::uint32_t id, std::uint32_t parent)
    {
        auto* row = new QTreeWidgetItem(&actions.list);
        row->setText(kKindColumn, QStringLiteral("File"));
        SetRowKind(row, RowKind::File);
        row->setText(kIdColumn, QString::number(id));
        row->setText(kParentIdColumn, QString::number(parent));
        row->setText(kFsCodeColumn, QString::number(kEntryFat));
        row->setText(kMarkColumn, QStringLiteral("1"));
        row->setCheckState(kNameColumn, Qt::Checked);
        return row;
    }

    ScratchSettings settings;
    GlobalApp app;
    std::shared_ptr<FoundEntryStore> store = std::make_shared<FoundEntryStore>(app);
    FakeWindow window;
    ResultTreeFiller filler{store, window, 1.0f};
    FakeActions actions;
    results::Marking marking{app, actions};
};

} // namespace

TEST_F(MarkingControlTest, ASlicedWalkEndsAsAWalkInTheCallDoes)
{
    ASSERT_NE(item(13), nullptr);
    const auto all = recount();
    ASSERT_EQ(counted(), all);
    // Time slices (the walk ends in the call here), and one or three
    // entries a slice after the folder's own children.
    for (int limit : {0, 1, 3}) {
        SCOPED_TRACE(limit);
        marking.setSliceLimit(limit);
        int followUps = 0;
        actions.busyShown.clear();
        click(10, Qt::Unchecked);
        marking.afterWalk([&] { ++followUps; });
        if (limit > 0) {
            ASSERT_TRUE(marking.walkRunning());
            EXPECT_EQ(app.scan.ListLoadInProgress.load(), 1);
            EXPECT_EQ(followUps, 0);
            // The folder's own children are done in the call: a listing of
            // it shows its final marks.
            for (std::uint32_t id : {100u, 104u, 11u, 12u})
                EXPECT_EQ(markOf(id), kNotMarked) << id;
        }
        waitForWalk();
        EXPECT_FALSE(marking.walkRunning());
        EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
        EXPECT_EQ(followUps, 1);
        EXPECT_EQ(actions.busyShown, (std::vector<bool>{true, false}));
        for (std::uint32_t id : below(10))
            EXPECT_EQ(markOf(id), kNotMarked) << id;
        for (std::uint32_t id : below(20))
            EXPECT_EQ(markOf(id), kMarked) << id;
        for (std::uint32_t id : {11u, 12u, 13u})
            EXPECT_EQ(item(id)->checkState(0), Qt::Unchecked) << id;
        EXPECT_EQ(item(1)->checkState(0), Qt::PartiallyChecked);
        EXPECT_EQ(item(1)->text(5), QStringLiteral("2"));
        EXPECT_EQ(counted(), recount());
        EXPECT_EQ(counted().first, 10u);

        click(10, Qt::Checked);
        waitForWalk();
        for (std::uint32_t id : below(10))
            EXPECT_EQ(markOf(id), kMarked) << id;
        EXPECT_EQ(item(13)->checkState(0), Qt::Checked);
        EXPECT_EQ(item(1)->checkState(0), Qt::Checked);
        EXPECT_EQ(counted(), all);
    }
}

TEST_F(MarkingControlTest, InputWhileAWalkRunsIsUndoneAndMixesNothing)
{
    marking.setSliceLimit(1);
    // B's files listed.
    QTreeWidgetItem* row = fileRow(200, 20);
    for (std::uint32_t id = 201; id < 205; ++id)
        fileRow(id, 20);
    click(10, Qt::Unchecked);
    ASSERT_TRUE(marking.walkRunning());

    // A row's box: set back, its file keeps its mark.
    row->setCheckState(kNameColumn, Qt::Unchecked);
    marking.rowClicked(row, 0);
    EXPECT_EQ(row->checkState(kNameColumn), Qt::Checked);
    EXPECT_EQ(markOf(200), kMarked);
    // The header box shows the rows again.
    actions.headerBox = Qt::Unchecked;
    marking.headerBoxClicked(false);
    EXPECT_EQ(actions.headerBox, Qt::Checked);
    EXPECT_TRUE(actions.shownFolders.empty());

    waitForWalk();
    for (std::uint32_t id : below(20))
        EXPECT_EQ(markOf(id), kMarked) << id;
    for (std::uint32_t id : below(10))
        EXPECT_EQ(markOf(id), kNotMarked) << id;
    EXPECT_EQ(counted(), recount());

    // After the walk the same click is judged.
    row->setCheckState(kNameColumn, Qt::Unchecked);
    marking.rowClicked(row, 0);
    EXPECT_EQ(markOf(200), kNotMarked);
    EXPECT_EQ(row->text(kMarkColumn), QStringLiteral("0"));
    EXPECT_EQ(item(20)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(counted(), recount());
}

TEST_F(MarkingControlTest, ANewWalkEndsTheRunningOneCleanly)
{
    marking.setSliceLimit(1);
    std::vector<std::string> order;

    // A walk over a folder that holds the running one's folder takes its
    // place; what waited for the first runs after the second.
    click(11, Qt::Unchecked);
    ASSERT_TRUE(marking.walkRunning());
    marking.afterWalk([&] { order.push_back("first"); });
    click(10, Qt::Unchecked);
    marking.afterWalk([&] { order.push_back("second"); });
    ASSERT_TRUE(marking.walkRunning());
    waitForWalk();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    for (std::uint32_t id : below(10))
        EXPECT_EQ(markOf(id), kNotMarked) << id;
    EXPECT_EQ(counted(), recount());

    // A walk elsewhere: the running one is finished first, in the call.
    click(10, Qt::Checked);
    ASSERT_TRUE(marking.walkRunning());
    click(20, Qt::Unchecked);
    for (std::uint32_t id : below(10))
        EXPECT_EQ(markOf(id), kMarked) << id;
    EXPECT_EQ(item(13)->checkState(0), Qt::Checked);
    waitForWalk();
    for (std::uint32_t id : below(20))
        EXPECT_EQ(markOf(id), kNotMarked) << id;
    EXPECT_EQ(counted(), recount());

    // Marking the whole view ends a running walk: it rewrites every mark.
    click(20, Qt::Checked);
    ASSERT_TRUE(marking.walkRunning());
    marking.markAll(kNotMarked);
    EXPECT_FALSE(marking.walkRunning());
    EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
    EXPECT_EQ(counted(), (std::pair<std::uint32_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(recount(), counted());
    for (QTreeWidgetItemIterator it(&window.tree); *it; ++it)
        EXPECT_EQ((*it)->checkState(0), Qt::Unchecked);
    settle();
    EXPECT_EQ(recount(), counted());
}

TEST_F(MarkingControlTest, ACancelledWalkRunsNothingThatWaitedForIt)
{
    marking.setSliceLimit(1);
    int followUps = 0;
    click(10, Qt::Unchecked);
    ASSERT_TRUE(marking.walkRunning());
    marking.afterWalk([&] { ++followUps; });
    marking.cancelWalk();
    EXPECT_FALSE(marking.walkRunning());
    EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
    EXPECT_EQ(actions.busyShown, (std::vector<bool>{true, false}));
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(followUps, 0);
    // What was marked so far is counted exactly.
    EXPECT_EQ(counted(), recount());
}
