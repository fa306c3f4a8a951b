// Fuzzes the listing of Mac volumes: the Apple partition map walk (512- and
// 1024-byte blocks, HFS wrappers), the GPT HFS+ step and the MBR 0xAF walk.
// The input is a sparse disk in the format of sector_records.h.
#include "core/fuzz/sector_records.h"

#include "core/mac_volumes.h"

namespace fuzzing {

void listMacVolumes(const SectorReader& read)
{
    MacDisk disk;
    disk.nodeId = 0x80;
    disk.driveNumber = 0x80;
    disk.totalSectors = kFailingSector;
    disk.read = read;
    DriveList list;
    GetVol getVol;
    getVol.ListApplePartitions(disk, list);
}

} // namespace fuzzing

#ifndef QDR_FUZZ_NO_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::SectorMap sectors = fuzzing::parseRecords(data, size);
    fuzzing::listMacVolumes(fuzzing::mapReader(sectors));
    return 0;
}
#endif
