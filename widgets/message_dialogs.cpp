/*
 * Builds the question and notice dialogs and runs them without a nested event loop. A form's
 * setupUi makes the widgets at 96-DPI sizes, then the dialog's constructor applies the size table,
 * builds the title strip and the border frame, and puts the widgets into layouts. A caller then
 * writes its text with writeMessage and hands the dialog to openModal or askQuestion, which report
 * back through a callback. The checked state of the buttons carries the answer, so it has to be
 * clear before a question is shown again.
 */
#include "widgets/message_dialogs.h"

#include "core/global_app.h"
#include "widgets/language.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

using ui::Rect96;

namespace {

// The picture is placed alike in all three dialogs.
constexpr Rect96 kPicture{16, 40, 72, 100};

// Widgets common to the three forms, at their 96-DPI form geometry.
void buildMessageForm(QDialog* dialog, const char* objectName, QSize size96, Rect96 text96, Rect96 bottom96,
                      Qt::Alignment pictureAlignment, QLabel*& picture, QTextEdit*& text, QFrame*& bottom)
{
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setFixedSize(size96);
    ui::fillBackground(dialog, QColor(250, 250, 250));

    picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("PixmapLabel"));
    picture->setGeometry(kPicture.x, kPicture.y, kPicture.w, kPicture.h);
    picture->setFixedSize(kPicture.w, kPicture.h);
    picture->setFrameShape(QFrame::NoFrame);
    picture->setScaledContents(false);
    picture->setAlignment(pictureAlignment);

    text = new QTextEdit(dialog);
    text->setObjectName(QStringLiteral("textEdit"));
    text->setGeometry(text96.x, text96.y, text96.w, text96.h);
    text->setFixedSize(text96.w, text96.h);
    text->setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own and would make the text
    // selectable by mouse again.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setFocusPolicy(Qt::StrongFocus);
    text->setFrameShape(QFrame::NoFrame);
    text->setFrameShadow(QFrame::Plain);
    QFont font = text->font();
    font.setFamilies({QStringLiteral("Segoe UI")});
    text->setFont(font);
    ui::fillBackground(text, QColor(250, 250, 250));
    // A text edit draws its text on the viewport, a separate widget, so the fill is switched on
    // there too.
    text->viewport()->setAutoFillBackground(true);
    text->setStyleSheet(GlobalAppInstance().ui.ScrollBarStyleSheet);

    bottom = new QFrame(dialog);
    bottom->setObjectName(QStringLiteral("BottomFrame"));
    bottom->setGeometry(bottom96.x, bottom96.y, bottom96.w, bottom96.h);
    bottom->setFixedSize(bottom96.w, bottom96.h);
    bottom->setFrameShape(QFrame::NoFrame);
    bottom->setFrameShadow(QFrame::Plain);
    ui::fillBackground(bottom, QColor(255, 255, 255));
}

QPushButton* makeButton(QDialog* dialog, QFrame* bottom, const char* objectName, Rect96 r)
{
    // The rectangle is relative to the bottom frame, which is the button's parent. A checkable
    // button toggles before clicked is emitted, so by the time accept closes the dialog isChecked
    // already tells which one was pressed.
    auto* b = new QPushButton(bottom);
    b->setObjectName(QLatin1String(objectName));
    b->setGeometry(r.x, r.y, r.w, r.h);
    b->setFixedSize(r.w, r.h);
    b->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    b->setCheckable(true);
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::accept);
    return b;
}

// Outer layout: title, gap row, body, stretching row, bottom frame; on the
// border frame.
void buildOuterLayout(QFrame* border, QGridLayout* title, int gap, QLayout* body, QFrame* bottom)
{
    auto* outer = new QGridLayout(border);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(title, 0, 0);
    outer->setRowMinimumHeight(1, gap);
    outer->setRowStretch(1, 0);
    outer->addLayout(body, 2, 0);
    // The one row that stretches takes the spare height and so keeps the bottom frame at the lower
    // edge.
    outer->setRowStretch(3, 1);
    outer->addWidget(bottom, 4, 0);
}

QGridLayout* buildBodyLayout(QWidget* picture, QLayout* pictureLayout, QTextEdit* text)
{
    // The picture comes either wrapped in its own layout or bare; when pictureLayout is given,
    // picture is not read and may be null. The layout has no parent yet, so the widgets move to
    // the border frame only when buildOuterLayout adds it there.
    auto* body = new QGridLayout;
    if (pictureLayout)
        body->addLayout(pictureLayout, 0, 0);
    else
        body->addWidget(picture, 0, 0);
    body->addWidget(text, 0, 1);
    body->setContentsMargins(ui::scaled(10), 0, ui::scaled(5), 0);
    body->setColumnStretch(1, 1);
    body->setSpacing(0);
    return body;
}

// Four-button dialog: the buttons' tables per language (x, y, width; 26 high).
struct QuestionButtons {
    Rect96 proceed, yes, no, cancel;
};
QuestionButtons questionButtons(ui::Language lang)
{
    // Positions are inside the bottom frame. In German the Proceed button runs from 24 to 245 and
    // Yes starts at 246; in English it ends at 201 and Yes starts at 203. A language without a
    // case gets the English table after the switch.
    switch (lang) {
    case ui::Language::German:
        return {{24, 9, 221, 26}, {246, 10, 81, 26}, {328, 10, 81, 26}, {366, 10, 125, 26}};
    case ui::Language::French:
        return {{20, 9, 200, 26}, {220, 10, 81, 26}, {290, 10, 81, 26}, {291, 10, 170, 26}};
    case ui::Language::Italian:
        return {{20, 9, 201, 26}, {246, 10, 81, 26}, {328, 10, 81, 26}, {331, 10, 161, 26}};
    case ui::Language::Spanish:
        return {{84, 9, 161, 26}, {246, 10, 81, 26}, {328, 10, 81, 26}, {340, 10, 140, 26}};
    case ui::Language::Chinese:
    case ui::Language::Japanese:
        return {{40, 9, 161, 26}, {203, 10, 81, 26}, {285, 10, 81, 26}, {366, 10, 125, 26}};
    case ui::Language::English:
        break;
    }
    return {{40, 9, 161, 26}, {203, 10, 81, 26}, {285, 10, 81, 26}, {285, 10, 125, 26}};
}

constexpr Rect96 kQuestionText{90, 40, 391, 125};
constexpr Rect96 kQuestionBottom{0, 180, 495, 40};

// One notice form: its outer size and the rectangles of its parts. The ok rectangle counts from
// the bottom frame, the other two from the dialog.
struct NoticeTable {
    int w, h;
    Rect96 text, bottom, ok;
};
constexpr NoticeTable kSmallTable{397, 191, {89, 40, 301, 100}, {0, 156, 395, 35}, {301, 6, 81, 26}};
constexpr NoticeTable kMediumTable{477, 204, {89, 40, 380, 123}, {0, 168, 475, 35}, {372, 5, 81, 26}};

void applyNoticeTable(QDialog* d, const NoticeTable& t, QLabel* picture, QTextEdit* text, QFrame* bottom,
                      QPushButton* ok)
{
    ui::applyGeometryTable(d, t.w, t.h, {{picture, kPicture}, {text, t.text}, {bottom, t.bottom}, {ok, t.ok}});
}

// The one-button dialogs are built alike; only the form and table differ.
void buildNoticeForm(QDialog* d, const char* formName, const NoticeTable& t, Qt::Alignment pictureAlignment,
                     QLabel*& picture, QTextEdit*& text, QFrame*& bottom, QPushButton*& ok)
{
    buildMessageForm(d, formName, QSize(t.w, t.h), t.text, t.bottom, pictureAlignment, picture, text, bottom);
    ok = makeButton(d, bottom, "OkButton", t.ok);
}

// A template because each dialog gets setupUi and its widgets from a different Ui base. setupUi
// has to run first, as the widget pointers are null until then. The title and border are handed
// back for the dialog's members; the title's text is left to the caller, which sets it with
// retranslateTitle.
template <typename Dlg>
void buildNotice(Dlg* d, const NoticeTable& t, ui::TitleStrip& title, QFrame*& border)
{
    d->setupUi(d);
    applyNoticeTable(d, t, d->PixmapLabel, d->textEdit, d->BottomFrame, d->OkButton);

    title = ui::buildTitleStrip(d);
    ui::setSetPixmap(d->PixmapLabel, QStringLiteral("Resources"), QStringLiteral("img_SelectRegion.png"));

    border = ui::buildBorderFrame(d);
    QGridLayout* body = buildBodyLayout(d->PixmapLabel, nullptr, d->textEdit);
    buildOuterLayout(border, title.layout, ui::scaled(10), body, d->BottomFrame);
    ui::buildButtonRow(d->BottomFrame, {d->OkButton});

    d->OkButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
}

} // namespace

namespace Ui {

void ExtendedMsg::setupUi(QDialog* dialog)
{
    buildMessageForm(dialog, "ExtendedMsg", QSize(497, 220), kQuestionText, kQuestionBottom,
                     Qt::AlignLeft | Qt::AlignTop, PixmapLabel, textEdit, BottomFrame);
    // The English positions are only a start: ExtendedMessageDlg's constructor calls
    // applyLanguageTable right after this to set those of the current language.
    const QuestionButtons b = questionButtons(ui::Language::English);
    ProceedButton = makeButton(dialog, BottomFrame, "ProceedButton", b.proceed);
    YesButton = makeButton(dialog, BottomFrame, "YesButton", b.yes);
    NoButton = makeButton(dialog, BottomFrame, "NoButton", b.no);
    CancelButton = makeButton(dialog, BottomFrame, "CancelButton", b.cancel);
    retranslateUi(dialog);
}

void ExtendedMsg::retranslateUi(QDialog*)
{
    PixmapLabel->setText(QString());
    ProceedButton->setText(QString());
    YesButton->setText(QCoreApplication::translate("ExtendedMsg", "Yes"));
    NoButton->setText(QCoreApplication::translate("ExtendedMsg", "No"));
    CancelButton->setText(QCoreApplication::translate("ExtendedMsg", "Cancel"));
}

void ExtendedMediumMsg::setupUi(QDialog* dialog)
{
    buildNoticeForm(dialog, "ExtendedMediumMsg", kMediumTable, Qt::AlignLeft | Qt::AlignTop, PixmapLabel, textEdit,
                    BottomFrame, OkButton);
    retranslateUi(dialog);
}

void ExtendedMediumMsg::retranslateUi(QDialog*)
{
    PixmapLabel->setText(QString());
    OkButton->setText(QCoreApplication::translate("ExtendedMediumMsg", "OK"));
}

void ExtendedSmallMsg::setupUi(QDialog* dialog)
{
    buildNoticeForm(dialog, "ExtendedSmallMsg", kSmallTable, Qt::AlignLeft | Qt::AlignVCenter, PixmapLabel,
                    textEdit, BottomFrame, OkButton);
    retranslateUi(dialog);
}

void ExtendedSmallMsg::retranslateUi(QDialog*)
{
    PixmapLabel->setText(QString());
    OkButton->setText(QCoreApplication::translate("ExtendedSmallMsg", "OK"));
}

} // namespace Ui

ExtendedMessageDlg::ExtendedMessageDlg(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    // A virtual call inside a constructor runs this class's own version, so the table used is the
    // one defined below.
    applyLanguageTable();

    m_title = ui::buildTitleStrip(this);
    retranslateTitle();
    ui::setSetPixmap(PixmapLabel, QStringLiteral("Resources"), QStringLiteral("img_SelectRegion.png"));

    auto* pictureLayout = new QGridLayout;
    // An empty row of 10 scaled pixels sits above the picture, so it starts lower than the top of
    // the text.
    pictureLayout->setRowMinimumHeight(0, ui::scaled(10));
    pictureLayout->setRowStretch(0, 0);
    pictureLayout->addWidget(PixmapLabel, 1, 0);
    pictureLayout->setSpacing(0);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    m_border = ui::buildBorderFrame(this);
    QGridLayout* body = buildBodyLayout(nullptr, pictureLayout, textEdit);
    buildOuterLayout(m_border, m_title.layout, 10, body, BottomFrame);
    ui::buildButtonRow(BottomFrame, {ProceedButton, YesButton, NoButton, CancelButton});

    ProceedButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_BigButton.png")));
    for (QPushButton* b : {YesButton, NoButton, CancelButton})
        b->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));

    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

// Runs at each showing, so button texts set since construction or since the last showing are
// measured.
void ExtendedMessageDlg::showEvent(QShowEvent* e)
{
    // The caller's Proceed text is not known to the tables.
    ui::widenButtonsToText({ProceedButton, YesButton, NoButton, CancelButton});
    FramelessDialog::showEvent(e);
}

void ExtendedMessageDlg::retranslateForm()
{
    retranslateUi(this);
}

void ExtendedMessageDlg::retranslateTitle()
{
    m_title.textLabel->setText(tr("Information"));
}

void ExtendedMessageDlg::applyLanguageTable()
{
    // Only the four buttons depend on the language; picture, text and bottom frame keep their
    // rectangles.
    const QuestionButtons b = questionButtons(ui::tableLanguage());
    ui::applyGeometryTable(this, 497, 220,
                           {{PixmapLabel, kPicture},
                            {textEdit, kQuestionText},
                            {BottomFrame, kQuestionBottom},
                            {ProceedButton, b.proceed},
                            {YesButton, b.yes},
                            {NoButton, b.no},
                            {CancelButton, b.cancel}});
}

ExtendedMediumMessageDlg::ExtendedMediumMessageDlg(QWidget* parent) : FramelessDialog(parent)
{
    // buildNotice fills m_title and m_border, so the title can be written only after it.
    buildNotice(this, kMediumTable, m_title, m_border);
    retranslateTitle();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void ExtendedMediumMessageDlg::retranslateForm()
{
    retranslateUi(this);
}

void ExtendedMediumMessageDlg::retranslateTitle()
{
    m_title.textLabel->setText(tr("Information"));
}

void ExtendedMediumMessageDlg::applyLanguageTable()
{
    applyNoticeTable(this, kMediumTable, PixmapLabel, textEdit, BottomFrame, OkButton);
}

ExtendedSmallMessageDlg::ExtendedSmallMessageDlg(QWidget* parent) : FramelessDialog(parent)
{
    buildNotice(this, kSmallTable, m_title, m_border);
    retranslateTitle();
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void ExtendedSmallMessageDlg::retranslateForm()
{
    retranslateUi(this);
}

void ExtendedSmallMessageDlg::retranslateTitle()
{
    m_title.textLabel->setText(tr("Information"));
}

void ExtendedSmallMessageDlg::applyLanguageTable()
{
    applyNoticeTable(this, kSmallTable, PixmapLabel, textEdit, BottomFrame, OkButton);
}

// Text goes in at the start of the document, which is not cleared: text already in the view ends
// up after the new message. With one empty paragraph and a heading, the paragraphs are empty,
// heading, empty, body. Both texts are inserted as plain text, so markup in them would show as
// typed.
void writeMessage(QTextEdit* view, const QString& heading, const QString& body, int emptyParagraphs)
{
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::Start);
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(Qt::AlignLeft);
    // Each insertBlock copies the format of the paragraph it splits, so the left alignment set
    // once here holds for the paragraphs that follow.
    cursor.setBlockFormat(block);
    for (int i = 0; i < emptyParagraphs; ++i)
        cursor.insertBlock();
    if (!heading.isEmpty()) {
        QTextCharFormat headingFormat;
        headingFormat.setFont(ui::uiFont(QStringLiteral("Segoe UI"), 11, QFont::Bold));
        cursor.insertText(heading, headingFormat);
        cursor.insertBlock();
        cursor.insertBlock();
    }
    QTextCharFormat bodyFormat;
    bodyFormat.setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    cursor.insertText(body, bodyFormat);
    // A message longer than the view is read from its start.
    view->moveCursor(QTextCursor::Start);
}

void openModal(QDialog* dialog, std::function<void(int result)> done, AfterClose after)
{
    if (after == AfterClose::Delete)
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    // QDialog::open() would make every dialog window-modal; the questions and
    // notices block the whole program as they always did, without a nested
    // event loop.
    if (dialog->windowModality() != Qt::WindowModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    if (done) {
        // Single shot, so a kept dialog that is opened again does not call the callback of an
        // earlier showing. The dialog is also the context object: if it is destroyed without
        // finishing, the connection goes with it and done is not called.
        QObject::connect(
            dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) { done(result); },
            Qt::SingleShotConnection);
    }
    // Clears the result left from an earlier showing; 0 is QDialog::Rejected.
    dialog->setResult(0);
    dialog->show();
}

void ShowSmallMessage(const QString& text, int paragraphCount, std::function<void()> closed)
{
    auto* dlg = new ExtendedSmallMessageDlg(nullptr);
    writeMessage(dlg->textEdit, QString(), text, paragraphCount < 2 ? 2 : 1);
    // The result is dropped, so closed runs however the notice is closed, not just on OK. An empty
    // closed becomes an empty function, and openModal then connects nothing.
    openModal(dlg, closed ? [closed = std::move(closed)](int) { closed(); } : std::function<void(int)>());
}

void ShowMediumMessage(const QString& heading, const QString& body, std::function<void()> closed)
{
    auto* dlg = new ExtendedMediumMessageDlg(nullptr);
    writeMessage(dlg->textEdit, heading, body, 1);
    openModal(dlg, closed ? [closed = std::move(closed)](int) { closed(); } : std::function<void(int)>());
}

namespace {

void showYesNo(ExtendedMessageDlg& dlg)
{
    dlg.ProceedButton->hide();
    dlg.CancelButton->hide();
    dlg.YesButton->show();
    dlg.NoButton->show();
    // The buttons toggle on a click. Were Yes still checked from an earlier showing, clicking it
    // would uncheck it and the answer would read as No.
    dlg.YesButton->setChecked(false);
    dlg.NoButton->setChecked(false);
}

} // namespace

void askYesNo(ExtendedMessageDlg* dlg, const QuestionRunner& runner, std::function<void(bool yes)> answered)
{
    showYesNo(*dlg);
    // Accepted alone does not mean yes, since No accepts the dialog too: for a click on No,
    // accepted is true, YesButton is unchecked and answered gets false.
    askQuestion(dlg, runner, [dlg, answered = std::move(answered)](bool accepted) {
        answered(accepted && dlg->YesButton->isChecked());
    });
}

void askQuestion(ExtendedMessageDlg* dlg, const QuestionRunner& runner, std::function<void(bool accepted)> closed,
                 AfterClose after)
{
    // closed is called without a test on both paths, so it must not be empty. The lambda given to
    // openModal is never empty itself and hides an empty closed from the check there.
    if (!runner) {
        openModal(dlg, [closed = std::move(closed)](int result) { closed(result == QDialog::Accepted); }, after);
        return;
    }
    // What follows the answer may take the question's parent, and the
    // question with it.
    const QPointer<ExtendedMessageDlg> question(dlg);
    closed(runner(dlg));
    // The pointer is null if closed already brought the question down, and deleting null does
    // nothing.
    if (after == AfterClose::Delete)
        delete question.data();
}
