// The header's identity fields, the saved scan's source name and the
// lost-volume source block, from drive lists built here.
#include "scaninfo/scan_info_fill.h"

#include "core/drive_list_builder.h"
#include "scaninfo/engine_state.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scaninfo;

namespace {
// A node gets an identity record only when a model is given; without one the disk has just its
// number and sector count. The returned reference points into the list, and callers go on filling
// the node through it (name, size text, image file).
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
        // The identity holds a 32-bit sector count, so the cast keeps only the low 32 bits: a disk
        // of 2^32 + 77 sectors gets 77 here.
        identity.lbaSectors = static_cast<std::uint32_t>(sectors);
        n.disk->identity = identity;
    }
    return n;
}
// The volume belongs to the disk whose driveNumber equals diskId, not to the disk whose node id
// matches. Label and root path are the same for every volume, and the source name test expects
// "Local Disk (C:)" from them.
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
    // Added behind the volume and with the number of the first disk, so two disks answer to 0x80,
    // one on each side of the scanned node. The reference taken for the volume is used after this
    // append, so the list must leave earlier nodes in place.
    addDisk(list, kFixedDisk, 3, 0x80, 3000, "Later");
    ScanInfoHeader h;
    h.DriveNumber = 0x80;
    // A value left from before must be overwritten by the model of the matching disk, not kept
    // because the field is already filled.
    h.DiskModel = "stale";
    FillScanInfoIdentity(h, list, &vol);
    EXPECT_EQ(h.DiskModel, "Later");
    EXPECT_EQ(h.DiskSerial, "SER-Later");
    EXPECT_EQ(h.DiskFirmware, "FW");
    // 3000 is the size of "Later"; 1000 would mean that the search stopped at the first disk with
    // number 0x80.
    EXPECT_EQ(h.DiskSectors, 3000u);
    EXPECT_EQ(h.NodeKind, kVolume);
    EXPECT_EQ(h.SkipDiskMatch, 0);
}

TEST(ScanInfoIdentity, RemovableDiskGivesTheLow32BitsOfItsSize)
{
    DriveList list;
    // No model is passed, so the disk has no identity record and the size can come only from
    // totalSectors: 2^32 + 77 leaves 77 in the 32-bit header field.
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
    // Disk id 5 is not in the list, so no disk gives a size in the first and last rows: exFAT then
    // falls back on the volume's own count and FAT stays at 0. In the middle row disk 0x80 is
    // listed and its 1000 sectors win over the volume's count.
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
        // Wider than 32 bits on purpose: of 0x1023456789 the header keeps 0x23456789, which the
        // first row expects.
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
    // The kinds are written as plain numbers, so this table also pins the values the fill compares
    // against, not just the names of the constants.
    const Case cases[] = {{7, 1}, {9, 1}, {13, 1}, {14, 1}, {1, 0}, {2, 0}, {6, 0}, {10, 0}};
    for (const auto& c : cases) {
        DriveList list;
        DriveListNode& n = list.append(c.kind, 1);
        // Kinds that carry a volume get a record with a disk id, the others stay bare. No disk is
        // in the list, so the flag has to come from the node and not from a match.
        if (kindHasVolumeRecord(c.kind)) {
            n.volume = VolumeRecord {};
            n.volume->diskId = 0x80;
        }
        ScanInfoHeader h;
        FillScanInfoIdentity(h, list, &n);
        // The cast makes a failure print the kind as a number; an 8-bit value would be printed as
        // a character.
        EXPECT_EQ(h.SkipDiskMatch, c.skip) << int(c.kind);
    }
}

TEST(ScanInfoSourceName, ByLocationModeAndNodeKind)
{
    DriveList list;
    DriveListNode& vol = addVolume(list, kVolume, 257, 0x80);
    DriveListNode& image = list.append(kImageFixedDisk, 258);
    // The fields are the mode and then the paths for modes 1, 2 and 3, in that order. In mode 0
    // none of the paths is used and the name comes from the node.
    ScanLocation loc {0, QStringLiteral("/home/u/Documents"), QStringLiteral("/home/u/Desktop"), QStringLiteral("/srv/x")};
    EXPECT_EQ(ScanInfoSourceName(loc, &vol), QStringLiteral("Local Disk (C:)"));
    // An image node carries no volume record here, so there is no label or root path to build a
    // name from, and the result is empty just as for a null node.
    EXPECT_EQ(ScanInfoSourceName(loc, &image), QString());
    EXPECT_EQ(ScanInfoSourceName(loc, nullptr), QString());
    // From here on the same volume is passed each time, yet the path of the mode is returned: the
    // node's name counts only in mode 0.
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
    // The lost volume's disk id 0x81 leads to Disk B. Disk A stands first in the list, so taking
    // the first disk instead would show.
    addVolume(list, kLostVolumeDeep, 257, 0x81);
    const QDateTime when(QDate(2024, 5, 3), QTime(14, 5, 9));
    // The locale is passed in, so the weekday reads "Fri" whatever the language of the machine.
    // Day and month have no leading zero, the time has: 3-5-2024, 14:05:09.
    const ScanInfoSourceBlock s = InitScanInfoSourceBlock(list, when, QLocale(QLocale::English));
    EXPECT_EQ(s.Kind, kLostVolumes);
    EXPECT_EQ(s.DateText, QStringLiteral("3-5-2024 Fri 14:05:09"));
    EXPECT_EQ(s.SourceName, QStringLiteral("Disk B"));
    EXPECT_EQ(s.Label, "931.5 GB");
    EXPECT_EQ(s.NodeType, kFixedDisk);

    // A list with only an opened image and no lost volume: the block then names the image by its
    // path and takes the image's node kind.
    DriveList images;
    DriveListNode& img = images.append(kImageRemovableDisk, 300);
    img.imagePath = QStringLiteral("/srv/stick.img");
    img.sizeText = "8 GB";
    const ScanInfoSourceBlock t = InitScanInfoSourceBlock(images, when, QLocale(QLocale::English));
    EXPECT_EQ(t.SourceName, QStringLiteral("/srv/stick.img"));
    EXPECT_EQ(t.NodeType, kImageRemovableDisk);
}

// Where a disk tells no model and serial, the header keeps what names it
// here: the image file behind a loop device (in the source path) or the
// disk's world wide name or partition-table identity (in the model), each
// with the disk's size. A disk with model and serial and a volume inside an
// image opened as such keep what they kept.
TEST(ScanInfoIdentity, ADiskWithoutModelAndSerialIsNamedByWhatNamesItHere)
{
    struct Row {
        const char* what;
        std::uint8_t scannedKind;
        QString imageFile;
        QByteArray stableId;
        QByteArray model;
        QString sourcePath;      // as the engine's capture left it
        QString wantPath;
        QByteArray wantModel;
        // 77 is the low half of the disk's total, 4096 the identity's own count, and 0 means that
        // the field was not filled.
        std::uint32_t wantSectors;
    } rows[] = {
        {"loop device", kVolume, QStringLiteral("/srv/img/fat.img"), {}, {}, {}, QStringLiteral("/srv/img/fat.img"),
         {}, 77},
        {"disk by its partition table", kVolume, {}, "GPT 01234567-89ab-cdef-0123-456789abcdef", {}, {}, {},
         "GPT 01234567-89ab-cdef-0123-456789abcdef", 77},
        {"disk by its world wide name", kVolume, {}, "wwn-0x5000c500a1b2c3d4", {}, {}, {}, "wwn-0x5000c500a1b2c3d4", 77},
        {"disk with model and serial", kVolume, {}, "MBR 0a0b0c0d", "Model", {}, {}, "Model", 4096},
        {"nothing known", kVolume, {}, {}, {}, {}, {}, {}, 77},
        {"volume of an image opened as such", kImageVolume, QStringLiteral("/srv/img/other.img"), {}, {},
         QStringLiteral("/srv/img/opened.img"), QStringLiteral("/srv/img/opened.img"), {}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DriveList list;
        DriveListNode& disk = addDisk(list, kFixedDisk, 1, 0x83, (1ull << 32) + 77, r.model);
        if (r.model.isEmpty()) {
            // An identity record that is present but blank, unlike the missing record addDisk
            // leaves when no model is given. The stable id or image file must step in for this
            // state too.
            disk.disk->identity = DiskIdentityRecord {};
        } else {
            // addDisk cut the total to 77 for the identity as well, so both sources would give the
            // same number. With 4096 the row shows that the identity's count is taken.
            disk.disk->identity->lbaSectors = 4096;
        }
        disk.disk->imageFile = r.imageFile;
        disk.disk->stableId = r.stableId;
        DriveListNode& vol = addVolume(list, r.scannedKind, 257, 0x83, 2);
        ScanInfoHeader h;
        h.DriveNumber = 0x83;
        // Set before the fill, because the row of an image opened as such expects this path to
        // survive although the disk record names another image file.
        h.SourcePath = r.sourcePath;
        FillScanInfoIdentity(h, list, &vol);
        EXPECT_EQ(h.SourcePath, r.wantPath);
        EXPECT_EQ(h.DiskModel, r.wantModel);
        EXPECT_EQ(h.DiskSectors, r.wantSectors);
        EXPECT_EQ(h.SkipDiskMatch, r.scannedKind == kImageVolume ? 1 : 0);
    }
}

// The partition-table identity a disk without model and serial is named by,
// from tables sfdisk writes with a chosen disk GUID or disk signature.
TEST(ScanInfoIdentity, PartitionTableIdentityOfTablesSfdiskWrites)
{
    QDR_REQUIRE_TOOL("sfdisk");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The GUID goes in with capitals and must come out in lower case; the DOS signature must keep
    // its leading zero, as in 0a0b0c0d.
    const struct {
        const char* script;
        QByteArray want;
    } rows[] = {
        {"label: gpt\nlabel-id: 01234567-89AB-CDEF-0123-456789ABCDEF\n2048,4096\n",
         "GPT 01234567-89ab-cdef-0123-456789abcdef"},
        {"label: dos\nlabel-id: 0x0a0b0c0d\n2048,4096,c\n", "MBR 0a0b0c0d"},
        {nullptr, {}},   // no table at all
    };
    for (const auto& r : rows) {
        const QString image = dir.filePath(QStringLiteral("disk.img"));
        QFile::remove(image);
        QFile f(image);
        // Opening for writing empties the file and the resize fills it with zeros, so no table of
        // the row before is left. The 8 MiB leave room for the partition, which ends at sector
        // 2048 + 4096 = 6144, or 3 MiB.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{8} << 20));
        f.close();
        if (r.script) {
            QProcess sfdisk;
            sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), image});
            ASSERT_TRUE(sfdisk.waitForStarted());
            sfdisk.write(r.script);
            // sfdisk reads its script up to the end of input. Without closing the channel it would
            // go on waiting and the 60 second limit would end the test.
            sfdisk.closeWriteChannel();
            ASSERT_TRUE(sfdisk.waitForFinished(60000));
            ASSERT_EQ(sfdisk.exitCode(), 0) << sfdisk.readAllStandardError().constData();
        }
        QFile in(image);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // 1024 bytes are the first two 512-byte sectors: the one with the DOS signature and the
        // one with the GPT header. They are passed on as two pointers, p and p + 512.
        const QByteArray head = in.read(1024);
        ASSERT_EQ(head.size(), 1024);
        const auto* p = reinterpret_cast<const std::uint8_t*>(head.constData());
        EXPECT_EQ(PartitionTableIdentity(p, p + 512), r.want) << (r.script ? r.script : "none");
    }
}
