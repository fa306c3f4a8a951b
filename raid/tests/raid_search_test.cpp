// The RAID search and the virtual RAID drive.
//
// Tables without disks: the virtual size, the volume records by partition
// type and boot sector, the node rules of the drive list, the ranking, and
// Show Volume List without a row.
//
// Real arrays: a disk partitioned by sfdisk holding NTFS (mkntfs), FAT32
// (mkfs.fat with Windows' OEM name) and exFAT (mkfs.exfat) volumes, striped
// by mkraid into a three-member RAID 5 whose members are image files shown as
// physical disks. The search over block sizes and parity orders ranks the
// true layout first with full points; the given layout lists the volumes; a
// stored search lists again; a stop ends the search with what it found;
// applying a result with the user's start sectors reads the volumes scored;
// the virtual drive's nodes carry the real boot sectors' values, replace the
// earlier ones, and a node held from before still reads.
#include "core/byte_order.h"
#include "core/drive_list_builder.h"
#include "core/global_app.h"
#include "core/partition_walk.h"
#include "core/sector_access.h"
#include "core/size_text.h"
#include "core/tests/raid_fixtures.h"
#include "platform/block_device_providers.h"
#include "raid/raid_block_cache.h"
#include "raid/raid_parameters.h"
#include "raid/raid_search.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Sector size in bytes: image sizes are divided by it to get sector counts, and partition starts
// are multiplied by it to get offsets in the flat image.
constexpr std::uint64_t kSector = 512;

// Takes the size before the start, the reverse of the order in RaidMember, so that the start can
// default to 0. The tables write a missing member directly as {-1, 0, 0}, with a negative disk
// number.
RaidMember present(std::int32_t disk, std::uint64_t sectors, std::uint64_t start = 0)
{
    return {disk, start, sectors};
}

// Builds a zeroed sector with the name at offset 3 and the 55 AA signature at its end. The name is
// copied without its terminator, so callers pass it padded with spaces to the full eight
// characters.
std::array<std::uint8_t, 512> bootWith(const char* oem)
{
    std::array<std::uint8_t, 512> boot{};
    std::memcpy(boot.data() + 3, oem, std::strlen(oem));
    boot[510] = 0x55;
    boot[511] = 0xAA;
    return boot;
}

// Stores the lowest `bytes` bytes of the value in little-endian order, lowest first: 1500 in four
// bytes becomes DC 05 00 00. Higher bytes are dropped, so the width has to fit the value.
void put(std::uint8_t* p, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// The expected size is the smallest usable member times the number of data members: all of them
// for RAID 0, one fewer for RAID 5, two fewer for RAID 6. Both the returned value and the stored
// field are checked.
TEST(VirtualRaidSize, AsTheLevelAndMembersSay)
{
    struct Case {
        const char* what;
        std::uint8_t level;
        std::vector<RaidMember> members;
        std::vector<RaidMember> entered;
        std::uint64_t expected;
    };
    const std::vector<RaidMember> three = {present(1, 1000), present(2, 2000), present(3, 1500)};
    // Worked rows: RAID 5 of 1000, 2000 and 1500 gives 1000 x 2. A missing member counts in the
    // width but not in the minimum, so two members of 4000 give 4000 x 2. Starts of 100, 300 and 0
    // leave 900, 700 and 1000, hence 700 x 2 = 1400. A start past the end must give 0 and not wrap
    // around to a huge unsigned number.
    const std::vector<Case> cases = {
        {"RAID 5 of 1,000, 2,000 and 1,500", 5, three, {}, 2000},
        {"RAID 0 of the same", 0, three, {}, 3000},
        {"RAID 6 of the same", 6, three, {}, 1000},
        {"RAID 5, one member missing and counted", 5, {present(1, 4000), {-1, 0, 0}, present(2, 4000)}, {}, 8000},
        {"no member present", 5, {{-1, 0, 0}, {-2, 0, 0}, {-1, 0, 0}}, {}, 0},
        {"present members of size 0 ask the entered table", 5, {present(1, 0), present(2, 0), present(3, 0)},
         {present(1, 600), present(2, 500), present(3, 700)}, 1000},
        {"every size 0", 0, {present(1, 0), present(2, 0)}, {present(1, 0), present(2, 0)}, 0},
        {"start sectors come off each member", 5, {present(1, 1000, 100), present(2, 1000, 300), present(3, 1000, 0)},
         {}, 1400},
        {"a start beyond its member's end leaves nothing", 0, {present(1, 1000, 2000), present(2, 1000)}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualRaidVolume raid;
        raid.level = c.level;
        raid.memberCount = static_cast<std::int32_t>(c.members.size());
        raid.members = c.members;
        raid.fallbackMembers = c.entered;
        // A value that no row expects, so a size that was never written shows up, even in the rows
        // that expect 0.
        raid.totalSectors = 77;
        EXPECT_EQ(ComputeVirtualRaidSize(raid), c.expected);
        EXPECT_EQ(raid.totalSectors, c.expected);
    }
    // For this level only the stored field is checked; the test makes no demand on the returned
    // value.
    VirtualRaidVolume other;
    other.level = 1;
    other.memberCount = 2;
    other.members = {present(1, 10), present(2, 10)};
    other.totalSectors = 77;
    ComputeVirtualRaidSize(other);
    EXPECT_EQ(other.totalSectors, 77u) << "an unknown level keeps the old size";
}

TEST(VirtualRaidVolumeRecord, FileSystemByPartitionTypeAndBootSector)
{
    // With 8 sectors per cluster, the MFT at cluster 4 and its mirror at cluster 2 must come out
    // as sectors 32 and 16.
    auto ntfs = bootWith("NTFS    ");
    ntfs[13] = 8;
    put(ntfs.data() + 48, 4, 8);
    put(ntfs.data() + 56, 2, 8);
    // Read as a signed byte 0xF8 is -8, which NTFS uses for a power of two: 256 sectors per
    // cluster. The MFT at cluster 4 then lies at sector 1024, and the mirror at 512.
    auto bigNtfs = ntfs;
    bigNtfs[13] = 0xF8;   // 2^8 sectors per cluster
    // exFAT stores sizes as shifts: 9 stands for 512-byte sectors and 3 for 8 sectors per cluster.
    // The record is expected to take the FAT's offset, 2048, as its reserved sectors and the FAT's
    // length, 16, as its FAT size.
    auto exfat = bootWith("EXFAT   ");
    exfat[108] = 9;
    exfat[109] = 3;
    put(exfat.data() + 72, 16384, 8);
    put(exfat.data() + 92, 1500, 4);
    put(exfat.data() + 80, 2048, 4);
    put(exfat.data() + 84, 16, 4);
    put(exfat.data() + 96, 4, 4);
    // A shift of 8 means 256 sectors per cluster, one more than a byte can hold; the record is
    // expected to carry 0 there while its other fields stay as they were.
    auto bigExfat = exfat;
    bigExfat[109] = 8;   // 128 KiB clusters do not fit the byte field
    // One boot sector serves all the FAT rows, so it fills both the 16-bit FAT size (9) and the
    // 32-bit one (600); the partition type decides which is used. The 512 root entries of 32 bytes
    // make 32 sectors for FAT12 and FAT16, while the FAT32 row expects 0 despite the same field.
    auto fat = bootWith("MSWIN4.1");
    fat[13] = 4;
    put(fat.data() + 14, 1, 2);
    put(fat.data() + 17, 512, 2);
    put(fat.data() + 22, 9, 2);
    put(fat.data() + 36, 600, 4);
    put(fat.data() + 44, 2, 4);

    // One row gives the partition type and boot sector, then the record expected from them.
    // Cluster size has two columns because the record keeps the NTFS value in a wider field of its
    // own; a row fills at most one of them.
    struct Case {
        const char* what;
        std::uint8_t type;
        std::array<std::uint8_t, 512> boot;
        std::uint8_t fsCode;
        std::uint8_t family;
        const char* name;
        const char* label;
        std::uint8_t spc;
        std::uint16_t ntfsSpc;
        std::uint64_t mft;
        std::uint32_t fatSize;
        std::uint32_t reserved;
        std::uint16_t rootDirSectors;
        std::uint32_t rootCluster;
    };
    // The rows pin down how type and name combine. EXFAT in the boot sector wins under type 7 and
    // under 0x83 alike, while NTFS under 0x83 stays RAW and loses its label. The FAT kinds follow
    // the type alone, since all three rows share the same boot sector.
    const std::vector<Case> cases = {
        {"type 7 with EXFAT is exFAT", 0x07, exfat, kFsExFat, kFamilyExFat, "exFAT", "RaidVol", 8, 0, 0, 16, 2048, 0, 4},
        {"exFAT clusters of 128 KiB", 0x07, bigExfat, kFsExFat, kFamilyExFat, "exFAT", "RaidVol", 0, 0, 0, 16, 2048, 0, 4},
        {"type 0x42 with NTFS", 0x42, ntfs, kFsNtfs, kFamilyNtfs, "NTFS", "RaidVol", 0, 8, 32, 0, 0, 0, 0},
        {"NTFS with 2^8 sectors per cluster", 0x07, bigNtfs, kFsNtfs, kFamilyNtfs, "NTFS", "RaidVol", 0, 256, 1024, 0, 0, 0, 0},
        {"type 0x83 is RAW without a label", 0x83, ntfs, kFsRaw, kFamilyFat, "RAW", "", 0, 0, 0, 0, 0, 0, 0},
        {"type 0x83 with EXFAT", 0x83, exfat, kFsExFat, kFamilyExFat, "exFAT", "RaidVol", 8, 0, 0, 16, 2048, 0, 4},
        {"type 1 is FAT12 by its type", 0x01, fat, kFsFat12, kFamilyFat, "FAT", "RaidVol", 4, 0, 0, 9, 1, 32, 0},
        {"type 6 is FAT16", 0x06, fat, kFsFat16, kFamilyFat, "FAT", "RaidVol", 4, 0, 0, 9, 1, 32, 0},
        {"type 0x0C is FAT32", 0x0C, fat, kFsFat32, kFamilyFat, "FAT32", "RaidVol", 4, 0, 0, 600, 1, 0, 2},
    };
    // The row number is also the volume number passed in, and it has to appear in the root path,
    // so it must advance with each case.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaidFoundVolume found;
        found.partitionType = c.type;
        found.startSector = 2048;
        found.sectorCount = 4096;
        found.bootSector = c.boot;
        const VolumeRecord r = RaidVolumeRecord(found, index);
        EXPECT_EQ(r.rootPath, QStringLiteral("Raid-Vol %1").arg(index));
        EXPECT_EQ(r.label, QLatin1String(c.label));
        EXPECT_EQ(r.driveTypeText, QStringLiteral("FIXED"));
        // Volumes of the virtual drive carry disk number 255, the same number as the virtual
        // disk's own record, so a read through either goes to the array.
        EXPECT_EQ(r.diskId, 255);
        EXPECT_EQ(r.startSector, 2048u);
        EXPECT_EQ(r.sectorCount, 4096u);
        EXPECT_EQ(r.endSector, 2048u + 4096u);
        EXPECT_EQ(r.totalBytes, 4096u * 512);
        EXPECT_EQ(r.sizeText, FormatSizeText(4096));
        EXPECT_EQ(r.fsCode, c.fsCode);
        EXPECT_EQ(r.fsFamily, c.family);
        EXPECT_EQ(r.fsName, QLatin1String(c.name));
        EXPECT_EQ(r.sectorsPerCluster, c.spc);
        EXPECT_EQ(r.ntfsSectorsPerCluster, c.ntfsSpc);
        EXPECT_EQ(r.mftSector, c.mft);
        // Both NTFS samples put the mirror at half the MFT's cluster number (2 against 4), so half
        // the expected sector fits them; in the other rows both values are 0.
        EXPECT_EQ(r.mftMirrorSector, c.mft / 2);
        EXPECT_EQ(r.fatSize, c.fatSize);
        EXPECT_EQ(r.reservedSectors, c.reserved);
        EXPECT_EQ(r.rootDirSectors, c.rootDirSectors);
        EXPECT_EQ(r.rootCluster, c.rootCluster);
        ++index;
    }
}

TEST(VirtualRaidNodes, ReplaceTheEarlierOnesWithIdsAfterTheLastKept)
{
    // Virtual RAID nodes and reader nodes stand between and after the ordinary ones. The last node
    // that is kept is the removable disk with id 6, so the new nodes start at 7, an id that a
    // dropped reader node had held.
    DriveList current;
    current.append(kFixedDisk, 0).disk = DiskRecord{};
    current.append(kVolume, 1).volume = VolumeRecord{};
    current.append(kRaidDisk, 2).disk = DiskRecord{};
    current.append(kRaidVolume, 3).volume = VolumeRecord{};
    current.append(kRaidVolume, 4).volume = VolumeRecord{};
    current.append(kReaderVolume18, 5);
    current.append(kRemovableDisk, 6).disk = DiskRecord{};
    current.append(kReaderVolume19, 7);
    // Far from the ids in use, so the test can tell that new ids come from the last kept node and
    // that this counter is carried over unchanged.
    current.NextDriveNumber = 260;

    VirtualRaidVolume raid;
    raid.totalSectors = 123456;
    // Three volumes are present for both cases; the disk-only case has to leave them out even
    // though they were found.
    for (std::uint64_t start : {2048u, 10000u, 50000u}) {
        RaidFoundVolume v;
        v.partitionType = 0x07;
        v.startSector = start;
        v.sectorCount = 100;
        v.bootSector = bootWith("NTFS    ");
        raid.foundVolumes.push_back(v);
    }

    struct Case {
        const char* what;
        bool diskOnly;
        std::vector<std::pair<std::uint8_t, std::uint16_t>> nodes;
    };
    const std::vector<Case> cases = {
        {"Show Volume List", false,
         {{kFixedDisk, 0}, {kVolume, 1}, {kRemovableDisk, 6}, {kRaidDisk, 7}, {kRaidVolume, 8}, {kRaidVolume, 9},
          {kRaidVolume, 10}}},
        {"Create Virtual RAID Drive", true, {{kFixedDisk, 0}, {kVolume, 1}, {kRemovableDisk, 6}, {kRaidDisk, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<DriveList> list = BuildVirtualRaidList(current, raid, c.diskOnly);
        std::vector<std::pair<std::uint8_t, std::uint16_t>> nodes;
        std::vector<QString> names;
        // Follows the next pointers alongside forEach, so that the linked chain and the list's own
        // order are compared node by node. After the walk it must be null, or the chain would run
        // on past the last node.
        const DriveListNode* walked = list->head();
        list->forEach([&](const DriveListNode& n) {
            nodes.emplace_back(n.kind, n.id);
            EXPECT_EQ(walked, &n) << "the links follow the order";
            walked = n.next;
            if (n.kind == kRaidVolume)
                names.push_back(n.volume->rootPath);
        });
        EXPECT_EQ(walked, nullptr);
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(list->DriveListTail, list->last());
        EXPECT_EQ(list->NextDriveNumber, 260);
        // Id 7 is the new virtual disk in both cases. It takes its size from the array's total and
        // carries a disk record only, no volume record.
        const DriveListNode* disk = list->findById(7);
        ASSERT_TRUE(disk && disk->disk);
        EXPECT_EQ(disk->disk->driveNumber, 255);
        EXPECT_EQ(disk->disk->totalSectors, 123456u);
        EXPECT_EQ(disk->disk->sizeText, FormatSizeText(123456));
        EXPECT_FALSE(disk->volume);
        if (!c.diskOnly) {
            EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Raid-Vol 0"), QStringLiteral("Raid-Vol 1"),
                                                  QStringLiteral("Raid-Vol 2")}));
        }
    }
    // The list it was built from is untouched.
    EXPECT_EQ(current.size(), 8u);

    // With nothing to keep, numbering starts at 0, and an array of size 0 still gets a disk node
    // with a size text.
    DriveList empty;
    raid.totalSectors = 0;
    const std::shared_ptr<DriveList> alone = BuildVirtualRaidList(empty, raid, true);
    ASSERT_EQ(alone->size(), 1u);
    EXPECT_EQ(alone->head()->id, 0);
    EXPECT_EQ(alone->head()->disk->sizeText, FormatSizeText(0));
}

// Full marks are 6 points a volume, so 3 points on one volume are 50 percent and 6 points on three
// are 6 / 18, cut to 33. Four volumes with 18 points still count as 100, so the full score stops
// growing at 18.
TEST(RaidResultRanking, PercentOfTheVolumesFoundThenStable)
{
    // The block size serves only as a tag here: it tells which input row ended up where after the
    // ranking.
    auto result = [](std::uint32_t volumes, std::uint32_t points, std::uint32_t kb) {
        RaidResult r;
        r.volumeCount = volumes;
        r.points = points;
        r.blockSizeKb = kb;
        return r;
    };
    std::vector<RaidResult> results = {result(1, 3, 1), result(3, 6, 2), result(1, 6, 3), result(2, 12, 4),
                                       result(1, 3, 5), result(4, 18, 6)};
    RankRaidResults(results);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranked;
    for (const RaidResult& r : results)
        ranked.emplace_back(r.blockSizeKb, r.percent);
    // Rows with equal percent keep the order they came in: 3, 4, 6 at 100 and 1, 5 at 50. The
    // search depends on this, as tied layouts are listed in the order they were tried.
    EXPECT_EQ(ranked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                          {3, 100}, {4, 100}, {6, 100}, {1, 50}, {5, 50}, {2, 33}}));
}

TEST(RaidShowVolumeList, WithoutARowTellsTheUserAndAddsNothing)
{
    // The application object is shared by all tests in the process, so whatever a test puts into
    // it has to be taken out again at its end.
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> before = std::make_shared<DriveList>();
    before->append(kFixedDisk, 0).disk = DiskRecord{};
    app.drives.list = before;
    std::vector<std::pair<QString, int>> messages;
    RaidSearch search(app, [&](const QString& text, int lines) { messages.emplace_back(text, lines); });
    search.mode = 2;
    // A dialog can report no selection either as an empty optional or as row -1; both must be
    // refused in the same way.
    for (std::optional<int> selected : {std::optional<int>{}, std::optional<int>{-1}}) {
        messages.clear();
        EXPECT_FALSE(search.OnShowVolumeList(selected));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, QStringLiteral("Select RAID from the list to proceed."));
        EXPECT_EQ(messages[0].second, 1);
        // Compares the pointers, not the contents: a refusal must not even swap in an equal copy,
        // as holders of the old list would then be cut off from the current one.
        EXPECT_EQ(app.drives.list, before);
        EXPECT_EQ(app.raid.RaidNodesAdded, 0);
    }
    app.drives.list = std::make_shared<DriveList>();
}

// The current drive follows its copy by id into the new list; a running scan
// keeps the node it reads (and its list) whatever the list becomes.
TEST(VirtualRaidNodes, TheCurrentDriveMovesToItsCopyUnlessAScanRuns)
{
    GlobalApp& app = GlobalAppInstance();
    // A kept disk with id 0 and a virtual disk with id 1. The new list numbers its own virtual
    // disk 1 again, so finding the same id is not enough to carry a virtual node over: the second
    // case must end with no current drive.
    auto old = std::make_shared<DriveList>();
    old->append(kFixedDisk, 0).disk = DiskRecord{};
    old->append(kRaidDisk, 1).disk = DiskRecord{};
    app.drives.list = old;
    RaidSearch search(app);
    // At most one of `kept` and `copied` is set in a row; with neither, the current drive has to
    // be null.
    struct Case {
        const char* what;
        std::uint16_t current;
        bool scanning;
        bool kept;      // the very node stays current
        bool copied;    // its copy in the new list is current
    };
    const std::vector<Case> cases = {
        {"a disk moves to its copy", 0, false, false, true},
        {"a virtual RAID node is dropped", 1, false, false, false},
        {"a scan keeps its disk", 0, true, true, false},
        {"a scan keeps its virtual RAID node", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case replaced the list, so the original is put back before its node is made
        // current.
        app.drives.list = old;
        DriveListNode* node = old->findById(c.current);
        // The node is a plain pointer into the list, so the list is handed over with it; sharing
        // the list keeps the node valid after the application moves on to another one.
        app.drives.setCurrentDrive(old, node);
        app.scan.ScanInProgress = c.scanning ? 1 : 0;
        ASSERT_TRUE(search.AddVirtualRaidNodes(true));
        const std::shared_ptr<DriveList> now = app.drives.list;
        EXPECT_NE(now, old);
        if (c.kept) {
            EXPECT_EQ(app.drives.CurrentDrive, node);
            EXPECT_EQ(app.drives.currentDriveList, old);
        } else if (c.copied) {
            EXPECT_EQ(app.drives.CurrentDrive, now->findById(c.current));
            EXPECT_EQ(app.drives.currentDriveList, now);
        } else {
            EXPECT_EQ(app.drives.CurrentDrive, nullptr);
        }
    }
    // Undoes the shared state: the scan flag first of all, since a later test would otherwise see
    // a running scan and have its current drive held in place.
    app.scan.ScanInProgress = 0;
    app.drives.setCurrentDrive(nullptr, nullptr);
    app.drives.list = std::make_shared<DriveList>();
    app.raid.RaidSourceActive = 0;
    app.raid.RaidNodesAdded = 0;
}

TEST(RaidBlockCache, ServesRepeatedReadsWithTheDisksBytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("disk"));
    // In chunks of 64 KiB this makes four full ones and a fifth that ends early, at 300.5 KiB, so
    // the last chunk can only be filled in part.
    const QByteArray data = raidfixtures::counterImage(300 * 1024 + 512);
    ASSERT_TRUE(testutil::writeFile(file, data));
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(5, file);
    // Installing returns the provider that was active before; it is kept so that the end of the
    // test can put it back for the tests that follow.
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    {
        // Chunk size and total room: 128 KiB holds two chunks. The enclosing block ends the lives
        // of the cache and its member before the image provider is replaced.
        const std::shared_ptr<RaidBlockCache> cache = MakeRaidBlockCache(64 * 1024, 128 * 1024);
        const platform::BlockSourcePtr member = cache->openMember(5);
        ASSERT_TRUE(member);
        EXPECT_FALSE(cache->openMember(6)) << "no such disk";
        EXPECT_FALSE(cache->openMember(-1)) << "a missing member has no disk";
        struct Read {
            std::uint64_t offset;
            std::size_t bytes;
            bool ok;
        };
        // Inside a chunk, across chunks, the partial last chunk, past the end.
        const std::vector<Read> reads = {{0, 512, true},          {1000, 4096, true},      {60 * 1024, 16 * 1024, true},
                                         {0, 200 * 1024, true},   {300 * 1024, 512, true}, {300 * 1024, 1024, false},
                                         {1000, 4096, true},      {UINT64_MAX - 100, 512, false}};
        // The read of 16 KiB at 60 KiB crosses from chunk 0 into chunk 1, and the one of 200 KiB
        // touches four chunks, more than fit at once. At 300 KiB, 512 bytes end exactly at the end
        // of the file, while 1024 pass it. In the last row offset plus length wraps round to 411,
        // which a plain comparison of the sum would accept.
        for (const Read& r : reads) {
            SCOPED_TRACE(r.offset);
            // Filled with a mark first, so a failed read has to clear the whole buffer to pass;
            // bytes left over from the caller or a partial read would be noticed.
            std::vector<char> buffer(r.bytes, '?');
            EXPECT_EQ(member->readAt(r.offset, buffer.data(), r.bytes), r.ok);
            if (r.ok) {
                EXPECT_EQ(std::memcmp(buffer.data(), data.constData() + r.offset, r.bytes), 0);
            } else {
                EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 0; }));
            }
        }
        EXPECT_GT(cache->hits(), 0u);
        // Two chunks of room: chunk 2 went long ago and comes back from the
        // disk, once.
        const std::uint64_t misses = cache->misses();
        const std::uint64_t hits = cache->hits();
        std::vector<char> buffer(512);
        ASSERT_TRUE(member->readAt(2 * 64 * 1024, buffer.data(), 512));
        ASSERT_TRUE(member->readAt(2 * 64 * 1024 + 512, buffer.data(), 512));
        // The first read brings the chunk in and counts as a miss; the second lies 512 bytes
        // further in the same chunk and has to be served from memory.
        EXPECT_EQ(cache->misses(), misses + 1);
        EXPECT_EQ(cache->hits(), hits + 1);
        EXPECT_EQ(std::memcmp(buffer.data(), data.constData() + 2 * 64 * 1024 + 512, 512), 0);
    }
    platform::installBlockDeviceProvider(std::move(previous));
}

namespace {

using raidfixtures::runWithInput;

// Start and length are in sectors, and the type is the partition table's type byte. makeDisk fills
// these as it writes the table, and the tests compare the search's findings with them.
struct Partition {
    std::uint64_t start;
    std::uint64_t sectors;
    int type;
};

class RaidSearchArrays : public raidfixtures::RaidDiskTest {
public:
    // Collects the texts of the builder and, where a test passes the same kind of callback, of the
    // search, so an empty list means that neither had anything to tell the user.
    std::vector<QString> messages;
    RaidParameterBuilder builder{GlobalAppInstance().raid,
                                 [this](const QString& text, int) { messages.push_back(text); }};
    // The whole disk as it was before striping. What is read back through the array is compared
    // with these bytes.
    QByteArray flat;
    std::vector<Partition> partitions;
    // Array order: disks 4, 9 and 6.
    const std::vector<std::int32_t> disks = {4, 9, 6};
    // Size of one member file, including the sectors before the array's start. It is set by stripe
    // and read by input, so stripe has to come first.
    std::uint64_t memberSectors = 0;

    // Clears what the searches left in the shared application object. The current drive is let go
    // before its list is replaced, and the base class cleans up last.
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        raid().results.clear();
        raid().RaidNodesAdded = 0;
        raid().ConstructedRaidAvailable = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        RaidDiskTest::TearDown();
    }

    // A flat disk with NTFS, FAT32 and exFAT partitions made by the real
    // tools; false (with a failure) when a tool failed. With `bigFile` the
    // FAT32 volume holds a 16 MiB file, whose chain fills its FAT over
    // several stripe blocks.
    bool makeDisk(bool bigFile = false)
    {
        // A test may make the disk more than once, and partitions are appended below, so the
        // earlier ones must go first.
        partitions.clear();
        const QByteArray ntfs = testutil::readFile(raidfixtures::makeNtfs(path(QStringLiteral("n.vol")), 16384));
        const QString fatFile = raidfixtures::makeFat(path(QStringLiteral("f.vol")), 70000, true, QStringLiteral("SEARCH"));
        QByteArray out;
        // A sub-folder gives the root folder an entry to score.
        EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), fatFile, QStringLiteral("::/PHOTOS")}, &out), 0)
            << out.constData();
        if (bigFile) {
            const QString big = path(QStringLiteral("big.bin"));
            if (!testutil::writeFile(big, QByteArray(16 << 20, 'b')))
                return false;
            EXPECT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), fatFile, big, QStringLiteral("::/BIG.BIN")}, &out), 0)
                << out.constData();
        }
        const QByteArray fat32 = testutil::readFile(fatFile);
        const QString exfatFile = path(QStringLiteral("e.vol"));
        {
            // The inner block closes the file before the formatting tool opens it. Resizing alone
            // gives the volume its 16384 sectors, that is 8 MiB; the tool writes the contents.
            QFile f(exfatFile);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(16384 * kSector))
                return false;
        }
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("SEARCH"), exfatFile}, &out), 0)
            << out.constData();
        const QByteArray exfat = testutil::readFile(exfatFile);
        if (ntfs.isEmpty() || fat32.isEmpty() || exfat.isEmpty())
            return false;
        // The first partition starts at sector 2048 and each one is followed by a gap of 2048
        // sectors: a volume of 16384 sectors at 2048 puts the next at 20480. After the loop the
        // value also includes the last gap and so gives the size of the whole disk.
        std::uint64_t at = 2048;
        QString script = QStringLiteral("label: dos\n");
        for (const auto& [volume, type] : {std::pair{&ntfs, 0x07}, std::pair{&fat32, 0x0C}, std::pair{&exfat, 0x07}}) {
            const std::uint64_t sectors = static_cast<std::uint64_t>(volume->size()) / kSector;
            partitions.push_back({at, sectors, type});
            // The type goes into the script in base 16, as sfdisk reads it, so 0x0C is written as
            // c; start and size stay decimal.
            script += QStringLiteral("start=%1, size=%2, type=%3\n").arg(at).arg(sectors).arg(type, 0, 16);
            at += sectors + 2048;
        }
        const QString file = path(QStringLiteral("flat.img"));
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(static_cast<qint64>(at * kSector)))
                return false;
        }
        EXPECT_EQ(runWithInput(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), file},
                               script.toUtf8(), &out), 0)
            << out.constData();
        // Read back after sfdisk, so that the bytes hold the partition table. The volumes are then
        // laid over their places; the other order would need the table merged in afterwards.
        flat = testutil::readFile(file);
        const QByteArray* volumes[] = {&ntfs, &fat32, &exfat};
        // Each volume replaces exactly as many bytes as it has, so the image keeps its length and
        // later partitions do not shift.
        for (std::size_t i = 0; i < 3; ++i)
            flat.replace(static_cast<qsizetype>(partitions[i].start * kSector), volumes[i]->size(), *volumes[i]);
        return testutil::writeFile(file, flat);
    }

    // Stripes the flat disk into RAID 5 of three members (64 KiB blocks,
    // right asynchronous unless `order` says otherwise: 0..3 for left-sync,
    // left-async, right-sync, right-async) from `start` and shows the
    // members as disks.
    bool stripe(std::uint64_t start, int order = 3)
    {
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.order = order;
        // 128 sectors of 512 bytes are the 64 KB that the searches must find.
        shape.blockSectors = 128;
        shape.start = start;
        const QString prefix = path(QStringLiteral("m"));
        if (!raidfixtures::stripe(path(QStringLiteral("flat.img")), prefix, shape))
            return false;
        // Member file i becomes disk 4, 9 or 6, in that order. This mapping is what makes 4, 9, 6
        // the true member order in the tests below. A later call writes the same file names again,
        // so the disks then show the new stripes.
        for (int i = 0; i < 3; ++i)
            provider->setPhysicalDisk(disks[static_cast<std::size_t>(i)], prefix + QString::number(i));
        // Taken from the first member and used for all three.
        memberSectors = static_cast<std::uint64_t>(QFile(prefix + QLatin1Char('0')).size()) / kSector;
        return true;
    }

    // The build dialog's input: the members with `start`, block sizes 16, 64
    // and 256 KB and all four orders to search, or (given) 64 KB right
    // asynchronous.
    void input(const QString& start, bool given)
    {
        builder.input = {};
        builder.input.level = kRaidLevel5;
        // Members are entered in their true order with one common start, given as text as the
        // dialog holds it. Tests that need another order change the list afterwards.
        for (std::int32_t d : disks)
            builder.input.members.push_back({d, memberSectors, start});
        if (given) {
            builder.input.blockSize = QStringLiteral("64 KB");
            builder.input.parityOrderIndex = 3;
            return;
        }
        // Not knowing is expressed by a flag together with the ticked choices. The three sizes and
        // four orders make 12 combinations for each member order.
        builder.input.blockSizeUnknown = true;
        builder.input.blockSize = QStringLiteral("Don't know...");
        // 64 KB stands first on purpose: candidates are built in tick order, and the stop test
        // needs the true layout among the first four.
        builder.input.blockSizeTicks = {{QStringLiteral("64 KB"), true}, {QStringLiteral("16 KB"), true},
                                        {QStringLiteral("256 KB"), true}};
        builder.input.parityOrderUnknown = true;
        // One past the four real orders, which are 0 to 3; the flag above says that the ticks
        // apply instead.
        builder.input.parityOrderIndex = 4;
        builder.input.parityOrderTicks = {true, true, true, true};
    }

    // Holds for arrays striped with the default order, right asynchronous. The test that goes
    // through all the orders compares with its own table.
    bool isTrueLayout(const RaidResult& r) const
    {
        return r.memberOrder[0] == 4 && r.memberOrder[1] == 9 && r.memberOrder[2] == 6 && r.blockSizeKb == 64 &&
               r.parityOrder == kRightAsynchronous;
    }

    // The found volumes are the disk's partitions with their boot sectors.
    void expectVolumes(const std::vector<RaidFoundVolume>& found) const
    {
        // An assertion in a helper leaves only the helper, so after a count that differs the
        // calling test goes on; the loop below is still kept from indexing past the shorter list.
        ASSERT_EQ(found.size(), partitions.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(found[i].startSector, partitions[i].start);
            EXPECT_EQ(found[i].sectorCount, partitions[i].sectors);
            EXPECT_EQ(found[i].partitionType, partitions[i].type);
            EXPECT_EQ(std::memcmp(found[i].bootSector.data(),
                                  flat.constData() + partitions[i].start * kSector, kSector), 0);
        }
    }
};

// The tools that makeDisk needs in every case. mcopy is not among them, because only the big file
// uses it; the test that asks for one requires it separately.
#define REQUIRE_SEARCH_TOOLS()   \
    QDR_REQUIRE_TOOL("mkntfs");     \
    QDR_REQUIRE_TOOL("mkfs.fat");   \
    QDR_REQUIRE_TOOL("mkfs.exfat"); \
    QDR_REQUIRE_TOOL("mmd");        \
    QDR_REQUIRE_TOOL("sfdisk")

} // namespace

TEST_F(RaidSearchArrays, GivenLayoutListsThenTheSearchRanksTheTrueLayoutFirstAndListsItAgain)
{
    REQUIRE_SEARCH_TOOLS();
    ASSERT_TRUE(makeDisk());
    ASSERT_TRUE(stripe(0));
    RaidSearch search(GlobalAppInstance(), [this](const QString& text, int) { messages.push_back(text); });
    std::vector<std::pair<qint64, qint64>> steps;
    // Progress is emitted on the worker thread. With the search object as context it is queued to
    // the thread that owns it, so the vector needs no lock, but entries arrive only when events
    // are processed.
    QObject::connect(&search, &RaidSearch::progressChanged, &search,
                     [&](qint64 value, qint64 maximum) { steps.emplace_back(value, maximum); });
    std::vector<int> outcomes;
    QObject::connect(&search, &RaidSearch::searchFinished, &search, [&](int outcome) { outcomes.push_back(outcome); });

    // Mode 0: every parameter given.
    input(QStringLiteral("0"), true);
    ASSERT_TRUE(builder.SetSearchMode(false));
    ASSERT_EQ(builder.processMode, 0);
    search.mode = 0;
    // The mode is set by hand to what the builder worked out, which the assertion before it
    // confirms; the search itself goes by its own field.
    ASSERT_TRUE(search.StartRaidProcess());
    EXPECT_FALSE(search.StartRaidProcess()) << "one search at a time";
    ASSERT_TRUE(search.waitForFinished());
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::VolumesListed);
    // No events are processed before this check, so the finish signal must have been delivered by
    // the time waitForFinished returns.
    EXPECT_EQ(outcomes, std::vector<int>{int(RaidSearchOutcome::VolumesListed)});
    EXPECT_EQ(raid().ConstructedRaidAvailable, 1);
    EXPECT_EQ(raid().RaidSourceActive, 1);
    // RAID 5 over three members leaves two members' worth of data, and with a start of 0 nothing
    // is taken off.
    EXPECT_EQ(raid().totalSectors, (memberSectors) * 2);
    expectVolumes(raid().foundVolumes);
    EXPECT_TRUE(messages.empty());

    // Mode 2: 6 orders x 3 block sizes x 4 parity orders.
    input(QStringLiteral("0"), false);
    ASSERT_TRUE(builder.SetSearchMode(false));
    ASSERT_EQ(builder.processMode, 2);
    ASSERT_EQ(raid().candidates.size(), 72u);
    QCoreApplication::processEvents();   // what mode 0 queued
    // Cleared only after the queued events of the first run were handled; otherwise its steps
    // would land here and spoil the exact counts below.
    steps.clear();
    outcomes.clear();
    search.mode = 2;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    QCoreApplication::processEvents();   // the queued progress
    EXPECT_EQ(outcomes, std::vector<int>{int(RaidSearchOutcome::ResultsListed)}) << "delivered once";
    EXPECT_EQ(search.searchFailed, 0);
    EXPECT_EQ(raid().ConstructedRaidAvailable, 1);
    ASSERT_FALSE(raid().results.empty());
    // A copy, so it stays usable whatever later happens to the result list.
    const RaidResult best = raid().results[0];
    EXPECT_TRUE(isTrueLayout(best)) << best.memberOrder[0] << best.memberOrder[1] << best.memberOrder[2] << " "
                                    << best.blockSizeKb << " " << best.parityOrder;
    // Three volumes at 6 points each.
    EXPECT_EQ(best.points, 18u);
    EXPECT_EQ(best.percent, 100u);
    EXPECT_EQ(best.volumeCount, 3u);
    EXPECT_EQ(best.startSector, 0u);
    // With three members several orders and rotations place the scored
    // structures alike and tie at full points (they follow in search order);
    // no other block size reaches them.
    for (const RaidResult& r : raid().results)
        EXPECT_TRUE(r.percent < 100u || r.blockSizeKb == 64u) << r.blockSizeKb;
    // Ties may come from other layouts, but the true one must appear once and not be listed again
    // under the same values.
    EXPECT_EQ(std::count_if(raid().results.begin(), raid().results.end(),
                            [&](const RaidResult& r) { return isTrueLayout(r); }), 1);
    EXPECT_GT(search.cacheHits(), search.cacheMisses()) << "the candidates share their reads";
    // The bar starts at 1 and steps once per candidate.
    ASSERT_FALSE(steps.empty());
    // 72 candidates take the value from 1 to 73, one past the maximum, and each value arrives as
    // its own signal, which makes 73 entries.
    EXPECT_EQ(steps.front(), (std::pair<qint64, qint64>{1, 72}));
    EXPECT_EQ(steps.back(), (std::pair<qint64, qint64>{73, 72}));
    EXPECT_EQ(steps.size(), 73u);

    // Mode 1 lists the stored results again, at once.
    const std::vector<RaidResult> stored = raid().results;
    outcomes.clear();
    // Cleared so that the 1 expected below can only come from the run in mode 1.
    raid().ConstructedRaidAvailable = 0;
    search.mode = 1;
    ASSERT_TRUE(search.StartRaidProcess());
    // There is no wait here: this mode has to finish inside StartRaidProcess, with its signal
    // already delivered on return.
    EXPECT_EQ(outcomes, std::vector<int>{int(RaidSearchOutcome::ResultsListed)});
    EXPECT_EQ(raid().ConstructedRaidAvailable, 1);
    ASSERT_EQ(raid().results.size(), stored.size());
    EXPECT_TRUE(isTrueLayout(raid().results[0]));
}

// The same disk striped in each of the four parity orders: the search
// lists the true layout with the highest percent of all results, first or
// among the layouts that tie with it, never left out.
TEST_F(RaidSearchArrays, EachParityOrderIsRankedFirstOrListedAmongTheTies)
{
    REQUIRE_SEARCH_TOOLS();
    QDR_REQUIRE_TOOL("mcopy");
    // Indexed by the order number given to stripe, so entry i has to name the rotation that number
    // i writes.
    const std::uint32_t parity[] = {kLeftSynchronous, kLeftAsynchronous, kRightSynchronous, kRightAsynchronous};
    // Without the big file the volumes' structures fit in the first stripe
    // blocks: layouts that place those alike tie, and are all listed. With
    // it the FAT runs over many blocks, and only the true layout keeps its
    // chains and its copy whole: it is first, whatever order the members are
    // entered in.
    for (const bool bigFile : {false, true}) {
        SCOPED_TRACE(bigFile);
        // The disk is made once for each file setting; the loops inside only stripe the same flat
        // image again.
        ASSERT_TRUE(makeDisk(bigFile));
        for (int order = 0; order < 4; ++order) {
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(testing::Message() << "order " << order << (reversed ? ", members entered reversed" : ""));
                ASSERT_TRUE(stripe(0, order));
                input(QStringLiteral("0"), false);
                // Turns only the entered list round, to 6, 9, 4. The array itself is unchanged,
                // and results name disks rather than rows, so the true order remains 4, 9, 6.
                if (reversed)
                    std::reverse(builder.input.members.begin(), builder.input.members.end());
                ASSERT_TRUE(builder.SetSearchMode(false));
                ASSERT_EQ(builder.processMode, 2);
                RaidSearch search(GlobalAppInstance(), [this](const QString& text, int) { messages.push_back(text); });
                search.mode = 2;
                ASSERT_TRUE(search.StartRaidProcess());
                ASSERT_TRUE(search.waitForFinished());
                QCoreApplication::processEvents();
                ASSERT_FALSE(raid().results.empty());
                // Same test as isTrueLayout, but with the rotation of this pass.
                const auto isTrue = [&](const RaidResult& r) {
                    return r.memberOrder[0] == 4 && r.memberOrder[1] == 9 && r.memberOrder[2] == 6 &&
                           r.blockSizeKb == 64 && r.parityOrder == parity[order];
                };
                const auto truth = std::find_if(raid().results.begin(), raid().results.end(), isTrue);
                ASSERT_NE(truth, raid().results.end());
                EXPECT_EQ(truth->percent, 100u);
                EXPECT_EQ(truth->percent, raid().results.front().percent);
                int tied = 0;
                // The true layout counts itself, so 1 means that no rival matches it in both
                // percent and consistency.
                for (const RaidResult& r : raid().results)
                    tied += r.percent == truth->percent && r.consistency == truth->consistency ? 1 : 0;
                if (bigFile) {
                    EXPECT_EQ(truth, raid().results.begin());
                    EXPECT_EQ(tied, 1) << "no other layout holds together as well";
                }
                // Prints the rank counted from 1. This must come before the results are cleared,
                // because the iterator points into them.
                std::printf("big file %d, parity order %d%s: true layout at rank %d, %d alike in score and "
                            "consistency\n",
                            bigFile, order, reversed ? " (entered reversed)" : "",
                            int(truth - raid().results.begin()) + 1, tied);
                // Emptied so that a later pass cannot succeed on results left from this one.
                raid().results.clear();
            }
        }
    }
}

TEST_F(RaidSearchArrays, AStopEndsTheSearchWithTheResultsFoundSoFar)
{
    REQUIRE_SEARCH_TOOLS();
    ASSERT_TRUE(makeDisk());
    ASSERT_TRUE(stripe(0));
    input(QStringLiteral("0"), false);
    ASSERT_TRUE(builder.SetSearchMode(false));
    // The identity order at 64 KB comes first: its fourth candidate is the
    // true layout.
    ASSERT_TRUE(isTrueLayout(RaidResult{0, {4, 9, 6}, raid().candidates[3].blockSizeKb, 0,
                                        raid().candidates[3].parityOrder, 0, 0}));
    RaidSearch search(GlobalAppInstance(), [this](const QString& text, int) { messages.push_back(text); });
    // Asked on the worker itself once five steps are done.
    QObject::connect(&search, &RaidSearch::progressChanged, &search,
                     [&](qint64 value, qint64) {
                         // The value begins at 1, so 5 means that four candidates are done, and
                         // the fourth is the true layout. The connection must be direct: a queued
                         // call would reach the main thread only after the worker had gone on.
                         if (value >= 5)
                             search.stop();
                     },
                     Qt::DirectConnection);
    search.mode = 2;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    EXPECT_EQ(search.progressValue(), 5);
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::ResultsListed);
    // The result found before the stop is kept and ranked as after a full search, and no failure
    // message appears.
    ASSERT_EQ(raid().results.size(), 1u);
    EXPECT_TRUE(isTrueLayout(raid().results[0]));
    EXPECT_TRUE(messages.empty());

    // A stop before the first candidate finds nothing: the failure message.
    QObject::disconnect(&search, &RaidSearch::progressChanged, nullptr, nullptr);
    // Stops at the first signal, before anything has scored. The earlier handler was removed, so
    // only this one decides.
    QObject::connect(&search, &RaidSearch::progressChanged, &search, [&](qint64, qint64) { search.stop(); },
                     Qt::DirectConnection);
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    // Allows for one candidate that was already under way when the stop was asked for.
    EXPECT_LE(search.progressValue(), 2);
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::Failed);
    EXPECT_EQ(search.searchFailed, 1);
    // The results of the first run must be gone too, or a failed search would still offer them.
    EXPECT_TRUE(raid().results.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], RaidSearch::NoParametersMessage());
}

TEST_F(RaidSearchArrays, AResultAppliedWithTheUsersStartSectorsBecomesTheVirtualDrive)
{
    REQUIRE_SEARCH_TOOLS();
    ASSERT_TRUE(makeDisk());
    ASSERT_TRUE(stripe(2048));
    GlobalApp& app = GlobalAppInstance();
    {
        // The drive list: the member disks as the builder lists them.
        InstallDriveList(app.drives, CCreateDiskDriveList().CreateDriveList());
        // Only the three members exist as disks here, which the node counts further down build on.
        ASSERT_EQ(app.drives.list->size(), 3u);
    }
    input(QStringLiteral("2048"), false);
    ASSERT_TRUE(builder.SetSearchMode(false));
    // The start was entered as a number, so it is not one of the unknowns and the search reads
    // every candidate from sector 2048.
    ASSERT_EQ(raid().startSectorUnknown, 0);
    RaidSearch search(app, [this](const QString& text, int) { messages.push_back(text); });
    search.mode = 2;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    ASSERT_FALSE(raid().results.empty());
    ASSERT_TRUE(isTrueLayout(raid().results[0]));
    EXPECT_EQ(raid().results[0].startSector, 2048u) << "the start sector the search read with";

    // Applied: the volumes scored are listed again, read from sector 2048 of
    // each member.
    raid().foundVolumes.clear();
    // Together with the emptied volume list this makes sure that what is checked next comes from
    // applying the result and not from the search.
    raid().RaidSourceActive = 0;
    ASSERT_TRUE(search.ApplyRaidResult(0));
    EXPECT_EQ(raid().RaidSourceActive, 1);
    for (const RaidMember& m : raid().members)
        EXPECT_EQ(m.startSector, 2048u);
    // The 2048 sectors before the start are taken off each member before the two data members are
    // counted.
    EXPECT_EQ(raid().totalSectors, (memberSectors - 2048) * 2);
    expectVolumes(raid().foundVolumes);
    // An index equal to the number of results is the first one out of range.
    EXPECT_FALSE(search.ApplyRaidResult(static_cast<int>(raid().results.size()))) << "no such result";

    // A first virtual drive, current and held by a reader, then Show Volume
    // List replaces it.
    ASSERT_TRUE(search.ApplyRaidResult(0));
    ASSERT_TRUE(search.OnCreateRaidDisk());
    const std::shared_ptr<DriveList> first = app.drives.list;
    ASSERT_EQ(first->size(), 4u);
    // The last node is the virtual disk just added, so the next rebuild replaces the very node
    // that is current.
    app.drives.setCurrentDrive(first, first->last());
    ASSERT_TRUE(search.AddVirtualRaidNodes(false));
    // Sharing the list keeps it alive after the application drops it; the plain node pointer taken
    // from it below is valid only as long as this is held.
    std::shared_ptr<DriveList> held = app.drives.list;
    // Each rebuild removes the old virtual nodes and numbers the new ones after the last member
    // disk, so this id holds in all the lists of this test, and the volumes follow at +1, +2 and
    // +3.
    const std::uint16_t diskId = static_cast<std::uint16_t>(first->last()->id);
    const DriveListNode* heldVolume = held->findById(static_cast<std::uint16_t>(diskId + 1));
    ASSERT_TRUE(heldVolume && heldVolume->volume);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr) << "the current virtual disk was replaced";
    app.drives.setCurrentDrive(held, held->head());   // a member disk

    // Reset so that the 1 below is the work of OnShowVolumeList.
    raid().RaidNodesAdded = 0;
    ASSERT_TRUE(search.OnShowVolumeList(0));
    const std::shared_ptr<DriveList> list = app.drives.list;
    EXPECT_NE(list, held);
    EXPECT_EQ(raid().RaidNodesAdded, 1);
    // Three member disks, the virtual disk and three volumes; the nodes of the earlier virtual
    // drive must not be counted again.
    ASSERT_EQ(list->size(), 7u);
    EXPECT_EQ(app.drives.CurrentDrive, list->head()) << "the member disk, found again by id";
    EXPECT_EQ(app.drives.currentDriveList, list);
    std::vector<std::pair<std::uint8_t, std::uint16_t>> nodes;
    list->forEach([&](const DriveListNode& n) { nodes.emplace_back(n.kind, n.id); });
    std::vector<std::pair<std::uint8_t, std::uint16_t>> expected;
    // The expected list is put together from the disks of the earlier list plus one virtual disk
    // and three volumes with consecutive ids.
    held->forEach([&](const DriveListNode& n) {
        if (n.kind == kFixedDisk)
            expected.emplace_back(n.kind, n.id);
    });
    ASSERT_EQ(expected.size(), 3u);
    const std::uint16_t last = expected.back().second;
    EXPECT_EQ(last + 1, diskId) << "the virtual disk follows the last disk";
    for (std::uint16_t i = 0; i < 4; ++i)
        expected.emplace_back(i == 0 ? kRaidDisk : kRaidVolume, static_cast<std::uint16_t>(diskId + i));
    EXPECT_EQ(nodes, expected);
    EXPECT_EQ(list->findById(diskId)->disk->driveNumber, 255);
    EXPECT_EQ(list->findById(diskId)->disk->totalSectors, (memberSectors - 2048) * 2);

    // The records come from the real boot sectors.
    const auto* ntfsBoot = reinterpret_cast<const std::uint8_t*>(flat.constData() + partitions[0].start * kSector);
    const auto* fatBoot = reinterpret_cast<const std::uint8_t*>(flat.constData() + partitions[1].start * kSector);
    const auto* exfatBoot = reinterpret_cast<const std::uint8_t*>(flat.constData() + partitions[2].start * kSector);
    // A reference into a node of the new list; the shared pointer held above keeps it valid.
    const VolumeRecord& ntfs = *list->findById(static_cast<std::uint16_t>(diskId + 1))->volume;
    EXPECT_EQ(ntfs.rootPath, QStringLiteral("Raid-Vol 0"));
    EXPECT_EQ(ntfs.fsCode, kFsNtfs);
    EXPECT_EQ(ntfs.fsFamily, kFamilyNtfs);
    EXPECT_EQ(ntfs.fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(ntfs.label, QStringLiteral("RaidVol"));
    EXPECT_EQ(ntfs.ntfsSectorsPerCluster, ntfsBoot[13]);
    // The boot sector gives a cluster number and the record a sector number. The product holds as
    // long as the byte is a plain count and not the negative form for large clusters.
    EXPECT_EQ(ntfs.mftSector, ntfsBoot[13] * bytes::le64(ntfsBoot + 48));
    EXPECT_EQ(ntfs.mftMirrorSector, ntfsBoot[13] * bytes::le64(ntfsBoot + 56));
    EXPECT_EQ(ntfs.startSector, partitions[0].start);
    EXPECT_EQ(ntfs.endSector, partitions[0].start + partitions[0].sectors);
    const VolumeRecord& fat = *list->findById(static_cast<std::uint16_t>(diskId + 2))->volume;
    EXPECT_EQ(fat.rootPath, QStringLiteral("Raid-Vol 1"));
    EXPECT_EQ(fat.fsCode, kFsFat32);
    EXPECT_EQ(fat.fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(fat.sectorsPerCluster, fatBoot[13]);
    EXPECT_EQ(fat.reservedSectors, bytes::le16(fatBoot + 14));
    EXPECT_EQ(fat.fatSize, bytes::le32(fatBoot + 36));
    EXPECT_EQ(fat.rootCluster, bytes::le32(fatBoot + 44));
    // On FAT32 the root folder is an ordinary cluster chain, so no fixed sectors are set aside for
    // it.
    EXPECT_EQ(fat.rootDirSectors, 0);
    const VolumeRecord& exfat = *list->findById(static_cast<std::uint16_t>(diskId + 3))->volume;
    EXPECT_EQ(exfat.rootPath, QStringLiteral("Raid-Vol 2"));
    EXPECT_EQ(exfat.fsCode, kFsExFat);
    EXPECT_EQ(exfat.fsFamily, kFamilyExFat);
    EXPECT_EQ(exfat.fsName, QStringLiteral("exFAT"));
    // The boot sector holds a shift, which the record turns into a count of sectors.
    EXPECT_EQ(exfat.sectorsPerCluster, 1u << exfatBoot[109]);
    EXPECT_EQ(exfat.fatSize, bytes::le32(exfatBoot + 84));
    EXPECT_EQ(exfat.reservedSectors, bytes::le32(exfatBoot + 80));
    EXPECT_EQ(exfat.rootCluster, bytes::le32(exfatBoot + 96));
    for (std::uint16_t i = 1; i <= 3; ++i)
        EXPECT_EQ(list->findById(static_cast<std::uint16_t>(diskId + i))->volume->diskId, 255);

    // A reader that kept the earlier list still reads through its node, by
    // the node's drive id, with the RAID mode off as after a drive-list
    // reload: the virtual disk never reads physical disk 127.
    raid().RaidSourceActive = 0;
    provider->setPhysicalDisk(127, path(QStringLiteral("flat.img")));
    std::vector<std::uint8_t> sector(kSector);
    // The volume's start is added by the caller, because sector numbers count from the start of
    // the virtual disk. Sector 1 of the volume is compared with the second sector of the NTFS
    // image.
    ASSERT_TRUE(ReadSectors(heldVolume->volume->diskId, heldVolume->volume->startSector + 1, sector.data(), kSector));
    EXPECT_EQ(std::memcmp(sector.data(), ntfsBoot + kSector, kSector), 0);
    // Sector 0 of the virtual disk is the partition table, which lies outside every volume; the
    // whole disk can be read through a volume's drive id.
    ASSERT_TRUE(ReadSectors(heldVolume->volume->diskId, 0, sector.data(), kSector));
    EXPECT_EQ(std::memcmp(sector.data(), flat.constData(), kSector), 0);
    EXPECT_EQ(heldVolume->volume->rootPath, QStringLiteral("Raid-Vol 0"));
}

// A dynamic-disk RAID-5 set written by mkldm (two NTFS volumes, striped by
// mkraid in 128- and 64-sector stripes): the search over member orders and
// two rotations ranks the true one first with full points on both volumes,
// the given rotation lists both volumes, and a member list the database does
// not pair with fails both searches alike.
TEST_F(RaidSearchArrays, DynamicDiskSetsAreSearchedAndListedByOneRule)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString prefix = path(QStringLiteral("d"));
    ASSERT_TRUE(raidfixtures::makeLdmNtfsSet(prefix, path(QStringLiteral("ntfs%1.img")), *provider));
    // Entered as 6, 9, 4 while the true order is 9, 4, 6, so the search has to find another order
    // than the one given.
    const std::vector<RaidMemberRow> members = {
        {6, 8320, QStringLiteral("0")}, {9, 8320, QStringLiteral("0")}, {4, 8320, QStringLiteral("0")}};

    RaidSearch search(GlobalAppInstance(), [this](const QString& text, int) { messages.push_back(text); });
    builder.input = {};
    builder.input.level = kRaidLevel5;
    builder.input.members = members;
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderUnknown = true;
    builder.input.parityOrderIndex = 4;
    // Ticks left asynchronous and right synchronous only. With one block size and the 6 orders of
    // three members this makes 12 candidates.
    builder.input.parityOrderTicks = {false, true, true, false};
    ASSERT_TRUE(builder.SetSearchMode(false));
    ASSERT_EQ(raid().fromLdm, 1);
    ASSERT_EQ(raid().candidates.size(), 12u);
    search.mode = 2;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    ASSERT_EQ(search.outcome(), RaidSearchOutcome::ResultsListed);
    // With three members another order and rotation reads the set alike:
    // the true one ties at full points.
    EXPECT_EQ(raid().results.front().percent, 100u);
    // The block size is left out of the comparison: the two volumes use different stripe sizes, so
    // no single value describes the set.
    const auto truth = std::find_if(raid().results.begin(), raid().results.end(), [](const RaidResult& r) {
        return r.memberOrder[0] == 9 && r.memberOrder[1] == 4 && r.memberOrder[2] == 6 &&
               r.parityOrder == kLeftAsynchronous;
    });
    ASSERT_NE(truth, raid().results.end());
    // Two volumes at 6 points each.
    EXPECT_EQ(truth->points, 12u);
    EXPECT_EQ(truth->percent, 100u);
    EXPECT_EQ(truth->volumeCount, 2u);
    // The list is ranked, so its last entry has the lowest percent; this shows that the search
    // does tell layouts apart and does not give all of them full marks.
    EXPECT_LT(raid().results.back().percent, 100u) << "the others score less";

    // Given: the rotation by its name, both volumes listed.
    builder.input.parityOrderUnknown = false;
    // Index 1 is left asynchronous, the rotation that the search confirmed above.
    builder.input.parityOrderIndex = 1;
    // Puts the rows into the true order, 9, 4, 6, because a given layout is read in the order
    // entered and no other is tried.
    builder.input.members = {members[1], members[2], members[0]};
    ASSERT_TRUE(builder.SetSearchMode(false));
    search.mode = 0;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::VolumesListed);
    EXPECT_EQ(raid().fromLdm, 1);
    ASSERT_EQ(raid().foundVolumes.size(), 2u);
    for (const RaidFoundVolume& v : raid().foundVolumes)
        EXPECT_TRUE(SectorTextAt(v.bootSector.data(), 3, "NTFS"));
    EXPECT_TRUE(messages.empty());

    // A fourth member the database does not list: the given search fails as
    // the candidate search would (it has nothing to try).
    const QString extra = path(QStringLiteral("extra"));
    // As large as the other members, so the size cannot be what makes the search fail.
    ASSERT_TRUE(testutil::writeFile(extra, QByteArray(8320 * 512, '\0')));
    provider->setPhysicalDisk(11, extra);
    builder.input.members.push_back({11, 8320, QStringLiteral("0")});
    ASSERT_TRUE(builder.SetSearchMode(false));
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::Failed);
    EXPECT_EQ(search.searchFailed, 1);
    // The list was never cleared during the test, so this also shows that the failure brings
    // exactly one message.
    EXPECT_EQ(messages, std::vector<QString>{RaidSearch::NoParametersMessage()});
}

// Every parameter given over an array whose first sector holds no table:
// nothing listed, no message, the virtual disk offered.
TEST_F(RaidSearchArrays, AGivenLayoutWithoutATableListsNothing)
{
    const QString flatPath = path(QStringLiteral("flat.img"));
    // All zeros, so the first sector has no 55 AA signature and no partition entries. The test
    // writes the flat image itself and therefore does not need the formatting tools.
    ASSERT_TRUE(testutil::writeFile(flatPath, QByteArray(6 * 1024 * 1024, '\0')));
    ASSERT_TRUE(stripe(0));
    input(QStringLiteral("0"), true);
    ASSERT_TRUE(builder.SetSearchMode(false));
    RaidSearch search(GlobalAppInstance(), [this](const QString& text, int) { messages.push_back(text); });
    search.mode = 0;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    EXPECT_EQ(search.outcome(), RaidSearchOutcome::NoVolume);
    // Finding no volume is an outcome of its own and not a failure: the layout was given by the
    // user, who may still want the disk.
    EXPECT_EQ(search.searchFailed, 0);
    EXPECT_EQ(raid().ConstructedRaidAvailable, 0);
    EXPECT_TRUE(raid().foundVolumes.empty());
    EXPECT_TRUE(messages.empty());

    // Create Virtual RAID Drive: the disk node alone, readable at once.
    raid().RaidSourceActive = 0;
    // Works although no volume was listed. The flag was cleared just before, so its return to 1
    // shows that creating the drive also makes the array readable.
    ASSERT_TRUE(search.OnCreateRaidDisk());
    EXPECT_EQ(raid().RaidSourceActive, 1);
    ASSERT_EQ(GlobalAppInstance().drives.list->size(), 1u);
    EXPECT_EQ(GlobalAppInstance().drives.list->head()->kind, kRaidDisk);
    // The size comes from the members alone, two data members from sector 0, and does not depend
    // on a partition table.
    EXPECT_EQ(GlobalAppInstance().drives.list->head()->disk->totalSectors, memberSectors * 2);
}
