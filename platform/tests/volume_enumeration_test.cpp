// The Linux volume enumeration against a fake sysfs tree (a disk with
// partitions and a removable disk), the image-file enumeration on a disk
// made by sfdisk, and - as root with partitioned loop devices - the real
// sysfs against the image enumeration of the same image.
#include "platform/block_device_providers.h"
#include "platform/volume_enumeration.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace platform;

namespace {

// Ends the text with a newline, as sysfs files do, so the readers under test have to trim what
// they read.
bool mkfile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    return testutil::writeFile(path, text + '\n');
}

// <root>/sys as the kernel lays it out: device folders with the partitions
// inside their disk's folder, linked from class/block and block.
class FakeSysfs : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString sys, dev, mnt;

    // Sizes and starts are in 512-byte sectors. Partition number 0 stands for a whole disk, which
    // gets no `partition` or `start` file; the enumeration tells disks and partitions apart by
    // whether that `partition` file has content.
    void device(const QString& name, const QString& parent, const QByteArray& devNumber, std::uint64_t size,
                int partition = 0, std::uint64_t start = 0, bool removable = false)
    {
        // The nesting matters: enumerateLinuxVolumes takes the name of a partition's disk from the
        // folder above the partition's own.
        const QString folder = parent.isEmpty() ? sys + QStringLiteral("/devices/virtual/block/") + name
                                                : sys + QStringLiteral("/devices/virtual/block/") + parent + QLatin1Char('/') + name;
        mkfile(folder + QStringLiteral("/dev"), devNumber);
        mkfile(folder + QStringLiteral("/size"), QByteArray::number(size));
        mkfile(folder + QStringLiteral("/removable"), removable ? "1" : "0");
        if (partition) {
            mkfile(folder + QStringLiteral("/partition"), QByteArray::number(partition));
            mkfile(folder + QStringLiteral("/start"), QByteArray::number(start));
        } else {
            // Only whole disks are linked from `block`, while `class/block` below lists disks and
            // partitions alike.
            QDir().mkpath(sys + QStringLiteral("/block"));
            QFile::link(folder, sys + QStringLiteral("/block/") + name);
        }
        QDir().mkpath(sys + QStringLiteral("/class/block"));
        QFile::link(folder, sys + QStringLiteral("/class/block/") + name);
    }

    // The assertion needs a function returning void, and its failure leaves only this helper:
    // SetUp carries on after it.
    void mkfs(const QString& tool, const QStringList& args)
    {
        ASSERT_EQ(testutil::run(tool, args), 0) << qPrintable(tool);
    }

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mke2fs");
        QDR_REQUIRE_TOOL("mkfs.exfat");
        sys = tmp.filePath(QStringLiteral("sys"));
        dev = tmp.filePath(QStringLiteral("dev"));
        mnt = tmp.filePath(QStringLiteral("media/usb stick"));
        QDir().mkpath(dev);
        QDir().mkpath(mnt);
        device(QStringLiteral("sda"), {}, "8:0", 262144);
        // The partitions follow each other without overlap: sda1 ends at 2048 + 32768 = 34816,
        // where sda2 starts, and sda2 ends at 34816 + 65536 = 100352, where sda3 starts. sda5 ends
        // at 122880, within the disk's 262144 sectors.
        device(QStringLiteral("sda1"), QStringLiteral("sda"), "8:1", 32768, 1, 2048);
        device(QStringLiteral("sda2"), QStringLiteral("sda"), "8:2", 65536, 2, 34816);
        device(QStringLiteral("sda3"), QStringLiteral("sda"), "8:3", 2, 3, 100352);   // extended
        device(QStringLiteral("sda5"), QStringLiteral("sda"), "8:5", 20480, 5, 102400);
        device(QStringLiteral("sdb"), {}, "8:16", 32768, 0, 0, true);

        // Device nodes are image files; sda5 has none (no rights) and is
        // known only through udev's database.
        testutil::writeFile(dev + QStringLiteral("/sda"), {});
        // Resizing sets the length without writing data. The image stays blank, which does no
        // harm, as a disk with partitions is not probed as a whole when volumes are listed.
        QFile::resize(dev + QStringLiteral("/sda"), 262144ll * 512);
        // With -C the tool creates the file itself and takes its size in KiB: 16384 KiB are the
        // 32768 sectors that sysfs reports for sda1.
        mkfs(QStringLiteral("mkfs.fat"), {QStringLiteral("-n"), QStringLiteral("FAKEFAT"), QStringLiteral("-C"),
                                           dev + QStringLiteral("/sda1"), QStringLiteral("16384")});
        testutil::writeFile(dev + QStringLiteral("/sda2"), {});
        QFile::resize(dev + QStringLiteral("/sda2"), 65536ll * 512);
        mkfs(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                         QStringLiteral("ext4"), dev + QStringLiteral("/sda2")});
        testutil::writeFile(dev + QStringLiteral("/sdb"), {});
        QFile::resize(dev + QStringLiteral("/sdb"), 32768ll * 512);
        mkfs(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("CARD"), dev + QStringLiteral("/sdb")});
        // The file is named after the device number, "b" and then 8:5. Only the E: lines are
        // evaluated; the S: line is there to be passed over.
        mkfile(tmp.filePath(QStringLiteral("udev/b8:5")), "S:disk/by-label/UDEVNTFS\nE:ID_FS_TYPE=ntfs\nE:ID_FS_LABEL=UDEVNTFS");
        QByteArray escaped = mnt.toUtf8();
        // The table is split at blanks, so the blank in "usb stick" has to be written as \040, or
        // the path would be cut into two fields.
        escaped.replace(" ", "\\040");
        // Of the listed volumes only sda1 (8:1) has a mount line; the number 0:21 belongs to none
        // of them.
        mkfile(tmp.filePath(QStringLiteral("mountinfo")),
               "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n40 27 8:1 / " + escaped +
                   " rw,relatime - vfat /dev/sda1 rw");
    }

    // Both paths are redirected before first use, so the results do not depend on the mounts and
    // the udev database of the machine running the test.
    std::unique_ptr<LinuxBlockDeviceProvider> provider()
    {
        auto p = std::make_unique<LinuxBlockDeviceProvider>(sys, dev);
        p->setMountInfoPath(tmp.filePath(QStringLiteral("mountinfo")));
        p->setUdevDataRoot(tmp.filePath(QStringLiteral("udev")));
        return p;
    }
};

TEST_F(FakeSysfs, PartitionsAndRemovableDisk)
{
    auto p = provider();
    const std::vector<PhysicalDiskInfo> disks = p->physicalDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].name, QStringLiteral("sda"));
    EXPECT_EQ(disks[0].media, MediaType::Fixed);
    EXPECT_EQ(disks[1].name, QStringLiteral("sdb"));
    EXPECT_EQ(disks[1].media, MediaType::Removable);

    const std::vector<VolumeInfo> v = p->volumes();
    ASSERT_EQ(v.size(), 4u);   // the extended partition's 1 KiB device is not a volume

    // Volumes come disk by disk in the order of the disk list, and within a disk by partition
    // number, so fixed indexes can be used here.
    EXPECT_EQ(v[0].name, QStringLiteral("sda1"));
    EXPECT_EQ(v[0].devicePath, dev + QStringLiteral("/sda1"));
    EXPECT_EQ(v[0].diskNumber, 0);
    EXPECT_EQ(v[0].startSector, 2048u);
    EXPECT_EQ(v[0].sectorCount, 32768u);
    EXPECT_TRUE(v[0].probed);
    EXPECT_EQ(v[0].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(v[0].label, QStringLiteral("FAKEFAT"));
    EXPECT_EQ(v[0].mountPoint, mnt);
    EXPECT_GT(v[0].totalBytes, 0u);   // statvfs of the folder it is "mounted" on
    EXPECT_LE(v[0].freeBytes, v[0].totalBytes);
    EXPECT_FALSE(v[0].removable);

    EXPECT_EQ(v[1].name, QStringLiteral("sda2"));
    EXPECT_EQ(v[1].startSector, 34816u);
    EXPECT_EQ(v[1].fsType, QStringLiteral("ext4"));
    EXPECT_TRUE(v[1].mountPoint.isEmpty());
    // Sizes are filled in by statvfs on the mount point; without a mount point that step is left
    // out and they stay 0.
    EXPECT_EQ(v[1].totalBytes, 0u);

    EXPECT_EQ(v[2].name, QStringLiteral("sda5"));
    EXPECT_EQ(v[2].startSector, 102400u);
    // There is no node to open for sda5, so the direct probe fails, and finding udev's file is
    // what sets `probed`.
    EXPECT_TRUE(v[2].probed);
    EXPECT_EQ(v[2].fsType, QStringLiteral("ntfs"));
    EXPECT_EQ(v[2].label, QStringLiteral("UDEVNTFS"));

    EXPECT_EQ(v[3].name, QStringLiteral("sdb"));
    // A disk without partitions is listed as one volume because a file system type was found on
    // it; a blank one that answers would be left out.
    EXPECT_TRUE(v[3].wholeDisk);
    EXPECT_EQ(v[3].diskNumber, 1);
    EXPECT_EQ(v[3].sectorCount, 32768u);
    EXPECT_EQ(v[3].fsType, QStringLiteral("exfat"));
    EXPECT_EQ(v[3].label, QStringLiteral("CARD"));
    EXPECT_TRUE(v[3].removable);
}

// Disk images attached as loop devices are disks like any other, listed
// after the machine's own disks; loop devices with nothing behind them,
// ram and zram devices are not disks.
TEST_F(FakeSysfs, LoopDevicesWithBackingFileAreDisks)
{
    device(QStringLiteral("loop0"), {}, "7:0", 131072);
    mkfile(sys + QStringLiteral("/devices/virtual/block/loop0/loop/backing_file"), "/home/u/images/two parts.img");
    device(QStringLiteral("loop0p1"), QStringLiteral("loop0"), "259:0", 40960, 1, 2048);
    // Starts where the first partition ends: 2048 + 40960 = 43008.
    device(QStringLiteral("loop0p2"), QStringLiteral("loop0"), "259:1", 81920, 2, 43008);
    device(QStringLiteral("loop1"), {}, "7:1", 0);           // free loop device
    device(QStringLiteral("loop2"), {}, "7:2", 65536);       // size left, no backing file
    // Creates the `loop` folder without a `backing_file` in it, so a nonzero size or the folder
    // alone must not be enough to make a disk.
    mkfile(sys + QStringLiteral("/devices/virtual/block/loop2/loop/offset"), "0");
    device(QStringLiteral("ram0"), {}, "1:0", 8192);
    device(QStringLiteral("zram0"), {}, "252:0", 8192);
    testutil::writeFile(dev + QStringLiteral("/loop0p1"), {});
    QFile::resize(dev + QStringLiteral("/loop0p1"), 40960ll * 512);
    // Only the first partition gets a node with a file system. The second has neither node nor
    // udev entry, yet is expected below, since partitions are listed whether or not a type was
    // found.
    mkfs(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), dev + QStringLiteral("/loop0p1")});

    auto p = provider();
    const std::vector<PhysicalDiskInfo> disks = p->physicalDisks();
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].name, QStringLiteral("sda"));
    EXPECT_EQ(disks[1].name, QStringLiteral("sdb"));
    EXPECT_EQ(disks[2].name, QStringLiteral("loop0"));
    // Numbers follow the order of the list, so loop disks at its end leave sda and sdb with 0 and
    // 1.
    EXPECT_EQ(disks[2].number, 2);
    EXPECT_EQ(disks[2].devicePath, dev + QStringLiteral("/loop0"));
    EXPECT_EQ(disks[2].backingFile, QStringLiteral("/home/u/images/two parts.img"));
    EXPECT_EQ(disks[2].sizeBytes, 131072ull * 512);
    EXPECT_TRUE(disks[0].backingFile.isEmpty());

    std::vector<VolumeInfo> loop;
    // The loop keeps the returned temporary vector alive until it ends, so moving elements out of
    // it is allowed.
    for (VolumeInfo& v : p->volumes())
        if (v.diskNumber == 2)
            loop.push_back(std::move(v));
    ASSERT_EQ(loop.size(), 2u);
    EXPECT_EQ(loop[0].name, QStringLiteral("loop0p1"));
    EXPECT_EQ(loop[0].devicePath, dev + QStringLiteral("/loop0p1"));
    EXPECT_EQ(loop[0].startSector, 2048u);
    EXPECT_EQ(loop[0].sectorCount, 40960u);
    EXPECT_EQ(loop[0].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(loop[0].backingFile, QStringLiteral("/home/u/images/two parts.img"));
    EXPECT_EQ(loop[1].name, QStringLiteral("loop0p2"));
    EXPECT_EQ(loop[1].startSector, 43008u);
    EXPECT_EQ(loop[1].sectorCount, 81920u);
    EXPECT_FALSE(loop[1].wholeDisk);
}

// A folder's volume is found from the mount table as it is when asked: the
// device of the folder, its mount point and type, and where the device lies
// (a partition of a listed disk, a whole disk, or no disk for tmpfs).
TEST_F(FakeSysfs, VolumeOfPathReadsTheMountTableWhenAsked)
{
    const QString folder = tmp.filePath(QStringLiteral("media/usb stick/photos/2024"));
    QDir().mkpath(folder);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The provider takes the device number from stat, so the fake table and the sysfs link must
    // carry the real number of the file system that holds the temporary folder. With it,
    // mountHolding finds the entry in its first pass, which looks only at mounts of the same
    // device.
    const QByteArray own = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    QDir().mkpath(sys + QStringLiteral("/dev/block"));
    // The mount point is compared with the canonical path of the folder; if the temporary folder
    // were reached through a link, an unresolved path would not match as its beginning.
    QByteArray escaped = QFileInfo(mnt).canonicalFilePath().toUtf8();
    escaped.replace(" ", "\\040");
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();

    struct Case {
        const char* what;
        QString target;            // where /sys/dev/block/<dev> leads; empty: nowhere
        QByteArray mountPoint;
        QByteArray type;
        QString wantMount;
        int disk;
        bool whole;
        std::uint64_t start;
    };
    // The sda2 target has a `partition` file, so its start of 34816 is read and the disk is the
    // folder above. The sdb target has none and counts as a whole disk. The empty target makes no
    // link, so only mount point and type are filled in.
    const Case cases[] = {
        {"partition", sys + QStringLiteral("/devices/virtual/block/sda/sda2"), escaped, "ext4",
         QFileInfo(mnt).canonicalFilePath(), 0, false, 34816},
        {"whole disk", sys + QStringLiteral("/devices/virtual/block/sdb"), escaped, "exfat",
         QFileInfo(mnt).canonicalFilePath(), 1, true, 0},
        {"no device", QString(), root.toUtf8(), "tmpfs", root, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same link name, and QFile::link does not replace an existing file, so
        // the link of the case before has to go first.
        QFile::remove(sys + QStringLiteral("/dev/block/") + QString::fromLatin1(own));
        if (!c.target.isEmpty())
            QFile::link(c.target, sys + QStringLiteral("/dev/block/") + QString::fromLatin1(own));
        // A mount of another device on a folder above, and the folder's own.
        mkfile(tmp.filePath(QStringLiteral("mountinfo")),
               "22 1 8:99 / / rw - ext4 /dev/sdz1 rw\n40 22 " + own + " / " + c.mountPoint + " rw,relatime - " +
                   c.type + " /dev/x rw");
        auto p = provider();
        // The root mount 8:99 holds the folder as well, but has another device number and loses to
        // the same-device entry. The provider is new and no disk list was asked for, so this call
        // alone must find the disk number.
        const std::optional<PathVolume> v = p->volumeOfPath(folder);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->mountPoint, c.wantMount);
        EXPECT_EQ(v->fsType, QLatin1String(c.type));
        EXPECT_EQ(v->diskNumber, c.disk);
        EXPECT_EQ(v->wholeDisk, c.whole);
        EXPECT_EQ(v->startSector, c.start);
    }
    // The lookup starts with a stat of the path, so a missing folder gives no value even though a
    // mounted folder lies above it.
    EXPECT_FALSE(provider()->volumeOfPath(tmp.filePath(QStringLiteral("missing"))).has_value());
}

TEST(MountInfo, EscapedPathsAndFirstMountWins)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("mountinfo"));
    // Octal 040 is a blank, 134 a backslash and 011 a tab; the "c" right after 134 shows that
    // exactly three digits are taken. The second line repeats 8:1 and must not replace the first.
    // The last has two fields, fewer than the five a mount needs, and is passed over.
    testutil::writeFile(path, "1 0 8:1 / /a\\040b\\134c rw - ext4 /dev/sda1 rw\n"
                              "2 0 8:1 / /later rw - ext4 /dev/sda1 rw\n"
                              "3 0 8:2 / /tab\\011x rw - ext4 /dev/sda2 rw\n"
                              "short line\n");
    const QHash<QString, QString> m = readMountPoints(path);
    EXPECT_EQ(m.value(QStringLiteral("8:1")), QStringLiteral("/a b\\c"));
    EXPECT_EQ(m.value(QStringLiteral("8:2")), QStringLiteral("/tab\tx"));
    EXPECT_TRUE(readMountPoints(tmp.filePath(QStringLiteral("missing"))).isEmpty());
}

// As root: an image attached to a real loop device is listed from the real
// sysfs as the image-file enumeration lists the same file.
void compareLoopWithImage(const QString& image, bool partitioned)
{
    QByteArray out;
    // Here -f picks a free device, --show prints its name for the code below, -r attaches it
    // read-only, and -P, added for partitioned images, has the kernel scan for partitions.
    QStringList args = {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r")};
    if (partitioned)
        args << QStringLiteral("-P");
    // A skip or failed assertion returns from this helper only, so the tests call it as their last
    // step.
    if (testutil::run(QStringLiteral("losetup"), args << image, &out) != 0)
        GTEST_SKIP() << "no loop device available: " << out.constData();
    const QString loop = QString::fromUtf8(out.trimmed());
    // Detaches in the destructor, so the loop device is released on each way out from here on,
    // including the skip and the failed assertions below.
    struct Detach {
        QString device;
        ~Detach() { testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), device}); }
    } detach{loop};
    const QString name = QFileInfo(loop).fileName();
    if (partitioned && !QFileInfo::exists(QStringLiteral("/sys/class/block/") + name + QStringLiteral("p1")))
        GTEST_SKIP() << "the kernel does not list partitions of " << qPrintable(name);

    LinuxBlockDeviceProvider linux;
    int number = -1;
    // The number depends on how many disks the machine has, so it is looked up by device path; -1
    // remains if the loop device is not listed.
    for (const PhysicalDiskInfo& d : linux.physicalDisks())
        if (d.devicePath == loop)
            number = d.number;
    ASSERT_GE(number, 0) << qPrintable(loop);
    std::vector<VolumeInfo> real;
    for (VolumeInfo& v : linux.volumes())
        if (v.diskNumber == number)
            real.push_back(std::move(v));

    ImageBlockDeviceProvider images;
    images.setPhysicalDisk(0, image);
    const std::vector<VolumeInfo> expected = images.volumes();
    // Equal sizes must hold before the loop, which indexes both lists by the length of one. The
    // next check keeps two empty lists from passing as equal.
    ASSERT_EQ(real.size(), expected.size());
    ASSERT_FALSE(real.empty());
    // Names, paths and disk numbers are not compared, because each provider gives its own; what
    // must agree is the position, the size and what the probe found.
    for (std::size_t i = 0; i < real.size(); ++i) {
        EXPECT_EQ(real[i].startSector, expected[i].startSector);
        EXPECT_EQ(real[i].sectorCount, expected[i].sectorCount);
        EXPECT_EQ(real[i].fsType, expected[i].fsType);
        EXPECT_EQ(real[i].label, expected[i].label);
        EXPECT_EQ(real[i].wholeDisk, expected[i].wholeDisk);
    }
}

class RealLoopDevice : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString image;
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests need no check of their
        // own.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for loop devices";
        QDR_REQUIRE_TOOL("losetup");
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("sgdisk");
        // Only the name is set here. Each test creates the file, and mkfs.fat with -C expects that
        // it does not exist yet.
        image = tmp.filePath(QStringLiteral("loop.img"));
    }
};

TEST_F(RealLoopDevice, WholeDiskVolume)
{
    // The file system starts at the first byte with no partition table before it, so both
    // providers should list a single whole-disk volume.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-n"), QStringLiteral("LOOPVOL"),
                                                          QStringLiteral("-C"), image, QStringLiteral("8192")}),
              0);
    compareLoopWithImage(image, false);
}

TEST_F(RealLoopDevice, PartitionedImage)
{
    testutil::writeFile(image, {});
    QFile::resize(image, 32ll << 20);
    // The end sector is inclusive: 2048 to 34815 are 32768 sectors, or 16 MiB, inside the 65536
    // sectors of the 32 MiB image.
    ASSERT_EQ(testutil::run(QStringLiteral("sgdisk"), {QStringLiteral("-n1:2048:34815"), QStringLiteral("-t1:0700"), image}), 0);
    // The offset is counted in sectors and equals the partition's start; the size in KiB, 16384,
    // fills the partition exactly.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("--offset"), QStringLiteral("2048"), QStringLiteral("-n"),
                                                          QStringLiteral("PARTVOL"), image, QStringLiteral("16384")}),
              0);
    compareLoopWithImage(image, true);
}

} // namespace
