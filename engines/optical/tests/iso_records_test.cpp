// The record parsers of the CD/DVD scanner on hand-made records.
#include "engines/optical/iso_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace iso;

namespace {

void putBoth32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// A directory record with `name` and a System Use area.
std::vector<std::uint8_t> record(std::uint32_t extentLe, std::uint32_t extentBe, std::uint32_t length,
                                 const std::vector<std::uint8_t>& name, const std::vector<std::uint8_t>& su = {},
                                 std::uint8_t flags = 0)
{
    std::size_t n = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0) + su.size();
    std::vector<std::uint8_t> r(n + (n % 2));
    r[0] = static_cast<std::uint8_t>(r.size());
    putBoth32(&r[2], extentLe);
    for (int i = 0; i < 4; ++i)
        r[6 + i] = static_cast<std::uint8_t>(extentBe >> (24 - 8 * i));
    putBoth32(&r[10], length);
    r[25] = flags;
    r[32] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), r.begin() + 33);
    std::copy(su.begin(), su.end(), r.begin() + 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0));
    return r;
}

std::vector<std::uint8_t> bytes(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); }

std::vector<std::uint8_t> entry(const char* sig, std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> e{std::uint8_t(sig[0]), std::uint8_t(sig[1]), std::uint8_t(4 + body.size()), 1};
    e.insert(e.end(), body.begin(), body.end());
    return e;
}

std::vector<std::uint8_t> nm(const char* name, std::uint8_t flags = 0)
{
    std::vector<std::uint8_t> body{flags};
    for (const char* p = name; *p; ++p)
        body.push_back(std::uint8_t(*p));
    return entry("NM", body);
}

} // namespace

TEST(IsoRecords, NamesByKind)
{
    struct Case {
        std::vector<std::uint8_t> raw;
        std::uint8_t kind;
        QString expected;
    } cases[] = {
        {bytes("FILE.TXT;1"), kIso, QStringLiteral("FILE.TXT")},
        {bytes("DIR"), kIso, QStringLiteral("DIR")},
        {{'A', 'B', 0x01, ';', '1'}, kIso, QStringLiteral("AB")},
        {{'A', 'B', 0x01}, kIso, QStringLiteral("AB")},
        // Joliet: big-endian UCS-2, characters above U+00FF included.
        {{0x4E, 0x2D, 0x65, 0x87, 0x00, '.', 0x00, 't', 0x00, ';', 0x00, '1'}, kJoliet,
         QString::fromUtf8("\u4E2D\u6587.t")},
        // An odd byte at the end of a Joliet name is not a character.
        {{0x00, 'a', 0x00}, kJoliet, QStringLiteral("a")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeName(c.raw, c.kind), c.expected) << c.expected.toStdString();
}

// Names are widened sixteen bytes a step and the rest one by one: a byte
// above 0x7F in either part makes a Rock Ridge name UTF-8, or one character
// per byte when it is not valid UTF-8; an ISO name is always one per byte.
TEST(IsoRecords, LongAndShortNamesWidenedByteForByte)
{
    const QByteArray ascii40 = "abcdefghijklmnopqrstuvwxyz0123456789.TXT";
    struct Case {
        const char* what;
        QByteArray name;
        QString rockRidge;
    } cases[] = {
        {"empty", QByteArray(), QString()},
        {"one byte", "a", QStringLiteral("a")},
        {"8 ASCII", ascii40.left(8), QString::fromLatin1(ascii40.left(8))},
        {"9 ASCII", ascii40.left(9), QString::fromLatin1(ascii40.left(9))},
        {"Latin-1 last of nine", QByteArray("abcdefgh\xE9"), QString::fromLatin1("abcdefgh\xE9")},
        {"Latin-1 first of nine", QByteArray("\xE9" "abcdefgh"), QString::fromLatin1("\xE9" "abcdefgh")},
        {"UTF-8 in a name of ten", QByteArray("abcdefgh\xC3\xA9"), QString::fromUtf8("abcdefgh\u00E9")},
        {"15 ASCII", ascii40.left(15), QString::fromLatin1(ascii40.left(15))},
        {"16 ASCII", ascii40.left(16), QString::fromLatin1(ascii40.left(16))},
        {"17 ASCII", ascii40.left(17), QString::fromLatin1(ascii40.left(17))},
        {"40 ASCII", ascii40, QString::fromLatin1(ascii40)},
        {"UTF-8 in the first sixteen", QByteArray("ab\xC3\xA9" "cdefghijklmnopq"), QString::fromUtf8("ab\u00E9cdefghijklmnopq")},
        {"UTF-8 in the rest", QByteArray("abcdefghijklmnopq\xC3\xA9"), QString::fromUtf8("abcdefghijklmnopq\u00E9")},
        {"Latin-1 in the first sixteen", QByteArray("ab\xE9" "cdefghijklmnopq"), QString::fromLatin1("ab\xE9" "cdefghijklmnopq")},
        {"Latin-1 in the rest", QByteArray("abcdefghijklmnopqr\xE9"), QString::fromLatin1("abcdefghijklmnopqr\xE9")},
        {"Latin-1 last of sixteen", QByteArray("abcdefghijklmno\xFF"), QString::fromLatin1("abcdefghijklmno\xFF")},
        {"Latin-1 last of 33", ascii40.left(32) + "\xFF", QString::fromLatin1(ascii40.left(32) + "\xFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.name.constData());
        const std::span<const std::uint8_t> bytes(p, static_cast<std::size_t>(c.name.size()));
        EXPECT_EQ(decodeRockRidgeName(bytes), c.rockRidge);
        EXPECT_EQ(decodeName(bytes, kIso), QString::fromLatin1(c.name));
    }
}

TEST(IsoRecords, RecordFieldsAndBounds)
{
    // A little-endian extent below 16 takes the big-endian copy; a zero
    // little-endian length the big-endian one.
    auto r = record(5, 40, 0, bytes("X"));
    r[14] = 0, r[15] = 0, r[16] = 0x08, r[17] = 0x00;
    auto parsed = parseDirRecord(r, 0);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->extent, 40u);
    EXPECT_EQ(parsed->dataLength, 0x0800u);

    // Length byte past the buffer, below the head, or a name past the record.
    auto cut = record(20, 20, 10, bytes("NAME"));
    EXPECT_FALSE(parseDirRecord(std::span<const std::uint8_t>(cut.data(), cut.size() - 1), 0));
    auto small = cut;
    small[0] = 20;
    EXPECT_FALSE(parseDirRecord(small, 0));
    auto longName = cut;
    longName[32] = 200;
    EXPECT_FALSE(parseDirRecord(longName, 0));
    EXPECT_FALSE(parseDirRecord(cut, cut.size()));
}

TEST(IsoRecords, SystemUseNamesWhereverNmStands)
{
    const std::vector<std::uint8_t> sp = entry("SP", {0xBE, 0xEF, 0});
    const std::vector<std::uint8_t> px = entry("PX", std::vector<std::uint8_t>(32));
    const std::vector<std::uint8_t> tf = entry("TF", std::vector<std::uint8_t>(8));
    // NM first, NM after PX and TF, NM split in CONTINUE parts.
    std::vector<std::vector<std::uint8_t>> areas = {
        [&] { auto a = nm("long name.txt"); a.insert(a.end(), px.begin(), px.end()); return a; }(),
        [&] { auto a = px; a.insert(a.end(), tf.begin(), tf.end()); auto n = nm("long name.txt");
              a.insert(a.end(), n.begin(), n.end()); return a; }(),
        [&] { auto a = nm("long ", 1); auto b = nm("name.txt"); a.insert(a.end(), b.begin(), b.end()); return a; }(),
    };
    for (const auto& a : areas) {
        const SystemUse su = walkSystemUse(a, 0, nullptr);
        EXPECT_TRUE(su.nm);
        EXPECT_EQ(decodeRockRidgeName(su.name()), QStringLiteral("long name.txt"));
    }
    // The root's SP with its check bytes.
    auto root = sp;
    root.insert(root.end(), px.begin(), px.end());
    const SystemUse r = walkSystemUse(root, 0, nullptr);
    EXPECT_TRUE(r.sp);
    EXPECT_TRUE(r.px);
    auto bad = root;
    bad[4] = 0;
    EXPECT_FALSE(walkSystemUse(bad, 0, nullptr).sp);
}

TEST(IsoRecords, ContinuationAreasAreFollowedAndBounded)
{
    std::vector<std::uint8_t> ce(28);
    ce[0] = 'C', ce[1] = 'E', ce[2] = 28, ce[3] = 1;
    ce[4] = 30;    // sector
    ce[12] = 100;  // offset
    ce[20] = 20;   // length
    const std::vector<std::uint8_t> rest = nm("continued");
    int reads = 0;
    const auto more = [&](std::uint32_t sector, std::uint32_t offset, std::uint32_t length) {
        ++reads;
        EXPECT_EQ(sector, 30u);
        EXPECT_EQ(offset, 100u);
        EXPECT_EQ(length, 20u);
        std::vector<std::uint8_t> a = rest;
        a.resize(length);
        return a;
    };
    SystemUse su = walkSystemUse(ce, 0, more);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(decodeRockRidgeName(su.name()), QStringLiteral("continued"));

    // An area whose continuation names itself is followed a bounded number
    // of times; one past its block is refused.
    reads = 0;
    su = walkSystemUse(ce, 0, [&](std::uint32_t, std::uint32_t, std::uint32_t) { ++reads; return ce; }, 16);
    EXPECT_EQ(reads, 16);
    auto far = ce;
    far[12] = 0xF0, far[13] = 0x07;   // offset 2032 + 20 > 2048
    reads = 0;
    walkSystemUse(far, 0, more);
    EXPECT_EQ(reads, 0);

    // Entry lengths below 4 or past the area end the walk.
    std::vector<std::uint8_t> broken = nm("a");
    broken[2] = 2;
    EXPECT_FALSE(walkSystemUse(broken, 0, nullptr).nm);
    broken[2] = 200;
    EXPECT_FALSE(walkSystemUse(broken, 0, nullptr).nm);
}

TEST(IsoRecords, DirectorySectorTests)
{
    std::vector<std::uint8_t> sector(2048);
    auto put = [&](std::size_t at, const std::vector<std::uint8_t>& r) { std::copy(r.begin(), r.end(), sector.begin() + at); return at + r.size(); };
    std::size_t at = put(0, record(30, 30, 2048, {0}, {}, 2));
    at = put(at, record(30, 30, 2048, {1}, {}, 2));
    put(at, record(40, 40, 10, {0x00, 'a', 0x00, 'b'}));
    std::uint8_t kind = 0;
    EXPECT_EQ(IsRootDirectorySector(sector, 30, &kind), 1);
    EXPECT_EQ(kind, kJoliet);
    EXPECT_EQ(IsRootDirectorySector(sector, 31, &kind), 0);
    std::uint32_t length = 0;
    EXPECT_EQ(IsDirectorySector(sector, 30, &length, &kind), 1);
    EXPECT_EQ(length, 2048u);
    // A ".." whose halves disagree is not a directory start.
    sector[sector[0] + 6] ^= 0xFF;
    EXPECT_EQ(IsDirectorySector(sector, 30, &length, &kind), 0);
    // A length byte that leads past the sector.
    std::vector<std::uint8_t> junk(2048, 0xFF);
    EXPECT_EQ(IsRootDirectorySector(junk, 0xFFFFFFFF, &kind), 0);
}

TEST(IsoRecords, PathTableBothOrdersAndBounded)
{
    // Root (name 0x00), then "AB" under 1, then "C" under 2 (padded).
    std::vector<std::uint8_t> l = {1, 0, 20, 0, 0, 0, 1, 0, 0, 0,
                                   2, 0, 21, 0, 0, 0, 1, 0, 'A', 'B',
                                   1, 0, 22, 0, 0, 0, 2, 0, 'C', 0};
    auto t = parsePathTable(l, false, kIso);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].name, QStringLiteral("AB"));
    EXPECT_EQ(t[2].extent, 22u);
    EXPECT_EQ(t[2].parent, 2u);
    EXPECT_EQ(t[2].number, 3u);
    std::vector<std::uint8_t> m = {1, 0, 0, 0, 0, 20, 0, 1, 0, 0};
    auto tm = parsePathTable(m, true, kIso);
    ASSERT_EQ(tm.size(), 1u);
    EXPECT_EQ(tm[0].extent, 20u);
    // A name running past the table ends it.
    l[20] = 50;
    EXPECT_EQ(parsePathTable(l, false, kIso).size(), 2u);
    EXPECT_EQ(parsePathTable(l, false, kIso, 1).size(), 1u);
}

TEST(IsoRecords, RecordingTimeInLocalTime)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::uint8_t t1[7] = {109, 12, 5, 12, 30, 45, 0};
    EXPECT_EQ(localRecordingTime(t1).hms, 123045u);
    EXPECT_EQ(localRecordingTime(t1).dmy, 5122009u);
    // Recorded at GMT+1 (4 quarter hours): 11:30:45 GMT.
    const std::uint8_t t2[7] = {109, 12, 5, 12, 30, 45, 4};
    EXPECT_EQ(localRecordingTime(t2).hms, 113045u);
    // Recorded at GMT-5 just before midnight: the next day at GMT.
    const std::uint8_t t3[7] = {109, 12, 31, 23, 0, 0, static_cast<std::uint8_t>(-20)};
    EXPECT_EQ(localRecordingTime(t3).hms, 40000u);
    EXPECT_EQ(localRecordingTime(t3).dmy, 1012010u);
    // Shown in this machine's zone: at GMT+2 12:30:45 GMT is 14:30:45.
    setenv("TZ", "EET-2", 1);
    tzset();
    EXPECT_EQ(localRecordingTime(t1).hms, 143045u);
    const std::uint8_t none[7] = {};
    EXPECT_EQ(localRecordingTime(none).dmy, 0u);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
