// The NTFS preview: every entry through the engine's own stream of the
// file's data, as saving reads it.
#include "engines/ntfs/ntfs_engine.h"

#include <algorithm>

namespace {

// A long carved copy paces before each group of this many chunk bytes.
constexpr std::uint64_t kCarvedChunkBytes = 8u * 1024 * 1024;
constexpr std::uint64_t kCarvedBytesPerPace = 20 * kCarvedChunkBytes;

} // namespace

// A carved file follows the free clusters from its first one and steps over
// clusters in use, a FAT file inside the volume is read from its base
// sector, a listed one along its runs (resident data bounded by its record,
// holes as zeros, compressed units decoded whole). Nothing is read without
// a volume.
FileDataStatus NTFileSys::StreamPreview(FoundEntryRecord& entry, std::uint64_t byteCount, const DataWriter& write,
                                        const std::function<void()>& pace)
{
    if (byteCount == 0 || SectorsPerCluster == 0)
        return {};
    // The stream reads up to the entry's size; the copy asks for no more
    // than the byte count, so a capped preview reads no later run (the
    // clusters of a shorter carve are the first ones of the longer).
    entry.size = std::min(entry.size, byteCount);
    const bool carved = (entry.flags & kEntryCarved) != 0;
    std::uint64_t done = 0;
    std::uint64_t paced = 0;   // pacing groups of a carved copy begun so far
    return StreamFileData(entry, [&](const std::uint8_t* data, std::size_t bytes) {
        if (pace) {
            if (!carved) {
                pace();
            } else if (byteCount >= kCarvedChunkBytes) {
                const std::uint64_t group = (done + bytes - 1) / kCarvedBytesPerPace + 1;
                if (group > paced) {
                    paced = group;
                    pace();
                }
            }
        }
        done += bytes;
        return write(data, bytes);
    });
}
