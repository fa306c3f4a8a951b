// The directory-block parsers on hand-made blocks: where a block's entries
// end, the first block of a linear folder, hashed roots, blocks that hold
// entries only, the checksums directory blocks keep, inline folders and the
// decoding of names; the name hashes against debugfs's.
#include "engines/ext/ext_directory.h"
#include "engines/ext/ext_format.h"

#include "core/byte_order.h"
#include "tests/support/test_util.h"

#include <QRegularExpression>

#include <QStringList>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Appends one ext4_dir_entry_2.
void entry(std::vector<std::uint8_t>& b, std::uint32_t inode, std::uint16_t recLen, const QByteArray& name,
           std::uint8_t type = 1)
{
    const std::size_t at = b.size();
    b.resize(at + std::max<std::size_t>(recLen, 8 + static_cast<std::size_t>(name.size())), 0);
    bytes::putLe32(b.data() + at, inode);
    bytes::putLe16(b.data() + at + 4, recLen);
    b[at + 6] = static_cast<std::uint8_t>(name.size());
    b[at + 7] = type;
    std::memcpy(b.data() + at + 8, name.constData(), static_cast<std::size_t>(name.size()));
}

QStringList names(const std::vector<ext::DirEntry>& entries)
{
    QStringList out;
    for (const ext::DirEntry& e : entries)
        out << QString::fromLatin1(e.name) + u':' + QString::number(e.inode);
    return out;
}

QStringList names(const ext::DirListing& listing)
{
    QStringList out;
    for (const ext::DirListing::Entry& e : listing.entries)
        out << QString::fromLatin1(listing.name(e), e.nameLength) + u':' + QString::number(e.inode);
    return out;
}

} // namespace

TEST(ExtDirectory, ABlocksEntriesEndWhereTheyCannotBeRight)
{
    const struct {
        const char* what;
        std::vector<std::tuple<std::uint32_t, std::uint16_t, QByteArray>> entries;
        QStringList expected;
    } cases[] = {
        {"two entries filling the block", {{12, 16, "a.txt"}, {13, 1008, "b"}}, {"a.txt:12", "b:13"}},
        {"one entry of the whole block", {{12, 1024, "only"}}, {"only:12"}},
        {"a free slot is passed over", {{0, 24, "gone"}, {14, 1000, "kept"}}, {"kept:14"}},
        {"record length 0 ends the block", {{12, 16, "a.txt"}, {13, 0, "b"}}, {"a.txt:12"}},
        {"record length not a multiple of 4", {{12, 16, "a.txt"}, {13, 1006, "b"}}, {"a.txt:12"}},
        {"record shorter than its name", {{12, 12, "a-long-name"}}, {}},
        {"record past the block", {{12, 16, "a.txt"}, {13, 1012, "b"}}, {"a.txt:12"}},
        {"empty name", {{12, 16, ""}, {13, 1008, "b"}}, {}},
        {"inode above the count", {{12, 16, "a.txt"}, {5000, 1008, "b"}}, {"a.txt:12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> block;
        for (const auto& [inode, recLen, name] : c.entries)
            entry(block, inode, recLen, name);
        block.resize(1024, 0);
        std::vector<ext::DirEntry> out;
        ext::ParseDirectoryEntries(block.data(), block.size(), 0, 4096, out);
        EXPECT_EQ(names(out), c.expected);
        // A listing takes the same entries, after what it held.
        ext::DirListing listing;
        ext::ParseDirectoryEntries(block.data(), block.size(), 0, 4096, listing);
        EXPECT_EQ(names(listing), c.expected);
        EXPECT_EQ(ext::ParseDirectoryEntries(block.data(), block.size(), 0, 4096, listing), c.expected.size());
        EXPECT_EQ(names(listing), c.expected + c.expected);
    }
}

TEST(ExtDirectory, LinearFoldersBeginAfterDotAndDotDot)
{
    std::vector<std::uint8_t> block;
    entry(block, 12, 12, ".", 2);
    entry(block, 2, 12, "..", 2);
    entry(block, 13, 1000, "file");
    block.resize(1024, 0);
    ASSERT_EQ(ext::LinearEntriesStart(block.data(), block.size()), std::optional<std::size_t>(24));
    EXPECT_TRUE(ext::BeginsWithDotEntry(block.data(), block.size()));
    std::vector<std::uint8_t> other(1024, 0);
    entry(other, 13, 1024, "file");
    EXPECT_FALSE(ext::LinearEntriesStart(other.data(), 1024));
    EXPECT_FALSE(ext::BeginsWithDotEntry(other.data(), 1024));
    // A first record length that runs past the block.
    bytes::putLe16(block.data() + 4, 1020);
    EXPECT_FALSE(ext::LinearEntriesStart(block.data(), block.size()));
}

TEST(ExtDirectory, HashedRootsListTheirLeavesAndAreCappedByTheBlock)
{
    std::vector<std::uint8_t> block(1024, 0);
    block[30] = 1;                        // indirect levels
    bytes::putLe16(block.data() + 32, 123);
    bytes::putLe16(block.data() + 34, 3);
    bytes::putLe32(block.data() + 36, 1);
    bytes::putLe32(block.data() + 44, 4);
    bytes::putLe32(block.data() + 52, 2);
    std::optional<ext::DxRoot> root = ext::ParseDxRoot(block.data(), block.size());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->indirectLevels, 1);
    EXPECT_EQ(root->blocks, (std::vector<std::uint32_t>{1, 4, 2}));
    EXPECT_EQ(root->hashes, (std::vector<std::uint32_t>{0, 0, 0}));
    bytes::putLe32(block.data() + 40, 0x10000000);
    bytes::putLe32(block.data() + 48, 0x80000001);
    block[28] = 2;
    root = ext::ParseDxRoot(block.data(), block.size());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->hashes, (std::vector<std::uint32_t>{0, 0x10000000, 0x80000001}));
    EXPECT_EQ(root->hashVersion, 2);
    // A count larger than the block holds.
    bytes::putLe16(block.data() + 34, 60000);
    root = ext::ParseDxRoot(block.data(), block.size());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->blocks.size(), (1024u - 32) / 8);
    EXPECT_FALSE(ext::ParseDxRoot(block.data(), 39));
}

// The first block of a hashed folder as the kernel writes it: ".", ".."
// over the rest of the block, and the index header where a linear folder's
// third entry would be.
TEST(ExtDirectory, TheFirstBlockOfAHashedFolderIsKnownByItsIndexHeader)
{
    const auto dxRoot = [] {
        std::vector<std::uint8_t> b;
        entry(b, 12, 12, ".", 2);
        entry(b, 2, 1012, "..", 2);
        b.resize(1024, 0);
        b[28] = 1;   // hash version
        b[29] = 8;   // info length
        bytes::putLe16(b.data() + 32, (1024 - 32) / 8);
        bytes::putLe16(b.data() + 34, 2);
        bytes::putLe32(b.data() + 36, 1);
        bytes::putLe32(b.data() + 44, 2);
        return b;
    };
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool hashed;
    } cases[] = {
        {"as written", [](std::vector<std::uint8_t>&) {}, true},
        {"a linear folder with a third entry", [](std::vector<std::uint8_t>& b) {
             bytes::putLe16(b.data() + 16, 12);
             bytes::putLe32(b.data() + 24, 13);
             bytes::putLe16(b.data() + 28, 1000);
         }, false},
        {"an empty linear folder", [](std::vector<std::uint8_t>& b) {
             std::fill(b.begin() + 24, b.end(), 0);
         }, false},
        {"info length not 8", [](std::vector<std::uint8_t>& b) { b[29] = 12; }, false},
        {"no index entries", [](std::vector<std::uint8_t>& b) { bytes::putLe16(b.data() + 34, 0); }, false},
        {"more entries than the limit", [](std::vector<std::uint8_t>& b) { bytes::putLe16(b.data() + 34, 200); }, false},
        {"a limit larger than the block holds", [](std::vector<std::uint8_t>& b) {
             bytes::putLe16(b.data() + 32, 200);
         }, false},
        {"no \".\" entry", [](std::vector<std::uint8_t>& b) { b[8] = 'x'; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> block = dxRoot();
        c.change(block);
        EXPECT_EQ(ext::IsDxRootBlock(block.data(), block.size()), c.hashed);
    }
    EXPECT_FALSE(ext::IsDxRootBlock(dxRoot().data(), 39));
}

TEST(ExtDirectory, InlineFoldersBeginAfterTheParentsInodeNumber)
{
    std::vector<std::uint8_t> area(4, 0);
    bytes::putLe32(area.data(), 2);   // the parent
    entry(area, 14, 16, "inl.txt");
    entry(area, 15, 40, "sub", 2);
    area.resize(60, 0);
    std::vector<ext::DirEntry> out;
    ext::ParseInlineDirectory(QByteArray(reinterpret_cast<const char*>(area.data()), 60), 4096, out);
    EXPECT_EQ(names(out), (QStringList{"inl.txt:14", "sub:15"}));
    EXPECT_EQ(out[1].fileType, ext::kDirEntryDirectory);
    ext::DirListing listing;
    ext::ParseInlineDirectory(QByteArray(reinterpret_cast<const char*>(area.data()), 60), 4096, listing);
    EXPECT_EQ(names(listing), (QStringList{"inl.txt:14", "sub:15"}));
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing.entries[1].fileType, ext::kDirEntryDirectory);
    listing.clear();
    EXPECT_TRUE(listing.empty());
}

TEST(ExtDirectory, NamesAreUtf8WhenTheyAreValidAndLatin1Otherwise)
{
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {"gr\xc3\xbc\xc3\x9f" "e", QStringLiteral("grüße")},
        {"caf\xe9", QStringLiteral("caf\u00e9")},
        {"\xe6\x97\xa5\xe6\x9c\xac", QStringLiteral("日本")},
        {"half \xe6\x97", QStringLiteral("half \u00e6\u0097")},
        {QByteArray(300, 'a'), QString(255, u'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ext::DecodeEntryName(c.bytes), c.shown);
    // Into one text, as the walk decodes them: each name replaces the last,
    // and a copy taken of one keeps it.
    QString text;
    QStringList kept;
    for (const auto& c : cases) {
        ext::DecodeEntryNameInto(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()), text);
        EXPECT_EQ(text, c.shown);
        kept << text;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(kept[static_cast<qsizetype>(i)], cases[i].shown);
}

// A block of entries only: what the blocks of a folder after its first one
// hold. Anything else in the chain of record lengths - a gap, a record
// shorter than its entry, a name with '/' or NUL, an unknown file type, a
// first "." entry, no live entry - and it is not one.
TEST(ExtDirectory, BlocksOfEntriesOnlyAreToldFromOtherBlocks)
{
    const auto leaf = [] {
        std::vector<std::uint8_t> b;
        entry(b, 20, 16, "a.txt");
        entry(b, 0, 20, "gone.bin");
        entry(b, 21, 24, "sub", 2);
        entry(b, 22, 1024 - 60, "last");
        return b;
    };
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool entries;
    } cases[] = {
        {"as written", [](std::vector<std::uint8_t>&) {}, true},
        {"with a checksum tail", [](std::vector<std::uint8_t>& b) {
             bytes::putLe16(b.data() + 60 + 4, 1024 - 72);
             bytes::putLe32(b.data() + 1012, 0);
             bytes::putLe16(b.data() + 1016, 12);
             b[1018] = 0;
             b[1019] = 0xDE;
         }, true},
        {"the chain ends short of the block", [](std::vector<std::uint8_t>& b) { bytes::putLe16(b.data() + 64, 1024 - 64); }, false},
        {"a record shorter than its entry", [](std::vector<std::uint8_t>& b) { bytes::putLe16(b.data() + 4, 12); }, false},
        {"a name with a slash", [](std::vector<std::uint8_t>& b) { b[9] = '/'; }, false},
        {"a name with NUL", [](std::vector<std::uint8_t>& b) { b[9] = 0; }, false},
        {"an unknown file type", [](std::vector<std::uint8_t>& b) { b[7] = 9; }, false},
        {"an inode past the count", [](std::vector<std::uint8_t>& b) { bytes::putLe32(b.data(), 5000); }, false},
        {"no live entry", [](std::vector<std::uint8_t>& b) {
             b.assign(1024, 0);
             bytes::putLe16(b.data() + 4, 1024);
         }, false},
        {"a first block", [](std::vector<std::uint8_t>& b) {
             b.clear();
             entry(b, 12, 12, ".", 2);
             entry(b, 2, 1012, "..", 2);
         }, false},
        {"zeros", [](std::vector<std::uint8_t>& b) { b.assign(1024, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> block = leaf();
        c.change(block);
        block.resize(1024, 0);
        EXPECT_EQ(ext::IsEntryBlock(block.data(), block.size(), 4096), c.entries);
    }
}

// The checksums a folder's blocks keep tie them to the folder's inode and
// its generation: the generation is found again from any one block, and
// gives the checksum of the others. A hashed folder's root and index
// blocks keep theirs behind the index entries.
TEST(ExtDirectory, DirectoryBlockChecksumsGiveBackTheGenerationTheyWereMadeUnder)
{
    const std::uint32_t fsSeed = 0x5EED1234, inode = 4711, generation = 0xCAFEF00D;
    const std::uint32_t seed = ext::InodeChecksumSeed(fsSeed, inode, generation);
    // An entry block with its tail.
    std::vector<std::uint8_t> leaf;
    entry(leaf, 20, 16, "a.txt");
    entry(leaf, 21, 4096 - 16 - 12, "b.txt");
    entry(leaf, 0, 12, "", 0xDE);
    std::optional<ext::DirectoryChecksum> sum = ext::DirectoryBlockChecksum(leaf.data(), leaf.size());
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->covered.size(), 4096u - 12);
    bytes::putLe32(leaf.data() + 4092, ext::Crc32c(seed, sum->covered.data(), sum->covered.size()));
    sum = ext::DirectoryBlockChecksum(leaf.data(), leaf.size());
    EXPECT_EQ(ext::GenerationForChecksum(fsSeed, inode, sum->covered.data(), sum->covered.size(), sum->stored), generation);
    EXPECT_NE(ext::GenerationForChecksum(fsSeed, inode + 1, sum->covered.data(), sum->covered.size(), sum->stored),
              generation);

    // A root: ".", ".." and the index, its limit one entry short of the
    // block so that the tail fits behind.
    std::vector<std::uint8_t> root;
    entry(root, inode, 12, ".", 2);
    entry(root, 2, 4096 - 12, "..", 2);
    root.resize(4096, 0);
    root[29] = 8;
    const std::uint16_t limit = (4096 - 32 - 8) / 8;
    bytes::putLe16(root.data() + 32, limit);
    bytes::putLe16(root.data() + 34, 2);
    bytes::putLe32(root.data() + 36, 1);
    bytes::putLe32(root.data() + 40, 0x80000000);
    bytes::putLe32(root.data() + 44, 2);
    sum = ext::DirectoryBlockChecksum(root.data(), root.size());
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->covered.size(), 32u + 2 * 8 + 8);
    bytes::putLe32(root.data() + 32 + limit * 8 + 4, ext::Crc32c(seed, sum->covered.data(), sum->covered.size()));
    sum = ext::DirectoryBlockChecksum(root.data(), root.size());
    EXPECT_EQ(ext::GenerationForChecksum(fsSeed, inode, sum->covered.data(), sum->covered.size(), sum->stored), generation);
    // Without room for the tail the root keeps no checksum.
    bytes::putLe16(root.data() + 32, limit + 1);
    EXPECT_FALSE(ext::DirectoryBlockChecksum(root.data(), root.size()));

    // An index block below the root: one empty entry over the block.
    std::vector<std::uint8_t> node(4096, 0);
    bytes::putLe16(node.data() + 4, 4096);
    bytes::putLe16(node.data() + 8, (4096 - 8 - 8) / 8);
    bytes::putLe16(node.data() + 10, 1);
    sum = ext::DirectoryBlockChecksum(node.data(), node.size());
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->covered.size(), 8u + 8 + 8);
    // A block with neither keeps none.
    std::vector<std::uint8_t> plain;
    entry(plain, 20, 4096, "a.txt");
    EXPECT_FALSE(ext::DirectoryBlockChecksum(plain.data(), plain.size()));
}

// The hashes a hashed folder files names under, against debugfs's
// dx_hash: each function, signed and unsigned bytes, names over one and
// several rounds, with the default seed and a seed of the superblock.
TEST(ExtDirectory, NameHashesAreTheOnesDebugfsGives)
{
    QDR_REQUIRE_TOOL("debugfs");
    // debugfs takes the unsigned forms by number only.
    const char* const algorithms[] = {"legacy", "half_md4", "tea", "3", "4", "5"};
    const QByteArray names[] = {"a", "a-file-with-a-fairly-long-name-number-0001.txt",
                                "a-name-of-more-than-thirty-two-bytes-that-takes-three-rounds-of-the-hash-function",
                                "caf\xc3\xa9-\xe6\x97\xa5"};
    const QString seedText = QStringLiteral("e891073e-41eb-45dd-bb47-31c5708d6d39");
    const std::uint32_t seed[4] = {0x3e0791e8, 0xdd45eb41, 0xc53147bb, 0x396d8d70};
    const std::uint32_t noSeed[4] = {0, 0, 0, 0};
    static const QRegularExpression answer(QStringLiteral("is 0x([0-9a-f]+)"));
    for (std::uint8_t version = 0; version < 6; ++version) {
        for (const QByteArray& name : names) {
            for (const bool seeded : {false, true}) {
                SCOPED_TRACE(std::string(algorithms[version]) + " " + name.toStdString() + (seeded ? " seeded" : ""));
                QString command = QStringLiteral("dx_hash -h %1 ").arg(QLatin1String(algorithms[version]));
                if (seeded)
                    command += QStringLiteral("-s ") + seedText + u' ';
                QByteArray out;
                ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), command + QString::fromUtf8(name)}, &out), 0);
                const QRegularExpressionMatch m = answer.match(QString::fromUtf8(out));
                ASSERT_TRUE(m.hasMatch()) << out.constData();
                const std::optional<std::uint32_t> hash =
                    ext::NameHash(version, name.constData(), static_cast<std::size_t>(name.size()), seeded ? seed : noSeed);
                ASSERT_TRUE(hash);
                EXPECT_EQ(*hash, m.captured(1).toUInt(nullptr, 16));
            }
        }
    }
    EXPECT_FALSE(ext::NameHash(6, "a", 1, noSeed));
}

// A block some of whose sectors could not be read: an entry is kept when
// its header and name were read, a header that was read gives the next
// entry's place across what was not, and the block ends at a header that
// was not read (behind it, nothing tells a live entry from an older one's
// remains).
TEST(ExtDirectory, ABlockWithUnreadableSectorsKeepsTheEntriesItsReadHeadersLeadTo)
{
    // 2 KiB: four sectors. "long" reaches from sector 0 over sector 1 into
    // sector 2 with its record.
    std::vector<std::uint8_t> block;
    entry(block, 20, 16, "a.txt");              // 0
    entry(block, 21, 16, "b.txt");              // 16
    entry(block, 22, 1000, "long");             // 32 .. 1032
    entry(block, 23, 488, "in-two");            // 1032 .. 1520
    entry(block, 24, 16, "c.txt");              // 1520 .. 1536
    entry(block, 25, 512, "d.txt");             // 1536 .. 2048
    ASSERT_EQ(block.size(), 2048u);
    // The same with c.txt's name (and record) reaching into sector 3.
    std::vector<std::uint8_t> crossing = block;
    bytes::putLe16(crossing.data() + 1520 + 4, 528);   // c.txt over the rest
    crossing[1520 + 6] = 20;
    std::memcpy(crossing.data() + 1528, "c-name-in-two-sector", 20);
    const struct {
        const char* what;
        const std::vector<std::uint8_t>* data;
        std::vector<std::uint8_t> bad;
        QStringList expected;
    } cases[] = {
        {"all read", &block, {0, 0, 0, 0}, {"a.txt:20", "b.txt:21", "long:22", "in-two:23", "c.txt:24", "d.txt:25"}},
        {"sector 1: inside long's record", &block, {0, 1, 0, 0},
         {"a.txt:20", "b.txt:21", "long:22", "in-two:23", "c.txt:24", "d.txt:25"}},
        {"sector 0: the first header", &block, {1, 0, 0, 0}, {}},
        {"sector 2: in-two's header", &block, {0, 0, 1, 0}, {"a.txt:20", "b.txt:21", "long:22"}},
        {"sector 3: d.txt", &block, {0, 0, 0, 1}, {"a.txt:20", "b.txt:21", "long:22", "in-two:23", "c.txt:24"}},
        {"a name into an unreadable sector", &crossing, {0, 0, 0, 1},
         {"a.txt:20", "b.txt:21", "long:22", "in-two:23"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ext::DirListing out;
        ext::ParseDirectoryEntriesAround(c.data->data(), c.data->size(), 0, c.bad, 4096, out);
        EXPECT_EQ(names(out), c.expected);
    }
    // From a start offset, as after "." and "..".
    ext::DirListing out;
    ext::ParseDirectoryEntriesAround(block.data(), block.size(), 32, {0, 1, 0, 0}, 4096, out);
    EXPECT_EQ(names(out), (QStringList{"long:22", "in-two:23", "c.txt:24", "d.txt:25"}));
}
