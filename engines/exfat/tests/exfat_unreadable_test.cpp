// An exFAT volume (mkfs.exfat, filled through exfat-fuse by
// tests/fixtures/make_exfat_images.sh) with a bad sector inside a
// sub-folder's entries, located with sleuthkit's istat: the quick scan lists
// the folder flagged as partly unreadable, keeps the entries it could read
// and counts the folder; scanprobe prints the flag.
#include "engines/exfat/tests/exfat_test_support.h"

#include "tests/support/failing_source.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using test_support::failingReads;

namespace {

// fls's inode number of a path in the root folder.
QString rootInode(const QString& image, const QString& name)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("fls"), {image}, &out), 0);
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.section(u'\t', 1) != name)
            continue;
        const QString head = line.section(u'\t', 0, 0);   // "d/d 396:"
        return head.section(u' ', -1).remove(u':');
    }
    return {};
}

} // namespace

TEST(ExFatUnreadable, FolderWithABadSectorIsFlaggedAndKeepsItsReadableEntries)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray made;
    const int rc = testutil::run(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_exfat_images.sh"),
                                 {dir.path(), QStringLiteral("e8"), QStringLiteral("8M"), QStringLiteral("-")}, &made);
    if (rc == 77 && !testutil::toolMissingIsFailure())
        GTEST_SKIP() << made.constData();
    ASSERT_EQ(rc, 0) << made.constData();
    const QString image = dir.filePath(QStringLiteral("e8.img"));
    const QStringList live = QDir(dir.filePath(QStringLiteral("e8.live/many"))).entryList(QDir::Files);
    ASSERT_GT(live.size(), 8);

    // "many" holds more than one cluster of entries; a sector in its middle fails.
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, rootInode(image, QStringLiteral("many")));
    ASSERT_GE(sectors.size(), 4u);
    const std::uint64_t bad = sectors[sectors.size() / 2];

    exfattest::ImageVolumes volumes;
    test_support::installFailingSource();
    failingReads() = {};
    failingReads().failSectors(bad);
    ScanState& scan = GlobalAppInstance().scan;
    scan.StopRequested = 0;
    scan.RecoverAllTypes = 1;
    CexFAT engine;
    volumes.attach(engine, image);
    exfattest::RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    engine.QuickScan();
    engine.setSink(nullptr);
    failingReads() = {};

    int flagged = 0;
    int kept = 0;
    bool otherKept = false;
    for (const auto& [path, r] : sink.paths()) {
        if (r.flags & kEntryPartlyUnreadable) {
            ++flagged;
            EXPECT_EQ(path, QStringLiteral("many"));
            EXPECT_TRUE(r.isFolder());
        }
        if (path.startsWith(QLatin1String("many/"))) {
            ++kept;
            EXPECT_TRUE(live.contains(path.mid(5))) << path.toStdString();
        }
        otherKept = otherKept || path == QLatin1String("top/nested/a.txt");
    }
    EXPECT_EQ(flagged, 1);
    // A 512-byte sector cuts at most two of these entry sets (17 slots each).
    EXPECT_GE(kept, live.size() - 2);
    EXPECT_LT(kept, live.size());
    EXPECT_TRUE(otherKept);
    EXPECT_EQ(scan.PartlyUnreadableCount.load(), 1u);

    // scanprobe, with the same sector failing, prints the flag as its last column.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--fail-sectors"), QString::number(bad), image}, &out),
              0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^D\t0\t\\d+\tmany\t1$"))).size(), 1) << out.constData();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^D\t0\t\\d+\ttop\t0$"))).size(), 1) << out.constData();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("\t1$"))).size(), 1) << out.constData();
}
