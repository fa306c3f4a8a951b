/*
 * Serves a loop's blocks through a StepReader whose read callback takes one of two paths:
 * readAhead() on the reader threads, or readOnLoop() when m_readers is 0. A reader that got a
 * block whole runs the look on it and leaves the notes with the buffer, where take() finds them. A
 * block that failed ahead is read a second time inside take(), so m_bad is written on the loop's
 * thread alone and needs no lock.
 */
#include "engines/fat/fat_block_reader.h"

#include "core/sector_access.h"
#include "core/unreadable_ranges.h"
#include "engines/common/source_window_reader.h"
#include "engines/fat/dos_partition.h"

#include <algorithm>

std::span<std::uint8_t> FatBlockReader::Notes::setFlags(std::uint32_t firstSector, std::uint32_t count)
{
    m_firstSector = firstSector;
    m_flags.resize(count);
    return m_flags;
}

void FatBlockReader::Notes::clear()
{
    m_firstSector = 0;
    m_flags.clear();
    m_marks.clear();
}

int FatBlockReader::ReadersFor(CDosPartition& engine)
{
    return SourceWindowReader::ReadersFor(engine);
}

FatBlockReader::FatBlockReader(CDosPartition& engine, std::optional<std::uint64_t> first, StepReader::After after,
                               std::size_t bufferBytes, PlaceOf place, bool ahead, Buffers* keep, Look look)
    : m_engine(engine),
      m_place(std::move(place)),
      m_readers(ahead ? ReadersFor(engine) : 0),
      m_sourceEnd(engine.SourceEndSector()),
      m_look(look ? std::make_shared<const Look>(std::move(look)) : nullptr),
      m_reader(
          first, std::move(after), bufferBytes,
          [this](std::uint64_t block, std::uint8_t* into) {
              return m_readers != 0 ? readAhead(block, into) : readOnLoop(block, into);
          },
          m_readers != 0, keep, m_readers)
{
}

void FatBlockReader::setLook(Look look)
{
    // The lock covers only the change of pointer. A reader that copied the old pointer keeps that
    // look alive until its block is done.
    const std::lock_guard lock(m_mutex);
    m_look = look ? std::make_shared<const Look>(std::move(look)) : nullptr;
}

bool FatBlockReader::readAhead(std::uint64_t block, std::uint8_t* into)
{
    std::shared_ptr<const Look> look;
    {
        const std::lock_guard lock(m_mutex);
        look = m_look;
    }
    // No notes unless the look runs on the block's bytes.
    Noted& noted = m_noted.of(into);
    noted.made = false;
    // The test below subtracts only once at.sector is known to lie under the end, so it cannot
    // wrap. With an end of 1000, 8 sectors from 992 are read here and 8 from 996 are not.
    const Place at = m_place(block);
    // Sectors past the end of the source are left to the loop's read,
    // which zero-fills them without asking the device.
    if (at.sector >= m_sourceEnd || m_sourceEnd - at.sector < at.sectors)
        return false;
    {
        const UnreadableRangeScope quiet(nullptr);
        if (!m_engine.ReadSectors(at.sector, static_cast<int>(at.sectors), into))
            return false;
    }
    if (look) {
        noted.notes.clear();
        (*look)(into, at, noted.notes);
        noted.made = true;
    }
    return true;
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
    // A block of 1200 sectors goes in pieces of 512, 512 and 176.
    for (std::uint32_t done = 0; done < at.sectors; done += kPieceSectors) {
        const std::uint32_t n = std::min(kPieceSectors, at.sectors - done);
        if (m_engine.ReadSectorsEach(at.sector + done, n, into + static_cast<std::size_t>(done) * fat::kSector, bad))
            continue;
        whole = false;
        // `bad` counts from the start of the piece and m_bad from the start of the block: sector 3
        // of the second piece is entry 515.
        for (std::uint32_t s = 0; s < n; ++s)
            m_bad[done + s] = bad[s];
    }
    // Callers take an empty list to mean that nothing is missing.
    if (whole)
        m_bad.clear();
    return whole;
}

FatBlockReader::Block FatBlockReader::take(std::uint64_t block)
{
    const StepReader::Step step = m_reader.take(block);
    // The read ran inside m_reader.take() and left m_bad describing this very block, so it must
    // not be cleared on this path.
    if (m_readers == 0)
        return {step.buffer, step.whole, nullptr};
    m_bad.clear();
    if (step.whole) {
        const Noted& noted = m_noted.of(step.buffer);
        return {step.buffer, true, noted.made ? &noted.notes : nullptr};
    }
    return {step.buffer, readAgain(block, step.buffer), nullptr};
}
