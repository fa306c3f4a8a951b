// The preview of the row selected in the file list (selected_preview.h):
// the gate, the dispatcher by the name's type, the picture and camera RAW
// previews, and the extraction's link to the pane.
#include "results/selected_preview.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/source_drive.h"
#include "engines/common/camera_clip.h"
#include "engines/common/scan_engine.h"
#include "platform/settings_store.h"
#include "preview/preview_files.h"
#include "preview/preview_images.h"
#include "results/file_list.h"
#include "results/player_window.h"
#include "results/preview_pane.h"
#include "results/result_panes.h"
#include "results/window_frame.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A column parsed as an unsigned 32-bit decimal number; 0 when it is not one.
std::uint32_t columnNumber(const QTreeWidgetItem* row, int column)
{
    bool ok = false;
    const qulonglong value = row->text(column).toULongLong(&ok, 10);
    return ok && value <= 0xFFFFFFFFull ? static_cast<std::uint32_t>(value) : 0;
}

bool settingOn(const char* key)
{
    return platform::settingAsBool(platform::settings().userValue(QLatin1String(key)));
}

} // namespace

namespace results {

class SelectedPreview::ExtractionLink : public PreviewExtraction::Actions {
public:
    explicit ExtractionLink(SelectedPreview& p) : m_p(p) {}
    FoundEntryStore* store() override { return m_p.m_parts.store(); }
    void showBusy() override { m_p.m_parts.pane.showBusy(m_p.m_parts.frame.busyMovie()); }
    void endBusy(bool keepPane) override
    {
        if (m_p.m_parts.frame.busyMovie())
            m_p.m_parts.frame.busyMovie()->stop();
        if (!keepPane)
            m_p.m_parts.pane.resetToClickToPreview();
    }

private:
    SelectedPreview& m_p;
};

SelectedPreview::SelectedPreview(Parts parts)
    : m_parts(std::move(parts)), m_link(std::make_unique<ExtractionLink>(*this)),
      m_extraction(std::make_unique<PreviewExtraction>(GlobalAppInstance(), *m_link))
{
}

SelectedPreview::~SelectedPreview() = default;

void SelectedPreview::deleteTempFiles()
{
    // The player lets go of its file before the file goes.
    if (PlayerWindow* player = m_parts.pane.player())
        player->CloseMedia();
    m_extraction->DeletePreviewTempFiles();
}

void SelectedPreview::onSelectionChanged()
{
    GlobalApp& app = GlobalAppInstance();
    if (!settingOn("ShowPreviewDuringScanning") || app.scan.ListLoadInProgress || app.scan.ListFillInProgress)
        return;
    // An optical source, or a listed volume whose file system has a row (one
    // without a recognised file system goes to the row that scans those).
    if (PreviewExtraction::SourceRow(app))
        previewSelectedFile();
}

void SelectedPreview::previewSelectedFile()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.scan.ScanInProgress || app.scan.PreviewInProgress || app.scan.ListLoadInProgress)
        return;
    deleteTempFiles();
    const QTreeWidget* list = m_parts.panes.fileList();
    const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>{};
    if (selected.isEmpty() || !selected.first()) {
        m_parts.pane.showClickToPreview();
        return;
    }
    const QTreeWidgetItem* row = selected.first();
    const QString name = row->text(0);
    const std::uint32_t id = columnNumber(row, 2);
    const std::uint8_t fsCode = static_cast<std::uint8_t>(columnNumber(row, 15));
    if (filelist::RowKindOf(row) == filelist::RowKind::Folder) {
        m_parts.pane.showClickToPreview();
        return;
    }
    // Video by the full table: the media preview plays every type of it.
    if (preview::IsVideoType(name)) {
        handOffPreview(HandOff::Video, id, name, fsCode);
        return;
    }
    if (preview::IsAudioType(name)) {
        handOffPreview(HandOff::Audio, id, name, fsCode);
        return;
    }
    if (preview::IsDocumentType(name)) {
        handOffPreview(HandOff::Document, id, name, fsCode);
        return;
    }
    if (preview::IsImageType(name)) {
        previewPicture(id, name, fsCode);
        return;
    }
    if (preview::IsCameraRawType(name)) {
        previewCameraRaw(id, name, fsCode);
        return;
    }
    m_parts.pane.showNoPreview();
}

void SelectedPreview::handOffPreview(HandOff kind, std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    if (kind == HandOff::Document)
        previewDocument(id, name, fsCode);
    else if (handOff)
        handOff(kind, id, name, fsCode);
    else
        playMedia(id, name, fsCode, kind == HandOff::Video);
}

std::optional<FoundEntrySnapshot> SelectedPreview::selectedEntry(std::uint32_t id, std::uint8_t fsCode) const
{
    FoundEntryStore* store = m_parts.store();
    if (!store)
        return std::nullopt;
    const std::uint32_t parent = m_parts.folderOf(id, fsCode);
    for (FoundEntryHandle* handle : store->childrenOf(parent)) {
        const FoundEntryRecord record = store->entryRecord(handle);
        if (record.id == id)
            return FoundEntrySnapshot{record, store->nameOf(handle)};
    }
    return std::nullopt;
}

void SelectedPreview::previewPicture(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    const std::optional<FoundEntrySnapshot> entry = selectedEntry(id, fsCode);
    if (!entry) {
        m_parts.pane.showNoPreview();
        return;
    }
    // A picture larger than the cap is not read whole (its load then fails).
    // The copy is made, decoded and scaled on the preview worker; the
    // picture is shown when it is there.
    const std::uint64_t count = std::min<std::uint64_t>(entry->record.size, limits::kMaxPreviewPictureBytes);
    m_extraction->startPicture(m_extraction->readerFor(*entry, count, name), pictureOptions(name),
                               [this](const QImage& picture) { m_parts.pane.showPicture(picture); });
}

PicturePreviewOptions SelectedPreview::pictureOptions(const QString& nameForConversion)
{
    GlobalApp& app = GlobalAppInstance();
    PicturePreviewOptions options;
    options.convert = settingOn("ConvertPreview");
    options.nameForConversion = nameForConversion;
    options.counter = &app.scan.PreviewFileCounter;
    options.scale = app.ui.DpiScale;
    return options;
}

void SelectedPreview::previewCameraRaw(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    GlobalApp& app = GlobalAppInstance();
    const std::optional<FoundEntrySnapshot> entry = selectedEntry(id, fsCode);
    if (!entry) {
        m_parts.pane.showNoPreview();
        return;
    }
    const FoundEntryRecord& record = entry->record;
    if (!record.previewRegion) {
        m_parts.pane.showNoPreview();
        return;
    }
    // A copy: the rules below never change the stored region.
    PreviewRegion region = *record.previewRegion;
    auto usable = [](std::uint32_t offset, std::uint32_t length) { return offset != 0 && length != 0; };
    if (!usable(region.offset, region.length) && !usable(region.offset2, region.length2))
        return;
    if (name.right(4).toUpper() == QLatin1String(".DCR"))
        region.length = 0;

    // The file's first sector on the source, as the source's engine places
    // it.
    ScanEngine* engine = PreviewExtraction::EngineOf(PreviewExtraction::SourceRow(app));
    const std::optional<std::uint64_t> base =
        engine ? camera_clip::CarvedStartSector(*engine, record) : std::optional<std::uint64_t>{};
    if (!base)
        return;

    std::uint32_t offset = region.offset;
    std::uint32_t length = region.length;
    if (region.offset == 0 && region.offset2 != 0) {
        offset = region.offset2;
        length = region.length2;
    }
    const std::uint32_t unit = app.drives.OpticalImageSource ? 2048 : 512;
    const std::uint64_t startSector = *base + offset / unit;
    const std::uint32_t inUnit = offset % unit;
    // The whole sectors of the picture and two more, and never less than
    // the picture's bytes from its place in its first unit.
    std::uint64_t count = std::uint64_t{length} / 512 * 512 + 1024;
    count = std::max<std::uint64_t>(count, (std::uint64_t{inUnit} + length + unit - 1) / unit * unit);
    if (count > limits::kMaxPreviewEmbeddedBytes || inUnit >= count)
        return;

    // The sectors are read, and the picture decoded, on the preview worker;
    // the picture is shown when it is there.
    const QString suffix = name.right(4);
    auto read = [source = ResolveSourceDrive(app), startSector, count, inUnit, unit, suffix,
                 id = record.id](const preview::ReaderHooks& hooks) {
        GlobalApp& app = GlobalAppInstance();
        constexpr std::uint32_t kTransfer = 4096;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count), 0);
        std::vector<std::uint8_t> transfer(kTransfer);
        const SourceReader reader(source);
        const std::uint32_t unitsPerTransfer = kTransfer / unit;
        std::uint64_t sector = startSector;
        const auto stopped = [&] {
            return app.scan.StopRequested || (hooks.cancelled && hooks.cancelled());
        };
        for (std::uint64_t done = 0; done < count && !stopped(); done += kTransfer) {
            std::fill(transfer.begin(), transfer.end(), 0);
            (void)reader.read(sector, transfer.data(), kTransfer);
            std::memcpy(buffer.data() + done, transfer.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(kTransfer, count - done)));
            sector += unitsPerTransfer;
        }
        std::uint8_t* picture = buffer.data() + inUnit;
        const std::size_t pictureBytes = static_cast<std::size_t>(count - inUnit);
        camera_clip::RepairPictureStart(picture, pictureBytes, suffix);

        preview::Extraction made;
        preview::PreviewFile file(id, QStringLiteral(".jpg"), app.scan.PreviewFileCounter);
        made.path = file.path();
        made.created = file.isOpen();
        if (file.isOpen())
            file.write(picture, pictureBytes);
        return made;
    };
    // The copy's own name decides a re-encoding.
    m_extraction->startPicture(std::move(read), pictureOptions({}),
                               [this](const QImage& picture) { m_parts.pane.showPicture(picture); });
}

} // namespace results
