/*
 * Decodes single leaf records of the catalog and extents-overflow B-trees from raw big-endian node
 * bytes, in the classic HFS layout or the HFS+ one as `plus` says. Both record readers work alike:
 * hfs::RecordOffset places the record, its room in the node is checked, and only then are its
 * fields copied out. The results hold no pointers into the node, and no state is kept between
 * calls, so records can be read in any order. The readers do not call IsLeafDescriptor, so
 * choosing a leaf of the right tree is up to the caller.
 */
#include "engines/optical/hfs_records.h"

#include "core/hfs_headers.h"

namespace hfsdisc {

namespace {

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p)
{
    // The top byte is widened to unsigned before the shift: as a plain int, a value of 0x80 or
    // more would overflow when shifted by 24.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Replaces a control unit instead of dropping it, so a name keeps its length. Surrogates pass
// unchanged, so pairs in HFS+ names survive being appended unit by unit.
QChar printable(char16_t u) { return u < 32 ? QChar(u' ') : QChar(u); }

// Mac Roman 0x80..0xFF.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7,
    0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5,
    0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248,
    0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7,
    0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7,
};

} // namespace

QString MacRomanName(const std::uint8_t* bytes, std::size_t length)
{
    QString name;
    name.reserve(qsizetype(length));
    for (std::size_t i = 0; i < length; ++i)
        name.append(bytes[i] < 0x80 ? printable(bytes[i]) : QChar(kMacRomanHigh[bytes[i] - 0x80]));
    return name;
}

std::optional<ExtentRecord> ReadExtentRecord(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index,
                                             bool plus)
{
    const int offset = hfs::RecordOffset(node, nodeSize, index);
    // The cast keeps the comparison signed, so this one test refuses both a negative offset and
    // one that points into the node descriptor.
    if (offset < int(hfs::kNodeDescriptorSize))
        return std::nullopt;
    const std::size_t o = static_cast<std::size_t>(offset);
    // HFS+: key length 10, then 8 extents of 8 bytes; HFS: key length 7
    // (padded to 8), then 3 extents of 4 bytes.
    const std::size_t need = plus ? 12 + 64 : 8 + 12;
    // Compared by subtraction so that no sum can wrap. In a 512-byte node a classic record (20
    // bytes) may start at 492 at the latest. The whole record is covered here, so the reads below
    // need no further checks.
    if (o > nodeSize || need > nodeSize - o)
        return std::nullopt;
    ExtentRecord r;
    if (plus) {
        // The length leaves out its own two bytes: fork type 1, padding 1, file 4 and start block
        // 4 make 10.
        if (be16(node + o) != 10)
            return std::nullopt;
        r.forkType = node[o + 2];
        r.fileId = be32(node + o + 4);
        r.startBlock = be32(node + o + 8);
        for (int e = 0; e < 8; ++e) {
            const std::uint32_t count = be32(node + o + 16 + 8 * e);
            // The first extent without blocks ends the list, unlike in ReadCatalogRecord, which
            // skips over it and reads on.
            if (count == 0)
                break;
            r.extents.emplace_back(be32(node + o + 12 + 8 * e), count);
        }
    } else {
        if (node[o] != 7)
            return std::nullopt;
        r.forkType = node[o + 1];
        r.fileId = be32(node + o + 2);
        r.startBlock = be16(node + o + 6);
        for (int e = 0; e < 3; ++e) {
            const std::uint16_t count = be16(node + o + 10 + 4 * e);
            if (count == 0)
                break;
            r.extents.emplace_back(be16(node + o + 8 + 4 * e), count);
        }
    }
    return r;
}

bool IsLeafDescriptor(const std::uint8_t* node)
{
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node);
    return d.isLeaf() && d.numRecords != 0;
}

// `out` starts as Skipped without a record, so every bare return reports that. Listed is set only
// once all fields are read, so a half-read record never gets out.
RecordRead ReadCatalogRecord(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index, bool plus)
{
    RecordRead out;
    const int offset = hfs::RecordOffset(node, nodeSize, index);
    if (offset < 0)
        return out;
    const std::size_t o = static_cast<std::size_t>(offset);
    // The key length field itself must lie in the node.
    if (o + 2 > nodeSize)
        return out;
    const std::size_t keyLength = plus ? be16(node + o) : node[o];
    // Must come before the descriptor check below, which would turn this case into Skipped.
    if (o == 0 && keyLength == 0) {
        out.state = RecordState::Empty;
        return out;
    }
    if (o < hfs::kNodeDescriptorSize)
        return out;
    // Record data starts on an even offset after the key. Classic HFS has a one-byte length field
    // and pads: key lengths 10 and 11 both give o + 12. HFS+ has a two-byte field and even key
    // lengths, so 12 (a name of three units) gives o + 14.
    const std::size_t data = o + keyLength + (keyLength % 2 == 0 ? 2 : 1);
    const auto fits = [&](std::size_t at, std::size_t n) { return at <= nodeSize && n <= nodeSize - at; };
    CatalogRecord r;
    if (plus) {
        if (!fits(o, 8))
            return out;
        r.parentId = be32(node + o + 2);
        const std::uint32_t units = be16(node + o + 6);
        // Thread records have an empty name in their key, so they are already skipped here.
        if (units == 0 || units > kMaxNameUnits || !fits(o + 8, std::size_t{units} * 2) || !fits(data, 2))
            return out;
        for (std::uint32_t i = 0; i < units; ++i)
            r.name.append(printable(be16(node + o + 8 + 2 * i)));
        const std::uint16_t type = be16(node + data);
        if (type == kFolderRecord) {
            if (!fits(data, 20))
                return out;
        } else if (type == kFileRecord) {
            // 168 is the end of the eighth data extent (104 + 8 * 8), so the loop below stays
            // inside the node.
            if (!fits(data, 168))
                return out;
            r.dataSize = ReadBigEndianU64(node + data + 88);
            for (int e = 0; e < 8; ++e) {
                const std::uint32_t count = be32(node + data + 108 + 8 * e);
                if (count == 0)
                    continue;
                r.extents.emplace_back(be32(node + data + 104 + 8 * e), count);
            }
        } else {
            return out;
        }
        r.type = static_cast<std::uint8_t>(type);
        // Folder and file records of HFS+ hold the id and dates at the same offsets, so one read
        // serves both. In classic HFS they differ and are read in each branch.
        r.id = be32(node + data + 8);
        r.createDate = be32(node + data + 12);
        r.modifyDate = be32(node + data + 16);
    } else {
        if (!fits(o, 7))
            return out;
        r.parentId = be32(node + o + 2);
        const std::uint32_t length = node[o + 6];
        // No upper limit is needed: a one-byte length cannot exceed kMaxNameUnits.
        if (length == 0 || !fits(o + 7, length) || !fits(data, 2))
            return out;
        r.name = MacRomanName(node + o + 7, length);
        // The type is a single byte here, but two bytes in HFS+.
        const std::uint8_t type = node[data];
        if (type == kFolderRecord) {
            if (!fits(data, 18))
                return out;
            r.id = be32(node + data + 6);
            r.createDate = be32(node + data + 10);
            r.modifyDate = be32(node + data + 14);
        } else if (type == kFileRecord) {
            if (!fits(data, 86))
                return out;
            r.id = be32(node + data + 20);
            r.dataSize = be32(node + data + 26);
            r.createDate = be32(node + data + 44);
            r.modifyDate = be32(node + data + 48);
            for (int e = 0; e < 3; ++e) {
                const std::uint16_t count = be16(node + data + 76 + 4 * e);
                if (count == 0)
                    continue;
                r.extents.emplace_back(be16(node + data + 74 + 4 * e), count);
            }
        } else {
            return out;
        }
        r.type = type;
    }
    // A file without data blocks keeps start and count at 0.
    if (!r.extents.empty()) {
        r.firstStart = r.extents.front().first;
        r.firstCount = r.extents.front().second;
    }
    out.state = RecordState::Listed;
    out.record = std::move(r);
    return out;
}

} // namespace hfsdisc
