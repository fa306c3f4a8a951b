// scanprobe's scan mode on exFAT volumes made by mkfs.exfat and filled
// through exfat-fuse (engines/exfat/tests/fixtures): the quick scan lists
// what fls -r -p lists and extracts every live file as it was written; the
// deep scan of a volume without boot sectors carves its deleted pictures.
// --recover through the saving thread: plain and zip output compared with
// the files the volumes were made from, and a file of an earlier NTFS
// volume under a quick-formatted exFAT or FAT32 one.
#include "tests/support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace {

class ScanprobeExFat : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Recovered files go to another file system than the images: a
    // destination on the file system that holds the source is refused.
    QTemporaryDir outDir{QStringLiteral("/dev/shm/qdr-recover-XXXXXX")};

    // Runs a fixture script; false (with the reason) when it cannot run here.
    bool make(const char* script, const QStringList& args, QString* skip)
    {
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/") + QLatin1String(script),
                                     QStringList{dir.path()} + args, &out);
        if (testutil::fixtureSkipped(rc)) {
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
    // scanprobe's output; deleted files whose clusters were reused may fail
    // to save, so a run that reports failures is accepted here.
    QStringList recover(const QStringList& args)
    {
        QByteArray out;
        const int rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out, 600000);
        EXPECT_TRUE(rc == 0 || rc == 1) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Relative path -> bytes of every file below `root`.
    static QHash<QString, QByteArray> filesBelow(const QString& root)
    {
        QHash<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(root).relativeFilePath(path), testutil::readFile(path));
        }
        return files;
    }
};

bool Tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    const int rc = testutil::run(program, args, &out);
    EXPECT_EQ(rc, 0) << program.toStdString() << ": " << out.constData();
    return rc == 0;
}

std::uint64_t LeAt(const QByteArray& b, int at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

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
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        EXPECT_EQ(f[4], QLatin1String("0")) << line.toStdString();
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
        const QString path = line.section(u'\t', 3, 3);
        if (line.startsWith(u'F') && path.startsWith(QLatin1String("Raw Data/")))
            carved.insert(testutil::readFile(QDir(out).filePath(path)));
    }
    for (const char* name : {"one.jpg", "two.jpg", "last.jpg"})
        EXPECT_TRUE(carved.contains(testutil::readFile(dir.filePath(QStringLiteral("pics.files/") + QLatin1String(name)))))
            << name;
}

TEST_F(ScanprobeExFat, PlainAndZipOutputsHoldTheLiveFilesWithTheirTimes)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("unzip");
    QString skip;
    if (!make("make_exfat_images.sh", {QStringLiteral("v"), QStringLiteral("32M"), QStringLiteral("-")}, &skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath(QStringLiteral("v.img"));
    const QHash<QString, QByteArray> live = filesBelow(dir.filePath(QStringLiteral("v.live")));
    ASSERT_GT(live.size(), 10);

    // Modification times as sleuthkit reads them from the volume.
    QByteArray body;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"),
                                                    QStringLiteral("/"), image}, &body), 0);
    QHash<QString, qint64> mtimes;
    for (const QString& line : QString::fromUtf8(body).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() >= 11 && !f[1].contains(QLatin1String("(deleted")))
            mtimes.insert(f[1].mid(1), f[8].toLongLong());
    }

    const QString plain = outDir.filePath(QStringLiteral("plain"));
    recover({QStringLiteral("--recover"), plain, image});
    for (auto it = live.begin(); it != live.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QString saved = plain + QStringLiteral("/#Root/") + it.key();
        EXPECT_TRUE(testutil::readFile(saved) == it.value());
        ASSERT_TRUE(mtimes.contains(it.key()));
        EXPECT_EQ(QFileInfo(saved).lastModified().toSecsSinceEpoch(), mtimes.value(it.key()));
    }

    QByteArray out;
    const QString all = outDir.filePath(QStringLiteral("all"));
    recover({QStringLiteral("--recover"), all, QStringLiteral("--zip-all"), image});
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
    for (auto it = live.begin(); it != live.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, it.key()}, &out), 0);
        EXPECT_TRUE(out == it.value());
    }

    const QString each = outDir.filePath(QStringLiteral("each"));
    recover({QStringLiteral("--recover"), each, QStringLiteral("--zip-each"), image});
    for (auto it = live.begin(); it != live.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QString zip = each + QStringLiteral("/#Root/") + it.key() + QStringLiteral(".zip");
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &out), 0) << out.constData();
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QFileInfo(it.key()).fileName()}, &out), 0);
        EXPECT_TRUE(out == it.value());
    }
}

// An NTFS volume quick-formatted to exFAT or to FAT32: its file records lie
// in free clusters of the new volume, and a file listed under "NTFS Folders"
// saves byte-identical, read with the cluster size the records vote for.
TEST_F(ScanprobeExFat, FileOfAnEarlierNtfsVolumeSavesByteIdentical)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mkfs.fat");
    struct Row {
        const char* engine;
        QStringList format;
    };
    const Row rows[] = {
        {"exFAT", {QStringLiteral("mkfs.exfat")}},
        {"FAT", {QStringLiteral("mkfs.fat"), QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1")}},
    };
    QByteArray letter(300000, '\0');
    for (int i = 0; i < letter.size(); ++i)
        letter[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    const QString source = dir.filePath(QStringLiteral("letter.bin"));
    ASSERT_TRUE(testutil::writeFile(source, letter));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.engine);
        const QString image = dir.filePath(QLatin1String(row.engine) + QStringLiteral(".img"));
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(64 * 1024 * 1024));
        }
        ASSERT_TRUE(Tool(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                    QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-c"),
                                                    QStringLiteral("4096"), image}));
        ASSERT_TRUE(Tool(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, source, QStringLiteral("/letter to anna.bin")}));
        // The first 128 records of the MFT (user files start at record 64).
        const QByteArray ntfs = testutil::readFile(image);
        const std::uint64_t clusterBytes = LeAt(ntfs, 11, 2) * static_cast<std::uint8_t>(ntfs[13]);
        const QByteArray mft = ntfs.mid(static_cast<int>(LeAt(ntfs, 48, 8) * clusterBytes), 128 * 1024);
        ASSERT_EQ(mft.size(), 128 * 1024);
        // The quick format's tables cover the start of the volume, where this
        // small volume kept its MFT; a copy of the records lies further on,
        // as a larger volume's would.
        ASSERT_TRUE(Tool(row.format.first(), row.format.mid(1) + QStringList{image}));
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(40ll * 1024 * 1024));
            ASSERT_EQ(f.write(mft), mft.size());
        }

        const QString dest = outDir.filePath(QLatin1String(row.engine) + QStringLiteral(".out"));
        const QStringList lines = recover({QStringLiteral("--deep"), QStringLiteral("--engine"), QLatin1String(row.engine),
                                         QStringLiteral("--recover"), dest, image});
        QStringList saved;
        QDirIterator it(dest, {QStringLiteral("letter to anna.bin")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            saved << it.next();
        ASSERT_EQ(saved.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(saved.first().contains(QStringLiteral("/NTFS Folders/"))) << saved.first().toStdString();
        EXPECT_TRUE(testutil::readFile(saved.first()) == letter);
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith(QLatin1String("failed:")) && line.contains(QStringLiteral("letter to anna")))
                << line.toStdString();
    }
}

// A volume as use leaves it (make_exfat_used_images.sh: folders written in
// turns, so that their clusters interleave in FAT chains, and files written
// into gaps, fragmented in FAT chains): the quick and the deep scan list
// what fls -r -p lists, each once, and save every live file byte-identical,
// each once.
TEST_F(ScanprobeExFat, UsedVolumeListsWhatFlsListsAndSavesEachFileOnceQuickAndDeep)
{
    QDR_REQUIRE_TOOL("fls");
    QString skip;
    if (!make("make_exfat_used_images.sh", {QStringLiteral("u"), QStringLiteral("64M"), QStringLiteral("4K"), QStringLiteral("300")},
              &skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath(QStringLiteral("u.img"));
    const QHash<QString, QByteArray> live = filesBelow(dir.filePath(QStringLiteral("u.live")));
    ASSERT_GT(live.size(), 900);

    // fls's live files and folders, with the files' sizes.
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"), image}, &fls), 0);
    QStringList theirs;
    for (const QString& line : QString::fromUtf8(fls).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 7 || f[1].startsWith(u'$') || f[0].contains(u'*'))
            continue;
        theirs << (f[0].startsWith(QLatin1String("d/")) ? QStringLiteral("D\t\t") : QStringLiteral("F\t") + f[6] + u'\t') + f[1];
    }
    theirs.sort();
    ASSERT_GT(theirs.size(), 900);

    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        const QString dest = outDir.filePath(deep ? QStringLiteral("deep") : QStringLiteral("quick"));
        QStringList args{QStringLiteral("--recover"), dest, image};
        if (deep)
            args = QStringList{QStringLiteral("--deep"), QStringLiteral("--engine"), QStringLiteral("exFAT")} + args;
        QStringList ours;
        for (const QString& line : recover(args)) {
            const QStringList f = line.split(u'\t');
            if (f.size() != 5 || (f[0] != QLatin1String("F") && f[0] != QLatin1String("D")) || f[1] != QLatin1String("0"))
                continue;
            EXPECT_EQ(f[4], QLatin1String("0")) << line.toStdString();
            ours << (f[0] == QLatin1String("D") ? QStringLiteral("D\t\t") : QStringLiteral("F\t") + f[2] + u'\t') + f[3];
        }
        ours.sort();
        EXPECT_EQ(ours, theirs);
        const QHash<QString, QByteArray> saved = filesBelow(dest + QStringLiteral("/#Root"));
        for (auto it = live.begin(); it != live.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            ASSERT_TRUE(saved.contains(it.key()));
            EXPECT_TRUE(saved.value(it.key()) == it.value());
        }
    }
}
