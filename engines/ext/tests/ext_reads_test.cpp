// How much of a volume the ext scans read, counted at the source, on ext4
// volumes whose folders were written in turns through the kernel's driver
// (fixtures/make_turns_ext_images.sh): the files of each folder lie far
// apart in the inode tables, between those of every other folder. The
// quick scan reads the inode tables in use at most twice and each folder's
// blocks; the deep scan reads the volume about once besides.
#include "engines/ext/linux_file_sys.h"

#include "engines/ext/tests/ext_test_support.h"
#include "tests/support/failing_source.h"

#include <QFile>
#include <atomic>

namespace {

QString turnsImages()
{
    return exttest::madeOnce("make_turns_ext_images.sh", QStringLiteral(QDR_TEST_BINARY_DIR "/ext-turns-images"));
}

// What the fixture script measured of an image.
struct Sizes {
    std::uint64_t tables = 0;    // inode tables in use
    std::uint64_t folders = 0;   // every folder's blocks
    std::uint64_t entries = 0;   // under the root, lost+found aside
};

Sizes sizesOf(const QString& image)
{
    Sizes s;
    QFile f(image + QStringLiteral(".sizes"));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    const QList<QByteArray> words = f.readAll().simplified().split(' ');
    if (words.size() == 3) {
        s.tables = words[0].toULongLong();
        s.folders = words[1].toULongLong();
        s.entries = words[2].toULongLong();
    }
    return s;
}

class CountingSink : public FoundEntrySink {
public:
    std::uint64_t entries = 0;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord&, const QString&, int) override { ++entries; }
};

struct Counted {
    std::uint64_t bytes = 0;
    std::uint64_t reads = 0;
    std::uint64_t listed = 0;
};

// One scan of `image` with every byte read from it counted.
Counted scanCounting(const QString& image, bool deep)
{
    Counted counted;
    exttest::ImageSource source;
    LinuxFileSys engine;
    CountingSink sink;
    engine.setSink(&sink);
    EXPECT_TRUE(source.open(engine.volume(), image));
    test_support::installFailingSource();
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> reads{0};
    test_support::failingReads().onReadRange = [&](std::uint64_t, std::uint64_t n) {
        bytes += n;
        ++reads;
    };
    GlobalApp& app = GlobalAppInstance();
    app.scan.StopRequested = 0;
    app.scan.DeepScanFlag = deep ? 1 : 0;
    engine.Init();
    deep ? engine.DeepScan() : engine.QuickScan();
    test_support::failingReads() = {};
    app.scan.DeepScanFlag = 0;
    counted.bytes = bytes.load();
    counted.reads = reads.load();
    counted.listed = sink.entries;
    return counted;
}

} // namespace

TEST(ExtReads, ScansOfFoldersWrittenInTurnsReadTheirMetadataAboutOnce)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("dumpe2fs");
    EXT_REQUIRE_MADE(turnsImages(), "the volumes written in turns");
    for (const char* name : {"turns-4k.img", "turns-1k.img"}) {
        SCOPED_TRACE(name);
        const QString image = turnsImages() + QLatin1Char('/') + QLatin1String(name);
        const Sizes sizes = sizesOf(image);
        ASSERT_GT(sizes.tables, 0u);
        ASSERT_GT(sizes.folders, 0u);
        const std::uint64_t metadata = 2 * sizes.tables + sizes.folders;

        const Counted quick = scanCounting(image, false);
        // Every entry, and lost+found.
        EXPECT_EQ(quick.listed, sizes.entries + 1);
        EXPECT_LE(quick.bytes, metadata) << quick.reads << " reads; inode tables in use " << sizes.tables
                                         << ", folders " << sizes.folders;

        // The deep scan walks the same tree, then reads each block once
        // (each 8 MiB step with the block behind it, and each group's
        // bitmap).
        const Counted deep = scanCounting(image, true);
        EXPECT_GE(deep.listed, quick.listed);
        const std::uint64_t volume = static_cast<std::uint64_t>(QFileInfo(image).size());
        EXPECT_LE(deep.bytes, volume + volume / 32 + metadata) << deep.reads << " reads";
    }
}
