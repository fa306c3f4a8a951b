// Device calls: a call that does not return in its bound leaves its caller,
// holds later calls of its device off until it returns, tells the late-answer
// listener when it does, and the program's end ends every wait at once.
#include "platform/device_calls.h"

#include "tests/support/test_util.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A device whose requests wait until it is released.
struct HeldDevice {
    std::mutex mutex;
    std::condition_variable released;
    bool held = true;

    void wait()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return !held; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        released.notify_all();
    }
};

TEST(DeviceCalls, AStuckDeviceIsLeftAndHeardOfWhenItAnswers)
{
    auto device = std::make_shared<HeldDevice>();
    std::atomic<int> late{0};
    platform::setLateAnswerListener([&](const QString& name) {
        if (name == QLatin1String("slow"))
            ++late;
    });
    std::atomic<int> ran{0};
    EXPECT_EQ(platform::callDevice(QStringLiteral("slow"), 50ms, [device, &ran] {
                  device->wait();
                  ++ran;
              }),
              platform::DeviceAnswer::NotAnswering);
    EXPECT_TRUE(platform::deviceStuck(QStringLiteral("slow")));
    // Its later calls do not run; another device's do.
    EXPECT_EQ(platform::callDevice(QStringLiteral("slow"), 10s, [&ran] { ++ran; }), platform::DeviceAnswer::NotAnswering);
    EXPECT_EQ(platform::callDevice(QStringLiteral("fast"), 10s, [] {}), platform::DeviceAnswer::Answered);
    device->release();
    ASSERT_TRUE(testutil::spinUntil([&] { return late == 1 && !platform::deviceStuck(QStringLiteral("slow")); }));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(platform::callDevice(QStringLiteral("slow"), 10s, [&ran] { ++ran; }), platform::DeviceAnswer::Answered);
    EXPECT_EQ(ran.load(), 2);
    platform::setLateAnswerListener({});
    ASSERT_TRUE(testutil::spinUntil([] { return platform::detachedThreadsRunning() == 0; }));
}

// A scope leaves a device after its first unanswered call; the program's
// end cuts a long wait short and runs nothing after it.
TEST(DeviceCalls, AScopeLeavesAStuckDeviceAndTheEndEndsEveryWait)
{
    auto device = std::make_shared<HeldDevice>();
    std::atomic<bool> waitEnded{false};
    std::thread caller([&] {
        const platform::DeviceCallScope scope(std::chrono::hours(1));
        EXPECT_FALSE(platform::callDeviceInScope(QStringLiteral("stuck"), [device] { device->wait(); }));
        EXPECT_FALSE(platform::deviceAnsweringInScope(QStringLiteral("stuck")));
        EXPECT_EQ(scope.notAnswering(), std::vector<QString>{QStringLiteral("stuck")});
        bool ran = false;
        EXPECT_FALSE(platform::callDeviceInScope(QStringLiteral("other"), [&ran] { ran = true; }));
        EXPECT_FALSE(ran);
        waitEnded = true;
    });
    ASSERT_TRUE(testutil::spinUntil([] { return platform::deviceStuck(QStringLiteral("stuck")) ||
                                                platform::detachedThreadsRunning() > 0; }));
    EXPECT_FALSE(waitEnded.load());
    platform::endDeviceWaits();
    caller.join();
    EXPECT_TRUE(waitEnded.load());
    platform::resetDeviceWaits();
    // Without a scope a call runs on its caller's thread.
    bool inline_ = false;
    EXPECT_TRUE(platform::callDeviceInScope(QStringLiteral("any"), [&inline_] { inline_ = true; }));
    EXPECT_TRUE(inline_);
    device->release();
    ASSERT_TRUE(testutil::spinUntil([] { return platform::detachedThreadsRunning() == 0; }));
}

} // namespace
