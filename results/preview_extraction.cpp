#include "results/preview_extraction.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/common/scan_engine.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/registry/engine_table.h"
#include "results/store/found_entry_store.h"

#include <QFile>

namespace results {

namespace {

// Clears PreviewInProgress however a reader ends.
class PreviewBusy {
public:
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

bool isVolumeForFamily(std::uint8_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19: case 24: case 25:
        return true;
    default:
        return false;
    }
}

} // namespace

ScanEngine* PreviewExtraction::Actions::engineForFamily(std::uint8_t family)
{
    const engines::EngineRow* row = engines::rowForFamily(family);
    return row && row->engine ? row->engine() : nullptr;
}

PreviewExtraction::PreviewExtraction(GlobalApp& app, Actions& actions)
    : m_app(app)
    , m_actions(actions)
{
    m_hooks.stopRequested = [&app] { return app.scan.StopRequested.load() != 0; };
    m_documents = std::make_unique<DocumentPreviewWorker>();
}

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

std::uint8_t PreviewExtraction::SourceFamily(const GlobalApp& app)
{
    if (app.drives.OpticalSource)
        return kFamilyOptical;
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || !isVolumeForFamily(node->kind) || !node->volume)
        return 0;
    // A volume without a recognised file system is read by the FAT reader;
    // a record that names only its file-system code is looked up by that.
    if (node->volume->fsCode == kFsRaw)
        return kFamilyFat;
    if (node->volume->fsFamily)
        return node->volume->fsFamily;
    const engines::EngineRow* row = engines::rowForVolume(node->volume->fsCode, node->volume->fsFamily);
    return row ? row->family : 0;
}

bool PreviewExtraction::RemovableSource(const GlobalApp& app, std::uint8_t family)
{
    if (family != kFamilyFat && family != kFamilyExFat && family != kFamilyNtfs)
        return false;
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || (node->kind != 1 && node->kind != 7) || !node->volume)
        return false;
    return node->volume->driveTypeText.left(32).contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
}

PreviewExtraction::Reader PreviewExtraction::mediaReaderFor(std::uint32_t id, std::uint8_t fsCode)
{
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return {};
    Reader reader;
    for (FoundEntryHandle* handle : store->entriesById(id)) {
        if (!handle)
            continue;
        const FoundEntrySnapshot entry{store->entryRecord(handle), store->nameOf(handle)};
        if (entry.record.isFolder() || entry.record.fsCode != fsCode)
            continue;
        const std::uint8_t family = SourceFamily(m_app);
        const bool removable = RemovableSource(m_app, family);
        const QString name = entry.name.trimmed();
        if ((entry.record.flags & kEntryCarved) && (entry.record.kindBits & 0x40) && removable &&
            entry.record.cameraCode >= 1 && entry.record.cameraCode <= 8)
            return cameraClipReader(entry, name);
        // The last entry of the id that a reader applies to is the one copied.
        if (Reader r = familyReader(family, entry, preview::PreviewByteCount(entry.record.size, name), name))
            reader = std::move(r);
    }
    return reader;
}

QString PreviewExtraction::ExtractPreviewFile(std::uint32_t id, const QString&, std::uint8_t fsCode)
{
    Reader reader = mediaReaderFor(id, fsCode);
    if (!reader)
        return {};
    return inFrame(true, false, [&] { return reader(m_hooks); });
}

PreviewExtraction::Reader PreviewExtraction::readerFor(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                       const QString& name)
{
    return familyReader(SourceFamily(m_app), entry, byteCount, name);
}

PreviewExtraction::Reader PreviewExtraction::familyReader(std::uint8_t family, const FoundEntrySnapshot& entry,
                                                          std::uint64_t byteCount, const QString& name)
{
    using Extract = preview::Extraction (*)(ScanEngine&, const preview::EntryCopy&, std::uint64_t,
                                            std::atomic<std::uint32_t>&, const preview::ReaderHooks&);
    Extract extract = nullptr;
    std::uint8_t engineFamily = family;
    switch (family) {
    case kFamilyFat:
        extract = &preview::ExtractFat;
        break;
    case kFamilyExFat:
        extract = &preview::ExtractExFat;
        break;
    case kFamilyExt:
        extract = &preview::ExtractExt;
        break;
    case kFamilyOptical:
        extract = &preview::ExtractOptical;
        break;
    case kFamilyHfsPlus:
    case kFamilyHfs:
        // The Finder's folder settings are not previewed.
        if (preview::IsFinderSettingsName(name))
            return {};
        extract = &preview::ExtractHfs;
        engineFamily = SourceFamily(m_app);
        break;
    case kFamilyNtfs: {
        auto* engine = dynamic_cast<NTFileSys*>(m_actions.engineForFamily(kFamilyNtfs));
        if (!engine)
            return noCopy();
        return [this, engine, copy = copyOf(entry, name), byteCount, folder = m_hooks.folder](
                   const preview::ReaderHooks& hooks) {
            return preview::ExtractNtfs(*engine, copy, byteCount, m_app.scan.PreviewFileCounter,
                                        withStop(hooks, folder));
        };
    }
    default:
        // The readers of the other families are not part of this window yet.
        return {};
    }
    ScanEngine* engine = m_actions.engineForFamily(engineFamily);
    if (!engine)
        return noCopy();
    return [this, engine, extract, copy = copyOf(entry, name), byteCount, folder = m_hooks.folder](
               const preview::ReaderHooks& hooks) {
        return extract(*engine, copy, byteCount, m_app.scan.PreviewFileCounter, withStop(hooks, folder));
    };
}

PreviewExtraction::Reader PreviewExtraction::cameraClipReader(const FoundEntrySnapshot& entry, const QString& name)
{
    ScanEngine* engine = m_actions.engineForFamily(SourceFamily(m_app));
    if (!engine)
        return noCopy();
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
    m_copied = std::move(shown);
    m_copyTicket = m_documents->start(DocumentPreviewWorker::Document::Copy, std::move(read), 0);
}

void PreviewExtraction::stopCopy()
{
    const bool waiting = m_copyTicket != 0 && m_documents->busy();
    m_documents->cancelAndWaitForReads();
    m_copyTicket = 0;
    m_copied = nullptr;
    if (waiting)
        m_actions.endBusy(false);
}

void PreviewExtraction::connectCopies()
{
    if (m_copiesConnected)
        return;
    m_copiesConnected = true;
    QObject::connect(m_documents.get(), &DocumentPreviewWorker::finished, m_documents.get(),
                     [this](quint64 ticket, const DocumentPreviewResult& result) {
                         if (result.shown != DocumentPreviewResult::Shown::Copied)
                             return;
                         if (ticket != m_copyTicket || !m_copied) {
                             if (!result.copyPath.isEmpty())
                                 QFile::remove(result.copyPath);
                             return;
                         }
                         m_copyTicket = 0;
                         const std::function<void(const QString&)> shown = std::move(m_copied);
                         m_copied = nullptr;
                         m_actions.endBusy(true);
                         shown(result.copyPath);
                     });
}

std::uint8_t PreviewExtraction::GetSourceDriveNumber()
{
    return SelectSourceDrive(m_app);
}

void PreviewExtraction::DeletePreviewTempFiles()
{
    m_documents->cancelAndWaitForReads();
    m_copyTicket = 0;
    m_copied = nullptr;
    m_tempFiles.deleteAll();
}

QString PreviewExtraction::extractInFrame(std::uint8_t family, const FoundEntrySnapshot& entry,
                                          std::uint64_t byteCount, const QString& name, bool keepPane)
{
    Reader reader = familyReader(family, entry, byteCount, name);
    // No reader: no file and no frame (the Finder's folder settings).
    if (!reader)
        return {};
    return inFrame(true, keepPane, [&] { return reader(m_hooks); });
}

QString PreviewExtraction::ExtractPreviewFileFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyFat, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileExFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                   const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyExFat, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileExt(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyExt, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileNtfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                  const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyNtfs, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileOptical(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                     const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyOptical, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewFileHfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return extractInFrame(kFamilyHfs, entry, byteCount, name, keepPane);
}

QString PreviewExtraction::ExtractPreviewCameraClip(const FoundEntrySnapshot& entry, std::uint64_t, const QString& name,
                                                    bool keepPane)
{
    Reader reader = cameraClipReader(entry, name);
    return inFrame(true, keepPane, [&] { return reader(m_hooks); });
}

QString PreviewExtraction::ExtractPreviewFileContiguous(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                        const QString& name)
{
    return inFrame(false, true, [&] {
        return preview::ExtractSectorRun(copyOf(entry, name), byteCount, ResolveSourceDrive(m_app),
                                         m_app.scan.PreviewFileCounter, m_hooks);
    });
}

} // namespace results
