// What the quick-scan benchmarks share: timing a scan into the program's
// own found-entry store (what a user's scan fills, with its tree batches
// taken as the results window takes them) and printing the times against a
// peer tool at two sizes. For programs that link found_store.
#pragma once

#include "core/global_app.h"
#include "found/found_entry_store.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

struct StoredScan {
    double seconds = -1;      // the best run; -1 when the scan failed
    std::size_t entries = 0;  // what the store holds after it
};

// The best of `runs` runs of `scan`, each into a fresh store; the time
// includes the store's last flush, not its release.
inline StoredScan timeStoredScan(int runs, const std::function<bool(FoundEntryStore&)>& scan)
{
    StoredScan best;
    for (int run = 0; run < runs; ++run) {
        FoundEntryStore store(GlobalAppInstance());
        QObject::connect(&store, &FoundEntryStore::treeBatchesReady, &store, [&store] { store.takeTreeBatches(); },
                         Qt::DirectConnection);
        GlobalAppInstance().scan.StopRequested = 0;
        QElapsedTimer timer;
        timer.start();
        if (!scan(store))
            return {};
        store.flushPending();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        best.entries = store.size();
        if (best.seconds < 0 || seconds < best.seconds)
            best.seconds = seconds;
    }
    return best;
}

// A quick scan of the current volume by a fresh `Engine` (an engine that
// is initialised and then attached to its source) into `store`.
template <class Engine>
bool quickScanInto(FoundEntryStore& store)
{
    Engine engine;
    engine.setSink(&store);
    engine.setSwitchNoticeDelay(0);
    engine.Init();
    engine.AttachSource(false);
    engine.QuickScan();
    return true;
}

// One size of a quick-scan benchmark: our scan into the store and the peer.
struct QuickScanSize {
    int files = 0;
    StoredScan ours;
    double peer = -1;
};

// One line per size (times, entries, the ratio peer / ours, above 1 is
// faster), then how each side's time grows from the first size to the last.
inline void printQuickScanSizes(const char* peerName, const std::vector<QuickScanSize>& sizes)
{
    for (const QuickScanSize& s : sizes)
        std::printf("%7d files: quick scan into the store %.4f s (%zu entries), %s %.4f s, ratio %s / ours %.2f "
                    "(aim >= 5)\n",
                    s.files, s.ours.seconds, s.ours.entries, peerName, s.peer, peerName,
                    s.ours.seconds > 0 ? s.peer / s.ours.seconds : 0.0);
    if (sizes.size() < 2)
        return;
    const QuickScanSize& first = sizes.front();
    const QuickScanSize& last = sizes.back();
    if (first.ours.seconds <= 0 || first.peer <= 0)
        return;
    const int times = last.files / first.files;
    std::printf("%dx the files: quick scan %.2fx the time, %s %.2fx the time (aim: ours at most %.0fx)\n", times,
                last.ours.seconds / first.ours.seconds, peerName, last.peer / first.peer, times * 1.1);
}

} // namespace bench
