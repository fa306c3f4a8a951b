// Fuzzes the partition walks (MBR, extended chains, GPT, whole-volume boot
// sectors) of both the drive-list builder and the image-volume list.
//
// The input is the start of a disk (see repeating_disk.h).
#include "core/drive_records.h"
#include "core/fuzz/repeating_disk.h"
#include "core/image_volume_list.h"
#include "core/partition_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SectorReader read = repeatingDiskReader(data, size, 1ull << 24);
    if (!read)
        return 0;

    PartitionWalkContext extWalk;
    ScanMbrForLinuxPartitions(read, 0x80, extWalk);

    DriveList list;
    PartitionWalkContext imageWalk;
    AppendImageVolumes(list, QStringLiteral("fuzz.img"), read, imageWalk);
    return 0;
}
