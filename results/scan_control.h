// The scan control of the results window: the window's scan workers (one
// per engine family, made on first use) and their connections, which engine
// and worker scan a source, starting and stopping a run (the Stop question
// included), the progress state and display while it runs (maximum, phase
// text, elapsed and remaining time, through its ScanProgressView) and the
// end of a run.
//
// It holds no widget of its own. What the end of a run changes in the window
// (its results arrangement, the tree, the completion dialog, going back) it
// asks through Actions. Refusals are returned to the caller, which reports
// them.
//
// Threads: every member function runs on the GUI thread. The workers' signals
// reach it queued: a worker never calls into the control or a widget.
#pragma once

#include "results/scan_workers.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engines { struct EngineRow; }
struct DriveListNode;

namespace results {

class ScanProgressView;

class ScanControl : public QObject {
    Q_OBJECT
public:
    // What a finished scan found, for the completion dialog.
    struct Summary {
        std::uint64_t files = 0;
        // Items of the finished folder tree.
        std::uint64_t folders = 0;
        std::uint64_t bytes = 0;
        // Entries the scan flagged as partly unreadable.
        std::uint32_t partlyUnreadable = 0;
    };

    class Actions {
    public:
        virtual ~Actions() = default;
        // False once the window has released its result views: the end of a
        // run then changes nothing.
        virtual bool hasResultViews() const = 0;
        // Puts the tree batches still waiting into the folder tree.
        virtual void takeTreeBatches() = 0;
        // Turns the window from its scanning into its results arrangement.
        virtual void showResultsArrangement() = 0;
        // Items of the folder tree (0 without one).
        virtual std::uint64_t resultItemCount() const = 0;
        // The finished tree's found summary and marked counters.
        virtual void showFoundCounts(std::uint64_t items) = 0;
        // The first item expanded and selected, every other one collapsed.
        virtual void expandFirstItem() = 0;
        // The root's contents listed (or the tool bar given back), view 1.
        virtual void showResultAtScanEnd() = 0;
        // Closes the window from the event loop (it asks its usual
        // questions then).
        virtual void closeLater() = 0;
        virtual void showCompletion(const Summary& summary) = 0;
        // A modal notice with OK.
        virtual void notice(const QString& text) = 0;
        virtual void clearPreview() = 0;
        // A stopped scan that found nothing: the window hides and goes back.
        virtual void leaveEmptyResult() = 0;
        // The engine's offer to switch to a deep scan opens (true) or closes.
        virtual void showDeepScanSwitch(bool open) = 0;
        // A stopped run that listed nothing: the result the window showed
        // before it (a quick scan's, put aside by the deep scan) is listed
        // again with its marks, and its engine reads its files again. False
        // when there is none.
        virtual bool restoreEarlierResult() { return false; }
        // The run has a result of its own: the one put aside goes.
        virtual void dropEarlierResult() {}
    };

    // What the progress display shows of the running phase.
    struct Progress {
        std::uint64_t maximum = 0;
        // The running phase's text; it comes with each phase reset.
        QString phaseText;
        QString elapsedText;
        QString remainingText;
    };

    explicit ScanControl(Actions& actions, QObject* parent = nullptr);
    // Stops a run under way and waits for it (the engines are shared).
    ~ScanControl();

    // The workers made so far, in the order they were made.
    std::vector<std::unique_ptr<ScanWorkerThread>> workers;
    // Set by connectWorkers(): later workers are connected as they are made.
    bool workersConnected = false;
    Progress progress;
    // Closing asked for the running scan to stop: the end of the run waits
    // for the workers and closes the window.
    bool closeAfterRun = false;
    // Another run of the window that reports like a scan (loading a saved
    // scan): running() counts it, stopAndWait() stops it and waits for it.
    std::function<bool()> otherRunBusy;
    std::function<void()> waitForOtherRun;

    ScanProgressView& view() { return *m_view; }

    // The worker of `family`, made (and connected once the others are) on
    // first use.
    ScanWorkerThread& workerOf(std::uint8_t family);
    // Connects every worker's progress to the view and its end of run to
    // this control; workers made later are connected as they are made.
    void connectWorkers();
    // Undoes connectWorkers(): what the workers still send finds nothing.
    void disconnectWorkers();
    // True while one of the workers runs.
    bool running() const;
    // Asks the running scan to stop and waits for every worker to end.
    void stopAndWait();
    // Clears the process's scan-in-progress flag and stop request unless a
    // worker runs (they belong to that run then).
    void clearFlagsWhenIdle();
    // The relay interval of every worker, also of those made later.
    void setRelayInterval(int ms);

    // The engine row that scans a node (optical sources: the optical row);
    // null when no engine of this build scans it.
    static const engines::EngineRow* rowFor(const DriveListNode& node);
    // The worker for a node by its engine row; null when no row applies.
    ScanWorkerThread* workerFor(const DriveListNode& node);
    // The current drive when it can be scanned; null for no source or an
    // optical source without an engine row.
    static DriveListNode* source();
    // Starts `worker` with the flags of the mode (quick or deep) and the
    // scan timer. False, starting nothing, without a worker, while a scan
    // runs, or when the worker refuses.
    bool start(ScanWorkerThread* worker, bool deep);
    // The answer of the Stop question (1 Yes, 0 No, -1 none) applied to the
    // process's stop request; nothing changes without an answer or when the
    // scan ended while the question was open. True when it was applied.
    bool applyStopAnswer(int answer);
    // The Stop question asked through the view and its answer applied.
    void askToStop();

    // Resets the process's engines without their tables of the last scan:
    // those of the rows with a reset step in its order (FAT, exFAT, ext,
    // HFS+ and NTFS), each one step reported to `familyDone` (also when the
    // row has no engine yet), then the engines of the other rows. Only while
    // no worker runs.
    static void resetEngines(const std::function<void()>& familyDone);

    // The elapsed and remaining texts at `value` of the maximum after
    // `elapsedSeconds`; both empty at value 0.
    void updateTimes(std::uint64_t value, std::int64_t elapsedSeconds);
    static void updateTimes(Progress& progress, std::uint64_t value, std::int64_t elapsedSeconds);
    // "<h> hours <m> minutes <s> seconds <tail>"; units that are 0 left out,
    // empty for 0 seconds.
    static QString durationText(std::int64_t seconds, const char* tail);
    // The seconds left at `value` of `maximum` after `elapsedSeconds`; 0 when
    // nothing can be said.
    static std::int64_t secondsLeft(std::uint64_t maximum, std::uint64_t value, std::int64_t elapsedSeconds);

public Q_SLOTS:
    // The end of a run as a worker reports it, in this order.
    // The worker's last batches are in: the results arrangement and the
    // found counts.
    void runArranged();
    // The tree is complete: its first item opens.
    void runTreeReady();
    // The result listed; then the completion dialog, the abort notice or,
    // when closing stopped the run, the window's close.
    void runEnded(bool completed);
    // What the end of a run says: the completion dialog ("No Data Found !"
    // for an empty tree), or that the scan was aborted (and, with nothing
    // found, the way back).
    void reportCompleted();
    void reportAborted();

private:
    void connectWorker(ScanWorkerThread& worker);

    Actions& m_actions;
    int m_relayIntervalMs = 100;
    std::unique_ptr<ScanProgressView> m_view;
};

} // namespace results
