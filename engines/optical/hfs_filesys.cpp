/*
 * Reads the HFS or HFS+ volume of a disc session and reports its folders and files through the
 * disc scanner. ScanHfs opens the volume header, walks the chain of catalog leaves and, when that
 * chain breaks, searches the catalog's nodes for the leaves it missed. Reading and listing are
 * separate passes: leaves are first held with their key ranges, then the gaps left by unreadable
 * ones are worked out, so that the listing can flag folders that may have lost entries. The header
 * must be parsed before anything else, as the block size and extents it sets place every later
 * read.
 */
#include "engines/optical/hfs_filesys.h"
#include "engines/optical/cd_filesys.h"
#include "engines/optical/hfs_records.h"

#include "core/global_app.h"
#include "core/hfs_headers.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The disc is read in 2,048-byte sectors, while volume positions count 512-byte units from the
// disc's start, four to a sector. Unit 146 is sector 146 / 4 = 36, at byte 2 * 512 = 1,024 of it.
constexpr std::uint32_t kS = 2048;
constexpr std::uint32_t kUnit = 512;
constexpr std::uint8_t kHfsKindBits = 5;
// The macro only marks the text for the translators; tr(kReadError) looks the translation up when
// the message is shown.
const char* const kReadError = QT_TRANSLATE_NOOP("HFSFileSys", "Disk Read Error on sector no ");

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The parent id in the key of catalog record `index`, and whether the key's
// name is empty (a thread record); nothing when the key does not fit.
std::optional<std::uint32_t> keyParent(const std::vector<std::uint8_t>& node, std::uint32_t index, bool plus,
                                       bool* emptyName)
{
    // Both key layouts have the parent id at byte 2 and the name's length at byte 6 (two bytes in
    // HFS+, one in HFS), so one check for 8 bytes covers either.
    const int offset = hfs::RecordOffset(node.data(), node.size(), index);
    if (offset < static_cast<int>(hfs::kNodeDescriptorSize) || static_cast<std::size_t>(offset) + 8 > node.size())
        return std::nullopt;
    const std::uint8_t* key = node.data() + offset;
    if (emptyName)
        *emptyName = plus ? be16(key + 6) == 0 : key[6] == 0;
    return be32(key + 2);
}

// The catalog leaves held in memory between reading and listing; past this
// many bytes a leaf is read again when it is listed.
constexpr std::uint64_t kMaxHeldLeafBytes = 64ull << 20;
// The parent id of the root folder's own record.
constexpr std::uint32_t kRootParentId = 1;
// The root folder's id, which is the parent id of the top-level entries. reportRecords puts those
// under the volume item instead of under a folder of this id.
constexpr std::uint32_t kRootFolderId = 2;
// The number of a leaf found outside the catalog's extents.
constexpr std::uint32_t kUnknownNode = UINT32_MAX;

bool stopRequested() { return ScanEngine::StopRequested(); }

} // namespace

// The reader's entries go on with the disc scan's listing: its figure (the
// scan's position) is not started again, which would take it back.
HFSFileSys::HFSFileSys() = default;

// Drops what was gathered from the volume read before. The extents and header figures are not
// touched here: the header parsers and readCatalogHeaderNode set them anew when a volume is
// opened.
void HFSFileSys::Reset()
{
    FoundLeafNodes.clear();
    FoundLeafNodes.shrink_to_fit();
    ListedNodes.clear();
    LostNodes.clear();
    LostFolderRanges.clear();
    m_leaves.clear();
    m_leaves.shrink_to_fit();
    m_heldBytes = 0;
    m_leafBounds.clear();
}

// Null without a scanner or a current session, so callers check it before they read or fill the
// record.
OpticalSessionRecord* HFSFileSys::session() const
{
    return Scanner ? Scanner->currentSessionRecord() : nullptr;
}

// Reads any byte range by way of whole sectors. The offset may pass a sector: sector 100, offset
// 5,000 and 512 bytes become sector 102, offset 904 and a count of one sector. `out` is written
// only on success, which readNode relies on for its zeros.
bool HFSFileSys::readBytes(std::uint32_t sector, std::uint32_t offset, std::size_t bytes, std::uint8_t* out,
                           int attempts)
{
    const std::uint64_t first = std::uint64_t{sector} + offset / kS;
    offset %= kS;
    const std::uint64_t count = (offset + bytes + kS - 1) / kS;
    const std::uint32_t end = Scanner ? Scanner->discEnd() : 0;
    // The start is checked first, so `end - first` cannot wrap. A sector number clamped to
    // 0xFFFFFFFF by a caller is refused here too, as no disc end lies beyond it.
    if (!Scanner || count == 0 || first >= end || count > end - first)
        return false;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(count) * kS);
    for (int a = 0; a < attempts && !stopRequested(); ++a) {
        if (Scanner->ReadDiscSectors(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), buf.data())) {
            std::memcpy(out, buf.data() + offset, bytes);
            return true;
        }
    }
    return false;
}

// The order matters: the walk, then the search for missed leaves, then the lost folder ranges, and
// only then the listing. `walked` splits m_leaves into those the chain gave and those the search
// added, which are listed after them.
void HFSFileSys::ScanHfs(CDFilesys* scanner)
{
    Scanner = scanner;
    HighestId = 0;
    ReadFailed = LostVolume = EmptyNode = VolumeItemAdded = 0;
    Reset();
    m_firstLeafBad = m_firstLeafLost = false;
    if (!Scanner || !session())
        return;
    if (const OpticalDriveNode* node = Scanner->driveNode())
        ReadMethod = node->ReadMethod;
    if (!OpenHfsVolume())
        return;
    // The end is rounded up to a whole sector, so a volume that ends inside a sector still counts
    // that sector.
    Scanner->NoteVolumeEnd((volumeEndByte() + kS - 1) / kS);
    if (FirstLeaf != 0)
        WalkCatalogLeaves(FirstLeaf);
    else
        ReadFailed = 1;
    Q_EMIT ProcessInfo(QString());
    const std::size_t walked = m_leaves.size();
    bool searched = false;
    if (ReadFailed) {
        // Without a first leaf the header gave nothing to go by, so the node size is guessed from
        // the disc. With one, the header's node size stands.
        if (FirstLeaf == 0)
            FindCatalogNodeSize();
        if (NodeSize != 0) {
            SearchBrokenDirectories(CatalogHeaderSector);
            // Leaves of a catalog written in order link to ever higher nodes, so sorting by
            // forward link comes close to the chain's order. The chain's last leaf links to 0 and
            // lands in front; ListFoundLeafNodes moves it to the back.
            std::stable_sort(FoundLeafNodes.begin(), FoundLeafNodes.end(), [](const LeafNodeRecord& a, const LeafNodeRecord& b) {
                return a.ForwardLink < b.ForwardLink;
            });
            ListFoundLeafNodes();
            searched = true;
        }
    }
    // Every leaf has been read: the folders whose entries a lost leaf may
    // have held are known before anything is listed.
    flagFoldersOfLostNodes();
    ListLeaves(0, walked);
    FoundEntrySink* out = Scanner->sink();
    if (searched) {
        // The entries found go under a folder made before they are listed.
        if (!VolumeItemAdded)
            makeLostFolder();
        ListLeaves(walked, m_leaves.size());
        if (out)
            out->BuildTreeFromEntryList(LostVolume != 0);
    }
    if (EmptyNode) {
        if (!VolumeItemAdded)
            makeLostFolder();
        if (out)
            out->BuildTreeFromEntryList(EmptyNode != 0);
    }
    // The counter moves past this volume's ids after the listing, not during it: reportRecords
    // adds it to the catalog ids, and a change between two leaves would part children from their
    // folders. With a counter of 100, catalog id 20 became 120, and the counter goes on from 121
    // if that was the highest.
    if (HighestId + 1 > Scanner->EntryIdCounter)
        Scanner->EntryIdCounter = static_cast<std::uint32_t>(std::min<std::uint64_t>(HighestId + 1, 0xFFFFFFFFu));
    m_leaves.clear();
    m_leaves.shrink_to_fit();
}

// Finds the volume header and leaves VolumeStart and VolumeLength, in 512-byte units, on the
// volume it belongs to. True means that one of the parsers accepted the header and its block size.
bool HFSFileSys::OpenHfsVolume()
{
    OpticalSessionRecord* s = session();
    if (!s)
        return false;
    VolumeStart = std::uint64_t{s->HfsPartitionStart} + 4ull * s->StartSector;
    VolumeLength = s->HfsPartitionBlocks;
    // Two sectors are read because the header, 1,024 bytes into the volume, can fall in the
    // second. A volume at unit 67 starts in sector 16 at byte 1,536, which puts its header at byte
    // 2,560 of the buffer.
    std::vector<std::uint8_t> b(2 * kS);
    const std::uint32_t at = static_cast<std::uint32_t>(std::min<std::uint64_t>(VolumeStart / 4, 0xFFFFFFFFu));
    if (readBytes(at, 0, b.size(), b.data(), 1) && checkSignature(b.data(), at, (VolumeStart % 4) * kUnit + 1024))
        return true;
    // The alternate header: 1,024 bytes before the volume's end.
    const std::uint64_t end = VolumeStart + VolumeLength;
    // The volume's length is needed to find its end, and a tiny end is refused before 2 is taken
    // from it. For an end at unit 1,000 the header is unit 998: sector 249, byte 1,024.
    if (VolumeLength == 0 || end <= 15)
        return false;
    const std::uint64_t unit = end - 2;
    const std::uint32_t sector = static_cast<std::uint32_t>(std::min<std::uint64_t>(unit / 4, 0xFFFFFFFFu));
    if (!readBytes(sector, 0, kS, b.data(), 1))
        return false;
    return checkSignature(b.data(), sector, (unit % 4) * kUnit);
}

// Tells the volume's kind by its signature and has the matching parser take the header. HfsKind
// becomes 7 for HFS+ and HFSX, 2 for plain HFS, and stays 5 when neither is found. A parser that
// refuses the block size leaves it 0, which makes the result false as well.
bool HFSFileSys::checkSignature(const std::uint8_t* buffer, std::uint32_t sector, std::size_t offset)
{
    OpticalSessionRecord* s = session();
    const std::uint8_t* h = buffer + offset;
    HfsKind = 5;
    if (h[0] == 'H' && (h[1] == '+' || h[1] == 'X')) {
        HfsKind = 7;
        VolumeHeaderSector = sector + static_cast<std::uint32_t>(offset / kS);
        parseHfsPlusHeader(h);
    } else if (h[0] == 'B' && h[1] == 'D' && hfs::MasterDirectoryBlock(h).wrapsHfsPlus()) {
        // A wrapper is tested before plain HFS because both begin with "BD"; taken as plain HFS,
        // it would list the wrapper's own catalog. openEmbeddedVolume comes back to this method
        // with the inner header.
        return openEmbeddedVolume(h);
    } else if (h[0] == 'B' && h[1] == 'D') {
        HfsKind = 2;
        VolumeHeaderSector = sector + static_cast<std::uint32_t>(offset / kS);
        parseHfsMdb(h);
    }
    if (s) {
        s->Hfs.Kind = HfsKind;
        s->Hfs.VolumeHeaderSector = VolumeHeaderSector;
        s->Hfs.BlockSize = BlockSize;
        s->Hfs.TotalBlocks = TotalBlocks;
    }
    return HfsKind != 5 && BlockSize != 0;
}

// Moves the reader from an HFS wrapper to the HFS+ volume inside it. The limits are written as
// subtractions so that a large length cannot wrap: in a wrapper of 1,000 units, a volume that
// starts 200 in may have 800 units but not 801. A VolumeLength of 0 means the wrapper's size is
// unknown, and the check is left out.
bool HFSFileSys::openEmbeddedVolume(const std::uint8_t* mdb)
{
    const hfs::MasterDirectoryBlock m(mdb);
    const std::uint64_t start = VolumeStart + m.embeddedVolumeStartSector();
    const std::uint64_t length = m.embeddedVolumeSectorCount();
    // The embedded volume lies inside the wrapper.
    if (m.allocationBlockSize() < kUnit || length == 0 || (VolumeLength != 0 && (start - VolumeStart >= VolumeLength ||
                                                                               length > VolumeLength - (start - VolumeStart))))
        return false;
    const std::uint64_t header = start + hfs::kHeaderSectorOffset;
    std::vector<std::uint8_t> b(kS);
    const std::uint32_t sector = static_cast<std::uint32_t>(std::min<std::uint64_t>(header / 4, 0xFFFFFFFFu));
    if (!readBytes(sector, 0, kS, b.data(), 1))
        return false;
    const std::uint8_t* h = b.data() + (header % 4) * kUnit;
    if (!hfs::VolumeHeader(h).isHfsPlusOrHfsx())
        return false;
    // Both are set before the header is parsed, since the parser places the catalog with
    // blockUnit, which counts from VolumeStart. Before this point a failure leaves the wrapper's
    // values as they were.
    VolumeStart = start;
    VolumeLength = length;
    return checkSignature(b.data(), sector, (header % 4) * kUnit);
}

// The 512-byte unit, from the disc's start, where an allocation block begins. With VolumeStart 64,
// FirstAllocationUnit 0 and blocks of 4,096 bytes, block 10 is unit 64 + 10 * 8 = 144, the start
// of sector 36. BlockSize must have passed a parser's check, or the division drops a remainder.
std::uint64_t HFSFileSys::blockUnit(std::uint32_t start) const
{
    return VolumeStart + FirstAllocationUnit + std::uint64_t{start} * (BlockSize / kUnit);
}

// Sets the block size first, as blockUnit needs it, then the extents of the overflow file and the
// catalog, and last reads the catalog's header node, which needs those. The byte swap is done on
// the copy; `vh` goes on reading the header as it is on the disc.
void HFSFileSys::parseHfsPlusHeader(const std::uint8_t* header)
{
    std::memcpy(VolumeHeaderCopy.data(), header, VolumeHeaderCopy.size());
    const hfs::VolumeHeader vh(header);
    BlockSize = vh.blockSize();
    TotalBlocks = vh.totalBlocks();
    // A block size the format cannot have opens nothing.
    if (BlockSize < kUnit || (BlockSize & (BlockSize - 1)) != 0) {
        BlockSize = 0;
        return;
    }
    SwapHfsPlusVolumeHeader(VolumeHeaderCopy.data());
    FirstAllocationUnit = 0;
    const hfs::ForkData extents = vh.extentsFile();
    ExtentsHeaderUnit = blockUnit(extents.startBlock[0]);
    ExtentsFileExtents.clear();
    // An extent with a count of 0 ends a fork's list before its eight places are used up.
    for (int i = 0; i < 8 && extents.blockCount[i] != 0; ++i)
        ExtentsFileExtents.emplace_back(extents.startBlock[i], extents.blockCount[i]);
    const hfs::ForkData catalog = vh.catalogFile();
    CatalogHeaderUnit = blockUnit(catalog.startBlock[0]);
    CatalogExtents.clear();
    for (int i = 0; i < 8 && catalog.blockCount[i] != 0; ++i)
        CatalogExtents.emplace_back(catalog.startBlock[i], catalog.blockCount[i]);
    readCatalogHeaderNode();
}

// The classic HFS counterpart of parseHfsPlusHeader. Block sizes here need only be multiples of
// 512, so 1,536 is accepted though HFS+ refuses it, blocks are counted from the first allocation
// block rather than the volume's start, and a file has three extents in place of eight.
void HFSFileSys::parseHfsMdb(const std::uint8_t* mdb)
{
    std::memcpy(MdbCopy.data(), mdb, MdbCopy.size());
    const hfs::MasterDirectoryBlock m(mdb);
    BlockSize = m.allocationBlockSize();
    TotalBlocks = m.allocationBlockCount();
    if (BlockSize < kUnit || BlockSize % kUnit != 0) {
        BlockSize = 0;
        return;
    }
    SwapHfsMasterDirectoryBlock(MdbCopy.data());
    FirstAllocationUnit = m.firstAllocationBlock();
    ExtentsHeaderUnit = blockUnit(m.extentsFileStart(0));
    ExtentsFileExtents.clear();
    for (int i = 0; i < 3 && m.extentsFileCount(i) != 0; ++i)
        ExtentsFileExtents.emplace_back(m.extentsFileStart(i), m.extentsFileCount(i));
    CatalogHeaderUnit = blockUnit(m.catalogFileStart(0));
    CatalogExtents.clear();
    for (int i = 0; i < 3 && m.catalogFileCount(i) != 0; ++i)
        CatalogExtents.emplace_back(m.catalogFileStart(i), m.catalogFileCount(i));
    readCatalogHeaderNode();
}

// Reads the catalog's B-tree header. The figures are cleared first, so a failed read leaves
// FirstLeaf at 0, which ScanHfs takes as the sign to search for leaves instead. An invalid node
// size also becomes 0, which the walk and the search check before they read a node.
void HFSFileSys::readCatalogHeaderNode()
{
    OpticalSessionRecord* s = session();
    ExtentsHeaderSector = static_cast<std::uint32_t>(std::min<std::uint64_t>(ExtentsHeaderUnit / 4, 0xFFFFFFFFu));
    CatalogHeaderSector = static_cast<std::uint32_t>(std::min<std::uint64_t>(CatalogHeaderUnit / 4, 0xFFFFFFFFu));
    CatalogHeaderOffset = static_cast<std::uint32_t>(CatalogHeaderUnit % 4) * kUnit;
    RootNode = FirstLeaf = LastLeaf = TotalNodes = NodeSize = MaxKeyLength = 0;
    HeaderRecordCount = 0;
    // The overflow extents belong to the volume opened before; clearing the flag makes the next
    // file that needs them read this volume's.
    OverflowRead = false;
    OverflowExtents.clear();
    std::vector<std::uint8_t> b(kUnit);
    if (readMetadata(CatalogHeaderSector, CatalogHeaderOffset, b.size(), b.data(), 1)) {
        const hfs::BTreeHeader h = hfs::BTreeHeader::read(b.data());
        RootNode = h.rootNode;
        FirstLeaf = h.firstLeafNode;
        LastLeaf = h.lastLeafNode;
        TotalNodes = h.totalNodes;
        NodeSize = hfs::NodeSizeValid(h.nodeSize) ? h.nodeSize : 0;
        MaxKeyLength = h.maxKeyLength;
        HeaderRecordCount = h.numRecords;
    }
    if (s) {
        s->Hfs.CatalogHeaderSector = CatalogHeaderSector;
        s->Hfs.ExtentsHeaderSector = ExtentsHeaderSector;
        s->Hfs.NodeSize = NodeSize;
    }
}

// Places node `n` on the disc. With nodes and blocks of 4,096 bytes and catalog extents of 2
// blocks at 100 and 10 blocks at 500, node 3 begins at byte 12,288; the first extent takes 8,192
// of that, and the node lies 4,096 bytes into the second, at block 501. It fails only when the
// sector does not fit in 32 bits.
bool HFSFileSys::nodePosition(std::uint64_t n, std::uint32_t* sector, std::uint32_t* offset) const
{
    // Through the catalog's extents; past them, on from the first one.
    std::uint64_t byte = std::uint64_t{NodeSize} * n;
    std::uint64_t unitByte = 0;
    bool mapped = false;
    for (const auto& [start, count] : CatalogExtents) {
        const std::uint64_t bytes = std::uint64_t{count} * BlockSize;
        if (byte < bytes) {
            unitByte = blockUnit(start) * kUnit + byte;
            mapped = true;
            break;
        }
        byte -= bytes;
    }
    if (!mapped)
        unitByte = CatalogHeaderUnit * kUnit + std::uint64_t{NodeSize} * n;
    const std::uint64_t first = unitByte / kS;
    if (first > 0xFFFFFFFFu)
        return false;
    *sector = static_cast<std::uint32_t>(first);
    *offset = static_cast<std::uint32_t>(unitByte % kS);
    return true;
}

// The inverse of nodePosition: block 501 in its example gives (8,192 + 4,096) / 4,096 = node 3. A
// place outside the extents is counted from the catalog's header, as nodePosition does past them;
// one before the header has no number and gives all ones.
std::uint64_t HFSFileSys::nodeNumberAt(std::uint32_t sector, std::uint32_t offset) const
{
    if (NodeSize == 0)
        return ~0ull;
    const std::uint64_t at = std::uint64_t{sector} * kS + offset;
    std::uint64_t before = 0;
    for (const auto& [start, count] : CatalogExtents) {
        const std::uint64_t first = blockUnit(start) * kUnit;
        const std::uint64_t bytes = std::uint64_t{count} * BlockSize;
        if (at >= first && at - first < bytes)
            return (before + at - first) / NodeSize;
        before += bytes;
    }
    const std::uint64_t start = CatalogHeaderUnit * kUnit;
    return at >= start ? (at - start) / NodeSize : ~0ull;
}

bool HFSFileSys::readMetadata(std::uint32_t sector, std::uint32_t offset, std::size_t bytes, std::uint8_t* out,
                              int attempts)
{
    if (readBytes(sector, offset, bytes, out, attempts))
        return true;
    // Once more sector by sector, so that the sectors that fail are the ones
    // recorded as unreadable. Metadata with one of them is not used (a
    // node's record offsets and records cannot be trusted).
    const std::uint64_t first = std::uint64_t{sector} + offset / kS;
    const std::uint64_t count = (offset % kS + bytes + kS - 1) / kS;
    const std::uint32_t end = Scanner ? Scanner->discEnd() : 0;
    // The range is checked again because readBytes does not say why it failed: a range past the
    // disc's end or a stop is not worth the slower retry.
    if (!Scanner || stopRequested() || first >= end || count > end - first)
        return false;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(count) * kS);
    if (!Scanner->ReadDiscRetrying(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count), buf.data(), nullptr) ||
        stopRequested())
        return false;
    std::memcpy(out, buf.data() + offset % kS, bytes);
    return true;
}

// The node is filled with zeros first and stays so when the read fails, so a caller can still take
// a descriptor from it and finds no records and no links. NodeSize must not be 0.
bool HFSFileSys::readNode(std::uint32_t sector, std::uint32_t offset, std::vector<std::uint8_t>& node)
{
    node.assign(NodeSize, 0);
    return readMetadata(sector, offset, NodeSize, node.data(), limits::kOpticalHfsReadAttempts);
}

// Loads the overflow file's extents into OverflowExtents, keyed by file id and the file block they
// continue from, by walking the file's leaves. It runs at most once for a volume, when fileRuns
// first meets a file whose own extents fall short.
void HFSFileSys::readOverflowExtents()
{
    if (OverflowRead)
        return;
    // Set before the reading, so that an overflow file that cannot be read is not tried again for
    // each later file.
    OverflowRead = true;
    // Disc byte of byte `at` of the overflow file, through its extents.
    const auto position = [this](std::uint64_t at) -> std::optional<std::uint64_t> {
        for (const auto& [start, count] : ExtentsFileExtents) {
            const std::uint64_t bytes = std::uint64_t{count} * BlockSize;
            if (at < bytes)
                return blockUnit(start) * kUnit + at;
            at -= bytes;
        }
        return std::nullopt;
    };
    const auto read = [&](std::uint64_t at, std::size_t n, std::uint8_t* out) {
        const auto disc = position(at);
        return disc && *disc / kS <= 0xFFFFFFFFu &&
               readBytes(static_cast<std::uint32_t>(*disc / kS), static_cast<std::uint32_t>(*disc % kS), n, out,
                         limits::kOpticalHfsReadAttempts);
    };
    std::vector<std::uint8_t> header(kUnit);
    if (ExtentsFileExtents.empty() || !read(0, header.size(), header.data()))
        return;
    const hfs::BTreeHeader h = hfs::BTreeHeader::read(header.data());
    if (!hfs::NodeSizeValid(h.nodeSize))
        return;
    std::vector<std::uint8_t> node(h.nodeSize);
    std::unordered_set<std::uint32_t> met;
    for (std::uint32_t n = h.firstLeafNode; n != 0 && !stopRequested();) {
        // A damaged chain may lead past the tree, or back to a leaf already read; both end the
        // walk, and what was gathered until then is kept.
        if ((h.totalNodes != 0 && n >= h.totalNodes) || met.size() >= limits::kMaxOpticalHfsOverflowLeaves ||
            !met.insert(n).second)
            break;
        if (!read(std::uint64_t{n} * h.nodeSize, node.size(), node.data()))
            break;
        const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node.data());
        if (!d.isLeaf())
            break;
        // The record count comes from the disc and may be nonsense. Each record has a 2-byte
        // offset at the node's end, which bounds how many can fit.
        const std::uint32_t records = std::min<std::uint32_t>(d.numRecords, (h.nodeSize - hfs::kNodeDescriptorSize) / 2);
        for (std::uint32_t i = 0; i < records; ++i) {
            auto r = hfsdisc::ReadExtentRecord(node.data(), node.size(), i, HfsKind == 7);
            // Only data forks (type 0) are kept, as fileRuns looks up nothing else. Empty records
            // are left out, so that a record found there always brings fileRuns at least one
            // extent more.
            if (r && r->forkType == 0 && !r->extents.empty())
                OverflowExtents.emplace(std::make_pair(r->fileId, r->startBlock), std::move(r->extents));
        }
        n = d.fLink;
    }
}

std::uint64_t HFSFileSys::volumeEndByte() const
{
    // The partition that holds the volume, else its last allocation block.
    return VolumeLength != 0 ? (VolumeStart + VolumeLength) * kUnit : blockUnit(TotalBlocks) * kUnit;
}

// Turns a file's extents into runs of disc byte and length, in file order, until `size` bytes are
// covered. With 2,048-byte blocks, a file of 5,000 bytes in extents of 1 and 2 blocks gives runs
// of 2,048 and 2,952 bytes. An extent that lies outside the volume ends the list, so the runs may
// hold less than `size`; reportRecords compares the two to flag the file.
std::vector<std::pair<std::uint64_t, std::uint64_t>> HFSFileSys::fileRuns(
    std::uint32_t fileId, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extents, std::uint64_t size)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    if (BlockSize == 0)
        return runs;
    // The volume's end and the disc's, in bytes.
    std::uint64_t end = std::uint64_t{Scanner ? Scanner->discEnd() : 0} * kS;
    if (VolumeLength != 0)
        end = std::min(end, (VolumeStart + VolumeLength) * kUnit);
    std::uint64_t covered = 0, blocks = 0;
    auto list = extents;
    for (std::size_t k = 0; covered < size && k < limits::kMaxOpticalHfsFileExtents; ++k) {
        if (k == list.size()) {
            // The record's extents end before the data: the overflow file's
            // record that continues from here.
            readOverflowExtents();
            // `blocks` counts the file's blocks so far, which is where the next overflow record
            // starts: after extents of 4 and 2 blocks, the key is the file's id and 6.
            const auto more = blocks <= 0xFFFFFFFFu ? OverflowExtents.find({fileId, static_cast<std::uint32_t>(blocks)})
                                                    : OverflowExtents.end();
            if (more == OverflowExtents.end())
                break;
            list.insert(list.end(), more->second.begin(), more->second.end());
        }
        const auto [start, count] = list[k];
        // The count is compared with the blocks left after `start`, since a damaged `start +
        // count` could wrap around and pass.
        if (TotalBlocks != 0 && (start >= TotalBlocks || count > TotalBlocks - start))
            break;
        const std::uint64_t byte = blockUnit(start) * kUnit;
        const std::uint64_t want = std::min(std::uint64_t{count} * BlockSize, size - covered);
        // An extent past the end of a cut disc keeps its length (the file
        // is flagged where it is listed).
        const bool pastEnd = Scanner && byte + want <= volumeEndByte() && byte / kS <= 0xFFFFFFFFu &&
                             Scanner->DataPastDiscEnd(static_cast<std::uint32_t>(byte / kS), byte % kS + want);
        if (byte >= end && !pastEnd)
            break;
        const std::uint64_t length = pastEnd ? want : std::min(want, end - byte);
        runs.emplace_back(byte, length);
        covered += length;
        blocks += count;
        // An extent cut by the volume's end is the last one read.
        if (length < std::uint64_t{count} * BlockSize && covered < size)
            break;
    }
    return runs;
}

// Follows the forward links from `firstLeaf` and holds each leaf for the listing. An unreadable
// leaf ends the walk because its link is unknown. An empty one that was read also sets ReadFailed,
// but its link is still followed.
void HFSFileSys::WalkCatalogLeaves(std::uint32_t firstLeaf)
{
    // Each node once: a chain that leads back to a node met before ends there.
    std::unordered_set<std::uint32_t> met;
    for (std::uint32_t n = firstLeaf; n != 0 && NodeSize != 0 && !stopRequested();) {
        if ((TotalNodes != 0 && n >= TotalNodes) || !met.insert(n).second)
            break;
        std::uint32_t sector = 0, offset = 0;
        if (!nodePosition(n, &sector, &offset))
            break;
        std::vector<std::uint8_t> node;
        const bool ok = readNode(sector, offset, node);
        // A stop makes a read fail too; leaving here keeps that node from being counted as lost.
        if (stopRequested())
            break;
        const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node.data());
        if (!ok || d.numRecords == 0) {
            ReadFailed = 1;
            if (n == FirstLeaf) {
                m_firstLeafBad = true;
                m_firstLeafLost = !ok;
            }
            Q_EMIT ProcessInfo(tr("Leaf node ") + tr(kReadError) + QString::number(sector));
        }
        // Marked even when the read failed, so that ListFoundLeafNodes does not read it again.
        ListedNodes.insert(n);
        if (!ok) {
            LostNodes.push_back(n);
            break;
        }
        const std::uint32_t next = d.fLink;
        holdLeaf(n, sector, offset, d.numRecords, std::move(node));
        n = next;
    }
}

// Keeps a leaf for the listing, and the parent ids of its first and last keys for
// flagFoldersOfLostNodes. Keys are sorted by parent id, so these two bound the folders whose
// entries the leaf can hold.
void HFSFileSys::holdLeaf(std::uint32_t number, std::uint32_t sector, std::uint32_t offset, std::uint32_t records,
                          std::vector<std::uint8_t> node)
{
    const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(node.data());
    const std::uint32_t count = std::min<std::uint32_t>(d.numRecords, (NodeSize - hfs::kNodeDescriptorSize) / 2);
    LeafBounds b;
    b.forward = d.fLink;
    b.backward = d.bLink;
    const auto first = count ? keyParent(node, 0, HfsKind == 7, &b.firstIsThread) : std::nullopt;
    const auto last = count ? keyParent(node, count - 1, HfsKind == 7, nullptr) : std::nullopt;
    // Without a number, no link can be matched to the leaf, and with a damaged key its range is
    // unknown. Such a leaf is still listed but takes no part in finding gaps.
    if (first && last && number != kUnknownNode) {
        b.firstParent = *first;
        b.lastParent = *last;
        m_leafBounds.emplace(number, b);
    }
    HeldLeaf leaf;
    leaf.number = number;
    leaf.sector = sector;
    leaf.offset = offset;
    leaf.records = records;
    // A leaf past the limit keeps its place in m_leaves with no data, and ListLeaves reads it
    // again from its sector. With nodes of 8,192 bytes, 8,192 leaves are held.
    if (m_heldBytes + node.size() <= kMaxHeldLeafBytes) {
        m_heldBytes += node.size();
        leaf.data = std::move(node);
    }
    m_leaves.push_back(std::move(leaf));
}

// Fills LostFolderRanges with the ids of folders whose entries may have been in a leaf that was
// lost. It needs the leaves of both the walk and the search, and must run before the listing,
// which asks FolderEntriesLost about each folder.
void HFSFileSys::flagFoldersOfLostNodes()
{
    LostFolderRanges.clear();
    if (stopRequested())
        return;
    // A node a leaf links to that was never read (the search did not find
    // it) is read now: lost when it cannot be.
    if (ReadFailed) {
        std::vector<std::uint32_t> linked;
        for (const auto& [number, b] : m_leafBounds)
            for (const std::uint32_t n : {b.forward, b.backward})
                if (n != 0 && (TotalNodes == 0 || n < TotalNodes) && !ListedNodes.count(n))
                    linked.push_back(n);
        // The leaves on either side of a gap can name the same node, so duplicates are removed
        // before the reading.
        std::sort(linked.begin(), linked.end());
        linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
        std::vector<std::uint8_t> node;
        for (const std::uint32_t n : linked) {
            std::uint32_t sector = 0, offset = 0;
            if (stopRequested())
                break;
            if (!nodePosition(n, &sector, &offset))
                continue;
            ListedNodes.insert(n);
            if (!readNode(sector, offset, node))
                LostNodes.push_back(n);
        }
    }
    if (LostNodes.empty())
        return;
    // Lost leaves lie in gaps of the chain: after a readable leaf whose
    // forward link names a lost node, up to the readable leaf whose
    // backward link names one. The keys the gap held (parent id first) lie
    // between the last key before it and the first key after it: every
    // folder whose id lies between had its thread record there and may have
    // had entries; the folder after it only when its own thread record is
    // not its first key. Gaps do not overlap, so a gap's end is the first
    // closing leaf after its start in key order.
    const std::unordered_set<std::uint32_t> lost(LostNodes.begin(), LostNodes.end());
    // `opens` are the leaves just before a gap and `closes` those just after one. A leaf between
    // two gaps is in both lists.
    std::vector<const LeafBounds*> opens, closes;
    bool firstReadable = false;
    for (const auto& [number, b] : m_leafBounds) {
        if (b.forward != 0 && lost.count(b.forward))
            opens.push_back(&b);
        if (b.backward != 0 && lost.count(b.backward))
            closes.push_back(&b);
        firstReadable = firstReadable || b.backward == 0;
    }
    const auto byFirst = [](const LeafBounds* a, const LeafBounds* b) { return a->firstParent < b->firstParent; };
    const auto byLast = [](const LeafBounds* a, const LeafBounds* b) { return a->lastParent < b->lastParent; };
    std::sort(opens.begin(), opens.end(), byLast);
    std::sort(closes.begin(), closes.end(), byFirst);
    std::vector<bool> closed(closes.size(), false);
    // The last folder id of a gap that ends at `next`. If the leaf before ends with parent 20 and
    // the one after starts with parent 30, the range is 20 to 29 when that first key is folder
    // 30's thread record, as nothing of folder 30 can come before it, and 20 to 30 otherwise.
    const auto endOf = [](const LeafBounds& next, std::uint32_t from) {
        return next.firstIsThread && next.firstParent > from ? next.firstParent - 1 : next.firstParent;
    };
    for (const LeafBounds* open : opens) {
        // With no leaf left to close it, the gap runs to the end of the ids.
        std::uint32_t to = UINT32_MAX;
        for (std::size_t k = 0; k < closes.size(); ++k) {
            // A leaf between two gaps must not close the gap it opens itself, and each closing
            // leaf serves one gap.
            if (closed[k] || closes[k] == open || closes[k]->firstParent < open->lastParent)
                continue;
            closed[k] = true;
            to = endOf(*closes[k], open->lastParent);
            break;
        }
        LostFolderRanges.emplace_back(open->lastParent, to);
    }
    for (std::size_t k = 0; k < closes.size(); ++k) {
        if (closed[k])
            continue;
        // A gap with no readable leaf before it: the chain's start when its
        // first leaf was lost, else after the last key before it.
        std::uint32_t from = kRootParentId;
        // If no leaf with a backward link of 0 was read, the chain's start is in a gap, and the
        // first unmatched leaf takes the range from the root's parent id. Later ones start at the
        // highest parent id that a readable leaf reached before them.
        if (firstReadable) {
            for (const auto& [number, b] : m_leafBounds)
                if (&b != closes[k] && b.lastParent < closes[k]->firstParent)
                    from = std::max(from, b.lastParent);
        }
        firstReadable = true;
        LostFolderRanges.emplace_back(from, endOf(*closes[k], from));
    }
    // The chain's first leaf lost, and no leaf after it read.
    if (m_firstLeafLost && closes.empty())
        LostFolderRanges.emplace_back(kRootParentId, UINT32_MAX);
}

// Both ends of a range count as lost. The answer is only meaningful once flagFoldersOfLostNodes
// has run.
bool HFSFileSys::FolderEntriesLost(std::uint32_t id) const
{
    for (const auto& [from, to] : LostFolderRanges)
        if (id >= from && id <= to)
            return true;
    return false;
}

// Reports the leaves from `from` up to, not including, `to`, and frees each one's data once it is
// listed.
void HFSFileSys::ListLeaves(std::size_t from, std::size_t to)
{
    // The root folder's record, which normally makes the volume item, sorts first and so belongs
    // in the first leaf. When that leaf is bad, the item is made here, before any entry needs it
    // as its parent.
    if (from == 0 && m_firstLeafBad)
        makeLostFolder();
    for (std::size_t i = from; i < to && i < m_leaves.size() && !stopRequested(); ++i) {
        HeldLeaf& leaf = m_leaves[i];
        if (leaf.data.empty() && !readNode(leaf.sector, leaf.offset, leaf.data))
            continue;
        reportRecords(leaf.data, leaf.records, leaf.sector, leaf.number == FirstLeaf);
        leaf.data.clear();
        leaf.data.shrink_to_fit();
    }
}

// Turns the records of one leaf into found entries. The root folder's record becomes the volume
// item; the others are reported with ids shifted by the scanner's counter.
void HFSFileSys::reportRecords(const std::vector<std::uint8_t>& node, std::uint32_t count, std::uint32_t nodeSector,
                               bool firstLeaf)
{
    GlobalApp& a = GlobalAppInstance();
    const OpticalSessionRecord* s = session();
    // Added to the catalog's ids, which start low in each volume, so that they do not meet the ids
    // of entries found before. With a base of 100, file 20 in folder 16 becomes entry 120 under
    // 116.
    const std::uint32_t base = Scanner->EntryIdCounter;
    count = std::min<std::uint32_t>(count, (NodeSize - hfs::kNodeDescriptorSize) / 2);
    std::uint32_t empty = 0;
    for (std::uint32_t j = 0; j < count && !stopRequested(); ++j) {
        const hfsdisc::RecordRead rr = hfsdisc::ReadCatalogRecord(node.data(), node.size(), j, HfsKind == 7);
        if (rr.state == hfsdisc::RecordState::Empty)
            ++empty;
        if (!rr.record)
            continue;
        const hfsdisc::CatalogRecord& r = *rr.record;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
        FoundEntryRecord e;
        e.kindBits = kHfsKindBits;
        e.cameraCode = s ? s->SectorMode : 1;
        e.modifyTime = r.modifyDate != 0 ? r.modifyDate : r.createDate;
        if (r.type == hfsdisc::kFolderRecord) {
            e.attributes = kAttrFolder;
            // A folder's location is the sector of the leaf that holds its record.
            e.startLocation = nodeSector;
            // Some of its entries were in a leaf that could not be read.
            if (FolderEntriesLost(r.id))
                e.flags |= kEntryPartlyUnreadable;
        } else {
            e.attributes = kAttrFile;
            // Each file starts at its own first allocation block, which need
            // not begin a sector; its size is what its extents hold on the
            // disc (a damaged record may claim any size).
            runs = fileRuns(r.id, r.extents, r.dataSize);
            e.size = 0;
            bool pastEnd = false;
            for (const auto& [byte, length] : runs) {
                e.size += length;
                pastEnd = pastEnd || (byte / kS <= 0xFFFFFFFFu &&
                                      Scanner->DataPastDiscEnd(static_cast<std::uint32_t>(byte / kS), byte % kS + length));
            }
            // A record that claims 10,000 bytes while its runs hold 8,192 is listed with 8,192 and
            // flagged.
            if (e.size < r.dataSize || pastEnd)
                e.flags |= kEntryPartlyUnreadable;
            if (!runs.empty()) {
                e.startLocation = runs.front().first / kS;
                e.firstSectorOffset = static_cast<std::uint16_t>(runs.front().first % kS);
            } else if (r.firstCount != 0) {
                const std::uint64_t unit = blockUnit(r.firstStart);
                e.startLocation = unit / 4;
                e.firstSectorOffset = static_cast<std::uint16_t>((unit % 4) * kUnit);
            }
        }
        // Parent id 1 marks the root folder's own record. It sorts before the entries of parent 2,
        // so m_volumeId is set by the time they ask for it. It is not listed as a folder of its
        // own, nor is a second one.
        if (r.parentId == 1) {
            if (r.type == hfsdisc::kFolderRecord && !VolumeItemAdded) {
                if (OpticalSessionRecord* rec = session())
                    rec->VolumeName = r.name.left(64);
                AddHfsVolumeItem(FolderEntriesLost(kRootFolderId));
            }
            continue;
        }
        // Added up in 64 bits: a damaged id that would wrap past 32 bits is left out rather than
        // given the number of another entry.
        const std::uint64_t id = std::uint64_t{r.id} + base;
        if (id > 0xFFFFFFFFu)
            continue;
        e.parentId = r.parentId == 2 ? m_volumeId
                                     : static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{r.parentId} + base, 0xFFFFFFFFu));
        e.id = static_cast<std::uint32_t>(id);
        HighestId = std::max(HighestId, id);
        // A file in one piece is described by its location and size alone. For it, runs left under
        // the same id by an earlier entry are removed, or they would be taken for this file's.
        if (runs.size() > 1) {
            std::vector<CDFilesys::DiscRun> fileRuns;
            fileRuns.reserve(runs.size());
            for (const auto& [byte, length] : runs)
                fileRuns.push_back({byte, length});
            Scanner->FileRuns[e.id] = std::move(fileRuns);
        } else {
            Scanner->FileRuns.erase(e.id);
        }
        Scanner->reportEntry(e, r.name);
        (void)a;
    }
    // A leaf whose records are all empty makes ScanHfs build the tree from the entry list at the
    // end, under a made folder if there is no volume item yet.
    if (count != 0 && empty == count) {
        EmptyNode = 1;
        if (firstLeaf)
            makeLostFolder();
    }
}

// Makes a stand-alone volume item for entries whose root record was not found, and does nothing
// once there is one. The name goes into the session first because AddHfsVolumeItem takes it from
// there.
void HFSFileSys::makeLostFolder()
{
    if (VolumeItemAdded)
        return;
    LostVolume = 1;
    if (OpticalSessionRecord* s = session())
        s->VolumeName = tr("Lost HFS Disc");
    // The root's own record, or its entries, were in a leaf that could not
    // be read.
    AddHfsVolumeItem(m_firstLeafLost || FolderEntriesLost(kRootParentId) || FolderEntriesLost(kRootFolderId));
}

void HFSFileSys::AddHfsVolumeItem(bool rootUnreadable)
{
    const OpticalSessionRecord* s = session();
    FoundEntryRecord record;
    record.attributes = kAttrFolder;
    record.kindBits = kHfsKindBits;
    record.startLocation = VolumeHeaderSector;
    record.size = kS;
    record.cameraCode = s ? s->SectorMode : 1;
    record.opticalSession = Scanner ? Scanner->currentSessionNumber() : 0;
    if (rootUnreadable) {
        record.flags |= kEntryPartlyUnreadable;
        ++GlobalAppInstance().scan.PartlyUnreadableCount;
    }
    const QString name = s && !s->VolumeName.isEmpty() ? s->VolumeName : tr("HFS Volume");
    if (FoundEntrySink* out = Scanner ? Scanner->sink() : nullptr)
        out->AddOpticalSessions(record, 201, 0, name);
    // The id is read after the sink has had the record, since nothing here sets it; top-level
    // entries then take it as their parent.
    m_volumeId = record.id;
    Q_EMIT SetStatusMsg(false);
    VolumeItemAdded = 1;
}

// Guesses the node size from leaves found near where the catalog should start, for a catalog whose
// header gave no first leaf. A node begins with its descriptor and ends with the offset of its
// first record, which is the same in every node, so a leaf with that value 510, 2,046 or 4,094
// bytes in shows where a node ends.
void HFSFileSys::FindCatalogNodeSize()
{
    GlobalApp& a = GlobalAppInstance();
    const OpticalSessionRecord* s = session();
    Q_EMIT ProcessInfo(tr("Reading nodes..."));
    if (!s || s->EndSector == 1)
        return;
    std::vector<std::uint8_t> b(2 * kS);
    const auto leaf = [&](std::size_t x) { return hfsdisc::IsLeafDescriptor(b.data() + x); };
    const auto ends = [&](std::size_t x) { return be16(b.data() + x) == hfs::kFirstRecordOffset; };
    for (std::uint32_t k = 0; k < limits::kMaxOpticalHfsNodeSizeProbes && !stopRequested(); ++k) {
        const std::uint64_t probe = std::uint64_t{CatalogHeaderSector} + k;
        // Two sectors are read at a time, so the probe stops while the one after it is still
        // before the session's end. The test for 0 keeps the subtraction from wrapping.
        if (s->EndSector < 1 || probe >= s->EndSector - 1u)
            break;
        Q_EMIT SetProgressValue(static_cast<ulong>(++a.scan.ProgressPosition));
        if (!readBytes(static_cast<std::uint32_t>(probe), 0, b.size(), b.data(), 1))
            continue;
        std::uint32_t size = 0;
        if (leaf(0)) {
            // Smaller sizes are tried first: a run of 512-byte leaves also has the right values at
            // 2,046 and 4,094 and would pass for larger nodes.
            if (ends(510) && leaf(512) && ends(1022) && leaf(1024) && ends(1534))
                size = 512;
            else if (ends(2046) && leaf(2048) && ends(4094))
                size = 2048;
            else if (ends(4094))
                size = 4096;
        } else if ((leaf(512) && ends(1022)) || (leaf(1024) && ends(1534)) || (leaf(1536) && ends(2046))) {
            size = 512;
        }
        if (size != 0) {
            NodeSize = size;
            if (OpticalSessionRecord* rec = session())
                rec->Hfs.NodeSize = size;
            return;
        }
    }
}

// Looks at the catalog's nodes one by one and notes the leaves in FoundLeafNodes, without reading
// their records. It begins at node 1, as node 0 is the header.
void HFSFileSys::SearchBrokenDirectories(std::uint32_t sector)
{
    GlobalApp& a = GlobalAppInstance();
    const OpticalSessionRecord* s = session();
    if (!s || NodeSize == 0)
        return;
    // The catalog's nodes; without a header, the rest of the session.
    std::uint64_t nodes = TotalNodes;
    if (nodes == 0 && FirstLeaf != 0)
        for (const auto& [start, count] : CatalogExtents)
            nodes += std::uint64_t{count} * BlockSize / NodeSize;
    if (FirstLeaf == 0 || nodes == 0) {
        const std::uint64_t end = std::min<std::uint64_t>(s->EndSector, Scanner->discEnd());
        // Without a header the catalog's size is unknown, so the nodes run on to the end of the
        // session or the disc: 1,000 sectors hold 500 nodes of 4,096 bytes.
        nodes = end > sector ? ((end - sector) * kS - CatalogHeaderOffset) / NodeSize : 0;
    }
    std::vector<std::uint8_t> buf(kS);
    std::uint32_t loaded = 0;
    bool haveLoaded = false, loadedOk = false;
    int chainEnds = 0;
    for (std::uint64_t n = 1; n < nodes && !stopRequested() && NodeSize != 0; ++n) {
        // With no node count to go by, the search ends soon after the chain's last leaf. Each node
        // looked at while such a leaf is the latest one found adds to the count, and the 21st ends
        // it.
        if (FirstLeaf == 0 && !FoundLeafNodes.empty() && FoundLeafNodes.back().ForwardLink == 0 &&
            FoundLeafNodes.back().BackwardLink != 0 && ++chainEnds > 20)
            break;
        std::uint32_t at = 0, offset = 0;
        if (!nodePosition(n, &at, &offset) || at >= Scanner->discEnd())
            break;
        Q_EMIT SetProgressValue(static_cast<ulong>(++a.scan.ProgressPosition));
        Q_EMIT ProcessInfo(n % 2 == 0 ? tr("Please wait for current process to complete") + QStringLiteral("..")
                                      : tr("Searching broken directories..."));
        // Four 512-byte nodes share a sector; it is read once for them, and when it fails it is
        // not tried again for each.
        if (!haveLoaded || loaded != at) {
            loaded = at;
            haveLoaded = true;
            loadedOk = readBytes(at, 0, kS, buf.data(), limits::kOpticalHfsReadAttempts);
        }
        // An unreadable node is passed over without being counted as lost; if a readable leaf
        // links to it, flagFoldersOfLostNodes tries it again.
        if (!loadedOk || !hfsdisc::IsLeafDescriptor(buf.data() + offset))
            continue;
        const hfs::NodeDescriptor d = hfs::NodeDescriptor::read(buf.data() + offset);
        if (FoundLeafNodes.size() >= limits::kMaxOpticalHfsFoundLeaves)
            break;
        FoundLeafNodes.push_back({d.fLink, d.bLink, -1, 1, d.numRecords, static_cast<std::uint16_t>(offset), at});
    }
}

// Reads the leaves the search found and holds them after those of the walk; despite the name,
// ListLeaves lists them later.
void HFSFileSys::ListFoundLeafNodes()
{
    std::vector<LeafNodeRecord> sorted = FoundLeafNodes;
    // Forward links sorted as 0, 5, 7 become 5, 7, 0, which puts the chain's end last. A leaf with
    // no links either way stands alone and stays where it is.
    if (!sorted.empty() && sorted.front().ForwardLink == 0 && sorted.front().BackwardLink != 0)
        std::rotate(sorted.begin(), sorted.begin() + 1, sorted.end());
    for (const LeafNodeRecord& leaf : sorted) {
        if (stopRequested())
            break;
        const std::uint64_t n = nodeNumberAt(leaf.Sector, leaf.ByteOffset);
        // A node the walk (or this list) has read already is not read again.
        if (n <= 0xFFFFFFFFu && !ListedNodes.insert(static_cast<std::uint32_t>(n)).second)
            continue;
        std::vector<std::uint8_t> node;
        if (!readNode(leaf.Sector, leaf.ByteOffset, node)) {
            // Only a node with a number can be matched to the links of its neighbours, and a read
            // broken off by a stop says nothing about the disc.
            if (n <= 0xFFFFFFFFu && !stopRequested())
                LostNodes.push_back(static_cast<std::uint32_t>(n));
            continue;
        }
        holdLeaf(n < kUnknownNode ? static_cast<std::uint32_t>(n) : kUnknownNode, leaf.Sector, leaf.ByteOffset,
                 leaf.RecordCount, std::move(node));
    }
}
