// The file list's fills without a window: a list, a store and a fake window
// that records what a fill asks of it.
#include "results/list_fill.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "found/found_entry_store.h"
#include "found/tests/store_test_support.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/tests/widget_fixture.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QIcon>
#include <QSignalSpy>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using namespace filelist;
using results::FillPlan;
using results::ListFill;

// Records what the fills ask of the window.
class FakeWindow : public ListFill::Actions {
public:
    explicit FakeWindow(FoundEntryStore& s) : entries(s) {}

    MyRightTreeWidget* fileList() override { return list; }
    FoundEntryStore& store() override { return entries; }
    // One name is kept for each call, so the size of the list tells how many rows asked for an
    // icon. The empty icon keeps image files out of the test.
    QIcon iconFor(const QString& name, std::uint8_t, std::uint8_t) override
    {
        iconNames << name;
        return {};
    }
    // The number of calls and the entry count are kept apart: a test can tell a fill without
    // feedback from one that announced no entries.
    void showFillFeedback(std::size_t n) override
    {
        ++feedbackShown;
        feedbackEntries = n;
        feedbackVisible = true;
    }
    // Every report is kept in order, so that a test can check that progress does not go back.
    void setFillProgress(std::size_t rows) override { progress.push_back(rows); }
    // One value is added for each end: true when the fill ended or was stopped by the user's
    // request, false when it was cancelled.
    void hideFillFeedback(bool completed) override
    {
        hidden.push_back(completed);
        feedbackVisible = false;
    }
    // Together with viewWorkEnded() this keeps a flag that is true just while a fill holds the
    // tool bar; the counters show that each start has one end.
    void viewWorkStarted() override
    {
        ++started;
        toolBarTaken = true;
    }
    void viewWorkEnded() override
    {
        ++ended;
        toolBarTaken = false;
    }

    FoundEntryStore& entries;
    // Not owned. It stays null in the window that stands for one without a list, and a fill must
    // then refuse to start.
    MyRightTreeWidget* list = nullptr;
    QStringList iconNames;
    int feedbackShown = 0;
    std::size_t feedbackEntries = 0;
    bool feedbackVisible = false;
    std::vector<std::size_t> progress;
    std::vector<bool> hidden;
    int started = 0;
    int ended = 0;
    bool toolBarTaken = false;
};

// Sets up one chain for each test: a store with a FAT result root, a fake window that refers to
// it, a real list widget, and the fill that works through the window. Entries go in through add(),
// are made ready by flush(), and a fill then lists them. A long fill needs the event loop to go
// on, which waitForEnd() runs.
class ListFillTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        GlobalApp& app = GlobalAppInstance();
        // These flags are shared by the whole application. A leftover ListFillInProgress would
        // make every fill here refuse to start.
        app.scan.ListFillInProgress = 0;
        app.scan.ListFillStopRequested = 0;
        // Any view but the deleted one will do for most tests; fillDeletedFolder() lists entries
        // only in mode 3.
        app.ui.ResultViewMode = 1;
        app.ui.ListedFolderId = 0;
        drives = std::make_shared<DriveList>();
        DriveListNode& node = drives->append(kVolume, 257);
        node.volume = VolumeRecord{};
        // The source is FAT, which makes the FAT root its own root; fillRoot() lists by that. One
        // test changes both fields to NTFS later on.
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        // The node lives inside the list, so the shared list is handed over together with the
        // pointer to it.
        app.drives.setCurrentDrive(drives, &node);
        store = std::make_unique<FoundEntryStore>(app);
        store->CreateResultRoot(kScannerFat);
        window = std::make_unique<FakeWindow>(*store);
        list = std::make_unique<MyRightTreeWidget>();
        list->setColumnCount(kColumnCount);
        list->resize(800, 400);
        // As the window sets its list up: sorted by name from A on.
        list->setSortingEnabled(true);
        list->sortByColumn(kNameColumn, Qt::AscendingOrder);
        window->list = list.get();
        fill = std::make_unique<ListFill>(*window);
    }
    void TearDown() override
    {
        // The fill goes first, because destroying it in the middle of a run still ends that run,
        // and it reaches the list and the store through the window. The window goes before the
        // store it refers to.
        fill.reset();
        list.reset();
        window.reset();
        store.reset();
        GlobalApp& app = GlobalAppInstance();
        app.scan.ListFillInProgress = 0;
        app.scan.ListFillStopRequested = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        WidgetTest::TearDown();
    }

    void add(FoundEntryRecord r, const QString& name)
    {
        // A record without a mark counts as marked, so rows show a set box unless the test gives
        // another mark. A test that wants an unmarked entry cannot ask for it with 0 here.
        if (r.treeMark == 0)
            r.treeMark = kMarked;
        store->AddFoundEntry(r, name, kScannerFat);
    }
    void flush() { store->flushPending(); }
    // A folder 10 under the root holding `files` files f00000.dat ..., of
    // sizes that do not follow the names.
    void bigFolder(std::uint32_t files)
    {
        add(storetest::folderRecord(10, 1), QStringLiteral("Big"));
        // Sizes step by 7919 and wrap at 100000: file 1 has 7919 bytes, file 12 has 95028, file 13
        // has 2947. Since 7919 shares no factor with 100000, the sizes stay different for up to
        // 100000 files. The ids run from 100, so 20000 files use 100 to 20099, and other entries
        // must keep out of that range.
        for (std::uint32_t i = 0; i < files; ++i)
            add(storetest::fileRecord(100 + i, 10, (i * 7919) % 100000),
                QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0')));
        flush();
    }
    bool waitForEnd(int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        // qWait() runs the event loop, and the slices of a long fill run in it; a plain sleep
        // would leave the fill where it is. A fill that ended in its call gives true at once, and
        // one still running at the deadline gives false.
        while (fill->running() && !deadline.hasExpired())
            QTest::qWait(5);
        return !fill->running();
    }
    // Reads the rows from top to bottom as the list holds them, so the result shows the order too,
    // not just the content.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(kNameColumn);
        return out;
    }

    std::shared_ptr<DriveList> drives;
    storetest::ScratchSettings settings;
    std::unique_ptr<FoundEntryStore> store;
    std::unique_ptr<FakeWindow> window;
    std::unique_ptr<MyRightTreeWidget> list;
    std::unique_ptr<ListFill> fill;
};

TEST_F(ListFillTest, ASmallFolderIsListedInTheCallInNameOrder)
{
    add(storetest::folderRecord(10, 1), QStringLiteral("b-folder"));
    add(storetest::fileRecord(11, 1, 1536), QStringLiteral("C.txt"));
    add(storetest::fileRecord(12, 1, 5), QStringLiteral("a.txt"));
    flush();
    // The spy has to exist before the start, because a short fill sends its signal inside the
    // call.
    QSignalSpy finished(fill.get(), &ListFill::finished);
    int done = 0;
    FillPlan plan;
    plan.folderId = 1;
    plan.done = [&] { ++done; };
    ASSERT_TRUE(fill->start(std::move(plan)));

    EXPECT_FALSE(fill->running());
    // The order ignores case and does not put folders first: by character codes "C.txt" would
    // lead, and with folders first "b-folder" would.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b-folder"), QStringLiteral("C.txt")}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, 1u);
    EXPECT_EQ(window->started, 1);
    EXPECT_EQ(window->ended, 1);
    EXPECT_EQ(window->feedbackShown, 1);
    EXPECT_EQ(window->feedbackEntries, 3u);
    EXPECT_EQ(window->hidden, std::vector<bool>{true});
    EXPECT_EQ(window->iconNames.size(), 3);
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_EQ(list->header()->sortIndicatorSection(), int{kNameColumn});
    const QTreeWidgetItem* c = list->topLevelItem(2);
    EXPECT_EQ(c->text(kKindColumn), QStringLiteral("File"));
    // 1536 / 1024 = 1.5. The exact count is kept in a column of its own, which the sorting tests
    // read because the text is rounded.
    EXPECT_EQ(c->text(kSizeTextColumn), QStringLiteral("1.5 KB"));
    EXPECT_EQ(c->text(kSizeBytesColumn), QStringLiteral("1536"));
    EXPECT_EQ(c->text(kIdColumn), QStringLiteral("11"));
    EXPECT_EQ(c->checkState(kNameColumn), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->text(kSizeTextColumn), QStringLiteral("--"));
}

TEST_F(ListFillTest, RefusedWithoutAListOrWhileAFillIsInProgress)
{
    bigFolder(3);
    // Its list pointer is never set, which is the whole difference from the fixture's window.
    FakeWindow noList(*store);
    ListFill orphan(noList);
    EXPECT_FALSE(orphan.fillTreeFolder(10));
    EXPECT_EQ(noList.started, 0);

    // The flag is set by hand while this fill itself is idle: it is the shared flag that refuses,
    // so a fill run by another object would block this one as well. A refusal must leave list and
    // window untouched.
    GlobalAppInstance().scan.ListFillInProgress = 1;
    EXPECT_FALSE(fill->fillTreeFolder(10));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(window->started, 0);
}

// A large folder goes on in slices after the call; input that arrives
// between two slices is held back until the fill has ended.
TEST_F(ListFillTest, ALargeFolderRunsInSlicesAndRefusesASecondFill)
{
    constexpr std::uint32_t kFiles = 20000;
    bigFolder(kFiles);
    add(storetest::folderRecord(11, 1), QStringLiteral("Small"));
    // The id 60000 lies beyond those of the big folder, which end at 20099.
    add(storetest::fileRecord(60000, 11, 1), QStringLiteral("s.dat"));
    flush();
    QSignalSpy finished(fill.get(), &ListFill::finished);
    std::vector<int> order;
    ASSERT_TRUE(fill->fillTreeFolder(10));
    // If the whole folder went in during the call, nothing below would test the slices, so the
    // test stops here.
    ASSERT_TRUE(fill->running()) << "the fill is expected to run on in slices";
    EXPECT_TRUE(window->toolBarTaken);
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 1);

    int refused = 0;
    // A zero timer fires whenever the event loop is free, so its calls land between slices, as a
    // user's clicks would.
    QTimer input;
    QObject::connect(&input, &QTimer::timeout, [&] {
        // Once the fill has ended, a request for folder 11 would be accepted and replace the rows
        // that are checked below.
        if (!fill->running())
            return;
        refused += fill->fillTreeFolder(11) ? 0 : 1;
    });
    input.start(0);
    // Functions given while the fill runs wait for its end and then run in the order they were
    // given.
    fill->whenDone([&] { order.push_back(1); });
    fill->whenDone([&] { order.push_back(2); });
    ASSERT_TRUE(finished.wait(60000));
    input.stop();
    EXPECT_GT(refused, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(window->toolBarTaken);
    EXPECT_FALSE(window->feedbackVisible);
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(kFiles));
    // Every row must belong to folder 10; a refused request that still changed something would
    // show here as parent 11.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ASSERT_EQ(list->topLevelItem(i)->text(kParentIdColumn), QStringLiteral("10")) << "row " << i;
    EXPECT_FALSE(window->progress.empty());
    EXPECT_TRUE(std::is_sorted(window->progress.begin(), window->progress.end()));
    // After the end a function runs at once.
    fill->whenDone([&] { order.push_back(3); });
    EXPECT_EQ(order.back(), 3);
}

// The rows come in the order the header shows; an order asked for while
// they come in is the one the list ends in.
TEST_F(ListFillTest, TheHeaderDecidesTheOrderAlsoWhenClickedDuringTheFill)
{
    constexpr std::uint32_t kFiles = 20000;
    bigFolder(kFiles);
    list->header()->setSortIndicatorShown(true);
    // The order is set before the fill starts, so the rows already come in by size and the click
    // below has to turn that round.
    list->header()->setSortIndicator(kSizeTextColumn, Qt::AscendingOrder);
    bool clicked = false;
    QTimer input;
    QObject::connect(&input, &QTimer::timeout, [&] {
        // The click waits until some rows are in, so that the order changes in the middle of the
        // fill, and it happens only once.
        if (!fill->running() || list->topLevelItemCount() == 0 || clicked)
            return;
        clicked = true;
        list->sortByColumn(kSizeTextColumn, Qt::DescendingOrder);
    });
    input.start(0);
    ASSERT_TRUE(fill->fillTreeFolder(10));
    ASSERT_TRUE(waitForEnd());
    input.stop();
    EXPECT_TRUE(clicked);
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(kFiles));
    // Starting from the largest value lets the first row pass whatever its size.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // The exact bytes are compared, since two different sizes can share one rounded text.
        const qint64 size = list->topLevelItem(i)->text(kSizeBytesColumn).toLongLong();
        ASSERT_LE(size, previous) << "row " << i;
        previous = size;
    }
    EXPECT_EQ(list->header()->sortIndicatorSection(), int{kSizeTextColumn});
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The item stop ends the fill with the rows so far, as an end; a cancel ends
// it without running what waits for its end.
TEST_F(ListFillTest, AStopEndsTheFillAndACancelDropsWhatWaits)
{
    constexpr std::uint32_t kFiles = 20000;
    bigFolder(kFiles);
    QSignalSpy finished(fill.get(), &ListFill::finished);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The stop is asked for only when rows are there, so the list ends with more than none
        // and, as checked below, fewer than all.
        if (fill->running() && list->topLevelItemCount() > 0)
            GlobalAppInstance().scan.ListFillStopRequested = 1;
    });
    stopper.start(0);
    ASSERT_TRUE(fill->fillTreeFolder(10));
    ASSERT_TRUE(waitForEnd());
    stopper.stop();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GT(list->topLevelItemCount(), 0);
    EXPECT_LT(list->topLevelItemCount(), static_cast<int>(kFiles));
    EXPECT_EQ(window->hidden, std::vector<bool>{true});
    // The request is taken back by hand, so that the next fill starts with no stop asked for.
    GlobalAppInstance().scan.ListFillStopRequested = 0;

    int waited = 0;
    int done = 0;
    FillPlan plan;
    plan.folderId = 10;
    // Two things wait for this fill's end: the plan's own function and one added with whenDone().
    // A cancel has to drop both.
    plan.done = [&] { ++done; };
    ASSERT_TRUE(fill->start(std::move(plan)));
    ASSERT_TRUE(fill->running());
    fill->whenDone([&] { ++waited; });
    // The cancel takes effect inside the call: the flag, the feedback and the list's sorting are
    // checked before the event loop runs again.
    fill->cancel();
    EXPECT_FALSE(fill->running());
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    EXPECT_EQ(window->hidden, (std::vector<bool>{true, false}));
    EXPECT_TRUE(list->isSortingEnabled());
    const int kept = list->topLevelItemCount();
    // The wait gives a slice that is still scheduled its chance to run; the row count taken before
    // would then change.
    QTest::qWait(100);
    EXPECT_EQ(list->topLevelItemCount(), kept) << "no slice runs after the cancel";
    EXPECT_EQ(done, 0);
    EXPECT_EQ(waited, 0);
    // The one signal is from the stopped fill; the cancelled one sends none.
    EXPECT_EQ(finished.count(), 1);

    // A fill that goes with its owner clears the flag.
    ASSERT_TRUE(fill->fillTreeFolder(10));
    ASSERT_TRUE(fill->running());
    // The owner goes while slices are still to come. The short wait below runs the event loop once
    // more, where a call left behind would reach the deleted object.
    fill.reset();
    EXPECT_EQ(GlobalAppInstance().scan.ListFillInProgress.load(), 0);
    QTest::qWait(20);
}

// What each of the window's fills lists.
TEST_F(ListFillTest, EachFillListsItsOwnEntries)
{
    GlobalApp& app = GlobalAppInstance();
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    // This entry has two different marks: add() sets its tree mark to marked, while its mark in
    // the deleted list is partly marked. The half-set box below shows which of them the deleted
    // list uses.
    FoundEntryRecord gone = storetest::fileRecord(11, 10, 10);
    gone.flags = kEntryDeleted;
    gone.inDeletedList = 1;
    gone.deletedListMark = kPartlyMarked;
    add(gone, QStringLiteral("gone.txt"));
    add(storetest::fileRecord(12, 10, 10), QStringLiteral("kept.txt"));
    add(storetest::fileRecord(13, 1, 10), QStringLiteral("top.jpg"));
    // The file sits under the same root but is flagged NTFS, which is what tells the two kinds of
    // root listing apart.
    add(storetest::fileRecord(14, 1, 10, kEntryNtfs), QStringLiteral("other.jpg"));
    flush();

    // The list is cleared first, so an empty result comes from the fill and not from an earlier
    // one, and the names are sorted, so only the content counts. The start must succeed even where
    // nothing will be listed.
    const auto listed = [&](const std::function<bool()>& start) {
        list->clear();
        EXPECT_TRUE(start());
        EXPECT_TRUE(waitForEnd());
        QStringList n = names();
        n.sort();
        return n;
    };
    EXPECT_EQ(listed([&] { return fill->fillTreeFolder(10); }),
              (QStringList{QStringLiteral("gone.txt"), QStringLiteral("kept.txt")}));

    // The deleted list: its own entries, only in its view and for a folder
    // it shows; at once, without feedback and without changing the listed
    // folder.
    app.ui.ListedFolderId = 77;
    app.ui.ResultViewMode = 3;
    window->feedbackShown = 0;
    EXPECT_EQ(listed([&] { return fill->fillDeletedFolder(10, true); }), QStringList{QStringLiteral("gone.txt")});
    EXPECT_EQ(window->feedbackShown, 0);
    EXPECT_EQ(app.ui.ListedFolderId, 77u);
    EXPECT_EQ(list->topLevelItem(0)->checkState(kNameColumn), Qt::PartiallyChecked);
    // The same folder in the same view lists nothing when the last argument is false; the case
    // after it has the argument right but the view wrong.
    EXPECT_EQ(listed([&] { return fill->fillDeletedFolder(10, false); }), QStringList{});
    app.ui.ResultViewMode = 1;
    EXPECT_EQ(listed([&] { return fill->fillDeletedFolder(10, true); }), QStringList{});

    // The root of the source's own file system lists every child; a root of
    // another lists the entries of its file system alone.
    int notEmpty = 0;
    EXPECT_EQ(listed([&] { return fill->fillRoot(ReservedFolderId::kRootFat, kEntryFat, [&] { ++notEmpty; }); }),
              (QStringList{QStringLiteral("A"), QStringLiteral("other.jpg"), QStringLiteral("top.jpg")}));
    EXPECT_EQ(notEmpty, 1);
    // The drive becomes NTFS while the root asked for stays the FAT one, so that root now belongs
    // to another file system and lists only the entries with the flag passed in.
    app.drives.CurrentDrive->volume->fsFamily = kFamilyNtfs;
    app.drives.CurrentDrive->volume->fsCode = kFsNtfs;
    EXPECT_EQ(listed([&] { return fill->fillRoot(ReservedFolderId::kRootFat, kEntryNtfs, [&] { ++notEmpty; }); }),
              QStringList{QStringLiteral("other.jpg")});
    EXPECT_EQ(notEmpty, 2);
    EXPECT_EQ(listed([&] { return fill->fillRoot(999, kEntryFat, [&] { ++notEmpty; }); }), QStringList{});
    EXPECT_EQ(notEmpty, 2) << "an empty root runs nothing at its end";
}

// A folder opened from the list hands its box down to its children: a set
// or cleared box decides their marks (in the store too), a partial one
// leaves them.
TEST_F(ListFillTest, AnOpenedFolderHandsItsBoxDown)
{
    add(storetest::folderRecord(10, 1), QStringLiteral("A"));
    add(storetest::fileRecord(11, 10, 10), QStringLiteral("x.txt"));
    add(storetest::fileRecord(12, 10, 10), QStringLiteral("y.txt"));
    flush();
    // The mark is changed in the store itself, so the two files differ: x is partly marked and y
    // is marked.
    store->entryById(11, kEntryFat)->record.treeMark = kPartlyMarked;
    // The order matters, as all cases share one store. The partial box comes first because it must
    // find the two different marks still in place; the cleared box then overwrites both, and the
    // set box overwrites them again.
    const struct {
        Qt::CheckState box;
        Qt::CheckState x;
        Qt::CheckState y;
        std::uint8_t storedX;
    } cases[] = {
        {Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::Checked, kPartlyMarked},
        {Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, kNotMarked},
        {Qt::Checked, Qt::Checked, Qt::Checked, kMarked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        int done = 0;
        ASSERT_TRUE(fill->fillFolderContents(10, 1, c.box, QStringLiteral("0"), [&] { ++done; }));
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(names(), (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
        EXPECT_EQ(list->topLevelItem(0)->checkState(kNameColumn), c.x);
        EXPECT_EQ(list->topLevelItem(1)->checkState(kNameColumn), c.y);
        // The row alone could show the new box; the stored mark is read as well to show that the
        // change went beyond the list.
        EXPECT_EQ(store->entryById(11, kEntryFat)->record.treeMark, c.storedX);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, 10u);
    }
}

// A type folder of the file-type view lists its files, with the type folder
// as their parent and the row kind in column 16; its folder rows are the
// groups' and folders' own records (levels 0 and 1).
TEST_F(ListFillTest, ATypeFolderListsItsFiles)
{
    FoundEntryRecord photo = storetest::fileRecord(20, 1, 10);
    photo.typeMark = kMarked;
    add(photo, QStringLiteral("p1.jpg"));
    FoundEntryRecord old = storetest::fileRecord(21, 1, 10);
    old.flags = kEntryDeleted;
    add(old, QStringLiteral("p2.jpg"));
    add(storetest::fileRecord(22, 1, 10), QStringLiteral("notes.txt"));
    flush();
    const FoundEntryHandle* p1 = store->entryById(20, kEntryFat);
    ASSERT_NE(p1, nullptr);
    // The id is read from the stored photo, because the test does not choose it; 0 would mean
    // there is no type folder to list.
    const std::uint32_t jpeg = p1->record.typeFolderId;
    ASSERT_NE(jpeg, 0u);
    ASSERT_TRUE(fill->fillTypeFolder(jpeg));
    ASSERT_TRUE(waitForEnd());
    // The deleted picture is listed beside the other one, while the text file has another type and
    // stays out.
    ASSERT_EQ(names(), (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")}));
    // Both records have parent 1, yet the rows name the type folder, so a row's parent depends on
    // the view it was made for.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(kParentIdColumn), QString::number(jpeg));
    // The row kind is 2 for the existing file and 4 for the deleted one.
    EXPECT_EQ(list->topLevelItem(0)->text(16), QStringLiteral("2"));
    EXPECT_EQ(list->topLevelItem(1)->text(16), QStringLiteral("4"));
    EXPECT_EQ(list->topLevelItem(1)->text(kKindColumn), QStringLiteral("Deleted File"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(kNameColumn), Qt::Checked);
}

TEST_F(ListFillTest, ARowForAnotherListCarriesTheRowFormat)
{
    FoundEntryRecord r = storetest::fileRecord(30, 1, 1048576);
    r.flags = kEntryPartlyUnreadable;
    add(r, QString(300, u'n'));
    flush();
    // The caller owns the row, hence the unique_ptr. The mark passed in decides the box: the
    // record itself is marked, but the row shows a half-set box and the mark 2.
    std::unique_ptr<MyRightTreeWidgetItem> row(fill->makeRow(store->entryById(30, kEntryFat), kPartlyMarked));
    // The name of 300 characters is cut to 255, and the tool tip gets the same cut text.
    EXPECT_EQ(row->text(kNameColumn).size(), 255);
    EXPECT_EQ(row->toolTip(kNameColumn), row->text(kNameColumn));
    EXPECT_EQ(row->text(kKindColumn), QStringLiteral("File, Partly unreadable"));
    // 1048576 is 1024 * 1024, and a whole number is shown without decimals.
    EXPECT_EQ(row->text(kSizeTextColumn), QStringLiteral("1 MB"));
    EXPECT_EQ(row->text(kMarkColumn), QStringLiteral("2"));
    EXPECT_EQ(row->checkState(kNameColumn), Qt::PartiallyChecked);
    EXPECT_EQ(row->text(kFsCodeColumn), QString::number(kEntryFat));
    EXPECT_EQ(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(list->topLevelItemCount(), 0) << "the row is not put into the list";
}

} // namespace

// A click on the header of a long list made by a fill puts the list in that
// order by listing it again in slices: the click returns before the rows
// are in, and the list ends complete, in the new order, with its marks and
// its sorting on. A short list sorts itself at once.
TEST_F(ListFillTest, AHeaderClickOnALongListListsItAgainInSlices)
{
    constexpr std::uint32_t kFiles = 20000;
    bigFolder(kFiles);
    ASSERT_TRUE(fill->fillTreeFolder(10));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(kFiles));
    // Below this number of rows the list sorts itself, so the test only means something at or
    // above it.
    ASSERT_GE(list->topLevelItemCount(), ListFill::kSortInPlaceRows);
    list->topLevelItem(0)->setSelected(true);

    // Setting the indicator sends the same header signal as a click, without the need for a mouse
    // event.
    list->header()->setSortIndicator(kSizeTextColumn, Qt::DescendingOrder);
    EXPECT_TRUE(fill->running()) << "the new order comes in slices";
    // The old rows are gone or partly replaced when the call returns, so code that runs after a
    // header change cannot count on a full list.
    EXPECT_LT(list->topLevelItemCount(), static_cast<int>(kFiles));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(kFiles));
    qint64 previous = std::numeric_limits<qint64>::max();
    // The row count alone would not notice one entry listed twice and another left out; 20000 rows
    // with 20000 different names rule that out.
    QSet<QString> seen;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const qint64 size = row->text(kSizeBytesColumn).toLongLong();
        ASSERT_LE(size, previous) << "row " << i;
        ASSERT_EQ(row->checkState(0), Qt::Checked) << "row " << i;
        previous = size;
        seen.insert(row->text(kNameColumn));
    }
    EXPECT_EQ(seen.size(), static_cast<int>(kFiles)) << "every entry listed once";
    EXPECT_TRUE(list->isSortingEnabled());
    EXPECT_EQ(list->header()->sortIndicatorSection(), int {kSizeTextColumn});
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A short listing: the list sorts itself in the call.
    add(storetest::folderRecord(11, 1), QStringLiteral("Small"));
    // Sizes go from 100 to 500 with the names. The header still asks for the largest size first,
    // so the fill lists s4 at the top, and the ascending order set below has to turn the list
    // round.
    for (std::uint32_t i = 0; i < 5; ++i)
        add(storetest::fileRecord(50000 + i, 11, 100 * (i + 1)), QStringLiteral("s%1.dat").arg(i));
    flush();
    ASSERT_TRUE(fill->fillTreeFolder(11));
    ASSERT_TRUE(waitForEnd());
    list->header()->setSortIndicator(kSizeTextColumn, Qt::AscendingOrder);
    // Checked without running the event loop, so the new order must be complete when the header
    // call returns.
    EXPECT_FALSE(fill->running());
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(kNameColumn);
    EXPECT_EQ(names, (QStringList {"s0.dat", "s1.dat", "s2.dat", "s3.dat", "s4.dat"}));
}
