// SourceWindowReader: the windows of a deep-scan loop over a SourceVolume
// (blocks of several MiB, step after step of the volume) read ahead of the
// loop by StepReader (carving/step_reader.h), so that the copy of the next
// windows out of the source overlaps the loop's work on this one.
//
// How many threads read is StepReader's rule (ReadersFor): several on an
// image file or a device that does not seek, each reading a whole window of
// its own (an image the engine opened itself is read with positioned reads,
// which run side by side, and the RAID volume when no member disk seeks);
// one on a spinning disk.
//
// A window is first read with one request, whole or failed, that goes to no
// record of unreadable sectors. A window that was not read whole is read
// again when the loop takes it, on the loop's thread, where the scan's
// record is: in pieces of 256 KiB, a piece that fails sector by sector, so
// that each sector that fails is asked for alone once and recorded once.
#pragma once

#include "carving/step_reader.h"
#include "core/sector_access.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class SourceVolume;

class SourceWindowReader {
public:
    // Where window k lies: `sectors` sectors of the source from absolute
    // sector `sector`, at most the buffer's size.
    using Place = StepReader::Place;
    using PlaceOf = std::function<Place(std::uint64_t window)>;
    // Runs on the reader threads, several at once, on each window they read
    // whole: `data` holds the window's sectors, then zeros to the buffer's
    // end. It appends to `marks`, in ascending order, the units the loop must
    // look at (every other unit is one the loop would do nothing with).
    using Look = std::function<void(std::uint64_t window, const std::uint8_t* data, std::vector<std::uint32_t>& marks)>;

    // `first` nothing: there are no windows. `after(k)` names the window
    // read after window k. Reads go through `handle` when given. `readers`
    // as ReadersFor gives them.
    SourceWindowReader(SourceVolume& volume, DeviceHandle handle, std::optional<std::uint64_t> first,
                       StepReader::After after, std::size_t bufferBytes, PlaceOf place, int readers,
                       Look look = {});

    struct Window {
        std::uint8_t* data = nullptr;   // the window's sectors, then zeros to the buffer's end
        bool whole = false;             // every sector read; else the ones that failed are zeros, on the record
        const std::vector<std::uint32_t>* marks = nullptr;   // the look's, when it ran (the window was read whole)
    };
    // Window `k`, at or after the one after the window taken last. The
    // buffer of the window taken before goes back to the readers, so the
    // loop ends any hold on it first.
    Window take(std::uint64_t k);

    // How many threads read ahead for a loop over `volume`'s source, the
    // drive or the image file the engine opened itself: every engine's deep
    // loops take this rule.
    static int ReadersFor(const SourceVolume& volume);

private:
    // Sectors per read of a window read again (256 KiB).
    static constexpr std::uint32_t kPieceSectors = 512;

    // The marks of the window in a buffer.
    struct Marked {
        bool made = false;   // the look ran on the window in the buffer
        std::vector<std::uint32_t> marks;
    };

    bool readWhole(std::uint64_t k, std::uint8_t* into);
    bool readAgain(std::uint64_t k, std::uint8_t* into);

    SourceVolume& m_volume;
    const DeviceHandle m_handle;
    const PlaceOf m_place;
    const std::size_t m_bufferBytes;
    const Look m_look;
    StepReader::BufferNotes<Marked> m_marked;
    StepReader m_reader;   // last: its threads use the members above
};
