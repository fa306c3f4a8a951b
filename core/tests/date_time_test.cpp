/*
 * Checks the conversions of HFS, ext, FAT and NTFS time stamps, decimal numbers and digit texts
 * into SystemTime records, and the rewriting of weekdays in stored date texts. A typical date test
 * fills a record with marked(), converts into it, compares the calendar fields through
 * expectFields and then looks at weekday and milliseconds to see whether the conversion wrote
 * them. Hand-picked edge cases come first; a reference file then adds values computed by a
 * separate calendar implementation.
 */
#include "core/date_time.h"

#include <QLocale>
#include "tests/support/test_util.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Year, month, day, hour, minute, second of a record.
struct Ymdhms {
    int y, mo, d, h, mi, s;
};

// A failure is reported at a line in this helper, whichever test called it, so `what` is needed to
// tell the cases apart. EXPECT rather than ASSERT lets one run show all six fields of a wrong
// date.
void expectFields(const SystemTime& t, const Ymdhms& e, const std::string& what)
{
    EXPECT_EQ(t.wYear, e.y) << what;
    EXPECT_EQ(t.wMonth, e.mo) << what;
    EXPECT_EQ(t.wDay, e.d) << what;
    EXPECT_EQ(t.wHour, e.h) << what;
    EXPECT_EQ(t.wMinute, e.mi) << what;
    EXPECT_EQ(t.wSecond, e.s) << what;
}

// A record whose untouched fields are recognisable.
SystemTime marked()
{
    // 77 cannot be a real weekday, so finding it after a conversion shows that the field was left
    // alone, while 0 shows that it was cleared. The 999 milliseconds do the same job.
    SystemTime t;
    t.wDayOfWeek = 77;
    t.wMilliseconds = 999;
    return t;
}

} // namespace

// HFS times count seconds from the start of 1904. 5'097'600 is 59 days of 86'400 seconds: 31 for
// January and 28 more lead to 29 February. 126'230'400 is 1461 days, one whole four-year cycle, so
// one second less must still be the end of 1907.
TEST(DateTime, HfsTimes)
{
    const struct {
        std::uint32_t seconds;
        Ymdhms expected;
    } cases[] = {
        {0, {1904, 1, 1, 0, 0, 0}},
        {31'622'400, {1905, 1, 1, 0, 0, 0}},                // the cycle's first year is the leap year
        {5'097'600, {1904, 2, 29, 0, 0, 0}},
        {39'600 + 86'400 * 31, {1904, 2, 1, 11, 0, 0}},
        {82'800 + 86'400 * 31, {1904, 2, 1, 23, 0, 0}},     // 24-hour clock
        {31'622'400 + 59 * 86'400, {1905, 3, 1, 0, 0, 0}},  // second year: 28-day February
        {126'230'400 - 1, {1907, 12, 31, 23, 59, 59}},
        {126'230'400, {1908, 1, 1, 0, 0, 0}},
        {4'294'967'295u, {2040, 2, 6, 6, 28, 15}},
    };
    for (const auto& c : cases) {
        SystemTime t = marked();
        HfsTimeToSystemTime(t, c.seconds);
        expectFields(t, c.expected, std::to_string(c.seconds));
        EXPECT_EQ(t.wDayOfWeek, 77);
        EXPECT_EQ(t.wMilliseconds, 999);
    }
}

TEST(DateTime, HfsLocalTimeFollowsTheZone)
{
    SystemTime t = marked();
    HfsTimeToZoneSystemTime(t, 0, QTimeZone(2 * 3600));
    expectFields(t, {1904, 1, 1, 2, 0, 0}, "UTC+2");
    // Zones behind UTC carry back into the previous year.
    HfsTimeToZoneSystemTime(t, 0, QTimeZone(-5 * 3600));
    expectFields(t, {1903, 12, 31, 19, 0, 0}, "UTC-5");
    // The record is not marked again between the two conversions, so 77 here shows that neither
    // wrote the weekday.
    EXPECT_EQ(t.wDayOfWeek, 77);

    // Daylight saving is applied where the zone database knows the zone.
    const QTimeZone berlin("Europe/Berlin");
    // Without zone data for Berlin this part is skipped. 3'771'014'400 less the 2'082'844'800
    // seconds between 1904 and 1970 is Unix time 1'688'169'600, midnight UTC on 1 July 2023; the
    // summer offset of two hours makes it 02:00, the winter offset of one hour 01:00.
    if (berlin.isValid()) {
        HfsTimeToZoneSystemTime(t, 3'771'014'400u, berlin);   // 2023-07-01 00:00 UTC
        expectFields(t, {2023, 7, 1, 2, 0, 0}, "Berlin summer");
        HfsTimeToZoneSystemTime(t, 3'755'376'000u, berlin);   // 2023-01-01 00:00 UTC
        expectFields(t, {2023, 1, 1, 1, 0, 0}, "Berlin winter");
    }
}

// Ext times count seconds from the start of 1970. 68'169'600 is 789 days: two years of 365 and 59
// days more, which is 29 February 1972. The cases from 2100 on lie above the signed 32-bit range,
// so they also show that the count is taken as unsigned.
TEST(DateTime, ExtTimes)
{
    const struct {
        std::uint32_t seconds;
        Ymdhms expected;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {68'169'600, {1972, 2, 29, 0, 0, 0}},
        {68'256'000, {1972, 3, 1, 0, 0, 0}},
        {4'107'456'000u, {2100, 2, 28, 0, 0, 0}},   // 2100 is no leap year
        {4'107'542'400u, {2100, 3, 1, 0, 0, 0}},
        {4'165'516'800u, {2102, 1, 1, 0, 0, 0}},    // last day of the 2098-2101 cycle
        {4'165'603'200u, {2102, 1, 2, 0, 0, 0}},    // first day of the next cycle
        {4'294'967'295u, {2106, 2, 7, 6, 28, 15}},
    };
    for (const auto& c : cases) {
        SystemTime t = marked();
        ExtTimeToSystemTime(&t, 12345, c.seconds);
        expectFields(t, c.expected, std::to_string(c.seconds));
        // Unlike the HFS conversion, this one clears both fields, so the marks must be gone.
        EXPECT_EQ(t.wDayOfWeek, 0);
        EXPECT_EQ(t.wMilliseconds, 0);
    }
    ExtTimeToSystemTime(nullptr, 0, 68'169'600);   // no record: nothing written, no fault
}

TEST(DateTime, FatWordsFieldRules)
{
    // The time word holds hour, minute and two-second steps from bits 11, 5 and 0; the date word
    // holds years since 1980, month and day from bits 9, 5 and 0. In the second case 43 gives 2023
    // and 29 steps give second 58.
    const struct {
        std::uint32_t time, date;
        Ymdhms expected;
    } cases[] = {
        {0, 0, {1980, 12, 0, 0, 0, 0}},                                   // month 0 becomes 12, day 0 stays
        {(23u << 11) | (59u << 5) | 29u, (43u << 9) | (7u << 5) | 4u, {2023, 7, 4, 23, 59, 58}},
        {(60u << 5), (1u << 5) | 1u, {1980, 1, 1, 0, 0, 0}},               // minute 60 -> 0
        {(24u << 11) | 30u, (13u << 5) | 31u, {1980, 12, 31, 0, 0, 0}},    // hour 24, second 60, month 13
        {0xFFFF0000u | (1u << 11), 0xABCD0000u | (1u << 5) | 1u, {1980, 1, 1, 1, 0, 0}},   // high halves ignored
        {0, 127u << 9 | (2u << 5) | 30u, {2107, 2, 30, 0, 0, 0}},           // no calendar check beyond the rules
    };
    for (const auto& c : cases) {
        SystemTime t = marked();
        DosDateTimeToSystemTime(t, c.time, c.date);
        expectFields(t, c.expected, std::to_string(c.time) + "/" + std::to_string(c.date));
        EXPECT_EQ(t.wDayOfWeek, 77);
    }
}

TEST(DateTime, PackedFatAndFiletimeRefuseWhatTheSystemRefuses)
{
    SystemTime t = marked();
    EXPECT_FALSE(PackedDosDateTimeToSystemTime(t, 0));   // month 0, day 0
    EXPECT_EQ(t, marked());
    // The date is the high half and the time the low half. Year 120 is 2100, which has no 29
    // February; year 44 in the next call is 2024, which has one.
    EXPECT_FALSE(PackedDosDateTimeToSystemTime(t, ((120u << 9 | 2u << 5 | 29u) << 16)));   // 2100-02-29
    EXPECT_TRUE(PackedDosDateTimeToSystemTime(t, ((44u << 9 | 2u << 5 | 29u) << 16) | (12u << 11)));
    expectFields(t, {2024, 2, 29, 12, 0, 0}, "2024-02-29");
    EXPECT_EQ(t.wDayOfWeek, 4);   // a Thursday
    EXPECT_EQ(t.wMilliseconds, 0);

    t = marked();
    ASSERT_TRUE(NtfsTimeToSystemTime(t, 0, 0));
    expectFields(t, {1601, 1, 1, 0, 0, 0}, "FILETIME 0");
    EXPECT_EQ(t.wDayOfWeek, 1);   // a Monday
    EXPECT_EQ(t.wMilliseconds, 0);
    ASSERT_TRUE(NtfsTimeToSystemTime(t, 0xFFFFFFFFu, 0x7FFFFFFFu));
    expectFields(t, {30828, 9, 14, 2, 48, 5}, "largest FILETIME");
    EXPECT_EQ(t.wMilliseconds, 477);
    // A high half of 0x80000000 is one step past the largest accepted value and sets the sign bit.
    // The call must fail and leave the previous result in the record.
    const SystemTime before = t;
    EXPECT_FALSE(NtfsTimeToSystemTime(t, 0, 0x80000000u));
    EXPECT_EQ(t, before);
}

TEST(DateTime, DecimalNumbersAndDigitTexts)
{
    SystemTime t = marked();
    // The numbers read as hhmmss and ddmmyyyy once filled up with zeros: 1122023 becomes 01122023,
    // so day 1, month 12, year 2023.
    DecimalDateTimeToSystemTime(t, 93005, 1122023);   // 09:30:05, 01.12.2023 with their leading zeros lost
    expectFields(t, {2023, 12, 1, 9, 30, 5}, "decimal");
    DecimalDateTimeToSystemTime(t, 0, 0);
    expectFields(t, {0, 0, 0, 0, 0, 0}, "decimal zero");
    DecimalDateTimeToSystemTime(t, 235959, 31121999);
    expectFields(t, {1999, 12, 31, 23, 59, 59}, "decimal full width");
    DecimalDateTimeToSystemTime(t, -5, -1);            // a sign is not a digit: those fields are 0
    expectFields(t, {0, 0, 0, 0, 0, 0}, "negative");
    EXPECT_EQ(t.wDayOfWeek, 77);

    // Fields sit at fixed positions, yyyyMMddhhmmss. "2021123" leaves a single digit for the day,
    // which gives 0, and in the third text "x2" spoils only the month while the fields after it
    // keep their places.
    ParseDigitDateTime(t, "20211231235959");
    expectFields(t, {2021, 12, 31, 23, 59, 59}, "digits");
    ParseDigitDateTime(t, "2021123");
    expectFields(t, {2021, 12, 0, 0, 0, 0}, "short digits");
    ParseDigitDateTime(t, "2021x231235959");
    expectFields(t, {2021, 0, 31, 23, 59, 59}, "non-digit month");
    ParseDigitDateTime(t, "");
    expectFields(t, {0, 0, 0, 0, 0, 0}, "empty");
    EXPECT_EQ(t.wMilliseconds, 999);
}

// 500 values whose calendar fields were computed once with Python's datetime
// (data/make_date_reference.py).
TEST(DateTime, AgreesWithAnIndependentCalendar)
{
    const QByteArray text = testutil::readFile(QStringLiteral(QDR_TEST_SOURCE_DIR "/data/date_reference.txt"));
    ASSERT_FALSE(text.isEmpty());
    int checked = 0;
    for (const QByteArray& line : text.split('\n')) {
        // A newline at the end of the text leaves an empty last piece.
        if (line.isEmpty())
            continue;
        // A line holds the kind, the input value, six calendar fields, the weekday and the
        // milliseconds, ten in all. A packed FAT value that must be refused has "invalid" in third
        // place instead, so three fields are required before f[2] is read.
        const QList<QByteArray> f = line.split(' ');
        ASSERT_GE(f.size(), 3) << line.constData();
        const QByteArray kind = f[0];
        const std::uint64_t value = f[1].toULongLong();
        SystemTime t = marked();
        if (kind == "dospacked" && f[2] == "invalid") {
            EXPECT_FALSE(PackedDosDateTimeToSystemTime(t, static_cast<std::uint32_t>(value))) << line.constData();
            ++checked;
            continue;
        }
        ASSERT_EQ(f.size(), 10) << line.constData();
        if (kind == "hfs") {
            HfsTimeToSystemTime(t, static_cast<std::uint32_t>(value));
        } else if (kind == "ext") {
            ExtTimeToSystemTime(&t, 0, static_cast<std::uint32_t>(value));
        } else if (kind == "filetime") {
            // The reference holds the 64-bit value whole, while the conversion takes it as two
            // halves, low first.
            const auto low = static_cast<std::uint32_t>(value);
            const auto high = static_cast<std::uint32_t>(value >> 32);
            EXPECT_TRUE(NtfsTimeToSystemTime(t, low, high)) << line.constData();
        } else if (kind == "dospacked") {
            EXPECT_TRUE(PackedDosDateTimeToSystemTime(t, static_cast<std::uint32_t>(value))) << line.constData();
        } else {
            FAIL() << "unknown kind " << line.constData();
        }
        expectFields(t, {f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt(), f[7].toInt()},
                     line.toStdString());
        // "-" marks a weekday the reference does not state; the milliseconds below follow the same
        // rule.
        if (f[8] != "-") {
            EXPECT_EQ(t.wDayOfWeek, f[8].toInt()) << line.constData();
        }
        if (f[9] != "-") {
            EXPECT_EQ(t.wMilliseconds, f[9].toInt()) << line.constData();
        }
        ++checked;
    }
    // Without the count, a reference file that had lost lines would still pass.
    EXPECT_EQ(checked, 500);
}

// The dates the program stored in its files show their weekday in the
// language shown now, whatever language wrote them; texts of any other form
// and dates that do not exist stay as they are.
TEST(StoredDateText, TheWeekdayFollowsTheLanguage)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The weekday shown is worked out from the date, not translated from the stored word: 1-1-2024
    // was a Monday, so the stored "Sun" comes out as "Mon". Dates come as day-month-year with
    // hyphens or year/month/day with slashes, and the rest of the text keeps its form. 31-2-2024
    // has no weekday, so even its "Fri" stays.
    const struct {
        const char* what;
        QString stored;
        QLocale locale;
        QString shown;
    } cases[] = {
        {"a saved scan's date in German", QStringLiteral("3-5-2024 Fri 14:05:09"), german,
         QStringLiteral("3-5-2024 Fr. 14:05:09")},
        {"a saved scan's date in Japanese", QStringLiteral("3-5-2024 Fri 14:05:09"), japanese,
         QStringLiteral("3-5-2024 \u91D1 14:05:09")},
        {"written in German, shown in English", QStringLiteral("27-12-2025 Sa. 09:00:00"), english,
         QStringLiteral("27-12-2025 Sat 09:00:00")},
        {"an image's date in French", QStringLiteral("2024/5/3 Fri 14:05:09"), french,
         QStringLiteral("2024/5/3 ven. 14:05:09")},
        {"a weekday that was wrong", QStringLiteral("1-1-2024 Sun 00:00:01"), english,
         QStringLiteral("1-1-2024 Mon 00:00:01")},
        {"a day that does not exist", QStringLiteral("31-2-2024 Fri 14:05:09"), german,
         QStringLiteral("31-2-2024 Fri 14:05:09")},
        {"another form", QStringLiteral("Fri May 3 2024"), german, QStringLiteral("Fri May 3 2024")},
        {"empty", QString(), german, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredDateTextIn(c.stored, c.locale), c.shown) << c.what;
}
