/*
 * Builds the laboratory-service dialog and the two consultation dialogs, and runs the question
 * asked when a page or the results window closes. Forms are created with fixed starting geometry,
 * then resized from per-language tables, and grown just before showing when the texts need more
 * height. openLabConsultation checks the settings first; if the consultation is wanted, it fills a
 * new dialog, opens it without waiting and passes the decision on through goOn once it has ended.
 * The product settings supply texts, links and the switch for the consultation, while the user's
 * answer is stored under the same key.
 */
#include "widgets/lab_dialogs.h"

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/product_texts.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

using ui::Rect96;

namespace {

// --- Laboratory-service dialog tables ---------------------------------------

struct ServiceTable {
    int height;               // the width is 500 in every table
    Rect96 message, country, goTo, cancel;
};

// Pixels at 96 DPI, each rectangle as x, y, width, height inside CenterFrame. Japanese and Chinese
// share the English layout through the default. Each row keeps the country label below the message
// and the buttons below both: in German the message ends at 125, the country label runs from 134
// to 194 and the buttons start at 207.
ServiceTable serviceTable(ui::Language lang)
{
    switch (lang) {
    case ui::Language::German:
        return {290, {94, 0, 390, 125}, {94, 134, 390, 60}, {94, 207, 181, 26}, {401, 207, 75, 26}};
    case ui::Language::French:
        return {340, {94, 0, 390, 186}, {94, 190, 390, 62}, {94, 258, 248, 26}, {401, 258, 75, 26}};
    case ui::Language::Italian:
        return {295, {94, 0, 390, 146}, {94, 150, 390, 60}, {94, 216, 263, 26}, {401, 216, 75, 26}};
    case ui::Language::Spanish:
        return {290, {94, 0, 390, 144}, {94, 147, 390, 60}, {94, 212, 247, 26}, {401, 212, 75, 26}};
    default:
        break;
    }
    return {254, {94, 0, 390, 118}, {94, 120, 390, 42}, {94, 170, 181, 26}, {401, 170, 75, 26}};
}
constexpr Rect96 kServicePixmap{10, 20, 71, 67};

// How much taller than its table a dialog may grow for its texts (96-DPI
// pixels); a longer text from the settings is cut.
constexpr int kMaxTextGrowth = 240;

// --- Consultation dialog tables -----------------------------------------------

struct ConsultTable {
    int height;
    int textY, textH, bottomY, checkY;
};

// bottomY plus the 40 pixels of BottomFrame gives height in each row, for example 230 + 40 = 270,
// so the button bar ends at the dialog's lower edge; a new row has to keep that sum. The letter
// 'A' has no case and takes the default row, as would an unknown letter.
ConsultTable consultTable(char letter)
{
    switch (letter) {
    case 'B': return {270, 40, 154, 230, 200};
    case 'C': return {270, 40, 155, 230, 200};
    case 'D': return {270, 30, 158, 230, 207};
    case 'E': return {270, 40, 152, 230, 200};
    case 'F': return {240, 40, 120, 200, 160};
    case 'G': return {270, 40, 160, 230, 203};
    default: break;
    }
    return {240, 40, 120, 200, 161};
}

// Position of the language in the seven-letter strings given to LabConsultBase. English is last
// here, so the order differs from the Language enum and a plain cast can't replace the switch.
int consultLanguageIndex(ui::Language lang)
{
    switch (lang) {
    case ui::Language::German: return 0;
    case ui::Language::French: return 1;
    case ui::Language::Italian: return 2;
    case ui::Language::Spanish: return 3;
    case ui::Language::Japanese: return 4;
    case ui::Language::Chinese: return 5;
    case ui::Language::English: break;
    }
    return 6;
}

constexpr Rect96 kConsultPixmap{16, 40, 72, 100};
constexpr Rect96 kLearnMore{267, 9, 131, 26};
constexpr Rect96 kConsultClose{400, 10, 81, 26};

// The same key is used for the installation's switch and for the user's answer. With one key per
// caller, ticking the box when a page closes leaves the results window's consultation as it was.
QString consultationKey(ui::LabConsultCaller caller)
{
    return caller == ui::LabConsultCaller::Page ? QStringLiteral("LabConsultation")
                                                : QStringLiteral("LabConsultationForData");
}

} // namespace

namespace Ui {

void LabServiceDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("LabServiceDlg"));
    dialog->setFixedSize(500, 254);
    const QColor back(250, 250, 250, 254);
    ui::setBackgroundColours(dialog, back);

    frame = ui::placeFormWidget(new QFrame(dialog), "frame", {0, 0, 500, 254});
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    ui::setFormBorderPalette(frame);
    ui::setBackgroundColours(frame, back);

    CenterFrame = ui::placeFormWidget(new QFrame(frame), "CenterFrame", {4, 40, 495, 212});
    CenterFrame->setFrameShape(QFrame::NoFrame);
    CenterFrame->setFrameShadow(QFrame::Raised);

    // The English row is only a starting layout: the LabServiceDlg constructor calls
    // applyLanguageTable right after setupUi, which replaces it with the row for the current
    // language.
    const ServiceTable t = serviceTable(ui::Language::English);
    PixmapLabel = ui::placeFormWidget(new QLabel(CenterFrame), "PixmapLabel", kServicePixmap);
    PixmapLabel->setFrameShape(QFrame::NoFrame);
    PixmapLabel->setScaledContents(false);

    label_Msg = ui::placeFormWidget(new QLabel(CenterFrame), "label_Msg", t.message);
    label_Msg->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    ui::setTextColours(label_Msg, QColor(0, 0, 0));
    label_Msg->setFrameShape(QFrame::NoFrame);
    label_Msg->setWordWrap(true);

    CancelButton = ui::placeFormWidget(new QPushButton(CenterFrame), "CancelButton", t.cancel);
    CancelButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    GoToLabButton = ui::placeFormWidget(new QPushButton(CenterFrame), "GoToLabButton", t.goTo);
    GoToLabButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));

    ServiceCountryLabel = ui::placeFormWidget(new QLabel(CenterFrame), "ServiceCountryLabel", t.country);
    ServiceCountryLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10, QFont::Bold));
    ui::setTextColours(ServiceCountryLabel, QColor(0, 0, 0));
    ServiceCountryLabel->setWordWrap(true);

    QObject::connect(CancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void LabServiceDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("LabServiceDlg", "Quorvex Data Recovery"));
    PixmapLabel->setText(QString());
    label_Msg->setText(QCoreApplication::translate(
        "LabServiceDlg",
        "<html><head/><body><p>In many cases our software can help you getting back your valuable data, such as "
        "photos, videos and other types of files. But sometimes the hard drive or the flash device itself is "
        "difficult to get access to or damaged and in that case software cannot help. <span style=\" "
        "text-decoration: underline;\">Or</span>, you simply prefer to have an expert to get the data back for "
        "you. In such cases our laboratory services are required.</p></body></html>"));
    CancelButton->setText(QCoreApplication::translate("LabServiceDlg", "Cancel"));
    GoToLabButton->setText(QCoreApplication::translate("LabServiceDlg", "Go to laboratory services"));
    // Back to AutoText because readServiceText may have left the label on PlainText, which would
    // show the tags of the built-in text. The built-in text is a fallback, so readServiceText has
    // to run after this to put a settings text back.
    ServiceCountryLabel->setTextFormat(Qt::AutoText);
    ServiceCountryLabel->setText(QCoreApplication::translate(
        "LabServiceDlg",
        "<html><head/><body><p>Quorvex Data Recovery offers such laboratory services.</p></body></html>"));
}

void LabConsultMsg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("LabConsultMsg"));
    dialog->setFixedSize(497, 240);
    ui::fillBackground(dialog, QColor(250, 250, 250));

    PixmapLabel = ui::placeFormWidget(new QLabel(dialog), "PixmapLabel", kConsultPixmap);
    PixmapLabel->setFrameShape(QFrame::NoFrame);
    PixmapLabel->setScaledContents(false);
    PixmapLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    textEdit = ui::placeFormWidget(new QTextEdit(dialog), "textEdit", {90, 40, 391, 120});
    QFont font = textEdit->font();
    font.setFamilies({QStringLiteral("Segoe UI")});
    textEdit->setFont(font);
    textEdit->setReadOnly(true);
    // Has to follow setReadOnly, which picks interaction flags of its own and would make the text
    // selectable again.
    textEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    textEdit->setFocusPolicy(Qt::StrongFocus);
    textEdit->setAutoFillBackground(true);
    QPalette pal = textEdit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Base, QColor(250, 250, 250));
        pal.setColor(g, QPalette::Window, QColor(245, 245, 245));
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(245, 245, 245));
    pal.setColor(QPalette::Disabled, QPalette::Window, QColor(245, 245, 245));
    textEdit->setPalette(pal);
    textEdit->setFrameShape(QFrame::NoFrame);
    textEdit->setFrameShadow(QFrame::Plain);

    BottomFrame = ui::placeFormWidget(new QFrame(dialog), "BottomFrame", {0, 200, 495, 40});
    ui::fillBackground(BottomFrame, QColor(255, 255, 255));
    BottomFrame->setFrameShape(QFrame::NoFrame);
    BottomFrame->setFrameShadow(QFrame::Plain);

    LearnMoreButton = ui::placeFormWidget(new QPushButton(BottomFrame), "LearnMoreButton", kLearnMore);
    LearnMoreButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    LearnMoreButton->setCheckable(true);
    CloseButton = ui::placeFormWidget(new QPushButton(BottomFrame), "CloseButton", kConsultClose);
    CloseButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    // Checkable so that the click leaves a trace: Qt checks the button before it emits clicked, so
    // isChecked() is already true when accept() ends the dialog and openConsultDialog's handler
    // reads it.
    CloseButton->setCheckable(true);

    checkBox = ui::placeFormWidget(new QCheckBox(dialog), "checkBox", {90, 161, 401, 21});
    checkBox->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));

    QObject::connect(CloseButton, &QPushButton::clicked, dialog, &QDialog::accept);
    retranslateUi(dialog);
}

void LabConsultMsg::retranslateUi(QDialog*)
{
    PixmapLabel->setText(QString());
    LearnMoreButton->setText(QCoreApplication::translate("LabConsultMsg", "Learn More"));
    CloseButton->setText(QCoreApplication::translate("LabConsultMsg", "Close"));
    checkBox->setText(QCoreApplication::translate("LabConsultMsg", "Do not show this message again"));
}

} // namespace Ui

// ---------------------------------------------------------------------------

LabServiceDlg::LabServiceDlg(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
    readServiceText();
    setMouseTracking(true);

    ui::setSetPixmap(PixmapLabel, QStringLiteral("Services"), QStringLiteral("img_BigLabService.png"));
    GoToLabButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    CancelButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));

    // retranslateTitle writes into m_title.textLabel, so the strip has to be built before that
    // call.
    m_title = ui::buildTitleStrip(this);
    // A title from the settings is shown as it stands, never as markup.
    m_title.textLabel->setTextFormat(Qt::PlainText);
    retranslateTitle();

    QGridLayout* centre = ui::zeroGrid();
    centre->addWidget(CenterFrame, 0, 0);
    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addLayout(m_title.layout, 0, 0);
    outer->setRowStretch(1, 1);
    outer->addLayout(centre, 2, 0);

    connect(GoToLabButton, &QPushButton::clicked, this, &LabServiceDlg::GoToLabServices);
}

void LabServiceDlg::readServiceText()
{
    const QString text = ui::languageProductText(QStringLiteral("LabServiceText"));
    if (!text.isEmpty()) {
        ServiceCountryLabel->setTextFormat(Qt::PlainText);
        ServiceCountryLabel->setText(text);
    }
}

void LabServiceDlg::GoToLabServices()
{
    ui::openWebLink(ui::languageProductText(QStringLiteral("LabServiceLink")));
}

void LabServiceDlg::showEvent(QShowEvent* e)
{
    fitToTexts();
    FramelessDialog::showEvent(e);
}

void LabServiceDlg::changeEvent(QEvent* e)
{
    FramelessDialog::changeEvent(e);
    // The base class goes first, so the labels are measured after its handling of the change. A
    // hidden dialog is skipped because showEvent fits it anyway.
    if (e->type() == QEvent::LanguageChange && isVisible())
        fitToTexts();
}

// Starts again from the table each time, so growth from an earlier language or showing doesn't add
// up. Labels and buttons aren't in a layout inside CenterFrame, so each is moved by hand: the
// country label by the message's growth, the buttons by both. At 96 DPI in English, a message
// needing 150 instead of 118 and a service text needing 60 instead of 42 give 32 and 18; the
// country label moves from 120 to 152, the buttons from 170 to 220, and the dialog grows from 254
// to 304.
void LabServiceDlg::fitToTexts()
{
    applyLanguageTable();
    // Fonts larger than the ones the tables were made for, and a service
    // text of any length from the settings (within a bound).
    const int cap = ui::scaled(kMaxTextGrowth);
    // A shorter text gives a negative difference, and clamping it to 0 keeps the table height as
    // the minimum.
    const int message = std::clamp(ui::textSizeNeeded(label_Msg).height() - label_Msg->height(), 0, cap);
    const int country =
        std::clamp(ui::textSizeNeeded(ServiceCountryLabel).height() - ServiceCountryLabel->height(), 0, cap);
    if (message + country > 0) {
        label_Msg->setFixedHeight(label_Msg->height() + message);
        ServiceCountryLabel->move(ServiceCountryLabel->x(), ServiceCountryLabel->y() + message);
        ServiceCountryLabel->setFixedHeight(ServiceCountryLabel->height() + country);
        for (QWidget* b : {static_cast<QWidget*>(GoToLabButton), static_cast<QWidget*>(CancelButton)})
            b->move(b->x(), b->y() + message + country);
        CenterFrame->setFixedHeight(CenterFrame->height() + message + country);
        frame->setFixedHeight(frame->height() + message + country);
        setFixedSize(width(), height() + message + country);
    }
    ui::widenButtonsToText({GoToLabButton, CancelButton});
}

void LabServiceDlg::retranslateForm()
{
    retranslateUi(this);
}

void LabServiceDlg::retranslateTitle()
{
    const QString title = ui::languageProductText(QStringLiteral("LabTitle"));
    m_title.textLabel->setText(title.isEmpty() ? tr("Quorvex Laboratory Services") : title);
    // On a language change the service text of the new language follows.
    readServiceText();
}

void LabServiceDlg::applyLanguageTable()
{
    const ServiceTable t = serviceTable(ui::tableLanguage());
    // In the table, CenterFrame starts at 40 and is height - 42 high, so it ends 2 pixels above
    // the frame's lower edge in each language; for English 254 - 42 = 212.
    ui::applyGeometryTable(this, 500, t.height,
                           {{frame, {0, 0, 500, t.height}, true},
                            {CenterFrame, {4, 40, 495, t.height - 42}, true},
                            {PixmapLabel, kServicePixmap},
                            {label_Msg, t.message},
                            {ServiceCountryLabel, t.country},
                            {GoToLabButton, t.goTo},
                            {CancelButton, t.cancel}});
}

// ---------------------------------------------------------------------------

namespace ui {

// Keeps the pointer to tables and doesn't copy the letters, so the string must outlive the dialog;
// both derived classes pass literals. The title is left to them because a virtual retranslateTitle
// call from here would not reach their overrides.
LabConsultBase::LabConsultBase(QWidget* parent, const char* tables) : FramelessDialog(parent), m_tables(tables)
{
    setupUi(this);
    applyLanguageTable();
    m_title = buildTitleStrip(this);
    setSetPixmap(PixmapLabel, QStringLiteral("Resources"), QStringLiteral("img_SelectRegion.png"));

    textEdit->setStyleSheet(GlobalAppInstance().ui.ScrollBarStyleSheet);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(scaled(2));
    right->addWidget(textEdit);
    right->addWidget(checkBox);

    QGridLayout* left = ui::zeroGrid();
    left->setRowMinimumHeight(0, scaled(10));
    left->setRowStretch(0, 0);
    left->addWidget(PixmapLabel, 1, 0);
    left->setRowStretch(2, 1);   // room the text column leaves goes below the picture

    QGridLayout* body = ui::zeroGrid();
    body->addLayout(left, 0, 0);
    body->addLayout(right, 0, 1);
    body->setContentsMargins(scaled(10), 0, scaled(5), 0);
    body->setColumnStretch(1, 1);

    auto* buttons = new QGridLayout(BottomFrame);
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(LearnMoreButton, 0, 2);
    buttons->addWidget(CloseButton, 0, 3);
    buttons->setContentsMargins(0, 0, scaled(10), 0);
    buttons->setSpacing(scaled(2));

    m_border = buildBorderFrame(this);
    QGridLayout* outer = ui::zeroGrid(m_border);
    outer->addLayout(m_title.layout, 0, 0);
    outer->setRowMinimumHeight(1, 10);   // not scaled
    outer->setRowStretch(1, 0);
    outer->addLayout(body, 2, 0);
    // The empty row 3 takes the spare height, so BottomFrame stays at the dialog's lower edge.
    outer->setRowStretch(3, 1);
    outer->addWidget(BottomFrame, 4, 0);

    CloseButton->setStyleSheet(buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    LearnMoreButton->setStyleSheet(buttonStyleSheet(QStringLiteral("img_BigButtonActive.png")));
    setFramelessFlags();

    setTextColours(checkBox, QColor(1, 1, 1));
    checkBox->setStyleSheet(checkBoxStyleSheet());
    connect(LearnMoreButton, &QPushButton::clicked, this, &LabConsultBase::OnLearnMore);
}

void LabConsultBase::OnLearnMore()
{
    openWebLink(languageProductText(QStringLiteral("LabConsultationLink")));
}

void LabConsultBase::showEvent(QShowEvent* e)
{
    growTextToFit();
    widenButtonsToText({LearnMoreButton, CloseButton});
    FramelessDialog::showEvent(e);
}

void LabConsultBase::changeEvent(QEvent* e)
{
    FramelessDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && isVisible()) {
        growTextToFit();
        widenButtonsToText({LearnMoreButton, CloseButton});
    }
}

// The text area and the check box sit in layouts, so only heights are changed here and the layouts
// move the rest. The view can only grow: with 150 needed and a height of 120, extra is 30 and a
// 240-pixel dialog becomes 270; a second call finds 150 and returns.
void LabConsultBase::growTextToFit()
{
    // Measured on a copy (the view manages its own document's width), as
    // narrow as the view with its scroll bar, so that the text also fits
    // while the view still decides whether it needs one.
    const std::unique_ptr<QTextDocument> doc(textEdit->document()->clone());
    doc->setTextWidth(textEdit->width() - textEdit->verticalScrollBar()->sizeHint().width());
    const int needed = int(std::ceil(doc->size().height()));
    const int extra = std::clamp(needed - textEdit->height(), 0, scaled(kMaxTextGrowth));
    if (extra == 0)
        return;
    textEdit->setFixedHeight(textEdit->height() + extra);
    setFixedSize(width(), height() + extra);
    m_border->setFixedSize(size());
}

void LabConsultBase::retranslateForm()
{
    retranslateUi(this);
}

void LabConsultBase::applyLanguageTable()
{
    // Spanish has index 3, which is 'D' in "BBCDAAA" and 'G' in "EBBGFFA". The index goes up to 6,
    // so a tables string needs seven letters.
    const ConsultTable t = consultTable(m_tables[consultLanguageIndex(tableLanguage())]);
    applyGeometryTable(this, 497, t.height,
                       {{PixmapLabel, kConsultPixmap},
                        {textEdit, {90, t.textY, 391, t.textH}},
                        {BottomFrame, {0, t.bottomY, 495, 40}},
                        {checkBox, {90, t.checkY, 401, 21}},
                        {LearnMoreButton, kLearnMore},
                        {CloseButton, kConsultClose}});
    // Null during the constructor's own call, since the border is built later. Afterwards the
    // border has to follow the dialog's new size.
    if (m_border)
        m_border->setFixedSize(size());
}

} // namespace ui

// Tables per language: German, French, Italian, Spanish, Japanese, Chinese, English.
LabConsultDlg::LabConsultDlg(QWidget* parent) : LabConsultBase(parent, "BBCDAAA")
{
    retranslateTitle();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void LabConsultDlg::retranslateTitle()
{
    // tr() takes the class it is called in as its context, so each of the two classes needs this
    // override for its own translation of the same word.
    m_title.textLabel->setText(tr("Information"));
}

LabConsultDlgForData::LabConsultDlgForData(QWidget* parent) : LabConsultBase(parent, "EBBGFFA")
{
    retranslateTitle();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void LabConsultDlgForData::retranslateTitle()
{
    m_title.textLabel->setText(tr("Information"));
}

// ---------------------------------------------------------------------------

namespace ui {

bool labConsultationWanted(LabConsultCaller caller)
{
    const platform::SettingsStore& s = platform::settings();
    const QString key = consultationKey(caller);
    if (!platform::settingAsBool(s.productValue(key)))
        return false;
    // The user's value means "show it", the reverse of the check box. Without one, the
    // installation's true decides; with one, a stored false ends the question for this caller.
    return !s.hasUserValue(key) || platform::settingAsBool(s.userValue(key));
}

void rememberLabConsultationAnswer(LabConsultCaller caller, bool doNotShowAgain)
{
    platform::SettingsStore& s = platform::settings();
    // A ticked box stores false. An unticked box stores true, which leaves the consultation wanted
    // as long as the product value stays true.
    s.setUserValue(consultationKey(caller), !doNotShowAgain);
    s.sync();
}

void writeLabConsultationText(QTextEdit* view, LabConsultCaller caller)
{
    view->clear();
    QTextCursor cursor(view->document());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setFont(uiFont(QStringLiteral("Segoe UI"), 10));
    QTextCharFormat bold;
    bold.setFont(uiFont(QStringLiteral("Segoe UI"), 10, QFont::Bold));

    QString consultation;
    QString call;
    QString messenger;
    // clear() leaves one empty paragraph and this starts a second one, so the text begins below a
    // blank line.
    cursor.insertBlock(block, format);
    // The strings appear once per caller because the two dialog classes have separate translation
    // contexts, and Qt's lupdate collects contexts and texts where they are written as literals.
    if (caller == LabConsultCaller::Page) {
        cursor.insertText(QCoreApplication::translate("LabConsultDlg",
                                                      "We also offer in-lab data recovery services where we can "
                                                      "recover up to 100% of your data in our clean-room laboratory."),
                          format);
        consultation = QCoreApplication::translate("LabConsultDlg", "For Free Consultation");
        call = QCoreApplication::translate("LabConsultDlg", "Call Us: ");
        messenger = QCoreApplication::translate("LabConsultDlg", "Messenger: ");
    } else {
        cursor.insertText(QCoreApplication::translate("LabConsultDlgForData", "Not found what you are looking for?"),
                          bold);
        // The new paragraph inherits the bold format, so the next insertText has to name its own.
        cursor.insertBlock();
        cursor.insertText(QCoreApplication::translate("LabConsultDlgForData",
                                                      "Try our in-lab services. We recover up to 100% of your data "
                                                      "in our clean-room laboratories."),
                          format);
        consultation = QCoreApplication::translate("LabConsultDlgForData", "For Free Consultation");
        call = QCoreApplication::translate("LabConsultDlgForData", "Call Us: ");
        messenger = QCoreApplication::translate("LabConsultDlgForData", "Messenger: ");
    }
    // Two new paragraphs, of which the first stays empty as a blank line before the consultation
    // heading.
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(consultation, format);
    cursor.insertBlock();
    // The call line is written even with an empty number; the messenger part is added only when
    // there is a number for it, after eight spaces on the same line.
    QString line = call + languageProductText(QStringLiteral("LabConsultationNo"));
    const QString messengerNo = languageProductText(QStringLiteral("MessengerNo"));
    if (!messengerNo.isEmpty())
        line += QStringLiteral("        ") + messenger + messengerNo;
    // Inserted as text: numbers from the settings never become markup.
    cursor.insertText(line, format);
    view->moveCursor(QTextCursor::Start);
}

namespace {

template <typename Dlg>
void openConsultDialog(QWidget* closingWindow, LabConsultCaller caller, std::function<void(bool)> goOn)
{
    auto* dlg = new Dlg(closingWindow);
    // Filled before opening, because showEvent measures this text to size the dialog.
    writeLabConsultationText(dlg->textEdit, caller);
    // The handler captures dlg, which is still alive while it runs. The queued call takes only
    // copies of goOn and close, since the dialog may be gone by then, and uses the application
    // object as context, so destroying either window doesn't cancel it.
    openModal(dlg, [dlg, caller, goOn = std::move(goOn)](int result) {
        // Stays false for an end other than Accepted, such as reject(), so the closing window
        // stays open and no answer is stored.
        bool close = false;
        if (result == QDialog::Accepted) {
            rememberLabConsultationAnswer(caller, dlg->checkBox->isChecked());
            // A new dialog starts with the button unchecked, so checked means it was clicked; an
            // Accepted result alone doesn't make the window close.
            close = dlg->CloseButton->isChecked();
        }
        // From the event loop: ending the program may release the closing
        // window, and with it this dialog, which is still inside its close.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [goOn, close] { goOn(close); }, Qt::QueuedConnection);
    });
}

} // namespace

void openLabConsultation(QWidget* closingWindow, LabConsultCaller caller, std::function<void(bool goOn)> goOn)
{
    if (!labConsultationWanted(caller)) {
        goOn(true);
        return;
    }
    // The class decides the tables and the title's translation context, while caller decides the
    // text and the settings key, so the two have to be paired as here.
    if (caller == LabConsultCaller::Page)
        openConsultDialog<LabConsultDlg>(closingWindow, caller, std::move(goOn));
    else
        openConsultDialog<LabConsultDlgForData>(closingWindow, caller, std::move(goOn));
}

} // namespace ui
