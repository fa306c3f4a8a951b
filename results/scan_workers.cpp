#include "results/scan_workers.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/size_text.h"
#include "engines/common/scan_engine.h"
#include "engines/common/scan_signal_relay.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device.h"
#include "platform/thread_priority.h"
#include "found/found_entry_store.h"

ScanWorkerThread::ScanWorkerThread(std::uint8_t family, QObject* parent) : QThread(parent), m_family(family)
{
    makeRelay(100);
}

void ScanWorkerThread::setRelayInterval(int ms)
{
    if (!busy())
        makeRelay(ms);
}

void ScanWorkerThread::makeRelay(int intervalMs)
{
    // Made and connected here, on the GUI thread; during a run the engine
    // calls it directly on the worker's thread and its signals cross to this
    // object queued, in the order the engine emitted them.
    m_relay = std::make_unique<ScanSignalRelay>(intervalMs);
    ScanSignalRelay* relay = m_relay.get();
    const auto queued = Qt::QueuedConnection;
    connect(relay, &ScanSignalRelay::SetProgressMaxValueForFile, this, &ScanWorkerThread::SetProgressMaxValueForFile,
            queued);
    connect(relay, &ScanSignalRelay::SetProgressValueForSearching, this,
            &ScanWorkerThread::SetProgressValueForSearching, queued);
    connect(relay, &ScanSignalRelay::ShowProcessInfo, this, &ScanWorkerThread::ShowProcessInfo, queued);
    connect(relay, &ScanSignalRelay::OnStopProcess, this, &ScanWorkerThread::OnStopProcess, queued);
    connect(relay, &ScanSignalRelay::OnSetStatusMsg, this, &ScanWorkerThread::OnSetStatusMsg, queued);
    connect(relay, &ScanSignalRelay::OnResetProgress, this, &ScanWorkerThread::OnResetProgress, queued);
    connect(relay, &ScanSignalRelay::PhaseMsgStart, this, &ScanWorkerThread::PhaseMsgStart, queued);
    connect(relay, &ScanSignalRelay::PhaseMsgEnd, this, &ScanWorkerThread::PhaseMsgEnd, queued);
    connect(relay, &ScanSignalRelay::ShowSwitchToDeepScanMode, this, &ScanWorkerThread::ShowSwitchToDeepScanMode,
            queued);
    connect(relay, &ScanSignalRelay::ShowSwitchToDeepScanModeClose, this,
            &ScanWorkerThread::ShowSwitchToDeepScanModeClose, queued);
}

ScanWorkerThread::~ScanWorkerThread()
{
    waitForRun();
}

void ScanWorkerThread::waitForRun()
{
    wait();
    // The release store at the end of run() pairs with this acquire load:
    // what the run wrote is visible here, also to tools that do not see
    // QThread's own synchronisation.
    (void)busy();
}

ScanEngine* ScanWorkerThread::engine() const
{
    if (m_engine)
        return m_engine;
    const engines::EngineRow* row = engines::rowForFamily(m_family);
    return row && row->engine ? row->engine() : nullptr;
}

bool ScanWorkerThread::StartScan(std::uint8_t deep)
{
    if (busy() || !engine())
        return false;
    // A thread whose run has ended may still be finishing for a moment.
    wait();
    m_deepMode = deep;
    m_busy.store(true, std::memory_order_release);
    start(QThread::LowPriority);
    return true;
}

void ScanWorkerThread::RunDeepScan(ScanEngine& engine, bool image)
{
    engine.Reset();
    engine.Init();
    engine.AttachSource(image);
    GlobalAppInstance().scan.SignatureSearchEnabled = 1;
    Q_EMIT OnStopProcess(1);
    engine.DeepScan();
}

void ScanWorkerThread::run()
{
    // Pairs with the release store in StartScan: everything the GUI thread
    // prepared before the start is visible to this run.
    (void)busy();
    // Below the GUI thread, above the preview worker.
    platform::LowerCurrentThreadPriority(kScanWorkerNiceSteps);
    GlobalApp& app = GlobalAppInstance();
    app.scan.ScanInProgress = 1;
    std::shared_ptr<FoundEntryStore> store = app.store.FoundEntries;
    ScanEngine* scanner = engine();
    // Every read of this run that fails lands in the run's own record.
    app.scan.Unreadable->clear();
    const UnreadableRangeScope unreadable(app.scan.Unreadable.get());
    if (!app.scan.StopRequested && scanner && store) {
        m_relay->attach(scanner);
        scanner->setSink(store.get());
        const bool image = app.drives.ImageSourceActive != 0;
        if (m_deepMode)
            RunDeepScan(*scanner, image);
        else
            RunQuickScan(*scanner, image);
        scanner->EndPhaseFigure();
        m_relay->flush();
        m_relay->detach();
    }
    // The tree operations still queued go out before the end report, so
    // the tree is complete when the window shows the result.
    if (store)
        store->flushPending();
    // The run's cached descriptors on its source go: a finished scan keeps
    // no device open (a loop device detached now is freed). What the window
    // reads later opens the source again.
    platform::blockDevices().invalidate();
    const QString summary = FormatFoundSummary(app.scan.FoundBytes, app.scan.FoundFileCount, app.scan.FoundFolderCount);
    Q_EMIT HideMacFileSysWidget(summary);
    Q_EMIT SetExpandedTree();
    Q_EMIT ShowRootChildItems(app.scan.StopRequested == 0);
    // Stop first: a Stop answered now finds no scan in progress.
    app.scan.ScanInProgress = 0;
    app.scan.StopRequested = 0;
    m_busy.store(false, std::memory_order_release);
}

void ScanWorkerThread::RunQuickScan(ScanEngine& engine, bool image)
{
    const engines::EngineRow* row = engines::rowForFamily(m_family);
    switch (row ? row->quickOrder : engines::QuickScanOrder::InitAttachStopScan) {
    case engines::QuickScanOrder::InitAttachStopScan:
        engine.Init();
        engine.AttachSource(image);
        Q_EMIT OnStopProcess(1);
        break;
    case engines::QuickScanOrder::StopAttachScan:
        Q_EMIT OnStopProcess(1);
        engine.AttachSource(image);
        break;
    case engines::QuickScanOrder::AttachStopScan:
        engine.AttachSource(image);
        Q_EMIT OnStopProcess(1);
        break;
    }
    engine.QuickScan();
}

// ---------------------------------------------------------------------------

QNTFSThread::QNTFSThread(QObject* parent) : ScanWorkerThread(engines::familyOf(engines::Kind::Ntfs), parent)
{
    GlobalAppInstance().scan.StopRequested = 0;
}

QFileSysThread::QFileSysThread(QObject* parent) : ScanWorkerThread(engines::familyOf(engines::Kind::Fat), parent) {}

QLinuxFileSysThread::QLinuxFileSysThread(QObject* parent)
    : ScanWorkerThread(engines::familyOf(engines::Kind::Ext), parent)
{
}

QExFatThread::QExFatThread(QObject* parent) : ScanWorkerThread(engines::familyOf(engines::Kind::ExFat), parent)
{
    GlobalAppInstance().scan.StopRequested = 0;
}

ThreadMacFileSys::ThreadMacFileSys(QObject* parent)
    : ScanWorkerThread(engines::familyOf(engines::Kind::HfsPlus), parent)
{
}

ThreadMacFileSys::ThreadMacFileSys(std::uint8_t family, QObject* parent) : ScanWorkerThread(family, parent) {}

QCDDVDScanThread::QCDDVDScanThread(QObject* parent)
    : ScanWorkerThread(engines::familyOf(engines::Kind::Optical), parent)
{
}
