// The fills of the results window's file list: a folder's children, a
// deleted-list folder, a folder opened from the list, the result's root and
// a type folder of the file-type view, each one row per entry in the row
// format of file_list.h.
//
// A fill takes a snapshot of the accepted entries first, puts them in the
// order of the header's sort indicator, and adds the rows in batches with
// the list's sorting off. It runs in time slices from the event loop (a
// zero-interval timer), so the item-stop button, clicks and a scan's queued
// signals are handled between two slices and never inside one. One fill at
// a time: a second is refused while one runs.
//
// It holds no widget of the window but the list it fills. The window gives
// it the list, the store and the feedback around a fill through Actions,
// and hears of a fill's end through finished().
//
// Threads: every member function runs on the GUI thread.
#pragma once

#include "results/file_list.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class FoundEntryStore;
class MyRightTreeWidget;
class MyRightTreeWidgetItem;
class QIcon;
class QTreeWidgetItem;
struct EntryFields;
struct FoundEntryHandle;

namespace results {

// What a fill takes and how much feedback it gives.
struct FillPlan {
    std::uint32_t folderId = 0;
    // The folder becomes the listed folder (GlobalApp's ListedFolderId).
    bool storesListedId = true;
    bool feedback = true;          // item-stop button, progress bar, busy animation, scrolling
    bool sliced = true;            // runs in slices from the event loop; otherwise at once, in the call
    int eagerTicks = 0;            // the first rows up to this one go into the list one by one
    int markView = 1;              // mark byte shown (1 folder tree, 2 file type, 3 deleted list)
    // The opened folder's check state handed down to its children (folder
    // contents), only to deleted-list entries in the deleted list.
    bool inherit = false;
    Qt::CheckState inherited = Qt::PartiallyChecked;
    bool inheritDeletedOnly = false;
    filelist::DateLayout dates = filelist::DateLayout::Standard;
    std::function<bool(const EntryFields&)> accept;
    // Rows of a type folder: the parent column holds the type folder and
    // column 16 the row kind ("2" file, "4" deleted file).
    bool typeFolderRows = false;
    // Run when the fill has ended (also after a stop), not when it was
    // cancelled.
    std::function<void()> done;
};

class ListFill : public QObject {
    Q_OBJECT
public:
    // What a fill asks of the window.
    class Actions {
    public:
        virtual ~Actions() = default;
        // The list the fills fill; null when the window has none (a fill is
        // refused then).
        virtual MyRightTreeWidget* fileList() = 0;
        // The found entries the rows show.
        virtual FoundEntryStore& store() = 0;
        // The icon beside an entry's name; may be null.
        virtual QIcon iconFor(const QString& name, std::uint8_t attributes, std::uint8_t flags) = 0;
        // The feedback of a fill with feedback: shown at its start for
        // `entries` entries to look at, the rows added so far, and hidden at
        // its end (`completed`: it ran to its end or was stopped, not
        // cancelled).
        virtual void showFillFeedback(std::size_t entries) = 0;
        virtual void setFillProgress(std::size_t rows) = 0;
        virtual void hideFillFeedback(bool completed) = 0;
        // The tool bar is taken at a fill's start and given back (with the
        // Recover button) at its end.
        virtual void viewWorkStarted() = 0;
        virtual void viewWorkEnded() = 0;
    };

    // A list of at least this many rows that a fill made is put in a new
    // order (a click on the header) by listing it again in that order, in
    // slices; a shorter one sorts itself at once, which takes well under
    // the slice time.
    static constexpr int kSortInPlaceRows = 2000;

    explicit ListFill(Actions& actions, QObject* parent = nullptr);
    // Cancels a running fill.
    ~ListFill() override;
    ListFill(const ListFill&) = delete;
    ListFill& operator=(const ListFill&) = delete;

    // Starts a fill; false when another one runs, when GlobalApp says a
    // fill is in progress, or without a list. The first slice runs in the
    // call: a folder of a few hundred entries is listed when it returns.
    bool start(FillPlan plan);
    // Ends the running fill where it is: the rows added so far stay, the
    // ones built and not added go, and its `done` does not run.
    void cancel();
    bool running() const { return m_phase != Phase::Idle; }
    // Runs `f` when the running fill ends (at once when none runs); not
    // when the fill is cancelled.
    void whenDone(std::function<void()> f);

    // The window's fills.
    // The children of a folder-tree folder (view 1).
    bool fillTreeFolder(std::uint32_t folderId);
    // The deleted-list entries of a folder, at once and without feedback;
    // `shown` says whether the deleted list shows the folder (only then has
    // it a listing there).
    bool fillDeletedFolder(std::uint32_t folderId, bool shown);
    // A folder opened in the view `view`: its box `box` is handed down to
    // its children; `level` is its file-type level (column 7 of its item).
    bool fillFolderContents(std::uint32_t folderId, int view, Qt::CheckState box, const QString& level,
                            std::function<void()> done);
    // The result's root `rootId` of file system `rootFs`: every child of a
    // root the source's own, else those of `rootFs` alone. `whenNotEmpty`
    // runs at the end when the root has children.
    bool fillRoot(std::uint32_t rootId, std::uint8_t rootFs, std::function<void()> whenNotEmpty);
    // The files filed in a type folder of the file-type view.
    bool fillTypeFolder(std::uint32_t typeFolderId);

    // A row for `entry` showing `mark` (not yet in the list), for the fills
    // of other views and of the search.
    MyRightTreeWidgetItem* makeRow(const FoundEntryHandle* entry, std::uint8_t mark);
    // A row of `entry` named `name` (cut to 255 units) of a source of kind
    // `sourceKind` with `icon` beside the name.
    static MyRightTreeWidgetItem* makeRow(const EntryFields& entry, const QString& name, std::uint8_t mark,
                                          int sourceKind, filelist::DateLayout dates, const QIcon& icon);
    // The size text of the lists (" GB", " MB" or " KB" translated).
    static QString sizeText(std::uint64_t bytes);
    // The kind column's text of an entry.
    static QString kindText(const EntryFields& entry);

Q_SIGNALS:
    // A fill has ended (also after the item stop), after its `done` and the
    // waiting functions ran; not after a cancel.
    void finished();

private:
    enum class Phase { Idle, Snapshot, SortRuns, Merge, Rows };
    struct Pending;

    void runSlice();
    // One step of the current phase; false when the slice is to end now
    // (an early batch the user should see, or the fill ended).
    bool step();
    bool stopRequested() const;
    void sortRunsStep();
    void mergeStep();
    void takeSortedOrder();
    void addRow(std::size_t i);
    void flush();
    void finish();
    void reset();
    bool less(std::size_t a, std::size_t b) const;
    // The header of `list` tells this fill of a new order instead of
    // sorting the list itself (see kSortInPlaceRows).
    void takeOverHeader(MyRightTreeWidget* list);
    void orderAsked(int column, Qt::SortOrder order);
    // Whether the list holds the whole listing of the last completed fill.
    bool showsLastFill(MyRightTreeWidget* list) const;

    Actions& m_actions;
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    FillPlan m_plan;
    QPointer<MyRightTreeWidget> m_list;
    FoundEntryStore* m_store = nullptr;
    int m_sortColumn = filelist::kNameColumn;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_sourceKind = 0;
    std::vector<FoundEntryHandle*> m_children;
    std::vector<Pending> m_rows;
    std::vector<std::size_t> m_idx;   // the rows' order, sorted in steps
    std::vector<std::size_t> m_merged;   // where a merge pass writes
    std::size_t m_next = 0;        // the next child, run, merge or row
    std::size_t m_width = 0;       // the width of the runs being merged
    // The merge of one pair of runs, which may take several steps.
    bool m_pairOpen = false;
    std::size_t m_left = 0;
    std::size_t m_right = 0;
    QList<QTreeWidgetItem*> m_batch;
    QElapsedTimer m_sinceBatch;
    qint64 m_batchInterval = 0;
    std::vector<std::function<void()>> m_waiting;
    // The last fill that ran to its end, to list again in another order
    // (without its `done`), and what it left in the list.
    FillPlan m_lastPlan;
    bool m_hasLastPlan = false;
    QTreeWidgetItem* m_lastFirstRow = nullptr;
    int m_lastRowCount = 0;
};

} // namespace results
