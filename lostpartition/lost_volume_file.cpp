#include "lostpartition/lost_volume_file.h"

#include "platform/regular_file.h"

#include "core/limits.h"
#include "scaninfo/scan_info_fill.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lostvolume {

bool isLostVolumeKind(std::uint8_t kind)
{
    return kind == kLostVolumeQuick || kind == kLostVolumeDeep || kind == kImageLostVolumeQuick ||
           kind == kImageLostVolumeDeep;
}

scaninfo::ScanInfoWriteResult encodeLostVolumeFile(const DriveList& list, const QDateTime& now, const QLocale& locale)
{
    scaninfo::ScanInfoFile file;
    file.header.FileSystemKind = 0;
    file.header.Marker = 0;
    file.source = scaninfo::InitScanInfoSourceBlock(list, now, locale);
    list.forEach([&](const DriveListNode& node) {
        if (!isLostVolumeKind(node.kind))
            return;
        DriveListNode copy = node;
        copy.next = nullptr;
        if (!copy.volume)
            copy.volume = VolumeRecord {};
        file.drives.push_back({std::move(copy)});
    });
    return scaninfo::encodeScanInfo(file);
}

LostVolumeReadResult decodeLostVolumeFile(const QByteArray& bytes)
{
    const auto kind = scaninfo::recogniseScanInfo(bytes);
    if (!kind || *kind != scaninfo::kLostVolumes)
        return {std::nullopt, QStringLiteral("not a lost-volume file")};
    scaninfo::ScanInfoReadResult read = scaninfo::readScanInfo(bytes);
    if (!read.file)
        return {std::nullopt, read.error};
    LostVolumeFile out;
    out.source = read.file->source;
    out.volumes.reserve(read.file->drives.size());
    for (scaninfo::SavedDriveRecord& stored : read.file->drives) {
        const DriveListNode& from = stored.node;
        // The reader takes found volumes only; anything else would enter the
        // drive list without a record a scan can use.
        if (!isLostVolumeKind(from.kind) || !from.volume)
            return {std::nullopt, QStringLiteral("a stored node is not a found volume")};
        DriveListNode node;
        node.kind = from.kind;
        node.id = from.id;
        node.flags = 1;
        if (from.kind == kImageLostVolumeQuick || from.kind == kImageLostVolumeDeep) {
            // A later scan opens this path: only a regular file is taken.
            if (!scaninfo::acceptSavedImagePath(from.imagePath))
                return {std::nullopt, QStringLiteral("the disk image %1 is not a regular file").arg(from.imagePath)};
            node.imagePath = from.imagePath;
        }
        node.volume = std::move(*stored.node.volume);
        node.volume->extraCount = static_cast<std::uint32_t>(node.volume->extraList.size());
        out.volumes.push_back(std::move(node));
    }
    return {std::move(out), {}};
}

LostVolumeReadResult readLostVolumeFile(const QString& path)
{
    const platform::RegularFileBytes read =
        platform::readRegularFile(path, platform::FilePart::Whole, limits::kMaxLostVolumeFileBytes);
    if (read.failure == platform::RegularFileBytes::Failure::Size)
        return {std::nullopt, QStringLiteral("the file is larger than any lost-volume file")};
    if (!read.ok())
        return {std::nullopt, read.error};
    return decodeLostVolumeFile(read.bytes);
}

QString writeLostVolumeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace lostvolume
