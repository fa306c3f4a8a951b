/*
 * Decodes the big-endian keys, extents and child numbers of extents-overflow records from a node
 * already in memory. Each reader passes the whole span it will touch through one shared bounds
 * check before reading, and the format selects field offsets and widths.
 */
#include "engines/hfs/extents_records.h"

#include "core/byte_order.h"

namespace hfs {

namespace {

bool fits(std::size_t nodeSize, int offset, std::size_t bytes)
{
    // The offset is tested first so the subtraction cannot wrap; in a 512-byte node, offset 508
    // leaves 4 bytes, so an 8-byte key is refused.
    return offset >= 0 && static_cast<std::size_t>(offset) <= nodeSize && bytes <= nodeSize - static_cast<std::size_t>(offset);
}

} // namespace

std::uint32_t RecordFileId(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format)
{
    // The ID follows the key length and fork type: two single bytes in classic, a 16-bit length,
    // fork byte and pad byte in HFS+.
    const std::size_t at = format.classic ? 2 : 4;
    if (!fits(nodeSize, offset, at + 4))
        return 0;
    return bytes::be32(node + offset + at);
}

ExtentKey ReadExtentKey(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format)
{
    ExtentKey key;
    // The key returned here keeps present false, so sameFork matches nothing.
    if (!fits(nodeSize, offset, format.keyBytes()))
        return key;
    const std::uint8_t* p = node + offset;
    key.present = true;
    if (format.classic) {
        key.forkType = p[1];
        key.fileId = bytes::be32(p + 2);
        key.startBlock = bytes::be16(p + 6);
    } else {
        key.forkType = p[2];
        key.fileId = bytes::be32(p + 4);
        key.startBlock = bytes::be32(p + 8);
    }
    return key;
}

bool ReadLeafExtents(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format, BlockExtent* out)
{
    // Covers key and all descriptors (12 + 8 x 8 = 76 bytes, classic 8 + 3 x 4 = 20), so on
    // failure out is left untouched.
    if (!fits(nodeSize, offset, format.leafRecordBytes()))
        return false;
    const std::uint8_t* p = node + offset + format.keyBytes();
    for (int i = 0; i < format.extentsPerRecord(); ++i) {
        if (format.classic) {
            out[i].startBlock = bytes::be16(p + 4 * i);
            out[i].blockCount = bytes::be16(p + 4 * i + 2);
        } else {
            out[i].startBlock = bytes::be32(p + 8 * i);
            out[i].blockCount = bytes::be32(p + 8 * i + 4);
        }
    }
    return true;
}

bool ReadIndexChild(const std::uint8_t* node, std::size_t nodeSize, int offset, ExtentsFormat format,
                    std::uint32_t& child)
{
    if (!fits(nodeSize, offset, format.keyBytes() + 4))
        return false;
    child = bytes::be32(node + offset + format.keyBytes());
    return true;
}

} // namespace hfs
