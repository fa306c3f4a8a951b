// PNG, GIF and BMP: each length comes from the format's own structure (the
// PNG chunk sequence, the GIF block sequence, the BMP header fields).
#include "carving/carve_date.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/limits.h"

#include <cstring>

namespace {

constexpr std::uint64_t kPngIdatSearchSteps = 10 * 1024 * 1024;
constexpr std::uint64_t kBmpMaxBytes = 52'428'800;   // 50 MiB

bool isChunkType(const std::uint8_t* t)
{
    for (int i = 0; i < 4; ++i)
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            return false;
    return true;
}

// Takes the Source and CreationTime texts of a tEXt chunk whose type is at
// index i of the window and whose data is L bytes long.
void takePngText(const CarveWindow& win, std::uint64_t i, std::uint64_t L, QByteArray& source, QByteArray& creation)
{
    const auto take = [&](std::uint64_t from, std::uint64_t keyLen, QByteArray& out) {
        if (L <= keyLen)
            return;
        const std::uint64_t n = L - keyLen;
        out = win.has(from, n) ? QByteArray(reinterpret_cast<const char*>(win.data() + from), static_cast<qsizetype>(n))
                               : QByteArray();
    };
    if (!win.has(i, 18))
        return;
    if (std::memcmp(win.data() + i + 4, "Source\0", 7) == 0)
        take(i + 11, 7, source);
    else if (std::memcmp(win.data() + i + 4, "CreationTime\0", 13) == 0)
        take(i + 17, 13, creation);
}

// Walks the chunks from file offset q (the length field of the chunk after
// the last IDAT) and returns the file's end: just after IEND, or after the
// last well-formed chunk. When the first one is no chunk, q + 12 (as if an
// IEND stood there).
std::uint64_t walkTrailingChunks(CarveWindow& win, std::uint64_t q, std::uint32_t w2, QByteArray& source,
                                 QByteArray& creation)
{
    constexpr int kMaxTrailingChunks = 4096;
    constexpr std::uint64_t kMaxTrailingChunkBytes = 16 * 1024 * 1024;
    const std::uint64_t assumedEnd = q + 12;
    std::uint64_t end = assumedEnd;
    for (int n = 0; n < kMaxTrailingChunks && !CarveStopRequested() && q <= limits::kMaxCarveWalkBytes; ++n) {
        if (!win.load(q, w2))
            break;
        const std::uint64_t i = q - win.base();
        if (!win.has(i, 12) || !isChunkType(win.data() + i + 4))
            break;
        const std::uint64_t len = bytes::be32(win.data() + i);
        if (len > kMaxTrailingChunkBytes)
            break;
        if (win.matches(i + 4, "IEND", 4))
            return q + 12 + len;
        if (win.matches(i + 4, "tEXt", 4))
            takePngText(win, i + 4, len, source, creation);
        q += 12 + len;
        end = q;
    }
    return end;
}

} // namespace

bool RawFileSys::CarvePng(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t w2 = 2 * sectorUnit;
    CarveWindow win(drive, start);
    if (!win.load(0, w2) || !win.matches(0, "\x89PNG", 4))
        return false;

    std::uint64_t P = 0;
    std::uint64_t k = 0;
    bool idatSeen = false;
    std::uint64_t L = 0;
    std::uint32_t width = 0, height = 0;
    QByteArray source, creation;
    bool accepted = false;
    while (!CarveStopRequested()) {
        if (!idatSeen && k > kPngIdatSearchSteps)
            return false;
        if (P > limits::kMaxCarveWalkBytes)
            return false;
        std::uint64_t i = P - win.base();
        if (!win.has(i, 4)) {
            if (!win.load(P, w2))
                return false;
            i = P - win.base();
            if (!win.has(i, 4))
                return false;
        }
        const std::uint8_t* b = win.data();
        if (std::memcmp(b + i, "IHDR", 4) == 0) {
            if (win.has(i + 4, 4))
                width = bytes::be32(b + i + 4);
            if (win.has(i + 8, 4))
                height = bytes::be32(b + i + 8);
        } else if (std::memcmp(b + i, "tEXt", 4) == 0) {
            if (i >= 4)
                L = bytes::be32(b + i - 4);
            if (i + 17 < win.size())
                takePngText(win, i, L, source, creation);
        } else if (std::memcmp(b + i, "IDAT", 4) == 0) {
            idatSeen = true;
            k = 0;
            if (i >= 4)
                P += bytes::be32(b + i - 4);
            // P is now four bytes before the end of the chunk's data.
            if (P > limits::kMaxCarveWalkBytes || !win.load(P, w2))
                return false;
            i = P - win.base();
            if (!win.has(i, 21))
                return false;
            if (win.matches(i + 12, "IEND\xAE\x42\x60\x82", 8)) {
                P += 20;
                accepted = true;
                break;
            }
            if (!win.matches(i + 12, "IDAT", 4)) {
                // Ancillary chunks after the picture data (text, time ...)
                // are walked by their lengths up to IEND; when the chunk
                // after the last IDAT is no chunk at all, the file is taken
                // to end with a 12-byte IEND there.
                P = walkTrailingChunks(win, P + 8, w2, source, creation);
                accepted = true;
                break;
            }
        }
        ++k;
        ++P;
    }
    if (!accepted)
        return false;

    result->size = P;
    result->region.length = static_cast<std::uint32_t>(P);
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();
    if (!creation.isEmpty())
        result->date = CarvedDateFromText(creation);
    if (!source.isEmpty()) {
        const qsizetype nul = source.indexOf('\0');
        hint.append(QString::fromLatin1(nul >= 0 ? source.left(nul) : source));
    }
    FinishNameHint(hint, width, height, start);
    return true;
}

bool RawFileSys::CarveGif(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    const std::uint32_t W = 3 * sectorUnit;
    CarveWindow win(drive, start);
    // W (three units) bounds the passes and is the room the walk needs
    // ahead of its position; the window itself is read in larger pieces so
    // that a file's sub-blocks do not each cost a read.
    constexpr std::uint32_t kGifWindow = 64 * 1024;
    if (!win.load(0, kGifWindow) || !(win.matches(0, "GIF87a", 6) || win.matches(0, "GIF89a", 6)))
        return false;
    const std::uint16_t width = bytes::le16(win.data() + 6);
    const std::uint16_t height = bytes::le16(win.data() + 8);
    const std::uint8_t packed = win.at(10);
    // From here on the file is accepted with the offset the walk reaches.

    std::uint64_t m = 13;
    if (packed & 0x80)
        m += 3ull << ((packed & 7) + 1);
    // Makes sure the window holds m with W bytes of room after it (or the
    // end of the source); false when nothing can be read there.
    const auto seek = [&](std::uint64_t offset) {
        if (offset > limits::kMaxCarveWalkBytes)
            return false;
        if (offset >= win.base() && offset - win.base() < win.size() &&
            (offset - win.base() + W <= win.size() || !win.complete()))
            return true;
        return win.load(offset, kGifWindow);
    };
    bool ok = seek(m);
    std::uint64_t pos = m - win.base();
    const auto at = [&](std::uint64_t i) { return win.at(i); };
    // Reloads at m when fewer than W bytes remain at pos.
    const auto sync = [&] {
        if (pos + W > win.size()) {
            ok = seek(m);
            pos = m - win.base();
        }
    };

    for (std::uint64_t pass = 0; ok && pass <= W; ++pass) {
        if (CarveStopRequested() || pos + 2 >= win.size())
            break;
        const std::uint8_t b0 = at(pos), b1 = at(pos + 1), b2 = at(pos + 2);
        if (b0 == 0x21 && (b1 == 0xFF || b1 == 0x01 || b1 == 0xFE)) {
            const std::uint64_t off = static_cast<std::uint64_t>(b2) + 3;
            std::uint64_t t = pos + off < win.size() ? at(pos + off) : 0;
            if (t != 0)
                t += 1;
            pos += off + t;
            m += off + t;
            sync();
            if (!ok)
                break;
            if (at(pos + 1) == 0x3B) {
                // The trailer follows: stay at the terminator.
            } else if (at(pos) == 0) {
                pos += 1;
                m += 1;
            } else {
                while (ok && at(pos) != 0 && !CarveStopRequested()) {
                    m += static_cast<std::uint64_t>(at(pos)) + 1;
                    ok = seek(m);
                    pos = m - win.base();
                }
                if (!ok)
                    break;
                if (at(pos + 1) != 0x3B) {
                    pos += 1;
                    m += 1;
                }
            }
            sync();
        } else if (b0 == 0x21 && b1 == 0xF9) {
            pos += 8;
            m += 8;
            sync();
        } else if (b0 == 0x2C && ((pos > 0 && at(pos - 1) == 0) || b1 == 0)) {
            pos += 9;
            const std::uint8_t packed2 = at(pos);
            m += 11;
            if (packed2 & 0x80)
                m += 3ull << ((packed2 & 7) + 1);
            while (ok && pos + 3 < win.size() && !CarveStopRequested()) {
                const std::uint8_t c0 = at(pos), c1 = at(pos + 1), c2 = at(pos + 2);
                const bool before0 = pos > 0 && at(pos - 1) == 0;
                if ((c0 == 0x21 && (c1 == 0x01 || c1 == 0xFF || c1 == 0xFE)) ||
                    (c0 == 0 && (c1 == 0x3B || c1 == 0x3C) && c2 == 0) || (c0 == 0x2C && (before0 || c1 == 0)) ||
                    (c0 == 0x21 && c1 == 0xF9 && before0))
                    break;
                ok = seek(m);
                if (!ok)
                    break;
                pos = m - win.base();
                const std::uint8_t size = at(pos);
                if (size == 0) {
                    if (at(pos + 1) != 0x3B) {
                        pos += 1;
                        m += 1;
                    }
                    break;
                }
                m += static_cast<std::uint64_t>(size) + 1;
                pos += static_cast<std::uint64_t>(size) + 1;
            }
            sync();
        } else if (b0 == 0 && b1 == 0x3B) {
            // The last block terminator and the trailer end the file.
            m += 2;
            break;
        } else if (b0 == 0 && b1 == 0x3C && b2 == 0) {
            m += 3;
            break;
        } else {
            break;
        }
    }

    result->size = m;
    result->region = PreviewRegion{0, static_cast<std::uint32_t>(m), 0, 0};
    QString& hint = GlobalAppInstance().scan.NameHint;
    hint.clear();
    FinishNameHint(hint, width, height, start);
    return true;
}

bool RawFileSys::CarveBmp(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    CarveWindow win(drive, start);
    if (!win.load(0, sectorUnit) || !win.complete() || win.size() < 54)
        return false;
    const std::uint8_t* b = win.data();
    if (bytes::le32(b + 6) != 0)
        return false;
    const std::uint64_t fileSize = bytes::le32(b + 2);
    const std::uint64_t pixelOffset = bytes::le32(b + 10);
    const std::uint32_t H = bytes::le32(b + 14);
    const std::uint64_t S = bytes::le32(b + 34);
    std::uint64_t w = 0, h = 0, e = 0;
    // Sizes in 64 bits; a top-down picture (negative height) counts its rows
    // by the height's magnitude.
    const auto rows = [](std::uint32_t v) -> std::uint64_t {
        const auto s = static_cast<std::int32_t>(v);
        return s < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(s)) : static_cast<std::uint64_t>(s);
    };
    if (H == 12) {
        w = bytes::le16(b + 18);
        h = bytes::le16(b + 20);
        const std::uint64_t bits = bytes::le16(b + 24);
        e = pixelOffset + (h * bits * w) / 8;
        if (e < fileSize)
            e = fileSize;
    } else if (S != 0) {
        w = bytes::le32(b + 18);
        h = bytes::le32(b + 22);
        e = pixelOffset + S;
    } else {
        w = bytes::le32(b + 18);
        std::uint64_t bits = 0;
        if (H < 40) {
            h = bytes::le32(b + 20);
            bits = bytes::le16(b + 24);
        } else {
            h = bytes::le32(b + 22);
            bits = bytes::le16(b + 28);
        }
        const std::uint64_t wAbs = rows(static_cast<std::uint32_t>(w));
        const std::uint64_t hAbs = rows(static_cast<std::uint32_t>(h));
        e = pixelOffset + (bits * wAbs * hAbs) / 8;
        if (e < fileSize)
            e = fileSize;
    }
    if (e > kBmpMaxBytes) {
        result->size = 0;
        result->region = PreviewRegion{};
        return false;
    }
    result->size = e;
    result->region = PreviewRegion{0, static_cast<std::uint32_t>(e), 0, 0};
    QString& hint = GlobalAppInstance().scan.NameHint;
    FinishNameHint(hint, w, h, start);
    return true;
}
