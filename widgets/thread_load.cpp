#include "widgets/thread_load.h"

#include "core/drive_reload.h"
#include "core/global_app.h"

QThreadLoad::QThreadLoad(QObject* parent)
    : QThread(parent)
{
    // Both reach this object on the GUI thread, in the order run() sent them.
    connect(this, &QThreadLoad::listBuilt, this, &QThreadLoad::installBuiltList, Qt::QueuedConnection);
    connect(this, &QThread::finished, this, &QThreadLoad::onFinished, Qt::QueuedConnection);
}

QThreadLoad::~QThreadLoad()
{
    m_waitCondition.wakeOne();
    wait();
}

void QThreadLoad::Refresh()
{
    if (isRunning()) {
        m_pending = true;
        return;
    }
    start();
}

void QThreadLoad::run()
{
    QMutexLocker lock(&m_mutex);
    Q_EMIT OnRefreshing();
    DriveListBuild build = BuildReloadedDriveList();
    {
        QMutexLocker result(&m_resultMutex);
        m_built = std::move(build);
    }
    Q_EMIT listBuilt();
}

void QThreadLoad::installBuiltList()
{
    DriveListBuild build;
    {
        QMutexLocker result(&m_resultMutex);
        build = std::move(m_built);
        m_built = {};
    }
    if (!build.list)
        return;
    InstallReloadedDriveList(GlobalAppInstance(), std::move(build));
    Q_EMIT OnLoading();
}

void QThreadLoad::onFinished()
{
    if (!m_pending)
        return;
    m_pending = false;
    wait();   // finished() comes just before the thread ends
    start();
}
