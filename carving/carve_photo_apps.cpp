// Photoshop documents, Paint Shop Pro images, PICT files holding a QuickTime
// JPEG and the segment caches of a photo library: each length comes from the
// format's own structure (the Photoshop sections and image data, the Paint
// Shop Pro block chain, the PICT length field, the chain of cache segments).
#include "carving/carve_photo_reader.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace {

// Photoshop documents are at most 300,000 pixels a side with at most 56
// channels; larger values are not a document, and they keep every product
// below far from 64 bits.
constexpr std::uint64_t kPsdMaxSide = 300'000;
constexpr std::uint64_t kPsdMaxChannels = 56;
// The furthest a Photoshop section may lie from the document's start.
constexpr std::uint64_t kPsdMaxOffset = 64ull << 30;
// Resource blocks walked for the name.
constexpr int kPsdMaxResources = 65536;

// Paint Shop Pro blocks are looked for within the first 20 MiB.
constexpr std::uint64_t kPspWalkBytes = 20'971'520;
constexpr int kPspMaxBlocks = 1 << 21;

// Segment caches: the furthest segment looked at.
constexpr std::uint64_t kCacheMaxBytes = limits::kMaxCarveWalkBytes;

bool isSegmentJpeg(const std::uint8_t* p)
{
    return std::memcmp(p, "\xFF\xD8\xFF\xE1\x00\xC4" "Exif", 10) == 0 ||
           std::memcmp(p, "\xFF\xD8\xFF\xE0\x00\x10" "JFIF", 10) == 0;
}

} // namespace

bool RawFileSys::CarvePsd(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    if (CarveStopRequested())
        return false;
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t W = 10 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, W) || !win.matches(0, "8BPS", 4) || !win.has(0, 30))
        return false;
    const std::uint8_t* b = win.data();
    const std::uint64_t channels = bytes::be16(b + 12);
    const std::uint64_t height = bytes::be32(b + 14);
    const std::uint64_t width = bytes::be32(b + 18);
    const std::uint64_t depth = bytes::be16(b + 22);
    const std::uint64_t g = bytes::be32(b + 26);
    if (channels > kPsdMaxChannels || height > kPsdMaxSide || width > kPsdMaxSide)
        return false;

    // Reads the window from the sector holding `offset`; the offset's index
    // in it, or kNotFound when n bytes cannot be read there.
    const auto windowAt = [&](std::uint64_t offset, std::uint32_t n) -> std::uint64_t {
        if (offset > kPsdMaxOffset)
            return CarveReader::kNotFound;
        if (!win.load(offset, W))
            return CarveReader::kNotFound;
        const std::uint64_t i = offset - win.base();
        return win.has(i, n) ? i : CarveReader::kNotFound;
    };

    // The image-resources section starts at g + 30 with its length and the
    // first resource block.
    const std::uint64_t resources = g + 30;
    std::uint64_t ri = resources;
    if (!win.has(ri, 8)) {
        ri = windowAt(resources, 8);
        if (ri == CarveReader::kNotFound)
            return false;
    }
    if (std::memcmp(win.data() + ri + 4, "8BIM", 4) != 0)
        return false;
    const std::uint64_t R = bytes::be32(win.data() + ri);

    // The layer-and-mask section, then the image data.
    const std::uint64_t h = g + 34 + R;
    std::uint64_t i = windowAt(h, 4);
    if (i == CarveReader::kNotFound)
        return false;
    const std::uint64_t M = bytes::be32(win.data() + i);
    const std::uint64_t d = h + 4 + M;
    i = windowAt(d, 2);
    if (i == CarveReader::kNotFound)
        return false;
    const std::uint16_t compression = bytes::be16(win.data() + i);

    std::uint64_t T = 0;
    if (compression == 1) {
        // One byte count per row and channel, then the compressed rows.
        const std::uint64_t counts = height * channels;
        std::uint64_t sum = 0;
        std::uint64_t next = d + 2;
        for (std::uint64_t left = counts; left > 0;) {
            if (CarveStopRequested())
                return false;
            std::uint64_t k = next >= win.base() ? next - win.base() : win.size();
            if (!win.has(k, 2)) {
                // Large windows here: a tall document has many counts.
                if (!win.load(next, limits::kMaxCarveWindowBytes) || next < win.base())
                    return false;
                k = next - win.base();
                if (!win.has(k, 2))
                    return false;
            }
            const std::uint64_t here = std::min<std::uint64_t>(left, (win.size() - k) / 2);
            const std::uint8_t* p = win.data() + k;
            for (std::uint64_t c = 0; c < here; ++c)
                sum += bytes::be16(p + 2 * c);
            left -= here;
            next += 2 * here;
        }
        T = 2 * counts + sum;
    } else if (compression == 0) {
        // Raw samples: rows of width x depth bits, whole bytes each.
        const std::uint64_t bits = depth == 1 || depth == 8 || depth == 16 || depth == 32 ? depth : 8;
        T = (width * bits + 7) / 8 * height * channels;
    } else {
        return false;
    }

    if (skip)
        *skip = 1;
    result->size = d + T + 2;

    // The name: a slices resource (1050) with an empty resource name holds
    // the slices' name as UTF-16.
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();
    std::uint64_t G = g + 34;
    std::uint64_t n = 0;
    for (int blocks = 0; blocks < kPsdMaxResources && !CarveStopRequested() && G <= kPsdMaxOffset; ++blocks) {
        // The window is read again only when it does not hold the block's
        // first bytes and its slices name.
        const bool held = G >= win.base() && win.has(G - win.base(), 37 + 2 * 128);
        if (!held && !win.load(G, W))
            break;
        const std::uint64_t j = G - win.base();
        if (!win.has(j, 6))
            break;
        if (!win.matches(j, "8BIM", 4) && !win.matches(j + 1, "8BIM", 4))
            break;
        if (win.has(j + 8, 4))
            n = bytes::be32(win.data() + j + 8);
        if (n & 1)
            n += 1;
        if (win.matches(j + 4, "\x04\x1A\x00\x00", 4)) {
            const std::uint64_t c = win.has(j + 34, 2) ? bytes::be16(win.data() + j + 34) : 0;
            QByteArray name;
            for (std::uint64_t k = 0; k < std::min<std::uint64_t>(c, 128); ++k) {
                const std::uint64_t at = j + 37 + 2 * k;
                if (!win.has(at, 1) || win.at(at) == 0)
                    break;
                name.append(static_cast<char>(win.at(at)));
            }
            hint = QString::fromLatin1(name);
            break;
        }
        // Always forward: n + 12 is at least 12.
        G += n + 12;
    }
    FinishNameHint(hint, 0, 0, start);
    return true;
}

bool RawFileSys::CarvePaintShopPro(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    // The blocks are walked through windows over the first 20 MiB of the
    // file rather than one read of all of it.
    CarveReader r(drive, start, kPspWalkBytes);
    if (!r.matches(0, "Pain", 4) || CarveStopRequested())
        return false;
    std::uint64_t e = 36;
    int blocks = 0;
    while (e + 10 < kPspWalkBytes && blocks < kPspMaxBlocks && !CarveStopRequested()) {
        const std::uint8_t* p = r.at(e, 10);
        if (!p || std::memcmp(p, "\x7E" "BK\x00", 4) != 0)
            break;
        // 64-bit: a block always moves the walk on by at least its header.
        e += static_cast<std::uint64_t>(bytes::le32(p + 6)) + 10;
        ++blocks;
    }
    if (blocks == 0)
        return false;
    result->size = e;
    if (result->region.offset == 0)
        result->region.length = static_cast<std::uint32_t>(e);
    FinishNameHint(GlobalAppInstance().scan.NameHint, 0, 0, start);
    return true;
}

bool RawFileSys::CarvePictJpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, 2 * sectorUnit))
        return false;
    if (!win.matches(139, "Vjpe", 4) || win.at(143) != 'g' || !win.has(64, 4))
        return false;
    result->size = static_cast<std::uint64_t>(bytes::be32(win.data() + 64)) + 196;
    return true;
}

bool RawFileSys::CarveIPhotoCache(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    if (CarveStopRequested())
        return false;
    const std::uint64_t u = sectorUnit;
    CarveWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, static_cast<std::uint32_t>(25 * u)))
        return false;
    std::uint64_t first = 0;
    if (win.matches(0, "iPhotoSegmentCache", 18))
        first = 8 * u;
    else if (win.matches(0, "\x00\x00\x20\x00\x00\x00", 6))
        first = 8 * u + 4;
    else
        return false;
    if (!win.has(first, 10) || !isSegmentJpeg(win.data() + first))
        return false;

    std::uint64_t n = 1;
    std::uint64_t pos = first + 16 * u;
    std::uint32_t units = 2;
    while (!CarveStopRequested() && pos <= kCacheMaxBytes) {
        std::uint64_t i = pos >= win.base() ? pos - win.base() : win.size();
        if (!win.has(i, 10)) {
            if (!win.load(pos, static_cast<std::uint32_t>(units * u)))
                break;
            units = 18;
            i = pos - win.base();
            if (!win.has(i, 10))
                break;
        }
        if (!isSegmentJpeg(win.data() + i))
            break;
        n += 1;
        pos += 16 * u;
    }
    if (n < 2)
        return false;
    result->size = 8 * u + 16 * u * n;
    return true;
}
