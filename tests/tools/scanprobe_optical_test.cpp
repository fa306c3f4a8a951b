// scanprobe --optical: a disc made by xorriso listed through the emulated
// drive, and every file written back by --extract byte-identical.
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScanprobeOptical, ExtractWritesEveryFileByteIdentical)
{
    QDR_REQUIRE_TOOL("xorriso");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/Music/Live Recordings 2009"));
    std::map<QString, QByteArray> files;
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((static_cast<std::uint32_t>(i) * 7919u) >> 3);
    files[QStringLiteral("Music/Live Recordings 2009/Opening Number.flac")] = big;
    files[QStringLiteral("Music/notes on the setlist.txt")] = QByteArray(2049, 'n');
    files[QStringLiteral("empty.txt")] = QByteArray();
    files[QStringLiteral("exactly one sector.bin")] = QByteArray(2048, 's');
    for (const auto& [name, data] : files)
        ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("xorriso"),
                            {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("LIVE"),
                             QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    const QString out = dir.filePath(QStringLiteral("out"));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--optical"), QStringLiteral("--extract"), out, image}, &listing),
              0)
        << listing.constData();
    const QString volume = out + QStringLiteral("/Session 1/Track 1/LIVE [RockRidge]/");
    for (const auto& [name, data] : files)
        EXPECT_EQ(testutil::readFile(volume + name), data) << name.toStdString();
    // The listing names each file with its size.
    for (const auto& [name, data] : files)
        EXPECT_TRUE(listing.contains(QStringLiteral("F\t0\t%1\tSession 1/Track 1/LIVE [RockRidge]/%2\t0")
                                         .arg(data.size())
                                         .arg(name)
                                         .toUtf8()))
            << name.toStdString();
    EXPECT_NE(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical")}), 0);
}

TEST(ScanprobeOptical, ExtractWritesTheFilesOfAUdfBridgeDisc)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/Pictures/Holiday"));
    std::map<QString, QByteArray> files;
    QByteArray big(1024 * 1024 + 5, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((static_cast<std::uint32_t>(i) * 2654435761u) >> 11);
    files[QStringLiteral("Pictures/Holiday/beach.raw")] = big;
    files[QStringLiteral("Pictures/list.txt")] = QByteArray(4097, 'l');
    files[QStringLiteral("tiny.txt")] = QByteArray("tiny\n");
    for (const auto& [name, data] : files)
        ASSERT_TRUE(testutil::writeFile(src + u'/' + name, data));
    const QString image = dir.filePath(QStringLiteral("bridge.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-V"),
                             QStringLiteral("HOLIDAY"), QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();

    const QString out = dir.filePath(QStringLiteral("out"));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--optical"), QStringLiteral("--extract"), out, image}, &listing),
              0)
        << listing.constData();
    const QString volume = out + QStringLiteral("/Session 1/Track 1/HOLIDAY [UDF]/");
    for (const auto& [name, data] : files) {
        EXPECT_EQ(testutil::readFile(volume + name), data) << name.toStdString();
        EXPECT_TRUE(listing.contains(QStringLiteral("F\t0\t%1\tSession 1/Track 1/HOLIDAY [UDF]/%2\t0")
                                         .arg(data.size())
                                         .arg(name)
                                         .toUtf8()))
            << name.toStdString();
    }
}
