#include "results/scan_control.h"

#include "results/result_view_control.h"
#include "results/scan_progress_view.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTime>
#include <algorithm>

namespace results {

namespace {

// Volume kinds whose record decides the engine by its family.
bool isScannableVolumeKind(std::uint8_t kind)
{
    switch (kind) {
    case kVolume: case kLostVolumeQuick: case kLostVolumeDeep: case kImageVolume: case kImageInnerVolume:
    case kImageLostVolumeQuick: case kImageLostVolumeDeep: case kRaidVolume: case kReaderVolume18:
    case kReaderVolume19: case kExtPartition: case kMacVolume:
        return true;
    default:
        return false;
    }
}

} // namespace

ScanControl::ScanControl(Actions& actions, QObject* parent)
    : QObject(parent), m_actions(actions), m_view(std::make_unique<ScanProgressView>(progress))
{
}

ScanControl::~ScanControl()
{
    stopAndWait();
}

ScanWorkerThread& ScanControl::workerOf(std::uint8_t family)
{
    for (const auto& w : workers)
        if (w->family() == family)
            return *w;
    // One worker class drives every engine: the family's row says how.
    workers.push_back(std::make_unique<ScanWorkerThread>(family));
    ScanWorkerThread& worker = *workers.back();
    if (workersConnected) {
        connectWorker(worker);
        worker.setRelayInterval(m_relayIntervalMs);
    }
    return worker;
}

void ScanControl::connectWorker(ScanWorkerThread& worker)
{
    // The worker object lives on the GUI thread and emits from its run:
    // every one of these is queued, and so reaches the view and the
    // control on the GUI thread in the order the worker sent it.
    ScanProgressView* v = m_view.get();
    connect(&worker, &ScanWorkerThread::SetProgressValueForSearching, v, &ScanProgressView::setValue);
    connect(&worker, &ScanWorkerThread::SetProgressMaxValueForFile, v, &ScanProgressView::setMaximum);
    connect(&worker, &ScanWorkerThread::ShowProcessInfo, v, &ScanProgressView::showActivity);
    connect(&worker, &ScanWorkerThread::OnSetStatusMsg, v, &ScanProgressView::showFoundCounts);
    connect(&worker, &ScanWorkerThread::OnStopProcess, v, &ScanProgressView::enableStop);
    connect(&worker, &ScanWorkerThread::OnResetProgress, v, &ScanProgressView::resetPhase);
    connect(&worker, &ScanWorkerThread::PhaseMsgStart, v, &ScanProgressView::phaseStarted);
    connect(&worker, &ScanWorkerThread::PhaseMsgEnd, v, &ScanProgressView::phaseEnded);
    connect(&worker, &ScanWorkerThread::HideMacFileSysWidget, this, &ScanControl::runArranged);
    connect(&worker, &ScanWorkerThread::SetExpandedTree, this, &ScanControl::runTreeReady);
    connect(&worker, &ScanWorkerThread::ShowRootChildItems, this, &ScanControl::runEnded);
    connect(&worker, &ScanWorkerThread::ShowSwitchToDeepScanMode, this, [this] { m_actions.showDeepScanSwitch(true); });
    connect(&worker, &ScanWorkerThread::ShowSwitchToDeepScanModeClose, this,
            [this] { m_actions.showDeepScanSwitch(false); });
}

void ScanControl::connectWorkers()
{
    if (workersConnected)
        return;
    for (const auto& w : workers)
        connectWorker(*w);
    workersConnected = true;
}

void ScanControl::disconnectWorkers()
{
    for (const auto& w : workers) {
        disconnect(w.get(), nullptr, this, nullptr);
        disconnect(w.get(), nullptr, m_view.get(), nullptr);
    }
    workersConnected = false;
}

bool ScanControl::running() const
{
    if (otherRunBusy && otherRunBusy())
        return true;
    return std::any_of(workers.begin(), workers.end(), [](const auto& w) { return w->busy(); });
}

void ScanControl::stopAndWait()
{
    if (!running())
        return;
    GlobalAppInstance().scan.StopRequested = 1;
    for (const auto& w : workers)
        w->waitForRun();
    if (waitForOtherRun)
        waitForOtherRun();
}

void ScanControl::clearFlagsWhenIdle()
{
    if (running())
        return;
    ScanState& scan = GlobalAppInstance().scan;
    scan.ScanInProgress = 0;
    scan.StopRequested = 0;
}

void ScanControl::setRelayInterval(int ms)
{
    m_relayIntervalMs = ms;
    for (const auto& w : workers)
        w->setRelayInterval(ms);
}

const engines::EngineRow* ScanControl::rowFor(const DriveListNode& node)
{
    if (GlobalAppInstance().drives.OpticalSource)
        return engines::rowForOpticalSource();
    if (!node.volume)
        return nullptr;
    // A volume without a recognised file system, quick or deep, goes to the
    // engine that scans those; any other only from a volume node that names
    // its family.
    if (engines::unrecognisedFs(node.volume->fsCode))
        return engines::rowForUnrecognised();
    if (!isScannableVolumeKind(node.kind))
        return nullptr;
    // The CD/DVD scanner reads the optical source, never a disk volume.
    const engines::EngineRow* row = engines::rowForFamily(node.volume->fsFamily);
    return row && !row->readsOpticalSource ? row : nullptr;
}

ScanWorkerThread* ScanControl::workerFor(const DriveListNode& node)
{
    const engines::EngineRow* row = rowFor(node);
    return row ? &workerOf(row->family) : nullptr;
}

DriveListNode* ScanControl::source()
{
    GlobalApp& app = GlobalAppInstance();
    // No source at all, or an optical source (it has no drive caption) that
    // no engine row scans. A volume without a row is refused when its worker
    // is chosen.
    if (!app.drives.CurrentDrive || (app.drives.OpticalSource && !rowFor(*app.drives.CurrentDrive)))
        return nullptr;
    return app.drives.CurrentDrive;
}

bool ScanControl::start(ScanWorkerThread* worker, bool deep)
{
    GlobalApp& app = GlobalAppInstance();
    if (!worker || running() || app.scan.ScanInProgress)
        return false;
    app.scan.ScanTimer = QTime::currentTime();
    app.scan.QuickScanFlag = deep ? 0 : 1;
    app.scan.DeepScanFlag = deep ? 1 : 0;
    return worker->StartScan(deep ? 1 : 0);
}

bool ScanControl::applyStopAnswer(int answer)
{
    // The scan may have ended while the question was open: a stop request
    // then would outlive it and stop the next reader.
    if (answer < 0 || !running())
        return false;
    GlobalAppInstance().scan.StopRequested = answer == 1 ? 1 : 0;
    return true;
}

void ScanControl::askToStop()
{
    m_view->askStop([this](int answer) { applyStopAnswer(answer); });
}

void ScanControl::runArranged()
{
    if (!m_actions.hasResultViews())
        return;
    // The figures the run ended with are on screen before the tree is
    // finished, the panel gives way and the end is reported.
    m_view->drawNow();
    // Batches still waiting are made first, so the tree below is complete.
    m_actions.takeTreeBatches();
    GlobalAppInstance().ui.GraphMode = 2;
    m_actions.showResultsArrangement();
    // The finished tree's found summary, and its marked counters from the
    // store (a scan marks everything it finds), so that Recover and the
    // status line see the marks before the first click.
    m_actions.showFoundCounts(m_actions.resultItemCount());
}

void ScanControl::runTreeReady()
{
    m_actions.takeTreeBatches();
    m_actions.expandFirstItem();
}

void ScanControl::runEnded(bool completed)
{
    // The Stop question still open asks about a scan that has ended: it
    // goes unanswered, and the end below is the only report.
    m_view->closeStopQuestion();
    if (!m_actions.hasResultViews())
        return;
    // A deep scan stopped before it listed anything leaves what the scan
    // before it had found, not an empty window.
    if (!completed && m_actions.resultItemCount() == 0 && m_actions.restoreEarlierResult()) {
        m_actions.showResultsArrangement();
        m_actions.showFoundCounts(m_actions.resultItemCount());
        m_actions.expandFirstItem();
    } else {
        m_actions.dropEarlierResult();
    }
    m_actions.showResultAtScanEnd();
    if (closeAfterRun) {
        // Closing stopped the scan: the worker is past its last report and
        // ends in a moment; then the window closes the way it closes after
        // any scan (with its save or close question).
        closeAfterRun = false;
        for (const auto& w : workers)
            w->waitForRun();
        if (waitForOtherRun)
            waitForOtherRun();
        m_actions.closeLater();
        return;
    }
    if (completed)
        reportCompleted();
    else
        reportAborted();
}

void ScanControl::reportCompleted()
{
    GlobalApp& app = GlobalAppInstance();
    const std::uint64_t items = m_actions.resultItemCount();
    if (items > 0) {
        Summary summary;
        summary.files = app.scan.FoundFileCount;
        summary.folders = items;
        summary.bytes = app.scan.FoundBytes;
        summary.partlyUnreadable = app.scan.PartlyUnreadableCount.load();
        m_actions.showCompletion(summary);
        return;
    }
    m_actions.notice(QCoreApplication::translate("ScanResults", QT_TRANSLATE_NOOP("ScanResults", "No Data Found !")));
    app.scan.ScanInfoPending = 0;
}

void ScanControl::reportAborted()
{
    const bool empty = m_actions.resultItemCount() == 0;
    if (empty)
        m_actions.clearPreview();
    // What could not be read is said after a stop as after the end.
    QString text = QCoreApplication::translate("ScanResults", QT_TRANSLATE_NOOP("ScanResults", "Scan aborted."));
    if (const std::uint32_t unreadable = GlobalAppInstance().scan.PartlyUnreadableCount.load(); unreadable != 0)
        text += u'\n' + ResultViews::partlyUnreadableText(unreadable);
    m_actions.notice(text);
    if (!empty)
        return;   // the results found so far stay
    GlobalAppInstance().scan.ScanInfoPending = 0;
    m_actions.leaveEmptyResult();
}

void ScanControl::resetEngines(const std::function<void()>& familyDone)
{
    const std::vector<std::uint8_t> steps = engines::resetStepFamilies();
    for (const std::uint8_t family : steps) {
        if (ScanEngine* e = engines::engineFor(family))
            e->Reset();
        if (familyDone)
            familyDone();
    }
    for (const engines::EngineRow* row : engines::engineRows()) {
        if (std::find(steps.begin(), steps.end(), row->family) != steps.end() ||
            row != engines::rowForFamily(row->family))
            continue;
        if (ScanEngine* e = row->engine ? row->engine() : nullptr)
            e->Reset();
    }
}

void ScanControl::updateTimes(std::uint64_t value, std::int64_t elapsedSeconds)
{
    updateTimes(progress, value, elapsedSeconds);
}

void ScanControl::updateTimes(Progress& progress, std::uint64_t value, std::int64_t elapsedSeconds)
{
    progress.elapsedText.clear();
    progress.remainingText.clear();
    if (value == 0)
        return;
    progress.elapsedText = durationText(elapsedSeconds, QT_TRANSLATE_NOOP("ScanResults", "elapsed"));
    progress.remainingText =
        durationText(secondsLeft(progress.maximum, value, elapsedSeconds), QT_TRANSLATE_NOOP("ScanResults", "left"));
}

namespace {

// `translated` is the catalogue's numerus form of `source` for `n`; without a
// catalogue of the language (English) it is the source with %n filled in,
// and its "(s)" becomes the English ending.
QString countText(const QString& translated, const char* source, std::int64_t n)
{
    QString english = QString::fromLatin1(source);
    english.replace(QStringLiteral("%n"), QString::number(n));
    if (translated != english)
        return translated;
    return english.replace(QStringLiteral("(s)"), n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString ScanControl::durationText(std::int64_t seconds, const char* tail)
{
    if (seconds <= 0)
        return QString();
    const std::int64_t hours = seconds / 3600, minutes = (seconds % 3600) / 60, rest = seconds % 60;
    QStringList parts;
    if (hours != 0)
        parts << countText(QCoreApplication::translate("Duration", "%n hour(s)", nullptr, int(hours)), "%n hour(s)",
                           hours);
    if (minutes != 0)
        parts << countText(QCoreApplication::translate("Duration", "%n minute(s)", nullptr, int(minutes)),
                           "%n minute(s)", minutes);
    if (rest != 0)
        parts << countText(QCoreApplication::translate("Duration", "%n second(s)", nullptr, int(rest)),
                           "%n second(s)", rest);
    parts << QCoreApplication::translate("ScanResults", tail);
    return parts.join(QLatin1Char(' '));
}

std::int64_t ScanControl::secondsLeft(std::uint64_t maximum, std::uint64_t value, std::int64_t elapsedSeconds)
{
    if (value == 0 || elapsedSeconds <= 0 || value >= maximum)
        return 0;
    const double left = static_cast<double>(maximum - value) / static_cast<double>(value) *
                        static_cast<double>(elapsedSeconds);
    return left >= 9.0e18 ? 0 : static_cast<std::int64_t>(left);
}

} // namespace results
