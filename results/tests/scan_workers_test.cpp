// The scan workers with a scripted engine: the order in which each worker
// calls its engine, what reaches the GUI thread and in which order, stops,
// refusals and repeated runs.
#include "results/scan_workers.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "found/found_entry_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Logs every call (and the worker's Stop enabling) in the order it happens
// on the worker thread; emits one phase, one entry and one activity text.
class ScriptedEngine : public ScanEngine {
public:
    // Returns a copy taken under the lock, because the worker thread may still be appending while
    // the test thread reads.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Also called from the direct OnStopProcess connection made in `watch`, so a "StopOn" entry
    // lands in the same list, at its true place between the engine's calls.
    void log(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    // Set: the scan waits here until StopRequested.
    std::atomic<bool> holdUntilStop{false};
    // True while the worker is inside `scan`. Tests wait for it before they request a stop, so
    // that the stop meets a running scan and not one that is still starting.
    std::atomic<bool> inScan{false};
    // Phases the scan announces before its entry, numbered from 1; the
    // last one has graph mode 2, the others their number.
    int phases = 0;

    void Reset() override { log(QStringLiteral("Reset")); }
    void Init() override { log(QStringLiteral("Init")); }
    // The image flag goes into the logged text. The expected lists say plain "Attach", so they
    // also check that a run with ImageSourceActive at 0 attaches no image.
    void AttachSource(bool image) override { log(image ? QStringLiteral("Attach(image)") : QStringLiteral("Attach")); }
    void QuickScan() override { scan(QStringLiteral("QuickScan")); }
    void DeepScan() override { scan(QStringLiteral("DeepScan")); }
    int scannerCode() const override { return 1; }
    std::uint32_t rootId() const override { return 1; }

private:
    // Both scan modes share this body and differ only in the logged name. The name is logged
    // before `inScan` is set, so whoever sees the flag also finds the call in the log.
    void scan(const QString& name)
    {
        log(name);
        inScan = true;
        // With `phases` at 3 the graph modes are 1, 2 and 2; with the default 0 no phase is
        // announced and no reset text is expected.
        for (int i = 1; i <= phases; ++i)
            BeginPhase(i, phases, i == phases ? 2 : i);
        Q_EMIT SetMaxProgressValue(100);
        Q_EMIT ProcessInfo(QStringLiteral("working"));
        Q_EMIT SetProgressValue(50);
        // Nothing but a stop request or a cleared `holdUntilStop` ends this loop, so a test that
        // holds the scan must request the stop itself before it waits for the end.
        while (holdUntilStop && !StopRequested())
            QThread::msleep(1);
        // Cleared as the last step, so a false value after a run was seen inside the scan means
        // that the engine has finished its work.
        inScan = false;
    }
    // Mutable so that the const `calls` can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
};

// Processes events between checks, because the worker's queued signals reach the test's lambdas
// only while this thread runs its event loop. The condition is tested before the deadline, so one
// that becomes true in the last round still counts; false means 30 seconds went by.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class ScanWorkerTest : public ::testing::Test {
protected:
    // The global state outlives each test, so a stop or a running flag left by one test would
    // change how the next one's worker behaves.
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        // An existing store is kept; only the first test to find none creates it.
        if (!app.store.FoundEntries)
            app.store.FoundEntries = FoundEntryStore::of(app);
        app.scan.StopRequested = 0;
        app.scan.ScanInProgress = 0;
        app.drives.ImageSourceActive = 0;
    }

    // What the GUI thread receives from the worker, in order.
    QStringList watch(ScanWorkerThread& worker, ScriptedEngine& engine)
    {
        worker.setEngine(&engine);
        worker.setRelayInterval(0);
        received.clear();
        ended = false;
        // The worker is the context object of these lambdas, so signals emitted on its thread are
        // queued to the thread the worker object lives in, the test's own. That is why `received`
        // and `ended` need no lock, and why they change only while events are processed.
        QObject::connect(&worker, &ScanWorkerThread::SetProgressMaxValueForFile, &worker,
                         [this](ulong v) { received << QStringLiteral("max %1").arg(v); });
        QObject::connect(&worker, &ScanWorkerThread::OnStopProcess, &worker,
                         [this](int v) { received << QStringLiteral("stop %1").arg(v); });
        QObject::connect(&worker, &ScanWorkerThread::OnResetProgress, &worker,
                         [this](const QString& phase) { received << QStringLiteral("reset ") + phase; });
        QObject::connect(&worker, &ScanWorkerThread::HideMacFileSysWidget, &worker,
                         [this](const QString&) { received << QStringLiteral("hide"); });
        QObject::connect(&worker, &ScanWorkerThread::SetExpandedTree, &worker,
                         [this] { received << QStringLiteral("expand"); });
        // The flag tells a completed run ("root 1") from a stopped one ("root 0"). This is the
        // signal that the tests take as the end of a run.
        QObject::connect(&worker, &ScanWorkerThread::ShowRootChildItems, &worker, [this](bool done) {
            received << QStringLiteral("root %1").arg(done ? 1 : 0);
            ended = true;
        });
        // Logged on the worker thread, between the engine's calls.
        QObject::connect(&worker, &ScanWorkerThread::OnStopProcess, &engine,
                         [&engine](int v) { engine.log(QStringLiteral("StopOn %1").arg(v)); }, Qt::DirectConnection);
        return received;
    }

    // Waits for both the end signal and an idle worker: the signal may be handled while the thread
    // is still finishing, and a new StartScan would then be refused. `received` is not cleared
    // here, so a caller that runs twice clears it in between.
    void runToEnd(ScanWorkerThread& worker, std::uint8_t deep)
    {
        ended = false;
        ASSERT_TRUE(worker.StartScan(deep));
        ASSERT_TRUE(waitFor([&] { return ended && !worker.busy(); }));
    }

    QStringList received;
    bool ended = false;
};

} // namespace

TEST_F(ScanWorkerTest, EachWorkerCallsItsEngineInItsOrder)
{
    // Holds a factory and not a worker, since each case needs a new thread object with no earlier
    // run behind it.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ScanWorkerThread>()> make;
        std::uint8_t deep;
        QStringList calls;
    };
    // All the deep cases share this order. Reset belongs to deep runs alone; the quick lists
    // differ in whether Stop is enabled before or after the attach and in whether Init is called.
    const QStringList deepCalls{QStringLiteral("Reset"), QStringLiteral("Init"), QStringLiteral("Attach"),
                                QStringLiteral("StopOn 1"), QStringLiteral("DeepScan")};
    const Case cases[] = {
        {"ntfs quick", [] { return std::make_unique<QNTFSThread>(); }, 0,
         {QStringLiteral("Init"), QStringLiteral("Attach"), QStringLiteral("StopOn 1"), QStringLiteral("QuickScan")}},
        {"fat quick", [] { return std::make_unique<QFileSysThread>(); }, 0,
         {QStringLiteral("StopOn 1"), QStringLiteral("Attach"), QStringLiteral("QuickScan")}},
        {"exfat quick", [] { return std::make_unique<QExFatThread>(); }, 0,
         {QStringLiteral("Attach"), QStringLiteral("StopOn 1"), QStringLiteral("QuickScan")}},
        {"ext quick", [] { return std::make_unique<QLinuxFileSysThread>(); }, 0,
         {QStringLiteral("StopOn 1"), QStringLiteral("Attach"), QStringLiteral("QuickScan")}},
        {"hfs+ quick", [] { return std::make_unique<ThreadMacFileSys>(); }, 0,
         {QStringLiteral("Init"), QStringLiteral("Attach"), QStringLiteral("StopOn 1"), QStringLiteral("QuickScan")}},
        {"hfs quick", [] { return std::make_unique<ThreadMacFileSys>(std::uint8_t{kFamilyHfs}); }, 0,
         {QStringLiteral("Init"), QStringLiteral("Attach"), QStringLiteral("StopOn 1"), QStringLiteral("QuickScan")}},
        {"hfs+ deep", [] { return std::make_unique<ThreadMacFileSys>(); }, 1, deepCalls},
        {"ntfs deep", [] { return std::make_unique<QNTFSThread>(); }, 1, deepCalls},
        {"ext deep", [] { return std::make_unique<QLinuxFileSysThread>(); }, 1, deepCalls},
        {"fat deep", [] { return std::make_unique<QFileSysThread>(); }, 1, deepCalls},
        {"exfat deep", [] { return std::make_unique<QExFatThread>(); }, 1, deepCalls},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the 1 expected after a deep run must come from that run
        // and not from the case before.
        GlobalAppInstance().scan.SignatureSearchEnabled = 0;
        // Declared before the worker, so the worker is destroyed first, while its engine still
        // exists.
        ScriptedEngine engine;
        std::unique_ptr<ScanWorkerThread> worker = c.make();
        watch(*worker, engine);
        runToEnd(*worker, c.deep);
        EXPECT_EQ(engine.calls(), c.calls) << c.name;
        if (c.deep) {
            EXPECT_EQ(GlobalAppInstance().scan.SignatureSearchEnabled.load(), 1u) << c.name;
        }
    }
}

TEST_F(ScanWorkerTest, TheGuiHearsTheRelayedSignalsThenTheEndInOrder)
{
    ScriptedEngine engine;
    QNTFSThread worker;
    watch(worker, engine);
    runToEnd(worker, 0);
    // The engine itself announced a maximum of 100, yet the one maximum expected here is 1000000.
    // No "reset" appears because this engine has no phases.
    EXPECT_EQ(received, (QStringList{QStringLiteral("stop 1"), QStringLiteral("max 1000000"), QStringLiteral("hide"),
                                     QStringLiteral("expand"), QStringLiteral("root 1")}));
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);

    // A second run on the same worker and engine relays each signal once
    // (the maximum is the phase figure's scale).
    received.clear();
    // `watch` is not called again, as that would connect the lambdas twice; a count above one
    // therefore points to the worker relaying a signal more than once.
    runToEnd(worker, 1);
    EXPECT_EQ(received.count(QStringLiteral("max 1000000")), 1);
    EXPECT_EQ(received.last(), QStringLiteral("root 1"));
}

TEST_F(ScanWorkerTest, EachPhaseResetCarriesItsOwnText)
{
    // The engine runs through all its phases before the GUI thread takes
    // the queued resets: each still shows the text of its own phase, not
    // the one the worker wrote last.
    ScriptedEngine engine;
    engine.phases = 3;
    QFileSysThread worker;
    watch(worker, engine);
    runToEnd(worker, 0);
    EXPECT_EQ(received.filter(QStringLiteral("reset ")),
              (QStringList{QStringLiteral("reset Phase 1 of 3"), QStringLiteral("reset Phase 2 of 3"),
                           QStringLiteral("reset Phase 3 of 3")}));
    EXPECT_EQ(GlobalAppInstance().ui.GraphMode.load(), 2) << "the last phase is green";
}

TEST_F(ScanWorkerTest, AStoppedRunEndsWithFalseAndClearsBothFlags)
{
    ScriptedEngine engine;
    // Holding the scan keeps the worker busy for certain when the second StartScan is tried.
    engine.holdUntilStop = true;
    QFileSysThread worker;
    watch(worker, engine);
    // Started directly, because `runToEnd` would wait for an end that cannot come before the stop
    // is requested.
    ASSERT_TRUE(worker.StartScan(0));
    ASSERT_TRUE(waitFor([&] { return engine.inScan.load(); }));
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 1);
    EXPECT_FALSE(worker.StartScan(0)) << "a start while a run is under way is refused, without waiting";
    GlobalAppInstance().scan.StopRequested = 1;
    ASSERT_TRUE(waitFor([&] { return ended && !worker.busy(); }));
    EXPECT_EQ(received.last(), QStringLiteral("root 0"));
    // The run has to clear the stop request itself; left set, it would make the next run end
    // before its engine is called.
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
}

TEST_F(ScanWorkerTest, ARunThatStartsStoppedCallsNoEngine)
{
    ScriptedEngine engine;
    QNTFSThread worker;
    watch(worker, engine);
    GlobalAppInstance().scan.StopRequested = 1;
    // StartScan still accepts the run, as `runToEnd` asserts. The stop shows only in the result:
    // no "stop 1" and no maximum, but the closing signals still arrive, so the window is told of
    // the end.
    runToEnd(worker, 0);
    EXPECT_TRUE(engine.calls().isEmpty());
    EXPECT_EQ(received, (QStringList{QStringLiteral("hide"), QStringLiteral("expand"), QStringLiteral("root 0")}));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
}

TEST_F(ScanWorkerTest, DestroyingARunningWorkerWaitsForItsEngine)
{
    ScriptedEngine engine;
    engine.holdUntilStop = true;
    {
        // The inner scope makes the worker's destructor run before the check below, while the
        // engine is still alive to be asked.
        QNTFSThread worker;
        worker.setEngine(&engine);
        ASSERT_TRUE(worker.StartScan(0));
        ASSERT_TRUE(waitFor([&] { return engine.inScan.load(); }));
        // Set before the scope closes, so that the held scan can return while the destructor waits
        // for it.
        GlobalAppInstance().scan.StopRequested = 1;
    }
    EXPECT_FALSE(engine.inScan.load()) << "the engine returned before the worker went";
    // Works off events that the run may have left queued for this thread.
    QCoreApplication::processEvents();
}

TEST_F(ScanWorkerTest, AWorkerWithoutAnEngineRefusesToStart)
{
    QExFatThread worker;   // the exFAT scan is not connected to this window yet
    // No `setEngine` call has been made, so the engine is null and StartScan must refuse without
    // becoming busy.
    EXPECT_EQ(worker.engine(), nullptr);
    EXPECT_FALSE(worker.StartScan(0));
    EXPECT_FALSE(worker.busy());
}

TEST_F(ScanWorkerTest, TheHfsWorkerRelaysInOrderRefusesWhileRunningAndStops)
{
    for (const std::uint8_t family : {std::uint8_t{kFamilyHfsPlus}, std::uint8_t{kFamilyHfs}}) {
        // Cast to int because a std::uint8_t would be printed as a character in the failure
        // message.
        SCOPED_TRACE(int(family));
        ScriptedEngine engine;
        ThreadMacFileSys worker(family);
        EXPECT_EQ(worker.family(), family);
        watch(worker, engine);
        runToEnd(worker, 0);
        EXPECT_EQ(received, (QStringList{QStringLiteral("stop 1"), QStringLiteral("max 1000000"), QStringLiteral("hide"),
                                         QStringLiteral("expand"), QStringLiteral("root 1")}));

        received.clear();
        engine.holdUntilStop = true;
        // Still true from the first run. Without this the wait below could end as soon as the
        // worker is idle, before the queued "root 0" has been received.
        ended = false;
        // The held run is a deep one, which the table of call orders does not cover for
        // kFamilyHfs.
        ASSERT_TRUE(worker.StartScan(1));
        ASSERT_TRUE(waitFor([&] { return engine.inScan.load(); }));
        EXPECT_FALSE(worker.StartScan(0)) << "a start while a run is under way is refused";
        GlobalAppInstance().scan.StopRequested = 1;
        ASSERT_TRUE(waitFor([&] { return ended && !worker.busy(); }));
        EXPECT_EQ(received.last(), QStringLiteral("root 0"));
        // Matters for the loop as well: a stop left set would make the next family's first run end
        // at once.
        EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    }
}
