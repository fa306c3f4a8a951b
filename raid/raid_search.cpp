/*
 * Runs a RAID search on a worker thread and turns its outcome into a virtual disk with volumes in
 * the program's drive list. StartRaidProcess hands the shared model app.raid to runWorker, which
 * lists the volumes of one given layout or scores each candidate layout; finishWorker then takes
 * the model back and reports the outcome. After that, ApplyRaidResult writes a chosen result into
 * the model, and AddVirtualRaidNodes builds and installs a drive list from it. Methods that change
 * the model or the drive list check running() first, because the worker uses the model without a
 * lock.
 */
#include "raid/raid_search.h"

#include "core/byte_order.h"
#include "core/drive_list_builder.h"
#include "core/global_app.h"
#include "core/ldm_discovery.h"
#include "core/partition_walk.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "raid/ldm_members.h"
#include "raid/raid_block_cache.h"
#include "raid/raid_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {

// Used both to leave old virtual nodes out of a rebuilt list and to decide whether the current
// drive can move to its copy there, so both places agree on which kinds are virtual.
bool isVirtualRaidKind(std::uint8_t kind)
{
    return kind == kRaidDisk || kind == kRaidVolume || kind == kReaderVolume18 || kind == kReaderVolume19;
}

// The smallest (sectors - start sector) of the present entries among the
// first n of `table`; 0 without a present entry.
std::uint64_t smallestMember(const std::vector<RaidMember>& table, std::size_t n)
{
    bool any = false;
    std::uint64_t smallest = 0;
    for (std::size_t i = 0; i < std::min(n, table.size()); ++i) {
        const RaidMember& m = table[i];
        if (m.disk < 0)
            continue;
        // The comparison keeps the unsigned subtraction from wrapping: 1000 sectors with start 63
        // give 937, while start 1200 gives 0 and not a huge number.
        const std::uint64_t usable = m.sectorCount > m.startSector ? m.sectorCount - m.startSector : 0;
        // A usable size of 0 is a real value here, so `any` and not a zero test tells whether a
        // first member has been taken.
        smallest = any ? std::min(smallest, usable) : usable;
        any = true;
    }
    return smallest;
}

// The first entry of `table` with this disk number.
const RaidMember* memberByDisk(const std::vector<RaidMember>& table, std::size_t n, std::int32_t disk)
{
    for (std::size_t i = 0; i < std::min(n, table.size()); ++i)
        if (table[i].disk == disk)
            return &table[i];
    return nullptr;
}

std::size_t memberSlots(const VirtualRaidVolume& raid)
{
    // Clamped while still signed, since a negative count cast to size_t would become a huge loop
    // bound. The result also stays within the fixed number of member slots.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(raid.memberCount, 0,
                                                             static_cast<std::int32_t>(kRaidMemberSlots)));
}

// The cycle of data blocks of RAID 5 (the layout builder sets its own for
// RAID 0 and 6).
std::uint32_t raid5Cycle(const VirtualRaidVolume& raid)
{
    const std::uint64_t n = memberSlots(raid);
    // With 4 members and a parity repetition of 1 this is 1 x 3 x 4 = 12: four rows of three data
    // blocks, after which the parity has visited each member once. The product is formed in 64
    // bits and capped before it is narrowed.
    const std::uint64_t cycle = n == 0 ? 0 : std::uint64_t{raid.parityRepetition} * (n - 1) * n;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(cycle, UINT32_MAX));
}

// Sectors per cluster of an exFAT boot sector, from its shift; 0 when the
// sector size is not 512 bytes or the cluster does not fit the byte field
// (the exFAT engine reads its own boot sector for those).
std::uint8_t exfatSectorsPerCluster(const std::uint8_t* boot)
{
    const std::uint8_t bytesShift = boot[108];
    const std::uint8_t clusterShift = boot[109];
    // A shift of 7 gives 128, the largest power of two a byte can hold; 8 would give 256 and be
    // cut to 0 by the cast. A shift of 3 gives 8 sectors.
    if (bytesShift != 9 || clusterShift > 7)
        return 0;
    return static_cast<std::uint8_t>(1u << clusterShift);
}

// Sectors per cluster of an NTFS boot sector: byte 13 as it stands up to
// 128, above that 2^(256 - value); 0 when that does not fit 16 bits.
std::uint16_t ntfsSectorsPerCluster(const std::uint8_t* boot)
{
    const std::uint8_t v = boot[13];
    if (v <= 0x80)
        return v;
    // Byte values above 128 hold a negated power: 248 gives shift 8 and 256 sectors, 241 gives
    // shift 15 and 32768. 240 would need shift 16 and returns 0.
    const int shift = 256 - v;
    return shift <= 15 ? static_cast<std::uint16_t>(1u << shift) : 0;
}

} // namespace

std::uint64_t ComputeVirtualRaidSize(VirtualRaidVolume& raid)
{
    const std::size_t n = memberSlots(raid);
    std::uint64_t smallest = smallestMember(raid.members, n);
    // The minimum is 0 as soon as one present member has no usable sectors, and that too turns to
    // the entered table.
    if (smallest == 0)
        smallest = smallestMember(raid.fallbackMembers, n);
    std::uint64_t data = 0;
    switch (raid.level) {
    // Missing members still count in n, because the array keeps its full width without them. Four
    // RAID 5 members with a smallest usable size of 1000 sectors give 3 x 1000 = 3000.
    case kRaidLevel0: data = n; break;
    case kRaidLevel5: data = n >= 1 ? n - 1 : 0; break;
    case kRaidLevel6: data = n >= 2 ? n - 2 : 0; break;
    default: return raid.totalSectors;
    }
    std::uint64_t total = 0;
    // The cap on overflow is the largest sector count whose size in bytes, times 512, still fits
    // 64 bits.
    if (__builtin_mul_overflow(smallest, data, &total))
        total = UINT64_MAX / 512;
    raid.totalSectors = total;
    return total;
}

VolumeRecord RaidVolumeRecord(const RaidFoundVolume& volume, int index)
{
    VolumeRecord r;
    const std::uint8_t* boot = volume.bootSector.data();
    r.rootPath = QCoreApplication::translate("RAIDProcessDialog", "Raid-Vol %1").arg(index);
    r.label = QStringLiteral("RaidVol");
    r.driveTypeText = QStringLiteral("FIXED");
    r.diskId = kVirtualRaidDriveId;
    r.startSector = volume.startSector;
    r.sectorCount = volume.sectorCount;
    // One past the last sector: a volume at 2048 with 1000 sectors ends at 3048.
    r.endSector = volume.startSector + volume.sectorCount;
    r.totalBytes = volume.sectorCount <= UINT64_MAX / 512 ? volume.sectorCount * 512 : UINT64_MAX;
    r.sizeText = FormatSizeText(volume.sectorCount);

    // Partition type 0x07 is shared by NTFS and exFAT, so the name at byte 3 of the boot sector
    // has to tell them apart.
    const bool exfat = SectorTextAt(boot, 3, "EXFAT");
    enum class Set { Fat, Fat32, Ntfs, Exfat, None } set = Set::None;
    // The type chooses which boot sector layout is read below. FAT12 and FAT16 share one layout,
    // so their differing fsCode is set here, before that distinction is lost. An unlisted type is
    // still taken as exFAT when the boot sector names it, and is otherwise RAW.
    switch (volume.partitionType) {
    case 0x01:
        r.fsCode = kFsFat12;
        set = Set::Fat;
        break;
    case 0x04: case 0x06: case 0x0E:
        r.fsCode = kFsFat16;
        set = Set::Fat;
        break;
    case 0x0B: case 0x0C:
        r.fsCode = kFsFat32;
        set = Set::Fat32;
        break;
    case 0x05: case 0x07: case 0x0F: case 0x42: case 0x86: case 0x87:
        set = exfat ? Set::Exfat : Set::Ntfs;
        break;
    default:
        set = exfat ? Set::Exfat : Set::None;
        break;
    }
    switch (set) {
    case Set::Fat:
    case Set::Fat32:
        r.fsFamily = kFamilyFat;
        r.fsName = set == Set::Fat ? QStringLiteral("FAT") : QStringLiteral("FAT32");
        r.sectorsPerCluster = boot[13];
        r.reservedSectors = bytes::le16(boot + 14);
        if (set == Set::Fat) {
            // A FAT directory entry takes 32 bytes, so 16 fit a 512-byte sector: 512 root entries
            // give 32 sectors. FAT32 has no fixed root area and gives a first root cluster
            // instead.
            r.rootDirSectors = static_cast<std::uint16_t>(bytes::le16(boot + 17) / 16);
            r.fatSize = bytes::le16(boot + 22);
        } else {
            r.fatSize = bytes::le32(boot + 36);
            r.rootCluster = bytes::le32(boot + 44);
        }
        break;
    case Set::Ntfs:
        r.fsCode = kFsNtfs;
        r.fsFamily = kFamilyNtfs;
        r.fsName = QStringLiteral("NTFS");
        r.ntfsSectorsPerCluster = ntfsSectorsPerCluster(boot);
        // The boot sector gives the MFT position in clusters; the product is a sector counted from
        // the start of the volume. With 8 sectors per cluster, cluster 786432 becomes sector
        // 6291456. A cluster size that could not be decoded is 0 and makes both positions 0.
        r.mftSector = r.ntfsSectorsPerCluster * bytes::le64(boot + 48);
        r.mftMirrorSector = r.ntfsSectorsPerCluster * bytes::le64(boot + 56);
        break;
    case Set::Exfat:
        r.fsCode = kFsExFat;
        r.fsFamily = kFamilyExFat;
        r.fsName = QStringLiteral("exFAT");
        r.sectorsPerCluster = exfatSectorsPerCluster(boot);
        r.fatSize = bytes::le32(boot + 84);
        r.reservedSectors = bytes::le32(boot + 80);
        r.rootCluster = bytes::le32(boot + 96);
        break;
    case Set::None:
        r.fsCode = kFsRaw;
        r.fsFamily = kFamilyFat;
        r.fsName = QStringLiteral("RAW");
        // The label set for every volume at the top is taken back when no file system was
        // recognised.
        r.label.clear();
        break;
    }
    return r;
}

namespace {

// Pairs the database's disks with the members as they stand, matches the
// RAID volumes and lists their boot sectors with parity order `code`.
bool listLdmVolumes(VirtualRaidVolume& raid, RaidVolumeReader& reader, std::uint32_t code)
{
    // Cleared before the pairing is tried, so a failure leaves no volumes of an earlier candidate
    // behind.
    raid.foundVolumes.clear();
    if (!AssignLdmDiskRecords(raid))
        return false;
    MatchLdmRaidVolumes(raid);
    // A negative index from the lookup becomes 0, so the model and the probe get the same valid
    // order number.
    raid.parityOrder = std::max(0, ParityOrderIndex(code));
    ProbeRaidVolumeBootSectors(raid, raid.parityOrder, reader);
    return true;
}

} // namespace

bool ApplyLdmCandidate(VirtualRaidVolume& raid, const RaidCandidate& candidate, RaidVolumeReader& reader)
{
    // The loop is held to the model's slots, its member table and the candidate's order, whichever
    // is shortest; members beyond that stay as they are.
    const std::size_t n = std::min(memberSlots(raid), raid.members.size());
    for (std::size_t i = 0; i < n && i < candidate.memberOrder.size(); ++i) {
        raid.members[i].disk = candidate.memberOrder[i];
        const auto info = std::find_if(raid.ldmDisks.begin(), raid.ldmDisks.end(), [&](const LdmDiskInfo& d) {
            return d.diskNumber == candidate.memberOrder[i];
        });
        // A disk number that is not among the dynamic disks, such as that of a missing member,
        // starts at sector 0.
        raid.members[i].startSector = info != raid.ldmDisks.end() ? info->dataStart : 0;
    }
    return listLdmVolumes(raid, reader, candidate.parityOrder);
}

std::shared_ptr<DriveList> BuildVirtualRaidList(const DriveList& current, const VirtualRaidVolume& raid, bool diskOnly)
{
    auto list = std::make_shared<DriveList>();
    // Both counters are carried over so that numbering goes on from the current list and does not
    // start again.
    list->NextDriveNumber = current.NextDriveNumber;
    list->ImageWalkLastId = current.ImageWalkLastId;
    current.forEach([&](const DriveListNode& old) {
        if (isVirtualRaidKind(old.kind))
            return;
        DriveListNode& copy = list->append(old.kind, old.id);
        copy = old;
        // The assignment also copies the old node's link. Left in place, it would lead from the
        // new list into the old one.
        copy.next = nullptr;
    });
    // Taken after the copy loop, so it follows the last node kept and not a dropped virtual one:
    // if that is 7, the disk gets 8 and the volumes 9, 10 and so on.
    std::uint16_t id = list->last() ? static_cast<std::uint16_t>(list->last()->id + 1) : 0;
    DriveListNode& disk = list->append(kRaidDisk, id++);
    DiskRecord record;
    record.driveNumber = kVirtualRaidDriveId;
    record.totalSectors = raid.totalSectors;
    record.sizeText = FormatSizeText(raid.totalSectors);
    disk.disk = record;
    // Moved on with each node added, so it ends at the last volume, or at the disk node when no
    // volume follows.
    list->DriveListTail = &disk;
    if (!diskOnly) {
        int index = 0;
        for (const RaidFoundVolume& found : raid.foundVolumes) {
            DriveListNode& node = list->append(kRaidVolume, id++);
            node.volume = RaidVolumeRecord(found, index++);
            list->DriveListTail = &node;
        }
    }
    return list;
}

static std::uint32_t percentOf(const RaidResult& r)
{
    // The full score is 6 points a volume, up to three volumes. 5 points with one volume give 83
    // percent, 12 points with two give 100, and the same 12 with three give 66.
    const std::uint64_t d = r.volumeCount == 1 ? 6 : r.volumeCount == 2 ? 12 : 18;
    return static_cast<std::uint32_t>(std::uint64_t{r.points} * 100 / d);
}

void RankRaidResults(std::vector<RaidResult>& results)
{
    // The percentages are filled in here, since recordResult leaves them unset and the sort
    // depends on them. Ranking an already ranked list again keeps its order.
    for (RaidResult& r : results)
        r.percent = percentOf(r);
    std::stable_sort(results.begin(), results.end(), [](const RaidResult& a, const RaidResult& b) {
        return a.percent != b.percent ? a.percent > b.percent : a.consistency > b.consistency;
    });
}

// ---------------------------------------------------------------------------

RaidSearch::RaidSearch(GlobalApp& app, RaidMessageSink showMessage, QObject* parent)
    : QObject(parent), m_app(app), m_showMessage(std::move(showMessage))
{
}

RaidSearch::~RaidSearch()
{
    // The worker uses this object and the model, so it must end before the members are destroyed.
    // A stop is noticed only between candidates, so the join can last as long as one probe.
    stop();
    if (m_worker.joinable())
        m_worker.join();
}

QString RaidSearch::NoParametersMessage()
{
    return QCoreApplication::translate("RAIDProcessDialog",
                                       "No correct RAID parameters found based on given inputs.\nTry again by "
                                       "providing different set of parameters.");
}

QString RaidSearch::NoVolumeText()
{
    return QCoreApplication::translate("RAIDProcessDialog",
                                       "No RAID Volume found. Create virtual RAID hard drive to search for lost volumes.");
}

QString RaidSearch::ScanningTitle()
{
    return QCoreApplication::translate("RAIDProcessDialog", "Scanning for RAID Volumes");
}

QString RaidSearch::SearchingText()
{
    return QCoreApplication::translate("RAIDProcessDialog", "Searching RAID Volumes...");
}

QString RaidSearch::SelectResultText()
{
    return QCoreApplication::translate("RAIDProcessDialog",
                                       "Select probable RAID reconstruction from above list and click 'Show Volume "
                                       "List' button. You can select only one list at a time.");
}

QString RaidSearch::ImportantInformationTitle()
{
    return QCoreApplication::translate("RAIDProcessDialog", "Important Information");
}

QString RaidSearch::SelectRowMessage()
{
    return QCoreApplication::translate("RAIDProcessDialog", "Select RAID from the list to proceed.");
}

void RaidSearch::message(const QString& text, int lines)
{
    if (m_showMessage)
        m_showMessage(text, lines);
}

bool RaidSearch::running() const
{
    // Rests on the delivery and not on m_workerDone: a search whose worker has ended still counts
    // as running until finishWorker has settled the outcome, so nothing changes the model in
    // between.
    return !m_finishDelivered;
}

bool RaidSearch::StartRaidProcess()
{
    if (running())
        return false;
    VirtualRaidVolume& raid = m_app.raid;
    raid.ConstructedRaidAvailable = 0;
    searchFailed = 0;
    ::ComputeVirtualRaidSize(raid);
    // Mode 1 needs no worker: searchFinished is emitted before this call returns, so a caller must
    // be connected beforehand.
    if (mode == 1) {
        showConstructedRaids();
        Q_EMIT searchFinished(static_cast<int>(m_outcome));
        return true;
    }
    if (mode != 0 && mode != 2) {
        m_outcome = RaidSearchOutcome::NothingShown;
        Q_EMIT searchFinished(static_cast<int>(m_outcome));
        return true;
    }
    // The worker owns the model from here until searchFinished.
    raid.results.clear();
    // Reset for each start, so a stop() meant for an earlier search does not end this one.
    m_stop.store(0, std::memory_order_release);
    raid.RaidSourceActive.store(1, std::memory_order_release);
    // `mode` is public and may change during the search, so finishWorker goes by this copy and the
    // worker by its own.
    m_workerMode = mode;
    m_workerFailed = false;
    m_cacheHits = m_cacheMisses = 0;
    const std::int64_t maximum = mode == 0 ? 1 : static_cast<std::int64_t>(raid.candidates.size());
    m_progressMaximum.store(maximum, std::memory_order_release);
    m_progress.store(mode == 0 ? 0 : 1, std::memory_order_release);
    // Keeps the signals to about a thousand however long the list is: 50000 candidates give a step
    // of 50, fewer than 2000 give a step of 1.
    m_progressStep = std::max<std::int64_t>(1, maximum / 1000);
    m_outcome = RaidSearchOutcome::Running;
    m_finishDelivered = false;
    m_workerDone.store(false, std::memory_order_relaxed);
    if (m_worker.joinable())
        m_worker.join();   // an earlier worker, already done
    const int workerMode = mode;
    // A late delivery from an earlier worker never ends this search.
    const std::uint64_t generation = ++m_generation;
    Q_EMIT progressChanged(m_progress.load(), maximum);
    // Starting the thread makes all writes above visible to it, so plain fields such as
    // m_workerFailed and m_progressStep must be set before this point.
    m_worker = std::thread([this, workerMode, generation] {
        runWorker(workerMode);
        // Queued to this object's thread; dropped if the object is gone.
        QMetaObject::invokeMethod(this, [this, generation] {
            // If waitForFinished has already ended search 1 and search 2 has begun, the queued
            // call of search 1 carries 1 while m_generation is 2, and is ignored.
            if (generation == m_generation)
                finishWorker();
        }, Qt::QueuedConnection);
    });
    return true;
}

bool RaidSearch::waitForFinished(int msecs)
{
    if (m_finishDelivered)
        return true;
    QElapsedTimer timer;
    timer.start();
    // Sleeps and polls without running the event loop, so queued progress signals arrive only
    // after the return. A negative msecs waits without limit; 0 looks once.
    while (!m_workerDone.load(std::memory_order_acquire)) {
        if (msecs >= 0 && timer.elapsed() >= msecs)
            return false;
        QThread::msleep(2);
    }
    finishWorker();
    return true;
}

void RaidSearch::step(std::int64_t value)
{
    // Runs on the worker. The value is stored at each step for progressValue(), while the signal
    // is sent only at multiples of the step size and at the end: with a step of 50, 49 is silent
    // and 50 is sent.
    m_progress.store(value, std::memory_order_release);
    const std::int64_t maximum = m_progressMaximum.load(std::memory_order_relaxed);
    if (value % m_progressStep == 0 || value >= maximum)
        Q_EMIT progressChanged(value, maximum);
}

void RaidSearch::runWorker(int workerMode)
{
    VirtualRaidVolume& raid = m_app.raid;
    // Declared before the reader so that it is destroyed after it, as the reader opens members
    // through the cache.
    std::shared_ptr<RaidBlockCache> cache;
    if (useBlockCache)
        cache = MakeRaidBlockCache();
    RaidReader reader(&raid, cache ? cache->opener() : RaidMemberOpener{});
    if (workerMode == 0)
        searchRaidVolumes(reader);
    else
        searchRaidCandidates(reader);
    if (cache) {
        m_cacheHits = cache->hits();
        m_cacheMisses = cache->misses();
    }
    // Must stay the last write: the release pairs with the acquire in waitForFinished, which then
    // sees the finished model and the cache figures.
    m_workerDone.store(true, std::memory_order_release);
}

// Reads the dynamic-disk databases of the members afresh: nothing of an
// earlier search stands in for them. False when the members carry none.
static bool readDynamicDisks(VirtualRaidVolume& raid, bool& usable)
{
    // There are three answers: false means ordinary disks, whose partition tables may be tried;
    // true with `usable` unset means dynamic disks whose database cannot serve, which callers
    // treat as a failure; true with it set means the records are loaded and sorted.
    usable = false;
    raid.ldmComponentRecords.clear();
    raid.ldmPartitionRecords.clear();
    raid.ldmDiskRecords.clear();
    raid.ldmVolumeRecords.clear();
    raid.ldmRaidVolumes.clear();
    const bool seen = FindDynamicDisks(raid);
    if (!seen && raid.ldmDisks.empty())
        return false;
    if (raid.ldmDisks.empty())
        return true;
    ReadLdmDatabases(raid);
    if (raid.ldmDiskRecords.empty() || raid.ldmComponentRecords.empty() || raid.ldmPartitionRecords.empty() ||
        raid.ldmVolumeRecords.empty())
        return true;
    SortLdmDiskRecords(raid);
    // One rule for every search: the database pairs one to one with the members.
    usable = LdmDiskRecordsFitMembers(raid);
    return true;
}

void RaidSearch::searchRaidVolumes(RaidVolumeReader& reader)
{
    VirtualRaidVolume& raid = m_app.raid;
    RaidVolumeProbe probe(raid, reader);
    {
        // The bytes are thrown away; a successful read only moves the progress to its single step.
        // The buffer is held between one sector and 128 MiB whatever block size the model has.
        std::vector<std::uint8_t> first(std::max<std::uint64_t>(512, std::min<std::uint64_t>(raid.blockBytes, 128u << 20)));
        if (reader.ReadRaidVolume(0, first.data(), first.size()))
            step(1);
    }
    bool usable = false;
    if ((raid.level == kRaidLevel0 || raid.level == kRaidLevel5) && readDynamicDisks(raid, usable)) {
        if (!usable) {
            // No fallback to partition tables here: the members are dynamic disks, so an unusable
            // database ends the search as failed.
            m_workerFailed = true;
            return;
        }
        raid.fromLdm = 1;
        // The order named by the build dialog; none leaves the model's.
        std::uint32_t code = ParityOrderCode(raid.parityOrder);
        for (std::uint32_t c = 1; c <= 4; ++c)
            if (raid.parityOrderName == ParityOrderShortName(c))
                code = c;
        if (!listLdmVolumes(raid, reader, code))
            m_workerFailed = true;
        return;
    }
    raid.foundVolumes.clear();
    raid.fromLdm = 0;
    // The MBR is consulted only when the GPT attempt reports nothing.
    if (!probe.ListGptVolumesGiven())
        probe.ListMbrVolumesGiven();
}

void RaidSearch::recordResult(const RaidCandidate& candidate, std::uint64_t startSector)
{
    VirtualRaidVolume& raid = m_app.raid;
    RaidResult result;
    // The volume count and the points come from the object's fields, so the caller must set
    // volumesFound and scorePoints for this candidate first.
    result.volumeCount = static_cast<std::uint32_t>(std::max(volumesFound, 0));
    for (std::size_t i = 0; i < std::min(candidate.memberOrder.size(), result.memberOrder.size()); ++i)
        result.memberOrder[i] = candidate.memberOrder[i];
    result.blockSizeKb = candidate.blockSizeKb;
    result.startSector = startSector;
    result.parityOrder = candidate.parityOrder;
    result.points = scorePoints;
    raid.results.push_back(result);
}

void RaidSearch::searchLdmCandidates(RaidVolumeReader& reader)
{
    VirtualRaidVolume& raid = m_app.raid;
    const std::size_t n = memberSlots(raid);
    // Returning without results makes finishWorker report a failure.
    if (!LdmDiskRecordsFitMembers(raid) || raid.members.size() < n)
        return;
    raid.dataBlocksPerCycle = raid5Cycle(raid);
    raid.parityOrder = 0;
    RaidVolumeProbe probe(raid, reader);
    std::int64_t value = 1;
    for (const RaidCandidate& c : raid.candidates) {
        if (stopRequested())
            break;
        probe.stopRequested = 0;
        // The order matters: the candidate must be applied before its volumes can be counted, and
        // scoring is spared when none were matched. The start sector is recorded as 0 because each
        // member's start comes from the database.
        if (ApplyLdmCandidate(raid, c, reader) && !raid.foundVolumes.empty() && probe.ScoreRaidVolumes()) {
            scorePoints = probe.scorePoints;
            volumesFound = static_cast<std::int32_t>(raid.foundVolumes.size());
            recordResult(c, 0);
        }
        step(++value);
    }
}

void RaidSearch::searchRaidCandidates(RaidVolumeReader& reader)
{
    VirtualRaidVolume& raid = m_app.raid;
    raid.results.clear();
    if (raid.fromLdm) {
        searchLdmCandidates(reader);
    } else {
        const std::size_t n = memberSlots(raid);
        if (raid.members.size() < n)
            raid.members.resize(n);
        RaidVolumeProbe probe(raid, reader);
        const auto apply = [&](const RaidCandidate& c) {
            for (std::size_t i = 0; i < n && i < c.memberOrder.size(); ++i) {
                RaidMember& m = raid.members[i];
                m.disk = c.memberOrder[i];
                // Looked up by disk number and not by position, because the candidate permutes the
                // disks: slot 0 may hold the disk entered third, and its start and size must go
                // with it.
                const RaidMember* entered = memberByDisk(raid.fallbackMembers, n, m.disk);
                m.startSector = raid.startSectorUnknown ? c.startSector : entered ? entered->startSector : 0;
                m.sectorCount = entered ? entered->sectorCount : 0;
            }
            // Two 512-byte sectors to a KB: a 64 KB block is 128 sectors and 65536 bytes.
            raid.blockSectors = c.blockSizeKb * 2;
            raid.blockBytes = std::uint64_t{c.blockSizeKb} * 1024;
            // Set before the layout rows are built, since the builder replaces it for RAID 0 and
            // 6; afterwards it would undo that.
            raid.dataBlocksPerCycle = raid5Cycle(raid);
            BuildParityLayoutRows(raid, raid.level == kRaidLevel0 ? 0 : c.parityOrder);
        };
        // Entry i belongs to raid.results[i]. That holds only until the results are sorted, so the
        // second pass below has to come before RankRaidResults. The pointers also need
        // raid.candidates to stay unchanged meanwhile.
        std::vector<const RaidCandidate*> resultCandidates;
        std::int64_t value = 1;
        for (const RaidCandidate& c : raid.candidates) {
            if (stopRequested())
                break;
            probe.stopRequested = 0;
            apply(c);
            if (probe.ProbeRaidCandidate()) {
                scorePoints = probe.scorePoints;
                volumesFound = probe.volumesFound;
                // The start sector the candidate was read with: the user's
                // (of its first member) when start sectors were not searched.
                recordResult(c, raid.members.empty() ? 0 : raid.members[0].startSector);
                resultCandidates.push_back(&c);
            }
            step(++value);
        }
        // Layouts that place the first blocks alike score alike. Those tied
        // at the best percent are read further, across many stripe blocks,
        // and ranked by how well their volumes' structures hold together;
        // any that still tie are all listed.
        std::uint32_t best = 0;
        // Computed directly, as the percent field is not filled in until the ranking.
        for (const RaidResult& r : raid.results)
            best = std::max(best, percentOf(r));
        std::size_t tied = 0;
        for (const RaidResult& r : raid.results)
            tied += percentOf(r) == best ? 1 : 0;
        for (std::size_t i = 0; tied > 1 && i < raid.results.size() && !stopRequested(); ++i) {
            if (percentOf(raid.results[i]) != best)
                continue;
            // By now the model holds the last layout tried, so the tied one is applied and probed
            // again before its consistency is measured. With a single best result this pass is
            // skipped.
            apply(*resultCandidates[i]);
            probe.stopRequested = 0;
            if (probe.ProbeRaidCandidate())
                raid.results[i].consistency = probe.ConsistencyPoints();
        }
    }
    RankRaidResults(raid.results);
}

void RaidSearch::finishWorker()
{
    // Reached from the queued call or from waitForFinished; whichever comes first does the work,
    // and the other returns here.
    if (m_finishDelivered)
        return;
    if (m_worker.joinable())
        m_worker.join();
    // Set before the message and the signal, so that a handler of either may already call the
    // methods that running() would refuse.
    m_finishDelivered = true;
    VirtualRaidVolume& raid = m_app.raid;
    raid.ConstructedRaidAvailable = 0;
    if (m_workerMode == 0) {
        if (m_workerFailed) {
            searchFailed = 1;
            m_outcome = RaidSearchOutcome::Failed;
            message(NoParametersMessage(), 2);
        } else if (raid.foundVolumes.empty()) {
            // Finding no volume in the given layout is not a failure: searchFailed stays 0 and no
            // message is shown.
            m_outcome = RaidSearchOutcome::NoVolume;
        } else {
            raid.ConstructedRaidAvailable = 1;
            m_outcome = RaidSearchOutcome::VolumesListed;
        }
    } else if (!raid.results.empty()) {
        searchFailed = 0;
        raid.ConstructedRaidAvailable = 1;
        m_outcome = RaidSearchOutcome::ResultsListed;
    } else {
        searchFailed = 1;
        m_outcome = RaidSearchOutcome::Failed;
        message(NoParametersMessage(), 2);
    }
    Q_EMIT searchFinished(static_cast<int>(m_outcome));
}

void RaidSearch::showConstructedRaids()
{
    VirtualRaidVolume& raid = m_app.raid;
    raid.ConstructedRaidAvailable = 0;
    // Stored search results go before the volumes of a single array when both are present.
    if (!raid.results.empty()) {
        RankRaidResults(raid.results);
        raid.ConstructedRaidAvailable = 1;
        m_outcome = RaidSearchOutcome::ResultsListed;
    } else if (!raid.foundVolumes.empty()) {
        raid.ConstructedRaidAvailable = 1;
        m_outcome = RaidSearchOutcome::VolumesListed;
    } else {
        m_outcome = RaidSearchOutcome::NothingShown;
    }
}

bool RaidSearch::ComputeVirtualRaidSize()
{
    if (running())
        return false;
    ::ComputeVirtualRaidSize(m_app.raid);
    return true;
}

bool RaidSearch::AddVirtualRaidNodes(bool diskOnly)
{
    if (running())
        return false;
    DriveListState& drives = m_app.drives;
    // Without a list so far, an empty one is the base, so the virtual disk can still be added.
    const std::shared_ptr<DriveList> old = drives.list ? drives.list : std::make_shared<DriveList>();
    std::shared_ptr<DriveList> list = BuildVirtualRaidList(*old, m_app.raid, diskOnly);
    DriveListBuild build;
    build.list = list;
    // The counts pass through unchanged: the virtual disk is not counted among the physical ones.
    build.fixedDiskCount = drives.FixedDiskCount;
    build.removableDiskCount = drives.RemovableDiskCount;
    build.unreadableDiskCount = drives.UnreadableDiskCount;
    InstallDriveList(drives, std::move(build));
    // The current drive moves to its copy in the new list; a virtual RAID
    // node, or one the new list lacks, is no longer current. A running scan
    // keeps the node and the list it reads.
    if (drives.CurrentDrive && !m_app.scan.ScanInProgress.load(std::memory_order_acquire)) {
        const DriveListNode* current = drives.CurrentDrive;
        DriveListNode* copy = isVirtualRaidKind(current->kind) ? nullptr : list->findById(current->id);
        // The id alone is not enough; the kind must match too before the copy counts as the same
        // drive.
        if (copy && copy->kind == current->kind)
            drives.setCurrentDrive(list, copy);
        else
            drives.setCurrentDrive(nullptr, nullptr);
    }
    // The new nodes read through the RAID model.
    m_app.raid.RaidSourceActive.store(1, std::memory_order_release);
    m_app.raid.RaidNodesAdded = 1;
    return true;
}

bool RaidSearch::ApplyRaidResult(int index)
{
    if (running())
        return false;
    VirtualRaidVolume& raid = m_app.raid;
    raid.RaidSourceActive.store(1, std::memory_order_release);
    if (raid.results.empty())
        return true;
    if (index < 0 || static_cast<std::size_t>(index) >= raid.results.size())
        return false;
    // `index` counts in ranked order, so it fits only the results as last sorted.
    const RaidResult result = raid.results[static_cast<std::size_t>(index)];
    const std::size_t n = memberSlots(raid);
    const std::vector<RaidMember> entered(raid.fallbackMembers.begin(),
                                          raid.fallbackMembers.begin() +
                                              static_cast<std::ptrdiff_t>(std::min(n, raid.fallbackMembers.size())));
    // The search leaves the members in the layout it tried last, so the whole table and the block
    // sizes are written afresh from the result.
    raid.members.assign(n, RaidMember{});
    for (std::size_t i = 0; i < n; ++i) {
        RaidMember& m = raid.members[i];
        m.disk = result.memberOrder[i];
        const RaidMember* own = memberByDisk(entered, n, m.disk);
        // The start sectors the search read with: the result's when they
        // were searched, else each disk's own as entered.
        m.startSector = raid.startSectorUnknown ? result.startSector : own ? own->startSector : 0;
        m.sectorCount = own ? own->sectorCount : 0;
    }
    raid.blockSectors = result.blockSizeKb * 2;
    raid.blockBytes = std::uint64_t{raid.blockSectors} * 512;
    raid.dataBlocksPerCycle = raid5Cycle(raid);
    BuildParityLayoutRows(raid, raid.level == kRaidLevel0 ? 0 : result.parityOrder);
    ::ComputeVirtualRaidSize(raid);
    raid.fromLdm = 0;
    // Emptied before the databases are read, so the early return for an unusable one leaves no
    // volumes of another layout.
    raid.foundVolumes.clear();

    RaidReader reader(&raid);
    bool usable = false;
    // Must follow the member setup, as it reads the disks through the members just written. It
    // decides afresh whether the array is dynamic, whatever the search had found.
    if ((raid.level == kRaidLevel0 || raid.level == kRaidLevel5) && readDynamicDisks(raid, usable)) {
        raid.parityOrder = 0;
        if (!usable)
            return false;
        raid.fromLdm = 1;
        return listLdmVolumes(raid, reader, result.parityOrder);
    }
    RaidVolumeProbe probe(raid, reader);
    if (!probe.ListGptVolumesGiven())
        probe.ListMbrVolumesGiven();
    return true;
}

bool RaidSearch::OnShowVolumeList(std::optional<int> selectedId)
{
    if (running())
        return false;
    if (!selectedId || *selectedId < 0) {
        message(SelectRowMessage(), 1);
        return false;
    }
    // In mode 0 the model already holds the one array and its volumes. Otherwise the chosen result
    // is applied first; its return value is not used, so the virtual disk is added with whatever
    // volumes are then listed.
    if (mode != 0 && !m_app.raid.results.empty())
        (void)ApplyRaidResult(*selectedId);
    return AddVirtualRaidNodes(false);
}

bool RaidSearch::OnCreateRaidDisk()
{
    if (running())
        return false;
    ::ComputeVirtualRaidSize(m_app.raid);
    // The size is computed just before, because the new disk node takes raid.totalSectors as it
    // stands. Volumes already found are left out of the list.
    return AddVirtualRaidNodes(true);
}
