/*
 * Builds the drive list on a worker thread and parks it until takeBuiltList() moves it out.
 */
#include "startup/devices_load_thread.h"

#include "core/drive_reload.h"

QThreadDevicesLoad::QThreadDevicesLoad(QObject* parent)
    : QThread(parent)
{
}

QThreadDevicesLoad::~QThreadDevicesLoad()
{
    WaitCondition.wakeOne();
    wait();
}

DriveListBuild QThreadDevicesLoad::takeBuiltList()
{
    QMutexLocker lock(&m_resultMutex);
    DriveListBuild build = std::move(m_built);
    m_built = {};
    return build;
}

void QThreadDevicesLoad::OnDriveLoad() {}

void QThreadDevicesLoad::run()
{
    QMutexLocker lock(&Mutex);
    if (m_loadDelayMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_loadDelayMs));
    DriveListBuild build = BuildReloadedDriveList();
    {
        // A separate lock held only for the move, so takeBuiltList() need not wait for a whole
        // build. The signal follows the store, so its receiver finds the list.
        QMutexLocker result(&m_resultMutex);
        m_built = std::move(build);
    }
    Q_EMIT OnLoadingDevices();
}
