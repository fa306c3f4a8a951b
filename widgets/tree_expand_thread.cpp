/*
 * Passes ids through a queue guarded by one mutex: RequestExpand() appends and wakes, run() emits
 * until the destructor sets m_stop.
 */
#include "widgets/tree_expand_thread.h"

QTreeExpandThread::QTreeExpandThread(QObject* parent)
    : QThread(parent)
{
}

QTreeExpandThread::~QTreeExpandThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_waitCondition.wakeOne();
    }
    wait();
}

void QTreeExpandThread::RequestExpand(std::uint32_t id)
{
    QMutexLocker lock(&m_mutex);
    m_requested.push_back(id);
    if (!m_started) {
        m_started = true;
        start(QThread::LowPriority);
    }
    m_waitCondition.wakeOne();
}

void QTreeExpandThread::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stop) {
        while (!m_requested.empty() && !m_stop) {
            const std::uint32_t id = m_requested.front();
            m_requested.pop_front();
            // Unlocked while emitting, so a directly connected slot may call RequestExpand()
            // without deadlock, and requesters need not wait for slots.
            lock.unlock();
            Q_EMIT SetExpandTree(ulong(id));
            lock.relock();
        }
        if (!m_stop)
            m_waitCondition.wait(&m_mutex);
    }
}
