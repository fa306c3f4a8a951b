// The two BlockDeviceProvider implementations.
#pragma once

#include "platform/block_device.h"

#include <QHash>
#include <array>
#include <mutex>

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
// <sysfs>/block, numbered 0.. in device-number order; loop, ram, zram,
// optical (sr), floppy and device-mapper nodes are not physical disks.
class LinuxBlockDeviceProvider final : public CachingProviderBase {
public:
    explicit LinuxBlockDeviceProvider(QString sysfsRoot = QStringLiteral("/sys"),
                                      QString devRoot = QStringLiteral("/dev"));

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error = nullptr) override;
    std::vector<PhysicalDiskInfo> physicalDisks() override;

    QString sysfsRoot() const { return m_sysfs; }
    QString devRoot() const { return m_dev; }

private:
    QString m_sysfs;
    QString m_dev;
};

// Tests: image files stand in for physical disks and volume slots.
class ImageBlockDeviceProvider final : public CachingProviderBase {
public:
    void setPhysicalDisk(int number, const QString& imagePath, MediaType media = MediaType::Fixed);
    void removePhysicalDisk(int number);

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error = nullptr) override;
    std::vector<PhysicalDiskInfo> physicalDisks() override;

private:
    struct Disk {
        QString path;
        MediaType media = MediaType::None;
    };
    std::array<Disk, kMaxPhysicalDisks> m_disks;
};

} // namespace platform
