#include "engines/ntfs/ntfs_engine.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

constexpr std::uint16_t kAt = 64;

std::vector<std::uint8_t> recordWithRuns(std::initializer_list<std::uint8_t> runs, std::uint16_t at = kAt)
{
    std::vector<std::uint8_t> rec(1024, 0);
    std::size_t i = at;
    for (std::uint8_t b : runs)
        if (i < rec.size())
            rec[i++] = b;
    return rec;
}

DataRunEntry plain(std::uint32_t length, std::uint32_t delta, std::uint8_t width, char mark)
{
    return {length, delta, width, static_cast<std::uint8_t>(mark)};
}

CompressedRunEntry packed(std::uint32_t length, std::uint32_t delta, std::uint8_t width, std::uint8_t mark,
                          std::uint8_t unit, std::uint8_t sparse)
{
    return {length, delta, width, mark, unit, sparse};
}

} // namespace

TEST(NtfsRuns, PlainDecoding)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        std::uint16_t at;
        std::vector<DataRunEntry> expected;
        std::uint64_t sectors;   // with 2 sectors per cluster
    };
    const std::vector<Case> cases = {
        {"one run", recordWithRuns({0x11, 0x10, 0x20, 0x00}), kAt, {plain(16, 0x20, 1, 'S')}, 32},
        {"negative delta", recordWithRuns({0x21, 0x08, 0x00, 0x01, 0x11, 0x04, 0xF0, 0x00}), kAt,
         {plain(8, 0x100, 2, 'S'), plain(4, 0xF0, 1, 'M')}, 24},
        {"sparse run", recordWithRuns({0x11, 0x02, 0x05, 0x01, 0x06, 0x00}), kAt,
         {plain(2, 5, 1, 'S'), plain(6, 0, 0, 'M')}, 16},
        {"three-byte fields", recordWithRuns({0x33, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0x7F, 0x00}), kAt,
         {plain(0x10001, 0x7FFFFF, 3, 'S')}, 0x20002},
        {"length width 5 gives nothing", recordWithRuns({0x11, 0x01, 0x01, 0x15, 1, 2, 3, 4, 5, 6, 0}), kAt, {}, 0},
        {"header 0x50 or above is malformed", recordWithRuns({0x51, 0x01, 1, 2, 3, 4, 5, 0}), kAt, {}, 0},
        {"empty list", recordWithRuns({0x00}), kAt, {}, 0},
        {"list running past the record", recordWithRuns({0x44, 1, 2, 3, 4, 5, 6, 7, 8}, 1020), 1020, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DataRunEntry> runs;
        std::uint16_t pos = c.at;
        const std::uint64_t sectors = DecodeRunList(c.record.data(), pos, runs, false, 2);
        EXPECT_EQ(runs, c.expected);
        EXPECT_EQ(sectors, c.sectors);
        // The array form is 14 bytes per run and reads back the same.
        EXPECT_EQ(decodeDataRuns(encodeRuns(runs)), runs);
    }
}

TEST(NtfsRuns, AppendKeepsWhatWasDecodedBeforeAMalformedHeader)
{
    const auto rec = recordWithRuns({0x11, 0x03, 0x40, 0x16, 0x00});
    std::vector<DataRunEntry> runs{plain(1, 9, 1, 'S')};
    std::uint16_t pos = kAt;
    DecodeRunList(rec.data(), pos, runs, true, 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], plain(3, 0x40, 1, 'S'));
    std::vector<DataRunEntry> fresh;
    pos = kAt;
    EXPECT_EQ(DecodeRunList(rec.data(), pos, fresh, false, 1), 0u);
    EXPECT_TRUE(fresh.empty());
}

TEST(NtfsRuns, CompressedFormSplitsUnits)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        std::vector<CompressedRunEntry> expected;
    };
    const std::vector<Case> cases = {
        {"16 data, 10 data, 6 sparse", recordWithRuns({0x11, 16, 0x20, 0x11, 10, 0x30, 0x01, 6, 0}),
         {packed(16, 0x20, 1, 'S', 0, 0), packed(10, 0x30, 1, 'M', 1, 0), packed(6, 0, 0, 'M', 1, 0)}},
        {"20 data then 30 sparse", recordWithRuns({0x11, 20, 0x20, 0x01, 30, 0}),
         {packed(16, 0x20, 1, 'S', 0, 0), packed(4, 20 + 0x20 - 4, 0, 'M', 1, 0), packed(12, 0, 0, 0, 1, 0),
          packed(18, 0, 0, 'M', 0, 1)}},
        {"two compressed units", recordWithRuns({0x11, 3, 0x20, 0x01, 13, 0x11, 3, 0x10, 0x01, 13, 0}),
         {packed(3, 0x20, 1, 'S', 1, 0), packed(13, 0, 0, 'M', 1, 0), packed(3, 0x10, 1, 'M', 1, 0),
          packed(13, 0, 0, 'M', 1, 0)}},
        {"a whole unit then a hole", recordWithRuns({0x11, 16, 0x20, 0x01, 16, 0}),
         {packed(16, 0x20, 1, 'S', 0, 0), packed(16, 0, 0, 'M', 0, 1)}},
        {"two whole units then a hole", recordWithRuns({0x11, 32, 0x20, 0x01, 16, 0}),
         {packed(32, 0x20, 1, 'S', 0, 0), packed(0, 32 + 0x20, 0, 'M', 1, 0), packed(16, 0, 0, 'M', 0, 1)}},
        {"data without a hole after it", recordWithRuns({0x11, 5, 0x20, 0}), {packed(5, 0x20, 1, 'S', 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CompressedRunEntry> runs;
        std::uint16_t pos = kAt;
        DecodeCompressedRunList(c.record.data(), pos, runs, false, 8);
        EXPECT_EQ(runs, c.expected);
        EXPECT_EQ(encodeRuns(runs).size(), static_cast<qsizetype>(runs.size() * 12));
    }
}

TEST(NtfsRuns, SumDataRuns)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        std::uint16_t at;
        std::uint32_t total;
        std::uint32_t firstCluster;
    };
    const std::vector<Case> cases = {
        {"two runs", recordWithRuns({0x11, 4, 0x30, 0x11, 6, 0x10, 0}), kAt, 10, 0x30},
        {"sparse run gives 0", recordWithRuns({0x11, 4, 0x30, 0x01, 6, 0}), kAt, 0, 0},
        {"malformed gives 0", recordWithRuns({0x11, 4, 0x30, 0x05, 0}), kAt, 0, 0x30},
        {"empty list gives 0", recordWithRuns({0}), kAt, 0, 0},
        {"start beyond the record", recordWithRuns({0}), 1025, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t pos = c.at;
        std::uint32_t first = 0;
        EXPECT_EQ(SumDataRuns(c.record.data(), pos, first), c.total);
        if (c.total) {
            EXPECT_EQ(first, c.firstCluster);
        }
    }
}

TEST(NtfsRuns, RecordToSectorAcrossFragments)
{
    // Fragments of $MFT in sectors (1 sector per cluster): 4 at 100, 3 at
    // 200, 1 at 300, 4 at 400.
    const std::vector<DataRunEntry> runs = {plain(4, 100, 1, 'S'), plain(3, 100, 1, 'M'), plain(1, 100, 1, 'M'),
                                            plain(4, 100, 1, 'M')};
    struct Case {
        std::uint32_t record;
        std::uint64_t sector;
        std::uint64_t secondHalf;
    };
    const std::vector<Case> cases = {
        {0, 100, 0}, {1, 102, 0},
        {2, 200, 0},      // starts exactly at the next fragment
        {3, 202, 300},    // first half ends the 3-sector fragment
        {4, 400, 0},      // starts after the single-sector fragment
        {5, 402, 0},
        {6, 0, 0},        // beyond the last fragment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::uint64_t second = 99;
        EXPECT_EQ(NTFileSys::RecordToSector(runs, 1, 100000, c.record, second), c.sector);
        EXPECT_EQ(second, c.secondHalf);
    }
    // A record that starts in a single-sector fragment takes its second half
    // from the fragment after it.
    const std::vector<DataRunEntry> single = {plain(2, 100, 1, 'S'), plain(1, 100, 1, 'M'), plain(4, 100, 1, 'M')};
    std::uint64_t second = 0;
    EXPECT_EQ(NTFileSys::RecordToSector(single, 1, 100000, 1, second), 200u);
    EXPECT_EQ(second, 300u);
    // Record numbers beyond the volume are not looked up.
    EXPECT_EQ(NTFileSys::RecordToSector(single, 1, 3, 4, second), 0u);
}

TEST(NtfsRuns, CarvedClusterListUsesEndExclusiveRanges)
{
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint64_t length;
        std::vector<ClusterRange> ranges;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {"consecutive without ranges", 5, 1500, {}, {5, 6, 7}},
        {"free clusters only", 8, 7 * 512, {{10, 5}, {20, 3}}, {10, 11, 12, 13, 14, 20, 21}},
        {"the cluster after a range is in use", 10, 3 * 512, {{10, 2}}, {10, 11}},
        {"ends at the volume end", 95, 50 * 512, {{90, 100}}, {95, 96, 97, 98, 99, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildCarvedClusterList(c.start, c.length, 1, c.ranges, 100), c.expected);
    }
}
