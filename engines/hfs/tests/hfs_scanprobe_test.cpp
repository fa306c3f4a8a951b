// scanprobe finds HFS+ and classic HFS volumes by their signature at byte
// 1024, lists them through the engine table's rows, and --extract writes
// every data fork as sleuthkit's icat (HFS+) or hfsutils' hcopy (HFS) read
// it.
#include "engines/hfs/tests/hfs_test_support.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QStringList probeLines(const QString& image, const QString& extractDir)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--extract"), extractDir, image}, &out), 0)
        << out.constData();
    QStringList lines;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("F\t") || line.startsWith("D\t"))
            lines << QString::fromUtf8(line);
    return lines;
}

} // namespace

TEST(HfsScanprobe, HfsPlusFilesAreExtractedAsIcatReadsThem)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir out;
    const QString image = f->path("names.img");
    const QStringList lines = probeLines(image, out.path());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t"))).size(), 200);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^D\t"))).size(), 9);

    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"),
                                                    QStringLiteral("-m"), QStringLiteral("/"), image},
                            &listing),
              0);
    int compared = 0;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        if (fields.size() < 11 || fields[1].startsWith("/$") || fields[3].startsWith('d'))
            continue;
        QByteArray expected;
        ASSERT_EQ(testutil::run(QStringLiteral("icat"), {QStringLiteral("-f"), QStringLiteral("hfs"), image,
                                                         QString::fromLatin1(fields[2])},
                                &expected),
                  0);
        const QString path = out.path() + QString::fromUtf8(fields[1]);
        EXPECT_EQ(testutil::readFile(path), expected) << path.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, 200);
}

TEST(HfsScanprobe, ClassicFilesAreExtractedAsHcopyReadsThem)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir out;
    QTemporaryDir copies;
    const QString image = f->path("classic-tree.img");
    const QStringList lines = probeLines(image, out.path());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t"))).size(), 60);
    int compared = 0;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.value(0) != QLatin1String("F"))
            continue;
        const QString path = fields.value(3);
        const QString copy = copies.filePath(QString::number(compared));
        const QString script = QStringLiteral("export HOME='%1'; hmount '%2' >/dev/null && hcopy -r ':%3' '%4'; "
                                              "rc=$?; humount >/dev/null 2>&1; exit $rc")
                                   .arg(copies.path(), image, QString(path).replace(u'/', u':'), copy);
        QByteArray log;
        ASSERT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral("-c"), script}, &log), 0) << log.constData();
        EXPECT_EQ(testutil::readFile(QDir(out.path()).filePath(path)), testutil::readFile(copy)) << path.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, 60);
}
