/*
 * Builds the About dialog and keeps its texts and geometry in step with the user's language. The
 * constructor creates the widgets, places them from a per-language table, then loads pictures and
 * reads the operating system's description once into m_os. The same m_os refills the system labels
 * after a retranslation has emptied them. Sizes from the table are only a starting point:
 * fitToTexts adjusts them to the real texts on each show, and on a language change while the
 * dialog is visible. A path set through setOsReleaseFile is held in one static string, so it must
 * be set before the dialog is constructed.
 */
#include "widgets/about_dialog.h"

#include "core/global_app.h"
#include "widgets/dialog_parts.h"
#include "widgets/help.h"
#include "widgets/language.h"
#include "widgets/product_texts.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <utility>

#ifndef QDR_PRODUCT_VERSION
#error "QDR_PRODUCT_VERSION must name the product version"
#endif

using ui::Rect96;

namespace {

// Returns a reference to a function-local static, so setOsReleaseFile can assign through it and
// the AboutDlg constructor reads the same string. It is created on first use, which avoids
// depending on the order of static initialisation.
QString& osReleaseOverride()
{
    static QString path;
    return path;
}

// One os-release value: quotes removed, shell escapes undone.
QString unquote(QString v)
{
    v = v.trimmed();
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one. Quotes that don't match are left in the value.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()) {
        const bool doubleQuoted = v.front() == QLatin1Char('"');
        v = v.mid(1, v.size() - 2);
        // As in a shell, a backslash escapes only inside double quotes here; between single quotes
        // it stays literal.
        if (doubleQuoted) {
            QString out;
            for (qsizetype i = 0; i < v.size(); ++i) {
                // Skips the backslash and copies the character after it without looking at it
                // again, so two backslashes give one. A backslash at the very end has nothing to
                // escape and is kept.
                if (v[i] == QLatin1Char('\\') && i + 1 < v.size())
                    ++i;
                out += v[i];
            }
            v = out;
        }
    }
    return v;
}

// Rows of the layout table, in table order.
enum AboutRow {
    // These values index AboutTable, and kRows, being last, gives its size. kEnglish is filled by
    // position, so a new row must go in at the same place in both; a row left out at the end of
    // kEnglish would compile and be all zero.
    kPixmap, kFrame, kMainFrame, kClose, kLicense, kName, kProductHeading, kVersionCaption, kVersion,
    kSystemHeading, kOsCaption, kOsName, kOsVersionCaption, kOsVersion, kSupport, kCopyright, kLine1, kLine2,
    kRows
};
using AboutTable = std::array<Rect96, kRows>;

// Each row is x, y, width, height, unscaled. The picture ends at 215 and the text panel runs from
// 216 to 581, inside the 582 wide form. The other languages start from a copy of this table, so a
// change here reaches them too, except in the fields AboutDiff replaces.
constexpr AboutTable kEnglish{{{0, 30, 215, 335},
                               {216, 30, 365, 335},
                               {0, 0, 582, 368},
                               {200, 277, 83, 26},
                               {24, 277, 160, 26},
                               {24, 15, 310, 20},
                               {24, 80, 141, 16},
                               {24, 124, 90, 16},
                               {115, 123, 250, 18},
                               {24, 164, 128, 20},
                               {24, 188, 90, 16},
                               {115, 188, 266, 16},
                               {24, 210, 90, 16},
                               {115, 210, 180, 16},
                               {24, 238, 181, 22},
                               {24, 40, 301, 20},
                               {162, 89, 180, 1},
                               {162, 175, 180, 1}}};

// What the other languages change.
struct AboutDiff {
    int closeX, licenseW, nameW, nameH, productHeadingW, productHeadingH, versionCaptionW, osCaptionW,
        osVersionCaptionW, versionX, versionW, versionH, systemHeadingW, osNameX, osNameW, osVersionX, osVersionW,
        supportW, supportH, lineX, lineW;
};

// Copies the English table and overwrites the fields that the language's AboutDiff holds.
AboutTable aboutTable(ui::Language lang)
{
    AboutDiff d{};
    // There is no default case: a language added to the enum needs its own list here. Without one,
    // d would stay zero and the labels would get a width of 0.
    switch (lang) {
    case ui::Language::German:
        // closeX is 40 more than licenseW in each of these lists. Here the licence button runs
        // from 24 to 194 and Close starts at 210, which leaves the same gap of 16 as in English
        // (184 to 200). Change the two together.
        d = {210, 170, 310, 20, 145, 20, 80, 70, 70, 140, 220, 16, 145, 140, 235, 140, 150, 300, 22, 170, 170};
        break;
    case ui::Language::French:
        // The system heading's 453 starts at x 24 and so reaches 477, well past the 365 wide
        // panel. fitToTexts limits such labels to the panel before they are shown.
        d = {211, 171, 310, 20, 400, 20, 90, 90, 90, 120, 250, 18, 453, 120, 255, 120, 210, 270, 22, 205, 140};
        break;
    case ui::Language::Italian:
        d = {211, 171, 310, 20, 180, 20, 90, 90, 90, 120, 250, 16, 180, 120, 250, 120, 250, 300, 22, 140, 190};
        break;
    case ui::Language::Spanish:
        d = {204, 164, 310, 20, 220, 20, 90, 90, 90, 120, 250, 16, 270, 120, 250, 120, 250, 195, 22, 190, 155};
        break;
    case ui::Language::Japanese:
        d = {200, 160, 310, 20, 141, 20, 90, 90, 90, 115, 250, 16, 128, 115, 266, 115, 180, 181, 22, 105, 230};
        break;
    case ui::Language::Chinese:
        d = {200, 160, 311, 25, 141, 20, 90, 90, 90, 133, 250, 16, 128, 133, 211, 133, 180, 160, 31, 95, 240};
        break;
    case ui::Language::English:
        return kEnglish;
    }
    AboutTable t = kEnglish;
    t[kClose].x = d.closeX;
    t[kLicense].w = d.licenseW;
    t[kName].w = d.nameW;
    t[kName].h = d.nameH;
    t[kProductHeading].w = d.productHeadingW;
    t[kProductHeading].h = d.productHeadingH;
    t[kVersionCaption].w = d.versionCaptionW;
    t[kOsCaption].w = d.osCaptionW;
    t[kOsVersionCaption].w = d.osVersionCaptionW;
    t[kVersion].x = d.versionX;
    t[kVersion].w = d.versionW;
    t[kVersion].h = d.versionH;
    t[kSystemHeading].w = d.systemHeadingW;
    t[kOsName].x = d.osNameX;
    t[kOsName].w = d.osNameW;
    t[kOsVersion].x = d.osVersionX;
    t[kOsVersion].w = d.osVersionW;
    t[kSupport].w = d.supportW;
    t[kSupport].h = d.supportH;
    // Both rules share one x and one width; their y positions, 89 and 175, stay as in kEnglish.
    t[kLine1].x = t[kLine2].x = d.lineX;
    t[kLine1].w = t[kLine2].w = d.lineW;
    return t;
}

// The parent owns the label, so callers keep plain pointers. The object name and the font family
// must be Latin-1 text.
QLabel* makeLabel(QWidget* parent, const char* name, const char* family, int points,
                  QFont::Weight weight = QFont::Normal)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(ui::uiFont(QLatin1String(family), points, weight));
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    // Neither a click nor the Tab key moves the keyboard focus to these buttons.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// "<caption> : " in the captions' look.
QString caption(const QString& text)
{
    // The text is escaped before it goes into the markup, so a translation with & or < shows those
    // characters instead of breaking the HTML. "Version" comes out as "Version : ", with the colon
    // in a heavier weight.
    return QStringLiteral("<html><head/><body><p style=\"margin:0px;\"><span style=\" font-family:'Segoe UI'; "
                          "font-size:9pt;\">%1</span><span style=\" font-family:'Segoe UI'; font-size:9pt; "
                          "font-weight:600;\"> : </span></p></body></html>")
        .arg(text.toHtmlEscaped());
}

QString heading(const QString& text)
{
    // The black is written into the markup, so it holds whatever text colours applyLanguageTable
    // gives these labels.
    return QStringLiteral("<html><head/><body><p style=\"margin:0px;\"><span style=\" font-family:'Segoe UI'; "
                          "font-size:10pt; font-weight:600; color:#000000;\">%1</span></p></body></html>")
        .arg(text.toHtmlEscaped());
}

} // namespace

namespace ui {

// The first candidate that opens decides the result, even if it has none of the wanted keys; the
// two system files are never merged.
OsRelease readOsRelease(const QString& path)
{
    QStringList candidates;
    // A given path replaces the system files rather than preceding them. If it can't be opened,
    // the result comes from QSysInfo, not from /etc/os-release.
    if (!path.isEmpty())
        candidates << path;
    else
        candidates << QStringLiteral("/etc/os-release") << QStringLiteral("/usr/lib/os-release");
    for (const QString& candidate : candidates) {
        QFile f(candidate);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QHash<QString, QString> values;
        // The file is small; a bound keeps a runaway file from filling memory.
        const QByteArray data = f.read(64 * 1024);
        for (const QByteArray& raw : data.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Drops lines without an equals sign (-1) and lines with an empty key (0). Only the
            // first sign splits the line, so A=b=c gives the key A and the value b=c.
            if (eq <= 0)
                continue;
            // A key that occurs twice keeps its last value, as it would if a shell read the file.
            values.insert(line.left(eq), unquote(line.mid(eq + 1)));
        }
        OsRelease os;
        // value() gives an empty string for an absent key, so a key that is missing and one that
        // is set to nothing fall through to the next choice alike.
        os.name = values.value(QStringLiteral("PRETTY_NAME"));
        if (os.name.isEmpty())
            os.name = values.value(QStringLiteral("NAME"));
        if (os.name.isEmpty())
            os.name = QStringLiteral("Linux");
        os.version = values.value(QStringLiteral("VERSION_ID"));
        if (os.version.isEmpty())
            os.version = QSysInfo::kernelVersion();
        return os;
    }
    // Reached only when no candidate could be opened.
    return {QSysInfo::prettyProductName(), QSysInfo::kernelVersion()};
}

// AboutDlg reads the file once, in its constructor. A path set later affects only dialogs created
// after it; existing ones keep their m_os.
void setOsReleaseFile(const QString& path)
{
    osReleaseOverride() = path;
}

QString productVersion()
{
    // QStringLiteral accepts only a string literal, so the build must define the macro with its
    // quotes.
    return QStringLiteral(QDR_PRODUCT_VERSION);
}

} // namespace ui

namespace Ui {

// Creates the widgets without placing them; the positions come later from applyLanguageTable. The
// texts and buttons are children of frame, so their coordinates count from the panel's corner and
// not from the dialog's.
void AboutDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AboutDialog"));
    ui::setBackgroundColours(dialog, QColor(253, 253, 253));
    dialog->setModal(true);

    LabelPixmap = new QLabel(dialog);
    LabelPixmap->setObjectName(QStringLiteral("LabelPixmap"));
    LabelPixmap->setScaledContents(true);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    ui::fillBackground(frame, QColor(243, 243, 243));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);

    VersionLabel = makeLabel(frame, "VersionLabel", "Segoe UI", 9);
    // The fonts given here are only a base for labels whose texts carry their own family and size,
    // as those from caption() and heading() do: label_6 shows 9pt Segoe UI. OSLabel and
    // VersionLabel hold plain text and do use the font set here.
    label_6 = makeLabel(frame, "label_6", "Lucida Grande", 12);
    label_12 = makeLabel(frame, "label_12", "Lucida Grande", 10);
    label_15 = makeLabel(frame, "label_15", "Lucida Grande", 12);
    label_16 = makeLabel(frame, "label_16", "Lucida Grande", 12, QFont::Bold);
    label_17 = makeLabel(frame, "label_17", "Segoe UI", 10);
    label_18 = makeLabel(frame, "label_18", "Lucida Grande", 17);
    label_20 = makeLabel(frame, "label_20", "Lucida Grande", 12, QFont::Bold);
    OSLabel = makeLabel(frame, "OSLabel", "Segoe UI", 9);
    label_22 = makeLabel(frame, "label_22", "Lucida Grande", 12);
    LicenseButton = makeButton(frame, "LicenseButton");
    CloseButton = makeButton(frame, "CloseButton");
    SupportBtn = makeLabel(frame, "SupportBtn", "Segoe UI", 11);
    line1 = new QLabel(frame);
    line1->setObjectName(QStringLiteral("line1"));
    line1->setScaledContents(true);
    line2 = new QLabel(frame);
    line2->setObjectName(QStringLiteral("line2"));
    line2->setScaledContents(true);

    MainFrame = new QFrame(dialog);
    MainFrame->setObjectName(QStringLiteral("MainFrame"));
    MainFrame->setFrameShape(QFrame::Box);
    MainFrame->setFrameShadow(QFrame::Plain);
    ui::setFormBorderPalette(MainFrame);

    // MainFrame covers the whole form and was created last, so it would lie on top and take the
    // mouse clicks. Raising the three in this order leaves it at the bottom, with the picture and
    // the text panel above it.
    MainFrame->raise();
    LabelPixmap->raise();
    frame->raise();
    // Must come after all widgets exist, because it sets texts through their pointers.
    retranslateUi(dialog);
    // Connected here and not in retranslateUi, which runs again for each new language and would
    // add another connection each time.
    QObject::connect(CloseButton, &QPushButton::clicked, dialog, &QDialog::close);
}

void AboutDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "Quorvex Data Recovery"));
    label_6->setText(caption(QCoreApplication::translate("AboutDialog", "Version")));
    label_15->setText(caption(QCoreApplication::translate("AboutDialog", "Version")));
    label_22->setText(caption(QCoreApplication::translate("AboutDialog", "O. S.")));
    label_20->setText(heading(QCoreApplication::translate("AboutDialog", "Product Information")));
    label_16->setText(heading(QCoreApplication::translate("AboutDialog", "System Information")));
    label_18->setText(heading(QCoreApplication::translate("AboutDialog", "Quorvex Data Recovery")));
    // The version comes from the build, not from the translation.
    label_17->setText(ui::productVersion());
    label_12->setText(QStringLiteral("<html><head/><body><p style=\"margin:0px;\"><span style=\" font-family:'Segoe "
                                     "UI'; font-size:9pt;\">%1</span></p></body></html>")
                          .arg(QCoreApplication::translate("AboutDialog", "Copyright © Quorvex. All rights reserved.")
                                   .toHtmlEscaped()));
    LicenseButton->setText(QCoreApplication::translate("AboutDialog", "View User License"));
    CloseButton->setText(QCoreApplication::translate("AboutDialog", "Close"));
    // At the first call m_os has not been read yet, so the system labels start empty. Whoever
    // calls this later must call showSystemTexts afterwards, as retranslateForm does.
    OSLabel->setText(QString());
    line1->setText(QString());
    line2->setText(QString());
    VersionLabel->setText(QString());
    SupportBtn->setText(QString());
}

} // namespace Ui

AboutDlg::AboutDlg(QWidget* parent) : FramelessDialog(parent)
{
    // Has to run first: everything below, including applyLanguageTable, uses the widget pointers
    // it fills.
    setupUi(this);
    applyLanguageTable();

    m_title = ui::buildOpenTitleStrip(this);
    // The picture and the panel start at y 30 in the layout table, so the title strip's text gets
    // the same height.
    m_title.textLabel->setFixedHeight(ui::scaled(30));
    // Needs m_title from the lines above, since it writes to m_title.textLabel.
    retranslateTitle();

    QGridLayout* pictureGrid = ui::zeroGrid();
    pictureGrid->addWidget(LabelPixmap, 0, 0);
    QGridLayout* frameGrid = ui::zeroGrid();
    frameGrid->addWidget(frame, 0, 0);
    QGridLayout* body = ui::zeroGrid();
    body->addLayout(pictureGrid, 0, 0);
    body->addLayout(frameGrid, 0, 1);

    ui::setSetPixmap(LabelPixmap, QStringLiteral("Resources"), QStringLiteral("img_AboutPixmap.png"));
    ui::setSetPixmap(line1, QStringLiteral("RecoverPage"), QStringLiteral("img_Dot.png"));
    ui::setSetPixmap(line2, QStringLiteral("RecoverPage"), QStringLiteral("img_Dot.png"));
    CloseButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    LicenseButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_BigButtonActive.png")));

    // Texts from os-release and the settings are shown as they stand.
    OSLabel->setTextFormat(Qt::PlainText);
    VersionLabel->setTextFormat(Qt::PlainText);
    SupportBtn->setTextFormat(Qt::RichText);
    // With external links on, the label would open the address itself and not emit linkActivated.
    // Off, each click passes through ui::openWebLink.
    SupportBtn->setOpenExternalLinks(false);
    connect(SupportBtn, &QLabel::linkActivated, this, [](const QString& link) { ui::openWebLink(link); });
    // Must precede showSystemTexts, which only displays m_os. Later shows and language changes
    // reuse this copy and don't touch the file again.
    m_os = ui::readOsRelease(osReleaseOverride());
    showSystemTexts();

    connect(LicenseButton, &QPushButton::clicked, this, &AboutDlg::OpenLicense);
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));

    QGridLayout* outer = ui::zeroGrid(MainFrame);
    outer->addLayout(m_title.layout, 0, 0);
    outer->addLayout(body, 1, 0);
}

// Writes the full system name, replacing a version that fitToTexts may have shortened. A visible
// dialog therefore needs fitToTexts again afterwards.
void AboutDlg::showSystemTexts()
{
    OSLabel->setText(m_os.name);
    VersionLabel->setText(m_os.version);
    SupportBtn->setText(ui::linkLabelText(ui::languageProductText(QStringLiteral("SupportName")),
                                          ui::languageProductText(QStringLiteral("SupportLink"))));
}

void AboutDlg::showEvent(QShowEvent* e)
{
    // Fitting happens on each show, so texts that changed while the dialog was hidden are measured
    // before it appears.
    fitToTexts();
    FramelessDialog::showEvent(e);
}

void AboutDlg::changeEvent(QEvent* e)
{
    // The base class handles the event first, so that the fitting below measures whatever texts it
    // has set. A hidden dialog is skipped because showEvent will fit it anyway.
    FramelessDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && isVisible())
        fitToTexts();
}

// The order matters: labels first grow to their texts, then are cut at the panel's edge, then the
// system's name is shortened to the width that remains, and last the rules give way to the
// headings.
void AboutDlg::fitToTexts()
{
    ui::fitLabelsToText({label_18, label_20, label_6, label_17, label_16, label_22, OSLabel, label_15, VersionLabel,
                         SupportBtn, label_12});
    ui::widenButtonsToText({LicenseButton, CloseButton});
    // Nothing reaches past the right edge of the text panel (some table rows
    // do); the system's name is cut there, whole in its hover tip.
    const int room = frame->width() - ui::scaled(8);
    // At scale 1 the 365 wide panel leaves 357, so a label at x 115 with a width of 266 would end
    // at 381 and is cut to 242. The search also finds line1 and line2, which are labels too. The
    // lower bound of 0 covers a label that starts beyond the limit.
    for (QLabel* l : frame->findChildren<QLabel*>())
        if (l->x() + l->width() > room)
            l->setFixedWidth(std::max(0, room - l->x()));
    const QFontMetrics fm(OSLabel->font());
    // Shortens from the full m_os.name and not from the label's present text, so repeated calls
    // don't cut it further and a wider label gets more of the name back.
    const QString name = fm.elidedText(m_os.name, Qt::ElideRight, OSLabel->contentsRect().width());
    OSLabel->setText(name);
    // Clearing the tip when the name fits removes one left by an earlier, narrower fit.
    OSLabel->setToolTip(name == m_os.name ? QString() : m_os.name);
    const int gap = ui::scaled(6);
    // Moves a rule's start past its heading while its right end stays put. With a heading at 24, a
    // text 150 wide and a gap of 6, the start is 180; a rule from 162 to 342 moves to 180 and
    // shrinks to 162. The loop never moves a rule back to the left.
    for (auto [rule, headingLabel] : {std::pair{line1, label_20}, std::pair{line2, label_16}}) {
        const int start = headingLabel->x() + ui::textSizeNeeded(headingLabel).width() + gap;
        if (start > rule->x()) {
            const int right = rule->x() + rule->width();
            rule->setFixedWidth(std::max(0, right - start));
            rule->move(start, rule->y());
        }
    }
}

void AboutDlg::OpenLicense()
{
    // Built on each click, so it follows the language code in the settings at that moment. The
    // result of opening is dropped, so a failure gives no message from this method.
    const QString path = GlobalAppInstance().product.AppDirPath + QStringLiteral("/Eula_") +
                         ui::settingsLanguageCode() + QStringLiteral(".pdf");
    (void)ui::openDocument(QUrl::fromLocalFile(path));
}

void AboutDlg::retranslateForm()
{
    retranslateUi(this);
    // The form empties the system texts; show them again (the support link
    // in the new language).
    showSystemTexts();
}

void AboutDlg::retranslateTitle()
{
    m_title.textLabel->setText(tr("About"));
}

void AboutDlg::applyLanguageTable()
{
    // Pairs each widget with its table row by name, so the order of this list need not follow
    // AboutRow. The size 582 by 368 repeats the kMainFrame row and must change with it.
    const AboutTable t = aboutTable(ui::tableLanguage());
    ui::applyGeometryTable(this, 582, 368,
                           {{LabelPixmap, t[kPixmap]},
                            {frame, t[kFrame]},
                            {MainFrame, t[kMainFrame], true},
                            {CloseButton, t[kClose]},
                            {LicenseButton, t[kLicense]},
                            {label_18, t[kName]},
                            {label_20, t[kProductHeading]},
                            {label_6, t[kVersionCaption]},
                            {label_17, t[kVersion]},
                            {label_16, t[kSystemHeading]},
                            {label_22, t[kOsCaption]},
                            {OSLabel, t[kOsName]},
                            {label_15, t[kOsVersionCaption]},
                            {VersionLabel, t[kOsVersion]},
                            {SupportBtn, t[kSupport]},
                            {label_12, t[kCopyright]},
                            {line1, t[kLine1]},
                            {line2, t[kLine2]}});
    // SupportBtn is the one text label left out, as its text is a link.
    for (QLabel* l : {label_18, label_20, label_6, label_17, label_16, label_22, OSLabel, label_15, VersionLabel,
                      label_12})
        ui::setTextColours(l, QColor(0, 0, 0), QColor(120, 120, 120));
}
