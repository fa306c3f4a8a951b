// The deep scans' read window: zeros of the size asked for, writable to its
// last byte, and aligned to a huge page once it spans one.
#include "core/read_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

TEST(ReadWindow, HoldsZerosOfTheSizeAskedAndHugeOnesAreAligned)
{
    constexpr std::size_t kHuge = ReadWindow::kHugePage;
    struct Case {
        std::size_t bytes;
        bool aligned;   // to a huge page
    };
    // The exFAT loop's window is 8 MiB and two sectors; the others are the edges.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{4096, false}, Case{kHuge - 1, false},
                         Case{kHuge, true}, Case{kHuge + 1, true}, Case{(8u << 20) + 1024, true}}) {
        SCOPED_TRACE(c.bytes);
        ReadWindow window(c.bytes);
        ASSERT_NE(window.data(), nullptr);
        EXPECT_EQ(window.size(), c.bytes);
        EXPECT_TRUE(std::all_of(window.data(), window.data() + window.size(), [](std::uint8_t b) { return b == 0; }));
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window.data()) % kHuge, 0u);
        }
        if (c.bytes != 0) {
            window.data()[0] = 1;
            window.data()[c.bytes - 1] = 2;
            EXPECT_EQ(window.data()[c.bytes - 1], 2);
        }
    }
}

} // namespace
