// The destination guard against real mounts (root only): btrfs on loop
// devices, where the file system's device number names no block device, an
// NTFS image mounted through FUSE, and an unrelated tmpfs.
#include "saving/destination_guard.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "saving/mount_table.h"
#include "tests/support/mounts.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace {

// Asks the guard about real mounts, so its answers come from the machine's own mount table and
// device tree. The tests make an image with system tools, mount it directly or over a loop device,
// and try destinations inside the mount; some add an unrelated tmpfs or the folder holding the
// image as the allowed counterpart. Loop devices are declared before the mounts that use them,
// because C++ destroys locals in reverse order and the mount has to go first. The last test needs
// no mount and parses a fixed text.
bool sparseFile(const QString& path, qint64 size)
{
    QFile f(path);
    // Sets the length without writing data, so a 128 MiB image takes hardly any room where the
    // file system supports holes.
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// No SystemRoots are passed, so the defaults apply. The sources are resolved anew at each call,
// after the test has attached and mounted its devices.
bool refused(const QString& destination, const QStringList& sources)
{
    return saving::DestinationOnSources(destination, saving::ProtectedSources(sources));
}

class DestinationMounts : public ::testing::Test {
protected:
    // A fixture member outlives the locals of the test body, so the folder is removed only after
    // the mounts inside it are gone.
    QTemporaryDir dir;

    void SetUp() override
    {
        QDR_REQUIRE_MOUNTS();
        ASSERT_TRUE(dir.isValid());
    }
    // An unrelated small tmpfs.
    std::unique_ptr<testutil::Mount> tmpfs()
    {
        // A tmpfs has no block device behind it, so no source here can hold it.
        return std::make_unique<testutil::Mount>(
            QStringLiteral("mount"), QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                 QStringLiteral("size=1M"), QStringLiteral("tmpfs")},
            dir.filePath(QStringLiteral("tmpfs")));
    }
};

TEST_F(DestinationMounts, BtrfsOnTheSourceLoopDeviceIsRefused)
{
    QDR_REQUIRE_TOOL("mkfs.btrfs");
    const QString image = dir.filePath(QStringLiteral("btrfs.img"));
    // 128 MiB, 134217728 bytes; the ll suffix makes the shift a 64-bit one, as the size parameter
    // is.
    ASSERT_TRUE(sparseFile(image, 128ll << 20));
    testutil::LoopDevice loop(image);
    if (loop.path().isEmpty())
        GTEST_SKIP() << "skipped: no loop device can be attached here";
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), QStringLiteral("-f"), loop.path()}, &out), 0)
        << out.constData();
    testutil::Mount mount(QStringLiteral("mount"), {loop.path()}, dir.filePath(QStringLiteral("btrfs")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: btrfs cannot be mounted here: " << mount.output().constData();
    // Only a name: the folder is not created, so the guard has to judge it by the mount above it,
    // and a later check can tell whether anything was written.
    const QString dest = mount.path() + QStringLiteral("/recovered");

    // The file system's device number is an anonymous one, not the loop's.
    EXPECT_TRUE(refused(dest, {loop.path()})) << "the loop device carries the btrfs";
    EXPECT_TRUE(refused(dest, {image})) << "the image file is behind the loop device";
    EXPECT_FALSE(QFileInfo::exists(dest)) << "the check writes nothing";

    const std::unique_ptr<testutil::Mount> other = tmpfs();
    ASSERT_TRUE(other->ok()) << other->output().constData();
    EXPECT_FALSE(refused(other->path() + QStringLiteral("/recovered"), {loop.path()}));
    EXPECT_FALSE(refused(other->path() + QStringLiteral("/recovered"), {image}));
}

// Protects the member that the mount table does not name. The guard has to get from the mounted
// file system to all its devices, and for imageB one step further, from the image to the loop
// device over it.
TEST_F(DestinationMounts, AMemberOfAMultiDeviceBtrfsIsRefused)
{
    QDR_REQUIRE_TOOL("mkfs.btrfs");
    const QString imageA = dir.filePath(QStringLiteral("a.img"));
    const QString imageB = dir.filePath(QStringLiteral("b.img"));
    ASSERT_TRUE(sparseFile(imageA, 128ll << 20) && sparseFile(imageB, 128ll << 20));
    testutil::LoopDevice a(imageA);
    testutil::LoopDevice b(imageB);
    if (a.path().isEmpty() || b.path().isEmpty())
        GTEST_SKIP() << "skipped: no loop devices can be attached here";
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-d"),
                                                           QStringLiteral("raid1"), QStringLiteral("-m"), QStringLiteral("raid1"),
                                                           a.path(), b.path()}, &out), 0)
        << out.constData();
    // The kernel learns of the second member when the devices are scanned.
    testutil::run(QStringLiteral("btrfs"), {QStringLiteral("device"), QStringLiteral("scan"), a.path(), b.path()}, &out);
    // Mounted through the first member; raid1 for data and metadata spreads the file system over
    // both.
    testutil::Mount mount(QStringLiteral("mount"), {a.path()}, dir.filePath(QStringLiteral("raid")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: btrfs cannot be mounted here: " << mount.output().constData();
    // The mount names the first device only; the second is a member too.
    EXPECT_TRUE(refused(mount.path() + QStringLiteral("/out"), {b.path()}));
    EXPECT_TRUE(refused(mount.path() + QStringLiteral("/out"), {imageB}));
}

// Uses DestinationOnSource with a node and the app in place of the helper above, so the source
// paths are also worked out from the node. ntfs-3g is given the image file, without a loop device
// that could tie the mount to it.
TEST_F(DestinationMounts, AFuseMountOfTheSourceImageIsRefusedByTheCheckTheWindowMakes)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "skipped: no /dev/fuse here";
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    QByteArray out;
    ASSERT_TRUE(testutil::makeNtfsImage(image, 16ll << 20, &out)) << out.constData();
    testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, dir.filePath(QStringLiteral("mnt")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: ntfs-3g cannot mount here: " << mount.output().constData();

    // The image is the scanned volume, as the results window knows it.
    DriveListNode node;
    node.kind = kImageVolume;
    node.imagePath = image;
    GlobalApp& app = GlobalAppInstance();
    const QString dest = mount.path() + QStringLiteral("/recovered");
    EXPECT_TRUE(saving::DestinationOnSource(dest, &node, app));
    EXPECT_TRUE(saving::DestinationOnSource(mount.path(), &node, app));

    // The image file itself is what the FUSE mount names.
    const std::optional<saving::MountEntry> entry = saving::MountOf(mount.path(), saving::ReadMountTable());
    // Must hold before entry is dereferenced below.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->source, image);

    const std::unique_ptr<testutil::Mount> other = tmpfs();
    ASSERT_TRUE(other->ok()) << other->output().constData();
    EXPECT_FALSE(saving::DestinationOnSource(other->path() + QStringLiteral("/recovered"), &node, app));
    EXPECT_TRUE(QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "nothing appeared in the mount";
}

TEST_F(DestinationMounts, AnExt4ImageAndItsLoopDeviceLeaveTheirHoldingFileSystemFree)
{
    QDR_REQUIRE_TOOL("mke2fs");
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    // mke2fs copies this tree into the new file system through -d, so the image has contents
    // without being mounted for writing.
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/a.txt"), "ext4 file"));
    const QString image = dir.filePath(QStringLiteral("ext4.img"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                       QStringLiteral("ext4"), QStringLiteral("-d"), tree, image,
                                                       QStringLiteral("16M")}, &out), 0)
        << out.constData();
    testutil::LoopDevice loop(image);
    if (loop.path().isEmpty())
        GTEST_SKIP() << "skipped: no loop device can be attached here";
    testutil::Mount mount(QStringLiteral("mount"), {loop.path()}, dir.filePath(QStringLiteral("ext4")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: ext4 cannot be mounted here: " << mount.output().constData();
    // Two places on the holding file system and two inside the mounted image. Each is asked about
    // with the image and with the loop device as source, and both must give the same answer.
    const struct {
        const char* name;
        QString destination;
        bool refused;
    } cases[] = {
        {"beside the image", dir.filePath(QStringLiteral("beside")), false},
        {"the folder that holds the image", dir.path(), false},
        {"inside the image's mount", mount.path() + QStringLiteral("/recovered"), true},
        {"the image's mount itself", mount.path(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused(c.destination, {image}), c.refused);
        EXPECT_EQ(refused(c.destination, {loop.path()}), c.refused);
    }
    EXPECT_FALSE(QFileInfo::exists(mount.path() + QStringLiteral("/recovered"))) << "the check writes nothing";
}

TEST(MountTable, EscapedNamesAndOptionalFieldsAreRead)
{
    // Three of the five lines are usable: "bad line" has too few fields and "x:y" is no device
    // number. The second line has two optional fields before the dash, so type and source have to
    // be found from the dash and not by a fixed position. \040 is octal for 32, a space.
    const QByteArray text =
        "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
        "36 35 98:0 /mnt1 /mnt\\040two rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "40 35 0:41 / /media/img rw - fuse /home/u/my\\040disk.img rw,user_id=0\n"
        "bad line\n"
        "41 35 x:y / /z rw - tmpfs tmpfs rw\n";
    const std::vector<saving::MountEntry> table = saving::ParseMountInfo(text);
    // ASSERT, because the checks below index entries 1 and 2.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].mountPoint, QStringLiteral("/mnt two"));
    EXPECT_EQ(table[1].fsType, QStringLiteral("ext3"));
    EXPECT_EQ(table[1].source, QStringLiteral("/dev/root"));
    // From "98:0" in the third field.
    EXPECT_EQ(major(table[1].device), 98u);
    EXPECT_EQ(table[2].source, QStringLiteral("/home/u/my disk.img"));
    EXPECT_EQ(table[2].fsType, QStringLiteral("fuse"));
}

} // namespace
