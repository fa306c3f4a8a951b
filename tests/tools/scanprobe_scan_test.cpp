// scanprobe's scan mode on NTFS volumes: the printed entries and the files
// it extracts through the engine.
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class ScanprobeScan : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), expectedRc) << out.constData();
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("scanprobe:")); });
        return lines;
    }
    // The listing without the file system's own files ($MFT, $Extend, ...).
    QStringList userEntries(const QStringList& args)
    {
        QStringList lines = probe(args);
        lines.removeIf([](const QString& l) { return l.section(QLatin1Char('\t'), 3, 3).startsWith(QLatin1Char('$')); });
        return lines;
    }
    QString packedVolume()
    {
        const QString image = dir.filePath(QStringLiteral("packed.img"));
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.img.qz"))));
        return image;
    }
};

} // namespace

TEST_F(ScanprobeScan, PrintsEveryEntryWithItsPath)
{
    QStringList lines = userEntries({packedVolume()});
    lines.sort();
    QStringList expected = {
        QStringLiteral("F\t0\t400000\tsparse.bin\t0"),
        QStringLiteral("D\t0\t0\tpacked\t0"),
        QStringLiteral("F\t0\t150000\tpacked/text.bin\t0"),
        QStringLiteral("F\t0\t206608\tpacked/mixed.bin\t0"),
        QStringLiteral("F\t0\t20000\tpacked/rand.bin\t0"),
        QStringLiteral("D\t0\t0\tpacked/dir\t0"),
        QStringLiteral("F\t0\t38\tpacked/dir/nested.txt\t0"),
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
}

TEST_F(ScanprobeScan, ExtractsFilesThroughTheEngine)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    probe({QStringLiteral("--extract"), out, packedVolume()});
    const QString manifest =
        QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.manifest")));
    int files = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        const QByteArray data = testutil::readFile(QDir(out).filePath(f[0]));
        EXPECT_EQ(data.size(), f[1].toLongLong()) << f[0].toStdString();
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), f[2].toLatin1());
        ++files;
    }
    EXPECT_EQ(files, 5);
}

TEST_F(ScanprobeScan, ListsWhatFlsListsOnAFreshVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("fls");
    const QString image = dir.filePath(QStringLiteral("fresh.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(16 * 1024 * 1024);
    f.close();
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}), 0);
    const QString src = dir.filePath(QStringLiteral("src"));
    testutil::writeFile(src, QByteArray(12345, 'n'));
    for (const char* name : {"one.txt", "two words.bin"})
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, QString::fromLatin1(name)}), 0);
    const QStringList lines = userEntries({image});
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &fls), 0);
    QStringList expected;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char('\t'), 1);
        if (!path.startsWith(QLatin1Char('$')))
            expected << QStringLiteral("F\t0\t12345\t") + path + QStringLiteral("\t0");
    }
    QStringList sorted = lines;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
}

// A folder tree with deleted files and folders (engines/ntfs/tests/fixtures/
// make_tree_image.sh): the quick scan lists what fls lists, live and deleted,
// leaving out the file system's own files, and reads every live file back
// as it was written.
TEST_F(ScanprobeScan, TreeWithDeletedEntriesMatchesFlsAndReadsBack)
{
    QDR_REQUIRE_TOOL("fls");
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    const QString out = dir.filePath(QStringLiteral("out"));
    QStringList ours;
    for (const QString& line : probe({QStringLiteral("--extract"), out, image})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        if (!f[3].startsWith(QLatin1Char('$')))
            ours << f[0] + QLatin1Char(' ') + f[1] + QLatin1Char(' ') + f[3];
    }
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &fls), 0);
    QStringList expected;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "d/d 64-144-2:<tab>path" or "-/r * 89-128-2:<tab>path" for a deleted entry.
        const QString head = line.section(QLatin1Char('\t'), 0, 0);
        const QString path = line.section(QLatin1Char('\t'), 1);
        if (path.startsWith(QLatin1Char('$')))
            continue;
        const bool folder = head.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1Char('d'));
        const bool deleted = head.contains(QLatin1String(" * "));
        expected << QStringLiteral("%1 %2 %3").arg(QLatin1Char(folder ? 'D' : 'F')).arg(deleted ? 1 : 0).arg(path);
    }
    ours.sort();
    expected.sort();
    EXPECT_EQ(ours, expected);
    EXPECT_GT(ours.filter(QRegularExpression(QStringLiteral("^F 1 "))).size(), 20);
    EXPECT_GT(ours.filter(QRegularExpression(QStringLiteral("^D 1 "))).size(), 0);

    const QString manifest = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.manifest")));
    int files = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), 0, -3);
        const QByteArray data = testutil::readFile(QDir(out).filePath(path));
        EXPECT_EQ(data.size(), line.section(QLatin1Char(' '), -2, -2).toLongLong()) << path.toStdString();
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(),
                  line.section(QLatin1Char(' '), -1).toLatin1())
            << path.toStdString();
        ++files;
    }
    EXPECT_GT(files, 300);
}

// With Photos chosen only pictures are listed, each under its folders.
TEST_F(ScanprobeScan, PhotosCategoryListsPicturesOnly)
{
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    int pictures = 0;
    for (const QString& line : probe({QStringLiteral("--category"), QStringLiteral("photos"), image})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5);
        if (f[0] == QLatin1String("D"))
            continue;
        EXPECT_TRUE(f[3].endsWith(QLatin1String(".jpg")) || f[3].endsWith(QLatin1String(".png"))) << line.toStdString();
        EXPECT_TRUE(f[3].contains(QLatin1Char('/')) || f[3].startsWith(QLatin1String("root"))) << line.toStdString();
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
}

// The NTFS deep scan through scanprobe: deleted files listed at their paths
// with the deleted mark, and a picture in a free cluster carved under "Raw
// Data" with its size. (Extraction is not asked for: the deep scan lists the
// records it meets in $MFTMirr a second time, under the same names.)
TEST_F(ScanprobeScan, NtfsDeepScanListsDeletedFilesAndCarvedPictures)
{
    QDR_REQUIRE_TOOL("convert");
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                         QStringLiteral("gradient:green-white"), png}),
              0);
    const QByteArray picture = testutil::readFile(png);
    // The volume's last 4 KiB cluster before its backup boot sector is free.
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() - 8192));
        ASSERT_EQ(f.write(picture), picture.size());
    }
    const QStringList lines =
        probe({QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), image});
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t1\t\\d+\tDocs/sub0/deep1/file22\\.bin\t0$"))).size(), 1);
    const QStringList carved = lines.filter(QRegularExpression(QStringLiteral("^F\t0\t\\d+\tRaw Data/PNG/")));
    ASSERT_EQ(carved.size(), 1);
    EXPECT_EQ(carved.front().section(QLatin1Char('\t'), 2, 2).toLongLong(), picture.size());
}

TEST_F(ScanprobeScan, RefusesWhatItCannotScan)
{
    const QString zeros = dir.filePath(QStringLiteral("zeros.img"));
    testutil::writeFile(zeros, QByteArray(65536, '\0'));
    probe({zeros}, 1);
    probe({dir.filePath(QStringLiteral("missing.img"))}, 1);
    probe({QStringLiteral("--category"), QStringLiteral("nonsense"), zeros}, 2);
    probe({QStringLiteral("--deep")}, 2);
}

TEST_F(ScanprobeScan, RunsTheExFatEngineOnExFatVolumes)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    const QString image = dir.filePath(QStringLiteral("ex.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(8 * 1024 * 1024);
    f.close();
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();
    // An empty volume: the engine runs (no "no engine" refusal) and lists nothing.
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {image}, &out), 0) << out.constData();
    EXPECT_FALSE(out.contains("no engine")) << out.constData();
}
