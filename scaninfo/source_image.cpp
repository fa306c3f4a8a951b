/*
 * Leads from a drive-list node, a disk number or a path to the identity of the image file behind
 * it, and from a saved identity back to a disk. A node yields a path or a disk number, the number
 * is matched against the block-device layer's disk list, and the path found is opened and hashed.
 * No result is kept between calls, so each answer describes the disks and files of that moment. A
 * step that fails gives an empty optional or an empty path, without a reason.
 */
#include "scaninfo/source_image.h"

#include "core/drive_records.h"
#include "platform/block_device.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace scaninfo {

namespace {

// The digest covers this much of the start of an image: its partition
// tables and its first volume's boot sector and file-system tables.
constexpr std::uint32_t kCheckedBytes = 64 * 1024;

// Relies on the image kinds being contiguous from kImageFixedDisk to kImageInnerVolume.
bool imageNodeKind(std::uint8_t kind) { return kind >= kImageFixedDisk && kind <= kImageInnerVolume; }

} // namespace

std::optional<SourceImageIdentity> ImageFileIdentity(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || static_cast<std::size_t>(path.size()) >= kSourcePathUnits)
        return std::nullopt;
    // Read as every source is: read-only, through the block-device layer.
    const platform::BlockSourcePtr source = platform::blockDevices().openPath(path);
    if (!source)
        return std::nullopt;
    SourceImageIdentity id;
    id.path = path;
    id.size = source->sizeBytes();
    // An image shorter than 64 KiB is hashed whole: one of 10,000 bytes gives checkedBytes 10,000.
    id.checkedBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(id.size, kCheckedBytes));
    QByteArray head(static_cast<qsizetype>(id.checkedBytes), '\0');
    if (!source->readAt(0, head.data(), static_cast<std::size_t>(head.size())))
        return std::nullopt;
    id.digest = QCryptographicHash::hash(head, QCryptographicHash::Sha256);
    return id;
}

std::optional<ImageDisk> ImageDiskOf(std::uint8_t driveNumber)
{
    if (driveNumber < 0x80)
        return std::nullopt;
    const int number = driveNumber - 0x80;
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        if (disk.number != number)
            continue;
        QString file;
        // A deleted backing file leaves `file` empty and ends in nothing; the device path is tried
        // only for a disk that names no backing file.
        if (!disk.backingFile.isEmpty()) {
            // The kernel marks a backing file removed since as " (deleted)":
            // a file of that name now would be another file.
            static const QRegularExpression deleted(QStringLiteral(" \\(deleted\\)$"));
            if (!deleted.match(disk.backingFile).hasMatch())
                file = disk.backingFile;
        } else if (QFileInfo(disk.devicePath).isFile()) {
            file = disk.devicePath;
        }
        if (file.isEmpty())
            return std::nullopt;
        return ImageDisk{file, disk.sizeBytes / 512};
    }
    return std::nullopt;
}

QString ImageFileOfDisk(std::uint8_t driveNumber)
{
    const std::optional<ImageDisk> disk = ImageDiskOf(driveNumber);
    return disk ? disk->file : QString();
}

std::optional<SourceImageIdentity> SourceImageOf(const DriveListNode& node)
{
    if (imageNodeKind(node.kind))
        return ImageFileIdentity(node.imagePath);
    if (node.volume && node.volume->diskId >= 0x80 && node.volume->diskId != node.volume->letterIndex)
        return ImageFileIdentity(ImageFileOfDisk(node.volume->diskId));
    // For a disk that is no image the path is empty, which ImageFileIdentity turns into nothing.
    if (node.disk)
        return ImageFileIdentity(ImageFileOfDisk(node.disk->driveNumber));
    return std::nullopt;
}

bool SameImageFile(const SourceImageIdentity& saved)
{
    const std::optional<SourceImageIdentity> now = ImageFileIdentity(saved.path);
    return now && *now == saved;
}

std::optional<std::uint8_t> DiskOfImage(const SourceImageIdentity& saved)
{
    for (const platform::PhysicalDiskInfo& disk : platform::blockDevices().physicalDisks()) {
        // 0x80 + 0x7F is 0xFF, the last drive number eight bits hold; a higher disk number would
        // wrap in the cast below.
        if (disk.number < 0 || disk.number > 0x7F)
            continue;
        const auto drive = static_cast<std::uint8_t>(0x80 + disk.number);
        // The path is compared first, so the file is opened and hashed only for a disk that has
        // the saved path.
        if (ImageFileOfDisk(drive) == saved.path && SameImageFile(saved))
            return drive;
    }
    return std::nullopt;
}

} // namespace scaninfo
