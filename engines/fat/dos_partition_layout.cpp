// The layout a FAT scan uses, held against what the volume shows. A boot
// sector can be newer than the folders (a re-formatted card) or have one
// field wrong; the folders' own "." entries, which name their clusters, and
// the files' chains say where the data area really starts and how large a
// cluster is.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"

#include <algorithm>
#include <cstring>

namespace {

// Evidence gathered from the root: enough to outvote a damaged entry or
// two, bounded so that a large root costs a few reads.
constexpr int kMaxEvidence = 64;
// The fixed root's sectors and the FAT32 root's bytes looked at.
constexpr std::uint32_t kRootSectorsLooked = 64;
constexpr std::size_t kRootChainBytesLooked = 64u << 10;
// A file's chain is followed only up to this many clusters for the check.
constexpr std::uint64_t kMaxCheckedChain = 65536;

bool IsDotEntry(const std::uint8_t* e)
{
    return std::memcmp(e, ".       ", 8) == 0;
}

bool IsDotDotEntry(const std::uint8_t* e)
{
    return std::memcmp(e, "..      ", 8) == 0;
}

} // namespace

CDosPartition::HeldLayout CDosPartition::HoldLayout() const
{
    return {FatType, SectorsPerCluster, SectorsPerFat, ReservedSectors, RootDirSectors, RootCluster, VolumeSectorCount};
}

void CDosPartition::TakeLayout(const HeldLayout& l)
{
    FatType = l.fatType;
    SectorsPerCluster = l.sectorsPerCluster;
    SectorsPerFat = l.sectorsPerFat;
    ReservedSectors = l.reservedSectors;
    RootDirSectors = l.rootDirSectors;
    RootCluster = l.rootCluster;
    VolumeSectorCount = l.volumeSectorCount;
}

void CDosPartition::SetClusterLimit()
{
    if (ChainMode == 2)
        ClusterCount = SectorsPerCluster == 0 ? 0
                                              : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                    VolumeSectorCount / SectorsPerCluster, 0xFFFFFFFEull));
    else
        ClusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(geometry().fatEntryCount(), 0xFFFFFFFEull));
}

std::size_t CDosPartition::SamplesAgreeing() const
{
    const fat::Geometry g = geometry();
    if (g.sectorsPerCluster == 0)
        return 0;
    const std::uint64_t end = g.dataClusters() + 2;
    return static_cast<std::size_t>(std::count_if(DirClusterSamples.begin(), DirClusterSamples.end(),
                                                  [&](const DirClusterSample& s) {
                                                      return s.cluster >= 2 && s.cluster < end &&
                                                             g.clusterToSector(s.cluster) == s.sector;
                                                  }));
}

CDosPartition::LayoutEvidence CDosPartition::RootLayoutEvidence()
{
    LayoutEvidence ev;
    const fat::Geometry g = geometry();
    if (g.sectorsPerCluster == 0)
        return ev;
    const std::uint64_t end = g.dataClusters() + 2;
    const std::uint64_t clusterBytes = g.clusterBytes();

    // The root's first sectors: the fixed region, or the first clusters of
    // the FAT32 root chain (the root cluster taken as the root walk takes it).
    std::vector<std::uint8_t> root;
    std::vector<bool> bad;
    if (FatType == fat::kFat32) {
        const std::uint32_t first = RootCluster < 2 || RootCluster > end ? 2 : RootCluster;
        std::vector<std::uint32_t> chain = GetClusterChain(first);
        if (chain.empty())
            chain.push_back(first);
        std::vector<std::uint8_t> cluster;
        std::vector<bool> clusterBad;
        for (std::size_t i = 0; i < chain.size() && (i == 0 || root.size() + clusterBytes <= kRootChainBytesLooked) &&
                                !StopRequested();
             ++i) {
            const bool whole = ReadDirectoryCluster(chain[i], cluster, clusterBad);
            if (cluster.empty())
                break;
            // The root has no "." entry: a cluster that starts with one is a
            // sub-folder's, read where the layout puts the root.
            if (i == 0 && (whole || !clusterBad[0]) && IsDotEntry(cluster.data())) {
                ++ev.disagree;
                return ev;
            }
            root.insert(root.end(), cluster.begin(), cluster.end());
            for (std::uint32_t s = 0; s < SectorsPerCluster; ++s)
                bad.push_back(!whole && clusterBad[s]);
        }
    } else {
        const std::uint32_t sectors = std::min(RootDirSectors, kRootSectorsLooked);
        root.assign(static_cast<std::size_t>(sectors) * fat::kSector, 0);
        if (sectors != 0)
            static_cast<void>(ReadSectorsEach(g.fixedRootStart(), sectors, root.data(), bad));
    }

    std::uint8_t sector[fat::kSector];
    for (std::size_t off = 0; off + fat::kEntryBytes <= root.size() && ev.agree + ev.disagree < kMaxEvidence; off += fat::kEntryBytes) {
        if (StopRequested())
            break;
        if (!bad.empty() && bad[off / fat::kSector])
            continue;
        const std::uint8_t* e = root.data() + off;
        if (e[0] == 0)
            break;   // the root's end
        if (e[0] == fat::kDeletedMark || e[0] == '.')
            continue;
        // Only entries that look like a file's or folder's tell anything:
        // their name and date hold up (whatever their cluster).
        const int answer = CheckDirEntryFields(e, UINT32_MAX, UINT64_MAX);
        if (answer == 0 || answer == 2 || (e[11] & fat::kAttrVolumeLabel))
            continue;
        const std::uint32_t c = fat::EntryFirstCluster(e);
        if (c < 2)
            continue;
        if (c >= end) {
            ++ev.disagree;
            continue;
        }
        if (e[11] & fat::kAttrDirectory) {
            if (!ReadSectors(ClusterToSector(c), 1, sector))
                continue;
            const std::uint32_t up = fat::EntryFirstCluster(sector + fat::kEntryBytes);
            const bool home = IsDotEntry(sector) && fat::EntryFirstCluster(sector) == c &&
                              IsDotDotEntry(sector + fat::kEntryBytes) &&
                              (up == 0 || (FatType == fat::kFat32 && up == RootCluster));
            ++(home ? ev.agree : ev.disagree);
            continue;
        }
        const std::uint64_t size = fat::EntrySize(e);
        if (size == 0)
            continue;
        if ((size + fat::kSector - 1) / fat::kSector > g.dataSectors()) {
            ++ev.disagree;
            continue;
        }
        const std::uint64_t needed = (size + clusterBytes - 1) / clusterBytes;
        if (ChainMode == 2 || needed > kMaxCheckedChain)
            continue;
        const std::vector<std::uint32_t> chain = GetClusterChain(c);
        if (chain.size() == needed)
            ++ev.agree;
        else if (chain.empty() || chain.size() > needed || !FatEntryUnreadable(chain.back()))
            ++ev.disagree;
    }
    return ev;
}

void CDosPartition::SettleBootLayout(bool searched)
{
    m_layoutInDoubt = false;
    const HeldLayout boot = HoldLayout();
    LayoutEvidence root;
    bool rootLooked = false;
    if (!searched) {
        // The quick scan: the boot sector's FAT copy is chosen already. A
        // root that bears the layout out settles it; only a root that
        // refutes it has the volume searched for folder starts.
        root = RootLayoutEvidence();
        rootLooked = true;
        if (!root.refutes())
            return;
        SearchDirectoryClusters();
        m_replay.clear();
        ReleaseReadBuffer();
        if (StopRequested()) {
            DirClusterSamples.clear();
            return;
        }
    }
    const std::size_t samples = DirClusterSamples.size();
    const std::size_t agreeing = SamplesAgreeing();
    bool folders = false;
    if (agreeing < samples) {
        // Folder starts lie elsewhere: the layout they give, when it places
        // more of them than the boot sector's does. The volume keeps the
        // total its boot sector gives, by which the FAT type is told.
        if (DeriveLayoutFromSamples() && SamplesAgreeing() > agreeing)
            folders = true;
        else
            TakeLayout(boot);
    }
    if (folders || searched) {
        ChooseFatCopy();
        if (folders)
            PreferCopyHoldingFolders();
        SetClusterLimit();
    }
    DirClusterSamples.clear();
    if (folders || agreeing != 0)
        return;
    // No folder start bears the boot sector's layout out and none gives
    // another: the root tells whether to trust it.
    if (!rootLooked)
        root = RootLayoutEvidence();
    if (root.refutes()) {
        m_layoutInDoubt = true;
        FlagRootPartlyUnreadable();
    }
}

void CDosPartition::PreferCopyHoldingFolders()
{
    if (ChainMode != 0 || FatBuffer.empty())
        return;
    const fat::Geometry g = geometry();
    const std::uint64_t end = g.dataClusters() + 2;
    int free1 = 0;
    int free2 = 0;
    std::uint8_t sector[fat::kSector];
    for (const DirClusterSample& s : DirClusterSamples) {
        if (StopRequested())
            return;
        if (s.cluster < 2 || s.cluster >= end || g.clusterToSector(s.cluster) != s.sector)
            continue;
        const std::uint64_t at = fat::FatEntryOffset(FatType, s.cluster);
        const std::size_t in = static_cast<std::size_t>(at % fat::kSector);
        const std::size_t width = FatType == fat::kFat32 ? 4 : 2;
        std::uint32_t v1 = 0;
        // An entry across two sectors is left out.
        if (in + width > fat::kSector || at / fat::kSector >= SectorsPerFat ||
            !fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, s.cluster, v1) ||
            !readFatSectors(1, static_cast<std::uint32_t>(at / fat::kSector), 1, sector))
            continue;
        std::uint32_t v2 = static_cast<std::uint32_t>(sector[in]) | (static_cast<std::uint32_t>(sector[in + 1]) << 8);
        if (FatType == fat::kFat32)
            v2 = (v2 | (static_cast<std::uint32_t>(sector[in + 2]) << 16) | (static_cast<std::uint32_t>(sector[in + 3]) << 24)) &
                 0x0FFFFFFF;
        else if (FatType == fat::kFat12)
            v2 = (s.cluster & 1) ? v2 >> 4 : v2 & 0xFFF;
        free1 += v1 == 0;
        free2 += v2 == 0;
    }
    if (free2 < free1) {
        ChainMode = 1;
        LoadFat();
    }
}
