// The results window's widgets, their arrangement in the two scan layouts,
// and the window's connections: every layout decision of the window is made
// in this file. Sizes are 96-DPI values scaled by the screen scale; the look
// of the widgets (pictures, style sheets, fonts, colours) is applied by
// ApplyStyles (scan_results_styles.cpp), the frame by
// scan_results_frame.cpp.
#include "results/scan_results.h"
#include "results/file_list_columns.h"
#include "results/search_box.h"
#include "results/document_browser.h"
#include "results/unreadable_ranges_dialog.h"

#include "core/global_app.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/mac_splitter.h"
#include "widgets/message_dialogs.h"
#include "widgets/custom_header.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/slide_switch.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Captions and names from scanned media are shown as they are, never
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* frame(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QPushButton* button(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

QGridLayout* zeroGrid(QWidget* parent = nullptr)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// The sizes that differ by language (96-DPI).
QSize deepScanButtonSize(ui::Language lang)
{
    switch (lang) {
    case ui::Language::German:
    case ui::Language::French: return {80, 32};
    case ui::Language::Spanish: return {100, 32};
    case ui::Language::Japanese: return {90, 32};
    default: return {70, 32};
    }
}

QSize scanInfoLabelSize(ui::Language lang)
{
    switch (lang) {
    case ui::Language::German: return {535, 60};
    case ui::Language::French:
    case ui::Language::Spanish:
    case ui::Language::Italian: return {550, 60};
    default: return {550, 40};
    }
}


} // namespace

// The builder steps, in order; later steps place widgets the earlier ones
// made (the bottom bar takes the form's two buttons, the central frame the
// bottom bar and the splitter, the graphs their frames). Each panel has its
// own builder below; the order of the steps is the order in which the
// window's children are created.
void ScanResults::BuildInterface()
{
    BuildForm();
    m_windowFrame.buildTitleBar(*this);
    m_windowFrame.buildToolBar(*this);
    scanMovie = new QMovie(this);
    scanMovie->setFileName(ui::imagePath(QStringLiteral("RecoverPage"), QStringLiteral("img_PreScan.gif")));
    BuildRecoverAndDeepScanButtons();
    BuildLeftTree();
    BuildFileList();
    BuildStoredViews();
    BuildViewButtons();
    mainSplitter = new MacSplitter;
    mainSplitter->setChildrenCollapsible(false);
    BuildBottomBar();
    BuildScanHeadingAndFrame();
    BuildRightPane();
    BuildLeftPane();
    BuildGraphs();
    progressDialog = new ProgressDlg(this);
    progressDialog->hide();
    deletedListMask = new FileMask(this);
    deletedListMask->hide();
    CreateStopDialogs();
    ApplyStyles();
    SetStartTexts();
    TakeNoFocus();
    CentreOnDesktop();
}

// The form: the window and its two buttons.
void ScanResults::BuildForm()
{
    setObjectName(QStringLiteral("ScanResultWin"));
    setMouseTracking(true);
    ui::fillBackground(this, QColor(255, 255, 255));
    RecoverButton = button(this, QStringLiteral("RecoverButton"));
    RecoverButton->setAutoDefault(false);
    RecoverButton->setDefault(true);
    RecoverButton->setMouseTracking(true);
    RecoverButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    DeepScanButton = button(this, QStringLiteral("DeepScanButton"));
    DeepScanButton->setFlat(true);
    DeepScanButton->setDefault(true);
    DeepScanButton->setCursor(Qt::PointingHandCursor);
    DeepScanButton->setMouseTracking(true);
    DeepScanButton->setText(QCoreApplication::translate("ScanResultWin", "Click here"));
}

// Context action, Recover and the deep-scan link button.
void ScanResults::BuildRecoverAndDeepScanButtons()
{
    recoverAction = new QAction(tr("&Recover..."), this);
    RecoverButton->setText(tr("Recover"));
    RecoverButton->hide();
    DeepScanButton->setFixedSize(ui::scaled(deepScanButtonSize(ui::tableLanguage())));
    DeepScanButton->setToolTip(results::ScanBottomBar::deepScanHint());
    DeepScanButton->hide();
}

// The left tree, with the label that covers it when the deleted list is
// empty.
void ScanResults::BuildLeftTree()
{
    leftTree = new MyLeftTreeWidget(this);
    leftTree->setColumnCount(9);
    leftTree->setHeaderLabels(QStringList(6, QString()));
    leftTree->setHeaderHidden(true);
    leftTree->header()->resizeSection(0, ui::scaled(700));
    leftTree->header()->resizeSection(1, ui::scaled(5));
    for (int c = 1; c < 9; ++c)
        leftTree->setColumnHidden(c, true);
    leftTree->setMinimumWidth(ui::scaled(255));
    leftTree->setFrameShape(QFrame::NoFrame);
    leftTree->setFrameShadow(QFrame::Plain);
    leftTree->setAutoFillBackground(true);
    leftTree->setTextElideMode(Qt::ElideMiddle);
    noDeletedDataLabel = new QLabel(tr("No deleted data found..."), leftTree);
    noDeletedDataLabel->setAlignment(Qt::AlignCenter);
    zeroGrid(leftTree)->addWidget(noDeletedDataLabel, 0, 0);
    noDeletedDataLabel->hide();
}

// The file list: seventeen columns, five of them shown.
void ScanResults::BuildFileList()
{
    fileList = new MyRightTreeWidget(this);
    fileList->setHeader(new CustomHeader(fileList));
    fileList->setColumnCount(17);
    const QString eleven(11, QLatin1Char(' '));
    const QString one(1, QLatin1Char(' '));
    fileList->setHeaderLabels({eleven + tr("File Name"), one + tr("Type"), QStringLiteral("ID"),
                               QStringLiteral("ParentID"), one + tr("Size"), tr("Reserved1"), tr("Reserved2"),
                               one + tr("Creation Date"), one + tr("Modification Date"), tr("Reserved3"),
                               tr("Reserved4"), tr("Reserved5"), tr("Creation Date Data"),
                               tr("Modification Date Data"), tr("Reserved6"), QStringLiteral("FileSystemType"),
                               QStringLiteral("Type")});
    for (int c : {2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16})
        fileList->setColumnHidden(c, true);
    // The name column is the one that narrows: its heading, like each name,
    // shows whole as its hover text.
    fileList->headerItem()->setToolTip(0, tr("File Name"));
    const struct {
        int column, width;
    } widths[] = {{0, 200}, {1, 50}, {4, 100}, {7, 100}, {8, 100}};
    FileListColumns::Widths tableWidths{};
    for (std::size_t i = 0; i < std::size(widths); ++i) {
        tableWidths[i] = ui::scaled(widths[i].width);
        fileList->header()->resizeSection(widths[i].column, tableWidths[i]);
    }
    fileList->header()->setStretchLastSection(true);
    // A wider window widens the cut columns, then the name column.
    new FileListColumns(fileList, tableWidths);
    for (int c = 0; c <= 14; ++c)
        fileList->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    fileList->setFrameShape(QFrame::Box);
    fileList->setFrameShadow(QFrame::Plain);
    fileList->setAutoFillBackground(true);
    fileList->setAlternatingRowColors(true);
    fileList->setTextElideMode(Qt::ElideMiddle);
    // The rows are a flat list: no branch column eats into the names.
    fileList->setRootIsDecorated(false);
    fileList->setSortingEnabled(true);
    fileList->sortByColumn(0, Qt::AscendingOrder);
    fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fileList->hide();
}

// The stored views are never shown.
void ScanResults::BuildStoredViews()
{
    storedTreeView = new QTreeWidget(this);
    storedTypeView = new QTreeWidget(this);
    storedDeletedView = new QTreeWidget(this);
    for (QTreeWidget* t : {storedTreeView, storedTypeView, storedDeletedView})
        t->hide();
}

// View buttons, left-aligned in the order File Type, Tree View, Deleted List.
void ScanResults::BuildViewButtons()
{
    viewButtonFrame = frame(this);
    treeViewButton = button(this, QStringLiteral("treeViewButton"));
    fileTypeButton = button(this, QStringLiteral("fileTypeButton"));
    deletedListButton = button(nullptr, QStringLiteral("deletedListButton"));
    treeViewButton->setText(tr("Tree View"));
    fileTypeButton->setText(tr("File Type"));
    deletedListButton->setText(tr("Deleted List"));
    auto* viewOuter = zeroGrid(viewButtonFrame);
    auto* viewInner = zeroGrid();
    viewInner->addWidget(fileTypeButton, 0, 0);
    viewInner->addWidget(treeViewButton, 0, 1);
    viewInner->addWidget(deletedListButton, 0, 2);
    viewInner->setColumnStretch(3, 1);
    viewOuter->addLayout(viewInner, 0, 0);
    for (QPushButton* b : {treeViewButton, fileTypeButton, deletedListButton}) {
        b->setCheckable(true);
        b->setFixedSize(ui::scaled(95), ui::scaled(37));
        b->hide();
    }
}

// Bottom bar: the status line over the bar with the status text, the
// deep-scan hint, Stop and Recover.
void ScanResults::BuildBottomBar()
{
    statusLabel = plainLabel(this);
    statusLabel->setWordWrap(true);
    statusLabel->setAlignment(Qt::AlignVCenter);
    m_bottomBar.build(this, statusLabel, DeepScanButton, RecoverButton);
}

// Right pane: the preview bar, the preview area, the pane line, the scan
// information, the progress panel and the file list, top to bottom.
void ScanResults::BuildRightPane()
{
    rightPane = frame(this);
    rightPane->setMinimumWidth(ui::scaled(500));
    rightPaneLayout = zeroGrid(rightPane);

    BuildPreviewBar();
    BuildPreviewArea();
    QGridLayout* lineRow = BuildPanelLine();
    QGridLayout* scanInfoLayout = BuildScanInfo();
    BuildProgressPanel();

    rightPaneLayout->addWidget(m_previewPane.bar(), 0, 0);
    rightPaneLayout->addWidget(m_previewPane.frame(), 2, 0);
    rightPaneLayout->addLayout(lineRow, 3, 0);
    rightPaneLayout->setRowStretch(4, 1);
    rightPaneLayout->addLayout(scanInfoLayout, 5, 0);
    rightPaneLayout->addWidget(m_progressPanel.frame(), 6, 0);
    rightPaneLayout->setRowStretch(7, 1);
    rightPaneLayout->addWidget(fileList, 8, 0);
}

// The preview switch with its caption, and the search box.
void ScanResults::BuildPreviewBar()
{
    searchBox = new CustomSearchWidget(this);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setFixedSize(ui::scaled(150), ui::scaled(21));
    searchBox->hide();
    m_previewPane.buildBar(this, searchBox);
}

// The preview area: the click-to-preview picture, the media area, the
// document browser and the PDF pages with their navigation; one of them is
// shown at a time.
void ScanResults::BuildPreviewArea()
{
    m_previewPane.buildArea(this);
    connect(m_previewPane.pdfPreviousButton(), &QPushButton::clicked, this, &ScanResults::ShowPDFPreviousPage);
    connect(m_previewPane.pdfNextButton(), &QPushButton::clicked, this, &ScanResults::ShowPDFNextPage);
}

// The line under the preview area, in a row of its own.
QGridLayout* ScanResults::BuildPanelLine()
{
    panelLineLabel = new QLabel;
    panelLineLabel->setFixedHeight(1);
    panelLineLabel->setScaledContents(true);
    panelLineLabel->hide();
    auto* lineRow = zeroGrid();
    lineRow->addWidget(panelLineLabel, 0, 0);
    lineRow->setColumnStretch(0, 1);
    return lineRow;
}

// The scan information text, centred between two stretching margins.
QGridLayout* ScanResults::BuildScanInfo()
{
    scanInfoLabel = new QLabel;
    scanInfoLabel->setTextFormat(Qt::RichText);
    scanInfoLabel->setWordWrap(true);
    scanInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scanInfoLabel->setFixedSize(ui::scaled(scanInfoLabelSize(ui::tableLanguage())));
    auto* scanInfoLayout = zeroGrid();
    scanInfoLayout->setRowMinimumHeight(0, 5);
    scanInfoLayout->addWidget(scanInfoLabel, 1, 1);
    for (int c : {0, 2}) {
        scanInfoLayout->setColumnMinimumWidth(c, ui::scaled(20));
        scanInfoLayout->setColumnStretch(c, 1);
    }
    return scanInfoLayout;
}

// The progress panel, with the phase a scan starts in.
void ScanResults::BuildProgressPanel()
{
    m_progressPanel.build(this);
    GlobalAppInstance().scan.PhaseText = tr("Phase 1 of 1");
    m_scanControl->progress.phaseText = GlobalAppInstance().scan.PhaseText;
    m_progressPanel.phaseLabel()->setText(m_scanControl->progress.phaseText);
}

// Graphs: each covers its frame.
void ScanResults::BuildGraphs()
{
    m_progressPanel.buildGraphs();
    GlobalAppInstance().ui.GraphMode = 2;
}

// The scan information and status texts a scan starts with.
void ScanResults::SetStartTexts()
{
    SetScanInfoText(tr("Software is looking for your recoverable files."),
                    tr("This may take some time depending on the size and condition of your storage media."));
    SetElidedText(m_progressPanel.scanningStatusValue(), tr("Scanning under progress, please wait..."));
    SetElidedText(m_progressPanel.filesFoundValue(), tr("Scanning for files & folders..."));
    m_progressPanel.timeElapsedValue()->setText(tr("Calculating..."));
    m_progressPanel.timeLeftValue()->setText(tr("Calculating..."));
}

// No control takes the keyboard focus, but the search box's text field: a
// click into it must let the user type.
void ScanResults::TakeNoFocus()
{
    for (QWidget* w : findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    if (CustomSearchWidget* box = searchWidget())
        box->lineEdit->setFocusPolicy(Qt::ClickFocus);
}

// Centred on the desktop, 25 pixels higher.
void ScanResults::CentreOnDesktop()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move((desk.width() - width()) / 2, (desk.height() - height()) / 2 - 25);
    }
}

void ScanResults::CreateStopDialogs()
{
    resumeNotPossibleDialog = new ExtendedMessageDlg(this);
    writeMessage(resumeNotPossibleDialog->textEdit, tr("Scan cannot be resumed from the current stage."),
                 tr("Do you wish to abort the scan?"), 1);
    resumeNotPossibleDialog->hide();
}

void ScanResults::ApplyScanLayout(bool preview)
{
    GlobalApp& app = GlobalAppInstance();
    for (QWidget* w : {static_cast<QWidget*>(leftPane), static_cast<QWidget*>(leftTree),
                       static_cast<QWidget*>(treeViewButton), static_cast<QWidget*>(fileTypeButton),
                       static_cast<QWidget*>(deletedListButton), static_cast<QWidget*>(m_previewPane.frame()),
                       static_cast<QWidget*>(panelLineLabel)})
        w->setVisible(preview);
    m_previewPane.bar()->show();
    const bool longTexts = app.ui.UiLanguage[0] || app.ui.UiLanguage[1] || app.ui.UiLanguage[2] || app.ui.UiLanguage[3];
    m_progressPanel.arrange(preview, longTexts);
    lookingForHeading->setVisible(!preview);
    m_previewPane.arrangeBar(preview);
    m_previewPane.showSwitchSide(preview);
    m_previewPane.previewSwitch()->setValue(preview ? 100 : 0);
    app.ui.PreviewSwitchOn = preview ? 1 : 0;
}

void ScanResults::ConnectSignals()
{
    connect(DeepScanButton, &QPushButton::clicked, this, &ScanResults::OnDeepScan);
    connect(m_bottomBar.stopButton(), &QPushButton::clicked, m_scanControl.get(), &results::ScanControl::askToStop);
    RecoverButton->setEnabled(false);
    // The workers report to the scan control and its progress view.
    m_scanControl->view().setWidgets(ProgressWidgets());
    m_scanControl->connectWorkers();
    connect(this, &ScanResults::ShowSwitchToDeepScanMode, this, &ScanResults::OnSwitchToDeepScanMode);
    connect(this, &ScanResults::ShowSwitchToDeepScanModeClose, this, &ScanResults::OnSwitchToDeepScanModeClose);
    setRelayInterval(m_relayIntervalMs);
    ConnectResultViews();
    ConnectRecovery();
}
