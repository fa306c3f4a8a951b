// A FAT32 card whose files lie back to back and can only be carved: the
// volume the carving tests and the carving benchmark lay songs and streams
// out on.
#pragma once

#include <QString>
#include <QStringList>

namespace carvetest {

// Makes `image` a 64 MiB FAT32 volume of 512-byte clusters (mkfs.fat, as on
// a camera or phone card) holding `files` one after another (mcopy fills a
// fresh volume from its first cluster on, each file under its own 8.3 name),
// then deletes them (mdel) and zeroes both FATs and the root folder's
// cluster, so that only carving finds them. Returns the output of the step
// that failed, or an empty text.
QString MakeBackToBackFat32(const QString& image, const QStringList& files);

} // namespace carvetest
