#include "engines/ext/linux_file_sys.h"

#include "core/byte_order.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/limits.h"
#include "engines/common/saved_source.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// The progress maximum sent with a scan's first entry.
constexpr ulong kProgressEstimate = 100000;
// Blocks a file reader asks for at once.
constexpr std::uint32_t kStreamChunkBytes = 1u << 20;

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

bool leavesEngineAlone(std::uint8_t kind)
{
    switch (kind) {
    case kFixedDisk: case kRemovableDisk: case kOpticalDrive: case kImageFixedDisk: case kImageOptical:
        return true;
    default:
        return false;
    }
}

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
    WalkedDirList.clear();
    m_walkedInodes.clear();
    NextEntryId = 0;
    m_directoryBlocksRead = 0;
    m_inodeCache = {};
}

void LinuxFileSys::AttachSource(bool imageSource)
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (!node || leavesEngineAlone(node->kind) || !node->volume)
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
        GlobalAppInstance().scan.ProgressPosition = 0;
    };
    hooks.advance = [this] {
        ScanState& scan = GlobalAppInstance().scan;
        Q_EMIT SetProgressValue(static_cast<ulong>(++scan.ProgressPosition));
    };
    if (!m_volume.ReadExtSuperblock(hooks))
        return false;
    m_volume.ComputeGeometry();
    return m_volume.ReadGroupDescriptors() != 0;
}

void LinuxFileSys::QuickScan()
{
    ClearScanState();
    if (!OpenVolume() || StopRequested())
        return;
    WalkDirectory(2);
}

void LinuxFileSys::DeepScan()
{
    ClearScanState();
    if (!OpenVolume() || StopRequested())
        return;
}

// ---- the walk -----------------------------------------------------------------------

bool LinuxFileSys::ReadDirBlock(std::uint64_t block)
{
    m_block.assign(m_volume.blockBytes(), 0);
    ++m_directoryBlocksRead;
    if (block >= m_volume.volumeBlocks())
        return false;
    return m_volume.ReadBlockSectors(block, 0, m_block.data(), m_volume.sectorsPerBlock());
}

void LinuxFileSys::ReadLinearDirectory(const ExtRunList& runs, std::vector<ext::DirEntry>& out)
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
            ReadDirBlock(run.startBlock + i);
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

void LinuxFileSys::ReadDirectoryLeafBlock(std::uint64_t block, std::vector<ext::DirEntry>& out)
{
    ReadDirBlock(block);
    if (ext::BeginsWithDotEntry(m_block.data(), m_block.size()))
        return;
    ext::ParseDirectoryEntries(m_block.data(), m_block.size(), 0, m_volume.inodeCount(), out);
}

bool LinuxFileSys::ReadIndexedDirectory(const ExtRunList& runs, std::vector<ext::DirEntry>& out)
{
    const ExtBlockRun* first = nullptr;
    for (const ExtBlockRun& run : runs)
        if (run.logicalBlock == 0 && run.blockCount > 0 && !run.unwritten)
            first = &run;
    if (!first || !ReadDirBlock(first->startBlock))
        return false;
    const std::uint64_t rootBlock = first->startBlock;
    const std::optional<ext::DxRoot> root = ext::ParseDxRoot(m_block.data(), m_block.size());
    if (!root || root->blocks.empty())
        return false;

    std::unordered_set<std::uint64_t> done{rootBlock};
    std::uint32_t read = 0;
    auto leaf = [&](std::uint64_t block) {
        if (!done.insert(block).second)
            return true;
        if (StopRequested() || read++ >= limits::kMaxExtDirectoryBlocks)
            return false;
        ReadDirectoryLeafBlock(block, out);
        return true;
    };
    if (root->indirectLevels == 0) {
        // The leaves in the index's order first.
        for (std::size_t i = 1; i < root->blocks.size(); ++i) {
            const std::uint64_t logical = root->blocks[i];
            for (const ExtBlockRun& run : runs) {
                if (run.unwritten || logical < run.logicalBlock || logical - run.logicalBlock >= run.blockCount)
                    continue;
                if (!leaf(run.startBlock + (logical - run.logicalBlock)))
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
            if (!leaf(run.startBlock + i))
                return true;
    }
    return true;
}

std::vector<ext::DirEntry> LinuxFileSys::ReadDirectoryEntries(const ext::Inode& inode)
{
    std::vector<ext::DirEntry> entries;
    if (inode.hasInlineData()) {
        std::optional<QByteArray> data = ext::InlineData(inode);
        if (!data)
            data = QByteArray(reinterpret_cast<const char*>(inode.blockArea()),
                              static_cast<qsizetype>(ext::kInodeBlockBytes));
        ext::ParseInlineDirectory(*data, m_volume.inodeCount(), entries);
        return entries;
    }
    ExtFileMap map = m_volume.BuildRunList(inode);
    if (map.kind != ExtFileMap::Kind::Runs || map.blockTotal == 0)
        return entries;
    std::stable_sort(map.runs.begin(), map.runs.end(),
                     [](const ExtBlockRun& a, const ExtBlockRun& b) { return a.logicalBlock < b.logicalBlock; });
    // A hashed folder whose index cannot be read is read as a linear one:
    // its leaves are ordinary directory blocks.
    if (!(inode.flags() & ext::kFlagIndex) || !ReadIndexedDirectory(map.runs, entries))
        ReadLinearDirectory(map.runs, entries);
    return entries;
}

std::uint64_t LinuxFileSys::StartLocation(const ext::Inode& inode)
{
    if (inode.hasInlineData())
        return 0;
    if (!inode.hasExtentRoot())
        return (inode.flags() & ext::kFlagExtents) ? 0 : inode.block(0);
    std::optional<ext::ExtentNode> node = ext::ParseExtentNode(inode.blockArea(), ext::kInodeBlockBytes);
    std::vector<std::uint8_t> buffer;
    for (std::uint32_t level = 0; node && level <= limits::kMaxExtExtentDepth; ++level) {
        if (node->entries.empty())
            return 0;
        if (node->depth == 0)
            return node->entries.front().block;
        const std::uint64_t child = node->entries.front().block;
        if (child >= m_volume.volumeBlocks())
            return 0;
        buffer.assign(m_volume.blockBytes(), 0);
        if (!m_volume.ReadBlockSectors(child, 0, buffer.data(), m_volume.sectorsPerBlock()))
            return 0;
        node = ext::ParseExtentNode(buffer.data(), buffer.size());
    }
    return 0;
}

bool LinuxFileSys::WalkDirectory(std::uint32_t inode)
{
    if (m_volume.blockBytes() == 0)
        return false;
    const std::optional<ext::Inode> top = m_volume.LoadInode(inode);
    if (!top)
        return false;
    struct Frame {
        std::uint32_t inode = 0;
        std::vector<ext::DirEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    m_walkedInodes.insert(inode);
    stack.push_back({inode, ReadDirectoryEntries(*top), 0});
    const std::uint64_t volumeBytes = m_volume.source().sectorCount * 512;
    bool reported = false;
    while (!stack.empty() && !StopRequested()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const ext::DirEntry entry = std::move(frame.entries[frame.next++]);
        const std::uint32_t parent = frame.inode;
        const std::optional<ext::Inode> child = m_volume.ReadInode(entry.inode, &m_inodeCache);
        if (!child)
            continue;
        FoundEntryRecord record;
        record.id = entry.inode;
        record.parentId = parent;
        record.size = child->size();
        record.modifyTime = child->mtime();
        record.createTime = child->ctime();
        record.fsCode = kEntryExt;
        record.startLocation = StartLocation(*child);
        const bool folder = entry.fileType == ext::kDirEntryDirectory ||
                            (entry.fileType == 0 && child->isDirectory());
        if (folder) {
            record.attributes = kAttrFolder;
            record.size = 0;
            if (!m_walkedInodes.insert(entry.inode).second)
                continue;   // met before: reported and walked once
            WalkedDirList.push_back({record.startLocation, entry.inode});
            if (entry.inode == 2)
                continue;
        } else {
            record.attributes = kAttrFile;
            if (record.size >= volumeBytes)
                continue;
        }
        ReportEntry(record, ext::DecodeEntryName(entry.name), kProgressEstimate);
        reported = true;
        if (folder && stack.size() <= limits::kMaxExtWalkDepth) {
            std::vector<ext::DirEntry> entries = ReadDirectoryEntries(*child);
            stack.push_back({entry.inode, std::move(entries), 0});
        }
    }
    return reported;
}

// ---- reading found files ----------------------------------------------------------------

FileDataStatus LinuxFileSys::StreamFoundFile(FoundEntryRecord& entry, const DataWriter& write)
{
    FileDataStatus status;
    const std::uint32_t bytesPerBlock = m_volume.blockBytes();
    if (entry.isFolder() || bytesPerBlock == 0 || entry.id == 0)
        return status;
    const ExtFileMap map = m_volume.GetFileExtents(entry.id);
    const std::uint64_t size = entry.size;
    if (map.kind == ExtFileMap::Kind::Inline) {
        status.found = true;
        const std::uint64_t n = std::min<std::uint64_t>(size, static_cast<std::uint64_t>(map.inlineData.size()));
        status.missingRuns = n < size;
        if (n && !write(reinterpret_cast<const std::uint8_t*>(map.inlineData.constData()), n))
            status.aborted = true;
        else
            status.bytes = n;
        return status;
    }
    if (map.kind != ExtFileMap::Kind::Runs)
        return status;
    status.found = true;
    status.missingRuns = map.incomplete;

    ExtRunList runs = map.runs;
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ExtBlockRun& a, const ExtBlockRun& b) { return a.logicalBlock < b.logicalBlock; });
    const std::uint32_t chunkBlocks = std::max<std::uint32_t>(1, kStreamChunkBytes / bytesPerBlock);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunkBlocks) * bytesPerBlock);
    std::uint64_t done = 0;   // bytes handed over
    auto hand = [&](const std::uint8_t* data, std::uint64_t bytes) {
        bytes = std::min(bytes, size - done);
        if (bytes == 0)
            return true;
        if (!write(data, static_cast<std::size_t>(bytes))) {
            status.aborted = true;
            return false;
        }
        done += bytes;
        status.bytes = done;
        return true;
    };
    auto zeros = [&](std::uint64_t bytes) {
        std::fill(buffer.begin(), buffer.end(), 0);
        while (bytes > 0 && done < size) {
            const std::uint64_t n = std::min<std::uint64_t>(bytes, buffer.size());
            if (!hand(buffer.data(), n))
                return false;
            bytes -= n;
        }
        return true;
    };
    for (const ExtBlockRun& run : runs) {
        if (done >= size)
            break;
        const std::uint64_t runStart = run.logicalBlock * bytesPerBlock;
        if (runStart < done)
            continue;   // overlaps what was handed over already
        if (runStart > done && !zeros(runStart - done))
            return status;
        if (run.unwritten) {
            if (!zeros(static_cast<std::uint64_t>(run.blockCount) * bytesPerBlock))
                return status;
            continue;
        }
        for (std::uint32_t i = 0; i < run.blockCount && done < size;) {
            const std::uint32_t n = std::min(chunkBlocks, run.blockCount - i);
            const std::uint32_t sectors = n * m_volume.sectorsPerBlock();
            if (!m_volume.ReadBlockSectors(run.startBlock + i, 0, buffer.data(), sectors)) {
                ++status.failedReads;
                status.failedBytes += std::min<std::uint64_t>(static_cast<std::uint64_t>(n) * bytesPerBlock,
                                                              size - done);
                std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n) * bytesPerBlock, 0);
            }
            if (!hand(buffer.data(), static_cast<std::uint64_t>(n) * bytesPerBlock))
                return status;
            i += n;
        }
    }
    // A hole at the end of the file.
    if (done < size)
        zeros(size - done);
    return status;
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
