// The record the FAT folder-start search keeps of the clusters it reads:
// clusters that run over the end of a read are gathered from both, runs of
// unreadable sectors are kept as runs, and a gap between reads ends it.
#include "engines/fat/fat_cluster_replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kSpc = 4;
constexpr std::uint64_t kDataStart = 7;   // odd: clusters straddle reads of even length

// A volume whose every sector holds its own number in its first byte.
std::vector<std::uint8_t> Sectors(std::uint64_t first, std::uint64_t count)
{
    std::vector<std::uint8_t> b(static_cast<std::size_t>(count) * 512, 0);
    for (std::uint64_t i = 0; i < count; ++i)
        b[static_cast<std::size_t>(i) * 512] = static_cast<std::uint8_t>(first + i);
    return b;
}

// Flags that name the cluster's first and last sector (both must be there).
std::uint8_t Rate(const std::uint8_t* data)
{
    const std::uint8_t firstSector = data[0];
    const std::uint8_t lastSector = data[(kSpc - 1) * 512];
    return static_cast<std::uint8_t>(lastSector == static_cast<std::uint8_t>(firstSector + kSpc - 1) ? firstSector : 0xFF);
}

} // namespace

TEST(FatClusterReplay, ClustersAcrossReadsAreGatheredAndAGapEndsTheRecord)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> readLengths;   // consecutive reads from sector 0
        std::uint64_t skipBefore;                 // reads from this index start one sector late (0 = none)
        std::uint64_t wantEnd;
    };
    const std::vector<Case> cases{
        {"one read", {64}, 0, 2 + (64 - kDataStart) / kSpc},
        {"reads of 6 sectors", {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 0, 2 + (66 - kDataStart) / kSpc},
        {"reads of 1 sector", std::vector<std::uint64_t>(40, 1), 0, 2 + (40 - kDataStart) / kSpc},
        {"a gap after the third read", {10, 10, 10, 10, 10}, 3, 2 + (30 - kDataStart) / kSpc},
    };
    for (const Case& c : cases) {
        FatClusterReplay replay;
        FatClusterReplay::Layout layout;
        layout.dataStart = kDataStart;
        layout.sectorsPerCluster = kSpc;
        layout.clusterCount = 1000;
        replay.begin(layout, 1000);
        ASSERT_TRUE(replay.active()) << c.name;
        std::uint64_t at = 0;
        for (std::size_t k = 0; k < c.readLengths.size(); ++k) {
            if (c.skipBefore != 0 && k == c.skipBefore)
                ++at;
            const std::vector<std::uint8_t> data = Sectors(at, c.readLengths[k]);
            replay.take(at, data.data(), c.readLengths[k], {}, Rate);
            at += c.readLengths[k];
        }
        EXPECT_EQ(replay.recordedEnd(), c.wantEnd) << c.name;
        for (std::uint64_t cluster = 2; cluster < replay.recordedEnd(); ++cluster)
            EXPECT_EQ(replay.flags(cluster), kDataStart + (cluster - 2) * kSpc) << c.name << " cluster " << cluster;
    }
}

TEST(FatClusterReplay, UnreadableSectorsAreKeptAsRunsAcrossReads)
{
    FatClusterReplay replay;
    FatClusterReplay::Layout layout;
    layout.dataStart = kDataStart;
    layout.sectorsPerCluster = kSpc;
    replay.begin(layout, 1000);
    // Sectors 20..29 fail, across the end of the first read, and sector 35.
    std::vector<bool> first(24, false);
    for (int s = 20; s < 24; ++s)
        first[s] = true;
    std::vector<bool> second(24, false);
    for (int s = 0; s < 6; ++s)
        second[s] = true;
    second[35 - 24] = true;
    const std::vector<std::uint8_t> a = Sectors(0, 24);
    const std::vector<std::uint8_t> b = Sectors(24, 24);
    replay.take(0, a.data(), 24, first, [](const std::uint8_t*) { return std::uint8_t{0}; });
    replay.take(24, b.data(), 24, second, [](const std::uint8_t*) { return std::uint8_t{0}; });
    EXPECT_EQ(replay.badSectors(0, 48), (std::vector<std::uint64_t>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 35}));
    EXPECT_EQ(replay.badSectors(22, 4), (std::vector<std::uint64_t>{22, 23, 24, 25}));
    EXPECT_EQ(replay.badSectors(30, 5), (std::vector<std::uint64_t>{}));
    EXPECT_EQ(replay.badSectors(29, 7), (std::vector<std::uint64_t>{29, 35}));
}
