// The deep scan's passes over folders the tree no longer reaches.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "engines/fat/fat_cluster_carver.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

// Sectors read per request by the pass over free clusters (8 MiB).
constexpr std::uint64_t kScanBlockSectors = 16384;

bool StartsWithDot(const std::vector<std::uint8_t>& b)
{
    return !b.empty() && b[0] == '.';
}

bool AllZeroEntryHead(const std::uint8_t* e)
{
    return e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0;
}

std::uint32_t EntrySize(const std::uint8_t* e)
{
    return static_cast<std::uint32_t>(e[28]) | (static_cast<std::uint32_t>(e[29]) << 8) |
           (static_cast<std::uint32_t>(e[30]) << 16) | (static_cast<std::uint32_t>(e[31]) << 24);
}

std::uint32_t LowClusterWord(const std::uint8_t* e)
{
    return static_cast<std::uint32_t>(e[26]) | (static_cast<std::uint32_t>(e[27]) << 8);
}

// The first look at a cluster taken for a folder: its entries up to the
// first empty one, each rated by `rate` as CheckDirEntry rates it. `refused`
// when they cannot be a folder's; `undecided` when `rate` gave -1 (an answer
// it cannot give); `counted` the entries that name a file or folder.
struct EntryLook {
    bool refused = false;
    bool undecided = false;
    int counted = 0;
};

template <typename Rate>
EntryLook LookAtEntries(const std::uint8_t* b, std::size_t bytes, std::uint32_t clusterCount, const Rate& rate)
{
    EntryLook look;
    const std::size_t lastSectorStart = bytes - fat::kSector;
    bool endedAtZero = false;
    std::size_t off = 0;
    for (; off + fat::kEntryBytes <= bytes; off += fat::kEntryBytes) {
        const std::uint8_t* e = b + off;
        if (e[0] == 0) {
            endedAtZero = AllZeroEntryHead(e);
            break;
        }
        const int answer = rate(e);
        if (answer < 0) {
            look.undecided = true;
            return look;
        }
        if (answer == 0) {
            if (off < lastSectorStart) {
                look.refused = true;
                return look;
            }
            break;
        }
        if (answer == 2)
            continue;
        const std::uint32_t size = EntrySize(e);
        const std::uint32_t low = LowClusterWord(e);
        if ((size == 0 || size > 9) && low >= 1 && low <= clusterCount)
            ++look.counted;
    }
    look.refused = look.counted == 0 || (look.counted == 1 && off > 0 && !endedAtZero);
    return look;
}

} // namespace

void CDosPartition::WalkRootLate(int firstPart, int parts)
{
    BeginPhasePart(firstPart, parts);
    if (FatType == fat::kFat32)
        ListOrphanChains();
    else
        WalkFixedRootDeep();
    BeginPhasePart(firstPart + 1, parts);
    if (!StopRequested() && !DummyGeometry)
        ScanBrokenEntries();
}

void CDosPartition::ShowClusterProgress(std::uint32_t cluster)
{
    // The clusters looked at so far, of the data area's; the entries listed
    // meanwhile step on from there.
    const std::uint32_t done = cluster - 2;
    GlobalAppInstance().scan.ProgressPosition = done;
    Q_EMIT SetProgressValue(done);
}

void CDosPartition::ListOrphanChains()
{
    if (ClusterMap.empty()) {
        AddRootChainFolder(2, true);
        return;
    }
    // A pass of its own over the clusters.
    BeginProgressPass(ClusterCount > 2 ? ClusterCount - 2 : 0);
    std::uint32_t marks = 0;
    for (std::uint32_t c = 2; c < ClusterCount && c < ClusterMapLength && c < ClusterMap.size() && !StopRequested();
         ++c) {
        if (c % 32 == 0 && marks++ % 100 == 0) {
            ShowClusterProgress(c);
            Q_EMIT ProcessInfo(trEngine("Reading Cluster ") + QString::number(c) + trEngine(" of ") +
                               QString::number(ClusterCount));
        }
        if (ClusterMap[c] != 1)
            continue;
        if (ChainMode == 2) {
            AddClusterAsFolder(c, ClusterCount, false, true);
            continue;
        }
        std::uint32_t v = 0;
        fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v);
        ClaimChain(c, nullptr, false);
        AddRootChainFolder(c, v == 0);
    }
    EndProgressPass();
}

void CDosPartition::ScanBrokenEntries()
{
    if (ChainMode == 2 || ClusterMap.empty())
        return;
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    const bool foundVolume = node && (node->kind == kLostVolumeDeep || node->kind == kReaderVolume19);
    // Found volumes carve their free clusters here (the cluster loop does
    // not run for them).
    std::optional<FatClusterCarver> carver;
    if (foundVolume)
        carver.emplace(*this);
    // Clusters are read in blocks of up to 8 MiB; most free clusters are
    // empty and need no more than a look at their first byte.
    const std::size_t clusterBytes = static_cast<std::size_t>(SectorsPerCluster) * fat::kSector;
    const std::uint64_t lastCluster = geometry().dataClusters() + 2;   // past the volume's last cluster
    // Never a block larger than the volume's clusters: a small volume needs no 8 MiB buffer.
    const std::uint64_t perBlock =
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(kScanBlockSectors / SectorsPerCluster, lastCluster - 2));
    // Made on the first read: most scans read no cluster here, and the
    // pages of a fresh 8 MiB buffer cost more to fault in than the reads.
    std::unique_ptr<std::uint8_t[]> block;
    // The cluster loop looked at every cluster it read whole: those that
    // cannot start a broken folder are claimed without a second read. Found
    // volumes carve here, so they read every free cluster.
    std::vector<bool> noFolder;
    if (!foundVolume && m_noBrokenFolderLimit == ClusterCount &&
        m_noBrokenFolderDataSectors == geometry().dataSectors())
        noFolder.swap(m_noBrokenFolder);
    m_noBrokenFolder.clear();
    const auto knownNoFolder = [&](std::uint64_t c) { return c < noFolder.size() && noFolder[c]; };
    std::uint64_t blockFirst = 0;
    std::uint64_t blockCount = 0;
    auto clusterData = [&](std::uint32_t c) -> const std::uint8_t* {
        if (c >= lastCluster)
            return nullptr;
        if (c < blockFirst || c >= blockFirst + blockCount) {
            blockFirst = c;
            blockCount = std::min<std::uint64_t>(perBlock, lastCluster - c);
            // Only the free clusters ahead that still need a look.
            if (!noFolder.empty()) {
                std::uint64_t n = 1;
                while (n < blockCount && !knownNoFolder(c + n) && c + n < ClusterMap.size() && ClusterMap[c + n] == 0)
                    ++n;
                blockCount = n;
            }
            // Unreadable sectors are zeros: no mark is taken from them.
            // Every byte of the read is written, so the buffer's own bytes
            // are never seen.
            if (!block)
                block = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(perBlock) * clusterBytes);
            std::vector<bool> bad;
            const bool whole = ReadSectorsEach(ClusterToSector(c), static_cast<std::uint32_t>(blockCount * SectorsPerCluster),
                                               block.get(), bad);
            if (carver)
                carver->holdWindow(ClusterToSector(c), block.get(), blockCount * SectorsPerCluster, whole);
        }
        return block.get() + (c - blockFirst) * clusterBytes;
    };
    // A pass of its own over the clusters, after the orphan-chain pass.
    BeginProgressPass(ClusterCount > 2 ? ClusterCount - 2 : 0);
    std::uint32_t marks = 0;
    for (std::uint32_t c = 2; c < ClusterCount && c < ClusterMapLength && c < ClusterMap.size() && !StopRequested();
         ++c) {
        if (c % 32 == 0 && marks++ % 1023 == 0) {
            Q_EMIT ProcessInfo(trEngine("Reading Cluster  ") + QString::number(c) + trEngine(" of  ") +
                               QString::number(ClusterCount) + trEngine(" for Broken Entries "));
            ShowClusterProgress(c);
        }
        if (ClusterMap[c] != 0)
            continue;
        if (knownNoFolder(c)) {
            MarkClusterClaimed(c);
            continue;
        }
        std::uint32_t v = 0;
        fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v);
        const std::uint8_t* data = clusterData(c);
        if (!data) {
            MarkClusterClaimed(c);
            continue;
        }
        // A cluster whose first entry is the end of a directory lists nothing.
        const bool listed = data[0] != 0 && AddClusterAsFolder(c, ClusterCount, true, v == 0, data);
        if (data[0] == 0)
            MarkClusterClaimed(c);
        if (listed || v != 0 || !carver || !carver->enabled())
            continue;
        GlobalAppInstance().scan.SignatureSearchSuspended = 0;
        const std::uint64_t covered = carver->carve(data, c);
        if (covered == 0)
            continue;
        // Past the carved file's last cluster.
        const std::uint64_t after = static_cast<std::uint64_t>(c) + covered;
        if (after >= ClusterCount)
            break;
        c = static_cast<std::uint32_t>(after) - 1;
    }
    EndProgressPass();
}

void CDosPartition::WalkFixedRootDeep()
{
    if (RootDirSectors == 0)
        return;
    // The entries of an unreadable sector are lost, the others kept.
    std::vector<std::uint8_t> region;
    std::vector<bool> bad;
    ReadFixedRoot(region, bad);
    for (std::size_t off = 0; off + fat::kEntryBytes <= region.size() && !StopRequested(); off += fat::kEntryBytes) {
        if (!bad.empty() && bad[off / fat::kSector])
            continue;
        if (region[off] == 0)
            break;
        FoundEntryRecord r;
        QString name;
        if (CheckDirEntry(region.data() + off, ClusterCount, nullptr) != 1)
            continue;
        if (!ParseDirEntry(region.data(), region.size(), off, r, -1, name, 0, false))
            continue;
        if (r.isFolder()) {
            if (IsKnownFolder(r.startLocation) && sink())
                sink()->ReplaceFoundDirName(r, name);
            continue;
        }
        // The root walk of this pass listed the root's files already.
        if (m_fixedRootWalked)
            continue;
        ReportFile(r, name);
    }
}

bool CDosPartition::LooksLikeRootDirectory(std::uint32_t c)
{
    std::vector<std::uint8_t> b;
    if (!ReadDirectoryBuffer(c, b) || b.empty() || b[0] == '.')
        return false;
    int counted = 0;
    bool endedAtZero = false;
    std::size_t off = 0;
    for (; off + fat::kEntryBytes <= b.size(); off += fat::kEntryBytes) {
        const std::uint8_t* e = b.data() + off;
        if (e[0] == 0) {
            endedAtZero = AllZeroEntryHead(e);
            break;
        }
        const int answer = CheckDirEntry(e, ClusterCount, nullptr);
        if (answer == 0)
            break;
        if (answer == 2)
            continue;
        const std::uint32_t size = EntrySize(e);
        if (size == 0 || size > 9)
            ++counted;
    }
    return counted >= 2 || (counted == 1 && (endedAtZero || off == 0));
}

bool CDosPartition::AddClusterAsFolder(std::uint32_t c, std::uint32_t limit, bool broken, bool deleted,
                                      const std::uint8_t* data)
{
    MarkClusterClaimed(c);
    std::vector<std::uint8_t> b;
    if (data)
        b.assign(data, data + static_cast<std::size_t>(SectorsPerCluster) * fat::kSector);
    else if (!ReadDirectoryBuffer(c, b))
        return false;   // an unreadable cluster is not taken for a folder
    if (b.empty() || (broken && StartsWithDot(b)))
        return false;
    // A stop ends the look undecided: nothing is listed.
    const EntryLook look = LookAtEntries(b.data(), b.size(), ClusterCount, [&](const std::uint8_t* e) {
        return StopRequested() ? -1 : CheckDirEntry(e, limit, nullptr);
    });
    if (look.refused || look.undecided)
        return false;
    if (look.counted <= 2) {
        for (std::size_t o = 0; o < std::min<std::size_t>(2, b.size() / fat::kEntryBytes); ++o) {
            if (b[o * fat::kEntryBytes] == 0)
                break;
            FoundEntryRecord probe;
            QString probeName;
            if (!ParseDirEntry(b.data(), b.size(), o * fat::kEntryBytes, probe, -1, probeName, 0, true))
                return false;
        }
    }
    FoundEntryRecord folder = NewFolderRecord(c, deleted);
    ReportFolder(folder, (broken ? QStringLiteral("Broken") : QStringLiteral("Root")) + QString::number(c));
    AddKnownFolder(c, folder.id);
    for (std::size_t o = 0; o + fat::kEntryBytes <= b.size() && !StopRequested(); o += fat::kEntryBytes) {
        if (b[o] == 0)
            break;
        std::uint32_t corrected = 0;
        if (CheckDirEntry(b.data() + o, limit, &corrected) == 0)
            continue;
        FoundEntryRecord r;
        QString name;
        r.flags = deleted ? kEntryDeleted : 0;
        if (!ParseDirEntry(b.data(), b.size(), o, r, -1, name, 0, true))
            continue;
        r.parentId = folder.id;
        if (deleted)
            r.flags |= kEntryDeleted;
        if (r.isFolder()) {
            if (corrected > 2)
                r.startLocation = corrected;
            if (!broken && IsKnownFolder(r.startLocation) && sink())
                sink()->ReplaceFoundDirName(r, name);
            continue;
        }
        MarkClusterClaimed(static_cast<std::uint32_t>(r.startLocation));
        ReportFile(r, name);
    }
    return true;
}

bool CDosPartition::MayStartBrokenFolder(const std::uint8_t* data) const
{
    return MayStartBrokenFolder(data, SectorsPerCluster, ClusterCount, geometry().dataSectors());
}

bool CDosPartition::MayStartBrokenFolder(const std::uint8_t* data, std::uint32_t sectorsPerCluster,
                                         std::uint32_t clusterCount, std::uint64_t dataSectors)
{
    if (data[0] == 0 || data[0] == '.')
        return false;
    // A folder entry whose first sector decides leaves the answer open.
    const EntryLook look =
        LookAtEntries(data, static_cast<std::size_t>(sectorsPerCluster) * fat::kSector, clusterCount,
                      [&](const std::uint8_t* e) { return CheckDirEntryFields(e, clusterCount, dataSectors); });
    return !look.refused;
}

void CDosPartition::AddRootChainFolder(std::uint32_t c, bool deleted)
{
    if (!LooksLikeRootDirectory(c))
        return;
    const std::vector<std::uint32_t> chain = GetClusterChain(c);
    std::uint32_t holderId = 0;
    std::int64_t preceding = -1;
    std::vector<std::uint8_t> b;
    for (std::size_t k = 0; k < chain.size() && !StopRequested(); ++k) {
        if (!ReadDirectoryBuffer(chain[k], b)) {
            preceding = -1;   // this cluster's entries are lost; the chain goes on
            continue;
        }
        if (b.empty() || b[0] == '.')
            break;
        std::uint32_t files = 0;
        for (std::size_t o = 0; o + fat::kEntryBytes <= b.size() && !StopRequested(); o += fat::kEntryBytes) {
            if (b[o] == 0)
                break;
            std::uint32_t corrected = 0;
            if (CheckDirEntry(b.data() + o, ClusterCount, &corrected) == 0)
                continue;
            FoundEntryRecord r;
            QString name;
            r.flags = deleted ? kEntryDeleted : 0;
            if (!ParseDirEntry(b.data(), b.size(), o, r, preceding, name, chain[k], false))
                continue;
            if (deleted)
                r.flags |= kEntryDeleted;
            if (r.isFolder()) {
                if (corrected > 2)
                    r.startLocation = corrected;
                if (IsKnownFolder(r.startLocation) && sink())
                    sink()->ReplaceFoundDirName(r, name);
                continue;
            }
            ClaimChain(static_cast<std::uint32_t>(r.startLocation), &r, false);
            ++files;
            if (c != 2) {
                if (!holderId) {
                    FoundEntryRecord holder;
                    holder.id = NextEntryId++;
                    holder.startLocation = c;
                    holder.attributes = fat::kAttrDirectory;
                    ReportFolder(holder, QStringLiteral("$Root") + QString::number(c));
                    AddKnownFolder(c, holder.id);
                    holderId = holder.id;
                }
                r.parentId = holderId;
            } else {
                r.parentId = 0;
            }
            ReportFile(r, name);
        }
        if (k == 0 && files == 0)
            break;
        preceding = chain[k];
    }
}

void CDosPartition::AddLostFolders()
{
    DeletedFolderPass = 1;
    bool lostRootMade = IsKnownFolder(1);
    while (!FoundFolderClusters.empty() && !StopRequested()) {
        std::unordered_set<std::uint32_t> own;
        own.reserve(FoundFolderClusters.size());
        for (const auto& node : FoundFolderClusters)
            own.insert(node.first);
        // A folder whose parent is itself a found folder is listed by that
        // parent's walk (or later, once the parent is listed). When every
        // node waits on another (a cycle), the first one is listed anyway.
        std::size_t pick = FoundFolderClusters.size();
        for (std::size_t i = 0; i < FoundFolderClusters.size(); ++i) {
            const auto& node = FoundFolderClusters[i];
            if (IsKnownFolder(node.first) || node.second == node.first || !own.count(node.second)) {
                pick = i;
                break;
            }
        }
        if (pick == FoundFolderClusters.size())
            pick = 0;
        const auto [cluster, parentCluster] = FoundFolderClusters[pick];
        FoundFolderClusters.erase(FoundFolderClusters.begin() + static_cast<std::ptrdiff_t>(pick));
        StepListedUnit();
        if (IsKnownFolder(cluster))
            continue;   // a walk listed it already

        std::uint32_t parentId = 0;
        if (IsKnownFolder(parentCluster) && parentCluster != cluster) {
            parentId = m_knownFolders.at(parentCluster);
        } else {
            if (!lostRootMade) {
                FoundEntryRecord lost;
                lost.id = ReservedFolderId::kFatLostFolders;
                lost.startLocation = 1;
                lost.attributes = fat::kAttrDirectory;
                ReportFolder(lost, trEngine("Lost Folders"));
                AddKnownFolder(1, lost.id);
                lostRootMade = true;
            }
            FoundEntryRecord holder;
            holder.id = NextEntryId++;
            holder.parentId = ReservedFolderId::kFatLostFolders;
            holder.startLocation = parentCluster;
            holder.attributes = fat::kAttrDirectory;
            ReportFolder(holder, trEngine("Folder") + QString::number(parentCluster));
            if (parentCluster != cluster)
                AddKnownFolder(parentCluster, holder.id);
            parentId = holder.id;
        }
        std::uint32_t v = 0;
        const bool usable = ChainMode != 2 && fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, cluster, v);
        const bool deleted = !usable || (v & 0x0FFFFFFF) == 0;
        FoundEntryRecord folder = NewFolderRecord(cluster, deleted);
        folder.parentId = parentId;
        if (DirectoryPartlyUnreadable(cluster, deleted))
            folder.flags |= kEntryPartlyUnreadable;
        ReportFolder(folder, trEngine("Folder") + QString::number(cluster));
        AddKnownFolder(cluster, folder.id);
        ClaimChain(cluster, nullptr, false);
        WalkDirectory(folder.id, cluster, deleted, false, false, 0);
    }
    DeletedFolderPass = 0;
}
