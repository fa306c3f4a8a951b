/*
 * Copies the start of a found file into a temporary preview file and reports how well that went.
 * ExtractFoundFile asks the engine which form of reading it wants and passes the entry to the
 * matching helper, while camera clips and plain sector runs are read straight from the source
 * drive. Each path creates a PreviewFile, feeds it through callbacks or a loop that check for
 * cancellation, and fills an Extraction with the path, the bytes written and whether the copy is
 * complete. The file stays on disk after an incomplete copy, so callers have to look at the result
 * and not just at the path.
 */
#include "preview/preview_readers.h"

#include "engines/common/camera_clip.h"
#include "engines/common/scan_engine.h"
#include "engines/common/unit_walk.h"
#include "preview/preview_files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace preview {

namespace {

constexpr std::uint32_t kSector = 512;

// An empty hook means the copy cannot be cancelled.
bool isCancelled(const ReaderHooks& hooks)
{
    return hooks.cancelled && hooks.cancelled();
}

// A writer of a stream into the file that takes `remaining` bytes at most
// and ends there, or at a cancellation.
ScanEngine::DataWriter cutWriter(PreviewFile& file, std::uint64_t& remaining, const ReaderHooks& hooks)
{
    // File, counter and hooks are held by reference, so the writer must not outlive the call that
    // made it.
    return [&file, &remaining, &hooks](const std::uint8_t* data, std::size_t bytes) {
        if (isCancelled(hooks))
            return false;
        // With 1000 bytes remaining, a chunk of 4096 is cut to 1000 and the writer then returns
        // false.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, remaining));
        if (take && !file.write(data, take))
            return false;
        remaining -= take;
        // False also means that enough has been written, so callers judge success by `remaining`
        // and not by the stream having been ended.
        return remaining > 0;
    };
}

// Hands the engine's stream to the file, cut at `byteCount`.
void streamInto(ScanEngine& engine, FoundEntryRecord& record, std::uint64_t byteCount, PreviewFile& file,
                Extraction& out, const ReaderHooks& hooks)
{
    std::uint64_t remaining = byteCount;
    const FileDataStatus status = engine.StreamFoundFile(record, cutWriter(file, remaining, hooks));
    // Rounded up, so 513 failed bytes count as two sectors.
    out.unreadableSectors = (status.failedBytes + kSector - 1) / kSector;
    // The full byte count is required here: a stream that ends sooner is incomplete, unlike in
    // extractStreamed.
    out.complete = status.found && remaining == 0 && status.failedReads == 0 && status.badUnits == 0 &&
                   !file.writeFailed();
}

// Notes the new file in `out`; false when it could not be made or nothing
// is to be read (a byte count of 0 gives an empty, complete file).
bool begin(const PreviewFile& file, std::uint64_t byteCount, Extraction& out)
{
    // Set before the open check, so a failed creation still reports the last name tried.
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return false;
    if (byteCount == 0) {
        out.complete = true;
        return false;
    }
    return true;
}

// The units the engine names, copied by the shared unit walk.
Extraction extractUnits(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                        std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks,
                        const ScanEngine::PreviewReading& rules)
{
    Extraction out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::Normalised, hooks.folder);
    if (!begin(file, byteCount, out))
        return out;
    // A working copy, because the size is changed below while the caller's entry stays as it is.
    FoundEntryRecord record = entry.record;
    const bool carved = (record.flags & kEntryCarved) != 0;
    // Listed records of this origin always take this way, carved ones only where the engine's
    // rules say so. It comes before the size is cut, so the engine sees the record's own size and
    // the writer does the cutting.
    if (record.originRef == kOriginNtfsRecordOnFat && (rules.streamsCarvedNtfsRecords || !carved)) {
        // An NTFS record this volume's deep scan met: the engine's NTFS
        // reader, with the geometry it keeps for those records.
        streamInto(engine, record, byteCount, file, out, hooks);
        out.written = file.written();
        return out;
    }
    // The units that hold the byte count (a chain is cut by the walk).
    record.size = byteCount;
    const FileUnits units = engine.GetFileUnits(record, false);
    // The engine's answer decides the copy: runs of units are walked, resident data is already in
    // memory, and a stream is read by the engine itself. With NotOpen or NotFound the new file
    // stays empty and incomplete.
    switch (units.kind) {
    case FileUnits::Kind::Units: {
        unit_walk::Hooks walk;
        walk.read = [&engine](std::uint64_t s, std::uint32_t n, void* b) { return engine.ReadUnitSectors(s, n, b); };
        walk.write = [&file](const std::uint8_t* data, std::size_t bytes) { return file.write(data, bytes); };
        walk.pace = hooks.pace;
        // A cancellation always ends the walk, but a stop request does so only for engines whose
        // rules allow it.
        walk.stop = [&hooks, stoppable = rules.stopEndsCopy] {
            return isCancelled(hooks) || (stoppable && hooks.stopRequested && hooks.stopRequested());
        };
        const unit_walk::Result walked = unit_walk::Walk(units.runs, units.sectorsPerUnit, byteCount, walk);
        out.unreadableSectors = walked.unreadableSectors;
        // One unreadable sector is enough to make the copy incomplete, even when the walk reached
        // the byte count.
        out.complete = !walked.ended && !walked.shortOfCount && walked.unreadableSectors == 0;
        break;
    }
    case FileUnits::Kind::Resident: {
        // If 700 bytes are asked for and 600 are resident, 600 are written and the copy is
        // incomplete.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, units.resident.size()));
        // The result is not tested here, because a failed write is caught by writeFailed() below.
        file.write(units.resident.constData(), n);
        out.complete = n == byteCount;
        break;
    }
    case FileUnits::Kind::Stream:
        streamInto(engine, record, byteCount, file, out, hooks);
        break;
    case FileUnits::Kind::NotOpen:
    case FileUnits::Kind::NotFound:
        break;
    }
    out.written = file.written();
    out.complete = out.complete && !file.writeFailed();
    return out;
}

// A file in the form of its recovered copy (ScanEngine::StreamRecoveredFile).
Extraction extractRecovered(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                            std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    FoundEntryRecord record = entry.record;
    // The name comes from the engine and not from the entry, as the recovered form may call for
    // another suffix, and the preview's suffix is taken from this name.
    PreviewFile file(record.id, engine.RecoveredFileName(record, entry.name), counter, SuffixRule::Normalised,
                     hooks.folder);
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return out;
    // Remembers that the copy was ended from this side, so the result does not depend on how the
    // engine reports a refused chunk.
    bool stopped = false;
    const FileDataStatus status = engine.StreamRecoveredFile(
        record, byteCount,
        [&](const std::uint8_t* data, std::size_t bytes) {
            // Pacing comes before the check, so a stop requested during the pause is seen before
            // the chunk is written. Stop requests always count here, without the rule that
            // extractUnits consults.
            if (hooks.pace)
                hooks.pace();
            if ((hooks.stopRequested && hooks.stopRequested()) || isCancelled(hooks)) {
                stopped = true;
                return false;
            }
            return file.write(data, bytes);
        },
        [&out](std::uint64_t) {
            // Sectors are counted one per call here, not worked out from failedBytes. The count
            // itself does not enter the completeness test, which goes by failedReads.
            ++out.unreadableSectors;
            return true;
        });
    out.written = file.written();
    // A file shorter than the byte count can still be complete: with a count of 2097152 and a size
    // of 5000, 5000 bytes are enough.
    out.complete = status.found && !status.aborted && !stopped && !status.missingRuns && status.failedReads == 0 &&
                   status.bytes >= std::min<std::uint64_t>(byteCount, record.size) && !file.writeFailed();
    return out;
}

// The engine's own preview stream, cut at the byte count: complete when
// every byte asked for, or the whole of a shorter file, was written.
Extraction extractStreamed(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                           std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::Normalised, hooks.folder);
    if (!begin(file, byteCount, out))
        return out;
    FoundEntryRecord record = entry.record;
    std::uint64_t remaining = byteCount;
    const FileDataStatus status =
        engine.StreamPreview(record, byteCount, cutWriter(file, remaining, hooks), hooks.pace);
    out.unreadableSectors = (status.failedBytes + kSector - 1) / kSector;
    out.written = file.written();
    // Either the count was used up or the whole file was shorter. A size of 6000 with a count of
    // 10000 leaves 4000 remaining, yet 6000 written bytes make it complete. The size is taken from
    // the untouched entry, not from the working copy given to the engine.
    out.complete = status.found && status.failedReads == 0 && status.badUnits == 0 && !status.missingRuns &&
                   (remaining == 0 || file.written() == std::min(entry.record.size, byteCount)) &&
                   !file.writeFailed();
    return out;
}

} // namespace

Extraction ExtractFoundFile(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                            std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    // Asked before anything is created, so a refused file uses no counter value and leaves nothing
    // on disk.
    if (!engine.PreviewsFile(entry.name))
        return {};
    const ScanEngine::PreviewReading rules = engine.previewReading();
    switch (rules.form) {
    case ScanEngine::PreviewForm::Units:
        return extractUnits(engine, entry, byteCount, counter, hooks, rules);
    case ScanEngine::PreviewForm::Recovered:
        return extractRecovered(engine, entry, byteCount, counter, hooks);
    case ScanEngine::PreviewForm::Stream:
        return extractStreamed(engine, entry, byteCount, counter, hooks);
    }
    return {};
}

std::optional<std::uint64_t> CarvedStartSector(ScanEngine& engine, const FoundEntryRecord& record)
{
    return camera_clip::CarvedStartSector(engine, record);
}

CameraSizeField CameraClipSizeField(std::uint8_t cameraCode)
{
    const camera_clip::SizeField f = camera_clip::SizeFieldOf(cameraCode);
    return {f.offset, f.readBytes};
}

Extraction ExtractCameraClip(const EntryCopy& entry, std::uint64_t headerSector, const SourceDrive& source,
                             std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    const SourceReader reader(source);
    // Constructing a PreviewFile creates the file on disk, so the optional puts that off until
    // Rebuild calls `open`.
    std::optional<PreviewFile> file;
    camera_clip::Hooks clip;
    clip.read = [&reader](std::uint64_t sector, std::uint8_t* buffer, std::uint32_t bytes) {
        return reader.read(sector, buffer, bytes);
    };
    // The file is made only once the header could be read.
    clip.open = [&] {
        file.emplace(entry.record.id, entry.name, counter, SuffixRule::AsFound, hooks.folder);
        out.path = file->path();
        out.created = file->isOpen();
        return file->isOpen();
    };
    // The optional is used without a test, so Rebuild must have called `open` before its first
    // write.
    clip.write = [&file, &hooks](const std::uint8_t* data, std::size_t bytes) {
        return !isCancelled(hooks) && file->write(data, bytes);
    };
    clip.pace = hooks.pace;
    const camera_clip::Result r =
        camera_clip::Rebuild(headerSector, entry.record.cameraCode, entry.record.size, clip);
    // Without a file, `out` keeps its defaults: no path and nothing created.
    if (file) {
        out.written = file->written();
        out.complete = r.complete() && !file->writeFailed();
    }
    return out;
}

Extraction ExtractSectorRun(const EntryCopy& entry, std::uint64_t byteCount, const SourceDrive& source,
                            std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::Normalised, hooks.folder);
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return out;
    const SourceReader reader(source);
    constexpr std::uint32_t kRunSectors = 2048;
    constexpr std::uint64_t kRunBytes = std::uint64_t{kRunSectors} * kSector;
    // One buffer of 1 MiB (2048 sectors of 512 bytes) serves all pieces.
    std::vector<std::uint8_t> buffer(kRunBytes);
    // Counted in sectors, while `remaining` counts bytes; the two advance side by side in the
    // loop.
    std::uint64_t position = entry.record.startLocation;
    std::uint64_t remaining = byteCount;
    while (remaining > 0 && !isCancelled(hooks)) {
        // A count of 1049000 takes 1048576 bytes first and then 424, for which one sector of 512
        // is read and only the 424 are written.
        const std::uint64_t take = std::min(remaining, kRunBytes);
        // The last piece reads only the sectors it needs, so that a run
        // ending near the end of the source is read whole.
        const std::uint32_t bytes = static_cast<std::uint32_t>((take + kSector - 1) / kSector * kSector);
        // A failed read ends the copy, and what was written before it stays in the file.
        // `remaining` is then above 0, which marks the result incomplete.
        if (!reader.read(position, buffer.data(), bytes))
            break;
        if (!file.write(buffer.data(), static_cast<std::size_t>(take)))
            break;
        remaining -= take;
        // A full step even after a short piece, which does no harm because only the last piece is
        // short.
        position += kRunSectors;
    }
    out.written = file.written();
    // A cancellation also leaves `remaining` above 0 unless the last byte was already written. A
    // byte count of 0 skips the loop and gives an empty, complete file.
    out.complete = remaining == 0 && !file.writeFailed();
    return out;
}

} // namespace preview
