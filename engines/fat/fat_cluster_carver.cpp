/*
 * Decides from a cluster's bytes whether a file begins there and queues it in the engine's
 * CarvedFiles. carve() asks look() first, so that the costly match runs only on clusters that may
 * hold a header; the matcher in turn asks Growth for the free clusters after a given one. The name
 * hint and container kinds live in the application's scan state, not in the carver, so they last
 * from one cluster to the next until something clears them.
 */
#include "engines/fat/fat_cluster_carver.h"

#include "carving/raw_data_report.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/zero_bytes.h"
#include "engines/fat/dos_partition.h"

#include <algorithm>
#include <cstring>

// Growth of user-added signatures by the free clusters of the map while the
// cluster loop runs.
class FatClusterCarver::Growth : public GrowthSource {
public:
    explicit Growth(const CDosPartition& engine) : m_engine(engine) {}
    bool clusterWalkActive() const override { return m_engine.ClusterScanActive != 0 && !m_engine.DummyGeometry; }
    std::optional<std::uint64_t> nextFreeCluster(std::uint64_t cluster) const override
    {
        // A map entry of 0 counts as free. The smaller of the two bounds keeps the walk inside a
        // map shorter than the cluster count. If 6 is in use and 7 is free, a call with 5 gives 7.
        const std::uint64_t end = std::min<std::uint64_t>(m_engine.ClusterCount, m_engine.ClusterMap.size());
        for (std::uint64_t c = cluster + 1; c < end; ++c)
            if (m_engine.ClusterMap[static_cast<std::size_t>(c)] == 0)
                return c;
        return std::nullopt;
    }
    std::uint64_t clusterFirstSector(std::uint64_t cluster) const override
    {
        return m_engine.volumeStartSector() + m_engine.ClusterToSector(cluster);
    }
    std::uint32_t sectorsPerCluster() const override { return std::max<std::uint8_t>(1, m_engine.sectorsPerCluster()); }

private:
    const CDosPartition& m_engine;
};

FatClusterCarver::FatClusterCarver(CDosPartition& engine) : FatClusterCarver(engine, engine.sectorsPerCluster()) {}

FatClusterCarver::FatClusterCarver(CDosPartition& engine, std::uint32_t sectorsPerCluster)
    : m_engine(engine), m_growth(std::make_unique<Growth>(engine))
{
    GlobalApp& app = GlobalAppInstance();
    m_clusterBytes = std::max<std::uint32_t>(1, sectorsPerCluster) * fat::kSector;
    // The stand-in geometry of a volume without boot sector or FAT (a RAW
    // card) carves too: each of its clusters is one sector.
    m_enabled = app.scan.SignatureSearchEnabled.load() != 0 && sectorsPerCluster != 0;
    // m_matcher stays null from here on; look() tests m_enabled before it uses the matcher, and
    // carve() goes through look().
    if (!m_enabled)
        return;
    m_matcher = std::make_unique<SignatureMatcher>(m_carver, engine.DriveNumber, app.store.ActiveSignatureList,
                                                   m_growth.get());
    // With a count of 0 the end would fall on the volume's first sector, so the matcher is given
    // none.
    if (engine.volumeSectorCount() != 0)
        m_matcher->setVolumeEnd(engine.volumeStartSector() + engine.volumeSectorCount());
    m_unit.assign(std::max<std::size_t>(m_clusterBytes, SignatureMatcher::kUnitBytes), 0);
    // Asked once, on the buffer while it is still all zeros. Until then the member's default of
    // true keeps look() from its shortcut for zeros.
    m_zeroUnitMatches = m_matcher->DetectsSignature(m_unit.data(), m_unit.size());
}

FatClusterCarver::~FatClusterCarver()
{
    ReleaseScannedSectors();
}

void FatClusterCarver::holdWindow(std::uint64_t sector, const std::uint8_t* data, std::uint64_t sectors, bool whole)
{
    // Sectors that could not be read are zeros in the window, and the carve routines would take
    // them for file data. Dropping the earlier hold makes them read the drive.
    if (!m_enabled || !whole || sectors == 0) {
        ReleaseScannedSectors();
        return;
    }
    // The drive's own sector numbers, as the engine's reads use them.
    const std::uint64_t absolute = m_engine.absoluteSectors() ? sector : m_engine.volumeStartSector() + sector;
    HoldScannedSectors(m_engine.DriveNumber, absolute, data, sectors * fat::kSector);
}

FatClusterCarver::Look FatClusterCarver::look(const std::uint8_t* data) const
{
    if (!m_enabled || !m_matcher->MayMatch(data, m_clusterBytes))
        return Look::Nothing;
    // Most clusters of a formatted volume hold zeros only. Every header lies
    // in a unit's first kUnitBytes: when those are zeros the match would find
    // no header and leave what a failed match leaves.
    if (!m_zeroUnitMatches &&
        AllZeroBytes(data, std::min<std::size_t>(m_clusterBytes, SignatureMatcher::kUnitBytes)))
        return Look::ForgetsHints;
    return Look::Matches;
}

void FatClusterCarver::forgetHints()
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.NameHint.clear();
    app.scan.CarvedContainerKind[kContainerOle2] = 0;
    app.scan.CarvedContainerKind[kContainerOoxml] = 0;
}

std::uint64_t FatClusterCarver::carve(const std::uint8_t* data, std::uint64_t cluster)
{
    switch (look(data)) {
    case Look::Nothing:
        return 0;
    case Look::ForgetsHints:
        forgetHints();
        return 0;
    case Look::Matches:
        break;
    }
    GlobalApp& app = GlobalAppInstance();
    // The match is given m_unit.size() bytes, which may be more than a cluster. Matching on `data`
    // itself could then run past the cluster; in m_unit the bytes after it are the zeros set by
    // the constructor.
    std::memcpy(m_unit.data(), data, m_clusterBytes);
    CarveResult result;
    QString extension;
    SkipCoveredClusters skip = 0;
    // A name left by an earlier match would otherwise end up on this file's node.
    app.scan.NameHint.clear();
    const std::uint64_t sector = m_engine.volumeStartSector() + m_engine.ClusterToSector(cluster);
    if (!m_matcher->MatchSignature(m_unit.data(), m_unit.size(), &extension, nullptr, true, &result, sector, cluster,
                                   &skip))
        return 0;
    // At the limit the file is not queued, but the clusters it covers are still reported below, so
    // the caller passes over them all the same.
    if (m_engine.CarvedFiles.size() < limits::kMaxCarvedFiles)
        m_engine.CarvedFiles.push_back(
            MakeCarvedFileNode(CarvingEngine::Fat, extension, result, app.scan.NameHint, cluster));
    if (!skip)
        return 0;
    // Rounded up to whole clusters: 10000 bytes in clusters of 4096 give 14095 / 4096 = 3. A size
    // of 0 still counts as 1, since 0 tells the caller to pass over nothing.
    return std::max<std::uint64_t>(1, (result.size + m_clusterBytes - 1) / m_clusterBytes);
}
