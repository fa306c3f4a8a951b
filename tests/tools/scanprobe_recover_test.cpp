// scanprobe --recover on NTFS volumes: the saving thread's plain and zip
// output compared with the files the volumes were made from.
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <zlib.h>

namespace {

// Scans an NTFS image, recovers its files to a second directory and compares them with known
// contents, as plain files, as one zip for each file or as a single zip. The images come either
// from packed fixtures, one of which has a manifest of hashes, or from mkntfs and ntfscp, where
// the test keeps the bytes it copied in. The probe method runs scanprobe, checks its exit code and
// returns its output lines, from which the small static helpers read the failures and the count of
// saved files. Further tests cover a refused destination, a full disk and a deep scan.
class ScanprobeRecover : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Recovered files go to another file system than the images: a
    // destination on the file system that holds the source is refused.
    QTemporaryDir outDir{QStringLiteral("/dev/shm/qdr-recover-XXXXXX")};

    // A wrong exit code is recorded but does not stop the test, so the caller still gets the lines
    // and can show them in its own messages. Empty lines are dropped.
    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out, 600000), expectedRc) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString packedVolume()
    {
        const QString image = dir.filePath(QStringLiteral("packed.img"));
        // qUncompress expects Qt's own form, a four-byte length before the zlib data, so a fixture
        // packed by another tool needs that prefix. On damaged data it returns an empty array, and
        // the image would be an empty file.
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.img.qz"))));
        return image;
    }
    // path -> sha256 of the files the fixture was made from.
    static QHash<QString, QByteArray> manifest()
    {
        QHash<QString, QByteArray> m;
        const QString text =
            QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.manifest")));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The first field is the path and the third the hash; the second is not used. Fields
            // are split at single spaces, so a path holding a space would push the hash out of its
            // place, and a line needs at least three fields.
            const QStringList f = line.split(QLatin1Char(' '));
            m.insert(f[0], f[2].toLatin1());
        }
        return m;
    }
    static QByteArray sha(const QByteArray& data)
    {
        // toHex gives lower-case digits, so the manifest's hashes must be in lower case to compare
        // equal.
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }
    // An NTFS volume (mkntfs, ntfscp) holding `count` files of `bytes`
    // bytes that do not compress, named f0.bin, f1.bin ...; name -> bytes.
    QHash<QString, QByteArray> ntfsVolume(const QString& image, int count, int bytes)
    {
        // `bytes` must be a multiple of 4: the data is filled in whole 32-bit values, bytes / 4 of
        // them, and a remainder of one to three bytes would stay uninitialized.
        QHash<QString, QByteArray> files;
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32ll << 20));
        f.close();
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}, &out), 0)
            << out.constData();
        // The fixed seed gives the same volume contents on every run. One generator serves all the
        // files, so they differ from one another and a mix-up between two of them shows.
        QRandomGenerator random(1234);
        for (int i = 0; i < count; ++i) {
            QByteArray data(bytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
            const QString name = QStringLiteral("f%1.bin").arg(i);
            const QString local = dir.filePath(name);
            testutil::writeFile(local, data);
            EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, local, name}, &out), 0)
                << out.constData();
            files.insert(name, data);
        }
        return files;
    }
    static QStringList failedLines(const QStringList& lines)
    {
        // The colon in the prefix keeps out the summary line, such as "failed 0", which starts
        // with the same word.
        QStringList failed;
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("failed: ")))
                failed << l;
        return failed;
    }
    // Whether a failure line names `name` (a path below the destination).
    static bool names(const QStringList& failed, const QString& name)
    {
        // The name must be followed by a colon and a space, so a line about f1.bin.zip does not
        // count as one about f1.bin. The lines give paths without the "#Root" folder under which
        // the plain files are saved.
        for (const QString& l : failed)
            if (l.startsWith(QStringLiteral("failed: ") + name + QStringLiteral(": ")))
                return true;
        return false;
    }
    static int savedCount(const QStringList& lines)
    {
        // Cuts off the six characters of "saved " and reads the rest, so "saved 12" gives 12.
        // Without such a line the result is -1, which keeps a missing summary apart from a
        // reported count of 0.
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("saved ")))
                return l.mid(6).toInt();
        return -1;
    }
};

TEST_F(ScanprobeRecover, PlainOutputMatchesTheSourceFilesAndTheirTimes)
{
    QDR_REQUIRE_TOOL("fls");
    const QString image = packedVolume();
    const QString dest = outDir.filePath(QStringLiteral("plain"));
    const QStringList lines = probe({QStringLiteral("--recover"), dest, image});
    EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();

    // Modification times as sleuthkit reads them from the volume.
    QByteArray body;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-m"),
                                                    QStringLiteral("/"), image}, &body), 0);
    QHash<QString, qint64> mtimes;
    for (const QString& line : QString::fromUtf8(body).split(u'\n', Qt::SkipEmptyParts)) {
        // A body line of fls has 11 fields parted by bars, with the name in the second and the
        // modification time, in seconds, in the ninth. Names with a colon are alternate data
        // streams and are passed over. The leading slash that "-m /" puts before each name is cut
        // off to match the manifest's paths.
        const QStringList f = line.split(u'|');
        if (f.size() >= 11 && !f[1].contains(QLatin1Char(':')))
            mtimes.insert(f[1].mid(1), f[8].toLongLong());
    }
    const QHash<QString, QByteArray> files = manifest();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString saved = dest + QStringLiteral("/#Root/") + it.key();
        EXPECT_EQ(sha(testutil::readFile(saved)), it.value()) << it.key().toStdString();
        // Without this check a path fls did not list would read as time 0 from the hash, and the
        // comparison below would report a wrong time instead of a missing entry.
        ASSERT_TRUE(mtimes.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(QFileInfo(saved).lastModified().toSecsSinceEpoch(), mtimes.value(it.key())) << it.key().toStdString();
    }
}

TEST_F(ScanprobeRecover, ZipOutputsHoldTheSameBytes)
{
    QDR_REQUIRE_TOOL("unzip");
    const QString image = packedVolume();
    const QHash<QString, QByteArray> files = manifest();
    QByteArray out;

    const QString all = outDir.filePath(QStringLiteral("all"));
    probe({QStringLiteral("--recover"), all, QStringLiteral("--zip-all"), image});
    const QString archive = all + QStringLiteral("/Recovered Data.zip");
    EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Inside the single archive an entry has the file's path on the volume, with no "#Root"
        // before it. The -p option writes nothing but the file's bytes to the output, so they can
        // be hashed as they are.
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, it.key()}, &out), 0);
        EXPECT_EQ(sha(out), it.value()) << it.key().toStdString();
    }

    const QString each = outDir.filePath(QStringLiteral("each"));
    probe({QStringLiteral("--recover"), each, QStringLiteral("--zip-each"), image});
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Here the folders are on disk and the archive holds the bare file name: a/b.txt is saved
        // as #Root/a/b.txt.zip with the entry b.txt.
        const QString zip = each + QStringLiteral("/#Root/") + it.key() + QStringLiteral(".zip");
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &out), 0) << out.constData();
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QFileInfo(it.key()).fileName()}, &out), 0);
        EXPECT_EQ(sha(out), it.value()) << it.key().toStdString();
    }
}

TEST_F(ScanprobeRecover, SparseFileBeyondFourGiBGoesIntoTheArchiveWhole)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfstruncate");
    QDR_REQUIRE_TOOL("ntfsls");
    QDR_REQUIRE_TOOL("unzip");
    // A sparse 5 GiB volume: only the metadata takes room.
    const QString image = dir.filePath(QStringLiteral("big.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(5) << 30));
    }
    QByteArray out;
    // Clusters of 64 KiB divide the 5 GiB into 81920, which keeps the cluster bitmap small. The
    // image file was closed at the end of the block above, before mkntfs opens it.
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                       QStringLiteral("-c"), QStringLiteral("65536"), image}, &out), 0)
        << out.constData();
    // 70000 bytes reach past one 65536-byte cluster, so the data takes two. The pattern repeats
    // every 251 bytes, which does not line up with sector or cluster sizes, so a piece read from
    // the wrong place changes the CRC.
    QByteArray head(70000, '\0');
    for (int i = 0; i < head.size(); ++i)
        head[i] = static_cast<char>((i * 131 + 7) % 251);
    const QString headFile = dir.filePath(QStringLiteral("head.bin"));
    testutil::writeFile(headFile, head);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-q"), image, headFile, QStringLiteral("huge.bin")}, &out), 0)
        << out.constData();
    // ntfstruncate takes the file by its inode number, not by name, so the number is picked out of
    // the ntfsls listing.
    ASSERT_EQ(testutil::run(QStringLiteral("ntfsls"), {QStringLiteral("-i"), image}, &out), 0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+)\\s+huge\\.bin")).match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.constData();
    // 4 GiB and 1 MiB make 4296015872 bytes, more than the 4294967295 a 32-bit zip size field can
    // hold, so the entry needs the zip64 form. The casts to qint64 keep the shifts from
    // overflowing an int.
    const qint64 size = (qint64(4) << 30) + (qint64(1) << 20);
    ASSERT_EQ(testutil::run(QStringLiteral("ntfstruncate"), {image, m.captured(1), QString::number(size)}, &out), 0)
        << out.constData();

    const QString dest = outDir.filePath(QStringLiteral("zip"));
    const QStringList lines = probe({QStringLiteral("--recover"), dest, QStringLiteral("--zip-all"), image});
    EXPECT_TRUE(lines.contains(QStringLiteral("F\t0\t%1\thuge.bin\t0").arg(size))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();
    const QString archive = dest + QStringLiteral("/Recovered Data.zip");
    // Python's zipfile reads and checks every entry: Info-ZIP's unzip 6.0
    // stops at an entry of zip64 with the UTF-8 name flag ("need PK compat.
    // v6.3").
    const QString check = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "i = z.getinfo('huge.bin')\n"
        "print(bad, i.file_size, '%08x' % i.CRC)\n");
    // testzip returns None when every entry's CRC holds and otherwise the name of the first bad
    // entry, so the printed line starts with "None" on success.
    ASSERT_EQ(testutil::run(QStringLiteral("python3"), {QStringLiteral("-c"), check, archive}, &out), 0)
        << out.constData();

    // The entry's length and CRC are those of the file: its first bytes,
    // then zeros up to the size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), static_cast<uInt>(head.size()));
    const QByteArray zeros(1 << 20, '\0');
    // The CRC is carried on from the head in steps of 1 MiB, so the 4 GiB of zeros never have to
    // be in memory. 4295945872 bytes are left at first: 4096 full steps and a last one of 978576
    // bytes, which is why the length is capped by what is left.
    for (qint64 left = size - head.size(); left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()),
                    static_cast<uInt>(std::min<qint64>(left, zeros.size())));
    const QString expected = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("None %1 %2").arg(size).arg(expected));
}

TEST_F(ScanprobeRecover, ADestinationInsideAFuseMountOfTheSourceImageIsRefusedBeforeAnythingIsWritten)
{
    QDR_REQUIRE_MOUNTS();
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfs-3g");
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    ntfsVolume(image, 2, 4096);
    testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, dir.filePath(QStringLiteral("mnt")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: ntfs-3g cannot mount here: " << mount.output().constData();
    // Mounting alone changes the image's bytes: what the check looks at is
    // what appears inside the mount.
    const QStringList before = QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The three output forms have to be refused alike: exit code 1, nothing saved and exactly one
    // failure line, which names the destination and not a file. The message is compared word for
    // word, so new wording in the program has to be taken over here.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--zip-all")}, QStringList{QStringLiteral("--zip-each")}}) {
        const QString dest = mount.path() + QStringLiteral("/recovered");
        const QStringList lines = probe(QStringList{QStringLiteral("--recover"), dest} + extra + QStringList{image}, 1);
        EXPECT_EQ(savedCount(lines), 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(failedLines(lines),
                  QStringList{QStringLiteral("failed: %1: Source and destination volume are same. Please select another "
                                             "location as destination.").arg(dest)})
            << lines.join(u'\n').toStdString();
        // Compared after each form, so that even an empty "recovered" folder left in the mount
        // would fail the test.
        EXPECT_EQ(QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
}

TEST_F(ScanprobeRecover, AFullDiskLeavesNoArchiveAndCountsNoFileOfItAsSaved)
{
    QDR_REQUIRE_MOUNTS();
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("unzip");
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    // 2.8 MB that do not compress, for a destination of 1 MiB.
    const QHash<QString, QByteArray> files = ntfsVolume(image, 7, 400000);
    // The tmpfs is a file system of its own although its mount point lies beside the image, so the
    // destination is not refused as the source's. Its 1 MiB has room for at most two of the
    // 400000-byte files.
    testutil::Mount full(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1M"),
                          QStringLiteral("tmpfs")},
                         dir.filePath(QStringLiteral("full")));
    ASSERT_TRUE(full.ok()) << full.output().constData();
    QByteArray out;

    {
        SCOPED_TRACE("one archive");
        const QString dest = full.path() + QStringLiteral("/all");
        const QStringList lines = probe({QStringLiteral("--recover"), dest, QStringLiteral("--zip-all"), image}, 1);
        const QString text = lines.join(u'\n');
        EXPECT_EQ(savedCount(lines), 0) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/Recovered Data.zip")));
        const QStringList failed = failedLines(lines);
        EXPECT_TRUE(names(failed, QStringLiteral("Recovered Data.zip")))
            << text.toStdString();
        // The files stand or fall with their archive: once it is given up, even those already
        // written into it must be named as failed.
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_TRUE(names(failed, it.key()))
                << it.key().toStdString() << "\n" << text.toStdString();
        // Gives the space back; otherwise the next round would start on a disk that is already
        // full.
        QDir(dest).removeRecursively();
    }
    for (const bool zipEach : {true, false}) {
        SCOPED_TRACE(zipEach ? "one archive per file" : "plain files");
        const QString dest = full.path() + (zipEach ? QStringLiteral("/each") : QStringLiteral("/plain"));
        QStringList args{QStringLiteral("--recover"), dest};
        if (zipEach)
            args << QStringLiteral("--zip-each");
        const QStringList lines = probe(args + QStringList{image}, 1);
        const QString text = lines.join(u'\n');
        const QStringList failed = failedLines(lines);
        // Every file is either whole where it belongs or named as failed.
        int whole = 0;
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QString name = zipEach ? it.key() + QStringLiteral(".zip") : it.key();
            const QString saved = dest + QStringLiteral("/#Root/") + name;
            const bool named = names(failed, name);
            // A file named as failed must leave no zip behind. For plain output, whether a part of
            // the file remains is not checked. In both forms it does not count as whole.
            if (named) {
                if (zipEach) {
                    EXPECT_FALSE(QFileInfo::exists(saved)) << name.toStdString() << " (a broken archive is removed)";
                }
                continue;
            }
            ++whole;
            if (zipEach) {
                ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), saved, it.key()}, &out), 0)
                    << name.toStdString();
                // Compared inside EXPECT_TRUE, so a mismatch prints the name and not two buffers
                // of 400000 bytes.
                EXPECT_TRUE(out == it.value()) << name.toStdString();
            } else {
                EXPECT_TRUE(testutil::readFile(saved) == it.value()) << name.toStdString();
            }
        }
        // The volume's own metadata files count too.
        EXPECT_GE(savedCount(lines), whole) << text.toStdString();
        // At least one file must have failed; had all seven fitted, the round would say nothing
        // about a full disk.
        EXPECT_LT(whole, files.size()) << text.toStdString();
        QDir(dest).removeRecursively();
    }
}

// The deep scan of a volume made by mkntfs, with files copied in by ntfscp
// and the tree fixture's folders: no folder lists a name twice (the
// records met in $MFT and again in its mirror are one entry), and
// recovering everything asks no name question and saves no renamed copy.
TEST_F(ScanprobeRecover, DeepScanLeavesNoNameTwiceInAFolderAndRecoversWithoutNameQuestions)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    const QString made = dir.filePath(QStringLiteral("made.img"));
    {
        QFile f(made);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32ll * 1024 * 1024));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), made},
                            &out),
              0)
        << out.constData();
    QHash<QString, QByteArray> files;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("note %1.txt").arg(i);
        // The lengths are 1000, 5500, 10000 and 14500 bytes, so a mix-up of two files shows
        // although their text is alike. The scratch file is reused, and the name on the volume
        // comes from the last argument of ntfscp.
        const QByteArray data = QByteArray("note ").repeated(200 + 900 * i);
        testutil::writeFile(dir.filePath(QStringLiteral("src.txt")), data);
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {made, dir.filePath(QStringLiteral("src.txt")), name}, &out), 0)
            << out.constData();
        files.insert(name, data);
    }
    const QString tree = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(tree, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));

    for (const QString& image : {made, tree}) {
        SCOPED_TRACE(image.toStdString());
        // The base name gives each image its own destination, "made" or "tree", so files of one
        // cannot clash with the other's. The comparison at the end relies on "made".
        const QString dest = outDir.filePath(QFileInfo(image).baseName());
        const QStringList lines = probe({QStringLiteral("--deep"), QStringLiteral("--recover"), dest, image});
        QHash<QString, int> paths;
        for (const QString& line : lines) {
            const QStringList f = line.split(u'\t');
            // Entry lines have five fields parted by tabs, with the path in the fourth; summary
            // lines such as "failed 0" have no tab and are skipped. A new path starts at 0 in the
            // hash, so its first line counts 1 and a second one gives 2 and fails.
            if (f.size() != 5)
                continue;
            const int seen = ++paths[f[3]];
            EXPECT_EQ(seen, 1) << f[3].toStdString() << " is listed twice";
        }
        // Also guards the loop above: if the line format changed and no line had five fields, the
        // check for double names would pass without having looked at anything.
        EXPECT_TRUE(paths.contains(QStringLiteral("$MFT")));
        EXPECT_TRUE(lines.contains(QStringLiteral("name questions 0"))) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();
        QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories);
        int saved = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            ++saved;
            EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QStringLiteral("Copy"))) << path.toStdString();
        }
        // An empty destination would pass the check for renamed copies, so at least one file must
        // have been saved.
        EXPECT_GT(saved, 0);
    }
    // The contents are compared for the volume made here, whose bytes are known; the tree fixture
    // is checked for its names and counts alone.
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(testutil::readFile(outDir.filePath(QStringLiteral("made/#Root/")) + it.key()), it.value()) << it.key().toStdString();
}

} // namespace
