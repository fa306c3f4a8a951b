/*
 * Assembles small video files and parts of them in memory. Work goes from the inside out: a body
 * is finished first, then Box, Chunk or AsfObject puts its type and size in front, since the size
 * follows from the body. The size rules differ: Box counts its own 8-byte header and AsfObject its
 * 24 bytes, while Chunk counts the data alone. The functions share no state; boxes and MOI files
 * get big-endian numbers, RIFF and ASF little-endian ones.
 */
#include "video_builder.h"

#include "core/byte_order.h"

#include <QString>
#include <QUuid>
#include <cstring>

namespace videotest {

namespace {

// f must write no more than n bytes; what it leaves out stays zero.
template <typename Put>
QByteArray put(int n, Put f)
{
    QByteArray out(n, '\0');
    f(reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

} // namespace

QByteArray Be16(std::uint16_t v) { return put(2, [&](std::uint8_t* p) { bytes::putBe16(p, v); }); }
QByteArray Be32(std::uint32_t v) { return put(4, [&](std::uint8_t* p) { bytes::putBe32(p, v); }); }
QByteArray Be64(std::uint64_t v) { return put(8, [&](std::uint8_t* p) { bytes::putBe64(p, v); }); }
QByteArray Le16(std::uint16_t v) { return put(2, [&](std::uint8_t* p) { bytes::putLe16(p, v); }); }
QByteArray Le32(std::uint32_t v) { return put(4, [&](std::uint8_t* p) { bytes::putLe32(p, v); }); }
QByteArray Le64(std::uint64_t v) { return put(8, [&](std::uint8_t* p) { bytes::putLe64(p, v); }); }

QByteArray Box(const char* type, const QByteArray& body)
{
    return Be32(static_cast<std::uint32_t>(8 + body.size())) + QByteArray(type, 4) + body;
}

// The length is written as given; by the format it counts these 16 header bytes as well as the
// body.
QByteArray LargeBoxHeader(const char* type, std::uint64_t length)
{
    return Be32(1) + QByteArray(type, 4) + Be64(length);
}

QByteArray Ftyp(const char* major, std::initializer_list<const char*> compatible)
{
    QByteArray body = QByteArray(major, 4) + Be32(0x200);
    for (const char* c : compatible)
        body += QByteArray(c, 4);
    return Box("ftyp", body);
}

QByteArray Mvhd(std::uint32_t timeScale, std::uint32_t duration)
{
    return Box("mvhd", QByteArray(12, '\0') + Be32(timeScale) + Be32(duration) + QByteArray(80, '\0'));
}

QByteArray CndaAtom(const QByteArray& model, const QByteArray& dateTime, bool bigEndian)
{
    const auto u16 = [&](std::uint16_t v) { return bigEndian ? Be16(v) : Le16(v); };
    const auto u32 = [&](std::uint32_t v) { return bigEndian ? Be32(v) : Le32(v); };
    const QByteArray make("Canon\0", 6);
    const QByteArray modelZ = model + '\0';
    const QByteArray dateZ = dateTime + '\0';
    // TIFF header (8), IFD: count, three entries, next-IFD offset.
    const std::uint32_t values = 8 + 2 + 3 * 12 + 4;
    QByteArray tiff = QByteArray(bigEndian ? "MM\0*" : "II*\0", 4) + u32(8) + u16(3);
    // Values are stored by offset whatever their size, so a model needs at least 4 characters:
    // TIFF keeps up to 4 bytes in the entry itself.
    const auto entry = [&](std::uint16_t tag, const QByteArray& value, std::uint32_t at) {
        return u16(tag) + u16(2) + u32(static_cast<std::uint32_t>(value.size())) + u32(at);
    };
    // Offsets count from the TIFF header. The values start at 50, right behind the directory: the
    // make takes 6 bytes, so the model is at 56, and a 5-character model with its NUL puts the
    // date at 62.
    const std::uint32_t makeAt = values;
    const std::uint32_t modelAt = makeAt + static_cast<std::uint32_t>(make.size());
    const std::uint32_t dateAt = modelAt + static_cast<std::uint32_t>(modelZ.size());
    tiff += entry(0x010F, make, makeAt) + entry(0x0110, modelZ, modelAt) + entry(0x0132, dateZ, dateAt) + u32(0);
    tiff += make + modelZ + dateZ;
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own 2 bytes but not the marker, and stays big-endian whatever
    // the TIFF's order, as JPEG requires.
    return Box("CNDA", QByteArray("\xFF\xD8\xFF\xE1", 4) + Be16(static_cast<std::uint16_t>(app1.size() + 2)) + app1 +
                           QByteArray("\xFF\xD9", 2));
}

QByteArray TitleAtom(const QByteArray& title)
{
    // The title's length leaves out itself and the language code after it. The sign before nam is
    // the single byte A9, not UTF-8.
    return Box("udta", Box("\xA9nam", Be16(static_cast<std::uint16_t>(title.size())) + Be16(0x55C4) + title));
}

QByteArray Moi(std::uint32_t length, int year, int month, int day, int hour, int minute, int milliseconds,
               bool mismatch)
{
    // At least 256 bytes, so the writes at fixed offsets fit for a short length too.
    QByteArray out(static_cast<qsizetype>(std::max<std::uint32_t>(length, 256)), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    std::memcpy(p, "V6", 2);
    // Needs a length of 2 or more; 300 is stored as 298.
    bytes::putBe32(p + 2, length - 2);
    bytes::putBe16(p + 6, static_cast<std::uint16_t>(year));
    p[8] = static_cast<std::uint8_t>(month);
    p[9] = static_cast<std::uint8_t>(day);
    p[10] = static_cast<std::uint8_t>(hour);
    p[11] = static_cast<std::uint8_t>(minute);
    bytes::putBe16(p + 12, static_cast<std::uint16_t>(milliseconds));
    bytes::putBe16(p + 218, 0x1234);
    bytes::putBe16(p + 230, mismatch ? 0x4321 : 0x1234);
    for (int i = 232; i < out.size(); ++i)
        out[i] = static_cast<char>(i * 13);
    // Keeps at least 232 bytes, so both checks are there even for a short file: a length of 100
    // gives 232 bytes with 98 in the length field.
    return out.left(static_cast<qsizetype>(std::max<std::uint32_t>(length, 232)));
}

QByteArray Chunk(const char* id, const QByteArray& data)
{
    return QByteArray(id, 4) + Le32(static_cast<std::uint32_t>(data.size())) + data;
}

QByteArray Avi(std::uint32_t width, std::uint32_t height, const char* handler, const QByteArray& chunks)
{
    // avih: 56 bytes; width at +32 and height at +36 of its data.
    QByteArray avih(56, '\0');
    avih.replace(32, 4, Le32(width));
    avih.replace(36, 4, Le32(height));
    QByteArray strh(56, '\0');
    strh.replace(0, 4, "vids");
    strh.replace(4, 4, QByteArray(handler, 4));
    const QByteArray strl = Chunk("LIST", QByteArray("strl") + Chunk("strh", strh));
    const QByteArray hdrl = Chunk("LIST", QByteArray("hdrl") + Chunk("avih", avih) + strl);
    const QByteArray body = QByteArray("AVI ") + hdrl + chunks;
    // Counts "AVI " and what follows, not the first 8 bytes: without extra chunks hdrl takes 152
    // bytes, the field says 156 and the file has 164.
    return QByteArray("RIFF") + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

QByteArray AsfGuid(const char* text)
{
    const QUuid id(QString::fromLatin1(text));
    // The first three parts are stored little-endian, the last 8 bytes as in the text:
    // 75B22636-668E-11CF starts as 36 26 B2 75 8E 66 CF 11. Text that is no GUID gives 16 zero
    // bytes.
    return Le32(id.data1) + Le16(id.data2) + Le16(id.data3) +
           QByteArray(reinterpret_cast<const char*>(id.data4), 8);
}

QByteArray AsfObject(const char* guid, const QByteArray& body)
{
    return AsfGuid(guid) + Le64(static_cast<std::uint64_t>(24 + body.size())) + body;
}

QByteArray Asf(int codecs, const QByteArray& title, const QByteArray& author, std::uint32_t dataBytes)
{
    const QByteArray data = AsfObject("75B22636-668E-11CF-A6D9-00AA0062CE6C",
                                      QByteArray(16, '\x11') + Le64(0) + QByteArray("\x01\x01", 2) +
                                          QByteArray(static_cast<qsizetype>(dataBytes), '\x5A'));
    // File properties: file id (16), file size (8), then the remaining fields.
    const auto fileProperties = [&](std::uint64_t fileSize) {
        return AsfObject("8CABDCA1-A947-11CF-8EE4-00C00C205365",
                         QByteArray(16, '\x22') + Le64(fileSize) + QByteArray(56, '\0'));
    };
    // Each entry is 8 bytes: a type and three zero lengths, so no names follow.
    QByteArray codecList = QByteArray(16, '\0') + Le32(static_cast<std::uint32_t>(codecs));
    for (int i = 0; i < codecs; ++i)
        codecList += Le16(i == 0 ? 2 : 1) + Le16(0) + Le16(0) + Le16(0);
    const QByteArray codecObject = AsfObject("86D15240-311D-11D0-A3A4-00A0C90348F6", codecList);
    QByteArray description;
    if (!title.isEmpty() || !author.isEmpty()) {
        // Widens each byte to a little-endian unit, which fits Latin-1 text. "ab" gives 6 bytes
        // with the terminator; an empty text gives none, so its length field is 0.
        const auto utf16 = [](const QByteArray& s) {
            if (s.isEmpty())
                return QByteArray();
            QByteArray out;
            for (char c : s)
                out += QByteArray(1, c) + '\0';
            return out + QByteArray(2, '\0');
        };
        const QByteArray t = utf16(title);
        const QByteArray a = utf16(author);
        // Five lengths come first, then the texts in the same order; the last three are empty.
        description = AsfObject("75B22633-668E-11CF-A6D9-00AA0062CE6C",
                                Le16(static_cast<std::uint16_t>(t.size())) + Le16(static_cast<std::uint16_t>(a.size())) +
                                    Le16(0) + Le16(0) + Le16(0) + t + a);
    }
    // The header's size depends on the file size field's value only, not its
    // length: build it once to learn the total.
    const auto header = [&](std::uint64_t fileSize) {
        const QByteArray children = fileProperties(fileSize) + description + codecObject;
        // Must match the number of children, which lacks the description when both texts are
        // empty.
        const int count = description.isEmpty() ? 2 : 3;
        return AsfObject("75B22630-668E-11CF-A6D9-00AA0062CE6C", Le32(static_cast<std::uint32_t>(count)) +
                                                                     QByteArray("\x01\x02", 2) + children);
    };
    // One codec and no texts make a header of 186 bytes; with 100 data bytes the data object has
    // 150, so the field gets 336.
    const std::uint64_t total = static_cast<std::uint64_t>(header(0).size() + data.size());
    return header(total) + data;
}

} // namespace videotest
