// The space left for writing in a folder's file system.
#pragma once

#include <QString>

namespace platform {

// Bytes an unprivileged writer may still use on the file system that holds
// `folder` (statvfs on the folder itself); 0 when it cannot be asked.
//
// QStorageInfo finds the file system through the mount table first, and inside
// a chroot or a container whose root is no mount point of its own that table
// holds nothing for the folder: it then reports no space at all.
qint64 availableBytes(const QString& folder);

} // namespace platform
