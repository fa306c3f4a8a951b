/*
 * Fills the parts of a saved scan that tell where it was made: the disk identity in the header,
 * and the name and details of the source block. The values come from the drive list, the current
 * node and the scan location, and what is not found stays empty or at its default.
 * FillScanInfoIdentity() needs DriveNumber and SourcePath settled beforehand, since it finds the
 * disk by the one and fills the other only when it is empty.
 */
#include "scaninfo/scan_info_fill.h"

namespace scaninfo {

void FillScanInfoIdentity(ScanInfoHeader& header, const DriveList& list, const DriveListNode* current,
                          IdentityRule rule)
{
    // Cleared first so that values of an earlier fill do not survive when no node matches.
    header.DiskModel.clear();
    header.DiskSerial.clear();
    header.DiskFirmware.clear();
    header.DiskSectors = 0;
    const DiskRecord* disk = nullptr;
    list.forEach([&header, &disk](const DriveListNode& node) {
        if (!node.disk || node.disk->driveNumber != header.DriveNumber)
            return;
        if (node.kind == kFixedDisk) {
            const DiskIdentityRecord identity = node.disk->identity.value_or(DiskIdentityRecord {});
            // Texts are cut to 40, 20 and 8 characters; the same 40 applies below where a stable
            // id takes the model's place.
            header.DiskModel = identity.model.left(40);
            header.DiskSerial = identity.serial.left(20);
            header.DiskFirmware = identity.firmware.left(8);
            header.DiskSectors = identity.lbaSectors;
            disk = &*node.disk;
        } else if (node.kind == kRemovableDisk || node.kind == kOpticalDrive) {
            // Only the low 32 bits are kept: 5,000,000,000 sectors become 705,032,704. A
            // comparison with this value has to cut the other side the same way.
            header.DiskSectors = static_cast<std::uint32_t>(node.disk->totalSectors);
            // An optical drive leaves the pointer null, which keeps it out of the fallbacks below.
            disk = node.kind == kRemovableDisk ? &*node.disk : nullptr;
        }
    });
    header.NodeKind = current ? current->kind : 0;
    const bool imageNode = header.NodeKind >= kImageFixedDisk && header.NodeKind <= kImageInnerVolume;
    if (disk && !imageNode) {
        // What names the disk on this system where it tells no model and
        // serial: the image file a loop device reads (in the source path,
        // the image file's place) with its size, or the disk's world wide
        // name or partition-table identity (in the model's place) with its
        // size.
        const std::uint32_t sectors = static_cast<std::uint32_t>(disk->totalSectors);
        // At most one branch runs. When the source path is already set, or the image path has
        // kSourcePathUnits or more units, the stable id is tried, and that needs model and serial
        // both blank. The last branch only supplies a missing size.
        if (!disk->imageFile.isEmpty() && static_cast<std::size_t>(disk->imageFile.size()) < kSourcePathUnits &&
            header.SourcePath.isEmpty()) {
            header.SourcePath = disk->imageFile;
            header.DiskSectors = sectors;
        } else if (!disk->stableId.isEmpty() && header.DiskModel.trimmed().isEmpty() &&
                   header.DiskSerial.trimmed().isEmpty()) {
            header.DiskModel = disk->stableId.left(40);
            header.DiskSectors = sectors;
        } else if (header.DiskSectors == 0) {
            header.DiskSectors = sectors;
        }
    }
    // A diskId equal to the letter index marks a volume reached by its letter. For such volumes
    // and for the image kinds listed next, SkipDiskMatch is set; without a current node it is 0.
    const bool throughLetter = current && current->volume && current->volume->diskId == current->volume->letterIndex;
    const bool noDisk = current && (current->kind == kImageVolume || current->kind == kImageRemovableDisk ||
                                    current->kind == kImageLostVolumeQuick || current->kind == kImageLostVolumeDeep);
    header.SkipDiskMatch = (throughLetter || noDisk) ? 1 : 0;
    // A volume reached through its letter, on no disk of the list, may keep
    // its own size (its low 32 bits) instead.
    if (rule == IdentityRule::VolumeSizeThroughLetter && header.DiskSectors == 0 && throughLetter)
        header.DiskSectors = static_cast<std::uint32_t>(current->volume->sectorCount);
}

QString ScanInfoSourceName(const ScanLocation& location, const DriveListNode* current)
{
    switch (location.mode) {
    case 1:
        return location.documentsPath;
    case 2:
        return location.desktopPath;
    case 3:
        return location.chosenFolder;
    default:
        break;
    }
    if (!current || !current->volume)
        return {};
    switch (current->kind) {
    case 1: case 2: case 3: case 13: case 14: case 17: case 18: case 19: case 24: case 25: {
        QString root = current->volume->rootPath;
        // A volume labelled Data with the root "E:\" gives "Data (E:)".
        root.remove(QLatin1Char('\\'));
        return current->volume->label + QStringLiteral(" (") + root + QLatin1Char(')');
    }
    default:
        return {};
    }
}

ScanInfoSourceBlock InitScanInfoSourceBlock(const DriveList& list, const QDateTime& now, const QLocale& locale)
{
    ScanInfoSourceBlock block;
    block.Kind = kLostVolumes;
    block.DateText = scanInfoDateText(now, locale);
    // Optional, so that disk 0 is told apart from finding no lost volume.
    std::optional<std::uint8_t> lostDisk;
    list.forEach([&lostDisk](const DriveListNode& node) {
        if (!lostDisk && node.volume && (node.kind == kLostVolumeQuick || node.kind == kLostVolumeDeep))
            lostDisk = node.volume->diskId;
    });
    const DriveListNode* searched = nullptr;
    // A second walk is needed because a disk may be listed before its lost volumes. The first
    // match is kept, and an image disk matches by its kind alone, even when no lost volume was
    // found.
    list.forEach([&](const DriveListNode& node) {
        if (searched)
            return;
        const bool disk = (node.kind == kFixedDisk || node.kind == kRemovableDisk) && node.disk && lostDisk &&
                          node.disk->driveNumber == *lostDisk;
        const bool image = node.kind == kImageFixedDisk || node.kind == kImageRemovableDisk;
        if (disk || image)
            searched = &node;
    });
    if (searched) {
        const bool image = searched->kind == kImageFixedDisk || searched->kind == kImageRemovableDisk;
        block.SourceName = image ? searched->imagePath : searched->name;
        block.Label = searched->sizeText;
        block.NodeType = searched->kind;
    }
    return block;
}

} // namespace scaninfo
