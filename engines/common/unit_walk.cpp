/*
 * Copies the units of a run list, in run order, through caller-supplied hooks until the byte count
 * is used up. Walk cuts each run into groups and reads each group through tryWhole; a failed group
 * falls back to single units, and a failed unit to single sectors. One buffer serves the groups,
 * units and sectors, and one remaining count decides both where the output is cut and which bad
 * sectors count. Stream runs the same walk with fixed hooks and turns its Result into a
 * FileDataStatus.
 */
#include "engines/common/unit_walk.h"

#include "core/limits.h"
#include "core/unreadable_ranges.h"

#include <algorithm>
#include <cstring>

namespace unit_walk {

namespace {
constexpr std::size_t kSector = 512;

// A whole read that is tried again in parts when it fails: its failure goes
// to no record, only the parts that fail on their own do.
bool tryWhole(const Hooks& hooks, std::uint64_t sector, std::uint32_t count, void* buffer)
{
    // Lasts only for this call, so the smaller reads that follow a failure meet the caller's
    // record again.
    const UnreadableRangeScope quiet(nullptr);
    return hooks.read(sector, count, buffer);
}
}

// The read and write hooks must be set, since they are called untested; unreadable, pace and stop
// may be empty.
Result Walk(const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, std::uint64_t byteCount,
            const Hooks& hooks)
{
    Result result;
    std::uint64_t remaining = byteCount;
    if (remaining == 0)
        return result;
    const std::size_t unitBytes = static_cast<std::size_t>(sectorsPerUnit) * kSector;
    // Also keeps the divisions by unitBytes below from dividing by zero.
    if (unitBytes == 0 || unitBytes > limits::kMaxTransferBytes) {
        result.shortOfCount = true;
        return result;
    }
    // Units read and written together; a group never exceeds the transfer
    // cap, nor (so that a small file holds no large buffer) the file.
    const std::uint64_t groupUnits = std::max<std::uint64_t>(
        1, std::min<std::uint64_t>(std::min<std::uint64_t>(hooks.runBytes, limits::kMaxTransferBytes) / unitBytes,
                                   (byteCount + unitBytes - 1) / unitBytes));
    // Holds at least one unit, even with runBytes 0. With runBytes 8,192, units of 2,048 bytes and
    // a file of 11 units it holds four.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(groupUnits) * unitBytes);
    std::uint64_t unitIndex = 0;
    // One unit at buffer's start: read (with the sector retry) and written.
    // False when a hook ended the walk.
    auto oneUnit = [&](const UnitRun& run, std::uint64_t sector) {
        if (run.sparse) {
            std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(unitBytes), 0);
        } else if (!tryWhole(hooks, sector, sectorsPerUnit, buffer.data())) {
            // Sectors past the byte count are read but not counted.
            const std::uint64_t inFile = (std::min<std::uint64_t>(remaining, unitBytes) + kSector - 1) / kSector;
            std::uint64_t bad = 0;
            std::uint64_t firstBad = 0;
            for (std::uint32_t i = 0; i < sectorsPerUnit; ++i) {
                if (hooks.pace && i % 20 == 0 && i > 0)
                    hooks.pace();
                std::uint8_t* place = buffer.data() + static_cast<std::size_t>(i) * kSector;
                if (!hooks.read(sector + i, 1, place)) {
                    // A failed read leaves zeros, whatever the reader did.
                    std::memset(place, 0, kSector);
                    // With 1,024 bytes remaining, a unit of four sectors has inFile 2: a failure
                    // at i = 2 is zeroed but neither counted nor reported.
                    if (i < inFile && bad++ == 0)
                        firstBad = sector + i;
                }
            }
            if (bad) {
                result.unreadableSectors += bad;
                if (hooks.unreadable && !hooks.unreadable(firstBad))
                    return false;
            }
        }
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, unitBytes));
        // The totals move only after the sink has accepted the piece, so a refused one is not in
        // written.
        if (!hooks.write(buffer.data(), piece))
            return false;
        result.written += piece;
        remaining -= piece;
        return true;
    };
    for (const UnitRun& run : runs) {
        // The body advances u by a unit or a group; unitIndex goes up once a pass, also on
        // continue, and runs on across runs.
        for (std::uint64_t u = 0; u < run.units && remaining > 0; ++unitIndex) {
            if (hooks.stop && hooks.stop()) {
                result.ended = true;
                return result;
            }
            if (hooks.pace && unitIndex % 5 == 0)
                hooks.pace();
            const std::uint64_t sector = run.firstSector + u * sectorsPerUnit;
            const std::uint64_t inFile = (remaining + unitBytes - 1) / unitBytes;
            // A group never crosses the end of its run or goes past the last unit the file needs:
            // with groupUnits 4, a run of six units is taken as 4 and 2.
            const std::uint64_t group = std::min({groupUnits, run.units - u, inFile});
            // A group of one goes straight to oneUnit, which makes its own whole read; reading it
            // here first would repeat a failed read.
            if (group > 1) {
                const auto sectors = static_cast<std::uint32_t>(group * sectorsPerUnit);
                if (run.sparse)
                    std::fill(buffer.begin(), buffer.end(), 0);
                if (run.sparse || tryWhole(hooks, sector, sectors, buffer.data())) {
                    // With 2,148 bytes remaining and units of 2,048, a group of two is read but
                    // only 2,148 bytes are written.
                    const std::size_t piece =
                        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, group * unitBytes));
                    if (!hooks.write(buffer.data(), piece)) {
                        result.ended = true;
                        return result;
                    }
                    result.written += piece;
                    remaining -= piece;
                    u += group;
                    continue;
                }
                // Read again unit by unit, each with its own retry.
                for (std::uint64_t g = 0; g < group && remaining > 0; ++g)
                    if (!oneUnit(run, sector + g * sectorsPerUnit)) {
                        result.ended = true;
                        return result;
                    }
                u += group;
                continue;
            }
            if (!oneUnit(run, sector)) {
                result.ended = true;
                return result;
            }
            ++u;
        }
        if (remaining == 0)
            break;
    }
    // A walk ended by a hook has returned before this, so ended and shortOfCount are never both
    // set.
    result.shortOfCount = remaining > 0;
    return result;
}

FileDataStatus Stream(const std::vector<UnitRun>& runs, std::uint32_t sectorsPerUnit, std::uint64_t byteCount,
                      const std::function<bool(std::uint64_t sector, std::uint32_t count, void* buffer)>& read,
                      const ScanEngine::DataWriter& write, const std::function<bool()>& stop)
{
    FileDataStatus status;
    status.found = true;
    Hooks hooks;
    hooks.read = read;
    hooks.write = write;
    // Returns true so that bad sectors do not end the stream. It runs once a unit: two bad sectors
    // in one unit and one in another give 2 failed reads but 1,536 failed bytes.
    hooks.unreadable = [&status](std::uint64_t) {
        ++status.failedReads;
        return true;
    };
    hooks.stop = stop;
    hooks.runBytes = kStreamRunBytes;
    const Result walked = Walk(runs, sectorsPerUnit, byteCount, hooks);
    status.bytes = walked.written;
    // Counts whole sectors, also when the byte count cuts the last one.
    status.failedBytes = walked.unreadableSectors * kSector;
    status.missingRuns = walked.shortOfCount;
    status.aborted = walked.ended;
    return status;
}

} // namespace unit_walk
