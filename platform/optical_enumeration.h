// The optical drives of the machine: block devices that udev marks ID_CDROM
// (/dev/srN), with the label and type of the disc's file system (libblkid)
// and its mount point (/proc/self/mountinfo). Nothing here sends commands to
// a drive; probing the file system reads the disc through the block layer.
#pragma once

#include <QString>
#include <vector>

namespace platform {

struct OpticalDeviceInfo {
    QString devicePath;      // /dev/sr0
    QString name;            // sr0
    QString mountPoint;      // empty when not mounted
    QString fileSystemType;  // "iso9660", "udf" ...; empty without a disc
    QString volumeLabel;
};

// In udev's enumeration order (sorted by device path).
std::vector<OpticalDeviceInfo> enumerateOpticalDevices(const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

} // namespace platform
