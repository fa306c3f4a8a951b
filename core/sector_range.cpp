/*
 * Turns the extent of an imaging source into numbers small enough for the dialog's editors, and
 * the typed numbers back into sectors. The extent is stored first, LoadSectorRange then derives
 * the shown values and their divisor, and ValidateSectorRange checks the typed texts against them
 * and stores the final run. All state lives in the SectorRange passed in, so validating before a
 * load would test against stale shown values.
 */
#include "core/sector_range.h"

#include "core/drive_records.h"

#include <limits>

namespace {

// Saturates, because a plain cast would turn a value above the signed 64-bit maximum into a
// negative sector.
std::int64_t clampSector(std::uint64_t v)
{
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        ? std::numeric_limits<std::int64_t>::max()
        : static_cast<std::int64_t>(v);
}

// True for an empty text as well, so ValidateSectorRange tests for emptiness itself.
bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Shown units back to sectors.
std::int64_t unscaled(const SectorRange& r, std::int64_t shown, std::int64_t remainder)
{
    return r.scaledBy8 ? shown * r.shownDivisor + remainder : shown;
}

} // namespace

void SetSectorRangeSource(SectorRange& range, std::int64_t start, std::int64_t end)
{
    range.availableStart = start;
    range.availableEnd = end;
    range.selectedStart = start;
    range.selectedEnd = end;
}

void SetSectorRangeFromDisk(SectorRange& range, const DiskRecord& disk)
{
    SetSectorRangeSource(range, 0, clampSector(disk.totalSectors));
}

void SetSectorRangeFromVolume(SectorRange& range, const VolumeRecord& volume)
{
    SetSectorRangeSource(range, clampSector(volume.startSector), clampSector(volume.endSector));
}

void SetSectorRangeFromImage(SectorRange& range, std::uint64_t imageSectors)
{
    SetSectorRangeSource(range, 0, clampSector(imageSectors));
}

bool NoteSectorRangeSourceClick(SectorRange& range, std::int32_t id, bool accepted)
{
    range.reloadPending = 1;
    if (accepted && id == range.sourceId) {
        range.sameSourceClicked = 1;
        return false;
    }
    range.sameSourceClicked = 0;
    // A refused click forgets the source, so the next accepted click on the earlier row counts as
    // a change again.
    range.sourceId = accepted ? id : -1;
    return accepted;
}

void ResetSectorRangeSource(SectorRange& range, bool clearSameSource)
{
    range.reloadPending = 0;
    range.sourceId = -1;
    if (clearSameSource)
        range.sameSourceClicked = 0;
}

void LoadSectorRange(SectorRange& range)
{
    range.scaledBy8 = 0;
    range.shownDivisor = 1;
    if (range.availableStart > kSectorRangeScaleThreshold || range.availableEnd > kSectorRangeScaleThreshold) {
        constexpr std::int64_t kShownMax = 2147483647;
        std::int64_t divisor = 8;
        // An end of 20000000000 gives 2500000000 at divisor 8, which is too large, and 1250000000
        // at 16, which fits.
        while (range.availableEnd / divisor > kShownMax && divisor < (std::int64_t{1} << 40))
            divisor *= 2;
        range.scaledBy8 = 1;
        range.shownDivisor = divisor;
        range.startRemainder = range.availableStart % divisor;
        range.endRemainder = range.availableEnd % divisor;
        range.shownStart = range.availableStart / divisor;
        range.shownEnd = range.availableEnd / divisor;
    } else {
        // Remainders of an earlier scaled source may stay behind here; unscaled() ignores them
        // while scaledBy8 is 0.
        range.shownStart = range.availableStart;
        range.shownEnd = range.availableEnd;
    }
    range.selectedStart = range.shownStart;
    range.selectedEnd = range.shownEnd;
    range.reloadPending = 0;
}

bool ValidateSectorRange(SectorRange& range, const QString& startText, const QString& lastText)
{
    range.reloadPending = 0;
    // At most 18 digits keeps each value below 10^18, so neither the conversion nor the + 1 can
    // overflow.
    bool valid = allDigits(startText) && allDigits(lastText) && !startText.isEmpty() && !lastText.isEmpty()
        && startText.size() <= 18 && lastText.size() <= 18;
    std::int64_t s = 0;
    std::int64_t e = 0;
    if (valid) {
        s = startText.toLongLong();
        e = lastText.toLongLong() + 1;
        valid = s < e && s >= 0 && s >= range.shownStart && e <= range.shownEnd;
    }
    if (!valid) {
        s = range.shownStart;
        e = range.shownEnd;
    }
    // The two remainders differ by less than the divisor, so a valid run never becomes empty. With
    // divisor 8, start remainder 7 and end remainder 0, typing 5 in both boxes gives 5 * 8 + 7 =
    // 47 and 6 * 8 + 0 = 48, one sector.
    range.selectedStart = unscaled(range, s, range.startRemainder);
    range.selectedEnd = unscaled(range, e, range.endRemainder);
    return valid;
}

std::int64_t SectorRangeShownLast(const SectorRange& range)
{
    return range.shownEnd > range.shownStart ? range.shownEnd - 1 : range.shownStart;
}

bool SectorRangeIsValid(const SectorRange& range)
{
    return range.availableStart <= range.selectedStart && range.selectedStart < range.selectedEnd
        && range.selectedEnd <= range.availableEnd;
}

std::int64_t SectorRangeSelectedCount(const SectorRange& range)
{
    return range.selectedEnd > range.selectedStart ? range.selectedEnd - range.selectedStart : 0;
}

QString SectorRangeText(std::int64_t sector)
{
    return QString::number(sector, 10);
}

std::uint64_t ParseSectorRangeText(const QString& text)
{
    bool ok = false;
    const std::uint64_t v = text.toULongLong(&ok, 10);
    return ok ? v : 0;
}
