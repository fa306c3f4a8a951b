// FatBlockReader: the blocks of a FAT scan loop (the folder-start search,
// the cluster loop) read one ahead of the loop, on a thread of its own, so
// that the copy of the next block out of the source overlaps the loop's work
// on this one (carving/step_reader.h).
//
// The read ahead is whole or failed and goes to no record of unreadable
// sectors. A block that was not read whole is read again, when the loop takes
// it, on the loop's own thread, where the scan's record is: in pieces of
// 256 KiB, a piece that fails sector by sector (ReadSectorsEach), so that
// each sector that fails is asked for alone once and recorded once. A source
// that cannot be read from two threads (StepReader::ReadsAheadOn) is read on
// the loop's thread alone, each block as the loop takes it, as before.
#pragma once

#include "carving/step_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

    // `first` nothing: there are no blocks. `after` and `keep` as
    // StepReader's. `ahead` false reads on the loop's thread even where the
    // source allows two.
    FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                   std::size_t bufferBytes, PlaceOf place, bool ahead, StepReader::Buffers* keep);

    struct Block {
        std::uint8_t* data = nullptr;
        bool whole = false;   // every sector read; else bad() names the zeros
    };
    // Block `block`, at or after the one after the block taken last; the
    // buffer of the block taken before goes back to the reader, so the loop
    // ends any hold on it first.
    Block take(std::uint64_t block);
    // The sectors of the block taken last that could not be read (zeros),
    // as ReadSectorsEach gives them: empty when it was read whole.
    const std::vector<bool>& bad() const { return m_bad; }

private:
    // Sectors per read of a block read again (256 KiB).
    static constexpr std::uint32_t kPieceSectors = 512;

    bool readOnLoop(std::uint64_t block, std::uint8_t* into);
    bool readAgain(std::uint64_t block, std::uint8_t* into);

    CDosPartition& m_engine;
    const PlaceOf m_place;
    const bool m_ahead;
    const std::uint64_t m_sourceEnd;
    std::vector<bool> m_bad;
    StepReader m_reader;   // last: its thread uses the members above
};
