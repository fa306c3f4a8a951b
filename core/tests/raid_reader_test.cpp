// The virtual RAID reader against arrays striped by mkraid (an independent
// striping tool): healthy and degraded reads through the sector entry point
// equal the flat image; reads that cannot be served fail with a zero-filled
// buffer; layouts, addressing, the dynamic-disk adjustments and the GF(2^8)
// tables match their definitions.
#include "core/global_app.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/source_drive.h"
#include "core/tests/disk_fixtures.h"
#include "core/tests/raid_fixtures.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

using namespace raidfixtures;

namespace {

bool allZero(const std::vector<std::uint8_t>& b)
{
    return std::all_of(b.begin(), b.end(), [](std::uint8_t c) { return c == 0; });
}

TEST(RaidReaderInstall, TheApplicationReadsTheRaidModeThroughTheReader)
{
    EXPECT_EQ(GlobalAppInstance().raidReader, &DefaultRaidReader());
}

class RaidTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RaidVolumeReader* previousReader = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousReader = GlobalAppInstance().raidReader;
        GlobalAppInstance().raidReader = &DefaultRaidReader();
    }
    void TearDown() override
    {
        GlobalAppInstance().raidReader = previousReader;
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    }

    QString writeFlat(const char* name, const QByteArray& data)
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(testutil::writeFile(path, data));
        return path;
    }
    QString prefix(const std::string& tag) { return dir.filePath(QString::fromStdString(tag) + QStringLiteral("-m")); }
};

// ---- round trips ------------------------------------------------------------

// Every layout (RAID 0, RAID 5 and RAID 6 in the four parity orders) with three
// shapes, which between them take n = 3, 4, 5, R = 1 and 2, blocks of 4 KiB,
// 64 KiB and 1 MiB and start sectors 0 and 2048.
std::vector<RaidShape> roundTripShapes()
{
    struct Layout { int level; int order; };
    const Layout layouts[] = {{0, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 0}, {6, 1}, {6, 2}, {6, 3}};
    const std::uint32_t blocks[] = {8, 128, 2048};
    std::vector<RaidShape> shapes;
    int l = 0;
    for (const Layout& layout : layouts) {
        for (int i = 0; i < 3; ++i) {
            RaidShape s;
            s.level = layout.level;
            s.order = layout.order;
            s.members = 3 + i;
            s.blockSectors = blocks[(i + l) % 3];
            s.repeat = 1 + (i + l) % 2;
            s.start = ((i + l / 2) % 2) ? 2048 : 0;
            shapes.push_back(s);
        }
        ++l;
    }
    return shapes;
}

TEST_F(RaidTest, CounterImageReadsBackThroughEveryLayout)
{
    const QByteArray flat = counterImage(32u * 1024 * 1024);
    const QString flatPath = writeFlat("counter.img", flat);
    int index = 0;
    for (const RaidShape& shape : roundTripShapes()) {
        const QString members = prefix("c" + std::to_string(index++));
        ASSERT_TRUE(stripe(flatPath, members, shape));
        {
            InstalledRaid raid(members, shape);
            checkWholeVolume(flat, describe(shape));
        }
        for (int i = 0; i < shape.members; ++i)
            QFile::remove(members + QString::number(i));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(RaidTest, PartitionedDiskReadsBackAndItsVolumesAreWhole)
{
    QDR_REQUIRE_FIXTURE_TOOLS();
    if (!testutil::haveTool(QStringLiteral("ntfscp")) || !testutil::haveTool(QStringLiteral("mcopy"))) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "ntfscp or mcopy not installed";
        GTEST_SKIP() << "ntfscp or mcopy not installed";
    }
    const QString images = fixtures::diskImages(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_raid_disk.sh"));
    ASSERT_FALSE(images.isEmpty());
    const QString flatPath = images + QStringLiteral("/raid-disk.img");
    const QByteArray flat = testutil::readFile(flatPath);
    ASSERT_EQ(flat.size(), 80 * 1024 * 1024);
    const RaidShape shapes[] = {
        {0, 3, 0, 1, 128, 2048},
        {5, 4, 1, 2, 8, 0},
        {5, 5, 2, 1, 2048, 2048},
        {6, 5, 2, 1, 2048, 2048},
        {6, 4, 3, 2, 128, 0},
    };
    int index = 0;
    for (const RaidShape& shape : shapes) {
        const QString members = prefix("d" + std::to_string(index++));
        ASSERT_TRUE(stripe(flatPath, members, shape));
        const auto removeMembers = qScopeGuard([&] {
            for (int i = 0; i < shape.members; ++i)
                QFile::remove(members + QString::number(i));
        });
        InstalledRaid raid(members, shape);
        // The partition table and both boot sectors, then every byte.
        std::vector<std::uint8_t> mbr(512);
        ASSERT_TRUE(ReadSectors(kAnyDrive, 0, mbr.data(), 512));
        EXPECT_EQ(mbr[510], 0x55);
        EXPECT_EQ(mbr[511], 0xAA);
        EXPECT_EQ(mbr[446 + 4], 0x0C);
        EXPECT_EQ(mbr[462 + 4], 0x07);
        std::vector<std::uint8_t> boot(512);
        ASSERT_TRUE(ReadSectors(kAnyDrive, 83968, boot.data(), 512));
        EXPECT_EQ(std::memcmp(boot.data() + 3, "NTFS    ", 8), 0);
        checkWholeVolume(flat, describe(shape), 60);
        if (HasFatalFailure())
            return;
    }
}

// ---- degraded arrays ------------------------------------------------------------

TEST_F(RaidTest, Raid5RebuildsEachMissingMember)
{
    const QByteArray flat = counterImage(4u * 1024 * 1024);
    const QString flatPath = writeFlat("counter4.img", flat);
    for (int order = 0; order < 4; ++order) {
        const RaidShape shape{5, 4, order, order % 2 + 1, 8, order % 2 ? 2048u : 0u};
        const QString members = prefix("r5-" + std::to_string(order));
        ASSERT_TRUE(stripe(flatPath, members, shape));
        for (int gone = 0; gone < shape.members; ++gone) {
            InstalledRaid raid(members, shape, {gone});
            checkWholeVolume(flat, describe(shape) + " without member " + std::to_string(gone), 30);
            if (HasFatalFailure())
                return;
        }
    }
}

// The roles two members take in the rows of one cycle: both data, data and
// P, data and Q, P and Q.
enum PairRole { DataData = 1, DataP = 2, DataQ = 4, PQ = 8 };

int pairRoles(const VirtualRaidVolume& raid, int diskA, int diskB)
{
    int roles = 0;
    for (const RaidLayoutIndex::Row& row : raid.layoutIndex.rows) {
        const auto roleOf = [&](int disk) {
            if (row.parityCell >= 0 && raid.layout[static_cast<std::size_t>(row.parityCell)].disk == disk)
                return 'P';
            if (row.qCell >= 0 && raid.layout[static_cast<std::size_t>(row.qCell)].disk == disk)
                return 'Q';
            return 'D';
        };
        const char a = roleOf(diskA);
        const char b = roleOf(diskB);
        if (a == 'D' && b == 'D')
            roles |= DataData;
        else if ((a == 'D' && b == 'P') || (a == 'P' && b == 'D'))
            roles |= DataP;
        else if ((a == 'D' && b == 'Q') || (a == 'Q' && b == 'D'))
            roles |= DataQ;
        else
            roles |= PQ;
    }
    return roles;
}

TEST_F(RaidTest, Raid6RebuildsEachMemberAndEachPair)
{
    const QByteArray flat = counterImage(3u * 1024 * 1024);
    const QString flatPath = writeFlat("counter3.img", flat);
    const RaidShape shapes[] = {{6, 5, 0, 1, 8, 0}, {6, 5, 3, 2, 16, 2048}, {6, 4, 1, 1, 8, 0}};
    int roles = 0;
    int index = 0;
    for (const RaidShape& shape : shapes) {
        const QString members = prefix("r6-" + std::to_string(index++));
        ASSERT_TRUE(stripe(flatPath, members, shape));
        for (int a = 0; a < shape.members; ++a) {
            {
                InstalledRaid raid(members, shape, {a});
                checkWholeVolume(flat, describe(shape) + " without member " + std::to_string(a), 20);
            }
            for (int b = a + 1; b < shape.members; ++b) {
                VirtualRaidVolume healthy;
                buildModel(healthy, shape);
                roles |= pairRoles(healthy, diskOfMember(a, shape.members), diskOfMember(b, shape.members));
                InstalledRaid raid(members, shape, {a, b});
                checkWholeVolume(flat,
                                 describe(shape) + " without members " + std::to_string(a) + "+" + std::to_string(b),
                                 20);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    EXPECT_EQ(roles, DataData | DataP | DataQ | PQ);
}

// RAID 6 in every order with R = 1 and 2, blocks of 4 KiB, 64 KiB and 1 MiB
// and start sectors 0 and 2048: the layout builder and mkraid's own placement
// agree healthy, with one member missing and with two.
TEST_F(RaidTest, Raid6LayoutsAgreeWithMkraidInEveryOrderHealthyAndDegraded)
{
    const QByteArray flat = counterImage(8u * 1024 * 1024);
    const QString flatPath = writeFlat("counter6.img", flat);
    const std::uint32_t blocks[] = {8, 128, 2048};
    int index = 0;
    for (int order = 0; order < 4; ++order) {
        for (const int repeat : {1, 2}) {
            for (const std::uint32_t block : blocks) {
                for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{2048}}) {
                    const int n = 4 + index % 2;
                    const RaidShape shape{6, n, order, repeat, block, start};
                    const QString members = prefix("six" + std::to_string(index));
                    ASSERT_TRUE(stripe(flatPath, members, shape));
                    const int a = index % n;
                    const int b = (index / 2 + 1 + a) % n == a ? (a + 1) % n : (index / 2 + 1 + a) % n;
                    const std::set<int> missingSets[] = {{}, {a}, {a, b}};
                    for (const std::set<int>& missing : missingSets) {
                        InstalledRaid raid(members, shape, missing);
                        checkWholeVolume(flat, describe(shape) + " missing " + std::to_string(missing.size()), 8);
                        if (HasFatalFailure())
                            return;
                    }
                    for (int i = 0; i < n; ++i)
                        QFile::remove(members + QString::number(i));
                    ++index;
                }
            }
        }
    }
}

// Two data blocks rebuilt where 2^position * byte is 1: the product must be
// taken as 1, not 0.
TEST_F(RaidTest, Raid6DoubleRebuildWhereTheProductIsOne)
{
    // n = 4, k = 2: row 0 holds data positions 0 and 1; 2 * 0x8E = 1.
    const RaidShape shape{6, 4, 0, 1, 8, 0};
    QByteArray flat(2 * 8 * 512 * 4, '\0');
    for (int row = 0; row < 4; ++row) {
        std::memset(flat.data() + row * 8192, 0x01 + row, 4096);
        std::memset(flat.data() + row * 8192 + 4096, 0x8E, 4096);
    }
    const QString flatPath = writeFlat("product1.img", flat);
    const QString members = prefix("p1");
    ASSERT_TRUE(stripe(flatPath, members, shape));
    EXPECT_EQ(GfMultiply(2, 0x8E), 1);
    // Left-synchronous, group 0: P on member 2, Q on member 3, data on 0 and 1.
    InstalledRaid raid(members, shape, {0, 1});
    checkWholeVolume(flat, "both data members of row 0 missing", 10);
}

// ---- reads that fail ---------------------------------------------------------------

TEST_F(RaidTest, UnreadableBlocksFailWithZeroFilledBuffers)
{
    const QByteArray flat = counterImage(1024 * 1024);
    const QString flatPath = writeFlat("counter1.img", flat);
    const RaidShape r0{0, 3, 0, 1, 8, 0};
    const RaidShape r5{5, 3, 0, 1, 8, 0};
    const RaidShape r6{6, 4, 0, 1, 8, 0};
    ASSERT_TRUE(stripe(flatPath, prefix("f0"), r0));
    ASSERT_TRUE(stripe(flatPath, prefix("f5"), r5));
    ASSERT_TRUE(stripe(flatPath, prefix("f6"), r6));

    struct Case {
        const char* what;
        RaidShape shape;
        QString members;
        std::set<int> missing;
        std::function<void(VirtualRaidVolume&)> damage;   // applied to the model
        int failingMember;                                // -1: none
    };
    const auto none = [](VirtualRaidVolume&) {};
    const Case cases[] = {
        {"RAID 0 with a missing member", r0, prefix("f0"), {1}, none, -1},
        {"block size 0", r5, prefix("f5"), {}, [](VirtualRaidVolume& r) { r.blockSectors = 0; r.blockBytes = 0; }, -1},
        {"one member for RAID 5", r5, prefix("f5"), {}, [](VirtualRaidVolume& r) { r.memberCount = 1; }, -1},
        {"two members for RAID 6", r6, prefix("f6"), {}, [](VirtualRaidVolume& r) { r.memberCount = 2; }, -1},
        {"fewer members listed than counted", r5, prefix("f5"), {},
         [](VirtualRaidVolume& r) { r.members.pop_back(); }, -1},
        {"unknown level", r5, prefix("f5"), {}, [](VirtualRaidVolume& r) { r.level = 3; }, -1},
        {"empty layout", r5, prefix("f5"), {}, [](VirtualRaidVolume& r) { r.layout.clear(); IndexRaidLayout(r); }, -1},
        {"RAID 6 member missing but none counted", r6, prefix("f6"), {1},
         [](VirtualRaidVolume& r) { r.missingMembers = 0; }, -1},
        {"RAID 0 member unreadable", r0, prefix("f0"), {}, none, 1},
        {"RAID 5 member unreadable", r5, prefix("f5"), {}, none, 1},
        {"RAID 6 member unreadable", r6, prefix("f6"), {}, none, 1},
        {"RAID 5 rebuild needs an unreadable member", r5, prefix("f5"), {0}, none, 1},
        {"RAID 6 rebuild needs an unreadable member", r6, prefix("f6"), {0, 3}, none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledRaid raid(c.members, c.shape, c.missing);
        test_support::installFailingSource();   // over the array's members
        c.damage(GlobalAppInstance().raid);
        test_support::failingReads() = {};
        if (c.failingMember >= 0) {
            test_support::failingReads().path = c.members + QString::number(c.failingMember);
            test_support::failingReads().ranges = {{0, 1ull << 40}};
        }
        // A range over the first rows, so that it touches every member.
        std::vector<std::uint8_t> buf(64 * 1024, 0xCC);
        EXPECT_FALSE(ReadSectors(kAnyDrive, 0, buf.data(), static_cast<std::uint32_t>(buf.size())));
        EXPECT_TRUE(allZero(buf));
        std::vector<std::uint8_t> block(4096, 0xCC);
        EXPECT_FALSE(DefaultRaidReader().ReadRaidBlock(0, block.data()) &&
                     DefaultRaidReader().ReadRaidBlock(8, block.data()) &&
                     DefaultRaidReader().ReadRaidBlock(16, block.data()));
        test_support::failingReads() = {};
    }

    // A range whose first block is readable and a later one is not fails as
    // a whole: a good last block does not hide a bad first one, nor the
    // other way round.
    InstalledRaid raid(prefix("f0"), r0);
    test_support::installFailingSource();
    test_support::failingReads().path = prefix("f0") + QStringLiteral("1");
    test_support::failingReads().ranges = {{0, 4096}};
    std::vector<std::uint8_t> buf(3 * 4096, 0xCC);
    EXPECT_FALSE(ReadSectors(kAnyDrive, 0, buf.data(), static_cast<std::uint32_t>(buf.size())));
    EXPECT_TRUE(allZero(buf));
    EXPECT_TRUE(readsAsFlat(flat, 16, 4096));   // member 2 alone still reads
    test_support::failingReads() = {};
}

TEST_F(RaidTest, ReadsPastTheMembersFail)
{
    const QByteArray flat = counterImage(256 * 1024);
    const QString flatPath = writeFlat("small.img", flat);
    const RaidShape shape{5, 3, 0, 1, 8, 0};
    ASSERT_TRUE(stripe(flatPath, prefix("s"), shape));
    InstalledRaid raid(prefix("s"), shape);
    std::vector<std::uint8_t> buf(4096, 0xCC);
    EXPECT_TRUE(ReadSectors(kAnyDrive, 0, buf.data(), 4096));
    EXPECT_FALSE(ReadSectors(kAnyDrive, 1u << 20, buf.data(), 4096));
    EXPECT_TRUE(allZero(buf));
    // The highest sectors: no overflow in the member offset.
    EXPECT_FALSE(ReadSectors(kAnyDrive, ~0ull >> 1, buf.data(), 4096));
    EXPECT_FALSE(DefaultRaidReader().ReadRaidVolume(~0ull - 3, buf.data(), 4096));
    EXPECT_TRUE(allZero(buf));
}

// With the RAID read mode off, the virtual drive id still names the array:
// the sector entry point and a source reader opened for it both read the
// flat image, while a member's own disk id still reads that member alone.
TEST_F(RaidTest, TheVirtualDriveIdReadsTheArrayWithTheModeOff)
{
    const QByteArray flat = counterImage(256 * 1024);
    const QString flatPath = writeFlat("virtual.img", flat);
    const RaidShape shape{5, 3, 1, 1, 8, 0};
    ASSERT_TRUE(stripe(flatPath, prefix("v"), shape));
    InstalledRaid raid(prefix("v"), shape);
    GlobalAppInstance().raid.RaidSourceActive.store(0);
    const auto atSector = [&](std::uint64_t sector) {
        return QByteArray(flat.constData() + sector * 512, 4096);
    };
    for (const std::uint64_t sector : {std::uint64_t{0}, std::uint64_t{13}, std::uint64_t{200}}) {
        QByteArray viaId(4096, '\xCC');
        EXPECT_TRUE(ReadSectors(kVirtualRaidDriveId, sector, viaId.data(), 4096));
        EXPECT_EQ(viaId, atSector(sector)) << sector;
        const SourceReader reader(SourceDrive{kVirtualRaidDriveId, false, {}});
        EXPECT_TRUE(reader.isOpen());
        QByteArray viaReader(4096, '\xCC');
        EXPECT_TRUE(reader.read(sector, viaReader.data(), 4096));
        EXPECT_EQ(viaReader, atSector(sector)) << sector;
    }
    // A member's own disk id reads that member, not the array.
    QByteArray member(4096, '\xCC');
    const SourceReader disk(SourceDrive{static_cast<DriveId>(0x80 + diskOfMember(0, 3)), false, {}});
    EXPECT_TRUE(disk.read(0, member.data(), 4096));
    EXPECT_EQ(member, testutil::readFile(prefix("v") + QStringLiteral("0")).left(4096));
}

// ---- the model's definitions ---------------------------------------------------

// Member files whose every sector says which member and sector it is.
QByteArray taggedMember(int member, int sectors)
{
    QByteArray data(sectors * 512, '\0');
    for (int s = 0; s < sectors; ++s)
        std::snprintf(data.data() + s * 512, 512, "m%d s%d", member, s);
    return data;
}

std::string tagAt(std::uint64_t sector)
{
    std::vector<char> buf(512, 0);
    if (!ReadSectors(kAnyDrive, sector, buf.data(), 512))
        return "failed";
    return std::string(buf.data());
}

TEST_F(RaidTest, WorkedExamplesAndDefinitions)
{
    // The tables of GF(2^8) with 0x11D.
    BuildGf256Tables();
    EXPECT_EQ(Gf256Power()[0], 1);
    EXPECT_EQ(Gf256Power()[1], 2);
    EXPECT_EQ(Gf256Power()[7], 0x80);
    EXPECT_EQ(Gf256Power()[8], 0x1D);
    EXPECT_EQ(Gf256Power()[9], 0x3A);
    EXPECT_EQ(Gf256Power()[255], 0);
    EXPECT_EQ(Gf256Log()[0], 0);
    EXPECT_EQ(Gf256Log()[1], 0);
    EXPECT_EQ(Gf256Log()[0x1D], 8);
    EXPECT_EQ(GfMultiply(2, 0x8E), 1);           // the "product 1" case: log 1 + log 0x8E = 255
    EXPECT_EQ(GfMultiply(0, 0x8E), 0);
    EXPECT_EQ(GfDivide(1, 0x8E), 2);
    EXPECT_EQ(GfDivide(0, 7), 0);

    // XOR of none, one and three blocks.
    std::uint8_t a[4] = {1, 2, 3, 4}, b[4] = {16, 32, 48, 64}, c[4] = {0xFF, 0, 0xFF, 0}, out[4] = {9, 9, 9, 9};
    EXPECT_EQ(XorParityRebuild({}, 0, out, 4), 1);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(XorParityRebuild({a}, 1, out, 4), 1);
    EXPECT_EQ(std::memcmp(out, a, 4), 0);
    EXPECT_EQ(XorParityRebuild({a, b, c}, 3, out, 4), 1);
    const std::uint8_t want[4] = {0x01 ^ 0x10 ^ 0xFF, 0x02 ^ 0x20, 0x03 ^ 0x30 ^ 0xFF, 0x04 ^ 0x40};
    EXPECT_EQ(std::memcmp(out, want, 4), 0);

    // RAID 5, n = 3, R = 1, order 0: the cycle in list order.
    VirtualRaidVolume r5;
    buildModel(r5, {5, 3, 0, 1, 128, 0});
    const int m0 = diskOfMember(0, 3), m1 = diskOfMember(1, 3), m2 = diskOfMember(2, 3);
    const std::vector<RaidLayoutCell> cycle = {
        {m0, "1", 0}, {m1, "2", 0}, {m2, "P", 0}, {m2, "3", 0}, {m1, "P", 0},
        {m0, "4", 0}, {m0, "P", 0}, {m1, "5", 0}, {m2, "6", 0}};
    EXPECT_EQ(r5.layout, cycle);
    // The four orders with four members (what each member holds, row by row).
    const char* const fourMembers[4][4] = {
        {"1 2 3 P", "5 6 P 4", "9 P 7 8", "P 10 11 12"},
        {"1 2 3 P", "4 5 P 6", "7 P 8 9", "P 10 11 12"},
        {"P 1 2 3", "6 P 4 5", "8 9 P 7", "10 11 12 P"},
        {"P 1 2 3", "4 P 5 6", "7 8 P 9", "10 11 12 P"},
    };
    for (int order = 0; order < 4; ++order) {
        VirtualRaidVolume r;
        buildModel(r, {5, 4, order, 1, 8, 0});
        for (int row = 0; row < 4; ++row) {
            QStringList held(4);
            for (int i = 0; i < 4; ++i) {
                const RaidLayoutCell& cell = r.layout[static_cast<std::size_t>(row * 4 + i)];
                for (int m = 0; m < 4; ++m)
                    if (cell.disk == diskOfMember(m, 4))
                        held[m] = cell.label;
            }
            EXPECT_EQ(held.join(QLatin1Char(' ')).toStdString(), fourMembers[order][row]) << orderName(order);
        }
    }
    // RAID 6, five members, left-synchronous row 1 and right-synchronous row 2.
    VirtualRaidVolume r6;
    buildModel(r6, {6, 5, 0, 1, 8, 0});
    EXPECT_EQ(r6.dataBlocksPerCycle, 15u);
    EXPECT_EQ(r6.layout.size(), 25u);
    // RAID 0 ignores order and repetition: n x n cells, member (label - 1) mod n.
    VirtualRaidVolume r0;
    buildModel(r0, {0, 2, 3, 2, 128, 0});
    ASSERT_EQ(r0.layout.size(), 4u);
    EXPECT_EQ(r0.dataBlocksPerCycle, 4u);
    EXPECT_EQ(r0.layout[2], (RaidLayoutCell{diskOfMember(0, 2), "3", 0}));
    // An order outside 0..3 appends nothing.
    VirtualRaidVolume none;
    buildModel(none, {5, 3, 0, 1, 8, 0});
    none.layout.clear();
    BuildRaid5LayoutTable(none, 4);
    EXPECT_TRUE(none.layout.empty());

    // Addressing on tagged members (start sector 100).
    for (int m = 0; m < 3; ++m)
        ASSERT_TRUE(testutil::writeFile(prefix("t") + QString::number(m), taggedMember(m, 2048)));
    {
        const RaidShape raid0{0, 2, 0, 1, 128, 100};
        InstalledRaid raid(prefix("t"), raid0);
        EXPECT_EQ(tagAt(0), "m0 s100");
        EXPECT_EQ(tagAt(128), "m1 s100");
        EXPECT_EQ(tagAt(256), "m0 s228");
        EXPECT_EQ(tagAt(130), "m1 s102");
    }
    {
        const RaidShape raid5{5, 3, 0, 1, 128, 100};
        InstalledRaid raid(prefix("t"), raid5);
        // Data block 4 (sectors 3B .. 4B - 1) lies on member 0 at row offset B.
        EXPECT_EQ(tagAt(3 * 128), "m0 s228");
        EXPECT_EQ(tagAt(4 * 128 - 1), "m0 s355");
        std::vector<std::uint8_t> block(128 * 512);
        ASSERT_TRUE(DefaultRaidReader().ReadRaidBlock(3 * 128 + 5, block.data()));
        EXPECT_STREQ(reinterpret_cast<const char*>(block.data()), "m0 s228");
    }

    // The dynamic-disk adjustments: the volume start comes off the sector and
    // each member's extent start is added, except on the reader node kinds
    // 18 and 19.
    struct LdmRow {
        std::uint8_t kind;   // of the current node; 0xFF: no current node
        std::uint64_t sector;
        const char* tag;
    };
    const LdmRow ldmRows[] = {
        {0xFF, 1000, "m0 s110"},             // 1000 - 1000 = 0 -> member 0 at 100 + extent 10
        {kRaidVolume, 1000 + 128, "m1 s120"},  // member 1, extent 20
        {kRaidVolume, 1000 + 256, "m0 s238"},
        {kReaderVolume18, 0, "m0 s100"},     // no shift, no extent
        {kReaderVolume19, 128, "m1 s100"},
        {kRaidVolume, 999, "failed"},        // before the volume's first sector
    };
    auto list = std::make_shared<DriveList>();
    for (const LdmRow& row : ldmRows) {
        SCOPED_TRACE(row.sector);
        const RaidShape raid0{0, 2, 0, 1, 128, 100};
        InstalledRaid raid(prefix("t"), raid0);
        VirtualRaidVolume& model = GlobalAppInstance().raid;
        model.fromLdm = 1;
        model.ldmVolumeStart = 1000;
        LdmRaidVolume volume;
        volume.extents = {{diskOfMember(1, 2), 20, 0}, {diskOfMember(0, 2), 10, 0}};
        model.ldmRaidVolumes = {LdmRaidVolume{}, volume};
        model.ldmVolumeIndex = 1;
        if (row.kind != 0xFF)
            GlobalAppInstance().drives.setCurrentDrive(list, &list->append(row.kind, 1));
        else
            GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        EXPECT_EQ(tagAt(row.sector), row.tag);
    }
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
}

// ---- large requests -----------------------------------------------------------------

// Requests of several megabytes, at odd sectors and with partial last
// sectors, read as the flat image through RAID 0, 5 and 6, healthy and with
// members missing; blocks of 4 KiB and 1 MiB (where members are read at once).
TEST_F(RaidTest, LargeReadsMatchTheFlatImageHealthyAndDegraded)
{
    const QByteArray flat = counterImage(16u * 1024 * 1024);
    const QString flatPath = writeFlat("large.img", flat);
    struct Case {
        RaidShape shape;
        std::vector<std::set<int>> missing;
    };
    const Case cases[] = {
        {{0, 4, 0, 1, 2048, 0}, {{}}},
        {{0, 3, 0, 1, 8, 2048}, {{}}},
        {{5, 4, 0, 1, 2048, 0}, {{}, {0}, {3}}},
        {{5, 3, 3, 2, 8, 2048}, {{}, {1}}},
        {{6, 5, 0, 1, 2048, 0}, {{}, {2}, {1, 3}, {0, 4}}},
        {{6, 4, 2, 2, 8, 0}, {{1}, {0, 1}, {2, 3}}},
    };
    const std::uint64_t sectors = static_cast<std::uint64_t>(flat.size()) / 512;
    int index = 0;
    for (const Case& c : cases) {
        const QString members = prefix("big" + std::to_string(index++));
        ASSERT_TRUE(stripe(flatPath, members, c.shape));
        for (const std::set<int>& missing : c.missing) {
            SCOPED_TRACE(describe(c.shape) + " with " + std::to_string(missing.size()) + " missing, first " +
                         std::to_string(missing.empty() ? -1 : *missing.begin()));
            InstalledRaid raid(members, c.shape, missing);
            // The whole volume in 8 MiB requests, then requests that start
            // and end inside blocks.
            for (std::uint64_t s = 0; s < sectors; s += 16384)
                ASSERT_TRUE(readsAsFlat(flat, s, static_cast<std::uint32_t>(std::min<std::uint64_t>(16384, sectors - s) * 512)));
            // The members' shares read at once and one after another.
            for (const bool atOnce : {true, false}) {
                DefaultRaidReader().setMembersAtOnce(atOnce);
                auto restore = qScopeGuard([] { DefaultRaidReader().setMembersAtOnce(true); });
                std::mt19937_64 rng(0xB16B10C5u);
                for (int i = 0; i < 6; ++i) {
                    const std::uint64_t s = rng() % (sectors / 2);
                    const auto bytes = static_cast<std::uint32_t>(3u * 1024 * 1024 + rng() % (5u * 1024 * 1024));
                    ASSERT_TRUE(readsAsFlat(flat, s, bytes)) << (atOnce ? "at once" : "one after another");
                }
            }
        }
        for (int i = 0; i < c.shape.members; ++i)
            QFile::remove(members + QString::number(i));
    }
}

// An 8 MiB request asks each member once; a spot that cannot be read but
// holds nothing the request needs (a parity block of a healthy array) does
// not fail it, while an unreadable data block does, with a zero-filled buffer.
TEST_F(RaidTest, LargeReadsAskEachMemberOnceAndFailOnlyOnBlocksTheyNeed)
{
    const QByteArray flat = counterImage(16u * 1024 * 1024);
    const QString flatPath = writeFlat("once.img", flat);
    const RaidShape shape{5, 4, 0, 1, 128, 0};
    ASSERT_TRUE(stripe(flatPath, prefix("once"), shape));
    InstalledRaid raid(prefix("once"), shape);
    test_support::installFailingSource();
    auto guard = qScopeGuard([] { test_support::failingReads() = {}; });

    std::atomic<int> reads{0};
    test_support::failingReads().onRead = [&](std::uint64_t) { ++reads; };
    EXPECT_TRUE(readsAsFlat(flat, 0, 8u * 1024 * 1024));
    EXPECT_LE(reads.load(), shape.members);

    // Left-symmetric: the P block of row 0 is on the last member.
    test_support::failingReads().path = prefix("once") + QString::number(shape.members - 1);
    test_support::failingReads().ranges = {{0, 64 * 1024}};
    EXPECT_TRUE(readsAsFlat(flat, 0, 8u * 1024 * 1024));
    test_support::failingReads().ranges = {{64 * 1024, 128 * 1024}};
    std::vector<std::uint8_t> buf(8u * 1024 * 1024, 0xCC);
    EXPECT_FALSE(ReadSectors(kAnyDrive, 0, buf.data(), static_cast<std::uint32_t>(buf.size())));
    EXPECT_TRUE(allZero(buf));
}

// ---- concurrency -------------------------------------------------------------------

TEST_F(RaidTest, ConcurrentReadsMatchSerialReads)
{
    const QByteArray flat = counterImage(2u * 1024 * 1024);
    const QString flatPath = writeFlat("counter2.img", flat);
    const RaidShape shape{6, 5, 1, 2, 8, 0};
    ASSERT_TRUE(stripe(flatPath, prefix("th"), shape));
    InstalledRaid raid(prefix("th"), shape, {1, 3});

    const std::uint64_t sectors = static_cast<std::uint64_t>(flat.size()) / 512;
    const auto readAll = [&](std::vector<std::uint8_t>& out, std::uint32_t chunkSectors) {
        out.assign(static_cast<std::size_t>(flat.size()), 0);
        bool ok = true;
        for (std::uint64_t s = 0; s < sectors; s += chunkSectors) {
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunkSectors, sectors - s));
            ok = ReadSectors(kAnyDrive, s, out.data() + s * 512, n * 512) && ok;
        }
        return ok;
    };
    std::vector<std::uint8_t> serial;
    ASSERT_TRUE(readAll(serial, 13));
    ASSERT_EQ(std::memcmp(serial.data(), flat.constData(), serial.size()), 0);

    std::vector<std::uint8_t> first, second;
    bool ok1 = false, ok2 = false;
    std::thread t1([&] { ok1 = readAll(first, 13); });
    std::thread t2([&] { ok2 = readAll(second, 29); });
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(first, serial);
    EXPECT_EQ(second, serial);
}

} // namespace
