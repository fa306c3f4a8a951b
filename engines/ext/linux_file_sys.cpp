#include "engines/ext/linux_file_sys.h"

#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"
#include "engines/common/unit_walk.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace {

// A folder's blocks are read in requests of up to this many bytes.
constexpr std::uint64_t kDirectoryReadBytes = 256 * 1024;

// Offsets in a saved scan's header (the ext form).
constexpr int kHdrDrive = saved_header::kDrive;
constexpr int kHdrFatSpc = 17;
constexpr int kHdrFatTimeVariant = 18;
constexpr int kHdrNtfsRecordCount = 52;
constexpr int kHdrImageSource = 63;
constexpr int kHdrVolumeStart = 64;
constexpr int kHdrVolumeEnd = 72;
constexpr int kHdrVolumeSectors = 80;
constexpr int kHdrSourcePath = saved_header::kSourcePath;
constexpr int kHdrSectorsPerBlock = 982;
constexpr int kHdrFoundSuperblock = 1004;
constexpr int kHeaderMinBytes = 1015;

} // namespace

LinuxFileSys::LinuxFileSys()
{
    Init();
}

LinuxFileSys::~LinuxFileSys()
{
    Reset();
}

void LinuxFileSys::Reset()
{
    ClearScanState();
    WalkedDirList.shrink_to_fit();
    m_block.clear();
    m_block.shrink_to_fit();
    m_runBytes.clear();
    m_runBytes.shrink_to_fit();
}

void LinuxFileSys::Init()
{
    ClearScanState();
    DriveNumber = 0;
    ImageSource = 0;
    FatSectorsPerCluster = 0;
    FatTimeVariant = 0;
    NtfsRecordCount = 0;
    NtfsSectorsPerCluster = 0;
    SourceName.clear();
    ScanState& scan = GlobalAppInstance().scan;
    scan.LostFolderId = 0;
    scan.LostFolderCreated = 0;
    scan.SignatureSearchSuspended = 0;
    ClearFoundCounters();
}

void LinuxFileSys::ClearScanState()
{
    NtfsRecordTable.clear();
    m_ntfsReader.reset();
    WalkedDirList.clear();
    m_walkedInodes.clear();
    m_linkedInodes.clear();
    LostDirList.clear();
    m_foundNames.clear();
    m_rootWalked = false;
    m_seekers.clear();
    m_entryBlocks.clear();
    m_mappedFolders.clear();
    m_reached.clear();
    m_lostFoldersId = 0;
    m_blockPass = BlockPass::Deep;
    m_ntfsFolders.clear();
    m_fatFolders.clear();
    m_ntfsFolderRecords.clear();
    NextEntryId = 0;
    m_directoryBlocksRead = 0;
    m_unreadableDirBlocks = 0;
    m_lastMapUnreadable = false;
    m_lastMapIncomplete = false;
    m_lastMapFirstBlock = 0;
    m_lastMapBlocks = 0;
    m_inodeCache = {};
    m_runBlockCount = 0;
    m_runHeld = false;
}

void LinuxFileSys::AttachSource(bool imageSource)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node)
        return;
    if (!m_volume.AttachNode(*node, imageSource))
        return;
    DriveNumber = m_volume.source().driveNumber;
    ImageSource = imageSource ? 1 : 0;
    if (!node->imagePath.isEmpty())
        SourceName = node->imagePath.left(255);
}

bool LinuxFileSys::OpenVolume()
{
    ExtSearchHooks hooks;
    hooks.begin = [this](std::uint64_t steps) {
        Q_EMIT SetMaxProgressValue(static_cast<ulong>(steps));
        Q_EMIT ProcessInfo(trEngine("Searching critical information..."));
        GlobalAppInstance().scan.ProgressPosition = 0;
    };
    hooks.reading = [this](std::uint64_t sectorOffset, std::uint64_t volumeSectors) {
        Q_EMIT ProcessInfo(trEngine("Reading sector") + u' ' + QString::number(sectorOffset) + u' ' + trEngine("of") +
                           u' ' + QString::number(volumeSectors));
    };
    hooks.advance = [this] {
        ScanState& scan = GlobalAppInstance().scan;
        Q_EMIT SetProgressValue(static_cast<ulong>(++scan.ProgressPosition));
    };
    if (!m_volume.ReadExtSuperblock(hooks))
        return false;
    m_volume.ComputeGeometry();
    if (m_volume.ReadGroupDescriptors() == 0)
        return false;
    m_reached.assign(m_volume.inodeCount() / 64 + 1, 0);
    // A source cut short: the volume's missing end is unreadable, and the
    // files whose data lie there say so (their maps may name blocks past
    // the source's end).
    m_volume.MapPastSourceEnd(NoteSourceEndsEarly(
        m_volume, m_volume.source().startSector + m_volume.blockCount() * m_volume.sectorsPerBlock()));
    return true;
}

void LinuxFileSys::QuickScan()
{
    ClearScanState();
    if (!OpenVolume() || StopRequested())
        return;
    BeginWalkProgress();
    m_rootWalked = WalkDirectory(2);
    if (StopRequested())
        return;
    if (!m_rootWalked)
        BlockScan();
    else if (!m_seekers.empty())
        BlockScan(BlockPass::FolderSearch);   // the blocks of folders the walk could not read whole
    else
        EndPassProgress();
    ReportFlaggedRootIfNothingListed();
}

void LinuxFileSys::DeepScan()
{
    ClearScanState();
    if (!OpenVolume() || StopRequested())
        return;
    // The named tree first, as the quick scan lists it; the block scan then
    // adds only what that walk did not reach. Each takes half the figure.
    BeginPhasePart(0, 2);
    BeginWalkProgress();
    m_rootWalked = WalkDirectory(2);
    if (StopRequested())
        return;
    if (m_rootWalked)
        EndPassProgress();
    BeginPhasePart(1, 2);
    BlockScan();
    ReportFlaggedRootIfNothingListed();
}

void LinuxFileSys::BeginWalkProgress()
{
    // Each inode in use that a name leads to is met once, and the root
    // stands for itself: a figure that reaches its maximum as the walk ends
    // on a sound volume. Hard links and a wrong count are held below it.
    const std::uint64_t named = ext::NamedInodesInUse(m_volume.superblockFields());
    m_progressMax = std::clamp<std::uint64_t>(named + 1, 2, UINT32_MAX);
    m_progressDone = 1;
    m_linkedInodes.clear();
}

void LinuxFileSys::EndPassProgress()
{
    GlobalAppInstance().scan.ProgressPosition = static_cast<std::uint32_t>(m_progressMax);
    Q_EMIT SetProgressValue(static_cast<ulong>(m_progressMax));
}

void LinuxFileSys::ReportRootFirst()
{
    if (GlobalAppInstance().scan.FoundEntryCount.load() != 0)
        return;
    Q_EMIT SetMaxProgressValue(static_cast<ulong>(m_progressMax));
    ReportRootIfFirstKeepingProgress();
}

void LinuxFileSys::ReportListed(FoundEntryRecord& record, const QString& name)
{
    ReportRootFirst();
    // ReportEntry shows the position after its own step.
    const std::uint64_t figure = std::clamp<std::uint64_t>(m_progressDone, 1, m_progressMax - 1);
    GlobalAppInstance().scan.ProgressPosition = static_cast<std::uint32_t>(figure - 1);
    ReportEntry(record, name, static_cast<ulong>(m_progressMax));
}

void LinuxFileSys::MarkRootUnreadable()
{
    FlagRootPartlyUnreadable();
}

// ---- the walk -----------------------------------------------------------------------

bool LinuxFileSys::ReadDirBlock(std::uint64_t block, const ExtBlockRun* run)
{
    const std::size_t blockBytes = m_volume.blockBytes();
    // Every path below fills the whole block or reports it unread (and of
    // an unread block only the sectors m_blockBad gives as read are
    // parsed), so the buffer is not cleared first.
    m_block.resize(blockBytes);
    ++m_directoryBlocksRead;
    const std::uint64_t volumeBlocks = m_volume.volumeBlocks();
    const std::uint32_t spb = m_volume.sectorsPerBlock();
    m_blockBad.clear();
    if (block >= volumeBlocks) {
        // Past a source that ends before the volume: unreadable (the range
        // is recorded already), not out of bounds; the sectors of the block
        // the source ends in are read.
        if (m_volume.mapsPastSourceEnd() && block < m_volume.blockCount()) {
            ++m_unreadableDirBlocks;
            if (block * spb < m_volume.source().sectorCount)
                (void)m_volume.ReadVolumeRetrying(block * spb, spb, m_block.data(), m_blockBad);
        }
        return false;
    }
    if (run && run->blockCount > 1 && block >= run->startBlock && block - run->startBlock < run->blockCount) {
        if (m_runBlockCount == 0 || block < m_runFirstBlock || block - m_runFirstBlock >= m_runBlockCount) {
            // The run is read in windows of kDirectoryReadBlocks (aligned to
            // its start), each in one request without retries. A window that
            // cannot be read whole is remembered as such and not asked for
            // again: its blocks are read one by one below, so that only the
            // sectors that fail are recorded.
            const std::uint64_t window = std::max<std::uint64_t>(1, kDirectoryReadBytes / blockBytes);
            const std::uint64_t first = run->startBlock + (block - run->startBlock) / window * window;
            const std::uint64_t end =
                std::min<std::uint64_t>({first + window, run->startBlock + run->blockCount, volumeBlocks});
            m_runBytes.resize(static_cast<std::size_t>((end - first) * blockBytes));
            m_runFirstBlock = first;
            m_runBlockCount = end - first;
            // A window that fails is not recorded: its blocks are, below.
            m_runHeld = end - first > 1 &&
                        m_volume.TryReadSourceSectors(m_volume.source().startSector + first * spb, m_runBytes.data(),
                                                      static_cast<std::uint32_t>((end - first) * spb));
        }
        if (m_runHeld) {
            std::memcpy(m_block.data(), m_runBytes.data() + (block - m_runFirstBlock) * blockBytes, blockBytes);
            return true;
        }
    }
    // Retried sector by sector: only the sectors that fail go to the scan's
    // record (and m_blockBad says which they are).
    if (m_volume.ReadVolumeRetrying(block * spb, spb, m_block.data(), m_blockBad) == 0) {
        m_blockBad.clear();
        return true;
    }
    ++m_unreadableDirBlocks;
    return false;
}

void LinuxFileSys::ReadLinearDirectory(const ExtRunList& runs, ext::DirListing& out)
{
    bool wantFirst = true;
    std::uint32_t read = 0;
    for (const ExtBlockRun& run : runs) {
        for (std::uint32_t i = 0; i < run.blockCount; ++i) {
            if (StopRequested() || read++ >= limits::kMaxExtDirectoryBlocks)
                return;
            if (run.unwritten) {
                if (wantFirst)
                    break;
                continue;
            }
            if (!ReadDirBlock(run.startBlock + i, &run)) {
                // The entries of its unreadable sectors are lost; the
                // folder's other blocks are still its own (its inode maps
                // them), first block or not.
                if (BlockPartlyRead()) {
                    std::size_t from = 0;
                    if (wantFirst && !m_blockBad[0]) {
                        const std::optional<std::size_t> after = ext::LinearEntriesStart(m_block.data(), m_block.size());
                        if (!after)
                            break;
                        from = *after;
                    }
                    ext::ParseDirectoryEntriesAround(m_block.data(), m_block.size(), from, m_blockBad,
                                                     m_volume.inodeCount(), out);
                }
                wantFirst = false;
                continue;
            }
            std::size_t start = 0;
            if (wantFirst) {
                // The folder's first block holds "." and ".."; without them
                // the run is not taken as this folder's.
                const std::optional<std::size_t> after = ext::LinearEntriesStart(m_block.data(), m_block.size());
                if (!after)
                    break;
                wantFirst = false;
                start = *after;
            }
            ext::ParseDirectoryEntries(m_block.data(), m_block.size(), start, m_volume.inodeCount(), out);
        }
    }
}

bool LinuxFileSys::BlockPartlyRead() const
{
    return std::find(m_blockBad.begin(), m_blockBad.end(), 0) != m_blockBad.end();
}

void LinuxFileSys::ReadDirectoryLeafBlock(std::uint64_t block, ext::DirListing& out, const ExtBlockRun* run)
{
    if (!ReadDirBlock(block, run)) {
        // The entries of the sectors that were read.
        if (BlockPartlyRead() && (m_blockBad[0] || !ext::BeginsWithDotEntry(m_block.data(), m_block.size())))
            ext::ParseDirectoryEntriesAround(m_block.data(), m_block.size(), 0, m_blockBad, m_volume.inodeCount(), out);
        return;
    }
    if (ext::BeginsWithDotEntry(m_block.data(), m_block.size()))
        return;
    ext::ParseDirectoryEntries(m_block.data(), m_block.size(), 0, m_volume.inodeCount(), out);
}

bool LinuxFileSys::ReadIndexedDirectory(const ExtRunList& runs, ext::DirListing& out)
{
    const ExtBlockRun* first = nullptr;
    for (const ExtBlockRun& run : runs)
        if (run.logicalBlock == 0 && run.blockCount > 0 && !run.unwritten)
            first = &run;
    if (!first || !ReadDirBlock(first->startBlock, first))
        return false;
    const std::uint64_t rootBlock = first->startBlock;
    const std::optional<ext::DxRoot> root = ext::ParseDxRoot(m_block.data(), m_block.size());
    if (!root || root->blocks.empty())
        return false;

    std::unordered_set<std::uint64_t> done{rootBlock};
    std::uint32_t read = 0;
    auto leaf = [&](std::uint64_t block, const ExtBlockRun& run) {
        if (!done.insert(block).second)
            return true;
        if (StopRequested() || read++ >= limits::kMaxExtDirectoryBlocks)
            return false;
        ReadDirectoryLeafBlock(block, out, &run);
        return true;
    };
    if (root->indirectLevels == 0) {
        // The leaves in the index's order first.
        for (std::size_t i = 1; i < root->blocks.size(); ++i) {
            const std::uint64_t logical = root->blocks[i];
            for (const ExtBlockRun& run : runs) {
                if (run.unwritten || logical < run.logicalBlock || logical - run.logicalBlock >= run.blockCount)
                    continue;
                if (!leaf(run.startBlock + (logical - run.logicalBlock), run))
                    return true;
                break;
            }
        }
    }
    // Then every block not read yet (index blocks hold no live entry).
    for (const ExtBlockRun& run : runs) {
        if (run.unwritten)
            continue;
        for (std::uint32_t i = 0; i < run.blockCount; ++i)
            if (!leaf(run.startBlock + i, run))
                return true;
    }
    return true;
}

void LinuxFileSys::ReadDirectoryEntries(const ext::Inode& inode, ext::DirListing& out, bool* unreadable)
{
    const std::uint64_t failedBefore = m_unreadableDirBlocks;
    out.clear();
    readDirectoryEntries(inode, out);
    if (unreadable)
        *unreadable = m_unreadableDirBlocks != failedBefore || m_lastMapUnreadable;
}

void LinuxFileSys::readDirectoryEntries(const ext::Inode& inode, ext::DirListing& entries)
{
    m_lastMapUnreadable = false;
    m_lastMapIncomplete = false;
    m_lastMapFirstBlock = 0;
    m_lastMapBlocks = 0;
    // Blocks read together serve only the folder they were read for.
    m_runBlockCount = 0;
    if (inode.hasInlineData()) {
        std::optional<QByteArray> data = ext::InlineData(inode);
        if (!data)
            data = QByteArray(reinterpret_cast<const char*>(inode.blockArea()),
                              static_cast<qsizetype>(ext::kInodeBlockBytes));
        ext::ParseInlineDirectory(*data, m_volume.inodeCount(), entries);
        return;
    }
    ExtFileMap map = m_volume.BuildRunList(inode);
    m_lastMapUnreadable = map.unreadable;
    m_lastMapIncomplete = map.incomplete;
    m_lastMapBlocks = map.blockTotal;
    for (const ExtBlockRun& run : map.runs)
        if (run.logicalBlock == 0 && run.blockCount != 0 && !run.unwritten)
            m_lastMapFirstBlock = run.startBlock;
    if (map.kind != ExtFileMap::Kind::Runs || map.blockTotal == 0)
        return;
    std::stable_sort(map.runs.begin(), map.runs.end(),
                     [](const ExtBlockRun& a, const ExtBlockRun& b) { return a.logicalBlock < b.logicalBlock; });
    if (m_lastMapFirstBlock == 0 && (map.unreadable || map.incomplete)) {
        // The part of the map that was lost held the first block (which the
        // search for the folder's blocks looks for): the blocks it still
        // gives hold entries only.
        std::uint32_t read = 0;
        for (const ExtBlockRun& run : map.runs) {
            for (std::uint32_t i = 0; i < run.blockCount && !run.unwritten; ++i) {
                if (StopRequested() || read++ >= limits::kMaxExtDirectoryBlocks)
                    return;
                ReadDirectoryLeafBlock(run.startBlock + i, entries, &run);
            }
        }
        return;
    }
    // A hashed folder whose index cannot be read is read as a linear one:
    // its leaves are ordinary directory blocks.
    if (!(inode.flags() & ext::kFlagIndex) || !ReadIndexedDirectory(map.runs, entries))
        ReadLinearDirectory(map.runs, entries);
}

std::uint64_t LinuxFileSys::StartLocation(const ext::Inode& inode)
{
    if (inode.hasInlineData())
        return 0;
    if (!inode.hasExtentRoot())
        return (inode.flags() & ext::kFlagExtents) ? 0 : inode.block(0);
    std::uint16_t depth = 0;
    std::optional<ext::ExtentEntry> first = ext::FirstExtentEntry(inode.blockArea(), ext::kInodeBlockBytes, &depth);
    if (!first)
        return 0;
    if (depth == 0)
        return first->block;   // most inodes: the extent lies in the inode
    // Down the first index entries, one node per level; a node found after
    // the format's depth of levels is not taken.
    std::vector<std::uint8_t> buffer(m_volume.blockBytes());
    for (std::uint32_t level = 0; level <= limits::kMaxExtExtentDepth; ++level) {
        const std::uint64_t child = first->block;
        if (child >= m_volume.volumeBlocks())
            return 0;
        // Retried sector by sector: only the sectors that fail are recorded.
        if (m_volume.ReadVolumeRetrying(child * m_volume.sectorsPerBlock(), m_volume.sectorsPerBlock(), buffer.data()) != 0)
            return 0;
        first = ext::FirstExtentEntry(buffer.data(), buffer.size(), &depth);
        if (!first)
            return 0;
        if (depth == 0 && level < limits::kMaxExtExtentDepth)
            return first->block;
    }
    return 0;
}

bool LinuxFileSys::WalkDirectory(std::uint32_t inode)
{
    if (m_volume.blockBytes() == 0)
        return false;
    bool unreadable = false;
    ext::Inode top;
    if (!m_volume.LoadInode(inode, top, nullptr, &unreadable)) {
        if (unreadable && inode == kRootInode) {
            // Its blocks may still be found on the volume.
            NoteSeekingFolder(kRootInode, kRootInode);
            MarkRootUnreadable();
        }
        return false;
    }
    ext::DirListing entries;
    ReadDirectoryEntries(top, entries, &unreadable);
    if (inode == kRootInode && (m_lastMapUnreadable || m_lastMapIncomplete))
        NoteSeekingFolder(kRootInode, kRootInode, &top);
    if (unreadable && inode == kRootInode)
        MarkRootUnreadable();
    return WalkEntries(inode, std::move(entries));
}

bool LinuxFileSys::WalkEntries(std::uint32_t inode, ext::DirListing entries)
{
    // The tree is walked a level at a time, and the entries of all the
    // folders of one level are met in inode order: the inode tables are
    // read front to back about once per level, whatever order the folders
    // list their entries in (the files of folders written in turns lie far
    // apart in the tables, each folder's spread over all of them). A
    // folder's entries are read when it is met, before it is reported, and
    // walked with the next level.
    struct Folder {
        std::uint32_t inode = 0;
        ext::DirListing entries;
    };
    struct Met {
        std::uint32_t inode = 0;
        std::uint32_t folder = 0;   // in the level
        std::uint32_t entry = 0;    // in the folder's listing
    };
    m_walkedInodes.insert(inode);
    MarkReached(inode);
    std::vector<Folder> level;
    level.push_back({inode, std::move(entries)});
    std::vector<Folder> nextLevel;
    std::vector<Met> order;
    std::vector<std::uint32_t> wanted;
    const std::uint64_t volumeBytes = m_volume.source().sectorCount * 512;
    // A cut source holds less than the file system: its own size counts.
    const std::uint64_t fileSystemBytes = m_volume.blockCount() * m_volume.blockBytes();
    bool reported = false;
    // Filled again for every entry: the child's inode, its name, and the
    // listing of a folder read before it is reported.
    ext::Inode child;
    QString name;
    ext::DirListing read;
    for (std::size_t depth = 1; !level.empty() && !StopRequested(); ++depth) {
        order.clear();
        for (std::size_t f = 0; f < level.size(); ++f)
            for (std::size_t e = 0; e < level[f].entries.size(); ++e)
                order.push_back({level[f].entries.entries[e].inode, static_cast<std::uint32_t>(f),
                                 static_cast<std::uint32_t>(e)});
        std::sort(order.begin(), order.end(), [](const Met& a, const Met& b) {
            return std::tie(a.inode, a.folder, a.entry) < std::tie(b.inode, b.folder, b.entry);
        });
        wanted.resize(order.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            wanted[k] = order[k].inode;
        const bool descendLevel = depth <= limits::kMaxExtWalkDepth;
        for (std::size_t k = 0; k < order.size() && !StopRequested(); ++k) {
            const Folder& frame = level[order[k].folder];
            const ext::DirListing::Entry entry = frame.entries.entries[order[k].entry];
            const char* entryName = frame.entries.name(entry);
            const std::uint32_t parent = frame.inode;
            MarkReached(entry.inode);
            bool inodeUnreadable = false;
            m_inodeCache.ahead = std::span<const std::uint32_t>(wanted).subspan(k + 1);
            if (!m_volume.ReadInode(entry.inode, child, &m_inodeCache, &inodeUnreadable)) {
                // Met all the same (an empty file, a short symbolic link, a
                // device), unless it is a folder walked already.
                const bool walked = m_walkedInodes.count(entry.inode) != 0;
                if (!walked)
                    ++m_progressDone;
                if (inodeUnreadable && !walked) {
                    // Its name is known, its inode is not: listed, flagged,
                    // with nothing to read back.
                    FoundEntryRecord record;
                    record.id = entry.inode;
                    record.parentId = parent;
                    record.fsCode = kEntryExt;
                    record.flags |= kEntryPartlyUnreadable;
                    const bool folder = entry.fileType == ext::kDirEntryDirectory;
                    record.attributes = folder ? kAttrFolder : kAttrFile;
                    if (folder) {
                        m_walkedInodes.insert(entry.inode);
                        NoteSeekingFolder(entry.inode, parent);
                    }
                    ext::DecodeEntryNameInto(entryName, entry.nameLength, name);
                    ReportListed(record, name);
                    reported = true;
                }
                continue;
            }
            FoundEntryRecord record;
            record.id = entry.inode;
            record.parentId = parent;
            record.size = child.size();
            record.modifyTime = child.mtime();
            record.createTime = child.ctime();
            record.fsCode = kEntryExt;
            record.startLocation = StartLocation(child);
            const bool folder = entry.fileType == ext::kDirEntryDirectory ||
                                (entry.fileType == 0 && child.isDirectory());
            if (folder) {
                record.attributes = kAttrFolder;
                record.size = 0;
                if (!m_walkedInodes.insert(entry.inode).second)
                    continue;   // met before: reported and walked once
                WalkedDirList.push_back({record.startLocation, entry.inode});
                if (entry.inode == 2)
                    continue;
                ++m_progressDone;
            } else {
                record.attributes = kAttrFile;
                // A file's other names are no new work.
                if (child.linksCount() < 2 || m_linkedInodes.insert(entry.inode).second)
                    ++m_progressDone;
                if (record.size >= volumeBytes && record.size >= fileSystemBytes)
                    continue;
                // A node or indirect block of its map could not be read: part
                // of its data cannot be located.
                if (MapUnreadable(child))
                    record.flags |= kEntryPartlyUnreadable;
            }
            // A folder's entries are read before it is reported, so that one
            // whose entries could not all be read is flagged.
            const bool descend = folder && descendLevel;
            if (descend) {
                bool lost = false;
                ReadDirectoryEntries(child, read, &lost);
                if (lost)
                    record.flags |= kEntryPartlyUnreadable;
                // Blocks its map no longer gives are looked for on the volume.
                if (m_lastMapUnreadable || m_lastMapIncomplete)
                    NoteSeekingFolder(entry.inode, parent, &child);
            }
            ext::DecodeEntryNameInto(entryName, entry.nameLength, name);
            ReportListed(record, name);
            reported = true;
            if (descend && !read.empty())
                nextLevel.push_back({entry.inode, std::exchange(read, {})});
        }
        m_inodeCache.ahead = {};
        level.swap(nextLevel);
        nextLevel.clear();
    }
    m_inodeCache.ahead = {};
    return reported;
}

bool LinuxFileSys::MapUnreadable(const ext::Inode& inode)
{
    if (inode.hasInlineData())
        return false;
    if (inode.hasExtentRoot()) {
        // A tree of depth 0 lies whole in the inode.
        std::uint16_t depth = 0;
        if (!ext::FirstExtentEntry(inode.blockArea(), ext::kInodeBlockBytes, &depth) || depth == 0)
            return false;
    } else if (inode.block(12) == 0 && inode.block(13) == 0 && inode.block(14) == 0) {
        return false;   // direct blocks only
    }
    return m_volume.BuildRunList(inode).unreadable;
}

// ---- reading found files ----------------------------------------------------------------

bool LinuxFileSys::SizeUnknown(const FoundEntryRecord& entry, bool parentDeleted)
{
    // Listed flagged at no size: the inode could not be read when it was
    // listed. The size stays unknown unless the inode now says 0.
    if (!(entry.flags & kEntryPartlyUnreadable) || entry.size != 0 || entry.isDeleted() || parentDeleted ||
        (entry.flags & kEntryCarved) || entry.originRef != 0 || entry.id == 0)
        return false;
    const std::optional<ext::Inode> inode = m_volume.LoadInode(static_cast<std::uint32_t>(entry.id));
    return !inode || inode->size() != 0;
}

FileUnits LinuxFileSys::GetFileUnits(FoundEntryRecord& entry, bool parentDeleted)
{
    FileUnits out;
    const std::uint32_t sectorsPerBlock = m_volume.sectorsPerBlock();
    if (sectorsPerBlock == 0) {
        out.kind = FileUnits::Kind::NotOpen;
        return out;
    }
    out.kind = FileUnits::Kind::Units;
    out.sectorsPerUnit = sectorsPerBlock;
    out.sectorBase = m_volume.source().startSector;
    out.progressUnits = 0;
    if (entry.originRef == kOriginNtfsRecordOnFat) {
        out.kind = FileUnits::Kind::Stream;
        return out;
    }
    const std::uint64_t size = entry.size;
    if (entry.isFolder())
        return out;
    if (size == 0) {
        if (SizeUnknown(entry, parentDeleted))
            out.kind = FileUnits::Kind::NotFound;
        return out;
    }

    if (entry.originRef != 0) {
        // One stretch from the base sector: 8 MiB units, or one unit of the
        // sectors a smaller entry needs.
        const std::uint64_t unitSectors = entry.sectorsPerUnit ? entry.sectorsPerUnit : 1;
        if (entry.startLocation > (UINT64_MAX - entry.originRef) / unitSectors) {
            out.kind = FileUnits::Kind::NotFound;
            return out;
        }
        const std::uint64_t first = entry.originRef + entry.startLocation * unitSectors;
        constexpr std::uint64_t kChunkBytes = std::uint64_t{kBaseSectorChunkSectors} * 512;
        if (size < kChunkBytes) {
            out.sectorsPerUnit = static_cast<std::uint32_t>((size + 511) / 512);
            out.append(first, 1);
        } else {
            out.sectorsPerUnit = kBaseSectorChunkSectors;
            out.append(first, (size + kChunkBytes - 1) / kChunkBytes);
        }
        out.progressUnits = out.runs.front().units;
        return out;
    }

    const std::uint64_t blockBytes = m_volume.blockBytes();
    const std::uint64_t fileBlocks = size / blockBytes + (size % blockBytes != 0 ? 1 : 0);
    ExtRunList runs;
    bool complete = true;
    if ((entry.flags & kEntryCarved) || entry.isDeleted() || parentDeleted) {
        // The inode of a deleted file no longer maps its data: the blocks
        // are guessed from the first one.
        runs = m_volume.GetBlockMapRuns(size, entry.startLocation);
        complete = false;
    } else {
        if (entry.id == 0) {
            out.kind = FileUnits::Kind::NotFound;
            return out;
        }
        ExtFileMap map = m_volume.GetFileExtents(static_cast<std::uint32_t>(entry.id));
        if (map.kind == ExtFileMap::Kind::Inline) {
            out.kind = FileUnits::Kind::Resident;
            out.resident = std::move(map.inlineData);
            out.progressUnits = 1;
            return out;
        }
        if (map.kind != ExtFileMap::Kind::Runs) {
            out.kind = FileUnits::Kind::NotFound;
            return out;
        }
        runs = std::move(map.runs);
        complete = !map.incomplete;
    }

    // In the file's block order: blocks no run holds, and unwritten ones,
    // are zeros at their place; a block two runs claim is read once.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ExtBlockRun& a, const ExtBlockRun& b) { return a.logicalBlock < b.logicalBlock; });
    std::uint64_t covered = 0;   // blocks of the file placed so far
    for (const ExtBlockRun& run : runs) {
        if (covered >= fileBlocks)
            break;
        const std::uint64_t end = std::min<std::uint64_t>(run.logicalBlock + run.blockCount, fileBlocks);
        if (end <= covered)
            continue;
        if (run.logicalBlock > covered)
            out.append(0, run.logicalBlock - covered, true);
        const std::uint64_t skip = covered > run.logicalBlock ? covered - run.logicalBlock : 0;
        const std::uint64_t from = std::max(run.logicalBlock, covered);
        if (run.unwritten)
            out.append(0, end - from, true);
        else
            out.append((run.startBlock + skip) * sectorsPerBlock, end - from);
        covered = end;
    }
    // A hole at the end of a file whose map is whole.
    if (complete && covered < fileBlocks)
        out.append(0, fileBlocks - covered, true);
    for (const UnitRun& r : out.runs)
        out.progressUnits += r.units;
    return out;
}

bool LinuxFileSys::ReadUnitSectors(std::uint64_t sector, std::uint32_t count, void* buffer)
{
    return m_volume.ReadSectors(sector, count, buffer);
}

void LinuxFileSys::setNtfsSectorsPerCluster(std::uint16_t sectors)
{
    NtfsSectorsPerCluster = sectors;
    m_ntfsReader.reset();
}

foreign_ntfs::ReaderSource LinuxFileSys::ntfsReaderSource() const
{
    const ExtSource& source = m_volume.source();
    return {source.driveNumber,
            static_cast<std::uint8_t>(source.imageSource ? 1 : 0),
            source.sourceName,
            source.startSector,
            source.startSector + source.sectorCount,
            source.sectorCount,
            NtfsSectorsPerCluster ? NtfsSectorsPerCluster : std::uint16_t{1}};
}

FileDataStatus LinuxFileSys::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    FileDataStatus status;
    if (entry.isFolder())
        return status;
    if (entry.originRef == kOriginNtfsRecordOnFat) {
        // Sector numbers of the records count from this volume's start; the
        // reader places the earlier NTFS volume by its own remains.
        return m_ntfsReader.stream(entry, write, ntfsReaderSource(), NtfsRecordTable);
    }
    const FileUnits units = GetFileUnits(entry, false);
    switch (units.kind) {
    case FileUnits::Kind::NotOpen:
    case FileUnits::Kind::NotFound:
    case FileUnits::Kind::Stream:
        return status;
    case FileUnits::Kind::Resident: {
        status.found = true;
        const std::uint64_t n = std::min<std::uint64_t>(entry.size, static_cast<std::uint64_t>(units.resident.size()));
        status.missingRuns = n < entry.size;
        if (n && !write(reinterpret_cast<const std::uint8_t*>(units.resident.constData()), n))
            status.aborted = true;
        else
            status.bytes = n;
        return status;
    }
    case FileUnits::Kind::Units:
        break;
    }
    return unit_walk::Stream(units.runs, units.sectorsPerUnit, entry.size,
                             [this](std::uint64_t s, std::uint32_t n, void* b) { return m_volume.ReadSectors(s, n, b); },
                             write);
}

// ---- saved scans --------------------------------------------------------------------------

bool LinuxFileSys::RestoreScanSource(QByteArray& header)
{
    if (header.size() < kHeaderMinBytes || header.size() < saved_header::kMinBytes)
        return false;
    const auto* h = reinterpret_cast<const std::uint8_t*>(header.constData());
    DriveNumber = h[kHdrDrive];
    FatSectorsPerCluster = h[kHdrFatSpc];
    FatTimeVariant = h[kHdrFatTimeVariant];
    NtfsRecordCount = bytes::le32(h + kHdrNtfsRecordCount);
    ImageSource = h[kHdrImageSource];
    ExtSource source;
    source.startSector = bytes::le64(h + kHdrVolumeStart);
    source.endSector = bytes::le64(h + kHdrVolumeEnd);
    source.sectorCount = bytes::le64(h + kHdrVolumeSectors);
    SourceName = bytes::utf16Field(h + kHdrSourcePath, 260);
    // The saved geometry is not trusted: it is read again from the source
    // below. The NTFS cluster size shares its place with the block size.
    NtfsSectorsPerCluster = bytes::le16(h + kHdrSectorsPerBlock);
    source.alternativeSuperblockSector = bytes::le64(h + kHdrFoundSuperblock);
    ClearFoundCounters();

    const SavedSourceLookup found =
        FindSavedScanSource(header, SourceName, trEngine("Untitled Disk"), SavedSourceMatch::RemovableAlsoBySize);
    if (!found.found) {
        Q_EMIT HintOfDrive(found.hint);
        return false;
    }
    if (found.matchedDrive)
        DriveNumber = *found.matchedDrive;
    source.driveNumber = DriveNumber;
    source.imageSource = ImageSource != 0;
    source.sourceName = SourceName;
    m_volume.AttachSource(source);
    // Preview and saving read through the geometry of the volume as it is.
    ClearScanState();
    OpenVolume();
    return true;
}
