// libFuzzer target: the NTFS engine's quick scan over a whole volume (boot
// sector, $MFT run list, the directory-index walk over INDEX_ROOT and INDX
// records, the search for unnamed records, the deep scan it switches to, and
// reading found files back). The input is a sparse volume; seeds are volumes
// made by mkntfs (scripts/test).
#include "engines/common/fuzz/volume_scan_harness.h"
#include "engines/ntfs/ntfs_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzvolume::runQuickScan<NTFileSys>(data, size, kFsNtfs, kFamilyNtfs);
}
