/*
 * Implements three frameless notices: one with an animation for the switch to deep scan, one that
 * sums up a finished scan, and one with a check box that records whether it should be shown again.
 * The Ui classes create the widgets, and the dialog constructors then size them from tables, load
 * pictures, build the title strip and stack title and body in the frame. That order matters,
 * because the later steps use the widgets and the strip made by the earlier ones. The retranslate
 * and applyLanguageTable methods set texts and sizes again without rebuilding the widgets.
 */
#include "widgets/notices.h"

#include "core/global_app.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

using ui::Rect96;

namespace {

const QString kResources = QStringLiteral("Resources");
const QString kRecoverPage = QStringLiteral("RecoverPage");

// Outer layout of a form frame: the title strip over the body.
void stackTitleAndBody(QFrame* frame, QGridLayout* title, QLayout* body)
{
    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addLayout(title, 0, 0);
    outer->addLayout(body, 1, 0);
}

// SwitchToDeepScanDlg: one table for every language, the form's own values.
constexpr Rect96 kDeepFrame{0, 0, 425, 215};
// Counts from the outer frame: 7 + 411 = 418 leaves 7 of the 425 pixels free on the right, as on
// the left. The three rectangles that follow count from this frame instead.
constexpr Rect96 kDeepCentral{7, 36, 411, 171};
constexpr Rect96 kDeepPixmap{13, 30, 67, 67};
constexpr Rect96 kDeepDetails{100, 25, 280, 81};
constexpr Rect96 kDeepProgress{100, 112, 181, 24};

// PartialDialog tables.
struct PartialTable {
    // Positions inside CentralFrame, which is given no layout, so these numbers place the four
    // widgets.
    Rect96 image, text, check, ok;
};
constexpr PartialTable kPartialEnglish{{10, 12, 61, 61}, {80, 7, 280, 39}, {80, 47, 280, 21}, {280, 77, 77, 26}};
// German moves the picture and texts to the left and widens the check box: it runs from 70 to 370,
// the full width of CentralFrame, where the English one ends at 360.
constexpr PartialTable kPartialGerman{{4, 12, 61, 61}, {70, 7, 280, 39}, {70, 47, 300, 21}, {280, 77, 77, 26}};

} // namespace

namespace Ui {

// Nests the widgets: the outer frame in the dialog, CentralFrame in that, and the labels in
// CentralFrame, so each rectangle counts from its parent. ProgressLabel stays empty until
// StartAnimation gives it a movie.
void SwitchToDeepScanDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SwitchToDeepScanDlg"));
    dialog->setFixedSize(kDeepFrame.w, kDeepFrame.h);
    ui::fillBackground(dialog, QColor(245, 245, 245));

    frame = ui::placeFormWidget(new QFrame(dialog), "frame", kDeepFrame);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    ui::setTextColours(frame, QColor(150, 150, 150), QColor(150, 150, 150));

    CentralFrame = ui::placeFormWidget(new QFrame(frame), "CentralFrame", kDeepCentral);
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);

    PixmapLabel = ui::placeFormWidget(new QLabel(CentralFrame), "PixmapLabel", kDeepPixmap);
    PixmapLabel->setFrameShape(QFrame::NoFrame);
    PixmapLabel->setScaledContents(false);
    PixmapLabel->setAlignment(Qt::AlignCenter);

    DetailsLabel = ui::placeFormWidget(new QLabel(CentralFrame), "DetailsLabel", kDeepDetails);
    DetailsLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    ui::setTextColours(DetailsLabel, QColor(1, 1, 1));
    DetailsLabel->setFrameShape(QFrame::NoFrame);
    DetailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DetailsLabel->setWordWrap(true);

    ProgressLabel = ui::placeFormWidget(new QLabel(CentralFrame), "ProgressLabel", kDeepProgress);
    ProgressLabel->setFrameShape(QFrame::NoFrame);

    retranslateUi(dialog);
}

void SwitchToDeepScanDlg::retranslateUi(QDialog*)
{
    PixmapLabel->setText(QString());
    DetailsLabel->setText(QCoreApplication::translate(
        "SwitchToDeepScanDlg", "<html><head/><body><p>No data found in quick scan!</p><p>Switching to deep scan to "
                               "find data in selected drive.</p></body></html>"));
    ProgressLabel->setText(QString());
}

// Gives the widgets no sizes: they come from MsgInfoDlg::applyLanguageTable, which has to run
// before the dialog is shown, and the layouts built in that class's constructor place them.
void MsgDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("MsgDlg"));
    ui::fillBackground(dialog, QColor(253, 253, 253));

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->move(0, 0);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    ui::setFormBorderPalette(frame);

    ImageLabel = new QLabel(frame);
    ImageLabel->setObjectName(QStringLiteral("ImageLabel"));
    ImageLabel->setScaledContents(true);
    ImageLabel->setFrameShape(QFrame::NoFrame);
    ImageLabel->setAutoFillBackground(false);

    CloseButton = new QPushButton(frame);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(CloseButton, &QPushButton::clicked, dialog, &QDialog::close);

    ScanCompleteLabel = new QLabel(frame);
    ScanCompleteLabel->setObjectName(QStringLiteral("ScanCompleteLabel"));
    ScanCompleteLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 20));
    ui::setTextColours(ScanCompleteLabel, QColor(86, 86, 86));

    LineLabel = new QLabel(frame);
    LineLabel->setObjectName(QStringLiteral("LineLabel"));
    LineLabel->setScaledContents(true);

    DeepScanInfoLabel = new QLabel(frame);
    DeepScanInfoLabel->setObjectName(QStringLiteral("DeepScanInfoLabel"));
    ui::setTextColours(DeepScanInfoLabel, QColor(54, 54, 54));
    DeepScanInfoLabel->setFrameShape(QFrame::NoFrame);
    DeepScanInfoLabel->setWordWrap(true);

    DataFoundLabel = new QLabel(frame);
    DataFoundLabel->setObjectName(QStringLiteral("DataFoundLabel"));
    DataFoundLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    retranslateUi(dialog);
}

void MsgDlg::retranslateUi(QDialog*)
{
    ImageLabel->setText(QString());
    ScanCompleteLabel->setText(QCoreApplication::translate(
        "MsgDlg", "<html><head/><body><p><span style=\" font-size:16pt;\">Scanning Completed "
                  "Successfully!</span></p></body></html>"));
    LineLabel->setText(QString());
    // This label and the summary are filled in later by SetDeepScanHint and SetSummary, so those
    // have to be called again after each pass through here.
    DeepScanInfoLabel->setText(QString());
    DataFoundLabel->setText(QStringLiteral("<html><head/><body><p><br/></p></body></html>"));
}

// Starts from the English table; QMessageDialog::applyLanguageTable, called next in that class's
// constructor, sets the one for the current language.
void PartialDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("PartialDialog"));
    dialog->setFixedSize(372, 155);
    ui::fillBackground(dialog, QColor(245, 245, 245, 254));

    frame = ui::placeFormWidget(new QFrame(dialog), "frame", {0, 0, 372, 155});
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    ui::setFormBorderPalette(frame);

    CentralFrame = ui::placeFormWidget(new QFrame(frame), "CentralFrame", {1, 36, 370, 111});
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);

    OKButton = ui::placeFormWidget(new QPushButton(CentralFrame), "OKButton", kPartialEnglish.ok);
    OKButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    // Neither this button nor the check box takes the keyboard focus, on a click or by Tab.
    OKButton->setFocusPolicy(Qt::NoFocus);

    MainLabel = ui::placeFormWidget(new QLabel(CentralFrame), "MainLabel", kPartialEnglish.text);
    MainLabel->setWordWrap(true);
    ui::setTextColours(MainLabel, QColor(1, 1, 1));

    ImageLabel = ui::placeFormWidget(new QLabel(CentralFrame), "ImageLabel", kPartialEnglish.image);
    ImageLabel->setScaledContents(true);
    ui::setTextColours(ImageLabel, QColor(1, 1, 1));

    MessageCheck = ui::placeFormWidget(new QCheckBox(CentralFrame), "MessageCheck", kPartialEnglish.check);
    MessageCheck->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    MessageCheck->setFocusPolicy(Qt::NoFocus);
    ui::setTextColours(MessageCheck, QColor(1, 1, 1));
    // The box starts clear, and the slot that stores its state is connected later, in
    // QMessageDialog's constructor, so opening the notice does not change the setting.
    MessageCheck->setChecked(false);

    QObject::connect(OKButton, &QPushButton::clicked, dialog, &QDialog::accept);
    retranslateUi(dialog);
}

void PartialDialog::retranslateUi(QDialog*)
{
    OKButton->setText(QCoreApplication::translate("PartialDialog", "OK"));
    MainLabel->setText(QCoreApplication::translate(
        "PartialDialog", "<html><head/><body style=\" font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; "
                         "font-style:normal;\"><p style=\" margin:0px; -qt-block-indent:0; text-indent:0px;\"><span "
                         "style=\" font-size:10pt; font-weight:600;\">Partial preview of Audio and Video Files is "
                         "available.</span></p></body></html>"));
    ImageLabel->setText(QString());
    MessageCheck->setText(QCoreApplication::translate("PartialDialog", "Don't show this message again"));
}

} // namespace Ui

// ---------------------------------------------------------------------------

SwitchToDeepScanDialog::SwitchToDeepScanDialog(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    ui::setSetPixmap(PixmapLabel, kResources, QStringLiteral("img_SelectRegion.png"));
    m_title = ui::buildTitleStrip(this);
    retranslateTitle();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));

    // CentralFrame keeps row 0 and the empty row 1 takes the spare height, so the frame stays at
    // the top, under the title.
    QGridLayout* body = ui::zeroGrid();
    body->addWidget(CentralFrame, 0, 0);
    body->setRowStretch(1, 1);
    stackTitleAndBody(frame, m_title.layout, body);
}

SwitchToDeepScanDialog::~SwitchToDeepScanDialog()
{
    // The movie has no parent and QLabel::setMovie does not take ownership, so it is deleted here.
    delete m_movie;
}

void SwitchToDeepScanDialog::StartAnimation()
{
    // Every start makes a new movie and drops the last one, so calling this twice does not leave
    // two running.
    delete m_movie;
    m_movie = new QMovie(ui::imagePath(kResources, QStringLiteral("img_InitProgress.gif")));
    ProgressLabel->setMovie(m_movie);
    m_movie->start();
}

void SwitchToDeepScanDialog::StopAnimation()
{
    if (m_movie)
        m_movie->stop();
    // Takes the movie off the label as well, so no last frame stays on show. The movie object
    // itself lives on until the next start or the destructor.
    ProgressLabel->clear();
}

void SwitchToDeepScanDialog::retranslateForm()
{
    retranslateUi(this);
}

void SwitchToDeepScanDialog::retranslateTitle()
{
    m_title.textLabel->setText(tr("Switching To Deep Scan"));
}

void SwitchToDeepScanDialog::applyLanguageTable()
{
    ui::applyGeometryTable(this, kDeepFrame.w, kDeepFrame.h,
                           {{frame, kDeepFrame},
                            {CentralFrame, kDeepCentral},
                            {PixmapLabel, kDeepPixmap},
                            {DetailsLabel, kDeepDetails},
                            {ProgressLabel, kDeepProgress}});
}

// ---------------------------------------------------------------------------

MsgInfoDlg::MsgInfoDlg(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    ui::setSetPixmap(ImageLabel, kRecoverPage, QStringLiteral("img_ScanCompleted.png"));
    ui::setSetPixmap(LineLabel, kRecoverPage, QStringLiteral("img_ResultLine.png"));
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));

    const QString set = ui::imageSetFolder();
    // arg replaces all three %1 marks with the image set's folder. With no folder name this style
    // sheet is not set at all.
    if (!set.isEmpty())
        CloseButton->setStyleSheet(
            QStringLiteral("QPushButton{border-image: url(:/images/RecoverPage/%1/img_Close.png);color:#747474}"
                           "QPushButton:hover { border-image: url(:/images/RecoverPage/%1/img_CloseHover.png);"
                           "color:#000000}QPushButton:pressed { border-image: url(:/images/RecoverPage/%1/"
                           "img_Close.png);color:#747474}")
                .arg(set));
    // MsgDlg::retranslateUi does not cover this text, so retranslateForm sets it again.
    CloseButton->setText(tr("Close"));
    CloseButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 12));
    DataFoundLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 12));
    ui::setTextColours(DataFoundLabel, QColor(93, 93, 93));

    // The title shows the product name and keeps it through language changes.
    m_title = ui::buildOpenTitleStrip(this);
    m_title.textLabel->setText(tr("Quorvex Data Recovery"));

    // Body rows; their gaps are plain pixels, not scaled.
    QGridLayout* body = ui::zeroGrid();
    // Puts a widget in the middle column; the empty columns on both sides stretch alike, which
    // centres it in the row.
    auto centred = [&](int row, QWidget* w) {
        QGridLayout* g = ui::zeroGrid();
        g->setColumnStretch(0, 1);
        g->addWidget(w, 0, 1);
        g->setColumnStretch(2, 1);
        body->addLayout(g, row, 0);
    };
    auto gap = [&](int row, int height) {
        body->setRowMinimumHeight(row, height);
        body->setRowStretch(row, 0);
    };
    // Rows 0 and 10 share the spare height and so centre the content. At 96 DPI the default
    // table's rows take 41 + 21 + 1 + 41 + 34 = 138 pixels and the four gaps 60, which leaves 43
    // of the 241 for the title strip and these two rows. In French the hint is 11 higher, and 32
    // are left.
    body->setRowStretch(0, 1);
    // Picture and heading stand side by side, 5 pixels apart, centred as a pair by the stretching
    // columns 0 and 4.
    QGridLayout* header = ui::zeroGrid();
    header->setColumnStretch(0, 1);
    header->addWidget(ImageLabel, 0, 1);
    header->setColumnMinimumWidth(2, 5);
    header->setColumnStretch(2, 0);
    header->addWidget(ScanCompleteLabel, 0, 3);
    header->setColumnStretch(4, 1);
    body->addLayout(header, 1, 0);
    gap(2, 20);
    centred(3, DataFoundLabel);
    gap(4, 10);
    centred(5, LineLabel);
    gap(6, 10);
    centred(7, DeepScanInfoLabel);
    gap(8, 20);
    QGridLayout* buttonRow = ui::zeroGrid();
    // Only the column on the left stretches, which pushes the button to the right, 30 pixels short
    // of the edge.
    buttonRow->setColumnStretch(0, 1);
    buttonRow->addWidget(CloseButton, 0, 1);
    buttonRow->setColumnMinimumWidth(2, 30);
    buttonRow->setColumnStretch(2, 0);
    body->addLayout(buttonRow, 9, 0);
    body->setRowStretch(10, 1);

    stackTitleAndBody(frame, m_title.layout, body);
}

void MsgInfoDlg::SetDeepScanHint(bool deepScan)
{
    // Both branches set the alignment, so a second call with the other value leaves nothing of the
    // first behind.
    if (deepScan) {
        DeepScanInfoLabel->setText(tr("Deep Scan results will report all data found."));
        DeepScanInfoLabel->setAlignment(Qt::AlignCenter);
    } else {
        DeepScanInfoLabel->setText(tr("In case you do not find what you are looking for, please click on 'Deep "
                                      "Scan' at the bottom of the results window for better results."));
        DeepScanInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    DeepScanInfoLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
}

void MsgInfoDlg::SetSummary(quint64 files, quint64 items, const QString& sizeText, const QString& note)
{
    // With 12, 3 and "4 MB" this gives "12 files found in 3 folders. 4 MB of Data Recoverable."
    // All six values go into one arg call, which fills the marks in a single pass, so a percent
    // sign in sizeText is not taken for a mark.
    QString text = QStringLiteral("%1 %2 %3 %4. %5 %6")
                       .arg(QString::number(files), tr("files found in"), QString::number(items), tr("folders"),
                            sizeText, tr("of Data Recoverable."));
    if (!note.isEmpty())
        text += u' ' + note;
    ShowSummaryText(text);
}

void MsgInfoDlg::ShowSummaryText(const QString& text)
{
    const QFontMetrics fm(DataFoundLabel->font());
    // The width comes from the label as it is now, so the size table has to be applied first, as
    // the constructor does. A text exactly as wide as the room still counts as fitting.
    const int room = DataFoundLabel->contentsRect().width();
    if (fm.horizontalAdvance(text) > room) {
        DataFoundLabel->setText(fm.elidedText(text, Qt::ElideRight, room));
        DataFoundLabel->setToolTip(text);
    } else {
        DataFoundLabel->setText(text);
        // Without this the tool tip of an earlier, longer summary would stay.
        DataFoundLabel->setToolTip(QString());
    }
}

void MsgInfoDlg::showEvent(QShowEvent* e)
{
    // Fonts larger than the ones the tables were made for.
    ui::fitLabelsToText({ScanCompleteLabel, DataFoundLabel, DeepScanInfoLabel});
    FramelessDialog::showEvent(e);
}

void MsgInfoDlg::changeEvent(QEvent* e)
{
    // The base class goes first, so that the fit below measures the labels as it leaves them. A
    // hidden dialog is skipped, since showEvent fits the labels when it is next shown.
    FramelessDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && isVisible())
        ui::fitLabelsToText({ScanCompleteLabel, DataFoundLabel, DeepScanInfoLabel});
}

void MsgInfoDlg::retranslateForm()
{
    retranslateUi(this);
    CloseButton->setText(tr("Close"));
}

void MsgInfoDlg::retranslateTitle()
{
    // The product name stays.
}

void MsgInfoDlg::applyLanguageTable()
{
    // Sizes only: the layouts place the widgets.
    QSize summary(460, 21);
    QSize hint(480, 41);
    // German gets a larger summary, French a higher hint; every other language keeps the two sizes
    // above.
    if (ui::tableLanguage() == ui::Language::German)
        summary = {493, 24};
    else if (ui::tableLanguage() == ui::Language::French)
        hint = {480, 52};
    ui::applyGeometryTable(this, 558, 241,
                           {{frame, {0, 0, 558, 241}, true},
                            {ScanCompleteLabel, {0, 0, 351, 32}, true},
                            {DataFoundLabel, {0, 0, summary.width(), summary.height()}, true},
                            {LineLabel, {0, 0, 460, 1}, true},
                            {CloseButton, {0, 0, 119, 34}, true},
                            {DeepScanInfoLabel, {0, 0, hint.width(), hint.height()}, true},
                            {ImageLabel, {0, 0, 41, 41}, true}});
}

// ---------------------------------------------------------------------------

QMessageDialog::QMessageDialog(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    m_title = ui::buildTitleStrip(this);
    retranslateTitle();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
    MessageCheck->setStyleSheet(ui::checkBoxStyleSheet());
    ui::setSetPixmap(ImageLabel, kResources, QStringLiteral("img_SelectRegion.png"));
    connect(MessageCheck, &QCheckBox::stateChanged, this, &QMessageDialog::SetMessageStatus);
    OKButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));

    QGridLayout* body = ui::zeroGrid();
    body->addWidget(CentralFrame, 0, 0);
    body->setRowStretch(1, 1);
    stackTitleAndBody(frame, m_title.layout, body);
}

void QMessageDialog::SetMessageStatus(int state)
{
    // State 0 is unchecked. The setting is written at the click on the box, not on OK, so it holds
    // even if the notice is closed another way, and clearing the box again sets it back to 1.
    GlobalAppInstance().ui.ShowPartialPreviewNotice = state == 0 ? 1 : 0;
}

void QMessageDialog::retranslateForm()
{
    retranslateUi(this);
}

void QMessageDialog::retranslateTitle()
{
    m_title.textLabel->setText(tr("Partial Preview"));
}

void QMessageDialog::applyLanguageTable()
{
    // Languages other than German share the English table. The two frames take only their sizes
    // from the list below; the four widgets inside CentralFrame take their positions too.
    const PartialTable& t = ui::tableLanguage() == ui::Language::German ? kPartialGerman : kPartialEnglish;
    ui::applyGeometryTable(this, 372, 155,
                           {{frame, {0, 0, 372, 155}, true},
                            {CentralFrame, {0, 0, 370, 111}, true},
                            {ImageLabel, t.image},
                            {MainLabel, t.text},
                            {MessageCheck, t.check},
                            {OKButton, t.ok}});
}
