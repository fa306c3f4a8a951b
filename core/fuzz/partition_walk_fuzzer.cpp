// Fuzzes the partition walks (MBR, extended chains, GPT, whole-volume boot
// sectors) of both the drive-list builder and the image-volume list.
//
// The input is the start of a disk. Sectors past its end read as the input's
// sectors again (so that the fuzzer can reach extended tables and GPT
// entries at any position with a short input), up to a limit past which
// reads fail.
#include "core/drive_records.h"
#include "core/image_volume_list.h"
#include "core/partition_walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint64_t sectors = size / 512;
    if (sectors == 0)
        return 0;
    const SectorReader read = [&](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t done = 0; done < bytes; done += 512) {
            const std::uint64_t s = sector + done / 512;
            if (s < sector || s >= (1ull << 24)) {
                std::memset(buffer, 0, bytes);
                return false;
            }
            std::memcpy(out + done, data + (s % sectors) * 512, 512);
        }
        return true;
    };

    PartitionWalkContext extWalk;
    ScanMbrForLinuxPartitions(read, 0x80, extWalk);

    DriveList list;
    PartitionWalkContext imageWalk;
    AppendImageVolumes(list, QStringLiteral("fuzz.img"), read, imageWalk);
    return 0;
}
