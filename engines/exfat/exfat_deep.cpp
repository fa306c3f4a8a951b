// CexFAT deep scan: geometry (or the fallback), the cluster map, the cluster
// loop, and the passes over what the loop met: lost exFAT folders, folders
// of an earlier FAT volume and records of an earlier NTFS volume.
#include "engines/exfat/exfat_engine.h"

#include "carving/raw_data_report.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/zero_bytes.h"
#include "engines/common/fat_format.h"
#include "engines/common/source_window_reader.h"
#include "engines/common/ntfs_records.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Sectors read per request of the cluster loop: 8 MiB.
constexpr std::uint32_t kLoopSectors = 16384;

bool preadSome(int fd, void* buffer, std::size_t bytes, std::uint64_t offset)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    std::memset(p + done, 0, bytes - done);
    return done == bytes;
}

// The first byte of a cluster LooksLikeDirectoryCluster may accept.
inline bool MayStartDirectoryCluster(std::uint8_t type)
{
    return type == 0x85 || type == 0x05 || type == 0x81 || type == 0x82 || type == 0x83;
}

// The first sector from `k` on (of a cluster of `spc` sectors) whose first
// byte could start an NTFS file record ('F') or a FAT folder's "." entry;
// `spc` when there is none. Only the sectors' first bytes are loaded, in one
// pass, so that the record and dot tests run on the few sectors they can hold.
inline std::uint32_t NextRecordOrDotSector(const std::uint8_t* cluster, std::uint32_t k, std::uint32_t spc)
{
    for (; k < spc; ++k) {
        const std::uint8_t b = cluster[static_cast<std::size_t>(k) * 512];
        if (b == 'F' || b == '.')
            return k;
    }
    return spc;
}

// The source NTFS records were met on, for their listing and reader.
foreign_ntfs::ReaderSource NtfsSource(const CexFAT& e)
{
    return {e.DriveNumber,        e.ImageSource,       e.SourceName,
            e.volumeStartSector(), e.volumeEndSector(), e.volumeSectorCount(),
            e.NtfsSectorsPerCluster};
}

} // namespace

// ---- geometry ----------------------------------------------------------------------------

bool CexFAT::LooksLikeDirectoryCluster(const std::uint8_t* data, std::size_t bytes)
{
    if (bytes < 96)
        return false;
    const std::uint8_t type = data[0];
    if (type == 0x81 || type == 0x82 || type == 0x83) {
        // The root directory: its label, bitmap and up-case entries come
        // first, among the first three slots.
        bool bitmap = false;
        for (int slot = 0; slot < 3; ++slot) {
            const std::uint8_t t = data[slot * 32];
            if (t != 0x81 && t != 0x82 && t != 0x83)
                return false;
            bitmap |= t == 0x81;
        }
        return bitmap;
    }
    if (type != 0x85 && type != 0x05)
        return false;
    const std::uint32_t secondary = data[1];
    if (secondary < 2 || secondary > 18)
        return false;
    const std::size_t setBytes = (secondary + 1) * 32u;
    if (setBytes > bytes)
        return false;
    const std::uint8_t stream = data[32];
    if ((stream != 0xC0 && stream != 0x40) || data[35] == 0)
        return false;
    if ((stream & 0x80) != (type & 0x80))
        return false;
    return ExFatEntrySetChecksum(data, setBytes) == bytes::le16(data + 2);
}

bool CexFAT::CheckBootSectorDeep()
{
    std::array<std::uint8_t, 512> s{};
    if (!readVolume(0, 1, s.data()) || !AcceptBootSector(s.data())) {
        s.fill(0);
        if (!readVolume(12, 1, s.data()) || !AcceptBootSector(s.data()))
            return false;
    }
    PrepareFat();
    return true;
}

void CexFAT::DeepScan()
{
    DeepMode = 1;
    DeletedFolderPass = 0;
    FallbackGeometry = false;
    Q_EMIT ProcessInfo(QString());
    bool geometry = CheckBootSectorDeep();
    if (!geometry) {
        // A boot sector whose shift fields are damaged may still give the
        // geometry through its lengths.
        std::array<std::uint8_t, 512> s{};
        for (std::uint64_t at : {0, 12}) {
            s.fill(0);
            if (!readVolume(at, 1, s.data()))
                continue;
            if ((geometry = AcceptDerivedGeometry(s.data())))
                break;
        }
        if (geometry)
            PrepareFat();
    }
    if (!geometry) {
        UseFallbackGeometry();
        FallbackGeometry = true;
        // Cluster n is volume sector n - 2, over the whole volume as the
        // drive list knows it.
        if (AttachedSectorCount != 0)
            VolumeSectorCount = AttachedSectorCount;
        ClusterCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(VolumeSectorCount, 0xFFFFFFF0u));
        VolumeEndSector = VolumeStartSector + VolumeSectorCount;
        RootCluster = 0;
    }
    if (StopRequested())
        return;
    RunDeepPhases();
    // A root folder that lies past a cut or cannot be read lists nothing:
    // the flagged root still shows that its entries are missing.
    if (!StopRequested())
        ReportFlaggedRootIfNothingListed();
}

void CexFAT::RunDeepPhases()
{
    if (DeepMode)
        BeginPhase(3, 6, 4);
    if (!FallbackGeometry)
        BuildClusterMap();
    if (StopRequested())
        return;
    if (DeepMode)
        BeginPhase(4, 6, 6);
    ScanClusters();
}

// ---- cluster loop ----------------------------------------------------------------------------

void CexFAT::ScanClusters()
{
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    scan.DeepScanStarted = 1;
    NtfsRecordTable.clear();
    NtfsRecordCount = 0;
    ForeignDirectories.clear();
    NtfsFolderRecords.clear();
    ClearFoundCounters();
    NextEntryId = 2;
    FatFoldersCreated = false;
    KnownFolders.clear();
    forgetWalkState();
    if (SectorsPerCluster == 0 || ClusterCount == 0)
        return;
    // A source cut short: the volume's missing end is unreadable, and the
    // entries that lie there say so.
    if (!FallbackGeometry)
        NoteSourceEndsEarly(*this, (AbsoluteSectors ? 0 : VolumeStartSector) + VolumeSectorCount);

    const std::uint32_t spc = SectorsPerCluster;
    const std::uint64_t clusterBytes = static_cast<std::uint64_t>(spc) * 512;
    // At least one whole cluster per request, whatever the cluster size.
    const std::uint32_t perRead = std::max<std::uint32_t>(1, kLoopSectors / spc);
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    // The window holds a few bytes past its last cluster so that the
    // matcher always sees a whole unit. It lies on huge pages where the
    // kernel gives them: the loop looks at every cluster's first bytes.
    const std::size_t tailBytes = 1024;
    const std::size_t windowBytes = static_cast<std::size_t>(perRead * clusterBytes) + tailBytes;
    std::vector<std::uint8_t> map(perRead);
    const std::size_t unitBytes =
        std::max<std::size_t>(static_cast<std::size_t>(clusterBytes), SignatureMatcher::kUnitBytes);
    const platform::BlockSourcePtr handle = ImageSource ? nullptr : OpenDriveHandle(DriveNumber);

    RawFileSys carver;
    SignatureMatcher matcher(carver, DriveNumber, app.store.ActiveSignatureList);
    matcher.setVolumeEnd(VolumeStartSector + VolumeSectorCount);
    std::unique_ptr<RawDataReporter> reporter;
    if (sink()) {
        reporter = std::make_unique<RawDataReporter>(CarvingEngine::ExFat, *sink(), "CexFAT", &NextEntryId);
        connect(reporter.get(), &RawDataReporter::SetStatusMsg, this, &ScanEngine::SetStatusMsg);
        connect(reporter.get(), &RawDataReporter::ProcessInfo, this, &ScanEngine::ProcessInfo);
        // A carve that runs on into clusters the bitmap gives to files counts
        // only its bytes in free clusters.
        if (!FallbackGeometry && ClusterMapFile >= 0) {
            AllocatedUnits units;
            units.firstUnit = 2;
            units.firstByte = (VolumeStartSector + ClusterToSector(2)) * 512;
            units.endUnit = lastCluster + 1;
            units.unitBytes = clusterBytes;
            // A carve asks cluster by cluster: the map is read a block at a
            // time (past its end and where it cannot be read it stays zeros,
            // which is free).
            struct MapBlock {
                std::array<std::uint8_t, 65536> bytes{};
                std::uint64_t first = ~std::uint64_t{0};
            };
            units.allocated = [fd = ClusterMapFile, block = std::make_shared<MapBlock>()](std::uint64_t c) {
                const std::uint64_t first = c - c % block->bytes.size();
                if (block->first != first) {
                    preadSome(fd, block->bytes.data(), block->bytes.size(), first);
                    block->first = first;
                }
                return block->bytes[static_cast<std::size_t>(c - first)] != 0;
            };
            reporter->setAllocatedUnits(std::move(units));
        }
    }
    // No catalogue record is made of zeros alone, and every header lies in a
    // unit's first kUnitBytes: a cluster that starts with that many zeros is
    // passed over without a match.
    const bool zeroUnitMatches = matcher.DetectsSignature(std::vector<std::uint8_t>(unitBytes, 0).data(), unitBytes);
    m_carveReporter = reporter.get();
    const auto forgetReporter = qScopeGuard([this] { m_carveReporter = nullptr; });

    // The windows lie on a grid counted from cluster 2: window k holds
    // perRead clusters from cluster 2 + k * perRead, with the clusters and
    // the two sectors behind them read in one request. They are read ahead
    // of the loop (source_window_reader.h); a jump over the clusters of a
    // carved file takes the window that holds the next cluster.
    const std::uint64_t windows = (lastCluster - 2) / perRead + 1;
    const auto windowFirst = [perRead](std::uint64_t k) { return 2 + k * perRead; };
    const auto windowClusters = [&](std::uint64_t k) {
        return std::min<std::uint64_t>(perRead, lastCluster - windowFirst(k) + 1);
    };
    const std::uint64_t base = AbsoluteSectors ? 0 : VolumeStartSector;
    const auto placeOf = [&](std::uint64_t k) {
        const std::uint64_t firstSector = ClusterToSector(static_cast<std::uint32_t>(windowFirst(k)));
        const std::uint64_t sectors = windowClusters(k) * spc;
        const bool withTail = firstSector + sectors + 2 <= VolumeSectorCount;
        return SourceWindowReader::Place{base + firstSector, static_cast<std::uint32_t>(withTail ? sectors + 2 : sectors)};
    };
    std::optional<SourceWindowReader> reader;
    reader.emplace(
        *this, handle.get(), std::optional<std::uint64_t>(0),
        [windows](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < windows)
                return k + 1;
            return std::nullopt;
        },
        windowBytes, placeOf, SourceWindowReader::ReadersFor(*this),
        // The readers mark the clusters the loop does something with: a
        // folder's first cluster, one with a sector that may start an NTFS
        // record or a FAT folder, one the matcher may match. The loop passes
        // over the rest.
        [&matcher, spc, clusterBytes, windowBytes, &windowClusters](std::uint64_t k, const std::uint8_t* data,
                                                                     std::vector<std::uint32_t>& marks) {
            const std::uint64_t count = windowClusters(k);
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint8_t* cluster = data + i * clusterBytes;
                if (MayStartDirectoryCluster(cluster[0]) || NextRecordOrDotSector(cluster, 0, spc) < spc ||
                    StartsWithSetContinuation(cluster, static_cast<std::size_t>(clusterBytes)) ||
                    matcher.MayMatch(cluster, windowBytes - static_cast<std::size_t>(i * clusterBytes)))
                    marks.push_back(static_cast<std::uint32_t>(i));
            }
        });

    // The figure counts the clusters examined (clusters 2 to ClusterCount + 1)
    // in the first half of the phase, the folders they met in the second.
    BeginPhasePart(0, 2);
    BeginProgressPass(ClusterCount);
    std::uint64_t next = 2;   // the first cluster not covered by a carved file
    for (std::uint64_t s = 2; s <= lastCluster && !StopRequested();) {
        Q_EMIT SetProgressValue(static_cast<ulong>(s - 2));
        Q_EMIT ProcessInfo(trEngine("Reading Cluster ") + QString::number(s) + trEngine(" of ") +
                           QString::number(ClusterCount));
        Q_EMIT SetStatusMsg(false);
        const std::uint64_t k = (s - 2) / perRead;
        const std::uint64_t first = windowFirst(k);
        const std::uint64_t count = windowClusters(k);
        const std::uint64_t firstSector = ClusterToSector(static_cast<std::uint32_t>(first));
        // The window before goes back to the reader. An unreadable sector
        // stays zeros (and goes to the scan's record), and no entry or
        // signature is found in it.
        ReleaseScannedSectors();
        const SourceWindowReader::Window window = reader->take(k);
        // A window read whole serves the carve routines' reads inside it.
        if (window.whole)
            HoldScannedSectors(DriveNumber, placeOf(k).sector, window.data,
                               static_cast<std::uint64_t>(placeOf(k).sectors) * 512);
        // The cluster map beside the window: one byte per cluster.
        if (FallbackGeometry || ClusterMapFile < 0)
            std::fill(map.begin(), map.end(), 0);
        else
            preadSome(ClusterMapFile, map.data(), static_cast<std::size_t>(count), first);

        // The marked clusters, or every one where the window was read again.
        const std::vector<std::uint32_t>* marks = window.marks;
        std::size_t mark = marks ? static_cast<std::size_t>(std::lower_bound(marks->begin(), marks->end(), s - first) -
                                                            marks->begin())
                                 : 0;
        for (std::uint64_t i = s - first; i < count && !StopRequested(); ++i) {
            if (marks) {
                if (mark == marks->size())
                    break;
                i = (*marks)[mark++];
            }
            const std::uint64_t c = first + i;
            if (c < next)
                continue;
            const std::uint8_t* data = window.data + i * clusterBytes;
            const std::uint64_t volumeSector = firstSector + i * spc;
            // The rest of an entry set begun in another cluster: where a
            // folder's chain is cut, its next cluster may be this one.
            if (StartsWithSetContinuation(data, static_cast<std::size_t>(clusterBytes)) &&
                m_setContinuations.size() < limits::kMaxFatLostFolders)
                m_setContinuations.push_back(static_cast<std::uint32_t>(c));
            if (MayStartDirectoryCluster(data[0]) &&
                LooksLikeDirectoryCluster(data, static_cast<std::size_t>(clusterBytes))) {
                if (DeletedFolders.size() < limits::kMaxFatLostFolders) {
                    DeletedFolderNode node;
                    node.firstCluster = c;
                    node.id = NextEntryId++;
                    QueueDeletedFolder(node);
                    m_loopFolderStarts.push_back(static_cast<std::uint32_t>(c));
                }
            } else if (map[static_cast<std::size_t>(i)] == 0) {
                for (std::uint32_t k = NextRecordOrDotSector(data, 0, spc); k < spc;
                     k = NextRecordOrDotSector(data, k, spc)) {
                    const std::uint8_t* p = data + static_cast<std::size_t>(k) * 512;
                    if (p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E' && (p[4] == '*' || p[4] == '0')) {
                        k += CollectNtfsRecord(volumeSector + k, p);
                        continue;
                    }
                    if (p[0] == '.' && foreign_fat::IsDotSector(p)) {
                        const std::uint32_t own = fat::EntryFirstCluster(p);
                        const std::uint32_t parent = fat::EntryFirstCluster(p + 32);
                        if (own <= VolumeSectorCount && parent <= VolumeSectorCount &&
                            ForeignDirectories.size() < limits::kMaxFatLostFolders)
                            ForeignDirectories.push_back({parent, volumeSector + k, own, 1, false});
                    }
                    ++k;
                }
            }
            if (scan.SignatureSearchSuspended.load() || !scan.SignatureSearchEnabled.load())
                continue;
            const std::size_t available = windowBytes - static_cast<std::size_t>(i * clusterBytes);
            if (!matcher.MayMatch(data, available))
                continue;
            if (!zeroUnitMatches && AllZeroBytes(data, SignatureMatcher::kUnitBytes)) {
                // What a match that finds no header leaves behind.
                scan.NameHint.clear();
                scan.CarvedContainerKind[kContainerOle2] = 0;
                scan.CarvedContainerKind[kContainerOoxml] = 0;
                continue;
            }
            CarveResult result;
            QString extension;
            SkipCoveredClusters skip = 0;
            scan.NameHint.clear();
            if (matcher.MatchSignature(data, unitBytes, &extension, handle.get(), true, &result,
                                       VolumeStartSector + volumeSector, c, &skip)) {
                if (reporter) {
                    // The cluster loop's figure goes on as it stands.
                    ReportRootIfFirstKeepingProgress();
                    reporter->reportOne(MakeCarvedFileNode(CarvingEngine::ExFat, extension, result, scan.NameHint, c));
                }
                if (skip)
                    next = c + std::max<std::uint64_t>(1, (result.size + clusterBytes - 1) / clusterBytes);
            }
        }
        // A carved file that goes on past the window: the loop goes on behind it.
        s = std::max(first + count, next);
    }
    // The carve routines' hold ends before the reader's buffers go (a
    // stopped loop leaves the reader waiting or reading the windows after).
    ReleaseScannedSectors();
    reader.reset();
    m_loopPool = true;
    EndProgressPass();

    // The folders and records the cluster search met are listed also after
    // a stop during it.
    // Each phase's listing is a pass of its own, begun after the phase: its
    // figure counts what that phase lists.
    ReportFoundDespiteStop([this] {
        // A step a folder listed with its entries, the root included: about
        // one a folder cluster the loop met.
        BeginPhasePart(1, 2);
        BeginListingProgress(static_cast<ulong>(DeletedFolders.size() + 1), ListingSteps::Units);
        AddLostFolders(true);
        ClearDeletedFolders();
        EndListingProgress();
        if (DeepMode)
            BeginPhase(5, 6, 5);
        if (!StopRequested()) {
            // A step a FAT folder listed.
            std::size_t fatFolders = 0;
            for (const ForeignDirectory& d : ForeignDirectories)
                fatFolders += d.kind == 1;
            BeginListingProgress(static_cast<ulong>(fatFolders + 1), ListingSteps::Units);
            AddFatFolders();
            EndListingProgress();
        }
        if (DeepMode)
            BeginPhase(6, 6, 2);
        if (!StopRequested()) {
            // About one entry a record met.
            BeginListingProgress(static_cast<ulong>(NtfsRecordTable.size() + 1));
            AddNtfsFolders();
            EndListingProgress();
        }
    });
    ForeignDirectories.clear();
    NtfsFolderRecords.clear();
    if (sink())
        sink()->FlushPending();
}

// ---- lost folders --------------------------------------------------------------------------

void CexFAT::reportLostEntry(FoundEntryRecord& record, const QString& name)
{
    flagPastSource(record);
    flagUnreadableChain(record);
    ReportEntry(record, name, 100000);
    countCarvedBytesOnce(record);
}

void CexFAT::AddLostFolders(bool followChains)
{
    if (SectorsPerCluster == 0 || SectorsPerCluster > kMaxSectorsPerCluster)
        return;
    // The volume's own tree first: the folders it reaches are listed in
    // their places and not again under "Lost Folders". A root past the
    // source's end lists nothing and is flagged.
    if (!FallbackGeometry && clusterPastSource(RootCluster)) {
        FlagRootPartlyUnreadable();
    } else if (!FallbackGeometry && RootCluster >= 2 && RootCluster <= static_cast<std::uint64_t>(ClusterCount) + 1) {
        bool unreadable = false;
        m_brokenFolders.clear();
        WalkLostFolder(0, RootCluster, false, unreadable);
        if (unreadable)
            FlagRootPartlyUnreadable();
        // The rest of a folder that broke off, listed under it.
        for (WalkFrame& rest : takeBrokenFolderRest())
            walkLostFrames(std::move(rest));
    }
    m_brokenFolders.clear();
    // A folder whose clusters are not consecutive starts an entry set at the
    // top of some of its later clusters too, and the cluster loop queued
    // those as well. The clusters a queued folder's chain goes on through
    // are that folder's: they are walked with it, not opened as folders of
    // their own. Chains are followed once: one that runs into a cluster
    // followed before stops there.
    const std::uint64_t lastCluster = static_cast<std::uint64_t>(ClusterCount) + 1;
    const std::size_t maxClusters = limits::kMaxExFatDirectoryBytes / ClusterBytes();
    QSet<std::uint32_t> continued;
    if (followChains && ChainMode != 2) {
        QSet<std::uint32_t> followed;
        FatCursor fat(*this);
        for (const DeletedFolderNode& node : DeletedFolders) {
            if (StopRequested())
                break;
            const auto first = static_cast<std::uint32_t>(node.firstCluster);
            if (IsKnownFolder(first) || m_walkedFolderClusters.contains(first) || followed.contains(first))
                continue;
            followed.insert(first);
            std::uint32_t c = first;
            for (std::size_t n = 1; n < maxClusters && fat.entry(c, c) && c >= 2 && c <= lastCluster; ++n) {
                continued.insert(c);
                if (followed.contains(c))
                    break;
                followed.insert(c);
            }
        }
    }
    bool lostRootMade = false;
    const auto listLost = [&](const DeletedFolderNode& node) {
        if (!lostRootMade) {
            lostRootMade = true;
            FoundEntryRecord lost;
            lost.id = ReservedFolderId::kExFatLostFolders;
            lost.parentId = ReservedFolderId::kRootFat;
            lost.startLocation = 1;
            lost.attributes = kAttrFolder;
            lost.fsCode = kEntryExFat;
            reportLostEntry(lost, trEngine("Lost Folders"));
            KnownFolders.insert(1, ReservedFolderId::kExFatLostFolders);
        }
        FoundEntryRecord folder;
        folder.id = static_cast<std::uint32_t>(node.id);
        folder.parentId = ReservedFolderId::kExFatLostFolders;
        folder.startLocation = node.firstCluster;
        folder.attributes = kAttrFolder;
        folder.fsCode = kEntryExFat;
        // Its entries are read before it is listed, for the flag. A folder
        // known only from its own clusters (its entry, which held its length,
        // is gone) may go on past them: with no end-of-folder entry in what
        // was read, some of its entries may be missing.
        bool unreadable = false;
        WalkFrame frame = readLostFolder(static_cast<std::uint32_t>(node.firstCluster), folder.id, !followChains, unreadable);
        if (unreadable || !holdsFolderEnd(frame.data))
            folder.flags |= kEntryPartlyUnreadable;
        KnownFolders.insert(node.firstCluster, folder.id);
        reportLostEntry(folder, trEngine("Folder") + u' ' + QString::number(node.firstCluster));
        walkLostFrames(std::move(frame));
    };
    // The queued clusters no other queued folder's chain leads to first,
    // then any left that no walk reached (chains that loop back to them).
    // Walks add folders to KnownFolders and never remove nodes: the list is
    // read by position.
    for (const bool startsOnly : {true, false}) {
        for (auto it = DeletedFolders.begin(); it != DeletedFolders.end() && !StopRequested(); ++it) {
            const DeletedFolderNode node = *it;
            const auto first = static_cast<std::uint32_t>(node.firstCluster);
            if (IsKnownFolder(node.firstCluster) || m_walkedFolderClusters.contains(first) ||
                (startsOnly && continued.contains(first)))
                continue;
            listLost(node);
        }
    }
}

CexFAT::WalkFrame CexFAT::readLostFolder(std::uint32_t firstCluster, std::uint32_t parentId, bool single,
                                         bool& unreadable)
{
    return readFolderFrame(firstCluster, false, single, 0, parentId, unreadable);
}

void CexFAT::WalkLostFolder(std::uint32_t parentId, std::uint32_t firstCluster, bool singleCluster, bool& unreadable)
{
    if (SectorsPerCluster == 0 || SectorsPerCluster > kMaxSectorsPerCluster)
        return;
    KnownFolders.insert(firstCluster, parentId);
    walkLostFrames(readLostFolder(firstCluster, parentId, singleCluster, unreadable));
}

void CexFAT::walkLostFrames(WalkFrame first)
{
    // An explicit stack: a damaged tree that leads back to an ancestor ends
    // at the known-folder test, and deep trees cannot exhaust the thread's stack.
    std::vector<WalkFrame> stack;
    stack.push_back(std::move(first));
    const std::uint64_t byteLimit = VolumeSectorCount * 512;
    FoundEntryRecord record;
    QString name;
    ExFatEntrySet set;
    while (!stack.empty() && !StopRequested()) {
        WalkFrame& f = stack.back();
        if (f.offset >= f.data.size()) {
            // A folder listed: a step of the listing that counts folders.
            stack.pop_back();
            StepListedUnit();
            continue;
        }
        const std::size_t at = f.offset;
        const std::uint8_t type = f.data[at];
        if (const std::size_t step = nonSetEntryStep(type)) {
            f.offset += step;
            continue;
        }
        if (!ParseEntrySet(f.data.data(), f.data.size(), at, record, name, set) || !set.streamSeen ||
            record.size >= byteLimit || record.startLocation >= VolumeSectorCount) {
            f.offset += 16;
            continue;
        }
        f.offset += static_cast<std::size_t>(set.slots) * 32;
        // A set with a slot in an unreadable piece is not taken; its folder
        // carries the flag.
        if (setTouchesUnreadable(f.data, f.bad, at, set.slots))
            continue;
        if (f.deletedContext || type == 0x05)
            record.flags |= kEntryDeleted;
        record.parentId = f.parentId;
        record.id = NextEntryId++;
        const std::uint64_t sub = record.startLocation;
        // A folder whose first cluster was walked already (a damaged tree
        // leading back to it, or into another folder's clusters) is listed
        // but not walked again.
        if (!record.isFolder() || IsKnownFolder(sub) || sub < 2 || sub > UINT32_MAX ||
            m_walkedFolderClusters.contains(static_cast<std::uint32_t>(sub)) ||
            stack.size() >= limits::kMaxExFatFolderDepth) {
            reportLostEntry(record, name);
            continue;
        }
        KnownFolders.insert(sub, record.id);
        bool unreadable = false;
        // A sub-folder is read as the quick scan reads it: over its length
        // when its clusters are consecutive, else along its chain (a
        // deleted one's first cluster alone).
        const bool deleted = record.isDeleted();
        WalkFrame child = readFolderFrame(static_cast<std::uint32_t>(sub), set.contiguous(), deleted, set.dataLength,
                                          record.id, unreadable);
        if (unreadable)
            record.flags |= kEntryPartlyUnreadable;
        reportLostEntry(record, name);
        stack.push_back(std::move(child));   // `f` is not used past this point
    }
}

// ---- FAT folders --------------------------------------------------------------------------------

foreign_fat::Context CexFAT::fatFolderContext()
{
    foreign_fat::Context context;
    context.read = [this](std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer) {
        return readVolumeRetrying(sector, count, buffer) == 0;
    };
    context.report = [this](FoundEntryRecord& record, const QString& name) { reportLostEntry(record, name); };
    context.stop = [] { return StopRequested(); };
    context.rootName = trEngine("FAT Folders");
    context.folderWord = trEngine("Folder");
    context.volumeSectorCount = VolumeSectorCount;
    context.creationTimes = FsCode == 2;
    return context;
}

int CexFAT::ParseFatDirEntry(const std::uint8_t* dir, std::size_t size, std::size_t offset, FoundEntryRecord& record,
                             QString& name, std::uint32_t parentClusterHint, std::uint64_t origin)
{
    const foreign_fat::Context context = fatFolderContext();
    foreign_fat::Lister lister(context, NextEntryId);
    lister.sectorsPerCluster = FatFolderSectorsPerCluster;
    return lister.DecodeEntry(dir, size, offset, record, name, parentClusterHint, origin);
}

void CexFAT::AddFatFolders()
{
    std::vector<foreign_fat::Folder> folders;
    for (const ForeignDirectory& d : ForeignDirectories)
        if (d.kind == 1)
            folders.push_back({d.parent, d.sector, d.own, d.done});
    const foreign_fat::Context context = fatFolderContext();
    foreign_fat::Lister lister(context, NextEntryId);
    lister.sectorsPerCluster = FatFolderSectorsPerCluster;
    lister.rootMade = FatFoldersCreated;
    lister.folderListed = [this](std::uint32_t cluster, std::uint32_t id) {
        KnownFolders.insert(cluster, id);
        StepListedUnit();
    };
    lister.List(folders);
    FatFolderSectorsPerCluster = lister.sectorsPerCluster;
    FatFoldersCreated = lister.rootMade;
    FatKnownFolders = lister.known;
    std::size_t next = 0;
    for (ForeignDirectory& d : ForeignDirectories)
        if (d.kind == 1)
            d.done = folders[next++].done;
}

// ---- NTFS records -----------------------------------------------------------------------------

std::uint32_t CexFAT::CollectNtfsRecord(std::uint64_t sector, const std::uint8_t* firstHalf)
{
    std::array<std::uint8_t, ntfs::kRecordSize> record{};
    std::memcpy(record.data(), firstHalf, 512);
    // An unreadable second half stays zeros: the first may hold all the
    // record gives (its name and parent).
    if (!readVolume(sector + 1, 1, record.data() + 512))
        std::memset(record.data() + 512, 0, 512);
    const bool taken =
        foreign_ntfs::CollectRecord(sector, record.data(), NtfsRecordTable, [&](std::uint32_t own, std::uint32_t parent) {
            if (NtfsFolderRecords.contains(own))
                return false;
            NtfsFolderRecords.insert(own);
            ForeignDirectories.push_back({parent, sector, own, 0, false});
            return true;
        });
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());
    return taken ? 2 : 1;
}

std::uint64_t CexFAT::GetNtfsRecordDataSize(const std::uint8_t* record, std::uint64_t* initialised) const
{
    return foreign_ntfs::RecordDataSize(record, VolumeSectorCount, initialised);
}

void CexFAT::GuessNtfsClusterSize()
{
    NtfsSectorsPerCluster = foreign_ntfs::VoteSectorsPerCluster(
        NtfsRecordTable, VolumeSectorCount,
        [this](std::uint64_t sector, std::uint8_t* record) { return readVolume(sector, 2, record); });
    // A reader made before the vote would read with the old cluster size.
    m_ntfsReader.reset();
}

void CexFAT::RestoreNtfsRecords(std::vector<NtfsRecordLocation> table, std::uint16_t sectorsPerCluster)
{
    NtfsRecordTable = std::move(table);
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());
    NtfsSectorsPerCluster = sectorsPerCluster;
    m_ntfsReader.reset();
}

FileDataStatus CexFAT::streamNtfsRecord(FoundEntryRecord& entry, const DataWriter& write)
{
    return m_ntfsReader.stream(entry, write, NtfsSource(*this), NtfsRecordTable);
}

void CexFAT::AddNtfsFolders()
{
    if (NtfsRecordTable.empty())
        return;
    GuessNtfsClusterSize();
    if (StopRequested())
        return;
    std::vector<foreign_ntfs::Folder> folders;
    for (ForeignDirectory& d : ForeignDirectories) {
        if (d.kind != 0)
            continue;
        folders.push_back({d.parent, d.sector, d.own});
        d.done = true;
    }
    foreign_ntfs::Listing listing;
    listing.read = [this](std::uint64_t sector, std::uint8_t* record) { return readVolume(sector, 2, record); };
    listing.report = [this](FoundEntryRecord& r, const QString& name) { reportLostEntry(r, name); };
    listing.rootName = trEngine("NTFS Folders");
    listing.folderWord = trEngine("Folder");
    listing.volumeSectorCount = VolumeSectorCount;
    listing.source = NtfsSource(*this);
    foreign_ntfs::ListRecords(NtfsRecordTable, folders, NextEntryId, listing);
}
