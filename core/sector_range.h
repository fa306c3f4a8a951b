// The sector range chosen for imaging.
#pragma once

#include <cstdint>

struct SectorRange {
    std::uint64_t availableStart = 0;
    std::uint64_t availableEnd = 0;
    std::uint64_t selectedStart = 0;
    std::uint64_t selectedEnd = 0;
    std::uint64_t shownStart = 0;
    std::uint64_t shownEnd = 0;

    bool operator==(const SectorRange&) const = default;
};
