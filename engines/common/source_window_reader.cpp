/*
 * Supplies StepReader with windows and hands them to the loop. StepReader calls readWhole for the
 * single quiet try; take passes on the buffer and, if that try failed, has readAgain fill it in
 * place. The look's marks are kept per buffer in m_marked and reach the loop through take.
 */
#include "engines/common/source_window_reader.h"

#include "engines/common/source_volume.h"

#include <algorithm>
#include <cstring>

SourceWindowReader::SourceWindowReader(SourceVolume& volume, DeviceHandle handle, std::optional<std::uint64_t> first,
                                       StepReader::After after, std::size_t bufferBytes, PlaceOf place, int readers,
                                       Look look)
    : m_volume(volume),
      m_handle(handle),
      m_place(std::move(place)),
      m_bufferBytes(bufferBytes),
      m_look(std::move(look)),
      m_reader(
          first, std::move(after), bufferBytes,
          [this](std::uint64_t k, std::uint8_t* into) { return readWhole(k, into); }, readers != 0, nullptr,
          readers)
{
}

int SourceWindowReader::ReadersFor(const SourceVolume& volume)
{
    return StepReader::ReadersFor(volume.DriveNumber, volume.ImageSource ? volume.SourceName : QString());
}

bool SourceWindowReader::readWhole(std::uint64_t k, std::uint8_t* into)
{
    const Place at = m_place(k);
    const std::size_t bytes = static_cast<std::size_t>(at.sectors) * 512;
    // The tail is cleared before the read, so it is zero for readAgain too. The window must fit
    // the buffer, or this unsigned difference wraps.
    std::memset(into + bytes, 0, m_bufferBytes - bytes);
    Marked* marked = m_look ? &m_marked.of(into) : nullptr;
    // Buffers are reused, so marks of an earlier window must be disowned before this read can
    // fail.
    if (marked)
        marked->made = false;
    if (!m_volume.TryReadSourceSectors(at.sector, into, at.sectors, m_handle))
        return false;
    if (marked) {
        marked->marks.clear();
        m_look(k, into, marked->marks);
        marked->made = true;
    }
    return true;
}

bool SourceWindowReader::readAgain(std::uint64_t k, std::uint8_t* into)
{
    const Place at = m_place(k);
    bool whole = true;
    for (std::uint32_t done = 0; done < at.sectors; done += kPieceSectors) {
        // A window of 1200 sectors goes in pieces of 512, 512 and 176; a bad piece does not stop
        // the later ones.
        const std::uint32_t n = std::min(kPieceSectors, at.sectors - done);
        if (m_volume.ReadSourceRetrying(at.sector + done, into + static_cast<std::size_t>(done) * 512, n, m_handle) != 0)
            whole = false;
    }
    return whole;
}

SourceWindowReader::Window SourceWindowReader::take(std::uint64_t k)
{
    const StepReader::Step step = m_reader.take(k);
    if (!step.whole)
        return {step.buffer, readAgain(k, step.buffer), nullptr};
    const Marked* marked = m_look ? &m_marked.of(step.buffer) : nullptr;
    // Null marks mean that no look ran and the loop must examine every unit; an empty list means
    // that the look found none.
    return {step.buffer, true, marked && marked->made ? &marked->marks : nullptr};
}
