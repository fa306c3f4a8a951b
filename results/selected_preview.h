// The preview of the row selected in the results window's file list: the
// gate (the preview switch, a source a reader knows), the dispatcher by the
// name's type, and the previews themselves (pictures and camera RAW files
// decoded on the preview worker, documents on the document worker, audio
// and video copied and handed to the pane's player). It owns the preview
// extraction and with it the temporary copies the previews leave behind.
//
// What it shows goes into the preview pane (preview_pane.h); the file list,
// the busy animation and the entries come from the window's other parts.
// GUI thread only.
#pragma once

#include "results/preview_extraction.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class FoundEntryStore;
class QImage;
class QMessageDialog;
class QWidget;
struct FoundEntrySnapshot;

namespace results {

class PreviewPane;
class ResultPanes;
class WindowFrame;
struct PicturePreviewOptions;

class SelectedPreview : public QObject {
    Q_OBJECT
public:
    // What the preview works with.
    struct Parts {
        PreviewPane& pane;
        // The file list whose selection is previewed.
        ResultPanes& panes;
        // The busy animation.
        WindowFrame& frame;
        // The parent of the partial-preview notice.
        QWidget* window;
        // The scan's store (may be null).
        std::function<FoundEntryStore*()> store;
        // The folder a file entry lies in, in the current view.
        std::function<std::uint32_t(std::uint32_t id, std::uint8_t fsCode)> folderOf;
    };
    explicit SelectedPreview(Parts parts);
    ~SelectedPreview() override;

    // --- test seams ------------------------------------------------------------
    // The viewers a row of another type goes to: video, audio, documents.
    enum class HandOff { Video, Audio, Document };
    // When set, takes the hand-off of video and audio rows (id, name,
    // file-system code) in place of the media preview.
    std::function<void(HandOff, std::uint32_t, const QString&, std::uint8_t)> handOff;
    // Shows the partial-preview notice (empty: its open()).
    std::function<void(QMessageDialog*)> runPartialPreviewNotice;

    // The extraction behind the previews, and the temporary preview files
    // still to be deleted (media copies and documents shown from a file).
    PreviewExtraction& extraction() { return *m_extraction; }
    preview::PreviewTempFiles& tempFiles() { return m_extraction->tempFiles(); }
    // The player lets go of its file, then the copies go.
    void deleteTempFiles();

    // The file list's selection changed: previews the selected row when
    // the preview switch is on and the source is a volume a reader knows.
    void onSelectionChanged();
    // Previews the first selected row by the type of its name.
    void previewSelectedFile();
    // A document row's preview. Text and source files and HTML go to the
    // document view, PDFs to the page view, and Word, Excel and PowerPoint
    // files to the page view after LibreOffice converted them to PDF (the
    // no-preview picture when that fails).
    void previewDocument(std::uint32_t id, const QString& name, std::uint8_t fsCode);
    // Audio and video rows. The row's file is copied up to its byte cap,
    // handed to the player (created on the first media preview in the media
    // area) and played; the partial-preview notice follows while it is on.
    void playMedia(std::uint32_t id, const QString& name, std::uint8_t fsCode, bool video);

Q_SIGNALS:
    // A media file to play: its path, true for video and false for audio.
    void movieChosen(const QString& path, bool video);

private:
    class ExtractionLink;
    void handOffPreview(HandOff kind, std::uint32_t id, const QString& name, std::uint8_t fsCode);
    // The entry a row names, found among the children of its parent.
    std::optional<FoundEntrySnapshot> selectedEntry(std::uint32_t id, std::uint8_t fsCode) const;
    void previewPicture(std::uint32_t id, const QString& name, std::uint8_t fsCode);
    // A camera RAW file: the picture embedded in it, from its preview region.
    void previewCameraRaw(std::uint32_t id, const QString& name, std::uint8_t fsCode);
    // How the preview worker makes a picture's copy the pane's picture
    // (re-encoded first when "ConvertPreview" is set and
    // `nameForConversion`, or the copy's own name when empty, is a
    // convertible picture).
    static PicturePreviewOptions pictureOptions(const QString& nameForConversion);
    // Shows the first page of the PDF at `path`, which the next preview
    // deletes.
    void showPdfDocument(const QString& path, bool converted);
    // The media area with the copy in the player (the worker's copy arrived).
    void showMediaCopy(const QString& path, bool video);

    Parts m_parts;
    std::unique_ptr<PreviewExtraction::Actions> m_link;
    std::unique_ptr<PreviewExtraction> m_extraction;
};

} // namespace results
