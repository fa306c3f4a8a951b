// The ext preview reader on images made by mke2fs -d (the ext engine's
// fixture script): live files of block maps, extents, holes and inline
// data equal the files put in, deleted files follow the guessed block map,
// byte counts that end inside a block cut the file, and a count of 0 gives
// an empty file.
#include "preview/preview_readers.h"

#include "engines/ext/linux_file_sys.h"
#include "engines/ext/tests/ext_test_support.h"
#include "tests/support/temporary_dir.h"

#include <QFile>
#include <QTemporaryDir>

using namespace exttest;

namespace {

// Extracts files from ext images through preview::ExtractFoundFile and compares the bytes with the
// trees the images were built from. SetUp runs the fixture script until it has succeeded once and
// keeps the folder in the static s_images, so the tests share one set of images, while the
// counter, hooks and output folder belong to each test. No scan runs: the tests fill the records
// by hand from what debugfs reports, and extract() turns a record and a byte count into the bytes
// of the preview file.
class ExtPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mke2fs");
        QDR_REQUIRE_TOOL("debugfs");
        // The path is set only after the script has succeeded, so a skip or a failure leaves it
        // empty and the next test tries again.
        if (s_images.isEmpty()) {
            static testutil::TemporaryDir dir;
            QByteArray out;
            const int rc =
                testutil::runFixtureScript(QStringLiteral(QDR_EXT_FIXTURES "/make_ext_images.sh"), dir.path(), {}, &out);
            if (testutil::fixtureSkipped(rc))
                GTEST_SKIP() << out.constData();
            ASSERT_EQ(rc, 0) << out.constData();
            s_images = dir.path();
        }
        hooks.folder = out.path();
    }

    QByteArray extract(LinuxFileSys& fs, const FoundEntryRecord& record, std::uint64_t count,
                       preview::Extraction* result = nullptr)
    {
        const preview::Extraction x =
            preview::ExtractFoundFile(fs, {record, QStringLiteral("x.bin")}, count, counter, hooks);
        // This holds for a count of 0 too: the file must exist even when nothing is written to it.
        EXPECT_TRUE(x.created);
        if (result)
            *result = x;
        return testutil::readFile(x.path);
    }
    static QString file(const QString& name) { return s_images + QLatin1Char('/') + name; }

    static inline QString s_images;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    QTemporaryDir out;
    ImageSource source;
};

} // namespace

TEST_F(ExtPreview, LiveFilesEqualTheFilesPutIn)
{
    struct Case {
        const char* image;
        const char* tree;
        const char* path;
    };
    for (const Case& c : {Case{"ext2-1k.img", "tree", "/docs/nested/double-indirect.bin"},
                          Case{"ext3-4k.img", "tree", "/docs/indirect.bin"},
                          Case{"ext4-1k.img", "tree", "/sparse.bin"},
                          Case{"ext4-4k.img", "tree", "/thirteen-1k-blocks.bin"},
                          Case{"inline.img", "inline-tree", "/inline30.bin"},
                          Case{"inline.img", "inline-tree", "/inline100.bin"}}) {
        SCOPED_TRACE(std::string(c.image) + c.path);
        LinuxFileSys fs;
        ASSERT_TRUE(source.open(fs.volume(), file(QLatin1String(c.image))));
        const DebugfsFile f = debugfsStat(file(QLatin1String(c.image)), {QLatin1String(c.path)}).at(QLatin1String(c.path));
        FoundEntryRecord e;
        // A live record is given its inode number and no start location; the deleted record in the
        // next test gets the reverse.
        e.id = f.inode;
        e.size = f.size;
        e.attributes = kAttrFile;
        const QByteArray expected = testutil::readFile(file(QLatin1String(c.tree) + QLatin1String(c.path)));
        preview::Extraction x;
        EXPECT_TRUE(extract(fs, e, e.size, &x) == expected);
        EXPECT_TRUE(x.complete);
        EXPECT_EQ(x.unreadableSectors, 0u);
        // A count that ends inside a block, and none at all.
        const std::uint64_t cut = std::min<std::uint64_t>(e.size, 1500) - 7;
        // A file of 1500 bytes or more is cut at 1493, which is 469 bytes into the second 1K
        // block; a file of 100 bytes is cut at 93. The subtraction is unsigned, so a case needs a
        // file of at least 7 bytes.
        EXPECT_TRUE(extract(fs, e, cut) == expected.left(static_cast<qsizetype>(cut)));
        EXPECT_TRUE(extract(fs, e, 0).isEmpty());
    }
}

TEST_F(ExtPreview, ADeletedFileIsReadByTheGuessedBlockMap)
{
    const QString copy = out.filePath(QStringLiteral("ext2.img"));
    // The rm below writes to the image, so it gets a copy and the shared one stays intact for
    // other tests.
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("ext2-1k.img")), copy));
    // Size and first block are taken while the path can still be looked up, which is no longer
    // possible after the rm.
    const DebugfsFile f = debugfsStat(copy, {QStringLiteral("/docs/indirect.bin")}).at(QStringLiteral("/docs/indirect.bin"));
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"),
                            {QStringLiteral("-w"), QStringLiteral("-R"), QStringLiteral("rm /docs/indirect.bin"), copy}),
              0);
    LinuxFileSys fs;
    ASSERT_TRUE(source.open(fs.volume(), copy));
    FoundEntryRecord e;
    e.size = f.size;
    e.attributes = kAttrFile;
    e.flags = kEntryDeleted;
    // The first physical block is the only location the record holds; the rest of the map has to
    // be guessed from it.
    e.startLocation = f.data.front().physical;
    EXPECT_TRUE(extract(fs, e, e.size) == testutil::readFile(file(QStringLiteral("tree/docs/indirect.bin"))));
}
