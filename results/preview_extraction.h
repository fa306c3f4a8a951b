// The results window's preview extraction: the media players' front
// (ExtractPreviewFile), the results-window readers in their busy frame, the
// drive number of the current source, and the temporary preview files that
// wait to be deleted.
//
// The readers themselves are preview/preview_readers.h, shared with the
// preview worker; what this class adds is the frame: GlobalApp's
// PreviewInProgress is 1 while a reader runs and 0 again on every way out,
// and the busy animation runs on the preview pane (through Actions) until
// the reader ends. A request carries a copy of the entry taken from the
// store, never a pointer into it, and the source the camera-clip and
// sector-run readers read is resolved from the current drive-list node for
// each extraction.
//
// The window's previews copy on the preview worker instead (startCopy):
// the reader is chosen on the GUI thread (engine, source, entry copy) and
// runs on the worker while the pane shows the busy animation and the
// window answers; PreviewInProgress stays 0, and whoever uses the engines
// next (a recovery, a scan, the window's leaving) cancels the copy and
// waits for its reads to end (stopCopy, DeletePreviewTempFiles). A newer
// copy or document cancels an older one; only the newest is shown.
//
// Threads: every member function runs on the GUI thread. Long reads do not
// run a nested event loop; the media front caps what it copies.
#pragma once

#include "preview/preview_files.h"
#include "preview/preview_readers.h"
#include "results/document_preview_worker.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class FoundEntryStore;
class GlobalApp;
class ScanEngine;
struct FoundEntrySnapshot;

namespace engines {
struct EngineRow;
}

namespace results {

class PreviewExtraction {
public:
    // A copy of one entry, made when called (on the worker, or in the frame).
    using Reader = DocumentPreviewWorker::Reader;

    class Actions {
    public:
        virtual ~Actions() = default;
        virtual FoundEntryStore* store() = 0;
        // The busy animation on the preview pane.
        virtual void showBusy() = 0;
        // Stops it; unless `keepPane`, the click-to-preview picture goes back.
        virtual void endBusy(bool keepPane) = 0;
    };

    PreviewExtraction(GlobalApp& app, Actions& actions);

    // The media front: the temporary copy of the entry with this id and
    // file-system code (at most its name's byte cap; a carved camera clip on
    // a removable volume whole), or an empty path when no entry matched or
    // no reader applies. `listedName` is not used: the entry's own name is.
    QString ExtractPreviewFile(std::uint32_t id, const QString& listedName, std::uint8_t fsCode);
    // The media front's copy as a reader for the worker; empty when no entry
    // matched or no reader applies.
    Reader mediaReaderFor(std::uint32_t id, std::uint8_t fsCode);
    // The reader of the current source's row for `byteCount` bytes of the
    // entry; empty when no reader applies (nothing is previewed).
    Reader readerFor(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name);
    // Runs `read` on the worker, cancelling every earlier copy or document,
    // with the busy animation on the pane; `shown` gets the copy's path
    // (empty when nothing was copied) on the GUI thread, unless the copy
    // was cancelled first. The copy is `shown`'s to show and delete.
    void startCopy(Reader read, std::function<void(const QString&)> shown);
    // The same for a picture: the worker also decodes and scales the copy
    // (re-encoded first as `options` say) and deletes it; `shown` gets the
    // pane's picture (null when nothing could be read) and only wraps it.
    void startPicture(Reader read, PicturePreviewOptions options, std::function<void(const QImage&)> shown);
    // Cancels the copy (and document) that runs and waits until the worker
    // reads no more; a pane that waited for a copy goes back to its
    // click-to-preview picture.
    void stopCopy();
    // The drive id for ReadWriteSectors (an image source switches its read
    // mode to the image file).
    std::uint8_t GetSourceDriveNumber();
    // Deletes the listed temporary files; a document job is cancelled and
    // out of the engines first.
    void DeletePreviewTempFiles();
    // The worker of the document previews (conversion and decoding).
    DocumentPreviewWorker& documents() { return *m_documents; }
    // The window's side of the document jobs: whether it listens to the
    // worker.
    struct DocumentJob {
        bool connected = false;
    };
    DocumentJob documentJob;
    preview::PreviewTempFiles& tempFiles() { return m_tempFiles; }

    // The results-window readers, each in the frame, through the engine of
    // the family's row; the path of the file.
    QString ExtractPreviewFileFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                  bool keepPane);
    QString ExtractPreviewFileExFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                    bool keepPane);
    QString ExtractPreviewFileNtfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                   bool keepPane);
    QString ExtractPreviewFileExt(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                  bool keepPane);
    QString ExtractPreviewFileOptical(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                      bool keepPane);
    QString ExtractPreviewFileHfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount, const QString& name,
                                  bool keepPane);
    QString ExtractPreviewCameraClip(const FoundEntrySnapshot& entry, std::uint64_t size, const QString& name,
                                     bool keepPane);
    // Without the busy animation's end: its caller shows the result.
    QString ExtractPreviewFileContiguous(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                         const QString& name);

    // What the last reader did (unreadable sectors, completeness).
    const preview::Extraction& lastExtraction() const { return m_last; }

    // The engine row of the current source as the readers are chosen by it
    // (null: none; a volume without a recognised file system goes to the
    // row that scans those), and whether the source is a removable volume
    // on which the row's camera clips are rebuilt.
    static const engines::EngineRow* SourceRow(const GlobalApp& app);
    static bool RemovableSource(const GlobalApp& app, const engines::EngineRow* row);
    // The process-wide engine of a row; null when none.
    static ScanEngine* EngineOf(const engines::EngineRow* row);

    // Hooks the readers get (the stop request; tests may add pacing).
    preview::ReaderHooks& hooks() { return m_hooks; }

private:
    template <typename Read> QString inFrame(bool endAnimation, bool keepPane, Read read);
    QString extractInFrame(const engines::EngineRow* row, const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                           const QString& name, bool keepPane);
    Reader rowReader(const engines::EngineRow* row, const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                     const QString& name);
    Reader cameraClipReader(const FoundEntrySnapshot& entry, const QString& name);
    static Reader noCopy();
    // The reader's hooks with the user's stop request, and `folder` (the
    // hooks' folder when the reader was made) where they name none.
    preview::ReaderHooks withStop(const preview::ReaderHooks& hooks, const QString& folder) const;
    void connectCopies();

    GlobalApp& m_app;
    Actions& m_actions;
    preview::PreviewTempFiles m_tempFiles;
    preview::ReaderHooks m_hooks;
    preview::Extraction m_last;
    std::unique_ptr<DocumentPreviewWorker> m_documents;
    bool m_copiesConnected = false;
    std::uint64_t m_copyTicket = 0;   // the copy whose result is wanted, 0: none
    std::function<void(const DocumentPreviewResult&)> m_copied;
};

} // namespace results
