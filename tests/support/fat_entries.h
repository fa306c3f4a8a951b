// FAT directory entries written byte by byte, for tests that hand-make the
// folders of a volume.
#pragma once

#include <cstdint>
#include <cstring>

namespace testutil {

// A short entry: 11 name bytes, attributes, start cluster (both halves),
// size, and a fixed time and date word.
inline void writeFatShortEntry(std::uint8_t* e, const char* name11, std::uint8_t attributes, std::uint32_t cluster,
                               std::uint32_t size)
{
    std::memcpy(e, name11, 11);
    e[11] = attributes;
    e[20] = static_cast<std::uint8_t>(cluster >> 16);
    e[21] = static_cast<std::uint8_t>(cluster >> 24);
    e[26] = static_cast<std::uint8_t>(cluster);
    e[27] = static_cast<std::uint8_t>(cluster >> 8);
    for (int i = 0; i < 4; ++i)
        e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    e[22] = 0x20;   // time word
    e[24] = 0x21;   // date word
}

} // namespace testutil
