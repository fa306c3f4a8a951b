// The volumes of a disk image as the imaging pages show and use them: the
// child rows of an image in a page's image tree, making one volume the
// current drive (so that a scan reads it from the image), taking a page's
// selection over a drive-list reload, and the size texts of image and volume
// rows. Rows and drive-list nodes come from one walk of the image's tables
// (core/image_volume_list.h), so they always name the same volumes.
#pragma once

#include "core/global_app.h"
#include "core/image_volume_list.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Size text of an image row: b / 2^30 " GB" from 2^30 bytes, b / 2^20 " MB"
// from 2^20, else b / 2^10 " KB" (so also below 1 KB); eight significant
// digits, cut two places after the point; the unit translated in the
// Recovery from Image page's context. 0 gives "0 KB", 2^30 "1 GB".
QString FormatImageSize(std::uint64_t bytes);
// The same with four significant digits and the unit translated in the
// application's context: the size text of a volume row.
QString FormatVolumeSize(std::uint64_t bytes);

// The row kind a volume inside a disk image has in column 3 of an image tree.
constexpr int kImageVolumeRowKind = 7;

// One child row of an image in a page's image tree.
struct ImagePartitionRow {
    // 0 "IMG_Volume <n>", 1 first sector (decimal), 2 FormatVolumeSize of
    // the size, 3 "7", 4 the image's path, 5 the file-system text or empty.
    std::array<QString, 6> columns;
    std::uint64_t startSector = 0;
};

// The rows of the volumes inside the image file, in walk order; none when it
// cannot be opened or holds no volume. Each call walks with a fresh state, so
// numbering starts at 1 for every image.
std::vector<ImagePartitionRow> ListImagePartitions(const QString& imagePath);
// The same rows for volumes already walked.
std::vector<ImagePartitionRow> ImagePartitionRows(const QString& imagePath, const std::vector<ImageVolume>& volumes);

// Replaces the drive list by the volumes inside the image (a new list; the
// old one stays alive for whoever holds it) and makes the volume starting at
// `startSector` the current drive, reading from the image. Returns that
// node, or null when the image has no volume starting there (the list then
// holds the image's volumes, no drive is current and image reading is left
// as it was).
DriveListNode* SelectImageVolume(DriveListState& drives, const QString& imagePath, std::uint64_t startSector);

// The values of a page's information panel for a selected volume:
// "Local Disk Size:", "File System:" and "Local Disk Type:" (the last one
// untranslated; the page translates it in its own context).
struct ImageVolumeDetails {
    QString sizeText;
    QString fsName;
    const char* typeText = "Local Disk in Disk Image";
};
ImageVolumeDetails ImageVolumeDetailsOf(const DriveListNode& node);

// What a page remembers of its current drive so that it can find it again
// in a list built later: the node's id, and, since ids of different walks
// may coincide, its kind, image path and start sector.
struct DriveSelection {
    bool valid = false;
    std::uint16_t id = 0;
    std::uint8_t kind = 0;
    QString imagePath;
    std::uint64_t startSector = 0;
};
DriveSelection SelectionOf(const DriveListNode* node);
// After a new list was installed: makes the node that matches `selection`
// the current drive again and returns it, or clears the current drive and
// returns null when the new list has no such node.
DriveListNode* ReselectDrive(DriveListState& drives, const DriveSelection& selection);
