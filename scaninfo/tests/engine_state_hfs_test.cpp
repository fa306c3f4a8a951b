// An HFS engine's state saved after real scans of the HFS engine's fixture
// volumes (an HFS+ volume made by xorriso -hfsplus, a classic volume whose
// large file continues in the extents-overflow tree), read back into a
// fresh engine: the same values and lists, and every saved file reads back
// with the original bytes.
#include "engines/hfs/mac_file_sys.h"
#include "engines/hfs/tests/hfs_test_support.h"
#include "scaninfo/engine_state.h"
#include "scaninfo/tests/engine_state_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace scaninfo;
using namespace statetest;

namespace {

std::vector<Found> FoundOf(const hfstest::RecordingSink& sink)
{
    std::vector<Found> out;
    for (const auto& [r, name] : sink.folders)
        out.push_back({r, name});
    for (const auto& [r, name] : sink.files)
        out.push_back({r, name});
    return out;
}

void ExpectSameHfsState(MacFileSys& a, MacFileSys& b)
{
    EXPECT_EQ(a.VolumeCode, b.VolumeCode);
    EXPECT_EQ(a.DriveNumber, b.DriveNumber);
    EXPECT_EQ(a.ImageSource, b.ImageSource);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.VolumeStartSector, b.VolumeStartSector);
    EXPECT_EQ(a.VolumeSectorCount, b.VolumeSectorCount);
    EXPECT_EQ(a.BlockSize, b.BlockSize);
    EXPECT_EQ(a.SectorsPerBlock, b.SectorsPerBlock);
    EXPECT_EQ(a.ExtentsRootSector, b.ExtentsRootSector);
    EXPECT_EQ(a.ExtentsExtentCount, b.ExtentsExtentCount);
    EXPECT_EQ(a.ExtentsRootNode, b.ExtentsRootNode);
    EXPECT_EQ(a.ExtentsFirstLeaf, b.ExtentsFirstLeaf);
    EXPECT_EQ(a.ExtentsLastLeaf, b.ExtentsLastLeaf);
    EXPECT_EQ(a.ExtentsTotalNodes, b.ExtentsTotalNodes);
    EXPECT_EQ(a.ExtentsHeaderSector, b.ExtentsHeaderSector);
    EXPECT_EQ(a.CatalogRootNode, b.CatalogRootNode);
    EXPECT_EQ(a.CatalogTotalNodes, b.CatalogTotalNodes);
    EXPECT_EQ(a.CatalogHeaderSector, b.CatalogHeaderSector);
    EXPECT_EQ(a.ExtentsNodeSize, b.ExtentsNodeSize);
    EXPECT_EQ(a.CatalogNodeSize, b.CatalogNodeSize);
    EXPECT_EQ(a.VolumeHeader, b.VolumeHeader);
    EXPECT_EQ(a.MasterDirectoryBlock, b.MasterDirectoryBlock);
    EXPECT_EQ(a.ExtentsExtents, b.ExtentsExtents);
    EXPECT_EQ(a.CatalogExtents, b.CatalogExtents);
    EXPECT_EQ(a.ExtentsNodeSectors, b.ExtentsNodeSectors);
    EXPECT_EQ(a.NodeRunList.size(), b.NodeRunList.size());
    EXPECT_EQ(a.CatalogSectorRuns.size(), b.CatalogSectorRuns.size());
    EXPECT_EQ(a.ExtentsNodeList.size(), b.ExtentsNodeList.size());
    EXPECT_TRUE(a.NtfsRecordTable == b.NtfsRecordTable);
}

class HfsEngineState : public ::testing::Test {
protected:
    void SetUp() override { GlobalAppInstance().ui.ResultViewMode = 1; }
    void TearDown() override { GlobalAppInstance().ui.ResultViewMode = 0; }

    // Quick-scans `image`, saves, reads back and restores into a fresh engine.
    std::optional<ScanInfoFile> RoundTrip(const QString& image, std::uint8_t family, MacFileSys& engine,
                                          MacFileSys& restored)
    {
        hfstest::ScanKind quick(false);
        hfstest::CurrentVolume volume(engine, image, family);
        hfstest::RecordingSink sink;
        engine.setSink(&sink);
        engine.setSwitchNoticeDelay(0);
        engine.QuickScan();
        engine.setSink(nullptr);
        EXPECT_FALSE(sink.files.empty());
        auto file = SaveAndRead(engine, FoundOf(sink));
        if (!file)
            return file;
        EXPECT_EQ(HfsHeaderParams::load(file->header.Family).ScanKind, 1);
        QString hint;
        EXPECT_TRUE(RestoreEngineState(restored, *file, &hint)) << hint.toStdString();
        ExpectSameHfsState(engine, restored);
        return file;
    }
};

} // namespace

TEST_F(HfsEngineState, HfsPlusQuickScanRoundTripsIntoAFreshEngine)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine, restored;
    const auto file = RoundTrip(f->path("hfsplus.img"), kFamilyHfsPlus, engine, restored);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyHfsPlus);
    EXPECT_EQ(file->tables.hfsLists[0].size(), engine.ExtentsExtents.size());
    EXPECT_GE(ExpectSameFileData(engine, restored, *file), 5);
    const SavedEntry* readme = Named(*file, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(ReadBack(restored, readme->record), QByteArrayLiteral("hybrid volume\n"));
    for (int i = 1; i <= 4; ++i) {
        const SavedEntry* part = Named(*file, QStringLiteral("part%1.bin").arg(i));
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(ReadBack(restored, part->record), QByteArray(3000 * i, static_cast<char>('0' + i))) << i;
    }
}

TEST_F(HfsEngineState, AClassicFileInTheOverflowTreeReadsBackAfterARestore)
{
    HFS_FIXTURES_OR_SKIP(f);
    MacFileSys engine, restored;
    const auto file = RoundTrip(f->path("fragmented.img"), kFamilyHfs, engine, restored);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->header.FileSystemKind, kFamilyHfs);
    ExpectSameFileData(engine, restored, *file);
    const SavedEntry* large = Named(*file, QStringLiteral("large.bin"));
    ASSERT_NE(large, nullptr);
    const std::uint64_t size = testutil::readFile(f->path("fragmented.size")).trimmed().toULongLong();
    bool complete = false;
    EXPECT_EQ(ReadBack(restored, large->record, &complete), QByteArray(static_cast<qsizetype>(size), 'L'));
    EXPECT_TRUE(complete);
}

TEST_F(HfsEngineState, AMovedImageGivesTheHintNamingItsPath)
{
    HFS_FIXTURES_OR_SKIP(f);
    const QString image = f->path("moved.img");
    ASSERT_TRUE(hfstest::copyFile(f->path("hfsplus.img"), image));
    MacFileSys engine, restored;
    const auto file = RoundTrip(image, kFamilyHfsPlus, engine, restored);
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFile::rename(image, image + QStringLiteral(".away")));
    MacFileSys again;
    QString hint;
    EXPECT_FALSE(RestoreEngineState(again, *file, &hint));
    EXPECT_EQ(hint, image);
}
