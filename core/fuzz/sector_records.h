// The input format of the partition-walk and Mac-volume fuzzers: a sparse
// disk as a sequence of records, each a little-endian u64 sector number
// followed by that sector's 512 bytes. Sectors without a record read as
// zeros; sectors from kFailingSector on cannot be read. Seeds are recorded
// from real disk images by make_partition_walk_seed and
// make_mac_volumes_seed, so that extended tables deep inside a disk, map
// entries and the boot sectors and volume headers the walks look at are all
// in a small input.
#pragma once

#include "core/partition_walk.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace fuzzing {

constexpr std::size_t kRecordSize = 8 + 512;
constexpr std::uint64_t kFailingSector = 1ull << 32;

using SectorMap = std::map<std::uint64_t, std::array<std::uint8_t, 512>>;

inline SectorMap parseRecords(const std::uint8_t* data, std::size_t size)
{
    SectorMap sectors;
    for (std::size_t off = 0; off + kRecordSize <= size; off += kRecordSize) {
        std::uint64_t sector = 0;
        for (int i = 7; i >= 0; --i)
            sector = (sector << 8) | data[off + static_cast<std::size_t>(i)];
        std::memcpy(sectors[sector].data(), data + off + 8, 512);
    }
    return sectors;
}

inline std::string encodeRecords(const SectorMap& sectors)
{
    std::string out;
    for (const auto& [sector, bytes] : sectors) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>(sector >> (8 * i)));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return out;
}

// A reader over the map.
inline SectorReader mapReader(const SectorMap& sectors)
{
    return [&sectors](std::uint64_t sector, void* buffer, std::uint32_t bytes) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t done = 0; done < bytes; done += 512) {
            const std::uint64_t s = sector + done / 512;
            if (s < sector || s >= kFailingSector) {
                std::memset(buffer, 0, bytes);
                return false;
            }
            const auto it = sectors.find(s);
            if (it == sectors.end())
                std::memset(out + done, 0, 512);
            else
                std::memcpy(out + done, it->second.data(), 512);
        }
        return true;
    };
}

// Runs both partition walks (the builder's ext walk and the image-volume list).
void runPartitionWalks(const SectorReader& read);

// Lists the Mac volumes of the disk (GetVol::ListApplePartitions).
void listMacVolumes(const SectorReader& read);

} // namespace fuzzing
