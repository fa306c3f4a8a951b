// Lost-volume files: the found volumes of a lost-partition search kept in a
// scan-information file of kind 12 (header block, source block naming the
// searched disk or image, then each found volume's node, its volume record
// and, for a deep-search FAT group, the directory clusters of its group).
//
// Writing takes the volumes from a drive list as they stand; the bytes go
// to the destination through QSaveFile, so a file that could not be written
// completely is never left behind and is reported as a failure.
//
// A lost-volume file is untrusted input. The reader refuses, with a message
// and without taking anything, a file that is not a regular file, is larger
// than any file this program writes, is damaged or truncated anywhere,
// announces more volumes or extra values than its bytes hold, stores a node
// that is not a found volume or a deep search's FAT volume whose geometry a
// scan could not trust, or names as image of an image volume anything but a regular
// file.
#pragma once

#include "core/drive_records.h"
#include "engines/common/scan_info_file.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace lostvolume {

// Nodes of these kinds are the found volumes a file keeps.
bool isLostVolumeKind(std::uint8_t kind);

// The bytes of the file for the found volumes of `list`, in list order,
// with the source block of the searched source at `now`.
// With `unreadable` the search's unreadable ranges are kept after them.
scaninfo::ScanInfoWriteResult encodeLostVolumeFile(const DriveList& list, const QDateTime& now,
                                                   const QLocale& locale,
                                                   const UnreadableRanges* unreadable = nullptr);

// What a file gives back: the searched source as stored, and one node per
// stored volume, each with its volume record (extra values included). The
// nodes are fresh: kind, id, the image path of image volumes and flags 1
// (loaded from a file); everything else of the stored node is left empty.
struct LostVolumeFile {
    scaninfo::ScanInfoSourceBlock source;
    std::vector<DriveListNode> volumes;
    // The search's unreadable ranges (empty when the file has none).
    UnreadableRanges unreadable;
};

struct LostVolumeReadResult {
    std::optional<LostVolumeFile> file;
    QString error;   // set when file is empty
};

// Reads a whole file held in memory. Nothing is allocated beyond what the
// bytes themselves hold.
LostVolumeReadResult decodeLostVolumeFile(const QByteArray& bytes);

// Reads the file at `path`: a regular file (a FIFO or a device is refused
// without being read) of at most limits::kMaxLostVolumeFileBytes.
LostVolumeReadResult readLostVolumeFile(const QString& path);

// Writes `bytes` to `path` through QSaveFile. Returns an empty text on
// success, otherwise what failed (nothing is left at `path` then, and an
// earlier file there is unchanged).
QString writeLostVolumeFile(const QString& path, const QByteArray& bytes);

} // namespace lostvolume
