// Converters from the native time forms of the file systems (and of the
// dates written inside carved files) to one calendar record.
//
// The found-entry record keeps every time in its native form; whoever shows,
// restores or compares a date turns it into a `SystemTime` here. Each
// converter is a plain function without state. The HFS, ext and FAT
// conversions follow this program's own calendar arithmetic on purpose (the
// FAT month rule, for example, is not what a calendar library would do).
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTimeZone>
#include <cstdint>

class QLocale;

// The calendar record: eight unsigned 16-bit fields in this order. Unless a
// converter says otherwise it sets year to second and leaves wDayOfWeek
// (0 = Sunday) and wMilliseconds as they were.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;        // 1 to 12
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;          // 1 to 31
    std::uint16_t wHour = 0;         // 0 to 23
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// HFS and HFS+: seconds since 1904-01-01 00:00:00, in the time of the value.
void HfsTimeToSystemTime(SystemTime& out, std::uint32_t hfsSeconds);

// The HFS moment taken as UTC and shown in the machine's local time (daylight
// saving included). The second form converts to the given zone instead.
void HfsTimeToLocalSystemTime(SystemTime& out, std::uint32_t hfsSeconds);
void HfsTimeToZoneSystemTime(SystemTime& out, std::uint32_t hfsSeconds, const QTimeZone& zone);

// ext2/3/4: seconds since 1970-01-01 00:00:00 (unsigned). With a record, also
// sets wDayOfWeek and wMilliseconds to 0; with none (null) it writes nothing.
// The middle argument is not used.
void ExtTimeToSystemTime(SystemTime* out, std::uint32_t unused, std::uint32_t extSeconds);

// FAT time and date words, each in the low 16 bits. Field rules: a year
// outside 1..9999 becomes 0; a month outside 1..12 becomes 12; day, hour,
// minute and second outside their ranges become 0.
void DosDateTimeToSystemTime(SystemTime& out, std::uint32_t fatTime, std::uint32_t fatDate);

// A 32-bit value holding the FAT date word in its high half and the time word
// in its low half, converted as the system's FAT-to-FILETIME and
// FILETIME-to-calendar conversions do (wDayOfWeek set, wMilliseconds 0).
// Returns false and leaves the record unchanged when the words do not name a
// real date and time (month 0, February 30, second 60, ...).
bool PackedDosDateTimeToSystemTime(SystemTime& out, std::uint32_t packed);

// FILETIME (100-ns intervals since 1601-01-01) given as its two halves. Sets
// every field, wDayOfWeek and wMilliseconds included. Returns false and
// leaves the record unchanged for values above 0x7FFFFFFFFFFFFFFF, which the
// system conversion refuses too.
bool NtfsTimeToSystemTime(SystemTime& out, std::uint32_t low, std::uint32_t high);

// A time hhmmss and a date ddmmyyyy written as plain decimal numbers (their
// leading zeros lost). A field whose characters are not all digits is 0.
void DecimalDateTimeToSystemTime(SystemTime& out, std::int64_t timeNumber, std::int64_t dateNumber);

// Fourteen digits yyyymmddhhmmss with nothing between them. A field whose
// characters are missing or not all digits is 0.
void ParseDigitDateTime(SystemTime& out, QByteArrayView digits);

// The date texts this program writes into its files, with the weekday in the
// language of the day they were written: a saved scan's day-month-year
// "3-5-2024 Fri 14:05:09" and a disk image's year/month/day
// "2024/5/3 Fri 14:05:09". Returns the text with the weekday of its date in
// `locale`'s language, the rest as stored; any other text (or a date that
// does not exist) as it is.
QString StoredDateTextIn(const QString& stored, const QLocale& locale);
