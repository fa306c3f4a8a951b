// Stopping a scan in the middle of a phase: the scan runs on a thread of its
// own, the test asks it to stop (the process-wide stop flag, as the Stop
// button's Yes does) once the phase it aims at is under way, and counts what
// the scan reads of its source before and after the stop. A stop takes effect
// at once when the scan reads little more after it: a phase that goes on to
// its end reads on through the volume. Each row shows that it can fail by a
// control, the same scan let go on from the point of the stop
// (AtStopPoint::GoOn), which must read more than a stopped scan may. (How
// long the return takes depends on the machine's load and is only printed.)
#pragma once

#include "core/global_app.h"
#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace testutil {

struct StopTiming {
    bool reached = false;        // the phase was reached
    bool stoppedInPhase = false; // the scan was still in it when asked to stop
    bool returned = false;       // the scan returned after the stop
    qint64 returnMs = 0;         // from the stop request to the return
    std::uint64_t bytesBeforeStop = 0;   // read from the source up to the stop request
    std::uint64_t bytesAfterStop = 0;    // read from the stop request to the return
    int readsAfterStop = 0;              // reads from the stop request to the return
};

// What a stopped scan may still read: the reads under way when the stop
// came (the windows a search reads ahead) and the listing of what was found.
// A slow source (a read of 20 ms, as on a failing disk) reads about fifty
// times in a second.
constexpr std::uint64_t kReadAfterStopBound = 64ull << 20;
constexpr int kReadsAfterStopBound = 48;
// A read of a slow source, as on a failing disk.
constexpr int kSlowReadMs = 20;

// Counts the reads of the sources opened through the failing source (which
// it installs over the provider in use) while it lives, each as made before
// or after the stop: `afterStop()` tells, by default the stop flag. `each`,
// when set, runs on every read once it is counted; a hook the test set is
// still called after it.
class ReadsAroundStop {
public:
    explicit ReadsAroundStop(std::function<bool()> afterStop = {},
                             std::function<void(std::uint64_t offset, std::uint64_t bytes)> each = {})
        : m_afterStop(std::move(afterStop)), m_each(std::move(each))
    {
        if (!m_afterStop)
            m_afterStop = [] { return GlobalAppInstance().scan.StopRequested.load() != 0; };
        test_support::installFailingSource();
        auto& reads = test_support::failingReads();
        m_testHook = reads.onReadRange;
        reads.onReadRange = [this](std::uint64_t offset, std::uint64_t bytes) {
            if (m_afterStop()) {
                m_after += bytes;
                ++m_readsAfter;
            } else {
                m_before += bytes;
            }
            if (m_each)
                m_each(offset, bytes);
            if (m_testHook)
                m_testHook(offset, bytes);
        };
    }
    ~ReadsAroundStop() { test_support::failingReads().onReadRange = m_testHook; }
    ReadsAroundStop(const ReadsAroundStop&) = delete;
    ReadsAroundStop& operator=(const ReadsAroundStop&) = delete;

    // The counts into `t`.
    void fill(StopTiming& t) const
    {
        t.bytesBeforeStop = m_before.load();
        t.bytesAfterStop = m_after.load();
        t.readsAfterStop = m_readsAfter.load();
    }
    // The run read little after the stop (ExpectStopTookEffect).
    void expectStopTookEffect() const;

private:
    std::function<bool()> m_afterStop;
    std::function<void(std::uint64_t, std::uint64_t)> m_each;
    std::function<void(std::uint64_t, std::uint64_t)> m_testHook;
    std::atomic<std::uint64_t> m_before{0};
    std::atomic<std::uint64_t> m_after{0};
    std::atomic<int> m_readsAfter{0};
};

// What StopDuringPhase does at the point of the stop.
enum class AtStopPoint {
    // Sets the stop flag, as the user's Yes does.
    Stop,
    // The control: only marks the point, and the scan goes on as one that
    // ignored the stop would, until it has read more after the mark than a
    // stopped scan may (ExpectStopTookEffect's bounds); then the flag is set
    // so that the control ends soon. A row whose control stays within the
    // bounds could not tell a stop that took effect from one ignored.
    GoOn,
};

// Set by StopDuringPhase at the point of the stop (whatever it does there)
// and cleared when it starts: a source the failing source does not see (an
// emulated disc drive) counts its reads after the point by it.
inline std::atomic<bool>& StopPointPassed()
{
    static std::atomic<bool> passed{false};
    return passed;
}

// Runs `scan` on a thread. When `inPhase()` holds (polled here; it reads what
// the scan's signals recorded), waits `settleMs` so that the phase is in the
// middle of its work, sets the stop flag (or, with AtStopPoint::GoOn, marks
// the point) and waits for `scan` to return. The stop flag is left as the
// scan left it. The reads are counted through the failing source
// (ReadsAroundStop; the scan must open its source after this call).
inline StopTiming StopDuringPhase(const std::function<void()>& scan, const std::function<bool()>& inPhase,
                                  int settleMs = 200, int timeoutMs = 60000, AtStopPoint at = AtStopPoint::Stop)
{
    StopTiming t;
    StopPointPassed() = false;
    std::atomic<bool> stopAsked{false};
    std::atomic<int> readsPast{0};
    std::atomic<std::uint64_t> bytesPast{0};
    const ReadsAroundStop counted([&] { return stopAsked.load(); }, [&](std::uint64_t, std::uint64_t bytes) {
        if (at != AtStopPoint::GoOn || !stopAsked.load())
            return;
        const int reads = ++readsPast;
        const std::uint64_t past = bytesPast += bytes;
        if (reads > kReadsAfterStopBound || past > kReadAfterStopBound)
            GlobalAppInstance().scan.StopRequested = 1;
    });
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
    stopAsked = true;
    StopPointPassed() = true;
    if (at == AtStopPoint::Stop)
        GlobalAppInstance().scan.StopRequested = 1;
    t.returned = spinUntil([&] { return done.load(); }, timeoutMs);
    t.returnMs = clock.elapsed();
    worker.join();
    counted.fill(t);
    std::printf("[ %-8s ] %llu bytes read before the %s, %llu in %d reads after; returned in %lld ms\n",
                at == AtStopPoint::Stop ? "stop" : "no stop", static_cast<unsigned long long>(t.bytesBeforeStop),
                at == AtStopPoint::Stop ? "stop" : "point of the stop", static_cast<unsigned long long>(t.bytesAfterStop),
                t.readsAfterStop, static_cast<long long>(t.returnMs));
    return t;
}

// The scan, stopped in its phase, read little after the stop (see above).
inline void ExpectStopTookEffect(const StopTiming& t, std::uint64_t bound = kReadAfterStopBound,
                                 int readsBound = kReadsAfterStopBound)
{
    EXPECT_GT(t.bytesBeforeStop, 0u) << "the scan's reads were not counted: its source was opened too early";
    EXPECT_LE(t.bytesAfterStop, bound) << "the scan read on after the stop";
    EXPECT_LE(t.readsAfterStop, readsBound) << "the scan read on after the stop";
}

inline void ReadsAroundStop::expectStopTookEffect() const
{
    StopTiming t;
    fill(t);
    ExpectStopTookEffect(t);
}

// A stop asked from inside a read of a slow source, as the user's Yes lands
// while a run (a search, a save, an image) reads: every read takes
// `readMs`; the first read for which `stopHere(offset, n)` holds (n counts
// the reads from 1) sets the stop flag, and the reads that start after it
// count as after the stop. With `ask` false that read only marks the point
// and the run goes on: what it reads after the mark is what a stop there
// spares. Counts the reads (ReadsAroundStop) while it lives.
class StopAtRead {
public:
    StopAtRead(std::function<bool(std::uint64_t offset, int read)> stopHere, int readMs, bool ask = true)
        : m_stopHere(std::move(stopHere)), m_readMs(readMs), m_ask(ask)
    {
    }
    StopAtRead(const StopAtRead&) = delete;
    StopAtRead& operator=(const StopAtRead&) = delete;

    // What the run read before and after the stop, and the time from the
    // stop to this call (made once the run returned), printed.
    StopTiming timing() const
    {
        StopTiming t;
        t.reached = t.stoppedInPhase = t.returned = m_reached.load();
        t.returnMs = t.reached ? m_clock.elapsed() : 0;
        m_counted.fill(t);
        std::printf("[ %-8s ] %llu bytes read before the %s, %llu in %d reads after%s%lld ms\n",
                    m_ask ? "stop" : "no stop", static_cast<unsigned long long>(t.bytesBeforeStop),
                    m_ask ? "stop" : "point of the stop", static_cast<unsigned long long>(t.bytesAfterStop),
                    t.readsAfterStop, m_ask ? "; returned in " : " in ", static_cast<long long>(t.returnMs));
        return t;
    }

private:
    // Every read, once counted.
    void read(std::uint64_t offset)
    {
        const int n = ++m_reads;
        if (m_readMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_readMs));
        if (!m_reached.load() && m_stopHere(offset, n) && !m_reached.exchange(true)) {
            m_clock.start();
            if (m_ask)
                GlobalAppInstance().scan.StopRequested = 1;
        }
    }

    std::function<bool(std::uint64_t, int)> m_stopHere;
    int m_readMs;
    bool m_ask;
    std::atomic<int> m_reads{0};
    std::atomic<bool> m_reached{false};
    QElapsedTimer m_clock;
    // Last: it hooks the reads once the members it calls are made.
    ReadsAroundStop m_counted{[this] { return m_reached.load(); },
                              [this](std::uint64_t offset, std::uint64_t) { read(offset); }};
};

// A run let go on past the stop's point (StopAtRead without `ask`) read more
// after it than a stopped run may: the bound tells a stop that took effect
// from one that was ignored.
inline void ExpectBoundCatchesARunGoingOn(const StopTiming& wentOn, int readsBound = kReadsAfterStopBound,
                                          std::uint64_t bound = kReadAfterStopBound)
{
    EXPECT_TRUE(wentOn.reached) << "the run never came to the stop's read";
    EXPECT_TRUE(wentOn.readsAfterStop > readsBound || wentOn.bytesAfterStop > bound)
        << "a run that went on would read little more: the bound judges nothing";
}

// After StopDuringPhase with AtStopPoint::GoOn (the control of a row): the
// point fell inside the phase, and the scan, going on from there, read more
// than a stopped scan may. Clears the stop flag (set to end the control)
// for the next scan.
inline void ExpectGoingOnPassesTheBound(const StopTiming& control)
{
    EXPECT_TRUE(control.reached) << "the scan never came to the phase";
    EXPECT_TRUE(control.stoppedInPhase) << "the phase ended before the point of the stop";
    ExpectBoundCatchesARunGoingOn(control);
    GlobalAppInstance().scan.StopRequested = 0;
}

// After StopDuringPhase: a scan that was stopped while still in its phase
// read little after the stop and ended as stopped (a phase that ended before
// the stop came, or that the scan never reached, is not judged). Clears the
// stop flag for the next scan.
inline void ExpectStopped(const StopTiming& t, std::uint64_t bound = kReadAfterStopBound)
{
    if (t.reached && t.stoppedInPhase) {
        ExpectStopTookEffect(t, bound);
        EXPECT_EQ(GlobalAppInstance().scan.StopRequested.load(), 1) << "the scan ends as stopped";
    }
    GlobalAppInstance().scan.StopRequested = 0;
}

// One row of a stop table, run with `at`: the control (AtStopPoint::GoOn)
// read past the bounds from a point inside its phase; the stopped run was
// stopped inside its phase and read within them (ExpectStopped).
inline void ExpectStopRow(const StopTiming& t, AtStopPoint at)
{
    if (at == AtStopPoint::GoOn) {
        ExpectGoingOnPassesTheBound(t);
        return;
    }
    EXPECT_TRUE(t.reached && t.stoppedInPhase) << "the phase ended before the stop";
    ExpectStopped(t);
}

} // namespace testutil
