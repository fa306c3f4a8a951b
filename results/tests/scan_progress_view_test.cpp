// The scan control's progress view without a results window: the graphs,
// phase and time lines it updates, widgets the window has released, a real
// worker's progress arriving on the GUI thread, and the Stop question with
// its answer applied by the scan control.
#include "results/scan_progress_view.h"

#include "core/global_app.h"
#include "engines/common/phase_figure.h"
#include "engines/common/scan_engine.h"
#include "found/found_entry_store.h"
#include "widgets/message_dialogs.h"
#include "widgets/round_graphs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using results::ScanControl;
using results::ScanProgressView;

// The worker tests hand this key to workerOf() and put their own ReportingEngine on the worker
// they get back, so the test decides what a run does.
constexpr std::uint8_t kTestFamily = 202;

// The window's side of the end of a run: nothing to see here.
class QuietWindow : public ScanControl::Actions {
public:
    // No result views and, below, no items: the control has a window to call when a run ends, but
    // nothing in it to fill.
    bool hasResultViews() const override { return false; }
    void takeTreeBatches() override {}
    void showResultsArrangement() override {}
    std::uint64_t resultItemCount() const override { return 0; }
    void showFoundCounts(std::uint64_t) override {}
    void expandFirstItem() override {}
    void showResultAtScanEnd() override {}
    void closeLater() override {}
    void showCompletion(const ScanControl::Summary&) override {}
    void notice(const QString&) override {}
    void clearPreview() override {}
    void leaveEmptyResult() override {}
    void showDeepScanSwitch(bool) override {}
};

// Reports one phase's range, an activity and a value from the worker's
// thread, then holds until the stop flag when asked to.
class ReportingEngine : public ScanEngine {
public:
    // Atomic because the test's thread clears it while scan() polls it on the worker's thread.
    // When it is false, scan() returns right after its reports.
    std::atomic<bool> hold{false};
    // Lets a test wait until the run is inside the engine before it presses Stop, and see
    // afterwards that the engine has left its loop.
    std::atomic<bool> inScan{false};
    void Reset() override {}
    void Init() override {}
    void AttachSource(bool) override {}
    // Quick and deep scan share one body, so a test may start either kind and gets the same
    // reports.
    void QuickScan() override { scan(); }
    void DeepScan() override { scan(); }
    int scannerCode() const override { return 1; }
    std::uint32_t rootId() const override { return 1; }

private:
    void scan()
    {
        inScan = true;
        // The range goes out before the value, since 200 means a quarter only when it is read
        // against 800.
        Q_EMIT SetMaxProgressValue(800);
        Q_EMIT ProcessInfo(QStringLiteral("/DCIM/100/IMG_0001.JPG"));
        Q_EMIT SetProgressValue(200);
        // Two ways out: the test clears hold, or a stop is requested. The Stop tests never clear
        // hold, so without the StopRequested() check their runs would not end.
        while (hold && !StopRequested())
            QThread::msleep(1);
        inScan = false;
    }
};

// Runs the calling thread's events until done() holds or ten seconds have passed. A worker's
// queued signals are delivered only while events are processed, so a plain sleep would never see
// them. done() is asked once more at the end, so that a condition met by the last round of events
// still counts.
template <class F>
bool waitFor(F done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Puts real widgets on one form and connects them to the view of a real control, with the clock
// replaced by `now`. A test moves the time by setting `now`, which makes the time texts exact.
class ScanProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalApp& app = GlobalAppInstance();
        if (!app.store.FoundEntries)
            app.store.FoundEntries = FoundEntryStore::of(app);
        // These flags are process-wide and outlive a test, so they are put back to idle here and
        // not left as the previous test had them.
        app.scan.StopRequested = 0;
        app.scan.ScanInProgress = 0;
        // The view passes a phase on to the graphs and the phase line only in modes 1 to 6. One
        // test sets 0, and TearDown() leaves 2 behind.
        app.ui.GraphMode = 1;
        graph = new QScanningGraph(&form);
        smallGraph = new QScanningSmallGraph(&form);
        // Goes through the addresses of the members, so that one loop can create the seven labels
        // and store them.
        for (QLabel** l : {&picture, &phase, &activity, &found, &elapsed, &remaining, &scanInfo}) {
            *l = new QLabel(&form);
            (*l)->setFixedWidth(400);
        }
        stop = new QPushButton(&form);
        question = new ExtendedMessageDlg(&form);
        view().setWidgets(widgets());
        view().elapsedMs = [this] { return now; };
    }
    void TearDown() override { GlobalAppInstance().ui.GraphMode = 2; }

    // Copies the fixture's plain pointers, which a delete does not reset. After a test has deleted
    // a widget, this must not be called again.
    ScanProgressView::Widgets widgets() const
    {
        ScanProgressView::Widgets w;
        w.graph = graph;
        w.smallGraph = smallGraph;
        w.phasePicture = picture;
        w.phaseText = phase;
        w.activity = activity;
        w.found = found;
        w.elapsed = elapsed;
        w.remaining = remaining;
        w.scanInfo = scanInfo;
        w.stop = stop;
        w.stopQuestion = question;
        return w;
    }
    ScanProgressView& view() { return control.view(); }

    // Parent and owner of the widgets. One that a test deletes takes itself off the form, so it is
    // not freed twice.
    QWidget form;
    QScanningGraph* graph = nullptr;
    QScanningSmallGraph* smallGraph = nullptr;
    QLabel *picture = nullptr, *phase = nullptr, *activity = nullptr, *found = nullptr, *elapsed = nullptr,
           *remaining = nullptr, *scanInfo = nullptr;
    QPushButton* stop = nullptr;
    ExtendedMessageDlg* question = nullptr;
    qint64 now = 0;
    QuietWindow window;
    // Built from window, so it is declared after it; members are destroyed in reverse order, and
    // the control goes before the window and the form.
    ScanControl control{window};
};

TEST_F(ScanProgressViewTest, APhaseRestylesTheGraphsAndTheValuesShowTheTimes)
{
    view().resetPhase(QStringLiteral("Phase 1 of 2"));
    EXPECT_EQ(remaining->text(), QStringLiteral("Calculating..."));
    view().setMaximum(600);
    EXPECT_EQ(control.progress.maximum, 600u);
    EXPECT_EQ(control.progress.phaseText, QStringLiteral("Phase 1 of 2"));
    EXPECT_EQ(phase->text(), QStringLiteral("Phase 1 of 2"));
    // The two graph classes differ, and the list needs one element type, hence the casts to their
    // common base.
    for (ui::RoundGraph* g : {static_cast<ui::RoundGraph*>(graph), static_cast<ui::RoundGraph*>(smallGraph)}) {
        EXPECT_EQ(g->maximum(), 600.0);
        EXPECT_EQ(g->value(), 0.0);
    }

    // The first row is the worked estimate: 150 of 600 in 30 seconds is 5 a second, so the
    // remaining 450 take 90 seconds, or 1 minute 30.
    struct Case {
        ulong value;
        qint64 ms;
        const char* elapsed;
        const char* remaining;
    } cases[] = {
        {150, 30000, "30 seconds elapsed", "1 minute 30 seconds left"},
        // At the end nothing is left to estimate: the last estimate stays.
        {600, 125000, "2 minutes 5 seconds elapsed", "1 minute 30 seconds left"},
        // Value 0 (a phase restarting) changes no text.
        {0, 200000, "2 minutes 5 seconds elapsed", "1 minute 30 seconds left"},
    };
    // The rows depend on their order: the second and third expect the remaining text the first one
    // left. The graphs do follow the value back to 0, although the texts stay.
    for (const Case& c : cases) {
        now = c.ms;
        view().setValue(c.value);
        EXPECT_EQ(graph->value(), double(c.value)) << c.value;
        EXPECT_EQ(smallGraph->value(), double(c.value)) << c.value;
        EXPECT_EQ(elapsed->text(), QLatin1String(c.elapsed)) << c.value;
        EXPECT_EQ(remaining->text(), QLatin1String(c.remaining)) << c.value;
    }

    // A graph mode outside 1..6 keeps the graphs and the phase line.
    GlobalAppInstance().ui.GraphMode = 0;
    view().resetPhase(QStringLiteral("Phase 2 of 2"));
    view().setMaximum(50);
    // The control's own record takes the new range of 50, while the widgets keep 600 and the first
    // phase's text.
    EXPECT_EQ(control.progress.maximum, 50u);
    EXPECT_EQ(graph->maximum(), 600.0);
    EXPECT_EQ(phase->text(), QStringLiteral("Phase 1 of 2"));

    view().phaseStarted(3);
    EXPECT_NE(scanInfo->text().indexOf(QStringLiteral("looking for your recoverable files")), -1);
    view().enableStop(0);
    EXPECT_FALSE(stop->isEnabled());
    view().enableStop(1);
    EXPECT_TRUE(stop->isEnabled());
    GlobalAppInstance().scan.FoundFileCount = 2;
    view().showFoundCounts();
    EXPECT_FALSE(found->text().isEmpty());
    GlobalAppInstance().scan.FoundFileCount = 0;
}

TEST_F(ScanProgressViewTest, WidgetsTheWindowReleasedAreLeftAlone)
{
    // The view is not told about the deletion and has to notice it itself; that the next call
    // returns is the check.
    delete activity;
    view().showActivity(QStringLiteral("gone"));
    delete graph;
    // Without the large graph nothing of the phase is taken (as before the
    // window's widgets exist).
    const double smallBefore = smallGraph->value();
    view().setMaximum(700);
    view().setValue(10);
    // Unlike the case of an unsuitable graph mode, here not even the control's record takes the
    // new maximum: it keeps its starting 0.
    EXPECT_EQ(control.progress.maximum, 0u);
    EXPECT_EQ(smallGraph->value(), smallBefore);

    // The Stop button still exists, but with an empty set the view no longer knows it, so
    // disabling has no effect on it.
    view().setWidgets({});
    view().enableStop(0);
    EXPECT_TRUE(stop->isEnabled());
    view().phaseEnded();
    EXPECT_TRUE(scanInfo->text().isEmpty());
    EXPECT_EQ(view().askStop(), -1) << "no question to ask";
}

TEST_F(ScanProgressViewTest, AWorkersProgressArrivesQueuedOnTheGuiThread)
{
    ReportingEngine engine;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    worker.setRelayInterval(0);
    // Connected before start(), because signals sent before a connection exists are lost to it.
    control.connectWorkers();
    now = 4000;
    // The engine's 200 of 800 is shown as a quarter of the phase figure
    // while the scan is held in its phase, and the phase whole once it ends.
    engine.hold = true;
    ASSERT_TRUE(control.start(&worker, false));
    constexpr double kWhole = PhaseFigure::kScale;
    // hold keeps the graph at this quarter. Otherwise the run could end and move the graph to the
    // whole before the wait looks.
    ASSERT_TRUE(waitFor([&] { return graph->value() == kWhole / 4; }));
    EXPECT_EQ(graph->maximum(), kWhole);
    engine.hold = false;
    // Asks for both, since the run can be over while its last progress is still queued for this
    // thread.
    ASSERT_TRUE(waitFor([&] { return !control.running() && graph->value() == kWhole; }));
    EXPECT_EQ(activity->text(), QStringLiteral("/DCIM/100/IMG_0001.JPG"));
    EXPECT_EQ(elapsed->text(), QStringLiteral("4 seconds elapsed"));
    // `now` stays at 4000 throughout: a quarter in 4 seconds leaves three quarters, 12 seconds.
    // The full value at the end does not replace that estimate.
    EXPECT_EQ(remaining->text(), QStringLiteral("12 seconds left"));
}

TEST_F(ScanProgressViewTest, TheStopQuestionOffersYesAndNoAndOnlyYesStopsTheRun)
{
    // result is 1 for Yes, 0 for No and -1 for no answer. In the last row Yes is checked but the
    // dialog is not accepted, which counts as no answer.
    struct Case {
        const char* answer;
        bool accepted;
        int result;
    } cases[] = {{"yes", true, 1}, {"no", true, 0}, {"none", true, -1}, {"yes", false, -1}};
    for (const Case& c : cases) {
        // Takes the place of showing the dialog. It refers to this round's c, so another function
        // must be set before a question is asked after the loop.
        view().runQuestion = [&](ExtendedMessageDlg* dlg) {
            EXPECT_EQ(dlg, question);
            // The dialog is not shown here, so isVisible() would be false for its buttons;
            // isVisibleTo() tells whether they would appear with it.
            EXPECT_TRUE(dlg->YesButton->isVisibleTo(dlg));
            EXPECT_TRUE(dlg->NoButton->isVisibleTo(dlg));
            EXPECT_FALSE(dlg->CancelButton->isVisibleTo(dlg));
            EXPECT_FALSE(dlg->ProceedButton->isVisibleTo(dlg));
            EXPECT_FALSE(dlg->YesButton->isChecked()) << "an earlier answer is not kept";
            if (QByteArray(c.answer) == "yes")
                dlg->YesButton->setChecked(true);
            if (QByteArray(c.answer) == "no")
                dlg->NoButton->setChecked(true);
            return c.accepted;
        };
        EXPECT_EQ(view().askStop(), c.result) << c.answer << " " << c.accepted;
    }

    // Through the scan control while a run holds: No goes on, Yes stops.
    ReportingEngine engine;
    engine.hold = true;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    ASSERT_TRUE(control.start(&worker, true));
    ASSERT_TRUE(waitFor([&] { return engine.inScan.load(); }));
    view().runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->NoButton->setChecked(true);
        return true;
    };
    control.askToStop();
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_TRUE(control.running());
    view().runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->YesButton->setChecked(true);
        return true;
    };
    control.askToStop();
    // hold is still set, so this returns only because the Yes above requested the stop.
    worker.waitForRun();
    EXPECT_FALSE(control.running());
    EXPECT_FALSE(engine.inScan.load());
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0) << "the worker clears the request at its end";
}

// Opened without waiting, as the window opens it: the run and a 100 ms timer
// go on while the question is up; Yes given later stops the run, and the
// question is kept for the next Stop.
TEST_F(ScanProgressViewTest, TheStopQuestionOpenedWithoutWaitingIsAnsweredLater)
{
    // closed is moved into the handler because it is called after this function has returned, when
    // a reference to the parameter would dangle.
    view().openQuestion = [](ExtendedMessageDlg* dlg, std::function<void(bool)> closed) {
        openModal(
            dlg, [closed = std::move(closed)](int result) { closed(result == QDialog::Accepted); },
            AfterClose::Keep);
    };
    ReportingEngine engine;
    engine.hold = true;
    ScanWorkerThread& worker = control.workerOf(kTestFamily);
    worker.setEngine(&engine);
    ASSERT_TRUE(control.start(&worker, true));
    ASSERT_TRUE(waitFor([&] { return engine.inScan.load(); }));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);

    control.askToStop();
    EXPECT_TRUE(question->isVisible()) << "the question is up when Stop returns";
    // Three ticks can arrive only if this thread's events still run while the question is up, for
    // about 300 ms.
    EXPECT_TRUE(waitFor([&] { return ticks >= 3; }));
    EXPECT_TRUE(control.running());
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    question->YesButton->click();
    worker.waitForRun();
    EXPECT_FALSE(control.running());
    EXPECT_FALSE(question->isVisible());
    EXPECT_NE(view().widgets().stopQuestion, nullptr) << "kept for the next Stop";
}

} // namespace
