/*
 * Creates and reads the trailer that ends a disk image file: a descriptor whose length depends on
 * the image kind, then a fixed-size block holding the kind, counts, marker, names and copied
 * range. For writing, BuildImageTrailer fills the struct from a drive list entry and encode()
 * turns it into bytes. For reading, ReadImageTrailerFile loads the file's tail and
 * DecodeImageTrailer checks it, finding the block first because its kind byte tells how long the
 * descriptor before it is. ReadImageTrailer then replaces the drive list with the image, while
 * CheckImageTrailer adds the image to the existing list.
 */
#include "core/image_trailer.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/image_volume_list.h"
#include "core/size_text.h"
#include "platform/block_device.h"

#include <QFileInfo>
#include <cstring>

using namespace bytes;

namespace {

std::uint8_t* raw(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }

// The tag is followed by three 64-bit values at +8, +16 and +24, so the extent takes 32 bytes.
constexpr std::size_t kExtentTagBytes = 8;
constexpr std::size_t kCreatedTextUnits = kImageCreatedTextBytes / 2;
// The node's creation-text field holds 32 units with its terminator.
constexpr std::size_t kCreatedTextMaxUnits = 31;

bool isDiskImageKind(std::uint8_t kind)
{
    return kind == kImageKindFixedDisk || kind == kImageKindRemovableDisk;
}

} // namespace

// Several source kinds share the volume image kind. A source kind not listed here maps to none,
// which gets no descriptor and no extent.
std::uint8_t imageKindOfSource(std::uint8_t sourceKind)
{
    switch (sourceKind) {
    case kFixedDisk: return kImageKindFixedDisk;
    case kRemovableDisk: return kImageKindRemovableDisk;
    case kVolume: case kExtPartition: case kMacVolume: return kImageKindVolume;
    case kOpticalDrive: return kImageKindOptical;
    default: return kImageKindNone;
    }
}

// Must match the descriptor length encode() produces, because DecodeImageTrailer subtracts it from
// the file size to find how much sector data precedes the trailer.
std::size_t imageDescriptorWritten(std::uint8_t kind)
{
    switch (kind) {
    case kImageKindFixedDisk: case kImageKindRemovableDisk:
        return DiskRecord::kSize + DiskIdentityRecord::kSize;
    case kImageKindVolume: return VolumeRecord::kSize;
    case kImageKindOptical: return DiskRecord::kSize;
    default: return 0;
    }
}

// An optical descriptor is written but not decoded, so reading one requires just the block. Size
// arithmetic must still use imageDescriptorWritten.
std::size_t imageDescriptorRead(std::uint8_t kind)
{
    return kind == kImageKindOptical ? 0 : imageDescriptorWritten(kind);
}

const char* imageTypeText(std::uint8_t kind)
{
    switch (kind) {
    case kImageKindFixedDisk: return "Physical Disk Image ";
    case kImageKindVolume: return "Local Disk Image ";
    case kImageKindOptical: return "CD Image ";
    case kImageKindRemovableDisk: return "Removable Disk Image ";
    default: return "";
    }
}

bool hasImageSuffix(const QString& path)
{
    // The match is case-sensitive, so a path ending in .IMG is refused.
    return path.endsWith(QLatin1String(".img"), Qt::CaseSensitive);
}

// The locale affects just the day name. Month and day are not padded, while the time parts are
// padded to two digits, so 9:7:2 becomes 09:07:02.
QString FormatImageCreationText(const QDateTime& when, const QLocale& locale)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1/%2/%3 %4 %5:%6:%7")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(locale.dayName(d.dayOfWeek(), QLocale::ShortFormat))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QByteArray ImageTrailer::encode() const
{
    QByteArray descriptor;
    switch (kind) {
    case kImageKindFixedDisk: case kImageKindRemovableDisk: {
        // A missing record is replaced by a default one, so the descriptor keeps the length that
        // readers of this kind expect.
        const DiskRecord d = disk.value_or(DiskRecord{});
        descriptor = d.encode();
        // Zeros stand in for a missing identity, which keeps the descriptor at its full length.
        descriptor += d.identity ? d.identity->encode()
                                 : QByteArray(static_cast<qsizetype>(DiskIdentityRecord::kSize), '\0');
        break;
    }
    case kImageKindVolume:
        descriptor = volume.value_or(VolumeRecord{}).encode();
        break;
    case kImageKindOptical:
        descriptor = disk.value_or(DiskRecord{}).encode();
        break;
    default:
        break;
    }

    QByteArray block(static_cast<qsizetype>(kImageBlockSize), '\0');
    std::uint8_t* p = raw(block);
    // Stores the low 32 bits of the count: 4294967304 sectors are stored as 8. The full value goes
    // into the extent when there is one, and the decoder can also recover it from the file size.
    putLe32(p + 0, static_cast<std::uint32_t>(sectorCount));
    putLe32(p + 4, kind);
    // The copy stops at 128 bytes, and a shorter name leaves the zero fill behind it.
    std::memcpy(p + 8, sourceName.constData(), std::min<std::size_t>(128, static_cast<std::size_t>(sourceName.size())));
    std::memcpy(p + kImageMarkerOffset, ImageMarker, kImageMarkerLength);
    if (hasExtent) {
        std::memcpy(p + kImageExtentOffset, kImageExtentTag, kExtentTagBytes);
        putLe64(p + kImageExtentOffset + 8, sectorCount);
        putLe64(p + kImageExtentOffset + 16, rangeStart);
        putLe64(p + kImageExtentOffset + 24, rangeEnd);
    }
    p[442] = fsFamily;
    putLe32(p + 443, bytesPerSector);
    // Cutting the text to 31 units leaves room for the terminator in the field.
    putUtf16Field(p + kImageCreatedTextOffset, kCreatedTextUnits, createdText.left(kCreatedTextMaxUnits));
    p[511] = 1;
    return descriptor + block;
}

// Changes the source as well as reading it: a missing disk or volume record is created, and its
// sector size is set before the record is copied into the trailer. Callers must expect the node to
// differ afterwards.
ImageTrailer BuildImageTrailer(DriveListNode& source, std::uint64_t rangeStart, std::uint64_t rangeEnd,
                               const QString& createdText)
{
    ImageTrailer t;
    t.kind = imageKindOfSource(source.kind);
    // The range end is exclusive, and a reversed range counts as 0 instead of wrapping to a huge
    // number.
    const std::uint64_t copied = rangeEnd > rangeStart ? rangeEnd - rangeStart : 0;
    // Optical ranges count 2048-byte sectors, but the stored count is in 512-byte units. A range
    // of 100 to 1100 copies 1000 sectors and is recorded as 4000.
    t.sectorCount = t.kind == kImageKindOptical ? copied * 4 : copied;
    // The name field holds the first 64 UTF-16 units of the entry's name.
    QByteArray name(128, '\0');
    for (qsizetype i = 0; i < std::min<qsizetype>(64, source.name.size()); ++i)
        putLe16(raw(name) + 2 * i, source.name.at(i).unicode());
    t.sourceName = name;
    t.createdText = createdText;
    t.hasExtent = t.kind != kImageKindNone;
    t.rangeStart = rangeStart;
    t.rangeEnd = rangeEnd;
    switch (t.kind) {
    case kImageKindFixedDisk: case kImageKindRemovableDisk:
        if (!source.disk)
            source.disk.emplace();
        source.disk->bytesPerSector = 512;
        t.disk = source.disk;
        t.bytesPerSector = 512;
        break;
    case kImageKindVolume:
        if (!source.volume)
            source.volume.emplace();
        source.volume->bytesPerSector = 512;
        t.volume = source.volume;
        t.fsFamily = source.volume->fsFamily;
        t.bytesPerSector = 512;
        break;
    case kImageKindOptical:
        if (!source.disk)
            source.disk.emplace();
        source.disk->bytesPerSector = 2048;
        t.disk = source.disk;
        break;
    default:
        break;
    }
    return t;
}

// The tail must be the last bytes of the file, and fileSize the length of the whole file. The
// early returns leave the status at its initial value.
ImageTrailerRead DecodeImageTrailer(QByteArrayView tail, std::uint64_t fileSize)
{
    ImageTrailerRead r;
    const auto* end = reinterpret_cast<const std::uint8_t*>(tail.data()) + tail.size();
    const auto have = static_cast<std::uint64_t>(tail.size());
    if (fileSize < kImageBlockSize || have < kImageBlockSize)
        return r;
    const std::uint8_t* block = end - kImageBlockSize;
    const std::uint8_t kind = block[4];
    const std::size_t n = imageDescriptorRead(kind);
    // A second size check is needed now that the kind is known, since the descriptor pointer below
    // steps back n bytes from the block.
    if (fileSize < n + kImageBlockSize || have < n + kImageBlockSize)
        return r;

    // Kind and count are filled in before the marker test, so a file refused as NotOwnImage still
    // reports them.
    r.storedCount = le32(block);
    r.trailer.kind = kind;
    r.trailer.sectorCount = r.storedCount;
    if (std::memcmp(block + kImageMarkerOffset, ImageMarker, kImageMarkerLength) != 0) {
        r.status = ImageTrailerStatus::NotOwnImage;
        return r;
    }
    if (kind != kImageKindFixedDisk && kind != kImageKindVolume && kind != kImageKindOptical
        && kind != kImageKindRemovableDisk)
        return r;   // our marker on a kind we never write: not an image we can list

    // The count from the file size, trusted when its low 32 bits agree with
    // the stored field (which wraps at 2^32).
    const std::size_t written = imageDescriptorWritten(kind);
    // With 4294967304 sectors of data the stored field holds 8; the derived count has the same low
    // 32 bits, so it replaces the stored one. On a mismatch the stored count stays. Optical data
    // is rounded down to whole 2048-byte sectors before being scaled by 4.
    if (fileSize >= written + kImageBlockSize) {
        const std::uint64_t data = fileSize - written - kImageBlockSize;
        const std::uint64_t derived = kind == kImageKindOptical ? data / 2048 * 4 : data / 512;
        if (static_cast<std::uint32_t>(derived) == r.storedCount)
            r.trailer.sectorCount = derived;
    }
    const std::uint8_t* ext = block + kImageExtentOffset;
    if (std::memcmp(ext, kImageExtentTag, kExtentTagBytes) == 0) {
        const std::uint64_t count = le64(ext + 8);
        const std::uint64_t start = le64(ext + 16);
        const std::uint64_t stop = le64(ext + 24);
        // A reversed range becomes the largest 64-bit value, which fails the tests below.
        const std::uint64_t span = stop >= start ? stop - start : ~0ull;
        // For optical images the bound is tested first so that span * 4 cannot overflow. A range
        // of 0 to 1000 needs a count of 4000 there, and 1000 for the other kinds.
        const bool spanFits = kind == kImageKindOptical ? span <= (~0ull >> 2) && span * 4 == count : span == count;
        // The extent must also agree with the count settled above; otherwise it is ignored and the
        // trailer can still be accepted.
        if (spanFits && count == r.trailer.sectorCount) {
            r.trailer.hasExtent = true;
            r.trailer.rangeStart = start;
            r.trailer.rangeEnd = stop;
        }
    }

    r.trailer.sourceName = QByteArray(reinterpret_cast<const char*>(block + 8), 128);
    r.trailer.fsFamily = block[442];
    r.trailer.bytesPerSector = le32(block + 443);
    r.trailer.createdText = utf16Field(block + kImageCreatedTextOffset, kCreatedTextUnits).left(kCreatedTextMaxUnits);

    // The descriptor ends where the block begins. For optical images n is 0 and neither branch
    // below runs.
    const std::uint8_t* descriptor = block - n;
    const auto bytesAt = [](const std::uint8_t* p, std::size_t size) {
        return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(size));
    };
    if (isDiskImageKind(kind)) {
        r.trailer.disk = DiskRecord::decode(bytesAt(descriptor, DiskRecord::kSize));
        // The identity lives inside the disk record, so it is decoded just when that record
        // exists. A record that does not decode stays empty, and the trailer is accepted all the
        // same; later code must test for it.
        if (r.trailer.disk)
            r.trailer.disk->identity =
                DiskIdentityRecord::decode(bytesAt(descriptor + DiskRecord::kSize, DiskIdentityRecord::kSize));
    } else if (kind == kImageKindVolume) {
        r.trailer.volume = VolumeRecord::decode(bytesAt(descriptor, VolumeRecord::kSize));
    }
    r.status = ImageTrailerStatus::Accepted;
    return r;
}

ImageTrailerRead ReadImageTrailerFile(const QString& path)
{
    ImageTrailerRead r;
    if (path.isEmpty()) {
        r.status = ImageTrailerStatus::EmptyPath;
        return r;
    }
    // Only regular files: opening a FIFO named like an image would wait for a writer.
    if (!hasImageSuffix(path) || !QFileInfo(path).isFile())
        return r;
    const platform::BlockSourcePtr file = platform::openReadOnlyFile(path);
    if (!file)
        return r;
    const std::uint64_t size = file->sizeBytes();
    // A file shorter than kImageTailMax is read whole. The limit has to cover the block plus the
    // longest descriptor, or the decoder would refuse valid images of that kind.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kImageTailMax));
    QByteArray tail(static_cast<qsizetype>(want), '\0');
    // The size test comes before the read, so a file too small for a block is refused without
    // reading it.
    if (want < kImageBlockSize || !file->readAt(size - want, tail.data(), want))
        return r;
    return DecodeImageTrailer(tail, size);
}

// Takes a new drive number from the list and returns a reference to the entry now in that list.
// Optical images get neither a disk nor a volume record here.
DriveListNode& AppendImageEntry(DriveList& list, const QString& path, const ImageTrailer& trailer)
{
    DriveListNode& node = list.append(trailer.kind, list.takeNextDriveNumber());
    if (isDiskImageKind(trailer.kind))
        node.disk = trailer.disk;
    else if (trailer.kind == kImageKindVolume)
        node.volume = trailer.volume;
    node.imagePath = path;
    node.name = QFileInfo(path).fileName();
    node.createdText = trailer.createdText;
    node.sizeText = FormatSizeText(trailer.sectorCount).toLatin1().left(31);
    return node;
}

namespace {

ImageTrailerOutcome outcomeOf(const ImageTrailerRead& r)
{
    ImageTrailerOutcome o;
    o.status = r.status;
    o.kind = r.trailer.kind;
    o.sectorCount = r.trailer.sectorCount;
    o.rangeStart = r.trailer.rangeStart;
    // Without an accepted extent, the sector count serves as the end of the range.
    o.rangeEnd = r.trailer.hasExtent ? r.trailer.rangeEnd : r.trailer.sectorCount;
    o.createdText = r.trailer.createdText;
    return o;
}

} // namespace

// Nothing in drives changes unless the trailer is accepted, so a failed read keeps the current
// list and selection. On success the old list is replaced by one holding just this image.
ImageTrailerOutcome ReadImageTrailer(DriveListState& drives, const QString& path)
{
    const ImageTrailerRead r = ReadImageTrailerFile(path);
    const ImageTrailerOutcome o = outcomeOf(r);
    if (r.status != ImageTrailerStatus::Accepted)
        return o;
    auto list = std::make_shared<DriveList>();
    DriveListNode& node = AppendImageEntry(*list, path, r.trailer);
    // The record describes the source disk, so its total is replaced by the number of sectors the
    // image holds, which is smaller when part of a disk was copied.
    if (isDiskImageKind(node.kind) && node.disk)
        node.disk->totalSectors = r.trailer.sectorCount;
    drives.list = list;
    // The node belongs to the new list, so the list is handed over together with the pointer.
    drives.setCurrentDrive(list, &node);
    drives.ImageFilePath = path;
    drives.ImageSourceActive = 1;
    return o;
}

// Adds to the list already in drives, creating one if there is none, and does not select the image
// itself. As in ReadImageTrailer, a refused trailer leaves drives untouched.
ImageTrailerOutcome CheckImageTrailer(DriveListState& drives, const QString& path)
{
    const ImageTrailerRead r = ReadImageTrailerFile(path);
    const ImageTrailerOutcome o = outcomeOf(r);
    if (r.status != ImageTrailerStatus::Accepted)
        return o;
    if (!drives.list)
        drives.list = std::make_shared<DriveList>();
    AppendImageEntry(*drives.list, path, r.trailer);
    // The walk starts at the image's first sector (the range's first) and
    // ends at its last: the trailer after it is no sector of the source.
    if (isDiskImageKind(r.trailer.kind))
        CreateImageDriveList(*drives.list, path, r.trailer.sectorCount);
    return o;
}

// An empty notice means there is nothing to report, which covers accepted trailers and empty paths
// too. A foreign image produces a message just for the Check reader.
ImageTrailerNotice ImageTrailerNoticeFor(ImageTrailerStatus status, ImageTrailerReader reader)
{
    switch (status) {
    case ImageTrailerStatus::UndefinedFormat:
        return {"Undefined Image Format", 1};
    case ImageTrailerStatus::NotOwnImage:
        if (reader == ImageTrailerReader::Check)
            return {"Image is not created by Quorvex Data Recovery", 2};
        return {};
    default:
        return {};
    }
}
