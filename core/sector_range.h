// The sector range chosen for imaging: the extent of the chosen source and
// the run selected within it.
//
// All ranges are half-open (start included, end one past the last sector),
// in sectors as the sector entry point counts them, and all arithmetic is
// signed 64-bit. The dialog shows the user the last sector instead of the
// end, the way partition tools print a partition's ending sector: the user
// types the last sector to copy, and the run stored ends one past it. After
// a validation:
//     availableStart <= selectedStart < selectedEnd <= availableEnd.
// Between a load and the validation that ends it, the selected values hold
// the shown values (divided by shownDivisor when scaledBy8 is set). The
// divisor is 8, or the smallest larger power of two that keeps the shown end
// within a signed 32-bit integer, so the shown values always fit the dialog's
// editors whatever the source's size.
#pragma once

#include <QString>
#include <cstdint>

struct DiskRecord;
struct VolumeRecord;

// Sources beyond this sector are shown divided by 8; sources ending beyond
// kSectorRangeShownLimit by a larger power of two.
inline constexpr std::int64_t kSectorRangeScaleThreshold = 1953525168;
inline constexpr std::int64_t kSectorRangeShownLimit = 8LL * 2147483647LL + 7;

struct SectorRange {
    std::int64_t availableStart = 0;
    std::int64_t availableEnd = 0;
    std::int64_t selectedStart = 0;
    std::int64_t selectedEnd = 0;
    std::int64_t shownStart = 0;
    std::int64_t shownEnd = 0;
    std::uint8_t scaledBy8 = 0;          // shown values are divided
    std::int64_t shownDivisor = 1;       // 1, or a power of two from 8 on
    std::int64_t startRemainder = 0;
    std::int64_t endRemainder = 0;
    std::uint8_t reloadPending = 0;
    std::uint8_t sameSourceClicked = 0;
    std::int32_t sourceId = -1;

    bool operator==(const SectorRange&) const = default;
};

// A source was chosen: its extent becomes both the available and the selected run.
void SetSectorRangeSource(SectorRange& range, std::int64_t start, std::int64_t end);
// Whole disks: 0 .. totalSectors.
void SetSectorRangeFromDisk(SectorRange& range, const DiskRecord& disk);
// Volumes: startSector .. endSector.
void SetSectorRangeFromVolume(SectorRange& range, const VolumeRecord& volume);
// A whole-image entry: 0 .. the image's sector count (sectors of the image file).
void SetSectorRangeFromImage(SectorRange& range, std::uint64_t imageSectors);

// A click on a source row of the Create Image page. `accepted` is false when
// the id is not in the drive list. Returns true when the click changed the
// source (the caller then sets the new extent).
bool NoteSectorRangeSourceClick(SectorRange& range, std::int32_t id, bool accepted);
// Back, Home and a refill of the page's drive tree.
void ResetSectorRangeSource(SectorRange& range, bool clearSameSource);

// Fills the shown values from the available run, dividing beyond the
// threshold (by 8, or by more where the end would not fit 32 bits; the
// remainders are kept), and makes the selected values the shown ones.
void LoadSectorRange(SectorRange& range);
// Takes the run the user entered as the two spin boxes' texts (shown units):
// the first sector and the last sector, both included, so equal values are a
// one-sector run. Returns false (and selects the whole source) when the run
// is not valid.
bool ValidateSectorRange(SectorRange& range, const QString& startText, const QString& lastText);
// The highest value the ending-sector box offers: the source's last sector
// in shown units (never below shownStart).
std::int64_t SectorRangeShownLast(const SectorRange& range);

// The invariant that holds after a validation.
bool SectorRangeIsValid(const SectorRange& range);
// The number of sectors an image of the selected run holds (0 for an empty run).
std::int64_t SectorRangeSelectedCount(const SectorRange& range);
// The decimal texts handed to the imaging thread, and their reading there
// (unsigned 64-bit; an empty or malformed text reads as 0).
QString SectorRangeText(std::int64_t sector);
std::uint64_t ParseSectorRangeText(const QString& text);
