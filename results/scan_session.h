// What a results window knows of its scan besides its widgets: the store of
// the found entries, the scanned source's caption, whether the result was
// loaded from a scan-information file, the marked counters of the three
// result views with their published totals and the recount, and the deleted
// list's counts.
//
// The window owns one session for its life (a new scan or load gets a new
// window) and hands it to what works on its state: the marking, the result
// views, the deleted-list build and the recovery start read and change the
// counters here, never through the window's widgets. Nothing in a session
// touches a widget; it is read and changed on the GUI thread only.
//
// Views are numbered as GlobalApp's ResultViewMode numbers them: 1 the folder
// tree, 2 the file types, 3 the deleted list.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class FoundEntryStore;

namespace results {

struct ScanSession {
    // One view's published marked counters: bytes, files and folders.
    struct MarkedTotals {
        std::uint64_t bytes = 0, files = 0, folders = 0;
    };

    // The found entries of the scan (the process-wide store, shared with the
    // window's tree filler).
    std::shared_ptr<FoundEntryStore> store;
    // The caption of the scanned source shown after "Looking In:".
    QString sourceCaption;
    // Set while the window shows a scan loaded from a scan-information file:
    // no save is offered then, and Back returns to the resume page.
    bool resultSessionFlag = false;

    // The marked counters of the three views: what marking keeps, what the
    // recovery reads and what the end of a pass zeroes. A file is counted in
    // a view's counters exactly while its mark there is 1 or 2. The deleted
    // list keeps no folder counter of its own and counts its folders in
    // treeMarkedFolders.
    std::uint32_t treeMarkedFiles = 0, treeMarkedFolders = 0;
    std::uint64_t treeMarkedBytes = 0;
    std::uint32_t typeMarkedFiles = 0, typeMarkedFolders = 0;
    std::uint64_t typeMarkedBytes = 0;
    std::uint32_t deletedMarkedFiles = 0;
    std::uint64_t deletedMarkedBytes = 0;
    // The published copies of the counters above (PublishMarkedCounters is
    // the only writer of their folders), never changed on their own.
    MarkedTotals treeMarkedTotals, typeMarkedTotals, deletedMarkedTotals;
    // The totals recounted from the store; only CountMarkedEntries fills
    // them, a folder box's change zeroes them.
    std::uint32_t countedMarkedFolders = 0, countedMarkedFiles = 0;
    std::uint64_t countedMarkedBytes = 0;

    // Files and bytes of the deleted list and its folders, set by its build.
    std::uint32_t deletedFileCount = 0;
    std::uint64_t deletedBytes = 0;
    QList<std::uint32_t> deletedFolderIds;

    // The marked bytes and files of `view` (0 for any other view).
    std::uint64_t markedBytes(int view) const
    {
        return view == 1 ? treeMarkedBytes : view == 2 ? typeMarkedBytes : view == 3 ? deletedMarkedBytes : 0;
    }
    std::uint32_t markedFiles(int view) const
    {
        return view == 1 ? treeMarkedFiles : view == 2 ? typeMarkedFiles : view == 3 ? deletedMarkedFiles : 0;
    }
    // The totals record of view 1 or 2; the deleted list's for any other.
    MarkedTotals& totals(int view)
    {
        return view == 1 ? treeMarkedTotals : view == 2 ? typeMarkedTotals : deletedMarkedTotals;
    }

    // A scan starts: the recount and every view's marked counters are 0,
    // and the totals hold no bytes or files.
    void resetForScan()
    {
        countedMarkedFolders = countedMarkedFiles = 0;
        countedMarkedBytes = 0;
        clearMarkedCounters();
        clearMarkedTotals();
    }
    // Every view's marked counters are 0 (the recount and the published
    // totals are kept).
    void clearMarkedCounters()
    {
        treeMarkedBytes = typeMarkedBytes = deletedMarkedBytes = 0;
        treeMarkedFiles = treeMarkedFolders = typeMarkedFiles = typeMarkedFolders = deletedMarkedFiles = 0;
    }
    // The published totals hold no bytes or files (their folders are kept:
    // publishing is their only writer).
    void clearMarkedTotals()
    {
        for (MarkedTotals* t : {&treeMarkedTotals, &typeMarkedTotals, &deletedMarkedTotals})
            t->bytes = t->files = 0;
    }
};

} // namespace results
