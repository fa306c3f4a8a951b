// Finding a saved ext scan's source again. The headers are written by
// fixtures/make_saved_header.py, field by field, so that the offsets are
// checked against a second description of the layout.
#include "engines/ext/linux_file_sys.h"

#include "engines/ext/tests/ext_test_support.h"

#include <QTemporaryDir>

namespace {

// Runs the script with the given key=value fields and returns the bytes it wrote. The checks are
// EXPECTs, so a failed run marks the test as failed, with the script's output in the message, and
// still returns whatever could be read.
QByteArray savedHeader(const QStringList& fields)
{
    // Removed with its contents on return, so the header has to be in memory by then.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("header"));
    QByteArray output;
    EXPECT_EQ(testutil::run(QStringLiteral("python3"),
                            QStringList{QStringLiteral(QDR_TEST_SOURCE_DIR "/fixtures/make_saved_header.py"), out} +
                                fields,
                            &output),
              0)
        << output.constData();
    const QByteArray header = testutil::readFile(out);
    EXPECT_EQ(header.size(), 2560);
    return header;
}

// `driveNumber` goes into the disk record alone; the node takes its own number from the list's
// counter. With model and serial both empty the record gets no identity at all, not an empty one.
void addDisk(DriveList& list, std::uint8_t kind, std::uint8_t driveNumber, const QByteArray& model,
             const QByteArray& serial, std::uint64_t sectors)
{
    DriveListNode& node = list.append(kind, list.takeNextDriveNumber());
    DiskRecord disk;
    disk.driveNumber = driveNumber;
    disk.totalSectors = sectors;
    if (!model.isEmpty() || !serial.isEmpty()) {
        DiskIdentityRecord identity;
        identity.model = model;
        identity.serial = serial;
        disk.identity = identity;
    }
    node.disk = disk;
}

// The file `path` of an image read back through the engine.
QByteArray readThrough(LinuxFileSys& engine, std::uint32_t inode, std::uint64_t size)
{
    // Only inode number, size and attributes are set, no start location, so the engine has to
    // reach the data from the inode.
    FoundEntryRecord entry;
    entry.id = inode;
    entry.size = size;
    entry.attributes = kAttrFile;
    QByteArray data;
    const FileDataStatus st = engine.StreamFoundFile(entry, [&](const std::uint8_t* p, std::size_t n) {
        data.append(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
        return true;
    });
    EXPECT_TRUE(st.complete());
    return data;
}

} // namespace

TEST(LinuxFileSysRestore, SavedSourcesAreFoundByIdentityAndReadFromWhereTheyAreNow)
{
    EXT_REQUIRE_IMAGES();
    QDR_REQUIRE_TOOL("python3");
    const QString image = exttest::image("walk-hashed.img");
    const std::uint64_t sectors = static_cast<std::uint64_t>(QFileInfo(image).size()) / 512;
    // The inode number comes from debugfs, so that the read-back does not depend on a scan by the
    // engine under test.
    const auto stat = exttest::debugfsStat(image, {QStringLiteral("/big.bin")}).at(QStringLiteral("/big.bin"));
    const QByteArray big = testutil::readFile(exttest::images() + QStringLiteral("/walk-tree/big.bin"));

    // The image is disk 3 (0x83) and disk 5 (0x85) now.
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(3, image);
    provider->setPhysicalDisk(5, image, platform::MediaType::Removable);
    // The provider is global to the process; the one it replaces is kept for the end of the test.
    auto previous = platform::installBlockDeviceProvider(std::move(provider));

    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    addDisk(*list, kFixedDisk, 0x80, "Other Disk", "S-0", sectors);
    // The trailing spaces are deliberate: the saved fields have none, so the match must not depend
    // on the padding.
    addDisk(*list, kFixedDisk, 0x83, "Maker Model 1TB   ", "SER123  ", sectors);
    addDisk(*list, kRemovableDisk, 0x84, "Stick", "STICK-2", sectors);        // same size, other serial
    addDisk(*list, kRemovableDisk, 0x86, "Stick", "STICK-1", sectors + 8);    // same serial, other size
    // Stands behind its two near misses, so that taking the first disk with the right model,
    // serial or size would give 0x84 or 0x86.
    addDisk(*list, kRemovableDisk, 0x85, "Stick", "STICK-1", sectors);
    // Adding 2^32 leaves the low 32 bits alone: 2,048 sectors would become 4,294,969,344, which
    // cuts back to 2,048. No image is set for disk 7, so this row can be found but not read.
    addDisk(*list, kRemovableDisk, 0x87, "Big Stick", "BIG-1", sectors + (1ull << 32));   // beyond 32 bits
    app.drives.list = list;

    const QString common = QStringLiteral("volume_sectors=%1 volume_end=%2 fat_spc=8 fat_time=1 ntfs_records=7 "
                                          "sectors_per_block=8 inode_size=256")
                               .arg(sectors)
                               .arg(sectors - 1);
    // Splits at spaces, so no value may hold one; models are written with underscores for that
    // reason.
    auto fields = [&](const QString& more) { return (common + u' ' + more).split(u' ', Qt::SkipEmptyParts); };
    const QString missing = exttest::images() + QStringLiteral("/moved-away.img");
    struct Row {
        const char* what;
        QStringList fields;
        bool found;
        // On a miss this is the saved number, unchanged.
        std::uint8_t drive;     // the engine's and the header's afterwards
        // Empty when no hint may be emitted.
        QString hint;
        bool readable;          // the file reads back through the engine
    } rows[] = {
        {"a disk under another number, by model and serial",
         fields(QStringLiteral("kind=0 drive=0x81 model=Maker_Model_1TB serial=SER123")), true, 0x83, {}, true},
        {"a disk with another serial", fields(QStringLiteral("kind=0 drive=0x81 model=Maker_Model_1TB serial=SER9")),
         false, 0x81, QStringLiteral("Maker Model 1TB (SER9)"), false},
        {"a removable disk by serial and size",
         fields(QStringLiteral("kind=4 drive=0x82 model=Stick serial=STICK-1 identity=%1").arg(sectors)), true, 0x85,
         {}, true},
        {"a removable disk beyond 32 bits of sectors, by the low 32 bits kept",
         fields(QStringLiteral("kind=4 drive=0x82 model=Big_Stick serial=BIG-1 identity=%1").arg(sectors)), true, 0x87,
         {}, false},
        {"a removable disk of the saved size alone is not taken",
         fields(QStringLiteral("kind=4 drive=0x82 model=Stick serial=STICK-3 identity=%1").arg(sectors)), false, 0x82,
         QStringLiteral("Stick (STICK-3)"), false},
        {"an image that is there", fields(QStringLiteral("kind=7 image_source=1 drive=0 source=") + image), true, 0,
         {}, true},
        {"an image that moved", fields(QStringLiteral("kind=7 image_source=1 drive=0 source=") + missing), false, 0,
         missing, false},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Puts the spaces back after the split, in the model only: underscores in keys such as
        // image_source must stay.
        for (QString& f : row.fields)
            if (f.startsWith(QLatin1String("model=")))
                f.replace(u'_', u' ');
        QByteArray header = savedHeader(row.fields);
        // A new engine for each row, so nothing restored by one row can satisfy the next.
        LinuxFileSys engine;
        QStringList hints;
        // Connected before the restore, as the hint is emitted during that call.
        QObject::connect(&engine, &LinuxFileSys::HintOfDrive, [&](const QString& h) { hints << h; });
        EXPECT_EQ(engine.RestoreScanSource(header), row.found);
        EXPECT_EQ(engine.driveNumber(), row.drive);
        // The restore also writes the drive number into the caller's header. Without the cast,
        // 0x83 would be negative where char is signed and never equal 131.
        EXPECT_EQ(static_cast<std::uint8_t>(header[2]), row.drive);
        EXPECT_EQ(hints, row.hint.isEmpty() ? QStringList{} : QStringList{row.hint});
        // These settings are expected on a miss too: they come from the header, not from the
        // source.
        EXPECT_EQ(engine.fatSectorsPerCluster(), 8);
        EXPECT_EQ(engine.fatTimeVariant(), 1);
        EXPECT_EQ(engine.ntfsRecordCount(), 7u);
        EXPECT_EQ(engine.ntfsSectorsPerCluster(), 8);
        if (row.readable) {
            // Disks 3 and 5 hold the same image, so equal bytes alone would not show which of them
            // was opened.
            EXPECT_EQ(engine.volume().source().driveNumber, row.drive);
            EXPECT_EQ(readThrough(engine, stat.inode, static_cast<std::uint64_t>(big.size())), big);
        }
    }
    // List and provider are global, so later tests would otherwise see these disks. A failed
    // EXPECT does not leave the test, so this is reached after failed rows too.
    app.drives.list = std::make_shared<DriveList>();
    platform::installBlockDeviceProvider(std::move(previous));
}
