// The scan worker of the results window: one class for every engine family.
//
// A worker runs the engine of its family's row (engines/registry) on its own
// thread at low priority, its quick scan in the order the row names and its
// deep scan the same way for every engine. The engine is the process-wide
// object of the row; for the length of a run it reports found entries into
// the found-entry store and its progress through a ScanSignalRelay, whose
// signals the worker re-emits on the GUI thread under the worker's own
// names. When the engine returns the worker emits, in this order:
// HideMacFileSysWidget(summary), SetExpandedTree() and
// ShowRootChildItems(ended by itself), then clears the process flags
// ScanInProgress and StopRequested.
//
// Threads: StartScan and the destructor run on the GUI thread; run() and the
// engine on the worker's thread. StartScan never waits for a running worker:
// a request made while a run is under way is refused.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>

class ScanEngine;
class ScanSignalRelay;

class ScanWorkerThread : public QThread {
    Q_OBJECT
public:
    // How far a scan worker lowers its own priority (nice steps) when it
    // starts; the preview worker goes lower still.
    static constexpr int kScanWorkerNiceSteps = 5;
    // The worker of a family (FileSystemKind); its row is looked up at each
    // start, so a row registered later is found.
    explicit ScanWorkerThread(std::uint8_t family, QObject* parent = nullptr);
    // Waits for a run under way to end (the engine returns at its next poll
    // of the stop flag once someone sets it).
    ~ScanWorkerThread() override;

    // Stores the mode (0 quick, 1 deep) and starts the thread at low
    // priority. Returns false, starting nothing, while a run is under way or
    // when this family has no engine in the process.
    bool StartScan(std::uint8_t deep);
    // True from StartScan until run() has done its last step. Reading it
    // also makes everything the finished run wrote visible to the caller.
    bool busy() const { return m_busy.load(std::memory_order_acquire); }
    // Waits until the thread has finished (busy() false).
    void waitForRun();
    std::uint8_t ScanThreadDeepMode() const { return m_deepMode.load(); }

    // The engine this worker drives: the one set with setEngine(), else the
    // process-wide engine of the family's row (null when there is none).
    ScanEngine* engine() const;
    std::uint8_t family() const { return m_family; }
    // Drives `engine` instead of the process-wide one (null: back to it).
    void setEngine(ScanEngine* engine) { m_engine = engine; }

    // How often the per-entry signals may reach the GUI (milliseconds).
    // Takes effect for the next run (not while one is under way).
    void setRelayInterval(int ms);

Q_SIGNALS:
    void SetProgressMaxValueForFile(ulong);
    void SetProgressValueForSearching(ulong);
    void ShowProcessInfo(QString);
    void OnStopProcess(int);
    void OnSetStatusMsg(bool);
    // A phase begins, with the text the engine set for it.
    void OnResetProgress(QString phaseText);
    void PhaseMsgStart(uint);
    void PhaseMsgEnd();
    void ShowSwitchToDeepScanMode();
    void ShowSwitchToDeepScanModeClose();
    void HideMacFileSysWidget(QString);
    void SetExpandedTree();
    void ShowRootChildItems(bool);

protected:
    void run() override;
    // Calls the engine for a quick scan in the order of the family's row.
    // `image` is GlobalApp's ImageSourceActive, read once for the run.
    void RunQuickScan(ScanEngine& engine, bool image);
    // The deep scan, the same for every disk engine: Reset, Init,
    // AttachSource, signature search on, Stop enabled, DeepScan.
    void RunDeepScan(ScanEngine& engine, bool image);

private:
    const std::uint8_t m_family;
    std::atomic<std::uint8_t> m_deepMode{0};
    std::atomic<bool> m_busy{false};
    ScanEngine* m_engine = nullptr;
    void makeRelay(int intervalMs);
    // Attached to the engine for the length of a run and detached after it,
    // so a deep scan after a quick one relays every signal once.
    std::unique_ptr<ScanSignalRelay> m_relay;
};

// The workers of the NTFS, FAT, exFAT and ext families by their own names.
class QNTFSThread : public ScanWorkerThread {
    Q_OBJECT
public:
    explicit QNTFSThread(QObject* parent = nullptr);
};

class QFileSysThread : public ScanWorkerThread {
    Q_OBJECT
public:
    explicit QFileSysThread(QObject* parent = nullptr);
};

class QExFatThread : public ScanWorkerThread {
    Q_OBJECT
public:
    explicit QExFatThread(QObject* parent = nullptr);
};

class QLinuxFileSysThread : public ScanWorkerThread {
    Q_OBJECT
public:
    explicit QLinuxFileSysThread(QObject* parent = nullptr);
};

// The worker of the HFS+ and classic HFS scanner (one engine for both
// families; the family decides which row the worker follows).
class ThreadMacFileSys : public ScanWorkerThread {
    Q_OBJECT
public:
    // The HFS+ family's worker.
    explicit ThreadMacFileSys(QObject* parent = nullptr);
    // The worker of `family` (HFS+ or classic HFS).
    explicit ThreadMacFileSys(std::uint8_t family, QObject* parent = nullptr);
};

// The worker of the CD/DVD scanner: the optical family's row, started in
// the one mode a disc scan has.
class QCDDVDScanThread : public ScanWorkerThread {
    Q_OBJECT
public:
    explicit QCDDVDScanThread(QObject* parent = nullptr);
    bool StartScan() { return ScanWorkerThread::StartScan(1); }
};
