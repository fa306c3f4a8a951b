// The two headers that identify an HFS-family volume, both at byte 1024 of
// the volume (its sector 2) and both big-endian on disk:
//  - the classic HFS master directory block ("BD", 162 bytes), which may wrap
//    an embedded HFS+ volume;
//  - the HFS+ / HFSX volume header ("H+" / "HX", 512 bytes).
//
// The views read fields straight from the on-disk bytes (no copy, no swap);
// the Swap* functions convert a header in place for code that keeps it as a
// native-order block. Views never read outside the size they are given.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace hfs {

constexpr std::size_t kMasterDirectoryBlockSize = 162;
constexpr std::size_t kVolumeHeaderSize = 512;
// Both headers start 1024 bytes into the volume.
constexpr std::uint64_t kHeaderSectorOffset = 2;

constexpr std::uint16_t kHfsSignature = 0x4244;       // "BD"
constexpr std::uint16_t kHfsPlusSignature = 0x482B;   // "H+"
constexpr std::uint16_t kHfsxSignature = 0x4858;      // "HX"

// Classic HFS master directory block, read in on-disk (big-endian) order.
class MasterDirectoryBlock {
public:
    // `bytes` must hold at least kMasterDirectoryBlockSize bytes.
    explicit MasterDirectoryBlock(const std::uint8_t* bytes) : m_p(bytes) {}

    bool isHfs() const { return signature() == kHfsSignature; }
    std::uint16_t signature() const;
    std::uint32_t allocationBlockSize() const;      // drAlBlkSiz, byte 20
    std::uint16_t firstAllocationBlock() const;     // drAlBlSt, byte 28: in 512-byte sectors
    // The volume name (Pascal string at byte 36, at most 27 characters, cut
    // at a NUL), as 8-bit text.
    QString volumeName() const;
    std::uint16_t embeddedSignature() const;        // drEmbedSigWord, byte 124
    std::uint16_t embeddedStartBlock() const;       // drEmbedExtent.startBlock, byte 126
    std::uint16_t embeddedBlockCount() const;       // drEmbedExtent.blockCount, byte 128
    // An HFS+ volume is embedded in this HFS wrapper (signature "H+" in either byte order).
    bool wrapsHfsPlus() const;
    // Sector of the embedded volume's start, relative to the wrapper's start
    // (its header lies 2 sectors further). 64-bit: the product cannot overflow.
    std::uint64_t embeddedVolumeStartSector() const;
    // Sectors of the embedded volume (its extent in allocation blocks).
    std::uint64_t embeddedVolumeSectorCount() const;
    std::uint16_t allocationBlockCount() const;     // drNmAlBlks, byte 18
    std::uint32_t extentsFileBytes() const;         // drXTFlSize, byte 130
    std::uint32_t catalogFileBytes() const;         // drCTFlSize, byte 146
    // Descriptor i (0..2) of drXTExtRec (byte 134) and drCTExtRec (byte 150):
    // start block and block count, 16 bits each.
    std::uint16_t extentsFileStart(int i) const;
    std::uint16_t extentsFileCount(int i) const;
    std::uint16_t catalogFileStart(int i) const;
    std::uint16_t catalogFileCount(int i) const;

private:
    const std::uint8_t* m_p;
};

// The 80-byte fork data of an HFS+ volume header: sizes and the first
// eight extents (allocation blocks) of one special file.
struct ForkData {
    std::uint64_t logicalSize = 0;
    std::uint32_t clumpSize = 0;
    std::uint32_t totalBlocks = 0;
    std::uint32_t startBlock[8] = {};
    std::uint32_t blockCount[8] = {};
};

// HFS+ / HFSX volume header, read in on-disk (big-endian) order.
class VolumeHeader {
public:
    // `bytes` must hold kVolumeHeaderSize bytes.
    explicit VolumeHeader(const std::uint8_t* bytes) : m_p(bytes) {}

    std::uint16_t signature() const;
    bool isHfsPlus() const { return signature() == kHfsPlusSignature; }
    bool isHfsx() const { return signature() == kHfsxSignature; }
    bool isHfsPlusOrHfsx() const { return isHfsPlus() || isHfsx(); }
    std::uint32_t blockSize() const;     // byte 40
    std::uint32_t totalBlocks() const;   // byte 44
    std::uint32_t freeBlocks() const;    // byte 48
    // Products in 64 bits (a volume of 2^32 blocks of 64 KiB is valid).
    std::uint64_t totalBytes() const { return static_cast<std::uint64_t>(blockSize()) * totalBlocks(); }
    std::uint64_t freeBytes() const { return static_cast<std::uint64_t>(blockSize()) * freeBlocks(); }
    // The fork data of the allocation (byte 112), extents-overflow (192)
    // and catalog (272) files.
    ForkData allocationFile() const { return fork(112); }
    ForkData extentsFile() const { return fork(192); }
    ForkData catalogFile() const { return fork(272); }
    ForkData fork(int offset) const;

private:
    const std::uint8_t* m_p;
};

// B-tree nodes (the catalog and extents-overflow files of both formats).
// A node starts with a 14-byte descriptor; the table of record offsets
// (u16 each) grows backwards from the node's last two bytes, which hold the
// offset of record 0 (14).
constexpr std::size_t kNodeDescriptorSize = 14;
constexpr std::uint16_t kFirstRecordOffset = 14;
// Kind and height read as one big-endian u16: a leaf at height 1.
constexpr std::uint16_t kLeafKindHeight = 0xFF01;
// Node sizes a B-tree may have: multiples of 512 from 512 to 32768.
constexpr std::uint32_t kMinNodeSize = 512;
constexpr std::uint32_t kMaxNodeSize = 32768;
inline bool NodeSizeValid(std::uint32_t size)
{
    return size >= kMinNodeSize && size <= kMaxNodeSize && size % 512 == 0;
}

struct NodeDescriptor {
    std::uint32_t fLink = 0;
    std::uint32_t bLink = 0;
    std::uint16_t kindHeight = 0;   // kind (s8) and height (u8) as one big-endian value
    std::uint16_t numRecords = 0;
    bool isLeaf() const { return kindHeight == kLeafKindHeight; }
    // `node` must hold kNodeDescriptorSize bytes.
    static NodeDescriptor read(const std::uint8_t* node);
};

// Offset of record `index` of a node of `nodeSize` bytes, as its table says;
// -1 when the table slot itself would lie in the descriptor. The offset is
// not checked: callers check each field they read against the node's end.
int RecordOffset(const std::uint8_t* node, std::size_t nodeSize, std::uint32_t index);

// The header node's descriptor and header record (node 0 of a B-tree file;
// its first 512 bytes hold everything read here).
struct BTreeHeader {
    std::uint32_t bLink = 0;
    std::uint16_t numRecords = 0;
    std::uint16_t treeDepth = 0;      // byte 14
    std::uint32_t rootNode = 0;       // byte 16
    std::uint32_t firstLeafNode = 0;  // byte 24
    std::uint32_t lastLeafNode = 0;   // byte 28
    std::uint16_t nodeSize = 0;       // byte 32
    std::uint16_t maxKeyLength = 0;   // byte 34
    std::uint32_t totalNodes = 0;     // byte 36
    static constexpr std::size_t kBytes = 40;
    // `sector` must hold kBytes bytes.
    static BTreeHeader read(const std::uint8_t* sector);
};

} // namespace hfs

// Converts the numeric fields of a 162-byte master directory block from
// big-endian to host order in place. The signature (byte 0), the volume name
// and the Finder information are left as they are.
void SwapHfsMasterDirectoryBlock(std::uint8_t* mdb);

// Converts a 512-byte HFS+ volume header in place: attributes, last-mounted
// version, every u32 field from byte 12 to byte 68 (journal block .. write
// count), the encodings bitmap and the five fork descriptors. Signature,
// version and Finder information are left as they are.
void SwapHfsPlusVolumeHeader(std::uint8_t* header);

// Eight bytes, most significant first.
std::uint64_t ReadBigEndianU64(const std::uint8_t* p);

// Swaps the two bytes of every whole 16-bit unit in the first `count` bytes
// (big-endian UTF-16 names and numbers); a trailing odd byte is left alone.
void SwapBytePairs(std::uint8_t* buffer, int count);
