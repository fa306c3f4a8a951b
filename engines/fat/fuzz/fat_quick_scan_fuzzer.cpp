// libFuzzer target: the FAT engine's quick scan over a volume image held in
// memory. It exercises the boot-sector and FAT-copy tests, the chain walker,
// the directory-entry parser (long names, 8.3 names, the deleted-entry
// probe), the directory walk with deleted folders, and reading every found
// file back. The input is the volume; the last byte picks the category mode
// and whether a quick scan that finds nothing goes on to the deep scan (as a
// real scan does) or is stopped there (as the user's Stop does): the deep
// scan reads every cluster, and running it for every damaged input would
// halve the target's rate.
//
// Everything that does not depend on the input is set up once: the provider
// serves a view of the input, so an input costs its scan and nothing else.
#include "core/global_app.h"
#include "engines/common/fuzz/memory_volume.h"
#include "engines/common/fuzz/volume_scan_harness.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/image_volume.h"

#include <vector>

namespace {

bool setUpOnce()
{
    fuzzvolume::source();
    GlobalApp& app = GlobalAppInstance();
    app.store.RecoveryExtensionList.clear();
    app.store.RecoveryExtensionList.append(QStringLiteral("JPG"));
    app.store.RecoveryExtensionList.append(QStringLiteral("TXT"));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = setUpOnce();
    (void)ready;
    if (size < 1024 || size > 4 * 1024 * 1024)
        return 0;
    const std::uint8_t mode = data[size - 1];
    fuzzvolume::source().view(data, size);
    SelectImageFileVolume(fuzzvolume::kImageName, size / 512);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.RecoverAllTypes = (mode & 1) ? 0 : 1;
    app.scan.RecoverPhotos = (mode & 2) ? 1 : 0;

    CDosPartition engine;
    // FAT long names hold at most 255 units.
    fuzzvolume::CheckingSink sink(260, 64);
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    if (mode & 4)
        QObject::connect(&engine, &ScanEngine::ShowSwitchToDeepScanMode, [&app] { app.scan.StopRequested = 1; });
    engine.AttachSource(true);
    engine.QuickScan();
    app.scan.StopRequested = 0;

    for (FoundEntryRecord& file : sink.files) {
        std::uint64_t seen = 0;
        engine.StreamFoundFile(file, [&](const std::uint8_t*, std::size_t n) {
            seen += n;
            return seen < (1u << 20);
        });
    }
    fuzzvolume::releaseVolume();
    return 0;
}
