/*
 * Shows the help PDF one page at a time in a frameless dialog. The constructor builds the form and
 * takes the path from GlobalApp; OpenHelpPdf then loads the file and shows page 1. The page
 * buttons change currentPage, and ShowPdfPagePreview renders that page and refreshes pageCount
 * before setButtons updates the buttons. openHelpInPdfMode decides whether the dialog is used,
 * creates it and leaves it to delete itself on closing.
 */
#include "results/help_pdf_dialog.h"

#include "core/global_app.h"
#include "widgets/dialog_parts.h"
#include "widgets/scaling.h"
#include "widgets/tool_strip.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

// The order counts: the child widgets must exist before retranslateForm and applyLanguageTable use
// them, and the title strip before retranslateTitle and the outer grid do.
HelpPdfDialog::HelpPdfDialog(QWidget* parent)
    : ui::FramelessDialog(parent), helpPdfPath(GlobalAppInstance().ui.HelpPdfPath)
{
    setObjectName(QStringLiteral("VNHelpDlg"));
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    CentralFrame = new QFrame(frame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    CloseButton = new QPushButton(CentralFrame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    m_pPDfViewFrame = new QFrame(CentralFrame);
    m_pPDfViewFrame->setObjectName(QStringLiteral("m_pPDfViewFrame"));
    m_pPreviousButton = new QPushButton(CentralFrame);
    m_pPreviousButton->setObjectName(QStringLiteral("m_pPreviousButton"));
    m_pPdfPagecountLabel = new QLabel(CentralFrame);
    m_pPdfPagecountLabel->setObjectName(QStringLiteral("m_pPdfPagecountLabel"));
    m_pNextButton = new QPushButton(CentralFrame);
    m_pNextButton->setObjectName(QStringLiteral("m_pNextButton"));
    retranslateForm();
    setWindowIcon(QIcon(QStringLiteral(":/images/img_AboutLogo.png")));
    applyLanguageTable();

    m_title = ui::buildTitleStrip(this);
    retranslateTitle();

    pageScroll = new QScrollArea(m_pPDfViewFrame);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setFrameShadow(QFrame::Plain);
    // The label fills the area, so a page smaller than the area is centred in it.
    pageScroll->setWidgetResizable(true);
    // Needs no parent here: setWidget hands the label over to the scroll area.
    pageImage = new QLabel;
    pageImage->setAlignment(Qt::AlignCenter);
    pageScroll->setWidget(pageImage);
    QGridLayout* view = ui::zeroGrid(m_pPDfViewFrame);
    view->addWidget(pageScroll, 0, 0);
    view->setRowMinimumHeight(1, ui::scaled(5));

    const QFont pageFont(QStringLiteral("Segoe UI"), 9);
    m_pPdfPagecountLabel->setFont(pageFont);
    m_pPdfPagecountLabel->setAlignment(Qt::AlignCenter);
    const QString recover = QStringLiteral("RecoverPage");
    m_pPreviousButton->setStyleSheet(ui::toolStyleSheet(recover, QStringLiteral("img_Backward.png"),
                                                        QStringLiteral("img_Backward.png"),
                                                        QStringLiteral("img_BackwardDisabled.png")));
    m_pNextButton->setStyleSheet(ui::toolStyleSheet(recover, QStringLiteral("img_Forward.png"),
                                                    QStringLiteral("img_Forward.png"),
                                                    QStringLiteral("img_ForwardDisabled.png")));
    CloseButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));

    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addLayout(m_title.layout, 0, 0);
    outer->addWidget(CentralFrame, 1, 0);
    ui::setBorderPalette(frame);
    ui::fillBackground(this, QColor(255, 255, 255));
    setFramelessFlags();

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pPreviousButton, &QPushButton::clicked, this, &HelpPdfDialog::ShowPDFPreviousPage);
    connect(m_pNextButton, &QPushButton::clicked, this, &HelpPdfDialog::ShowPDFNextPage);

    // The centre of the screen, 25 pixels above it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Relies on the size set by applyLanguageTable. On an area of 1920 by 1040 at 0,0 the
        // centre is 959,519, so a 750 by 500 dialog goes to 584,244.
        move(area.center() - QPoint(width() / 2, height() / 2 + 25));
    }
}

HelpPdfDialog::~HelpPdfDialog() = default;

void HelpPdfDialog::retranslateForm()
{
    setWindowTitle(tr("Quorvex Data Recovery"));
    CloseButton->setText(tr("Close"));
}

void HelpPdfDialog::retranslateTitle()
{
    if (m_title.textLabel) {
        m_title.textLabel->setFont(QFont(QStringLiteral("Segoe UI Semibold")));
        m_title.textLabel->setText(tr("Help"));
    }
}

void HelpPdfDialog::applyLanguageTable()
{
    // The numbers belong together: the view frame is 748 wide at x 1, one pixel short of the form
    // at each side, and ends at 412, which leaves 11 above the button row at 423.
    ui::applyGeometryTable(this, 750, 500,
                           {{frame, {0, 0, 750, 500}},
                            {CentralFrame, {0, 36, 750, 463}, true},
                            {CloseButton, {620, 423, 88, 24}},
                            {m_pPDfViewFrame, {1, 0, 748, 412}},
                            {m_pPreviousButton, {305, 423, 24, 24}},
                            {m_pPdfPagecountLabel, {330, 423, 99, 20}},
                            {m_pNextButton, {430, 423, 24, 24}}});
}

void HelpPdfDialog::OpenHelpPdf()
{
    for (QWidget* w : {static_cast<QWidget*>(m_pPDfViewFrame), static_cast<QWidget*>(m_pPreviousButton),
                       static_cast<QWidget*>(m_pNextButton), static_cast<QWidget*>(m_pPdfPagecountLabel),
                       static_cast<QWidget*>(pageImage)})
        w->show();
    // Hidden until ShowPdfPagePreview shows it again, so the page area stays empty after a failed
    // load.
    pageScroll->hide();
    m_pages = std::make_unique<preview::PdfPages>();
    currentPath = helpPdfPath;
    currentPage = 1;
    // A help PDF that does not load shows nothing.
    if (!m_pages->load(currentPath))
        return;
    ShowPdfPagePreview(currentPath);
    // Has to follow the preview, which sets the pageCount used here.
    setButtons(preview::PdfButtonsAfterFirstPage(currentPage, pageCount, false));
}

// The path counts only while no document is loaded; another path passed later does not switch
// documents. After a failed load the display stays as it was.
void HelpPdfDialog::ShowPdfPagePreview(const QString& path)
{
    if (!m_pages)
        m_pages = std::make_unique<preview::PdfPages>();
    if (!m_pages->loaded() && !m_pages->load(path))
        return;
    pageCount = m_pages->pageCount();
    const QImage image = m_pages->render(currentPage);
    pageScroll->show();
    pageImage->show();
    pageImage->setAlignment(Qt::AlignCenter);
    if (image.isNull() || pageCount == 0) {
        // The old picture is removed so that it does not stay on show under the new page number.
        pageImage->setPixmap(QPixmap());
        pageImage->setText(tr("Help page not found."));
    } else {
        pageImage->setPixmap(QPixmap::fromImage(image));
    }
    m_pPdfPagecountLabel->setText(QString::number(currentPage) + tr(" of ") + QString::number(pageCount));
}

// An empty optional leaves both buttons as they are.
void HelpPdfDialog::setButtons(const std::optional<preview::PdfButtons>& states)
{
    if (!states)
        return;
    m_pPreviousButton->setEnabled(states->previous);
    m_pNextButton->setEnabled(states->next);
}

void HelpPdfDialog::ShowPDFPreviousPage()
{
    if (currentPage <= 1)
        return;
    // Changed first, because the preview and the button states both work from the new number: from
    // page 3 of 7, page 2 is rendered.
    --currentPage;
    ShowPdfPagePreview(currentPath);
    setButtons(preview::PdfButtonsAfterPrevious(currentPage, pageCount));
}

void HelpPdfDialog::ShowPDFNextPage()
{
    // pageCount is the count from the last preview; at 7 of 7 the call does nothing.
    if (currentPage >= pageCount)
        return;
    ++currentPage;
    ShowPdfPagePreview(currentPath);
    setButtons(preview::PdfButtonsAfterNext(currentPage, pageCount));
}

// False means that the PDF dialog is not in use. True does not prove that a dialog opened: during
// a scan nothing is shown.
bool results::openHelpInPdfMode()
{
    const GlobalApp& app = GlobalAppInstance();
    if (!app.ui.UseHelpPdfDialog)
        return false;
    if (app.scan.ScanInProgress)
        return true;
    auto* dialog = new HelpPdfDialog(nullptr);
    dialog->OpenHelpPdf();
    // Without a parent, modal means application-modal.
    dialog->setModal(true);
    // There is no parent to delete the dialog and show returns at once, so closing it has to free
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return true;
}
