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
#include "engines/common/found_entry.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class NTFileSys;
class ScanEngine;

namespace preview {

struct ReaderHooks {
    // Keeps the caller's thread responsive during long reads (see
    // unit_walk::Hooks::pace); empty on the worker.
    std::function<void()> pace;
    // True when the user asked the running operation to stop (the exFAT
    // reader ends before its next unit).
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

// A file of a FAT12/16/32 volume (or of a volume without a recognised file
// system), read through the FAT engine: along the FAT chain for a live file
// on a volume whose FAT is usable, else as consecutive clusters from the
// first one; an NTFS record found by the FAT deep scan through the engine's
// NTFS reader. At most `byteCount` bytes.
Extraction ExtractFat(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                      std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A file of an exFAT volume, read through the exFAT engine: a fragmented
// live file along the chain, one in a single run (or deleted, or with no
// usable FAT) as consecutive clusters, an entry with a base sector in units
// of its own size from that sector, an NTFS record through the NTFS reader.
// A byte count of 0 gives an empty file.
Extraction ExtractExFat(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                        std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A file of an ext2/3/4 volume, read through the ext engine one block at a
// time: a live file along its extents or block map (holes and unwritten
// extents as zeros), a deleted or carved one by the guessed block map from
// its first block, an entry with a base sector in 8 MiB units from that
// sector (a smaller one in one read of the sectors it needs), inline data
// from the inode, an NTFS record through the engine's NTFS reader. A byte
// count of 0 gives an empty file.
Extraction ExtractExt(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                      std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A file of an NTFS volume, streamed by the NTFS engine exactly as saving
// reads it, cut at `byteCount`: a carved entry along the free clusters
// from its first one (clusters in use are stepped over), a FAT file met
// inside the volume from its base sector, a listed entry along its runs
// (resident data bounded by its record, holes as zeros, compressed units
// decoded whole). The engine gets a copy of the entry, so the flag bits
// its run-list reader sets never reach the stored entry. A byte count of
// 0 gives an empty file.
Extraction ExtractNtfs(NTFileSys& engine, const EntryCopy& entry, std::uint64_t byteCount,
                       std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A file of a CD or DVD, read through the CD/DVD scanner in the form of its
// recovered copy (ScanEngine::StreamRecoveredFile): a data file's bytes, an
// audio track as a WAV file whose header names the whole track followed by at
// most `byteCount` bytes of its frames. The preview file takes the name of
// the recovered copy ("Track 1.wav"). Sectors that stay unreadable are zeros
// and counted; a stop ends the copy between reads.
Extraction ExtractOptical(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                          std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});

// A file of an HFS+, HFSX or classic HFS volume, read through the HFS
// engine: at most `byteCount` bytes of its data fork, then, when the data
// fork was copied whole, its resource fork in the same file; a carved file
// from its first sector. Blocks that stay unreadable are zeros and counted;
// a stop ends the copy between reads. A name holding ".DS_Store" (the
// Finder's folder settings) gives no file at all.
Extraction ExtractHfs(ScanEngine& engine, const EntryCopy& entry, std::uint64_t byteCount,
                      std::atomic<std::uint32_t>& counter, const ReaderHooks& hooks = {});
// The Finder's folder settings: never previewed or saved (case-sensitive).
bool IsFinderSettingsName(const QString& name);

// A carved NTFS copy of at least this size calls the pacing hook before
// every twenty of these.
constexpr std::uint64_t kNtfsCarvedChunkBytes = 8u * 1024 * 1024;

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
