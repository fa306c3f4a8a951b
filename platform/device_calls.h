// Calls that may wait on a device for as long as the kernel retries (a read of
// a failing or very slow disk, a file-system probe, an identity query), made
// so that no caller waits longer than it chose to and quitting waits on none.
//
// A call runs on a thread of its own that nobody joins. Its caller waits until
// it has returned, until the caller's bound has passed, or until the program
// ends (endDeviceWaits); a call that did not answer in time goes on in the
// kernel, and while it does, later calls of the same device do not run: they
// fail at once (one stuck request per device, never a pile of them). When the
// stuck call returns at last, the late-answer listener hears of it, so that
// whoever showed the device as not answering can read it again.
//
// Work given to a call or to runDetached() must own everything it touches
// (shared state, copies): it may outlive its caller and run on while the
// program ends.
//
// Quitting: endDeviceWaits() at the start of the program's end makes every
// wait return at once, so threads that wait on devices (a drive-list build,
// a free-space measurement, a check of a saved-scan file) end promptly and
// can be joined; main() then ends through exitNowIfDetachedWorkRuns(), which
// leaves at once while a detached thread is still in the kernel instead of
// tearing down what it may still use.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace platform {

enum class DeviceAnswer : std::uint8_t {
    Answered,       // the work ran and returned within the bound
    NotAnswering,   // it did not return in time, or an earlier call of the device is still stuck
};

// Runs `work` for `device` (any stable name: the device node or image file)
// and waits for it at most `bound`. After endDeviceWaits() nothing runs.
DeviceAnswer callDevice(const QString& device, std::chrono::milliseconds bound, std::function<void()> work);

// A call of `device` that did not answer is still running.
bool deviceStuck(const QString& device);

// Told, on the thread of the stuck call, whenever a call that did not answer
// in its bound returns at last. One listener for the process; empty: none.
void setLateAnswerListener(std::function<void(const QString& device)> listener);

// Runs `work` on a thread nobody joins (see the contract above).
void runDetached(std::function<void()> work);

// The program ends: every wait returns now, later calls return NotAnswering
// without running. Also for tests, with resetDeviceWaits() after.
void endDeviceWaits();
bool deviceWaitsEnded();
void resetDeviceWaits();

// Detached threads (of calls and of runDetached) that have not returned.
int detachedThreadsRunning();

// The end of main(): returns when no detached thread runs; otherwise ends the
// process here with `code`, after flushing standard output and error.
void exitNowIfDetachedWorkRuns(int code);

// A bound on every device call made on this thread while the scope lives
// (a drive-list build, a free-space measurement): the calls made through
// callDeviceInScope() run through callDevice() with it, and a device that did
// not answer once fails at once for the rest of the scope. A zero bound
// installs nothing: calls run on the calling thread, unbounded.
class DeviceCallScope {
public:
    explicit DeviceCallScope(std::chrono::milliseconds bound);
    ~DeviceCallScope();
    DeviceCallScope(const DeviceCallScope&) = delete;
    DeviceCallScope& operator=(const DeviceCallScope&) = delete;

    // The devices that did not answer within this scope.
    const std::vector<QString>& notAnswering() const { return m_notAnswering; }

private:
    friend bool callDeviceInScope(const QString&, std::function<void()>);
    friend bool deviceAnsweringInScope(const QString&);
    std::chrono::milliseconds m_bound;
    std::vector<QString> m_notAnswering;
    DeviceCallScope* m_outer = nullptr;
    bool m_installed = false;
};

// Runs `work` under this thread's scope (or inline without one); false when
// the device did not answer, now or earlier in the scope.
bool callDeviceInScope(const QString& device, std::function<void()> work);
// False once `device` did not answer in this thread's scope.
bool deviceAnsweringInScope(const QString& device);

} // namespace platform
