// StepReader: the steps of a deep-scan loop read one step ahead of the
// loop, on a thread of its own, so that the copy of the next step out of the
// source overlaps the loop's work on this one.
//
// A step is a number the loop gives meaning to (a step of a list, a first
// cluster); `after(step)` names the step that follows one, and the reader
// reads that one while the loop works. The loop takes its steps in order
// with next(), or jumps forward with take(step) (past the clusters of a file
// it carved): a step read ahead that the loop does not take is not used, so
// a jump may cost one step read for nothing, never a step read twice for
// the loop.
//
// Several readers: where the source gains from overlapping reads (not a
// spinning disk), `readers` threads each read a step, the steps after the
// loop's one, into a buffer of their own.
//
// Two buffers (one more than the readers): the loop works in one while the
// step after it is read into the other. A buffer goes back to the reader only when the loop takes its
// next step, so the loop may keep it held for the carve routines
// (HoldScannedSectors) until then, and must hold the new one, or release
// the hold, before it takes the next step.
//
// The read routine runs on the reader thread: it may only read (a source
// whose reads are safe from several threads at once) and fill the buffer.
// It says whether the step was read whole; the loop deals with a step that
// was not (reading it again piece by piece on its own thread, where the
// scan's record of unreadable ranges is). `ahead` false reads each step
// when it is taken instead, on the loop's thread.
#pragma once

#include "core/read_window.h"
#include "core/sector_access.h"

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class StepReader {
public:
    using ReadStep = std::function<bool(std::uint64_t step, std::uint8_t* buffer)>;
    using After = std::function<std::optional<std::uint64_t>(std::uint64_t step)>;

    // Most readers.
    static constexpr int kMaxReaders = 3;
    // The buffers, kept by a caller from one reader to the next (the loops
    // of one scan), so that a reader does not fault in fresh pages.
    struct Buffers {
        ReadWindowBytes data[kMaxReaders + 1];
        std::size_t bytes = 0;   // of each
    };

    // `first` nothing: there are no steps. `keep`, when given, lends its
    // buffers when they are large enough (else the reader makes its own),
    // and gets the reader's buffers back when it ends. `readers` (at most
    // kMaxReaders) threads read ahead when `ahead`.
    StepReader(std::optional<std::uint64_t> first, After after, std::size_t bufferBytes, ReadStep read, bool ahead,
               Buffers* keep = nullptr, int readers = 1);
    // Waits for the read under way (a stopped loop leaves early).
    ~StepReader();
    StepReader(const StepReader&) = delete;
    StepReader& operator=(const StepReader&) = delete;

    struct Step {
        std::uint64_t step = 0;
        std::uint8_t* buffer = nullptr;   // bufferBytes bytes; null past the last step
        bool whole = false;               // what the read routine returned
    };
    // The first step, then the one after the step taken last.
    Step next();
    // `step`, at or after the one next() would give; the buffer of the step
    // taken before goes back to the reader. What was read ahead before this
    // step is not used.
    Step take(std::uint64_t step);

    // How many threads read ahead for a loop over `drive`, or over the image
    // file `imagePath` an engine reads itself with positioned reads (which
    // run side by side): one where a second stream of reads would make a disk
    // seek, and kMaxReaders on an image file or a disk that does not seek (on
    // the RAID volume, where no member disk seeks).
    static int ReadersFor(DriveId drive, const QString& imagePath = {});

    // Where the step of a loop over sectors lies: `sectors` sectors from
    // `sector`, at most the buffer's size.
    struct Place {
        std::uint64_t sector = 0;
        std::uint32_t sectors = 0;
    };

    // What a loop's readers note of the step in each buffer (a look's marks),
    // kept beside the buffer: made when a reader first reads into it, written
    // by the reader that reads into the buffer and read by the loop once it
    // took the step. Safe on several threads at once.
    template <typename Notes>
    class BufferNotes {
    public:
        Notes& of(const std::uint8_t* buffer)
        {
            const std::lock_guard lock(m_mutex);
            for (auto& [at, notes] : m_notes)
                if (at == buffer)
                    return *notes;
            m_notes.emplace_back(buffer, std::make_unique<Notes>());
            return *m_notes.back().second;
        }

    private:
        std::mutex m_mutex;
        std::vector<std::pair<const std::uint8_t*, std::unique_ptr<Notes>>> m_notes;   // guarded by m_mutex
    };

private:
    enum class State { Free, Reading, Ready, Taken };
    struct Slot {
        ReadWindowBytes buffer;
        std::uint64_t step = 0;
        std::uint64_t order = 0;   // of its read among the reads begun
        bool whole = false;
        bool stale = false;   // read for a step the loop jumped over
        State state = State::Free;
    };

    void readAll();
    std::uint8_t* bufferOf(Slot& slot);

    const After m_after;
    const ReadStep m_read;
    const bool m_ahead;
    Buffers* const m_keep;
    std::size_t m_bufferBytes = 0;
    std::optional<std::uint64_t> m_nextTaken;   // what next() gives (the loop's thread only)

    // Guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Slot m_slots[kMaxReaders + 1];
    int m_slotCount = 2;
    std::uint64_t m_reads = 0;               // reads begun
    std::optional<std::uint64_t> m_toRead;   // the step the readers read next
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
