// DNG raw files: TIFF files whose first directory carries DNGVersion. The
// raw image's SubIFD gives the length (strips, tiles, or the end of a
// directory with a following XMP packet), DefaultCropSize the picture size
// of the name, and the second SubIFD and the camera's maker note kept in
// DNGPrivateData the preview images.
#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "carving/tiff_walk.h"
#include "core/global_app.h"

#include <cstring>

namespace {

// The DNG private data block: "Adobe\0", "MakN" and the first byte of the
// big-endian count, which must be 0.
constexpr char kPrivateDataMark[11] = {'A', 'd', 'o', 'b', 'e', '\0', 'M', 'a', 'k', 'N', '\0'};
// Entries of a SubIFD above this are not walked.
constexpr std::uint64_t kMaxSubIfdEntries = 99;

} // namespace

// Runs in three stages. The IFD0 walk collects offsets and texts, and decides acceptance by the
// DNGVersion tag. The raw image's SubIFD then yields the length. Last come lookups for picture
// size and previews, whose failure does not reject the file. Offsets such as F, S, S2 and P count
// from the start of the file, while at, g, i and pos are positions inside a loaded window; mixing
// the two reads the wrong bytes.
bool RawFileSys::CarveDng(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    using namespace tiff;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t u = sectorUnit;
    const std::uint32_t units = 3;
    const std::uint64_t w = units * u;
    FarReader reader(drive, start, sectorUnit);
    // A separate reader for text values stored before IFD0. Loading them through reader would
    // replace the window that the IFD0 loop is still walking.
    FarReader second(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();

    const std::optional<TiffStart> head = LoadIfd0(reader, units, units);
    if (!head)
        return false;
    std::uint8_t be = head->be;
    const std::uint64_t F = head->ifd0Offset;
    std::optional<std::uint64_t> at = head->ifd0;
    std::uint64_t g = *at;
    // n stays the entry count of IFD0 for the whole method, while g and at are later moved to the
    // SubIFD. The end of IFD0 is computed from F and n afterwards.
    const std::uint64_t n = U16At(win, g, be);

    // IFD0.
    bool dng = false, subIfdsSeen = false;
    std::uint64_t sCount = 0, S = 0, S2 = 0, P = 0, xmpLength = 0, xmpOffset = 0;
    CameraText camera;
    std::optional<QByteArray> dateText;
    for (std::uint64_t k = 0; k < n; ++k) {
        // A stop request ends the walk early. If DNGVersion has not been met by then, the file is
        // rejected below.
        if (CarveStopRequested())
            break;
        // A TIFF directory is a 2-byte count followed by 12-byte entries, so entry 2 starts at g +
        // 26.
        const std::uint64_t i = g + 2 + 12 * k;
        if (i + 2 >= win.size())
            break;
        const Entry e = EntryAt(win, i, be);
        switch (e.tag) {
        case kMake:
        case kModel:
        case kDateTime: {
            const std::uint64_t L = e.byteLength();
            const std::uint64_t V = e.value;
            std::optional<QByteArray> text;
            // Make, model and date are taken only when both their length and their offset are
            // below the three-unit window size.
            if (L < w && V < w) {
                if (V < F) {
                    const std::optional<std::uint64_t> pos = second.load(V, 2);
                    if (!pos)
                        return dng;
                    // The limit is 2 * u here because two units were loaded, against w for the
                    // three-unit window in the other branch.
                    text = CaptureText(second.window(), *pos, L, 2 * u);
                } else if (V >= win.base() && V - win.base() < win.size() && L < win.size() - (V - win.base())) {
                    text = CaptureText(win, V - win.base(), L, w);
                }
            }
            if (e.tag == kMake)
                camera.setMake(L, text);
            else if (e.tag == kModel)
                camera.setModel(L, text);
            else if (text)
                dateText = text;
            break;
        }
        case kSubIfds:
            subIfdsSeen = true;
            // With a count of 1 the entry's value is the directory's offset itself. With 2 or 3 it
            // is the offset of an array of u32 offsets, which is resolved after this loop.
            sCount = e.count;
            S = e.value;
            break;
        case kBaselineExposure:
            if (!subIfdsSeen)
                S = e.value;
            break;
        case kDngPrivateData:
            P = e.value;
            break;
        case kXmp:
            xmpLength = e.count;
            xmpOffset = e.value;
            break;
        case kDngVersion:
            dng = true;
            break;
        default:
            break;
        }
    }
    if (!dng)
        return false;

    // From here the file is accepted; the length is built in 64 bits.
    std::uint64_t size = 0;
    // Entry count of the SubIFD, also used to estimate where that directory ends: 2 count bytes,
    // 12 per entry and 4 for the next-directory offset. With S = 2000 and m = 30 that is 2000 +
    // 360 + 6 = 2366.
    std::uint64_t m = 0;
    std::uint64_t width = 0, height = 0;
    // Adds the XMP length only if the packet starts at or after end. For end = 5000 and 300 bytes
    // of XMP, an offset of 5000 gives 5300 and an offset of 4000 leaves 5000.
    const auto withXmp = [&](std::uint64_t end) { return xmpOffset >= end ? end + xmpLength : end; };
    // Captures by reference, so it reports size, width and height as they stand when it is called,
    // including on the early exits below.
    const auto finish = [&] {
        result->size = size;
        ApplyPreviewFallback(result);
        QString& hint = GlobalAppInstance().scan.NameHint;
        // The hint is shared by the whole scan, so text left from a previously carved file must be
        // cleared before this one's is appended.
        hint.clear();
        if (dateText)
            result->date = CarvedDateFromText(*dateText);
        const QByteArray cameraText = camera.text();
        if (!cameraText.isEmpty())
            AppendToHint(hint, cameraText);
        FinishNameHint(hint, width, height, start);
        return true;
    };

    // The raw image's SubIFD.
    bool walkSubIfd = false;
    bool sRead = false;
    // A SubIFDs count of 1 to 3 names the raw image's directory; without a
    // SubIFDs entry, BaselineExposure's value stands in for it.
    const bool countNamesDirectory = sCount >= 1 && sCount <= 3;
    if (countNamesDirectory || (!subIfdsSeen && S != 0)) {
        at = reader.load(S, units);
        if (!at)
            return finish();
        if (sCount == 2 || sCount == 3) {
            // Both array elements have to be read before the next load, which replaces the window
            // holding the array. The first names the raw image's directory, the second the
            // preview's.
            const std::uint64_t first = U32At(win, *at, be);
            S2 = U32At(win, *at + 4, be);
            S = first;
            at = reader.load(S, units);
            if (!at)
                return finish();
        }
        sRead = true;
        g = *at;
        m = U16At(win, g, be);
        if (m > kMaxSubIfdEntries) {
            walkSubIfd = false;
        } else if (m == 0) {
            if (!subIfdsSeen) {
                size = S < F ? F + 12 * n : S;
                size = withXmp(size);
            }
        } else {
            walkSubIfd = true;
        }
    }

    std::uint64_t C = 0, cropLength = 0;
    if (sRead) {
        Entry so, sbc;
        std::uint64_t T = 0, Lz = 0, Bk = 0;
        bool linearization = false;
        bool stripRule = true;
        for (std::uint64_t k = 0; walkSubIfd && k < m; ++k) {
            if (CarveStopRequested())
                break;
            const std::uint64_t i = g + 2 + 12 * k;
            if (i + 2 >= win.size())
                break;
            const Entry e = EntryAt(win, i, be);
            bool end = false;
            switch (e.tag) {
            case kStripOffsets:
                so = e;
                break;
            case kStripByteCounts:
                sbc = e;
                // Relies on StripOffsets having been met already, as TIFF sorts entries by tag. A
                // single strip has both values inline: offset 40000 and count 2500000 give a size
                // of 2540000. Clearing stripRule keeps the array lookup below from running for it.
                if (sbc.count == 1) {
                    if (so.count == 1)
                        size = static_cast<std::uint64_t>(so.value) + sbc.value;
                    stripRule = false;
                }
                // A flag is needed because break only leaves the switch. Ending here means that,
                // in a sorted directory, the tile and crop tags are collected only if no
                // StripByteCounts entry precedes them.
                end = true;
                break;
            case kTileByteCounts:
                T = e.value;
                break;
            case kLinearizationTable:
                linearization = true;
                Lz = e.value;
                break;
            case kBlackLevel:
                // The black level data serves as the landmark only when there is no linearization
                // table, whose lower tag number puts it first.
                if (!linearization)
                    Bk = e.value;
                break;
            case kDefaultCropSize:
                C = e.value;
                cropLength = e.byteLength();
                break;
            default:
                break;
            }
            if (end)
                break;
        }
        // Strips: the last strip's offset plus its byte count, each array's
        // last element read by its own type.
        if (stripRule && so.count > 1 && sbc.count != 0) {
            FarReader arrays(drive, start, sectorUnit);
            const std::optional<std::uint32_t> lastOffset = arrays.lastElement(so);
            const std::optional<std::uint32_t> lastCount = lastOffset ? arrays.lastElement(sbc) : std::nullopt;
            if (lastOffset && lastCount)
                size = static_cast<std::uint64_t>(*lastOffset) + *lastCount;
        }
        // Tiles: the u32 before the TileByteCounts array (the last tile's
        // offset as converters lay the arrays out) plus the u32 before the
        // linearization table or black level data (the last tile's count).
        if (T != 0) {
            FarReader tail(drive, start, sectorUnit);
            // For example, with T = 9000 the u32 at 8996 might be 7000000. If the black level data
            // lies at 9400 and the u32 at 9396 is 120000, the size becomes 7120000. The checks
            // against 4 keep the subtractions from wrapping below zero.
            if (const auto v = T >= 4 ? tail.u32At(T - 4, be) : std::nullopt) {
                size = *v;
                const std::uint64_t after = linearization ? Lz : Bk;
                if (after >= 4)
                    if (const auto c = tail.u32At(after - 4, be))
                        size += *c;
                size = withXmp(size);
            }
        }
    }

    // The end of IFD0 when the raw image's directory lies before it.
    if (S < F)
        size = withXmp(F + 12 * n + 6);
    // The end of the SubIFD when nothing reached beyond it.
    if (size < S)
        size = withXmp(S + 12 * m + 6);

    // The picture size from DefaultCropSize.
    if (C != 0) {
        FarReader crop(drive, start, sectorUnit);
        if (const auto pos = crop.load(C, 1)) {
            // Eight bytes are two u32 values. Sixteen are two rationals, of which the numerators
            // at 0 and 8 are used without dividing, so 6000/1 gives 6000. With other lengths the
            // picture size stays 0.
            if (cropLength == 8) {
                width = U32At(crop.window(), *pos, be);
                height = U32At(crop.window(), *pos + 4, be);
            } else if (cropLength == 16) {
                width = U32At(crop.window(), *pos, be);
                height = U32At(crop.window(), *pos + 8, be);
            }
        }
    }

    // The second SubIFD holds a preview image.
    if (S2 != 0) {
        // A preview starting at or beyond the current size extends the file to its end: size
        // 5000000 with 200000 bytes at 5100000 gives 5300000. One that starts earlier leaves the
        // size alone.
        FarReader preview(drive, start, sectorUnit);
        if (const auto pos = preview.load(S2, units)) {
            const CarveWindow& pw = preview.window();
            const std::uint64_t count = U16At(pw, *pos, be);
            for (std::uint64_t k = 0; k < count; ++k) {
                if (CarveStopRequested())
                    break;
                const std::uint64_t i = *pos + 2 + 12 * k;
                if (i + 2 >= pw.size())
                    break;
                const Entry e = EntryAt(pw, i, be);
                if (e.tag == kStripOffsets) {
                    result->region.offset = e.value;
                } else if (e.tag == kStripByteCounts) {
                    result->region.length = e.value;
                    break;
                }
            }
            if (result->region.offset >= size)
                size = static_cast<std::uint64_t>(result->region.offset) + result->region.length;
        }
    }

    // The camera's maker note in DNGPrivateData may point at a preview.
    if (P != 0) {
        FarReader priv(drive, start, sectorUnit);
        const std::optional<std::uint64_t> pos = priv.load(P, units);
        const CarveWindow& pw = priv.window();
        // The 32 bytes are required because the byte order mark tried first occupies bytes 30 and
        // 31 of the block.
        if (pos && pw.has(*pos, 32) && *pos + 32 < w &&
            std::memcmp(pw.data() + *pos, kPrivateDataMark, sizeof kPrivateDataMark) == 0) {
            std::uint64_t d14 = 0, d30 = 0;
            std::uint8_t noteOrder = be;
            if (const auto o = ByteOrderMark(pw.data() + *pos + 30)) {
                noteOrder = *o;
                d30 = 30;
            } else if (const auto o14 = ByteOrderMark(pw.data() + *pos + 14)) {
                noteOrder = *o14;
                d14 = 14;
            }
            // At most one of d14 and d30 is nonzero, so the sum is the distance from the block to
            // its byte order mark. The directory is taken to start 8 bytes after the mark.
            const std::uint64_t noteDir = *pos + d14 + d30;
            const std::uint64_t count = U16At(pw, noteDir + 8, noteOrder);
            // Bounds where an entry may start. With the mark at 30 and a count of 5, entries start
            // at *pos + 40 to *pos + 88 and the limit is *pos + 90, so five are read.
            const std::uint64_t limit = *pos + 12 * count + 30;
            std::uint64_t S3 = 0, len3 = 0, N = 0;
            for (std::uint64_t i = noteDir + 10; i < limit && i + 12 <= pw.size(); i += 12) {
                if (CarveStopRequested())
                    break;
                const Entry e = EntryAt(pw, i, noteOrder);
                if (e.tag == 0x0004)
                    S3 = static_cast<std::uint64_t>(e.value) + P;
                else if (e.tag == 0x0003)
                    len3 = e.value;
                else if (e.tag == 0x0011)
                    N = e.value;
            }
            FarReader far(drive, start, sectorUnit);
            // The direct offset wins over the nested directory, which is not tried even if no JPEG
            // start marker is found at S3. S3 is a 64-bit sum and must fit the 32-bit region
            // field.
            if (S3 != 0) {
                const auto jp = far.load(S3, 1);
                if (jp && far.window().has(*jp, 2) && far.window().data()[*jp] == 0xFF &&
                    far.window().data()[*jp + 1] == 0xD8 && S3 <= UINT32_MAX) {
                    result->region.offset2 = static_cast<std::uint32_t>(S3);
                    result->region.length2 = static_cast<std::uint32_t>(len3);
                }
            } else if (N != 0) {
                // Offsets in this route count from the byte order mark, not from the block's
                // start. With P = 50000, the mark at 30 and N = 2000, the directory is at 52030,
                // and a JPEG offset of 3000 in it means 53030.
                const std::uint64_t base = d14 + d30 + P;
                if (const auto ip = far.load(N + base, units)) {
                    const CarveWindow& iw = far.window();
                    const std::uint64_t entries = U16At(iw, *ip, noteOrder);
                    for (std::uint64_t k = 0; k < entries; ++k) {
                        if (CarveStopRequested())
                            break;
                        const std::uint64_t i = *ip + 2 + 12 * k;
                        if (i + 2 >= iw.size())
                            break;
                        const Entry e = EntryAt(iw, i, noteOrder);
                        if (e.tag == kJpegInterchangeFormat) {
                            if (e.value + base <= UINT32_MAX)
                                result->region.offset2 = static_cast<std::uint32_t>(e.value + base);
                        } else if (e.tag == kJpegInterchangeFormatLength) {
                            result->region.length2 = e.value;
                            break;
                        }
                    }
                }
            }
        }
    }
    return finish();
}
