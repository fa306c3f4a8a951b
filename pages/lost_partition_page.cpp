/*
 * Builds the page where a user picks a drive, searches it for lost partitions, and picks a found
 * partition to scan. The constructor registers the page in the global application object, lets the
 * Create methods build panes as separate grid layouts, then has assemblePage join them in the
 * frame's outer layout. Texts and language-dependent sizes are applied in one pass by
 * retranslatePage, which therefore needs the widgets of all panes to exist. The two headings are
 * kept as kind numbers, and drive rows keep their kind in hidden columns, so the pass can be
 * repeated in another language without losing the page's state. Pixel sizes mostly go through
 * ui::scaled, and language-dependent ones come from the tables at the top.
 */
#include "pages/lost_partition_page.h"

#include "core/global_app.h"
#include "widgets/dialog_parts.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

// The values are matched to the fields of PageSpec by position. Several neighbours are plain
// booleans, so swapping two of them still compiles but changes which feature is switched.
const pages::PageSpec kLostPartitionSpec{
    "SearchLostPartitionWindow",
    true,    // Back and Home
    true,    // Resume Recovery
    false,   // Save Scan enabled only once a search has results
    false,   // the common animation step
    276,
    306,
    GlobalApp::KeepLostPartition,
    "topic-3",
    false,   // the laboratory button keeps its picture
    true,    // Close closes the window; closeEvent asks and ends the program
};

// Picture area for the images specific to this page. Lines, arrows and check boxes come from the
// "Resources" area instead.
const QString kArea = QStringLiteral("SearchLostVolume");

// Sizes by UI language, in the order English, German, French, Italian,
// Spanish, Japanese, Chinese.
struct LanguageWidths {
    // The tables below fill these by position, so the order must stay as it is. In
    // kSearchButtonWidth{55, 55, 94, ...} the third number, 94, is the French width.
    int english, german, french, italian, spanish, japanese, chinese;
    int of(ui::Language lang) const
    {
        // English leaves the switch and shares the final return with any value not listed, so the
        // function yields a usable size in every case. Without a default label, compiler warnings
        // can point out a language added to the enum but not handled here.
        switch (lang) {
        case ui::Language::German: return german;
        case ui::Language::French: return french;
        case ui::Language::Italian: return italian;
        case ui::Language::Spanish: return spanish;
        case ui::Language::Japanese: return japanese;
        case ui::Language::Chinese: return chinese;
        case ui::Language::English: break;
        }
        return english;
    }
};

// The numbers in these tables are unscaled; the code that reads them passes them through
// ui::scaled exactly once.
constexpr LanguageWidths kSearchButtonWidth{55, 55, 94, 60, 55, 56, 55};
constexpr LanguageWidths kDeepScanButtonWidth{82, 90, 154, 110, 150, 110, 82};
// These are heights, although they use the same table type as the widths.
constexpr LanguageWidths kHeadingHeight{50, 60, 60, 60, 60, 50, 50};
// German takes 180 so that "Datenträger-Nr." in the last column is not cut off.
constexpr LanguageWidths kDiskColumn0{220, 180, 210, 220, 200, 220, 220};
constexpr LanguageWidths kDiskColumn2{100, 115, 115, 100, 115, 100, 100};
// German takes 100 so that "Bezeichnung" is not cut off.
constexpr LanguageWidths kFoundColumn2{70, 100, 70, 70, 70, 70, 70};
// German takes 90 so that "Dateisystem" is not cut off.
constexpr LanguageWidths kFoundColumn5{80, 90, 110, 80, 115, 80, 80};
constexpr LanguageWidths kHintWidth{400, 400, 400, 400, 400, 420, 400};

// Looks the language up on each call and stores nothing, so a size taken from here goes stale when
// the language changes. ApplyLanguageGeometry reads the tables again for that reason.
int languageValue(const LanguageWidths& table)
{
    return table.of(ui::tableLanguage());
}

// Starts from the label's own palette so that its other roles keep their colours.
void setTextPalette(QLabel* label, const QColor& normal, const QColor& disabled)
{
    QPalette pal = label->palette();
    // Active and Inactive get the same colour, so the text does not change when the window loses
    // focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, normal);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    label->setPalette(pal);
}

void setDarkTextPalette(QLabel* label)
{
    setTextPalette(label, QColor(10, 10, 10), QColor(118, 116, 108));
}

// The family name is read as Latin-1, so it has to be a zero-terminated string without characters
// outside that set.
QFont pageFont(const char* family, int points)
{
    return ui::uiFont(QLatin1String(family), points);
}

// Margins are taken as final pixels. Callers scale them first where they should follow the screen
// scaling.
QGridLayout* grid(int left, int top, int right, int bottom)
{
    auto* g = pages::zeroGrid();
    g->setContentsMargins(left, top, right, bottom);
    return g;
}

// A pane of the right column: 30 pixels in from the left, 40 from the right
// and 20 below the pane above it.
QGridLayout* paneGrid()
{
    return grid(ui::scaled(30), ui::scaled(20), ui::scaled(40), 0);
}

// Search and Deep Scan: black text on the page, grey when disabled.
QPushButton* flatTextButton()
{
    // Created without a parent, like the other widgets of this page. Qt assigns one when the
    // layout holding the button becomes part of a widget's layout.
    auto* b = new QPushButton;
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(pageFont("Segoe UI", 12));
    // The rules for the states have equal weight, so for a given property the later matching one
    // wins; the grey of the disabled state must stay after the plain black rule. The last rule
    // removes the border while the button is pressed.
    b->setStyleSheet(QStringLiteral("QPushButton{color:#000000}QPushButton:hover {color:#000000}"
                                    "QPushButton:pressed {color:#000000}QPushButton:disabled {color:#5e5e5e}"
                                    "QPushButton:pressed{border:none;}"));
    return b;
}

// Scan: white text on the button picture, its own picture when disabled.
QString scanButtonStyle()
{
    const QString n = ui::imagePath(kArea, QStringLiteral("img_LostVolumeScan.png"));
    // Without a picture the style sheet stays empty as a whole, so the button keeps its default
    // look rather than getting white text with no picture behind it.
    if (n.isEmpty())
        return {};
    const QString d = ui::imagePath(kArea, QStringLiteral("img_LostVolumeScanDisable.png"));
    // arg replaces every occurrence of a marker, so %1 gives the normal, hover and pressed states
    // the same picture and only the disabled state differs.
    return QStringLiteral("QPushButton{border-image: url(%1);color:#ffffff}QPushButton:hover { border-image: url(%1);"
                          "color:#ffffff}QPushButton:pressed { border-image: url(%1);color:#ffffff}"
                          "QPushButton:disabled { border-image: url(%2);color:#ffffff}")
        .arg(n, d);
}

// Settings shared by both trees. The tree needs at least five columns, because columns up to 4 are
// formatted here; the callers pass 8 and 7.
void setUpTree(QTreeWidget* tree, int columns)
{
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->setAutoFillBackground(true);
    tree->setFrameShape(QFrame::StyledPanel);
    tree->setFrameShadow(QFrame::Plain);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAlternatingRowColors(true);
    tree->setColumnCount(columns);
    tree->setStyleSheet(SearchLostPartition::treeStyleSheet());
    QTreeWidgetItem* header = tree->headerItem();
    // Column 1 is left out because both callers hide it. Columns from 5 on keep the default header
    // font and alignment.
    for (int column : {0, 2, 3, 4})
        header->setFont(column, pageFont("Segoe UI", 9));
    for (int column : {2, 3, 4})
        header->setTextAlignment(column, Qt::AlignCenter);
}

// The grid cell of a tree: at least 100 pixels high, taking the pane's height.
QGridLayout* treeCell(QTreeWidget* tree)
{
    auto* cell = pages::zeroGrid();
    cell->addWidget(tree, 0, 0);
    cell->setRowStretch(0, 1);
    cell->setRowMinimumHeight(0, ui::scaled(100));
    cell->setColumnStretch(0, 0);
    return cell;
}

// Takes an unscaled width and scales it here, so callers must not scale it themselves.
void setColumnWidth(QTreeWidget* tree, int column, int width96)
{
    tree->header()->resizeSection(column, ui::scaled(width96));
}

} // namespace

// The Create methods do not depend on each other, but all must run before assemblePage, which uses
// the layouts they store and fills in texts on their widgets. finishFrame comes after the page is
// complete.
SearchLostPartition::SearchLostPartition(QWidget* parent) : PageFrame(kLostPartitionSpec, parent)
{
    GlobalApp& app = GlobalAppInstance();
    // A new page starts with both scan flags cleared, whatever a previous page left in them.
    app.scan.LostPartitionScanSaved = 0;
    app.scan.LostPartitionResultsLoaded = 0;
    app.pages.LostPartitionInstance = this;
    app.pages.LostPartitionPage.set(this);

    buildFrame();
    TitleTextLabel->setText(tr("Quorvex Marlune for Data Recovery"));
    CreateScanButtonLayout();
    CreateLeftSearchLostVolumeLayout();
    CreatePageHeadingLayout();
    CreateDiskLayout();
    CreateFoundVolumeLayout();
    CreateProgressLayout();
    assemblePage();
    finishFrame();
}

// Each global entry is cleared only if it still refers to this page. If page B was created while
// page A existed, the entries refer to B, and destroying A must leave them alone.
SearchLostPartition::~SearchLostPartition()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.LostPartitionInstance == this)
        app.pages.LostPartitionInstance = nullptr;
    if (app.pages.LostPartitionPage.get() == this)
        app.pages.LostPartitionPage.reset();
}

QString SearchLostPartition::pageWindowTitle() const
{
    return tr("Quorvex Data Recovery");
}

std::vector<pages::PageFrame::StripEntry>
SearchLostPartition::makeStripTimetable(const std::vector<QWidget*>& items) const
{
    // Opening: one item per tick pair, left to right. Closing: right to left
    // from the third pair on; the first separator goes with Back at the last
    // pair before the progress reaches 1.
    std::vector<StripEntry> table = PageFrame::makeStripTimetable(items);
    // Caps the closing time at 12 and leaves smaller values unchanged: 14 becomes 12, while 9
    // stays 9. Opening times are not touched.
    for (StripEntry& e : table)
        e.closeAt = std::min(e.closeAt, 12);
    return table;
}

// Joins up to four parts: header, check boxes, scroll bars and selected rows. The first two need
// pictures and are skipped when there is no image set folder; the last two are added regardless.
QString SearchLostPartition::treeStyleSheet()
{
    QString style;
    const QString res = QStringLiteral("Resources");
    const QString set = ui::imageSetFolder();
    if (!set.isEmpty()) {
        // The header height follows the image set: 20 pixels for "96-DPI", 25 for "120-DPI" and 30
        // for any other non-empty folder name.
        const int height = set == QLatin1String("96-DPI") ? 20 : set == QLatin1String("120-DPI") ? 25 : 30;
        // The first arg call fills %1 and %2 together with the arrow paths. The second then fills
        // the lowest marker left, %3, with the height.
        style += QStringLiteral("QHeaderView::down-arrow { image: url(%1); }QHeaderView::up-arrow { image: url(%2);}"
                                "QHeaderView::section{border: 1px;height: %3px; margin: 1px;"
                                "background:rgb(255,255,255);bold}")
                     .arg(ui::imagePath(res, QStringLiteral("img_down_arrow.png")),
                          ui::imagePath(res, QStringLiteral("img_up_arrow.png")))
                     .arg(height);
        // All three paths go into a single arg call, so a percent sign followed by a digit inside
        // one path is not mistaken for a marker of the next.
        style += QStringLiteral("QTreeView::indicator:checked {image: url(%1);}QTreeView::indicator:unchecked "
                                "{image: url(%2);}QTreeView::indicator:indeterminate {image: url(%3);}")
                     .arg(ui::imagePath(res, QStringLiteral("img_SelectCheckBox.png")),
                          ui::imagePath(res, QStringLiteral("img_UnSelectCheckBox.png")),
                          ui::imagePath(res, QStringLiteral("img_PartiallyCheckBox.png")));
    }
    style += BuildScrollBarStyleSheet(false);
    style += QStringLiteral("QTreeWidget::item:pressed,QTreeWidget::item:selected{background-color:#3399FF;}");
    return style;
}

// Builds the bar at the bottom: a one-pixel line above a row of 60 scaled pixels. In that row the
// empty column 0 takes the spare width and pushes Scan to the right, and the empty column 2 keeps
// it 20 scaled pixels off the edge.
void SearchLostPartition::CreateScanButtonLayout()
{
    scanButton = new QPushButton;
    scanButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    scanButton->setFont(pageFont("Segoe UI", 12));
    scanButton->setStyleSheet(scanButtonStyle());
    scanButton->setText(tr("Scan"));

    bottomLineLabel = new QLabel;
    bottomLineLabel->setFixedHeight(1);
    bottomLineLabel->setScaledContents(true);
    // The picture is stretched to the label's width. Ignoring the size hint horizontally keeps the
    // picture's own width from setting a minimum width for the bar. The vertical line in the left
    // pane does the same with the axes swapped.
    bottomLineLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ui::setSetPixmap(bottomLineLabel, QStringLiteral("Resources"), QStringLiteral("img_Line.png"));

    auto* lineGrid = pages::zeroGrid();
    lineGrid->addWidget(bottomLineLabel, 0, 0);
    auto* buttonGrid = pages::zeroGrid();
    buttonGrid->addWidget(scanButton, 0, 1);
    buttonGrid->setColumnStretch(0, 1);
    buttonGrid->setColumnMinimumWidth(2, ui::scaled(20));
    buttonGrid->setColumnStretch(2, 0);

    bottomBarLayout = pages::zeroGrid();
    bottomBarLayout->addLayout(lineGrid, 0, 0);
    bottomBarLayout->addLayout(buttonGrid, 1, 0);
    bottomBarLayout->setRowMinimumHeight(0, 1);
    bottomBarLayout->setRowMinimumHeight(1, ui::scaled(60));
    bottomBarLayout->setRowStretch(0, 0);
    bottomBarLayout->setRowStretch(1, 0);
}

void SearchLostPartition::CreateLeftSearchLostVolumeLayout()
{
    lostPartitionPixmapLabel = new QLabel;
    ui::setSetPixmap(lostPartitionPixmapLabel, kArea, QStringLiteral("img_LostVolumePixmap.png"));

    lostPartitionTitleLabel = new QLabel;
    lostPartitionTitleLabel->setAlignment(Qt::AlignCenter);
    // A long translation wraps within the column instead of widening it.
    lostPartitionTitleLabel->setWordWrap(true);
    // retranslatePage computes the title's height for this same 190, so the two numbers must
    // change together.
    lostPartitionTitleLabel->setFixedWidth(ui::scaled(190));
    lostPartitionTitleLabel->setFont(pageFont("Segoe UI Semibold", 16));
    setTextPalette(lostPartitionTitleLabel, QColor(70, 70, 70), QColor(120, 120, 120));

    instructionLabel = new QLabel;
    instructionLabel->setFixedWidth(ui::scaled(190));
    instructionLabel->setWordWrap(true);
    instructionLabel->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    instructionLabel->setFont(pageFont("Segoe UI", 10));
    setTextPalette(instructionLabel, QColor(70, 70, 70), QColor(120, 120, 120));

    verticalLineLabel = new QLabel;
    verticalLineLabel->setFixedWidth(1);
    verticalLineLabel->setScaledContents(true);
    verticalLineLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    ui::setSetPixmap(verticalLineLabel, QStringLiteral("Resources"), QStringLiteral("img_Vline.png"));

    // The side margins bring the text column to 20 + 190 + 20 = 230 pixels at a scale of 1,
    // provided the picture is no wider than the labels.
    auto* textGrid = grid(ui::scaled(20), 0, ui::scaled(20), 0);
    textGrid->addWidget(lostPartitionPixmapLabel, 0, 0, Qt::AlignCenter);
    textGrid->addWidget(lostPartitionTitleLabel, 1, 0);
    textGrid->addWidget(instructionLabel, 2, 0);
    textGrid->setRowMinimumHeight(1, ui::scaled(50));
    // The instruction row takes the spare height, which keeps the picture and title at the top.
    textGrid->setRowStretch(2, 1);

    auto* lineGrid = grid(0, 0, 10, 0);
    lineGrid->addWidget(verticalLineLabel, 0, 0);

    leftPaneLayout = pages::zeroGrid();
    leftPaneLayout->addLayout(textGrid, 0, 0);
    leftPaneLayout->addLayout(lineGrid, 0, 1);
}

void SearchLostPartition::CreatePageHeadingLayout()
{
    pageHeadingLabel = new QLabel;
    pageHeadingLabel->setAlignment(Qt::AlignCenter);
    pageHeadingLabel->setFont(pageFont("Segoe UI", 18));
    setTextPalette(pageHeadingLabel, QColor(0, 0, 0), QColor(120, 120, 120));
    pageHeadingLabel->setFixedHeight(ui::scaled(languageValue(kHeadingHeight)));
    // ShowPageHeading reads the kind, so it has to be set before the call.
    pageHeadingKind = 1;
    ShowPageHeading();

    pageHeadingLayout = pages::zeroGrid();
    pageHeadingLayout->addWidget(pageHeadingLabel, 0, 0);
}

void SearchLostPartition::CreateDiskLayout()
{
    selectDriveLabel = new QLabel;
    selectDriveLabel->setFont(pageFont("Segoe UI Semibold", 10));
    setDarkTextPalette(selectDriveLabel);

    diskTree = new QTreeWidget;
    setUpTree(diskTree, 8);
    // Hidden columns still hold text. retranslatePage reads the drive kind from column 6 and the
    // virtual drive mark from column 7, so code that adds rows has to fill them.
    diskTree->setColumnHidden(1, true);
    diskTree->setColumnHidden(6, true);
    diskTree->setColumnHidden(7, true);
    // These widths are the same in every language. Columns 0 and 2 vary and are set by
    // ApplyLanguageGeometry.
    for (const auto& [column, width] : {std::pair{3, 80}, std::pair{4, 80}, std::pair{5, 50}})
        setColumnWidth(diskTree, column, width);

    searchIconLabel = new QLabel;
    searchIconLabel->setFixedSize(ui::scaled(17), ui::scaled(17));
    searchButton = flatTextButton();

    driveLabelLayout = pages::zeroGrid();
    driveLabelLayout->addWidget(selectDriveLabel, 0, 0);
    driveLabelLayout->setColumnStretch(0, 0);
    driveLabelLayout->setColumnStretch(1, 1);
    driveLabelLayout->setContentsMargins(0, 0, 0, 10);

    QGridLayout* treeGrid = treeCell(diskTree);

    auto* searchGrid = grid(0, ui::scaled(5), 0, 0);
    searchGrid->addWidget(searchIconLabel, 0, 1);
    searchGrid->addWidget(searchButton, 0, 2);
    // The empty first column takes the spare width, which moves the icon and the button to the
    // right edge of the tree.
    searchGrid->setColumnStretch(0, 1);
    searchGrid->setColumnStretch(1, 0);
    searchGrid->setColumnStretch(2, 0);

    diskPaneLayout = paneGrid();
    diskPaneLayout->addLayout(driveLabelLayout, 0, 0);
    diskPaneLayout->addLayout(treeGrid, 1, 0);
    diskPaneLayout->addLayout(searchGrid, 2, 0);
    diskPaneLayout->setRowStretch(0, 0);
    diskPaneLayout->setRowStretch(1, 1);
    diskPaneLayout->setRowStretch(2, 0);

    SetSearchButtonSize();
    ShowSearchIcon();
}

void SearchLostPartition::CreateFoundVolumeLayout()
{
    selectPartitionLabel = new QLabel;
    selectPartitionLabel->setFont(pageFont("Segoe UI Semibold", 10));
    setDarkTextPalette(selectPartitionLabel);
    // Only the kind is stored here; the text appears when assemblePage calls retranslatePage.
    partitionHeadingKind = 1;

    foundVolumeTree = new QTreeWidget;
    setUpTree(foundVolumeTree, 7);
    foundVolumeTree->setColumnHidden(1, true);
    // Columns 2 and 5 are missing here because their widths depend on the language and are set by
    // ApplyLanguageGeometry.
    for (const auto& [column, width] : {std::pair{0, 130}, std::pair{3, 70}, std::pair{4, 80}, std::pair{6, 80}})
        setColumnWidth(foundVolumeTree, column, width);

    deepScanHintLabel = new QLabel;
    deepScanHintLabel->setWordWrap(true);
    deepScanHintLabel->setFont(pageFont("Segoe UI", 9));
    setDarkTextPalette(deepScanHintLabel);
    deepScanIconLabel = new QLabel;
    deepScanIconLabel->setFixedSize(ui::scaled(21), ui::scaled(21));
    deepScanButton = flatTextButton();

    partitionLabelLayout = pages::zeroGrid();
    partitionLabelLayout->addWidget(selectPartitionLabel, 0, 0);
    partitionLabelLayout->setColumnStretch(0, 0);
    partitionLabelLayout->setColumnStretch(1, 1);
    partitionLabelLayout->setContentsMargins(0, 0, 0, ui::scaled(10));

    QGridLayout* treeGrid = treeCell(foundVolumeTree);

    auto* deepGrid = pages::zeroGrid();
    // Row 0 stays empty and serves as the gap between the tree and the hint.
    deepGrid->setRowMinimumHeight(0, ui::scaled(5));
    deepGrid->setRowStretch(0, 0);
    deepGrid->addWidget(deepScanHintLabel, 1, 0);
    deepGrid->addWidget(deepScanIconLabel, 1, 2);
    deepGrid->addWidget(deepScanButton, 1, 3);
    // The empty column 1 absorbs the spare width, so the hint stays left and the icon and button
    // stay right.
    deepGrid->setColumnStretch(1, 1);

    foundVolumePaneLayout = paneGrid();
    foundVolumePaneLayout->addLayout(partitionLabelLayout, 0, 0);
    foundVolumePaneLayout->addLayout(treeGrid, 1, 0);
    foundVolumePaneLayout->addLayout(deepGrid, 2, 0);
    foundVolumePaneLayout->setRowStretch(0, 0);
    foundVolumePaneLayout->setRowStretch(1, 1);
    foundVolumePaneLayout->setRowStretch(2, 0);

    SetDeepScanButtonSize();
    // Deep Scan starts disabled. Its icon is a separate label that does not follow the button's
    // state, so its grey picture has to be chosen as well, and both must be switched together
    // later.
    deepScanButton->setEnabled(false);
    ShowDeepScanIconDisabled();
}

// Builds the progress line with its widgets hidden at the end. Hidden widgets take no room in a
// layout, and because they are hidden explicitly, showing the page does not reveal them; each has
// to be shown by its own call.
void SearchLostPartition::CreateProgressLayout()
{
    searchingLabel = new QLabel;
    searchingLabel->setFont(pageFont("Segoe UI", 9));
    setDarkTextPalette(searchingLabel);
    searchingLabel->setText(tr("Searching Selected Drive"));
    percentLabel = new QLabel;
    percentLabel->setFont(pageFont("Segoe UI", 9));
    setDarkTextPalette(percentLabel);
    setPercentText(0);

    searchProgressBar = new QProgressBar;
    searchProgressBar->setFixedHeight(ui::scaled(17));
    searchProgressBar->setRange(0, 100);
    searchProgressBar->setValue(60);
    searchProgressBar->setTextVisible(false);
    // A chunk one pixel wide without a margin makes the bar grow smoothly instead of in separate
    // blocks.
    searchProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;}"
        "QProgressBar::chunk:horizontal{background-color: rgb(1,169,26);margin-right: 0px;width: 1px}"));

    stopButton = new QPushButton;
    stopButton->setFixedSize(ui::scaled(17), ui::scaled(17));
    const QString stop = ui::imagePath(kArea, QStringLiteral("img_StopSearchVolume.png"));
    // An empty path leaves the button unstyled instead of producing a rule with an empty url.
    if (!stop.isEmpty())
        stopButton->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: "
                                                 "url(%1)}QPushButton:pressed { border-image: url(%1);}"
                                                 "QPushButton:disabled { border-image: url(%1);}")
                                      .arg(stop));

    auto* statusGrid = grid(0, 0, 0, ui::scaled(5));
    statusGrid->addWidget(searchingLabel, 0, 0);
    statusGrid->addWidget(percentLabel, 0, 2);
    statusGrid->setColumnStretch(1, 1);
    // Column 3 stays empty and reserves 25 scaled pixels. At a scale of 1 the row below uses 10
    // for spacing and 17 for the stop button, 27 together, so the percent text ends about where
    // the bar does.
    statusGrid->setColumnMinimumWidth(3, ui::scaled(25));
    statusGrid->setColumnStretch(3, 0);

    auto* barGrid = pages::zeroGrid();
    barGrid->setSpacing(10);
    barGrid->addWidget(searchProgressBar, 0, 0);
    barGrid->addWidget(stopButton, 0, 1);
    barGrid->setColumnStretch(0, 1);

    progressPaneLayout = paneGrid();
    progressPaneLayout->addLayout(statusGrid, 0, 0);
    progressPaneLayout->addLayout(barGrid, 1, 0);

    searchingLabel->hide();
    percentLabel->hide();
    searchProgressBar->hide();
    stopButton->hide();
}

// Stacks the right column as heading, disks, found partitions and progress, and sets the left pane
// beside it. It needs all the pane layouts to have been created.
void SearchLostPartition::assemblePage()
{
    rightColumnLayout = pages::zeroGrid();
    rightColumnLayout->addLayout(pageHeadingLayout, 0, 0);
    rightColumnLayout->addLayout(diskPaneLayout, 1, 0);
    // With an alignment set, the pane keeps its preferred height at the top of its cell instead of
    // being stretched to fill it.
    rightColumnLayout->addLayout(foundVolumePaneLayout, 2, 0, Qt::AlignTop);
    rightColumnLayout->addLayout(progressPaneLayout, 3, 0);
    // The last row takes what is left. It has no minimum height: with the
    // progress line shown, a fixed 50 pixels there would squeeze both trees
    // below their 100-pixel minimum in the fixed window.
    rightColumnLayout->setRowStretch(4, 1);

    bodyLayout = pages::zeroGrid();
    bodyLayout->addLayout(leftPaneLayout, 0, 0);
    bodyLayout->addLayout(rightColumnLayout, 0, 1);

    QGridLayout* page = outerLayout();
    page->addLayout(bodyLayout, 2, 0);
    // The empty row 3 takes the spare height and so holds the bottom bar down at the lower edge.
    page->setRowStretch(3, 1);
    page->addLayout(bottomBarLayout, 4, 0);

    // Comes last because it writes to widgets of every pane, and the sizes it applies depend on
    // those texts.
    retranslatePage();
}

// The number and percent sign are joined outside the translated word, so 45 gives "45% " followed
// by the translation of "Completed". The value is shown as passed, without a range check.
void SearchLostPartition::setPercentText(int percent)
{
    percentLabel->setText(QString::number(percent) + QStringLiteral("% ") + tr("Completed"));
}

// Derives the text from the stored kind, so a language change repeats the current heading. To
// switch headings, set pageHeadingKind first and then call this.
void SearchLostPartition::ShowPageHeading()
{
    switch (pageHeadingKind) {
    case 1: pageHeadingLabel->setText(tr("Select Hard Drive to Search Lost Partition")); break;
    case 2: pageHeadingLabel->setText(tr("Select Image to Search Lost Partition")); break;
    case 3: pageHeadingLabel->setText(tr("Select RAID Disk to Search Lost Partition")); break;
    case 4: pageHeadingLabel->setText(tr("Searched Lost Partition History")); break;
    default: break;   // the text shown stays
    }
}

// Works like ShowPageHeading, with kinds 1 to 3; another value leaves the label's text as it is.
void SearchLostPartition::ShowPartitionHeading()
{
    switch (partitionHeadingKind) {
    case 1: selectPartitionLabel->setText(tr("Select Partition")); break;
    case 2: selectPartitionLabel->setText(tr("Searching Partitions")); break;
    case 3: selectPartitionLabel->setText(tr("Partitions Found")); break;
    default: break;
    }
}

// The width follows the language while the height stays at 32 scaled pixels. In French, 94 is used
// where English has 55.
void SearchLostPartition::SetSearchButtonSize()
{
    searchButton->setFixedSize(ui::scaled(languageValue(kSearchButtonWidth)), ui::scaled(32));
}

void SearchLostPartition::SetDeepScanButtonSize()
{
    deepScanButton->setFixedSize(ui::scaled(languageValue(kDeepScanButtonWidth)), ui::scaled(32));
}

// Reapplies the sizes that depend on the language. The header texts must already be in the new
// language, since the last steps measure them. The table widths have to be set before that
// widening, or they would undo it. In German, for example, column 0 of the disk tree starts at 180
// and is widened only afterwards if needed.
void SearchLostPartition::ApplyLanguageGeometry()
{
    pageHeadingLabel->setFixedHeight(ui::scaled(languageValue(kHeadingHeight)));
    setColumnWidth(diskTree, 0, languageValue(kDiskColumn0));
    setColumnWidth(diskTree, 2, languageValue(kDiskColumn2));
    setColumnWidth(foundVolumeTree, 2, languageValue(kFoundColumn2));
    SetSearchButtonSize();
    setColumnWidth(foundVolumeTree, 5, languageValue(kFoundColumn5));
    SetDeepScanButtonSize();
    deepScanHintLabel->setFixedSize(ui::scaled(languageValue(kHintWidth)), ui::scaled(36));
    ui::widenColumnsToHeaders(foundVolumeTree);
    // The widths above suit the fonts this page was laid out with; another
    // machine's font may need more for a heading, which the disk name takes.
    ui::widenColumnsToHeaders(diskTree, 0);
}

void SearchLostPartition::ShowSearchIcon()
{
    ui::setSetPixmap(searchIconLabel, kArea, QStringLiteral("img_SearchLostVolume.png"));
}

// Changes only the picture; the enabled state of the Search button has to be set separately.
void SearchLostPartition::ShowSearchIconDisabled()
{
    ui::setSetPixmap(searchIconLabel, kArea, QStringLiteral("img_SearchLostVolumeDisable.png"));
}

void SearchLostPartition::ShowDeepScanIcon()
{
    ui::setSetPixmap(deepScanIconLabel, kArea, QStringLiteral("img_LostVolumeDeepScan.png"));
}

void SearchLostPartition::ShowDeepScanIconDisabled()
{
    ui::setSetPixmap(deepScanIconLabel, kArea, QStringLiteral("img_LostVolumeDeepScanDisable.png"));
}

// The tabs and spaces that indent the headings stay outside tr, so translations hold the words
// alone. Columns 6 and 7 of the disk tree get no heading because they are hidden.
void SearchLostPartition::retranslateHeaders()
{
    QTreeWidgetItem* disk = diskTree->headerItem();
    disk->setText(0, QStringLiteral("\t\t") + tr("Physical Drive"));
    disk->setText(1, QStringLiteral("ID"));
    disk->setText(2, QStringLiteral("   ") + tr("Disk Make"));
    disk->setText(3, QStringLiteral("  ") + tr("Type"));
    disk->setText(4, QStringLiteral("  ") + tr("Size"));
    disk->setText(5, QStringLiteral("  ") + tr("Disk No"));

    QTreeWidgetItem* found = foundVolumeTree->headerItem();
    found->setText(0, QStringLiteral("\t\t") + tr("Partitions"));
    found->setText(1, QStringLiteral("ID"));
    found->setText(2, QStringLiteral("   ") + tr("Label"));
    found->setText(3, QStringLiteral("  ") + tr("Type"));
    found->setText(4, QStringLiteral("  ") + tr("Size"));
    found->setText(5, QStringLiteral("  ") + tr("File System"));
    found->setText(6, QStringLiteral("  ") + tr("Start Sector"));
    // A column is at least as wide as its header text in the language.
    ui::widenColumnsToHeaders(foundVolumeTree);
}

// Writes the page's texts in the current language and can be run repeatedly. Headers come early
// and ApplyLanguageGeometry last, because column widths are measured against the new headings.
void SearchLostPartition::retranslatePage()
{
    scanButton->setText(tr("Scan"));
    lostPartitionTitleLabel->setText(tr("Lost Partition"));
    // Must follow setText, as the height is computed from the new title wrapped at the label's
    // fixed width. A title that wraps to two lines thus gets room for both.
    lostPartitionTitleLabel->setMinimumHeight(lostPartitionTitleLabel->heightForWidth(ui::scaled(190)));
    selectDriveLabel->setText(tr("Select Drive"));
    retranslateHeaders();
    searchButton->setText(tr("Search"));
    instructionLabel->setText(tr("If the entire partition is missing, select the drive and click on 'Search'. ") +
                              tr("A list of partitions found will be listed under the 'Partitions' section. ") +
                              tr("If the desired drive does not appear, click on 'Deep Scan'. ") +
                              tr("After the desired partition is located, select it and click on 'Scan'. "));
    ShowPageHeading();
    ShowPartitionHeading();
    deepScanHintLabel->setText(tr("If you can't find the Partition above, please click on 'Deep Scan'"));
    deepScanButton->setText(tr("Deep Scan"));

    // The rows keep their kind in hidden columns; their kind texts follow
    // the language.
    for (QTreeWidgetItemIterator it(diskTree); *it; ++it) {
        QTreeWidgetItem* row = *it;
        // Text that is empty or not a number converts to 0, which matches no case, so such a row
        // keeps its type text.
        switch (row->text(6).toInt()) {
        case 1: row->setText(3, tr("Physical Drive")); break;
        case 2: row->setText(3, tr("Removable Drive")); break;
        case 3: row->setText(3, tr("Disk Image")); break;
        default: break;
        }
        // Only rows marked 1 have their make replaced by a translated text; the others keep the
        // make they were filled with.
        if (row->text(7).toInt() == 1)
            row->setText(2, tr("Virtual Drive"));
    }
    // Found rows carry no kind column. The iterator visits every row, nested ones included, and
    // writes the same label and type into each, replacing what was in columns 2 and 3.
    for (QTreeWidgetItemIterator it(foundVolumeTree); *it; ++it) {
        (*it)->setText(2, tr("Local Disk"));
        (*it)->setText(3, tr("FIXED"));
    }
    ApplyLanguageGeometry();
}
