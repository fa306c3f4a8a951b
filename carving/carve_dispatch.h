// The table from a built-in TypeId (0..235) to its carve routine.
//
// Every built-in TypeId names a routine and the fifth argument it takes.
// Routines that are not built yet are listed with `available` false: the
// matcher never hands a unit to them, and the shipped catalogue carries no
// signature for their TypeIds. When a routine is added, its rows here get
// `available` true and the catalogue gets its rows.
#pragma once

#include "carving/carve_result.h"
#include "core/sector_access.h"

#include <cstdint>

class RawFileSys;

// Largest TypeId of a built-in routine; larger ones are signatures the user
// added.
constexpr std::uint8_t kLastBuiltInTypeId = 235;

enum class CarveArg : std::uint8_t {
    None,      // (result, drive, sectorLow, sectorHigh)
    Skip,      // ... plus the engine's skip flag
    Mode,      // ... plus a CarveMode
    MaxKb,     // CarveFixedSize(result, maxKb)
    MaxKbZip,  // ... maxKb, then a sixth argument 0
};

struct CarveRoutineInfo {
    const char* name = nullptr;     // "CarveJpeg"
    CarveArg arg = CarveArg::None;
    CarveMode mode = 0;             // for CarveArg::Mode
    bool available = false;         // the routine exists in this build
};

// The row of a TypeId; a row with a null name for TypeIds above 235.
const CarveRoutineInfo& CarveRoutineFor(std::uint8_t typeId);

// Whether a signature record of this TypeId can be carved by a routine of
// this build.
inline bool HasCarveRoutine(std::uint8_t typeId)
{
    return typeId <= kLastBuiltInTypeId && CarveRoutineFor(typeId).available;
}

// Calls the routine of `typeId` as its row says. False (with nothing
// written) when the TypeId has no available routine.
bool CallCarveRoutine(RawFileSys& carver, std::uint8_t typeId, CarveResult* result, DriveId drive,
                      std::uint64_t startSector, SkipCoveredClusters* skip, std::uint32_t maxSizeKb);
