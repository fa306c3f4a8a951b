// Counting (value, tag) pairs: the order the FAT layout votes rely on.
#include "core/tally.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> entries(const Tally& t)
{
    std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> out;
    for (const TallyEntry& e : t)
        out.emplace_back(e.value, e.count, e.tag);
    return out;
}

// More counts first, then the larger tag, then the order of first
// occurrence; a pair counts only with its own tag; 64-bit values are kept.
TEST(Tally, OrdersByCountThenTagThenFirstOccurrence)
{
    Tally t;
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs{
        {100, 1}, {200, 8}, {100, 1}, {300, 4}, {100, 2}, {200, 8}, {1ull << 40, 4}, {400, 4}, {300, 4}, {100, 1}};
    for (const auto& [v, tag] : pairs)
        TallyPair(t, v, tag);
    SortTallyByCount(t);
    using E = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;
    EXPECT_EQ(entries(t), (std::vector<E>{{100, 3, 1}, {200, 2, 8}, {300, 2, 4}, {1ull << 40, 1, 4}, {400, 1, 4},
                                          {100, 1, 2}}));
}

TEST(Tally, ManyPairsStayExact)
{
    Tally t;
    for (std::uint32_t i = 0; i < 100000; ++i)
        TallyPair(t, i % 1000, i % 7 == 0 ? 8 : 1);
    SortTallyByCount(t);
    std::uint64_t total = 0;
    for (const TallyEntry& e : t)
        total += e.count;
    EXPECT_EQ(total, 100000u);
    EXPECT_GE(t.front().count, t.entries.back().count);
}

} // namespace
