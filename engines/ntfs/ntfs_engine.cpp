/*
 * Finds the $MFT of an NTFS volume and hands its records to the scans. The boot sector gives the
 * cluster size and the $MFT position, the first record there gives the run list, and the run list
 * is cut into blocks that are read one after another or by several threads. The order matters: the
 * run list is sized and located with SectorsPerCluster, and the blocks depend on both MftRunList
 * and MftSectorCount. For a saved scan the kept run list is put back instead of being read from
 * the volume.
 */
#include "engines/ntfs/ntfs_engine.h"

#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

NTFileSys::NTFileSys()
{
    SourceName.clear();
    Init();
}

NTFileSys::~NTFileSys()
{
    Reset();
}

// Sets the numbers and flags to their starting values, while the tables are emptied by Reset. It
// also writes to the application-wide scan state, so merely constructing an engine changes state
// outside the object.
void NTFileSys::Init()
{
    ForeignRecordBase = 0;
    MftSectorCount = 0;
    SectorsPerCluster = 0;
    ImageSource = 0;
    FatSectorsPerCluster = 0;
    ForeignRecordTableInUse = false;
    DriveNumber = 0;
    RootRecord = 5;
    VolumeFsCode = 0;
    LostFoldersCreated = 0;
    FatFoldersCreated = 0;
    NextRecordId = 0;
    ScanPosition = 0;
    MftStartSector = MirrorStartSector = 0;
    VolumeStartSector = VolumeEndSector = VolumeSectorCount = 0;

    ClearFoundCounters();
    ScanState& scan = GlobalAppInstance().scan;
    scan.NextSyntheticFolderId = 0;
    scan.SignatureSearchEnabled = 0;
    scan.SignatureSearchSuspended = 0;
    scan.CarvedContainerKind.fill(0);
    scan.NameHint.clear();
}

void NTFileSys::Reset()
{
    MftRunList = {};
    ForeignRecordTable = {};
    ForeignRecordIndex = {};
    ForeignRecordTableInUse = false;
    RecordMap = {};
    ClusterRanges = {};
    ClusterRangesPresent = false;
    FoundDirectories = {};
    CarvedFiles = {};
    ListedFreeBytes = {};
    m_directoryRecords = {};
    m_fileRecordNames = {};
    m_extensionRecords = {};
    m_listedRecords = {};
    m_unnamedRecords = {};
    m_recordLinks = {};
    m_linksByParent = {};
    m_heldFiles = {};
    m_indexedLost = {};
    m_unreadableIndexes = {};
    m_searchedMftRuns = {};
    m_reportedRecords = {};
    m_reportedClusters = {};
    m_carver.reset();
    m_folderNodes = {};
    m_fileNodes = {};
    m_reportedFolders = {};
    ReleaseImage();
}

// Failure is not reported to the caller: without a current drive, or when the node cannot be
// attached, the three fields set at the end keep their old values.
void NTFileSys::AttachSource(bool imageSource)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || !AttachNode(*node, imageSource))
        return;
    VolumeFsCode = node->volume->fsCode;
    RootRecord = 5;
    LostFoldersCreated = 0;
}

// The cluster size and the volume's sector count must be in place before this call, since the
// record count is computed from them. Runs of 100 and 28 clusters at 8 sectors each give 1024
// sectors, hence 512 records of two sectors.
void NTFileSys::RestoreMftRunList(std::vector<DataRunEntry> runs)
{
    std::uint64_t clusters = 0;
    for (const DataRunEntry& r : runs)
        clusters += r.length;
    MftRunList = std::move(runs);
    ForeignRecordTableInUse = false;
    // Bounded as a run list read from the volume is.
    MftSectorCount = std::min({clusters * SectorsPerCluster, VolumeSectorCount, limits::kMaxNtfsMftRecords * 2});
    RecordMap.assign(static_cast<std::size_t>(MftSectorCount / 2), 0);
    for (std::size_t i = 0; i < 2 && i < RecordMap.size(); ++i)
        RecordMap[i] = 1;
}

// Needs 512 readable bytes. A sector without the end signature or the NTFS name leaves the
// geometry untouched; otherwise the members are overwritten at once, before the caller has judged
// the cluster size.
bool NTFileSys::acceptBootSector(const std::uint8_t* s)
{
    if (s[510] != 0x55 || s[511] != 0xAA || std::memcmp(s + 3, "NTFS", 4) != 0)
        return false;
    SectorsPerCluster = s[13];
    // The boot sector stores cluster numbers, the engine keeps volume sectors: cluster 786432 at 8
    // sectors per cluster becomes sector 6291456.
    MftStartSector = static_cast<std::uint64_t>(SectorsPerCluster) * bytes::le64(s + 48);
    MirrorStartSector = static_cast<std::uint64_t>(SectorsPerCluster) * bytes::le64(s + 56);
    return true;
}

namespace {

// v & (v - 1) clears the lowest set bit, so only a power of two leaves nothing: 8 & 7 is 0, while
// 12 & 11 is 8. Zero would pass that test too and is therefore ruled out first.
bool powerOfTwoUpTo(std::uint32_t v, std::uint32_t max)
{
    return v != 0 && v <= max && (v & (v - 1)) == 0;
}

} // namespace

bool NTFileSys::ReadBootSector()
{
    std::array<std::uint8_t, 512> sector{};
    if (readAbsoluteCounted(VolumeStartSector, sector.data(), 512) && acceptBootSector(sector.data()) &&
        powerOfTwoUpTo(SectorsPerCluster, 128))
        return true;
    // The backup copy at the volume's last sector, then the one before it.
    for (std::uint64_t back = 0; back < 2; ++back) {
        // Keeps the unsigned subtraction below from wrapping when the volume ends at sector 0.
        if (VolumeEndSector < back)
            break;
        sector.fill(0);
        if (!readAbsoluteCounted(VolumeEndSector - back, sector.data(), 512))
            continue;
        acceptBootSector(sector.data());
        if (powerOfTwoUpTo(SectorsPerCluster, 512))
            return true;
    }
    return false;
}

// Decodes the $MFT's own record at `recordSector` and then the extension records its attribute
// list names. It returns false exactly when `runs` is left empty.
bool NTFileSys::loadMftPass(std::uint64_t recordSector, bool mirrorPass, std::vector<DataRunEntry>& runs,
                            std::uint64_t& sectors)
{
    runs.clear();
    sectors = 0;
    std::array<std::uint8_t, ntfs::kRecordSize> rec{};
    if (!readCounted(recordSector, rec.data(), ntfs::kRecordSize))
        return false;
    ntfs::MftDataLocation loc;
    bool hasList = false;
    if (!ntfs::LocateDataAttribute(rec.data(), loc, hasList) || loc.kind != ntfs::MftDataLocation::kRunData)
        return false;
    std::vector<std::uint32_t> extensions;
    if (hasList)
        extensions = GetAttributeListRecords(rec.data());
    std::uint16_t pos = loc.offset;
    sectors = DecodeRunList(rec.data(), pos, runs, false, SectorsPerCluster);
    // Starts at 1 because the record just read has already given its runs. Each extension record
    // is located through the runs decoded so far, so the list has to be followed in order.
    for (std::size_t i = 1; i < extensions.size() && i < limits::kMaxNtfsAttributeListRecords; ++i) {
        std::uint64_t secondHalf = 0;
        const std::uint64_t s = RecordToSector(runs, SectorsPerCluster, VolumeSectorCount, extensions[i], secondHalf);
        std::array<std::uint8_t, ntfs::kRecordSize> ext{};
        const bool read = s != 0 && readRecordAt(s, secondHalf, ext.data());
        ntfs::MftDataLocation extLoc;
        bool extList = false;
        if (!read || !ntfs::LocateDataAttribute(ext.data(), extLoc, extList) ||
            extLoc.kind != ntfs::MftDataLocation::kRunData) {
            // An unusable extension record ends either pass, but with different results: the first
            // pass keeps the runs it has, so the $MFT is known up to that point, while the mirror
            // pass gives up everything.
            if (mirrorPass) {
                runs.clear();
                sectors = 0;
            }
            break;
        }
        std::uint16_t extPos = extLoc.offset;
        sectors += DecodeRunList(ext.data(), extPos, runs, true, SectorsPerCluster);
    }
    return !runs.empty();
}

// Needs the geometry from the boot sector. The old list, map and count are dropped first, so a
// failed load leaves an engine with no records rather than those of an earlier volume.
bool NTFileSys::LoadMftRunList()
{
    MftRunList.clear();
    RecordMap.clear();
    MftSectorCount = 0;
    std::vector<DataRunEntry> runs;
    std::uint64_t sectors = 0;
    if (!loadMftPass(MftStartSector, false, runs, sectors))
        loadMftPass(MirrorStartSector, true, runs, sectors);
    // The run list must start where the boot sector says the MFT is.
    if (!runs.empty() && static_cast<std::uint64_t>(runs.front().delta) * SectorsPerCluster != MftStartSector)
        runs.clear();
    if (runs.empty())
        return false;
    MftRunList = std::move(runs);
    // A $MFT larger than the volume, or than any real one, is damage: the
    // record count (and the map) are bounded. A source cut short of its
    // volume keeps the count of the volume: the records past its end are
    // lost, not absent.
    MftSectorCount = std::min({sectors, sizeBoundSectors(), limits::kMaxNtfsMftRecords * 2});
    RecordMap.assign(static_cast<std::size_t>(MftSectorCount / 2), 0);
    for (std::size_t i = 0; i < 2 && i < RecordMap.size(); ++i)
        RecordMap[i] = 1;
    return true;
}

// Walks the extents in MFT-relative sectors, two per record. With one sector per cluster, two
// extents of 5 sectors and 5 records, the blocks are records 0-1, record 2 alone (sectors 4 and 5
// lie in different extents), then records 3-4 starting one sector into the second extent.
std::vector<NTFileSys::MftBlock> NTFileSys::MftBlocks() const
{
    std::vector<MftBlock> blocks;
    const std::uint32_t count = MftRecordCount();
    std::uint32_t record = 0;
    const std::uint32_t spc = SectorsPerCluster;
    std::uint64_t firstSectorOfExtent = 0;   // MFT-relative sector where the extent starts
    for (const ClusterExtent& e : resolveExtents(MftRunList)) {
        const std::uint64_t extentSectors = static_cast<std::uint64_t>(e.length) * spc;
        const std::uint64_t extentEnd = firstSectorOfExtent + extentSectors;
        // Records wholly inside this extent are read in blocks.
        while (record < count && static_cast<std::uint64_t>(record) * 2 + 2 <= extentEnd) {
            // Cannot wrap: the previous extent moved `record` on until it started at or after that
            // extent's end.
            const std::uint64_t offsetInExtent = static_cast<std::uint64_t>(record) * 2 - firstSectorOfExtent;
            const std::uint64_t fit = (extentEnd - static_cast<std::uint64_t>(record) * 2) / 2;
            // At least 1, since the loop condition guarantees room for one whole record and that
            // one is left to read; the loop therefore always advances.
            const std::uint32_t n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>({fit, kMftBlockRecords, static_cast<std::uint64_t>(count - record)}));
            blocks.push_back({record, n, e.lcn * spc + offsetInExtent, e.sparse, false});
            record += n;
        }
        // A record that straddles two fragments is read on its own.
        if (record < count && static_cast<std::uint64_t>(record) * 2 < extentEnd) {
            blocks.push_back({record, 1, 0, false, true});
            ++record;
        }
        firstSectorOfExtent = extentEnd;
    }
    return blocks;
}

bool NTFileSys::ReadMftBlock(const MftBlock& block, std::uint8_t* records)
{
    const std::size_t bytes = static_cast<std::size_t>(block.count) * ntfs::kRecordSize;
    if (block.straddles) {
        if (ReadMftRecord(block.first, records))
            return true;
        std::memset(records, 0, ntfs::kRecordSize);   // visitors take a zero record for an unused one
        return false;
    }
    // A hole has no sectors to read, so its zeros count as a complete read.
    if (block.sparse) {
        std::memset(records, 0, bytes);
        return true;
    }
    // A block with a bad sector costs only that sector (zeros, which no
    // visitor takes for a record).
    return readRetrying(block.sector, records, static_cast<std::uint32_t>(bytes)) == 0;
}

// The record pointer leads into one buffer that the next block overwrites, so a visitor must copy
// what it wants to keep.
void NTFileSys::ForEachMftRecord(const std::function<bool(std::uint32_t, std::uint8_t*)>& visit)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMftBlockRecords) * ntfs::kRecordSize);
    for (const MftBlock& block : MftBlocks()) {
        if (!block.straddles && StopRequested())
            return;
        static_cast<void>(ReadMftBlock(block, buffer.data()));
        for (std::uint32_t i = 0; i < block.count; ++i)
            if (!visit(block.first + i, buffer.data() + static_cast<std::size_t>(i) * ntfs::kRecordSize))
                return;
    }
}

// The division rounds down: 15 blocks give 0, raised to 1 thread, 40 blocks give 2, and 100 blocks
// give 6, cut to the default limit of 4.
std::size_t NTFileSys::MftPassThreads(std::size_t blocks) const
{
    return std::max<std::size_t>(1, std::min(blocks / kMftBlocksPerThread, MftPassThreadLimit));
}

void NTFileSys::ForEachMftBlockOnThreads(const std::vector<MftBlock>& blocks, const MftBlockVisitor& visit,
                                         const std::function<void(std::uint32_t)>& progress)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> quit{false};
    std::atomic<std::uint32_t> done{0};
    const std::size_t threads = MftPassThreads(blocks.size());
    std::vector<std::exception_ptr> failures(threads);
    // Each thread takes the next block not taken yet until none is left;
    // only the calling thread reports progress and sees the grace period of
    // a stop, so it is the one that ends the others early.
    const auto work = [&](std::size_t thread) {
        try {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kMftBlockRecords) * ntfs::kRecordSize);
            while (!quit.load(std::memory_order_relaxed)) {
                if (StopRequested())
                    break;
                // The atomic increment gives each block index to one thread only, so no block is
                // visited twice.
                const std::size_t k = next.fetch_add(1);
                // Running out of blocks is no early stop, so this returns without setting `quit`.
                if (k >= blocks.size())
                    return;
                const bool whole = ReadMftBlock(blocks[k], buffer.data());
                if (!visit(k, blocks[k], buffer.data(), whole))
                    break;
                // fetch_add returns the sum before the addition, so the block's own count is added
                // again. The total covers the blocks of all threads, but it is reported only after
                // a block of the calling thread, so the last value reported can fall short of the
                // full count.
                const std::uint32_t total = done.fetch_add(blocks[k].count) + blocks[k].count;
                if (thread == 0 && progress)
                    progress(total);
            }
        } catch (...) {
            // An exception leaving a thread's function would end the process. Each thread writes
            // only its own slot, so no lock is needed.
            failures[thread] = std::current_exception();
        }
        quit.store(true);
    };
    // The helpers' failed reads go to the record of the calling thread.
    UnreadableRanges* const unreadable = activeUnreadableRanges();
    std::vector<std::thread> helpers;
    // With the room reserved, adding a helper cannot fail on reallocation while others run;
    // unwinding past a joinable std::thread would terminate the process.
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&, t] {
                const UnreadableRangeScope scope(unreadable);
                work(t);
            });
        } catch (const std::system_error&) {
            break;   // no more threads: the ones running take every block
        }
    }
    work(0);
    // The helpers use this function's locals by reference, so they must all end before it returns
    // or throws, and before `failures` is read.
    for (std::thread& helper : helpers)
        helper.join();
    // Only the first failure in thread order is thrown on, the calling thread's own before any
    // helper's.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
