// libFuzzer target: the exFAT engine's quick scan over a whole volume (boot
// sector and its checksum, allocation bitmap, the folder walk over entry sets
// and cluster chains, the deep scan it switches to, and reading found files
// back). The input is a sparse volume; seeds are volumes made by mkfs.exfat
// (scripts/test).
#include "engines/common/fuzz/volume_scan_harness.h"
#include "engines/exfat/exfat_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzvolume::runQuickScan<CexFAT>(data, size, kFsExFat, kFamilyExFat);
}
