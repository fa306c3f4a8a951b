// scanprobe --recover on ext2, ext3 and ext4 volumes made by mke2fs -d: the
// saving thread's plain and zip output compared with the tree the volumes
// were made from and with debugfs's dump, modification times as debugfs
// prints them, and unreadable blocks named in the summary.
#include "tests/support/test_util.h"
#include "tests/support/temporary_dir.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each test gets a new fixture, so SetUp builds the images and their source trees again for every
// test. Control then runs from probe(), which saves an image's files below outDir, to comparisons
// keyed by the relative paths that files() returns. The same path finds a file in the source tree,
// in the saved output, in an archive and in debugfs. SetUp must have filled `images` before a test
// builds a path, and the helpers share `dir` for their scratch files.
class ScanprobeExtRecover : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mke2fs");
        QDR_REQUIRE_TOOL("debugfs");
        QDR_REQUIRE_TOOL("unzip");
        images = dir.filePath(QStringLiteral("images"));
        QByteArray out;
        const int rc = testutil::runFixtureScript(QStringLiteral(QDR_EXT_FIXTURES "/make_ext_images.sh"), images, {},
                                                  &out, 600000);
        // A fixture that cannot be built here skips the test, while another non-zero status fails
        // it. Either way the test body does not run, so it can rely on the images.
        if (testutil::fixtureSkipped(rc))
            GTEST_SKIP() << out.constData();
        ASSERT_EQ(rc, 0) << out.constData();
    }

    // Returns the output's lines without the empty ones, so callers can look for a whole line such
    // as "failed 0". The check is an EXPECT because googletest's ASSERT macros need a function
    // returning void; callers still get the lines after a wrong exit status.
    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out, 600000), expectedRc) << out.constData();
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Relative paths of the regular files of a tree.
    static QStringList files(const QString& root)
    {
        QStringList out;
        // Hidden is needed for names starting with a dot, which the iterator would otherwise pass
        // over.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (QFileInfo(p).isSymLink())
                continue;
            out << QDir(root).relativeFilePath(p);
        }
        out.sort();
        return out;
    }
    // The modification time debugfs's stat prints for each path (one run).
    QHash<QString, qint64> debugfsMtimes(const QString& image, const QStringList& paths)
    {
        // One stat command per line; the quotes keep a path with spaces as one argument.
        QByteArray script;
        for (const QString& p : paths)
            script += "stat \"/" + p.toUtf8() + "\"\n";
        const QString commands = dir.filePath(QStringLiteral("commands"));
        testutil::writeFile(commands, script);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-f"), commands, image}, &out), 0);
        QHash<QString, qint64> times;
        QString current;
        // The anchor keeps ctime, atime and crtime lines out. Only the first eight hex digits are
        // taken, the seconds, so digits after them do not matter.
        static const QRegularExpression mtime(QStringLiteral("^ ?mtime: 0x([0-9a-f]{8})"));
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("debugfs: stat \"/")))
                current = line.mid(16).chopped(1);
            else if (const auto m = mtime.match(line); m.hasMatch() && !current.isEmpty())
                times.insert(current, static_cast<qint64>(m.captured(1).toUInt(nullptr, 16)));
        }
        return times;
    }
    QByteArray dump(const QString& image, const QString& path)
    {
        const QString out = dir.filePath(QStringLiteral("dumped"));
        // Without this, a dump that writes nothing would leave the previous file's bytes to be
        // compared.
        QFile::remove(out);
        EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"),
                                                             QStringLiteral("dump \"/%1\" %2").arg(path, out), image}),
                  0);
        return testutil::readFile(out);
    }

    testutil::TemporaryDir dir;
    // Recovered files go to another file system than the images.
    QTemporaryDir outDir{QStringLiteral("/dev/shm/qdr-ext-recover-XXXXXX")};
    QString images;
};

struct ImageCase {
    const char* image;
    const char* tree;
};
// The zip test picks its cases by index (0, 3 and 4), so a new entry belongs at the end.
const ImageCase kImages[] = {{"ext2-1k.img", "tree"}, {"ext3-4k.img", "tree"}, {"ext4-1k.img", "tree"},
                             {"ext4-4k.img", "tree"}, {"inline.img", "inline-tree"}};

} // namespace

TEST_F(ScanprobeExtRecover, PlainOutputEqualsTheTreeAndDebugfsWithItsTimes)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.image);
        const QString image = images + QLatin1Char('/') + QLatin1String(c.image);
        const QString tree = images + QLatin1Char('/') + QLatin1String(c.tree);
        const QString dest = outDir.filePath(QStringLiteral("plain-") + QLatin1String(c.image));
        const QStringList lines = probe({QStringLiteral("--recover"), dest, image});
        EXPECT_TRUE(lines.contains(QStringLiteral("failed 0"))) << lines.join(u'\n').toStdString();
        QStringList wanted;
        for (const QString& p : files(tree))
            if (QFileInfo(tree + QLatin1Char('/') + p).size() > 0)   // empty files are not listed
                wanted << p;
        const QHash<QString, qint64> mtimes = debugfsMtimes(image, wanted);
        for (const QString& p : wanted) {
            SCOPED_TRACE(p.toStdString());
            const QString saved = dest + QStringLiteral("/#Root/") + p;
            const QByteArray got = testutil::readFile(saved);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files' bytes on a
            // mismatch; the trace already names the path.
            EXPECT_TRUE(got == testutil::readFile(tree + QLatin1Char('/') + p));
            // debugfs dumps an inline file's whole 60-byte area.
            if (got.size() > 60) {
                EXPECT_TRUE(got == dump(image, p));
            }
            // A missing path would read as time 0 below, so the test stops here instead.
            ASSERT_TRUE(mtimes.contains(p));
            EXPECT_EQ(QFileInfo(saved).lastModified().toSecsSinceEpoch(), mtimes.value(p));
        }
        // The sparse file keeps its holes' length.
        EXPECT_EQ(QFileInfo(dest + QStringLiteral("/#Root/sparse.bin")).size(), (10 << 20) + 24);
    }
}

TEST_F(ScanprobeExtRecover, ZipOutputsHoldTheSameBytesAndInlineFilesOnce)
{
    for (const ImageCase& c : {kImages[0], kImages[3], kImages[4]}) {
        SCOPED_TRACE(c.image);
        const QString image = images + QLatin1Char('/') + QLatin1String(c.image);
        const QString tree = images + QLatin1Char('/') + QLatin1String(c.tree);
        QByteArray out;

        const QString all = outDir.filePath(QStringLiteral("all-") + QLatin1String(c.image));
        probe({QStringLiteral("--recover"), all, QStringLiteral("--zip-all"), image});
        const QString archive = all + QStringLiteral("/Recovered Data.zip");
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &out), 0) << out.constData();
        ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &out), 0);
        const QStringList entries = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& p : files(tree)) {
            if (QFileInfo(tree + QLatin1Char('/') + p).size() == 0)
                continue;
            SCOPED_TRACE(p.toStdString());
            // Entries are named by the path below the root, without "#Root"; a file saved twice
            // would count 2.
            EXPECT_EQ(entries.count(p), 1);
            ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, p}, &out), 0);
            EXPECT_TRUE(out == testutil::readFile(tree + QLatin1Char('/') + p));
        }

        const QString each = outDir.filePath(QStringLiteral("each-") + QLatin1String(c.image));
        probe({QStringLiteral("--recover"), each, QStringLiteral("--zip-each"), image});
        for (const QString& p : {QStringLiteral("a.txt"), QStringLiteral("docs/indirect.bin"), QStringLiteral("sparse.bin"),
                                 QStringLiteral("inline30.bin"), QStringLiteral("inline100.bin")}) {
            // The two trees differ in content, so a name absent from this one is passed over.
            if (!QFileInfo::exists(tree + QLatin1Char('/') + p))
                continue;
            SCOPED_TRACE(p.toStdString());
            const QString zip = each + QStringLiteral("/#Root/") + p + QStringLiteral(".zip");
            EXPECT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &out), 0) << out.constData();
            // A per-file archive holds the bare name: docs/indirect.bin.zip contains indirect.bin.
            ASSERT_EQ(testutil::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QFileInfo(p).fileName()}, &out), 0);
            EXPECT_TRUE(out == testutil::readFile(tree + QLatin1Char('/') + p));
        }
    }
}

TEST_F(ScanprobeExtRecover, AnUnreadableBlockNamesTheFileAndLeavesZerosInItsPlace)
{
    const QString image = images + QStringLiteral("/ext4-4k.img");
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("bmap /docs/indirect.bin 3"), image},
                            &out),
              0);
    bool ok = false;
    // Only the last non-blank line is read as the block number, so text printed before it does no
    // harm.
    const std::uint64_t block = QString::fromUtf8(out).trimmed().section(QLatin1Char('\n'), -1).trimmed().toULongLong(&ok);
    ASSERT_TRUE(ok) << out.constData();
    // A 4096-byte block is 8 sectors of 512 bytes, and +2 picks the third: block 1000 gives sector
    // 8002.
    const std::uint64_t sector = block * 8 + 2;
    const QString dest = outDir.filePath(QStringLiteral("bad"));
    // Exit status 1 is expected, as one file is incomplete.
    const QStringList lines =
        probe({QStringLiteral("--recover"), dest, QStringLiteral("--fail-sectors"), QString::number(sector), image}, 1);
    const QString text = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("failed 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("failed: docs/indirect.bin: "))) << text.toStdString();
    QByteArray expected = testutil::readFile(images + QStringLiteral("/tree/docs/indirect.bin"));
    // Logical block 3 starts at byte 12288 and its third sector at 13312. Exactly 512 bytes become
    // zeros and the length stays the same, so losing the whole block would fail the comparison.
    expected.replace(3 * 4096 + 2 * 512, 512, QByteArray(512, '\0'));
    EXPECT_TRUE(testutil::readFile(dest + QStringLiteral("/#Root/docs/indirect.bin")) == expected);
    // The other files are saved whole.
    EXPECT_TRUE(testutil::readFile(dest + QStringLiteral("/#Root/docs/nested/double-indirect.bin")) ==
                testutil::readFile(images + QStringLiteral("/tree/docs/nested/double-indirect.bin")));
}
