// Writers of small files in the layouts of formats no Debian tool writes:
// Photoshop documents with chosen sections, Paint Shop Pro images, PICT
// files holding a QuickTime JPEG, photo-library segment caches, and the
// camera RAW files X3F, MRW, CRW and RAF. Where a format embeds a JPEG, the
// caller passes a real one (made by ImageMagick); Exif blocks are written by
// the small TIFF writer here.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace photobuild {

QByteArray be16(std::uint32_t v);
QByteArray be32(std::uint32_t v);
QByteArray le16(std::uint32_t v);
QByteArray le32(std::uint32_t v);

// Bytes that are never FF and never a tag of the formats here.
QByteArray filler(qsizetype n, int seed = 0);

// ---- TIFF-style blocks (Exif) -------------------------------------------

// An item of a TIFF block: an IFD (with bytes before its entry count, as
// maker notes have) or a blob. Entries may point at another item.
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    QByteArray data;          // the value bytes (inline when at most 4)
    int pointsTo = -1;        // item whose offset is the value (instead of data)
};
struct TiffItem {
    bool ifd = true;
    QByteArray prefix;        // IFD: bytes before the entry count
    std::vector<TiffEntry> entries;
    int next = -1;            // IFD: the linked IFD
    QByteArray blob;          // blob: its bytes
};

struct TiffBlock {
    QByteArray bytes;
    std::vector<std::uint32_t> offsets;   // of each item, from the header
};

// Item 0 is IFD0 (at offset 8); the items follow in order.
TiffBlock writeTiff(const std::vector<TiffItem>& items, bool bigEndian);

TiffEntry asciiEntry(std::uint16_t tag, const QByteArray& text);   // text plus its zero
TiffEntry longEntry(std::uint16_t tag, std::uint32_t value);
TiffEntry pointerEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, int item);

// A JPEG whose first segment is an Exif APP1 with the TIFF block; the JFIF
// segment of `jpeg` (when it has one) is left out.
QByteArray jpegWithExif(const QByteArray& jpeg, const QByteArray& tiff);
// Where the TIFF header of such a JPEG lies in it.
constexpr int kExifHeaderInJpeg = 12;

// ---- Photoshop ------------------------------------------------------------

struct PsdResource {
    std::uint16_t id = 1005;
    QByteArray name;          // without its length byte
    QByteArray data;
};
QByteArray psdResource(const PsdResource& r);
// The data of a slices resource named with `name` (UTF-16BE).
QByteArray psdSlicesData(const QString& name);

struct PsdSpec {
    std::uint16_t channels = 3;
    std::uint32_t height = 4;
    std::uint32_t width = 5;
    std::uint16_t depth = 8;
    QByteArray colourModeData;
    QByteArray resources;     // the blocks, joined
    QByteArray layers;        // the layer-and-mask data (after its length)
    std::uint16_t compression = 0;
    QByteArray imageData;     // after the compression field
};
QByteArray buildPsd(const PsdSpec& spec);
// Run-length image data: one count per row and channel, then rows of
// those lengths.
QByteArray psdRleData(std::uint32_t rows, const std::vector<std::uint16_t>& counts);

// ---- Paint Shop Pro, PICT, segment caches ---------------------------------

QByteArray buildPaintShopPro(const std::vector<QByteArray>& blocks);
// A PICT whose QuickTime data holds `jpeg`; the JPEG starts at kPictJpegAt.
QByteArray buildPictJpeg(const QByteArray& jpeg);
constexpr int kPictJpegAt = 222;
// A segment cache with one segment per JPEG (each at most 16 units long);
// `textHeader` chooses the "iPhotoSegmentCache" form over the 00 00 20 00 one.
QByteArray buildSegmentCache(bool textHeader, std::uint32_t unit, const std::vector<QByteArray>& segments);
// An Exif-form segment header (FF D8 FF E1 00 C4 "Exif") before `jpeg`'s
// scan: a JPEG whose APP1 is 0xC4 bytes long.
QByteArray exifFormSegment(const QByteArray& jpeg);

// ---- Camera RAW -------------------------------------------------------------

struct RawLayout {
    QByteArray bytes;
    std::uint64_t previewOffset = 0;      // of the embedded JPEG
    std::uint64_t previewLength = 0;
    std::uint64_t preview2Offset = 0;     // of the second picture
    std::uint64_t preview2Length = 0;
};

// An X3F file with `entries` directory entries; the first section holds
// the JPEG (whose Exif block must be big-endian), the last is padding.
RawLayout buildX3f(const QByteArray& jpeg, std::uint32_t width, std::uint32_t height, int entries);
// The Exif block of an X3F preview: Make, Model, DateTime, and a maker note
// whose tags 0x1A/0x1B locate `thumb`, which it carries.
QByteArray x3fExif(const QByteArray& make, const QByteArray& model, const QByteArray& date, const QByteArray& thumb);

// An MRW file: header of `headerLength` (counted from offset 8), PRD with
// the sensor size and bits (0: the field left 0), TTW with Make, DateTime
// and a maker note locating `preview` (empty: none), then the image data.
RawLayout buildMrw(std::uint16_t sensorWidth, std::uint16_t sensorHeight, std::uint8_t bits, std::uint32_t headerLength,
                   const QByteArray& make, const QByteArray& date, const QByteArray& preview, bool withPrd = true);

// A CRW file: the main heap holds `jpeg` (empty: no JPEG record), a
// thumbnail, raw data and the image-properties heap with the file name, the
// picture size and the camera record (maker text 32 bytes in).
RawLayout buildCrw(const QByteArray& jpeg, const QByteArray& thumb, const QByteArray& name, const QByteArray& maker,
                   std::uint32_t width, std::uint32_t height);

// A RAF file whose JPEG carries its Exif in the byte order given: big-endian
// puts the JPEG at 108, little-endian at 148 (the two header layouts).
RawLayout buildRaf(const QByteArray& jpegWithItsExif, bool bigEndianExif, std::uint32_t cfaBytes);
// The Exif block of a RAF preview: Make, Model, DateTime, and IFD1 locating
// `thumb`, which it carries.
QByteArray rafExif(bool bigEndian, const QByteArray& make, const QByteArray& model, const QByteArray& date,
                   const QByteArray& thumb);

} // namespace photobuild
