// Restoring a saved scan's source, and the deep-scan pieces that are easiest
// to show on hand-made bytes: FAT entries of an earlier volume, the
// sectors-per-cluster vote and NTFS records met twice.
#include "engines/exfat/exfat_engine.h"

#include "core/byte_order.h"
#include "core/global_app.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <cstring>
#include <functional>

namespace {

// The baseline the restore tests start from. Its numbers agree with each other, so a row that
// changes one field tests that field: 15872 clusters of 8 sectors take 126976 of the 131072 volume
// sectors, and a FAT of 128 sectors of 512 bytes has 16384 four-byte entries, enough for those
// clusters and the two reserved ones. `drive` is the number the disk had when the scan was saved.
ExFatSavedState savedState(std::uint8_t kind, const QByteArray& model, const QByteArray& serial, std::uint8_t drive = 0x81)
{
    ExFatSavedState s;
    s.source.drive = drive;
    s.fatLength = 128;
    s.rootCluster = 5;
    s.fatOffset = 2048;
    s.sectorsPerCluster = 8;
    s.volumeSectorCount = 131072;
    s.source.model = model;
    s.source.serial = serial;
    // Compared with a disk's total sectors when there are no identity texts. It differs from
    // addDisk's default of 5000000, so a disk added without a size cannot match by accident.
    s.source.identityValue = 12345;
    s.source.nodeKind = kind;
    s.clusterCount = 15872;
    return s;
}

// Appends a disk the way a drive listing would hold it. The node's own number comes from the
// list's counter, while `driveNumber` goes into the disk record; the tests expect the engine to
// take up the latter.
void addDisk(DriveList& list, std::uint8_t kind, std::uint8_t driveNumber, const QByteArray& model,
             const QByteArray& serial, std::uint64_t sectors = 5000000)
{
    DriveListNode& node = list.append(kind, list.takeNextDriveNumber());
    DiskRecord disk;
    disk.driveNumber = driveNumber;
    disk.totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = serial;
    disk.identity = identity;
    node.disk = disk;
}

// Keeps a copy of each reported entry in the order of arrival, so a test can check both names and
// sequence after the engine has moved on.
class RecordingSink : public FoundEntrySink {
public:
    std::vector<std::pair<FoundEntryRecord, QString>> entries;
    void CreateResultRoot(int) override {}
    void AddFoundEntry(FoundEntryRecord& r, const QString& name, int) override { entries.emplace_back(r, name); }
};

// A 32-byte FAT short entry.
QByteArray fatEntry(const char* name11, std::uint8_t attributes, std::uint32_t cluster, std::uint32_t size)
{
    // Bytes not set below stay zero. `name11` must supply at least 11 bytes: the 8.3 name padded
    // with blanks and without its dot, as in "REPORT  TXT".
    QByteArray e(32, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(e.data());
    std::memcpy(p, name11, 11);
    p[11] = attributes;
    // FAT splits the first cluster into two halves, the high 16 bits at offset 20 and the low 16
    // at 26. Cluster 100 gives 0 and 100.
    bytes::putLe16(p + 20, static_cast<std::uint16_t>(cluster >> 16));
    bytes::putLe16(p + 26, static_cast<std::uint16_t>(cluster));
    bytes::putLe32(p + 28, size);
    return e;
}

// A long-name entry holding 13 units of `units` from `from`.
QByteArray longNameEntry(const std::u16string& units, std::size_t from, std::uint8_t order)
{
    QByteArray e(32, '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(e.data());
    p[0] = order;
    p[11] = 0x0F;
    // The 13 UTF-16 units are not contiguous: they step around the attribute, type and checksum
    // bytes at 11 to 13 and the cluster field at 26.
    static const int at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i) {
        const std::size_t k = from + static_cast<std::size_t>(i);
        // A name that ends inside the entry gets one 0 unit and then 0xFFFF as filling. For the 20
        // units of "A fine long name.txt" from 13, units 13 to 19 are text, the eighth is 0 and
        // the last five are 0xFFFF.
        const std::uint16_t u = k < units.size() ? units[k] : (k == units.size() ? 0 : 0xFFFF);
        bytes::putLe16(p + at[i], u);
    }
    return e;
}

} // namespace

// Runs RestoreScanSource against a fixed drive list, one fresh engine per row, and checks the
// result, the drive number taken up, the hint emitted and the restored geometry.
TEST(ExFatRestore, SavedSourcesAreFoundByModelAndSerialAndReadFromTheMatchedDisk)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    addDisk(*list, kFixedDisk, 0x80, "Other Disk", "S-0");
    // The trailing blanks are deliberate: the saved texts have none, so a match requires padding
    // to be ignored.
    addDisk(*list, kFixedDisk, 0x83, "Maker Model 1TB   ", "SER123  ");
    addDisk(*list, kRemovableDisk, 0x84, "", "", 12345);
    app.drives.list = list;
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("saved.img"));
    // 4096 bytes are far less than the saved volume of 131072 sectors; the "image present" row is
    // accepted all the same.
    testutil::writeFile(imagePath, QByteArray(4096, '\0'));

    // No disk in the list is called "Gone", so this row can succeed only by skipping the match and
    // keeping the saved drive 0x81.
    ExFatSavedState noSearch = savedState(kFixedDisk, "Gone", "X");
    noSearch.source.skipDiskMatch = true;
    // Without identity texts only a removable disk of the saved size matches.
    ExFatSavedState noTexts = savedState(kFixedDisk, "", "");
    // No listed disk has 777 sectors, so size cannot give a match either.
    noTexts.source.identityValue = 777;
    struct Row {
        const char* what;
        ExFatSavedState saved;
        QString imagePath;
        bool found;
        std::uint8_t drive;
        QString hint;
    };
    // A row that finds nothing keeps the saved drive number and names what was looked for: model
    // and serial, a placeholder when both are empty, or the image path. An empty `hint` means that
    // no hint may be emitted.
    const Row rows[] = {
        // The disk was saved as drive 0x81 and is now 0x83.
        {"same model and serial", savedState(kFixedDisk, "Maker Model 1TB", "SER123"), {}, true, 0x83, {}},
        {"another serial", savedState(kFixedDisk, "Maker Model 1TB", "SER999"), {}, false, 0x81,
         QStringLiteral("Maker Model 1TB (SER999)")},
        {"no texts, no disk of that size", noTexts, {}, false, 0x81, QStringLiteral("(Untitled Disk)")},
        {"removable without identity, same size", savedState(kRemovableDisk, "", ""), {}, true, 0x84, {}},
        {"no search", noSearch, {}, true, 0x81, {}},
        {"image present", savedState(kImageFixedDisk, "", ""), imagePath, true, 0x81, {}},
        {"image missing", savedState(kImageFixedDisk, "", ""), imagePath + QStringLiteral(".moved"), false, 0x81,
         imagePath + QStringLiteral(".moved")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExFatSavedState saved = row.saved;
        saved.source.imagePath = row.imagePath;
        CexFAT engine;
        QStringList hints;
        QObject::connect(&engine, &CexFAT::HintOfDrive, [&](const QString& h) { hints << h; });
        // Cleared for each row, since the flag is global and a 1 left by an earlier row would hide
        // a restore that did not set it.
        app.scan.EngineStarted = 0;
        EXPECT_EQ(engine.RestoreScanSource(saved), row.found);
        EXPECT_EQ(engine.DriveNumber, row.drive);
        EXPECT_EQ(hints, row.hint.isEmpty() ? QStringList{} : QStringList{row.hint});
        // Checked for failed rows too: the geometry is taken over even when the source is not
        // found.
        EXPECT_EQ(engine.FatLength, 128u);
        EXPECT_EQ(engine.FatOffset, 2048u);
        EXPECT_EQ(engine.sectorsPerCluster(), 8u);
        EXPECT_EQ(engine.ClusterCount, 15872u);
        EXPECT_EQ(engine.NextEntryId, 5u);
        if (row.found) {
            EXPECT_EQ(app.scan.EngineStarted.load(), 1);
        }
    }
    // The drive list is global; an empty one keeps these disks out of later tests.
    app.drives.list = std::make_shared<DriveList>();
}

// A saved geometry is held to the tests a geometry read from the disk
// passes; one that fails them is refused before any source is looked for,
// and the engine keeps no cluster size to read with.
TEST(ExFatRestore, SavedGeometryFailingTheBootSectorTestsIsRefused)
{
    GlobalApp& app = GlobalAppInstance();
    app.drives.list = std::make_shared<DriveList>();
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("saved.img"));
    testutil::writeFile(imagePath, QByteArray(4096, '\0'));
    struct Row {
        const char* what;
        std::function<void(ExFatSavedState&)> change;
        bool accepted;
    };
    // Limits worked out from savedState: 16385 clusters of 8 sectors need 131080 sectors, 8 too
    // many. A tenth of the volume is 13107 in integer division, so a FAT of 13107 sectors is
    // refused and one of 13106 passes. With 6 sectors per cluster the 15872 clusters take 95232
    // sectors and fit; with 3 they would fit as well, so that row is refused for being odd.
    const Row rows[] = {
        {"the saved geometry", [](ExFatSavedState&) {}, true},
        {"sectors per cluster 0", [](ExFatSavedState& s) { s.sectorsPerCluster = 0; }, false},
        {"sectors per cluster odd", [](ExFatSavedState& s) { s.sectorsPerCluster = 3; }, false},
        {"sectors per cluster 65535", [](ExFatSavedState& s) { s.sectorsPerCluster = 65535; }, false},
        {"sectors per cluster even, not a power of two", [](ExFatSavedState& s) { s.sectorsPerCluster = 6; }, true},
        {"clusters past the volume", [](ExFatSavedState& s) { s.clusterCount = 131072 / 8 + 1; }, false},
        {"no clusters", [](ExFatSavedState& s) { s.clusterCount = 0; }, false},
        {"no FAT", [](ExFatSavedState& s) { s.fatLength = 0; }, false},
        {"FAT a tenth of the volume", [](ExFatSavedState& s) { s.fatLength = 131072 / 10; }, false},
        {"FAT just under a tenth", [](ExFatSavedState& s) { s.fatLength = 131072 / 10 - 1; }, true},
        {"volume of no sectors", [](ExFatSavedState& s) { s.volumeSectorCount = 0; }, false},
        {"chain mode of the second FAT", [](ExFatSavedState& s) { s.chainMode = 1; }, true},
        {"chain mode 3", [](ExFatSavedState& s) { s.chainMode = 3; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExFatSavedState saved = savedState(kImageFixedDisk, "", "");
        saved.source.imagePath = imagePath;
        row.change(saved);
        CexFAT engine;
        QStringList hints;
        QObject::connect(&engine, &CexFAT::HintOfDrive, [&](const QString& h) { hints << h; });
        app.scan.EngineStarted = 0;
        EXPECT_EQ(engine.RestoreScanSource(saved), row.accepted);
        // The image exists, so a hint here would mean that a source was searched for and not
        // found; refused rows must not get that far.
        EXPECT_TRUE(hints.isEmpty());
        EXPECT_EQ(app.scan.EngineStarted.load(), row.accepted ? 1 : 0);
        if (!row.accepted) {
            EXPECT_EQ(engine.sectorsPerCluster(), 0u);
            // Nothing is read with the refused geometry.
            FoundEntryRecord file;
            // An ordinary exFAT file record with a valid start and size, so that the refused
            // geometry is what keeps it from being found.
            file.startLocation = 10;
            file.size = 4096;
            file.fsCode = kEntryExFat;
            const FileDataStatus status = engine.StreamFoundFile(file, [](const std::uint8_t*, std::size_t) { return true; });
            EXPECT_FALSE(status.found);
        }
    }
}

// The deep scan's stand-in geometry (one-sector clusters from volume sector
// 0, no FAT chains) is one a scan can have saved: it is taken back.
TEST(ExFatRestore, TheFallbackGeometryIsTakenBack)
{
    // The numbers sit exactly on the limit: 131072 clusters of one sector fill the 131072 sectors
    // of the volume.
    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("saved.img"));
    testutil::writeFile(imagePath, QByteArray(4096, '\0'));
    ExFatSavedState saved = savedState(kImageFixedDisk, "", "");
    saved.source.imagePath = imagePath;
    saved.sectorsPerCluster = 1;
    saved.fatLength = 1;
    saved.fatOffset = 0;
    saved.chainMode = 2;             // no chains
    saved.clusterCount = 131072;     // one cluster per volume sector
    CexFAT engine;
    EXPECT_TRUE(engine.RestoreScanSource(saved));
    EXPECT_EQ(engine.sectorsPerCluster(), 1u);
    // Cluster numbers start at 2, so the first cluster falls on volume sector 0.
    EXPECT_EQ(engine.ClusterToSector(2), 0u);
    // One cluster more than the volume has sectors is not the stand-in.
    saved.clusterCount = 131073;
    // A new engine, so the refusal cannot be affected by the geometry accepted above.
    CexFAT other;
    EXPECT_FALSE(other.RestoreScanSource(saved));
    app.drives.list = std::make_shared<DriveList>();
}

TEST(ExFatRestore, TheMatchedDiskIsTheOneRead)
{
    // Two disks filled with different letters show which one is read: the saved number 0x81 leads
    // to 'A', the disk matched by model and serial to 'B'.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("was81.img"));
    const QString matched = dir.filePath(QStringLiteral("now83.img"));
    testutil::writeFile(saved, QByteArray(8192, 'A'));
    testutil::writeFile(matched, QByteArray(8192, 'B'));
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    // Physical disk 1 stands behind drive 0x81 and disk 3 behind 0x83. Each image of 8192 bytes
    // holds the 16 sectors given to addDisk.
    provider->setPhysicalDisk(1, saved);
    provider->setPhysicalDisk(3, matched);
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    addDisk(*list, kFixedDisk, 0x81, "Another", "S-1", 16);
    addDisk(*list, kFixedDisk, 0x83, "Maker Model", "SER123", 16);
    app.drives.list = list;

    const ExFatSavedState state = savedState(kFixedDisk, "Maker Model", "SER123");
    CexFAT engine;
    ASSERT_TRUE(engine.RestoreScanSource(state));
    // Zeroed first, so a read that delivers nothing cannot pass for 'B'.
    std::array<std::uint8_t, 512> sector{};
    EXPECT_TRUE(engine.ReadSectors(3, 1, sector.data()));
    EXPECT_EQ(sector[0], 'B');
    EXPECT_EQ(sector[511], 'B');

    app.drives.list = std::make_shared<DriveList>();
    // The provider is process-wide; the previous one has to go back or later tests would read
    // these images.
    platform::installBlockDeviceProvider(std::move(previous));
}

TEST(ExFatFatFolders, ShortAndLongNamesOfEntries)
{
    auto previous = platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    CexFAT engine;
    engine.SetVolumePlace(0, 0, 100000);
    // Must be set before parsing: each accepted record carries it as sectorsPerUnit.
    engine.FatFolderSectorsPerCluster = 4;
    const std::u16string longName(270, u'n');
    std::u16string fine = u"A fine long name.txt";
    struct Row {
        const char* what;
        QByteArray dir;   // the entry is the last 32 bytes
        int result;
        QString name;
    };
    QByteArray tooLong;
    // Long-name parts are stored last part first, directly before the short entry. 21 parts of 13
    // units hold 273, enough for the 270 of the name; the last part starts at unit 260.
    for (int part = 20; part >= 0; --part)
        tooLong += longNameEntry(longName, static_cast<std::size_t>(part) * 13, static_cast<std::uint8_t>(part + 1));
    tooLong += fatEntry("NNNNNN~1TXT", 0x20, 100, 10);
    // In the deleted row the literal is split after \xE5, because the following E would be read as
    // another hex digit. The 0x42 of the long name is part 2 with the 0x40 bit that marks the last
    // part. A size of 0xFFFFFFFF needs 8388608 sectors, against the 100000 given to
    // SetVolumePlace.
    const Row rows[] = {
        {"padded short name", fatEntry("REPORT  TXT", 0x20, 100, 10), 1, QStringLiteral("REPORT.TXT")},
        {"deleted short name", fatEntry("\xE5" "EPORT  TXT", 0x20, 100, 10), 1, QStringLiteral("XEPORT.TXT")},
        {"no extension", fatEntry("README     ", 0x20, 100, 10), 1, QStringLiteral("README")},
        {"long name", longNameEntry(fine, 13, 0x42) + longNameEntry(fine, 0, 1) + fatEntry("AFINEL~1TXT", 0x20, 100, 10),
         1, QStringLiteral("A fine long name.txt")},
        {"long name above 260 units", tooLong, 0, {}},
        {"cluster below 2", fatEntry("REPORT  TXT", 0x20, 1, 10), 0, {}},
        {"size beyond the volume", fatEntry("REPORT  TXT", 0x20, 100, 0xFFFFFFFFu), 0, {}},
        {"volume label", fatEntry("LABEL      ", 0x08, 100, 0), 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FoundEntryRecord record;
        QString name;
        const auto* d = reinterpret_cast<const std::uint8_t*>(row.dir.constData());
        // The offset of the entry to parse is the size less 32, which leaves any long-name parts
        // in front of it for the parser to look back at: 0 for a lone short entry, 64 after two
        // parts.
        EXPECT_EQ(engine.ParseFatDirEntry(d, static_cast<std::size_t>(row.dir.size()),
                                          static_cast<std::size_t>(row.dir.size()) - 32, record, name, 0, 1000),
                  row.result);
        if (row.result == 1) {
            EXPECT_EQ(name, row.name);
            EXPECT_EQ(record.originRef, 1000u);
            EXPECT_EQ(record.sectorsPerUnit, 4);
            // Expected of each accepted row, whether or not its first byte is 0xE5.
            EXPECT_TRUE(record.isDeleted());
            EXPECT_EQ(record.fsCode, kEntryFat);
        }
    }
    platform::installBlockDeviceProvider(std::move(previous));
}

TEST(ExFatFatFolders, TwoFoldersEightSectorsApartVoteForEightSectorsPerCluster)
{
    // No source: every read fails and gives zeros.
    auto previous = platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    CexFAT engine;
    engine.SetVolumePlace(0, 0, 100000);
    RecordingSink sink;
    engine.setSink(&sink);
    // The second folder names 40, the first one's cluster, as its parent. The two are one cluster
    // and 5008 - 5000 = 8 sectors apart, which gives the vote for 8 sectors per cluster.
    engine.ForeignDirectories.push_back({0, 5000, 40, 1, false});
    engine.ForeignDirectories.push_back({40, 5008, 41, 1, false});
    // Too far from the others to vote for anything.
    engine.ForeignDirectories.push_back({0, 9001, 700, 1, false});
    engine.AddFatFolders();
    EXPECT_EQ(engine.FatFolderSectorsPerCluster, 8);
    // The first folder and its placeholder under "FAT Folders"; the second
    // is listed from its parent's walk (nothing here, the sectors are blank).
    QStringList names;
    for (const auto& [r, name] : sink.entries)
        names << name;
    // The group folder has to be reported before the folders placed in it.
    EXPECT_EQ(names.first(), QStringLiteral("FAT Folders"));
    EXPECT_TRUE(names.contains(QStringLiteral("Folder 40")));
    EXPECT_FALSE(names.contains(QStringLiteral("Folder 41")));
    // The sink is declared after the engine and so destroyed before it; detaching it leaves the
    // engine no dangling pointer.
    engine.setSink(nullptr);
    platform::installBlockDeviceProvider(std::move(previous));
}

TEST(ExFatNtfsRecords, ADirectoryRecordMetTwiceIsKeptOnce)
{
    // A directory record (flags 3) numbered 64 whose parent is the root (5).
    std::array<std::uint8_t, 1024> record{};
    // The fifth byte, '0' or 0x30, is already the low byte of the update sequence offset that
    // follows the "FILE" signature.
    std::memcpy(record.data(), "FILE0", 5);
    // Offset of the first attribute, where `a` points below.
    bytes::putLe16(record.data() + 20, 56);
    record[22] = 3;
    bytes::putLe32(record.data() + 44, 64);
    std::uint8_t* a = record.data() + 56;
    // A resident file name attribute (type 0x30). Its content starts at 0x18 and is 0x50 long,
    // which makes up the attribute length of 0x68. The content opens with the parent reference,
    // hence the 5 written at a + 24.
    bytes::putLe32(a, 0x30);
    bytes::putLe32(a + 4, 0x68);
    bytes::putLe32(a + 16, 0x50);
    bytes::putLe16(a + 20, 0x18);
    bytes::putLe32(a + 24, 5);
    // The end marker directly follows the attribute, at byte 56 + 104 = 160 of the record.
    bytes::putLe32(a + 0x68, 0xFFFFFFFFu);
    auto previous = platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
    CexFAT engine;
    // The return value is the number of sectors to move on: 2 for a record of 1024 bytes.
    EXPECT_EQ(engine.CollectNtfsRecord(100, record.data()), 2u);
    // The same record at another sector is still stepped over whole, but its number 64 is already
    // known, so neither list grows.
    EXPECT_EQ(engine.CollectNtfsRecord(300, record.data()), 2u);
    ASSERT_EQ(engine.ForeignDirectories.size(), 1u);
    EXPECT_EQ(engine.ForeignDirectories[0].own, 64u);
    EXPECT_EQ(engine.ForeignDirectories[0].parent, 5u);
    EXPECT_EQ(engine.NtfsRecordTable.size(), 1u);
    // A record without a parent is no record: the loop moves on one sector.
    bytes::putLe32(a + 24, 0);
    EXPECT_EQ(engine.CollectNtfsRecord(500, record.data()), 1u);
    EXPECT_EQ(engine.NtfsRecordTable.size(), 1u);
    platform::installBlockDeviceProvider(std::move(previous));
}
