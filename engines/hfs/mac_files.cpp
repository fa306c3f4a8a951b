// MacFileSys: the carved files of a deep scan under "Raw Data", and reading
// a found file's data fork back.
#include "engines/hfs/catalog_records.h"
#include "engines/hfs/mac_file_sys.h"

#include "carving/raw_data_report.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/unit_walk.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::uint32_t kSector = 512;
// The cap is tested before a file is added, so a type folder holds at most 2500 files and the
// 2501st opens the next folder.
constexpr std::uint32_t kFilesPerTypeFolder = 2500;

} // namespace

// Turns the carved list into found entries through ReportEntry: one top folder, a folder per type
// name below it, and the files in those. The list is emptied at the end, so a further call with
// nothing newly carved returns at once and adds no second top folder.
void MacFileSys::AddRawDataEntry()
{
    if (CarvedFiles.empty())
        return;
    ScanState& scan = GlobalAppInstance().scan;
    const auto raw = static_cast<std::uint32_t>(scan.NextSyntheticFolderId);
    // Ids are handed out downwards from the shared counter. If it stands at -10, the top folder
    // takes -10, the first type folder -11 and its first file -12, and -13 is stored back for the
    // next user.
    std::int64_t next = static_cast<std::int64_t>(scan.NextSyntheticFolderId) - 1;
    const auto folderEntry = [this](std::uint32_t id, std::uint32_t parent, const QString& name) {
        FoundEntryRecord r;
        r.flags = kEntryCarved;
        r.parentId = parent;
        r.id = id;
        r.startLocation = id;
        r.attributes = kAttrFolder;
        r.fsCode = kEntryHfs;
        ReportEntry(r, name, 0);
    };
    folderEntry(raw, ReservedFolderId::kRootHfs, trEngine("Raw Data"));
    // The found bytes count each carved byte once: not again inside an
    // earlier carve, nor where a carve runs on into allocated blocks.
    std::optional<RawDataReporter> counted;
    if (sink()) {
        counted.emplace(CarvingEngine::Fat, *sink(), "MacFileSys");
        AllocatedUnits sectors;
        // Units here are single sectors numbered from the start of the disk, not of the volume, to
        // match FreeExtents and the carved start sectors.
        sectors.firstUnit = VolumeStartSector;
        sectors.firstByte = VolumeStartSector * 512;
        sectors.endUnit = VolumeStartSector + VolumeSectorCount;
        sectors.unitBytes = 512;
        sectors.allocated = [this](std::uint64_t disk) {
            // Finds the first free extent whose end lies beyond the sector, which needs
            // FreeExtents sorted and without overlaps. The end is exclusive: with a free extent
            // from 100 to 200, sector 199 is free, while 200 is allocated unless the next extent
            // starts there.
            const auto it = std::upper_bound(FreeExtents.begin(), FreeExtents.end(), disk,
                                             [](std::uint64_t s, const hfs::FreeExtent& e) { return s < e.end; });
            return it == FreeExtents.end() || it->first > disk;
        };
        counted->setAllocatedUnits(std::move(sectors));
    }
    for (const CarvedFile& c : CarvedFiles) {
        if (StopRequested())
            break;
        // The first folder of this type with room takes the file; full
        // ones move the name on to "<type>1", "<type>2" ...
        QString candidate = c.shortName;
        std::uint32_t index = 0;
        RawTypeFolder* folder = nullptr;
        // One pass is enough because a numbered folder is appended after the full one before it.
        // With "jpg" full, the name becomes "jpg1" and the same loop goes on to look for that.
        for (RawTypeFolder& f : RawTypeFolders) {
            if (f.name != candidate)
                continue;
            if (f.fileCount < kFilesPerTypeFolder) {
                folder = &f;
                break;
            }
            candidate = c.shortName + QString::number(++index);
        }
        if (folder) {
            ++folder->fileCount;
        } else {
            // The count starts at 1 for the file being placed. The pointer is taken after the
            // append, as growing the list may move its elements.
            RawTypeFolders.push_back({candidate, raw, static_cast<std::uint32_t>(next), 1});
            folder = &RawTypeFolders.back();
            --next;
            folderEntry(folder->id, raw, candidate);
        }
        FoundEntryRecord r;
        r.flags = kEntryCarved;
        r.attributes = kAttrFile;
        r.parentId = folder->id;
        // For a carved file this is a disk sector, which StreamFoundFile later reads from without
        // adding the volume start.
        r.startLocation = c.startSector;
        r.size = c.size;
        r.createTime = (static_cast<std::uint64_t>(c.timeHigh) << 32) | c.timeLow;
        r.cameraCode = c.cameraCode;
        if (c.cameraFlag)
            r.kindBits |= 0x40;
        r.fsCode = kEntryHfs;
        // A region of four zeros means there is no preview, so none is attached.
        if (c.region.offset || c.region.length || c.region.offset2 || c.region.length2) {
            r.extraKind = kExtraPreviewRegion;
            r.previewRegion = std::make_shared<const PreviewRegion>(c.region);
        }
        r.id = static_cast<std::uint32_t>(next--);
        // A file without a name of its own is called by its start sector and type, such as
        // "4096.jpg".
        const QString name = c.fullName ? c.fullName->left(255)
                                        : QString::number(c.startSector) + u'.' + c.shortName;
        // The entry is reported before the byte correction below. If a 10000-byte carve has 6000
        // bytes not counted before, FoundBytes then drops by 4000.
        ReportEntry(r, name, 0);
        if (counted)
            scan.FoundBytes -= c.size - counted->claimUncountedBytes(c.startSector, c.size);
    }
    // This part also runs after a stop: the ids already given out must be stored back, or later
    // entries would reuse them.
    CarvedFiles.clear();
    CarvedFiles.shrink_to_fit();
    scan.NextSyntheticFolderId = static_cast<std::int32_t>(next);
}

namespace {

// A fork's runs: the record's own extents while they are needed, then the
// overflow tree's.
hfs::ExtentList forkRuns(MacFileSys& fs, const FoundEntryRecord& entry, int fork, std::uint64_t size,
                         MacFileSys::ForkLookup lookup)
{
    // The list stays empty for an empty fork, an entry without a fork block or an unknown block
    // size. StreamForks takes an empty list for a non-empty data fork as not found.
    hfs::ExtentList list;
    if (size == 0 || !entry.hfsForkBlock || fs.SectorsPerBlock == 0)
        return list;
    const HfsForkBlock& block = *entry.hfsForkBlock;
    // A classic HFS record lists three extents per fork, an HFS+ record eight.
    const int listed = fs.IsClassic() ? 3 : 8;
    const std::uint64_t blockBytes = std::uint64_t{fs.SectorsPerBlock} * kSector;
    std::uint64_t covered = 0;
    // Stops as soon as the size is covered. With 4096-byte blocks, a 10000-byte fork and extents
    // of 2 and 5 blocks, 8192 bytes are too few and 28672 enough, so a third extent is not read.
    // An empty extent met earlier returns at once, without the overflow search.
    for (int k = 0; k < listed && covered < size; ++k) {
        const std::uint32_t start = hfs::ForkStartBlock(block, fork, k);
        const std::uint32_t count = hfs::ForkBlockCount(block, fork, k);
        // An empty extent ends the fork's listed extents. Block 0 is a
        // file's only on classic HFS (HFS+ keeps the boot blocks there).
        if (count == 0 || (!fs.IsClassic() && start == 0))
            return list;
        list.push_back({start, count});
        covered += std::uint64_t{count} * blockBytes;
    }
    if (covered >= size || !lookup.overflow)
        return list;
    const std::uint8_t type = fork ? hfs::kResourceFork : hfs::kDataFork;
    hfs::ExtentList more;
    // Classic volumes have one search whatever the scan; only HFS+ chooses by deepScan.
    if (fs.IsClassic())
        more = fs.SearchExtentsFile(entry.id, type);
    else if (lookup.deepScan)
        fs.FindOverflowExtents(entry.id, type, more);
    else
        fs.SearchExtentsNode(entry.id, type, 0, more);
    // Overflow runs continue the file, so they must follow the record's own. The list is not
    // trimmed to the fork's size and may still fall short of it; callers compare it with the byte
    // count.
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

} // namespace

MacFileSys::ForkLookup MacFileSys::LookupForView(const FoundEntryRecord& entry, int viewMode, bool deepScan)
{
    ForkLookup lookup;
    // The overflow tree is left out only in view mode 3, and there only for entries outside the
    // deleted list.
    lookup.overflow = viewMode != 3 || entry.inDeletedList;
    lookup.deepScan = deepScan;
    return lookup;
}

hfs::ExtentList MacFileSys::BuildHfsDataForkExtents(const FoundEntryRecord& entry, ForkLookup lookup)
{
    // The entry's size is that of the data fork alone; the resource fork's comes from the fork
    // block.
    return forkRuns(*this, entry, 0, entry.size, lookup);
}

hfs::ExtentList MacFileSys::BuildHfsResourceForkExtents(const FoundEntryRecord& entry, ForkLookup lookup)
{
    return forkRuns(*this, entry, 1, ResourceForkSize(entry), lookup);
}

// Tells whether either fork cannot be read whole from the source. The resource fork is looked up
// only when the data fork passes.
bool MacFileSys::forksReachPastSourceEnd(const FoundEntryRecord& entry)
{
    if (entry.isFolder() || SectorsPerBlock == 0 || !entry.hfsForkBlock)
        return false;
    ForkLookup lookup;
    lookup.deepScan = GlobalAppInstance().scan.DeepScanFlag != 0;
    const auto reaches = [&](const hfs::ExtentList& runs, std::uint64_t bytes) {
        if (bytes == 0)
            return false;
        FileUnits units;
        units.kind = FileUnits::Kind::Units;
        units.sectorsPerUnit = SectorsPerBlock;
        std::uint64_t held = 0;
        for (const hfs::BlockExtent& run : runs) {
            units.runs.push_back({BlockSector(run.startBlock), run.blockCount, false});
            held += std::uint64_t{run.blockCount} * SectorsPerBlock * kSector;
        }
        // Runs too short for the fork count as reaching past the end too: 3 blocks of 4096 bytes
        // hold 12288, so a 20000-byte fork gives true without testing sector positions.
        return held < bytes || UnitsReachPastSourceEnd(units, bytes);
    };
    return reaches(BuildHfsDataForkExtents(entry, lookup), entry.size) ||
           reaches(BuildHfsResourceForkExtents(entry, lookup), ResourceForkSize(entry));
}

std::uint64_t MacFileSys::ResourceForkSize(const FoundEntryRecord& entry)
{
    return entry.hfsForkBlock ? hfs::ForkResourceSize(*entry.hfsForkBlock) : 0;
}

// Writes the data fork and then the resource fork to the same writer, with nothing between them.
// The byte count limits the data fork only: for a 10000-byte fork, 4000 writes just its start,
// while 10000 or more adds the whole resource fork.
FileDataStatus MacFileSys::StreamForks(const FoundEntryRecord& entry, std::uint64_t byteCount, ForkLookup lookup,
                                       const DataWriter& write, const UnreadableSector& unreadable)
{
    FileDataStatus status;
    if (entry.isFolder() || SectorsPerBlock == 0)
        return status;
    // Copies `remaining` bytes along `runs` through the shared unit walk:
    // blocks read together in large reads, a failed read again block by
    // block and sector by sector, each block with sectors that stay
    // unreadable told by its first such sector. False when the copy was
    // ended.
    const auto copy = [&](const hfs::ExtentList& runs, std::uint64_t& remaining) {
        std::vector<UnitRun> units;
        units.reserve(runs.size());
        for (const hfs::BlockExtent& run : runs)
            units.push_back({BlockSector(run.startBlock), run.blockCount, false});
        unit_walk::Hooks hooks;
        hooks.read = [this](std::uint64_t s, std::uint32_t n, void* b) { return ReadAbsoluteSectors(s, n, b); };
        hooks.write = write;
        hooks.unreadable = [&](std::uint64_t sector) {
            // Counts calls, not sectors; the bytes lost are added up after the walk. Without a
            // callback the answer is true, as when the callback agrees to go on.
            ++status.failedReads;
            return !unreadable || unreadable(sector);
        };
        hooks.runBytes = unit_walk::kStreamRunBytes;
        const unit_walk::Result walked = unit_walk::Walk(units, SectorsPerBlock, remaining, hooks);
        status.bytes += walked.written;
        status.failedBytes += walked.unreadableSectors * kSector;
        // What is left over after a finished walk is the part the runs did not cover, which the
        // callers below report as missing runs.
        remaining -= walked.written;
        if (walked.ended)
            status.aborted = true;
        return !walked.ended;
    };
    const std::uint64_t wanted = std::min(byteCount, entry.size);
    // An empty data fork skips this block, so a file with only a resource fork is still copied,
    // and one with neither counts as found.
    if (entry.size > 0) {
        const hfs::ExtentList runs = BuildHfsDataForkExtents(entry, lookup);
        if (runs.empty())
            return status;
        status.found = true;
        std::uint64_t remaining = wanted;
        if (!copy(runs, remaining))
            return status;
        // A short data fork, or one cut at the byte count, takes no
        // resource fork after it.
        if (remaining > 0) {
            status.missingRuns = true;
            return status;
        }
        if (wanted < entry.size)
            return status;
    }
    status.found = true;
    std::uint64_t remaining = ResourceForkSize(entry);
    if (remaining == 0)
        return status;
    const hfs::ExtentList runs = BuildHfsResourceForkExtents(entry, lookup);
    if (!copy(runs, remaining))
        return status;
    status.missingRuns = remaining > 0;
    return status;
}

FileDataStatus MacFileSys::StreamRecoveredFile(FoundEntryRecord& entry, std::uint64_t byteCount,
                                               const DataWriter& write, const UnreadableSector& unreadable)
{
    // Carved and foreign entries have no HFS forks to follow, so the base engine reads them.
    if ((entry.flags & kEntryCarved) || IsForeignEntry(entry))
        return ScanEngine::StreamRecoveredFile(entry, byteCount, write, unreadable);
    GlobalApp& app = GlobalAppInstance();
    return StreamForks(entry, byteCount, LookupForView(entry, app.ui.ResultViewMode, app.scan.DeepScanFlag != 0),
                       write, unreadable);
}

FileDataStatus MacFileSys::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    if (entry.isFolder())
        return {};
    // The order of these tests matters. Here originRef is a marker, while for a FAT entry it is a
    // sector offset. FAT entries also carry the carved flag, so they must be caught before the
    // carved case, which would take their cluster number for a disk sector.
    if (entry.originRef == kOriginNtfsRecordOnFat) {
        // An NTFS record met by the deep scan: the reader places the earlier
        // volume by its own remains.
        return m_ntfsReader.stream(entry, write, NtfsReaderSource(), NtfsRecordTable);
    }
    if (entry.fsCode == kEntryFat) {
        // A file of a FAT folder: one stretch from its first cluster.
        const std::uint64_t perCluster = entry.sectorsPerUnit ? entry.sectorsPerUnit : 1;
        // With the volume at sector 2048, an origin of 100, cluster 5 and 8 sectors per cluster,
        // reading starts at 2048 + 100 + 40 = 2188.
        return streamSectorRun(VolumeStartSector + entry.originRef + entry.startLocation * perCluster, entry.size,
                               write);
    }
    // The empty callback means that unreadable sectors do not end a fork copy.
    if (!(entry.flags & kEntryCarved))
        return StreamRecoveredFile(entry, entry.size, write, {});
    // A carved file: consecutive sectors from its first one.
    return streamSectorRun(entry.startLocation, entry.size, write);
}
