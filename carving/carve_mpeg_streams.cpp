// Packet-chain video: MPEG program and elementary streams, DVD video
// objects, transport streams with 192-byte time-coded packets and MXF files.
// Each walk follows the packets from the file's start until the chain
// breaks; the end of the last packet is the file's length.
#include "carving/carve_media.h"
#include "carving/raw_file_sys.h"
#include "core/byte_order.h"
#include "core/global_app.h"

#include <cstring>
#include <optional>

namespace {

// Furthest a walk of one stream goes. Camera and broadcast recordings pass
// 4 GiB, so the bound lies well above that; every walk also moves forward
// at each step and polls the stop flag.
constexpr std::uint64_t kMaxStreamBytes = 64ull << 30;

// The nominal read window of a program stream: a whole ordinary recording
// lies in one window (the bytes are read only as the walk reaches them).
constexpr std::uint64_t kProgramWindow = 20ull * 1024 * 1024;

constexpr std::uint32_t kPackStart = 0x000001BA;
constexpr std::uint32_t kSystemHeader = 0x000001BB;
constexpr std::uint32_t kProgramEnd = 0x000001B9;
constexpr std::uint32_t kSequenceHeader = 0x000001B3;
constexpr std::uint32_t kSequenceEnd = 0x000001B7;
constexpr std::uint32_t kGroupOfPictures = 0x000001B8;
constexpr std::uint32_t kUserData = 0x000001B2;
constexpr std::uint32_t kVideoPacket = 0x000001E0;
constexpr std::uint32_t kAudioPacket = 0x000001C0;

bool isStartCode(std::uint32_t word)
{
    return (word >> 8) == 1;
}

std::uint32_t be16At(media::LazyWindow& win, std::uint64_t i)
{
    const std::uint8_t* p = win.span(i, 2);
    return p ? bytes::be16(p) : 0;
}

// The system clock reference of the pack header at index i: MPEG-1 ('0010'
// marker) and MPEG-2 ('01' marker) layouts, the 33-bit base in 90 kHz
// ticks; nothing when the marker bits do not fit.
std::optional<std::uint64_t> packClock(media::LazyWindow& win, std::uint64_t i)
{
    const std::uint8_t* p = win.span(i + 4, 5);
    if (!p)
        return std::nullopt;
    const auto b = [p](int k) { return static_cast<std::uint64_t>(p[k]); };
    if ((p[0] & 0xF1) == 0x21 && (p[2] & 1) && (p[4] & 1))
        return ((b(0) >> 1 & 7) << 30) | (b(1) << 22) | ((b(2) >> 1) << 15) | (b(3) << 7) | (b(4) >> 1);
    if ((p[0] & 0xC4) == 0x44 && (p[2] & 4) && (p[4] & 4))
        return ((b(0) >> 3 & 7) << 30) | ((b(0) & 3) << 28) | (b(1) << 20) | ((b(2) >> 3) << 15) | ((b(2) & 3) << 13) |
               (b(3) << 5) | (b(4) >> 3);
    return std::nullopt;
}

// The clocks of a program stream's packs rise through one recording. A
// pack at a sector start whose clock lies below the last pack's starts the
// next recording, written right behind this one (an encoder's streams fill
// whole sectors, so no gap shows where one ends).
class PackClocks {
public:
    // Whether the pack at index i (file offset `offset`) starts another
    // stream; otherwise its clock becomes the last one.
    bool startsAnother(media::LazyWindow& win, std::uint64_t i, std::uint64_t offset)
    {
        const std::optional<std::uint64_t> clock = packClock(win, i);
        if (clock && m_last && *clock < *m_last && offset % 512 == 0)
            return true;
        if (clock)
            m_last = clock;
        return false;
    }

private:
    std::optional<std::uint64_t> m_last;
};

// The first index >= from (and < limit) where `code` stands as a big-endian
// word, or UINT64_MAX. Reads the window in chunks.
std::uint64_t findWord(media::LazyWindow& win, std::uint64_t from, std::uint64_t limit, std::uint32_t code)
{
    std::uint8_t pattern[4];
    pattern[0] = static_cast<std::uint8_t>(code >> 24);
    pattern[1] = static_cast<std::uint8_t>(code >> 16);
    pattern[2] = static_cast<std::uint8_t>(code >> 8);
    pattern[3] = static_cast<std::uint8_t>(code);
    constexpr std::uint64_t kChunk = 60 * 1024;
    std::uint64_t i = from;
    while (i < limit && limit - i >= 4 && !CarveStopRequested()) {
        const std::uint64_t n = std::min<std::uint64_t>(kChunk, limit - i);
        const std::uint8_t* p = win.span(i, n);
        if (!p) {
            // Near the end of what can be read: word by word.
            for (; limit - i >= 4 && win.has(i, 4); ++i) {
                if (win.be32(i) == code)
                    return i;
            }
            return UINT64_MAX;
        }
        const void* hit = memmem(p, static_cast<std::size_t>(n), pattern, 4);
        if (hit)
            return i + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - p);
        i += n - 3;
    }
    return UINT64_MAX;
}

// A program stream from its first pack header: the length, 0 when the walk
// does not show a stream. `skip` is set when the walk trusts it.
std::uint64_t walkProgramStream(media::LazyWindow& win, SkipCoveredClusters* skip)
{
    std::uint64_t pos = 0;   // file offset
    std::uint64_t r = 0;     // its index in the window
    bool systemSeen = false;
    bool accepted = false;
    PackClocks clocks;
    while (pos <= kMaxStreamBytes) {
        if (r + 24 > kProgramWindow - 1) {
            if (!win.load(pos, kProgramWindow))
                break;
            r = pos - win.base();
        }
        const std::uint32_t word = win.be32(r);
        std::uint64_t advance = 0;
        bool lastStep = false;
        bool packetStep = false;
        if (word == kPackStart) {
            if (clocks.startsAnother(win, r, pos))
                break;
            advance = 12;
        } else if (win.be32(r + 20) == kPackStart) {
            if (clocks.startsAnother(win, r + 20, pos + 20))
                break;
            advance = 32;
        } else if (word == kSystemHeader) {
            advance = 6 + static_cast<std::uint64_t>(be16At(win, r + 4));
            systemSeen = true;
        } else if (word == kProgramEnd) {
            if (r + 28 > kProgramWindow - 1) {
                pos += 4;
                break;
            }
            if (win.be32(r + 4) != kPackStart && win.be32(r + 24) != kPackStart) {
                if (skip)
                    *skip = 1;
                return pos + 4;
            }
            advance = 4;
        } else if (isStartCode(word)) {
            packetStep = true;
            const std::uint64_t length = be16At(win, r + 4);
            const std::uint64_t next = r + 6 + length;
            const std::uint32_t atNext = win.be32(next);
            const std::uint32_t afterNext = win.be32(next + 20);
            if (atNext == 0 && afterNext == 0) {
                advance = 6 + length;
                lastStep = true;
            } else if (!isStartCode(atNext) && !isStartCode(afterNext)) {
                // The declared length does not lead to the next packet:
                // look inside the packet for the packs and packets it hides.
                std::uint64_t i = r + 6;
                std::uint64_t resume = next;
                const std::uint64_t bound = next + 4;
                while (i < bound) {
                    const std::uint32_t w = win.be32(i);
                    if (w == kPackStart) {
                        i += 12;
                        resume = i;
                    } else if (w == kSystemHeader) {
                        i += 6 + static_cast<std::uint64_t>(be16At(win, i + 4));
                        systemSeen = true;
                        resume = i;
                    } else if (w == kVideoPacket || w == kAudioPacket) {
                        i += 6 + static_cast<std::uint64_t>(be16At(win, i + 4));
                        resume = i;
                        break;
                    } else {
                        ++i;
                    }
                }
                advance = resume - r;
            } else {
                advance = 6 + length;
            }
        } else {
            if (!isStartCode(win.be32(r + 20)))
                break;
            packetStep = true;
            advance = 26 + static_cast<std::uint64_t>(be16At(win, r + 24));
        }
        if (packetStep && systemSeen) {
            accepted = true;
            if (skip)
                *skip = 1;
        }
        pos += advance;
        r += advance;
        if (lastStep || CarveStopRequested())
            break;
    }
    return accepted ? pos : 0;
}

// An MPEG video elementary stream: the end of the last sequence end code
// of the window, following sequences that start right after an end code.
std::uint64_t walkElementaryStream(media::LazyWindow& win)
{
    if (win.be32(12) != kGroupOfPictures && win.be32(12) != kUserData && win.be32(76) != kUserData)
        return UINT64_MAX;
    std::uint64_t size = 0;
    std::uint64_t from = 0;
    while (from < win.size()) {
        const std::uint64_t at = findWord(win, from, win.size(), kSequenceEnd);
        if (at == UINT64_MAX)
            break;
        size = at + 4;
        if (win.be32(at + 4) != kSequenceHeader)
            break;
        from = at + 8;
    }
    return size;
}

// The BER-coded length of the KLV packet at index off as the packet's total
// length (key, length field and value); 0 when the length cannot be read
// or is not a definite BER length. Every form is taken, the short one and
// the long ones of one to eight bytes: writers use the short form and
// two-byte lengths for metadata sets and the partition packs.
std::uint64_t klvPacketLength(media::LazyWindow& win, std::uint64_t off)
{
    if (!win.has(off + 16, 1))
        return 0;
    const std::uint8_t first = win.at(off + 16);
    if (first < 0x80)
        return 17 + static_cast<std::uint64_t>(first);
    const std::uint64_t width = first & 0x7F;
    if (width == 0 || width > 8)
        return 0;
    const std::uint8_t* p = win.span(off + 17, width);
    if (!p)
        return 0;
    std::uint64_t value = 0;
    for (std::uint64_t k = 0; k < width; ++k)
        value = (value << 8) | p[k];
    if (value > kMaxStreamBytes)
        return 0;
    return 17 + width + value;
}

bool isKlvKey(media::LazyWindow& win, std::uint64_t off)
{
    return win.matches(off, "\x06\x0E\x2B\x34", 4) || win.matches(off, "\x80\x53\x08\x00", 4) ||
           win.matches(off, "\x96\x13\xB3\x8A", 4);
}

} // namespace

bool RawFileSys::CarveMpeg(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                           SkipCoveredClusters* skip)
{
    media::LazyWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, kProgramWindow))
        return false;
    const std::uint32_t first = win.be32(0);
    if (first == kPackStart) {
        if (CarveStopRequested())
            return false;
        const std::uint64_t size = walkProgramStream(win, skip);
        if (size == 0)
            return false;
        result->size = size;
        return true;
    }
    if (first == kSequenceHeader) {
        const std::uint64_t size = walkElementaryStream(win);
        if (size == UINT64_MAX)
            return false;
        result->size = size;
        return true;
    }
    return false;
}

bool RawFileSys::CarveVob(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    media::LazyWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, kMaxStreamBytes) || win.be32(0) != kPackStart || CarveStopRequested())
        return false;
    // MPEG-2 pack headers are taken as 14 bytes (their stuffing is not read).
    std::uint64_t pos = 14;
    bool walked = false;
    PackClocks clocks;
    clocks.startsAnother(win, 0, 0);
    while (pos <= kMaxStreamBytes) {
        const std::uint32_t word = win.be32(pos);
        if (word == kPackStart) {
            if (clocks.startsAnother(win, pos, pos))
                break;
            pos += 14;
        } else if (word == kProgramEnd) {
            // The end code carries no length: the stream ends after it.
            pos += 4;
            walked = true;
            break;
        } else if (isStartCode(word)) {
            pos += 6 + static_cast<std::uint64_t>(be16At(win, pos + 4));
            walked = true;
        } else {
            break;
        }
        if (CarveStopRequested())
            break;
    }
    if (!walked)
        return false;
    result->size = pos;
    if (skip)
        *skip = 1;
    return true;
}

bool RawFileSys::CarveMts(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    const std::uint64_t start = CarveStartSector(sectorLow, sectorHigh);
    media::LazyWindow win(drive, start);
    if (!win.load(0, kMaxStreamBytes) || win.at(4) != 0x47 || win.at(5) != 0x40 ||
        !(win.matches(215, "HDMV", 4) || win.matches(215, "HDPR", 4)))
        return false;
    constexpr std::uint64_t kPacket = 192;
    // e: offset of the current packet's sync byte, 4 bytes into the packet
    // after its arrival time stamp.
    std::uint64_t e = 4;
    std::uint64_t size = 0;
    for (;;) {
        // A packet counts when all of it can be read and its sync byte is
        // there.
        if (CarveStopRequested() || e > kMaxStreamBytes || !win.has(e - 4, kPacket) || win.at(e) != 'G') {
            size = e - 4;
            break;
        }
        const std::uint32_t stamp = win.be32(e - 4);
        // The next packet's time stamp: a stream whose clock drops back
        // ends after this packet.
        if (!win.has(e + kPacket - 4, 4) || win.be32(e + kPacket - 4) < stamp) {
            size = e + kPacket - 4;
            break;
        }
        e += kPacket;
    }
    if (size == 0)
        return false;
    media::AppendStartSector(GlobalAppInstance().scan.NameHint, start);
    result->size = size;
    if (skip)
        *skip = 1;
    return true;
}

bool RawFileSys::CarveMxf(CarveResult* result, DriveId drive, std::uint32_t sectorLow, std::uint32_t sectorHigh,
                          SkipCoveredClusters* skip)
{
    media::LazyWindow win(drive, CarveStartSector(sectorLow, sectorHigh));
    if (!win.load(0, kMaxStreamBytes) || !win.matches(0, "\x06\x0E\x2B\x34\x02\x05\x01\x01", 8))
        return false;
    std::uint64_t end = klvPacketLength(win, 0);
    if (CarveStopRequested())
        return false;
    bool walked = false;
    // Every packet is at least 20 bytes long, so the walk moves forward.
    while (end != 0 && end <= kMaxStreamBytes) {
        if (!isKlvKey(win, end))
            break;
        const std::uint64_t length = klvPacketLength(win, end);
        if (length == 0 || length > kMaxStreamBytes - end)
            break;
        end += length;
        walked = true;
        if (CarveStopRequested())
            break;
    }
    if (!walked || end == 0)
        return false;
    result->size = end;
    if (skip)
        *skip = 1;
    return true;
}
