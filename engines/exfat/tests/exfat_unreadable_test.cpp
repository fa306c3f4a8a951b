// An exFAT volume (mkfs.exfat, filled through exfat-fuse by
// tests/fixtures/make_exfat_images.sh) with a bad sector inside a
// sub-folder's entries, located with sleuthkit's istat: the quick scan lists
// the folder flagged as partly unreadable, keeps the entries it could read
// and counts the folder; scanprobe prints the flag. A bad sector in the root
// folder's cluster flags the result root. A FAT folder left under a later
// exFAT volume (mkfs.fat, mtools, mkfs.exfat) is read before the deep scan
// lists it, so a bad sector among its entries flags it. Then a table of one
// bad sector per kind of metadata and of cut sources, quick and deep, and the
// deep scan of the healthy volume listing each entry once.
#include "engines/exfat/tests/exfat_damage_support.h"

#include "core/byte_order.h"
#include "core/unreadable_ranges.h"
#include "tests/support/failing_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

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

exfattest::RecordingSink scanWithBadSectors(const QString& image, const std::vector<std::uint64_t>& bad, bool deep = false)
{
    exfattest::RecordingSink sink = exfattest::BadSectorScan(image, bad, deep).sink;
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

namespace {

// The first cluster of the root folder's entry of `type` (0x81 bitmap,
// 0x82 up-case table) in the exFAT image bytes `image`.
std::uint64_t rootEntryCluster(const QByteArray& image, std::uint8_t type)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(image.constData());
    const std::uint64_t spc = 1ull << b[109];
    const std::uint64_t root = (bytes::le32(b + 88) + (bytes::le32(b + 96) - 2) * spc) * 512;
    for (std::uint64_t at = root; at < root + spc * 512; at += 32)
        if (b[at] == type)
            return bytes::le32(b + at + 20);
    return 0;
}

} // namespace

// The healthy volume: the deep scan lists what the quick scan lists, each
// entry once, none of its folders a second time under "Lost Folders".
TEST(ExFatUnreadable, DeepScanOfAHealthyVolumeListsEachEntryOnce)
{
    QTemporaryDir dir;
    QString image;
    exfattest::makeE8Image(dir, image);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString live = dir.filePath(QStringLiteral("e8.live"));
    const exfattest::DamagedScan quick = exfattest::scanDamaged(image, live, {}, false);
    const exfattest::DamagedScan deep = exfattest::scanDamaged(image, live, {}, true);
    EXPECT_EQ(quick.affected, 0);
    EXPECT_EQ(deep.affected, 0);
    for (const auto& [path, r] : deep.paths)
        EXPECT_FALSE(path.startsWith(QLatin1String("Lost Folders"))) << path.toStdString();
    EXPECT_GT(deep.intact, 20);
    EXPECT_TRUE(deep.ranges.empty());
    QStringList quickPaths;
    QStringList deepPaths;
    for (const auto& [path, r] : quick.paths)
        quickPaths << path;
    for (const auto& [path, r] : deep.paths)
        deepPaths << path;
    EXPECT_EQ(deepPaths.join(u'\n').toStdString(), quickPaths.join(u'\n').toStdString());
}

// One unreadable sector of each kind of metadata, and the source cut short
// at a few places, quick and deep: what lies outside the loss is listed and
// read back byte-identical, what lies inside it is flagged (itself or its
// folder), and the loss is among the unreadable ranges (a cut as one range
// to the volume's end). A cut before the root folder's cluster lists nothing
// but the root, flagged.
TEST(ExFatUnreadable, OneBadSectorOrACutCostsOnlyWhatItHolds)
{
    QTemporaryDir dir;
    QString image;
    exfattest::makeE8Image(dir, image);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString live = dir.filePath(QStringLiteral("e8.live"));
    const QByteArray bytes = testutil::readFile(image);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint64_t volumeSectors = bytes::le64(b + 72);
    const std::uint64_t fatOffset = bytes::le32(b + 80);
    const std::uint64_t heap = bytes::le32(b + 88);
    const std::uint64_t rootCluster = bytes::le32(b + 96);
    const std::uint64_t spc = 1ull << b[109];
    const auto clusterSector = [&](std::uint64_t c) { return heap + (c - 2) * spc; };
    std::uint64_t fragmented = 0;
    std::uint64_t many = 0;
    {
        exfattest::ImageVolumes volumes;
        GlobalAppInstance().scan.RecoverAllTypes = 1;
        CexFAT engine;
        volumes.attach(engine, image);
        const auto listed = exfattest::quickScan(engine);
        ASSERT_TRUE(listed.contains(QStringLiteral("fragmented.bin")));
        ASSERT_TRUE(listed.contains(QStringLiteral("many")));
        fragmented = listed.at(QStringLiteral("fragmented.bin")).record.startLocation;
        many = listed.at(QStringLiteral("many")).record.startLocation;
    }
    const std::uint64_t bitmap = rootEntryCluster(bytes, 0x81);
    const std::uint64_t upcase = rootEntryCluster(bytes, 0x82);
    ASSERT_GE(bitmap, 2u);
    ASSERT_GE(upcase, 2u);

    // "many" holds 16 files; the root's first entry sector holds its entry
    // set and those of a few files, so that the quick scan loses "many"
    // whole and the deep scan finds its first cluster of entries.
    struct Row {
        const char* what;
        std::vector<std::uint64_t> bad;
        std::uint64_t cutAt;          // the source's sectors when cut, else 0
        int mostAffected[2];          // live files the loss may cost: quick, deep
        bool readByQuickScan = true;  // the quick scan reads the sector
        bool rootLost = false;        // the root folder's entries are lost: the root is flagged
        bool manyEntryLost = false;   // "many"'s own entry is lost: the deep scan lists it under "Lost Folders"
    };
    const std::vector<Row> rows = {
        {"main boot sector (the backup serves)", {0}, 0, {0, 0}},
        {"FAT sector of the fragmented file's chain", {fatOffset + fragmented * 4 / 512}, 0, {1, 1}},
        {"allocation bitmap", {clusterSector(bitmap)}, 0, {0, 0}, false},
        {"up-case table", {clusterSector(upcase)}, 0, {0, 0}, false},
        {"root folder's first entry sector", {clusterSector(rootCluster)}, 0, {24, 12}, true, false, true},
        {"sub-folder entry sector", {clusterSector(many) + 1}, 0, {2, 2}},
        {"cut inside the fragmented file's first cluster", {}, clusterSector(fragmented) + 4, {40, 40}},
        {"cut in the last quarter", {}, volumeSectors * 3 / 4, {40, 40}},
        {"cut in the middle", {}, volumeSectors / 2, {40, 40}},
        {"cut before the root folder's cluster", {}, clusterSector(rootCluster), {40, 40}, true, true},
    };
    for (const Row& row : rows) {
        QString source = image;
        if (row.cutAt != 0) {
            source = dir.filePath(QStringLiteral("cut.img"));
            QFile::remove(source);
            ASSERT_TRUE(QFile::copy(image, source));
            ASSERT_TRUE(QFile(source).resize(static_cast<qint64>(row.cutAt * 512)));
        }
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (deep ? ", deep" : ", quick"));
            const exfattest::DamagedScan scan = exfattest::scanDamaged(source, live, row.bad, deep);
            EXPECT_LE(scan.affected, row.mostAffected[deep]);
            if (row.rootLost) {
                EXPECT_EQ(scan.rootFlags, kEntryPartlyUnreadable);
            } else {
                EXPECT_GT(scan.intact, 0);
            }
            // Found by its clusters alone, "many" is read as far as they say:
            // its entries past its first cluster are missing, and it is flagged.
            if (deep && row.manyEntryLost) {
                const auto lost = scan.paths.find(QStringLiteral("Lost Folders/Folder %1").arg(many));
                ASSERT_NE(lost, scan.paths.end());
                EXPECT_TRUE(lost->second.flags & kEntryPartlyUnreadable);
            }
            for (std::uint64_t s : row.bad) {
                if (!deep && !row.readByQuickScan)
                    continue;
                EXPECT_TRUE(std::any_of(scan.ranges.begin(), scan.ranges.end(),
                                        [s](const UnreadableRange& r) { return r.start <= s && s < r.end(); }))
                    << "sector " << s;
            }
            if (row.cutAt != 0) {
                EXPECT_TRUE(std::any_of(scan.ranges.begin(), scan.ranges.end(), [&](const UnreadableRange& r) {
                    return r.start == row.cutAt && r.end() == volumeSectors;
                }));
            }
        }
    }
}
