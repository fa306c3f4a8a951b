/*
 * Checks the NTFS record parser against 1024-byte file records built in memory, so no volume is
 * needed. RecordBuilder chains attributes in the order they are to be stored, and finish() returns
 * the bytes with sector-end fixups still in place. The parser functions then read names, times,
 * sizes, data locations and attribute lists straight from that buffer. Much of the weight lies on
 * damaged or extreme input, where the expected answer is false, zero, an empty optional or a
 * clamped length.
 */
#include "engines/common/ntfs_records.h"

#include "engines/ntfs/tests/record_builder.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace ntfs;

namespace {

// Turns an absent name into visible text, so the tables can hold plain strings and an empty
// optional stays distinct from an optional holding an empty string.
QString q(const std::optional<QString>& s)
{
    return s.value_or(QStringLiteral("<none>"));
}

} // namespace

TEST(NtfsRecords, NamesByNamespace)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> record;
        // Expected from GetRecordFileName, which returns the DOS name (namespace 2) even when it
        // is stored second, as in the ANOTHE~1 case. The long-name lookup prefers namespace 1 and
        // falls back to the DOS name if that is all there is.
        const char* first;
        const char* longName;
    };
    const std::vector<Case> cases = {
        {"DOS name before the Win32 name",
         RecordBuilder().standardInformation(1, 2).fileName(u"LONGNA~1.TXT", 2).fileName(u"Long name.txt", 1).finish(),
         "LONGNA~1.TXT", "Long name.txt"},
        {"only a DOS name", RecordBuilder().standardInformation(1, 2).fileName(u"SHORT.TXT", 2).finish(), "SHORT.TXT",
         "SHORT.TXT"},
        {"Win32 name followed by its DOS name",
         RecordBuilder().standardInformation(1, 2).fileName(u"Another long name", 1).fileName(u"ANOTHE~1", 2).finish(),
         "ANOTHE~1", "Another long name"},
        {"POSIX name", RecordBuilder().standardInformation(1, 2).fileName(u"posix:name", 0).finish(), "posix:name",
         "posix:name"},
        {"no name", RecordBuilder().standardInformation(1, 2).finish(), "<none>", "<none>"},
        {"empty name", RecordBuilder().fileName(u"", 1).finish(), "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lookups run on the same mutable copy, so the second also shows that the first left
        // the record readable.
        auto rec = c.record;
        EXPECT_EQ(q(GetRecordFileName(rec.data())), QString::fromUtf8(c.first));
        EXPECT_EQ(q(GetRecordLongFileName(rec.data())), QString::fromUtf8(c.longName));
    }
}

TEST(NtfsRecords, FixupAndRecordTest)
{
    RecordBuilder b;
    b.standardInformation(0x1122334455667788ull, 2).fileName(u"x", 1, 77);
    auto rec = b.finish();
    EXPECT_EQ(rec[510], 0x07);
    ASSERT_TRUE(ApplyFixup(rec.data()));
    EXPECT_EQ(rec[510], 0x00);
    EXPECT_TRUE(ApplyFixup(rec.data()));   // twice gives the same bytes
    EXPECT_EQ(GetParentRecordNumber(rec.data()), 77u);
    EXPECT_EQ(GetStandardTimes(rec.data()).creation, 0x1122334455667788ull);

    auto bad = rec;
    // Byte 4 lies just past the four-byte signature, in the offset of the update sequence array.
    // The signature itself is intact, yet the record must be rejected, and without being altered.
    bad[4] = 'X';
    const auto before = bad;
    MftDataLocation loc;
    bool list = false;
    EXPECT_FALSE(LocateDataAttribute(bad.data(), loc, list));
    EXPECT_FALSE(GetRecordLongFileName(bad.data()).has_value());
    EXPECT_EQ(GetParentRecordNumber(bad.data()), 0u);
    EXPECT_EQ(bad, before);
}

TEST(NtfsRecords, DataAttributeLimitAndKinds)
{
    auto withFillers = [](int fillers) {
        RecordBuilder b;
        for (int i = 0; i < fillers; ++i)
            b.other(0x40);
        return b.residentData(8).finish();
    };
    MftDataLocation loc;
    bool list = false;
    // 28 fillers put the data attribute in 29th place, the last one still searched; one more
    // filler makes it the 30th and it is no longer found.
    auto the29th = withFillers(28);
    EXPECT_TRUE(LocateDataAttribute(the29th.data(), loc, list));
    EXPECT_EQ(loc.kind, MftDataLocation::kResidentData);
    auto the30th = withFillers(29);
    EXPECT_FALSE(LocateDataAttribute(the30th.data(), loc, list));

    auto emptyDir = RecordBuilder(kRecordInUse | kRecordDirectory).standardInformation(1, 1).emptyIndexRoot().finish();
    ASSERT_TRUE(LocateIndexAttribute(emptyDir.data(), loc, list));
    EXPECT_EQ(loc.kind, MftDataLocation::kIndexRootOnly);
    // The first attribute starts at 56 and standard information takes 0x60 bytes, so the result,
    // 216, is 64 bytes into the index root attribute.
    EXPECT_EQ(loc.offset, 56 + 0x60 + 64);

    struct FlagCase {
        const char* name;
        std::uint32_t siAttributes;
        std::uint16_t dataFlags;
        std::uint16_t unit;
        std::uint8_t expected;
    };
    // The expected value follows the data attribute's own flags: 0x0001 gives 1 and 0x4000 gives
    // 2. Neither 0x800 in standard information nor a nonzero compression unit is enough by itself.
    const std::vector<FlagCase> flags = {
        {"plain", 0, 0, 0, 0},
        {"compressed", 0x800, 0x0001, 4, 1},
        {"encrypted", 0, 0x4000, 0, 2},
        {"compressed flag only in standard information", 0x800, 0, 0, 0},
        {"sparse with a compression-unit size", 0x200, 0x8000, 4, 0},
    };
    for (const FlagCase& c : flags) {
        SCOPED_TRACE(c.name);
        auto rec = RecordBuilder().standardInformation(1, 1, c.siAttributes).runData(c.dataFlags, c.unit, 4096, 100, 100).finish();
        ASSERT_TRUE(LocateDataAttribute(rec.data(), loc, list));
        EXPECT_EQ(loc.kind, MftDataLocation::kRunData);
        EXPECT_EQ(loc.dataFlags, c.expected);
        // 0x11 is a run header, with one length byte and one cluster-offset byte, so the offset
        // points at the run list and not at the attribute header.
        EXPECT_EQ(rec[loc.offset], 0x11);
    }
}

TEST(NtfsRecords, SizesAreBoundedByTheVolume)
{
    // The three sizes differ so that each query reveals which one it reads: 8192 allocated, 5000
    // actual, 4096 initialized.
    auto rec = RecordBuilder().standardInformation(1, 1).runData(0, 0, 8192, 5000, 4096).finish();
    EXPECT_EQ(GetDataSize(rec.data(), true, 100), 8192u);
    EXPECT_EQ(GetDataSize(rec.data(), false, 100), 4096u);
    EXPECT_EQ(GetDataLength(rec.data(), 100), 5000u);
    EXPECT_EQ(GetDataSize(rec.data(), true, 10), 0u);   // 16 sectors on a 10-sector volume
    // 2^63 bytes is 2^54 sectors, well below the sector count passed in, so the volume bound alone
    // would let it through; the size must still come back as 0.
    auto huge = RecordBuilder().runData(0, 0, 0x8000000000000000ull, 1, 1).finish();
    EXPECT_EQ(GetDataSize(huge.data(), true, ~0ull), 0u);
    auto resident = RecordBuilder().standardInformation(1, 1).residentData(37).finish();
    EXPECT_EQ(GetDataSize(resident.data(), false, 100), 37u);
}

TEST(NtfsRecords, ResidentAttributeList)
{
    auto rec = RecordBuilder()
                   .standardInformation(1, 1)
                   .attributeList({{0x10, 40}, {0x30, 40}, {0x80, 40}, {0x80, 41}, {0x80, 41}, {0x80, 42}, {0xB0, 43}})
                   .finish();
    const AttributeListRef ref = GetAttributeListRecords(rec.data());
    EXPECT_TRUE(ref.present);
    EXPECT_FALSE(ref.nonResident);
    // The 0x10, 0x30 and 0xB0 entries add nothing, and the repeated 41 is reported once.
    EXPECT_EQ(ref.records, (std::vector<std::uint32_t>{40, 41, 42}));
    MftDataLocation loc;
    bool list = false;
    // The record holds no data attribute of its own, yet the call succeeds: the list flag is set
    // and offset 0 marks that no content lies here.
    ASSERT_TRUE(LocateDataAttribute(rec.data(), loc, list));
    EXPECT_TRUE(list);
    EXPECT_EQ(loc.kind, MftDataLocation::kIndexRuns);
    EXPECT_EQ(loc.offset, 0);

    // Entries are 32 bytes, with the type at 0, the length at 4 and the record number at 16.
    // Records 53 and 54 (0x80) and 55 (0x90) are kept; 0xA0 is not, nor is the 0x80 entry after
    // it.
    std::vector<std::uint8_t> data(32 * 12, 0);
    const std::uint8_t types[] = {0x10, 0x30, 0x30, 0x80, 0x80, 0x90, 0xA0, 0x80};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        data[32 * i] = types[i];
        data[32 * i + 4] = 32;
        data[32 * i + 16] = static_cast<std::uint8_t>(50 + i);
    }
    EXPECT_EQ(ParseAttributeListData(data.data(), static_cast<std::uint32_t>(data.size())),
              (std::vector<std::uint32_t>{53, 54, 55}));
}

TEST(NtfsRecords, ResidentValueStaysInsideItsAttributeAndTheRecord)
{
    struct Case {
        const char* what;
        std::uint32_t attributeOffset;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> pokes;   // (record offset, byte)
        ResidentValue expected;
    };
    // residentData(100) lies at 56: length 128, value at 24.
    const Case cases[] = {
        {"as stored", 56, {}, {80, 100}},
        {"value length 65,535", 56, {{72, 0xFF}, {73, 0xFF}}, {80, 104}},
        {"attribute length past the record", 56, {{72, 0xFF}, {73, 0xFF}, {60, 0xFF}, {61, 0xFF}}, {80, 944}},
        {"value offset past the attribute", 56, {{76, 0x90}}, {0, 0}},
        {"attribute header past the record", 1010, {}, {0, 0}},
        {"attribute length 0", 56, {{60, 0}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder b;
        b.residentData(100);
        for (const auto& [offset, byte] : c.pokes)
            b.poke(offset, byte);
        const std::vector<std::uint8_t> record = b.finish();
        const ResidentValue v = ResidentValueOf(record.data(), c.attributeOffset);
        EXPECT_EQ(v.offset, c.expected.offset);
        EXPECT_EQ(v.length, c.expected.length);
        EXPECT_LE(v.offset + v.length, 1024u);
    }
}
