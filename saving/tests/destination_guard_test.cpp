// The guard that refuses a destination on the storage being recovered: by
// device numbers, for image files and for block devices with the relations
// that sysfs reports (a tree of our own stands in for /sys).
#include "saving/destination_guard.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Checks when a destination counts as lying on the storage being recovered: image files, an
// optical drive, and block devices tied together in a device tree. The device tests take the real
// number of a real folder from stat and give that number a role in an invented tree, so the
// destination's own device leads into relations the test chose. The tree's root, and a made-up
// proc folder where the mount table matters, reach the guard through SystemRoots. Tests that set
// drive fields in the shared GlobalApp put them back at the end, because later tests use the same
// object.
dev_t deviceOf(const QString& path)
{
    struct stat st {};
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. After a
    // failed stat the zeroed st gives device 0 and the test goes on with the failure recorded.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st.st_dev;
}

// A sysfs tree: /dev/block/M:m links to the device folder, which holds a
// "dev" file and, for a partition, a "partition" file.
class FakeSysfs {
public:
    // The link folder has to exist before addDevice runs, because QFile::link does not create the
    // folders above a link.
    explicit FakeSysfs(const QString& root) : m_root(root) { QDir().mkpath(root + QStringLiteral("/dev/block")); }

    // `folder` relative to devices/; `partitionOf` folder of the disk when a
    // partition (the partition then lies inside it).
    QString addDevice(const QString& folder, dev_t dev, bool partition)
    {
        const QString dir = m_root + QStringLiteral("/devices/") + folder;
        QDir().mkpath(dir);
        // Same form as the kernel's own file: makedev(240, 1) is written as "240:1" and a newline.
        testutil::writeFile(dir + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major(dev)).arg(minor(dev)).toLatin1());
        if (partition)
            testutil::writeFile(dir + QStringLiteral("/partition"), "1\n");
        // This link is the way from a bare device number to its folder: 240:1 is looked up as
        // dev/block/240:1 below the root.
        QFile::link(dir, m_root + QStringLiteral("/dev/block/%1:%2").arg(major(dev)).arg(minor(dev)));
        return dir;
    }
    // Makes `below` a device that `dir` is built on (device mapper, md).
    void addSlave(const QString& dir, const QString& belowDir, const QString& name)
    {
        // The lower device is reached by a link inside slaves/, so following it ends in a folder
        // that has its own "dev" file to compare.
        QDir().mkpath(dir + QStringLiteral("/slaves"));
        QFile::link(belowDir, dir + QStringLiteral("/slaves/") + name);
    }
    // Makes the device of `dir` a loop device over `file`.
    void setLoopBacking(const QString& dir, const QString& file)
    {
        QDir().mkpath(dir + QStringLiteral("/loop"));
        testutil::writeFile(dir + QStringLiteral("/loop/backing_file"), QFile::encodeName(file) + '\n');
    }
    const QString& root() const { return m_root; }

private:
    QString m_root;
};

// Replaces the sysfs root only; the proc member keeps its default, so tests using this do not fake
// the mount table.
saving::SystemRoots roots(const FakeSysfs& fs)
{
    saving::SystemRoots r;
    r.sysfs = fs.root();
    return r;
}

} // namespace

TEST(DestinationGuard, AFolderBesideASourceImageIsFree)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString image = tmp.filePath(QStringLiteral("disk.img"));
    testutil::writeFile(image, QByteArray(4096, '\0'));

    DriveListNode node;
    node.kind = kImageVolume;
    node.imagePath = image;
    GlobalApp& app = GlobalAppInstance();
    // New files on the file system that holds the image cannot change it.
    EXPECT_FALSE(saving::DestinationOnSource(tmp.filePath(QStringLiteral("out")), &node, app));
    // Several levels of this path do not exist yet, so the answer has to be found without a folder
    // to stat at the path itself.
    EXPECT_FALSE(saving::DestinationOnSource(tmp.filePath(QStringLiteral("new/folder/below")), &node, app));
    EXPECT_FALSE(saving::DestinationOnSource(tmp.path(), &node, app));
}

TEST(DestinationGuard, InTheImageReadModeOnlyTheImageFileIsASource)
{
    QTemporaryDir tmp;
    const QString image = tmp.filePath(QStringLiteral("raw.img"));
    testutil::writeFile(image, QByteArray(4096, '\0'));
    GlobalApp& app = GlobalAppInstance();
    app.drives.ImageFilePath = image;
    app.drives.ImageSourceActive = 1;
    // A node of the image whose records name disk 0 (as a program-made
    // image's trailer does): that disk is not read in this mode.
    DriveListNode node;
    node.kind = kImageInnerVolume;
    DiskRecord disk;
    // 0x80 is the first hard disk in BIOS numbering, the disk 0 spoken of above.
    disk.driveNumber = 0x80;
    node.disk = disk;
    // The whole list is compared, so an added path for the disk would fail here even if it did no
    // harm to the destination check below.
    EXPECT_EQ(saving::SourceBackingPaths(&node, app), QStringList{image});
    EXPECT_FALSE(saving::DestinationOnSource(tmp.path(), &node, app));
    // The app object outlives the test; with the mode left on, later tests would get this image as
    // their source.
    app.drives.ImageSourceActive = 0;
    app.drives.ImageFilePath.clear();
}

// Tries both ways a mount can lead back to an image: the mount table names the file itself, or it
// names a loop device whose backing file is the image. mnt is a plain folder, nothing is mounted;
// a written mountinfo line claims its device number for a mount there. Each way is also tried with
// another image, which must stay allowed.
TEST(DestinationGuard, AMountOfTheSourceImageIsRefused)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString image = tmp.filePath(QStringLiteral("disk.img"));
    testutil::writeFile(image, QByteArray(4096, '\0'));
    const QString other = tmp.filePath(QStringLiteral("other.img"));
    testutil::writeFile(other, QByteArray(4096, '\0'));
    const QString mnt = tmp.filePath(QStringLiteral("mnt"));
    QDir().mkpath(mnt);
    const dev_t dev = deviceOf(mnt);
    const saving::BackingSet sources = saving::ProtectedSources({image});

    struct Case {
        const char* name;
        QString mountSource;    // what the mount table names for the folder
        QString loopBacking;    // the file behind the folder's device when a loop device
        bool refused;
    };
    const Case cases[] = {
        {"a FUSE mount of the image", image, {}, true},
        {"a FUSE mount of another image", other, {}, false},
        {"a loop device over the image", QStringLiteral("/dev/loop9"), image, true},
        {"a loop device over another image", QStringLiteral("/dev/loop9"), other, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A root of its own for each case, so that the backing_file of one loop case is not found
        // by the next.
        const QString root = tmp.filePath(QStringLiteral("roots%1").arg(n++));
        FakeSysfs fs(root + QStringLiteral("/sys"));
        const QString dir = fs.addDevice(QStringLiteral("virtual/block/dev"), dev, false);
        if (!c.loopBacking.isEmpty())
            fs.setLoopBacking(dir, c.loopBacking);
        QDir().mkpath(root + QStringLiteral("/proc/self"));
        // After the two ids come major:minor, the root, the mount point and the options; behind
        // the lone dash stand the type, the source and the super options. The two paths are filled
        // in by one arg call, so a percent sign in the first is not taken for a place marker.
        testutil::writeFile(root + QStringLiteral("/proc/self/mountinfo"),
                            QStringLiteral("40 1 %1:%2 / %3 rw,relatime - fuseblk %4 rw\n")
                                .arg(major(dev))
                                .arg(minor(dev))
                                .arg(mnt, c.mountSource)
                                .toUtf8());
        saving::SystemRoots r;
        r.sysfs = fs.root();
        r.proc = root + QStringLiteral("/proc");
        EXPECT_EQ(saving::DestinationOnSources(mnt + QStringLiteral("/out"), sources, r), c.refused);
    }
}

TEST(DestinationGuard, OpticalSourceProtectsTheChosenDrivesDevice)
{
    GlobalApp& app = GlobalAppInstance();
    CCDInfo info;
    auto drive = std::make_unique<OpticalDriveNode>();
    drive->DevicePath = QStringLiteral("/dev/sr7");
    // A plain pointer: `drive` keeps ownership and has to live as long as info is in use.
    info.CurrentNode = drive.get();
    app.drives.OpticalDriveInfo = &info;
    app.drives.OpticalSource = 1;
    EXPECT_TRUE(saving::SourceBackingPaths(nullptr, app).contains(QStringLiteral("/dev/sr7")));
    // Only the flag changes while the drive stays chosen, which shows that the flag decides
    // whether the path is protected.
    app.drives.OpticalSource = 0;
    EXPECT_FALSE(saving::SourceBackingPaths(nullptr, app).contains(QStringLiteral("/dev/sr7")));
    // info is a local, so the shared app object must not keep its address after the test returns.
    app.drives.OpticalDriveInfo = nullptr;
}

// One real folder plays a different part in each tree: the device itself, a partition, or a mapped
// device. The allowed cases build the same tree as the refused ones before them and change only
// the protected number, so the relation alone makes the difference.
TEST(DestinationGuard, RelationsOfDevicesDecide)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    const dev_t destDev = deviceOf(dest);

    struct Case {
        const char* name;
        // Builds the tree and returns the protected devices.
        std::function<std::vector<dev_t>(FakeSysfs&)> setUp;
        bool refused;
    };
    // Linux sets majors 240 to 254 aside for local and experimental use, so these numbers are
    // unlikely to equal destDev.
    const dev_t disk = makedev(240, 0), otherDisk = makedev(240, 16), lower = makedev(240, 1);
    const Case cases[] = {
        {"the destination's own device", [&](FakeSysfs& fs) {
             fs.addDevice(QStringLiteral("dest"), destDev, false);
             return std::vector<dev_t>{destDev};
         }, true},
        {"a partition of a protected disk", [&](FakeSysfs& fs) {
             fs.addDevice(QStringLiteral("disk"), disk, false);
             // Nesting is the relation: the partition's folder lies inside "disk", whose "dev"
             // file holds the protected number.
             fs.addDevice(QStringLiteral("disk/part"), destDev, true);
             return std::vector<dev_t>{disk};
         }, true},
        {"a partition of another disk", [&](FakeSysfs& fs) {
             fs.addDevice(QStringLiteral("disk"), disk, false);
             fs.addDevice(QStringLiteral("disk/part"), destDev, true);
             return std::vector<dev_t>{otherDisk};
         }, false},
        {"a mapped device over a protected partition", [&](FakeSysfs& fs) {
             // "disk" gets no "dev" file here, so the refusal can come only through the slaves
             // link to "lower".
             const QString below = fs.addDevice(QStringLiteral("disk/lower"), lower, true);
             const QString mapped = fs.addDevice(QStringLiteral("virtual/dm-0"), destDev, false);
             fs.addSlave(mapped, below, QStringLiteral("lower"));
             return std::vector<dev_t>{lower};
         }, true},
        {"a mapped device over another partition", [&](FakeSysfs& fs) {
             const QString below = fs.addDevice(QStringLiteral("disk/lower"), lower, true);
             const QString mapped = fs.addDevice(QStringLiteral("virtual/dm-0"), destDev, false);
             fs.addSlave(mapped, below, QStringLiteral("lower"));
             return std::vector<dev_t>{otherDisk};
         }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs fs(tmp.filePath(QStringLiteral("sys%1").arg(n++)));
        // setUp has to run before the check, since it builds the tree as well as naming the
        // protected devices.
        const std::vector<dev_t> protectedDevices = c.setUp(fs);
        EXPECT_EQ(saving::DestinationOnDevices(dest, protectedDevices, roots(fs)), c.refused);
    }
}

TEST(DestinationGuard, AWholeDiskHoldsEveryPartitionButPartitionsAreApart)
{
    QTemporaryDir tmp;
    const QString dest = tmp.filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    const dev_t destDev = deviceOf(dest);
    const QString diskNode = tmp.filePath(QStringLiteral("disk"));
    const QString partNode = tmp.filePath(QStringLiteral("part"));
    const QString destNode = tmp.filePath(QStringLiteral("destpart"));
    const dev_t disk = makedev(240, 32), part1 = makedev(240, 33);
    // The nodes merely carry device numbers and the test does not open them, so no driver for
    // major 240 is needed. destNode carries the real number of the file system that holds dest.
    if (::mknod(QFile::encodeName(diskNode).constData(), S_IFBLK | 0600, disk) != 0 ||
        ::mknod(QFile::encodeName(partNode).constData(), S_IFBLK | 0600, part1) != 0 ||
        ::mknod(QFile::encodeName(destNode).constData(), S_IFBLK | 0600, destDev) != 0)
        GTEST_SKIP() << "making device nodes needs root";
    FakeSysfs fs(tmp.filePath(QStringLiteral("sys")));
    fs.addDevice(QStringLiteral("disk"), disk, false);
    fs.addDevice(QStringLiteral("disk/disk1"), part1, true);
    // The destination's file system lies on the second partition.
    fs.addDevice(QStringLiteral("disk/disk2"), destDev, true);

    const saving::SystemRoots r = roots(fs);
    // dest maps to disk/disk2, and the folder above it has 240:32, the number of diskNode. In the
    // next check 240:33 belongs to disk/disk1, a sibling that does not contain disk2.
    EXPECT_TRUE(saving::DestinationOnSources(dest, saving::ProtectedSources({diskNode}, r), r))
        << "the whole disk holds the destination's partition";
    EXPECT_FALSE(saving::DestinationOnSources(dest, saving::ProtectedSources({partNode}, r), r))
        << "another partition of the same disk is apart";
    EXPECT_TRUE(saving::DestinationOnSources(dest, saving::ProtectedSources({destNode}, r), r))
        << "the destination's own partition";
}
