/*
 * Prepares document and picture previews on one thread of its own, one job at a time, and hands
 * back the results on the thread of the QObject. A job goes from queue() through loop() to
 * runJob(), which copies the entry, converts or decodes it and posts the result through deliver().
 * Starting a job cancels the earlier ones, and a ticket decides at the end whether a result is
 * still wanted. The mutex guards the queue, the running job and the wanted ticket. Temporary files
 * of a dropped result are deleted here; those of a delivered one pass to the receiver.
 */
#include "results/document_preview_worker.h"

#include "preview/document_text.h"
#include "preview/office_conversion.h"
#include "preview/preview_images.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>

#include <atomic>

namespace results {

namespace {

// For results that will not be delivered: nobody else knows their paths by then.
void removeFiles(const DocumentPreviewResult& result)
{
    for (const QString& path : {result.pdfPath, result.copyPath})
        if (!path.isEmpty())
            QFile::remove(path);
}

// The copy at `path` as the pane shows it, re-encoded first when the
// options ask for it; the files are deleted. Null when nothing could be
// read or the job was cancelled on the way.
QImage panePicture(const QString& path, const PicturePreviewOptions& options, const std::function<bool()>& cancelled)
{
    if (path.isEmpty())
        return {};
    QString file = path;
    const QString name = options.nameForConversion.isEmpty() ? QFileInfo(path).fileName() : options.nameForConversion;
    if (options.convert && options.counter && !cancelled() && preview::IsConvertibleImageFile(name))
        file = preview::ConvertPreviewImage(file, *options.counter);
    QImage shown;
    // Cancellation is tested before the decoding and again before the scaling, so a stale job
    // skips the work still ahead and returns a null image.
    if (!cancelled()) {
        QImageReader reader(file);
        const QImage image = reader.read();
        if (!image.isNull() && !cancelled())
            shown = preview::PreviewSizeLimit(image, options.scale);
    }
    QFile::remove(file);
    return shown;
}

} // namespace

// Shared by the queue, m_running and the worker's loop. The flag is atomic because the worker
// polls it without the mutex while other threads set it; the other fields are filled in before the
// job is queued.
struct DocumentPreviewWorker::Job {
    std::uint64_t ticket = 0;
    Document kind = Document::Text;
    Reader read;
    int conversionLimitMs = 0;
    PicturePreviewOptions picture;
    std::atomic<bool> cancelled{false};
};

DocumentPreviewWorker::DocumentPreviewWorker(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<results::DocumentPreviewResult>();
    // Started in the body, when the members that loop() uses at once are already constructed.
    m_thread = std::thread([this] { loop(); });
}

DocumentPreviewWorker::~DocumentPreviewWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (const std::shared_ptr<Job>& job : m_queue)
            job->cancelled = true;
        if (m_running)
            m_running->cancelled = true;
        m_wanted = 0;
    }
    m_wake.notify_all();
    // Joined without the mutex held, since loop() needs it to finish. The wait lasts until the
    // running job notices its flag and the cancelled queue has been drained.
    m_thread.join();
}

std::uint64_t DocumentPreviewWorker::start(Document kind, Reader read, int conversionLimitMs)
{
    auto job = std::make_shared<Job>();
    job->kind = kind;
    job->read = std::move(read);
    job->conversionLimitMs = conversionLimitMs;
    return queue(std::move(job));
}

std::uint64_t DocumentPreviewWorker::startPicture(Reader read, PicturePreviewOptions options)
{
    auto job = std::make_shared<Job>();
    job->kind = Document::Picture;
    job->read = std::move(read);
    job->picture = std::move(options);
    return queue(std::move(job));
}

// Earlier jobs are flagged but not removed; loop() still takes and counts them. With ticket 5
// running and 6 queued, a new job 7 flags both and m_wanted becomes 7.
std::uint64_t DocumentPreviewWorker::queue(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Job>& queued : m_queue)
            queued->cancelled = true;
        if (m_running)
            m_running->cancelled = true;
        job->ticket = m_nextTicket++;
        m_wanted = job->ticket;
        m_queue.push_back(job);
    }
    m_wake.notify_all();
    return job->ticket;
}

void DocumentPreviewWorker::cancel()
{
    std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Job>& job : m_queue)
        job->cancelled = true;
    if (m_running)
        m_running->cancelled = true;
    // 0 means that no result is awaited, so one already posted is dropped when it arrives.
    m_wanted = 0;
}

void DocumentPreviewWorker::cancelAndWaitForReads()
{
    // Called before locking because cancel() takes the mutex itself. It comes first so that a read
    // under way is told to stop before the wait begins.
    cancel();
    std::unique_lock lock(m_mutex);
    m_readEnded.wait(lock, [this] { return !m_reading; });
}

bool DocumentPreviewWorker::busy() const
{
    std::lock_guard lock(m_mutex);
    // Turns false just before finished is emitted, so a receiver already sees the worker idle.
    return m_wanted != 0;
}

std::uint32_t DocumentPreviewWorker::cancelledJobs() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void DocumentPreviewWorker::loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty())
                return;   // closing, nothing left
            job = m_queue.front();
            m_queue.pop_front();
            // Set under the same lock as the removal from the queue, so a cancel finds the job in
            // one place or the other.
            m_running = job;
        }
        // Runs without the mutex, so start() and cancel() do not wait for a copy or a conversion.
        runJob(*job);
        std::lock_guard lock(m_mutex);
        m_running.reset();
        if (job->cancelled)
            ++m_cancelled;
    }
}

void DocumentPreviewWorker::runJob(Job& job)
{
    const auto cancelled = [&job] { return job.cancelled.load(); };
    preview::Extraction copy;
    if (job.read) {
        {
            std::lock_guard lock(m_mutex);
            // Decided under the mutex that cancel() holds while flagging jobs: either the read is
            // visible to cancelAndWaitForReads(), or it does not begin.
            m_reading = !cancelled();
        }
        if (m_reading) {
            preview::ReaderHooks hooks;
            hooks.stopRequested = cancelled;
            hooks.cancelled = cancelled;
            copy = job.read(hooks);
        }
        {
            std::lock_guard lock(m_mutex);
            m_reading = false;
        }
        m_readEnded.notify_all();
    }
    const std::uint64_t ticket = job.ticket;
    // Posted even for a cancelled job or one without a reader, and ahead of the result of the same
    // ticket.
    QMetaObject::invokeMethod(this, [this, ticket] { Q_EMIT readDone(ticket); }, Qt::QueuedConnection);

    DocumentPreviewResult result;
    const QString path = copy.created ? copy.path : QString();
    if (cancelled()) {
        if (!path.isEmpty())
            QFile::remove(path);
        return;
    }
    switch (job.kind) {
    case Document::Copy:
        // Shown, and deleted, by the window.
        result.shown = DocumentPreviewResult::Shown::Copied;
        result.copyPath = path;
        break;
    case Document::Picture:
        result.shown = DocumentPreviewResult::Shown::Picture;
        result.picture = panePicture(path, job.picture, cancelled);
        break;
    case Document::Office: {
        // An empty return leaves result.shown at its default. The copy is deleted either way, as
        // only the PDF is passed on.
        const QString converted = preview::ConvertOfficeDocumentToPdf(path, job.conversionLimitMs, cancelled);
        if (!path.isEmpty())
            QFile::remove(path);
        if (!converted.isEmpty()) {
            result.shown = DocumentPreviewResult::Shown::ConvertedPdf;
            result.pdfPath = converted;
        }
        break;
    }
    case Document::Pdf:
        // Loaded by the page view, which deletes it with the pane's files.
        result.shown = DocumentPreviewResult::Shown::Pdf;
        result.pdfPath = path;
        break;
    case Document::Html:
    case Document::Text: {
        const QByteArray bytes = path.isEmpty() ? QByteArray() : preview::ReadDocumentHead(path);
        if (!path.isEmpty())
            QFile::remove(path);
        const bool html = job.kind == Document::Html;
        result.shown = html ? DocumentPreviewResult::Shown::Html : DocumentPreviewResult::Shown::Text;
        result.text = html ? preview::DecodeHtmlDocument(bytes) : preview::DecodeDocumentText(bytes);
        break;
    }
    }
    // Catches a cancel that came during the conversion or decoding, when the result may already
    // own files.
    if (cancelled()) {
        removeFiles(result);
        return;
    }
    deliver(ticket, result);
}

// The ticket is compared on the receiving side because a job can be cancelled while its result
// waits in the event queue. If 6 was started after 5 was posted, m_wanted is 6 and the result of 5
// is dropped.
void DocumentPreviewWorker::deliver(std::uint64_t ticket, const DocumentPreviewResult& result)
{
    QMetaObject::invokeMethod(
        this,
        [this, ticket, result] {
            {
                std::lock_guard lock(m_mutex);
                if (m_wanted != ticket) {
                    // Cancelled after it ended: its file goes with it.
                    removeFiles(result);
                    return;
                }
                m_wanted = 0;
            }
            // Emitted after the lock is released, since a receiver may call start(), which locks
            // the mutex again.
            Q_EMIT finished(ticket, result);
        },
        Qt::QueuedConnection);
}

} // namespace results
