// The scan control without a window: its workers and their connection to
// the window, the choice of engine row and source, start refusals, the Stop
// answer and the elapsed and remaining times.
#include "results/scan_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "results/store/found_entry_store.h"

#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using results::ScanControl;

// A family no built-in row uses.
constexpr std::uint8_t kTestFamily = 201;

// Records the workers the control hands to the window.
class FakeWindow : public ScanControl::Actions {
public:
    void connectWorker(ScanWorkerThread& worker) override { connected.push_back(&worker); }
    std::vector<ScanWorkerThread*> connected;
};

// Scans until the stop flag is set.
class HoldingEngine : public ScanEngine {
public:
    std::atomic<bool> inScan{false};
    void Reset() override {}
    void Init() override {}
    void AttachSource(bool) override {}
    void QuickScan() override { hold(); }
    void DeepScan() override { hold(); }
    int scannerCode() const override { return 1; }
    std::uint32_t rootId() const override { return 1; }

private:
    void hold()
    {
        inScan = true;
        while (!StopRequested())
            QThread::msleep(1);
        inScan = false;
    }
};

engines::EngineRow testRow()
{
    engines::EngineRow row;
    row.name = "control-test";
    row.family = kTestFamily;
    return row;
}

DriveListNode volumeNode(std::uint8_t kind, std::uint8_t fsCode, std::uint8_t family)
{
    DriveListNode node;
    node.kind = kind;
    node.volume.emplace();
    node.volume->fsCode = fsCode;
    node.volume->fsFamily = family;
    return node;
}

class ScanControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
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
    EXPECT_TRUE(window.connected.empty()) << "the window connects the first workers itself";

    control.workersConnected = true;
    ScanWorkerThread& ntfs = control.workerOf(kFamilyNtfs);
    ASSERT_EQ(window.connected.size(), 1u);
    EXPECT_EQ(window.connected[0], &ntfs);
    control.workerOf(kFamilyNtfs);
    EXPECT_EQ(window.connected.size(), 1u) << "a worker is connected once";
    ASSERT_EQ(control.workers.size(), 2u);
    EXPECT_EQ(control.workers[0].get(), &fat);
    EXPECT_EQ(control.workers[1].get(), &ntfs);
    EXPECT_FALSE(control.running());
}

TEST_F(ScanControlTest, TheEngineRowFollowsTheNodeAndTheOpticalFlag)
{
    engines::ScopedEngineRow scoped(testRow());
    ScanControl control(window);
    DriveListNode noVolume;
    noVolume.kind = kVolume;
    const DriveListNode raw = volumeNode(kVolume, kFsRaw, kFamilyUndecided);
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
    app.scan.ScanInProgress = 1;
    EXPECT_FALSE(control.start(&worker, true)) << "another scan in progress";
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 0);
    EXPECT_FALSE(control.running());
}

TEST_F(ScanControlTest, AStartedRunRefusesASecondStartAndStopsOnYes)
{
    GlobalApp& app = GlobalAppInstance();
    ScanControl control(window);
    HoldingEngine engine;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    worker.setRelayInterval(0);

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
    EXPECT_TRUE(control.applyStopAnswer(0));
    EXPECT_EQ(app.scan.StopRequested.load(), 0) << "No goes on scanning";
    EXPECT_TRUE(control.running());
    EXPECT_TRUE(control.applyStopAnswer(1));
    worker.waitForRun();
    EXPECT_FALSE(control.running());
    EXPECT_EQ(app.scan.StopRequested.load(), 0) << "the worker clears the request at its end";

    EXPECT_FALSE(control.applyStopAnswer(1)) << "the scan ended while the question was open";
    EXPECT_EQ(app.scan.StopRequested.load(), 0);

    app.scan.StopRequested = 1;
    app.scan.ScanInProgress = 1;
    control.clearFlagsWhenIdle();
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    EXPECT_EQ(app.scan.ScanInProgress.load(), 0);
}

TEST_F(ScanControlTest, GoingAwayStopsTheRunAndWaits)
{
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
    struct Case {
        std::uint64_t value;
        std::int64_t seconds;
        const char* elapsed;
        const char* remaining;
    } cases[] = {
        {0, 100, "", ""},
        {500, 3725, "1 hours 2 minutes 5 seconds elapsed", "1 hours 2 minutes 5 seconds left"},
        {250, 60, "1 minutes elapsed", "3 minutes left"},
        {1000, 60, "1 minutes elapsed", ""},
        {2000, 60, "1 minutes elapsed", ""},
        {10, 0, "", ""},
    };
    for (const Case& c : cases) {
        control.progress.elapsedText = QStringLiteral("stale");
        control.progress.remainingText = QStringLiteral("stale");
        control.updateTimes(c.value, c.seconds);
        EXPECT_EQ(control.progress.elapsedText, QString::fromLatin1(c.elapsed)) << c.value << " " << c.seconds;
        EXPECT_EQ(control.progress.remainingText, QString::fromLatin1(c.remaining)) << c.value << " " << c.seconds;
    }
    EXPECT_EQ(ScanControl::secondsLeft(~std::uint64_t{0}, 1, 1LL << 40), 0) << "too large to say";
    EXPECT_EQ(ScanControl::durationText(-5, "left"), QString());
}

} // namespace
