/*
 * Turns a run of consecutive reads into one byte of flags per cluster. Flags are appended in
 * cluster order, so the next cluster to record is 2 + m_flags.size(), and no separate position is
 * kept. When the record cannot go on, m_endCluster is lowered to that number: later reads then add
 * no flags, and what was recorded stays usable.
 */
#include "engines/fat/fat_cluster_replay.h"

#include "engines/common/fat_format.h"

#include <algorithm>
#include <cstring>

void FatClusterReplay::begin(const Layout& layout, std::uint64_t endCluster)
{
    clear();
    // Clusters are numbered from 2, so an end of 2 or less holds none. The record stays inactive,
    // take() does nothing and recordedEnd() gives 0.
    if (layout.sectorsPerCluster == 0 || endCluster <= 2)
        return;
    m_layout = layout;
    m_endCluster = std::min<std::uint64_t>(endCluster, 2 + kMaxClusters);
    m_carry.resize(static_cast<std::size_t>(layout.sectorsPerCluster) * fat::kSector);
    m_active = true;
}

void FatClusterReplay::clear()
{
    m_active = false;
    m_layout = {};
    m_endCluster = 0;
    m_flags = {};
    m_bad = {};
    m_carry = {};
    m_carried = 0;
}

void FatClusterReplay::take(std::uint64_t first, const std::uint8_t* data, std::uint64_t sectors,
                            const std::vector<bool>& bad, const std::function<std::uint8_t(const std::uint8_t*)>& rate)
{
    if (!m_active)
        return;
    const std::uint64_t spc = m_layout.sectorsPerCluster;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        if (!bad[i])
            continue;
        const std::uint64_t s = first + i;
        // Neighbouring sectors join into one run, also across two reads: 100, 101 and 102 become
        // [100, 103).
        if (!m_bad.empty() && m_bad.back().second == s) {
            ++m_bad.back().second;
            continue;
        }
        if (m_bad.size() == kMaxBadRuns) {
            // Too damaged to keep: from this read on the loop reads again.
            m_endCluster = std::min<std::uint64_t>(m_endCluster, 2 + m_flags.size());
            // Leaving before this read adds a flag means that each recorded cluster has its bad
            // sectors in m_bad.
            return;
        }
        m_bad.emplace_back(s, s + 1);
    }
    const std::uint64_t end = first + sectors;
    // With data from sector 1000 and 8 sectors per cluster, cluster 5 starts at 1024. A read that
    // ends at 1028 leaves 4 of its sectors in m_carry; the next read, from 1028, brings the other
    // 4, and only then is it rated.
    for (std::uint64_t c = 2 + m_flags.size(); c < m_endCluster; c = 2 + m_flags.size()) {
        const std::uint64_t start = m_layout.dataStart + (c - 2) * spc;
        if (start >= end)
            return;
        const std::uint64_t from = start + m_carried;
        if (from < first) {
            // A gap between reads (none is expected): what follows it is
            // not recorded, and the loop reads it.
            m_endCluster = c;
            return;
        }
        const std::uint64_t offset = (from - first) * fat::kSector;
        if (m_carried == 0 && start + spc <= end) {
            m_flags.push_back(rate(data + offset));
            continue;
        }
        // The cluster runs over the end of a read: its sectors are gathered.
        const std::uint64_t n = std::min(start + spc, end) - from;
        std::memcpy(m_carry.data() + static_cast<std::size_t>(m_carried) * fat::kSector, data + offset,
                    static_cast<std::size_t>(n) * fat::kSector);
        m_carried += static_cast<std::uint32_t>(n);
        if (m_carried < spc)
            return;
        m_carried = 0;
        m_flags.push_back(rate(m_carry.data()));
    }
}

std::vector<std::uint64_t> FatClusterReplay::badSectors(std::uint64_t first, std::uint64_t count) const
{
    // The runs are in order and do not overlap, which the binary search relies on. With runs [10,
    // 12) and [20, 23), 10 sectors from 11 give 11 and 20.
    std::vector<std::uint64_t> out;
    const std::uint64_t end = first + count;
    // The first run that ends past `first`.
    auto run = std::upper_bound(m_bad.begin(), m_bad.end(), first,
                                [](std::uint64_t s, const std::pair<std::uint64_t, std::uint64_t>& r) { return s < r.second; });
    for (; run != m_bad.end() && run->first < end; ++run)
        for (std::uint64_t s = std::max(run->first, first); s < std::min(run->second, end); ++s)
            out.push_back(s);
    return out;
}
