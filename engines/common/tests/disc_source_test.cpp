// The disc source: reads through an emulated drive, whole or failed, and the
// read with retry that marks, zero-fills and records only the sectors that
// fail on their own (in 512-byte sectors), one command at a time.
#include "engines/common/disc_source.h"

#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/unreadable_ranges.h"
#include "platform/emulated_mmc_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kS = DiscSource::DiscSectorBytes;
// The disc has to reach past every case below; the longest read ends before sector 102.
constexpr std::uint32_t kSectors = 160;

QByteArray discBytes()
{
    QByteArray disc;
    // Each sector is filled with one letter, 'a' for sector 0 and 'b' for 1, starting over at 26.
    // Neighbours differ, so a read shifted by one sector shows, and no sector holds zeros of its
    // own.
    for (std::uint32_t s = 0; s < kSectors; ++s)
        disc += QByteArray(kS, static_cast<char>('a' + s % 26));
    return disc;
}

std::unique_ptr<platform::EmulatedMmcDevice> drive(const std::set<std::uint32_t>& failed)
{
    platform::EmulatedDisc d;
    d.imageData = discBytes();
    d.tracks = {platform::emulatedTrack(1, 0, kSectors, platform::EmulatedFrame::Cooked)};
    d.failedSectors = failed;
    return std::make_unique<platform::EmulatedMmcDevice>(std::move(d));
}

TEST(DiscSource, RetriedReadMarksZeroFillsAndRecordsOnlyTheFailedSectors)
{
    struct Case {
        const char* name;
        std::set<std::uint32_t> failed;
        std::uint32_t first;
        std::uint32_t count;
    };
    const std::vector<Case> cases = {
        {"readable", {}, 3, 10},
        {"one bad sector", {7}, 3, 10},
        {"a run and a sector", {4, 5, 11}, 3, 10},
        {"one sector asked", {20}, 20, 1},
        // More than one command: a bad sector in the second.
        {"two commands", {60, 61}, 2, 100},
    };
    // The flag is global, so it is cleared here to keep a Stop set elsewhere from reaching these
    // reads.
    GlobalAppInstance().scan.StopRequested = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpticalDriveNode node;
        node.ReadMethod = 1;
        node.DiscSectors = kSectors;
        DiscSource disc;
        // `node` is declared before `disc` and so outlives it, which keeps the pointer given here
        // valid.
        disc.setDrive(&node, drive(c.failed));
        UnreadableRanges record;
        // The buffer starts as 'x', so zeros found in a failed sector were written by the read.
        std::vector<std::uint8_t> buffer(std::size_t{c.count} * kS, 'x');
        std::vector<std::uint8_t> bad;
        bool whole = false;
        {
            // The inner braces end the scope before the record is compared.
            const UnreadableRangeScope scope(&record);
            whole = disc.ReadDiscRetrying(c.first, c.count, buffer.data(), &bad);
        }
        std::vector<UnreadableRange> wanted;
        // The set runs in ascending order, which the joining below relies on. Disc sector 7 is
        // expected as start 28, length 4, in 512-byte sectors.
        for (std::uint32_t s : c.failed)
            if (s >= c.first && s < c.first + c.count)
                wanted.push_back({std::uint64_t{s} * 4, 4, platform::ReadError::Io});
        // Neighbouring sectors join into one range.
        std::vector<UnreadableRange> joined;
        for (const UnreadableRange& r : wanted) {
            // Bad sectors 4, 5 and 11 give starts 16, 20 and 44. The first ends at 20, where the
            // second begins, so the two become 16 with length 8, and 44 stays alone.
            if (!joined.empty() && joined.back().end() == r.start)
                joined.back().length += r.length;
            else
                joined.push_back(r);
        }
        EXPECT_EQ(record.ranges(), joined);
        EXPECT_EQ(whole, wanted.empty());
        ASSERT_EQ(bad.size(), c.count);
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const std::uint32_t s = c.first + i;
            const bool failed = c.failed.count(s) != 0;
            EXPECT_EQ(bad[i], failed ? 1 : 0) << "sector " << s;
            const char expected = failed ? '\0' : static_cast<char>('a' + s % 26);
            // The first and last bytes are both checked, so a sector filled or zeroed only in part
            // at either end fails.
            EXPECT_EQ(buffer[std::size_t{i} * kS], expected) << "sector " << s;
            EXPECT_EQ(buffer[std::size_t{i} * kS + kS - 1], expected) << "sector " << s;
        }
    }
}

TEST(DiscSource, ReadsNothingWithoutADrive)
{
    // setDrive is deliberately left out: the read must report failure and the node must be null.
    DiscSource disc;
    std::vector<std::uint8_t> buffer(kS);
    EXPECT_FALSE(disc.ReadDiscSectors(0, 1, buffer.data()));
    EXPECT_EQ(disc.driveNode(), nullptr);
}

} // namespace
