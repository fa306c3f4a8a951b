// StepReader: the steps of a deep-scan loop read one step ahead of the
// loop, on a thread of its own, so that the copy of the next step out of the
// source overlaps the loop's work on this one.
//
// The loop knows its steps before it starts (what each reads does not
// depend on what an earlier one held) and takes them in order with next().
// Two buffers: the loop works in one while the step after it is read into
// the other. A buffer goes back to the reader only when the loop asks for
// the step after it, so the loop may keep it held for the carve routines
// (HoldScannedSectors) until then, and must hold the new one, or release
// the hold, right after next() returns.
//
// The read routine runs on the reader thread: it may only read (a source
// whose reads are safe from several threads at once) and fill the buffer.
// It says whether the step was read whole; the loop deals with a step that
// was not (reading it again block by block on its own thread, where the
// scan's record of unreadable ranges is). Where the source cannot be read
// from two threads, `ahead` false reads each step inside next() instead.
#pragma once

#include "core/sector_access.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class StepReader {
public:
    using ReadStep = std::function<bool(std::size_t step, std::uint8_t* buffer)>;

    StepReader(std::size_t steps, std::size_t bufferBytes, ReadStep read, bool ahead);
    // Waits for the read under way (a stopped loop leaves early).
    ~StepReader();
    StepReader(const StepReader&) = delete;
    StepReader& operator=(const StepReader&) = delete;

    struct Step {
        std::uint8_t* buffer = nullptr;   // bufferBytes bytes
        bool whole = false;               // what the read routine returned
    };
    // The next step, once read; the buffer of the one before goes back to
    // the reader. Called at most `steps` times.
    Step next();

    // Whether the reads of `drive` may run on two threads at once: every
    // drive and image file but the RAID volume, whose rebuild keeps the
    // members' shares of a read in the one reader object.
    static bool ReadsAheadOn(DriveId drive);

private:
    void readAll();

    const std::size_t m_steps;
    ReadStep m_read;
    std::unique_ptr<std::uint8_t[]> m_buffers[2];
    bool m_whole[2] = {false, false};

    // Guarded by m_mutex: how many steps are read, how many the loop took,
    // and whether the loop went away.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_readCount = 0;
    std::size_t m_taken = 0;
    bool m_quit = false;
    std::thread m_thread;
};
