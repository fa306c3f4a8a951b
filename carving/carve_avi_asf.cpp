// Windows video containers: RIFF AVI files (and those whose first video
// stream is DivX or Xvid) sized by their top-level chunks, and ASF files
// (WMA, WMV) sized by their header objects.
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

// Chunks one RIFF walk passes at most.
constexpr int kMaxChunks = 1 << 20;
// The nominal window of the DivX walk; it is read only as far as the walk
// looks into it.
constexpr std::uint64_t kDivxWindowBytes = 16ull * 1024 * 1024;
// Units of the ASF header window.
constexpr std::uint32_t kAsfWindowUnits = 512;
// Longest content title (UTF-16 bytes) and its characters.
constexpr std::uint64_t kMaxAsfTitleBytes = 128;

bool idIs(const CarveWindow& w, std::uint64_t i, const char* id) { return w.matches(i, id, 4); }

bool anyId(const CarveWindow& w, std::uint64_t i, std::initializer_list<const char*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const char* id) { return idIs(w, i, id); });
}

// ASF object GUIDs as stored (first three groups little-endian).
const std::uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const std::uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const std::uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const std::uint8_t kAsfCodecList[16] = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                        0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const std::uint8_t kAsfContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

bool guidAt(const CarveWindow& w, std::uint64_t i, const std::uint8_t* guid, std::uint32_t n = 16)
{
    return w.has(i, n) && std::memcmp(w.data() + i, guid, n) == 0;
}

} // namespace

bool RawFileSys::CarveAvi(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* /*skip*/)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, windowBytes) || !idIs(win, 0, "RIFF") || !idIs(win, 8, "AVI "))
        return false;
    // Files whose first video stream is DivX or Xvid are the DivX type's:
    // its signature comes later in the catalogue and would never be reached.
    if (anyId(win, 112, {"DIVX", "xvid", "divx"}))
        return false;
    const std::uint64_t width = win.has(64, 4) ? bytes::le32(win.data() + 64) : 0;
    const std::uint64_t height = win.has(68, 4) ? bytes::le32(win.data() + 68) : 0;
    if (CarveStopRequested())
        return false;

    std::uint64_t pos = 12;
    bool walked = false;
    for (int n = 0; n < kMaxChunks; ++n) {
        if (!win.load(pos, windowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (off + 8 >= win.size())
            break;
        // An encoder's own list ends the walk: what follows it is not
        // chunked the AVI way.
        if (anyId(win, off, {"LIST", "JUNK"}) && win.matches(off + 20, "PotEncoder", 10))
            break;
        if (!anyId(win, off, {"LIST", "JUNK", "idx1", "DISP", "_PMX", "ULSC", "PrmA", "JUNQ"}))
            break;
        pos += static_cast<std::uint64_t>(bytes::le32(win.data() + off + 4)) + 8;
        walked = true;
        if (CarveStopRequested())
            break;
    }
    if (!walked)
        return false;
    result->size = pos;
    // The hint names the frame as HEIGHTxWIDTH.
    FinishNameHint(GlobalAppInstance().scan.NameHint, height, width, start);
    return true;
}

bool RawFileSys::CarveDivx(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    media::LazyWindow win(drive, start);
    if (!win.load(0, kDivxWindowBytes) || !win.matches(0, "RIFF", 4) ||
        !(win.matches(112, "DIVX", 4) || win.matches(112, "xvid", 4) || win.matches(112, "divx", 4)))
        return false;
    if (CarveStopRequested())
        return false;
    std::uint64_t pos = 12;
    bool walked = false;
    for (int n = 0; n < kMaxChunks; ++n) {
        if (!win.load(pos, kDivxWindowBytes))
            break;
        const std::uint64_t off = pos - win.base();
        if (!win.has(off, 8))
            break;
        const std::uint64_t length = static_cast<std::uint64_t>(win.le32(off + 4)) + 8;
        if (win.matches(off, "idx1", 4)) {
            result->size = pos + length;
            return true;
        }
        if (!(win.matches(off, "MTDA", 4) || win.matches(off, "JUNK", 4) || win.matches(off, "LIST", 4))) {
            if (walked)
                break;
            return false;
        }
        pos += length;
        walked = true;
        if (CarveStopRequested())
            break;
    }
    if (!walked)
        return false;
    result->size = pos;
    return true;
}

bool RawFileSys::CarveAsf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          CarveMode mode)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t windowBytes = kAsfWindowUnits * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, limits::kSectorSize) || !guidAt(win, 0, kAsfHeader, 8) || !win.has(16, 8))
        return false;
    const std::uint64_t headerSize = bytes::le64(win.data() + 16);
    std::uint64_t total = headerSize;
    {
        // Only the data object's first 28 bytes are looked at: they lie in
        // the first sectors of its window.
        CarveWindow data(drive, start);
        if (data.load(headerSize, 2 * limits::kSectorSize)) {
            const std::uint64_t o = headerSize - data.base();
            if (guidAt(data, o, kAsfData, 8) && data.has(o, 28)) {
                const std::uint64_t dataSize = bytes::le64(data.data() + o + 16);
                if (dataSize <= UINT64_MAX - headerSize)
                    total = headerSize + dataSize;
            }
        }
    }
    // The header window; only the part the header object covers is scanned,
    // so only that part is read.
    const std::uint64_t scanned = std::min<std::uint64_t>(windowBytes, headerSize);
    if (!win.load(0, static_cast<std::uint32_t>(std::max<std::uint64_t>(scanned, limits::kSectorSize))) ||
        CarveStopRequested())
        return false;

    QString& hint = GlobalAppInstance().scan.NameHint;
    bool accepted = false;
    bool codecsCounted = false;
    // The objects looked for are children of the header object: the scan
    // stays inside it, so that the next file's header is never read as
    // this file's.
    const std::uint64_t end = std::min<std::uint64_t>(win.size(), headerSize);
    for (std::uint64_t i = 8; i + 16 < end;) {
        if (CarveStopRequested())
            break;
        if (guidAt(win, i, kAsfFileProperties)) {
            if (!win.has(i + 40, 8))
                break;
            result->size = std::max(total, bytes::le64(win.data() + i + 40));
            accepted = true;
            i += 40;
        } else if (guidAt(win, i, kAsfCodecList)) {
            if (!win.has(i + 40, 4))
                break;
            const std::uint32_t codecs = bytes::le32(win.data() + i + 40);
            accepted = mode == 1 ? codecs == 1 : codecs != 1;
            codecsCounted = true;
            i += 40;
        } else if (guidAt(win, i, kAsfContentDescription)) {
            if (!win.has(i + 24, 4))
                break;
            const std::uint64_t titleLength = bytes::le16(win.data() + i + 24);
            const std::uint64_t authorLength = bytes::le16(win.data() + i + 26);
            const std::uint64_t length = std::min(titleLength ? titleLength : authorLength, kMaxAsfTitleBytes);
            if (length == 0 || !win.has(i + 34, length))
                break;
            // The low byte of each UTF-16 unit, up to the first zero unit.
            QString text;
            for (std::uint64_t k = 0; k < length; k += 2) {
                const std::uint8_t c = win.at(i + 34 + k);
                if (c == 0)
                    break;
                text.append(QChar::fromLatin1(static_cast<char>(c)));
            }
            hint = text;
            media::AppendStartSector(hint, start);
            // The codec list, which tells audio from video, may follow.
            if (accepted && codecsCounted)
                break;
            i += 34;
        } else {
            ++i;
        }
    }
    return accepted;
}
