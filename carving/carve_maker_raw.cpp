// Camera raw files built on TIFF whose maker is told by a text or by data of
// the maker's own: Nikon NEF, Canon CR2, Olympus ORF, Sony SR2, SRF and ARW,
// Pentax PEF, Epson ERF and Mamiya MEF. Each routine walks the directories
// in its own way; the length comes from the directory of the raw image (or
// of the last preview), the preview regions from the embedded JPEGs.
#include "carving/camera_raw_walk.h"

using namespace tiff;
using rawwalk::BytesAt;
using rawwalk::Naming;
using rawwalk::SetRegion;
using rawwalk::StartsWith;
using rawwalk::WalkSlots;

namespace {

// The Nikon walk uses where this entry's data is stored as a landmark; the resolution itself is
// not read.
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kPixelXDimension = 0xA002;
constexpr std::uint16_t kPixelYDimension = 0xA003;
constexpr std::uint16_t kSrfEntry = 0x0286;

// The entry count of the directory at window position g (0 outside).
std::uint64_t CountAt(const CarveWindow& win, std::uint64_t g, std::uint8_t be)
{
    return U16At(win, g, be);
}

// The offset of the directory that follows the one at window position g.
std::uint32_t NextIfdAt(const CarveWindow& win, std::uint64_t g, std::uint8_t be)
{
    // Two count bytes and 12 bytes for each entry come first: a directory at position 8 with 10
    // entries has this field at 130. Call it before the reader loads anything else, as g belongs
    // to the current window.
    return U32At(win, g + 2 + 12 * CountAt(win, g, be), be);
}

// Walks the directory at file offset `at` for JPEGInterchangeFormat and its
// length (`slots` slots, or its own count when slots is 0), adding `base` to
// the offset found. Answers whether the directory could be read.
bool JpegOfDirectory(FarReader& reader, std::uint64_t at, std::uint32_t units, std::uint8_t be, std::uint64_t base,
                     std::uint32_t& offset, std::uint32_t& length, std::uint64_t slots = 0, bool plusOne = false)
{
    // This moves the reader's window, so positions the caller took from an earlier load no longer
    // apply.
    const std::optional<std::uint64_t> g = reader.load(at, units);
    if (!g)
        return false;
    const CarveWindow& win = reader.window();
    // A given slot number wins over the directory's own count, and plusOne then has no effect.
    const std::uint64_t n = slots ? slots : CountAt(win, *g, be) + (plusOne ? 1 : 0);
    WalkSlots(win, *g, n, be, [&](const Entry& e, std::uint64_t) {
        if (e.tag == kJpegInterchangeFormat) {
            SetRegion(offset, e.value + base);
        } else if (e.tag == kJpegInterchangeFormatLength) {
            // The length ends the walk. An offset entry placed after it would not be seen, which
            // suits the ascending order of the two tags.
            length = e.value;
            return false;
        }
        return true;
    });
    // True says that the directory was loaded, not that a JPEG was found; without the entries
    // offset and length keep what the caller passed in.
    return true;
}

} // namespace

// Goes from the first directory to the maker note and then to the SubIFDs. The result fields are
// filled along the way, but the file is accepted only if the maker note's Quality text was "RAW",
// so a false return can leave a partly filled result.
bool RawFileSys::CarveNikonNef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();

    const std::optional<TiffStart> head = LoadIfd0(reader, units, units);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    // Reused for the directory loaded last: IFD0, then Exif, then the maker note.
    std::optional<std::uint64_t> g = head->ifd0;

    Naming naming;
    std::uint64_t S = 0, sCount = 0, X = 0;
    bool dng = false;
    WalkSlots(win, *g, CountAt(win, *g, be) + 1, be, [&](const Entry& e, std::uint64_t) {
        if (e.tag == kMake || e.tag == kModel || e.tag == kDateTime) {
            if (TypeSize(e.type) != 0)
                naming.note(win, e, w);
        } else if (e.tag == kDngVersion) {
            // A DNG file can carry the same maker entries; its version tag ends the walk and the
            // file is refused below.
            dng = true;
            return false;
        } else if (e.tag == kSubIfds) {
            S = e.value;
            // The count is kept as well as the value because it decides how the SubIFDs are read
            // at the end.
            sCount = e.count;
        } else if (e.tag == kExifIfd) {
            X = e.value;
        }
        return true;
    });
    if (dng)
        return false;

    // The maker note: a TIFF of its own whose Quality must read "RAW".
    bool raw = false;
    // Stays true when there is no maker note preview to read. A failed read there sets it to
    // false, and the SubIFDs are then skipped.
    bool previewRead = true;
    if (X != 0) {
        g = reader.load(X, units);
        if (!g)
            return false;
        // The value is copied out before the maker note is loaded over the Exif directory.
        std::uint64_t M = 0;
        WalkSlots(win, *g, CountAt(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
            if (e.tag == kMakerNote)
                M = e.value;
            return true;
        });
        if (M != 0) {
            g = reader.load(M, units);
            if (!g)
                return false;
            const std::uint64_t m = *g;
            // Ten bytes of maker text and version come before the embedded TIFF header, whose
            // eight bytes are followed by the directory at m + 18.
            if (win.has(m + 10, 4) && HeaderByteOrder(win.data() + m + 10)) {
                // The embedded header's byte order is not re-read: the maker
                // note is read in the file's order.
                const std::uint64_t count = U16At(win, m + 18, be);
                std::uint64_t P = 0;
                bool rejected = false;
                WalkSlots(win, m + 18, count + 1, be, [&](const Entry& e, std::uint64_t) {
                    if (e.tag == 0x0004) {
                        // Offsets in the maker note count from its embedded header, hence the 10
                        // bytes added to m. The sum is a position in the current window, so no
                        // further load is made for the text.
                        const std::uint64_t at = static_cast<std::uint64_t>(e.value) + m + 10;
                        if (BytesAt(win, at, "RAW", 3)) {
                            // Once a Quality entry has matched, a later entry with the same tag
                            // cannot refuse the file.
                            raw = true;
                        } else if (!raw) {
                            rejected = true;
                            return false;
                        }
                    } else if (e.tag == 0x0011) {
                        // The preview directory's offset ends the walk; the Quality tag is lower
                        // and has been seen by then in a sorted directory.
                        P = e.value;
                        return false;
                    }
                    return true;
                });
                if (rejected)
                    return false;
                // Both the directory and the JPEG offset inside it count from the embedded header.
                // With M = 1000 and P = 2000 the directory is read at 3010, and a stored JPEG
                // offset of 2500 becomes 3510.
                previewRead = JpegOfDirectory(reader, M + 10 + P, units, be, M + 10, result->region.offset,
                                              result->region.length, 0, true);
            }
        }
    }

    // The raw image's directory, found through SubIFDs.
    std::uint64_t size = 0;
    bool sizeFound = false;
    // Looks for the end of the image data in one directory and changes size only when it finds it.
    // With stripsOnly the dimensions and the several-strips case are left out.
    const auto walkRaw = [&](std::uint64_t at, bool stripsOnly) {
        const std::optional<std::uint64_t> r = reader.load(at, units);
        if (!r)
            return;
        // Whole entries are kept, since the counts tell whether the values are the strip's own
        // numbers or point at arrays.
        Entry so, sbc;
        bool sbcSeen = false;
        WalkSlots(win, *r, CountAt(win, *r, be), be, [&](const Entry& e, std::uint64_t) {
            if (!stripsOnly && e.tag == kImageWidth) {
                naming.width = e.value;
            } else if (!stripsOnly && e.tag == kImageLength) {
                naming.height = e.value;
            } else if (e.tag == kStripOffsets) {
                so = e;
            } else if (e.tag == kStripByteCounts) {
                sbc = e;
                sbcSeen = true;
                // With one strip the values stand in the entries themselves: offset 100000 and
                // 9000000 bytes end at 9100000.
                if (so.count == 1 && sbc.count == 1) {
                    size = static_cast<std::uint64_t>(so.value) + sbc.value;
                    sizeFound = true;
                    return false;
                }
            } else if (!stripsOnly && e.tag == kXResolution && sbcSeen) {
                // Several strips: the last strip's offset stands just before
                // the resolution's data, its byte count just before the
                // byte-count array.
                FarReader far(drive, start, sectorUnit);
                // Values below 4 have no room for a number before them and would wrap. With
                // resolution data at 5000, the last strip's offset is read at 4996.
                const auto a = e.value >= 4 ? far.u32At(e.value - 4, be) : std::nullopt;
                const auto b = a && sbc.value >= 4 ? far.u32At(sbc.value - 4, be) : std::nullopt;
                if (a && b) {
                    size = static_cast<std::uint64_t>(*a) + *b;
                    sizeFound = true;
                }
                return false;
            }
            return true;
        });
    };
    if (previewRead && S != 0) {
        if (const std::optional<std::uint64_t> s = reader.load(S, units)) {
            // Both offsets are read before walkRaw is called, because it loads over the array in
            // this same window.
            const std::uint64_t first = U32At(win, *s, be);
            const std::uint64_t second = U32At(win, *s + 4, be);
            // Three SubIFDs: the second one gives the length, and the dimensions are not taken
            // from it.
            if (sCount == 3) {
                walkRaw(second, true);
            } else if (sCount == 2) {
                // Two SubIFDs: the first holds a JPEG preview, the second the raw image. The raw
                // image is read only if the preview's directory could be loaded.
                FarReader preview(drive, start, sectorUnit);
                if (JpegOfDirectory(preview, first, units, be, 0, result->region.offset2, result->region.length2))
                    walkRaw(second, false);
            } else if (sCount == 1) {
                // A single offset is stored in the entry itself, so S already is the directory and
                // not the position of an array.
                walkRaw(S, false);
            }
        }
    }
    if (!raw)
        return false;
    // A length of 0 is passed on when no strip end was found; the file is still accepted.
    rawwalk::Finish(result, naming, start, sizeFound ? size : 0);
    return true;
}

// Takes the preview and names from IFD0, the dimensions from Exif, two lengths from the maker note
// and the strips from the raw directory named in the header. The maker note has to be read before
// the raw directory, since its numbers correct the strip end.
bool RawFileSys::CarveCanonCr2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader first(drive, start, sectorUnit);
    const CarveWindow& win0 = first.window();
    if (!first.load(0, units) || !win0.has(0, 16))
        return false;
    // Besides the little-endian TIFF start, the letters CR and the version 2.0 must stand at
    // offset 8.
    if (!BytesAt(win0, 0, "II*\0", 4) || !BytesAt(win0, 8, "CR\x02\0", 4))
        return false;
    const std::uint8_t be = 0;
    // The header holds the offset of the raw image's directory at position 12, so that directory
    // is reached without following the chain from IFD0.
    const std::uint64_t R = U32At(win0, 12, be);
    const std::uint64_t F = U32At(win0, 4, be);

    Naming naming;
    std::uint64_t size = 0;
    bool dng = false;
    std::uint64_t X = 0, ifd1 = 0;
    // IFD0 is read from the first window, where the writers put it.
    const bool ifd0Inside = win0.has(F, 2);
    // F can be used as a window position because this window was loaded at offset 0.
    if (ifd0Inside) {
        ifd1 = NextIfdAt(win0, F, be);
        WalkSlots(win0, F, CountAt(win0, F, be) + 1, be, [&](const Entry& e, std::uint64_t) {
            if (naming.note(win0, e, w))
                return true;
            // The strip of IFD0 is the preview JPEG here, not the raw data.
            if (e.tag == kStripOffsets) {
                result->region.offset = e.value;
            } else if (e.tag == kStripByteCounts) {
                result->region.length = e.value;
            } else if (e.tag == kDngVersion) {
                dng = true;
            } else if (e.tag == kExifIfd) {
                X = e.value;
                // The walk ends at the Exif entry; the strip entries have lower tags and come
                // earlier in a sorted directory.
                return false;
            }
            return true;
        });
    }
    if (dng) {
        // Date and sector only.
        Naming dateOnly;
        // The camera and the dimensions noted so far are dropped by passing on a fresh Naming.
        dateOnly.date = naming.date;
        rawwalk::Finish(result, dateOnly, start, 0, false, false);
        return true;
    }

    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    // Without an Exif directory this stays true and the raw directory is still read. A failed read
    // sets it to false, which leaves out the length and the second preview.
    bool exifRead = true;
    std::uint64_t K = 0, D = 0;
    if (ifd0Inside && X != 0) {
        const std::optional<std::uint64_t> g = reader.load(X, units);
        exifRead = g.has_value();
        std::uint64_t M = 0;
        if (g) {
            WalkSlots(win, *g, CountAt(win, *g, be) + 1, be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kMakerNote)
                    M = e.value;
                else if (e.tag == kPixelXDimension)
                    naming.width = e.value;
                else if (e.tag == kPixelYDimension)
                    naming.height = e.value;
                return true;
            });
        }
        if (M != 0) {
            if (const std::optional<std::uint64_t> m = reader.load(M, units)) {
                WalkSlots(win, *m, CountAt(win, *m, be) + 1, be, [&](const Entry& e, std::uint64_t) {
                    if (e.tag == 0x0015) {
                        // The four value bytes are read as big-endian although the file is
                        // little-endian: 00 00 10 00 gives 4096.
                        K = RawFileSys::ReadU32(e.valueBytes.data(), 1);
                    } else if (e.tag == 0x0083 && e.value != 0) {
                        // A value of 0 is passed over, so D stays 0 unless a real position was
                        // found.
                        D = e.value;
                        return false;
                    }
                    return true;
                });
            }
        }
    }

    if (exifRead && R != 0) {
        if (const std::optional<std::uint64_t> r = reader.load(R, units)) {
            WalkSlots(win, *r, CountAt(win, *r, be) + 1, be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kStripOffsets) {
                    size = e.value;
                } else if (e.tag == kStripByteCounts) {
                    size += e.value;
                    // When the strips end at or before D, the file runs on to D + K: with a strip
                    // end of 7900000, D = 8000000 and K = 4096 the size becomes 8004096. A strip
                    // end beyond D stands as it is, which also covers D = 0.
                    if (size == D)
                        size += K;
                    else if (size < D)
                        size = D + K;
                    // A "CANON " record after the image data belongs to the
                    // file.
                    FarReader tail(drive, start, sectorUnit);
                    // Two units are loaded so that the 28 bytes needed here can reach over a unit
                    // boundary.
                    if (const auto t = tail.load(size, 2); t && BytesAt(tail.window(), *t, "CANON ", 6)) {
                        if (tail.window().has(*t + 24, 4)) {
                            // The record's length is big-endian at its byte 24, and 92 bytes are
                            // added to it. A record at 9000000 with a length of 3000 moves the end
                            // to 9003092.
                            size += RawFileSys::ReadU32(tail.window().data() + *t + 24, 1);
                            size += 92;
                        }
                    }
                    return false;
                }
                return true;
            });
        }
        // IFD1 holds the second preview. Its offset was read from the first window at the start,
        // so the loads in between do not matter.
        if (ifd1 != 0)
            JpegOfDirectory(reader, ifd1, units, be, 0, result->region.offset2, result->region.length2, 0, true);
    }
    rawwalk::Finish(result, naming, start, size);
    return true;
}

// Identifies the file by its camera text, works out the strip end, then collects previews from
// IFD1 and the maker note. An unreadable strip array skips the previews as well, but the file
// stays accepted with a length of 0.
bool RawFileSys::CarveOlympusOrf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    // ORF headers carry letters where TIFF has the number 42, so the start is requested with the
    // two-byte mark only.
    const std::optional<TiffStart> head = LoadIfd0(reader, units, units, OrderMark::TwoBytes);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;
    // Read now, while IFD0 is still in the window.
    const std::uint64_t ifd1 = NextIfdAt(win, *g, be);

    Naming naming;
    Entry so, sbc;
    std::uint64_t X = 0;
    bool dng = false;
    FarReader second(drive, start, sectorUnit);
    WalkSlots(win, *g, CountAt(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
        switch (e.tag) {
        case kImageWidth: naming.width = e.value; break;
        case kImageLength: naming.height = e.value; break;
        case kStripOffsets: so = e; break;
        case kStripByteCounts: sbc = e; break;
        case kExifIfd: X = e.value; break;
        case kDngVersion: dng = true; return false;
        case kMake:
        case kModel:
        case kDateTime: {
            // Data beyond the window is read with a second buffer.
            const std::uint64_t L = e.byteLength();
            // Texts that are empty or as long as a whole window are ignored.
            if (L == 0 || L >= w)
                break;
            // The current window is tried first, so the second reader loads only for text that
            // lies outside it.
            std::optional<QByteArray> text = rawwalk::TextInWindow(win, e, w);
            if (!text)
                if (const auto p = second.load(e.value, 2))
                    text = CaptureText(second.window(), *p, L, w);
            if (e.tag == kMake)
                naming.camera.setMake(L, text);
            else if (e.tag == kModel)
                naming.camera.setModel(L, text);
            else if (text)
                naming.date = text;
            break;
        }
        default: break;
        }
        return true;
    });
    if (dng || !StartsWith(naming.camera.text(), "OLYMPUS"))
        return false;

    std::uint64_t size = 0;
    bool go = true;
    if (so.count == 1 && sbc.count == 1) {
        size = static_cast<std::uint64_t>(so.value) + sbc.value;
    } else {
        FarReader arrays(drive, start, sectorUnit);
        // A count other than 1 means that the value points at an array, whose last element belongs
        // to the last strip. Offsets 1000 and 5000 with byte counts 4000 and 3500 give 5000 + 3500
        // = 8500.
        const std::optional<std::uint32_t> lastSo = so.count != 1 ? arrays.lastElement(so) : std::optional<std::uint32_t>(so.value);
        const std::optional<std::uint32_t> lastSbc = sbc.count != 1 ? arrays.lastElement(sbc) : std::optional<std::uint32_t>(sbc.value);
        if (!lastSo || !lastSbc)
            go = false;
        else if (!(sbc.count != 1 && so.count == 1))
            size = static_cast<std::uint64_t>(*lastSo) + *lastSbc;
    }

    if (go) {
        bool thumbnail = false;
        if (ifd1 != 0) {
            if (const auto p = reader.load(ifd1, units)) {
                WalkSlots(win, *p, CountAt(win, *p, be), be, [&](const Entry& e, std::uint64_t) {
                    if (e.tag == kJpegInterchangeFormat) {
                        result->region.offset2 = e.value;
                    } else if (e.tag == kJpegInterchangeFormatLength) {
                        result->region.length2 = e.value;
                        // Tells the maker note walk that the second region is already filled.
                        thumbnail = true;
                        return false;
                    }
                    return true;
                });
            }
        }
        std::uint64_t M = 0;
        if (X != 0) {
            if (const auto p = reader.load(X, units)) {
                WalkSlots(win, *p, CountAt(win, *p, be), be, [&](const Entry& e, std::uint64_t) {
                    if (e.tag == kMakerNote)
                        M = e.value;
                    return true;
                });
            }
        }
        const std::optional<std::uint64_t> m = M != 0 ? reader.load(M, units) : std::nullopt;
        if (m && BytesAt(win, *m, "OLYMP", 5)) {
            // Newer maker notes have a 12-byte header with a byte order mark at position 8, older
            // ones an 8-byte header. The directory's count follows directly after either.
            const bool ownHeader = win.has(*m + 8, 2) && ByteOrderMark(win.data() + *m + 8);
            const std::uint64_t d = *m + (ownHeader ? 12 : 8);
            const std::uint64_t count = CountAt(win, d, be);
            const std::uint64_t limit = *m + 12 * count + 12;
            std::uint64_t subDir = 0;
            for (std::uint64_t i = d + 2; i < limit && win.has(i, 12); i += 12) {
                if (CarveStopRequested())
                    break;
                const Entry e = EntryAt(win, i, be);
                if (e.tag == 0x0100) {
                    // The thumbnail's length is in the count and its offset, relative to the maker
                    // note, in the value.
                    result->region.length = e.count;
                    SetRegion(result->region.offset, e.value + M);
                    // With a thumbnail from IFD1 both regions are filled, so the camera settings
                    // directory is not looked for.
                    if (thumbnail)
                        break;
                } else if (e.tag == 0x2010) {
                    // This offset also counts from the start of the maker note and is turned into
                    // a file offset here.
                    subDir = e.value + M;
                    break;
                }
            }
            if (subDir != 0) {
                FarReader sub(drive, start, sectorUnit);
                if (const auto s = sub.load(subDir, units)) {
                    const CarveWindow& sw = sub.window();
                    // Each entry followed needs another load; a reader of its own keeps the
                    // directory being walked in the window of sub.
                    FarReader pointed(drive, start, sectorUnit);
                    // An entry 0x1003 points at an entry 0x0001 that holds
                    // the preview's position (in its count) and length (in
                    // its value). Another entry there does not end the walk.
                    WalkSlots(sw, *s, CountAt(sw, *s, be), be, [&](const Entry& e, std::uint64_t) {
                        if (e.tag != 0x1003)
                            return true;
                        const std::uint64_t at = static_cast<std::uint64_t>(e.count) + e.value + M + 4;
                        const auto q = pointed.load(at, units);
                        if (q && pointed.window().has(*q, 12) && TagAt(pointed.window(), *q, 0x0001, be)) {
                            const Entry target = EntryAt(pointed.window(), *q, be);
                            result->region.offset2 = target.count;
                            result->region.length2 = target.value;
                            return false;
                        }
                        return true;
                    });
                }
            }
        }
    }
    rawwalk::Finish(result, naming, start, size);
    return true;
}

// Accepts a single camera model. The raw image's length and dimensions come from the SubIFD, the
// previews from IFD0 and IFD1.
bool RawFileSys::CarveSonySr2(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 4;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, 1, units, OrderMark::Header, 0);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;
    // Both numbers are taken before any other load; the count is needed again at the end for IFD1.
    const std::uint64_t n0 = CountAt(win, *g, be);
    const std::uint64_t ifd1 = NextIfdAt(win, *g, be);

    Naming naming;
    std::uint64_t S = 0;
    bool dng = false;
    WalkSlots(win, *g, n0 + 1, be, [&](const Entry& e, std::uint64_t) {
        if (naming.note(win, e, w))
            return true;
        if (e.tag == kJpegInterchangeFormat) {
            result->region.offset = e.value;
        } else if (e.tag == kJpegInterchangeFormatLength) {
            result->region.length = e.value;
        } else if (e.tag == kDngVersion) {
            dng = true;
            return false;
        } else if (e.tag == kSubIfds) {
            S = e.value;
        }
        return true;
    });
    if (dng || !StartsWith(naming.camera.text(), "SONY DSC-R1"))
        return false;

    std::uint64_t size = 0;
    bool readFailed = false;
    // S is loaded directly as a directory, so the entry is expected to hold one offset and not an
    // array.
    if (S != 0) {
        if (const auto s = reader.load(S, units)) {
            std::uint64_t SO = 0;
            WalkSlots(win, *s, CountAt(win, *s, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kImageWidth) {
                    naming.width = e.value;
                } else if (e.tag == kImageLength) {
                    naming.height = e.value;
                } else if (e.tag == kStripOffsets) {
                    SO = e.value;
                } else if (e.tag == kStripByteCounts) {
                    // The strip offset has the lower tag and is already in SO; the byte count
                    // completes the length and ends the walk.
                    size = SO + e.value;
                    return false;
                }
                return true;
            });
        } else {
            readFailed = true;
        }
    }
    // IFD1 is walked with the slot number of IFD0, not with its own count; only when that number
    // is 0 does the helper turn to IFD1's count. An unreadable SubIFD leaves this preview out.
    if (!readFailed && ifd1 != 0)
        JpegOfDirectory(reader, ifd1, units, be, 0, result->region.offset2, result->region.length2, n0);
    rawwalk::Finish(result, naming, start, size);
    return true;
}

// The length comes from the position of the maker note and the strip byte count, as these files
// are accepted only without SubIFDs.
bool RawFileSys::CarveSonySrf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 4;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, 1, units, OrderMark::Header, 0);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;

    Naming naming;
    std::uint64_t SBC = 0, X = 0;
    // Holds a window position, not a file offset. It is valid only until the reader loads again,
    // so it is used before the Exif directory is read.
    std::optional<std::uint64_t> srfEntry;
    bool rejected = false;
    WalkSlots(win, *g, CountAt(win, *g, be) + 1, be, [&](const Entry& e, std::uint64_t i) {
        if (naming.note(win, e, w))
            return true;
        switch (e.tag) {
        case kImageWidth: naming.width = e.value; break;
        case kImageLength: naming.height = e.value; break;
        case kStripByteCounts: SBC = e.value; break;
        case kExifIfd: X = e.value; break;
        case kSrfEntry: srfEntry = i; break;
        case kDngVersion:
        // Either tag rules this kind out; SubIFDs are what the SR2 routine reads for the DSC-R1.
        case kSubIfds: rejected = true; return false;
        default: break;
        }
        return true;
    });
    if (rejected)
        return false;
    // The DSC-R1 is accepted here as well as by the SR2 routine; the test for SubIFDs above keeps
    // the two kinds apart.
    const QByteArray camera = naming.camera.text();
    if (!StartsWith(camera, "SONY DSC-R1") && !StartsWith(camera, "SONY DSC-F828"))
        return false;

    // The preview walk starts at the 0x0286 entry itself, its tag read as
    // the count of a directory; it finds no entries in files of this kind,
    // and the whole file stays the preview.
    if (srfEntry) {
        WalkSlots(win, *srfEntry, CountAt(win, *srfEntry, be), be, [&](const Entry& e, std::uint64_t) {
            if (e.tag == kJpegInterchangeFormat) {
                result->region.offset = e.value;
            } else if (e.tag == kJpegInterchangeFormatLength) {
                result->region.length = e.value;
                return false;
            }
            return true;
        });
    }

    std::uint64_t size = 0;
    if (X != 0) {
        if (const auto x = reader.load(X, units)) {
            WalkSlots(win, *x, CountAt(win, *x, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kMakerNote) {
                    // Adds the strip bytes to the end of the maker note. A note at 40000 with
                    // 60000 bytes and 10000000 strip bytes gives 10100000. SBC is 64 bits wide and
                    // comes first, so the sum does not wrap.
                    size = SBC + e.value + e.count;
                    return false;
                }
                return true;
            });
        }
    }
    rawwalk::Finish(result, naming, start, size);
    return true;
}

// Tries the Minolta directory inside the maker note for the length and turns to the SubIFD when
// that directory is not there. Each step copies the offset it needs before the next load, because
// one reader serves the whole chain.
bool RawFileSys::CarveSonyArw(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, 1, units, OrderMark::Header, 0);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;
    const std::uint64_t ifd1 = NextIfdAt(win, *g, be);

    Naming naming;
    std::uint64_t S = 0, Q = 0;
    // An absent Exif entry refuses the file, while an entry with the value 0 only skips the maker
    // note, so the two cases must stay distinct.
    std::optional<std::uint64_t> X;
    bool dng = false;
    WalkSlots(win, *g, CountAt(win, *g, be) + 1, be, [&](const Entry& e, std::uint64_t) {
        if (naming.note(win, e, w))
            return true;
        switch (e.tag) {
        case kDngVersion: dng = true; return false;
        case kJpegInterchangeFormat: result->region.offset = e.value; break;
        case kJpegInterchangeFormatLength: result->region.length = e.value; break;
        case kSubIfds: S = e.value; break;
        case kExifIfd: X = e.value; break;
        // Ending here cannot hide a DNG version in a sorted directory, because that tag is lower
        // and comes first.
        case kDngPrivateData: Q = e.value; return false;
        default: break;
        }
        return true;
    });
    if (dng || !X)
        return false;
    const QByteArray camera = naming.camera.text();
    // The two models handled by the SR2 and SRF routines are left to them.
    if (!StartsWith(camera, "SONY") || StartsWith(camera, "SONY DSC-R1") || StartsWith(camera, "SONY DSC-F828"))
        return false;

    // The length through the maker note's Minolta-style directory.
    std::uint64_t size = 0;
    bool minolta = false;
    std::uint64_t M = 0, B = 0;
    if (*X != 0)
        if (const auto x = reader.load(*X, units))
            WalkSlots(win, *x, CountAt(win, *x, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kMakerNote)
                    M = e.value;
                return true;
            });
    if (M != 0)
        if (const auto m = reader.load(M + 12, units))
            WalkSlots(win, *m, CountAt(win, *m, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == 0xB028)
                    B = e.value;
                return true;
            });
    if (B != 0) {
        // Position 10 is the value field of the first entry: two count bytes, then eight bytes of
        // tag, type and count. The text there proves that the directory is Minolta's.
        if (const auto b = reader.load(B, units); b && BytesAt(win, *b + 10, "MLT0", 4)) {
            // Set by the text alone. If no 0x0040 entry follows, the size stays 0 and the SubIFD
            // is not tried.
            minolta = true;
            WalkSlots(win, *b, CountAt(win, *b, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == 0x0040) {
                    // In these files S is used as the position of the image data, not as a
                    // directory, so adding the data's length gives the end.
                    size = static_cast<std::uint64_t>(e.value) + S;
                    return false;
                }
                return true;
            });
        }
    }
    if (minolta) {
        if (Q != 0)
            if (const auto q = reader.load(Q, units);
                q && BytesAt(win, *q, "\0MRI", 4) && BytesAt(win, *q + 8, "\0PRD", 4)) {
                // Both numbers are two bytes wide and are read from the block only after its two
                // marks have been checked.
                naming.width = U16At(win, *q + 26, be);
                naming.height = U16At(win, *q + 28, be);
            }
    } else if (S != 0) {
        // Without the maker note's directory the raw image's SubIFD gives
        // the length; both picture dimensions land in the height there.
        if (const auto s = reader.load(S, units)) {
            std::uint64_t SO = 0;
            WalkSlots(win, *s, CountAt(win, *s, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kImageWidth || e.tag == kImageLength) {
                    naming.height = e.value;
                } else if (e.tag == kStripOffsets) {
                    SO = e.value;
                } else if (e.tag == kStripByteCounts) {
                    size = SO + e.value;
                    return false;
                }
                return true;
            });
        }
    }
    // The second preview is read on either path, as it does not depend on how the length was
    // found.
    if (ifd1 != 0)
        JpegOfDirectory(reader, ifd1, units, be, 0, result->region.offset2, result->region.length2);
    rawwalk::Finish(result, naming, start, size);
    return true;
}

// Follows the directory chain to the third directory for the main preview and the length, and
// takes the second preview from the maker note. Failed reads after the camera test leave fields
// unset but do not refuse the file.
bool RawFileSys::CarvePentaxPef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, 1, units, OrderMark::Header, 1);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;
    const std::uint64_t ifd1 = NextIfdAt(win, *g, be);

    Naming naming;
    std::uint64_t X = 0;
    bool dng = false;
    WalkSlots(win, *g, CountAt(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
        if (naming.note(win, e, w))
            return true;
        switch (e.tag) {
        case kImageWidth: naming.width = e.value; break;
        case kImageLength: naming.height = e.value; break;
        case kDngVersion: dng = true; return false;
        case kExifIfd: X = e.value; break;
        default: break;
        }
        return true;
    });
    if (dng || !StartsWith(naming.camera.text(), "PENTAX"))
        return false;

    // The third directory holds the large preview, which ends the file.
    std::uint64_t size = 0;
    std::uint64_t ifd2 = 0;
    if (ifd1 != 0)
        if (const auto p = reader.load(ifd1, units))
            ifd2 = NextIfdAt(win, *p, be);
    // An IFD1 that names itself as its successor is not read a second time as the third directory.
    if (ifd2 != 0 && ifd2 != ifd1) {
        if (const auto p = reader.load(ifd2, units)) {
            WalkSlots(win, *p, CountAt(win, *p, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kJpegInterchangeFormat) {
                    result->region.offset = e.value;
                } else if (e.tag == kJpegInterchangeFormatLength) {
                    result->region.length = e.value;
                    // The offset was stored by the entry before, so a preview at 12000000 with
                    // 900000 bytes gives a length of 12900000.
                    size = static_cast<std::uint64_t>(result->region.offset) + result->region.length;
                    return false;
                }
                return true;
            });
        }
    }
    std::uint64_t M = 0;
    if (X != 0)
        if (const auto x = reader.load(X, units))
            WalkSlots(win, *x, CountAt(win, *x, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kMakerNote)
                    M = e.value;
                return true;
            });
    if (M != 0) {
        if (const auto m = reader.load(M, units)) {
            // The maker note's directory starts behind a six-byte header.
            WalkSlots(win, *m + 6, CountAt(win, *m + 6, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == 0x0003) {
                    // The length has the lower tag here, so it is stored first and the offset ends
                    // the walk. The offset is used as it stands, without adding M.
                    result->region.length2 = e.value;
                } else if (e.tag == 0x0004) {
                    result->region.offset2 = e.value;
                    return false;
                }
                return true;
            });
        }
    }
    rawwalk::Finish(result, naming, start, size, true);
    return true;
}

// The preview named in the maker note serves twice: as the region and, through its end, as the
// file length. Without it the file is still accepted, with a length of 0.
bool RawFileSys::CarveEpsonErf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, 1, units);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;

    // ImageDescription takes the place of the Make in the camera text.
    Naming naming;
    std::uint64_t X = 0;
    WalkSlots(win, *g, CountAt(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
        // The Make has to be stepped over before note is called, so that it does not compete with
        // the description.
        if (e.tag == kMake)
            return true;
        if (naming.note(win, e, w, kImageDescription))
            return true;
        if (e.tag == kExifIfd)
            X = e.value;
        return true;
    });
    if (!StartsWith(naming.camera.text(), "EPSON"))
        return false;

    std::uint64_t size = 0, M = 0;
    if (X != 0)
        if (const auto x = reader.load(X, units))
            WalkSlots(win, *x, CountAt(win, *x, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == kMakerNote) {
                    M = e.value;
                    return false;
                }
                return true;
            });
    if (M != 0) {
        if (const auto m = reader.load(M, units)) {
            // Eight bytes of header come before the directory in the maker note.
            WalkSlots(win, *m + 8, CountAt(win, *m + 8, be), be, [&](const Entry& e, std::uint64_t) {
                if (e.tag == 0x0280) {
                    result->region.offset = e.value;
                    result->region.length = e.count;
                    // A preview at 9000000 with 800000 bytes ends the file at 9800000.
                    size = static_cast<std::uint64_t>(e.value) + e.count;
                    return false;
                }
                return true;
            });
        }
    }
    rawwalk::Finish(result, naming, start, size, true);
    return true;
}

// Reads the names from IFD0, then the dimensions and the strip from the first SubIFD. Only the
// camera text can refuse the file once the header has been read.
bool RawFileSys::CarveMamiyaMef(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t units = 3;
    const std::uint64_t w = units * static_cast<std::uint64_t>(sectorUnit);
    FarReader reader(drive, start, sectorUnit);
    const CarveWindow& win = reader.window();
    const std::optional<TiffStart> head = LoadIfd0(reader, units, units, OrderMark::Header, 1);
    if (!head)
        return false;
    const std::uint8_t be = head->be;
    const std::optional<std::uint64_t> g = head->ifd0;

    Naming naming;
    // Kept whole because its count decides whether the value is the offset itself or the position
    // of an array.
    Entry subIfds;
    WalkSlots(win, *g, CountAt(win, *g, be), be, [&](const Entry& e, std::uint64_t) {
        if (!naming.note(win, e, w) && e.tag == kSubIfds)
            subIfds = e;
        return true;
    });
    if (!StartsWith(naming.camera.text(), "Mamiya"))
        return false;

    // The first SubIFD: the array's first element, or the value itself when
    // the entry holds a single offset.
    std::uint64_t size = 0;
    std::uint64_t first = 0;
    if (subIfds.count == 1)
        first = subIfds.value;
    else if (subIfds.value != 0)
        if (const auto v = reader.u32At(subIfds.value, be))
            first = *v;
    if (first != 0) {
        if (const auto s = reader.load(first, units)) {
            WalkSlots(win, *s, CountAt(win, *s, be), be, [&](const Entry& e, std::uint64_t i) {
                if (e.tag == kImageWidth)
                    naming.width = U16At(win, i + 8, be);
                else if (e.tag == kImageLength)
                    naming.height = U16At(win, i + 8, be);
                else if (e.tag == kStripOffsets || e.tag == kStripByteCounts)
                    size += e.value;
                return true;
            });
        }
    }
    rawwalk::Finish(result, naming, start, size);
    return true;
}
