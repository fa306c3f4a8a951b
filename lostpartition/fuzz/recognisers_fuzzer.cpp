// Fuzzes the three boot-sector recognisers. The input is a small source:
// its first sector is offered as a boot sector at a position the input
// picks, and every read the recognisers make is served from the input (a
// window of chunk-sized reads at an offset), zeros beyond it.
#include "lostpartition/volume_recognisers.h"

#include <array>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 520)
        return 0;
    std::array<std::uint8_t, 512> sector{};
    std::memcpy(sector.data(), data, 512);
    std::uint64_t position = 0;
    std::memcpy(&position, data + 512, 8);
    position %= (1ull << 40);
    const std::uint8_t* rest = data + 520;
    const std::size_t restSize = size - 520;
    const std::uint64_t window = position > 64 ? position - 64 : 0;

    lostpartition::SearchTarget target;
    target.driveId = 0x80;
    target.sourceSectors = 1ull << 41;
    target.diskSectors = 1ull << 41;
    auto read = [&](std::uint64_t at, std::uint8_t* buffer, std::uint32_t count) {
        std::memset(buffer, 0, std::size_t{count} * 512);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t s = at + i;
            if (s < window)
                continue;
            const std::uint64_t byte = (s - window) * 512;
            if (byte >= restSize)
                continue;
            std::memcpy(buffer + std::size_t{i} * 512, rest + byte, std::min<std::uint64_t>(512, restSize - byte));
        }
        return (at & 0xFF) != 0xFF;   // some reads fail
    };
    lostpartition::VolumeRecognisers r(target, read, nullptr);
    std::uint64_t skip = 0;
    r.RecogniseNtfsBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseExfatBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseFatBootSector(sector.data(), position, kLostVolumeQuick, &skip);
    r.RecogniseBootSector(sector.data(), position, kImageLostVolumeQuick, nullptr);
    r.IsVolumeListed(sector[0], position);
    return 0;
}
