// CexFAT: reading one folder's clusters for the walks of both scans, and
// following a folder's chain past a FAT sector that could not be read.
//
// A folder's chain that ends in an unreadable FAT sector has lost the links
// that sector held, not the folder's entries: the clusters after the break
// are still the folder's and still hold its entries. exFAT gives no cluster
// a back link, but a folder's entry sets often run from one cluster into the
// next, and such a set's checksum (held in its file entry) ties the two
// clusters together. Where no set runs across, the next cluster starts an
// entry set of its own and nothing ties it to the folder; when only one
// folder of a walk broke off, though, every such cluster a chain goes on
// from belongs to it. The searches take only clusters a chain may go on to:
// in use, led to by no readable FAT entry, walked by no folder yet and no
// known folder's first; they look among the clusters the deep scan's loop
// met, or (a quick scan) near the break, where allocation put them.
#include "engines/exfat/exfat_engine.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// First sectors the continuation search keeps at most.
constexpr qsizetype kMaxKeptFirstSectors = 1 << 16;

// The slots of an entry set after its file entry: stream extension and
// file name, live or deleted.
bool IsSecondarySlot(std::uint8_t type)
{
    return type == 0xC0 || type == 0xC1 || type == 0x40 || type == 0x41;
}

} // namespace

CexFAT::WalkFrame CexFAT::readFolderFrame(std::uint32_t first, bool contiguous, bool deleted, std::uint64_t dataLength,
                                          std::uint32_t parentId, bool& unreadable, bool rootWalk)
{
    WalkFrame f;
    f.parentId = parentId;
    f.deletedContext = deleted;
    f.rootWalk = rootWalk;
    const std::uint32_t clusterBytes = ClusterBytes();
    if (clusterBytes == 0)
        return f;
    bool pastSource = false;
    f.clusters = folderClusters(first, contiguous, deleted, dataLength, &pastSource);
    // Unreadable sectors stay zeros, which hold no entry.
    f.data = readFolder(f.clusters, &unreadable, &f.bad);
    for (const std::uint32_t c : f.clusters)
        m_walkedFolderClusters.insert(c);
    const bool chained = !contiguous && !deleted && ChainMode != 2;
    bool brokenChain = false;
    if (chained && chainEndsUnreadable(f.clusters)) {
        // A folder takes whole clusters: its length tells how many.
        std::size_t maxClusters = limits::kMaxExFatDirectoryBytes / clusterBytes;
        if (dataLength != 0)
            maxClusters = std::min<std::uint64_t>(maxClusters, (dataLength + clusterBytes - 1) / clusterBytes);
        followBrokenChain(f, maxClusters, unreadable, pastSource);
        brokenChain = chainEndsUnreadable(f.clusters) &&
                      (dataLength == 0 || f.clusters.size() * static_cast<std::uint64_t>(clusterBytes) < dataLength);
    }
    // Clusters missing past the source's end or behind the broken chain hold
    // entries, unless the folder's end-of-folder entry has been read: every
    // slot after it is unused.
    if ((pastSource || brokenChain) && !holdsFolderEnd(f.data, f.bad)) {
        unreadable = true;
        if (brokenChain)
            m_brokenFolders.push_back({parentId, f.clusters.back(), f.clusters.size(), dataLength, rootWalk});
    }
    return f;
}

bool CexFAT::holdsFolderEnd(const std::vector<std::uint8_t>& data, const std::vector<bool>& bad)
{
    for (std::size_t at = 0; at < data.size(); at += 32) {
        if (data[at] != 0x00)
            continue;
        // A slot of an unreadable piece is zeros whatever it held.
        if (!bad.empty() && at / 512 < bad.size() && bad[at / 512])
            continue;
        return true;
    }
    return false;
}

void CexFAT::followBrokenChain(WalkFrame& f, std::size_t maxClusters, bool& unreadable, bool& pastSource)
{
    while (f.clusters.size() < maxClusters && chainEndsUnreadable(f.clusters) && !StopRequested()) {
        const std::uint32_t next = findChainContinuation(f);
        if (next == 0)
            return;
        bool cut = false;
        std::vector<std::uint32_t> more = GetClusterChain(next, &cut);
        if (more.empty())
            return;
        // A cluster walked already (a link of the damaged FAT into another
        // folder) ends what is taken.
        const auto walked = std::find_if(more.begin() + 1, more.end(),
                                         [this](std::uint32_t c) { return m_walkedFolderClusters.contains(c); });
        if (walked != more.end()) {
            more.erase(walked, more.end());
            cut = false;
        }
        if (more.size() > maxClusters - f.clusters.size()) {
            more.resize(maxClusters - f.clusters.size());
            cut = false;
        }
        pastSource = pastSource || cut;
        std::vector<bool> bad;
        std::vector<std::uint8_t> data = readFolder(more, &unreadable, &bad);
        if (!bad.empty() || !f.bad.empty()) {
            if (f.bad.empty())
                f.bad.assign(f.data.size() / 512, false);
            if (bad.empty())
                bad.assign(data.size() / 512, false);
            f.bad.insert(f.bad.end(), bad.begin(), bad.end());
        }
        f.data.insert(f.data.end(), data.begin(), data.end());
        for (const std::uint32_t c : more)
            m_walkedFolderClusters.insert(c);
        f.clusters.insert(f.clusters.end(), more.begin(), more.end());
    }
}

std::uint32_t CexFAT::findChainContinuation(const WalkFrame& f)
{
    const std::size_t size = f.data.size();
    const std::uint32_t clusterBytes = ClusterBytes();
    if (f.clusters.empty() || size < 32 || clusterBytes == 0)
        return 0;
    // The entry set left open at the end: a file entry among the last
    // slots, followed only by slots of its own set, whose set runs past the
    // end. A set has at most 19 slots.
    std::size_t open = size;
    for (std::size_t back = 1; back <= 19 && back * 32 <= size; ++back) {
        const std::size_t at = size - back * 32;
        const std::uint8_t type = f.data[at];
        if (type == 0x85 || type == 0x05) {
            open = at;
            break;
        }
        if (!IsSecondarySlot(type))
            return 0;
    }
    if (open == size)
        return 0;
    const std::size_t setBytes = (1u + f.data[open + 1]) * 32u;
    if (setBytes < 96 || open + setBytes <= size)
        return 0;
    for (std::size_t piece = open / 512; !f.bad.empty() && piece < f.bad.size() && piece <= (size - 1) / 512; ++piece)
        if (f.bad[piece])
            return 0;
    const std::size_t missing = open + setBytes - size;
    // The rest of the set lies in the next cluster's first sectors.
    if (missing > clusterBytes || missing > 1024)
        return 0;
    std::vector<std::uint8_t> set(setBytes);
    std::memcpy(set.data(), f.data.data() + open, size - open);
    const std::uint16_t checksum = bytes::le16(set.data() + 2);
    const std::uint8_t inUse = f.data[open] & 0x80;

    std::array<std::uint8_t, 512> second{};
    return searchFreeChainStarts(f.clusters.back(), m_setContinuations, [&](std::uint32_t cluster) {
        const QByteArray& head = clusterFirstSector(cluster);
        if (head.size() != 512)
            return false;
        const auto* p = reinterpret_cast<const std::uint8_t*>(head.constData());
        for (std::size_t at = 0; at < std::min<std::size_t>(missing, 512); at += 32)
            if (!IsSecondarySlot(p[at]) || (p[at] & 0x80) != inUse)
                return false;
        std::memcpy(set.data() + (size - open), p, std::min<std::size_t>(missing, 512));
        if (missing > 512) {
            if (!readVolume(ClusterToSector(cluster) + 1, 1, second.data()))
                return false;
            std::memcpy(set.data() + (size - open) + 512, second.data(), missing - 512);
        }
        if (ExFatEntrySetChecksum(set.data(), setBytes) != checksum)
            return false;
        FoundEntryRecord record;
        QString name;
        ExFatEntrySet parsed;
        return ParseEntrySet(set.data(), set.size(), 0, record, name, parsed) && parsed.slots * 32u == setBytes;
    });
}

bool CexFAT::StartsWithSetContinuation(const std::uint8_t* data, std::size_t bytes)
{
    if (bytes < 64)
        return false;
    // A file name's flags are 0; a stream extension names at least one unit.
    const auto secondary = [](const std::uint8_t* slot) {
        if (slot[0] == 0xC1 || slot[0] == 0x41)
            return slot[1] == 0;
        if (slot[0] == 0xC0 || slot[0] == 0x40)
            return slot[3] != 0;
        return false;
    };
    const std::uint8_t next = data[32];
    return secondary(data) && (secondary(data + 32) || next == 0x85 || next == 0x05 || next == 0x00);
}

std::uint32_t CexFAT::searchFreeChainStarts(std::uint32_t near, const std::vector<std::uint32_t>& pool,
                                            const std::function<bool(std::uint32_t)>& accept)
{
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    // Whether `c` may start a chain: in use, led to by no readable FAT
    // entry, and neither walked nor the first cluster of a known folder.
    const auto mayStart = [&](std::uint64_t c) {
        const auto cluster = static_cast<std::uint32_t>(c);
        return c >= 2 && c <= lastCluster && !m_walkedFolderClusters.contains(cluster) &&
               !KnownFolders.contains(cluster) && !namedByFat(cluster) && clusterInUse(cluster);
    };
    std::uint32_t looked = 0;
    if (m_loopPool) {
        // What the cluster loop met, nearest first (after the break before
        // before it).
        std::vector<std::uint32_t> order = pool;
        const auto distance = [near](std::uint32_t c) { return c > near ? c - near : near - c; };
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            return distance(x) != distance(y) ? distance(x) < distance(y) : x > y;
        });
        for (const std::uint32_t c : order) {
            if (StopRequested())
                return 0;
            if (c != near && mayStart(c) && accept(c))
                return c;
        }
        return 0;
    }
    for (std::uint64_t d = 1;
         d <= limits::kMaxExFatChainSearchDistance && looked < limits::kMaxExFatChainSearchClusters; ++d) {
        if ((d & 0xFFF) == 0 && StopRequested())
            return 0;
        if (d > near && near + d > lastCluster)
            break;
        for (const std::uint64_t c : {std::uint64_t{near} + d, d < near ? near - d : 0}) {
            if (!mayStart(c))
                continue;
            ++looked;
            if (accept(static_cast<std::uint32_t>(c)))
                return static_cast<std::uint32_t>(c);
        }
    }
    return 0;
}

bool CexFAT::namedByFat(std::uint32_t cluster)
{
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    if (m_fatTargets.empty()) {
        m_fatTargets.assign(static_cast<std::size_t>(lastCluster / 64 + 1), 0);
        FatCursor fat(*this);
        std::uint32_t next = 0;
        for (std::uint64_t c = 2; c <= lastCluster && fat.entry(static_cast<std::uint32_t>(c), next); ++c) {
            if ((c & 0xFFFF) == 0 && StopRequested())
                break;
            if (next >= 2 && next <= lastCluster && next != c)
                m_fatTargets[next / 64] |= 1ull << (next % 64);
        }
    }
    return cluster <= lastCluster && (m_fatTargets[cluster / 64] >> (cluster % 64)) & 1;
}

bool CexFAT::clusterInUse(std::uint32_t cluster)
{
    if (ClusterMapFile >= 0) {
        std::uint8_t byte = 1;
        return ::pread(ClusterMapFile, &byte, 1, static_cast<off_t>(cluster)) != 1 || byte != 0;
    }
    // No cluster map (a quick scan): the allocation bitmap itself.
    const std::uint32_t clusterBytes = ClusterBytes();
    if (clusterBytes == 0 || cluster < 2)
        return true;
    if (!m_bitmapClustersKnown) {
        m_bitmapClustersKnown = true;
        const std::uint64_t bitmapBytes = (static_cast<std::uint64_t>(ClusterCount) + 7) / 8;
        m_bitmapClusters = GetFileClusters(BitmapCluster, bitmapBytes, ChainMode == 2);
    }
    const std::uint64_t bit = cluster - 2;
    const std::uint64_t byte = bit / 8;
    const std::uint64_t index = byte / clusterBytes;
    if (index >= m_bitmapClusters.size())
        return true;
    const std::uint64_t sector = ClusterToSector(m_bitmapClusters[index]) + byte % clusterBytes / 512;
    std::size_t slot = sector == m_bitmapSectorAt[0] ? 0 : 1;
    if (sector != m_bitmapSectorAt[slot]) {
        slot = m_bitmapSectorNext;
        m_bitmapSectorNext = 1 - slot;
        m_bitmapSectorAt[slot] = sector;
        // A sector that cannot be read tells nothing: every cluster counts as in use.
        if (!readVolume(sector, 1, m_bitmapSectors[slot].data()))
            m_bitmapSectors[slot].fill(0xFF);
    }
    return (m_bitmapSectors[slot][byte % 512] >> (bit % 8)) & 1;
}

const QByteArray& CexFAT::clusterFirstSector(std::uint32_t cluster)
{
    const auto kept = m_firstSectors.constFind(cluster);
    if (kept != m_firstSectors.constEnd())
        return kept.value();
    if (m_firstSectors.size() >= kMaxKeptFirstSectors)
        m_firstSectors.clear();
    QByteArray sector(512, '\0');
    if (!readVolume(ClusterToSector(cluster), 1, sector.data()))
        sector.clear();
    return m_firstSectors.insert(cluster, sector).value();
}

std::vector<CexFAT::WalkFrame> CexFAT::takeBrokenFolderRest()
{
    std::vector<BrokenFolder> broken;
    broken.swap(m_brokenFolders);
    std::vector<WalkFrame> rest;
    const std::uint32_t clusterBytes = ClusterBytes();
    if (broken.size() != 1 || clusterBytes == 0 || ChainMode == 2 || StopRequested())
        return rest;
    const BrokenFolder folder = broken.front();

    // The clusters that start a chain of folder entries no FAT entry leads
    // to (those the cluster loop met, else those near the break), in
    // cluster order.
    std::vector<std::uint32_t> heads;
    std::vector<std::uint8_t> start(std::min<std::size_t>(clusterBytes, 1024));
    static_cast<void>(searchFreeChainStarts(folder.lastCluster, m_loopFolderStarts, [&](std::uint32_t cluster) {
        const QByteArray& head = clusterFirstSector(cluster);
        if (head.size() == 512 &&
            (static_cast<std::uint8_t>(head[0]) == 0x85 || static_cast<std::uint8_t>(head[0]) == 0x05) &&
            readVolume(ClusterToSector(cluster), static_cast<std::uint32_t>(start.size() / 512), start.data()) &&
            LooksLikeDirectoryCluster(start.data(), start.size()))
            heads.push_back(cluster);
        return false;
    }));
    std::sort(heads.begin(), heads.end());

    // Each with the chain that follows it (and what goes on from that by
    // checksum), unless an earlier one took it.
    struct Piece {
        std::uint32_t head;
        WalkFrame frame;
    };
    std::vector<Piece> pieces;
    for (const std::uint32_t head : heads) {
        if (m_walkedFolderClusters.contains(head) || StopRequested())
            continue;
        bool unreadable = false;
        pieces.push_back({head, readFolderFrame(head, false, false, 0, folder.id, unreadable, folder.rootWalk)});
    }
    const auto release = [this](const Piece& piece) {
        for (const std::uint32_t c : piece.frame.clusters)
            m_walkedFolderClusters.remove(c);
    };
    // A piece that some piece's folder entry names as its first cluster is
    // that sub-folder, not a part of this folder.
    for (bool dropped = true; dropped && !pieces.empty();) {
        dropped = false;
        QSet<std::uint32_t> subFolders;
        FoundEntryRecord record;
        QString name;
        ExFatEntrySet set;
        for (const Piece& piece : pieces) {
            const std::vector<std::uint8_t>& data = piece.frame.data;
            for (std::size_t at = 0; at < data.size();) {
                if (const std::size_t step = nonSetEntryStep(data[at])) {
                    at += step;
                    continue;
                }
                if (!ParseEntrySet(data.data(), data.size(), at, record, name, set)) {
                    at += 16;
                    continue;
                }
                at += static_cast<std::size_t>(set.slots) * 32;
                if (record.isFolder() && record.startLocation <= UINT32_MAX)
                    subFolders.insert(static_cast<std::uint32_t>(record.startLocation));
            }
        }
        for (auto it = pieces.begin(); it != pieces.end();) {
            if (subFolders.contains(it->head)) {
                release(*it);
                it = pieces.erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
    }
    // No more than the folder's length leaves.
    std::uint64_t taken = 0;
    for (const Piece& piece : pieces)
        taken += piece.frame.clusters.size();
    const std::uint64_t length = (folder.dataLength + clusterBytes - 1) / clusterBytes;
    if (folder.dataLength != 0 && folder.clustersRead + taken > length) {
        for (const Piece& piece : pieces)
            release(piece);
        pieces.clear();
    }
    for (Piece& piece : pieces)
        rest.push_back(std::move(piece.frame));
    // The pieces' own breaks are not followed again.
    m_brokenFolders.clear();
    return rest;
}

void CexFAT::forgetWalkState()
{
    m_brokenFolders.clear();
    m_loopPool = false;
    m_loopFolderStarts.clear();
    m_setContinuations.clear();
    m_walkedFolderClusters.clear();
    m_fatTargets.clear();
    m_firstSectors.clear();
    m_bitmapClusters.clear();
    m_bitmapClustersKnown = false;
    m_bitmapSectorAt = {UINT64_MAX, UINT64_MAX};
}
