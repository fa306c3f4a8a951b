// INDX records of a directory index: update sequence and entries.
#include "engines/ntfs/ntfs_index.h"

#include "core/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 4096-byte INDX record with one named entry and the end entry, its
// update sequence at `usaOffset` (9 words: the check value and the real
// last two bytes of each of the 8 sectors).
std::vector<std::uint8_t> indxRecord(std::uint16_t usaOffset)
{
    std::vector<std::uint8_t> r(4096, 0);
    std::memcpy(r.data(), "INDX", 4);
    bytes::putLe16(r.data() + 4, usaOffset);
    bytes::putLe16(r.data() + 6, 9);
    // Entries start at 0x18 + 0x40.
    bytes::putLe32(r.data() + 0x18, 0x40);
    std::uint8_t* e = r.data() + 0x58;
    const char16_t name[] = u"a.txt";
    bytes::putLe32(e, 42);                 // record 42
    bytes::putLe16(e + 8, 0x68);           // entry length
    bytes::putLe16(e + 10, 0x52 - 0x10 + 10);
    bytes::putLe32(e + 0x10, 5);           // parent: the root
    bytes::putLe64(e + 0x40, 1234);        // size
    e[0x50] = 5;
    e[0x51] = 1;                           // Win32 name
    for (int i = 0; i < 5; ++i)
        bytes::putLe16(e + 0x52 + 2 * i, name[i]);
    std::uint8_t* end = e + 0x68;
    bytes::putLe16(end + 8, 0x10);
    bytes::putLe16(end + 12, 0x02);        // the last entry
    // Sector ends hold the check value; their real bytes are in the array.
    for (int k = 0; k < 8; ++k) {
        std::uint8_t* tail = r.data() + k * 512 + 510;
        if (usaOffset + 2 * (k + 1) + 2 <= 512)
            std::memmove(r.data() + usaOffset + 2 * (k + 1), tail, 2);   // may overlap the tail
        tail[0] = 0xAB;
        tail[1] = 0xCD;
    }
    return r;
}

TEST(NtfsIndexRecord, EntriesAndSectorEndsAreRestored)
{
    std::vector<std::uint8_t> r = indxRecord(0x28);
    std::vector<ntfs::IndexEntry> out;
    ASSERT_TRUE(ntfs::ParseIndexRecord(r.data(), 4096, out, false));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].record, 42u);
    EXPECT_EQ(out[0].parent, 5u);
    EXPECT_EQ(out[0].size, 1234u);
    EXPECT_EQ(out[0].name, QStringLiteral("a.txt"));
    EXPECT_EQ(r[4096 - 2], 0);   // the real last bytes are back
    r[0] = 'X';
    out.clear();
    EXPECT_FALSE(ntfs::ParseIndexRecord(r.data(), 4096, out, false));
    EXPECT_TRUE(out.empty());
}

TEST(NtfsIndexRecord, UpdateSequenceReachingTheFirstSectorEndIsNotApplied)
{
    // Found by the INDX fuzzer: an array at 506 made the first fix-up copy
    // bytes 508-509 onto 510-511, overlapping itself. Whatever the offset,
    // the record is parsed without touching memory outside it.
    for (std::uint16_t usaOffset : {std::uint16_t{504}, std::uint16_t{505}, std::uint16_t{506}, std::uint16_t{507},
                                    std::uint16_t{508}, std::uint16_t{510}, std::uint16_t{4094},
                                    std::uint16_t{0xFFFF}}) {
        std::vector<std::uint8_t> r = indxRecord(usaOffset);
        std::vector<ntfs::IndexEntry> out;
        EXPECT_TRUE(ntfs::ParseIndexRecord(r.data(), 4096, out, false)) << usaOffset;
        ASSERT_EQ(out.size(), 1u) << usaOffset;
        EXPECT_EQ(out[0].name, QStringLiteral("a.txt"));
    }
}

} // namespace
