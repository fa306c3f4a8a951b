// scanprobe --optical: discs made by xorriso (ISO 9660 with Rock Ridge, an
// ISO/HFS+ hybrid), genisoimage (a UDF bridge disc) and hformat (HFS behind
// an Apple partition map) listed through the emulated drive, and every file
// written back by --extract byte-identical.
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs scanprobe --optical --extract on `image` and checks that every file
// was written under the volume folder byte-identical and listed with its
// size.
void expectExtracted(const QString& image, const QString& out, const QString& volume,
                     const std::map<QString, QByteArray>& files)
{
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--optical"), QStringLiteral("--extract"), out, image}, &listing),
              0)
        << listing.constData();
    for (const auto& [name, data] : files) {
        EXPECT_EQ(testutil::readFile(out + u'/' + volume + u'/' + name), data) << name.toStdString();
        EXPECT_TRUE(listing.contains(
            QStringLiteral("F\t0\t%1\t%2/%3\t0").arg(data.size()).arg(volume, name).toUtf8()))
            << name.toStdString();
    }
}

bool writeTree(const QString& src, const std::map<QString, QByteArray>& files)
{
    for (const auto& [name, data] : files) {
        QDir().mkpath(QFileInfo(src + u'/' + name).path());
        if (!testutil::writeFile(src + u'/' + name, data))
            return false;
    }
    return true;
}

} // namespace

TEST(ScanprobeOptical, ExtractWritesEveryFileByteIdentical)
{
    QDR_REQUIRE_TOOL("xorriso");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    std::map<QString, QByteArray> files;
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((static_cast<std::uint32_t>(i) * 7919u) >> 3);
    files[QStringLiteral("Music/Live Recordings 2009/Opening Number.flac")] = big;
    files[QStringLiteral("Music/notes on the setlist.txt")] = QByteArray(2049, 'n');
    files[QStringLiteral("empty.txt")] = QByteArray();
    files[QStringLiteral("exactly one sector.bin")] = QByteArray(2048, 's');
    ASSERT_TRUE(writeTree(src, files));
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("LIVE"),
                             QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    expectExtracted(image, dir.filePath(QStringLiteral("out")), QStringLiteral("Session 1/Track 1/LIVE [RockRidge]"),
                    files);
    EXPECT_NE(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical")}), 0);
}

TEST(ScanprobeOptical, ExtractWritesTheFilesOfAUdfBridgeDisc)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    std::map<QString, QByteArray> files;
    QByteArray big(1024 * 1024 + 5, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((static_cast<std::uint32_t>(i) * 2654435761u) >> 11);
    files[QStringLiteral("Pictures/Holiday/beach.raw")] = big;
    files[QStringLiteral("Pictures/list.txt")] = QByteArray(4097, 'l');
    files[QStringLiteral("tiny.txt")] = QByteArray("tiny\n");
    ASSERT_TRUE(writeTree(src, files));
    const QString image = dir.filePath(QStringLiteral("bridge.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-V"),
                             QStringLiteral("HOLIDAY"), QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    expectExtracted(image, dir.filePath(QStringLiteral("out")), QStringLiteral("Session 1/Track 1/HOLIDAY [UDF]"),
                    files);
}

// HFS volumes: an HFS disc from hformat and hcopy behind an Apple partition
// map whose 512-byte allocation blocks do not start sectors, and an
// ISO/HFS+ hybrid from xorriso.
TEST(ScanprobeOptical, ExtractWritesTheFilesOfHfsDiscs)
{
    QDR_REQUIRE_TOOL("hformat");
    QDR_REQUIRE_TOOL("hcopy");
    QDR_REQUIRE_TOOL("xorriso");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::map<QString, QByteArray> files;
    files[QStringLiteral("Letters/To Mother.txt")] = hfsfixture::pattern(3001, 7);
    files[QStringLiteral("Letters/Old/first.txt")] = hfsfixture::pattern(700, 8);
    files[QStringLiteral("Photo.raw")] = hfsfixture::pattern(150000, 9);
    files[QStringLiteral("one block.bin")] = hfsfixture::pattern(512, 10);

    const QByteArray volume = hfsfixture::makeHfsVolume(dir.path(), QStringLiteral("Letters"), 1600, files, nullptr);
    const QString hfsDisc = dir.filePath(QStringLiteral("hfs.img"));
    ASSERT_TRUE(testutil::writeFile(hfsDisc, hfsfixture::withPartitionMap(volume, 67)));
    expectExtracted(hfsDisc, dir.filePath(QStringLiteral("out-hfs")), QStringLiteral("Session 1/Track 1/Letters [HFS]"),
                    files);

    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(writeTree(src, files));
    const QString hybrid = dir.filePath(QStringLiteral("hybrid.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("HYBRID"),
                             QStringLiteral("-o"), hybrid, src},
                            &log),
              0)
        << log.constData();
    expectExtracted(hybrid, dir.filePath(QStringLiteral("out-hybrid")), QStringLiteral("Session 1/Track 1/HYBRID [HFS]"),
                    files);
}
