// Chunked and uncompressed audio: WAVE, AIFF/AIFC, Sun/NeXT audio, standard
// MIDI files and RealAudio, sized by their own length fields or chunk walks.
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <cstring>

namespace {

// Chunks one chunk walk passes at most.
constexpr int kMaxChunks = 1 << 20;

// Text of at most `max` bytes from index i of the window, only when all of
// it lies inside the window; it ends at the first zero byte.
QByteArray windowText(const CarveWindow& win, std::uint64_t i, std::uint64_t length, std::uint64_t max)
{
    // The length is cut to max before the window check, so a length field of 5000 with a max of
    // 256 needs only 256 bytes in the window. A span that does not fit gives an empty text, not a
    // shortened one.
    const std::uint64_t n = std::min(length, max);
    if (!win.has(i, n))
        return QByteArray();
    return media::TextUntilZero(win.data() + i, n, n);
}

// Gives 0 when the four bytes are not all inside the window, so a caller cannot tell a missing
// field from a stored zero and must cope with 0.
std::uint32_t be32At(const CarveWindow& win, std::uint64_t i)
{
    return win.has(i, 4) ? bytes::be32(win.data() + i) : 0;
}

std::uint32_t le32At(const CarveWindow& win, std::uint64_t i)
{
    return win.has(i, 4) ? bytes::le32(win.data() + i) : 0;
}

// The name text of a WAVE INFO list whose "LIST" id is at index off: the
// product when the artist is followed by one, else the first item's text.
// False when the artist's item runs past the window.
bool waveInfoText(const CarveWindow& win, std::uint64_t off, QByteArray& text)
{
    constexpr std::uint64_t kMax = 256;
    // After the list's id, length and INFO type, the first item has its id at off + 12, its length
    // at off + 16 and its text from off + 20.
    if (win.matches(off + 12, "IART", 4)) {
        const std::uint64_t n = le32At(win, off + 16);
        if (off + 21 + n + 4 >= win.size())
            return false;
        // An artist text of n = 5 fills off + 20 to off + 24, a pad byte follows, and the next
        // item's id is at off + 26, its length at off + 30 and its text at off + 34.
        if (win.matches(off + 21 + n, "IPRD", 4))
            text = windowText(win, off + 29 + n, le32At(win, off + 25 + n), kMax);
        else
            text = windowText(win, off + 20, n, kMax);
        return true;
    }
    text = windowText(win, off + 20, le32At(win, off + 16), kMax);
    return true;
}

} // namespace

// The size comes from the RIFF length alone. The chunk walk only looks for a name and turns the
// file down at a fact chunk, so it may stop early without changing the size.
bool RawFileSys::CarveWav(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes) || !win.matches(0, "RIFF", 4) || !win.matches(8, "WAVE", 4) ||
        !win.matches(12, "fmt ", 4))
        return false;
    // The chunk after fmt starts at fmtLength + 20, and its id must still lie inside the first
    // window.
    const std::uint64_t fmtLength = le32At(win, 16);
    if (fmtLength + 24 >= win.size())
        return false;
    // The RIFF length leaves out the 8 bytes of its own id and length field. Widening before the
    // addition keeps a length near 4 GiB from wrapping.
    const std::uint64_t riffEnd = static_cast<std::uint64_t>(le32At(win, 4)) + 8;
    std::uint64_t seconds = 0;
    if (win.size() > 32) {
        const std::uint32_t byteRate = le32At(win, 28);
        // A RIFF end of 1,764,044 at 176,400 bytes per second gives 10 seconds. A rate of 0 gives
        // 0 seconds instead of a division by zero.
        seconds = byteRate ? riffEnd / byteRate : 0;
    }

    QString& hint = GlobalAppInstance().scan.NameHint;
    std::uint64_t pos = fmtLength + 20;
    // Even a chunk of length 0 moves pos on by 8, so the walk cannot stand still on damaged data.
    for (int n = 0; n < kMaxChunks && pos < riffEnd && !CarveStopRequested(); ++n) {
        if (!win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (off + 8 >= win.size())
            break;
        const std::uint64_t length = le32At(win, off + 4);
        if (win.matches(off, "data", 4) || win.matches(off, "smpl", 4)) {
            pos += length + 8;
        } else if (win.matches(off, "fact", 4)) {
            // Compressed WAVE data: not carved here.
            return false;
        } else if (win.matches(off, "LIST", 4)) {
            pos += length + 8;
            if (win.matches(off + 8, "INFO", 4)) {
                QByteArray text;
                if (waveInfoText(win, off, text))
                    hint = QString::fromLatin1(text);
                break;
            }
        } else {
            // An unknown chunk ends the search for a name but not the carve.
            break;
        }
    }
    result->size = riffEnd;
    media::AppendDuration(hint, static_cast<std::int64_t>(seconds), u"");
    media::AppendStartSector(hint, start);
    return true;
}

// The chunk lengths do not steer this search: ids are looked for at fixed steps, so a name or date
// counts only when it lies in the first window.
bool RawFileSys::CarveAiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow win(drive, start);
    if (!win.load(0, 2 * sectorUnit) || !win.matches(0, "FORM", 4) || CarveStopRequested())
        return false;
    const std::uint64_t formEnd = static_cast<std::uint64_t>(be32At(win, 4)) + 8;
    QString& hint = GlobalAppInstance().scan.NameHint;
    bool found = false;
    bool dated = false;
    QByteArray dateText;
    // Every even offset of the first window is looked at as a chunk id.
    for (std::uint64_t off = 8; off + 4 < win.size() && !CarveStopRequested(); off += 2) {
        if (win.matches(off, "AIFF", 4) || win.matches(off, "AIFC", 4)) {
            found = true;
        } else if (win.matches(off, "(c) ", 4)) {
            const std::uint64_t length = be32At(win, off + 4);
            // A length of 20 gives 15, a length of 100 gives 24, and lengths up to 5 give 0, which
            // also keeps the subtraction from wrapping.
            const std::uint64_t n = length > 5 ? std::min<std::uint64_t>(length - 5, 24) : 0;
            if (n == 0)
                break;
            if (n + 24 < win.size() && win.has(off + 8, 1)) {
                // The text may use neither bytes past the window nor bytes past the chunk's own
                // length.
                const std::uint64_t avail = std::min<std::uint64_t>(win.size() - (off + 8), length);
                hint = QString::fromLatin1(media::TextUntilZero(win.data() + off + 8, avail, 23));
            }
        } else if (win.matches(off, "ANNO", 4)) {
            // The date text takes 20 bytes from off + 18, so its last byte is at off + 37, inside
            // the bound tested here.
            if (off + 40 < win.size()) {
                dateText = media::TextUntilZero(win.data() + off + 18, 20, 20);
                dateText.replace('-', ':');
                dated = true;
            }
        }
    }
    // Other IFF formats start with FORM too, so the id alone does not make the file an audio file.
    if (!found)
        return false;
    result->size = formEnd;
    if (skip)
        *skip = 1;
    if (dated)
        media::FinishHintWithDate(hint, dateText, *result, start);
    return true;
}

bool RawFileSys::CarveAu(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, sectorUnit) || !win.matches(0, ".snd", 4))
        return false;
    // The header's data offset plus the data length: 24 and 8000 give 8024. The first operand is
    // widened so that the sum is not cut to 32 bits.
    result->size = static_cast<std::uint64_t>(be32At(win, 4)) + be32At(win, 8);
    return true;
}

bool RawFileSys::CarveMidi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes) || !win.matches(0, "MThd", 4))
        return false;
    // The first track follows the header chunk: the usual header length of 6 gives 14.
    std::uint64_t pos = static_cast<std::uint64_t>(be32At(win, 4)) + 8;
    if (CarveStopRequested())
        return false;
    QString& hint = GlobalAppInstance().scan.NameHint;
    bool walked = false;
    for (int n = 0; n < kMaxChunks && pos <= limits::kMaxCarveWalkBytes; ++n) {
        if (!win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (off + 4 > win.size() || !win.matches(off, "MTrk", 4))
            break;
        // A length field at or past the window's end is read as 0, which still counts the 8 header
        // bytes and then ends the walk below.
        const std::uint64_t length = off + 8 >= win.size() ? 0 : be32At(win, off + 4);
        pos += length + 8;
        walked = true;
        // A track that starts with its name (delta time 0, meta event 03).
        if (win.matches(off + 8, "\x00\xFF\x03", 3) && win.has(off + 12, 0)) {
            // The name's length is the single byte at off + 11, cut to 128 and then to what the
            // window holds. Each later track with a name replaces the hint, so the last one stays.
            const std::uint64_t nameBytes = std::min<std::uint64_t>(win.at(off + 11), 128);
            const std::uint64_t avail = std::min<std::uint64_t>(nameBytes, win.size() - (off + 12));
            hint = QString::fromLatin1(media::TextUntilZero(win.data() + off + 12, avail, avail));
        }
        if (length == 0 || CarveStopRequested())
            break;
    }
    if (!walked)
        return false;
    // pos is the end of the last track passed: a header length of 6 and one track of 100 bytes
    // give 14 + 108 = 122.
    result->size = pos;
    if (skip)
        *skip = 1;
    media::AppendStartSector(hint, start);
    return true;
}

bool RawFileSys::CarveRealAudio(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, windowBytes) || !win.matches(0, "\x2E\x72\x61\xFD", 4))
        return false;
    std::uint64_t headerLength = 8;
    std::uint64_t base = 0;
    // With a .ra4 header the RaTC chunk is looked for behind that header, whose bytes then count
    // in the size through base. A header field of 100 gives 116, and a RaTC length of 5000 makes
    // the total 116 + 5000 + 8 = 5124.
    if (win.matches(8, ".ra4", 4)) {
        headerLength = static_cast<std::uint64_t>(be32At(win, 12)) + 16;
        base = headerLength;
    }
    if (!win.load(headerLength, windowBytes))
        return false;
    const std::uint64_t off = headerLength - win.base();
    if (!win.matches(off, "RaTC", 4))
        return false;
    result->size = base + be32At(win, off + 4) + 8;
    return true;
}
