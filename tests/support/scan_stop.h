// Stopping a scan in the middle of a phase: the scan runs on a thread of its
// own, the test asks it to stop (the process-wide stop flag, as the Stop
// button's Yes does) once the phase it aims at is under way, and measures how
// long the scan takes to return.
#pragma once

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace testutil {

struct StopTiming {
    bool reached = false;        // the phase was reached
    bool stoppedInPhase = false; // the scan was still in it when asked to stop
    bool returned = false;       // the scan returned after the stop
    qint64 returnMs = 0;         // from the stop request to the return
};

// Runs `scan` on a thread. When `inPhase()` holds (polled here; it reads what
// the scan's signals recorded), waits `settleMs` so that the phase is in the
// middle of its work, sets the stop flag and waits for `scan` to return.
// The stop flag is left as the scan left it.
inline StopTiming StopDuringPhase(const std::function<void()>& scan, const std::function<bool()>& inPhase,
                                  int settleMs = 200, int timeoutMs = 60000)
{
    StopTiming t;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        scan();
        done = true;
    });
    t.reached = spinUntil([&] { return inPhase() || done.load(); }, timeoutMs) && !done.load();
    QThread::msleep(static_cast<unsigned long>(settleMs));
    t.stoppedInPhase = t.reached && inPhase() && !done.load();
    QElapsedTimer clock;
    clock.start();
    GlobalAppInstance().scan.StopRequested = 1;
    t.returned = spinUntil([&] { return done.load(); }, timeoutMs);
    t.returnMs = clock.elapsed();
    worker.join();
    return t;
}

// After StopDuringPhase: a scan that was stopped while still in its phase
// returned within `boundMs` and ended as stopped (a phase that ended before
// the stop came, or that the scan never reached, is not judged). Clears the
// stop flag for the next scan.
inline void ExpectStoppedWithin(const StopTiming& t, qint64 boundMs = 1000)
{
    if (t.reached && t.stoppedInPhase) {
        EXPECT_LT(t.returnMs, boundMs) << "the stop took " << t.returnMs << " ms";
        EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1) << "the scan ends as stopped";
    }
    GlobalAppInstance().scan.StopRequested = 0;
}

} // namespace testutil
