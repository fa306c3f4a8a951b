// The block scan of LinuxFileSys: every block of every group once, in 8 MiB
// steps, each read on a thread of its own while the step before it is
// examined. Directory blocks are walked or kept for the lost-folder pass, NTFS
// records and FAT folders of an earlier volume are collected and listed
// under "NTFS Folders" and "FAT Folders", and free blocks that hold no
// structure are carved.
#include "engines/ext/linux_file_sys.h"

#include "carving/raw_data_report.h"
#include "carving/raw_file_sys.h"
#include "carving/signature_matcher.h"
#include "carving/step_reader.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "core/unreadable_ranges.h"
#include "core/sector_access.h"
#include "engines/common/fat_format.h"
#include "engines/common/source_window_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

namespace {

constexpr std::uint32_t kStepSectors = 16384;   // 8 MiB

// How a match is sized on an ext volume. With 128-byte inodes (the ext2 and
// ext3 layouts) a file's blocks are those of its block map as written in one
// piece: twelve data blocks, then, unless a known signature starts there,
// the indirect block and the blocks it lists, and so on down the double and
// triple indirect blocks. With larger inodes the record's routine sizes the
// file, except for the types whose routine does not fit the layout and the
// user's own records: those grow block by block up to the next known
// signature or the record's maximum size.
class ExtCarveSizer final : public CarveSizer {
public:
    ExtCarveSizer(ExtVolume& volume, const SignatureMatcher& matcher, DeviceHandle handle)
        : m_volume(volume), m_matcher(matcher), m_handle(handle)
    {
    }

    std::optional<bool> sizeMatch(std::uint8_t typeId, bool builtInRoutine, std::uint32_t maxSizeKb,
                                  CarveResult& result, std::uint64_t sector) override
    {
        const std::uint64_t start = blockOf(sector);
        if (start == 0 || start >= m_volume.volumeBlocks())
            return false;
        if (m_volume.inodeSize() == 128)
            return alongBlockMap(start, result);
        if (builtInRoutine && typeId < 175 && !growsByBlocks(typeId))
            return std::nullopt;
        return grow(start, maxSizeKb, result);
    }

private:
    static bool growsByBlocks(std::uint8_t typeId)
    {
        static constexpr std::uint8_t kTypes[] = {20, 21, 38, 39, 40, 70, 83, 85, 95, 96, 101};
        return std::find(std::begin(kTypes), std::end(kTypes), typeId) != std::end(kTypes);
    }

    std::uint64_t blockOf(std::uint64_t sector) const
    {
        const std::uint64_t first = m_volume.source().startSector;
        return sector < first ? 0 : (sector - first) / m_volume.sectorsPerBlock();
    }

    // Whether a known signature starts at the block (an unreadable block
    // starts none).
    bool signatureAt(std::uint64_t block)
    {
        std::array<std::uint8_t, 1024> head{};
        if (!m_volume.ReadSectors(block * m_volume.sectorsPerBlock(), 2, head.data(), m_handle))
            return false;
        return m_matcher.DetectsSignature(head.data(), head.size());
    }

    bool alongBlockMap(std::uint64_t start, CarveResult& result)
    {
        const std::uint64_t blocks = m_volume.volumeBlocks();
        const std::uint64_t blockBytes = m_volume.blockBytes();
        std::uint64_t listed = std::min<std::uint64_t>(12, blocks - start);
        if (start + 12 < blocks && !signatureAt(start + 12)) {
            // The map of a file as long as the volume: what the indirect
            // blocks list decides where it ends.
            listed = 0;
            for (const ExtBlockRun& run : m_volume.GetBlockMapRuns(blocks * blockBytes, start))
                listed += run.blockCount;
        }
        result.size = listed * blockBytes;
        return result.size != 0;
    }

    bool grow(std::uint64_t start, std::uint32_t maxSizeKb, CarveResult& result)
    {
        const std::uint64_t blocks = m_volume.volumeBlocks();
        const std::uint64_t blockBytes = m_volume.blockBytes();
        const std::uint64_t maxBytes = std::uint64_t{maxSizeKb} * 1024;
        std::uint64_t size = blockBytes;
        for (std::uint64_t block = start + 1; block < blocks && size < maxBytes && !CarveStopRequested(); ++block) {
            if (signatureAt(block))
                break;
            size += blockBytes;
        }
        result.size = size;
        return true;
    }

    ExtVolume& m_volume;
    const SignatureMatcher& m_matcher;
    DeviceHandle m_handle;
};

} // namespace

void LinuxFileSys::BlockScan(BlockPass pass)
{
    m_blockPass = pass;
    const bool deep = pass == BlockPass::Deep;
    GlobalApp& app = GlobalAppInstance();
    ScanState& scan = app.scan;
    const std::uint32_t spb = m_volume.sectorsPerBlock();
    const ext::SuperblockFields sb = m_volume.superblockFields();
    const std::uint64_t blockCount = m_volume.volumeBlocks();
    if (spb == 0 || sb.blocksPerGroup == 0 || blockCount == 0)
        return;
    const std::uint32_t blockBytes = m_volume.blockBytes();
    const std::uint32_t blocksPerGroup = sb.blocksPerGroup;
    const std::uint32_t blocksPerStep = std::max<std::uint32_t>(1, kStepSectors / spb);
    const std::uint64_t volumeStart = m_volume.source().startSector;

    // The counters go on from what the walk before this scan reported.
    LostDirList.clear();
    m_foundNames.clear();
    m_ntfsFolders.clear();
    m_fatFolders.clear();
    m_ntfsFolderRecords.clear();
    NtfsRecordTable.clear();
    NtfsRecordCount = 0;
    m_ntfsReader.reset();
    m_unreadableBlocks = 0;
    // Fresh ids lie above every inode number and block-derived id.
    NextEntryId = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(blockCount / 2, std::uint64_t{m_volume.inodeCount()} + 1),
                                ReservedFolderId::kHfsFolders - 0x100000));
    // The root is walked from its own inode, never reported as a block.
    m_walkedInodes.insert(2);

    const bool carving = deep && scan.SignatureSearchEnabled.load() != 0;
    const platform::BlockSourcePtr handle = m_volume.source().imageSource ? nullptr : OpenDriveHandle(DriveNumber);
    RawFileSys carver;
    SignatureMatcher matcher(carver, m_volume.source().driveNumber, app.store.ActiveSignatureList);
    matcher.setVolumeEnd(volumeStart + blockCount * spb);
    ExtCarveSizer sizer(m_volume, matcher, handle.get());
    matcher.setCarveSizer(&sizer);
    std::unique_ptr<RawDataReporter> reporter;
    if (sink() && deep) {
        reporter = std::make_unique<RawDataReporter>(CarvingEngine::Ext, *sink(), "LinuxFileSys", &NextEntryId);
        connect(reporter.get(), &RawDataReporter::SetStatusMsg, this, &ScanEngine::SetStatusMsg);
        connect(reporter.get(), &RawDataReporter::ProcessInfo, this, &ScanEngine::ProcessInfo);
    }
    std::uint64_t carvedFiles = 0;
    const std::vector<ExtGroupLocation>& groups = m_volume.groups();
    const std::uint32_t bitmapSectors = (blocksPerGroup + 4095) / 4096;
    if (reporter) {
        // A carve that runs on into blocks the bitmaps give to files counts
        // only its bytes in free blocks. One group's bitmap is kept at a time;
        // a group whose bitmap cannot be read counts as free, as it is carved.
        struct Cache {
            std::size_t group = SIZE_MAX;
            bool read = false;
            std::vector<std::uint8_t> bits;
        };
        auto cache = std::make_shared<Cache>();
        cache->bits.resize(static_cast<std::size_t>(bitmapSectors) * 512);
        AllocatedUnits units;
        units.firstByte = volumeStart * 512;
        units.endUnit = blockCount;
        units.unitBytes = blockBytes;
        units.allocated = [this, cache, &groups, bitmapSectors, first = sb.firstDataBlock, blocksPerGroup,
                           source = handle.get()](std::uint64_t block) {
            if (block < first)
                return true;
            const std::uint64_t g = (block - first) / blocksPerGroup;
            if (g >= groups.size())
                return false;
            if (cache->group != g) {
                cache->group = static_cast<std::size_t>(g);
                cache->read = groups[g].blockBitmapSector != 0 &&
                              m_volume.ReadSectors(groups[g].blockBitmapSector, bitmapSectors, cache->bits.data(), source);
            }
            const std::uint64_t j = (block - first) % blocksPerGroup;
            return cache->read && (cache->bits[j / 8] & (1u << (j % 8))) != 0;
        };
        reporter->setAllocatedUnits(std::move(units));
    }

    // The steps, group by group: every block of a group once, and the block
    // behind a step's last one so that an NTFS record or a matcher unit at
    // the end of a block is whole.
    struct Step {
        std::size_t group;
        std::uint64_t offset;     // in the group
        std::uint64_t first;      // block
        std::uint64_t count;      // blocks scanned
        std::uint64_t withTail;   // blocks read
    };
    std::vector<Step> steps;
    // Blocks of the journal, when folders are sought: it holds copies of
    // folders' blocks, which are no folder's.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> journal =
        m_seekers.empty() ? std::vector<std::pair<std::uint64_t, std::uint64_t>>{} : JournalBlocks();
    const auto within = [](const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs, std::uint64_t block) {
        const auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(block, UINT64_MAX));
        return it != runs.begin() && block < std::prev(it)->second;
    };
    const auto inJournal = [&](std::uint64_t block) { return within(journal, block); };
    // The search of a quick scan reads the blocks in use that may hold a
    // folder's: each step from its first such block to its last (all of a
    // group whose bitmap cannot be read). The bitmaps, the inode tables and
    // the journal hold none.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> noFolders = journal;
    if (!deep) {
        const std::uint64_t tableBlocks =
            (std::uint64_t{m_volume.inodesPerGroup()} * m_volume.inodeSize() + blockBytes - 1) / blockBytes;
        for (const ExtGroupLocation& at : groups) {
            if (at.blockBitmapSector != 0)
                noFolders.emplace_back(at.blockBitmapSector / spb, at.blockBitmapSector / spb + 1);
            if (at.inodeBitmapSector != 0)
                noFolders.emplace_back(at.inodeBitmapSector / spb, at.inodeBitmapSector / spb + 1);
            if (at.inodeTableSector != 0)
                noFolders.emplace_back(at.inodeTableSector / spb, at.inodeTableSector / spb + tableBlocks);
        }
        std::sort(noFolders.begin(), noFolders.end());
        // Overlapping runs become one, so that a block's run is the one before it.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
        for (const auto& run : noFolders) {
            if (!merged.empty() && run.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, run.second);
            else
                merged.push_back(run);
        }
        noFolders = std::move(merged);
    }
    std::vector<std::uint8_t> inUseBits(deep ? 0 : static_cast<std::size_t>(bitmapSectors) * 512);
    for (std::size_t g = 0; g < groups.size() && !StopRequested(); ++g) {
        const std::uint64_t groupFirst = std::uint64_t{sb.firstDataBlock} + std::uint64_t{g} * blocksPerGroup;
        if (groupFirst >= blockCount)
            break;
        const std::uint64_t groupBlocks = std::min<std::uint64_t>(blocksPerGroup, blockCount - groupFirst);
        const bool trimmed = !deep;
        const bool bits = trimmed && groups[g].blockBitmapSector != 0 &&
                          m_volume.ReadSectors(groups[g].blockBitmapSector, bitmapSectors, inUseBits.data(), handle.get());
        const auto used = [&](std::uint64_t j) {
            return (!bits || ((inUseBits[j / 8] >> (j % 8)) & 1)) && !within(noFolders, groupFirst + j);
        };
        for (std::uint64_t offset = 0; offset < groupBlocks; offset += blocksPerStep) {
            std::uint64_t from = offset;
            std::uint64_t to = std::min<std::uint64_t>(offset + blocksPerStep, groupBlocks);
            if (trimmed) {
                while (from < to && !used(from))
                    ++from;
                while (to > from && !used(to - 1))
                    --to;
                if (from == to)
                    continue;
            }
            const std::uint64_t first = groupFirst + from;
            const std::uint64_t count = to - from;
            steps.push_back({g, from, first, count,
                             deep ? std::min<std::uint64_t>(count + 1, blockCount - first) : count});
        }
    }
    // Each step is read whole ahead of the loop, on as many threads as the
    // source allows (the reads go through the source's positioned reads and
    // run side by side). Every block read is filled,
    // by the read or with zeros when it fails; only the buffer past them is
    // cleared. The whole step is not recorded as unreadable when it fails:
    // the loop reads its blocks again one by one and records those.
    const std::size_t bufferBytes = static_cast<std::size_t>(blocksPerStep + 1) * blockBytes;
    const int readers = SourceWindowReader::ReadersFor(m_volume);
    std::optional<StepReader> reader;
    reader.emplace(
        steps.empty() ? std::nullopt : std::optional<std::uint64_t>(0),
        [&](std::uint64_t k) -> std::optional<std::uint64_t> {
            if (k + 1 < steps.size())
                return k + 1;
            return std::nullopt;
        },
        bufferBytes,
        [&](std::uint64_t k, std::uint8_t* into) {
            const Step& step = steps[static_cast<std::size_t>(k)];
            std::fill(into + step.withTail * blockBytes, into + bufferBytes, 0);
            const UnreadableRangeScope quiet(nullptr);
            return m_volume.ReadSectors(step.first * spb, static_cast<std::uint32_t>(step.withTail * spb), into,
                                        handle.get());
        },
        readers != 0, nullptr, readers);
    std::vector<std::uint8_t> blockOk(blocksPerStep + 1);
    std::vector<std::uint8_t> freeMap(blocksPerGroup);
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(bitmapSectors) * 512);
    const std::size_t unitBytes = std::max<std::size_t>(blockBytes, SignatureMatcher::kUnitBytes);

    // The figure counts the steps read, and one more for the listing of the
    // folders and records they met, which comes after the last step.
    m_progressMax = std::clamp<std::uint64_t>(steps.size() + 1, 2, UINT32_MAX);
    m_progressDone = 0;
    // A pass of its own after the walk's.
    ResetProgressIfShown();
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(m_progressMax));
    scan.ProgressPosition = 0;
    Q_EMIT SetProgressValue(0);

    std::uint64_t next = 0;   // the first block not covered by a carved file
    std::size_t group = SIZE_MAX;
    bool bitmapRead = false;   // the group's bitmap was read: freeMap says which blocks are in use
    for (std::size_t k = 0; k < steps.size() && !StopRequested(); ++k) {
        const auto [g, offset, first, count, withTail] = steps[k];
        if (g != group) {
            // Group g's bitmap covers the blocks from the first data block on.
            // A group whose bitmap cannot be read is carved whole: its blocks
            // may hold files no surviving inode leads to.
            group = g;
            std::fill(freeMap.begin(), freeMap.end(), 0);
            const std::uint64_t groupFirst = std::uint64_t{sb.firstDataBlock} + std::uint64_t{g} * blocksPerGroup;
            const std::uint64_t groupBlocks = std::min<std::uint64_t>(blocksPerGroup, blockCount - groupFirst);
            bitmapRead = groups[g].blockBitmapSector != 0 &&
                         m_volume.ReadSectors(groups[g].blockBitmapSector, bitmapSectors, bitmap.data(), handle.get());
            if (bitmapRead) {
                for (std::uint64_t j = 0; j < groupBlocks; ++j)
                    if (bitmap[j / 8] & (1u << (j % 8)))
                        freeMap[j] = 1;
            }
        }
        m_progressDone = k;
        scan.ProgressPosition = static_cast<std::uint32_t>(k);
        Q_EMIT SetProgressValue(static_cast<ulong>(k));
        Q_EMIT ProcessInfo(trEngine("Reading Block ") + QString::number(first) + QLatin1Char(' ') +
                           trEngine("of") + QLatin1Char(' ') + QString::number(blockCount));
        Q_EMIT SetStatusMsg(false);
        // The previous step's buffer goes back to the reader.
        ReleaseScannedSectors();
        const StepReader::Step read = reader->next();
        const std::span<std::uint8_t> buffer(read.buffer, bufferBytes);
        if (read.whole) {
            std::fill(blockOk.begin(), blockOk.end(), 1);
            // The carve routines' reads inside the step are served from it.
            HoldScannedSectors(m_volume.source().driveNumber, volumeStart + first * spb, buffer.data(),
                               withTail * spb * 512);
        } else {
            // Each block again, and a block that fails sector by sector:
            // the record gets the sectors that cannot be read. A block that
            // cannot be read is zeros and is not examined.
            for (std::uint64_t i = 0; i < withTail; ++i) {
                std::uint8_t* at = buffer.data() + i * blockBytes;
                blockOk[i] = m_volume.ReadVolumeRetrying((first + i) * spb, spb, at, handle.get()) == 0 ? 1 : 0;
                if (!blockOk[i]) {
                    std::memset(at, 0, blockBytes);
                    if (i < count)
                        ++m_unreadableBlocks;
                }
            }
        }
        for (std::uint64_t i = 0; i < count && !StopRequested(); ++i) {
            const std::uint64_t block = first + i;
            if (!blockOk[i] || block < next)
                continue;
            const std::uint8_t* data = buffer.data() + i * blockBytes;
            // A block of a file, a folder or the file system's own (or in a
            // group whose bitmap could not be read), and not a copy the
            // journal keeps: it may be a live folder's.
            const bool live = (!bitmapRead || freeMap[offset + i] != 0) && !inJournal(block);
            scan.SignatureSearchSuspended = 1;
            if (data[8] == '.' && data[20] == '.' && data[21] == '.') {
                ExamineDirectoryBlock(data, block, live);
                continue;
            }
            // A block of entries that may be one of a sought folder's.
            if (!m_seekers.empty() && live && m_entryBlocks.size() < limits::kMaxExtDirectoryBlocks &&
                ext::IsEntryBlock(data, blockBytes, m_volume.inodeCount()) && HoldsUnreachedEntry(data)) {
                m_entryBlocks.push_back(block);
                continue;
            }
            if (!deep)
                continue;
            // The record's second half may lie in the next block.
            const std::uint32_t available =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(buffer.size() - i * blockBytes, blockBytes + 512));
            CollectForeignSectors(data, std::min(available, blockBytes + (blockOk[i + 1] ? 512u : 0u)),
                                  block * spb);
            if (scan.SignatureSearchSuspended.load() == 0 || !carving || freeMap[offset + i] != 0 || !reporter ||
                carvedFiles >= limits::kMaxCarvedFiles)
                continue;
            const std::size_t have = buffer.size() - static_cast<std::size_t>(i * blockBytes);
            if (!matcher.MayMatch(data, have))
                continue;
            CarveResult result;
            QString extension;
            SkipCoveredClusters skip = 0;
            scan.NameHint.clear();
            if (!matcher.MatchSignature(data, std::min(unitBytes, have), &extension, handle.get(), true, &result,
                                        volumeStart + block * spb, block, &skip))
                continue;
            ++carvedFiles;
            ReportRootFirst();
            reporter->reportOne(MakeCarvedFileNode(CarvingEngine::Ext, extension, result, scan.NameHint, block));
            if (skip)
                next = block + std::max<std::uint64_t>(1, (result.size + blockBytes - 1) / blockBytes);
        }
    }
    ReleaseScannedSectors();
    // A stopped loop leaves the reader waiting (or reading the step after).
    reader.reset();
    scan.SignatureSearchSuspended = 0;
    if (!StopRequested())
        m_progressDone = steps.size();

    // What the block walk met is listed also after a stop during it.
    ReportFoundDespiteStop([this, deep] {
        WalkSeekingFolders();
        if (!deep)
            return;
        if (!StopRequested())
            AddLostFolders();
        if (!StopRequested())
            AddFatFolders();
        if (!StopRequested())
            AddNtfsFolders();
    });
    m_ntfsFolders.clear();
    m_fatFolders.clear();
    m_ntfsFolderRecords.clear();
    LostDirList.clear();
    m_foundNames.clear();
    m_entryBlocks.clear();
    m_mappedFolders.clear();
    if (sink())
        sink()->FlushPending();
    if (!StopRequested())
        EndPassProgress();
}

void LinuxFileSys::ExamineDirectoryBlock(const std::uint8_t* data, std::uint64_t block, bool live)
{
    const std::uint32_t d = bytes::le32(data);
    const std::uint32_t p = bytes::le32(data + 12);
    if (d == 0 || d > m_volume.inodeCount())
        return;
    const bool deep = m_blockPass == BlockPass::Deep;
    // A folder the walk listed names nothing that is not listed already;
    // the root's first block does when the root could not be walked.
    if (deep && (!isWalked(d) || (d == 2 && !m_rootWalked)))
        KeepFolderNames(data, d);
    // The first block of a sought folder: its "." and "..", a live
    // folder's block, and its entries those of the live folder.
    if (const auto sought = m_seekers.find(d); sought != m_seekers.end() && sought->second.firstBlock == 0 &&
                                               sought->second.parent == p && live && EntriesMatchTheirInodes(data))
        sought->second.firstBlock = block;
    if (isWalked(d) || !InodeMapsFirstBlock(d, block))
        return;
    // A live folder no walk listed: the blocks its map gives are its own,
    // none of a sought folder's.
    if (!m_seekers.empty() && m_mappedFolders.size() < limits::kMaxFatLostFolders)
        m_mappedFolders.push_back(d);
    if (!deep)
        return;
    // An empty third entry ends a linear folder's first block; in a hashed
    // folder's it is the index root, and the entries lie in the leaves.
    const bool thirdEmpty = bytes::le32(data + 24) == 0;
    const bool hashed = thirdEmpty && ext::IsDxRootBlock(data, m_volume.blockBytes());
    if ((thirdEmpty && !hashed) || !DirectoryHasNewEntries(d, block, hashed))
        return;
    // Reported after the scan, when every found folder is known and its
    // name may have turned up in its parent's first block.
    if (LostDirList.size() < limits::kMaxFatLostFolders)
        LostDirList.push_back({d, p, block});
}

void LinuxFileSys::KeepFolderNames(const std::uint8_t* data, std::uint32_t inode)
{
    std::vector<ext::DirEntry> entries;
    ext::ParseDirectoryEntries(data, m_volume.blockBytes(), 24, m_volume.inodeCount(), entries);
    for (ext::DirEntry& entry : entries) {
        if (m_foundNames.size() >= limits::kMaxFatLostFolders)
            return;
        if (entry.fileType != ext::kDirEntryDirectory && entry.fileType != 0)
            continue;
        m_foundNames.emplace((std::uint64_t{inode} << 32) | entry.inode, std::move(entry.name));
    }
}

QString LinuxFileSys::FoundFolderName(const LostDir& dir, bool underRoot) const
{
    const auto named = m_foundNames.find((std::uint64_t{dir.parent} << 32) | dir.inode);
    if (named != m_foundNames.end())
        return ext::DecodeEntryName(named->second);
    if (underRoot)
        return QString::number(dir.inode);
    return trEngine("Folder") + QLatin1Char(' ') + QString::number(dir.block);
}

void LinuxFileSys::ReportFoundFolder(std::uint32_t inode, std::uint32_t parent, std::uint64_t block,
                                     const QString& name, bool partlyUnreadable)
{
    FoundEntryRecord record;
    record.id = inode;
    record.parentId = parent;
    record.startLocation = block;
    record.attributes = kAttrFolder;
    record.fsCode = kEntryExt;
    if (partlyUnreadable)
        record.flags |= kEntryPartlyUnreadable;
    m_walkedInodes.insert(inode);
    WalkedDirList.push_back({block, inode});
    ReportListed(record, name);
}

bool LinuxFileSys::DirectoryHasNewEntries(std::uint32_t inode, std::uint64_t block, bool hashed)
{
    ext::DirListing entries;
    if (hashed) {
        const std::optional<ext::Inode> image = m_volume.LoadInode(inode, &m_inodeCache);
        if (!image)
            return false;
        ReadDirectoryEntries(*image, entries);
    } else {
        if (!ReadDirBlock(block))
            return false;
        ext::ParseDirectoryEntries(m_block.data(), m_block.size(), 24, m_volume.inodeCount(), entries);
    }
    const std::uint64_t volumeBytes = m_volume.source().sectorCount * 512;
    ext::Inode child;
    for (const ext::DirListing::Entry& entry : entries.entries) {
        if (!m_volume.ReadInode(entry.inode, child, &m_inodeCache))
            continue;
        const bool folder = entry.fileType == ext::kDirEntryDirectory || (entry.fileType == 0 && child.isDirectory());
        if (folder ? !isWalked(entry.inode) : child.size() < volumeBytes)
            return true;
    }
    return false;
}

bool LinuxFileSys::InodeMapsFirstBlock(std::uint32_t inode, std::uint64_t block)
{
    const std::optional<ext::Inode> image = m_volume.LoadInode(inode, &m_inodeCache);
    if (!image || image->hasInlineData())
        return false;
    const ExtFileMap map = m_volume.BuildRunList(*image);
    if (map.kind != ExtFileMap::Kind::Runs || map.runs.empty())
        return false;
    const ExtBlockRun* first = &map.runs.front();
    for (const ExtBlockRun& run : map.runs)
        if (run.logicalBlock < first->logicalBlock)
            first = &run;
    return first->startBlock == block;
}

ext::DirListing LinuxFileSys::ReadFoundDirectory(std::uint32_t inode, std::uint64_t block, bool* lost)
{
    *lost = false;
    bool inodeUnreadable = false;
    const std::optional<ext::Inode> image = m_volume.LoadInode(inode, &m_inodeCache, &inodeUnreadable);
    if (image && !image->hasInlineData()) {
        const ExtFileMap map = m_volume.BuildRunList(*image);
        if (map.kind == ExtFileMap::Kind::Runs && !map.runs.empty()) {
            const ExtBlockRun* first = &map.runs.front();
            for (const ExtBlockRun& run : map.runs)
                if (run.logicalBlock < first->logicalBlock)
                    first = &run;
            // The inode maps other blocks now: the folder keeps none of them.
            if (first->startBlock != block)
                return {};
            ext::DirListing entries;
            ReadDirectoryEntries(*image, entries, lost);
            return entries;
        }
        // The map's first node or indirect block could not be read.
        *lost = map.unreadable;
    }
    // The inode no longer maps the folder, or cannot be read: the block the
    // scan found is all there is of it.
    *lost = *lost || inodeUnreadable;
    const std::uint64_t failedBefore = m_unreadableDirBlocks;
    ExtRunList runs{ExtBlockRun{}};
    runs.front().startBlock = block;
    runs.front().blockCount = 1;
    ext::DirListing entries;
    ReadLinearDirectory(runs, entries);
    *lost = *lost || m_unreadableDirBlocks != failedBefore;
    return entries;
}

bool LinuxFileSys::EntriesMatchTheirInodes(const std::uint8_t* data)
{
    std::vector<ext::DirEntry> entries;
    ext::ParseDirectoryEntries(data, m_volume.blockBytes(), 24, m_volume.inodeCount(), entries);
    ext::Inode inode;
    for (const ext::DirEntry& entry : entries) {
        // An inode that cannot be read has no say.
        if (!m_volume.LoadInode(entry.inode, inode, &m_inodeCache))
            continue;
        if (inode.linksCount() == 0 || inode.dtime() != 0)
            return false;
        if (entry.fileType != 0 && (entry.fileType == ext::kDirEntryDirectory) != inode.isDirectory())
            return false;
    }
    return true;
}

std::uint32_t LinuxFileSys::LostFoldersId()
{
    // A fresh id: 1 is the result root's.
    if (m_lostFoldersId == 0) {
        m_lostFoldersId = NextEntryId++;
        FoundEntryRecord lost;
        lost.id = m_lostFoldersId;
        lost.parentId = ReservedFolderId::kRootFat;
        lost.startLocation = m_lostFoldersId;
        lost.attributes = kAttrFolder;
        lost.fsCode = kEntryExt;
        ReportListed(lost, trEngine("Lost Folders"));
    }
    return m_lostFoldersId;
}

void LinuxFileSys::AddLostFolders()
{
    std::unordered_set<std::uint32_t> listed;
    for (const LostDir& dir : LostDirList)
        listed.insert(dir.inode);
    // First round: a folder inside another found one is reached from it,
    // and named there by its entry. Second round: the folders whose entry
    // there could not be read.
    for (int round = 0; round < 2 && !StopRequested(); ++round) {
        for (const LostDir& dir : LostDirList) {
            if (StopRequested())
                break;
            if (isWalked(dir.inode) || (round == 0 && dir.parent != dir.inode && listed.count(dir.parent)))
                continue;
            std::uint32_t parent = dir.parent;
            if (!isWalked(parent))
                parent = LostFoldersId();
            // Read before the folder is reported, so that a folder whose blocks
            // (or map, or inode) could not all be read is flagged.
            bool lost = false;
            ext::DirListing entries = ReadFoundDirectory(dir.inode, dir.block, &lost);
            ReportFoundFolder(dir.inode, parent, dir.block, FoundFolderName(dir, parent == 2), lost);
            WalkEntries(dir.inode, std::move(entries));
        }
    }
}

void LinuxFileSys::CollectForeignSectors(const std::uint8_t* data, std::uint32_t bytes, std::uint64_t firstSector)
{
    ScanState& scan = GlobalAppInstance().scan;
    const std::uint32_t spb = m_volume.sectorsPerBlock();
    for (std::uint32_t k = 0; k < spb && std::size_t{k} * 512 + 512 <= bytes;) {
        const std::uint8_t* p = data + std::size_t{k} * 512;
        if (foreign_fat::IsDotSector(p)) {
            scan.SignatureSearchSuspended = 0;
            const std::uint32_t own = fat::EntryFirstCluster(p);
            const std::uint32_t parent = fat::EntryFirstCluster(p + 32);
            const std::uint64_t volumeSectors = m_volume.source().sectorCount;
            if (own <= volumeSectors && parent <= volumeSectors && m_fatFolders.size() < limits::kMaxFatLostFolders)
                m_fatFolders.push_back({parent, firstSector + k, own, false});
            ++k;
            continue;
        }
        if (!foreign_ntfs::LooksLikeFileRecord(p)) {
            ++k;
            continue;
        }
        scan.SignatureSearchSuspended = 0;
        std::array<std::uint8_t, ntfs::kRecordSize> record{};
        const std::size_t have = std::min<std::size_t>(ntfs::kRecordSize, bytes - std::size_t{k} * 512);
        std::memcpy(record.data(), p, have);
        if (NtfsRecordTable.size() >= limits::kMaxForeignNtfsRecords) {
            k += 2;
            continue;
        }
        const std::uint64_t sector = firstSector + k;
        const bool taken = foreign_ntfs::CollectRecord(
            sector, record.data(), NtfsRecordTable, [&](std::uint32_t own, std::uint32_t parent) {
                if (!m_ntfsFolderRecords.insert(own).second)
                    return false;
                m_ntfsFolders.push_back({parent, sector, own});
                return true;
            });
        k += taken ? 2 : 1;
    }
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());
}

void LinuxFileSys::reportForeign(FoundEntryRecord& record, const QString& name)
{
    // The shared listers leave the top folders' parent 0; on ext the
    // result root has its own id, which the saver's walk looks for.
    if (record.parentId == 0)
        record.parentId = ReservedFolderId::kRootFat;
    ReportListed(record, name);
}

void LinuxFileSys::AddFatFolders()
{
    if (m_fatFolders.empty())
        return;
    foreign_fat::Context context;
    context.read = [this](std::uint64_t sector, std::uint32_t count, std::uint8_t* buffer) {
        return m_volume.ReadSectors(sector, count, buffer);
    };
    context.report = [this](FoundEntryRecord& r, const QString& name) { reportForeign(r, name); };
    context.stop = [] { return StopRequested(); };
    context.rootName = trEngine("FAT Folders");
    context.folderWord = trEngine("Folder");
    context.volumeSectorCount = m_volume.source().sectorCount;
    foreign_fat::Lister lister(context, NextEntryId);
    lister.List(m_fatFolders);
    FatSectorsPerCluster = lister.sectorsPerCluster;
}

void LinuxFileSys::RestoreNtfsRecords(std::vector<NtfsRecordLocation> table)
{
    NtfsRecordTable = std::move(table);
    NtfsRecordCount = static_cast<std::uint32_t>(NtfsRecordTable.size());
    if (NtfsRecordTable.empty()) {
        setNtfsSectorsPerCluster(0);
        return;
    }
    const auto read = [this](std::uint64_t sector, std::uint8_t* record) {
        return m_volume.ReadSectors(sector, 2, record);
    };
    setNtfsSectorsPerCluster(
        foreign_ntfs::VoteSectorsPerCluster(NtfsRecordTable, m_volume.source().sectorCount, read));
}

void LinuxFileSys::AddNtfsFolders()
{
    if (NtfsRecordTable.empty())
        return;
    const std::uint64_t volumeSectors = m_volume.source().sectorCount;
    const auto read = [this](std::uint64_t sector, std::uint8_t* record) {
        return m_volume.ReadSectors(sector, 2, record);
    };
    // Votes count for this scan only.
    setNtfsSectorsPerCluster(foreign_ntfs::VoteSectorsPerCluster(NtfsRecordTable, volumeSectors, read));
    if (StopRequested())
        return;
    foreign_ntfs::Listing listing;
    listing.read = read;
    listing.report = [this](FoundEntryRecord& r, const QString& name) { reportForeign(r, name); };
    listing.rootName = trEngine("NTFS Folders");
    listing.folderWord = trEngine("Folder");
    listing.volumeSectorCount = volumeSectors;
    listing.source = ntfsReaderSource();
    foreign_ntfs::ListRecords(NtfsRecordTable, m_ntfsFolders, NextEntryId, listing);
}
