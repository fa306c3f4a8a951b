// The progress figure of the ext engine's scans on volumes made by mke2fs -d
// (fixtures/make_progress_images.sh): it grows with the work the walk has
// done, stays below its maximum while entries are still to come and reaches
// it when the listing ends. Hard links, a wrong free-inode count, a stop and
// a walk that falls back to the block scan never take it past its maximum
// or back.
#include "engines/ext/linux_file_sys.h"

#include "core/byte_order.h"
#include "engines/ext/tests/ext_test_support.h"

#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

QString progressImages()
{
    return exttest::madeOnce("make_progress_images.sh", QStringLiteral(QDR_TEST_BINARY_DIR "/ext-progress-images"));
}

#define EXT_REQUIRE_PROGRESS_IMAGES()                                                        \
    do {                                                                                     \
        QDR_REQUIRE_TOOL("mke2fs");                                                          \
        QDR_REQUIRE_TOOL("e2fsck");                                                          \
        QDR_REQUIRE_TOOL("debugfs");                                                         \
        EXT_REQUIRE_MADE(progressImages(), "the progress images");                           \
    } while (0)

QString progressImage(const char* name)
{
    return progressImages() + QLatin1Char('/') + QLatin1String(name);
}

class Sink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    std::function<void()> afterEach;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override
    {
        entries.emplace_back(r, name);
        if (afterEach)
            afterEach();
    }
};

// One value the scan showed: the figure, the maximum in force, and the
// entries reported by then.
struct Shown {
    ulong value = 0;
    ulong max = 0;
    std::size_t entries = 0;
};

struct Scan {
    Sink sink;
    LinuxFileSys engine;
    std::vector<Shown> shown;
    ulong max = 0;
};

// Scans `image` recording every figure the engine shows.
void scanRecording(Scan& scan, const QString& image, bool deep = false)
{
    exttest::ImageSource source;
    ASSERT_TRUE(source.open(scan.engine.volume(), image));
    GlobalAppInstance().scan.StopRequested = 0;
    scan.engine.setSink(&scan.sink);
    QObject::connect(&scan.engine, &ScanEngine::SetMaxProgressValue, &scan.engine,
                     [&scan](ulong max) { scan.max = max; }, Qt::DirectConnection);
    QObject::connect(&scan.engine, &ScanEngine::SetProgressValue, &scan.engine,
                     [&scan](ulong value) { scan.shown.push_back({value, scan.max, scan.sink.entries.size()}); },
                     Qt::DirectConnection);
    scan.engine.Init();
    deep ? scan.engine.DeepScan() : scan.engine.QuickScan();
}

// The figure never passes its maximum and never goes back while the maximum
// stays (a pass of the scan). When the listing `ended`, the last pass is at
// its maximum only with its last value, which comes after every entry;
// otherwise it never reaches it.
void expectFollowsWork(const Scan& scan, bool ended)
{
    ASSERT_FALSE(scan.shown.empty());
    for (std::size_t i = 0; i < scan.shown.size(); ++i) {
        const Shown& s = scan.shown[i];
        ASSERT_GT(s.max, 0u) << "a figure shown before its maximum, at " << i;
        EXPECT_LE(s.value, s.max) << "at " << i << " of " << scan.shown.size();
        if (i > 0 && scan.shown[i - 1].max == s.max) {
            EXPECT_GE(s.value, scan.shown[i - 1].value) << "the figure went back at " << i;
        }
    }
    const Shown& last = scan.shown.back();
    std::size_t lastPass = scan.shown.size() - 1;
    while (lastPass > 0 && scan.shown[lastPass - 1].max == last.max)
        --lastPass;
    const std::size_t before = ended ? scan.shown.size() - 1 : scan.shown.size();
    for (std::size_t i = lastPass; i < before; ++i) {
        EXPECT_LT(scan.shown[i].value, scan.shown[i].max) << "at its maximum early, at " << i << " of "
                                                          << scan.shown.size() << " with "
                                                          << scan.shown[i].entries << " entries";
    }
    if (ended) {
        EXPECT_EQ(last.value, last.max);
        EXPECT_EQ(last.entries, scan.sink.entries.size());
    }
}

// The maxima the figure was shown against, in order: one per pass.
std::vector<ulong> passes(const Scan& scan)
{
    std::vector<ulong> maxima;
    for (const Shown& s : scan.shown)
        if (maxima.empty() || maxima.back() != s.max)
            maxima.push_back(s.max);
    return maxima;
}

// The share of its maximum the figure showed when half the entries had been
// reported.
double figureAtHalf(const Scan& scan)
{
    const std::size_t half = scan.sink.entries.size() / 2;
    for (const Shown& s : scan.shown)
        if (s.entries >= half)
            return static_cast<double>(s.value) / static_cast<double>(s.max);
    return -1;
}

// A copy of `image` changed by debugfs -w with `commands`.
QString changedCopy(const QTemporaryDir& dir, const char* image, const QString& name, const QStringList& commands)
{
    const QString copy = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(progressImage(image), copy));
    for (const QString& command : commands) {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-R"), command, copy}, &out),
                  0)
            << out.constData();
    }
    return copy;
}

} // namespace

// On sound volumes the figure is the walk's share of the inodes in use: it
// shows about half when half the entries are listed, and reaches its maximum
// only when the listing ends.
TEST(ExtProgress, TheQuickScansFigureFollowsTheWalk)
{
    EXT_REQUIRE_PROGRESS_IMAGES();
    const struct {
        const char* image;
        std::size_t entries;       // at least
        std::size_t secondNames;   // entries of an inode listed before
    } cases[] = {
        {"tree-4k.img", 3061, 0},
        {"tree-1k.img", 3061, 0},        // block maps, 1 KiB blocks
        {"links-1k.img", 3362, 300},     // 300 files of two names
        {"indexed-4k.img", 3004, 0},     // a folder of 3,000 entries, indexed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        Scan scan;
        scanRecording(scan, progressImage(c.image));
        ASSERT_GE(scan.sink.entries.size(), c.entries);
        std::map<std::uint64_t, int> names;
        for (const auto& [r, name] : scan.sink.entries)
            ++names[r.id];
        std::size_t secondNames = 0;
        for (const auto& [id, count] : names)
            secondNames += static_cast<std::size_t>(count - 1);
        EXPECT_EQ(secondNames, c.secondNames);
        expectFollowsWork(scan, true);
        // One pass, whose maximum is set before the first entry.
        EXPECT_EQ(passes(scan).size(), 1u);
        EXPECT_EQ(scan.shown.front().entries, 1u);
        const double half = figureAtHalf(scan);
        EXPECT_GT(half, 0.4);
        EXPECT_LT(half, 0.6);
        // The last entry finds the figure near its end: the maximum counts
        // the work there was, not more.
        const Shown& atLast = scan.shown[scan.shown.size() - 2];
        EXPECT_GT(static_cast<double>(atLast.value) / static_cast<double>(atLast.max), 0.99);
    }

    // The big folder is indexed, as the case means it to be.
    exttest::ImageSource source;
    LinuxFileSys engine;
    ASSERT_TRUE(source.open(engine.volume(), progressImage("indexed-4k.img")));
    const auto stats = exttest::debugfsStat(progressImage("indexed-4k.img"), {QStringLiteral("/big")});
    const std::optional<ext::Inode> big = engine.volume().LoadInode(stats.at(QStringLiteral("/big")).inode);
    ASSERT_TRUE(big.has_value());
    EXPECT_TRUE(big->flags() & ext::kFlagIndex);
}

// A superblock whose free-inode count is wrong, or whose first ordinary
// inode lies past the inode count, sizes the figure wrongly: it then waits
// below its maximum, or jumps to it at the end, and never passes it.
TEST(ExtProgress, AWrongInodeCountNeverTakesTheFigurePastItsMaximum)
{
    EXT_REQUIRE_PROGRESS_IMAGES();
    QTemporaryDir dir;
    const struct {
        const char* what;
        QStringList commands;
    } cases[] = {
        {"more free inodes than inodes", {QStringLiteral("ssv free_inodes_count 4294967295")}},
        {"every inode free", {QStringLiteral("ssv free_inodes_count 16384")}},
        {"a thousand inodes in use", {QStringLiteral("ssv free_inodes_count 15384")}},
        {"none free", {QStringLiteral("ssv free_inodes_count 0")}},
        {"the first inode past the count", {QStringLiteral("ssv first_ino 4000000000")}},
        {"no reserved inodes", {QStringLiteral("ssv first_ino 0")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString image = changedCopy(dir, "tree-4k.img", QStringLiteral("wrong-%1.img").arg(++n), c.commands);
        Scan scan;
        scanRecording(scan, image);
        EXPECT_GE(scan.sink.entries.size(), 3061u);
        expectFollowsWork(scan, true);
        EXPECT_EQ(passes(scan).size(), 1u);
    }
}

// With the primary superblock wiped the volume is read through a backup
// copy, whose free-inode count is the one mke2fs left (the driver renews
// only the primary's): the figure then counts every inode, so that it never
// stands near its maximum while most of the walk is still to come.
TEST(ExtProgress, ABackupSuperblocksOldCountIsNotTaken)
{
    EXT_REQUIRE_PROGRESS_IMAGES();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("backup.img"));
    ASSERT_TRUE(QFile::copy(progressImage("tree-1k.img"), image));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(1024));
        ASSERT_EQ(f.write(QByteArray(1024, '\0')), 1024);
        // Group 1's copy (1 KiB blocks, 8,192 a group, from block 1), with
        // the count of a volume that holds nothing yet.
        const qint64 backup = 8193 * 1024;
        ASSERT_TRUE(f.seek(backup));
        const QByteArray sb = f.read(1024);
        ASSERT_EQ(bytes::le16(reinterpret_cast<const std::uint8_t*>(sb.constData()) + 0x38), 0xEF53);
        ASSERT_EQ(bytes::le16(reinterpret_cast<const std::uint8_t*>(sb.constData()) + 0x5A), 1);
        std::uint8_t count[4];
        bytes::putLe32(count, bytes::le32(reinterpret_cast<const std::uint8_t*>(sb.constData())) - 11);
        ASSERT_TRUE(f.seek(backup + 0x10));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(count), 4), 4);
    }
    Scan scan;
    scanRecording(scan, image);
    EXPECT_GE(scan.sink.entries.size(), 3061u);
    expectFollowsWork(scan, true);
    const double half = figureAtHalf(scan);
    EXPECT_GT(half, 0.0);
    EXPECT_LT(half, 0.5);
}

// A stop ends the walk with the figure where the work got to: below its
// maximum, never back.
TEST(ExtProgress, AStopLeavesTheFigureWhereTheWorkGot)
{
    EXT_REQUIRE_PROGRESS_IMAGES();
    Scan scan;
    scan.sink.afterEach = [&scan] {
        if (scan.sink.entries.size() == 1500)
            GlobalAppInstance().scan.StopRequested = 1;
    };
    scanRecording(scan, progressImage("links-1k.img"));
    GlobalAppInstance().scan.StopRequested = 0;
    EXPECT_EQ(scan.sink.entries.size(), 1500u);
    expectFollowsWork(scan, false);
    EXPECT_EQ(passes(scan).size(), 1u);
    const double shown = static_cast<double>(scan.shown.back().value) / static_cast<double>(scan.shown.back().max);
    EXPECT_GT(shown, 0.3);
    EXPECT_LT(shown, 0.6);
}

// With the root's inode cleared the quick scan finds the folders by a block
// scan: the figure counts its steps, waits below its maximum while the
// folders it found are listed, and reaches it when they are. A deep scan
// has two passes (the walk, then the block scan), each ending at its
// maximum.
TEST(ExtProgress, TheBlockScanAndItsListingKeepTheFigureBelowItsMaximum)
{
    EXT_REQUIRE_PROGRESS_IMAGES();
    QTemporaryDir dir;
    const QString noRoot = changedCopy(dir, "tree-4k.img", QStringLiteral("no-root.img"), {QStringLiteral("clri <2>")});
    {
        SCOPED_TRACE("quick scan without a root");
        Scan scan;
        scanRecording(scan, noRoot);
        EXPECT_GE(scan.sink.entries.size(), 3000u);
        expectFollowsWork(scan, true);
        // One pass, sized by the block scan's steps (eight of 8 MiB): the
        // folders found are listed within it.
        EXPECT_EQ(passes(scan), std::vector<ulong>{9});
    }
    {
        SCOPED_TRACE("deep scan");
        Scan scan;
        scanRecording(scan, progressImage("tree-4k.img"), true);
        EXPECT_GE(scan.sink.entries.size(), 3061u);
        expectFollowsWork(scan, true);
        ASSERT_EQ(passes(scan).size(), 2u);
        for (std::size_t i = 1; i < scan.shown.size(); ++i) {
            if (scan.shown[i].max != scan.shown[i - 1].max) {
                EXPECT_EQ(scan.shown[i - 1].value, scan.shown[i - 1].max) << "the walk ended below its maximum";
            }
        }
    }
}
