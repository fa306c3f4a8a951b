// scanprobe's lost-volume search mode:
//
//   scanprobe --search [--deep] [--image] [--status] IMAGE [--node ID [scan options]]
//       Presents IMAGE as physical disk 0 (with --image: as a disk-image
//       source), builds the drive list as --drives does, runs the lost-volume
//       search over it to its end, installs the found volumes and prints one
//       --drives line per found node. With --node ID the node of that id is
//       scanned instead, read through disk 0 at the node's start sector, and
//       the scan prints what an image scan prints (the scan options are
//       those of the scan mode). With --deep the deep search runs instead
//       of the quick one; a volume it derived is scanned with its record
//       (geometry, folder clusters) and, without --engine, by the engine of
//       its file-system family. With --status the search's status lines go
//       to stderr ("status", tab, text).
#pragma once

#include <QStringList>

struct DriveListNode;

namespace scanprobe {

// Returns the exit code: 0 done, 1 a read or the node failed, 2 bad arguments.
int searchMode(QStringList args, void (*printNode)(const DriveListNode& node));

} // namespace scanprobe
