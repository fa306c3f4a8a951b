// Volumes inside disk-image files made by sfdisk, sgdisk and the mkfs tools,
// checked against mmls on the same images.
#include "core/image_volume_list.h"
#include "core/tests/disk_fixtures.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class ImageVolumes : public fixtures::DiskImageTest {
protected:

    static std::vector<const DriveListNode*> nodes(const DriveList& list)
    {
        std::vector<const DriveListNode*> out;
        list.forEach([&](const DriveListNode& n) { out.push_back(&n); });
        return out;
    }
};

struct Expected {
    std::uint8_t fsCode;
    std::uint8_t fsFamily;
    const char* fsName;
    const char* rootPath;
};

TEST_F(ImageVolumes, MbrDiskAgreesWithMmls)
{
    DriveList list;
    ASSERT_TRUE(CreateImageDriveList(list, image("mbr.img")));
    const auto got = nodes(list);
    const auto mmls = fixtures::mmlsPartitions(image("mbr.img"));
    const Expected expected[] = {
        {2, 2, "FAT", "IMG_Volume 1"},          // 0x0C: FAT32 LBA
        {0x83, 6, "EXTx", "/mnt/data"},         // last mounted path
        {0x83, 6, "EXTx", "/home2"},            // volume name that is a path
        {7, 4, "NTFS", "IMG_Volume 4"},
    };
    ASSERT_EQ(got.size(), 4u);
    ASSERT_EQ(mmls.size(), 4u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const VolumeRecord& v = *got[i]->volume;
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->kind, kImageInnerVolume);
        EXPECT_EQ(got[i]->id, i);   // the first walk into an empty list starts at 0
        EXPECT_EQ(got[i]->imagePath, image("mbr.img"));
        EXPECT_EQ(v.startSector, mmls[i].start);
        EXPECT_EQ(v.sectorCount, mmls[i].length);
        EXPECT_EQ(v.fsCode, expected[i].fsCode);
        EXPECT_EQ(v.fsFamily, expected[i].fsFamily);
        EXPECT_EQ(v.fsName, QLatin1String(expected[i].fsName));
        EXPECT_EQ(v.rootPath, QLatin1String(expected[i].rootPath));
        EXPECT_EQ(v.label, QStringLiteral("Local DiskImage"));
        EXPECT_EQ(v.driveTypeText, QStringLiteral("FIXED_IMG"));
        EXPECT_EQ(v.diskId, 0);
        EXPECT_EQ(v.totalBytes, 0u);
    }
    // One past the last sector, except NTFS: the boot sector's own count.
    EXPECT_EQ(got[0]->volume->endSector, mmls[0].end + 1);
    EXPECT_EQ(got[2]->volume->endSector, mmls[2].end + 1);
    EXPECT_EQ(got[3]->volume->endSector, mmls[3].start + mmls[3].length - 1);
    EXPECT_EQ(got[1]->volume->sizeText, QStringLiteral("32 MB"));
    EXPECT_EQ(got[0]->volume->sizeText, QStringLiteral("48 MB"));
}

TEST_F(ImageVolumes, GptDiskAgreesWithMmls)
{
    DriveList list;
    ASSERT_TRUE(CreateImageDriveList(list, image("gpt.img")));
    const auto got = nodes(list);
    const auto mmls = fixtures::mmlsPartitions(image("gpt.img"));
    const Expected expected[] = {
        {0x83, 6, "EXTx", "IMG_Volume 1"},
        {7, 4, "NTFS", "IMG_Volume 2"},
        {3, 3, "exFAT", "IMG_Volume 3"},
        {0x83, 6, "EXTx", "/srv"},   // ext inside a basic-data partition
    };
    ASSERT_EQ(got.size(), 4u);
    ASSERT_EQ(mmls.size(), 4u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const VolumeRecord& v = *got[i]->volume;
        SCOPED_TRACE(i);
        EXPECT_EQ(v.startSector, mmls[i].start);
        EXPECT_EQ(v.sectorCount, mmls[i].length);
        EXPECT_EQ(v.endSector, mmls[i].end);   // GPT keeps the last sector
        EXPECT_EQ(v.fsCode, expected[i].fsCode);
        EXPECT_EQ(v.fsFamily, expected[i].fsFamily);
        EXPECT_EQ(v.fsName, QLatin1String(expected[i].fsName));
        EXPECT_EQ(v.rootPath, QLatin1String(expected[i].rootPath));
    }
}

TEST_F(ImageVolumes, WholeVolumeImages)
{
    struct Case {
        const char* image;
        int volumes;
        std::uint64_t sectors;
        std::uint64_t end;
        std::uint8_t fsCode;
        std::uint8_t fsFamily;
        const char* fsName;
    };
    const Case cases[] = {
        {"fat32-whole.img", 1, 614376, 614376, 0, 2, "FAT32"},   // mkfs.fat rounds 300 MiB down to whole tracks
        {"fat16-whole.img", 1, 32768, 32768, 0, 2, "FAT16"},     // size in the 16-bit field only
        {"fat32-s1.img", 0, 0, 0, 0, 0, ""},                     // one sector per cluster is not accepted
        {"exfat-whole.img", 1, 32768, 32768, 3, 3, "exFAT"},
        // The boot sector's count leaves out the backup boot sector at the
        // end; the end stays that count, as for NTFS in a table.
        {"ntfs-whole.img", 1, 32768, 32767, 7, 4, "NTFS"},
        {"ext-whole.img", 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        DriveList list;
        EXPECT_EQ(CreateImageDriveList(list, image(c.image)), c.volumes > 0);
        ASSERT_EQ(static_cast<int>(list.size()), c.volumes);
        if (c.volumes == 0)
            continue;
        const VolumeRecord& v = *list.head()->volume;
        EXPECT_EQ(v.startSector, 0u);
        EXPECT_EQ(v.sectorCount, c.sectors);
        EXPECT_EQ(v.endSector, c.end);
        EXPECT_EQ(v.fsCode, c.fsCode);
        EXPECT_EQ(v.fsFamily, c.fsFamily);
        EXPECT_EQ(v.fsName, QLatin1String(c.fsName));
        EXPECT_EQ(v.rootPath, QStringLiteral("IMG_Volume 1"));
    }
}

TEST_F(ImageVolumes, IdsContinueTheListAndTheLastWalk)
{
    DriveList list;
    list.append(kFixedDisk, 0x80);
    ASSERT_TRUE(CreateImageDriveList(list, image("gpt.img")));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.last()->id, 0x84);
    EXPECT_EQ(list.ImageWalkLastId, 0x84);

    // A walk into an emptied list goes on from the id given last.
    DriveList next;
    next.ImageWalkLastId = list.ImageWalkLastId;
    ASSERT_TRUE(CreateImageDriveList(next, image("fat16-whole.img")));
    EXPECT_EQ(next.head()->id, 0x84);
}

TEST_F(ImageVolumes, PathLongerThanTheStoredFieldIsKeptWhole)
{
    QString folder = dir;
    for (const char c : {'a', 'b', 'c'})
        folder += QLatin1Char('/') + QString(100, QLatin1Char(c));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString longPath = folder + QStringLiteral("/mbr.img");
    QFile::remove(longPath);
    ASSERT_TRUE(QFile::link(image("mbr.img"), longPath));
    ASSERT_GT(longPath.size(), 300);

    DriveList list;
    ASSERT_TRUE(CreateImageDriveList(list, longPath));
    EXPECT_EQ(list.head()->imagePath, longPath);
}

// A copy of a fixture image in a temporary folder, patched at byte offsets.
class PatchedImage {
public:
    explicit PatchedImage(const QString& from)
    {
        path = tmp.filePath(QStringLiteral("patched.img"));
        EXPECT_TRUE(QFile::copy(from, path));
    }
    void write(qint64 at, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray le64(std::uint64_t v)
    {
        QByteArray b(8, 0);
        for (int i = 0; i < 8; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    }
    QTemporaryDir tmp;
    QString path;
};

// sgdisk's four partitions with a damaged entry array: the second entry's
// last sector becomes 2^63. With the backup array whole, the backup's
// entries are listed as sgdisk wrote them; with it damaged the same way,
// each entry is checked on its own and the damaged one is left out.
TEST_F(ImageVolumes, GptArrayWithWrongChecksumIsReplacedByTheBackupOrCheckedEntryByEntry)
{
    const auto mmls = fixtures::mmlsPartitions(image("gpt.img"));
    ASSERT_EQ(mmls.size(), 4u);
    const qint64 sectors = QFileInfo(image("gpt.img")).size() / 512;
    // sgdisk puts the backup array in the 32 sectors before the backup header.
    const qint64 primaryEntry = 2 * 512 + 128 + 40;
    const qint64 backupEntry = (sectors - 33) * 512 + 128 + 40;
    struct Case {
        const char* what;
        bool backupDamaged;
    } cases[] = {{"backup whole", false}, {"backup damaged too", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatchedImage img(image("gpt.img"));
        img.write(primaryEntry, PatchedImage::le64(1ull << 63));
        if (c.backupDamaged)
            img.write(backupEntry, PatchedImage::le64(1ull << 63));
        const std::vector<ImageVolume> got = ListImageVolumes(img.path);
        std::vector<std::uint64_t> starts;
        for (const ImageVolume& v : got) {
            starts.push_back(v.startSector);
            EXPECT_LE(v.startSector + v.sectorCount, std::uint64_t(sectors));
            EXPECT_LT(v.endSector, std::uint64_t(sectors));
        }
        if (c.backupDamaged) {
            EXPECT_EQ(starts, (std::vector<std::uint64_t>{mmls[0].start, mmls[2].start, mmls[3].start}));
        } else {
            ASSERT_EQ(got.size(), 4u);
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].startSector, mmls[i].start);
                EXPECT_EQ(got[i].sectorCount, mmls[i].length);
            }
        }
    }
}

// Partition sizes that run past the image end there: an MBR entry of
// 2^32 - 1 sectors, a GPT entry (checksums made to hold) past the disk.
TEST_F(ImageVolumes, PartitionSizesAreClippedToTheImage)
{
    {
        PatchedImage img(image("mbr.img"));
        const qint64 sectors = QFileInfo(img.path).size() / 512;
        img.write(446 + 12, QByteArray(4, char(0xFF)));
        const std::vector<ImageVolume> got = ListImageVolumes(img.path);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].startSector, 2048u);
        EXPECT_EQ(got[0].sectorCount, std::uint64_t(sectors - 2048));
        EXPECT_EQ(got[0].endSector, std::uint64_t(sectors));
    }
    {
        PatchedImage img(image("gpt.img"));
        const qint64 sectors = QFileInfo(img.path).size() / 512;
        QFile f(img.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray head = f.read(34 * 512);
        f.close();
        // The fourth entry's last sector far past the end, with both
        // checksums made again so that the table reads as whole.
        head.replace(2 * 512 + 3 * 128 + 40, 8, PatchedImage::le64(std::uint64_t(sectors) * 1000));
        const auto crc = [](const QByteArray& b) {
            return GptCrc32(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()));
        };
        const auto le32 = [](std::uint32_t v) { return PatchedImage::le64(v).left(4); };
        head.replace(512 + 88, 4, le32(crc(head.mid(2 * 512, 128 * 128))));
        head.replace(512 + 16, 4, QByteArray(4, 0));
        head.replace(512 + 16, 4, le32(crc(head.mid(512, 92))));
        img.write(0, head);
        const std::vector<ImageVolume> got = ListImageVolumes(img.path);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[3].endSector, std::uint64_t(sectors - 1));
        EXPECT_EQ(got[3].startSector + got[3].sectorCount, std::uint64_t(sectors));
    }
}

} // namespace
