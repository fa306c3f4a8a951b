#include "results/file_icons.h"
#include "results/scan_results.h"
#include "results/scan_info_window.h"
#include "results/player_window.h"
#include "results/scan_progress_view.h"
#include "results/search_box.h"
#include "results/type_view.h"
#include "results/preview_extraction.h"
#include "results/preview_thread.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/size_text.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device.h"
#include "platform/settings_store.h"
#include "found/found_entry_store.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/scan_info_fill.h"
#include "scaninfo/source_image.h"
#include "saving/saving_thread.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"
#include "widgets/release_later.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMovie>
#include <QPushButton>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {

qint64 msecsSince(const QTime& start)
{
    if (!start.isValid())
        return 0;
    qint64 ms = start.msecsTo(QTime::currentTime());
    if (ms < 0)
        ms += 24LL * 3600 * 1000;   // the scan went past midnight
    return ms;
}

} // namespace

// What the end of a run changes in this window, for the scan control.
class ScanResults::ScanControlLink : public results::ScanControl::Actions {
public:
    explicit ScanControlLink(ScanResults& window) : w(window) {}

    bool hasResultViews() const override { return w.panes().leftTree() && w.panes().fileList(); }
    void takeTreeBatches() override
    {
        if (w.m_filler)
            w.m_filler->OnTreeBatchesReady();
    }
    void showResultsArrangement() override { w.ShowResultsArrangement(); }
    std::uint64_t resultItemCount() const override
    {
        std::uint64_t items = 0;
        if (w.panes().leftTree())
            for (QTreeWidgetItemIterator it(w.panes().leftTree()); *it; ++it)
                ++items;
        return items;
    }
    void showFoundCounts(std::uint64_t items) override
    {
        GlobalApp& app = GlobalAppInstance();
        app.ui.ViewTexts[UiState::TreeFoundText] = results::ResultViews::foundSummaryText(app.scan.FoundFileCount, items, app.scan.FoundBytes);
        w.resultViews().loadViewCounters(static_cast<std::uint32_t>(items));
        w.UpdateStatusText();
    }
    void expandFirstItem() override { w.resultViews().expandOnlyTheFirstItem(); }
    void showResultAtScanEnd() override { w.resultViews().showResultAtScanEnd(); }
    void closeLater() override
    {
        ScanResults* window = &w;
        QTimer::singleShot(0, window, [window] { window->close(); });
    }
    void showCompletion(const results::ScanControl::Summary& summary) override
    {
        // The dialog goes with its Close button (it has no parent).
        auto* dlg = new MsgInfoDlg(nullptr);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->SetDeepScanHint(GlobalAppInstance().scan.DeepScanFlag != 0);
        // Entries flagged as partly unreadable are counted after the totals.
        dlg->SetSummary(summary.files, summary.folders, results::listSizeText(static_cast<qint64>(summary.bytes)),
                        summary.partlyUnreadable != 0 ? results::ResultViews::partlyUnreadableText(summary.partlyUnreadable) : QString());
        dlg->setWindowModality(Qt::ApplicationModal);
        w.m_completionDialog = dlg;
        dlg->show();
    }
    void notice(const QString& text) override { w.seams().showNotice(text); }
    void clearPreview() override
    {
        if (QLabel* label = w.previewPane().label())
            label->clear();
    }
    void leaveEmptyResult() override
    {
        w.selectedPreview().deleteTempFiles();
        w.hide();
        // A window showing a saved scan goes back to the resume page, the
        // only page connected to it.
        if (w.m_session.resultSessionFlag)
            Q_EMIT w.OnGoResultBack();
        else
            Q_EMIT w.OnGoBack();
    }
    void showDeepScanSwitch(bool open) override
    {
        open ? w.OnSwitchToDeepScanMode() : w.OnSwitchToDeepScanModeClose();
    }
    bool restoreEarlierResult() override { return w.RestoreEarlierResult(); }
    void dropEarlierResult() override { w.m_earlierResult.reset(); }

private:
    ScanResults& w;
};

struct ScanResults::EarlierResult {
    // Holds the entries while the deep scan fills the window's store.
    std::shared_ptr<FoundEntryStore> entries;
    // What the engine needs to read the entries' files again.
    scaninfo::ScanInfoFile engineState;
    std::uint8_t family = 0;
    std::uint64_t foundBytes = 0;
    std::uint32_t foundFiles = 0, foundFolders = 0, foundEntries = 0, treeFiles = 0, partlyUnreadable = 0;
    // The ranges the scan could not read.
    UnreadableRanges unreadable;
    // The folder tree as the tree view showed it, marks included.
    QTreeWidget tree;
};

ScanResults::ScanResults(QWidget* parent)
    : QMainWindow(parent), m_scanLink(std::make_unique<ScanControlLink>(*this)),
      m_scanControl(std::make_unique<results::ScanControl>(*m_scanLink)),
      m_recoveryStartActions(RecoveryStartActionsFor(*this)),
      m_recoveryStart(std::make_unique<results::RecoveryStart>(GlobalAppInstance(), *m_recoveryStartActions))
{
    m_selectedPreview = std::make_unique<results::SelectedPreview>(results::SelectedPreview::Parts{
        m_previewPane, m_panes, m_windowFrame, this, [this] { return m_store.get(); },
        [this](std::uint32_t id, std::uint8_t fsCode) {
            return results::ResultViews::parentIdOfEntry(*m_store, id, kAttrFile, fsCode);
        }});
    // The workers of the NTFS, FAT and exFAT families come with the window.
    ntfsScanThread();
    fatScanThread();
    exFatScanThread();
    GlobalApp& app = GlobalAppInstance();
    // A new window starts without a stop request of an earlier scan.
    app.scan.StopRequested = 0;
    m_switchToDeepScanDialog = std::make_unique<SwitchToDeepScanDialog>();
    if (!app.store.FoundEntries)
        app.store.FoundEntries = FoundEntryStore::of(app);
    m_store = app.store.FoundEntries;
    app.pages.ResultWindowInstance = this;
    app.scan.DocumentPreviewBusy = 0;

    m_seams.showNotice = [](const QString& text) { ShowSmallMessage(text, 2); };
    m_seams.elapsedMs = [&app] { return msecsSince(app.scan.ScanTimer); };
    m_seams.endApplication = &results::WindowLeaving::endApplicationNow;
    m_seams.reloadDriveList = &results::WindowLeaving::reloadDriveListNow;
    // The seams above may be replaced later: the progress view calls them
    // through the window.
    results::ScanProgressView& progressView = m_scanControl->view();
    progressView.elapsedMs = [this] { return m_seams.elapsedMs(); };
    // The Stop question comes while the scan runs: unless a test answers
    // through runQuestion, it is opened without waiting (kept for the next
    // Stop) and answered from its result.
    progressView.openQuestion = [this](ExtendedMessageDlg* dlg, std::function<void(bool)> closed) {
        askQuestion(dlg, m_seams.runQuestion, std::move(closed), AfterClose::Keep);
    };

    setFixedSize(ui::scaled(880), ui::scaled(620));
    ResetScanState();
    BuildInterface();
    typeview::InstallTypeViewBuilders(*this);
    m_filler = std::make_unique<ResultTreeFiller>(m_store, *this, app.ui.DpiScale);
    connect(m_filler.get(), &ResultTreeFiller::expandRequested, this,
            [this](ulong folderId) { resultViews().expandTreeItem(static_cast<std::uint32_t>(folderId)); });
    ConnectSignals();
    InstallMarkingAndSearch();
    m_previewPane.installRunningPreview(m_store.get(), this);
    connect(m_previewPane.previewSwitch(), &PreviewSwitch::toggled, this, &ScanResults::OnSetSliderImage);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(tr("Quorvex Data Recovery"));
    app.ui.ResultWindowGeometry = geometry();
    if (app.ui.ResultWindowMaximized)
        SetMaximized(true);
}

ScanResults::~ScanResults()
{
    // The engines are shared by the process: a worker still running must
    // have returned before the window (and its workers) go.
    StopAndWaitForScan();
    // No photo of a later scan reaches this window's worker; a preview
    // being made ends before the window goes.
    m_previewPane.closeRunningPreview();
    // A saving pass ends (answered "abort") while its answerer still exists.
    m_recoveryStart->endPass();
    m_recoveryStart->thread.reset();
    // The player lets go of its file, and no preview copy outlives the window.
    m_selectedPreview->deleteTempFiles();
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.ResultWindowInstance == this)
        app.pages.ResultWindowInstance = nullptr;
    if (app.pages.ResultWindow.get() == this)
        app.pages.ResultWindow.reset();
    m_filler.reset();
    // The file-type icons were fetched for this window's lists.
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
}

void ScanResults::setRelayInterval(int ms)
{
    m_relayIntervalMs = ms;
    m_scanControl->setRelayInterval(ms);
}

ScanWorkerThread& ScanResults::workerOf(std::uint8_t family)
{
    return m_scanControl->workerOf(family);
}

ScanWorkerThread& ScanResults::ntfsScanThread()
{
    return workerOf(engines::familyOf(engines::Kind::Ntfs));
}

ScanWorkerThread& ScanResults::fatScanThread()
{
    return workerOf(engines::familyOf(engines::Kind::Fat));
}

ScanWorkerThread& ScanResults::exFatScanThread()
{
    return workerOf(engines::familyOf(engines::Kind::ExFat));
}

std::uint64_t ScanResults::progressMaximum() const
{
    return m_scanControl->progress.maximum;
}

MsgInfoDlg* ScanResults::completionDialog() const
{
    return m_completionDialog.data();
}

bool ScanResults::scanRunning() const
{
    return m_scanControl->running();
}

void ScanResults::StopAndWaitForScan()
{
    m_scanControl->stopAndWait();
}

// ---------------------------------------------------------------------------
// Per-scan housekeeping

void ScanResults::ResetScanState()
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.FoundBytes = 0;
    app.scan.FoundFileCount = 0;
    app.scan.FoundFolderCount = 0;
    app.scan.FoundEntryCount = 0;
    app.scan.PartlyUnreadableCount = 0;
    app.scan.TreeFileCount = 0;
    m_scanControl->clearFlagsWhenIdle();
    app.scan.PreviewInProgress = 0;
    app.scan.ListLoadInProgress = 0;
    app.scan.ListFillInProgress = 0;
    app.scan.ResultRootCreated = 0;
    app.ui.ResultViewMode = 1;
    m_session.resetForScan();
    m_scanControl->progress.maximum = 0;
    m_scanControl->progress.elapsedText.clear();
    m_scanControl->progress.remainingText.clear();
    app.scan.SaveScanState = 0;
    if (m_store && !scanRunning())
        m_store->resetScanState();
}

void ScanResults::ClearViewsForScan()
{
    GlobalApp& app = GlobalAppInstance();
    m_scanControl->clearFlagsWhenIdle();
    app.scan.ScanFromScanInfo = 0;
    // The left tree's items belong to the filler: it forgets them as it
    // clears the tree.
    CancelMarkingWork();
    ForgetTreeItems();
    if (m_listFill)
        m_listFill->cancel();
    // A document preview's copy reads through the engines the scan resets.
    if (m_selectedPreview)
        m_selectedPreview->extraction().documents().cancelAndWaitForReads();
    for (QTreeWidget* t :
         {static_cast<QTreeWidget*>(m_panes.fileList()), m_panes.storedTypeView(), m_panes.storedDeletedView()})
        if (t)
            t->clear();
    if (m_panes.statusLabel())
        m_panes.statusLabel()->clear();
    for (QPushButton* b : {m_panes.treeViewButton(), m_panes.fileTypeButton(), m_panes.deletedListButton()}) {
        if (b) {
            b->setEnabled(false);
            b->setChecked(false);
        }
    }
    const results::WindowFrame& frame = m_windowFrame;
    for (QPushButton* b : {frame.aboutButton(), frame.preferencesButton(), frame.resumeRecoveryButton(),
                           frame.backButton(), frame.homeButton(), m_panes.recoverButton()})
        if (b)
            b->setEnabled(false);
    if (m_windowFrame.labServicesButton() && app.ui.LabServiceEnabled)
        m_windowFrame.labServicesButton()->setEnabled(false);
    if (m_panes.leftTree())
        m_panes.leftTree()->setFocusPolicy(Qt::NoFocus);
    if (m_panes.fileList())
        m_panes.fileList()->setFocusPolicy(Qt::NoFocus);
}

void ScanResults::ForgetTreeItems()
{
    if (!m_filler)
        return;
    TreeBatch batch;
    TreeOp reset;
    reset.kind = TreeOp::Reset;
    batch.ops.push_back(reset);
    m_filler->applyBatch(batch);
}

void ScanResults::ReleaseStore()
{
    // Nothing that shows an entry may outlive it: the views go first, then
    // the store is released in one step, with no event processed between.
    CancelMarkingWork();
    if (m_listFill)
        m_listFill->cancel();
    if (m_panes.fileList())
        m_panes.fileList()->clear();
    ForgetTreeItems();
    m_store->release();
    m_store->flushPending();
    // Batches made before the release (and its own Reset) are dropped now,
    // while no worker runs, so none reaches the next scan's tree.
    for (const TreeBatchPtr& b : m_store->takeTreeBatches())
        if (m_filler)
            m_filler->applyBatch(*b);
}

void ScanResults::ShowScanningState()
{
    GlobalApp& app = GlobalAppInstance();
    m_bottomBar.showScanning();
    for (QWidget* w : {static_cast<QWidget*>(m_panes.recoverButton()), static_cast<QWidget*>(m_panes.deepScanButton()),
                       m_panes.searchBox()})
        w->hide();
    // No worker runs yet: the global text may be set here.
    app.ui.GraphMode = 2;
    app.scan.PhaseText = tr("Phase 1 of 1");
    m_scanControl->progress.phaseText = app.scan.PhaseText;
    m_progressPanel.showScanning(app.scan.PhaseText);
    m_panes.fileList()->hide();
}

void ScanResults::ShowScanningTexts()
{
    QLabel* preview = m_previewPane.label();
    preview->setAlignment(Qt::AlignCenter);
    preview->setText(tr("Scanning in Progress..."));
    preview->setFont(QFont(QStringLiteral("Segoe UI"), 18));
    results::ScanProgressView::setElidedText(m_progressPanel.scanningStatusValue(), tr("Scanning under progress, please wait..."));
    results::ScanProgressView::setElidedText(m_progressPanel.filesFoundValue(), tr("Scanning for files & folders..."));
    m_progressPanel.timeElapsedValue()->setText(tr("Calculating..."));
    m_progressPanel.timeLeftValue()->setText(tr("Calculating..."));
}

bool ScanResults::PreviewDuringScanning()
{
    return platform::settingAsBool(platform::settings().userValue(QStringLiteral("ShowPreviewDuringScanning")));
}

void ScanResults::PrepareScanView()
{
    GlobalApp& app = GlobalAppInstance();
    ResetScanState();
    // A fresh window starts from an empty store and engines without the
    // tables of the previous scan (also one that was stopped or abandoned):
    // they are released here, while no worker runs.
    ReleaseEngines(CleanUpReport::Silent);
    ClearViewsForScan();
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
    ShowScanningState();
    for (QTreeWidget* t : {m_panes.storedTreeView(), m_panes.storedTypeView(), m_panes.storedDeletedView()})
        t->clear();
    m_panes.statusLabel()->clear();
    ShowScanningTexts();
    ApplyScanLayout(PreviewDuringScanning());
    m_progressPanel.lookingInValue()->clear();
    QPreviewThread* worker = m_previewPane.runningPreview();
    worker->setConvertPreview(
        platform::settingAsBool(platform::settings().userValue(QStringLiteral("ConvertPreview"))));
    worker->setPictureScale(app.ui.DpiScale);
}

void ScanResults::PrepareDeepScanView()
{
    GlobalApp& app = GlobalAppInstance();
    ResetScanState();
    Q_EMIT CleanListProgress(4);
    ClearViewsForScan();
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
    Q_EMIT CleanListProgress(5);
    ShowScanningState();
    ShowScanningTexts();
    m_progressPanel.lookingInValue()->clear();
    SetScanInfoText(tr("Software is looking for your recoverable files."),
                    tr("This may take some time depending on the size and condition of your storage media."));
    m_progressPanel.scanInfoLabel()->show();
    m_panes.rightPaneLayout()->setRowStretch(4, 1);
    m_panes.rightPaneLayout()->setRowStretch(7, 1);
    ApplyScanLayout(PreviewDuringScanning());
    app.scan.ScanTimer = QTime::currentTime();
    // The text searched in the quick scan's result means nothing in the
    // deep scan's: the box starts empty, ready for typing.
    if (CustomSearchWidget* box = searchWidget())
        box->OnClearSearchBox();
}

void ScanResults::DeleteChildWidgets()
{
    // What the workers and the filler still send must find no widget.
    for (const auto& w : m_scanControl->workers)
        disconnect(w.get(), nullptr, this, nullptr);
    m_scanControl->disconnectWorkers();
    m_previewPane.disconnectRunningPreview();
    if (QPreviewThread* worker = m_previewPane.runningPreview())
        disconnect(worker, nullptr, this, nullptr);
    m_scanControl->view().setWidgets({});
    CancelMarkingWork();
    m_filler.reset();
    // The player lets go of its file, and no copy outlives the window.
    m_selectedPreview->deleteTempFiles();
    m_windowFrame.release();
    m_previewPane.release();
    m_panes.release();
    m_bottomBar.release();
    m_progressPanel.release();
}

// ---------------------------------------------------------------------------
// Starting a scan

QString ScanResults::SourceCaptionOf(const DriveListNode& node)
{
    switch (node.kind) {
    case kImageFixedDisk:
    case kImageVolume:
    case kImageRemovableDisk:
        return node.imagePath;
    case kImageInnerVolume:
        return node.name;
    case kVolume: case kLostVolumeQuick: case kLostVolumeDeep: case kImageLostVolumeQuick:
    case kImageLostVolumeDeep: case kRaidVolume: case kReaderVolume18: case kReaderVolume19:
    case kExtPartition: case kMacVolume:
        if (!node.volume)
            return QString();
        return node.volume->label + QStringLiteral(" (") + QString(node.volume->rootPath).remove(u'\\') +
               QStringLiteral(")");
    default:
        return QString();
    }
}

const engines::EngineRow* ScanResults::ScanRowFor(const DriveListNode& node)
{
    return results::ScanControl::rowFor(node);
}

ScanWorkerThread* ScanResults::WorkerFor(const DriveListNode& node)
{
    return m_scanControl->workerFor(node);
}

void ScanResults::ShowCaption(const QString& caption)
{
    m_session.sourceCaption = caption;
    results::ScanProgressView::setElidedText(m_progressPanel.lookingInValue(), caption);
}

void ScanResults::StartWorker(ScanWorkerThread* worker, bool deep)
{
    if (!m_scanControl->start(worker, deep))
        ReportNotScannable();
}

void ScanResults::ReportNotScannable()
{
    // A start that runs no worker would leave the window "scanning" for
    // ever with its ways out disabled: say so and go back instead.
    m_seams.showNotice(tr("This source cannot be scanned."));
    hide();
    Q_EMIT ScanNotStarted();
    Q_EMIT OnGoBack();
}

DriveListNode* ScanResults::ScanSource()
{
    // A volume without an engine row is refused when its worker is chosen,
    // after its caption is shown.
    DriveListNode* node = results::ScanControl::source();
    if (!node)
        ReportNotScannable();
    return node;
}

void ScanResults::ShowDriveCaption(const DriveListNode& node)
{
    const QString caption = SourceCaptionOf(node);
    if (!caption.isEmpty())
        ShowCaption(caption);
}

void ScanResults::StartOpticalScan()
{
    GlobalApp& app = GlobalAppInstance();
    const CCDInfo* info = app.drives.OpticalDriveInfo;
    if (!info || !info->CurrentNode)
        return;
    ShowCaption(app.scan.LocationMode == 3 ? app.scan.ChosenFolderPath : FoundEntryStore::opticalRootCaption(app));
    const engines::EngineRow* row = engines::rowForOpticalSource();
    if (!row || !row->make || !row->use || workerOf(row->family).busy()) {
        ReportNotScannable();
        return;
    }
    ScanWorkerThread& worker = workerOf(row->family);
    // A fresh scanner per scan; the previous one goes once its events are
    // done (nothing reads through it while no worker runs).
    if (ScanEngine* previous = row->engine ? row->engine() : nullptr) {
        row->use(nullptr);
        previous->deleteLater();
    }
    row->use(row->make().release());
    StartWorker(&worker, true);
}

void ScanResults::StartSourceScan()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.drives.OpticalSource) {
        StartOpticalScan();
        return;
    }
    DriveListNode* node = ScanSource();
    if (!node)
        return;
    switch (app.scan.LocationMode) {
    case 2: ShowCaption(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); break;
    case 1: ShowCaption(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); break;
    case 3: ShowCaption(app.scan.ChosenFolderPath); break;
    default: ShowDriveCaption(*node);
    }
    StartWorker(WorkerFor(*node), false);
}

void ScanResults::StartSourceDeepScan()
{
    if (GlobalAppInstance().drives.OpticalSource) {
        StartOpticalScan();
        return;
    }
    DriveListNode* node = ScanSource();
    if (!node)
        return;
    m_panes.deepScanButton()->setEnabled(false);
    ShowDriveCaption(*node);
    StartWorker(WorkerFor(*node), true);
}

void ScanResults::OnDeepScan()
{
    GlobalApp& app = GlobalAppInstance();
    DriveListNode* node = app.drives.CurrentDrive;
    if (app.drives.OpticalSource || !node || scanRunning() || app.scan.ScanInProgress ||
        app.scan.ListFillInProgress)
        return;
    m_panes.deepScanButton()->setEnabled(false);
    PutResultAside();
    if (!ReleaseScanEnginesForDeepScan())
        return;
    app.scan.QuickScanFlag = 0;
    app.scan.DeepScanFlag = 1;
    PrepareDeepScanView();
    Q_EMIT CleanListProgress(6);
    Q_EMIT CleanListFinished();
    ShowDriveCaption(*node);
    StartWorker(WorkerFor(*node), true);
}

void ScanResults::PutResultAside()
{
    m_earlierResult.reset();
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    const engines::EngineRow* row = node ? ScanRowFor(*node) : nullptr;
    ScanEngine* engine = row && row->engine ? row->engine() : nullptr;
    if (!engine || !app.drives.list || !m_panes.storedTreeView() || m_store->size() == 0 || scanRunning())
        return;
    auto kept = std::make_unique<EarlierResult>();
    // A family whose engine keeps no state it could be given back is not
    // put aside: its result is released as before.
    if (!scaninfo::CaptureEngineState(*engine, kept->engineState, nullptr))
        return;
    scaninfo::FillScanInfoIdentity(kept->engineState.header, *app.drives.list, node);
    kept->engineState.header.SourceImage = scaninfo::SourceImageOf(*node);
    // The source is the one the engine read a moment ago: it is not looked
    // for again among the disks.
    kept->engineState.header.SkipDiskMatch = 1;
    kept->family = row->family;
    kept->foundBytes = app.scan.FoundBytes;
    kept->foundFiles = app.scan.FoundFileCount;
    kept->foundFolders = app.scan.FoundFolderCount;
    kept->foundEntries = app.scan.FoundEntryCount;
    kept->treeFiles = app.scan.TreeFileCount;
    kept->partlyUnreadable = app.scan.PartlyUnreadableCount;
    kept->unreadable = *app.scan.Unreadable;
    // The tree view's copy is brought up to date when the tree view shows.
    if (app.ui.ResultViewMode == 1)
        resultViews().storeTreeView();
    kept->tree.setColumnCount(m_panes.storedTreeView()->columnCount());
    for (int i = 0; i < m_panes.storedTreeView()->topLevelItemCount(); ++i)
        kept->tree.addTopLevelItem(m_panes.storedTreeView()->topLevelItem(i)->clone());
    kept->entries = std::make_shared<FoundEntryStore>(app);
    m_store->swapContents(*kept->entries);
    m_earlierResult = std::move(kept);
}

bool ScanResults::RestoreEarlierResult()
{
    std::unique_ptr<EarlierResult> kept = std::move(m_earlierResult);
    if (!kept || !m_panes.leftTree() || !m_panes.storedTreeView())
        return false;
    // The run has sent its end: its worker returns in a moment.
    for (const auto& w : m_scanControl->workers)
        w->waitForRun();
    const engines::EngineRow* row = engines::rowForFamily(kept->family);
    ScanEngine* engine = row && row->engine ? row->engine() : nullptr;
    if (!engine)
        return false;
    GlobalApp& app = GlobalAppInstance();
    engine->Reset();
    const std::uint8_t started = app.scan.EngineStarted.load();
    const bool restored = scaninfo::RestoreEngineState(*engine, kept->engineState, nullptr);
    app.scan.EngineStarted = started;
    if (!restored) {
        engine->Reset();
        return false;
    }
    // Whatever the stopped run left in the store (no item shows it) goes.
    ReleaseStore();
    m_store->swapContents(*kept->entries);
    for (const TreeBatchPtr& b : m_store->takeTreeBatches())
        m_filler->applyBatch(*b);
    m_panes.leftTree()->clear();
    m_panes.storedTreeView()->clear();
    for (int i = 0; i < kept->tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = kept->tree.topLevelItem(i);
        m_panes.leftTree()->addTopLevelItem(item->clone());
        m_panes.storedTreeView()->addTopLevelItem(item->clone());
    }
    app.scan.FoundBytes = kept->foundBytes;
    app.scan.FoundFileCount = kept->foundFiles;
    app.scan.FoundFolderCount = kept->foundFolders;
    app.scan.FoundEntryCount = kept->foundEntries;
    app.scan.TreeFileCount = kept->treeFiles;
    app.scan.PartlyUnreadableCount = kept->partlyUnreadable;
    *app.scan.Unreadable = kept->unreadable;
    // The window is the quick scan's again, and offers the deep scan.
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    app.ui.ResultViewMode = 1;
    return true;
}

bool ScanResults::ReleaseScanEngines()
{
    return ReleaseEngines(CleanUpReport::Full);
}

bool ScanResults::ReleaseScanEnginesForDeepScan()
{
    // OnDeepScan reports the end of the clean-up itself, after the view.
    return ReleaseEngines(CleanUpReport::WithoutEnd);
}

bool ScanResults::ReleaseEngines(CleanUpReport report)
{
    GlobalApp& app = GlobalAppInstance();
    if (scanRunning() || app.scan.ScanInProgress)
        return false;
    const bool loud = report != CleanUpReport::Silent;
    const std::size_t n = m_store->size();
    if (loud)
        Q_EMIT CleanListStarted(static_cast<ulong>(n));
    ReleaseStore();
    // The store goes in one step; the progress marks keep the clean-up
    // dialog's count.
    for (std::size_t i = 0; loud && i < n; i += 50)
        Q_EMIT CleanListProgress(static_cast<ulong>(i));
    std::size_t counter = n;
    results::ScanControl::resetEngines([&] {
        ++counter;
        if (loud)
            Q_EMIT CleanListProgress(static_cast<ulong>(counter));
    });
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
    for (auto& table : app.store.TypeFolderTables)
        table.clear();
    // Previews and recoveries opened the source again: with the engines
    // released nothing reads it any more, and no descriptor stays on it.
    platform::blockDevices().invalidate();
    if (report == CleanUpReport::Full)
        Q_EMIT CleanListFinished();
    return true;
}

void ScanResults::EmitShowSwitchToDeepScanMode()
{
    Q_EMIT ShowSwitchToDeepScanMode();
}

void ScanResults::EmitShowSwitchToDeepScanModeClose()
{
    Q_EMIT ShowSwitchToDeepScanModeClose();
}

void ScanResults::OnSwitchToDeepScanMode()
{
    m_switchToDeepScanDialog->setModal(false);
    m_switchToDeepScanDialog->show();
    m_switchToDeepScanDialog->StartAnimation();
}

void ScanResults::OnSwitchToDeepScanModeClose()
{
    m_switchToDeepScanDialog->StopAnimation();
    m_switchToDeepScanDialog->close();
}

// ---------------------------------------------------------------------------
// Progress, phases and times

void ScanResults::SetScanInfoText(const QString& heading, const QString& detail)
{
    if (m_progressPanel.scanInfoLabel())
        m_progressPanel.scanInfoLabel()->setText(results::ScanProgressView::scanInfoText(heading, detail));
}

results::ScanProgressView::Widgets ScanResults::ProgressWidgets() const
{
    results::ScanProgressView::Widgets v;
    m_progressPanel.fill(v);
    v.stop = m_bottomBar.stopButton();
    return v;
}

// The progress slots are the scan control's view; these are their names on
// the window.
void ScanResults::SetMaxProgress_NTFS(ulong maximum)
{
    m_scanControl->view().setMaximum(maximum);
}

void ScanResults::ResetProgress(QString phaseText)
{
    m_scanControl->view().resetPhase(std::move(phaseText));
}

void ScanResults::SetSearchFoldersProgress_NTFS(ulong value)
{
    m_scanControl->view().setValue(value);
}

void ScanResults::ProcessInfo(QString text)
{
    m_scanControl->view().showActivity(std::move(text));
}

void ScanResults::OnScanFileStatus(QString text)
{
    m_scanControl->view().showActivity(std::move(text));
}

void ScanResults::SetStatusMsg_NTFS(bool)
{
    m_scanControl->view().showFoundCounts();
}

void ScanResults::StopProcessNTFS(int enable)
{
    m_scanControl->view().enableStop(enable);
}

void ScanResults::OnPhaseMsgStart(uint kind)
{
    m_scanControl->view().phaseStarted(kind);
}

void ScanResults::OnPhaseMsgEnd()
{
    m_scanControl->view().phaseEnded();
}

// ---------------------------------------------------------------------------
// End of scan, stop and abort

void ScanResults::OnStop()
{
    m_scanControl->askToStop();
}

void ScanResults::OnItemStop()
{
    GlobalAppInstance().scan.ListFillStopRequested = 1;
}

void ScanResults::ShowResultsArrangement()
{
    GlobalApp& app = GlobalAppInstance();
    m_panes.leftTree()->setFocusPolicy(Qt::StrongFocus);
    m_panes.fileList()->setFocusPolicy(Qt::StrongFocus);
    m_panes.leftTree()->setColumnWidth(0, ui::scaled(700));
    m_progressPanel.lookingForHeading()->hide();
    m_panes.rightPaneLayout()->setRowStretch(4, 0);
    m_panes.rightPaneLayout()->setRowStretch(7, 0);
    m_progressPanel.scanInfoLabel()->hide();
    results::PreviewPane& pane = m_previewPane;
    pane.arrangeBar(true);
    m_progressPanel.panelLineLabel()->hide();
    if (pane.previewSwitch()->value() < 50) {
        m_panes.leftPane()->show();
        m_panes.leftTree()->show();
        m_panes.treeViewButton()->show();
        m_panes.fileTypeButton()->show();
        m_panes.deletedListButton()->show();
        pane.bar()->show();
    }
    m_progressPanel.hideForResults();
    pane.frame()->show();
    m_panes.fileList()->show();
    pane.showSwitchSide(true);
    pane.previewSwitch()->setValue(99);
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    app.ui.PreviewSwitchOn = 1;
    pane.frame()->setFixedHeight(ui::scaled(195));
    m_panes.searchBox()->show();
    const bool deep = app.scan.DeepScanFlag != 0;
    m_bottomBar.showScanEnd(deep);
    m_panes.deepScanButton()->setVisible(!deep);
    m_panes.deepScanButton()->setEnabled(!deep);
    m_panes.recoverButton()->show();
    for (int i = 0; i < m_panes.leftTree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_panes.leftTree()->topLevelItem(i);
        if (item->text(2) == QLatin1String("0")) {
            item->setExpanded(true);
            break;
        }
    }
    app.ui.ResultViewMode = 1;
    for (QPushButton* b : {m_panes.treeViewButton(), m_panes.fileTypeButton(), m_panes.deletedListButton()})
        b->setEnabled(true);
    m_panes.treeViewButton()->setChecked(true);
    pane.label()->setAlignment(Qt::AlignCenter);
    pane.label()->clear();
}

// The end of a run is the scan control's; these are its steps' names on the
// window.
void ScanResults::OnHideMacFileSysWidget(QString)
{
    m_scanControl->runArranged();
}

void ScanResults::OnExpandedTree()
{
    m_scanControl->runTreeReady();
}

void ScanResults::ShowRootChild(bool completed)
{
    m_scanControl->runEnded(completed);
}

void ScanResults::OnCompleteProcess()
{
    m_scanControl->reportCompleted();
}

void ScanResults::OnAbortProcess()
{
    m_scanControl->reportAborted();
}

void ScanResults::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// ResultTreeWindow

QTreeWidget* ScanResults::resultLeftTree()
{
    return m_panes.leftTree();
}

void ScanResults::setScanProgressText(const QString& text)
{
    results::ScanProgressView::setElidedText(m_progressPanel.scanningStatusValue(), text);
}

void ScanResults::checkTreeViewButton()
{
    if (m_panes.treeViewButton())
        m_panes.treeViewButton()->setChecked(true);
}

// ---------------------------------------------------------------------------

void RecreateScanResultsPage(QObject* page)
{
    GlobalApp& app = GlobalAppInstance();
    if (ScanResults* old = app.pages.ResultWindow.get()) {
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        // The engines are shared: a scan still running in the old window is
        // abandoned (its result is discarded by the new window) before the
        // new one may start.
        old->StopAndWaitForScan();
        old->DeleteChildWidgets();
        old->hide();
        old->deleteLater();
        app.pages.ResultWindow.reset();
    }
    auto* window = new ScanResults;
    results::InstallScanInfoLink(*window);
    app.pages.ResultWindow.set(window);
    window->PrepareScanView();
    if (page) {
        const int slot = page->metaObject()->indexOfSlot("OnThisPage()");
        const int signal = window->metaObject()->indexOfSignal("OnGoBack()");
        if (slot >= 0 && signal >= 0)
            QObject::connect(window, window->metaObject()->method(signal), page, page->metaObject()->method(slot));
    }
    window->OnThisPage();
}

void ScanResults::closeEvent(QCloseEvent* event)
{
    m_leaving.closeEvent(event);
}
