// The preview worker of the results window: the copy of a previewed file
// from the scanned source, the conversion of a document to PDF by
// LibreOffice, the decoding of text and HTML and the decoding and scaling
// of a picture run on a thread of their own, so that the results window keeps painting and answering while a
// source is read or a converter works. The window hands the worker a reader
// that reads through an engine (or the source); jobs run one after the
// other on the one thread, so no two of them read at once, and
// cancelAndWaitForReads() holds whoever uses the engines next (a scan, a
// recovery, the window's leaving).
//
// One document is wanted at a time: start() cancels every job before it (a
// reader stops before its next unit, a converter's process group is ended
// at once) and hands out a ticket. Each job reports twice, on the thread
// that owns the worker: readDone when its copy is made (or skipped), and,
// for the newest ticket alone, finished with what the pane shows; the files
// of a cancelled job are deleted on the worker.
//
// The destructor cancels what runs and waits for the thread.
#pragma once

#include "preview/preview_readers.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace results {

struct DocumentPreviewResult {
    enum class Shown { NoPreview, Text, Html, Pdf, ConvertedPdf, Copied, Picture };
    Shown shown = Shown::NoPreview;
    QString pdfPath;   // Pdf and ConvertedPdf: the file the page view loads
    QString copyPath;  // Copied: the copy (empty when nothing was copied)
    QString text;      // Text and Html: the decoded document
    QImage picture;    // Picture: as the pane shows it (null: nothing could be read)
};

// How a picture's copy becomes the pane's picture on the worker.
struct PicturePreviewOptions {
    // Re-encode the copy first when this name's type asks for it
    // ("ConvertPreview"); an empty name: the copy's own file name.
    bool convert = false;
    QString nameForConversion;
    // The names of re-encoded files are numbered from it; needed to convert.
    std::atomic<std::uint32_t>* counter = nullptr;
    // The pane's scale (preview::PreviewSizeLimit).
    double scale = 1.0;
};

class DocumentPreviewWorker : public QObject {
    Q_OBJECT
public:
    // Copy: the copy alone, handed back as it is (a media file). Picture:
    // the copy decoded and scaled for the pane, the file deleted.
    enum class Document { Office, Pdf, Html, Text, Copy, Picture };
    // Copies the file into a temporary file; runs on the worker with hooks
    // whose stop request and cancellation are the job's cancellation.
    using Reader = std::function<preview::Extraction(const preview::ReaderHooks& hooks)>;

    explicit DocumentPreviewWorker(QObject* parent = nullptr);
    ~DocumentPreviewWorker() override;

    // Queues a job (an empty reader copies nothing) and cancels every
    // earlier one; the job's ticket (never 0).
    std::uint64_t start(Document kind, Reader read, int conversionLimitMs);
    // The same for a picture (Document::Picture).
    std::uint64_t startPicture(Reader read, PicturePreviewOptions options);
    // Cancels every job; none of them reports finished.
    void cancel();
    // Cancels every job and waits until none reads through an engine any
    // more (a reader stops before its next unit): for whoever resets or
    // scans with the engines next. A converter may still be ending.
    void cancelAndWaitForReads();
    // A job whose result is still wanted: started and neither finished
    // nor cancelled.
    bool busy() const;
    // Jobs that ended by cancellation so far (a test's view).
    std::uint32_t cancelledJobs() const;

Q_SIGNALS:
    void readDone(quint64 ticket);
    void finished(quint64 ticket, const results::DocumentPreviewResult& result);

private:
    struct Job;
    std::uint64_t queue(std::shared_ptr<Job> job);
    void loop();
    void runJob(Job& job);
    void deliver(std::uint64_t ticket, const DocumentPreviewResult& result);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Job> m_running;
    std::uint64_t m_nextTicket = 1;
    std::uint64_t m_wanted = 0;   // the ticket whose result is wanted, 0: none
    std::uint32_t m_cancelled = 0;
    bool m_reading = false;
    std::condition_variable m_readEnded;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace results

Q_DECLARE_METATYPE(results::DocumentPreviewResult)
