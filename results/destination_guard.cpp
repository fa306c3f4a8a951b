/*
 * Settles whether a file may be written to a destination by comparing device numbers taken from
 * stat() and sysfs. DestinationOnSource runs the chain: SourceBackingPaths gathers the paths the
 * source is read through, ProtectedDevices turns them into device numbers, and
 * DestinationOnDevices looks up the destination's file system and follows the devices beneath it
 * through stackOnProtected. Nothing is kept between calls, so a change of source needs no reset.
 */
#include "results/destination_guard.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "platform/block_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace results {

namespace {

// How deep a stack of devices (dm over md over partitions ...) is followed.
constexpr int kMaxDeviceStackDepth = 8;

// The entry under dev/block is a symbolic link. It is resolved because callers take the parent
// folder of a partition to be its disk, as in .../sda/sda1, which holds only for the real path.
// With no such entry the unresolved link is returned, and lookups below it find nothing.
QString sysfsDeviceDir(const QString& sysfsRoot, dev_t dev)
{
    const QString link = QStringLiteral("%1/dev/block/%2:%3").arg(sysfsRoot).arg(major(dev)).arg(minor(dev));
    const QString canonical = QFileInfo(link).canonicalFilePath();
    return canonical.isEmpty() ? link : canonical;
}

// The "MAJ:MIN" in a sysfs device folder's "dev" file.
bool readDevFile(const QString& dir, dev_t* dev)
{
    QFile f(dir + QStringLiteral("/dev"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // "8:1" with its line end gives major 8 and minor 1; other shapes fail and leave *dev
    // untouched.
    const QList<QByteArray> parts = f.readAll().trimmed().split(':');
    if (parts.size() != 2)
        return false;
    bool okMajor = false, okMinor = false;
    const unsigned maj = parts[0].toUInt(&okMajor);
    const unsigned min = parts[1].toUInt(&okMinor);
    if (!okMajor || !okMinor)
        return false;
    *dev = makedev(maj, min);
    return true;
}

void addUnique(std::vector<dev_t>& out, dev_t dev)
{
    if (std::find(out.begin(), out.end(), dev) == out.end())
        out.push_back(dev);
}

bool isProtected(const std::vector<dev_t>& list, dev_t dev)
{
    return std::find(list.begin(), list.end(), dev) != list.end();
}

// Whether `dev`, or a device it is built on, is protected.
bool stackOnProtected(const QString& sysfsRoot, dev_t dev, const std::vector<dev_t>& protectedDevices, int depth)
{
    if (isProtected(protectedDevices, dev))
        return true;
    // The depth test follows the comparison, so a device at depth 8 is still compared but nothing
    // beneath it is followed. This bounds the recursion.
    if (depth >= kMaxDeviceStackDepth)
        return false;
    const QString dir = sysfsDeviceDir(sysfsRoot, dev);
    // A loop device lies on the file system of its backing file.
    QFile backing(dir + QStringLiteral("/loop/backing_file"));
    if (backing.open(QIODevice::ReadOnly)) {
        // st_dev of the backing file is the device of the file system that holds it, so the search
        // continues there, one level deeper.
        const QByteArray file = backing.readAll().trimmed();
        struct stat st {};
        if (!file.isEmpty() && ::stat(file.constData(), &st) == 0 &&
            stackOnProtected(sysfsRoot, st.st_dev, protectedDevices, depth + 1))
            return true;
    }
    // The entries in slaves are links to the devices directly below, so each is resolved before
    // its dev file is read.
    const QFileInfoList slaves =
        QDir(dir + QStringLiteral("/slaves")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& slave : slaves) {
        dev_t below = 0;
        if (readDevFile(slave.canonicalFilePath(), &below) &&
            stackOnProtected(sysfsRoot, below, protectedDevices, depth + 1))
            return true;
    }
    // A partition lies on its disk.
    if (QFileInfo::exists(dir + QStringLiteral("/partition"))) {
        dev_t disk = 0;
        if (readDevFile(QFileInfo(dir).dir().absolutePath(), &disk) && isProtected(protectedDevices, disk))
            return true;
    }
    return false;
}

} // namespace

QStringList SourceBackingPaths(const DriveListNode& node, const GlobalApp& app)
{
    QStringList paths;
    auto add = [&paths](const QString& p) {
        if (!p.isEmpty() && !paths.contains(p))
            paths << p;
    };
    platform::BlockDeviceProvider& devices = platform::blockDevices();
    std::vector<platform::PhysicalDiskInfo> disks;
    bool disksListed = false;
    // Disks are listed on the first request only and reused for the rest of the call. An unknown
    // number gives an empty string, which add() drops.
    auto diskPath = [&](int number) {
        if (!disksListed) {
            disks = devices.physicalDisks();
            disksListed = true;
        }
        for (const platform::PhysicalDiskInfo& d : disks)
            if (d.number == number)
                return d.devicePath;
        return QString();
    };

    add(node.imagePath);
    if (app.drives.ImageSourceActive)
        add(app.drives.ImageFilePath);
    // Numbers from 0x80 up count physical disks: 0x80 is disk 0, 0x81 is disk 1. 0xFF is no disk
    // number here; it selects the RAID branch below.
    if (node.disk && node.disk->driveNumber >= 0x80 && node.disk->driveNumber != 0xFF)
        add(diskPath(node.disk->driveNumber - 0x80));
    if (node.volume) {
        if (node.volume->letterIndex < platform::kVolumeSlots)
            add(devices.volumeSlotPath(node.volume->letterIndex));
        if (node.volume->diskId >= 0x80 && node.volume->diskId != 0xFF)
            add(diskPath(node.volume->diskId - 0x80));
    }
    // A RAID source has no single device, so the disk of each member with a number of 0 or more is
    // added.
    const bool raid = app.raid.RaidSourceActive || node.kind == kRaidDisk || node.kind == kRaidVolume ||
                      (node.disk && node.disk->driveNumber == 0xFF);
    if (raid)
        for (const RaidMember& m : app.raid.members)
            if (m.diskNumber >= 0)
                add(diskPath(m.diskNumber));
    if ((app.drives.OpticalSource || node.kind == kOpticalDrive) && app.drives.OpticalDeviceHandle)
        add(app.drives.OpticalDeviceHandle->path());
    return paths;
}

std::vector<dev_t> ProtectedDevices(const QStringList& backingPaths, const QString& sysfsRoot)
{
    std::vector<dev_t> out;
    for (const QString& path : backingPaths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (!S_ISBLK(st.st_mode)) {
            addUnique(out, st.st_dev);   // an image: the file system holding it
            continue;
        }
        // For a device node, st_rdev is the device it stands for; st_dev would be the file system
        // on which the node itself lies.
        const dev_t dev = st.st_rdev;
        addUnique(out, dev);
        const QString dir = sysfsDeviceDir(sysfsRoot, dev);
        // For sda1 (8:1) the list gets 8:1 and its disk 8:0. The sibling 8:2 needs no entry:
        // stackOnProtected also compares a partition's disk, so a destination there matches 8:0.
        if (QFileInfo::exists(dir + QStringLiteral("/partition"))) {
            dev_t disk = 0;
            if (readDevFile(QFileInfo(dir).dir().absolutePath(), &disk))
                addUnique(out, disk);
            continue;
        }
        // A whole disk: every partition on it.
        const QFileInfoList children = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        // A disk's folder also has subfolders that are no partitions; the "partition" file tells
        // them apart.
        for (const QFileInfo& child : children) {
            dev_t part = 0;
            if (QFileInfo::exists(child.filePath() + QStringLiteral("/partition")) &&
                readDevFile(child.filePath(), &part))
                addUnique(out, part);
        }
    }
    return out;
}

bool DestinationOnDevices(const QString& destination, const std::vector<dev_t>& protectedDevices,
                          const QString& sysfsRoot)
{
    QString probe = QFileInfo(destination).absoluteFilePath();
    struct stat st {};
    // The nearest existing folder decides where a new file would go.
    for (int guard = 0; guard < 4096; ++guard) {
        if (::stat(QFile::encodeName(probe).constData(), &st) == 0)
            return stackOnProtected(sysfsRoot, st.st_dev, protectedDevices, 0);
        // The root is its own parent, which ends the climb.
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    return true;
}

bool DestinationOnSource(const QString& destination, const DriveListNode& source, const GlobalApp& app)
{
    return DestinationOnDevices(destination, ProtectedDevices(SourceBackingPaths(source, app)));
}

} // namespace results
