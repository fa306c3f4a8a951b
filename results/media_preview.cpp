// The media preview of the selected row (selected_preview.h): an audio or
// video row's file, copied up to its byte cap, played in the pane's media
// area, with the partial-preview notice while it is on.
#include "results/selected_preview.h"

#include "core/global_app.h"
#include "results/player_window.h"
#include "results/preview_pane.h"
#include "widgets/notices.h"

#include <QLabel>
#include <QTextBrowser>

namespace results {

void SelectedPreview::playMedia(std::uint32_t id, const QString& name, std::uint8_t fsCode, bool video)
{
    // The earlier copies go (the player lets go of its file first).
    deleteTempFiles();
    if (QTextBrowser* browser = m_parts.pane.documentBrowser()) {
        browser->clear();
        browser->hide();
    }
    // The copy, on the preview worker: at most the name's byte cap (no
    // reader when none applies).
    PreviewExtraction::Reader read = m_extraction->mediaReaderFor(id, fsCode);
    if (!read) {
        m_parts.pane.showNoPreview();
        return;
    }
    Q_UNUSED(name);
    m_extraction->startCopy(std::move(read), [this, video](const QString& path) { showMediaCopy(path, video); });
}

// The media area with the copy in the player (the worker's copy arrived).
void SelectedPreview::showMediaCopy(const QString& path, bool video)
{
    GlobalApp& app = GlobalAppInstance();
    if (path.isEmpty()) {
        m_parts.pane.showNoPreview();
        return;
    }
    m_extraction->tempFiles().add(path);

    PreviewPane& pane = m_parts.pane;
    if (pane.label())
        pane.label()->clear();
    if (pane.mediaArea())
        pane.mediaArea()->clear();
    pane.makePlayer([this](PlayerWindow* made) {
        connect(this, &SelectedPreview::movieChosen, made, &PlayerWindow::openFile, Qt::DirectConnection);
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
        QMessageDialog* notice = pane.newPartialPreviewNotice(m_parts.window);
        notice->setWindowModality(Qt::ApplicationModal);
        if (runPartialPreviewNotice)
            runPartialPreviewNotice(notice);
        else
            notice->open();
    }
    if (pane.player())
        pane.player()->show();
}

} // namespace results
