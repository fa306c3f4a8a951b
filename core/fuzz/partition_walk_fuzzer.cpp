// Fuzzes the partition walks (MBR, extended chains, GPT, whole-volume boot
// sectors) of both the drive-list builder and the image-volume list. The
// input is a sparse disk in the format of sector_records.h.
#include "core/fuzz/sector_records.h"

#include "core/drive_records.h"
#include "core/image_volume_list.h"

namespace fuzzing {

void runPartitionWalks(const SectorReader& read)
{
    PartitionWalkContext extWalk;
    ScanMbrForLinuxPartitions(read, 0x80, extWalk);

    DriveList list;
    PartitionWalkContext imageWalk;
    AppendImageVolumes(list, QStringLiteral("fuzz.img"), read, imageWalk);
}

} // namespace fuzzing

#ifndef QDR_FUZZ_NO_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::SectorMap sectors = fuzzing::parseRecords(data, size);
    fuzzing::runPartitionWalks(fuzzing::mapReader(sectors));
    return 0;
}
#endif
