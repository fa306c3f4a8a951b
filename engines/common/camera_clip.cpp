#include "engines/common/camera_clip.h"

#include "engines/common/scan_engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace camera_clip {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kChunk = 4096;
constexpr std::uint64_t kChunkSectors = kChunk / kSector;
constexpr int kProbes = 5;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

enum class Search { Found, NotFound, ReadFailed };

class Rebuilder {
public:
    Rebuilder(const Hooks& hooks)
        : m_hooks(hooks)
        , m_chunk(kChunk)
    {
    }

    bool read(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t bytes)
    {
        std::memset(buffer, 0, bytes);
        return m_hooks.read(sector, buffer, bytes);
    }
    bool readChunk(std::uint64_t sector)
    {
        if (m_hooks.pace)
            m_hooks.pace();
        return read(sector, m_chunk.data(), kChunk);
    }
    bool write(const std::uint8_t* data, std::size_t bytes)
    {
        if (!m_hooks.write(data, bytes))
            return false;
        m_result.written += bytes;
        if (m_hooks.progress)
            m_hooks.progress(m_result.written, m_planned);
        return true;
    }

    // Up to five probes for the media atom, from `start` back in steps of
    // eight sectors.
    Search findMediaAtom(std::uint64_t start, std::uint64_t& at)
    {
        std::uint8_t probe[kSector];
        std::uint64_t s = start;
        for (int i = 0; i < kProbes; ++i) {
            if (!read(s, probe, kSector))
                return Search::ReadFailed;
            if (std::memcmp(probe + 4, "mdat", 4) == 0) {
                at = s;
                return Search::Found;
            }
            if (s < kChunkSectors)
                break;
            s -= kChunkSectors;
        }
        return Search::NotFound;
    }

    // `n` bytes from `at` on, a chunk at a time.
    Outcome copy(std::uint64_t at, std::uint64_t n)
    {
        while (n > 0) {
            if (!readChunk(at))
                return Outcome::ReadFailed;
            const std::uint64_t take = std::min<std::uint64_t>(n, kChunk);
            if (!write(m_chunk.data(), static_cast<std::size_t>(take)))
                return Outcome::WriteEnded;
            n -= take;
            at += kChunkSectors;
        }
        return Outcome::Rebuilt;
    }

    Result plainCopy(std::uint64_t q, std::uint64_t size)
    {
        m_planned = size;
        const Outcome o = copy(q, size);
        return done(o == Outcome::Rebuilt ? Outcome::PlainCopy : o);
    }

    Result done(Outcome o)
    {
        m_result.outcome = o;
        return m_result;
    }

    Result run(std::uint64_t q, std::uint8_t code, std::uint64_t size)
    {
        std::uint8_t* chunk = m_chunk.data();
        // Without its header there is nothing to rebuild, and no output.
        if (!read(q, chunk, kChunk))
            return done(Outcome::HeaderUnreadable);
        // The atom after the 24-byte "ftyp" atom, and the media atom's size
        // as the camera wrote it into the header.
        const std::uint32_t h = be32(chunk + 24);
        std::uint32_t z = 0;
        const SizeField field = SizeFieldOf(code);
        if (field.offset) {
            if (field.readBytes > kChunk) {
                std::vector<std::uint8_t> longer(field.readBytes);
                if (read(q, longer.data(), field.readBytes))
                    z = le32(longer.data() + field.offset);
            } else {
                z = le32(chunk + field.offset);
            }
        }
        if (m_hooks.open && !m_hooks.open())
            return done(Outcome::NotOpened);

        const std::int64_t distance = static_cast<std::int64_t>(z / kChunk) - static_cast<std::int64_t>(h / kChunk);
        const std::uint64_t back = distance > 0 ? static_cast<std::uint64_t>(distance) * kChunkSectors : 0;
        // A media atom after its header (a negative distance) or before the
        // drive's first sector cannot be searched for: the plain copy.
        if (distance < 0 || back > q)
            return plainCopy(q, size);
        std::uint64_t atom = 0;
        switch (findMediaAtom(q - back, atom)) {
        case Search::ReadFailed:
            return done(Outcome::ProbeFailed);
        case Search::NotFound:
            return plainCopy(q, size);
        case Search::Found:
            break;
        }
        if (!read(atom, chunk, kChunk))
            return done(Outcome::ReadFailed);
        const std::uint32_t firstSize = be32(chunk);
        if (firstSize == 0)
            return plainCopy(q, size);

        // The header: "ftyp" and the atom after it.
        const std::uint64_t headerBytes = std::uint64_t{h} + 24;
        m_planned = headerBytes + firstSize;
        if (const Outcome o = copy(q, headerBytes); o != Outcome::Rebuilt)
            return done(o);

        // The media atom, found again, and a "skip" atom right after it.
        switch (findMediaAtom(q - back, atom)) {
        case Search::ReadFailed:
            return done(Outcome::ProbeFailed);
        case Search::NotFound:
            return done(Outcome::AtomLost);
        case Search::Found:
            break;
        }
        if (!read(atom, chunk, kChunk))
            return done(Outcome::ReadFailed);
        const std::int32_t signedSize = static_cast<std::int32_t>(be32(chunk));
        if (signedSize <= 0)
            return done(Outcome::AtomLost);
        std::uint64_t m = static_cast<std::uint64_t>(signedSize);
        m_planned = headerBytes + m;
        std::uint64_t at = atom;
        while (m > 0) {
            if (!readChunk(at))
                return done(Outcome::ReadFailed);
            if (m >= kChunk) {
                if (!write(chunk, kChunk))
                    return done(Outcome::WriteEnded);
                m -= kChunk;
                at += kChunkSectors;
                continue;
            }
            const std::uint32_t r = static_cast<std::uint32_t>(m);
            if (r + 8 <= kChunk && std::memcmp(chunk + r + 4, "skip", 4) == 0) {
                // The "skip" atom is copied from this same chunk on.
                const std::uint64_t l = std::uint64_t{be32(chunk + r)} + r;
                m_planned += l - r;
                return done(copy(at, l));
            }
            if (!write(chunk, r))
                return done(Outcome::WriteEnded);
            break;
        }
        return done(Outcome::Rebuilt);
    }

private:
    const Hooks& m_hooks;
    std::vector<std::uint8_t> m_chunk;
    std::uint64_t m_planned = 0;
    Result m_result;
};

} // namespace

SizeField SizeFieldOf(std::uint8_t cameraCode)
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

Result Rebuild(std::uint64_t headerSector, std::uint8_t cameraCode, std::uint64_t size, const Hooks& hooks)
{
    Rebuilder rebuilder(hooks);
    return rebuilder.run(headerSector, cameraCode, size);
}

void RepairPictureStart(std::uint8_t* p, std::size_t bytes, const QString& suffix)
{
    if (bytes == 0)
        return;
    if (suffix.contains(QLatin1String("ERF"), Qt::CaseInsensitive) && p[0] == 0xEE)
        p[0] = 0xFF;
    if (suffix.contains(QLatin1String("MRW"), Qt::CaseInsensitive) && bytes >= 3 && p[1] == 0xD8 && p[2] == 0xFF) {
        p[0] = 0xFF;
        p[1] = 0xD8;
    }
}

} // namespace camera_clip
