// QThreadDevicesLoad: the splash's device load. It builds the drive list with
// the Mac volumes, each device's requests bounded (a device that does not
// answer is listed as such); the splash installs it on the GUI thread when
// OnLoadingDevices() arrives.
#pragma once

#include "core/drive_list_builder.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class QThreadDevicesLoad : public QThread {
    Q_OBJECT
public:
    explicit QThreadDevicesLoad(QObject* parent = nullptr);
    // Wakes a waiter and waits for the load to end.
    ~QThreadDevicesLoad() override;

    // Pause before the build (tests), none by default.
    void setLoadDelayMs(int ms) { m_loadDelayMs = ms; }

    // GUI thread, after OnLoadingDevices(): the list built by the last run
    // (empty when none is waiting).
    DriveListBuild takeBuiltList();

    QMutex Mutex;               // held for the whole of run()
    QWaitCondition WaitCondition;

Q_SIGNALS:
    void OnLoadingDevices();

public Q_SLOTS:
    void OnDriveLoad();

protected:
    void run() override;

private:
    int m_loadDelayMs = 0;
    QMutex m_resultMutex;
    DriveListBuild m_built;
};
