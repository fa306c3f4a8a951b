/*
 * Checks the stored form of a found entry: a record is filled, encoded to 88 bytes, read back at
 * fixed little-endian offsets, then decoded and compared with the original. Two members do not
 * survive the trip, so the original has them cleared before the comparison.
 */
#include "core/byte_order.h"
#include "found/found_entry.h"

#include <gtest/gtest.h>

using namespace bytes;

TEST(FoundEntryRecord, FieldsSitAtTheirOffsets)
{
    // No byte repeats within a wide number, so a wrong byte order shows: the lowest byte of size,
    // 0x08, has to stand first, at offset 8.
    FoundEntryRecord r;
    r.size = 0x0102030405060708ull;
    r.startLocation = 0x1112131415161718ull;
    r.parentId = 0x21222324;
    r.id = 0x31323334;
    r.attributes = 0x20;
    r.modifyTime = 0x4142434445464748ull;
    r.createTime = 0x5152535455565758ull;
    r.originRef = 0x6162636465666768ull;
    r.sectorsPerUnit = 8;
    r.flags = 0x07;
    r.treeMark = 1;
    r.typeFolderId = 0x7FFFF5A8;
    r.typeMark = 2;
    r.markedInView = 3;
    r.viewKind = 3;
    r.deletedListMark = 1;
    r.inDeletedList = 1;
    r.firstSectorOffset = 0x7172;
    r.cameraCode = 5;
    r.opticalSession = 3;
    r.kindBits = 0x45;
    r.fsCode = 2;
    r.extraKind = 8;
    r.previewRegion = std::make_shared<PreviewRegion>(PreviewRegion{1, 2, 3, 4});
    const QByteArray a = r.encode();
    ASSERT_EQ(a.size(), 88);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a.constData());
    EXPECT_EQ(le32(p + 0), 0u);
    EXPECT_EQ(le32(p + 4), 0u);
    EXPECT_EQ(le64(p + 8), r.size);
    EXPECT_EQ(le64(p + 16), r.startLocation);
    EXPECT_EQ(le32(p + 24), r.parentId);
    EXPECT_EQ(le32(p + 28), r.id);
    EXPECT_EQ(le32(p + 32), 0u);
    EXPECT_EQ(p[36], 0x20);
    // The single attributes byte at 36 puts the times at odd offsets, 37 and 45, with no padding
    // between fields.
    EXPECT_EQ(le64(p + 37), r.modifyTime);
    EXPECT_EQ(le64(p + 45), r.createTime);
    EXPECT_EQ(le64(p + 53), r.originRef);
    EXPECT_EQ(p[61], 8);
    EXPECT_EQ(p[62], 7);
    EXPECT_EQ(p[63], 1);
    EXPECT_EQ(le32(p + 64), 0x7FFFF5A8u);
    EXPECT_EQ(p[68], 2);
    EXPECT_EQ(p[69], 3);
    EXPECT_EQ(p[70], 3);
    EXPECT_EQ(p[71], 1);
    EXPECT_EQ(p[72], 1);
    EXPECT_EQ(le16(p + 73), 0x7172);
    EXPECT_EQ(p[75], 5);
    EXPECT_EQ(p[76], 0);
    EXPECT_EQ(p[77], 0x45);
    EXPECT_EQ(p[78], 2);
    EXPECT_EQ(p[79], 8);
    EXPECT_EQ(le32(p + 80), 0u);
    EXPECT_EQ(le32(p + 84), 0u);

    auto back = FoundEntryRecord::decode(a);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->previewRegion) << "blocks are stored after the record, not in it";
    r.previewRegion.reset();
    EXPECT_EQ(back->opticalSession, 0) << "the session number is not stored";
    r.opticalSession = 0;
    EXPECT_EQ(*back, r);
    // One byte short of 88 gives an empty result, not a partly filled record.
    EXPECT_FALSE(FoundEntryRecord::decode(a.left(87)));

    // data() detaches this copy, so only its word at 32 changes and a stays as encoded.
    QByteArray withLinks = a;
    putLe32(reinterpret_cast<std::uint8_t*>(withLinks.data()) + 32, 0xDEADBEEF);
    EXPECT_EQ(*FoundEntryRecord::decode(withLinks), r) << "link words are ignored";
}
