// Dynamic-disk discovery against member images written by mkldm (a writer
// apart from the reader, whose images ldmtool accepts) holding volumes that
// mkraid striped from images made by mkntfs and mkfs.fat: the members,
// stripe sizes, extents and volume sizes found, the volumes' boot sectors
// read through the sector entry point, ldmtool's reading of the same images,
// and the damaged or unusual databases and member sets that must not crash,
// hang or mislead the search.
#include "core/global_app.h"
#include "core/ldm_discovery.h"
#include "core/limits.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/tests/raid_fixtures.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Parser and matcher tests feed hand-built slots and records straight to the functions, while the
// fixture tests work on one shared model reached through raid(). There useMembers fills the member
// list, FindDynamicDisks adds the disks and data starts, ReadLdmDatabases adds the records,
// assignDiskRecords ties disk records to members, and MatchLdmRaidVolumes turns the result into
// volumes. Each step reads what the one before left in the model, so the order is fixed.
// LdmSetTest then probes the matched volumes and reads them back in full.
constexpr std::uint64_t kSector = 512;

// Reads a big-endian number, high byte first: 00 00 08 00 gives 2048. The cast to an unsigned byte
// matters where char is signed, since a byte of 0x80 or more would otherwise be sign-extended and
// set the upper bits of v. The caller makes sure that four bytes exist at the offset.
std::uint32_t be32At(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// The counterpart of be32At. It fills from the last byte back to the first, so that the low byte
// of v lands at the highest offset: 2048 stores 8 at at + 2 and zeros elsewhere. The array keeps
// its size, so the four bytes must already be there.
void putBe32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        b[at + i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

// One 128-byte record slot built item by item, as the test cases need it.
struct SlotBuilder {
    // Zero-filled from the start, which zeros() relies on when it merely moves the position.
    std::array<std::uint8_t, kLdmSlotBytes> slot{};
    // Items start behind a header of 0x18 bytes, so the first raw() call writes at offset 24.
    std::size_t pos = 0x18;
    // Writes the header of a record that fits in one slot. The byte at 0x0D stays 0 here; the
    // continuation case below sets it to 1 to turn the slot into a later part of a record.
    explicit SlotBuilder(std::uint8_t type)
    {
        std::memcpy(slot.data(), "VBLK", 4);
        slot[0x0F] = 1;
        slot[0x13] = type;
    }
    // Bytes that would fall behind the slot's end are dropped, so a case can announce an item
    // longer than the slot without the builder writing out of bounds. The announced length stays
    // as given, which is what the parser has to cope with.
    SlotBuilder& raw(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            if (pos < slot.size())
                slot[pos++] = b;
        return *this;
    }
    // A text item is a length byte and the characters, without a terminator: "Disk1" becomes 05
    // followed by five letters. The length is cut to one byte, so the text must be shorter than
    // 256 characters.
    SlotBuilder& text(const char* t)
    {
        raw({static_cast<std::uint8_t>(std::strlen(t))});
        for (const char* p = t; *p; ++p)
            raw({static_cast<std::uint8_t>(*p)});
        return *this;
    }
    // Moves over bytes that are already zero. The position may pass the end of the slot; raw()
    // then writes nothing more.
    SlotBuilder& zeros(std::size_t n)
    {
        pos += n;
        return *this;
    }
};

// Fixture for the tests that run on member files. Its helpers are public because the table-driven
// cases further down call them from lambdas through an LdmTest reference.
class LdmTest : public raidfixtures::RaidDiskTest {
public:
    static bool mkldm(const QStringList& args) { return raidfixtures::mkldm(args); }

    // Presents member files `prefix`0.. as physical disks `disks` and makes
    // them the members of the model, in that order.
    void useMembers(const QString& prefix, const std::vector<int>& disks, int level)
    {
        // Drops the members of an earlier call, so one test can search two different sets in turn.
        raid().members.clear();
        for (std::size_t i = 0; i < disks.size(); ++i) {
            // With an empty prefix the caller has registered the disks itself, or wants numbers
            // that lead to no disk.
            if (!prefix.isEmpty())
                provider->setPhysicalDisk(disks[i], prefix + QString::number(i));
            // The start of 0 is a placeholder: FindDynamicDisks replaces it with the data start of
            // a member that it recognises as dynamic, 2048 in the MBR sets and 4096 in the GPT
            // sets here, and leaves other members as they are.
            raid().members.push_back({disks[i], 0, 0});
        }
        raid().memberCount = static_cast<std::int32_t>(disks.size());
        raid().level = static_cast<std::uint8_t>(level);
        raid().parityRepetition = 1;
    }

    // What the RAID reconstruction does before matching: disk records in
    // order of their names' numbers take the members' disks and starts.
    void assignDiskRecords()
    {
        auto& records = raid().ldmDiskRecords;
        // The sort is stable so that records with equal numbers, such as several names that yield
        // 0, keep their database order. Members must be listed in the order of the disk names,
        // whatever their physical numbers: with members 9, 4, 6 the record of Disk1 gets disk 9,
        // Disk2 gets 4 and Disk3 gets 6.
        std::stable_sort(records.begin(), records.end(),
                         [](const LdmDiskRecord& a, const LdmDiskRecord& b) { return a.nameNumber < b.nameNumber; });
        // Stops at the shorter of the two lists, so surplus records keep the disk number and start
        // they had.
        for (std::size_t k = 0; k < records.size() && k < raid().members.size(); ++k) {
            records[k].diskNumber = raid().members[k].disk;
            records[k].dataStart = raid().members[k].startSector;
        }
    }

    // Discovery through to the matched volumes, as the reconstruction calls it.
    bool discover()
    {
        // False here means that no member is a dynamic disk, and the databases are then not read.
        if (!FindDynamicDisks(raid()) || raid().ldmDisks.empty())
            return false;
        ReadLdmDatabases(raid());
        // A volume is joined from four kinds of record, so one empty list already rules out a
        // match.
        if (raid().ldmComponentRecords.empty() || raid().ldmPartitionRecords.empty() ||
            raid().ldmDiskRecords.empty() || raid().ldmVolumeRecords.empty())
            return false;
        // Has to come before the matching, which copies the disk number and data start of the disk
        // records into the volume's slots. The result is true even if no volume matched; callers
        // look at ldmRaidVolumes for that.
        assignDiskRecords();
        MatchLdmRaidVolumes(raid());
        return true;
    }

    // Edits a member file in place.
    void patch(const QString& file, const std::function<void(QByteArray&)>& edit)
    {
        // Loads the whole file, lets the edit change bytes and writes it back. Edits must keep the
        // length, because in MBR members the database is located from the end of the disk. The
        // cases patch their files before they hand them to useMembers.
        QByteArray data = testutil::readFile(file);
        ASSERT_FALSE(data.isEmpty()) << file.toStdString();
        edit(data);
        ASSERT_TRUE(testutil::writeFile(file, data));
    }
};

// Offset of the first record slot of the given type in an MBR member of
// `diskSectors` sectors written by mkldm (database in the last 2048 sectors,
// records from its sector 18); -1 when there is none.
qsizetype slotOfType(const QByteArray& image, std::uint64_t diskSectors, std::uint8_t type)
{
    // For a disk of 8000 sectors the walk starts at sector 5970, byte 3056640, and moves on in
    // steps of 128 bytes. It ends at the first slot without the VBLK mark or when a full slot no
    // longer fits, so a wanted record behind such a gap is not found.
    for (qsizetype at = static_cast<qsizetype>((diskSectors - 2048 + 18) * kSector);
         at + 128 <= image.size() && image.mid(at, 4) == "VBLK"; at += 128)
        if (static_cast<std::uint8_t>(image[at + 0x13]) == type)
            return at;
    return -1;
}

// ---- parsers ------------------------------------------------------------------

TEST(LdmParsers, NameNumbersAreReadFromTheFifthCharacter)
{
    // From the fifth character on, the rest of the name must be a number that fits; otherwise the
    // result is 0. So "raid10" gives 10 and "Vol 5" gives 5, while "volume7" leaves "me7",
    // "Disk3a" leaves "3a" and the long row of nines overflows. Names shorter than five characters
    // have nothing to read.
    const struct {
        const char* name;
        std::int32_t number;
    } cases[] = {
        {"Disk2", 2}, {"Disk12", 12}, {"Disk", 0}, {"Dsk", 0}, {"", 0}, {"Diskx", 0}, {"Disk3a", 0},
        {"Disk99999999999", 0}, {"volume7", 0}, {"raid10", 10}, {"Vol 5", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LdmNameNumber(QByteArray(c.name)), c.number) << c.name;
}

// ParseVblkSlot walks a chain of items whose lengths come from the slot itself, so one bad length
// would send it outside the 128 bytes. It returns the record type when it has stored a record and
// 0 when it skipped the slot.
TEST(LdmParsers, RecordsAreReadItemByItemAndSkippedWhenAnItemLeavesTheSlot)
{
    // The parent id and the stripe size sit behind several items of variable length, so they come
    // out right only if the items before them were measured correctly. With an eight-byte id the
    // body is 49 bytes long and ends at offset 73, well inside the slot. The nine-byte id is
    // therefore refused for its own length and not because the slot runs out.
    const auto component = [](std::initializer_list<std::uint8_t> id, std::uint8_t stripe) {
        SlotBuilder s(kLdmComponentType);
        s.raw({static_cast<std::uint8_t>(id.size())}).raw(id).text("V-01").text("ACTIVE").zeros(5).raw({1, 3});
        s.zeros(16).raw({1, 0x21}).zeros(1).raw({1, stripe});
        return s;
    };
    struct Case {
        const char* what;
        SlotBuilder slot;
        std::uint8_t type;   // 0: skipped
    };
    // The id takes offsets 24 and 25 and the name length offset 26, so the name would run from 27
    // to 227, beyond the 128 bytes of the slot.
    SlotBuilder longName(kLdmVolumeType);
    longName.raw({1, 5, 200, 'V'});
    // Here the name is sound and the second text is the bad one: it would begin at offset 35 and
    // end at 290. The check has to be made for every text and not just the first.
    SlotBuilder longText(kLdmVolumeType);
    longText.raw({1, 5}).text("Volume1").raw({255, 'r'});
    // A name with no room for a number is still a valid record; its number is 0, as the last
    // expectation of this test confirms.
    SlotBuilder disk4(kLdmDiskType);
    disk4.raw({1, 9}).text("Disk");
    SlotBuilder noMagic(kLdmDiskType);
    noMagic.raw({1, 9}).text("Disk1");
    noMagic.slot[0] = 'X';
    // A slot whose byte at 0x0D is not 0 continues a record begun elsewhere, so its bytes are not
    // read as a record's start even though its mark and type look right.
    SlotBuilder continuation(kLdmDiskType);
    continuation.raw({1, 9}).text("Disk1");
    continuation.slot[0x0D] = 1;
    // A type the parser does not collect is skipped with 0, just like a damaged slot.
    SlotBuilder other(0x35);
    other.raw({1, 1}).text("Dg0");
    // Twelve bytes follow the name, then eight bytes for the start. Their upper half holds 1 and
    // their lower half 0x40, and the start expected below is 0x40, so just the lower four bytes
    // count.
    SlotBuilder partition(kLdmPartitionType);
    partition.raw({1, 0x30}).text("Disk1-01").zeros(4 + 8).raw({0, 0, 0, 1, 0, 0, 0, 0x40}).zeros(8);
    // The remaining items in order: the size in two bytes, 0x07D0 or 2000 sectors, the parent id
    // 0x21, the disk id 9 and the index 2.
    partition.raw({2, 0x07, 0xD0, 1, 0x21, 1, 9, 1, 2});
    // The name occupies offsets 27 to 126, which is still inside the slot, but one byte is left
    // for the start, size and ids. The fixed fields need a bounds check of their own.
    SlotBuilder partitionCut(kLdmPartitionType);
    partitionCut.raw({1, 0x30}).raw({100});   // the name runs to the slot's end
    Case cases[] = {
        {"component with a one-byte id", component({0x20}, 128), kLdmComponentType},
        {"component with an eight-byte id", component({1, 2, 3, 4, 5, 6, 7, 8}, 128), kLdmComponentType},
        {"component with a nine-byte id", component({1, 2, 3, 4, 5, 6, 7, 8, 9}, 128), 0},
        {"volume name of length 200 in a 128-byte slot", longName, 0},
        {"volume type text of length 255", longText, 0},
        {"disk named with four characters", disk4, kLdmDiskType},
        {"slot without VBLK", noMagic, 0},
        {"second slot of a longer record", continuation, 0},
        {"disk-group record", other, 0},
        {"partition", partition, kLdmPartitionType},
        {"partition whose name leaves the slot", partitionCut, 0},
    };
    // Each slot is parsed into fresh lists, so a result cannot depend on the slots before it.
    for (const Case& c : cases) {
        LdmDatabaseRecords records;
        EXPECT_EQ(ParseVblkSlot(c.slot.slot.data(), records), c.type) << c.what;
    }

    // From here one set of lists is used for several slots. Each record type has its own list,
    // which is why the component, the partition and the disk are all found at index 0.
    LdmDatabaseRecords records;
    ASSERT_EQ(ParseVblkSlot(component({1, 2, 3, 4, 5, 6, 7, 8}, 128).slot.data(), records), kLdmComponentType);
    // Ids are stored from the first byte on and padded with zeros, so an id of one byte compares
    // equal to LdmObjectId{0x21}, and an id of eight bytes is kept whole.
    const LdmObjectId eight{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(records.components[0].objectId, eight);
    EXPECT_EQ(records.components[0].parentId, (LdmObjectId{0x21}));
    EXPECT_EQ(records.components[0].stripeSectors, 128u);
    ASSERT_EQ(ParseVblkSlot(partition.slot.data(), records), kLdmPartitionType);
    const LdmPartitionRecord& p = records.partitions[0];
    EXPECT_EQ(p.objectId, (LdmObjectId{0x30}));
    EXPECT_EQ(p.start, 0x40u);
    EXPECT_EQ(p.size, 2000u);
    EXPECT_EQ(p.parentId, (LdmObjectId{0x21}));
    EXPECT_EQ(p.diskId, (LdmObjectId{9}));
    EXPECT_EQ(p.index, (LdmObjectId{2}));
    EXPECT_EQ(p.indexValue, 2u);
    ASSERT_EQ(ParseVblkSlot(disk4.slot.data(), records), kLdmDiskType);
    EXPECT_EQ(records.disks[0].nameNumber, 0);
}

// ParsePrivhead multiplies a sector count taken from the disk by 512, and later reading relies on
// the result. The byte count therefore has to be held to a fixed limit and to the size of the
// device.
TEST(LdmParsers, PrivheadSizesAreCappedAtTheLimitAndTheDevice)
{
    std::array<std::uint8_t, 512> sector{};
    std::memcpy(sector.data(), "PRIVHEAD", 8);
    // Stores four bytes big-endian, as putBe32 does for a QByteArray; the loop moves back one byte
    // and shifts the value by 8 in the same step.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 3; i >= 0; --i, v >>= 8)
            sector[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    };
    put(0x11F, 2048);
    put(0x12F, 9952);
    // The smallest of the three values wins, and a device size of 0 means that the size is unknown
    // and sets no cap. 0xFFFFFFFF sectors are nearly 2 TiB, a product that needs 64 bits. In the
    // fourth row 2048 sectors, or 1 MiB, are cut to a device of 512 KiB.
    const struct {
        std::uint32_t sectors;
        std::uint64_t device;
        std::uint64_t bytes;
    } cases[] = {
        {2048, 0, 2048 * 512},
        {0xFFFFFFFFu, 0, limits::kMaxLdmDatabaseBytes},
        {0xFFFFFFFFu, 6 * 1024 * 1024, 6 * 1024 * 1024},
        {2048, 1024 * 512, 1024 * 512},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        put(0x137, c.sectors);
        LdmDiskInfo info;
        ASSERT_TRUE(ParsePrivhead(sector.data(), c.device, info));
        EXPECT_EQ(info.dataStart, 2048u);
        EXPECT_EQ(info.databaseStart, 9952u);
        EXPECT_EQ(info.databaseBytes, c.bytes) << c.sectors << " sectors on a device of " << c.device;
    }
    // One wrong letter in the signature is enough for a refusal. The output must then keep its
    // contents, which the 7 set beforehand makes visible.
    sector[4] = 'X';
    LdmDiskInfo untouched;
    untouched.dataStart = 7;
    EXPECT_FALSE(ParsePrivhead(sector.data(), 0, untouched));
    EXPECT_EQ(untouched.dataStart, 7u);
}

// At level 0 the volume's name decides: it has to begin with "stripe" and the type is ignored, so
// "sTrIpEd" qualifies even with type raid5, and "Strip" is too short. At level 5 the type decides
// and must be raid5 as a whole, so "raid5x" fails. Both comparisons ignore letter case.
TEST(LdmMatching, StripeNamesAndRaid5TypesQualifyInAnyLetterCaseAtTheirLevelOnly)
{
    const struct {
        const char* name;
        const char* type;
        int level;
        bool qualifies;
    } cases[] = {
        {"STRIPE7", "gen", 0, true},   {"sTrIpEd", "raid5", 0, true}, {"STRIPE7", "gen", 5, false},
        {"Volume3", "RAID5", 5, true}, {"Volume3", "Raid5", 5, true}, {"Volume3", "RAID5", 0, false},
        {"Strip", "gen", 0, false},    {"Volume3", "raid5x", 5, false},
    };
    for (const auto& c : cases) {
        VirtualRaidVolume raid;
        raid.level = static_cast<std::uint8_t>(c.level);
        raid.memberCount = 3;
        // The records are linked by ids: the component names volume 1 as its parent, each
        // partition names component 2 as its parent, and its diskId leads to a disk record from 20
        // to 22.
        raid.ldmVolumeRecords.push_back({kLdmVolumeType, LdmObjectId{1}, c.name, c.type});
        raid.ldmComponentRecords.push_back({kLdmComponentType, LdmObjectId{2}, LdmObjectId{1}, 64});
        for (std::uint8_t m = 0; m < 3; ++m) {
            LdmPartitionRecord p;
            p.type = kLdmPartitionType;
            p.objectId = LdmObjectId{static_cast<std::uint8_t>(10 + m)};
            p.parentId = LdmObjectId{2};
            p.diskId = LdmObjectId{static_cast<std::uint8_t>(20 + m)};
            p.start = 64;
            p.size = 100;
            // The indexes run against the order of the records: the first partition, on disk 5,
            // has index 2 and the last, on disk 7, has index 0. Slots filled in record order would
            // put disk 5 first and fail below.
            p.index = LdmObjectId{static_cast<std::uint8_t>(2 - m)};
            p.indexValue = 2u - m;
            raid.ldmPartitionRecords.push_back(p);
            raid.ldmDiskRecords.push_back({kLdmDiskType, LdmObjectId{static_cast<std::uint8_t>(20 + m)}, m + 1, 5 + m, 2048});
        }
        MatchLdmRaidVolumes(raid);
        ASSERT_EQ(raid.ldmRaidVolumes.size(), c.qualifies ? 1u : 0u) << c.name << " " << c.type << " " << c.level;
        if (c.qualifies) {
            const LdmRaidVolume& v = raid.ldmRaidVolumes[0];
            ASSERT_EQ(v.slots.size(), 3u);
            EXPECT_EQ(v.slots[0].diskNumber, 7);   // index 0 is the third partition
            EXPECT_EQ(v.slots[2].diskNumber, 5);
            EXPECT_EQ(v.stripeSectors, 64u);
            // Three partitions of 100 sectors give 153600 bytes at level 0. At level 5 one
            // partition's worth goes to parity, which leaves 102400.
            EXPECT_EQ(v.sizeBytes, 100u * 512 * (c.level == 5 ? 2 : 3));
        }
    }
}

// Databases built to make the matching large: a volume with more partitions
// than an array has members is left out, and a matching that would compare
// more records than its bound stops (leaving out what it did not finish).
TEST(LdmMatching, OversizedAndQuadraticDatabasesAreBounded)
{
    // Spreads a number over four id bytes, high byte first, so that the thousands of records made
    // here get different ids.
    const auto id = [](std::uint32_t v) {
        return LdmObjectId{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    };
    {
        VirtualRaidVolume raid;
        raid.level = 0;
        raid.memberCount = 2;
        raid.ldmVolumeRecords.push_back({kLdmVolumeType, id(1), "Stripe1", "gen"});
        raid.ldmComponentRecords.push_back({kLdmComponentType, id(2), id(1), 64});
        raid.ldmDiskRecords.push_back({kLdmDiskType, id(3), 1, 0, 2048});
        // These partitions belong to one component and have distinct indexes and a valid disk, so
        // their number is the one reason to leave the volume out.
        for (std::uint32_t p = 0; p < static_cast<std::uint32_t>(limits::kMaxRaidMembers) + 40; ++p) {
            LdmPartitionRecord r;
            r.objectId = id(100 + p);
            r.parentId = id(2);
            r.diskId = id(3);
            r.size = 10;
            r.indexValue = p;
            raid.ldmPartitionRecords.push_back(r);
        }
        MatchLdmRaidVolumes(raid);
        EXPECT_TRUE(raid.ldmRaidVolumes.empty());
    }
    {
        VirtualRaidVolume raid;
        raid.level = 0;
        raid.memberCount = 2;
        raid.ldmVolumeRecords.push_back({kLdmVolumeType, id(1), "Stripe1", "gen"});
        raid.ldmDiskRecords.push_back({kLdmDiskType, id(3), 1, 0, 2048});
        // The components share one id and the partitions name it as their parent, so comparing
        // every component with every partition takes 25 million steps.
        for (std::uint32_t c = 0; c < 5000; ++c) {
            raid.ldmComponentRecords.push_back({kLdmComponentType, id(2), id(1), 64});
            LdmPartitionRecord r;
            r.objectId = id(100000 + c);
            r.parentId = id(2);
            r.diskId = id(4);   // no such disk
            raid.ldmPartitionRecords.push_back(r);
        }
        // Checks that the data really exceeds the bound. If the bound were raised past 25 million,
        // this line would fail and show that the case no longer tests it.
        ASSERT_GT(std::uint64_t{5000} * 5000, kLdmMatchComparisons);
        MatchLdmRaidVolumes(raid);
        EXPECT_TRUE(raid.ldmRaidVolumes.empty());
    }
}

// ---- whole member sets ----------------------------------------------------------------

std::uint64_t sectorsOf(const QByteArray& flat)
{
    // Whole sectors; a partial one at the end is not counted.
    return static_cast<std::uint64_t>(flat.size()) / kSector;
}

// volumeSectors is the usable size without parity, and it must divide evenly among the data
// members. 8192 sectors on three RAID5 members mean partitions of 4096, and 1000 sectors on two
// striped members mean partitions of 500.
struct VolumePlan {
    QString name;
    QString type;
    std::uint32_t stripe;
    QString flat;                   // the image striped into the volume
    std::uint64_t volumeSectors;
    std::uint8_t partitionType;     // expected from the boot sector
};

// Adds volumes with real contents. A test calls buildSet, useMembers and discover, then
// checkVolumes, which expects the matched volumes in the model and compares them with the plans
// used for building.
class LdmSetTest : public LdmTest {
public:
    // Stripes every volume with mkraid and writes the members with mkldm.
    void buildSet(const QString& prefix, int level, int members, int order, bool gpt, std::uint64_t diskSectors,
                  const std::vector<VolumePlan>& volumes)
    {
        QStringList args{QStringLiteral("--members"), QString::number(members), QStringLiteral("--disk-sectors"),
                         QString::number(diskSectors)};
        if (gpt)
            args << QStringLiteral("--gpt");
        int v = 0;
        for (const VolumePlan& plan : volumes) {
            raidfixtures::RaidShape shape;
            shape.level = level;
            shape.members = members;
            shape.order = order;
            shape.blockSectors = plan.stripe;
            // The counter gives each volume its own set of striped files, since the volumes of one
            // set share the prefix.
            const QString striped = prefix + QStringLiteral("-v%1-").arg(v++);
            ASSERT_TRUE(raidfixtures::stripe(plan.flat, striped, shape));
            // One member's share of the volume. RAID5 spends one member's worth on parity, so the
            // divisor is one less than the member count there.
            const std::uint64_t partition = plan.volumeSectors / static_cast<std::uint64_t>(level == 5 ? members - 1 : members);
            // The name and type go in with a single arg call, so a percent sign inside the name is
            // not mistaken for a later placeholder. The last part hands the striped files to mkldm
            // as the contents of the partitions.
            args << QStringLiteral("--volume")
                 << QStringLiteral("%1,%2,%3,%4,%5").arg(plan.name, plan.type).arg(plan.stripe).arg(partition).arg(striped);
        }
        args << prefix;
        ASSERT_TRUE(mkldm(args));
    }

    // Checks the volumes found and reads each one through the sector entry
    // point in RAID mode, comparing it with the image it was striped from.
    void checkVolumes(const std::vector<VolumePlan>& volumes, const std::vector<int>& disks, int order,
                      std::uint64_t dataStart)
    {
        ASSERT_EQ(raid().ldmRaidVolumes.size(), volumes.size());
        // Probing turns the matched volumes into found volumes with their boot sectors and
        // positions, which the second half of the loop checks.
        ProbeRaidVolumeBootSectors(raid(), order, DefaultRaidReader());
        ASSERT_EQ(raid().foundVolumes.size(), volumes.size());
        // Two running positions. This one counts sectors on the virtual drive, where the volumes
        // follow one another without gaps; extent counts sectors on a member, from its data start.
        // In the RAID5 test the second volume begins at 8192 here and at 64 + 4096 = 4160 on the
        // members.
        std::uint64_t start = 0;
        std::uint64_t extent = 64;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            SCOPED_TRACE(volumes[i].name.toStdString());
            const LdmRaidVolume& v = raid().ldmRaidVolumes[i];
            const int n = static_cast<int>(disks.size());
            const std::uint64_t partition = volumes[i].volumeSectors / static_cast<std::uint64_t>(raid().level == 5 ? n - 1 : n);
            ASSERT_EQ(v.slots.size(), disks.size());
            for (std::size_t m = 0; m < disks.size(); ++m) {
                // Slots are in column order, which in these sets is the member order, so a mix-up
                // with the physical disk numbers shows here.
                EXPECT_EQ(v.slots[m].diskNumber, disks[m]) << "member " << m;
                EXPECT_EQ(v.slots[m].partitionIndex, static_cast<std::int32_t>(m));
                EXPECT_EQ(v.slots[m].dataStart, dataStart);
                ASSERT_EQ(v.extents.size(), disks.size());
                EXPECT_EQ(v.extents[m].start, extent);
                EXPECT_EQ(v.extents[m].size, partition);
            }
            EXPECT_EQ(v.stripeSectors, volumes[i].stripe);
            EXPECT_EQ(v.sizeBytes, volumes[i].volumeSectors * kSector);

            const RaidFoundVolume& found = raid().foundVolumes[i];
            EXPECT_EQ(found.partitionType, volumes[i].partitionType);
            EXPECT_EQ(found.startSector, start);
            EXPECT_EQ(found.sectorCount, volumes[i].volumeSectors);
            EXPECT_EQ(found.ldmVolumeIndex, i);
            const QByteArray flat = testutil::readFile(volumes[i].flat);
            ASSERT_EQ(sectorsOf(flat), volumes[i].volumeSectors);
            EXPECT_EQ(std::memcmp(found.bootSector.data(), flat.constData(), 512), 0);

            // The volume as the reconstruction then reads it.
            ASSERT_TRUE(SelectLdmRaidVolume(raid(), i, order, start));
            raid().fromLdm = 1;
            // Switches the sector entry point to the array that was just selected. Both flags are
            // cleared after the loop, before the next volume is selected and before later code
            // reads drives again.
            raid().RaidSourceActive = 1;
            std::vector<std::uint8_t> buffer(flat.size());
            bool read = true;
            // 777 is no multiple of the stripe sizes used, so reads begin and end inside stripes
            // and cross from member to member at changing offsets. A volume of 8192 sectors takes
            // ten full reads and one of 422 sectors. The first failed read ends the loop.
            for (std::uint64_t s = 0; s < volumes[i].volumeSectors && read; s += 777) {
                const std::uint64_t count = std::min<std::uint64_t>(777, volumes[i].volumeSectors - s);
                read = ReadSectors(raidfixtures::kAnyDrive, start + s, buffer.data() + s * kSector,
                                   static_cast<std::uint32_t>(count * kSector));
            }
            raid().RaidSourceActive = 0;
            raid().fromLdm = 0;
            EXPECT_TRUE(read);
            // Compared apart from the whole so that a failure tells whether the volume starts
            // wrongly or goes wrong further in.
            EXPECT_EQ(std::memcmp(buffer.data(), flat.constData(), 512), 0) << "boot sector";
            EXPECT_EQ(std::memcmp(buffer.data(), flat.constData(), buffer.size()), 0) << "whole volume";
            start += volumes[i].volumeSectors;
            extent += partition;
        }
    }
};

TEST_F(LdmSetTest, ThreeMemberRaid5SetWithNtfsAndFat32Volumes)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("mkfs.fat");
    const std::vector<VolumePlan> volumes = {
        {QStringLiteral("Volume1"), QStringLiteral("raid5"), 128, raidfixtures::makeNtfs(path(QStringLiteral("ntfs.img")), 8192), 8192, 7},
        {QStringLiteral("Volume2"), QStringLiteral("raid5"), 64,
         raidfixtures::makeFat(path(QStringLiteral("fat32.img")), 73728, true, QStringLiteral("LDMFAT32")), 73728, 11},
    };
    const QString prefix = path(QStringLiteral("r5m"));
    // The disk size is the sum of its parts: 2048 sectors before the data, 64 before the first
    // partition, partitions of 4096 and 36864, the database of 2048 and 64 to spare.
    buildSet(prefix, 5, 3, 1, false, 2048 + 64 + 4096 + 36864 + 2048 + 64, volumes);
    // The disk numbers are deliberately out of order, because columns must follow the order of the
    // members and not that of the numbers.
    useMembers(prefix, {9, 4, 6}, 5);
    ASSERT_TRUE(discover());
    ASSERT_EQ(raid().ldmDisks.size(), 3u);
    for (const LdmDiskInfo& d : raid().ldmDisks) {
        EXPECT_EQ(d.dataStart, 2048u);
        EXPECT_EQ(d.gpt, 0);
        EXPECT_EQ(d.databaseBytes, 2048u * 512);
    }
    EXPECT_EQ(raid().ldmDatabaseFromStart, 1);
    EXPECT_EQ(raid().members[0].startSector, 2048u);
    checkVolumes(volumes, {9, 4, 6}, 1, 2048);
}

TEST_F(LdmSetTest, TwoMemberStripeSetOnGptWithVolumesOf1000And2000Sectors)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const std::vector<VolumePlan> volumes = {
        {QStringLiteral("Stripe1"), QStringLiteral("gen"), 4,
         raidfixtures::makeFat(path(QStringLiteral("a.img")), 1000, false, QStringLiteral("FIRST")), 1000, 11},
        {QStringLiteral("STRIPE2"), QStringLiteral("gen"), 8,
         raidfixtures::makeFat(path(QStringLiteral("b.img")), 2000, false, QStringLiteral("SECOND")), 2000, 11},
    };
    const QString prefix = path(QStringLiteral("st"));
    // The 1500 sectors are the two partitions of a member, 500 and 1000. With stripes of 4 and 8
    // sectors each partition holds 125 of them, so both volumes end in an odd row.
    buildSet(prefix, 0, 2, 0, true, 4096 + 64 + 1500 + 100 + 34, volumes);
    useMembers(prefix, {2, 11}, 0);
    ASSERT_TRUE(discover());
    ASSERT_EQ(raid().ldmDisks.size(), 2u);
    EXPECT_EQ(raid().ldmDisks[0].gpt, 1);
    // Sector 34 is the first one behind a GPT header and its usual 128 entries. On GPT the
    // database lies in a partition before the data, while on MBR it is at the end of the disk.
    EXPECT_EQ(raid().ldmDisks[0].databaseStart, 34u);
    checkVolumes(volumes, {2, 11}, 0, 4096);
    EXPECT_EQ(raid().foundVolumes[1].startSector, 1000u);
}

// ---- ldmtool as the peer ----------------------------------------------------------

QJsonValue ldmtool(const QStringList& devices, const QStringList& command)
{
    QStringList args;
    // Every device gets its own -d option, and the options must come before the command.
    for (const QString& d : devices)
        args << QStringLiteral("-d") << d;
    args << command;
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("ldmtool"), args, &out), 0) << out.constData();
    // Warnings about the sector size of plain files come before the JSON.
    const qsizetype json = std::min(out.indexOf('{') < 0 ? out.size() : out.indexOf('{'),
                                    out.indexOf('[') < 0 ? out.size() : out.indexOf('['));
    // If the output holds no bracket, json equals the output's size and the parser gets empty
    // input. The result is then an empty array, which fails the caller's size checks instead of
    // crashing.
    const QJsonDocument doc = QJsonDocument::fromJson(out.mid(json));
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

TEST_F(LdmTest, LdmtoolListsTheVolumesPartitionsOffsetsAndSizesWeFind)
{
    QDR_REQUIRE_TOOL("ldmtool");
    for (const bool gpt : {false, true}) {
        SCOPED_TRACE(gpt ? "GPT" : "MBR");
        // Both layouts run in one test body, so the records of the MBR pass must be gone before
        // the GPT pass.
        clearModel();
        const QString prefix = path(gpt ? QStringLiteral("lg") : QStringLiteral("lm"));
        // The volumes have no fifth part, so no contents are striped in; this test compares the
        // description of the volumes and not their data.
        QStringList args{QStringLiteral("--members"), QStringLiteral("3"), QStringLiteral("--disk-sectors"),
                         QStringLiteral("12000"), QStringLiteral("--volume"), QStringLiteral("Volume1,raid5,128,2000"),
                         QStringLiteral("--volume"), QStringLiteral("Volume2,raid5,64,1000"), prefix};
        if (gpt)
            args.prepend(QStringLiteral("--gpt"));
        ASSERT_TRUE(mkldm(args));
        useMembers(prefix, {3, 1, 8}, 5);
        ASSERT_TRUE(discover());

        const QStringList devices{prefix + QLatin1Char('0'), prefix + QLatin1Char('1'), prefix + QLatin1Char('2')};
        const QJsonArray groups = ldmtool(devices, {QStringLiteral("scan")}).toArray();
        ASSERT_EQ(groups.size(), 1);
        const QString group = groups[0].toString();
        const QJsonObject dg = ldmtool(devices, {QStringLiteral("show"), QStringLiteral("diskgroup"), group}).toObject();
        const QJsonArray names = dg[QStringLiteral("volumes")].toArray();
        // Checks both that the reader has found as many volume records as ldmtool and that each of
        // them was matched, so the loop below may index both lists with v.
        ASSERT_EQ(static_cast<std::size_t>(names.size()), raid().ldmVolumeRecords.size());
        ASSERT_EQ(raid().ldmRaidVolumes.size(), raid().ldmVolumeRecords.size());
        for (qsizetype v = 0; v < names.size(); ++v) {
            const QString name = names[v].toString();
            // The names are expected in the same order, which lets v select our record and our
            // matched volume alike.
            EXPECT_EQ(name.toLatin1(), raid().ldmVolumeRecords[static_cast<std::size_t>(v)].name);
            const QJsonObject volume =
                ldmtool(devices, {QStringLiteral("show"), QStringLiteral("volume"), group, name}).toObject();
            const LdmRaidVolume& ours = raid().ldmRaidVolumes[static_cast<std::size_t>(v)];
            EXPECT_EQ(volume[QStringLiteral("type")].toString(), QStringLiteral("RAID5"));
            // ldmtool counts in sectors and the model in bytes. Volume1 has two data shares of
            // 2000 sectors, so both sides come to 2048000 bytes. JSON numbers arrive as doubles,
            // which are exact for whole numbers of this size.
            EXPECT_EQ(static_cast<std::uint64_t>(volume[QStringLiteral("size")].toDouble()) * kSector, ours.sizeBytes);
            EXPECT_EQ(static_cast<std::uint32_t>(volume[QStringLiteral("chunk-size")].toDouble()), ours.stripeSectors);
            const QJsonArray parts = volume[QStringLiteral("partitions")].toArray();
            ASSERT_EQ(static_cast<std::size_t>(parts.size()), ours.slots.size());
            for (qsizetype p = 0; p < parts.size(); ++p) {
                const QJsonObject part = ldmtool(devices, {QStringLiteral("show"), QStringLiteral("partition"), group,
                                                           parts[p].toString()})
                                             .toObject();
                const QJsonObject disk = ldmtool(devices, {QStringLiteral("show"), QStringLiteral("disk"), group,
                                                           part[QStringLiteral("disk")].toString()})
                                             .toObject();
                // ldmtool lists the partitions in column order, as our slots are.
                const int member = static_cast<int>(devices.indexOf(disk[QStringLiteral("device")].toString()));
                ASSERT_GE(member, 0) << disk[QStringLiteral("device")].toString().toStdString();
                // ldmtool knows the disks by file path. The position of the path in the device
                // list is the member's index, and the member gives the physical number used in our
                // slots.
                const int diskNumber = raid().members[static_cast<std::size_t>(member)].disk;
                EXPECT_EQ(ours.slots[static_cast<std::size_t>(p)].diskNumber, diskNumber);
                EXPECT_EQ(ours.slots[static_cast<std::size_t>(p)].dataStart,
                          static_cast<std::uint64_t>(disk[QStringLiteral("data-start")].toDouble()));
                // Looked up by disk number, so the comparison does not depend on the order of the
                // extents.
                const auto extent = std::find_if(ours.extents.begin(), ours.extents.end(),
                                                 [&](const LdmMemberExtent& e) { return e.diskNumber == diskNumber; });
                ASSERT_NE(extent, ours.extents.end());
                EXPECT_EQ(extent->start, static_cast<std::uint64_t>(part[QStringLiteral("start")].toDouble()));
                EXPECT_EQ(extent->size, static_cast<std::uint64_t>(part[QStringLiteral("size")].toDouble()));
            }
        }
        ASSERT_EQ(raid().ldmDisks.size(), 3u);
        // Disks are found in member order and mkldm names them from Disk1 on, so entry i is
        // compared with Disk(i + 1).
        for (std::size_t i = 0; i < raid().ldmDisks.size(); ++i) {
            const LdmDiskInfo& d = raid().ldmDisks[i];
            const QJsonObject disk = ldmtool(devices, {QStringLiteral("show"), QStringLiteral("disk"), group,
                                                       QStringLiteral("Disk%1").arg(i + 1)})
                                         .toObject();
            EXPECT_EQ(disk[QStringLiteral("device")].toString(), devices[static_cast<qsizetype>(i)]);
            EXPECT_EQ(d.dataStart, static_cast<std::uint64_t>(disk[QStringLiteral("data-start")].toDouble()));
            EXPECT_EQ(d.databaseStart, static_cast<std::uint64_t>(disk[QStringLiteral("metadata-start")].toDouble()));
            EXPECT_EQ(d.databaseBytes, static_cast<std::uint64_t>(disk[QStringLiteral("metadata-size")].toDouble()) * kSector);
        }
    }
}

// ---- edge cases and damaged sets -----------------------------------------------------

// Each case builds a member set, may damage it, runs the discovery and
// checks what it found. Sets are MBR stripe sets of two members holding one
// volume "Stripe1" unless the case says otherwise.
TEST_F(LdmTest, EdgeCasesAndDamagedDatabases)
{
    // On 8000 sectors the MBR database begins at 5952 and its records at 5970. The partition of
    // 1000 sectors starts 64 behind the data start of 2048 and ends at 3112, clear of the
    // database.
    constexpr std::uint64_t kDisk = 8000;
    const QStringList stripeSet{QStringLiteral("--members"), QStringLiteral("2"), QStringLiteral("--disk-sectors"),
                                QString::number(kDisk), QStringLiteral("--volume"), QStringLiteral("Stripe1,gen,64,1000")};
    // A case gets the fixture and a file prefix of its own. A failed ASSERT leaves just the lambda
    // of that case, so the loop still runs the cases after it.
    struct Case {
        const char* what;
        std::function<void(LdmTest&, const QString&)> run;
    };
    const Case cases[] = {
        {"PRIVHEAD at sector 100 is found by the search from sector 1",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << QStringLiteral("--privhead-sector") << QStringLiteral("100") << prefix));
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             ASSERT_EQ(t.raid().ldmDisks.size(), 2u);
             EXPECT_EQ(t.raid().ldmDisks[0].dataStart, 2048u);
             EXPECT_EQ(t.raid().ldmDisks[0].databaseStart, kDisk - 2048);
             ASSERT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
         }},
        {"a GPT member without an LDM entry beside two dynamic members is skipped",
         [&](LdmTest& t, const QString& prefix) {
             QDR_REQUIRE_TOOL("sgdisk");
             ASSERT_TRUE(t.mkldm({QStringLiteral("--gpt"), QStringLiteral("--members"), QStringLiteral("2"),
                                  QStringLiteral("--disk-sectors"), QStringLiteral("8000"), QStringLiteral("--volume"),
                                  QStringLiteral("Stripe1,gen,64,1000"), prefix}));
             // The third disk has a valid GPT with one ordinary partition. It is the first member
             // on purpose, so the search has to go on after a member that yields nothing.
             const QString plain = prefix + QStringLiteral("plain");
             QFile f(plain);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8000 * 512));
             f.close();
             ASSERT_EQ(testutil::run(QStringLiteral("sgdisk"), {QStringLiteral("-n"), QStringLiteral("1:2048:6000"),
                                                                 QStringLiteral("-c"), QStringLiteral("1:Data"), plain}),
                       0);
             t.provider->setPhysicalDisk(20, plain);
             t.provider->setPhysicalDisk(21, prefix + QLatin1Char('0'));
             t.provider->setPhysicalDisk(22, prefix + QLatin1Char('1'));
             // The disks were registered just above, hence the empty prefix.
             t.useMembers(QString(), {20, 21, 22}, 0);
             // A marker value: the search must not touch the start of a member that it skips,
             // while the dynamic ones get 4096.
             t.raid().members[0].startSector = 17;
             EXPECT_TRUE(FindDynamicDisks(t.raid()));
             ASSERT_EQ(t.raid().ldmDisks.size(), 2u);
             EXPECT_EQ(t.raid().ldmDisks[0].diskNumber, 21);
             EXPECT_EQ(t.raid().ldmDisks[1].diskNumber, 22);
             EXPECT_EQ(t.raid().members[0].startSector, 17u);
             EXPECT_EQ(t.raid().members[1].startSector, 4096u);
             const platform::BlockSourcePtr disk = OpenDriveHandle(0x80 + 20);
             ASSERT_TRUE(disk);
             // The result is 1 for a GPT disk without an LDM partition and 0 for one that has it.
             // Drive numbers for physical disks start at 0x80.
             EXPECT_EQ(FindGptLdmEntry(*disk, 0x1BE), 1);
             EXPECT_EQ(FindGptLdmEntry(*OpenDriveHandle(0x80 + 21), 0x1BE), 0);
             // Alone, the GPT member shows no dynamic disk.
             t.useMembers(QString(), {20}, 0);
             EXPECT_FALSE(FindDynamicDisks(t.raid()));
             EXPECT_TRUE(t.raid().ldmDisks.empty());
         }},
        {"a first database without partition records is left for the next disk's",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             t.patch(prefix + QLatin1Char('0'), [&](QByteArray& image) {
                 // Blanking the type makes each call find the next partition record, until none is
                 // left and the result is -1. The VBLK mark stays, because the walk would
                 // otherwise stop at the first blanked slot.
                 for (qsizetype at; (at = slotOfType(image, kDisk, kLdmPartitionType)) >= 0;)
                     image[at + 0x13] = 0;
             });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             // Two records come from the second disk's database alone.
             EXPECT_EQ(t.raid().ldmPartitionRecords.size(), 2u);
             EXPECT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
         }},
        {"disk records are numbered from their names; a four-character name is 0",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             // Both members carry a copy of the database, so the change is made in both and shows
             // no matter which copy is read.
             for (int m = 0; m < 2; ++m)
                 t.patch(prefix + QString::number(m), [&](QByteArray& image) {
                     const qsizetype at = slotOfType(image, kDisk, kLdmDiskType);
                     ASSERT_GE(at, 0);
                     // The body begins with the id's length and one id byte, so the name length is
                     // at offset 2. The literal is split because the D of Disk1 would otherwise be
                     // taken as another digit of the hex escape.
                     ASSERT_EQ(image.mid(at + 0x18 + 2, 6), QByteArray("\x05" "Disk1", 6));
                     // The character 1 stays in the slot right behind the shortened name. A number
                     // read past the name's length would come out as 1 instead of the expected 0.
                     image[at + 0x18 + 2] = 4;   // "Disk"
                 });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             ASSERT_EQ(t.raid().ldmDiskRecords.size(), 2u);
             // Sorting by number puts the record with 0 before Disk2, so both still go to the
             // right members.
             EXPECT_EQ(t.raid().ldmDiskRecords[0].nameNumber, 0);
             EXPECT_EQ(t.raid().ldmDiskRecords[1].nameNumber, 2);
         }},
        {"a volume name of length 200 in its slot skips that record only",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm({QStringLiteral("--members"), QStringLiteral("2"), QStringLiteral("--disk-sectors"),
                                  QString::number(kDisk), QStringLiteral("--volume"), QStringLiteral("Stripe1,gen,64,1000"),
                                  QStringLiteral("--volume"), QStringLiteral("Stripe2,gen,64,1000"), prefix}));
             for (int m = 0; m < 2; ++m)
                 t.patch(prefix + QString::number(m), [&](QByteArray& image) {
                     const qsizetype at = slotOfType(image, kDisk, kLdmVolumeType);
                     ASSERT_GE(at, 0);
                     // The length byte now points far outside the slot, so the first volume record
                     // is skipped. Its component and partitions remain without a volume, and the
                     // records behind it must still be read.
                     image[at + 0x18 + 2] = static_cast<char>(200);
                 });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             ASSERT_EQ(t.raid().ldmVolumeRecords.size(), 1u);
             EXPECT_EQ(t.raid().ldmVolumeRecords[0].name, QByteArray("Stripe2"));
             ASSERT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
             // The second volume keeps its place behind the first one's partition, at 64 + 1000 =
             // 1064, although the first is not listed.
             EXPECT_EQ(t.raid().ldmRaidVolumes[0].extents[0].start, 64u + 1000);
         }},
        {"a database size of 0xFFFFFFFF sectors is read up to the device end",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             for (int m = 0; m < 2; ++m)
                 t.patch(prefix + QString::number(m), [](QByteArray& image) { putBe32(image, 6 * 512 + 0x137, 0xFFFFFFFFu); });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             // The cap is the size of the whole device, 4096000 bytes, even though the database
             // starts at sector 5952.
             EXPECT_EQ(t.raid().ldmDisks[0].databaseBytes, kDisk * 512);
             EXPECT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
         }},
        {"a stripe size of 0 leaves the volume out and the probe finds nothing",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             for (int m = 0; m < 2; ++m)
                 t.patch(prefix + QString::number(m), [&](QByteArray& image) {
                     const qsizetype at = slotOfType(image, kDisk, kLdmComponentType);
                     ASSERT_GE(at, 0);
                     // The body length is stored big-endian at 0x14, which gives the end of the
                     // record without walking its items. The last three bytes are the stripe size
                     // and then a length byte and value for the columns, so the stripe size is at
                     // end - 3.
                     const qsizetype end = at + 0x18 + static_cast<qsizetype>(be32At(image, at + 0x14));
                     ASSERT_EQ(static_cast<std::uint8_t>(image[end - 3]), 64);   // stripe item, then the columns
                     image[end - 3] = 0;
                 });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             // The record itself is accepted with its 0; it is the matching that leaves the volume
             // out.
             EXPECT_EQ(t.raid().ldmComponentRecords[0].stripeSectors, 0u);
             EXPECT_TRUE(t.raid().ldmRaidVolumes.empty());
             ProbeRaidVolumeBootSectors(t.raid(), 0, DefaultRaidReader());
             EXPECT_TRUE(t.raid().foundVolumes.empty());
         }},
        {"a volume whose first block cannot be read is listed with type 0 and a zero boot sector",
         [&](LdmTest& t, const QString& prefix) {
             // One full stripe of 64 sectors for the first member, starting with the jump and name
             // of an NTFS boot sector. That is enough for the probe to report type 7; the rest is
             // zero.
             QByteArray boot(64 * 512, 0);
             boot.replace(0, 11, QByteArray("\xEB\x52\x90NTFS    ", 11));
             ASSERT_TRUE(testutil::writeFile(prefix + QStringLiteral("src0"), boot));
             ASSERT_TRUE(testutil::writeFile(prefix + QStringLiteral("src1"), QByteArray(64 * 512, 0)));
             ASSERT_TRUE(t.mkldm({QStringLiteral("--members"), QStringLiteral("2"), QStringLiteral("--disk-sectors"),
                                  QString::number(kDisk), QStringLiteral("--volume"),
                                  QStringLiteral("Stripe1,gen,64,1000,") + prefix + QStringLiteral("src"), prefix}));
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             ProbeRaidVolumeBootSectors(t.raid(), 0, DefaultRaidReader());
             ASSERT_EQ(t.raid().foundVolumes.size(), 1u);
             EXPECT_EQ(t.raid().foundVolumes[0].partitionType, 7);
             EXPECT_EQ(t.raid().foundVolumes[0].sectorCount, 2000u);
             // The volume's first stripe is on disk 0, so without it the boot sector cannot be
             // read. The matched volume stays in the model, since the discovery is not run again.
             t.provider->removePhysicalDisk(0);
             ProbeRaidVolumeBootSectors(t.raid(), 0, DefaultRaidReader());
             // Still one entry, so a new probe replaces the earlier list and does not add to it.
             ASSERT_EQ(t.raid().foundVolumes.size(), 1u);
             const RaidFoundVolume& found = t.raid().foundVolumes[0];
             EXPECT_EQ(found.partitionType, 0);
             EXPECT_EQ(found.sectorCount, 2000u);
             EXPECT_TRUE(std::all_of(found.bootSector.begin(), found.bootSector.end(), [](std::uint8_t b) { return b == 0; }));
         }},
        {"a second search with another member set ignores the first set's disks",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             const QString other = prefix + QStringLiteral("other");
             ASSERT_TRUE(t.mkldm({QStringLiteral("--members"), QStringLiteral("3"), QStringLiteral("--disk-sectors"),
                                  QString::number(kDisk), QStringLiteral("--volume"), QStringLiteral("Volume1,raid5,32,500"),
                                  other}));
             // The first search leaves three disks and their records in the model. It is not
             // cleared in between, because the second search itself has to discard them.
             t.useMembers(other, {30, 31, 32}, 5);
             ASSERT_TRUE(t.discover());
             ASSERT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(t.discover());
             ASSERT_EQ(t.raid().ldmDisks.size(), 2u);
             EXPECT_EQ(t.raid().ldmDisks[0].diskNumber, 0);
             EXPECT_EQ(t.raid().ldmDisks[1].diskNumber, 1);
             ASSERT_EQ(t.raid().ldmVolumeRecords.size(), 1u);
             EXPECT_EQ(t.raid().ldmVolumeRecords[0].name, QByteArray("Stripe1"));
             EXPECT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
         }},
        {"an MBR dynamic disk whose database start is wrong is found in its last MiB",
         [&](LdmTest& t, const QString& prefix) {
             ASSERT_TRUE(t.mkldm(QStringList(stripeSet) << prefix));
             for (int m = 0; m < 2; ++m)
                 t.patch(prefix + QString::number(m), [](QByteArray& image) { putBe32(image, 6 * 512 + 0x12F, 0); });
             t.useMembers(prefix, {0, 1}, 0);
             ASSERT_TRUE(FindDynamicDisks(t.raid()));
             std::uint64_t position = 0;
             const platform::BlockSourcePtr disk = OpenDriveHandle(0x80);
             ASSERT_TRUE(disk);
             // The steps of discover() are run one by one here, so that the position found can be
             // checked before the databases are read. It is sector 5970, byte 3056640.
             ASSERT_TRUE(FindFirstVblk(t.raid(), 0, *disk, position));
             EXPECT_EQ(position, (kDisk - 2048 + 18) * 512);
             // 0 records that the stated start was not the one used; the undamaged RAID5 set above
             // expects 1.
             EXPECT_EQ(t.raid().ldmDatabaseFromStart, 0);
             ReadLdmDatabases(t.raid());
             EXPECT_EQ(t.raid().ldmVolumeRecords.size(), 1u);
             EXPECT_EQ(t.raid().ldmPartitionRecords.size(), 2u);
             t.assignDiskRecords();
             MatchLdmRaidVolumes(t.raid());
             EXPECT_EQ(t.raid().ldmRaidVolumes.size(), 1u);
         }},
        {"members that cannot be opened or hold no dynamic-disk entry find nothing",
         [&](LdmTest& t, const QString& prefix) {
             const QString blank = prefix + QStringLiteral("blank");
             QFile f(blank);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(4096 * 512));
             f.close();
             t.provider->setPhysicalDisk(40, blank);
             // Three ways to find nothing: a disk full of zeros, a number with no disk registered,
             // and a negative number.
             t.useMembers(QString(), {40, 41, -1}, 5);
             EXPECT_FALSE(FindDynamicDisks(t.raid()));
             EXPECT_TRUE(t.raid().ldmDisks.empty());
             // Reading with an empty disk list must be harmless and add no records.
             ReadLdmDatabases(t.raid());
             EXPECT_TRUE(t.raid().ldmVolumeRecords.empty());
         }},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share one fixture object, so the model is emptied before each; the running number
        // in the prefix keeps their files apart.
        clearModel();
        c.run(*this, path(QStringLiteral("case%1-").arg(i++)));
    }
}

} // namespace
