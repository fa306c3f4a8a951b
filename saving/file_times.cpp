#include "saving/file_times.h"

#include "core/date_time.h"
#include "core/drive_records.h"

#include <QTimeZone>

namespace saving {

namespace {

std::optional<QDateTime> fromSystemTime(const SystemTime& t, const QTimeZone& zone)
{
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, zone);
}

std::optional<QDateTime> fromFiletime(std::uint64_t value)
{
    SystemTime t;
    if (value == 0 || !NtfsTimeToSystemTime(t, static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)))
        return std::nullopt;
    return fromSystemTime(t, QTimeZone::utc());
}

std::optional<QDateTime> fromDosWords(std::uint64_t value)
{
    if (value == 0)
        return std::nullopt;
    SystemTime t;
    DosDateTimeToSystemTime(t, static_cast<std::uint32_t>(value) & 0xFFFF, static_cast<std::uint32_t>(value >> 32) & 0xFFFF);
    return fromSystemTime(t, QTimeZone::systemTimeZone());
}

std::optional<QDateTime> fromPackedDos(std::uint32_t packed)
{
    SystemTime t;
    if (packed == 0 || !PackedDosDateTimeToSystemTime(t, packed))
        return std::nullopt;
    return fromSystemTime(t, QTimeZone::systemTimeZone());
}

} // namespace

std::optional<QDateTime> RecoveredModifyTime(const EntryFields& entry, int family)
{
    if (entry.flags & kEntryCarved)
        return fromFiletime(entry.createTime);
    const bool foreignNtfs = entry.originRef == kOriginNtfsRecordOnFat;
    switch (family) {
    case kFamilyFat:
        return foreignNtfs ? fromFiletime(entry.modifyTime) : fromDosWords(entry.modifyTime);
    case kFamilyExFat:
        if (foreignNtfs)
            return fromFiletime(entry.modifyTime);
        if (entry.originRef != 0)
            return fromDosWords(entry.modifyTime);
        // The packed timestamp of the entry set; the engine keeps it in the
        // high half.
        return fromPackedDos(static_cast<std::uint32_t>(entry.modifyTime >> 32)
                                 ? static_cast<std::uint32_t>(entry.modifyTime >> 32)
                                 : static_cast<std::uint32_t>(entry.modifyTime));
    case kFamilyNtfs:
        return entry.originRef == 0 || foreignNtfs ? fromFiletime(entry.modifyTime) : fromDosWords(entry.modifyTime);
    default:
        return std::nullopt;
    }
}

} // namespace saving
