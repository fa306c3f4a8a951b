// Marking a whole result: the time to unmark and mark again the volume's
// item of a folder-tree result of 100,000 entries (10,000 folders in two
// levels, 90,000 files), and to unmark and mark one top folder with its
// subfolders (until its walk's last slice), on the offscreen platform. The
// counters are checked against the recount after each step. Marking the
// volume must stay well under a second, so that a click on it never stalls
// the window.
//
//   bench_mark [entries]
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/result_tree_filler.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <cstdlib>

namespace {

// Every record starts out marked, so a freshly built result is fully marked and the first timed
// step has to be an unmark. The id doubles as the start location, which gives each entry a
// distinct one.
FoundEntryRecord record(std::uint32_t id, std::uint32_t parent, std::uint8_t attributes, std::uint64_t size)
{
    FoundEntryRecord r;
    r.id = id;
    r.parentId = parent;
    r.attributes = attributes;
    r.fsCode = kEntryFat;
    r.size = size;
    r.startLocation = id;
    r.treeMark = kMarked;
    return r;
}

// Column 1 of a tree item carries the entry id as text. The walk is linear over the whole tree, so
// the lookup belongs outside the timed spans; null means no item has that id.
QTreeWidgetItem* itemWithId(QTreeWidget* tree, std::uint32_t id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(1).toUInt() == id)
            return *it;
    return nullptr;
}

// Plays one click on an item's check box and returns its cost in milliseconds. A mismatch between
// the live counters and the full recount ends the program with status 1, so no time is reported
// for a wrong result.
double timeClick(ScanResults& w, QTreeWidgetItem* item, Qt::CheckState state)
{
    QElapsedTimer t;
    t.start();
    // applyFolderMark receives only the item, so the new check state has to be on it before the
    // call.
    item->setCheckState(0, state);
    w.marking().applyFolderMark(item);
    // A folder's walk runs on in slices from the event loop.
    if (w.marking().walkRunning()) {
        // The later slices need a running event loop, and this one ends on walkFinished.
        // Connecting after the walk has started loses no signal, because no slice can run until
        // exec().
        QEventLoop loop;
        QObject::connect(&w.marking(), &results::Marking::walkFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    w.marking().countMarkedFolders();
    w.marking().publishMarkedCounters();
    // The time is taken before CountMarkedEntries, so the recount that serves as the check is not
    // part of the result.
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    w.CountMarkedEntries();
    const GlobalApp& app = GlobalAppInstance();
    const results::ScanSession& session = w.session();
    if (app.scan.MarkedFileCount != session.countedMarkedFiles || app.scan.MarkedBytes != session.countedMarkedBytes) {
        std::fprintf(stderr, "counters differ from the recount: %u/%u files\n", app.scan.MarkedFileCount.load(),
                     session.countedMarkedFiles);
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const std::uint32_t entries = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const std::uint32_t folders = entries / 10;
    const std::uint32_t top = 100;

    GlobalApp& app = GlobalAppInstance();
    auto volumes = std::make_shared<DriveList>();
    DriveListNode& node = volumes->append(kVolume, 257);
    node.volume = VolumeRecord{};
    node.volume->fsCode = kFsFat32;
    node.volume->fsFamily = kFamilyFat;
    app.drives.setCurrentDrive(volumes, &node);
    QObject page;
    RecreateScanResultsPage(&page);
    ScanResults& w = *app.pages.ResultWindow.get();
    FoundEntryStore& store = *app.store.FoundEntries;

    store.CreateResultRoot(kScannerFat);
    std::uint32_t id = 10;
    std::uint64_t bytes = 0;
    for (std::uint32_t f = 0; f < folders; ++f) {
        // The first 100 folders hang under id 1, the rest are dealt to them in turn: folder 205
        // gets id 215 and parent 15. With 10,000 folders each top one holds 99 subfolders.
        const std::uint32_t parent = f < top ? 1 : 10 + (f % top);
        FoundEntryRecord r = record(id++, parent, kAttrFolder, 0);
        store.AddFoundEntry(r, QStringLiteral("folder%1").arg(f), kScannerFat);
    }
    for (std::uint32_t n = 0; id < 10 + entries; ++n) {
        // Sizes cycle from 1000 to 5999 bytes; the default 90,000 files make 18 full cycles,
        // 314,955,000 bytes in all.
        const std::uint64_t size = 1000 + n % 5000;
        FoundEntryRecord r = record(id++, 10 + (n % folders), kAttrFile, size);
        store.AddFoundEntry(r, QStringLiteral("file%1.jpg").arg(n), kScannerFat);
        bytes += size;
    }
    store.flushPending();
    // No event loop is running here, so the tree is filled by a direct call before its items are
    // looked up.
    w.treeFiller()->OnTreeBatchesReady();
    app.ui.ResultViewMode = 1;
    app.scan.FoundFileCount = entries - folders;
    app.scan.FoundBytes = bytes;

    QTreeWidgetItem* root = w.panes().leftTree()->topLevelItem(0);
    QTreeWidgetItem* first = itemWithId(w.panes().leftTree(), 10);
    if (!root || !first) {
        std::fprintf(stderr, "the tree was not built\n");
        return 1;
    }
    int items = 0;
    for (QTreeWidgetItemIterator it(w.panes().leftTree()); *it; ++it)
        ++items;
    std::printf("result: %u entries, %u folders, %d tree items\n", entries, folders, items);
    const double rootOff = timeClick(w, root, Qt::Unchecked);
    const double rootOn = timeClick(w, root, Qt::Checked);
    std::printf("mark root: unmark %.1f ms, mark %.1f ms (%u files, %llu bytes marked)\n", rootOff, rootOn,
                app.scan.MarkedFileCount.load(), static_cast<unsigned long long>(app.scan.MarkedBytes.load()));
    // The volume was marked again just above, so this folder too starts marked. By default its
    // subtree holds 900 files, nine in each of its 100 folders.
    const double folderOff = timeClick(w, first, Qt::Unchecked);
    const double folderOn = timeClick(w, first, Qt::Checked);
    std::printf("mark one top folder (%d subfolders): unmark %.1f ms, mark %.1f ms\n", first->childCount(), folderOff,
                folderOn);
    return 0;
}
