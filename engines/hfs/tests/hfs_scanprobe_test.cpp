// scanprobe finds HFS+ and classic HFS volumes by their signature at byte
// 1024, lists them through the engine table's rows, and --extract writes
// every data fork as sleuthkit's icat (HFS+) or hfsutils' hcopy (HFS) read
// it, also from the classic catalog's leaves found by the deep scan; its deep
// scan lists and --recover saves what earlier FAT and NTFS volumes left on a
// classic volume.
#include "engines/hfs/tests/foreign_remains.h"
#include "engines/hfs/tests/hfs_test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <map>

namespace {

QStringList probeLines(const QString& image, const QString& extractDir, const QStringList& options = {})
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            options + QStringList{QStringLiteral("--extract"), extractDir, image}, &out),
              0)
        << out.constData();
    QStringList lines;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("F\t") || line.startsWith("D\t"))
            lines << QString::fromUtf8(line);
    return lines;
}

} // namespace

TEST(HfsScanprobe, HfsPlusFilesAreExtractedAsIcatReadsThem)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir out;
    const QString image = f->path("names.img");
    const QStringList lines = probeLines(image, out.path());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t"))).size(), 200);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^D\t"))).size(), 9);

    const int compared = hfstest::compareWithSleuthkit(image, out.path());
    EXPECT_EQ(compared, 200);
}

// A volume shaped as use leaves it: a catalog of many leaves (640 files in
// five folders) and three files scattered block by block, whose further
// extents lie in the extents-overflow tree. Quick and deep, every file and
// folder sleuthkit lists (fls -r -p) is listed once, at its path, nothing
// else is, nothing is flagged, and every file reads back as sleuthkit reads
// it.
TEST(HfsScanprobe, AUsedVolumeIsListedAsFlsListsItAndReadBackAsSleuthkitReadsIt)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("used.img");
    const QMap<QString, QString> v = hfstest::headerValues(image);
    ASSERT_EQ(v.value(QStringLiteral("extentsDepth")), QStringLiteral("1")) << "no overflow extents";
    ASSERT_GE(v.value(QStringLiteral("catalogTotalNodes")).toUInt(), 40u);
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-f"), QStringLiteral("hfs"), QStringLiteral("-r"),
                                                    QStringLiteral("-p"), image},
                            &listing),
              0);
    std::map<QString, int> expected;
    for (const QByteArray& line : listing.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 || line.mid(tab + 1).startsWith('$'))
            continue;
        expected[(line.startsWith("d/d") ? QStringLiteral("D ") : QStringLiteral("F ")) + QString::fromUtf8(line.mid(tab + 1))] = 1;
    }
    ASSERT_GT(expected.size(), 640u);
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("--deep")}}) {
        SCOPED_TRACE(options.isEmpty() ? "quick scan" : "deep scan");
        QTemporaryDir out;
        std::map<QString, int> listed;
        int files = 0;
        for (const QString& line : probeLines(image, out.path(), options)) {
            const QStringList fields = line.split(u'\t');
            ++listed[fields[0] + u' ' + fields[3]];
            files += fields[0] == QLatin1String("F");
            EXPECT_EQ(fields[4], QStringLiteral("0")) << qPrintable(line);
        }
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(hfstest::compareWithSleuthkit(image, out.path()), files);
    }
}

// The quick scan walks the catalog from its header node; the deep scan finds
// the catalog's 512-byte leaves sector by sector, also when the header node
// is gone (the quick scan then turns into the deep scan by itself). Each
// lists the 60 files, which read back as hcopy copies them out of the intact
// volume.
TEST(HfsScanprobe, ClassicFilesAreExtractedAsHcopyReadsThem)
{
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir work;
    const QString image = f->path("classic-tree.img");
    const QString wiped = work.filePath(QStringLiteral("no-header.img"));
    {
        QByteArray bytes = testutil::readFile(image);
        const auto be = [&](qsizetype at, int n) {
            std::uint32_t v = 0;
            for (int i = 0; i < n; ++i)
                v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
            return v;
        };
        // The catalog's header node: the first block of its first extent.
        const qsizetype mdb = 1024;
        const std::uint32_t blockSectors = be(mdb + 0x14, 4) / 512;
        const qsizetype header = (qsizetype(be(mdb + 0x96, 2)) * blockSectors + be(mdb + 0x1C, 2)) * 512;
        ASSERT_EQ(bytes.at(header + 8), 1) << "a header node";
        bytes.replace(header, 512, QByteArray(512, '\0'));
        ASSERT_TRUE(testutil::writeFile(wiped, bytes));
    }
    const struct {
        const char* what;
        QString image;
        QStringList options;
    } cases[] = {{"quick scan", image, {}},
                 {"deep scan", image, {QStringLiteral("--deep")}},
                 {"header node gone", wiped, {}}};
    QTemporaryDir copies;
    std::map<QString, QByteArray> hcopied;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir out;
        const QStringList lines = probeLines(c.image, out.path(), c.options);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^F\t"))).size(), 60);
        int compared = 0;
        for (const QString& line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.value(0) != QLatin1String("F"))
                continue;
            const QString path = fields.value(3);
            if (!hcopied.count(path)) {
                const QString copy = copies.filePath(QString::number(hcopied.size()));
                const QString script =
                    QStringLiteral("export HOME='%1'; hmount '%2' >/dev/null && hcopy -r ':%3' '%4'; "
                                   "rc=$?; humount >/dev/null 2>&1; exit $rc")
                        .arg(copies.path(), image, QString(path).replace(u'/', u':'), copy);
                QByteArray log;
                ASSERT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral("-c"), script}, &log), 0)
                    << log.constData();
                hcopied[path] = testutil::readFile(copy);
            }
            EXPECT_EQ(testutil::readFile(QDir(out.path()).filePath(path)), hcopied[path]) << path.toStdString();
            ++compared;
        }
        EXPECT_EQ(compared, 60);
    }
}

namespace {

// Offset of the data of the HFS+ file record named `name` (ASCII) in a
// volume image, or -1: the key's name, then a key length that fits it and
// the file record type right after the key.
qint64 fileRecordData(const QByteArray& image, const QString& name)
{
    QByteArray pattern;
    pattern.append(static_cast<char>(name.size() >> 8)).append(static_cast<char>(name.size()));
    for (QChar c : name)
        pattern.append('\0').append(c.toLatin1());
    for (qint64 at = image.indexOf(pattern); at >= 6; at = image.indexOf(pattern, at + 1)) {
        const qint64 key = at - 6;
        const int keyLength = (static_cast<std::uint8_t>(image[key]) << 8) | static_cast<std::uint8_t>(image[key + 1]);
        qint64 data = key + 2 + keyLength;
        data += data & 1;
        if (keyLength == 6 + 2 * name.size() && data + 248 <= image.size() && image[data] == 0 && image[data + 1] == 2)
            return data;
    }
    return -1;
}

QByteArray be32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (24 - 8 * i));
    return out;
}

} // namespace

TEST(HfsScanprobe, FileHardLinksAreExtractedWithTheirINodeData)
{
    // No Debian tool writes HFS+ hard links: docs/part4.bin of the xorriso
    // volume is moved into the private folder (18) as an iNode, and
    // docs/part1.bin and docs/part2.bin become empty "hlnk"/"hfs+" link
    // files naming it.
    HFS_FIXTURES_OR_SKIP(f);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("links.img"));
    ASSERT_TRUE(hfstest::copyFile(f->path("hfsplus.img"), image));
    const QByteArray bytes = testutil::readFile(image);
    const qint64 node = fileRecordData(bytes, QStringLiteral("part4.bin"));
    ASSERT_GT(node, 0);
    const std::uint32_t nodeId = (static_cast<std::uint8_t>(bytes[node + 8]) << 24) |
                                 (static_cast<std::uint8_t>(bytes[node + 9]) << 16) |
                                 (static_cast<std::uint8_t>(bytes[node + 10]) << 8) |
                                 static_cast<std::uint8_t>(bytes[node + 11]);
    const qint64 nodeKey = node - 2 - (6 + 2 * 9);
    hfstest::patchFile(image, nodeKey + 2, be32(18));
    for (const char* name : {"part1.bin", "part2.bin"}) {
        const qint64 link = fileRecordData(bytes, QString::fromLatin1(name));
        ASSERT_GT(link, 0) << name;
        hfstest::patchFile(image, link + 44, be32(nodeId));
        hfstest::patchFile(image, link + 48, QByteArray("hlnkhfs+"));
        hfstest::patchFile(image, link + 88, QByteArray(80, '\0'));   // size, clump, blocks and extents
    }

    QTemporaryDir out;
    const QStringList lines = probeLines(image, out.path());
    const QByteArray data(12000, '4');
    for (const char* path : {"docs/part1.bin", "docs/part2.bin", "Lost Folders/Folder 18/part4.bin"}) {
        EXPECT_EQ(testutil::readFile(QDir(out.path()).filePath(QString::fromLatin1(path))), data)
            << path << "\n" << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(testutil::readFile(QDir(out.path()).filePath(QStringLiteral("docs/part3.bin"))), QByteArray(9000, '3'));
}

TEST(HfsScanprobe, DeepScanListsAndSavesTheRemainsOfVolumesHformatWroteOver)
{
    // The classic volumes hformat made over a FAT16 and an NTFS volume (and
    // the FAT one with its catalog file zeroed and a picture in its free
    // blocks): the deep scan lists the earlier volumes' folders and --recover
    // saves their files as they were copied in.
    FOREIGN_FIXTURES_OR_SKIP(f);
    struct Case {
        const char* image;
        const char* folder;                     // the folder the remains sit under
        std::vector<const char*> saved;         // paths below the folder, each named after its source
        bool carved;                            // wiped.jpg carved under "Raw Data"
    };
    const std::vector<Case> cases{
        {"fat-hformat.img", "FAT Folders",
         {"Folder 0/Folder 2/Quarterly Report.txt", "Folder 0/Folder 2/SUB/a long name.bin",
          "Folder 0/Folder 2/SUB/SMALL.TXT", "Folder 0/Folder 4/photo one.jpg"},
         false},
        {"fat-wiped.img", "FAT Folders",
         {"Folder 0/Folder 2/Quarterly Report.txt", "Folder 0/Folder 2/SUB/a long name.bin",
          "Folder 0/Folder 2/SUB/SMALL.TXT", "Folder 0/Folder 4/photo one.jpg"},
         true},
        {"ntfs-hformat.img", "NTFS Folders", {"ntfs-one.bin", "ntfs-two.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Saved files go to another file system than the images': a
        // destination on the source's own is refused.
        QTemporaryDir dest{QStringLiteral("/dev/shm/qdr-hfs-recover-XXXXXX")};
        ASSERT_TRUE(dest.isValid());
        const QString target = dest.filePath(QStringLiteral("saved"));
        QByteArray out;
        // The NTFS volume's own $Secure stream lost clusters to hformat: its
        // incomplete copy makes the run fail, the user files are whole.
        testutil::run(QStringLiteral(QDR_SCANPROBE),
                      {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                       QStringLiteral("--recover"), target, f->path(c.image)},
                      &out, 300000);
        const QString text = QString::fromUtf8(out);
        const QStringList lines = text.split(u'\n');
        const QString folder = QString::fromLatin1(c.folder);
        EXPECT_TRUE(lines.contains(QStringLiteral("D\t0\t0\t") + folder + QStringLiteral("\t0"))) << text.toStdString();
        for (const char* path : c.saved) {
            const QString relative = folder + u'/' + QString::fromLatin1(path);
            const QByteArray source = f->source(relative.section(u'/', -1));
            ASSERT_FALSE(source.isEmpty());
            EXPECT_TRUE(lines.filter(QStringLiteral("\t%1\t%2\t").arg(source.size()).arg(relative)).size() == 1)
                << relative.toStdString() << "\n" << text.toStdString();
            EXPECT_EQ(testutil::readFile(target + QStringLiteral("/#Root/") + relative), source)
                << relative.toStdString();
        }
        const QStringList carved = lines.filter(QRegularExpression(QStringLiteral("^F\t0\t\\d+\tRaw Data/JPEG/")));
        if (!c.carved) {
            EXPECT_TRUE(carved.isEmpty()) << text.toStdString();
            continue;
        }
        ASSERT_EQ(carved.size(), 1) << text.toStdString();
        const QString path = carved.front().section(u'\t', 3, 3);
        EXPECT_EQ(testutil::readFile(target + QStringLiteral("/#Root/") + path), f->source(QStringLiteral("wiped.jpg")));
    }
}
