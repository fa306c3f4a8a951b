/*
 * Builds the preview bar and the preview area and switches between the area's views. The views
 * share one grid row, so a switch means hiding them with hideViews and then showing the parts
 * needed; the picture label is not among those parts and is shown or hidden separately. A PDF goes
 * from showPdf to renderPdfPage, which sets the page count that the page buttons depend on. The
 * worker for previews during a scan is held here too, fed directly by the store's signal and
 * closed when the pane goes.
 */
#include "results/preview_pane.h"
#include "results/window_parts.h"

#include "core/global_app.h"
#include "preview/preview_images.h"
#include "results/document_browser.h"
#include "results/player_window.h"
#include "results/preview_thread.h"
#include "results/window_styles.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/notices.h"
#include "widgets/release_later.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"

#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include <initializer_list>

namespace results {

namespace {

// Width 0: only the height is fixed.
QSize switchLabelSize(ui::Language lang)
{
    // The sizes are unscaled; buildBar scales them. Italian has no fixed width, so its caption
    // takes the room its text needs.
    switch (lang) {
    case ui::Language::German:
    case ui::Language::Japanese: return {160, 16};
    case ui::Language::French:
    case ui::Language::Spanish: return {210, 20};
    case ui::Language::Italian: return {0, 20};
    default: return {123, 16};
    }
}

} // namespace

PreviewPane::PreviewPane() = default;

PreviewPane::~PreviewPane()
{
    // Cuts the store off and waits for the worker's last run while the pane's members still exist.
    closeRunningPreview();
}

// Grid columns: 0 left margin, 1 switch, 2 gap, 3 caption, 4 empty, 5 search box, 6 right margin.
// Column 4 gets its stretch only in arrangeBar; until then column 0 takes the spare width and
// pushes the switch to the right.
void PreviewPane::buildBar(QWidget* window, QWidget* searchBox)
{
    m_bar = plainFrame(window);
    m_bar->setFixedHeight(ui::scaled(20));
    m_barLayout = ui::zeroGrid(m_bar);
    m_switchImage = new QLabel(m_bar);
    const float s = ui::comparableScale(ui::dpiScale());
    // The switch grows with the scale only up to 1.5. Above that it stays at 43 x 24, which is 29
    // x 16 times 1.5 with the half pixel dropped.
    const QSize switchSize = s <= 1.5f ? ui::scaled(QSize(29, 16)) : QSize(43, 24);
    m_switchImage->setFixedSize(switchSize);
    m_switch = new PreviewSwitch(m_switchImage);
    m_switch->setRange(0, 100);
    m_switch->setOrientation(Qt::Horizontal);
    m_switch->setValue(0);
    m_switch->setFixedSize(switchSize);
    // Set together with the switch's value 0, so that the global flag and the switch both start as
    // off.
    GlobalAppInstance().ui.PreviewSwitchOn = 0;
    m_switchLabel = new QLabel(ScanResults::tr("Turn On Preview"), m_bar);
    m_switchLabel->setAlignment(Qt::AlignVCenter);
    const QSize labelSize = switchLabelSize(ui::tableLanguage());
    if (labelSize.width() > 0)
        m_switchLabel->setFixedSize(ui::scaled(labelSize));
    else
        m_switchLabel->setFixedHeight(ui::scaled(labelSize.height()));
    m_barLayout->setColumnMinimumWidth(0, ui::scaled(15));
    m_barLayout->setColumnStretch(0, 1);
    m_barLayout->addWidget(m_switchImage, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    m_barLayout->setColumnMinimumWidth(2, ui::scaled(5));
    m_barLayout->addWidget(m_switchLabel, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    m_barLayout->addWidget(searchBox, 0, 5);
    m_barLayout->setColumnMinimumWidth(6, ui::scaled(15));
}

// The picture label and the three views get a column each in row 0. A grid gives hidden widgets no
// room, so the one that is shown fills the area.
void PreviewPane::buildArea(QWidget* window)
{
    m_frame = plainFrame(window);
    m_frame->setFixedHeight(ui::scaled(195));
    auto* grid = ui::zeroGrid(m_frame);
    m_label = plainLabel(m_frame);
    m_label->setAlignment(Qt::AlignCenter);
    m_mediaArea = new QLabel(m_frame);
    m_mediaArea->setAlignment(Qt::AlignCenter);
    m_documentBrowser = new results::DocumentBrowser(m_frame);
    m_documentBrowser->setFrameShape(QFrame::NoFrame);
    m_pdfFrame = plainFrame(m_frame);
    auto* pdfGrid = ui::zeroGrid(m_pdfFrame);
    m_pdfScrollArea = new QScrollArea(m_pdfFrame);
    m_pdfScrollArea->setFrameShape(QFrame::NoFrame);
    // The label is stretched to the viewport, which lets a small page be centred; a page larger
    // than the viewport scrolls.
    m_pdfScrollArea->setWidgetResizable(true);
    m_pdfScrollArea->setAutoFillBackground(true);
    m_pdfImageLabel = new QLabel;
    // The label was made without a parent; setWidget hands it to the scroll area, which then owns
    // it.
    m_pdfScrollArea->setWidget(m_pdfImageLabel);
    m_pdfPreviousButton = namedButton(m_pdfFrame, QStringLiteral("pdfPreviousButton"));
    m_pdfNextButton = namedButton(m_pdfFrame, QStringLiteral("pdfNextButton"));
    for (QPushButton* b : {m_pdfPreviousButton, m_pdfNextButton})
        b->setFixedSize(ui::scaled(24), ui::scaled(24));
    m_pdfPageLabel = plainLabel(m_pdfFrame);
    m_pdfPageLabel->setFixedSize(ui::scaled(60), ui::scaled(24));
    m_pdfPageLabel->setAlignment(Qt::AlignCenter);
    auto* pageNav = ui::zeroGrid();
    // Equal stretch in columns 0 and 6 keeps the buttons and the page number centred below the
    // page.
    pageNav->setColumnStretch(0, 1);
    pageNav->addWidget(m_pdfPreviousButton, 0, 1);
    pageNav->setColumnMinimumWidth(2, ui::scaled(5));
    pageNav->addWidget(m_pdfPageLabel, 0, 3);
    pageNav->setColumnMinimumWidth(4, ui::scaled(5));
    pageNav->addWidget(m_pdfNextButton, 0, 5);
    pageNav->setColumnStretch(6, 1);
    pdfGrid->addWidget(m_pdfScrollArea, 0, 0);
    pdfGrid->setRowMinimumHeight(1, ui::scaled(5));
    pdfGrid->addLayout(pageNav, 2, 0);
    pdfGrid->setRowMinimumHeight(3, ui::scaled(5));
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_mediaArea, 0, 1);
    grid->addWidget(m_documentBrowser, 0, 2);
    grid->addWidget(m_pdfFrame, 0, 3);
    hideViews();
    m_frame->hide();
}

void PreviewPane::release()
{
    if (m_player)
        m_player->deleteLater();
    // Cleared at once, because deleteLater destroys the player only later and until then the
    // QPointer would still hand the old one to player() and makePlayer().
    m_player = nullptr;
    if (m_partialPreviewNotice)
        m_partialPreviewNotice->deleteLater();
    m_partialPreviewNotice = nullptr;
    ui::releaseAllLater(m_switch, m_switchImage, m_switchLabel, m_bar, m_label);
}

// The caption names what a click will do, so the side "on" reads "Turn Off Preview". The switch's
// value and the global flag are not touched here.
void PreviewPane::showSwitchSide(bool on)
{
    m_switchLabel->setText(on ? ScanResults::tr("Turn Off Preview") : ScanResults::tr("Turn On Preview"));
    ui::setSetPixmap(m_switchImage, QStringLiteral("RecoverPage"),
                     on ? QStringLiteral("img_TurnoffPreview.png") : QStringLiteral("img_TurnonPreview.png"));
}

void PreviewPane::arrangeBar(bool wide)
{
    // The spare width moves between column 0, left of the switch, and column 4, between caption
    // and search box. With `wide`, column 0 shrinks to its 15 minimum and the switch moves to the
    // left.
    m_barLayout->setColumnStretch(0, wide ? 0 : 1);
    m_barLayout->setColumnStretch(4, wide ? 1 : 0);
    m_bar->setFixedHeight(ui::scaled(wide ? 50 : 20));
}

// The page view's parts are hidden one by one as well as their frame. Qt keeps a child hidden
// explicitly out of sight when its parent is shown again, so whoever shows m_pdfFrame must show
// its parts too.
void PreviewPane::hideViews()
{
    // The casts give the list one element type. The pointers are null before buildArea, hence the
    // check in the loop.
    for (QWidget* w : {static_cast<QWidget*>(m_mediaArea), static_cast<QWidget*>(m_documentBrowser),
                       static_cast<QWidget*>(m_pdfFrame), static_cast<QWidget*>(m_pdfScrollArea),
                       static_cast<QWidget*>(m_pdfImageLabel), static_cast<QWidget*>(m_pdfPreviousButton),
                       static_cast<QWidget*>(m_pdfNextButton), static_cast<QWidget*>(m_pdfPageLabel)})
        if (w)
            w->hide();
}

void PreviewPane::showPicture(const QImage& picture)
{
    if (picture.isNull()) {
        showNoPreview();
        return;
    }
    hideViews();
    if (m_label) {
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setPixmap(QPixmap::fromImage(picture));
        m_label->show();
    }
}

// A null picture leaves the pane as it was, unlike in showPicture, where it brings up the
// no-preview picture. The other views are not hidden here.
void PreviewPane::showRunningPicture(const QImage& picture, double scale)
{
    if (!m_label || picture.isNull())
        return;
    m_label->clear();
    m_label->setAlignment(Qt::AlignCenter);
    // The worker's pictures fit the box already; the rule leaves them as
    // they are.
    m_label->setPixmap(QPixmap::fromImage(preview::PreviewSizeLimit(picture, scale)));
    m_label->show();
}

// Without a movie the label is shown empty. QLabel does not take ownership of the movie, and
// stopping it is left to the caller, as endBusy does in the window's preview link.
void PreviewPane::showBusy(QMovie* movie)
{
    if (!m_label)
        return;
    m_label->clear();
    m_label->show();
    if (movie) {
        m_label->setMovie(movie);
        movie->start();
    }
}

// Only sets the picture; whether the label is visible is up to the caller. With no image set
// folder the label keeps what it has.
void PreviewPane::showClickToPreviewPicture()
{
    const QString set = ui::imageSetFolder();
    if (set.isEmpty() || !m_label)
        return;
    m_label->setPixmap(QPixmap(QStringLiteral(":/images/WithText/%1/%2/img_ClickToPreview.png")
                                   .arg(set, results::pictureLanguageFolder())));
}

void PreviewPane::resetToClickToPreview()
{
    if (!m_label)
        return;
    // Emptied first, so that nothing of the last preview or busy animation remains if no
    // click-to-preview picture can be set.
    m_label->clear();
    m_label->setAlignment(Qt::AlignCenter);
    showClickToPreviewPicture();
}

void PreviewPane::showClickToPreview()
{
    hideViews();
    showClickToPreviewPicture();
    if (m_label)
        m_label->show();
}

// Also the way out for showPicture, showPdf and renderPdfPage when there is nothing to draw.
void PreviewPane::showNoPreview()
{
    hideViews();
    const QString set = ui::imageSetFolder();
    if (m_label && !set.isEmpty())
        m_label->setPixmap(QPixmap(
            QStringLiteral(":/images/WithText/%1/%2/NoPreview.png").arg(set, results::pictureLanguageFolder())));
    if (m_label)
        m_label->show();
}

void PreviewPane::showDocumentText(const QString& text, bool html)
{
    if (!m_documentBrowser)
        return;
    m_documentBrowser->clear();
    if (html)
        m_documentBrowser->setHtml(text);
    else
        m_documentBrowser->setPlainText(text);
    // hideViews hides the document view as well, so its own show() has to come last.
    hideViews();
    if (m_label) {
        m_label->clear();
        m_label->hide();
    }
    m_documentBrowser->show();
}

// Shows the page view's parts except the scroll area, which renderPdfPage shows once it has an
// image.
void PreviewPane::showPdf(const QString& path, bool converted)
{
    if (m_label) {
        m_label->clear();
        m_label->hide();
    }
    hideViews();
    for (QWidget* w : {static_cast<QWidget*>(m_pdfFrame), static_cast<QWidget*>(m_pdfPreviousButton),
                       static_cast<QWidget*>(m_pdfNextButton), static_cast<QWidget*>(m_pdfPageLabel),
                       static_cast<QWidget*>(m_pdfImageLabel)})
        if (w)
            w->show();
    if (!m_pdfPages)
        m_pdfPages = std::make_unique<preview::PdfPages>();
    m_pdfCurrentPath = path;
    // Set before renderPdfPage, which draws whatever page this field names.
    m_pdfCurrentPage = 1;
    if (!m_pdfPages->load(path)) {
        // A file that is no PDF, is damaged beyond repair or asks for a
        // password: nothing of an earlier document stays in view.
        m_pdfPages.reset();
        // With page 1 and a count of 0, showPreviousPdfPage (1 <= 1) and showNextPdfPage (1 >= 0)
        // both return without doing anything.
        m_pdfPageCount = 0;
        showNoPreview();
        return;
    }
    renderPdfPage(path);
    // Comes after renderPdfPage, because only that call stores the new document's page count.
    setPdfButtons(preview::PdfButtonsAfterFirstPage(m_pdfCurrentPage, m_pdfPageCount, converted));
}

// `path` matters only when no document is loaded; otherwise the page comes from the loaded one.
// Another document therefore has to go through showPdf, which loads it each time.
void PreviewPane::renderPdfPage(const QString& path)
{
    if (!m_pdfPages)
        m_pdfPages = std::make_unique<preview::PdfPages>();
    // The document stays loaded while its pages are turned.
    if (!m_pdfPages->loaded() && !m_pdfPages->load(path))
        return;
    m_pdfPageCount = m_pdfPages->pageCount();
    const QImage image = m_pdfPages->render(m_pdfCurrentPage);
    if (image.isNull() || m_pdfPageCount == 0) {
        showNoPreview();
    } else if (m_pdfImageLabel) {
        // Shown first, so that the scroll area learns the new page's size.
        if (m_pdfScrollArea)
            m_pdfScrollArea->show();
        m_pdfImageLabel->show();
        m_pdfImageLabel->setAlignment(Qt::AlignCenter);
        m_pdfImageLabel->setPixmap(QPixmap::fromImage(image));
    }
    if (m_pdfPageLabel)
        m_pdfPageLabel->setText(QString::number(m_pdfCurrentPage) + ScanResults::tr(" of ") +
                                QString::number(m_pdfPageCount));
}

// No value means no change: both buttons keep their state.
void PreviewPane::setPdfButtons(const std::optional<preview::PdfButtons>& states)
{
    if (!states)
        return;
    if (m_pdfPreviousButton)
        m_pdfPreviousButton->setEnabled(states->previous);
    if (m_pdfNextButton)
        m_pdfNextButton->setEnabled(states->next);
}

void PreviewPane::showPreviousPdfPage()
{
    // The page number is unsigned and is 0 before the first PDF; this check keeps it from wrapping
    // below zero.
    if (m_pdfCurrentPage <= 1)
        return;
    --m_pdfCurrentPage;
    renderPdfPage(m_pdfCurrentPath);
    setPdfButtons(preview::PdfButtonsAfterPrevious(m_pdfCurrentPage, m_pdfPageCount));
}

void PreviewPane::showNextPdfPage()
{
    // On page 5 of 5 nothing happens; from page 4 the number goes to 5, the page is rendered and
    // the buttons follow.
    if (m_pdfCurrentPage >= m_pdfPageCount)
        return;
    ++m_pdfCurrentPage;
    renderPdfPage(m_pdfCurrentPath);
    setPdfButtons(preview::PdfButtonsAfterNext(m_pdfCurrentPage, m_pdfPageCount));
}

PlayerWindow* PreviewPane::player() const
{
    return m_player;
}

QMessageDialog* PreviewPane::partialPreviewNotice() const
{
    return m_partialPreviewNotice;
}

// The player is reused from one preview to the next. It lives in the media area, so buildArea has
// to come first. Should it be destroyed elsewhere, the QPointer turns null and the next call makes
// a new one.
PlayerWindow* PreviewPane::makePlayer(const std::function<void(PlayerWindow*)>& made)
{
    if (!m_player) {
        m_player = new PlayerWindow(m_mediaArea);
        if (made)
            made(m_player);
    }
    return m_player;
}

QMessageDialog* PreviewPane::newPartialPreviewNotice(QWidget* parent)
{
    // One notice at a time: the one of an earlier preview goes.
    if (m_partialPreviewNotice)
        m_partialPreviewNotice->deleteLater();
    m_partialPreviewNotice = new QMessageDialog(parent);
    return m_partialPreviewNotice;
}

QPreviewThread& PreviewPane::startRunningPreview(Extractor extract, FoundEntryStore* store)
{
    // An earlier worker is destroyed by this assignment, and its destructor waits for its run to
    // end.
    m_previewThread = std::make_unique<QPreviewThread>(std::move(extract));
    // Direct: the request copies the photo on the scan's thread, between two
    // of its entries; the requester outlives the worker harmlessly.
    if (store)
        m_storeConnection = QObject::connect(store, &FoundEntryStore::previewRequested, store,
                                             m_previewThread->requester(), Qt::DirectConnection);
    return *m_previewThread;
}

// Harmless when nothing was connected or the connection is already gone. A request that is already
// under way is not stopped by this.
void PreviewPane::disconnectRunningPreview()
{
    QObject::disconnect(m_storeConnection);
}

// First no new requests, then close(), which waits for a request under way and for the last run.
// The worker object stays, so runningPreview() still returns it, and a second call does no harm.
void PreviewPane::closeRunningPreview()
{
    disconnectRunningPreview();
    if (m_previewThread)
        m_previewThread->close();
}

} // namespace results
