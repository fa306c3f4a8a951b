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
    if (QTextBrowser* browser = m_previewPane.documentBrowser()) {
        browser->clear();
        browser->hide();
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

    results::PreviewPane& pane = m_previewPane;
    if (pane.label())
        pane.label()->clear();
    if (pane.mediaArea())
        pane.mediaArea()->clear();
    pane.makePlayer([this](PlayerWindow* made) {
        connect(this, &ScanResults::movieChosen, made, &PlayerWindow::openFile, Qt::DirectConnection);
    });
    pane.hideViews();
    if (pane.label())
        pane.label()->hide();
    if (pane.mediaArea())
        pane.mediaArea()->show();

    Q_EMIT movieChosen(path, video);
    if (app.ui.ShowPartialPreviewNotice) {
        // One notice at a time: the one of an earlier preview goes. It is
        // opened, not run: the window keeps answering while it shows.
        QMessageDialog* notice = pane.newPartialPreviewNotice(this);
        notice->setWindowModality(Qt::ApplicationModal);
        if (m_seams.runPartialPreviewNotice)
            m_seams.runPartialPreviewNotice(notice);
        else
            notice->open();
    }
    if (pane.player())
        pane.player()->show();
}
