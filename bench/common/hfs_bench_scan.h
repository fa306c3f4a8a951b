// What the HFS benchmarks share: presenting an HFS+ image as the current
// volume and timing the engine on it (programs that link engines_hfs).
#pragma once

#include "bench/common/bench_tools.h"
#include "core/global_app.h"
#include "engines/hfs/mac_file_sys.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>

namespace bench {

// Counts what the engine reports and keeps nothing.
class CountingSink : public FoundEntrySink {
public:
    std::uint64_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override { ++entries; }
    bool AddFolderEntry(FoundEntryRecord&, const QString&) override
    {
        ++entries;
        return true;
    }
};

// The best of five runs of `scan` on a fresh engine with the opened HFS+
// volume `image` as a quick scan's source, in seconds timed to the
// microsecond (a small volume takes a few milliseconds); -1 when the volume
// does not open or `scan` fails.
inline double timeHfsScan(const QString& image, const std::function<bool(MacFileSys&, CountingSink&)>& scan)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord v;
    v.fsFamily = kFamilyHfsPlus;
    v.sectorCount = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    node.volume = v;
    node.imagePath = image;
    app.drives.setCurrentDrive(list, &node);
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    app.scan.RecoverAllTypes = 1;
    qint64 best = -1;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        {
            MacFileSys engine;
            CountingSink sink;
            engine.setSink(&sink);
            app.scan.StopRequested = 0;
            engine.Init();
            engine.AttachSource(true);
            ok = engine.OpenVolume() && scan(engine, sink);
        }
        const qint64 ns = timer.nsecsElapsed();
        if (!ok) {
            best = -1;
            break;
        }
        best = best < 0 ? ns : std::min(best, ns);
    }
    app.drives.setCurrentDrive(nullptr, nullptr);
    return best < 0 ? -1 : static_cast<double>(best) / 1e9;
}

} // namespace bench
