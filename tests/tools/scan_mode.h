// scanprobe's scan mode: one image as a volume, one engine scan, one line per
// found entry, optional extraction through the engine.
#pragma once

#include <functional>

#include <QStringList>
#include <cstdint>
#include <cstdio>

struct VolumeRecord;
class UnreadableRanges;

class ScanEngine;

namespace scanprobe {

// A volume that the sector entry point already reads (the virtual RAID volume
// of --raid): scanned in place of an image file presented as a volume.
struct PreparedVolume {
    std::uint8_t kind = 0;            // drive-list node kind
    std::uint64_t startSector = 0;    // where the volume starts in what the entry point reads
    std::uint64_t sectorCount = 0;
    // The found volume's record, when the scan is to see it whole (the
    // geometry and folder clusters a deep lost-volume search derived).
    const VolumeRecord* record = nullptr;
};

// The engine is the engine table's row whose probe accepts the image's first
// sector (or the row named by --engine). Prints the listing to `out`.
// Returns the exit code: 0 done, 1 the image or a found file could not be
// read (or written), 2 bad arguments. With `prepared` no IMAGE is named.
int scanMode(const QStringList& args, std::FILE* out = stdout, const PreparedVolume* prepared = nullptr);

// The argument of --fail-sectors: FIRST or FIRST+COUNT (COUNT not 0).
bool parseSectorRange(const QString& text, std::uint64_t* first, std::uint64_t* count);

// A line per unreadable range a scan met: "unreadable", its first sector,
// its sectors and its reason (io, beyond-end, truncated, not-open); then
// "unreadable-omitted" and the count of ranges not kept, when there were.
void printUnreadableRanges(const UnreadableRanges& ranges, std::FILE* out);

// Prints to stderr the progress figures `engine` shows as it shows them:
// its passes' own ("progress" lines, each with the maximum in force and the
// entries listed by then) and the phase figure the results window shows
// ("figure" lines). `entries` counts what was listed.
void printProgress(ScanEngine& engine, std::function<std::size_t()> entries);

} // namespace scanprobe
