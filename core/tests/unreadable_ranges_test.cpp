#include "core/global_app.h"
#include "core/sector_access.h"
#include "core/unreadable_ranges.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <cstring>
#include <thread>
#include <vector>

using platform::ReadError;

namespace {

using Ranges = std::vector<UnreadableRange>;

TEST(UnreadableRangesRecord, MergesTouchingRangesOfOneReasonAndKeepsFirstReasons)
{
    struct Case {
        const char* what;
        Ranges added;
        Ranges expected;
    };
    const Case cases[] = {
        {"one", {{10, 2, ReadError::Io}}, {{10, 2, ReadError::Io}}},
        {"adjacent after", {{10, 2, ReadError::Io}, {12, 3, ReadError::Io}}, {{10, 5, ReadError::Io}}},
        {"adjacent before", {{12, 3, ReadError::Io}, {10, 2, ReadError::Io}}, {{10, 5, ReadError::Io}}},
        {"fills a hole", {{10, 2, ReadError::Io}, {14, 2, ReadError::Io}, {12, 2, ReadError::Io}}, {{10, 6, ReadError::Io}}},
        {"overlap", {{10, 4, ReadError::Io}, {12, 6, ReadError::Io}}, {{10, 8, ReadError::Io}}},
        {"covered", {{10, 8, ReadError::Io}, {12, 2, ReadError::Io}}, {{10, 8, ReadError::Io}}},
        {"apart", {{10, 1, ReadError::Io}, {12, 1, ReadError::Io}}, {{10, 1, ReadError::Io}, {12, 1, ReadError::Io}}},
        {"other reason adjacent",
         {{10, 2, ReadError::Io}, {12, 2, ReadError::Truncated}},
         {{10, 2, ReadError::Io}, {12, 2, ReadError::Truncated}}},
        {"other reason over an older range",
         {{12, 2, ReadError::Io}, {10, 8, ReadError::BeyondEnd}},
         {{10, 2, ReadError::BeyondEnd}, {12, 2, ReadError::Io}, {14, 4, ReadError::BeyondEnd}}},
        {"bridges two", {{10, 2, ReadError::Io}, {16, 2, ReadError::Io}, {11, 6, ReadError::Io}}, {{10, 8, ReadError::Io}}},
        {"empty length", {{10, 0, ReadError::Io}}, {}},
        {"at the top", {{UINT64_MAX - 2, 10, ReadError::Io}}, {{UINT64_MAX - 2, 2, ReadError::Io}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnreadableRanges record;
        for (const UnreadableRange& r : c.added)
            record.add(r);
        EXPECT_EQ(record.ranges(), c.expected);
        std::uint64_t sectors = 0;
        for (const UnreadableRange& r : c.expected)
            sectors += r.length;
        EXPECT_EQ(record.sectorCount(), sectors);
        EXPECT_EQ(record.rangeCount(), c.expected.size());
        EXPECT_EQ(record.empty(), c.expected.empty());
        const UnreadableRanges copy = record;
        EXPECT_EQ(copy, record);
    }
}

TEST(UnreadableRangesRecord, CountsRangesBeyondItsLimitWithoutKeepingThem)
{
    UnreadableRanges record;
    const std::uint64_t extra = 5;
    for (std::uint64_t i = 0; i < UnreadableRanges::kMaxRanges + extra; ++i)
        record.add(i * 2, 1);
    EXPECT_EQ(record.ranges().size(), UnreadableRanges::kMaxRanges);
    EXPECT_EQ(record.omittedRanges(), extra);
    EXPECT_EQ(record.rangeCount(), UnreadableRanges::kMaxRanges + extra);
    EXPECT_EQ(record.sectorCount(), UnreadableRanges::kMaxRanges + extra);
    // A range that joins a kept one is still kept.
    record.add(1, 1);
    EXPECT_EQ(record.ranges().front(), (UnreadableRange{0, 3, ReadError::Io}));
    UnreadableRanges sum;
    sum.add(1000000000, 4);
    sum.addAll(record);
    // The join left room for the one range of its own.
    EXPECT_EQ(sum.ranges().size(), UnreadableRanges::kMaxRanges);
    EXPECT_EQ(sum.omittedRanges(), extra);
    EXPECT_EQ(sum.sectorCount(), record.sectorCount() + 4);
    record.clear();
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(record.sectorCount(), 0u);
}

TEST(UnreadableRangesRecord, ManyThreadsAddAtOnce)
{
    UnreadableRanges record;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&record, t] {
            for (std::uint64_t i = 0; i < 1000; ++i)
                record.add(i * 4 + static_cast<std::uint64_t>(t), 1);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(record.ranges(), (Ranges{{0, 4000, ReadError::Io}}));
}

// A volume slot on an image file whose chosen sectors fail to read.
class UnreadableReads : public ::testing::Test {
protected:
    static constexpr int kSectors = 64;
    QTemporaryDir dir;
    std::unique_ptr<platform::BlockDeviceProvider> previous;

    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("volume"));
        QByteArray bytes;
        for (int s = 0; s < kSectors; ++s)
            bytes += QByteArray(512, static_cast<char>('a' + s % 26));
        testutil::writeFile(path, bytes);
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->bindVolumeSlot(3, path);
        previous = platform::installBlockDeviceProvider(std::move(provider));
        test_support::installFailingSource();
        test_support::failingReads() = {};
    }
    void TearDown() override
    {
        test_support::failingReads() = {};
        platform::installBlockDeviceProvider(std::move(previous));
    }
};

TEST_F(UnreadableReads, FailedReadsOfTheScopedThreadGoToItsRecordWithTheirReason)
{
    test_support::failingReads().failSectors(10, 2);
    UnreadableRanges record;
    std::vector<char> buffer(8 * 512, 'x');
    {
        const UnreadableRangeScope scope(&record);
        EXPECT_EQ(activeUnreadableRanges(), &record);
        EXPECT_TRUE(ReadSectors(3, 0, buffer.data(), 4 * 512));
        EXPECT_FALSE(ReadSectors(3, 8, buffer.data(), 4 * 512));
        EXPECT_EQ(buffer[0], 0) << "a failed read leaves zeros";
        EXPECT_TRUE(ReadSectors(3, 12, buffer.data(), 512));
    }
    EXPECT_EQ(activeUnreadableRanges(), nullptr);
    // The read of 8..11 fails whole; 12 itself reads.
    EXPECT_EQ(record.ranges(), (Ranges{{8, 4, ReadError::Io}}));
}

TEST_F(UnreadableReads, ReadsPastTheEndOfTheImageKeepTheirReason)
{
    UnreadableRanges record;
    std::vector<char> buffer(4 * 512);
    {
        const UnreadableRangeScope scope(&record);
        EXPECT_FALSE(ReadSectors(3, kSectors - 2, buffer.data(), 4 * 512));
        EXPECT_FALSE(ReadSectors(7, 0, buffer.data(), 512)) << "an unbound slot";
    }
    EXPECT_EQ(record.ranges(), (Ranges{{0, 1, ReadError::NotOpen}, {kSectors - 2, 4, ReadError::Truncated}}));
}

TEST_F(UnreadableReads, OtherThreadsAndNestedEmptyScopesRecordNothing)
{
    test_support::failingReads().failSectors(5);
    UnreadableRanges record;
    std::vector<char> buffer(512);
    const UnreadableRangeScope scope(&record);
    std::thread preview([] {
        std::vector<char> b(512);
        EXPECT_EQ(activeUnreadableRanges(), nullptr);
        EXPECT_FALSE(ReadSectors(3, 5, b.data(), 512));
    });
    preview.join();
    {
        const UnreadableRangeScope quiet(nullptr);
        EXPECT_FALSE(ReadSectors(3, 5, buffer.data(), 512));
    }
    EXPECT_TRUE(record.empty());
    RecordUnreadable(40, 2, ReadError::Io);
    EXPECT_EQ(record.ranges(), (Ranges{{40, 2, ReadError::Io}}));
}

TEST_F(UnreadableReads, RetriedReadCostsOnlyTheSectorsThatFail)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> failing;
        std::uint64_t first;
        std::uint32_t sectors;
        std::uint32_t unreadable;
        Ranges recorded;
    };
    const Case cases[] = {
        {"all readable", {}, 0, 16, 0, {}},
        {"one in the middle", {{20, 1}}, 16, 8, 1, {{20, 1, ReadError::Io}}},
        {"two apart", {{17, 1}, {22, 2}}, 16, 8, 3, {{17, 1, ReadError::Io}, {22, 2, ReadError::Io}}},
        {"a single sector", {{30, 1}}, 30, 1, 1, {{30, 1, ReadError::Io}}},
        {"over the end", {}, kSectors - 2, 4, 2, {{kSectors, 2, ReadError::Truncated}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::failingReads() = {};
        for (const auto& [first, count] : c.failing)
            test_support::failingReads().failSectors(first, count);
        UnreadableRanges record;
        std::vector<char> buffer(c.sectors * 512, 'x');
        std::uint32_t unreadable = 0;
        {
            const UnreadableRangeScope scope(&record);
            unreadable = ReadSectorsRetrying(3, c.first, buffer.data(), c.sectors * 512);
        }
        EXPECT_EQ(unreadable, c.unreadable);
        EXPECT_EQ(record.ranges(), c.recorded);
        for (std::uint32_t i = 0; i < c.sectors; ++i) {
            const std::uint64_t sector = c.first + i;
            bool bad = sector >= kSectors;
            for (const UnreadableRange& r : c.recorded)
                bad = bad || (sector >= r.start && sector < r.end());
            const char expected = bad ? '\0' : static_cast<char>('a' + sector % 26);
            EXPECT_EQ(buffer[i * 512], expected) << "sector " << sector;
            EXPECT_EQ(buffer[i * 512 + 511], expected) << "sector " << sector;
        }
    }
}

TEST_F(UnreadableReads, RetriedReadOfAnotherReaderRecordsAnIoErrorAndStopsWhenAsked)
{
    UnreadableRanges record;
    const UnreadableRangeScope scope(&record);
    std::vector<char> buffer(4 * 512, 'x');
    int calls = 0;
    const auto reader = [&calls](std::uint64_t sector, void* b, std::uint32_t n) {
        ++calls;
        std::memset(b, 'r', n);
        return n == 512 && sector != 2;
    };
    EXPECT_EQ(ReadRetrying(reader, 0, buffer.data(), 4 * 512), 1u);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(record.ranges(), (Ranges{{2, 1, ReadError::Io}}));
    EXPECT_EQ(buffer[2 * 512], '\0');
    EXPECT_EQ(buffer[3 * 512], 'r');

    record.clear();
    calls = 0;
    GlobalAppInstance().scan.StopRequested = 1;
    EXPECT_EQ(ReadRetrying(reader, 0, buffer.data(), 4 * 512), 4u);
    GlobalAppInstance().scan.StopRequested = 0;
    EXPECT_EQ(calls, 1) << "nothing is retried once Stop is asked";
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(buffer[3 * 512], '\0');
}

} // namespace
