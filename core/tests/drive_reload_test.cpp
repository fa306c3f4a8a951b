// Drive-list reloads: a new list is built beside the current one, the read
// modes go back to the real devices, Mac volumes are appended to the new list,
// and installing it drops the current drive unless a scan runs.
#include "core/drive_reload.h"
#include "core/optical_drives.h"
#include "core/global_app.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The hooks and the application object are shared by the whole process, so the fixture saves the
// hooks before a test swaps them and puts them back afterwards.
class DriveReloadTest : public ::testing::Test {
protected:
    void SetUp() override { saved = driveReloadHooks(); }
    void TearDown() override
    {
        driveReloadHooks() = saved;
        GlobalApp& app = GlobalAppInstance();
        // Scan flag, current drive and list are reset here, not only in the test bodies, because
        // an ASSERT that leaves a test early would otherwise pass its state on to the next one.
        app.scan.ScanInProgress = 0;
        app.drives.setCurrentDrive(nullptr, nullptr);
        InstallDriveList(app.drives, {});
    }
    DriveReloadHooks saved;
};

TEST_F(DriveReloadTest, BuildClearsReadModesAndAppendsMacVolumesToTheNewList)
{
    GlobalApp& app = GlobalAppInstance();
    // Both modes start at 1 so that the zeros checked below can only come from the reload.
    app.raid.RaidSourceActive = 1;
    app.drives.ImageSourceActive = 1;
    // Holding a reference keeps the installed list alive, so the pointer comparison at the end
    // cannot be fooled by a new list at a reused address.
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
        // The number is drawn from the list passed in, so it follows that list's own counter. With
        // the one built entry this makes the size of 2 checked below.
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
    // The build sets no list, yet callers dereference the result, so the reload has to supply one.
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
    // The weak pointer watches the old list without owning it, while `reader` stands for an
    // outside holder. `node` points into that list and is valid only while some owner remains.
    std::weak_ptr<DriveList> watch = old;
    std::shared_ptr<DriveList> reader = old;   // e.g. a page still walking it
    old.reset();
    auto fresh = std::make_shared<DriveList>();
    DriveListBuild build{fresh, 2, 1};
    build.optical = std::make_shared<CCDInfo>();
    // The address is taken before the move, since `build.optical` gives up its pointer there.
    const CCDInfo* collector = build.optical.get();
    InstallReloadedDriveList(app, std::move(build));
    EXPECT_EQ(app.drives.list, fresh);
    EXPECT_EQ(app.drives.FixedDiskCount, 2);
    EXPECT_EQ(app.drives.RemovableDiskCount, 1);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.OpticalSource, 0);
    EXPECT_EQ(app.drives.OpticalDriveInfo, collector);
    EXPECT_EQ(opticalDriveInfo().get(), collector);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(reader->head(), node);
    // With the last outside reference gone the list must die, which shows that the install
    // released both the installed list and the one behind the current drive.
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
    CCDInfo* scanned = app.drives.OpticalDriveInfo;
    DriveListBuild build{std::make_shared<DriveList>(), 0, 0};
    build.optical = std::make_shared<CCDInfo>();
    InstallReloadedDriveList(app, std::move(build));
    // `node` stays usable because `currentDriveList` still shares ownership of the old list, even
    // though another list was handed in.
    EXPECT_EQ(app.drives.CurrentDrive, node);
    EXPECT_EQ(app.drives.currentDriveList, old);
    // The disc being scanned keeps its collector.
    EXPECT_EQ(app.drives.OpticalDriveInfo, scanned);
    app.scan.ScanInProgress = 0;
}

TEST_F(DriveReloadTest, TheOpticalCollectorIsBuiltOnTheReloadingThread)
{
    driveReloadHooks().build = [] { return DriveListBuild{}; };
    driveReloadHooks().appendMacVolumes = {};
    int built = 0;
    std::thread::id builder;
    driveReloadHooks().renewOpticalDrives = [&] {
        ++built;
        builder = std::this_thread::get_id();
        return std::make_shared<CCDInfo>();
    };
    DriveListBuild b;
    std::thread worker([&] { b = BuildReloadedDriveList(); });
    // The id is read before `join`, because a joined thread reports only the empty id. The join
    // also makes the worker's writes to `b`, `built` and `builder` visible here.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(builder, workerId);
    ASSERT_TRUE(b.optical);
}

} // namespace
