// The FAT deep scan: settles a geometry, walks what is left of the tree, then
// examines every cluster for folder starts and file signatures.
#include "engines/fat/dos_partition.h"

#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

// Clusters read per request of the cluster loop: 8 MiB.
constexpr std::uint32_t kBlockSectors = 16384;
// Below this many sectors the loop reads one sector at a time.
constexpr std::uint64_t kSmallVolumeSectors = 3000;

bool IsDotEntry(const std::uint8_t* p)
{
    return std::memcmp(p, ".       ", 8) == 0;
}

bool IsDotDotEntry(const std::uint8_t* p)
{
    return std::memcmp(p, "..      ", 8) == 0;
}

std::uint32_t EntryCluster(const std::uint8_t* entry)
{
    return (static_cast<std::uint32_t>(entry[20]) << 16) | (static_cast<std::uint32_t>(entry[21]) << 24) |
           static_cast<std::uint32_t>(entry[26]) | (static_cast<std::uint32_t>(entry[27]) << 8);
}

// Growth of user-added signatures by the free clusters of the map while the
// cluster loop runs.
class FatGrowth : public GrowthSource {
public:
    explicit FatGrowth(const CDosPartition& engine) : m_engine(engine) {}
    bool clusterWalkActive() const override { return m_engine.ClusterScanActive != 0 && !m_engine.DummyGeometry; }
    std::optional<std::uint64_t> nextFreeCluster(std::uint64_t cluster) const override
    {
        const std::uint64_t end = std::min<std::uint64_t>(m_engine.ClusterCount, m_engine.ClusterMap.size());
        for (std::uint64_t c = cluster + 1; c < end; ++c)
            if (m_engine.ClusterMap[static_cast<std::size_t>(c)] == 0)
                return c;
        return std::nullopt;
    }
    std::uint64_t clusterFirstSector(std::uint64_t cluster) const override
    {
        return m_engine.VolumeStartSector + m_engine.ClusterToSector(cluster);
    }
    std::uint32_t sectorsPerCluster() const override { return std::max<std::uint8_t>(1, m_engine.SectorsPerCluster); }

private:
    const CDosPartition& m_engine;
};

} // namespace

void CDosPartition::DeepScan()
{
    GlobalAppInstance().scan.NextSyntheticFolderId = -16;
    DeepMode = 1;
    DeletedFolderPass = 0;
    RunDeepScan();
}

void CDosPartition::RunDeepScan()
{
    DummyGeometry = false;
    if (SearchDirectoryClusters() && !StopRequested()) {
        RunDeepPass();
        return;
    }
    if (StopRequested())
        return;
    if (BootSectorPlausible(0) || BootSectorPlausible(6)) {
        ChooseFatCopy();
        RunDeepPass();
        return;
    }
    // No geometry at all: cluster n is volume sector n.
    DummyGeometry = true;
    SectorsPerCluster = 1;
    SectorsPerFat = 1;
    ReservedSectors = 0;
    RootDirSectors = 0;
    ChainMode = 2;
    FatBuffer.clear();
    BuildClusterMap();
    std::fill(ClusterMap.begin(), ClusterMap.end(), 0);
    DeepPass();
}

void CDosPartition::RunDeepPass()
{
    BuildClusterMap();
    if (ChainMode == 2)
        std::fill(ClusterMap.begin(), ClusterMap.end(), 0);
    DeepPass();
}

void CDosPartition::DeepPass()
{
    GlobalApp& app = GlobalAppInstance();
    app.scan.DeepScanStarted = 1;
    NtfsRecordTable.clear();
    NtfsDirectories.clear();
    if (ChainMode != 2 && DeepMode) {
        WalkRootDeep();
    } else {
        BeginPhase(6, 7, 5);
    }
    ScanClusters();
    if (!StopRequested()) {
        VisitDeletedFolders(false);
        m_deletedFolders.clear();
        m_queuedFolders.clear();
        AddLostFolders();
        VisitDeletedFolders(false);
    }
    BeginPhase(7, 7, 2);
    if (!StopRequested())
        AddNtfsFolders();
    if (!StopRequested() && sink() && !CarvedFiles.empty()) {
        RawDataReporter reporter(CarvingEngine::Fat, *sink(), "CDosPartition");
        connect(&reporter, &RawDataReporter::SetMaxProgressValue, this, &ScanEngine::SetMaxProgressValue);
        connect(&reporter, &RawDataReporter::SetProgressValue, this, &ScanEngine::SetProgressValue);
        connect(&reporter, &RawDataReporter::SetStatusMsg, this, &ScanEngine::SetStatusMsg);
        connect(&reporter, &RawDataReporter::ProcessInfo, this, &ScanEngine::ProcessInfo);
        ReportRootIfFirst(ProgressEstimate());
        for (CarvedFileNode& node : CarvedFiles)
            reporter.queue(std::move(node));
        reporter.reportQueued();
    }
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    FoundFolderClusters.clear();
    CarvedFiles.clear();
    NtfsDirectories.clear();
    if (app.scan.FoundEntryCount.load() != 0 && !StopRequested())
        WalkRootLate();
}

void CDosPartition::WalkRootDeep()
{
    WalkRootDirectory();
    BeginPhase(6, 7, 5);
    if (!StopRequested())
        VisitDeletedFolders(true);
    m_deletedFolders.clear();
    m_queuedFolders.clear();
}

void CDosPartition::ScanClusters()
{
    GlobalApp& app = GlobalAppInstance();
    const fat::Geometry g = geometry();
    const std::uint64_t dataStart = g.dataStart();
    if (VolumeSectorCount <= dataStart || SectorsPerCluster == 0)
        return;
    const std::uint32_t spc = SectorsPerCluster;
    const std::uint64_t total = (VolumeSectorCount - dataStart) / spc + 2;
    const bool small = VolumeSectorCount < kSmallVolumeSectors;
    const std::uint32_t perBlock = small ? 1 : std::max<std::uint32_t>(1, kBlockSectors / spc);
    const std::uint32_t clusterBytes = spc * fat::kSector;
    const bool usableFat = ChainMode != 2;

    if (!usableFat) {
        ClearFoundCounters();
        NextEntryId = 2;
    }
    ClusterScanActive = 1;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(total / perBlock));
    app.scan.ProgressPosition = 1;

    RawFileSys carver;
    FatGrowth growth(*this);
    SignatureMatcher matcher(carver, DriveNumber, app.store.ActiveSignatureList, &growth);
    const bool carving = app.scan.SignatureSearchEnabled.load() != 0 && !DummyGeometry;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(perBlock) * clusterBytes + SignatureMatcher::kUnitBytes);
    std::vector<std::uint8_t> unit(std::max<std::size_t>(clusterBytes, SignatureMatcher::kUnitBytes));

    std::uint64_t next = 2;   // the next cluster to examine (after a trusted carve)
    std::uint64_t blockIndex = 0;
    for (std::uint64_t first = 2; first < total && !StopRequested(); first += perBlock, ++blockIndex) {
        app.scan.ProgressPosition = app.scan.ProgressPosition.load() + 1;
        if (blockIndex % 49 == 0) {
            Q_EMIT ProcessInfo(QStringLiteral("Reading Cluster  ") + QString::number(first) + QStringLiteral(" of  ") +
                               QString::number(total));
            Q_EMIT SetProgressValue(static_cast<ulong>(app.scan.ProgressPosition.load()));
        }
        Q_EMIT SetStatusMsg(false);
        const std::uint64_t count = std::min<std::uint64_t>(perBlock, total - first);
        if (next >= first + count)
            continue;
        std::fill(block.begin(), block.end(), 0);
        ReadSectors(ClusterToSector(first), static_cast<int>(count * spc), block.data());

        for (std::uint64_t i = 0; i < count && !StopRequested(); ++i) {
            const std::uint64_t c = first + i;
            if (c < next)
                continue;
            const std::uint8_t* data = block.data() + i * clusterBytes;
            app.scan.SignatureSearchSuspended = 0;
            const bool inMap = c < ClusterMap.size() && c < ClusterMapLength;
            const bool mapFree = !inMap || ClusterMap[static_cast<std::size_t>(c)] == 0;

            if (!DummyGeometry && IsDotEntry(data)) {
                if (EntryCluster(data) != c)
                    continue;
                if (IsDotDotEntry(data + 32)) {
                    app.scan.SignatureSearchSuspended = 1;
                    const std::uint32_t cluster = static_cast<std::uint32_t>(c);
                    const std::uint32_t parent = EntryCluster(data + 32);
                    if (IsKnownFolder(c) || IsDeletedFolderQueued(c))
                        continue;
                    std::uint32_t v = 0;
                    if (usableFat && !fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v))
                        break;
                    if (parent != 0) {
                        if (FoundFolderClusters.size() < limits::kMaxFatLostFolders)
                            FoundFolderClusters.emplace_back(cluster, parent);
                        continue;
                    }
                    FoundEntryRecord record;
                    record.id = NextEntryId++;
                    record.startLocation = cluster;
                    record.attributes = fat::kAttrDirectory;
                    const bool deleted = !usableFat || v == 0;
                    if (deleted)
                        record.flags |= kEntryDeleted;
                    const QString name = QStringLiteral("00000") + QString::number(cluster);
                    ReportFolder(record, name);
                    AddKnownFolder(c, record.id);
                    ClaimChain(cluster, nullptr, false);
                    WalkDirectory(record.id, cluster, deleted, false, false, 0);
                    continue;
                }
            }
            if (!mapFree)
                continue;
            // Records of an earlier NTFS volume (two sectors each).
            for (std::uint32_t k = 0; k < spc; ++k) {
                if (data[k * fat::kSector] != 'F')
                    continue;
                const int skipSectors = CollectNtfsRecord(ClusterToSector(c) + k, data + k * fat::kSector);
                if (skipSectors)
                    k += static_cast<std::uint32_t>(skipSectors) - 1;
            }
            if (!carving || app.scan.SignatureSearchSuspended.load())
                continue;
            if (!matcher.MayMatch(data, clusterBytes))
                continue;
            std::memcpy(unit.data(), data, clusterBytes);
            CarveResult result;
            QString extension;
            SkipCoveredClusters skip = 0;
            app.scan.NameHint.clear();
            const std::uint64_t sector = VolumeStartSector + ClusterToSector(c);
            if (matcher.MatchSignature(unit.data(), unit.size(), &extension, nullptr, true, &result, sector, c,
                                       &skip)) {
                if (CarvedFiles.size() < limits::kMaxCarvedFiles)
                    CarvedFiles.push_back(MakeCarvedFileNode(CarvingEngine::Fat, extension, result,
                                                             app.scan.NameHint, c));
                if (skip)
                    next = c + std::max<std::uint64_t>(1, (result.size + clusterBytes - 1) / clusterBytes);
            }
        }
    }
    ClusterScanActive = 0;
}
