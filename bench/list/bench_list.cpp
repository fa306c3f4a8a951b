// Filling the results window's file list with one folder of many entries:
// the time to the last row, and the longest time the GUI thread's event loop
// went without running (measured by a 5 ms probe timer, whose late timeouts
// are the stalls a user sees). The peer is the plain way a tree widget is
// filled: every row added with sorting on, which re-sorts the whole list at
// each point where events run; it is measured on a smaller folder and the
// rates are compared. The same is measured for one type folder of the
// file-type view holding every entry, and for a sort by size as a click on
// the header starts it (the longest stall is the longest the GUI thread was
// held). The second and later fills replace a full list, so
// they include taking the previous rows away.
//
//   bench_list [entries] [peer entries]
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const char* const kExtensions[] = {"jpg", "png", "doc", "pdf", "txt", "zip", "mp3", "mp4", "xls", "dat"};

struct Measure {
    double seconds = 0;
    double longestStallMs = 0;
    int rows = 0;
};

// Runs `work` from the event loop with the probe timer going, and returns
// the time to the end of the work (a fill of `window` that goes on in slices
// after `work` returns ends with ListFillFinished()) and the longest gap
// between two probe timeouts.
Measure measure(const std::function<int()>& work, ScanResults* window = nullptr)
{
    Measure m;
    QElapsedTimer sinceProbe;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        m.longestStallMs = std::max(m.longestStallMs, static_cast<double>(sinceProbe.nsecsElapsed()) / 1e6);
        sinceProbe.restart();
    });
    QEventLoop loop;
    QElapsedTimer t;
    auto end = [&] {
        m.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        m.rows = window ? window->panes().fileList()->topLevelItemCount() : m.rows;
        // The loop runs on for a while, so that what follows the fill counts
        // too (rows of the previous fill are deleted in slices).
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    };
    QTimer::singleShot(20, [&] {
        t.start();
        m.rows = work();
        if (window && window->listFill().running())
            QObject::connect(window, &ScanResults::ListFillFinished, &loop, end, Qt::SingleShotConnection);
        else
            end();
    });
    sinceProbe.start();
    probe.start();
    loop.exec();
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int peerEntries = argc > 2 ? std::max(1, atoi(argv[2])) : 5000;

    GlobalApp& app = GlobalAppInstance();
    auto drives = std::make_shared<DriveList>();
    DriveListNode& node = drives->append(kVolume, 257);
    node.volume = VolumeRecord{};
    node.volume->fsCode = kFsFat32;
    node.volume->fsFamily = kFamilyFat;
    app.drives.setCurrentDrive(drives, &node);

    ScanResults window;
    window.resize(1200, 800);
    window.show();
    FoundEntryStore& store = *app.store.FoundEntries;
    store.CreateResultRoot(kScannerFat);
    FoundEntryRecord folder;
    folder.id = 10;
    folder.parentId = 1;
    folder.attributes = kAttrFolder;
    folder.fsCode = kEntryFat;
    folder.startLocation = 10;
    store.AddFoundEntry(folder, QStringLiteral("Carved"), kScannerFat);
    for (int i = 0; i < entries; ++i) {
        FoundEntryRecord r;
        r.id = 100 + static_cast<std::uint32_t>(i);
        r.parentId = 10;
        r.attributes = kAttrFile;
        r.flags = i % 10 == 0 ? kEntryDeleted : 0;
        r.fsCode = kEntryFat;
        r.size = static_cast<std::uint64_t>(i) * 7919 % 50000000;
        r.startLocation = 1000000 + static_cast<std::uint64_t>(i);
        r.modifyTime = (static_cast<std::uint64_t>(((20 + i % 40) << 9) | ((1 + i % 12) << 5) | (1 + i % 28)) << 32) |
                       static_cast<std::uint64_t>(((i % 24) << 11) | ((i % 60) << 5));
        r.createTime = r.modifyTime;
        store.AddFoundEntry(r, QStringLiteral("file%1.%2").arg(i).arg(QLatin1String(kExtensions[i % 10])),
                            kScannerFat);
    }
    store.flushPending();
    window.treeFiller()->OnTreeBatchesReady();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(window.panes().leftTree()); *it; ++it)
        if ((*it)->text(1) == QLatin1String("10"))
            item = *it;
    if (!item) {
        std::fprintf(stderr, "no folder item\n");
        return 1;
    }
    window.panes().fileList()->show();

    const Measure ours = measure([&] {
        window.FillTreeFileList(item);
        return window.panes().fileList()->topLevelItemCount();
    }, &window);
    // What a click on the size header does: the header's indicator moves,
    // and the list is put in that order (a long one listed again in slices).
    const Measure clickSort = measure([&] {
        window.panes().fileList()->header()->setSortIndicator(4, Qt::DescendingOrder);
        return window.panes().fileList()->topLevelItemCount();
    }, &window);
    const Measure bySize = measure([&] {
        window.FillTreeFileList(item);
        return window.panes().fileList()->topLevelItemCount();
    }, &window);

    // The peer: rows added one by one with sorting on, events every 50 rows.
    MyRightTreeWidget peerList;
    peerList.setColumnCount(16);
    peerList.resize(800, 600);
    peerList.show();
    const Measure peer = measure([&] {
        peerList.setSortingEnabled(true);
        for (int i = 0; i < peerEntries; ++i) {
            auto* row = new MyRightTreeWidgetItem(&peerList);
            row->setText(0, QStringLiteral("file%1.%2").arg(i).arg(QLatin1String(kExtensions[i % 10])));
            row->setText(14, QString::number(static_cast<qint64>(i) * 7919 % 50000000));
            if (i == 1 || i % 50 == 0)
                QCoreApplication::processEvents();
        }
        return peerList.topLevelItemCount();
    });

    // One type folder of the file-type view holding every entry.
    store.CreateResultRoot(kScannerFat);
    for (int i = 0; i < entries; ++i) {
        FoundEntryRecord r;
        r.id = 100 + static_cast<std::uint32_t>(i);
        r.parentId = 1;
        r.attributes = kAttrFile;
        r.fsCode = kEntryFat;
        r.size = static_cast<std::uint64_t>(i) * 7919 % 50000000;
        r.startLocation = 1000000 + static_cast<std::uint64_t>(i);
        store.AddFoundEntry(r, QStringLiteral("photo%1.jpg").arg(i), kScannerFat);
    }
    store.flushPending();
    const std::uint32_t jpegFolder = store.typeFoldersInUse().value(0);
    const Measure typeFolder = measure([&] {
        window.listFill().fillTypeFolder(jpegFolder);
        return window.panes().fileList()->topLevelItemCount();
    }, &window);

    const double ourRate = ours.rows / std::max(ours.seconds, 1e-9);
    const double peerRate = peer.rows / std::max(peer.seconds, 1e-9);
    std::printf("file list fill, one folder of %d entries (offscreen)\n", entries);
    std::printf("  by name: %d rows in %.3f s (%.0f rows/s), longest event-loop stall %.1f ms\n", ours.rows,
                ours.seconds, ourRate, ours.longestStallMs);
    std::printf("  by size: %d rows in %.3f s, longest event-loop stall %.1f ms\n", bySize.rows, bySize.seconds,
                bySize.longestStallMs);
    std::printf("  one type folder: %d rows in %.3f s, longest event-loop stall %.1f ms\n", typeFolder.rows,
                typeFolder.seconds, typeFolder.longestStallMs);
    std::printf("  sort by size on a header click: %d rows in %.3f s, longest event-loop stall %.1f ms\n",
                clickSort.rows, clickSort.seconds, clickSort.longestStallMs);
    std::printf("  peer (sorting on while adding, %d entries): %.3f s (%.0f rows/s), longest stall %.1f ms\n",
                peer.rows, peer.seconds, peerRate, peer.longestStallMs);
    std::printf("  rate ratio ours/peer: %.1f\n", ourRate / std::max(peerRate, 1e-9));
    qDeleteAll(app.store.IconCache);
    app.store.IconCache.clear();
    return 0;
}
