/*
 * Builds a one-node drive list around an image path, describes its volume as raw with the given
 * sector count, and makes that node the current drive.
 */
#include "engines/fat/image_volume.h"

#include "core/global_app.h"

DriveListNode& SelectImageFileVolume(const QString& imagePath, std::uint64_t sectorCount)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = list->append(kImageVolume, list->takeNextDriveNumber());
    VolumeRecord volume;
    volume.sectorCount = sectorCount;
    volume.endSector = sectorCount ? sectorCount - 1 : 0;
    volume.fsCode = kFsRaw;
    node.volume = volume;
    node.imagePath = imagePath;
    app.drives.setCurrentDrive(list, &node);
    return node;
}
