// PDF documents: the end comes from the linearization dictionary or from a
// walk over the streams by their /Length, and the name from the document's
// title or creation date.
#include "carving/raw_file_sys.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace {

// Bytes read at a time while the document is scanned byte by byte.
constexpr std::uint32_t kPdfChunk = 64 * 1024;
// Room a title needs behind its start, and a creation date behind its key.
constexpr std::uint32_t kTitleRoom = 128;
constexpr std::uint32_t kDateRoom = 49;
constexpr int kMaxTitleChars = 63;
// Positions the appended-revision walk goes on after the last object or
// "%%EOF" before it stops.
constexpr int kTrailingPositions = 50;
// Added to the end position found to give the size.
constexpr std::uint64_t kEndAllowance = 50;
// How far behind a "%%EOF" the next revision's first object or cross-reference
// table may begin (line breaks and blanks).
constexpr int kRevisionGap = 64;

// The document as a byte sequence, read in windows; it ends at the first
// byte that cannot be read (the end of the source or a bad sector).
class PdfBytes {
public:
    PdfBytes(DriveId drive, std::uint64_t start) : m_win(drive, start) {}

    // Makes the window hold n bytes at p when the source has them; returns
    // how many bytes from p the window holds (0 when none).
    std::uint64_t ensure(std::uint64_t p, std::uint32_t n)
    {
        const bool held = p >= m_win.base() && m_win.has(p - m_win.base(), n);
        const bool heldToEnd = p >= m_win.base() && p - m_win.base() < m_win.size() && !m_win.complete();
        if (!held && !heldToEnd && p < m_end) {
            m_win.load(p, n > kPdfChunk ? n : kPdfChunk);
            if (!m_win.complete())
                m_end = std::min(m_end, m_win.base() + m_win.size());
        }
        if (p < m_win.base() || p - m_win.base() >= m_win.size())
            return 0;
        return m_win.size() - (p - m_win.base());
    }
    const std::uint8_t* ptr(std::uint64_t p) const { return m_win.data() + (p - m_win.base()); }
    bool matches(std::uint64_t p, const char* text, std::uint32_t n)
    {
        return ensure(p, n) >= n && std::memcmp(ptr(p), text, n) == 0;
    }
    std::uint8_t at(std::uint64_t p) { return ensure(p, 1) ? *ptr(p) : 0; }
    // The decimal number of up to 15 digits that begins at p (0 when p holds
    // no digit).
    std::uint64_t number(std::uint64_t p)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 15; ++i) {
            const std::uint8_t c = at(p + static_cast<std::uint64_t>(i));
            if (c < '0' || c > '9')
                break;
            v = v * 10 + (c - '0');
        }
        return v;
    }

private:
    CarveWindow m_win;
    std::uint64_t m_end = UINT64_MAX;   // the first byte that could not be read
};

struct PdfNames {
    QByteArray title;
    QByteArray date;
};

// A title or a creation date that begins at p, taken when `limit` (the file
// offset up to which the text may reach) leaves it room. `linearized`
// allows the ":Title" form and the "</" end.
bool takeTitle(PdfBytes& f, std::uint64_t p, std::uint64_t limit, bool linearized, PdfNames& names)
{
    std::uint64_t s = 0;
    if (f.matches(p, "/Title (", 8))
        s = p + 8;
    else if (f.matches(p, "Title", 5))
        s = p + 5;
    else if (linearized && f.matches(p, ":Title", 6))
        s = p + 6;
    else
        return false;
    if (f.at(s) == '(')
        ++s;
    if (s > limit || limit - s < kTitleRoom || f.ensure(s, kTitleRoom) < kTitleRoom)
        return false;
    QByteArray text;
    for (int i = 0; i < kMaxTitleChars; ++i) {
        const std::uint8_t c = f.at(s + static_cast<std::uint64_t>(i));
        if (c == ')' || (linearized && c == '<' && f.at(s + static_cast<std::uint64_t>(i) + 1) == '/'))
            break;
        text.append(static_cast<char>(c));
    }
    if (text.size() <= 3)
        return false;
    names.title = text;
    return true;
}

bool takeDate(PdfBytes& f, std::uint64_t p, std::uint64_t limit, PdfNames& names)
{
    if (!f.matches(p, "/CreationDate (", 15))
        return false;
    if (p > limit || limit - p < kDateRoom || f.ensure(p, kDateRoom) < kDateRoom)
        return false;
    // YYYYMMDDHHMMSS behind "/CreationDate (D:" as MM-DD-YYYY HH-MM-SS.
    const char* d = reinterpret_cast<const char*>(f.ptr(p + 17));
    QByteArray text;
    text.append(d + 4, 2).append('-').append(d + 6, 2).append('-').append(d, 4).append(' ');
    text.append(d + 8, 2).append('-').append(d + 10, 2).append('-').append(d + 12, 2);
    names.date = text;
    return true;
}

// Whether another revision (an object or a cross-reference table) begins
// within a few blanks and line breaks of p.
bool revisionFollows(PdfBytes& f, std::uint64_t p)
{
    int i = 0;
    while (i < kRevisionGap) {
        const std::uint8_t c = f.at(p + static_cast<std::uint64_t>(i));
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            break;
        ++i;
    }
    const std::uint64_t q = p + static_cast<std::uint64_t>(i);
    if (f.matches(q, "xref", 4))
        return true;
    // "<number> <number> obj"
    std::uint64_t k = q;
    for (int field = 0; field < 2; ++field) {
        const std::uint64_t digits = k;
        while (k - digits < 10 && f.at(k) >= '0' && f.at(k) <= '9')
            ++k;
        if (k == digits || f.at(k) != ' ')
            return false;
        while (k - digits < 20 && f.at(k) == ' ')
            ++k;
    }
    return f.matches(k, "obj", 3);
}

} // namespace

bool RawFileSys::CarvePdf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t unit = sectorUnit;
    ScanState& scan = GlobalAppInstance().scan;
    const bool illustrator = scan.CarvedContainerKind[kIllustratorPdfMode] != 0;
    {
        CarveWindow first(drive, start);
        if (!first.load(0, sectorUnit) || !first.matches(0, "%PDF", 4))
            return false;
        // A document with metadata near its start belongs to the
        // illustration routine.
        if (!illustrator)
            for (std::uint64_t p = 0; p < 1024; ++p)
                if (first.matches(p, "/Metadata", 9))
                    return false;
    }
    PdfBytes f(drive, start);
    PdfNames names;
    const std::uint64_t searchSteps = unit * 2048;

    // The first "/Linearized" or "/Length".
    std::uint64_t p = 13;
    std::uint64_t windowStart = 0;   // the two-unit window the search is in
    std::uint64_t end = 0;
    enum { None, Linearized, Length } found = None;
    for (std::uint64_t steps = 0; steps < searchSteps && !CarveStopRequested(); ++steps, ++p) {
        if (p + 11 >= windowStart + 2 * unit)
            windowStart = p / unit * unit;
        if (f.ensure(p, 1) == 0)
            break;
        if (f.matches(p, "/Linearized", 11)) {
            found = Linearized;
            break;
        }
        if (f.matches(p, "/Length", 7)) {
            found = Length;
            break;
        }
    }
    end = p;

    bool linearized = false;
    if (found == Linearized) {
        std::uint64_t H = 0, T = 0, L = 0;
        bool h = false, t = false, l = false;
        for (std::uint64_t q = windowStart + 12; q < windowStart + 2 * unit && !(h && t && l); ++q) {
            if (f.matches(q, "/H", 2)) {
                H = f.number(q + 3);
                h = true;
            } else if (f.matches(q, "/T", 2)) {
                T = f.number(q + 3);
                t = true;
            } else if (f.matches(q, "/L ", 3)) {
                L = f.number(q + 3);
                l = true;
            }
        }
        if (h && t && l) {
            linearized = true;
            // Where the document information is looked for: a little before
            // the main cross-reference table.
            std::uint64_t back = H + H / 2;
            if (L > 80 * unit && T >= 60 * unit)
                back = H / 2 + 20 * unit + H;
            const std::uint64_t from = T > back ? T - back : 0;
            std::uint64_t units = 2;
            if (L >= 200 * unit)
                units = 100;
            else if (L >= 100 * unit)
                units = 50;
            else if (L >= 50 * unit)
                units = 21;
            else if (L >= 8 * unit)
                units = 4;
            const std::uint64_t windowEnd = from / unit * unit + units * unit;
            for (std::uint64_t q = from; q < from + units * unit && !CarveStopRequested(); ++q) {
                if (takeTitle(f, q, windowEnd, true, names))
                    break;
                if (names.date.isEmpty())
                    takeDate(f, q, windowEnd, names);
            }

            // Revisions appended behind the linearized part: each object
            // with a dictionary is passed over up to its "%%EOF"; the walk
            // stops 50 positions after the last one.
            std::uint64_t q = L;
            int count = 0;
            while (!CarveStopRequested() && q <= limits::kMaxCarveWalkBytes) {
                if (!f.matches(q, "obj", 3)) {
                    if (count >= kTrailingPositions)
                        break;
                    ++count;
                    ++q;
                    continue;
                }
                count = 0;
                q += 3;
                int k = 0;
                while (k < 6 && !f.matches(q + static_cast<std::uint64_t>(k), "<<", 2))
                    ++k;
                if (k == 6) {
                    q += 1;
                    break;
                }
                q += static_cast<std::uint64_t>(k);
                bool readable = true;
                for (std::uint64_t steps = 0; steps < searchSteps && !CarveStopRequested(); ++steps) {
                    if (f.ensure(q, 1) == 0) {
                        readable = false;
                        break;
                    }
                    if (f.matches(q, "/Length", 7)) {
                        q += 14 + std::min<std::uint64_t>(f.number(q + 8), limits::kMaxCarveWalkBytes);
                        steps = 0;
                        continue;
                    }
                    if (f.matches(q, "%%EOF", 5)) {
                        q += 8;
                        ++count;
                        break;
                    }
                    ++q;
                }
                if (!readable)
                    break;
            }
            end = q >= 49 ? q - 49 : 0;
        } else {
            // No complete linearization dictionary: walked like any other.
            found = Length;
        }
    }
    if (found == Length && !linearized) {
        // Over every stream by its /Length up to the "%%EOF" of the last
        // revision; the names are taken on the way.
        std::uint64_t q = p;
        std::uint64_t steps = 0;
        end = q;
        while (!CarveStopRequested() && q <= limits::kMaxCarveWalkBytes) {
            if (steps >= searchSteps || f.ensure(q, 1) == 0) {
                end = q;
                break;
            }
            const std::uint8_t c = *f.ptr(q);
            if (c == '/' && f.matches(q, "/Length", 7)) {
                q += 14 + std::min<std::uint64_t>(f.number(q + 8), limits::kMaxCarveWalkBytes);
                steps = 0;
                continue;
            }
            if ((c == '/' || c == 'T') && names.title.isEmpty() && takeTitle(f, q, UINT64_MAX, false, names)) {
            } else if (c == '/' && names.title.isEmpty() && names.date.isEmpty() &&
                       takeDate(f, q, UINT64_MAX, names)) {
            } else if (c == '%' && f.matches(q, "%%EOF", 5)) {
                end = q + 7;
                if (!revisionFollows(f, q + 5))
                    break;
            }
            ++q;
            ++steps;
        }
    }

    const std::uint64_t size = end + kEndAllowance;
    QString& hint = scan.NameHint;
    hint = QString::fromLatin1(names.title.isEmpty() ? names.date : names.title);
    if (illustrator) {
        illustratorPdfSize = size;
        return false;
    }
    if (!hint.isEmpty())
        hint.append(QLatin1Char('-')).append(QString::number(start));
    result->size = size;
    return true;
}

bool RawFileSys::CarveIllustratorPdf(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                     std::uint32_t sectorHigh)
{
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kIllustratorPdfMode] = 0;
    {
        CarveWindow first(drive, CarveStartSector(sectorLow, sectorHigh));
        if (!first.load(0, sectorUnit))
            return false;
        if (first.matches(0, "%PDF", 4)) {
            std::uint64_t p = 0;
            for (; p + 10 <= sectorUnit && p < 1024; ++p)
                if (first.matches(p, "/Metadata", 9)) {
                    kind[kIllustratorPdfMode] = 1;
                    break;
                }
            if (!kind[kIllustratorPdfMode] && p >= 1024)
                return false;
        }
    }
    illustratorPdfSize = 0;
    const bool accepted = CarvePdf(result, drive, sectorLow, sectorHigh);
    if (kind[kIllustratorPdfMode]) {
        kind[kIllustratorPdfMode] = 0;
        result->size = illustratorPdfSize;
        return true;
    }
    return accepted;
}
