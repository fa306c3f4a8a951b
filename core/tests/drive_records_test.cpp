/*
 * Pins the byte layout of the fixed-size drive records and the behaviour of the list that links
 * nodes together. The layout tests fill a record, encode it, read values back at hard-coded
 * offsets with the byte-order helpers, then decode the same buffer and compare it with the
 * original. Members that point at other records or lists do not survive that trip, so they are
 * cleared from the expected value before comparing. The remaining tests cover damaged or short
 * buffers, list linking and numbering, and which kinds carry a disk or a volume record.
 */
#include "core/byte_order.h"
#include "core/drive_records.h"

#include <gtest/gtest.h>

using namespace bytes;

namespace {

// Gives an unsigned view into the array without a bounds check, so callers assert the encoded size
// first. The pointer is valid only while the array lives unchanged.
const std::uint8_t* at(const QByteArray& a, int off) { return reinterpret_cast<const std::uint8_t*>(a.constData()) + off; }

// Most multi-byte numbers are built from differing bytes, so a shifted field or reversed byte
// order changes the value read back. For example, 0x0102030405060708 must be stored as 08 07 06 05
// 04 03 02 01.
VolumeRecord sentinelVolume()
{
    VolumeRecord v;
    v.letterIndex = 0x11;
    v.rootPath = QStringLiteral("/media/usb");
    v.label = QString(32, QLatin1Char('L'));       // 32 characters fill the field with its terminator
    v.driveTypeText = QStringLiteral("FIXED");
    v.freeSpace = 0x0102030405060708ull;
    v.totalBytes = 0x1112131415161718ull;
    v.fsName = QStringLiteral("NTFS");
    v.spansDisks = 1;
    v.diskId = 0x81;
    v.startSector = 0x2122232425262728ull;
    v.sectorCount = 0x3132333435363738ull;
    v.endSector = 0x4142434445464748ull;
    v.fsCode = 7;
    v.fsFamily = 4;
    v.bytesPerSector = 512;
    v.fatSize = 0x51525354;
    v.reservedSectors = 0x61626364;
    v.rootDirSectors = 0x7172;
    v.sectorsPerCluster = 0x73;
    v.rootCluster = 0x81828384;
    v.extraCount = 0x91929394;
    v.mftSector = 0xA1A2A3A4A5A6A7A8ull;
    v.mftMirrorSector = 0xB1B2B3B4B5B6B7B8ull;
    v.ntfsSectorsPerCluster = 0xC1C2;
    v.extSuperblockSector = 0xD1D2D3D4D5D6D7D8ull;
    v.extSectorsPerBlock = 0xE1E2E3E4;
    v.partitionOrdinal = 0xF1F2;
    v.sizeText = QStringLiteral("12.50 GB");
    v.isFreeSpace = 1;
    v.mapEntryCount = 0x0A0B0C0D;
    v.mapStartSector = 0x1A1B1C1D;
    v.parentDiskNodeId = 0x2A2B2C2D;
    v.partitionScheme = 3;
    return v;
}

} // namespace

TEST(VolumeRecord, FieldsSitAtTheirOffsets)
{
    VolumeRecord v = sentinelVolume();
    // The list is filled to show that it adds nothing to the record: the size stays 442, and the
    // count at offset 326 remains the value set by hand, not 3.
    v.extraList = {1, 2, 3};
    const QByteArray a = v.encode();
    // A fatal assertion, because the reads below go up to byte 441 and would run past a shorter
    // buffer.
    ASSERT_EQ(a.size(), 442);
    EXPECT_EQ(a[0], 0x11);
    EXPECT_EQ(utf16Field(at(a, 1), 32), QStringLiteral("/media/usb"));
    // The label starts at 65 and has 33 two-byte units: the last character sits at 127, the
    // terminator at 129, and the next field begins at 131.
    EXPECT_EQ(le16(at(a, 65 + 2 * 31)), 'L');
    EXPECT_EQ(le16(at(a, 65 + 2 * 32)), 0) << "terminator inside the 33-unit label";
    EXPECT_EQ(utf16Field(at(a, 131), 32), QStringLiteral("FIXED"));
    EXPECT_EQ(le64(at(a, 195)), 0x0102030405060708ull);
    EXPECT_EQ(le64(at(a, 203)), 0x1112131415161718ull);
    EXPECT_EQ(utf16Field(at(a, 211), 32), QStringLiteral("NTFS"));
    EXPECT_EQ(static_cast<std::uint8_t>(a[275]), 1);
    // Without the cast, a signed char holding 0x81 would compare as -127 and the check would fail.
    // Values below 0x80, such as the first byte, work either way.
    EXPECT_EQ(static_cast<std::uint8_t>(a[276]), 0x81);
    EXPECT_EQ(le64(at(a, 277)), 0x2122232425262728ull);
    EXPECT_EQ(le64(at(a, 285)), 0x3132333435363738ull);
    EXPECT_EQ(le64(at(a, 293)), 0x4142434445464748ull);
    EXPECT_EQ(static_cast<std::uint8_t>(a[301]), 7);
    EXPECT_EQ(static_cast<std::uint8_t>(a[302]), 4);
    EXPECT_EQ(le32(at(a, 303)), 512u);
    EXPECT_EQ(le32(at(a, 307)), 0x51525354u);
    EXPECT_EQ(le32(at(a, 311)), 0x61626364u);
    EXPECT_EQ(le16(at(a, 315)), 0x7172);
    EXPECT_EQ(static_cast<std::uint8_t>(a[317]), 0x73);
    EXPECT_EQ(le32(at(a, 318)), 0x81828384u);
    EXPECT_EQ(le32(at(a, 322)), 0u) << "pointer field written as 0";
    EXPECT_EQ(le32(at(a, 326)), 0x91929394u);
    EXPECT_EQ(le64(at(a, 330)), 0xA1A2A3A4A5A6A7A8ull);
    EXPECT_EQ(le64(at(a, 338)), 0xB1B2B3B4B5B6B7B8ull);
    EXPECT_EQ(le16(at(a, 346)), 0xC1C2);
    EXPECT_EQ(le64(at(a, 348)), 0xD1D2D3D4D5D6D7D8ull);
    EXPECT_EQ(le32(at(a, 356)), 0xE1E2E3E4u);
    EXPECT_EQ(static_cast<std::uint8_t>(a[360]), 0);
    EXPECT_EQ(le16(at(a, 361)), 0xF1F2);
    EXPECT_EQ(utf16Field(at(a, 363), 32), QStringLiteral("12.50 GB"));
    EXPECT_EQ(static_cast<std::uint8_t>(a[427]), 1);
    EXPECT_EQ(le32(at(a, 428)), 0x0A0B0C0Du);
    EXPECT_EQ(le32(at(a, 432)), 0x1A1B1C1Du);
    EXPECT_EQ(le32(at(a, 436)), 0x2A2B2C2Du);
    EXPECT_EQ(static_cast<std::uint8_t>(a[440]), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(a[441]), 3);

    auto back = VolumeRecord::decode(a);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->extraList.empty()) << "the extra list is read by the file reader, not here";
    v.extraList.clear();
    EXPECT_EQ(*back, v);
}

// The layout adds up as 1 + 8 + 4 + 64 + 210 + 4 = 291 bytes, the two texts being 32 and 105
// UTF-16 units. An identity is attached on purpose, yet the last four bytes must be zero and
// decoding must yield none.
TEST(DiskRecord, FieldsSitAtTheirOffsetsAndIdentityIsNotStored)
{
    DiskRecord d;
    d.driveNumber = 0x83;
    d.totalSectors = 0x0102030405060708ull;
    d.bytesPerSector = 2048;
    d.sizeText = QStringLiteral("931.51 GB");
    d.volumeLetters = QStringLiteral("Drive: C: D: ");
    d.identity = DiskIdentityRecord{};
    d.identity->model = "Model";
    const QByteArray a = d.encode();
    ASSERT_EQ(a.size(), 291);
    EXPECT_EQ(static_cast<std::uint8_t>(a[0]), 0x83);
    EXPECT_EQ(le64(at(a, 1)), 0x0102030405060708ull);
    EXPECT_EQ(le32(at(a, 9)), 2048u);
    EXPECT_EQ(utf16Field(at(a, 13), 32), QStringLiteral("931.51 GB"));
    EXPECT_EQ(utf16Field(at(a, 77), 105), QStringLiteral("Drive: C: D: "));
    EXPECT_EQ(le32(at(a, 287)), 0u);

    auto back = DiskRecord::decode(a);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->identity);
    d.identity.reset();
    EXPECT_EQ(*back, d);
}

// The three texts take 41, 21 and 9 single-byte characters after a four-byte field, which puts the
// first number at 4 + 41 + 21 + 9 = 75.
TEST(DiskIdentityRecord, FieldsSitAtTheirOffsets)
{
    DiskIdentityRecord r;
    r.attributeList.push_back({194, QStringLiteral("Temperature"), 40, 0, 30, 1});
    r.model = QByteArray(45, 'M');    // longer than the field: cut to 40
    r.serial = "S123";
    r.firmware = "FW01";
    r.temperatureRaw = 0x11223344;
    r.temperature = 0x5566;
    r.smartEnabled = 1;
    r.smartState = 2;
    r.cylinders = 0x0102;
    r.heads = 0x0304;
    r.sectorsPerTrack = 0x0506;
    r.lbaSectors = 0x0708090A;
    r.attributeCount = 1;
    const QByteArray a = r.encode();
    ASSERT_EQ(a.size(), 94);
    EXPECT_EQ(le32(at(a, 0)), 0u);
    // Reading all 41 bytes but getting 40 characters shows that the cut leaves room for a
    // terminator at byte 44.
    EXPECT_EQ(charField(at(a, 4), 41), QByteArray(40, 'M'));
    EXPECT_EQ(charField(at(a, 45), 21), QByteArray("S123"));
    EXPECT_EQ(charField(at(a, 66), 9), QByteArray("FW01"));
    EXPECT_EQ(le32(at(a, 75)), 0x11223344u);
    EXPECT_EQ(le16(at(a, 79)), 0x5566);
    EXPECT_EQ(static_cast<std::uint8_t>(a[81]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(a[82]), 2);
    EXPECT_EQ(le16(at(a, 83)), 0x0102);
    EXPECT_EQ(le16(at(a, 85)), 0x0304);
    EXPECT_EQ(le16(at(a, 87)), 0x0506);
    EXPECT_EQ(le32(at(a, 89)), 0x0708090Au);
    EXPECT_EQ(static_cast<std::uint8_t>(a[93]), 1);

    auto back = DiskIdentityRecord::decode(a);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->attributeList.empty());
    r.attributeList.clear();
    // The expected model is shortened too, since the five characters cut by encoding cannot come
    // back.
    r.model = QByteArray(40, 'M');
    EXPECT_EQ(*back, r);
}

TEST(DriveListNode, FieldsSitAtTheirOffsetsAndLengthsCountBytes)
{
    DriveListNode n;
    n.id = 0x0101;
    n.flags = 0x01;
    n.kind = kImageFixedDisk;
    n.imagePath = QStringLiteral("/home/u/disk.img");
    n.name = QStringLiteral("disk.img");
    n.createdText = QStringLiteral("Dec 14, 2026");
    n.sizeText = "1.50 GB";
    n.disk = DiskRecord{};
    const QByteArray a = n.encode();
    ASSERT_EQ(a.size(), 960);
    EXPECT_EQ(le32(at(a, 0)), 0u);
    EXPECT_EQ(le16(at(a, 4)), 0x0101);
    EXPECT_EQ(static_cast<std::uint8_t>(a[6]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(a[7]), 6);
    EXPECT_EQ(le32(at(a, 8)), 0u);
    EXPECT_EQ(utf16Field(at(a, 12), 260), n.imagePath);
    EXPECT_EQ(utf16Field(at(a, 532), 128), n.name);
    EXPECT_EQ(utf16Field(at(a, 788), 32), n.createdText);
    // Bytes 852 to 915, between the created text and the size text, must stay zero.
    for (int i = 852; i < 916; ++i)
        EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(charField(at(a, 916), 32), QByteArray("1.50 GB"));
    // The lengths count UTF-16 bytes without the terminator: the 16-character path gives 32, the
    // 8-character name 16 and the 12-character date 24.
    EXPECT_EQ(le32(at(a, 948)), 2u * 16);
    EXPECT_EQ(le32(at(a, 952)), 2u * 8);
    EXPECT_EQ(le32(at(a, 956)), 2u * 12);

    auto back = DriveListNode::decode(a);
    ASSERT_TRUE(back);
    // The node was encoded with a disk attached, but only a zero is stored at offset 8, so the
    // expected node must drop it before the comparison.
    n.disk.reset();
    EXPECT_TRUE(back->sameContent(n));
}

TEST(DriveRecords, DecodingIgnoresPointerFieldsAndShortBuffers)
{
    QByteArray node(960, '\0');
    QByteArray vol(442, '\0');
    QByteArray disk(291, '\0');
    QByteArray ident(94, '\0');
    // Garbage "addresses" in every pointer field must never be followed.
    putLe32(reinterpret_cast<std::uint8_t*>(node.data()), 0xDEADBEEF);
    putLe32(reinterpret_cast<std::uint8_t*>(node.data()) + 8, 0xDEADBEEF);
    putLe32(reinterpret_cast<std::uint8_t*>(vol.data()) + 322, 0xDEADBEEF);
    putLe32(reinterpret_cast<std::uint8_t*>(disk.data()) + 287, 0xDEADBEEF);
    putLe32(reinterpret_cast<std::uint8_t*>(ident.data()), 0xDEADBEEF);
    auto n = DriveListNode::decode(node);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_FALSE(n->disk);
    EXPECT_FALSE(n->volume);
    // The results are dereferenced directly, which relies on a buffer of exactly the record size
    // decoding successfully.
    EXPECT_TRUE(VolumeRecord::decode(vol)->extraList.empty());
    EXPECT_FALSE(DiskRecord::decode(disk)->identity);
    EXPECT_TRUE(DiskIdentityRecord::decode(ident)->attributeList.empty());

    // One byte less than the full record is enough for each decoder to return an empty result
    // instead of a partial record.
    EXPECT_FALSE(DriveListNode::decode(node.left(959)));
    EXPECT_FALSE(VolumeRecord::decode(vol.left(441)));
    EXPECT_FALSE(DiskRecord::decode(disk.left(290)));
    EXPECT_FALSE(DiskIdentityRecord::decode(ident.left(93)));

    // Texts without a terminator stop at the end of their field.
    QByteArray full(960, '\x41');
    // Every length field here reads 0x41414141, yet the path still ends at its 260 units and the
    // size text at its 32 characters.
    auto f = DriveListNode::decode(full);
    EXPECT_EQ(f->imagePath.size(), 260);
    EXPECT_EQ(f->sizeText.size(), 32);
}

TEST(DriveList, AppendLinksNodesAndNumbersFrom257)
{
    DriveList list;
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    DriveListNode& disk = list.append(kFixedDisk, 0x80);
    EXPECT_EQ(list.head(), &disk);
    EXPECT_EQ(list.last(), &disk);
    // Numbering starts at 257 even though a node with id 0x80 is already in the list.
    EXPECT_EQ(list.takeNextDriveNumber(), 257);
    DriveListNode& vol = list.append(kVolume, 257);
    // The reference from the first append is used after the second one, so appending must not move
    // existing nodes.
    EXPECT_EQ(disk.next, &vol);
    EXPECT_EQ(vol.next, nullptr);
    EXPECT_EQ(list.takeNextDriveNumber(), 258);
    EXPECT_EQ(list.findById(257), &vol);
    EXPECT_EQ(list.findById(999), nullptr);
    EXPECT_EQ(list.size(), 2u);
}

TEST(DriveRecords, KindsAndTheirRecords)
{
    // The loops count in int so that a failure prints the kind as a number; a std::uint8_t would
    // be streamed as a character.
    for (int k : {0, 4, 5, 6, 9, 16})
        EXPECT_TRUE(kindHasDiskRecord(static_cast<std::uint8_t>(k))) << k;
    for (int k : {1, 2, 3, 7, 10, 13, 14, 15, 17, 18, 19, 24, 25})
        EXPECT_TRUE(kindHasVolumeRecord(static_cast<std::uint8_t>(k))) << k;
    // These kinds carry neither record, so both predicates must reject them.
    for (int k : {8, 20, 21, 23}) {
        EXPECT_FALSE(kindHasDiskRecord(static_cast<std::uint8_t>(k))) << k;
        EXPECT_FALSE(kindHasVolumeRecord(static_cast<std::uint8_t>(k))) << k;
    }
}
