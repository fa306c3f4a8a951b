// The deep scan's building blocks: the free runs of the allocation bitmap
// (crafted bitmaps and the volumes xorriso and hfsutils make, against their
// headers and hvol), the leaf checks on real leaves and crafted ones, and
// the order of the extents leaves found.
#include "engines/hfs/tests/hfs_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <cstring>

using hfs::FreeExtent;
using hfstest::CurrentVolume;

namespace {

void be16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void be32(std::uint8_t* p, std::uint32_t v)
{
    be16(p, v >> 16);
    be16(p + 2, v & 0xFFFF);
}
std::uint32_t rd32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Bits as text ("1100 0101"), most significant first; blanks ignored.
std::vector<bool> bits(const char* text)
{
    std::vector<bool> out;
    for (const char* c = text; *c; ++c) {
        if (*c == '0' || *c == '1')
            out.push_back(*c == '1');
    }
    return out;
}

std::vector<FreeExtent> scanBits(const char* text, std::uint64_t freeBlocks, std::uint64_t total,
                                 std::uint32_t spb = 1, std::uint64_t base = 0)
{
    std::vector<FreeExtent> out;
    hfs::FreeBitScan scan(freeBlocks, total, spb, base, out);
    const std::vector<bool> b = bits(text);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (scan.feedBit(b[i], i))
            break;
    }
    return out;
}

template <typename T>
void putHost(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

TEST(HfsDeepBlocks, BitScanTable)
{
    struct Case {
        const char* name;
        const char* bits;
        std::uint64_t freeBlocks, total;
        std::vector<FreeExtent> want;
    };
    const Case cases[] = {
        // The count reaches 5 at bit 6, a free bit: the last run ends before its block.
        {"count reached at a free bit", "1001 0001 1111", 5, 12, {{1, 3}, {4, 6}}},
        // The count reaches 3 at bit 4; the run closed by bit 5 never comes.
        {"count reached, run closed before", "1000 1", 3, 5, {{1, 3}}},
        // No free block: the first in-use bit ends the scan with no run.
        {"no free block", "1111 0000", 0, 8, {}},
        // The header says 0 but the bitmap has free bits: runs up to the block count.
        {"header count too small", "0011 1001", 0, 8, {{0, 2}, {5, 7}}},
        // The block count ends the scan inside a free run: its last block is left out.
        {"block count inside a run", "1100 00", 99, 6, {{2, 5}}},
        // The block count ends the scan on an in-use bit with no run open.
        {"block count after a closed run", "1001 1", 99, 5, {{1, 3}}},
        // A header count larger than the free bits: the open run is dropped.
        {"bitmap ends first", "1100 1000", 99, 99, {{2, 4}}},
        {"all in use", "1111 1111", 0, 8, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanBits(c.bits, c.freeBlocks, c.total), c.want) << c.name;
    }
    // Sectors: blocks of 4 sectors from base 1000, exclusive ends.
    EXPECT_EQ(scanBits("1001 0001 1111", 5, 12, 4, 1000),
              (std::vector<FreeExtent>{{1004, 1012}, {1016, 1024}}));
}

TEST(HfsDeepBlocks, BitScanNumbersBytesAcrossCalls)
{
    std::vector<FreeExtent> out;
    hfs::FreeBitScan scan(100, 100, 1, 0, out);
    const std::uint8_t first[] = {0xFF, 0xF0};    // bits 12..15 free
    const std::uint8_t second[] = {0x3F, 0x00};   // bits 0..1 of this part free, 8..15 free
    EXPECT_FALSE(scan.feedBytes(first, 2, 0));
    // Bytes 2..9 could not be read: the run ends before them.
    scan.gap(16);
    // The second part's bits come after 10 bytes of the file.
    EXPECT_FALSE(scan.feedBytes(second, 2, 80));
    EXPECT_EQ(out, (std::vector<FreeExtent>{{12, 16}, {80, 82}}));   // 88.. is still open
    EXPECT_EQ(scan.freeBits(), 4u + 2u + 8u);
}

TEST(HfsDeepBlocks, UnreadableBitmapBlockEndsTheOpenRun)
{
    QTemporaryDir dir;
    // The allocation file is blocks 10 and 11 of 512 bytes, but block 11 lies
    // past the image's end; block 10's bits end free.
    QByteArray firstPart(512, '\xFF');
    firstPart[511] = '\x00';   // blocks 4088..4095 free
    const QString path = dir.filePath(QStringLiteral("short.img"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(11 * 512);
    f.seek(10 * 512);
    f.write(firstPart);
    f.close();
    MacFileSys engine;
    CurrentVolume current(engine, path, kFamilyHfsPlus);
    engine.VolumeCode = kFamilyHfsPlus;
    engine.BlockSize = 512;
    engine.SectorsPerBlock = 1;
    engine.VolumeSectorCount = 11;
    std::uint8_t* h = engine.VolumeHeader.data();
    putHost<std::uint32_t>(h + 44, 8192);
    putHost<std::uint32_t>(h + 48, 100);
    putHost<std::uint32_t>(h + 124, 2);
    putHost<std::uint32_t>(h + 128, 10);
    putHost<std::uint32_t>(h + 132, 2);
    engine.SearchUnusedBlocks();
    EXPECT_EQ(engine.FreeExtents, (std::vector<FreeExtent>{{4088, 4096}}));
}

namespace {

// An image file of `sectors` zero sectors with `bytes` written at byte `at`.
QString craftImage(const QTemporaryDir& dir, const char* name, std::uint64_t sectors,
                   const std::vector<std::pair<qint64, QByteArray>>& writes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(static_cast<qint64>(sectors) * 512);
    for (const auto& [at, bytes] : writes) {
        f.seek(at);
        f.write(bytes);
    }
    return path;
}

} // namespace

TEST(HfsDeepBlocks, AllocationFileInTwoExtents)
{
    QTemporaryDir dir;
    // 512-byte blocks; the allocation file is block 10 then block 20 (64 bytes
    // would do, but each extent is one whole block of bits).
    QByteArray firstPart(512, '\xFF'), secondPart(512, '\xFF');
    firstPart[1] = '\x0F';    // blocks 8..11 free
    secondPart[0] = '\x00';   // blocks 4096..4103 free (the second block's bits follow the first's)
    const QString image = craftImage(dir, "two.img", 64, {{10 * 512, firstPart}, {20 * 512, secondPart}});
    MacFileSys engine;
    CurrentVolume current(engine, image, kFamilyHfsPlus);
    engine.VolumeCode = kFamilyHfsPlus;
    engine.BlockSize = 512;
    engine.SectorsPerBlock = 1;
    engine.VolumeStartSector = 0;
    engine.VolumeSectorCount = 64;
    std::uint8_t* h = engine.VolumeHeader.data();
    putHost<std::uint32_t>(h + 44, 8192);   // total blocks
    putHost<std::uint32_t>(h + 48, 12);     // free blocks
    putHost<std::uint32_t>(h + 124, 2);     // the fork's blocks
    putHost<std::uint32_t>(h + 128, 10);
    putHost<std::uint32_t>(h + 132, 1);
    putHost<std::uint32_t>(h + 136, 20);
    putHost<std::uint32_t>(h + 140, 1);
    engine.SearchUnusedBlocks();
    EXPECT_EQ(engine.FreeExtents, (std::vector<FreeExtent>{{8, 12}, {4096, 4103}}));
    EXPECT_EQ(engine.FreeBitCount, 12u);
}

TEST(HfsDeepBlocks, ClassicRunsCountFromTheFirstAllocationBlock)
{
    QTemporaryDir dir;
    // The volume starts at sector 8; its bitmap at volume sector 3; blocks
    // of 2 sectors from volume sector 1000.
    QByteArray bitmap(512, '\xFF');
    bitmap[0] = '\x9F';   // blocks 1, 2 free
    bitmap[2] = '\xF0';   // blocks 20..23 free
    const QString image = craftImage(dir, "classic.img", 1200, {{(8 + 3) * 512, bitmap}});
    MacFileSys engine;
    CurrentVolume current(engine, image, kFamilyHfs);
    engine.VolumeCode = kFamilyHfs;
    engine.HfsStartSector = 8;
    engine.VolumeStartSector = 8;
    engine.FirstBlockSector = 1000;
    engine.BlockSize = 1024;
    engine.SectorsPerBlock = 2;
    std::uint8_t* m = engine.MasterDirectoryBlock.data();
    putHost<std::uint16_t>(m + 14, 3);     // drVBMSt
    putHost<std::uint16_t>(m + 18, 100);   // drNmAlBlks
    putHost<std::uint16_t>(m + 34, 6);     // drFreeBks
    putHost<std::uint16_t>(m + 28, 1000);  // drAlBlSt
    engine.SearchUnusedBlocksHfs();
    const std::uint64_t base = 8 + 1000;
    EXPECT_EQ(engine.FreeExtents, (std::vector<FreeExtent>{{base + 2, base + 6}, {base + 40, base + 46}}));
    EXPECT_EQ(engine.FreeBitCount, 6u);
}

namespace {

std::vector<std::uint8_t> readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    return {all.begin(), all.end()};
}

} // namespace

TEST(HfsDeepBlocks, XorrisoVolumeHasNoFreeRunAndFreedBlocksAreFound)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("names.img");
    {
        MacFileSys engine;
        CurrentVolume current(engine, image, kFamilyHfsPlus);
        ASSERT_TRUE(engine.OpenVolume());
        engine.SearchUnusedBlocks();
        // xorriso fills its volume: the header, sleuthkit and the bitmap agree on 0 free blocks.
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("fsstat"), {QStringLiteral("-f"), QStringLiteral("hfs"), image}, &out), 0);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Number of Free Blocks: (\\d+)"))
                                              .match(QString::fromLatin1(out));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1).toULongLong(), 0u);
        EXPECT_TRUE(engine.FreeExtents.empty());
        EXPECT_EQ(engine.FreeBitCount, 0u);
    }
    // Free blocks 300..309 and 400..404 in the volume's own allocation file
    // and its header, as a deletion would leave them.
    const QString freed = f->dir.filePath(QStringLiteral("names-freed.img"));
    ASSERT_TRUE(hfstest::copyFile(image, freed));
    std::vector<std::uint8_t> data = readFile(freed);
    const std::uint8_t* h = data.data() + 1024;
    const std::uint32_t blockSize = rd32(h + 40);
    const std::uint32_t allocStart = rd32(h + 112 + 16);
    const qint64 bitmapAt = static_cast<qint64>(allocStart) * blockSize;
    QByteArray bitmap(reinterpret_cast<const char*>(data.data() + bitmapAt), 512 / 8);
    auto clear = [&](int block) { bitmap[block / 8] = static_cast<char>(bitmap[block / 8] & ~(0x80 >> (block % 8))); };
    for (int b = 300; b < 310; ++b)
        clear(b);
    for (int b = 400; b < 405; ++b)
        clear(b);
    hfstest::patchFile(freed, bitmapAt, bitmap);
    QByteArray count(4, '\0');
    be32(reinterpret_cast<std::uint8_t*>(count.data()), 15);
    hfstest::patchFile(freed, 1024 + 48, count);

    MacFileSys engine;
    CurrentVolume current(engine, freed, kFamilyHfsPlus);
    ASSERT_TRUE(engine.OpenVolume());
    engine.SearchUnusedBlocks();
    const std::uint64_t spb = blockSize / 512;
    // The count is reached at block 404, which the last run leaves out.
    EXPECT_EQ(engine.FreeExtents, (std::vector<FreeExtent>{{300 * spb, 310 * spb}, {400 * spb, 404 * spb}}));
    EXPECT_EQ(engine.FreeBitCount, 15u);
}

TEST(HfsDeepBlocks, ClassicVolumeRunsAgreeWithItsBitmapAndHvol)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("classic-tree.img");
    MacFileSys engine;
    CurrentVolume current(engine, image, kFamilyHfs);
    ASSERT_TRUE(engine.OpenVolume());
    engine.SearchUnusedBlocksHfs();

    // hfsutils' own count of free bytes.
    const QString copy = f->dir.filePath(QStringLiteral("classic-hvol.img"));
    ASSERT_TRUE(hfstest::copyFile(image, copy));
    QByteArray out;
    qputenv("HOME", f->dir.path().toLocal8Bit());
    ASSERT_EQ(testutil::run(QStringLiteral("hmount"), {copy}, &out), 0) << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("hvol"), {}, &out), 0);
    testutil::run(QStringLiteral("humount"), {}, nullptr);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("has (\\d+) bytes free")).match(QString::fromLatin1(out));
    ASSERT_TRUE(m.hasMatch()) << out.constData();
    const std::uint64_t freeBlocks = m.captured(1).toULongLong() / engine.BlockSize;
    EXPECT_EQ(engine.FreeBitCount, freeBlocks);

    // Every block of every run is free in the volume's bitmap, the block
    // after each run but the last is in use, and the runs hold every free
    // block but the one the count ended on.
    const std::vector<std::uint8_t> data = readFile(image);
    const std::uint8_t* mdb = data.data() + 1024;
    const std::uint32_t bitmapSector = (mdb[14] << 8) | mdb[15];
    auto inUse = [&](std::uint64_t block) {
        return (data[bitmapSector * 512 + block / 8] >> (7 - block % 8)) & 1;
    };
    const std::uint64_t base = engine.BlockSector(0);
    const std::uint64_t spb = engine.SectorsPerBlock;
    std::uint64_t blocks = 0;
    ASSERT_FALSE(engine.FreeExtents.empty());
    for (std::size_t i = 0; i < engine.FreeExtents.size(); ++i) {
        const FreeExtent& e = engine.FreeExtents[i];
        ASSERT_LT(e.first, e.end);
        for (std::uint64_t b = (e.first - base) / spb; b < (e.end - base) / spb; ++b)
            EXPECT_FALSE(inUse(b)) << b;
        if (i + 1 < engine.FreeExtents.size()) {
            EXPECT_TRUE(inUse((e.end - base) / spb));
        }
        blocks += (e.end - e.first) / spb;
    }
    EXPECT_EQ(blocks, freeBlocks - 1);
}

// ---- the leaf checks --------------------------------------------------------------------------

namespace {

// A leaf of `nodeSize` bytes whose records start at `offsets` (the last
// entry is the free-space offset); each record gets `fill(record, length)`.
std::vector<std::uint8_t> leaf(std::uint32_t nodeSize, const std::vector<std::uint32_t>& offsets,
                               std::uint32_t fLink = 0, std::uint32_t bLink = 0)
{
    std::vector<std::uint8_t> n(nodeSize, 0);
    be32(n.data(), fLink);
    be32(n.data() + 4, bLink);
    be16(n.data() + 8, 0xFF01);
    be16(n.data() + 10, static_cast<std::uint32_t>(offsets.size() - 1));
    for (std::size_t j = 0; j < offsets.size(); ++j)
        be16(n.data() + nodeSize - 2 - 2 * j, offsets[j]);
    return n;
}

// An extents leaf of `count` 76-byte records (key length 10, one extent each).
std::vector<std::uint8_t> extentsLeaf(int count, int recordBytes = 76, std::uint16_t keyLength = 10)
{
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i <= count; ++i)
        offsets.push_back(static_cast<std::uint32_t>(14 + recordBytes * i));
    std::vector<std::uint8_t> n = leaf(512, offsets, 7, 3);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* r = n.data() + 14 + recordBytes * i;
        be16(r, keyLength);
        be32(r + 4, 20 + i);     // file id
        be32(r + 12, 100);       // start block
        be32(r + 16, 8);         // block count
    }
    return n;
}

} // namespace

TEST(HfsDeepBlocks, ExtentsLeafCheckTable)
{
    std::uint32_t bLink = 0, fLink = 0;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> node;
        bool want;
    };
    std::vector<Case> cases;
    cases.push_back({"three 76-byte records", extentsLeaf(3), true});
    cases.push_back({"75-byte records", extentsLeaf(3, 75), false});
    cases.push_back({"77-byte records", extentsLeaf(3, 77), false});
    cases.push_back({"key length 12", extentsLeaf(3, 76, 12), false});
    {
        std::vector<std::uint8_t> n = extentsLeaf(2);
        be16(n.data() + 512 - 2, 15);   // an odd first offset
        cases.push_back({"odd offset", n, false});
    }
    {
        std::vector<std::uint8_t> n = extentsLeaf(2);
        be32(n.data() + 14 + 12 + 8, 5000);    // start and count both past the volume
        be32(n.data() + 14 + 16 + 8, 5000);
        cases.push_back({"descriptor past the volume", n, false});
        be32(n.data() + 14 + 16 + 8, 5);       // only the start past it
        cases.push_back({"only the start past the volume", n, true});
    }
    {
        std::vector<std::uint8_t> n = extentsLeaf(2);
        be16(n.data() + 8, 0x0001);   // an index node
        cases.push_back({"not a leaf", n, false});
        n = extentsLeaf(2);
        be16(n.data() + 10, 0);
        cases.push_back({"no record", n, false});
        n = extentsLeaf(2);
        be16(n.data() + 10, 6);       // more records than 76-byte ones fit (512 - 12 - 16) / 76
        cases.push_back({"too many records", n, false});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(hfs::CheckExtentsNode(c.node.data(), static_cast<std::uint32_t>(c.node.size()), 4096, bLink, fLink),
                  c.want)
            << c.name;
        EXPECT_EQ(bLink, 3u) << c.name;
        EXPECT_EQ(fLink, 7u) << c.name;
    }
    EXPECT_FALSE(hfs::CheckExtentsNode(cases[0].node.data(), 13, 4096, bLink, fLink));
}

namespace {

// A 4096-byte HFS+ catalog leaf with one file record whose name has `units` units.
std::vector<std::uint8_t> plusFileLeaf(std::uint32_t units)
{
    const std::uint32_t length = 8 + 2 * units + 248;
    std::vector<std::uint8_t> n = leaf(4096, {14, 14 + length});
    std::uint8_t* r = n.data() + 14;
    be16(r, 6 + 2 * units);   // key length
    be32(r + 2, 2);           // parent
    be16(r + 6, units);
    for (std::uint32_t i = 0; i < units; ++i)
        be16(r + 8 + 2 * i, 'a');
    be16(r + 8 + 2 * units, 2);   // a file record
    return n;
}

} // namespace

TEST(HfsDeepBlocks, CatalogLeafCheckOnCraftedRecords)
{
    std::uint8_t kind = 0;
    // A file named with 255 units gives a record of 766 bytes.
    std::vector<std::uint8_t> n = plusFileLeaf(255);
    EXPECT_TRUE(hfs::CheckCatalogNode(n.data(), 4096, kind));
    EXPECT_EQ(kind, hfs::kCatalogKindPlus);
    n = plusFileLeaf(10);
    EXPECT_TRUE(hfs::CheckCatalogNode(n.data(), 4096, kind));
    EXPECT_EQ(kind, hfs::kCatalogKindPlus);
    // One byte more than the longest record.
    n = leaf(4096, {14, 14 + 767});
    EXPECT_FALSE(hfs::CheckCatalogNode(n.data(), 4096, kind));
    EXPECT_EQ(kind, hfs::kCatalogKindUndecided);
    // A record of 17 bytes.
    n = leaf(4096, {14, 31});
    EXPECT_FALSE(hfs::CheckCatalogNode(n.data(), 4096, kind));
    // A thread record whose name length runs past 255 units.
    n = leaf(4096, {14, 14 + 40});
    be16(n.data() + 14, 6);
    be16(n.data() + 14 + 8, 3);
    be16(n.data() + 14 + 8 + 8, 300);
    EXPECT_FALSE(hfs::CheckCatalogNode(n.data(), 4096, kind));
    // A 512-byte node whose records read alike both ways: undecided.
    n = leaf(512, {14, 32, 50});
    EXPECT_TRUE(hfs::CheckCatalogNode(n.data(), 512, kind));
    EXPECT_EQ(kind, hfs::kCatalogKindUndecided);
    EXPECT_FALSE(hfs::CheckCatalogNode(n.data(), 13, kind));
}

namespace {

// The catalog leaves of an opened volume (one-extent catalogs), along the
// forward links from the first leaf.
std::vector<std::vector<std::uint8_t>> catalogLeaves(MacFileSys& engine)
{
    std::vector<std::vector<std::uint8_t>> leaves;
    const std::uint32_t size = engine.CatalogNodeSize;
    std::uint32_t node = engine.CatalogFirstLeaf;
    const std::uint64_t start = engine.BlockSector(engine.CatalogExtents.front().startBlock);
    while (node != 0 && leaves.size() < 1000) {
        std::vector<std::uint8_t> n(size);
        if (!engine.ReadAbsoluteSectors(start + static_cast<std::uint64_t>(node) * (size / 512), size / 512, n.data()))
            break;
        leaves.push_back(n);
        node = rd32(n.data());
    }
    return leaves;
}

} // namespace

TEST(HfsDeepBlocks, RealCatalogLeavesPassWithTheirKind)
{
    HFS_FIXTURES_OR_SKIP(f);
    struct Volume {
        const char* image;
        std::uint8_t family;
        std::uint8_t kind;
    };
    for (const Volume& v : {Volume{"names.img", kFamilyHfsPlus, hfs::kCatalogKindPlus},
                            Volume{"classic-tree.img", kFamilyHfs, hfs::kCatalogKindClassic}}) {
        MacFileSys engine;
        CurrentVolume current(engine, f->path(v.image), v.family);
        ASSERT_TRUE(engine.OpenVolume()) << v.image;
        ASSERT_EQ(engine.CatalogExtents.size(), 1u) << v.image;
        const auto leaves = catalogLeaves(engine);
        ASSERT_FALSE(leaves.empty()) << v.image;
        for (const auto& n : leaves) {
            std::uint8_t kind = 0;
            EXPECT_TRUE(engine.CheckCatalogNode(n.data(), engine.CatalogNodeSize, kind)) << v.image;
            EXPECT_EQ(kind, v.kind) << v.image;
            // A catalog leaf is no extents leaf.
            std::uint32_t b = 0, fl = 0;
            EXPECT_FALSE(engine.CheckExtentsNode(n.data(), engine.CatalogNodeSize, b, fl)) << v.image;
        }
    }
}

TEST(HfsDeepBlocks, ClassicExtentsLeavesAreNoHfsPlusLeaves)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine;
    CurrentVolume current(engine, f->path("fragmented.img"), kFamilyHfs);
    ASSERT_TRUE(engine.OpenVolume());
    // Node 1 onwards of the extents file holds the classic leaves (7-byte keys).
    const std::uint32_t size = engine.ExtentsNodeSize;
    int leaves = 0;
    for (std::uint32_t node = 1; node < engine.ExtentsTotalNodes && node < 64; ++node) {
        const std::uint64_t sector = engine.ExtentsNodeSector(node);
        std::vector<std::uint8_t> n(size);
        if (sector == 0 || !engine.ReadAbsoluteSectors(sector, size / 512, n.data()) || n[8] != 0xFF)
            continue;
        ++leaves;
        std::uint32_t b = 0, fl = 0;
        EXPECT_FALSE(engine.CheckExtentsNode(n.data(), size, b, fl));
    }
    EXPECT_GT(leaves, 0);
}

// ---- the order of the extents leaves ------------------------------------------------------------

TEST(HfsDeepBlocks, ExtentsLeavesFollowTheirChain)
{
    auto sectorOf = [](std::uint32_t node) -> std::uint64_t { return 1000 + 8ull * node; };
    using R = hfs::ExtentsNodeRecord;
    // Leaves 5 -> 9 -> 7 found out of order, and leaf 12 off the chain.
    std::vector<R> nodes{{sectorOf(7), 9, 0}, {sectorOf(12), 3, 0}, {sectorOf(9), 5, 7}, {sectorOf(5), 0, 9}};
    hfs::SortExtentsNodes(nodes);
    EXPECT_EQ(nodes[0].firstSector, sectorOf(5));
    EXPECT_EQ(nodes[1].firstSector, sectorOf(12));   // back link 3 sorts before 5
    hfs::ChainExtentsNodes(nodes, sectorOf);
    std::vector<std::uint64_t> order;
    for (const R& r : nodes)
        order.push_back(r.firstSector);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{sectorOf(5), sectorOf(9), sectorOf(7), sectorOf(12)}));

    // A chain that comes back to itself stops there.
    nodes = {{sectorOf(9), 5, 5}, {sectorOf(5), 0, 9}};
    hfs::SortExtentsNodes(nodes);
    hfs::ChainExtentsNodes(nodes, sectorOf);
    EXPECT_EQ(nodes[0].firstSector, sectorOf(5));
    EXPECT_EQ(nodes[1].firstSector, sectorOf(9));

    // Without a leaf of back link 0 the sorted order stays.
    nodes = {{sectorOf(9), 6, 0}, {sectorOf(5), 4, 9}};
    hfs::SortExtentsNodes(nodes);
    hfs::ChainExtentsNodes(nodes, sectorOf);
    EXPECT_EQ(nodes[0].firstSector, sectorOf(5));
    EXPECT_EQ(nodes[0].order, R::kUnordered);
    // Equal back links keep their order.
    nodes = {{1, 2, 0}, {2, 1, 0}, {3, 2, 0}, {4, 1, 0}};
    hfs::SortExtentsNodes(nodes);
    EXPECT_EQ(nodes[0].firstSector, 2u);
    EXPECT_EQ(nodes[1].firstSector, 4u);
    EXPECT_EQ(nodes[2].firstSector, 1u);
    EXPECT_EQ(nodes[3].firstSector, 3u);
}

TEST(HfsDeepBlocks, EngineHandsTheChainedLeavesToTheOverflowSearch)
{
    MacFileSys engine;
    engine.BlockSize = 4096;
    engine.SectorsPerBlock = 8;
    engine.VolumeStartSector = 100;
    engine.ExtentsNodeSize = 4096;
    engine.ExtentsExtents = {{10, 4}};
    engine.ExtentsExtentCount = 1;
    const std::uint64_t node1 = engine.ExtentsNodeSector(1), node2 = engine.ExtentsNodeSector(2);
    ASSERT_EQ(node1, 100u + 88u);
    engine.ExtentsNodeList = {{node2, 1, 0}, {node1, 0, 2}};
    engine.SortExtentsNodes(false);
    engine.ChainExtentsNodes();
    EXPECT_EQ(engine.ExtentsNodeSectors, (std::vector<std::uint64_t>{node1, node2}));
    engine.NodeRunList = {{500, 16}, {900, 8}};
    engine.UseFoundNodeRuns();
    ASSERT_EQ(engine.CatalogSectorRuns.size(), 2u);
    EXPECT_EQ(engine.CatalogSectorRuns[1].firstSector, 900u);
}
