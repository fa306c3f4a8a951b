/*
 * Decodes the big-endian structures of HFS and HFS+ volumes: the two volume headers, B-tree node
 * descriptors, the B-tree header and record offsets. The two header views keep a pointer and
 * decode a field when it is asked for, so the buffer must outlive them, while the fork and B-tree
 * readers copy their fields into plain structs. The swap functions instead rewrite a header in
 * place. The views expect on-disk order, so numeric fields of a block that has been through a swap
 * function would come out reversed if read through a view.
 */
#include "core/hfs_headers.h"

#include "core/byte_order.h"

#include <algorithm>
#include <utility>

namespace hfs {

namespace {
constexpr int kVolumeNameOffset = 36;
constexpr int kVolumeNameMaxChars = 27;
} // namespace

std::uint16_t MasterDirectoryBlock::signature() const { return bytes::be16(m_p); }
std::uint32_t MasterDirectoryBlock::allocationBlockSize() const { return bytes::be32(m_p + 20); }
std::uint16_t MasterDirectoryBlock::firstAllocationBlock() const { return bytes::be16(m_p + 28); }
std::uint16_t MasterDirectoryBlock::embeddedSignature() const { return bytes::be16(m_p + 124); }
std::uint16_t MasterDirectoryBlock::embeddedStartBlock() const { return bytes::be16(m_p + 126); }
std::uint16_t MasterDirectoryBlock::embeddedBlockCount() const { return bytes::be16(m_p + 128); }

QString MasterDirectoryBlock::volumeName() const
{
    // The length byte comes from disk and is clamped to the 27 characters the field can hold. A
    // length byte of 200 therefore reads at most bytes 37 to 63.
    const int length = std::min<int>(m_p[kVolumeNameOffset], kVolumeNameMaxChars);
    int n = 0;
    while (n < length && m_p[kVolumeNameOffset + 1 + n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char*>(m_p + kVolumeNameOffset + 1), n);
}

bool MasterDirectoryBlock::wrapsHfsPlus() const
{
    const std::uint16_t sig = embeddedSignature();
    return sig == kHfsPlusSignature || sig == 0x2B48;
}

std::uint64_t MasterDirectoryBlock::embeddedVolumeStartSector() const
{
    // Widening before the multiplication keeps the product in 64 bits, and dividing last loses no
    // partial blocks. Start block 10 with 4096-byte blocks and a first allocation block of 20
    // gives 40960 / 512 + 20 = sector 100.
    return static_cast<std::uint64_t>(embeddedStartBlock()) * allocationBlockSize() / 512u +
           firstAllocationBlock();
}

std::uint64_t MasterDirectoryBlock::embeddedVolumeSectorCount() const
{
    // This is a length, so firstAllocationBlock() is not added. A remainder below 512 bytes is
    // dropped.
    return static_cast<std::uint64_t>(embeddedBlockCount()) * allocationBlockSize() / 512u;
}

std::uint16_t MasterDirectoryBlock::allocationBlockCount() const { return bytes::be16(m_p + 18); }
std::uint32_t MasterDirectoryBlock::extentsFileBytes() const { return bytes::be32(m_p + 130); }
std::uint32_t MasterDirectoryBlock::catalogFileBytes() const { return bytes::be32(m_p + 146); }
// Descriptors are 4 bytes apart, and i is not checked here. With i = 2 the catalog count sits at
// byte 160, the last two bytes of the block.
std::uint16_t MasterDirectoryBlock::extentsFileStart(int i) const { return bytes::be16(m_p + 134 + 4 * i); }
std::uint16_t MasterDirectoryBlock::extentsFileCount(int i) const { return bytes::be16(m_p + 136 + 4 * i); }
std::uint16_t MasterDirectoryBlock::catalogFileStart(int i) const { return bytes::be16(m_p + 150 + 4 * i); }
std::uint16_t MasterDirectoryBlock::catalogFileCount(int i) const { return bytes::be16(m_p + 152 + 4 * i); }

// The caller must keep offset + 80 within the header, because nothing is checked here.
ForkData VolumeHeader::fork(int offset) const
{
    ForkData f;
    const std::uint8_t* p = m_p + offset;
    f.logicalSize = bytes::be64(p);
    f.clumpSize = bytes::be32(p + 8);
    f.totalBlocks = bytes::be32(p + 12);
    for (int i = 0; i < 8; ++i) {
        f.startBlock[i] = bytes::be32(p + 16 + 8 * i);
        f.blockCount[i] = bytes::be32(p + 20 + 8 * i);
    }
    return f;
}

NodeDescriptor NodeDescriptor::read(const std::uint8_t* node)
{
    NodeDescriptor d;
    d.fLink = bytes::be32(node);
    d.bLink = bytes::be32(node + 4);
    d.kindHeight = bytes::be16(node + 8);
    d.numRecords = bytes::be16(node + 10);
    return d;
}

int RecordOffset(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index)
{
    // The size test comes first so that the unsigned subtraction cannot wrap. A 512-byte node
    // allows indexes up to 248, whose slot is 512 - 2 - 496 = 14, directly after the descriptor.
    // The index is not compared with numRecords.
    if (nodeSize < kNodeDescriptorSize + 2 || index > (nodeSize - kNodeDescriptorSize) / 2 - 1)
        return -1;
    const std::size_t slot = nodeSize - 2 - 2 * static_cast<std::size_t>(index);
    if (slot < kNodeDescriptorSize)
        return -1;
    // A 16-bit value widened to int is at least 0, so it cannot be mistaken for the -1 failure
    // result.
    return bytes::be16(node + slot);
}

// Offsets count from the start of the node, so the header record begins at byte 14 with treeDepth.
// The node size is returned as stored; NodeSizeValid is the separate range test.
BTreeHeader BTreeHeader::read(const std::uint8_t* sector)
{
    BTreeHeader h;
    h.bLink = bytes::be32(sector + 4);
    h.numRecords = bytes::be16(sector + 10);
    h.treeDepth = bytes::be16(sector + 14);
    h.rootNode = bytes::be32(sector + 16);
    h.firstLeafNode = bytes::be32(sector + 24);
    h.lastLeafNode = bytes::be32(sector + 28);
    h.nodeSize = bytes::be16(sector + 32);
    h.maxKeyLength = bytes::be16(sector + 34);
    h.totalNodes = bytes::be32(sector + 36);
    return h;
}

std::uint16_t VolumeHeader::signature() const { return bytes::be16(m_p); }
std::uint32_t VolumeHeader::blockSize() const { return bytes::be32(m_p + 40); }
std::uint32_t VolumeHeader::totalBlocks() const { return bytes::be32(m_p + 44); }
std::uint32_t VolumeHeader::freeBlocks() const { return bytes::be32(m_p + 48); }

} // namespace hfs

namespace {

void swap16(std::uint8_t* p) { std::swap(p[0], p[1]); }
void swap32(std::uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
void swap64(std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        std::swap(p[i], p[7 - i]);
}

// A big-endian field of `width` bytes to host order (this program runs on
// little-endian machines only; the static_assert below keeps it honest).
void toHost(std::uint8_t* p, int width)
{
    switch (width) {
    case 2: swap16(p); break;
    case 4: swap32(p); break;
    case 8: swap64(p); break;
    default: break;
    }
}

} // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the HFS swaps assume a little-endian host");

void SwapHfsMasterDirectoryBlock(std::uint8_t* mdb)
{
    // Offsets and widths of the numeric fields after the signature.
    static constexpr std::pair<int, int> fields[] = {
        {2, 4},   {6, 4},   {10, 2},  {12, 2},  {14, 2},  {16, 2},  {18, 2},  {20, 4},  {24, 4},
        {28, 2},  {30, 4},  {34, 2},  {64, 4},  {68, 2},  {70, 4},  {74, 4},  {78, 4},  {82, 2},
        {84, 4},  {88, 4},  {124, 2}, {126, 2}, {128, 2}, {130, 4}, {134, 2}, {136, 2}, {138, 2},
        {140, 2}, {142, 2}, {144, 2}, {146, 4}, {150, 2}, {152, 2}, {154, 2}, {156, 2}, {158, 2},
        {160, 2},
    };
    // The swap is its own inverse: a second call on the same block restores disk order, so convert
    // a block once.
    for (const auto& [offset, width] : fields)
        toHost(mdb + offset, width);
}

void SwapHfsPlusVolumeHeader(std::uint8_t* header)
{
    toHost(header + 4, 4);   // attributes
    toHost(header + 8, 4);   // last-mounted version
    for (int offset = 12; offset <= 68; offset += 4)
        toHost(header + offset, 4);
    toHost(header + 72, 8);  // encodings bitmap
    // The forks start at 112, 192, 272, 352 and 432, and the last one ends exactly at byte 512.
    for (int fork = 112; fork < 512; fork += 80) {
        toHost(header + fork, 8);        // logical size
        toHost(header + fork + 8, 4);    // clump size
        toHost(header + fork + 12, 4);   // total blocks
        for (int e = 0; e < 16; ++e)     // eight start-block / block-count pairs
            toHost(header + fork + 16 + 4 * e, 4);
    }
}

std::uint64_t ReadBigEndianU64(const std::uint8_t* p) { return bytes::be64(p); }

void SwapBytePairs(std::uint8_t* buffer, int count)
{
    // Testing i + 1 keeps the pair inside the buffer: a count of 5 swaps bytes 0-1 and 2-3 and
    // leaves byte 4. A zero or negative count does nothing.
    for (int i = 0; i + 1 < count; i += 2)
        swap16(buffer + i);
}
