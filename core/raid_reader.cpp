#include "core/raid_reader.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/raid_layout.h"
#include "core/sector_access.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

namespace {

struct GfTables {
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> log{};
};

GfTables makeGfTables()
{
    GfTables t;
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
        t.power[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x);
        t.log[x] = static_cast<std::uint8_t>(i);
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    t.power[255] = 0;
    t.log[0] = 0;
    return t;
}

// Built on first use (thread-safe static initialisation) and never written
// again, so concurrent readers need no lock.
const GfTables& gf()
{
    static const GfTables tables = makeGfTables();
    return tables;
}

// The 256 products coefficient * x.
std::array<std::uint8_t, 256> multiplicationRow(std::uint8_t coefficient)
{
    std::array<std::uint8_t, 256> row{};
    for (unsigned x = 0; x < 256; ++x)
        row[x] = GfMultiply(coefficient, static_cast<std::uint8_t>(x));
    return row;
}

void xorInto(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, out + i, 8);
        std::memcpy(&b, in + i, 8);
        a ^= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < bytes; ++i)
        out[i] ^= in[i];
}

// out ^= coefficient * in, byte by byte.
void gfMultiplyXorInto(std::uint8_t* out, std::uint8_t coefficient, const std::uint8_t* in, std::size_t bytes)
{
    const std::array<std::uint8_t, 256> row = multiplicationRow(coefficient);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] ^= row[in[i]];
}

// A data label: decimal without leading zeros, 1 or more.
bool parseDataLabel(const QString& label, std::uint32_t& number)
{
    if (label.isEmpty() || label.size() > 9 || label.front() == QLatin1Char('0'))
        return false;
    std::uint32_t value = 0;
    for (const QChar c : label) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    number = value;
    return true;
}

// Per-thread work buffers of the rebuilds: reused between blocks, never
// shared between threads.
std::uint8_t* scratch(int which, std::size_t bytes)
{
    thread_local std::vector<std::uint8_t> buffers[2];
    std::vector<std::uint8_t>& b = buffers[which];
    if (b.size() < bytes)
        b.resize(bytes);
    return b.data();
}

bool addOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t& sum)
{
    sum = a + b;
    return sum < a;
}

// Everything one ReadRaidVolume or ReadRaidBlock call needs, checked once.
class ReadContext {
public:
    ReadContext(const VirtualRaidVolume& raid, const RaidMemberOpener& openMember, bool membersAtOnce = true)
        : m_raid(raid), m_openMember(openMember), m_membersAtOnce(membersAtOnce) {}

    bool prepare()
    {
        if (!RaidModelUsable(m_raid))
            return false;
        m_B = m_raid.blockSectors;
        m_D = m_raid.dataBlocksPerCycle;
        m_n = m_raid.memberCount;
        m_k = static_cast<std::uint64_t>(m_n - (m_raid.level == 0 ? 0 : m_raid.level == 5 ? 1 : 2));
        if (m_raid.layoutIndex.cellCount == m_raid.layout.size()) {
            m_index = &m_raid.layoutIndex;
        } else {
            m_localIndex = BuildRaidLayoutIndex(m_raid.layout);
            m_index = &m_localIndex;
        }
        // Dynamic-disk volumes: the volume's first sector and each member's
        // extent, except when the current node is one of the reader kinds
        // that address the dynamic-disk area directly. RAID 6 never comes
        // from a dynamic disk.
        if (m_raid.fromLdm && m_raid.level != 6) {
            const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
            const bool direct = node && (node->kind == kReaderVolume18 || node->kind == kReaderVolume19);
            if (!direct) {
                m_ldm = true;
                if (!m_raid.ldmRaidVolumes.empty()) {
                    if (m_raid.ldmVolumeIndex < 0 ||
                        static_cast<std::size_t>(m_raid.ldmVolumeIndex) >= m_raid.ldmRaidVolumes.size())
                        return false;
                    m_ldmVolume = &m_raid.ldmRaidVolumes[static_cast<std::size_t>(m_raid.ldmVolumeIndex)];
                }
            }
        }
        return true;
    }

    std::uint64_t blockSectors() const { return m_B; }

    // The sector as the layout sees it: less the dynamic-disk volume start.
    bool volumeSector(std::uint64_t sector, std::uint64_t& v) const
    {
        if (!m_ldm) {
            v = sector;
            return true;
        }
        if (sector < m_raid.ldmVolumeStart)
            return false;
        v = sector - m_raid.ldmVolumeStart;
        return true;
    }

    // Reads `bytes` bytes from byte `pieceOffset` of data block v / B into out.
    bool readPiece(std::uint64_t v, std::uint64_t pieceOffset, std::size_t bytes, std::uint8_t* out)
    {
        const std::uint64_t q = v / m_B;
        const std::uint64_t c = q % m_D + 1;
        const std::uint64_t rowOffset = (q / m_k) * m_B;
        if (c > m_index->dataCell.size())
            return false;
        const std::int32_t cell = m_index->dataCell[c - 1];
        if (cell < 0)
            return false;   // no cell carries the label
        const std::int32_t disk = m_raid.layout[static_cast<std::size_t>(cell)].disk;
        if (disk >= 0)
            return readMember(disk, rowOffset, pieceOffset, bytes, out);
        switch (m_raid.level) {
        case 5:
            return rebuildFromAllMembers(disk, rowOffset, pieceOffset, bytes, out);
        case 6:
            return rebuildRaid6(c, cell, rowOffset, pieceOffset, bytes, out);
        default:
            return false;   // RAID 0 has nothing to rebuild from
        }
    }

    // Serves a request of at least one row's data by reading each member's
    // share of the rows it spans in one request (the members at once when
    // the shares are large): data blocks are copied out of the shares and
    // lost blocks rebuilt from them. False when a share or a rebuild fails
    // (or the request is too small to gain): the caller then reads block by
    // block, which decides the outcome.
    bool readRows(std::uint64_t v0, std::uint8_t* out, std::uint64_t bytes)
    {
        const std::uint64_t blockBytes = m_B * 512;
        if (m_k == 0 || bytes < blockBytes * m_k)
            return false;
        std::uint64_t vEnd = 0;
        if (addOverflows(v0, (bytes + 511) / 512, vEnd))
            return false;
        const std::uint64_t qFirst = v0 / m_B;
        const std::uint64_t qLast = (vEnd - 1) / m_B;
        const std::uint64_t rowsPerPass = std::max<std::uint64_t>(1, kPassBytes / blockBytes);

        std::vector<std::int32_t> disks;
        for (std::int32_t i = 0; i < m_n; ++i) {
            const std::int32_t disk = m_raid.members[static_cast<std::size_t>(i)].disk;
            if (disk >= 0 && disk < platform::kMaxPhysicalDisks &&
                std::find(disks.begin(), disks.end(), disk) == disks.end())
                disks.push_back(disk);
        }
        thread_local std::vector<std::vector<std::uint8_t>> buffers;
        if (buffers.size() < disks.size())
            buffers.resize(disks.size());

        std::vector<Piece> pieces;
        for (std::uint64_t row = qFirst / m_k; row <= qLast / m_k; row += rowsPerPass) {
            const std::uint64_t rowEnd = std::min(row + rowsPerPass, qLast / m_k + 1);
            pieces.clear();
            bool anyLost = false;
            for (std::uint64_t q = std::max(qFirst, row * m_k); q <= std::min(qLast, rowEnd * m_k - 1); ++q) {
                const std::uint64_t c = q % m_D + 1;
                if (c > m_index->dataCell.size() || m_index->dataCell[c - 1] < 0)
                    return false;
                const std::uint64_t blockStart = q * m_B;
                const std::uint64_t from = std::max(v0, blockStart);
                Piece piece;
                piece.q = q;
                piece.from = from;
                piece.pieceOffset = (from - blockStart) * 512;
                piece.outOffset = (from - v0) * 512;
                piece.bytes = std::min(blockBytes - piece.pieceOffset, bytes - piece.outOffset);
                piece.disk = m_raid.layout[static_cast<std::size_t>(m_index->dataCell[c - 1])].disk;
                anyLost = anyLost || piece.disk < 0;
                pieces.push_back(piece);
            }

            const std::uint64_t shareBytes = (rowEnd - row) * blockBytes;
            m_shares.clear();
            for (std::size_t i = 0; i < disks.size(); ++i) {
                const std::int32_t disk = disks[i];
                if (!anyLost && std::none_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.disk == disk; }))
                    continue;
                std::uint64_t sector = 0;
                platform::BlockSource* source = sourceOf(disk);
                if (!source || !memberSector(disk, row * m_B, sector) ||
                    sector > std::numeric_limits<std::uint64_t>::max() / 512) {
                    m_shares.clear();
                    return false;
                }
                if (buffers[i].size() < shareBytes)
                    buffers[i].resize(shareBytes);
                m_shares.push_back({disk, buffers[i].data(), shareBytes, sector * 512, source, false});
            }
            const auto serve = [&](Share& share) {
                share.ok = share.source->readAt(share.offset, share.data, share.bytes);
                if (!share.ok)
                    return;
                for (const Piece& p : pieces)
                    if (p.disk == share.disk)
                        std::memcpy(out + p.outOffset, share.data + (p.q / m_k - row) * blockBytes + p.pieceOffset,
                                    p.bytes);
            };
            if (m_membersAtOnce && m_shares.size() > 1 && shareBytes >= kParallelShareBytes) {
                std::vector<std::thread> helpers;
                helpers.reserve(m_shares.size() - 1);
                for (std::size_t i = 1; i < m_shares.size(); ++i)
                    helpers.emplace_back(serve, std::ref(m_shares[i]));
                serve(m_shares[0]);
                for (std::thread& t : helpers)
                    t.join();
            } else {
                for (Share& share : m_shares)
                    serve(share);
            }
            bool ok = std::all_of(m_shares.begin(), m_shares.end(), [](const Share& share) { return share.ok; });
            m_sharesFrom = row * m_B;
            m_sharesTo = rowEnd * m_B;
            for (const Piece& p : pieces) {
                if (ok && p.disk < 0)
                    ok = readPiece(p.from, p.pieceOffset, static_cast<std::size_t>(p.bytes), out + p.outOffset);
            }
            m_shares.clear();
            if (!ok)
                return false;
        }
        return true;
    }

private:
    // Rows of one pass of readRows are read up to this many bytes per member
    // (an 8 MiB request over three or more members is one pass), so that
    // the shares stay near the processor's caches while they are copied out.
    static constexpr std::uint64_t kPassBytes = 4u << 20;
    // Shares at least this large are read on one thread per member.
    static constexpr std::uint64_t kParallelShareBytes = 1u << 20;

    // A data block's part in a request served by readRows.
    struct Piece {
        std::uint64_t q = 0;            // data block number
        std::uint64_t from = 0;         // first sector of the piece (layout sectors)
        std::uint64_t pieceOffset = 0;  // bytes into the block
        std::uint64_t outOffset = 0;    // bytes into the request's buffer
        std::uint64_t bytes = 0;
        std::int32_t disk = 0;          // negative: the block is rebuilt
    };
    // One member's share of the rows of a pass.
    struct Share {
        std::int32_t disk = 0;
        std::uint8_t* data = nullptr;
        std::uint64_t bytes = 0;
        std::uint64_t offset = 0;       // on the member
        platform::BlockSource* source = nullptr;
        bool ok = false;
    };

    // Member sector of the row: the member's start (of the first member with
    // the disk number), its dynamic-disk extent start and the row offset.
    bool memberSector(std::int32_t disk, std::uint64_t rowOffset, std::uint64_t& sector) const
    {
        std::uint64_t start = 0;
        for (std::int32_t i = 0; i < m_n; ++i) {
            if (m_raid.members[static_cast<std::size_t>(i)].disk == disk) {
                start = m_raid.members[static_cast<std::size_t>(i)].startSector;
                break;
            }
        }
        std::uint64_t extent = 0;
        if (m_ldmVolume) {
            for (const LdmMemberExtent& e : m_ldmVolume->extents) {
                if (e.diskNumber == disk) {
                    extent = e.start;
                    break;
                }
            }
        }
        std::uint64_t s = 0;
        return !addOverflows(start, extent, s) && !addOverflows(s, rowOffset, sector);
    }

    // The bytes of a member's block piece: in place when the gathered
    // shares of the current request hold them, else read into `work`. Null
    // when they cannot be read.
    const std::uint8_t* memberData(std::int32_t disk, std::uint64_t rowOffset, std::uint64_t pieceOffset,
                                   std::size_t bytes, std::uint8_t* work)
    {
        if (const std::uint8_t* held = gathered(disk, rowOffset, pieceOffset, bytes))
            return held;
        return readMember(disk, rowOffset, pieceOffset, bytes, work) ? work : nullptr;
    }

    const std::uint8_t* gathered(std::int32_t disk, std::uint64_t rowOffset, std::uint64_t pieceOffset,
                                 std::size_t bytes) const
    {
        if (m_shares.empty() || rowOffset < m_sharesFrom || rowOffset >= m_sharesTo)
            return nullptr;
        const std::uint64_t at = (rowOffset - m_sharesFrom) * 512 + pieceOffset;
        for (const Share& share : m_shares)
            if (share.disk == disk && share.ok && at + bytes <= share.bytes)
                return share.data + at;
        return nullptr;
    }

    bool readMember(std::int32_t disk, std::uint64_t rowOffset, std::uint64_t pieceOffset, std::size_t bytes,
                    std::uint8_t* out)
    {
        if (const std::uint8_t* held = gathered(disk, rowOffset, pieceOffset, bytes)) {
            std::memcpy(out, held, bytes);
            return true;
        }
        if (disk < 0 || disk >= platform::kMaxPhysicalDisks)
            return false;
        std::uint64_t sector = 0;
        if (!memberSector(disk, rowOffset, sector) || sector > std::numeric_limits<std::uint64_t>::max() / 512)
            return false;
        std::uint64_t offset = 0;
        if (addOverflows(sector * 512, pieceOffset, offset))
            return false;
        platform::BlockSource* source = sourceOf(disk);
        return source && source->readAt(offset, out, bytes);
    }

    platform::BlockSource* sourceOf(std::int32_t disk)
    {
        for (const auto& [d, s] : m_sources)
            if (d == disk)
                return s.get();
        platform::BlockSourcePtr s =
            m_openMember ? m_openMember(disk) : OpenDriveHandle(static_cast<DriveId>(0x80 + disk));
        m_sources.emplace_back(disk, s);
        return s.get();
    }

    // RAID 5: the lost block is the XOR of the same row on every other
    // member, all of which must read.
    bool rebuildFromAllMembers(std::int32_t missing, std::uint64_t rowOffset, std::uint64_t pieceOffset,
                               std::size_t bytes, std::uint8_t* out)
    {
        std::uint8_t* work = scratch(0, bytes);
        bool first = true;
        for (std::int32_t i = 0; i < m_n; ++i) {
            const std::int32_t disk = m_raid.members[static_cast<std::size_t>(i)].disk;
            if (disk == missing)
                continue;
            if (disk < 0)
                return false;   // a second member is gone
            if (first) {
                if (!readMember(disk, rowOffset, pieceOffset, bytes, out))
                    return false;
                first = false;
                continue;
            }
            const std::uint8_t* data = memberData(disk, rowOffset, pieceOffset, bytes, work);
            if (!data)
                return false;
            xorInto(out, data, bytes);
        }
        return !first;
    }

    // The Q coefficient 2^position of every data cell of the row, position
    // being the rank of the cell's number among the row's data numbers
    // (missing cells included).
    static std::vector<std::uint8_t> BuildQCoefficients(const RaidLayoutIndex::Row& row)
    {
        std::vector<std::uint8_t> coefficients(row.data.size());
        for (std::size_t i = 0; i < row.data.size(); ++i)
            coefficients[i] = gf().power[i % 255];
        return coefficients;
    }

    // Reads the piece of every data cell of the row but the `skipped` ones,
    // in ascending order of their numbers, into `work`, and hands each to
    // `use` with its position. False when one cannot be read.
    template <typename Use>
    bool ReadRowDataBlocks(const RaidLayoutIndex::Row& row, std::int32_t skipA, std::int32_t skipB,
                           std::uint64_t rowOffset, std::uint64_t pieceOffset, std::size_t bytes, std::uint8_t* work,
                           Use use)
    {
        for (std::size_t i = 0; i < row.data.size(); ++i) {
            const std::int32_t cell = row.data[i].second;
            if (cell == skipA || cell == skipB)
                continue;
            const std::uint8_t* data = memberData(cellDisk(cell), rowOffset, pieceOffset, bytes, work);
            if (!data)
                return false;
            use(i, data);
        }
        return true;
    }

    std::int32_t cellDisk(std::int32_t cell) const
    {
        return cell < 0 ? std::int32_t{-3} : m_raid.layout[static_cast<std::size_t>(cell)].disk;
    }

    // RAID 6: the lost data block x from the row's P and Q and its other data
    // blocks.
    bool rebuildRaid6(std::uint64_t c, std::int32_t xCell, std::uint64_t rowOffset, std::uint64_t pieceOffset,
                      std::size_t bytes, std::uint8_t* out)
    {
        if (m_raid.missingMembers != -1 && m_raid.missingMembers != -2)
            return false;
        const RaidLayoutIndex::Row& row = m_index->rows[static_cast<std::size_t>(m_index->rowOfDataCell[c - 1])];
        if (row.data.size() > 255)
            return false;   // coefficients would repeat
        const std::int32_t pDisk = cellDisk(row.parityCell);
        const std::int32_t qDisk = cellDisk(row.qCell);
        std::size_t x = row.data.size();
        std::size_t y = row.data.size();
        int otherMissing = 0;
        for (std::size_t i = 0; i < row.data.size(); ++i) {
            const std::int32_t cell = row.data[i].second;
            if (cell == xCell) {
                x = i;
            } else if (cellDisk(cell) < 0) {
                ++otherMissing;
                y = i;
            }
        }
        if (x == row.data.size())
            return false;
        const std::vector<std::uint8_t> coefficient = BuildQCoefficients(row);
        std::uint8_t* work = scratch(0, bytes);

        if (otherMissing == 0 && pDisk >= 0) {
            // Dx = P + the other data blocks (Q is not needed).
            return readMember(pDisk, rowOffset, pieceOffset, bytes, out) &&
                   ReadRowDataBlocks(row, xCell, xCell, rowOffset, pieceOffset, bytes, work,
                                     [&](std::size_t, const std::uint8_t* d) { xorInto(out, d, bytes); });
        }
        if (otherMissing == 0 && qDisk >= 0) {
            // Dx = (Q + Qx) / 2^position(x), Qx the weighted sum of the others.
            if (!readMember(qDisk, rowOffset, pieceOffset, bytes, out) ||
                !ReadRowDataBlocks(row, xCell, xCell, rowOffset, pieceOffset, bytes, work,
                                   [&](std::size_t i, const std::uint8_t* d) {
                                       gfMultiplyXorInto(out, coefficient[i], d, bytes);
                                   }))
                return false;
            GfDivideBlock(out, coefficient[x], out, bytes);
            return true;
        }
        if (otherMissing == 1 && pDisk >= 0 && qDisk >= 0) {
            // S = P + Pxy = Dx + Dy; Dx = (Q + Qxy + 2^y S) / (2^x + 2^y).
            std::uint8_t* s = scratch(1, bytes);
            if (!readMember(pDisk, rowOffset, pieceOffset, bytes, s) ||
                !readMember(qDisk, rowOffset, pieceOffset, bytes, out) ||
                !ReadRowDataBlocks(row, xCell, row.data[y].second, rowOffset, pieceOffset, bytes, work,
                                   [&](std::size_t i, const std::uint8_t* d) {
                                       xorInto(s, d, bytes);
                                       gfMultiplyXorInto(out, coefficient[i], d, bytes);
                                   }))
                return false;
            gfMultiplyXorInto(out, coefficient[y], s, bytes);
            GfDivideBlock(out, static_cast<std::uint8_t>(coefficient[x] ^ coefficient[y]), out, bytes);
            return true;
        }
        return false;   // more blocks of the row are gone than P and Q can restore
    }

    const VirtualRaidVolume& m_raid;
    const RaidMemberOpener& m_openMember;
    bool m_membersAtOnce = true;
    const RaidLayoutIndex* m_index = nullptr;
    RaidLayoutIndex m_localIndex;
    const LdmRaidVolume* m_ldmVolume = nullptr;
    bool m_ldm = false;
    std::uint64_t m_B = 0;
    std::uint64_t m_D = 0;
    std::uint64_t m_k = 0;
    std::int32_t m_n = 0;
    std::vector<std::pair<std::int32_t, platform::BlockSourcePtr>> m_sources;
    // The shares readRows holds while it rebuilds lost blocks, covering the
    // row offsets [m_sharesFrom, m_sharesTo) (sectors).
    std::vector<Share> m_shares;
    std::uint64_t m_sharesFrom = 0;
    std::uint64_t m_sharesTo = 0;
};

} // namespace

void BuildGf256Tables()
{
    (void)gf();
}

const std::array<std::uint8_t, 256>& Gf256Power()
{
    return gf().power;
}

const std::array<std::uint8_t, 256>& Gf256Log()
{
    return gf().log;
}

std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const GfTables& t = gf();
    return t.power[(static_cast<unsigned>(t.log[a]) + t.log[b]) % 255];
}

std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const GfTables& t = gf();
    return t.power[(static_cast<unsigned>(t.log[a]) + 255 - t.log[b]) % 255];
}

void GfMultiplyBlock(std::uint8_t* output, std::uint8_t coefficient, const std::uint8_t* input, std::size_t bytes)
{
    const std::array<std::uint8_t, 256> row = multiplicationRow(coefficient);
    for (std::size_t i = 0; i < bytes; ++i)
        output[i] = row[input[i]];
}

void GfDivideBlock(std::uint8_t* output, std::uint8_t coefficient, const std::uint8_t* input, std::size_t bytes)
{
    if (coefficient == 0) {
        std::memset(output, 0, bytes);
        return;
    }
    GfMultiplyBlock(output, GfDivide(1, coefficient), input, bytes);
}

int XorParityRebuild(const std::vector<std::uint8_t*>& blocks, int count, std::uint8_t* output, std::size_t length)
{
    count = std::min(count, static_cast<int>(blocks.size()));
    if (count <= 0)
        return 1;
    if (count == 1) {
        std::memmove(output, blocks[0], length);
        return 1;
    }
    xorInto(blocks[0], blocks[1], length);
    std::memmove(output, blocks[0], length);
    for (int i = 2; i < count; ++i) {
        xorInto(blocks[static_cast<std::size_t>(i)], output, length);
        std::memmove(output, blocks[static_cast<std::size_t>(i)], length);
    }
    return 1;
}

void BuildRaid5LayoutTable(VirtualRaidVolume& raid, int parityOrder)
{
    if (raid.level == kRaidLevel0) {
        BuildParityLayoutRows(raid, 0);
        return;
    }
    if (raid.level != kRaidLevel5) {
        IndexRaidLayout(raid);
        return;
    }
    // The cycle goes after what the layout already holds.
    std::vector<RaidLayoutCell> cells = std::move(raid.layout);
    BuildParityLayoutRows(raid, ParityOrderCode(parityOrder));
    cells.insert(cells.end(), raid.layout.begin(), raid.layout.end());
    raid.layout = std::move(cells);
    IndexRaidLayout(raid);
}

RaidLayoutIndex BuildRaidLayoutIndex(const std::vector<RaidLayoutCell>& layout)
{
    RaidLayoutIndex index;
    index.cellCount = layout.size();
    std::map<std::int32_t, std::size_t> rowSlots;
    for (std::size_t i = 0; i < layout.size() && i < limits::kMaxRaidLayoutCells; ++i) {
        const RaidLayoutCell& cell = layout[i];
        auto [it, added] = rowSlots.emplace(cell.stripe, index.rows.size());
        if (added)
            index.rows.push_back({cell.stripe, -1, -1, {}});
        RaidLayoutIndex::Row& row = index.rows[it->second];
        const auto at = static_cast<std::int32_t>(i);
        std::uint32_t number = 0;
        if (cell.label == QLatin1String("P")) {
            if (row.parityCell < 0)
                row.parityCell = at;
        } else if (cell.label == QLatin1String("RS")) {
            if (row.qCell < 0)
                row.qCell = at;
        } else if (parseDataLabel(cell.label, number) && number <= limits::kMaxRaidLayoutCells) {
            if (index.dataCell.size() < number) {
                index.dataCell.resize(number, -1);
                index.rowOfDataCell.resize(number, -1);
            }
            if (index.dataCell[number - 1] < 0) {
                index.dataCell[number - 1] = at;
                index.rowOfDataCell[number - 1] = static_cast<std::int32_t>(it->second);
                row.data.emplace_back(number, at);
            }
        }
    }
    for (RaidLayoutIndex::Row& row : index.rows)
        std::stable_sort(row.data.begin(), row.data.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return index;
}

void IndexRaidLayout(VirtualRaidVolume& raid)
{
    raid.layoutIndex = BuildRaidLayoutIndex(raid.layout);
}

int RaidMinimumMembers(std::uint8_t level)
{
    switch (level) {
    case 0: return 2;
    case 5: return 2;
    case 6: return 3;
    default: return 0;
    }
}

bool RaidModelUsable(const VirtualRaidVolume& raid)
{
    const int minimum = RaidMinimumMembers(raid.level);
    return minimum != 0 && raid.memberCount >= minimum && raid.memberCount <= limits::kMaxRaidMembers &&
           raid.members.size() >= static_cast<std::size_t>(raid.memberCount) && raid.blockSectors != 0 &&
           raid.blockSectors <= limits::kMaxRaidBlockSectors &&
           raid.blockBytes == static_cast<std::uint64_t>(raid.blockSectors) * 512 && raid.dataBlocksPerCycle != 0 &&
           !raid.layout.empty() && raid.layout.size() <= limits::kMaxRaidLayoutCells;
}

const VirtualRaidVolume& RaidReader::model() const
{
    return m_model ? *m_model : GlobalAppInstance().raid;
}

bool RaidReader::ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (bytes == 0)
        return true;
    ReadContext context(model(), m_openMember, m_membersAtOnce.load(std::memory_order_relaxed));
    if (!context.prepare()) {
        std::memset(out, 0, bytes);
        return false;
    }
    // Large requests: one read per member. Block by block otherwise, and
    // whenever that fails, so that the outcome is always the blocks' own.
    std::uint64_t v0 = 0;
    if (context.volumeSector(sector, v0) && context.readRows(v0, out, bytes))
        return true;
    const std::uint64_t B = context.blockSectors();
    std::uint64_t s = sector;
    std::uint64_t done = 0;
    while (done < bytes) {
        std::uint64_t v = 0;
        if (!context.volumeSector(s, v)) {
            std::memset(out, 0, bytes);
            return false;
        }
        const std::uint64_t inBlock = v % B;
        const std::uint64_t pieceSectors = B - inBlock;
        const std::uint64_t pieceBytes = std::min(pieceSectors * 512, bytes - done);
        if (!context.readPiece(v, inBlock * 512, pieceBytes, out + done)) {
            std::memset(out, 0, bytes);
            return false;
        }
        done += pieceBytes;
        if (done < bytes && addOverflows(s, pieceSectors, s)) {
            std::memset(out, 0, bytes);
            return false;
        }
    }
    return true;
}

bool RaidReader::ReadRaidBlock(std::uint64_t sector, void* block)
{
    const VirtualRaidVolume& raid = model();
    ReadContext context(raid, m_openMember);
    std::uint64_t v = 0;
    if (!context.prepare() || !context.volumeSector(sector, v)) {
        if (RaidModelUsable(raid))
            std::memset(block, 0, raid.blockBytes);
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(block);
    if (!context.readPiece(v - v % context.blockSectors(), 0, raid.blockBytes, out)) {
        std::memset(out, 0, raid.blockBytes);
        return false;
    }
    return true;
}

RaidReader& DefaultRaidReader()
{
    static RaidReader reader;
    return reader;
}
