// The scan control without a window: its workers and their connections, the
// choice of engine row and source, start refusals, the Stop answer, the end
// of a run as the window sees it and the elapsed and remaining times.
#include "results/scan_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <utility>

namespace {

using results::ScanControl;

// A family no built-in row uses.
constexpr std::uint8_t kTestFamily = 201;

// Records what the control asks of the window, in order.
class FakeWindow : public ScanControl::Actions {
public:
    // What hasResultViews answers. With false, the control's runArranged and runEnded must leave
    // the log empty, which the last test checks.
    bool views = true;
    // The size of the listed result as the control sees it. It decides between the "results" and
    // "nothing found" endings, and a restored earlier result overwrites it.
    std::uint64_t items = 0;
    // One entry per logged call, so comparing the whole list checks the order as well as the
    // absence of extra calls. dropEarlierResult stays out of it and is counted in `dropped`.
    QStringList log;
    ScanControl::Summary summary;

    bool hasResultViews() const override { return views; }
    void takeTreeBatches() override { log << QStringLiteral("batches"); }
    void showResultsArrangement() override { log << QStringLiteral("arrangement"); }
    std::uint64_t resultItemCount() const override { return items; }
    void showFoundCounts(std::uint64_t n) override { log << QStringLiteral("counts %1").arg(n); }
    void expandFirstItem() override { log << QStringLiteral("expand"); }
    void showResultAtScanEnd() override { log << QStringLiteral("result"); }
    void closeLater() override { log << QStringLiteral("close"); }
    void showCompletion(const ScanControl::Summary& s) override
    {
        summary = s;
        log << QStringLiteral("completion");
    }
    // The text is logged as it is, so the tests compare the full wording of a notice and not just
    // the fact that one came.
    void notice(const QString& text) override { log << text; }
    void clearPreview() override { log << QStringLiteral("clear preview"); }
    void leaveEmptyResult() override { log << QStringLiteral("back"); }
    void showDeepScanSwitch(bool open) override
    {
        log << (open ? QStringLiteral("switch open") : QStringLiteral("switch close"));
    }
    // The result put aside before the run, with its items; 0 for none.
    std::uint64_t earlierItems = 0;
    int dropped = 0;
    // Moves the put-aside count into `items` and leaves 0 behind, so resultItemCount reports the
    // restored result from then on and a second call returns false. With 5 put aside, the next
    // count shown is "counts 5".
    bool restoreEarlierResult() override
    {
        if (earlierItems == 0)
            return false;
        log << QStringLiteral("restore");
        items = std::exchange(earlierItems, 0);
        return true;
    }
    // Counts calls even when nothing was put aside. The tests can therefore tell one drop from
    // none or several, but not where it fell among the logged calls.
    void dropEarlierResult() override
    {
        ++dropped;
        earlierItems = 0;
    }
};

// Returns at once: a run that ends by itself.
class QuickEngine : public ScanEngine {
public:
    void Reset() override {}
    void Init() override {}
    void AttachSource(bool) override {}
    void QuickScan() override {}
    void DeepScan() override {}
    int scannerCode() const override { return 1; }
    std::uint32_t rootId() const override { return 1; }
};

// Runs the event loop until `done` or five seconds passed.
template <class F>
bool waitFor(F done)
{
    // Signals a worker thread queues for this thread are delivered only while its events are
    // processed, so a plain sleep here would never see them. The condition is evaluated once more
    // after the loop, so one that became true in the last round still counts.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Scans until the stop flag is set.
class HoldingEngine : public ScanEngine {
public:
    // Written on the worker's thread and read by the test's thread, hence atomic. Tests wait for
    // it to become true when a stop has to land inside a running scan.
    std::atomic<bool> inScan{false};
    void Reset() override {}
    void Init() override {}
    void AttachSource(bool) override {}
    void QuickScan() override { hold(); }
    void DeepScan() override { hold(); }
    int scannerCode() const override { return 1; }
    std::uint32_t rootId() const override { return 1; }

private:
    // Returns only once a stop is requested, so a test using this engine has to stop the run or
    // let the control's destructor do it. The flag is cleared after the loop, so false after a run
    // means the scan has really returned.
    void hold()
    {
        inScan = true;
        while (!StopRequested())
            QThread::msleep(1);
        inScan = false;
    }
};

// Leaves the row's engine unset: a test either gives its worker an engine with setEngine or fills
// in `engine` on its copy of the row.
engines::EngineRow testRow()
{
    engines::EngineRow row;
    row.name = "control-test";
    row.family = kTestFamily;
    return row;
}

// The emplace creates the volume record. A node without one finds no engine row unless the source
// is optical, which is why the row test builds its "no volume record" node by hand.
DriveListNode volumeNode(std::uint8_t kind, std::uint8_t fsCode, std::uint8_t family)
{
    DriveListNode node;
    node.kind = kind;
    node.volume.emplace();
    node.volume->fsCode = fsCode;
    node.volume->fsFamily = family;
    return node;
}

// The tests share one global application object, so flags left by one test would change the next,
// for instance a ScanInProgress of 1 refusing every start. `window` is a fixture member and so
// outlives any control a test declares in its body.
class ScanControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        // The store is created once and then kept for the later tests.
        if (!app.store.FoundEntries)
            app.store.FoundEntries = FoundEntryStore::of(app);
        app.scan.StopRequested = 0;
        app.scan.ScanInProgress = 0;
        app.scan.QuickScanFlag = 0;
        app.scan.DeepScanFlag = 0;
        app.drives.ImageSourceActive = 0;
        app.drives.OpticalSource = 0;
        app.drives.CurrentDrive = nullptr;
    }
    // CurrentDrive may point at a node on the stack of the test body, which has already returned
    // by now, so the pointer must not stay behind.
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        app.drives.OpticalSource = 0;
        app.drives.CurrentDrive = nullptr;
    }
    FakeWindow window;
};

TEST_F(ScanControlTest, OneWorkerPerFamilyConnectedOnlyOnceTheWindowConnectsItsOwn)
{
    ScanControl control(window);
    ScanWorkerThread& fat = control.workerOf(kFamilyFat);
    EXPECT_EQ(&control.workerOf(kFamilyFat), &fat);
    EXPECT_EQ(fat.family(), kFamilyFat);
    // Emitted before any connection exists, so it must leave no trace. The same signal after
    // connectWorkers is logged at once, with no event processing in between.
    Q_EMIT fat.ShowSwitchToDeepScanMode();
    EXPECT_TRUE(window.log.isEmpty()) << "the window connects the first workers itself";

    control.connectWorkers();
    EXPECT_TRUE(control.workersConnected);
    Q_EMIT fat.ShowSwitchToDeepScanMode();
    EXPECT_EQ(window.log, QStringList{QStringLiteral("switch open")});
    window.log.clear();
    // Asks for the worker twice and connects again on purpose: a duplicate connection would log
    // "switch close" twice for the single emit below.
    ScanWorkerThread& ntfs = control.workerOf(kFamilyNtfs);
    control.workerOf(kFamilyNtfs);
    control.connectWorkers();
    Q_EMIT ntfs.ShowSwitchToDeepScanModeClose();
    EXPECT_EQ(window.log, QStringList{QStringLiteral("switch close")}) << "a worker is connected once";
    // Workers are kept in the order in which they were first asked for, and repeated requests add
    // none.
    ASSERT_EQ(control.workers.size(), 2u);
    EXPECT_EQ(control.workers[0].get(), &fat);
    EXPECT_EQ(control.workers[1].get(), &ntfs);
    EXPECT_FALSE(control.running());
}

TEST_F(ScanControlTest, TheEngineRowFollowsTheNodeAndTheOpticalFlag)
{
    // The row is registered for as long as this object lives. The table below holds pointers to
    // it, so it has to stay in scope through all the lookups.
    engines::ScopedEngineRow scoped(testRow());
    ScanControl control(window);
    DriveListNode noVolume;
    noVolume.kind = kVolume;
    const DriveListNode raw = volumeNode(kVolume, kFsRaw, kFamilyUndecided);
    // The raw volume's expected row is looked up, not written down, so the case holds whether or
    // not the engine table has a row for it. A null row means that workerFor must give no worker
    // either.
    struct Case {
        const char* name;
        DriveListNode node;
        const engines::EngineRow* row;
    } cases[] = {
        {"no volume record", noVolume, nullptr},
        {"a volume of the family", volumeNode(kVolume, 0, kTestFamily), &scoped.row()},
        {"a lost volume of the family", volumeNode(kLostVolumeDeep, 0, kTestFamily), &scoped.row()},
        {"not a volume kind", volumeNode(kImageFixedDisk, 0, kTestFamily), nullptr},
        {"no recognised file system", raw, engines::rowForVolume(kFsRaw, kFamilyUndecided)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanControl::rowFor(c.node), c.row) << c.name;
        ScanWorkerThread* worker = control.workerFor(c.node);
        if (c.row) {
            ASSERT_NE(worker, nullptr) << c.name;
            EXPECT_EQ(worker->family(), c.row->family) << c.name;
        } else {
            EXPECT_EQ(worker, nullptr) << c.name;
        }
    }
    // The same node without a volume gave no row in the loop above, so a row found now can come
    // only from the optical flag.
    GlobalAppInstance().drives.OpticalSource = 1;
    EXPECT_EQ(ScanControl::rowFor(noVolume), engines::rowForFamily(kFamilyOptical))
        << "an optical source goes to the optical row whatever the node";
}

TEST_F(ScanControlTest, TheSourceIsTheCurrentDriveWhenItCanBeScanned)
{
    GlobalApp& app = GlobalAppInstance();
    EXPECT_EQ(ScanControl::source(), nullptr) << "no source";
    DriveListNode node = volumeNode(kVolume, 0, kFamilyFat);
    app.drives.CurrentDrive = &node;
    EXPECT_EQ(ScanControl::source(), &node);
    app.drives.OpticalSource = 1;
    // The expectation follows the engine table: without an optical row the same drive is no
    // source, although it was one a moment ago as a plain volume.
    EXPECT_EQ(ScanControl::source(), engines::rowForFamily(kFamilyOptical) ? &node : nullptr)
        << "an optical source only with an optical row";
}

TEST_F(ScanControlTest, RefusedStartsChangeNothing)
{
    GlobalApp& app = GlobalAppInstance();
    ScanControl control(window);
    EXPECT_FALSE(control.start(nullptr, false)) << "no worker";
    EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);

    HoldingEngine engine;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    // Stands for a scan this control did not start: its own worker is idle, yet the start must
    // fail and leave the deep scan flag untouched.
    app.scan.ScanInProgress = 1;
    EXPECT_FALSE(control.start(&worker, true)) << "another scan in progress";
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 0);
    EXPECT_FALSE(control.running());
}

TEST_F(ScanControlTest, AStartedRunRefusesASecondStartAndStopsOnYes)
{
    GlobalApp& app = GlobalAppInstance();
    ScanControl control(window);
    // Declared after the control and so destroyed before it. The run therefore has to be over
    // before this test returns, which waitForRun below sees to.
    HoldingEngine engine;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    worker.setRelayInterval(0);

    // The second argument picks the mode: true sets the deep scan flag and leaves the quick one at
    // 0, false does the reverse. The refused quick start further down must not disturb that
    // choice.
    ASSERT_TRUE(control.start(&worker, true));
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);
    EXPECT_TRUE(control.running());
    EXPECT_FALSE(control.start(&worker, false)) << "a run is under way";
    EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);

    app.scan.StopRequested = 1;
    control.clearFlagsWhenIdle();
    EXPECT_EQ(app.scan.StopRequested.load(), 1) << "the running scan keeps its stop request";
    app.scan.StopRequested = 0;

    EXPECT_FALSE(control.applyStopAnswer(-1)) << "no answer";
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    // A true result means that the answer was applied to a running scan, not that the scan stops:
    // 0 gives true and leaves the stop request at 0, while 1 gives true and ends the run.
    EXPECT_TRUE(control.applyStopAnswer(0));
    EXPECT_EQ(app.scan.StopRequested.load(), 0) << "No goes on scanning";
    EXPECT_TRUE(control.running());
    EXPECT_TRUE(control.applyStopAnswer(1));
    worker.waitForRun();
    EXPECT_FALSE(control.running());
    EXPECT_EQ(app.scan.StopRequested.load(), 0) << "the worker clears the request at its end";

    // A late Yes must not set the stop request, because no run is left to clear it.
    EXPECT_FALSE(control.applyStopAnswer(1)) << "the scan ended while the question was open";
    EXPECT_EQ(app.scan.StopRequested.load(), 0);

    // Both flags are set by hand with no run under way, as leftovers, and the idle control clears
    // them.
    app.scan.StopRequested = 1;
    app.scan.ScanInProgress = 1;
    control.clearFlagsWhenIdle();
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    EXPECT_EQ(app.scan.ScanInProgress.load(), 0);
}

TEST_F(ScanControlTest, GoingAwayStopsTheRunAndWaits)
{
    // The engine is declared outside the inner block so that it outlives the control, whose
    // destructor has to end a scan that would otherwise never return.
    HoldingEngine engine;
    ScanWorkerThread* worker = nullptr;
    {
        ScanControl control(window);
        worker = &control.workerOf(kTestFamily);
        worker->setEngine(&engine);
        ASSERT_TRUE(control.start(worker, false));
        EXPECT_EQ(GlobalAppInstance().scan.QuickScanFlag.load(), 1);
    }
    EXPECT_FALSE(engine.inScan.load()) << "the engine returned before its worker went";
}

// The engines' resets and the family steps, in the order they happen.
QStringList resetLog;

class LoggingEngine : public HoldingEngine {
public:
    explicit LoggingEngine(const char* name) : m_name(name) {}
    void Reset() override { resetLog << QString::fromLatin1(m_name); }

private:
    const char* m_name;
};

// These engines and the log have static storage, so the lambdas in the rows and the step callback
// can use them without capturing anything.
LoggingEngine ntfsEngine("ntfs");
LoggingEngine testEngine("test");

TEST_F(ScanControlTest, EnginesAreResetFamilyByFamilyThenTheOtherRows)
{
    engines::EngineRow test = testRow();
    test.engine = [] { return static_cast<ScanEngine*>(&testEngine); };
    engines::EngineRow ntfs;
    ntfs.name = "control-test-ntfs";
    ntfs.family = kFamilyNtfs;
    ntfs.engine = [] { return static_cast<ScanEngine*>(&ntfsEngine); };
    // The test row is registered first but must be reset last: its family is not among those
    // reported by a step, so it comes after the fifth and final step, while the NTFS row is reset
    // between the fourth and the fifth.
    engines::ScopedEngineRow scopedTest(test);
    engines::ScopedEngineRow scopedNtfs(ntfs);
    resetLog.clear();
    ScanControl::resetEngines([] { resetLog << QStringLiteral("step"); });
    // Only the test engines log their reset (the NTFS row is shadowed).
    const QStringList expected{QStringLiteral("step"), QStringLiteral("step"), QStringLiteral("step"),
                               QStringLiteral("step"), QStringLiteral("ntfs"), QStringLiteral("step"),
                               QStringLiteral("test")};
    EXPECT_EQ(resetLog, expected);
    resetLog.clear();
    ScanControl::resetEngines(nullptr);
    EXPECT_EQ(resetLog, (QStringList{QStringLiteral("ntfs"), QStringLiteral("test")})) << "no step report";
}

TEST_F(ScanControlTest, ElapsedAndRemainingTimes)
{
    ScanControl control(window);
    control.progress.maximum = 1000;
    // The time left is the elapsed time scaled by what remains: 250 of 1000 in 60 seconds gives 60
    // * 750 / 250 = 180 seconds, "3 minutes left". Units that are zero are left out of the text. A
    // value of 0 or no elapsed seconds blanks both texts, and a value at or past the maximum
    // blanks only the remaining one.
    struct Case {
        std::uint64_t value;
        std::int64_t seconds;
        const char* elapsed;
        const char* remaining;
    } cases[] = {
        {0, 100, "", ""},
        {500, 3725, "1 hour 2 minutes 5 seconds elapsed", "1 hour 2 minutes 5 seconds left"},
        {250, 60, "1 minute elapsed", "3 minutes left"},
        {1000, 60, "1 minute elapsed", ""},
        {2000, 60, "1 minute elapsed", ""},
        {10, 0, "", ""},
    };
    for (const Case& c : cases) {
        // Old text is put in first, so an expected empty string proves that updateTimes clears the
        // text and does not merely skip it.
        control.progress.elapsedText = QStringLiteral("stale");
        control.progress.remainingText = QStringLiteral("stale");
        control.updateTimes(c.value, c.seconds);
        EXPECT_EQ(control.progress.elapsedText, QString::fromLatin1(c.elapsed)) << c.value << " " << c.seconds;
        EXPECT_EQ(control.progress.remainingText, QString::fromLatin1(c.remaining)) << c.value << " " << c.seconds;
    }
    // One step of 2^64 - 1 done in 2^40 seconds would leave about 2^104 seconds, more than 64 bits
    // hold, so the answer is 0.
    EXPECT_EQ(ScanControl::secondsLeft(~std::uint64_t{0}, 1, 1LL << 40), 0) << "too large to say";
    EXPECT_EQ(ScanControl::durationText(-5, "left"), QString());
}

TEST_F(ScanControlTest, TheEndOfARunTurnsTheWindowAndReportsWhatTheRunFound)
{
    GlobalApp& app = GlobalAppInstance();
    const QString arranged[] = {QStringLiteral("batches"), QStringLiteral("arrangement")};
    // The stop's notice counts what could not be read, as the completion
    // dialog does.
    const QString aborted = QStringLiteral("Scan aborted.\n2 folders or files could not be read completely.");
    // `tail` is what must follow "result" in the log, and `restored` what must come just before
    // it. scanInfoPending starts at 1 in each case and drops to 0 only where no result is left to
    // list, so a restored earlier result keeps it at 1.
    struct Case {
        const char* name;
        bool stopped;
        std::uint64_t items;
        QStringList tail;
        int scanInfoPending;
        // A result the window put aside before the run (items).
        std::uint64_t earlier = 0;
        QStringList restored = {};
    } cases[] = {
        {"completed with results", false, 3, {QStringLiteral("completion")}, 1},
        {"completed, nothing found", false, 0, {QStringLiteral("No Data Found !")}, 0},
        {"stopped with results", true, 3, {aborted}, 1},
        {"stopped, nothing found", true, 0, {QStringLiteral("clear preview"), aborted, QStringLiteral("back")}, 0},
        {"completed, an earlier result put aside", false, 3, {QStringLiteral("completion")}, 1, 5},
        {"stopped with results, an earlier result put aside", true, 3, {aborted}, 1, 5},
        // The earlier result comes back and stays listed.
        {"stopped, nothing found, an earlier result put aside", true, 0, {aborted}, 1, 5,
         {QStringLiteral("restore"), QStringLiteral("arrangement"), QStringLiteral("counts 5"), QStringLiteral("expand")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow fake;
        fake.items = c.items;
        fake.earlierItems = c.earlier;
        ScanControl control(fake);
        QuickEngine quick;
        HoldingEngine holding;
        ScanWorkerThread& worker = control.workerOf(kTestFamily);
        // A stopped case needs an engine that is still scanning when the stop comes; the completed
        // ones use an engine that returns by itself.
        worker.setEngine(c.stopped ? static_cast<ScanEngine*>(&holding) : &quick);
        worker.setRelayInterval(0);
        control.connectWorkers();
        // Set before the start and expected unchanged in the summary afterwards, so starting the
        // run must not reset these counters.
        app.scan.FoundFileCount = 7;
        app.scan.FoundBytes = 4096;
        app.scan.PartlyUnreadableCount = 2;
        app.scan.ScanInfoPending = 1;
        ASSERT_TRUE(control.start(&worker, false));
        if (c.stopped) {
            // Without this wait the answer could come before the engine has entered its scan.
            ASSERT_TRUE(waitFor([&] { return holding.inScan.load(); }));
            EXPECT_TRUE(control.applyStopAnswer(1));
        }
        // Six entries are common to every case: two for the arrangement, then counts, batches,
        // expand and result. The last case therefore waits for 6 + 4 + 1 = 11.
        ASSERT_TRUE(waitFor([&] { return !control.running() && fake.log.size() >= 6 + c.restored.size() + c.tail.size(); }));
        // One more round lets a surplus queued call reach the log, where the exact comparison
        // below would show it.
        QCoreApplication::processEvents();
        QStringList expected{arranged[0], arranged[1], QStringLiteral("counts %1").arg(c.items),
                             QStringLiteral("batches"), QStringLiteral("expand")};
        expected += c.restored;
        expected << QStringLiteral("result");
        expected += c.tail;
        EXPECT_EQ(fake.log, expected);
        // The drop is also expected where nothing had been put aside; only a restored result must
        // not be dropped.
        EXPECT_EQ(fake.dropped, c.restored.isEmpty() ? 1 : 0) << "a result put aside goes once the run has its own";
        EXPECT_EQ(app.scan.ScanInfoPending.load(), c.scanInfoPending);
        EXPECT_EQ(app.ui.GraphMode.load(), 2);
        // Files and bytes come from the scan's counters, but the folder number is the window's own
        // item count.
        if (!c.stopped && c.items > 0) {
            EXPECT_EQ(fake.summary.files, 7u);
            EXPECT_EQ(fake.summary.folders, c.items);
            EXPECT_EQ(fake.summary.bytes, 4096u);
            EXPECT_EQ(fake.summary.partlyUnreadable, 2u);
        }
    }
    // SetUp does not reset these counters, so they are put back here for the tests that follow.
    app.scan.FoundFileCount = 0;
    app.scan.FoundBytes = 0;
    app.scan.PartlyUnreadableCount = 0;
    app.scan.ScanInfoPending = 0;
}

TEST_F(ScanControlTest, ClosingDuringARunClosesTheWindowAtItsEndInsteadOfReporting)
{
    FakeWindow fake;
    fake.items = 3;
    ScanControl control(fake);
    HoldingEngine holding;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&holding);
    control.connectWorkers();
    ASSERT_TRUE(control.start(&worker, true));
    ASSERT_TRUE(waitFor([&] { return holding.inScan.load(); }));
    // Set before the stop answer, because the end of the run reads it to choose between closing
    // and reporting. It is used up there and must be false again afterwards.
    control.closeAfterRun = true;
    EXPECT_TRUE(control.applyStopAnswer(1));
    ASSERT_TRUE(waitFor([&] { return fake.log.contains(QStringLiteral("close")); }));
    EXPECT_FALSE(control.running()) << "the workers have ended when the window closes";
    EXPECT_FALSE(control.closeAfterRun);
    // Compares everything from "result" to the end of the log: although 3 items were found and the
    // run was stopped, neither a notice nor a completion may appear.
    EXPECT_EQ(fake.log.mid(fake.log.indexOf(QStringLiteral("result"))),
              (QStringList{QStringLiteral("result"), QStringLiteral("close")}));
}

TEST_F(ScanControlTest, NothingReachesAWindowWhoseViewsAreGoneOrThatDisconnected)
{
    GlobalApp& app = GlobalAppInstance();
    FakeWindow fake;
    fake.views = false;
    ScanControl control(fake);
    // Called as the window's own slots call it: nothing without views.
    control.runArranged();
    control.runEnded(true);
    EXPECT_TRUE(fake.log.isEmpty());

    // The views are back, so an empty log after the next run can be due only to the disconnected
    // workers.
    fake.views = true;
    QuickEngine quick;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&quick);
    control.connectWorkers();
    control.disconnectWorkers();
    EXPECT_FALSE(control.workersConnected);
    ASSERT_TRUE(control.start(&worker, false));
    // Waits for the worker first and then processes events, so that anything it had queued for the
    // window would have arrived before the log is checked.
    worker.waitForRun();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.log.isEmpty()) << fake.log.join(u',').toStdString();
    // The scan's own state is cleared even though nobody listens to the worker any more.
    EXPECT_EQ(app.scan.ScanInProgress.load(), 0);
}

} // namespace
