// The lost-volume quick search over a disk image whose partition table is
// gone: made by sfdisk, mkfs.fat, mkntfs, mke2fs and mkfs.exfat at test time
// (fixtures/make_lost_images.sh), searched as a disk of the image-backed
// provider and as an image file.
#include "lostpartition/search_thread.h"

#include "core/global_app.h"
#include "core/limits.h"
#include "lostpartition/tests/lost_fixture.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

using test_support::failingReads;
using lostfixture::Fixture;
using lostfixture::LayoutEntry;
using lostfixture::SearchRun;
using lostfixture::lostImages;

platform::ImageBlockDeviceProvider* g_images = nullptr;

class LostQuickSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        g_images = provider.get();
        platform::installBlockDeviceProvider(std::move(provider));
        test_support::installFailingSource();
    }

    void SetUp() override
    {
        const Fixture& f = lostImages();
        if (f.skipped)
            GTEST_SKIP() << "fixture tools missing: " << f.failure.toStdString();
        ASSERT_TRUE(f.failure.isEmpty()) << f.failure.toStdString();
        ASSERT_EQ(f.layout.size(), 4u);
        failingReads() = {};
        GlobalAppInstance().scan.StopRequested.store(0);
    }

    void TearDown() override { failingReads() = {}; }

    static lostpartition::SearchTarget diskTarget(const QString& image)
    {
        g_images->setPhysicalDisk(0, image);
        platform::blockDevices().invalidate();
        lostpartition::SearchTarget t;
        t.driveId = 0x80;
        t.sourceSectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
        t.diskSectors = t.sourceSectors;
        return t;
    }

    static lostpartition::SearchTarget imageTarget(const QString& image)
    {
        lostpartition::SearchTarget t;
        t.imageSource = true;
        t.imagePath = image;
        return t;
    }

    static SearchRun search(ThreadForSearchVolume& thread, const lostpartition::SearchTarget& target,
                            std::shared_ptr<const DriveList> listed = nullptr)
    {
        return lostfixture::search(thread, target, std::move(listed), 0);
    }

    static QString copyImage(const QTemporaryDir& dir, const QString& name)
    {
        return lostfixture::copyImage(dir, name);
    }

    static void zeroSector(const QString& image, std::uint64_t sector) { lostfixture::zeroSector(image, sector); }

    // A drive list of one node, the fixture image as an image disk (id 0),
    // made the current list of `app`.
    static std::shared_ptr<DriveList> installImageDiskList(GlobalApp& app)
    {
        auto list = std::make_shared<DriveList>();
        DriveListNode& disk = list->append(kImageFixedDisk, 0);
        disk.disk = DiskRecord{};
        disk.imagePath = lostImages().image;
        app.drives.list = list;
        return list;
    }

    static const LayoutEntry& volume(const QString& type)
    {
        for (const auto& e : lostImages().layout)
            if (e.type == type)
                return e;
        static LayoutEntry none;
        ADD_FAILURE() << "no volume " << type.toStdString();
        return none;
    }
};

// The four volumes are found where sfdisk put them, with their sizes and
// file-system names, as a disk and as an image source: the three with boot
// sectors, and the ext4 one by its superblock.
TEST_F(LostQuickSearch, FindsTheLostVolumesOfADiskAndOfAnImage)
{
    const Fixture& f = lostImages();
    for (const bool image : {false, true}) {
        SCOPED_TRACE(image ? "image source" : "disk source");
        ThreadForSearchVolume thread;
        const SearchRun run = search(thread, image ? imageTarget(f.image) : diskTarget(f.image));
        EXPECT_EQ(run.init, 1);
        EXPECT_EQ(run.finish, 1);
        EXPECT_EQ(run.maxProgress, 1);
        EXPECT_GT(run.progress, 0);
        ASSERT_EQ(run.found.size(), 4u);
        EXPECT_EQ(run.names, (QStringList{"Std Vol 1", "Std Vol 2", "Std Vol 3", "Std Vol 4"}));

        struct Expected {
            QString type;
            QString fsName;
            std::uint8_t fsCode;
            std::uint8_t family;
        };
        const Expected expected[] = {
            {"FAT32", "FAT32", kFsFat32, kFamilyFat},
            {"NTFS", "NTFS", kFsNtfs, kFamilyNtfs},
            {"ext4", "EXTx", 0x83, kFamilyExt},
            {"exFAT", "exFAT", kFsExFat, kFamilyExFat},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].type.toStdString());
            const DriveListNode& n = run.found[i];
            ASSERT_TRUE(n.volume.has_value());
            const VolumeRecord& v = *n.volume;
            const LayoutEntry& made = volume(expected[i].type);
            EXPECT_EQ(v.startSector, made.start);
            EXPECT_EQ(v.fsName, expected[i].fsName);
            EXPECT_EQ(v.fsCode, expected[i].fsCode);
            EXPECT_EQ(v.fsFamily, expected[i].family);
            EXPECT_EQ(v.rootPath, run.names[static_cast<int>(i)]);
            EXPECT_EQ(v.partitionOrdinal, i + 1);
            EXPECT_FALSE(v.sizeText.isEmpty());
            EXPECT_EQ(n.kind, image ? kImageLostVolumeQuick : kLostVolumeQuick);
            EXPECT_EQ(v.diskId, image ? 255 : 0x80);
            EXPECT_EQ(run.disks[i], image ? 127 : 0);
            EXPECT_EQ(n.imagePath, image ? f.image : QString());
            EXPECT_EQ(n.next, nullptr);
        }
        // mkfs.fat rounds the FAT32 volume down to whole tracks; mkntfs
        // keeps the partition's last sector for the backup boot sector;
        // the exFAT volume is the whole partition and ends at the disk's
        // last sector.
        const VolumeRecord& fat = *run.found[0].volume;
        EXPECT_LE(fat.sectorCount, volume("FAT32").count);
        EXPECT_GT(fat.sectorCount, volume("FAT32").count - 64);
        EXPECT_EQ(fat.endSector, fat.startSector + fat.sectorCount - 1);
        EXPECT_EQ(fat.rootCluster, 2u);
        EXPECT_EQ(fat.reservedSectors, 32u);
        const VolumeRecord& ntfs = *run.found[1].volume;
        EXPECT_EQ(ntfs.sectorCount, volume("NTFS").count - 1);
        EXPECT_EQ(ntfs.endSector, ntfs.startSector + ntfs.sectorCount);
        EXPECT_EQ(ntfs.ntfsSectorsPerCluster, 8);
        const VolumeRecord& ext = *run.found[2].volume;
        EXPECT_EQ(ext.sectorCount, volume("ext4").count);
        EXPECT_EQ(ext.extSuperblockSector, ext.startSector + 2);
        const VolumeRecord& exfat = *run.found[3].volume;
        EXPECT_EQ(exfat.sectorCount, volume("exFAT").count);
        EXPECT_EQ(exfat.endSector + 1, f.sectors);
    }
}

// The disk of fixtures/make_odd_start_images.sh (4 GiB, sparse, sector 0
// zeroed): volumes made by mkfs.fat, mkfs.exfat and mkntfs at odd sectors,
// away from every place where volumes usually begin, some of them with a
// hidden-sector field that names another place.
struct OddStartDisk {
    QString image;
    std::vector<LayoutEntry> layout;
    std::vector<std::uint64_t> hidden;   // each volume's hidden-sector field
    bool skipped = false;
    QString failure;
};

const OddStartDisk& oddStartDisk()
{
    static const OddStartDisk disk = [] {
        OddStartDisk out;
        const QString dir = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("odd-start-images"));
        QByteArray log;
        const int rc = testutil::runFixtureScript(QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_odd_start_images.sh"),
                                                  dir, {}, &log);
        if (rc != 0) {
            out.skipped = testutil::fixtureSkipped(rc);
            out.failure = QString::fromUtf8(log);
            return out;
        }
        out.image = QDir(dir).filePath(QStringLiteral("odd.img"));
        for (const QByteArray& line : testutil::readFile(QDir(dir).filePath(QStringLiteral("odd.layout"))).split('\n')) {
            const auto parts = line.split(' ');
            if (parts.size() != 4)
                continue;
            out.layout.push_back({parts[0].toULongLong(), parts[1].toULongLong(), QString::fromUtf8(parts[2])});
            out.hidden.push_back(parts[3].toULongLong());
        }
        return out;
    }();
    return disk;
}

// Every volume of the odd-start disk is found at its start, once, with its
// file system, whether its boot sector says where it starts or not, as a
// disk and as an image, and with the main boot sectors of the exFAT volume
// and of an NTFS one zeroed (found through their backups, 12 sectors on and
// at the volume's end); the source is read once, in order, in 8 MiB reads
// (a chunk is read again only after a volume was found in it).
TEST_F(LostQuickSearch, FindsEveryVolumeAtAnOddSectorOnce)
{
    const OddStartDisk& disk = oddStartDisk();
    if (disk.skipped)
        GTEST_SKIP() << "fixture tools missing: " << disk.failure.toStdString();
    ASSERT_TRUE(disk.failure.isEmpty()) << disk.failure.toStdString();
    ASSERT_EQ(disk.layout.size(), 6u);
    std::size_t saysAnother = 0;
    for (std::size_t i = 0; i < disk.layout.size(); ++i) {
        const std::uint64_t start = disk.layout[i].start;
        EXPECT_NE(start % 2, 0u);
        EXPECT_GT(start % lostpartition::kQuickAlignSectors, 1u);
        EXPECT_LT(start % lostpartition::kQuickAlignSectors, lostpartition::kQuickAlignSectors - 12);
        EXPECT_GT(start % lostpartition::kQuickCylinderSectors, lostpartition::kQuickTrackSectors + 1);
        EXPECT_LT(start % lostpartition::kQuickCylinderSectors, lostpartition::kQuickCylinderSectors - 12);
        saysAnother += disk.layout[i].type == QStringLiteral("exFAT") || disk.hidden[i] != start ? 1 : 0;
    }
    EXPECT_GE(saysAnother, 3u);
    EXPECT_LT(saysAnother, disk.layout.size());
    const std::uint64_t size = static_cast<std::uint64_t>(QFileInfo(disk.image).size());

    QTemporaryDir dir;
    const QString withBackups = dir.filePath(QStringLiteral("backups.img"));
    ASSERT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"), disk.image, withBackups}), 0);
    for (std::size_t i = 0; i < disk.layout.size(); ++i)
        if (disk.layout[i].type == QStringLiteral("exFAT") || disk.hidden[i] == 63)
            zeroSector(withBackups, disk.layout[i].start);

    enum class Source { Disk, Image, ImageWithBackupsOnly };
    for (const Source source : {Source::Disk, Source::Image, Source::ImageWithBackupsOnly}) {
        const bool asImage = source != Source::Disk;
        const QString image = source == Source::ImageWithBackupsOnly ? withBackups : disk.image;
        SCOPED_TRACE(source == Source::Disk    ? "disk source"
                     : source == Source::Image ? "image source"
                                               : "main boot sectors zeroed");
        std::mutex readsLock;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> chunkReads;
        failingReads().path = image;
        failingReads().onReadRange = [&](std::uint64_t offset, std::uint64_t bytes) {
            const std::lock_guard<std::mutex> lock(readsLock);
            if (bytes == std::uint64_t{ThreadForSearchVolume::kChunkSectors} * 512 || offset + bytes == size)
                chunkReads.emplace_back(offset, bytes);
        };
        ThreadForSearchVolume thread;
        const SearchRun run = search(thread, asImage ? imageTarget(image) : diskTarget(image));
        failingReads().onReadRange = nullptr;
        EXPECT_EQ(run.finish, 1);
        ASSERT_EQ(run.found.size(), disk.layout.size()) << run.names.join(u',').toStdString();
        for (std::size_t i = 0; i < disk.layout.size(); ++i) {
            const LayoutEntry& made = disk.layout[i];
            SCOPED_TRACE(made.type.toStdString() + " at " + std::to_string(made.start));
            const VolumeRecord& v = *run.found[i].volume;
            EXPECT_EQ(v.startSector, made.start);
            EXPECT_EQ(v.fsName, made.type == QStringLiteral("FAT16") ? QStringLiteral("FAT") : made.type);
            EXPECT_EQ(run.found[i].kind, asImage ? kImageLostVolumeQuick : kLostVolumeQuick);
            // mkntfs keeps the last sector for the backup boot sector.
            EXPECT_EQ(v.sectorCount, made.type == QStringLiteral("NTFS") ? made.count - 1 : made.count);
        }

        ASSERT_FALSE(chunkReads.empty());
        std::uint64_t chunkBytes = 0;
        for (std::size_t i = 0; i < chunkReads.size(); ++i) {
            chunkBytes += chunkReads[i].second;
            if (i > 0) {
                EXPECT_GT(chunkReads[i].first, chunkReads[i - 1].first) << "read " << i;
            }
        }
        EXPECT_EQ(chunkReads.front().first, 0u);
        EXPECT_EQ(chunkReads.back().first + chunkReads.back().second, size);
        // Passed over: most of each volume. Read again: at most a chunk
        // for each volume found.
        const std::uint64_t chunk = std::uint64_t{ThreadForSearchVolume::kChunkSectors} * 512;
        EXPECT_LE(chunkBytes, size + disk.layout.size() * chunk);
        EXPECT_GE(chunkBytes, size - disk.layout.size() * disk.layout[0].count * 512);
    }
}

// Three ext4 volumes alone on a disk, with no partition table and no sector
// that ends in 55 AA anywhere (mke2fs made): one at a 1 MiB boundary, one
// right after it at no boundary, one at a cylinder of the 255-head,
// 63-sector geometry. Each is found where it was put, with its size, as a
// disk and as an image, and the search reads the disk once (nothing is
// passed over) and little besides.
TEST_F(LostQuickSearch, FindsExtVolumesWhereVolumesBegin)
{
    const Fixture& f = lostImages();
    const QString image = QDir(f.dir).filePath(QStringLiteral("lost-ext.img"));
    std::vector<LayoutEntry> made;
    for (const QByteArray& line : testutil::readFile(QDir(f.dir).filePath(QStringLiteral("lost-ext.layout"))).split('\n')) {
        const auto parts = line.split(' ');
        if (parts.size() == 3)
            made.push_back({parts[0].toULongLong(), parts[1].toULongLong(), QString::fromUtf8(parts[2])});
    }
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].start % lostpartition::kQuickAlignSectors, 0u);
    EXPECT_EQ(made[1].start, made[0].start + made[0].count);
    EXPECT_NE(made[1].start % lostpartition::kQuickAlignSectors, 0u);
    EXPECT_EQ(made[2].start % lostpartition::kQuickCylinderSectors, 0u);
    EXPECT_NE(made[2].start % lostpartition::kQuickAlignSectors, 0u);
    const std::uint64_t size = static_cast<std::uint64_t>(QFileInfo(image).size());

    for (const bool asImage : {false, true}) {
        SCOPED_TRACE(asImage ? "image source" : "disk source");
        std::atomic<std::uint64_t> bytes{0};
        failingReads().path = image;
        failingReads().onReadRange = [&](std::uint64_t, std::uint64_t n) { bytes += n; };
        ThreadForSearchVolume thread;
        const SearchRun run = search(thread, asImage ? imageTarget(image) : diskTarget(image));
        failingReads().onReadRange = nullptr;
        EXPECT_EQ(run.finish, 1);
        ASSERT_EQ(run.found.size(), 3u);
        EXPECT_EQ(run.names, (QStringList{"Std Vol 1", "Std Vol 2", "Std Vol 3"}));
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const VolumeRecord& v = *run.found[i].volume;
            EXPECT_EQ(v.startSector, made[i].start);
            EXPECT_EQ(v.sectorCount, made[i].count);
            EXPECT_EQ(v.extSuperblockSector, made[i].start + 2);
            EXPECT_EQ(v.fsFamily, kFamilyExt);
            EXPECT_EQ(run.found[i].kind, asImage ? kImageLostVolumeQuick : kLostVolumeQuick);
        }
        // The disk, and what the ext check reads of each volume.
        EXPECT_GE(bytes.load(), size);
        EXPECT_LT(bytes.load(), size + size / 100) << bytes.load() << " bytes read of " << size;
    }
}

// With the NTFS main boot sector zeroed, the volume is found from the
// backup at its end (start = backup - total sectors).
TEST_F(LostQuickSearch, FindsNtfsThroughItsBackupBootSector)
{
    QTemporaryDir dir;
    const QString image = copyImage(dir, QStringLiteral("ntfs-backup.img"));
    const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
    zeroSector(image, ntfs.start);
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(image));
    ASSERT_EQ(run.found.size(), 4u);
    const VolumeRecord& v = *run.found[1].volume;
    EXPECT_EQ(v.fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(v.startSector, ntfs.start);
    EXPECT_EQ(v.sectorCount, ntfs.count - 1);
    EXPECT_EQ(run.found[2].volume->startSector, volume(QStringLiteral("ext4")).start);
    EXPECT_EQ(run.found[3].volume->startSector, volume(QStringLiteral("exFAT")).start);
}

// An image cut off inside the NTFS volume (and not at a sector boundary):
// the volumes before the cut are found (NTFS through its $MFT, its backup
// boot sector being gone), nothing past it, and the search ends.
TEST_F(LostQuickSearch, ATruncatedImageEndsCleanly)
{
    QTemporaryDir dir;
    const QString image = copyImage(dir, QStringLiteral("cut.img"));
    const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
    ASSERT_TRUE(QFile::resize(image, static_cast<qint64>(ntfs.start * 512 + (100ll << 20) + 100)));
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(image));
    EXPECT_EQ(run.finish, 1);
    ASSERT_EQ(run.found.size(), 2u);
    EXPECT_EQ(run.found[0].volume->fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(run.found[1].volume->fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(run.found[1].volume->startSector, ntfs.start);
    EXPECT_EQ(thread.sourceSectors(), ntfs.start + 204800);
}

// A size field of the first volume's boot sector that cannot be right (it
// reaches far past the 80 MiB disk) hides no later volume: the FAT16 volume
// whose 32-bit total is 0xFFFFFFF0 (the 16-bit one 0) is still FAT16, told
// by its FAT's length and passed over by it; the NTFS volume whose total is
// 0xFFFFFFFFFFFF is found through its $MFT and not passed over. Both are
// found at their starts, the FAT16 volume at 90001 after them.
TEST_F(LostQuickSearch, ASizePastTheDiskHidesNoLaterVolume)
{
    struct Patch {
        qint64 offset;
        QByteArray bytes;
    };
    struct Case {
        const char* what;
        QString image;
        std::vector<Patch> patches;
        std::uint8_t fsCode;
        QString fsName;
    };
    const qint64 boot = 2048 * 512;
    const Case cases[] = {
        {"FAT16, 32-bit total 0xFFFFFFF0", QStringLiteral("pair-fat16.img"),
         {{boot + 0x13, QByteArray::fromHex("0000")}, {boot + 0x20, QByteArray::fromHex("f0ffffff")}}, kFsFat16,
         QStringLiteral("FAT")},
        {"NTFS, total 0xFFFFFFFFFFFF", QStringLiteral("ntfs-fat16.img"),
         {{boot + 40, QByteArray::fromHex("ffffffffffff0000")}}, kFsNtfs, QStringLiteral("NTFS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString image = dir.filePath(c.image);
        ASSERT_EQ(testutil::run(QStringLiteral("cp"), {QStringLiteral("--sparse=always"),
                                                       QDir(lostImages().dir).filePath(c.image), image}),
                  0);
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (const Patch& patch : c.patches) {
            ASSERT_TRUE(file.seek(patch.offset));
            ASSERT_EQ(file.write(patch.bytes), patch.bytes.size());
        }
        file.close();
        ThreadForSearchVolume thread;
        const SearchRun run = search(thread, imageTarget(image));
        EXPECT_EQ(run.finish, 1);
        ASSERT_EQ(run.found.size(), 2u) << run.names.join(u',').toStdString();
        const VolumeRecord& first = *run.found[0].volume;
        EXPECT_EQ(first.startSector, 2048u);
        EXPECT_EQ(first.fsCode, c.fsCode);
        EXPECT_EQ(first.fsName, c.fsName);
        const VolumeRecord& second = *run.found[1].volume;
        EXPECT_EQ(second.startSector, 90001u);
        EXPECT_EQ(second.fsCode, kFsFat16);
        EXPECT_EQ(second.fsName, QStringLiteral("FAT"));
    }
}

// Sectors crafted to pass, one after another, for boot sectors of small FAT
// volumes (1 reserved sector, two FATs of one sector, 5,000 sectors), each
// beginning F8 FF FF as the first FAT of the one before it: 6,000 of them
// from sector 4096 of a 16 MiB image. The search still reads the image once,
// in 8 MiB reads, besides one sector (the FAT's) for each of them, and ends
// with as many volumes as a search keeps, the first ones sector after sector.
TEST_F(LostQuickSearch, CraftedBootSectorsDoNotStallTheSearch)
{
    QByteArray crafted(512, '\0');
    const auto put16 = [&](int at, std::uint16_t v) {
        crafted[at] = static_cast<char>(v & 0xFF);
        crafted[at + 1] = static_cast<char>(v >> 8);
    };
    crafted[0] = '\xF8';
    crafted[1] = '\xFF';
    crafted[2] = '\xFF';
    put16(0x0B, 512);
    crafted[0x0D] = 1;
    put16(0x0E, 1);
    crafted[0x10] = 2;
    put16(0x11, 16);
    put16(0x13, 5000);
    crafted[0x15] = '\xF8';
    put16(0x16, 1);
    crafted[510] = 0x55;
    crafted[511] = '\xAA';
    constexpr std::uint64_t kFirst = 4096;
    constexpr int kCrafted = 6000;
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("crafted.img"));
    const std::uint64_t size = 16ull << 20;
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(static_cast<qint64>(size)));
        ASSERT_TRUE(file.seek(static_cast<qint64>(kFirst * 512)));
        ASSERT_EQ(file.write(crafted.repeated(kCrafted)), kCrafted * 512);
    }

    std::atomic<std::uint64_t> largeBytes{0};
    std::atomic<std::uint64_t> smallReads{0};
    failingReads().path = image;
    failingReads().onReadRange = [&](std::uint64_t, std::uint64_t bytes) {
        if (bytes > 512)
            largeBytes += bytes;
        else
            ++smallReads;
    };
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(image));
    failingReads().onReadRange = nullptr;
    EXPECT_EQ(run.finish, 1);
    EXPECT_EQ(largeBytes.load(), size);
    EXPECT_LE(smallReads.load(), std::uint64_t{kCrafted});
    ASSERT_EQ(run.found.size(), limits::kMaxFoundVolumes);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.found[i].volume->startSector, kFirst + i);
        EXPECT_EQ(run.found[i].volume->fsCode, kFsFat16);
    }
}

// A chunk that cannot be read whole is read sector by sector, and only the
// sector that fails is passed over: it holds the NTFS boot sector, so NTFS
// comes from its backup; the rest is found.
TEST_F(LostQuickSearch, AFailedReadSkipsOnlyItsSector)
{
    const Fixture& f = lostImages();
    const LayoutEntry& ntfs = volume(QStringLiteral("NTFS"));
    const std::uint64_t badByte = ntfs.start * 512;
    std::atomic<bool> chunkFailed{false};
    failingReads().path = f.image;
    failingReads().failSectors(ntfs.start);
    failingReads().onRead = [&](std::uint64_t offset) {
        if (offset <= badByte && badByte - offset < std::uint64_t{ThreadForSearchVolume::kChunkSectors} * 512)
            chunkFailed = true;
    };
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(f.image));
    EXPECT_TRUE(chunkFailed.load());
    ASSERT_EQ(run.found.size(), 4u);
    EXPECT_EQ(run.found[0].volume->fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(run.found[1].volume->fsName, QStringLiteral("NTFS"));
    EXPECT_EQ(run.found[1].volume->startSector, ntfs.start);
    EXPECT_EQ(run.found[1].volume->sectorCount, ntfs.count - 1);
    const std::vector<UnreadableRange> ranges = thread.unreadable()->ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, ntfs.start);
    EXPECT_EQ(ranges[0].length, 1u);
    EXPECT_EQ(run.found[2].volume->fsName, QStringLiteral("EXTx"));
    EXPECT_EQ(run.found[3].volume->fsName, QStringLiteral("exFAT"));
}

// A sector that cannot be read is not passed over without a word: the
// search's record holds it, with the reason, and only it; the volumes around
// it are found.
TEST_F(LostQuickSearch, AnUnreadableSectorIsRecordedWithItsReason)
{
    const Fixture& f = lostImages();
    // Near a 1 MiB boundary inside the ext volume, which the quick search
    // reads on its way through, far from every boot sector.
    const std::uint64_t place = volume(QStringLiteral("ext4")).start + 3 * ThreadForSearchVolume::kChunkSectors;
    ASSERT_EQ(place % lostpartition::kQuickAlignSectors, 0u);
    const std::uint64_t bad = place + 5;
    failingReads().path = f.image;
    failingReads().failSectors(bad);
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(f.image));
    EXPECT_EQ(run.found.size(), 4u);
    const std::vector<UnreadableRange> ranges = thread.unreadable()->ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, bad);
    EXPECT_EQ(ranges[0].length, 1u);
    EXPECT_EQ(ranges[0].reason, platform::ReadError::Io);

    // The next search starts a record of its own.
    failingReads() = {};
    const UnreadableRangesPtr first = thread.unreadable();
    search(thread, imageTarget(f.image));
    EXPECT_TRUE(thread.unreadable()->empty());
    EXPECT_EQ(first->rangeCount(), 1u) << "the record handed out before stays as it was";
}

// Stop over a slow source ends the search at once, with the volumes found
// before it.
TEST_F(LostQuickSearch, StopEndsTheSearchOverASlowSourceWithoutReadingOn)
{
    const Fixture& f = lostImages();
    failingReads().path = f.image;
    lostfixture::expectStopEndsTheSearch(imageTarget(f.image), 0, 4, 4);
}

// Installed volumes are not reported again by a second search of the same
// source; the new list keeps the old one's nodes and the current drive.
TEST_F(LostQuickSearch, ASecondSearchAddsNoDuplicates)
{
    const Fixture& f = lostImages();
    GlobalApp& app = GlobalAppInstance();
    const auto start = installImageDiskList(app);
    app.drives.setCurrentDrive(start, start->head());

    ThreadForSearchVolume thread;
    const SearchRun first = search(thread, imageTarget(f.image), app.drives.list);
    ASSERT_EQ(first.found.size(), 4u);
    const auto before = app.drives.list;
    const auto installed = InstallFoundVolumes(app, thread.foundNodes());
    ASSERT_EQ(installed.size(), 4u);
    EXPECT_NE(app.drives.list, before);
    EXPECT_EQ(before->size(), 1u);
    EXPECT_EQ(app.drives.list->size(), 5u);
    EXPECT_EQ(app.drives.CurrentDrive, app.drives.list->head());
    EXPECT_EQ(app.drives.CurrentDrive->id, 0);
    EXPECT_EQ(installed[0]->id, 1);
    EXPECT_EQ(installed[3]->next, nullptr);
    EXPECT_EQ(app.drives.list->head()->next, installed[0]);

    const SearchRun second = search(thread, imageTarget(f.image), app.drives.list);
    EXPECT_TRUE(second.found.empty());
    EXPECT_EQ(second.finish, 1);
    app.drives.setCurrentDrive(nullptr, nullptr);
    app.drives.list = std::make_shared<DriveList>();
}

// A stop asked for in the middle of the pass ends it; the finish signal still
// comes, and the flags are cleared.
TEST_F(LostQuickSearch, AStopMidSearchStillFinishes)
{
    const Fixture& f = lostImages();
    std::atomic<int> reads{0};
    failingReads().path = f.image;
    failingReads().onRead = [&](std::uint64_t) {
        if (++reads == 3)
            GlobalAppInstance().scan.StopRequested.store(1);
    };
    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(f.image));
    EXPECT_EQ(run.init, 1);
    EXPECT_EQ(run.finish, 1);
    EXPECT_LT(run.found.size(), 3u);
    EXPECT_LT(reads.load(), 20);
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().scan.ScanInProgress.load(), 0);
}

// A source of no sectors: Init, one SetMaxProgressValue(100), Finish and
// nothing else; a missing image behaves the same.
TEST_F(LostQuickSearch, AnEmptySourceOnlyStartsAndFinishes)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.img"));
    ASSERT_TRUE(testutil::writeFile(empty, {}));
    for (const QString& image : {empty, dir.filePath(QStringLiteral("missing.img"))}) {
        ThreadForSearchVolume thread;
        const SearchRun run = search(thread, imageTarget(image));
        EXPECT_EQ(run.init, 1);
        EXPECT_EQ(run.finish, 1);
        EXPECT_EQ(run.maxProgress, 1);
        EXPECT_EQ(run.progress, 0);
        EXPECT_EQ(run.info, 0);
        EXPECT_TRUE(run.found.empty());
    }
}

// A start while a search runs is refused, without waiting for it.
TEST_F(LostQuickSearch, AStartWhileSearchingIsRefused)
{
    const Fixture& f = lostImages();
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    failingReads().path = f.image;
    failingReads().onRead = [&](std::uint64_t) {
        entered = true;
        while (!release)
            std::this_thread::yield();
    };
    ThreadForSearchVolume thread;
    int finish = 0;
    QObject context;
    QObject::connect(&thread, &ThreadForSearchVolume::FinishQuickSearchLostVolume, &context, [&] { ++finish; });
    ASSERT_TRUE(thread.StartSearch(0, imageTarget(f.image), nullptr));
    ASSERT_TRUE(testutil::spinUntil([&] { return entered.load(); }, 60000));
    EXPECT_FALSE(thread.StartSearch(0, imageTarget(f.image), nullptr));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1);
    failingReads().onRead = nullptr;
    release = true;
    EXPECT_TRUE(testutil::spinUntil([&] { return finish == 1; }, 60000));
    thread.wait();
}

// A reader that holds the old drive list while found volumes are installed
// sees its nodes unchanged (run under the ThreadSanitizer preset too).
TEST_F(LostQuickSearch, AReaderOfTheOldListKeepsItsNodes)
{
    const Fixture& f = lostImages();
    GlobalApp& app = GlobalAppInstance();
    const auto start = installImageDiskList(app);

    ThreadForSearchVolume thread;
    const SearchRun run = search(thread, imageTarget(f.image), start);
    ASSERT_EQ(run.found.size(), 4u);

    std::shared_ptr<const DriveList> held = app.drives.list;
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!done) {
            std::size_t n = 0;
            for (const DriveListNode* p = held->head(); p; p = p->next, ++n)
                if (p->id != 0 || p->imagePath != f.image || p->kind != kImageFixedDisk)
                    ++mismatches;
            if (n != 1)
                ++mismatches;
        }
    });
    for (int i = 0; i < 20; ++i) {
        InstallFoundVolumes(app, thread.foundNodes());
        app.drives.list = start;
    }
    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(held->size(), 1u);
    app.drives.list = std::make_shared<DriveList>();
}

} // namespace
