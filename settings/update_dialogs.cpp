/*
 * Shows the user a found update and then carries out its download, in two frameless dialogs. The
 * offer turns the shared updateState() into text and, for a major release, a link to the update
 * web page. Its Update button hides it and creates the download dialog as its child, whose
 * constructor starts a PackageDownload. From then on that object's progress and ended signals
 * drive the labels, and its state picks the final view. Both constructors create the frames and
 * widgets first, then set texts and geometry, and build the title strip and layouts last. The
 * package is not run here: the dialog shows the install command and can open the folder.
 */
#include "settings/update_dialogs.h"

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "settings/update_check.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>

namespace update {

// Strict parsing makes a malformed address invalid instead of repairing it. An address also fails
// when its scheme is not http or https (a file address, for example), when it has no host, or when
// it carries a user name or password.
bool isWebLink(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

} // namespace update

namespace {

const QColor kBackground(254, 254, 254);

QFont formFont(const char* family, int points, QFont::Weight weight = QFont::Normal)
{
    return ui::uiFont(QString::fromLatin1(family), points, weight);
}

// The form's own frame inside the border, the central frame in it, and the
// dialog's common settings.
void buildFrames(QDialog* d, const char* name, QFrame*& frame, QFrame*& central)
{
    // Both frames are handed back through the reference parameters, so a constructor must call
    // this before it creates widgets with CentralFrame as their parent.
    d->setObjectName(QString::fromLatin1(name));
    d->setWindowModality(Qt::ApplicationModal);
    ui::fillBackground(d, kBackground);
    frame = ui::buildBorderFrame(d);
    frame->setObjectName(QStringLiteral("frame"));
    central = new QFrame(frame);
    central->setObjectName(QStringLiteral("CentralFrame"));
    central->setFrameShape(QFrame::StyledPanel);
    central->setFrameShadow(QFrame::Raised);
}

// Title strip in row 0 and the central frame in row 1, on `frame`.
void buildLayouts(QFrame* frame, QFrame* central, const ui::TitleStrip& title)
{
    // The inner grid is made without a parent; addLayout() below passes its ownership to the outer
    // grid, which also holds the title strip.
    QGridLayout* content = ui::zeroGrid();
    content->addWidget(central, 0, 0);
    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addLayout(title.layout, 0, 0);
    outer->addLayout(content, 1, 0);
}

// Centred on the screen, 50 pixels above the middle.
void centreAbove(QWidget* w)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps the position it has.
    if (!screen)
        return;
    const QRect desk = screen->geometry();
    // The window's current size is used, so the geometry table must have been applied before. A
    // 490 by 400 window on a 1920 by 1080 screen goes to x = (1920 - 490) / 2 = 715 and y = (1080
    // - 400) / 2 - 50 = 290.
    w->move((desk.width() - w->width()) / 2, (desk.height() - w->height()) / 2 - 50);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QFont& f, bool wrap)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(f);
    l->setWordWrap(wrap);
    // The colour is fixed because the form's background is fixed too: light text from a dark
    // desktop theme would hardly show on the near-white kBackground.
    ui::setTextColours(l, Qt::black);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QFont& f)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(f);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// The offer

QShowUpdate::QShowUpdate(QWidget* parent) : FramelessDialog(parent)
{
    // Everything below hangs on the two frames made here. The texts come before FillUpdateText(),
    // and the geometry before centreAbove(), which needs the final size.
    buildFrames(this, "ShowUpdateAvail", frame, CentralFrame);
    label_2 = new QLabel(CentralFrame);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFrameShape(QFrame::NoFrame);
    CancelButton = makeButton(CentralFrame, "CancelButton", formFont("Segoe UI", 10));
    UpdateButton = makeButton(CentralFrame, "UpdateButton", formFont("Segoe UI", 10));
    textEdit = new QTextEdit(CentralFrame);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    textEdit->setFrameShape(QFrame::StyledPanel);
    textEdit->setFont(formFont("Segoe UI", 10));
    ui::setBackgroundColours(textEdit, Qt::white);
    label = makeLabel(CentralFrame, "label", formFont("Segoe UI", 10, QFont::Bold), true);
    label->setTextFormat(Qt::RichText);
    label_4 = makeLabel(CentralFrame, "label_4", formFont("Segoe UI", 11), true);
    label_4->setTextFormat(Qt::RichText);
    label_4->setLineWidth(4);
    // Links are opened here, after their address was checked.
    label_4->setOpenExternalLinks(false);
    // This makes the link clickable; with external opening switched off, a click arrives as
    // linkActivated and so passes through OpenUpdatePage().
    label_4->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(label_4, &QLabel::linkActivated, this, &QShowUpdate::OpenUpdatePage);
    // The picture covers 490 by 355 of the central frame's 490 by 357, so it must lie at the
    // bottom of the stacking order or it would hide the text and take the buttons' clicks.
    label_2->lower();
    retranslateForm();

    applyLanguageTable();
    ui::setSetPixmap(label_2, QStringLiteral("RecoverPage"), QStringLiteral("img_SoftwareUpdate.png"));
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
    // This has to precede FillUpdateText(), which disables the button again when only a major
    // release was found.
    UpdateButton->setEnabled(true);
    connect(UpdateButton, &QPushButton::clicked, this, &QShowUpdate::DownloadApp);
    connect(CancelButton, &QPushButton::clicked, this, &QShowUpdate::CancelDownload);
    // The text is appended, not replaced, so a second call would repeat it.
    FillUpdateText();
    centreAbove(this);

    m_title = ui::buildTitleStrip(this);
    retranslateTitle();
    UpdateButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    CancelButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    buildLayouts(frame, CentralFrame, m_title);
}

QShowUpdate::~QShowUpdate() = default;

// The texts are looked up in the "ShowUpdateAvail" context, not the class's own that tr() uses.
// The link label is emptied here, so a call after FillUpdateText() removes the link until
// SetUpdatePageLink() runs again.
void QShowUpdate::retranslateForm()
{
    CancelButton->setText(QCoreApplication::translate("ShowUpdateAvail", "Cancel"));
    UpdateButton->setText(QCoreApplication::translate("ShowUpdateAvail", "Update"));
    label->setText(QCoreApplication::translate("ShowUpdateAvail", "Quorvex Data Recovery"));
    label_4->setText(QString());
}

void QShowUpdate::retranslateTitle()
{
    // The strip is built late in the constructor, so its label may not exist yet.
    if (m_title.textLabel)
        m_title.textLabel->setText(tr("Update"));
}

void QShowUpdate::applyLanguageTable()
{
    const bool italian = ui::tableLanguage() == ui::Language::Italian;
    // Despite its name this also covers Japanese and Chinese; the three share the lower link
    // field, 29 high, where the other languages get 51.
    const bool english = ui::tableLanguage() == ui::Language::English || ui::tableLanguage() == ui::Language::Japanese ||
                         ui::tableLanguage() == ui::Language::Chinese;
    // The Italian button is 30 wider and starts 30 further left, so the right edge is the same in
    // both cases: 246 + 121 = 276 + 91 = 367. That keeps the gap to Cancel, which starts at 380.
    const ui::Rect96 update = italian ? ui::Rect96{246, 300, 121, 31} : ui::Rect96{276, 300, 91, 31};
    const ui::Rect96 link = english ? ui::Rect96{30, 300, 151, 29}
                                    : (italian ? ui::Rect96{30, 286, 151, 51} : ui::Rect96{30, 288, 151, 51});
    ui::applyGeometryTable(this, 490, 400,
                           {{frame, {0, 0, 490, 400}, true},
                            {CentralFrame, {0, 0, 490, 357}, true},
                            {CancelButton, {380, 300, 91, 31}},
                            {UpdateButton, update},
                            {label, {150, 10, 321, 54}},
                            {label_2, {0, 0, 490, 355}},
                            {label_4, link},
                            {textEdit, {150, 70, 322, 181}}});
}

// Turns the two flags of the update state into text. With neither flag set the text field stays
// empty and no link is made.
void QShowUpdate::FillUpdateText()
{
    // OfferedVersion can still hold the value of an earlier check, so the sentence built from it
    // is shown only when UpdateFound is set.
    const update::UpdateState& s = update::updateState();
    const QString ordinary = tr("A new update ") + s.OfferedVersion + tr(" is available. Click Update to proceed further.") +
                             QLatin1Char('\n');
    const QString major = tr("A new major release is available, You need to pay to update to new version. To update to "
                             "major release go to Visit Update Page.");
    // Both flags can be set at once, since the version file has two version lines: 10.2 and 11.0
    // offered to an installed 10.1, for example. The Update button then stays usable for the
    // ordinary update, and the link serves the major one.
    if (s.UpdateFound && s.MajorUpdateFound) {
        textEdit->append(ordinary);
        textEdit->append(major);
        SetUpdatePageLink();
    } else if (s.UpdateFound) {
        textEdit->append(ordinary);
    } else if (s.MajorUpdateFound) {
        // A major release is reached through the web page only, so there is nothing for the Update
        // button to download.
        UpdateButton->setEnabled(false);
        textEdit->append(major);
        SetUpdatePageLink();
    }
}

void QShowUpdate::SetUpdatePageLink()
{
    const QString address = platform::settings().productValue(update::updatePageKey()).toString().trimmed();
    // Only a web address becomes a link; anything else (a file, a program,
    // an address with a password) is not offered at all.
    if (address.isEmpty() || !update::isWebLink(address)) {
        label_4->hide();
        return;
    }
    // The address is percent-encoded first and HTML-escaped afterwards, as it goes into a quoted
    // attribute: an ampersand in a query becomes an entity, and a quotation mark cannot end the
    // attribute early.
    const QString href = QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    label_4->setText(QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">") +
                     tr("Visit Update Page").toHtmlEscaped() + QStringLiteral("</a>"));
    label_4->setFont(formFont("Segoe UI", 11));
    label_4->show();
}

void QShowUpdate::OpenUpdatePage(const QString& link)
{
    // The address is tested again at the click, because the desktop would open a file or another
    // scheme with whatever program is registered for it.
    if (update::isWebLink(link))
        QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

void QShowUpdate::DownloadApp()
{
    // The offer is hidden, not destroyed: it is the parent of the download dialog, and deleting it
    // would delete the running download as well.
    hide();
    m_download = new QDownloadApp(this);
    m_download->show();
}

// Handles Cancel on the offer, before a download exists. It deletes the fetched version file and
// then closes the dialog; an empty path means there is no file to look for, and a failed removal
// does not keep the dialog open.
void QShowUpdate::CancelDownload()
{
    const QString path = update::updateState().LocalVersionFilePath;
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
    close();
}

// ---------------------------------------------------------------------------
// The download

QDownloadApp::QDownloadApp(QWidget* parent) : FramelessDialog(parent)
{
    buildFrames(this, "DownloadUpdate", frame, CentralFrame);
    label = new QLabel(CentralFrame);
    label->setObjectName(QStringLiteral("label"));
    InfoLabel = makeLabel(CentralFrame, "InfoLabel", formFont("Segoe UI", 9), true);
    DownLoadLabel = makeLabel(CentralFrame, "DownLoadLabel", formFont("Segoe UI", 10, QFont::Bold), false);
    ExeDownLoadProgressBar = new QProgressBar(CentralFrame);
    ExeDownLoadProgressBar->setObjectName(QStringLiteral("ExeDownLoadProgressBar"));
    ExeDownLoadProgressBar->setOrientation(Qt::Horizontal);
    ExeDownLoadProgressBar->setValue(0);
    ExeDownLoadProgressBar->setFont(formFont("Segoe UI", 9));
    TimeElapsedLabel = makeLabel(CentralFrame, "TimeElapsedLabel", formFont("Segoe UI", 9), true);
    RestartLabel = makeLabel(CentralFrame, "RestartLabel", formFont("Segoe UI", 9), true);
    RestartLabel->setTextFormat(Qt::RichText);
    // Lets the user select and copy the saved path and the install command.
    RestartLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OkButton = makeButton(CentralFrame, "OkButton", formFont("Segoe UI", 9));
    DownLoadProgressLabel = makeLabel(CentralFrame, "DownLoadProgressLabel", formFont("Segoe UI", 9), false);
    ThirdPageImageLabel = makeLabel(CentralFrame, "ThirdPageImageLabel", formFont("Arial", 9), false);
    ThirdPageImageLabel->setMinimumSize(16, 16);
    ThirdPageImageLabel->setMaximumSize(1000, 1000);
    TransferRateLabel = makeLabel(CentralFrame, "TransferRateLabel", formFont("Segoe UI", 9), true);
    label->lower();
    retranslateForm();
    applyLanguageTable();

    ui::setSetPixmap(label, QStringLiteral("RecoverPage"), QStringLiteral("img_SoftwareUpdate.png"));
    setFramelessFlags();
    // Replaces the "Software Update" title that retranslateForm() has set, so it must come after
    // that call.
    setWindowTitle(tr("Quorvex Data Recovery"));
    // The button and the ready text belong to the final view; showReady() brings them back.
    OkButton->hide();
    RestartLabel->hide();
    ExeDownLoadProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;}"
        "QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;width: 1px}"));
    ExeDownLoadProgressBar->repaint();
    connect(OkButton, &QPushButton::clicked, this, &QDownloadApp::OpenPackageFolder);

    // The dialog owns the download, so destroying the dialog destroys it too. Both signals are
    // connected before start(), so that nothing emitted from there on is missed.
    m_download = new update::PackageDownload(this);
    connect(m_download, &update::PackageDownload::progress, this,
            [this](qint64 done, qint64 total) { showProgress(done, total, m_download->elapsedMs()); });
    connect(m_download, &update::PackageDownload::ended, this, &QDownloadApp::onEnded);
    m_download->start();
    InfoLabel->setText(tr("Please wait process will take few ") + tr("seconds or minutes "));

    centreAbove(this);
    m_title = ui::buildTitleStrip(this);
    retranslateTitle();
    OkButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));
    buildLayouts(frame, CentralFrame, m_title);
}

QDownloadApp::~QDownloadApp() = default;

void QDownloadApp::retranslateForm()
{
    setWindowTitle(QCoreApplication::translate("DownloadUpdate", "Software Update"));
    InfoLabel->setText(QString());
    DownLoadLabel->setText(QCoreApplication::translate("DownloadUpdate", "Downloading Files"));
    TimeElapsedLabel->setText(QString());
    OkButton->setText(QCoreApplication::translate("DownloadUpdate", "Open Folder"));
    DownLoadProgressLabel->setText(QCoreApplication::translate("DownloadUpdate", "Downloading under progress..."));
    TransferRateLabel->setText(QString());
    // The ready text is composed in showReady() and is not among the texts above, so it has to be
    // rebuilt here to follow a language change. The pointer test covers the constructor's call,
    // made before the download is created.
    if (m_download && m_download->state() == update::PackageDownload::State::Ready)
        showReady();
}

void QDownloadApp::retranslateTitle()
{
    if (m_title.textLabel)
        m_title.textLabel->setText(tr("Update"));
}

void QDownloadApp::applyLanguageTable()
{
    // Unlike in the offer, Japanese and Chinese do not count as English here.
    const bool english = ui::tableLanguage() == ui::Language::English;
    // RestartLabel spans y 30 to 291 and so lies over the progress bar and the labels between 43
    // and 245. It shares that space because showReady() hides those widgets before showing it; the
    // button row at 295 stays free.
    ui::applyGeometryTable(this, 490, 400,
                           {{frame, {0, 0, 490, 400}, true},
                            {CentralFrame, english ? ui::Rect96{0, 0, 602, 368} : ui::Rect96{0, 0, 490, 358}, true},
                            {DownLoadLabel, {130, 43, 354, 25}},
                            {DownLoadProgressLabel, {130, 295, 260, 20}},
                            {ExeDownLoadProgressBar, {130, 144, 341, 20}},
                            {InfoLabel, {130, 86, 354, 48}},
                            {OkButton, {396, 295, 71, 26}},
                            {RestartLabel, {130, 30, 341, 261}},
                            {ThirdPageImageLabel, english ? ui::Rect96{10, 0, 111, 351} : ui::Rect96{10, 0, 161, 351}},
                            {TimeElapsedLabel, {130, 213, 357, 32}},
                            {TransferRateLabel, {130, 175, 357, 32}},
                            {label, {0, 0, 490, 354}}});
    // A longer button text widens the button to the left; its right edge stays.
    const int right = OkButton->x() + OkButton->width();
    ui::widenButtonsToText({OkButton});
    // The right edge was taken before the widening. Unscaled it is 396 + 71 = 467, so a button
    // widened to 100 moves to x = 367.
    OkButton->move(right - OkButton->width(), OkButton->y());
}

// Runs for each progress signal, with the elapsed time read from the download at that moment.
void QDownloadApp::showProgress(qint64 done, qint64 total, qint64 elapsedMs)
{
    ExeDownLoadProgressBar->reset();
    // Both numbers are limited to 0 to kMaxPackageBytes before they are narrowed to int. An
    // unknown total given as -1 becomes 0, and a bar whose minimum and maximum are both 0 shows a
    // busy indicator instead of a percentage.
    ExeDownLoadProgressBar->setMaximum(int(qBound<qint64>(0, total, update::kMaxPackageBytes)));
    ExeDownLoadProgressBar->setValue(int(qBound<qint64>(0, done, update::kMaxPackageBytes)));
    const update::ProgressTexts t = update::progressTexts(done, total, elapsedMs);
    TimeElapsedLabel->setText(t.elapsed);
    // An empty rate leaves the last shown one in place, so the label does not flicker to blank.
    if (!t.rate.isEmpty())
        TransferRateLabel->setText(t.rate);
}

// Clears the progress display when the download ends without a package. DownLoadProgressLabel is
// left out because onEnded() uses it for the outcome text.
void QDownloadApp::blankLabels()
{
    const QString blank(QLatin1Char(' '));
    InfoLabel->setText(blank);
    DownLoadLabel->setText(blank);
    TimeElapsedLabel->setText(blank);
    TransferRateLabel->setText(blank);
    ExeDownLoadProgressBar->hide();
}

void QDownloadApp::onEnded()
{
    using State = update::PackageDownload::State;
    // The ended signal carries no result, so the outcome is read from the download's state.
    switch (m_download->state()) {
    case State::Requesting:
    case State::Receiving:
        return;
    case State::Ready:
        showReady();
        return;
    case State::Unverified:
        blankLabels();
        DownLoadProgressLabel->setText(tr("The downloaded update could not be verified"));
        return;
    case State::Refused:
        blankLabels();
        DownLoadProgressLabel->setText(m_download->failureText());
        // A refusal is also reported through the presenter. The label is set first, so the dialog
        // already shows the outcome if the presenter opens a message dialog.
        update::updatePresenter().showMessage(m_download->failureText());
        return;
    case State::CannotSave:
        blankLabels();
        DownLoadProgressLabel->setText(m_download->failureText());
        return;
    case State::Broken:
        blankLabels();
        return;
    }
}

// Switches from the progress view to the final one. It only hides, shows and replaces texts, so
// retranslateForm() can call it again.
void QDownloadApp::showReady()
{
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(InfoLabel), static_cast<QWidget*>(DownLoadLabel),
                       static_cast<QWidget*>(TimeElapsedLabel), static_cast<QWidget*>(TransferRateLabel),
                       static_cast<QWidget*>(ExeDownLoadProgressBar), static_cast<QWidget*>(DownLoadProgressLabel)})
        w->hide();
    // The label is rich text, so the translations, the path and the command are each escaped; a
    // "<" or "&" in a folder name would otherwise be read as markup.
    RestartLabel->setText(
        QStringLiteral("<p><b>") + tr("The verified update is ready").toHtmlEscaped() + QStringLiteral("</b></p><p>") +
        tr("It was saved as:").toHtmlEscaped() + QStringLiteral("<br>") +
        QDir::toNativeSeparators(m_download->packagePath()).toHtmlEscaped() + QStringLiteral("</p><p>") +
        tr("An administrator installs it with the system's package manager, in that folder:").toHtmlEscaped() +
        QStringLiteral("<br><tt>") + update::installCommand().toHtmlEscaped() + QStringLiteral("</tt></p><p>") +
        tr("Quorvex Data Recovery keeps running; restart it after the update is installed.").toHtmlEscaped() +
        QStringLiteral("</p>"));
    RestartLabel->show();
    OkButton->show();
}

void QDownloadApp::OpenPackageFolder()
{
    // The package path is used only once the download is Ready.
    if (m_download->state() != update::PackageDownload::State::Ready)
        return;
    // Opens the folder that holds the package, not the package itself: path() drops the file name,
    // so "/a/b/pkg" gives "/a/b".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_download->packagePath()).path()));
}
