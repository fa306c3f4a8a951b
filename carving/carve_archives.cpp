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
#include <optional>

namespace {

constexpr std::uint32_t kZipLocalHeader = 0x04034B50;
constexpr std::uint32_t kZipCentralHeader = 0x02014B50;
constexpr std::uint32_t kZipEndRecord = 0x06054B50;
constexpr std::uint32_t kZip64EndRecord = 0x06064B50;
constexpr std::uint32_t kZip64EndLocator = 0x07064B50;
// Flag bit of a local header whose sizes follow the data (the data
// descriptor): its sizes cannot be walked.
constexpr std::uint8_t kZipDescriptorFlag = 8;
// How far the end record of a package whose members carry data descriptors
// is looked for.
constexpr std::uint64_t kMaxPackageSearch = 100ull * 1024 * 1024;
// Bytes searched at a time for the end record.
constexpr std::uint32_t kEndSearchChunk = 64 * 1024;
// Records (local and central headers) walked at most; a ZIP without its 64-bit
// extension holds at most 65,535 members, each with two records.
constexpr std::uint32_t kMaxZipRecords = 1u << 20;
// Block type of the RAR end-of-archive block.
constexpr std::uint8_t kRarEndBlock = 0x7B;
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

struct ZipEnd {
    std::uint64_t centralStart = 0;   // offset of the central directory
    std::uint64_t end = 0;            // behind the end record and its comment
};

// Whether the end record at file offset e closes this archive: the central
// directory it names lies right in front of it (the 64-bit end record, when
// the 32-bit fields overflow), beginning with a central header.
std::optional<ZipEnd> checkEndRecord(CarveWindow& win, std::uint64_t e, std::uint32_t unit)
{
    if (!hold(win, e, 22, 2 * unit))
        return std::nullopt;
    const std::uint8_t* b = win.data() + (e - win.base());
    if (bytes::le16(b + 4) != 0 || bytes::le16(b + 6) != 0)
        return std::nullopt;   // a disk of a split archive
    std::uint64_t cdSize = bytes::le32(b + 12);
    std::uint64_t cdOffset = bytes::le32(b + 16);
    const std::uint64_t end = e + 22 + bytes::le16(b + 20);
    std::uint64_t cdEnd = e;
    if ((cdOffset == 0xFFFFFFFF || cdSize == 0xFFFFFFFF) && e >= 20 + 56) {
        if (!hold(win, e - 20, 20, 2 * unit) || bytes::le32(win.data() + (e - 20 - win.base())) != kZip64EndLocator)
            return std::nullopt;
        const std::uint64_t z = bytes::le64(win.data() + (e - 20 - win.base()) + 8);
        if (z > e - 20 - 56 || !hold(win, z, 56, 2 * unit))
            return std::nullopt;
        const std::uint8_t* r = win.data() + (z - win.base());
        if (bytes::le32(r) != kZip64EndRecord)
            return std::nullopt;
        cdSize = bytes::le64(r + 40);
        cdOffset = bytes::le64(r + 48);
        cdEnd = z;
    }
    if (cdOffset > cdEnd || cdEnd - cdOffset != cdSize)
        return std::nullopt;
    if (cdSize != 0 && (!hold(win, cdOffset, 4, 2 * unit) ||
                        bytes::le32(win.data() + (cdOffset - win.base())) != kZipCentralHeader))
        return std::nullopt;
    return ZipEnd{cdOffset, end};
}

// The end record of the archive, looked for from `from` up to `limit`
// (file offsets): the first one that closes the archive.
std::optional<ZipEnd> findEndRecord(CarveWindow& win, std::uint64_t from, std::uint64_t limit, std::uint32_t unit)
{
    for (std::uint64_t at = from; at < limit && !CarveStopRequested(); at += kEndSearchChunk) {
        if (!win.load(at, kEndSearchChunk + 3) || win.size() < at - win.base() + 4)
            return std::nullopt;
        const std::uint64_t n = std::min<std::uint64_t>(kEndSearchChunk, win.size() - (at - win.base()) - 3);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint8_t* b = win.data() + (at - win.base()) + i;
            if (b[0] != 'P' || bytes::le32(b) != kZipEndRecord)
                continue;
            if (const std::optional<ZipEnd> found = checkEndRecord(win, at + i, unit))
                return found;
            // The check may have moved the window: back to the chunk.
            if (!win.load(at, kEndSearchChunk + 3))
                return std::nullopt;
        }
        if (n < kEndSearchChunk)
            return std::nullopt;   // the source ends here
    }
    return std::nullopt;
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
// with "word", "xl" or "ppt" set the container flags. A member whose sizes
// follow its data sends the walk to the archive's end record, looked for up
// to `searchLimit`; when there is none the archive is marked `descriptor`
// (its end is not known).
ZipWalk walkZip(CarveWindow& win, std::uint64_t pos, std::uint32_t unit, ZipWalkFor purpose, std::uint64_t searchLimit)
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
    // A member name that starts an Office package's own folder.
    const auto officeMember = [&](const std::uint8_t* name) {
        if (std::memcmp(name, "word", 4) == 0)
            office(kContainerWord);
        else if (std::memcmp(name, "xl", 2) == 0)
            office(kContainerExcel);
        else if (std::memcmp(name, "ppt", 3) == 0)
            office(kContainerPowerPoint);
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
            if ((b[6] & kZipDescriptorFlag) != 0 && bytes::le32(b + 18) == 0) {
                // The member's size stands behind its data: the archive ends
                // with the end record that closes it, and its names are read
                // from the central directory.
                const std::optional<ZipEnd> e = findEndRecord(win, w.pos, searchLimit, unit);
                if (!e) {
                    w.found = purpose == ZipWalkFor::Archive;
                    w.descriptor = true;
                    return w;
                }
                std::uint64_t c = e->centralStart;
                for (std::uint32_t n = 0; n < kMaxZipRecords && c < e->end && hold(win, c, 50, 2 * unit); ++n) {
                    const std::uint8_t* h = win.data() + (c - win.base());
                    if (bytes::le32(h) != kZipCentralHeader)
                        break;
                    officeMember(h + 46);
                    c += 46ull + bytes::le16(h + 28) + bytes::le16(h + 30) + bytes::le16(h + 32);
                }
                w.found = true;
                w.pos = e->end;
                return w;
            }
            officeMember(b + 30);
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
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kContainerWord] = 0;
    kind[kContainerPowerPoint] = 0;
    kind[kContainerExcel] = 0;
    kind[kContainerNotOffice] = 1;
    // The first member's name is not looked at: an archive whose first
    // member merely starts like a package part stays an archive.
    const bool firstStreamed = (b[6] & kZipDescriptorFlag) != 0 && bytes::le32(b + 18) == 0;
    const std::uint64_t first =
        firstStreamed ? 0 : 30ull + bytes::le16(b + 26) + bytes::le32(b + 18) + bytes::le16(b + 28);
    const ZipWalk w = walkZip(win, first, sectorUnit, ZipWalkFor::Archive, maxBytes);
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
    // A package whose members' sizes stand behind their data (as LibreOffice
    // writes them) ends with its end record; without one it is not taken.
    const ZipWalk w = walkZip(win, 0, sectorUnit, ZipWalkFor::OfficePackage, kMaxPackageSearch);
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
        if (!hold(win, pos, 7, 2 * sectorUnit))
            break;   // the position reached is the size
        const std::uint8_t* b = win.data() + (pos - win.base());
        // The end-of-archive block closes the archive and belongs to it.
        if (b[2] == kRarEndBlock) {
            pos += std::max<std::uint64_t>(7, bytes::le16(b + 5));
            break;
        }
        if (!win.has(pos - win.base(), 16))
            break;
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
