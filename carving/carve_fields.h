// Field reads of the application-format routines (publishing, design,
// database, music and accounting files): numbers at file offsets of a
// CarveScan, in the byte order the file uses.
#pragma once

#include "carving/carve_scan.h"
#include "core/byte_order.h"

#include <cstdint>

namespace carvefields {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The u16 or u32 at file offset pos; false (v untouched) when the bytes lie
// outside the read.
inline bool u16At(CarveScan& scan, std::uint64_t pos, bool big, std::uint32_t& v)
{
    if (!scan.has(pos, 2))
        return false;
    const std::uint8_t b[2] = {scan.at(pos), scan.at(pos + 1)};
    v = big ? bytes::be16(b) : bytes::le16(b);
    return true;
}

inline bool u32At(CarveScan& scan, std::uint64_t pos, bool big, std::uint32_t& v)
{
    if (!scan.has(pos, 4))
        return false;
    const std::uint8_t b[4] = {scan.at(pos), scan.at(pos + 1), scan.at(pos + 2), scan.at(pos + 3)};
    v = big ? bytes::be32(b) : bytes::le32(b);
    return true;
}

// Whether the n bytes at pos equal `b`.
inline bool bytesAt(CarveScan& scan, std::uint64_t pos, const std::uint8_t* b, std::uint32_t n)
{
    return scan.matches(pos, reinterpret_cast<const char*>(b), n);
}

} // namespace carvefields
