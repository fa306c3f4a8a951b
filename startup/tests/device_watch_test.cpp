// Device changes reach only the drive-listing pages that are visible, the
// lost-partition page only when that cannot lose its results, and a burst of
// events rebuilds the list once.
#include "core/drive_reload.h"
#include "core/optical_drives.h"
#include "core/global_app.h"
#include "startup/device_routing.h"
#include "startup/wait_class.h"
#include "widgets/thread_load.h"

#include "tests/support/test_util.h"
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::DeviceChange;

// Each input is copied from an earlier one and changes one flag or count, so a failing row points
// at the condition that decided it.
TEST(DeviceRouting, WhichPagesRefresh)
{
    struct Row {
        const char* what;
        DeviceRoutingInput in;
        DeviceRouting out;
    };
    DeviceRoutingInput none;
    DeviceRoutingInput location = none;
    location.driveListPageVisible = true;
    DeviceRoutingInput lost = none;
    lost.lostPartitionPageVisible = true;
    DeviceRoutingInput lostUnsaved = lost;
    lostUnsaved.lostVolumeCount = 2;
    DeviceRoutingInput lostSaved = lostUnsaved;
    lostSaved.lostPartitionScanSaved = true;
    DeviceRoutingInput lostScanning = lost;
    lostScanning.scanInProgress = true;
    // Built on the saved case, which would refresh, so only the loaded flag can hold the page
    // back.
    DeviceRoutingInput lostLoaded = lostSaved;
    lostLoaded.lostPartitionResultsLoaded = true;
    DeviceRoutingInput imaging = none;
    imaging.createImagePageVisible = true;
    DeviceRoutingInput all = none;
    all.driveListPageVisible = all.lostPartitionPageVisible = all.createImagePageVisible = true;
    // A running scan holds back the lost-partition page only; the location page must still
    // refresh.
    DeviceRoutingInput locationScanning = location;
    locationScanning.scanInProgress = true;

    const Row rows[] = {
        {"home page or results window shown", none, {false, false, false}},
        {"location page shown", location, {true, false, false}},
        {"location page while a scan runs", locationScanning, {true, false, false}},
        {"lost-partition page, nothing found", lost, {false, true, false}},
        {"lost-partition page, unsaved lost volumes", lostUnsaved, {false, false, false}},
        {"lost-partition page, lost volumes saved", lostSaved, {false, true, false}},
        {"lost-partition page, search running", lostScanning, {false, false, false}},
        {"lost-partition page, results loaded from a file", lostLoaded, {false, false, false}},
        {"imaging page shown", imaging, {false, false, true}},
        {"all three shown", all, {true, true, true}},
    };
    for (const Row& r : rows) {
        const DeviceRouting got = routeDeviceChange(r.in);
        EXPECT_EQ(got.driveListPage, r.out.driveListPage) << r.what;
        EXPECT_EQ(got.lostPartitionPage, r.out.lostPartitionPage) << r.what;
        EXPECT_EQ(got.createImagePage, r.out.createImagePage) << r.what;
    }
}

TEST(DeviceRouting, LostVolumesAreKinds2_3_13_14)
{
    DriveList list;
    for (std::uint8_t kind : {0, 1, 2, 3, 4, 10, 13, 14, 24, 25})
        list.append(kind, list.takeNextDriveNumber());
    // Of the ten kinds appended, only 2, 3, 13 and 14 count; neighbours such as 1, 4 and 10 must
    // not.
    EXPECT_EQ(countLostVolumes(list), 4u);
}

class FakeSource : public platform::DeviceEventSource {
public:
    void fire(DeviceChange c) { Q_EMIT deviceEvent(c); }
};

// Three fake pages; the location page reloads through its QThreadLoad.
class DeviceWatchTest : public ::testing::Test {
protected:
    // Options and reload hooks are global, so they are copied before anything is changed and
    // TearDown() can put them back.
    void SetUp() override
    {
        savedOptions = QWaitClass::options();
        savedHooks = driveReloadHooks();
        // The routing sees these plain widgets as its pages, so a test makes a page visible with
        // show() alone.
        QWaitClass::options().driveListPage = [this] { return &location; };
        QWaitClass::options().lostPartitionPage = [this] { return &lost; };
        QWaitClass::options().createImagePage = [this] { return &imaging; };
        QWaitClass::options().screenScale = [] { return 1.0f; };
        // Counts the rebuilds and returns an empty list, so no real device is read. The count is
        // atomic because the reload runs on its own thread.
        driveReloadHooks().build = [this] {
            ++builds;
            QThread::msleep(20);
            DriveListBuild b;
            b.list = std::make_shared<DriveList>();
            return b;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        splash = std::make_unique<QWaitClass>();
        splash->FadeInTimer->stop();   // no start-up load in these tests
        auto* src = new FakeSource;
        source = src;
        // The watcher owns the source; the raw pointer is kept only to fire events and is valid as
        // long as the watcher lives.
        watcher = std::make_unique<platform::DeviceWatcher>(std::unique_ptr<platform::DeviceEventSource>(src), 30);
        QObject::connect(watcher.get(), &platform::DeviceWatcher::devicesChanged, splash.get(),
                         &QWaitClass::OnDeviceChange);
        // Returns a slot that records a name, so `emitted` holds the signals in the order they
        // came. The names are string literals and outlive the connections.
        auto count = [this](const char* name) { return [this, name] { emitted << QLatin1String(name); }; };
        QObject::connect(splash.get(), &QWaitClass::DriveArrived_DriveListWindow_Page, count("arrived location"));
        QObject::connect(splash.get(), &QWaitClass::DriveRemoved_DriveListWindow_Page, count("removed location"));
        QObject::connect(splash.get(), &QWaitClass::DriveArrived_SearchPartition_page, count("arrived lost"));
        QObject::connect(splash.get(), &QWaitClass::DriveRemoved_SearchPartition_page, count("removed lost"));
        QObject::connect(splash.get(), &QWaitClass::DriveArrived_CreateImage_page, count("arrived imaging"));
        QObject::connect(splash.get(), &QWaitClass::DriveRemoved_CreateImage_page, count("removed imaging"));
        // The location page's refresh slot.
        QObject::connect(splash.get(), &QWaitClass::DriveArrived_DriveListWindow_Page, &reload, &QThreadLoad::Refresh);
        QObject::connect(splash.get(), &QWaitClass::DriveRemoved_DriveListWindow_Page, &reload, &QThreadLoad::Refresh);
    }
    // The watcher goes first so that no event reaches a splash being destroyed, and the splash
    // goes before the options whose lambdas point into this fixture. The shared scan flags and
    // drive list are then cleared for the next test.
    void TearDown() override
    {
        watcher.reset();
        splash.reset();
        QWaitClass::options() = savedOptions;
        driveReloadHooks() = savedHooks;
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanInProgress = 0;
        app.scan.LostPartitionScanSaved = 0;
        InstallDriveList(app.drives, {});
    }

    QWidget location, lost, imaging;
    QThreadLoad reload;
    std::unique_ptr<QWaitClass> splash;
    FakeSource* source = nullptr;
    std::unique_ptr<platform::DeviceWatcher> watcher;
    QStringList emitted;
    std::atomic<int> builds{0};
    QWaitClass::Options savedOptions;
    DriveReloadHooks savedHooks;
};

TEST_F(DeviceWatchTest, BurstOfFiveEventsGivesOneRebuild)
{
    location.show();
    for (int i = 0; i < 5; ++i)
        source->fire(DeviceChange::Arrival);
    // Both conditions are needed: the count rises at the start of a build, while the thread is
    // still running.
    ASSERT_TRUE(testutil::spinUntil([&] { return builds == 1 && !reload.isRunning(); }));
    // Leaves time for a wrong second rebuild to show up before the count is compared.
    testutil::spinFor(300);
    EXPECT_EQ(emitted, QStringList{QStringLiteral("arrived location")});
    EXPECT_EQ(builds.load(), 1);
}

// With one unsaved lost volume the lost-partition page is skipped, so a removal gives two signals,
// not three. The comparison also fixes their order.
TEST_F(DeviceWatchTest, RemovalReachesEveryVisiblePageUnderTheSameRules)
{
    location.show();
    lost.show();
    imaging.show();
    auto list = std::make_shared<DriveList>();
    // Kind 2 is one of the kinds countLostVolumes() counts, so the count is 1 while the saved flag
    // is 0.
    list->append(2, 257);   // an unsaved lost volume
    InstallDriveList(GlobalAppInstance().drives, DriveListBuild{list, 0, 0});
    source->fire(DeviceChange::Removal);
    ASSERT_TRUE(testutil::spinUntil([&] { return emitted.size() >= 2; }));
    testutil::spinFor(150);
    EXPECT_EQ(emitted, (QStringList{QStringLiteral("removed location"), QStringLiteral("removed imaging")}));

    emitted.clear();
    // With this flag set, the number of lost volumes no longer matters to the routing, and all
    // three pages are told.
    GlobalAppInstance().scan.LostPartitionScanSaved = 1;   // after saving, it refreshes
    source->fire(DeviceChange::Arrival);
    ASSERT_TRUE(testutil::spinUntil([&] { return emitted.size() >= 3; }));
    testutil::spinFor(150);
    EXPECT_EQ(emitted, (QStringList{QStringLiteral("arrived location"), QStringLiteral("arrived lost"),
                                    QStringLiteral("arrived imaging")}));
}

TEST_F(DeviceWatchTest, MediaChangeRenewsTheOpticalCollectorOnce)
{
    // Atomic because the hook runs on the reload's thread while the test reads the values on the
    // GUI thread. The hook refers to these locals, so the reload has to be over before the test
    // returns.
    std::atomic<int> renewals{0};
    std::atomic<bool> onGuiThread{false};
    driveReloadHooks().renewOpticalDrives = [&] {
        ++renewals;
        onGuiThread = QThread::currentThread() == qApp->thread();
        return std::make_shared<CCDInfo>();
    };
    // Starts from no collector, so a non-null one further down can only come from the renewal.
    InstallOpticalDriveInfo(GlobalAppInstance(), nullptr);
    location.show();
    // A disc put into a drive: udev's "change" event with DISK_MEDIA_CHANGE,
    // often reported twice.
    source->fire(DeviceChange::Arrival);
    source->fire(DeviceChange::Arrival);
    ASSERT_TRUE(testutil::spinUntil([&] { return builds == 1 && !reload.isRunning(); }));
    // Waited for separately: the end of the reload thread does not by itself show that the new
    // collector is installed.
    ASSERT_TRUE(testutil::spinUntil([&] { return opticalDriveInfo() != nullptr; }));
    testutil::spinFor(300);
    EXPECT_EQ(renewals.load(), 1);
    EXPECT_FALSE(onGuiThread.load());
    // The raw pointer in the shared state and the shared holder must name the same object.
    EXPECT_EQ(GlobalAppInstance().drives.OpticalDriveInfo, opticalDriveInfo().get());
    // TearDown() does not clear the collector, so the test does it here.
    InstallOpticalDriveInfo(GlobalAppInstance(), nullptr);
}

// No page is shown, so no signal is sent; and as the reload hangs on the location page's signals,
// nothing is rebuilt either.
TEST_F(DeviceWatchTest, HiddenPagesHearNothing)
{
    source->fire(DeviceChange::Arrival);
    testutil::spinFor(150);
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_EQ(builds.load(), 0);
}

// The routing asks whether the pages are visible, not the splash, so hiding the splash must not
// stop the imaging page's signal.
TEST_F(DeviceWatchTest, HiddenSplashStillWatches)
{
    splash->hide();
    imaging.show();
    source->fire(DeviceChange::Arrival);
    ASSERT_TRUE(testutil::spinUntil([&] { return !emitted.isEmpty(); }));
    testutil::spinFor(150);
    EXPECT_EQ(emitted, QStringList{QStringLiteral("arrived imaging")});
}

} // namespace
