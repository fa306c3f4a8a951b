/*
 * Checks which source a sector read reaches, that sources refuse writes, how drives are counted,
 * and how a FAT boot sector is classified. The fixture installs image files as disks and a volume
 * slot, each filled with its own letter, so the first byte read names the source that answered.
 * The read modes live in the global GlobalApp and the device provider is installed program-wide,
 * so both must be restored after each test. The FAT tests need none of this: they use sectors
 * built in memory and volumes made by mkfs.fat.
 */
#include "core/global_app.h"
#include "core/sector_access.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// The buffer is filled with 'R' even when ok is false, so zeros after a failed read prove that the
// caller cleared it. lastSector changes on every call; a test sets it to 99 first to see whether
// the reader was reached at all.
class FakeRaid : public RaidVolumeReader {
public:
    bool ok = true;
    std::uint64_t lastSector = 0;
    bool ReadRaidVolume(std::uint64_t sector, void* buffer, std::uint64_t bytes) override
    {
        lastSector = sector;
        std::memset(buffer, 'R', bytes);
        return ok;
    }
};

// Image files standing in for disks, a volume slot and an image, each
// filled with its own byte, installed for one test.
class SectorAccess : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Not owned: SetUp moves the provider into the installed slot, and tests use this pointer to
    // add or remove disks until TearDown replaces it.
    ImageBlockDeviceProvider* provider = nullptr;
    std::unique_ptr<BlockDeviceProvider> previous;
    FakeRaid raid;
    RaidVolumeReader* installedReader = nullptr;

    QString makeFile(const char* name, char fill, int size = 4096)
    {
        const QString path = dir.filePath(QLatin1String(name));
        testutil::writeFile(path, QByteArray(size, fill));
        return path;
    }

    void SetUp() override
    {
        auto p = std::make_unique<ImageBlockDeviceProvider>();
        provider = p.get();
        provider->setPhysicalDisk(0, makeFile("disk0", 'A'));
        // Disk n is read through drive id 0x80 + n, so this one would answer to 0xFF. Its 'B'
        // would show a read that reached the disk when the RAID volume was meant.
        provider->setPhysicalDisk(127, makeFile("disk127", 'B'));
        provider->bindVolumeSlot(2, makeFile("volC", 'C'));
        previous = installBlockDeviceProvider(std::move(p));
        GlobalApp& app = GlobalAppInstance();
        app.drives.ImageFilePath = makeFile("image", 'I');
        // The reader found here is kept so that TearDown can restore it; &raid dies with the
        // fixture and must not stay in the global object.
        installedReader = app.raidReader;
        app.raidReader = &raid;
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        // GlobalAppInstance() outlives the test, so a mode flag left at 1 would send the next
        // test's reads to the wrong source.
        app.raid.RaidSourceActive = 0;
        app.drives.ImageSourceActive = 0;
        app.drives.ImageFilePath.clear();
        app.raidReader = installedReader;
        installBlockDeviceProvider(std::move(previous));
    }

    // Reads one sector and returns its first byte; 0 when the read failed
    // (and then checks that nothing stale was left).
    char readFirstByte(DriveId id, DeviceHandle handle = nullptr, std::uint32_t high = 0)
    {
        // Prefilled with '?', so a buffer that was never touched differs both from a zero-filled
        // failure and from any source's letter.
        std::vector<char> buf(512, '?');
        if (!ReadWriteSectors(id, 1, high, buf.data(), 512, handle, 0)) {
            EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0; }));
            return 0;
        }
        return buf[0];
    }
};

} // namespace

TEST_F(SectorAccess, DispatchOrder)
{
    GlobalApp& app = GlobalAppInstance();
    BlockSourcePtr own = openReadOnlyFile(makeFile("own", 'H'));

    // No read mode: the drive id decides, a caller's handle only below 0x80.
    EXPECT_EQ(readFirstByte(0x80), 'A');
    EXPECT_EQ(readFirstByte(0xFE), 0) << "no disk 126";
    // The virtual RAID disk's id reads the RAID volume with the RAID mode
    // off, never physical disk 127, whatever handle is given.
    raid.lastSector = 99;
    // Sector 1 is what readFirstByte asks for, so lastSector going from 99 to 1 shows that the
    // RAID reader served the call.
    EXPECT_EQ(readFirstByte(kVirtualRaidDriveId), 'R');
    EXPECT_EQ(raid.lastSector, 1u);
    EXPECT_EQ(readFirstByte(kVirtualRaidDriveId, own.get()), 'R');
    EXPECT_EQ(readFirstByte(2), 'C');
    EXPECT_EQ(readFirstByte(2, own.get()), 'H');
    // A given handle also comes before a physical disk id: the own file's 'H' is returned, not
    // disk 0's 'A'.
    EXPECT_EQ(readFirstByte(0x80, own.get()), 'H');
    EXPECT_EQ(readFirstByte(0x81), 0) << "no disk 1";
    EXPECT_EQ(readFirstByte(3), 0) << "free slot";

    // Image mode: any id, any handle reads the image file.
    app.drives.ImageSourceActive = 1;
    // The handle is passed on purpose: in image mode even an open file of the caller's gives way
    // to the image.
    for (DriveId id : {DriveId(0), DriveId(2), DriveId(0x80), DriveId(0xFE)})
        EXPECT_EQ(readFirstByte(id, own.get()), 'I') << int(id);
    EXPECT_EQ(readFirstByte(kVirtualRaidDriveId), 'R') << "the virtual RAID disk is no image";

    // RAID mode wins over the image mode.
    app.raid.RaidSourceActive = 1;
    // The image mode is still on from above, so 'R' here shows the precedence and not just the
    // RAID mode alone.
    for (DriveId id : {DriveId(0), DriveId(0x80)})
        EXPECT_EQ(readFirstByte(id), 'R');
    EXPECT_EQ(raid.lastSector, 1u);
    raid.ok = false;
    EXPECT_EQ(readFirstByte(0x80), 0) << "a failed RAID read is zero-filled";
    raid.ok = true;

    // RAID mode refuses a zero byte count and negative sectors without reading.
    raid.lastSector = 99;
    std::vector<char> buf(512, '?');
    EXPECT_FALSE(ReadWriteSectors(0x80, 0, 0, buf.data(), 0));
    // The high half 0x80000000 sets bit 63 of the combined sector number, which makes it negative
    // as a signed 64-bit value.
    EXPECT_FALSE(ReadWriteSectors(0x80, 0, 0x80000000u, buf.data(), 512));
    EXPECT_EQ(raid.lastSector, 99u);
}

TEST_F(SectorAccess, SourcesAreNeverWritten)
{
    GlobalApp& app = GlobalAppInstance();
    std::vector<char> data(512, 'W');
    // The last argument, 1, asks for a write. Disk, volume slot, read-only handle and image are
    // each tried in turn, and all must refuse.
    EXPECT_FALSE(ReadWriteSectors(0x80, 0, 0, data.data(), 512, nullptr, 1));
    EXPECT_FALSE(ReadWriteSectors(2, 0, 0, data.data(), 512, nullptr, 1));
    BlockSourcePtr source = openReadOnlyFile(dir.filePath(QStringLiteral("disk0")));
    EXPECT_FALSE(ReadWriteSectors(2, 0, 0, data.data(), 512, source.get(), 1));
    app.drives.ImageSourceActive = 1;
    EXPECT_FALSE(ReadWriteSectors(2, 0, 0, data.data(), 512, nullptr, 1));
    EXPECT_EQ(data, std::vector<char>(512, 'W')) << "a refused write keeps the caller's data";
    app.drives.ImageSourceActive = 0;
    // The files are read back as well, because a false return alone would not show that no byte
    // had been changed.
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("disk0"))), QByteArray(4096, 'A'));
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("image"))), QByteArray(4096, 'I'));

    // An output file opened for writing is the one handle that accepts a write.
    const QString outPath = dir.filePath(QStringLiteral("out.bin"));
    BlockSourcePtr out = openOutputFile(outPath);
    ASSERT_TRUE(out);
    // Sector 1 starts at byte 512, so the 512 bytes after that offset must be the written ones and
    // must also end the file.
    EXPECT_TRUE(ReadWriteSectors(2, 1, 0, data.data(), 512, out.get(), 1));
    EXPECT_EQ(testutil::readFile(outPath).mid(512), QByteArray(512, 'W'));
}

TEST_F(SectorAccess, SectorsBeyondFourGiBAndTheEnd)
{
    const QString path = dir.filePath(QStringLiteral("big.img"));
    const std::uint64_t size = 5ull << 30;
    // 9,000,000 * 512 is 4,608,000,000 bytes. An offset cut to 32 bits would land at 313,032,704,
    // where the file holds only zeros, so the marker would be missed.
    const std::uint64_t markerSector = 9000000;   // 4.29 GiB
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file by resize avoids writing 5 GiB; the part never written reads as zeros,
        // which the check of byte 18 relies on.
        ASSERT_TRUE(f.resize(static_cast<qint64>(size)));
        ASSERT_TRUE(f.seek(static_cast<qint64>(markerSector * 512)));
        f.write("MARKER-BEYOND-4GiB");
    }
    provider->setPhysicalDisk(3, path);
    GlobalApp& app = GlobalAppInstance();

    // The first pass reads the file as physical disk 3, id 0x83; the second reads the same file
    // through the image mode, so both paths must handle large offsets alike.
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 1) {
            app.drives.ImageFilePath = path;
            app.drives.ImageSourceActive = 1;
        }
        std::vector<char> buf(512, '?');
        ASSERT_TRUE(ReadSectors(0x83, markerSector, buf.data(), 512)) << mode;
        EXPECT_EQ(std::memcmp(buf.data(), "MARKER-BEYOND-4GiB", 18), 0) << mode;
        EXPECT_EQ(buf[18], 0);

        // The last sector reads; one that crosses the end fails zero-filled.
        const std::uint64_t last = size / 512 - 1;
        // The file has 10,485,760 sectors, so the last is 10,485,759; a 1024-byte read from there
        // needs one sector that does not exist.
        EXPECT_TRUE(ReadSectors(0x83, last, buf.data(), 512)) << mode;
        std::fill(buf.begin(), buf.end(), '?');
        std::vector<char> two(1024, '?');
        EXPECT_FALSE(ReadSectors(0x83, last, two.data(), 1024)) << mode;
        EXPECT_TRUE(std::all_of(two.begin(), two.end(), [](char c) { return c == 0; })) << mode;
    }

    // Image mode goes off so that the count is asked of disk 3 itself.
    app.drives.ImageSourceActive = 0;
    std::uint64_t count = 1;
    GetDriveSectorCount(0x83, count);
    EXPECT_EQ(count, size / 512);
    // count still holds the size of disk 3 here, so a result of 0 must have been written by this
    // call.
    GetDriveSectorCount(0x90, count);
    EXPECT_EQ(count, 0u) << "a drive that does not exist has 0 sectors";
}

TEST_F(SectorAccess, MediaCensus)
{
    provider->setPhysicalDisk(4, makeFile("usb", 'U'), MediaType::Removable);
    // Starting at 9 shows that the counts are set afresh, not added to.
    std::uint8_t fixed = 9, removable = 9;
    EXPECT_TRUE(CountDrivesByMediaType(fixed, removable));
    // Disks 0 and 127 come from the fixture, whose default media type counts as fixed; the bound
    // volume slot is not counted.
    EXPECT_EQ(fixed, 2);
    EXPECT_EQ(removable, 1);
    EXPECT_EQ(FixedMediaDrives[0], 1);
    EXPECT_EQ(FixedMediaDrives[127], 1);
    EXPECT_EQ(RemovableMediaDrives[4], 1);
    EXPECT_EQ(FixedMediaDrives[4], 0);
    provider->removePhysicalDisk(0);
    provider->removePhysicalDisk(127);
    // With both fixed disks gone the call returns false although the removable disk 4 is still
    // there, and the flag of the removed disk 0 is cleared.
    EXPECT_FALSE(CountDrivesByMediaType(fixed, removable));
    EXPECT_EQ(FixedMediaDrives[0], 0);
}

// ---- FAT boot sector --------------------------------------------------------

namespace {

// `total`: the volume's sector count (0: none given), in the 16-bit field
// when it fits, else in the 32-bit one.
std::vector<std::uint8_t> bootSector(int spc, int reserved, int fat16, std::uint32_t fat32 = 0, std::uint32_t rootCluster = 0,
                                     int rootEntries = 512, std::uint32_t total = 0)
{
    // Multi-byte fields are stored low byte first. The bytes-per-sector field at 0x0B and the
    // signature at the end stay zero, and the classifier is expected to take such a sector as one
    // of 512-byte sectors.
    std::vector<std::uint8_t> s(512, 0);
    s[0x10] = 2;
    // 65,535 still fits the 16-bit field at 0x13; 65,536 goes to the 32-bit field at 0x20, and the
    // 16-bit field stays 0.
    const int totalAt = total <= 0xFFFF ? 0x13 : 0x20;
    for (int i = 0; i < (total <= 0xFFFF ? 2 : 4); ++i)
        s[totalAt + i] = static_cast<std::uint8_t>(total >> (8 * i));
    s[0x0D] = static_cast<std::uint8_t>(spc);
    s[0x0E] = static_cast<std::uint8_t>(reserved);
    s[0x0F] = static_cast<std::uint8_t>(reserved >> 8);
    s[0x11] = static_cast<std::uint8_t>(rootEntries);
    s[0x12] = static_cast<std::uint8_t>(rootEntries >> 8);
    s[0x15] = 0xF8;
    s[0x16] = static_cast<std::uint8_t>(fat16);
    s[0x17] = static_cast<std::uint8_t>(fat16 >> 8);
    // The FAT32 length and root cluster are written for every volume, so a FAT16 case can carry a
    // 32-bit length that must not be used.
    for (int i = 0; i < 4; ++i) {
        s[0x24 + i] = static_cast<std::uint8_t>(fat32 >> (8 * i));
        s[0x2C + i] = static_cast<std::uint8_t>(rootCluster >> (8 * i));
    }
    return s;
}

} // namespace

TEST(ClassifyFatBootSector, SyntheticCases)
{
    // type is 0 for FAT12, 1 for FAT16 and 2 for FAT32. type and eoc are compared only for valid
    // sectors, so their zeros in the rejected cases say nothing about the summary.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sector;
        bool valid;
        int type;
        std::uint32_t eoc;
    };
    // Without a total, the FAT length decides: 9 gives FAT12, 265 FAT16, 266 is refused. With one,
    // clusters are counted: 32 reserved, 64 FAT and 32 root sectors leave 65,408 of 65,536, or
    // 2,044 clusters of 32, hence FAT12. A 16-bit FAT length of 0 means FAT32 even for few
    // clusters: (131,072 - 632) / 8 = 16,305. A total of 40 ends before the data start at 65, so
    // the FAT length decides again and 16 gives FAT16.
    const Case cases[] = {
        {"3 sectors per cluster", bootSector(3, 1, 9), false, 0, 0},
        {"FAT32 with 266 sectors per FAT", bootSector(8, 32, 0, 266, 2), false, 0, 0},
        {"FAT32 with 267 sectors per FAT", bootSector(8, 32, 0, 267, 2), true, 2, 0x0FFFFFF8},
        {"FAT32 with root cluster 1", bootSector(8, 32, 0, 5000, 1), false, 0, 0},
        {"FAT12", bootSector(4, 1, 9), true, 0, 0xFF8},
        {"FAT16 with 265", bootSector(4, 1, 265), true, 1, 0xFFF8},
        {"FAT16 with 266", bootSector(4, 1, 266), false, 0, 0},
        {"negative reserved count", bootSector(8, 0x8000, 200, 5000, 2), true, 1, 0xFFF8},
        {"negative sectors per FAT", bootSector(8, 1, 0x8000), false, 0, 0},
        // With a sector count the cluster count decides: data start is
        // reserved + 2 FATs + 32 root sectors.
        {"4,084 clusters, 16 sectors per FAT", bootSector(1, 1, 16, 0, 0, 512, 1 + 32 + 32 + 4084), true, 0, 0xFF8},
        {"4,085 clusters, 12 sectors per FAT", bootSector(1, 1, 12, 0, 0, 512, 1 + 24 + 32 + 4085), true, 1, 0xFFF8},
        {"FAT12 with 32 reserved sectors", bootSector(32, 32, 32, 0, 0, 512, 65536), true, 0, 0xFF8},
        {"65,524 clusters", bootSector(1, 1, 256, 0, 0, 512, 1 + 512 + 32 + 65524), true, 1, 0xFFF8},
        {"65,525 clusters and a 16-bit FAT length", bootSector(1, 1, 256, 0, 0, 512, 1 + 512 + 32 + 65525), false, 0, 0},
        {"FAT32 of 16,305 clusters", bootSector(8, 32, 0, 300, 2, 0, 131072), true, 2, 0x0FFFFFF8},
        {"a sector count inside the FATs", bootSector(4, 1, 16, 0, 0, 512, 40), true, 1, 0xFFF8},
    };
    for (const Case& c : cases) {
        FatBootSummary s;
        EXPECT_EQ(ClassifyFatBootSector(c.sector.data(), s), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(s.fatType, c.type) << c.what;
            EXPECT_EQ(s.endOfChainMark, c.eoc) << c.what;
        }
    }
    FatBootSummary s;
    ASSERT_TRUE(ClassifyFatBootSector(bootSector(8, 32, 0, 1000, 2).data(), s));
    EXPECT_EQ(s.sectorsPerFat, 1000);
    EXPECT_EQ(s.rootCluster, 2u);
    // The sector carries the default 512 root entries, yet the result is 0: on FAT32 the root
    // directory is a cluster chain and that field is ignored.
    EXPECT_EQ(s.rootDirSectors, 0);
    ASSERT_TRUE(ClassifyFatBootSector(bootSector(2, 4, 200).data(), s));
    // 512 entries of 32 bytes fill 32 sectors of 512 bytes.
    EXPECT_EQ(s.rootDirSectors, 32);
    EXPECT_EQ(s.reservedSectors, 4);
    EXPECT_EQ(s.mediaDescriptor, 0xF8);
}

TEST(ClassifyFatBootSector, RealBootSectorsFromMkfsFat)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    struct Case {
        const char* fat;
        const char* spc;   // null: mkfs.fat's choice
        const char* kib;
        int type;
    };
    // mkfs.fat pads a FAT12's FAT and reserved sectors to the cluster size:
    // 16, 32 and 64 sectors of each for the larger clusters.
    const Case cases[] = {{"12", nullptr, "4096", 0}, {"12", "16", "8192", 0}, {"12", "32", "32768", 0},
                          {"12", "64", "65536", 0},   {"16", nullptr, "65536", 1}, {"16", "16", "65536", 1},
                          {"32", nullptr, "102400", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FAT" << c.fat << " -s " << (c.spc ? c.spc : "default"));
        // FAT type and cluster size are both in the name, so no case meets an image left by an
        // earlier one.
        const QString path = dir.filePath(QStringLiteral("fat%1-%2.img").arg(QLatin1String(c.fat), QLatin1String(c.spc ? c.spc : "0")));
        QStringList args = {QStringLiteral("-F"), QLatin1String(c.fat)};
        if (c.spc)
            args << QStringLiteral("-s") << QLatin1String(c.spc);
        args << QStringLiteral("-C") << path << QLatin1String(c.kib);
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), args, &out), 0) << out.constData();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray sector = f.read(512);
        FatBootSummary s;
        ASSERT_TRUE(ClassifyFatBootSector(reinterpret_cast<const std::uint8_t*>(sector.constData()), s)) << c.fat;
        EXPECT_EQ(s.fatType, c.type) << c.fat;
        EXPECT_EQ(s.mediaDescriptor, 0xF8);
        // A FAT32 root starts at a data cluster, and those are numbered from 2. FAT12 and FAT16
        // have a fixed root whose entry count is at bytes 17 and 18, with 16 entries to a 512-byte
        // sector.
        if (c.type == 2)
            EXPECT_GE(s.rootCluster, 2u);
        else
            EXPECT_EQ(s.rootDirSectors, (static_cast<std::uint8_t>(sector[17]) | (static_cast<std::uint8_t>(sector[18]) << 8)) / 16);
    }
}

// Volumes of larger logical sectors and of one FAT: the summary gives their
// layout in 512-byte sectors, so that the first FAT copy lies at the
// reserved sectors and the volume's size is about the image's.
TEST(ClassifyFatBootSector, LargerSectorsAndOneFatAreCountedIn512ByteSectors)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    struct Case {
        const char* fat;
        int sectorBytes;
        int fats;
        const char* kib;
        int type;
    };
    const Case cases[] = {{"12", 1024, 2, "4000", 0}, {"16", 2048, 2, "65536", 1}, {"32", 4096, 2, "300000", 2},
                          {"32", 2048, 1, "150000", 2}, {"16", 512, 1, "20000", 1}, {"12", 4096, 1, "8000", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FAT" << c.fat << " -S " << c.sectorBytes << " -f " << c.fats);
        const QString path = dir.filePath(QStringLiteral("fat%1-%2-%3.img").arg(QLatin1String(c.fat)).arg(c.sectorBytes).arg(c.fats));
        const QStringList args = {QStringLiteral("-F"), QLatin1String(c.fat), QStringLiteral("-S"), QString::number(c.sectorBytes),
                                  QStringLiteral("-f"), QString::number(c.fats), QStringLiteral("-C"), path, QLatin1String(c.kib)};
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), args, &out), 0) << out.constData();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole image is read, up to about 293 MiB, because the checks look at the FAT copies
        // and not only at the boot sector.
        const QByteArray image = f.readAll();
        const auto* boot = reinterpret_cast<const std::uint8_t*>(image.constData());
        FatBootSummary s;
        ASSERT_TRUE(ClassifyFatBootSector(boot, s));
        // A volume of 4096-byte sectors has scale 8, so a cluster of one logical sector is
        // reported as 8 sectors.
        const int scale = c.sectorBytes / 512;
        EXPECT_EQ(s.fatType, c.type);
        EXPECT_EQ(s.fatCount, c.fats);
        EXPECT_EQ(s.sectorScale, scale);
        EXPECT_EQ(s.sectorsPerCluster, boot[13] * scale);
        // mkfs.fat may leave the last few logical sectors or clusters out.
        EXPECT_LE(s.totalSectors * 512, static_cast<std::uint64_t>(image.size()));
        // The summary may fall short of the image by at most 256 KiB, which leaves room for the
        // sectors mkfs.fat drops but not for a wrong scale.
        EXPECT_GE(s.totalSectors * 512 + 256 * 1024, static_cast<std::uint64_t>(image.size()));
        // Widened before multiplying, so the byte offset is not computed in int.
        const auto firstFat = static_cast<qsizetype>(s.reservedSectors) * 512;
        EXPECT_TRUE(StartsWithFatMedia(boot + firstFat));
        // The second copy follows directly after the first, sectorsPerFat sectors on. This fails
        // if the FAT length was left in logical sectors; a volume with one FAT has nothing to
        // check there.
        if (c.fats > 1)
            EXPECT_TRUE(StartsWithFatMedia(boot + firstFat + static_cast<qsizetype>(s.sectorsPerFat) * 512));
    }
}

// Every media byte a FAT may carry starts a FAT copy; other bytes, and a
// sector of FF throughout (erased flash), do not.
TEST(ClassifyFatBootSector, EveryValidMediaByteStartsAFatCopy)
{
    std::array<std::uint8_t, 512> s{};
    for (int media = 0; media < 256; ++media) {
        s.fill(0);
        s[0] = static_cast<std::uint8_t>(media);
        s[1] = s[2] = 0xFF;
        // Nine values pass: 0xF0 and 0xF8 to 0xFF. Two bytes of FF follow the media byte in each
        // round, so only the media byte decides.
        EXPECT_EQ(StartsWithFatMedia(s.data()), media == 0xF0 || media >= 0xF8) << media;
    }
    // The loop's last round, FF FF FF followed by zeros, is accepted. To refuse this sector the
    // check has to look beyond the first three bytes.
    s.fill(0xFF);
    EXPECT_FALSE(StartsWithFatMedia(s.data()));
}
