// The read-ahead of the deep-scan loops: every step the loop takes holds
// what was read for it, a jump forward reads no step twice, and a loop that
// leaves early does not wait for the steps it did not take.
#include "carving/step_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Bytes each step fills and each check compares.
constexpr std::size_t kBytes = 64;

// A source of steps 0, stride, 2 * stride and so on up to last, which logs what the reader asks of
// it for the tests to check.
struct Steps {
    std::uint64_t last;
    std::uint64_t stride;
    // Guards read: with several readers, readStep can run on more than one thread at once.
    std::mutex mutex;
    std::vector<std::uint64_t> read;   // in read order
    std::vector<std::uint64_t> failing;

    // last is itself a step: with last 9 and stride 1, after(8) gives 9 and after(9) gives
    // nothing, which ends the sequence.
    std::optional<std::uint64_t> after(std::uint64_t step) const
    {
        if (step + stride <= last)
            return step + stride;
        return std::nullopt;
    }
    bool readStep(std::uint64_t step, std::uint8_t* buffer)
    {
        // The fill value is the low byte of the step's number, so a buffer shows which step it
        // holds. It is written before the lock is taken, so parallel reads can overlap.
        std::memset(buffer, static_cast<int>(step & 0xFF), kBytes);
        const std::lock_guard lock(mutex);
        read.push_back(step);
        return std::find(failing.begin(), failing.end(), step) == failing.end();
    }
};

StepReader makeReader(Steps& steps, bool ahead, int readers = 1)
{
    // The callbacks refer to steps, so it must outlive the reader; declaring it before the reader
    // ensures that.
    return StepReader(
        std::optional<std::uint64_t>(0), [&steps](std::uint64_t s) { return steps.after(s); }, kBytes,
        [&steps](std::uint64_t s, std::uint8_t* b) { return steps.readStep(s, b); }, ahead, nullptr, readers);
}

} // namespace

TEST(StepReader, TakenStepsHoldTheirBytesAndJumpsReadNoStepTwice)
{
    struct Case {
        const char* what;
        std::vector<std::uint64_t> taken;   // 0 first; a gap is a jump
    };
    const Case cases[] = {
        {"every step", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"jumps over read-ahead steps", {0, 1, 5, 6, 9}},
        {"a jump to the step read ahead", {0, 2, 3, 4, 8, 9}},
        {"the last step only", {0, 9}},
    };
    // Read ahead by one reader or by several at once.
    for (const int readers : {0, 1, 2, 3}) {
        const bool ahead = readers != 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << readers << " readers");
            Steps steps{9, 1, {}, {}, {3, 8}};
            {
                // The scope ends the reader before steps.read is looked at below without its
                // mutex.
                StepReader reader = makeReader(steps, ahead, std::max(1, readers));
                std::uint64_t previous = 0;
                for (std::size_t k = 0; k < c.taken.size(); ++k) {
                    const std::uint64_t want = c.taken[k];
                    // The first step and each step after a gap go through take, direct successors
                    // through next: for {0, 1, 5, 6, 9} that is take(0), next, take(5), next,
                    // take(9).
                    const StepReader::Step got = k > 0 && want == previous + 1 ? reader.next() : reader.take(want);
                    ASSERT_NE(got.buffer, nullptr);
                    EXPECT_EQ(got.step, want);
                    EXPECT_EQ(got.whole, want != 3 && want != 8);
                    // This also holds for steps 3 and 8: a failed read clears whole, but the
                    // buffer is still handed out with what was read.
                    EXPECT_TRUE(std::all_of(got.buffer, got.buffer + kBytes, [&](std::uint8_t b) { return b == want; }));
                    previous = want;
                }
                EXPECT_EQ(reader.next().buffer, nullptr) << "no step after the last";
            }
            std::vector<std::uint64_t> sorted = steps.read;
            std::sort(sorted.begin(), sorted.end());
            // Sorting puts repeats side by side. Steps read ahead and then jumped over may be in
            // the log; a repeat or a missing taken step may not.
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a step read twice";
            for (const std::uint64_t want : c.taken)
                EXPECT_TRUE(std::count(sorted.begin(), sorted.end(), want)) << want;
            // Without read-ahead the log must match exactly: a skipped step is not read, and the
            // order is kept.
            if (!ahead) {
                EXPECT_EQ(steps.read, c.taken);
            }
        }
    }
}

// A loop stopped after its first step: the reader, one step ahead, ends
// without reading the rest.
TEST(StepReader, ALoopThatLeavesEarlyEndsTheReader)
{
    Steps steps{1000, 1, {}, {}, {}};
    {
        StepReader reader = makeReader(steps, true);
        ASSERT_NE(reader.next().buffer, nullptr);
    }
    // Of 1001 steps one was taken, which leaves room for two read ahead.
    EXPECT_LE(steps.read.size(), 3u);
    // Without a first step the read callback must not run, and next answers a null buffer.
    StepReader none(std::nullopt, [](std::uint64_t) { return std::optional<std::uint64_t>(); }, kBytes,
                    [](std::uint64_t, std::uint8_t*) { ADD_FAILURE() << "nothing to read"; return false; }, true);
    EXPECT_EQ(none.next().buffer, nullptr);
}

// Buffers a caller keeps go from one reader to the next while they are large
// enough: the second reader's steps are read into the first one's buffers.
TEST(StepReader, KeptBuffersServeTheNextReaderThatFitsInThem)
{
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read when taken");
        StepReader::Buffers kept;
        // Each run reads steps 0 to 5 with a fresh reader and answers the distinct buffers it was
        // handed. The reader ends with the run, while kept lives on.
        const auto run = [&](std::size_t bytes) {
            Steps steps{5, 1, {}, {}, {}};
            std::vector<const std::uint8_t*> used;
            StepReader reader(
                std::optional<std::uint64_t>(0), [&steps](std::uint64_t s) { return steps.after(s); }, bytes,
                [&steps](std::uint64_t s, std::uint8_t* b) { return steps.readStep(s, b); }, ahead, &kept);
            for (std::uint64_t want = 0; want <= 5; ++want) {
                const StepReader::Step got = reader.next();
                EXPECT_EQ(got.step, want);
                EXPECT_TRUE(std::all_of(got.buffer, got.buffer + kBytes, [&](std::uint8_t b) { return b == want; }));
                if (std::find(used.begin(), used.end(), got.buffer) == used.end())
                    used.push_back(got.buffer);
            }
            return used;
        };
        const std::vector<const std::uint8_t*> first = run(kBytes);
        EXPECT_EQ(kept.bytes, kBytes);
        ASSERT_NE(kept.data[0], nullptr);
        ASSERT_NE(kept.data[1], nullptr);
        for (const std::uint8_t* b : first)
            EXPECT_TRUE(b == kept.data[0].get() || b == kept.data[1].get());
        const std::uint8_t* const lent[] = {kept.data[0].get(), kept.data[1].get()};
        for (const std::uint8_t* b : run(kBytes / 2))
            EXPECT_TRUE(b == lent[0] || b == lent[1]) << "a smaller reader takes the kept buffers";
        // The size stays 64 after a run that asked for 32: it tells what the buffers can hold, not
        // what was last asked for.
        EXPECT_EQ(kept.bytes, kBytes);
        run(kBytes * 2);
        EXPECT_EQ(kept.bytes, kBytes * 2) << "a larger reader keeps its own";
    }
}
