// Makes a volume the current drive of the next scan, as the drive list does
// when the user picks it: one volume node of a list of its own.
#pragma once

#include "core/drive_records.h"
#include "core/global_app.h"

#include <cstdint>
#include <memory>

namespace bench {

// A volume of `sectors` sectors holding file system `fsCode` (of family
// `fsFamily`, where the engine asks), on disk `diskId` (0: the volume's own
// slot; 0x80: physical disk 0).
inline void selectVolume(std::uint64_t sectors, std::uint8_t fsCode, std::uint8_t diskId = 0,
                         std::uint8_t fsFamily = 0)
{
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.diskId = diskId;
    volume.sectorCount = sectors;
    volume.endSector = sectors - 1;
    volume.fsCode = fsCode;
    volume.fsFamily = fsFamily;
    node.volume = volume;
    GlobalAppInstance().drives.setCurrentDrive(list, &node);
}

} // namespace bench
