// The splash: sizes and pictures per screen scale, the fade-in and fade-out
// tick counts, the device load beside them and the home page opened once,
// also while the load has not ended.
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "resources/resources.h"
#include "startup/main_window_factory.h"
#include "startup/wait_class.h"

#include "tests/support/test_util.h"
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test builds its splash against faked surroundings. SetUp saves the global options and
// hooks, then swaps in a drive list builder and a main window maker that count their calls. The
// replacements capture the fixture, so TearDown must put the saved ones back before the fixture
// goes away.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedOptions = QWaitClass::options();
        savedHooks = driveReloadHooks();
        savedMain = mainWindowHooks();
        QWaitClass::options().loadDelayMs = 0;
        // Read anew by each splash constructor, so a test sets scale first and builds its splash
        // afterwards.
        QWaitClass::options().screenScale = [this] { return scale; };
        // Runs on the load thread, not the GUI thread. The one entry with id 0x80 lets a test
        // recognise this list once it is installed.
        driveReloadHooks().build = [this] {
            ++builds;
            DriveListBuild b;
            b.list = std::make_shared<DriveList>();
            b.list->append(0, 0x80);
            return b;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        // The fixture owns the window and the splash gets a bare pointer, so the window outlives a
        // splash that is local to a test.
        mainWindowHooks().create = [this] {
            ++mainWindows;
            mainWindow = std::make_unique<QWidget>();
            return mainWindow.get();
        };
        mainWindowHooks().afterShow = {};
        // The flag is static and outlasts each splash. Left set by an earlier test, it would keep
        // the next one from opening its home page.
        QWaitClass::MainWindowCreated = false;
    }
    void TearDown() override
    {
        QWaitClass::options() = savedOptions;
        driveReloadHooks() = savedHooks;
        mainWindowHooks() = savedMain;
        QWaitClass::MainWindowCreated = false;
        // The splash constructor writes its scale into the global application state, so the scale
        // and the installed list are both reset for the next test.
        GlobalAppInstance().ui.DpiScale = 1.0f;
        InstallDriveList(GlobalAppInstance().drives, {});
    }

    // A splash whose timers the test drives by hand.
    std::unique_ptr<QWaitClass> makeSplash()
    {
        // The constructor has already started the fade-in. Stopping the timer before the event
        // loop turns leaves the direct slot calls as the only fade-in ticks. The fade-out timer
        // does not exist yet, so a test that goes past tick 11 must stop that one itself.
        auto s = std::make_unique<QWaitClass>();
        s->FadeInTimer->stop();
        return s;
    }

    float scale = 1.0f;
    // Atomic because the load thread raises it while the test reads it on the GUI thread.
    std::atomic<int> builds{0};
    int mainWindows = 0;
    std::unique_ptr<QWidget> mainWindow;
    QWaitClass::Options savedOptions;
    DriveReloadHooks savedHooks;
    MainWindowHooks savedMain;
};

TEST_F(SplashTest, SizesAndPicturesFollowTheScreenScale)
{
    struct Row {
        float scale;
        QSize dialog;
        QRect progress;
        bool picture;
    };
    // Fractions are cut off, not rounded: at 1.125 the width 500 gives 562.5 and becomes 562, and
    // the progress left edge 110 gives 123.75 and becomes 123. That scale has no picture, yet the
    // layout still follows it.
    const Row rows[] = {
        {1.0f, {500, 300}, {110, 228, 284, 16}, true},
        {1.25f, {625, 375}, {137, 285, 355, 20}, true},
        {1.5f, {750, 450}, {165, 342, 426, 24}, true},
        {2.0f, {1000, 600}, {220, 456, 568, 32}, true},
        {1.125f, {562, 337}, {123, 256, 319, 18}, false},
    };
    for (const Row& r : rows) {
        scale = r.scale;
        auto s = makeSplash();
        EXPECT_EQ(GlobalAppInstance().ui.DpiScale, r.scale);
        EXPECT_EQ(s->size(), r.dialog) << r.scale;
        EXPECT_EQ(s->SplashLabel->size(), r.dialog) << r.scale;
        EXPECT_EQ(s->ProgressLabel->geometry(), r.progress) << r.scale;
        EXPECT_EQ(!s->SplashLabel->pixmap().isNull(), r.picture) << r.scale;
        EXPECT_TRUE(s->SplashLabel->hasScaledContents());
        EXPECT_EQ(s->InitTextLabel->text(), QStringLiteral("Initializing..."));
        EXPECT_TRUE(s->windowFlags().testFlag(Qt::SplashScreen));
    }
}

TEST_F(SplashTest, FadeInIsFullOnTick11ThenTheFadeOutAndTheLoadStart)
{
    auto s = makeSplash();
    s->show();
    int disabled = 0;
    QObject::connect(s.get(), &QWaitClass::WidgetDisable, [&] { ++disabled; });
    for (int tick = 1; tick <= 10; ++tick)
        s->OnTimerLoadSlot();
    // A tick shows the level before raising it, so tick 10 shows about 0.9.
    EXPECT_LT(s->windowOpacity(), 0.99);
    EXPECT_EQ(s->FadeOutTimer, nullptr);
    EXPECT_FALSE(s->DevicesLoadThread.isRunning() || builds > 0);
    // Started again only so that the check below can see tick 11 stop it; makeSplash had left it
    // stopped.
    s->FadeInTimer->start();
    s->OnTimerLoadSlot();   // tick 11
    EXPECT_GE(s->windowOpacity(), 0.999);
    EXPECT_FALSE(s->FadeInTimer->isActive());
    ASSERT_NE(s->FadeOutTimer, nullptr);
    EXPECT_TRUE(s->FadeOutTimer->isActive());   // not waiting for the devices
    EXPECT_EQ(s->FadeOutLevel, 1.0f);
    EXPECT_EQ(disabled, 1);
    ASSERT_NE(s->SplashMovie, nullptr);   // 96-DPI set: the animation runs
    EXPECT_EQ(s->ProgressLabel->movie(), s->SplashMovie);
    // The frame keeps its own size and is not stretched to the label, which is 284 by 16 at this
    // scale.
    EXPECT_EQ(s->SplashMovie->currentPixmap().size(), QSize(317, 5));
    // Otherwise the event loop below would also run the fade-out and open the home page.
    s->FadeOutTimer->stop();

    // The load completes on the GUI thread: list installed, pages told.
    int loaded = 0;
    // Connecting after the load has started misses nothing: its end reaches the splash through a
    // queued connection, which needs the event loop that spinUntil turns.
    QObject::connect(s.get(), &QWaitClass::DevicesLoaded, [&] { ++loaded; });
    ASSERT_TRUE(testutil::spinUntil([&] { return loaded == 1; }));
    EXPECT_TRUE(s->devicesLoaded());
    EXPECT_EQ(builds.load(), 1);
    ASSERT_TRUE(GlobalAppInstance().drives.head());
    EXPECT_EQ(GlobalAppInstance().drives.head()->id, 0x80);
    EXPECT_NE(s->SplashMovie->state(), QMovie::Running);
}

TEST_F(SplashTest, FadeOutHidesOnItsLastTickAndOpensTheHomePageOnce)
{
    auto s = makeSplash();
    s->show();
    for (int i = 0; i < 11; ++i)
        s->OnTimerLoadSlot();
    ASSERT_TRUE(s->FadeOutTimer->isActive());
    s->FadeOutTimer->stop();   // ticks by hand from here
    int ticks = 0;
    // The bound of 20 ends the loop if the splash never hides.
    while (s->isVisible() && ticks < 20) {
        s->OnTimerSlot();
        ++ticks;
    }
    // Half a second at 50 ms a tick.
    EXPECT_GE(ticks, 10);
    // Taking 0.1 from 1.0 ten times in float may leave a rest just above zero, which then costs an
    // eleventh tick.
    EXPECT_LE(ticks, 11);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->FadeOutLevel, 0.0f);
    EXPECT_EQ(mainWindows, 1);
    ASSERT_NE(s->createdMainWindow(), nullptr);
    EXPECT_TRUE(s->createdMainWindow()->isVisible());
    EXPECT_TRUE(QWaitClass::MainWindowCreated);

    // A later load installs its list again, but opens no second home page.
    ASSERT_TRUE(testutil::spinUntil([&] { return s->devicesLoaded() && !s->DevicesLoadThread.isRunning(); }));
    // The first load has ended by now, so this starts a second one and builds reaches 2.
    s->GetDriveRefresh();
    ASSERT_TRUE(testutil::spinUntil([&] { return builds == 2; }));
    // One tick takes this to about -0.05 and so runs the end of the fade-out a second time;
    // MainWindowCreated must then block another window.
    s->FadeOutLevel = 0.05f;
    s->OnTimerSlot();
    EXPECT_EQ(mainWindows, 1);
}

// A device load that does not end (a disk the kernel keeps retrying) holds
// neither the splash nor the home page: the page opens, and the list comes
// in when the load ends.
TEST_F(SplashTest, TheHomePageOpensWhileTheDevicesAreStillRead)
{
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;
    // Holds the load thread until the test clears held. The locals it refers to are declared
    // before the splash, whose destructor waits for the load, so they are still there when the
    // hook returns.
    driveReloadHooks().build = [&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !held; });
        ++builds;
        DriveListBuild b;
        b.list = std::make_shared<DriveList>();
        b.list->append(0, 0x80);
        return b;
    };
    // Must be set before the splash is built, since the constructor starts the fade-in timer with
    // it.
    QWaitClass::options().tickMs = 1;
    {
        QWaitClass s;
        int loaded = 0;
        QObject::connect(&s, &QWaitClass::DevicesLoaded, [&] { ++loaded; });
        s.show();
        ASSERT_TRUE(testutil::spinUntil([&] { return mainWindows == 1; }));
        EXPECT_FALSE(s.isVisible());
        // Raised only after the wait in the hook, so zero proves that the page opened before the
        // load was through.
        EXPECT_EQ(builds.load(), 0);
        EXPECT_FALSE(s.devicesLoaded());
        {
            // Changing held under the mutex keeps the notification from falling between the hook's
            // check and its wait.
            std::lock_guard lock(mutex);
            held = false;
        }
        released.notify_all();
        ASSERT_TRUE(testutil::spinUntil([&] { return loaded == 1; }));
        ASSERT_TRUE(GlobalAppInstance().drives.head());
        EXPECT_EQ(GlobalAppInstance().drives.head()->id, 0x80);
    }
}

TEST_F(SplashTest, WholeStartRunsOnItsTimers)
{
    QWaitClass::options().tickMs = 1;
    QWaitClass s;
    s.show();
    // The window and the list come in either order, so both are awaited.
    ASSERT_TRUE(testutil::spinUntil([&] { return mainWindows == 1 && s.devicesLoaded(); }));
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(builds.load(), 1);
    QApplication::processEvents();
    EXPECT_EQ(mainWindows, 1);
    EXPECT_EQ(WaitClassInstance, &s);
}

TEST_F(SplashTest, GermanTextFitsItsLabelAtEveryScale)
{
    QTranslator german;
    ASSERT_TRUE(german.load(resources::translationFile(QStringLiteral("de"))));
    // Must precede makeSplash, because the constructor translates the text once.
    QApplication::installTranslator(&german);
    for (float s : {1.0f, 1.25f, 1.5f}) {
        scale = s;
        auto splash = makeSplash();
        EXPECT_EQ(splash->InitTextLabel->text(), QStringLiteral("Initialisierung..."));
        EXPECT_EQ(splash->windowTitle(), QStringLiteral("Quorvex Data Recovery"));
        const QFontMetrics fm(splash->InitTextLabel->font());
        EXPECT_LE(fm.horizontalAdvance(splash->InitTextLabel->text()), splash->InitTextLabel->width()) << s;
        EXPECT_LE(fm.height(), splash->InitTextLabel->height()) << s;
    }
    QApplication::removeTranslator(&german);
}

TEST_F(SplashTest, OnlyTheLeftButtonDrags)
{
    auto s = makeSplash();
    s->move(100, 100);
    s->show();
    const QPoint start = s->pos();
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The handlers work from the global position; the local one is filled in to match the
        // window's current place.
        QMouseEvent e(type, QPointF(global - s->pos()), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(s.get(), &e);
    };
    send(QEvent::MouseButtonPress, start + QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    // A move event names no button of its own and carries the held ones in buttons, as real moves
    // do.
    send(QEvent::MouseMove, start + QPoint(60, 40), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(s->pos(), start);
    send(QEvent::MouseButtonPress, start + QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    // With start at (100, 100), the press at (110, 110) stores the offset (10, 10), and the move
    // to (160, 140) puts the window at (150, 130).
    EXPECT_EQ(s->pos(), start + QPoint(50, 30));
}

} // namespace
