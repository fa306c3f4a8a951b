// Volume enumeration behind BlockDeviceProvider::volumes(): the Linux one
// over sysfs, libblkid, mountinfo and statvfs, and the image-file one over
// libblkid's partition-table reader. Every root is a parameter so that tests
// run the Linux code against a fake sysfs tree.
#pragma once

#include "platform/block_device.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct FileSystemProbe {
    bool probed = false;   // the device could be read
    QString type;          // empty when no file system was recognised
    QString version;
    QString label;
};

// Probes the `sizeBytes` bytes at `offsetBytes` of a file or device (0 and 0:
// all of it) for a file system, read-only. The first and the last MiB are
// read first, each in one request, so that the probe's many small reads are
// answered from the page cache rather than each going to the device.
FileSystemProbe probeFileSystem(const QString& path, std::uint64_t offsetBytes = 0, std::uint64_t sizeBytes = 0);

// Tests: told the path of every probe and partition listing before it reads
// (a test holds one there to stand for a device that does not answer). Any
// thread; empty: none.
void setProbeObserver(std::function<void(const QString& path)> observer);

// Mount points by device number ("8:1"), the first mount of each device.
QHash<QString, QString> readMountPoints(const QString& mountInfoPath);

// One line of a mountinfo file.
struct MountEntry {
    QString devNumber;    // "8:1"
    QString mountPoint;
    QString fsType;       // "ext4", "vfat", "btrfs", "fuseblk", ...
    QString source;       // "/dev/sda1", "tmpfs", ...
};
std::vector<MountEntry> readMountTable(const QString& mountInfoPath);

// The mount of `canonicalPath` (an absolute path with no links): of the
// mounts of device `devNumber`, the one whose mount point is the longest
// that holds the path; of all mounts when none of that device holds it.
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, const QString& canonicalPath,
                                       const QString& devNumber);

struct LinuxEnumerationRoots {
    QString sysfs = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString udevData = QStringLiteral("/run/udev/data");
};

// Volumes of the given physical disks (from <sysfs>/class/block), then the
// device-mapper and md volumes. Each probe is a device call of its disk
// (platform/device_calls.h): under a bound, a disk that does not answer has
// its volumes listed from sysfs and udev alone and marked notAnswering (a
// disk without partitions as one volume of unknown type).
std::vector<VolumeInfo> enumerateLinuxVolumes(const LinuxEnumerationRoots& roots,
                                              const std::vector<PhysicalDiskInfo>& disks);

// Volumes inside image files standing in for physical disks: the partitions
// libblkid finds (with `partitionNodes`), or the image itself when it is one
// volume (or when it does not answer, as above).
std::vector<VolumeInfo> enumerateImageVolumes(const std::vector<PhysicalDiskInfo>& disks, bool partitionNodes = true);

} // namespace platform
