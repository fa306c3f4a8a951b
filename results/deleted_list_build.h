// The build of the deleted list, the results window's third view: the
// folders that hold deleted or carved files, with their ancestors. Five
// steps:
//   1. flag every deleted or carved file and its folder in the store, and
//      mark in the stored folder tree (column 7) the folders that hold such
//      files ("4") or not ("5"), passing "4" up to every ancestor;
//   2. copy the stored folder tree into the deleted-list copy;
//   3. prune everything marked "5";
//   4. check every remaining item;
//   5. flag the remaining folders in the store ("1" in column 7).
// The flags (inDeletedList, deletedListMark) live in the store, where the
// lists, marking, find and saving read them.
//
// The steps can be run one by one, in the call (the window's members of the
// same names do), or as a whole by start(): then they run in slices from a
// zero-interval timer, about 20 ms each, into a copy of the build's own that
// goes into the window's stored deleted list only when the build ends. While
// a build runs GlobalApp's ListLoadInProgress is set, so the views, the
// trees and the file list refuse input; a build that is cancelled leaves no
// stored list behind, and the next one starts from the beginning.
//
// Cost: each entry is visited once, and each folder item is found through a
// hash made once per build, so the build grows with the number of entries
// and folders, not with their product.
//
// Threads: every member function runs on the GUI thread.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <cstdint>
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

class DeletedListBuild : public QObject {
    Q_OBJECT
public:
    // Where the build's figures go (the window's members).
    struct Output {
        std::uint32_t* files = nullptr;
        std::uint64_t* bytes = nullptr;
        QList<std::uint32_t>* folderIds = nullptr;
    };

    // What the build asks of the window.
    class Actions {
    public:
        virtual ~Actions() = default;
        virtual FoundEntryStore* store() = 0;
        // The stored folder tree and the stored deleted list.
        virtual QTreeWidget* storedTreeView() = 0;
        virtual QTreeWidget* storedDeletedView() = 0;
        virtual Output output() = 0;
        // The busy dialog: a step's text, and its progress bar (shown with
        // a maximum, set to a value, hidden).
        virtual void showStep(const QString& text) = 0;
        virtual void showProgress(int maximum) = 0;
        virtual void setProgress(int value) = 0;
        virtual void hideProgress() = 0;
    };

    DeletedListBuild(GlobalApp& app, Actions& actions);
    ~DeletedListBuild() override;

    // --- the steps, each in the call ------------------------------------------
    // Step 1 (undoes an earlier build first when it finds a deleted file).
    void collectDeletedEntries();
    // Undoes an earlier build's flags in the store.
    void clearDeletedListFlags();
    // Step 2: `to` emptied and given a deep copy of `from`.
    static void copyTree(QTreeWidget* from, QTreeWidget* to);
    // Step 3: every item marked "5" goes with its subtree.
    static void pruneDeletedList(QTreeWidget* tree);
    // Step 4: every item checked.
    static void markDeletedListItems(QTreeWidget* tree);
    // Step 5: the folders of `tree` flagged in the store.
    void updateDeletedListEntries(QTreeWidget* tree);

    // --- the whole build in slices ------------------------------------------
    // Starts a build; `done` runs at its end with true when the list holds
    // something (it is in the stored deleted list then). False, starting
    // nothing, while a build runs.
    bool start(std::function<void(bool found)> done);
    bool running() const { return m_run != nullptr; }
    // Runs the rest of the build now.
    void finish();
    // Ends the build where it is, without `done`.
    void cancel();
    // Units of work per slice (entries, or folders); 0 (the default) slices
    // by time, about 20 ms.
    void setSliceLimit(int units) { m_sliceLimit = units; }

Q_SIGNALS:
    // A build has ended (after `done` ran).
    void finished();

private:
    struct Run;
    void onTimer();
    // One slice; true when the build has ended.
    bool slice();
    void end();
    bool sliceFull(int done, qint64 spentNs) const;

    GlobalApp& m_app;
    Actions& m_actions;
    std::unique_ptr<Run> m_run;
    QTimer* m_timer = nullptr;
    int m_sliceLimit = 0;
};

} // namespace results
