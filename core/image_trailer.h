// The end of every disk-image file this program writes: after the copied
// sectors, a source descriptor (the source's records) and a 512-byte fixed
// block that identifies the file as one of our images.
//
// Layout of the fixed block (little-endian, byte-packed):
//   0   u32   sector count in 512-byte units (low 32 bits)
//   4   u32   image kind (6, 7, 8, 9; 0 for other sources)
//   8   128   the source entry's name bytes as they stand
//   136 42    ImageMarker, then a zero byte at 178
//   179..441  zero in older images; we keep the full extent here (below)
//   442 u8    file-system family (volume images)
//   443 u32   bytes per sector (512, or 0 for optical images)
//   447 64    creation text, UTF-16, zero-terminated and zero-padded
//   511 u8    1
//
// The 32-bit count wraps for images of 2 TiB and more, and says nothing about
// where a partial image starts. The writer therefore also stores, at offset
// 184, the tag "SECTRS64" followed by the u64 sector count, the u64 first
// imaged sector and the u64 end (one past the last). Readers that only know
// the old layout never look there. Our readers take the count from the file
// size, checked against the stored low 32 bits, and take the range from the
// extension when it is present and consistent.
#pragma once

#include "core/drive_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

struct DriveListState;

enum ImageKind : std::uint8_t {
    kImageKindNone = 0,
    kImageKindFixedDisk = 6,
    kImageKindVolume = 7,
    kImageKindOptical = 8,
    kImageKindRemovableDisk = 9,
};

inline constexpr char ImageMarker[] = "MEDIAIMAGEUSINGQUORVEXZANDRELWINDATARECVRY";
inline constexpr std::size_t kImageMarkerLength = 42;
inline constexpr std::size_t kImageBlockSize = 512;
inline constexpr std::size_t kImageMarkerOffset = 136;
inline constexpr std::size_t kImageExtentOffset = 184;
inline constexpr char kImageExtentTag[] = "SECTRS64";
inline constexpr std::size_t kImageCreatedTextOffset = 447;
inline constexpr std::size_t kImageCreatedTextBytes = 64;
// The longest tail a reader needs: the volume record and the fixed block.
inline constexpr std::size_t kImageTailMax = VolumeRecord::kSize + kImageBlockSize;

// The image kind of a source of this drive-node kind (0 when it cannot be imaged).
std::uint8_t imageKindOfSource(std::uint8_t sourceKind);
// Descriptor bytes the writer puts before the fixed block for this kind.
std::size_t imageDescriptorWritten(std::uint8_t kind);
// Descriptor bytes the readers take before the fixed block (385, 442 or 0).
std::size_t imageDescriptorRead(std::uint8_t kind);
// The translatable type text of an image kind ("Physical Disk Image " ...),
// empty for other kinds.
const char* imageTypeText(std::uint8_t kind);
// True when the name ends in ".img" (the one suffix rule of writers and readers).
bool hasImageSuffix(const QString& path);

// "2026/12/14 Mon 09:05:03": year/month/day without leading zeros, the
// locale's short weekday name (the program's language: languageLocale()),
// and the time with two digits per field.
QString FormatImageCreationText(const QDateTime& when, const QLocale& locale);

struct ImageTrailer {
    std::uint8_t kind = 0;
    // 512-byte units (an optical image counts its 2048-byte sectors four times).
    std::uint64_t sectorCount = 0;
    QByteArray sourceName;          // up to 128 bytes, written as they stand
    std::uint8_t fsFamily = 0;
    std::uint32_t bytesPerSector = 0;
    QString createdText;            // at most 31 units are stored
    std::optional<DiskRecord> disk;           // kinds 6, 8, 9 (identity inside)
    std::optional<VolumeRecord> volume;       // kind 7
    // The imaged run of the source, [rangeStart, rangeEnd), in source sectors.
    bool hasExtent = false;
    std::uint64_t rangeStart = 0;
    std::uint64_t rangeEnd = 0;

    // The descriptor followed by the fixed block.
    QByteArray encode() const;
};

// Builds the trailer for an image of `source`: the kind, the descriptor and
// the fixed-block fields. Sets the bytesPerSector of the source's own record
// to what the descriptor stores. `rangeEnd - rangeStart` sectors were copied
// (2048-byte sectors for an optical source).
ImageTrailer BuildImageTrailer(DriveListNode& source, std::uint64_t rangeStart, std::uint64_t rangeEnd,
                               const QString& createdText);

enum class ImageTrailerStatus : std::uint8_t {
    Accepted,
    EmptyPath,        // nothing was done
    UndefinedFormat,  // missing, unreadable, wrong suffix or too short
    NotOwnImage,      // the marker does not match
};

struct ImageTrailerRead {
    ImageTrailerStatus status = ImageTrailerStatus::UndefinedFormat;
    ImageTrailer trailer;
    std::uint32_t storedCount = 0;   // the fixed block's u32, as stored
};

// Decodes the last min(fileSize, kImageTailMax) bytes of a file of `fileSize`
// bytes. Never reads outside `tail`.
ImageTrailerRead DecodeImageTrailer(QByteArrayView tail, std::uint64_t fileSize);
// Opens `path` read-only and decodes its trailer; never writes to the file.
ImageTrailerRead ReadImageTrailerFile(const QString& path);

// The drive-list entry of an image, appended at the end of `list`.
DriveListNode& AppendImageEntry(DriveList& list, const QString& path, const ImageTrailer& trailer);

struct ImageTrailerOutcome {
    ImageTrailerStatus status = ImageTrailerStatus::EmptyPath;
    std::uint8_t kind = 0;
    std::uint64_t sectorCount = 0;
    std::uint64_t rangeStart = 0;
    std::uint64_t rangeEnd = 0;
    QString createdText;
};

// Makes the image the only entry of a new drive list and the current drive,
// and switches the sector entry point to the image file.
ImageTrailerOutcome ReadImageTrailer(DriveListState& drives, const QString& path);
// Appends the image entry to the current list and, for a disk image, the
// volumes inside it. The sector count is set whether the marker matches or not.
ImageTrailerOutcome CheckImageTrailer(DriveListState& drives, const QString& path);

// Which reader produced an outcome: they differ in the messages they show.
enum class ImageTrailerReader : std::uint8_t { Read, Check };

struct ImageTrailerNotice {
    const char* text = nullptr;   // null: nothing to show
    int lineCount = 0;
};

// The notice a reader's outcome calls for: "Undefined Image Format" from
// either reader, "Image is not created by Quorvex Data Recovery" from the
// check after an imaging run only (the image reader refuses silently).
ImageTrailerNotice ImageTrailerNoticeFor(ImageTrailerStatus status, ImageTrailerReader reader);
