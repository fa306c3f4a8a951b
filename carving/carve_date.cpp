#include "carving/carve_date.h"

namespace {

int digitsField(const QByteArray& text, int from, int count)
{
    // Read as a decimal number: the leading digits of the field, 0 when the
    // field is missing or does not start with a digit.
    int value = 0;
    for (int i = from; i < from + count && i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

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
    const std::int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

void ParseDigitDateTime(SystemTime& out, const QByteArray& digits)
{
    out.year = static_cast<std::uint16_t>(digitsField(digits, 0, 4));
    out.month = static_cast<std::uint16_t>(digitsField(digits, 4, 2));
    out.day = static_cast<std::uint16_t>(digitsField(digits, 6, 2));
    out.hour = static_cast<std::uint16_t>(digitsField(digits, 8, 2));
    out.minute = static_cast<std::uint16_t>(digitsField(digits, 10, 2));
    out.second = static_cast<std::uint16_t>(digitsField(digits, 12, 2));
}

std::optional<std::uint64_t> SystemTimeToFileTime(const SystemTime& t)
{
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour >= 24 || t.minute >= 60 || t.second >= 60 ||
        t.milliseconds >= 1000)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day) - daysFromCivil(1601, 1, 1);
    const std::int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return static_cast<std::uint64_t>(seconds) * 10'000'000ull + static_cast<std::uint64_t>(t.milliseconds) * 10'000ull;
}

std::uint64_t CarvedDateFromText(const QByteArray& text)
{
    QByteArray digits;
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
