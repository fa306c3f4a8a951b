#include "engines/hfs/deep_blocks.h"

#include <algorithm>
#include <unordered_map>

namespace hfs {

namespace {

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

constexpr std::uint32_t kDescriptorBytes = 14;
constexpr std::uint16_t kLeafKind = 0xFF01;
constexpr std::uint32_t kExtentsRecordBytes = 76;
constexpr std::uint16_t kExtentsKeyLength = 10;
constexpr std::uint32_t kMinCatalogRecord = 18;

// The offset table of a leaf: n + 1 entries, slot j at nodeSize - 2 - 2j.
// The caller has checked that the table lies behind the descriptor.
std::uint32_t tableOffset(const std::uint8_t* node, std::uint32_t nodeSize, std::uint32_t j)
{
    return be16(node + nodeSize - 2 - 2 * j);
}

// The descriptor checks both leaf checks share: a leaf at height 1, the
// reserved byte clear, and 1..limit records where the limit is what the
// node can hold of records at least `recordBytes` long.
bool leafDescriptor(const std::uint8_t* node, std::uint32_t nodeSize, std::uint32_t recordBytes, std::uint32_t& n)
{
    if (be16(node + 8) != kLeafKind || be16(node + 12) != 0)
        return false;
    n = be16(node + 10);
    if (n == 0 || static_cast<std::uint64_t>(nodeSize) < 2ull * n + 16)
        return false;
    return n <= (nodeSize - 2 * n - 16) / recordBytes;
}

// Every offset even, ascending, each record `minLength`..`maxLength` long,
// and the last record ending before the table (the others leaving room for
// at least one more record of `minLength`).
bool offsetsPlausible(const std::uint8_t* node, std::uint32_t nodeSize, std::uint32_t n, std::uint32_t minLength,
                      std::uint32_t maxLength)
{
    for (std::uint32_t j = 0; j <= n; ++j) {
        if (tableOffset(node, nodeSize, j) % 2 != 0)
            return false;
    }
    const std::uint32_t tableStart = nodeSize - 2 * n;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t here = tableOffset(node, nodeSize, j);
        const std::uint32_t next = tableOffset(node, nodeSize, j + 1);
        if (next <= here)
            return false;
        const std::uint32_t length = next - here;
        if (length < minLength || length > maxLength)
            return false;
        const std::uint32_t limit = j + 1 == n ? tableStart - 2 : tableStart - 2 - minLength;
        if (next > limit)
            return false;
    }
    return true;
}

} // namespace

// ---- the bit scan -------------------------------------------------------------------------------

void FreeBitScan::append(std::uint64_t endBit)
{
    if (endBit <= m_runStart)
        return;
    m_out.push_back({m_runStart * m_sectorsPerBlock + m_base, endBit * m_sectorsPerBlock + m_base});
}

void FreeBitScan::gap(std::uint64_t bitNumber)
{
    if (m_runOpen && !m_ended)
        append(bitNumber);
    m_runOpen = false;
}

bool FreeBitScan::feedBit(bool inUse, std::uint64_t bitNumber)
{
    if (m_ended)
        return true;
    if (!inUse) {
        if (!m_runOpen) {
            m_runStart = bitNumber;
            m_runOpen = true;
        }
        ++m_freeBits;
    } else if (m_runOpen) {
        append(bitNumber);
        m_runOpen = false;
    }
    ++m_bitsSeen;
    if (m_freeBits == m_freeBlocks || m_bitsSeen == m_totalBlocks) {
        // The block of this bit is not part of the last run.
        if (m_runOpen)
            append(bitNumber);
        m_runOpen = false;
        m_ended = true;
    }
    return m_ended;
}

bool FreeBitScan::feedBytes(const std::uint8_t* bytes, std::size_t count, std::uint64_t firstBit,
                            const std::function<bool()>& stop)
{
    for (std::size_t i = 0; i < count && !m_ended; ++i) {
        if (stop && stop())
            return true;
        for (int bit = 0; bit < 8; ++bit) {
            if (feedBit((bytes[i] >> (7 - bit)) & 1, firstBit + 8 * i + static_cast<std::uint64_t>(bit)))
                break;
        }
    }
    return m_ended;
}

// ---- the leaf checks -------------------------------------------------------------------------

bool CheckExtentsNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint64_t volumeBlocks,
                      std::uint32_t& backLink, std::uint32_t& forwardLink)
{
    if (!node || nodeSize < kDescriptorBytes)
        return false;
    forwardLink = be32(node);
    backLink = be32(node + 4);
    std::uint32_t n = 0;
    if (!leafDescriptor(node, nodeSize, kExtentsRecordBytes, n))
        return false;
    if (!offsetsPlausible(node, nodeSize, n, kExtentsRecordBytes, kExtentsRecordBytes))
        return false;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t o = tableOffset(node, nodeSize, j);
        if (static_cast<std::uint64_t>(o) + kExtentsRecordBytes > nodeSize || be16(node + o) != kExtentsKeyLength)
            return false;
        for (int d = 0; d < 8; ++d) {
            const std::uint8_t* e = node + o + 12 + 8 * d;
            if (be32(e + 4) > volumeBlocks && be32(e) > volumeBlocks)
                return false;
        }
    }
    return true;
}

bool CheckCatalogNode(const std::uint8_t* node, std::uint32_t nodeSize, std::uint8_t& kind)
{
    kind = kCatalogKindUndecided;
    if (!node || nodeSize < kDescriptorBytes)
        return false;
    std::uint32_t n = 0;
    if (!leafDescriptor(node, nodeSize, kMinCatalogRecord, n))
        return false;
    if (!offsetsPlausible(node, nodeSize, n, kMinCatalogRecord, kMaxCatalogLeafRecord))
        return false;
    const bool classicSize = nodeSize == 512;
    std::uint32_t plusLike = 0, classicLike = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t o = tableOffset(node, nodeSize, j);
        if (o + 8 > nodeSize)
            return false;
        const bool plus = be16(node + o + 6) <= 255;
        const bool classic = node[o + 6] <= 30 && node[o + 1] == 0 && classicSize;
        if (!plus && !classic)
            return false;
        plusLike += plus;
        classicLike += classic;
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t o = tableOffset(node, nodeSize, j);
        // HFS+: u16 key length, u16 record type after the key; a thread
        // record's name length 8 bytes into the data.
        bool plusView = false;
        const std::uint64_t plusData = o + 2 + be16(node + o);
        if (plusData + 2 <= nodeSize) {
            const std::uint16_t type = be16(node + plusData);
            if (type == 3 || type == 4)
                plusView = plusData + 10 <= nodeSize && be16(node + plusData + 8) <= 255;
            else
                plusView = true;
        }
        // Classic: u8 key length, data at the next even offset, the type
        // in its first byte; a thread record's name length 14 bytes in.
        bool classicView = false;
        if (classicSize && node[o + 1] == 0) {
            std::uint64_t data = o + 1 + node[o];
            data += data & 1;
            if (data < nodeSize) {
                const std::uint8_t type = node[data];
                if (type == 3 || type == 4)
                    classicView = data + 14 < nodeSize && node[data + 14] <= 30;
                else
                    classicView = true;
            }
        }
        if (!plusView && !classicView)
            return false;
    }
    kind = plusLike > classicLike ? kCatalogKindPlus
                                  : classicLike > plusLike ? kCatalogKindClassic : kCatalogKindUndecided;
    return true;
}

// ---- ordering the extents leaves ------------------------------------------------------------

void SortExtentsNodes(std::vector<ExtentsNodeRecord>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const ExtentsNodeRecord& a, const ExtentsNodeRecord& b) { return a.backLink < b.backLink; });
}

void ChainExtentsNodes(std::vector<ExtentsNodeRecord>& nodes,
                       const std::function<std::uint64_t(std::uint32_t node)>& nodeSector)
{
    if (nodes.empty() || nodes.front().backLink != 0)
        return;
    std::unordered_map<std::uint64_t, std::size_t> bySector;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        bySector.emplace(nodes[i].firstSector, i);   // the first record of a sector
    std::uint32_t next = 1;
    std::size_t last = 0;
    nodes[last].order = next++;
    // Every step orders one more record, so the walk ends within the list.
    for (;;) {
        const std::uint64_t sector = nodeSector(nodes[last].forwardLink);
        if (sector == 0)
            break;
        const auto it = bySector.find(sector);
        if (it == bySector.end() || nodes[it->second].order != ExtentsNodeRecord::kUnordered)
            break;
        last = it->second;
        nodes[last].order = next++;
    }
    for (ExtentsNodeRecord& r : nodes) {
        if (r.order == ExtentsNodeRecord::kUnordered)
            r.order = next++;
    }
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const ExtentsNodeRecord& a, const ExtentsNodeRecord& b) { return a.order < b.order; });
}

} // namespace hfs
