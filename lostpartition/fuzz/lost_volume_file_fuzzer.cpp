// Reads fuzzed bytes as a lost-volume file. A file that is taken is written
// again from the volumes it gave and must give the same volumes back.
#include "lostpartition/lost_volume_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const lostvolume::LostVolumeReadResult read = lostvolume::decodeLostVolumeFile(bytes);
    if (!read.file)
        return 0;
    DriveList list;
    for (const DriveListNode& v : read.file->volumes) {
        DriveListNode& n = list.append(v.kind, v.id);
        n = v;
        n.next = nullptr;
    }
    const auto written = lostvolume::encodeLostVolumeFile(list, QDateTime(QDate(2024, 5, 3), QTime(14, 5, 9)),
                                                          QLocale::c());
    if (!written.ok())
        std::abort();
    // The file written again must be read back to the same volumes.
    const lostvolume::LostVolumeReadResult again = lostvolume::decodeLostVolumeFile(written.bytes);
    if (!again.file || again.file->volumes.size() != read.file->volumes.size())
        std::abort();
    // Compared as they are stored: bytes after a text's terminator are not
    // kept, so the records in memory may differ there.
    const auto stored = [](const DriveListNode& n) {
        QByteArray out = n.encode();
        if (n.volume)
            out += n.volume->encode();
        return out;
    };
    for (std::size_t i = 0; i < again.file->volumes.size(); ++i)
        if (stored(again.file->volumes[i]) != stored(read.file->volumes[i]))
            std::abort();
    return 0;
}
