// The ext structure parsers on crafted bytes: extent nodes, inline data and
// the superblock check the drive list and the engine share.
#include "engines/ext/ext_format.h"

#include "core/byte_order.h"
#include "core/partition_walk.h"

#include <array>
#include <gtest/gtest.h>

namespace {

// Builds a node with a 12-byte header and zeroed entries of 12 bytes each. The default 60 bytes
// are the inode's own block area, room for 12 + 4 * 12, so four entries. The counts are written as
// given, even when they do not fit, so that damaged headers can be made.
std::vector<std::uint8_t> extentNode(std::uint16_t entries, std::uint16_t max, std::uint16_t depth, std::size_t size = 60)
{
    std::vector<std::uint8_t> n(size, 0);
    bytes::putLe16(n.data(), 0xF30A);
    bytes::putLe16(n.data() + 2, entries);
    bytes::putLe16(n.data() + 4, max);
    bytes::putLe16(n.data() + 6, depth);
    return n;
}

// The start block has 48 bits, split into a high 16-bit and a low 32-bit part: 0x123456789 is
// stored as 1 and 0x23456789. Neither the header's count nor the bounds are looked at, so in a
// 60-byte node `i` must stay below 4.
void putLeaf(std::vector<std::uint8_t>& n, int i, std::uint32_t logical, std::uint16_t length, std::uint64_t start)
{
    std::uint8_t* e = n.data() + 12 + 12 * i;
    bytes::putLe32(e, logical);
    bytes::putLe16(e + 4, length);
    bytes::putLe16(e + 6, static_cast<std::uint16_t>(start >> 32));
    bytes::putLe32(e + 8, static_cast<std::uint32_t>(start));
}

} // namespace

TEST(ExtExtentNode, LeafExtentsKeepTheirPlaceAndRealLength)
{
    auto n = extentNode(4, 4, 0);
    putLeaf(n, 0, 0, 8, 1000);
    putLeaf(n, 1, 8, 32768, 0x123456789ull);   // an initialised extent of the largest length
    // A stored length above 32768 marks an unwritten extent, and the real length is what exceeds
    // it: 32778 means 10 blocks. Exactly 32768, as in the entry before, is still initialised.
    putLeaf(n, 2, 40000, 32768 + 10, 5000);     // unwritten, 10 blocks
    putLeaf(n, 3, 50000, 0, 6000);              // no blocks: left out
    const auto node = ext::ParseExtentNode(n.data(), n.size());
    ASSERT_TRUE(node.has_value());
    ASSERT_EQ(node->entries.size(), 3u);
    EXPECT_EQ(node->entries[0].length, 8u);
    EXPECT_FALSE(node->entries[0].unwritten);
    EXPECT_EQ(node->entries[1].block, 0x123456789ull);
    EXPECT_EQ(node->entries[1].length, 32768u);
    EXPECT_FALSE(node->entries[1].unwritten);
    // The second extent ends at block 32776 and this one starts at 40000. The gap is a hole and
    // must not shift the later extent.
    EXPECT_EQ(node->entries[2].logicalBlock, 40000u);
    EXPECT_EQ(node->entries[2].length, 10u);
    EXPECT_TRUE(node->entries[2].unwritten);
}

TEST(ExtExtentNode, DamagedHeadersAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> node;
    };
    auto badMagic = extentNode(1, 4, 0);
    // The magic is stored low byte first, so this turns 0xF30A into 0xF300.
    badMagic[0] = 0;
    // Depth 5 is the deepest tree ext4 has, so 6 is the first refused. Five entries need 12 + 60 =
    // 72 bytes of a 60-byte node, and 400 need 4812 of 4096.
    const Case cases[] = {
        {"depth 100", extentNode(1, 4, 100)},
        {"depth 6", extentNode(1, 4, 6)},
        {"more entries than its maximum", extentNode(4, 3, 0)},
        {"more entries than the node holds", extentNode(5, 5, 0)},
        {"a block node claiming 400 entries", extentNode(400, 400, 1, 4096)},
        {"no magic", badMagic},
        {"shorter than a header", std::vector<std::uint8_t>(8, 0)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ext::ParseExtentNode(c.node.data(), c.node.size()).has_value()) << c.what;
    // The counterpart that must pass: 340 entries end at byte 4092, the most a 4 KiB node can
    // hold.
    auto full = extentNode(340, 340, 1, 4096);
    EXPECT_TRUE(ext::ParseExtentNode(full.data(), full.size()).has_value());
}

TEST(ExtExtentNode, FirstEntryIsTheFullParsesFirst)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> node;
    };
    auto leaves = extentNode(3, 4, 0);
    putLeaf(leaves, 0, 0, 8, 1000);
    putLeaf(leaves, 1, 8, 4, 2000);
    auto emptyFirst = extentNode(3, 4, 0);
    putLeaf(emptyFirst, 0, 0, 0, 1000);   // no blocks: the next one is first
    putLeaf(emptyFirst, 1, 5, 32768 + 3, 0x100000002ull);
    auto allEmpty = extentNode(2, 4, 0);
    putLeaf(allEmpty, 0, 0, 0, 1000);
    putLeaf(allEmpty, 1, 1, 0, 2000);
    // An index entry is laid out differently from a leaf: the child block's low half is at offset
    // 4 and its high half at offset 8. The first entry here therefore points to block 0x100000000
    // + 777.
    auto index = extentNode(2, 4, 2);
    bytes::putLe32(index.data() + 12, 0);
    bytes::putLe32(index.data() + 16, 777);   // ei_leaf_lo
    bytes::putLe16(index.data() + 20, 1);     // ei_leaf_hi
    auto badMagic = extentNode(1, 4, 0);
    badMagic[0] = 0;
    const Case cases[] = {
        {"leaves", leaves},
        {"a leaf of no blocks first", emptyFirst},
        {"only leaves of no blocks", allEmpty},
        {"an index node", index},
        {"no entries", extentNode(0, 4, 0)},
        {"bad magic", badMagic},
        {"more entries than the node holds", extentNode(5, 5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto node = ext::ParseExtentNode(c.node.data(), c.node.size());
        // No valid node has depth 99, so the check below fails if the function leaves the value
        // unset.
        std::uint16_t depth = 99;
        const auto first = ext::FirstExtentEntry(c.node.data(), c.node.size(), &depth);
        // A sound node can still have no first entry, as when it is empty or holds only leaves of
        // no blocks. Both that and a refused node must give nothing here.
        ASSERT_EQ(first.has_value(), node && !node->entries.empty());
        if (!first)
            continue;
        EXPECT_EQ(depth, node->depth);
        EXPECT_EQ(first->logicalBlock, node->entries.front().logicalBlock);
        EXPECT_EQ(first->block, node->entries.front().block);
        EXPECT_EQ(first->length, node->entries.front().length);
        EXPECT_EQ(first->unwritten, node->entries.front().unwritten);
    }
}

namespace {

// An inline-data inode of `inodeSize` bytes holding `data`: 60 bytes in
// i_block and the rest in a "system.data" attribute.
ext::Inode inlineInode(const QByteArray& data, std::size_t inodeSize)
{
    ext::Inode inode;
    inode.bytes.assign(inodeSize, 0);
    std::uint8_t* b = inode.bytes.data();
    bytes::putLe16(b, 0x81A4);
    bytes::putLe32(b + 4, static_cast<std::uint32_t>(data.size()));
    bytes::putLe32(b + 32, ext::kFlagInlineData);
    // At most 60 bytes go into i_block; shorter data leaves the remainder zero.
    std::memcpy(b + 40, data.constData(), static_cast<std::size_t>(std::min<qsizetype>(data.size(), 60)));
    // A 128-byte inode has no room for attributes, so data over 60 bytes has nowhere to go, and
    // the inode still claims its full size.
    if (inodeSize > 128) {
        // The extra size of 32 puts the attribute header at 128 + 32 = 160, and the first entry
        // follows its 4-byte magic at 164.
        bytes::putLe16(b + 128, 32);
        bytes::putLe32(b + 160, 0xEA020000u);
        std::uint8_t* e = b + 164;
        const std::size_t tail = data.size() > 60 ? static_cast<std::size_t>(data.size() - 60) : 0;
        // The name is stored as its length, 4, and prefix index 7, which stands for "system.";
        // only "data" is spelled out.
        e[0] = 4;
        e[1] = 7;
        // The offset counts from the first entry: 16 bytes of entry, 4 of name and 4 of zeros as
        // the end mark. The value starts at byte 188, which leaves 68 in a 256-byte inode.
        bytes::putLe16(e + 2, 24);   // after the entry and the end mark
        bytes::putLe32(e + 8, static_cast<std::uint32_t>(tail));
        std::memcpy(e + 16, "data", 4);
        // The value is copied only if it fits, while its size has already been written. 129 bytes
        // in a 256-byte inode thus give an attribute that claims 69 bytes where 68 remain, without
        // writing past the buffer.
        if (164 + 24 + tail <= inodeSize && tail)
            std::memcpy(b + 164 + 24, data.constData() + 60, tail);
    }
    return inode;
}

} // namespace

TEST(ExtInlineData, TakesSixtyBytesFromTheInodeAndTheRestFromTheAttribute)
{
    QByteArray data;
    // The 255 byte values all differ, so a byte taken from the wrong place shows up.
    for (int i = 0; i < 255; ++i)
        data.append(static_cast<char>(i));
    struct Case {
        qsizetype size;
        std::size_t inodeSize;
        bool readable;
    };
    const Case cases[] = {
        {0, 128, true},    {30, 128, true},    {60, 128, true},     {61, 128, false},
        {100, 256, true},  {128, 256, true},   {129, 256, false},  // a 256-byte inode holds 60 + 68
        {255, 1024, true}, {30, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes in " << c.inodeSize);
        const ext::Inode inode = inlineInode(data.left(c.size), c.inodeSize);
        const auto got = ext::InlineData(inode);
        // An empty file must give an empty array, not a refusal.
        ASSERT_EQ(got.has_value(), c.readable);
        if (got) {
            EXPECT_EQ(*got, data.left(c.size));
        }
    }
}

TEST(ExtInlineData, AttributesPastTheInodeAreRefused)
{
    QByteArray data(100, 'x');
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int width;
    };
    // Each case damages one field of an inode that is otherwise readable. The value size
    // 0xFFFFFFF0 tests for wrapping: added to the value's place, 188, in 32 bits it would come to
    // 172, which is inside the inode.
    const Case cases[] = {
        {"value offset past the inode", 164 + 2, 0xFFFF, 2},
        {"value size past the inode", 164 + 8, 0xFFFFFFF0u, 4},
        {"extra size past the inode", 128, 0xFFFC, 2},
        {"name past the inode", 164, 0xFF, 1},
        {"value in another inode", 164 + 4, 12, 4},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage does not add up.
        ext::Inode inode = inlineInode(data, 256);
        std::uint8_t* p = inode.bytes.data() + c.offset;
        if (c.width == 1)
            p[0] = static_cast<std::uint8_t>(c.value);
        else if (c.width == 2)
            bytes::putLe16(p, static_cast<std::uint16_t>(c.value));
        else
            bytes::putLe32(p, c.value);
        EXPECT_FALSE(ext::InlineData(inode).has_value()) << c.what;
    }
}

namespace {

// A sound superblock that cases change one field at a time. Its 16,383 blocks after the first data
// block make two groups of 8192, matching 2048 inodes at 1024 per group, and 16,384 blocks of 1
// KiB are the 32,768 sectors a successful check returns. The setters return the object so changes
// can be chained.
struct Sb {
    std::array<std::uint8_t, 512> b{};
    Sb()
    {
        bytes::putLe32(b.data() + 0x00, 2048);        // inodes
        bytes::putLe32(b.data() + 0x04, 16384);       // blocks
        bytes::putLe32(b.data() + 0x14, 1);           // first data block
        bytes::putLe32(b.data() + 0x18, 0);           // 1 KiB blocks
        bytes::putLe32(b.data() + 0x20, 8192);
        bytes::putLe32(b.data() + 0x28, 1024);
        bytes::putLe16(b.data() + 0x38, 0xEF53);
        bytes::putLe32(b.data() + 0x4C, 1);
        bytes::putLe16(b.data() + 0x58, 256);
    }
    Sb& u32(std::size_t at, std::uint32_t v) { bytes::putLe32(b.data() + at, v); return *this; }
    Sb& u16(std::size_t at, std::uint16_t v) { bytes::putLe16(b.data() + at, v); return *this; }
    // A volume size of 0 means it is not known, and only the fields are checked against each
    // other.
    std::uint64_t check(std::uint64_t volumeSectors = 0) const { return CheckExtSuperblock(b.data(), volumeSectors); }
};

} // namespace

TEST(ExtSuperblockCheck, RefusesWhatCannotBeDividedOrShiftedBy)
{
    struct Case {
        const char* what;
        Sb sb;
        std::uint64_t sectors;
    };
    // A result of 0 means refused. With 512 inodes per group, 2048 inodes would need four groups
    // where the blocks make two. A first data block of 16384 equals the block count, so no data
    // block is left. The last case changes both group sizes together and stays consistent with a
    // single group.
    const Case cases[] = {
        {"plain", Sb(), 32768},
        {"block-size shift 40", Sb().u32(0x18, 40), 0},
        {"block-size shift 3", Sb().u32(0x18, 3), 0},
        {"inode size 100", Sb().u16(0x58, 100), 0},
        {"inode size 0", Sb().u16(0x58, 0), 0},
        {"inode size above the block", Sb().u16(0x58, 2048), 0},
        {"inode size ignored in revision 0", Sb().u32(0x4C, 0).u16(0x58, 100), 32768},
        {"64-bit with descriptor size 0", Sb().u32(0x60, 0x80).u16(0xFE, 0), 0},
        {"64-bit with descriptor size 32", Sb().u32(0x60, 0x80).u16(0xFE, 32), 0},
        {"64-bit with descriptor size 96", Sb().u32(0x60, 0x80).u16(0xFE, 96), 0},
        {"64-bit with descriptor size 64", Sb().u32(0x60, 0x80).u16(0xFE, 64), 32768},
        {"descriptor size ignored without 64-bit", Sb().u16(0xFE, 7), 32768},
        {"inodes per group 0", Sb().u32(0x28, 0), 0},
        {"more inode groups than block groups", Sb().u32(0x28, 512), 0},
        {"first data block past the end", Sb().u32(0x14, 16384), 0},
        {"one group", Sb().u32(0x28, 2048).u32(0x20, 32768), 32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sb.check(), c.sectors) << c.what;
}

TEST(ExtSuperblockCheck, CountsMustFitTheVolumeWhenItsSizeIsGiven)
{
    EXPECT_EQ(Sb().check(32768), 32768u);
    // The volume may be smaller than the superblock claims as long as it could hold the inodes,
    // and the result is still the superblock's own size, not the volume's.
    EXPECT_EQ(Sb().check(2048 * 2), 32768u);          // 2048 blocks hold 2048 inodes
    EXPECT_EQ(Sb().check(2047 * 2), 0u);
    EXPECT_EQ(Sb().check(1), 0u);
}

TEST(ExtGroupDescriptor, HighHalvesOnlyInTheLargeForm)
{
    std::array<std::uint8_t, 64> d{};
    bytes::putLe32(d.data() + 0x00, 0x11);
    bytes::putLe32(d.data() + 0x04, 0x22);
    bytes::putLe32(d.data() + 0x08, 0x33);
    // The high halves are set in the same bytes that are parsed both ways, so the 32-byte form
    // must ignore them. In the 64-byte form each is shifted up by 32 bits: 1 and 0x11 give
    // 0x100000011.
    bytes::putLe32(d.data() + 0x20, 1);
    bytes::putLe32(d.data() + 0x24, 2);
    bytes::putLe32(d.data() + 0x28, 3);
    const ext::GroupDescriptor small = ext::ParseGroupDescriptor(d.data(), 32);
    EXPECT_EQ(small.blockBitmap, 0x11u);
    EXPECT_EQ(small.inodeBitmap, 0x22u);
    EXPECT_EQ(small.inodeTable, 0x33u);
    const ext::GroupDescriptor large = ext::ParseGroupDescriptor(d.data(), 64);
    EXPECT_EQ(large.blockBitmap, 0x100000011ull);
    EXPECT_EQ(large.inodeBitmap, 0x200000022ull);
    EXPECT_EQ(large.inodeTable, 0x300000033ull);
}

// The inodes a walk from the root meets on a sound volume, read from the
// superblock's fields (at their offsets); counts that cannot be right give
// a number no larger than the inode count, and never wrap.
TEST(ExtSuperblockFields, NamedInodesInUseAreTheUsedLessTheReserved)
{
    // The number is inodes less free ones less those before the first usable inode. For the sound
    // case, 2048 - 1938 = 110 are used, and a first inode of 11 reserves 10, which leaves 100.
    // Where the reserved exceed the used, the result is 0 instead of wrapping round. In the backup
    // case the free count is disregarded, so all 2048 count as used.
    struct Case {
        const char* what;
        Sb sb;
        std::uint32_t named;
    };
    // Sb() has 2,048 inodes, revision 1.
    const Case cases[] = {
        {"sound", Sb().u32(0x10, 2048 - 110).u32(0x54, 11), 100},
        {"only the reserved ones used", Sb().u32(0x10, 2048 - 10).u32(0x54, 11), 0},
        {"more reserved than used", Sb().u32(0x10, 2048 - 5).u32(0x54, 11), 0},
        {"every inode free", Sb().u32(0x10, 2048).u32(0x54, 11), 0},
        {"more free than inodes: all count as used", Sb().u32(0x10, 5000).u32(0x54, 11), 2048 - 10},
        {"none free", Sb().u32(0x10, 0).u32(0x54, 11), 2048 - 10},
        {"a backup copy: its count is old", Sb().u32(0x10, 2048 - 110).u32(0x54, 11).u16(0x5A, 1), 2048 - 10},
        {"first inode 0: none reserved", Sb().u32(0x10, 2048 - 110).u32(0x54, 0), 110},
        {"first inode past the count", Sb().u32(0x10, 2048 - 110).u32(0x54, 4000000000u), 0},
        {"the highest counts", Sb().u32(0x00, UINT32_MAX).u32(0x10, 0).u32(0x54, 1), UINT32_MAX},
        // Revision 0 reserves the first ten whatever the field says.
        {"revision 0", Sb().u32(0x4C, 0).u32(0x10, 2048 - 110).u32(0x54, 500), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ext::NamedInodesInUse(ext::ParseSuperblock(c.sb.b.data())), c.named);
    }
}
