/*
 * Turns raw bytes of ext superblocks, group descriptors, extent nodes and inodes into plain
 * values, and computes the checksums that guard them. The parsers of extent nodes and inline data
 * are given a buffer's size and answer null when a check fails; those of the superblock rely on
 * the caller for enough bytes. Checksums chain: the result of one call is the starting register of
 * the next, which is how inode seeds and descriptor sums are built piece by piece. Apart from a
 * constant CRC table no state is kept, so calls may come in any order.
 */
#include "engines/ext/ext_format.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>

namespace ext {

using bytes::le16;
using bytes::le32;

SuperblockFields ParseSuperblock(const std::uint8_t* sb)
{
    SuperblockFields f;
    f.inodesCount = le32(sb + 0x00);
    f.blocksCount = (static_cast<std::uint64_t>(le32(sb + 0x150)) << 32) | le32(sb + 0x04);
    f.freeInodesCount = le32(sb + 0x10);
    f.firstDataBlock = le32(sb + 0x14);
    f.logBlockSize = le32(sb + 0x18);
    f.blocksPerGroup = le32(sb + 0x20);
    f.inodesPerGroup = le32(sb + 0x28);
    f.magic = le16(sb + 0x38);
    f.revLevel = le32(sb + 0x4C);
    // Revision 0 has fixed values for the inode size and the first ordinary inode, so the stored
    // fields at 0x58 and 0x54 are then ignored.
    f.inodeSize = f.revLevel == 0 ? 128 : le16(sb + 0x58);
    f.blockGroupNumber = le16(sb + 0x5A);
    f.featureIncompat = le32(sb + 0x60);
    f.descSize = le16(sb + 0xFE);
    f.firstInode = f.revLevel == 0 ? 11 : le32(sb + 0x54);
    return f;
}

std::uint32_t NamedInodesInUse(const SuperblockFields& sb)
{
    const bool countKnown = sb.freeInodesCount <= sb.inodesCount && sb.blockGroupNumber == 0;
    const std::uint32_t used = countKnown ? sb.inodesCount - sb.freeInodesCount : sb.inodesCount;
    // Capped at the used count so that the subtraction below cannot wrap. With 1000 inodes, 900
    // free and first inode 11, 100 are used, 10 reserved and 90 returned; with only 5 used the
    // result is 0.
    const std::uint32_t reserved = std::min(sb.firstInode > 0 ? sb.firstInode - 1 : 0u, used);
    return used - reserved;
}

bool HasSuperblockMagic(const std::uint8_t* sector)
{
    // The two bytes are kSuperblockMagic in little-endian order; the buffer must reach at least 58
    // bytes.
    return sector[0x38] == 0x53 && sector[0x39] == 0xEF;
}

std::uint32_t DescriptorBytes(const SuperblockFields& sb)
{
    return (sb.featureIncompat & kIncompat64Bit) ? sb.descSize : 32;
}

GroupDescriptor ParseGroupDescriptor(const std::uint8_t* d, std::uint32_t size)
{
    GroupDescriptor g;
    g.blockBitmap = le32(d + 0x00);
    g.inodeBitmap = le32(d + 0x04);
    g.inodeTable = le32(d + 0x08);
    // A 32-byte descriptor ends at 0x20, so in a table the bytes from there on belong to the next
    // group; the high halves then stay zero.
    if (size >= 64) {
        g.blockBitmap |= static_cast<std::uint64_t>(le32(d + 0x20)) << 32;
        g.inodeBitmap |= static_cast<std::uint64_t>(le32(d + 0x24)) << 32;
        g.inodeTable |= static_cast<std::uint64_t>(le32(d + 0x28)) << 32;
    }
    return g;
}

namespace {

constexpr std::uint32_t kCrc32cPolynomial = 0x82F63B78u;

// The register change for each possible low byte, worked out bit by bit at compile time, so that
// Crc32c takes one lookup per byte. The mask 0 - (crc & 1) is all ones when the bit shifted out is
// 1, else zero, which applies the polynomial without a branch.
struct Crc32cTable {
    std::uint32_t entry[256];
    constexpr Crc32cTable() : entry()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (kCrc32cPolynomial & (0u - (crc & 1u)));
            entry[i] = crc;
        }
    }
};
constexpr Crc32cTable kCrc32c;

} // namespace

std::uint32_t Crc32c(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = kCrc32c.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t InodeChecksumSeed(std::uint32_t fileSystemSeed, std::uint32_t inode, std::uint32_t generation)
{
    // The bytes are spelled out by shifts, so the seed is the same whatever the byte order of the
    // host.
    const std::uint8_t number[4] = {static_cast<std::uint8_t>(inode), static_cast<std::uint8_t>(inode >> 8),
                                    static_cast<std::uint8_t>(inode >> 16), static_cast<std::uint8_t>(inode >> 24)};
    const std::uint8_t gen[4] = {static_cast<std::uint8_t>(generation), static_cast<std::uint8_t>(generation >> 8),
                                 static_cast<std::uint8_t>(generation >> 16), static_cast<std::uint8_t>(generation >> 24)};
    return Crc32c(Crc32c(fileSystemSeed, number, sizeof number), gen, sizeof gen);
}

std::uint32_t GenerationForChecksum(std::uint32_t fileSystemSeed, std::uint32_t inode, const std::uint8_t* covered,
                                    std::size_t size, std::uint32_t stored)
{
    // Started from register r, the covered bytes give Z(r) ^ Crc32c(0, covered),
    // where Z runs the register over as many zero bytes. The generation's four
    // bytes xor into the register the inode's number left (s), and four zero
    // bytes later meet the covered ones: stored = Z'(s ^ generation) ^ Crc32c(0,
    // covered), Z' over size + 4 zero bytes. One zero bit is undone by
    // shifting back; the polynomial's top bit tells whether it was xored in.
    const std::uint8_t number[4] = {static_cast<std::uint8_t>(inode), static_cast<std::uint8_t>(inode >> 8),
                                    static_cast<std::uint8_t>(inode >> 16), static_cast<std::uint8_t>(inode >> 24)};
    // The register before the generation enters; it depends only on the seed and the inode number,
    // so it can be computed forwards and removed at the end.
    const std::uint32_t afterNumber = Crc32c(fileSystemSeed, number, sizeof number);
    std::uint32_t reg = stored ^ Crc32c(0, covered, size);
    // Undoes one zero bit per step, for the covered bytes and the generation's four: 12 covered
    // bytes take (12 + 4) * 8 = 128 steps. The count is 64-bit so that a large size cannot wrap
    // it.
    for (std::uint64_t bit = 0; bit < (std::uint64_t{size} + 4) * 8; ++bit)
        reg = (reg & 0x80000000u) ? ((reg ^ kCrc32cPolynomial) << 1) | 1u : reg << 1;
    // What is left is afterNumber ^ generation, so a second xor leaves the generation. Some value
    // comes out for any input, so a caller has to confirm it against another block.
    return afterNumber ^ reg;
}

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ data[i]);
        // 0xA001 is 0x8005 with its bits reversed, as the register shifts right.
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc >> 1) ^ (0xA001u & (0u - (crc & 1u))));
    }
    return crc;
}

std::uint16_t GroupDescriptorChecksum(const DescriptorChecksum& how, std::uint32_t group, const std::uint8_t* descriptor,
                                      std::uint32_t bytes)
{
    const std::uint8_t number[4] = {static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(group >> 8),
                                    static_cast<std::uint8_t>(group >> 16), static_cast<std::uint8_t>(group >> 24)};
    const std::uint8_t zero[2] = {0, 0};
    const std::size_t after = kDescriptorChecksumOffset + 2;
    // A descriptor too short to hold its checksum field gives 0; this also keeps bytes - after
    // from wrapping below.
    if (bytes < after)
        return 0;
    switch (how.kind) {
    case DescriptorChecksum::Kind::None:
        return 0;
    case DescriptorChecksum::Kind::Crc32c: {
        // The whole descriptor with its checksum field taken as zero.
        std::uint32_t crc = Crc32c(how.seed, number, sizeof number);
        crc = Crc32c(crc, descriptor, kDescriptorChecksumOffset);
        // Two zero bytes stand in for the checksum field, so the stored value never affects the
        // result. For 64 bytes the sum covers 0 to 29, two zeros, then 32 to 63; for 32 bytes the
        // last step adds nothing.
        crc = Crc32c(crc, zero, sizeof zero);
        crc = Crc32c(crc, descriptor + after, bytes - after);
        return static_cast<std::uint16_t>(crc & 0xFFFF);
    }
    case DescriptorChecksum::Kind::Crc16: {
        std::uint16_t crc = Crc16(0xFFFF, how.uuid, sizeof how.uuid);
        crc = Crc16(crc, number, sizeof number);
        // Unlike the CRC32C case, the checksum field is skipped here, not replaced by zeros.
        crc = Crc16(crc, descriptor, kDescriptorChecksumOffset);
        if (how.wideDescriptors && bytes > after)
            crc = Crc16(crc, descriptor + after, bytes - after);
        return crc;
    }
    }
    return 0;
}

std::optional<ExtentNode> ParseExtentNode(const std::uint8_t* node, std::size_t size)
{
    ExtentHeader h;
    if (!detail::CheckedExtentHeader(node, size, h))
        return std::nullopt;
    ExtentNode out;
    out.depth = h.depth;
    // The header check has bounded the count by the node's size, so a damaged count cannot cause a
    // huge reservation: 60 bytes hold at most 4 entries, 4096 bytes at most 340.
    out.entries.reserve(h.entries);
    for (std::size_t i = 0; i < h.entries; ++i) {
        ExtentEntry entry;
        if (detail::ExtentEntryAt(node, h.depth, i, entry))
            out.entries.push_back(entry);
    }
    return out;
}

namespace {

// The value of the in-inode extended attribute "system.data", or null.
// Layout after the inode's 128 bytes and its i_extra_isize: the magic
// 0xEA020000, then entries (name length u8, name index u8, value offset u16,
// value inode u32, value size u32, hash u32, name) padded to 4 bytes, ended
// by four zero bytes; value offsets count from the first entry.
std::optional<QByteArray> SystemDataAttribute(const Inode& inode)
{
    const std::vector<std::uint8_t>& b = inode.bytes;
    if (b.size() < kInodeBaseBytes + 4)
        return std::nullopt;
    const std::size_t extra = le16(b.data() + 128);
    const std::size_t header = kInodeBaseBytes + extra;
    // The header's end is checked before the magic is read. With 32 extra bytes the magic lies at
    // 160 and the first entry at 164.
    if (extra % 4 != 0 || header + 4 > b.size() || le32(b.data() + header) != 0xEA020000u)
        return std::nullopt;
    const std::size_t first = header + 4;
    std::size_t at = first;
    // Needs a whole 16-byte entry head within the inode; fewer bytes left end the list just as the
    // zero terminator does.
    while (at + 16 <= b.size() && le32(b.data() + at) != 0) {
        const std::size_t nameLength = b[at];
        const std::uint8_t nameIndex = b[at + 1];
        const std::size_t valueOffset = le16(b.data() + at + 2);
        const std::uint32_t valueInode = le32(b.data() + at + 4);
        const std::size_t valueSize = le32(b.data() + at + 8);
        // Must come before the name is compared, which reads up to at + 20.
        if (at + 16 + nameLength > b.size())
            return std::nullopt;
        const bool isData = nameIndex == 7 && nameLength == 4 && std::equal(b.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                                                             b.begin() + static_cast<std::ptrdiff_t>(at + 20),
                                                                             "data");
        if (isData) {
            // A value kept in another inode is refused. The size is tested first, so that b.size()
            // - valueSize cannot wrap.
            if (valueInode != 0 || valueSize > b.size() || first + valueOffset > b.size() - valueSize)
                return std::nullopt;
            return QByteArray(reinterpret_cast<const char*>(b.data() + first + valueOffset),
                              static_cast<qsizetype>(valueSize));
        }
        // Rounds up to 4 bytes: a 4-byte name advances 20, a 5-byte name 24. The step is at least
        // 16, so the loop ends.
        at += (16 + nameLength + 3) & ~std::size_t{3};
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> InlineData(const Inode& inode)
{
    if (inode.bytes.size() < kInodeBaseBytes)
        return std::nullopt;
    const std::uint64_t size = inode.size();
    const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(size, kInodeBlockBytes));
    QByteArray out(reinterpret_cast<const char*>(inode.blockArea()), static_cast<qsizetype>(head));
    // Up to 60 bytes lie wholly in i_block, and the attribute is not looked for.
    if (size <= kInodeBlockBytes)
        return out;
    const std::optional<QByteArray> tail = SystemDataAttribute(inode);
    // A short tail fails the whole read, so a caller never gets truncated data as complete.
    if (!tail || static_cast<std::uint64_t>(tail->size()) < size - kInodeBlockBytes)
        return std::nullopt;
    // Takes only what the inode's size asks for: at size 100, 60 bytes come from i_block and 40
    // from the attribute, and any surplus in the value is dropped.
    out.append(tail->constData(), static_cast<qsizetype>(size - kInodeBlockBytes));
    return out;
}

} // namespace ext
