/*
 * Reads TIFF headers, directories and entry values through a window that is moved over the data. A
 * walk starts with LoadIfd0, which settles the byte order for later reads; FarReader then brings
 * far offsets into the window and answers positions inside it for EntryAt and the other readers. A
 * position belongs to the load that gave it, as the next load can move the window. DirectoryChain
 * stops walks that loop, and CameraText joins make and model into one text.
 */
#include "carving/tiff_walk.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace tiff {

std::uint64_t TypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

std::optional<std::uint8_t> HeaderByteOrder(const std::uint8_t* p)
{
    // The 42 must be in the order the letters announce: II with 00 2A is refused.
    if (p[0] == 0x49 && p[1] == 0x49 && p[2] == 0x2A && p[3] == 0x00)
        return 0;
    if (p[0] == 0x4D && p[1] == 0x4D && p[2] == 0x00 && p[3] == 0x2A)
        return 1;
    return std::nullopt;
}

std::optional<std::uint8_t> ByteOrderMark(const std::uint8_t* p)
{
    if (p[0] == 'I' && p[1] == 'I')
        return 0;
    if (p[0] == 'M' && p[1] == 'M')
        return 1;
    return std::nullopt;
}

std::optional<TiffStart> LoadIfd0(FarReader& reader, std::uint32_t headerUnits, std::uint32_t units, OrderMark mark,
                                  std::optional<std::uint8_t> required)
{
    const CarveWindow& win = reader.window();
    if (!reader.load(0, headerUnits) || !win.has(0, 8))
        return std::nullopt;
    const std::optional<std::uint8_t> order =
        mark == OrderMark::Header ? HeaderByteOrder(win.data()) : ByteOrderMark(win.data());
    if (!order || (required && *order != *required))
        return std::nullopt;
    // Read before the next load, which can move the header out of the window.
    const std::uint64_t offset = U32At(win, 4, *order);
    const std::optional<std::uint64_t> ifd0 = reader.load(offset, units);
    if (!ifd0)
        return std::nullopt;
    return TiffStart{*order, *ifd0, offset};
}

// Outside the window the answer is 0, the same as for a stored 0; where that matters, check has
// first.
std::uint16_t U16At(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian)
{
    return win.has(pos, 2) ? RawFileSys::ReadU16(win.data() + pos, bigEndian) : 0;
}

std::uint32_t U32At(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian)
{
    return win.has(pos, 4) ? RawFileSys::ReadU32(win.data() + pos, bigEndian) : 0;
}

bool TagAt(const CarveWindow& win, std::uint64_t pos, std::uint16_t tag, std::uint8_t bigEndian)
{
    if (!win.has(pos, 2))
        return false;
    const std::uint8_t hi = static_cast<std::uint8_t>(tag >> 8);
    const std::uint8_t lo = static_cast<std::uint8_t>(tag & 0xFF);
    const std::uint8_t* p = win.data() + pos;
    return bigEndian ? (p[0] == hi && p[1] == lo) : (p[0] == lo && p[1] == hi);
}

Entry EntryAt(const CarveWindow& win, std::uint64_t pos, std::uint8_t bigEndian)
{
    Entry e;
    e.bigEndian = bigEndian;
    e.tag = U16At(win, pos, bigEndian);
    // Keeps the additions below from wrapping; such an entry gets no more than its tag.
    if (pos > UINT64_MAX - 12)
        return e;
    e.type = U16At(win, pos + 2, bigEndian);
    e.count = U32At(win, pos + 4, bigEndian);
    e.value = U32At(win, pos + 8, bigEndian);
    // Kept in file order because short values sit at the front: in a big-endian file a SHORT 7
    // reads as 0x00070000 in value.
    if (win.has(pos + 8, 4))
        std::memcpy(e.valueBytes.data(), win.data() + pos + 8, 4);
    return e;
}

std::optional<std::uint64_t> FarReader::load(std::uint64_t x, std::uint32_t units)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(units) * m_unit;
    // The product is made in 64 bits and capped before the cast, so a large count of units cannot
    // wrap to a small load.
    if (!m_win.load(x, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, limits::kMaxCarveWindowBytes))))
        return std::nullopt;
    return x - m_win.base();
}

std::optional<std::uint32_t> FarReader::u32At(std::uint64_t x, std::uint8_t bigEndian)
{
    const std::optional<std::uint64_t> pos = load(x, 1);
    if (!pos || !m_win.has(*pos, 4))
        return std::nullopt;
    return RawFileSys::ReadU32(m_win.data() + *pos, bigEndian);
}

std::optional<std::uint32_t> FarReader::lastElement(const Entry& e)
{
    const std::uint64_t size = e.type == 3 || e.type == 8 ? 2 : e.type == 4 || e.type == 9 ? 4 : 0;
    if (e.count == 0 || size == 0)
        return std::nullopt;
    // Two SHORTs end at byte 4 and are in the entry itself; with three, the last is at 4 and is
    // read from value + 4. The sums are 64-bit, so a huge count does not wrap.
    const std::uint64_t at = (static_cast<std::uint64_t>(e.count) - 1) * size;
    if (at + size <= 4) {
        const std::uint8_t* p = e.valueBytes.data() + at;
        return size == 2 ? RawFileSys::ReadU16(p, e.bigEndian) : RawFileSys::ReadU32(p, e.bigEndian);
    }
    const std::optional<std::uint64_t> pos = load(static_cast<std::uint64_t>(e.value) + at, 1);
    if (!pos || !m_win.has(*pos, size))
        return std::nullopt;
    const std::uint8_t* p = m_win.data() + *pos;
    return size == 2 ? RawFileSys::ReadU16(p, e.bigEndian) : RawFileSys::ReadU32(p, e.bigEndian);
}

std::optional<QByteArray> CaptureText(const CarveWindow& win, std::uint64_t pos, std::uint64_t length,
                                      std::uint64_t windowBytes)
{
    if (length >= windowBytes || !win.has(pos, length))
        return std::nullopt;
    // A copy, so the text outlives the next load.
    return QByteArray(reinterpret_cast<const char*>(win.data() + pos), static_cast<qsizetype>(length));
}

QByteArray TextUpToNul(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.left(nul);
}

// The length is kept apart from the bytes, as it sets where the model goes in text() even when no
// bytes were captured.
void CameraText::setMake(std::uint64_t length, const std::optional<QByteArray>& bytes)
{
    m_makeLength = length;
    m_make = bytes;
}

void CameraText::setModel(std::uint64_t length, const std::optional<QByteArray>& bytes)
{
    m_modelLength = length;
    m_model = bytes;
}

QByteArray CameraText::text() const
{
    std::array<char, kBytes> buf{};
    const std::uint64_t L = m_makeLength;
    // The space replaces the make's closing NUL: a 5-letter make has length 6, so 5 bytes are
    // copied, the space is at 5 and the model starts at 6.
    if (L >= 1 && L - 1 < kBytes) {
        if (m_make)
            std::memcpy(buf.data(), m_make->constData(), static_cast<std::size_t>(std::min<std::uint64_t>(L - 1, m_make->size())));
        buf[static_cast<std::size_t>(L - 1)] = ' ';
    }
    // L is checked first so the subtraction cannot wrap, and the strict comparison leaves a NUL at
    // the end.
    if (m_model && L < kBytes && m_modelLength < kBytes - L)
        std::memcpy(buf.data() + L, m_model->constData(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(m_modelLength, m_model->size())));
    // Cut at the first NUL, so a make padded with extra NULs hides the model behind it.
    const auto end = std::find(buf.begin(), buf.end(), '\0');
    return QByteArray(buf.data(), static_cast<qsizetype>(end - buf.begin()));
}

void AppendToHint(QString& hint, const QByteArray& text)
{
    hint.append(QString::fromLatin1(text));
}

void ApplyPreviewFallback(CarveResult* result)
{
    // Offset 0 counts as no preview found; the region then spans the file from its start.
    if (result->region.offset == 0)
        result->region.length = static_cast<std::uint32_t>(result->size);
}

bool DirectoryChain::enter(std::uint64_t offset)
{
    // A repeated offset means the directories loop, and the cap bounds long chains: of 100, 200,
    // 100 the third is refused.
    if (m_seen.size() >= limits::kMaxTiffDirectories ||
        std::find(m_seen.begin(), m_seen.end(), offset) != m_seen.end())
        return false;
    m_seen.push_back(offset);
    return true;
}

} // namespace tiff
