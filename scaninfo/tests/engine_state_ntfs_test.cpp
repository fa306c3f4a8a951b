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
