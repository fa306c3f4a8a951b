#include "widgets/thread_load.h"

#include "core/drive_reload.h"
#include "core/global_app.h"

QThreadLoad::QThreadLoad(QObject* parent)
    : QThread(parent)
{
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
    if (afterBuild)
        afterBuild(build);
    // The list travels with the call to the GUI thread (this object lives
    // there), after the OnRefreshing() sent above; each run installs its own.
    QMetaObject::invokeMethod(
        this, [this, build = std::move(build)]() mutable { installBuiltList(std::move(build)); },
        Qt::QueuedConnection);
}

void QThreadLoad::installBuiltList(DriveListBuild build)
{
    InstallReloadedDriveList(GlobalAppInstance(), std::move(build));
    Q_EMIT OnLoading();
    Q_EMIT DriveListInstalled::instance().installed();
}

DriveListInstalled& DriveListInstalled::instance()
{
    static DriveListInstalled notifier;
    return notifier;
}

void QThreadLoad::onFinished()
{
    if (!m_pending)
        return;
    m_pending = false;
    wait();   // finished() comes just before the thread ends
    start();
}

void ReloadDriveList(QThreadLoad& loader)
{
    GlobalApp& app = GlobalAppInstance();
    app.raid.RaidSourceActive.store(0, std::memory_order_release);
    app.drives.ImageSourceActive.store(0, std::memory_order_release);
    loader.Refresh();
}
