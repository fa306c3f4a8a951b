// The parameters and candidates against real arrays: member files striped by
// mkraid from an image made by mkntfs, listed as disks of the drive list
// (image-backed), built with every parameter given and read back whole; the
// candidate list of the same array holds its true layout exactly once, where
// the loop order puts it. Dynamic disks written by mkldm: the detection finds
// the RAID-5 set, lists member orders x parity orders, and the true order
// gives the model the database's stripe size and member order. A database
// that lists fewer disks than members gives nothing to try, and nothing of one
// detection is left for the next.
#include "core/drive_list_builder.h"
#include "core/global_app.h"
#include "core/ldm_discovery.h"
#include "core/raid_layout.h"
#include "core/raid_reader.h"
#include "core/sector_access.h"
#include "core/tests/raid_fixtures.h"
#include "platform/block_device_providers.h"
#include "raid/ldm_members.h"
#include "raid/raid_parameters.h"
#include "raid/raid_search.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kSector = 512;

class RaidArrays : public raidfixtures::RaidDiskTest {
public:
    std::vector<QString> messages;
    RaidParameterBuilder builder{GlobalAppInstance().raid,
                                 [this](const QString& text, int) { messages.push_back(text); }};

    // The virtual volume read whole through the sector entry point, compared
    // with the image it was striped from.
    static bool readsWhole(const QByteArray& flat)
    {
        const std::uint64_t sectors = static_cast<std::uint64_t>(flat.size()) / kSector;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(flat.size()));
        raid().RaidSourceActive = 1;
        bool read = true;
        for (std::uint64_t s = 0; s < sectors && read; s += 1000) {
            const std::uint64_t count = std::min<std::uint64_t>(1000, sectors - s);
            read = ReadSectors(raidfixtures::kAnyDrive, s, buffer.data() + s * kSector,
                               static_cast<std::uint32_t>(count * kSector));
        }
        raid().RaidSourceActive = 0;
        return read && std::memcmp(buffer.data(), flat.constData(), buffer.size()) == 0;
    }

    static bool readsBootSector(const QByteArray& flat)
    {
        std::uint8_t sector[kSector];
        raid().RaidSourceActive = 1;
        const bool read = ReadSectors(raidfixtures::kAnyDrive, 0, sector, kSector);
        raid().RaidSourceActive = 0;
        return read && std::memcmp(sector, flat.constData(), kSector) == 0;
    }

    // The row of disk `n` among the drive list's member disks.
    static RaidMemberRow rowOf(const std::vector<RaidMemberRow>& rows, int n, const QString& start)
    {
        for (RaidMemberRow row : rows)
            if (row.disk == n) {
                row.startSector = start;
                return row;
            }
        ADD_FAILURE() << "disk " << n << " is not offered";
        return {};
    }
};

std::vector<RaidTickEntry> ticks(std::initializer_list<const char*> texts)
{
    std::vector<RaidTickEntry> list;
    for (const char* t : texts)
        list.push_back({QString::fromLatin1(t), true});
    return list;
}

TEST_F(RaidArrays, AnNtfsArrayBuiltFromTheDriveListReadsWholeAndIsOneOfItsCandidates)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString flatPath = raidfixtures::makeNtfs(path(QStringLiteral("ntfs.img")), 16384);
    ASSERT_FALSE(flatPath.isEmpty());
    const QByteArray flat = testutil::readFile(flatPath);
    raidfixtures::RaidShape shape;
    shape.level = 5;
    shape.members = 3;
    shape.order = 3;          // right asynchronous
    shape.blockSectors = 128; // 64 KB
    shape.start = 2048;
    const QString prefix = path(QStringLiteral("m"));
    ASSERT_TRUE(raidfixtures::stripe(flatPath, prefix, shape));

    // Array order: disk 4, the removable disk 9, disk 6.
    provider->setPhysicalDisk(4, prefix + QLatin1Char('0'));
    provider->setPhysicalDisk(9, prefix + QLatin1Char('1'), platform::MediaType::Removable);
    provider->setPhysicalDisk(6, prefix + QLatin1Char('2'));
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    const std::vector<RaidMemberRow> rows = RaidMemberDisks(*build.list);
    ASSERT_EQ(rows.size(), 3u);
    const std::uint64_t memberSectors = static_cast<std::uint64_t>(testutil::readFile(prefix + QLatin1Char('0')).size()) / kSector;
    for (const RaidMemberRow& row : rows)
        EXPECT_EQ(row.sectorCount, memberSectors) << row.disk;

    // Every parameter given: the one model reads the image back.
    builder.input.level = kRaidLevel5;
    builder.input.members = {rowOf(rows, 4, QStringLiteral("2048")), rowOf(rows, 9, QStringLiteral("2048")),
                             rowOf(rows, 6, QStringLiteral("2048"))};
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderIndex = 3;
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(builder.processMode, 0);
    EXPECT_EQ(raid().memberOrderText, QStringLiteral(" 4- 9- 6"));
    EXPECT_EQ(raid().parityOrderName, QStringLiteral("Right Asynchronous"));
    EXPECT_TRUE(readsWhole(flat));

    // Open block size, parity order and start sector, members in another
    // order: the candidates hold the true layout once, at its loop position.
    builder.input.members = {rowOf(rows, 6, QStringLiteral("0")), rowOf(rows, 4, QStringLiteral("0")),
                             rowOf(rows, 9, QStringLiteral("0"))};
    builder.input.blockSizeUnknown = true;
    builder.input.blockSize = QStringLiteral("Don't know...");
    builder.input.blockSizeTicks = ticks({"16 KB", "64 KB", "256 KB"});
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {true, true, true, true};
    builder.input.startSectorUnknown = true;
    builder.input.startSectorTicks = ticks({"0", "63", "2048"});
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(builder.processMode, 2);
    EXPECT_EQ(raid().fromLdm, 0);
    ASSERT_EQ(raid().candidates.size(), 6u * 3 * 3 * 4);
    const std::vector<std::int32_t> truth{4, 9, 6};
    const auto orderAt = std::find(builder.memberOrders.begin(), builder.memberOrders.end(), truth);
    ASSERT_NE(orderAt, builder.memberOrders.end());
    const std::size_t expected = ((static_cast<std::size_t>(orderAt - builder.memberOrders.begin()) * 3 + 1) * 3 + 2) * 4 + 3;

    // Each candidate made the model as the search makes it.
    std::vector<std::size_t> whole;
    std::size_t bootSectors = 0;
    for (std::size_t i = 0; i < raid().candidates.size(); ++i) {
        const RaidCandidate c = raid().candidates[i];
        for (std::size_t m = 0; m < 3; ++m) {
            raid().members[m].disk = c.memberOrder[m];
            raid().members[m].startSector = c.startSector;
        }
        raid().blockSectors = c.blockSizeKb * 2;
        raid().blockBytes = std::uint64_t{c.blockSizeKb} * 1024;
        raid().dataBlocksPerCycle = 6;
        BuildParityLayoutRows(raid(), c.parityOrder);
        if (!readsBootSector(flat))
            continue;
        ++bootSectors;
        if (readsWhole(flat))
            whole.push_back(i);
    }
    EXPECT_GT(bootSectors, 1u) << "the boot sector alone does not tell the layouts apart";
    EXPECT_EQ(whole, std::vector<std::size_t>{expected});
    EXPECT_EQ(raid().candidates[expected].blockSizeKb, 64u);
    EXPECT_EQ(raid().candidates[expected].startSector, 2048u);
    EXPECT_EQ(raid().candidates[expected].parityOrder, static_cast<std::uint32_t>(kRightAsynchronous));
    EXPECT_TRUE(messages.empty());
}

class DynamicDiskArrays : public RaidArrays {
public:
    // A three-disk RAID-5 set (left asynchronous, 128-sector stripes) whose
    // one volume is `flatPath`, members `prefix`0..2 shown as disks 9, 4, 6.
    bool makeSet(const QString& flatPath, const QString& prefix, std::uint64_t volumeSectors)
    {
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.order = 1;
        shape.blockSectors = 128;
        const QString striped = prefix + QStringLiteral("-v0-");
        if (!raidfixtures::stripe(flatPath, striped, shape))
            return false;
        const std::uint64_t partition = volumeSectors / 2;
        if (!raidfixtures::mkldm({QStringLiteral("--members"), QStringLiteral("3"), QStringLiteral("--disk-sectors"),
                    QString::number(2048 + 64 + partition + 2048 + 64), QStringLiteral("--volume"),
                    QStringLiteral("Volume1,raid5,128,%1,%2").arg(partition).arg(striped), prefix}))
            return false;
        provider->setPhysicalDisk(9, prefix + QLatin1Char('0'));
        provider->setPhysicalDisk(4, prefix + QLatin1Char('1'));
        provider->setPhysicalDisk(6, prefix + QLatin1Char('2'));
        return true;
    }

    // What the search does with one dynamic-disk candidate: the members in
    // its order at their data-area starts, the disk records paired with them,
    // the volumes matched and their boot sectors read.
    void applyCandidate(const RaidCandidate& c) { ASSERT_TRUE(ApplyLdmCandidate(raid(), c, DefaultRaidReader())); }
};

TEST_F(DynamicDiskArrays, TheRaid5SetIsFoundAndItsModelTakesTheDatabasesStripeSizeAndOrder)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString flatPath = raidfixtures::makeNtfs(path(QStringLiteral("ntfs.img")), 8192);
    ASSERT_FALSE(flatPath.isEmpty());
    const QByteArray flat = testutil::readFile(flatPath);
    ASSERT_TRUE(makeSet(flatPath, path(QStringLiteral("d")), 8192));

    // Entered in another order, with a block size the database overrides.
    builder.input.level = kRaidLevel5;
    builder.input.members = {{6, 8320, QStringLiteral("0")}, {9, 8320, QStringLiteral("0")}, {4, 8320, QStringLiteral("0")}};
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {false, true, true, false};
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(builder.processMode, 2);
    ASSERT_EQ(raid().fromLdm, 1);
    ASSERT_EQ(raid().ldmDisks.size(), 3u);
    for (const RaidMember& m : raid().members)
        EXPECT_EQ(m.startSector, 2048u) << "each member starts at its data area";
    for (const RaidMember& m : raid().fallbackMembers)
        EXPECT_EQ(m.startSector, 0u) << "as entered";
    ASSERT_EQ(raid().ldmDiskRecords.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(raid().ldmDiskRecords[i].nameNumber, static_cast<std::int32_t>(i) + 1);

    // Member orders x parity orders, nothing else from the dialog.
    ASSERT_EQ(raid().candidates.size(), 12u);
    for (std::size_t i = 0; i < raid().candidates.size(); ++i) {
        const RaidCandidate& c = raid().candidates[i];
        EXPECT_EQ(c.memberOrder, builder.memberOrders[i / 2]);
        EXPECT_EQ(c.blockSizeKb, 0u);
        EXPECT_EQ(c.startSector, 0u);
        EXPECT_EQ(c.parityOrder, i % 2 ? 3u : 2u);
    }

    // Only the true order with the true rotation reads the volume whole.
    const std::vector<RaidCandidate> candidates = raid().candidates;
    std::vector<std::size_t> whole;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        SCOPED_TRACE(i);
        applyCandidate(candidates[i]);
        ASSERT_EQ(raid().ldmRaidVolumes.size(), 1u);
        ASSERT_EQ(raid().foundVolumes.size(), 1u);
        if (std::memcmp(raid().foundVolumes[0].bootSector.data(), flat.constData(), kSector) != 0)
            continue;
        ASSERT_TRUE(SelectLdmRaidVolume(raid(), 0, raid().parityOrder, 0));
        raid().fromLdm = 1;
        if (readsWhole(flat))
            whole.push_back(i);
    }
    ASSERT_EQ(whole.size(), 1u);
    const RaidCandidate& found = candidates[whole[0]];
    EXPECT_EQ(found.memberOrder, (std::vector<std::int32_t>{9, 4, 6}));
    EXPECT_EQ(found.parityOrder, static_cast<std::uint32_t>(kLeftAsynchronous));

    applyCandidate(found);
    ASSERT_TRUE(SelectLdmRaidVolume(raid(), 0, raid().parityOrder, 0));
    EXPECT_EQ(raid().foundVolumes[0].partitionType, 7);
    EXPECT_EQ(raid().ldmRaidVolumes[0].stripeSectors, 128u);
    EXPECT_EQ(raid().blockSectors, 128u) << "the database's stripe size, not the 64 KB entered";
    ASSERT_EQ(raid().members.size(), 3u);
    EXPECT_EQ(raid().members[0].disk, 9);
    EXPECT_EQ(raid().members[1].disk, 4);
    EXPECT_EQ(raid().members[2].disk, 6);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DynamicDiskArrays, FewerDatabaseDisksThanMembersGiveNothingAndNoDetectionOutlivesItsBuild)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString flatPath = raidfixtures::makeFat(path(QStringLiteral("fat.img")), 8192, false, QStringLiteral("LDMFAT"));
    ASSERT_FALSE(flatPath.isEmpty());
    ASSERT_TRUE(makeSet(flatPath, path(QStringLiteral("d")), 8192));
    // A fourth member that is no dynamic disk: a plain array member.
    raidfixtures::RaidShape plainShape;
    plainShape.level = 5;
    plainShape.members = 3;
    plainShape.blockSectors = 16;
    const QString plain = path(QStringLiteral("p"));
    ASSERT_TRUE(raidfixtures::stripe(flatPath, plain, plainShape));
    provider->setPhysicalDisk(2, plain + QLatin1Char('0'));
    provider->setPhysicalDisk(3, plain + QLatin1Char('1'));
    provider->setPhysicalDisk(5, plain + QLatin1Char('2'));

    builder.input.level = kRaidLevel5;
    builder.input.blockSize = QStringLiteral("8 KB");
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    builder.input.parityOrderTicks = {true, true, false, false};
    builder.input.members = {{9, 0, {}}, {4, 0, {}}, {6, 0, {}}, {2, 0, {}}};
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(raid().fromLdm, 1);
    EXPECT_EQ(raid().ldmDisks.size(), 3u);
    EXPECT_EQ(raid().ldmDiskRecords.size(), 3u);
    EXPECT_FALSE(LdmDiskRecordsFitMembers(raid()));
    EXPECT_EQ(builder.memberOrders.size(), 24u);
    EXPECT_TRUE(raid().candidates.empty()) << "no candidate can pair the database's disks with four members";

    // The same builder on plain members: nothing of the dynamic disks stays.
    builder.input.members = {{2, 0, {}}, {3, 0, {}}, {5, 0, {}}};
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(raid().fromLdm, 0);
    EXPECT_TRUE(raid().ldmDisks.empty());
    EXPECT_TRUE(raid().ldmDiskRecords.empty());
    EXPECT_TRUE(raid().ldmComponentRecords.empty());
    EXPECT_TRUE(raid().ldmPartitionRecords.empty());
    EXPECT_TRUE(raid().ldmVolumeRecords.empty());
    EXPECT_EQ(raid().candidates.size(), 6u * 2);
    EXPECT_EQ(raid().candidates[0].blockSizeKb, 8u);

    // RAID 6 never takes its parameters from a database.
    builder.input.level = kRaidLevel6;
    builder.input.members = {{9, 0, {}}, {4, 0, {}}, {6, 0, {}}, {2, 0, {}}};
    ASSERT_TRUE(builder.SetSearchMode(false));
    EXPECT_EQ(raid().fromLdm, 0);
    EXPECT_TRUE(raid().ldmDisks.empty());
    EXPECT_EQ(raid().candidates.size(), 24u * 2);
    for (const RaidMember& m : raid().members)
        EXPECT_EQ(m.startSector, 0u);
}

} // namespace
