/*
 * Turns the volumes found in a disk image into table rows and size texts, and switches the shared
 * drive state to one of those volumes. Rows are built from an ImageVolume vector, while selection
 * fills a fresh DriveList and searches its nodes by path and start sector. To survive a list
 * reload, a caller takes SelectionOf while the old node still exists and passes the result to
 * ReselectDrive once the new list is in place.
 */
#include "imaging/image_volumes.h"

#include "core/size_text.h"

#include <QCoreApplication>

namespace {

// The units as the Recovery from Image page's translators see them.
[[maybe_unused]] constexpr const char* kImageUnits[] = {
    QT_TRANSLATE_NOOP("RecoveryFromImage", " GB"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", " MB"),
    QT_TRANSLATE_NOOP("RecoveryFromImage", " KB"),
};

// A text as the fixed 32-byte field of a node holds it: at most 32 units,
// then at most 32 bytes in the local 8-bit encoding, never a cut character.
QByteArray fixedField32(const QString& text)
{
    QString t = text.left(32);
    QByteArray bytes = t.toLocal8Bit();
    // One UTF-16 unit can take several bytes: 32 characters of two bytes each give 64 bytes, and
    // 16 rounds bring them down to 32.
    while (bytes.size() > 32 && !t.isEmpty()) {
        t.chop(1);
        bytes = t.toLocal8Bit();
    }
    return bytes;
}

} // namespace

QString FormatImageSize(std::uint64_t bytes)
{
    const char* unit = nullptr;
    // This call also sets `unit`, so it must finish before the translation below reads it.
    const QString number = ByteSizeNumber(bytes, &unit);
    return number + QCoreApplication::translate("RecoveryFromImage", unit);
}

QString FormatVolumeSize(std::uint64_t bytes)
{
    const char* unit = nullptr;
    const QString number = ByteSizeNumber(bytes, &unit, 4);
    return number + QCoreApplication::translate("QObject", unit);
}

std::vector<ImagePartitionRow> ImagePartitionRows(const QString& imagePath, const std::vector<ImageVolume>& volumes)
{
    std::vector<ImagePartitionRow> rows;
    rows.reserve(volumes.size());
    for (const ImageVolume& v : volumes) {
        ImagePartitionRow row;
        row.startSector = v.startSector;
        // Saturates instead of wrapping: 2^55 sectors would be 2^64 bytes, which wraps to 0 and
        // would show as an empty volume.
        const std::uint64_t bytes = v.sectorCount > UINT64_MAX / 512 ? UINT64_MAX : v.sectorCount * 512;
        row.columns[0] = QStringLiteral("IMG_Volume %1").arg(v.ordinal);
        row.columns[1] = QString::number(v.startSector);
        row.columns[2] = FormatVolumeSize(bytes);
        row.columns[3] = QString::number(kImageVolumeRowKind);
        row.columns[4] = imagePath;
        row.columns[5] = v.fsName;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ImagePartitionRow> ListImagePartitions(const QString& imagePath)
{
    return ImagePartitionRows(imagePath, ListImageVolumes(imagePath));
}

DriveListNode* SelectImageVolume(DriveListState& drives, const QString& imagePath, std::uint64_t startSector)
{
    // A new list, as every rebuild makes one; whoever holds the old list or
    // one of its nodes keeps it alive.
    auto list = std::make_shared<DriveList>();
    // Copied before the walk, which is handed only the new list.
    if (drives.list)
        list->ImageWalkLastId = drives.list->ImageWalkLastId;
    drives.setCurrentDrive(nullptr, nullptr);
    CreateImageDriveList(*list, imagePath);
    drives.list = list;

    DriveListNode* found = list->head();
    // The checks run left to right: `volume` must be known to be set before its start sector is
    // read.
    while (found && !(found->kind == kImageInnerVolume && found->imagePath == imagePath && found->volume &&
                      found->volume->startSector == startSector))
        found = found->next;
    if (!found)
        return nullptr;
    found->name = found->volume->rootPath;
    found->sizeText = fixedField32(found->volume->sizeText);
    drives.setCurrentDrive(list, found);
    drives.ImageFilePath = found->imagePath;
    drives.ImageSourceActive = 1;
    return found;
}

ImageVolumeDetails ImageVolumeDetailsOf(const DriveListNode& node)
{
    ImageVolumeDetails details;
    details.sizeText = QString::fromLocal8Bit(node.sizeText);
    if (node.volume)
        details.fsName = QString::fromLocal8Bit(node.volume->fsName.toLocal8Bit()).left(32);
    return details;
}

DriveSelection SelectionOf(const DriveListNode* node)
{
    DriveSelection s;
    if (!node)
        return s;
    s.valid = true;
    s.id = node->id;
    s.kind = node->kind;
    s.imagePath = node->imagePath;
    // 0 stands for a node without a volume; ReselectDrive substitutes the same value, so change
    // both together.
    s.startSector = node->volume ? node->volume->startSector : 0;
    return s;
}

DriveListNode* ReselectDrive(DriveListState& drives, const DriveSelection& selection)
{
    // With an invalid selection or no list the search starts at null, skips the loop and clears
    // the current drive below.
    DriveListNode* found = selection.valid && drives.list ? drives.list->head() : nullptr;
    while (found && !(found->id == selection.id && found->kind == selection.kind &&
                      found->imagePath == selection.imagePath &&
                      (found->volume ? found->volume->startSector : 0) == selection.startSector))
        found = found->next;
    drives.setCurrentDrive(found ? drives.list : nullptr, found);
    return found;
}
