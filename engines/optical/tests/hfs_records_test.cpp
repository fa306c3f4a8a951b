// The catalog leaf records of the optical HFS reader on crafted nodes: HFS+
// and classic HFS folders and files, 64-bit HFS+ sizes, control characters
// in names, empty and damaged records.
#include "engines/optical/hfs_records.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hfsdisc;

namespace {

// Builds 512-byte catalog nodes by hand and checks what ReadCatalogRecord and IsLeafDescriptor
// make of them. Records grow upward from byte 14, just after the descriptor, while their 16-bit
// offsets grow downward from the node's end. The tests append a record with add, then poke
// big-endian fields relative to the start it returns, and read the record back by index with the
// HFS+ flag on or off. The damaged cases bypass add and write the descriptor and the offset
// themselves, as add can produce just consistent ones.
struct Node {
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(512, 0);
    std::size_t end = 14;
    int records = 0;

    void be16(std::size_t at, std::uint16_t v)
    {
        b[at] = std::uint8_t(v >> 8);
        b[at + 1] = std::uint8_t(v);
    }
    void be32(std::size_t at, std::uint32_t v)
    {
        be16(at, std::uint16_t(v >> 16));
        be16(at + 2, std::uint16_t(v));
    }
    // Appends a record and its offset; returns where its bytes start.
    std::size_t add(const std::vector<std::uint8_t>& bytes)
    {
        const std::size_t at = end;
        // The buffer keeps its fixed size, so callers must choose records that stay clear of the
        // offset table.
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        // Uses the count before it is raised: record 0 has its offset at byte 510, record 1 at
        // 508.
        be16(512 - 2 - 2 * std::size_t(records), std::uint16_t(at));
        ++records;
        // Keeps the next record on an even offset; an 11-byte record would take 12 bytes.
        end += bytes.size() + (bytes.size() & 1);
        b[8] = 0xFF;
        b[9] = 1;
        be16(10, std::uint16_t(records));
        return at;
    }
};

// An HFS+ key (parent, UTF-16 name) followed by `data` bytes of record.
std::vector<std::uint8_t> plusRecord(std::uint32_t parent, const std::u16string& name, std::size_t data)
{
    // The length leaves out its own two bytes: 4 for the parent, 2 for the name length, 2 per
    // unit. Eight units give 22, so the data starts 24 bytes into the record.
    const std::size_t keyLength = 6 + 2 * name.size();
    std::vector<std::uint8_t> r(2 + keyLength + data, 0);
    r[0] = std::uint8_t(keyLength >> 8), r[1] = std::uint8_t(keyLength);
    for (int i = 0; i < 4; ++i)
        r[2 + i] = std::uint8_t(parent >> (24 - 8 * i));
    r[6] = std::uint8_t(name.size() >> 8), r[7] = std::uint8_t(name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
        r[8 + 2 * i] = std::uint8_t(name[i] >> 8), r[9 + 2 * i] = std::uint8_t(name[i]);
    return r;
}

TEST(OpticalHfsRecords, HfsPlusFileWithLargeSizeAndItsFirstExtent)
{
    Node n;
    // The literal is split because \x01 would otherwise swallow the "f" of "file" as another hex
    // digit. The control character is expected back as a space.
    const std::size_t at = n.add(plusRecord(17, u"big\x01" u"file", 248));
    const std::size_t data = at + 2 + 6 + 2 * 8;
    n.be16(data, kFileRecord);
    n.be32(data + 8, 42);
    n.be32(data + 12, 1000);
    n.be32(data + 16, 0);
    n.be32(data + 88, 1);            // 4 GiB + 5
    n.be32(data + 92, 5);
    n.be32(data + 104, 300), n.be32(data + 108, 0);   // an empty extent first
    n.be32(data + 112, 700), n.be32(data + 116, 9);
    const RecordRead r = ReadCatalogRecord(n.b.data(), 512, 0, true);
    // ASSERT leaves the test here on a mismatch, before r.record is dereferenced.
    ASSERT_EQ(r.state, RecordState::Listed);
    EXPECT_EQ(r.record->type, kFileRecord);
    EXPECT_EQ(r.record->parentId, 17u);
    EXPECT_EQ(r.record->id, 42u);
    EXPECT_EQ(r.record->name, QStringLiteral("big file"));
    EXPECT_EQ(r.record->dataSize, (std::uint64_t{1} << 32) + 5);
    EXPECT_EQ(r.record->firstStart, 700u);
    EXPECT_EQ(r.record->firstCount, 9u);
    EXPECT_EQ(r.record->createDate, 1000u);
}

TEST(OpticalHfsRecords, ClassicHfsFolderAndFile)
{
    Node n;
    // Key: length 6 + name, reserved, parent, name length, name.
    const std::vector<std::uint8_t> folderKey{10, 0, 0, 0, 0, 2, 4, 'D', 'o', 'c', 's'};
    std::vector<std::uint8_t> folder = folderKey;
    // The key takes 1 + 10 = 11 bytes, so the data begins at 12, which fd below relies on.
    folder.resize(folderKey.size() + 1 + 70, 0);   // even key length: one pad byte
    const std::size_t f = n.add(folder);
    const std::size_t fd = f + 12;
    // The classic record type is a single byte, where the HFS+ test writes 16 bits.
    n.b[fd] = kFolderRecord;
    n.be32(fd + 6, 16);
    n.be32(fd + 14, 777);
    std::vector<std::uint8_t> file{9, 0, 0, 0, 0, 16, 3, 'a', '\t', 'b'};
    file.resize(file.size() + 102, 0);             // odd key length: data right after
    const std::size_t g = n.add(file);
    const std::size_t gd = g + 10;
    n.b[gd] = kFileRecord;
    n.be32(gd + 20, 99);
    n.be32(gd + 26, 1234);
    // Classic extents are 16-bit start and count pairs. The first is empty, so 55 and 3 from the
    // second are expected.
    n.be16(gd + 74, 0), n.be16(gd + 76, 0);
    n.be16(gd + 78, 55), n.be16(gd + 80, 3);

    const RecordRead a = ReadCatalogRecord(n.b.data(), 512, 0, false);
    ASSERT_EQ(a.state, RecordState::Listed);
    EXPECT_EQ(a.record->type, kFolderRecord);
    EXPECT_EQ(a.record->id, 16u);
    EXPECT_EQ(a.record->modifyDate, 777u);
    EXPECT_EQ(a.record->name, QStringLiteral("Docs"));
    const RecordRead b = ReadCatalogRecord(n.b.data(), 512, 1, false);
    ASSERT_EQ(b.state, RecordState::Listed);
    EXPECT_EQ(b.record->name, QStringLiteral("a b"));
    EXPECT_EQ(b.record->parentId, 16u);
    EXPECT_EQ(b.record->id, 99u);
    EXPECT_EQ(b.record->dataSize, 1234u);
    EXPECT_EQ(b.record->firstStart, 55u);
    EXPECT_EQ(b.record->firstCount, 3u);
}

TEST(OpticalHfsRecords, DamagedRecordsReadAsAbsent)
{
    struct Case {
        const char* what;
        std::uint16_t offset;       // the record's offset in the table
        std::uint16_t keyLength;    // written at the offset
        RecordState state;
    } cases[] = {
        {"offset and key length zero", 0, 0, RecordState::Empty},
        {"offset inside the descriptor", 4, 6, RecordState::Skipped},
        {"key past the node's end", 500, 200, RecordState::Skipped},
        {"record data past the node's end", 490, 6, RecordState::Skipped},
        {"offset past the node's end", 600, 0, RecordState::Skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node n;
        n.b[8] = 0xFF, n.b[9] = 1;
        n.be16(10, 1);
        n.be16(510, c.offset);
        // Offsets 0 and 4 would overwrite the descriptor and 600 would land outside the buffer, so
        // for those cases only the table entry is set.
        if (c.offset >= 14 && c.offset + 2u <= 510u)
            n.be16(c.offset, c.keyLength);
        if (c.offset >= 14 && c.offset + 8u <= 510u)
            n.be16(c.offset + 6, 1);   // a name of one unit
        for (bool plus : {true, false})
            EXPECT_EQ(ReadCatalogRecord(n.b.data(), 512, 0, plus).state, c.state);
    }
    // A leaf descriptor needs records.
    Node empty;
    // Kind and height are already right, so the zero record count alone must make the check fail.
    empty.b[8] = 0xFF, empty.b[9] = 1;
    EXPECT_FALSE(IsLeafDescriptor(empty.b.data()));
    // No offsets are written for these three records: the check passes on the descriptor alone.
    empty.be16(10, 3);
    EXPECT_TRUE(IsLeafDescriptor(empty.b.data()));
}

} // namespace
