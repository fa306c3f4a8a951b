// Dates found inside carved files.
//
// A date is parsed into a civil date and time, converted to a FILETIME
// (100-nanosecond ticks since 1601-01-01) without any time-zone conversion,
// and stored with 10,800 seconds added. A date that cannot be converted
// (month 13, an empty text ...) is stored as the offset alone.
#pragma once

#include "core/date_time.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

// Added to every carved date before it is stored (10,800 seconds).
constexpr std::uint64_t kCarvedDateOffset = 108'000'000'000ull;

// The FILETIME of a civil date; nothing when a field is out of range (year
// 1601..30827, month 1..12, day within the month, hour < 24, minute < 60,
// second < 60, milliseconds < 1000).
std::optional<std::uint64_t> SystemTimeToFileTime(const SystemTime& time);

// The stored date of a carved file from a date text such as
// "2012:05:06 10:11:12": the first 32 characters up to a NUL, with colons,
// blanks and hyphens dropped, parsed as 14 digits (ParseDigitDateTime) and
// converted, plus the offset.
std::uint64_t CarvedDateFromText(const QByteArray& text);
