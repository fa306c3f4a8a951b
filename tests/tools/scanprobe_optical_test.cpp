// scanprobe --optical: discs made by xorriso (ISO 9660 with Rock Ridge, an
// ISO/HFS+ hybrid), genisoimage (a UDF bridge disc) and hformat (HFS behind
// an Apple partition map) listed through the emulated drive, and every file
// written back by --extract byte-identical.
#include "engines/optical/tests/hfs_disc_fixture.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>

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

namespace {

// A record of an ISO 9660 directory: where its data starts and its size.
struct IsoExtent {
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    std::uint32_t sectors() const { return (size + 2047) / 2048; }
};

std::uint32_t le32At(const QByteArray& disc, qsizetype at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(disc.constData() + at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The records of the ISO 9660 directory described by the record at `at`,
// by their names up to the version (";1").
std::map<QByteArray, IsoExtent> isoDirectory(const QByteArray& disc, qsizetype at)
{
    std::map<QByteArray, IsoExtent> out;
    const IsoExtent dir{le32At(disc, at + 2), le32At(disc, at + 10)};
    for (std::uint32_t s = 0; s < dir.sectors(); ++s) {
        const qsizetype sector = qsizetype(dir.extent + s) * 2048;
        for (qsizetype r = sector; r < sector + 2048 && disc[r] != 0; r += std::uint8_t(disc[r])) {
            const int nameLength = std::uint8_t(disc[r + 32]);
            const QByteArray name = disc.mid(r + 33, nameLength).split(';').front();
            if (nameLength > 1 || (name != QByteArray(1, '\0') && name != QByteArray(1, '\1')))
                out[name] = {le32At(disc, r + 2), le32At(disc, r + 10)};
        }
    }
    return out;
}

// The disc of the damaged-disc table: four files of 100-400 kB and a folder
// whose directory takes several sectors, with Joliet and Rock Ridge names,
// made by xorriso or (with a UDF bridge) genisoimage.
struct DamageDisc {
    QString image;
    QByteArray bytes;
    std::map<QString, QByteArray> files;   // path below the volume -> bytes
    std::map<QString, IsoExtent> top;      // the four files, by name
    IsoExtent many;                        // the folder's ISO 9660 directory
    IsoExtent jolietMany;                  // and its Joliet directory
    std::uint32_t volumeSectors = 0;
    bool udf = false;
};

void makeDamageDisc(const QString& dir, bool udf, DamageDisc& disc)
{
    disc.udf = udf;
    const char* const names[] = {"a.bin", "b.bin", "c.bin", "d.bin"};
    for (int i = 0; i < 4; ++i)
        disc.files[QString::fromLatin1(names[i])] = hfsfixture::pattern(100000 * (i + 1), std::uint32_t(i + 1));
    for (int i = 0; i < 30; ++i)
        disc.files[QStringLiteral("many/entry number %1 with a rather long name.txt").arg(i)] =
            hfsfixture::pattern(100 + i, std::uint32_t(10 + i));
    const QString src = dir + QStringLiteral("/src");
    ASSERT_TRUE(writeTree(src, disc.files));
    disc.image = dir + (udf ? QStringLiteral("/udf.iso") : QStringLiteral("/xorriso.iso"));
    const QStringList common{QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"), QStringLiteral("-V"),
                             QStringLiteral("LBL"), QStringLiteral("-o"), disc.image, src};
    QByteArray log;
    const QString tool = udf ? QStringLiteral("genisoimage") : QStringLiteral("xorriso");
    const QStringList mode = udf ? QStringList{QStringLiteral("-udf")}
                                 : QStringList{QStringLiteral("-as"), QStringLiteral("mkisofs")};
    ASSERT_EQ(testutil::run(tool, mode + common, &log), 0) << log.constData();
    disc.bytes = testutil::readFile(disc.image);
    disc.volumeSectors = le32At(disc.bytes, 16 * 2048 + 80);
    // The root's records, found through the primary descriptor's root record.
    std::map<QByteArray, IsoExtent> root = isoDirectory(disc.bytes, 16 * 2048 + 156);
    for (const char* name : names)
        disc.top[QString::fromLatin1(name)] = root[QByteArray(name).toUpper()];
    disc.many = root["MANY"];
    ASSERT_GT(disc.many.sectors(), 2u);
    for (qsizetype s = 17; s < 32; ++s) {
        const qsizetype at = s * 2048;
        if (disc.bytes[at] == 2 && disc.bytes.mid(at + 1, 5) == "CD001")
            disc.jolietMany = isoDirectory(disc.bytes, at + 156)[QByteArray("\0m\0a\0n\0y", 8)];
    }
    ASSERT_NE(disc.jolietMany.extent, 0u);
    for (const auto& [name, extent] : disc.top)
        ASSERT_NE(extent.extent, 0u) << name.toStdString();
}

// What one scan and one saving run of a damaged disc gave.
struct DamageRun {
    QByteArray listing;
    QByteArray log;
    QString out;
};

void scanAndSave(const QString& image, const QStringList& extra, const QString& out, DamageRun& run)
{
    run.out = out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            QStringList{QStringLiteral("--optical"), QStringLiteral("--unreadable")} + extra + QStringList{image},
                            &run.listing),
              0)
        << run.listing.constData();
    QDir().mkpath(out);
    testutil::run(QStringLiteral(QDR_SCANPROBE),
                  QStringList{QStringLiteral("--optical"), QStringLiteral("--recover"), out} + extra + QStringList{image},
                  &run.log);
}

// A volume folder a listing of the disc holds: its name, whether its names
// are ISO 9660's (upper case) and the many folder's directory when known.
struct ListedVolume {
    QByteArray name;
    bool upper = false;
    std::optional<IsoExtent> many;
};

std::vector<ListedVolume> volumesOf(const DamageDisc& disc)
{
    std::vector<ListedVolume> v{{"LBL [ISO]", true, disc.many},
                                {"LBL [Joliet]", false, disc.jolietMany},
                                {"LBL [RockRidge]", false, disc.many}};
    if (disc.udf)
        v.push_back({"LBL [UDF]", false, std::nullopt});
    return v;
}

// Checks one run: every volume lists the four files with their recorded
// sizes, flagged exactly when `lost` holds them, and the many folder flagged
// when `manyHit` says its directory was; `range` ends the listing; saving
// reports exactly the lost files incomplete and writes every other copy
// byte-identical.
void expectLosesOnlyWhatItHolds(const DamageDisc& disc, const DamageRun& run, const std::set<QString>& lost,
                                const std::function<bool(const IsoExtent&)>& manyHit, const QByteArray& range)
{
    for (const auto& [volume, upper, manyExtent] : volumesOf(disc)) {
        const QByteArray at = "\tSession 1/Track 1/" + volume + '/';
        for (const auto& [name, extent] : disc.top) {
            const QByteArray listed = upper ? name.toUpper().toUtf8() : name.toUtf8();
            const QByteArray line = QByteArray::number(extent.size) + at + listed + '\t' + (lost.count(name) ? '1' : '0') + '\t';
            EXPECT_TRUE(run.listing.contains(line)) << line.constData() << '\n' << run.listing.constData();
        }
        if (!manyExtent)
            continue;
        const QByteArray many = at + (upper ? "MANY" : "many") + '\t' + (manyHit(*manyExtent) ? '1' : '0') + '\t';
        EXPECT_TRUE(run.listing.contains(many)) << many.constData() << '\n' << run.listing.constData();
    }
    EXPECT_TRUE(run.listing.endsWith(range)) << range.constData() << '\n' << run.listing.constData();

    const QByteArray log = run.log.toLower();
    for (const auto& [name, extent] : disc.top) {
        const QByteArray failed = '/' + name.toUtf8() + ": incomplete";
        if (lost.count(name)) {
            EXPECT_TRUE(log.contains(failed)) << name.toStdString() << '\n' << run.log.constData();
        } else {
            EXPECT_FALSE(log.contains(name.toUtf8() + ": ")) << name.toStdString() << '\n' << run.log.constData();
        }
    }
    // Every copy saved without a failure line holds the file's bytes, and
    // every file not lost is among them.
    std::set<QString> compared;
    for (const QString& saved : filesBelow(run.out)) {
        QString name = QFileInfo(saved).fileName();
        name.remove(QRegularExpression(QStringLiteral("^Copy\\d+_")));
        const QString parent = QFileInfo(saved).dir().dirName().toLower();
        const QString key = parent == QLatin1String("many") ? QStringLiteral("many/") + name : name.toLower();
        const auto it = disc.files.find(key);
        if (it == disc.files.end() || log.contains(QFileInfo(saved).fileName().toLower().toUtf8() + ": "))
            continue;
        EXPECT_EQ(testutil::readFile(run.out + u'/' + saved), it->second) << saved.toStdString();
        compared.insert(key);
    }
    for (const auto& [name, extent] : disc.top) {
        if (!lost.count(name)) {
            EXPECT_TRUE(compared.count(name)) << name.toStdString() << '\n' << run.log.constData();
        }
    }
}

} // namespace

// Discs cut short and discs with one unreadable sector of their structures
// lose only what that holds: the files whose data lies past the cut keep
// their recorded sizes and are flagged, the missing end is one unreadable
// range, saving reports those files incomplete and writes the rest
// byte-identical; a lost primary descriptor still gives the Rock Ridge
// names under the supplementary descriptor's label.
TEST(ScanprobeOptical, CutAndDamagedDiscsLoseOnlyWhatTheyHold)
{
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("genisoimage");
    for (const bool udf : {false, true}) {
        SCOPED_TRACE(udf ? "genisoimage UDF bridge" : "xorriso");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        DamageDisc disc;
        makeDamageDisc(dir.path(), udf, disc);
        if (HasFatalFailure())
            return;
        const auto lostPast = [&](std::uint32_t cut) {
            std::set<QString> lost;
            for (const auto& [name, extent] : disc.top)
                if (extent.extent + extent.sectors() > cut)
                    lost.insert(name);
            return lost;
        };
        const IsoExtent& c = disc.top.at(QStringLiteral("c.bin"));
        std::uint32_t lastStart = 0;
        for (const auto& [name, extent] : disc.top)
            lastStart = std::max(lastStart, extent.extent);
        // The folder's directory that comes later (the directories of both
        // name sets lie before every file's data).
        const IsoExtent& later = disc.many.extent > disc.jolietMany.extent ? disc.many : disc.jolietMany;
        ASSERT_GT(later.sectors(), 1u);
        // Cuts in bytes: inside a file's data (off a sector's bounds), inside
        // the folder's directory, just before the last file.
        const struct {
            const char* what;
            qint64 bytes;
        } cuts[] = {
            {"inside a file's data", qint64(c.extent) * 2048 + 150001},
            {"inside a folder's directory", qint64(later.extent + std::min(2u, later.sectors() - 1)) * 2048},
            {"before the last file", qint64(lastStart) * 2048},
        };
        for (const auto& cut : cuts) {
            SCOPED_TRACE(cut.what);
            const QString image = dir.filePath(QStringLiteral("cut.iso"));
            ASSERT_TRUE(testutil::writeFile(image, disc.bytes.left(cut.bytes)));
            // The disc holds only the whole sectors: a cut one is missing.
            const auto sectors = std::uint32_t(cut.bytes / 2048);
            DamageRun run;
            scanAndSave(image, {}, dir.filePath(QStringLiteral("out-cut-%1").arg(cut.bytes)), run);
            const auto manyCut = [&](const IsoExtent& many) { return many.extent + many.sectors() > sectors; };
            expectLosesOnlyWhatItHolds(disc, run, lostPast(sectors), manyCut,
                                       QStringLiteral("unreadable\t%1\t%2\tbeyond-end\n")
                                           .arg(std::uint64_t{sectors} * 4)
                                           .arg(std::uint64_t{disc.volumeSectors - sectors} * 4)
                                           .toUtf8());
        }
        // One unreadable sector: the primary descriptor (on both discs), the
        // L path table's first sector and the folder's second directory
        // sector (on the xorriso disc), the UDF anchor (the one at the
        // volume's end serves).
        enum class On { Both, Xorriso, Udf };
        const struct {
            const char* what;
            std::uint32_t sector;
            On on;
        } failures[] = {
            {"primary volume descriptor", 16, On::Both},
            {"path table", le32At(disc.bytes, 16 * 2048 + 140), On::Xorriso},
            {"folder's directory sector", disc.many.extent + 1, On::Xorriso},
            {"UDF anchor", 256, On::Udf},
        };
        for (const auto& failure : failures) {
            if (failure.on != On::Both && (failure.on == On::Udf) != udf)
                continue;
            SCOPED_TRACE(failure.what);
            const QString sectors = QStringLiteral("%1+4").arg(std::uint64_t{failure.sector} * 4);
            DamageRun run;
            scanAndSave(disc.image, {QStringLiteral("--fail-sectors"), sectors},
                        dir.filePath(QStringLiteral("out-fail-%1").arg(failure.sector)), run);
            const auto manyHit = [&](const IsoExtent& many) {
                return failure.sector >= many.extent && failure.sector < many.extent + many.sectors();
            };
            expectLosesOnlyWhatItHolds(disc, run, {}, manyHit,
                                       QStringLiteral("unreadable\t%1\t4\tio\n").arg(std::uint64_t{failure.sector} * 4).toUtf8());
        }
    }
}

// A disc whose supplementary volume descriptor cannot be read, or both of
// its descriptors, keeps its Joliet names (found from the Joliet root) and
// lists the descriptors' sectors as unreadable; a UDF bridge disc whose
// root entry cannot be read lists the root's files under its flagged volume.
TEST(ScanprobeOptical, UnreadableDescriptorsAndRootEntryKeepTheirNames)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(writeTree(src, {{QStringLiteral("A long Unicode name \u00e9.txt"), "long\n"},
                                {QStringLiteral("sub/inner file.txt"), "inner\n"}}));
    const QString joliet = dir.filePath(QStringLiteral("j.iso")), udf = dir.filePath(QStringLiteral("u.iso"));
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-V"),
                                                            QStringLiteral("NAMES"), QStringLiteral("-o"), joliet, src}),
              0);
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-udf"), QStringLiteral("-J"),
                                                            QStringLiteral("-V"), QStringLiteral("NAMES"), QStringLiteral("-o"), udf, src}),
              0);
    // The UDF root's entry: the file set descriptor (the partition's first
    // block) names its block.
    const QByteArray bridge = testutil::readFile(udf);
    std::uint32_t partition = 0;
    for (std::uint32_t s = 32; s < 48 && partition == 0; ++s)
        if (bridge[qsizetype(s) * 2048] == 5 && bridge[qsizetype(s) * 2048 + 1] == 0)
            partition = le32At(bridge, qsizetype(s) * 2048 + 188);
    ASSERT_NE(partition, 0u);
    const std::uint32_t rootEntry = partition + le32At(bridge, qsizetype(partition) * 2048 + 404);
    const struct {
        const char* what;
        QString image;
        QString failed;
        QStringList listed;   // lines, from the volume's tag on: "[Joliet]/sub\t0"
        QString range;
    } cases[] = {
        {"the supplementary descriptor", joliet, QStringLiteral("68"),
         {QStringLiteral("NAMES [Joliet]/A long Unicode name \u00e9.txt\t0"), QStringLiteral("NAMES [Joliet]/sub/inner file.txt\t0")},
         QStringLiteral("unreadable\t68\t4\tio\n")},
        {"both descriptors", joliet, QStringLiteral("64+8"),
         {QStringLiteral("JOLIET [Joliet]/A long Unicode name \u00e9.txt\t0"), QStringLiteral("JOLIET [Joliet]/sub/inner file.txt\t0"),
          QStringLiteral("ISO 9660 [ISO]/SUB/INNER_FI.TXT\t0")},
         QStringLiteral("unreadable\t64\t8\tio\n")},
        {"the UDF root's entry", udf, QString::number(std::uint64_t{rootEntry} * 4),
         {QStringLiteral("NAMES [UDF]\t1"), QStringLiteral("NAMES [UDF]/A long Unicode name \u00e9.txt\t0"),
          QStringLiteral("NAMES [UDF]/sub/inner file.txt\t0"), QStringLiteral("NAMES [Joliet]/sub/inner file.txt\t0")},
         QStringLiteral("unreadable\t%1\t4\tio\n").arg(std::uint64_t{rootEntry} * 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray listing;
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--optical"), QStringLiteral("--fail-sectors"),
                                                                c.failed, c.image},
                                &listing),
                  0)
            << listing.constData();
        const QString text = QString::fromUtf8(listing);
        for (const QString& line : c.listed)
            EXPECT_TRUE(text.contains(QStringLiteral("\tSession 1/Track 1/") + line)) << line.toStdString() << "\n" << listing.constData();
        EXPECT_TRUE(text.endsWith(c.range)) << listing.constData();
    }
}
