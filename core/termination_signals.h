// SIGTERM, SIGINT and SIGHUP as a Qt signal on the GUI thread.
//
// The handler only writes the signal number into a pipe; a socket notifier
// reads it on the thread that owns this object and emits
// terminationRequested, whose receiver ends the program through its normal
// release path (workers stopped, private work folder removed). No Qt call
// is made inside the handler.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Restores the default handlers.
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};
