// The extents-overflow searches: hand-built HFS+ and classic trees (an index
// node over two leaves, cycles through children and forward links), a
// classic volume fragmented with hfsutils, and two searches at once.
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/byte_order.h"
#include "tests/support/failing_source.h"

#include <cstring>
#include <thread>

using hfs::BlockExtent;
using hfs::ExtentList;

namespace {

constexpr int kNodeSize = 512;
constexpr std::uint16_t kIndex = 0x0002;   // kind 0, height 2
constexpr std::uint16_t kLeaf = 0xFF01;

// A node of `records` (each already laid out), with its offset table and
// the free-space offset after the last record.
QByteArray node(std::uint16_t kindHeight, std::uint32_t fLink, const std::vector<QByteArray>& records)
{
    QByteArray n(kNodeSize, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(n.data());
    bytes::putBe32(p, fLink);
    bytes::putBe16(p + 8, kindHeight);
    bytes::putBe16(p + 10, static_cast<std::uint16_t>(records.size()));
    int at = 14;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        bytes::putBe16(p + kNodeSize - 2 - 2 * i, static_cast<std::uint16_t>(at));
        if (i < records.size()) {
            std::memcpy(p + at, records[i].constData(), static_cast<std::size_t>(records[i].size()));
            at += static_cast<int>(records[i].size());
        }
    }
    return n;
}

QByteArray plusKey(std::uint32_t fileId, std::uint8_t fork, std::uint32_t start)
{
    QByteArray k(12, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(k.data());
    bytes::putBe16(p, 10);
    p[2] = fork;
    bytes::putBe32(p + 4, fileId);
    bytes::putBe32(p + 8, start);
    return k;
}

QByteArray plusLeaf(std::uint32_t fileId, std::uint8_t fork, std::uint32_t start, const ExtentList& extents)
{
    QByteArray r = plusKey(fileId, fork, start) + QByteArray(64, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(r.data()) + 12;
    for (std::size_t i = 0; i < extents.size() && i < 8; ++i) {
        bytes::putBe32(p + 8 * i, extents[i].startBlock);
        bytes::putBe32(p + 8 * i + 4, extents[i].blockCount);
    }
    return r;
}

QByteArray plusIndex(std::uint32_t fileId, std::uint8_t fork, std::uint32_t start, std::uint32_t child)
{
    QByteArray r = plusKey(fileId, fork, start) + QByteArray(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(r.data()) + 12, child);
    return r;
}

QByteArray classicKey(std::uint32_t fileId, std::uint8_t fork, std::uint16_t start)
{
    QByteArray k(8, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(k.data());
    p[0] = 7;
    p[1] = fork;
    bytes::putBe32(p + 2, fileId);
    bytes::putBe16(p + 6, start);
    return k;
}

QByteArray classicLeaf(std::uint32_t fileId, std::uint8_t fork, std::uint16_t start, const ExtentList& extents)
{
    QByteArray r = classicKey(fileId, fork, start) + QByteArray(12, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(r.data()) + 8;
    for (std::size_t i = 0; i < extents.size() && i < 3; ++i) {
        bytes::putBe16(p + 4 * i, static_cast<std::uint16_t>(extents[i].startBlock));
        bytes::putBe16(p + 4 * i + 2, static_cast<std::uint16_t>(extents[i].blockCount));
    }
    return r;
}

QByteArray classicIndex(std::uint32_t fileId, std::uint8_t fork, std::uint16_t start, std::uint32_t child)
{
    QByteArray r = classicKey(fileId, fork, start) + QByteArray(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(r.data()) + 8, child);
    return r;
}

ExtentList run(std::uint32_t first, int count, std::uint32_t step = 2)
{
    ExtentList list;
    for (int i = 0; i < count; ++i)
        list.push_back({first + step * static_cast<std::uint32_t>(i), 1});
    return list;
}

ExtentList join(ExtentList a, const ExtentList& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The extents file is blocks 8..15 of 512-byte blocks: node n at sector 8 + n.
constexpr std::uint32_t kTreeStart = 8;

// Writes nodes 1.. of the extents file into a fresh image and points the
// engine at it, as an open volume of family `family` would.
void buildTree(MacFileSys& e, const QString& path, std::uint8_t family, const std::vector<QByteArray>& nodes,
               std::uint16_t depth = 2, std::uint64_t volumeStart = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(static_cast<qint64>((volumeStart + 64) * 512)));
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        ASSERT_TRUE(f.seek(static_cast<qint64>((volumeStart + kTreeStart + 1 + n) * 512)));
        ASSERT_EQ(f.write(nodes[n]), kNodeSize);
    }
    f.close();
    e.Init();
    e.ImageSource = 1;
    e.SourceName = path;
    e.VolumeCode = family;
    e.VolumeStartSector = volumeStart;
    e.VolumeSectorCount = 64;
    e.BlockSize = 512;
    e.SectorsPerBlock = 1;
    e.ExtentsNodeSize = kNodeSize;
    e.ExtentsExtents = {{kTreeStart, 8}};
    e.ExtentsExtentCount = 1;
    e.ExtentsRootNode = 1;
    e.ExtentsTreeDepth = depth;
    e.ExtentsRootSector = e.ExtentsNodeSector(1);
}

// File 20 has extents 9..16 in the first leaf and 17..20 in the second,
// where its resource fork's records follow; files 17 and 25 are around it.
const ExtentList kFile20Data1 = run(200, 8);
const ExtentList kFile20Data2 = run(300, 4);
const ExtentList kFile20Resource = {{500, 2}, {510, 3}};

std::vector<QByteArray> plusTree()
{
    return {
        node(kIndex, 0, {plusIndex(17, 0x00, 0, 2), plusIndex(20, 0x00, 100, 3)}),
        node(kLeaf, 3, {plusLeaf(17, 0x00, 0, run(100, 8)), plusLeaf(20, 0x00, 8, kFile20Data1)}),
        node(kLeaf, 0, {plusLeaf(20, 0x00, 100, kFile20Data2), plusLeaf(20, 0xFF, 0, kFile20Resource),
                        plusLeaf(25, 0x00, 0, {{700, 9}})}),
    };
}

} // namespace

TEST(HfsOverflow, HfsPlusDescentCollectsBothLeavesInKeyOrderAndKeepsTheForksApart)
{
    QTemporaryDir dir;
    MacFileSys e;
    buildTree(e, dir.filePath(QStringLiteral("plus.img")), kFamilyHfsPlus, plusTree());
    ASSERT_EQ(e.ExtentsRootSector, kTreeStart + 1u);
    struct Row {
        const char* what;
        std::uint32_t fileId;
        std::uint8_t fork;
        bool complete;
        ExtentList extents;
    };
    const Row rows[] = {
        {"data fork over both leaves", 20, 0x00, true, join(kFile20Data1, kFile20Data2)},
        {"resource fork", 20, 0xFF, true, kFile20Resource},
        {"records end at the next file", 17, 0x00, true, run(100, 8)},
        {"last file", 25, 0x00, true, {{700, 9}}},
        {"below the first key", 5, 0x00, false, {}},
        {"no records", 21, 0x00, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExtentList found;
        EXPECT_EQ(e.SearchExtentsNode(row.fileId, row.fork, 0, found), row.complete);
        EXPECT_EQ(found, row.extents);
        // The leaves a deep scan found, walked in their order.
        e.ExtentsNodeSectors = {kTreeStart + 2, kTreeStart + 3};
        ExtentList walked;
        e.FindOverflowExtents(row.fileId, row.fork, walked);
        EXPECT_EQ(walked, row.extents);
    }
    // A listed node that is not a leaf ends the walk.
    e.ExtentsNodeSectors = {kTreeStart + 1, kTreeStart + 2};
    ExtentList walked;
    EXPECT_FALSE(e.FindOverflowExtents(20, 0x00, walked));
    EXPECT_TRUE(walked.empty());
    // Without a usable node size nothing is read.
    e.ExtentsNodeSize = 1000;
    ExtentList none;
    EXPECT_FALSE(e.SearchExtentsNode(20, 0x00, 0, none));
    EXPECT_TRUE(none.empty());
}

// A volume that starts further into its disk than it is long: nodes are
// bounded by the volume's end on the disk, not by its length.
TEST(HfsOverflow, VolumeStartingPastItsOwnLength)
{
    QTemporaryDir dir;
    MacFileSys e;
    buildTree(e, dir.filePath(QStringLiteral("far.img")), kFamilyHfsPlus, plusTree(), 2, 100000);
    ASSERT_EQ(e.ExtentsRootSector, 100000u + kTreeStart + 1);
    ExtentList found;
    EXPECT_TRUE(e.SearchExtentsNode(20, 0xFF, 0, found));
    EXPECT_EQ(found, kFile20Resource);
}

// Nodes addressed through the extents file's extents: the second extent's
// nodes lie inside it, a node past the extents has no sector.
TEST(HfsOverflow, NodesAreAddressedInsideTheirExtent)
{
    MacFileSys e;
    e.VolumeCode = kFamilyHfsPlus;
    e.VolumeStartSector = 1000;
    e.BlockSize = 4096;
    e.SectorsPerBlock = 8;
    e.ExtentsNodeSize = 4096;
    e.ExtentsExtents = {{10, 2}, {50, 3}};
    e.ExtentsExtentCount = 2;
    struct Row {
        std::uint32_t node;
        std::uint32_t extent;
        std::uint64_t sector;
    };
    const Row rows[] = {{0, 0, 1080}, {1, 0, 1088}, {2, 1, 1400}, {4, 1, 1416}, {5, 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        EXPECT_EQ(e.ExtentIndexOfNode(row.node), row.extent);
        EXPECT_EQ(e.ExtentsNodeSector(row.node), row.sector);
    }
    // Without a usable node size no node lies in any extent.
    e.ExtentsNodeSize = 0;
    EXPECT_EQ(e.ExtentIndexOfNode(0), 2u);
    e.ExtentsNodeSize = 1000;
    EXPECT_EQ(e.ExtentIndexOfNode(0), 2u);
}

TEST(HfsOverflow, CyclesInTheTreeEnd)
{
    QTemporaryDir dir;
    struct Row {
        const char* what;
        std::vector<QByteArray> nodes;
        std::uint16_t depth;
    };
    const Row rows[] = {
        {"index node whose child is itself", {node(kIndex, 0, {plusIndex(17, 0, 0, 1), plusIndex(20, 0, 0, 1)})}, 2},
        {"two index nodes pointing at each other",
         {node(kIndex, 0, {plusIndex(20, 0, 0, 2)}), node(kIndex, 0, {plusIndex(20, 0, 0, 1)})}, 16},
        {"index chain deeper than the tree",
         {node(kIndex, 0, {plusIndex(20, 0, 0, 2)}), node(kIndex, 0, {plusIndex(20, 0, 0, 3)}),
          node(kIndex, 0, {plusIndex(20, 0, 0, 4)}), node(kLeaf, 0, {plusLeaf(20, 0, 0, run(1, 2))})},
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MacFileSys e;
        buildTree(e, dir.filePath(QStringLiteral("cycle.img")), kFamilyHfsPlus, row.nodes, row.depth);
        ExtentList found;
        EXPECT_FALSE(e.SearchExtentsNode(20, 0x00, 0, found));
        EXPECT_TRUE(found.empty());
    }
}

TEST(HfsOverflow, ClassicDescentFollowsTheForwardLink)
{
    QTemporaryDir dir;
    const ExtentList first = run(40, 3);
    const ExtentList second = {{60, 2}, {64, 1}};
    struct Row {
        const char* what;
        std::vector<QByteArray> nodes;
        std::uint32_t fileId;
        std::uint8_t fork;
        ExtentList extents;
    };
    const std::vector<QByteArray> tree = {
        node(kIndex, 0, {classicIndex(17, 0, 0, 2), classicIndex(20, 0, 9, 3)}),
        node(kLeaf, 3, {classicLeaf(17, 0, 0, run(10, 3)), classicLeaf(20, 0, 3, first)}),
        node(kLeaf, 0, {classicLeaf(20, 0, 9, second), classicLeaf(20, 0xFF, 0, {{90, 4}}),
                        classicLeaf(25, 0, 0, {{99, 1}})}),
    };
    // The second leaf links back to the first, and file 20's records never
    // end with an empty descriptor.
    const std::vector<QByteArray> linkCycle = {
        node(kIndex, 0, {classicIndex(17, 0, 0, 2), classicIndex(20, 0, 6, 3)}),
        node(kLeaf, 3, {classicLeaf(17, 0, 0, run(10, 3)), classicLeaf(20, 0, 3, first)}),
        node(kLeaf, 2, {classicLeaf(20, 0, 6, run(70, 3))}),
    };
    const Row rows[] = {
        {"data fork through the forward link", tree, 20, 0x00, join(first, second)},
        {"resource fork", tree, 20, 0xFF, {{90, 4}}},
        {"first file", tree, 17, 0x00, run(10, 3)},
        {"below the first key", tree, 3, 0x00, {}},
        {"forward-link cycle", linkCycle, 20, 0x00, join(first, run(70, 3))},
        {"child is itself", {node(kIndex, 0, {classicIndex(20, 0, 0, 1)})}, 20, 0x00, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MacFileSys e;
        buildTree(e, dir.filePath(QStringLiteral("classic.img")), kFamilyHfs, row.nodes);
        EXPECT_EQ(e.SearchExtentsFile(row.fileId, row.fork), row.extents);
    }
}

// hfsutils fills a volume with one-block files, deletes every other one and
// copies a large file into the holes: its pieces beyond the catalog's three
// are found in the overflow tree, across its leaves, and hold its bytes.
TEST(HfsOverflow, FragmentedClassicVolume)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("fragmented.img");
    const std::uint32_t fileId = testutil::readFile(f->path("fragmented.id")).trimmed().toUInt();
    const std::uint64_t size = testutil::readFile(f->path("fragmented.size")).trimmed().toULongLong();
    ASSERT_NE(fileId, 0u);
    hfstest::ScanKind quick(false);
    MacFileSys e;
    hfstest::CurrentVolume current(e, image, kFamilyHfs);
    ASSERT_TRUE(e.OpenVolume());
    ASSERT_EQ(e.BlockSize, 512u);
    // More than one leaf: the walk went along forward links.
    EXPECT_NE(e.ExtentsFirstLeaf, e.ExtentsLastLeaf);

    const ExtentList pieces = e.SearchExtentsFile(fileId, 0x00);
    const std::uint64_t fileBlocks = (size + 511) / 512;
    std::uint64_t blocks = 0;
    for (const BlockExtent& x : pieces)
        blocks += x.blockCount;
    // A 512-byte leaf holds at most 22 records of 3 extents.
    EXPECT_GT(pieces.size(), 66u);
    EXPECT_LT(blocks, fileBlocks);
    EXPECT_GE(blocks + 3 * 8, fileBlocks);
    std::array<std::uint8_t, 512> sector{};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(pieces[i].startBlock, pieces[i - 1].startBlock);
        }
        for (std::uint32_t b = 0; b < pieces[i].blockCount; ++b) {
            ASSERT_TRUE(e.ReadAbsoluteSectors(e.BlockSector(pieces[i].startBlock + b), 1, sector.data()));
            const bool last = i + 1 == pieces.size() && b + 1 == pieces[i].blockCount;
            const std::size_t filled = last && size % 512 ? size % 512 : 512;
            for (std::size_t k = 0; k < filled; ++k)
                ASSERT_EQ(sector[k], 'L') << "piece " << i << " block " << b << " byte " << k;
        }
    }
    // The resource fork of the file is empty.
    EXPECT_TRUE(e.SearchExtentsFile(fileId, 0xFF).empty());
}

TEST(HfsOverflow, TwoSearchesOnTwoThreadsGetTheirOwnResults)
{
    QTemporaryDir dir;
    MacFileSys e;
    buildTree(e, dir.filePath(QStringLiteral("plus.img")), kFamilyHfsPlus, plusTree());
    const ExtentList data = join(kFile20Data1, kFile20Data2);
    int dataWrong = 0;
    int resourceWrong = 0;
    std::thread a([&] {
        for (int i = 0; i < 300; ++i) {
            ExtentList found;
            e.SearchExtentsNode(20, 0x00, 0, found);
            dataWrong += found != data;
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 300; ++i) {
            ExtentList found;
            e.SearchExtentsNode(20, 0xFF, 0, found);
            resourceWrong += found != kFile20Resource;
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(dataWrong, 0);
    EXPECT_EQ(resourceWrong, 0);
}

// A node that cannot be read is read again a bounded number of times by the
// classic search (which then ends with what it has), and the guess of the
// catalog node size counts nothing for unreadable sectors.
TEST(HfsOverflow, UnreadableNodesAreRetriedABoundedNumberOfTimes)
{
    test_support::installFailingSource();
    test_support::FailingReads& failing = test_support::failingReads();
    QTemporaryDir dir;
    MacFileSys e;
    const std::vector<QByteArray> tree = {
        node(kIndex, 0, {classicIndex(17, 0, 0, 2), classicIndex(20, 0, 9, 3)}),
        node(kLeaf, 3, {classicLeaf(17, 0, 0, run(10, 3)), classicLeaf(20, 0, 3, run(40, 3))}),
        node(kLeaf, 0, {classicLeaf(20, 0, 9, {{60, 2}})}),
    };
    buildTree(e, dir.filePath(QStringLiteral("classic.img")), kFamilyHfs, tree);
    int rootReads = 0;
    failing.onRead = [&](std::uint64_t offset) { rootReads += offset == (kTreeStart + 1) * 512 ? 1 : 0; };

    failing.failSectors(kTreeStart + 1);
    EXPECT_TRUE(e.SearchExtentsFile(20, 0x00).empty());
    EXPECT_EQ(rootReads, 6);

    // The second leaf unreadable: the first leaf's extents are kept.
    failing.ranges.clear();
    failing.failSectors(kTreeStart + 3);
    EXPECT_EQ(e.SearchExtentsFile(20, 0x00), run(40, 3));

    // Catalog sectors: nodes of 4 sectors, one of whose ends is unreadable.
    failing.ranges.clear();
    QByteArray image(64 * 512, '\0');
    for (int s = 3; s < 64; s += 4)
        image[s * 512 + 511] = 14;
    const QString catalog = dir.filePath(QStringLiteral("catalog.img"));
    ASSERT_TRUE(testutil::writeFile(catalog, image));
    e.SourceName = catalog;
    e.CatalogExtents = {{0, 64}};
    failing.failSectors(7);
    EXPECT_EQ(e.GuessCatalogNodeSize(), 2048u);
    failing.ranges.clear();
    failing.onRead = nullptr;
}
