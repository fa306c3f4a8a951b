// scanprobe's lost-volume search mode on a disk image whose MBR is zeroed
// (lostpartition/tests/fixtures): the volumes found are those sfdisk placed,
// blkid recognises the same file system at each found start, and each found
// volume scanned with --node lists the files mtools, ntfscp and exfat-fuse
// put into it.
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

namespace {

// Runs the scanprobe program on disk images with no partition table and checks its search output
// against what other tools wrote or recognise. The shared image is made once per process by
// made(), and SetUp skips or fails each fixture test when that did not work. A test runs a search,
// turns the printed lines into Line values with parseNodes, then passes a found id back with
// --node to list that volume's files. The last test needs no shared image and builds its own FAT16
// disk.
struct Made {
    QString image;
    QStringList layout;        // "start count type"
    QStringList exfatFiles;    // "path size"; empty when exfat-fuse could not run
    bool skipped = false;
    QString failure;
};

// The static local runs the script on the first call and keeps the outcome, good or bad, so a
// failed script is not run again for each test.
const Made& made()
{
    static Made m = [] {
        Made out;
        // Static, so that the folder and the image in it last until the process ends; a plain
        // local would be deleted when the lambda returns, and the image with it.
        static QTemporaryDir dir;
        QByteArray log;
        const int rc = testutil::runFixtureScript(QStringLiteral(QDR_LOST_FIXTURES "/make_lost_images.sh"),
                                                  dir.path(), {}, &log);
        if (rc != 0) {
            // The exit code tells a skip from a real failure. layout stays empty, so even with an
            // empty log SetUp stops at its check for four lines.
            out.skipped = testutil::fixtureSkipped(rc);
            out.failure = QString::fromUtf8(log);
            return out;
        }
        out.image = QDir(dir.path()).filePath(QStringLiteral("lost.img"));
        const auto lines = [&](const char* name) {
            QStringList l = QString::fromUtf8(testutil::readFile(QDir(dir.path()).filePath(QLatin1String(name))))
                                .split(u'\n', Qt::SkipEmptyParts);
            return l;
        };
        out.layout = lines("lost.layout");
        out.exfatFiles = lines("exfat.files");
        return out;
    }();
    return m;
}

// The fields stand in the order of the columns scanprobe prints, because parseNodes fills them by
// position. start and count are in sectors of 512 bytes.
struct Line {
    int id = 0;
    int kind = 0;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    QString fsName;
    QString name;
};

std::vector<Line> parseNodes(const QByteArray& out)
{
    std::vector<Line> lines;
    for (const QString& l : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = l.split(u'\t');
        if (f.size() == 6)
            lines.push_back({f[0].toInt(), f[1].toInt(), f[2].toULongLong(), f[3].toULongLong(), f[4], f[5]});
        else
            ADD_FAILURE() << "unexpected line: " << l.toStdString();
    }
    return lines;
}

// googletest does not run a test's body after SetUp has skipped or failed an ASSERT, so the tests
// may use made() and its four layout lines without checking again.
class ScanprobeSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Made& m = made();
        if (m.skipped)
            GTEST_SKIP() << m.failure.toStdString();
        ASSERT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
        ASSERT_EQ(m.layout.size(), 4);
    }

    static QByteArray scanprobe(const QStringList& args, int expectRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), expectRc) << out.constData();
        return out;
    }

    // What blkid finds at a byte offset of the image (TYPE), independently.
    static QString blkidType(std::uint64_t sector)
    {
        QByteArray out;
        // -p makes blkid probe the image itself rather than use its cache, and -O takes bytes:
        // sector 2048 becomes 1048576. When blkid recognises nothing the result is empty and so
        // differs from each expected type.
        const int rc = testutil::run(QStringLiteral("blkid"),
                                     {QStringLiteral("-p"), QStringLiteral("-O"), QString::number(sector * 512),
                                      QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"),
                                      QStringLiteral("TYPE"), made().image},
                                     &out);
        return rc == 0 ? QString::fromUtf8(out).trimmed() : QString();
    }
};

TEST_F(ScanprobeSearch, ListsTheVolumesSfdiskMadeAsDiskAndImage)
{
    QDR_REQUIRE_TOOL("blkid");
    const Made& m = made();
    struct Expected {
        QString type;
        QString fsName;
        QString blkid;
    };
    // The array order is the order in which the nodes must come. Each volume needs three
    // spellings: the layout's type, scanprobe's name (EXTx for ext4) and blkid's.
    const Expected expected[] = {
        {"FAT32", "FAT32", "vfat"}, {"NTFS", "NTFS", "ntfs"}, {"ext4", "EXTx", "ext4"}, {"exFAT", "exFAT", "exfat"}};
    for (const bool image : {false, true}) {
        SCOPED_TRACE(image ? "--image" : "disk");
        QStringList args{QStringLiteral("--search")};
        if (image)
            args << QStringLiteral("--image");
        const std::vector<Line> nodes = parseNodes(scanprobe(args << m.image));
        ASSERT_EQ(nodes.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].type.toStdString());
            QStringList made;
            // The space before the type makes the match cover the whole last word. A type absent
            // from the layout leaves the list empty, and the size check stops the test before
            // made[0] is read.
            for (const QString& l : m.layout)
                if (l.endsWith(QLatin1Char(' ') + expected[i].type))
                    made = l.split(u' ');
            ASSERT_EQ(made.size(), 3);
            EXPECT_EQ(nodes[i].start, made[0].toULongLong());
            // At most the partition's size, as a file system may end before its partition does.
            EXPECT_LE(nodes[i].count, made[1].toULongLong());
            EXPECT_EQ(nodes[i].fsName, expected[i].fsName);
            EXPECT_EQ(nodes[i].name, QStringLiteral("Std Vol %1").arg(i + 1));
            EXPECT_EQ(nodes[i].kind, image ? 13 : 2);
            EXPECT_EQ(blkidType(nodes[i].start), expected[i].blkid);
        }
    }
}

// Each listing is a new scanprobe process that searches again, so the test works only if a volume
// keeps its id from run to run. The ids come from the search without --image and are also used
// with it, so both modes must number alike.
TEST_F(ScanprobeSearch, ScansEachFoundVolumeWhereItLies)
{
    const Made& m = made();
    const std::vector<Line> nodes = parseNodes(scanprobe({QStringLiteral("--search"), m.image}));
    ASSERT_EQ(nodes.size(), 4u);
    const auto listing = [&](const Line& node, bool image) {
        QStringList args{QStringLiteral("--search")};
        if (image)
            args << QStringLiteral("--image");
        return QString::fromUtf8(scanprobe(args << m.image << QStringLiteral("--node") << QString::number(node.id)))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList fat = listing(nodes[0], false);
    // The fields are the line type, 1 for a deleted file, the size in bytes, the path from the
    // volume's root and 1 for a partly unreadable file; so this is a live, readable file of 40
    // bytes.
    EXPECT_TRUE(fat.contains(QStringLiteral("F\t0\t40\tFATNOTE.TXT\t0"))) << fat.join(u'\n').toStdString();
    EXPECT_TRUE(fat.contains(QStringLiteral("F\t0\t70000\tDOCS/FATDATA.BIN\t0")));
    EXPECT_EQ(listing(nodes[0], true), fat);
    const QStringList ntfs = listing(nodes[1], false);
    EXPECT_TRUE(ntfs.contains(QStringLiteral("F\t0\t39\tntfsnote.txt\t0"))) << ntfs.join(u'\n').toStdString();
    const QStringList ext = listing(nodes[2], false);
    EXPECT_TRUE(ext.contains(QStringLiteral("F\t0\t39\textnote.txt\t0"))) << ext.join(u'\n').toStdString();
    EXPECT_TRUE(ext.contains(QStringLiteral("F\t0\t30000\tletters/extdata.bin\t0")));
    EXPECT_EQ(listing(nodes[2], true), ext);

    // The exFAT part comes last because a skip ends the test at once; the other three volumes have
    // been checked by then.
    if (m.exfatFiles.isEmpty()) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "exfat-fuse could not fill the exFAT volume";
        GTEST_SKIP() << "exfat-fuse could not fill the exFAT volume (needs root, /dev/fuse, a loop device)";
    }
    const QStringList exfat = listing(nodes[3], false);
    for (const QString& f : m.exfatFiles) {
        const QStringList parts = f.split(u' ');
        ASSERT_EQ(parts.size(), 2);
        EXPECT_TRUE(exfat.contains(QStringLiteral("F\t0\t%1\t%2\t0").arg(parts[1], parts[0])))
            << f.toStdString() << "\n" << exfat.join(u'\n').toStdString();
    }
}

// A node id that is not a found volume is refused.
TEST_F(ScanprobeSearch, RefusesUnknownNodes)
{
    const Made& m = made();
    scanprobe({QStringLiteral("--search"), m.image, QStringLiteral("--node"), QStringLiteral("4000")}, 1);
    scanprobe({QStringLiteral("--search"), QStringLiteral("--deep"), m.image, QStringLiteral("--node"),
               QStringLiteral("4000")},
              1);
}

// The deep search over the image with its boot sectors (and copies) zeroed:
// NTFS from its $MFT record, ext from its superblock, FAT32 from its folders,
// each where sfdisk put it; each found volume scanned with --node lists the
// files put into it, and the FAT deep scan reaches them through the folder
// clusters the search recorded.
TEST_F(ScanprobeSearch, TheDeepSearchFindsVolumesWithoutBootSectors)
{
    const Made& m = made();
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("noboot.img"));
    // The sectors are zeroed in a copy, because the other tests share m.image.
    ASSERT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), m.image, image}), 0);
    std::map<QString, std::pair<std::uint64_t, std::uint64_t>> layout;
    for (const QString& l : m.layout) {
        const QStringList f = l.split(u' ');
        layout[f[2]] = {f[0].toULongLong(), f[1].toULongLong()};
    }
    const auto [fatStart, fatCount] = layout["FAT32"];
    const auto [ntfsStart, ntfsCount] = layout["NTFS"];
    const auto [extStart, extCount] = layout["ext4"];
    const auto [exfatStart, exfatCount] = layout["exFAT"];
    {
        // ReadWrite keeps the existing bytes, where WriteOnly alone would empty the file. The
        // block ends before the searches so that f is closed and its writes are flushed.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Each pair is a boot sector and its copy: 6 sectors in for FAT32, the partition's last
        // sector for NTFS, 12 sectors in for exFAT. An NTFS partition at 1000 with 100 sectors has
        // its copy at 1099. ext4 is left alone, as the search finds it by its superblock.
        for (const std::uint64_t s :
             {fatStart, fatStart + 6, ntfsStart, ntfsStart + ntfsCount - 1, exfatStart, exfatStart + 12}) {
            ASSERT_TRUE(f.seek(static_cast<qint64>(s * 512)));
            ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
        }
    }
    for (const bool asImage : {false, true}) {
        SCOPED_TRACE(asImage ? "--image" : "disk");
        QStringList args{QStringLiteral("--search"), QStringLiteral("--deep")};
        if (asImage)
            args << QStringLiteral("--image");
        const std::vector<Line> nodes = parseNodes(scanprobe(QStringList(args) << image));
        // Three, not four: the exFAT volume, with both boot sectors zeroed, is not expected to be
        // found.
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[0].fsName, QStringLiteral("NTFS"));
        EXPECT_EQ(nodes[0].start, ntfsStart);
        EXPECT_EQ(nodes[0].name, QStringLiteral("Adv Vol 1"));
        EXPECT_EQ(nodes[1].fsName, QStringLiteral("EXTx"));
        EXPECT_EQ(nodes[1].start, extStart);
        EXPECT_EQ(nodes[1].count, extCount);
        EXPECT_EQ(nodes[1].name, QStringLiteral("Std Vol 2"));
        EXPECT_EQ(nodes[2].fsName, QStringLiteral("FAT32"));
        EXPECT_EQ(nodes[2].start, fatStart);
        EXPECT_LE(nodes[2].count, fatCount);
        EXPECT_EQ(nodes[2].name, QStringLiteral("Adv Vol 2"));
        for (const Line& n : nodes)
            EXPECT_EQ(n.kind, asImage ? 14 : 3);
        if (asImage)
            continue;
        EXPECT_EQ(blkidType(extStart), QStringLiteral("ext4"));

        // args already has a --deep for the search. What scan adds comes after the node id, so a
        // second --deep there asks for a deep scan of the volume.
        const auto listing = [&](const Line& node, const QStringList& scan = {}) {
            return QString::fromUtf8(scanprobe(QStringList(args)
                                               << image << QStringLiteral("--node") << QString::number(node.id)
                                               << scan))
                .split(u'\n', Qt::SkipEmptyParts);
        };
        const QStringList ntfs = listing(nodes[0]);
        EXPECT_TRUE(ntfs.contains(QStringLiteral("F\t0\t39\tntfsnote.txt\t0"))) << ntfs.join(u'\n').toStdString();
        const QStringList ext = listing(nodes[1]);
        EXPECT_TRUE(ext.contains(QStringLiteral("F\t0\t39\textnote.txt\t0"))) << ext.join(u'\n').toStdString();
        EXPECT_TRUE(ext.contains(QStringLiteral("F\t0\t30000\tletters/extdata.bin\t0")));
        const QStringList fat = listing(nodes[2]);
        EXPECT_TRUE(fat.contains(QStringLiteral("F\t0\t40\tFATNOTE.TXT\t0"))) << fat.join(u'\n').toStdString();
        EXPECT_TRUE(fat.contains(QStringLiteral("F\t0\t70000\tDOCS/FATDATA.BIN\t0")));
        EXPECT_TRUE(fat.contains(QStringLiteral("F\t0\t16\tNOTES/INNOTES.TXT\t0")));
        // The deep scan of the FAT32 volume walks the folder clusters the
        // search listed on the node (folders named by their clusters).
        const QStringList deepFat = listing(nodes[2], {QStringLiteral("--deep")});
        for (const char* file : {"FATDATA.BIN", "INPHOTOS.TXT", "INMUSIC.TXT", "INMAIL.TXT", "INNOTES.TXT"}) {
            bool seen = false;
            // The folder part is named by cluster and not known here, so only the two ends of the
            // line are compared. The slash makes the match cover the whole file name and requires
            // a folder; the 0 after F rules out entries marked deleted.
            for (const QString& l : deepFat)
                seen = seen || (l.startsWith(QLatin1String("F\t0\t")) && l.endsWith(QLatin1String("/") + QLatin1String(file) + QLatin1String("\t0")));
            EXPECT_TRUE(seen) << file << "\n" << deepFat.join(u'\n').toStdString();
        }
    }
}

// A FAT16 volume at sector 2048 whose partition table, boot sector and both
// FAT copies are zeroed: the deep search finds it from its folders, and the
// scan of the found volume lists the files of every folder the search
// recorded, each once, the deleted one as deleted, and reads each back as
// mtools wrote it. Without a FAT the folder clusters the search met are all
// that lead to most of the volume.
TEST(ScanprobeSearchFat, TheScanOfAFoundVolumeWithoutAFatListsTheRecordedFolders)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QTemporaryDir dir;
    const QString volume = dir.filePath(QStringLiteral("volume.img"));
    // -C creates the file with 40960 blocks of 1024 bytes, 40 MiB. At 4 sectors, or 2048 bytes, a
    // cluster, that gives just under 20480 clusters, within FAT16's range.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                         QStringLiteral("4"), QStringLiteral("-C"), volume,
                                                         QStringLiteral("40960")}),
              0);
    const auto mtools = [&](const QString& command, const QStringList& args) {
        return testutil::run(command, QStringList{QStringLiteral("-i"), volume} << args);
    };
    struct Made {
        QString name;
        QByteArray bytes;
        bool deleted = false;
    };
    std::vector<Made> files;
    for (const char* folder : {"A", "B", "C", "D", "E"}) {
        ASSERT_EQ(mtools(QStringLiteral("mmd"), {QStringLiteral("::/%1").arg(QLatin1String(folder))}), 0);
        for (int i = 1; i <= 3; ++i) {
            // n counts over all folders, so each of the 15 files has its own size: 1000 bytes for
            // n = 0, 10800 for n = 14. The names repeat in each folder, so the size is what tells
            // two files called FILE1.BIN apart later.
            const int n = static_cast<int>(files.size());
            QByteArray bytes(1000 + 700 * n, '\0');
            // Adding n * 7 makes each file start with a different byte, from 0 to 98, so that data
            // from the wrong file does not compare equal.
            for (int b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<char>((b * 31 + n * 7) & 0xFF);
            const QString local = dir.filePath(QStringLiteral("f%1.bin").arg(n));
            ASSERT_TRUE(testutil::writeFile(local, bytes));
            const QString name = QStringLiteral("FILE%1.BIN").arg(i);
            ASSERT_EQ(mtools(QStringLiteral("mcopy"), {local, QStringLiteral("::/%1/%2").arg(QLatin1String(folder), name)}), 0);
            files.push_back({name, bytes});
        }
    }
    ASSERT_EQ(mtools(QStringLiteral("mdel"), {QStringLiteral("::/C/FILE2.BIN")}), 0);
    // Folder C is the third and FILE2 its second file: 2 * 3 + 1 = 7, a file of 1000 + 700 * 7 =
    // 5900 bytes.
    files[7].deleted = true;
    files[7].name = QStringLiteral("XILE2.BIN");   // deleted short names show "X" for the marker

    // The volume at sector 2048 of a disk with nothing else; its boot
    // sector and both FATs zeroed.
    const QByteArray boot = testutil::readFile(volume).left(512);
    ASSERT_EQ(boot.size(), 512);
    const auto u16 = [&](int o) { return static_cast<std::uint8_t>(boot[o]) | (static_cast<std::uint8_t>(boot[o + 1]) << 8); };
    const qint64 reserved = u16(14), fats = static_cast<std::uint8_t>(boot[16]), perFat = u16(22);
    QByteArray bytes = testutil::readFile(volume);
    bytes.replace(0, 512, QByteArray(512, '\0'));
    // The FATs follow the reserved sectors. With 4 reserved sectors and 2 FATs of 80 sectors,
    // 81920 bytes from offset 2048 are replaced. The new bytes have the same length, so the
    // folders and files behind them do not move.
    bytes.replace(static_cast<int>(reserved * 512), static_cast<int>(fats * perFat * 512),
                  QByteArray(static_cast<int>(fats * perFat * 512), '\0'));
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(50ll << 20));
        ASSERT_TRUE(f.seek(2048 * 512));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    const auto scanprobe = [](const QStringList& args) {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), 0) << out.constData();
        return out;
    };
    const QStringList search{QStringLiteral("--search"), QStringLiteral("--deep"), image};
    const std::vector<Line> nodes = parseNodes(scanprobe(search));
    ASSERT_FALSE(nodes.empty());
    for (const Line& node : nodes) {
        SCOPED_TRACE(node.start);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(node.id));
        const QStringList lines =
            QString::fromUtf8(scanprobe(QStringList(search) << QStringLiteral("--node") << QString::number(node.id)
                                                            << QStringLiteral("--extract") << out))
                .split(u'\n', Qt::SkipEmptyParts);
        std::vector<int> seen(files.size(), 0);
        for (const QString& l : lines) {
            const QStringList f = l.split(u'\t');
            if (f.size() != 5 || f[0] != QLatin1String("F"))
                continue;
            const QByteArray data = testutil::readFile(QDir(out).filePath(f[3]));
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (f[3].section(u'/', -1) != files[i].name || f[2].toLongLong() != files[i].bytes.size())
                    continue;
                ++seen[i];
                EXPECT_EQ(data, files[i].bytes) << f[3].toStdString();
                if (files[i].deleted) {
                    EXPECT_EQ(f[1], QLatin1String("1")) << f[3].toStdString();
                }
            }
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            // 0 means the file was missed and 2 that it was listed twice, for instance under two
            // folders.
            EXPECT_EQ(seen[i], 1) << files[i].name.toStdString() << " of " << files[i].bytes.size() << " bytes\n"
                                  << lines.join(u'\n').toStdString();
        }
    }
}

} // namespace
