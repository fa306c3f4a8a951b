// The name rule and byte caps of temporary preview files, and how the files
// are created and deleted.
#include "preview/preview_files.h"

#include "platform/process_launcher.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace preview;

// Checks how a temporary preview file gets its name, its size limit and its place on disk, and how
// it is removed. The first two tests are tables over pure functions; the others create real files
// with PreviewFile, which draws numbers from a counter the caller owns and moves on when a name is
// taken. PreviewTempFiles collects the paths and deletes them together.
TEST(PreviewFileNames, FollowTheNameRule)
{
    struct Case {
        std::uint32_t id;
        std::uint32_t counter;
        const char* name;
        SuffixRule rule;
        const char* expected;
    };
    // The name is the id, the counter, "Scanned" and the suffix: 812 and 5 give 8125Scanned.jpg.
    // Id 1 with counter 12 and id 11 with counter 2 both start with 112, so a name alone is not
    // unique. Without a dot the whole name is appended in lower case. In the last row the text
    // after the last dot is "/etc", and its slash becomes an underscore.
    const Case cases[] = {
        {812, 5, "Holiday 2019.JPEG", SuffixRule::Normalised, "8125Scanned.jpg"},
        {7, 0, "backup.tar,gz", SuffixRule::Normalised, "70Scanned.tar-gz"},
        {3, 12, "README", SuffixRule::Normalised, "312Scannedreadme"},
        {1, 1, "scan.TIFF", SuffixRule::Normalised, "11Scanned.tif"},
        {1, 2, "a,b,c.Jpeg", SuffixRule::Normalised, "12Scanned.jpg"},
        // Camera clips keep their suffix as found, lower-cased.
        {4, 4, "clip.JPEG", SuffixRule::AsFound, "44Scanned.jpeg"},
        {9, 9, "MVI_0001.MOV", SuffixRule::AsFound, "99Scanned.mov"},
        // A name from the disk cannot reach into another folder.
        {5, 1, "x./../../etc", SuffixRule::Normalised, "51Scanned._etc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewTempFileName(c.id, c.counter, QString::fromUtf8(c.name), c.rule), QString::fromUtf8(c.expected))
            << c.name;
}

TEST(PreviewFileNames, ByteCapsByName)
{
    constexpr std::uint64_t MiB = 1 << 20;
    struct Case {
        const char* name;
        std::uint64_t size;
        std::uint64_t expected;
    };
    // The result is the smaller of the size and a cap: 15 MiB for the video names, 10 MiB for the
    // audio names and 2 MiB for the rest. Only the last suffix counts, so movie.mp4.txt gets 2
    // MiB. A size equal to the cap passes whole.
    const Case cases[] = {
        {"clip.AVI", 40 * MiB, 15 * MiB},   {"song.mp3", 3 * MiB, 3 * MiB},    {"notes.txt", 5 * MiB, 2 * MiB},
        {"a.wmv", 16 * MiB, 15 * MiB},      {"a.MoV", 1, 1},                    {"a.3g2", 15 * MiB + 1, 15 * MiB},
        {"a.Wav", 11 * MiB, 10 * MiB},      {"a.midi", 10 * MiB, 10 * MiB},     {"a.mid", 10 * MiB + 1, 10 * MiB},
        {"movie.mp4.txt", 3 * MiB, 2 * MiB}, {"photo.jpg", ~std::uint64_t{0}, 2 * MiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewByteCount(c.size, QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(PreviewFiles, CreatedNewInThePrivateFolder)
{
    std::atomic<std::uint32_t> counter{5};
    PreviewFile file(812, QStringLiteral("Holiday 2019.JPEG"), counter);
    ASSERT_TRUE(file.isOpen());
    // The file took number 5, and the counter already stands at the next one.
    EXPECT_EQ(counter.load(), 6u);
    const QFileInfo info(file.path());
    EXPECT_EQ(info.fileName(), QStringLiteral("8125Scanned.jpg"));
    EXPECT_EQ(info.absolutePath(), QFileInfo(platform::runTempDir()).absoluteFilePath());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(platform::runTempDir()).constData(), &st), 0);
    // Only the owner may enter the folder, so other users cannot read recovered data there.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(file.write("abc", 3));
    file.close();
    EXPECT_EQ(testutil::readFile(file.path()), QByteArray("abc"));
    QFile::remove(file.path());
}

TEST(PreviewFiles, AnExistingNameOrLinkIsNeverOpened)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(testutil::writeFile(target, "keep"));
    // A planted link under the next name, and a plain file under the one after.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("10Scanned.txt"))).constData()),
              0);
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("11Scanned.txt")), "old"));
    std::atomic<std::uint32_t> counter{0};
    PreviewFile file(1, QStringLiteral("a.txt"), counter, SuffixRule::Normalised, dir.path());
    ASSERT_TRUE(file.isOpen());
    // Numbers 0 and 1 are taken by the link and the old file, so creation goes on to 2.
    EXPECT_EQ(QFileInfo(file.path()).fileName(), QStringLiteral("12Scanned.txt"));
    file.write("new", 3);
    file.close();
    EXPECT_EQ(testutil::readFile(target), QByteArray("keep"));
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("11Scanned.txt"))), QByteArray("old"));
}

TEST(PreviewFiles, TwoFilesOfOneEntryAndDeletion)
{
    std::atomic<std::uint32_t> counter{0};
    PreviewTempFiles list;
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        PreviewFile file(42, QStringLiteral("x.mp3"), counter);
        ASSERT_TRUE(file.isOpen());
        made << file.path();
        list.add(file.path());
    }
    EXPECT_NE(made[0], made[1]);
    // A listed file that is gone already is skipped.
    QFile::remove(made[1]);
    // The missing second file must not stop the loop before the third one, and the list itself
    // ends up empty.
    list.deleteAll();
    EXPECT_TRUE(list.paths().isEmpty());
    for (const QString& p : made)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
}

} // namespace
