// An exFAT volume (mkfs.exfat, filled through exfat-fuse by
// tests/fixtures/make_exfat_images.sh) with a bad sector inside a
// sub-folder's entries, located with sleuthkit's istat: the quick scan lists
// the folder flagged as partly unreadable, keeps the entries it could read
// and counts the folder; scanprobe prints the flag. A bad sector in the root
// folder's cluster flags the result root. A FAT folder left under a later
// exFAT volume (mkfs.fat, mtools, mkfs.exfat) is read before the deep scan
// lists it, so a bad sector among its entries flags it.
#include "engines/exfat/tests/exfat_test_support.h"

#include "core/byte_order.h"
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

// A quick scan (or with `deep`, a deep scan) of `image` with `bad` sectors
// failing.
exfattest::RecordingSink scanWithBadSectors(const QString& image, const std::vector<std::uint64_t>& bad, bool deep = false)
{
    exfattest::ImageVolumes volumes;
    test_support::installFailingSource();
    failingReads() = {};
    for (std::uint64_t s : bad)
        failingReads().failSectors(s);
    ScanState& scan = GlobalAppInstance().scan;
    scan.StopRequested = 0;
    scan.RecoverAllTypes = 1;
    CexFAT engine;
    volumes.attach(engine, image);
    exfattest::RecordingSink sink;
    engine.setSink(&sink);
    engine.setSwitchNoticeDelay(0);
    if (deep)
        engine.DeepScan();
    else
        engine.QuickScan();
    engine.setSink(nullptr);
    failingReads() = {};
    return sink;
}

} // namespace

TEST(ExFatUnreadable, FolderWithABadSectorIsFlaggedAndKeepsItsReadableEntries)
{
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    QTemporaryDir dir;
    QString image;
    exfattest::makeE8Image(dir, image);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QStringList live = QDir(dir.filePath(QStringLiteral("e8.live/many"))).entryList(QDir::Files);
    ASSERT_GT(live.size(), 8);

    // "many" holds more than one cluster of entries; a sector in its middle fails.
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, rootInode(image, QStringLiteral("many")));
    ASSERT_GE(sectors.size(), 4u);
    const std::uint64_t bad = sectors[sectors.size() / 2];

    const exfattest::RecordingSink sink = scanWithBadSectors(image, {bad});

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
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);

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

// The last sector of the root folder's first cluster (past its entries)
// cannot be read: the result root is flagged and counted, and nothing the
// undamaged volume lists is lost.
TEST(ExFatUnreadable, ABadSectorInTheRootFolderFlagsTheResultRoot)
{
    QTemporaryDir dir;
    QString image;
    exfattest::makeE8Image(dir, image);
    if (HasFatalFailure() || IsSkipped())
        return;
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray boot = f.read(512);
    const auto* b = reinterpret_cast<const std::uint8_t*>(boot.constData());
    const std::uint64_t heap = bytes::le32(b + 88);
    const std::uint64_t rootCluster = bytes::le32(b + 96);
    const std::uint64_t spc = 1ull << b[109];
    ASSERT_GE(spc, 2u);
    const std::uint64_t bad = heap + (rootCluster - 2) * spc + spc - 1;

    const exfattest::RecordingSink whole = scanWithBadSectors(image, {});
    EXPECT_EQ(whole.rootFlags, 0);
    const exfattest::RecordingSink damaged = scanWithBadSectors(image, {bad});
    EXPECT_EQ(damaged.rootFlags, kEntryPartlyUnreadable);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
    const auto listed = damaged.paths();
    for (const auto& [path, r] : whole.paths()) {
        const auto it = listed.find(path);
        ASSERT_NE(it, listed.end()) << path.toStdString();
        EXPECT_FALSE(it->second.flags & kEntryPartlyUnreadable) << path.toStdString();
    }
}

// A FAT16 tree under an exFAT volume: "top/sub" holds 40 notes, more than a
// sector of entries, and the sector after its first cannot be read. The deep
// scan lists "sub" under "FAT Folders", flagged and counted; the notes of its
// first sector are listed, the ones from the lost sector on are not; no other
// folder is flagged.
TEST(ExFatUnreadable, FatFolderUnderTheVolumeWithABadSectorIsFlaggedByTheDeepScan)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("fatover.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 << 20));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                          QStringLiteral("4"), image}, &out), 0) << out.constData();
    qputenv("MTOOLS_SKIP_CHECK", "1");
    const QStringList target{QStringLiteral("-i"), image};
    // A filler first, so that the folders lie beyond what mkfs.exfat writes.
    const QString filler = dir.filePath(QStringLiteral("filler.bin"));
    ASSERT_TRUE(testutil::writeFile(filler, QByteArray(6 << 20, 'f')));
    const QString note = dir.filePath(QStringLiteral("note.txt"));
    ASSERT_TRUE(testutil::writeFile(note, QByteArray("a note\n").repeated(100)));
    ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), target + QStringList{filler, QStringLiteral("::/FILLER.BIN")}, &out), 0);
    ASSERT_EQ(testutil::run(QStringLiteral("mmd"), target + QStringList{QStringLiteral("::/top"), QStringLiteral("::/top/sub")}, &out), 0)
        << out.constData();
    QStringList notes;
    for (int i = 0; i < 40; ++i)
        notes << QStringLiteral("::/top/sub/NOTE%1.TXT").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& n : notes)
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), target + QStringList{note, n}, &out), 0) << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();
    // "sub" starts with ".", ".." and the first notes.
    const QByteArray bytes = testutil::readFile(image);
    const qsizetype first = bytes.indexOf(QByteArray("NOTE00  TXT", 11));
    ASSERT_GT(first, 0);
    const std::uint64_t bad = static_cast<std::uint64_t>(first) / 512 + 1;

    const exfattest::RecordingSink sink = scanWithBadSectors(image, {bad}, true);

    int flagged = 0;
    int listedNotes = 0;
    bool subListed = false;
    for (const auto& [path, r] : sink.paths()) {
        const bool inFatFolders = path.startsWith(QLatin1String("FAT Folders/"));
        if (r.flags & kEntryPartlyUnreadable) {
            ++flagged;
            EXPECT_TRUE(inFatFolders && path.endsWith(QLatin1String("/sub"))) << path.toStdString();
        }
        subListed |= inFatFolders && path.endsWith(QLatin1String("/sub"));
        listedNotes += inFatFolders && path.contains(QLatin1String("/sub/NOTE"));
    }
    EXPECT_TRUE(subListed);
    EXPECT_EQ(flagged, 1);
    EXPECT_GT(listedNotes, 0);
    EXPECT_LT(listedNotes, 40);
    EXPECT_EQ(GlobalAppInstance().scan.PartlyUnreadableCount.load(), 1u);
}
