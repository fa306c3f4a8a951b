/*
 * Checks the LZNT1 decoder, through DecompressLznt1 and DecodeLznt1, on hand-written bytes, on
 * single chunks built item by item, and on streams from an encoder that uses only the standard
 * library. A chunk is a two-byte little-endian header followed by either 4096 raw bytes or groups
 * of up to eight items, each group behind a flag byte. Encoder and ChunkBuilder both work out a
 * token's split into distance and length from the position in the chunk's output, so a change to
 * that rule has to be made in both.
 */
#include "engines/common/lznt1.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// An encoder written from the format description alone: greedy longest
// match within the window the position allows, stored chunks when
// compression does not pay.
class Encoder {
public:
    static Bytes encode(const Bytes& input)
    {
        Bytes out;
        for (std::size_t start = 0; start < input.size(); start += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, input.size() - start);
            const Bytes packed = compressChunk(input.data() + start, n);
            // A last chunk shorter than 4096 bytes comes here whatever its packed size, because a
            // stored chunk must hold exactly 4096.
            if (packed.size() < 4096 || n < 4096) {
                const std::uint16_t header = static_cast<std::uint16_t>(0xB000 | (packed.size() - 1));
                out.push_back(header & 0xFF);
                out.push_back(header >> 8);
                out.insert(out.end(), packed.begin(), packed.end());
            } else {
                // Header 0x3FFF, low byte first: the compressed bit 0x8000 is clear and the low 12
                // bits hold 4096 - 1.
                out.push_back(0xFF);
                out.push_back(0x3F);
                out.insert(out.end(), input.begin() + start, input.begin() + start + 4096);
            }
        }
        return out;
    }

private:
    // Sees one chunk only and keeps d <= p, so no match reaches back into the chunk before.
    static Bytes compressChunk(const std::uint8_t* data, std::size_t n)
    {
        Bytes out;
        std::size_t p = 0;
        while (p < n) {
            // An index rather than a pointer, since later push_back calls may move the buffer
            // before the flag bits are set.
            const std::size_t flagAt = out.size();
            out.push_back(0);
            for (int bit = 0; bit < 8 && p < n; ++bit) {
                unsigned shift = 0;
                // Halving p - 1 until it is below 16 counts the bits that move from length to
                // distance: p = 16 gives 0, p = 17 gives 1, p = 4096 would give 8. At p = 0 the
                // subtraction would wrap, and there is nothing to refer back to anyway.
                if (p > 0)
                    for (std::size_t q = p - 1; q >= 16; q >>= 1)
                        ++shift;
                // With shift 0 a token reaches 16 bytes back and copies up to 4098; with shift 8
                // it reaches 4096 back and copies up to 18.
                const std::size_t maxDistance = std::size_t(1) << (4 + shift);
                const std::size_t maxLength = (0xFFFu >> shift) + 3;
                std::size_t bestLen = 0, bestDist = 0;
                for (std::size_t d = 1; d <= maxDistance && d <= p; ++d) {
                    std::size_t l = 0;
                    // The match may run past p into bytes it produces itself, so a run of one
                    // value becomes a single literal and a token with distance 1.
                    while (l < maxLength && p + l < n && data[p + l - d] == data[p + l])
                        ++l;
                    if (l > bestLen) {
                        bestLen = l;
                        bestDist = d;
                    }
                }
                // Lengths are stored less 3, so shorter matches cannot be expressed and go out as
                // literals.
                if (bestLen >= 3) {
                    // In "abcabcabc" at p = 3, distance 3 and length 6 give (2 << 12) | 3 =
                    // 0x2003, written as 03 20.
                    const std::uint16_t token =
                        static_cast<std::uint16_t>(((bestDist - 1) << (12 - shift)) | (bestLen - 3));
                    out[flagAt] |= static_cast<std::uint8_t>(1u << bit);
                    out.push_back(token & 0xFF);
                    out.push_back(token >> 8);
                    p += bestLen;
                } else {
                    out.push_back(data[p++]);
                }
            }
        }
        return out;
    }
};

Bytes textOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Puts a compressed-chunk header before ready-made item data, which must be 1 to 4096 bytes long
// for the 12-bit size field: six bytes give 0xB005.
Bytes compressedChunk(const Bytes& data)
{
    const std::uint16_t header = static_cast<std::uint16_t>(0xB000 | (data.size() - 1));
    Bytes out{static_cast<std::uint8_t>(header & 0xFF), static_cast<std::uint8_t>(header >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace

struct Lznt1Case {
    const char* name;
    Bytes source;
    // Serves as both the size of the output buffer and the length passed in.
    std::uint32_t capacity;
    bool ok;
    // Length expected after the call, on failure too: the bytes of the chunks finished before the
    // bad one.
    std::uint32_t decoded;
    Bytes prefix;   // expected start of the output
};

TEST(Lznt1, EdgeCases)
{
    Bytes stored{0xFF, 0x3F};
    for (int i = 0; i < 4096; ++i)
        stored.push_back(static_cast<std::uint8_t>(i * 7));
    const Bytes abc = compressedChunk({0x08, 'a', 'b', 'c', 0x03, 0x20});
    Bytes abcThenZeroThenJunk = abc;
    // After the zero header comes a stored-chunk header with only six bytes behind it, so a
    // decoder that read on would not get the expected result.
    abcThenZeroThenJunk.insert(abcThenZeroThenJunk.end(), {0, 0, 0xFF, 0x3F, 1, 2, 3, 4, 5, 6});
    Bytes twoStored = stored;
    twoStored.insert(twoStored.end(), stored.begin(), stored.end());
    Bytes storedShort{0xFE, 0x3F};   // data of 4095 bytes: a stored chunk must hold 4096
    // Ten spare bytes follow the 4095, so the source does not run out and the size itself has to
    // be the reason for failure.
    storedShort.resize(2 + 4095 + 10, 'x');
    Bytes storedThenAbc = stored;
    storedThenAbc.insert(storedThenAbc.end(), abc.begin(), abc.end());
    Bytes abcThenHalfHeader = abc;
    abcThenHalfHeader.push_back(0x05);

    // The token 0x3000 at position 1 means distance 4 with one byte written, hence a failure. With
    // capacity 4096 + 100 the second chunk's nine bytes would fit in the 100 left, yet failure is
    // expected: the room required is more than the bytes a chunk yields.
    const std::vector<Lznt1Case> cases = {
        {"one stored chunk", stored, 4096, true, 4096, Bytes(stored.begin() + 2, stored.begin() + 40)},
        {"abc and a repeat of six", abc, 4096, true, 9, textOf("abcabcabc")},
        {"zero header ends decoding", abcThenZeroThenJunk, 8192, true, 9, textOf("abcabcabc")},
        {"capacity reached with source left", twoStored, 4096, true, 4096, {}},
        {"stored chunk not 4096 bytes", storedShort, 8192, false, 0, {}},
        {"back-reference first in the chunk", compressedChunk({0x01, 0x00, 0x10, 'a', 'b'}), 4096, false, 0, {}},
        {"reference before the chunk start", compressedChunk({0x02, 'a', 0x00, 0x30}), 4096, false, 0, {}},
        {"second chunk does not fit the capacity", storedThenAbc, 4096 + 100, false, 4096, {}},
        {"source ends inside a header", abcThenHalfHeader, 8192, true, 9, textOf("abcabcabc")},
        {"tiny last chunk at the source end", compressedChunk({0x00, 'z'}), 4096, true, 1, textOf("z")},
        {"token cut by the chunk end", compressedChunk({0x02, 'a', 0x00}), 4096, false, 0, {}},
    };
    for (const Lznt1Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xEE fill tells bytes the decoder zeroed from bytes it never touched.
        Bytes out(c.capacity, 0xEE);
        std::uint32_t length = c.capacity;
        const bool ok = DecompressLznt1(out.data(), length, c.source.data(), static_cast<std::uint32_t>(c.source.size()));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(length, c.decoded);
        // Stops the test before std::equal could read past the end of out.
        ASSERT_LE(c.prefix.size(), out.size());
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin()));
        // The rest of a short chunk's 4096-byte area must be zeroed, though the length reports
        // only 9.
        if (std::string(c.name) == "abc and a repeat of six") {
            EXPECT_TRUE(std::all_of(out.begin() + 9, out.begin() + 4096, [](std::uint8_t b) { return b == 0; }));
        }
    }
}

namespace {

// Builds the data of one compressed chunk item by item and keeps the output
// a plain reading of the format gives.
struct ChunkBuilder {
    Bytes data;
    Bytes expected;
    std::size_t flagAt = 0;
    // Starts as if a group were full, so the first item opens a flag byte.
    int bit = 8;

    // Needs at least one byte in expected; with none, size() - 1 would wrap round.
    unsigned shift() const
    {
        unsigned s = 0;
        for (std::size_t q = expected.size() - 1; q >= 16; q >>= 1)
            ++s;
        return s;
    }
    void nextItem(bool reference)
    {
        if (bit == 8) {
            flagAt = data.size();
            data.push_back(0);
            bit = 0;
        }
        if (reference)
            data[flagAt] |= static_cast<std::uint8_t>(1u << bit);
        ++bit;
    }
    void literal(std::uint8_t b)
    {
        nextItem(false);
        data.push_back(b);
        expected.push_back(b);
    }
    // The caller keeps the distance within both the output so far and the token's reach, and the
    // length between 3 and the token's maximum.
    void copy(std::uint32_t distance, std::uint32_t length)
    {
        // Taken before the loop below grows expected, because the split depends on where the copy
        // starts.
        const unsigned s = shift();
        const std::uint16_t token = static_cast<std::uint16_t>(((distance - 1) << (12 - s)) | (length - 3));
        // Has to come before the token bytes, as it may append a new flag byte that belongs in
        // front of them.
        nextItem(true);
        data.push_back(token & 0xFF);
        data.push_back(token >> 8);
        for (std::uint32_t i = 0; i < length; ++i)
            expected.push_back(expected[expected.size() - distance]);
    }
    // Output up to position p: distinct literals, then repeats of them.
    void fillTo(std::uint32_t p)
    {
        // 37 is odd, so these 32 values all differ and a wrong distance shows up in the output.
        while (expected.size() < std::min<std::uint32_t>(p, 32))
            literal(static_cast<std::uint8_t>(expected.size() * 37 + 11));
        while (expected.size() < p) {
            const std::uint32_t maxLength = (0xFFFu >> shift()) + 3;
            const std::uint32_t left = p - static_cast<std::uint32_t>(expected.size());
            // One or two bytes are too few for a token; filling to 33 ends with a single '.'.
            if (left < 3) {
                literal('.');
                continue;
            }
            // Distance 32 is in reach from position 32 on, where the shift is already 1.
            copy(32, std::min(maxLength, left));
        }
    }
};

} // namespace

TEST(Lznt1, CopyPastTheChunkAreaFails)
{
    ChunkBuilder b;
    b.fillTo(4094);
    b.copy(1, 3);   // would end at 4097
    const Bytes source = compressedChunk(b.data);
    Bytes out(4096);
    std::uint32_t length = 4096;
    EXPECT_FALSE(DecompressLznt1(out.data(), length, source.data(), static_cast<std::uint32_t>(source.size())));
    EXPECT_EQ(length, 0u);
}

TEST(Lznt1, OffsetAndLengthSplitFollowsThePosition)
{
    // The pairs straddle points where the split changes: the shift goes from 0 to 1 between 16 and
    // 17, and from 7 to 8 between 2048 and 2049.
    for (std::uint32_t p : {1u, 16u, 17u, 32u, 33u, 1024u, 1025u, 2048u, 2049u, 4000u}) {
        SCOPED_TRACE(p);
        ChunkBuilder b;
        b.fillTo(p);
        // The largest distance and length the position allows.
        const unsigned shift = b.shift();
        const std::uint32_t distance = std::min<std::uint32_t>(p, 1u << (4 + shift));
        // Near the start the chunk's end can be the tighter limit: at position 1 a token could
        // copy 4098 bytes, but only 4095 remain.
        const std::uint32_t length = std::min<std::uint32_t>((0xFFFu >> shift) + 3, 4096 - p);
        b.copy(distance, length);
        const Bytes source = compressedChunk(b.data);
        Bytes out(4096);
        std::uint32_t got = 4096;
        ASSERT_TRUE(DecompressLznt1(out.data(), got, source.data(), static_cast<std::uint32_t>(source.size())));
        ASSERT_EQ(got, b.expected.size());
        EXPECT_TRUE(std::equal(b.expected.begin(), b.expected.end(), out.begin()));
    }
}

TEST(Lznt1, RoundTripThroughAnIndependentEncoder)
{
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    auto random = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    };
    auto text = [&](std::size_t n) {
        static const char* words[] = {"sector ", "cluster ", "volume ", "record ", "index "};
        Bytes b;
        while (b.size() < n) {
            const char* w = words[rng() % 5];
            b.insert(b.end(), w, w + std::strlen(w));
        }
        b.resize(n);
        return b;
    };
    // The sizes sit around the chunk border: 4097 leaves a second chunk of one byte, and random
    // data, which hardly packs, brings in stored chunks.
    std::vector<Bytes> inputs = {textOf("a"), textOf("abcabcabcabcabc"), Bytes(4096, 0), Bytes(4097, 'x'),
                                 text(4095), text(4096), text(3 * 4096 + 123), random(4096), random(9000)};
    Bytes mixed = random(5000);
    const Bytes t = text(7000);
    mixed.insert(mixed.end(), t.begin(), t.end());
    inputs.push_back(mixed);
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        const Bytes packed = Encoder::encode(input);
        // Rounded up to whole chunks, so 4097 bytes of input get 8192 of room.
        const std::uint32_t capacity = static_cast<std::uint32_t>((input.size() + 4095) / 4096 * 4096);
        Bytes out(capacity);
        const Lznt1Result r = DecodeLznt1(out.data(), capacity, packed.data(), static_cast<std::uint32_t>(packed.size()));
        ASSERT_TRUE(r.ok);
        // Both counts agree here because only the last chunk can be short, which leaves no gap
        // between chunks.
        EXPECT_EQ(r.decoded, input.size());
        EXPECT_EQ(r.end, input.size());
        EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    }
}

TEST(Lznt1, ShortChunkKeepsLaterChunksInPlace)
{
    // A damaged unit whose first chunk decodes short: the second chunk's
    // bytes still land at 4096, and `end` tells where the data ends.
    Bytes source = compressedChunk({0x00, 'a', 'b'});
    Bytes stored{0xFF, 0x3F};
    stored.resize(2 + 4096, 'S');
    source.insert(source.end(), stored.begin(), stored.end());
    Bytes out(8192, 0xEE);
    const Lznt1Result r = DecodeLznt1(out.data(), 8192, source.data(), static_cast<std::uint32_t>(source.size()));
    EXPECT_TRUE(r.ok);
    // Counts bytes produced, 4098 in all, while end also spans the zeroed gap from 2 to 4095.
    EXPECT_EQ(r.decoded, 2u + 4096u);
    EXPECT_EQ(r.end, 8192u);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[4096], 'S');
}
