// QTreeExpandThread: hands ids of result-tree folders from the scan worker to
// the GUI thread, which expands them. Every requested id is delivered, in the
// order requested: the ids queue under the mutex and the thread sends them
// one by one as SetExpandTree, sleeping on the wait condition in between.
#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <cstdint>
#include <deque>

class QTreeExpandThread : public QThread {
    Q_OBJECT
public:
    explicit QTreeExpandThread(QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~QTreeExpandThread() override;

    // Any thread: queues `id` and wakes the thread (started at low priority
    // on the first request).
    void RequestExpand(std::uint32_t id);

Q_SIGNALS:
    void SetExpandTree(ulong id);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_waitCondition;
    std::deque<std::uint32_t> m_requested;
    bool m_started = false;
    bool m_stop = false;
};
