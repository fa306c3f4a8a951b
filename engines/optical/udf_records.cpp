/*
 * Decodes raw UDF bytes into plain values without reading the disc or keeping state between calls.
 * A caller hands over bytes it has already read and gets a filled value, or an empty or sentinel
 * result when they don't qualify. The parsers chain: a file entry's icbFlags and its allocation
 * area feed parseAllocDescs, and a directory buffer is walked by calling parseFileId at offsets
 * that advance by the length it returned. DecodeOstaName and udfTime take bare pointers, so their
 * callers must guarantee the bytes are there.
 */
#include "engines/optical/udf_records.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace udf {

using iso::le16;
using iso::le32;

namespace {

// The second test subtracts instead of adding, so a huge length from the disc cannot wrap around:
// for size 100, offset 90 and 20 bytes it compares 20 with 10 and fails.
bool fits(std::span<const std::uint8_t> d, std::size_t offset, std::size_t bytes)
{
    return offset <= d.size() && bytes <= d.size() - offset;
}

bool sameIdentifier(const std::uint8_t* at, const char* text)
{
    // 23 bytes, the terminating zero included.
    return std::memcmp(at, text, std::strlen(text) + 1) == 0;
}

} // namespace

std::uint16_t tagId(std::span<const std::uint8_t> d)
{
    // 0xFFFF equals none of the Tag values, so a span too short for the 16-byte tag fails a
    // caller's tag comparison without a separate size check.
    return d.size() >= 16 ? le16(d.data()) : 0xFFFF;
}

std::uint32_t tagLocation(std::span<const std::uint8_t> d)
{
    return d.size() >= 16 ? le32(d.data() + 12) : 0xFFFFFFFFu;
}

// The tag is not examined here, and a short sector gives all zeros, so the caller has to identify
// the anchor itself. Lengths and locations are returned as recorded, not checked against the disc.
Anchor parseAnchor(std::span<const std::uint8_t> s)
{
    Anchor a;
    if (s.size() < 32)
        return a;
    a.mainLength = le32(s.data() + 16);
    a.mainLocation = le32(s.data() + 20);
    a.reserveLength = le32(s.data() + 24);
    a.reserveLocation = le32(s.data() + 28);
    return a;
}

bool LogicalVolume::anyKind(MapKind k) const
{
    return firstOf(k) != nullptr;
}

// The result points into `maps` and dangles once that vector changes or the volume is destroyed.
const PartitionMap* LogicalVolume::firstOf(MapKind k) const
{
    for (const auto& m : maps)
        if (m.kind == k)
            return &m;
    return nullptr;
}

std::optional<LogicalVolume> parseLogicalVolume(std::span<const std::uint8_t> s)
{
    if (s.size() < 440 || tagId(s) != kTagLogicalVolume)
        return std::nullopt;
    LogicalVolume v;
    // The identifier is a 128-byte field whose last byte, at 84 + 127, counts the used bytes. The
    // cap of 127 keeps that count byte out of the text.
    DecodeOstaName(v.identifier, s.data() + 84, std::min<std::size_t>(s[84 + 127], 127));
    v.revisionMinor = s[240];
    v.revisionMajor = s[241];
    v.fsdBlock = le32(s.data() + 252);
    v.fsdPartition = le16(s.data() + 256);
    // Both the recorded table length and the map count are disc data: a length of 5000 is cut to
    // 2048 - 440 = 1608, then to what the span holds.
    const std::uint32_t tableLength = std::min<std::uint32_t>(le32(s.data() + 264), kBlock - 440);
    const std::uint32_t count = std::min<std::uint32_t>(le32(s.data() + 268), 64);
    const std::span<const std::uint8_t> table = s.subspan(440, std::min<std::size_t>(tableLength, s.size() - 440));
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count && fits(table, at, 2); ++i) {
        const std::uint8_t type = table[at];
        const std::uint8_t length = table[at + 1];
        // A length below 2 cannot cover the type and length bytes, and 0 would leave `at` on the
        // same map. Parsing stops here but keeps the maps already found.
        if (length < 2 || !fits(table, at, length))
            break;
        PartitionMap m;
        const std::uint8_t* p = table.data() + at;
        if (type == 2 && length > 30) {
            if (sameIdentifier(p + 5, "*UDF Virtual Partition")) {
                m.kind = MapKind::Virtual;
            } else if (sameIdentifier(p + 5, "*UDF Sparable Partition") && length >= 48) {
                m.kind = MapKind::Sparable;
                m.packetLength = le16(p + 40);
                const std::uint8_t tables = p[42];
                m.sparingTableBytes = le32(p + 44);
                // The count byte is limited by the map's own length: a count of 200 in a 64-byte
                // map yields 4 locations, since 48 + 4 * 4 = 64.
                for (std::uint32_t k = 0; k < tables && 48 + 4 * (k + 1) <= length; ++k)
                    m.sparingTables.push_back(le32(p + 48 + 4 * k));
            } else if (sameIdentifier(p + 5, "*UDF Metadata Partition") && length >= 44) {
                m.kind = MapKind::Metadata;
                m.metadataFileLocation = le32(p + 40);
            }
        }
        // A map that was not recognised is still added, as Physical, because partition references
        // are positions in this list and dropping one would shift those after it.
        v.maps.push_back(std::move(m));
        at += length;
    }
    return v;
}

QString versionText(std::uint8_t major, std::uint8_t minor)
{
    return minor < 10 ? QString::asprintf("%x.0%x", major, minor) : QString::asprintf("%x.%x", major, minor);
}

void DecodeOstaName(QString& dest, const std::uint8_t* bytes, std::size_t n)
{
    dest.clear();
    if (n == 0)
        return;
    if (bytes[0] == 16) {
        // `n` includes the compression id, so units start at 1. With n = 6, two units are read and
        // the odd last byte is ignored.
        for (std::size_t i = 1; i + 1 < n; i += 2) {
            const char16_t u = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
            if (u == 0)
                break;
            dest.append(QChar(u));
        }
    } else if (bytes[0] == 8) {
        for (std::size_t i = 1; i < n && bytes[i] != 0; ++i)
            dest.append(QChar(bytes[i]));
    }
}

QString decodeDString(std::span<const std::uint8_t> field)
{
    QString out;
    if (field.size() < 2)
        return out;
    // The length byte itself is excluded: a value of 200 in a 32-byte field is cut to 31.
    const std::size_t used = std::min<std::size_t>(field.back(), field.size() - 1);
    DecodeOstaName(out, field.data(), used);
    return out;
}

std::uint32_t descriptorSize(std::uint16_t icbFlags)
{
    switch (icbFlags & 3) {
    case 0: return 8;
    case 1: return 16;
    case 2: return 20;
    default: return 0;
    }
}

std::vector<AllocDesc> parseAllocDescs(std::span<const std::uint8_t> area, std::uint16_t icbFlags,
                                       std::size_t maxCount)
{
    std::vector<AllocDesc> out;
    const std::uint32_t size = descriptorSize(icbFlags);
    if (size == 0)
        return out;
    // An incomplete descriptor at the end is dropped: 20 bytes of short descriptors give two.
    // Zero-length descriptors are kept, so the caller decides whether one ends the list.
    for (std::size_t at = 0; at + size <= area.size() && out.size() < maxCount; at += size) {
        const std::uint8_t* p = area.data() + at;
        AllocDesc d;
        d.lengthWord = le32(p);
        // An extended descriptor has two more length words before its position, so its block lies
        // at 12 and its partition at 16, against 4 and 8 in a long one.
        if ((icbFlags & 3) == 2) {
            d.position = le32(p + 12);
            d.partition = le16(p + 16);
            d.hasPartition = true;
        } else {
            d.position = le32(p + 4);
            if ((icbFlags & 3) == 1) {
                d.partition = le16(p + 8);
                d.hasPartition = true;
            }
        }
        out.push_back(d);
    }
    return out;
}

std::optional<FileEntry> parseFileEntry(std::span<const std::uint8_t> s)
{
    if (s.size() < kBlock)
        return std::nullopt;
    FileEntry e;
    e.tag = tagId(s);
    std::uint32_t lengths = 0, modified = 0;
    if (e.tag == kTagFileEntry) {
        e.header = 176;
        lengths = 168;
        modified = 84;
    } else if (e.tag == kTagExtendedFileEntry) {
        e.header = 216;
        lengths = 208;
        modified = 92;
    } else {
        return std::nullopt;
    }
    e.location = tagLocation(s);
    e.fileType = s[27];
    e.icbFlags = le16(s.data() + 34);
    e.informationLength = std::uint64_t{le32(s.data() + 56)} | (std::uint64_t{le32(s.data() + 60)} << 32);
    std::memcpy(e.modified.data(), s.data() + modified, 12);
    e.lEa = le32(s.data() + lengths);
    e.lAd = le32(s.data() + lengths + 4);
    // Extended attributes and allocation area share the rest of the block.
    const std::uint32_t room = kBlock - e.header;
    // lEa is tested first so that room - lEa cannot wrap. With a 176-byte header room is 1872, so
    // lEa 1800 leaves 72 and an lAd of 100 is refused. FileEntry::area relies on this check.
    if (e.lEa > room || e.lAd > room - e.lEa)
        return std::nullopt;
    return e;
}

bool descriptorCrcMatches(std::span<const std::uint8_t> data, std::size_t offset)
{
    if (!fits(data, offset, 16))
        return false;
    const std::uint8_t* p = data.data() + offset;
    const std::uint16_t length = le16(p + 10);
    // A descriptor that runs past `data` counts as a mismatch, just like one without a CRC.
    if (length == 0 || !fits(data, offset + 16, length))
        return false;
    // CRC-ITU-T: x^16 + x^12 + x^5 + 1, starting from 0.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte enters at the top and is shifted out bit by bit. A single byte 0x01 starts as
        // 0x0100, reaches 0x8000 after seven shifts and becomes 0x1021 on the eighth.
        crc = static_cast<std::uint16_t>(crc ^ (p[16 + i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc == le16(p + 8);
}

std::uint32_t fileIdLength(std::span<const std::uint8_t> data, std::size_t offset)
{
    if (!fits(data, offset, kFidHeader))
        return 0;
    const std::uint8_t* p = data.data() + offset;
    if (le16(p) != kTagFileId)
        return 0;
    const std::uint32_t raw = kFidHeader + le16(p + 36) + p[19];
    // Descriptors are padded to a multiple of 4: an 11-byte identifier without implementation use
    // gives 38 + 11 = 49, rounded up to 52. The result may exceed the bytes present, which tells a
    // caller how many it needs.
    const std::uint32_t length = (raw + 3) & ~3u;
    return length <= kBlock ? length : 0;
}

std::optional<FileId> parseFileId(std::span<const std::uint8_t> data, std::size_t offset)
{
    const std::uint32_t length = fileIdLength(data, offset);
    if (length == 0 || !fits(data, offset, length))
        return std::nullopt;
    const std::uint8_t* p = data.data() + offset;
    FileId f;
    f.tagLocation = le32(p + 12);
    f.characteristics = p[18];
    f.lFi = p[19];
    // The top two bits of the word hold the extent type and are masked off.
    f.icbLength = le32(p + 20) & 0x3FFFFFFFu;
    f.icbBlock = le32(p + 24);
    f.icbPartition = le16(p + 28);
    f.lIu = le16(p + 36);
    f.length = length;
    // This is a view into `data`, not a copy, so the buffer must outlive the FileId. It starts
    // after the implementation use.
    f.identifier = data.subspan(offset + kFidHeader + f.lIu, f.lFi);
    return f;
}

bool looksLikeVat2(std::span<const std::uint8_t> d)
{
    // The sum is formed in 32 bits, so a large implementation-use length cannot wrap to a small
    // header length and match by accident.
    return d.size() >= 4 && le16(d.data()) == std::uint32_t{le16(d.data() + 2)} + 152;
}

std::optional<std::vector<std::uint32_t>> parseVat(std::span<const std::uint8_t> d, std::uint64_t informationLength,
                                                   bool v150)
{
    if (informationLength > d.size())
        return std::nullopt;   // the table would run past what was read
    std::size_t first = 0, bytes = 0;
    if (v150) {
        if (informationLength < 36)
            return std::nullopt;
        // A 1.50 table has its entries first and a 36-byte trailer last, whose identifier follows
        // one flag byte. A length of 236 puts the trailer at 200 and leaves 50 entries.
        const std::size_t trailer = static_cast<std::size_t>(informationLength) - 36;
        if (!sameIdentifier(d.data() + trailer + 1, "*UDF Virtual Alloc Tbl"))
            return std::nullopt;
        bytes = trailer;
    } else {
        if (!looksLikeVat2(d))
            return std::nullopt;
        first = le16(d.data());
        // Without this test the subtraction below would wrap for a header longer than the table.
        if (first > informationLength)
            return std::nullopt;
        bytes = static_cast<std::size_t>(informationLength) - first;
    }
    std::vector<std::uint32_t> entries(bytes / 4);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = le32(d.data() + first + 4 * i);
    return entries;
}

std::optional<std::map<std::uint32_t, std::uint32_t>> parseSparingTable(std::span<const std::uint8_t> d)
{
    if (d.size() < 56 || !sameIdentifier(d.data() + 17, "*UDF Sparing Table"))
        return std::nullopt;
    // The recorded count is cut to the 8-byte entries that fit after the 56-byte header.
    const std::size_t count = std::min<std::size_t>(le16(d.data() + 48), (d.size() - 56) / 8);
    std::map<std::uint32_t, std::uint32_t> map;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t original = le32(d.data() + 56 + 8 * i);
        if (original >= 0xFFFFFFF0u)
            continue;   // available or defective
        // If an original packet occurs twice, the later entry wins.
        map[original] = le32(d.data() + 60 + 8 * i);
    }
    return map;
}

iso::OpticalTime udfTime(const std::uint8_t* s)
{
    const std::uint16_t typeZone = le16(s);
    const std::int16_t year = static_cast<std::int16_t>(le16(s + 2));
    // Only the date is range-checked, and the day not against its month: timegm carries 31
    // February over into March, and excess hours, minutes or seconds likewise.
    if (year <= 0 || s[4] < 1 || s[4] > 12 || s[5] < 1 || s[5] > 31)
        return {};
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = s[4] - 1;
    t.tm_mday = s[5];
    t.tm_hour = s[6];
    t.tm_min = s[7];
    t.tm_sec = s[8];
    // Type 1 is local time with a 12-bit signed offset from UTC in minutes;
    // -2047 (or any other type) means no offset is known, taken as UTC.
    int offset = typeZone & 0x0FFF;
    // Extends the 12-bit sign: 0xFC4 is 4036, and 4036 - 4096 = -60, one hour behind UTC.
    if (offset & 0x0800)
        offset -= 0x1000;
    if ((typeZone >> 12) != 1 || offset == -2047 || offset < -1440 || offset > 1440)
        offset = 0;
    // timegm reads the fields as UTC, so the offset is subtracted to get the true instant: 14:00
    // at +120 minutes becomes 12:00 UTC.
    return iso::localTimeOf(timegm(&t) - std::time_t{60} * offset);
}

} // namespace udf
