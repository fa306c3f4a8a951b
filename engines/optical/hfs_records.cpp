#include "engines/optical/hfs_records.h"

#include "core/hfs_headers.h"

namespace hfsdisc {

namespace {

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

QChar printable(char16_t u) { return u < 32 ? QChar(u' ') : QChar(u); }

} // namespace

bool IsLeafDescriptor(const std::uint8_t* node)
{
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node);
    return d.isLeaf() && d.numRecords != 0;
}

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
    if (o == 0 && keyLength == 0) {
        out.state = RecordState::Empty;
        return out;
    }
    if (o < hfs::kNodeDescriptorSize)
        return out;
    const std::size_t data = o + keyLength + (keyLength % 2 == 0 ? 2 : 1);
    const auto fits = [&](std::size_t at, std::size_t n) { return at <= nodeSize && n <= nodeSize - at; };
    CatalogRecord r;
    if (plus) {
        if (!fits(o, 8))
            return out;
        r.parentId = be32(node + o + 2);
        const std::uint32_t units = be16(node + o + 6);
        if (units == 0 || units > kMaxNameUnits || !fits(o + 8, std::size_t{units} * 2) || !fits(data, 2))
            return out;
        for (std::uint32_t i = 0; i < units; ++i)
            r.name.append(printable(be16(node + o + 8 + 2 * i)));
        const std::uint16_t type = be16(node + data);
        if (type == kFolderRecord) {
            if (!fits(data, 20))
                return out;
        } else if (type == kFileRecord) {
            if (!fits(data, 168))
                return out;
            r.dataSize = ReadBigEndianU64(node + data + 88);
            for (int e = 0; e < 8; ++e) {
                const std::uint32_t count = be32(node + data + 108 + 8 * e);
                if (count != 0) {
                    r.firstStart = be32(node + data + 104 + 8 * e);
                    r.firstCount = count;
                    break;
                }
            }
        } else {
            return out;
        }
        r.type = static_cast<std::uint8_t>(type);
        r.id = be32(node + data + 8);
        r.createDate = be32(node + data + 12);
        r.modifyDate = be32(node + data + 16);
    } else {
        if (!fits(o, 7))
            return out;
        r.parentId = be32(node + o + 2);
        const std::uint32_t length = node[o + 6];
        if (length == 0 || !fits(o + 7, length) || !fits(data, 2))
            return out;
        // The name's 8-bit text; its ASCII part is the same in Mac Roman.
        for (std::uint32_t i = 0; i < length; ++i)
            r.name.append(printable(QChar::fromLatin1(static_cast<char>(node[o + 7 + i])).unicode()));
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
                if (count != 0) {
                    r.firstStart = be16(node + data + 74 + 4 * e);
                    r.firstCount = count;
                    break;
                }
            }
        } else {
            return out;
        }
        r.type = type;
    }
    out.state = RecordState::Listed;
    out.record = std::move(r);
    return out;
}

} // namespace hfsdisc
