#include "results/preview_extraction.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/common/scan_engine.h"
#include "engines/ntfs/ntfs_engine.h"
#include "engines/registry/engine_table.h"
#include "results/store/found_entry_store.h"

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

QString PreviewExtraction::ExtractPreviewFile(std::uint32_t id, const QString&, std::uint8_t fsCode)
{
    FoundEntryStore* store = m_actions.store();
    if (!store)
        return {};
    QString result;
    for (FoundEntryHandle* handle : store->entriesById(id)) {
        if (!handle)
            continue;
        const FoundEntrySnapshot entry{store->entryRecord(handle), store->nameOf(handle)};
        if (entry.record.isFolder() || entry.record.fsCode != fsCode)
            continue;
        const std::uint8_t family = SourceFamily(m_app);
        const bool removable = RemovableSource(m_app, family);
        const std::uint64_t size = entry.record.size;
        const QString name = entry.name.trimmed();
        if ((entry.record.flags & kEntryCarved) && (entry.record.kindBits & 0x40) && removable &&
            entry.record.cameraCode >= 1 && entry.record.cameraCode <= 8)
            return ExtractPreviewCameraClip(entry, size, name, false);
        const std::uint64_t count = preview::PreviewByteCount(size, name);
        switch (family) {
        case kFamilyFat:
            result = ExtractPreviewFileFat(entry, count, name, false);
            break;
        case kFamilyExFat:
            result = ExtractPreviewFileExFat(entry, count, name, false);
            break;
        case kFamilyNtfs:
            result = ExtractPreviewFileNtfs(entry, count, name, false);
            break;
        case kFamilyExt:
            result = ExtractPreviewFileExt(entry, count, name, false);
            break;
        case kFamilyOptical:
            result = ExtractPreviewFileOptical(entry, count, name, false);
            break;
        case kFamilyHfsPlus:
        case kFamilyHfs:
            result = ExtractPreviewFileHfs(entry, count, name, false);
            break;
        default:
            // The readers of the other families are not part of this window yet.
            break;
        }
    }
    return result;
}

std::uint8_t PreviewExtraction::GetSourceDriveNumber()
{
    return SelectSourceDrive(m_app);
}

void PreviewExtraction::DeletePreviewTempFiles()
{
    m_documents->cancelAndWaitForReads();
    m_tempFiles.deleteAll();
}

QString PreviewExtraction::ExtractPreviewFileFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(kFamilyFat);
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractFat(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter, m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewFileExFat(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                   const QString& name, bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(kFamilyExFat);
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractExFat(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter,
                                     m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewFileExt(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(kFamilyExt);
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractExt(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter, m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewFileNtfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                  const QString& name, bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        auto* engine = dynamic_cast<NTFileSys*>(m_actions.engineForFamily(kFamilyNtfs));
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractNtfs(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter, m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewFileOptical(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                     const QString& name, bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(kFamilyOptical);
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractOptical(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter,
                                       m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewFileHfs(const FoundEntrySnapshot& entry, std::uint64_t byteCount,
                                                 const QString& name, bool keepPane)
{
    // The Finder's folder settings are not previewed: no file, no frame.
    if (preview::IsFinderSettingsName(name))
        return {};
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(SourceFamily(m_app));
        if (!engine)
            return preview::Extraction{};
        return preview::ExtractHfs(*engine, copyOf(entry, name), byteCount, m_app.scan.PreviewFileCounter, m_hooks);
    });
}

QString PreviewExtraction::ExtractPreviewCameraClip(const FoundEntrySnapshot& entry, std::uint64_t, const QString& name,
                                                    bool keepPane)
{
    return inFrame(true, keepPane, [&] {
        ScanEngine* engine = m_actions.engineForFamily(SourceFamily(m_app));
        const std::optional<std::uint64_t> header =
            engine ? preview::CarvedStartSector(*engine, entry.record) : std::nullopt;
        if (!header)
            return preview::Extraction{};
        return preview::ExtractCameraClip(copyOf(entry, name), *header, ResolveSourceDrive(m_app),
                                          m_app.scan.PreviewFileCounter, m_hooks);
    });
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
