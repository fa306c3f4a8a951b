// TIFF-based raw files that depart further from plain TIFF: Kodak raw files
// (their tags found by searching byte pairs, read big-endian), Kodak TIFFs
// that end with their embedded JPEG, Panasonic RW2 files ("IIU" header) and
// Leaf MOS files (told by their packet block).
#include "carving/camera_raw_walk.h"

#include "core/limits.h"

using namespace tiff;
using rawwalk::BytesAt;
using rawwalk::Naming;
using rawwalk::SetRegion;
using rawwalk::WalkSlots;

namespace {

constexpr std::uint16_t kPanasonicWidth = 0x0002;
constexpr std::uint16_t kPanasonicHeight = 0x0003;
// The count of this entry is taken as the JPEG's length in bytes and its value as the file offset,
// so one entry describes the whole preview.
constexpr std::uint16_t kPanasonicJpeg = 0x002E;
constexpr std::uint16_t kDateTimeOriginal = 0x9003;

// A Kodak directory read for the byte-pair search: the window that holds
// all of its entries, the position of its count and the count.
struct KodakDirectory {
    // Set after the first load of the directory and still used after the second, so it relies on
    // both loads of one offset giving the same window base. It means nothing once the window has
    // moved to another directory.
    std::uint64_t g = 0;
    std::uint64_t n = 0;
};

// The first position j in [from, to] where the two bytes hi lo stand.
std::optional<std::uint64_t> FindPair(const CarveWindow& win, std::uint64_t from, std::uint64_t to, std::uint8_t hi,
                                      std::uint8_t lo)
{
    // The scan moves byte by byte, not entry by entry, so the first match wins wherever it stands,
    // in a tag or in a value. The window check ends the loop at the last loaded byte pair, which
    // lets a caller pass a range that reaches past the window.
    for (std::uint64_t j = from; j <= to && win.has(j, 2); ++j)
        if (win.data()[j] == hi && win.data()[j + 1] == lo)
            return j;
    return std::nullopt;
}

// The big-endian u32 at window position i.
std::optional<std::uint32_t> Be32(const CarveWindow& win, std::uint64_t i)
{
    if (!win.has(i, 4))
        return std::nullopt;
    return RawFileSys::ReadU32(win.data() + i, 1);
}

} // namespace

// Reads the first directory, checks the Kodak texts against the mode, then follows SubIFDs to the
// strips that give the length. One window serves every step, so whatever is still needed from a
// directory is copied into a local before the next load.
bool RawFileSys::CarveKodakRaw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                               CarveMode mode)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t u = sectorUnit;
    CarveWindow win(drive, start);
    if (CarveStopRequested())
        return false;
    if (!win.load(0, sectorUnit) || !win.has(0, 8))
        return false;
    const std::uint64_t F = RawFileSys::ReadU32(win.data() + 4, 1);

    // A directory: one unit for its count, then a window that holds all of
    // its entries.
    enum class Read { Ok, Failed, Rejected };
    // The two ways to fail are kept apart because callers treat them differently once the Kodak
    // mark is found: a failed read keeps the file, a count outside the window refuses it.
    const auto readDirectory = [&](std::uint64_t offset, KodakDirectory& d) {
        if (!win.load(offset, sectorUnit))
            return Read::Failed;
        d.g = offset - win.base();
        if (!win.has(d.g, 2))
            return Read::Rejected;
        d.n = RawFileSys::ReadU16(win.data() + d.g, 1);
        const std::uint64_t entries = 12 * d.n;
        // Rounds the entries down to whole units and adds two. With a unit of 512 and 50 entries,
        // 600 + 1024 - 88 gives 1536 bytes. A start up to u - 1 bytes into a unit, the two count
        // bytes and the remainder of the entries together come to at most two units.
        const std::uint64_t bytes = entries + 2 * u - entries % u;
        if (!win.load(offset, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, limits::kMaxCarveWindowBytes))))
            return Read::Failed;
        return Read::Ok;
    };
    // The value of the entry whose tag (two bytes hi lo) is found in the
    // directory's range.
    const auto valueOf = [&](const KodakDirectory& d, std::uint8_t hi, std::uint8_t lo) -> std::optional<std::uint32_t> {
        // The search begins behind the two count bytes. In a 12-byte entry the tag, type and count
        // take eight bytes, so the value stands at j + 8.
        const auto j = FindPair(win, d.g + 2, d.g + 2 + 12 * d.n, hi, lo);
        return j ? Be32(win, *j + 8) : std::nullopt;
    };
    // StripOffsets plus StripByteCounts of a directory.
    const auto stripEnd = [&](const KodakDirectory& d) -> std::optional<std::uint64_t> {
        const auto so = valueOf(d, 0x01, 0x11);
        const auto sbc = valueOf(d, 0x01, 0x17);
        if (!so || !sbc)
            return std::nullopt;
        // Widened before adding, so two large 32-bit values cannot wrap.
        return static_cast<std::uint64_t>(*so) + *sbc;
    };

    if (CarveStopRequested())
        return false;
    KodakDirectory ifd0;
    if (readDirectory(F, ifd0) != Read::Ok)
        return false;
    // Tag 0x00FE is NewSubfileType; a first directory without it is refused.
    const auto T = valueOf(ifd0, 0x00, 0xFE);
    if (!T)
        return false;
    // Value 1 marks a reduced-size image. Such a directory must also hold Compression,
    // StripOffsets and StripByteCounts; for other values these are not asked for.
    if (*T == 1) {
        const std::uint64_t to = ifd0.g + 2 + 12 * ifd0.n;
        if (!FindPair(win, ifd0.g + 2, to, 0x01, 0x03) || !FindPair(win, ifd0.g + 2, to, 0x01, 0x11) ||
            !FindPair(win, ifd0.g + 2, to, 0x01, 0x17))
            return false;
    }
    // The Model entry is searched up to the end of the window.
    const auto modelAt = FindPair(win, ifd0.g + 2, UINT64_MAX - 1, 0x01, 0x10);
    if (!modelAt || !win.has(*modelAt + 8, 4))
        return false;
    const std::uint64_t modelOffset = RawFileSys::ReadU32(win.data() + *modelAt + 8, 1);
    const auto subAt = FindPair(win, ifd0.g + 2, ifd0.g + 2 + 12 * ifd0.n, 0x01, 0x4A);
    if (!subAt || !win.has(*subAt, 12))
        return false;
    // Type, count and value of the SubIFDs entry. They are copied now because the next load
    // replaces the window.
    const std::uint64_t t = RawFileSys::ReadU16(win.data() + *subAt + 2, 1);
    const std::uint64_t c = RawFileSys::ReadU32(win.data() + *subAt + 4, 1);
    const std::uint64_t v = RawFileSys::ReadU32(win.data() + *subAt + 8, 1);

    // The Kodak mark: the Model text, or the Make just before it.
    if (CarveStopRequested() || !win.load(modelOffset, sectorUnit))
        return false;
    const std::uint64_t p = modelOffset - win.base();
    if (!win.has(p, 10))
        return false;
    const auto at = [&](std::uint64_t i, const char* text, std::size_t n) { return BytesAt(win, i, text, n); };
    bool kodak = at(p, "KODAK", 5) || at(p, "Kodak", 5);
    // The Make may end right before the Model: "Kodak" and its closing zero take six bytes, and
    // the p - 8 test allows two more. The guard on p keeps the subtractions from wrapping below
    // the window's start.
    if (!kodak && p >= 8)
        kodak = at(p - 8, "Kodak", 5) || at(p - 6, "KODAK", 5) || at(p - 6, "Kodak", 5);
    if (!kodak)
        return false;
    // The mode picks which Model text is accepted, so a file with the Kodak mark is still refused
    // when its Model belongs to another mode.
    const bool dc25 = mode == 1 && at(p, "KODAK DC25", 10);
    if (!dc25 && !(mode == 2 && at(p, "DCS Pro ", 8)) && !(mode == 3 && at(p, "Kodak", 5)))
        return false;

    // The raw image's directory through SubIFDs: the only one, or the
    // second and the last of the array.
    std::uint64_t S = v, L = 0;
    if (c != 1) {
        // From here on a stop or a failed read returns true, since the texts have already
        // identified the file; the result then holds what was set so far. Missing entries still
        // return false.
        if (CarveStopRequested())
            return true;
        if (v > UINT64_MAX - 4 || !win.load(v + 4, sectorUnit))
            return true;
        const auto s = Be32(win, v + 4 - win.base());
        // The type code serves as the element size, which fits LONG, whose code and size are both
        // 4. With v = 1000 and three offsets, the second is read at 1004 and the last at 1000 + 12
        // - 4 = 1008.
        const std::uint64_t tail = t * c;
        if (!s || v + tail < 4)
            return false;
        if (CarveStopRequested() || !win.load(v + tail - 4, sectorUnit))
            return true;
        const auto l = Be32(win, v + tail - 4 - win.base());
        if (!l)
            return false;
        S = *s;
        L = *l;
    }
    KodakDirectory sub;
    if (CarveStopRequested())
        return true;
    if (const Read r = readDirectory(S, sub); r != Read::Ok)
        return r == Read::Failed;
    const auto kind = valueOf(sub, 0x00, 0xFE);
    if (!kind)
        return false;
    // NewSubfileType 0 is the full-size image. A DC25 file takes its length from this directory
    // whatever the value; for the others a different value leaves size and region alone here.
    if (*kind == 0 || dc25) {
        const auto end = stripEnd(sub);
        if (!end)
            return false;
        // An end beyond the limit is stored as 0, not cut down to the limit, and the region length
        // follows it.
        result->size = *end > rawwalk::kMaxRawBytes ? 0 : *end;
        result->region.offset = 0;
        result->region.length = static_cast<std::uint32_t>(result->size);
    }
    // With a single SubIFD there is no last directory to read, and L would still be 0.
    if (c == 1)
        return true;

    KodakDirectory last;
    if (CarveStopRequested())
        return true;
    if (const Read r = readDirectory(L, last); r != Read::Ok)
        return r == Read::Failed;
    const auto end = stripEnd(last);
    if (!end)
        return false;
    // The last directory's strip end, and one byte more.
    result->size = *end + 1 > rawwalk::kMaxRawBytes ? 0 : *end + 1;
    // The region's offset is not written in this step, only its length.
    result->region.length = static_cast<std::uint32_t>(result->size);
    return true;
}

// Works from a single window of ten units loaded at offset 0. That is why offsets stored in the
// file serve directly as window positions here, for the directory as well as for the Model text.
bool RawFileSys::CarveKodakTiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    if (!reader.load(0, 10) || !BytesAt(win, 0, "II*\0", 4))
        return false;
    const std::uint8_t be = 0;
    const std::uint64_t F = U32At(win, 4, be);
    // Fourteen bytes are the count and one entry, the least a usable directory can have.
    if (!win.has(F, 14))
        return false;
    const std::uint64_t n = U16At(win, F, be);
    bool accepted = false;
    bool rejected = false;
    std::uint64_t sum = 0;
    // A stop or an entry outside the window ends the walk without refusing the file. What was read
    // up to then decides, so a Model already matched is enough.
    for (std::uint64_t k = 0; k < n; ++k) {
        if (CarveStopRequested())
            break;
        const std::uint64_t i = F + 2 + 12 * k;
        if (!win.has(i, 12))
            break;
        const Entry e = EntryAt(win, i, be);
        if (e.tag == kModel) {
            // A Model text outside the window cannot be compared, so the file is refused at once,
            // whatever the other entries say.
            if (!win.has(e.value, 6)) {
                rejected = true;
                break;
            }
            if (BytesAt(win, e.value, "KODAK ", 6))
                accepted = true;
        } else if (e.tag == kJpegInterchangeFormat) {
            // The offset is assigned and the length added, which relies on TIFF's ascending tag
            // order (0x0201 before 0x0202). A JPEG at 20000 with 5000 bytes gives a file length of
            // 25000.
            sum = e.value;
        } else if (e.tag == kJpegInterchangeFormatLength) {
            sum += e.value;
        }
    }
    if (rejected || !accepted)
        return false;
    result->size = sum > rawwalk::kMaxRawBytes ? 0 : sum;
    result->region.offset = 0;
    result->region.length = 0;
    return true;
}

// The header text decides whether the file is accepted; the directory, the Exif date and the
// preview only add to the result. Failed reads after the header therefore still return true.
bool RawFileSys::CarvePanasonicRaw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                                   SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    if (!reader.load(0, units) || !BytesAt(win, 0, "IIU\0", 4) || !win.has(4, 4))
        return false;
    const std::uint8_t be = 0;
    const std::uint64_t F = U32At(win, 4, be);
    // This load moves the window, so win shows the directory from here on and g is its position
    // there.
    const std::optional<std::uint64_t> g = reader.load(F, units);
    if (!g)
        return true;

    Naming naming;
    std::uint64_t size = 0, X = 0;
    WalkSlots(win, *g, U16At(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
        if (e.tag == kMake || e.tag == kModel) {
            naming.note(win, e, w);
            return true;
        }
        switch (e.tag) {
        case kPanasonicWidth: naming.width = e.value; break;
        case kPanasonicHeight: naming.height = e.value; break;
        case kExifIfd: X = e.value; break;
        // The file length is the strip's offset plus its byte count, built up in the order of the
        // ascending tags.
        case kStripOffsets: size = e.value; break;
        case kStripByteCounts: size += e.value; break;
        case kPanasonicJpeg:
            result->region.offset = e.value;
            result->region.length = e.count;
            break;
        default: break;
        }
        return true;
    });

    bool readFailed = false;
    if (X != 0) {
        if (const auto x = reader.load(X, units)) {
            // A reader of its own for the date text leaves the Exif directory in the first
            // reader's window.
            FarReader text(drive, start, sectorUnit);
            for (std::uint64_t k = 0, n = U16At(win, *x, be); k < n; ++k) {
                if (CarveStopRequested())
                    break;
                const std::uint64_t i = *x + 2 + 12 * k;
                // Testing i against the size first keeps the subtraction from wrapping.
                if (i >= win.size() || win.size() - i <= 14)
                    break;
                const Entry e = EntryAt(win, i, be);
                if (e.tag != kDateTimeOriginal)
                    continue;
                if (const auto p = text.load(e.value, units))
                    naming.date = CaptureText(text.window(), *p, e.byteLength(), w);
                else
                    readFailed = true;
                break;
            }
        } else {
            readFailed = true;
        }
    }

    // The embedded JPEG's own Exif thumbnail is the preview when it has one.
    const std::uint64_t E = result->region.offset;
    // After a failed Exif read this step is left out, and the region keeps the values from the
    // directory entry.
    if (!readFailed && E != 0) {
        if (const auto p = reader.load(E, units); p && win.has(*p + 12, 8)) {
            const std::uint8_t jbe = BytesAt(win, *p + 12, "MM\0*", 4) ? 1 : 0;
            // Two bytes of start marker, two of APP1 marker, two of length and six of "Exif" text
            // precede the embedded TIFF header, whose offsets count from there. With E = 2048 the
            // base is 2060, and a directory offset of 8 leads to 2068.
            const std::uint64_t base = E + 12;
            const std::uint64_t first = base + U32At(win, *p + 16, jbe);
            FarReader exif(drive, start, sectorUnit);
            if (const auto f = exif.load(first, units)) {
                // The offset of the next directory stands behind the count and its 12-byte
                // entries; 0 means there is no thumbnail directory.
                const std::uint64_t next = U32At(exif.window(), *f + 2 + 12 * U16At(exif.window(), *f, jbe), jbe);
                if (next != 0) {
                    std::uint32_t offset = 0, length = 0;
                    if (const auto q = exif.load(base + next, units)) {
                        const CarveWindow& iw = exif.window();
                        WalkSlots(iw, *q, U16At(iw, *q, jbe) + 1, jbe, [&](const Entry& e, std::uint64_t) {
                            if (e.tag == kJpegInterchangeFormat)
                                SetRegion(offset, e.value + base);
                            else if (e.tag == kJpegInterchangeFormatLength)
                                length = e.value;
                            return true;
                        });
                    }
                    // Offset and length are replaced one by one, each only when a value other than
                    // 0 was found.
                    if (offset != 0)
                        result->region.offset = offset;
                    if (length != 0)
                        result->region.length = length;
                }
            }
        }
    }
    rawwalk::Finish(result, naming, start, size);
    // The caller may pass null. The early returns above leave the flag untouched.
    if (skip)
        *skip = 1;
    return true;
}

// Finds the Leaf block through the first directory and accepts the file by the packet at its
// start. The packets after it are followed only for the preview, so a broken chain costs the
// preview, not the file.
bool RawFileSys::CarveLeafMos(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    if (!reader.load(0, 1) || !win.has(0, 8))
        return false;
    const std::optional<std::uint8_t> order = HeaderByteOrder(win.data());
    // Without a known byte order the directory is read as little-endian, and the width and height
    // entries are then passed over.
    const std::uint8_t be = order.value_or(0);
    const std::uint64_t F = U32At(win, 4, be);
    const std::optional<std::uint64_t> g = reader.load(F, units);
    if (!g)
        return false;

    Naming naming;
    std::uint64_t size = 0, B = 0;
    WalkSlots(win, *g, U16At(win, *g, be) + 1, be, [&](const Entry& e, std::uint64_t i) {
        // These tags are compared as stored bytes, whatever order the entry values are read in. 01
        // 44 and 01 45 are TileOffsets and TileByteCounts in big-endian form.
        const std::uint8_t b0 = win.data()[i];
        const std::uint8_t b1 = win.data()[i + 1];
        if (order && e.tag == kImageWidth) {
            naming.width = e.value;
        } else if (order && e.tag == kImageLength) {
            naming.height = e.value;
        } else if (b0 == 0x01 && b1 == 0x44) {
            size = e.value;
        } else if (b0 == 0x01 && b1 == 0x45) {
            size += e.value;
        } else if (b0 == 0x06 && b1 == 0x86) {
            size = static_cast<std::uint64_t>(e.value) + e.count;
            return false;
        } else if (b0 == 0x86 && b1 == 0x06) {
            // Gives the position of the Leaf block and ends the walk, so the tile entries must
            // stand before it, as ascending tags do.
            B = e.value;
            return false;
        }
        return true;
    });

    // The Leaf block starts with the camera profile packet.
    const std::optional<std::uint64_t> b = reader.load(B, units);
    if (!b)
        return false;
    // Both marks are 22 bytes without a closing zero: four letters, a four-byte number and the 14
    // letters of the name. In the second one the first two words have their bytes reversed.
    static const char kPkts[22] = {'P', 'K', 'T', 'S', 0, 0, 0, 1, 'c', 'a', 'm', 'e', 'r', 'a', '_',
                                   'p', 'r', 'o', 'f', 'i', 'l', 'e'};
    static const char kStkp[22] = {'S', 'T', 'K', 'P', 1, 0, 0, 0, 'c', 'a', 'm', 'e', 'r', 'a', '_',
                                   'p', 'r', 'o', 'f', 'i', 'l', 'e'};
    if (!BytesAt(win, *b, kPkts, 22) && !BytesAt(win, *b, kStkp, 22))
        return false;

    // The third packet, when it holds a JPEG, is the preview.
    const auto nextPacket = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
        const auto p = reader.load(at, units);
        if (!p || !BytesAt(win, *p, "PKTS", 4) || !win.has(*p + 48, 4))
            return std::nullopt;
        // A packet has a 52-byte header with the data length, big-endian, in its last four bytes.
        // A packet at 1000 with 200 bytes of data puts the next one at 1252.
        return at + 52 + RawFileSys::ReadU32(win.data() + *p + 48, 1);
    };
    if (!CarveStopRequested() && win.has(*b + 48, 4)) {
        // B2 is worked out before nextPacket runs, because the loads in there replace the window
        // that b points into.
        const std::uint64_t B2 = B + 52 + RawFileSys::ReadU32(win.data() + *b + 48, 1);
        if (const auto B3 = nextPacket(B2)) {
            if (const auto p = reader.load(*B3, units); p && BytesAt(win, *p, "PKTS", 4) && win.has(*p + 48, 4)) {
                const std::uint32_t length = RawFileSys::ReadU32(win.data() + *p + 48, 1);
                // FF D8 starts a JPEG. When these two bytes lie outside the window, the packet is
                // taken as a JPEG without the test.
                const bool jpeg = !win.has(*p + 52, 2) || (win.data()[*p + 52] == 0xFF && win.data()[*p + 53] == 0xD8);
                if (jpeg) {
                    SetRegion(result->region.offset, *B3 + 52);
                    if (result->region.offset != 0)
                        result->region.length = length;
                }
            }
        }
    }
    rawwalk::Finish(result, naming, start, size, false, false);
    return true;
}
