// Volume enumeration behind BlockDeviceProvider::volumes(): the Linux one
// over sysfs, libblkid, mountinfo and statvfs, and the image-file one over
// libblkid's partition-table reader. Every root is a parameter so that tests
// run the Linux code against a fake sysfs tree.
#pragma once

#include "platform/block_device.h"

#include <QHash>
#include <QString>
#include <vector>

namespace platform {

struct FileSystemProbe {
    bool probed = false;   // the device could be read
    QString type;          // empty when no file system was recognised
    QString version;
    QString label;
};

// Probes the `sizeBytes` bytes at `offsetBytes` of a file or device (0 and 0:
// all of it) for a file system, read-only.
FileSystemProbe probeFileSystem(const QString& path, std::uint64_t offsetBytes = 0, std::uint64_t sizeBytes = 0);

// Mount points by device number ("8:1"), the first mount of each device.
QHash<QString, QString> readMountPoints(const QString& mountInfoPath);

struct LinuxEnumerationRoots {
    QString sysfs = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString udevData = QStringLiteral("/run/udev/data");
};

// Volumes of the given physical disks (from <sysfs>/class/block), then the
// device-mapper and md volumes.
std::vector<VolumeInfo> enumerateLinuxVolumes(const LinuxEnumerationRoots& roots,
                                              const std::vector<PhysicalDiskInfo>& disks);

// Volumes inside image files standing in for physical disks.
std::vector<VolumeInfo> enumerateImageVolumes(const std::vector<PhysicalDiskInfo>& disks);

} // namespace platform
