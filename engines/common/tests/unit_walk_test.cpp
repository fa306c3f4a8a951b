// The unit walk on a volume in memory: whole units, the sector retry, zeros
// and counts for what stays unreadable, the cut at the byte count, sparse
// runs, pacing and the hooks that end a walk.
#include "engines/common/unit_walk.h"

#include "core/unreadable_ranges.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <cstring>
#include <set>

namespace {

struct Volume {
    QByteArray bytes;
    std::set<std::uint64_t> bad;   // sectors whose reads fail
    int reads = 0;
    // A failing read that leaves garbage, to show that the walk does not
    // keep it.
    bool read(std::uint64_t sector, std::uint32_t count, void* buffer)
    {
        ++reads;
        for (std::uint32_t i = 0; i < count; ++i)
            if (bad.count(sector + i)) {
                std::memset(buffer, 0xEE, count * 512);
                return false;
            }
        std::memcpy(buffer, bytes.constData() + sector * 512, count * 512);
        return true;
    }
};

QByteArray sectors(std::uint64_t first, std::uint64_t count, const QByteArray& bytes)
{
    return bytes.mid(static_cast<qsizetype>(first * 512), static_cast<qsizetype>(count * 512));
}

class UnitWalk : public ::testing::Test {
protected:
    Volume volume;
    QByteArray out;
    unit_walk::Hooks hooks;

    void SetUp() override
    {
        for (int i = 0; i < 64 * 512; ++i)
            volume.bytes.append(static_cast<char>(i * 31 + i / 512));
        hooks.read = [this](std::uint64_t s, std::uint32_t n, void* b) { return volume.read(s, n, b); };
        hooks.write = [this](const std::uint8_t* p, std::size_t n) {
            out.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            return true;
        };
    }
};

TEST_F(UnitWalk, CopiesRunsInOrderCutAtTheCount)
{
    const std::vector<UnitRun> runs{{20, 2}, {4, 1}, {0, 1, true}, {40, 3}};
    struct Case {
        std::uint64_t count;
        bool short_;
    };
    const QByteArray all = sectors(20, 8, volume.bytes) + sectors(4, 4, volume.bytes) + QByteArray(2048, '\0') +
                           sectors(40, 12, volume.bytes);
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{5000, false}, Case{7 * 2048, false},
                          Case{7 * 2048 + 1, true}}) {
        SCOPED_TRACE(c.count);
        out.clear();
        const unit_walk::Result r = unit_walk::Walk(runs, 4, c.count, hooks);
        EXPECT_EQ(out, all.left(static_cast<qsizetype>(c.count)));
        EXPECT_EQ(r.written, std::min<std::uint64_t>(c.count, 7 * 2048));
        EXPECT_EQ(r.shortOfCount, c.short_);
        EXPECT_FALSE(r.ended);
        EXPECT_EQ(r.unreadableSectors, 0u);
    }
}

TEST_F(UnitWalk, UnreadableSectorsBecomeZerosAndAreCounted)
{
    volume.bad = {9, 11, 14};   // two in the second unit, one past the count
    std::vector<std::uint64_t> reported;
    hooks.unreadable = [&](std::uint64_t s) {
        reported.push_back(s);
        return true;
    };
    const std::uint64_t count = 3 * 2048 - 1024;   // the last unit holds two sectors of the file
    const unit_walk::Result r = unit_walk::Walk({{4, 3}}, 4, count, hooks);
    QByteArray expected = sectors(4, 12, volume.bytes).left(static_cast<qsizetype>(count));
    expected.replace(5 * 512, 512, QByteArray(512, '\0'));
    expected.replace(7 * 512, 512, QByteArray(512, '\0'));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(r.unreadableSectors, 2u);
    EXPECT_EQ(reported, (std::vector<std::uint64_t>{9}));
    // One read per unit, then one per sector of the unit that failed.
    EXPECT_EQ(volume.reads, 3 + 4 + 4);
}

TEST_F(UnitWalk, HooksEndTheWalk)
{
    volume.bad = {9};
    hooks.unreadable = [](std::uint64_t) { return false; };
    unit_walk::Result r = unit_walk::Walk({{4, 3}}, 4, 3 * 2048, hooks);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(out.size(), 2048);

    out.clear();
    int units = 0;
    hooks.unreadable = {};
    hooks.stop = [&] { return ++units > 2; };
    r = unit_walk::Walk({{4, 3}}, 4, 3 * 2048, hooks);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(out.size(), 2 * 2048);

    out.clear();
    hooks.stop = {};
    hooks.write = [&](const std::uint8_t*, std::size_t) { return false; };
    r = unit_walk::Walk({{4, 3}}, 4, 3 * 2048, hooks);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.written, 0u);
}

TEST_F(UnitWalk, PacesEveryFifthUnitAndEveryTwentiethRetriedSector)
{
    int paced = 0;
    hooks.pace = [&] { ++paced; };
    unit_walk::Walk({{0, 11}}, 1, 11 * 512, hooks);
    EXPECT_EQ(paced, 3);   // units 0, 5 and 10
    paced = 0;
    volume.bad = {3};
    out.clear();
    unit_walk::Walk({{0, 1}}, 45, 45 * 512, hooks);
    EXPECT_EQ(paced, 1 + 2);   // the unit, then sectors 20 and 40 of its retry
    EXPECT_EQ(out.size(), 45 * 512);
}

TEST_F(UnitWalk, UnitsTooLargeOrEmptyReadNothing)
{
    EXPECT_TRUE(unit_walk::Walk({{0, 1}}, 0, 512, hooks).shortOfCount);
    EXPECT_TRUE(unit_walk::Walk({{0, 1}}, 0xFFFFFFFF, 512, hooks).shortOfCount);
    EXPECT_EQ(volume.reads, 0);
}

} // namespace

TEST_F(UnitWalk, RunsOfUnitsAreReadAndWrittenTogether)
{
    hooks.runBytes = 4 * 2048;   // four units of 2,048 bytes
    int writes = 0;
    hooks.write = [&](const std::uint8_t* p, std::size_t n) {
        ++writes;
        out.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    };
    const std::vector<UnitRun> runs{{4, 3}, {0, 2, true}, {20, 6}};
    const QByteArray all = sectors(4, 12, volume.bytes) + QByteArray(2 * 2048, '\0') + sectors(20, 24, volume.bytes);
    const struct {
        std::set<std::uint64_t> bad;
        std::uint64_t count;
        int reads;
        int writes;
        std::uint64_t unreadable;
    } cases[] = {
        // Three runs: one read for the first, none for the sparse one, 4 + 2
        // units for the third; the cut falls inside the last group.
        {{}, 11 * 2048, 3, 4, 0},
        {{}, 10 * 2048 + 100, 3, 4, 0},
        // A bad sector in the third run's first group: that group again unit
        // by unit (four reads), its bad unit sector by sector (four more).
        {{25}, 11 * 2048, 3 + 4 + 4, 2 + 4 + 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        out.clear();
        writes = 0;
        volume.reads = 0;
        volume.bad = c.bad;
        const unit_walk::Result r = unit_walk::Walk(runs, 4, c.count, hooks);
        QByteArray expected = all.left(static_cast<qsizetype>(c.count));
        for (std::uint64_t b : c.bad)
            expected.replace(static_cast<qsizetype>((5 * 4 + (b - 20)) * 512), 512, QByteArray(512, '\0'));
        EXPECT_EQ(out, expected);
        EXPECT_EQ(r.written, c.count);
        EXPECT_EQ(r.unreadableSectors, c.unreadable);
        EXPECT_EQ(volume.reads, c.reads);
        EXPECT_EQ(writes, c.writes);
    }
}

// The walk a StreamFoundFile reads with: large reads, a failed one again in
// parts. Only the sectors that fail on their own reach the record of
// unreadable ranges (the reader records every failure, as the sector entry
// point does), and the status counts them.
TEST_F(UnitWalk, StreamRecordsAndCountsOnlyTheSectorsThatFailOnTheirOwn)
{
    const std::vector<UnitRun> runs{{4, 3}, {20, 6}};
    const QByteArray all = sectors(4, 12, volume.bytes) + sectors(20, 24, volume.bytes);
    auto read = [this](std::uint64_t s, std::uint32_t n, void* b) {
        if (volume.read(s, n, b))
            return true;
        RecordUnreadable(s, n);
        return false;
    };
    auto write = [this](const std::uint8_t* p, std::size_t n) {
        out.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    };
    const struct {
        std::set<std::uint64_t> bad;
        std::uint64_t count;
        std::uint32_t failedReads;
    } cases[] = {
        {{}, 9 * 2048 - 7, 0},
        {{25}, 9 * 2048 - 7, 1},
        {{5, 41, 42}, 9 * 2048, 2},
        // Past the byte count: read, neither counted nor written.
        {{43}, 8 * 2048 + 512, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        out.clear();
        volume.bad = c.bad;
        UnreadableRanges record;
        FileDataStatus status;
        {
            const UnreadableRangeScope scope(&record);
            status = unit_walk::Stream(runs, 4, c.count, read, write);
        }
        QByteArray expected = all.left(static_cast<qsizetype>(c.count));
        std::uint64_t inFile = 0;
        UnreadableRanges bad;
        for (std::uint64_t b : c.bad) {
            bad.add(b, 1);
            const std::uint64_t at = (b < 20 ? b - 4 : 12 + b - 20) * 512;
            if (at < c.count) {
                ++inFile;
                expected.replace(static_cast<qsizetype>(at), 512, QByteArray(512, '\0'));
            }
        }
        EXPECT_EQ(out, expected.left(static_cast<qsizetype>(c.count)));
        EXPECT_TRUE(status.found);
        EXPECT_EQ(status.bytes, c.count);
        EXPECT_EQ(status.failedReads, c.failedReads);
        EXPECT_EQ(status.failedBytes, inFile * 512);
        EXPECT_EQ(status.complete(), c.bad.empty() || inFile == 0);
        EXPECT_EQ(record.ranges(), bad.ranges());
    }
}
