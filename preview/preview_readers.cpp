#include "preview/preview_readers.h"

#include "engines/common/scan_engine.h"
#include "engines/common/unit_walk.h"
#include "preview/preview_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace preview {

namespace {

constexpr std::uint32_t kSector = 512;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Hands the engine's stream to the file, cut at `byteCount`.
void streamInto(ScanEngine& engine, FoundEntryRecord& record, std::uint64_t byteCount, PreviewFile& file,
                Extraction& out)
{
    std::uint64_t remaining = byteCount;
    const FileDataStatus status = engine.StreamFoundFile(record, [&](const std::uint8_t* data, std::size_t bytes) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, remaining));
        if (take && !file.write(data, take))
            return false;
        remaining -= take;
        return remaining > 0;
    });
    out.unreadableSectors = (status.failedBytes + kSector - 1) / kSector;
    out.complete = status.found && remaining == 0 && status.failedReads == 0 && status.badUnits == 0 &&
                   !file.writeFailed();
}

// The FAT and exFAT readers: the engine says where the data lies, the
// shared unit walk copies it.
Extraction extractThroughEngine(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                                std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks, bool exfat)
{
    Extraction out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::Normalised, hooks.folder);
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return out;
    if (byteCount == 0) {
        out.complete = true;
        return out;
    }
    FoundEntryRecord record = entry.record;
    const bool carved = (record.flags & kEntryCarved) != 0;
    if (record.originRef == kOriginNtfsRecordOnFat && (exfat || !carved)) {
        // An NTFS record this volume's deep scan met: the engine's NTFS
        // reader, with the geometry it keeps for those records.
        streamInto(engine, record, byteCount, file, out);
        out.written = file.written();
        return out;
    }
    // The units that hold the byte count (a chain is cut by the walk).
    record.size = byteCount;
    const FileUnits units = engine.GetFileUnits(record, false);
    switch (units.kind) {
    case FileUnits::Kind::Units: {
        unit_walk::Hooks walk;
        walk.read = [&engine](std::uint64_t s, std::uint32_t n, void* b) { return engine.ReadUnitSectors(s, n, b); };
        walk.write = [&file](const std::uint8_t* data, std::size_t bytes) { return file.write(data, bytes); };
        walk.pace = hooks.pace;
        if (exfat)
            walk.stop = hooks.stopRequested;
        const unit_walk::Result walked = unit_walk::Walk(units.runs, units.sectorsPerUnit, byteCount, walk);
        out.unreadableSectors = walked.unreadableSectors;
        out.complete = !walked.ended && !walked.shortOfCount && walked.unreadableSectors == 0;
        break;
    }
    case FileUnits::Kind::Resident: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, units.resident.size()));
        file.write(units.resident.constData(), n);
        out.complete = n == byteCount;
        break;
    }
    case FileUnits::Kind::Stream:
        streamInto(engine, record, byteCount, file, out);
        break;
    case FileUnits::Kind::NotOpen:
    case FileUnits::Kind::NotFound:
        break;
    }
    out.written = file.written();
    out.complete = out.complete && !file.writeFailed();
    return out;
}

// Reads through the source, 4,096 bytes (eight sectors) at a time, into a
// buffer cleared before each read.
class ClipSource {
public:
    explicit ClipSource(const SourceDrive& source)
        : m_reader(source)
    {
    }
    bool read(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t bytes) const
    {
        std::memset(buffer, 0, bytes);
        return m_reader.read(sector, buffer, bytes);
    }

private:
    SourceReader m_reader;
};

enum class Search { Found, NotFound, ReadFailed };

// Up to five probes for the media atom, from `start` back in steps of
// eight sectors.
Search findMediaAtom(const ClipSource& source, std::uint64_t start, std::uint64_t& at)
{
    std::uint8_t probe[kSector];
    std::uint64_t s = start;
    for (int i = 0; i < 5; ++i) {
        if (!source.read(s, probe, kSector))
            return Search::ReadFailed;
        if (std::memcmp(probe + 4, "mdat", 4) == 0) {
            at = s;
            return Search::Found;
        }
        if (s < 8)
            break;
        s -= 8;
    }
    return Search::NotFound;
}

} // namespace

Extraction ExtractFat(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                      std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    return extractThroughEngine(engine, entry, byteCount, counter, hooks, false);
}

Extraction ExtractExFat(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                        std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    return extractThroughEngine(engine, entry, byteCount, counter, hooks, true);
}

std::optional<std::uint64_t> CarvedStartSector(ScanEngine& engine, const FoundEntryRecord& record)
{
    // The engine places the first unit, honouring a base sector the entry
    // carries (files of an earlier volume found inside this one).
    FoundEntryRecord first = record;
    first.size = kSector;
    first.flags |= kEntryCarved;
    const FileUnits units = engine.GetFileUnits(first, false);
    if (units.kind != FileUnits::Kind::Units || units.runs.empty() || units.runs.front().sparse)
        return std::nullopt;
    return units.sectorBase + units.runs.front().firstSector;
}

CameraSizeField CameraClipSizeField(std::uint8_t cameraCode)
{
    switch (cameraCode) {
    case 1:
        return {1886, 4096};
    case 2:
    case 3:
        return {1862, 4096};
    case 4:
        return {3576, 4096};
    case 5:
        return {4542, 5120};
    case 6:
    case 7:
    case 8:
        return {1910, 4096};
    default:
        return {0, 4096};
    }
}

Extraction ExtractCameraClip(const EntryCopy& entry, std::uint64_t headerSector, const SourceDrive& source,
                             std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks)
{
    Extraction out;
    const ClipSource clip(source);
    constexpr std::uint32_t kChunk = 4096;
    constexpr std::uint64_t kChunkSectors = kChunk / kSector;
    std::vector<std::uint8_t> chunk(kChunk);
    const std::uint64_t q = headerSector;
    // Without its header there is nothing to rebuild, and no file.
    if (!clip.read(q, chunk.data(), kChunk))
        return out;
    PreviewFile file(entry.record.id, entry.name, counter, SuffixRule::AsFound, hooks.folder);
    out.path = file.path();
    out.created = file.isOpen();
    if (!file.isOpen())
        return out;
    auto pace = [&hooks] {
        if (hooks.pace)
            hooks.pace();
    };

    // The atom after the 24-byte "ftyp" atom, and the media atom's size as
    // the camera wrote it into the header.
    const std::uint32_t h = be32(chunk.data() + 24);
    std::uint32_t z = 0;
    const CameraSizeField field = CameraClipSizeField(entry.record.cameraCode);
    if (field.offset) {
        if (field.readBytes > kChunk) {
            std::vector<std::uint8_t> longer(field.readBytes);
            if (clip.read(q, longer.data(), field.readBytes))
                z = le32(longer.data() + field.offset);
        } else {
            z = le32(chunk.data() + field.offset);
        }
    }
    const std::int64_t distance = static_cast<std::int64_t>(z / kChunk) - static_cast<std::int64_t>(h / kChunk);
    const std::uint64_t back = distance > 0 ? static_cast<std::uint64_t>(distance) * kChunkSectors : 0;

    auto plainCopy = [&] {
        std::uint64_t n = entry.record.size;
        std::uint64_t at = q;
        while (n > 0) {
            pace();
            if (!clip.read(at, chunk.data(), kChunk))
                return;
            const std::uint64_t take = std::min<std::uint64_t>(n, kChunk);
            if (!file.write(chunk.data(), static_cast<std::size_t>(take)))
                return;
            n -= take;
            at += kChunkSectors;
        }
        out.complete = true;
    };
    auto finish = [&] {
        out.written = file.written();
        out.complete = out.complete && !file.writeFailed();
        return out;
    };

    // A media atom after its header (a negative distance) or before the
    // volume's first sector cannot be searched for: the plain copy.
    if (distance < 0 || back > q) {
        plainCopy();
        return finish();
    }
    std::uint64_t atom = 0;
    switch (findMediaAtom(clip, q - back, atom)) {
    case Search::ReadFailed:
        return finish();
    case Search::NotFound:
        plainCopy();
        return finish();
    case Search::Found:
        break;
    }
    if (!clip.read(atom, chunk.data(), kChunk))
        return finish();
    if (be32(chunk.data()) == 0) {
        plainCopy();
        return finish();
    }

    // The header: "ftyp" and the atom after it.
    {
        std::uint64_t n = std::uint64_t{h} + 24;
        std::uint64_t at = q;
        while (n > 0) {
            if (!clip.read(at, chunk.data(), kChunk))
                break;
            const std::uint64_t take = std::min<std::uint64_t>(n, kChunk);
            if (!file.write(chunk.data(), static_cast<std::size_t>(take)))
                return finish();
            pace();
            n -= take;
            at += kChunkSectors;
        }
    }

    // The media atom, found again, and a "skip" atom right after it.
    if (findMediaAtom(clip, q - back, atom) != Search::Found)
        return finish();
    if (!clip.read(atom, chunk.data(), kChunk))
        return finish();
    const std::int32_t signedSize = static_cast<std::int32_t>(be32(chunk.data()));
    if (signedSize <= 0)
        return finish();
    std::uint64_t m = static_cast<std::uint64_t>(signedSize);
    std::uint64_t at = atom;
    while (m > 0) {
        pace();
        if (!clip.read(at, chunk.data(), kChunk))
            return finish();
        if (m >= kChunk) {
            if (!file.write(chunk.data(), kChunk))
                return finish();
            m -= kChunk;
            at += kChunkSectors;
            continue;
        }
        const std::uint32_t r = static_cast<std::uint32_t>(m);
        if (r + 8 <= kChunk && std::memcmp(chunk.data() + r + 4, "skip", 4) == 0) {
            std::uint64_t l = std::uint64_t{be32(chunk.data() + r)} + r;
            while (l > 0) {
                pace();
                if (!clip.read(at, chunk.data(), kChunk))
                    return finish();
                const std::uint64_t take = std::min<std::uint64_t>(l, kChunk);
                if (!file.write(chunk.data(), static_cast<std::size_t>(take)))
                    return finish();
                l -= take;
                at += kChunkSectors;
            }
        } else if (!file.write(chunk.data(), r)) {
            return finish();
        }
        break;
    }
    out.complete = true;
    return finish();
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
    std::vector<std::uint8_t> buffer(kRunBytes);
    std::uint64_t position = entry.record.startLocation;
    std::uint64_t remaining = byteCount;
    while (remaining > 0) {
        const std::uint64_t take = std::min(remaining, kRunBytes);
        // The last piece reads only the sectors it needs, so that a run
        // ending near the end of the source is read whole.
        const std::uint32_t bytes = static_cast<std::uint32_t>((take + kSector - 1) / kSector * kSector);
        if (!reader.read(position, buffer.data(), bytes))
            break;
        if (!file.write(buffer.data(), static_cast<std::size_t>(take)))
            break;
        remaining -= take;
        position += kRunSectors;
    }
    out.written = file.written();
    out.complete = remaining == 0 && !file.writeFailed();
    return out;
}

} // namespace preview
