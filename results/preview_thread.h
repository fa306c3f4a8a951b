// The preview worker of the results window: while a scan runs it shows now
// and then a photo the scan has just found.
//
// The found-entry store asks for a preview on the scan's own thread, right
// after it stored the photo, with a copy of the entry (never a pointer into
// the store, whose indexes the scan keeps filling). The request copies the
// photo into a temporary file there and then, through the engine's file
// reader: the engine is the scan thread's, and its geometry and tables may
// change while the scan runs, so no other thread reads through it. The
// worker then does the slow part on its own thread at a low priority:
// re-encoding when "ConvertPreview" asks for it, loading, and scaling into
// the pane's box (preview::PreviewSizeLimit at the pane's scale). It sends
// the loaded picture (SetPixmap) and the picture as the pane shows it
// (PaneReady), and deletes the files it was given.
//
// A picture sent before the window took it may be superseded by a newer one
// (the GUI thread was busy meanwhile): isNewest() tells the window which of
// the queued pane pictures is the one to show.
//
// One preview at a time: a request that arrives while one is being made is
// dropped, never queued, and never waits. After close() (and in the
// destructor) no request is taken and the last run has ended.
#pragma once

#include "found/found_entry_store.h"

#include <QImage>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QPreviewThread : public QThread {
    Q_OBJECT
public:
    // Copies an entry of a scan of `mode` (its ScannerCode) into a new
    // temporary file on the calling thread; the path, or empty when no
    // reader applies or nothing could be read.
    using Extractor = std::function<QString(const FoundEntrySnapshot& entry, int mode)>;
    // How far the worker lowers its own priority (nice steps).
    static constexpr int kNiceSteps = 10;

    explicit QPreviewThread(Extractor extract, QObject* parent = nullptr);
    ~QPreviewThread() override;

    // Asks for a preview of `entry`, found by a scan of `mode`. True when
    // the worker took it; false when a preview is being made, the worker
    // is closed or nothing could be extracted.
    bool RequestPreview(const FoundEntrySnapshot& entry, int mode);
    // The same request as a callable that stays safe to call from any
    // thread after this object is gone (it then does nothing).
    std::function<void(const FoundEntrySnapshot&, int)> requester() const;
    // Takes no request from now on and waits for the running preview.
    void close();

    // Re-encode convertible pictures before loading ("ConvertPreview").
    void setConvertPreview(bool on) { m_convert.store(on); }
    // The scale of the pane's box the pictures are fitted into.
    void setPictureScale(double scale) { m_scale.store(scale); }
    // True when `picture` is the last one PaneReady sent (or a copy of it),
    // not one a newer has since replaced.
    bool isNewest(const QImage& picture) const { return !picture.isNull() && picture.cacheKey() == m_newest.load(); }

    // What happened so far: pictures sent, requests dropped while one ran,
    // and whether one is being made now.
    std::uint32_t picturesSent() const { return m_sent.load(); }
    std::uint32_t requestsDropped() const { return m_dropped.load(); }
    bool previewRunning() const { return m_running.load(); }
    // The worker's nice value in its last run (0 before the first).
    int workerNiceValue() const { return m_nice.load(); }

Q_SIGNALS:
    // The loaded picture, and the same scaled for the pane.
    void SetPixmap(QImage image);
    void PaneReady(QImage picture);

protected:
    void run() override;

private:
    struct Gate {
        std::mutex mutex;   // held for a whole request, and by close()
        QPreviewThread* thread = nullptr;
    };
    bool requestLocked(const FoundEntrySnapshot& entry, int mode);

    Extractor m_extract;
    std::shared_ptr<Gate> m_gate;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_convert{false};
    std::atomic<double> m_scale{1.0};
    // The cache key of the last picture sent (copies share it).
    std::atomic<qint64> m_newest{0};
    std::atomic<std::uint32_t> m_sent{0};
    std::atomic<std::uint32_t> m_dropped{0};
    std::atomic<int> m_nice{0};
    // Written by a request before start(), read by run().
    QString m_path;
    QString m_name;
};
