// The three views of the results window's left tree (folder tree, file
// type, deleted list): switching between them, the hidden copies that keep a
// view while another is shown, opening folders from the file list and from
// the tree, the lists shown at the end of a scan, the views' marked counters
// and the status line below them.
//
// Every left-tree item carries its entry or folder id in column 1, its
// parent id in column 2 ("0" for a top-level item), its mark text in column
// 5, the view it belongs to in column 6 ("1", "2", "3"), the file-type level
// in column 7 and its EntryFsCode in column 8.
//
// It owns no widget: the window hands it its current widgets, and what the
// views start elsewhere (the fills of the file list, the builders of the
// file-type view and the deleted list, marking, the tool bar) through
// Actions.
//
// Threads: every member function runs on the GUI thread.
#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <functional>

class FoundEntryStore;
class MyRightTreeWidget;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace results {

// Orders the children of every item of `tree` by name, without regard to
// case as the file list orders its rows (lower-cased, by UTF-16 units);
// equal names keep their order, and so do the top-level items (the roots).
void SortFolderTree(QTreeWidget* tree);

class ResultViews {
public:
    // The window's widgets the views work on; any may be null (not built,
    // or released).
    struct Widgets {
        QTreeWidget* leftTree = nullptr;
        MyRightTreeWidget* fileList = nullptr;
        // The hidden copies of the three views.
        QTreeWidget* storedTreeView = nullptr;
        QTreeWidget* storedTypeView = nullptr;
        QTreeWidget* storedDeletedView = nullptr;
        QPushButton* treeViewButton = nullptr;
        QPushButton* fileTypeButton = nullptr;
        QPushButton* deletedListButton = nullptr;
        QLabel* statusLabel = nullptr;
        QLabel* noDeletedDataLabel = nullptr;
    };

    // A view's marked counters as the store's marks give them.
    struct Counted {
        std::uint32_t folders = 0;
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
    };

    class Actions {
    public:
        virtual ~Actions() = default;
        virtual Widgets widgets() = 0;
        virtual FoundEntryStore& store() = 0;
        // The tree items of the scan's folder tree: forgotten before the
        // visible tree is emptied, and found by folder id (null for none).
        virtual void forgetTreeItems() = 0;
        virtual QTreeWidgetItem* treeItemOfFolder(std::uint32_t id) = 0;

        // The fills of the file list (see ListFill).
        virtual void fillTreeFolder(QTreeWidgetItem* item) = 0;
        virtual void fillDeletedFolder(std::uint32_t folderId) = 0;
        virtual void fillFolderContents(QTreeWidgetItem* item) = 0;
        virtual void fillRoot() = 0;
        virtual bool listFillRunning() const = 0;
        // Runs `f` when the running fill ends, at once when none runs.
        virtual void afterListFill(std::function<void()> f) = 0;
        // Empties the file list.
        virtual void discardRows() = 0;

        // The builders of the file-type view: the view's tree, and the
        // lists of its root, of a group and of a type folder (nothing
        // happens when none is installed).
        virtual void buildSourceTree() = 0;
        virtual void listTypeRoot(std::uint32_t id, std::uint8_t fsCode) = 0;
        virtual void listTypeGroup(std::uint32_t group, std::uint8_t fsCode) = 0;
        virtual void listTypeFolder(std::uint32_t typeFolder, std::uint8_t fsCode) = 0;
        // Whether something can build the deleted list, and the start of
        // its first build (it runs the deleted-files filter).
        virtual bool canBuildDeletedList() const = 0;
        virtual void startDeletedListBuild() = 0;

        // Marking and the search box.
        virtual void applyFolderBox(QTreeWidgetItem* item) = 0;
        virtual void updateHeaderCheckBox() = 0;
        virtual void clearSearchBox() = 0;
        // Publishes the shown view's marked counters (Recover and the status
        // line read them).
        virtual void publishMarkedCounters() = 0;
        // The status line of the shown view (the marking's, when it
        // installed one; otherwise `fallback` runs).
        virtual void updateStatusText(const std::function<void()>& fallback) = 0;
        // The marks of the current view recounted from the store (the
        // window keeps the count as its own).
        virtual Counted countMarkedEntries() = 0;
        // Keeps the counters of `view` (1, 2 or 3): what loadViewCounters
        // counted.
        virtual void storeViewCounters(int view, const Counted& counted) = 0;
        // The deleted list's files and bytes (its filter's totals).
        virtual Counted deletedTotals() const = 0;
        virtual void setDeletedTotals(std::uint32_t files, std::uint64_t bytes) = 0;

        // The tool bar taken for view work and given back (with the Recover
        // button).
        virtual void viewWorkStarted() = 0;
        virtual void viewWorkEnded() = 0;
        // The Recover button shown (the end of a scan with a result).
        virtual void showRecoverButton() = 0;
    };

    explicit ResultViews(Actions& actions);
    ResultViews(const ResultViews&) = delete;
    ResultViews& operator=(const ResultViews&) = delete;

    // --- switching views (refused, with the button's toggle undone, while
    //     a preview, a fill or a load runs) -------------------------------
    void showFolderTree();
    void showFileTypes();
    void showDeletedList();
    // Checks the button of `view` (1..3) and unchecks the others.
    void setViewButtons(int view);

    // --- stored copies ---------------------------------------------------
    void clearVisibleTree();
    void storeTreeView();
    void restoreTreeView();
    void storeTypeView();
    void restoreTypeView();
    void storeDeletedListView();
    void restoreDeletedListView();
    bool hasStoredTypeView() const;
    bool hasStoredDeletedListView() const;

    // --- opening folders -------------------------------------------------
    // Selects, expands and reveals the first tree item of `id`; the first
    // compares the id as a 64-bit number, the second as a 32-bit one.
    void selectTreeItemById(std::uint32_t id);
    void selectTreeItemByIntId(std::uint32_t id);
    // A folder row of the file list opened (double click).
    void openFolderContents(QTreeWidgetItem* row);
    // A tree item clicked: lists its content by its view.
    void showItem(QTreeWidgetItem* item);
    void showSelectedFolderContents();
    // The folder tree's item of a folder expanded and revealed.
    void expandTreeItem(std::uint32_t folderId);
    // Lists a file-type view item's content by its level (column 7).
    void listTypeViewItem(QTreeWidgetItem* item);
    // The first item expanded and selected, every other one collapsed.
    void expandOnlyTheFirstItem();
    // The list at the end of a scan: the root's content (a volume, an
    // optical source), else the first tree item's.
    void showScanEndList();
    // The end of a scan: the root's contents listed (or, with nothing
    // found, the tool bar given back), view 1. A scan of a folder location
    // opens at the folder instead: its item selected and expanded, its
    // contents listed.
    void showResultAtScanEnd();
    // The folder tree's item of the folder location the scan was started
    // on, found by the folder names from the volume's root down; null for
    // a scan of a whole source or a folder the tree does not hold.
    QTreeWidgetItem* locationFolderItem();

    // --- counters and texts ----------------------------------------------
    // The marked counters of the current view, recounted from the marks in
    // the store; folders are the scan's, the folder tree's items with a set
    // box (at most `folderCount`), whichever view is shown.
    void loadViewCounters(std::uint32_t folderCount);
    // The marked folders, files and bytes of `view` in `store`.
    static Counted countMarked(const FoundEntryStore& store, int view);
    // The status line: what is marked, or what was found when nothing is
    // (the deleted list's own totals unless `wholeScanTotals`).
    void writeStatus(bool wholeScanTotals);
    void showViewStatus(const QString& marked, const QString& found);
    // The scan's one folder count, the same in every view's found text:
    // the items of the folder tree (shown, or kept while another view is).
    std::uint64_t scanFolderCount() const;
    // "<files> files found in <folders> folders. \n<size> of Data Recoverable."
    static QString foundSummaryText(std::uint64_t files, std::uint64_t folders, std::uint64_t bytes);
    // "<n> folders or files could not be read completely."
    static QString partlyUnreadableText(std::uint64_t entries);
    // "Marked <size> in <files> files in <folders> folders"
    static QString markedStatusText(std::uint64_t bytes, std::uint64_t files, std::uint64_t folders);

    // --- parent lookups --------------------------------------------------
    // The first parent of `id` in `store` (0 for none, or outside the
    // three views).
    static std::uint32_t lookupParentId(const FoundEntryStore& store, std::uint32_t id);
    // The entry's folder (views 1 and 3) or type folder (view 2); 0 for none.
    static std::uint32_t parentIdOfEntry(const FoundEntryStore& store, std::uint32_t id, std::uint8_t attributeMask,
                                         std::uint8_t fsCode);

private:
    void beginViewSwitch();
    void endViewSwitch();

    Actions& m_actions;
};

} // namespace results
