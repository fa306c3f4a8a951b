// Archives and packages: ZIP (plain archives and Office Open XML packages),
// RAR, StuffIt and BinHex. The ZIP and RAR lengths come from a walk over the
// format's headers; only the few header bytes at each step are read, never
// the members they skip.
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kZipLocalHeader = 0x04034B50;
constexpr std::uint32_t kZipCentralHeader = 0x02014B50;
constexpr std::uint32_t kZipEndRecord = 0x06054B50;
// Flag byte of a local header whose sizes follow the data (the data
// descriptor): its sizes cannot be walked.
constexpr std::uint8_t kZipDescriptorFlags = 8;
// Records (local and central headers) walked at most; a ZIP without its 64-bit
// extension holds at most 65,535 members, each with two records.
constexpr std::uint32_t kMaxZipRecords = 1u << 20;
// Blocks of a RAR archive walked at most.
constexpr std::uint32_t kMaxRarBlocks = 1u << 20;

// Makes the window hold n bytes at file offset pos; when it does not yet,
// `fresh` bytes are read there. False when they cannot be read.
bool hold(CarveWindow& win, std::uint64_t pos, std::uint32_t n, std::uint32_t fresh)
{
    if (pos >= win.base() && win.has(pos - win.base(), n))
        return true;
    win.load(pos, std::max(n, fresh));
    return pos >= win.base() && win.has(pos - win.base(), n);
}

std::uint64_t maxKbBytes(std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t kb = (static_cast<std::uint64_t>(high) << 32) | low;
    return kb > (UINT64_MAX >> 10) ? UINT64_MAX : kb << 10;
}

enum class ZipWalkFor { Archive, OfficePackage };

struct ZipWalk {
    std::uint64_t pos = 0;
    bool found = false;      // a central header was met
    bool descriptor = false; // a later member has its sizes behind its data
};

// Walks the records of a ZIP file from `pos`: local headers by their
// compressed sizes, central headers by their name, extra and comment
// lengths, and the end record with its archive comment. Names that begin
// with "word", "xl" or "ppt" set the container flags.
ZipWalk walkZip(CarveWindow& win, std::uint64_t pos, std::uint32_t unit, ZipWalkFor purpose)
{
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    const auto office = [&](std::size_t flag) {
        kind[flag] = 1;
        kind[kContainerNotOffice] = 0;
        if (purpose == ZipWalkFor::OfficePackage) {
            kind[kContainerOle2] = 0;
            kind[kContainerOoxml] = 1;
        }
    };
    ZipWalk w;
    w.pos = pos;
    bool afterCentral = false;
    for (std::uint32_t records = 0; records < kMaxZipRecords; ++records) {
        if (CarveStopRequested())
            break;
        if (!hold(win, w.pos, 4, 2 * unit))
            break;
        const std::uint64_t t = w.pos - win.base();
        const std::uint8_t* b = win.data() + t;
        const std::uint32_t signature = bytes::le32(b);
        std::uint64_t step = 0;
        if (signature == kZipLocalHeader) {
            if (!hold(win, w.pos, 34, 2 * unit))
                break;
            b = win.data() + (w.pos - win.base());
            if (purpose == ZipWalkFor::Archive && b[6] == kZipDescriptorFlags) {
                w.found = true;
                w.descriptor = true;
                return w;
            }
            if (std::memcmp(b + 30, "word", 4) == 0)
                office(kContainerWord);
            else if (std::memcmp(b + 30, "xl", 2) == 0)
                office(kContainerExcel);
            else if (std::memcmp(b + 30, "ppt", 3) == 0)
                office(kContainerPowerPoint);
            step = 30ull + bytes::le16(b + 26) + bytes::le32(b + 18) + bytes::le16(b + 28);
            afterCentral = false;
        } else if (signature == kZipCentralHeader) {
            if (!hold(win, w.pos, 46, 2 * unit))
                break;
            b = win.data() + (w.pos - win.base());
            // Name, extra field and the file's comment.
            step = 46ull + bytes::le16(b + 28) + bytes::le16(b + 30) + bytes::le16(b + 32);
            w.found = true;
            afterCentral = true;
        } else if (signature == kZipEndRecord && afterCentral) {
            // The end record with the archive's comment.
            if (hold(win, w.pos, 22, 2 * unit))
                w.pos += 22ull + bytes::le16(win.data() + (w.pos - win.base()) + 20);
            return w;
        } else {
            break;
        }
        w.pos += step;
    }
    return w;
}

} // namespace

bool RawFileSys::CarveZip(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          std::uint32_t maxKbLow, std::uint32_t maxKbHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, 2 * sectorUnit) || !win.has(0, 30) || bytes::le32(win.data()) != kZipLocalHeader)
        return false;
    const std::uint64_t maxBytes = maxKbBytes(maxKbLow, maxKbHigh);
    const std::uint8_t* b = win.data();
    if (b[6] == kZipDescriptorFlags) {
        result->size = maxBytes;
        return true;
    }
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kContainerWord] = 0;
    kind[kContainerPowerPoint] = 0;
    kind[kContainerExcel] = 0;
    kind[kContainerNotOffice] = 1;
    const std::uint64_t first = 30ull + bytes::le16(b + 26) + bytes::le32(b + 18) + bytes::le16(b + 28);
    const ZipWalk w = walkZip(win, first, sectorUnit, ZipWalkFor::Archive);
    if (!w.found)
        return false;
    // A package with an Office part belongs to the Office routine.
    if (kind[kContainerWord] || kind[kContainerExcel] || kind[kContainerPowerPoint])
        return false;
    result->size = w.descriptor ? maxBytes : w.pos;
    return true;
}

bool RawFileSys::CarveOfficeZip(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, 2 * sectorUnit) || !win.has(0, 4) || bytes::le32(win.data()) != kZipLocalHeader)
        return false;
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kContainerWord] = 0;
    kind[kContainerPowerPoint] = 0;
    kind[kContainerExcel] = 0;
    kind[kContainerNotOffice] = 1;
    // Members whose sizes stand behind their data are not looked at: such a
    // package ends its walk after the first member and is not taken.
    const ZipWalk w = walkZip(win, 0, sectorUnit, ZipWalkFor::OfficePackage);
    if (!w.found || kind[kContainerNotOffice] != 0)
        return false;
    result->size = w.pos;
    return true;
}

bool RawFileSys::CarveRar(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, 2 * sectorUnit) || !win.matches(0, "Rar!", 4))
        return false;
    // The 7-byte marker and the 13-byte archive header come first.
    std::uint64_t pos = 20;
    for (std::uint32_t blocks = 0; blocks < kMaxRarBlocks; ++blocks) {
        if (!hold(win, pos, 1, 2 * sectorUnit))
            break;   // the position reached is the size
        if (!win.has(pos - win.base(), 16))
            break;
        const std::uint8_t* b = win.data() + (pos - win.base());
        // File blocks (type 0x74) and blocks whose byte at +15 is 2 are walked.
        if (b[2] != 0x74 && b[15] != 2)
            break;
        const std::uint64_t step = static_cast<std::uint64_t>(bytes::le32(b + 7)) + bytes::le16(b + 5);
        // A block of no length would never move the walk on.
        if (step == 0)
            break;
        pos += step;
        if (CarveStopRequested())
            return false;
    }
    result->size = pos;
    return true;
}

bool RawFileSys::CarveStuffIt(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, sectorUnit))
        return false;
    if (win.matches(0, "StuffIt (c)199", 14) && win.has(84, 4))
        result->size = bytes::be32(win.data() + 84);
    else if (win.matches(0, "SIT!", 4) && win.has(6, 4))
        result->size = bytes::be32(win.data() + 6);
    else
        return false;
    return true;
}

bool RawFileSys::CarveBinHex(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    const std::uint32_t unit = sectorUnit;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, unit) || !win.matches(0, "(This file", 10) || !win.matches(34, "BinHex 4.0", 10))
        return false;
    // The line break behind the banner, up to the ':' that opens the data.
    QByteArray eol;
    for (std::uint64_t i = 45; eol.size() + 46 < static_cast<qsizetype>(unit) && win.at(i) != ':'; ++i)
        eol.append(static_cast<char>(win.at(i)));
    // A banner followed directly by ':' gives no line break to step by.
    if (eol.isEmpty())
        return false;
    const auto eolLen = static_cast<std::uint64_t>(eol.size());

    // pos is where the line break behind each 64-character line should stand.
    std::uint64_t pos = 45 + eolLen + 64;
    std::uint64_t size = pos;
    std::uint64_t last = 0;   // length of the last line break met
    const std::uint32_t w2 = 2 * unit;
    while (true) {
        if (CarveStopRequested() || pos > limits::kMaxCarveWalkBytes)
            return false;
        // Bytes that cannot be read end the text.
        const bool readable = hold(win, pos, static_cast<std::uint32_t>(eolLen), w2);
        const std::uint64_t o = pos - win.base();
        std::uint64_t step = 0;
        if (readable && win.matches(o, eol.constData(), static_cast<std::uint32_t>(eolLen))) {
            step = eolLen + 64;
            last = eolLen;
        } else if (readable && win.at(o) == static_cast<std::uint8_t>(eol[0])) {
            const bool second = eolLen > 1 && win.at(o + 1) == static_cast<std::uint8_t>(eol[1]);
            step = second ? 66 : 65;
            last = second ? 2 : 1;
        } else {
            // The encoded text has ended inside the line before pos: count
            // from the line break in front of that line to the closing ':',
            // then one line break more.
            size -= last + 64;
            const std::uint64_t from = pos - last - 64;
            win.load(from, w2);
            for (std::uint64_t i = from - win.base(); i + 1 < win.size(); ++i) {
                if (win.at(i) == ':') {
                    size += last + 1;
                    break;
                }
                ++size;
            }
            result->size = size;
            return true;
        }
        pos += step;
        size += step;
    }
}
