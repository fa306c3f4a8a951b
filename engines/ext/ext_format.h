// The on-disk structures of ext2, ext3 and ext4 that the ext engine reads,
// as plain parsers over byte buffers: superblock fields, group descriptors,
// inodes, extent nodes and the in-inode extended attributes that hold the
// tail of inline data. Nothing here reads a device; every parser checks its
// offsets against the buffer it is given, so that they can be fuzzed alone.
#pragma once

#include "core/byte_order.h"
#include "core/limits.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ext {

constexpr std::uint16_t kSuperblockMagic = 0xEF53;
constexpr std::uint16_t kExtentMagic = 0xF30A;
// The bytes of the superblock the engine keeps.
constexpr std::size_t kSuperblockCopyBytes = 368;

// Inode flags.
constexpr std::uint32_t kFlagIndex = 0x1000;         // hashed directory
constexpr std::uint32_t kFlagExtents = 0x80000;
constexpr std::uint32_t kFlagInlineData = 0x10000000;

// Incompatible features.
constexpr std::uint32_t kIncompat64Bit = 0x80;

// Inode byte offsets.
constexpr std::size_t kInodeBlockOffset = 40;     // i_block: 15 u32 or the extent root
constexpr std::size_t kInodeBlockBytes = 60;
constexpr std::size_t kInodeBaseBytes = 128;

// The superblock fields the engine reads (the first kSuperblockCopyBytes
// bytes at least must be given). Values are as stored; CheckExtSuperblock
// (core/partition_walk.h) says which of them are usable.
struct SuperblockFields {
    std::uint32_t inodesCount = 0;
    std::uint64_t blocksCount = 0;
    std::uint32_t freeInodesCount = 0;
    std::uint32_t firstDataBlock = 0;
    std::uint32_t logBlockSize = 0;
    std::uint32_t blocksPerGroup = 0;
    std::uint32_t inodesPerGroup = 0;
    std::uint16_t magic = 0;
    std::uint32_t revLevel = 0;
    std::uint16_t inodeSize = 0;        // 128 for revision 0
    std::uint16_t blockGroupNumber = 0; // the group this copy lies in
    std::uint32_t featureIncompat = 0;
    std::uint16_t descSize = 0;         // as stored
    std::uint32_t firstInode = 0;       // the first inode not reserved (11 for revision 0)
};
SuperblockFields ParseSuperblock(const std::uint8_t* superblock);

// The inodes in use that names lead to, as the superblock counts them: the
// used inodes less the reserved ones below the first ordinary inode (the
// root among them). A free count above the inode count says nothing, and
// neither does a backup copy's (one that names its group: it keeps the
// count of its last writing, which the file system's driver does not
// renew): every inode then counts as used. Never more than the inode count.
std::uint32_t NamedInodesInUse(const SuperblockFields& sb);

// Whether the bytes at 0x38 of a sector carry the superblock magic.
bool HasSuperblockMagic(const std::uint8_t* sector);

// The bytes of one group descriptor in the table: 64-bit file systems use
// their stored size, the others 32.
std::uint32_t DescriptorBytes(const SuperblockFields& sb);

// Where a group's bitmaps and inode table lie (block numbers).
struct GroupDescriptor {
    std::uint64_t blockBitmap = 0;
    std::uint64_t inodeBitmap = 0;
    std::uint64_t inodeTable = 0;
};
// `bytes` is the descriptor size in use (32, or 64 and more with the high halves).
GroupDescriptor ParseGroupDescriptor(const std::uint8_t* descriptor, std::uint32_t bytes);

// Features that place or check the group descriptors.
constexpr std::uint32_t kCompatSparseSuper2 = 0x200;
constexpr std::uint32_t kIncompatMetaBg = 0x10;
constexpr std::uint32_t kIncompatChecksumSeed = 0x2000;
constexpr std::uint32_t kRoCompatSparseSuper = 0x1;
constexpr std::uint32_t kRoCompatGdtChecksum = 0x10;
constexpr std::uint32_t kRoCompatMetadataChecksum = 0x400;
// Where a descriptor keeps its checksum (bg_checksum).
constexpr std::size_t kDescriptorChecksumOffset = 0x1E;

// CRC32C (Castagnoli, reflected) over `size` bytes from `crc` as it stands:
// no inversion before or after, as the file system chains it.
std::uint32_t Crc32c(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// The seed of an inode's metadata checksums (its directory blocks among
// them): the file system's seed chained with the inode's number and its
// generation, each as four little-endian bytes.
std::uint32_t InodeChecksumSeed(std::uint32_t fileSystemSeed, std::uint32_t inode, std::uint32_t generation);
// The generation under which a block of inode `inode` whose checksum covers
// `covered` (`size` bytes after the inode's seed) holds the checksum
// `stored`. CRC32C is linear, so the one generation that gives it is found
// by running the register back over the covered bytes: a block checksummed
// under the inode gives its generation, whatever the inode holds now.
std::uint32_t GenerationForChecksum(std::uint32_t fileSystemSeed, std::uint32_t inode, const std::uint8_t* covered,
                                    std::size_t size, std::uint32_t stored);
// CRC-16 (polynomial 0x8005, reflected) the same way.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

// How a file system checks its group descriptors.
struct DescriptorChecksum {
    enum class Kind : std::uint8_t { None, Crc16, Crc32c };
    Kind kind = Kind::None;
    std::uint32_t seed = 0;   // Crc32c: the file system's checksum seed
    std::uint8_t uuid[16] = {};
    bool wideDescriptors = false;   // 64bit: the fields after the checksum are covered (Crc16)
};
// The checksum of group `group`'s descriptor (`bytes` long), as stored in
// bg_checksum; 0 when the kind is None.
std::uint16_t GroupDescriptorChecksum(const DescriptorChecksum& how, std::uint32_t group, const std::uint8_t* descriptor,
                                      std::uint32_t bytes);

// The header of an extent node (in i_block or at the start of a node block).
struct ExtentHeader {
    std::uint16_t magic = 0;
    std::uint16_t entries = 0;
    std::uint16_t max = 0;
    std::uint16_t depth = 0;
};
inline ExtentHeader ParseExtentHeader(const std::uint8_t* p)
{
    ExtentHeader h;
    h.magic = bytes::le16(p + 0);
    h.entries = bytes::le16(p + 2);
    h.max = bytes::le16(p + 4);
    h.depth = bytes::le16(p + 6);
    return h;
}

// One entry of an extent node: a leaf extent when the node's depth is 0,
// else an index entry that names the node one level down.
struct ExtentEntry {
    std::uint32_t logicalBlock = 0;   // ee_block / ei_block
    std::uint64_t block = 0;          // first data block (leaf) or child node block (index)
    std::uint32_t length = 0;         // blocks of a leaf extent (its real length)
    bool unwritten = false;           // a leaf extent allocated but never written
};
struct ExtentNode {
    std::uint16_t depth = 0;
    std::vector<ExtentEntry> entries;
};
// Parses an extent node of `size` bytes. Null when the magic is wrong, the
// depth exceeds the format's limit, or the entry count exceeds what the node
// holds or its own maximum. A leaf extent of length 0 is left out.
std::optional<ExtentNode> ParseExtentNode(const std::uint8_t* node, std::size_t size);

namespace detail {

// The header of an extent node in `h`; false when it fails ParseExtentNode's
// checks. (Not an optional: GCC moves a small optional header through
// partial stores that the next loads wait for, and the walk asks this of
// every inode.)
inline bool CheckedExtentHeader(const std::uint8_t* node, std::size_t size, ExtentHeader& h)
{
    if (size < 12)
        return false;
    h = ParseExtentHeader(node);
    const std::size_t capacity = (size - 12) / 12;
    return h.magic == kExtentMagic && h.depth <= limits::kMaxExtExtentDepth && h.entries <= h.max &&
           h.entries <= capacity;
}

// Entry `i` of a checked node; false for a leaf extent of length 0.
inline bool ExtentEntryAt(const std::uint8_t* node, std::uint16_t depth, std::size_t i, ExtentEntry& entry)
{
    const std::uint8_t* e = node + 12 + 12 * i;
    entry.logicalBlock = bytes::le32(e);
    if (depth == 0) {
        // A length above 32,768 marks an extent that was allocated but
        // never written; its real length is the rest.
        const std::uint16_t stored = bytes::le16(e + 4);
        entry.unwritten = stored > 32768;
        entry.length = entry.unwritten ? stored - 32768u : stored;
        entry.block = (static_cast<std::uint64_t>(bytes::le16(e + 6)) << 32) | bytes::le32(e + 8);
        return entry.length != 0;
    }
    entry.block = (static_cast<std::uint64_t>(bytes::le16(e + 8)) << 32) | bytes::le32(e + 4);
    return true;
}

} // namespace detail

// The first entry ParseExtentNode would give, with the node's depth in
// `depth`, without building the list; null when it would give none. Inline:
// a walk asks it of every inode it meets.
inline std::optional<ExtentEntry> FirstExtentEntry(const std::uint8_t* node, std::size_t size,
                                                   std::uint16_t* depth = nullptr)
{
    ExtentHeader h;
    if (!detail::CheckedExtentHeader(node, size, h))
        return std::nullopt;
    if (depth)
        *depth = h.depth;
    for (std::size_t i = 0; i < h.entries; ++i) {
        ExtentEntry entry;
        if (detail::ExtentEntryAt(node, h.depth, i, entry))
            return entry;
    }
    return std::nullopt;
}

// A copy of one on-disk inode with its fields (read in place: the walk
// reads them for every entry).
struct Inode {
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;   // the whole inode (at least 128 bytes)

    std::uint16_t mode() const { return bytes::le16(bytes.data() + 0); }
    // i_size_lo with i_size_high
    std::uint64_t size() const
    {
        return (static_cast<std::uint64_t>(bytes::le32(bytes.data() + 108)) << 32) | bytes::le32(bytes.data() + 4);
    }
    std::uint32_t atime() const { return bytes::le32(bytes.data() + 8); }
    std::uint32_t ctime() const { return bytes::le32(bytes.data() + 12); }
    std::uint32_t mtime() const { return bytes::le32(bytes.data() + 16); }
    std::uint32_t dtime() const { return bytes::le32(bytes.data() + 20); }
    std::uint16_t linksCount() const { return bytes::le16(bytes.data() + 26); }
    // i_blocks_lo (512-byte units unless huge_file)
    std::uint32_t blocksLo() const { return bytes::le32(bytes.data() + 28); }
    std::uint32_t flags() const { return bytes::le32(bytes.data() + 32); }
    std::uint32_t generation() const { return bytes::le32(bytes.data() + 100); }
    // i_block[i], 0..14
    std::uint32_t block(int i) const
    {
        return (i < 0 || i > 14) ? 0 : bytes::le32(bytes.data() + kInodeBlockOffset + 4 * static_cast<std::size_t>(i));
    }
    const std::uint8_t* blockArea() const { return bytes.data() + kInodeBlockOffset; }
    bool isDirectory() const { return (mode() & 0xF000) == 0x4000; }
    bool isRegular() const { return (mode() & 0xF000) == 0x8000; }
    bool isSymlink() const { return (mode() & 0xF000) == 0xA000; }
    bool hasInlineData() const { return (flags() & kFlagInlineData) != 0; }
    // i_block begins with the extent magic
    bool hasExtentRoot() const { return bytes::le16(bytes.data() + kInodeBlockOffset) == kExtentMagic; }
};

// The bytes of an inline-data inode: at most 60 from i_block and the rest
// from the in-inode "system.data" extended attribute. Null when the inode
// does not hold all `inode.size()` bytes.
std::optional<QByteArray> InlineData(const Inode& inode);

} // namespace ext
