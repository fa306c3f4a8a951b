// An NTFS engine's state saved after real scans of volumes made by mkntfs
// (files added with ntfscp), read back into a fresh engine: the same values
// and tables, and every saved file reads back with the original bytes.
#include "engines/ntfs/ntfs_engine.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace scaninfo;
using namespace statetest;

namespace {

const std::map<QString, QByteArray>& Files()
{
    static const std::map<QString, QByteArray> files = {
        {QStringLiteral("tiny.txt"), QByteArrayLiteral("a few bytes kept in the record\n")},
        {QStringLiteral("medium.bin"), RandomBytes(5000, 1)},
        {QStringLiteral("big.bin"), RandomBytes(700000, 2)},
    };
    return files;
}

QString MakeVolume(const QTemporaryDir& dir)
{
    const QString image = dir.filePath(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(16 * 1024 * 1024);
    }
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", "-c", "4096", image}, &out), 0) << out.constData();
    int n = 0;
    for (const auto& [name, content] : Files()) {
        const QString src = dir.filePath(QStringLiteral("src%1").arg(n++));
        testutil::writeFile(src, content);
        EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, name}, &out), 0) << out.constData();
    }
    return image;
}

// Makes a volume in `dir`, scans it with `engine` and saves the state.
std::optional<ScanInfoFile> ScanAndSave(const QTemporaryDir& dir, NTFileSys& engine, bool deep, QString* image = nullptr)
{
    const QString made = MakeVolume(dir);
    if (image)
        *image = made;
    const auto list = PresentImageVolume(made, kFsNtfs, kFamilyNtfs);
    engine.Init();
    engine.AttachSource(true);
    return SaveAndRead(engine, Scan(engine, deep));
}

void ExpectSameNtfsState(NTFileSys& a, NTFileSys& b)
{
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.sectorsPerCluster(), b.sectorsPerCluster());
    EXPECT_EQ(a.FatSectorsPerCluster, b.FatSectorsPerCluster);
    EXPECT_EQ(a.MftStartSector, b.MftStartSector);
    EXPECT_EQ(a.MirrorStartSector, b.MirrorStartSector);
    EXPECT_EQ(a.ForeignRecordBase, b.ForeignRecordBase);
    EXPECT_EQ(a.volumeStartSector(), b.volumeStartSector());
    EXPECT_EQ(a.volumeEndSector(), b.volumeEndSector());
    EXPECT_EQ(a.volumeSectorCount(), b.volumeSectorCount());
    EXPECT_TRUE(a.MftRunList == b.MftRunList);
    EXPECT_TRUE(a.foreignRecordTable() == b.foreignRecordTable());
}

// The restored engine holds the original's state and reads every file back.
void ExpectRestored(NTFileSys& engine, const ScanInfoFile& file)
{
    NTFileSys restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, file, &hint)) << hint.toStdString();
    ExpectSameNtfsState(engine, restored);
    EXPECT_GE(ExpectSameFileData(engine, restored, file), 3);
    for (const auto& [name, content] : Files()) {
        const SavedEntry* e = Named(file, name);
        ASSERT_NE(e, nullptr) << name.toStdString();
        EXPECT_EQ(ReadBack(restored, e->record), content) << name.toStdString();
    }
}

} // namespace

TEST(NtfsEngineState, QuickScanRoundTripsIntoAFreshEngine)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    NTFileSys engine;
    const auto file = ScanAndSave(dir, engine, false);
    ASSERT_TRUE(file);
    ASSERT_FALSE(engine.MftRunList.empty());
    EXPECT_EQ(file->header.FileSystemKind, kFamilyNtfs);
    EXPECT_EQ(file->header.RecordTableCount, 0u);
    EXPECT_EQ(NtfsHeaderParams::load(file->header.Family).HasRunList, 1);
    ExpectRestored(engine, *file);
}

TEST(NtfsEngineState, DeepScanKeepsItsRecordTableInsteadOfTheRunList)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    NTFileSys engine;
    const auto file = ScanAndSave(dir, engine, true);
    ASSERT_TRUE(file);
    ASSERT_FALSE(engine.foreignRecordTable().empty());
    EXPECT_EQ(file->header.RecordTableCount, engine.foreignRecordTable().size());
    EXPECT_TRUE(file->tables.mftRunList.isEmpty());
    ExpectRestored(engine, *file);
}

TEST(NtfsEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    NTFileSys engine;
    QString image;
    const auto file = ScanAndSave(dir, engine, false, &image);
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(image, dir.filePath(QStringLiteral("moved.img"))));
    NTFileSys restored;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(restored, *file, &hint));
    EXPECT_EQ(hint, image);
}

// A scan of a volume on a disk: a header whose node needs no disk search
// (byte 959) restores as it is; otherwise a removable disk without model and
// serial is the saved one when its size is the saved size, under whatever
// number it has now.
TEST(NtfsEngineState, ADiskIsTakenWithoutSearchWhenTheHeaderSaysSoAndARemovableOneBySize)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QTemporaryDir dir;
    NTFileSys engine;
    const auto saved = ScanAndSave(dir, engine, false);
    ASSERT_TRUE(saved);
    constexpr std::uint32_t kStickSectors = 31250000;

    // The disks present now: a removable disk of another size as 0x80, one
    // of the saved size as 0x82, neither with identity texts.
    auto disks = std::make_shared<DriveList>();
    for (const auto& [number, sectors] : {std::pair<std::uint8_t, std::uint64_t>{0x80, 4096000},
                                          std::pair<std::uint8_t, std::uint64_t>{0x82, kStickSectors}}) {
        DriveListNode& node = disks->append(kRemovableDisk, number);
        DiskRecord d;
        d.driveNumber = number;
        d.totalSectors = sectors;
        node.disk = d;
    }
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> before = app.drives.list;
    app.drives.list = disks;

    struct Case {
        const char* what;
        std::uint8_t skipSearch;
        std::uint32_t diskSectors;
        bool found;
        std::uint8_t drive;
        QString hint;
    };
    const Case cases[] = {
        {"no search asked", 1, 12345, true, 0x81, {}},
        {"the removable disk of the saved size", 0, kStickSectors, true, 0x82, {}},
        {"no disk of the saved size", 0, kStickSectors + 1, false, 0x81, QStringLiteral("(Untitled Disk)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanInfoFile file = *saved;
        file.header.NodeKind = kVolume;
        file.header.DriveNumber = 0x81;
        file.header.SourcePath.clear();
        file.header.DiskModel.clear();
        file.header.DiskSerial.clear();
        file.header.DiskSectors = c.diskSectors;
        file.header.SkipDiskMatch = c.skipSearch;
        NTFileSys restored;
        QString hint;
        EXPECT_EQ(RestoreEngineState(restored, file, &hint), c.found) << hint.toStdString();
        EXPECT_EQ(hint, c.hint);
        if (c.found) {
            EXPECT_EQ(restored.DriveNumber, c.drive);
            EXPECT_EQ(restored.MftStartSector, engine.MftStartSector);
        }
    }
    app.drives.list = before;
}
