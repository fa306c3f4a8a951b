/*
 * Checks how signature records of 328 bytes are read from a file, converted between file and host
 * byte order, and judged fit for matching. Loading cuts the file into whole records and fills two
 * equal lists, and a record that can't be matched is still kept in both. The later tests build on
 * the same encoding: records are made in memory, encoded, written to a temporary folder and loaded
 * again. The last test goes through the shared GlobalApp object, whose signature path must be set
 * before its load is called.
 */
#include "core/byte_order.h"
#include "core/global_app.h"
#include "core/signature_file.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

namespace {

// The two length fields are set by hand and must agree with the texts: 10 for the name and 9 for
// the extension. The caller picks typeId, which lets a test tell otherwise equal records apart.
SignatureRecord jpegRecord(std::uint8_t typeId)
{
    SignatureRecord r;
    r.typeName = "JPEG Image";
    r.typeNameLength = 10;
    r.extension = "JPEG, JPG";
    r.extensionLength = 9;
    r.headerOffset = 0;
    r.headerLength = 3;
    r.headerBytes = {0xFF, 0xD8, 0xFF};
    r.selected = 1;
    r.reserved313 = 1;
    r.typeId = typeId;
    r.maxSizeKb = 30000;
    r.builtIn = 1;
    r.group = 3;
    r.isMainEntry = 1;
    return r;
}

// Numbers the records through typeId, so a loaded list can be checked for order as well as size.
// The number is cut to one byte and would start again at 0 after 255.
QByteArray records(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += jpegRecord(static_cast<std::uint8_t>(i)).encode();
    return out;
}

} // namespace

TEST(SignatureFile, WholeRecordsOnly)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray content;
        std::size_t expected;
    };
    // One byte short of a record gives nothing. Three records and 100 spare bytes, 1084 in all,
    // give three, and the tail is dropped without spoiling the records before it.
    const Case cases[] = {
        {QByteArray(), 0},
        {records(1).left(327), 0},
        {records(1), 1},
        {records(3) + QByteArray(100, '\x55'), 3},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("FileSignatures.cfg"));
        ASSERT_TRUE(testutil::writeFile(path, c.content));
        const SignatureLists lists = LoadSignatureFile(path);
        EXPECT_EQ(lists.all.size(), c.expected) << c.content.size();
        EXPECT_EQ(lists.active, lists.all);
        for (std::size_t i = 0; i < lists.all.size(); ++i)
            EXPECT_EQ(lists.all[i].typeId, i);
    }
    // A file that can't be found gives empty lists, just as an empty file does.
    EXPECT_TRUE(LoadSignatureFile(dir.filePath(QStringLiteral("missing.cfg"))).all.empty());
}

// The bytes are placed by hand rather than by encode(), so an offset or byte order that encode and
// decode both had wrong would still be noticed.
TEST(SignatureFile, FieldsDecodeAtTheirOffsetsWithTheirByteOrder)
{
    QByteArray raw(328, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(raw.data());
    bytes::putLe32(p, 0x12345678);          // link words mean nothing
    bytes::putLe32(p + 4, 0x9ABCDEF0);
    std::memcpy(p + 8, "Photoshop", 9);
    // This length is big-endian in two bytes, unlike the four-byte numbers at 292 and 315.
    p[268] = 0x00; p[269] = 0x09;           // typeNameLength 9
    std::memcpy(p + 272, "PSD", 3);
    p[289] = 0x03;
    p[292] = 0x00; p[293] = 0x00; p[294] = 0x01; p[295] = 0xF8;   // headerOffset 504
    p[296] = 4;
    std::memcpy(p + 297, "8BPS", 4);
    p[312] = 0;                             // not selected: still active after a load
    p[313] = 1;
    p[314] = 7;
    p[315] = 0x00; p[316] = 0x00; p[317] = 0x75; p[318] = 0x30;   // maxSizeKb 30,000
    p[319] = 1;
    p[320] = 3;
    // This field is little-endian, while the other multi-byte numbers set above, apart from the
    // link words, are big-endian. Swapping it along with them would turn 1 into 16777216.
    p[321] = 0x01; p[322] = 0; p[323] = 0; p[324] = 0;            // isMainEntry 1, little-endian

    SignatureRecord r;
    ASSERT_TRUE(SignatureRecord::decode(p, 328, r));
    EXPECT_EQ(r.typeName, QByteArray("Photoshop"));
    EXPECT_EQ(r.typeNameLength, 9u);
    EXPECT_EQ(r.extension, QByteArray("PSD"));
    EXPECT_EQ(r.extensionLength, 3u);
    EXPECT_EQ(r.headerOffset, 504u);
    EXPECT_EQ(r.headerLength, 4);
    EXPECT_EQ(r.headerBytes[0], '8');
    EXPECT_EQ(r.selected, 0);
    EXPECT_EQ(r.typeId, 7);
    EXPECT_EQ(r.maxSizeKb, 30000u);
    EXPECT_EQ(r.builtIn, 1);
    EXPECT_EQ(r.group, 3);
    EXPECT_EQ(r.isMainEntry, 1u);
    // The record isn't selected and yet is matchable: the test looks at the header's place and
    // length, and 504 + 4 ends within 512.
    EXPECT_TRUE(r.isMatchable());

    // Written back, only the link words differ from what was read.
    QByteArray again = r.encode();
    // Decoding doesn't keep the link words, so they are put back by hand. The comparison then
    // covers all 328 bytes, the unused ones included.
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(again.data()), 0x12345678);
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(again.data()) + 4, 0x9ABCDEF0);
    EXPECT_EQ(again, raw);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FileSignatures.cfg"));
    ASSERT_TRUE(testutil::writeFile(path, raw));
    const SignatureLists lists = LoadSignatureFile(path);
    ASSERT_EQ(lists.active.size(), 1u);
    EXPECT_EQ(lists.active[0], r);
}

// SwapSignatureRecord works in place and is its own inverse, so the same call serves reading and
// writing. Calling it once too often would put the numbers back in file order.
TEST(SignatureFile, SwapTwiceIsIdentityAndEncodeDecodeRoundTrips)
{
    SignatureRecord r = jpegRecord(42);
    r.typeNameLength = 0x1234;
    // Four different bytes make any wrong order visible; a number that reads the same both ways
    // would hide it.
    r.headerOffset = 0x01020304;
    r.maxSizeKb = 2097152;
    QByteArray raw = r.encode();
    const QByteArray original = raw;
    auto* p = reinterpret_cast<std::uint8_t*>(raw.data());
    SwapSignatureRecord(p);
    EXPECT_EQ(bytes::le32(p + 268), 0x1234u) << "host order after one swap";
    EXPECT_EQ(bytes::le32(p + 292), 0x01020304u);
    EXPECT_EQ(bytes::le32(p + 315), 2097152u);
    SwapSignatureRecord(p);
    EXPECT_EQ(raw, original);

    SignatureRecord back;
    ASSERT_TRUE(SignatureRecord::decode(reinterpret_cast<const std::uint8_t*>(original.constData()), 328, back));
    EXPECT_EQ(back, r);
    // One byte less than a record is refused.
    EXPECT_FALSE(SignatureRecord::decode(reinterpret_cast<const std::uint8_t*>(original.constData()), 327, back));
}

TEST(SignatureFile, UnsafeRecordsAreKeptButNotMatchable)
{
    struct Case {
        std::uint32_t offset;
        std::uint8_t length;
        bool matchable;
    };
    // A header must have 1 to 15 bytes and end no later than byte 512. So 508 + 4 and 511 + 1 just
    // fit, while 510 + 4 = 514 does not. Fifteen is also the room between the header bytes at 297
    // and the selected flag at 312.
    const Case cases[] = {{0, 0, false}, {0, 1, true},   {0, 15, true},   {0, 16, false},
                          {508, 4, true}, {510, 4, false}, {511, 1, true}, {0xFFFFFFF0u, 15, false}};
    QByteArray file;
    for (const Case& c : cases) {
        SignatureRecord r = jpegRecord(0);
        r.headerOffset = c.offset;
        r.headerLength = c.length;
        EXPECT_EQ(r.isMatchable(), c.matchable) << c.offset << " " << int(c.length);
        file += r.encode();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FileSignatures.cfg"));
    ASSERT_TRUE(testutil::writeFile(path, file));
    // All eight records come back, the four unmatchable ones too. Code that matches headers
    // therefore has to ask isMatchable() itself and can't rely on the load to filter.
    EXPECT_EQ(LoadSignatureFile(path).all.size(), std::size(cases));
}

TEST(SignatureFile, GlobalAppLoadReplacesBothLists)
{
    QTemporaryDir dir;
    GlobalApp& app = GlobalAppInstance();
    app.product.SignatureFilePath = dir.filePath(QStringLiteral("FileSignatures.cfg"));
    ASSERT_TRUE(testutil::writeFile(app.product.SignatureFilePath, records(3)));
    app.LoadSignatureFile();
    // Copies the pointer, not the list, and so stands in for a scan that began before the reload.
    auto first = app.store.ActiveSignatureList;
    ASSERT_EQ(app.store.SignatureList.size(), 3u);
    ASSERT_EQ(first->size(), 3u);

    // A scan holding the old snapshot keeps it intact across a reload.
    ASSERT_TRUE(testutil::writeFile(app.product.SignatureFilePath, records(2)));
    app.LoadSignatureFile();
    // The reload must put a new list in place of the old one. Changing the old list would alter it
    // under whoever still holds it.
    EXPECT_EQ(first->size(), 3u);
    EXPECT_EQ(app.store.ActiveSignatureList->size(), 2u);
    EXPECT_EQ(app.store.SignatureList.size(), 2u);
    QFile::remove(app.product.SignatureFilePath);
    // Loading without a file empties both lists instead of keeping the earlier records. The active
    // list is then an empty list, not a null pointer, so it can still be read.
    app.LoadSignatureFile();
    EXPECT_TRUE(app.store.SignatureList.empty());
    EXPECT_TRUE(app.store.ActiveSignatureList->empty());
}
