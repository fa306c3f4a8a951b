#include "engines/common/unit_walk.h"

#include "core/limits.h"

#include <algorithm>
#include <cstring>

namespace unit_walk {

namespace {
constexpr std::size_t kSector = 512;
}

Result Walk(const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, std::uint64_t byteCount,
            const Hooks& hooks)
{
    Result result;
    std::uint64_t remaining = byteCount;
    if (remaining == 0)
        return result;
    const std::size_t unitBytes = static_cast<std::size_t>(sectorsPerUnit) * kSector;
    if (unitBytes == 0 || unitBytes > limits::kMaxTransferBytes) {
        result.shortOfCount = true;
        return result;
    }
    std::vector<std::uint8_t> buffer(unitBytes);
    std::uint64_t unitIndex = 0;
    for (const UnitRun& run : runs) {
        for (std::uint64_t u = 0; u < run.units && remaining > 0; ++u, ++unitIndex) {
            if (hooks.stop && hooks.stop()) {
                result.ended = true;
                return result;
            }
            if (hooks.pace && unitIndex % 5 == 0)
                hooks.pace();
            const std::uint64_t sector = run.firstSector + u * sectorsPerUnit;
            if (run.sparse) {
                std::fill(buffer.begin(), buffer.end(), 0);
            } else if (!hooks.read(sector, sectorsPerUnit, buffer.data())) {
                // Sectors past the byte count are read but not counted.
                const std::uint64_t inFile = (std::min<std::uint64_t>(remaining, unitBytes) + kSector - 1) / kSector;
                std::uint64_t bad = 0;
                std::uint64_t firstBad = 0;
                for (std::uint32_t i = 0; i < sectorsPerUnit; ++i) {
                    if (hooks.pace && i % 20 == 0 && i > 0)
                        hooks.pace();
                    std::uint8_t* place = buffer.data() + static_cast<std::size_t>(i) * kSector;
                    if (!hooks.read(sector + i, 1, place)) {
                        // A failed read leaves zeros, whatever the reader did.
                        std::memset(place, 0, kSector);
                        if (i < inFile && bad++ == 0)
                            firstBad = sector + i;
                    }
                }
                if (bad) {
                    result.unreadableSectors += bad;
                    if (hooks.unreadable && !hooks.unreadable(firstBad)) {
                        result.ended = true;
                        return result;
                    }
                }
            }
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, unitBytes));
            if (!hooks.write(buffer.data(), piece)) {
                result.ended = true;
                return result;
            }
            result.written += piece;
            remaining -= piece;
        }
        if (remaining == 0)
            break;
    }
    result.shortOfCount = remaining > 0;
    return result;
}

} // namespace unit_walk
