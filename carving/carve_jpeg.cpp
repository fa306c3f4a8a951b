// JPEG (JFIF and Exif): the marker walk up to the scan data, the search for
// the end-of-image marker, and the Exif texts, date and thumbnail.
#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint64_t kScanSearchBound = 30ull * 1024 * 1024;   // 30 MiB of scan data
// The scan data is searched in windows that start small (most pictures end
// within the first) and double up to 1 MiB; every position is tested once
// whatever the window size.
constexpr std::uint32_t kSegmentWindow = 16 * 1024;
constexpr std::uint32_t kFirstScanWindow = 64 * 1024;
constexpr std::uint32_t kScanWindow = 1024 * 1024;

bool isFirstSegmentMarker(std::uint8_t m)
{
    return m == 0xE0 || m == 0xFE || m == 0xE2 || m == 0xEC || m == 0xED || m == 0xEE;
}

bool isLengthSegmentMarker(std::uint8_t m)
{
    switch (m) {
    case 0xE0: case 0xFE: case 0xE2: case 0xEC: case 0xEE: case 0xE4: case 0xE3: case 0xE5:
    case 0xE6: case 0xE7: case 0xE8: case 0xE9: case 0xDB: case 0xC4: case 0xDD: case 0xE1:
        return true;
    default:
        return false;
    }
}

bool isFrameMarker(std::uint8_t m) { return m == 0xC0 || m == 0xC2 || m == 0xC3; }

std::uint64_t tiffTypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

struct ExifTexts {
    bool dateFound = false;
    std::array<char, 128> dateText{};
    std::array<char, 256> text{};
    std::uint64_t w = 0;   // running total of the value lengths walked
};

// Walks IFD0 of the Exif TIFF header at t in buf (bufLen valid bytes).
void walkExifIfd0(std::uint8_t* buf, std::uint64_t bufLen, std::uint64_t t, ExifTexts& out)
{
    if (t + 8 >= bufLen)
        return;
    std::uint8_t bigEndian = 0;
    if (std::memcmp(buf + t, "MM\0*\0\0\0\x08", 8) == 0)
        bigEndian = 1;
    // "II*\0" with offset 8 selects little-endian, and so does anything else.
    std::uint64_t n = 0;
    if (t + 10 < bufLen)
        n = RawFileSys::ReadU16(buf + t + 8, bigEndian);
    std::uint64_t len = 0;
    for (std::uint64_t e = 0; e < n; ++e) {
        if (CarveStopRequested())
            return;
        const std::uint64_t entry = t + 10 + 12 * e;
        if (entry + 12 > bufLen)
            return;
        const std::uint16_t type = RawFileSys::ReadU16(buf + entry + 2, bigEndian);
        const std::uint64_t count = RawFileSys::ReadU32(buf + entry + 4, bigEndian);
        if (const std::uint64_t size = tiffTypeSize(type))
            len = count * size;   // at most 2^35: no wrap in 64 bits
        const std::uint64_t value = RawFileSys::ReadU32(buf + entry + 8, bigEndian);
        if (value <= t || value >= bufLen)
            continue;
        const std::uint64_t abs = value + t;
        // Bounds in 64 bits: the value must lie inside the buffer and fit the
        // text buffer after what was already taken.
        if (abs >= bufLen || len >= bufLen - abs)
            return;
        if (len >= out.text.size() - std::min<std::uint64_t>(out.w, out.text.size()))
            return;
        if (len > 4) {
            std::uint8_t* v = buf + abs;
            int colons = 0, nuls = 0;
            for (std::uint64_t i = 0; i < len; ++i) {
                if (v[i] == ':') {
                    v[i] = '-';
                    ++colons;
                } else if (v[i] == 0) {
                    ++nuls;
                }
            }
            if (nuls >= 2) {
                // Not text.
            } else if (colons >= 4) {
                out.dateFound = true;
                if (len < out.dateText.size())
                    std::memcpy(out.dateText.data(), v, static_cast<std::size_t>(len));
            } else {
                for (std::uint64_t i = 0; i < len; ++i)
                    out.text[static_cast<std::size_t>(out.w + i)] = v[i] == 0 ? ' ' : static_cast<char>(v[i]);
            }
        }
        out.w += len;
    }
}

QByteArray cString(const char* p, std::size_t max)
{
    std::size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return QByteArray(p, static_cast<qsizetype>(n));
}

} // namespace

bool RawFileSys::CarveJpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t u = sectorUnit;
    const std::uint32_t w2 = 2 * u;
    CarveWindow win(drive, start);
    ExifTexts exif;
    PreviewRegion& region = result->region;
    bool accept = false;
    std::uint64_t P = 0;
    std::uint64_t segLen = 0;
    std::uint16_t width = 0, height = 0;

    result->size = kScanSearchBound;
    auto reject = [&] {
        result->size = 0;
        region.length = 0;
        return false;
    };
    if (!win.load(0, w2) || win.size() < 4)
        return reject();
    const std::uint8_t* b = win.data();
    const std::uint64_t firstLen = win.size();

    // The first segment decides how the file is recognised.
    bool exifAt = false;
    std::uint64_t pos = 0;
    bool walk = true;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && isFirstSegmentMarker(b[3])) {
        segLen = firstLen >= 6 ? bytes::be16(b + 4) : 0;
        P = segLen + 4;
        accept = true;
        if (segLen + 8 < firstLen &&
            ((b[P] == 0xFF && b[P + 1] == 0xE1) || (b[P] == 0xFF && b[P + 1] == 0xD8 && b[P + 2] == 0xFF && b[P + 3] == 0xE1))) {
            exifAt = true;
            pos = P;
        }
    } else if ((b[0] == 0xFF && b[1] == 0xE1) || (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE1)) {
        exifAt = true;
        pos = 0;
    } else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && (isLengthSegmentMarker(b[3]) || isFrameMarker(b[3]))) {
        // A JPEG without an APP0 or APP1 segment (tables or the frame right
        // after the start-of-image marker): walked like any other, and taken
        // only when its end-of-image marker is found.
        P = 2;
    }

    if (exifAt) {
        if (pos + 4 < firstLen) {
            if (b[pos] == 0xFF && b[pos + 1] == 0xE1)
                pos += 2;
            else if (b[pos] == 0xFF && b[pos + 1] == 0xD8 && b[pos + 2] == 0xFF && b[pos + 3] == 0xE1)
                pos += 4;
        }
        if (pos + 2 < firstLen)
            segLen = bytes::be16(b + pos);
        const std::uint64_t end = pos + segLen;
        P = end;
        // The Exif segment read whole, padded to whole units (at most 64 KiB).
        const std::uint64_t bufLen = end % u == 0 ? end : (end / u + 1) * u;
        CarveWindow exifWin(drive, start);
        if (bufLen > 0 && exifWin.load(0, static_cast<std::uint32_t>(bufLen)) && exifWin.complete()) {
            accept = true;
            std::uint8_t* e = exifWin.data();
            bool firstPair = false;
            for (std::uint64_t i = pos + 2; i < end + 2 && i + 3 < bufLen; ++i) {
                if (CarveStopRequested())
                    break;
                const bool soi = e[i] == 0xFF && e[i + 1] == 0xD8 && e[i + 2] == 0xFF;
                const bool eoi = e[i] == 0xFF && e[i + 1] == 0xD9;
                if (!firstPair) {
                    if (soi)
                        region.offset = static_cast<std::uint32_t>(i);
                    if (eoi && region.offset != 0) {
                        region.length = static_cast<std::uint32_t>(i - region.offset + 2);
                        firstPair = true;
                    }
                } else {
                    if (soi)
                        region.offset2 = static_cast<std::uint32_t>(i);
                    if (eoi && region.offset2 != 0)
                        region.length2 = static_cast<std::uint32_t>(i - region.offset2 + 2);
                }
            }
            walkExifIfd0(e, bufLen, pos + 8, exif);
        } else {
            walk = false;
        }
    }

    // Marker walk.
    while (walk) {
        if (CarveStopRequested() || P > limits::kMaxCarveWalkBytes)
            break;
        // The segments are read in windows of 16 KiB; a window is read again
        // only when fewer than two units of it remain at P.
        const bool inWindow = P >= win.base() && P - win.base() + w2 <= win.size();
        if (!inWindow && !win.load(P, std::max<std::uint32_t>(w2, kSegmentWindow)))
            break;
        const std::uint8_t* m = win.data();
        const std::uint64_t wl = win.size();
        const std::uint64_t c = P - win.base();
        if (c + 1 >= wl || m[c] != 0xFF) {
            P += 1;
            break;
        }
        const std::uint8_t marker = m[c + 1];
        if (isLengthSegmentMarker(marker) || isFrameMarker(marker) || marker == 0xED) {
            if (c + 4 < wl)
                segLen = bytes::be16(m + c + 2);
            P += segLen + 2;
            if (isFrameMarker(marker)) {
                if (c + 7 < wl)
                    height = bytes::be16(m + c + 5);
                if (c + 9 < wl)
                    width = bytes::be16(m + c + 7);
            }
            if (marker == 0xED) {
                // A Photoshop segment may hold a preview JPEG.
                const std::uint64_t need = c + 2 + segLen;
                const std::uint64_t padded = (need + u - 1) / u * u;
                CarveWindow ps(drive, start);
                if (ps.load(win.base(), static_cast<std::uint32_t>(padded))) {
                    const std::uint8_t* s = ps.data();
                    const std::uint64_t sl = ps.size();
                    for (std::uint64_t i = c + 2; i < c + 2 + segLen + 2 && i + 3 < sl; ++i) {
                        if (s[i] == 0xFF && s[i + 1] == 0xD8 && s[i + 2] == 0xFF)
                            region.offset2 = static_cast<std::uint32_t>(win.base() + i);
                        if (s[i] == 0xFF && s[i + 1] == 0xD9) {
                            if (region.offset2 != 0)
                                region.length2 = static_cast<std::uint32_t>(win.base() + i - region.offset2 + 2);
                            break;
                        }
                    }
                }
            }
            continue;
        }
        if (marker == 0xDA) {
            // Scan data: search the end-of-image marker in 1 MiB windows.
            // Each window goes on where the previous one stopped testing, so
            // no position between two windows is skipped.
            P += 2;
            std::uint64_t searched = 0;
            bool found = false;
            std::uint32_t windowBytes = kFirstScanWindow;
            while (searched < result->size && !CarveStopRequested()) {
                if (!win.load(P, windowBytes))
                    break;
                const std::uint8_t* s = win.data();
                const std::uint64_t sl = win.size();
                const std::uint64_t from = P - win.base();
                if (sl < 2 || from + 1 >= sl)
                    break;
                const void* hit = nullptr;
                for (std::uint64_t j = from; j + 1 < sl;) {
                    hit = std::memchr(s + j, 0xFF, static_cast<std::size_t>(sl - 1 - j));
                    if (!hit)
                        break;
                    const std::uint64_t k = static_cast<const std::uint8_t*>(hit) - s;
                    if (s[k + 1] == 0xD9) {
                        P += (k - from) + 2;
                        found = true;
                        break;
                    }
                    hit = nullptr;
                    j = k + 1;
                }
                if (found)
                    break;
                const std::uint64_t tested = sl - 1 - from;
                P += tested;
                searched += tested;
                windowBytes = std::min(windowBytes * 2, kScanWindow);
                if (!win.complete())
                    break;
            }
            if (found) {
                accept = true;
                break;
            }
            continue;
        }
        P += 1;
        break;
    }

    if (!accept)
        return reject();

    result->size = P;
    if (region.length == 0)
        region.length = static_cast<std::uint32_t>(P);
    if (skip)
        *skip = 1;
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();
    if (exif.dateFound)
        result->date = CarvedDateFromText(cString(exif.dateText.data(), exif.dateText.size()));
    const QByteArray text = cString(exif.text.data(), exif.text.size());
    if (!text.isEmpty())
        hint.append(QString::fromLatin1(text));
    FinishNameHint(hint, width, height, start);
    return true;
}
