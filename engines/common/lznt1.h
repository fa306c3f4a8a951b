// LZNT1, the compression of NTFS compressed files: the output is cut into
// 4096-byte areas, one per chunk; a chunk is stored (4096 bytes as they are)
// or compressed (flag bytes, each followed by up to eight literals or 16-bit
// back-references whose offset/length split depends on the position in the
// chunk). A short compressed chunk leaves the rest of its area zero.
#pragma once

#include <cstdint>

struct Lznt1Result {
    bool ok = false;             // the input ended regularly
    std::uint32_t decoded = 0;   // literal, copied and stored bytes (no zero fill)
    // End of the data in the output: the start of the last area written plus
    // what its chunk decoded. Earlier short chunks keep their places, so this
    // is the byte count a reader keeps.
    std::uint32_t end = 0;
};

// Decodes `source` into `destination` (capacity bytes). Never reads outside
// the source nor writes outside the destination; on a bad chunk the output
// written before it stays valid and ok is false.
Lznt1Result DecodeLznt1(std::uint8_t* destination, std::uint32_t capacity, const std::uint8_t* source,
                        std::uint32_t sourceLength);

// The same in the engine's form: length is the capacity on entry and the
// decoded byte count on return.
bool DecompressLznt1(std::uint8_t* destination, std::uint32_t& length, const std::uint8_t* source,
                     std::uint32_t sourceLength);
