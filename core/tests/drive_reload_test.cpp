// Drive-list reloads: a new list is built beside the current one, the read
// modes go back to the real devices, Mac volumes are appended to the new list,
// and installing it drops the current drive unless a scan runs.
#include "core/drive_reload.h"
#include "core/global_app.h"

#include <gtest/gtest.h>

namespace {

class DriveReloadTest : public ::testing::Test {
protected:
    void SetUp() override { saved = driveReloadHooks(); }
    void TearDown() override
    {
        driveReloadHooks() = saved;
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanInProgress = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        InstallDriveList(app.drives, {});
    }
    DriveReloadHooks saved;
};

TEST_F(DriveReloadTest, BuildClearsReadModesAndAppendsMacVolumesToTheNewList)
{
    GlobalApp& app = GlobalAppInstance();
    app.raid.RaidSourceActive = 1;
    app.drives.ImageSourceActive = 1;
    const std::shared_ptr<DriveList> current = app.drives.list;
    int builds = 0;
    DriveList* seenByMac = nullptr;
    driveReloadHooks().build = [&] {
        ++builds;
        DriveListBuild b;
        b.list = std::make_shared<DriveList>();
        b.list->append(0, 0x80);
        b.fixedDiskCount = 1;
        return b;
    };
    driveReloadHooks().appendMacVolumes = [&](DriveList& list) {
        seenByMac = &list;
        list.append(25, list.takeNextDriveNumber());
    };
    DriveListBuild b = BuildReloadedDriveList();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 0);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    ASSERT_TRUE(b.list);
    EXPECT_EQ(seenByMac, b.list.get());
    EXPECT_EQ(b.list->size(), 2u);
    EXPECT_EQ(app.drives.list, current);   // nothing installed yet
}

TEST_F(DriveReloadTest, BuilderWithoutAListStillGivesAnEmptyList)
{
    driveReloadHooks().build = [] { return DriveListBuild{}; };
    driveReloadHooks().appendMacVolumes = {};
    DriveListBuild b = BuildReloadedDriveList();
    ASSERT_TRUE(b.list);
    EXPECT_TRUE(b.list->empty());
}

TEST_F(DriveReloadTest, InstallDropsTheCurrentDriveButTheOldListLivesOnForItsHolders)
{
    GlobalApp& app = GlobalAppInstance();
    auto old = std::make_shared<DriveList>();
    DriveListNode* node = &old->append(1, 257);
    InstallDriveList(app.drives, DriveListBuild{old, 0, 0});
    app.drives.setCurrentDrive(old, node);
    app.drives.OpticalSource = 1;
    std::weak_ptr<DriveList> watch = old;
    std::shared_ptr<DriveList> reader = old;   // e.g. a page still walking it
    old.reset();
    int opticalRenewed = 0;
    driveReloadHooks().renewOpticalDrives = [&](GlobalApp&) { ++opticalRenewed; };

    auto fresh = std::make_shared<DriveList>();
    InstallReloadedDriveList(app, DriveListBuild{fresh, 2, 1});
    EXPECT_EQ(app.drives.list, fresh);
    EXPECT_EQ(app.drives.FixedDiskCount, 2);
    EXPECT_EQ(app.drives.RemovableDiskCount, 1);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.OpticalSource, 0);
    EXPECT_EQ(opticalRenewed, 1);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(reader->head(), node);
    reader.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(DriveReloadTest, InstallDuringAScanKeepsTheScannedDrive)
{
    GlobalApp& app = GlobalAppInstance();
    auto old = std::make_shared<DriveList>();
    DriveListNode* node = &old->append(1, 257);
    app.drives.setCurrentDrive(old, node);
    app.scan.ScanInProgress = 1;
    InstallReloadedDriveList(app, DriveListBuild{std::make_shared<DriveList>(), 0, 0});
    EXPECT_EQ(app.drives.CurrentDrive, node);
    EXPECT_EQ(app.drives.currentDriveList, old);
}

} // namespace
