/*
 * Makes the widgets of the results window's panes, gives them their texts, sizes and places, and
 * hands them out as raw pointers. The steps build on one another: buildFormButtons comes before
 * buildViews, which sets up the buttons it made, and both buildViews and buildRightPane come
 * before buildLeftPane, which puts their widgets into the left grid and the splitter.
 * buildHeaderCheckBox works on the file list, so it needs buildViews too. The views, their buttons
 * and the search box start hidden and wait for a caller to show them.
 */
#include "results/result_panes.h"

#include "results/file_list_columns.h"
#include "results/scan_bottom_bar.h"
#include "results/search_box.h"
#include "results/window_parts.h"
#include "widgets/custom_header.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/mac_splitter.h"
#include "widgets/release_later.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

namespace results {

namespace {

// Sizes are before scaling; buildViews scales the result. Only the width follows the language:
// German gets 80, a language without a case gets 70.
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

} // namespace

// Makes the bare buttons only. buildViews adds the Recover caption and the Deep Scan size, and
// uses both pointers without a null check.
void ResultPanes::buildFormButtons(QWidget* window)
{
    m_recoverButton = namedButton(window, QStringLiteral("RecoverButton"));
    m_recoverButton->setAutoDefault(false);
    m_recoverButton->setDefault(true);
    m_recoverButton->setMouseTracking(true);
    m_recoverButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    m_deepScanButton = namedButton(window, QStringLiteral("DeepScanButton"));
    m_deepScanButton->setFlat(true);
    m_deepScanButton->setDefault(true);
    m_deepScanButton->setCursor(Qt::PointingHandCursor);
    m_deepScanButton->setMouseTracking(true);
    m_deepScanButton->setText(QCoreApplication::translate("ScanResultWin", "Click here"));
}

void ResultPanes::buildViews(QWidget* window)
{
    // Context action, Recover and the deep-scan link button.
    m_recoverAction = new QAction(windowText(QT_TRANSLATE_NOOP("ScanResults", "&Recover...")), window);
    m_recoverButton->setText(windowText(QT_TRANSLATE_NOOP("ScanResults", "Recover")));
    m_recoverButton->hide();
    m_deepScanButton->setFixedSize(ui::scaled(deepScanButtonSize(ui::tableLanguage())));
    m_deepScanButton->setToolTip(ScanBottomBar::deepScanHint());
    m_deepScanButton->hide();
    buildLeftTree(window);
    buildFileList(window);
    buildStoredViews(window);
    buildViewButtons(window);
    m_mainSplitter = new MacSplitter;
    // A drag of the handle stops at a pane's minimum width instead of folding the pane away.
    m_mainSplitter->setChildrenCollapsible(false);
    // The status text of the bottom bar.
    m_statusLabel = new QLabel(window);
    // Captions and names from scanned media are shown as they are, never
    // read as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignVCenter);
}

// The left tree, with the label that covers it when the deleted list is
// empty.
void ResultPanes::buildLeftTree(QWidget* window)
{
    m_leftTree = new MyLeftTreeWidget(window);
    m_leftTree->setColumnCount(9);
    // setHeaderLabels adds columns if it gets too many labels but removes none, so six empty
    // labels leave the nine columns in place.
    m_leftTree->setHeaderLabels(QStringList(6, QString()));
    m_leftTree->setHeaderHidden(true);
    m_leftTree->header()->resizeSection(0, ui::scaled(700));
    m_leftTree->header()->resizeSection(1, ui::scaled(5));
    for (int c = 1; c < 9; ++c)
        m_leftTree->setColumnHidden(c, true);
    m_leftTree->setMinimumWidth(ui::scaled(255));
    m_leftTree->setFrameShape(QFrame::NoFrame);
    m_leftTree->setFrameShadow(QFrame::Plain);
    m_leftTree->setAutoFillBackground(true);
    m_leftTree->setTextElideMode(Qt::ElideMiddle);
    m_noDeletedDataLabel =
        new QLabel(windowText(QT_TRANSLATE_NOOP("ScanResults", "No deleted data found...")), m_leftTree);
    m_noDeletedDataLabel->setAlignment(Qt::AlignCenter);
    // The grid is installed on the tree itself, so the label follows the tree's size without any
    // resize code.
    ui::zeroGrid(m_leftTree)->addWidget(m_noDeletedDataLabel, 0, 0);
    m_noDeletedDataLabel->hide();
}

// The file list: seventeen columns, five of them shown.
void ResultPanes::buildFileList(QWidget* window)
{
    m_fileList = new MyRightTreeWidget(window);
    // The custom header goes in first: hidden columns and widths belong to the header view, so one
    // set later would start without them.
    m_fileList->setHeader(new CustomHeader(m_fileList));
    m_fileList->setColumnCount(17);
    const QString eleven(11, QLatin1Char(' '));
    const QString one(1, QLatin1Char(' '));
    // A label's place in the list is its column number: Size, the fifth, is column 4. The hidden
    // columns and the width table below rely on these numbers.
    m_fileList->setHeaderLabels(
        {eleven + windowText(QT_TRANSLATE_NOOP("ScanResults", "File Name")),
         one + windowText(QT_TRANSLATE_NOOP("ScanResults", "Type")), QStringLiteral("ID"),
         QStringLiteral("ParentID"), one + windowText(QT_TRANSLATE_NOOP("ScanResults", "Size")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved1")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved2")),
         one + windowText(QT_TRANSLATE_NOOP("ScanResults", "Creation Date")),
         one + windowText(QT_TRANSLATE_NOOP("ScanResults", "Modification Date")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved3")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved4")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved5")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Creation Date Data")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Modification Date Data")),
         windowText(QT_TRANSLATE_NOOP("ScanResults", "Reserved6")), QStringLiteral("FileSystemType"),
         QStringLiteral("Type")});
    for (int c : {2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16})
        m_fileList->setColumnHidden(c, true);
    // The name column is the one that narrows: its heading, like each name,
    // shows whole as its hover text.
    m_fileList->headerItem()->setToolTip(0, windowText(QT_TRANSLATE_NOOP("ScanResults", "File Name")));
    const struct {
        int column, width;
    } widths[] = {{0, 200}, {1, 50}, {4, 100}, {7, 100}, {8, 100}};
    // Filled in the order of the width table, not by column number: entry 2 is the scaled 100 of
    // column 4.
    FileListColumns::Widths tableWidths{};
    for (std::size_t i = 0; i < std::size(widths); ++i) {
        tableWidths[i] = ui::scaled(widths[i].width);
        m_fileList->header()->resizeSection(widths[i].column, tableWidths[i]);
    }
    m_fileList->header()->setStretchLastSection(true);
    // A wider window widens the cut columns, then the name column.
    new FileListColumns(m_fileList, tableWidths);
    for (int c = 0; c <= 14; ++c)
        m_fileList->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    m_fileList->setFrameShape(QFrame::Box);
    m_fileList->setFrameShadow(QFrame::Plain);
    m_fileList->setAutoFillBackground(true);
    m_fileList->setAlternatingRowColors(true);
    m_fileList->setTextElideMode(Qt::ElideMiddle);
    // The rows are a flat list: no branch column eats into the names.
    m_fileList->setRootIsDecorated(false);
    // Turning sorting on sorts at once by the header's current indicator, so the next call sets
    // name and ascending explicitly. Rows added later land at their sorted place.
    m_fileList->setSortingEnabled(true);
    m_fileList->sortByColumn(0, Qt::AscendingOrder);
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileList->hide();
}

// The stored views are never shown.
void ResultPanes::buildStoredViews(QWidget* window)
{
    m_storedTreeView = new QTreeWidget(window);
    m_storedTypeView = new QTreeWidget(window);
    m_storedDeletedView = new QTreeWidget(window);
    // They are children of the window outside any layout, so unhidden they would show over its top
    // left corner.
    for (QTreeWidget* t : {m_storedTreeView, m_storedTypeView, m_storedDeletedView})
        t->hide();
}

// View buttons, left-aligned in the order File Type, Tree View, Deleted List.
void ResultPanes::buildViewButtons(QWidget* window)
{
    m_viewButtonFrame = plainFrame(window);
    m_treeViewButton = namedButton(window, QStringLiteral("treeViewButton"));
    m_fileTypeButton = namedButton(window, QStringLiteral("fileTypeButton"));
    // Made with no parent: adding the inner grid to the frame's grid below makes m_viewButtonFrame
    // the parent of all three buttons.
    m_deletedListButton = namedButton(nullptr, QStringLiteral("deletedListButton"));
    m_treeViewButton->setText(windowText(QT_TRANSLATE_NOOP("ScanResults", "Tree View")));
    m_fileTypeButton->setText(windowText(QT_TRANSLATE_NOOP("ScanResults", "File Type")));
    m_deletedListButton->setText(windowText(QT_TRANSLATE_NOOP("ScanResults", "Deleted List")));
    auto* viewOuter = ui::zeroGrid(m_viewButtonFrame);
    auto* viewInner = ui::zeroGrid();
    viewInner->addWidget(m_fileTypeButton, 0, 0);
    viewInner->addWidget(m_treeViewButton, 0, 1);
    viewInner->addWidget(m_deletedListButton, 0, 2);
    // The empty fourth column takes the spare width, which keeps the buttons together at the left.
    viewInner->setColumnStretch(3, 1);
    viewOuter->addLayout(viewInner, 0, 0);
    for (QPushButton* b : {m_treeViewButton, m_fileTypeButton, m_deletedListButton}) {
        b->setCheckable(true);
        b->setFixedSize(ui::scaled(95), ui::scaled(37));
        b->hide();
    }
}

// Must run before buildLeftPane, which adds this pane to the splitter. The grid is also kept, so
// rightPaneLayout() gives the same one later.
QGridLayout* ResultPanes::buildRightPane(QWidget* window)
{
    m_rightPane = plainFrame(window);
    m_rightPane->setMinimumWidth(ui::scaled(500));
    m_rightPaneLayout = ui::zeroGrid(m_rightPane);
    return m_rightPaneLayout;
}

void ResultPanes::buildSearchBox(QWidget* window)
{
    m_searchBox = new CustomSearchWidget(window);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setFixedSize(ui::scaled(150), ui::scaled(21));
    m_searchBox->hide();
}

void ResultPanes::buildLeftPane(QWidget* window)
{
    m_leftPane = new QFrame(window);
    m_leftPane->setFrameShape(QFrame::NoFrame);
    m_leftPane->setMinimumWidth(ui::scaled(285));
    auto* grid = ui::zeroGrid(m_leftPane);
    grid->addWidget(m_viewButtonFrame, 0, 0);
    grid->addWidget(m_leftTree, 1, 0);
    grid->setRowStretch(1, 1);
    // The order of these two calls fixes the splitter indexes, left 0 and right 1, that the
    // stretch factors go by. The splitter also becomes the parent of both panes.
    m_mainSplitter->addWidget(m_leftPane);
    m_mainSplitter->addWidget(m_rightPane);
    // Factor 0 keeps the left pane's width when the window is resized; the right pane takes the
    // difference.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    // The casts give the braced list one element type; without them it mixes pointer types and
    // does not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_leftPane), static_cast<QWidget*>(m_leftTree),
                       static_cast<QWidget*>(m_treeViewButton), static_cast<QWidget*>(m_fileTypeButton),
                       static_cast<QWidget*>(m_deletedListButton)})
        w->hide();
}

void ResultPanes::buildDeletedListMask(QWidget* window)
{
    m_deletedListMask = new FileMask(window);
    m_deletedListMask->hide();
}

// An existing mask is returned as it is and `window` is ignored. A new one is remembered for later
// calls.
FileMask* ResultPanes::deletedListMaskOf(QWidget* window)
{
    if (!m_deletedListMask)
        m_deletedListMask = new FileMask(window);
    return m_deletedListMask;
}

// Gives the box out once per file list, so a caller that connects what it gets does not connect
// twice. The QPointer becomes null when the list's header is destroyed, and a new list can then
// get its box.
QCheckBox* ResultPanes::buildHeaderCheckBox()
{
    if (!m_fileList || m_headerCheckBox)
        return nullptr;
    QCheckBox* box = nullptr;
    if (auto* header = qobject_cast<CustomHeader*>(m_fileList->header())) {
        box = header->checkBox;
    } else {
        box = new HeaderSelectBox(m_fileList->header());
        box->setFocusPolicy(Qt::NoFocus);
        // Centred by size hints, which do not depend on the header being laid out. Hints of 24 and
        // 16 give y = 4; a box taller than the header would give a negative y, which becomes 0.
        box->move(ui::scaled(4),
                  std::max(0, (m_fileList->header()->sizeHint().height() - box->sizeHint().height()) / 2));
    }
    box->setObjectName(QStringLiteral("headerCheckBox"));
    box->setCheckState(Qt::Checked);
    m_headerCheckBox = box;
    return box;
}

QCheckBox* ResultPanes::headerCheckBox() const
{
    return m_headerCheckBox.data();
}

// The header check box is not listed: it goes with the file list's header, and its QPointer clears
// itself. The left pane comes after the tree, frame and buttons it contains.
void ResultPanes::release()
{
    ui::releaseAllLater(m_leftTree, m_fileList, m_statusLabel, m_searchBox, m_storedTreeView, m_storedTypeView,
                        m_storedDeletedView, m_treeViewButton, m_fileTypeButton, m_deletedListButton,
                        m_viewButtonFrame, m_leftPane);
}

// A snapshot of raw pointers that does not follow later changes, so it has to be fetched again
// after a build step or release.
ResultViews::Widgets ResultPanes::viewWidgets() const
{
    ResultViews::Widgets v;
    v.leftTree = m_leftTree;
    v.fileList = m_fileList;
    v.storedTreeView = m_storedTreeView;
    v.storedTypeView = m_storedTypeView;
    v.storedDeletedView = m_storedDeletedView;
    v.treeViewButton = m_treeViewButton;
    v.fileTypeButton = m_fileTypeButton;
    v.deletedListButton = m_deletedListButton;
    v.statusLabel = m_statusLabel;
    v.noDeletedDataLabel = m_noDeletedDataLabel;
    return v;
}

// A null view counts as empty, so this may be asked before the build and after release.
bool ResultPanes::hasStoredDeletedListView() const
{
    return m_storedDeletedView && m_storedDeletedView->topLevelItemCount() > 0;
}

} // namespace results
