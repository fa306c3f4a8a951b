/*
 * Passes one photo at a time from the requesting thread to a worker run. Under the gate's lock a
 * request copies the photo, stores its path and name and starts the thread; run() loads, scales,
 * sends and deletes it. The callables from requester() share the gate, so they can outlive the
 * worker and find its pointer cleared.
 */
#include "results/preview_thread.h"

#include "core/global_app.h"
#include "platform/thread_priority.h"
#include "preview/preview_images.h"

#include <QFile>
#include <QImageReader>

QPreviewThread::QPreviewThread(Extractor extract, QObject* parent)
    : QThread(parent), m_extract(std::move(extract)), m_gate(std::make_shared<Gate>())
{
    m_gate->thread = this;
}

QPreviewThread::~QPreviewThread()
{
    close();
}

void QPreviewThread::close()
{
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->thread = nullptr;
    }
    // Outside the lock, so that a request arriving now finds the gate empty and returns instead of
    // blocking until the run ends.
    wait();
}

bool QPreviewThread::RequestPreview(const FoundEntrySnapshot& entry, int mode)
{
    std::lock_guard lock(m_gate->mutex);
    if (!m_gate->thread)
        return false;
    return requestLocked(entry, mode);
}

std::function<void(const FoundEntrySnapshot&, int)> QPreviewThread::requester() const
{
    return [gate = m_gate](const FoundEntrySnapshot& entry, int mode) {
        std::lock_guard lock(gate->mutex);
        if (gate->thread)
            gate->thread->requestLocked(entry, mode);
    };
}

bool QPreviewThread::requestLocked(const FoundEntrySnapshot& entry, int mode)
{
    if (m_running.load()) {
        ++m_dropped;
        return false;
    }
    // A run that has just cleared the flag may still be returning.
    wait();
    if (entry.record.isFolder() || !m_extract)
        return false;
    const QString path = m_extract(entry, mode);
    if (path.isEmpty())
        return false;
    m_path = path;
    m_name = entry.name;
    // Set before start(): otherwise a quick run could clear the flag first, leaving it true and
    // every later request dropped.
    m_running.store(true);
    start();
    return true;
}

void QPreviewThread::run()
{
    platform::LowerCurrentThreadPriority(kNiceSteps);
    m_nice.store(platform::CurrentThreadNiceValue());
    const QString extracted = m_path;
    QString path = extracted;
    if (m_convert.load() && preview::IsConvertibleImageFile(m_name))
        path = preview::ConvertPreviewImage(path, GlobalAppInstance().scan.PreviewFileCounter);
    QImage image;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        image = reader.read();
    }
    if (!image.isNull()) {
        // Scaled here, so that the window only sets the picture.
        const QImage shown = preview::PreviewSizeLimit(image, m_scale.load());
        ++m_sent;
        // Stored before PaneReady goes out, so that isNewest() already knows this picture when the
        // signal arrives.
        m_newest.store(shown.cacheKey());
        Q_EMIT SetPixmap(image);
        Q_EMIT PaneReady(shown);
    }
    if (!path.isEmpty())
        QFile::remove(path);
    if (path != extracted)
        QFile::remove(extracted);
    m_running.store(false);
}
