/*
 * Builds two wait dialogs from one shared form and runs their animation. Each constructor keeps
 * the same order: setupUi() creates the widgets at their unscaled English places,
 * applyLanguageTable() lays them out for the current language and scale, and finishWaitDialog()
 * adds the title strip, the layouts and the bar's style. That last step also stores the two labels
 * that StartAnimation() and StopAnimation() work on, so neither may be called earlier.
 */
#include "widgets/wait_dialogs.h"

#include "widgets/language.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>

using ui::Rect96;

namespace {

const QColor kDisabledText(118, 116, 108);

// The two forms differ only in their names and a few positions.
struct WaitForm {
    const char* name;
    Rect96 movie;
    Rect96 text;
    Rect96 bar;
};
constexpr WaitForm kMaskForm{"MaskDlg", {13, 20, 41, 41}, {60, 21, 265, 31}, {60, 60, 270, 16}};
// These are the English places; the constructor's applyLanguageTable() call replaces them right
// after setupUi().
constexpr WaitForm kCleanInfoForm{"CleanInfoDlg", {13, 24, 41, 41}, {60, 24, 265, 31}, {60, 65, 270, 16}};

template <typename T>
T* place(T* w, const char* name, Rect96 r)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(r.x, r.y, r.w, r.h);
    // setGeometry() alone would leave a layout free to resize the widget.
    w->setFixedSize(r.w, r.h);
    return w;
}

// The pointers are passed by reference, so the form's own members get filled. Each widget has a
// parent (dialog, frame or central panel), and Qt deletes them all with the dialog.
void buildWaitForm(QDialog* d, const WaitForm& f, const char* textName, QFrame*& frame, QFrame*& central,
                   QLabel*& movie, QLabel*& text, QProgressBar*& bar)
{
    d->setObjectName(QLatin1String(f.name));
    d->setFixedSize(372, 155);
    QPalette pal = d->palette();
    QColor back(245, 245, 245, 254);
    // Set for all three groups, so the background stays the same when the window loses focus or is
    // disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, back);
        pal.setColor(g, QPalette::Window, back);
    }
    d->setPalette(pal);
    d->setAutoFillBackground(true);
    d->setWindowIcon(QIcon(QStringLiteral(":/images/img_AboutLogo.png")));

    frame = place(new QFrame(d), "frame", {0, 0, 372, 155});
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    QPalette framePal = frame->palette();
    framePal.setColor(QPalette::Active, QPalette::WindowText, QColor(150, 150, 150));
    framePal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(150, 150, 150));
    framePal.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
    frame->setPalette(framePal);

    central = place(new QFrame(frame), "CentralFrame", {13, 36, 350, 111});
    central->setFrameShape(QFrame::StyledPanel);
    central->setFrameShadow(QFrame::Raised);

    movie = place(new QLabel(central), "MovieLabel", f.movie);
    movie->setFrameShape(QFrame::NoFrame);
    // The animation is shown at its own size in the middle of the label, so the picture itself
    // must fit the scale.
    movie->setScaledContents(false);
    movie->setAlignment(Qt::AlignCenter);

    text = place(new QLabel(central), textName, f.text);
    QPalette textPal = text->palette();
    textPal.setColor(QPalette::Active, QPalette::WindowText, QColor(1, 1, 1));
    textPal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(1, 1, 1));
    textPal.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
    text->setPalette(textPal);
    text->setFont(ui::uiFont(QStringLiteral("Arial"), 10));
    text->setFrameShape(QFrame::NoFrame);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A text longer than the line wraps into the taller label that the
    // German, French and Spanish tables give it.
    text->setWordWrap(true);

    bar = place(new QProgressBar(central), "progressBar", f.bar);
    bar->setValue(0);
    bar->setTextVisible(false);
}

// Takes unscaled rectangles. Dialog, frame and central panel are the same in each language, so
// callers pass only the parts that may differ. At a scale of 1.25 the 372 wide dialog becomes 465.
void applyWaitTable(QDialog* d, QFrame* frame, QFrame* central, QLabel* movie, Rect96 movie96, QLabel* text,
                    Rect96 text96, QProgressBar* bar, Rect96 bar96)
{
    ui::applyGeometryTable(d, 372, 155,
                           {{frame, {0, 0, 372, 155}, true},
                            {central, {0, 0, 350, 111}, true},
                            {movie, movie96},
                            {text, text96},
                            {bar, bar96}});
}

} // namespace

namespace Ui {

void MaskDlg::setupUi(QDialog* dialog)
{
    buildWaitForm(dialog, kMaskForm, "SearchLabel", frame, CentralFrame, MovieLabel, SearchLabel, progressBar);
    retranslateUi(dialog);
}

void MaskDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("MaskDlg", "Quorvex Data Recovery "));
    MovieLabel->setText(QString());
    // Runs again on a language change, so a text set by the owner is lost then and has to be set
    // anew.
    SearchLabel->setText(QString());
}

void CleanInfoDlg::setupUi(QDialog* dialog)
{
    buildWaitForm(dialog, kCleanInfoForm, "InfoLabel", frame, CentralFrame, MovieLabel, InfoLabel, progressBar);
    retranslateUi(dialog);
}

void CleanInfoDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("CleanInfoDlg", "Quorvex Data Recovery "));
    MovieLabel->setText(QString());
    InfoLabel->setText(QString());
}

} // namespace Ui

namespace ui {

WaitDialog::WaitDialog(QWidget* parent) : FramelessDialog(parent) {}

WaitDialog::~WaitDialog()
{
    // The movie is created without a parent, so it must be deleted here; without a start it is
    // null, and the delete does nothing.
    delete m_movie;
}

// Needs the widgets made by setupUi(). TitleTextLabel is set only here, so a title can be written
// only afterwards.
void WaitDialog::finishWaitDialog(QFrame* frame, QFrame* central, QLabel* movieLabel, QLabel* textLabel,
                                  QProgressBar* bar)
{
    m_movieLabel = movieLabel;
    m_textLabel = textLabel;
    TitleStrip title = buildTitleStrip(this);
    m_titleLayout = title.layout;
    TitleTextLabel = title.textLabel;
    setFramelessFlags();
    // Chunks one pixel wide with no margin make the bar grow smoothly instead of in blocks.
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; height: 15px; background: white;"
        "padding: 0px;}QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;"
        "width: 1px}"));

    // No gap row and no button row.
    auto* body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(central, 0, 0);
    // Row 1 is empty and takes the spare height, which keeps the panel directly below the title
    // strip.
    body->setRowStretch(1, 1);

    auto* outer = new QGridLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(m_titleLayout, 0, 0);
    outer->addLayout(body, 1, 0);
}

void WaitDialog::StartAnimation()
{
    // A restart makes a new movie instead of rewinding the old one, so the picture is looked up
    // again for the current scale. Without the delete, the earlier movie would leak.
    delete m_movie;
    m_movie = new QMovie(imagePath(QStringLiteral("Resources"), QStringLiteral("img_Scan.gif")));
    m_movieLabel->setMovie(m_movie);
    m_movie->start();
}

void WaitDialog::StopAnimation()
{
    // Null when no animation was started; the labels are cleared all the same. The stopped movie
    // lives on until the next start or the destructor.
    if (m_movie)
        m_movie->stop();
    m_textLabel->clear();
    m_movieLabel->clear();
}

} // namespace ui

FileMask::FileMask(QWidget* parent) : WaitDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    finishWaitDialog(frame, CentralFrame, MovieLabel, SearchLabel, progressBar);
    // Must follow finishWaitDialog(), which creates the title label.
    retranslateTitle();
    // Replaces the window title from setupUi(); a later language change brings back the one in
    // retranslateUi().
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void FileMask::retranslateForm()
{
    retranslateUi(this);
}

void FileMask::retranslateTitle()
{
    TitleTextLabel->setText(tr("Deleted List"));
}

void FileMask::applyLanguageTable()
{
    // The French label is 14 pixels taller: it ends at 21 + 45 = 66, so the bar moves from 60 to
    // 73.
    if (ui::tableLanguage() == ui::Language::French)
        applyWaitTable(this, frame, CentralFrame, MovieLabel, {13, 20, 41, 41}, SearchLabel, {60, 21, 265, 45},
                       progressBar, {60, 73, 270, 16});
    else
        applyWaitTable(this, frame, CentralFrame, MovieLabel, {13, 20, 41, 41}, SearchLabel, {60, 21, 265, 31},
                       progressBar, {60, 60, 270, 16});
}

void ProgressDlg::ShowSteps(const QString& text, const QString& title, int steps)
{
    // Clears the value of an earlier run before the new range is set.
    progressBar->reset();
    progressBar->setMaximum(steps);
    // StopAnimation() empties this label, so each run sets its text again.
    InfoLabel->setText(text);
    setWindowTitle(title);
    if (TitleTextLabel)
        TitleTextLabel->setText(title);
    StartAnimation();
    show();
    // The first step counts as begun at once: with 4 steps the bar starts a quarter full.
    progressBar->setValue(1);
}

// Unlike FileMask, sets no title text: the title label stays empty until the owner or ShowSteps()
// fills it.
ProgressDlg::ProgressDlg(QWidget* parent) : WaitDialog(parent)
{
    setupUi(this);
    applyLanguageTable();
    finishWaitDialog(frame, CentralFrame, MovieLabel, InfoLabel, progressBar);
    setWindowTitle(tr("Quorvex Data Recovery"));
}

void ProgressDlg::retranslateForm()
{
    retranslateUi(this);
}

void ProgressDlg::retranslateTitle()
{
    // The owner's title text stays.
}

void ProgressDlg::applyLanguageTable()
{
    // The English rectangles, kept by each language without a case below. In the others the bar
    // starts below the taller text: Spanish ends at 24 + 51 = 75 and its bar starts at 80.
    Rect96 text{60, 24, 265, 31};
    Rect96 bar{60, 65, 270, 16};
    switch (ui::tableLanguage()) {
    case ui::Language::German:
        text = {60, 24, 265, 46};
        bar = {60, 76, 270, 16};
        break;
    case ui::Language::French:
        text = {60, 19, 265, 51};
        bar = {60, 75, 270, 16};
        break;
    case ui::Language::Spanish:
        text = {60, 24, 265, 51};
        bar = {60, 80, 270, 16};
        break;
    default:
        break;
    }
    applyWaitTable(this, frame, CentralFrame, MovieLabel, {13, 24, 41, 41}, InfoLabel, text, progressBar, bar);
}
