// The two size texts: rounded for the drive pages, cut for image volumes.
#include "core/drive_size_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DriveSizeText, RoundedAndCutSideBySide)
{
    struct Case {
        std::uint64_t bytes;
        const char* rounded;
        const char* cut;
    };
    // The unit is picked before rounding: 1048575 bytes are 1023.999 KB, which rounds to "1024.00
    // KB" and does not move up to MB. The cut text drops further digits and trailing zeros, giving
    // "1023.99 KB" and "1.5 KB".
    const Case cases[] = {
        {0, "0.00 KB", "0 KB"},
        {1, "0.00 KB", "0 KB"},
        {1536, "1.50 KB", "1.5 KB"},
        {1048575, "1024.00 KB", "1023.99 KB"},
        {1048576, "1.00 MB", "1 MB"},
        {(1ull << 30) - 1, "1024.00 MB", "1023.99 MB"},
        {3ull << 30, "3.00 GB", "3 GB"},
        {(5ull << 30) + (1ull << 28), "5.25 GB", "5.25 GB"},
        {(1ull << 30) + (1ull << 30) / 20, "1.05 GB", "1.04 GB"},   // 1.0499999 GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(drivetext::sizeTextOfBytes(c.bytes), QLatin1String(c.rounded));
        EXPECT_EQ(drivetext::byteSizeText(c.bytes), QLatin1String(c.cut));
    }
    // 2048 sectors of 512 bytes are 1048576 bytes.
    EXPECT_EQ(drivetext::sizeTextOfSectors(2048), QStringLiteral("1.00 MB"));
    // Only the length is checked for this extreme count, at most 31 characters.
    EXPECT_EQ(drivetext::sizeTextOfSectors(UINT64_MAX).size() <= 31, true);
}

} // namespace
