// The FAT deep scan: settles a geometry, walks what is left of the tree, then
// examines every cluster for folder starts and file signatures.
#include "engines/fat/dos_partition.h"

#include "engines/fat/fat_block_reader.h"
#include "engines/fat/fat_cluster_carver.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Clusters read per request of the cluster loop: 8 MiB.
constexpr std::uint32_t kBlockSectors = 16384;
// Sectors per read of the clusters the loop must read again after the
// folder-start search (256 KiB).
constexpr std::uint32_t kReplayReadSectors = 512;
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
    m_layoutInDoubt = false;
    m_newerFormat = {};
    ListedFreeBytes.clear();
    m_noBrokenFolder.clear();
    m_replay.clear();
    m_fixedRootWalked = false;
    m_earlierLayout.reset();
    m_otherStarts.clear();
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (node && (node->kind == kLostVolumeDeep || node->kind == kReaderVolume19)) {
        // A found volume: its record holds the geometry and the folder
        // clusters the lost-volume search met.
        // A record without a cluster size gives no geometry: the volume is
        // then searched like any other.
        if (RunFoundVolumeGeometry() && SectorsPerCluster != 0) {
            ChooseFatCopy();
            BuildClusterMap();
            DeepScanFoundVolume();
            return;
        }
    }
    // A valid boot sector (or the FAT32 backup) gives the layout and, by the
    // cluster count of the volume it describes, the FAT type, as long as
    // the folder starts bear it out; they give the layout when it is not
    // valid or they lie elsewhere (a re-formatted volume, a wrong field).
    // What the search read is kept for the cluster loop.
    const bool bootLayout = BootLayoutPlausible();
    SearchDirectoryClusters();
    if (StopRequested()) {
        DirClusterSamples.clear();
        return;
    }
    if (bootLayout) {
        SettleBootLayout(true);
        RunDeepPass();
        ListEarlierLayout();
        return;
    }
    const bool derived = DeriveLayoutFromSamples();
    DirClusterSamples.clear();
    if (derived) {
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
    m_fixedRootWalked = false;
    NtfsRecordTable.clear();
    NtfsDirectories.clear();
    NtfsSectorsPerCluster = 1;
    m_ntfsReader.reset();
    m_ntfsFolderRecords.clear();
    // The phase's parts: the walk (when the FAT leads one), the cluster
    // search, the listing of the folders it met.
    const bool walked = ChainMode != 2 && DeepMode;
    const int parts = walked ? 3 : 2;
    if (walked) {
        WalkRootDeep();
    } else {
        BeginPhase(6, 7, 5);
    }
    BeginPhasePart(parts - 2, parts);
    ScanClusters();
    // The folders, records and files the cluster search met are listed also
    // after a stop during it.
    ReportFoundDespiteStop([this, parts] {
        BeginPhasePart(parts - 1, parts);
        if (!StopRequested()) {
            // A step a folder start met whose parent no walk reached.
            BeginListingProgress(static_cast<ulong>(FoundFolderClusters.size() + 1), ListingSteps::Units);
            VisitDeletedFolders(false);
            m_deletedFolders.clear();
            m_queuedFolders.clear();
            AddLostFolders();
            VisitDeletedFolders(false);
            EndListingProgress();
        }
        // The last phase's parts: the NTFS records, the carved files, then
        // the two passes of the late walk.
        BeginPhase(7, 7, 2);
        BeginPhasePart(0, 4);
        if (!StopRequested())
            AddNtfsFolders();
        BeginPhasePart(1, 4);
        if (!StopRequested())
            ReportCarvedFiles();
    });
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    FoundFolderClusters.clear();
    CarvedFiles.clear();
    NtfsDirectories.clear();
    if (app.scan.FoundEntryCount.load() != 0 && !StopRequested())
        WalkRootLate(2, 4);
    // A root that could not be read or whose layout is in doubt, and that
    // lists nothing, still shows as flagged: its entries are missing.
    if (!StopRequested())
        ReportFlaggedRootIfNothingListed();
}

void CDosPartition::WalkRootDeep()
{
    // The walk is the deep pass's first: its figure counts the clusters in
    // use, as the quick scan's walk does.
    BeginPhase(6, 7, 5);
    BeginPhasePart(0, 3);
    BeginWalkProgress();
    WalkRootDirectory();
    m_fixedRootWalked = FatType != fat::kFat32;
    if (!StopRequested())
        VisitDeletedFolders(true);
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    EndWalkProgress(m_walkProgressMax);
}

void CDosPartition::ScanClusters()
{
    GlobalApp& app = GlobalAppInstance();
    const fat::Geometry g = geometry();
    const std::uint64_t dataStart = g.dataStart();
    // Only the clusters the source holds are read.
    const std::uint64_t readable = ReadableSectorCount();
    if (readable <= dataStart || SectorsPerCluster == 0) {
        m_replay.clear();
        ReleaseReadBuffer();
        return;
    }
    const std::uint32_t spc = SectorsPerCluster;
    const std::uint64_t total = (readable - dataStart) / spc + 2;
    const bool small = readable < kSmallVolumeSectors;
    const std::uint32_t perBlock = small ? 1 : std::max<std::uint32_t>(1, kBlockSectors / spc);
    const std::uint32_t clusterBytes = spc * fat::kSector;
    const bool usableFat = ChainMode != 2;

    if (!usableFat) {
        ClearFoundCounters(true);
        NextEntryId = 2;
    }
    ClusterScanActive = 1;
    // The figure counts the blocks examined.
    const std::uint64_t blocks = (total - 2 + perBlock - 1) / perBlock;
    BeginProgressPass(static_cast<ulong>(std::min<std::uint64_t>(blocks, UINT32_MAX)));

    FatClusterCarver carver(*this);
    // What the broken-entry pass after this loop need not read again.
    m_noBrokenFolder.assign(static_cast<std::size_t>(total), false);
    m_noBrokenFolderLimit = ClusterCount;
    m_noBrokenFolderDataSectors = g.dataSectors();
    // The clusters the folder-start search looked at under this same layout
    // are taken from its record: only those whose bytes are needed are read.
    const FatClusterReplay::Layout layout{dataStart, g.dataSectors(), spc, ClusterCount, carver.enabled()};
    const std::uint64_t replayEnd =
        !DummyGeometry && m_replay.active() && m_replay.layout() == layout ? m_replay.recordedEnd() : 0;
    // Clusters per read of the clusters the record says to read again: the
    // window the carve routines take a picture from.
    const std::uint64_t perReplayRead = std::max<std::uint32_t>(1, kReplayReadSectors / spc);
    // What the record says to read again is read into this buffer, one
    // such read at a time.
    std::uint8_t* const window =
        replayEnd > 2 ? ReadBuffer(static_cast<std::size_t>(perReplayRead) * clusterBytes) : nullptr;

    const auto mapFree = [&](std::uint64_t c) {
        const bool inMap = c < ClusterMap.size() && c < ClusterMapLength;
        return !inMap || ClusterMap[static_cast<std::size_t>(c)] == 0;
    };
    std::uint64_t next = 2;   // the next cluster to examine (after a trusted carve)
    // The folder starts of a block that this layout does not place, for
    // the earlier layout's listing.
    const auto gatherOtherStarts = [&](std::uint64_t firstSector, const std::uint8_t* data, std::uint64_t sectors) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> found;
        for (std::uint64_t k = 0; k < sectors; ++k) {
            const std::uint8_t* p = data + k * fat::kSector;
            if (p[0] != '.' || !IsDotEntry(p) || !IsDotDotEntry(p + fat::kEntryBytes))
                continue;
            const std::uint32_t cluster = EntryCluster(p);
            if (cluster >= 2 && ClusterToSector(cluster) != firstSector + k)
                found.emplace_back(firstSector + k, cluster);
        }
        KeepOtherStarts(found);
    };
    // Examines cluster `c`, whose bytes are at `data`; false ends the
    // examination of the block.
    const auto examine = [&](std::uint64_t c, const std::uint8_t* data) {
        app.scan.SignatureSearchSuspended = 0;
        if (!DummyGeometry && IsDotEntry(data)) {
            if (EntryCluster(data) != c)
                return true;
            if (IsDotDotEntry(data + 32)) {
                app.scan.SignatureSearchSuspended = 1;
                const std::uint32_t cluster = static_cast<std::uint32_t>(c);
                const std::uint32_t parent = EntryCluster(data + 32);
                if (IsKnownFolder(c) || IsDeletedFolderQueued(c))
                    return true;
                std::uint32_t v = 0;
                if (usableFat && !fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v))
                    return false;
                if (parent != 0) {
                    if (FoundFolderClusters.size() < limits::kMaxFatLostFolders)
                        FoundFolderClusters.emplace_back(cluster, parent);
                    return true;
                }
                ListRootChildFolder(cluster, QStringLiteral("00000") + QString::number(cluster), !usableFat || v == 0);
                return true;
            }
        }
        if (!mapFree(c))
            return true;
        // Records of an earlier NTFS volume (two sectors each).
        for (std::uint32_t k = 0; k < spc; ++k) {
            if (data[k * fat::kSector] != 'F')
                continue;
            const int skipSectors = CollectNtfsRecord(ClusterToSector(c) + k, data + k * fat::kSector);
            if (skipSectors)
                k += static_cast<std::uint32_t>(skipSectors) - 1;
        }
        if (app.scan.SignatureSearchSuspended.load())
            return true;
        if (const std::uint64_t covered = carver.carve(data, c))
            next = c + covered;
        return true;
    };
    // A block the search recorded: what examine() does with a cluster whose
    // bytes are not needed is known from its flags.
    const auto replayBlock = [&](std::uint64_t first, std::uint64_t count) {
        const std::uint64_t firstSector = ClusterToSector(first);
        const bool whole = m_replay.badSectors(firstSector, count * spc).empty();
        carver.holdWindow(firstSector, nullptr, 0, false);
        std::uint64_t readFirst = 0;
        std::uint64_t readCount = 0;
        for (std::uint64_t i = 0; i < count && !StopRequested(); ++i) {
            const std::uint64_t c = first + i;
            const std::uint8_t flags = m_replay.flags(c);
            if (whole)
                m_noBrokenFolder[static_cast<std::size_t>(c)] = (flags & FatClusterReplay::kNoBrokenFolder) != 0;
            if (c < next)
                continue;
            if (!(flags & FatClusterReplay::kReadAgain)) {
                app.scan.SignatureSearchSuspended = 0;
                if ((flags & FatClusterReplay::kForgetsHints) && mapFree(c))
                    FatClusterCarver::forgetHints();
                continue;
            }
            if (c < readFirst || c >= readFirst + readCount) {
                readFirst = first + i / perReplayRead * perReplayRead;
                readCount = std::min(perReplayRead, first + count - readFirst);
                const bool read =
                    ReadRecordedRegion(ClusterToSector(readFirst), static_cast<std::uint32_t>(readCount * spc), window);
                carver.holdWindow(ClusterToSector(readFirst), window, readCount * spc, read);
            }
            if (!examine(c, window + (c - readFirst) * clusterBytes))
                break;
        }
    };

    // The blocks past the recorded part are read one ahead of the loop
    // (fat_block_reader.h), each while the loop examines the block before;
    // the loop takes those it examines by number, passing over those a
    // carved file covers. A small volume is read cluster by cluster on this
    // thread.
    const auto blockFirst = [&](std::uint64_t k) { return 2 + k * perBlock; };
    const auto blockClusters = [&](std::uint64_t k) { return std::min<std::uint64_t>(perBlock, total - blockFirst(k)); };
    std::uint64_t firstRead = 0;
    while (firstRead < blocks && blockFirst(firstRead) + blockClusters(firstRead) <= replayEnd)
        ++firstRead;
    // The readers rate each cluster of a block they read whole, as the
    // search rates those it reads: the loop looks only at those it needs.
    FatBlockReader::Look rate = [&carver, spc, limit = ClusterCount, dataSectors = g.dataSectors()](
                                    const std::uint8_t* data, const FatBlockReader::Place& at,
                                    FatBlockReader::Notes& notes) {
        const std::span<std::uint8_t> flags = notes.setFlags(0, at.sectors / spc);
        for (std::size_t u = 0; u < flags.size(); ++u)
            flags[u] = RateCluster(data + u * spc * fat::kSector, spc, limit, dataSectors, carver);
    };
    std::optional<FatBlockReader> reader;
    reader.emplace(
        *this, firstRead < blocks ? std::optional<std::uint64_t>(firstRead) : std::nullopt,
        [blocks](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < blocks)
                return k + 1;
            return std::nullopt;
        },
        static_cast<std::size_t>(perBlock) * clusterBytes,
        [&](std::uint64_t k) {
            return FatBlockReader::Place{ClusterToSector(blockFirst(k)),
                                         static_cast<std::uint32_t>(blockClusters(k) * spc)};
        },
        !small, &m_aheadBuffers, std::move(rate));

    std::uint64_t blockIndex = 0;
    for (std::uint64_t first = 2; first < total && !StopRequested(); first += perBlock, ++blockIndex) {
        app.scan.ProgressPosition = static_cast<std::uint32_t>(std::min<std::uint64_t>(blockIndex, UINT32_MAX));
        if (blockIndex % 49 == 0) {
            Q_EMIT ProcessInfo(trEngine("Reading Cluster  ") + QString::number(first) + trEngine(" of  ") +
                               QString::number(total));
            Q_EMIT SetProgressValue(static_cast<ulong>(app.scan.ProgressPosition.load()));
        }
        Q_EMIT SetStatusMsg(false);
        const std::uint64_t count = std::min<std::uint64_t>(perBlock, total - first);
        if (next >= first + count)
            continue;
        if (first + count <= replayEnd) {
            replayBlock(first, count);
            continue;
        }
        // The block before goes back to the reader.
        carver.holdWindow(0, nullptr, 0, false);
        // Unreadable sectors are zeros: nothing is found in them.
        const FatBlockReader::Block step = reader->take(blockIndex);
        const bool whole = step.whole;
        if (m_earlierLayout)
            gatherOtherStarts(ClusterToSector(first), step.data, count * spc);
        carver.holdWindow(ClusterToSector(first), step.data, count * spc, whole);

        if (step.notes) {
            // Rated by the reader: what examine() does with a cluster whose
            // bytes are not needed is known from its flags.
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t c = first + i;
                const std::uint8_t flags = step.notes->flags()[i];
                if (!DummyGeometry)
                    m_noBrokenFolder[static_cast<std::size_t>(c)] = (flags & FatClusterReplay::kNoBrokenFolder) != 0;
                if (c < next)
                    continue;
                if (!(flags & FatClusterReplay::kReadAgain)) {
                    if (i % 64 == 0 && StopRequested())
                        break;
                    app.scan.SignatureSearchSuspended = 0;
                    if ((flags & FatClusterReplay::kForgetsHints) && mapFree(c))
                        FatClusterCarver::forgetHints();
                    continue;
                }
                if (StopRequested() || !examine(c, step.data + i * clusterBytes))
                    break;
            }
            continue;
        }
        for (std::uint64_t i = 0; i < count && !StopRequested(); ++i) {
            const std::uint64_t c = first + i;
            const std::uint8_t* data = step.data + i * clusterBytes;
            if (whole && !DummyGeometry)
                m_noBrokenFolder[static_cast<std::size_t>(c)] = !MayStartBrokenFolder(data);
            if (c < next)
                continue;
            if (!examine(c, data))
                break;
        }
    }
    // The carve routines' hold ends before the reader's buffers go (a
    // stopped loop leaves the reader waiting or reading the block after).
    carver.holdWindow(0, nullptr, 0, false);
    reader.reset();
    m_replay.clear();
    ReleaseReadBuffer();
    ClusterScanActive = 0;
    EndProgressPass();
}

std::uint8_t* CDosPartition::ReadBuffer(std::size_t bytes)
{
    if (m_readBufferBytes < bytes) {
        m_readBuffer = AllocateReadWindow(bytes);
        m_readBufferBytes = bytes;
    }
    return m_readBuffer.get();
}

void CDosPartition::ReleaseReadBuffer()
{
    m_readBuffer.reset();
    m_readBufferBytes = 0;
    m_aheadBuffers = {};
}

bool CDosPartition::ReadRecordedRegion(std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer)
{
    const std::vector<std::uint64_t> known = m_replay.badSectors(sector, count);
    std::vector<bool> bad;
    if (known.empty())
        return ReadSectorsEach(sector, count, buffer, bad);
    // Read around them: each was tried by the search and is on the record.
    std::uint64_t at = sector;
    for (std::size_t k = 0; k <= known.size(); ++k) {
        const std::uint64_t until = k < known.size() ? known[k] : sector + count;
        std::uint8_t* into = buffer + (at - sector) * fat::kSector;
        if (until > at)
            static_cast<void>(ReadSectorsEach(at, static_cast<std::uint32_t>(until - at), into, bad));
        if (k < known.size()) {
            std::memset(buffer + (until - sector) * fat::kSector, 0, fat::kSector);
            at = until + 1;
        }
    }
    return false;
}

void CDosPartition::ReportCarvedFiles()
{
    if (!sink() || CarvedFiles.empty())
        return;
    // A listing of its own: about one step a carved file (and one a type
    // folder, which the hold below the maximum takes up).
    BeginListingProgress(static_cast<ulong>(CarvedFiles.size() + 1));
    RawDataReporter reporter(CarvingEngine::Fat, *sink(), "CDosPartition");
    connect(&reporter, &RawDataReporter::SetMaxProgressValue, this, &ScanEngine::SetMaxProgressValue);
    connect(&reporter, &RawDataReporter::SetProgressValue, this,
            [this](ulong value) { Q_EMIT SetProgressValue(HeldProgress(value)); });
    connect(&reporter, &RawDataReporter::SetStatusMsg, this, &ScanEngine::SetStatusMsg);
    connect(&reporter, &RawDataReporter::ProcessInfo, this, &ScanEngine::ProcessInfo);
    // A carve that runs on into clusters the FAT gives to files counts only
    // its bytes in free clusters.
    if (ChainMode != 2 && !DummyGeometry && SectorsPerCluster != 0) {
        AllocatedUnits units;
        units.firstUnit = 2;
        units.firstByte = (VolumeStartSector + ClusterToSector(2)) * fat::kSector;
        units.endUnit = ClusterCount;
        units.unitBytes = static_cast<std::uint64_t>(SectorsPerCluster) * fat::kSector;
        units.allocated = [this, bad = fat::BadClusterValue(FatType)](std::uint64_t c) {
            std::uint32_t v = 0;
            return fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v) && v != 0 && v != bad;
        };
        reporter.setAllocatedUnits(std::move(units));
    }
    for (const auto& [first, size] : ListedFreeBytes)
        reporter.holdListedBytes(first, size);
    ReportRootIfFirst(ProgressEstimate());
    for (CarvedFileNode& node : CarvedFiles)
        reporter.queue(std::move(node));
    reporter.reportQueued();
    CarvedFiles.clear();
    ListedFreeBytes.clear();
    EndListingProgress();
}

FoundEntryRecord CDosPartition::NewFolderRecord(std::uint64_t cluster, bool deleted)
{
    FoundEntryRecord record;
    record.id = NextEntryId++;
    record.startLocation = cluster;
    record.attributes = fat::kAttrDirectory;
    if (deleted)
        record.flags |= kEntryDeleted;
    return record;
}

void CDosPartition::ListRootChildFolder(std::uint32_t cluster, const QString& name, bool deleted)
{
    FoundEntryRecord record = NewFolderRecord(cluster, deleted);
    if (DirectoryPartlyUnreadable(cluster, deleted))
        record.flags |= kEntryPartlyUnreadable;
    ReportFolder(record, name);
    AddKnownFolder(cluster, record.id);
    ClaimChain(cluster, nullptr, false);
    WalkDirectory(record.id, cluster, deleted, false, false, 0);
}

void CDosPartition::DeepScanFoundVolume()
{
    GlobalAppInstance().scan.DeepScanStarted = 1;
    m_fixedRootWalked = false;
    // The named tree from the root first, as the quick scan lists it: the
    // root's folders keep their names, and every entry the quick scan lists
    // is listed. A recorded folder start the root walk took for the root
    // is not listed again.
    if (ChainMode != 2) {
        WalkRootDeep();
        if (FatType == fat::kFat32 && !StopRequested()) {
            ClaimChain(RootCluster, nullptr, false);
            AddKnownFolder(RootCluster, 0);
        }
    } else {
        BeginPhase(6, 7, 5);
    }
    if (!StopRequested())
        ListRecordedFolders();
    // The root and the free clusters are examined even when no listed folder
    // start held up: they are the only passes that reach the root's files
    // and the pictures in free clusters of such a volume. They are the last
    // phase, as they are of the deep pass of any other volume.
    if (!StopRequested()) {
        BeginPhase(7, 7, 2);
        WalkRootLate(0, 3);
    }
    BeginPhasePart(2, 3);
    if (!StopRequested())
        ReportCarvedFiles();
    CarvedFiles.clear();
}

void CDosPartition::ListRecordedFolders()
{
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    // The folder starts no walk has reached, read from a copy: the list is
    // the drive list's, which the scan does not own. The others are not
    // read at all.
    std::vector<std::uint32_t> starts;
    if (node && node->volume)
        for (const std::uint32_t c : node->volume->extraList)
            if (c >= 2 && c < ClusterCount && !IsKnownFolder(c) && !IsDeletedFolderQueued(c))
                starts.push_back(c);
    const bool usableFat = ChainMode != 2;
    // A step a recorded folder start: once it is listed with its entries,
    // or, for one whose parent is a folder, once the lost-folder pass takes it.
    BeginListingProgress(static_cast<ulong>(starts.size() + 1), ListingSteps::Units);

    std::vector<std::uint8_t> buffer;
    for (const std::uint32_t c : starts) {
        if (StopRequested())
            break;
        // A walk of an earlier start may have reached it; a cluster listed
        // twice is listed (and walked) once.
        if (IsKnownFolder(c) || IsDeletedFolderQueued(c)) {
            StepListedUnit();
            continue;
        }
        if (!ReadDirectoryBuffer(c, buffer) || buffer.size() < 2 * fat::kEntryBytes || !IsDotEntry(buffer.data()) ||
            EntryCluster(buffer.data()) != c || !IsDotDotEntry(buffer.data() + fat::kEntryBytes)) {
            StepListedUnit();
            continue;
        }
        const std::uint32_t parent = EntryCluster(buffer.data() + fat::kEntryBytes);
        std::uint32_t v = 0;
        if (usableFat && !fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, c, v))
            break;
        if (parent != 0 && FoundFolderClusters.size() < limits::kMaxFatLostFolders) {
            FoundFolderClusters.emplace_back(c, parent);
            continue;
        }
        if (parent == 0)
            ListRootChildFolder(c, QString::number(c), !usableFat || v == 0);
        StepListedUnit();
    }

    const bool found = app.scan.FoundEntryCount.load() != 0;
    if (!StopRequested() && (found || !FoundFolderClusters.empty())) {
        VisitDeletedFolders(false);
        m_deletedFolders.clear();
        m_queuedFolders.clear();
        AddLostFolders();
        VisitDeletedFolders(false);
    }
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    FoundFolderClusters.clear();
    EndListingProgress();
}

void CDosPartition::KeepOtherStarts(const std::vector<std::pair<std::uint64_t, std::uint32_t>>& starts)
{
    for (const auto& start : starts) {
        if (m_otherStarts.size() >= limits::kMaxFatLostFolders)
            return;
        m_otherStarts.push_back(start);
    }
}

bool CDosPartition::OnLayoutInForce(std::uint64_t first, std::uint64_t count) const
{
    const fat::Geometry& g = m_inForce.geometry;
    if (g.sectorsPerCluster == 0 || count == 0)
        return false;
    const std::uint64_t dataStart = g.dataStart();
    // Its boot sector, FATs and fixed root.
    if (first < dataStart)
        return true;
    if (m_inForce.chainMode == 2 || m_inForce.fat.empty())
        return false;
    const std::uint64_t firstCluster = (first - dataStart) / g.sectorsPerCluster + 2;
    const std::uint64_t lastCluster = (first + count - 1 - dataStart) / g.sectorsPerCluster + 2;
    const std::uint32_t bad = fat::BadClusterValue(g.fatType);
    for (std::uint64_t c = firstCluster; c <= lastCluster; ++c) {
        std::uint32_t v = 0;
        if (!fat::ReadFatEntry(m_inForce.fat.data(), m_inForce.fat.size(), g.fatType, c, v))
            return false;
        // A FAT32 root cluster is in use as any other.
        if (v != 0 && v != bad)
            return true;
    }
    return false;
}

void CDosPartition::ListEarlierLayout()
{
    if (!m_earlierLayout || DummyGeometry || StopRequested()) {
        m_earlierLayout.reset();
        m_otherStarts.clear();
        return;
    }
    const fat::Geometry earlier = *m_earlierLayout;
    // The layout in force is put aside and taken back after.
    m_inForce.geometry = geometry();
    m_inForce.chainMode = ChainMode;
    m_inForce.fat.swap(FatBuffer);
    const std::uint32_t clusterCount = ClusterCount;
    const std::uint32_t clusterMapLength = ClusterMapLength;
    std::vector<std::uint8_t> clusterMap;
    clusterMap.swap(ClusterMap);
    std::vector<bool> unreadableFat;
    unreadableFat.swap(UnreadableFatSectors);
    const std::pair<std::uint64_t, std::uint64_t> newer = m_newerFormat;
    m_newerFormat = {};
    // Cluster numbers are the earlier layout's: its folders are known apart
    // from the layout in force's; "Lost Folders" stays one folder.
    std::unordered_map<std::uint64_t, std::uint32_t> knownFolders;
    knownFolders.swap(m_knownFolders);
    if (const auto lost = knownFolders.find(1); lost != knownFolders.end())
        m_knownFolders.emplace(1, lost->second);
    m_heldFolder.clear();
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    FoundFolderClusters.clear();

    // Its FAT lies under the newer format's structures: its chains are not
    // followed, a file's clusters are taken one after another.
    // No cluster map either: nothing of this layout is claimed or passed
    // over by one. At most the clusters a FAT can address.
    TakeLayout(earlier);
    ChainMode = 2;
    ClusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(geometry().dataClusters(), 0x0FFFFFF5ull) + 2);
    ClusterMapLength = 0;
    m_listingEarlier = true;

    std::sort(m_otherStarts.begin(), m_otherStarts.end());
    m_otherStarts.erase(std::unique(m_otherStarts.begin(), m_otherStarts.end()), m_otherStarts.end());
    const fat::Geometry g = geometry();
    std::vector<std::uint32_t> starts;
    for (const auto& [sector, cluster] : m_otherStarts)
        if (cluster >= 2 && cluster < ClusterCount && g.clusterToSector(cluster) == sector)
            starts.push_back(cluster);
    m_otherStarts.clear();
    BeginListingProgress(static_cast<ulong>(starts.size() + 1), ListingSteps::Units);
    std::vector<std::uint8_t> buffer;
    for (const std::uint32_t c : starts) {
        if (StopRequested())
            break;
        if (IsKnownFolder(c) || IsDeletedFolderQueued(c) || !ReadDirectoryBuffer(c, buffer) ||
            buffer.size() < 2 * fat::kEntryBytes || !IsDotEntry(buffer.data()) || EntryCluster(buffer.data()) != c ||
            !IsDotDotEntry(buffer.data() + fat::kEntryBytes)) {
            StepListedUnit();
            continue;
        }
        const std::uint32_t parent = EntryCluster(buffer.data() + fat::kEntryBytes);
        if (parent != 0 && parent != c && FoundFolderClusters.size() < limits::kMaxFatLostFolders) {
            FoundFolderClusters.emplace_back(c, parent);
            continue;
        }
        ListRootChildFolder(c, QStringLiteral("00000") + QString::number(c), true);
        StepListedUnit();
    }
    if (!StopRequested()) {
        VisitDeletedFolders(false);
        m_deletedFolders.clear();
        m_queuedFolders.clear();
        AddLostFolders();
        VisitDeletedFolders(false);
    }
    // Its root, where it lies past the structures of the layout in force:
    // its files, and the names of the folders listed.
    if (!StopRequested()) {
        if (FatType == fat::kFat32) {
            const std::uint32_t root = RootCluster >= 2 && RootCluster < ClusterCount ? RootCluster : 2;
            if (!OnLayoutInForce(ClusterToSector(root), SectorsPerCluster))
                AddRootChainFolder(root, true);
        } else if (RootDirSectors != 0 && g.fixedRootStart() >= m_inForce.geometry.dataStart() &&
                   !OnLayoutInForce(g.fixedRootStart(), RootDirSectors)) {
            m_fixedRootWalked = false;
            WalkFixedRootDeep();
        }
    }
    EndListingProgress();
    m_listingEarlier = false;
    m_deletedFolders.clear();
    m_queuedFolders.clear();
    FoundFolderClusters.clear();
    ListedFreeBytes.clear();
    m_heldFolder.clear();

    TakeLayout(m_inForce.geometry);
    ChainMode = m_inForce.chainMode;
    FatBuffer.swap(m_inForce.fat);
    m_inForce = {};
    ClusterCount = clusterCount;
    ClusterMapLength = clusterMapLength;
    ClusterMap.swap(clusterMap);
    UnreadableFatSectors.swap(unreadableFat);
    m_newerFormat = newer;
    if (const auto lost = m_knownFolders.find(1); lost != m_knownFolders.end())
        knownFolders.emplace(1, lost->second);
    m_knownFolders.swap(knownFolders);
    m_earlierLayout.reset();
}
