// scanprobe's list of the unreadable ranges a scan met, on volumes made by
// the file systems' own tools with failing sectors over the structures the
// scan reads: the root folder of FAT12, FAT16, FAT32 and exFAT, the root's
// record of NTFS and the root folder block of ext4. A bad sector inside a
// large file costs the extracted file that sector only (FAT32, exFAT, NTFS,
// ext4), and an image cut short lists its missing end as unreadable and
// flags the files that lie there (exFAT, NTFS, ext4, HFS+).
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include "core/byte_order.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

struct RangeLine {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    QString reason;
};

struct Probe {
    QStringList entries;            // the F and D lines
    std::vector<RangeLine> ranges;  // the unreadable lines, in order
    bool rootFlagged = false;       // "unreadable-root"
    QStringList other;
};

Probe probe(const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), 0) << out.constData();
    Probe p;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f[0] == QLatin1String("unreadable") && f.size() == 4)
            p.ranges.push_back({f[1].toULongLong(), f[2].toULongLong(), f[3]});
        else if (line == QLatin1String("unreadable-root"))
            p.rootFlagged = true;
        else if ((f[0] == QLatin1String("F") || f[0] == QLatin1String("D")) && f.size() == 5)
            p.entries << line;
        else
            p.other << line;
    }
    return p;
}

// A file of zeros of the given size in the test's folder.
QString emptyImage(const QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    const QString image = dir.filePath(name);
    QFile f(image);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
    return image;
}

const std::uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

// A volume image and the sectors to fail in it.
struct Volume {
    QString image;
    std::uint64_t failFirst = 0;
    std::uint64_t failCount = 1;
    bool holdsEntries = true;
};

class ScanprobeUnreadable : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString tree()
    {
        const QString root = dir.filePath(QStringLiteral("tree"));
        QDir().mkpath(root + QStringLiteral("/docs"));
        testutil::writeFile(root + QStringLiteral("/readme.txt"), QByteArray(3000, 'r'));
        testutil::writeFile(root + QStringLiteral("/docs/a.txt"), QByteArray(9000, 'a'));
        return root;
    }

    // FAT12/16/32 with mkfs.fat and mtools; the root folder's first sector fails.
    Volume fat(int bits, int megabytes)
    {
        const QString image = dir.filePath(QStringLiteral("fat%1.img").arg(bits));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                                {QStringLiteral("-C"), QStringLiteral("-F"), QString::number(bits), image,
                                 QString::number(megabytes * 1024)},
                                &out),
                  0)
            << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QStringLiteral("::/docs")}, &out), 0)
            << out.constData();
        const QString root = tree();
        EXPECT_EQ(testutil::run(QStringLiteral("mcopy"),
                                {QStringLiteral("-i"), image, root + QStringLiteral("/readme.txt"), QStringLiteral("::/")}, &out),
                  0)
            << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("mcopy"),
                                {QStringLiteral("-i"), image, root + QStringLiteral("/docs/a.txt"), QStringLiteral("::/docs/")},
                                &out),
                  0)
            << out.constData();
        const QByteArray boot = testutil::readFile(image).left(512);
        const std::uint64_t reserved = bytes::le16(u8(boot) + 14);
        const std::uint64_t fats = u8(boot)[16];
        const std::uint64_t spc = u8(boot)[13];
        std::uint64_t spf = bytes::le16(u8(boot) + 22);
        std::uint64_t rootSector = 0;
        if (spf == 0) {
            spf = bytes::le32(u8(boot) + 36);
            rootSector = reserved + fats * spf + (bytes::le32(u8(boot) + 44) - 2) * spc;
        } else {
            rootSector = reserved + fats * spf;
        }
        return {image, rootSector, 1};
    }

    // exFAT with mkfs.exfat (no files: nothing writes into it without a
    // mount); the root folder's first sector fails.
    Volume exfat()
    {
        const QString image = emptyImage(dir, QStringLiteral("exfat.img"), 64ll << 20);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out), 0) << out.constData();
        const QByteArray boot = testutil::readFile(image).left(512);
        const std::uint64_t heap = bytes::le32(u8(boot) + 0x58);
        const std::uint64_t rootCluster = bytes::le32(u8(boot) + 0x60);
        const std::uint64_t spc = std::uint64_t{1} << u8(boot)[0x6D];
        return {image, heap + (rootCluster - 2) * spc, 1, false};
    }

    // NTFS with mkntfs and ntfscp; the root folder's record (5) fails.
    Volume ntfs()
    {
        const QString image = emptyImage(dir, QStringLiteral("ntfs.img"), 32ll << 20);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-q"), image}, &out), 0)
            << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"),
                                {image, tree() + QStringLiteral("/readme.txt"), QStringLiteral("readme.txt")}, &out),
                  0)
            << out.constData();
        const QByteArray boot = testutil::readFile(image).left(512);
        const std::uint64_t spc = u8(boot)[0x0D];
        const std::uint64_t mft = bytes::le64(u8(boot) + 0x30) * spc;
        return {image, mft + 5 * 2, 2};
    }

    // ext4 with mke2fs -d; the root folder's block fails (debugfs names it).
    Volume ext4()
    {
        const QString image = dir.filePath(QStringLiteral("ext4.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-d"), tree(), image,
                                 QStringLiteral("16M")},
                                &out),
                  0)
            << out.constData();
        EXPECT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("blocks /"), image}, &out), 0)
            << out.constData();
        const QStringList words = QString::fromUtf8(out).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool ok = false;
        const std::uint64_t block = words.isEmpty() ? 0 : words.last().toULongLong(&ok);
        EXPECT_TRUE(ok) << out.constData();
        return {image, block * 8, 8};
    }
};

TEST_F(ScanprobeUnreadable, EveryFailedRangeOfTheScanIsListedOnceWithItsReason)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mmd");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("debugfs");
    const struct {
        const char* name;
        std::function<Volume()> make;
    } volumes[] = {
        {"FAT12", [this] { return fat(12, 2); }},
        {"FAT16", [this] { return fat(16, 20); }},
        {"FAT32", [this] { return fat(32, 40); }},
        {"exFAT", [this] { return exfat(); }},
        {"NTFS", [this] { return ntfs(); }},
        {"ext4", [this] { return ext4(); }},
    };
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.name);
        const Volume volume = v.make();
        // Undamaged: no range, and none listed unless asked for.
        const Probe clean = probe({QStringLiteral("--unreadable"), volume.image});
        EXPECT_TRUE(clean.ranges.empty());
        EXPECT_EQ(clean.entries.isEmpty(), !volume.holdsEntries);

        const QString failing = QStringLiteral("%1+%2").arg(volume.failFirst).arg(volume.failCount);
        const Probe damaged = probe({QStringLiteral("--fail-sectors"), failing, volume.image});
        ASSERT_FALSE(damaged.ranges.empty()) << damaged.other.join(u'\n').toStdString();
        EXPECT_TRUE(damaged.other.isEmpty()) << damaged.other.join(u'\n').toStdString();
        // Every failed sector lies in a listed range; the ranges are in
        // order, apart, of failing sectors' reads only, and all I/O errors.
        for (std::uint64_t s = volume.failFirst; s < volume.failFirst + volume.failCount; ++s) {
            const bool listed = std::any_of(damaged.ranges.begin(), damaged.ranges.end(),
                                            [s](const RangeLine& r) { return s >= r.start && s < r.start + r.length; });
            EXPECT_TRUE(listed) << "sector " << s;
        }
        for (std::size_t i = 0; i < damaged.ranges.size(); ++i) {
            const RangeLine& r = damaged.ranges[i];
            EXPECT_EQ(r.reason, QStringLiteral("io"));
            EXPECT_GT(r.length, 0u);
            EXPECT_LT(r.start, volume.failFirst + volume.failCount);
            EXPECT_GT(r.start + r.length, volume.failFirst);
            if (i > 0) {
                EXPECT_GT(r.start, damaged.ranges[i - 1].start + damaged.ranges[i - 1].length);
            }
        }
    }
}

// Volumes holding given files in their root folder, made by each file
// system's own tools, and where those files' bytes lie in the image.
class ScanprobeFileData : public ::testing::Test {
protected:
    QTemporaryDir dir;

    struct File {
        QString name;
        QByteArray bytes;
    };

    // Bytes that occur nowhere else: every sector starts with its own tag.
    static QByteArray content(const QString& name, qsizetype size)
    {
        QRandomGenerator random(static_cast<quint32>(qHash(name)));
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(random.bounded(256));
        for (qsizetype at = 0; at + 32 <= size; at += 512) {
            const QByteArray tag = QStringLiteral("%1@%2;").arg(name).arg(at / 512).toLatin1().leftJustified(32, '.');
            bytes.replace(at, 32, tag);
        }
        return bytes;
    }

    QString folderOf(const std::vector<File>& files)
    {
        const QString root = dir.filePath(QStringLiteral("tree"));
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        for (const File& f : files)
            EXPECT_TRUE(testutil::writeFile(root + u'/' + f.name, f.bytes));
        return root;
    }

    // The image with the files in its root; empty when it could not be made
    // (the failure is reported).
    QString make(const QString& kind, const std::vector<File>& files)
    {
        const QString root = folderOf(files);
        const QString image = dir.filePath(kind + QStringLiteral(".img"));
        QByteArray out;
        if (kind == QLatin1String("fat32")) {
            if (testutil::run(QStringLiteral("mkfs.fat"),
                              {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("32"), image,
                               QString::number(48 * 1024)},
                              &out) != 0) {
                ADD_FAILURE() << out.constData();
                return {};
            }
            for (const File& f : files)
                if (testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, root + u'/' + f.name,
                                                            QStringLiteral("::/")},
                                  &out) != 0) {
                    ADD_FAILURE() << out.constData();
                    return {};
                }
        } else if (kind == QLatin1String("exfat")) {
            emptyImage(dir, kind + QStringLiteral(".img"), 24ll << 20);
            if (testutil::run(QStringLiteral("mkfs.exfat"), {image}, &out) != 0) {
                ADD_FAILURE() << out.constData();
                return {};
            }
            const testutil::LoopDevice loop(image);
            if (loop.path().isEmpty()) {
                ADD_FAILURE() << "no loop device";
                return {};
            }
            const testutil::Mount mount(QStringLiteral("mount.exfat-fuse"), {loop.path()}, dir.filePath(QStringLiteral("mnt")));
            if (!mount.ok()) {
                ADD_FAILURE() << mount.output().constData();
                return {};
            }
            for (const File& f : files)
                EXPECT_TRUE(QFile::copy(root + u'/' + f.name, mount.path() + u'/' + f.name));
        } else if (kind == QLatin1String("ntfs")) {
            if (!testutil::makeNtfsImage(image, 24ll << 20, &out)) {
                ADD_FAILURE() << out.constData();
                return {};
            }
            for (const File& f : files)
                if (testutil::run(QStringLiteral("ntfscp"), {image, root + u'/' + f.name, f.name}, &out) != 0) {
                    ADD_FAILURE() << out.constData();
                    return {};
                }
        } else if (kind == QLatin1String("hfsplus")) {
            // The HFS+ partition of an ISO 9660 + HFS+ hybrid.
            const QString hybrid = dir.filePath(QStringLiteral("hybrid.iso"));
            if (testutil::run(QStringLiteral("xorriso"),
                              {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                               QStringLiteral("-hfsplus"), QStringLiteral("-V"), QStringLiteral("CUT"),
                               QStringLiteral("-o"), hybrid, root},
                              &out) != 0 ||
                testutil::run(QStringLiteral("python3"),
                              {QStringLiteral(QDR_HFS_FIXTURES "/cut_hfs.py"), hybrid, image}, &out) != 0) {
                ADD_FAILURE() << out.constData();
                return {};
            }
        } else {
            if (testutil::run(QStringLiteral("mke2fs"),
                              {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                               QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-d"), root, image,
                               QStringLiteral("24M")},
                              &out) != 0) {
                ADD_FAILURE() << out.constData();
                return {};
            }
        }
        return image;
    }

    // The image sector that holds the file's sector `sector` (the file's
    // sectors found by their tags), or -1.
    static qint64 imageSector(const QByteArray& image, const File& f, qint64 sector)
    {
        const qint64 at = image.indexOf(f.bytes.mid(sector * 512, 32));
        return at < 0 || at % 512 != 0 ? -1 : at / 512;
    }

    // The volume's end as its file system gives it, in sectors of the image.
    static std::uint64_t volumeEnd(const QString& kind, const QByteArray& image)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(image.constData());
        if (kind == QLatin1String("exfat"))
            return bytes::le64(p + 0x48);
        if (kind == QLatin1String("ntfs"))
            return bytes::le64(p + 0x28);
        if (kind == QLatin1String("hfsplus"))
            return std::uint64_t{bytes::be32(p + 1024 + 44)} * bytes::be32(p + 1024 + 40) / 512;
        const std::uint8_t* super = p + 1024;
        return std::uint64_t{bytes::le32(super + 4)} * (1024u << bytes::le32(super + 24)) / 512;
    }

    struct Run {
        int rc = 0;
        QHash<QString, bool> unreadableFiles;   // file name -> flagged partly unreadable
        std::vector<RangeLine> ranges;
        QString output;
    };
    Run probe(const QStringList& args)
    {
        QByteArray out;
        Run r;
        r.rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out);
        r.output = QString::fromUtf8(out);
        for (const QString& line : r.output.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u'\t');
            if (f[0] == QLatin1String("unreadable") && f.size() == 4)
                r.ranges.push_back({f[1].toULongLong(), f[2].toULongLong(), f[3]});
            else if (f[0] == QLatin1String("F") && f.size() == 5)
                r.unreadableFiles.insert(f[3], f[4] == QLatin1String("1"));
        }
        return r;
    }
};

#define QDR_REQUIRE_VOLUME_TOOLS()                                                                                     \
    do {                                                                                                               \
        QDR_REQUIRE_TOOL("mkfs.fat");                                                                                  \
        QDR_REQUIRE_TOOL("mcopy");                                                                                     \
        QDR_REQUIRE_TOOL("mkfs.exfat");                                                                                \
        QDR_REQUIRE_TOOL("mount.exfat-fuse");                                                                          \
        QDR_REQUIRE_TOOL("mkntfs");                                                                                    \
        QDR_REQUIRE_TOOL("ntfscp");                                                                                    \
        QDR_REQUIRE_TOOL("mke2fs");                                                                                    \
        QDR_REQUIRE_MOUNTS();                                                                                          \
    } while (0)

// Every engine's file reader reads large runs at once; a run with one bad
// sector is read again in parts, so that the extracted file loses that
// sector's 512 bytes (zeros) and keeps every other byte, and the extraction
// still reports the file as not read completely.
TEST_F(ScanprobeFileData, OneBadSectorInALargeFileCostsOnlyThatSector)
{
    QDR_REQUIRE_VOLUME_TOOLS();
    const File big{QStringLiteral("big.bin"), content(QStringLiteral("big"), (3 << 20) + 1000)};
    const File small{QStringLiteral("small.txt"), content(QStringLiteral("small"), 5000)};
    for (const char* kind : {"fat32", "exfat", "ntfs", "ext4"}) {
        SCOPED_TRACE(kind);
        const QString image = make(QLatin1String(kind), {small, big});
        ASSERT_FALSE(image.isEmpty());
        const QByteArray bytes = testutil::readFile(image);
        // A sector in the middle of the file, and the last one (cut short).
        for (const qint64 fileSector : {qint64{3001}, static_cast<qint64>(big.bytes.size() / 512)}) {
            SCOPED_TRACE(fileSector);
            const qint64 bad = imageSector(bytes, big, fileSector);
            ASSERT_GE(bad, 0);
            const QString out = dir.filePath(QStringLiteral("out-%1-%2").arg(QLatin1String(kind)).arg(fileSector));
            const Run run = probe({QStringLiteral("--extract"), out, QStringLiteral("--fail-sectors"),
                                   QString::number(bad), image});
            EXPECT_EQ(run.rc, 1) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("big.bin: data not read completely")))
                << run.output.toStdString();
            QByteArray expected = big.bytes;
            const qint64 from = fileSector * 512;
            expected.replace(from, std::min<qint64>(512, expected.size() - from),
                             QByteArray(std::min<qint64>(512, expected.size() - from), '\0'));
            const QByteArray got = testutil::readFile(out + QStringLiteral("/big.bin"));
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected) << "the extracted file differs beyond the bad sector";
            EXPECT_EQ(testutil::readFile(out + QStringLiteral("/small.txt")), small.bytes);
        }
    }
}

// An image cut inside its volume: the scan lists the missing end as one
// range of the truncated image, and flags the files whose data lie past the
// cut (partly or wholly) partly unreadable, the others not, also a file
// larger than what is left of the image (large.bin, on exFAT).
TEST_F(ScanprobeFileData, ACutImageListsItsMissingEndAndFlagsTheFilesThatLieThere)
{
    QDR_REQUIRE_VOLUME_TOOLS();
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("python3");
    std::vector<File> files;
    for (int i = 0; i < 6; ++i)
        files.push_back({QStringLiteral("f%1.bin").arg(i), content(QStringLiteral("f%1").arg(i), 300000 + i * 1000)});
    files.push_back({QStringLiteral("large.bin"), content(QStringLiteral("large"), 4 << 20)});
    for (const char* kind : {"exfat", "ntfs", "ext4", "hfsplus"}) {
        SCOPED_TRACE(kind);
        const QString image = make(QLatin1String(kind), files);
        ASSERT_FALSE(image.isEmpty());
        QByteArray bytes = testutil::readFile(image);
        const std::uint64_t end = volumeEnd(QLatin1String(kind), bytes);
        // Cut in the middle of the third file in the image's order.
        std::vector<std::pair<qint64, int>> placed;
        for (int i = 0; i < static_cast<int>(files.size()); ++i) {
            const qint64 first = imageSector(bytes, files[i], 0);
            ASSERT_GE(first, 0) << files[i].name.toStdString();
            // Each file lies in one piece on these new volumes.
            const qint64 last = (files[i].bytes.size() - 1) / 512;
            ASSERT_EQ(imageSector(bytes, files[i], last), first + last);
            placed.emplace_back(first, i);
        }
        std::sort(placed.begin(), placed.end());
        const qint64 cut = placed[2].first + 100;
        ASSERT_LT(static_cast<std::uint64_t>(cut), end);
        {
            QFile f(image);
            ASSERT_TRUE(f.resize(cut * 512));
        }
        const Run run = probe({QStringLiteral("--unreadable"), image});
        EXPECT_EQ(run.rc, 0) << run.output.toStdString();
        const bool listed = std::any_of(run.ranges.begin(), run.ranges.end(), [&](const RangeLine& r) {
            return r.start == static_cast<std::uint64_t>(cut) && r.start + r.length == end && r.reason == QLatin1String("truncated");
        });
        EXPECT_TRUE(listed) << run.output.toStdString();
        for (const auto& [first, i] : placed) {
            SCOPED_TRACE(files[i].name.toStdString());
            const bool pastCut = first + (files[i].bytes.size() + 511) / 512 > cut;
            ASSERT_TRUE(run.unreadableFiles.contains(files[i].name)) << run.output.toStdString();
            EXPECT_EQ(run.unreadableFiles.value(files[i].name), pastCut);
        }
    }
}

} // namespace
