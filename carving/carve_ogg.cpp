// Ogg bitstreams: the pages are summed until the page chain breaks; the
// Vorbis comment header gives a title and, from an encoder vendor string
// that ends in its build date, a date.
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

// Pages one walk passes at most (every page is at least 27 bytes).
constexpr std::uint64_t kMaxPages = limits::kMaxCarveWalkBytes / 27;

struct VorbisComment {
    bool endWalk = false;       // the header runs past the window
    QByteArray dateText;        // "YYYY:MM:DD", empty when there is none
    QByteArray title;
    bool titleFound = false;
};

bool isTitleKey(const std::uint8_t* c)
{
    return (std::memcmp(c, "titl", 4) == 0 || std::memcmp(c, "TITL", 4) == 0 || std::memcmp(c, "Titl", 4) == 0) &&
           (c[4] == 'e' || c[4] == 'E');
}

// Reads the Vorbis comment header whose segment table ends at index i of
// the window (its "vorbis" text at i + 2). Only an encoder vendor string
// that begins with "Xiph" is trusted for the date and the title; its last
// eight characters give the date when they are digits.
VorbisComment readVorbisComment(media::LazyWindow& win, std::uint64_t i)
{
    VorbisComment out;
    const std::uint64_t length = win.size();
    if (i + 12 >= length || i + 16 >= length) {
        out.endWalk = true;
        return out;
    }
    const std::uint64_t vendorLength = win.le32(i + 8);
    if (!win.matches(i + 12, "Xiph", 4))
        return out;
    const std::uint64_t vendorEnd = i + 12 + vendorLength;
    if (vendorLength >= 8) {
        const std::uint8_t* d = win.span(vendorEnd - 8, 8);
        if (d && std::all_of(d, d + 8, [](std::uint8_t c) { return c >= '0' && c <= '9'; })) {
            const QByteArray digits(reinterpret_cast<const char*>(d), 8);
            out.dateText = digits.left(4) + ':' + digits.mid(4, 2) + ':' + digits.mid(6, 2);
        }
    }
    if (!win.has(vendorEnd, 4)) {
        out.endWalk = true;
        return out;
    }
    const std::uint64_t count = win.le32(vendorEnd);
    std::uint64_t q = vendorEnd + 4;
    for (std::uint64_t c = 0; c < count && !CarveStopRequested(); ++c) {
        if (!win.has(q, 4))
            break;
        const std::uint64_t textLength = win.le32(q);
        if (!win.has(q + 4, textLength))
            break;
        const std::uint8_t* key = win.span(q + 4, 5);
        if (textLength >= 5 && key && isTitleKey(key)) {
            if (textLength > 6) {
                const std::uint64_t n = std::min<std::uint64_t>(textLength - 6, 128);
                out.title = media::TextUntilZero(win.span(q + 10, n), n, n);
            }
            out.titleFound = true;
            break;
        }
        q += 4 + textLength;
    }
    return out;
}

struct OggWalk {
    std::uint64_t end = 0;      // file offset after the last page walked
    bool walked = false;
    QByteArray dateText;
};

// Walks the pages from file offset 0 with a fresh window of `windowBytes`
// at every page, taking the title into the hint and the date from the
// first trusted Vorbis comment header. `endAtWindowEnd`: a page whose
// segment table ends within 8 bytes of the window's end ends the walk (the
// audio walk); otherwise the walk goes on with the next page.
OggWalk walkPages(media::LazyWindow& win, std::uint64_t windowBytes, bool endAtWindowEnd, QString& hint)
{
    OggWalk walk;
    std::uint64_t pos = 0;
    for (std::uint64_t pages = 0; pages < kMaxPages && !CarveStopRequested(); ++pages) {
        if (pos > limits::kMaxCarveWalkBytes || !win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (off + 4 >= win.size() || !win.matches(off, "OggS", 4))
            break;
        walk.walked = true;
        const std::uint64_t segments = win.has(off + 26, 1) ? win.at(off + 26) : 0;
        std::uint64_t sum = 0;
        for (std::uint64_t k = 0; k < segments && win.has(off + 27 + k, 1); ++k)
            sum += win.at(off + 27 + k);
        const std::uint64_t i = off + 26 + segments;   // the last segment-table byte
        pos += 27 + segments + sum;
        walk.end = pos;
        if (i + 8 >= win.size()) {
            if (endAtWindowEnd)
                break;
            continue;
        }
        if (walk.dateText.isEmpty() && win.matches(i + 2, "vorbis", 6)) {
            const VorbisComment comment = readVorbisComment(win, i);
            if (comment.titleFound)
                hint = QString::fromLatin1(comment.title);
            walk.dateText = comment.dateText;
            if (comment.endWalk)
                break;
        }
    }
    return walk;
}

} // namespace

bool RawFileSys::CarveOggAudio(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                               SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t windowBytes = 50ull * sectorUnit;
    media::LazyWindow win(drive, start);
    if (!win.load(0, windowBytes))
        return false;
    const bool vorbis = win.matches(29, "vorb", 4) && win.matches(33, "is", 2);
    if (!vorbis && !win.matches(29, "peex", 4))
        return false;
    // Vorbis beside a Theora stream is video.
    if (vorbis && win.matches(87, "theora", 6))
        return false;

    QString& hint = GlobalAppInstance().scan.NameHint;
    const OggWalk walk = walkPages(win, windowBytes, true, hint);
    if (walk.walked && skip)
        *skip = 1;
    result->size = walk.end;
    if (!walk.dateText.isEmpty())
        media::FinishHintWithDate(hint, walk.dateText, *result, start);
    return true;
}

bool RawFileSys::CarveOggVideo(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t windowBytes = 2ull * sectorUnit;
    media::LazyWindow win(drive, start);
    if (!win.load(0, windowBytes))
        return false;
    const bool video = (win.matches(29, "theo", 4) && win.matches(33, "ra", 2)) ||
                       (win.matches(29, "vide", 4) && win.at(33) == 'o') || win.matches(28, "fish", 4) ||
                       win.matches(14, "\x60\xAE\xA6\x46", 4);
    if (!video || CarveStopRequested())
        return false;

    QString& hint = GlobalAppInstance().scan.NameHint;
    const OggWalk walk = walkPages(win, windowBytes, false, hint);
    if (!walk.walked)
        return false;
    if (!walk.dateText.isEmpty())
        media::FinishHintWithDate(hint, walk.dateText, *result, start);
    result->size = walk.end;
    return true;
}
