/*
 * Supplies the fixed frame values of the imaging pages and the widgets and text helpers their
 * bodies are put together from. ImagingPageFrame turns its ImagingPage into a PageSpec for the
 * PageFrame base, then keeps the page to choose the translation context of its titles. The free
 * functions keep no state between calls: they return widgets and layouts that have no parent yet,
 * and the caller gives them an owner by placing them in a window or its layout.
 */
#include "pages/imaging_frame.h"

#include "core/image_trailer.h"

#include "core/global_app.h"

#include "pages/lost_partition_page.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace pages {

namespace {

// The pages a close of the Creating Image window or the Recovery from Image
// page keeps alive while the program ends (GlobalApp::KeepPage values).
constexpr int kKeepCreatingImage = 6;
constexpr int kKeepImageRecovery = 7;

// Strip widths: Back, Home, Advanced Settings, About and Help with four
// separators; 30 more with the laboratory-services button.
constexpr int kStripWidth = 256;
constexpr int kStripWidthLab = 286;

// What the three pages share: Back and Home, no Resume Recovery, the
// common animation step and the strip widths.
constexpr PageSpec imagingSpec(const char* objectName, int keep, const char* topic, bool labDisabledImage,
                               bool closeOnlyClosesWindow)
{
    // The values are positional. Several neighbours are bools, so two swapped ones would still
    // compile and give a page the wrong frame.
    return {objectName, true, false, false, false, kStripWidth, kStripWidthLab, keep, topic, labDisabledImage,
            closeOnlyClosesWindow};
}

const PageSpec kCreateImageSpec = imagingSpec("CreateImageDlg", GlobalApp::KeepCreateImage, "topic-20", false, false);
// The Creating Image window greys its tool bar while an image is being
// written, and its own close handling decides whether the program ends.
const PageSpec kCreatingImageSpec = imagingSpec("CreatingImageWindow", kKeepCreatingImage, "topic-20", true, true);
const PageSpec kRecoveryFromImageSpec =
    imagingSpec("RecoveryFromImageWindow", kKeepImageRecovery, "topic-21", false, false);

// Listed for the translation sources: the window title and the product
// title in each page's context.
[[maybe_unused]] const char* const kPageTitles[] = {
    QT_TRANSLATE_NOOP("CreateImage", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("CreateImage", "Quorvex Marlune for Data Recovery"),
    QT_TRANSLATE_NOOP("CreatingImageWindow", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("CreatingImageWindow", "Quorvex Marlune for Data Recovery"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", "Quorvex Data Recovery"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", "Quorvex Marlune for Data Recovery"),
};

} // namespace

// Returns a reference to a constant that lives as long as the program, so a caller may keep it.
// CreateImage leaves the switch by break, which makes the final return serve it and also any value
// outside the enum.
const PageSpec& imagingPageSpec(ImagingPage page)
{
    switch (page) {
    case ImagingPage::CreatingImage: return kCreatingImageSpec;
    case ImagingPage::RecoveryFromImage: return kRecoveryFromImageSpec;
    case ImagingPage::CreateImage: break;
    }
    return kCreateImageSpec;
}

// These contexts are not the object names in the specs: the form "CreateImageDlg" translates under
// "CreateImage". They must match the contexts listed in kPageTitles, or translate() finds no entry
// and returns the English source text.
const char* imagingPageContext(ImagingPage page)
{
    switch (page) {
    case ImagingPage::CreatingImage: return "CreatingImageWindow";
    case ImagingPage::RecoveryFromImage: return "RecoveryFromImage";
    case ImagingPage::CreateImage: break;
    }
    return "CreateImage";
}

// The base is constructed before m_page, so the spec has to be chosen from the parameter; m_page
// has no value yet at that point.
ImagingPageFrame::ImagingPageFrame(ImagingPage page, QWidget* parent)
    : PageFrame(imagingPageSpec(page), parent), m_page(page)
{
}

void ImagingPageFrame::buildImagingFrame()
{
    buildFrame();
    // The product title is set once; it does not change with the language.
    TitleTextLabel->setText(QCoreApplication::translate(imagingPageContext(m_page), "Quorvex Marlune for Data Recovery"));
}

// Looked up afresh on each call, so the result follows the language installed at that moment,
// unlike the product title set in buildImagingFrame().
QString ImagingPageFrame::pageWindowTitle() const
{
    return QCoreApplication::translate(imagingPageContext(m_page), "Quorvex Data Recovery");
}

void ImagingPageFrame::ShowFlatMenu()
{
    ResetFlatMenu();
}

// Takes at most 32 bytes and cuts them at the first zero, so "500 GB" followed by a zero and
// leftover bytes gives "500 GB". Without a zero, all of the bytes taken are used. The text is
// decoded with the system's local 8-bit encoding.
QString nodeSizeTextOf(const DriveListNode& node)
{
    QByteArray bytes = node.sizeText.left(32);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLocal8Bit(bytes);
}

QFont imagingFont(const char* family, int points)
{
    return ui::uiFont(QLatin1String(family), points);
}

QGridLayout* marginGrid(int left, int top, int right, int bottom)
{
    auto* g = zeroGrid();
    g->setContentsMargins(left, top, right, bottom);
    return g;
}

// Starts from the label's own palette, so its other colour roles stay as they are. Active and
// Inactive get the same colour, which keeps the text from changing when the window loses focus.
void setLabelColours(QLabel* label, const QColor& normal, const QColor& disabled)
{
    QPalette pal = label->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, normal);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    label->setPalette(pal);
}

QIcon setIcon(const QString& area, const QString& file)
{
    const QString path = ui::imagePath(area, file);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// A single arg() call is enough, because it replaces every %1 in the string. Each state is spelled
// out so that hovering, pressing or disabling the button leaves its look unchanged.
QString pictureButtonSheet(const QString& area, const QString& file)
{
    const QString n = ui::imagePath(area, file);
    if (n.isEmpty())
        return {};
    return QStringLiteral("QPushButton{border-image: url(%1);color:#ffffff}QPushButton:hover { border-image: url(%1);"
                          "color:#ffffff}QPushButton:pressed { border-image: url(%1);color:#ffffff}"
                          "QPushButton:disabled { border-image: url(%1);color:#ffffff}")
        .arg(n);
}

// Adding `buttons` makes it a child of the bar's layout, so the caller must not place it in
// another one. The line's row stays one pixel high at every scale; only the button row grows.
QGridLayout* makeImagingBottomBar(QGridLayout* buttons)
{
    auto* bar = zeroGrid();
    bar->addLayout(makeLineRow(), 0, 0);
    bar->setRowMinimumHeight(0, 1);
    bar->addLayout(buttons, 1, 0);
    bar->setRowMinimumHeight(1, ui::scaled(60));
    return bar;
}

// With a fixed label width of 190 and margins of 20 on both sides, the text column takes 230 units
// before scaling, whatever the language. The labels get their parent when the returned layout is
// installed on a widget.
ImagingLeftPane makeImagingLeftPane(int descriptionPoints, const QColor& text, const QColor& disabledText)
{
    ImagingLeftPane pane;
    auto* logo = new QLabel;
    ui::setSetPixmap(logo, QStringLiteral("CreateImage"), QStringLiteral("img_CreateImageLogo.png"));
    pane.title = new QLabel;
    pane.title->setAlignment(Qt::AlignCenter);
    // A long translation wraps within the column instead of widening it.
    pane.title->setWordWrap(true);
    pane.title->setFixedWidth(ui::scaled(190));
    pane.title->setFont(imagingFont("Segoe UI Semibold", 16));
    setLabelColours(pane.title, text, disabledText);
    pane.description = new QLabel;
    pane.description->setFixedWidth(ui::scaled(190));
    pane.description->setWordWrap(true);
    pane.description->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    pane.description->setFont(imagingFont("Segoe UI", descriptionPoints));
    setLabelColours(pane.description, text, disabledText);
    auto* line = new QLabel;
    line->setFixedWidth(1);
    line->setScaledContents(true);
    // Ignored lets the line fill the pane's full height without the picture's own height setting a
    // minimum; the scaled contents then stretch the picture to fit.
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    ui::setSetPixmap(line, QStringLiteral("Resources"), QStringLiteral("img_Vline.png"));

    auto* textGrid = marginGrid(ui::scaled(20), 0, ui::scaled(20), 0);
    textGrid->addWidget(logo, 0, 0, Qt::AlignCenter);
    textGrid->addWidget(pane.title, 1, 0);
    textGrid->addWidget(pane.description, 2, 0);
    textGrid->setRowMinimumHeight(1, ui::scaled(50));
    // The description's row takes all spare height, which keeps the logo and the title at the top.
    textGrid->setRowStretch(2, 1);
    auto* lineGrid = marginGrid(0, 0, 10, 0);
    lineGrid->addWidget(line, 0, 0);
    pane.layout = zeroGrid();
    pane.layout->addLayout(textGrid, 0, 0);
    pane.layout->addLayout(lineGrid, 0, 1);
    return pane;
}

// Setting the layout makes the picture and the labels children of the frame, so they are destroyed
// with it. The caller has to place the frame itself.
ImagingDetailsBox makeImagingDetailsBox()
{
    ImagingDetailsBox d;
    d.frame = new QFrame;
    d.picture = new QLabel;
    ui::setSetPixmap(d.picture, QStringLiteral("CreateImage"), QStringLiteral("img_DriveMedium.png"));
    auto* labels = zeroGrid();
    for (int i = 0; i < 3; ++i) {
        d.captions[i] = new QLabel;
        d.captions[i]->setFont(imagingFont("Segoe UI SemiBold", 9));
        d.values[i] = new QLabel;
        d.values[i]->setFont(imagingFont("Segoe UI", 9));
        // A fixed width gives setImagingValueText() a dependable limit to elide against: width()
        // does not depend on the text shown.
        d.values[i]->setFixedWidth(ui::scaled(380));
        for (QLabel* l : {d.captions[i], d.values[i]}) {
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setLabelColours(l, QColor(70, 70, 70), QColor(120, 120, 120));
        }
        // Texts go in even rows and gaps in odd ones: i = 2 fills row 4 and leaves row 5 as a gap.
        // Columns 1 and 3 are spacers, too.
        labels->addWidget(d.captions[i], 2 * i, 0);
        labels->addWidget(d.values[i], 2 * i, 2);
        labels->setRowMinimumHeight(2 * i + 1, ui::scaled(5));
    }
    labels->setColumnMinimumWidth(1, ui::scaled(10));
    labels->setColumnMinimumWidth(3, ui::scaled(10));
    auto* box = marginGrid(ui::scaled(20), ui::scaled(30), ui::scaled(20), ui::scaled(30));
    box->addWidget(d.picture, 0, 0);
    box->addLayout(labels, 0, 1);
    // The empty third column absorbs the spare width, so the picture and the labels stay together
    // at the left.
    box->setColumnStretch(2, 1);
    d.frame->setLayout(box);
    return d;
}

// Measures with the label's present font and width, so both must be set before the call. The text
// is not elided again later; after a change of either, call this with the whole text again. On a
// label 380 pixels wide, a text of exactly 380 is shown whole and one of 381 is cut.
void setImagingValueText(QLabel* label, const QString& text)
{
    const QFontMetrics metrics(label->font());
    const int width = label->width();
    if (metrics.horizontalAdvance(text) <= width) {
        label->setText(text);
        // Clears the hint a longer text may have left from an earlier call.
        label->setToolTip(QString());
        return;
    }
    label->setToolTip(text);
    label->setText(metrics.elidedText(text, Qt::ElideRight, width));
}

QString imageTypeTextOf(std::uint8_t kind)
{
    // The texts of the trailer's kinds and of the readers' notices
    // (core/image_trailer.cpp), for the translation catalogue.
    [[maybe_unused]] static constexpr const char* kTrailerTexts[] = {
        QT_TRANSLATE_NOOP("ImageTrailer", "Physical Disk Image "),
        QT_TRANSLATE_NOOP("ImageTrailer", "Local Disk Image "),
        QT_TRANSLATE_NOOP("ImageTrailer", "CD Image "),
        QT_TRANSLATE_NOOP("ImageTrailer", "Removable Disk Image "),
        QT_TRANSLATE_NOOP("ImageTrailer", "Undefined Image Format"),
        QT_TRANSLATE_NOOP("ImageTrailer", "Image is not created by Quorvex Data Recovery"),
    };
    // The catalogue is searched by the exact source text, so the trailing spaces in the listed
    // strings count. An empty text skips the lookup and gives an empty string.
    const char* text = imageTypeText(kind);
    return *text ? QCoreApplication::translate("ImageTrailer", text) : QString();
}

QLabel* makeImagingLine()
{
    auto* line = new QLabel;
    line->setScaledContents(true);
    line->setFixedHeight(1);
    ui::setSetPixmap(line, QStringLiteral("Resources"), QStringLiteral("img_Line.png"));
    return line;
}

// Hidden columns still hold text: FindImageRow() recognises an image's row by columns 3 and 4, so
// their positions must not change. The six columns also match the texts that
// pages::ListImagePartitions() writes into each child row.
QTreeWidget* makeImageTree()
{
    auto* tree = new QTreeWidget;
    tree->setColumnCount(6);
    for (int column : {1, 3, 4, 5})
        tree->setColumnHidden(column, true);
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->setAutoFillBackground(true);
    tree->setAlternatingRowColors(true);
    // Eliding in the middle keeps both the start and the end of a long name readable.
    tree->setTextElideMode(Qt::ElideMiddle);
    tree->setRootIsDecorated(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->header()->resizeSection(0, 450);
    tree->header()->resizeSection(2, 50);
    QTreeWidgetItem* header = tree->headerItem();
    header->setFont(0, imagingFont("Segoe UI SemiBold", 10));
    header->setFont(2, imagingFont("Segoe UI SemiBold", 10));
    header->setTextAlignment(2, Qt::AlignCenter);
    tree->setStyleSheet(SearchLostPartition::treeStyleSheet());
    return tree;
}

} // namespace pages
