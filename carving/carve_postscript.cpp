// PostScript programs and Encapsulated PostScript: the end is an "%EOF",
// a page-count comment, a size from the DOS EPS header, or the end of the
// DSC sections; the EPS kinds take their name from the title or the
// creation date in the header comments.
#include "carving/carve_scan.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <QString>
#include <algorithm>

namespace {

// The read sizes below bound how much of a candidate each scan covers; an end mark beyond them is
// not found.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kPostScriptRead = 10 * kMiB;
constexpr std::uint64_t kSinglePageRead = 5 * kMiB;
constexpr std::uint64_t kEpsRead = 20 * kMiB;
constexpr std::uint64_t kDscRead = 20 * kMiB;
constexpr std::uint32_t kDosEpsMagic = 0xC6D3D0C5;   // C5 D0 D3 C6 read little-endian
constexpr int kMaxEpsTitle = 128;
constexpr int kMaxDscText = 127;

// Offsets and lengths are 32-bit fields in the file, held in 64 bits here so that offset + length
// cannot wrap.
struct DosEpsHeader {
    std::uint64_t postScriptOffset = 0;
    std::uint64_t postScriptLength = 0;
    std::uint64_t tiffOffset = 0;
    std::uint64_t tiffLength = 0;
};

bool readDosEpsHeader(const CarveWindow& w, DosEpsHeader& h)
{
    // 28 bytes reach the end of the last field used, at 24 to 27. The window must have been loaded
    // from file offset 0. On failure h is left as it was.
    if (!w.has(0, 28) || bytes::le32(w.data()) != kDosEpsMagic)
        return false;
    h.postScriptOffset = bytes::le32(w.data() + 4);
    h.postScriptLength = bytes::le32(w.data() + 8);
    h.tiffOffset = bytes::le32(w.data() + 20);
    h.tiffLength = bytes::le32(w.data() + 24);
    return true;
}

// The unsigned decimal number at the start of `text` after any spaces.
std::uint64_t leadingNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::uint64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stops before the next digit could overflow. The huge result then fails the caller's
        // range check, instead of wrapping to a small, plausible length. Text without digits gives
        // 0.
        if (n > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return n;
}

// Whether the "%EOF" at pos is the end-of-file comment: "%%EOF" at the start
// of a line. PostScript writers quote the text inside their programs (as in
// "currentfile 1(%%EOF)/SubFileDecode filter"), which is not the file's end.
bool eofCommentAt(CarveScan& scan, std::uint64_t pos)
{
    // pos is the second percent sign, so the first one is at pos - 1 and the line end before the
    // comment at pos - 2. In "1(%%EOF)" that byte is an opening bracket and the mark is refused.
    if (pos == 0 || scan.at(pos - 1) != '%')
        return false;
    // The comment opens the file, so there is no earlier byte to look at.
    if (pos == 1)
        return true;
    const std::uint8_t before = scan.at(pos - 2);
    return before == '\n' || before == '\r';
}

// The next end-of-file comment's "%EOF" at or after pos; UINT64_MAX when the
// read ends first.
std::uint64_t findEofComment(CarveScan& scan, std::uint64_t pos)
{
    while ((pos = scan.find(pos, "%EOF", 4)) != UINT64_MAX) {
        if (eofCommentAt(scan, pos))
            return pos;
        // Moves one byte past a refused mark; otherwise the search would find the same one for
        // ever.
        ++pos;
    }
    return UINT64_MAX;
}

} // namespace

// Accepts by the version text at offset 11, right after "%!PS-Adobe-", and each version has its
// own rule for the end. EPSF at offset 15 is refused here; CarveEps handles it. A true result with
// size 0 means the kind was recognised but no end was found.
bool RawFileSys::CarvePostScript(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveScan scan(drive, CarveStartSector(sectorLow, sectorHigh), 0, kPostScriptRead);
    if (!scan.matches(0, "%!PS", 4) || scan.matches(15, "EPSF", 4))
        return false;
    result->size = 0;
    // Goes byte by byte, because two different marks can end this version and the earlier one has
    // to win.
    if (scan.matches(11, "2.0", 3)) {
        std::uint64_t pos = 11;
        while (scan.has(pos, 4)) {
            if ((pos & 0xFFFF) == 0 && CarveStopRequested())
                return true;
            if (scan.matches(pos, "%EOF", 4) && eofCommentAt(scan, pos)) {
                // A mark followed by two equal line ends is not taken as the end, and the scan
                // goes on behind it.
                if (scan.matches(pos + 4, "\r\r", 2) || scan.matches(pos + 4, "\n\n", 2)) {
                    pos += 5;
                    continue;
                }
                // The size reaches three bytes past the mark: "%EOF" at 1000 fills 1000 to 1003
                // and gives 1007.
                result->size = pos + 7;
                return true;
            }
            if (scan.matches(pos, "Pages: 1", 8)) {
                if (scan.matches(pos + 8, "\n\n", 2)) {
                    pos += 10;
                    continue;
                }
                // Another DSC comment follows within a few bytes: not the trailer.
                std::uint64_t next = 0;
                // The scan resumes just after the first percent sign found. With "Pages: 1", one
                // line end and "%%EOF", that is the second percent sign, exactly where the "%EOF"
                // test above expects to stand.
                for (std::uint64_t k = 8; k <= 12 && next == 0; ++k)
                    if (scan.at(pos + k) == '%')
                        next = pos + k + 1;
                if (next != 0) {
                    pos = next;
                    continue;
                }
                result->size = pos + 11;
                return true;
            }
            ++pos;
        }
        return true;   // no end within the read: accepted without a size
    }
    if (scan.matches(11, "3.1\r", 4)) {
        std::uint64_t pos = 11;
        while (true) {
            pos = findEofComment(scan, pos);
            // No mark left in the read: accepted, with the size still 0.
            if (pos == UINT64_MAX)
                return true;
            if (scan.matches(pos + 4, "\r\r", 2) || scan.matches(pos + 4, "\n\n", 2)) {
                pos += 5;
                continue;
            }
            // Two bytes past the mark here, against three for version 2.0 and one for 3.0 below.
            result->size = pos + 6;
            return true;
        }
    }
    // The version may stand one byte later than usual. The first end-of-file comment counts here,
    // whatever line ends follow it.
    if (scan.matches(11, "3.0", 3) || scan.matches(12, "3.0", 3)) {
        const std::uint64_t pos = findEofComment(scan, 12);
        if (pos != UINT64_MAX)
            result->size = pos + 5;
        return true;
    }
    return false;
}

bool RawFileSys::CarvePostScriptSinglePage(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                           std::uint32_t sectorHigh)
{
    CarveScan scan(drive, CarveStartSector(sectorLow, sectorHigh), 0, kSinglePageRead);
    if (!scan.matches(0, "%!Po", 4) || scan.matches(15, "EPSF", 4))
        return false;
    const std::uint64_t f = scan.find(0, "Pages: 1", 8);
    // The page count is required: without it the candidate is refused, whereas CarvePostScript
    // accepts a file whose end it cannot find.
    if (f == UINT64_MAX)
        return false;
    // The 8 characters of the mark and two bytes more.
    result->size = f + 10;
    return true;
}

bool RawFileSys::CarveDosEpsBinary(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveWindow head(drive, CarveStartSector(sectorLow, sectorHigh));
    DosEpsHeader h;
    if (!head.load(0, 1024) || !readDosEpsHeader(head, h))
        return false;
    // Takes the end of the TIFF part as the end of the file; the PostScript fields play no part
    // here, unlike in CarveEps.
    result->size = h.tiffOffset + h.tiffLength;
    return true;
}

// Tries the DOS header first, then the plain text header, where the EPSF version at offset 15
// picks how the end is found. The name hint is set on the way, as a side effect on the global scan
// state.
bool RawFileSys::CarveEps(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow head(drive, start);
    if (!head.load(0, 2 * sectorUnit))
        return false;
    // Stays 0 for an unknown EPSF version, and for a DOS header whose two parts have the same
    // offset.
    result->size = 0;

    DosEpsHeader h;
    if (readDosEpsHeader(head, h)) {
        // The PostScript part can start far from the header, so it gets a window of its own.
        CarveWindow ps(drive, start);
        if (!ps.load(h.postScriptOffset, 10 * sectorUnit))
            return false;
        QString& hint = GlobalAppInstance().scan.NameHint;
        // The window may begin before the part itself; searching from here leaves out the bytes
        // ahead of it.
        const std::uint64_t from = h.postScriptOffset - ps.base();
        for (std::uint64_t k = from; ps.has(k, 9); ++k) {
            if (!ps.matches(k, "%%Title: ", 9))
                continue;
            // The title runs to ".EPS" or ".eps"; neither in the window: no title.
            const std::uint64_t t = k + 9;
            for (std::uint64_t e = t; ps.has(e, 4); ++e) {
                if (ps.matches(e, ".EPS", 4) || ps.matches(e, ".eps", 4)) {
                    const std::uint64_t n = std::min<std::uint64_t>(e - t, kMaxEpsTitle);
                    hint = QString::fromLatin1(reinterpret_cast<const char*>(ps.data() + t), static_cast<qsizetype>(n));
                    break;
                }
            }
            // Only the first title comment is considered, whether or not it gave a name.
            break;
        }
        // The part that starts later ends the file: PostScript at 32 and a TIFF of 800 bytes at
        // 5032 give 5832.
        if (h.postScriptOffset < h.tiffOffset)
            result->size = h.tiffOffset + h.tiffLength;
        else if (h.tiffOffset < h.postScriptOffset)
            result->size = h.postScriptOffset + h.postScriptLength;
        FinishNameHint(hint, 0, 0, start);
        return true;
    }

    if (!head.matches(0, "%!PS-Adobe", 10) || !head.matches(15, "EPSF", 4))
        return false;
    if (head.matches(15, "EPSF-1.2", 8)) {
        // The result is ignored because a missing title is no reason to refuse the file; the call
        // is made for the hint it sets.
        static_cast<void>(ReadEpsTitle(drive, start, 15, 0));
        CarveScan scan(drive, start, 0, kEpsRead);
        std::uint64_t pos = 15;
        while (scan.has(pos, 9)) {
            if ((pos & 0xFFFF) == 0 && CarveStopRequested())
                break;
            if (scan.matches(pos, "showpage", 8)) {
                result->size = pos + 11;
                return true;
            }
            // pos is the first percent sign here, while eofCommentAt expects the second, hence pos
            // + 1.
            if (scan.matches(pos, "%%EOF", 5) && eofCommentAt(scan, pos + 1)) {
                result->size = pos + 8;
                return true;
            }
            ++pos;
        }
        // Neither mark was found, or a stop was requested: the size is where the scan got to, not
        // 0.
        result->size = pos;
        return true;
    }
    if (head.matches(15, "EPSF-2.0", 8)) {
        static_cast<void>(ReadEpsTitle(drive, start, 15, 0));
        // No end is searched for in this version; the size is the fixed 20 MiB.
        result->size = kEpsRead;
        return true;
    }
    if (head.matches(15, "EPSF-3.0", 8)) {
        // Offset 24 lies just past "%!PS-Adobe-3.0 EPSF-3.0", 23 characters, and one line-end
        // byte.
        static_cast<void>(ReadEpsTitle(drive, start, 24, 0));
        result->size = WalkDscComments(24, drive, start);
        return true;
    }
    return true;   // a version this routine does not know: no size
}

// Any "%!PS" start without EPSF at offset 15 is accepted, with the size the DSC walk gives. The
// test is this loose, so the routine itself does not tell one producer's files from another's.
bool RawFileSys::CarveIllustratorPs(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                    std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow head(drive, start);
    if (!head.load(0, 2 * sectorUnit) || !head.matches(0, "%!PS", 4) || head.matches(15, "EPSF", 4))
        return false;
    static_cast<void>(ReadEpsTitle(drive, start, 15, 0));
    result->size = WalkDscComments(15, drive, start);
    return true;
}

// Looks for a title or a creation date, whichever comes first in the window, and makes it the name
// hint. FinishNameHint runs even when neither is found; the return value tells only whether a text
// was taken.
bool RawFileSys::ReadEpsTitle(DriveId drive, std::uint64_t startSector, std::uint32_t offset, std::uint32_t)
{
    CarveWindow w(drive, startSector);
    if (!w.load(offset, 2 * sectorUnit))
        return false;
    const std::uint64_t first = offset - w.base();
    const std::uint64_t positions = 2ull * sectorUnit;
    QByteArray text;
    bool found = false;
    // The text from `from` (its first character dropped) to the first of the
    // stop marks, at most kMaxDscText characters.
    const auto take = [&](std::uint64_t from, bool titleMarks) {
        // Drops the blank after the colon, or the opening bracket when the title is in brackets:
        // "%%Title: (logo.eps)" and "%%Title: logo.eps" both give "logo".
        ++from;
        std::uint64_t e = from;
        for (; e - from < kMaxDscText && w.has(e, 1); ++e) {
            if (w.matches(e, "%%", 2))
                break;
            // File extensions end a title only; a date runs to the next "%%" or to the length
            // limit.
            if (titleMarks && (w.matches(e, ".EPS", 4) || w.matches(e, ".eps", 4) || w.matches(e, ".ai", 3) ||
                               w.matches(e, ".AI", 3)))
                break;
        }
        if (e > from)
            text = QByteArray(reinterpret_cast<const char*>(w.data() + from), static_cast<qsizetype>(e - from));
    };
    // 15 bytes is the length of the longer mark, so both comparisons stay inside the window.
    for (std::uint64_t i = first; i - first < positions && w.has(i, 15); ++i) {
        if (w.matches(i, "%%Title:", 8)) {
            take(w.matches(i + 8, " (", 2) ? i + 9 : i + 8, true);
            break;
        }
        if (w.matches(i, "%%CreationDate:", 15)) {
            take(i + 15, false);
            break;
        }
    }
    QString& hint = GlobalAppInstance().scan.NameHint;
    if (!text.isEmpty()) {
        found = true;
        hint = QString::fromLatin1(text);
    }
    FinishNameHint(hint, 0, 0, startSector);
    return found;
}

// Returns a file offset that the callers use as the size. The first loop passes the header
// comments up to the data or prolog; the second looks for the end-of-file comment, ignoring it
// within the setup section. A requested stop or the end of the read returns the position reached.
std::uint64_t RawFileSys::WalkDscComments(std::uint32_t offset, DriveId drive, std::uint64_t startSector)
{
    // Rounds down to a whole sector, so offset 24 starts the read at 0; positions in the scan
    // remain file offsets.
    const std::uint64_t from = offset / limits::kSectorSize * limits::kSectorSize;
    CarveScan scan(drive, startSector, from, kDscRead);
    if (!scan.readable())
        return offset;
    std::uint64_t pos = static_cast<std::uint64_t>(offset) + 14;
    std::uint32_t steps = 0;
    // Counts steps and not positions, since the walk jumps over blocks and could miss the round
    // positions at which a test on pos would poll.
    const auto stopAt = [&](std::uint64_t) { return (++steps & 0xFFFF) == 0 && CarveStopRequested(); };

    // Up to the first data block, prolog or end.
    while (scan.has(pos, 1)) {
        if (stopAt(pos))
            return pos;
        if (scan.at(pos) != '%') {
            ++pos;
            continue;
        }
        if (scan.matches(pos, "%%BeginData", 11)) {
            const std::uint64_t n = leadingNumber(scan.bytes(pos + 12, 15));
            // Must come before the addition below: a saturated UINT64_MAX would wrap pos round to
            // a small value.
            if (n > limits::kMaxCarveWalkBytes)
                return scan.end();   // a data length no file of this kind has
            // Jumps the data unread, so marks that happen to occur in it are not seen. A length of
            // 1000 moves pos by 1035.
            pos += n + 35;
            break;
        }
        if (scan.matches(pos, "%%BeginProlog", 13)) {
            pos += 25;
            break;
        }
        if (scan.matches(pos, "%%EOF", 5) && eofCommentAt(scan, pos + 1))
            return pos + 6;
        ++pos;
    }

    // The setup section may hold non-printing blocks with gradient data,
    // whose hexadecimal lines are passed over a line at a time.
    bool inSetup = false;
    // The states nest: non-printing blocks are looked for only in the setup, gradients only in a
    // non-printing block. The inner state is tested first below, so each mark is recognised only
    // at its own level.
    bool inNonPrinting = false;
    bool inGradient = false;
    while (scan.has(pos, 1)) {
        if (stopAt(pos))
            return pos;
        // Every mark starts with one of these.
        const std::uint8_t c = scan.at(pos);
        // A cheap test that spares the text comparisons for the bulk of the bytes; a new mark with
        // another first letter has to be added here too.
        if (c != '%' && c != 'B' && c != 'E' && c != '_' && c != '<') {
            ++pos;
            continue;
        }
        if (!inSetup) {
            if (scan.matches(pos, "%%EOF", 5) && eofCommentAt(scan, pos + 1))
                return pos + 6;
            if (scan.matches(pos, "%%BeginSetup", 12)) {
                inSetup = true;
                pos += 13;
                continue;
            }
            ++pos;
            continue;
        }
        // Tested ahead of the inner states and clears them all, so a block without its end mark
        // cannot hold the walk in the setup.
        if (scan.matches(pos, "%%EndSetup", 10)) {
            inSetup = inNonPrinting = inGradient = false;
            pos += 11;
            continue;
        }
        if (inGradient) {
            if (scan.matches(pos, "_EndGradient", 12)) {
                inGradient = false;
                pos += 13;
                continue;
            }
            if (scan.matches(pos, "<\n", 2)) {
                const std::uint64_t open = pos;
                // Skips "<", its line end and 80 digits to where the next line end should be. With
                // "<" at 1000 that is 1082; each full line then adds 81.
                pos += 82;
                while (scan.at(pos) == '\n')
                    pos += 81;
                // Goes back to the start of the first line that was not 80 long: if 1082 is a line
                // end and 1163 is not, pos becomes 1083. The result is always past the opening
                // mark, so the walk advances.
                pos = std::max(pos - 80, open + 1);
                continue;
            }
            ++pos;
            continue;
        }
        if (inNonPrinting) {
            if (scan.matches(pos, "_BeginGradient", 14)) {
                inGradient = true;
                pos += 15;
                continue;
            }
            // Leaves only the non-printing state; the setup goes on and may hold further blocks.
            if (scan.matches(pos, "End_NonPrinting", 15)) {
                inNonPrinting = false;
                pos += 17;
                continue;
            }
            ++pos;
            continue;
        }
        if (scan.matches(pos, "Begin_NonPrinting", 17)) {
            inNonPrinting = true;
            pos += 18;
            continue;
        }
        ++pos;
    }
    // The read ended first: the file ends where the walk got to.
    return pos;
}
