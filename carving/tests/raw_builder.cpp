/*
 * Builds small camera RAW files, nearly all of them on a TIFF Builder. A builder function appends
 * a directory with zeros where offsets belong, appends the data, and then writes the offsets it
 * got back into those fields through valueAt, countAt and nextAt. These take the entry's position
 * in the list passed to appendIfd, so adding or moving an entry means changing the numbers that
 * follow. The returned RawFile carries the bytes together with what a reader should find in them,
 * such as camera names and where the previews lie. Options select variants, often by breaking a
 * link while the data stays in the file.
 */
#include "raw_builder.h"

#include "tiff_builder.h"

#include "core/byte_order.h"

using tiffbuild::Builder;
using tiffbuild::Field;
using tiffbuild::Literal;

namespace rawbuild {

namespace {

constexpr const char* kDate = "2015:06:07 08:09:10";

// Raw image data: bytes that look like nothing in particular.
QByteArray pattern(int n, int seed)
{
    // A linear congruential generator, so the same seed gives the same bytes and a shorter result
    // is the start of a longer one. The top byte is taken because the low bits of such a generator
    // repeat after few steps. Other seeds keep the data blocks of a file distinct.
    QByteArray out(n, '\0');
    std::uint32_t x = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

// The value field and the next-directory offset of a directory at `dir`.
std::uint32_t valueAt(std::uint32_t dir, int k) { return dir + 2 + 12 * static_cast<std::uint32_t>(k) + 8; }
std::uint32_t countAt(std::uint32_t dir, int k) { return dir + 2 + 12 * static_cast<std::uint32_t>(k) + 4; }
// n must be the full number of entries. With a smaller one the link would be written over an
// entry: for a directory at 8 with six entries it belongs at 82.
std::uint32_t nextAt(std::uint32_t dir, int n) { return dir + 2 + 12 * static_cast<std::uint32_t>(n); }

// Where the next append lands.
std::uint32_t nextOffset(const Builder& b)
{
    // Holds just until something is appended. It serves maker notes that must contain their own
    // file offset before they are added.
    const auto size = static_cast<std::uint32_t>(b.bytes().size());
    return size + size % 2;
}

// Big-endian whatever the Builder's order, for fields that keep that order in a little-endian file
// as well.
QByteArray be32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

// Turns a value over so that a little-endian Builder writes it big-endian: 40 becomes 0x28000000
// and lands as 00 00 00 28.
std::uint32_t swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// A literal of four bytes as they stand in the file.
std::uint32_t literalBytes(const Builder& b, const char* four)
{
    // Reads the text in the order in which the Builder will write it, so the two steps cancel out.
    // "MLT0" is 0x30544C4D for a little-endian file and comes out as 4D 4C 54 30.
    const auto* p = reinterpret_cast<const std::uint8_t*>(four);
    return b.bigEndian() ? bytes::be32(p) : bytes::le32(p);
}

RawFile base(const char* ext, const char* suffix, const char* fileType, const QByteArray& make, const QByteArray& model)
{
    RawFile f;
    f.extension = QString::fromLatin1(ext);
    f.suffix = QString::fromLatin1(suffix);
    f.fileType = fileType;
    f.make = make;
    f.model = model;
    return f;
}

// Records the expected preview and writes nothing. The offset counts from the start of the file,
// and the caller has to append the same JPEG there.
void setPreview(RawFile& f, std::uint32_t offset, const QByteArray& jpeg)
{
    f.region.offset = offset;
    f.region.length = static_cast<std::uint32_t>(jpeg.size());
    f.preview = jpeg;
}

void setPreview2(RawFile& f, std::uint32_t offset, const QByteArray& jpeg)
{
    f.region.offset2 = offset;
    f.region.length2 = static_cast<std::uint32_t>(jpeg.size());
    f.preview2 = jpeg;
}

// An empty option means the default, so a file with an empty text cannot be asked for this way.
QByteArray pick(const QByteArray& option, const char* fallback)
{
    return option.isEmpty() ? QByteArray(fallback) : option;
}

} // namespace

// Gives the JPEG an Exif segment whose second directory locates the thumbnail. The reported offset
// counts from the start of the returned JPEG, and a null pointer skips the report.
QByteArray JpegWithExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail, std::uint32_t* thumbnailOffset)
{
    Builder t(false);
    const std::uint32_t ifd0 = t.appendIfd({Literal(0x0112, 3, 1, 1)});
    t.setFirstIfd(ifd0);
    const std::uint32_t ifd1 = t.appendIfd({Literal(0x0103, 3, 1, 6), Literal(513, 4, 1, 0),
                                            Literal(514, 4, 1, static_cast<std::uint32_t>(thumbnail.size()))});
    t.putU32(nextAt(ifd0, 1), ifd1);
    const std::uint32_t th = t.append(thumbnail);
    t.putU32(valueAt(ifd1, 1), th);
    const QByteArray tiff = t.bytes();
    QByteArray app1("\xFF\xE1", 2);
    // The segment length includes its own two bytes and has 16 bits, so the TIFF block with its
    // thumbnail must stay within 65527 bytes.
    const auto length = static_cast<std::uint16_t>(2 + 6 + tiff.size());
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    app1 += QByteArray("Exif\0\0", 6) + tiff;
    if (thumbnailOffset)
        *thumbnailOffset = 2 + 2 + 2 + 6 + th;
    // Drops just the old start mark, so a JFIF segment in the source stays and follows the Exif
    // one.
    return QByteArray("\xFF\xD8", 2) + app1 + jpeg.mid(2);
}

// The small JPEG sits in the maker note and the large one in a SubIFD. nefSubIfds decides how many
// SubIFDs the file announces and thereby which of them a reader can reach.
RawFile Nef(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "NIKON CORPORATION");
    const QByteArray model = pick(o.model, "NIKON D70");
    RawFile f = base("NEF", "nef", "NEF", make, model);
    Builder b(o.bigEndian);
    const std::uint32_t ifd0 = b.appendIfd({b.ascii(271, make), b.ascii(272, model), b.ascii(306, kDate),
                                            Literal(330, 4, static_cast<std::uint32_t>(o.nefSubIfds), 0),
                                            Literal(34665, 4, 1, 0)});
    b.setFirstIfd(ifd0);
    // Room for three offsets, whatever the announced count, so that the layout stays the same in
    // all variants.
    const std::uint32_t array = b.append(QByteArray(12, '\0'));
    b.putU32(valueAt(ifd0, 3), array);
    // With noExif the note is filed under the user comment tag. Its bytes stay in the file, but no
    // maker note entry leads to them.
    const std::uint32_t exif = b.appendIfd({Literal(o.noExif ? 37510 : 37500, 7, 0, 0)});
    b.putU32(valueAt(ifd0, 4), exif);

    // The maker note: "Nikon", a version, then a TIFF of its own whose
    // offsets count from its header.
    Builder mb(o.bigEndian);
    const std::uint32_t mdir = mb.appendIfd({Literal(0x0004, 2, 8, 0), Literal(0x0011, 4, 1, 0)});
    mb.setFirstIfd(mdir);
    // Seven characters filled with spaces and a closing zero make the 8 bytes the entry announces,
    // so "RAW" gets four spaces. A quality text must not be longer than seven.
    const std::uint32_t quality = mb.append(pick(o.quality, "RAW").leftJustified(7, ' ') + QByteArray(1, '\0'));
    mb.putU32(valueAt(mdir, 0), quality);
    const std::uint32_t pdir = mb.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.small.size()))});
    mb.putU32(valueAt(mdir, 1), pdir);
    const std::uint32_t sj = mb.append(j.small);
    mb.putU32(valueAt(pdir, 0), sj);
    const QByteArray note = QByteArray("Nikon\0\x02\x10\0\0", 10) + mb.bytes();
    const std::uint32_t M = b.append(note);
    // The note's size is known only once the inner TIFF is complete, so both the count and the
    // value are filled in afterwards.
    b.putU32(countAt(exif, 0), static_cast<std::uint32_t>(note.size()));
    b.putU32(valueAt(exif, 0), M);
    // From an offset inside the note to one in the file: the note's start, the 10 bytes before its
    // TIFF header, then the offset in that TIFF.
    setPreview(f, M + 10 + sj, j.small);

    const std::uint32_t sub0 = b.appendIfd({Literal(254, 4, 1, 1), Literal(513, 4, 1, 0),
                                            Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size()))});
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(sub0, 1), lj);
    // The large preview is expected just in the variant with two SubIFDs, though it is written in
    // all of them.
    if (o.nefSubIfds == 2)
        setPreview2(f, lj, j.large);
    const QByteArray raw = pattern(6000, 1);
    std::uint32_t sub1 = 0;
    if (o.strips) {
        // Three strips: the offset and byte-count arrays, then the
        // resolution, then the strips.
        sub1 = b.appendIfd({Literal(254, 4, 1, 0), Literal(256, 4, 1, 3008), Literal(257, 4, 1, 2000),
                            Literal(273, 4, 3, 0), Literal(279, 4, 3, 0), Literal(282, 5, 1, 0)});
        // Three 4-byte values do not fit into an entry, so the entries point at arrays, which are
        // reserved here and filled as the strips are appended.
        const std::uint32_t offsets = b.append(QByteArray(12, '\0'));
        const std::uint32_t counts = b.append(QByteArray(12, '\0'));
        const std::uint32_t resolution = b.append(b.u32(300) + b.u32(1));
        b.putU32(valueAt(sub1, 3), offsets);
        b.putU32(valueAt(sub1, 4), counts);
        b.putU32(valueAt(sub1, 5), resolution);
        // The strips are equal cuts of the 6000 bytes. As 2000 is even, they follow one another
        // without padding.
        for (std::uint32_t k = 0; k < 3; ++k) {
            b.putU32(offsets + 4 * k, b.append(raw.mid(2000 * k, 2000)));
            b.putU32(counts + 4 * k, 2000);
        }
    } else {
        sub1 = b.appendIfd({Literal(254, 4, 1, 0), Literal(256, 4, 1, 3008), Literal(257, 4, 1, 2000),
                            Literal(273, 4, 1, 0), Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
        const std::uint32_t r = b.append(raw);
        b.putU32(valueAt(sub1, 3), r);
    }
    b.putU32(array, sub0);
    b.putU32(array + 4, sub1);
    // Repeats the preview's directory, and matters only when three SubIFDs are announced.
    b.putU32(array + 8, sub0);
    // A single offset fits into the entry itself, so the value must be the directory and not the
    // array. It then leads to the raw image, and the directory of the large preview is not linked.
    if (o.nefSubIfds == 1)
        b.putU32(valueAt(ifd0, 3), sub1);
    f.bytes = b.bytes();
    // With three SubIFDs only the strips of the raw image are read.
    f.hint = QString::fromLatin1(make + " " + model) + (o.nefSubIfds == 3 ? QString() : QStringLiteral("-3008x2000"));
    return f;
}

// The large JPEG is the strip of IFD0, the small one belongs to IFD1, and the raw image has a
// directory of its own that the extra header points to.
RawFile Cr2(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "Canon");
    const QByteArray model = pick(o.model, "Canon EOS 20D");
    RawFile f = base("CR2", "cr2", "CR2", make, model);
    Builder b(false);
    // Eight bytes behind the TIFF header: the mark at 8 and the raw directory's offset at 12,
    // filled in further down. They must be appended first, as their positions are fixed. badHeader
    // changes the first letter of the mark.
    b.append(QByteArray(o.badHeader ? "XR\x02\0" : "CR\x02\0", 4) + b.u32(0));
    const std::uint32_t ifd0 = b.appendIfd({b.ascii(271, make), b.ascii(272, model), Literal(273, 4, 1, 0),
                                            Literal(279, 4, 1, static_cast<std::uint32_t>(j.large.size())),
                                            b.ascii(306, kDate), Literal(34665, 4, 1, 0)});
    b.setFirstIfd(ifd0);
    // The maker note has no text before it and is just the directory below. Its two entries take 2
    // + 24 + 4 = 30 bytes, the count given here.
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, 30, 0), Literal(0xA002, 4, 1, 3504), Literal(0xA003, 4, 1, 2336)});
    b.putU32(valueAt(ifd0, 5), exif);
    // The maker note: 0x0015 holds a length stored big-endian, 0x0083 the
    // offset of the data that follows the image.
    const std::uint32_t decision = 40;
    const std::uint32_t maker = b.appendIfd({Literal(0x0015, 4, 1, swap32(decision)), Literal(0x0083, 4, 1, 0)});
    b.putU32(valueAt(exif, 0), maker);
    const std::uint32_t ifd1 = b.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.small.size()))});
    b.putU32(nextAt(ifd0, 6), ifd1);
    const QByteArray raw = pattern(7000, 2);
    const std::uint32_t rawIfd = b.appendIfd({Literal(256, 4, 1, 3504), Literal(257, 4, 1, 2336), Literal(273, 4, 1, 0),
                                              Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
    b.putU32(12, rawIfd);
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(ifd0, 2), lj);
    setPreview(f, lj, j.large);
    const std::uint32_t sj = b.append(j.small);
    b.putU32(valueAt(ifd1, 0), sj);
    setPreview2(f, sj, j.small);
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(rawIfd, 2), r);
    // The end of the raw strip. Its length of 7000 is even, so the block appended next starts
    // exactly at this offset; an odd length would put a padding byte between them.
    const std::uint32_t stripEnd = r + static_cast<std::uint32_t>(raw.size());
    b.putU32(valueAt(maker, 1), stripEnd);
    b.append(pattern(static_cast<int>(decision), 3));
    // The length at 24 counts what follows the first 92 bytes: 100 makes a record of 192 bytes. It
    // is stored big-endian although the file is little-endian.
    if (o.canonRecord) {
        const std::uint32_t extra = 100;
        QByteArray record(static_cast<qsizetype>(92 + extra), '\0');
        record.replace(0, 6, "CANON ");
        record.replace(24, 4, be32(extra));
        b.append(record);
    }
    f.bytes = b.bytes();
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3504x2336");
    return f;
}

// The large JPEG follows the maker note directly, and the raw strip ends the file. olympusSubDir
// chooses between two ways of locating that JPEG and also changes which preview counts as the
// first.
RawFile Orf(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "OLYMPUS IMAGING CORP.");
    const QByteArray model = pick(o.model, "E-510");
    RawFile f = base("ORF", "orf", "ORF", make, model);
    Builder b(o.bigEndian);
    // Replaces the usual TIFF number 42 that stands behind the byte-order mark.
    b.putU16(2, 0x4F52);   // "IIRO" or "MMOR"
    const QByteArray raw = pattern(5000, 4);
    const std::uint32_t ifd0 = b.appendIfd({Literal(256, 4, 1, 3648), Literal(257, 4, 1, 2736), b.ascii(271, make),
                                            b.ascii(272, model), Literal(273, 4, 1, 0),
                                            Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size())),
                                            b.ascii(306, kDate), Literal(34665, 4, 1, 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t ifd1 = b.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.small.size()))});
    b.putU32(nextAt(ifd0, 8), ifd1);
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, 30, 0)});
    b.putU32(valueAt(ifd0, 7), exif);
    // The maker note: "OLYMPUS", its own byte-order mark and version, and a
    // directory whose offsets count from the maker note's start.
    const std::uint32_t M = nextOffset(b);
    // The plain note is 12 bytes of text, order mark and version plus an 18-byte directory. The
    // JPEG appended after these 30 bytes needs no padding.
    const std::uint32_t lj = M + 30;
    QByteArray note = QByteArray("OLYMPUS\0", 8) + (o.bigEndian ? "MM" : "II") + b.u16(3);
    if (o.olympusSubDir) {
        // A 0x2010 directory whose 0x1003 entry points (by its count plus
        // its value) at an entry 0x0001 holding the preview's offset (as its
        // count) and length (as its value).
        const std::uint32_t sub = 30;
        // The sub-directory starts 30 bytes into the note and takes 18, so the entry behind it
        // lies at 48 and the note ends at 60, where the JPEG begins. That entry has no entry count
        // before it, and its JPEG offset counts from the start of the file.
        const std::uint32_t target = sub + 2 + 12 + 4;
        const std::uint32_t noteBytes = target + 12;
        const std::uint32_t jpeg = M + noteBytes;
        note += b.u16(1) + b.u16(0x2010) + b.u16(13) + b.u32(1) + b.u32(sub) + b.u32(0);
        note += b.u16(1) + b.u16(0x1003) + b.u16(7) + b.u32(4) + b.u32(target - 4 - 4) + b.u32(0);
        note += b.u16(0x0001) + b.u16(4) + b.u32(jpeg) + b.u32(static_cast<std::uint32_t>(j.large.size()));
        // The longer note replaces the count of 30 given when the Exif directory was made.
        b.putU32(countAt(exif, 0), noteBytes);
        b.putU32(valueAt(exif, 0), b.append(note));
        b.append(j.large);
    } else {
        // The offset here counts from the maker note, so lj - M writes 30.
        note += b.u16(1) + b.u16(0x0100) + b.u16(7) + b.u32(static_cast<std::uint32_t>(j.large.size())) + b.u32(lj - M) +
                b.u32(0);
        b.putU32(valueAt(exif, 0), b.append(note));
        b.append(j.large);
        setPreview(f, lj, j.large);
    }
    const std::uint32_t sj = b.append(j.small);
    b.putU32(valueAt(ifd1, 0), sj);
    // The sum is the longer note's 60 bytes. In this variant the large JPEG is the second preview,
    // and the small one is not recorded.
    if (o.olympusSubDir)
        setPreview2(f, M + 30 + 18 + 12, j.large);
    else
        setPreview2(f, sj, j.small);
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(ifd0, 4), r);
    f.bytes = b.bytes();
    // No first preview was set, so the expected region is the whole file.
    if (o.olympusSubDir)
        f.region.length = static_cast<std::uint32_t>(f.bytes.size());
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3648x2736");
    return f;
}

// Two previews are linked from IFD0 and IFD1, and the raw image from a SubIFD. With noSubIfds that
// directory and its strip are still written, but nothing points at them.
RawFile Sr2(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "SONY");
    const QByteArray model = pick(o.model, "DSC-R1");
    RawFile f = base("SR2", "sr2", "SR2", make, model);
    Builder b(false);
    std::vector<Field> fields = {b.ascii(271, make), b.ascii(272, model), b.ascii(306, kDate)};
    if (!o.noSubIfds)
        fields.push_back(Literal(330, 4, 1, 0));
    // The position of the first JPEG entry, 4 or 3, depends on whether the SubIFD entry went in
    // before it. A fixed number would patch the wrong entry in one of the variants.
    const int jif = static_cast<int>(fields.size());
    fields.push_back(Literal(513, 4, 1, 0));
    fields.push_back(Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size())));
    const std::uint32_t ifd0 = b.appendIfd(fields);
    b.setFirstIfd(ifd0);
    const std::uint32_t ifd1 = b.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.small.size()))});
    // The link lies behind the last entry, so the list's size is used, which is 5 or 6.
    b.putU32(nextAt(ifd0, static_cast<int>(fields.size())), ifd1);
    const QByteArray raw = pattern(6000, 5);
    const std::uint32_t sub = b.appendIfd({Literal(256, 4, 1, 3872), Literal(257, 4, 1, 2592), Literal(273, 4, 1, 0),
                                           Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
    if (!o.noSubIfds)
        b.putU32(valueAt(ifd0, 3), sub);
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(ifd0, jif), lj);
    setPreview(f, lj, j.large);
    const std::uint32_t sj = b.append(j.small);
    b.putU32(valueAt(ifd1, 0), sj);
    setPreview2(f, sj, j.small);
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(sub, 2), r);
    f.bytes = b.bytes();
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3872x2592");
    return f;
}

// Describes the image data by its length alone, without a strip offset, so the data has to come
// right after the maker note. No preview is recorded, and the expected region is the whole file.
RawFile Srf(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "SONY");
    const QByteArray model = pick(o.model, "DSC-F828");
    RawFile f = base("SRF", "srf", "SRF", make, model);
    Builder b(false);
    const std::uint32_t sbc = 3000;
    std::vector<Field> fields = {Literal(256, 4, 1, 3264), Literal(257, 4, 1, 2448), b.ascii(271, make), b.ascii(272, model),
                                 Literal(279, 4, 1, sbc), b.ascii(306, kDate)};
    // The offset 8 is that of IFD0 itself, so following this SubIFD leads back to the directory it
    // came from.
    if (o.withSubIfds)
        fields.push_back(Literal(330, 4, 1, 8));
    fields.push_back(Literal(0x0286, 4, 1, 0x00A0B0C0));
    fields.push_back(Literal(34665, 4, 1, 0));
    const std::uint32_t ifd0 = b.appendIfd(fields);
    b.setFirstIfd(ifd0);
    // Rounded up to an even size and filled with a zero below, so that the image data follows the
    // note without a gap that its length would not cover.
    const auto note = static_cast<std::uint32_t>(j.large.size() + j.large.size() % 2);
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, note, 0)});
    // The Exif entry is the last one in both variants, so it is found from the end of the list and
    // not by a fixed number.
    b.putU32(valueAt(ifd0, static_cast<int>(fields.size()) - 1), exif);
    // The maker note holds the camera's encrypted data; here a JPEG stands
    // in for it, and the image data follows.
    const std::uint32_t V = b.append(j.large.leftJustified(note, '\0'));
    b.putU32(valueAt(exif, 0), V);
    b.append(pattern(static_cast<int>(sbc), 6));
    f.bytes = b.bytes();
    f.region.length = static_cast<std::uint32_t>(f.bytes.size());
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3264x2448");
    return f;
}

// Ties IFD0 to previews, an Exif directory, a raw SubIFD and a separate Minolta block. Those parts
// are appended in a fixed order, because some offsets are worked out ahead and others measure the
// distance between two parts.
RawFile Arw(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "SONY");
    const QByteArray model = pick(o.model, "DSLR-A100");
    RawFile f = base("ARW", "arw", "ARW", make, model);
    Builder b(false);
    const std::uint32_t ifd0 = b.appendIfd({b.ascii(271, make), b.ascii(272, model), b.ascii(306, kDate),
                                            Literal(330, 4, 1, 0), Literal(513, 4, 1, 0),
                                            Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size())),
                                            Literal(34665, 4, 1, 0), Literal(50740, 1, 32, 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t ifd1 = b.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.small.size()))});
    b.putU32(nextAt(ifd0, 8), ifd1);
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, 30, 0)});
    b.putU32(valueAt(ifd0, 6), exif);
    // The maker note: "SONY DSC " and a directory whose 0xB028 entry points
    // at a Minolta-style directory ("MLT0" in its first entry).
    const std::uint32_t M = nextOffset(b);
    // The note is 12 bytes of text and an 18-byte directory, so the directory appended right after
    // it lands at M + 30. Nothing may be appended between the two.
    const std::uint32_t mlt = M + 30;
    // With noMinolta the entry gets another tag. The directory it points at stays in the file, but
    // the 0xB028 entry is gone.
    QByteArray note = QByteArray("SONY DSC \0\0\0", 12) + b.u16(1) + b.u16(o.noMinolta ? 0xB027 : 0xB028) + b.u16(4) +
                      b.u32(1) + b.u32(mlt) + b.u32(0);
    b.putU32(valueAt(exif, 0), b.append(note));
    const std::uint32_t B = b.appendIfd({Literal(0x0000, 7, 4, literalBytes(b, "MLT0")), Literal(0x0040, 4, 1, 0)});
    // The Minolta block: "\0MRI", then "\0PRD" with the picture size.
    QByteArray block = QByteArray("\0MRI", 4) + b.u32(24) + QByteArray("\0PRD", 4) + b.u32(24) + QByteArray("21810002", 8) +
                       b.u16(2616) + b.u16(3872) + b.u16(2592) + b.u16(0);
    // The block has the 32 bytes that IFD0 announces, and its first length, 24, counts those after
    // the first 8. Height stands before width in it.
    const std::uint32_t Q = b.append(block);
    b.putU32(valueAt(ifd0, 7), Q);
    const QByteArray raw = pattern(6000, 7);
    const std::uint32_t sub = b.appendIfd({Literal(256, 4, 1, 3872), Literal(257, 4, 1, 2592), Literal(273, 4, 1, 0),
                                           Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
    b.putU32(valueAt(ifd0, 3), sub);
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(ifd0, 4), lj);
    setPreview(f, lj, j.large);
    const std::uint32_t sj = b.append(j.small);
    b.putU32(valueAt(ifd1, 0), sj);
    setPreview2(f, sj, j.small);
    // The raw strip comes last, so the length worked out below also reaches the end of the file.
    // With the SubIFD at 1000 and the strip at 9000 it is 9000 + 6000 - 1000 = 14000.
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(sub, 2), r);
    // The length is the Minolta entry's value past the SubIFD's offset.
    b.putU32(valueAt(B, 1), r + static_cast<std::uint32_t>(raw.size()) - sub);
    f.bytes = b.bytes();
    // Without the Minolta directory the SubIFD gives the length, and no
    // width is known.
    f.hint = QString::fromLatin1(make + " " + model) + (o.noMinolta ? QString() : QStringLiteral("-3872x2592"));
    return f;
}

// Chains up to three directories: the large JPEG hangs on the third, the small one on the maker
// note. With twoIfds the chain ends at the second, and neither the large JPEG nor a first preview
// is there.
RawFile Pef(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "PENTAX Corporation");
    const QByteArray model = pick(o.model, "PENTAX K10D");
    RawFile f = base("PEF", "pef", "PEF", make, model);
    Builder b(true);
    const std::uint32_t ifd0 = b.appendIfd({Literal(256, 4, 1, 3872), Literal(257, 4, 1, 2592), b.ascii(271, make),
                                            b.ascii(272, model), b.ascii(306, kDate), Literal(34665, 4, 1, 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t ifd1 = b.appendIfd({Literal(256, 4, 1, 160), Literal(257, 4, 1, 120)});
    b.putU32(nextAt(ifd0, 6), ifd1);
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, 36, 0)});
    b.putU32(valueAt(ifd0, 5), exif);
    // The maker note: "AOC" and a byte-order mark, then its directory with
    // the small preview's length (0x0003) and offset (0x0004).
    const std::uint32_t M = nextOffset(b);
    // The note takes 8 bytes up to its entries, 24 for the two entries and 4 for the link, 36 in
    // all. The offset in it counts from the start of the file, so it needs M before the note is
    // appended.
    const std::uint32_t sj = M + 36;
    QByteArray note = QByteArray("AOC\0MM", 6) + b.u16(2) + b.u16(0x0003) + b.u16(4) + b.u32(1) +
                      b.u32(static_cast<std::uint32_t>(j.small.size())) + b.u16(0x0004) + b.u16(4) + b.u32(1) + b.u32(sj) +
                      b.u32(0);
    b.putU32(valueAt(exif, 0), b.append(note));
    b.append(j.small);
    setPreview2(f, sj, j.small);
    b.append(pattern(5000, 8));
    if (!o.twoIfds) {
        const std::uint32_t ifd2 = b.appendIfd({Literal(513, 4, 1, 0), Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size()))});
        // Linked only now because the third directory lies behind the raw data. Until then the
        // second directory's link is the end of the chain.
        b.putU32(nextAt(ifd1, 2), ifd2);
        const std::uint32_t lj = b.append(j.large);
        b.putU32(valueAt(ifd2, 0), lj);
        setPreview(f, lj, j.large);
    }
    f.bytes = b.bytes();
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3872x2592");
    return f;
}

// The make option goes into the image description, while the Make entry is fixed. The hint is
// built from the description too, so a test can make the two differ.
RawFile Erf(const Jpegs& j, const Options& o)
{
    const QByteArray description = pick(o.make, "EPSON");
    const QByteArray model = pick(o.model, "R-D1");
    RawFile f = base("ERF", "erf", "ERF", "EPSON", model);
    Builder b(o.bigEndian);
    const QByteArray raw = pattern(5000, 9);
    const std::uint32_t ifd0 = b.appendIfd({b.ascii(270, description), b.ascii(271, "EPSON"), b.ascii(272, model),
                                            b.ascii(306, kDate), Literal(330, 4, 1, 0), Literal(34665, 4, 1, 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t exif = b.appendIfd({Literal(37500, 7, 26, 0)});
    b.putU32(valueAt(ifd0, 5), exif);
    const std::uint32_t sub = b.appendIfd({Literal(256, 4, 1, 3008), Literal(257, 4, 1, 2000), Literal(273, 4, 1, 0),
                                           Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
    b.putU32(valueAt(ifd0, 4), sub);
    // The raw strip has to come before the maker note and its JPEG, because that JPEG must be the
    // last thing in the file.
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(sub, 2), r);
    // The maker note: "EPSON", a version, and a directory whose 0x0280
    // entry is the preview JPEG, which ends the file.
    const std::uint32_t M = nextOffset(b);
    // 8 bytes of text and version, then a directory with one entry of 18 bytes: 26, the count in
    // the Exif entry. The JPEG's offset counts from the start of the file.
    const std::uint32_t lj = M + 26;
    QByteArray note = QByteArray("EPSON\0\x01\0", 8) + b.u16(1) + b.u16(0x0280) + b.u16(7) +
                      b.u32(static_cast<std::uint32_t>(j.large.size())) + b.u32(lj) + b.u32(0);
    b.putU32(valueAt(exif, 0), b.append(note));
    b.append(j.large);
    setPreview(f, lj, j.large);
    f.bytes = b.bytes();
    f.hint = QString::fromLatin1(description + " " + model);
    return f;
}

// The large JPEG is written and linked, yet no preview is recorded; the expected region is the
// whole file.
RawFile Mef(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "Mamiya-OP Co.,Ltd.");
    const QByteArray model = pick(o.model, "Mamiya ZD");
    RawFile f = base("MEF", "mef", "MEF", make, model);
    Builder b(true);
    const std::uint32_t ifd0 = b.appendIfd({b.ascii(271, make), b.ascii(272, model), b.ascii(306, kDate),
                                            Literal(330, 4, 2, 0), Literal(513, 4, 1, 0),
                                            Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size()))});
    b.setFirstIfd(ifd0);
    // Two offsets do not fit into the entry, so it points at this array. The second stays 0, and
    // just the first gets a directory.
    const std::uint32_t array = b.append(b.u32(0) + b.u32(0));
    b.putU32(valueAt(ifd0, 3), array);
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(ifd0, 4), lj);
    const QByteArray raw = pattern(6000, 10);
    // Type 3 is a 16-bit value, which stands at the left of the 4-byte field. In a big-endian file
    // that is the upper half, hence the shift: 4992 comes out as 13 80 00 00.
    const std::uint32_t sub = b.appendIfd({Literal(256, 3, 1, 4992u << 16), Literal(257, 3, 1, 3328u << 16),
                                           Literal(273, 4, 1, 0), Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
    b.putU32(array, sub);
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(sub, 2), r);
    f.bytes = b.bytes();
    f.region.length = static_cast<std::uint32_t>(f.bytes.size());
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-4992x3328");
    return f;
}

// One layout for three extensions: kodakMode 1 gives K25, 2 gives DCR and other values give KDC.
// The mode changes the default names but not the structure, which depends on subIfdCount.
RawFile KodakRaw(const Jpegs& j, const Options& o)
{
    const char* ext = o.kodakMode == 1 ? "K25" : o.kodakMode == 2 ? "DCR" : "KDC";
    const QByteArray make = pick(o.make, o.kodakMode == 2 ? "KODAK" : "EASTMAN KODAK COMPANY");
    const QByteArray model =
        pick(o.model, o.kodakMode == 1 ? "KODAK DC25" : o.kodakMode == 2 ? "DCS Pro 14N" : "Kodak EasyShare Z980");
    // The lower-case copy lives until this statement ends, which is enough because base turns it
    // into a QString.
    RawFile f = base(ext, QByteArray(ext).toLower().constData(), ext, make, model);
    Builder b(true);
    const int c = o.subIfdCount;
    // IFD0 holds the large preview as its strip; the Make text lies just
    // before the Model text.
    const std::uint32_t ifd0 = b.appendIfd({Literal(254, 4, 1, 1), Literal(259, 3, 1, 1u << 16), b.ascii(271, make),
                                            b.ascii(272, model),
                                            Literal(273, 4, 1, 0), Literal(279, 4, 1, static_cast<std::uint32_t>(j.large.size())),
                                            Literal(330, 4, static_cast<std::uint32_t>(c), 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t lj = b.append(j.large);
    b.putU32(valueAt(ifd0, 4), lj);
    // Appends a directory and its strip and returns the directory's offset. The strip grows by 500
    // bytes per seed, 4000, 4500 and so on, so the images can be told apart by size as well as
    // content.
    const auto rawIfd = [&](std::uint32_t kind, int seed) {
        const QByteArray raw = pattern(4000 + 500 * seed, 11 + seed);
        const std::uint32_t dir = b.appendIfd({Literal(254, 4, 1, kind), Literal(256, 4, 1, 2048), Literal(257, 4, 1, 1536),
                                               Literal(273, 4, 1, 0), Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size()))});
        b.putU32(valueAt(dir, 3), b.append(raw));
        return dir;
    };
    // A single offset belongs in the entry itself, while several need an array. The array is
    // reserved before the directories are appended, so that its place is known when they are
    // filled in.
    if (c == 1) {
        b.putU32(valueAt(ifd0, 6), rawIfd(0, 0));
    } else {
        const std::uint32_t array = b.append(QByteArray(4 * c, '\0'));
        b.putU32(valueAt(ifd0, 6), array);
        // The first of several directories is marked as a reduced image (1) and the others as full
        // ones (0). A lone directory gets 0.
        for (int k = 0; k < c; ++k)
            b.putU32(array + 4 * static_cast<std::uint32_t>(k), rawIfd(k == 0 ? 1 : 0, k));
        // The routine counts one byte past the last strip.
        b.append(QByteArray(1, '\0'));
    }
    f.bytes = b.bytes();
    f.region.length = static_cast<std::uint32_t>(f.bytes.size());
    return f;
}

// An ordinary TIFF with a Kodak camera's names. Region, previews and hint keep their initial
// values, so just the bytes and the names describe the result.
RawFile KodakTiff(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "EASTMAN KODAK COMPANY");
    const QByteArray model = pick(o.model, "KODAK EASYSHARE V570 DIGITAL CAMERA");
    RawFile f = base("TIF", "tif", "TIFF", make, model);
    Builder b(false);
    std::vector<Field> fields = {Literal(256, 4, 1, 2576), Literal(257, 4, 1, 1932), b.ascii(271, make), b.ascii(272, model)};
    if (!o.noJpegEntries) {
        fields.push_back(Literal(513, 4, 1, 0));
        fields.push_back(Literal(514, 4, 1, static_cast<std::uint32_t>(j.large.size())));
    }
    const std::uint32_t ifd0 = b.appendIfd(fields);
    b.setFirstIfd(ifd0);
    const std::uint32_t lj = b.append(j.large);
    // Without the two JPEG entries the image still lies in the file but nothing locates it, and
    // entry 4 does not exist, so it must not be patched.
    if (!o.noJpegEntries)
        b.putU32(valueAt(ifd0, 4), lj);
    f.bytes = b.bytes();
    return f;
}

// The file embeds one JPEG. By default that is the large one with the small one as its Exif
// thumbnail, and the thumbnail is the preview to be found. With plainJpeg it is the large JPEG as
// it stands.
RawFile Panasonic(const Jpegs& j, const Options& o)
{
    const QByteArray make = pick(o.make, "Panasonic");
    const QByteArray model = pick(o.model, "DMC-FZ8");
    RawFile f = base("RW2", "rw2", "RW2", make, model);
    Builder b(false);
    // Replaces the TIFF number 42 behind the byte-order mark; badHeader writes a different value
    // there.
    b.putU16(2, o.badHeader ? 0x0155 : 0x0055);   // "IIU\0"
    // The RW2 mark after the header; the first directory follows it.
    b.append(QByteArray("\x88\xe7\x74\xd8\xf8\x25\x1d\x4d\x94\x7a\x6e\x77\x82\x2b\x5d\x6a", 16));
    std::uint32_t thumb = 0;
    const QByteArray embedded = o.plainJpeg ? j.large : JpegWithExifThumbnail(j.large, j.small, &thumb);
    const QByteArray raw = pattern(6000, 20);
    const std::uint32_t ifd0 = b.appendIfd({Literal(0x0002, 4, 1, 3648), Literal(0x0003, 4, 1, 2736),
                                            Literal(0x002E, 7, static_cast<std::uint32_t>(embedded.size()), 0),
                                            b.ascii(271, make), b.ascii(272, model), Literal(273, 4, 1, 0),
                                            Literal(279, 4, 1, static_cast<std::uint32_t>(raw.size())), Literal(34665, 4, 1, 0)});
    // The header and the 16-byte mark put this directory at 24.
    b.setFirstIfd(ifd0);
    const std::uint32_t exif = b.appendIfd({b.ascii(0x9003, kDate)});
    b.putU32(valueAt(ifd0, 7), exif);
    const std::uint32_t E = b.append(embedded);
    b.putU32(valueAt(ifd0, 2), E);
    if (o.plainJpeg)
        setPreview(f, E, j.large);
    else
        setPreview(f, E + thumb, j.small);
    const std::uint32_t r = b.append(raw);
    b.putU32(valueAt(ifd0, 5), r);
    f.bytes = b.bytes();
    f.hint = QString::fromLatin1(make + " " + model) + QStringLiteral("-3648x2736");
    return f;
}

// Camera names are fixed here and the make and model options have no effect. The image data is
// described as a tile, and the preview is a packet in a block of its own.
RawFile Leaf(const Jpegs& j, const Options& o)
{
    RawFile f = base("MOS", "mos", "MOS", "Leaf", "Aptus 75");
    Builder b(o.bigEndian);
    const QByteArray tiles = pattern(8000, 30);
    const std::uint32_t ifd0 = b.appendIfd({Literal(256, 4, 1, 7216), Literal(257, 4, 1, 5412), b.ascii(271, "Leaf"),
                                            b.ascii(272, "Aptus 75"), Literal(324, 4, 1, 0),
                                            Literal(325, 4, 1, static_cast<std::uint32_t>(tiles.size())),
                                            Literal(330, 4, 1, 0), Literal(0x8606, 7, 0, 0)});
    b.setFirstIfd(ifd0);
    const std::uint32_t sub = b.appendIfd({Literal(256, 4, 1, 160), Literal(257, 4, 1, 120)});
    b.putU32(valueAt(ifd0, 6), sub);
    // The Leaf block: big-endian packets, the camera profile first.
    const auto packet = [](const char* name, const QByteArray& data) {
        // The header is always 52 bytes: 8 for the mark, 40 for the name, which is cut or filled
        // to fit, and 4 for the length. The length is big-endian even in a little-endian file.
        QByteArray p = QByteArray("PKTS\0\0\0\x01", 8) + QByteArray(name).leftJustified(40, '\0', true);
        return p + be32(static_cast<std::uint32_t>(data.size())) + data;
    };
    const QByteArray first = packet("camera_profile", pattern(64, 31));
    const QByteArray second = packet("CaptProf_serial_number", QByteArray("AP75-0001").leftJustified(32, '\0'));
    const QByteArray third = o.noJpegPacket ? packet("CaptProf_notes", pattern(96, 32)) : packet("JPEG_preview_data", j.large);
    const QByteArray block = first + second + third;
    const std::uint32_t B = b.append(block);
    b.putU32(valueAt(ifd0, 7), B);
    // The block's size depends on the JPEG, so the count is filled in together with the offset.
    b.putU32(countAt(ifd0, 7), static_cast<std::uint32_t>(block.size()));
    const std::uint32_t t = b.append(tiles);
    b.putU32(valueAt(ifd0, 4), t);
    // The JPEG lies behind two whole packets and the header of its own. They take 116 and 84
    // bytes, so it starts at B + 116 + 84 + 52 = B + 252.
    if (!o.noJpegPacket)
        setPreview(f, B + static_cast<std::uint32_t>(first.size() + second.size()) + 52, j.large);
    f.bytes = b.bytes();
    // With no JPEG packet there is no preview to find, and the expected region is the whole file.
    if (o.noJpegPacket)
        f.region.length = static_cast<std::uint32_t>(f.bytes.size());
    f.hint = QStringLiteral("7216x5412");
    return f;
}

} // namespace rawbuild
