// The unit walk every reader of found files shares: the saving thread's
// savers and the preview readers (on the GUI thread and on the preview
// worker) copy a file's units through it, each with its own sink.
//
// A unit (a cluster, or a unit of a file's own size) is read in one call;
// with Hooks::runBytes set, consecutive units of a run are read together in
// one call of up to that many bytes and written as one piece. When a call fails the unit is read again one 512-byte sector at a
// time; a sector that still fails is zeros in the output, never bytes of an
// earlier unit, and is counted. The last unit is cut to the byte count.
// Only the sectors that fail on their own go to the thread's record of
// unreadable ranges, not the whole reads that were tried again.
//
// Stream is the same walk for an engine's StreamFoundFile, so that a bad
// sector costs the streamed file (the test tools' extraction, carved and
// streamed saving) that sector and not the whole run it was read with.
#pragma once

#include "engines/common/scan_engine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace unit_walk {

struct Hooks {
    // Reads `count` sectors from `sector` (numbered as the runs number them);
    // true only when every byte was read.
    std::function<bool(std::uint64_t sector, std::uint32_t count, void* buffer)> read;
    // Takes the next piece of the file; false ends the walk.
    std::function<bool(const std::uint8_t* data, std::size_t bytes)> write;
    // Called with the first sector (numbered as the runs number them) of a
    // unit that kept unreadable sectors after its retry; false ends the walk
    // before the unit is written.
    std::function<bool(std::uint64_t firstBadSector)> unreadable;
    // Lets the caller keep its thread responsive: called before every fifth
    // unit (the first included) and before every twentieth sector of a retry.
    std::function<void()> pace;
    // True when the walk is to end before the next unit.
    std::function<bool()> stop;
    // Bytes of consecutive units read in one call and written in one piece
    // (0: one unit at a time). A group whose read fails is read again unit
    // by unit, each as above; stop and pace then count groups as units.
    std::size_t runBytes = 0;
};

struct Result {
    std::uint64_t written = 0;
    std::uint64_t unreadableSectors = 0;   // written as zeros
    bool ended = false;                    // a hook ended the walk
    bool shortOfCount = false;             // the runs ended before the byte count
};

// Copies `byteCount` bytes of the runs (units of `sectorsPerUnit` sectors;
// sparse runs give zeros).
Result Walk(const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, std::uint64_t byteCount,
            const Hooks& hooks);

// The bytes of a streamed file read in one call of large runs.
inline constexpr std::size_t kStreamRunBytes = 8u * 1024 * 1024;

// Walks the runs with `read` into `write` in reads of up to `runBytes`, as a
// FileDataStatus tells it: found, every unit that kept unreadable sectors a
// failed read, those sectors (zeros) the failed bytes, the runs ending
// before the count missing runs, a writer's refusal or `stop` an abort.
FileDataStatus Stream(const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, std::uint64_t byteCount,
                      const std::function<bool(std::uint64_t sector, std::uint32_t count, void* buffer)>& read,
                      const ScanEngine::DataWriter& write, const std::function<bool()>& stop = {});

} // namespace unit_walk
