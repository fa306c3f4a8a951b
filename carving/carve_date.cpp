/*
 * Turns date texts found in carved files into tick counts. The text is reduced to its digits,
 * parsed into a civil date, checked field by field, and counted in days from 1601 before the time
 * of day and the fixed offset are added.
 */
#include "carving/carve_date.h"

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Counts from 1 March, so that a leap day comes last in its year: 1 March gives 0 and 1
    // January gives 306.
    const std::int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

std::optional<std::uint64_t> SystemTimeToFileTime(const SystemTime& t)
{
    // The month is tested before daysInMonth runs, since that function indexes a 12-entry table
    // with month - 1.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > daysInMonth(t.wYear, t.wMonth) || t.wHour >= 24 || t.wMinute >= 60 || t.wSecond >= 60 ||
        t.wMilliseconds >= 1000)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(t.wYear, t.wMonth, t.wDay) - daysFromCivil(1601, 1, 1);
    const std::int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    return static_cast<std::uint64_t>(seconds) * 10'000'000ull + static_cast<std::uint64_t>(t.wMilliseconds) * 10'000ull;
}

std::uint64_t CarvedDateFromText(const QByteArray& text)
{
    QByteArray digits;
    // The limit of 32 counts the separators dropped below as well.
    for (int i = 0; i < text.size() && i < 32; ++i) {
        const char c = text.at(i);
        if (c == '\0')
            break;
        if (c == ':' || c == ' ' || c == '-')
            continue;
        digits.append(c);
    }
    SystemTime time;
    ParseDigitDateTime(time, digits);
    return SystemTimeToFileTime(time).value_or(0) + kCarvedDateOffset;
}
