/*
 * Turns the native time values of several file systems, and dates written as digits, into calendar
 * fields, and refreshes the weekday in stored date texts. HFS and ext seconds are cut into
 * four-year cycles and then years, after which fillFromYearRest works out month, day and time. The
 * two FAT converters share one bit split but treat bad fields differently: one substitutes values,
 * the other refuses the whole input. FILETIME goes through a day count and the civil-date
 * routines. The converters that return bool decide before their first write, so a refused value
 * leaves the record intact.
 */
#include "core/date_time.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <limits>

namespace {

constexpr std::uint32_t kDay = 86'400;
constexpr std::uint32_t kCommonYear = 31'536'000;   // 365 days
constexpr std::uint32_t kLeapYear = 31'622'400;     // 366 days
constexpr std::uint32_t kFourYears = 126'230'400;   // 1,461 days

// February is stored as 28; code that reads the table adds the leap day itself.
constexpr std::array<std::uint32_t, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day, time and the month walk of a second count `rest` within `year`.
void fillFromYearRest(SystemTime& out, std::uint32_t year, std::uint32_t rest, bool leap)
{
    std::uint32_t day = rest / kDay;
    out.wHour = static_cast<std::uint16_t>((rest % kDay) / 3600);
    out.wMinute = static_cast<std::uint16_t>((rest % 3600) / 60);
    out.wSecond = static_cast<std::uint16_t>(rest % 60);
    std::size_t month = 0;
    // Stopping at index 11 leaves the remaining days to December. Day index 59 minus January's 31
    // is 28: below 29 in a leap year, so February 29, but not below 28 in a common year, so March
    // 1.
    for (; month < 11; ++month) {
        const std::uint32_t length = kMonthDays[month] + ((month == 1 && leap) ? 1 : 0);
        if (day < length)
            break;
        day -= length;
    }
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month + 1);
    out.wDay = static_cast<std::uint16_t>(day + 1);
}

bool isGregorianLeap(std::uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
std::uint32_t gregorianMonthDays(std::uint32_t year, std::uint32_t month)
{
    return kMonthDays[month - 1] + ((month == 2 && isGregorianLeap(year)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (H. Hinnant's civil-date algorithms).
std::int64_t daysFromCivil(std::int64_t y, std::uint32_t m, std::uint32_t d)
{
    // Years are counted from March, so a leap day falls at the end of its year and January and
    // February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The 153/5 term gives the days before a month counted from March: 0, 31, 61, 92 and so on.
    // Adding -3 to the unsigned month wraps to the right result because m is above 2 there.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, so era 4, yoe 369, doy 306 and doe 135,080; 584,388 +
    // 135,080 - 719,468 is 0.
    return era * 146'097 + doe - 719'468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, std::uint32_t& m, std::uint32_t& d)
{
    z += 719'468;
    // Division truncates toward zero, so negative counts are shifted first to round down and keep
    // doe within 0 to 146,096.
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    // Leap days are taken out before dividing by 365. The last day of an era, 146,096, gives
    // 145,999 / 365 = 399, not 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// 1601-01-01 counted from 1970-01-01.
constexpr std::int64_t kDays1601 = -134'774;

std::uint16_t dayOfWeekFrom1970(std::int64_t days)
{
    // 1970-01-01 was a Thursday (4).
    const std::int64_t w = (days + 4) % 7;
    // The remainder is negative for days before 1970. For 1601-01-01, -134,770 % 7 is -6, which
    // becomes 1, a Monday.
    return static_cast<std::uint16_t>(w < 0 ? w + 7 : w);
}

// A field of the decimal and digit texts: 0 unless every character is a digit.
std::uint16_t digitsField(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so a long text gives 0 before the 32-bit sum can wrap.
        if (value > std::numeric_limits<std::uint16_t>::max())
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

// The raw fields of the FAT time and date words (low 16 bits of each).
struct FatFields {
    std::uint32_t year, month, day, hour, minute, second;
};

// Date word 0x58A3 splits into 44, 5 and 3, which is 2024-05-03; time word 0x70A5 gives 14:05:10.
// The bit widths also admit month 0 or 15, hour 31 and second 62, so range checks are left to the
// callers.
FatFields fatFields(std::uint32_t fatTime, std::uint32_t fatDate)
{
    const std::uint32_t time = fatTime & 0xFFFF;
    const std::uint32_t date = fatDate & 0xFFFF;
    return FatFields{(date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                     (time & 0x1F) * 2};
}

} // namespace

void HfsTimeToSystemTime(SystemTime& out, std::uint32_t hfsSeconds)
{
    // Plain four-year cycles suffice because 32 bits of seconds end in February 2040, and 2000,
    // the one century year in that span, is a leap year.
    std::uint32_t year = 1904 + 4 * (hfsSeconds / kFourYears);
    std::uint32_t rest = hfsSeconds % kFourYears;
    // The first year of each cycle is the leap year.
    bool leap = true;
    if (rest >= kLeapYear) {
        rest -= kLeapYear;
        ++year;
        leap = false;
        for (int step = 0; step < 2 && rest >= kCommonYear; ++step) {
            rest -= kCommonYear;
            ++year;
        }
    }
    fillFromYearRest(out, year, rest, leap);
}

void HfsTimeToZoneSystemTime(SystemTime& out, std::uint32_t hfsSeconds, const QTimeZone& zone)
{
    SystemTime utc = out;
    HfsTimeToSystemTime(utc, hfsSeconds);
    const QDateTime moment(QDate(utc.wYear, utc.wMonth, utc.wDay), QTime(utc.wHour, utc.wMinute, utc.wSecond),
                           QTimeZone::utc());
    // An invalid zone selects the machine's local time, which is what HfsTimeToLocalSystemTime
    // relies on. The date must be taken from the converted moment too: second 0 shown one hour
    // west of UTC is 1903-12-31 23:00.
    const QDateTime local = zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    out.wYear = static_cast<std::uint16_t>(date.year());
    out.wMonth = static_cast<std::uint16_t>(date.month());
    out.wDay = static_cast<std::uint16_t>(date.day());
    out.wHour = static_cast<std::uint16_t>(time.hour());
    out.wMinute = static_cast<std::uint16_t>(time.minute());
    out.wSecond = static_cast<std::uint16_t>(time.second());
}

void HfsTimeToLocalSystemTime(SystemTime& out, std::uint32_t hfsSeconds)
{
    HfsTimeToZoneSystemTime(out, hfsSeconds, QTimeZone());
}

void ExtTimeToSystemTime(SystemTime* out, std::uint32_t, std::uint32_t extSeconds)
{
    const std::uint32_t cycle = extSeconds / kFourYears;
    std::uint32_t rest = extSeconds % kFourYears;
    std::uint32_t year = 1970 + 4 * cycle;
    // Years of a cycle: 365, 365, 366, 365 days. The cycle 2098-2101 holds
    // 2100, which is no leap year; the cycles after it start one day later.
    int offset = 0;
    bool leap = false;
    // Cycle 32 starts in 2098. Its four common years fill 1,460 of the 1,461 days, so a fourth
    // subtraction is allowed and the last day becomes 2102-01-01.
    if (cycle == 32) {
        for (; offset < 4 && rest >= kCommonYear; ++offset) {
            rest -= kCommonYear;
            ++year;
        }
    } else {
        int steps = 3;
        if (cycle > 32) {
            // These cycles start on January 2, so a day is added to count from January 1. The sum
            // can then reach a full four years, hence the fourth step into the next year.
            rest += kDay;
            steps = 4;
        }
        for (; offset < steps; ++offset) {
            const std::uint32_t length = offset == 2 ? kLeapYear : kCommonYear;
            if (rest < length)
                break;
            rest -= length;
            ++year;
        }
        leap = offset == 2;
    }
    if (!out)
        return;
    fillFromYearRest(*out, year, rest, leap);
    out->wDayOfWeek = 0;
    out->wMilliseconds = 0;
}

void DosDateTimeToSystemTime(SystemTime& out, std::uint32_t fatTime, std::uint32_t fatDate)
{
    const auto [year, month, day, hour, minute, second] = fatFields(fatTime, fatDate);
    out.wYear = static_cast<std::uint16_t>(year >= 1 && year <= 9999 ? year : 0);
    // A zero date word therefore gives year 1980, month 12, day 0. The day is not compared with
    // the month's length, so February 31 stays as it is.
    out.wMonth = static_cast<std::uint16_t>(month >= 1 && month <= 12 ? month : 12);
    out.wDay = static_cast<std::uint16_t>(day >= 1 && day <= 31 ? day : 0);
    out.wHour = static_cast<std::uint16_t>(hour >= 1 && hour <= 23 ? hour : 0);
    out.wMinute = static_cast<std::uint16_t>(minute >= 1 && minute <= 59 ? minute : 0);
    out.wSecond = static_cast<std::uint16_t>(second >= 1 && second <= 59 ? second : 0);
}

bool PackedDosDateTimeToSystemTime(SystemTime& out, std::uint32_t packed)
{
    const auto [year, month, day, hour, minute, second] = fatFields(packed & 0xFFFF, packed >> 16);
    // The month tests must come first, as they keep gregorianMonthDays within its table. Stored
    // seconds of 60 and 62 are refused here.
    if (month < 1 || month > 12 || day < 1 || day > gregorianMonthDays(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(day);
    out.wHour = static_cast<std::uint16_t>(hour);
    out.wMinute = static_cast<std::uint16_t>(minute);
    out.wSecond = static_cast<std::uint16_t>(second);
    out.wMilliseconds = 0;
    out.wDayOfWeek = dayOfWeekFrom1970(daysFromCivil(year, month, day));
    return true;
}

bool NtfsTimeToSystemTime(SystemTime& out, std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t value = (static_cast<std::uint64_t>(high) << 32) | low;
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    constexpr std::uint64_t kTicksPerDay = 864'000'000'000ull;
    // The quotient counts days from 1601, and kDays1601 moves it to the 1970 base that both
    // civilFromDays and the weekday use.
    const std::int64_t days = static_cast<std::int64_t>(value / kTicksPerDay) + kDays1601;
    const std::uint64_t ticks = value % kTicksPerDay;
    const std::uint64_t seconds = ticks / 10'000'000;
    std::int64_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    civilFromDays(days, year, month, day);
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(day);
    out.wDayOfWeek = dayOfWeekFrom1970(days);
    out.wHour = static_cast<std::uint16_t>(seconds / 3600);
    out.wMinute = static_cast<std::uint16_t>((seconds % 3600) / 60);
    out.wSecond = static_cast<std::uint16_t>(seconds % 60);
    out.wMilliseconds = static_cast<std::uint16_t>((ticks / 10'000) % 1000);
    return true;
}

void DecimalDateTimeToSystemTime(SystemTime& out, std::int64_t timeNumber, std::int64_t dateNumber)
{
    QByteArray time = QByteArray::number(static_cast<qlonglong>(timeNumber));
    QByteArray date = QByteArray::number(static_cast<qlonglong>(dateNumber));
    // Padding restores lost leading zeros, 90509 becoming "090509", and guarantees the six
    // characters the slices below need.
    if (time.size() < 6)
        time.prepend(QByteArray(6 - time.size(), '0'));
    // Seven digits lack only the day's leading zero: 3052024 becomes "03052024". Shorter numbers
    // get a zero day, so 122024 reads as day 0, month 12, year 2024.
    if (date.size() < 7)
        date.prepend("00");
    else if (date.size() == 7)
        date.prepend('0');
    out.wHour = digitsField(QByteArrayView(time).first(2));
    out.wMinute = digitsField(QByteArrayView(time).sliced(2, 2));
    out.wSecond = digitsField(QByteArrayView(time).last(2));
    // A date text of fewer than four characters (a number below 100) is read
    // as far as it goes.
    const QByteArrayView dateView(date);
    out.wDay = digitsField(dateView.first(2));
    out.wMonth = digitsField(dateView.size() >= 4 ? dateView.sliced(2, 2) : dateView.sliced(2));
    out.wYear = digitsField(dateView.size() >= 4 ? dateView.last(4) : dateView);
}

void ParseDigitDateTime(SystemTime& out, QByteArrayView digits)
{
    const auto field = [&](qsizetype start, qsizetype length) -> std::uint16_t {
        // Fields are tested separately, so "20240503" still yields its date, with a zero time.
        if (digits.size() < start + length)
            return 0;
        return digitsField(digits.sliced(start, length));
    };
    out.wYear = field(0, 4);
    out.wMonth = field(4, 2);
    out.wDay = field(6, 2);
    out.wHour = field(8, 2);
    out.wMinute = field(10, 2);
    out.wSecond = field(12, 2);
}

QString StoredDateTextIn(const QString& stored, const QLocale& locale)
{
    // The weekday is matched as any run without spaces, so its language does not matter. The
    // captures are day, month, year here and year, month, day in the other pattern; group 4 is the
    // weekday in both.
    static const QRegularExpression dayMonthYear(
        QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4}) (\\S+) (\\d{2}:\\d{2}:\\d{2})$"));
    static const QRegularExpression yearMonthDay(
        QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2}) (\\S+) (\\d{2}:\\d{2}:\\d{2})$"));
    QDate date;
    QRegularExpressionMatch m = dayMonthYear.match(stored);
    if (m.hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else {
        m = yearMonthDay.match(stored);
        if (!m.hasMatch())
            return stored;
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (!date.isValid())
        return stored;
    QString text = stored;
    // The match positions refer to `stored`, and fit `text` because it is still an identical copy.
    // The weekday is computed from the date, not translated from the old word.
    text.replace(m.capturedStart(4), m.capturedLength(4), locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
    return text;
}
