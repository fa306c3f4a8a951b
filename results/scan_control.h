// The scan control of the results window: the window's scan workers (one
// per engine family, made on first use), which engine and worker scan a
// source, starting and stopping a run, and the progress state the window
// shows while it runs (maximum, phase text, elapsed and remaining time).
//
// It holds no widget. The window supplies the little it needs through
// Actions: the connection of a newly made worker to its progress slots.
// Refusals are returned to the caller, which reports them.
//
// Threads: every member function runs on the GUI thread.
#pragma once

#include "results/scan_workers.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engines { struct EngineRow; }
struct DriveListNode;

namespace results {

class ScanControl {
public:
    class Actions {
    public:
        virtual ~Actions() = default;
        // Connects a worker's signals to the window (made after the window
        // connected its first workers).
        virtual void connectWorker(ScanWorkerThread& worker) = 0;
    };

    // What the progress display shows of the running phase.
    struct Progress {
        std::uint64_t maximum = 0;
        // The running phase's text; it comes with each phase reset.
        QString phaseText;
        QString elapsedText;
        QString remainingText;
    };

    explicit ScanControl(Actions& actions);
    // Stops a run under way and waits for it (the engines are shared).
    ~ScanControl();
    ScanControl(const ScanControl&) = delete;
    ScanControl& operator=(const ScanControl&) = delete;

    // The workers made so far, in the order they were made.
    std::vector<std::unique_ptr<ScanWorkerThread>> workers;
    // Set once the window connected the workers: later ones are connected
    // through Actions as they are made.
    bool workersConnected = false;
    Progress progress;

    // The worker of `family`, made (and connected when the window's are) on
    // first use.
    ScanWorkerThread& workerOf(std::uint8_t family);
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

    // Resets the process's engines without their tables of the last scan:
    // FAT, exFAT, ext, HFS+ and NTFS in this order, each one step reported
    // to `familyDone` (also a family whose engine this build does not have),
    // then the engines of the other rows. Only while no worker runs.
    static void resetEngines(const std::function<void()>& familyDone);

    // The elapsed and remaining texts at `value` of the maximum after
    // `elapsedSeconds`; both empty at value 0.
    void updateTimes(std::uint64_t value, std::int64_t elapsedSeconds);
    // "<h> hours <m> minutes <s> seconds <tail>"; units that are 0 left out,
    // empty for 0 seconds.
    static QString durationText(std::int64_t seconds, const char* tail);
    // The seconds left at `value` of `maximum` after `elapsedSeconds`; 0 when
    // nothing can be said.
    static std::int64_t secondsLeft(std::uint64_t maximum, std::uint64_t value, std::int64_t elapsedSeconds);

private:
    Actions& m_actions;
    int m_relayIntervalMs = 100;
};

} // namespace results
