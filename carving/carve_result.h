// What a carve routine reports about the file it accepted.
//
// The engine zeroes a CarveResult before every match; the matcher resets it
// again before each routine it calls, so a routine that rejected leaves
// nothing behind for the next one. A routine writes only these fields:
//   size        the carved file's length in bytes; 0 means "no file" even
//               when the routine returned true
//   date        a FILETIME (see carve_date.h), 0 when the file holds none
//   cameraCode  camera model code of the camera-movie routine, with bit
//               kCameraCodeSet of kindBits
//   region      where the preview of the file lies (offsets count from the
//               carved file's first byte); all zero: no region
// The matcher sets `cutAtVolumeEnd` itself: a file whose computed end lies
// past the end of its volume is cut there, and only its first part is
// recovered. It also sets `startSector`, the absolute first sector of the
// accepted file (kUnknownStart until a file is accepted).
#pragma once

#include "found/found_entry.h"

#include <cstdint>

struct CarveResult {
    static constexpr std::uint8_t kCameraCodeSet = 0x40;
    static constexpr std::uint64_t kUnknownStart = UINT64_MAX;

    std::uint64_t size = 0;
    std::uint64_t date = 0;
    std::uint8_t cameraCode = 0;
    std::uint8_t kindBits = 0;
    PreviewRegion region;
    bool cutAtVolumeEnd = false;
    std::uint64_t startSector = kUnknownStart;

    // What the matcher clears before each routine runs.
    void resetForRoutine()
    {
        size = 0;
        cutAtVolumeEnd = false;
        date = 0;
        cameraCode = 0;
        kindBits = static_cast<std::uint8_t>(kindBits & ~kCameraCodeSet);
        region = PreviewRegion{};
    }
};

// Indexes of the per-file container flags in GlobalApp's
// scan.CarvedContainerKind, set by the compound-document and ZIP routines
// and read when the extension of an "Office" match is chosen.
enum CarvedContainerFlag : std::size_t {
    kContainerWord = 0,
    kContainerPowerPoint = 1,
    kContainerExcel = 2,
    kContainerNotOffice = 3,
    kContainerOle2 = 4,
    kContainerOoxml = 5,
    kIllustratorPdfMode = 6,
};

// The variant a routine serving several TypeIds must check.
using CarveMode = std::int32_t;

// The skip flag of the engine's unit walk: set to 1 by a routine that trusts
// the length it computed, so that the walk resumes after the carved file.
using SkipCoveredClusters = std::uint8_t;
