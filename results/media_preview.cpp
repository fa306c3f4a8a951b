// The media preview of the results window: an audio or video row's file,
// copied up to its byte cap, played in the pane's media area, with the
// partial-preview notice while it is on.
#include "core/global_app.h"
#include "results/player_window.h"
#include "results/scan_results.h"
#include "widgets/notices.h"

#include <QLabel>
#include <QTextBrowser>

void ScanResults::PlayVideoPreview(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    PlayMediaPreview(id, name, fsCode, true);
}

void ScanResults::PlayAudioPreview(std::uint32_t id, const QString& name, std::uint8_t fsCode)
{
    PlayMediaPreview(id, name, fsCode, false);
}

void ScanResults::PlayMediaPreview(std::uint32_t id, const QString& name, std::uint8_t fsCode, bool video)
{
    // The earlier copies go (the player lets go of its file first).
    DeletePreviewTempFiles();
    if (documentBrowser) {
        documentBrowser->clear();
        documentBrowser->hide();
    }
    // The copy, on the preview worker: at most the name's byte cap (no
    // reader when none applies).
    results::PreviewExtraction& extraction = previewExtraction();
    results::PreviewExtraction::Reader read = extraction.mediaReaderFor(id, fsCode);
    if (!read) {
        ShowNoPreview();
        return;
    }
    Q_UNUSED(name);
    extraction.startCopy(std::move(read), [this, video](const QString& path) { showMediaCopy(path, video); });
}

// The media area with the copy in the player (the worker's copy arrived).
void ScanResults::showMediaCopy(const QString& path, bool video)
{
    GlobalApp& app = GlobalAppInstance();
    if (path.isEmpty()) {
        ShowNoPreview();
        return;
    }
    previewTempFiles().add(path);

    if (previewLabel)
        previewLabel->clear();
    if (mediaPreviewArea)
        mediaPreviewArea->clear();
    if (!playerWindow) {
        playerWindow = new PlayerWindow(mediaPreviewArea);
        connect(this, &ScanResults::movieChosen, playerWindow.data(), &PlayerWindow::openFile, Qt::DirectConnection);
    }
    HidePreviewViews();
    if (previewLabel)
        previewLabel->hide();
    if (mediaPreviewArea)
        mediaPreviewArea->show();

    Q_EMIT movieChosen(path, video);
    if (app.ui.ShowPartialPreviewNotice) {
        // One notice at a time: the one of an earlier preview goes. It is
        // opened, not run: the window keeps answering while it shows.
        if (partialPreviewNotice)
            partialPreviewNotice->deleteLater();
        partialPreviewNotice = new QMessageDialog(this);
        partialPreviewNotice->setWindowModality(Qt::ApplicationModal);
        if (m_seams.runPartialPreviewNotice)
            m_seams.runPartialPreviewNotice(partialPreviewNotice);
        else
            partialPreviewNotice->open();
    }
    if (playerWindow)
        playerWindow->show();
}
