// FatBlockReader: the blocks of a FAT scan loop (the folder-start search,
// the cluster loop) read ahead of the loop by carving::StepReader, so that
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
// A loop that does not read ahead (a small volume's cluster-by-cluster
// loop) reads on its own thread, each block as it takes it.
//
// The loop may have each block read whole looked at on the thread that read
// it, while its bytes are still in that core's cache (a byte of flags per
// cluster, which tells the loop which clusters it need not look at itself).
#pragma once

#include "carving/step_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class CDosPartition;

class FatBlockReader {
public:
    // Where block k lies: `sectors` sectors from `sector` (in the engine's
    // ReadSectors numbering), at most the buffer's size.
    using Place = StepReader::Place;
    using PlaceOf = std::function<Place(std::uint64_t block)>;

    // What a reader thread noted of a block it read whole (the block's
    // look): a byte of flags per unit, the first unit starting
    // firstSector() sectors into the block, and sectors of the block the
    // look picked out.
    class Notes {
    public:
        std::uint32_t firstSector() const { return m_firstSector; }
        std::span<const std::uint8_t> flags() const { return m_flags; }
        std::span<const std::uint32_t> marks() const { return m_marks; }
        // For the look: `count` flags from `firstSector`, to fill.
        std::span<std::uint8_t> setFlags(std::uint32_t firstSector, std::uint32_t count);
        void mark(std::uint32_t sector) { m_marks.push_back(sector); }
        void clear();

    private:
        std::uint32_t m_firstSector = 0;
        std::vector<std::uint8_t> m_flags;
        std::vector<std::uint32_t> m_marks;
    };
    // Runs on the reader threads, several at once, on each block they read
    // whole: `data` holds `at.sectors` sectors. It starts with empty notes.
    using Look = std::function<void(const std::uint8_t* data, const Place& at, Notes& notes)>;

    using Buffers = StepReader::Buffers;

    // `first` nothing: there are no blocks. `after(k)` names the block read
    // after block k (nothing: none until the loop asks for one). `keep`
    // lends its buffers when they are large enough and gets the reader's
    // back when it ends. `ahead` false reads on the loop's thread even where
    // the source allows more.
    FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                   std::size_t bufferBytes, PlaceOf place, bool ahead, Buffers* keep, Look look = {});

    struct Block {
        std::uint8_t* data = nullptr;
        bool whole = false;            // every sector read; else bad() names the zeros
        const Notes* notes = nullptr;  // when a look ran on it (a reader read it whole)
    };
    // Block `block`, at or after the one after the block taken last; the
    // buffer of the block taken before goes back to the readers, so the
    // loop ends any hold on it first.
    Block take(std::uint64_t block);
    // The sectors of the block taken last that could not be read (zeros),
    // as ReadSectorsEach gives them: empty when it was read whole.
    const std::vector<bool>& bad() const { return m_bad; }
    // Sets the look of the blocks the readers start to read from now on
    // (those begun before keep the look they began with).
    void setLook(Look look);

    // How many threads read ahead for `engine`'s source
    // (SourceWindowReader::ReadersFor).
    static int ReadersFor(CDosPartition& engine);

private:
    // Sectors per read of a block read again (256 KiB).
    static constexpr std::uint32_t kPieceSectors = 512;
    // The notes of the block in a buffer of the reader.
    struct Noted {
        bool made = false;   // the look ran on the block in the buffer
        Notes notes;
    };

    bool readAhead(std::uint64_t block, std::uint8_t* into);
    bool readOnLoop(std::uint64_t block, std::uint8_t* into);
    bool readAgain(std::uint64_t block, std::uint8_t* into);

    CDosPartition& m_engine;
    const PlaceOf m_place;
    const int m_readers;
    const std::uint64_t m_sourceEnd;
    std::vector<bool> m_bad;
    std::mutex m_mutex;
    std::shared_ptr<const Look> m_look;   // guarded by m_mutex
    StepReader::BufferNotes<Noted> m_noted;
    StepReader m_reader;                  // last: its threads use the members above
};
