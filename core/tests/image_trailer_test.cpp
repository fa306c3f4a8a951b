// Disk-image trailers: the writer's bytes against an independent generator,
// the readers' acceptance rules, damaged and short trailers, counts of very
// large and partial images, and the volumes of a real disk image.
#include "core/image_trailer.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A fixed text instead of the current time keeps the encoded bytes the same on each run, as the
// byte comparison needs.
const QString kCreated = QStringLiteral("2026/12/14 Mon 09:05:03");

// Describes a 64 MiB disk: 131072 sectors of 512 bytes are 67108864 bytes, in line with the size
// text. Returned by value, so a test can alter its copy freely.
DriveListNode fixedDiskSource()
{
    DriveListNode n;
    n.kind = kFixedDisk;
    n.name = QStringLiteral("sda");
    DiskRecord d;
    d.driveNumber = 0x80;
    d.totalSectors = 131072;
    d.bytesPerSector = 4096;   // the writer stores 512
    d.sizeText = QStringLiteral("64.00 MB");
    DiskIdentityRecord id;
    id.model = "QEMU HARDDISK";
    id.serial = "QM00001";
    id.firmware = "2.5+";
    id.lbaSectors = 131072;
    d.identity = id;
    n.disk = d;
    return n;
}

// Describes a volume that fills the rest of that disk. The end is exclusive: 2048 + 129024 =
// 131072, and 129024 sectors of 512 bytes are 63 MiB.
DriveListNode volumeSource()
{
    DriveListNode n;
    n.kind = kVolume;
    VolumeRecord v;
    v.letterIndex = 2;
    v.rootPath = QStringLiteral("/mnt/a");
    v.label = QStringLiteral("DATA");
    v.driveTypeText = QStringLiteral("FIXED");
    v.fsName = QStringLiteral("FAT32");
    v.diskId = 0x80;
    v.startSector = 2048;
    v.sectorCount = 129024;
    v.endSector = 131072;
    v.fsCode = 2;
    v.fsFamily = 2;
    v.sizeText = QStringLiteral("63.00 MB");
    n.volume = v;
    return n;
}

class ImageTrailerTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;

    QString path(const QString& name) const { return tmp.filePath(name); }

    // Writes `sectors` zero sectors (sparse) followed by `trailer`.
    QString writeImage(const QString& name, std::uint64_t dataBytes, const QByteArray& trailer)
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // `dataBytes` is a byte count, so callers multiply sectors by 512. Resizing does not move
        // the write position, hence the seek before the trailer is written.
        EXPECT_TRUE(f.resize(static_cast<qint64>(dataBytes)));
        EXPECT_TRUE(f.seek(static_cast<qint64>(dataBytes)));
        EXPECT_EQ(f.write(trailer), trailer.size());
        return p;
    }

    // Gives 897 bytes for a fixed disk, a 385-byte descriptor followed by the 512-byte block. The
    // tests below rely on this layout when they patch bytes at 385 plus an offset. `src` is a
    // named local because building the trailer also changes the source's record.
    QByteArray fixedDiskTrailer(std::uint64_t start = 0, std::uint64_t end = 131072)
    {
        DriveListNode src = fixedDiskSource();
        return BuildImageTrailer(src, start, end, kCreated).encode();
    }
};

TEST_F(ImageTrailerTest, WriterMatchesIndependentGenerator)
{
    QDR_REQUIRE_TOOL("python3");
    QByteArray out;
    // The script leaves its reference files in the temporary directory, where they are read back
    // by name.
    ASSERT_EQ(testutil::run(QStringLiteral("python3"), {QStringLiteral(QDR_TRAILER_SCRIPT), tmp.path()}, &out), 0)
        << out.constData();

    DriveListNode disk = fixedDiskSource();
    ImageTrailer t6 = BuildImageTrailer(disk, 0, 131072, kCreated);
    EXPECT_EQ(disk.disk->bytesPerSector, 512u);   // the source's own record keeps the new value
    EXPECT_EQ(t6.encode(), testutil::readFile(path(QStringLiteral("kind6-extent.bin"))));
    // Only the extent is switched off, so the same trailer is compared in both forms.
    t6.hasExtent = false;
    EXPECT_EQ(t6.encode(), testutil::readFile(path(QStringLiteral("kind6.bin"))));

    DriveListNode vol = volumeSource();
    // The range counts from the start of the volume, not of the disk, so it runs from 0 to 129024.
    ImageTrailer t7 = BuildImageTrailer(vol, 0, 129024, kCreated);
    t7.hasExtent = false;
    EXPECT_EQ(t7.encode(), testutil::readFile(path(QStringLiteral("kind7.bin"))));
}

TEST_F(ImageTrailerTest, KindsDescriptorsAndFixedFields)
{
    struct Case {
        std::uint8_t sourceKind;
        std::uint8_t kind;
        int descriptorBytes;
        std::uint32_t bytesPerSector;
        std::uint64_t storedCount;   // for 100 copied sectors
    };
    // The source kind alone decides the descriptor size, as the sources here carry no records. An
    // optical sector holds 2048 bytes but is counted in units of 512, so 100 copied sectors are
    // stored as 400. A RAID source gets kind 0 and no descriptor, which leaves just the block.
    const Case cases[] = {
        {kFixedDisk, 6, 385, 512, 100},
        {kRemovableDisk, 9, 385, 512, 100},
        {kVolume, 7, 442, 512, 100},
        {kExtPartition, 7, 442, 512, 100},
        {kMacVolume, 7, 442, 512, 100},
        {kOpticalDrive, 8, 291, 0, 400},
        {kRaidDisk, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceKind);
        DriveListNode src;
        src.kind = c.sourceKind;
        const QByteArray bytes = BuildImageTrailer(src, 0, 100, kCreated).encode();
        ASSERT_EQ(bytes.size(), c.descriptorBytes + 512);
        // `b` points at the block behind the descriptor, and the offsets below count from there:
        // the count at 0, the kind at 4, the 42-byte marker at 136 with its terminating zero at
        // 178, the sector size at 443 and a closing 1 in the last byte.
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + c.descriptorBytes;
        EXPECT_EQ(bytes::le32(b), c.storedCount);
        EXPECT_EQ(bytes::le32(b + 4), c.kind);
        EXPECT_EQ(bytes::le32(b + 443), c.bytesPerSector);
        EXPECT_EQ(b[178], 0);
        EXPECT_EQ(b[511], 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b + 136), 42), QByteArray(ImageMarker));
    }
}

TEST_F(ImageTrailerTest, RemovableDiskWithoutIdentityReadsBackLikeFixedDisk)
{
    DriveListNode src = fixedDiskSource();
    src.kind = kRemovableDisk;
    src.disk->identity.reset();
    const QByteArray bytes = BuildImageTrailer(src, 0, 131072, kCreated).encode();
    ASSERT_EQ(bytes.size(), 385 + 512);
    // The identity takes up the last 94 bytes of the descriptor, 291 + 94 = 385. Without an
    // identity they are still written, as zeros, so the size stays the same.
    EXPECT_EQ(bytes.mid(291, 94), QByteArray(94, '\0'));
    const QString p = writeImage(QStringLiteral("usb.img"), 131072ull * 512, bytes);
    const ImageTrailerRead r = ReadImageTrailerFile(p);
    ASSERT_EQ(r.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(r.trailer.kind, kImageKindRemovableDisk);
    ASSERT_TRUE(r.trailer.disk);
    EXPECT_EQ(r.trailer.disk->totalSectors, 131072u);
    // Those zeros read back as a blank identity, not as a missing one.
    EXPECT_EQ(r.trailer.disk->identity, DiskIdentityRecord{});
}

TEST_F(ImageTrailerTest, ReadersAcceptanceTable)
{
    const QByteArray good = fixedDiskTrailer();
    QByteArray wrongChar = good;
    // 385 skips the descriptor, 136 leads to the marker and 20 into its middle, so a single
    // changed character must be enough to reject the image.
    wrongChar[385 + 136 + 20] = 'x';
    QByteArray spareBytes = good;
    // The range lies between the marker's terminator and the sector size and covers the extent
    // too. Overwriting it must not cost the image its acceptance.
    for (int i = 179; i < 442; ++i)
        spareBytes[385 + i] = static_cast<char>(0xA5);
    QByteArray kind5 = good;
    kind5[385 + 4] = 5;

    struct Case {
        const char* name;
        std::uint64_t dataBytes;
        QByteArray trailer;
        ImageTrailerStatus expected;
    };
    // "X.IMG" and "noext" hold the same valid trailer as "good.img", so the name alone turns them
    // away, and the suffix is case-sensitive. "block-only.img" has an intact block but lacks the
    // 385 descriptor bytes that its kind asks for.
    const Case cases[] = {
        {"good.img", 131072ull * 512, good, ImageTrailerStatus::Accepted},
        {"wrongmarker.img", 4096, wrongChar, ImageTrailerStatus::NotOwnImage},
        {"spare.img", 4096, spareBytes, ImageTrailerStatus::Accepted},
        {"X.IMG", 4096, good, ImageTrailerStatus::UndefinedFormat},
        {"noext", 4096, good, ImageTrailerStatus::UndefinedFormat},
        {"short.img", 0, QByteArray(100, 'a'), ImageTrailerStatus::UndefinedFormat},
        {"block-only.img", 0, good.right(512), ImageTrailerStatus::UndefinedFormat},
        {"kind5.img", 4096, kind5, ImageTrailerStatus::UndefinedFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = writeImage(QLatin1String(c.name), c.dataBytes, c.trailer);
        EXPECT_EQ(ReadImageTrailerFile(p).status, c.expected);

        // A new state for each case keeps an accepted image from leaving its entry to the next
        // one. A rejected image must add no entry and leave the image mode off.
        DriveListState drives;
        const ImageTrailerOutcome o = ReadImageTrailer(drives, p);
        EXPECT_EQ(o.status, c.expected);
        EXPECT_EQ(drives.list->size(), c.expected == ImageTrailerStatus::Accepted ? 1u : 0u);
        EXPECT_EQ(drives.ImageSourceActive.load(), c.expected == ImageTrailerStatus::Accepted ? 1 : 0);
    }
    EXPECT_EQ(ReadImageTrailerFile(path(QStringLiteral("missing.img"))).status, ImageTrailerStatus::UndefinedFormat);
    EXPECT_EQ(ReadImageTrailerFile(tmp.path() + QStringLiteral("/dir.img")).status, ImageTrailerStatus::UndefinedFormat);
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("dir.img")));
    EXPECT_EQ(ReadImageTrailerFile(path(QStringLiteral("dir.img"))).status, ImageTrailerStatus::UndefinedFormat);
    QDR_REQUIRE_TOOL("mkfifo");
    // A plain open of a FIFO for reading waits until a writer appears, so the reader has to turn
    // it away without waiting, or this test would hang.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfifo"), {path(QStringLiteral("fifo.img"))}), 0);
    EXPECT_EQ(ReadImageTrailerFile(path(QStringLiteral("fifo.img"))).status, ImageTrailerStatus::UndefinedFormat);
}

TEST_F(ImageTrailerTest, EmptyPathDoesNothing)
{
    DriveListState drives;
    // One entry is there beforehand so that an emptied list would show up as well as a grown one.
    drives.list->append(kFixedDisk, 0x80);
    EXPECT_EQ(ReadImageTrailer(drives, QString()).status, ImageTrailerStatus::EmptyPath);
    EXPECT_EQ(CheckImageTrailer(drives, QString()).status, ImageTrailerStatus::EmptyPath);
    EXPECT_EQ(drives.list->size(), 1u);
    EXPECT_EQ(drives.CurrentDrive, nullptr);
    EXPECT_EQ(drives.ImageSourceActive.load(), 0);
}

TEST_F(ImageTrailerTest, ReadImageTrailerLeavesOneEntry)
{
    const QString p = writeImage(QStringLiteral("disk.img"), 131072ull * 512, fixedDiskTrailer());
    DriveListState drives;
    drives.list->append(kFixedDisk, 0x80);
    // This entry uses up number 257 in the old list.
    drives.list->append(kVolume, drives.list->takeNextDriveNumber());
    const ImageTrailerOutcome o = ReadImageTrailer(drives, p);
    ASSERT_EQ(o.status, ImageTrailerStatus::Accepted);
    ASSERT_EQ(drives.list->size(), 1u);
    const DriveListNode* n = drives.head();
    // The image gets 257 again although that number was taken above, so numbering starts afresh
    // when the reader replaces the entries.
    EXPECT_EQ(n->id, 257);
    EXPECT_EQ(n->kind, kImageFixedDisk);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(drives.CurrentDrive, n);
    EXPECT_EQ(drives.ImageFilePath, p);
    EXPECT_EQ(n->imagePath, p);
    // The name is the file name without its directory, while `imagePath` keeps the full path.
    EXPECT_EQ(n->name, QStringLiteral("disk.img"));
    EXPECT_EQ(n->createdText, kCreated);
    EXPECT_EQ(n->sizeText, QByteArray("64.00 MB"));
    ASSERT_TRUE(n->disk && n->disk->identity);
    EXPECT_EQ(n->disk->totalSectors, 131072u);
    EXPECT_EQ(n->disk->identity->model, QByteArray("QEMU HARDDISK"));
    EXPECT_EQ(QString::fromLatin1(imageTypeText(n->kind)), QStringLiteral("Physical Disk Image "));
}

TEST_F(ImageTrailerTest, OpticalImageHasNoRecordAndCountsFourPerSector)
{
    DriveListNode src;
    src.kind = kOpticalDrive;
    // An empty record gives the writer a place to put the sector size, which becomes 2048 for an
    // optical source.
    src.disk.emplace();
    const QByteArray bytes = BuildImageTrailer(src, 0, 10, kCreated).encode();
    EXPECT_EQ(src.disk->bytesPerSector, 2048u);
    const QString p = writeImage(QStringLiteral("cd.img"), 10 * 2048, bytes);
    DriveListState drives;
    const ImageTrailerOutcome o = CheckImageTrailer(drives, p);
    ASSERT_EQ(o.status, ImageTrailerStatus::Accepted);
    // Ten sectors of 2048 bytes are 20480 bytes, or 40 units of 512.
    EXPECT_EQ(o.sectorCount, 40u);
    ASSERT_EQ(drives.list->size(), 1u);
    EXPECT_EQ(drives.head()->kind, kImageOptical);
    // The entry must carry neither record, so code that walks the list has to test both before
    // using them.
    EXPECT_FALSE(drives.head()->disk);
    EXPECT_FALSE(drives.head()->volume);
}

TEST_F(ImageTrailerTest, DamagedTailsTable)
{
    const QByteArray good = fixedDiskTrailer();
    QByteArray badExtent = good;
    // The range now begins at 7 and spans 131065 sectors, which no longer agrees with the stored
    // count of 131072. The reader drops the extent but still accepts the trailer.
    bytes::putLe64(reinterpret_cast<std::uint8_t*>(badExtent.data()) + 385 + 200, 7);   // start != 0
    QByteArray volumeKind = good;
    // With 442 descriptor bytes the trailer needs 954 bytes, but this tail has only 897.
    volumeKind[385 + 4] = 7;   // asks for 442 descriptor bytes
    QByteArray unterminated = good;
    // Fills the creation text, 32 two-byte characters from 447 to 510, so that no terminator is
    // left. The closing byte at 511 stays as it was.
    for (int i = 447; i < 511; i += 2) {
        unterminated[385 + i] = 'Z';
        unterminated[385 + i + 1] = 0;
    }
    struct Case {
        const char* name;
        QByteArray tail;
        std::uint64_t fileSize;
        ImageTrailerStatus status;
        bool extent;
    };
    // The tail and the file size are given separately, so a tail can be too short for its trailer
    // although the file is large. 954 bytes are the longest trailer, 442 + 512. The all-zero tail
    // also has kind 0, and its status shows that the marker is judged before the kind.
    const Case cases[] = {
        {"empty", QByteArray(), 0, ImageTrailerStatus::UndefinedFormat, false},
        {"511 bytes", good.right(511), 511, ImageTrailerStatus::UndefinedFormat, false},
        {"block without descriptor", good.right(512), 512, ImageTrailerStatus::UndefinedFormat, false},
        {"tail shorter than the file", good.right(600), 1 << 20, ImageTrailerStatus::UndefinedFormat, false},
        {"descriptor only", good, 897, ImageTrailerStatus::Accepted, true},
        {"inconsistent extent", badExtent, 131072ull * 512 + 897, ImageTrailerStatus::Accepted, false},
        {"kind 7 over a kind-6 tail", volumeKind, 1 << 20, ImageTrailerStatus::UndefinedFormat, false},
        {"unterminated creation text", unterminated, 897, ImageTrailerStatus::Accepted, true},
        {"all zero", QByteArray(954, '\0'), 954, ImageTrailerStatus::NotOwnImage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageTrailerRead r = DecodeImageTrailer(c.tail, c.fileSize);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.trailer.hasExtent, c.extent);
        // The text is cut to 31 characters even when its terminator is missing.
        EXPECT_LE(r.trailer.createdText.size(), 31);
    }
}

TEST_F(ImageTrailerTest, CountOfImagesBeyondTwoTebibytesComesFromTheFileSize)
{
    // That is 6442450944 sectors, more than the 32-bit count field can hold. The field keeps the
    // remainder modulo 2^32, 2147483648.
    const std::uint64_t sectors = 3ull * 1024 * 1024 * 1024 * 2;   // 3 TiB in 512-byte sectors
    DriveListNode src = fixedDiskSource();
    src.disk->totalSectors = sectors;
    ImageTrailer t = BuildImageTrailer(src, 0, sectors, kCreated);
    // The full count must come out the same whether or not an extent is stored. Without one, the
    // file size has to make up for the lost upper bits.
    for (const bool extent : {true, false}) {
        SCOPED_TRACE(extent);
        t.hasExtent = extent;
        // The file is sparse and takes up little space, but the file system under the temporary
        // directory must allow a length of 3 TiB.
        const QString p = writeImage(QStringLiteral("big%1.img").arg(extent), sectors * 512, t.encode());
        const ImageTrailerRead r = ReadImageTrailerFile(p);
        ASSERT_EQ(r.status, ImageTrailerStatus::Accepted);
        EXPECT_EQ(r.storedCount, static_cast<std::uint32_t>(sectors));
        EXPECT_EQ(r.trailer.sectorCount, sectors);
        DriveListState drives;
        ASSERT_EQ(ReadImageTrailer(drives, p).sectorCount, sectors);
        EXPECT_EQ(drives.head()->disk->totalSectors, sectors);
    }
}

TEST_F(ImageTrailerTest, PartialImageKeepsItsRangeStart)
{
    // The file holds only the copied range, 131072 - 2048 = 129024 sectors, and the extent records
    // where on the source they began.
    const QString p = writeImage(QStringLiteral("tail.img"), (131072ull - 2048) * 512, fixedDiskTrailer(2048, 131072));
    const ImageTrailerRead r = ReadImageTrailerFile(p);
    ASSERT_EQ(r.status, ImageTrailerStatus::Accepted);
    EXPECT_TRUE(r.trailer.hasExtent);
    EXPECT_EQ(r.trailer.rangeStart, 2048u);
    EXPECT_EQ(r.trailer.rangeEnd, 131072u);
    // The count is the length of the range, not its end sector.
    EXPECT_EQ(r.trailer.sectorCount, 131072u - 2048);
}

TEST_F(ImageTrailerTest, RealFatDiskImageListsItsVolume)
{
    QDR_REQUIRE_TOOL("sfdisk");
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString disk = path(QStringLiteral("fat.img"));
    const QString part = path(QStringLiteral("part.raw"));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("64M"), disk}, &out), 0);
    // The shell receives the image path as `$0`. The one partition starts at sector 2048, takes
    // the rest of the disk because its size is left blank, and has type c, FAT32 with LBA.
    ASSERT_EQ(testutil::run(QStringLiteral("sh"),
                            {QStringLiteral("-c"), QStringLiteral("printf '2048,,c\\n' | sfdisk -q \"$0\""), disk},
                            &out),
              0)
        << out.constData();
    // The size is given in KiB: 64512 KiB are 129024 sectors, exactly the length of the partition.
    // Clusters of one sector keep the cluster count high enough for FAT32 on so small a volume.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"), QStringLiteral("1"),
                             QStringLiteral("-n"), QStringLiteral("IMGFAT"), QStringLiteral("-C"), part,
                             QStringLiteral("64512")},
                            &out),
              0)
        << out.constData();
    {
        // The inner scope closes the file, so buffered bytes reach it before the image is checked.
        QFile d(disk);
        ASSERT_TRUE(d.open(QIODevice::ReadWrite));
        ASSERT_TRUE(d.seek(2048 * 512));
        const QByteArray fs = testutil::readFile(part);
        ASSERT_EQ(d.write(fs), fs.size());
        // The trailer goes behind the last disk sector, so the sector numbers in the partition
        // table keep their meaning.
        ASSERT_TRUE(d.seek(d.size()));
        ASSERT_EQ(d.write(fixedDiskTrailer()), 897);
    }

    DriveListState drives;
    // Unlike `ReadImageTrailer`, the check keeps existing entries. The three nodes below are this
    // drive, the image and the volume found inside it.
    drives.list->append(kFixedDisk, 0x80);
    const ImageTrailerOutcome o = CheckImageTrailer(drives, disk);
    ASSERT_EQ(o.status, ImageTrailerStatus::Accepted);
    EXPECT_EQ(o.kind, kImageKindFixedDisk);
    EXPECT_EQ(o.sectorCount, 131072u);
    EXPECT_EQ(o.createdText, kCreated);
    // The pointers refer to nodes owned by `drives.list`, so the list must not change while they
    // are in use.
    std::vector<const DriveListNode*> nodes;
    drives.list->forEach([&](const DriveListNode& n) { nodes.push_back(&n); });
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1]->kind, kImageFixedDisk);
    EXPECT_EQ(nodes[1]->id, 257);
    EXPECT_EQ(nodes[2]->kind, kImageInnerVolume);
    ASSERT_TRUE(nodes[2]->volume);
    EXPECT_EQ(nodes[2]->volume->startSector, 2048u);
    EXPECT_EQ(nodes[2]->volume->fsFamily, kFamilyFat);

    // The same image file through the program's image-volume listing: the
    // trailer after the last partition changes nothing.
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--image-volumes"), disk}, &out), 0)
        << out.constData();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Column 2 holds the start sector and column 4 the file system name. `value` returns an empty
    // string for a missing column, so shorter lines simply do not match.
    const auto fat = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        const QStringList f = line.split(QLatin1Char('\t'));
        return f.value(2) == QLatin1String("2048") && f.value(4).startsWith(QLatin1String("FAT"));
    });
    EXPECT_NE(fat, lines.end()) << out.constData();

    // An entry of 2^32 - 1 sectors ends where the image's sectors end, not
    // after the trailer.
    {
        QFile d(disk);
        ASSERT_TRUE(d.open(QIODevice::ReadWrite));
        // The first partition entry starts at byte 446 of the boot sector, and its 32-bit sector
        // count lies 12 bytes in.
        ASSERT_TRUE(d.seek(446 + 12));
        ASSERT_EQ(d.write(QByteArray(4, char(0xFF))), 4);
    }
    DriveListState again;
    ASSERT_EQ(CheckImageTrailer(again, disk).status, ImageTrailerStatus::Accepted);
    const DriveListNode* volume = nullptr;
    again.list->forEach([&](const DriveListNode& n) {
        if (n.kind == kImageInnerVolume)
            volume = &n;
    });
    ASSERT_TRUE(volume && volume->volume);
    // The oversized entry is cut to the sectors left behind its start, 131072 - 2048 = 129024, so
    // the 897 trailer bytes are not counted as volume data.
    EXPECT_EQ(volume->volume->sectorCount, 131072u - 2048u);
    EXPECT_EQ(volume->volume->endSector, 131072u);
}

TEST(ImageCreationText, FormatsDateWeekdayAndTime)
{
    // The C locale fixes the weekday names to English whatever the machine's settings are. Month
    // and day carry no leading zeros, while the time fields are padded to two digits.
    const QLocale c(QLocale::C);
    EXPECT_EQ(FormatImageCreationText(QDateTime(QDate(2026, 3, 4), QTime(7, 5, 9)), c),
              QStringLiteral("2026/3/4 Wed 07:05:09"));
    EXPECT_EQ(FormatImageCreationText(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 0)), c),
              QStringLiteral("2026/12/14 Mon 23:59:00"));
}

TEST(ImageTrailerNotices, EachReaderShowsItsOwnMessages)
{
    using S = ImageTrailerStatus;
    using R = ImageTrailerReader;
    struct Case {
        S status;
        R reader;
        const char* text;
        int lines;
    };
    // A foreign image gets a message from the check only; the reader stays silent. Where nothing
    // is shown, the text is null and the line count 0, so callers must test the text first.
    const Case cases[] = {
        {S::UndefinedFormat, R::Read, "Undefined Image Format", 1},
        {S::UndefinedFormat, R::Check, "Undefined Image Format", 1},
        {S::NotOwnImage, R::Read, nullptr, 0},
        {S::NotOwnImage, R::Check, "Image is not created by Quorvex Data Recovery", 2},
        {S::EmptyPath, R::Check, nullptr, 0},
        {S::Accepted, R::Read, nullptr, 0},
    };
    for (const Case& c : cases) {
        const ImageTrailerNotice n = ImageTrailerNoticeFor(c.status, c.reader);
        EXPECT_EQ(n.text == nullptr, c.text == nullptr);
        // EXPECT does not end the test, so both pointers are checked before the strings are
        // compared.
        if (c.text && n.text) {
            EXPECT_STREQ(n.text, c.text);
        }
        EXPECT_EQ(n.lineCount, c.lines);
    }
}

TEST(ImageSuffix, OneRuleForWritersAndReaders)
{
    EXPECT_TRUE(hasImageSuffix(QStringLiteral("/a/b.img")));
    EXPECT_FALSE(hasImageSuffix(QStringLiteral("/a/X.IMG")));
    // Only the end of the whole path counts, so a directory called "images.img" does not make the
    // file inside it an image.
    EXPECT_FALSE(hasImageSuffix(QStringLiteral("/a/images.img/disk")));
    EXPECT_FALSE(hasImageSuffix(QStringLiteral("/a/b.img.bak")));
}

} // namespace
