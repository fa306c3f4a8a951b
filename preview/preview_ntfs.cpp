// The NTFS preview reader: carved entries in large contiguous chunks, every
// other entry through the engine's own stream of the file's data.
#include "preview/preview_readers.h"

#include "engines/ntfs/ntfs_engine.h"
#include "preview/preview_files.h"

#include <algorithm>
#include <vector>

namespace preview {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kChunkSectors = static_cast<std::uint32_t>(kNtfsCarvedChunkBytes / kSector);
// Chunks between two calls of the pacing hook.
constexpr std::uint64_t kChunksPerPace = 20;

// A carved entry: one stretch from its first sector, read a chunk at a
// time; a chunk that cannot be read at once is read sector by sector, and
// what stays unreadable is zeros.
void extractCarved(NTFileSys& engine, const FoundEntryRecord& record, std::uint64_t byteCount, PreviewFile& file,
                   const ReaderHooks& hooks, Extraction& out)
{
    const std::uint64_t first = record.originRef == 0
                                    ? std::uint64_t{static_cast<std::uint32_t>(record.startLocation)} *
                                          engine.sectorsPerCluster()
                                    : std::uint64_t{static_cast<std::uint32_t>(record.startLocation)} *
                                              record.sectorsPerUnit +
                                          record.originRef;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kNtfsCarvedChunkBytes));
    std::uint64_t remaining = byteCount;
    for (std::uint64_t chunk = 0; remaining > 0; ++chunk) {
        if (hooks.pace && byteCount >= kNtfsCarvedChunkBytes && chunk % kChunksPerPace == 0)
            hooks.pace();
        const std::uint64_t take = std::min(remaining, kNtfsCarvedChunkBytes);
        const std::uint32_t sectors = static_cast<std::uint32_t>((take + kSector - 1) / kSector);
        const std::uint64_t sector = first + chunk * kChunkSectors;
        std::fill(buffer.begin(), buffer.end(), 0);
        if (!engine.ReadSectors(sector, buffer.data(), sectors * kSector)) {
            for (std::uint32_t i = 0; i < sectors; ++i) {
                if (!engine.ReadSectors(sector + i, buffer.data() + std::size_t{i} * kSector, kSector)) {
                    std::fill_n(buffer.data() + std::size_t{i} * kSector, kSector, 0);
                    ++out.unreadableSectors;
                }
            }
        }
        if (!file.write(buffer.data(), static_cast<std::size_t>(take)))
            return;
        remaining -= take;
    }
    out.complete = out.unreadableSectors == 0;
}

// Any other entry: the engine's stream, cut at the byte count.
void extractListed(NTFileSys& engine, FoundEntryRecord record, std::uint64_t byteCount, PreviewFile& file,
                   const ReaderHooks& hooks, Extraction& out)
{
    // The stream reads up to the entry's size; the copy asks for no more
    // than the byte count, so a capped preview reads no later run.
    record.size = std::min(record.size, byteCount);
    std::uint64_t remaining = byteCount;
    const FileDataStatus status = engine.StreamFileData(record, [&](const std::uint8_t* data, std::size_t bytes) {
        if (hooks.pace)
            hooks.pace();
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
    if (entry.record.flags & kEntryCarved)
        extractCarved(engine, entry.record, byteCount, file, hooks, out);
    else
        extractListed(engine, entry.record, byteCount, file, hooks, out);
    out.written = file.written();
    out.complete = out.complete && !file.writeFailed();
    return out;
}

} // namespace preview
