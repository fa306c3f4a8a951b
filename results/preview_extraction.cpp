/*
 * Builds readers that copy one found entry to a temporary file and runs them in one of two ways. A
 * reader comes from an engine row and holds its own copy of the entry. The synchronous path runs
 * it inside inFrame, under the busy flag and animation; the other hands it to the document worker
 * and takes the result back through a single finished connection. A ticket and a callback mark the
 * one copy still wanted, so a late result that matches neither has its file removed.
 */
#include "results/preview_extraction.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"

#include <QFile>

namespace results {

namespace {

// Clears PreviewInProgress however a reader ends.
class PreviewBusy {
public:
    // The flag is set, not counted: a frame nested in another would clear it while the outer
    // reader still runs, so frames must not nest.
    explicit PreviewBusy(GlobalApp& app)
        : m_app(app)
    {
        m_app.scan.PreviewInProgress = 1;
    }
    ~PreviewBusy() { m_app.scan.PreviewInProgress = 0; }
    PreviewBusy(const PreviewBusy&) = delete;
    PreviewBusy& operator=(const PreviewBusy&) = delete;

private:
    GlobalApp& m_app;
};

preview::EntryCopy copyOf(const FoundEntrySnapshot& entry, const QString& name)
{
    return preview::EntryCopy{entry.record, name};
}

// Drive-list nodes whose volume record names the file system.
bool isVolumeNode(std::uint8_t kind)
{
    switch (kind) {
    case kVolume: case kLostVolumeQuick: case kLostVolumeDeep: case kImageVolume: case kImageInnerVolume:
    case kImageLostVolumeQuick: case kImageLostVolumeDeep: case kRaidVolume: case kReaderVolume18:
    case kReaderVolume19: case kExtPartition: case kMacVolume:
        return true;
    default:
        return false;
    }
}

} // namespace

ScanEngine* PreviewExtraction::EngineOf(const engines::EngineRow* row)
{
    return row && row->engine ? row->engine() : nullptr;
}

PreviewExtraction::PreviewExtraction(GlobalApp& app, Actions& actions)
    : m_app(app)
    , m_actions(actions)
{
    // Reads the flag afresh on each call, so a stop raised halfway through a copy is seen. It
    // holds a reference, so the GlobalApp must outlive the hooks.
    m_hooks.stopRequested = [&app] { return app.scan.StopRequested.load() != 0; };
    m_documents = std::make_unique<DocumentPreviewWorker>();
}

// Runs `read` synchronously and keeps its result in m_last before the animation ends.
// PreviewInProgress is still 1 during endBusy, because `busy` is destroyed only on return.
// `keepPane` has no effect when `endAnimation` is false.
template <typename Read> QString PreviewExtraction::inFrame(bool endAnimation, bool keepPane, Read read)
{
    // No document job reads through an engine beside this reader.
    m_documents->cancelAndWaitForReads();
    PreviewBusy busy(m_app);
    m_actions.showBusy();
    m_last = read();
    if (endAnimation)
        m_actions.endBusy(keepPane);
    return m_last.path;
}

const engines::EngineRow* PreviewExtraction::SourceRow(const GlobalApp& app)
{
    // An optical source wins over whatever drive-list node is current.
    if (app.drives.OpticalSource)
        return engines::rowForOpticalSource();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || !isVolumeNode(node->kind) || !node->volume)
        return nullptr;
    // A volume without a recognised file system goes to the row that scans
    // those; a record that names only its file-system code is looked up by
    // that.
    return engines::rowForVolume(node->volume->fsCode, node->volume->fsFamily);
}

bool PreviewExtraction::RemovableSource(const GlobalApp& app, const engines::EngineRow* row)
{
    if (!row || !row->cameraClipsOnRemovable)
        return false;
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || (node->kind != kVolume && node->kind != kImageVolume) || !node->volume)
        return false;
    // Only the first 32 characters count, so the nine-letter word must start at index 23 or
    // earlier to be found whole.
    return node->volume->driveTypeText.left(32).contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
}

// Walks every entry stored under the id, since several can share it, and skips folders and other
// file-system codes. A carved camera clip ends the search at once; otherwise later matches replace
// earlier ones.
PreviewExtraction::Reader PreviewExtraction::mediaReaderFor(std::uint32_t id, std::uint8_t fsCode)
{
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return {};
    const engines::EngineRow* row = SourceRow(m_app);
    const bool removable = RemovableSource(m_app, row);
    Reader reader;
    for (FoundEntryHandle* handle : store->entriesById(id)) {
        if (!handle)
            continue;
        const FoundEntrySnapshot entry{store->entryRecord(handle), store->nameOf(handle)};
        if (entry.record.isFolder() || entry.record.fsCode != fsCode)
            continue;
        const QString name = entry.name.trimmed();
        if ((entry.record.flags & kEntryCarved) && (entry.record.kindBits & 0x40) && removable &&
            entry.record.cameraCode >= 1 && entry.record.cameraCode <= 8)
            return cameraClipReader(entry, name);
        // The last entry of the id that a reader applies to is the one copied.
        if (Reader r = rowReader(row, entry, preview::PreviewByteCount(entry.record.size, name), name))
            reader = std::move(r);
    }
    return reader;
}

QString PreviewExtraction::ExtractPreviewFile(std::uint32_t id, const QString&, std::uint8_t fsCode)
{
    Reader reader = mediaReaderFor(id, fsCode);
    // Returning before the frame means the busy animation never starts and m_last keeps the
    // previous reader's result.
    if (!reader)
        return {};
    return inFrame(true, false, [&] { return reader(m_hooks); });
}

PreviewExtraction::Reader PreviewExtraction::readerFor(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                       const QString& name)
{
    return rowReader(SourceRow(m_app), entry, byteCount, name);
}

// Has two kinds of negative answer. An empty Reader (no row, or a name the engine does not
// preview) makes callers skip the frame; a row without an engine gives noCopy(), which is
// callable, so the frame runs and yields an empty result.
PreviewExtraction::Reader PreviewExtraction::rowReader(const engines::EngineRow* row, const FoundEntrySnapshot& entry,
                                                       std::uint64_t byteCount, const QString& name)
{
    if (!row)
        return {};
    ScanEngine* engine = EngineOf(row);
    if (!engine)
        return noCopy();
    // A file the engine never previews: no reader, no frame.
    if (!engine->PreviewsFile(name))
        return {};
    // The entry copy, byte count and folder are captured by value because the reader may run later
    // on the worker, when the store or the hooks' folder may have changed. `this` and the engine
    // are held as pointers and must outlive it.
    return [this, engine, copy = copyOf(entry, name), byteCount, folder = m_hooks.folder](
               const preview::ReaderHooks& hooks) {
        return preview::ExtractFoundFile(*engine, copy, byteCount, m_app.scan.PreviewFileCounter,
                                         withStop(hooks, folder));
    };
}

PreviewExtraction::Reader PreviewExtraction::cameraClipReader(const FoundEntrySnapshot& entry, const QString& name)
{
    ScanEngine* engine = EngineOf(SourceRow(m_app));
    if (!engine)
        return noCopy();
    // The source is resolved here, when the reader is made, so a later change of the current drive
    // does not redirect the copy. The start sector is looked up only when the reader runs, as that
    // goes through the engine.
    return [this, engine, copy = copyOf(entry, name), source = ResolveSourceDrive(m_app), folder = m_hooks.folder](
               const preview::ReaderHooks& hooks) {
        const std::optional<std::uint64_t> header = preview::CarvedStartSector(*engine, copy.record);
        if (!header)
            return preview::Extraction{};
        return preview::ExtractCameraClip(copy, *header, source, m_app.scan.PreviewFileCounter,
                                          withStop(hooks, folder));
    };
}

PreviewExtraction::Reader PreviewExtraction::noCopy()
{
    return [](const preview::ReaderHooks&) { return preview::Extraction{}; };
}

preview::ReaderHooks PreviewExtraction::withStop(const preview::ReaderHooks& hooks, const QString& folder) const
{
    // The user's stop request, as on the GUI thread, beside the job's own.
    preview::ReaderHooks out = hooks;
    // The job's own callback is copied in, and tested first because calling an empty std::function
    // throws.
    out.stopRequested = [app = &m_app, job = hooks.stopRequested] {
        return app->scan.StopRequested.load() != 0 || (job && job());
    };
    if (out.folder.isEmpty())
        out.folder = folder;
    return out;
}

void PreviewExtraction::startCopy(Reader read, std::function<void(const QString&)> shown)
{
    connectCopies();
    m_actions.showBusy();
    // Replaces the callback of any earlier copy, which is then never called.
    m_copied = [shown = std::move(shown)](const DocumentPreviewResult& result) { shown(result.copyPath); };
    m_copyTicket = m_documents->start(DocumentPreviewWorker::Document::Copy, std::move(read), 0);
}

void PreviewExtraction::startPicture(Reader read, PicturePreviewOptions options,
                                     std::function<void(const QImage&)> shown)
{
    connectCopies();
    m_actions.showBusy();
    m_copied = [shown = std::move(shown)](const DocumentPreviewResult& result) { shown(result.picture); };
    m_copyTicket = m_documents->startPicture(std::move(read), std::move(options));
}

void PreviewExtraction::stopCopy()
{
    // Must be read before the cancel, which can end the busy state. Without a wanted copy the
    // animation is not this function's to stop.
    const bool waiting = m_copyTicket != 0 && m_documents->busy();
    m_documents->cancelAndWaitForReads();
    m_copyTicket = 0;
    m_copied = nullptr;
    if (waiting)
        m_actions.endBusy(false);
}

// Connects once for the worker's lifetime; a second connection would run the handler twice for
// each result.
void PreviewExtraction::connectCopies()
{
    if (m_copiesConnected)
        return;
    m_copiesConnected = true;
    QObject::connect(m_documents.get(), &DocumentPreviewWorker::finished, m_documents.get(),
                     [this](quint64 ticket, const DocumentPreviewResult& result) {
                         if (result.shown != DocumentPreviewResult::Shown::Copied &&
                             result.shown != DocumentPreviewResult::Shown::Picture)
                             return;
                         // A cancelled or superseded copy may still deliver a result. Nobody will
                         // receive its path, so the file is deleted here.
                         if (ticket != m_copyTicket || !m_copied) {
                             if (!result.copyPath.isEmpty())
                                 QFile::remove(result.copyPath);
                             return;
                         }
                         m_copyTicket = 0;
                         // The callback is moved out and the ticket cleared before the call,
                         // because `shown` may start another copy. Clearing afterwards would wipe
                         // the new copy's ticket and callback, and calling m_copied in place could
                         // destroy the function while it runs.
                         const std::function<void(const DocumentPreviewResult&)> shown = std::move(m_copied);
                         m_copied = nullptr;
                         m_actions.endBusy(true);
                         shown(result);
                     });
}

std::uint8_t PreviewExtraction::GetSourceDriveNumber()
{
    return SelectSourceDrive(m_app);
}

void PreviewExtraction::DeletePreviewTempFiles()
{
    // The worker's reads must have ended before the files go. Unlike stopCopy, this leaves the
    // busy animation as it is.
    m_documents->cancelAndWaitForReads();
    m_copyTicket = 0;
    m_copied = nullptr;
    m_tempFiles.deleteAll();
}

// Shared by the family readers below, which pass a fixed family's row, so the current source does
// not choose the engine. `byteCount` is passed on as given, without the cap mediaReaderFor
// applies.
QString PreviewExtraction::extractInFrame(const engines::EngineRow* row, const FoundEntrySnapshot& entry,
                                          std::uint64_t byteCount, const QString& name, bool keepPane)
{
    Reader reader = rowReader(row, entry, byteCount, name);
    // No reader: no file and no frame (a file the engine never previews).
    if (!reader)
        return {};
    return inFrame(true, keepPane, [&] { return reader(m_hooks); });
}

QString PreviewExtraction::ExtractPreviewFileFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::Fat), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileExFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                   const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::ExFat), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileExt(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::Ext), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileNtfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                  const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::Ntfs), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileOptical(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                     const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::Optical), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileHfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(engines::rowOf(engines::Kind::Hfs), entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewCameraClip(const FoundEntrySnapshot& entry, std::uint64_t, const QString& name,
                                                    bool keepPane)
{
    // Never empty, since a missing engine gives noCopy(), so the frame needs no check before it.
    // The engine still comes from the current source's row.
    Reader reader = cameraClipReader(entry, name);
    return inFrame(true, keepPane, [&] { return reader(m_hooks); });
}

QString PreviewExtraction::ExtractPreviewFileContiguous(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                        const QString& name)
{
    // Uses no engine row: the run is read straight from the source drive, resolved inside the
    // frame once the worker's reads have ended. The animation keeps running on return.
    return inFrame(false, true, [&] {
        return preview::ExtractSectorRun(copyOf(entry, name), byteCount, ResolveSourceDrive(m_app),
                                         m_app.scan.PreviewFileCounter, m_hooks);
    });
}

} // namespace results
