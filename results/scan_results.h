// The results window: one per scan. It owns the scan's worker threads,
// shows progress, phases and times while an engine runs, and the found
// result afterwards (folder tree, the root's contents, found counts).
//
// Life of a window: RecreateScanResultsPage retires the previous window and
// makes a new one prepared for scanning (PrepareScanView); the page then
// calls StartSourceScan or StartSourceDeepScan. The worker relays the
// engine's signals to the scan control (results::ScanControl) and its
// progress view; the end of the run arrives there as HideMacFileSysWidget,
// SetExpandedTree and ShowRootChildItems, and the control has the window
// turn into its results arrangement and report the outcome.
//
// Threads: every member function runs on the GUI thread. The found-entry
// store is filled on the worker's thread; the left tree's items are made
// here by a ResultTreeFiller from the store's batches. The store is released
// only while no worker runs and after every view that shows it was emptied,
// in one step, without the event loop running in between.
//
// The widgets are built in one order (scan_results_layout.cpp), by the
// classes that own them where they have one (the result panes, the progress
// panel, the bottom bar, the window frame); the frame, tool bar, styles and
// the result views' behaviour build on them.
#pragma once

#include "results/deleted_list_build.h"
#include "results/marking_control.h"
#include "results/preview_extraction.h"
#include "results/preview_pane.h"
#include "widgets/deferred_close.h"
#include "widgets/language.h"
#include "results/list_fill.h"
#include "results/result_panes.h"
#include "results/result_view_control.h"
#include "results/result_tree_filler.h"
#include "results/recovery_start_control.h"
#include "results/scan_control.h"
#include "results/scan_bottom_bar.h"
#include "results/scan_progress_panel.h"
#include "results/scan_progress_view.h"
#include "results/scan_session.h"
#include "results/selected_preview.h"
#include "results/scan_info_link.h"
#include "results/scan_workers.h"
#include "results/window_frame.h"
#include "results/window_leaving.h"
#include "saving/save_request.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engines { struct EngineRow; }
class CustomSearchWidget;
class FileMask;
class QCheckBox;
class ExtendedMessageDlg;
class FoundEntryStore;
struct FoundEntryHandle;
class MsgInfoDlg;
class MyLeftTreeWidget;
class MyRightTreeWidget;
class FileMask;
class ProgressDlg;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QMovie;
class QMessageDialog;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QIcon;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class SwitchToDeepScanDialog;
class QSavingFilesThread;
class QSavingMainWindow;
class QSavingProgress;
class SavingQuestions;
struct DriveListNode;

class ScanResults : public QMainWindow, public ResultTreeWindow {
    Q_OBJECT
    // The scan's state without widgets; first, as what is made after it
    // works on it.
    results::ScanSession m_session;

public:
    explicit ScanResults(QWidget* parent = nullptr);
    ~ScanResults() override;

    // The scan's store, caption, marked counters and deleted-list counts.
    results::ScanSession& session() { return m_session; }
    const results::ScanSession& session() const { return m_session; }

    // --- per-scan housekeeping -------------------------------------------
    void ResetScanState();
    void ClearViewsForScan();
    void PrepareScanView();
    void PrepareDeepScanView();
    // Schedules every child widget for deletion and forgets it.
    void DeleteChildWidgets();
    // The window is handed a scan or a saved scan: its tool bar slides open.
    void OnThisPage();

    // --- starting a scan ---------------------------------------------------
    // Quick scan of GlobalApp's current drive with the family's worker.
    void StartSourceScan();
    // Deep scan of the current drive (the location page's deep-scan switch).
    void StartSourceDeepScan();
    // The scan of the chosen optical drive (both starts with an optical
    // source): the caption, a fresh CD/DVD scanner as the process's optical
    // engine, and the CD/DVD worker started. Nothing without a current
    // optical drive.
    void StartOpticalScan();
    // Empties the found-entry store and resets the engines. Refused (false)
    // while a worker runs.
    bool ReleaseScanEngines();
    bool ReleaseScanEnginesForDeepScan();
    // Called by the engines on their thread: the signals arrive queued.
    void EmitShowSwitchToDeepScanMode();
    void EmitShowSwitchToDeepScanModeClose();
    // True while one of this window's workers runs.
    bool scanRunning() const;
    // Stops a running scan (as Stop answered Yes does) and waits for the
    // worker to end; used when the window is replaced during a scan.
    void StopAndWaitForScan();

    // --- texts ---------------------------------------------------------------
    // The caption of a drive-list node after "Looking In:" (empty: none).
    static QString SourceCaptionOf(const DriveListNode& node);
    void SetScanInfoText(const QString& heading, const QString& detail) override;

    // --- test seams ------------------------------------------------------------
    // What the window runs where a test puts its own answer. The window sets
    // the defaults.
    struct Seams {
        // Runs a modal notice with OK (default: the small message dialog).
        std::function<void(const QString&)> showNotice;
        // Answers the Stop question and the leaving questions in the call;
        // returns true when it was accepted. Empty (the default): each is
        // opened without waiting and followed once it has closed.
        std::function<bool(ExtendedMessageDlg*)> runQuestion;
        // Milliseconds since the scan started (default: GlobalApp's scan timer).
        std::function<qint64()> elapsedMs;
        // Answers the destination dialog in the call, true when it ended
        // accepted (empty, the default: the dialog is opened without
        // waiting); shows a recovery notice, a small one when `heading` is
        // empty (default: the notice dialogs); the free bytes of a folder's
        // file system, 0 when unknown (default: the file system's statistics).
        std::function<bool(QSavingMainWindow*)> runDestinationDialog;
        std::function<void(const QString& heading, const QString& text, int lines)> recoveryNotice;
        std::function<qint64(const QString&)> freeBytesOf;
        // Ends the application (default: WindowLeaving::endApplicationNow);
        // rebuilds the drive list (default: WindowLeaving::reloadDriveListNow).
        std::function<void()> endApplication;
        std::function<void()> reloadDriveList;
    };
    Seams& seams() { return m_seams; }
    const Seams& seams() const { return m_seams; }
private:
    Seams m_seams;
public:
    void setRelayInterval(int ms);

    // --- ResultTreeWindow ------------------------------------------------------
    QTreeWidget* resultLeftTree() override;
    void setScanProgressText(const QString& text) override;
    void checkTreeViewButton() override;

    ResultTreeFiller* treeFiller() const { return m_filler.get(); }

    // --- file list (file_list.cpp) ---------------------------------------------
    // Each lists the children of one folder in the file list, one row per
    // entry in the row format of file_list.h.
    void FillTreeFileList(QTreeWidgetItem* folderItem);
    void FillDeletedFileList(std::uint32_t folderId);
    void FillFolderContentsList(QTreeWidgetItem* folderItem);
    void FillRootFileList();
    // A fill runs in slices from the event loop: a large folder is still
    // being listed when its call returns, and ListFillFinished() tells its
    // end. A second fill is refused while one runs (listFill().running()).
    // Runs `f` when the running fill ends, at once when none runs; not
    // when the fill is cancelled.
    void AfterListFill(std::function<void()> f);
    // The fills themselves (made on first use); the calls above forward to it.
    results::ListFill& listFill();

    // --- opening folders and the result views (result_views.cpp) -----------------
    // The views themselves (made on first use); the members of this block
    // forward to them.
    results::ResultViews& resultViews();

    // The builders of the file-type view and of the deleted list live in
    // their own files and are installed here; a view without its builder
    // stays empty.
    struct ViewBuilders {
        std::function<void()> BuildSourceTree;
        std::function<void(std::uint32_t id, std::uint8_t fsCode)> BuildTypeTree;
        std::function<void(std::uint32_t group, std::uint8_t fsCode)> BuildTypeFolderLevel;
        std::function<void(std::uint32_t typeFolder, std::uint8_t fsCode)> FillTypeFolderList;
        // The first build of the deleted list (runs the deleted-files filter).
        std::function<void()> StartDeletedListBuild;
        // Brings the file list's header check box into line with its rows.
        std::function<void()> UpdateHeaderCheckBox;
        std::function<void(Qt::CheckState)> SetHeaderCheckBox;
        // A folder's box in the left tree was clicked: marks its content.
        std::function<void(QTreeWidgetItem*)> ApplyFolderBox;
        // Empties the search box and gives it the focus.
        std::function<void()> ClearSearchBox;
        // Publishes the current view's marked counters on the status line.
        std::function<void()> UpdateStatusText;
    };
    ViewBuilders& viewBuilders() { return m_viewBuilders; }
private:
    ViewBuilders m_viewBuilders;
public:

    // --- marking (marking.cpp) ----------------------------------------------------
    // The marking (marking_control.h). Every operation works on the mark
    // byte of the current view. A file is counted in a view's marked
    // counters exactly while its mark there is 1 or 2: the counters change
    // only when a mark crosses that line, so any order of marking and
    // unmarking keeps them equal to CountMarkedEntries. A folder's walk may
    // still run when applyFolderMark returns.
    results::Marking& marking() { return *m_marking; }
    void UpdateHeaderCheckBox();
private:
    class MarkingLink;
    // Ends a mark walk and a deleted-list build where they are: the views
    // and the store they work on are about to go.
    void CancelMarkingWork();
    std::unique_ptr<results::Marking::Actions> m_markingLink;
    std::unique_ptr<results::Marking> m_marking;
public:

    // --- marked counters and status line (marked_counters.cpp) --------------------
    void CountMarkedEntries();
    void UpdateStatusText();
    void UpdateStatusTextAfterSave(bool);
    void ClearAllMarks();

    // --- deleted-files filter (deleted_filter.cpp) ----------------------------------
    // The build of the deleted list (deleted_list_build.h): OnFilterStart
    // runs it in slices.
    results::DeletedListBuild& deletedListBuild() { return *m_deletedBuild; }
private:
    class DeletedListLink;
    std::unique_ptr<results::DeletedListBuild::Actions> m_deletedLink;
    std::unique_ptr<results::DeletedListBuild> m_deletedBuild;
    void InstallDeletedListBuild();
    // The end of a build that OnFilterStart started.
    void ShowBuiltDeletedList(bool found);
public:
    // The panes' search box as the search box it is.
    CustomSearchWidget* searchWidget() const;

    // The offer to switch to a deep scan (shown while a quick scan runs).
    SwitchToDeepScanDialog* switchToDeepScanDialog() const { return m_switchToDeepScanDialog.get(); }
private:
    std::unique_ptr<SwitchToDeepScanDialog> m_switchToDeepScanDialog;

    // --- scan control (scan_control.h) ---------------------------------------
    // The workers, their start and stop and the progress state live in the
    // scan control.
    class ScanControlLink;
    friend class ScanControlLink;
    std::unique_ptr<ScanControlLink> m_scanLink;
    std::unique_ptr<results::ScanControl> m_scanControl;
public:
    results::ScanControl& scanControl() { return *m_scanControl; }
    // One worker per engine family that was asked to scan, made on first
    // use and connected to this window.
    ScanWorkerThread& workerOf(std::uint8_t family);
    // The workers of the NTFS, FAT and exFAT families (made with the window).
    ScanWorkerThread& ntfsScanThread();
    ScanWorkerThread& fatScanThread();
    ScanWorkerThread& exFatScanThread();
    // The scan control's progress maximum.
    std::uint64_t progressMaximum() const;

    // The progress panel and the rest of the scan arrangement (graphs,
    // phase, the running scan's status rows, heading, scan information,
    // Stop question; scan_progress_panel.h).
    results::ScanProgressPanel& progressPanel() { return m_progressPanel; }
    const results::ScanProgressPanel& progressPanel() const { return m_progressPanel; }
    // The bottom bar (status line, deep-scan hint, Stop; scan_bottom_bar.h).
    results::ScanBottomBar& bottomBar() { return m_bottomBar; }
    const results::ScanBottomBar& bottomBar() const { return m_bottomBar; }
    // The result arrangement's widgets: trees, file list, stored views,
    // view buttons, panes, status text, search box (result_panes.h).
    results::ResultPanes& panes() { return m_panes; }
    const results::ResultPanes& panes() const { return m_panes; }
    // The form's Recover and Deep Scan buttons.
    QPushButton* RecoverButton() const { return m_panes.recoverButton(); }
    QPushButton* DeepScanButton() const { return m_panes.deepScanButton(); }
private:
    results::ScanProgressPanel m_progressPanel;
    results::ScanBottomBar m_bottomBar;
    results::ResultPanes m_panes;
public:

    // Widgets (built by BuildInterface; null after DeleteChildWidgets).

    // --- starting a recovery and the saving relays (recovery_start.cpp) --------
    // The recovery start (refusals, destination, request, the saving thread
    // and its reports) and what it asks of this window.
    results::RecoveryStart& recoveryStart() { return *m_recoveryStart; }
private:
    class RecoveryStartWindow;
    std::unique_ptr<results::RecoveryStartActions> m_recoveryStartActions;
    std::unique_ptr<results::RecoveryStart> m_recoveryStart;
    // The pass's questions (the question dialogs) on the GUI thread.
    SavingQuestions* m_savingAnswers = nullptr;
public:
    // The end-of-scan report while it is up.
    MsgInfoDlg* completionDialog() const;
private:
    QPointer<MsgInfoDlg> m_completionDialog;
public:

    // --- frame, tool bar and help (scan_results_frame.cpp; the look is
    //     window_styles.h) ------------------------------------------------
    // The title bar and the tool bar (window_frame.h).
    results::WindowFrame& windowFrame() { return m_windowFrame; }
    const results::WindowFrame& windowFrame() const { return m_windowFrame; }
private:
    results::WindowFrame m_windowFrame;
public:

    // Icons of the Save Scan and Resume Scan actions from their enabled state.
    void UpdateSaveScanButtonIcon();
    // The address Help opens now (the scanning topic while a scan runs).
    QUrl helpUrl() const;

    // --- leaving and closing (window_leaving.h) -------------------------------
    // Back, Home and closing, the scan-information save and load they offer,
    // and the drive-list refresh after them.
    results::WindowLeaving& leaving() { return m_leaving; }
    // Where the scan information is saved and loaded: the scan-information
    // subsystem installs its own; the default (made on first use) starts
    // nothing.
    const std::shared_ptr<ScanInfoLink>& scanInfoLink() const { return m_scanInfoLink; }
    void setScanInfoLink(std::shared_ptr<ScanInfoLink> link) { m_scanInfoLink = std::move(link); }
private:
    std::shared_ptr<ScanInfoLink> m_scanInfoLink;
    results::WindowLeaving m_leaving{*this};

public Q_SLOTS:
    void OnFlatMenuClicked();
    void OnToolBarTimerSlot();
    void OpenHelp();
    void OnPreferences();
    void OnMaximized();
    // Fills the screen's available area, or returns to the normal geometry.
    void SetMaximized(bool maximised);
    void OnMinimized();
    void OnClose();
    void OnAbout();
    void OnLabServices();
    void OnSaveScanWindow();
    void OnResumeScanWindow();
    void OnRecoverFilesOnRightClick();
    void onCheckStatusOfList();
    void OnSaveScanMaxProgressValue(ulong maximum);
    void OnSaveScanProgressValue(ulong value);
    void OnCleanListStarted(ulong maximum);
    void OnCleanListProgress(ulong value);
    void OnCleanListFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildScanHeadingAndFrame();
    // recovery_start.cpp
    static std::unique_ptr<results::RecoveryStartActions> RecoveryStartActionsFor(ScanResults& window);
    void ConnectRecovery();

public Q_SLOTS:
    void OnSwitchToDeepScanMode();
    void OnSwitchToDeepScanModeClose();
    void OnDeepScan();
    void ProcessInfo(QString text);
    void OnScanFileStatus(QString text);
    void SetStatusMsg_NTFS(bool);
    void OnPhaseMsgStart(uint kind);
    void OnPhaseMsgEnd();
    void SetSearchFoldersProgress_NTFS(ulong value);
    void SetMaxProgress_NTFS(ulong maximum);
    void ResetProgress(QString phaseText);
    void StopProcessNTFS(int enable);
    void OnStop();
    void OnItemStop();
    void OnHideMacFileSysWidget(QString summary);
    void OnExpandedTree();
    void ShowRootChild(bool completed);
    void OnCompleteProcess();
    void OnAbortProcess();
    // marking.cpp, marked_counters.cpp, deleted_filter.cpp
    // A saved file: its first row in the file list is unchecked (partially
    // checked when `partial`). The relay takes the id out of the saving
    // thread's record.
    void OnSetCheckUNCHECKEDListAfterSave(std::uint32_t id, int partial);
    void OnSetCheckUNCHECKEDDirAfterSave(ulong id, int partial, uchar fsCode);
    void OnSetStatusUpdateAfterSave(bool);
    void OnFilterStart();

Q_SIGNALS:
    // A fill of the file list has ended (also after the item stop).
    void ListFillFinished();
    void OnGoBack();
    void OnGoResultBack();
    // Starts a recovery as the Recover button does.
    void OnSave();
    void ShowSwitchToDeepScanMode();
    void ShowSwitchToDeepScanModeClose();
    void CleanListStarted(ulong);
    void CleanListProgress(ulong);
    void CleanListFinished();
    // The source could not be scanned (no engine for its family, or no
    // source): reported, and the window went back to the page.
    void ScanNotStarted();
    // Emitted by the after-save folder handling on every 16th, 2nd or 5th
    // folder (folder tree, file type, deleted list).
    void StatusUpdateAfterSave(bool);
    // A saved file's entry id and a saved folder, for the marking slots
    // OnSetCheckUNCHECKEDListAfterSave and OnSetCheckUNCHECKEDDirAfterSave.
    void SetCheckUNCHECKEDListAfterSave(std::uint32_t id, int partial);
    void SetCheckUNCHECKEDDirAfterSave(ulong id, int partial, uchar fsCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // scan_results_layout.cpp: BuildInterface runs one builder per panel.
    void BuildInterface();
    void BuildForm();
    void BuildBottomBar();
    void BuildRightPane();
    void BuildPreviewBar();
    void BuildPreviewArea();
    void BuildProgressPanel();
    void BuildGraphs();
    void SetStartTexts();
    void TakeNoFocus();
    void CentreOnDesktop();
    void ApplyScanLayout(bool preview);
    void ConnectSignals();
    // The widgets the scan control's progress view updates.
    results::ScanProgressView::Widgets ProgressWidgets() const;
    // The scanning arrangement turned into the results arrangement at the
    // end of a run (the scan control asks for it).
    void ShowResultsArrangement();
    // result_views.cpp
    void ConnectResultViews();
    void DisableToolBarForViewWork();
    void EnableToolBarAfterViewWork();
    // What the views ask of this window.
    class ResultViewsWindow;
    friend class ResultViewsWindow;
    struct ResultViewsWindowDeleter {
        void operator()(ResultViewsWindow* link) const;
    };
    // marking.cpp: builds the header check box and the search box and
    // installs the marking, status and deleted-list builders.
    void InstallMarkingAndSearch();

public:
    // The preview pane (preview_pane.h): the preview bar with the switch,
    // the picture, media, document and page views with their state, the
    // player, the partial-preview notice and the running preview's worker.
    results::PreviewPane& previewPane() { return m_previewPane; }
    const results::PreviewPane& previewPane() const { return m_previewPane; }
private:
    results::PreviewPane m_previewPane;

public:
    // The preview of the row selected in the file list, with the preview
    // extraction and its temporary files (selected_preview.h).
    results::SelectedPreview& selectedPreview() { return *m_selectedPreview; }

    // running_preview.cpp: the preview switch (the preview during scanning
    // is the pane's).
public Q_SLOTS:
    // The preview switch settled: the setting, the switch's own picture,
    // caption and style, and the layout of the scan or result view.
    void OnSetSliderImage();

private:
    std::unique_ptr<results::SelectedPreview> m_selectedPreview;
    // file_list.cpp: what the fills ask of this window.
    class ListFillWindow;
    friend class ListFillWindow;
    struct ListFillWindowDeleter {
        void operator()(ListFillWindow* link) const;
    };

    // The engine row that scans a node (optical sources: the optical row);
    // null when no engine of this build scans it.
    static const engines::EngineRow* ScanRowFor(const DriveListNode& node);
    // The worker for a node, by its engine row, for a quick and a deep start
    // alike; null when no row applies (StartWorker then refuses the start).
    ScanWorkerThread* WorkerFor(const DriveListNode& node);
    // The current drive, or null after reporting that nothing can be scanned
    // (no source, or an optical source without an engine row).
    DriveListNode* ScanSource();
    void ShowDriveCaption(const DriveListNode& node);
    // Starts `worker` with the flags of the mode; a refusal is reported.
    void StartWorker(ScanWorkerThread* worker, bool deep);
    void ReportNotScannable();
    void ShowCaption(const QString& caption);
    void ShowScanningState();
    void ShowScanningTexts();
    static bool PreviewDuringScanning();
    void ReleaseStore();
    void ForgetTreeItems();
    // What the release tells the clean-up progress: nothing (a window being
    // prepared), all but the end (the deep-scan switch ends it), or all.
    enum class CleanUpReport { Silent, WithoutEnd, Full };
    bool ReleaseEngines(CleanUpReport report);

    // The session's store under the name the window's bodies use.
    std::shared_ptr<FoundEntryStore>& m_store = m_session.store;
    std::unique_ptr<ResultTreeFiller> m_filler;
    // The result a deep scan replaces (its entries, its engine's state, its
    // tree with the marks), put aside until that scan lists something of its
    // own; a deep scan stopped before that brings it back.
    struct EarlierResult;
    std::unique_ptr<EarlierResult> m_earlierResult;
    void PutResultAside();
    bool RestoreEarlierResult();
    int m_relayIntervalMs = 100;
    std::unique_ptr<ResultViewsWindow, ResultViewsWindowDeleter> m_viewsWindow;
    std::unique_ptr<results::ResultViews> m_views;
    // Last: a running fill is cancelled before anything it uses goes.
    std::unique_ptr<ListFillWindow, ListFillWindowDeleter> m_listFillWindow;
    std::unique_ptr<results::ListFill> m_listFill;
};

// Retires the current results window and makes a fresh one, prepared for a
// scan, the process-wide results window; its OnGoBack() reaches `page`'s
// OnThisPage() slot.
void RecreateScanResultsPage(QObject* page);
