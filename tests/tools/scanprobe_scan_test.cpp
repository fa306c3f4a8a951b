// scanprobe's scan mode on NTFS volumes: the printed entries and the files
// it extracts through the engine.
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs the scanprobe program on volume images and checks what it prints, the files it writes and
// its exit code. Each test builds an image in its own temporary folder, either by unpacking a
// stored NTFS fixture or by formatting an empty file, then runs the program and compares the
// tab-separated lines with a fixed list, a manifest or the output of fls. An entry line has five
// fields: F or D, a deleted mark of 0 or 1, the size, the path and a last field. The helpers strip
// the program's own messages, so tests that need those run it directly. Sorting comes before
// whole-list comparisons, so the order of the entries does not matter.
class ScanprobeScan : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // A wrong exit code is recorded with the whole output but does not stop the test, so callers
    // still get the lines and can check them. Calling it just for the exit code, with the result
    // dropped, is enough to test a refusal.
    QStringList probe(const QStringList& args, int expectedRc = 0)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), expectedRc) << out.constData();
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Messages arrive in the same captured output as the entries and are told apart by this
        // prefix. A test that wants to read a message has to call testutil::run itself.
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("scanprobe:")); });
        return lines;
    }
    // The listing without the file system's own files ($MFT, $Extend, ...).
    QStringList userEntries(const QStringList& args)
    {
        QStringList lines = probe(args);
        // Field 3, counted from 0, is the path. Testing its first character also drops what lies
        // below a system folder, such as a path under $Extend, but a user file in the root whose
        // name begins with $ would go too.
        lines.removeIf([](const QString& l) { return l.section(QLatin1Char('\t'), 3, 3).startsWith(QLatin1Char('$')); });
        return lines;
    }
    // An empty FAT volume of `mib` MiB made by mkfs.fat; empty when it fails.
    QString fatVolume(const QString& name, int mib, int fatBits, int sectorsPerCluster)
    {
        const QString image = dir.filePath(name);
        QFile f(image);
        // The size is widened before the shift, so volumes of 2048 MiB and more do not overflow an
        // int. For 64 MiB it gives 67108864 bytes.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(mib) << 20))
            return {};
        f.close();
        QByteArray log;
        const int rc = testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QString::number(fatBits),
                                                                 QStringLiteral("-s"), QString::number(sectorsPerCluster),
                                                                 image},
                                     &log);
        // A failed format is recorded here, but the test runs on; callers must check for an empty
        // path before they use the image. A file that cannot be opened or resized returns an empty
        // path without a recorded failure, so that check is then the one that reports it.
        EXPECT_EQ(rc, 0) << log.constData();
        return rc == 0 ? image : QString();
    }
    // The fixture is stored in the format of qCompress and is unpacked afresh for each caller, so
    // a test may change its copy without touching the stored one.
    QString packedVolume()
    {
        const QString image = dir.filePath(QStringLiteral("packed.img"));
        testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.img.qz"))));
        return image;
    }
};

} // namespace

TEST_F(ScanprobeScan, PrintsEveryEntryWithItsPath)
{
    QStringList lines = userEntries({packedVolume()});
    lines.sort();
    // Files carry their full length, also the sparse and compressed ones, and folders carry size
    // 0. The second field is 0 throughout, as nothing in this image is deleted.
    QStringList expected = {
        QStringLiteral("F\t0\t400000\tsparse.bin\t0"),
        QStringLiteral("D\t0\t0\tpacked\t0"),
        QStringLiteral("F\t0\t150000\tpacked/text.bin\t0"),
        QStringLiteral("F\t0\t206608\tpacked/mixed.bin\t0"),
        QStringLiteral("F\t0\t20000\tpacked/rand.bin\t0"),
        QStringLiteral("D\t0\t0\tpacked/dir\t0"),
        QStringLiteral("F\t0\t38\tpacked/dir/nested.txt\t0"),
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
}

TEST_F(ScanprobeScan, ExtractsFilesThroughTheEngine)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    // The listing is dropped, but probe still checks for exit code 0. The output folder does not
    // exist yet at this point.
    probe({QStringLiteral("--extract"), out, packedVolume()});
    const QString manifest =
        QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.manifest")));
    int files = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A manifest line is path, size and SHA-256 with single spaces between them. Splitting at
        // every space works as long as no path in this manifest contains one.
        const QStringList f = line.split(QLatin1Char(' '));
        const QByteArray data = testutil::readFile(QDir(out).filePath(f[0]));
        EXPECT_EQ(data.size(), f[1].toLongLong()) << f[0].toStdString();
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), f[2].toLatin1());
        ++files;
    }
    // Without this count an empty or unreadable manifest would skip the loop and let the test
    // pass.
    EXPECT_EQ(files, 5);
}

// A destination that fills up: every file that did not fit is named, none of
// them is left behind (also not one whose bytes all went into the write
// buffer and failed only when it was flushed on its close), and what is
// left is whole. On a small tmpfs with room for some of the files, and on
// one filled up before the extraction.
TEST_F(ScanprobeScan, AFullDestinationLeavesOnlyWholeFilesAndFails)
{
    QDR_REQUIRE_MOUNTS();
    struct Manifested {
        QString path;
        QByteArray sha256;
    };
    std::vector<Manifested> manifest;
    for (const QString& line :
         QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/compressed_sparse.manifest")))
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        manifest.push_back({f[0], f[2].toLatin1()});
    }
    // The case table below relies on this number: with the volume filled first, all five files
    // have to be missing.
    ASSERT_EQ(manifest.size(), 5u);
    const QString image = packedVolume();
    // The files add up to 776646 bytes by the sizes listed in the first test, against 262144 on
    // the tmpfs. Even without the 400000 bytes of sparse.bin, 376646 remain, so at least one file
    // cannot fit. How many fit depends on the order of extraction, hence a lower bound and no
    // exact count.
    const struct Case {
        const char* name;
        bool filledFirst;
        int leastMissing;
    } cases[] = {{"room for some files", false, 1}, {"filled before", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::Mount small(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=256k"), QStringLiteral("tmpfs")},
                              dir.filePath(QStringLiteral("small-%1").arg(c.filledFirst)));
        ASSERT_TRUE(small.ok()) << small.output().constData();
        const QString out = small.path() + QStringLiteral("/out");
        // The folders are made before the filler takes the space, so the extraction need not
        // create them on a full volume and what fails is the writing of the files.
        for (const Manifested& m : manifest)
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(out).filePath(m.path)).absolutePath()));
        if (c.filledFirst) {
            QFile filler(small.path() + QStringLiteral("/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // QFile buffers its writes, so a write alone can report success after the space has
            // run out. Flushing each block brings the error out at once and ends the loop when the
            // volume is full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        QByteArray log;
        // Run directly and not through probe, which would remove the "write failed" messages
        // looked for below. Files that could not be written make the exit code 1.
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--extract"), out, image}, &log), 1)
            << log.constData();
        // Every listed file is there whole, or named as not written and gone.
        int missing = 0;
        for (const QString& line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Messages, folders and the empty piece after the last line break are skipped here.
            if (f.size() != 5 || f[0] != QLatin1String("F"))
                continue;
            SCOPED_TRACE(f[3].toStdString());
            const QString target = QDir(out).filePath(f[3]);
            if (!QFileInfo::exists(target)) {
                ++missing;
                // A missing file is accepted only if the program named it, so a file lost silently
                // fails the test.
                EXPECT_TRUE(log.contains("scanprobe: " + f[3].toUtf8() + ": write failed")) << log.constData();
                continue;
            }
            const QByteArray data = testutil::readFile(target);
            EXPECT_EQ(data.size(), f[2].toLongLong());
            // A listed file without a manifest entry passes through this loop unchecked, so for it
            // the size comparison above is the whole test.
            for (const Manifested& m : manifest)
                if (m.path == f[3]) {
                    EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), m.sha256);
                }
        }
        EXPECT_GE(missing, c.leastMissing);
    }
}

TEST_F(ScanprobeScan, ListsWhatFlsListsOnAFreshVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("fls");
    const QString image = dir.filePath(QStringLiteral("fresh.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(16 * 1024 * 1024);
    f.close();
    // -F lets mkntfs work on a plain file instead of a block device, -Q skips zeroing the clusters
    // and -q keeps it quiet.
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}), 0);
    const QString src = dir.filePath(QStringLiteral("src"));
    // Both files on the volume are copies of this one, which is why the expected lines below can
    // use 12345 as a fixed size.
    testutil::writeFile(src, QByteArray(12345, 'n'));
    // The name with a space checks that paths are carried through whole.
    for (const char* name : {"one.txt", "two words.bin"})
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, QString::fromLatin1(name)}), 0);
    const QStringList lines = userEntries({image});
    QByteArray fls;
    // -r descends into folders and -p prints full paths, which matches the way scanprobe prints
    // its entries.
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &fls), 0);
    QStringList expected;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char('\t'), 1);
        // fls prints no size here, so it is filled in from the source file. Each remaining line is
        // taken as a live file, which holds because the test creates no folders and deletes
        // nothing.
        if (!path.startsWith(QLatin1Char('$')))
            expected << QStringLiteral("F\t0\t12345\t") + path + QStringLiteral("\t0");
    }
    QStringList sorted = lines;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
}

// A folder tree with deleted files and folders (engines/ntfs/tests/fixtures/
// make_tree_image.sh): the quick scan lists what fls lists, live and deleted,
// leaving out the file system's own files, and reads every live file back
// as it was written.
TEST_F(ScanprobeScan, TreeWithDeletedEntriesMatchesFlsAndReadsBack)
{
    QDR_REQUIRE_TOOL("fls");
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    const QString out = dir.filePath(QStringLiteral("out"));
    QStringList ours;
    for (const QString& line : probe({QStringLiteral("--extract"), out, image})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        // The size is left out of the comparison because this form of fls output has none. What
        // remains is type, deleted mark and path, such as "F 1 Docs/a.bin".
        if (!f[3].startsWith(QLatin1Char('$')))
            ours << f[0] + QLatin1Char(' ') + f[1] + QLatin1Char(' ') + f[3];
    }
    QByteArray fls;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}, &fls), 0);
    QStringList expected;
    for (const QString& line : QString::fromUtf8(fls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "d/d 64-144-2:<tab>path" or "-/r * 89-128-2:<tab>path" for a deleted entry.
        const QString head = line.section(QLatin1Char('\t'), 0, 0);
        const QString path = line.section(QLatin1Char('\t'), 1);
        if (path.startsWith(QLatin1Char('$')))
            continue;
        // The letter after the slash is used because the one before it can be "-" for a deleted
        // entry. "-/r * 89-128-2:" gives "-/r", which ends in r, so it becomes F, and the " * "
        // makes the mark 1.
        const bool folder = head.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1Char('d'));
        const bool deleted = head.contains(QLatin1String(" * "));
        // The path is put in last, so a percent sign with a digit in a file name cannot be taken
        // for a placeholder by a later arg call.
        expected << QStringLiteral("%1 %2 %3").arg(QLatin1Char(folder ? 'D' : 'F')).arg(deleted ? 1 : 0).arg(path);
    }
    ours.sort();
    expected.sort();
    // The sorted lists keep duplicates, so an entry listed twice fails just as a missing one does.
    EXPECT_EQ(ours, expected);
    // Two lists without deleted entries could agree as well. These minimums make sure that the
    // image really exercises deleted files and folders.
    EXPECT_GT(ours.filter(QRegularExpression(QStringLiteral("^F 1 "))).size(), 20);
    EXPECT_GT(ours.filter(QRegularExpression(QStringLiteral("^D 1 "))).size(), 0);

    const QString manifest = QString::fromUtf8(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.manifest")));
    int files = 0;
    for (const QString& line : manifest.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Fields are counted from the right, so paths may contain spaces. "Docs/a b.txt 700 HASH"
        // gives the path "Docs/a b.txt" from field -3 backwards, then 700 at -2 and the hash at
        // -1.
        const QString path = line.section(QLatin1Char(' '), 0, -3);
        const QByteArray data = testutil::readFile(QDir(out).filePath(path));
        EXPECT_EQ(data.size(), line.section(QLatin1Char(' '), -2, -2).toLongLong()) << path.toStdString();
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(),
                  line.section(QLatin1Char(' '), -1).toLatin1())
            << path.toStdString();
        ++files;
    }
    EXPECT_GT(files, 300);
}

// With Photos chosen only pictures are listed, each under its folders.
TEST_F(ScanprobeScan, PhotosCategoryListsPicturesOnly)
{
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    int pictures = 0;
    for (const QString& line : probe({QStringLiteral("--category"), QStringLiteral("photos"), image})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5);
        // Folders may still be listed with a category chosen, so only the file lines are held to
        // the picture endings.
        if (f[0] == QLatin1String("D"))
            continue;
        EXPECT_TRUE(f[3].endsWith(QLatin1String(".jpg")) || f[3].endsWith(QLatin1String(".png"))) << line.toStdString();
        // A path without a slash is accepted only if the name begins with "root". A picture from a
        // subfolder that lost its folders in the listing would fail here.
        EXPECT_TRUE(f[3].contains(QLatin1Char('/')) || f[3].startsWith(QLatin1String("root"))) << line.toStdString();
        ++pictures;
    }
    // Guards against an empty listing, for which none of the checks in the loop would run.
    EXPECT_GT(pictures, 100);
}

// The NTFS deep scan through scanprobe: deleted files listed at their paths
// with the deleted mark, and a picture in a free cluster carved under "Raw
// Data" with its size. (Extraction is not asked for: the deep scan lists the
// records it meets in $MFTMirr a second time, under the same names.)
TEST_F(ScanprobeScan, NtfsDeepScanListsDeletedFilesAndCarvedPictures)
{
    QDR_REQUIRE_TOOL("convert");
    const QString image = dir.filePath(QStringLiteral("tree.img"));
    testutil::writeFile(image, qUncompress(testutil::readFile(QStringLiteral(QDR_NTFS_FIXTURES "/tree.img.qz"))));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                         QStringLiteral("gradient:green-white"), png}),
              0);
    const QByteArray picture = testutil::readFile(png);
    // The volume's last 4 KiB cluster before its backup boot sector is free.
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 8192 bytes from the end skips the last 4 KiB, which hold the backup boot sector, and
        // lands on the start of the cluster before. The picture has to fit into 4096 bytes, or it
        // would run on into that last part.
        ASSERT_TRUE(f.seek(f.size() - 8192));
        ASSERT_EQ(f.write(picture), picture.size());
    }
    const QStringList lines =
        probe({QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), image});
    // The pattern is anchored at both ends and leaves just the size open, so the file must appear
    // exactly once, marked deleted and at its full path.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t1\t\\d+\tDocs/sub0/deep1/file22\\.bin\t0$"))).size(), 1);
    const QStringList carved = lines.filter(QRegularExpression(QStringLiteral("^F\t0\t\\d+\tRaw Data/PNG/")));
    ASSERT_EQ(carved.size(), 1);
    // Equal sizes show that the carver found the picture's real end and did not take in the rest
    // of the cluster.
    EXPECT_EQ(carved.front().section(QLatin1Char('\t'), 2, 2).toLongLong(), picture.size());
}

// The deep scan of a FAT32 volume image given as a plain volume: the FAT
// engine derives the volume's layout from its folders and lists its files
// under their folders (a plain volume is no floppy drive, whose layout
// would be taken as given).
TEST_F(ScanprobeScan, DeepScanOfAPlainFat32VolumeListsItsFolders)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mmd");
    // 64 MiB is 131072 sectors of 512 bytes. With one sector per cluster that leaves well over the
    // 65525 clusters a FAT32 volume needs; two sectors per cluster would give fewer than that once
    // the reserved sectors and the tables are taken off.
    const QString image = fatVolume(QStringLiteral("fat32.img"), 64, 32, 1);
    ASSERT_FALSE(image.isEmpty());
    QByteArray log;
    // The sizes all differ, so a listed line with the wrong size for its name cannot match another
    // file's.
    const struct {
        const char* folder;
        const char* name;
        int bytes;
    } files[] = {{"DOCS", "LETTER.TXT", 3000}, {"DOCS", "NOTES.TXT", 700}, {"MUSIC", "SONG.BIN", 20000}};
    // The "::" prefix means the root of the image given with -i. Both folders must exist before
    // mcopy puts files into them.
    for (const char* folder : {"DOCS", "MUSIC"})
        ASSERT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QStringLiteral("::") + QLatin1String(folder)},
                                &log),
                  0)
            << log.constData();
    for (const auto& f : files) {
        const QString local = dir.filePath(QLatin1String(f.name));
        QByteArray data(f.bytes, '\0');
        // The letters run through the whole alphabet, since 7 and 26 share no factor, and the
        // file's size shifts the start: 3000 bytes begin with 'k', 700 with 'y' and 20000 with
        // 'g'. No two files have the same content.
        for (int i = 0; i < f.bytes; ++i)
            data[i] = static_cast<char>('a' + (i * 7 + f.bytes) % 26);
        ASSERT_TRUE(testutil::writeFile(local, data));
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"),
                                {QStringLiteral("-i"), image, local,
                                 QStringLiteral("::%1/%2").arg(QLatin1String(f.folder), QLatin1String(f.name))},
                                &log),
                  0)
            << log.constData();
    }
    const QStringList lines =
        probe({QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), image});
    for (const auto& f : files) {
        const QString line = QStringLiteral("F\t0\t%1\t%2/%3\t0").arg(f.bytes).arg(QLatin1String(f.folder), QLatin1String(f.name));
        EXPECT_EQ(lines.count(line), 1) << line.toStdString() << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// A picture inside a carved archive is listed as a file of its own, but its
// bytes count once in the scan's found bytes (the "Data Recoverable"
// figure); a carved file apart from the archive counts whole.
TEST_F(ScanprobeScan, CarvedFileInsideAnotherCountsOnceInTheFoundBytes)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("zip");
    // Eight sectors make clusters of 4096 bytes, the unit used for the padding and offsets below.
    // 32 MiB then holds about 8000 clusters, which is within the range of FAT16.
    const QString image = fatVolume(QStringLiteral("card.img"), 32, 16, 8);
    ASSERT_FALSE(image.isEmpty());
    QByteArray log;
    const QString jpg = dir.filePath(QStringLiteral("pic.jpg"));
    const QString png = dir.filePath(QStringLiteral("apart.png"));
    // The fixed seed makes the random picture repeatable.
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("320x240"),
                                                        QStringLiteral("-seed"), QStringLiteral("7"),
                                                        QStringLiteral("plasma:fractal"), jpg}, &log),
              0)
        << log.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                        QStringLiteral("gradient:green-white"), png}, &log),
              0)
        << log.constData();
    const QByteArray picture = testutil::readFile(jpg);
    const QByteArray apart = testutil::readFile(png);
    // A stored archive whose first member pads the picture's data to a
    // cluster boundary inside it: local headers of 30 bytes plus the names.
    const qsizetype pad = 4096 - (30 + 9 + 30 + 7) % 4096;
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("first.txt")), QByteArray(pad, 'p')));
    QByteArray out;
    // -0 stores the members uncompressed, so the picture's bytes appear as they are, and -X leaves
    // out extra header fields that would upset the padding. Changing into the folder first keeps
    // its path out of the member names.
    ASSERT_EQ(testutil::run(QStringLiteral("sh"),
                            {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -0 -X box.zip first.txt pic.jpg").arg(dir.path())},
                            &out),
              0)
        << out.constData();
    const QByteArray archive = testutil::readFile(dir.filePath(QStringLiteral("box.zip")));
    const qsizetype inside = archive.indexOf(picture.left(64));
    // indexOf gives -1 if the picture is not found, for instance because it was compressed.
    ASSERT_GT(inside, 0);
    ASSERT_EQ(inside % 4096, 0);

    // Both in free clusters of the empty volume.
    const QByteArray boot = testutil::readFile(image).left(512);
    // Boot sector fields are little-endian. Each byte goes through uint8_t first, because a signed
    // char of 0x80 or more would otherwise widen into a huge value.
    const auto u16 = [&](int at) {
        return static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[at])) |
               static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[at + 1])) << 8;
    };
    // Reserved sectors plus the number of FATs times their length, then the root directory at 32
    // bytes an entry. With 4 reserved sectors, two FATs of 32 sectors and 512 root entries this is
    // 68 * 512 + 16384 = 51200. Offsets 17 and 22 are zero on FAT32, so the formula fits FAT12 and
    // FAT16 volumes only.
    const std::uint64_t dataStart = (u16(14) + static_cast<std::uint8_t>(boot[16]) * u16(22)) * 512ull + u16(17) * 32ull;
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Writing at a whole number of clusters keeps the picture inside the archive on a cluster
        // boundary too. The second file lies 360 clusters further on, so the two stay apart as
        // long as the archive is under 1474560 bytes.
        ASSERT_TRUE(f.seek(static_cast<qint64>(dataStart + 40 * 4096)));
        ASSERT_EQ(f.write(archive), archive.size());
        ASSERT_TRUE(f.seek(static_cast<qint64>(dataStart + 400 * 4096)));
        ASSERT_EQ(f.write(apart), apart.size());
    }
    const QStringList lines = probe({QStringLiteral("--deep"), QStringLiteral("--totals"), QStringLiteral("--signatures"),
                                     QStringLiteral(QDR_SIGNATURE_FILE), image});
    const QString all = lines.join(QLatin1Char('\n'));
    // Collects the sizes of the live entries below one type's folder, whose name may end in
    // digits. Comparing the whole list with a single value checks the number of files and the size
    // at once.
    const auto sizes = [&](const QString& folder) {
        QList<qint64> out;
        for (const QString& l : lines.filter(QRegularExpression(QStringLiteral("^F\t0\t\\d+\tRaw Data/%1\\d*/").arg(folder))))
            out << l.section(QLatin1Char('\t'), 2, 2).toLongLong();
        return out;
    };
    ASSERT_EQ(sizes(QStringLiteral("ZIP")), QList<qint64>{archive.size()}) << all.toStdString();
    ASSERT_EQ(sizes(QStringLiteral("JPEG")), QList<qint64>{picture.size()}) << all.toStdString();
    ASSERT_EQ(sizes(QStringLiteral("PNG")), QList<qint64>{apart.size()}) << all.toStdString();
    const QStringList total = lines.filter(QRegularExpression(QStringLiteral("^T\t")));
    ASSERT_EQ(total.size(), 1) << all.toStdString();
    // Three files are counted, but the picture's bytes are already part of the archive's. An
    // archive of 50000 bytes and a separate picture of 500 give 50500, whatever the size of the
    // picture inside.
    EXPECT_EQ(total.front(), QStringLiteral("T\t3\t%1").arg(archive.size() + apart.size()));
}

TEST_F(ScanprobeScan, RefusesWhatItCannotScan)
{
    const QString zeros = dir.filePath(QStringLiteral("zeros.img"));
    testutil::writeFile(zeros, QByteArray(65536, '\0'));
    // Exit code 1 stands for an image that cannot be scanned or opened, 2 for a wrong command
    // line.
    probe({zeros}, 1);
    probe({dir.filePath(QStringLiteral("missing.img"))}, 1);
    // The image is the one refused with 1 above, so a 2 here shows that the bad category decides
    // the exit code and not the image.
    probe({QStringLiteral("--category"), QStringLiteral("nonsense"), zeros}, 2);
    probe({QStringLiteral("--deep")}, 2);
}

TEST_F(ScanprobeScan, RunsTheExFatEngineOnExFatVolumes)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    const QString image = dir.filePath(QStringLiteral("ex.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(8 * 1024 * 1024);
    f.close();
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();
    // An empty volume: the engine runs (no "no engine" refusal) and lists nothing.
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {image}, &out), 0) << out.constData();
    EXPECT_FALSE(out.contains("no engine")) << out.constData();
}
