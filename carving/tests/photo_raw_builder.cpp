/*
 * Builds small image files in memory as byte arrays, joined from left to right out of fixed-order
 * integers, literal marks and filler bytes. writeTiff places a list of items in two passes,
 * offsets first and bytes second, so that an entry can point at an item further on. The Exif
 * blocks made that way go into a JPEG through jpegWithExif, and that JPEG can then be handed to
 * the camera RAW builders. These return a RawLayout, whose offsets count from the start of the
 * finished file. The functions share no state, so they can be called in any order.
 */
#include "photo_raw_builder.h"

#include <algorithm>
#include <cassert>

namespace photobuild {

// Keeps the low 16 bits and drops the rest without a check: 0x12345 gives the bytes 23 45. Callers
// with a larger value must see to its range themselves.
QByteArray be16(std::uint32_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v >> 8);
    b[1] = static_cast<char>(v);
    return b;
}
QByteArray be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}
QByteArray le16(std::uint32_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v);
    b[1] = static_cast<char>(v >> 8);
    return b;
}
QByteArray le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Deterministic, so the same length and seed give the same bytes. With seed 0 it starts 12, 49,
// 86, and it repeats after 254 bytes. The seed must not be negative, or the remainder could fall
// below zero and leave the range 1 to FE.
QByteArray filler(qsizetype n, int seed)
{
    QByteArray d(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        d[i] = static_cast<char>((i * 37 + 11 + seed) % 0xFE + 1);   // 1..FE
    return d;
}

namespace {

QByteArray u16(std::uint32_t v, bool be) { return be ? be16(v) : le16(v); }
QByteArray u32(std::uint32_t v, bool be) { return be ? be32(v) : le32(v); }

// Rounds up to an even length, 5 to 6 while 6 stays 6, because TIFF values start on even offsets.
qsizetype even(qsizetype n) { return n + (n & 1); }

// Must count exactly what writeTiff later writes for the item, since the offsets are fixed from
// these sizes before any byte exists. A change to the layout there needs the same change here.
qsizetype itemSize(const TiffItem& item)
{
    if (!item.ifd)
        return even(item.blob.size());
    // Prefix, a 2-byte entry count, 12 bytes per entry and the 4-byte link to the next IFD, then
    // the values too long for their field. One entry with 5 bytes of data gives 2 + 12 + 4 + 6 =
    // 24. Pointer entries add nothing, as their value is an offset held in the entry.
    qsizetype n = item.prefix.size() + 2 + 12 * static_cast<qsizetype>(item.entries.size()) + 4;
    for (const TiffEntry& e : item.entries)
        if (e.pointsTo < 0 && e.data.size() > 4)
            n += even(e.data.size());
    return n;
}

} // namespace

// The items lie in the order given, and pointsTo and next are indexes into that list. Item 0 must
// be an IFD without a prefix, because the header points at offset 8 and a reader expects the entry
// count there.
TiffBlock writeTiff(const std::vector<TiffItem>& items, bool bigEndian)
{
    TiffBlock out;
    std::uint32_t at = 8;
    for (const TiffItem& item : items) {
        out.offsets.push_back(at);
        at += static_cast<std::uint32_t>(itemSize(item));
    }
    out.bytes = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    out.bytes += u32(8, bigEndian);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const TiffItem& item = items[k];
        // Catches any difference between itemSize and the bytes written; without it the pointers
        // would quietly lead to the wrong places.
        assert(static_cast<std::uint32_t>(out.bytes.size()) == out.offsets[k]);
        if (!item.ifd) {
            out.bytes += item.blob;
            if (item.blob.size() & 1)
                out.bytes += '\0';
            continue;
        }
        out.bytes += item.prefix;
        out.bytes += u16(static_cast<std::uint32_t>(item.entries.size()), bigEndian);
        // Long values follow the link field. For an IFD at 8 with no prefix and three entries they
        // start at 8 + 2 + 36 + 4 = 50.
        std::uint32_t dataAt = out.offsets[k] + static_cast<std::uint32_t>(item.prefix.size()) + 2 +
                               12 * static_cast<std::uint32_t>(item.entries.size()) + 4;
        // Collected apart and appended after the link, while its growing size gives the offset of
        // the next long value.
        QByteArray data;
        for (const TiffEntry& e : item.entries) {
            out.bytes += u16(e.tag, bigEndian) + u16(e.type, bigEndian) + u32(e.count, bigEndian);
            if (e.pointsTo >= 0) {
                // The offset is where the target item begins, its prefix included, so a pointer to
                // a maker note lands on the maker's text and not on the entry count.
                out.bytes += u32(out.offsets[static_cast<std::size_t>(e.pointsTo)], bigEndian);
            } else if (e.data.size() > 4) {
                out.bytes += u32(dataAt + static_cast<std::uint32_t>(data.size()), bigEndian);
                data += e.data;
                if (e.data.size() & 1)
                    data += '\0';
            } else {
                // Short values stand at the left of the 4-byte field in both byte orders, with
                // zeros after them. The data must already be in the block's order, as nothing is
                // swapped here.
                out.bytes += e.data.leftJustified(4, '\0');
            }
        }
        // A negative next writes 0, which ends the chain of IFDs.
        out.bytes += u32(item.next >= 0 ? out.offsets[static_cast<std::size_t>(item.next)] : 0, bigEndian);
        out.bytes += data;
    }
    return out;
}

// The count includes the closing zero, as TIFF asks for text. Up to three characters therefore fit
// into the entry itself, and longer text is stored after the IFD.
TiffEntry asciiEntry(std::uint16_t tag, const QByteArray& text)
{
    TiffEntry e;
    e.tag = tag;
    e.type = 2;
    e.data = text + QByteArray(1, '\0');
    e.count = static_cast<std::uint32_t>(e.data.size());
    return e;
}

TiffEntry longEntry(std::uint16_t tag, std::uint32_t value)
{
    TiffEntry e;
    e.tag = tag;
    e.type = 4;
    e.count = 1;
    // Big-endian here; inOrder() turns it for little-endian blocks.
    e.data = be32(value);
    return e;
}

// Leaves data empty, since writeTiff takes the value from the target's offset. The count is
// written as given and is not compared with the target's size.
TiffEntry pointerEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, int item)
{
    TiffEntry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    e.pointsTo = item;
    return e;
}

namespace {

// longEntry() stores big-endian; little-endian blocks swap those values.
std::vector<TiffItem> inOrder(std::vector<TiffItem> items, bool bigEndian)
{
    // Works on its own copy, so the caller's list stays big-endian. Pointers are left out because
    // writeTiff encodes them in the block's order, and text needs no swap.
    if (bigEndian)
        return items;
    for (TiffItem& item : items)
        for (TiffEntry& e : item.entries)
            if (e.type == 4 && e.pointsTo < 0 && e.data.size() == 4)
                std::reverse(e.data.begin(), e.data.end());
    return items;
}

} // namespace

QByteArray jpegWithExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    // The copy of the old JPEG starts behind its FF D8, or behind a JFIF segment (FF E0) that
    // follows it. The segment length counts its own two bytes but not the marker, so a length of
    // 16 gives 4 + 16 = 20.
    qsizetype rest = 2;
    if (jpeg.size() > 6 && static_cast<std::uint8_t>(jpeg[2]) == 0xFF && static_cast<std::uint8_t>(jpeg[3]) == 0xE0)
        rest = 4 + ((static_cast<std::uint8_t>(jpeg[4]) << 8) | static_cast<std::uint8_t>(jpeg[5]));
    // The TIFF header lands at 2 + 2 + 2 + 6 = 12, the value of kExifHeaderInJpeg. The segment
    // length has 16 bits, so the TIFF block may be at most 65527 bytes long.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + be16(static_cast<std::uint32_t>(payload.size()) + 2) + payload +
           jpeg.mid(rest);
}

QByteArray exifFormSegment(const QByteArray& jpeg)
{
    qsizetype rest = 2;
    if (jpeg.size() > 6 && static_cast<std::uint8_t>(jpeg[2]) == 0xFF && static_cast<std::uint8_t>(jpeg[3]) == 0xE0)
        rest = 4 + ((static_cast<std::uint8_t>(jpeg[4]) << 8) | static_cast<std::uint8_t>(jpeg[5]));
    // The smallest complete TIFF block: a big-endian header, the first IFD at 8, no entries and no
    // next IFD. It is then filled up with zeros, because the length of 0xC4 includes its own two
    // bytes. The copied part of the JPEG starts at 2 + 2 + 196 = 200.
    QByteArray payload = QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\0\0\0\0\0", 20);
    payload = payload.leftJustified(0xC4 - 2, '\0');
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + be16(0xC4) + payload + jpeg.mid(rest);
}

// ---- Photoshop ------------------------------------------------------------

QByteArray psdResource(const PsdResource& r)
{
    // The name is stored behind a single length byte, so it can hold at most 255 bytes. Name and
    // length byte together are padded to an even size: an empty name takes two zero bytes, one of
    // three characters needs no padding.
    QByteArray b = QByteArray("8BIM") + be16(r.id);
    QByteArray name = QByteArray(1, static_cast<char>(r.name.size())) + r.name;
    if (name.size() & 1)
        name += '\0';
    // The length field gives the size without the padding byte, so a reader has to round it up to
    // find the next resource.
    b += name + be32(static_cast<std::uint32_t>(r.data.size())) + r.data;
    if (r.data.size() & 1)
        b += '\0';
    return b;
}

QByteArray psdSlicesData(const QString& name)
{
    QByteArray d = be32(6) + be32(0) + be32(0) + be32(10) + be32(10);
    // Counts UTF-16 units and not bytes: "ab" gives 2 and then 00 61 00 62. A character outside
    // the basic plane counts as two.
    d += be32(static_cast<std::uint32_t>(name.size()));
    for (const QChar c : name)
        d += be16(c.unicode());
    d += be32(0);
    return d;
}

QByteArray buildPsd(const PsdSpec& s)
{
    // The header takes 26 bytes. The three sections after it each start with a 4-byte length, so
    // an empty one still writes a zero. The image data has no length and simply runs to the end of
    // the file. The colour mode is fixed at 3, RGB, whatever the channel count.
    QByteArray b("8BPS");
    b += be16(1) + QByteArray(6, '\0') + be16(s.channels) + be32(s.height) + be32(s.width) + be16(s.depth) + be16(3);
    b += be32(static_cast<std::uint32_t>(s.colourModeData.size())) + s.colourModeData;
    b += be32(static_cast<std::uint32_t>(s.resources.size())) + s.resources;
    b += be32(static_cast<std::uint32_t>(s.layers.size())) + s.layers;
    b += be16(s.compression) + s.imageData;
    return b;
}

// The counts are used in turn and start again when they run out, so they must not be empty unless
// rows is 0. Five rows with counts 3 and 7 give a 10-byte table of 3, 7, 3, 7, 3 and then 23 bytes
// of rows.
QByteArray psdRleData(std::uint32_t rows, const std::vector<std::uint16_t>& counts)
{
    QByteArray b;
    for (std::uint32_t k = 0; k < rows; ++k)
        b += be16(counts[k % counts.size()]);
    // A second pass, since the whole table comes before the first row. It must pick counts by the
    // same rule, or the rows would not match the table.
    for (std::uint32_t k = 0; k < rows; ++k)
        b += filler(counts[k % counts.size()], static_cast<int>(k));
    return b;
}

// ---- Paint Shop Pro, PICT, segment caches ---------------------------------

QByteArray buildPaintShopPro(const std::vector<QByteArray>& blocks)
{
    // The 27 bytes of text are padded to 32, and two version numbers bring the header to 36 bytes,
    // where the first block starts.
    QByteArray b = QByteArray("Paint Shop Pro Image File\n\x1a").leftJustified(32, '\0') + le16(5) + le16(0);
    std::uint16_t id = 0;
    // Block ids count up from 0 in the order given, and the length leaves out the 10-byte block
    // header. The mark is split into two literals because a B straight after \x7E would be read as
    // another hex digit.
    for (const QByteArray& payload : blocks)
        b += QByteArray("\x7E" "BK\0", 4) + le16(id++) + le32(static_cast<std::uint32_t>(payload.size())) + payload;
    return b;
}

QByteArray buildPictJpeg(const QByteArray& jpeg)
{
    // Starts as zeros up to the JPEG. The replacements below are as long as what they replace,
    // which keeps the JPEG at kPictJpegAt.
    QByteArray b(kPictJpegAt, '\0');
    // Counts from byte 196 to the end of the file: a JPEG of 1000 bytes gives 222 + 1000 + 2 - 196
    // = 1028.
    const QByteArray total = be32(static_cast<std::uint32_t>(kPictJpegAt + jpeg.size() + 2 - 196));
    // The size field at the start has just 16 bits and keeps the low half of the file size: a JPEG
    // of 70000 bytes makes 70224, stored as 0x1250.
    b.replace(0, 2, be16(static_cast<std::uint32_t>(kPictJpegAt + jpeg.size() + 2) & 0xFFFF));
    b.replace(10, 4, QByteArray("\x00\x11\x02\xFF", 4));
    b.replace(60, 2, QByteArray("\x82\x00", 2));
    b.replace(64, 4, total);
    b.replace(136, 4, be32(0x56));
    b.replace(140, 4, QByteArray("jpeg"));
    return b + jpeg + QByteArray("\x00\xFF", 2);
}

QByteArray buildSegmentCache(bool textHeader, std::uint32_t unit, const std::vector<QByteArray>& segments)
{
    // A head of 8 units, then a slot of 16 units per segment. With a unit of 512 and two segments
    // that is 4096 + 2 * 8192 = 20480 bytes. The unit must be at least 3, so that the text mark
    // fits into the head.
    const qsizetype total = 8 * unit + 16 * static_cast<qsizetype>(unit) * static_cast<qsizetype>(segments.size());
    QByteArray b(total, '\0');
    qsizetype first = 8 * unit;
    if (textHeader) {
        b.replace(0, 18, QByteArray("iPhotoSegmentCache"));
    } else {
        b.replace(0, 6, QByteArray("\x00\x00\x20\x00\x00\x00", 6));
        b[6] = 1;
        // In this form the segments begin 4 bytes into their slots, at 4100 instead of 4096 for a
        // unit of 512.
        first += 4;
    }
    for (std::size_t k = 0; k < segments.size(); ++k) {
        // Leaves room for that shift, so that a segment cannot run into the next slot or lengthen
        // the array at its end.
        assert(segments[k].size() <= 16 * static_cast<qsizetype>(unit) - 4);
        b.replace(first + 16 * static_cast<qsizetype>(unit) * static_cast<qsizetype>(k), segments[k].size(), segments[k]);
    }
    return b;
}

// ---- Camera RAW -------------------------------------------------------------

QByteArray x3fExif(const QByteArray& make, const QByteArray& model, const QByteArray& date, const QByteArray& thumb)
{
    std::vector<TiffItem> items(4);
    items[0].entries = {asciiEntry(0x010F, make), asciiEntry(0x0110, model), asciiEntry(0x0132, date),
                        pointerEntry(0x8769, 4, 1, 1)};
    items[1].entries = {pointerEntry(0x927C, 7, 1, 2)};
    // The maker note's own offsets also count from the TIFF header, so the thumbnail is located by
    // an ordinary item pointer.
    items[2].prefix = QByteArray("SIGMA\0\0\0\x01\x00", 10);
    items[2].entries = {pointerEntry(0x001A, 4, 1, 3), longEntry(0x001B, static_cast<std::uint32_t>(thumb.size()))};
    items[3].ifd = false;
    items[3].blob = thumb;
    // Big-endian matches what longEntry stores, so no pass through inOrder is needed.
    return writeTiff(items, true).bytes;
}

RawLayout buildX3f(const QByteArray& jpeg, std::uint32_t width, std::uint32_t height, int entries)
{
    RawLayout out;
    QByteArray b = QByteArray("FOVb") + le32(0x00020003) + filler(120, 3);
    struct Dir {
        std::uint32_t offset, length;
        QByteArray type;
    };
    std::vector<Dir> dir;
    // The file header takes 128 bytes, so the image section starts there. Its own header is 28
    // bytes long, which puts the JPEG at 156.
    const std::uint32_t a = static_cast<std::uint32_t>(b.size());
    b += QByteArray("SECi\x00\x00\x02\x00", 8) + le32(2) + le32(18) + le32(width) + le32(height) + le32(width * 3);
    // The two zeros belong to the section's length but not to previewLength.
    b += jpeg + QByteArray(2, '\0');
    dir.push_back({a, static_cast<std::uint32_t>(b.size()) - a, "IMA2"});
    out.previewOffset = a + 28;
    out.previewLength = static_cast<std::uint64_t>(jpeg.size());
    // The image section is the first entry, so this adds entries - 1 more. Their sizes differ by
    // 16 bytes and their seeds by 1, which keeps them apart.
    for (int k = 1; k < entries; ++k) {
        while (b.size() % 4)
            b += '\0';
        const std::uint32_t s = static_cast<std::uint32_t>(b.size());
        b += QByteArray("SECp\x00\x00\x02\x00", 8) + filler(200 + 16 * k, k);
        dir.push_back({s, static_cast<std::uint32_t>(b.size()) - s, "PROP"});
    }
    while (b.size() % 4)
        b += '\0';
    const std::uint32_t i = static_cast<std::uint32_t>(b.size());
    b += QByteArray("SECd\x00\x00\x02\x00", 8) + le32(static_cast<std::uint32_t>(dir.size()));
    for (const Dir& d : dir)
        b += le32(d.offset) + le32(d.length) + d.type;
    // The last four bytes give the directory's offset. A reader starts from the end of the file,
    // so nothing may be added after them.
    b += le32(i);
    out.bytes = b;
    return out;
}

RawLayout buildMrw(std::uint16_t sensorWidth, std::uint16_t sensorHeight, std::uint8_t bits, std::uint32_t headerLength,
                   const QByteArray& make, const QByteArray& date, const QByteArray& preview, bool withPrd)
{
    RawLayout out;
    QByteArray b = QByteArray("\x00MRM", 4) + be32(headerLength);
    // The block's 24 bytes are the version text, height before width twice, the bits and the
    // fields after them. The width and height must keep that order.
    if (withPrd)
        b += QByteArray("\x00PRD", 4) + be32(24) + QByteArray("21810002") + be16(sensorHeight) + be16(sensorWidth) +
             be16(sensorHeight) + be16(sensorWidth) + QByteArray(1, static_cast<char>(bits)) +
             QByteArray("\x0C\x59\x00", 3) + be16(0) + be16(0);
    std::vector<TiffItem> items(1);
    items[0].entries = {asciiEntry(0x010F, make), asciiEntry(0x0132, date)};
    if (!preview.isEmpty()) {
        items.resize(4);
        items[0].entries.push_back(pointerEntry(0x8769, 4, 1, 1));
        items[1].entries = {pointerEntry(0x927C, 7, 1, 2)};
        items[2].entries = {pointerEntry(0x0088, 4, 1, 3), longEntry(0x0089, static_cast<std::uint32_t>(preview.size()))};
        items[3].ifd = false;
        items[3].blob = preview;
    }
    const TiffBlock tiff = writeTiff(items, true);
    const qsizetype ttw = b.size();
    b += QByteArray("\x00TTW", 4) + be32(static_cast<std::uint32_t>(tiff.bytes.size())) + tiff.bytes;
    if (!preview.isEmpty()) {
        // The TIFF offset becomes a file offset by adding the start of the TTW block and its
        // 8-byte header. With a PRD block, TTW starts at 40 and the TIFF header at 48.
        out.previewOffset = static_cast<std::uint64_t>(ttw) + 8 + tiff.offsets[3];
        out.previewLength = static_cast<std::uint64_t>(preview.size());
    }
    b += QByteArray("\x00WBG", 4) + be32(12) + filler(12, 1);
    b += QByteArray("\x00RIF", 4) + be32(20) + filler(20, 2);
    // headerLength leaves out the first 8 bytes. The PAD block takes up what remains: with 900
    // bytes written and a length of 1000 the end is 1008 and PAD holds 100. At least 8 bytes must
    // be left for its own header, as the assert demands.
    const qsizetype end = static_cast<qsizetype>(headerLength) + 8;
    assert(b.size() + 8 <= end);
    b += QByteArray("\x00PAD", 4) + be32(static_cast<std::uint32_t>(end - b.size() - 8));
    b = b.leftJustified(end, '\0');
    // With the field left 0 the data is still sized for 12 bits per pixel. The 64-bit type keeps
    // the product from overflowing: 3000 x 2000 pixels give 9000000 bytes.
    const std::uint64_t dataBits = bits == 0 ? 12 : bits;
    b += filler(static_cast<qsizetype>(dataBits * sensorWidth * sensorHeight / 8), 5);
    out.bytes = b;
    return out;
}

RawLayout buildCrw(const QByteArray& jpeg, const QByteArray& thumb, const QByteArray& name, const QByteArray& maker,
                   std::uint32_t width, std::uint32_t height)
{
    RawLayout out;
    // The length of the file header and so the start of the heap. Offsets inside the heap count
    // from there, and L is added for those in the RawLayout.
    constexpr std::uint32_t L = 26;
    QByteArray b = QByteArray("II") + le32(L) + QByteArray("HEAPCCDR") + le32(0x00010002) + QByteArray(8, '\0');
    QByteArray heap;
    // Pads before the record and returns where it starts, so the padding is never part of a
    // record's length.
    const auto put = [&](const QByteArray& data) {
        while (heap.size() % 4)
            heap += '\0';
        const std::uint32_t at = static_cast<std::uint32_t>(heap.size());
        heap += data;
        return at;
    };
    const std::uint32_t jpegAt = jpeg.isEmpty() ? 0 : put(jpeg);
    const std::uint32_t thumbAt = put(thumb);
    const std::uint32_t rawAt = put(filler(4000, 9));

    // The image-properties heap.
    while (heap.size() % 4)
        heap += '\0';
    const std::uint32_t sub = static_cast<std::uint32_t>(heap.size());
    QByteArray props;
    const auto putProp = [&](const QByteArray& data) {
        while (props.size() % 4)
            props += '\0';
        const std::uint32_t at = static_cast<std::uint32_t>(props.size());
        props += data;
        return at;
    };
    // Leaves at least four zeros after the name and ends on a multiple of four: 12 characters take
    // 16 bytes, 13 take 20. The name must stay the first property, because its record below gives
    // offset 0.
    const std::uint32_t nameLen = static_cast<std::uint32_t>((name.size() + 4 + 3) / 4 * 4);
    putProp(name.leftJustified(nameLen, '\0'));
    const std::uint32_t infoAt = putProp(le32(width) + le32(height) + filler(20, 4));
    const std::uint32_t cameraAt = putProp(QByteArray(32, '\0') + maker + QByteArray(1, '\0') + QByteArray("Model\0", 6));
    const std::uint32_t sensorAt = putProp(filler(34, 6));
    const std::uint32_t exifAt = putProp(filler(16, 7));
    while (props.size() % 4)
        props += '\0';
    // The image-properties heap is complete in itself: its offsets count from its own start, and
    // its last four bytes locate its directory. The records are 10 bytes each, and the count and
    // lengths are written by hand, so they must follow any change to the data above.
    const std::uint32_t propsDir = static_cast<std::uint32_t>(props.size());
    props += le16(5);
    props += le16(0x1031) + le32(0x22) + le32(sensorAt);
    props += le16(0x0816) + le32(static_cast<std::uint32_t>(name.size()) + 1) + le32(0);
    props += le16(0x1810) + le32(28) + le32(infoAt);
    props += le16(0x2807) + le32(32 + static_cast<std::uint32_t>(maker.size()) + 7) + le32(cameraAt);
    props += le16(0x300B) + le32(16) + le32(exifAt);
    props += le32(propsDir);
    heap += props;

    // The main heap's directory, ending with the image-properties record.
    const std::uint32_t rootDir = static_cast<std::uint32_t>(heap.size());
    QByteArray dir;
    int count = 0;
    if (!jpeg.isEmpty()) {
        dir += le16(0x2007) + le32(static_cast<std::uint32_t>(jpeg.size())) + le32(jpegAt);
        ++count;
    }
    dir += le16(0x2008) + le32(static_cast<std::uint32_t>(thumb.size())) + le32(thumbAt);
    dir += le16(0x2005) + le32(4000) + le32(rawAt);
    // The length covers the inner heap with its trailing offset, since a reader finds the inner
    // directory from that end.
    dir += le16(0x300A) + le32(static_cast<std::uint32_t>(props.size())) + le32(sub);
    count += 3;
    heap += le16(static_cast<std::uint32_t>(count)) + dir + le32(rootDir);
    b += heap;
    if (!jpeg.isEmpty()) {
        out.previewOffset = L + jpegAt;
        out.previewLength = static_cast<std::uint64_t>(jpeg.size());
    }
    out.preview2Offset = L + thumbAt;
    out.preview2Length = static_cast<std::uint64_t>(thumb.size());
    out.bytes = b;
    return out;
}

QByteArray rafExif(bool bigEndian, const QByteArray& make, const QByteArray& model, const QByteArray& date,
                   const QByteArray& thumb)
{
    // IFD0 links to IFD1, which locates the thumbnail.
    std::vector<TiffItem> items(3);
    items[0].entries = {asciiEntry(0x010F, make), asciiEntry(0x0110, model), asciiEntry(0x0132, date)};
    items[0].next = 1;
    items[1].entries = {pointerEntry(0x0201, 4, 1, 2), longEntry(0x0202, static_cast<std::uint32_t>(thumb.size()))};
    items[2].ifd = false;
    items[2].blob = thumb;
    // inOrder must run first: writeTiff copies values as they are, and the thumbnail's length
    // would otherwise stay big-endian in a little-endian block.
    return writeTiff(inOrder(items, bigEndian), bigEndian).bytes;
}

RawLayout buildRaf(const QByteArray& jpeg, bool bigEndianExif, std::uint32_t cfaBytes)
{
    RawLayout out;
    QByteArray b = QByteArray("FUJIFILMCCD-RAW 0201FF383501") + QByteArray("X-T1").leftJustified(32, '\0') +
                   QByteArray("0100") + QByteArray(20, '\0');
    // The fixed fields and six numbers below fill exactly 108 bytes. The JPEG then follows at
    // once, or after 40 zeros in the form that starts at 148.
    const std::uint32_t jpegAt = bigEndianExif ? 108 : 148;
    std::uint32_t cfaHeaderAt = jpegAt + static_cast<std::uint32_t>(jpeg.size());
    // Rounded up to a multiple of four: a JPEG of 1001 bytes at 108 ends at 1109, so this header
    // goes to 1112 and the data to 1128. The offsets are written before the data, and the padding
    // below makes them true.
    cfaHeaderAt = (cfaHeaderAt + 3) / 4 * 4;
    const std::uint32_t cfaAt = cfaHeaderAt + 16;
    b += be32(jpegAt) + be32(static_cast<std::uint32_t>(jpeg.size())) + be32(cfaHeaderAt) + be32(16) + be32(cfaAt) +
         be32(cfaBytes);
    b = b.leftJustified(jpegAt, '\0');
    b += jpeg;
    b = b.leftJustified(cfaHeaderAt, '\0');
    b += filler(16, 2) + filler(cfaBytes, 3);
    out.previewOffset = jpegAt;
    out.previewLength = static_cast<std::uint64_t>(jpeg.size());
    out.bytes = b;
    return out;
}

} // namespace photobuild
