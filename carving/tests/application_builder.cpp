/*
 * Builds synthetic document files in memory, together with the length a carve of them should
 * yield. A builder starts from a zero-filled File and overwrites fields at fixed offsets. The
 * integer writers encode a value and pass it to put(), which grows the file when a field lies past
 * its end. Where a builder has a `size` output, it is worked out from the same offsets that the
 * links and lengths lead to, so a moved field needs its size changed too. The returned bytes may
 * run past that size.
 */
#include "application_builder.h"

#include "core/byte_order.h"

#include <QList>

namespace appbuild {

File::File(std::uint64_t size, char fill) : m_bytes(static_cast<qsizetype>(size), fill) {}

// Overwrites in place and never shifts later bytes. A write past the end first grows the file, and
// the gap is filled with zeros whatever fill the constructor was given.
File& File::put(std::uint64_t at, const QByteArray& bytes)
{
    const auto end = static_cast<qsizetype>(at) + bytes.size();
    if (end > m_bytes.size())
        m_bytes.resize(end, '\0');
    m_bytes.replace(static_cast<qsizetype>(at), bytes.size(), bytes);
    return *this;
}

File& File::be16(std::uint64_t at, std::uint16_t v)
{
    QByteArray b(2, '\0');
    bytes::putBe16(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return put(at, b);
}

File& File::le16(std::uint64_t at, std::uint16_t v)
{
    QByteArray b(2, '\0');
    bytes::putLe16(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return put(at, b);
}

File& File::be32(std::uint64_t at, std::uint32_t v)
{
    QByteArray b(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return put(at, b);
}

File& File::le32(std::uint64_t at, std::uint32_t v)
{
    QByteArray b(4, '\0');
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(b.data()), v);
    return put(at, b);
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

namespace {
// Tails and padding are filled with this byte: it starts no signature.
constexpr char kFill = '\x11';

// Pads only up to `size` and never shortens, so a builder whose File is already longer returns it
// whole. The nonzero fill keeps the tail distinct from the zeros that end a chain.
QByteArray withTail(File& f, std::uint64_t size)
{
    QByteArray out = f.bytes();
    if (static_cast<std::uint64_t>(out.size()) < size)
        out.append(QByteArray(static_cast<qsizetype>(size) - out.size(), kFill));
    return out;
}
} // namespace

// Both link forms lead to 1276: the FF form counts blocks of 256 from the link itself (764 + 2 x
// 256), the 00 form gives an absolute block end (5 x 256 - 4). The end link's two zero bytes
// count, so size is 1278 + 102400 = 103678.
QByteArray quarkMmEarly(bool ffLinks, std::uint64_t& size)
{
    File f(1536);
    f.put(0, hex("00 00 4D 4D 58 50 52 33 00 41 00 41 44 43"));
    f.put(128, hex("5A 5B"));
    // Block 2 (from 512) holds the marker and an FF FF; its link field at
    // 764 leads to the link at 1276, which ends the chain.
    f.put(512, hex("5A 5B"));
    // An FF FF inside the block but not at its link position, so it must not be followed as a
    // link.
    f.put(520, hex("FF FF"));
    if (ffLinks)
        f.put(764, hex("FF FF")).be16(768, 2);   // 512 bytes further: 1276
    else
        f.put(764, hex("00 00")).be16(766, 5);   // last four bytes of block 5: 1276
    f.put(1276, hex("00 00")).be16(1278, 0);
    size = 1278 + 102400;
    return withTail(f, size);
}

// Here the link marker is at 766 with its number at 768. An FF link whose step is 0 also ends the
// chain, and its four bytes count (1790 + 4); the plain end at 1278 counts two.
QByteArray quarkMmEarly39(bool viaFfLink, std::uint64_t& size)
{
    File f(2048);
    f.put(0, hex("00 00 4D 4D 58 50 52 33 00 39 00 38"));
    f.put(766, hex("FF")).be16(768, 2);   // the chain starts at 766 + 512
    if (viaFfLink) {
        f.put(1278, hex("00 07"));        // to 7 x 256 - 2 = 1790
        f.put(1790, hex("FF")).be16(1792, 0);
        size = 1794 + 20480;
    } else {
        f.put(1278, hex("00 00"));
        size = 1280 + 20480;
    }
    return withTail(f, size);
}

// In this byte order the block number stands before the two marker bytes, at 764 and 1020, not
// after them. The zero number at 1020 ends the chain, and size is 1024 + 102400 = 103424.
QByteArray quarkIiEarly(std::uint64_t& size)
{
    File f(1536);
    f.put(0, hex("00 00 49 49 58 50 52 33 41 00 41 00 44 43"));
    f.put(128, hex("5A 5B"));
    f.put(600, hex("5A 5B 00 00 FF FF"));
    // From the end of block 2 (766) through 4 x 256 - 2 = 1022 to the end.
    f.le16(764, 4).put(766, hex("00 00"));
    f.le16(1020, 0).put(1022, hex("00 00"));
    size = 1024 + 102400;
    return withTail(f, size);
}

// For version D with g = 0, last = 10 and no onward link, the page is stored at 1060, the end link
// lands at 11 x 1024 - 4 = 11260, and size is 11260 + 102400 = 113660.
QByteArray quarkPages(bool bigEndian, char version, std::uint32_t g, std::uint32_t last, bool onward,
                      std::uint64_t& size, std::uint32_t endLink)
{
    File f(4096);
    const char pad = '\0';
    const QByteArray magic = bigEndian ? hex("00 00 4D 4D 58 50 52 33") : hex("00 00 49 49 58 50 52 33");
    QByteArray word;
    if (bigEndian)
        word = QByteArray(1, pad) + version + pad + version;
    else
        word = QByteArray(1, version) + pad + version + pad;
    f.put(0, magic).put(8, word).put(12, "X");
    const auto put32 = [&](std::uint64_t at, std::uint32_t v) { bigEndian ? f.be32(at, v) : f.le32(at, v); };
    put32(1052, g);
    // Up to 983 the page field moves with g and still ends inside the first 2048 bytes (983 + 1060
    // + 4 = 2047). Above that it has a fixed place for each version.
    const bool measured = g <= 983;
    if (measured)
        put32(g + 1060ull, last);
    else
        put32(version == 'C' ? 25596 : version == 'D' ? 32764 : 35836, last);
    // The link fills the last four bytes of a 1024-byte page. Measured D and E files count one
    // page more than `last`; for the others `last` must be at least 1, or the unsigned subtraction
    // wraps.
    std::uint64_t h = (measured && version != 'C' ? last + 1ull : last) * 1024 - 4;
    if (onward) {
        // An FF link two pages on, then the end link there.
        QByteArray link(6, '\0');
        // The FF is the high byte of the link's 32-bit word in either byte order, hence byte 0 or
        // byte 3. The page count follows in the next two bytes.
        link[bigEndian ? 0 : 3] = '\xFF';
        f.put(h, link);
        bigEndian ? f.be16(h + 4, 2) : f.le16(h + 4, 2);
        h += 2048;
    }
    put32(h, endLink);
    // Only measured files choose the tail by page number: up to 400 the short one, above 6000 the
    // long one, the middle one between. Size counts from the start of the end link, not from its
    // end.
    const std::uint64_t tail = !measured ? 512000 : last <= 400 ? 102400 : last > 6000 ? 1536000 : 512000;
    size = h + tail;
    return withTail(f, size);
}

QByteArray freeHand(const QByteArray& magic, std::uint32_t field, const QByteArray& marker, std::uint64_t markerAt,
                    std::uint64_t length)
{
    File f(length);
    f.put(0, magic).be32(8, field);
    if (!marker.isEmpty())
        f.put(markerAt, marker);
    // A marker that reaches past `length` extends the result. Otherwise the cut undoes growth
    // caused by the header fields: with length 10 and no marker, the field at 8 makes 12 bytes and
    // 10 are returned.
    return f.bytes().left(static_cast<qsizetype>(std::max<std::uint64_t>(length, markerAt + marker.size())));
}

// With the header at 128, the offset field, record length and AG tag all move by 128 as well (88
// to 216, 103 to 231, 107 to 235). The sizes are 1616 and 2167. Leaving out the tag does not
// change the size.
QByteArray freeHandOther(bool at128, bool withAg, std::uint64_t& size)
{
    const QByteArray magic = hex("1C 01 00 00 02 00 04 1C");
    File f(512);
    const std::uint32_t fOffset = 1000;
    if (at128) {
        f.put(128, magic).be32(216, fOffset);
        f.be32(fOffset + 231, 500);
        if (withAg)
            f.put(fOffset + 235, "AG");
        size = fOffset + 667 + 500;
    } else {
        f.put(0, magic).be32(88, fOffset);
        f.be32(fOffset + 103, 500);
        if (withAg)
            f.put(fOffset + 107, "AG");
        size = fOffset + 116 + 500;
    }
    return withTail(f, size);
}

// The packet starts at 53284, and its opening marker takes 53 bytes and its end marker 19, so
// `packetEnd` must be at least 53356 to keep them apart. The page numbers stay little-endian in
// both variants; only the packet length follows the flag.
QByteArray inDesign(bool littleEndian, std::uint64_t packetEnd, bool endMarker, std::uint64_t& size)
{
    File f(40960);
    f.put(0, hex("06 06 ED F5 D8 1D 46 E5 BD 31 EF E7 FE 74 B7 1D"));
    f.put(16, "DOCUMENT");
    f.put(24, QByteArray(1, littleEndian ? '\x01' : '\x02'));
    // Page numbers of the two master pages; the largest is 10.
    f.le32(32768 + 128, 4).le32(32768 + 132, 10).le32(36864 + 400, 7);
    // The packet stands at 11 x 4096 + 36 + 2 x 4096.
    const std::uint64_t packet = 11 * 4096 + 36 + 2 * 4096;
    const std::uint32_t length = static_cast<std::uint32_t>(packetEnd - packet);
    littleEndian ? f.le32(packet - 4, length) : f.be32(packet - 4, length);
    f.put(packet, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    if (endMarker)
        f.put(packetEnd - 19, "<?xpacket end=\"w\"?>");
    // Rounds up to a whole page: a packet ending at 54000 gives 57344, and an end already on a
    // page boundary stays. The padding is zeros, not the tail fill.
    size = (packetEnd + 4095) / 4096 * 4096;
    QByteArray out = f.bytes();
    out.resize(static_cast<qsizetype>(size), '\0');
    return out;
}

// A chunk's data begins after its tag and length, so DSET leads to 8 + 8 + 20 = 36. The end is
// 188, well inside the 512 bytes of the File, so zeros follow it and no tail is added.
QByteArray clarisWorks(std::uint64_t& size)
{
    File f(512);
    f.put(0, hex("06 07 E1 00 42 4F 42 4F"));
    f.put(8, "DSET").be32(12, 20);       // to 36
    f.put(36, "HDNI").be32(40, 10);      // to 54
    f.put(54, hex("01 02 03 04 05 06")); // six bytes of data
    // A chunk's length (116, less 100) stands before its tag: the walk
    // moves to 64 - 4 + 16 = 76 while the length counted reaches 80.
    f.be32(60, 116).put(64, "CHNK");
    f.put(76, "ETBL").be32(80, 100);
    size = 80 + 100 + 8;
    return withTail(f, size);
}

QByteArray clarisWorksNoEnd(std::uint32_t chunkLength)
{
    File f(512);
    f.put(0, hex("06 07 E1 00 42 4F 42 4F"));
    f.be32(8, chunkLength).put(12, "CHNK");
    return f.bytes();
}

// The word at 0 is big-endian in both variants, so the byte order shows only from the record at
// 100. Records step by their length: 100 + 2000 = 2100, then 2100 + 84 = 2184, where the zero
// length stops the walk and is not counted.
QByteArray miniCad(bool bigEndian, bool firstMarker, std::uint64_t& size)
{
    File f(4096);
    const QByteArray first = hex("00 00 07 D0");   // 2000 as a big-endian length
    f.put(0, first).put(14, "VW");
    if (bigEndian) {
        f.put(100, first).put(104, firstMarker ? hex("05 79 2C A4") : hex("01 02 03 04"));
        f.be32(2100, 84);   // lengths 78 and 84 need no marker
        f.be32(2184, 0);
    } else {
        f.put(100, hex("D0 07 00 00")).put(104, firstMarker ? hex("A4 2C 79 05") : hex("01 02 03 04"));
        f.le32(2100, 84).put(2104, hex("00 00 00 00"));
        f.le32(2184, 0);
    }
    size = firstMarker ? 2184 : 0;
    return f.bytes();
}

// `length` should be at least 88, the end of its own field; a shorter value makes a file longer
// than it states.
QByteArray vectorWorks(std::uint32_t length)
{
    File f(length);
    f.put(0, hex("00 00 08 58 00 00 00 00")).put(58, "VectorWorks").be32(84, length);
    return f.bytes();
}

// The count and its flag byte five bytes on are written together or not at all. The result is
// 10240 bytes whatever the count says.
QByteArray fileMaker(int version, std::uint32_t blocks)
{
    File f(10240);
    f.put(0, hex("00 01 00 00 00 02 00 01 00 05 00 02 00 02 C0"));
    f.put(542, QByteArray("Pro ") + QByteArray::number(version) + ".0");
    if (version == 7) {
        if (blocks) {
            f.be32(4104, blocks);
            f.put(4109, hex("01"));
        }
    } else if (blocks) {
        f.be32(2054, blocks);
        f.put(2059, hex("01"));
    }
    return f.bytes();
}

// A length covers its whole record and is stored two bytes in. Lengths 100 and 50 give records at
// 512 and 612 and the end mark at 662, which is also the size. The byte at 512 is both the order
// flag and the start of the first record.
QByteArray finale(bool bigEndian, const std::uint32_t* lengths, int count, std::uint64_t& size)
{
    File f(1024);
    f.put(0, "ENIGMA BINARY FILE");
    f.put(512, QByteArray(1, bigEndian ? '\0' : '\x01'));
    std::uint64_t e = 512;
    for (int i = 0; i < count; ++i) {
        bigEndian ? f.be32(e + 2, lengths[i]) : f.le32(e + 2, lengths[i]);
        e += lengths[i];
        if (lengths[i] == 0)
            break;
        // The last record gets no follow-on tag, since the end mark goes there.
        if (i + 1 < count)
            f.put(e, hex(bigEndian ? "01 01" : "01 01"));
    }
    f.put(e, hex(bigEndian ? "00 12" : "13 00"));
    size = e;
    // Keeps at least eight bytes from the start of the end mark, so a reader can take a whole
    // record header there.
    QByteArray out = f.bytes();
    if (static_cast<std::uint64_t>(out.size()) < e + 8)
        out.resize(static_cast<qsizetype>(e + 8), '\0');
    return out;
}

QByteArray encore(bool withOmsd, bool firstTagKnown, std::uint64_t& size)
{
    File f(1024);
    f.put(0, "SCO5");
    if (!firstTagKnown) {
        f.put(470, "ZZZZ");
        size = 470;
        return f.bytes();
    }
    f.put(470, "TITL").be32(474, 20);   // to 498
    // A MEAS chunk runs 58 bytes beyond its length field's position plus its length: 502 + 10 + 58
    // = 570. The unknown tag ZZZZ then stops the walk and is not counted.
    f.put(498, "MEAS").be32(502, 10);   // to 570
    std::uint64_t e = 570;
    if (withOmsd) {
        f.put(570, "OMSD").be32(574, 4);   // to 582, MEAS 10 bytes on
        f.put(592, "MEAS").be32(596, 6);   // 596 + 6 + 58
        e = 660;
    }
    f.put(e, "ZZZZ");
    size = e;
    return f.bytes();
}

QByteArray lotusNotes(std::uint32_t length)
{
    File f(length);
    f.put(0, hex("1A 00 00 04 00 00 2B 00")).le32(87, length);
    return f.bytes();
}

// With m = 1 and w = 2 the marks stand at 256, 512, 1024 and 1280, and size is 1280 + 512 = 1792.
// With m = 0 the second mark falls on 256 and replaces the first.
QByteArray proTools(std::uint16_t m, std::uint16_t w, std::uint64_t& size)
{
    File f(8192);
    f.put(0, hex("03 30 30 31")).put(17, hex("00 01"));
    f.be16(256, m);
    const std::uint64_t second = 256 + 256ull * m;
    if (second + 2 <= 8192)
        f.be16(second, w);
    // B = second + 256 w: first the mark m (a step of 256 m), then v (a step
    // of 256 w), then a block with neither.
    const std::uint64_t b = second + 256ull * w;
    // Marks that would pass the 8192 bytes are not written, while size still follows the
    // arithmetic and may exceed the file.
    if (b + 2 <= 8192 && m != 0) {
        f.be16(b, m);
        const std::uint64_t c = b + 256ull * m;
        if (c + 2 <= 8192)
            f.be16(c, w);
        size = c + 256ull * w;
    } else {
        size = b;
    }
    return f.bytes();
}

QByteArray quickBooksBackup(const QByteArray& path, bool marker, std::uint64_t& size)
{
    File f(512);
    f.put(0, hex("45 86 00 00 06 00")).le32(55, 10000);
    f.put(71, path + QByteArray(1, '\0'));
    if (marker)
        f.put(71 + path.size() + 1, hex("00 45 86 04 00 04 00 01"));
    // The stored length excludes the header, the path with its zero byte, and 13 bytes more. A
    // nine-character path gives 10000 + 71 + 10 + 13 = 10094, with or without the marker.
    size = 10000 + 71 + (path.size() + 1) + 13;
    return withTail(f, size);
}

QByteArray quickBooksCompany(const QByteArray& name, std::uint64_t& size)
{
    File f(8192);
    f.put(3, hex("00 56 00 00 00 01 00 00")).le32(52, 20);
    f.put(7313, name);
    // One page more than the 20 stored at 52.
    size = 21 * 1024;
    return withTail(f, size);
}

QByteArray quickBooksData(std::uint64_t& size)
{
    File f(512);
    f.put(20, hex("5E BA 7A DA")).le32(28, 3);
    size = 3 * 4096;
    return withTail(f, size);
}

// The FORM length leaves out the tag and itself, hence the 8 bytes added. It must be at least 4 to
// cover RPS2.
QByteArray rps(std::uint32_t formLength)
{
    File f(formLength + 8);
    f.put(0, "FORM").be32(4, formLength).put(8, "RPS2");
    return f.bytes();
}

} // namespace appbuild
