/*
 * Runs an id index against a std::map over several key sequences, comparing every replaced value,
 * the final contents and the size of the array behind the index. The remaining tests cover the
 * pool of huge pages: how many are kept after release, and which array sizes draw on them. The
 * pool outlives a single test, so those tests either drain it first or compare with a count taken
 * at their start.
 */
#include "found/id_index.h"
#include "core/large_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A sequence of keys as an engine might hand them over.
struct KeyCase {
    std::string name;
    // A function, so the keys are built when the case runs and not when the tests are registered.
    std::function<std::vector<std::uint32_t>()> keys;
    bool mostlyDense;   // the array ends up holding nearly every key
};

// The last key is from + (count - 1) * step: run(200000, 50, 997) ends at 248853.
std::vector<std::uint32_t> run(std::uint32_t from, std::uint32_t count, std::uint32_t step = 1)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(from + i * step);
    return out;
}

std::vector<KeyCase> keyCases()
{
    return {
        {"consecutive ids from a counter", [] { return run(501, 50000); }, true},
        {"ids with gaps (every third id missing)",
         [] {
             std::vector<std::uint32_t> out;
             for (std::uint32_t id = 11; id < 90000; ++id)
                 if (id % 3 != 0)
                     out.push_back(id);
             return out;
         },
         true},
        {"ids out of order (descending, then interleaved)",
         [] {
             std::vector<std::uint32_t> out;
             // 20001 keys going down; the loop below then alternates between 1000, 1002, ... and
             // 59999, 59997, ..., which stay clear of this range, so no key repeats.
             for (std::uint32_t id = 40000; id >= 20000; --id)
                 out.push_back(id);
             for (std::uint32_t i = 0; i < 10000; ++i)
                 out.push_back(i % 2 ? 60000 - i : 1000 + i);
             return out;
         },
         true},
        {"reserved folder ids among dense ones",
         [] {
             // 0xFFFFFFFF is the largest possible key. These few outliers must not stretch the
             // array, whose span is checked against the number of keys.
             std::vector<std::uint32_t> out{1, 5, 0xFFFFFA, 0xFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
             for (const std::uint32_t id : run(16, 30000))
                 out.push_back(id);
             out.push_back(0xFFFFFB);
             return out;
         },
         true},
        {"far keys first, the run below them later (they move into the array)",
         [] {
             // The far keys start at 200000, above the end of the later run at 120001, so the
             // array has to grow towards keys that are already stored.
             std::vector<std::uint32_t> out = run(200000, 50, 997);
             for (const std::uint32_t id : run(2, 120000))
                 out.push_back(id);
             return out;
         },
         true},
        {"a sparse table (every 1000th id)", [] { return run(7, 20000, 1000); }, false},
        {"the same keys again (chains of one key)",
         [] {
             // Key 100 gets value 1 in the first pass and 5001 in the second, where exchange must
             // return 1. The 10020 calls leave 5010 distinct keys.
             std::vector<std::uint32_t> out = run(100, 5000);
             for (const std::uint32_t id : run(100, 5000))
                 out.push_back(id);
             for (const std::uint32_t id : run(0xFFFFF0, 10))
                 out.push_back(id);
             for (const std::uint32_t id : run(0xFFFFF0, 10))
                 out.push_back(id);
             return out;
         },
         true},
    };
}

class IdIndexCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IdIndexCases, AnswersAsAMapWouldAndKeepsDenseRunsInTheArray)
{
    IdIndex index;
    std::map<std::uint32_t, std::uint32_t> expected;
    // Raised before each use, so no stored value is 0, which is the answer for a key that is
    // absent.
    std::uint32_t value = 0;
    for (const std::uint32_t key : GetParam().keys()) {
        ++value;
        const auto it = expected.find(key);
        const std::uint32_t old = it == expected.end() ? 0 : it->second;
        ASSERT_EQ(index.exchange(key, value), old) << "key " << key;
        expected[key] = value;
    }
    EXPECT_EQ(index.size(), expected.size());
    // Read again after all insertions, so a key lost or changed while others were added shows up
    // here.
    for (const auto& [key, v] : expected)
        ASSERT_EQ(index.get(key), v) << "key " << key;
    // Keys never entered, below, among and above the entered ones.
    for (const std::uint32_t absent : {0u, 3u, 499u, 150001u, 0xFFFFFCu, 0x80000000u}) {
        // Some of these are real keys in certain cases, such as 3 in the run that starts at 2.
        if (!expected.count(absent)) {
            EXPECT_EQ(index.get(absent), 0u) << "key " << absent;
        }
    }
    if (GetParam().mostlyDense) {
        // At least nine tenths in whole numbers: 50000 keys need 45000 in the array.
        EXPECT_GE(index.denseSize() * 10, expected.size() * 9);
    } else {
        // For the 20000 sparse keys this allows 84096 slots, though the keys reach 19999007.
        EXPECT_LE(index.span(), expected.size() * 4 + 4096);
    }
    // Never more than a few slots of the array per key, or one huge page.
    EXPECT_LE(index.span(), std::max<std::size_t>(expected.size() * 8, largeblock::kHugePage / 4));

    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.get(expected.begin()->first), 0u);
}

// Cases are named by index because gtest does not accept the spaces and brackets of their
// descriptions in a test name.
INSTANTIATE_TEST_SUITE_P(Keys, IdIndexCases, ::testing::ValuesIn(keyCases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::to_string(info.index); });

TEST(LargeBlockPages, ReleasedPagesAreKeptForTheNextResultUpToTheBound)
{
    // Take more pages than are kept, give them all back: the bound holds,
    // and the next takes come from the kept ones.
    std::vector<void*> pages;
    // Three more than the pool can hold, so it is empty afterwards whatever earlier tests left in
    // it.
    for (std::size_t i = 0; i < largeblock::kKeptPages + 3; ++i) {
        pages.push_back(largeblock::takePage());
        static_cast<char*>(pages.back())[largeblock::kHugePage - 1] = 1;   // writable to its end
    }
    EXPECT_EQ(largeblock::keptPages(), 0u);
    for (void* page : pages)
        largeblock::givePage(page);
    EXPECT_EQ(largeblock::keptPages(), largeblock::kKeptPages);
    void* again = largeblock::takePage();
    EXPECT_EQ(largeblock::keptPages(), largeblock::kKeptPages - 1);
    largeblock::givePage(again);
    // A null page is accepted and leaves the count as it was.
    largeblock::givePage(nullptr);
    EXPECT_EQ(largeblock::keptPages(), largeblock::kKeptPages);
}

TEST(LargeBlockPages, AnArrayOfOnePageIsAKeptPageZeroFilledAndGivenBack)
{
    // A kept page with something left in it from its last use.
    void* used = largeblock::takePage();
    std::memset(used, 0x5A, largeblock::kHugePage);
    largeblock::givePage(used);
    const std::size_t kept = largeblock::keptPages();
    // Without a kept page the allocation below could not lower the count.
    ASSERT_GT(kept, 0u);
    {
        // The element count times four bytes is exactly one huge page, the size served from the
        // pool.
        auto array = largeblock::allocate<std::uint32_t>(largeblock::kHugePage / sizeof(std::uint32_t));
        EXPECT_EQ(largeblock::keptPages(), kept - 1);
        EXPECT_TRUE(std::all_of(array.get(), array.get() + largeblock::kHugePage / sizeof(std::uint32_t),
                                [](std::uint32_t v) { return v == 0; }));
        // Other sizes come from the heap.
        auto smaller = largeblock::allocate<std::uint32_t>(largeblock::kHugePage / sizeof(std::uint32_t) - 1);
        auto larger = largeblock::allocate<std::uint32_t>(largeblock::kHugePage / sizeof(std::uint32_t) * 2);
        EXPECT_EQ(largeblock::keptPages(), kept - 1);
    }
    // Leaving the block frees all three arrays, but only the one-page array adds to the pool
    // again.
    EXPECT_EQ(largeblock::keptPages(), kept);
}

} // namespace
