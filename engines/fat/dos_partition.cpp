// CDosPartition: object, source, readers, geometry and the allocation table.
#include "engines/fat/dos_partition.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "engines/common/unit_walk.h"
#include "platform/block_device.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kFatPieceSectors = 64;               // 32 KiB pieces for whole-copy reads
constexpr std::uint64_t kLargeFileBytes = 20ull * 1024 * 1024;

bool kindHasFoundGeometry(std::uint8_t kind) { return kind == kLostVolumeDeep || kind == kReaderVolume19; }

} // namespace

CDosPartition::CDosPartition()
{
    SourceName.clear();
    Init();
}

CDosPartition::~CDosPartition() { Reset(); }

void CDosPartition::Init()
{
    m_knownFolders.clear();
    m_badDirectorySectors.clear();
    m_heldFolder.clear();
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    m_pending.clear();
    FolderFileCount = 0;

    ClearFoundCounters();
    ScanState& scan = GlobalAppInstance().scan;

    DriveNumber = 2;
    SectorsPerCluster = 0;
    FatType = 0;
    FatBuffer.clear();
    NextEntryId = 0;
    SectorsPerFat = 0;
    FatCount = 2;
    RootCluster = 0;
    RootDirSectors = 0;
    ReservedSectors = 0;
    VolumeStartSector = 0;
    VolumeEndSector = 0;
    VolumeSectorCount = 0;
    ClusterMapLength = 0;
    ClusterMap.clear();
    ClusterCount = 0;
    AbsoluteSectors = 0;
    ChainMode = 0;
    ClusterScanActive = 0;
    ImageSource = 0;

    scan.SignatureSearchEnabled = 0;
    scan.SignatureSearchSuspended = 0;
    scan.CarvedContainerKind.fill(0);
    scan.NameHint.clear();
}

void CDosPartition::Reset()
{
    ClusterMap.clear();
    ClusterMap.shrink_to_fit();
    ListedFreeBytes.clear();
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    m_knownFolders.clear();
    m_badDirectorySectors.clear();
    m_heldFolder = {};
    m_pending.clear();
    FatBuffer.clear();
    FatBuffer.shrink_to_fit();
    NtfsRecordTable.clear();
    NtfsRecordTable.shrink_to_fit();
    NtfsSectorsPerCluster = 1;
    m_ntfsReader.reset();
    m_ntfsFolderRecords.clear();
    NtfsDirectories.clear();
    FoundFolderClusters.clear();
    CarvedFiles.clear();
    m_replay.clear();
    ReleaseReadBuffer();
    ReleaseImage();
}

void CDosPartition::AttachSource(bool imageSource)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || !AttachNode(*node, imageSource))
        return;
    FatType = node->volume->fsCode;
    NextEntryId = 2;
}

bool CDosPartition::ReadSectors(std::uint64_t sector, int count, void* buffer, DeviceHandle handle)
{
    if (count <= 0)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * fat::kSector;
    if (bytes > limits::kMaxTransferBytes) {
        std::memset(buffer, 0, bytes);
        return false;
    }
    std::uint64_t absolute = sector;
    if (!AbsoluteSectors) {
        absolute = sector + VolumeStartSector;
        if (absolute < sector) {
            std::memset(buffer, 0, bytes);
            return false;
        }
    }
    if (ImageSource)
        return ReadImageSectors(absolute, buffer, count);
    return ::ReadSectors(DriveNumber, absolute, buffer, static_cast<std::uint32_t>(bytes), handle);
}

bool CDosPartition::ReadSectorsEach(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer,
                                    std::vector<bool>& bad)
{
    bad.clear();
    if (count == 0)
        return true;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * fat::kSector;
    std::uint64_t absolute = sector;
    if (!AbsoluteSectors) {
        absolute = sector + VolumeStartSector;
        if (absolute < sector) {
            std::memset(buffer, 0, bytes);
            bad.assign(count, true);
            return false;
        }
    }
    // Sectors past the end of the source cannot be read one by one either:
    // they are zeros and marked without asking the device for each of them.
    const std::uint64_t end = SourceEndSector();
    const std::uint32_t inside =
        sector >= end ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, end - sector));
    RetryMap retried;
    retried.whole = true;
    if (inside != 0)
        static_cast<void>(ReadSourceRetrying(absolute, buffer, inside, retried));
    if (inside == count && retried.whole)
        return true;
    std::memset(buffer + static_cast<std::size_t>(inside) * fat::kSector, 0,
                static_cast<std::size_t>(count - inside) * fat::kSector);
    bad.assign(count, true);
    for (std::uint32_t s = 0; s < inside; ++s)
        bad[s] = retried.bad[s] != 0;
    return false;
}

void CDosPartition::ReadFixedRoot(std::vector<std::uint8_t>& region, std::vector<bool>& bad)
{
    // The whole region: sectors past the end of the source are zeros marked
    // in `bad` without asking the device for them, so that a root cut short
    // is reported as one whose sectors fail.
    region.assign(static_cast<std::size_t>(RootDirSectors) * fat::kSector, 0);
    bad.clear();
    if (RootDirSectors != 0)
        static_cast<void>(ReadSectorsEach(geometry().fixedRootStart(), RootDirSectors, region.data(), bad));
}

std::uint64_t CDosPartition::SourceEndSector()
{
    const std::uint64_t sectors = SourceSectorCount();
    if (sectors == 0)
        return UINT64_MAX;   // unknown: every sector is tried
    if (AbsoluteSectors)
        return sectors;
    return sectors > VolumeStartSector ? sectors - VolumeStartSector : 0;
}

bool CDosPartition::ReadClusterSectors(std::uint64_t cluster, std::uint16_t sectorOffset, void* buffer,
                                       std::uint16_t count, DeviceHandle handle)
{
    return ReadSectors(ClusterToSector(cluster) + sectorOffset, count, buffer, handle);
}

fat::Geometry CDosPartition::geometry() const
{
    fat::Geometry g;
    g.fatType = FatType;
    g.sectorsPerCluster = SectorsPerCluster;
    g.sectorsPerFat = SectorsPerFat;
    g.rootCluster = RootCluster;
    g.reservedSectors = ReservedSectors;
    g.rootDirSectors = RootDirSectors;
    g.volumeSectorCount = VolumeSectorCount;
    g.fatCount = FatCount;
    return g;
}

void CDosPartition::ApplyBootSectorSummary(const FatBootSummary& s)
{
    if (s.fatType <= fat::kFat32)
        FatType = s.fatType;
    SectorsPerCluster = s.sectorsPerCluster;
    ReservedSectors = static_cast<std::uint32_t>(s.reservedSectors);
    RootDirSectors = s.rootDirSectors;
    SectorsPerFat = static_cast<std::uint32_t>(s.sectorsPerFat);
    FatCount = s.fatCount;
    RootCluster = s.rootCluster;
}

bool CDosPartition::BootLayoutPlausible()
{
    if (BootSectorPlausible(0))
        return true;
    // The FAT32 backup at logical sector 6, of 512 to 4,096 bytes.
    for (const std::uint64_t scale : {1, 2, 4, 8})
        if (BootSectorPlausible(6 * scale, static_cast<std::uint32_t>(scale)))
            return true;
    return FloppyLayoutPlausible();
}

bool CDosPartition::FloppyLayoutPlausible()
{
    // The layouts of the standard diskettes, each told by its size and the
    // media byte its FATs start with.
    struct Floppy {
        std::uint32_t sectors;
        std::uint8_t media;
        std::uint8_t sectorsPerCluster;
        std::uint8_t sectorsPerFat;
        std::uint8_t rootSectors;
    };
    static constexpr Floppy kFloppies[] = {
        {320, 0xFE, 1, 1, 4},   {360, 0xFC, 1, 2, 4},  {640, 0xFF, 2, 1, 7},  {720, 0xFD, 2, 2, 7},
        {1440, 0xF9, 2, 3, 7},  {2400, 0xF9, 1, 7, 14}, {2880, 0xF0, 1, 9, 14}, {5760, 0xF0, 2, 9, 15},
    };
    const std::uint64_t sectors = VolumeSectorCount;
    for (const Floppy& f : kFloppies) {
        if (sectors != f.sectors || StopRequested())
            continue;
        std::uint8_t head1[fat::kSector];
        std::uint8_t head2[fat::kSector];
        const bool read1 = ReadSectors(1, 1, head1);
        const bool read2 = ReadSectors(1 + f.sectorsPerFat, 1, head2);
        const auto media = [&](const std::uint8_t* s) { return fat::HasMediaSignature(s) && s[0] == f.media; };
        // Both copies in place, or one where the other cannot be read.
        if (!((read1 && media(head1) && (!read2 || media(head2))) || (!read1 && read2 && media(head2))))
            continue;
        FatType = fat::kFat12;
        SectorsPerCluster = f.sectorsPerCluster;
        SectorsPerFat = f.sectorsPerFat;
        FatCount = 2;
        ReservedSectors = 1;
        RootDirSectors = f.rootSectors;
        RootCluster = 0;
        return true;
    }
    return false;
}

bool CDosPartition::BootSectorPlausible(std::uint64_t sector, std::uint32_t scale)
{
    std::uint8_t boot[fat::kSector];
    if (!ReadSectors(sector, 1, boot))
        return false;
    if (scale != 0 && FatSectorScale(boot) != scale)
        return false;
    FatBootSummary summary;
    ClassifyFatBootSector(boot, summary);
    ApplyBootSectorSummary(summary);
    fat::Geometry g = geometry();
    g.volumeSectorCount = DescribedVolumeSectors(boot);
    if (!fat::GeometryPlausible(g))
        return false;
    // Both FAT copies read and neither starting with a media signature: the
    // layout is not this volume's. A first sector that could not be read
    // tells nothing either way; the check of the layout against the folders
    // judges it then.
    // A reserved-sectors field set wrong leaves the copies where they were:
    // they are looked for near its value.
    FatHeads heads = ReadFatCopyHeads();
    const bool noCopy = !heads.valid1 && !heads.valid2 && heads.read1 && (heads.read2 || FatCount < 2);
    if (noCopy && !FindFatCopiesNear(summary.mediaDescriptor))
        return false;
    if (sector == 0 && FatType == fat::kFat32)
        TakeBackupRootCluster(FatSectorScale(boot));
    // The volume is as large as its boot sector says; what the source lacks
    // of it is recorded, and the files that lie there are flagged.
    VolumeSectorCount = g.volumeSectorCount;
    NoteSourceEndsEarly(*this, (AbsoluteSectors ? 0 : VolumeStartSector) + VolumeSectorCount);
    return true;
}

bool CDosPartition::FindFatCopiesNear(std::uint8_t media)
{
    // As far again as the field's value, and at least past the reserved
    // sectors mkfs.fat sets (1, 32 or a large cluster's 128) and their
    // doubles.
    constexpr std::uint32_t kReach = 300;
    const std::uint64_t readable = ReadableSectorCount();
    const std::uint64_t last = std::min<std::uint64_t>(
        {static_cast<std::uint64_t>(ReservedSectors) + std::max<std::uint32_t>(ReservedSectors, kReach),
         readable > 0 ? readable - 1 : 0, 4096});
    if (last < 1 || SectorsPerFat == 0)
        return false;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(last) * fat::kSector);
    std::vector<bool> bad;
    static_cast<void>(ReadSectorsEach(1, static_cast<std::uint32_t>(last), window.data(), bad));
    const bool mediaKnown = IsFatMediaByte(media);
    const auto head = [&](std::uint64_t r) {
        const std::uint8_t* s = window.data() + (r - 1) * fat::kSector;
        return (bad.empty() || !bad[r - 1]) && fat::HasMediaSignature(s) && (!mediaKnown || s[0] == media);
    };
    const std::uint32_t field = ReservedSectors;
    // The nearest place to the field's value where the first copy starts
    // and, on a volume of two or more, the second one too.
    for (std::uint64_t d = 1; d <= last && !StopRequested(); ++d) {
        for (const std::uint64_t r : {static_cast<std::uint64_t>(field) - d, static_cast<std::uint64_t>(field) + d}) {
            if (r < 1 || r > last || r > field + d || !head(r))
                continue;
            ReservedSectors = static_cast<std::uint32_t>(r);
            const FatHeads heads = ReadFatCopyHeads();
            if (heads.valid1 && (FatCount < 2 || heads.valid2) && fat::GeometryPlausible(geometry()) &&
                geometry().dataStart() < VolumeSectorCount)
                return true;
        }
    }
    ReservedSectors = field;
    return false;
}

int CDosPartition::RootClusterLikeness(std::uint32_t cluster)
{
    constexpr int kUnlike = -1000;
    const fat::Geometry g = geometry();
    if (cluster < 2 || cluster >= g.dataClusters() + 2)
        return kUnlike;
    // The root's cluster is in use in the first FAT copy.
    std::uint8_t sector[fat::kSector];
    const std::uint64_t at = fat::FatEntryOffset(FatType, cluster);
    std::uint32_t next = 0;
    if (ReadSectors(ReservedSectors + at / fat::kSector, 1, sector) &&
        fat::ReadFatEntry(sector, fat::kSector, FatType, (at % fat::kSector) / 4, next) && next == 0)
        return kUnlike;
    // Its first sector holds entries, and no "." of a sub-folder.
    if (!ReadSectors(g.clusterToSector(cluster), 1, sector) || fat::IsDotEntry(sector))
        return kUnlike;
    int score = 0;
    for (std::size_t off = 0; off < fat::kSector; off += fat::kEntryBytes) {
        const std::uint8_t* e = sector + off;
        if (e[0] == 0)
            break;
        if (e[0] == fat::kDeletedMark)
            continue;
        score += CheckDirEntryFields(e, UINT32_MAX, UINT64_MAX) != 0 ? 1 : -1;
    }
    return score;
}

void CDosPartition::TakeBackupRootCluster(std::uint32_t scale)
{
    std::uint8_t backup[fat::kSector];
    FatBootSummary b;
    if (!ReadSectors(6ull * scale, 1, backup) || FatSectorScale(backup) != scale || !ClassifyFatBootSector(backup, b) ||
        b.fatType != fat::kFat32 || b.rootCluster == RootCluster)
        return;
    // The backup names another root cluster: the one whose cluster holds
    // a root's entries is taken.
    if (RootClusterLikeness(b.rootCluster) > RootClusterLikeness(RootCluster))
        RootCluster = b.rootCluster;
}

std::uint64_t CDosPartition::DescribedVolumeSectors(const std::uint8_t* boot)
{
    FatBootSummary summary;
    static_cast<void>(ClassifyFatBootSector(boot, summary));
    const std::uint64_t total = summary.totalSectors;
    const std::uint64_t sourceEnd = SourceEndSector();
    // Only a volume that runs to the source's end can be cut by it.
    if (total <= VolumeSectorCount || sourceEnd == UINT64_MAX || VolumeSectorCount < sourceEnd)
        return VolumeSectorCount;
    // A total the FAT could not map is not the volume's: its clusters must
    // have entries in the FAT (which also bounds what is kept per cluster).
    const fat::Geometry g = geometry();
    if (g.sectorsPerCluster == 0 || total <= g.dataStart() ||
        (total - g.dataStart()) / g.sectorsPerCluster + 2 > g.fatEntryCount())
        return VolumeSectorCount;
    return total;
}

std::uint64_t CDosPartition::ReadableSectorCount()
{
    return std::min(VolumeSectorCount, SourceEndSector());
}

bool CDosPartition::RunFoundVolumeGeometry()
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || !kindHasFoundGeometry(node->kind) || !node->volume)
        return false;
    const VolumeRecord& v = *node->volume;
    SectorsPerCluster = v.sectorsPerCluster;
    SectorsPerFat = v.fatSize;
    ReservedSectors = v.reservedSectors;
    RootDirSectors = v.rootDirSectors;
    // The record holds no FAT count: a boot sector at the volume's start
    // that gives the record's layout gives it.
    FatCount = 2;
    std::uint8_t boot[fat::kSector];
    FatBootSummary summary;
    if (ReadSectors(0, 1, boot) && ClassifyFatBootSector(boot, summary) &&
        summary.sectorsPerCluster == SectorsPerCluster && static_cast<std::uint32_t>(summary.sectorsPerFat) == SectorsPerFat &&
        static_cast<std::uint32_t>(summary.reservedSectors) == ReservedSectors)
        FatCount = summary.fatCount;
    return true;
}

// --- Allocation table ---------------------------------------------------------

CDosPartition::FatHeads CDosPartition::ReadFatCopyHeads()
{
    std::uint8_t s1[fat::kSector];
    std::uint8_t s2[fat::kSector];
    FatHeads heads;
    // An unreadable head is zeros: not a valid copy. One that a newer
    // format's FATs cover is not this layout's, as if unreadable.
    const std::uint64_t head2 = static_cast<std::uint64_t>(ReservedSectors) + SectorsPerFat;
    // A volume of one FAT has no second copy to read.
    heads.read1 = !InNewerFormat(ReservedSectors) && ReadSectors(ReservedSectors, 1, s1);
    heads.read2 = FatCount >= 2 && !InNewerFormat(head2) && ReadSectors(head2, 1, s2);
    heads.valid1 = heads.read1 && fat::HasMediaSignature(s1);
    heads.valid2 = heads.read2 && fat::HasMediaSignature(s2);
    return heads;
}

int CDosPartition::CheckFatMediaBytes()
{
    const FatHeads heads = ReadFatCopyHeads();
    return heads.valid1 ? 0 : (heads.valid2 ? 1 : 2);
}

bool CDosPartition::readFatSectors(std::uint32_t copy, std::uint32_t first, std::uint32_t count, std::uint8_t* out)
{
    // A copy the volume does not have: nothing to read (zeros).
    if (copy >= FatCount) {
        std::memset(out, 0, static_cast<std::size_t>(count) * fat::kSector);
        return false;
    }
    const std::uint64_t start = static_cast<std::uint64_t>(ReservedSectors) +
                                static_cast<std::uint64_t>(copy) * SectorsPerFat + first;
    if (count == 1)
        return ReadSectors(start, 1, out);
    // A piece that fails is read again sector by sector by the callers:
    // only the sectors that fail on their own go to the scan's record.
    const UnreadableRangeScope quiet(nullptr);
    return ReadSectors(start, static_cast<int>(count), out);
}

bool CDosPartition::CompareFatCopies(std::uint32_t& firstDifferent, std::vector<std::uint8_t>& copy1,
                                     std::vector<std::uint8_t>& copy2)
{
    // Copy 2 is compared piece by piece and only kept in `copy2` up to the
    // last piece read, so a large FAT32 is held in memory once.
    Q_EMIT ProcessInfo(trEngine("Comparing FAT copies"));
    // One step a piece read: the figure reaches its maximum with the last.
    Q_EMIT SetMaxProgressValue((SectorsPerFat + kFatPieceSectors - 1) / kFatPieceSectors);
    ScanState& scan = GlobalAppInstance().scan;
    scan.ProgressPosition = 0;
    copy1.assign(static_cast<std::size_t>(SectorsPerFat) * fat::kSector, 0);
    copy2.assign(static_cast<std::size_t>(kFatPieceSectors) * fat::kSector, 0);
    firstDifferent = SectorsPerFat;
    for (std::uint32_t s = 0; s < SectorsPerFat && !StopRequested(); s += kFatPieceSectors) {
        const std::uint32_t n = std::min(kFatPieceSectors, SectorsPerFat - s);
        std::uint8_t* p1 = copy1.data() + static_cast<std::size_t>(s) * fat::kSector;
        const bool read1 = readFatSectors(0, s, n, p1);
        const bool read2 = readFatSectors(1, s, n, copy2.data());
        // A piece that could not be read counts as a difference: the copies
        // are then checked entry by entry from there.
        if (firstDifferent == SectorsPerFat && (!read1 || !read2))
            firstDifferent = s;
        if (firstDifferent == SectorsPerFat) {
            for (std::uint32_t k = 0; k < n; ++k) {
                if (std::memcmp(p1 + k * fat::kSector, copy2.data() + k * fat::kSector, fat::kSector) != 0) {
                    firstDifferent = s + k;
                    break;
                }
            }
        }
        Q_EMIT SetProgressValue(++scan.ProgressPosition);
    }
    return firstDifferent == SectorsPerFat;
}

std::uint32_t CDosPartition::CountBadFatEntries(std::uint32_t firstSector, int copy)
{
    Q_EMIT ProcessInfo(trEngine("Verifying FAT ") + QString::number(copy + 1));
    Q_EMIT SetMaxProgressValue(SectorsPerFat);
    ScanState& scan = GlobalAppInstance().scan;
    scan.ProgressPosition = firstSector;
    const std::uint64_t highest = geometry().dataClusters() + 2;
    std::uint32_t bad = 0;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(kFatPieceSectors) * fat::kSector);
    for (std::uint32_t s = firstSector; s < SectorsPerFat && !StopRequested(); s += kFatPieceSectors) {
        const std::uint32_t n = std::min(kFatPieceSectors, SectorsPerFat - s);
        const bool whole = readFatSectors(static_cast<std::uint32_t>(copy), s, n, piece.data());
        for (std::uint32_t k = 0; k < n; ++k) {
            std::uint8_t* sector = piece.data() + k * fat::kSector;
            // A failed piece is read again sector by sector: only the
            // unreadable sectors count as bad.
            if (!whole && !readFatSectors(static_cast<std::uint32_t>(copy), s + k, 1, sector))
                ++bad;
            else
                bad += fat::CountBadEntriesInSector(sector, FatType, highest);
        }
        scan.ProgressPosition += n;
        Q_EMIT SetProgressValue(scan.ProgressPosition);
    }
    return bad;
}

void CDosPartition::ChooseFatCopy()
{
    const FatHeads heads = ReadFatCopyHeads();
    bool valid1 = heads.valid1;
    const bool valid2 = heads.valid2;
    const bool sevenPhases = DeepMode || GlobalAppInstance().scan.LocationMode != 0;
    const int phases = sevenPhases ? 7 : 5;

    if (valid1 && valid2) {
        BeginPhase(1, phases, 1);
        if (DeepMode)
            BeginPhasePart(1, 2);
        std::vector<std::uint8_t> copy1;
        std::vector<std::uint8_t> copy2;
        std::uint32_t firstDifferent = 0;
        if (CompareFatCopies(firstDifferent, copy1, copy2)) {
            FatBuffer = std::move(copy1);
            ChainMode = 0;
            return;
        }
        copy1.clear();
        copy1.shrink_to_fit();
        BeginPhase(2, phases, 3);
        const std::uint32_t bad1 = CountBadFatEntries(firstDifferent, 0);
        BeginPhase(3, phases, sevenPhases ? 4 : 6);
        const std::uint32_t bad2 = CountBadFatEntries(firstDifferent, 1);
        // Copy 2 wins only with strictly fewer bad entries.
        if (bad2 < bad1)
            valid1 = false;
    }
    // A copy whose first sector could not be read is still loaded (that
    // sector from the other copy when it can be read): an unreadable sector
    // costs the chains whose entries it holds, not the whole table.
    ChainMode = valid1 ? 0 : valid2 ? 1 : !heads.read1 ? 0 : !heads.read2 ? 1 : 2;
    LoadFat();
}

bool CDosPartition::LoadFat()
{
    FatBuffer.clear();
    if (ChainMode == 2)
        return false;
    FatBuffer.assign(static_cast<std::size_t>(SectorsPerFat) * fat::kSector, 0);
    if (DeepMode)
        BeginPhase(4, 7, 6);
    else
        BeginPhase(4, 5, 5);
    Q_EMIT ProcessInfo(trEngine("Loading FAT"));
    Q_EMIT SetMaxProgressValue(SectorsPerFat);
    ScanState& scan = GlobalAppInstance().scan;
    scan.ProgressPosition = 0;

    const std::uint32_t chosen = ChainMode;
    const std::uint32_t other = 1 - chosen;
    // FAT sectors a newer format's FATs and root cover are not this
    // layout's: as unreadable as a failing one.
    const auto newer = [this](std::uint32_t copy, std::uint32_t sector) {
        return InNewerFormat(static_cast<std::uint64_t>(ReservedSectors) +
                             static_cast<std::uint64_t>(copy) * SectorsPerFat + sector);
    };
    const std::uint64_t highest = geometry().dataClusters() + 2;
    std::vector<std::uint8_t> spare(static_cast<std::size_t>(kFatPieceSectors) * fat::kSector);
    std::vector<bool> spareBad;
    UnreadableFatSectors.clear();
    for (std::uint32_t s = 0; s < SectorsPerFat && !StopRequested(); s += kFatPieceSectors) {
        const std::uint32_t n = std::min(kFatPieceSectors, SectorsPerFat - s);
        std::uint8_t* piece = FatBuffer.data() + static_cast<std::size_t>(s) * fat::kSector;
        const bool whole = readFatSectors(chosen, s, n, piece);
        bool otherRead = false;
        const auto readOther = [&] {
            if (otherRead)
                return;
            spareBad.assign(n, false);
            if (!readFatSectors(other, s, n, spare.data())) {
                for (std::uint32_t j = 0; j < n; ++j)
                    if (newer(other, s + j) || !readFatSectors(other, s + j, 1, spare.data() + j * fat::kSector))
                        spareBad[j] = true;   // zeros: the chains through it end there
            }
            for (std::uint32_t j = 0; j < n; ++j) {
                if (newer(other, s + j)) {
                    spareBad[j] = true;
                    std::memset(spare.data() + j * fat::kSector, 0, fat::kSector);
                }
            }
            otherRead = true;
        };
        bool implausible = false;
        for (std::uint32_t k = 0; k < n; ++k) {
            std::uint8_t* sector = piece + k * fat::kSector;
            bool useOther = false;
            const bool chosenBad = newer(chosen, s + k) || (!whole && !readFatSectors(chosen, s + k, 1, sector));
            if (chosenBad)
                std::memset(sector, 0, fat::kSector);
            if (chosenBad)
                useOther = true;   // unreadable: the other copy's sector stands in
            else if (FatType != fat::kFat12 && fat::SectorFilledWithOneValue(sector, FatType))
                useOther = true;   // one value throughout: likely wiped, take the other copy's
            if (!useOther) {
                implausible = implausible || fat::CountBadEntriesInSector(sector, FatType, highest) != 0;
                continue;
            }
            readOther();
            if (!spareBad[k]) {
                std::memcpy(sector, spare.data() + k * fat::kSector, fat::kSector);
            } else if (chosenBad) {
                // Neither copy of this sector could be read: remember it, so
                // that a folder whose chain ends in it is flagged.
                if (UnreadableFatSectors.empty())
                    UnreadableFatSectors.assign(SectorsPerFat, false);
                UnreadableFatSectors[s + k] = true;
            }
        }
        if (implausible) {
            readOther();
            MendFatEntries(piece, spare.data(), spareBad, s, n);
        }
        scan.ProgressPosition += n;
        Q_EMIT SetProgressValue(scan.ProgressPosition);
    }
    return true;
}

void CDosPartition::MendFatEntries(std::uint8_t* piece, const std::uint8_t* other, const std::vector<bool>& otherBad,
                                   std::uint32_t firstSector, std::uint32_t sectors)
{
    const std::uint64_t highest = geometry().dataClusters() + 2;
    const std::uint32_t eoc = fat::EndOfChain(FatType);
    const auto plausible = [&](std::uint32_t v) { return v <= highest || v >= eoc; };
    const std::uint64_t begin = static_cast<std::uint64_t>(firstSector) * fat::kSector;
    const std::size_t bytes = static_cast<std::size_t>(sectors) * fat::kSector;
    const std::size_t span = FatType == fat::kFat32 ? 4 : 2;
    // The first cluster entry that starts in the piece (entries 0 and 1
    // hold no cluster); a FAT12 entry that straddles two pieces stays as read.
    std::uint64_t n = FatType == fat::kFat32 ? (begin + 3) / 4 : FatType == fat::kFat16 ? (begin + 1) / 2 : (2 * begin + 2) / 3;
    n = std::max<std::uint64_t>(n, 2);
    for (;; ++n) {
        const std::size_t at = static_cast<std::size_t>(fat::FatEntryOffset(FatType, n) - begin);
        if (at + span > bytes)
            break;
        if (otherBad[at / fat::kSector] || otherBad[(at + span - 1) / fat::kSector])
            continue;
        const bool high = FatType == fat::kFat12 && (n & 1) != 0;
        const auto value = [&](const std::uint8_t* p) -> std::uint32_t {
            if (FatType == fat::kFat32)
                return (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24)) &
                       0x0FFFFFFF;
            const std::uint32_t word = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
            return FatType == fat::kFat16 ? word : (high ? word >> 4 : word & 0xFFF);
        };
        if (plausible(value(piece + at)) || !plausible(value(other + at)))
            continue;
        if (FatType == fat::kFat12) {
            // Only this entry's 12 bits: its neighbour shares a byte.
            const std::uint8_t keep0 = high ? 0x0F : 0x00;
            const std::uint8_t keep1 = high ? 0x00 : 0xF0;
            piece[at] = static_cast<std::uint8_t>((piece[at] & keep0) | (other[at] & ~keep0));
            piece[at + 1] = static_cast<std::uint8_t>((piece[at + 1] & keep1) | (other[at + 1] & ~keep1));
        } else {
            std::memcpy(piece + at, other + at, span);
        }
    }
}

std::vector<std::uint32_t> CDosPartition::GetClusterChain(std::uint32_t first)
{
    if (ChainMode == 2)
        return {first};
    return fat::FollowChain(FatBuffer.data(), FatBuffer.size(), FatType, ClusterCount, first);
}

bool CDosPartition::FatEntryUnreadable(std::uint32_t cluster) const
{
    if (UnreadableFatSectors.empty() || ChainMode == 2)
        return false;
    const std::uint64_t at = fat::FatEntryOffset(FatType, cluster);
    // A FAT12 entry may straddle two sectors.
    const std::uint64_t last = at + (FatType == fat::kFat32 ? 3 : 1);
    for (std::uint64_t sector = at / fat::kSector; sector <= last / fat::kSector; ++sector)
        if (sector < UnreadableFatSectors.size() && UnreadableFatSectors[static_cast<std::size_t>(sector)])
            return true;
    return false;
}

std::vector<std::uint32_t> CDosPartition::LiveFileClusters(std::uint32_t first, std::uint64_t size, bool* assumed)
{
    if (assumed)
        *assumed = false;
    std::vector<std::uint32_t> chain = GetClusterChain(first);
    if (chain.empty() || UnreadableFatSectors.empty() || !SectorsPerCluster || !FatEntryUnreadable(chain.back()))
        return chain;
    const std::uint64_t clusterBytes = static_cast<std::uint64_t>(SectorsPerCluster) * fat::kSector;
    const std::uint64_t needed = (size + clusterBytes - 1) / clusterBytes;
    if (chain.size() >= needed)
        return chain;
    // The rest of the chain is in a FAT sector neither copy could give:
    // the clusters after the last one known are taken as the file's, as a
    // file written in one piece lies.
    for (std::uint64_t c = static_cast<std::uint64_t>(chain.back()) + 1;
         chain.size() < needed && c < ClusterCount && c < 0xFFFFFFFFull; ++c)
        chain.push_back(static_cast<std::uint32_t>(c));
    if (assumed)
        *assumed = true;
    return chain;
}

std::vector<std::uint32_t> CDosPartition::GetFileClusters(std::uint32_t first, std::uint64_t size, bool contiguous)
{
    if (!contiguous && ChainMode != 2)
        return LiveFileClusters(first, size, nullptr);
    if (!SectorsPerCluster)
        return {};
    const std::uint64_t sectors = (size + fat::kSector - 1) / fat::kSector;
    std::uint64_t n = (sectors + SectorsPerCluster - 1) / SectorsPerCluster;
    n = std::min<std::uint64_t>(n, 0x100000000ull - first);
    std::vector<std::uint32_t> list;
    list.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i)
        list.push_back(static_cast<std::uint32_t>(first + i));
    return list;
}

FileUnits CDosPartition::GetFileUnits(FoundEntryRecord& entry, bool parentDeleted)
{
    FileUnits out;
    if (!SectorsPerCluster) {
        out.kind = FileUnits::Kind::NotOpen;
        return out;
    }
    out.kind = FileUnits::Kind::Units;
    out.sectorsPerUnit = SectorsPerCluster;
    out.sectorBase = AbsoluteSectors ? 0 : VolumeStartSector;
    out.progressUnits = 0;
    if (ReadWithOwnLayout(entry)) {
        // An earlier layout's entry: its clusters one after another, by
        // that layout's data start and cluster size.
        out.sectorsPerUnit = entry.sectorsPerUnit;
        const std::vector<UnitRun> runs = EarlierLayoutRuns(entry);
        for (const UnitRun& run : runs)
            out.append(run.firstSector, run.units);
        out.progressUnits = runs.empty() ? 0 : runs.front().units;
        return out;
    }
    if (entry.size == 0)
        return out;
    const std::uint32_t first = static_cast<std::uint32_t>(entry.startLocation);
    const bool consecutive = (entry.flags & kEntryCarved) || entry.isDeleted() || ChainMode == 2 || parentDeleted;
    const std::vector<std::uint32_t> clusters = GetFileClusters(first, entry.size, consecutive);
    for (std::uint32_t c : clusters)
        out.append(ClusterToSector(c), 1);
    out.progressUnits = clusters.size();
    return out;
}

std::vector<UnitRun> CDosPartition::EarlierLayoutRuns(const FoundEntryRecord& entry)
{
    const std::uint64_t spc = entry.sectorsPerUnit;
    if (spc == 0 || entry.size == 0 || entry.startLocation < 2 || entry.startLocation > 0xFFFFFFFFull)
        return {};
    const std::uint64_t clusters = (entry.size + spc * fat::kSector - 1) / (spc * fat::kSector);
    UnitRun run;
    run.firstSector = entry.originRef + (entry.startLocation - 2) * spc;
    run.units = clusters;
    return {run};
}

bool CDosPartition::ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer)
{
    return ReadSectors(sector, static_cast<int>(count), buffer);
}

FileDataStatus CDosPartition::StreamFoundFile(FoundEntryRecord& record, const DataWriter& write)
{
    if (record.originRef == kOriginNtfsRecordOnFat && record.fsCode == kEntryNtfs)
        return record.isFolder() ? FileDataStatus{} : StreamNtfsRecordData(record, write);
    FileDataStatus status;
    if (ReadWithOwnLayout(record)) {
        if (record.isFolder() || record.startLocation < 2)
            return status;
        status.found = true;
        if (record.size == 0)
            return status;
        return unit_walk::Stream(EarlierLayoutRuns(record), record.sectorsPerUnit, record.size,
                                 [this](std::uint64_t s, std::uint32_t n, void* b) {
                                     return ReadSectors(s, static_cast<int>(n), b);
                                 },
                                 write);
    }
    if (record.isFolder() || !SectorsPerCluster || record.startLocation < 2 || record.startLocation > 0xFFFFFFFFull)
        return status;
    status.found = true;
    if (record.size == 0)
        return status;
    const std::vector<std::uint32_t> clusters =
        GetFileClusters(static_cast<std::uint32_t>(record.startLocation), record.size,
                        record.isDeleted() || (record.flags & kEntryCarved));
    // Consecutive clusters are read together; a run that fails is read
    // again cluster by cluster and sector by sector.
    FileUnits units;
    for (std::uint32_t c : clusters)
        units.append(ClusterToSector(c), 1);
    return unit_walk::Stream(units.runs, SectorsPerCluster, record.size,
                             [this](std::uint64_t s, std::uint32_t n, void* b) {
                                 return ReadSectors(s, static_cast<int>(n), b);
                             },
                             write);
}

void CDosPartition::BuildClusterMap()
{
    ClusterMap.clear();
    const fat::Geometry g = geometry();
    if (ChainMode != 2) {
        ClusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.fatEntryCount(), 0xFFFFFFFEull));
        ClusterMapLength = ClusterCount + 1;
        ClusterMap.assign(ClusterMapLength, 0);
        if (DeepMode)
            BeginPhase(5, 7, 6);
        else
            BeginPhase(2, 7, 3);
        Q_EMIT ProcessInfo(trEngine("Searching critical information..."));
        BeginProgressPass(SectorsPerFat);
        const std::uint32_t bad = fat::BadClusterValue(FatType);
        const std::uint32_t perSector = static_cast<std::uint32_t>(g.fatEntryCount() / std::max<std::uint32_t>(1, SectorsPerFat));
        for (std::uint64_t n = 0; n < g.fatEntryCount() && !StopRequested(); ++n) {
            if (perSector && n % perSector == 0 && (n / perSector) % 50 == 0)
                Q_EMIT SetProgressValue(static_cast<ulong>(n / perSector));
            std::uint32_t value = 0;
            if (!fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, n, value))
                break;
            if (FatType == fat::kFat32) {
                // The full 32 bits are compared with the bad-cluster value.
                const std::uint8_t* p = FatBuffer.data() + n * 4;
                value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            }
            if (value != 0 && value != bad && n > 1 && n < ClusterCount)
                ClusterMap[static_cast<std::size_t>(n)] = 1;
        }
        EndProgressPass();
        Q_EMIT ProcessInfo(trEngine("Entries Found"));
        return;
    }
    const std::uint64_t clusters = std::min<std::uint64_t>(g.dataClusters(), 0xFFFFFFF0ull);
    ClusterCount = static_cast<std::uint32_t>(clusters + 2);
    ClusterMapLength = static_cast<std::uint32_t>(clusters + 3);
    ClusterMap.assign(ClusterMapLength, 1);
}

void CDosPartition::MarkClusterClaimed(std::uint32_t cluster)
{
    if (!ClusterMap.empty() && cluster <= ClusterCount && cluster < ClusterMapLength && cluster < ClusterMap.size())
        ClusterMap[cluster] = 2;
}

void CDosPartition::ClaimChain(std::uint32_t c, const FoundEntryRecord* record, bool firstOnly)
{
    if (firstOnly || c == 2 || ChainMode == 2) {
        MarkClusterClaimed(c);
        return;
    }
    std::uint64_t limit = 0;   // 0: no limit
    if (record) {
        const bool isFile = record->attributes & fat::kAttrArchive;
        if ((record->size == 0 || record->size > VolumeSectorCount * fat::kSector) && isFile)
            return;
        if (record->size != 0 && (record->attributes & fat::kAttrDirectory))
            return;
        if (record->isDeleted()) {
            MarkClusterClaimed(c);
            return;
        }
        const std::uint64_t clusterBytes = static_cast<std::uint64_t>(std::max<std::uint8_t>(1, SectorsPerCluster)) * fat::kSector;
        limit = (record->size + clusterBytes - 1) / clusterBytes;
    }
    // A large file's chain is named while it is walked. The walk is a step
    // of the pass that listed the file (in memory, over the FAT): it shows
    // no figure of its own, which would replace that pass's.
    if (record && record->size >= kLargeFileBytes)
        Q_EMIT ProcessInfo(trEngine("Updating Large File") + u' ' + trEngine("for cluster") + u' ' + QString::number(c));
    const std::uint32_t eoc = fat::EndOfChain(FatType);
    fat::ClusterSeenSet seen(ClusterCount);
    std::uint64_t walked = 0;
    while (c > 1 && c < eoc && !StopRequested()) {
        if (!seen.insert(c))
            break;
        MarkClusterClaimed(c);
        if (limit && ++walked >= limit)
            break;
        std::uint32_t next = 0;
        if (!fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, next))
            break;
        if (limit && next < 2 && FatEntryUnreadable(c)) {
            // The chain goes on in a FAT sector neither copy could give: the
            // file is taken to go on in the clusters after (LiveFileClusters).
            for (; walked < limit && ++c < ClusterCount && !StopRequested(); ++walked)
                MarkClusterClaimed(c);
            break;
        }
        c = next;
    }
}
