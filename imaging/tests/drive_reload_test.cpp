// Leaving an image: the read modes end at once, the rebuilt list replaces the
// image's volumes, and a page's selected volume is found again only when the
// new list has it.
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "imaging/image_volumes.h"
#include "widgets/thread_load.h"

#include "tests/support/test_util.h"
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class ReloadFromImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = driveReloadHooks();
        driveReloadHooks().build = [this] {
            QThread::msleep(100);
            DriveListBuild b;
            b.list = std::make_shared<DriveList>();
            DriveListNode& disk = b.list->append(kFixedDisk, 0x80);
            disk.disk = DiskRecord{};
            ++builds;
            return b;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
    }
    void TearDown() override
    {
        driveReloadHooks() = saved;
        InstallDriveList(GlobalAppInstance().drives, {});
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    }

    DriveReloadHooks saved;
    std::atomic<int> builds{0};
};

TEST_F(ReloadFromImage, ReadModesEndAtOnceAndTheVolumeIsNotFoundAgain)
{
    GlobalApp& app = GlobalAppInstance();
    // An image volume is the current drive, read from its image.
    auto imageList = std::make_shared<DriveList>();
    DriveListNode& volume = imageList->append(kImageInnerVolume, 0x80);
    volume.imagePath = QStringLiteral("/images/disk.img");
    volume.volume = VolumeRecord{};
    volume.volume->startSector = 2048;
    app.drives.list = imageList;
    app.drives.setCurrentDrive(imageList, &volume);
    app.drives.ImageSourceActive = 1;
    app.raid.RaidSourceActive = 1;
    const DriveSelection selection = SelectionOf(app.drives.CurrentDrive);

    QThreadLoad loader;
    int loading = 0;
    QObject::connect(&loader, &QThreadLoad::OnLoading, &loader, [&] { ++loading; });
    ReloadDriveList(loader);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 0);
    ASSERT_TRUE(testutil::spinUntil([&] { return loading == 1; }));
    EXPECT_EQ(builds.load(), 1);
    ASSERT_NE(app.drives.list, imageList);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);

    // The new list's disk has the volume's id, but it is not the volume.
    EXPECT_EQ(ReselectDrive(app.drives, selection), nullptr);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    // Whoever still holds the old list still has the volume.
    EXPECT_EQ(imageList->head()->volume->startSector, 2048u);

    // A drive the new list has is found again.
    DriveListNode* disk = app.drives.list->head();
    EXPECT_EQ(ReselectDrive(app.drives, SelectionOf(disk)), disk);
    EXPECT_EQ(app.drives.CurrentDrive, disk);
    loader.wait();
}

} // namespace
