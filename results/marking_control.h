// Marking in the results window: the check boxes of the left tree, of the
// file list's rows and of the list's header, and the marks they stand for in
// the found-entry store (one mark byte per view; the saving thread reads
// them). The window owns one Marking and gives it what it needs through a
// small actions interface, so marking can be driven without a window.
//
// A folder's box is derived from its content: marking a folder pushes its
// state down to everything below it (the mark walk) and recomputes its
// ancestors; marking a file recomputes the listed folder and its ancestors.
//
// Counters: a file is counted in a view's marked counters exactly while its
// mark there is 1 or 2. A counter changes only when a mark crosses that
// line, so marking and unmarking in any order leave the counters equal to a
// recount, and never below zero.
//
// The mark walk runs in slices from a zero-interval timer; the first slice
// runs in the call and covers at least the folder's own children, so a
// listing of the folder made right after shows its final marks. While a walk
// runs GlobalApp's ListLoadInProgress is set: the views, the trees and the
// file list refuse input until it ends. The walk sets the boxes of the
// folders it passed and runs what was queued behind it (afterWalk) at its
// end.
//
// Threads: every member function runs on the GUI thread.
#pragma once

#include <QObject>
#include <QSet>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class FoundEntryStore;
class GlobalApp;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
struct FoundEntryHandle;

namespace results {

class Marking : public QObject {
    Q_OBJECT
public:
    // The marked counters of one view (null members for no view).
    struct Counters {
        std::uint32_t* files = nullptr;
        std::uint64_t* bytes = nullptr;
        std::uint32_t* folders = nullptr;
    };

    // What marking asks of the window.
    class Actions {
    public:
        virtual ~Actions() = default;
        // The store and the two trees; null when the window has none (then
        // nothing is marked).
        virtual FoundEntryStore* store() = 0;
        virtual QTreeWidget* leftTree() = 0;
        virtual QTreeWidget* fileList() = 0;
        // The scan's folder tree: the left tree while the folder tree is
        // shown, else the copy kept of it.
        virtual QTreeWidget* folderTree() { return leftTree(); }
        // The counters marking keeps for `view` (1..3).
        virtual Counters counters(int view) = 0;
        // The published copy of a view's counters.
        virtual void publishTotals(int view, std::uint64_t bytes, std::uint64_t files, std::uint64_t folders) = 0;
        // The folder (views 1 and 3) or type folder (view 2) of an entry.
        virtual std::uint32_t parentIdOfEntry(std::uint32_t id, std::uint8_t attributeMask, std::uint8_t fsCode) = 0;
        // True while a saving pass reads and clears the marks.
        virtual bool savingPassRunning() const = 0;
        // The Recover button is enabled (and shown when `show`).
        virtual void enableRecover(bool show) = 0;
        // The status line and the recounted marked totals are emptied.
        virtual void clearStatus() = 0;
        // The status line from the published counters.
        virtual void updateStatusText() = 0;
        // The busy picture of a running walk, and the click-to-preview
        // picture after it.
        virtual void showWalkBusy(bool busy) = 0;
        // The state of the file list's header check box.
        virtual void setHeaderBox(Qt::CheckState state) = 0;
        // Lists a left-tree folder as a click on it does.
        virtual void showFolder(QTreeWidgetItem* item) = 0;
    };

    Marking(GlobalApp& app, Actions& actions);
    ~Marking() override;

    // --- the file list ------------------------------------------------------
    // A click on a row's box (column 0 judges it); while a list is filled, a
    // walk runs or a saving pass reads the marks, the box is set back.
    void rowClicked(QTreeWidgetItem* row, int column);
    // The first selected row's box toggled (the space key).
    void toggleSelectedFileMark();
    // The header box: the listed folder marked or unmarked.
    void headerBoxClicked(bool checked);
    // The header box from the rows: checked, unchecked or partly.
    void updateHeaderCheckBox();

    // --- folders ------------------------------------------------------------
    // A left item was clicked: when its box differs from its mark text, its
    // mark is applied. The counters are published now and again at the
    // end of a walk.
    void applyFolderBox(QTreeWidgetItem* item);
    // Applies a folder item's box: the volume's item marks the whole view;
    // another item is marked with its content (a walk) and its ancestors.
    void applyFolderMark(QTreeWidgetItem* item);
    // Pushes `state` down to everything below `item` in the current view
    // (the mark walk).
    void syncTreeCheckState(QTreeWidgetItem* item, std::uint8_t state);
    // Recomputes the boxes and marks of `item`'s ancestors.
    void updateParentCheckState(QTreeWidgetItem* item);
    // Every entry of the current view marked (kMarked) or unmarked; a walk
    // that runs is ended, since this rewrites all it would write.
    void markAll(std::uint8_t state);

    // --- single entries -------------------------------------------------------
    void setEntryMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode);
    void setFileMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode);

    // --- counters and controls -----------------------------------------------
    // The view's marked-folder counter: the scan's one figure, the folder
    // tree's items with a set box, whichever view is shown (the file-type
    // view and the deleted list have other left trees).
    void countMarkedFolders();
    // The folder tree `view` counts its folders in: `leftTree` in the tree
    // view (1), else `storedTreeView` once it holds the tree.
    static QTreeWidget* scanFolderTree(int view, QTreeWidget* leftTree, QTreeWidget* storedTreeView);
    // The items of `tree` whose box is checked or partly checked.
    static std::uint32_t boxedItems(QTreeWidget* tree);
    void syncMarkColumn();
    void refreshMarkControls();
    void publishMarkedCounters();

    // Whether the source's file-system rule lets an entry of `fsCode` filed
    // under `parentId` belong to the file system shown.
    static bool belongsToShownFileSystem(const GlobalApp& app, std::uint32_t parentId, std::uint8_t fsCode,
                                         std::uint8_t entryFsCode);

    // --- the walk ---------------------------------------------------------------
    // True while a mark walk runs.
    bool walkRunning() const { return m_walk != nullptr; }
    // Runs `f` when the walk ends, at once when none runs; not when the
    // walk is cancelled.
    void afterWalk(std::function<void()> f);
    // Runs the rest of the walk now.
    void finishWalk();
    // Ends the walk where it is, without its boxes and follow-ups: for a
    // window whose views and store are about to go.
    void cancelWalk();
    // Entries per slice; 0 (the default) slices by time, about 20 ms.
    void setSliceLimit(int entries) { m_sliceLimit = entries; }

Q_SIGNALS:
    // A walk has ended (after its follow-ups ran).
    void walkFinished();

private:
    struct Walk;
    void setViewMark(FoundEntryHandle* entry, int view, std::uint8_t state);
    FoundEntryHandle* entryInView(std::uint32_t parentId, std::uint32_t id, std::uint8_t fsCode, bool fileOnly,
                                  int view);
    // One slice of the walk; true when the walk has passed every entry.
    bool walkSlice();
    void onWalkTimer();
    void endWalk();
    // True when `outer` is `inner` or one of its ancestors.
    static bool covers(const QTreeWidgetItem* outer, const QTreeWidgetItem* inner);

    GlobalApp& m_app;
    Actions& m_actions;
    std::unique_ptr<Walk> m_walk;
    QTimer* m_walkTimer = nullptr;
    int m_sliceLimit = 0;
};

} // namespace results
