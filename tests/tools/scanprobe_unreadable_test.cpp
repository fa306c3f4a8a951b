// scanprobe's list of the unreadable ranges a scan met, on volumes made by
// the file systems' own tools with failing sectors over the structures the
// scan reads: the root folder of FAT12, FAT16, FAT32 and exFAT, the root's
// record of NTFS and the root folder block of ext4.
#include "tests/support/test_util.h"

#include "core/byte_order.h"

#include <QDir>
#include <QFile>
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
        else if ((f[0] == QLatin1String("F") || f[0] == QLatin1String("D")) && f.size() == 5)
            p.entries << line;
        else
            p.other << line;
    }
    return p;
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

    // A file of zeros of the given size in the test's folder.
    QString emptyImage(const QString& name, qint64 bytes)
    {
        const QString image = dir.filePath(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
        return image;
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
        const QString image = emptyImage(QStringLiteral("exfat.img"), 64ll << 20);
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
        const QString image = emptyImage(QStringLiteral("ntfs.img"), 32ll << 20);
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
            if (i > 0)
                EXPECT_GT(r.start, damaged.ranges[i - 1].start + damaged.ranges[i - 1].length);
        }
    }
}

} // namespace
