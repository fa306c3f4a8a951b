// CexFAT: reading one folder's clusters for the walks of both scans, and
// following a folder's chain past a FAT sector that could not be read.
//
// A folder's chain that ends in an unreadable FAT sector has lost the links
// that sector held, not the folder's entries: the clusters after the break
// are still the folder's and still hold its entries. exFAT gives no cluster
// a back link, but a folder's entry sets often run from one cluster into the
// next, and such a set's checksum (held in its file entry) ties the two
// clusters together. The search for that next cluster takes only clusters a
// chain may go on to: in use, led to by no readable FAT entry, and walked by
// no folder yet; and it looks near the break, where allocation put it.
#include "engines/exfat/exfat_engine.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// Clusters on either side of a broken chain's last cluster that the search
// for its next cluster looks at.
constexpr std::uint32_t kContinuationWindow = 1024;
// First sectors the continuation search keeps at most.
constexpr qsizetype kMaxKeptFirstSectors = 1 << 16;

// The slots of an entry set after its file entry: stream extension and
// file name, live or deleted.
bool IsSecondarySlot(std::uint8_t type)
{
    return type == 0xC0 || type == 0xC1 || type == 0x40 || type == 0x41;
}

// The checksum of an exFAT entry set (its bytes 2 and 3 left out).
std::uint16_t SetChecksum(const std::uint8_t* set, std::size_t bytes)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i == 2 || i == 3)
            continue;
        sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
}

} // namespace

CexFAT::WalkFrame CexFAT::readFolderFrame(std::uint32_t first, bool contiguous, bool deleted, std::uint64_t dataLength,
                                          std::uint32_t parentId, bool& unreadable)
{
    WalkFrame f;
    f.parentId = parentId;
    f.deletedContext = deleted;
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
    if ((pastSource || brokenChain) && !holdsFolderEnd(f.data, f.bad))
        unreadable = true;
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

    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    const std::uint64_t end = f.clusters.back();
    std::array<std::uint8_t, 512> second{};
    for (std::uint64_t d = 1; d <= kContinuationWindow && !StopRequested(); ++d) {
        for (const bool after : {true, false}) {
            if (!after && d >= end)
                continue;
            const std::uint64_t c = after ? end + d : end - d;
            if (c < 2 || c > lastCluster)
                continue;
            const auto cluster = static_cast<std::uint32_t>(c);
            if (m_walkedFolderClusters.contains(cluster) || namedByFat(cluster) || !clusterInUse(cluster))
                continue;
            const QByteArray& head = clusterFirstSector(cluster);
            if (head.size() != 512)
                continue;
            const auto* p = reinterpret_cast<const std::uint8_t*>(head.constData());
            bool slots = true;
            for (std::size_t at = 0; at < std::min<std::size_t>(missing, 512) && slots; at += 32)
                slots = IsSecondarySlot(p[at]) && (p[at] & 0x80) == inUse;
            if (!slots)
                continue;
            std::memcpy(set.data() + (size - open), p, std::min<std::size_t>(missing, 512));
            if (missing > 512) {
                if (!readVolume(ClusterToSector(cluster) + 1, 1, second.data()))
                    continue;
                std::memcpy(set.data() + (size - open) + 512, second.data(), missing - 512);
            }
            if (SetChecksum(set.data(), setBytes) != checksum)
                continue;
            FoundEntryRecord record;
            QString name;
            ExFatEntrySet parsed;
            if (ParseEntrySet(set.data(), set.size(), 0, record, name, parsed) && parsed.slots * 32u == setBytes)
                return cluster;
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
    if (sector != m_bitmapSectorAt) {
        m_bitmapSectorAt = sector;
        // A sector that cannot be read tells nothing: every cluster counts as in use.
        if (!readVolume(sector, 1, m_bitmapSector.data()))
            m_bitmapSector.fill(0xFF);
    }
    return (m_bitmapSector[byte % 512] >> (bit % 8)) & 1;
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

void CexFAT::forgetWalkState()
{
    m_walkedFolderClusters.clear();
    m_fatTargets.clear();
    m_firstSectors.clear();
    m_bitmapClusters.clear();
    m_bitmapClustersKnown = false;
    m_bitmapSectorAt = UINT64_MAX;
}
