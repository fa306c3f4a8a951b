// CDosPartition: directory entries, the directory walk with deleted folders,
// and the quick scan.
#include "engines/fat/dos_partition.h"

#include "core/recovery_extensions.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr ulong kDefaultProgressEstimate = 100000;
constexpr int kMaxLongNameEntries = 20;
constexpr int kMaxNameUnits = 260;
constexpr int kMaxReportedFolderNameUnits = 255;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A valid entry with no first cluster, or a volume label: nothing to list.
int ValidEntryAnswer(const std::uint8_t* e)
{
    return (le16(e + 26) < 2 && le16(e + 20) == 0) || (e[11] & fat::kAttrVolumeLabel) ? 2 : 1;
}

} // namespace

// --- Entry tests ----------------------------------------------------------------

int CDosPartition::CheckDirEntryFields(const std::uint8_t* e, std::uint32_t limit) const
{
    return CheckDirEntryFields(e, limit, geometry().dataSectors());
}

int CDosPartition::CheckDirEntryFields(const std::uint8_t* e, std::uint32_t limit, std::uint64_t dataSectors)
{
    const std::uint8_t attr = e[11];
    if (attr == fat::kAttrLongName)
        return 2;
    if (attr > 0x3F)
        return 0;
    const std::uint32_t c = fat::EntryFirstCluster(e);
    if (c > limit)
        return 0;
    if (fat::EntrySize(e) / fat::kSector > dataSectors)
        return 0;
    for (int i = 0; i < 11; ++i)
        if (e[i] == 0)
            return 0;
    const std::uint16_t date = le16(e + 24);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    if (date == 0 || month < 1 || month > 12 || day < 1)
        return 0;
    if (attr & fat::kAttrArchive) {
        static const char kForbidden[] = "\\/:*?\"<>|";
        for (int i = 0; i < 8; ++i)
            if (std::memchr(kForbidden, e[i], sizeof kForbidden - 1))
                return 0;
    } else if (attr & fat::kAttrDirectory) {
        return -1;
    }
    return ValidEntryAnswer(e);
}

int CDosPartition::CheckDirEntry(const std::uint8_t* e, std::uint32_t limit, std::uint32_t* corrected)
{
    const int fields = CheckDirEntryFields(e, limit);
    if (fields != -1)
        return fields;
    const std::uint32_t c = fat::EntryFirstCluster(e);
    std::uint8_t sector[fat::kSector];
    // A folder whose first sector cannot be read is judged by its entry
    // alone (the walk flags it as partly unreadable).
    if (ReadSectors(ClusterToSector(c), 1, sector) && !fat::HasDotEntries(sector)) {
        if (!corrected || FatType != fat::kFat32 || e[0] != fat::kDeletedMark)
            return 0;
        // A deleted FAT32 folder may have lost the high bits of its
        // cluster: look for the folder a few 64 Ki-cluster steps up.
        std::uint64_t candidate = c;
        for (int k = 0; k < 15; ++k) {
            candidate += 0x10000;
            if (candidate >= limit)
                break;
            if (ReadSectors(ClusterToSector(candidate), 1, sector) && fat::HasDotEntries(sector)) {
                *corrected = static_cast<std::uint32_t>(candidate);
                break;
            }
        }
    }
    return ValidEntryAnswer(e);
}

int CDosPartition::CheckDirEntryQuick(const std::uint8_t* entry, std::uint32_t limit)
{
    return CheckDirEntry(entry, limit, nullptr);
}

// --- Entry parser -------------------------------------------------------------

bool CDosPartition::CollectLongName(const std::uint8_t* buffer, std::size_t offset, std::int64_t preceding,
                                    QString& longName)
{
    std::u16string units;
    int entries = 0;
    const std::uint8_t* buf = buffer;
    std::int64_t off = static_cast<std::int64_t>(offset) - fat::kEntryBytes;
    bool inPreceding = false;
    std::vector<std::uint8_t> previous;
    bool liveRunOpen = false;   // the last part taken is live and not the first of its run
    for (;;) {
        if (off < 0) {
            // Passed the start of the buffer: the run may go on at the end of
            // the preceding cluster. Without one, nothing precedes the buffer
            // and the parts collected are the whole name.
            if (inPreceding || preceding <= 1 || !SectorsPerCluster)
                break;
            const int count = SectorsPerCluster >= 2 ? 2 : 1;
            previous.assign(static_cast<std::size_t>(count) * fat::kSector, 0);
            // Only a sector that fails on its own goes to the scan's record.
            std::vector<bool> bad;
            if (const std::uint8_t* held = preceding <= UINT32_MAX
                                               ? HeldFolderCluster(static_cast<std::uint32_t>(preceding))
                                               : nullptr)
                std::copy_n(held + static_cast<std::size_t>(SectorsPerCluster - count) * fat::kSector,
                            previous.size(), previous.data());
            else if (!ReadSectorsEach(ClusterToSector(static_cast<std::uint64_t>(preceding)) + SectorsPerCluster - count,
                                      static_cast<std::uint32_t>(count), previous.data(), bad))
                break;   // the name's first parts are unreadable: the parts collected stand

            buf = previous.data();
            off = static_cast<std::int64_t>(previous.size()) - fat::kEntryBytes;
            inPreceding = true;
            continue;
        }
        const std::uint8_t* e = buf + off;
        if (e[11] != fat::kAttrLongName)
            break;
        if (++entries > kMaxLongNameEntries)
            return false;
        fat::AppendLongNameUnits(e, units);
        liveRunOpen = e[0] != fat::kDeletedMark && !(e[0] & 0x40);
        // A live entry flagged 0x40 is the first of its run: nothing before it belongs to this name.
        if (e[0] != fat::kDeletedMark && (e[0] & 0x40))
            break;
        off -= fat::kEntryBytes;
    }
    // A live name whose first part was never met (an unreadable sector
    // before it) is cut: the short name stands instead.
    longName = liveRunOpen ? QString() : fat::LongNameFromUnits(units);
    return true;
}

std::uint32_t CDosPartition::ProbeFirstCluster(const std::uint8_t* e, std::uint32_t c, std::uint32_t parentCluster,
                                               int probeType, bool folder, bool* confirmed)
{
    *confirmed = false;
    std::uint8_t sector[fat::kSector];
    const auto matches = [&](std::uint32_t candidate) {
        if (!ReadSectors(ClusterToSector(candidate), 1, sector))
            return false;
        return folder ? fat::HasDotAndDotDot(sector) : fat::ProbeMatches(probeType, sector);
    };
    const auto inside = [&](std::uint64_t candidate) { return candidate >= 2 && candidate < ClusterCount; };

    if (inside(c) && matches(c)) {
        *confirmed = true;
        return c;
    }
    if (parentCluster != 0) {
        const std::uint32_t candidate = (c & 0xFFFF) | (parentCluster & 0xFFFF0000u);
        if (inside(candidate) && matches(candidate)) {
            *confirmed = true;
            return candidate;
        }
    }
    for (std::uint32_t k = 1; k <= 253 && !StopRequested(); ++k) {
        const std::uint32_t candidate = (c & 0xFFFF) | (k << 16) | (static_cast<std::uint32_t>(e[21]) << 24);
        if (!inside(candidate))
            break;
        if (matches(candidate)) {
            *confirmed = true;
            return candidate;
        }
    }
    return c;
}

bool CDosPartition::ParseDirEntry(const std::uint8_t* buffer, std::size_t bufferBytes, std::size_t offset,
                                  FoundEntryRecord& r, std::int64_t preceding, QString& name,
                                  std::uint32_t parentCluster, bool dropUnconfirmedFolder)
{
    if (offset + fat::kEntryBytes > bufferBytes)
        return false;
    const std::uint8_t* e = buffer + offset;
    const std::uint8_t attr = e[11];
    if (e[0] == 0x00 || e[0] == '.' || attr == fat::kAttrLongName || (attr & fat::kAttrVolumeLabel))
        return false;
    r.attributes = attr;
    const std::uint32_t c = fat::EntryFirstCluster(e);
    // Entries without data (empty files) have no cluster and are not listed.
    if (c >= ClusterCount || c < 2)
        return false;
    r.id = NextEntryId++;
    r.modifyTime = static_cast<std::uint64_t>(le16(e + 22)) | (static_cast<std::uint64_t>(le16(e + 24)) << 32);
    r.createTime = FatType == fat::kFat32
                       ? static_cast<std::uint64_t>(le16(e + 14)) | (static_cast<std::uint64_t>(le16(e + 16)) << 32)
                       : r.modifyTime;
    r.size = fat::EntrySize(e);
    if (r.size > geometry().dataSectors() * fat::kSector)
        return false;
    if (attr & fat::kAttrDirectory)
        r.size = 0;
    r.startLocation = c;
    r.fsCode = kEntryFat;

    QString longName;
    if (!CollectLongName(buffer, offset, preceding, longName))
        return false;
    const QString shortName = fat::ShortName(e);
    if (shortName.isEmpty())
        return false;
    name = (longName.isEmpty() ? shortName : longName).left(kMaxNameUnits);

    const bool deleted = e[0] == fat::kDeletedMark || r.isDeleted();
    if (!deleted)
        return true;
    r.flags |= kEntryDeleted;
    bool confirmed = false;
    if (attr & fat::kAttrDirectory) {
        r.attributes = fat::kAttrDirectory;
        r.startLocation = ProbeFirstCluster(e, c, parentCluster, -1, true, &confirmed);
        return confirmed || !dropUnconfirmedFolder;
    }
    r.attributes = fat::kAttrArchive;
    const int type = fat::ProbeTypeForExtension(fat::NameExtension(name));
    if (type >= 0)
        r.startLocation = ProbeFirstCluster(e, c, parentCluster, type, false, &confirmed);
    return true;
}

void CDosPartition::ResolveZeroAttribute(FoundEntryRecord& r)
{
    std::uint8_t sector[fat::kSector];
    const bool read = ReadSectors(ClusterToSector(r.startLocation), 1, sector);
    r.attributes = read && sector[0] == '.' ? fat::kAttrDirectory : fat::kAttrArchive;
}

// --- Reporting with the category filter ---------------------------------------------

bool CDosPartition::AllTypes() const { return GlobalAppInstance().scan.RecoverAllTypes != 0; }

bool CDosPartition::AnyExtensionCategory() const
{
    const ScanState& s = GlobalAppInstance().scan;
    return s.RecoverDocuments == 1 || s.RecoverEmails == 1 || s.RecoverPhotos == 1 || s.RecoverVideos == 1 ||
           s.RecoverAudio == 1;
}

bool CDosPartition::HasRecoveryExtension(const QString& name) const
{
    return ::HasRecoveryExtension(name, GlobalAppInstance().store.RecoveryExtensionList);
}

ulong CDosPartition::ProgressEstimate() const { return m_locationScan ? FolderFileCount : kDefaultProgressEstimate; }

std::uint64_t CDosPartition::ClustersInUse() const
{
    const std::uint64_t dataClusters = geometry().dataClusters();
    if (ChainMode == 2)
        return dataClusters;
    const std::uint32_t bad = fat::BadClusterValue(FatType);
    const std::uint64_t end = std::min<std::uint64_t>(ClusterCount, dataClusters + 2);
    std::uint64_t used = 0;
    for (std::uint64_t n = 2; n < end; ++n) {
        if (n % 65536 == 0 && StopRequested())
            break;
        std::uint32_t value = 0;
        if (!fat::ReadFatEntry(FatBuffer.data(), FatBuffer.size(), FatType, n, value))
            break;
        used += value != 0 && value != bad;
    }
    return used;
}

void CDosPartition::BeginWalkProgress()
{
    // The root stands for itself: a maximum of 2 at least, so that the
    // figure can stay below it while the walk runs.
    m_walkProgressMax = std::clamp<std::uint64_t>(ClustersInUse() + 1, 2, UINT32_MAX);
    m_walkProgressDone = 1;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(m_walkProgressMax));
    GlobalAppInstance().scan.ProgressPosition = 1;
    Q_EMIT SetProgressValue(1);
}

std::uint32_t CDosPartition::WalkFigure() const
{
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(m_walkProgressDone, 1, m_walkProgressMax - 1));
}

void CDosPartition::AdvanceWalkProgress(std::uint64_t clusters)
{
    if (m_walkProgressMax == 0)
        return;
    m_walkProgressDone += clusters;
    const std::uint32_t figure = WalkFigure();
    GlobalAppInstance().scan.ProgressPosition = figure;
    Q_EMIT SetProgressValue(figure);
}

void CDosPartition::EndWalkProgress(std::uint64_t max)
{
    m_walkProgressMax = 0;
    if (max == 0 || GlobalAppInstance().scan.FoundEntryCount.load() == 0 || StopRequested())
        return;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(max));
    GlobalAppInstance().scan.ProgressPosition = static_cast<std::uint32_t>(max);
    Q_EMIT SetProgressValue(static_cast<ulong>(max));
}

void CDosPartition::ReportRootFirst()
{
    if (m_walkProgressMax == 0) {
        ReportRootIfFirst(ProgressEstimate());
        return;
    }
    if (GlobalAppInstance().scan.FoundEntryCount.load() != 0)
        return;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(m_walkProgressMax));
    ReportRootIfFirstKeepingProgress();
}

void CDosPartition::ReportListed(FoundEntryRecord& record, const QString& name)
{
    record.fsCode = kEntryFat;
    // A layout the volume's folders could not confirm: what it lists may
    // be read from the wrong place.
    if (m_layoutInDoubt)
        record.flags |= kEntryPartlyUnreadable;
    if (m_listingEarlier && record.startLocation >= 2) {
        // An earlier format's entry: read with its own layout, and no part
        // of the volume's live tree. Data that lies where the layout in
        // force keeps its structures or files in use may be theirs.
        record.originRef = ClusterToSector(2);
        record.sectorsPerUnit = SectorsPerCluster;
        record.flags |= kEntryDeleted;
        if (!record.isFolder() && record.size != 0 &&
            OnLayoutInForce(ClusterToSector(record.startLocation), (record.size + fat::kSector - 1) / fat::kSector))
            record.flags |= kEntryPartlyUnreadable;
    }
    ReportRootFirst();
    // ReportEntry shows the position after its own step.
    if (m_walkProgressMax != 0)
        GlobalAppInstance().scan.ProgressPosition = WalkFigure() - 1;
    ReportEntry(record, name, ProgressEstimate());
}

void CDosPartition::ReportFolder(FoundEntryRecord& record, const QString& name)
{
    ReportListed(record, name);
}

void CDosPartition::ReportFile(FoundEntryRecord& record, const QString& name)
{
    // A live file whose chain runs into a FAT sector neither copy could give
    // is read on through the clusters after it: flagged, as that may not be
    // where it lies.
    bool assumed = false;
    if (!UnreadableFatSectors.empty() && ChainMode != 2 && !record.isDeleted() && record.size != 0 &&
        record.startLocation >= 2 && record.startLocation < ClusterCount) {
        static_cast<void>(LiveFileClusters(static_cast<std::uint32_t>(record.startLocation), record.size, &assumed));
        if (assumed)
            record.flags |= kEntryPartlyUnreadable;
    }
    // A live file's clusters are in use; a deleted one's are free.
    if (m_walkProgressMax != 0 && !record.isDeleted() && SectorsPerCluster != 0) {
        const std::uint64_t clusterBytes = static_cast<std::uint64_t>(SectorsPerCluster) * fat::kSector;
        m_walkProgressDone += (record.size + clusterBytes - 1) / clusterBytes;
    }
    ReportListed(record, name);
    const bool consecutive = record.isDeleted() || ChainMode == 2 || assumed;
    if (consecutive && record.size != 0 && record.startLocation >= 2 && record.startLocation < ClusterCount &&
        SectorsPerCluster != 0 && GlobalAppInstance().scan.SignatureSearchEnabled.load() != 0)
        ListedFreeBytes.emplace_back((VolumeStartSector + ClusterToSector(record.startLocation)) * fat::kSector,
                                     record.size);
}

void CDosPartition::PushPendingFolder(const FoundEntryRecord& record, const QString& name)
{
    m_pending.push_back({record, name});
}

void CDosPartition::PopPendingFolder()
{
    if (!m_pending.empty())
        m_pending.pop_back();
}

void CDosPartition::FlushPendingFolders()
{
    for (PendingFolder& folder : m_pending) {
        ReportFolder(folder.record, folder.name.left(kMaxReportedFolderNameUnits));
        if (DeepMode)
            MarkClusterClaimed(static_cast<std::uint32_t>(folder.record.startLocation));
    }
    m_pending.clear();
}

void CDosPartition::AddKnownFolder(std::uint64_t cluster, std::uint32_t id) { m_knownFolders.emplace(cluster, id); }

void CDosPartition::QueueDeletedFolder(const DeletedFolderNode& node)
{
    if (IsKnownFolder(node.cluster) || IsDeletedFolderQueued(node.cluster))
        return;
    m_deletedFolders.push_back(node);
    m_queuedFolders.insert(node.cluster);
}

void CDosPartition::RemoveDeletedFolder(std::uint64_t cluster)
{
    if (m_queuedFolders.erase(cluster) == 0)
        return;
    for (DeletedFolderNode& node : m_deletedFolders)
        if (node.active && node.cluster == cluster)
            node.active = false;
}

// --- Directory walk --------------------------------------------------------------

bool CDosPartition::ReadDirectoryBuffer(std::uint32_t cluster, std::vector<std::uint8_t>& buffer)
{
    buffer.assign(static_cast<std::size_t>(SectorsPerCluster) * fat::kSector, 0);
    if (buffer.empty())
        return false;
    return ReadClusterSectors(cluster, 0, buffer.data(), SectorsPerCluster);
}

namespace {
constexpr std::size_t kMaxRememberedBadSectors = 1u << 20;
constexpr std::size_t kHeldFolderBytes = 4u << 20;
// A run of consecutive clusters of a folder is read in requests of at most
// this many bytes.
constexpr std::size_t kFolderRunReadBytes = 256u << 10;
// The clusters an earlier layout's folder is read over at most.
constexpr std::uint32_t kEarlierFolderClusters = 64;
} // namespace

void CDosPartition::HoldFolderRun(const std::vector<std::uint32_t>& clusters, std::size_t from)
{
    const std::size_t clusterBytes = static_cast<std::size_t>(SectorsPerCluster) * fat::kSector;
    if (clusterBytes == 0)
        return;
    const std::size_t room = kHeldFolderBytes - std::min(kHeldFolderBytes, m_heldFolder.bytes.size());
    const std::size_t most = std::min(room, kFolderRunReadBytes) / clusterBytes;
    std::size_t n = 0;
    while (n < most && from + n < clusters.size() && (n == 0 || clusters[from + n] == clusters[from] + n) &&
           !HeldFolderCluster(clusters[from + n])) {
        const std::uint64_t first = ClusterToSector(clusters[from + n]);
        bool known = false;
        for (std::uint32_t s = 0; s < SectorsPerCluster && !known; ++s)
            known = m_badDirectorySectors.count(first + s) != 0;
        if (known)
            break;
        ++n;
    }
    if (n < 2)
        return;   // one cluster is read as it comes
    // Read straight behind what is held.
    const std::size_t at = m_heldFolder.bytes.size();
    m_heldFolder.bytes.resize(at + n * clusterBytes);
    {
        // A run that cannot be read whole is read cluster by cluster as
        // before: only the sectors that fail on their own are recorded.
        const UnreadableRangeScope quiet(nullptr);
        if (!ReadClusterSectors(clusters[from], 0, m_heldFolder.bytes.data() + at,
                                static_cast<std::uint16_t>(n * SectorsPerCluster))) {
            m_heldFolder.bytes.resize(at);
            return;
        }
    }
    for (std::size_t k = 0; k < n; ++k)
        m_heldFolder.at.emplace(clusters[from + k], at + k * clusterBytes);
}

const std::uint8_t* CDosPartition::HeldFolderCluster(std::uint32_t cluster) const
{
    const auto it = m_heldFolder.at.find(cluster);
    return it == m_heldFolder.at.end() ? nullptr : m_heldFolder.bytes.data() + it->second;
}

bool CDosPartition::ReadDirectoryCluster(std::uint32_t cluster, std::vector<std::uint8_t>& buffer,
                                         std::vector<bool>& bad)
{
    bad.clear();
    const std::size_t clusterBytes = static_cast<std::size_t>(SectorsPerCluster) * fat::kSector;
    if (const std::uint8_t* held = HeldFolderCluster(cluster)) {
        buffer.assign(held, held + clusterBytes);
        return true;
    }
    const std::uint64_t first = ClusterToSector(cluster);
    bool known = false;
    for (std::uint32_t s = 0; s < SectorsPerCluster && !known; ++s)
        known = m_badDirectorySectors.count(first + s) != 0;
    if (!known) {
        // Only the sectors that fail on their own go to the scan's record.
        const UnreadableRangeScope quiet(nullptr);
        if (ReadDirectoryBuffer(cluster, buffer))
            return true;
    }
    buffer.assign(static_cast<std::size_t>(SectorsPerCluster) * fat::kSector, 0);
    if (buffer.empty())
        return false;
    bad.assign(SectorsPerCluster, false);
    bool whole = true;
    for (std::uint32_t s = 0; s < SectorsPerCluster; ++s) {
        std::uint8_t* sector = buffer.data() + static_cast<std::size_t>(s) * fat::kSector;
        if (m_badDirectorySectors.count(first + s) == 0 && ReadSectors(first + s, 1, sector))
            continue;
        std::memset(sector, 0, fat::kSector);
        bad[s] = true;
        whole = false;
        if (m_badDirectorySectors.size() < kMaxRememberedBadSectors)
            m_badDirectorySectors.insert(first + s);
    }
    return whole;
}

bool CDosPartition::DirectoryPartlyUnreadable(std::uint32_t cluster, bool deleted)
{
    const std::vector<std::uint32_t> clusters = deleted ? std::vector<std::uint32_t>{cluster} : GetClusterChain(cluster);
    // A chain that ends in a FAT sector neither copy could give may go on
    // beyond what can be followed.
    if (!deleted && !clusters.empty() && !UnreadableFatSectors.empty() && ChainMode != 2) {
        const std::uint64_t last = clusters.back();
        const std::uint64_t byte = FatType == fat::kFat12 ? last * 3 / 2 : last * (FatType == fat::kFat16 ? 2 : 4);
        const std::uint64_t fatSector = byte / fat::kSector;
        if (fatSector < UnreadableFatSectors.size() && UnreadableFatSectors[fatSector])
            return true;
    }
    m_heldFolder.clear();
    std::vector<std::uint8_t> buffer;
    std::vector<bool> bad;
    for (std::size_t i = 0; i < clusters.size() && !StopRequested(); ++i) {
        if (!HeldFolderCluster(clusters[i]))
            HoldFolderRun(clusters, i);
        if (!ReadDirectoryCluster(clusters[i], buffer, bad))
            return true;
        // Read whole: the walk that follows takes it from here.
        if (m_heldFolder.bytes.size() + buffer.size() <= kHeldFolderBytes &&
            m_heldFolder.at.emplace(clusters[i], m_heldFolder.bytes.size()).second)
            m_heldFolder.bytes.insert(m_heldFolder.bytes.end(), buffer.begin(), buffer.end());
        if (buffer.size() < 2 * fat::kEntryBytes || (i == 0 && buffer[0] != '.' && buffer[32] != '.'))
            return false;
        // The walk ends at the end-of-directory entry; so does the check.
        for (std::size_t off = 0; off + fat::kEntryBytes <= buffer.size(); off += fat::kEntryBytes)
            if (buffer[off] == 0)
                return false;
    }
    return false;
}

int CDosPartition::ProcessDirEntries(const std::uint8_t* buffer, std::size_t length, FoundEntryRecord& parent,
                                     std::int64_t preceding, std::uint32_t bufferCluster, bool quick, bool skipFiles,
                                     int depth, const std::vector<bool>* badSectors)
{
    const bool parentDeleted = parent.isDeleted();
    for (std::size_t off = 0; off + fat::kEntryBytes <= length; off += fat::kEntryBytes) {
        if (StopRequested())
            return 1;
        if (badSectors && off / fat::kSector < badSectors->size() && (*badSectors)[off / fat::kSector])
            continue;
        if (buffer[off] == 0)
            return 0;   // end of the directory
        FoundEntryRecord r;
        r.parentId = parent.parentId;
        r.flags = parentDeleted ? kEntryDeleted : 0;
        QString name;
        if (!ParseDirEntry(buffer, length, off, r, preceding, name, bufferCluster, false))
            continue;
        if (r.attributes == 0)
            ResolveZeroAttribute(r);
        if (!quick)
            ClaimChain(static_cast<std::uint32_t>(r.startLocation), &r, false);

        if (r.isFolder()) {
            const std::uint64_t cluster = r.startLocation;
            if (r.isDeleted() && !DeletedFolderPass) {
                DeletedFolderNode node;
                node.cluster = cluster;
                node.parentId = parent.parentId;
                node.offset = static_cast<std::uint32_t>(off);
                node.bufferCluster = bufferCluster;
                node.preceding = preceding;
                QueueDeletedFolder(node);
                continue;
            }
            // Known folders are never walked again: this is also what stops
            // a damaged tree whose entries point back at an ancestor.
            if (IsKnownFolder(cluster))
                continue;
            AddKnownFolder(cluster, r.id);
            RemoveDeletedFolder(cluster);
            if (depth + 1 <= limits::kMaxFatFolderDepth &&
                DirectoryPartlyUnreadable(static_cast<std::uint32_t>(cluster), parentDeleted))
                r.flags |= kEntryPartlyUnreadable;
            if (AllTypes()) {
                ReportFolder(r, name);
                WalkDirectory(r.id, static_cast<std::uint32_t>(cluster), parentDeleted, quick, false, depth + 1);
            } else {
                PushPendingFolder(r, name);
                WalkDirectory(r.id, static_cast<std::uint32_t>(cluster), parentDeleted, quick, false, depth + 1);
                PopPendingFolder();
            }
            continue;
        }
        if (AllTypes()) {
            ReportFile(r, name);
            continue;
        }
        if (skipFiles)
            continue;
        if (AnyExtensionCategory() && !HasRecoveryExtension(name))
            continue;
        ReportRootFirst();
        FlushPendingFolders();
        ReportFile(r, name);
    }
    return 1;
}

void CDosPartition::WalkDirectory(std::uint32_t id, std::uint32_t cluster, bool deleted, bool quick, bool skipFiles,
                                  int depth)
{
    if (depth > limits::kMaxFatFolderDepth)
        return;
    // A deleted folder's chain is gone from the FAT: only its first cluster is read.
    const std::vector<std::uint32_t> clusters = deleted ? std::vector<std::uint32_t>{cluster} : GetClusterChain(cluster);
    FoundEntryRecord parent;
    parent.parentId = id;
    parent.flags = deleted ? kEntryDeleted : 0;
    std::int64_t preceding = -1;
    std::vector<std::uint8_t> buffer;
    std::vector<bool> bad;
    for (std::size_t i = 0; i < clusters.size() && !StopRequested(); ++i) {
        const bool whole = ReadDirectoryCluster(clusters[i], buffer, bad);
        if (buffer.size() < 2 * fat::kEntryBytes)
            return;
        if (i == 0 && buffer[0] != '.' && buffer[32] != '.' && (whole || !bad[0]))
            return;
        if (DeepMode && ChainMode != 2)
            MarkClusterClaimed(clusters[i]);
        if (!deleted)
            AdvanceWalkProgress(1);
        // Every cluster of the chain is read up to the end-of-directory
        // entry, whatever the clusters before it produced.
        // The entries of an unreadable sector are lost, not taken for the
        // directory's end.
        if (ProcessDirEntries(buffer.data(), buffer.size(), parent, preceding, clusters[i], quick,
                              i == 0 && skipFiles, depth, whole ? nullptr : &bad) == 0)
            return;
        preceding = clusters[i];
    }
    if (!m_listingEarlier || clusters.size() != 1 || StopRequested())
        return;
    // An earlier layout's folder has no FAT to follow: its entries go on in
    // the clusters after its first, as a folder written in one piece lies,
    // while those hold entries and no other folder's start.
    for (std::uint32_t k = 1; k < kEarlierFolderClusters && !StopRequested(); ++k) {
        const std::uint64_t c = static_cast<std::uint64_t>(cluster) + k;
        if (c >= ClusterCount || IsKnownFolder(c))
            return;
        const bool whole = ReadDirectoryCluster(static_cast<std::uint32_t>(c), buffer, bad);
        if (!whole || buffer.empty() || !MayStartBrokenFolder(buffer.data()))
            return;
        if (ProcessDirEntries(buffer.data(), buffer.size(), parent, preceding, static_cast<std::uint32_t>(c), quick,
                              false, depth, nullptr) == 0)
            return;
        preceding = static_cast<std::int64_t>(c);
    }
}

void CDosPartition::WalkDirectoryFromEntry(std::uint32_t id, std::uint32_t cluster, bool deleted, bool quick, int depth)
{
    std::vector<std::uint8_t> buffer;
    std::vector<bool> bad;
    const bool whole = ReadDirectoryCluster(cluster, buffer, bad);
    FoundEntryRecord parent;
    parent.parentId = id;
    parent.flags = deleted ? kEntryDeleted : 0;
    for (std::uint32_t s = 1; s < SectorsPerCluster; ++s) {
        const std::size_t start = static_cast<std::size_t>(s) * fat::kSector;
        if (!whole && bad[s])
            continue;
        for (std::size_t off = start; off < start + fat::kSector; off += fat::kEntryBytes) {
            const int answer = CheckDirEntryQuick(buffer.data() + off, ClusterCount);
            if (answer == 1) {
                ProcessDirEntries(buffer.data() + start, buffer.size() - start, parent, -1, cluster, quick, false, depth);
                return;
            }
            if (answer == 0)
                break;
        }
    }
}

void CDosPartition::VisitDeletedFolders(bool quick)
{
    DeletedFolderPass = 1;
    std::vector<std::uint8_t> buffer;
    std::uint8_t sector[fat::kSector];
    // Nothing is queued while the pass runs, so the list does not grow under the loop.
    for (std::size_t i = 0; i < m_deletedFolders.size() && !StopRequested(); ++i) {
        const DeletedFolderNode node = m_deletedFolders[i];
        if (!node.active || IsKnownFolder(node.cluster))
            continue;
        FoundEntryRecord r;
        r.flags = kEntryDeleted;
        r.parentId = static_cast<std::uint32_t>(node.parentId);
        if (node.bufferCluster == 0 && FatType != fat::kFat32) {
            // The entry was read once; unreadable now, it gives nothing. The
            // other sectors of the root are no reason to pass it over.
            std::vector<bool> bad;
            ReadFixedRoot(buffer, bad);
            if (!bad.empty() && (node.offset / fat::kSector >= bad.size() || bad[node.offset / fat::kSector]))
                continue;
        } else {
            std::vector<bool> bad;
            if (!ReadDirectoryCluster(node.bufferCluster, buffer, bad) &&
                (node.offset / fat::kSector >= bad.size() || bad[node.offset / fat::kSector]))
                continue;
        }
        QString name;
        if (!ParseDirEntry(buffer.data(), buffer.size(), node.offset, r, node.preceding, name, node.bufferCluster, false))
            continue;
        const std::uint32_t cluster = static_cast<std::uint32_t>(r.startLocation);
        if (IsKnownFolder(cluster))
            continue;
        AddKnownFolder(cluster, r.id);
        const bool firstRead = ReadSectors(ClusterToSector(cluster), 1, sector);
        if (!firstRead || (fat::HasDotEntries(sector) && DirectoryPartlyUnreadable(cluster, true)))
            r.flags |= kEntryPartlyUnreadable;
        if (AllTypes())
            ReportFolder(r, name);
        else
            PushPendingFolder(r, name);
        if (!firstRead || fat::HasDotEntries(sector))
            WalkDirectory(r.id, cluster, true, quick, false, 1);
        else
            WalkDirectoryFromEntry(r.id, cluster, true, quick, 1);
        if (!AllTypes())
            PopPendingFolder();
    }
}

// --- Root walks and the quick scan ------------------------------------------------------

void CDosPartition::HandleRootEntry(FoundEntryRecord& r, const QString& name, std::size_t offset,
                                    std::uint32_t bufferCluster, std::int64_t preceding, std::uint32_t corrected)
{
    if (r.isFolder()) {
        if (corrected >= 3)
            r.startLocation = corrected;
        const std::uint64_t cluster = r.startLocation;
        if (r.isDeleted()) {
            DeletedFolderNode node;
            node.cluster = cluster;
            node.parentId = 0;
            node.offset = static_cast<std::uint32_t>(offset);
            node.bufferCluster = bufferCluster;
            node.preceding = preceding;
            QueueDeletedFolder(node);
            return;
        }
        if (IsKnownFolder(cluster))
            return;
        AddKnownFolder(cluster, r.id);
        RemoveDeletedFolder(cluster);
        if (DirectoryPartlyUnreadable(static_cast<std::uint32_t>(cluster), false))
            r.flags |= kEntryPartlyUnreadable;
        if (AllTypes()) {
            ReportFolder(r, name);
            WalkDirectory(r.id, static_cast<std::uint32_t>(cluster), false, true, false, 1);
        } else {
            PushPendingFolder(r, name);
            WalkDirectory(r.id, static_cast<std::uint32_t>(cluster), false, true, false, 1);
            PopPendingFolder();
        }
        return;
    }
    if (AllTypes()) {
        ReportFile(r, name);
        return;
    }
    if (!AnyExtensionCategory() || !HasRecoveryExtension(name))
        return;
    FlushPendingFolders();
    ReportFile(r, name);
}

void CDosPartition::WalkFixedRoot()
{
    const fat::Geometry g = geometry();
    if (RootDirSectors == 0)
        return;
    // A root region with bad sectors is read sector by sector; the entries
    // of an unreadable sector are lost, the others kept.
    std::vector<std::uint8_t> region;
    std::vector<bool> bad;
    ReadFixedRoot(region, bad);
    if (std::find(bad.begin(), bad.end(), true) != bad.end())
        FlagRootPartlyUnreadable();
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.dataClusters() + 2, UINT32_MAX));
    for (std::size_t off = 0; off + fat::kEntryBytes <= region.size(); off += fat::kEntryBytes) {
        if (!bad.empty() && bad[off / fat::kSector])
            continue;
        if (StopRequested() || region[off] == 0)
            break;
        FoundEntryRecord r;
        QString name;
        if (CheckDirEntry(region.data() + off, limit, nullptr) != 1)
            continue;
        if (!ParseDirEntry(region.data(), region.size(), off, r, -1, name, 0, false))
            continue;
        if (r.attributes == 0)
            ResolveZeroAttribute(r);
        HandleRootEntry(r, name, off, 0, -1, 0);
    }
}

void CDosPartition::WalkRootChain(std::uint32_t first)
{
    const fat::Geometry g = geometry();
    const std::vector<std::uint32_t> clusters = GetClusterChain(first);
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(g.dataClusters() + 2, UINT32_MAX));
    std::int64_t preceding = -1;
    std::vector<std::uint8_t> buffer;
    std::vector<bool> bad;
    ScanState& scan = GlobalAppInstance().scan;
    for (std::uint32_t cluster : clusters) {
        if (StopRequested())
            break;
        // The entries of an unreadable sector are lost, the others kept.
        const bool whole = ReadDirectoryCluster(cluster, buffer, bad);
        if (buffer.empty())
            break;
        if (!whole)
            FlagRootPartlyUnreadable();
        // A cluster that starts with "." belongs to a sub-folder: the root ends after it.
        bool endOfRoot = buffer[0] == '.';
        for (std::size_t off = 0; off + fat::kEntryBytes <= buffer.size(); off += fat::kEntryBytes) {
            if (StopRequested())
                break;
            if (!whole && bad[off / fat::kSector])
                continue;
            if (buffer[off] == 0) {
                endOfRoot = true;
                break;
            }
            FoundEntryRecord r;
            QString name;
            std::uint32_t corrected = 0;
            if (CheckDirEntry(buffer.data() + off, limit, &corrected) == 0)
                continue;
            if (!ParseDirEntry(buffer.data(), buffer.size(), off, r, preceding, name, 0, false))
                continue;
            if (DeepMode && ChainMode != 2)
                ClaimChain(cluster, nullptr, false);
            if (r.attributes == 0)
                ResolveZeroAttribute(r);
            HandleRootEntry(r, name, off, cluster, preceding, corrected);
        }
        if (m_walkProgressMax != 0)
            AdvanceWalkProgress(1);
        else
            Q_EMIT SetProgressValue(++scan.ProgressPosition);
        preceding = cluster;
        if (endOfRoot)
            break;
    }
}

void CDosPartition::WalkRootDirectory()
{
    if (FatType == fat::kFat32) {
        if (RootCluster < 2 || RootCluster > geometry().dataClusters() + 2)
            RootCluster = 2;
        WalkRootChain(RootCluster);
    } else {
        WalkFixedRoot();
    }
}

void CDosPartition::WalkRootQuick(int parts)
{
    BeginPhase(5, 5, 2);
    BeginPhasePart(0, parts);
    if (!m_locationScan)
        BeginWalkProgress();
    WalkRootDirectory();
    if (!StopRequested())
        VisitDeletedFolders(true);
    m_deletedFolders.clear();
    m_queuedFolders.clear();
}

namespace {

// A volume the lost-volume search derived from its folders: its geometry
// comes from the search's record.
bool IsFoundVolume(const DriveListNode* node)
{
    return node && (node->kind == kLostVolumeDeep || node->kind == kReaderVolume19);
}

// A volume the lost-volume search found, from its folders, or from its boot
// sector with the folders the deep search met there taken over from the
// group row it replaced. Either way its scan lists what those folders hold
// beside the named tree.
bool HasRecordedFolders(const DriveListNode* node)
{
    if (IsFoundVolume(node))
        return true;
    return node && (node->kind == kLostVolumeQuick || node->kind == kImageLostVolumeQuick) && node->volume &&
           !node->volume->extraList.empty();
}

} // namespace

void CDosPartition::QuickScan()
{
    DeepMode = 0;
    DeletedFolderPass = 0;
    m_pending.clear();
    m_locationScan = false;
    m_fixedRootWalked = false;
    m_walkProgressMax = 0;
    m_layoutInDoubt = false;
    m_newerFormat = {};
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    const bool foundVolume = IsFoundVolume(node);

    if (foundVolume) {
        RunFoundVolumeGeometry();
    } else if (!BootLayoutPlausible()) {
        if (!StopRequested())
            SwitchToDeepScan();
        return;
    }
    if (!SectorsPerCluster) {
        if (!StopRequested())
            SwitchToDeepScan();
        return;
    }

    ChooseFatCopy();
    SetClusterLimit();
    // A boot sector's layout is held against the root's entries, and
    // against the folder starts when the root refutes it.
    if (!foundVolume)
        SettleBootLayout(false);

    if (app.scan.LocationMode != 0) {
        // A folder location whose clusters cannot be found is searched for
        // by the deep pass.
        if (!LocateFolderClusters(app.scan.LocationMode, app.scan.ChosenFolderPath) && !StopRequested())
            RunDeepPass();
    } else if (HasRecordedFolders(node)) {
        // The named tree from its root, then what the search recorded beside
        // it: the folder clusters no walk reached and the lost folders they
        // lead to. The FAT32 root chain is taken for known first, so that a
        // recorded folder start the root walk took for the root is not
        // listed again. Without a usable FAT the recorded folders are all
        // that reaches most of the volume, so the pass runs then too.
        //
        // A volume derived from its folders (no boot sector) is scanned as
        // one opened from its boot sector: its structures and the recorded
        // folders are read, not its free space, which is its deep scan's to
        // search. Its recorded folders are listed also when its root gave
        // nothing: they are what the search found it by.
        if (foundVolume)
            BuildClusterMap();
        // The recorded folders are listed in the phase's second half.
        WalkRootQuick(2);
        m_fixedRootWalked = FatType != fat::kFat32;
        EndWalkProgress(m_walkProgressMax);
        if (HasRecordedFolders(app.drives.CurrentDrive) && (foundVolume || app.scan.FoundEntryCount.load() != 0) &&
            !StopRequested()) {
            if (FatType == fat::kFat32) {
                ClaimChain(RootCluster, nullptr, false);
                AddKnownFolder(RootCluster, 0);
            }
            BeginPhasePart(1, 2);
            ListRecordedFolders();
        }
    } else {
        WalkRootQuick();
        EndWalkProgress(m_walkProgressMax);
    }

    if (app.scan.FoundEntryCount.load() == 0 && !StopRequested())
        SwitchToDeepScan();
}
