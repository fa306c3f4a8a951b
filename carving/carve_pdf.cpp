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
// Added to where the walk stopped when it met no "%%EOF" to end on.
constexpr std::uint64_t kEndAllowance = 50;
// How far a stream's dictionary may run on behind its "/Length" before the
// "stream" keyword.
constexpr std::uint32_t kStreamKeywordReach = 1024;
// How much of a document's start is searched for the name of the
// illustration program.
constexpr std::uint32_t kIllustratorReach = 64 * 1024;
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
    QString title;
    QByteArray date;
};

// Raw bytes of a string a title may be written as, at most this many.
constexpr int kMaxTitleBytes = 1024;

// PDFDocEncoding, the encoding of text strings without a byte-order mark:
// ISO Latin-1 but for the byte values below.
char16_t pdfDocUnit(std::uint8_t b)
{
    static constexpr char16_t low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static constexpr char16_t high[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                          0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                          0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                          0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};
    if (b >= 0x18 && b <= 0x1F)
        return low[b - 0x18];
    if (b >= 0x80 && b <= 0xA0)
        return high[b - 0x80];
    return b;
}

// A text string's bytes as text: UTF-16BE behind the byte-order mark FE FF,
// UTF-8 behind EF BB BF, else PDFDocEncoding. The text ends at a NUL.
QString decodeTextString(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        for (qsizetype i = 2; i + 1 < n; i += 2)
            text.append(QChar(static_cast<char16_t>((b[i] << 8) | b[i + 1])));
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            text.append(QChar(pdfDocUnit(b[i])));
    }
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

bool isBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

int hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of the literal string whose text begins at s (behind its '('):
// balanced parentheses stand for themselves, a backslash escapes a line
// break (which is dropped), one of n r t b f ( ) \ or up to three octal
// digits. It ends at its unbalanced ')', or after kMaxTitleBytes bytes.
QByteArray literalString(PdfBytes& f, std::uint64_t s)
{
    QByteArray out;
    int depth = 0;
    std::uint64_t q = s;
    while (out.size() < kMaxTitleBytes && q < s + 4 * kMaxTitleBytes && f.ensure(q, 1) != 0) {
        const std::uint8_t c = f.at(q++);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth-- == 0)
                break;
        } else if (c == '\\') {
            const std::uint8_t e = f.at(q++);
            switch (e) {
            case 'n': out.append('\n'); continue;
            case 'r': out.append('\r'); continue;
            case 't': out.append('\t'); continue;
            case 'b': out.append('\b'); continue;
            case 'f': out.append('\f'); continue;
            case '\r':
                if (f.at(q) == '\n')
                    ++q;
                continue;
            case '\n': continue;
            default: break;
            }
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && f.at(q) >= '0' && f.at(q) <= '7'; ++k)
                    v = v * 8 + (f.at(q++) - '0');
                out.append(static_cast<char>(v & 0xFF));
                continue;
            }
            out.append(static_cast<char>(e));
            continue;
        }
        out.append(static_cast<char>(c));
    }
    return out;
}

// The bytes of the hexadecimal string whose digits begin at s (behind its
// '<'): blanks between the digits are passed over, and an odd last digit
// counts as followed by 0. It ends at its '>'.
QByteArray hexString(PdfBytes& f, std::uint64_t s)
{
    QByteArray out;
    int high = -1;
    for (std::uint64_t q = s; out.size() < kMaxTitleBytes && q < s + 4 * kMaxTitleBytes && f.ensure(q, 1) != 0; ++q) {
        const std::uint8_t c = f.at(q);
        if (isBlank(c))
            continue;
        const int v = hexValue(c);
        if (v < 0)
            break;
        if (high < 0) {
            high = v;
        } else {
            out.append(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    if (high >= 0)
        out.append(static_cast<char>(high << 4));
    return out;
}

// A title or a creation date that begins at p, taken when `limit` (the file
// offset up to which the text may reach) leaves it room. `linearized`
// allows the ":Title" form and the "</" end.
//
// A title written as a string (in parentheses or in hexadecimal, as a
// document information entry is) is decoded as a text string: its escapes
// and hexadecimal digits give its bytes, which are UTF-16 behind a
// byte-order mark, else PDFDocEncoding. Any other title text is taken byte
// for byte.
bool takeTitle(PdfBytes& f, std::uint64_t p, std::uint64_t limit, bool linearized, PdfNames& names)
{
    std::uint64_t s = 0;
    if (f.matches(p, "/Title (", 8))
        s = p + 7;
    else if (f.matches(p, "Title", 5))
        s = p + 5;
    else if (linearized && f.matches(p, ":Title", 6))
        s = p + 6;
    else
        return false;
    // The blanks between the key and its string.
    std::uint64_t q = s;
    while (q < s + 8 && (f.at(q) == ' ' || f.at(q) == '\r' || f.at(q) == '\n' || f.at(q) == '\t'))
        ++q;
    const bool literal = f.at(q) == '(';
    const bool hex = f.at(q) == '<' && f.at(q + 1) != '<';
    s = literal || hex ? q + 1 : s;
    if (s > limit || limit - s < kTitleRoom || f.ensure(s, kTitleRoom) < kTitleRoom)
        return false;
    QString text;
    if (literal || hex) {
        text = decodeTextString(literal ? literalString(f, s) : hexString(f, s)).left(kMaxTitleChars);
        // A pair of UTF-16 units is not cut in two.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    } else {
        for (int i = 0; i < kMaxTitleChars; ++i) {
            const std::uint8_t c = f.at(s + static_cast<std::uint64_t>(i));
            if (c == ')' || (linearized && c == '<' && f.at(s + static_cast<std::uint64_t>(i) + 1) == '/'))
                break;
            text.append(QChar(static_cast<char16_t>(c)));
        }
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


// The position behind the line break (CR, LF or CR LF) that ends the line
// of an "%%EOF" at p; p + 5 when the file has none there.
std::uint64_t endOfEofLine(PdfBytes& f, std::uint64_t p)
{
    std::uint64_t q = p + 5;
    if (f.at(q) == '\r')
        ++q;
    if (f.at(q) == '\n')
        ++q;
    return q;
}

// Whether the line that ends at `length` (the file length a linearization
// dictionary records) is an "%%EOF" line.
bool endsAtEof(PdfBytes& f, std::uint64_t length)
{
    for (std::uint64_t back = 5; back <= 7 && back <= length; ++back)
        if (f.matches(length - back, "%%EOF", 5) && endOfEofLine(f, length - back) == length)
            return true;
    return false;
}

// Where the data of the stream whose dictionary holds the "/Length" at p
// begins: behind "stream" and its line break. 0 when no "stream" keyword
// closes the dictionary (the key belongs to something else).
std::uint64_t streamDataStart(PdfBytes& f, std::uint64_t p)
{
    for (std::uint64_t q = p + 7; q < p + kStreamKeywordReach; ++q) {
        if (f.ensure(q, 1) == 0)
            return 0;
        if (f.matches(q, "endobj", 6))
            return 0;
        if (f.matches(q, "stream", 6)) {
            std::uint64_t k = q;   // "stream" must follow the dictionary's ">>"
            while (k > p && isBlank(f.at(k - 1)))
                --k;
            if (k < p + 2 || f.at(k - 1) != '>' || f.at(k - 2) != '>')
                return 0;
            q += 6;
            if (f.at(q) == '\r')
                ++q;
            if (f.at(q) == '\n')
                ++q;
            return q;
        }
    }
    return 0;
}

struct PdfEnd {
    std::uint64_t end = 0;   // behind the last "%%EOF" line, or where the walk stopped
    bool eofFound = false;
};

// Walks from `from` over every stream up to the "%%EOF" line of the last
// revision: a stream of a direct "/Length" is skipped by its length, one of
// an indirect length up to its "endstream"; an "%%EOF" followed by another
// revision (incremental update) does not end the walk. With `takeNames`
// the title and creation date are taken on the way.
PdfEnd walkToLastEof(PdfBytes& f, std::uint64_t from, std::uint64_t searchSteps, PdfNames& names, bool takeNames)
{
    PdfEnd r;
    std::uint64_t q = from;
    std::uint64_t steps = 0;
    r.end = q;
    while (!CarveStopRequested() && q <= limits::kMaxCarveWalkBytes) {
        if (steps >= searchSteps || f.ensure(q, 1) == 0) {
            if (!r.eofFound)
                r.end = q;
            break;
        }
        const std::uint8_t c = *f.ptr(q);
        if (c == '/' && f.matches(q, "/Length", 7) && isBlank(f.at(q + 7))) {
            std::uint64_t k = q + 7;
            while (k < q + 16 && isBlank(f.at(k)))
                ++k;
            const std::uint64_t n = std::min<std::uint64_t>(f.number(k), limits::kMaxCarveWalkBytes);
            // "N G R": the length stands in another object.
            std::uint64_t d = k;
            while (d < k + 15 && f.at(d) >= '0' && f.at(d) <= '9')
                ++d;
            std::uint64_t g = d;
            while (g < d + 4 && f.at(g) == ' ')
                ++g;
            std::uint64_t e = g;
            while (e < g + 6 && f.at(e) >= '0' && f.at(e) <= '9')
                ++e;
            const bool indirect = d > k && e > g && f.at(e) == ' ' && f.at(e + 1) == 'R';
            const std::uint64_t data = d > k ? streamDataStart(f, q) : 0;
            if (data != 0 && !indirect) {
                q = data + n;
                steps = 0;
                continue;
            }
            if (data != 0) {
                std::uint64_t s = data;
                while (!CarveStopRequested() && s <= limits::kMaxCarveWalkBytes && f.ensure(s, 1) != 0 &&
                       !f.matches(s, "endstream", 9))
                    ++s;
                q = s;
                steps = 0;
                continue;
            }
            q += 7;
            ++steps;
            continue;
        }
        if (takeNames && (c == '/' || c == 'T') && names.title.isEmpty() && takeTitle(f, q, UINT64_MAX, false, names)) {
        } else if (takeNames && c == '/' && names.title.isEmpty() && names.date.isEmpty() &&
                   takeDate(f, q, UINT64_MAX, names)) {
        } else if (c == '%' && f.matches(q, "%%EOF", 5)) {
            r.end = endOfEofLine(f, q);
            r.eofFound = true;
            if (!revisionFollows(f, q + 5))
                break;
        }
        ++q;
        ++steps;
    }
    return r;
}


// Whether the PDF at `start` is a drawing saved by Adobe Illustrator: its
// catalogue names "/Metadata" within the first 1024 bytes, and the metadata
// (or the private data) near the start names the program. Other writers,
// Ghostscript among them, put "/Metadata" there as well: those documents
// are PDFs.
bool isIllustratorDrawing(DriveId drive, std::uint64_t start, std::uint32_t unit)
{
    CarveWindow win(drive, start);
    if (!win.load(0, kIllustratorReach))
        return false;
    bool metadata = false;
    for (std::uint64_t p = 0; p < 1024 && p + 9 <= std::min<std::uint64_t>(win.size(), unit) && !metadata; ++p)
        metadata = win.matches(p, "/Metadata", 9);
    if (!metadata)
        return false;
    for (std::uint64_t p = 0; p + 11 <= win.size(); ++p)
        if (win.matches(p, "Illustrator", 11))
            return true;
    return false;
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
    }
    // A drawing of the illustration program belongs to its own routine.
    if (!illustrator && isIllustratorDrawing(drive, start, sectorUnit))
        return false;
    PdfBytes f(drive, start);
    PdfNames names;
    const std::uint64_t searchSteps = unit * 2048;

    // The first "/Linearized" or "/Length".
    std::uint64_t p = 13;
    std::uint64_t windowStart = 0;   // the two-unit window the search is in
    std::uint64_t end = 0;
    enum { None, Linearized, Length } found = None;
    bool eofFound = false;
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

            // The linearization dictionary records the file's length; a
            // revision appended later begins right behind it.
            if (L > 5 && L <= limits::kMaxCarveWalkBytes && endsAtEof(f, L)) {
                end = L;
                eofFound = true;
                if (revisionFollows(f, L)) {
                    const PdfEnd more = walkToLastEof(f, L, searchSteps, names, false);
                    if (more.eofFound)
                        end = more.end;
                }
            } else {
                // A length that does not end at an "%%EOF": walked like any other.
                linearized = false;
                found = Length;
            }
        } else {
            // No complete linearization dictionary: walked like any other.
            found = Length;
        }
    }
    if (found == Length && !linearized) {
        const PdfEnd walked = walkToLastEof(f, p, searchSteps, names, true);
        end = walked.end;
        eofFound = walked.eofFound;
    }

    // A document whose end the walk did not reach keeps a little of what
    // follows the place where the walk stopped.
    const std::uint64_t size = eofFound ? end : end + kEndAllowance;
    QString& hint = scan.NameHint;
    hint = names.title.isEmpty() ? QString::fromLatin1(names.date) : names.title;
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
            if (!isIllustratorDrawing(drive, CarveStartSector(sectorLow, sectorHigh), sectorUnit))
                return false;
            kind[kIllustratorPdfMode] = 1;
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
