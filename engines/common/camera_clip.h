// Camera clips: QuickTime-style clips that video cameras leave on memory
// cards as a short "ftyp" atom and a header atom at the clip's start and the
// media atom ("mdat", sometimes followed by a "skip" atom) a distance before
// it. The rebuild below is the one implementation behind the preview reader
// and the saving thread's clip writer; each gives it its own reads and sink.
#pragma once

#include "found/found_entry.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class ScanEngine;

namespace camera_clip {

// Offset of the media atom's size in the header of a clip of camera `code`
// (1 to 8), and how many bytes must be read for it (4,096, or 5,120 for
// code 5); offset 0 for an unknown code.
struct SizeField {
    std::uint32_t offset = 0;
    std::uint32_t readBytes = 4096;
};
SizeField SizeFieldOf(std::uint8_t cameraCode);

// Where a carved file's first sector lies on the source drive (absolute):
// the entry's base sector when it carries one (a file of an earlier volume),
// else its first unit by the engine. Nothing when the engine cannot place it.
std::optional<std::uint64_t> CarvedStartSector(ScanEngine& engine, const FoundEntryRecord& record);

// Puts right the first bytes of a picture embedded in a camera RAW file,
// which some cameras store altered, by the RAW file's suffix: an ".ERF"
// picture that begins with 0xEE begins with 0xFF, an ".MRW" one whose bytes
// 1 and 2 are 0xD8 0xFF begins with 0xFF 0xD8.
void RepairPictureStart(std::uint8_t* picture, std::size_t bytes, const QString& suffix);

struct Hooks {
    // Reads `bytes` (a multiple of 512) at an absolute sector into a buffer
    // the rebuild has cleared; true only when every byte was read.
    std::function<bool(std::uint64_t sector, std::uint8_t* buffer, std::uint32_t bytes)> read;
    // Called once the header was read, before anything is written; false
    // ends the rebuild (no output).
    std::function<bool()> open;
    // Takes the next piece of the clip; false ends the rebuild.
    std::function<bool(const std::uint8_t* data, std::size_t bytes)> write;
    // Before every read of a copy; lets the caller keep its thread
    // responsive.
    std::function<void()> pace;
    // After every write: bytes written so far and bytes the rebuild now
    // plans to write (0 when nothing is planned).
    std::function<void(std::uint64_t done, std::uint64_t planned)> progress;
};

enum class Outcome {
    HeaderUnreadable,   // nothing was opened
    NotOpened,          // the caller's open hook refused
    Rebuilt,            // header and media atom (and its "skip" atom)
    PlainCopy,          // no media atom: the entry's size from the header on
    ProbeFailed,        // a probe read failed: what was written is all
    AtomLost,           // the media atom was not found again after the header
    ReadFailed,         // a read of a copy failed: the output is short
    WriteEnded,         // the write hook ended the rebuild
};

struct Result {
    Outcome outcome = Outcome::HeaderUnreadable;
    std::uint64_t written = 0;
    bool complete() const { return outcome == Outcome::Rebuilt || outcome == Outcome::PlainCopy; }
};

// Rebuilds the clip of camera `cameraCode` whose header lies at the
// absolute sector `headerSector`; `size` is the carved size (the plain
// copy's length).
Result Rebuild(std::uint64_t headerSector, std::uint8_t cameraCode, std::uint64_t size, const Hooks& hooks);

} // namespace camera_clip
