// The drive list built from image files presented as disks through the
// image-backed provider, checked against mmls and dumpe2fs on the same images.
#include "core/drive_list_builder.h"
#include "core/device_reader.h"
#include "core/global_app.h"
#include "core/mac_volumes.h"
#include "core/tests/disk_fixtures.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <mutex>

#include <cstring>
#include <functional>

using namespace platform;

namespace {

// Gives each test an image-backed provider in place of the process-wide one. The installed object
// is owned by the platform layer; provider is a plain pointer to it for setting up disks, valid
// until TearDown installs previous again.
class DriveListBuilder : public fixtures::DiskImageTest {
protected:
    ImageBlockDeviceProvider* provider = nullptr;
    std::unique_ptr<BlockDeviceProvider> previous;

    void SetUp() override
    {
        DiskImageTest::SetUp();
        // A skip or failed assertion in the base SetUp returns from that function alone, so its
        // outcome has to be asked for here before a provider is installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto p = std::make_unique<ImageBlockDeviceProvider>();
        // The pointer must be taken before the move, which leaves p empty.
        provider = p.get();
        previous = installBlockDeviceProvider(std::move(p));
    }
    void TearDown() override
    {
        // previous is null when SetUp stopped early, and then there is nothing to put back.
        if (previous)
            installBlockDeviceProvider(std::move(previous));
    }

    // Flattens the list in its own order. The pointers refer to nodes owned by the list, so the
    // DriveListBuild must outlive the returned vector.
    static std::vector<const DriveListNode*> nodes(const DriveList& list)
    {
        std::vector<const DriveListNode*> out;
        list.forEach([&](const DriveListNode& n) { out.push_back(&n); });
        return out;
    }
};

TEST_F(DriveListBuilder, DisksSlotsAndExtPartitionsInOrder)
{
    // Disk 1 is the removable one, placed between fixed disks, so that the order of the list can
    // be told from the order of the disk numbers.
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
    // The rows below index up to element 3 of both lists, so their sizes must be settled first.
    ASSERT_EQ(mbr.size(), 4u);
    ASSERT_EQ(gpt.size(), 4u);

    // One expected node. Disk rows use id, kind and count, and the remaining columns are compared
    // for volumes; for a disk, id is also its drive number.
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
    // The first sector after the partition, the same figure as an mmls end + 1.
    const std::uint64_t ntfsEnd = mbr[3].start + mbr[3].length;
    // Ids of disks are 0x80 plus the disk number, and volumes count on from 257 through slots and
    // ext partitions alike. endSector is the sector after the last one in these rows, except for
    // ext partitions on the GPT disk, where it is the last sector itself: gpt[0].end and
    // gpt[3].end stand without + 1.
    const Row expected[] = {
        // Fixed disks, then removable ones.
        {0x80, kFixedDisk, 0, 0, 327680, 0, "", 0, 0, "", "", ""},
        {0x82, kFixedDisk, 0, 0, 262144, 0, "", 0, 0, "", "", ""},
        {0x83, kFixedDisk, 0, 0, 131072, 0, "", 0, 0, "", "", ""},
        {0x81, kRemovableDisk, 0, 0, 32768, 0, "", 0, 0, "", "", ""},
        // Volume slots in enumeration order: FAT, NTFS and exFAT volumes.
        {257, kVolume, 0x80, mbr[0].start, mbr[0].length, mbr[0].end + 1, "FAT32", 2, 2, "mbr.imgp1", "MBRFAT", "FIXED"},
        {258, kVolume, 0x80, mbr[3].start, mbr[3].length, ntfsEnd, "NTFS", 7, 4, "mbr.imgp6", "MBRNTFS", "FIXED"},
        {259, kVolume, 0x81, 0, 32768, 32768, "exFAT", 3, 3, "exfat-whole.img", "exFAT exfat-whole.img", "REMOVABLE"},
        {260, kVolume, 0x82, gpt[1].start, gpt[1].length, gpt[1].end + 1, "NTFS", 7, 4, "gpt.imgp2", "GPTNTFS", "FIXED"},
        {261, kVolume, 0x82, gpt[2].start, gpt[2].length, gpt[2].end + 1, "exFAT", 3, 3, "gpt.imgp3", "GPTEXFAT", "FIXED"},
        // Ext partitions per disk, numbered across disks: shown at the path
        // the superblock remembers, else at their device; named by their
        // label, else by their file system and their disk.
        {262, kExtPartition, 0x80, mbr[1].start, mbr[1].length, mbr[1].end + 1, "EXTx", 0x83, 6, "/mnt/data", "ext4 mbr.img", "FIXED"},
        {263, kExtPartition, 0x80, mbr[2].start, mbr[2].length, mbr[2].end + 1, "EXTx", 0x83, 6, "/home2", "ext4 mbr.img", "FIXED"},
        {264, kExtPartition, 0x82, gpt[0].start, gpt[0].length, gpt[0].end, "EXTx", 0x83, 6, "gpt.imgp1", "ext4 gpt.img", "FIXED"},
        {265, kExtPartition, 0x82, gpt[3].start, gpt[3].length, gpt[3].end, "EXTx", 0x83, 6, "/srv", "ext4 gpt.img", "FIXED"},
        {266, kExtPartition, 0x83, 0, 131072, 131072, "EXTx", 0x83, 6, "ext-whole.img", "ext4 ext-whole.img", "FIXED"},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Row& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->id, e.id);
        EXPECT_EQ(got[i]->kind, e.kind);
        // A node holds either a disk or a volume; a disk is finished here, and the checks below
        // may then rely on the volume.
        if (got[i]->disk) {
            EXPECT_EQ(got[i]->disk->driveNumber, e.id);
            EXPECT_EQ(got[i]->disk->totalSectors, e.count);
            // An identity is expected on the fixed disks and must be absent on the removable one.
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
            // Four disk nodes come first, so the slot volumes at positions 4 to 8 carry the letter
            // indexes 0 to 4.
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
        // A size of 0 means that dumpe2fs gave no usable output; it would turn the expected free
        // space into 0.
        ASSERT_GT(ext.blockSize, 0u);
        // The record counts sectors and dumpe2fs counts blocks: with blocks of 4096 bytes, each
        // free block is 8 sectors.
        EXPECT_EQ(v.freeSpace, ext.freeBlocks * (ext.blockSize / 512)) << i;
    }

    // Slots lead to the volumes' own files where they have one.
    EXPECT_EQ(provider->volumeSlotPath(2), image("exfat-whole.img"));
    EXPECT_TRUE(provider->volumeSlotPath(0).isEmpty());   // read through its disk
    EXPECT_TRUE(provider->volumeSlotPath(5).isEmpty());
}

TEST_F(DriveListBuilder, DisksFrom24OnGetNoNodeButTheirVolumesDo)
{
    // The highest disk number with a node is thus 23. The volumes of disk 24 still name it, as
    // 0x80 + 24 = 0x98, but its two ext partitions are missing because the ext step does not visit
    // it.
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
    // The list holds the disk and its single volume, so the volume is at position 1 here and in
    // the tests below that use one unpartitioned image.
    provider->setPhysicalDisk(0, image("fat16-whole.img"), MediaType::Removable);
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    const auto got = nodes(*build.list);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]->volume->fsName, QStringLiteral("FAT"));
    EXPECT_EQ(got[1]->volume->fsCode, 1);   // 16 MiB FAT16: more than 12 sectors per FAT
    EXPECT_EQ(got[1]->volume->fsFamily, 2);
    EXPECT_EQ(got[1]->volume->sizeText, QStringLiteral("16.00 MB"));
}

// A FAT12 card is listed as FAT12 whatever the length of its FAT (mkfs.fat
// pads it, and the reserved sectors, to the cluster size), and its free
// space is its FAT12 entries that are 0, as mdir counts them.
TEST_F(DriveListBuilder, FatTypeFollowsTheClusterCount)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdir");
    struct Case {
        int spc;
        int kib;
        int fsCode;
    };
    // The last two cards have the same size but not the same type: 65536 KiB are 131072 sectors,
    // which make at most 2048 clusters of 64 sectors but nearly 8192 of 16. FAT12 ends below 4085
    // clusters.
    const Case cases[] = {{1, 2048, kFsFat12}, {16, 8192, kFsFat12}, {32, 32768, kFsFat12}, {64, 65536, kFsFat12},
                          {16, 65536, kFsFat16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spc << " sectors per cluster, " << c.kib << " KiB");
        QTemporaryDir tmp;
        const QString card = tmp.filePath(QStringLiteral("card.img"));
        const QString fat = c.fsCode == kFsFat12 ? QStringLiteral("12") : QStringLiteral("16");
        ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), fat, QStringLiteral("-s"),
                                                             QString::number(c.spc), QStringLiteral("-C"), card,
                                                             QString::number(c.kib)}),
                  0);
        const QString file = tmp.filePath(QStringLiteral("file.bin"));
        // Three full clusters and 7 bytes more occupy four clusters, so the expected free space
        // differs from that of an empty card and the partly used last cluster has to count as
        // used.
        ASSERT_TRUE(testutil::writeFile(file, QByteArray(3 * c.spc * 512 + 7, 'x')));
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), card, file, QStringLiteral("::/FILE.BIN")}), 0);
        QByteArray dir;
        ASSERT_EQ(testutil::run(QStringLiteral("mdir"), {QStringLiteral("-i"), card, QStringLiteral("::")}, &dir), 0);
        std::uint64_t mdirFree = 0;
        // mdir groups the digits with blanks, so "2 064 384 bytes free" must lose them before it
        // is converted. If no line matches, mdirFree stays 0 and the last check of the pass fails.
        for (QByteArray line : dir.split('\n'))
            if (line.contains("bytes free"))
                mdirFree = line.left(line.indexOf("bytes")).replace(' ', "").toULongLong();

        // Every pass uses disk 0 again, so its card must replace the one before; the size check
        // below would notice a leftover.
        provider->setPhysicalDisk(0, card, MediaType::Removable);
        const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        const auto got = nodes(*build.list);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1]->volume->fsName, QStringLiteral("FAT"));
        EXPECT_EQ(got[1]->volume->fsCode, c.fsCode);
        EXPECT_EQ(got[1]->volume->freeSpace, mdirFree);
        EXPECT_GT(mdirFree, 0u);
    }
}

// Unmounted FAT, exFAT and NTFS volumes show the free space their file
// systems record: FAT32's FSInfo count and FAT16's free entries as mdir
// counts them, exFAT's allocation bitmap as dump.exfat counts it, NTFS's
// $Bitmap as The Sleuth Kit reads it (icat of record 6, its clear bits over
// fsstat's cluster range).
TEST_F(DriveListBuilder, UnmountedVolumesShowTheFreeSpaceTheirFileSystemsRecord)
{
    QDR_REQUIRE_TOOL("mdir");
    QDR_REQUIRE_TOOL("dump.exfat");
    QDR_REQUIRE_TOOL("icat");
    QDR_REQUIRE_TOOL("fsstat");
    provider->setPhysicalDisk(0, image("mbr.img"));
    provider->setPhysicalDisk(1, image("fat16-whole.img"), MediaType::Removable);
    provider->setPhysicalDisk(2, image("exfat-whole.img"), MediaType::Removable);
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    const auto mbr = fixtures::mmlsPartitions(image("mbr.img"));
    ASSERT_FALSE(mbr.empty());
    // Returns the free bytes mdir prints for an image, or for a volume within one when the target
    // carries an offset. Without such a line it returns 0, which would not match a volume with
    // free space.
    const auto mdirFree = [](const QString& target) {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mdir"), {QStringLiteral("-i"), target, QStringLiteral("::")}, &out), 0);
        for (QByteArray line : out.split('\n'))
            if (line.contains("bytes free"))
                return line.left(line.indexOf("bytes")).replace(' ', "").toULongLong();
        return 0ull;
    };
    // Counts the free bytes of the NTFS volume at sector start independently of the builder:
    // fsstat tells the cluster size and range, and icat delivers the bitmap itself.
    const auto ntfsFree = [](const QString& disk, std::uint64_t start) -> std::uint64_t {
        QByteArray stat;
        EXPECT_EQ(testutil::run(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(start), disk}, &stat), 0);
        std::uint64_t clusters = 0, clusterBytes = 0;
        for (const QByteArray& line : stat.split('\n')) {
            // The range is printed with its last cluster included, so "0 - 999" means 1000
            // clusters; hence the + 1.
            if (line.startsWith("Cluster Size:"))
                clusterBytes = line.mid(13).trimmed().toULongLong();
            else if (line.startsWith("Total Cluster Range:"))
                clusters = line.mid(line.lastIndexOf('-') + 1).trimmed().toULongLong() + 1;
        }
        QByteArray bitmap;
        EXPECT_EQ(testutil::run(QStringLiteral("icat"), {QStringLiteral("-o"), QString::number(start), disk,
                                                         QStringLiteral("6")},
                                &bitmap),
                  0);
        // The bitmap may be longer than the volume needs, as its size is rounded up. The loop
        // below therefore stops at the cluster count, and the spare bits at the end are not taken
        // for clusters.
        EXPECT_GE(static_cast<std::uint64_t>(bitmap.size()) * 8, clusters);
        std::uint64_t free = 0;
        // Bits run from the lowest up within each byte, and a set bit is a cluster in use: cluster
        // 10 is bit 2 of byte 1 and adds 1 when that bit is clear.
        for (std::uint64_t c = 0; c < clusters && c / 8 < static_cast<std::uint64_t>(bitmap.size()); ++c)
            free += (static_cast<std::uint8_t>(bitmap[static_cast<qsizetype>(c / 8)]) >> (c % 8)) & 1u ? 0 : 1;
        return free * clusterBytes;
    };
    QByteArray dump;
    ASSERT_EQ(testutil::run(QStringLiteral("dump.exfat"), {image("exfat-whole.img")}, &dump), 0);
    std::uint64_t exfatFree = 0, clusterBytes = 0;
    for (const QByteArray& line : dump.split('\n')) {
        if (line.startsWith("Free Clusters:"))
            exfatFree = line.mid(14).trimmed().toULongLong();
        else if (line.startsWith("Cluster size:"))
            clusterBytes = line.mid(13).trimmed().toULongLong();
    }
    // dump.exfat counts in clusters while the record holds bytes, so the figure is converted once
    // before the comparison.
    exfatFree *= clusterBytes;
    ASSERT_GT(exfatFree, 0u);

    std::vector<const VolumeRecord*> volumes;
    // Ext partitions have a kind of their own and drop out here, which leaves the two slot volumes
    // of mbr.img and one for each of the other disks, in disk order.
    build.list->forEach([&](const DriveListNode& n) {
        if (n.kind == kVolume)
            volumes.push_back(&*n.volume);
    });
    ASSERT_EQ(volumes.size(), 4u);   // FAT32, NTFS, FAT16, exFAT
    EXPECT_EQ(volumes[0]->fsCode, kFsFat32);
    // mtools takes "@@" and a byte offset after the image name, so the start sector is multiplied
    // by 512.
    EXPECT_EQ(volumes[0]->freeSpace, mdirFree(image("mbr.img") + QStringLiteral("@@") + QString::number(mbr[0].start * 512)));
    EXPECT_EQ(volumes[1]->fsFamily, kFamilyNtfs);
    EXPECT_EQ(volumes[1]->freeSpace, ntfsFree(image("mbr.img"), mbr[3].start));
    // The bounds keep a figure of nothing free or everything free from passing by agreement alone:
    // a formatted NTFS volume holds its own metadata.
    EXPECT_GT(volumes[1]->freeSpace, 0u);
    EXPECT_LT(volumes[1]->freeSpace, volumes[1]->totalBytes);
    EXPECT_EQ(volumes[2]->fsCode, kFsFat16);
    EXPECT_EQ(volumes[2]->freeSpace, mdirFree(image("fat16-whole.img")));
    EXPECT_EQ(volumes[3]->fsFamily, kFamilyExFat);
    EXPECT_EQ(volumes[3]->freeSpace, exfatFree);
    for (const VolumeRecord* v : volumes)
        EXPECT_TRUE(v->freeSpaceKnown) << v->label.toStdString();
}

// exFAT volumes in use: the free space is the clusters the allocation bitmap
// marks free, to the cluster (the boot sector's percentage in use is off by
// up to a percent of the volume), and a full volume has 0 bytes free, which
// is a figure, not an unknown. The figure the location page reads again is
// the same as the list build's.
TEST_F(DriveListBuilder, ExFatFreeSpaceIsCountedInItsAllocationBitmap)
{
    QDR_REQUIRE_TOOL("dump.exfat");
    QTemporaryDir made;
    QByteArray output;
    // This script reports through its exit code whether it had to skip, so the code is asked about
    // before it is treated as a failure.
    const int rc = testutil::runFixtureScript(QStringLiteral(QDR_EXFAT_FREE_FIXTURE_SCRIPT), made.path(), {}, &output);
    if (testutil::fixtureSkipped(rc))
        GTEST_SKIP() << output.constData();
    ASSERT_EQ(rc, 0) << output.constData();
    // Returns the free bytes and the number of clusters; the second is needed below to judge the
    // share in use.
    const auto dumpFree = [](const QString& path) {
        QByteArray dump;
        EXPECT_EQ(testutil::run(QStringLiteral("dump.exfat"), {path}, &dump), 0);
        std::uint64_t free = 0, clusterBytes = 0, clusters = 0;
        for (const QByteArray& line : dump.split('\n')) {
            if (line.startsWith("Free Clusters:"))
                free = line.mid(14).trimmed().toULongLong();
            else if (line.startsWith("Cluster size:"))
                clusterBytes = line.mid(13).trimmed().toULongLong();
            else if (line.startsWith("Cluster Count:"))
                clusters = line.mid(14).trimmed().toULongLong();
        }
        EXPECT_GT(clusterBytes, 0u);
        // Here free is still a cluster count, and the product is in bytes like the record's
        // freeSpace.
        return std::pair{free * clusterBytes, clusters};
    };
    const struct {
        const char* file;
        bool full;
    } cases[] = {{"used.img", false}, {"full.img", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = made.filePath(QLatin1String(c.file));
        const auto [expected, clusters] = dumpFree(path);
        // For the full image dump.exfat itself must say 0, otherwise the case would not test a
        // full volume.
        if (c.full) {
            EXPECT_EQ(expected, 0u);
        } else {
            // Not a whole percentage of the heap: the used share in whole
            // percent cannot give it.
            ASSERT_GT(clusters, 0u);
            // The remainder is 0 exactly when the used share is a whole percentage. With 1000
            // clusters, 250 used give 25000 % 1000 = 0, but 251 give 25100 % 1000 = 100. The
            // division by 4096 turns free bytes into clusters and holds for images with clusters
            // of that size.
            EXPECT_NE((clusters - expected / 4096) * 100 % clusters, 0u);
        }
        provider->setPhysicalDisk(0, path, MediaType::Removable);
        const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        // The pointer refers into build.list, so it may be used until the end of this pass and no
        // longer.
        const DriveListNode* volume = nullptr;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.kind == kVolume)
                volume = &n;
        });
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->volume->fsFamily, kFamilyExFat);
        // For the full volume this flag is what tells 0 bytes free from a figure that could not be
        // had.
        EXPECT_TRUE(volume->volume->freeSpaceKnown);
        EXPECT_EQ(volume->volume->freeSpace, expected);

        DeviceReader reader;
        // Reads the figure again from the disk, so disk 0 must still be set; it is removed after
        // these checks.
        const RecordedFree again = RecordedFreeSpace(*volume, reader);
        EXPECT_EQ(again.outcome, RecordedFree::Outcome::Figure);
        EXPECT_EQ(again.bytes, expected);
        provider->removePhysicalDisk(0);
    }
}

// The exFAT figure comes from values of the volume itself: a boot sector or
// root folder that does not hold together gives no figure, a bitmap over the
// limit or a failed read leaves the figure unread, and nothing is read
// outside the volume's FAT and cluster heap.
TEST(RecordedExFatFree, BootSectorsAndRootFoldersThatDoNotHoldTogether)
{
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("dump.exfat");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exfat.img"));
    ASSERT_TRUE(testutil::writeFile(path, {}));
    // mkfs.exfat formats the file at the size it finds, so the empty file is extended to 8 MiB,
    // that is 8388608 bytes, beforehand.
    ASSERT_TRUE(QFile::resize(path, 8 << 20));
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {path}), 0);
    QByteArray dump;
    ASSERT_EQ(testutil::run(QStringLiteral("dump.exfat"), {path}, &dump), 0);
    std::uint64_t freeClusters = 0, clusterBytes = 0;
    for (const QByteArray& line : dump.split('\n')) {
        if (line.startsWith("Free Clusters:"))
            freeClusters = line.mid(14).trimmed().toULongLong();
        else if (line.startsWith("Cluster size:"))
            clusterBytes = line.mid(13).trimmed().toULongLong();
    }
    // The volume as formatted. The cases alter copies of it, so no change carries over from one to
    // the next.
    const QByteArray made = testutil::readFile(path);
    ASSERT_EQ(made.size(), 8 << 20);
    // Reads a little-endian 32-bit value. The bytes go through uint8_t first, because a char above
    // 0x7F may be negative and would fill the upper bits with ones.
    const auto le32 = [](const QByteArray& b, int at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    };
    // The counterpart of le32: writes the lowest byte first, into the copy a case is given.
    const auto put32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The boot sector stores the sectors per cluster as a power of two: a 3 in byte 109 means 8
    // sectors.
    const int unitsPerCluster = 1 << std::uint8_t(made[109]);
    // Offset 88 holds the sector where the cluster heap starts and offset 96 the root folder's
    // first cluster. Clusters are numbered from 2: with the heap at sector 4096, 8 sectors per
    // cluster and the root in cluster 4, the root is at sector 4096 + 2 * 8 = 4112. The last
    // factor makes it a byte position.
    const int rootAt = static_cast<int>((le32(made, 88) + (le32(made, 96) - 2) * unitsPerCluster) * 512);
    int bitmapEntry = -1;
    // Looks through the 16 entries of 32 bytes in the root folder's first sector for type 0x81,
    // the allocation bitmap, and stops at the first one.
    for (int at = rootAt; at < rootAt + 512 && bitmapEntry < 0; at += 32)
        if (std::uint8_t(made[at]) == 0x81)
            bitmapEntry = at;
    ASSERT_GE(bitmapEntry, 0) << "mkfs.exfat puts the bitmap's entry in the root folder";
    // The entry keeps the bitmap's first cluster at offset 20 and its length at offset 24. This is
    // the sector number that the case with the unreadable bitmap lets fail.
    const std::uint64_t bitmapStart =
        (le32(made, 88) + (le32(made, 20 + bitmapEntry) - 2) * static_cast<std::uint64_t>(unitsPerCluster));

    VolumeRecord r;
    // The record names just the file system. The layout has to come from the boot sector, which is
    // what the cases damage.
    r.fsFamily = kFamilyExFat;
    r.fsCode = kFsExFat;
    // One way to spoil the volume and the outcome it must lead to. limit is the greatest bitmap
    // size in bytes that may be read, and failingSector is a sector whose reading fails; its
    // default of UINT64_MAX lies in no request, so nothing fails unless a case asks for it.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        RecordedFree::Outcome outcome;
        std::uint64_t limit = std::uint64_t{4} << 20;
        std::uint64_t failingSector = UINT64_MAX;
    };
    // Bytes 108 and 109 are powers of two: 8 gives sectors of 256 bytes, and 20 gives 2^20
    // sectors, far more than 32 MiB. A limit of 16 bytes covers 128 clusters. Damaged structures
    // must come back as Unrecorded, while the limit and failed reads must come back as Unread, so
    // the two kinds of outcome must not be merged.
    const Case cases[] = {
        {"as made", [](QByteArray&) {}, RecordedFree::Outcome::Figure},
        {"more clusters than the FAT holds", [&](QByteArray& b) { put32(b, 92, 0x7FFFFFFFu); },
         RecordedFree::Outcome::Unrecorded},
        {"a root folder outside the heap", [&](QByteArray& b) { put32(b, 96, 0xFFFFFFF0u); },
         RecordedFree::Outcome::Unrecorded},
        {"a sector size of 256 bytes", [](QByteArray& b) { b[108] = 8; }, RecordedFree::Outcome::Unrecorded},
        {"a cluster size over 32 MiB", [](QByteArray& b) { b[109] = 20; }, RecordedFree::Outcome::Unrecorded},
        {"no bitmap entry", [&](QByteArray& b) { b[bitmapEntry] = 0; }, RecordedFree::Outcome::Unrecorded},
        {"a bitmap outside the heap", [&](QByteArray& b) { put32(b, 20 + bitmapEntry, 0xFFFFFF00u); },
         RecordedFree::Outcome::Unrecorded},
        {"a bitmap shorter than the heap", [&](QByteArray& b) { put32(b, 24 + bitmapEntry, 1); },
         RecordedFree::Outcome::Unrecorded},
        {"a bitmap over the limit", [](QByteArray&) {}, RecordedFree::Outcome::Unread, 16},
        {"the bitmap unreadable", [](QByteArray&) {}, RecordedFree::Outcome::Unread, std::uint64_t{4} << 20,
         bitmapStart},
        {"the boot sector unreadable", [](QByteArray&) {}, RecordedFree::Outcome::Unread, std::uint64_t{4} << 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = made;
        c.change(bytes);
        // Stands in for the disk. The sector is relative to the start of the volume, while n is a
        // length in bytes.
        const SectorReader read = [&](std::uint64_t sector, void* buffer, std::uint32_t n) {
            // A request past the end fails the test itself, so a damaged value that is followed
            // too far shows up even if the outcome is right.
            if (sector * 512 + n > static_cast<std::uint64_t>(bytes.size())) {
                ADD_FAILURE() << "read outside the volume at sector " << sector;
                return false;
            }
            // A request fails when the bad sector lies anywhere within it: 4096 bytes from sector
            // 8 cover the sectors 8 to 15.
            if (c.failingSector >= sector && c.failingSector < sector + n / 512)
                return false;
            std::memcpy(buffer, bytes.constData() + sector * 512, n);
            return true;
        };
        const RecordedFree got = RecordedFreeBytes(r, read, c.limit);
        EXPECT_EQ(static_cast<int>(got.outcome), static_cast<int>(c.outcome));
        if (c.outcome == RecordedFree::Outcome::Figure) {
            // bytes is compared for a figure alone; the other outcomes have none to check.
            EXPECT_EQ(got.bytes, freeClusters * clusterBytes);
            EXPECT_GT(got.bytes, 0u);
        }
    }
}

// What the buttons need from a disk (its tables, each volume's boot sector,
// FSInfo, superblocks, free-space counts) comes in few, large requests, not
// one small request per sector: a failing disk may take seconds over each.
TEST_F(DriveListBuilder, EachDiskIsReadInFewLargeRequests)
{
    provider->setPhysicalDisk(0, image("mbr.img"));
    test_support::installFailingSource();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> requests;
    std::mutex mutex;
    // Records the offset and length of the reads made during the build. The lock guards the vector
    // should requests come from more than one thread.
    test_support::failingReads().onReadRange = [&](std::uint64_t offset, std::uint64_t bytes) {
        std::lock_guard lock(mutex);
        requests.emplace_back(offset, bytes);
    };
    const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
    // The hook refers to local variables, so it has to go before they do. It also ends the
    // recording before anything else is read.
    test_support::failingReads() = {};
    // Counts volumes of every kind, ext partitions included, because each needs its own reads.
    // Four volumes would allow 2 * 4 + 2 = 10 requests.
    std::size_t volumes = 0;
    build.list->forEach([&](const DriveListNode& n) { volumes += n.volume ? 1 : 0; });
    ASSERT_GE(volumes, 2u);
    std::uint64_t total = 0;
    for (const auto& [offset, bytes] : requests) {
        EXPECT_GE(bytes, 64u * 1024) << "a small request at " << offset;
        total += bytes;
    }
    // One piece of the disk's head and about one per volume.
    EXPECT_LE(requests.size(), 2 * volumes + 2) << requests.size() << " requests, " << total << " bytes";
}

TEST_F(DriveListBuilder, InstallSwapsTheWholeListAndKeepsTheOldOneForItsHolder)
{
    provider->setPhysicalDisk(0, image("gpt.img"));
    DriveListState drives;
    InstallDriveList(drives, CCreateDiskDriveList().CreateDriveList());
    // The GPT disk, its NTFS and exFAT slots and its two ext partitions. Id 257 is the first slot,
    // the NTFS volume.
    ASSERT_EQ(drives.list->size(), 5u);
    DriveListNode* chosen = drives.list->findById(257);
    ASSERT_NE(chosen, nullptr);
    // The list is handed over together with the node, since the node lives inside it and must not
    // go away when another list is installed.
    drives.setCurrentDrive(drives.list, chosen);

    provider->setPhysicalDisk(1, image("mbr.img"));
    // The second install brings a list with one disk more, so the old and the new one can be told
    // apart by their contents as well as by their pointers.
    InstallDriveList(drives, CCreateDiskDriveList().CreateDriveList());
    EXPECT_EQ(drives.FixedDiskCount, 2);
    EXPECT_EQ(drives.head()->id, 0x80);
    EXPECT_NE(drives.currentDriveList, drives.list);
    // The chosen node still belongs to the list it was chosen from.
    EXPECT_EQ(drives.CurrentDrive->volume->fsName, QStringLiteral("NTFS"));
    // Still the five nodes of the first build: the new disk appears in drives.list and not in the
    // list held for the chosen drive.
    EXPECT_EQ(drives.currentDriveList->size(), 5u);
}

// Disks whose partitions have no nodes of their own (a loop device attached
// without partition scanning): their volumes come from the builder's own
// walk of the MBR, extended tables and GPT and the Mac step's, each
// recognised by its content, and are the volumes the partition nodes give.
TEST_F(DriveListBuilder, VolumesOfDisksWithoutPartitionNodesComeFromTheirTables)
{
    // The walk script needs tools that the fixture's SetUp does not check. The loop stands in the
    // test body because FAIL and GTEST_SKIP return from the function they are in.
    for (const char* tool : {"sgdisk", "xorriso", "python3"}) {
        if (!testutil::haveTool(QLatin1String(tool))) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "required tool not installed: " << tool;
            GTEST_SKIP() << "tool not installed: " << tool;
        }
    }
    // A different script gets a folder of its own, apart from the images of the other tests.
    const QString walkDir = fixtures::diskImages(QStringLiteral(QDR_WALK_FIXTURE_SCRIPT));
    ASSERT_FALSE(walkDir.isEmpty());
    const QString mbrImage = walkDir + QStringLiteral("/mbr-walk.img");
    const QString gptImage = walkDir + QStringLiteral("/gpt-walk.img");
    const auto mbr = fixtures::mmlsPartitions(mbrImage);
    const auto gpt = fixtures::mmlsPartitions(gptImage, QStringLiteral("gpt"));
    ASSERT_EQ(mbr.size(), 4u);
    ASSERT_EQ(gpt.size(), 3u);

    // The expected figures of one volume. A count of 0 means that the length is not known from a
    // partition table and is checked separately.
    struct Row {
        std::uint8_t kind;
        std::uint8_t diskId;
        std::uint64_t start;
        std::uint64_t count;
        QString fsName;
        std::uint8_t fsFamily;
        QString label;
    };
    // Volumes are grouped by the step that finds them and only then by disk: slots first, ext
    // partitions next, Mac volumes last. The FAT32 volume of the second disk thus comes before the
    // ext partition of the first.
    const std::vector<Row> expected = {
        {kVolume, 0x80, mbr[0].start, mbr[0].length, QStringLiteral("FAT32"), kFamilyFat, QStringLiteral("WALKFAT")},
        {kVolume, 0x80, mbr[1].start, mbr[1].length, QStringLiteral("NTFS"), kFamilyNtfs, QStringLiteral("NTFS mbr-walk.img")},
        {kVolume, 0x80, mbr[3].start, mbr[3].length, QStringLiteral("exFAT"), kFamilyExFat, QStringLiteral("WALKEXFAT")},
        // mkfs.fat's OEM name is no Microsoft one: FAT32 by its content all the same.
        {kVolume, 0x81, gpt[0].start, gpt[0].length, QStringLiteral("FAT32"), kFamilyFat, QStringLiteral("FAT32 gpt-walk.img")},
        {kExtPartition, 0x80, mbr[2].start, mbr[2].length, QStringLiteral("EXTx"), kFamilyExt, QStringLiteral("WALKEXT")},
        {kExtPartition, 0x81, gpt[1].start, gpt[1].length, QStringLiteral("EXTx"), kFamilyExt, QStringLiteral("GPTEXT")},
        {kMacVolume, 0x81, gpt[2].start, gpt[2].length, QStringLiteral("HFS+"), kFamilyHfsPlus, QStringLiteral("MAC Disk")},
        // A disk that is one HFS+ volume, without any table.
        {kMacVolume, 0x82, 0, 0, QStringLiteral("HFS+"), kFamilyHfsPlus, QStringLiteral("MAC Disk")},
    };

    // Both passes are held to the same table, which is what shows that the builder's own walk and
    // the partition nodes agree.
    for (bool partitionNodes : {false, true}) {
        SCOPED_TRACE(partitionNodes ? "partition nodes" : "no partition nodes");
        provider->setPartitionNodes(partitionNodes);
        provider->setPhysicalDisk(0, mbrImage);
        provider->setPhysicalDisk(1, gptImage);
        provider->setPhysicalDisk(2, walkDir + QStringLiteral("/hfs-whole.img"));
        DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        // Mac volumes are added by a separate step after the build; without it the last two rows
        // would have no counterpart.
        GetVol().AppendMacVolumes(*build.list);
        std::vector<const VolumeRecord*> got;
        // Runs parallel to got, because the kind belongs to the node and cannot be read from the
        // volume record.
        std::vector<std::uint8_t> kinds;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.volume) {
                got.push_back(&*n.volume);
                kinds.push_back(n.kind);
            }
        });
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const Row& e = expected[i];
            EXPECT_EQ(kinds[i], e.kind);
            EXPECT_EQ(got[i]->diskId, e.diskId);
            EXPECT_EQ(got[i]->startSector, e.start);
            // The row without a count is the HFS+ volume that fills its disk; its length is
            // bounded after the loop.
            if (e.count != 0) {
                EXPECT_EQ(got[i]->sectorCount, e.count);
            }
            EXPECT_EQ(got[i]->fsName, e.fsName);
            EXPECT_EQ(got[i]->fsFamily, e.fsFamily);
            EXPECT_EQ(got[i]->label, e.label);
        }
        // The whole-disk HFS+ volume is as long as its header says.
        const QFileInfo hfs(walkDir + QStringLiteral("/hfs-whole.img"));
        EXPECT_GT(got.back()->sectorCount, 0u);
        // The length in the header may fall short of the image but must not pass its end.
        EXPECT_LE(got.back()->sectorCount * 512, static_cast<std::uint64_t>(hfs.size()));
    }
    provider->setPartitionNodes(true);
}

// A provider that reports chosen volumes, as the Linux one would for mounted,
// unreadable, unformatted and device-mapper volumes.
class ScriptedProvider final : public CachingProviderBase {
public:
    // The tests set these fields directly. They are read on each call, so a change between two
    // builds shows in the second.
    QString diskPath;
    QString diskName = QStringLiteral("sda");
    QString backing;
    std::vector<VolumeInfo> scripted;
    bool denied = false;

    BlockSourcePtr openPhysicalDisk(int number, ReadError* error) override
    {
        // Disk 0 is the only disk there is; other numbers are passed on with an empty path.
        return openPath(number == 0 ? diskPath : QString(), error);
    }
    std::vector<PhysicalDiskInfo> physicalDisks() override
    {
        PhysicalDiskInfo d;
        d.number = 0;
        d.devicePath = diskPath;
        d.name = diskName;
        d.backingFile = backing;
        d.media = MediaType::Fixed;
        // 1 MiB, the size of the file the tests write to diskPath; both must change together.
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
    // Kept because the provider is moved away on installation; it is valid until the previous
    // provider is put back.
    ScriptedProvider* provider = p.get();
    provider->diskPath = tmp.filePath(QStringLiteral("sda"));
    // Zeros hold no partition table and no superblock, so the names and types expected below
    // cannot come from the disk's contents, apart from the guess for the volume that was not
    // probed.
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
    // Differs on purpose from the 500 sectors of the partition, which are 256000 bytes, so the
    // checks can tell which of the two sizes a field was taken from.
    mounted.totalBytes = 4096000;
    mounted.freeBytes = 1024;
    // Disk number -1 and two slaves describe a volume that lies on no single disk and has to be
    // read through its own device.
    VolumeInfo dm = volume("dm-0", -1, 0, 8, true, "ntfs");
    dm.devicePath = dmPath;
    dm.slaveCount = 2;
    dm.label = QStringLiteral("A label longer than the thirty-two units field");
    // The ext4 and swap volumes take no slot, so the others move up: sda1 is slot 0, sda3 slot 1,
    // sda4 slot 2 and dm-0 slot 3.
    provider->scripted = {mounted, volume("sda2", 0, 600, 100, true, "ext4"), volume("sda3", 0, 700, 100, true, ""),
                          volume("sda4", 0, 800, 100, false, ""), dm, volume("sda5", 0, 900, 100, true, "swap")};
    // Four slots are taken already, so 22 of these 30 volumes fill the list up to its 26 and 8
    // find no place.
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
    EXPECT_EQ(v0.label, QStringLiteral("FAT32 sda"));   // no label: its file system and its disk
    EXPECT_EQ(v0.totalBytes, 4096000u);
    EXPECT_EQ(v0.freeSpace, 1024u);
    // The sector count follows the mount, 4096000 / 512 = 8000, while start and end follow the
    // partition: 100 + 500 = 600.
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
    // A value below 0x80 is no disk number but the volume's own slot index, here 3. Sectors then
    // count from the start of the volume, which is why it runs from 0 to 8.
    EXPECT_EQ(v3.diskId, 3);
    EXPECT_EQ(v3.spansDisks, 1);
    EXPECT_EQ(v3.startSector, 0u);
    EXPECT_EQ(v3.endSector, 8u);
    EXPECT_EQ(v3.label.size(), 32);
    EXPECT_EQ(provider->volumeSlotPath(3), dmPath);

    EXPECT_EQ(got[26]->volume->letterIndex, 25);
    // "Drive: " and the names of the 25 volumes on this disk, each followed by a blank, would be
    // longer than this, so the text is expected to be cut at 104 characters.
    EXPECT_EQ(got[0]->disk->volumeLetters.size(), 104);
    installBlockDeviceProvider(std::move(previous));
}

// A volume is named by its label, else by its file system and its disk; a
// disk that tells no model by its device and, for a loop device, its image
// file (the kernel marks a removed one " (deleted)"). A disk the process may
// not read is counted.
TEST(DriveListBuilderMapping, VolumesNamedByLabelElseFileSystemAndDiskAndUnreadableDisksCounted)
{
    QTemporaryDir tmp;
    auto p = std::make_unique<ScriptedProvider>();
    ScriptedProvider* provider = p.get();
    provider->diskPath = tmp.filePath(QStringLiteral("loop0"));
    testutil::writeFile(provider->diskPath, QByteArray(2048 * 512, '\0'));
    auto volume = [](const char* name, std::uint64_t start, const char* type, const char* label) {
        VolumeInfo v;
        v.name = QLatin1String(name);
        v.diskNumber = 0;
        v.startSector = start;
        v.sectorCount = 100;
        v.probed = true;
        v.fsType = QLatin1String(type);
        v.label = QLatin1String(label);
        return v;
    };
    // One volume for each way to a name: no label, a label, another file system without a label,
    // and no file system at all, which is named RAW.
    provider->scripted = {volume("loop0p1", 10, "exfat", ""), volume("loop0p2", 200, "exfat", "HOLIDAY"),
                          volume("loop0p3", 400, "ntfs", ""), volume("loop0p4", 600, "", "")};
    auto previous = installBlockDeviceProvider(std::move(p));

    // What the provider reports of the disk, and the names expected from it. labels follows the
    // order of the scripted volumes.
    struct Case {
        const char* name;
        const char* backing;
        bool denied;
        std::vector<QString> labels;
        const char* deviceName;
    };
    // With a backing file, its name without the folder is added in parentheses and a blank in it
    // is kept. For the third case "/home/u/gone.img (deleted)" must come out as "gone.img". A
    // volume's own label is the same in all three.
    const Case cases[] = {
        {"sda", "", false,
         {QStringLiteral("exFAT sda"), QStringLiteral("HOLIDAY"), QStringLiteral("NTFS sda"), QStringLiteral("RAW sda")},
         "sda"},
        {"loop0", "/home/u/My Stick.img", true,
         {QStringLiteral("exFAT loop0 (My Stick.img)"), QStringLiteral("HOLIDAY"),
          QStringLiteral("NTFS loop0 (My Stick.img)"), QStringLiteral("RAW loop0 (My Stick.img)")},
         "loop0 (My Stick.img)"},
        {"loop0", "/home/u/gone.img (deleted)", false,
         {QStringLiteral("exFAT loop0 (gone.img)"), QStringLiteral("HOLIDAY"), QStringLiteral("NTFS loop0 (gone.img)"),
          QStringLiteral("RAW loop0 (gone.img)")},
         "loop0 (gone.img)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backing);
        // The installed provider is changed in place, so the build below must come after these
        // three lines.
        provider->diskName = QLatin1String(c.name);
        provider->backing = QLatin1String(c.backing);
        provider->denied = c.denied;
        const DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
        std::vector<QString> labels;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.volume)
                labels.push_back(n.volume->label);
        });
        EXPECT_EQ(labels, c.labels);
        // Both must hold before the reference below is taken: the list has a first node, and that
        // node is a disk.
        ASSERT_TRUE(build.list->head() && build.list->head()->disk);
        const DiskRecord& disk = *build.list->head()->disk;
        EXPECT_EQ(disk.deviceName, QLatin1String(c.deviceName));
        // Without a model the pages name the disk by its device.
        EXPECT_EQ(DiskTitle(disk, QStringLiteral("Untitled Disk")), QLatin1String(c.deviceName));
        // The disk marked as denied is counted and yet stays in the list with its four volumes, as
        // the labels above have shown.
        EXPECT_EQ(build.unreadableDiskCount, c.denied ? 1 : 0);
        DriveListState drives;
        // The count must also reach the state that is kept after the build itself is gone.
        InstallDriveList(drives, build);
        EXPECT_EQ(drives.UnreadableDiskCount, c.denied ? 1 : 0);
    }
    installBlockDeviceProvider(std::move(previous));
}

// The titles a disk gets from its model, serial and device.
TEST(DriveListBuilderMapping, DiskTitles)
{
    struct Case {
        const char* model;
        const char* serial;
        const char* device;
        const char* title;
    };
    // Blanks at the end of a model are dropped, and a missing serial is replaced by the text
    // passed in. Without a model the device name takes its place, followed by a serial if there is
    // one. With nothing at all the replacement text stands alone in its parentheses, without a
    // blank before it.
    const Case cases[] = {
        {"WDC WD10EZEX  ", "WD-123", "sda", "WDC WD10EZEX (WD-123)"},
        {"WDC WD10EZEX", "", "sda", "WDC WD10EZEX (Untitled Disk)"},
        {"", "", "loop3 (two volumes.img)", "loop3 (two volumes.img)"},
        {"", "S123", "sdb", "sdb (S123)"},
        {"", "", "", "(Untitled Disk)"},
    };
    for (const Case& c : cases) {
        DiskRecord d;
        // An identity that is present but may hold empty texts, unlike the record at the end of
        // the test, which has none at all and is titled by its device.
        d.identity = DiskIdentityRecord{};
        d.identity->model = QByteArray(c.model);
        d.identity->serial = QByteArray(c.serial);
        d.deviceName = QLatin1String(c.device);
        EXPECT_EQ(DiskTitle(d, QStringLiteral("Untitled Disk")), QLatin1String(c.title)) << c.model << c.device;
    }
    DiskRecord none;
    none.deviceName = QStringLiteral("sdc");
    EXPECT_EQ(DiskTitle(none, QStringLiteral("Untitled Disk")), QStringLiteral("sdc"));
}

} // namespace
