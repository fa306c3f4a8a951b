// The byte-level FAT rules: geometry plausibility, table entries and chains,
// 8.3 names and the deleted-file probe.
#include "engines/common/fat_format.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

using namespace fat;

TEST(FatGeometry, PlausibilityFollowsTheBootSectorRules)
{
    struct Row {
        const char* what;
        std::uint8_t type;
        std::uint8_t spc;
        std::uint32_t spf;
        std::uint32_t root;
        std::uint64_t sectors;
        bool plausible;
    };
    // Limits are pinned from both sides, such as 266 and 267 sectors per FAT for FAT32, or 99 and
    // 100 in a volume of 1000 sectors. The table of 2^21 + 1 sectors holds 128 entries more than
    // 2^28; its volume is made huge so that the limit of a tenth is not what rejects it.
    const Row rows[] = {
        {"FAT32 sound", kFat32, 8, 1000, 2, 1000000, true},
        {"FAT32 266 sectors per FAT", kFat32, 8, 266, 2, 1000000, false},
        {"FAT32 267 sectors per FAT", kFat32, 8, 267, 2, 1000000, true},
        {"FAT32 root cluster 0", kFat32, 8, 1000, 0, 1000000, false},
        {"FAT32 root cluster 1", kFat32, 8, 1000, 1, 1000000, false},
        {"FAT32 table beyond 2^28 entries", kFat32, 8, 2u * 1024 * 1024 + 1, 2, 1ull << 40, false},
        {"FAT16 265 sectors per FAT", kFat16, 4, 265, 0, 1000000, true},
        {"FAT16 266 sectors per FAT", kFat16, 4, 266, 0, 1000000, false},
        {"FAT a tenth of the volume", kFat16, 4, 100, 0, 1000, false},
        {"FAT just under a tenth", kFat16, 4, 99, 0, 1000, true},
        {"cluster size 3", kFat12, 3, 2, 0, 1000, false},
        {"cluster size 128", kFat12, 128, 2, 0, 100000, true},
        {"cluster size 0", kFat12, 0, 2, 0, 1000, false},
        {"unknown FAT type", 3, 4, 100, 2, 1000000, false},
    };
    for (const Row& r : rows) {
        Geometry g;
        g.fatType = r.type;
        g.sectorsPerCluster = r.spc;
        g.sectorsPerFat = r.spf;
        g.rootCluster = r.root;
        g.volumeSectorCount = r.sectors;
        EXPECT_EQ(GeometryPlausible(g), r.plausible) << r.what;
    }
    // A boot sector gives at most 0xFFFF root-directory sectors.
    Geometry g;
    g.fatType = kFat16;
    g.sectorsPerCluster = 4;
    g.sectorsPerFat = 100;
    g.volumeSectorCount = 1000000;
    // The values above are plausible on their own, so the root directory's size alone decides the
    // two checks.
    g.rootDirSectors = kMaxRootDirSectors;
    EXPECT_TRUE(GeometryPlausible(g));
    g.rootDirSectors = kMaxRootDirSectors + 1;
    EXPECT_FALSE(GeometryPlausible(g));
}

TEST(FatGeometry, DerivedValuesUseTwoCopiesAndSixtyFourBits)
{
    Geometry g;
    g.fatType = kFat32;
    g.sectorsPerCluster = 64;
    g.sectorsPerFat = 2'000'000;
    g.reservedSectors = 32;
    // Neither this count nor the start of cluster 200,000,000, sector 12,803,999,904, fits in 32
    // bits, so a product cut to 32 bits would show.
    g.volumeSectorCount = 16'000'000'000ull;
    // 32 reserved sectors and two FATs of 2,000,000 put the data at sector 4,000,032, where
    // cluster 2, the first data cluster, begins.
    EXPECT_EQ(g.dataStart(), 32u + 4'000'000u);
    EXPECT_EQ(g.clusterToSector(2), g.dataStart());
    // Past 2^32 sectors the arithmetic stays exact.
    EXPECT_EQ(g.clusterToSector(200'000'000), g.dataStart() + 199'999'998ull * 64);
    // The division rounds down: 15,995,999,968 sectors hold 249,937,499 clusters, and the 32 left
    // over make no cluster.
    EXPECT_EQ(g.dataClusters(), (16'000'000'000ull - g.dataStart()) / 64);
    EXPECT_EQ(g.fatEntryCount(), 2'000'000ull * 128);
}

TEST(FatTable, TwelveBitEntriesArePackedInPairs)
{
    // Entries 2..5 = 0x003, 0xFFF, 0x123, 0xABC.
    std::array<std::uint8_t, 512> fat{};
    const std::uint32_t values[] = {0xFF8, 0xFFF, 0x003, 0xFFF, 0x123, 0xABC};
    for (std::uint32_t n = 0; n < 6; ++n) {
        // Two entries share three bytes, so entry 2 starts at byte 3 and entry 3 in the middle of
        // byte 4. With 0x003 and 0xFFF the bytes 3 to 5 become 03 F0 FF.
        const std::uint32_t off = n * 3 / 2;
        if (n & 1) {
            // The mask keeps the low half of the shared byte, which belongs to the even entry
            // before.
            fat[off] = static_cast<std::uint8_t>((fat[off] & 0x0F) | ((values[n] & 0x0F) << 4));
            fat[off + 1] = static_cast<std::uint8_t>(values[n] >> 4);
        } else {
            fat[off] = static_cast<std::uint8_t>(values[n]);
            fat[off + 1] = static_cast<std::uint8_t>((fat[off + 1] & 0xF0) | (values[n] >> 8));
        }
    }
    for (std::uint32_t n = 0; n < 6; ++n) {
        std::uint32_t v = 0;
        ASSERT_TRUE(ReadFatEntry(fat.data(), fat.size(), kFat12, n, v));
        EXPECT_EQ(v, values[n]) << n;
    }
    // Entry 2 points to 3 and entry 3 holds the end mark 0xFFF, so the chain has two clusters.
    EXPECT_EQ(FollowChain(fat.data(), fat.size(), kFat12, 100, 2), (std::vector<std::uint32_t>{2, 3}));
}

namespace {

// A zeroed table with the given links set; each link's index must be below `entries`. The default
// of 128 entries fills one 512-byte sector. Values are copied in host byte order, which is the
// on-disk order on little-endian machines.
std::vector<std::uint8_t> fat32(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> links,
                                std::size_t entries = 128)
{
    std::vector<std::uint8_t> fat(entries * 4, 0);
    for (auto [n, v] : links)
        std::memcpy(fat.data() + n * 4, &v, 4);
    return fat;
}

} // namespace

TEST(FatTable, ChainsEndAtMarksRangesRepeatsAndTheTableEnd)
{
    struct Row {
        const char* what;
        std::vector<std::uint8_t> fat;
        std::uint32_t clusterCount;
        std::vector<std::uint32_t> chain;
    };
    // Each walk starts at the first cluster of its expected chain. A link that is an end mark, out
    // of range or a repeat is not added itself: with a count of 100, cluster 101 is left out. In
    // the last row 200 is within the count of 1000 but past the table's 128 entries, so it is
    // added and the chain stops there.
    const Row rows[] = {
        {"end mark", fat32({{2, 3}, {3, 4}, {4, 0x0FFFFFFF}}), 100, {2, 3, 4}},
        {"top bits ignored", fat32({{2, 0xF0000003}, {3, 0x0FFFFFFF}}), 100, {2, 3}},
        {"points back", fat32({{2, 3}, {3, 4}, {4, 3}}), 100, {2, 3, 4}},
        {"points at itself", fat32({{5, 5}}), 100, {5}},
        {"entry 0", fat32({{2, 3}, {3, 0}}), 100, {2, 3}},
        {"entry 1", fat32({{2, 1}}), 100, {2}},
        {"beyond the cluster count", fat32({{2, 3}, {3, 101}}), 100, {2, 3}},
        {"entry beyond the table", fat32({{2, 200}}), 1000, {2, 200}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FollowChain(r.fat.data(), r.fat.size(), kFat32, r.clusterCount, r.chain.front()), r.chain) << r.what;
}

TEST(FatTable, ALongChainThatLoopsStopsBeforeTheRepeat)
{
    // 100000 clusters in a row whose last one points back into the middle:
    // the bitset catches the repeat in one pass.
    const std::uint32_t n = 100000;
    // The clusters run from 2 to 100001, so the table needs at least 100002 entries.
    std::vector<std::uint8_t> fat((n + 3) * 4, 0);
    for (std::uint32_t c = 2; c < n + 2; ++c) {
        // Each cluster links to the next, and the last one, 100001, goes back to 50000.
        const std::uint32_t next = c + 1 < n + 2 ? c + 1 : 50000;
        std::memcpy(fat.data() + c * 4, &next, 4);
    }
    const std::vector<std::uint32_t> chain = FollowChain(fat.data(), fat.size(), kFat32, n + 2, 2);
    ASSERT_EQ(chain.size(), n);
    EXPECT_EQ(chain.back(), n + 1);
}

TEST(FatTable, BadEntriesAndSectorsOfOneValue)
{
    std::array<std::uint8_t, 512> s{};
    // A sector of zeros counts as filled with one value; the two entries set below end that.
    EXPECT_TRUE(SectorFilledWithOneValue(s.data(), kFat16));
    // FAT16: 0x9000 is above a highest plausible cluster of 0x1000 and below the end mark.
    s[4] = 0x00;
    s[5] = 0x90;
    s[6] = 0xF8;
    s[7] = 0xFF;
    EXPECT_FALSE(SectorFilledWithOneValue(s.data(), kFat16));
    // Only 0x9000 counts: the zero entries and the end mark 0xFFF8 do not.
    EXPECT_EQ(CountBadEntriesInSector(s.data(), kFat16, 0x1000), 1u);
    // The highest cluster itself is still valid, so 0x9000 is no longer bad when it is the limit.
    EXPECT_EQ(CountBadEntriesInSector(s.data(), kFat16, 0x9000), 0u);
}

TEST(FatEntries, ShortNames)
{
    struct Row {
        const char* bytes;   // 11 name bytes
        std::uint8_t caseFlags;
        const char* name;
    };
    // The literal after "\xE5" is split because B and C would otherwise be read as more hex
    // digits. The rows show that a name ends at its first space, a slash turns into a dash, an
    // extension without a name gives nothing, and the case flag 0x08 lowers the base name, with
    // 0x18 lowering the extension too.
    const Row rows[] = {
        {"README     ", 0, "README"},
        {"A       TXT", 0, "A.TXT"},
        {"\xE5" "BC     DOC", 0, "XBC.DOC"},
        {"AB/CD   TXT", 0, "AB-CD.TXT"},
        {"MY FILE TXT", 0, "MY.TXT"},
        {"FOO     TXT", 0x08, "foo.TXT"},
        {"FOO     TXT", 0x18, "foo.txt"},
        {"        TXT", 0, ""},
        {"CAF\xC9       ", 0, "CAF\xC3\x89"},
    };
    for (const Row& r : rows) {
        std::array<std::uint8_t, 32> e{};
        std::memcpy(e.data(), r.bytes, 11);
        e[12] = r.caseFlags;
        EXPECT_EQ(ShortName(e.data()), QString::fromUtf8(r.name)) << r.name;
    }
}

TEST(FatEntries, LongNamePartsStopAtTheirTerminator)
{
    std::array<std::uint8_t, 32> e{};
    e[11] = kAttrLongName;
    const char16_t text[13] = {u'a', u'b', u'c', 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The 13 characters lie in three groups of 5, 6 and 2, around the other fields of the entry
    // such as the attribute at byte 11.
    static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i) {
        e[kOffsets[i]] = static_cast<std::uint8_t>(text[i]);
        e[kOffsets[i] + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    std::u16string units;
    AppendLongNameUnits(e.data(), units);
    // All 13 units are appended, terminator and padding included; the cut at the zero comes only
    // in LongNameFromUnits.
    ASSERT_EQ(units.size(), 13u);
    EXPECT_EQ(LongNameFromUnits(units), QStringLiteral("abc"));
}

TEST(FatEntries, DeletedFileProbeTable)
{
    struct Row {
        const char* ext;
        int offset;
        QByteArray bytes;
        bool match;
    };
    // Rows with zero bytes give their length explicitly, since a plain C string would end at the
    // first zero and leave the "mpg" signature empty.
    const Row rows[] = {
        {"pdf", 0, "%PDF-1.7", true},
        {"PDF", 0, "%PDF-1.7", true},
        {"pdf", 0, "%PS", false},
        {"jpeg", 0, "\xFF\xD8\xFF", true},
        {"mov", 4, "mdat", true},
        {"mp4", 4, "abcd", false},
        {"mpg", 12, QByteArray("\x00\x00\x01\xBB", 4), true},
        {"docx", 0, "PK\x03\x04", true},
        {"wav", 8, "WAVE", true},
        {"mts", 215, "HDMV", true},
        {"nef", 0, QByteArray("II*\x00", 4), true},
        {"cr2", 0, QByteArray("MM\x00*", 4), false},
    };
    for (const Row& r : rows) {
        std::array<std::uint8_t, 512> sector{};
        std::memcpy(sector.data() + r.offset, r.bytes.constData(), static_cast<std::size_t>(r.bytes.size()));
        const int type = ProbeTypeForExtension(QString::fromLatin1(r.ext));
        // Fatal on purpose: an extension without a probe gives -1, which must not reach
        // ProbeMatches.
        ASSERT_GE(type, 0) << r.ext;
        EXPECT_EQ(ProbeMatches(type, sector.data()), r.match) << r.ext;
    }
    EXPECT_EQ(ProbeTypeForExtension(u"txt"), -1);
    EXPECT_EQ(ProbeTypeForExtension(u""), -1);
    // The part after the last dot comes back with its case unchanged; the lookup accepts either
    // case, as the "pdf" and "PDF" rows show.
    EXPECT_EQ(NameExtension(QStringLiteral("a.b.Pdf")), QStringLiteral("Pdf"));
    EXPECT_TRUE(NameExtension(QStringLiteral("noext")).isEmpty());
}
