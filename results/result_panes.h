// The widgets of the results window's result arrangement: the left pane
// with the view buttons (File Type, Tree View, Deleted List) over the left
// tree, the right pane that holds the preview, the scan arrangement and the
// file list, the splitter between them, the hidden copies of the three
// views, the file list's header check box, the search box, the status text,
// the "no deleted data" label, the deleted list's wait mask, and the form's
// Recover and Deep Scan buttons with the file list's Recover action.
//
// The window builds the panes step by step with its other widgets, so that
// its children are made in the order of its panels, and lets go of them
// with DeleteChildWidgets (release). The panes only make and place their
// widgets: the result views (result_view_control.h), the fills, marking and
// the window's styles work on them through the accessors. Before the build
// every pointer is null, and so is every one release let go of. The texts
// are the window's own ("ScanResults" context; "Click here" is the form's).
// GUI thread only.
#pragma once

#include "results/result_view_control.h"

#include <QPointer>

class FileMask;
class MyLeftTreeWidget;
class MyRightTreeWidget;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QWidget;

namespace results {

class ResultPanes {
public:
    ResultPanes() = default;
    ResultPanes(const ResultPanes&) = delete;
    ResultPanes& operator=(const ResultPanes&) = delete;

    // --- building, in the window's order ----------------------------------
    // The form's Recover and Deep Scan buttons (children of `window`).
    void buildFormButtons(QWidget* window);
    // The Recover action and the buttons' texts and sizes, the left tree
    // with its "no deleted data" label, the file list, the stored views,
    // the view buttons, the splitter and the status text.
    void buildViews(QWidget* window);
    // The right pane; the window fills the returned grid.
    QGridLayout* buildRightPane(QWidget* window);
    // The search box (the window places it in its preview bar).
    void buildSearchBox(QWidget* window);
    // The left pane (view buttons over the tree), and both panes in the
    // splitter; the tree and the view buttons start hidden.
    void buildLeftPane(QWidget* window);
    // The deleted list's wait mask, hidden.
    void buildDeletedListMask(QWidget* window);
    // The file list's select-all box on its header, checked; null when it
    // already exists or there is no file list (the window connects it).
    QCheckBox* buildHeaderCheckBox();
    // The wait mask, made as a child of `window` when there is none.
    FileMask* deletedListMaskOf(QWidget* window);

    // The tree, the file list, the stored views, the view buttons and their
    // frame, the status text, the search box and the left pane go (later,
    // as the window's others do) and are forgotten. The splitter, the right
    // pane, the form's buttons, the action and the mask stay until the
    // window goes.
    void release();

    // The widgets the result views work on.
    ResultViews::Widgets viewWidgets() const;

    QPushButton* recoverButton() const { return m_recoverButton; }
    QPushButton* deepScanButton() const { return m_deepScanButton; }
    QAction* recoverAction() const { return m_recoverAction; }
    MyLeftTreeWidget* leftTree() const { return m_leftTree; }
    MyRightTreeWidget* fileList() const { return m_fileList; }
    QTreeWidget* storedTreeView() const { return m_storedTreeView; }
    QTreeWidget* storedTypeView() const { return m_storedTypeView; }
    QTreeWidget* storedDeletedView() const { return m_storedDeletedView; }
    // True when the stored deleted list holds rows.
    bool hasStoredDeletedListView() const;
    QFrame* viewButtonFrame() const { return m_viewButtonFrame; }
    QPushButton* treeViewButton() const { return m_treeViewButton; }
    QPushButton* fileTypeButton() const { return m_fileTypeButton; }
    QPushButton* deletedListButton() const { return m_deletedListButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* noDeletedDataLabel() const { return m_noDeletedDataLabel; }
    QCheckBox* headerCheckBox() const;
    QWidget* searchBox() const { return m_searchBox; }
    QFrame* leftPane() const { return m_leftPane; }
    QFrame* rightPane() const { return m_rightPane; }
    QGridLayout* rightPaneLayout() const { return m_rightPaneLayout; }
    QSplitter* mainSplitter() const { return m_mainSplitter; }
    FileMask* deletedListMask() const { return m_deletedListMask; }

private:
    void buildLeftTree(QWidget* window);
    void buildFileList(QWidget* window);
    void buildStoredViews(QWidget* window);
    void buildViewButtons(QWidget* window);

    QPushButton* m_recoverButton = nullptr;
    QPushButton* m_deepScanButton = nullptr;
    QAction* m_recoverAction = nullptr;
    MyLeftTreeWidget* m_leftTree = nullptr;
    MyRightTreeWidget* m_fileList = nullptr;
    QTreeWidget* m_storedTreeView = nullptr;
    QTreeWidget* m_storedTypeView = nullptr;
    QTreeWidget* m_storedDeletedView = nullptr;
    QFrame* m_viewButtonFrame = nullptr;
    QPushButton* m_treeViewButton = nullptr;
    QPushButton* m_fileTypeButton = nullptr;
    QPushButton* m_deletedListButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_noDeletedDataLabel = nullptr;
    // A child of the file list's header: it goes with the list.
    QPointer<QCheckBox> m_headerCheckBox;
    QWidget* m_searchBox = nullptr;
    QFrame* m_leftPane = nullptr;
    QFrame* m_rightPane = nullptr;
    QGridLayout* m_rightPaneLayout = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    FileMask* m_deletedListMask = nullptr;
};

} // namespace results
