// Opening HFS+, HFSX and classic HFS volumes made by real tools, with the
// values that sleuthkit, hfsplus's checker and an independent reader of the
// published layout find in them; the alternate header, the HFS wrapper, the
// B-tree header checks and the catalog node-size guess.
#include "engines/hfs/tests/hfs_test_support.h"

#include "core/byte_order.h"

#include <QRegularExpression>
#include <cstring>

using hfstest::CurrentVolume;
using hfstest::extentText;
using hfstest::headerValues;

namespace {

std::uint32_t hostU32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t hostU64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The header values every open must leave, against hfs_values.py.
void expectHeaderValues(const MacFileSys& e, const QMap<QString, QString>& v)
{
    EXPECT_EQ(e.BlockSize, v.value(QStringLiteral("blockSize")).toUInt());
    EXPECT_EQ(e.SectorsPerBlock, e.BlockSize / 512);
    // The header's own extents come first; overflow extents may follow.
    EXPECT_TRUE(extentText(e.ExtentsExtents).startsWith(v.value(QStringLiteral("extentsExtents"))));
    EXPECT_TRUE(extentText(e.CatalogExtents).startsWith(v.value(QStringLiteral("catalogExtents"))));
    EXPECT_EQ(e.ExtentsNodeSize, v.value(QStringLiteral("extentsNodeSize")).toUInt());
    EXPECT_EQ(e.CatalogNodeSize, v.value(QStringLiteral("catalogNodeSize")).toUInt());
    EXPECT_EQ(e.ExtentsRootNode, v.value(QStringLiteral("extentsRoot")).toUInt());
    EXPECT_EQ(e.CatalogRootNode, v.value(QStringLiteral("catalogRoot")).toUInt());
    EXPECT_EQ(e.CatalogFirstLeaf, v.value(QStringLiteral("catalogFirstLeaf")).toUInt());
    EXPECT_EQ(e.CatalogLastLeaf, v.value(QStringLiteral("catalogLastLeaf")).toUInt());
    EXPECT_EQ(e.ExtentsTotalNodes, v.value(QStringLiteral("extentsTotalNodes")).toUInt());
    EXPECT_EQ(e.CatalogTotalNodes, v.value(QStringLiteral("catalogTotalNodes")).toUInt());
    EXPECT_EQ(e.ExtentsMaxKeyLength, v.value(QStringLiteral("extentsMaxKey")).toUInt());
    EXPECT_EQ(e.CatalogMaxKeyLength, v.value(QStringLiteral("catalogMaxKey")).toUInt());
    EXPECT_EQ(e.CatalogHeaderRecords, 3u);
    EXPECT_EQ(e.CatalogHeaderBackLink, 0u);
}

} // namespace

TEST(HfsVolume, HfsPlusOpensWithTheValuesOtherToolsRead)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("hfsplus.img");
    const QMap<QString, QString> v = headerValues(image);
    hfstest::ScanKind quick(false);
    MacFileSys engine;
    CurrentVolume current(engine, image, kFamilyHfsPlus);
    ASSERT_TRUE(engine.OpenVolume());
    expectHeaderValues(engine, v);
    EXPECT_EQ(engine.CatalogNodeSize, 4096u);
    EXPECT_EQ(engine.ExtentsHeaderSector, v.value(QStringLiteral("extentsHeaderSector")).toULongLong());
    EXPECT_EQ(engine.CatalogHeaderSector, v.value(QStringLiteral("catalogHeaderSector")).toULongLong());
    EXPECT_TRUE(engine.CheckCatalogHeader());

    // The kept header is in host order, its fork sizes are blocks x block size.
    EXPECT_EQ(hostU32(engine.VolumeHeader.data() + 40), engine.BlockSize);
    EXPECT_EQ(engine.VolumeHeader[0], 'H');
    EXPECT_EQ(engine.VolumeHeader[1], '+');
    EXPECT_EQ(hostU64(engine.VolumeHeader.data() + 272), v.value(QStringLiteral("catalogBytes")).toULongLong());

    // sleuthkit: block size and block range.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("fsstat"), {QStringLiteral("-f"), QStringLiteral("hfs"), image}, &out), 0);
    const QString fsstat = QString::fromUtf8(out);
    const auto blockSize = QRegularExpression(QStringLiteral("Allocation Block Size: (\\d+)")).match(fsstat);
    ASSERT_TRUE(blockSize.hasMatch()) << fsstat.toStdString();
    EXPECT_EQ(engine.BlockSize, blockSize.captured(1).toUInt());
    const auto range = QRegularExpression(QStringLiteral("Block Range: 0 - (\\d+)")).match(fsstat);
    ASSERT_TRUE(range.hasMatch());
    EXPECT_EQ(hostU32(engine.VolumeHeader.data() + 44), range.captured(1).toUInt() + 1);

    // hfsplus's checker prints the volume header it reads (numbers in hex
    // where they start with 0X): block size, total blocks and both forks.
    if (!testutil::haveTool(QStringLiteral("hpfsck"))) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "hpfsck (package hfsplus) is missing";
        GTEST_SKIP() << "hpfsck (package hfsplus) is missing";
    }
    QTemporaryDir home;
    const QString copy = home.filePath(QStringLiteral("copy.img"));
    ASSERT_TRUE(hfstest::copyFile(image, copy));
    out.clear();
    testutil::run(QStringLiteral("hpfsck"), {QStringLiteral("-i"), QStringLiteral("-v"), copy}, &out);
    const QString report = QString::fromUtf8(out);
    const auto number = [](const QString& text) {
        bool ok = false;
        const unsigned v = text.startsWith(QLatin1String("0X")) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 16);
        return ok ? v : 0xFFFFFFFFu;
    };
    const auto bs = QRegularExpression(QStringLiteral("blocksize\\s*: (\\S+)")).match(report);
    ASSERT_TRUE(bs.hasMatch()) << report.toStdString();
    EXPECT_EQ(number(bs.captured(1)), engine.BlockSize);
    // The fork lists: "(0X5+0X1) (0+0) ..." after "Extension file" and "Catalog file".
    const auto forkExtents = [&](const QString& title) {
        const qsizetype at = report.indexOf(title);
        const auto m = QRegularExpression(QStringLiteral("extents\\s*: (.*)\\n")).match(report, at);
        QStringList parts;
        for (const auto& pair : QRegularExpression(QStringLiteral("\\((\\w+)\\+(\\w+)\\)")).globalMatch(m.captured(1))) {
            const unsigned s = number(pair.captured(1));
            const unsigned c = number(pair.captured(2));
            if (s == 0 || c == 0)
                break;
            parts << QStringLiteral("%1+%2").arg(s).arg(c);
        }
        return parts.join(QLatin1Char(' '));
    };
    EXPECT_EQ(forkExtents(QStringLiteral("Extension file")), extentText(engine.ExtentsExtents));
    EXPECT_EQ(forkExtents(QStringLiteral("Catalog file")), extentText(engine.CatalogExtents));
}

// Variants of the HFS+ volume that open to the same volume: a damaged
// sector 2 (the alternate header near the end is used), the HFSX signature,
// and an HFS wrapper holding the volume (opened as the drive list gives it:
// as HFS+ at the wrapper's start, or as the classic volume it is).
TEST(HfsVolume, AlternateHeaderHfsxAndWrapperOpenTheSameVolume)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("hfsplus.img");
    const QMap<QString, QString> v = headerValues(image);
    const QByteArray volume = testutil::readFile(image);
    ASSERT_FALSE(volume.isEmpty());
    QTemporaryDir dir;

    // The wrapper: a master directory block with 512-byte blocks whose
    // first block lies at sector 32, embedding the HFS+ volume from there.
    constexpr int kWrapperSectors = 32;
    QByteArray wrapper(kWrapperSectors * 512, '\0');
    auto* m = reinterpret_cast<std::uint8_t*>(wrapper.data()) + 1024;
    m[0] = 'B';
    m[1] = 'D';
    bytes::putBe32(m + 20, 512);                    // drAlBlkSiz
    bytes::putBe16(m + 28, kWrapperSectors);        // drAlBlSt
    m[124] = 'H';
    m[125] = '+';                                   // drEmbedSigWord
    bytes::putBe16(m + 126, 0);                     // drEmbedExtent.startBlock
    bytes::putBe16(m + 128, static_cast<std::uint16_t>(volume.size() / 512));

    struct Row {
        const char* what;
        QByteArray bytes;
        std::uint8_t family;
        std::uint64_t start;   // where the embedded volume starts
    };
    QByteArray zeroed = volume;
    std::memset(zeroed.data() + 1024, 0, 512);
    QByteArray hfsx = volume;
    hfsx[1025] = 'X';
    const Row rows[] = {
        {"sector 2 zeroed", zeroed, kFamilyHfsPlus, 0},
        {"HFSX", hfsx, kFamilyHfsPlus, 0},
        {"wrapper listed as HFS+", wrapper + volume, kFamilyHfsPlus, kWrapperSectors},
        {"wrapper listed as HFS", wrapper + volume, kFamilyHfs, kWrapperSectors},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QString::fromLatin1(row.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(testutil::writeFile(path, row.bytes));
        hfstest::ScanKind quick(false);
        MacFileSys engine;
        CurrentVolume current(engine, path, row.family);
        ASSERT_TRUE(engine.OpenVolume());
        EXPECT_EQ(engine.VolumeCode, kFamilyHfsPlus);
        EXPECT_EQ(engine.VolumeStartSector, row.start);
        expectHeaderValues(engine, v);
        EXPECT_EQ(engine.CatalogHeaderSector, row.start + v.value(QStringLiteral("catalogHeaderSector")).toULongLong());
    }

    // No header at sector 2 and none near the end: the volume does not open.
    QByteArray none = zeroed;
    std::memset(none.data() + none.size() - 1024, 0, 1024);
    const QString path = dir.filePath(QStringLiteral("none.img"));
    ASSERT_TRUE(testutil::writeFile(path, none));
    MacFileSys engine;
    CurrentVolume current(engine, path, kFamilyHfsPlus);
    EXPECT_FALSE(engine.OpenVolume());
}

TEST(HfsVolume, ClassicHfsOpensThroughItsMasterDirectoryBlock)
{
    HFS_FIXTURES_OR_SKIP(f);
    for (const char* name : {"classic.img", "fragmented.img"}) {
        SCOPED_TRACE(name);
        const QString image = f->path(name);
        const QMap<QString, QString> v = headerValues(image);
        hfstest::ScanKind quick(false);
        MacFileSys engine;
        CurrentVolume current(engine, image, kFamilyHfs);
        ASSERT_TRUE(engine.OpenVolume());
        EXPECT_EQ(engine.VolumeCode, kFamilyHfs);
        expectHeaderValues(engine, v);
        EXPECT_EQ(engine.FirstBlockSector, v.value(QStringLiteral("firstBlockSector")).toUInt());
        EXPECT_EQ(engine.ExtentsHeaderSector, v.value(QStringLiteral("extentsHeaderSector")).toULongLong());
        EXPECT_EQ(engine.CatalogHeaderSector, v.value(QStringLiteral("catalogHeaderSector")).toULongLong());
        // The kept block is in host order; its signature stays as read.
        EXPECT_EQ(engine.MasterDirectoryBlock[0], 'B');
        EXPECT_EQ(hostU32(engine.MasterDirectoryBlock.data() + 20), engine.BlockSize);
        // Both tree files are listed whole: on the fragmented volume the
        // catalog's further extents come from the overflow tree.
        const auto listedBytes = [&](const hfs::ExtentList& list) {
            std::uint64_t blocks = 0;
            for (const hfs::BlockExtent& x : list)
                blocks += x.blockCount;
            return blocks * engine.BlockSize;
        };
        EXPECT_EQ(listedBytes(engine.ExtentsExtents), v.value(QStringLiteral("extentsBytes")).toULongLong());
        EXPECT_EQ(listedBytes(engine.CatalogExtents), v.value(QStringLiteral("catalogBytes")).toULongLong());
        if (QLatin1String(name) == QLatin1String("fragmented.img")) {
            EXPECT_GT(engine.CatalogExtents.size(), 3u);
        }
    }
}

// The header checks, in their order, on a header held by the engine and a
// node-0 tail sector in a small image.
TEST(HfsVolume, BTreeHeaderChecks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tails.img"));
    QByteArray image(128 * 512, '\0');
    // Node 0 of sizes 512, 4096 (its tail left without the mark at sector 7
    // of the second copy) and 32768 end like nodes.
    for (int sector : {0, 63, 71})
        image[sector * 512 + 511] = 14;
    ASSERT_TRUE(testutil::writeFile(path, image));

    struct Row {
        const char* what;
        std::uint32_t nodeSize;
        std::uint64_t headerSector;
        std::uint32_t bLink;
        std::uint16_t records;
        std::uint32_t root;
        std::int64_t totalNodes;   // -1: the file's size / node size
        bool passes;
    };
    const Row rows[] = {
        {"node size 32768", 32768, 0, 0, 3, 1, -1, true},
        {"node size 512", 512, 0, 0, 3, 1, -1, true},
        {"node size 4096", 4096, 64, 0, 3, 1, -1, true},
        {"node size 33280", 33280, 0, 0, 3, 1, -1, false},
        {"node size 1000", 1000, 0, 0, 3, 1, -1, false},
        {"node size 0", 0, 0, 0, 3, 1, 0, false},
        {"tail without the mark", 4096, 0, 0, 3, 1, -1, false},
        {"tail unreadable", 4096, 1000, 0, 3, 1, -1, true},
        {"back link set", 512, 0, 1, 3, 1, -1, false},
        {"two records", 512, 0, 0, 2, 1, -1, false},
        {"root 0", 512, 0, 0, 3, 0, -1, false},
        {"root past the file", 512, 0, 0, 3, 128, -1, false},
        {"root the file's last node", 512, 0, 0, 3, 127, -1, true},
        {"total nodes wrong", 512, 0, 0, 3, 1, 100, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MacFileSys engine;
        engine.ImageSource = 1;
        engine.SourceName = path;
        engine.CatalogFileBytes = 128 * 512;
        engine.CatalogHeaderSector = row.headerSector;
        engine.CatalogHeaderBackLink = row.bLink;
        engine.CatalogHeaderRecords = row.records;
        engine.CatalogRootNode = row.root;
        engine.CatalogFirstLeaf = 1;
        engine.CatalogLastLeaf = 1;
        engine.CatalogNodeSize = row.nodeSize;
        engine.CatalogTotalNodes = row.totalNodes >= 0 ? static_cast<std::uint32_t>(row.totalNodes)
                                                       : static_cast<std::uint32_t>(128 * 512 / row.nodeSize);
        EXPECT_EQ(engine.CheckCatalogHeader(), row.passes);
        EXPECT_EQ(engine.CatalogNodeSizeValid(), hfs::NodeSizeValid(row.nodeSize));
    }
}

// A catalog header that fails its check leaves the node size to the guess,
// which samples the catalog's own sectors (its blocks converted) in both
// scan kinds.
TEST(HfsVolume, CatalogNodeSizeGuess)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("hfsplus.img");
    const QMap<QString, QString> v = headerValues(image);
    const qint64 catalogHeader = v.value(QStringLiteral("catalogHeaderSector")).toLongLong() * 512;
    QTemporaryDir dir;
    const QString zeroedHeader = dir.filePath(QStringLiteral("zeroed-header.img"));
    ASSERT_TRUE(hfstest::copyFile(image, zeroedHeader));
    hfstest::patchFile(zeroedHeader, catalogHeader, QByteArray(512, '\0'));
    const QString noExtents = dir.filePath(QStringLiteral("no-extents.img"));
    ASSERT_TRUE(hfstest::copyFile(zeroedHeader, noExtents));
    hfstest::patchFile(noExtents, 1024 + 272 + 16, QByteArray(64, '\0'));

    struct Row {
        const char* what;
        QString image;
        bool deep;
        bool opens;
        std::uint32_t nodeSize;
    };
    const Row rows[] = {
        {"zeroed header, quick scan", zeroedHeader, false, true, 4096},
        {"zeroed header, deep scan", zeroedHeader, true, true, 4096},
        {"no catalog extents, quick scan", noExtents, false, false, 0},
        {"no catalog extents, deep scan", noExtents, true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hfstest::ScanKind kind(row.deep);
        MacFileSys engine;
        CurrentVolume current(engine, row.image, kFamilyHfsPlus);
        QStringList infos;
        QObject::connect(&engine, &ScanEngine::ProcessInfo, [&](const QString& s) { infos << s; });
        EXPECT_EQ(engine.OpenVolume(), row.opens);
        EXPECT_FALSE(engine.CheckCatalogHeader());
        EXPECT_EQ(engine.CatalogNodeSize, row.nodeSize);
        EXPECT_EQ(infos, QStringList{QStringLiteral("Getting catalog file node size...")});
    }
}

// A stop during the alternate-header search ends the open at once with true
// (callers test the stop themselves).
TEST(HfsVolume, StopDuringTheAlternateHeaderSearch)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeroed.img"));
    ASSERT_TRUE(hfstest::copyFile(f->path("hfsplus.img"), path));
    hfstest::patchFile(path, 1024, QByteArray(512, '\0'));
    MacFileSys engine;
    CurrentVolume current(engine, path, kFamilyHfsPlus);
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 1;
    EXPECT_TRUE(engine.OpenVolume());
    app.scan.StopRequested = 0;
    EXPECT_EQ(engine.BlockSize, 0u);
}
