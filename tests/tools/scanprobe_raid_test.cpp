// scanprobe --raid end to end: a partitioned disk (FAT32 and NTFS with files)
// striped by mkraid is listed from its member files, and each volume is
// scanned and its files read back equal to the originals, also with members
// left out.
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Each test builds a partitioned disk image with a script, splits it into member images with
// mkraid and hands those to scanprobe, whose exit code and output come back as a ProbeRun. SetUp
// makes the disk before a test starts, stripe cuts it into members, and expectSameFile compares an
// extracted file with the original kept beside the disk. One test goes from a listing to the scan
// and extraction of both volumes; the other checks the exit codes of requests that must be
// refused.
struct ProbeRun {
    int rc = -1;
    QByteArray out;
};

ProbeRun scanprobe(const QStringList& args)
{
    ProbeRun r;
    r.rc = testutil::run(QStringLiteral(QDR_SCANPROBE), args, &r.out);
    return r;
}

class ScanprobeRaid : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString fixtures;

    void SetUp() override
    {
        // FAIL and GTEST_SKIP both leave SetUp, and googletest then does not run the test body, so
        // no test starts without its disk.
        for (const char* tool : {"sfdisk", "mkfs.fat", "mkntfs", "ntfscp", "mcopy", "mmd"}) {
            if (!testutil::haveTool(QLatin1String(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        ASSERT_TRUE(dir.isValid());
        fixtures = dir.filePath(QStringLiteral("disk"));
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("bash"), {QStringLiteral(QDR_RAID_DISK_SCRIPT), fixtures}, &out), 0)
            << out.constData();
    }

    // Stripes the disk; returns the member paths.
    QStringList stripe(const QStringList& shape, int members, const QString& tag)
    {
        // `tag` must be new for each call within a test, since member i is written to the prefix
        // followed by i: "m0-" with three members gives m0-0, m0-1 and m0-2. The paths are
        // returned in the array's member order.
        const QString prefix = dir.filePath(tag);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_MKRAID),
                                QStringList(shape) << fixtures + QStringLiteral("/raid-disk.img") << prefix, &out),
                  0)
            << out.constData();
        QStringList paths;
        for (int i = 0; i < members; ++i)
            paths << prefix + QString::number(i);
        return paths;
    }

    void expectSameFile(const QString& extracted, const char* original)
    {
        EXPECT_EQ(testutil::readFile(extracted), testutil::readFile(fixtures + QLatin1Char('/') + QLatin1String(original)))
            << original;
    }
};

TEST_F(ScanprobeRaid, ListsScansAndExtractsTheVolumesOfStripedDisks)
{
    // `mkraid` and `spec` state one layout twice, for the striping tool and for scanprobe, and
    // must be changed together: "5:64:left-async:2048" repeats the level, the block size, the
    // order and the start. `leftOut` holds member indexes from 0, no more than the level can
    // rebuild.
    struct Case {
        const char* what;
        QStringList mkraid;
        QString spec;
        int members;
        std::vector<int> leftOut;
    };
    const Case cases[] = {
        {"RAID 0", {"--level", "0", "--members", "3", "--block-kib", "64"}, "0:64:left-sync", 3, {}},
        {"RAID 5 without member 1",
         {"--level", "5", "--members", "4", "--block-kib", "64", "--order", "left-async", "--start", "2048"},
         "5:64:left-async:2048", 4, {1}},
        {"RAID 6 without members 0 and 3",
         {"--level", "6", "--members", "5", "--block-kib", "4", "--order", "right-sync"}, "6:4:right-sync", 5, {0, 3}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList members = stripe(c.mkraid, c.members, QStringLiteral("m%1-").arg(index++));
        // A dash keeps the place of a missing member. Dropping the path instead would shift the
        // later members: without member 1, four members are passed as 0, dash, 2, 3.
        for (int gone : c.leftOut)
            members[gone] = QStringLiteral("-");

        const ProbeRun list = scanprobe(QStringList{QStringLiteral("--raid"), c.spec} << members);
        ASSERT_EQ(list.rc, 0) << list.out.constData();
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        // One line for the disk and one for each volume. The volumes adjoin: the first starts at
        // 2048 and is 81920 long, so the second starts at 83968. The scans below pick them as 1
        // and 2.
        ASSERT_EQ(lines.size(), 3) << list.out.constData();
        EXPECT_TRUE(lines[0].startsWith("0\t16\t0\t")) << lines[0].constData();
        EXPECT_TRUE(lines[1].contains("\t17\t2048\t81920\tFAT")) << lines[1].constData();
        EXPECT_TRUE(lines[2].contains("\t17\t83968\t79872\tNTFS")) << lines[2].constData();

        const QString fatDir = dir.filePath(QStringLiteral("fat%1").arg(index));
        const ProbeRun fat = scanprobe(QStringList{QStringLiteral("--raid"), c.spec}
                                  << members << QStringLiteral("--scan") << QStringLiteral("1")
                                  << QStringLiteral("--extract") << fatDir);
        ASSERT_EQ(fat.rc, 0) << fat.out.constData();
        // At 3146962 bytes the file is far longer than a stripe of these arrays (192 KiB of data
        // at most), so with members left out its blocks have to be rebuilt.
        EXPECT_TRUE(fat.out.contains("F\t0\t3146962\tALPHA.BIN\t0")) << fat.out.constData();
        expectSameFile(fatDir + QStringLiteral("/ALPHA.BIN"), "alpha.bin");
        expectSameFile(fatDir + QStringLiteral("/DOCS/BETA.TXT"), "beta.txt");

        const QString ntfsDir = dir.filePath(QStringLiteral("ntfs%1").arg(index));
        const ProbeRun ntfs = scanprobe(QStringList{QStringLiteral("--raid"), c.spec}
                                   << members << QStringLiteral("--scan") << QStringLiteral("2")
                                   << QStringLiteral("--extract") << ntfsDir);
        ASSERT_EQ(ntfs.rc, 0) << ntfs.out.constData();
        expectSameFile(ntfsDir + QStringLiteral("/gamma.bin"), "gamma.bin");
    }
}

TEST_F(ScanprobeRaid, RefusesArraysItCannotRead)
{
    const QStringList members =
        stripe({"--level", "5", "--members", "3", "--block-kib", "64", "--order", "left-sync"}, 3, QStringLiteral("r"));
    // The member images are intact, so each refusal comes from the arguments alone. Code 2 stands
    // for a request turned down as given, which includes a scan of entry 0.
    const QStringList bad[] = {
        QStringList{"--raid", "5:0:left-sync"} << members,              // block size 0
        QStringList{"--raid", "4:64:left-sync"} << members,             // no such level
        QStringList{"--raid", "5:64:upward"} << members,                // no such order
        QStringList{"--raid", "5:64:left-sync", members[0], "-", "-"},  // two members gone from RAID 5
        QStringList{"--raid", "0:64:left-sync", members[0], "-"},       // RAID 0 has no redundancy
        QStringList{"--raid", "5:64:left-sync"} << members << "--scan" << "0",
    };
    for (const QStringList& args : bad) {
        const ProbeRun r = scanprobe(args);
        EXPECT_EQ(r.rc, 2) << args.join(QLatin1Char(' ')).toStdString() << ": " << r.out.constData();
    }
    // The disk lists entries 0 to 2, so 3 is the first number past the end. The array itself is
    // readable here, hence code 1 and not 2.
    const ProbeRun past = scanprobe(QStringList{"--raid", "5:64:left-sync"} << members << "--scan" << "3");
    EXPECT_EQ(past.rc, 1) << past.out.constData();
}

} // namespace
