// Text-based and script formats: HTML pages, mail messages with their
// property list, iCalendar files, iTunes libraries, Mathematica notebooks,
// compiled AppleScript and a mail database. Each ends at a closing marker
// found in one large read from the file's start (or has its length in its
// header); none has a date or a preview.
#include "carving/carve_scan.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"

#include <QString>
#include <algorithm>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// The read size also bounds the result: a page without an end tag gets at most 2,097,145 bytes,
// the first offset where the loop's 8-byte test fails.
constexpr std::uint64_t kHtmlRead = 2 * kMiB;
constexpr std::uint64_t kMailRead = 5 * kMiB;
constexpr std::uint64_t kCalendarRead = 10 * kMiB;
constexpr std::uint64_t kITunesRead = 2 * kMiB;
constexpr std::uint64_t kNotebookRead = 10 * kMiB;
constexpr std::uint64_t kAppleScriptRead = 5 * kMiB;
constexpr int kMaxHintText = 64;

bool stopPending()
{
    return CarveStopRequested();
}

// ReadEnded and Stopped are kept apart because callers go on scanning after the first and leave
// their loop after the second.
enum class TextEnd { Found, ReadEnded, Stopped };

// The text between `from` and the first of the closing tags (each n bytes)
// at or after it, cut at kMaxHintText bytes; `close` gets the tag's offset.
TextEnd textUpTo(CarveScan& scan, std::uint64_t from, const char* tagA, const char* tagB, std::uint32_t n,
                 QByteArray& text, std::uint64_t& close)
{
    for (std::uint64_t q = from; scan.has(q, n); ++q) {
        if (scan.matches(q, tagA, n) || (tagB && scan.matches(q, tagB, n))) {
            // Just the text is cut, not the position: for a 100-byte title, `text` holds the first
            // 64 bytes while `close` is still from + 100. Both outputs stay untouched unless the
            // result is Found.
            text = scan.bytes(from, std::min<std::uint64_t>(q - from, kMaxHintText));
            close = q;
            return TextEnd::Found;
        }
        // The distance from `from` is tested, so the first check comes at once and the next 65,536
        // bytes later.
        if (((q - from) & 0xFFFF) == 0 && stopPending())
            return TextEnd::Stopped;
    }
    return TextEnd::ReadEnded;
}

} // namespace

// Passes once over the page, testing for tags where a '<' stands. Titles met on the way set the
// name hint, and the end tag fixes the size. Once the opening tag has matched, the page is
// accepted even without an end tag.
bool RawFileSys::CarveHtml(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kHtmlRead);
    if (!scan.readable())
        return false;
    // The comparison is exact, so of each opening just the spellings listed here pass.
    if (!scan.matches(0, "<!DOCTYPE HTML ", 15) && !scan.matches(0, "<!doctype html ", 15) &&
        !scan.matches(0, "<html", 5) && !scan.matches(0, "<HTML", 5))
        return false;

    QString& hint = GlobalAppInstance().scan.NameHint;
    std::uint64_t f = 0;
    std::uint64_t size = 0;
    bool titlesClosed = true;   // false once a title ran to the end of the read
    while (scan.has(f, 8)) {
        if ((f & 0xFFFF) == 0 && stopPending())
            break;
        if (scan.at(f) != '<') {
            ++f;
            continue;
        }
        if (titlesClosed && (scan.matches(f, "<TITLE>", 7) || scan.matches(f, "<title>", 7))) {
            QByteArray title;
            std::uint64_t close = 0;
            const TextEnd end = textUpTo(scan, f + 7, "</TITLE>", "</title>", 8, title, close);
            if (end == TextEnd::Stopped)
                break;
            // Without the flag, each later title tag would start another scan to the end of the
            // read, which gets very slow on a page with many of them.
            if (end == TextEnd::ReadEnded) {
                // No title; no later title can be closed either.
                titlesClosed = false;
                ++f;
                continue;
            }
            // Keeps the hint from starting with a line break or a dot. The empty test must come
            // first, since title[0] needs at least one byte.
            if (!title.isEmpty() && (title[0] == '\r' || title[0] == '\n' || title[0] == '.'))
                title[0] = '-';
            // Each closed title replaces the hint, so the last one in the page wins.
            hint = QString::fromUtf8(title);
            // Resumes on the closing tag, so the title's text is not searched for tags again.
            f = close;
            continue;
        }
        if (scan.matches(f, "</html>", 7) || scan.matches(f, "</HTML>", 7)) {
            size = f + 9;   // the tag and a CR LF
            break;
        }
        ++f;
    }
    // Without an end tag the file ends where the scan stopped.
    if (size == 0)
        size = f;
    FinishNameHint(hint, 0, 0, start);
    result->size = size;
    return true;
}

// The message length in the first line tells where the property list should start. The scan then
// runs from there to the list's end tag, picking up the subject as the name hint. Without a list
// at that place, the size is an estimate.
bool RawFileSys::CarveAppleMail(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (stopPending())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow head(drive, start);
    if (!head.load(0, 2 * sectorUnit))
        return false;
    std::uint64_t i = 0;
    // The first mail header may stand behind up to 9 bytes, which leaves room for the line with
    // the length. The offset where it is found is used below as the length of that line.
    for (; i < 10; ++i)
        if (head.matches(i, "Return-Path", 11) || head.matches(i, "Mime-Version", 12))
            break;
    if (i == 10)
        return false;

    // The first line holds the message's length in decimal.
    std::uint64_t messageEnd = 0;
    if (i > 0) {
        std::uint64_t count = 0;
        // Stops short of the line's last byte, its line end. For "1234" and a line feed, i is 5,
        // count becomes 1234 and the message ends at 1239. At most 8 digits are read, so count
        // cannot overflow.
        for (std::uint64_t k = 0; k + 1 < i; ++k) {
            const std::uint8_t c = head.at(k);
            if (c < '0' || c > '9')
                break;
            count = count * 10 + (c - '0');
        }
        messageEnd = i + count;
    }

    const std::uint64_t p = messageEnd % sectorUnit;
    // The scan starts on a unit boundary at or before the message's end. With a 512-byte unit,
    // 1239 gives p = 215 and a start of 1024.
    const std::uint64_t bufferStart = messageEnd - p;
    CarveScan scan(drive, start, bufferStart, kMailRead);
    if (!scan.readable())
        return false;
    QByteArray subject;
    std::uint64_t size = 0;
    if (!scan.matches(messageEnd, "<?xml", 5)) {
        // No property list follows the message, so a fixed allowance of 1024 units is added in
        // place of a found end.
        size = messageEnd + static_cast<std::uint64_t>(sectorUnit) * 1024;
    } else {
        std::uint64_t pos = messageEnd + 6;
        bool subjectSeen = false;
        bool ended = false;
        while (scan.has(pos, 128)) {
            if (((pos - messageEnd) & 0xFFFF) == 0 && stopPending())
                break;
            if (scan.matches(pos, "</plist>", 8)) {
                // The tag's 8 bytes and one line end.
                size = pos + 9;
                ended = true;
                break;
            }
            if (!subjectSeen && scan.matches(pos, "<key>subject</key>", 18)) {
                subjectSeen = true;
                std::uint64_t close = 0;
                // The subject's text begins 28 bytes on: 18 for the key element, 8 for the opening
                // string tag and 2 for the white space between them.
                const TextEnd end = textUpTo(scan, pos + 28, "</string>", nullptr, 9, subject, close);
                if (end == TextEnd::Stopped)
                    break;
                // If the string is never closed, the subject stays empty and the search for the
                // list's end goes on from where the text began.
                pos = end == TextEnd::Found ? close : pos + 28;
                continue;
            }
            ++pos;
        }
        if (!ended)
            size = messageEnd + (pos - bufferStart) + 2048;
    }
    QString& hint = GlobalAppInstance().scan.NameHint;
    // Subjects of three bytes or fewer are not used, and the hint then keeps what it held before.
    if (subject.size() > 3)
        hint = QString::fromUtf8(subject);
    FinishNameHint(hint, 0, 0, start);
    result->size = size;
    return true;
}

// Walks to the calendar's end tag, which is required: without it, or on a stop, the candidate is
// rejected. To save work, the first UID line is measured and its length is used to jump ahead at
// the events that follow.
bool RawFileSys::CarveICalendar(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (stopPending())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kCalendarRead);
    if (!scan.matches(0, "BEGIN:VCALENDAR", 15))
        return false;
    bool uidSeen = false;
    bool haveLineLength = false;
    std::uint64_t lineLength = 0;
    for (std::uint64_t pos = 37; scan.has(pos, 1);) {
        if ((pos & 0xFFFF) == 0 && stopPending())
            return false;
        if (scan.matches(pos, "END:VCALENDAR", 13)) {
            // 13 bytes of tag plus CR LF: a tag at 2000 gives a size of 2015.
            result->size = pos + 15;
            return true;
        }
        if (!uidSeen && scan.matches(pos, "UID", 3)) {
            // Set before the line is measured, so one attempt is made. If no line end turns up
            // within a unit, no jumps are taken and the walk stays byte by byte.
            uidSeen = true;
            // The length of the UID line, when it ends within one unit.
            for (std::uint64_t k = pos; k - pos <= sectorUnit && scan.has(k, 1); ++k) {
                const std::uint8_t c = scan.at(k);
                // A CR counts just with an LF behind it. At the end of the read at() returns 0, so
                // a CR standing last is not a line end.
                if (c == '\n' || (c == '\r' && scan.at(k + 1) == '\n')) {
                    lineLength = k - pos;
                    haveLineLength = true;
                    pos = k;
                    break;
                }
            }
            if (haveLineLength)
                continue;
        }
        if (haveLineLength && scan.matches(pos, "BEGIN:VEVENT", 12)) {
            // With a 40-byte UID line this moves 55 bytes on, and none of the bytes between are
            // tested.
            pos += lineLength + 15;
            continue;
        }
        ++pos;
    }
    return false;
}

// Checks the XML opening and looks for the program's name in the first 1024 bytes, then takes the
// first closing plist tag after them as the file's end.
bool RawFileSys::CarveITunesLibrary(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                    std::uint32_t sectorHigh)
{
    if (stopPending())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow head(drive, start);
    if (!head.load(0, 2 * sectorUnit) || !head.matches(0, "<?xml ve", 8))
        return false;
    bool named = false;
    // The last start, 1017, keeps the 6-byte name within the first 1024 bytes.
    for (std::uint64_t k = 300; k <= 1017 && !named; ++k)
        named = head.matches(k, "iTunes", 6);
    if (!named)
        return false;
    CarveScan scan(drive, start, 1024, kITunesRead);
    const std::uint64_t at = scan.find(1024, "/pli", 4);
    // find() gives this value for a stop request as well as for a missing tag, so both reject the
    // candidate.
    if (at == UINT64_MAX)
        return false;
    result->size = at + 7;   // the end of "</plist>"
    return true;
}

// Two texts at fixed offsets identify the format. The walk then looks for the signature marker
// that closes a notebook and, failing that, accepts the file with the offset reached as its size.
bool RawFileSys::CarveMathematicaNotebook(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                          std::uint32_t sectorHigh)
{
    if (stopPending())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kNotebookRead);
    if (!scan.matches(0, "(* Content-type:", 16) || !scan.matches(25168, "mgV65", 5))
        return false;
    std::uint64_t pos = 25327;
    while (scan.has(pos, 18)) {
        if ((pos & 0xFFFF) == 0 && stopPending())
            break;
        if (scan.matches(pos, "Cell[", 5)) {
            // Cells are frequent, so the 50 bytes from each cell start are passed without testing.
            pos += 50;
            continue;
        }
        if (scan.matches(pos, "NotebookSignature", 17)) {
            result->size = pos + 47;
            return true;
        }
        ++pos;
    }
    // Reached at the end of the read or on a stop.
    result->size = pos;
    return true;
}

// The file runs from its signature to the first closing marker, and is rejected when none is
// found.
bool RawFileSys::CarveAppleScript(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (stopPending())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveScan scan(drive, start, 0, kAppleScriptRead);
    if (!scan.matches(0, "FasdUAS ", 8))
        return false;
    const std::uint64_t q = scan.find(8, "\xFA\xDE\xDE\xAD", 4);
    if (q == UINT64_MAX)
        return false;
    // The marker's 4 bytes belong to the file: a marker at 5000 gives a size of 5004.
    result->size = q + 4;
    return true;
}

// Needs no scan: two signatures are checked in the first 1024 bytes and the length is read from
// the header.
bool RawFileSys::CarveMailDatabase(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveWindow head(drive, CarveStartSector(sectorLow, sectorHigh));
    // Requiring all 1024 bytes covers the signature at 524 and the length field at 44, which is
    // read through data() without a test of its own.
    if (!head.load(0, 1024) || !head.has(0, 1024))
        return false;
    if (!head.matches(0, "\0\0\0\x03\0\0\0\x01", 8) && !head.matches(0, "\0\0\0\x04\0\0\0\x01", 8))
        return false;
    if (!head.matches(524, "\x01\x19\xC2\x00", 4))
        return false;
    result->size = bytes::be32(head.data() + 44);
    return true;
}
