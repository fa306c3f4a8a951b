// Lowering a thread's priority changes that thread alone, never raises it,
// and stops at the lowest priority.
#include "platform/thread_priority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered)
{
    const int mine = platform::CurrentThreadNiceValue();
    int before = 0;
    int after = 0;
    int floor = 0;
    bool lowered = false;
    bool negativeIsNoChange = false;
    // The worker fills the captured locals without a lock, so they may be read only after the
    // join.
    std::thread worker([&] {
        before = platform::CurrentThreadNiceValue();
        lowered = platform::LowerCurrentThreadPriority(5);
        after = platform::CurrentThreadNiceValue();
        negativeIsNoChange = platform::LowerCurrentThreadPriority(-10) && platform::CurrentThreadNiceValue() == after;
        // A hundred steps exceed the whole nice range, so the result must be 19 whatever value the
        // thread began with.
        platform::LowerCurrentThreadPriority(100);
        floor = platform::CurrentThreadNiceValue();
    });
    worker.join();
    EXPECT_TRUE(lowered);
    // Holds under a raised nice value too: from 0 it expects 5, from 17 it expects 19.
    EXPECT_EQ(after, std::min(19, before + 5));
    EXPECT_TRUE(negativeIsNoChange);
    EXPECT_EQ(floor, 19);
    EXPECT_EQ(platform::CurrentThreadNiceValue(), mine) << "the caller's own thread is unchanged";
}
