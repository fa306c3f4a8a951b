// The scan's found bytes (the "Data Recoverable" figure) of deep scans in
// which a carved file runs on into the units of files the walk lists: a WAV
// made by sox whose first part lies in the free units just before a live
// file (the rest of it was overwritten by that file) is listed at the length
// its header records, but the found bytes count its bytes only where no live
// file lies. The expected figure comes from The Sleuth Kit: fls lists the
// live files, istat their sizes and units.
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

class CarveOverlapVolume : public ::testing::Test {
protected:
    // What is left of the first file's data before the live file.
    static constexpr std::uint64_t kPadBytes = 65536;

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    void run(const QString& program, const QStringList& args)
    {
        QByteArray log;
        ASSERT_EQ(testutil::run(program, args, &log), 0) << program.toStdString() << ": " << log.constData();
    }

    // Random bytes that hold no signature at a unit start (the first byte of
    // every 512 is zero); they stand for the live file's content.
    static QByteArray liveBytes(qsizetype size)
    {
        QByteArray data(size, '\0');
        QRandomGenerator random(106);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = i % 512 == 0 ? '\0' : static_cast<char>(random.bounded(256));
        return data;
    }

    // A WAV of one second by sox: its header records its full length.
    QByteArray wave()
    {
        const QString out = path(QStringLiteral("tone.wav"));
        run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                    QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                    QStringLiteral("16"), out, QStringLiteral("synth"), QStringLiteral("1"),
                                    QStringLiteral("sine"), QStringLiteral("440")});
        return testutil::readFile(out);
    }

    // An empty 64 MiB image file.
    QString blankImage(const QString& name)
    {
        const QString image = path(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(64) << 20));
        return image;
    }

    static void writeAt(const QString& image, std::uint64_t offset, const QByteArray& data)
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(static_cast<qint64>(offset)));
        ASSERT_EQ(f.write(data), data.size());
    }

    struct Live {
        std::uint64_t bytes = 0;                 // their sizes together
        std::set<std::uint64_t> units;           // the units they occupy
        std::map<QString, std::uint64_t> first;  // each file's first unit, by path
    };

    // The live regular files fls lists (with `deleted`, the deleted ones
    // too), with istat's size and units (FAT: "Sectors:", ext: "Direct
    // Blocks:").
    Live liveFiles(const QString& image, const char* unitsHeading, bool deleted = false)
    {
        Live live;
        QByteArray out;
        QStringList args = {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-F"), image};
        if (!deleted)
            args.insert(3, QStringLiteral("-u"));
        EXPECT_EQ(testutil::run(QStringLiteral("fls"), args, &out), 0) << out.constData();
        const QRegularExpression line(QStringLiteral("^r/r (?:\\* )?(\\d+):\\t(.+)$"));
        for (const QString& l : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = line.match(l);
            if (!m.hasMatch())
                continue;
            QByteArray stat;
            EXPECT_EQ(testutil::run(QStringLiteral("istat"), {image, m.captured(1)}, &stat), 0) << stat.constData();
            const QString text = QString::fromUtf8(stat);
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("^size: (\\d+)$"),
                                   QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)
                    .match(text);
            EXPECT_TRUE(size.hasMatch()) << text.toStdString();
            live.bytes += size.captured(1).toULongLong();
            const qsizetype at = text.indexOf(QLatin1String(unitsHeading));
            EXPECT_GE(at, 0) << text.toStdString();
            bool firstUnit = true;
            for (const QString& word : text.mid(at + qsizetype(qstrlen(unitsHeading)))
                                           .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                bool ok = false;
                const std::uint64_t unit = word.toULongLong(&ok);
                if (!ok)
                    break;
                live.units.insert(unit);
                if (firstUnit)
                    live.first[m.captured(2)] = unit;
                firstUnit = false;
            }
        }
        return live;
    }

    // The bytes of [first, first + size) in no unit of `units`.
    static std::uint64_t outside(std::uint64_t first, std::uint64_t size, const std::set<std::uint64_t>& units,
                                 std::uint64_t unitBytes)
    {
        std::uint64_t bytes = 0;
        for (std::uint64_t at = first; at < first + size;) {
            const std::uint64_t unitEnd = (at / unitBytes + 1) * unitBytes;
            const std::uint64_t stop = std::min(first + size, unitEnd);
            if (!units.count(at / unitBytes))
                bytes += stop - at;
            at = stop;
        }
        return bytes;
    }

    struct Scan {
        std::vector<std::uint64_t> waves;   // sizes of the carved WAV files
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        std::uint64_t walked = 0;   // the listed files' sizes, carved ones left out
        QString listing;
    };

    // scanprobe's deep scan of the volume image, with the checks every deep
    // scan of these tests passes: no listed file and no total larger than
    // the volume.
    Scan deepScan(const QString& image)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--totals"), QStringLiteral("--signatures"),
                                 QStringLiteral(QDR_SIGNATURE_FILE), image},
                                &out),
                  0)
            << out.constData();
        Scan scan;
        scan.listing = QString::fromUtf8(out);
        const std::uint64_t volume = static_cast<std::uint64_t>(QFile(image).size());
        for (const QString& l : scan.listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = l.split(QLatin1Char('\t'));
            if (f.size() >= 4 && f[0] == QLatin1String("F")) {
                const std::uint64_t size = f[2].toULongLong();
                EXPECT_LE(size, volume) << l.toStdString();
                if (f[3].contains(QRegularExpression(QStringLiteral("^Raw Data/WAV\\d*/"))))
                    scan.waves.push_back(size);
                if (!f[3].startsWith(QLatin1String("Raw Data/")))
                    scan.walked += size;
            } else if (f.size() == 3 && f[0] == QLatin1String("T")) {
                scan.files = f[1].toULongLong();
                scan.bytes = f[2].toULongLong();
            }
        }
        EXPECT_LE(scan.bytes, volume) << scan.listing.toStdString();
        return scan;
    }

    // Writes the WAV's first kPadBytes into the free units just before the
    // live file `livePath` (of 100001 bytes, the volume's only live file),
    // deep-scans the volume and checks that the found bytes are the live
    // file's size and the carved bytes outside the live file's units.
    Scan carveBeforeLiveFile(const QString& image, const QByteArray& wav, const char* unitsHeading,
                             const QString& livePath, std::uint64_t unitBytes)
    {
        const Live live = liveFiles(image, unitsHeading);
        EXPECT_EQ(live.bytes, 100001u);
        if (!live.first.count(livePath)) {
            ADD_FAILURE() << "istat gives no units of " << livePath.toStdString();
            return {};
        }
        const std::uint64_t start = (live.first.at(livePath) - kPadBytes / unitBytes) * unitBytes;
        EXPECT_EQ(outside(start, kPadBytes, live.units, unitBytes), kPadBytes);
        writeAt(image, start, wav.left(kPadBytes));

        const Scan scan = deepScan(image);
        EXPECT_EQ(scan.waves, std::vector<std::uint64_t>{std::uint64_t(wav.size())}) << scan.listing.toStdString();
        const std::uint64_t carvedOutside = outside(start, static_cast<std::uint64_t>(wav.size()), live.units, unitBytes);
        // The tail lies partly in the live file and partly behind it.
        EXPECT_GT(carvedOutside, kPadBytes);
        EXPECT_LT(carvedOutside, std::uint64_t(wav.size()));
        EXPECT_EQ(scan.bytes, live.bytes + carvedOutside) << scan.listing.toStdString();
        return scan;
    }
};

} // namespace

// FAT32 by mkfs.fat with 512-byte clusters: folder D, then PAD.BIN and
// D/LIVE.BIN by mcopy; PAD.BIN is deleted and its entry cleared, so its
// clusters just before LIVE.BIN are free and no walk leads to them. The
// WAV's first 64 KiB lie there; the rest of its recorded length covers
// LIVE.BIN and runs past it into free clusters.
TEST_F(CarveOverlapVolume, FatCarveRunningIntoALiveFileCountsOnlyItsFreeClusters)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("istat");
    const QString image = blankImage(QStringLiteral("fat.img"));
    run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                     QStringLiteral("1"), image});
    const QByteArray wav = wave();
    ASSERT_GT(wav.size(), 150000);
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("pad.bin")), QByteArray(kPadBytes, 'p')));
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("live.bin")), liveBytes(100001)));
    run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QStringLiteral("::D")});
    run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(QStringLiteral("pad.bin")), QStringLiteral("::PAD.BIN")});
    run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(QStringLiteral("live.bin")), QStringLiteral("::D/LIVE.BIN")});
    run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::PAD.BIN")});
    {
        // The deleted entry is the root's last: cleared, it ends the folder.
        const QByteArray bytes = testutil::readFile(image);
        const qsizetype entry = bytes.indexOf(QByteArray("\xE5" "AD     BIN", 11));
        ASSERT_GT(entry, 0);
        ASSERT_EQ(bytes.at(entry + 32), '\0');
        writeAt(image, static_cast<std::uint64_t>(entry), QByteArray(32, '\0'));
    }

    const Scan scan = carveBeforeLiveFile(image, wav, "Sectors:", QStringLiteral("D/LIVE.BIN"), 512);
    EXPECT_EQ(scan.files, 2u) << scan.listing.toStdString();
}

// ext4 by mke2fs with 4 KiB blocks: "pad" and then "live" written by
// debugfs; "pad" is removed and its inode cleared, so its blocks just before
// "live" are free and no inode leads to them. The WAV's first 64 KiB lie
// there, the rest of its length over "live" and the free blocks behind it.
TEST_F(CarveOverlapVolume, ExtCarveRunningIntoALiveFileCountsOnlyItsFreeBlocks)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("debugfs");
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("istat");
    const QString image = blankImage(QStringLiteral("ext.img"));
    run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                   QStringLiteral("-b"), QStringLiteral("4096"), image});
    const QByteArray wav = wave();
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("pad.bin")), QByteArray(kPadBytes, 'p')));
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("live.bin")), liveBytes(100001)));
    const auto debugfs = [&](const QString& request) {
        run(QStringLiteral("debugfs"), {QStringLiteral("-w"), QStringLiteral("-R"), request, image});
    };
    debugfs(QStringLiteral("write %1 pad").arg(path(QStringLiteral("pad.bin"))));
    debugfs(QStringLiteral("write %1 live").arg(path(QStringLiteral("live.bin"))));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("stat pad"), image}, &out), 0);
    const QRegularExpressionMatch inode = QRegularExpression(QStringLiteral("Inode: (\\d+)")).match(QString::fromUtf8(out));
    ASSERT_TRUE(inode.hasMatch()) << out.constData();
    debugfs(QStringLiteral("rm pad"));
    debugfs(QStringLiteral("clri <%1>").arg(inode.captured(1)));

    carveBeforeLiveFile(image, wav, "Direct Blocks:", QStringLiteral("live"), 4096);
}

// The same FAT32 layout, but TONE.WAV is written whole by mcopy before
// LIVE.BIN and then deleted by mdel: the walk lists the deleted TONE.WAV at
// its size, and the carve that finds the same bytes again adds nothing.
TEST_F(CarveOverlapVolume, FatCarveOfADeletedFileTheWalkListsCountsOnce)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("fls");
    const QString image = blankImage(QStringLiteral("fat.img"));
    run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                     QStringLiteral("1"), image});
    const QByteArray wav = wave();
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("live.bin")), liveBytes(100001)));
    run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(QStringLiteral("tone.wav")), QStringLiteral("::TONE.WAV")});
    run(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(QStringLiteral("live.bin")), QStringLiteral("::LIVE.BIN")});
    run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::TONE.WAV")});

    const Live listed = liveFiles(image, "Sectors:", true);
    ASSERT_EQ(listed.bytes, 100001u + static_cast<std::uint64_t>(wav.size()));
    const Scan scan = deepScan(image);
    ASSERT_EQ(scan.waves, std::vector<std::uint64_t>{std::uint64_t(wav.size())}) << scan.listing.toStdString();
    ASSERT_TRUE(scan.listing.contains(QStringLiteral("F\t1\t%1\t").arg(wav.size()))) << scan.listing.toStdString();
    EXPECT_EQ(scan.files, 3u) << scan.listing.toStdString();
    EXPECT_EQ(scan.bytes, listed.bytes) << scan.listing.toStdString();
}

// NTFS by mkntfs: tone.wav and live.bin written by ntfscp, then tone.wav
// removed through the ntfs-3g driver. The deep scan lists the deleted
// tone.wav from its record (its data runs into clusters $Bitmap now calls
// free) and carves the same bytes again: the found bytes are what the listed
// entries add up to, the carve adding nothing.
TEST_F(CarveOverlapVolume, NtfsCarveOfADeletedFileTheRecordsListCountsOnce)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("ntfs-3g");
    QDR_REQUIRE_TOOL("fls");
    const QString image = blankImage(QStringLiteral("ntfs.img"));
    run(QStringLiteral("mkntfs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"), image});
    const QByteArray wav = wave();
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("live.bin")), liveBytes(100001)));
    run(QStringLiteral("ntfscp"), {image, path(QStringLiteral("tone.wav")), QStringLiteral("tone.wav")});
    run(QStringLiteral("ntfscp"), {image, path(QStringLiteral("live.bin")), QStringLiteral("live.bin")});
    const QString mountPoint = path(QStringLiteral("m"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    QByteArray log;
    if (testutil::run(QStringLiteral("ntfs-3g"), {image, mountPoint}, &log) != 0) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "ntfs-3g cannot mount (needs root and /dev/fuse): " << log.constData();
        GTEST_SKIP() << "ntfs-3g cannot mount: " << log.constData();
    }
    const bool removed = QFile::remove(QDir(mountPoint).filePath(QStringLiteral("tone.wav")));
    run(QStringLiteral("umount"), {mountPoint});
    ASSERT_TRUE(removed);

    // fls sees tone.wav deleted, its record kept.
    QByteArray files;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), image}, &files), 0) << files.constData();
    ASSERT_TRUE(QString::fromUtf8(files).contains(QRegularExpression(QStringLiteral("/r \\* [-0-9]+:\\ttone\\.wav\n"))))
        << files.constData();
    const Scan scan = deepScan(image);
    ASSERT_EQ(scan.waves, std::vector<std::uint64_t>{std::uint64_t(wav.size())}) << scan.listing.toStdString();
    ASSERT_TRUE(scan.listing.contains(QStringLiteral("F\t1\t%1\ttone.wav\t").arg(wav.size()))) << scan.listing.toStdString();
    EXPECT_EQ(scan.bytes, scan.walked) << scan.listing.toStdString();
}

// exFAT by mkfs.exfat: tone.wav and live.bin copied in and tone.wav removed
// through exfat-fuse on a loop device. The deep scan carves the WAV in its
// cluster loop and lists the deleted tone.wav afterwards from its folder:
// the found bytes are the two files' sizes, nothing more.
TEST_F(CarveOverlapVolume, ExFatCarveOfADeletedFileListedLaterCountsOnce)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mount.exfat-fuse");
    QDR_REQUIRE_TOOL("losetup");
    QDR_REQUIRE_TOOL("sox");
    const QString image = blankImage(QStringLiteral("exfat.img"));
    run(QStringLiteral("mkfs.exfat"), {image});
    const QByteArray wav = wave();
    const QByteArray liveData = liveBytes(100001);
    QByteArray loop;
    const auto cannot = [](const QByteArray& log) {
        return QStringLiteral("exfat-fuse cannot mount a loop device (needs root and /dev/fuse): ") +
               QString::fromUtf8(log);
    };
    if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &loop) != 0) {
        if (testutil::toolMissingIsFailure())
            FAIL() << cannot(loop).toStdString();
        GTEST_SKIP() << cannot(loop).toStdString();
    }
    const QString device = QString::fromUtf8(loop).trimmed();
    const auto detach = qScopeGuard([&] { testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), device}); });
    const QString mountPoint = path(QStringLiteral("m"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    QByteArray log;
    if (testutil::run(QStringLiteral("mount.exfat-fuse"), {device, mountPoint}, &log) != 0) {
        if (testutil::toolMissingIsFailure())
            FAIL() << cannot(log).toStdString();
        GTEST_SKIP() << cannot(log).toStdString();
    }
    {
        const auto unmount = qScopeGuard([&] { testutil::run(QStringLiteral("umount"), {mountPoint}); });
        ASSERT_TRUE(testutil::writeFile(QDir(mountPoint).filePath(QStringLiteral("tone.wav")), wav));
        ASSERT_TRUE(testutil::writeFile(QDir(mountPoint).filePath(QStringLiteral("live.bin")), liveData));
        testutil::run(QStringLiteral("sync"), {});
        ASSERT_TRUE(QFile::remove(QDir(mountPoint).filePath(QStringLiteral("tone.wav"))));
    }

    const Scan scan = deepScan(image);
    ASSERT_EQ(scan.waves, std::vector<std::uint64_t>{std::uint64_t(wav.size())}) << scan.listing.toStdString();
    ASSERT_TRUE(scan.listing.contains(QStringLiteral("F\t1\t%1\ttone.wav\t").arg(wav.size()))) << scan.listing.toStdString();
    ASSERT_TRUE(scan.listing.contains(QStringLiteral("F\t0\t100001\tlive.bin\t"))) << scan.listing.toStdString();
    EXPECT_EQ(scan.files, 3u) << scan.listing.toStdString();
    EXPECT_EQ(scan.bytes, 100001u + static_cast<std::uint64_t>(wav.size())) << scan.listing.toStdString();
}

// HFS by hformat: PAD and then LIVE copied in by hcopy, PAD deleted by hdel,
// the WAV's first part written over PAD's freed blocks just before LIVE. The
// deep scan counts the carved WAV only in the free blocks: LIVE's blocks
// (from the master directory block's allocation block size and LIVE's data)
// are left out.
TEST_F(CarveOverlapVolume, HfsCarveRunningIntoALiveFileCountsOnlyItsFreeBlocks)
{
    QDR_REQUIRE_TOOL("hformat");
    QDR_REQUIRE_TOOL("hcopy");
    QDR_REQUIRE_TOOL("sox");
    const QString image = blankImage(QStringLiteral("hfs.img"));
    run(QStringLiteral("hformat"), {QStringLiteral("-l"), QStringLiteral("T"), image});
    const QByteArray wav = wave();
    const QByteArray pad(65536, 'p');
    const QByteArray liveData = liveBytes(100001);
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("pad.bin")), pad));
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("live.bin")), liveData));
    run(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("export HOME='%1'; hmount '%2' >/dev/null && hcopy -r '%1/pad.bin' :PAD && "
                                              "hcopy -r '%1/live.bin' :LIVE && hdel :PAD; rc=$?; humount >/dev/null 2>&1; "
                                              "exit $rc")
                                   .arg(dir.path(), image)});

    const QByteArray bytes = testutil::readFile(image);
    const auto be = [&](qsizetype at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
        return v;
    };
    const std::uint64_t blockBytes = be(1024 + 0x14, 4);
    const qsizetype padAt = bytes.indexOf(pad.left(4096));
    const qsizetype liveAt = bytes.indexOf(liveData.left(4096));
    ASSERT_GT(padAt, 0);
    ASSERT_EQ(liveAt - padAt, pad.size());
    writeAt(image, static_cast<std::uint64_t>(padAt), wav.left(pad.size()));
    const std::uint64_t liveEnd = static_cast<std::uint64_t>(liveAt) + (100001 + blockBytes - 1) / blockBytes * blockBytes;
    ASSERT_GT(static_cast<std::uint64_t>(padAt) + wav.size(), liveEnd);

    const Scan scan = deepScan(image);
    ASSERT_EQ(scan.waves, std::vector<std::uint64_t>{std::uint64_t(wav.size())}) << scan.listing.toStdString();
    const std::uint64_t carvedOutside = static_cast<std::uint64_t>(wav.size()) - (liveEnd - static_cast<std::uint64_t>(liveAt));
    EXPECT_EQ(scan.bytes, scan.walked + carvedOutside) << scan.listing.toStdString();
}
