// The disk a fuzz target reads: the input is the start of the disk, and
// sectors past its end read as the input's sectors again (so that a short
// input reaches tables, headers and entries at any position), up to
// `limitSectors`, past which reads fail with a zeroed buffer.
#pragma once

#include "core/partition_walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Null when the input holds no whole sector.
inline SectorReader repeatingDiskReader(const std::uint8_t* data, std::size_t size, std::uint64_t limitSectors)
{
    const std::uint64_t sectors = size / 512;
    if (sectors == 0)
        return {};
    return [=](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t done = 0; done < bytes; done += 512) {
            const std::uint64_t s = sector + done / 512;
            if (s < sector || s >= limitSectors) {
                std::memset(buffer, 0, bytes);
                return false;
            }
            std::memcpy(out + done, data + (s % sectors) * 512, 512);
        }
        return true;
    };
}
