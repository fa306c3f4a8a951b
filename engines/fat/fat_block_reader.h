// FatBlockReader: the blocks of a FAT scan loop (the folder-start search,
// the cluster loop) read ahead of the loop, on threads of their own, so that
// the copy of the next blocks out of the source overlaps the loop's work on
// this one.
//
// Where the source is an image file or a device that does not seek (not a
// spinning disk), several reader threads each read a whole block, the blocks
// after the loop's one; elsewhere one thread reads the block after it. A
// block is read with one request, whole or failed, and goes to no record of
// unreadable sectors. A block that was not read whole is read again, when the
// loop takes it, on the loop's own thread, where the scan's record is: in
// pieces of 256 KiB, a piece that fails sector by sector (ReadSectorsEach),
// so that each sector that fails is asked for alone once and recorded once.
// A source that cannot be read from two threads (StepReader::ReadsAheadOn)
// is read on the loop's thread alone, each block as the loop takes it.
//
// The loop may have each block read whole looked at on the thread that read
// it, while its bytes are still in that core's cache (a byte of flags per
// cluster, which tells the loop which clusters it need not look at itself).
#pragma once

#include "carving/step_reader.h"
#include "core/read_window.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CDosPartition;

class FatBlockReader {
public:
    // Where block k lies: `sectors` sectors from `sector` (in the engine's
    // ReadSectors numbering), at most the buffer's size.
    struct Place {
        std::uint64_t sector = 0;
        std::uint32_t sectors = 0;
    };
    using PlaceOf = std::function<Place(std::uint64_t block)>;

    // What a reader thread noted of a block it read whole, while its bytes
    // were still in that core's cache (the block's look).
    struct Notes {
        // A byte of flags per unit, the first unit starting `firstSector`
        // sectors into the block.
        std::uint32_t firstSector = 0;
        std::vector<std::uint8_t> flags;
        // Sectors of the block the look picked out.
        std::vector<std::uint32_t> marks;
    };
    // Runs on the reader threads, several at once, on each block they read
    // whole: `data` holds `at.sectors` sectors. It starts empty `notes`.
    using Look = std::function<void(const std::uint8_t* data, const Place& at, Notes& notes)>;

    // Most blocks in memory at once: the loop's one and those read ahead.
    static constexpr int kSlots = 4;
    // The buffers, kept by the caller from one reader to the next (the loops
    // of one scan), so that a reader does not fault in fresh pages.
    struct Buffers {
        ReadWindowBytes data[kSlots];
        std::size_t bytes = 0;   // of each
    };

    // `first` nothing: there are no blocks. `after(k)` names the block read
    // after block k (nothing: none until the loop asks for one). `keep`
    // lends its buffers when they are large enough and gets the reader's
    // back when it ends. `ahead` false reads on the loop's thread even where
    // the source allows more.
    FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                   std::size_t bufferBytes, PlaceOf place, bool ahead, Buffers* keep, Look look = {});
    // Waits for the reads under way (a stopped loop leaves early).
    ~FatBlockReader();
    FatBlockReader(const FatBlockReader&) = delete;
    FatBlockReader& operator=(const FatBlockReader&) = delete;

    struct Block {
        std::uint8_t* data = nullptr;
        bool whole = false;                    // every sector read; else bad() names the zeros
        const Notes* notes = nullptr;          // when the look ran on it (a reader read it whole)
    };
    // Block `block`, at or after the one after the block taken last; the
    // buffer of the block taken before goes back to the readers, so the
    // loop ends any hold on it first.
    Block take(std::uint64_t block);
    // The sectors of the block taken last that could not be read (zeros),
    // as ReadSectorsEach gives them: empty when it was read whole.
    const std::vector<bool>& bad() const { return m_bad; }
    // Sets the look of the blocks the readers start to read from now on
    // (those read before are taken without notes).
    void setLook(Look look);

    // How many threads read ahead for `engine`'s source: none where it
    // cannot be read from two threads, one where a second stream of reads
    // would make a disk seek or where the reads take turns anyway.
    static int ReadersFor(CDosPartition& engine);

private:
    // Sectors per read of a block read again (256 KiB).
    static constexpr std::uint32_t kPieceSectors = 512;

    enum class State { Free, Reading, Ready, Taken };
    struct Slot {
        ReadWindowBytes buffer;
        std::shared_ptr<const Look> look;   // the look in force when its read began
        Notes notes;
        std::uint64_t block = 0;
        bool whole = false;
        bool noted = false;
        bool stale = false;   // read for a block the loop passed over
        State state = State::Free;
    };

    void readAll();
    bool readAhead(Slot& slot);
    bool readOnLoop(std::uint64_t block, std::uint8_t* into);
    bool readAgain(std::uint64_t block, std::uint8_t* into);
    std::uint8_t* bufferOf(Slot& slot);

    CDosPartition& m_engine;
    const StepReader::After m_after;
    const PlaceOf m_place;
    const std::uint64_t m_sourceEnd;
    Buffers* const m_keep;
    std::size_t m_bufferBytes = 0;
    std::vector<bool> m_bad;
    Slot* m_taken = nullptr;   // the loop's block (set on the loop's thread, under m_mutex)

    // Guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Slot m_slots[kSlots];
    int m_slotCount = kSlots;
    std::optional<std::uint64_t> m_toRead;   // the block read next
    std::shared_ptr<const Look> m_look;
    bool m_quit = false;
    std::vector<std::thread> m_threads;   // last: they use the members above
};
