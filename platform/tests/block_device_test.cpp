#include "platform/block_device.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

QByteArray pattern(int size, char seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i * 7);
    return data;
}

} // namespace

TEST(FileBlockSource, WholeReadsAndFailuresLeaveNoStaleBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("img.bin"));
    const QByteArray data = pattern(4096, 3);
    ASSERT_TRUE(testutil::writeFile(path, data));

    ReadError error = ReadError::Io;
    BlockSourcePtr src = openReadOnlyFile(path, &error);
    ASSERT_TRUE(src);
    EXPECT_EQ(error, ReadError::None);
    EXPECT_EQ(src->sizeBytes(), 4096u);

    std::vector<char> buf(1024, 'x');
    ASSERT_TRUE(src->readAt(512, buf.data(), buf.size(), &error));
    EXPECT_EQ(0, std::memcmp(buf.data(), data.constData() + 512, buf.size()));

    // Crossing the end of an image: failure, nothing of the partial read kept.
    std::fill(buf.begin(), buf.end(), 'x');
    EXPECT_FALSE(src->readAt(3584, buf.data(), buf.size(), &error));
    EXPECT_EQ(error, ReadError::Truncated);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0; }));

    // Past the end and at offsets off_t cannot express.
    std::fill(buf.begin(), buf.end(), 'x');
    EXPECT_FALSE(src->readAt(1ull << 63, buf.data(), buf.size(), &error));
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0; }));

    // Sources are never written.
    EXPECT_FALSE(src->writeAt(0, buf.data(), 16, &error));
    EXPECT_EQ(error, ReadError::ReadOnly);
    EXPECT_EQ(testutil::readFile(path), data);
}

TEST(FileBlockSource, MissingFileAndDirectoryDoNotOpen)
{
    QTemporaryDir dir;
    ReadError error = ReadError::None;
    EXPECT_FALSE(openReadOnlyFile(dir.filePath(QStringLiteral("missing")), &error));
    EXPECT_EQ(error, ReadError::NotOpen);
    EXPECT_FALSE(openReadOnlyFile(dir.path(), &error));
    EXPECT_EQ(error, ReadError::NotOpen);
}

TEST(ImageProvider, DisksSlotsAndDescriptorCache)
{
    QTemporaryDir dir;
    const QString disk0 = dir.filePath(QStringLiteral("d0.img"));
    const QString usb = dir.filePath(QStringLiteral("usb.img"));
    ASSERT_TRUE(testutil::writeFile(disk0, pattern(2048, 1)));
    ASSERT_TRUE(testutil::writeFile(usb, pattern(1024, 9)));

    ImageBlockDeviceProvider provider;
    provider.setPhysicalDisk(0, disk0, MediaType::Fixed);
    provider.setPhysicalDisk(5, usb, MediaType::Removable);
    provider.bindVolumeSlot(2, usb);

    const auto disks = provider.physicalDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].number, 0);
    EXPECT_EQ(disks[0].media, MediaType::Fixed);
    EXPECT_EQ(disks[0].sizeBytes, 2048u);
    EXPECT_EQ(disks[1].number, 5);
    EXPECT_EQ(disks[1].media, MediaType::Removable);

    BlockSourcePtr a = provider.openPhysicalDisk(0);
    BlockSourcePtr b = provider.openPhysicalDisk(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get()) << "one descriptor per source";
    EXPECT_EQ(provider.openVolumeSlot(2)->path(), usb);
    EXPECT_FALSE(provider.openPhysicalDisk(1));
    EXPECT_FALSE(provider.openPhysicalDisk(128));
    EXPECT_FALSE(provider.openVolumeSlot(3));
    EXPECT_FALSE(provider.openVolumeSlot(26));

    provider.invalidate();
    EXPECT_NE(provider.openPhysicalDisk(0).get(), a.get());
}

TEST(LinuxProvider, EnumeratesWholeDisksFromSysfsInDeviceOrder)
{
    QTemporaryDir root;
    const auto addBlock = [&](const char* name, const char* dev, const char* removable, const char* size) {
        const QString base = root.filePath(QStringLiteral("block/") + QLatin1String(name));
        QDir().mkpath(base);
        testutil::writeFile(base + QStringLiteral("/dev"), QByteArray(dev) + '\n');
        testutil::writeFile(base + QStringLiteral("/removable"), QByteArray(removable) + '\n');
        testutil::writeFile(base + QStringLiteral("/size"), QByteArray(size) + '\n');
    };
    addBlock("sdb", "8:16", "1", "2048");
    addBlock("sda", "8:0", "0", "1000");
    addBlock("nvme0n1", "259:0", "0", "4096");
    addBlock("loop0", "7:0", "0", "100");
    addBlock("sr0", "11:0", "1", "0");
    addBlock("dm-0", "254:0", "0", "100");

    LinuxBlockDeviceProvider provider(root.path(), QStringLiteral("/devroot"));
    const auto disks = provider.physicalDisks();
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].name, QStringLiteral("sda"));
    EXPECT_EQ(disks[0].number, 0);
    EXPECT_EQ(disks[0].media, MediaType::Fixed);
    EXPECT_EQ(disks[0].sizeBytes, 1000u * 512);
    EXPECT_EQ(disks[0].devicePath, QStringLiteral("/devroot/sda"));
    EXPECT_EQ(disks[1].name, QStringLiteral("sdb"));
    EXPECT_EQ(disks[1].media, MediaType::Removable);
    EXPECT_EQ(disks[2].name, QStringLiteral("nvme0n1"));
    EXPECT_EQ(disks[2].number, 2);
    // Nothing under /devroot exists: the disk is listed but does not open.
    ReadError error = ReadError::None;
    EXPECT_FALSE(provider.openPhysicalDisk(0, &error));
    EXPECT_EQ(error, ReadError::NotOpen);
}

// A fixed one-sector disk `name` with device number `dev` ("8:0") in a fake
// sysfs tree under root/sys, its device node a file under root/dev filled
// with the name's third letter.
namespace {
void setFakeDisk(const QTemporaryDir& root, const char* name, const char* dev)
{
    const QString base = root.filePath(QStringLiteral("sys/block/") + QLatin1String(name));
    QDir().mkpath(base);
    testutil::writeFile(base + QStringLiteral("/dev"), QByteArray(dev) + '\n');
    testutil::writeFile(base + QStringLiteral("/removable"), "0\n");
    testutil::writeFile(base + QStringLiteral("/size"), "1\n");
    testutil::writeFile(root.filePath(QStringLiteral("dev/") + QLatin1String(name)), QByteArray(512, name[2]));
}
} // namespace

// A disk keeps its number until the disks are listed again: a device that
// appears before it in device order (a loop device another program attaches)
// does not make the number open another device.
TEST(LinuxProvider, ANumberOpensTheDeviceOfTheLastListing)
{
    QTemporaryDir root;
    const auto addBlock = [&](const char* name, const char* dev) { setFakeDisk(root, name, dev); };
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    addBlock("sdb", "8:16");
    LinuxBlockDeviceProvider provider(root.filePath(QStringLiteral("sys")), root.filePath(QStringLiteral("dev")));
    ASSERT_EQ(provider.physicalDisks().size(), 1u);
    addBlock("sda", "8:0");
    BlockSourcePtr first = provider.openPhysicalDisk(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), root.filePath(QStringLiteral("dev/sdb")));
    EXPECT_FALSE(provider.openPhysicalDisk(1)) << "the new device has no number before a listing";
    // Listed again: the numbers follow device order.
    provider.invalidate();
    ASSERT_EQ(provider.physicalDisks().size(), 2u);
    EXPECT_EQ(provider.openPhysicalDisk(0)->path(), root.filePath(QStringLiteral("dev/sda")));
    EXPECT_EQ(provider.openPhysicalDisk(1)->path(), root.filePath(QStringLiteral("dev/sdb")));
}

// A pinned disk is checked against its pins when its descriptor is opened,
// not at every read: a scan reads the disk hundreds of thousands of times,
// and each check lists every block device of the machine. A device held open
// keeps what it is (a loop device is only detached once closed), so until the
// descriptors are given up the one checked is the one returned; then, and
// after new pins, the device is checked again.
TEST(LinuxProvider, APinnedDiskIsCheckedWhenItsDescriptorOpens)
{
    QTemporaryDir root;
    const auto setBlock = [&](const char* name, const char* dev) { setFakeDisk(root, name, dev); };
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    setBlock("sdb", "8:16");
    LinuxBlockDeviceProvider provider(root.filePath(QStringLiteral("sys")), root.filePath(QStringLiteral("dev")));
    provider.pinDiskNumbers(provider.physicalDisks());
    const BlockSourcePtr first = provider.openPhysicalDisk(0);
    ASSERT_TRUE(first);
    // Another device under the name: the sysfs tree is not read again while
    // the checked descriptor is open.
    setBlock("sdb", "8:32");
    EXPECT_EQ(provider.openPhysicalDisk(0), first);
    // Given up: the next open checks, and the pinned device is gone.
    provider.invalidate();
    ReadError error = ReadError::None;
    EXPECT_FALSE(provider.openPhysicalDisk(0, &error));
    EXPECT_EQ(error, ReadError::NotOpen);
    // The pinned device back, opened and checked; new pins check again.
    setBlock("sdb", "8:16");
    const BlockSourcePtr again = provider.openPhysicalDisk(0);
    ASSERT_TRUE(again);
    setBlock("sdb", "8:32");
    std::vector<PhysicalDiskInfo> pins = provider.physicalDisks();
    ASSERT_EQ(pins.size(), 1u);
    pins[0].deviceNumber = makedev(8, 16);
    provider.pinDiskNumbers(pins);
    EXPECT_FALSE(provider.openPhysicalDisk(0)) << "the new pins are checked against the device";
}

// As root with loop devices: a block device reads the same bytes as its file.
TEST(LinuxProvider, LoopDeviceReadsLikeItsBackingFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to attach a loop device";
    if (!testutil::haveTool(QStringLiteral("losetup")) || !QFile::exists(QStringLiteral("/dev/loop-control")))
        GTEST_SKIP() << "no loop devices on this machine";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.img"));
    const QByteArray data = pattern(1 << 20, 5);
    ASSERT_TRUE(testutil::writeFile(path, data));
    QByteArray out;
    if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                  QStringLiteral("--read-only"), path}, &out) != 0)
        GTEST_SKIP() << "losetup could not attach a loop device: " << out.constData();
    const QString loop = QString::fromLocal8Bit(out).trimmed();
    struct Detach {
        QString dev;
        ~Detach() { testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), dev}); }
    } detach{loop};

    LinuxBlockDeviceProvider provider;
    BlockSourcePtr src = provider.openPath(loop);
    ASSERT_TRUE(src) << loop.toStdString();
    EXPECT_EQ(src->sizeBytes(), static_cast<std::uint64_t>(data.size()));
    std::vector<char> buf(8192);
    ASSERT_TRUE(src->readAt(65536, buf.data(), buf.size()));
    EXPECT_EQ(0, std::memcmp(buf.data(), data.constData() + 65536, buf.size()));
    ReadError error = ReadError::None;
    EXPECT_FALSE(src->readAt(data.size() - 512, buf.data(), buf.size(), &error));
    EXPECT_EQ(error, ReadError::BeyondEnd);
}
