// Fuzzes the partition walks (MBR, extended chains, GPT, whole-volume boot
// sectors) of both the drive-list builder and the image-volume list, and the
// free-space readers of the drive list (FSInfo, the FAT, exFAT's allocation
// bitmap, NTFS's $Bitmap) on the disk and on every volume the walk finds.
// The input is a sparse disk in the format of sector_records.h.
#include "core/fuzz/sector_records.h"

#include "core/drive_list_builder.h"
#include "core/drive_records.h"
#include "core/image_volume_list.h"

namespace fuzzing {

namespace {

// What each file system of the free-space readers records on the volume
// that starts at `start`.
void readFreeSpace(const SectorReader& read, std::uint64_t start)
{
    const SectorReader volume = [&read, start](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        if (sector > UINT64_MAX - start) {
            std::memset(buffer, 0, bytes);
            return false;
        }
        return read(start + sector, buffer, bytes);
    };
    const struct {
        std::uint8_t family, code;
    } systems[] = {{kFamilyFat, kFsFat12}, {kFamilyFat, kFsFat16}, {kFamilyFat, kFsFat32}, {kFamilyExFat, kFsExFat},
                   {kFamilyNtfs, kFsNtfs}};
    for (const auto& fs : systems) {
        VolumeRecord r;
        r.fsFamily = fs.family;
        r.fsCode = fs.code;
        (void)RecordedFreeBytes(r, volume, std::uint64_t{1} << 20);
    }
}

} // namespace

void runPartitionWalks(const SectorReader& read)
{
    PartitionWalkContext extWalk;
    ScanMbrForLinuxPartitions(read, 0x80, extWalk);

    DriveList list;
    PartitionWalkContext imageWalk;
    AppendImageVolumes(list, QStringLiteral("fuzz.img"), read, imageWalk);

    readFreeSpace(read, 0);
    list.forEach([&](const DriveListNode& node) {
        if (node.volume && node.volume->startSector != 0)
            readFreeSpace(read, node.volume->startSector);
    });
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
