/*
 * Shows the questions and the progress window of a saving pass. DialogSavingAnswers opens a
 * question, gives it raw pointers into answer memory held by a shared_ptr, and hands what the
 * buttons wrote there to the reply once the dialog has closed. The constructors keep one order:
 * widgets, texts, geometry, window set-up, then the frame, which brings the caption that
 * retranslateTitle fills. The progress window has no answer memory: a confirmed Stop sets
 * StopRequested in GlobalApp.
 */
#include "saving/saving_dialogs.h"

#include "core/global_app.h"
#include "saving/safe_names.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

using ui::Placement;
using ui::Rect96;

std::uint32_t GetWideNameLength(const QChar* name)
{
    if (!name)
        return 0;
    std::uint32_t n = 0;
    // The bound is tested before the unit is read, so index 254 is the last one touched even when
    // the buffer has no NUL.
    while (n < 255 && name[n] != QChar(0))
        ++n;
    return n;
}

namespace {

const QString kResources = QStringLiteral("Resources");

QFont segoe(int points)
{
    return ui::uiFont(QStringLiteral("Segoe UI"), points);
}

// The light form background with black texts and grey disabled texts.
void formPalette(QWidget* w)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Window, QColor(250, 250, 250, 254));
        pal.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? QColor(118, 116, 108) : QColor(0, 0, 0));
    }
    w->setPalette(pal);
    // A child widget does not paint its own background by default; without this the Window colour
    // set above would not show on CenterFrame.
    w->setAutoFillBackground(true);
}

QPushButton* formButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(segoe(10));
    // Push buttons in a QDialog are auto-default, so Enter would press one of them. Switching that
    // off means a question is not answered by a stray Enter.
    b->setAutoDefault(false);
    return b;
}

QLabel* formLabel(QWidget* parent, const char* name, int points)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(segoe(points));
    // File names and messages go into these labels. As plain text, a name such as "<b>x</b>" shows
    // as it is instead of being taken for markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* pictureLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("PixmapLabel"));
    l->setScaledContents(false);
    ui::setSetPixmap(l, kResources, QStringLiteral("img_SelectRegion.png"));
    return l;
}

// The saving dialogs' frame, built after the form and its table: the border
// frame over the whole dialog, the title strip, and CenterFrame below it
// (centred between stretching rows and columns when `centred`).
void buildSavingFrame(QDialog* d, QFrame*& frame, QFrame* center, QLabel*& caption, bool centred)
{
    // `frame` and `caption` are references to the dialog's own members. Both are null until this
    // function has run, which is why the constructors call retranslateTitle() only afterwards.
    frame = ui::buildBorderFrame(d);
    frame->setObjectName(QStringLiteral("frame"));
    // The frame is created after the form's widgets and covers the whole dialog, so it would lie
    // on top of them if it were not lowered.
    frame->lower();
    ui::TitleStrip title = ui::buildTitleStrip(d);
    caption = title.textLabel;
    // The border's grey is for its line only: the texts keep the form's
    // black.
    formPalette(center);

    auto* centre = new QGridLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    if (centred) {
        // The empty outer columns share the spare width equally. In the file-exists dialog the
        // frame is 475 wide and CenterFrame 464, so 11 pixels at 96 DPI are split between left and
        // right.
        centre->addWidget(center, 1, 1);
        centre->setRowStretch(0, 1);
        centre->setRowStretch(2, 1);
        centre->setColumnStretch(0, 1);
        centre->setColumnStretch(2, 1);
    } else {
        centre->addWidget(center, 0, 0);
    }
    auto* outer = new QGridLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(title.layout, 0, 0);
    // The empty middle row takes the spare height, which keeps the title strip at the top and
    // CenterFrame at the bottom.
    outer->setRowStretch(1, 1);
    // CenterFrame was created as a child of the dialog. Adding its layout to the one installed on
    // `frame` makes it a child of `frame`, and its own children move along with it.
    outer->addLayout(centre, 2, 0);
}

// Marks the suggested button by its picture only. No button becomes the dialog's default here, so
// the style has no effect on what the keyboard does.
void setDefaultAndPlainStyles(QPushButton* active, std::initializer_list<QPushButton*> plain)
{
    active->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    for (QPushButton* b : plain)
        b->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
}

QFrame* centerFrame(QDialog* d)
{
    auto* f = new QFrame(d);
    f->setObjectName(QStringLiteral("CenterFrame"));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// Set-up common to all four windows. `context` must be the class name, because a free function has
// no tr() of the dialog and has to name the translation context itself.
void commonWindow(ui::FramelessDialog* d, const char* context)
{
    // setWindowFlags() replaces the whole set of flags and hides a window that is already visible,
    // so it belongs in the constructor, before the dialog is shown.
    d->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    d->setWindowTitle(QCoreApplication::translate(context, "Quorvex Data Recovery"));
    d->setMouseTracking(true);
    formPalette(d);
}

// Places a table: dialog and frames by size, the rest by rectangle.
void placeTable(QDialog* d, QFrame* frame, QFrame* center, Rect96 centre96, std::initializer_list<Placement> items)
{
    ui::applyGeometryTable(d, 475, 205, items);
    // Only the width and height of `centre96` count here; its x and y are not used, since the
    // layouts of buildSavingFrame() decide where CenterFrame goes.
    center->setFixedSize(ui::scaled(centre96.w), ui::scaled(centre96.h));
    // The constructors apply the table before buildSavingFrame() has created the frame, so it is
    // null on that first call.
    if (frame)
        frame->setFixedSize(ui::scaled(475), ui::scaled(205));
}

} // namespace

// --- AbortSaving -------------------------------------------------------------

AbortSaving::AbortSaving(QString fileName, int* answer, QWidget*)
    : FramelessDialog(nullptr), m_fileName(std::move(fileName)), m_answer(answer)
{
    setObjectName(QStringLiteral("AbortSaving"));
    setModal(true);
    CenterFrame = centerFrame(this);
    PixmapLabel = pictureLabel(CenterFrame);
    labelAbortMsg = formLabel(CenterFrame, "labelAbortMsg", 10);
    labelAbortMsg->setWordWrap(true);
    labelAbortMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    continueSaveBtn = formButton(CenterFrame, "continueSaveBtn");
    saveAbortBtn = formButton(CenterFrame, "saveAbortBtn");
    AbortNowBtn = formButton(CenterFrame, "AbortNowBtn");
    // The order matters. Both calls need the widgets above but run before the frame exists, so
    // they must not touch m_caption. Being virtual calls in a constructor, they reach this class's
    // overrides and not those of a class derived from it.
    retranslateForm();
    applyLanguageTable();
    commonWindow(this, "AbortSaving");
    connect(continueSaveBtn, &QPushButton::clicked, this, &AbortSaving::oncontinueSaveBtnClick);
    connect(saveAbortBtn, &QPushButton::clicked, this, &AbortSaving::onsaveAbortBtnClick);
    connect(AbortNowBtn, &QPushButton::clicked, this, &AbortSaving::onAbortNowBtnClick);
    setDefaultAndPlainStyles(continueSaveBtn, {saveAbortBtn, AbortNowBtn});
    buildSavingFrame(this, frame, CenterFrame, m_caption, false);
    // m_caption is set by buildSavingFrame(), so this can't move up to the other texts.
    retranslateTitle();
}

void AbortSaving::retranslateForm()
{
    setWindowTitle(tr("Quorvex Data Recovery"));
    continueSaveBtn->setText(tr("Continue Saving"));
    // The doubled "&&" shows as one "&"; a single one would turn the next character into a
    // shortcut key.
    saveAbortBtn->setText(tr("Save File && Abort"));
    AbortNowBtn->setText(tr("Abort Immediately"));
    // The name is kept in m_fileName so that this sentence can be built again whenever the texts
    // are set anew.
    labelAbortMsg->setText(m_fileName + tr("  is not saved completely. Click appropriate button to proceed."));
}

void AbortSaving::retranslateTitle()
{
    m_caption->setText(tr("Abort Recovering Data"));
}

void AbortSaving::applyLanguageTable()
{
    Rect96 msg{94, 6, 173, 147};
    Rect96 b1{294, 18, 168, 26}, b2{294, 51, 168, 26}, b3{294, 87, 168, 26};
    // Puts the three buttons in one column at `x` and lets the message fill the space to their
    // left, less a gap of 6. For German x is 274, so the message gets 274 - 94 - 6 = 174 pixels,
    // and the buttons end at 274 + 188 = 462.
    auto column = [&](int x, int w) {
        msg.w = x - msg.x - 6;
        b1.x = b2.x = b3.x = x;
        b1.w = b2.w = b3.w = w;
    };
    switch (ui::tableLanguage()) {
    case ui::Language::German: column(274, 188); break;   // the longest German text needs the width
    case ui::Language::French: column(274, 188); break;
    case ui::Language::Italian: column(302, 159); break;
    case ui::Language::Spanish: column(288, 175); break;
    case ui::Language::Chinese:
    case ui::Language::Japanese:
        // Here the buttons stand in a row below a wide message: each is 118 wide with a gap of 4,
        // so they start at 94, 216 and 338.
        msg = {94, 6, 354, 75};
        b1 = {94, 110, 118, 26};
        b2 = {216, 110, 118, 26};
        b3 = {338, 110, 118, 26};
        break;
    case ui::Language::English: break;
    }
    placeTable(this, frame, CenterFrame, {4, 40, 467, 160},
               {{PixmapLabel, {6, 20, 70, 67}}, {labelAbortMsg, msg}, {continueSaveBtn, b1}, {saveAbortBtn, b2},
                {AbortNowBtn, b3}});
}

// Like the other two slots, writes the answer before close(), because the reply reads it once the
// dialog has closed. A null answer pointer is allowed and the dialog then just closes.
void AbortSaving::oncontinueSaveBtnClick()
{
    if (m_answer)
        *m_answer = kContinueSaving;
    close();
}

void AbortSaving::onsaveAbortBtnClick()
{
    if (m_answer)
        *m_answer = kSaveFileThenAbort;
    close();
}

// Writes the same value that requestAbortSaving() sets in advance, so this button and a window
// closed without one give the same result.
void AbortSaving::onAbortNowBtnClick()
{
    if (m_answer)
        *m_answer = kAbortImmediately;
    close();
}

// --- FileExistDlg --------------------------------------------------------------

FileExistDlg::FileExistDlg(QChar* answerBuffer, QChar* existingName, QWidget*,
                           std::function<bool(const QString&)> nameTaken, std::array<std::uint8_t, 6>* choice)
    : FramelessDialog(nullptr), m_answer(answerBuffer), m_existing(existingName),
      m_choice(choice ? choice : &GlobalAppInstance().saving.FileExistsChoice)
{
    if (!nameTaken)
        nameTaken = [](const QString& name) { return QFile::exists(name); };
    // Copies the units out of the raw buffer, so the rest of the constructor no longer depends on
    // it. A null buffer has length 0 and gives an empty name.
    const QString name(m_existing, int(GetWideNameLength(m_existing)));
    // The first free "Copy<n>_<name>"; the bound only keeps a broken test
    // from spinning for ever.
    QString proposal = saving::CopyName(m_copyCounter, name);
    // The buffer is filled before any button is pressed. Buttons other than Rename leave it alone,
    // so it then still holds the last proposal of this search.
    writeAnswer(proposal);
    while (nameTaken(proposal) && m_copyCounter < 1000000) {
        // If Copy1_a.txt and Copy2_a.txt are taken, the counter goes from 1 to 3 and the search
        // ends with Copy3_a.txt.
        proposal = saving::CopyName(++m_copyCounter, name);
        writeAnswer(proposal);
    }

    setObjectName(QStringLiteral("FileExistDlg"));
    setModal(true);
    CenterFrame = centerFrame(this);
    FileNameLabel = formLabel(CenterFrame, "FileNameLabel", 10);
    FileNameValueLabel = formLabel(CenterFrame, "FileNameValueLabel", 9);
    FileNameValueLabel->setFrameShape(QFrame::Box);
    FileNameValueLabel->setFrameShadow(QFrame::Sunken);
    RenameToLabel = formLabel(CenterFrame, "RenameToLabel", 10);
    RenameToValueLabel = new QLineEdit(CenterFrame);
    RenameToValueLabel->setObjectName(QStringLiteral("RenameToValueLabel"));
    RenameToValueLabel->setFont(segoe(9));
    PixmapLabel = pictureLabel(CenterFrame);
    PixmapLabel->move(12, 20);
    SkipBtn = formButton(CenterFrame, "SkipBtn");
    RenameBtn = formButton(CenterFrame, "RenameBtn");
    OverBtn = formButton(CenterFrame, "OverBtn");
    SkipAllBtn = formButton(CenterFrame, "SkipAllBtn");
    OverAllBtn = formButton(CenterFrame, "OverAllBtn");
    RenAllBtn = formButton(CenterFrame, "RenAllBtn");
    retranslateForm();
    applyLanguageTable();
    commonWindow(this, "FileExistDlg");
    // The two values are set here and not in retranslateForm(), so setting the texts anew does not
    // overwrite a name the user has already edited.
    FileNameValueLabel->setText(name);
    RenameToValueLabel->setText(proposal);
    connect(RenameBtn, &QPushButton::clicked, this, &FileExistDlg::onRenameBtnClick);
    connect(RenAllBtn, &QPushButton::clicked, this, &FileExistDlg::onRenAllBtnClick);
    connect(SkipBtn, &QPushButton::clicked, this, &FileExistDlg::onSkipBtnClick);
    connect(SkipAllBtn, &QPushButton::clicked, this, &FileExistDlg::onSkipAllBtnClick);
    connect(OverBtn, &QPushButton::clicked, this, &FileExistDlg::onOverBtnClick);
    connect(OverAllBtn, &QPushButton::clicked, this, &FileExistDlg::onOverAllBtnClick);
    setDefaultAndPlainStyles(RenameBtn, {SkipBtn, OverBtn, SkipAllBtn, OverAllBtn, RenAllBtn});
    buildSavingFrame(this, frame, CenterFrame, m_caption, true);
    retranslateTitle();
}

void FileExistDlg::retranslateForm()
{
    setWindowTitle(tr("Quorvex Data Recovery"));
    FileNameLabel->setText(tr("File Name:"));
    RenameToLabel->setText(tr("Rename To:"));
    SkipBtn->setText(tr("Skip"));
    SkipAllBtn->setText(tr("Skip All"));
    RenameBtn->setText(tr("Rename"));
    RenAllBtn->setText(tr("Rename All"));
    OverBtn->setText(tr("Overwrite"));
    OverAllBtn->setText(tr("Overwrite All"));
}

void FileExistDlg::retranslateTitle()
{
    m_caption->setText(tr("File Existing"));
}

void FileExistDlg::applyLanguageTable()
{
    // The English layout, at 96 DPI. The two rows of buttons pair each choice with its "All" form
    // below it.
    Rect96 nameLabel{90, 22, 84, 16}, renameLabel{88, 56, 80, 16};
    Rect96 nameValue{178, 22, 274, 20}, renameValue{178, 53, 272, 20};
    Rect96 ren{176, 88, 86, 26}, over{274, 88, 86, 26}, skip{366, 88, 86, 26};
    Rect96 renAll{176, 124, 86, 26}, overAll{272, 124, 86, 26}, skipAll{366, 124, 86, 26};
    if (ui::tableLanguage() != ui::Language::English) {
        // Longer labels and button texts: the fields move right, the grid of
        // buttons widens to the left.
        nameLabel = {84, 22, 108, 16};
        renameLabel = {84, 56, 108, 16};
        nameValue = {194, 22, 258, 20};
        renameValue = {194, 53, 258, 20};
        // Three columns of 124 pixels with a gap of 2 start at 80, 206 and 332, the same in both
        // rows.
        ren = {80, 88, 124, 26};
        over = {206, 88, 124, 26};
        skip = {332, 88, 124, 26};
        renAll = {80, 124, 124, 26};
        overAll = {206, 124, 124, 26};
        skipAll = {332, 124, 124, 26};
    }
    placeTable(this, frame, CenterFrame, {6, 41, 464, 158},
               {{PixmapLabel, {12, 20, 66, 66}, true},
                {FileNameLabel, nameLabel},
                {FileNameValueLabel, nameValue},
                {RenameToLabel, renameLabel},
                {RenameToValueLabel, renameValue},
                {RenameBtn, ren},
                {OverBtn, over},
                {SkipBtn, skip},
                {RenAllBtn, renAll},
                {OverAllBtn, overAll},
                {SkipAllBtn, skipAll}});
}

// Puts `name` into the answer buffer, which must have room for kAnswerBufferUnits units because
// all of them are written each time. A null buffer is skipped.
void FileExistDlg::writeAnswer(const QString& name)
{
    if (!m_answer)
        return;
    // The buffer holds the name and its NUL; the reader takes at most 255
    // units, so a longer name is cut there and nothing past the buffer is
    // ever written.
    const int units = int(std::min<qsizetype>(name.size(), 255));
    // Clearing first supplies the NUL and removes an earlier, longer proposal. Without it, writing
    // "b" over "Copy1_a" would read back as "bopy1_a".
    std::fill(m_answer, m_answer + kAnswerBufferUnits, QChar(0));
    std::copy(name.constData(), name.constData() + units, m_answer);
}

// `flag` is one of the FileExistsChoice positions, 0 to 5, and is used as an index without a
// check. Clearing all six first leaves a single 1: Rename, position 2, gives 0 0 1 0 0 0.
void FileExistDlg::choose(int flag)
{
    m_choice->fill(0);
    (*m_choice)[std::size_t(flag)] = 1;
    close();
}

void FileExistDlg::onRenameBtnClick()
{
    // The edited text has to be in the buffer before choose() closes the dialog. An emptied field
    // arrives as a name of length 0.
    writeAnswer(RenameToValueLabel->text());
    choose(FileExistsChoice::Rename);
}

// Does not read the field, so an edit made there is dropped and the buffer keeps the proposal.
void FileExistDlg::onRenAllBtnClick() { choose(FileExistsChoice::RenameAll); }
void FileExistDlg::onSkipBtnClick() { choose(FileExistsChoice::Skip); }
void FileExistDlg::onSkipAllBtnClick() { choose(FileExistsChoice::SkipAll); }
void FileExistDlg::onOverBtnClick() { choose(FileExistsChoice::Overwrite); }
void FileExistDlg::onOverAllBtnClick() { choose(FileExistsChoice::OverwriteAll); }

// --- QInfoDlg ------------------------------------------------------------------

QInfoDlg::QInfoDlg(int* answer, int* forAll, QString message, QWidget*)
    : FramelessDialog(nullptr), m_message(std::move(message)), m_answer(answer), m_forAll(forAll)
{
    setObjectName(QStringLiteral("QInfoDlg"));
    setModal(true);
    CenterFrame = centerFrame(this);
    PixmapLabel = pictureLabel(CenterFrame);
    label_Msg = formLabel(CenterFrame, "label_Msg", 10);
    label_Msg->setWordWrap(true);
    ContinueBtn = formButton(CenterFrame, "ContinueBtn");
    IgnoreBtn = formButton(CenterFrame, "IgnoreBtn");
    CheckForAll = new QCheckBox(CenterFrame);
    CheckForAll->setObjectName(QStringLiteral("CheckForAll"));
    CheckForAll->setFont(segoe(10));
    retranslateForm();
    applyLanguageTable();
    commonWindow(this, "QInfoDlg");
    // The message comes ready from the caller, so it is set once here and retranslateForm() leaves
    // it alone.
    label_Msg->setText(m_message);
    connect(ContinueBtn, &QPushButton::clicked, this, &QInfoDlg::onContinueBtnClick);
    connect(IgnoreBtn, &QPushButton::clicked, this, &QInfoDlg::onIgnoreBtnClick);
    setDefaultAndPlainStyles(ContinueBtn, {IgnoreBtn});
    buildSavingFrame(this, frame, CenterFrame, m_caption, false);
    retranslateTitle();
}

void QInfoDlg::retranslateForm()
{
    setWindowTitle(tr("Quorvex Data Recovery"));
    ContinueBtn->setText(tr("Continue"));
    IgnoreBtn->setText(tr("Ignore"));
    CheckForAll->setText(tr("Do this for all files"));
}

void QInfoDlg::retranslateTitle()
{
    m_caption->setText(tr("Read Error"));
}

// One table serves all languages; the message wraps within its 354 pixels.
void QInfoDlg::applyLanguageTable()
{
    placeTable(this, frame, CenterFrame, {4, 40, 467, 160},
               {{PixmapLabel, {14, 4, 71, 67}},
                {label_Msg, {94, 2, 354, 102}},
                {ContinueBtn, {210, 118, 116, 26}},
                {IgnoreBtn, {334, 118, 120, 26}},
                {CheckForAll, {20, 119, 175, 20}}});
}

// Reports the tick twice: in `forAll` as 1 or 0, and in the answer itself, as 11 with the tick and
// 10 without. Either pointer may be null.
void QInfoDlg::onContinueBtnClick()
{
    const bool all = CheckForAll->isChecked();
    if (m_forAll)
        *m_forAll = all ? 1 : 0;
    if (m_answer)
        *m_answer = all ? kReadErrorContinueAll : kReadErrorContinue;
    close();
}

// The counterpart of onContinueBtnClick(), with 21 for a ticked box and 20 for one file only.
void QInfoDlg::onIgnoreBtnClick()
{
    const bool all = CheckForAll->isChecked();
    if (m_forAll)
        *m_forAll = all ? 1 : 0;
    if (m_answer)
        *m_answer = all ? kReadErrorIgnoreAll : kReadErrorIgnore;
    close();
}

// --- QSavingProgress -----------------------------------------------------------

namespace {

// A text edit used as a label of several lines: it can't be edited, selected or scrolled, so text
// that does not fit is cut off. That is why setElidedLine() shortens the text beforehand.
QTextEdit* progressLine(QWidget* parent, const char* name)
{
    auto* t = new QTextEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setFont(segoe(9));
    t->setReadOnly(true);
    t->setTextInteractionFlags(Qt::NoTextInteraction);
    t->setFrameShape(QFrame::NoFrame);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setAcceptRichText(false);
    // The viewport would otherwise paint its own base colour over the form's background.
    t->viewport()->setAutoFillBackground(false);
    return t;
}

QProgressBar* progressBar(QWidget* parent, const char* name)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setTextVisible(false);
    // A chunk 1 pixel wide without margin makes the bar grow smoothly instead of in blocks.
    b->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;}"
        "QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;width: 1px}"));
    return b;
}

} // namespace

// Unlike the questions, this window takes a parent and is not made modal, so the pass can go on
// behind it while it is open.
QSavingProgress::QSavingProgress(QWidget* parent) : FramelessDialog(parent)
{
    setObjectName(QStringLiteral("SavingProgressDlg"));
    CenterFrame = centerFrame(this);
    CenterFrame->setFrameShape(QFrame::StyledPanel);
    prgMsg1 = progressLine(CenterFrame, "prgMsg1");
    PixmapLabel = pictureLabel(CenterFrame);
    stopBtn = new QPushButton(CenterFrame);
    stopBtn->setObjectName(QStringLiteral("stopBtn"));
    stopBtn->setAutoDefault(false);
    prgMsg2 = progressLine(CenterFrame, "prgMsg2");
    prgBarMain = progressBar(CenterFrame, "prgBarMain");
    prgBarTemp = progressBar(CenterFrame, "prgBarTemp");
    prgMsg3 = progressLine(CenterFrame, "prgMsg3");
    retranslateForm();
    applyLanguageTable();
    commonWindow(this, "QSavingProgress");
    stopBtn->setIconSize(QSize(ui::scaled(18), ui::scaled(18)));
    const QString stop = ui::imagePath(kResources, QStringLiteral("img_Stop.png"));
    // Without the picture the button keeps its ordinary look and still works.
    if (!stop.isEmpty()) {
        const QString pressed = ui::imagePath(kResources, QStringLiteral("img_StopPressed.png"));
        stopBtn->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: "
                                              "url(%1)}QPushButton:pressed { border-image: url(%2);}")
                                   .arg(stop, pressed));
    }
    connect(stopBtn, &QPushButton::clicked, this, &QSavingProgress::OnStopSaving);
    buildSavingFrame(this, frame, CenterFrame, m_caption, false);
    retranslateTitle();
}

void QSavingProgress::retranslateForm()
{
    setWindowTitle(tr("Quorvex Data Recovery"));
    // This text is looked up under "SavingProgressDlg", not under the class name that tr() uses,
    // so its translation must be filed there.
    stopBtn->setToolTip(QCoreApplication::translate("SavingProgressDlg", "Stop"));
    // One sequence of three strokes: Ctrl+S has to be pressed three times in a row, so a habitual
    // single Ctrl+S does not bring up the stop question.
    stopBtn->setShortcut(QKeySequence(QStringLiteral("Ctrl+S, Ctrl+S, Ctrl+S")));
    prgBarMain->setFormat(QString());
    prgBarTemp->setFormat(QString());
}

void QSavingProgress::retranslateTitle()
{
    m_caption->setText(tr("Saving Data"));
}

void QSavingProgress::applyLanguageTable()
{
    const GlobalApp& app = GlobalAppInstance();
    // French texts sit a little lower (their line height differs).
    const bool french = app.ui.UiLanguage[1] && !app.ui.UiLanguage[0];
    // For French the bars, the Stop button and the second line move down by 2, so prgBarMain goes
    // from y 36 to 38; the last line moves by 1, from 120 to 121.
    const int d = french ? 2 : 0;
    placeTable(this, frame, CenterFrame, {1, 38, 473, 167},
               {{PixmapLabel, {10, 16, 64, 64}},
                {prgMsg1, {84, 4, 375, 28}},
                {prgBarMain, {84, 36 + d, 351, 16}},
                {stopBtn, {438, 35 + d, 18, 18}},
                {prgMsg2, {84, 57 + d, 375, 37}},
                {prgBarTemp, {84, 99 + d, 351, 16}},
                {prgMsg3, {84, 120 + (french ? 1 : 0), 375, 37}}});
}

// Measures with the line's own font and current width, so the geometry must be set before the
// call. The result is not recomputed if the width changes later.
void QSavingProgress::setElidedLine(QTextEdit* line, const QString& text)
{
    const QFontMetrics fm(line->font());
    line->setPlainText(fm.elidedText(text, Qt::ElideMiddle, line->width(), Qt::TextWrapAnywhere));
}

void QSavingProgress::OnStopSaving()
{
    // While one question is open, a further Stop does nothing.
    if (m_stopQuestion)
        return;
    auto* question = new ExtendedMessageDlg(this);
    writeMessage(question->textEdit, tr("Saving cannot be resumed from the current stage."),
                 tr("Do you wish to abort the recovery?"), 1);
    // Swaps the usual emphasis: No gets the active picture, since a confirmed abort can't be taken
    // back.
    question->NoButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    question->YesButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    question->YesButton->show();
    question->NoButton->show();
    question->ProceedButton->hide();
    question->CancelButton->hide();
    m_stopQuestion = question;
    // The question is deleted later than it closes: a Stop pressed in between
    // asks again.
    openModal(question, [this, question](int result) {
        m_stopQuestion = nullptr;
        // Closing the question any other way leaves the flag alone. Setting it is all that happens
        // here: this window stays open, and the pass has to notice the flag by itself.
        if (result == QDialog::Accepted && question->YesButton->isChecked())
            GlobalAppInstance().scan.StopRequested = 1;
    });
}

// --- DialogSavingAnswers --------------------------------------------------------

// Each question is opened without waiting; its answer buffers live with the
// reply until the dialog has closed.

void DialogSavingAnswers::requestFileExists(const QString& existing, const QString& proposal, FileExistsReply reply)
{
    // Memory for one question. The braces set every unit and flag to zero, so the name is
    // terminated and no choice is made at the start.
    struct Buffers {
        std::array<QChar, kAnswerBufferUnits> answer{};
        std::array<QChar, kAnswerBufferUnits> name{};
        std::array<std::uint8_t, 6> choice{};
    };
    // This function returns while the dialog is still open, so local buffers would be gone by the
    // time a button writes. The callback's copy of the shared_ptr keeps them alive.
    auto buffers = std::make_shared<Buffers>();
    std::copy(existing.constData(), existing.constData() + std::min<qsizetype>(existing.size(), 255),
              buffers->name.data());
    // The pass found the first free proposal; the dialog's walk stops there.
    const QString free = proposal;
    // Every name but `free` counts as taken. With Copy3_a.txt as the proposal, the dialog passes
    // over Copy1 and Copy2 and stops at 3. This relies on the proposal coming from
    // saving::CopyName with the same name.
    auto* dialog = new FileExistDlg(buffers->answer.data(), buffers->name.data(), nullptr,
                                    [free](const QString& n) { return n != free; }, &buffers->choice);
    openModal(dialog, [buffers, reply = std::move(reply)](int) {
        // If the window was closed without a button, the reply gets the proposal and six zero
        // flags.
        reply(QString(buffers->answer.data(), int(GetWideNameLength(buffers->answer.data()))), buffers->choice);
    });
}

void DialogSavingAnswers::requestAbortSaving(const QString& name, std::function<void(int answer)> reply)
{
    // Closed without a button: the stop stands.
    auto answer = std::make_shared<int>(kAbortImmediately);
    // The dialog holds only the raw pointer; the lambda's copy of `answer` is what keeps the int
    // valid until the reply has been sent.
    openModal(new AbortSaving(name, answer.get()), [answer, reply = std::move(reply)](int) { reply(*answer); });
}

void DialogSavingAnswers::requestReadError(const QString& message, std::function<void(int answer, int forAll)> reply)
{
    // Holds the answer and the for-all flag. The starting values mean that a window closed without
    // a button counts as Continue for this one file.
    auto answer = std::make_shared<std::pair<int, int>>(kReadErrorContinue, 0);
    openModal(new QInfoDlg(&answer->first, &answer->second, message),
              [answer, reply = std::move(reply)](int) { reply(answer->first, answer->second); });
}
