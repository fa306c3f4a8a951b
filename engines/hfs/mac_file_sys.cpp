// MacFileSys: binding to the source, sector reads, and opening the volume
// (volume header or master directory block, B-tree header nodes, extent
// lists of the two tree files, the catalog node-size guess).
#include "engines/hfs/mac_file_sys.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/hfs_headers.h"
#include "core/limits.h"
#include "platform/block_device_providers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kSector = 512;
// The u16 every B-tree node ends with: the offset of its first record.
constexpr std::uint16_t kNodeEndMark = 14;

// The record offset table of a node grows backwards from its end, so the last two bytes hold the
// offset of record 0, which follows the 14-byte node descriptor. File data can end in the same two
// bytes by chance: a match is a hint, not proof.
bool endsLikeNode(const std::uint8_t* sector) { return bytes::be16(sector + kSector - 2) == kNodeEndMark; }

// Zero needs its own test, since 0 & (0 - 1) is 0 and would pass. 4096 & 4095 is 0 and passes; 6 &
// 5 is 4 and fails.
bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool plusSignature(const std::uint8_t* p) { return p[0] == 'H' && (p[1] == '+' || p[1] == 'X'); }

// The extent list of a fork: its descriptors in order, up to the first
// that is empty (HFS+: either field 0; classic, where block 0 is a valid
// start: both fields 0).
hfs::ExtentList plusExtents(const hfs::ForkData& fork)
{
    hfs::ExtentList list;
    for (int i = 0; i < 8; ++i) {
        if (fork.startBlock[i] == 0 || fork.blockCount[i] == 0)
            break;
        list.push_back({fork.startBlock[i], fork.blockCount[i]});
    }
    return list;
}

// Writes a u64 in host order (the kept header copy is converted).
void putHost64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

} // namespace

MacFileSys::MacFileSys() { Init(); }

MacFileSys::~MacFileSys() = default;

// Frees the lists and scan results; clear() alone would keep their capacity. The geometry fields
// stay as they are, ExtentsExtentCount among them, and putting those back is the work of Init.
// ExtentIndexOfNode caps that count by the real list size, so a count left over from before does
// not index an emptied list.
void MacFileSys::Reset()
{
    ExtentsExtents.clear();
    ExtentsExtents.shrink_to_fit();
    CatalogExtents.clear();
    CatalogExtents.shrink_to_fit();
    ExtentsNodeSectors.clear();
    ExtentsNodeSectors.shrink_to_fit();
    CarvedFiles.clear();
    CarvedFiles.shrink_to_fit();
    RawTypeFolders.clear();
    // What a deep scan's sector search found.
    NodeRunList = {};
    CatalogSectorRuns = {};
    ExtentsNodeList = {};
    JournalNodeList = {};
    FreeExtents = {};
    DirectoryRecords = {};
    NtfsRecordTable = {};
    ReleasePassData();
    FolderCount = 0;
    ReleaseImage();
}

// Zeroes what opening a volume derives from the disk. The readers of the header nodes rely on
// this: when they cannot read, they leave their fields alone, and the zero record count then fails
// checkHeader.
void MacFileSys::Init()
{
    // The source members (VolumeCode, DriveNumber, ImageSource, SourceName)
    // stay: AttachSource or a restore set them.
    VolumeStartSector = 0;
    VolumeSectorCount = 0;
    HfsStartSector = 0;
    VolumeHeader.fill(0);
    MasterDirectoryBlock.fill(0);
    BlockSize = 0;
    FirstBlockSector = 0;
    SectorsPerBlock = 0;
    ExtentsNodeSize = 0;
    CatalogNodeSize = 0;
    ExtentsExtents.clear();
    CatalogExtents.clear();
    ExtentsExtentCount = 0;
    ExtentsFileBytes = 0;
    CatalogFileBytes = 0;
    ExtentsHeaderSector = CatalogHeaderSector = 0;
    ExtentsTreeUnreadable = false;
    ExtentsRootNode = CatalogRootNode = 0;
    ExtentsFirstLeaf = CatalogFirstLeaf = 0;
    ExtentsLastLeaf = CatalogLastLeaf = 0;
    ExtentsHeaderBackLink = CatalogHeaderBackLink = 0;
    ExtentsTotalNodes = CatalogTotalNodes = 0;
    ExtentsMaxKeyLength = CatalogMaxKeyLength = 0;
    ExtentsHeaderRecords = CatalogHeaderRecords = 0;
    ExtentsTreeDepth = 0;
    ExtentsRootSector = 0;
    NtfsRecordCount = 0;
    NtfsSectorsPerCluster = 0;
    FatSectorsPerCluster = 0;
    SavedExtentsExtentCount = 0;
    SavedCatalogExtentCount = 0;
    SavedScanValues.fill(0);
    NextForeignFolderId = 1000000;
    ExtentsNodeSectors.clear();
    m_fileSystemSectors = 0;
}

// The sector that classic addressing counts from. A record with map start 64 and start sector 80
// gives 64, because openClassic looks for the master directory block relative to the partition,
// not to the first allocation block. An image, or a node without a volume, gives 0.
std::uint64_t MacFileSys::ClassicStartOf(const DriveListNode& node)
{
    if (!node.volume || node.kind == kImageVolume)
        return 0;
    const VolumeRecord& v = *node.volume;
    // The Apple-volume lister records a classic volume at its first
    // allocation block and keeps the partition's own start in the map field.
    if (v.fsFamily == kFamilyHfs && v.mapStartSector != 0)
        return v.mapStartSector;
    return v.startSector;
}

// Binds this object to the drive currently selected in the application. When no drive is selected
// or attaching fails, ImageSource and the cleared counters are already changed, but VolumeCode and
// HfsStartSector keep their earlier values.
void MacFileSys::AttachSource(bool imageSourceFlag)
{
    GlobalApp& app = GlobalAppInstance();
    ImageSource = imageSourceFlag ? 1 : 0;
    ExtentsNodeSize = 0;
    ClearFoundCounters();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || !AttachNode(*node, imageSourceFlag))
        return;
    VolumeCode = node->volume->fsFamily;
    HfsStartSector = ClassicStartOf(*node);
}

// ---- sectors -------------------------------------------------------------------------

bool MacFileSys::ReadAbsoluteSectors(std::uint64_t sector, std::uint32_t count, void* buffer)
{
    // Widened before multiplying: a 32-bit product would wrap from 8388608 sectors (4 GiB) on and
    // could slip under the limit. A refused count leaves the buffer untouched.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kSector;
    if (bytes == 0 || bytes > limits::kMaxTransferBytes)
        return false;
    return ReadSourceSectors(sector, buffer, count);
}

// Takes a sector relative to VolumeStartSector, unlike ReadAbsoluteSectors. With a handle and a
// source that is not an image, the read goes straight to the platform function, which is given a
// length in bytes instead of sectors.
bool MacFileSys::ReadSectors(std::uint64_t sector, std::uint32_t count, void* buffer, DeviceHandle handle)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kSector;
    if (bytes == 0 || bytes > limits::kMaxTransferBytes)
        return false;
    const std::uint64_t absolute = sector + VolumeStartSector;
    // An unsigned sum smaller than one of its operands has wrapped. Such a read would land near
    // the start of the source, so it fails with a zeroed buffer instead.
    if (absolute < sector) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes));
        return false;
    }
    if (handle && !ImageSource)
        return ::ReadSectors(DriveNumber, absolute, buffer, static_cast<std::uint32_t>(bytes), handle);
    return ReadAbsoluteSectors(absolute, count, buffer);
}

// Turns an allocation block into an absolute sector. Classic blocks begin FirstBlockSector sectors
// into the partition, while HFS+ block 0 is the volume's first sector. With 8 sectors per block,
// block 10 of a partition at 64 is sector 80 + 64 = 144 on HFS+, and 160 on a classic volume whose
// first block is at 16. SectorsPerBlock must be set before, and the block number is not checked
// against the volume's size.
std::uint64_t MacFileSys::BlockSector(std::uint32_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * SectorsPerBlock;
    if (IsClassic())
        return offset + FirstBlockSector + HfsStartSector;
    return offset + VolumeStartSector;
}

// How much of a fork its known extents cover. The open routines compare this with the fork's full
// size: a shortfall means that further extents are recorded in the overflow tree.
std::uint64_t MacFileSys::listedSectors(const hfs::ExtentList& list) const
{
    std::uint64_t blocks = 0;
    for (const hfs::BlockExtent& e : list)
        blocks += e.blockCount;
    return blocks * SectorsPerBlock;
}

// Works out where the file system says it ends and records its length if NoteSourceEndsEarly
// reports true for that end. It needs the block geometry and the kept header, so it does nothing
// before a header has been read and SectorsPerBlock set.
void MacFileSys::noteSourceEnd()
{
    m_fileSystemSectors = 0;
    if (BlockSize == 0 || SectorsPerBlock == 0)
        return;
    // The kept headers are in host order: the HFS+ total blocks at 44, the
    // classic drNmAlBlks at 18.
    std::uint64_t end = 0;
    if (IsClassic()) {
        std::uint16_t blocks = 0;
        std::memcpy(&blocks, MasterDirectoryBlock.data() + 18, sizeof blocks);
        // The classic count covers allocation blocks only, so it is added to the sector of block
        // 0: 1000 blocks of 8 sectors from sector 80 end at 8080. The HFS+ count starts at the
        // volume's first sector.
        end = BlockSector(0) + std::uint64_t{blocks} * SectorsPerBlock;
    } else {
        std::uint32_t blocks = 0;
        std::memcpy(&blocks, VolumeHeader.data() + 44, sizeof blocks);
        end = VolumeStartSector + std::uint64_t{blocks} * SectorsPerBlock;
    }
    // The end is an absolute sector but the member holds a length, hence the subtraction. An HFS+
    // header with zero total blocks puts the end at the volume start and is left out here.
    if (end > VolumeStartSector && NoteSourceEndsEarly(*this, end))
        m_fileSystemSectors = end - VolumeStartSector;
}

// ---- B-tree addressing -------------------------------------------------------------------

std::uint32_t MacFileSys::ExtentIndexOfNode(std::uint32_t node) const
{
    // The count and the list are updated in separate steps, so the smaller of the two bounds the
    // walk. Returning this bound means that no extent holds the node; callers test for it with a
    // comparison against the count.
    const std::uint32_t count = std::min<std::uint32_t>(ExtentsExtentCount, static_cast<std::uint32_t>(ExtentsExtents.size()));
    if (!hfs::NodeSizeValid(ExtentsNodeSize) || BlockSize == 0)
        return count;
    std::uint64_t rest = node;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Only whole nodes are counted per extent. With 4096-byte blocks, 8192-byte nodes and
        // extents of 4 and 2 blocks, the extents hold 2 and 1 nodes: node 2 uses up the first
        // extent, leaves a rest of 0 and is found in the second.
        const std::uint64_t nodes = static_cast<std::uint64_t>(BlockSize) * ExtentsExtents[k].blockCount / ExtentsNodeSize;
        if (rest < nodes)
            return k;
        rest -= nodes;
    }
    return count;
}

// Absolute sector of a node of the extents file, or 0 when the node lies outside the known
// extents. The nodes of the earlier extents are counted with the same division as in
// ExtentIndexOfNode; both must round alike, or the subtraction below would go wrong.
std::uint64_t MacFileSys::ExtentsNodeSector(std::uint32_t node) const
{
    const std::uint32_t k = ExtentIndexOfNode(node);
    if (k >= std::min<std::uint32_t>(ExtentsExtentCount, static_cast<std::uint32_t>(ExtentsExtents.size())))
        return 0;
    std::uint64_t before = 0;
    for (std::uint32_t i = 0; i < k; ++i)
        before += static_cast<std::uint64_t>(BlockSize) * ExtentsExtents[i].blockCount / ExtentsNodeSize;
    // With 8192-byte nodes each step is 16 sectors: node 1 of a first extent holding 2 nodes
    // starts 16 sectors after that extent's first block.
    return BlockSector(ExtentsExtents[k].startBlock) + (node - before) * (ExtentsNodeSize / kSector);
}

// ---- headers --------------------------------------------------------------------------------

bool MacFileSys::ReadVolumeHeader(std::uint64_t sector)
{
    // Checks come before any member is written, so a failed try leaves the object as it was and
    // openHfsPlus can go on to the next place. SectorsPerBlock is not set here; the caller does
    // that.
    std::array<std::uint8_t, 512> raw{};
    if (!ReadAbsoluteSectors(sector, 1, raw.data()) || !plusSignature(raw.data()))
        return false;
    const hfs::VolumeHeader view(raw.data());
    // The block size divides and multiplies everything after: a power of
    // two of at least one sector.
    const std::uint32_t blockSize = view.blockSize();
    if (!isPowerOfTwo(blockSize) || blockSize < kSector || blockSize > limits::kMaxHfsBlockSize)
        return false;
    BlockSize = blockSize;
    const hfs::ForkData extents = view.extentsFile();
    const hfs::ForkData catalog = view.catalogFile();
    ExtentsFileBytes = static_cast<std::uint64_t>(extents.totalBlocks) * blockSize;
    CatalogFileBytes = static_cast<std::uint64_t>(catalog.totalBlocks) * blockSize;
    ExtentsExtents = plusExtents(extents);
    CatalogExtents = plusExtents(catalog);

    // The view keeps reading the big-endian raw bytes, so swapping the kept copy does not disturb
    // the values still taken from it below.
    VolumeHeader = raw;
    SwapHfsPlusVolumeHeader(VolumeHeader.data());
    // The stored logical sizes are not trusted: each fork is as large as
    // its blocks.
    for (int fork = 112; fork < 512; fork += 80)
        putHost64(VolumeHeader.data() + fork, static_cast<std::uint64_t>(view.fork(fork).totalBlocks) * blockSize);
    return true;
}

// Reads the classic counterpart of the volume header. Nothing is changed unless the signature and
// the block size pass, and the two tree files take their sizes from the byte lengths stored here.
bool MacFileSys::ReadMasterDirectoryBlock(std::uint64_t sector)
{
    std::array<std::uint8_t, 512> raw{};
    if (!ReadAbsoluteSectors(sector, 1, raw.data()) || raw[0] != 'B' || raw[1] != 'D')
        return false;
    const hfs::MasterDirectoryBlock view(raw.data());
    // Classic allocation blocks are whole sectors (not always a power of two).
    const std::uint32_t blockSize = view.allocationBlockSize();
    // A block of 1536 bytes (3 sectors) is accepted here, though ReadVolumeHeader would refuse it.
    // Whole sectors are needed because SectorsPerBlock is an integer quotient.
    if (blockSize == 0 || blockSize % kSector != 0 || blockSize > limits::kMaxHfsBlockSize)
        return false;
    std::memcpy(MasterDirectoryBlock.data(), raw.data(), MasterDirectoryBlock.size());
    SwapHfsMasterDirectoryBlock(MasterDirectoryBlock.data());
    BlockSize = blockSize;
    FirstBlockSector = view.firstAllocationBlock();
    ExtentsFileBytes = view.extentsFileBytes();
    CatalogFileBytes = view.catalogFileBytes();
    ExtentsExtents.clear();
    CatalogExtents.clear();
    for (int i = 0; i < 3; ++i) {
        // Only a descriptor with both fields 0 ends the list. One with a start but a count of 0 is
        // kept and does no harm to the sums: it adds no sectors and no nodes.
        if (view.extentsFileStart(i) == 0 && view.extentsFileCount(i) == 0)
            break;
        ExtentsExtents.push_back({view.extentsFileStart(i), view.extentsFileCount(i)});
    }
    for (int i = 0; i < 3; ++i) {
        if (view.catalogFileStart(i) == 0 && view.catalogFileCount(i) == 0)
            break;
        CatalogExtents.push_back({view.catalogFileStart(i), view.catalogFileCount(i)});
    }
    return true;
}

// False means that the header sector could not be read. An empty extent list returns true and
// leaves the tree fields as they were. The values are stored unchecked; CheckExtentsHeader judges
// them later.
bool MacFileSys::ReadExtentsHeaderNode()
{
    if (ExtentsExtents.empty())
        return true;
    // The header node is node 0, at the start of the file's first extent. One sector is enough
    // whatever the node size, since the node descriptor and the header record both fit in it.
    ExtentsHeaderSector = BlockSector(ExtentsExtents.front().startBlock);
    std::array<std::uint8_t, 512> sector{};
    if (!ReadAbsoluteSectors(ExtentsHeaderSector, 1, sector.data()))
        return false;
    const hfs::BTreeHeader h = hfs::BTreeHeader::read(sector.data());
    ExtentsHeaderBackLink = h.bLink;
    ExtentsHeaderRecords = h.numRecords;
    ExtentsTreeDepth = h.treeDepth;
    ExtentsRootNode = h.rootNode;
    ExtentsFirstLeaf = h.firstLeafNode;
    ExtentsLastLeaf = h.lastLeafNode;
    ExtentsNodeSize = h.nodeSize;
    ExtentsMaxKeyLength = h.maxKeyLength;
    ExtentsTotalNodes = h.totalNodes;
    return true;
}

// Reports no failure itself. After a failed read the fields still hold the zeros from Init,
// CheckCatalogHeader then sees 0 records instead of 3, and the open routines fall back to
// GuessCatalogNodeSize.
void MacFileSys::ReadCatalogHeaderNode()
{
    if (CatalogExtents.empty())
        return;
    CatalogHeaderSector = BlockSector(CatalogExtents.front().startBlock);
    std::array<std::uint8_t, 512> sector{};
    if (!ReadAbsoluteSectors(CatalogHeaderSector, 1, sector.data()))
        return;
    const hfs::BTreeHeader h = hfs::BTreeHeader::read(sector.data());
    CatalogHeaderBackLink = h.bLink;
    CatalogHeaderRecords = h.numRecords;
    CatalogRootNode = h.rootNode;
    CatalogFirstLeaf = h.firstLeafNode;
    CatalogLastLeaf = h.lastLeafNode;
    CatalogNodeSize = h.nodeSize;
    CatalogMaxKeyLength = h.maxKeyLength;
    CatalogTotalNodes = h.totalNodes;
}

// Tests whether a header node fits the file it describes, for either tree. A tree without leaves,
// whose root is 0, fails too; for the extents file that just means no overflow search is made.
bool MacFileSys::checkHeader(std::uint64_t headerSector, std::uint64_t fileBytes, std::uint32_t bLink,
                             std::uint16_t records, std::uint32_t root, std::uint32_t first, std::uint32_t last,
                             std::uint32_t nodeSize, std::uint32_t totalNodes)
{
    const std::uint64_t s = fileBytes / kSector;
    // Node 0 is the header, so a link to it is refused. The bound is loose, as it counts sectors
    // where nodes may be larger: a file of 2048 sectors allows 1 to 2047. Adding 1ull keeps
    // 0xFFFFFFFF from wrapping to 0.
    const auto inside = [s](std::uint32_t n) { return n >= 1 && n + 1ull <= s; };
    if (bLink != 0 || records != 3)
        return false;
    if (!inside(root) || !inside(first) || !inside(last))
        return false;
    // Has to stand before the division by nodeSize below.
    if (!hfs::NodeSizeValid(nodeSize))
        return false;
    // The node count must match the file size exactly: 1048576 bytes in 4096-byte nodes is 256,
    // and a header saying 255 fails.
    if (totalNodes > s || totalNodes != fileBytes / nodeSize)
        return false;
    std::array<std::uint8_t, 512> tail{};
    // Looks at the last sector of the header node, 7 sectors on for 4096-byte nodes. An unreadable
    // sector does not count against a header that passed everything else.
    if (!ReadAbsoluteSectors(headerSector + nodeSize / kSector - 1, 1, tail.data()))
        return true;
    return endsLikeNode(tail.data());
}

bool MacFileSys::CheckExtentsHeader()
{
    return checkHeader(ExtentsHeaderSector, ExtentsFileBytes, ExtentsHeaderBackLink, ExtentsHeaderRecords,
                       ExtentsRootNode, ExtentsFirstLeaf, ExtentsLastLeaf, ExtentsNodeSize, ExtentsTotalNodes);
}

bool MacFileSys::CheckCatalogHeader()
{
    return checkHeader(CatalogHeaderSector, CatalogFileBytes, CatalogHeaderBackLink, CatalogHeaderRecords,
                       CatalogRootNode, CatalogFirstLeaf, CatalogLastLeaf, CatalogNodeSize, CatalogTotalNodes);
}

// Finds the node size without the header: it notes which sectors end like a node, counts the
// distances between them and takes the most frequent. Returns bytes, or 0 when no usable distance
// was seen. After a stop it answers from what was counted so far.
std::uint32_t MacFileSys::GuessCatalogNodeSize()
{
    GlobalApp& app = GlobalAppInstance();
    Q_EMIT ProcessInfo(trEngine("Getting catalog file node size..."));
    const std::uint64_t total = std::min(listedSectors(CatalogExtents), limits::kMaxHfsNodeSizeGuessSectors);
    BeginProgressPass(static_cast<ulong>(total));
    // Indexed by distance in sectors, 1 to 64; 64 sectors are 32768 bytes, the largest node HFS+
    // allows. Slot 0 stays unused.
    std::array<std::uint64_t, 65> histogram{};
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(limits::kHfsGuessChunkSectors) * kSector);
    RetryMap retried;
    std::uint64_t examined = 0;
    bool stopped = false;
    // The extents hold allocation blocks: the sectors sampled are theirs,
    // as far as they lie inside the volume.
    const std::uint64_t volumeEnd = VolumeStartSector + VolumeSectorCount;
    for (const hfs::BlockExtent& e : CatalogExtents) {
        if (stopped || examined >= total)
            break;
        const std::uint64_t first = BlockSector(e.startBlock);
        // Also keeps volumeEnd - first below from wrapping to a huge count.
        if (first >= volumeEnd)
            continue;
        const std::uint64_t count = std::min<std::uint64_t>(
            {static_cast<std::uint64_t>(e.blockCount) * SectorsPerBlock, total - examined, volumeEnd - first});
        // Started afresh for each extent: neighbours in the list need not be neighbours on disk,
        // so a distance across the gap would mean nothing.
        std::int64_t previous = -1;
        for (std::uint64_t at = 0; at < count;) {
            if (StopRequested()) {
                stopped = true;
                break;
            }
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(limits::kHfsGuessChunkSectors, count - at));
            // A chunk that cannot be read whole is read sector by sector:
            // only the unreadable sectors count nothing.
            (void)ReadSourceRetrying(first + at, chunk.data(), n, retried);
            for (std::uint32_t j = 0; j < n; ++j) {
                if (retried.bad[j] || !endsLikeNode(chunk.data() + j * kSector))
                    continue;
                const auto index = static_cast<std::int64_t>(at + j);
                // The first mark is measured from the start of the extent, taken as the start of a
                // node. Nodes of 4096 bytes leave marks at 7, 15 and 23, giving 8 each time. If
                // sector 15 is unreadable the next distance is 16, a stray vote that the majority
                // outweighs.
                const std::int64_t size = previous < 0 ? index + 1 : index - previous;
                if (size >= 1 && size <= 64)
                    ++histogram[static_cast<std::size_t>(size)];
                // Moves on even when the distance was too large to count, so one long gap does not
                // spoil the distances after it.
                previous = index;
            }
            at += n;
            examined += n;
            const std::uint32_t before = app.scan.ProgressPosition;
            app.scan.ProgressPosition = before + n;
            // Signals only when a multiple of 128 sectors is crossed, to spare the interface:
            // going from 100 to 164 emits, from 10 to 74 does not.
            if ((before + n) / 128 != before / 128)
                Q_EMIT SetProgressValue(app.scan.ProgressPosition);
        }
    }
    std::size_t best = 0;
    // The strict comparison lets the smaller size win a tie. The winner need not be a valid node
    // size (3 would give 1536), so the open routines still end with CatalogNodeSizeValid.
    for (std::size_t size = 1; size < histogram.size(); ++size)
        if (histogram[size] > (best ? histogram[best] : 0))
            best = size;
    return static_cast<std::uint32_t>(best * kSector);
}

// ---- opening ----------------------------------------------------------------------------------

bool MacFileSys::OpenVolume()
{
    if (VolumeCode == kFamilyHfsPlus)
        return openHfsPlus();
    return openClassic();
}

// Switches this object from an HFS wrapper to the HFS+ volume inside it. It takes the sector as
// read from disk, not the byte-swapped copy. The early checks change nothing, but once the start
// and length are replaced they stay so, even if the inner header cannot be read.
bool MacFileSys::openEmbedded(const std::uint8_t* mdbSector, std::uint64_t wrapperStart)
{
    const hfs::MasterDirectoryBlock mdb(mdbSector);
    if (!mdb.isHfs() || !mdb.wrapsHfsPlus() || mdb.embeddedBlockCount() == 0)
        return false;
    const std::uint32_t wrapperBlock = mdb.allocationBlockSize();
    if (wrapperBlock == 0 || wrapperBlock % kSector != 0 || wrapperBlock > limits::kMaxHfsBlockSize)
        return false;
    VolumeStartSector = wrapperStart + mdb.embeddedVolumeStartSector();
    VolumeSectorCount = mdb.embeddedVolumeSectorCount();
    VolumeCode = kFamilyHfsPlus;
    HfsStartSector = 0;
    FirstBlockSector = 0;
    return ReadVolumeHeader(VolumeStartSector + hfs::kHeaderSectorOffset);
}

// Tries the header, then a wrapper, then the alternate header, and then loads the two trees'
// geometry and extents. True does not promise a usable catalog: a stop request or a deep scan
// returns it as well.
bool MacFileSys::openHfsPlus()
{
    GlobalApp& app = GlobalAppInstance();
    bool found = ReadVolumeHeader(VolumeStartSector + hfs::kHeaderSectorOffset);
    if (!found) {
        // An HFS wrapper: the volume inside it is the one to open.
        std::array<std::uint8_t, 512> sector{};
        if (ReadAbsoluteSectors(VolumeStartSector + hfs::kHeaderSectorOffset, 1, sector.data()))
            found = openEmbedded(sector.data(), VolumeStartSector);
    }
    if (!found) {
        // The alternate header: in the volume's last 8 sectors or the 8 after.
        const std::uint64_t end = VolumeStartSector + VolumeSectorCount;
        // For a volume at sector 0 with 1000 sectors this tries 992 to 1007. A volume shorter than
        // 8 sectors is searched from its start, so the range does not begin before it.
        const std::uint64_t from = end >= VolumeStartSector + 8 ? end - 8 : VolumeStartSector;
        std::array<std::uint8_t, 512> sector{};
        for (std::uint64_t s = from; s < end + 8 && !found; ++s) {
            if (StopRequested())
                return true;
            if (!ReadAbsoluteSectors(s, 1, sector.data()) || !plusSignature(sector.data()))
                continue;
            // The first sector with the signature decides: if its block size is refused, the open
            // fails without looking further.
            if (!ReadVolumeHeader(s))
                return false;
            found = true;
        }
        if (!found)
            return false;
    }
    // Must come before the header nodes are read, because BlockSector multiplies by it.
    SectorsPerBlock = BlockSize / kSector;
    FirstBlockSector = 0;
    const bool extentsHeaderRead = ReadExtentsHeaderNode();
    // Set before the root node is looked up: ExtentIndexOfNode goes no further than this count.
    ExtentsExtentCount = static_cast<std::uint32_t>(ExtentsExtents.size());
    if (StopRequested())
        return true;
    if (!extentsHeaderRead) {
        // The overflow tree cannot be searched (its geometry is unknown):
        // the catalog is read along its own extents from the volume header,
        // and every fork keeps the extents of its own record.
        ExtentsTreeUnreadable = true;
        ExtentsRootNode = 0;
        ExtentsRootSector = 0;
    } else if (ExtentIndexOfNode(ExtentsRootNode) >= ExtentsExtentCount) {
        return false;
    } else {
        ExtentsRootSector = ExtentsNodeSector(ExtentsRootNode);
    }
    ReadCatalogHeaderNode();

    // The extents file is completed first, since the catalog's missing extents are then looked up
    // in it. If its total is 1000 blocks of 8 sectors and the header lists 900, 8000 exceeds 7200
    // and the search runs.
    if (CheckExtentsHeader() && ExtentsFileBytes / kSector > listedSectors(ExtentsExtents)) {
        hfs::ExtentList more;
        SearchExtentsNode(hfs::kExtentsFileId, hfs::kDataFork, 0, more);
        ExtentsExtents.insert(ExtentsExtents.end(), more.begin(), more.end());
        // Without the new count, ExtentIndexOfNode would not see the extents just appended.
        ExtentsExtentCount = static_cast<std::uint32_t>(ExtentsExtents.size());
    }
    const bool catalogHeaderGood = CheckCatalogHeader();
    if (catalogHeaderGood && CatalogFileBytes / kSector > listedSectors(CatalogExtents)) {
        hfs::ExtentList more;
        SearchExtentsNode(hfs::kCatalogFileId, hfs::kDataFork, 0, more);
        CatalogExtents.insert(CatalogExtents.end(), more.begin(), more.end());
    }
    // With a bad header the catalog was not extended above, so the guess samples just the extents
    // listed in the volume header.
    if (!catalogHeaderGood)
        CatalogNodeSize = GuessCatalogNodeSize();
    if (app.scan.DeepScanFlag || StopRequested())
        return true;
    return CatalogNodeSizeValid();
}

// Opens a classic volume, or hands over to openHfsPlus when the master directory block turns out
// to wrap one. Values read from the wrapper do not linger: openEmbedded and the inner volume
// header replace the start, block size and extent lists.
bool MacFileSys::openClassic()
{
    if (!ReadMasterDirectoryBlock(HfsStartSector + hfs::kHeaderSectorOffset))
        return false;
    {
        std::array<std::uint8_t, 512> sector{};
        // Read a second time because the kept copy has been swapped to host order, while the
        // wrapper fields are parsed from the disk's own byte order.
        if (ReadAbsoluteSectors(HfsStartSector + hfs::kHeaderSectorOffset, 1, sector.data()) &&
            hfs::MasterDirectoryBlock(sector.data()).wrapsHfsPlus()) {
            MasterDirectoryBlock.fill(0);
            if (!openEmbedded(sector.data(), HfsStartSector))
                return false;
            return openHfsPlus();
        }
    }
    SectorsPerBlock = BlockSize / kSector;
    // The result can be ignored: after a failed read the node size is still 0, so the root sector
    // stays 0 and CheckExtentsHeader fails, which skips the overflow searches.
    ReadExtentsHeaderNode();
    ReadCatalogHeaderNode();
    ExtentsExtentCount = static_cast<std::uint32_t>(ExtentsExtents.size());
    if (StopRequested())
        return true;
    if (ExtentIndexOfNode(ExtentsRootNode) < ExtentsExtentCount)
        ExtentsRootSector = ExtentsNodeSector(ExtentsRootNode);
    if (CheckExtentsHeader() && ExtentsFileBytes / kSector > listedSectors(ExtentsExtents)) {
        const hfs::ExtentList more = SearchExtentsFile(hfs::kExtentsFileId, hfs::kDataFork);
        ExtentsExtents.insert(ExtentsExtents.end(), more.begin(), more.end());
        ExtentsExtentCount = static_cast<std::uint32_t>(ExtentsExtents.size());
    }
    // As on HFS+, the catalog's turn comes after the extents file is complete, and the node size
    // is guessed only when the header fails its checks.
    const bool catalogHeaderGood = CheckCatalogHeader();
    if (catalogHeaderGood && CatalogFileBytes / kSector > listedSectors(CatalogExtents)) {
        const hfs::ExtentList more = SearchExtentsFile(hfs::kCatalogFileId, hfs::kDataFork);
        CatalogExtents.insert(CatalogExtents.end(), more.begin(), more.end());
    }
    if (!catalogHeaderGood)
        CatalogNodeSize = GuessCatalogNodeSize();
    // A deep scan needs no catalog: it searches the sectors for what is left.
    if (GlobalAppInstance().scan.DeepScanFlag || StopRequested())
        return true;
    return CatalogNodeSizeValid();
}
