#include "lostpartition/lost_volume_file.h"

#include "platform/regular_file.h"

#include "core/limits.h"
#include "engines/common/fat_format.h"
#include "scaninfo/scan_info_fill.h"

#include <QCoreApplication>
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

scaninfo::ScanInfoWriteResult encodeLostVolumeFile(const DriveList& list, const QDateTime& now, const QLocale& locale,
                                                   const UnreadableRanges* unreadable)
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
    if (unreadable)
        file.unreadable = *unreadable;
    return scaninfo::encodeScanInfo(file);
}

namespace {

// A stored FAT volume's geometry, held to the rules a saved scan's FAT
// geometry is restored under: every later read of the volume trusts it (a
// FAT size of 2^32 - 1 would ask for a buffer of 2 TiB). The deep search's
// own readings of a small FAT (one sector, or a FAT32 of at most 266
// sectors) do not meet those rules and are taken as well. In every case
// the FATs must lie inside the volume.
bool fatGeometryAcceptable(std::uint8_t kind, const VolumeRecord& v)
{
    // A quick search's volume is opened from its own boot sector; only a
    // deep search's FAT volume is scanned with the geometry stored here.
    if (v.fsFamily != kFamilyFat || (kind != kLostVolumeDeep && kind != kImageLostVolumeDeep))
        return true;
    fat::Geometry g;
    g.fatType = v.fsCode;
    g.sectorsPerCluster = v.sectorsPerCluster;
    g.sectorsPerFat = v.fatSize;
    g.rootCluster = v.rootCluster;
    g.reservedSectors = v.reservedSectors;
    g.rootDirSectors = v.rootDirSectors;
    g.volumeSectorCount = v.sectorCount;
    // The FATs and the root folder lie inside the volume.
    if (g.dataStart() >= v.sectorCount)
        return false;
    if (fat::GeometryPlausible(g))
        return true;
    const bool smallFat = v.fsCode <= fat::kFat32 && v.fatSize >= 1 &&
                          (v.fatSize == 1 || (v.fsCode == fat::kFat32 && v.fatSize <= 266));
    const bool clusterSize = v.sectorsPerCluster != 0 && v.sectorsPerCluster <= 128 &&
                             (v.sectorsPerCluster & (v.sectorsPerCluster - 1)) == 0;
    return smallFat && clusterSize;
}

} // namespace

LostVolumeReadResult decodeLostVolumeFile(const QByteArray& bytes)
{
    const auto kind = scaninfo::recogniseScanInfo(bytes);
    if (!kind || *kind != scaninfo::kLostVolumes)
        return {std::nullopt, QCoreApplication::translate("LostVolumeFile", "not a lost-volume file")};
    scaninfo::ScanInfoReadResult read = scaninfo::readScanInfo(bytes);
    if (!read.file)
        return {std::nullopt, read.error};
    LostVolumeFile out;
    out.source = read.file->source;
    out.unreadable = read.file->unreadable;
    out.volumes.reserve(read.file->drives.size());
    for (scaninfo::SavedDriveRecord& stored : read.file->drives) {
        const DriveListNode& from = stored.node;
        // The reader takes found volumes only; anything else would enter the
        // drive list without a record a scan can use.
        if (!isLostVolumeKind(from.kind) || !from.volume)
            return {std::nullopt, QCoreApplication::translate("LostVolumeFile", "a stored node is not a found volume")};
        if (!fatGeometryAcceptable(from.kind, *from.volume))
            return {std::nullopt, QCoreApplication::translate("LostVolumeFile", "a stored FAT volume has an impossible geometry")};
        DriveListNode node;
        node.kind = from.kind;
        node.id = from.id;
        node.flags = 1;
        if (from.kind == kImageLostVolumeQuick || from.kind == kImageLostVolumeDeep) {
            // A later scan opens this path: only a regular file is taken.
            if (!scaninfo::acceptSavedImagePath(from.imagePath))
                return {std::nullopt, QCoreApplication::translate("LostVolumeFile", "the disk image %1 is not a regular file").arg(from.imagePath)};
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
        return {std::nullopt, QCoreApplication::translate("LostVolumeFile", "the file is larger than any lost-volume file")};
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
