// QThreadLoad: a page's drive-list reload. The worker builds a complete new
// list (disks, volumes, Mac volumes) beside the current one; the new list is
// swapped in on the GUI thread before the owner hears OnLoading(), so nothing
// the GUI can reach is ever freed under it.
//
// Owner protocol: connect OnRefreshing() (a reload starts) and OnLoading()
// (the new list is installed) once, then call Refresh() for every refresh.
// A Refresh() while a reload runs is remembered and runs one more reload
// when this one ends, so a device that changed meanwhile is not missed.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

#include "core/drive_list_builder.h"

class QThreadLoad : public QThread {
    Q_OBJECT
public:
    explicit QThreadLoad(QObject* parent = nullptr);
    // Waits for a running reload to end.
    ~QThreadLoad() override;

    // GUI thread: starts a reload, or queues one more when one runs.
    void Refresh();
    bool refreshPending() const { return m_pending; }

    // Runs on the reloading thread with each new list, before the list is
    // swapped in: work that needs the fresh list but must not hold up the
    // GUI (a probe of every disk's identity). Its owner keeps the outcome
    // and reads it at OnLoading(). Set or changed only while no reload runs.
    std::function<void(const DriveListBuild&)> afterBuild;

Q_SIGNALS:
    void OnLoading();
    void OnRefreshing();

protected:
    void run() override;

private:
    void installBuiltList(DriveListBuild build);
    void onFinished();

    QMutex m_mutex;           // held for the whole of run()
    QWaitCondition m_waitCondition;
    bool m_pending = false;   // GUI thread only
};

// Tells the windows that list disks without a reload of their own (the RAID
// build dialog, open over the location page) that a page's reload installed
// a new drive list, on the GUI thread, after that page heard OnLoading().
class DriveListInstalled : public QObject {
    Q_OBJECT
public:
    static DriveListInstalled& instance();

Q_SIGNALS:
    void installed();
};

// Leaves image and RAID reading at once (no sector is read from an image
// or an array after this returns) and rebuilds the drive list from the live
// devices through `loader`. The new list is installed, and the current drive
// cleared, before the owner hears OnLoading(); a page that had a drive then
// looks for it again in the new list (imaging/image_volumes.h ReselectDrive)
// or has none.
void ReloadDriveList(QThreadLoad& loader);
