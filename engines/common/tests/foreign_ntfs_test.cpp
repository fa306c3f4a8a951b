// The data sizes of NTFS file records met on other volumes: both sizes are
// read only when they lie wholly inside the record.
#include "engines/common/foreign_ntfs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

void le16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void le64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A "FILE0" record with its non-resident data attribute at `dataAt`
// (a standard-information attribute fills the room before it), protected
// by the update sequence like a record on disk.
std::array<std::uint8_t, 1024> recordWithDataAt(std::uint16_t dataAt, std::uint64_t allocated,
                                                std::uint64_t initialised)
{
    std::array<std::uint8_t, 1024> r{};
    std::memcpy(r.data(), "FILE0", 5);
    le16(r.data() + 4, 48);   // update sequence at 48, 3 entries
    le16(r.data() + 6, 3);
    le16(r.data() + 20, 56);  // first attribute
    le16(r.data() + 22, 1);   // in use, a file
    r[56] = 0x10;
    le16(r.data() + 56 + 4, static_cast<std::uint16_t>(dataAt - 56));
    r[dataAt] = 0x80;
    le16(r.data() + dataAt + 4, static_cast<std::uint16_t>(1024 - dataAt));
    r[dataAt + 8] = 1;        // non-resident
    le64(r.data() + dataAt + 40, allocated);
    if (dataAt + 64u <= 1024u)
        le64(r.data() + dataAt + 56, initialised);
    // The fix-up: the sectors' last words move into the array.
    le16(r.data() + 48, 0x0707);
    for (int s = 0; s < 2; ++s) {
        std::memcpy(r.data() + 50 + 2 * s, r.data() + 510 + 512 * s, 2);
        le16(r.data() + 510 + 512 * s, 0x0707);
    }
    return r;
}

} // namespace

TEST(ForeignNtfs, DataSizesInsideTheRecordAreRead)
{
    const auto r = recordWithDataAt(960, 8192, 5000);
    std::uint64_t initialised = 1;
    EXPECT_EQ(foreign_ntfs::RecordDataSize(r.data(), 1u << 20, &initialised), 8192u);
    EXPECT_EQ(initialised, 5000u);
}

TEST(ForeignNtfs, SizeStraddlingTheRecordEndGivesZero)
{
    // The initialised size would run 2 bytes past the record.
    for (const std::uint16_t at : {962, 966}) {
        const auto r = recordWithDataAt(at, 8192, 0);
        std::uint64_t initialised = 1;
        EXPECT_EQ(foreign_ntfs::RecordDataSize(r.data(), 1u << 20, &initialised), 0u) << at;
        EXPECT_EQ(initialised, 0u) << at;
    }
}
