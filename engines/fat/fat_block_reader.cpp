#include "engines/fat/fat_block_reader.h"

#include "core/unreadable_ranges.h"
#include "engines/fat/dos_partition.h"

#include <algorithm>

FatBlockReader::FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                               std::size_t bufferBytes, PlaceOf place, bool ahead, StepReader::Buffers* keep)
    : m_engine(engine),
      m_place(std::move(place)),
      m_ahead(ahead && StepReader::ReadsAheadOn(engine.DriveNumber)),
      m_sourceEnd(engine.SourceEndSector()),
      m_reader(
          first, std::move(after), bufferBytes,
          [this](std::uint64_t block, std::uint8_t* into) {
              if (!m_ahead)
                  return readOnLoop(block, into);
              // Sectors past the end of the source are left to the loop's
              // read, which zero-fills them without asking the device.
              const Place at = m_place(block);
              if (at.sector >= m_sourceEnd || m_sourceEnd - at.sector < at.sectors)
                  return false;
              const UnreadableRangeScope quiet(nullptr);
              return m_engine.ReadSectors(at.sector, static_cast<int>(at.sectors), into);
          },
          m_ahead, keep)
{
}

bool FatBlockReader::readOnLoop(std::uint64_t block, std::uint8_t* into)
{
    const Place at = m_place(block);
    return m_engine.ReadSectorsEach(at.sector, at.sectors, into, m_bad);
}

bool FatBlockReader::readAgain(std::uint64_t block, std::uint8_t* into)
{
    // The whole block failed once already: it is read again in pieces, and
    // only a piece that fails sector by sector.
    const Place at = m_place(block);
    m_bad.assign(at.sectors, false);
    bool whole = true;
    std::vector<bool> bad;
    for (std::uint32_t done = 0; done < at.sectors; done += kPieceSectors) {
        const std::uint32_t n = std::min(kPieceSectors, at.sectors - done);
        if (m_engine.ReadSectorsEach(at.sector + done, n, into + static_cast<std::size_t>(done) * fat::kSector, bad))
            continue;
        whole = false;
        for (std::uint32_t s = 0; s < n; ++s)
            m_bad[done + s] = bad[s];
    }
    if (whole)
        m_bad.clear();
    return whole;
}

FatBlockReader::Block FatBlockReader::take(std::uint64_t block)
{
    const StepReader::Step step = m_reader.take(block);
    if (!m_ahead)
        return {step.buffer, step.whole};
    m_bad.clear();
    if (step.whole)
        return {step.buffer, true};
    return {step.buffer, readAgain(block, step.buffer)};
}
