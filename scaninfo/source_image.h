// The disk-image file a scanned source lies in, told by its identity (path,
// size, digest of its first bytes; SourceImageIdentity): taken when a scan
// is saved, and looked for again when it is resumed, among image files and
// the disks of this machine that are image files (a loop device's backing
// file, or an image the test provider presents as a disk).
#pragma once

#include "engines/common/scan_info_file.h"

#include <QString>

#include <cstdint>
#include <optional>

struct DriveListNode;

namespace scaninfo {

// The identity of the image file at `path` now; nothing when it is no
// regular file or cannot be read.
std::optional<SourceImageIdentity> ImageFileIdentity(const QString& path);

// The image file physical disk `driveNumber` (0x80 + n) is, with the disk's
// size in sectors (a loop device may show only part of its file); nothing
// for other disks and for a loop device whose file was deleted.
struct ImageDisk {
    QString file;
    std::uint64_t sectors = 0;
};
std::optional<ImageDisk> ImageDiskOf(std::uint8_t driveNumber);

// The image file physical disk `driveNumber` (0x80 + n) is, when it is one:
// the backing file of a loop device, or the file the image provider reads;
// empty for other disks and for a loop device whose file was deleted.
QString ImageFileOfDisk(std::uint8_t driveNumber);

// The identity a save keeps for the scanned node: the image file of a node
// inside an image, or of the disk the volume lies on; nothing otherwise.
std::optional<SourceImageIdentity> SourceImageOf(const DriveListNode& node);

// Whether the file at the saved path is the saved image.
bool SameImageFile(const SourceImageIdentity& saved);

// The disk of this machine that is the saved image file again (the same
// path, size and first bytes), whatever number it has now.
std::optional<std::uint8_t> DiskOfImage(const SourceImageIdentity& saved);

} // namespace scaninfo
