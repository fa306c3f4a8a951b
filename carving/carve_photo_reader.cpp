/*
 * Serves small reads at scattered file offsets from one cached window over the sectors, and builds
 * on that a walk of TIFF-style IFDs for the camera texts and the date. The number and text readers
 * go through at(), which answers from the window or loads another; find() loads its own windows
 * into the same cache. Both lower a shared readable end after a short read. WalkExifIfd0 drives
 * WalkIfd, whose callback fetches values with IfdText through the same reader. A pointer from at()
 * must therefore be used before the next call that may load.
 */
#include "carving/carve_photo_reader.h"

#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

CarveReader::CarveReader(DriveId drive, std::uint64_t startSector, std::uint64_t limit, std::uint32_t window)
    : m_win(drive, startSector), m_limit(limit), m_window(std::min(window, limits::kMaxCarveWindowBytes)),
      m_nextWindow(std::min<std::uint32_t>(m_window, 4096))
{
}

const std::uint8_t* CarveReader::at(std::uint64_t off, std::uint32_t n)
{
    // Subtracting from the limit, instead of adding n to off, keeps huge offsets from wrapping.
    // The last test leaves 512 bytes spare, so that n + 512 below still fits the largest window.
    if (off >= m_limit || n > m_limit - off || n > limits::kMaxCarveWindowBytes - 512)
        return nullptr;
    if (m_loaded && off >= m_win.base() && m_win.has(off - m_win.base(), n))
        return m_win.data() + (off - m_win.base());
    // Comes after the window test, so bytes already held are still served. After a read that
    // stopped at 1000, a new request for 4 bytes at 998 is refused without a load.
    if (n > m_readableEnd || off > m_readableEnd - n)
        return nullptr;
    // The window starts at the sector holding off; a few bytes more than n
    // cover the offset's place inside that sector.
    // Windows start small (a candidate that is no file of its format is
    // rejected after a few bytes) and double up to the reader's window.
    const std::uint32_t want = std::max<std::uint32_t>(n + 512, m_nextWindow);
    m_nextWindow = std::min(m_nextWindow * 2, m_window);
    m_loaded = m_win.load(off, want);
    noteShortRead();
    if (m_loaded && off >= m_win.base() && m_win.has(off - m_win.base(), n))
        return m_win.data() + (off - m_win.base());
    return nullptr;
}

void CarveReader::noteShortRead()
{
    if (!m_win.complete())
        m_readableEnd = std::min(m_readableEnd, m_win.base() + m_win.size());
}

std::uint8_t CarveReader::u8(std::uint64_t off)
{
    const std::uint8_t* p = at(off, 1);
    return p ? *p : 0;
}

std::uint16_t CarveReader::u16(std::uint64_t off, bool bigEndian)
{
    const std::uint8_t* p = at(off, 2);
    return p ? (bigEndian ? bytes::be16(p) : bytes::le16(p)) : 0;
}

std::uint32_t CarveReader::u32(std::uint64_t off, bool bigEndian)
{
    const std::uint8_t* p = at(off, 4);
    return p ? (bigEndian ? bytes::be32(p) : bytes::le32(p)) : 0;
}

bool CarveReader::matches(std::uint64_t off, const char* text, std::uint32_t n)
{
    const std::uint8_t* p = at(off, n);
    return p && std::memcmp(p, text, n) == 0;
}

std::uint64_t CarveReader::find(std::uint64_t from, std::uint64_t to, const char* pattern, std::uint32_t n)
{
    // A match must lie wholly before `to`, and `to` never exceeds the reader's limit.
    to = std::min(to, m_limit);
    // Windows start small (most searches end in the first) and double up
    // to the largest transfer; none reaches far beyond `to`.
    std::uint32_t window = 64 * 1024;
    while (from < to && n <= to - from && !CarveStopRequested()) {
        if (from >= m_readableEnd)
            return kNotFound;
        const std::uint64_t span = to - from + 512;
        m_loaded = m_win.load(from, static_cast<std::uint32_t>(std::min<std::uint64_t>(window, span)));
        window = std::min(window * 2, limits::kMaxCarveWindowBytes);
        noteShortRead();
        if (!m_loaded || from < m_win.base())
            return kNotFound;
        // The load may begin at the start of a sector, before `from`; i skips those earlier bytes
        // so that no match ahead of `from` is reported.
        const std::uint64_t i = from - m_win.base();
        const std::uint64_t end = std::min<std::uint64_t>(m_win.size(), to - m_win.base());
        if (i >= end || end - i < n)
            return kNotFound;
        const void* hit = memmem(m_win.data() + i, static_cast<std::size_t>(end - i), pattern, n);
        if (hit)
            return m_win.base() + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - m_win.data());
        if (!m_win.complete())
            return kNotFound;
        // Go on where a match could still begin; always forward.
        from = m_win.base() + end - (n - 1);
    }
    return kNotFound;
}

QByteArray CarveReader::text(std::uint64_t off, std::uint32_t max)
{
    QByteArray out;
    for (std::uint32_t k = 0; k < max; ++k) {
        // Stops before off + k would wrap to the start of the file.
        if (off > UINT64_MAX - k)
            break;
        const std::uint8_t* p = at(off + k, 1);
        if (!p || *p == 0)
            break;
        out.append(static_cast<char>(*p));
    }
    return out;
}

std::uint64_t ExifTypeSize(std::uint16_t type)
{
    // A size of 0 makes IfdText return an empty text, so entries of other types are never followed
    // to a value.
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

std::uint64_t WalkIfd(CarveReader& r, std::uint64_t countAt, bool bigEndian, const std::function<void(const IfdEntry&)>& visit)
{
    // u16 gives 0 for unreadable bytes as well as for an empty IFD; this test tells the two apart.
    if (!r.at(countAt, 2))
        return CarveReader::kNotFound;
    const std::uint32_t count = std::min<std::uint32_t>(r.u16(countAt, bigEndian), kMaxIfdEntries);
    const std::uint64_t first = countAt + 2;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (CarveStopRequested())
            break;
        const std::uint64_t e = first + 12ull * k;
        const std::uint8_t* p = r.at(e, 12);
        if (!p)
            break;
        // The fields are copied out before the visit, because the callback may read elsewhere
        // through r and replace the window p points into.
        IfdEntry entry;
        entry.tag = bigEndian ? bytes::be16(p) : bytes::le16(p);
        entry.type = bigEndian ? bytes::be16(p + 2) : bytes::le16(p + 2);
        entry.count = bigEndian ? bytes::be32(p + 4) : bytes::le32(p + 4);
        entry.value = bigEndian ? bytes::be32(p + 8) : bytes::le32(p + 8);
        entry.entryOffset = e;
        visit(entry);
    }
    // Worked out from the count and not from the entries visited, so an early break does not move
    // it: a count of 3 at offset 8 puts the entries at 10 and the result at 46.
    return first + 12ull * count;
}

QByteArray IfdText(CarveReader& r, const IfdEntry& e, std::uint64_t header, bool /*bigEndian*/)
{
    const std::uint64_t size = ExifTypeSize(e.type);
    if (size == 0)
        return {};
    // At most 2^35: no wrap in 64 bits.
    const std::uint64_t len = std::min<std::uint64_t>(static_cast<std::uint64_t>(e.count) * size, kMaxCameraText);
    // A value of up to 4 bytes sits in the entry's own value field, 8 bytes in; a longer one
    // stands at an offset counted from the header. Three ASCII bytes are read in place, six at
    // header + value.
    const std::uint64_t where = static_cast<std::uint64_t>(e.count) * size <= 4 ? e.entryOffset + 8 : header + e.value;
    QByteArray out;
    for (std::uint64_t k = 0; k < len; ++k) {
        const std::uint8_t* p = r.at(where + k, 1);
        if (!p)
            break;
        out.append(static_cast<char>(*p));
    }
    return out;
}

namespace {

QByteArray cutAtZero(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul >= 0 ? text.left(nul) : text;
}

} // namespace

ExifFindings WalkExifIfd0(CarveReader& r, std::uint64_t header, std::uint64_t countAt, bool bigEndian)
{
    ExifFindings out;
    const std::uint64_t end = WalkIfd(r, countAt, bigEndian, [&](const IfdEntry& e) {
        switch (e.tag) {
        case 0x010F: {
            QByteArray make = IfdText(r, e, header, bigEndian);
            out.makeText = cutAtZero(make);
            // "ABC" with its zero gives makeText "ABC" and make "ABC ", so that cameraText() has a
            // blank between make and model. An empty value has no last byte to replace.
            if (!make.isEmpty())
                make[make.size() - 1] = ' ';   // its terminating zero
            out.make = cutAtZero(make);
            break;
        }
        case 0x0110:
            out.model = cutAtZero(IfdText(r, e, header, bigEndian));
            break;
        case 0x0132:
            out.dateText = IfdText(r, e, header, bigEndian).left(32);
            // Records that the tag was present, even when its text came back empty.
            out.dateFound = true;
            break;
        case 0x8769:
            out.exifIfd = e.value;
            break;
        default:
            break;
        }
    });
    if (end != CarveReader::kNotFound)
        out.nextIfd = r.u32(end, bigEndian);
    return out;
}
