// The NTFS deep scan the benchmarks time (programs that link engines_ntfs and
// carving): the engine's whole deep scan of the NTFS volume on disk 0 (or on
// the virtual RAID volume when one is active), every carved file then
// written out.
#pragma once

#include "bench/common/bench_tools.h"
#include "bench/common/carved_sink.h"
#include "bench/common/selected_volume.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/ntfs/ntfs_engine.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace bench {

struct NtfsDeepRun {
    double scanSeconds = -1;    // the scan alone
    double totalSeconds = -1;   // with the carved files written
    std::uint64_t bytesRead = 0;   // by the process during the scan
    std::size_t entries = 0;
    std::size_t carved = 0;
};

// One deep scan of a volume of `sectors` sectors on drive `diskId` (0x80:
// disk 0), every carved file written to outDir (named by its id).
inline NtfsDeepRun ntfsDeepScan(std::uint64_t sectors, const QString& outDir, std::uint8_t diskId = 0x80)
{
    selectVolume(sectors, kFsNtfs, diskId);
    GlobalApp& app = GlobalAppInstance();

    NtfsDeepRun run;
    const std::uint64_t before = processBytesRead();
    QElapsedTimer timer;
    timer.start();
    NTFileSys engine;
    CarvedSink sink;
    engine.setSink(&sink);
    engine.Reset();
    engine.Init();
    engine.AttachSource(false);
    app.scan.SignatureSearchEnabled = 1;
    engine.DeepScan();
    run.scanSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.bytesRead = processBytesRead() - before;
    writeCarvedFiles(engine, sink.carved, outDir);
    run.totalSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("ours: %.2f s deep scan (%zu entries, %zu carved), %.2f s writing carved files\n", run.scanSeconds,
                sink.entries, sink.carved.size(), run.totalSeconds - run.scanSeconds);
    run.entries = sink.entries;
    run.carved = sink.carved.size();
    app.drives.setCurrentDrive(nullptr, nullptr);
    return run;
}

} // namespace bench
