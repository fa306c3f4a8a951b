// Streaming and web video: Matroska and WebM (EBML), Flash video, plain
// Flash movies and RealMedia files, sized by their own length fields or by
// walking their tags and chunks.
#include "carving/carve_date.h"
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"

#include <QDateTime>
#include <QLocale>
#include <cstring>

namespace {

// Furthest a walk of one file goes (recordings pass 4 GiB).
constexpr std::uint64_t kMaxVideoBytes = 64ull << 30;
// Chunks one RealMedia walk passes at most.
constexpr int kMaxChunks = 1 << 16;

// An EBML variable-length number at index i: its width (1..8, 0 when the
// first byte is not a valid start or the bytes cannot be read), its value
// with the length marker removed, and whether all value bits are set
// (an unknown size).
struct Vint {
    std::uint32_t width = 0;
    std::uint64_t value = 0;
    bool unknown = false;
};

template <typename Window>
Vint readVint(Window& win, std::uint64_t i)
{
    Vint v;
    if (!win.has(i, 1))
        return v;
    const std::uint8_t first = win.at(i);
    if (first == 0)
        return v;
    std::uint32_t width = 1;
    while (!(first & (0x80 >> (width - 1))))
        ++width;
    if (!win.has(i, width))
        return v;
    std::uint64_t value = first & (0xFFu >> width);
    bool allOnes = value == (0xFFu >> width);
    for (std::uint32_t k = 1; k < width; ++k) {
        const std::uint8_t b = win.at(i + k);
        value = (value << 8) | b;
        allOnes = allOnes && b == 0xFF;
    }
    v.width = width;
    v.value = value;
    v.unknown = allOnes;
    return v;
}

// An EBML element ID at index i as stored (marker bits kept), 0 when it is
// not a valid ID of at most 4 bytes.
std::uint32_t readElementId(media::LazyWindow& win, std::uint64_t i, std::uint32_t* width)
{
    const std::uint8_t first = win.at(i);
    if (first < 0x10 || !win.has(i, 1))
        return 0;
    std::uint32_t w = 1;
    while (!(first & (0x80 >> (w - 1))))
        ++w;
    if (!win.has(i, w))
        return 0;
    std::uint32_t id = 0;
    for (std::uint32_t k = 0; k < w; ++k)
        id = (id << 8) | win.at(i + k);
    *width = w;
    return id;
}

constexpr std::uint32_t kCluster = 0x1F43B675;

bool isSegmentChild(std::uint32_t id)
{
    switch (id) {
    case 0x114D9B74:   // SeekHead
    case 0x1549A966:   // Info
    case 0x1654AE6B:   // Tracks
    case kCluster:
    case 0x1C53BB6B:   // Cues
    case 0x1043A770:   // Chapters
    case 0x1254C367:   // Tags
    case 0x1941A469:   // Attachments
    case 0xEC:         // Void
    case 0xBF:         // CRC-32
        return true;
    default:
        return false;
    }
}

bool isClusterChild(std::uint32_t id)
{
    switch (id) {
    case 0xE7:     // Timestamp
    case 0xA3:     // SimpleBlock
    case 0xA0:     // BlockGroup
    case 0xA7:     // Position
    case 0xAB:     // PrevSize
    case 0x5854:   // SilentTracks
    case 0xAF:     // EncryptedBlock
    case 0xEC:     // Void
    case 0xBF:     // CRC-32
        return true;
    default:
        return false;
    }
}

// The end of a Segment of unknown size whose data starts at file offset
// `dataStart`: the end of the last element of the Segment, a Cluster of
// unknown size ending where an element that cannot be its child begins.
std::uint64_t unknownSegmentEnd(DriveId drive, std::uint64_t startSector, std::uint64_t dataStart)
{
    media::LazyWindow win(drive, startSector);
    if (!win.load(0, kMaxVideoBytes))
        return dataStart;
    std::uint64_t pos = dataStart;
    std::uint64_t end = dataStart;
    bool inCluster = false;   // inside a Cluster of unknown size
    while (pos < kMaxVideoBytes && !CarveStopRequested()) {
        std::uint32_t idWidth = 0;
        const std::uint32_t id = readElementId(win, pos, &idWidth);
        if (id == 0)
            break;
        const bool child = inCluster && isClusterChild(id);
        if (!child && !isSegmentChild(id))
            break;
        const Vint size = readVint(win, pos + idWidth);
        if (size.width == 0)
            break;
        const std::uint64_t header = idWidth + size.width;
        if (size.unknown) {
            if (id != kCluster)
                break;
            // Its children follow directly.
            inCluster = true;
            pos += header;
            end = pos;
            continue;
        }
        if (!child)
            inCluster = false;
        if (header > kMaxVideoBytes - pos || size.value > kMaxVideoBytes - pos - header)
            break;
        pos += header + size.value;
        end = pos;
    }
    return end;
}

// The date text of a RealMedia file ("2005-01-02 10:11:12") as the name
// part "Jan 02, 2005 10:11 AM" in the current locale; empty when the text
// is not a date.
QString realMediaDateName(const QByteArray& dateText)
{
    QByteArray digits;
    for (int i = 0; i < dateText.size() && i < 32; ++i) {
        const char c = dateText.at(i);
        if (c == '\0')
            break;
        if (c != ':' && c != ' ' && c != '-')
            digits.append(c);
    }
    SystemTime t;
    ParseDigitDateTime(t, digits);
    const QString text = QString::asprintf("%.2d%.2d%d %.2d%.2d%.2d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                                           t.wSecond);
    const QDateTime when = QDateTime::fromString(text, QStringLiteral("MMddyyyy' 'hhmmss"));
    return QLocale().toString(when, QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

} // namespace

bool RawFileSys::CarveMatroska(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes) || !win.matches(0, "\x1A\x45\xDF\xA3", 4) || win.size() <= 53)
        return false;
    static const char kSegment[] = "\x18\x53\x80\x67";
    // The Segment follows the EBML header; a header whose size does not
    // lead to it leaves the two usual places.
    std::uint64_t s = 0;
    const Vint header = readVint(win, 4);
    if (header.width != 0 && !header.unknown && header.value < win.size() &&
        win.matches(4 + header.width + header.value, kSegment, 4))
        s = 4 + header.width + header.value;
    else if (win.matches(40, kSegment, 4))
        s = 40;
    else if (win.matches(24, kSegment, 4))
        s = 24;
    else
        return false;
    const Vint segmentSize = readVint(win, s + 4);
    if (segmentSize.width == 0)
        return false;
    const std::uint64_t dataStart = s + 4 + segmentSize.width;
    if (segmentSize.unknown) {
        result->size = unknownSegmentEnd(drive, start, dataStart);
    } else {
        if (segmentSize.value > kMaxVideoBytes)
            return false;
        result->size = dataStart + segmentSize.value;
    }

    // The name: the text that stands in the 20 bytes before the Duration
    // element of the Info element that the SeekHead's first entry points at.
    if (!win.matches(dataStart + 11, "\x15\x49\xA9\x66", 4) || !win.has(dataStart + 18, 2))
        return true;
    const std::uint64_t info = dataStart + bytes::be16(win.data() + dataStart + 18);
    std::uint64_t at = info;
    if (!win.has(info, 14)) {
        if (!win.load(info, windowBytes))
            return true;
        at = info - win.base();
    }
    if (!win.matches(at, "\x15\x49\xA9\x66", 4) || !win.has(at + 5, 1))
        return true;
    const std::uint64_t n = win.at(at + 5);
    QString& hint = GlobalAppInstance().scan.NameHint;
    for (std::uint64_t j = at; j <= at + n && win.has(j, 2) && !CarveStopRequested(); ++j) {
        if (win.at(j) == 0x44 && win.at(j + 1) == 0x89 && j >= 20)
            hint = QString::fromLatin1(media::TextUntilZero(win.data() + j - 20, 20, 20));
    }
    return true;
}

bool RawFileSys::CarveFlv(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    media::LazyWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, kMaxVideoBytes) || !win.matches(0, "FLV", 3))
        return false;
    // Each tag is preceded by the length of the tag before it (0 before the
    // first) and followed by its own: a tag is taken only where both agree,
    // so the walk never follows bytes that merely look like a tag type. The
    // file ends after the length field of its last tag.
    std::uint64_t pos = 9;
    std::uint64_t previous = 0;
    while (pos < kMaxVideoBytes && !CarveStopRequested()) {
        if (!win.has(pos, 4) || win.be32(pos) != previous)
            break;
        const std::uint8_t* p = win.span(pos, 8);
        const std::uint8_t type = p ? p[4] : 0;
        if (type != 8 && type != 9 && type != 18) {
            pos += 4;
            break;
        }
        // The full 24-bit data size: key frames of 64 KiB and more are common.
        const std::uint64_t dataSize = (static_cast<std::uint64_t>(p[5]) << 16) | (p[6] << 8) | p[7];
        const std::uint64_t next = pos + 15 + dataSize;
        if (!win.has(next, 4) || win.be32(next) != dataSize + 11) {
            pos += 4;
            break;
        }
        previous = dataSize + 11;
        pos = next;
    }
    result->size = pos;
    return true;
}

bool RawFileSys::CarveSwf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, sectorUnit) || !win.matches(0, "FWS", 3) || !win.has(4, 4))
        return false;
    result->size = bytes::le32(win.data() + 4);
    return true;
}

bool RawFileSys::CarveRealMedia(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    const auto be32At = [&](std::uint64_t i) { return win.has(i, 4) ? bytes::be32(win.data() + i) : 0u; };
    std::uint64_t pos = 0;
    bool seen = false;
    bool sized = false;
    std::uint64_t size = 0;
    std::uint64_t next = 0;
    QString durationText;
    QByteArray dateText;
    bool dated = false;
    for (int chunks = 0; chunks < kMaxChunks && pos <= kMaxVideoBytes; ++chunks) {
        if (!win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (off + 4 >= win.size())
            break;
        if (win.matches(off, "INDX", 4) || win.matches(off, "RMMD", 4)) {
            seen = true;
            if (win.has(off + 16, 4))
                next = be32At(off + 16);
            // An index chunk that points at itself ends the chain.
            if (next != 0 && next > pos) {
                pos = next;
                if (CarveStopRequested())
                    break;
                continue;
            }
            if (next != 0 && next < pos) {
                size = next + pos;
            } else {
                const std::uint64_t count = be32At(off + 10);
                size = pos + count * 14 + 20;
            }
            sized = true;
            break;
        }
        if (win.matches(off, "PROP", 4)) {
            if (win.has(off + 30, 4))
                durationText = media::DurationText(be32At(off + 30) / 1000);
        } else if (win.matches(off, "MDPR", 4)) {
            const std::uint64_t chunkEnd = off + be32At(off + 4);
            for (std::uint64_t j = off + 4; j < chunkEnd && j < win.size(); ++j) {
                std::uint64_t k = 0;
                if (win.matches(j, "Creation Date", 13)) {
                    k = j + 17;
                    if (win.matches(k, "Modification Date", 17))
                        k += 21;
                } else if (win.matches(j, "Modification Date", 17)) {
                    k = j + 21;
                } else {
                    continue;
                }
                if (win.has(k, 2)) {
                    const std::uint64_t length = std::min<std::uint64_t>(bytes::be16(win.data() + k), 127);
                    if (win.has(k + 2, 1)) {
                        const std::uint64_t avail = std::min<std::uint64_t>(length, win.size() - (k + 2));
                        dateText = QByteArray(reinterpret_cast<const char*>(win.data() + k + 2),
                                              static_cast<qsizetype>(avail));
                        dated = true;
                    }
                }
                break;
            }
        } else if (!win.matches(off, ".RMF", 4) && !win.matches(off, "CONT", 4) && !win.matches(off, "DATA", 4)) {
            break;
        }
        if (off + 8 >= win.size())
            break;
        const std::uint64_t chunk = be32At(off + 4);
        if (chunk == 0)
            break;
        pos += chunk;
        if (CarveStopRequested())
            break;
    }
    if (!seen)
        return false;
    if (!sized)
        size = pos;
    result->size = size;
    QString& hint = GlobalAppInstance().scan.NameHint;
    if (!durationText.isEmpty())
        hint = durationText;
    if (dated) {
        result->date = CarvedDateFromText(dateText);
        const QString when = realMediaDateName(dateText);
        if (!when.isEmpty()) {
            if (!hint.isEmpty())
                hint.append(QLatin1Char('-'));
            hint.append(when);
            hint.replace(QLatin1Char(':'), QLatin1Char('-'));
        }
        media::AppendStartSector(hint, start);
    }
    return true;
}
