// The table from a built-in TypeId (0..235) to its carve routine.
//
// Every built-in TypeId names a routine and the fifth argument it takes.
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
};

// The row of a TypeId; a row with a null name for TypeIds above 235.
const CarveRoutineInfo& CarveRoutineFor(std::uint8_t typeId);

// Whether a signature record of this TypeId is carved by a routine: every
// built-in TypeId is; the signatures users add are not.
inline bool HasCarveRoutine(std::uint8_t typeId)
{
    return typeId <= kLastBuiltInTypeId;
}

// Calls the routine of `typeId` as its row says. False (with nothing
// written) for a TypeId above the built-in ones.
bool CallCarveRoutine(RawFileSys& carver, std::uint8_t typeId, CarveResult* result, DriveId drive,
                      std::uint64_t startSector, SkipCoveredClusters* skip, std::uint32_t maxSizeKb);
