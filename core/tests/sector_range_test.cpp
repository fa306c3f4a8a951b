// The imaging range: its writers, the divide-by-8 load, validation of the
// entered run, the source-click flags and the texts handed to the imaging run.
#include "core/sector_range.h"

#include "core/drive_records.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// One range object goes through three writers in turn, so each must overwrite available and
// selected alike and leave nothing of the previous source behind. The end is the first sector past
// the run, which makes the count a plain subtraction.
TEST(SectorRange, WritersSetAvailableAndSelectedHalfOpen)
{
    SectorRange r;
    DiskRecord d;
    d.totalSectors = 131072;
    SetSectorRangeFromDisk(r, d);
    EXPECT_EQ(r.availableStart, 0);
    EXPECT_EQ(r.availableEnd, 131072);
    EXPECT_EQ(r.selectedStart, 0);
    EXPECT_EQ(r.selectedEnd, 131072);
    EXPECT_EQ(SectorRangeSelectedCount(r), 131072);
    EXPECT_TRUE(SectorRangeIsValid(r));

    // The end is already start plus count, 2048 + 4096 = 6144, and the selected count gets back to
    // 4096 as 6144 - 2048.
    VolumeRecord v;
    v.startSector = 2048;
    v.sectorCount = 4096;
    v.endSector = 6144;
    SetSectorRangeFromVolume(r, v);
    EXPECT_EQ(r.availableStart, 2048);
    EXPECT_EQ(r.selectedEnd, 6144);
    EXPECT_EQ(SectorRangeSelectedCount(r), 4096);

    SetSectorRangeFromImage(r, 6ull << 30);   // beyond 32 bits
    EXPECT_EQ(r.availableStart, 0);
    EXPECT_EQ(r.availableEnd, std::int64_t(6) << 30);

    d.totalSectors = ~0ull;   // clamped, never negative
    // As a signed 64-bit number, all ones would read as -1, so the writer has to limit the count
    // before storing it.
    SetSectorRangeFromDisk(r, d);
    EXPECT_GT(r.availableEnd, 0);
}

// Loading turns sectors into the smaller numbers the dialog shows, and validating turns them back.
// Each row goes the whole way round and must end on the exact sectors it began with.
TEST(SectorRange, LoadScalesLargeSourcesBy8)
{
    struct Case {
        std::int64_t start, end;
        bool scaled;
        std::int64_t shownStart, shownEnd, startRem, endRem;
    };
    // An end of 1953525168 is still shown as it is, and one sector more switches scaling on:
    // 1953525169 = 244190646 * 8 + 1. The fourth row is only 1953503997 sectors long yet is
    // scaled, because the end counts and not the length. The last row is the largest end that
    // dividing by 8 keeps within 31 bits: 2147483647 * 8 + 7.
    const Case cases[] = {
        {0, 1953525168, false, 0, 1953525168, 0, 0},
        {0, 1953525169, true, 0, 244190646, 0, 1},
        {2048, 6144, false, 2048, 6144, 0, 0},
        {1953525171, 3907029168, true, 244190646, 488378646, 3, 0},
        {0, kSectorRangeShownLimit, true, 0, 2147483647, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        SectorRange r;
        // Set beforehand so that the zero expected at the end of the row shows that the flag was
        // cleared on the way.
        r.reloadPending = 1;
        SetSectorRangeSource(r, c.start, c.end);
        LoadSectorRange(r);
        EXPECT_EQ(r.scaledBy8 != 0, c.scaled);
        EXPECT_EQ(r.shownStart, c.shownStart);
        EXPECT_EQ(r.shownEnd, c.shownEnd);
        EXPECT_LE(r.shownEnd, 2147483647);
        // After a load the selected pair is in shown units, not sectors. It holds sectors again
        // only once ValidateSectorRange has run, so the two stages must not be mixed.
        EXPECT_EQ(r.selectedStart, r.shownStart);
        EXPECT_EQ(r.selectedEnd, r.shownEnd);
        // The remainders are what the division drops. Without them a scaled end could not be
        // mapped back to its exact sector.
        if (c.scaled) {
            EXPECT_EQ(r.startRemainder, c.startRem);
            EXPECT_EQ(r.endRemainder, c.endRem);
        }
        // Leaving the dialog at the ends maps back to the whole source; the
        // ending box offers the last sector, one below the end.
        EXPECT_EQ(SectorRangeShownLast(r), r.shownEnd - 1);
        // The second text names the last unit, included, so validation adds one before scaling up.
        // For the second row that is (244190645 + 1) * 8 + 1 = 1953525169.
        EXPECT_TRUE(ValidateSectorRange(r, QString::number(r.shownStart), QString::number(SectorRangeShownLast(r))));
        EXPECT_EQ(r.selectedStart, c.start);
        EXPECT_EQ(r.selectedEnd, c.end);
        EXPECT_TRUE(SectorRangeIsValid(r));
        EXPECT_EQ(r.reloadPending, 0);
    }
}

// Both entries must be plain numbers inside the source, with the last not below the first. A
// refused entry doesn't keep the earlier selection or a trimmed one: the selection goes back to
// the whole source, so it is valid after either answer.
TEST(SectorRange, ValidationTable)
{
    struct Case {
        const char* start;
        const char* last;   // the last sector, included
        bool valid;
        std::int64_t selStart, selEnd;   // in sectors, half-open
    };
    // Source 2048 .. 6144, not scaled: sectors 2048 to 6143.
    const Case plain[] = {
        {"2048", "6143", true, 2048, 6144},
        {"3000", "3999", true, 3000, 4000},
        {"4000", "4000", true, 4000, 4001},   // one sector
        {"4000", "3999", false, 2048, 6144},
        {"4000", "3000", false, 2048, 6144},
        {"1000", "4000", false, 2048, 6144},
        {"3000", "6144", false, 2048, 6144},   // one past the last sector
        {"3000", "7000", false, 2048, 6144},
        {"", "4000", false, 2048, 6144},
        {"30a0", "4000", false, 2048, 6144},
        {"-1", "4000", false, 2048, 6144},
        {"3000", "99999999999999999999999", false, 2048, 6144},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.last);
        SectorRange r;
        // Each row loads a fresh range, so no result depends on the row before it.
        SetSectorRangeSource(r, 2048, 6144);
        LoadSectorRange(r);
        EXPECT_EQ(ValidateSectorRange(r, QLatin1String(c.start), QLatin1String(c.last)), c.valid);
        EXPECT_EQ(r.selectedStart, c.selStart);
        EXPECT_EQ(r.selectedEnd, c.selEnd);
        EXPECT_TRUE(SectorRangeIsValid(r));
    }

    // Scaled: an inner run keeps the source's offsets modulo 8.
    SectorRange r;
    // The two ends leave different remainders here, 3 for the start and 2 for the end, so mixing
    // them up would show in the results below.
    SetSectorRangeSource(r, 1953525171, 3907029170);
    LoadSectorRange(r);
    ASSERT_EQ(r.scaledBy8, 1);
    EXPECT_TRUE(ValidateSectorRange(r, QStringLiteral("300000000"), QStringLiteral("399999999")));
    // 300000000 becomes 2400000003. The last unit 399999999 is included, so the end is 400000000 *
    // 8 + 2 = 3200000002.
    EXPECT_EQ(r.selectedStart, 300000000LL * 8 + 3);
    EXPECT_EQ(r.selectedEnd, 400000000LL * 8 + 2);
    EXPECT_TRUE(SectorRangeIsValid(r));
    // Both numbers lie far below the first shown unit, 244190646. The refusal also has to replace
    // the inner run accepted just before with the whole source.
    EXPECT_FALSE(ValidateSectorRange(r, QStringLiteral("1"), QStringLiteral("2")));
    EXPECT_EQ(r.selectedStart, r.availableStart);
    EXPECT_EQ(r.selectedEnd, r.availableEnd);
}

TEST(SectorRange, SourcesBeyondThirtyTwoBitsShownWithALargerDivisor)
{
    struct Case {
        std::int64_t start, end, divisor;
    };
    // The divisor doubles from 8 until the shown end fits in 31 bits. For 39062500000, 16 would
    // still give 2441406250, while 32 gives 1220703125. The largest 64-bit end needs 2^32, which
    // leaves exactly 2147483647.
    const Case cases[] = {
        {0, kSectorRangeShownLimit, 8},
        {0, kSectorRangeShownLimit + 1, 16},
        {2048, 39062500000, 32},   // a 20 TB disk's volume
        {7, 40000000005, 32},
        {0, std::numeric_limits<std::int64_t>::max(), std::int64_t{1} << 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        SectorRange r;
        SetSectorRangeSource(r, c.start, c.end);
        LoadSectorRange(r);
        // The flag only says that the range is scaled; it stays 1 for larger divisors too. The
        // factor itself must be taken from shownDivisor.
        EXPECT_EQ(r.scaledBy8, 1);
        EXPECT_EQ(r.shownDivisor, c.divisor);
        EXPECT_LE(r.shownEnd, 2147483647);
        EXPECT_EQ(r.shownEnd, c.end / c.divisor);
        EXPECT_EQ(r.endRemainder, c.end % c.divisor);
        // Both ends map back to the exact sectors.
        EXPECT_TRUE(ValidateSectorRange(r, QString::number(r.shownStart), QString::number(r.shownEnd - 1)));
        EXPECT_EQ(r.selectedStart, c.start);
        EXPECT_EQ(r.selectedEnd, c.end);
        // An inner run stays inside the source.
        const std::int64_t a = r.shownStart + 1;
        // b is the end of the inner run, not included, so the text passed for the last unit is b -
        // 1. For the source 7 to 40000000005, a = 1 gives sector 1 * 32 + 7 = 39, and b =
        // 1249999999 gives 39999999973.
        const std::int64_t b = r.shownEnd - 1;
        EXPECT_TRUE(ValidateSectorRange(r, QString::number(a), QString::number(b - 1)));
        EXPECT_EQ(r.selectedStart, a * c.divisor + c.start % c.divisor);
        EXPECT_EQ(r.selectedEnd, b * c.divisor + c.end % c.divisor);
        EXPECT_TRUE(SectorRangeIsValid(r));
    }
}

// The return value is true only when the click brings in a new source. Clicking the same one again
// just raises sameSourceClicked, and passing false drops the source and clears that flag.
TEST(SectorRange, SourceClickFlags)
{
    SectorRange r;
    EXPECT_EQ(r.sourceId, -1);
    EXPECT_TRUE(NoteSectorRangeSourceClick(r, 257, true));
    EXPECT_EQ(r.sourceId, 257);
    EXPECT_EQ(r.reloadPending, 1);
    EXPECT_EQ(r.sameSourceClicked, 0);
    EXPECT_FALSE(NoteSectorRangeSourceClick(r, 257, true));
    EXPECT_EQ(r.sameSourceClicked, 1);
    EXPECT_FALSE(NoteSectorRangeSourceClick(r, 300, false));
    EXPECT_EQ(r.sourceId, -1);
    EXPECT_EQ(r.sameSourceClicked, 0);
    // Puts a source and a pending reload back, so that the reset has something to clear.
    NoteSectorRangeSourceClick(r, 258, true);
    ResetSectorRangeSource(r, true);
    EXPECT_EQ(r.sourceId, -1);
    EXPECT_EQ(r.reloadPending, 0);
    EXPECT_EQ(r.sameSourceClicked, 0);
}

TEST(SectorRange, RunTexts)
{
    EXPECT_EQ(SectorRangeText(std::int64_t(6) << 30), QStringLiteral("6442450944"));
    // The value needs more than 32 bits, so the text must be parsed as a 64-bit number. Empty text
    // gives 0, and a stray letter discards the whole number instead of keeping the leading 12.
    EXPECT_EQ(ParseSectorRangeText(QStringLiteral("6442450944")), 6442450944ull);
    EXPECT_EQ(ParseSectorRangeText(QString()), 0u);
    EXPECT_EQ(ParseSectorRangeText(QStringLiteral("12x")), 0u);
}

} // namespace
