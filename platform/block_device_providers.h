// The two BlockDeviceProvider implementations.
#pragma once

#include "platform/block_device.h"

#include <QHash>
#include <array>
#include <mutex>
#include <optional>

namespace platform {

// Keeps one open read-only descriptor per path, shared by all callers until
// invalidate(). Reads are positioned, so sharing is thread-safe.
class CachingProviderBase : public BlockDeviceProvider {
public:
    BlockSourcePtr openPath(const QString& path, ReadError* error = nullptr) override;
    BlockSourcePtr openVolumeSlot(int slot, ReadError* error = nullptr) override;
    void bindVolumeSlot(int slot, const QString& path) override;
    QString volumeSlotPath(int slot) const override;
    void invalidate() override;

protected:
    mutable std::mutex m_mutex;
    QHash<QString, BlockSourcePtr> m_open;
    std::array<QString, kVolumeSlots> m_slots;
};

// Linux: physical disks are the whole-disk block devices listed under
// <sysfs>/block, numbered 0.. in device-number order, followed by the loop
// devices that have a backing file (disk images attached with losetup);
// loop devices without one, ram, zram, optical (sr), floppy, nbd,
// device-mapper and md nodes are not physical disks. A number keeps naming
// the device it named in the last listing: a loop device attached or
// detached since (by another program) renumbers nothing until the disks are
// listed again.
class LinuxBlockDeviceProvider final : public CachingProviderBase {
public:
    explicit LinuxBlockDeviceProvider(QString sysfsRoot = QStringLiteral("/sys"),
                                      QString devRoot = QStringLiteral("/dev"));

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error = nullptr) override;
    std::vector<PhysicalDiskInfo> physicalDisks() override;
    // Partitions from sysfs (start and size), type and label from libblkid
    // (or the udev database when the device cannot be opened), mount points
    // from mountinfo, sizes of mounted file systems from statvfs.
    std::vector<VolumeInfo> volumes() override;
    // stat() of the path gives its device; the mount table the mount point
    // and type; sysfs the disk and start of the device.
    std::optional<PathVolume> volumeOfPath(const QString& path) override;

    QString sysfsRoot() const { return m_sysfs; }
    QString devRoot() const { return m_dev; }
    // Where mount points and udev's probe results are read (tests point them
    // into a fake tree).
    void setMountInfoPath(const QString& path) { m_mountInfo = path; }
    void setUdevDataRoot(const QString& path) { m_udevData = path; }

    // The numbers of the drive list being built (its builder pins them): a
    // disk is opened by the number that list gave it while the same device
    // (device number and image file) is attached, and not at all once it
    // has gone, also when another disk has since taken its place in device
    // order. Without pinned numbers a number names the device of the last
    // listing.
    void pinDiskNumbers(const std::vector<PhysicalDiskInfo>& disks);

private:
    QString m_sysfs;
    QString m_dev;
    QString m_mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString m_udevData = QStringLiteral("/run/udev/data");
    // The number of `devicePath` in the last listing (made now when there
    // was none), -1 when it has none.
    int listedNumberOf(const QString& devicePath);
    // The pinned numbers, else the last listing (made now when there was
    // none).
    QHash<int, QString> lastListing();
    // What the numbers name (under m_mutex): the disks the drive list
    // pinned, else those of the last listing, which a listing made while
    // pins hold does not replace; none before the first listing.
    struct Numbering {
        std::vector<PhysicalDiskInfo> disks;
        bool pinned = false;
    };
    std::optional<Numbering> m_numbering;
    // The descriptor each pinned number was last opened to, after its device
    // was found to be the pinned one (under m_mutex). While that descriptor
    // stays open (until invalidate()) its device keeps what it is: a loop
    // device held open is only detached once closed and cannot be given
    // another image, and a removed disk's name is not reused while open. So
    // the number's later opens return it without listing the disks again.
    QHash<int, std::weak_ptr<BlockSource>> m_checkedOpen;
    // Counts pinDiskNumbers() calls: a check made against earlier pins is
    // not remembered.
    std::uint64_t m_pinGeneration = 0;
};

// Tests: image files stand in for physical disks and volume slots.
class ImageBlockDeviceProvider final : public CachingProviderBase {
public:
    void setPhysicalDisk(int number, const QString& imagePath, MediaType media = MediaType::Fixed);
    void removePhysicalDisk(int number);

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error = nullptr) override;
    std::vector<PhysicalDiskInfo> physicalDisks() override;
    // The partitions libblkid finds in each image (as the kernel would list
    // them for a disk), or the image itself when it is one volume.
    std::vector<VolumeInfo> volumes() override;

    // Whether the partitions of an image are listed as volumes, as a kernel
    // lists the partition nodes of a disk. Without them only images that are
    // one volume are listed, as for a loop device attached without
    // partition scanning.
    void setPartitionNodes(bool listed);

    // Stands in for the mount table: `folder` and everything below it lies
    // on the file system of type `fsType` at `startSector` of disk `disk`
    // (-1: on no disk, as tmpfs or btrfs over several devices).
    void setMountedFolder(const QString& folder, int disk, std::uint64_t startSector, const QString& fsType);
    std::optional<PathVolume> volumeOfPath(const QString& path) override;

private:
    struct Disk {
        QString path;
        MediaType media = MediaType::None;
    };
    std::array<Disk, kMaxPhysicalDisks> m_disks;
    bool m_partitionNodes = true;
    std::vector<PathVolume> m_mounts;
};

} // namespace platform
