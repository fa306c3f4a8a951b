// The NTFS preview reader: every entry through the engine's own stream of
// the file's data, as saving reads it.
#include "preview/preview_readers.h"

#include "engines/ntfs/ntfs_engine.h"
#include "preview/preview_files.h"

#include <algorithm>
#include <vector>

namespace preview {

namespace {

constexpr std::uint32_t kSector = 512;
// Bytes of a carved entry between two calls of the pacing hook.
constexpr std::uint64_t kCarvedBytesPerPace = 20 * kNtfsCarvedChunkBytes;

// Every entry, carved or listed, is copied through the engine's own stream
// of the file's data, the reader that saving uses: a carved file follows
// the free clusters from its first one and steps over clusters in use, a
// FAT file inside the volume is read from its base sector, a listed one
// along its runs (resident data bounded by its record, holes as zeros,
// compressed units decoded whole). Cut at the byte count.
void extractStream(NTFileSys& engine, FoundEntryRecord record, std::uint64_t byteCount, PreviewFile& file,
                   const ReaderHooks& hooks, Extraction& out)
{
    // The stream reads up to the entry's size; the copy asks for no more
    // than the byte count, so a capped preview reads no later run (the
    // clusters of a shorter carve are the first ones of the longer).
    record.size = std::min(record.size, byteCount);
    const bool carved = (record.flags & kEntryCarved) != 0;
    std::uint64_t remaining = byteCount;
    std::uint64_t paced = 0;   // pacing groups of a carved copy begun so far
    const FileDataStatus status = engine.StreamFileData(record, [&](const std::uint8_t* data, std::size_t bytes) {
        if (hooks.cancelled && hooks.cancelled())
            return false;
        if (hooks.pace) {
            if (!carved) {
                hooks.pace();
            } else if (byteCount >= kNtfsCarvedChunkBytes) {
                // A long carve paces before each group of chunks.
                const std::uint64_t done = byteCount - remaining;
                const std::uint64_t group = (done + bytes - 1) / kCarvedBytesPerPace + 1;
                if (group > paced) {
                    paced = group;
                    hooks.pace();
                }
            }
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, remaining));
        if (take && !file.write(data, take))
            return false;
        remaining -= take;
        return remaining > 0;
    });
    out.unreadableSectors = (status.failedBytes + kSector - 1) / kSector;
    out.complete = status.found && status.failedReads == 0 && status.badUnits == 0 && !status.missingRuns &&
                   (remaining == 0 || file.written() == record.size);
}

} // namespace

Extraction ExtractNtfs(NTFileSys& engine, const EntryCopy& entry, std::uint64_t byteCount,
                       std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::Normalised, hooks.folder);
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return out;
    if (byteCount == 0 || engine.sectorsPerCluster() == 0) {
        out.complete = byteCount == 0;
        return out;
    }
    extractStream(engine, entry.record, byteCount, file, hooks, out);
    out.written = file.written();
    out.complete = out.complete && !file.writeFailed();
    return out;
}

} // namespace preview
