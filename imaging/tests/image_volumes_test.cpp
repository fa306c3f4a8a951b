// Volumes inside disk images made by sfdisk, sgdisk and the mkfs tools: the
// rows of an image tree, checked against sfdisk -J and mmls -B on the same
// images and against the drive-list nodes of the same walk; selecting a
// volume; the size texts.
#include "imaging/image_volumes.h"

#include "core/global_app.h"
#include "core/sector_access.h"
#include "core/tests/disk_fixtures.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstring>

namespace {

struct ToolPartition {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// The partitions sfdisk -J lists, extended containers left out.
std::vector<ToolPartition> sfdiskPartitions(const QString& image)
{
    QByteArray output;
    testutil::run(QStringLiteral("sfdisk"), {QStringLiteral("-J"), image}, &output);
    std::vector<ToolPartition> parts;
    const QJsonArray list = QJsonDocument::fromJson(output).object()[QLatin1String("partitiontable")]
                                .toObject()[QLatin1String("partitions")]
                                .toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject p = v.toObject();
        const QString type = p[QLatin1String("type")].toString();
        if (type == QLatin1String("5") || type == QLatin1String("f"))
            continue;
        parts.push_back({static_cast<std::uint64_t>(p[QLatin1String("start")].toDouble()),
                         static_cast<std::uint64_t>(p[QLatin1String("size")].toDouble())});
    }
    return parts;
}

// The allocated partitions mmls -aB lists (with the size column).
std::vector<ToolPartition> mmlsPartitions(const QString& image)
{
    QByteArray output;
    testutil::run(QStringLiteral("mmls"), {QStringLiteral("-a"), QStringLiteral("-B"), image}, &output);
    // "002:  000:000   0000002048   0000034815   0000032768   0016M   NTFS / exFAT (0x07)"
    static const QRegularExpression line(QStringLiteral(R"(^\d+:\s+[\d:]+\s+(\d+)\s+(\d+)\s+(\d+)\s+\S+)"));
    std::vector<ToolPartition> parts;
    for (const QByteArray& l : output.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            parts.push_back({m.captured(1).toULongLong(), m.captured(3).toULongLong()});
    }
    return parts;
}

QByteArray readAt(const QString& path, std::uint64_t offset, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(static_cast<qint64>(offset)))
        return {};
    return f.read(bytes);
}

bool writeAt(const QString& path, std::uint64_t offset, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(static_cast<qint64>(offset)) && f.write(data) == data.size();
}

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// A 16-byte MBR entry of `type` at a relative start, with a sector count.
QByteArray mbrEntry(std::uint8_t type, std::uint32_t start, std::uint32_t count)
{
    QByteArray e(16, '\0');
    e[4] = static_cast<char>(type);
    e.replace(8, 4, le32(start));
    e.replace(12, 4, le32(count));
    return e;
}

class ImageVolumeRows : public ::testing::Test {
protected:
    QString dir;
    QTemporaryDir scratch;

    void SetUp() override
    {
        QDR_REQUIRE_FIXTURE_TOOLS();
        dir = fixtures::diskImages(QStringLiteral(QDR_IMAGE_VOLUME_FIXTURE_SCRIPT));
        ASSERT_FALSE(dir.isEmpty());
        ASSERT_TRUE(scratch.isValid());
    }

    QString image(const char* name) const { return dir + QLatin1Char('/') + QLatin1String(name); }

    // A copy of a fixture that a test may damage.
    QString copy(const char* name) const
    {
        const QString to = scratch.filePath(QLatin1String(name));
        QFile::remove(to);
        EXPECT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), image(name), to}), 0);
        return to;
    }

    static std::vector<std::uint64_t> starts(const std::vector<ImagePartitionRow>& rows)
    {
        std::vector<std::uint64_t> out;
        for (const ImagePartitionRow& r : rows)
            out.push_back(r.columns[1].toULongLong());
        return out;
    }

    // The rows and the kind-10 nodes of the same image name the same
    // volumes, in the same order, with the same numbers, starts, sizes and
    // file-system texts.
    static void expectRowsEqualNodes(const QString& path, const std::vector<ImagePartitionRow>& rows)
    {
        DriveList list;
        EXPECT_EQ(CreateImageDriveList(list, path), !rows.empty());
        std::vector<const DriveListNode*> nodes;
        list.forEach([&](const DriveListNode& n) { nodes.push_back(&n); });
        ASSERT_EQ(nodes.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const VolumeRecord& v = *nodes[i]->volume;
            SCOPED_TRACE(i);
            EXPECT_EQ(nodes[i]->kind, kImageInnerVolume);
            EXPECT_EQ(rows[i].columns[0], v.rootPath);
            EXPECT_EQ(rows[i].columns[1], QString::number(v.startSector));
            EXPECT_EQ(rows[i].startSector, v.startSector);
            EXPECT_EQ(rows[i].columns[2], FormatVolumeSize(v.sectorCount * 512));
            EXPECT_EQ(rows[i].columns[5], v.fsName);
        }
    }
};

TEST_F(ImageVolumeRows, TablesAgreeWithSfdiskAndMmls)
{
    struct Case {
        const char* image;
        std::vector<const char*> fsNames;
        bool mmls;   // mmls reads every GPT entry as 128 bytes, whatever the header says
    };
    const Case cases[] = {
        {"mbr-ext.img", {"NTFS", "FAT32", "FAT32"}, true},
        {"mbr-0c.img", {"FAT", "FAT32"}, true},
        {"gpt.img", {"NTFS", "EXTx"}, true},
        {"gpt-fat.img", {""}, true},
        {"gpt-gap.img", {"EXTx", "NTFS"}, true},
        {"gpt-2048.img", {"EXTx", "NTFS"}, true},
        {"gpt-256.img", {"NTFS", "EXTx"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const QString path = image(c.image);
        const std::vector<ImagePartitionRow> rows = ListImagePartitions(path);
        const std::vector<ToolPartition> sfdisk = sfdiskPartitions(path);
        ASSERT_EQ(rows.size(), c.fsNames.size());
        ASSERT_EQ(sfdisk.size(), rows.size());
        const std::vector<ToolPartition> mmls = mmlsPartitions(path);
        if (c.mmls) {
            ASSERT_EQ(mmls.size(), rows.size());
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const ImagePartitionRow& r = rows[i];
            EXPECT_EQ(r.columns[0], QStringLiteral("IMG_Volume %1").arg(i + 1));
            EXPECT_EQ(r.columns[1], QString::number(sfdisk[i].start));
            EXPECT_EQ(r.columns[2], FormatVolumeSize(sfdisk[i].length * 512));
            EXPECT_EQ(r.columns[3], QStringLiteral("7"));
            EXPECT_EQ(r.columns[4], path);
            EXPECT_EQ(r.columns[5], QLatin1String(c.fsNames[i]));
            if (c.mmls) {
                EXPECT_EQ(mmls[i].start, sfdisk[i].start);
                EXPECT_EQ(mmls[i].length, sfdisk[i].length);
            }
        }
        expectRowsEqualNodes(path, rows);
    }
    // The logical volumes start at their table's sector plus their own start.
    const std::vector<ImagePartitionRow> rows = ListImagePartitions(image("mbr-ext.img"));
    const QByteArray firstTable = readAt(image("mbr-ext.img"), 34816ull * 512, 512);
    ASSERT_EQ(firstTable.size(), 512);
    std::uint32_t relative = 0;
    std::memcpy(&relative, firstTable.constData() + 446 + 8, 4);
    EXPECT_EQ(rows[1].startSector, 34816u + relative);
}

TEST_F(ImageVolumeRows, VolumesWithoutATable)
{
    struct Case {
        const char* image;
        const char* fsName;
        std::uint64_t sectors;
    };
    const Case cases[] = {
        {"fat32-whole.img", "FAT32", 614376},   // mkfs.fat keeps whole tracks of 300 MiB
        {"ntfs-whole.img", "NTFS", 65536},      // the boot sector's count and the backup boot sector
        {"exfat-whole.img", "exFAT", 65536},
        {"fat12-whole.img", "FAT", 8192},       // neither FAT32 nor FAT16 named: no FAT type given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const std::vector<ImagePartitionRow> rows = ListImagePartitions(image(c.image));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].columns[0], QStringLiteral("IMG_Volume 1"));
        EXPECT_EQ(rows[0].columns[1], QStringLiteral("0"));
        EXPECT_EQ(rows[0].columns[2], FormatVolumeSize(c.sectors * 512));
        EXPECT_EQ(rows[0].columns[5], QLatin1String(c.fsName));
        expectRowsEqualNodes(image(c.image), rows);
    }
    EXPECT_TRUE(ListImagePartitions(scratch.filePath(QStringLiteral("missing.img"))).empty());
}

TEST_F(ImageVolumeRows, ExtendedChainsThatLoopEnd)
{
    const std::uint64_t extendedStart = 34816;
    const QByteArray first = readAt(image("mbr-ext.img"), extendedStart * 512, 512);
    ASSERT_EQ(first.size(), 512);
    std::uint32_t link = 0;
    std::memcpy(&link, first.constData() + 446 + 16 + 8, 4);
    const std::uint64_t second = extendedStart + link;
    const std::vector<std::uint64_t> expected = starts(ListImagePartitions(image("mbr-ext.img")));
    ASSERT_EQ(expected.size(), 3u);

    struct Case {
        const char* what;
        std::uint32_t linkTo;   // relative to the extended partition
    };
    const Case cases[] = {
        {"the second table links to itself", link},
        {"the second table links back to the first", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = copy("mbr-ext.img");
        ASSERT_TRUE(writeAt(path, second * 512 + 446 + 16, mbrEntry(0x05, c.linkTo, 1000)));
        const std::vector<ImagePartitionRow> rows = ListImagePartitions(path);
        EXPECT_EQ(starts(rows), expected);
        expectRowsEqualNodes(path, rows);
    }
}

TEST_F(ImageVolumeRows, ProtectiveEntryCountsOnlyInTheOutermostTable)
{
    // A copy of the MBR disk with the GPT header and entries of gpt.img in
    // its free sectors 1..33.
    const QString path = copy("mbr-ext.img");
    ASSERT_TRUE(writeAt(path, 512, readAt(image("gpt.img"), 512, 33 * 512)));
    const QByteArray first = readAt(path, 34816ull * 512, 512);
    std::uint32_t link = 0;
    std::memcpy(&link, first.constData() + 446 + 16 + 8, 4);
    const std::uint64_t second = 34816 + link;

    ASSERT_TRUE(writeAt(path, second * 512 + 446 + 32, mbrEntry(0xEE, 1, 81919)));
    const std::vector<ImagePartitionRow> inExtended = ListImagePartitions(path);
    EXPECT_EQ(starts(inExtended), (std::vector<std::uint64_t>{2048, 36864, 108544}));
    expectRowsEqualNodes(path, inExtended);

    // The same entry in the MBR itself brings the GPT's volumes in.
    ASSERT_TRUE(writeAt(path, 446 + 48, mbrEntry(0xEE, 1, 81919)));
    const std::vector<ImagePartitionRow> outer = ListImagePartitions(path);
    // Slot order: the extended partition (slot 1) is walked before slot 3.
    EXPECT_EQ(starts(outer), (std::vector<std::uint64_t>{2048, 36864, 108544, 2048, 34816}));
    expectRowsEqualNodes(path, outer);
}

TEST_F(ImageVolumeRows, HostileGptHeadersEndAtTheirBounds)
{
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint32_t entryBytes;
        std::size_t realEntries;   // the entries of the array that the header's size still finds
    };
    const Case cases[] = {
        {"2^31 entries", 0x80000000u, 128, 2},
        {"entries of 0 bytes", 128, 0, 2},   // read as the usual 128-byte entries
        {"2^32 - 1 entries of 4 KiB", 0xFFFFFFFFu, 4096, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = copy("gpt.img");
        ASSERT_TRUE(writeAt(path, 512 + 80, le32(c.count) + le32(c.entryBytes)));
        const std::vector<ImagePartitionRow> rows = ListImagePartitions(path);
        ASSERT_GE(rows.size(), c.realEntries);
        EXPECT_EQ(rows[0].startSector, 2048u);
        if (c.realEntries > 1) {
            EXPECT_EQ(rows[1].startSector, 34816u);
        }
        expectRowsEqualNodes(path, rows);
    }
}

TEST_F(ImageVolumeRows, SelectingAVolumeReadsItFromTheImage)
{
    DriveListState& drives = GlobalAppInstance().drives;
    const QString path = image("mbr-ext.img");
    const std::vector<ToolPartition> sfdisk = sfdiskPartitions(path);
    ASSERT_EQ(sfdisk.size(), 3u);

    DriveListNode* node = SelectImageVolume(drives, path, sfdisk[1].start);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(drives.CurrentDrive, node);
    EXPECT_EQ(drives.list->size(), 3u);
    EXPECT_EQ(node->kind, kImageInnerVolume);
    EXPECT_EQ(node->volume->startSector, sfdisk[1].start);
    EXPECT_EQ(node->volume->sectorCount, sfdisk[1].length);
    EXPECT_EQ(node->name, QStringLiteral("IMG_Volume 2"));
    EXPECT_EQ(drives.ImageFilePath, path);
    EXPECT_EQ(drives.ImageSourceActive.load(), 1);
    const ImageVolumeDetails details = ImageVolumeDetailsOf(*node);
    EXPECT_EQ(details.sizeText, QStringLiteral("34 MB"));
    EXPECT_EQ(details.fsName, QStringLiteral("FAT32"));
    EXPECT_STREQ(details.typeText, "Local Disk in Disk Image");

    // The sector entry point now reads the image: the volume's boot sector.
    std::array<char, 512> boot{};
    ASSERT_TRUE(ReadSectors(0x80, node->volume->startSector, boot.data(), 512));
    EXPECT_EQ(QByteArray(boot.data(), 512), readAt(path, sfdisk[1].start * 512, 512));
    EXPECT_EQ(QByteArray(boot.data() + 3, 8), QByteArray("mkfs.fat"));

    // What a page remembers finds the node in the same list, and nothing in
    // a list where that id is another drive.
    const DriveSelection selection = SelectionOf(node);
    EXPECT_EQ(ReselectDrive(drives, selection), node);
    auto other = std::make_shared<DriveList>();
    DriveListNode& disk = other->append(kFixedDisk, node->id);
    disk.disk = DiskRecord{};
    drives.list = other;
    EXPECT_EQ(ReselectDrive(drives, selection), nullptr);
    EXPECT_EQ(drives.CurrentDrive, nullptr);

    // No volume starts there: no current drive, the list holds the image's volumes.
    drives.ImageSourceActive = 0;
    EXPECT_EQ(SelectImageVolume(drives, path, sfdisk[1].start + 1), nullptr);
    EXPECT_EQ(drives.CurrentDrive, nullptr);
    EXPECT_EQ(drives.list->size(), 3u);
    EXPECT_EQ(drives.ImageSourceActive.load(), 0);
    // A missing image: nothing at all.
    EXPECT_EQ(SelectImageVolume(drives, scratch.filePath(QStringLiteral("missing.img")), 0), nullptr);
    EXPECT_EQ(drives.CurrentDrive, nullptr);
    EXPECT_TRUE(drives.list->empty());
}

TEST_F(ImageVolumeRows, ScanprobeScansTheSelectedVolume)
{
    // Volume 2 is the first logical FAT32 volume, the one with files.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--image-volumes"), image("mbr-ext.img"), QStringLiteral("--scan"),
                             QStringLiteral("2")},
                            &out),
              0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("F\t0\t21\treadme.txt\t0"))) << out.constData();
    EXPECT_TRUE(lines.contains(QStringLiteral("F\t0\t70000\tdata.bin\t0"))) << out.constData();
    // Past the last volume.
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--image-volumes"), image("mbr-ext.img"), QStringLiteral("--scan"),
                             QStringLiteral("4")}),
              1);
}

TEST(ImageVolumeSizes, TextsOfImageAndVolumeRows)
{
    const std::uint64_t GiB = 1ull << 30;
    struct Case {
        std::uint64_t bytes;
        const char* image;
        const char* volume;
    };
    const Case cases[] = {
        {0, "0 KB", "0 KB"},
        {999, "0.97 KB", "0.97 KB"},
        {(1ull << 20) - 1, "1023.99 KB", "1024 KB"},
        {3ull << 19, "1.5 MB", "1.5 MB"},
        {GiB, "1 GB", "1 GB"},
        {static_cast<std::uint64_t>(std::llround(465.7627 * static_cast<double>(GiB))), "465.76 GB", "465.8 GB"},
        {12345 * GiB, "12345 GB", "12345 GB"},   // past four digits: whole gigabytes, no exponent
        {UINT64_MAX, "17179869183 GB", "17179869183 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatImageSize(c.bytes), QLatin1String(c.image));
        EXPECT_EQ(FormatVolumeSize(c.bytes), QLatin1String(c.volume));
    }
}

} // namespace
