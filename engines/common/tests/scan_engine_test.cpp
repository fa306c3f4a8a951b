#include "engines/common/scan_engine.h"
#include "engines/common/scan_signal_relay.h"

#include "core/global_app.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class RecordingSink : public FoundEntrySink {
public:
    int roots = 0;
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    // How many entries existed when the root was made (must be 0).
    int entriesBeforeRoot = -1;
    // The flags the root was given, and how many entries existed then.
    std::uint8_t rootFlags = 0;
    int entriesAtRootFlag = -1;
    void CreateResultRoot(int) override
    {
        ++roots;
        entriesBeforeRoot = static_cast<int>(entries.size());
    }
    void FlagResultRoot(std::uint8_t flags) override
    {
        rootFlags |= flags;
        entriesAtRootFlag = static_cast<int>(entries.size());
    }
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }
};

// An engine whose quick scan reports a given number of entries; it logs the
// operations the convention calls.
class StubEngine : public ScanEngine {
public:
    int quickEntries = 0;
    bool stopDuringQuick = false;
    bool rootUnreadableInQuick = false;
    bool reportInDeep = false;
    bool clearInDeep = false;   // as the exFAT, ext and HFS+ deep scans do
    std::vector<std::string> calls;

    void Reset() override { calls.push_back("Reset"); }
    void Init() override
    {
        calls.push_back("Init");
        ClearFoundCounters();
        GlobalAppInstance().scan.SignatureSearchEnabled = 0;
    }
    void AttachSource(bool image) override { calls.push_back(image ? "Attach(image)" : "Attach"); }
    void QuickScan() override
    {
        calls.push_back("QuickScan");
        if (rootUnreadableInQuick)
            FlagRootPartlyUnreadable();
        for (int i = 0; i < quickEntries; ++i) {
            FoundEntryRecord r;
            r.id = 100 + i;
            r.attributes = i % 2 ? kAttrFolder : kAttrFile;
            r.size = 10;
            ReportEntry(r, QStringLiteral("e%1").arg(i), 1000);
        }
        if (stopDuringQuick)
            GlobalAppInstance().scan.StopRequested = 1;
        if (quickEntries == 0 && !StopRequested())
            SwitchToDeepScan();
    }
    void DeepScan() override
    {
        calls.push_back("DeepScan");
        if (clearInDeep)
            ClearFoundCounters();
        if (reportInDeep)
            reportOne(7);
    }
    int scannerCode() const override { return kScannerNtfs; }
    std::uint32_t rootId() const override { return ReservedFolderId::kRootNtfs; }

    void reportOne(std::uint32_t id)
    {
        FoundEntryRecord r;
        r.id = id;
        r.attributes = kAttrFile;
        ReportEntry(r, QStringLiteral("f"), 10);
    }
    void flagRoot() { FlagRootPartlyUnreadable(); }
    void clearCounters(bool keepRootFlag) { ClearFoundCounters(keepRootFlag); }
    void reportAfterStop(const std::function<void()>& pass) { ReportFoundDespiteStop(pass); }

    // The progress passes, as the engines use them.
    void phase(int index) { BeginPhase(index, 3, 1); }
    void workPass(ulong max) { BeginProgressPass(max); }
    void endWorkPass() { EndProgressPass(); }
    void listing(ulong max, bool units) { BeginListingProgress(max, units ? ListingSteps::Units : ListingSteps::Entries); }
    void endListing() { EndListingProgress(); }
    void stepUnit() { StepListedUnit(); }
    void stepWalked() { StepWalkedWork(); }
    void rootFirst(ulong estimate) { ReportRootIfFirst(estimate); }
    void part(int k, int n) { BeginPhasePart(k, n); }
    void share(int from, int to) { BeginPhaseShare(from, to); }
    void phaseOf(int index, int count) { BeginPhase(index, count, 1); }

    void criticalPhase()
    {
        BeginPhase(1, 3, 1, true, 50);
        EndCriticalPhase();
    }
    // The progress signals that cross the relay in the order they were sent.
    void phaseSignals()
    {
        BeginPhase(1, 3, 1);
        Q_EMIT StopProcess(1);
        Q_EMIT ProcessInfo(QStringLiteral("x"));
        Q_EMIT PhaseMsgStart(1);
        Q_EMIT PhaseMsgEnd();
    }
};

class ScanEngineTest : public ::testing::Test {
protected:
    RecordingSink sink;
    StubEngine engine;
    void SetUp() override
    {
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.Init();
        engine.calls.clear();
        GlobalAppInstance().scan.StopRequested = 0;
    }
    void TearDown() override { GlobalAppInstance().scan.StopRequested = 0; }
};

} // namespace

TEST_F(ScanEngineTest, QuickScanThatFindsNothingSwitchesToDeepScan)
{
    QSignalSpy shown(&engine, &ScanEngine::ShowSwitchToDeepScanMode);
    QSignalSpy closed(&engine, &ScanEngine::ShowSwitchToDeepScanModeClose);
    engine.QuickScan();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    const std::vector<std::string> expected{"QuickScan", "Reset", "Init", "Attach", "DeepScan"};
    EXPECT_EQ(engine.calls, expected);
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(s.SignatureSearchEnabled.load(), 1u);
    EXPECT_EQ(s.QuickScanFlag.load(), 0);
    EXPECT_EQ(s.DeepScanFlag.load(), 1);
}

TEST_F(ScanEngineTest, StopDuringTheNoticeCancelsTheSwitch)
{
    engine.setSwitchNoticeDelay(5000);
    // The stop arrives while the notice is up; the wait ends early.
    QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [] {
        GlobalAppInstance().scan.StopRequested = 1;
    });
    QSignalSpy closed(&engine, &ScanEngine::ShowSwitchToDeepScanModeClose);
    engine.QuickScan();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"QuickScan"});
}

TEST_F(ScanEngineTest, StoppedQuickScanDoesNotSwitch)
{
    GlobalAppInstance().scan.StopRequested = 1;
    QSignalSpy shown(&engine, &ScanEngine::ShowSwitchToDeepScanMode);
    engine.QuickScan();
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"QuickScan"});
}

TEST_F(ScanEngineTest, RootIsCreatedOnceBeforeTheFirstEntryAndCountsAsAFolder)
{
    engine.quickEntries = 5;
    QSignalSpy maxSpy(&engine, &ScanEngine::SetMaxProgressValue);
    QSignalSpy info(&engine, &ScanEngine::ProcessInfo);
    QSignalSpy status(&engine, &ScanEngine::SetStatusMsg);
    engine.QuickScan();
    EXPECT_EQ(sink.roots, 1);
    EXPECT_EQ(sink.entriesBeforeRoot, 0);
    ASSERT_EQ(sink.entries.size(), 5u);
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(s.FoundEntryCount.load(), 6u);
    EXPECT_EQ(s.FoundFolderCount.load(), 3u);   // root + 2
    EXPECT_EQ(s.FoundFileCount.load(), 3u);
    EXPECT_EQ(s.FoundBytes.load(), 30u);
    EXPECT_EQ(s.ProgressPosition.load(), 6u);
    ASSERT_EQ(maxSpy.count(), 1);
    EXPECT_EQ(maxSpy.at(0).at(0).toULongLong(), 1000u);
    EXPECT_EQ(status.count(), 6);
    ASSERT_EQ(info.count(), 5);
    EXPECT_EQ(info.last().at(0).toString(), QStringLiteral("6 Entries Found"));
}

TEST_F(ScanEngineTest, CriticalPhaseKeepsStopEnabledAndShowsNoNotice)
{
    QSignalSpy stop(&engine, &ScanEngine::StopProcess);
    QSignalSpy start(&engine, &ScanEngine::PhaseMsgStart);
    QSignalSpy end(&engine, &ScanEngine::PhaseMsgEnd);
    QSignalSpy reset(&engine, &ScanEngine::ResetProgress);
    engine.criticalPhase();
    EXPECT_EQ(GlobalAppInstance().scan.PhaseText, QStringLiteral("Phase 1 of 3"));
    EXPECT_EQ(GlobalAppInstance().ui.GraphMode.load(), 1);
    EXPECT_EQ(stop.count(), 0);
    EXPECT_EQ(start.count(), 0);
    EXPECT_EQ(end.count(), 0);
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(ScanEngineTest, RelayCoalescesPerEntrySignalsAndKeepsFinalValues)
{
    ScanSignalRelay relay(60 * 60 * 1000);   // nothing is due during the test
    relay.attach(&engine);
    QSignalSpy progress(&relay, &ScanSignalRelay::SetProgressValueForSearching);
    QSignalSpy info(&relay, &ScanSignalRelay::ShowProcessInfo);
    QSignalSpy status(&relay, &ScanSignalRelay::OnSetStatusMsg);
    QSignalSpy max(&relay, &ScanSignalRelay::SetProgressMaxValueForFile);
    engine.quickEntries = 100000;
    engine.QuickScan();
    relay.flush();
    // The first report's maximum went through at once, after the pending
    // values; everything else collapsed to the latest value.
    EXPECT_EQ(max.count(), 1);
    EXPECT_LE(progress.count(), 2);
    EXPECT_LE(info.count(), 2);
    EXPECT_LE(status.count(), 2);
    // The display's figure: the scan's one pass, shown whole.
    EXPECT_EQ(max.last().at(0).toULongLong(), PhaseFigure::kScale);
    EXPECT_EQ(progress.last().at(0).toULongLong(), PhaseFigure::kScale);
    EXPECT_EQ(info.last().at(0).toString(), QStringLiteral("100001 Entries Found"));
}

TEST_F(ScanEngineTest, RelayWithoutIntervalForwardsEverythingInOrder)
{
    ScanSignalRelay relay(0);
    relay.attach(&engine);
    std::vector<std::string> order;
    QObject::connect(&relay, &ScanSignalRelay::OnResetProgress,
                     [&](const QString& phase) { order.push_back("reset " + phase.toStdString()); });
    QObject::connect(&relay, &ScanSignalRelay::OnStopProcess, [&](int v) { order.push_back("stop" + std::to_string(v)); });
    QObject::connect(&relay, &ScanSignalRelay::ShowProcessInfo, [&](const QString&) { order.push_back("info"); });
    QObject::connect(&relay, &ScanSignalRelay::PhaseMsgStart, [&](uint) { order.push_back("start"); });
    QObject::connect(&relay, &ScanSignalRelay::PhaseMsgEnd, [&] { order.push_back("end"); });
    engine.phaseSignals();
    const std::vector<std::string> expected{"reset Phase 1 of 3", "stop1", "info", "start", "end"};
    EXPECT_EQ(order, expected);
}

// The root folder's read fails before the first entry (the root is flagged
// when it is made) or after it (flagged at once); either way the root counts
// once among the partly unreadable entries, however often it is flagged, and
// a new scan starts unflagged.
TEST_F(ScanEngineTest, AnUnreadableRootIsFlaggedOnceWhetherItExistsYetOrNot)
{
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "flagged before the first entry" : "flagged after it");
        sink = RecordingSink{};
        engine.Init();
        if (before)
            engine.flagRoot();
        engine.reportOne(7);
        engine.flagRoot();
        engine.flagRoot();
        EXPECT_EQ(sink.roots, 1);
        EXPECT_EQ(sink.rootFlags, kEntryPartlyUnreadable);
        EXPECT_EQ(sink.entriesAtRootFlag, before ? 0 : 1);
        EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
    }
    sink = RecordingSink{};
    engine.Init();
    engine.reportOne(8);
    EXPECT_EQ(sink.rootFlags, 0);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 0u);
}

// The listing pass after a stop lists for a short while only: then the stop
// holds again inside it, so that a long pass still ends within about a
// second of Stop, and the scan ends as stopped. Without an earlier stop the
// pass is not cut.
// The quick scan could not read the root whole and found nothing: the deep
// scan it turns into is the same scan, so the root it lists is flagged and
// counted once. Counters cleared within the deep scan keep the flag when
// asked to; a fresh start (Init) drops it.
TEST_F(ScanEngineTest, AnUnreadableRootOfAQuickScanStaysFlaggedInTheDeepScanItTurnsInto)
{
    engine.rootUnreadableInQuick = true;
    engine.reportInDeep = true;
    engine.QuickScan();
    const std::vector<std::string> expected{"QuickScan", "Reset", "Init", "Attach", "DeepScan"};
    EXPECT_EQ(engine.calls, expected);
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(sink.roots, 1);
    EXPECT_EQ(sink.rootFlags, kEntryPartlyUnreadable);
    EXPECT_EQ(s.PartlyUnreadableCount.load(), 1u);

    struct Case {
        bool keep;
        std::uint8_t rootFlags;
        std::uint32_t count;
    };
    for (const Case c : {Case{true, kEntryPartlyUnreadable, 1u}, Case{false, 0, 0u}}) {
        SCOPED_TRACE(c.keep);
        engine.flagRoot();
        engine.clearCounters(c.keep);
        sink = RecordingSink{};
        engine.reportOne(8);
        EXPECT_EQ(sink.roots, 1);
        EXPECT_EQ(sink.rootFlags, c.rootFlags);
        EXPECT_EQ(s.PartlyUnreadableCount.load(), c.count);
    }
    engine.Init();
    EXPECT_EQ(s.PartlyUnreadableCount.load(), 0u);
}

// A deep scan that clears its counters at its start keeps the flag when it
// is the one a quick scan turned into, and only then: the next scan of the
// same engine starts clean.
TEST_F(ScanEngineTest, ADeepScanClearingItsCountersKeepsTheRootFlagOfTheQuickScanItContinues)
{
    engine.rootUnreadableInQuick = true;
    engine.reportInDeep = true;
    engine.clearInDeep = true;
    engine.QuickScan();
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(sink.rootFlags, kEntryPartlyUnreadable);
    EXPECT_EQ(s.PartlyUnreadableCount.load(), 1u);

    sink = RecordingSink{};
    engine.Reset();
    engine.Init();
    engine.DeepScan();
    EXPECT_EQ(sink.roots, 1);
    EXPECT_EQ(sink.rootFlags, 0);
    EXPECT_EQ(s.PartlyUnreadableCount.load(), 0u);
}

TEST_F(ScanEngineTest, TheListingPassAfterAStopEndsSoonAfterIt)
{
    GlobalAppInstance().scan.StopRequested = 1;
    bool stopAtStart = true;
    QElapsedTimer clock;
    qint64 endedAfter = -1;
    engine.reportAfterStop([&] {
        stopAtStart = ScanEngine::StopRequested();
        clock.start();
        while (!ScanEngine::StopRequested() && clock.elapsed() < 10000)
            QThread::msleep(5);
        endedAfter = clock.elapsed();
    });
    EXPECT_FALSE(stopAtStart);
    EXPECT_GE(endedAfter, ScanEngine::kReportGraceMs - 50);
    EXPECT_LT(endedAfter, 1000);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1) << "the scan ends as stopped";

    GlobalAppInstance().scan.StopRequested = 0;
    bool stoppedInside = true;
    engine.reportAfterStop([&] {
        QThread::msleep(ScanEngine::kReportGraceMs + 100);
        stoppedInside = ScanEngine::StopRequested();
    });
    EXPECT_FALSE(stoppedInside);
    EXPECT_FALSE(ScanEngine::StopRequested());
}

// The figure is shown in passes of one maximum each: a new maximum after a
// figure was shown comes after a reset; a pass counted in the engine's own
// units keeps its figure while entries are listed (also its maximum when
// the first entry makes the result root) and shows its maximum when it
// ends, unless stopped; a listing counted in folders moves with its units,
// one counted in entries with its entries (and with the clusters a walk
// reads), and each ends at its maximum.
TEST_F(ScanEngineTest, EachPassShowsItsOwnMaximumAndMovesWithWhatItCounts)
{
    std::vector<std::string> shown;
    QObject::connect(&engine, &ScanEngine::ResetProgress, [&] { shown.push_back("reset"); });
    QObject::connect(&engine, &ScanEngine::SetMaxProgressValue, [&](ulong m) { shown.push_back("max " + std::to_string(m)); });
    QObject::connect(&engine, &ScanEngine::SetProgressValue, [&](ulong v) { shown.push_back(std::to_string(v)); });
    const auto take = [&] { return std::exchange(shown, {}); };
    using Shown = std::vector<std::string>;

    engine.phase(1);
    engine.workPass(10);
    EXPECT_EQ(take(), (Shown{"reset", "max 10"})) << "nothing shown since the phase began";
    Q_EMIT engine.SetProgressValue(3);
    engine.reportOne(1);
    engine.reportOne(2);
    EXPECT_EQ(take(), (Shown{"3"})) << "the entries leave the pass's figure and maximum";
    EXPECT_EQ(sink.roots, 1);
    engine.endWorkPass();
    EXPECT_EQ(take(), (Shown{"10"}));
    GlobalAppInstance().scan.StopRequested = 1;
    engine.endWorkPass();
    EXPECT_TRUE(take().empty()) << "a stopped pass does not show its end";
    GlobalAppInstance().scan.StopRequested = 0;

    engine.listing(4, true);
    EXPECT_EQ(take(), (Shown{"reset", "max 4", "1"}));
    engine.reportOne(3);
    engine.stepWalked();
    EXPECT_TRUE(take().empty()) << "a listing of folders moves with its folders only";
    engine.stepUnit();
    engine.stepUnit();
    engine.stepUnit();
    engine.stepUnit();
    EXPECT_EQ(take(), (Shown{"2", "3", "3", "3"})) << "held below its maximum";
    engine.endListing();
    EXPECT_EQ(take(), (Shown{"max 4", "4"}));
    engine.reportOne(4);
    EXPECT_TRUE(take().empty()) << "an entry after the listing ended does not take it past its maximum";

    engine.listing(5, false);
    engine.reportOne(5);
    engine.stepUnit();
    engine.stepWalked();
    EXPECT_EQ(take(), (Shown{"reset", "max 5", "1", "2", "3"}));
    engine.endListing();
    take();

    // A fresh scan: the first entry's estimate is the maximum of a pass of
    // its own, unless a pass counted in units is showing.
    engine.Init();
    sink.roots = 0;
    engine.rootFirst(1000);
    EXPECT_EQ(take(), (Shown{"reset", "max 1000", "1"}));
    engine.Init();
    engine.workPass(7);
    take();
    engine.rootFirst(1000);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sink.roots, 2);
}

// The figure the display shows: one a phase, from 0 to its scale, never
// back inside the phase. Named parts share the phase's range (passes after
// a part that name none take what is left of it); a pass's new maximum
// inside the pass holds the figure until it catches up; a phase begun again
// under the text it shows goes on; a phase left for another, or the scan's
// last one at its end, shows its whole, unless stopped.
TEST_F(ScanEngineTest, PassesInsideAPhaseShareItsFigure)
{
    constexpr ulong kWhole = PhaseFigure::kScale;
    std::vector<std::string> shown;
    QObject::connect(&engine, &ScanEngine::PhaseFigureReset,
                     [&] { shown.push_back("reset " + GlobalAppInstance().scan.PhaseText.toStdString()); });
    QObject::connect(&engine, &ScanEngine::PhaseFigureMaximum, [&](ulong m) { shown.push_back("max " + std::to_string(m)); });
    QObject::connect(&engine, &ScanEngine::PhaseFigureValue, [&](ulong v) { shown.push_back(std::to_string(v)); });
    const auto take = [&] { return std::exchange(shown, {}); };
    using Shown = std::vector<std::string>;
    engine.RestartPhaseFigure();

    // Two named parts: a pass of 10 clusters, then a listing of 4 folders.
    engine.phaseOf(1, 2);
    engine.part(0, 2);
    engine.workPass(10);
    Q_EMIT engine.SetProgressValue(5);
    engine.endWorkPass();
    EXPECT_EQ(take(), (Shown{"reset Phase 1 of 2", "max 1000000", "250000", "500000"}));
    engine.part(1, 2);
    engine.listing(4, true);
    engine.reportOne(50);
    engine.stepUnit();
    engine.stepUnit();
    engine.endListing();
    EXPECT_EQ(take(), (Shown{"625000", "750000", "875000", "1000000"})) << "no reset, no new maximum";

    // A pass after a named share that names none takes what is left of it;
    // a smaller maximum inside a pass holds the figure.
    engine.phaseOf(2, 2);
    engine.share(0, 40);
    engine.workPass(100);
    Q_EMIT engine.SetProgressValue(50);
    EXPECT_EQ(take(), (Shown{"reset Phase 2 of 2", "max 1000000", "200000"}));
    engine.workPass(10);
    Q_EMIT engine.SetProgressValue(5);
    EXPECT_EQ(take(), (Shown{"300000"})) << "half of what was left of the share";
    Q_EMIT engine.SetMaxProgressValue(1000);
    Q_EMIT engine.SetProgressValue(6);
    Q_EMIT engine.SetProgressValue(900);
    EXPECT_EQ(take(), (Shown{"300000", "380000"}));

    // Begun again under its text: the phase goes on.
    engine.phaseOf(2, 2);
    engine.workPass(4);
    Q_EMIT engine.SetProgressValue(2);
    EXPECT_EQ(take(), (Shown{"690000"}));

    // Left for another phase, short of its whole: shown whole first; a
    // phase left after a stop is not.
    engine.phaseOf(1, 3);
    EXPECT_EQ(take(), (Shown{"1000000", "reset Phase 1 of 3"}));
    engine.workPass(8);
    Q_EMIT engine.SetProgressValue(2);
    GlobalAppInstance().scan.StopRequested = 1;
    engine.phaseOf(2, 3);
    engine.EndPhaseFigure();
    EXPECT_EQ(take(), (Shown{"max 1000000", "250000", "reset Phase 2 of 3"}));
    GlobalAppInstance().scan.StopRequested = 0;

    // A part with nothing to count: the scan's end shows the phase whole.
    engine.part(0, 2);
    engine.workPass(3);
    engine.endWorkPass();
    engine.part(1, 2);
    engine.EndPhaseFigure();
    EXPECT_EQ(take(), (Shown{"max 1000000", "500000", "1000000"}));
    EXPECT_EQ(kWhole, 1000000u);
}
