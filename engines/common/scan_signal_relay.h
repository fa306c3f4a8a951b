// The relay a scan worker puts between its engine and the results window.
//
// attach() connects to the engine directly (the relay's slots run on the
// worker thread, inside the engine's emissions); the relay re-emits under the
// worker thread's signal names, and those cross to the GUI thread queued.
// The three per-entry signals (progress value, status refresh, process info)
// are coalesced in time: at most one of each per interval reaches the GUI,
// always carrying the latest value, so that millions of entries do not flood
// the GUI thread's queue. Any other signal, and flush(), first forwards what
// is pending, so the GUI sees the same order of events and the final values.
//
// The engine writes GlobalApp's PhaseText on its own thread just before it
// announces a phase; the relay reads it there, at the announcement, and
// hands it on with OnResetProgress, so the GUI thread never reads a text the
// worker may be rewriting.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class ScanEngine;

class ScanSignalRelay : public QObject {
    Q_OBJECT
public:
    // intervalMs 0 forwards every signal as it comes.
    explicit ScanSignalRelay(int intervalMs = 100, QObject* parent = nullptr);

    // On the scan's thread as the scan begins: the engine's phase figure
    // starts anew, and it is what the display gets (not the passes' own).
    void attach(ScanEngine* engine);
    void detach();
    // Forwards whatever is pending; call when the engine returns.
    void flush();

Q_SIGNALS:
    void SetProgressMaxValueForFile(ulong);
    void SetProgressValueForSearching(ulong);
    void ShowProcessInfo(QString);
    void OnStopProcess(int);
    void OnSetStatusMsg(bool);
    // A phase begins; `phaseText` is the text the engine set for it.
    void OnResetProgress(QString phaseText);
    void PhaseMsgEnd();
    void PhaseMsgStart(uint);
    void ShowSwitchToDeepScanMode();
    void ShowSwitchToDeepScanModeClose();

private:
    void onProgressValue(ulong value);
    void onStatusMsg(bool value);
    void onProcessInfo(const QString& text);
    void forwardIfDue();

    int m_intervalMs;
    // When the pending values last went out, on the coarse monotonic clock:
    // it is read for every entry, and its few milliseconds of granularity
    // are nothing beside the interval.
    std::int64_t m_lastForwardMs = 0;
    std::optional<ulong> m_progress;
    std::optional<bool> m_status;
    std::optional<QString> m_info;
    std::vector<QMetaObject::Connection> m_connections;
};
