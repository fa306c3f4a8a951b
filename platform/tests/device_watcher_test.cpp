// Device-change events: udev actions are classified, and a burst of events
// becomes one notification.
#include "platform/device_watcher.h"

#include "tests/support/test_util.h"
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using platform::DeviceChange;

namespace {

// An event source the tests drive by hand. It declares no signal of its own and only emits the
// inherited one, so it needs no Q_OBJECT.
class FakeSource : public platform::DeviceEventSource {
public:
    void fire(DeviceChange c) { Q_EMIT deviceEvent(c); }
};

struct Fixture {
    // The watcher takes ownership through the unique_ptr below; this raw pointer is kept only to
    // fire events. It must stay declared before watcher, whose initialiser reads it.
    FakeSource* source = new FakeSource;
    platform::DeviceWatcher watcher{std::unique_ptr<platform::DeviceEventSource>(source), 200};
    std::vector<DeviceChange> seen;
    Fixture()
    {
        // The lambda captures this, so a Fixture must stay at the address where it was built.
        QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged,
                         [this](DeviceChange c) { seen.push_back(c); });
    }
};

TEST(UdevEvents, ActionsAreClassified)
{
    struct Row {
        const char* action;
        bool media;
        bool counts;
        DeviceChange change;
        const char* name = "sdb";
    };
    // A "change" counts when media is reported or when the device is a whole loop device: loop3
    // counts without media, its partition loop3p1 does not. A "remove" counts for a partition too.
    const Row rows[] = {
        {"add", false, true, DeviceChange::Arrival},
        {"remove", false, true, DeviceChange::Removal},
        {"change", true, true, DeviceChange::Arrival},
        {"change", false, false, DeviceChange::Arrival},
        {"bind", false, false, DeviceChange::Arrival},
        {"move", false, false, DeviceChange::Arrival},
        {"", false, false, DeviceChange::Arrival},
        // losetup attaching or detaching an image changes the loop device.
        {"change", false, true, DeviceChange::Arrival, "loop3"},
        {"change", false, false, DeviceChange::Arrival, "loop3p1"},
        {"remove", false, true, DeviceChange::Removal, "loop3p1"},
    };
    for (const Row& r : rows) {
        DeviceChange c = DeviceChange::Arrival;
        EXPECT_EQ(platform::classifyUdevEvent(QByteArray(r.action), r.media, &c, QByteArray(r.name)), r.counts)
            << r.action << " " << r.name;
        // For an event that does not count, the change column is only filler and the output is not
        // compared.
        if (r.counts) {
            EXPECT_EQ(c, r.change) << r.action;
        }
    }
}

TEST(DeviceWatcher, BurstOfFiveGivesOneNotification)
{
    Fixture f;
    for (int i = 0; i < 5; ++i) {
        f.source->fire(DeviceChange::Arrival);
        testutil::spinFor(5);
    }
    testutil::spinUntil([&] { return !f.seen.empty(); });
    // The first wait ends at the first notification. This one runs well past the watcher's 200, so
    // a second notification from the same burst would show up in the count.
    testutil::spinFor(400);
    ASSERT_EQ(f.seen.size(), 1u);
    EXPECT_EQ(f.seen[0], DeviceChange::Arrival);
}

TEST(DeviceWatcher, BurstTakesTheKindOfItsLastEventAndSeparateBurstsCountTwice)
{
    Fixture f;
    f.source->fire(DeviceChange::Arrival);
    f.source->fire(DeviceChange::Removal);
    // Waiting for the first notification is what separates the bursts; without it the next Arrival
    // would join the first one and change its kind.
    testutil::spinUntil([&] { return f.seen.size() == 1; });
    f.source->fire(DeviceChange::Arrival);
    testutil::spinUntil([&] { return f.seen.size() == 2; });
    testutil::spinFor(300);
    ASSERT_EQ(f.seen.size(), 2u);
    EXPECT_EQ(f.seen[0], DeviceChange::Removal);
    EXPECT_EQ(f.seen[1], DeviceChange::Arrival);
}

TEST(DeviceWatcher, EndlessStreamIsStillReported)
{
    Fixture f;
    QElapsedTimer t;
    t.start();
    // Events about 10 ms apart never leave a pause of 200 ms, so a timer merely restarted by each
    // event would not fire. The check follows the loop directly, so the notification must come
    // while the stream is still running.
    while (t.elapsed() < 1500) {
        f.source->fire(DeviceChange::Arrival);
        testutil::spinFor(10);
    }
    EXPECT_GE(f.seen.size(), 1u);
}

TEST(UdevSource, ConstructsWithOrWithoutAMonitor)
{
    // Containers may have no netlink socket; the source then stays silent.
    platform::UdevDeviceEventSource source;
    testutil::spinFor(10);
    SUCCEED() << (source.isActive() ? "monitor active" : "no monitor");
}

// As root: attaching and detaching a disk image reaches the source, from
// the udev daemon where one runs and from the kernel where none does.
TEST(UdevSource, LoopAttachAndDetachAreReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    QDR_REQUIRE_TOOL("losetup");
    platform::UdevDeviceEventSource source;
    if (!source.isActive())
        GTEST_SKIP() << "no netlink socket here";
    std::vector<DeviceChange> seen;
    QObject::connect(&source, &platform::DeviceEventSource::deviceEvent, [&](DeviceChange c) { seen.push_back(c); });
    QTemporaryDir tmp;
    const QString image = tmp.filePath(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(image, QByteArray(4 << 20, '\0')));
    QByteArray out;
    if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &out) != 0)
        GTEST_SKIP() << "no loop device can be attached here: " << out.trimmed().constData();
    const QString loop = QString::fromUtf8(out.trimmed());
    EXPECT_TRUE(testutil::spinUntil([&] { return !seen.empty(); }, 5000))
        << (platform::udevRunning() ? "udev" : "kernel") << " events";
    // Attaching may deliver several events, so the detach is judged by growth over this count and
    // not by a fixed number.
    const std::size_t afterAttach = seen.size();
    EXPECT_EQ(testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}), 0);
    EXPECT_TRUE(testutil::spinUntil([&] { return seen.size() > afterAttach; }, 5000));
}

TEST(UdevSource, DaemonIsKnownByItsControlSocket)
{
    QTemporaryDir run;
    EXPECT_FALSE(platform::udevRunning(run.path()));
    QDir().mkpath(run.filePath(QStringLiteral("udev")));
    // An empty ordinary file is enough here: the path only has to exist under the given run
    // directory, and nothing has to listen on it.
    ASSERT_TRUE(testutil::writeFile(run.filePath(QStringLiteral("udev/control")), {}));
    EXPECT_TRUE(platform::udevRunning(run.path()));
}

} // namespace
