// Plain TIFF images: the first directory decides whether the file belongs to
// a raw routine instead, the directory chain and the strip (or tile) arrays
// give the length, DocumentName, Model and DateTime the name and date, and
// an embedded JPEG found in the last entry's data the preview.
#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "carving/tiff_walk.h"
#include "core/global_app.h"

#include <algorithm>

namespace {

bool isPreviewJpegMarker(std::uint8_t m)
{
    return m == 0xE0 || m == 0xFE || m == 0xE2 || m == 0xEC || m == 0xED || m == 0xEE;
}

// A classic TIFF addresses its data with 32-bit offsets: a length beyond
// that comes from a damaged directory, not from a file.
constexpr std::uint64_t kMaxClassicTiffBytes = 0xFFFFFFFFull;

} // namespace

bool RawFileSys::CarveTiff(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    using namespace tiff;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint64_t u = sectorUnit;
    const std::uint32_t units = 2;
    const std::uint64_t w = units * u;
    FarReader dir(drive, start, sectorUnit);

    if (!dir.load(0, units) || !dir.window().has(0, 8))
        return false;
    const std::optional<std::uint8_t> order = HeaderByteOrder(dir.window().data());
    if (!order)
        return false;
    const std::uint8_t be = *order;
    const std::uint64_t F = U32At(dir.window(), 4, be);
    std::optional<std::uint64_t> at = dir.load(F, units);
    if (!at)
        return false;
    const CarveWindow& win = dir.window();
    std::uint64_t wl = win.size();
    std::uint64_t g = *at;
    std::uint64_t dirOffset = F;
    std::uint64_t n = g + 2 < wl ? U16At(win, g, be) : 0;
    std::uint64_t E = g + 12 * n;

    // Files whose first directory names SubIFDs or a DNG version belong to
    // the raw routines (an IPTC block after such a tag takes the file back).
    // The slots looked at reach g bytes beyond the directory's last entry.
    std::uint64_t X = 0;
    if (!CarveStopRequested()) {
        bool rawFile = false;
        for (std::uint64_t p = g + 2; p <= 2 * g + 12 * n && p + 2 <= wl; p += 12) {
            if (TagAt(win, p, kSubIfds, be) || TagAt(win, p, kDngVersion, be))
                rawFile = true;
            else if (TagAt(win, p, kIptcNaa, be))
                rawFile = false;
            else if (TagAt(win, p, kExifIfd, be) && p + 12 < wl)
                X = U32At(win, p + 8, be);
        }
        if (rawFile)
            return false;
    }
    if (CarveStopRequested())
        return false;

    std::uint64_t size = 0;
    std::uint16_t width = 0, height = 0;
    bool widthSeen = false, heightSeen = false, nameSeen = false, dateSeen = false, modelSeen = false;
    std::optional<QByteArray> dateText, modelText;
    Entry so, sbc;
    std::uint64_t last = 0;
    QString& hint = GlobalAppInstance().scan.NameHint;
    DirectoryChain chain;
    chain.enter(F);

    // Where the walk goes when it ends: the strip fix-up, or straight to the
    // name and date.
    bool fixUp = true;
    FarReader textReader(drive, start, sectorUnit);
    FarReader jpegReader(drive, start, sectorUnit);

    // A text entry's data: read at its value offset and taken when shorter
    // than the window and wholly inside it (one byte short of its end).
    const auto textAt = [&](std::uint64_t i, const Entry& e, bool* readFailed) -> std::optional<QByteArray> {
        const std::uint16_t type = i + 4 < wl ? e.type : 0;
        const std::uint32_t count = i + 8 < wl ? e.count : 0;
        const std::uint64_t L = static_cast<std::uint64_t>(count) * TypeSize(type);
        const std::uint64_t V = i + 12 < wl ? e.value : 0;
        const std::optional<std::uint64_t> pos = textReader.load(V, units);
        if (!pos) {
            *readFailed = true;
            return std::nullopt;
        }
        const CarveWindow& t = textReader.window();
        if (L < w && *pos < t.size() && L < t.size() - *pos)
            return CaptureText(t, *pos, L, w);
        return std::nullopt;
    };
    // The strip counts end the walk; a DateTime further on in the same
    // directory (where sorted tags put it) still gives the date.
    const auto dateAfter = [&](std::uint64_t i) {
        for (std::uint64_t k = i + 12; !dateSeen && k < g + 2 + 12 * n && k + 2 < wl; k += 12) {
            if (CarveStopRequested())
                return;
            if (!TagAt(win, k, kDateTime, be))
                continue;
            dateSeen = true;
            bool readFailed = false;
            dateText = textAt(k, EntryAt(win, k, be), &readFailed);
        }
    };

    // The walk runs to the end of the window, not to the end of the
    // directory.
    std::uint64_t i = g + 2;
    for (; i + 2 < wl; i += 12) {
        const Entry e = EntryAt(win, i, be);
        const std::uint16_t tag = e.tag;
        if (tag == kImageWidth && !widthSeen) {
            widthSeen = true;
            if (i + 10 < wl)
                width = U16At(win, i + 8, be);
        } else if (tag == kImageLength && !heightSeen) {
            heightSeen = true;
            if (i + 10 < wl)
                height = U16At(win, i + 8, be);
        } else if ((tag == kDocumentName && !nameSeen) || (tag == kDateTime && !dateSeen) ||
                   (tag == kModel && !modelSeen)) {
            (tag == kDocumentName ? nameSeen : tag == kDateTime ? dateSeen : modelSeen) = true;
            bool readFailed = false;
            const std::optional<QByteArray> text = textAt(i, e, &readFailed);
            if (readFailed) {
                fixUp = false;
                break;
            }
            if (text) {
                if (tag == kDocumentName) {
                    const QByteArray name = TextUpToNul(*text);
                    if (name.startsWith("NEW")) {
                        hint = QString::fromLatin1(name);
                        hint.remove(QStringLiteral(".tiff"), Qt::CaseSensitive);
                    }
                } else if (tag == kDateTime) {
                    dateText = text;
                } else {
                    modelText = text;
                }
            }
        } else if (tag == kStripOffsets || tag == kTileOffsets) {
            so = e;
        } else if (tag == kStripByteCounts || tag == kTileByteCounts) {
            // The end of the strip (or tile) arrays: the directory's end
            // decides the length.
            sbc = e;
            const std::uint64_t SBC = sbc.value;
            const std::uint64_t SO = so.value;
            if (E >= 2 && E + 2 < wl)
                last = U32At(win, E - 2, be);
            if (E + 6 >= wl) {
                dateAfter(i);
                fixUp = false;
                break;
            }
            const std::uint64_t N = U32At(win, E + 2, be);
            // The last entry's data length: its count at E - 6, its type at
            // E - 8.
            const auto lastLength = [&] {
                const std::uint64_t count = E >= 6 ? U32At(win, E - 6, be) : 0;
                const std::uint16_t type = E >= 8 ? U16At(win, E - 8, be) : 0;
                return count * TypeSize(type);
            };
            if (N != 0 && N >= F) {
                // Every directory of the chain is walked once.
                if (!chain.enter(N))
                    break;
                at = dir.load(N, units);
                if (!at) {
                    fixUp = false;
                    break;
                }
                wl = win.size();
                g = *at;
                dirOffset = N;
                n = g + 2 < wl ? U16At(win, g, be) : 0;
                E = g + 12 * n;
                // The next slot is the new directory's first entry.
                i = g + 2 - 12;
                continue;
            }
            dateAfter(i);
            if (N != 0) {
                size = last + lastLength();
                break;
            }
            if (last > SBC && last > SO && last > F) {
                // The directory's data follows it: the file ends where the
                // furthest of its entries' data ends (writers do not store
                // that data in tag order, so the last entry's may end
                // sooner).
                size = last + lastLength();
                // An entry claiming more data than a TIFF can address is
                // damaged and says nothing about the end.
                for (std::uint64_t k = 0; k < n && win.has(g + 2 + 12 * k, 12); ++k) {
                    const Entry d = EntryAt(win, g + 2 + 12 * k, be);
                    const std::uint64_t end = d.value + d.byteLength();
                    if (d.byteLength() > 4 && end <= kMaxClassicTiffBytes)
                        size = std::max(size, end);
                }
                if (X > size)
                    size = X + 4;
                // An embedded JPEG in the last entry's data is the preview.
                const std::uint64_t j0 = last % u;
                const std::uint64_t need = j0 + lastLength();
                const std::uint64_t bufUnits = std::max<std::uint64_t>(1, (need + u - 1) / u);
                const std::optional<std::uint64_t> jp =
                    jpegReader.load(last, static_cast<std::uint32_t>(std::min<std::uint64_t>(bufUnits, UINT32_MAX / u)));
                if (!jp) {
                    fixUp = false;
                    break;
                }
                const CarveWindow& b = jpegReader.window();
                const std::uint8_t* d = b.data();
                // The buffer of bufUnits units would start j0 bytes before
                // `last`; the window starts *jp bytes before it.
                const std::uint64_t bl = std::min<std::uint64_t>(b.size(), *jp + (bufUnits * u - j0));
                std::uint64_t counter = 0;
                for (std::uint64_t j = *jp; j + 4 < bl; ++j) {
                    if (CarveStopRequested())
                        break;
                    if (d[j] == 0xFF && d[j + 1] == 0xD9) {
                        if (result->region.offset != 0)
                            result->region.length = static_cast<std::uint32_t>(counter + 2);
                        break;
                    }
                    if (d[j] == 0xFF && d[j + 1] == 0xD8 && d[j + 2] == 0xFF && isPreviewJpegMarker(d[j + 3]) &&
                        b.base() + j <= UINT32_MAX)
                        result->region.offset = static_cast<std::uint32_t>(b.base() + j);
                    if (result->region.offset != 0)
                        ++counter;
                }
                break;
            }
            const std::uint64_t gUnit = dirOffset % u;
            if (SBC < F && SO < F)
                size = F + gUnit + 12 * n + 8;
            else if (SO == 8)
                size = SBC + gUnit + 12 * n + 8;
            else
                size = SBC + SO;
            break;
        }
        if (CarveStopRequested())
            break;
    }

    // Strip fix-up: the last strip's end when it lies beyond the length
    // found so far. Each array's last element is read by its own type.
    if (fixUp && so.count > 1 && sbc.count > 1) {
        FarReader arrays(drive, start, sectorUnit);
        const std::optional<std::uint32_t> lastOffset = arrays.lastElement(so);
        const std::optional<std::uint32_t> lastCount = lastOffset ? arrays.lastElement(sbc) : std::nullopt;
        if (lastOffset && lastCount) {
            const std::uint64_t end = static_cast<std::uint64_t>(*lastOffset) + *lastCount;
            if (end > size)
                size = end;
        }
    }

    if (dateText)
        result->date = CarvedDateFromText(*dateText);
    if (modelText)
        AppendToHint(hint, TextUpToNul(*modelText));
    FinishNameHint(hint, width, height, start);

    if (size > kMaxClassicTiffBytes)
        size = 0;
    result->size = size;
    ApplyPreviewFallback(result);
    return size != 0;
}
