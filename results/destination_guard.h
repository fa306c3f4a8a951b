// The guard that keeps recovered files off the storage being recovered.
//
// Writing onto the scanned storage could overwrite the very deleted data
// that is to be recovered, so a destination is refused when its file system
// lies on that storage. The comparison is by device numbers, never by path
// text, and it covers every kind of source:
//  - a source read through a block device (volume, disk, lost volume read
//    through its disk, optical drive, RAID member) protects that device, the
//    disk it lies on, and, for a whole disk, every partition of it;
//  - a source read from a file (a disk image) protects the file system that
//    holds the file.
// A destination is refused when its file system's device is protected, or
// lies on a protected device through a stack of devices (device mapper,
// md), or is a loop device whose backing file lies on a protected device.
#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

class GlobalApp;
struct DriveListNode;

namespace results {

// The device nodes and image files through which the sector entry point
// reads `node` (with the read modes of `app`: image file, RAID, optical).
QStringList SourceBackingPaths(const DriveListNode& node, const GlobalApp& app);

// The device numbers that no destination may lie on, for the given backing
// paths; `sysfsRoot` is the sysfs mount ("/sys"; tests pass a tree of
// their own).
std::vector<dev_t> ProtectedDevices(const QStringList& backingPaths, const QString& sysfsRoot = QStringLiteral("/sys"));

// Whether `destination` (a folder or a file to be made; its nearest
// existing ancestor decides) lies on one of `protectedDevices`. A
// destination whose device cannot be determined counts as lying on them.
bool DestinationOnDevices(const QString& destination, const std::vector<dev_t>& protectedDevices,
                          const QString& sysfsRoot = QStringLiteral("/sys"));

// Both steps for the current source: true when `destination` must be refused.
bool DestinationOnSource(const QString& destination, const DriveListNode& source, const GlobalApp& app);

} // namespace results
