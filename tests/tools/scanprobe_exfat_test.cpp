// scanprobe's scan mode on exFAT volumes made by mkfs.exfat and filled
// through exfat-fuse (engines/exfat/tests/fixtures): the quick scan lists
// what fls -r -p lists and extracts every live file as it was written; the
// deep scan of a volume without boot sectors carves its deleted pictures.
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

class ScanprobeExFat : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Runs a fixture script; false (with the reason) when it cannot run here.
    bool make(const char* script, const QStringList& args, QString* skip)
    {
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/") + QLatin1String(script),
                                     QStringList{dir.path()} + args, &out);
        if (rc == 77) {
            *skip = QString::fromUtf8(out);
            return false;
        }
        EXPECT_EQ(rc, 0) << out.constData();
        return rc == 0;
    }
    QStringList probe(const QStringList& args)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), 0) << out.constData();
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("scanprobe:")); });
        return lines;
    }
};

} // namespace

TEST_F(ScanprobeExFat, QuickScanListsWhatFlsListsAndExtractsLiveFiles)
{
    QDR_REQUIRE_TOOL("fls");
    QString skip;
    if (!make("make_exfat_images.sh", {QStringLiteral("v"), QStringLiteral("32M"), QStringLiteral("-")}, &skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath(QStringLiteral("v.img"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QStringList ours;
    for (const QString& line : probe({QStringLiteral("--extract"), out, image})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        // Folders are compared by path and deleted mark; files also by size.
        ours << f[0] + u'\t' + f[1] + u'\t' + (f[0] == QLatin1String("D") ? QString() : f[2]) + u'\t' + f[3];
    }
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), image}, &fls), 0);
    QStringList theirs;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 7 || f[1].startsWith(QLatin1Char('$')))
            continue;
        const bool folder = f[0].startsWith(QLatin1String("d/"));
        const QString deleted = f[0].contains(u'*') ? QStringLiteral("1") : QStringLiteral("0");
        theirs << QString(folder ? u'D' : u'F') + u'\t' + deleted + u'\t' + (folder ? QString() : f[6]) + u'\t' + f[1];
    }
    ours.sort();
    theirs.sort();
    EXPECT_EQ(ours, theirs);

    const QString live = dir.filePath(QStringLiteral("v.live"));
    QDirIterator it(live, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = QDir(live).relativeFilePath(source);
        EXPECT_TRUE(testutil::readFile(QDir(out).filePath(rel)) == testutil::readFile(source)) << rel.toStdString();
        ++files;
    }
    EXPECT_GT(files, 10);
}

TEST_F(ScanprobeExFat, DeepScanWithoutBootSectorsCarvesTheDeletedPictures)
{
    QString skip;
    if (!make("make_exfat_deep_images.sh", {}, &skip))
        GTEST_SKIP() << skip.toStdString();
    const QString out = dir.filePath(QStringLiteral("out"));
    const QStringList lines = probe({QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("exFAT"),
                                     QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                                     QStringLiteral("--extract"), out, dir.filePath(QStringLiteral("pics.img"))});
    QSet<QByteArray> carved;
    for (const QString& line : lines) {
        const QString path = line.section(u'\t', 3);
        if (line.startsWith(u'F') && path.startsWith(QLatin1String("Raw Data/")))
            carved.insert(testutil::readFile(QDir(out).filePath(path)));
    }
    for (const char* name : {"one.jpg", "two.jpg", "last.jpg"})
        EXPECT_TRUE(carved.contains(testutil::readFile(dir.filePath(QStringLiteral("pics.files/") + QLatin1String(name)))))
            << name;
}
