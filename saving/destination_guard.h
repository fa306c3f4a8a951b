// The guard that keeps recovered files off the storage being recovered.
//
// Writing onto the scanned storage could overwrite the very deleted data
// that is to be recovered (or, for an image mounted through FUSE or a loop
// device, change the image itself), so a destination is refused when
// anything that backs its file system is, holds or lies inside a source.
// The comparison is by device numbers and file identities, never by path
// text.
//
// The source side: the device nodes and image files the sector entry point
// reads (volume, disk, lost volume read through its disk, optical drive,
// RAID members, image file; in the image read mode the image file alone).
// What a source protects is its own range: a partition, not the disk
// around it; a whole disk, every partition inside it; an image file, the
// file itself (a loop device over it is the same source), not the file
// system that holds it: new files there cannot change the image.
//
// The destination side: its file system is looked up in the mount table and
// resolved to everything that backs it: its device, the device or file it
// was mounted from (a FUSE mount of an image names the image), the member
// devices of a btrfs file system, and below each block device the devices
// it is built on (device mapper, md), the disk a partition lies on and the
// backing file of a loop device, and the file system that holds that file.
// The destination is refused when that chain reaches a source's own range
// or file. A destination whose file system cannot be determined is refused.
//
// The results window checks a destination before a recovery starts, and the
// saving thread checks again before it writes its first byte, so that every
// caller of the thread is covered.
#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <utility>
#include <vector>

class GlobalApp;
struct DriveListNode;

namespace saving {

// Where the kernel's views are read; tests pass trees of their own.
struct SystemRoots {
    QString proc = QStringLiteral("/proc");
    QString sysfs = QStringLiteral("/sys");
};

// Devices and files (device, inode) that stand behind a source or a
// destination: `own` are the things themselves, `all` adds everything they
// lie on (the disk of a partition, the devices below a mapped device, the
// file behind a loop device and the file system that holds that file).
struct Backers {
    std::vector<dev_t> devices;
    std::vector<std::pair<dev_t, ino_t>> files;
};
struct BackingSet {
    Backers own;
    Backers all;
};

// The device nodes and image files through which the sector entry point
// reads `node` (null: only what `app`'s read modes name: image file, RAID,
// optical).
QStringList SourceBackingPaths(const DriveListNode* node, const GlobalApp& app);

// The backing set of a source read through the given device nodes and files.
BackingSet ProtectedSources(const QStringList& backingPaths, const SystemRoots& roots = {});

// Everything that backs the file system of `destination` (a folder or a file
// to be made; its nearest existing folder decides): its device, the device
// or file its mount names as source, the members of a btrfs file system.
// False when the file system cannot be determined.
bool DestinationBackers(const QString& destination, BackingSet* out, const SystemRoots& roots = {});

// Whether `destination` must be refused for `sources`: something that backs
// the destination is a source's own device range or file, or lies on one.
bool DestinationOnSources(const QString& destination, const BackingSet& sources, const SystemRoots& roots = {});

// Both steps for the current source: true when `destination` must be refused.
bool DestinationOnSource(const QString& destination, const DriveListNode* source, const GlobalApp& app);

// DestinationOnSources for sources given as device numbers alone.
bool DestinationOnDevices(const QString& destination, const std::vector<dev_t>& sourceDevices,
                          const SystemRoots& roots = {});

// The refusal, translated; with `sources`, a second line names them.
QString SameVolumeMessage(const QStringList& sources = {});
// That second line alone ("Source: " and the paths), translated; empty
// without sources. Callers with a refusal text of their own add it.
QString SourcesLine(const QStringList& sources);

// The refusal of a destination folder that is not there, translated: it has
// no free space to measure, and is not to be called full.
QString MissingFolderMessage(const QString& folder);

} // namespace saving
