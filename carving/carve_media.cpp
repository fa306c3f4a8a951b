/*
 * Builds the name hints and dates of carved media files and gives walks a window that is read
 * piece by piece. Hint text grows in order: duration or date text first, start sector last,
 * because the sector is added only to a hint that already has content. In the window, load() sets
 * the position, and every accessor goes through has(), which calls fetch() when the held chunk
 * does not cover the request. StartsAnotherFile() uses that window to tell a walk where to stop.
 */
#include "carving/carve_media.h"

#include "carving/carve_date.h"
#include "carving/signature_matcher.h"
#include "core/byte_order.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

QString RawFileSys::FormatDuration(std::int64_t seconds)
{
    // Zero and negative lengths give an empty string, which AppendDuration takes as a sign to add
    // neither text nor separator.
    if (seconds <= 0)
        return QString();
    const std::int64_t hours = seconds / 3600;
    // Evaluated left to right: 3725 % 3600 = 125, then 125 / 60 = 2, so 3725 gives "01:02:05".
    // Hours are not capped: 360000 gives "100:00:00".
    const std::int64_t minutes = seconds % 3600 / 60;
    const std::int64_t secs = seconds % 60;
    const auto two = [](std::int64_t v) {
        return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v);
    };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
}

namespace media {

QString DurationText(std::int64_t seconds)
{
    return RawFileSys::FormatDuration(seconds).replace(QLatin1Char(':'), QLatin1Char('-'));
}

void AppendDuration(QString& hint, std::int64_t seconds, QStringView separator)
{
    const QString text = DurationText(seconds);
    if (text.isEmpty())
        return;
    if (!hint.isEmpty())
        hint.append(separator);
    hint.append(text);
}

void AppendStartSector(QString& hint, std::uint64_t startSector)
{
    if (!hint.isEmpty())
        hint.append(QLatin1Char('-')).append(QString::number(startSector));
}

std::uint64_t DateFromText(const QByteArray& text)
{
    return CarvedDateFromText(text);
}

void FinishHintWithDate(QString& hint, const QByteArray& dateText, CarveResult& result, std::uint64_t startSector)
{
    hint.append(QString::fromLatin1(dateText));
    // Runs before the sector is added and covers the whole hint, including what the caller put
    // there; the date is still parsed from the untouched dateText.
    hint.replace(QLatin1Char(':'), QLatin1Char('-'));
    result.date = DateFromText(dateText);
    AppendStartSector(hint, startSector);
}

QByteArray TextUntilZero(const std::uint8_t* p, std::uint64_t available, std::uint64_t max)
{
    if (!p)
        return QByteArray();
    const std::uint64_t n = std::min(available, max);
    // The search stops at n, so text without a zero byte comes back n bytes long.
    const void* zero = std::memchr(p, 0, static_cast<std::size_t>(n));
    const std::uint64_t len = zero ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - p) : n;
    return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(len));
}

LazyWindow::LazyWindow(DriveId drive, std::uint64_t startSector) : m_chunk(drive, startSector) {}

bool LazyWindow::load(std::uint64_t fileOffset, std::uint64_t length)
{
    constexpr std::uint64_t kSector = limits::kSectorSize;
    // The held chunk and m_readableEnd are kept in file offsets, so both stay valid when the
    // window moves.
    m_base = fileOffset / kSector * kSector;
    m_length = length;
    return has(0, std::min<std::uint64_t>(length, kSector));
}

bool LazyWindow::fetch(std::uint64_t i, std::uint64_t n)
{
    constexpr std::uint64_t kSector = limits::kSectorSize;
    if (n > limits::kMaxCarveWindowBytes - kSector)
        return false;
    const std::uint64_t a = m_base + i;
    // The first test catches wraparound of m_base + i; the second must precede the third, whose
    // subtraction would otherwise wrap.
    if (a < m_base || a > m_readableEnd || n > m_readableEnd - a)
        return false;
    // Read a whole chunk from the sector that holds the first byte asked
    // for, but not beyond the window's end.
    const std::uint64_t toEnd = m_length - i + (a % kSector);
    const std::uint64_t want = std::min<std::uint64_t>(std::max<std::uint64_t>(kChunkBytes, n + kSector), toEnd + kSector);
    m_chunk.load(a, static_cast<std::uint32_t>(std::min<std::uint64_t>(want, limits::kMaxCarveWindowBytes)));
    m_bytesRead += m_chunk.size();
    // A short read marks where the source (or its readable part) ends.
    if (!m_chunk.complete())
        m_readableEnd = std::min(m_readableEnd, m_chunk.base() + m_chunk.size());
    // A short read can still hold the requested bytes, so coverage decides, not completeness.
    return covered(i, n);
}

bool LazyWindow::matches(std::uint64_t i, const char* text, std::uint32_t n)
{
    const std::uint8_t* p = span(i, n);
    return p && std::memcmp(p, text, n) == 0;
}

bool IsId3v2Header(const std::uint8_t* p)
{
    // The null test comes first because callers pass span() results directly. ORing the four size
    // bytes checks their top bits at once.
    return p && p[0] == 'I' && p[1] == 'D' && p[2] == '3' && p[3] >= 2 && p[3] <= 4 && p[4] != 0xFF &&
           (p[5] & 0x0F) == 0 && ((p[6] | p[7] | p[8] | p[9]) & 0x80) == 0;
}

bool StartsAnotherFile(const RawFileSys& carver, LazyWindow& win, std::uint64_t at)
{
    if (IsId3v2Header(win.span(at, 10)))
        return true;
    if (at % limits::kSectorSize != 0)
        return false;
    // As much of the matcher's unit as the source holds (a file near the
    // end of the source has less behind it).
    for (const std::uint64_t n : {std::uint64_t{SignatureMatcher::kUnitBytes}, std::uint64_t{limits::kSectorSize},
                                  std::uint64_t{64}, std::uint64_t{16}}) {
        // The largest readable size alone decides; smaller ones are not tried after a failed
        // match.
        if (const std::uint8_t* unit = win.span(at, n))
            return carver.CatalogueRecognises(unit, static_cast<std::size_t>(n));
    }
    return false;
}

// Absent bytes also give 0, so callers that must tell them from a stored zero need has().
std::uint32_t LazyWindow::be32(std::uint64_t i)
{
    const std::uint8_t* p = span(i, 4);
    return p ? bytes::be32(p) : 0;
}

std::uint32_t LazyWindow::le32(std::uint64_t i)
{
    const std::uint8_t* p = span(i, 4);
    return p ? bytes::le32(p) : 0;
}

} // namespace media
