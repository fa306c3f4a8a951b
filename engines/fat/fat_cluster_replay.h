// What the cluster loop of the FAT deep scan needs to know of the clusters
// the folder-start search has read already, so that it does not read them
// a second time.
//
// The search reads the first quarter of the volume (or more) before a layout
// is settled, and its samples may overturn the layout the boot sector gives.
// While it reads, each cluster of the boot sector's layout is looked at once
// and kept as a few flags. When the loop runs under that same layout, it
// takes those clusters from here and reads again only the few whose bytes
// it needs: folder starts, records of an earlier NTFS volume, and clusters
// the signature matcher may take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class FatClusterReplay {
public:
    // What the flags of a cluster depend on.
    struct Layout {
        std::uint64_t dataStart = 0;          // volume sector of cluster 2
        std::uint64_t dataSectors = 0;
        std::uint32_t sectorsPerCluster = 0;
        std::uint32_t clusterCount = 0;       // the highest cluster the walkers accept
        bool carving = false;                 // the clusters were looked at by the carver
        bool operator==(const Layout&) const = default;
    };
    enum Flag : std::uint8_t {
        kNoBrokenFolder = 1,   // its bytes alone rule out a broken folder
        kReadAgain = 2,        // the loop needs its bytes
        kForgetsHints = 4,     // the carver forgets the last match's hints here
    };
    // At most this many clusters are kept (one byte each), and this many
    // runs of unreadable sectors; the clusters past them are read again by
    // the loop.
    static constexpr std::uint64_t kMaxClusters = 64ull << 20;
    static constexpr std::size_t kMaxBadRuns = 1u << 16;

    // Starts a record of the clusters of `layout` below `endCluster`.
    void begin(const Layout& layout, std::uint64_t endCluster);
    void clear();
    bool active() const { return m_active; }
    const Layout& layout() const { return m_layout; }

    // One read of the search: `sectors` volume sectors from `first` at
    // `data`, `bad` naming the sectors left as zeros (empty when all were
    // read). Each read follows the one before it on the volume. `rate`
    // gives the flags of a whole cluster's bytes.
    void take(std::uint64_t first, const std::uint8_t* data, std::uint64_t sectors, const std::vector<bool>& bad,
              const std::function<std::uint8_t(const std::uint8_t*)>& rate);

    // Clusters 2 up to this one (exclusive) are recorded.
    std::uint64_t recordedEnd() const { return m_active ? 2 + m_flags.size() : 0; }
    std::uint8_t flags(std::uint64_t cluster) const { return m_flags[static_cast<std::size_t>(cluster - 2)]; }
    // The sectors of [first, first + count) the search could not read, in order.
    std::vector<std::uint64_t> badSectors(std::uint64_t first, std::uint64_t count) const;

private:
    Layout m_layout;
    bool m_active = false;
    std::uint64_t m_endCluster = 0;
    std::vector<std::uint8_t> m_flags;
    // Sectors the search could not read, as [first, end) runs in order
    // (a source that ends early gives one run, however long).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_bad;
    // The first sectors of a cluster that runs on into the next read.
    std::vector<std::uint8_t> m_carry;
    std::uint32_t m_carried = 0;           // sectors in m_carry
};
