// Fuzzes the listing of Mac volumes: the Apple partition map walk (512- and
// 1024-byte blocks, HFS wrappers), the GPT HFS+ step and the MBR 0xAF walk.
// The input is the start of a disk (see repeating_disk.h).
#include "core/fuzz/repeating_disk.h"
#include "core/mac_volumes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MacDisk disk;
    disk.nodeId = 0x80;
    disk.driveNumber = 0x80;
    disk.totalSectors = 1ull << 24;
    disk.read = repeatingDiskReader(data, size, disk.totalSectors);
    if (!disk.read)
        return 0;
    DriveList list;
    GetVol getVol;
    getVol.ListApplePartitions(disk, list);
    return 0;
}
