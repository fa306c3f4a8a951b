// The reload and tree-expansion threads: a refresh during a reload runs once
// more afterwards, builds never overlap, the new list is installed before the
// owner hears of it, and every expansion request arrives in order.
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "widgets/thread_load.h"
#include "widgets/tree_expand_thread.h"

#include "tests/support/test_util.h"
#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A builder that takes its time and notices overlapping builds.
class ReloadTest : public ::testing::Test {
protected:
    // The hooks are shared by the whole process, so the current ones are kept here and put back in
    // TearDown().
    void SetUp() override
    {
        saved = driveReloadHooks();
        driveReloadHooks().build = [this] {
            // exchange() returns the value it replaces: a build that enters before another has
            // left gets true and records the overlap.
            if (inside.exchange(true))
                overlapped = true;
            QThread::msleep(sleepMs);
            DriveListBuild b;
            b.list = std::make_shared<DriveList>();
            // The first disk's id numbers the build: 0x80 for the first, 0x81 for the second. A
            // test can so tell whose list was installed.
            b.list->append(0, std::uint16_t(0x80 + builds.fetch_add(1)));
            inside = false;
            return b;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
    }
    void TearDown() override
    {
        driveReloadHooks() = saved;
        InstallDriveList(GlobalAppInstance().drives, {});
    }

    DriveReloadHooks saved;
    // A plain int read on the reloading thread, so a test changes it only before its first
    // Refresh().
    int sleepMs = 200;
    std::atomic<int> builds{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
};

// Counts both signals and keeps the list found in the global app at each OnLoading(), which shows
// whether the swap came first.
struct Owner {
    explicit Owner(QThreadLoad& t)
    {
        // The thread object lives on the GUI thread: both arrive there.
        QObject::connect(&t, &QThreadLoad::OnRefreshing, &t, [this] { ++refreshing; });
        QObject::connect(&t, &QThreadLoad::OnLoading, &t, [this] {
            ++loading;
            installed.push_back(GlobalAppInstance().drives.list);
        });
    }
    int refreshing = 0;
    int loading = 0;
    std::vector<std::shared_ptr<DriveList>> installed;
};

TEST_F(ReloadTest, RefreshDuringAReloadRunsOnceMoreAfterIt)
{
    QThreadLoad thread;
    Owner owner(thread);
    thread.Refresh();
    // Much shorter than the 200 ms build, so the next two calls find the thread still running.
    testutil::spinFor(10);
    thread.Refresh();
    thread.Refresh();   // still one more, not two
    EXPECT_TRUE(thread.refreshPending());
    ASSERT_TRUE(testutil::spinUntil([&] { return owner.loading == 2 && !thread.isRunning() && !thread.refreshPending(); }));
    // Longer than one 200 ms build, so a third reload, if one had been started, would show in the
    // counts below.
    testutil::spinFor(300);
    EXPECT_EQ(builds.load(), 2);
    EXPECT_EQ(owner.refreshing, 2);
    EXPECT_EQ(owner.loading, 2);
    EXPECT_FALSE(overlapped.load());
}

TEST_F(ReloadTest, NewListIsInstalledBeforeTheOwnerHearsAndReadModesAreReset)
{
    GlobalApp& app = GlobalAppInstance();
    app.raid.RaidSourceActive = 1;
    app.drives.ImageSourceActive = 1;
    const std::shared_ptr<DriveList> before = app.drives.list;
    sleepMs = 0;
    QThreadLoad thread;
    Owner owner(thread);
    thread.Refresh();
    ASSERT_TRUE(testutil::spinUntil([&] { return owner.loading == 1; }));
    ASSERT_EQ(owner.installed.size(), 1u);
    EXPECT_NE(owner.installed[0], before);
    ASSERT_TRUE(owner.installed[0]->head());
    EXPECT_EQ(owner.installed[0]->head()->id, 0x80);
    // Refresh() does not touch these flags itself; ReloadDriveList() does, but it is not called
    // here. The zeros therefore come from the reload.
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 0);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
}

TEST_F(ReloadTest, TwoOwnersReloadingTogetherNeverBuildAtOnce)
{
    sleepMs = 100;
    // Each loader locks only its own m_mutex, so the two builds can be kept apart only by
    // BuildReloadedDriveList(), which both call.
    QThreadLoad a, b;
    Owner oa(a), ob(b);
    a.Refresh();
    b.Refresh();
    ASSERT_TRUE(testutil::spinUntil([&] { return oa.loading == 1 && ob.loading == 1; }));
    EXPECT_EQ(builds.load(), 2);
    EXPECT_FALSE(overlapped.load());
}

TEST_F(ReloadTest, RefreshRightAfterAReloadEndedStillHearsEachList)
{
    sleepMs = 0;
    QThreadLoad thread;
    Owner owner(thread);
    thread.Refresh();
    // wait() blocks without running the event loop, so the first run's queued calls are still
    // undelivered when the second Refresh() finds the thread stopped and starts it again.
    ASSERT_TRUE(thread.wait(5000));   // ended, its list not yet installed
    thread.Refresh();
    ASSERT_TRUE(testutil::spinUntil([&] { return owner.loading == 2; }));
    EXPECT_EQ(owner.refreshing, 2);
    ASSERT_EQ(owner.installed.size(), 2u);
    // Each queued call carries its own build, so the second run cannot replace the first one's
    // list before it is installed.
    EXPECT_EQ(owner.installed[0]->head()->id, 0x80);
    EXPECT_EQ(owner.installed[1]->head()->id, 0x81);
    EXPECT_EQ(GlobalAppInstance().drives.list, owner.installed[1]);
}

TEST_F(ReloadTest, DestroyingTheOwnerWaitsForTheReload)
{
    {
        QThreadLoad thread;
        thread.Refresh();
        testutil::spinFor(20);
    }   // must not abort with a running thread
    // The counter rises only after the 200 ms sleep, so a 1 here, some 20 ms after the start,
    // shows that the destructor waited for the build.
    EXPECT_EQ(builds.load(), 1);
    testutil::spinFor(20);   // the queued install finds its receiver gone: nothing happens
}

TEST(TreeExpandThread, IdleRequestEmitsExactlyOnce)
{
    QTreeExpandThread thread;
    std::vector<ulong> got;
    // The queued connection runs the lambda on the test's own thread, where the receiver lives, so
    // `got` needs no lock.
    QObject::connect(&thread, &QTreeExpandThread::SetExpandTree, &thread, [&](ulong id) { got.push_back(id); },
                     Qt::QueuedConnection);
    thread.RequestExpand(42);
    ASSERT_TRUE(testutil::spinUntil([&] { return !got.empty(); }));
    testutil::spinFor(50);
    EXPECT_EQ(got, std::vector<ulong>{42});
}

TEST(TreeExpandThread, EveryRequestFromAWorkerArrivesInOrder)
{
    QTreeExpandThread thread;
    std::vector<ulong> got;
    QObject::connect(&thread, &QTreeExpandThread::SetExpandTree, &thread, [&](ulong id) { got.push_back(id); },
                     Qt::QueuedConnection);
    std::thread worker([&] {
        for (std::uint32_t i = 1; i <= 1000; ++i)
            thread.RequestExpand(i);
    });
    ASSERT_TRUE(testutil::spinUntil([&] { return got.size() >= 1000; }));
    worker.join();
    // An exact count after the join: an id sent twice would make it larger than 1000.
    ASSERT_EQ(got.size(), 1000u);
    // Ids start at 1, so got[0] is 1 and got[999] is 1000.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], ulong(i + 1));
}

} // namespace
