#include "pages/saved_scan_checker.h"

#include <QThread>
#include <utility>

namespace pages {

SavedScanChecker::SavedScanChecker(QObject* parent) : QObject(parent) {}

SavedScanChecker::~SavedScanChecker()
{
    if (m_thread)
        m_thread->wait();
}

void SavedScanChecker::check(const QString& path)
{
    m_next = path;
    m_reportRunning = false;
    if (!m_thread)
        startNext();
}

void SavedScanChecker::cancel()
{
    m_next.reset();
    m_reportRunning = false;
}

void SavedScanChecker::startNext()
{
    if (!m_next)
        return;
    const QString path = *std::exchange(m_next, std::nullopt);
    m_reportRunning = true;
    m_thread.reset(QThread::create([this, path] {
        const scaninfo::SavedScanFileCheck check = scaninfo::checkSavedScanFile(path);
        // Back on the GUI thread (this object lives there); dropped with it.
        QMetaObject::invokeMethod(this, [this, path, check] { finished(path, check); }, Qt::QueuedConnection);
    }));
    m_thread->start(QThread::LowPriority);
}

void SavedScanChecker::finished(const QString& path, const scaninfo::SavedScanFileCheck& check)
{
    // The outcome was sent as the thread's last step.
    m_thread->wait();
    m_thread.reset();
    const bool report = std::exchange(m_reportRunning, false);
    // The next file first: `checked` may ask for another one.
    startNext();
    if (report && checked)
        checked(path, check);
}

} // namespace pages
