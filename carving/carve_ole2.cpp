// Compound files (the pre-XML Word, Excel and PowerPoint documents, Flash
// authoring files, Corel presentations, PageMaker publications): the length
// comes from the file's allocation table, the Office application from the
// stream names of its directory.
//
// The compound file's sectors are taken as 512 bytes long whatever the
// header says: sector n starts at byte (n + 1) x 512 of the file.
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kOle2Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::uint32_t kOleSector = 512;
constexpr std::uint32_t kFreeMarker = 0xFFFFFFFF;
// Allocation entries 0xFFFFFFFC..0xFFFFFFFF are markers (DIFAT sector, FAT
// sector, end of chain, free); all others name the next sector of a chain.
constexpr std::uint32_t kFirstMarker = 0xFFFFFFFC;
// Bytes of the size that an allocation sector with too few markers gives.
constexpr std::uint64_t kUnknownChainEnd = 0x1400000;
// Room left for the directory when the allocation table ends before it.
constexpr std::uint64_t kDirectoryAllowance = 5120;

// Directory names compared as UTF-16LE bytes; the long ones without the
// high byte of their last character.
constexpr char kRootEntry[] = "R\0o\0o\0t\0 \0E\0n\0t\0r\0y";             // 19
constexpr char kWordDocument[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t";     // 23
constexpr char kPowerPointDoc[] = "P\0o\0w\0e\0r\0P\0o\0i\0n\0t\0 \0D\0o\0c"; // 27
constexpr char kPictures[] = "P\0i\0c\0t\0u\0r\0e\0s";                      // 15
constexpr char kWorkbook[] = "W\0o\0r\0k\0b\0o\0o\0k";                      // 15
constexpr char kPageMaker[] = "P\0a\0g\0e\0M\0a\0k\0e\0r";                  // 17
constexpr char kContents[] = "C\0o\0n\0t\0e\0n\0t\0s\0";                    // 16
constexpr char kPerfect[] = "P\0e\0r\0f\0e\0c\0t\0";                        // 14
constexpr char kMain[] = "M\0a\0i\0n\0";                                    // 8
constexpr char kSlideS[] = "S\0l\0i\0d\0e\0S\0";                            // 12
// A root entry cut to its last character: 00 'R' 00 00.
constexpr char kShortRoot[] = "\0R\0\0";

bool isMarker(std::uint32_t v) { return v >= kFirstMarker; }

bool rootAt(const CarveWindow& win, std::uint64_t p)
{
    return win.matches(p, kRootEntry, 19) || win.matches(p, kShortRoot, 4);
}

// The shared shape of the narrow routines: the signature, the size that the
// FAT sector count allows, and the first directory unit with its root entry.
// On success `dir` is the index of the first directory entry in the window.
bool readNarrowOle(CarveWindow& win, std::uint32_t unit, bool shortRootAllowed, std::uint64_t& size,
                   std::uint64_t& dir)
{
    if (!win.load(0, unit) || !win.matches(0, kOle2Signature, 8) || !win.has(44, 8))
        return false;
    const std::uint64_t fatSectors = bytes::le32(win.data() + 44);
    const std::uint64_t dirSector = bytes::le32(win.data() + 48);
    // Each 512-byte FAT sector maps 128 sectors of 512 bytes; plus the header.
    size = fatSectors * 65536 + kOleSector;
    const std::uint64_t dirOffset = (dirSector + 1) * kOleSector;
    if (!win.load(dirOffset, unit))
        return false;
    dir = dirOffset - win.base();
    if (win.matches(dir, kRootEntry, 19))
        return true;
    return shortRootAllowed && win.has(dir, 2) && win.at(dir) == 0 && win.at(dir + 1) == 'R';
}


// FAT sectors read at most to size a compound file (with 512-byte sectors
// they map 2 GiB).
constexpr std::uint32_t kMaxFatSectors = 32768;
constexpr std::uint32_t kMaxDifatSectors = kMaxFatSectors / 127 + 1;

// The length the compound file's allocation table gives: the header sector
// and every sector up to the last one the table does not mark free. The
// table's sectors are found through the header's list and the DIFAT chain.
// 0 when the header's sector size is not one the format allows or a table
// sector cannot be read.
std::uint64_t lengthFromFat(DriveId drive, std::uint64_t startSector, const std::uint8_t* header)
{
    const std::uint16_t shift = bytes::le16(header + 30);
    if (shift != 9 && shift != 12)
        return 0;
    const std::uint32_t sectorBytes = 1u << shift;
    const std::uint32_t perSector = sectorBytes / 4;
    const std::uint64_t fatCount = bytes::le32(header + 44);
    if (fatCount == 0 || fatCount > kMaxFatSectors)
        return 0;
    std::vector<std::uint32_t> fat;
    for (std::uint32_t i = 0; i < 109 && fat.size() < fatCount; ++i)
        fat.push_back(bytes::le32(header + 76 + 4 * i));
    CarveWindow win(drive, startSector);
    std::uint32_t difat = bytes::le32(header + 68);
    for (std::uint32_t n = 0; n < kMaxDifatSectors && fat.size() < fatCount && !isMarker(difat); ++n) {
        const std::uint64_t at = (static_cast<std::uint64_t>(difat) + 1) * sectorBytes;
        if (!win.load(at, sectorBytes) || !win.has(at - win.base(), sectorBytes))
            return 0;
        const std::uint8_t* d = win.data() + (at - win.base());
        for (std::uint32_t i = 0; i + 1 < perSector && fat.size() < fatCount; ++i)
            fat.push_back(bytes::le32(d + 4 * i));
        difat = bytes::le32(d + 4 * (perSector - 1));
    }
    if (fat.size() < fatCount)
        return 0;
    std::uint64_t used = 0;   // sectors up to the last one in use
    for (std::uint64_t k = 0; k < fat.size(); ++k) {
        if (CarveStopRequested() || isMarker(fat[k]))
            return 0;
        const std::uint64_t at = (static_cast<std::uint64_t>(fat[k]) + 1) * sectorBytes;
        if (!win.load(at, sectorBytes) || !win.has(at - win.base(), sectorBytes))
            return 0;
        const std::uint8_t* t = win.data() + (at - win.base());
        for (std::uint32_t i = perSector; i > 0; --i)
            if (bytes::le32(t + 4 * (i - 1)) != kFreeMarker) {
                used = std::max<std::uint64_t>(used, k * perSector + i);
                break;
            }
    }
    if (used == 0)
        return 0;
    return (used + 1) * sectorBytes;
}

} // namespace

std::uint64_t RawFileSys::ReadOleChain(DriveId drive, std::uint64_t startSector, std::uint64_t offset)
{
    if (CarveStopRequested())
        return 0;
    CarveWindow win(drive, startSector);
    if (!win.load(offset, 2 * sectorUnit))
        return 0;
    const std::uint64_t p = offset - win.base();
    if (!win.has(p, kOleSector))
        return 0;
    const std::uint8_t* s = win.data() + p;
    const auto entry = [&](std::uint32_t q) { return bytes::le32(s + q); };

    std::uint64_t last = 0, markers = 0, tail = 0;
    std::uint32_t q = 0;
    const auto count = [&](std::uint32_t v) {
        ++markers;
        if (v != kFreeMarker)
            ++tail;
    };
    do {
        if (!isMarker(entry(q))) {
            last = entry(q);
            q += 4;
        }
        if (q < kOleSector && isMarker(entry(q))) {
            count(entry(q));
            q += 4;
            while (q < kOleSector) {
                const std::uint32_t v = entry(q);
                q += 4;
                if (isMarker(v)) {
                    count(v);
                } else {
                    last = v;
                    tail = 0;
                    break;
                }
            }
        }
    } while (q < kOleSector - 4);
    if (markers < 5)
        return kUnknownChainEnd;
    return (last + tail + 1) * kOleSector;
}

bool RawFileSys::ReadOleDirectoryNames(DriveId drive, std::uint64_t startSector, std::uint64_t offset,
                                       std::uint32_t limit)
{
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kContainerWord] = 0;
    kind[kContainerPowerPoint] = 0;
    kind[kContainerExcel] = 0;
    CarveWindow win(drive, startSector);
    const std::uint32_t windowBytes = 8 * sectorUnit;
    if (!win.load(offset, windowBytes))
        return false;
    std::uint64_t p = offset - win.base();
    if (!rootAt(win, p))
        return false;
    if (win.matches(p, kRootEntry, 19)) {
        p += 19;
        if (win.matches(p, kShortRoot, 4))
            p += 4;
    }
    // Every byte position is tried, not only entry boundaries; the first
    // name met wins.
    std::uint64_t tried = 0;
    while (tried <= limit) {
        if (CarveStopRequested())
            return false;
        if (p + 27 >= win.size()) {
            // The window ends before the limit: go on only when another root
            // entry stands where the search arrived.
            const std::uint64_t at = win.base() + p;
            if (!win.load(at, windowBytes))
                return false;
            p = at - win.base();
            if (p + 27 >= win.size() || !rootAt(win, p))
                return false;
        }
        if (win.matches(p, kWordDocument, 23)) {
            kind[kContainerWord] = 1;
            return true;
        }
        if (win.matches(p, kPowerPointDoc, 27) || win.matches(p, kPictures, 15)) {
            kind[kContainerPowerPoint] = 1;
            return true;
        }
        if (win.matches(p, kWorkbook, 15)) {
            kind[kContainerExcel] = 1;
            return true;
        }
        ++p;
        ++tried;
    }
    return false;
}

bool RawFileSys::CarveOle2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow win(drive, start);
    if (!win.load(0, 2 * sectorUnit) || !win.matches(0, kOle2Signature, 8) || !win.has(0, kOleSector))
        return false;
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    kind[kContainerOle2] = 1;
    kind[kContainerOoxml] = 0;

    const std::uint8_t* h = win.data();
    const std::uint64_t dirOffset = (static_cast<std::uint64_t>(bytes::le32(h + 48)) + 1) * kOleSector;
    const std::uint64_t difatFirst = bytes::le32(h + 68);
    const std::uint64_t difatCount = bytes::le32(h + 72);

    // The table sector whose position is compared with the directory's: the
    // last FAT sector the header lists, or the last DIFAT sector.
    std::uint64_t pivot = 0;
    std::uint64_t fatEnd = 0;
    if (difatCount == 0) {
        fatEnd = ReadOleChain(drive, start, 0);
        pivot = fatEnd;
    } else {
        pivot = (difatFirst + difatCount) * kOleSector;
        fatEnd = ReadOleChain(drive, start, pivot);
    }
    std::uint64_t size = 0;
    if (dirOffset < pivot) {
        if (!ReadOleDirectoryNames(drive, start, dirOffset, 4096))
            return false;
        size = ReadOleChain(drive, start, fatEnd);
    } else if (dirOffset > pivot) {
        size = ReadOleChain(drive, start, fatEnd);
        if (!ReadOleDirectoryNames(drive, start, dirOffset, 5120))
            return false;
    } else {
        return false;
    }
    // The allocation table records which sectors the file holds: its length
    // is taken from there. The estimates above stand only when the table
    // cannot be read whole.
    const std::uint64_t recorded = lengthFromFat(drive, start, h);
    if (recorded > dirOffset)
        size = recorded;
    else if (difatCount == 0 ? size < dirOffset : size <= dirOffset)
        size = dirOffset + kDirectoryAllowance;
    result->size = size;
    return true;
}

bool RawFileSys::CarveFlashFla(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    std::uint64_t size = 0, dir = 0;
    if (!readNarrowOle(win, sectorUnit, true, size, dir) || !win.matches(dir + 128, kContents, 16))
        return false;
    result->size = size;
    return true;
}

bool RawFileSys::CarveCorelPresentations(CarveResult* result, DriveId drive, std::uint32_t sectorLow,
                                         std::uint32_t sectorHigh)
{
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    std::uint64_t size = 0, dir = 0;
    if (!readNarrowOle(win, sectorUnit, false, size, dir))
        return false;
    const bool perfect = win.matches(dir + 128, kPerfect, 14) || win.matches(dir + 256, kPerfect, 14) ||
                         win.matches(dir + 384, kPerfect, 14);
    if (!perfect && !win.matches(dir + 128, kMain, 8) && !win.matches(dir + 128, kSlideS, 12))
        return false;
    result->size = size;
    return true;
}

bool RawFileSys::CarvePageMaker(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    std::uint64_t size = 0, dir = 0;
    if (!readNarrowOle(win, sectorUnit, false, size, dir) || !win.matches(dir + 128, kPageMaker, 17))
        return false;
    result->size = size;
    return true;
}
