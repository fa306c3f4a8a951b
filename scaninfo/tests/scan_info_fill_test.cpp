// The header's identity fields, the saved scan's source name and the
// lost-volume source block, from drive lists built here.
#include "scaninfo/scan_info_fill.h"

#include "scaninfo/engine_state.h"

#include <gtest/gtest.h>

using namespace scaninfo;

namespace {
DriveListNode& addDisk(DriveList& list, std::uint8_t kind, std::uint16_t id, std::uint8_t drive,
                       std::uint64_t sectors, const QByteArray& model = {})
{
    DriveListNode& n = list.append(kind, id);
    n.disk = DiskRecord {};
    n.disk->driveNumber = drive;
    n.disk->totalSectors = sectors;
    if (!model.isEmpty()) {
        DiskIdentityRecord identity;
        identity.model = model;
        identity.serial = "SER-" + model;
        identity.firmware = "FW";
        identity.lbaSectors = static_cast<std::uint32_t>(sectors);
        n.disk->identity = identity;
    }
    return n;
}
DriveListNode& addVolume(DriveList& list, std::uint8_t kind, std::uint16_t id, std::uint8_t diskId,
                         std::uint8_t letter = 0)
{
    DriveListNode& n = list.append(kind, id);
    n.volume = VolumeRecord {};
    n.volume->diskId = diskId;
    n.volume->letterIndex = letter;
    n.volume->label = QStringLiteral("Local Disk");
    n.volume->rootPath = QStringLiteral("C:\\");
    return n;
}
} // namespace

TEST(ScanInfoIdentity, DiskOfTheEngineLaterMatchWins)
{
    DriveList list;
    addDisk(list, kFixedDisk, 1, 0x80, 1000, "First");
    addDisk(list, kFixedDisk, 2, 0x81, 2000, "Other");
    DriveListNode& vol = addVolume(list, kVolume, 257, 0x80, 2);
    addDisk(list, kFixedDisk, 3, 0x80, 3000, "Later");
    ScanInfoHeader h;
    h.DriveNumber = 0x80;
    h.DiskModel = "stale";
    FillScanInfoIdentity(h, list, &vol);
    EXPECT_EQ(h.DiskModel, "Later");
    EXPECT_EQ(h.DiskSerial, "SER-Later");
    EXPECT_EQ(h.DiskFirmware, "FW");
    EXPECT_EQ(h.DiskSectors, 3000u);
    EXPECT_EQ(h.NodeKind, kVolume);
    EXPECT_EQ(h.SkipDiskMatch, 0);
}

TEST(ScanInfoIdentity, RemovableDiskGivesTheLow32BitsOfItsSize)
{
    DriveList list;
    addDisk(list, kRemovableDisk, 1, 0x82, (1ull << 32) + 77);
    DriveListNode& vol = addVolume(list, kVolume, 257, 0x82, 0x82);   // read through its letter
    ScanInfoHeader h;
    h.DriveNumber = 0x82;
    FillScanInfoIdentity(h, list, &vol);
    EXPECT_TRUE(h.DiskModel.isEmpty());
    EXPECT_EQ(h.DiskSectors, 77u);
    EXPECT_EQ(h.SkipDiskMatch, 1);
}

TEST(ScanInfoIdentity, ExFatVolumeThroughItsLetterKeepsItsOwnSize)
{
    struct Row {
        const char* what;
        std::uint8_t family;
        std::uint8_t diskId;
        std::uint8_t letter;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"exFAT through its letter", kFamilyExFat, 5, 5, 0x23456789u},
        {"exFAT on a listed disk", kFamilyExFat, 0x80, 2, 1000u},
        {"FAT through its letter", kFamilyFat, 5, 5, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DriveList list;
        addDisk(list, kFixedDisk, 1, 0x80, 1000, "Disk");
        DriveListNode& vol = addVolume(list, kVolume, 257, row.diskId, row.letter);
        vol.volume->sectorCount = 0x1023456789ull;
        ScanInfoHeader h;
        h.FileSystemKind = row.family;
        h.DriveNumber = row.diskId;
        FillSavedScanIdentity(h, list, &vol);
        EXPECT_EQ(h.DiskSectors, row.expected);
    }
}

TEST(ScanInfoIdentity, SkipDiskMatchByKind)
{
    struct Case { std::uint8_t kind; std::uint8_t skip; };
    const Case cases[] = {{7, 1}, {9, 1}, {13, 1}, {14, 1}, {1, 0}, {2, 0}, {6, 0}, {10, 0}};
    for (const auto& c : cases) {
        DriveList list;
        DriveListNode& n = list.append(c.kind, 1);
        if (kindHasVolumeRecord(c.kind)) {
            n.volume = VolumeRecord {};
            n.volume->diskId = 0x80;
        }
        ScanInfoHeader h;
        FillScanInfoIdentity(h, list, &n);
        EXPECT_EQ(h.SkipDiskMatch, c.skip) << int(c.kind);
    }
}

TEST(ScanInfoSourceName, ByLocationModeAndNodeKind)
{
    DriveList list;
    DriveListNode& vol = addVolume(list, kVolume, 257, 0x80);
    DriveListNode& image = list.append(kImageFixedDisk, 258);
    ScanLocation loc {0, QStringLiteral("/home/u/Documents"), QStringLiteral("/home/u/Desktop"), QStringLiteral("/srv/x")};
    EXPECT_EQ(ScanInfoSourceName(loc, &vol), QStringLiteral("Local Disk (C:)"));
    EXPECT_EQ(ScanInfoSourceName(loc, &image), QString());
    EXPECT_EQ(ScanInfoSourceName(loc, nullptr), QString());
    loc.mode = 1;
    EXPECT_EQ(ScanInfoSourceName(loc, &vol), QStringLiteral("/home/u/Documents"));
    loc.mode = 2;
    EXPECT_EQ(ScanInfoSourceName(loc, &vol), QStringLiteral("/home/u/Desktop"));
    loc.mode = 3;
    EXPECT_EQ(ScanInfoSourceName(loc, &vol), QStringLiteral("/srv/x"));
}

TEST(ScanInfoLostVolumes, SourceBlockNamesTheSearchedDisk)
{
    DriveList list;
    addDisk(list, kFixedDisk, 1, 0x80, 100).name = QStringLiteral("Disk A");
    DriveListNode& b = addDisk(list, kFixedDisk, 2, 0x81, 200);
    b.name = QStringLiteral("Disk B");
    b.sizeText = "931.5 GB";
    addVolume(list, kLostVolumeDeep, 257, 0x81);
    const QDateTime when(QDate(2024, 5, 3), QTime(14, 5, 9));
    const ScanInfoSourceBlock s = InitScanInfoSourceBlock(list, when, QLocale(QLocale::English));
    EXPECT_EQ(s.Kind, kLostVolumes);
    EXPECT_EQ(s.DateText, QStringLiteral("3-5-2024 Fri 14:05:09"));
    EXPECT_EQ(s.SourceName, QStringLiteral("Disk B"));
    EXPECT_EQ(s.Label, "931.5 GB");
    EXPECT_EQ(s.NodeType, kFixedDisk);

    DriveList images;
    DriveListNode& img = images.append(kImageRemovableDisk, 300);
    img.imagePath = QStringLiteral("/srv/stick.img");
    img.sizeText = "8 GB";
    const ScanInfoSourceBlock t = InitScanInfoSourceBlock(images, when, QLocale(QLocale::English));
    EXPECT_EQ(t.SourceName, QStringLiteral("/srv/stick.img"));
    EXPECT_EQ(t.NodeType, kImageRemovableDisk);
}
