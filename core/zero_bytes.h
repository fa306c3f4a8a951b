// Whether a buffer holds zeros only: empty partition entries, blank
// sectors, and units the deep loops need not hand to the signature matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// True when the `bytes` bytes at `data` are all zero. Reads eight words at a
// time and stops at the first block that holds a set bit.
inline bool AllZeroBytes(const std::uint8_t* data, std::size_t bytes)
{
    std::size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        std::uint64_t w[8];
        std::memcpy(w, data + at, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0)
            return false;
    }
    for (; at < bytes; ++at)
        if (data[at] != 0)
            return false;
    return true;
}
