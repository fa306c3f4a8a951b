// The mount table of this process (/proc/self/mountinfo): which mount a
// path lies on, its file-system type and the source it was mounted from.
#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace saving {

struct MountEntry {
    dev_t device = 0;          // the "major:minor" of the mount (st_dev of its files)
    QString mountPoint;        // where it is mounted, escapes decoded
    QString fsType;            // "ext4", "vfat", "fuseblk", "btrfs" ...
    QString source;            // what it was mounted from ("/dev/sda1", an image file, "tmpfs")
};

// Parses mountinfo text; malformed lines are left out, at most 65,536 lines.
std::vector<MountEntry> ParseMountInfo(const QByteArray& text);

// The mount table read from `procRoot` + "/self/mountinfo" ("/proc"; tests
// pass a tree of their own).
std::vector<MountEntry> ReadMountTable(const QString& procRoot = QStringLiteral("/proc"));

// The mount that holds `path` (an existing file or folder): the entry of its
// device whose mount point is the longest one above the path, else the
// longest mount point above the path. Nothing when the path cannot be
// examined.
std::optional<MountEntry> MountOf(const QString& path, const std::vector<MountEntry>& table);

// The nearest existing folder at or above `path` (a destination still to be
// made counts by it).
QString NearestExisting(const QString& path);

} // namespace saving
