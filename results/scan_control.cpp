#include "results/scan_control.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"

#include <QCoreApplication>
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

ScanControl::ScanControl(Actions& actions) : m_actions(actions) {}

ScanControl::~ScanControl()
{
    stopAndWait();
}

ScanWorkerThread& ScanControl::workerOf(std::uint8_t family)
{
    for (const auto& w : workers)
        if (w->family() == family)
            return *w;
    workers.push_back(std::make_unique<ScanWorkerThread>(family));
    ScanWorkerThread& worker = *workers.back();
    if (workersConnected) {
        m_actions.connectWorker(worker);
        worker.setRelayInterval(m_relayIntervalMs);
    }
    return worker;
}

bool ScanControl::running() const
{
    return std::any_of(workers.begin(), workers.end(), [](const auto& w) { return w->busy(); });
}

void ScanControl::stopAndWait()
{
    if (!running())
        return;
    GlobalAppInstance().scan.StopRequested = 1;
    for (const auto& w : workers)
        w->waitForRun();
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
        return engines::rowForFamily(kFamilyOptical);
    if (!node.volume)
        return nullptr;
    // A volume without a recognised file system, quick or deep, goes to the
    // engine that scans those; any other only from a volume node that names
    // its family.
    if (node.volume->fsCode == kFsRaw)
        return engines::rowForVolume(kFsRaw, kFamilyUndecided);
    if (!isScannableVolumeKind(node.kind))
        return nullptr;
    return engines::rowForFamily(node.volume->fsFamily);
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

void ScanControl::resetEngines(const std::function<void()>& familyDone)
{
    const std::uint8_t steps[] = {kFamilyFat, kFamilyExFat, kFamilyExt, kFamilyHfsPlus, kFamilyNtfs};
    for (const std::uint8_t family : steps) {
        const engines::EngineRow* row = engines::rowForFamily(family);
        if (ScanEngine* e = row && row->engine ? row->engine() : nullptr)
            e->Reset();
        if (familyDone)
            familyDone();
    }
    for (const engines::EngineRow* row : engines::engineRows()) {
        if (std::find(std::begin(steps), std::end(steps), row->family) != std::end(steps) ||
            row != engines::rowForFamily(row->family))
            continue;
        if (ScanEngine* e = row->engine ? row->engine() : nullptr)
            e->Reset();
    }
}

void ScanControl::updateTimes(std::uint64_t value, std::int64_t elapsedSeconds)
{
    progress.elapsedText.clear();
    progress.remainingText.clear();
    if (value == 0)
        return;
    progress.elapsedText = durationText(elapsedSeconds, QT_TRANSLATE_NOOP("ScanResults", "elapsed"));
    progress.remainingText =
        durationText(secondsLeft(progress.maximum, value, elapsedSeconds), QT_TRANSLATE_NOOP("ScanResults", "left"));
}

QString ScanControl::durationText(std::int64_t seconds, const char* tail)
{
    if (seconds <= 0)
        return QString();
    const std::int64_t parts[3] = {seconds / 3600, (seconds % 3600) / 60, seconds % 60};
    const char* words[3] = {QT_TRANSLATE_NOOP("ScanResults", "hours"), QT_TRANSLATE_NOOP("ScanResults", "minutes"),
                            QT_TRANSLATE_NOOP("ScanResults", "seconds")};
    QString text;
    for (int i = 0; i < 3; ++i)
        if (parts[i] != 0)
            text += QString::number(parts[i]) + u' ' + QCoreApplication::translate("ScanResults", words[i]) + u' ';
    return text + QCoreApplication::translate("ScanResults", tail);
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
