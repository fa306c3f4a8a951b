// The preview readers: they copy a found file from the scanned source into
// a new temporary preview file (preview_files.h).
//
// Each reader is one function used by both callers: the results window on
// the GUI thread (which wraps it in its busy frame, results/
// preview_extraction.h) and the preview worker. The callers differ only in
// their hooks. A reader takes a copy of the entry (never a pointer into the
// store, which a scan may change or a release may free), reads through the
// engine or the source it is given, shares nothing with another reader
// (buffers, geometry and the file are its own; the name counter is atomic),
// and keeps nothing between calls.
//
// Data that stays unreadable is zeros in the file and counted in the
// result; it is never bytes of another unit.
#pragma once

#include "core/source_drive.h"
#include "found/found_entry.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class ScanEngine;

namespace preview {

struct ReaderHooks {
    // Keeps the caller's thread responsive during long reads (see
    // unit_walk::Hooks::pace); empty on the worker.
    std::function<void()> pace;
    // True when the user asked the running operation to stop (a reader
    // whose engine allows it ends before its next unit).
    std::function<bool()> stopRequested;
    // True when the copy is no longer wanted (a newer preview, or an action
    // that needs the engines): every reader ends before its next read.
    std::function<bool()> cancelled;
    // The folder for the file; the run's private folder when empty.
    QString folder;
};

struct Extraction {
    QString path;                        // set whenever a name was taken
    bool created = false;                // the file exists
    std::uint64_t written = 0;
    std::uint64_t unreadableSectors = 0; // written as zeros
    bool complete = false;               // every byte asked for was read and written
};

// The entry as the reader gets it.
struct EntryCopy {
    FoundEntryRecord record;
    QString name;   // the display name the file is named after
};

// A found file read through the engine that found it, in the form the
// engine names (ScanEngine::previewReading), at most `byteCount` bytes:
// - Units: where the engine places the data, unit by unit (a unit that
//   fails is read again sector by sector); resident data as it stands; an
//   NTFS record the engine met inside its volume, and data the engine only
//   streams, through its stream. The user's stop ends the copy before its
//   next unit where the engine says so.
// - Recovered: the recovered copy's form (ScanEngine::StreamRecoveredFile),
//   under the recovered copy's name ("Track 1.wav"), with at most
//   `byteCount` bytes of the file's data after the form's own bytes.
//   Sectors that stay unreadable are zeros and counted; a stop ends the
//   copy between reads.
// - Stream: the engine's own stream cut at the count, paced as the engine
//   paces it (exactly as saving reads).
// The engine gets a copy of the entry, so flag bits a reader sets never
// reach the stored entry. A byte count of 0 gives an empty file (a
// recovered copy's own bytes aside); a file the engine never previews
// (ScanEngine::PreviewsFile) gives no file at all.
Extraction ExtractFoundFile(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                            std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// Where a carved clip's first sector lies on the source drive (absolute):
// the entry's base sector when it carries one, else its first unit by the
// engine. Nothing when the engine cannot place it.
std::optional<std::uint64_t> CarvedStartSector(ScanEngine& engine, const FoundEntryRecord& record);

// Offset of the media atom's size in the header of a clip of camera `code`
// (1 to 8), and how many bytes must be read for it (4,096, or 5,120 for
// code 5); offset 0 for an unknown code.
struct CameraSizeField {
    std::uint32_t offset = 0;
    std::uint32_t readBytes = 4096;
};
CameraSizeField CameraClipSizeField(std::uint8_t cameraCode);

// A carved QuickTime clip of a camera on removable media, rebuilt from its
// header at `headerSector` (absolute) and its media atom found a distance
// before it; a plain copy of the entry's size when the atom is not found.
// Reads the source `source` resolves. The file keeps the clip's own suffix.
Extraction ExtractCameraClip(const EntryCopy& entry, std::uint64_t headerSector, const SourceDrive& source,
                             std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A run of consecutive absolute sectors of the source from the entry's
// start location, read a megabyte at a time; ends at the first megabyte
// that cannot be read.
Extraction ExtractSectorRun(const EntryCopy& entry, std::uint64_t byteCount, const SourceDrive& source,
                            std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

} // namespace preview
