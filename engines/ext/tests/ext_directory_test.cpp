// The directory-block parsers on hand-made blocks: where a block's entries
// end, the first block of a linear folder, hashed roots, inline folders and
// the decoding of names.
#include "engines/ext/ext_directory.h"

#include "core/byte_order.h"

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
