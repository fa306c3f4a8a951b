/*
 * Runs blocking device work on detached threads, so that a caller can stop waiting while the work
 * goes on. callDevice() and its thread share one Call record and settle under g_mutex whether the
 * work finished first or was given up. Calls given up are counted per device in g_stuck, which
 * turns later calls away until the thread lowers the count. DeviceCallScope adds a per-thread
 * bound and a list of failed devices, which callDeviceInScope() consults before it goes to
 * callDevice().
 */
#include "platform/device_calls.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// One mutex and one condition for every wait: calls are few (tens per drive
// list) and a finished call or the program's end wakes all waiters.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_ended = false;                 // under g_mutex
QHash<QString, int> g_stuck;          // under g_mutex: calls per device that did not answer and still run
std::function<void(const QString&)> g_lateListener;   // under g_mutex
std::atomic<int> g_running{0};

thread_local DeviceCallScope* t_scope = nullptr;

struct Call {
    bool done = false;        // under g_mutex
    bool abandoned = false;   // under g_mutex: the caller stopped waiting
};

void startThread(std::function<void()> body)
{
    // Counted before the thread exists, so exitNowIfDetachedWorkRuns() cannot read zero between
    // the start and the body.
    g_running.fetch_add(1);
    std::thread([body = std::move(body)] {
        body();
        g_running.fetch_sub(1);
    }).detach();
}

} // namespace

DeviceAnswer callDevice(const QString& device, std::chrono::milliseconds bound, std::function<void()> work)
{
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(g_mutex);
        if (g_ended || g_stuck.value(device) > 0)
            return DeviceAnswer::NotAnswering;
    }
    startThread([call, device, work = std::move(work)] {
        work();
        std::function<void(const QString&)> listener;
        {
            std::lock_guard lock(g_mutex);
            call->done = true;
            if (call->abandoned) {
                // A count rather than a flag: two calls begun together can both go unanswered, and
                // the entry then goes from 2 to 1 to removed as they return.
                if (--g_stuck[device] <= 0)
                    g_stuck.remove(device);
                // Copied under the lock but called after it, so the listener may itself call
                // deviceStuck() without deadlocking on g_mutex.
                listener = g_lateListener;
            }
        }
        g_changed.notify_all();
        if (listener)
            listener(device);
    });
    std::unique_lock lock(g_mutex);
    g_changed.wait_for(lock, bound, [&] { return call->done || g_ended; });
    if (call->done)
        return DeviceAnswer::Answered;
    // A wait cut short by endDeviceWaits() also lands here, so its work counts as stuck although
    // the bound has not passed.
    call->abandoned = true;
    ++g_stuck[device];
    return DeviceAnswer::NotAnswering;
}

bool deviceStuck(const QString& device)
{
    std::lock_guard lock(g_mutex);
    return g_stuck.value(device) > 0;
}

void setLateAnswerListener(std::function<void(const QString& device)> listener)
{
    std::lock_guard lock(g_mutex);
    g_lateListener = std::move(listener);
}

void runDetached(std::function<void()> work)
{
    startThread(std::move(work));
}

void endDeviceWaits()
{
    {
        std::lock_guard lock(g_mutex);
        g_ended = true;
    }
    g_changed.notify_all();
}

bool deviceWaitsEnded()
{
    std::lock_guard lock(g_mutex);
    return g_ended;
}

void resetDeviceWaits()
{
    std::lock_guard lock(g_mutex);
    g_ended = false;
}

int detachedThreadsRunning()
{
    return g_running.load();
}

void exitNowIfDetachedWorkRuns(int code)
{
    if (g_running.load() == 0)
        return;
    std::fflush(nullptr);
    ::_exit(code);
}

DeviceCallScope::DeviceCallScope(std::chrono::milliseconds bound) : m_bound(bound)
{
    if (bound.count() <= 0)
        return;
    // Scopes nest as a stack on one thread: an inner scope hides the outer one's bound and list
    // until its destructor puts the outer one back.
    m_outer = t_scope;
    t_scope = this;
    m_installed = true;
}

DeviceCallScope::~DeviceCallScope()
{
    if (m_installed)
        t_scope = m_outer;
}

bool callDeviceInScope(const QString& device, std::function<void()> work)
{
    DeviceCallScope* scope = t_scope;
    if (!scope) {
        work();
        return true;
    }
    if (!deviceAnsweringInScope(device))
        return false;
    if (callDevice(device, scope->m_bound, std::move(work)) == DeviceAnswer::Answered)
        return true;
    scope->m_notAnswering.push_back(device);
    return false;
}

bool deviceAnsweringInScope(const QString& device)
{
    const DeviceCallScope* scope = t_scope;
    return !scope || std::find(scope->m_notAnswering.begin(), scope->m_notAnswering.end(), device) ==
                         scope->m_notAnswering.end();
}

} // namespace platform
