// Fuzzes the listing of Mac volumes: the Apple partition map walk (512- and
// 1024-byte blocks, HFS wrappers), the GPT HFS+ step and the MBR 0xAF walk.
//
// The input is the start of a disk. Sectors past its end read as the input's
// sectors again, so that a short input reaches map entries, headers and GPT
// entries anywhere, up to a limit past which reads fail.
#include "core/mac_volumes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint64_t sectors = size / 512;
    if (sectors == 0)
        return 0;
    MacDisk disk;
    disk.nodeId = 0x80;
    disk.driveNumber = 0x80;
    disk.totalSectors = 1ull << 24;
    disk.read = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t done = 0; done < bytes; done += 512) {
            const std::uint64_t s = sector + done / 512;
            if (s < sector || s >= disk.totalSectors) {
                std::memset(buffer, 0, bytes);
                return false;
            }
            std::memcpy(out + done, data + (s % sectors) * 512, 512);
        }
        return true;
    };
    DriveList list;
    GetVol getVol;
    getVol.ListApplePartitions(disk, list);
    return 0;
}
