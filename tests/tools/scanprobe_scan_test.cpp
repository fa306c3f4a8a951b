// scanprobe's scan mode on NTFS volumes: the printed entries and the files
// it extracts through the engine.
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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
    const QStringList lines = probe({packedVolume()});
    const QStringList expected = {
        QStringLiteral("F\t0\t400000\tsparse.bin"),
        QStringLiteral("D\t0\t0\tpacked"),
        QStringLiteral("F\t0\t150000\tpacked/text.bin"),
        QStringLiteral("F\t0\t206608\tpacked/mixed.bin"),
        QStringLiteral("F\t0\t20000\tpacked/rand.bin"),
        QStringLiteral("D\t0\t0\tpacked/dir"),
        QStringLiteral("F\t0\t38\tpacked/dir/nested.txt"),
    };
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
    const QStringList lines = probe({image});
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &fls), 0);
    QStringList expected;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char('\t'), 1);
        if (!path.startsWith(QLatin1Char('$')))
            expected << QStringLiteral("F\t0\t12345\t") + path;
    }
    QStringList sorted = lines;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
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
