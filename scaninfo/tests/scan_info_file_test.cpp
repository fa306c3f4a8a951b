// Scan-information files: the header and source block as hand-checked byte
// tables, golden files written by fixtures/make_golden.py from the offset
// tables, round trips of every record kind, the recogniser, and damaged or
// crafted files, each refused with "damaged scan file".
#include "engines/common/scan_info_file.h"

#include "core/byte_order.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scaninfo;

namespace {

// Gives the byte as unsigned, so a stored 0xDD compares equal to 0xDD and not to a negative char.
// The offset is not checked against the size: it must lie inside b, which is why the layout tests
// first assert the size of the encoded block.
const std::uint8_t* at(const QByteArray& b, int offset) { return reinterpret_cast<const std::uint8_t*>(b.constData()) + offset; }

// Overwrites four bytes in place, low byte first, and never grows the array, so offset + 4 must
// not pass the end. data() detaches a shared QByteArray, so patching a copy leaves the array it
// was copied from as it was; the damage cases rely on that.
void put32(QByteArray& b, int offset, std::uint32_t v) { bytes::putLe32(reinterpret_cast<std::uint8_t*>(b.data()) + offset, v); }
void put16(QByteArray& b, int offset, std::uint16_t v) { bytes::putLe16(reinterpret_cast<std::uint8_t*>(b.data()) + offset, v); }

// Runs the Python generator once for the whole suite and lets each test read the results. Because
// these bytes do not come from encodeScanInfo, they catch an offset that the encoder and the
// decoder have wrong in the same way, which a plain round trip would let through.
class GoldenFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory is made here and held by pointer, not as a static object, so that it
        // exists just between suite set-up and tear-down; deleting it removes the generated files
        // with it.
        dir_ = new QTemporaryDir;
        ASSERT_EQ(testutil::run(QStringLiteral("python3"),
                                {QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_golden.py"), dir_->path()}),
                  0);
    }
    static void TearDownTestSuite() { delete dir_; }
    // Reads the file from disk on every call, so a test may damage its copy without changing what
    // the next test gets.
    static QByteArray golden(const char* name) { return testutil::readFile(dir_->path() + "/" + name + ".dat"); }
    static QTemporaryDir* dir_;
};
QTemporaryDir* GoldenFiles::dir_ = nullptr;

// A saved scan whose drive list holds every record shape.
ScanInfoFile richFile()
{
    ScanInfoFile f;
    f.header.FileSystemKind = kFamilyFat;
    f.header.DriveNumber = 0x81;
    f.header.SourcePath = QStringLiteral("/srv/images/disk.img");
    f.header.DiskModel = "Model X";
    f.header.DiskSerial = "S123";
    f.header.DiskFirmware = "1.0";
    f.header.DiskSectors = 4096;
    f.header.NodeKind = kVolume;
    // The counts in the header and the table sizes must agree or the writer refuses the file: one
    // record here means 28 bytes of recordTable, SectorsPerFat 1 means 512 bytes of fatCopy, and
    // ClusterMapBytes 5 means 5 bytes of clusterMap. Change both sides together.
    f.header.RecordTableCount = 1;
    FatHeaderParams p;
    p.SectorsPerFat = 1;
    p.ClusterMapBytes = 5;
    p.FatType = 1;
    p.store(f.header.Family);
    f.tables.fatCopy = QByteArray(512, '\x7');
    f.tables.clusterMap = QByteArray(5, '\x1');
    f.tables.recordTable = QByteArray(28, '\x2');
    f.source.DateText = QStringLiteral("3-5-2024 Fri 14:05:09");
    f.source.SourceName = QStringLiteral("Local Disk (C:)");

    DriveListNode fixed;
    fixed.kind = kFixedDisk;
    fixed.id = 1;
    fixed.name = QStringLiteral("Disk 1");
    fixed.disk = DiskRecord {};
    fixed.disk->driveNumber = 0x80;
    fixed.disk->totalSectors = 1ull << 33;
    DiskIdentityRecord identity;
    identity.model = "Model X";
    identity.attributeList = {{5, QStringLiteral("5"), 100, 10, 99, 1}, {9, QStringLiteral("9"), 98, 0, 97, 1}};
    // Set by hand to the length of attributeList. In the body it becomes the last byte of the
    // 94-byte identity, at +93, and says how many 98-byte items follow.
    identity.attributeCount = 2;
    fixed.disk->identity = identity;
    DriveListNode bare;   // a fixed disk without SMART items
    bare.kind = kImageFixedDisk;
    bare.id = 2;
    bare.imagePath = QStringLiteral("/srv/images/disk.img");
    bare.disk = DiskRecord {};
    // An identity that is present but empty still takes its 94 bytes in the body, with a count of
    // 0.
    bare.disk->identity = DiskIdentityRecord {};
    DriveListNode raid;
    raid.kind = kRaidDisk;
    raid.id = 3;
    // Has no identity, unlike the two disks above: its 291-byte record is followed by 151 zero
    // bytes, 442 bytes together.
    raid.disk = DiskRecord {};
    raid.disk->driveNumber = 255;
    raid.disk->sizeText = QStringLiteral("2 TB");
    DriveListNode optical;   // an optical image entry has no record
    optical.kind = kImageOptical;
    optical.id = 4;
    DriveListNode lost;
    lost.kind = kLostVolumeDeep;
    lost.id = 5;
    lost.volume = VolumeRecord {};
    lost.volume->extraList = {7, 8, 9};
    // Must match extraList: three values add 3 * 4 = 12 bytes after the 442-byte volume record.
    lost.volume->extraCount = 3;
    DriveListNode raw;
    raw.kind = kRawVolume;
    raw.id = 6;
    raw.volume = VolumeRecord {};
    raw.volume->startSector = 63;
    // The order matters: RecordShapesInTheBody walks the encoded bytes node by node in just this
    // sequence, so a node added or moved here shifts every later position there.
    for (auto* n : {&fixed, &bare, &raid, &optical, &lost, &raw})
        f.drives.push_back({*n});

    DriveListNode selected;
    selected.kind = kVolume;
    selected.id = 7;
    selected.volume = VolumeRecord {};
    selected.volume->rootPath = QStringLiteral("/mnt");
    f.selected = selected;

    SavedEntry root;
    root.record.attributes = kAttrFolder;
    root.record.id = 1;
    root.name = QStringLiteral("Root");
    SavedEntry folder;   // a folder never carries the 168- or 16-byte block
    folder.record.attributes = kAttrFolder;
    folder.record.fsCode = 5;
    folder.record.extraKind = kExtraPreviewRegion;
    folder.name = QStringLiteral("Sub");
    SavedEntry hfsFile;
    hfsFile.record.attributes = kAttrFile;
    hfsFile.record.fsCode = 5;
    hfsFile.record.extraKind = kExtraPreviewRegion;
    // Marks the first and the last of the 168 bytes, so a block written short or shifted by one
    // shows up in the byte walk.
    auto fork = std::make_shared<HfsForkBlock>();
    fork->bytes[0] = 1;
    fork->bytes[167] = 2;
    hfsFile.record.hfsForkBlock = fork;
    hfsFile.record.previewRegion = std::make_shared<PreviewRegion>(PreviewRegion {1, 2, 3, 4});
    // 255 units is the longest name the one-byte length can hold; the writer refuses 256. U+263A
    // has two non-zero bytes, so a name cut down to one byte per character would not read back
    // equal.
    hfsFile.name = QString(255, QChar(0x263A));
    f.entries = {root, folder, hfsFile};
    return f;
}

} // namespace

TEST(ScanInfoHeaderLayout, FieldsSitAtTheirOffsets)
{
    ScanInfoHeader h;
    h.FileSystemKind = 4;
    h.DriveNumber = 0x82;
    h.RecordTableCount = 0x11223344;
    h.ImageSource = 1;
    h.VolumeStartSector = 0x0102030405060708;
    h.VolumeEndSector = 9;
    h.VolumeSectorCount = 10;
    h.FoundBytes = 11;
    h.FoundEntryCount = 12;
    h.RecordCount = 13;
    h.AbsoluteSectors = 1;
    h.SourcePath = QStringLiteral("AB");
    h.DiskModel = "M";
    h.DiskSerial = "S";
    h.DiskFirmware = "F";
    h.DiskSectors = 0xAABBCCDD;
    h.NodeKind = 7;
    h.SkipDiskMatch = 1;
    const QByteArray b = h.encode();
    ASSERT_EQ(b.size(), 2560);
    struct Row { int offset; std::uint8_t value; };
    // Multi-byte values are checked at their low and high ends, which fixes both width and byte
    // order: 0x11223344 must give 0x44 at 52 and 0x11 at 55. The text fields follow one another
    // without gaps: the path takes 260 units of two bytes, 359 + 520 = 879 for the model, then 41
    // bytes to the serial at 920, 21 to the firmware at 941 and 9 to the sector count at 950.
    const Row rows[] = {
        {0, 4}, {1, 1}, {2, 0x82}, {52, 0x44}, {55, 0x11}, {63, 1}, {64, 0x08}, {71, 0x01}, {72, 9}, {80, 10},
        {88, 11}, {96, 12}, {100, 13}, {102, 'Q'}, {146, 'e'}, {147, 0}, {230, '('}, {265, 'd'}, {266, 0},
        {358, 1}, {359, 'A'}, {360, 0}, {361, 'B'}, {363, 0}, {879, 'M'}, {880, 0}, {920, 'S'}, {941, 'F'},
        {950, 0xDD}, {953, 0xAA}, {954, 7}, {959, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(*at(b, r.offset), r.value) << "offset " << r.offset;
    // Everything from the header's end to the block's end is zero.
    EXPECT_EQ(b.mid(1796), QByteArray(764, '\0'));
    // The rows above spot-check offsets; this comparison covers every field at once, including
    // those with no row.
    EXPECT_EQ(ScanInfoHeader::decode(b), h);
}

// The identity of the image file a source lay in goes after the 1796 header
// bytes, in the block's zero tail, and comes back with the header; a tail
// that does not hold a sound one gives none.
TEST(ScanInfoHeaderLayout, TheSourceImageSitsInTheBlockTailAndReadsBack)
{
    ScanInfoHeader h;
    h.FileSystemKind = kFamilyFat;
    h.NodeKind = kImageInnerVolume;
    // Encoded before the identity is set, as the baseline for showing that the identity changes
    // nothing in the first 1796 bytes.
    const QByteArray plain = h.encode();
    SourceImageIdentity id;
    id.path = QStringLiteral("/srv/images/st\u00fcck.img");
    id.size = 0x0102030405060708;
    id.checkedBytes = 65536;
    id.digest = QByteArray(32, '\x5A');
    h.SourceImage = id;
    const QByteArray b = h.encode();
    ASSERT_EQ(b.size(), 2560);
    EXPECT_EQ(b.left(1796), plain.left(1796)) << "the header's own bytes do not change";
    EXPECT_EQ(b.mid(1796, 5), QByteArray("QDRI\x01", 5));
    // The size is a 64-bit little-endian value at +8 of the tail, so its lowest byte 0x08 comes
    // first and its highest byte 0x01 sits at +15. The checked length follows at +16, the 32-byte
    // digest at +20 and the path at +52; 260 units of path end at +572, and the rest of the block
    // must stay zero.
    EXPECT_EQ(*at(b, 1796 + 8), 0x08);
    EXPECT_EQ(*at(b, 1796 + 15), 0x01);
    EXPECT_EQ(bytes::le32(at(b, 1796 + 16)), 65536u);
    EXPECT_EQ(b.mid(1796 + 20, 32), QByteArray(32, '\x5A'));
    EXPECT_EQ(*at(b, 1796 + 52), '/');
    EXPECT_EQ(b.mid(1796 + 572), QByteArray(2560 - 1796 - 572, '\0'));
    EXPECT_EQ(ScanInfoHeader::decode(b), h);
    // The first 1796 bytes alone (as the engines' restores take them) hold
    // no identity.
    EXPECT_FALSE(ScanInfoHeader::decode(b.left(1796))->SourceImage.has_value());

    struct Damage {
        const char* what;
        int offset;
        char value;
    };
    // Each row breaks one rule and leaves the others kept, so a refusal can be traced to that
    // rule. Setting the top byte of the checked length to 0x7F turns 65536 into 0x7F010000, still
    // far below the image size, so only the cap can reject it. Zeroing the byte at +52 turns the
    // leading '/' into a terminator and the path into an empty text.
    const Damage damages[] = {
        {"another marker", 1796 + 3, 'X'},
        {"another version", 1796 + 4, 2},
        {"a checked length over the cap", 1796 + 16 + 3, 0x7F},
        {"more checked bytes than the image has", 1796 + 15, 0},
        {"no path", 1796 + 52, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        QByteArray damaged = b;
        // This row needs two edits: the image size becomes 100 while the checked length stays
        // 65536. The single byte written below is then already zero and changes nothing more.
        if (d.offset == 1796 + 15)
            damaged.replace(1796 + 8, 8, QByteArray("\x64\0\0\0\0\0\0\0", 8));   // 100 bytes
        damaged[d.offset] = d.value;
        const auto read = ScanInfoHeader::decode(damaged);
        // The header itself must still decode. A broken identity costs the file its identity only,
        // not the whole header.
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->SourceImage.has_value());
    }
}

TEST(ScanInfoHeaderLayout, FamilyFieldsSitAtTheirOffsets)
{
    // Starts all zero, so any byte that store writes outside its own fields can be seen, as at +62
    // and +63 below.
    HeaderBytes h {};
    ExFatHeaderParams ex;
    ex.FatLength = 0x01020304;
    ex.ClusterMapBytes = 700;
    ex.SectorsPerCluster = 0x4000;
    ex.ClusterCount = 0x0A0B0C0D;
    ex.NtfsSectorsPerCluster = 8;
    ex.store(h);
    EXPECT_EQ(h[4], 0x04);
    // Nothing set above accounts for this byte; it comes with the parameter block itself. It is 3
    // here, 131 for ext and 7 for NTFS.
    EXPECT_EQ(h[18], 3);
    EXPECT_EQ(bytes::le16(h.data() + 60), 0x4000);   // 16 bits: +62 and +63 stay free
    EXPECT_EQ(h[62], 0);
    EXPECT_EQ(h[63], 0);
    // These four bytes fill 955 to 958, exactly between the node kind at 954 and the skip flag at
    // 959 of the common header. A wider field or one shifted by a byte would overwrite one of the
    // two. The offset is odd, hence the byte-wise reader.
    EXPECT_EQ(bytes::le32(h.data() + 955), 0x0A0B0C0Du);
    EXPECT_EQ(bytes::le32(h.data() + 982), 8u);
    EXPECT_EQ(ExFatHeaderParams::load(h), ex);

    HeaderBytes e {};
    ExtHeaderParams ext;
    // Needs more than 32 bits, so a block count cut to 32 bits would come back as 0 and fail.
    ext.BlockCount = 1ull << 35;
    ext.GroupCount = 3;
    ext.GroupTableSector = 8;
    ext.InodesPerSector = 2;
    ext.InodeSize = 256;
    ext.store(e);
    EXPECT_EQ(e[18], 131);
    EXPECT_EQ(bytes::le64(e.data() + 974), 1ull << 35);
    EXPECT_EQ(bytes::le32(e.data() + 994), 3u);
    EXPECT_EQ(bytes::le16(e.data() + 1002), 8);
    EXPECT_EQ(e[1012], 2);
    EXPECT_EQ(bytes::le16(e.data() + 1013), 256);
    EXPECT_EQ(ExtHeaderParams::load(e), ext);

    HeaderBytes n {};
    NtfsHeaderParams nt;
    nt.MftSector = 786432;
    // Entries and bytes are stored as separate values and belong together: 28 bytes for 2 entries
    // is 14 bytes an entry.
    nt.RunListEntries = 2;
    nt.RunListBytes = 28;
    nt.HasRunList = 1;
    nt.RecordNodeCount = 4;
    nt.store(n);
    EXPECT_EQ(n[18], 7);
    EXPECT_EQ(bytes::le64(n.data() + 28), 786432u);
    EXPECT_EQ(bytes::le32(n.data() + 48), 28u);
    EXPECT_EQ(n[62], 1);
    EXPECT_EQ(bytes::le32(n.data() + 960), 4u);
    EXPECT_EQ(NtfsHeaderParams::load(n), nt);

    HeaderBytes m {};
    HfsHeaderParams hp;
    hp.Kept = {11, 12, 13, 14};
    // Different values in the two halves show the order: the low half, 1, must land at 1015 and
    // the high half, 2, at 1019. Kept1031 does the same with 3 and 4 at 1031 and 1035.
    hp.ExtentsRootSector = (std::uint64_t{2} << 32) | 1;
    hp.Kept1031 = (std::uint64_t{4} << 32) | 3;
    hp.ExtentsExtentCount = 5;
    hp.ExtentsRootNode = 6;
    hp.ScanKind = 2;
    hp.SectorsPerBlock = 0x1234;
    // A late element is set in each array, so the check covers the element width as well as the
    // start. TreeLocations[10] at 1090 with four bytes each puts element 0 at 1050, right after
    // the root node at 1046; Sizes[5] at 1104 with two bytes each puts element 0 at 1094, where
    // the tree locations end.
    hp.TreeLocations[10] = 0x55;
    hp.Sizes[5] = 0x66;
    hp.ListCounts = {7, 8, 9, 10};
    hp.VolumeHeader[0] = 'H';
    hp.MasterBlock[161] = 'D';
    hp.store(m);
    EXPECT_EQ(bytes::le32(m.data() + 4), 11u);
    EXPECT_EQ(bytes::le32(m.data() + 8), 12u);
    EXPECT_EQ(bytes::le32(m.data() + 20), 14u);
    EXPECT_EQ(bytes::le32(m.data() + 1015), 1u);
    EXPECT_EQ(bytes::le32(m.data() + 1019), 2u);
    EXPECT_EQ(bytes::le32(m.data() + 1031), 3u);
    EXPECT_EQ(bytes::le32(m.data() + 1035), 4u);
    EXPECT_EQ(m[1039], 2);
    EXPECT_EQ(bytes::le32(m.data() + 1040), 5u);
    EXPECT_EQ(bytes::le16(m.data() + 1044), 0x1234);
    EXPECT_EQ(bytes::le32(m.data() + 1046), 6u);
    EXPECT_EQ(bytes::le32(m.data() + 1090), 0x55u);
    EXPECT_EQ(bytes::le16(m.data() + 1104), 0x66);
    EXPECT_EQ(bytes::le32(m.data() + 1118), 10u);
    EXPECT_EQ(m[1122], 'H');
    // The last element of MasterBlock is also the last of the 1796 header bytes. 162 bytes ending
    // there start at 1634, which is 512 after VolumeHeader at 1122, so nothing can be added to
    // this family without moving a field.
    EXPECT_EQ(m[1795], 'D');
    EXPECT_EQ(HfsHeaderParams::load(m), hp);
}

TEST(ScanInfoSourceBlockLayout, FieldsSitAtTheirOffsets)
{
    ScanInfoSourceBlock s;
    s.DateText = QStringLiteral("3-5-2024 Fri 14:05:09");
    s.SourceName = QStringLiteral("Disk");
    s.Kind = kLostVolumes;
    s.Label = "931.5 GB";
    s.NodeType = 6;
    const QByteArray b = s.encode();
    ASSERT_EQ(b.size(), 1024);
    // Texts here are two bytes a unit, so the second character of the date sits at +2. The date
    // has 32 units, which puts the name at 64; 260 units of name put the kind at 584. The label is
    // single-byte text of 32 bytes, 589 to 620, with the node type right after it.
    EXPECT_EQ(*at(b, 0), '3');
    EXPECT_EQ(*at(b, 2), '-');
    EXPECT_EQ(*at(b, 64), 'D');
    EXPECT_EQ(*at(b, 584), 12);
    EXPECT_EQ(bytes::le32(at(b, 585)), 0u);
    EXPECT_EQ(*at(b, 589), '9');
    EXPECT_EQ(*at(b, 621), 6);
    EXPECT_EQ(b.mid(622), QByteArray(402, '\0'));
    EXPECT_EQ(ScanInfoSourceBlock::decode(b), s);
}

TEST(ScanInfoDate, DayMonthYearWeekdayTime)
{
    // Day and month are written without padding but the time with it: 5 minutes and 9 seconds give
    // 05:09, while 3 May gives 3-5. The locale is passed in so that the weekday does not depend on
    // the machine that runs the test.
    const QDateTime when(QDate(2024, 5, 3), QTime(14, 5, 9));
    EXPECT_EQ(scanInfoDateText(when, QLocale(QLocale::English)), QStringLiteral("3-5-2024 Fri 14:05:09"));
}

TEST_F(GoldenFiles, EveryFamilyDecodesAndReencodesByteForByte)
{
    for (const char* name : {"fat", "exfat", "ntfs", "ext", "hfs", "lost"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = golden(name);
        // 3584 is the 2560-byte header plus the 1024-byte source block; the file must have a body
        // after them for the comparison to test one.
        ASSERT_GT(bytes.size(), 3584);
        const auto read = readScanInfo(bytes);
        ASSERT_TRUE(read.file) << read.error.toStdString();
        const auto written = encodeScanInfo(*read.file);
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        // Byte equality also finds what a field-by-field check cannot: a value the reader skips
        // and the writer then leaves zero. Both sides are turned to hex so that a mismatch prints
        // readable digits.
        EXPECT_EQ(written.bytes.toHex(), bytes.toHex());
    }
}

TEST_F(GoldenFiles, FamilyValuesAndTables)
{
    const auto fat = readScanInfo(golden("fat")).file;
    ASSERT_TRUE(fat);
    EXPECT_EQ(fat->header.FileSystemKind, kFamilyFat);
    EXPECT_EQ(fat->header.SourcePath, QStringLiteral("/tmp/disk.img"));
    EXPECT_EQ(fat->header.DiskModel, "MODEL");
    EXPECT_EQ(fat->header.VolumeEndSector, 206847u);
    const auto fp = FatHeaderParams::load(fat->header.Family);
    EXPECT_EQ(fp.SectorsPerFat, 2u);
    EXPECT_EQ(fp.ClusterMapBytes, 1000u);
    EXPECT_EQ(fp.RootDirSectors, 32u);
    EXPECT_EQ(fp.NtfsSectorsPerCluster, 8);
    // Two sectors per FAT at 512 bytes each.
    EXPECT_EQ(fat->tables.fatCopy.size(), 1024);
    EXPECT_EQ(fat->tables.clusterMap.size(), 1000);   // FAT: the map's own length
    EXPECT_EQ(fat->tables.recordTable.size(), 28);
    ASSERT_EQ(fat->drives.size(), 2u);
    ASSERT_TRUE(fat->drives[0].node.disk && fat->drives[0].node.disk->identity);
    const auto& items = fat->drives[0].node.disk->identity->attributeList;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 5);
    EXPECT_EQ(items[0].worst, 99u);
    ASSERT_TRUE(fat->selected && fat->selected->volume);
    ASSERT_EQ(fat->entries.size(), 2u);
    EXPECT_TRUE(fat->entries[0].record.isFolder());
    EXPECT_EQ(fat->entries[1].name, QStringLiteral("a.txt"));
    EXPECT_EQ(fat->entries[1].record.size, 42u);
    EXPECT_EQ(fat->entries[1].record.parentId, 1u);

    const auto ex = readScanInfo(golden("exfat")).file;
    ASSERT_TRUE(ex);
    const auto xp = ExFatHeaderParams::load(ex->header.Family);
    EXPECT_EQ(xp.SectorsPerCluster, 64);   // 16 bits at +60
    EXPECT_EQ(xp.ClusterCount, 5555u);
    // Three FAT sectors of 512 bytes. Unlike the cluster map on the next line, this length is
    // announced in sectors, so it needs no rounding.
    EXPECT_EQ(ex->tables.fatCopy.size(), 1536);
    EXPECT_EQ(ex->tables.clusterMap.size(), 1024);   // 700 rounded up to 512
    EXPECT_TRUE(ex->tables.recordTable.isEmpty());

    const auto nt = readScanInfo(golden("ntfs")).file;
    ASSERT_TRUE(nt);
    EXPECT_EQ(nt->tables.mftRunList.size(), 28);   // no record table: the run list
    ASSERT_EQ(nt->tables.recordNodes.size(), 1u);
    EXPECT_EQ(nt->tables.recordNodes[0].buffer, "HELLO");
    EXPECT_EQ(NtfsHeaderParams::load(nt->header.Family).MftSector, 786432u);

    const auto ext = readScanInfo(golden("ext")).file;
    ASSERT_TRUE(ext);
    ASSERT_EQ(ext->tables.groupDescriptors.size(), 1u);   // one group: one node
    EXPECT_EQ(ext->tables.groupDescriptors[0][4], 99);
    EXPECT_EQ(ext->tables.superblock, QByteArray(368, '\x53'));
    EXPECT_EQ(ExtHeaderParams::load(ext->header.Family).InodeSize, 256);

    const auto hfs = readScanInfo(golden("hfs")).file;
    ASSERT_TRUE(hfs);
    const auto hp = HfsHeaderParams::load(hfs->header.Family);
    EXPECT_EQ(hp.ScanKind, 2);
    EXPECT_EQ(hp.SectorsPerBlock, 4096);
    EXPECT_EQ(hp.TreeLocations[10], 110u);
    EXPECT_EQ(hfs->tables.hfsLists[0].size(), 1u);
    EXPECT_EQ(hfs->tables.hfsLists[1].size(), 0u);
    EXPECT_EQ(hfs->tables.hfsLists[2].size(), 2u);
    EXPECT_EQ(hfs->tables.hfsLists[3].size(), 1u);

    const auto lost = readScanInfo(golden("lost")).file;
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->source.Kind, kLostVolumes);
    EXPECT_EQ(lost->source.Label, "931.5 GB");
    ASSERT_EQ(lost->drives.size(), 2u);
    EXPECT_EQ(lost->drives[1].node.volume->extraList, (std::vector<std::uint32_t> {63, 64}));
}

TEST(ScanInfoRoundTrip, EveryRecordShapeReadsBack)
{
    const ScanInfoFile f = richFile();
    const auto written = encodeScanInfo(f);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    const auto read = readScanInfo(written.bytes);
    ASSERT_TRUE(read.file);
    // richFile never sets RecordCount: the writer fills it in from the drives it writes. For that
    // reason the header is not compared whole here, only its count.
    EXPECT_EQ(read.file->header.RecordCount, f.drives.size());
    EXPECT_EQ(read.file->source, f.source);
    EXPECT_EQ(read.file->tables, f.tables);
    ASSERT_EQ(read.file->drives.size(), f.drives.size());
    for (std::size_t i = 0; i < f.drives.size(); ++i)
        EXPECT_TRUE(read.file->drives[i] == f.drives[i]) << "drive " << i;
    EXPECT_TRUE(read.file->selected->sameContent(*f.selected));
    EXPECT_EQ(read.file->entries, f.entries);
    // Writing what was read must give the same bytes, so saving a loaded file again does not make
    // it drift.
    EXPECT_EQ(encodeScanInfo(*read.file).bytes, written.bytes);
}

// A family whose tables the format does not define (an engine added by its
// row alone) keeps its state in the family bytes of the header and its
// record table; any other table it announces is refused.
TEST(ScanInfoRoundTrip, AFamilyWithoutTablesKeepsItsHeaderBytesAndRecordTable)
{
    ScanInfoFile f = richFile();
    f.header.FileSystemKind = 0x41;
    // Wipes the FAT parameters that richFile stored, since these bytes now belong to a family the
    // format knows nothing about.
    f.header.Family.fill(0);
    // The four positions spread from near the start to the very last header byte. The formula
    // never gives 0 and always fits a byte: 4 gives 5, 1200 gives 197 and 1795 gives 39, so a lost
    // byte cannot pass for a kept one.
    for (int at : {4, 20, 1200, 1795})
        f.header.Family[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(at % 251 + 1);
    f.header.RecordTableCount = 2;
    // richFile's FAT copy and cluster map have to go first: under this family a FAT copy is
    // refused, as the first case below shows. The record table is then set to 2 * 28 = 56 bytes to
    // match the count.
    f.tables = {};
    f.tables.recordTable = QByteArray(56, '\x3');
    const auto written = encodeScanInfo(f);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    const auto read = readScanInfo(written.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->header.Family, f.header.Family);
    EXPECT_EQ(read.file->tables, f.tables);
    EXPECT_EQ(read.file->entries, f.entries);
    EXPECT_EQ(encodeScanInfo(*read.file).bytes, written.bytes);

    struct Case { const char* what; std::function<void(EngineTables&)> change; };
    // The first three cases add a table that belongs to another family. The last cuts the record
    // table to 28 bytes, one record, while the header still announces two.
    const Case cases[] = {
        {"a FAT copy", [](EngineTables& t) { t.fatCopy = QByteArray(512, '\x7'); }},
        {"a run list", [](EngineTables& t) { t.mftRunList = QByteArray(14, '\x1'); }},
        {"a superblock", [](EngineTables& t) { t.superblock = QByteArray(368, '\x1'); }},
        {"a record table shorter than announced", [](EngineTables& t) { t.recordTable.chop(28); }},
    };
    for (const Case& c : cases) {
        ScanInfoFile g = f;
        c.change(g.tables);
        EXPECT_FALSE(encodeScanInfo(g).ok()) << c.what;
    }
}

TEST(ScanInfoRoundTrip, RecordShapesInTheBody)
{
    ScanInfoFile f = richFile();
    f.tables = {};
    f.header.RecordTableCount = 0;
    FatHeaderParams p;
    p.ChainMode = 2;   // no usable FAT: nothing before the drive list
    p.store(f.header.Family);
    const QByteArray b = encodeScanInfo(f).bytes;
    // pos is moved on by the expected size of each piece, so a piece of the wrong length makes the
    // checks after it fail too. A node takes 960 bytes with its kind at +7, a DiskRecord 291 and
    // an identity 94 with its item count in the last byte.
    int pos = 3584;
    // Kind 0: node, DiskRecord, identity with its count, two SMART items.
    EXPECT_EQ(*at(b, pos + 7), kFixedDisk);
    pos += 960 + 291;
    EXPECT_EQ(*at(b, pos + 93), 2);
    pos += 94;
    EXPECT_EQ(*at(b, pos + 4), 5);
    // Two SMART items of 98 bytes each, matching the count just read; the next node starts right
    // behind them.
    pos += 2 * 98;
    // Kind 6 without SMART items: count 0, nothing after the identity.
    EXPECT_EQ(*at(b, pos + 7), kImageFixedDisk);
    pos += 960 + 291;
    EXPECT_EQ(*at(b, pos + 93), 0);
    pos += 94;
    // Kind 16: the DiskRecord, then 151 zero bytes.
    EXPECT_EQ(*at(b, pos + 7), kRaidDisk);
    pos += 960;
    EXPECT_EQ(*at(b, pos), 255);
    EXPECT_EQ(b.mid(pos + 291, 151), QByteArray(151, '\0'));
    pos += 442;
    // Kind 8 without a record: 291 zero bytes.
    EXPECT_EQ(*at(b, pos + 7), kImageOptical);
    pos += 960;
    EXPECT_EQ(b.mid(pos, 291), QByteArray(291, '\0'));
    pos += 291;
    // A lost volume with its extra values.
    EXPECT_EQ(*at(b, pos + 7), kLostVolumeDeep);
    pos += 960;
    // The number of extra values lies inside the 442-byte volume record, at +326, and the values
    // themselves come after the record: 3 * 4 = 12 bytes.
    EXPECT_EQ(bytes::le32(at(b, pos + 326)), 3u);
    pos += 442 + 12;
    // The raw volume keeps its record.
    EXPECT_EQ(*at(b, pos + 7), kRawVolume);
    pos += 960 + 442;
    // The selected node and its VolumeRecord, then the entries.
    EXPECT_EQ(*at(b, pos + 7), kVolume);
    pos += 960 + 442;
    EXPECT_EQ(*at(b, pos), 4);   // "Root"
    // An entry is one length byte, 88 bytes of record and the name at two bytes a unit without a
    // terminator, so "Root" takes 1 + 88 + 8 = 97 bytes.
    pos += 1 + 88 + 8;
    EXPECT_EQ(*at(b, pos), 3);   // "Sub": a folder, no blocks after its name
    pos += 1 + 88 + 6;
    EXPECT_EQ(*at(b, pos), 255);
    pos += 1 + 88 + 510;
    EXPECT_EQ(*at(b, pos), 1);        // the fork block
    EXPECT_EQ(*at(b, pos + 167), 2);
    pos += 168;
    EXPECT_EQ(bytes::le32(at(b, pos + 12)), 4u);   // the preview region
    // The preview region must be the last thing in the file: with no unreadable ranges recorded,
    // the writer adds nothing after the entries.
    EXPECT_EQ(pos + 16, b.size());
}

TEST(ScanInfoRoundTrip, RawVolumeSelectedKeepsItsRecord)
{
    ScanInfoFile f = richFile();
    // richFile selects a node of kind kVolume, so the raw kind is tried here in the selected place
    // as well as in the drive list, where it already appears.
    f.selected->kind = kRawVolume;
    f.selected->volume->startSector = 2048;
    const auto read = readScanInfo(encodeScanInfo(f).bytes);
    ASSERT_TRUE(read.file && read.file->selected->volume);
    EXPECT_EQ(read.file->selected->volume->startSector, 2048u);
}

TEST(ScanInfoRecogniser, BannerCopyrightAndKind)
{
    ScanInfoFile f = richFile();
    const QByteArray good = encodeScanInfo(f).bytes;
    struct Case { const char* what; int offset; char value; std::optional<ScanInfoKind> expected; };
    // The texts are compared up to and including their NUL: a change at 147 is refused and one at
    // 148 is not noticed. The kind byte sits at 3144, which is 2560 + 584. Setting it to 12 makes
    // the file a lost-volume one for the recogniser although its body is a saved scan's, so the
    // body plays no part in the answer.
    const Case cases[] = {
        {"sound", -1, 0, kSavedScan},
        {"banner's first byte", 102, 'q', std::nullopt},
        {"banner's last character", 146, 'E', std::nullopt},
        {"banner's NUL", 147, 'x', std::nullopt},
        {"after the banner's NUL", 148, 'x', kSavedScan},
        {"copyright's first byte", 230, '[', std::nullopt},
        {"copyright's NUL", 266, 'x', std::nullopt},
        {"after the copyright's NUL", 267, 'x', kSavedScan},
        {"kind 12", 3144, 12, kLostVolumes},
        {"kind 10", 3144, 10, std::nullopt},
        {"kind 13", 3144, 13, std::nullopt},
        {"kind 0", 3144, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        QByteArray b = good;
        if (c.offset >= 0)
            b[c.offset] = c.value;
        EXPECT_EQ(recogniseScanInfo(b), c.expected) << c.what;
    }
    // One byte short of the two leading blocks is already too little, even though every byte the
    // recogniser compares is there.
    EXPECT_EQ(recogniseScanInfo(good.left(3583)), std::nullopt);
}

TEST(ScanInfoWriter, RefusesWhatDoesNotFit)
{
    struct Case { const char* what; std::function<void(ScanInfoFile&)> change; };
    // Each change is made to a file that encodes without error, so the refusal comes from that
    // change. The path field has 260 units and one is kept for its terminator, so 260 characters
    // are refused just as 261 are. Entry names have a length byte instead of a terminator and may
    // use the full 255.
    const Case cases[] = {
        {"image path of 261 units", [](ScanInfoFile& f) { f.header.SourcePath = QString(261, 'a'); }},
        {"image path of 260 units (no room for its end)", [](ScanInfoFile& f) { f.header.SourcePath = QString(260, 'a'); }},
        {"source name of 261 units", [](ScanInfoFile& f) { f.source.SourceName = QString(261, 'a'); }},
        {"entry without a name", [](ScanInfoFile& f) { f.entries[1].name.clear(); }},
        {"entry name of 256 units", [](ScanInfoFile& f) { f.entries[1].name = QString(256, 'n'); }},
        {"FAT copy shorter than announced", [](ScanInfoFile& f) { f.tables.fatCopy.chop(1); }},
        {"record table not announced", [](ScanInfoFile& f) { f.header.RecordTableCount = 0; }},
        {"unknown family", [](ScanInfoFile& f) { f.header.FileSystemKind = 9; }},
    };
    for (const auto& c : cases) {
        ScanInfoFile f = richFile();
        c.change(f);
        const auto w = encodeScanInfo(f);
        EXPECT_FALSE(w.ok()) << c.what;
        // A refusal leaves no partial bytes behind that a caller could write to disk.
        EXPECT_TRUE(w.bytes.isEmpty()) << c.what;
    }
    ScanInfoFile f = richFile();
    // The longest path that fits: 259 units and the terminator fill the 260.
    f.header.SourcePath = QString(259, 'a');
    EXPECT_TRUE(encodeScanInfo(f).ok());
}

TEST_F(GoldenFiles, HugeCountsAreRefused)
{
    struct Case { const char* file; int offset; int width; std::uint32_t value; };
    // Several values are chosen to wrap in 32-bit arithmetic: 0x80000000 records of 28 bytes, or
    // 0x10000000 sectors of 512, both come to 0 modulo 2^32 and would look like an empty table.
    // The reader has to compare the size with what the file holds without such a wrap. The width
    // is 2 for the drive count, since it is a 16-bit field.
    const Case cases[] = {
        {"fat", 4, 4, 0xFFFFFFFF},       // sectors per FAT
        {"fat", 12, 4, 0x7FFFFFFF},      // cluster map bytes
        {"fat", 52, 4, 0xFFFFFFFF},      // record table
        {"fat", 52, 4, 0x80000000},      // "negative"
        {"fat", 100, 2, 0xFFFF},         // drive-list records
        {"exfat", 4, 4, 0x10000000},
        {"exfat", 12, 4, 0xFFFFFFFF},
        {"ntfs", 48, 4, 0xFFFFFFFF},     // run list bytes
        {"ntfs", 960, 4, 0xFFFFFFFF},    // record nodes
        {"ext", 994, 4, 0xFFFFFFFF},     // group descriptors
        {"hfs", 1106, 4, 0xFFFFFFFF},
        {"hfs", 1110, 4, 0x40000000},
        {"hfs", 1114, 4, 0xFFFFFFFF},
        {"hfs", 1118, 4, 0x80000000},
        {"lost", 100, 2, 0x1000},
    };
    for (const auto& c : cases) {
        QByteArray b = golden(c.file);
        if (c.width == 4)
            put32(b, c.offset, c.value);
        else
            put16(b, c.offset, static_cast<std::uint16_t>(c.value));
        const auto r = readScanInfo(b);
        EXPECT_FALSE(r.file) << c.file << " +" << c.offset;
        EXPECT_EQ(r.error, QStringLiteral("damaged scan file"));
    }
    // Counts inside the body: the NTFS node's buffer length, the SMART item
    // count of an identity, a lost volume's extra value count.
    QByteArray nt = golden("ntfs");
    // The NTFS body starts with the 28-byte run list and then the record node, whose buffer length
    // is at +20. Adding 16 or more to 0xFFFFFFF0 wraps around in 32 bits, so a bounds check that
    // adds before it compares would be fooled.
    put32(nt, 3584 + 28 + 20, 0xFFFFFFF0);
    EXPECT_FALSE(readScanInfo(nt).file);
    QByteArray fat = golden("fat");
    // Steps over the FAT copy, the cluster map, the record table, the first node and its
    // DiskRecord to the count at +93 of the identity. 255 items would need 255 * 98 = 24990 bytes,
    // where the file has one item.
    fat[3584 + 1024 + 1000 + 28 + 960 + 291 + 93] = static_cast<char>(0xFF);
    EXPECT_FALSE(readScanInfo(fat).file);
    QByteArray lost = golden("lost");
    // Goes past two nodes with their volume records, back over the second record and on to +326 in
    // it: the extra count of the second volume, the one that has extra values.
    put32(lost, 3584 + 2 * (960 + 442) - 442 + 326, 0xFFFFFFFF);
    EXPECT_FALSE(readScanInfo(lost).file);
}

TEST_F(GoldenFiles, TruncatedFilesAreRefused)
{
    for (const char* name : {"fat", "exfat", "ntfs", "ext", "hfs", "lost"}) {
        const QByteArray b = golden(name);
        const auto whole = readScanInfo(b).file;
        ASSERT_TRUE(whole);
        // Every cut before the entry stream, and every cut inside an entry.
        std::vector<int> entryEnds;
        int end = b.size();
        // Walks back from the end of the file, taking off each entry's size, and leaves end at the
        // start of the entry stream. For "a.txt" that is 1 + 88 + 10 = 99 bytes. The sum leaves
        // out fork and preview blocks, so a golden file with such an entry would need them added
        // here.
        for (auto it = whole->entries.rbegin(); it != whole->entries.rend(); ++it) {
            entryEnds.push_back(end);
            end -= 1 + 88 + 2 * it->name.size();
        }
        for (int cut = 0; cut < b.size(); ++cut) {
            // A file cut exactly between two entries looks like a whole file with fewer entries,
            // since the stream carries no end mark of its own. Such cuts are passed over, as is
            // the one that leaves the stream empty.
            const bool entryBoundary = cut >= end && std::find(entryEnds.begin(), entryEnds.end(), cut) != entryEnds.end();
            const bool streamStart = cut == end && std::string(name) != "lost";
            if (entryBoundary || streamStart)
                continue;
            // An assertion, so the first bad cut ends the test and is named, with no flood of
            // messages from the cuts after it.
            ASSERT_FALSE(readScanInfo(b.left(cut)).file) << name << " cut at " << cut;
        }
    }
}

TEST_F(GoldenFiles, FixedTextsWithoutTerminatorsEndInsideTheirFields)
{
    QByteArray b = golden("fat");
    b.replace(359, 520, QByteArray(520, 'A'));   // U+4141 x 260, no NUL
    // Model, serial and firmware lie side by side, so one run of 71 bytes removes all three
    // terminators. Each text must still stop one short of its own field, at 40, 20 and 8, and not
    // run on into the next.
    b.replace(879, 41 + 21 + 9, QByteArray(71, 'M'));
    b.replace(2560, 64, QByteArray(64, 'D'));
    const int node = 3584 + 1024 + 1000 + 28;
    // Starts at +12 so that the node's kind at +7 stays valid; otherwise the reader could refuse
    // the node for its kind and the texts would go untested.
    b.replace(node + 12, 948 - 12, QByteArray(948 - 12, 'N'));   // every text of the first node
    const auto r = readScanInfo(b);
    ASSERT_TRUE(r.file);
    // The last unit of the field counts as the terminator whatever it holds. This matches the
    // writer's limit of 259, so a path read this way can be saved again.
    EXPECT_EQ(r.file->header.SourcePath.size(), 259);
    EXPECT_EQ(r.file->header.DiskModel.size(), 40);
    EXPECT_EQ(r.file->header.DiskSerial.size(), 20);
    EXPECT_EQ(r.file->header.DiskFirmware.size(), 8);
    EXPECT_EQ(r.file->source.DateText.size(), 31);
    EXPECT_LE(r.file->drives[0].node.imagePath.size(), 260);
    EXPECT_LE(r.file->drives[0].node.name.size(), 128);
    // What is read can be written again.
    EXPECT_TRUE(encodeScanInfo(*r.file).ok());
}

TEST_F(GoldenFiles, AZeroLengthNameIsRefused)
{
    QByteArray b = golden("fat");
    // The position of the length byte of the last entry, "a.txt": one length byte, 88 of record
    // and five units of name before the end. A zero there does not just mean a nameless entry: it
    // is also how a tagged block begins, and the record bytes behind it do not form one.
    const int last = b.size() - (1 + 88 + 2 * 5);
    b[last] = 0;
    EXPECT_FALSE(readScanInfo(b).file);
}

TEST(ScanInfoImagePath, OnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/disk.img";
    const QString fifo = dir.path() + "/fifo";
    ASSERT_TRUE(testutil::writeFile(file, QByteArray(512, '\0')));
    // A FIFO is the case that matters most: opening one for reading waits until somebody writes to
    // it, so a saved path that names one must be turned down before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(acceptSavedImagePath(file));
    EXPECT_FALSE(acceptSavedImagePath(fifo));
    EXPECT_FALSE(acceptSavedImagePath(dir.path()));
    EXPECT_FALSE(acceptSavedImagePath(dir.path() + "/missing"));
    EXPECT_FALSE(acceptSavedImagePath(QString()));
    // Exists and can be opened like a file, but is a character device, so checking for existence
    // alone would let it through.
    EXPECT_FALSE(acceptSavedImagePath(QStringLiteral("/dev/null")));
}

namespace {

// A saved scan with unreadable ranges of every reason, and the offset at
// which its block of them starts.
ScanInfoFile fileWithUnreadable()
{
    ScanInfoFile f = richFile();
    // The first two ranges touch, 8 + 4 = 12, but have different reasons and so stay apart; the
    // size checks below count on four ranges. The last one ends exactly at UINT64_MAX, the edge
    // that the case "a range past the last sector" then steps over.
    f.unreadable.add(8, 4, platform::ReadError::Io);
    f.unreadable.add(12, 2, platform::ReadError::NotOpen);
    f.unreadable.add(4096, 1, platform::ReadError::BeyondEnd);
    f.unreadable.add(UINT64_MAX - 9, 9, platform::ReadError::Truncated);
    return f;
}

QByteArray block(const char* tag, const QByteArray& payload)
{
    // A block opens with a zero byte where the entry stream would have a name length. Names have 1
    // to 255 units, so the zero cannot be taken for an entry. Four bytes of tag and a 32-bit
    // payload length complete the 9-byte head.
    QByteArray b(1, '\0');
    b.append(tag, 4);
    QByteArray length(4, '\0');
    put32(length, 0, static_cast<std::uint32_t>(payload.size()));
    return b + length + payload;
}

} // namespace

TEST(ScanInfoUnreadableRanges, ReadBackAfterTheEntryStreamWholeAndPieceByPiece)
{
    const ScanInfoFile f = fileWithUnreadable();
    const auto written = encodeScanInfo(f);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    ScanInfoFile plain = f;
    // Encoding the same file without its ranges gives the offset at which the block starts: its
    // size.
    plain.unreadable.clear();
    const QByteArray without = encodeScanInfo(plain).bytes;
    // The block comes last: 9 bytes of head, 24 of its own, 17 per range.
    ASSERT_EQ(written.bytes.size(), without.size() + 9 + 24 + 4 * 17);
    EXPECT_EQ(written.bytes.left(without.size()), without);
    // Only the 9 head bytes are compared, so the filler payload matters for its length alone, 24 +
    // 4 * 17 = 92.
    EXPECT_EQ(written.bytes.mid(without.size(), 9), block(kUnreadableBlockTag, QByteArray(24 + 4 * 17, 'x')).left(9));

    const auto read = readScanInfo(written.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->entries, f.entries);
    EXPECT_EQ(read.file->unreadable.ranges(), f.unreadable.ranges());
    EXPECT_EQ(read.file->unreadable, f.unreadable);
    EXPECT_EQ(encodeScanInfo(*read.file).bytes, written.bytes);

    // As the loader reads a large file: the stream ends where the block
    // begins, and the block is read from there.
    std::size_t at = 0;
    // Reads everything before the entries and sets at to the first of them, the position from
    // which the loop below goes on.
    ASSERT_TRUE(readScanInfoFrame(written.bytes, &at).file);
    SavedEntry entry;
    std::size_t entries = 0;
    EntryRead r;
    while ((r = readSavedEntry(written.bytes, at, entry)) == EntryRead::Ok)
        ++entries;
    EXPECT_EQ(r, EntryRead::End);
    EXPECT_EQ(entries, f.entries.size());
    // On End the position stays on the zero byte that opens the block and does not move past it,
    // so the same value can be handed straight to readScanInfoBlocks.
    EXPECT_EQ(at, static_cast<std::size_t>(without.size()));
    const auto blocks = readScanInfoBlocks(written.bytes, at);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(*blocks, f.unreadable);

    // A file without the block reads an empty record.
    const auto old = readScanInfo(without);
    ASSERT_TRUE(old.file);
    EXPECT_TRUE(old.file->unreadable.empty());
    const auto none = readScanInfoBlocks(without, static_cast<std::size_t>(without.size()));
    // Having no block is a valid result with an empty record; a missing value is kept for damaged
    // blocks.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ScanInfoUnreadableRanges, OmittedRangesAndUnknownBlocksReadBack)
{
    ScanInfoFile f = richFile();
    f.unreadable.add(100, 3);
    // Omitted ranges are known by their totals only. They still count: 1 + 7 = 8 ranges and 3 + 70
    // = 73 sectors are expected below.
    f.unreadable.addOmitted(7, 70);
    const QByteArray written = encodeScanInfo(f).bytes;
    // Blocks of other tags, before and after, are passed over.
    const QByteArray other = block("ZZZZ", QByteArray(5, '\x55'));
    const auto read = readScanInfo(written + other);
    ASSERT_TRUE(read.file);
    EXPECT_EQ(read.file->unreadable.rangeCount(), 8u);
    EXPECT_EQ(read.file->unreadable.sectorCount(), 73u);
    EXPECT_EQ(read.file->unreadable.omittedRanges(), 7u);
    ScanInfoFile plain = f;
    plain.unreadable.clear();
    const QByteArray head = encodeScanInfo(plain).bytes;
    // Puts the unknown block between the entries and the ranges. Skipping it relies on its length
    // field alone, so a block with a new tag can be added without older files or readers being
    // affected by its place.
    const auto before = readScanInfo(head + other + written.mid(head.size()));
    ASSERT_TRUE(before.file);
    EXPECT_EQ(before.file->unreadable, f.unreadable);
    const auto unknownOnly = readScanInfo(head + other);
    ASSERT_TRUE(unknownOnly.file);
    EXPECT_TRUE(unknownOnly.file->unreadable.empty());
    EXPECT_EQ(unknownOnly.file->entries, f.entries);
}

TEST(ScanInfoUnreadableRanges, DamagedBlocksAreRefused)
{
    const ScanInfoFile f = fileWithUnreadable();
    const QByteArray good = encodeScanInfo(f).bytes;
    ScanInfoFile plain = f;
    plain.unreadable.clear();
    const int start = static_cast<int>(encodeScanInfo(plain).bytes.size());
    // Past the zero byte, the tag and the length. The payload then has the version at +0, reserved
    // bytes, the range count at +4 and the omitted totals from +8; the ranges start at +24, each
    // with its first sector, its sector count at +8 and its reason at +16.
    const int payload = start + 9;
    const int firstRange = payload + 24;
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    const auto put64 = [](QByteArray& b, int offset, std::uint64_t v) {
        bytes::putLe64(reinterpret_cast<std::uint8_t*>(b.data()) + offset, v);
    };
    // firstRange + 17 is the start of the second range: 0 puts it before the first, and 10 puts it
    // inside the first, which covers sectors 8 to 11. In the fourth range, a count of 11 from
    // UINT64_MAX - 9 wraps round to 1, so an end computed without an overflow check would look
    // small and valid.
    const Case cases[] = {
        {"length past the end", [&](QByteArray& b) { put32(b, start + 5, 24 + 4 * 17 + 1); }},
        {"length short of the ranges", [&](QByteArray& b) { put32(b, start + 5, 24 + 3 * 17); }},
        {"count over the ranges", [&](QByteArray& b) { put32(b, payload + 4, 5); }},
        {"count over the limit", [&](QByteArray& b) { put32(b, payload + 4, 0xFFFFFFFF); }},
        {"another version", [&](QByteArray& b) { b[payload] = 2; }},
        {"reserved bytes set", [&](QByteArray& b) { b[payload + 2] = 1; }},
        {"omitted ranges without sectors", [&](QByteArray& b) { put64(b, payload + 8, 3); }},
        {"a range of no sectors", [&](QByteArray& b) { put64(b, firstRange + 8, 0); }},
        {"reason none", [&](QByteArray& b) { b[firstRange + 16] = 0; }},
        {"reason read-only", [&](QByteArray& b) { b[firstRange + 16] = 5; }},
        {"reason unknown", [&](QByteArray& b) { b[firstRange + 16] = 99; }},
        {"ranges out of order", [&](QByteArray& b) { put64(b, firstRange + 17, 0); }},
        {"overlapping ranges", [&](QByteArray& b) { put64(b, firstRange + 17, 10); }},
        {"a range past the last sector", [&](QByteArray& b) { put64(b, firstRange + 3 * 17 + 8, 11); }},
        {"two blocks of ranges", [&](QByteArray& b) { b += b.mid(start); }},
        {"bytes after the block", [&](QByteArray& b) { b += QByteArray(1, '\x07'); }},
        {"a zero byte after the block", [&](QByteArray& b) { b += QByteArray(1, '\0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        c.change(b);
        // The whole-file reader, the block reader and the entry reader must all refuse the same
        // bytes; otherwise a file loaded piece by piece could be accepted where the same file read
        // whole is not.
        EXPECT_FALSE(readScanInfo(b).file);
        EXPECT_FALSE(readScanInfoBlocks(b, static_cast<std::size_t>(start)));
        std::size_t at = static_cast<std::size_t>(start);
        SavedEntry entry;
        // The entry reader looks at the blocks too and answers Damaged, not End, so a loader
        // cannot take a broken block for the normal end of the entries.
        EXPECT_EQ(readSavedEntry(b, at, entry), EntryRead::Damaged);
    }
    // Every cut inside the block.
    for (int cut = start + 1; cut < good.size(); ++cut)
        ASSERT_FALSE(readScanInfo(good.left(cut)).file) << "cut at " << cut;
}

// A lost-volume file keeps the search's unreadable ranges after its volumes;
// one without them is the file it was.
TEST_F(GoldenFiles, ALostVolumeFileKeepsTheSearchsUnreadableRanges)
{
    const QByteArray plain = golden("lost");
    auto lost = readScanInfo(plain).file;
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->unreadable.empty());
    // Shows that an empty record writes no block at all, so the sizes and the prefix compared
    // below have the golden file as their exact base.
    ASSERT_EQ(encodeScanInfo(*lost).bytes, plain);

    lost->unreadable.add(2048, 16384, platform::ReadError::Io);
    lost->unreadable.add(1953525000, 168, platform::ReadError::BeyondEnd);
    const auto written = encodeScanInfo(*lost);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    // 9 bytes of head, 24 of fixed payload and 17 for each of the two ranges: 67 bytes more than
    // the golden file.
    ASSERT_EQ(written.bytes.size(), plain.size() + 9 + 24 + 2 * 17);
    EXPECT_EQ(written.bytes.left(plain.size()), plain);
    const auto read = readScanInfo(written.bytes);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(read.file->drives.size(), lost->drives.size());
    EXPECT_EQ(read.file->unreadable, lost->unreadable);

    // A damaged or cut block refuses the file.
    QByteArray wrongReason = written.bytes;
    // The reason byte of the first range: past the head and the fixed payload, then 16 bytes into
    // the range. Zero stands for no reason, which a stored range may not have.
    wrongReason[plain.size() + 9 + 24 + 16] = 0;
    EXPECT_FALSE(readScanInfo(wrongReason).file);
    // Starts one byte past the golden size, because a cut exactly there gives the golden file
    // itself, which is valid.
    for (qsizetype cut = plain.size() + 1; cut < written.bytes.size(); ++cut)
        ASSERT_FALSE(readScanInfo(written.bytes.left(cut)).file) << "cut at " << cut;
}
