/*
 * Lays out TIFF files in memory, in one byte order chosen when the builder is made. The output
 * starts as an 8-byte header with no first directory; append and appendIfd add blocks at its end
 * and answer their offsets, which the caller puts into later directories or patches into the
 * header with setFirstIfd. AddSubIfds works the other way round: it computes the offsets of its
 * directories first and must then append them in just that order.
 */
#include "tiff_builder.h"

#include "core/byte_order.h"

#include <algorithm>

namespace tiffbuild {

// The value is written as one 32-bit number in the file's byte order, whatever the type, so a
// big-endian SHORT must come shifted into the upper half.
Field Literal(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t v)
{
    Field f;
    f.tag = tag;
    f.type = type;
    f.count = count;
    f.valueIsLiteral = true;
    f.literal = v;
    return f;
}

Builder::Builder(bool bigEndian) : m_big(bigEndian)
{
    // The explicit length keeps the NUL inside the mark. The offset after it stays 0 until
    // setFirstIfd.
    m_out = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    m_out += u32(0);
}

QByteArray Builder::u16(std::uint16_t v) const
{
    QByteArray b(2, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    m_big ? bytes::putBe16(p, v) : bytes::putLe16(p, v);
    return b;
}

QByteArray Builder::u32(std::uint32_t v) const
{
    QByteArray b(4, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    m_big ? bytes::putBe32(p, v) : bytes::putLe32(p, v);
    return b;
}

Field Builder::shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) const
{
    Field f;
    f.tag = tag;
    f.type = 3;
    f.count = static_cast<std::uint32_t>(values.size());
    for (std::uint16_t v : values)
        f.data += u16(v);
    return f;
}

Field Builder::longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) const
{
    Field f;
    f.tag = tag;
    f.type = 4;
    f.count = static_cast<std::uint32_t>(values.size());
    for (std::uint32_t v : values)
        f.data += u32(v);
    return f;
}

Field Builder::ascii(std::uint16_t tag, const QByteArray& text) const
{
    Field f;
    f.tag = tag;
    f.type = 2;
    f.data = text + QByteArray(1, '\0');
    // The count includes the NUL: "abc" makes 4 bytes and stays in the entry, "abcd" makes 5 and
    // goes behind the directory.
    f.count = static_cast<std::uint32_t>(f.data.size());
    return f;
}

std::uint32_t Builder::append(const QByteArray& bytes)
{
    if (m_out.size() % 2)
        m_out += '\0';
    const auto at = static_cast<std::uint32_t>(m_out.size());
    m_out += bytes;
    return at;
}

std::uint32_t Builder::appendIfd(const std::vector<Field>& fields, std::uint32_t next)
{
    if (m_out.size() % 2)
        m_out += '\0';
    const auto at = static_cast<std::uint32_t>(m_out.size());
    // Where the long values start: a directory of 2 entries at offset 8 takes 2 + 24 + 4 bytes, so
    // they begin at 38. The entries need these offsets before the data is written.
    std::uint32_t data = at + 2 + 12 * static_cast<std::uint32_t>(fields.size()) + 4;
    QByteArray dir = u16(static_cast<std::uint16_t>(fields.size()));
    QByteArray tail;
    for (const Field& f : fields) {
        dir += u16(f.tag) + u16(f.type) + u32(f.count);
        if (f.valueIsLiteral) {
            dir += u32(f.literal);
        } else if (f.data.size() > 4) {
            dir += u32(data + static_cast<std::uint32_t>(tail.size()));
            tail += f.data;
            // Keeps the next value at an even offset.
            if (tail.size() % 2)
                tail += '\0';
        } else {
            // Short values sit at the front of the field: a big-endian SHORT 7 becomes 00 07 00
            // 00.
            dir += f.data.leftJustified(4, '\0');
        }
    }
    dir += u32(next);
    m_out += dir + tail;
    return at;
}

void Builder::setFirstIfd(std::uint32_t offset) { putU32(4, offset); }

void Builder::putU32(std::uint32_t at, std::uint32_t v)
{
    if (m_out.size() < static_cast<qsizetype>(at) + 4)
        m_out.resize(at + 4, '\0');
    // Taken after the resize, which may move the data.
    auto* p = reinterpret_cast<std::uint8_t*>(m_out.data()) + at;
    m_big ? bytes::putBe32(p, v) : bytes::putLe32(p, v);
}

void Builder::putU16(std::uint32_t at, std::uint16_t v)
{
    if (m_out.size() < static_cast<qsizetype>(at) + 2)
        m_out.resize(at + 2, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(m_out.data()) + at;
    m_big ? bytes::putBe16(p, v) : bytes::putLe16(p, v);
}

void Builder::padTo(std::uint32_t size)
{
    if (m_out.size() < static_cast<qsizetype>(size))
        m_out.resize(size, '\0');
}

// Needs a TIFF whose first directory lies wholly within the data. previewOffset may be null.
QByteArray AddSubIfds(const QByteArray& tiff, const QByteArray& previewJpeg, std::uint32_t* previewOffset)
{
    const bool big = tiff.startsWith("MM");
    const auto* p = reinterpret_cast<const std::uint8_t*>(tiff.constData());
    const auto rd16 = [&](qsizetype at) { return big ? bytes::be16(p + at) : bytes::le16(p + at); };
    const auto rd32 = [&](qsizetype at) { return big ? bytes::be32(p + at) : bytes::le32(p + at); };
    const std::uint32_t first = rd32(4);
    const std::uint16_t n = rd16(first);
    std::vector<Field> old;
    for (std::uint16_t k = 0; k < n; ++k) {
        const qsizetype e = first + 2 + 12 * k;
        // Copied with the value field as it stands: offsets keep pointing at
        // the data of the original file, which stays in place.
        Field f = Literal(rd16(e), rd16(e + 2), rd32(e + 4), rd32(e + 8));
        old.push_back(f);
    }

    Builder b(big);
    b.append(tiff.mid(8));   // lands at offset 8: the original file unchanged
    const std::uint32_t jpeg = b.append(previewJpeg);
    if (previewOffset)
        *previewOffset = jpeg;

    // The new first directory: the old entries with SubIFDs in tag order.
    // Its size is known before the offsets it names are.
    const std::uint32_t ifd0 = static_cast<std::uint32_t>(b.bytes().size() + b.bytes().size() % 2);
    // One entry more than before, for SubIFDs. Every entry is a literal, so no data follows and
    // the offset array comes directly after: 10 old entries give 2 + 132 + 4 = 138 bytes.
    const std::uint32_t ifd0Bytes = 2 + 12 * (n + 1) + 4;
    const std::uint32_t array = ifd0 + ifd0Bytes;
    const std::uint32_t preview = array + 8;
    // Compression (259) is a SHORT, so its 7 is shifted into the field's first two bytes when
    // big-endian.
    const std::vector<Field> previewFields = {
        Literal(254, 4, 1, 1), Literal(259, 3, 1, big ? 7u << 16 : 7u), Literal(273, 4, 1, jpeg),
        Literal(279, 4, 1, static_cast<std::uint32_t>(previewJpeg.size()))};
    const std::uint32_t raw = preview + 2 + 12 * static_cast<std::uint32_t>(previewFields.size()) + 4;

    std::vector<Field> ifd0Fields = old;
    ifd0Fields.push_back(Literal(330, 4, 2, array));
    // TIFF wants entries in ascending tag order.
    std::stable_sort(ifd0Fields.begin(), ifd0Fields.end(), [](const Field& a, const Field& c) { return a.tag < c.tag; });
    b.appendIfd(ifd0Fields);
    // The raw image's directory is named first though it is written last.
    b.append(b.u32(raw) + b.u32(preview));
    b.appendIfd(previewFields);
    b.appendIfd(old);
    b.setFirstIfd(ifd0);
    return b.bytes();
}

} // namespace tiffbuild
