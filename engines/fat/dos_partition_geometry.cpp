// The FAT layout learnt from directory clusters: every sub-folder starts
// with a "." entry naming its own cluster, so (sector, cluster) pairs give
// the cluster size and the data start without the boot sector.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/tally.h"
#include "engines/common/foreign_ntfs.h"
#include "engines/fat/fat_block_reader.h"
#include "engines/fat/fat_cluster_carver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

constexpr std::uint32_t kSearchBlockSectors = 16384;
constexpr std::size_t kMaxSamples = 50;

// A sector that starts with a folder's "." and ".." entries.
bool IsDirectoryStart(const std::uint8_t* s)
{
    return std::memcmp(s, ".       ", 8) == 0 && std::memcmp(s + 32, "..      ", 8) == 0;
}

bool StartsWithMedia(const std::uint8_t* s)
{
    return fat::HasMediaSignature(s);
}

// Two first sectors of FAT copies that may be the same copy's, one of them
// changed in a few entries or unreadable: both read, starting with the media
// signature and differing in at most kFewBytes bytes; or one unreadable and
// the other starting with the signature, when `loneBad` says that the
// unreadable one is the only such sector looked at (another unreadable
// sector could as well be the copy's start).
bool FatHeadsAlike(const std::uint8_t* a, bool aBad, const std::uint8_t* b, bool bBad, bool loneBad)
{
    constexpr int kFewBytes = 32;
    if (aBad && bBad)
        return false;
    if (aBad)
        return StartsWithMedia(b);
    if (bBad)
        return loneBad && StartsWithMedia(a);
    if (!StartsWithMedia(a) || !StartsWithMedia(b))
        return false;
    int differing = 0;
    for (std::size_t i = 0; i < fat::kSector && differing <= kFewBytes; ++i)
        differing += a[i] != b[i];
    return differing <= kFewBytes;
}

} // namespace

bool CDosPartition::SearchDirectoryClusters()
{
    DirClusterSamples.clear();
    // The search is the first half of the deep scan's first phase; the
    // comparison of the FAT copies is the second.
    if (DeepMode) {
        BeginPhase(1, 7, 1);
        BeginPhasePart(0, 2);
    }
    Q_EMIT ProcessInfo(trEngine("Searching critical information..."));
    // The part of the volume the source holds (a cut volume's missing end is
    // recorded already).
    const std::uint64_t sectors = ReadableSectorCount();
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(sectors));
    const std::uint64_t quarter = sectors / 4;
    // A block of at most the volume's own size: a small volume needs no 8 MiB buffer.
    const std::uint64_t blockSectors = std::min<std::uint64_t>(kSearchBlockSectors, sectors);
    // Each block is read while the one before is looked at
    // (fat_block_reader.h). The search most often ends in the block that
    // begins at or past the quarter: the block after that one is read only
    // when the search goes on, so that the cluster loop, which reads from
    // there, does not read it a second time.
    const std::uint64_t blocks = blockSectors == 0 ? 0 : (sectors + blockSectors - 1) / blockSectors;
    const std::uint64_t quarterBlock = blockSectors == 0 ? 0 : (quarter + blockSectors - 1) / blockSectors;
    // What the cluster loop needs of the clusters read here, in case the
    // samples settle the boot sector's layout (begun with the first block).
    // The carver outlives the reader, whose threads use it.
    m_replay.clear();
    std::optional<FatClusterCarver> carver;
    FatClusterReplay::Layout layout;
    // The readers pick out the directory starts of each block they read
    // whole and, once a layout is known, rate its clusters.
    const auto look = [](std::optional<FatClusterReplay::Layout> rated, const FatClusterCarver* rater) {
        return [rated, rater](const std::uint8_t* data, const FatBlockReader::Place& at, FatBlockReader::Notes& notes) {
            for (std::uint32_t i = 0; i < at.sectors; ++i)
                if (IsDirectoryStart(data + static_cast<std::size_t>(i) * fat::kSector))
                    notes.mark(i);
            if (!rated)
                return;
            const std::uint64_t spc = rated->sectorsPerCluster;
            const std::uint64_t end = at.sector + at.sectors;
            // The first cluster that starts in the block.
            std::uint64_t start = rated->dataStart;
            if (start < at.sector)
                start += (at.sector - start + spc - 1) / spc * spc;
            if (start >= end)
                return;
            const std::uint32_t firstSector = static_cast<std::uint32_t>(start - at.sector);
            const std::span<std::uint8_t> flags =
                notes.setFlags(firstSector, static_cast<std::uint32_t>((end - start) / spc));
            for (std::size_t u = 0; u < flags.size(); ++u)
                flags[u] = RateCluster(data + (firstSector + u * spc) * fat::kSector, rated->sectorsPerCluster,
                                       rated->clusterCount, rated->dataSectors, *rater);
        };
    };
    FatBlockReader reader(
        *this, blocks != 0 ? std::optional<std::uint64_t>(0) : std::nullopt,
        [blocks, quarterBlock](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < blocks && k != quarterBlock)
                return k + 1;
            return std::nullopt;
        },
        static_cast<std::size_t>(blockSectors) * fat::kSector,
        [blockSectors, sectors](std::uint64_t k) {
            const std::uint64_t first = k * blockSectors;
            return FatBlockReader::Place{first, static_cast<std::uint32_t>(
                                                    std::min<std::uint64_t>(blockSectors, sectors - first))};
        },
        true, &m_aheadBuffers, look(std::nullopt, nullptr));
    const std::uint8_t* block = nullptr;
    const FatBlockReader::Notes* notes = nullptr;
    const auto rate = [&](const std::uint8_t* data) {
        // A cluster of the block that the reader rated is taken from its
        // notes (a cluster gathered across two reads is not one of them).
        if (notes && !notes->flags().empty()) {
            const std::uint64_t spc = layout.sectorsPerCluster;
            const auto at = reinterpret_cast<std::uintptr_t>(data);
            const auto rated = reinterpret_cast<std::uintptr_t>(block) + notes->firstSector() * fat::kSector;
            if (at >= rated && (at - rated) % (spc * fat::kSector) == 0) {
                const std::uint64_t u = (at - rated) / (spc * fat::kSector);
                if (u < notes->flags().size())
                    return notes->flags()[static_cast<std::size_t>(u)];
            }
        }
        return RateCluster(data, layout.sectorsPerCluster, layout.clusterCount, layout.dataSectors, *carver);
    };
    bool done = false;
    std::uint64_t blockIndex = 0;
    for (std::uint64_t first = 0; first < sectors && !done && !StopRequested();
         first += blockSectors, ++blockIndex) {
        const std::uint64_t count = std::min<std::uint64_t>(blockSectors, sectors - first);
        Q_EMIT ProcessInfo(trEngine("Reading sector ") + QString::number(VolumeStartSector + first) +
                           trEngine(" of ") + QString::number(VolumeStartSector + sectors));
        // Unreadable sectors are zeros, which match no directory start; a
        // block that fails is read again in pieces, a piece that fails
        // sector by sector, so that only the sectors that fail are lost
        // (and recorded).
        const FatBlockReader::Block step = reader.take(blockIndex);
        block = step.data;
        const std::vector<bool>& bad = reader.bad();
        if (first == 0 && (bad.empty() || !bad[0])) {
            BeginClusterRecord(block);
            layout = m_replay.layout();
            if (m_replay.active()) {
                carver.emplace(*this, layout.sectorsPerCluster);
                reader.setLook(look(layout, &*carver));
            }
        }
        notes = step.notes;
        m_replay.take(first, block, count, bad, rate);
        Q_EMIT SetProgressValue(static_cast<ulong>(first));
        const auto starts = [&](const auto& visit) {
            if (step.notes) {
                for (const std::uint32_t i : step.notes->marks())
                    if (!visit(i))
                        return;
                return;
            }
            for (std::uint32_t i = 0; i < count; ++i)
                if (IsDirectoryStart(block + static_cast<std::size_t>(i) * fat::kSector) && !visit(i))
                    return;
        };
        starts([&](std::uint64_t i) {
            const std::uint8_t* s = block + i * fat::kSector;
            if (first + i > 0xFFFFFFFFull)
                return false;
            DirClusterSample sample;
            sample.sector = static_cast<std::uint32_t>(first + i);
            sample.cluster = (static_cast<std::uint32_t>(s[20]) << 16) | (static_cast<std::uint32_t>(s[21]) << 24) |
                             s[26] | (static_cast<std::uint32_t>(s[27]) << 8);
            DirClusterSamples.push_back(sample);
            if (DirClusterSamples.size() >= kMaxSamples || (first >= quarter && DirClusterSamples.size() >= 2)) {
                done = true;
                return false;
            }
            return true;
        });
        // Two samples held once a quarter is behind: the rest of the volume
        // is not read for one more (the deep pass reads it all anyway).
        if (first >= quarter && DirClusterSamples.size() >= 2)
            done = true;
    }
    Q_EMIT ProcessInfo(trEngine("Entries Found"));
    return !DirClusterSamples.empty();
}

bool CDosPartition::DeriveLayoutFromSamples()
{
    if (DirClusterSamples.empty()) {
        SectorsPerCluster = 0;
        SectorsPerFat = 0;
        return false;
    }
    // Drive ids 0 and 1 are the floppy drives, which have one layout. A
    // disk-image file is never one, whatever id its volume carries.
    if ((DriveNumber == 0 || DriveNumber == 1) && SourceName.isEmpty()) {
        SectorsPerFat = 9;
        ReservedSectors = 1;
        RootDirSectors = 14;
        SectorsPerCluster = 1;
        FatCount = 2;
        FatType = fat::kFat12;
        return true;
    }
    return DeriveGeometryFromSamples();
}

std::uint8_t CDosPartition::RateCluster(const std::uint8_t* data, std::uint32_t sectorsPerCluster,
                                        std::uint32_t clusterCount, std::uint64_t dataSectors,
                                        const FatClusterCarver& carver)
{
    std::uint8_t flags = 0;
    if (!MayStartBrokenFolder(data, sectorsPerCluster, clusterCount, dataSectors))
        flags |= FatClusterReplay::kNoBrokenFolder;
    // A folder start, or a record of an earlier NTFS volume.
    bool again = std::memcmp(data, ".       ", 8) == 0;
    for (std::uint32_t k = 0; k < sectorsPerCluster && !again; ++k) {
        const std::uint8_t* s = data + static_cast<std::size_t>(k) * fat::kSector;
        again = s[0] == 'F' && foreign_ntfs::LooksLikeFileRecord(s);
    }
    const FatClusterCarver::Look look = carver.look(data);
    if (again || look == FatClusterCarver::Look::Matches)
        flags |= FatClusterReplay::kReadAgain;
    else if (look == FatClusterCarver::Look::ForgetsHints)
        flags |= FatClusterReplay::kForgetsHints;
    return flags;
}

void CDosPartition::BeginClusterRecord(const std::uint8_t* boot)
{
    m_replay.clear();
    FatBootSummary summary;
    if (!ClassifyFatBootSector(boot, summary) || summary.fatType > fat::kFat32 || summary.reservedSectors < 0 ||
        summary.sectorsPerFat <= 0)
        return;
    fat::Geometry g;
    g.fatType = summary.fatType;
    g.sectorsPerCluster = summary.sectorsPerCluster;
    g.sectorsPerFat = static_cast<std::uint32_t>(summary.sectorsPerFat);
    g.rootCluster = summary.rootCluster;
    g.reservedSectors = static_cast<std::uint32_t>(summary.reservedSectors);
    g.rootDirSectors = summary.rootDirSectors;
    g.volumeSectorCount = VolumeSectorCount;
    if (!fat::GeometryPlausible(g) || ReadableSectorCount() <= g.dataStart())
        return;
    // The layout the cluster loop runs under when the samples settle this
    // one and a FAT copy is usable (the cluster limit is the FAT's).
    FatClusterReplay::Layout layout;
    layout.dataStart = g.dataStart();
    layout.dataSectors = g.dataSectors();
    layout.sectorsPerCluster = g.sectorsPerCluster;
    layout.clusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.fatEntryCount(), 0xFFFFFFFEull));
    layout.carving = GlobalAppInstance().scan.SignatureSearchEnabled.load() != 0;
    m_replay.begin(layout, (ReadableSectorCount() - g.dataStart()) / g.sectorsPerCluster + 2);
}

std::uint32_t CDosPartition::VoteClusterSize()
{
    const std::size_t n = DirClusterSamples.size();
    // The power of two a pair of samples votes for (0: none).
    auto pairVote = [&](std::size_t i, std::size_t j) -> std::uint32_t {
        const DirClusterSample& a = DirClusterSamples[i];
        const DirClusterSample& b = DirClusterSamples[j];
        if (b.cluster <= a.cluster || b.sector <= a.sector)
            return 0;
        const std::uint32_t q = (b.sector - a.sector) / (b.cluster - a.cluster);
        return (q != 0 && q <= 128 && (q & (q - 1)) == 0) ? q : 0;
    };
    auto best = [](const std::array<std::uint32_t, 8>& votes) -> std::uint32_t {
        std::uint32_t answer = 0;
        std::uint32_t most = 0;
        for (std::uint32_t k = 0; k < 8; ++k) {
            if (votes[k] > most) {
                most = votes[k];
                answer = 1u << k;
            }
        }
        return answer;
    };
    auto powerIndex = [](std::uint32_t q) {
        std::uint32_t k = 0;
        while ((1u << k) != q)
            ++k;
        return k;
    };
    std::array<std::uint32_t, 8> all{};
    std::vector<std::array<std::uint32_t, 8>> perSample(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::uint32_t q = pairVote(i, j);
            if (!q)
                continue;
            const std::uint32_t k = powerIndex(q);
            ++all[k];
            ++perSample[i][k];
            ++perSample[j][k];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        DirClusterSamples[i].vote = best(perSample[i]);
    return best(all);
}

std::optional<CDosPartition::FatCopies>
CDosPartition::FatCopiesEndingAt(std::uint32_t dataStart, const std::function<bool(const FatCopies&)>& fits)
{
    // mkfs.fat reserves 1 or 32 sectors, or one cluster (up to 128) when a
    // cluster is larger; room is left for more set by hand.
    constexpr std::uint32_t kReservedReach = 256;
    // A fixed root holds at most 65,535 entries of 32 bytes.
    constexpr std::uint32_t kMaxRootSectors = 4096;
    const std::uint32_t headEnd = std::min(dataStart, kReservedReach + 1);
    if (headEnd < 3)
        return std::nullopt;
    // Unreadable sectors are zeros: no FAT start.
    std::vector<bool> headBad;
    std::vector<std::uint8_t> head(static_cast<std::size_t>(headEnd - 1) * fat::kSector);
    static_cast<void>(ReadSectorsEach(1, headEnd - 1, head.data(), headBad));
    std::vector<bool> bad;
    std::vector<std::uint8_t> window;
    // First the copies whose first sectors are identical; then, when none
    // are, copies whose first sectors differ in a few bytes or of which one
    // could not be read (a changed or bad sector of one copy); last, with a
    // test of their size, copies whose first sectors both begin with the
    // media signature but differ (a newer format's FAT written over the
    // first copy's start, the second copy's left).
    enum class Heads { Identical, Alike, Replaced };
    for (const Heads pass : {Heads::Identical, Heads::Alike, Heads::Replaced}) {
        if (pass == Heads::Replaced && !fits)
            break;
        const bool tolerant = pass == Heads::Alike;
        for (std::uint32_t r = 1; r < headEnd && !StopRequested(); ++r) {
            const std::uint8_t* first = head.data() + static_cast<std::size_t>(r - 1) * fat::kSector;
            const bool firstBad = !headBad.empty() && headBad[r - 1];
            if (!StartsWithMedia(first) && !(tolerant && firstBad))
                continue;
            // The second copy starts at r + F, with dataStart = r + 2F + root.
            const std::uint64_t top = (static_cast<std::uint64_t>(dataStart) + r) / 2;
            const std::uint64_t low =
                std::max<std::uint64_t>(r + 1ull, top > kMaxRootSectors / 2 ? top - kMaxRootSectors / 2 : 0);
            if (low > top)
                continue;
            const auto count = static_cast<std::uint32_t>(top - low + 1);
            window.assign(static_cast<std::size_t>(count) * fat::kSector, 0);
            static_cast<void>(ReadSectorsEach(low, count, window.data(), bad));
            const std::size_t badInWindow = static_cast<std::size_t>(std::count(bad.begin(), bad.end(), true));
            // From the smallest root down: only the copy's own first sector
            // repeats the first copy's.
            for (std::uint64_t x = top + 1; x-- > low;) {
                const std::uint8_t* second = window.data() + (x - low) * fat::kSector;
                const bool secondBad = !bad.empty() && bad[static_cast<std::size_t>(x - low)];
                const bool match =
                    pass == Heads::Replaced ? !firstBad && !secondBad && StartsWithMedia(second)
                    : tolerant              ? FatHeadsAlike(first, firstBad, second, secondBad, badInWindow == 1)
                                            : !firstBad && !secondBad && std::memcmp(first, second, fat::kSector) == 0;
                if (!match)
                    continue;
                FatCopies copies;
                copies.reserved = r;
                copies.perFat = static_cast<std::uint32_t>(x - r);
                copies.rootSectors = static_cast<std::uint32_t>(dataStart + r - 2 * x);
                if (fits && !fits(copies))
                    continue;
                return copies;
            }
        }
    }
    return std::nullopt;
}

bool CDosPartition::DeriveGeometryFromSamples()
{
    SectorsPerCluster = static_cast<std::uint8_t>(VoteClusterSize());
    FatCount = 2;
    // A volume of unknown size is taken to be as large as its FAT can hold,
    // which tells nothing of its cluster count.
    const bool sizeKnown = VolumeSectorCount != 0;
    // Two FAT copies that end at a data start settle the layout before it,
    // when they can map the clusters of `s` sectors that the volume holds
    // after it: a newer format's smaller FATs in front of an older data
    // area are not that area's.
    const auto mapsVolume = [&](const FatCopies& c, std::uint32_t d, std::uint32_t s) {
        if (!sizeKnown || VolumeSectorCount <= d || s == 0)
            return true;
        const std::uint64_t clusters = (VolumeSectorCount - d) / s;
        // A fixed root is FAT12's or FAT16's, which address fewer clusters.
        if (c.rootSectors != 0 && FatTypeForClusterCount(clusters) == fat::kFat32)
            return false;
        fat::Geometry g;
        g.fatType = c.rootSectors == 0                                  ? fat::kFat32
                    : FatTypeForClusterCount(clusters) == fat::kFat12 ? fat::kFat12
                                                                      : fat::kFat16;
        g.sectorsPerFat = c.perFat;
        return clusters < g.fatEntryCount();
    };
    std::unordered_map<std::uint64_t, std::optional<FatCopies>> confirmed;
    const auto copiesEndAt = [&](std::uint32_t d, std::uint32_t s) -> const std::optional<FatCopies>& {
        const std::uint64_t key = (static_cast<std::uint64_t>(d) << 8) | s;
        const auto known = confirmed.find(key);
        if (known != confirmed.end())
            return known->second;
        return confirmed[key] =
                   FatCopiesEndingAt(d, [&](const FatCopies& c) { return mapsVolume(c, d, s); });
    };
    // A data start beyond the FAT16 range with small clusters, or beyond
    // 100,000 sectors (a large FAT32 volume), is taken only when two FAT
    // copies end there.
    const std::uint64_t farthest = VolumeSectorCount != 0 ? VolumeSectorCount : 100000;
    Tally tally;
    for (const DirClusterSample& s : DirClusterSamples) {
        const std::uint32_t v = s.vote;
        if (v < 1 || s.cluster < 2 || StopRequested())
            continue;
        const std::uint32_t d = s.sector - v * (s.cluster - 2);
        if (d == 0 || d >= farthest)
            continue;
        if ((d < 100000 && (d <= 555 || v >= 8)) || copiesEndAt(d, v))
            TallyPair(tally, d, v);
    }
    SortTallyByCount(tally);

    FatType = fat::kFat16;
    ReservedSectors = 1;
    RootDirSectors = 32;
    SectorsPerFat = 0;
    std::uint8_t sector[fat::kSector];
    for (const TallyEntry& t : tally) {
        if (t.count != tally.front().count)
            break;
        const auto d = static_cast<std::uint32_t>(t.value);   // tallied from 32-bit values
        const std::uint32_t s = t.tag;
        if (const std::optional<FatCopies>& copies = copiesEndAt(d, s)) {
            // Whatever mkfs.fat padded to the cluster size: the reserved
            // sectors, the FATs and the fixed root. No fixed root is FAT32;
            // a fixed-root volume is FAT12 or FAT16 by its cluster count, or
            // when its size is not known, by the size of its FAT.
            ReservedSectors = copies->reserved;
            SectorsPerFat = copies->perFat;
            RootDirSectors = copies->rootSectors;
            if (RootDirSectors == 0)
                FatType = fat::kFat32;
            else if (sizeKnown && VolumeSectorCount > d)
                FatType = FatTypeForClusterCount((VolumeSectorCount - d) / s) == fat::kFat12 ? fat::kFat12 : fat::kFat16;
            else
                FatType = SectorsPerFat <= 12 ? fat::kFat12 : fat::kFat16;
            if (!sizeKnown)
                VolumeSectorCount = static_cast<std::uint64_t>(SectorsPerFat) * fat::kSector * 8 /
                                    (FatType == fat::kFat32 ? 32 : FatType == fat::kFat16 ? 16 : 12) * s;
            SectorsPerCluster = static_cast<std::uint8_t>(s);
            break;
        }
        if (d < ReservedSectors + RootDirSectors)
            continue;
        const std::uint32_t f = (d - ReservedSectors - RootDirSectors) / 2;
        SectorsPerFat = f;
        if (f > 266 && f < 1024)
            continue;
        if (f >= 1024) {
            FatType = fat::kFat32;
            ReservedSectors = 32;
            bool found = false;
            for (std::uint32_t x = 32; x <= 62 && x < d; ++x) {
                if (ReadSectors(x, 1, sector) && StartsWithMedia(sector)) {
                    ReservedSectors = x;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // The second copy: its offset x gives reserved = 2x - d.
                for (std::uint32_t x = d > 63 ? (d - 63) / 2 + 32 : 32; x < d && !StopRequested(); ++x) {
                    if (ReadSectors(x, 1, sector) && StartsWithMedia(sector) && 2ull * x >= d + 32ull) {
                        ReservedSectors = 2 * x - d;
                        break;
                    }
                }
            }
            if (ReservedSectors >= d)
                continue;
            SectorsPerFat = (d - ReservedSectors) / 2;
            RootDirSectors = 0;
        } else if (f >= 19) {
            FatType = fat::kFat16;
            ReservedSectors = 13;
            bool found = false;
            for (std::uint32_t x = 0; x <= 13; ++x) {
                if (ReadSectors(x, 1, sector) && StartsWithMedia(sector)) {
                    ReservedSectors = x;
                    found = true;
                    break;
                }
            }
            if (!found && d > 32) {
                // The second copy starts at reserved + F, with d = reserved + 2F + 32.
                for (std::uint32_t x = (d - 32) / 2; x < d - 32 && !StopRequested(); ++x) {
                    if (ReadSectors(x, 1, sector) && StartsWithMedia(sector) && 2ull * x + 32 >= d && 2ull * x + 32 - d <= 13) {
                        ReservedSectors = 2 * x + 32 - d;
                        break;
                    }
                }
            }
            RootDirSectors = 32;
            if (d < ReservedSectors + 32)
                continue;
            SectorsPerFat = (d - ReservedSectors - 32) / 2;
        } else {
            FatType = fat::kFat12;
        }
        std::uint64_t capacity = static_cast<std::uint64_t>(SectorsPerFat) *
                                 (FatType == fat::kFat32 ? 128 : FatType == fat::kFat16 ? 256 : 768);
        if (FatType == fat::kFat12)
            capacity = static_cast<std::uint64_t>(SectorsPerFat) * 512 * 2 / 3;
        if (VolumeSectorCount == 0)
            VolumeSectorCount = capacity * s;
        const bool fits = VolumeSectorCount >= d && (VolumeSectorCount - d) / s < capacity;
        const bool shape = (FatType == fat::kFat32 && ReservedSectors >= 32 && SectorsPerFat > 266) ||
                           (FatType == fat::kFat16 && ReservedSectors <= 20 && SectorsPerFat <= 266) ||
                           (FatType == fat::kFat12 && ReservedSectors == 1 && SectorsPerFat <= 19);
        if ((d - ReservedSectors - RootDirSectors) % 2 != 0)
            ++ReservedSectors;
        if (fits && shape) {
            SectorsPerCluster = static_cast<std::uint8_t>(s);
            // A fixed-root layout on a volume of known size is FAT12 or
            // FAT16 by its cluster count, whatever the size of its FAT (a
            // FAT is often padded).
            if (FatType != fat::kFat32 && sizeKnown)
                FatType = FatTypeForClusterCount((VolumeSectorCount - d) / s) == fat::kFat12 ? fat::kFat12 : fat::kFat16;
            break;
        }
    }
    return SectorsPerFat != 0 && SectorsPerCluster != 0;
}
