/*
 * Decodes LZNT1 data chunk by chunk into consecutive 4096-byte areas of the output. DecodeLznt1
 * reads each chunk's two-byte header, copies a stored chunk or hands a compressed one to
 * decodeChunk, then moves on by a whole area even if the chunk gave less. DecompressLznt1 wraps it
 * and reports the byte count without the zero fill.
 */
#include "engines/common/lznt1.h"

#include <cstring>

namespace {

constexpr std::uint32_t kArea = 4096;

// Decodes one compressed chunk's data into its area; returns the bytes
// written, or -1 for a bad item.
long decodeChunk(std::uint8_t* area, const std::uint8_t* data, std::uint32_t dataLength)
{
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    while (in < dataLength) {
        const std::uint8_t flags = data[in++];
        for (int bit = 0; bit < 8 && in < dataLength; ++bit) {
            if (!(flags & (1u << bit))) {
                if (out >= kArea)
                    return -1;
                area[out++] = data[in++];
                continue;
            }
            if (out == 0 || dataLength - in < 2)
                return -1;
            const std::uint16_t token = static_cast<std::uint16_t>(data[in] | (data[in + 1] << 8));
            in += 2;
            // The split moves as the area fills: a distance needs more bits the more bytes lie
            // behind it. At out = 100, p goes 99, 49, 24, 12, so shift is 3: the top 7 bits give a
            // distance up to 128 and the low 9 bits a length up to 514.
            unsigned shift = 0;
            for (std::uint32_t p = out - 1; p >= 16; p >>= 1)
                ++shift;
            const std::uint32_t distance = (token >> (12 - shift)) + 1u;
            const std::uint32_t length = (token & (0x0FFFu >> shift)) + 3u;
            if (distance > out || length > kArea - out)
                return -1;
            std::uint8_t* to = area + out;
            const std::uint8_t* from = to - distance;
            if (distance >= length) {
                std::memcpy(to, from, length);
            } else {
                // Overlapping copy: repeats the last `distance` bytes.
                for (std::uint32_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
            out += length;
        }
    }
    return static_cast<long>(out);
}

} // namespace

Lznt1Result DecodeLznt1(std::uint8_t* destination, std::uint32_t capacity, const std::uint8_t* source,
                        std::uint32_t sourceLength)
{
    Lznt1Result result;
    std::uint32_t in = 0;
    std::uint32_t areaStart = 0;
    for (;;) {
        // The source ends at a chunk boundary, or inside a header: nothing
        // more to decode, and nothing read past the end.
        if (sourceLength - in < 2) {
            result.ok = true;
            return result;
        }
        const std::uint16_t header = static_cast<std::uint16_t>(source[in] | (source[in + 1] << 8));
        // A zero header or a full output is a regular end, even if source bytes remain.
        if (header == 0 || areaStart == capacity) {
            result.ok = true;
            return result;
        }
        // A chunk may fill a whole area, so a capacity that is not a multiple of 4096 ends with ok
        // false once only the partial area is left.
        if (capacity - areaStart < kArea)
            return result;
        const std::uint32_t dataLength = (header & 0x0FFFu) + 1u;
        if (sourceLength - in - 2 < dataLength)
            return result;
        const std::uint8_t* data = source + in + 2;
        std::uint8_t* area = destination + areaStart;
        std::uint32_t written = 0;
        if (!(header & 0x8000u)) {
            if (dataLength != kArea)
                return result;
            std::memcpy(area, data, kArea);
            written = kArea;
        } else {
            const long n = decodeChunk(area, data, dataLength);
            if (n < 0)
                return result;
            written = static_cast<std::uint32_t>(n);
            std::memset(area + written, 0, kArea - written);
        }
        // The two counts part after a short chunk: chunks giving 100 and 4096 bytes make decoded
        // 4196 but end 8192.
        result.decoded += written;
        result.end = areaStart + written;
        areaStart += kArea;
        in += 2 + dataLength;
    }
}

bool DecompressLznt1(std::uint8_t* destination, std::uint32_t& length, const std::uint8_t* source,
                     std::uint32_t sourceLength)
{
    const Lznt1Result r = DecodeLznt1(destination, length, source, sourceLength);
    length = r.decoded;
    return r.ok;
}
