// The body of the whole-volume quick-scan fuzz targets of NTFS and exFAT: the
// input is a sparse volume (see SparseSource), presented as volume slot 0;
// the engine's quick scan runs to its end and every found file is read back
// through the engine, a bounded amount each. Where the quick scan would
// switch to the deep scan (the volume gave nothing), the target stops it as
// the user's Stop does: a deep scan reads every sector in multi-MiB windows,
// which would cut the target's rate to a few inputs per second.
#pragma once

#include "engines/common/fuzz/memory_volume.h"
#include "engines/common/scan_engine.h"

#include <vector>

namespace fuzzvolume {

// Traps on a name longer than the file system can hold and keeps the first
// files found, to be read back after the scan.
class CheckingSink final : public FoundEntrySink {
public:
    // By default: names from 8-bit lengths of 16-bit units (or made up).
    explicit CheckingSink(qsizetype maxName = 512, std::size_t maxFiles = 32) : m_maxName(maxName), m_maxFiles(maxFiles) {}
    std::vector<FoundEntryRecord> files;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& record, const QString& name, int) override
    {
        if (name.size() > m_maxName)
            __builtin_trap();
        if (!record.isFolder() && files.size() < m_maxFiles)
            files.push_back(record);
    }

private:
    qsizetype m_maxName;
    std::size_t m_maxFiles;
};

template <typename Engine> int runQuickScan(const std::uint8_t* data, std::size_t size, std::uint8_t fsCode,
                                            std::uint8_t family)
{
    SparseSource& volume = sparseSource();
    volume.view(data, size);
    if (volume.sectorCount() < 16)
        return 0;
    presentVolume(volume.sectorCount(), fsCode, family);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.QuickScanFlag = 1;
    app.scan.DeepScanFlag = 0;
    app.scan.RecoverAllTypes = 1;
    app.scan.LocationMode = 0;

    Engine engine;
    CheckingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&app] { app.scan.StopRequested = 1; });
    engine.Init();
    engine.AttachSource(false);
    engine.QuickScan();
    app.scan.StopRequested = 0;
    for (FoundEntryRecord& file : sink.files) {
        std::uint64_t seen = 0;
        engine.StreamFoundFile(file, [&](const std::uint8_t*, std::size_t n) {
            seen += n;
            return seen < (1u << 18);
        });
    }
    releaseVolume();
    return 0;
}

} // namespace fuzzvolume
