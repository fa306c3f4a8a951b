// What the HFS benchmarks share: presenting an HFS+ image as the current
// volume and timing the engine on it into the found-entry store (programs
// that link engines_hfs and found_store).
#pragma once

#include "bench/common/bench_tools.h"
#include "bench/common/stored_scan.h"
#include "core/global_app.h"
#include "engines/hfs/mac_file_sys.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <vector>
#include <functional>
#include <memory>

namespace bench {

// Presents the HFS+ volume `image` as the current volume of a quick scan
// of all types.
inline void selectHfsImage(const QString& image)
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
}

// The best of five runs of `scan` on a fresh engine with the opened volume
// `image` as its source, each into a fresh found-entry store (a small
// volume takes a few milliseconds: timed to the nanosecond); seconds -1
// when the volume does not open or `scan` fails.
inline StoredScan timeHfsStoredScan(const QString& image, const std::function<bool(MacFileSys&)>& scan)
{
    selectHfsImage(image);
    const StoredScan best = timeStoredScan(5, [&](FoundEntryStore& store) {
        MacFileSys engine;
        engine.setSink(&store);
        engine.Init();
        engine.AttachSource(true);
        return engine.OpenVolume() && scan(engine);
    });
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    return best;
}

// The run of an HFS benchmark: for volumes of 10,000 and 100,000 one-byte
// files in 100 folders (made in `work` on the first run), `scan` timed into
// the store against `fls -f hfs` with `flsOptions`; prints the sizes and the
// growth. The program's exit code.
inline int runHfsSizes(const char* bench, const QString& work, const QStringList& flsOptions, const char* peerName,
                       const std::function<bool(MacFileSys&)>& scan)
{
    std::vector<QuickScanSize> sizes;
    for (const int files : {10000, 100000}) {
        QString image;
        if (!makeHfsPlusImage(work, 100, files, image)) {
            std::fprintf(stderr, "%s: the image could not be made\n", bench);
            return 1;
        }
        QuickScanSize size;
        size.files = files;
        size.ours = timeHfsStoredScan(image, scan);
        const qint64 ms = bestOfThreeMs([&] {
            return runTool(toolPath(QStringLiteral("fls")), QStringList{QStringLiteral("-f"), QStringLiteral("hfs")}
                                                                + flsOptions + QStringList{image});
        });
        size.peer = ms < 0 ? -1 : static_cast<double>(ms) / 1000;
        if (size.ours.seconds < 0 || size.peer < 0) {
            std::fprintf(stderr, size.ours.seconds < 0 ? "%s: the volume could not be opened\n" : "%s: fls failed\n",
                         bench);
            return 1;
        }
        sizes.push_back(size);
    }
    printQuickScanSizes(peerName, sizes);
    return 0;
}

} // namespace bench
