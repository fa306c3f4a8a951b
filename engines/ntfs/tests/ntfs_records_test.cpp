#include "engines/ntfs/ntfs_records.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace ntfs;

namespace {

// Builds a FILE record attribute by attribute, then writes its fix-ups.
class RecordBuilder {
public:
    RecordBuilder(std::uint8_t flags = kRecordInUse)
    {
        std::memcpy(rec.data(), "FILE0", 5);
        rec[4] = 0x30;   // fix-up array at 48
        rec[6] = 3;      // array entries
        rec[20] = 56;    // first attribute
        rec[22] = flags;
        at = 56;
    }
    RecordBuilder& standardInformation(std::uint64_t created, std::uint64_t modified, std::uint32_t fileAttributes = 0)
    {
        const std::uint32_t a = begin(0x10, 0x60);
        put16(a + 20, 24);
        put64(a + 24, created);
        put64(a + 32, modified);
        put32(a + 56, fileAttributes);
        return *this;
    }
    RecordBuilder& fileName(const std::u16string& name, std::uint8_t nameSpace, std::uint32_t parent = 5)
    {
        const std::uint32_t length = (90 + 2 * static_cast<std::uint32_t>(name.size()) + 7) & ~7u;
        const std::uint32_t a = begin(0x30, length);
        put16(a + 20, 24);
        put32(a + 24, parent);
        rec[a + 88] = static_cast<std::uint8_t>(name.size());
        rec[a + 89] = nameSpace;
        for (std::size_t i = 0; i < name.size(); ++i)
            put16(a + 90 + 2 * static_cast<std::uint32_t>(i), name[i]);
        return *this;
    }
    RecordBuilder& other(std::uint8_t type, std::uint32_t length = 24)
    {
        begin(type, length);
        return *this;
    }
    RecordBuilder& residentData(std::uint32_t valueLength)
    {
        const std::uint32_t a = begin(0x80, (24 + valueLength + 7) & ~7u);
        put32(a + 16, valueLength);
        put16(a + 20, 24);
        return *this;
    }
    RecordBuilder& runData(std::uint16_t flags, std::uint16_t unit, std::uint64_t allocated, std::uint64_t real,
                           std::uint64_t initialized)
    {
        const std::uint32_t a = begin(0x80, 72);
        rec[a + 8] = 1;
        put16(a + 12, flags);
        put16(a + 32, 64);
        put16(a + 34, unit);
        put64(a + 40, allocated);
        put64(a + 48, real);
        put64(a + 56, initialized);
        rec[a + 64] = 0x11;
        rec[a + 65] = 1;
        rec[a + 66] = 0x20;
        return *this;
    }
    RecordBuilder& emptyIndexRoot()
    {
        begin(0x90, 88);   // first entry (at +64) has reference 0: only the end entry
        return *this;
    }
    RecordBuilder& attributeList(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries)
    {
        const std::uint32_t length = 24 + 32 * static_cast<std::uint32_t>(entries.size());
        const std::uint32_t a = begin(0x20, length);
        put32(a + 16, 32 * static_cast<std::uint32_t>(entries.size()));
        put16(a + 20, 24);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t e = a + 24 + 32 * static_cast<std::uint32_t>(i);
            rec[e] = entries[i].first;
            put16(e + 4, 32);
            put32(e + 16, entries[i].second);
        }
        return *this;
    }
    std::vector<std::uint8_t> finish()
    {
        put32(at, 0xFFFFFFFF);
        // Real last bytes of each sector go to the array; the sequence
        // number takes their place.
        put16(48, 0x0007);
        std::memcpy(rec.data() + 50, rec.data() + 510, 2);
        std::memcpy(rec.data() + 52, rec.data() + 1022, 2);
        put16(510, 0x0007);
        put16(1022, 0x0007);
        return std::vector<std::uint8_t>(rec.begin(), rec.end());
    }
    void poke(std::uint32_t offset, std::uint8_t value) { rec[offset] = value; }

private:
    std::uint32_t begin(std::uint8_t type, std::uint32_t length)
    {
        const std::uint32_t a = at;
        put32(a, type);
        put32(a + 4, length);
        at += length;
        return a;
    }
    void put16(std::uint32_t o, std::uint16_t v)
    {
        rec[o] = v & 0xFF;
        rec[o + 1] = v >> 8;
    }
    void put32(std::uint32_t o, std::uint32_t v)
    {
        put16(o, v & 0xFFFF);
        put16(o + 2, v >> 16);
    }
    void put64(std::uint32_t o, std::uint64_t v)
    {
        put32(o, static_cast<std::uint32_t>(v));
        put32(o + 4, static_cast<std::uint32_t>(v >> 32));
    }

    std::array<std::uint8_t, 1024> rec{};
    std::uint32_t at = 56;
};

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
    auto the29th = withFillers(28);
    EXPECT_TRUE(LocateDataAttribute(the29th.data(), loc, list));
    EXPECT_EQ(loc.kind, MftDataLocation::kResidentData);
    auto the30th = withFillers(29);
    EXPECT_FALSE(LocateDataAttribute(the30th.data(), loc, list));

    auto emptyDir = RecordBuilder(kRecordInUse | kRecordDirectory).standardInformation(1, 1).emptyIndexRoot().finish();
    ASSERT_TRUE(LocateIndexAttribute(emptyDir.data(), loc, list));
    EXPECT_EQ(loc.kind, MftDataLocation::kIndexRootOnly);
    EXPECT_EQ(loc.offset, 56 + 0x60 + 64);

    struct FlagCase {
        const char* name;
        std::uint32_t siAttributes;
        std::uint16_t dataFlags;
        std::uint16_t unit;
        std::uint8_t expected;
    };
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
        EXPECT_EQ(rec[loc.offset], 0x11);
    }
}

TEST(NtfsRecords, SizesAreBoundedByTheVolume)
{
    auto rec = RecordBuilder().standardInformation(1, 1).runData(0, 0, 8192, 5000, 4096).finish();
    EXPECT_EQ(GetDataSize(rec.data(), true, 100), 8192u);
    EXPECT_EQ(GetDataSize(rec.data(), false, 100), 4096u);
    EXPECT_EQ(GetDataLength(rec.data(), 100), 5000u);
    EXPECT_EQ(GetDataSize(rec.data(), true, 10), 0u);   // 16 sectors on a 10-sector volume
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
    EXPECT_EQ(ref.records, (std::vector<std::uint32_t>{40, 41, 42}));
    MftDataLocation loc;
    bool list = false;
    ASSERT_TRUE(LocateDataAttribute(rec.data(), loc, list));
    EXPECT_TRUE(list);
    EXPECT_EQ(loc.kind, MftDataLocation::kIndexRuns);
    EXPECT_EQ(loc.offset, 0);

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
