// The drive list built from image files presented as disks through the
// image-backed provider, checked against mmls and dumpe2fs on the same images.
#include "core/drive_list_builder.h"
#include "core/global_app.h"
#include "core/tests/disk_fixtures.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>

using namespace platform;

namespace {

class DriveListBuilder : public fixtures::DiskImageTest {
protected:
    ImageBlockDeviceProvider* provider = nullptr;
    std::unique_ptr<BlockDeviceProvider> previous;

    void SetUp() override
    {
        DiskImageTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto p = std::make_unique<ImageBlockDeviceProvider>();
        provider = p.get();
        previous = installBlockDeviceProvider(std::move(p));
    }
    void TearDown() override
    {
        if (previous)
            installBlockDeviceProvider(std::move(previous));
    }

    static std::vector<const DriveListNode*> nodes(const DriveList& list)
    {
        std::vector<const DriveListNode*> out;
        list.forEach([&](const DriveListNode& n) { out.push_back(&n); });
        return out;
    }
};

TEST_F(DriveListBuilder, DisksSlotsAndExtPartitionsInOrder)
{
    provider->setPhysicalDisk(0, image("mbr.img"));
    provider->setPhysicalDisk(1, image("exfat-whole.img"), MediaType::Removable);
    provider->setPhysicalDisk(2, image("gpt.img"));
    provider->setPhysicalDisk(3, image("ext-whole.img"));

    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    EXPECT_EQ(build.fixedDiskCount, 3);
    EXPECT_EQ(build.removableDiskCount, 1);
    const auto got = nodes(*build.list);

    const auto mbr = fixtures::mmlsPartitions(image("mbr.img"));
    const auto gpt = fixtures::mmlsPartitions(image("gpt.img"));
    ASSERT_EQ(mbr.size(), 4u);
    ASSERT_EQ(gpt.size(), 4u);

    struct Row {
        std::uint16_t id;
        std::uint8_t kind;
        std::uint8_t diskId;
        std::uint64_t start;
        std::uint64_t count;
        std::uint64_t end;
        const char* fsName;
        std::uint8_t fsCode;
        std::uint8_t fsFamily;
        const char* rootPath;
        const char* label;
        const char* driveType;
    };
    const std::uint64_t ntfsEnd = mbr[3].start + mbr[3].length;
    const Row expected[] = {
        // Fixed disks, then removable ones.
        {0x80, kFixedDisk, 0, 0, 327680, 0, "", 0, 0, "", "", ""},
        {0x82, kFixedDisk, 0, 0, 262144, 0, "", 0, 0, "", "", ""},
        {0x83, kFixedDisk, 0, 0, 131072, 0, "", 0, 0, "", "", ""},
        {0x81, kRemovableDisk, 0, 0, 32768, 0, "", 0, 0, "", "", ""},
        // Volume slots in enumeration order: FAT, NTFS and exFAT volumes.
        {257, kVolume, 0x80, mbr[0].start, mbr[0].length, mbr[0].end + 1, "FAT32", 2, 2, "mbr.imgp1", "MBRFAT", "FIXED"},
        {258, kVolume, 0x80, mbr[3].start, mbr[3].length, ntfsEnd, "NTFS", 7, 4, "mbr.imgp6", "MBRNTFS", "FIXED"},
        {259, kVolume, 0x81, 0, 32768, 32768, "exFAT", 3, 3, "exfat-whole.img", "Local Disk", "REMOVABLE"},
        {260, kVolume, 0x82, gpt[1].start, gpt[1].length, gpt[1].end + 1, "NTFS", 7, 4, "gpt.imgp2", "GPTNTFS", "FIXED"},
        {261, kVolume, 0x82, gpt[2].start, gpt[2].length, gpt[2].end + 1, "exFAT", 3, 3, "gpt.imgp3", "GPTEXFAT", "FIXED"},
        // Ext partitions per disk, numbered across disks.
        {262, kExtPartition, 0x80, mbr[1].start, mbr[1].length, mbr[1].end + 1, "EXTx", 0x83, 6, "/mnt/data", "Linux Disk", "FIXED"},
        {263, kExtPartition, 0x80, mbr[2].start, mbr[2].length, mbr[2].end + 1, "EXTx", 0x83, 6, "/home2", "Linux Disk", "FIXED"},
        {264, kExtPartition, 0x82, gpt[0].start, gpt[0].length, gpt[0].end, "EXTx", 0x83, 6, "Volume 3", "Linux Disk", "FIXED"},
        {265, kExtPartition, 0x82, gpt[3].start, gpt[3].length, gpt[3].end, "EXTx", 0x83, 6, "/srv", "Linux Disk", "FIXED"},
        {266, kExtPartition, 0x83, 0, 131072, 131072, "EXTx", 0x83, 6, "Volume 5", "Linux Disk", "FIXED"},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Row& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->id, e.id);
        EXPECT_EQ(got[i]->kind, e.kind);
        if (got[i]->disk) {
            EXPECT_EQ(got[i]->disk->driveNumber, e.id);
            EXPECT_EQ(got[i]->disk->totalSectors, e.count);
            EXPECT_EQ(got[i]->disk->identity.has_value(), e.kind == kFixedDisk);
            continue;
        }
        ASSERT_TRUE(got[i]->volume.has_value());
        const VolumeRecord& v = *got[i]->volume;
        EXPECT_EQ(v.diskId, e.diskId);
        EXPECT_EQ(v.startSector, e.start);
        EXPECT_EQ(v.sectorCount, e.count);
        EXPECT_EQ(v.endSector, e.end);
        EXPECT_EQ(v.totalBytes, e.count * 512);
        EXPECT_EQ(v.fsName, QLatin1String(e.fsName));
        EXPECT_EQ(v.fsCode, e.fsCode);
        EXPECT_EQ(v.fsFamily, e.fsFamily);
        EXPECT_EQ(v.rootPath, QLatin1String(e.rootPath));
        EXPECT_EQ(v.label, QLatin1String(e.label));
        EXPECT_EQ(v.driveTypeText, QLatin1String(e.driveType));
        if (e.kind == kVolume) {
            EXPECT_EQ(v.letterIndex, i - 4);
        }
    }

    // Sizes as the disk pages show them, and the volumes each disk holds.
    EXPECT_EQ(got[0]->disk->sizeText, QStringLiteral("160.00 MB"));
    EXPECT_EQ(got[0]->disk->volumeLetters, QStringLiteral("Drive: mbr.imgp1 mbr.imgp6 "));
    EXPECT_EQ(got[3]->disk->volumeLetters, QStringLiteral("Drive: exfat-whole.img "));
    EXPECT_EQ(got[4]->volume->sizeText, QStringLiteral("48.00 MB"));

    // Free space of ext partitions, in sectors, as dumpe2fs reports it.
    for (std::size_t i = 9; i < got.size(); ++i) {
        const VolumeRecord& v = *got[i]->volume;
        const QString disk = v.diskId == 0x80 ? image("mbr.img") : v.diskId == 0x82 ? image("gpt.img")
                                                                                    : image("ext-whole.img");
        const fixtures::ExtSummary ext = fixtures::dumpe2fs(disk, v.startSector);
        ASSERT_GT(ext.blockSize, 0u);
        EXPECT_EQ(v.freeSpace, ext.freeBlocks * (ext.blockSize / 512)) << i;
    }

    // Slots lead to the volumes' own files where they have one.
    EXPECT_EQ(provider->volumeSlotPath(2), image("exfat-whole.img"));
    EXPECT_TRUE(provider->volumeSlotPath(0).isEmpty());   // read through its disk
    EXPECT_TRUE(provider->volumeSlotPath(5).isEmpty());
}

TEST_F(DriveListBuilder, DisksFrom24OnGetNoNodeButTheirVolumesDo)
{
    provider->setPhysicalDisk(24, image("mbr.img"));
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    const auto got = nodes(*build.list);
    ASSERT_EQ(got.size(), 2u);   // two slot volumes, no disk node, no ext walk
    EXPECT_EQ(got[0]->kind, kVolume);
    EXPECT_EQ(got[0]->volume->diskId, 0x80 + 24);
    EXPECT_EQ(got[0]->volume->fsCode, 2);
}

TEST_F(DriveListBuilder, FatVolumeClassifiedBySectorsPerFat)
{
    provider->setPhysicalDisk(0, image("fat16-whole.img"), MediaType::Removable);
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    const auto got = nodes(*build.list);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]->volume->fsName, QStringLiteral("FAT"));
    EXPECT_EQ(got[1]->volume->fsCode, 1);   // 16 MiB FAT16: more than 12 sectors per FAT
    EXPECT_EQ(got[1]->volume->fsFamily, 2);
    EXPECT_EQ(got[1]->volume->sizeText, QStringLiteral("16.00 MB"));
}

TEST_F(DriveListBuilder, InstallSwapsTheWholeListAndKeepsTheOldOneForItsHolder)
{
    provider->setPhysicalDisk(0, image("gpt.img"));
    DriveListState drives;
    InstallDriveList(drives, CCreateDiskDriveList().CreateDriveList());
    ASSERT_EQ(drives.list->size(), 5u);
    DriveListNode* chosen = drives.list->findById(257);
    ASSERT_NE(chosen, nullptr);
    drives.setCurrentDrive(drives.list, chosen);

    provider->setPhysicalDisk(1, image("mbr.img"));
    InstallDriveList(drives, CCreateDiskDriveList().CreateDriveList());
    EXPECT_EQ(drives.FixedDiskCount, 2);
    EXPECT_EQ(drives.head()->id, 0x80);
    EXPECT_NE(drives.currentDriveList, drives.list);
    // The chosen node still belongs to the list it was chosen from.
    EXPECT_EQ(drives.CurrentDrive->volume->fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(drives.currentDriveList->size(), 5u);
}

// A provider that reports chosen volumes, as the Linux one would for mounted,
// unreadable, unformatted and device-mapper volumes.
class ScriptedProvider final : public CachingProviderBase {
public:
    QString diskPath;
    std::vector<VolumeInfo> scripted;
    bool denied = false;

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error) override
    {
        return openPath(number == 0 ? diskPath : QString(), error);
    }
    std::vector<PhysicalDiskInfo> physicalDisks() override
    {
        PhysicalDiskInfo d;
        d.number = 0;
        d.devicePath = diskPath;
        d.name = QStringLiteral("sda");
        d.media = MediaType::Fixed;
        d.sizeBytes = 2048 * 512;
        d.accessDenied = denied;
        return {d};
    }
    std::vector<VolumeInfo> volumes() override { return scripted; }
};

TEST(DriveListBuilderMapping, LinuxVolumesBecomeSlots)
{
    QTemporaryDir tmp;
    auto p = std::make_unique<ScriptedProvider>();
    ScriptedProvider* provider = p.get();
    provider->diskPath = tmp.filePath(QStringLiteral("sda"));
    testutil::writeFile(provider->diskPath, QByteArray(2048 * 512, '\0'));
    const QString dmPath = tmp.filePath(QStringLiteral("dm-0"));
    testutil::writeFile(dmPath, QByteArray(4096, '\0'));

    auto volume = [](const char* name, int disk, std::uint64_t start, std::uint64_t count, bool probed,
                     const char* type) {
        VolumeInfo v;
        v.name = QLatin1String(name);
        v.diskNumber = disk;
        v.startSector = start;
        v.sectorCount = count;
        v.probed = probed;
        v.fsType = QLatin1String(type);
        return v;
    };
    VolumeInfo mounted = volume("sda1", 0, 100, 500, true, "vfat");
    mounted.fsVersion = QStringLiteral("FAT32");
    mounted.mountPoint = QStringLiteral("/media/user/STICK");
    mounted.totalBytes = 4096000;
    mounted.freeBytes = 1024;
    VolumeInfo dm = volume("dm-0", -1, 0, 8, true, "ntfs");
    dm.devicePath = dmPath;
    dm.slaveCount = 2;
    dm.label = QStringLiteral("A label longer than the thirty-two units field");
    provider->scripted = {mounted, volume("sda2", 0, 600, 100, true, "ext4"), volume("sda3", 0, 700, 100, true, ""),
                          volume("sda4", 0, 800, 100, false, ""), dm, volume("sda5", 0, 900, 100, true, "swap")};
    for (int i = 0; i < 30; ++i)
        provider->scripted.push_back(volume("sdx", 0, 1000 + static_cast<std::uint64_t>(i), 1, true, "exfat"));
    auto previous = installBlockDeviceProvider(std::move(p));

    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    std::vector<const DriveListNode*> got;
    build.list->forEach([&](const DriveListNode& n) { got.push_back(&n); });
    ASSERT_EQ(got.size(), 1u + 26u);   // the disk, then 26 slots; ext, swap and the rest are left out

    const VolumeRecord& v0 = *got[1]->volume;   // mounted: named and sized by its mount
    EXPECT_EQ(got[1]->kind, kVolume);
    EXPECT_EQ(v0.rootPath, QStringLiteral("/media/user/STICK"));
    EXPECT_EQ(v0.label, QStringLiteral("Local Disk"));
    EXPECT_EQ(v0.totalBytes, 4096000u);
    EXPECT_EQ(v0.freeSpace, 1024u);
    EXPECT_EQ(v0.sectorCount, 8000u);
    EXPECT_EQ(v0.startSector, 100u);
    EXPECT_EQ(v0.endSector, 600u);
    EXPECT_EQ(v0.diskId, 0x80);
    EXPECT_EQ(v0.fsCode, kFsFat32);

    const VolumeRecord& v1 = *got[2]->volume;   // no file system
    EXPECT_EQ(got[2]->kind, kRawVolume);
    EXPECT_EQ(v1.fsName, QStringLiteral("RAW"));
    EXPECT_EQ(v1.fsCode, kFsRaw);
    EXPECT_EQ(v1.fsFamily, kFamilyUndecided);
    EXPECT_EQ(v1.rootPath, QStringLiteral("sda3"));

    const VolumeRecord& v2 = *got[3]->volume;   // could not be probed: the boot-sector guess
    EXPECT_EQ(v2.fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(v2.letterIndex, 2);

    const VolumeRecord& v3 = *got[4]->volume;   // on no single disk: read through its own slot
    EXPECT_EQ(v3.fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(v3.diskId, 3);
    EXPECT_EQ(v3.spansDisks, 1);
    EXPECT_EQ(v3.startSector, 0u);
    EXPECT_EQ(v3.endSector, 8u);
    EXPECT_EQ(v3.label.size(), 32);
    EXPECT_EQ(provider->volumeSlotPath(3), dmPath);

    EXPECT_EQ(got[26]->volume->letterIndex, 25);
    EXPECT_EQ(got[0]->disk->volumeLetters.size(), 104);
    installBlockDeviceProvider(std::move(previous));
}

// Volumes of an attached disk image are named by their label or, without
// one, by the image file; a disk the process may not read is counted.
TEST(DriveListBuilderMapping, ImageVolumesNamedByBackingFileAndUnreadableDisksCounted)
{
    QTemporaryDir tmp;
    auto p = std::make_unique<ScriptedProvider>();
    ScriptedProvider* provider = p.get();
    provider->diskPath = tmp.filePath(QStringLiteral("loop0"));
    testutil::writeFile(provider->diskPath, QByteArray(2048 * 512, '\0'));
    auto volume = [](const char* name, std::uint64_t start, const char* label, const char* backing) {
        VolumeInfo v;
        v.name = QLatin1String(name);
        v.diskNumber = 0;
        v.startSector = start;
        v.sectorCount = 100;
        v.probed = true;
        v.fsType = QStringLiteral("exfat");
        v.label = QLatin1String(label);
        v.backingFile = QLatin1String(backing);
        return v;
    };
    provider->scripted = {volume("loop0p1", 10, "", "/home/u/My Stick.img"),
                          volume("loop0p2", 200, "HOLIDAY", "/home/u/My Stick.img"),
                          volume("loop0p3", 400, "", "/home/u/gone.img (deleted)"),
                          volume("sdb1", 600, "", "")};
    auto previous = installBlockDeviceProvider(std::move(p));

    for (bool denied : {false, true}) {
        provider->denied = denied;
        const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        std::vector<QString> labels;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.volume)
                labels.push_back(n.volume->label);
        });
        EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("My Stick.img"), QStringLiteral("HOLIDAY"),
                                                QStringLiteral("gone.img"), QStringLiteral("Local Disk")}));
        EXPECT_EQ(build.unreadableDiskCount, denied ? 1 : 0);
        DriveListState drives;
        InstallDriveList(drives, build);
        EXPECT_EQ(drives.UnreadableDiskCount, denied ? 1 : 0);
    }
    installBlockDeviceProvider(std::move(previous));
}

} // namespace
