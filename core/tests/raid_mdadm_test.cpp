// The RAID reader against Linux md as an independent peer: mdadm builds a
// RAID 0 array and RAID 5 arrays in md's four layouts (left- and
// right-symmetric and -asymmetric, which are our four parity orders) over loop devices of empty member
// files, the flat image is written into the md device with dd, the array is
// stopped, and the reader reads the member files back equal to the flat
// image, healthy and with one member file left out.
//
// This needs root, loop devices, the md driver and mdadm. CI runs
// unprivileged, so the test skips there (even with CI=true) and is run by
// hand as root. RAID 6 is not compared: md places its P and Q differently
// from the layouts the reader knows.
#include "core/global_app.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/tests/raid_fixtures.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

using namespace raidfixtures;

namespace {

constexpr const char* kSkipText =
    "needs root, loop devices, the md driver (/proc/mdstat) and mdadm; CI runs unprivileged, so this peer "
    "check runs by hand as root";

bool mdAvailable()
{
    return ::geteuid() == 0 && QFileInfo::exists(QStringLiteral("/dev/loop-control")) &&
           QFileInfo::exists(QStringLiteral("/proc/mdstat")) && testutil::haveTool(QStringLiteral("mdadm")) &&
           testutil::haveTool(QStringLiteral("losetup"));
}

// Loop devices and an md array, taken down again whatever happens.
class MdArray {
public:
    ~MdArray() { stop(); }

    bool attach(const QString& file)
    {
        QByteArray out;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), file}, &out) != 0)
            return false;
        loops << QString::fromUtf8(out).trimmed();
        return true;
    }

    // `order` 0..3 picks md's RAID 5 layout matching our parity order index.
    bool create(int level, int members, int order)
    {
        // A node number no array of the machine uses.
        const QByteArray mdstat = testutil::readFile(QStringLiteral("/proc/mdstat"));
        for (int n = 127; n > 100 && device.isEmpty(); --n)
            if (!mdstat.contains("md" + QByteArray::number(n) + " ") && !QFileInfo::exists(QStringLiteral("/dev/md%1").arg(n)))
                device = QStringLiteral("/dev/md%1").arg(n);
        if (device.isEmpty())
            return false;
        QStringList args{QStringLiteral("--create"), device, QStringLiteral("--run"), QStringLiteral("--metadata=1.2"),
                         QStringLiteral("--level=%1").arg(level), QStringLiteral("--raid-devices=%1").arg(members),
                         QStringLiteral("--chunk=64"), QStringLiteral("--assume-clean")};
        static const char* const layouts[] = {"left-symmetric", "left-asymmetric", "right-symmetric",
                                              "right-asymmetric"};
        if (level == 5)
            args << QStringLiteral("--layout=") + QLatin1String(layouts[order & 3]);
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("mdadm"), args << loops, &out);
        EXPECT_EQ(rc, 0) << out.constData();
        created = rc == 0;
        return created;
    }

    // The data offset mdadm chose, in sectors (the same on every member).
    std::uint64_t dataOffset() const
    {
        QByteArray out;
        testutil::run(QStringLiteral("mdadm"), {QStringLiteral("--examine"), loops.first()}, &out);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(R"(Data Offset\s*:\s*(\d+) sectors)")).match(QString::fromUtf8(out));
        return m.hasMatch() ? m.captured(1).toULongLong() : ~0ull;
    }

    std::uint64_t sizeBytes() const
    {
        const QString name = QFileInfo(device).fileName();
        return testutil::readFile(QStringLiteral("/sys/block/%1/size").arg(name)).trimmed().toULongLong() * 512;
    }

    void stop()
    {
        if (created)
            testutil::run(QStringLiteral("mdadm"), {QStringLiteral("--stop"), device});
        created = false;
        for (const QString& loop : loops)
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        loops.clear();
    }

    QStringList loops;
    QString device;
    bool created = false;
};

class RaidMdadmTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RaidVolumeReader* previousReader = nullptr;

    void SetUp() override
    {
        if (!mdAvailable())
            GTEST_SKIP() << kSkipText;
        ASSERT_TRUE(dir.isValid());
        previousReader = GlobalAppInstance().raidReader;
        GlobalAppInstance().raidReader = &DefaultRaidReader();
    }
    void TearDown() override
    {
        if (previousReader)
            GlobalAppInstance().raidReader = previousReader;
    }

    // Builds the array with mdadm, writes a counter image into it with dd and
    // stops it; returns the image and sets the shape the reader needs.
    QByteArray buildWithMd(int level, int members, const QString& prefix, RaidShape& shape, int order = 0)
    {
        MdArray md;
        for (int i = 0; i < members; ++i) {
            QFile f(prefix + QString::number(i));
            if (!f.open(QIODevice::WriteOnly) || !f.resize(24 * 1024 * 1024))
                return {};
            f.close();
            if (!md.attach(f.fileName()))
                return {};
        }
        if (!md.create(level, members, order))
            return {};
        const std::uint64_t size = md.sizeBytes();
        const QByteArray flat = counterImage(std::min<std::uint64_t>(size, 16u * 1024 * 1024));
        const QString flatPath = dir.filePath(QStringLiteral("flat-%1-%2.img").arg(level).arg(order));
        if (flat.isEmpty() || !testutil::writeFile(flatPath, flat))
            return {};
        QByteArray out;
        const int rc = testutil::run(QStringLiteral("dd"),
                                     {QStringLiteral("if=") + flatPath, QStringLiteral("of=") + md.device,
                                      QStringLiteral("bs=1M"), QStringLiteral("conv=fsync"), QStringLiteral("status=none")},
                                     &out);
        EXPECT_EQ(rc, 0) << out.constData();
        shape = RaidShape{level, members, order, 1, 128, md.dataOffset()};
        md.stop();
        return rc == 0 && shape.start != ~0ull ? flat : QByteArray();
    }
};

TEST_F(RaidMdadmTest, Raid0MembersReadAsTheMdArray)
{
    RaidShape shape;
    const QString prefix = dir.filePath(QStringLiteral("r0-m"));
    const QByteArray flat = buildWithMd(0, 3, prefix, shape);
    ASSERT_FALSE(flat.isEmpty());
    {
        InstalledRaid raid(prefix, shape);
        checkWholeVolume(flat, "md RAID 0, " + describe(shape));
    }
    // Without a member nothing can be read.
    InstalledRaid raid(prefix, shape, {1});
    std::vector<std::uint8_t> buf(512 * 1024);
    EXPECT_FALSE(ReadSectors(kAnyDrive, 0, buf.data(), static_cast<std::uint32_t>(buf.size())));
}

TEST_F(RaidMdadmTest, Raid5MembersInEveryLayoutReadAsTheMdArray)
{
    for (int order = 0; order < 4; ++order) {
        RaidShape shape;
        const QString prefix = dir.filePath(QStringLiteral("r5-%1-m").arg(order));
        const QByteArray flat = buildWithMd(5, 4, prefix, shape, order);
        ASSERT_FALSE(flat.isEmpty()) << orderName(order);
        {
            InstalledRaid raid(prefix, shape);
            checkWholeVolume(flat, "md RAID 5, " + describe(shape));
        }
        InstalledRaid raid(prefix, shape, {2});
        checkWholeVolume(flat, "md RAID 5 without member 2, " + describe(shape));
        if (HasFatalFailure())
            return;
    }
}

} // namespace
