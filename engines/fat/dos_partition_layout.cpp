// The layout a FAT scan uses, held against what the volume shows. A boot
// sector can be newer than the folders (a re-formatted card) or have one
// field wrong; the folders' own "." entries, which name their clusters, and
// the files' chains say where the data area really starts and how large a
// cluster is.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/tally.h"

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
// The sectors after a fixed root region looked at for the zeroed root
// slots of a longer region.
constexpr std::uint32_t kZeroRunLooked = 256;
// The sectors either side of the boot sector's second FAT copy searched
// for where that copy really starts.
constexpr std::uint32_t kFatCopySearch = 4096;

bool AllZero(const std::uint8_t* p, std::size_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

} // namespace

void CDosPartition::TakeLayout(const fat::Geometry& l)
{
    FatType = l.fatType;
    SectorsPerCluster = l.sectorsPerCluster;
    SectorsPerFat = l.sectorsPerFat;
    ReservedSectors = l.reservedSectors;
    RootDirSectors = l.rootDirSectors;
    RootCluster = l.rootCluster;
    VolumeSectorCount = l.volumeSectorCount;
    FatCount = l.fatCount;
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
    // The files' first clusters, where their chains bear the cluster size out.
    std::vector<std::uint32_t> firstClusters;
    int halfAgree = 0;
    int halfFits = 0;
    std::uint32_t sectors = 0;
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
            if (i == 0 && (whole || !clusterBad[0]) && fat::IsDotEntry(cluster.data())) {
                ev.disagreeAll();
                return ev;
            }
            root.insert(root.end(), cluster.begin(), cluster.end());
            for (std::uint32_t s = 0; s < SectorsPerCluster; ++s)
                bad.push_back(!whole && clusterBad[s]);
        }
    } else {
        sectors = std::min(RootDirSectors, kRootSectorsLooked);
        root.assign(static_cast<std::size_t>(sectors) * fat::kSector, 0);
        if (sectors != 0)
            static_cast<void>(ReadSectorsEach(g.fixedRootStart(), sectors, root.data(), bad));
    }

    std::uint8_t sector[fat::kSector];
    int looked = 0;
    for (std::size_t off = 0; off + fat::kEntryBytes <= root.size() && looked < kMaxEvidence; off += fat::kEntryBytes) {
        if (StopRequested())
            break;
        if (!bad.empty() && bad[off / fat::kSector])
            continue;
        const std::uint8_t* e = root.data() + off;
        if (e[0] == 0) {
            // The root's end: nothing is written after it. A fixed region
            // that holds more past it reaches into the data area, which
            // then starts earlier than the layout puts it.
            if (FatType != fat::kFat32) {
                for (std::size_t at = off; at < root.size(); ++at) {
                    if (root[at] != 0 && (bad.empty() || !bad[at / fat::kSector])) {
                        ++ev.startDisagree;
                        break;
                    }
                }
            }
            break;
        }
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
        ++looked;
        if (c >= end) {
            ev.disagreeAll();
            continue;
        }
        if (e[11] & fat::kAttrDirectory) {
            // A folder's first sector tells both where the data area starts
            // and how large a cluster is.
            if (!ReadSectors(ClusterToSector(c), 1, sector))
                continue;
            const std::uint32_t up = fat::EntryFirstCluster(sector + fat::kEntryBytes);
            const bool home = fat::IsDotEntry(sector) && fat::EntryFirstCluster(sector) == c &&
                              fat::IsDotDotEntry(sector + fat::kEntryBytes) &&
                              (up == 0 || (FatType == fat::kFat32 && up == RootCluster));
            if (home) {
                ++ev.startAgree;
                ++ev.sizeAgree;
            } else {
                ev.disagreeAll();
            }
            continue;
        }
        // A file's chain tells how large a cluster is.
        std::size_t length = 0;
        const int chain = FileChainFits(e, &length);
        const std::uint64_t half = clusterBytes / 2;
        if (chain > 0) {
            ++ev.sizeAgree;
            firstClusters.push_back(c);
            // One cluster of half the size would hold it too.
            if (fat::EntrySize(e) <= half)
                ++halfAgree;
        } else if (chain < 0) {
            ++ev.sizeDisagree;
            // Its chain has the clusters half the size needs.
            if (half >= fat::kSector && length != 0 && length == (fat::EntrySize(e) + half - 1) / half)
                ++halfFits;
        }
    }
    if (FatType != fat::kFat32 && sectors == RootDirSectors && sectors != 0 && !StopRequested())
        ev.startDisagree += FixedRootRegionOverrun(root, bad, firstClusters);
    // The files that one cluster of half the size would hold as well tell
    // nothing for this size against half of it. Half of it is what the
    // rest of the files show when each chain that does not fit this size
    // fits that one; and what the FAT shows when it is twice as long as
    // this size's clusters need (it was made for clusters half as large).
    if (g.sectorsPerCluster >= 2 && ev.sizeAgree == halfAgree && halfFits != 0 && halfFits == ev.sizeDisagree) {
        ev.sizeAgree = 0;
    } else if (g.sectorsPerCluster >= 2 && FatMadeForSmallerClusters()) {
        ev.sizeAgree -= halfAgree;
        ++ev.sizeDisagree;
    }
    return ev;
}

bool CDosPartition::FatMadeForSmallerClusters() const
{
    const fat::Geometry g = geometry();
    const std::uint64_t entries = g.dataClusters() + 2;
    const std::uint64_t bytes = FatType == fat::kFat12   ? (entries * 3 + 1) / 2
                                : FatType == fat::kFat32 ? entries * 4
                                                         : entries * 2;
    // Formatters size the FAT for its clusters, some a sector or two over,
    // and mkfs.fat pads it to whole clusters: only a FAT of three sectors
    // or more, longer than its need by more than that, can show twice it.
    const std::uint64_t needed = (bytes + fat::kSector - 1) / fat::kSector;
    return bytes >= 3 * fat::kSector && static_cast<std::uint64_t>(g.sectorsPerFat) * fat::kSector >= 2 * bytes &&
           g.sectorsPerFat >= needed + g.sectorsPerCluster + 2;
}

int CDosPartition::FileChainFits(const std::uint8_t* e, std::size_t* length)
{
    const fat::Geometry g = geometry();
    const std::uint64_t size = fat::EntrySize(e);
    if (size == 0 || g.sectorsPerCluster == 0)
        return 0;
    if ((size + fat::kSector - 1) / fat::kSector > g.dataSectors())
        return -1;
    const std::uint64_t needed = (size + g.clusterBytes() - 1) / g.clusterBytes();
    if (ChainMode == 2 || needed > kMaxCheckedChain)
        return 0;
    const std::vector<std::uint32_t> chain = GetClusterChain(fat::EntryFirstCluster(e));
    if (length)
        *length = chain.size();
    if (chain.size() == needed)
        return 1;
    if (chain.empty() || chain.size() > needed || !FatEntryUnreadable(chain.back()))
        return -1;
    return 0;
}

bool CDosPartition::ClusterHasPredecessor(std::uint32_t cluster) const
{
    if (ChainMode == 2 || FatBuffer.empty())
        return false;
    const std::uint64_t last = std::min<std::uint64_t>(ClusterCount + 1ull, geometry().fatEntryCount());
    std::uint32_t value = 0;
    for (std::uint64_t n = 2; n <= last; ++n)
        if (fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, n, value) && value == cluster)
            return true;
    return false;
}

int CDosPartition::FixedRootRegionOverrun(const std::vector<std::uint8_t>& root, const std::vector<bool>& bad,
                                          const std::vector<std::uint32_t>& firstClusters)
{
    const fat::Geometry g = geometry();
    const std::uint64_t start = g.dataStart();
    const auto readable = [&](std::size_t at) { return bad.empty() || !bad[at / fat::kSector]; };
    std::size_t end = root.size();
    for (std::size_t off = 0; off + fat::kEntryBytes <= root.size() && end == root.size(); off += fat::kEntryBytes)
        if (root[off] == 0 && readable(off))
            end = off;
    if (end == root.size()) {
        // Every slot of the region in use: where the layout puts the data
        // area's first sector, the root's entries go on when the region is
        // longer than the boot sector says. Live entries there whose chains
        // have the clusters their sizes need, in a cluster no chain leads
        // into (so no folder's later cluster), and nothing that is no entry,
        // are the root's.
        std::uint8_t next[fat::kSector];
        if (!ReadSectors(start, 1, next) || fat::IsDotEntry(next) || ClusterHasPredecessor(2))
            return 0;
        int fitting = 0;
        for (std::size_t off = 0; off < fat::kSector; off += fat::kEntryBytes) {
            const std::uint8_t* e = next + off;
            if (e[0] == 0)
                break;
            if (e[0] == fat::kDeletedMark)
                continue;
            const int answer = CheckDirEntryFields(e, UINT32_MAX, UINT64_MAX);
            if (answer == 0)
                return 0;
            if (answer == 2 || (e[11] & (fat::kAttrVolumeLabel | fat::kAttrDirectory)))
                continue;
            const int chain = FileChainFits(e);
            if (chain < 0)
                return 0;
            fitting += chain;
        }
        return fitting > 0 ? 1 : 0;
    }
    // The region ends within itself and holds nothing after its end. Its
    // zeroed slots going on past it, over the data area's first sectors,
    // and ending inside a cluster: a longer region's. Each file of the
    // root whose first cluster the layout puts wholly on those zeros (a
    // file's data read from a root's empty slots) refutes it. A run that
    // ends on a cluster's boundary is a file's own zeros.
    for (std::size_t at = end; at < root.size(); ++at)
        if (root[at] != 0 && readable(at))
            return 0;
    const std::uint32_t spc = g.sectorsPerCluster;
    const std::uint64_t looked = std::min<std::uint64_t>(kZeroRunLooked, g.dataSectors());
    if (spc < 2 || looked == 0 || firstClusters.empty())
        return 0;
    std::vector<std::uint8_t> after(static_cast<std::size_t>(looked) * fat::kSector);
    std::vector<bool> afterBad;
    static_cast<void>(ReadSectorsEach(start, static_cast<std::uint32_t>(looked), after.data(), afterBad));
    std::uint64_t zeros = 0;
    while (zeros < looked && (afterBad.empty() || !afterBad[zeros]) &&
           AllZero(after.data() + zeros * fat::kSector, fat::kSector))
        ++zeros;
    if (zeros == 0 || zeros == looked || (afterBad.size() > zeros && afterBad[zeros]) || zeros % spc == 0)
        return 0;
    return static_cast<int>(std::count_if(firstClusters.begin(), firstClusters.end(), [&](std::uint32_t c) {
        return g.clusterToSector(c) + spc <= start + zeros;
    }));
}

Tally CDosPartition::DataStartTally()
{
    static_cast<void>(VoteClusterSize());
    Tally tally;
    for (const DirClusterSample& s : DirClusterSamples) {
        const std::uint64_t skip = static_cast<std::uint64_t>(s.vote) * (s.cluster >= 2 ? s.cluster - 2 : 0);
        if (s.vote != 0 && s.cluster >= 2 && skip < s.sector)
            TallyPair(tally, s.sector - skip, s.vote);
    }
    SortTallyByCount(tally);
    return tally;
}

bool CDosPartition::DeriveWithinBootLayout(const fat::Geometry& boot)
{
    // The data start and cluster size most folder starts give.
    const Tally tally = DataStartTally();
    // One folder start alone settles nothing.
    if (tally.empty() || tally.front().count < 2)
        return false;
    const std::uint64_t d = tally.front().value;
    TakeLayout(boot);
    SectorsPerCluster = static_cast<std::uint8_t>(tally.front().tag);
    const std::uint64_t fixed = static_cast<std::uint64_t>(ReservedSectors) + RootDirSectors;
    // The boot sector's copies, of one size, fill what lies between the
    // reserved sectors and the fixed root (none on FAT32) and the data start.
    const std::uint32_t copies = std::max<std::uint32_t>(1, FatCount);
    if (d <= fixed || (d - fixed) % copies != 0 || (d - fixed) / copies > UINT32_MAX || VolumeSectorCount <= d)
        return false;
    SectorsPerFat = static_cast<std::uint32_t>((d - fixed) / copies);
    const fat::Geometry g = geometry();
    const std::uint64_t clusters = g.dataClusters();
    if (FatType != fat::kFat32 && FatTypeForClusterCount(clusters) == fat::kFat32)
        return false;
    // A FAT that maps the clusters, not many times more; its second copy
    // starts with the media signature where the boot sector's own FATs and
    // root do not lie over it.
    const std::uint64_t perSector = g.fatEntryCount() / std::max<std::uint32_t>(1, SectorsPerFat);
    if (clusters + 2 > g.fatEntryCount() || SectorsPerFat > 2 * ((clusters + 2) / std::max<std::uint64_t>(1, perSector) + 1))
        return false;
    const std::uint64_t second = static_cast<std::uint64_t>(ReservedSectors) + SectorsPerFat;
    if (FatCount < 2)
        return true;
    if (second < boot.dataStart() + (boot.fatType == fat::kFat32 ? boot.sectorsPerCluster : 0))
        return true;
    std::uint8_t head[fat::kSector];
    return ReadSectors(second, 1, head) && fat::HasMediaSignature(head);
}

std::optional<fat::Geometry> CDosPartition::EarlierLayoutFromStarts(const fat::Geometry& boot)
{
    const Tally tally = DataStartTally();
    std::uint64_t dataStart = 0;
    std::uint32_t spc = 0;
    if (!tally.empty() && tally.front().count >= 2) {
        dataStart = tally.front().value;
        spc = tally.front().tag;
    }
    // One folder start alone: the cluster size that puts, at the data start
    // it gives, a FAT32 root whose entries name that folder.
    std::uint8_t sector[fat::kSector];
    for (std::size_t i = 0; dataStart == 0 && i < DirClusterSamples.size() && i < 8 && !StopRequested(); ++i) {
        const DirClusterSample& s = DirClusterSamples[i];
        for (std::uint32_t k = 1; s.cluster >= 3 && k <= 128 && dataStart == 0; k *= 2) {
            const std::uint64_t skip = static_cast<std::uint64_t>(k) * (s.cluster - 2);
            if (skip >= s.sector)
                break;
            const std::uint64_t d = s.sector - skip;
            if (d < boot.reservedSectors || !ReadSectors(d, 1, sector) || sector[0] == '.')
                continue;
            for (std::size_t off = 0; off < fat::kSector; off += fat::kEntryBytes) {
                const std::uint8_t* e = sector + off;
                if (e[0] == 0)
                    break;
                if (e[0] == fat::kDeletedMark || e[11] == fat::kAttrLongName || !(e[11] & fat::kAttrDirectory) ||
                    CheckDirEntryFields(e, UINT32_MAX, UINT64_MAX) == 0)
                    continue;
                if (fat::EntryFirstCluster(e) == s.cluster) {
                    dataStart = d;
                    spc = k;
                    break;
                }
            }
        }
    }
    if (dataStart == 0 || spc == 0 || boot.volumeSectorCount <= dataStart + spc)
        return std::nullopt;
    // Its FATs are not known: the data start stands for what precedes it.
    fat::Geometry g;
    g.sectorsPerCluster = static_cast<std::uint8_t>(spc);
    g.reservedSectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataStart, UINT32_MAX));
    g.volumeSectorCount = boot.volumeSectorCount;
    g.fatType = FatTypeForClusterCount((boot.volumeSectorCount - dataStart) / spc);
    g.rootCluster = 2;
    return g;
}

bool CDosPartition::FindSecondFatCopy()
{
    // Only a boot sector whose first FAT copy is in place and whose second
    // is read and starts with no media signature is in question.
    const FatHeads heads = ReadFatCopyHeads();
    const std::uint32_t spf = SectorsPerFat;
    if (!heads.valid1 || !heads.read2 || heads.valid2 || spf == 0)
        return false;
    // The copies are compared over their first sectors (fewer for a FAT
    // that short).
    constexpr std::uint32_t kCompared = 16;
    const std::uint32_t lo = spf > kFatCopySearch ? spf - kFatCopySearch : 1;
    const std::uint64_t hi = static_cast<std::uint64_t>(spf) + kFatCopySearch;
    const std::uint64_t first = static_cast<std::uint64_t>(ReservedSectors) + lo;
    const std::uint64_t readable = ReadableSectorCount();
    if (first >= readable)
        return false;
    const std::uint64_t count = std::min<std::uint64_t>(hi - lo + kCompared, readable - first);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(kCompared) * fat::kSector);
    std::vector<bool> headBad;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(count) * fat::kSector);
    std::vector<bool> windowBad;
    static_cast<void>(ReadSectorsEach(ReservedSectors, kCompared, head.data(), headBad));
    static_cast<void>(ReadSectorsEach(first, static_cast<std::uint32_t>(count), window.data(), windowBad));
    const auto headSector = [&](std::uint32_t i) -> const std::uint8_t* {
        return headBad.empty() || !headBad[i] ? head.data() + static_cast<std::size_t>(i) * fat::kSector : nullptr;
    };
    const auto windowSector = [&](std::uint64_t i) -> const std::uint8_t* {
        return i < count && (windowBad.empty() || !windowBad[i]) ? window.data() + i * fat::kSector : nullptr;
    };
    // A copy starts where the first copy's sectors are found again, the
    // media signature first. The nearest to the boot sector's place wins.
    std::uint32_t found = 0;
    for (std::uint64_t d = 1; d <= kFatCopySearch && found == 0 && !StopRequested(); ++d) {
        for (const std::uint64_t k : {static_cast<std::uint64_t>(spf) - d, static_cast<std::uint64_t>(spf) + d}) {
            // (spf - d wraps past hi once d passes spf.)
            if (k < lo || k > hi || found != 0)
                continue;
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(k, kCompared));
            bool same = true;
            for (std::uint32_t i = 0; i < n && same; ++i) {
                const std::uint8_t* a = headSector(i);
                const std::uint8_t* b = windowSector(k - lo + i);
                same = a && b && std::memcmp(a, b, fat::kSector) == 0;
            }
            if (same)
                found = static_cast<std::uint32_t>(k);
        }
    }
    if (found == 0)
        return false;
    fat::Geometry g = geometry();
    g.sectorsPerFat = found;
    if (!fat::GeometryPlausible(g) || g.dataStart() >= g.volumeSectorCount || g.dataClusters() + 2 > g.fatEntryCount())
        return false;
    SectorsPerFat = found;
    return true;
}

void CDosPartition::SettleBootLayout(bool searched)
{
    m_layoutInDoubt = false;
    m_newerFormat = {};
    // Folder clusters held from an earlier read belong to the layout of
    // that read.
    m_heldFolder.clear();
    // A FAT size that does not put the second copy where it lies is the
    // boot sector's fault: the size the copies show is taken (and the
    // quick scan loads the chosen copy again at that size).
    if (FindSecondFatCopy() && !searched) {
        ChooseFatCopy();
        SetClusterLimit();
    }
    const fat::Geometry boot = geometry();
    LayoutEvidence root;
    if (!searched) {
        // The quick scan: the boot sector's FAT copy is chosen already. A
        // root that bears the layout out settles it; only a root that
        // refutes it has the volume searched for folder starts.
        root = RootLayoutEvidence();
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
    if (searched) {
        ChooseFatCopy();
        SetClusterLimit();
        // Every folder start where the layout puts it: nothing to ask the
        // root.
        if (samples == 0 || agreeing < samples)
            root = RootLayoutEvidence();
    }
    bool folders = false;
    // A root whose folders bear the boot sector's layout out keeps it,
    // whatever other folder starts say (a FAT image kept as a file holds
    // folder starts of its own layout).
    const bool rootConfirms = root.startAgree > 0 && !root.refutes();
    // The folder starts the boot sector's layout does not place, kept for
    // the deep scan's look at an earlier format.
    if (searched) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> others;
        for (const DirClusterSample& s : DirClusterSamples)
            if (boot.sectorsPerCluster == 0 || s.cluster < 2 || boot.clusterToSector(s.cluster) != s.sector)
                others.emplace_back(s.sector, s.cluster);
        KeepOtherStarts(others);
    }
    if (agreeing < samples) {
        // Folder starts lie elsewhere: the layout they give, when it places
        // more of them than the boot sector's does. The volume keeps the
        // total its boot sector gives, by which the FAT type is told. When
        // their FAT copies cannot be found, the boot sector's FAT type,
        // reserved sectors and fixed root are taken with the data start and
        // cluster size the folder starts agree on, where those fit. Only
        // the starts the boot sector's layout does not place are asked: an
        // earlier format's folders are told apart from the newer one's.
        const FatHeads bootHeads = ReadFatCopyHeads();
        std::vector<DirClusterSample> all;
        if (searched) {
            all = DirClusterSamples;
            std::erase_if(DirClusterSamples, [&](const DirClusterSample& s) {
                return s.cluster >= 2 && boot.sectorsPerCluster != 0 && boot.clusterToSector(s.cluster) == s.sector;
            });
        }
        // A layout counts when it places more folder starts than the boot
        // sector's, or (the deep scan) two or more of those it does not.
        std::size_t placed = 0;
        const auto counts = [&] {
            placed = SamplesAgreeing();
            return placed > agreeing || (searched && placed >= 2);
        };
        const bool derived = (DeriveLayoutFromSamples() && counts()) || (DeriveWithinBootLayout(boot) && counts());
        // Without FAT copies of their own (a newer format's structures lie
        // over them), the data start and cluster size the folder starts
        // agree on still give an earlier format's clusters.
        std::optional<fat::Geometry> earlier;
        if (searched && !derived)
            earlier = EarlierLayoutFromStarts(boot);
        if (searched)
            DirClusterSamples = std::move(all);
        // Both the boot sector's FAT copies in place and the folders' elsewhere:
        // a newer format's FATs and root lie over the start of the folders'
        // layout. A field set one sector off leaves the copies where they were:
        // then it is one layout, and the boot sector's field is wrong.
        const bool sameFats = ReservedSectors == boot.reservedSectors &&
                              SectorsPerFat + 1 >= boot.sectorsPerFat && SectorsPerFat <= boot.sectorsPerFat + 1;
        // The boot sector's layout holds where its FATs lie in place or a
        // folder start or the root agrees with it. The deep scan then lists
        // it and, where several folder starts agree with another layout and
        // not with it, that one in addition: what one format shows is never
        // given up for another's.
        // One field wrong leaves the FATs in place and changes either the
        // cluster size or the fixed root, not both (a FAT32 volume has none).
        const bool oneField = sameFats && (SectorsPerCluster == boot.sectorsPerCluster) !=
                                              (RootDirSectors == boot.rootDirSectors) &&
                              (boot.fatType == fat::kFat32) == (FatType == fat::kFat32);
        const bool bootHolds = !oneField && (rootConfirms || agreeing != 0 || (bootHeads.valid1 && bootHeads.valid2));
        if (derived && searched && bootHolds) {
            if (placed >= 2)
                m_earlierLayout = geometry();
            TakeLayout(boot);
            SetClusterLimit();
            DirClusterSamples.clear();
            return;
        }
        if (derived && placed > agreeing && !rootConfirms) {
            folders = true;
            if (bootHeads.valid1 && bootHeads.valid2 && !sameFats)
                m_newerFormat = {boot.reservedSectors,
                                 boot.dataStart() + (boot.fatType == fat::kFat32 ? boot.sectorsPerCluster : 0)};
            m_heldFolder.clear();
            ChooseFatCopy();
            SetClusterLimit();
        } else {
            // The boot sector's FAT copy stays loaded.
            TakeLayout(boot);
            if (searched)
                SetClusterLimit();
            if (earlier && (rootConfirms || agreeing != 0 || (bootHeads.valid1 && bootHeads.valid2)))
                m_earlierLayout = earlier;
        }
    }
    DirClusterSamples.clear();
    if (folders || agreeing != 0)
        return;
    // No folder start bears the boot sector's layout out and none gives
    // another: the root tells whether to trust it, and a refuted cluster
    // size may be settled by the root's chains.
    if (root.refutes() && !SettleClusterSizeFromRoot()) {
        m_layoutInDoubt = true;
        FlagRootPartlyUnreadable();
    }
}

bool CDosPartition::SettleClusterSizeFromRoot()
{
    const fat::Geometry boot = geometry();
    const std::uint8_t loadedType = FatType;
    std::uint8_t best = 0;
    int bestAgree = 0;
    bool tie = false;
    for (std::uint32_t s = 1; s <= 128 && !StopRequested(); s *= 2) {
        if (s == boot.sectorsPerCluster)
            continue;
        TakeLayout(boot);
        SectorsPerCluster = static_cast<std::uint8_t>(s);
        // A fixed-root volume's FAT type follows its cluster count.
        if (FatType != fat::kFat32)
            FatType = FatTypeForClusterCount(geometry().dataClusters()) == fat::kFat12 ? fat::kFat12 : fat::kFat16;
        const fat::Geometry g = geometry();
        // The FAT maps every cluster of this size, and was not made for
        // clusters half as large.
        if (g.dataClusters() + 2 > g.fatEntryCount() || g.dataClusters() == 0 || FatMadeForSmallerClusters())
            continue;
        m_heldFolder.clear();
        SetClusterLimit();
        const LayoutEvidence ev = RootLayoutEvidence();
        if (ev.refutes() || ev.sizeDisagree != 0 || ev.startDisagree != 0 || ev.sizeAgree == 0)
            continue;
        if (ev.sizeAgree > bestAgree) {
            best = static_cast<std::uint8_t>(s);
            bestAgree = ev.sizeAgree;
            tie = false;
        } else if (ev.sizeAgree == bestAgree) {
            tie = true;
        }
    }
    m_heldFolder.clear();
    TakeLayout(boot);
    // One size alone has every file's chain hold the clusters its size
    // needs: that one is the volume's.
    if (best != 0 && !tie) {
        SectorsPerCluster = best;
        if (FatType != fat::kFat32)
            FatType = FatTypeForClusterCount(geometry().dataClusters()) == fat::kFat12 ? fat::kFat12 : fat::kFat16;
    }
    // The copy was loaded and mended as the boot sector's type.
    if (FatType != loadedType)
        ChooseFatCopy();
    SetClusterLimit();
    return best != 0 && !tie;
}
