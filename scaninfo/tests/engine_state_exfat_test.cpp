// An exFAT engine's state saved after real scans of images made by
// mkfs.exfat and filled through exfat-fuse (the engine's own fixture
// scripts), read back into a fresh engine: the same values and work files,
// and every saved file reads back with the original bytes, NTFS records
// found under the volume included.
#include "engines/exfat/exfat_engine.h"
#include "engines/exfat/tests/exfat_test_support.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include "core/global_app.h"
#include "platform/process_launcher.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scaninfo;
using namespace statetest;

namespace {

// Makes the fixture images of `script` in `dir`; false (with the reason in
// `skip`) where they cannot be made here.
bool MakeFixtures(const char* script, const QTemporaryDir& dir, const QStringList& args, QString& skip)
{
    QByteArray out;
    const int rc = testutil::run(QStringLiteral(QDR_EXFAT_FIXTURES "/") + QString::fromLatin1(script),
                                 QStringList{dir.path()} + args, &out);
    if (testutil::fixtureSkipped(rc)) {
        skip = QString::fromUtf8(out);
        return false;
    }
    EXPECT_EQ(rc, 0) << out.toStdString();
    return rc == 0;
}

// The image as the current drive (an image of a volume), attached and
// scanned.
std::vector<Found> AttachAndScan(CexFAT& engine, const QString& image, bool deep)
{
    PresentImageVolume(image, kFsExFat, kFamilyExFat);
    engine.Reset();
    engine.Init();
    engine.AttachSource(true);
    return Scan(engine, deep);
}

// Full paths (from the result root) of scanned entries.
std::map<QString, FoundEntryRecord> PathsOf(const std::vector<Found>& found)
{
    exfattest::RecordingSink sink;
    for (const Found& f : found)
        sink.entries.emplace_back(f.record, f.name);
    return sink.paths();
}

void ExpectSameExFatState(CexFAT& a, CexFAT& b)
{
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.FatLength, b.FatLength);
    EXPECT_EQ(a.FatOffset, b.FatOffset);
    EXPECT_EQ(a.RootCluster, b.RootCluster);
    EXPECT_EQ(a.ClusterCount, b.ClusterCount);
    EXPECT_EQ(a.MappedClusterCount, b.MappedClusterCount);
    EXPECT_EQ(a.FatFolderSectorsPerCluster, b.FatFolderSectorsPerCluster);
    EXPECT_EQ(a.sectorsPerCluster(), b.sectorsPerCluster());
    EXPECT_EQ(a.chainMode(), b.chainMode());
    EXPECT_EQ(a.volumeStartSector(), b.volumeStartSector());
    EXPECT_EQ(a.volumeEndSector(), b.volumeEndSector());
    EXPECT_EQ(a.volumeSectorCount(), b.volumeSectorCount());
    EXPECT_TRUE(a.NtfsRecordTable == b.NtfsRecordTable);
    EXPECT_EQ(a.NtfsSectorsPerCluster, b.NtfsSectorsPerCluster);
    QByteArray fatA, mapA, fatB, mapB;
    const std::uint64_t mapBytes = (std::uint64_t{a.MappedClusterCount} + 511) / 512 * 512;
    ASSERT_TRUE(a.ReadWorkFiles(fatA, mapA, mapBytes));
    ASSERT_TRUE(b.ReadWorkFiles(fatB, mapB, mapBytes));
    EXPECT_EQ(fatA, fatB);
    EXPECT_EQ(mapA, mapB);
}

// Every file under `root` (relative path with `prefix`) reads back from the
// restored engine as it is.
int ExpectFilesReadBack(CexFAT& restored, const std::map<QString, FoundEntryRecord>& listed, const QString& root,
                        const QString& prefix)
{
    int files = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = prefix + QDir(root).relativeFilePath(source);
        const auto e = listed.find(rel);
        EXPECT_NE(e, listed.end()) << rel.toStdString();
        if (e == listed.end())
            continue;
        EXPECT_EQ(ReadBack(restored, e->second), testutil::readFile(source)) << rel.toStdString();
        ++files;
    }
    return files;
}

} // namespace

TEST(ExFatEngineState, QuickScanRoundTripsIntoAFreshEngine)
{
    QTemporaryDir dir;
    QString skip;
    if (!MakeFixtures("make_exfat_images.sh", dir, {"e8", "8M", "-"}, skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath("e8.img");
    CexFAT engine;
    const std::vector<Found> found = AttachAndScan(engine, image, false);
    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyExFat);
    EXPECT_EQ(ExFatHeaderParams::load(file->header.Family).SectorsPerCluster, engine.sectorsPerCluster());
    EXPECT_EQ(file->tables.clusterMap.size() % 512, 0);

    CexFAT restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameExFatState(engine, restored);
    // The work files are the run's own, in its private folder.
    EXPECT_TRUE(QFileInfo::exists(restored.FatWorkFilePath()));
    EXPECT_TRUE(restored.FatWorkFilePath().startsWith(platform::runTempDir()));
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 3);
    EXPECT_GE(ExpectFilesReadBack(restored, PathsOf(found), dir.filePath("e8.live"), {}), 3);
}

TEST(ExFatEngineState, NtfsRecordsUnderTheVolumeReadBackAfterARestore)
{
    QTemporaryDir dir;
    QString skip;
    if (!MakeFixtures("make_exfat_deep_images.sh", dir, {}, skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath("ntfsover.img");
    CexFAT engine;
    const std::vector<Found> found = AttachAndScan(engine, image, true);
    ASSERT_FALSE(engine.NtfsRecordTable.empty());
    const auto file = SaveAndRead(engine, found);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.RecordTableCount, engine.NtfsRecordTable.size());

    CexFAT restored;
    QString hint;
    ASSERT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
    ExpectSameExFatState(engine, restored);
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 3);
    // The earlier volume started 8 MiB further on, so only data kept in the
    // records themselves is where the reader looks for it.
    const auto listed = PathsOf(found);
    for (const char* name : {"docs/note.txt", "misc/m.txt"}) {
        const auto e = listed.find(QStringLiteral("NTFS Folders/") + QString::fromLatin1(name));
        ASSERT_NE(e, listed.end()) << name;
        EXPECT_EQ(ReadBack(restored, e->second), testutil::readFile(dir.filePath(QStringLiteral("ntfsover.files/") + name)))
            << name;
    }
}

TEST(ExFatEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    QTemporaryDir dir;
    QString skip;
    if (!MakeFixtures("make_exfat_images.sh", dir, {"e8", "8M", "-"}, skip))
        GTEST_SKIP() << skip.toStdString();
    const QString image = dir.filePath("e8.img");
    CexFAT engine;
    const auto file = SaveAndRead(engine, AttachAndScan(engine, image, false));
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(image, dir.filePath("moved.img")));
    CexFAT restored;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(restored, *file, &hint));
    EXPECT_EQ(hint, image);
}
