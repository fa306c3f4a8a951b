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
#include <unistd.h>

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

namespace {

QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Saved paths below `root` that end with "/" + `relative`.
QStringList copiesOf(const QStringList& saved, const QString& relative)
{
    QStringList out;
    for (const QString& p : saved)
        if (p.endsWith(u'/' + relative))
            out << p;
    return out;
}

// Runs scanprobe --optical --recover on `image` into `out` with `zip`
// ("", "--zip-each" or "--zip-all") and checks that it saved without a
// failure.
void recover(const QString& image, const QString& out, const QString& zip)
{
    QDir().mkpath(out);
    QStringList args{QStringLiteral("--optical"), QStringLiteral("--recover"), out};
    if (!zip.isEmpty())
        args << zip;
    args << image;
    QByteArray log;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &log), 0) << log.constData();
    EXPECT_TRUE(log.contains("\nfailed 0\n")) << log.constData();
}

// Every file of `expected` (relative path -> bytes) is saved at least once
// below `out`, each copy with the same bytes: plain, in per-file archives,
// in the single archive.
void expectRecovered(const QString& image, const QString& out, const std::map<QString, QByteArray>& expected)
{
    recover(image, out + QStringLiteral("/plain"), {});
    const QStringList plain = filesBelow(out + QStringLiteral("/plain"));
    for (const auto& [relative, data] : expected) {
        const QStringList copies = copiesOf(plain, relative);
        EXPECT_FALSE(copies.isEmpty()) << relative.toStdString();
        for (const QString& copy : copies)
            EXPECT_EQ(testutil::readFile(out + QStringLiteral("/plain/") + copy), data) << copy.toStdString();
    }
    recover(image, out + QStringLiteral("/each"), QStringLiteral("--zip-each"));
    const QStringList each = filesBelow(out + QStringLiteral("/each"));
    for (const auto& [relative, data] : expected) {
        const QStringList zips = copiesOf(each, relative + QStringLiteral(".zip"));
        EXPECT_FALSE(zips.isEmpty()) << relative.toStdString();
        for (const QString& zip : zips) {
            QByteArray bytes;
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), out + QStringLiteral("/each/") + zip,
                                                              QFileInfo(relative).fileName()},
                                    &bytes),
                      0);
            EXPECT_EQ(bytes, data) << zip.toStdString();
        }
    }
    recover(image, out + QStringLiteral("/all"), QStringLiteral("--zip-all"));
    const QString archive = out + QStringLiteral("/all/Recovered Data.zip");
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    QStringList entries;
    for (const QByteArray& line : listing.split('\n'))
        entries << QString::fromUtf8(line);
    for (const auto& [relative, data] : expected) {
        const QStringList inside = copiesOf(entries, relative);
        EXPECT_FALSE(inside.isEmpty()) << relative.toStdString();
        for (const QString& entry : inside) {
            QByteArray bytes;
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry}, &bytes), 0);
            EXPECT_EQ(bytes, data) << entry.toStdString();
        }
    }
}

} // namespace

// --recover of a genisoimage disc with Joliet and Rock Ridge: what osirrox
// extracts. The disc lies on another file system than the destination
// (the drive's device, here the image, is protected).
TEST(ScanprobeOptical, RecoverSavesTheFilesAsOsirroxExtractsThem)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("osirrox");
    QDR_REQUIRE_TOOL("unzip");
    QTemporaryDir dir;
    QTemporaryDir discDir(QStringLiteral("/dev/shm/qdr-optical-recover-XXXXXX"));
    ASSERT_TRUE(dir.isValid() && discDir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    std::map<QString, QByteArray> files;
    files[QStringLiteral("letter.txt")] = hfsfixture::pattern(5000, 1);
    files[QStringLiteral("Music/Live 2009/opening.flac")] = hfsfixture::pattern(700001, 2);
    files[QStringLiteral("Music/notes.txt")] = hfsfixture::pattern(2049, 3);
    ASSERT_TRUE(writeTree(src, files));
    const QString image = discDir.filePath(QStringLiteral("jr.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"),
                                                            QStringLiteral("-o"), image, src},
                            &log),
              0)
        << log.constData();
    const QString reference = dir.filePath(QStringLiteral("osirrox"));
    ASSERT_EQ(testutil::run(QStringLiteral("osirrox"), {QStringLiteral("-indev"), QStringLiteral("stdio:") + image,
                                                        QStringLiteral("-extract"), QStringLiteral("/"), reference},
                            &log),
              0)
        << log.constData();
    std::map<QString, QByteArray> extracted;
    for (const QString& relative : filesBelow(reference))
        extracted[relative] = testutil::readFile(reference + u'/' + relative);
    ASSERT_EQ(extracted.size(), files.size());
    expectRecovered(image, dir.filePath(QStringLiteral("out")), extracted);
}

TEST(ScanprobeOptical, RecoverSavesTheFilesOfUdfAndHfsDiscs)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("hformat");
    QDR_REQUIRE_TOOL("hcopy");
    QDR_REQUIRE_TOOL("unzip");
    QTemporaryDir dir;
    QTemporaryDir discDir(QStringLiteral("/dev/shm/qdr-optical-recover-XXXXXX"));
    ASSERT_TRUE(dir.isValid() && discDir.isValid());
    std::map<QString, QByteArray> files;
    files[QStringLiteral("Letters/To Mother.txt")] = hfsfixture::pattern(3001, 7);
    files[QStringLiteral("Photo.raw")] = hfsfixture::pattern(150000, 9);
    files[QStringLiteral("tiny.txt")] = "kept in its entry\n";

    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(writeTree(src, files));
    const QString udf = discDir.filePath(QStringLiteral("bridge.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-o"), udf, src}, &log),
              0)
        << log.constData();
    expectRecovered(udf, dir.filePath(QStringLiteral("out-udf")), files);

    const QByteArray volume = hfsfixture::makeHfsVolume(dir.path(), QStringLiteral("Letters"), 1600, files, nullptr);
    const QString hfsDisc = discDir.filePath(QStringLiteral("hfs.img"));
    ASSERT_TRUE(testutil::writeFile(hfsDisc, hfsfixture::withPartitionMap(volume, 67)));
    expectRecovered(hfsDisc, dir.filePath(QStringLiteral("out-hfs")), files);
}

// As root: a genisoimage disc attached with losetup is read as a disc from
// the loop device; its Rock Ridge listing holds what isoinfo -f -R lists and
// every file is written back byte-identical.
TEST(ScanprobeOptical, DiscImageOnALoopDeviceIsReadAsADisc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    QDR_REQUIRE_TOOL("genisoimage");
    QDR_REQUIRE_TOOL("isoinfo");
    QDR_REQUIRE_TOOL("losetup");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    std::map<QString, QByteArray> files;
    files[QStringLiteral("readme.txt")] = "attached disc\n";
    files[QStringLiteral("docs/deep/data.bin")] = QByteArray(300000, 'd');
    files[QStringLiteral("docs/Long Name.txt")] = QByteArray(5000, 'l');
    ASSERT_TRUE(writeTree(src, files));
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-J"), QStringLiteral("-V"),
                             QStringLiteral("LOOPDISC"), QStringLiteral("-o"), image, src}),
              0);
    QByteArray out;
    if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image},
                      &out) != 0)
        GTEST_SKIP() << "no loop device can be attached here: " << out.trimmed().constData();
    const QString loop = QString::fromUtf8(out.trimmed());

    QByteArray isoinfo;
    ASSERT_EQ(testutil::run(QStringLiteral("isoinfo"), {QStringLiteral("-f"), QStringLiteral("-R"), QStringLiteral("-i"), image},
                            &isoinfo),
              0);
    QByteArray listing;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical"), loop}, &listing), 0);
    for (const QByteArray& line : isoinfo.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        EXPECT_TRUE(listing.contains("Session 1/Track 1/LOOPDISC [RockRidge]" + line.trimmed() + '\t')) << line.constData();
    }
    expectExtracted(loop, dir.filePath(QStringLiteral("out")), QStringLiteral("Session 1/Track 1/LOOPDISC [RockRidge]"),
                    files);
    testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
}

// --fail-sectors: the folder whose directory sector cannot be read is listed
// with its partly-unreadable field 1, the others with 0, and the sector's
// range follows the items.
TEST(ScanprobeOptical, FailSectorsFlagsTheFolderAndListsItsRange)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(writeTree(src, {{QStringLiteral("README.TXT"), "hello\n"},
                                {QStringLiteral("DOCS/REPORT.TXT"), QByteArray(7000, 'r')},
                                {QStringLiteral("PICS/ONE.DAT"), QByteArray(5000, 'p')}}));
    const QString image = dir.filePath(QStringLiteral("probe.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("PROBE"), QStringLiteral("-o"),
                             image, src}),
              0);
    // DOCS's directory sector, from the L path table (records: name length,
    // extended length, extent u32, parent u16, name padded to even).
    const QByteArray disc = testutil::readFile(image);
    const auto le32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(disc.constData() + at);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    };
    const qsizetype table = qsizetype(le32(16 * 2048 + 140)) * 2048;
    std::uint32_t docs = 0;
    for (qsizetype at = table; at < table + 2048 && disc[at] != 0;) {
        const int length = std::uint8_t(disc[at]);
        if (disc.mid(at + 8, length) == "DOCS")
            docs = le32(at + 2);
        at += 8 + length + (length % 2);
    }
    ASSERT_NE(docs, 0u);
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--optical"), QStringLiteral("--fail-sectors"),
                             QStringLiteral("%1+4").arg(std::uint64_t{docs} * 4), image},
                            &listing),
              0)
        << listing.constData();
    const QByteArray volume = "\tSession 1/Track 1/PROBE [ISO]/";
    EXPECT_TRUE(listing.contains(volume + "DOCS\t1\t")) << listing.constData();
    EXPECT_TRUE(listing.contains(volume + "PICS\t0\t")) << listing.constData();
    EXPECT_TRUE(listing.contains(volume + "PICS/ONE.DAT\t0\t")) << listing.constData();
    EXPECT_FALSE(listing.contains(volume + "DOCS/REPORT.TXT\t")) << listing.constData();
    EXPECT_TRUE(listing.endsWith(QStringLiteral("unreadable\t%1\t4\tio\n").arg(std::uint64_t{docs} * 4).toUtf8()))
        << listing.constData();
}
