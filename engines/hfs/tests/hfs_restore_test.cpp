// Taking a saved HFS scan's source and geometry back, from headers written
// by fixtures/make_saved_header.py (an independent writer of the format).
#include "engines/hfs/tests/hfs_test_support.h"

#include "platform/block_device_providers.h"

#include <QFile>

namespace {

// Builds saved headers with the Python script, passes them to RestoreScanSource and compares what
// the engine took back. The helpers supply the header bytes, drive list entries and disk images
// that can be told apart by one fill byte. The test first puts its own block device provider and
// drive list into process-wide state, then runs a table of source cases, each on a fresh engine
// and header, then checks the restored fields and node sizes. The shared state is reset at the
// end.
QByteArray savedHeader(const QString& dir, const QStringList& values)
{
    const QString out = dir + QStringLiteral("/header.bin");
    QByteArray log;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot return from a function that yields a
    // value; a failed run is recorded and the file is still read.
    EXPECT_EQ(testutil::run(QStringLiteral("python3"),
                            QStringList{hfstest::fixtureDir() + QStringLiteral("/make_saved_header.py"), out} + values,
                            &log),
              0)
        << log.constData();
    return testutil::readFile(out);
}

// The number in the disk record comes from the caller, apart from the node's own number in the
// list, so the test can leave a gap between 0x81 and 0x83.
void addDisk(DriveList& list, std::uint8_t driveNumber, const QByteArray& model, const QByteArray& serial,
             const QByteArray& firmware, std::uint64_t sectors)
{
    DriveListNode& node = list.append(kFixedDisk, list.takeNextDriveNumber());
    DiskRecord disk;
    disk.driveNumber = driveNumber;
    disk.totalSectors = sectors;
    DiskIdentityRecord identity;
    identity.model = model;
    identity.serial = serial;
    identity.firmware = firmware;
    disk.identity = identity;
    node.disk = disk;
}

// A disk image of 4096 sectors whose sector 2048 (the saved volume's start)
// is filled with `fill`.
QString diskImage(const QString& dir, const char* name, char fill)
{
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Growing the file first gives it the full 2097152 bytes with zeros around the filled sector,
    // which starts at byte 1048576.
    f.resize(4096 * 512);
    f.seek(2048 * 512);
    f.write(QByteArray(512, fill));
    return path;
}

} // namespace

TEST(HfsRestore, SavedSourcesAreFoundAndTheMatchedDiskIsRead)
{
    if (!testutil::haveTool(QStringLiteral("python3"))) {
        if (testutil::toolMissingIsFailure())
            FAIL() << "python3 is missing";
        GTEST_SKIP() << "python3 is missing";
    }
    QTemporaryDir dir;
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    // Disk index 1 backs drive 0x81 and index 3 backs 0x83; the different fill bytes show which
    // disk a read really reached.
    provider->setPhysicalDisk(1, diskImage(dir.path(), "was81.img", 'A'));
    provider->setPhysicalDisk(3, diskImage(dir.path(), "now83.img", 'B'));
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    // Same firmware and size as the saved disk, but another model and serial: the saved number
    // 0x81 alone must not count as a match.
    addDisk(*list, 0x81, "Another Model", "S-1", "FW1", 4096);
    addDisk(*list, 0x83, "Maker Model", "SER123", "FW1", 4096);
    app.drives.list = list;
    const QString imagePath = dir.filePath(QStringLiteral("volume.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, QByteArray(4096, '\0')));
    const QString saved = QStringLiteral("model=Maker Model");

    struct Row {
        const char* what;
        QStringList values;
        bool found;
        std::uint8_t drive;
        // Empty means that no HintOfDrive signal is expected at all.
        QString hint;
        char read;   // the byte the engine reads at the volume's start (0: not checked)
    };
    // The block size rule depends on the family: 6 sectors per block are refused for the default
    // HFS+ header, while classic accepts 3, because 1536 = 3 * 512. A classic block of 1000 bytes
    // leaves 488 over and is refused. With nosearch=1 drive 0x81 is kept although another disk now
    // has that number.
    const Row rows[] = {
        // The disk was saved as drive 0x81 and is now 0x83.
        {"disk moved to another port",
         {saved, QStringLiteral("serial=SER123"), QStringLiteral("firmware=FW1"), QStringLiteral("sectors=4096")},
         true, 0x83, {}, 'B'},
        {"absent disk",
         {saved, QStringLiteral("serial=SER999"), QStringLiteral("firmware=FW1"), QStringLiteral("sectors=4096")},
         false, 0x81, QStringLiteral("Maker Model (SER999)"), 0},
        {"absent disk without identity texts", {QStringLiteral("sectors=777")}, false, 0x81,
         QStringLiteral("(Untitled Disk)"), 0},
        {"image present", {QStringLiteral("kind=7"), QStringLiteral("image=") + imagePath}, true, 0x81, {}, 0},
        {"image missing", {QStringLiteral("kind=7"), QStringLiteral("image=") + imagePath + QStringLiteral(".moved")},
         false, 0x81, imagePath + QStringLiteral(".moved"), 0},
        {"no search", {QStringLiteral("nosearch=1")}, true, 0x81, {}, 0},
        {"zero sectors per block", {QStringLiteral("spb=0"), QStringLiteral("nosearch=1")}, false, 0x81, {}, 0},
        {"sectors per block not a power of two", {QStringLiteral("spb=6"), QStringLiteral("nosearch=1")}, false,
         0x81, {}, 0},
        {"classic block size not whole sectors",
         {QStringLiteral("code=8"), QStringLiteral("mdbblock=1000"), QStringLiteral("nosearch=1")}, false, 0x81, {}, 0},
        {"classic", {QStringLiteral("code=8"), QStringLiteral("mdbblock=1536"), QStringLiteral("spb=3"),
                     QStringLiteral("nosearch=1")},
         true, 0x81, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QByteArray header = savedHeader(dir.path(), row.values);
        ASSERT_EQ(header.size(), 2560);
        MacFileSys engine;
        QStringList hints;
        // Connected before the restore, as the hint is emitted during that call.
        QObject::connect(&engine, &MacFileSys::HintOfDrive, [&](const QString& h) { hints << h; });
        EXPECT_EQ(engine.RestoreScanSource(header), row.found);
        EXPECT_EQ(engine.DriveNumber, row.drive);
        // The restore also updates the caller's header: for the moved disk byte 2 changes from
        // 0x81 to 0x83.
        EXPECT_EQ(static_cast<std::uint8_t>(header[2]), row.drive);
        EXPECT_EQ(hints, row.hint.isEmpty() ? QStringList{} : QStringList{row.hint});
        if (row.read) {
            std::array<std::uint8_t, 512> sector{};
            // Sector numbers count from the volume's start, so sector 0 here is disk sector 2048,
            // the one diskImage filled.
            ASSERT_TRUE(engine.ReadSectors(0, 1, sector.data()));
            EXPECT_EQ(sector[0], static_cast<std::uint8_t>(row.read));
            EXPECT_EQ(sector[511], static_cast<std::uint8_t>(row.read));
        }
    }

    // The values taken back.
    QByteArray header = savedHeader(dir.path(), {QStringLiteral("nosearch=1"), QStringLiteral("scankind=2")});
    MacFileSys engine;
    // Set beforehand so that the checks below prove the restore clears it when the header asks for
    // a deep scan.
    app.scan.QuickScanFlag = 1;
    ASSERT_TRUE(engine.RestoreScanSource(header));
    EXPECT_EQ(app.scan.DeepScanFlag.load(), 1);
    EXPECT_EQ(app.scan.QuickScanFlag.load(), 0);
    EXPECT_EQ(engine.VolumeCode, kFamilyHfsPlus);
    EXPECT_EQ(engine.VolumeStartSector, 2048u);
    EXPECT_EQ(engine.VolumeSectorCount, 409600u);
    EXPECT_EQ(engine.ExtentsRootSector, 2100u);
    EXPECT_EQ(engine.ExtentsExtentCount, 2u);
    EXPECT_EQ(engine.SectorsPerBlock, 8u);
    // Agrees with the sectors per block: 8 * 512 = 4096.
    EXPECT_EQ(engine.BlockSize, 4096u);
    EXPECT_EQ(engine.ExtentsRootNode, 1u);
    EXPECT_EQ(engine.ExtentsLastLeaf, 3u);
    EXPECT_EQ(engine.ExtentsTotalNodes, 64u);
    EXPECT_EQ(engine.ExtentsHeaderSector, 2096u);
    EXPECT_EQ(engine.CatalogRootNode, 5u);
    EXPECT_EQ(engine.CatalogTotalNodes, 128u);
    EXPECT_EQ(engine.CatalogHeaderSector, 2200u);
    EXPECT_EQ(engine.ExtentsNodeSize, 4096u);
    EXPECT_EQ(engine.CatalogNodeSize, 8192u);
    EXPECT_EQ(engine.CatalogMaxKeyLength, 516u);
    EXPECT_EQ(engine.SavedCatalogExtentCount, 5u);
    EXPECT_EQ(engine.NtfsRecordCount, 11u);
    EXPECT_EQ(engine.NtfsSectorsPerCluster, 8u);
    EXPECT_EQ(engine.FatSectorsPerCluster, 4u);
    EXPECT_EQ(engine.VolumeHeader[0], 'H');
    EXPECT_EQ(engine.MasterDirectoryBlock[0], 'B');
    app.scan.DeepScanFlag = 0;

    // A node size that cannot be is not kept.
    header = savedHeader(dir.path(), {QStringLiteral("nosearch=1"), QStringLiteral("xnode=1000"),
                                      QStringLiteral("cnode=33280")});
    MacFileSys odd;
    // Bad node sizes do not fail the restore; each is left at 0. 1000 is not a whole number of
    // sectors, while 33280 is (65 * 512) but lies above the HFS+ limit of 32768.
    ASSERT_TRUE(odd.RestoreScanSource(header));
    EXPECT_EQ(odd.ExtentsNodeSize, 0u);
    EXPECT_EQ(odd.CatalogNodeSize, 0u);
    app.scan.QuickScanFlag = 0;

    app.drives.list = std::make_shared<DriveList>();
    // The images vanish with the temporary folder when the test returns, so the provider naming
    // them must not stay installed.
    platform::installBlockDeviceProvider(std::move(previous));
}
