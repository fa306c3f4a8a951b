/*
 * Checks the table that maps a volume to its recovery engine: by the bytes at the volume's start,
 * by family, file-system code, kind, scanner code or entry code. Small builders make just enough
 * of a boot sector, superblock or volume header for the probes to judge, and case tables pair
 * stored timestamps with the moment or text a row must give. The lookups are expected to return
 * the very same row, so results are compared as pointers. The table is shared by all the tests: a
 * row added through ScopedEngineRow must leave with its scope, or the checks that expect only
 * built-in rows would fail.
 */
#include "engines/registry/engine_table.h"

#include "core/date_time.h"
#include "core/drive_records.h"
#include "engines/common/scan_engine.h"

#include <QSet>
#include <QTimeZone>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Copies exactly eight bytes from oemName to offset 3, so a shorter name must be padded with
// spaces, as "NTFS    " is. All after the name stays zero, even the last two bytes of the sector,
// so the NTFS and exFAT cases expect a match on little more than the name.
std::array<std::uint8_t, engines::kProbeBytes> sectorWith(const char* oemName)
{
    std::array<std::uint8_t, engines::kProbeBytes> s{};
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    std::memcpy(s.data() + 3, oemName, 8);
    return s;
}

// A FAT16 boot sector: 512-byte sectors, 4 per cluster, 1 reserved, two
// FATs of 20 sectors, 512 root entries, 20,000 sectors.
std::array<std::uint8_t, engines::kProbeBytes> fat16BootSector()
{
    // The numbers must agree with each other: 1 reserved + 2 x 20 FAT sectors + 32 root directory
    // sectors (512 entries of 32 bytes) put the data at sector 73, and (20000 - 73) / 4 gives 4981
    // clusters, inside the FAT16 range of 4085 to 65524. Changing one field alone can move the
    // volume to another FAT width.
    std::array<std::uint8_t, engines::kProbeBytes> s = sectorWith("MSDOS5.0");
    // Copies the value in the host's byte order, which matches the little-endian fields on disk
    // only on a little-endian host.
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(s.data() + at, &v, 2); };
    put16(11, 512);
    s[13] = 4;
    put16(14, 1);
    s[16] = 2;
    put16(17, 512);
    put16(19, 20000);
    s[21] = 0xF8;
    put16(22, 20);
    std::memcpy(s.data() + 54, "FAT16   ", 8);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// The start of an ext volume: zeros, then the superblock at byte 1024 with
// its magic, 1 KiB blocks and some inodes and blocks per group.
std::array<std::uint8_t, engines::kProbeBytes> extVolumeStart(std::uint32_t logBlockSize = 0)
{
    std::array<std::uint8_t, engines::kProbeBytes> s{};
    // Offsets are relative to the superblock, so the probe buffer must reach past byte 1024 + 57,
    // the last one written here.
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(s.data() + 1024 + at, &v, 4); };
    put32(0, 2048);            // inodes
    put32(4, 8192);            // blocks
    // The block size is 1024 shifted left by this value: 0 gives 1 KiB, while the 12 used by one
    // probe case gives 4 MiB, which the ext probe must refuse although the magic is right.
    put32(24, logBlockSize);
    put32(32, 8192);           // blocks per group
    put32(40, 2048);           // inodes per group
    // The magic 0xEF53 is stored low byte first.
    s[1024 + 56] = 0x53;
    s[1024 + 57] = 0xEF;
    return s;
}

} // namespace

TEST(EngineTable, EachBuiltInRowIsWholeAndItsEngineMatchesIt)
{
    // These sets span all rows: a family, code or name met twice would leave a lookup by that key
    // with two candidates.
    QSet<int> families;
    QSet<int> fsCodes;
    QSet<QString> names;
    int unrecognised = 0;
    for (const engines::EngineRow* row : engines::engineRows()) {
        SCOPED_TRACE(row->name);
        EXPECT_FALSE(families.contains(row->family));
        families.insert(row->family);
        // Names are compared in lower case because rowByName must ignore case; two names differing
        // only in case would be one name to it.
        EXPECT_FALSE(names.contains(QString::fromLatin1(row->name).toLower()));
        names.insert(QString::fromLatin1(row->name).toLower());
        // The optical row is chosen by the optical source, never by a
        // volume's code or start.
        const bool optical = row->family == kFamilyOptical;
        // Classic HFS volumes are known by their family only.
        ASSERT_EQ(row->fsCodes.empty(), optical || row->family == kFamilyHfs);
        for (std::uint8_t code : row->fsCodes) {
            EXPECT_FALSE(fsCodes.contains(code));
            fsCodes.insert(code);
        }
        unrecognised += row->scansUnrecognised ? 1 : 0;
        // Fatal on failure, since make is called straight after. Only the optical row may lack a
        // probe.
        ASSERT_TRUE((row->probe || optical) && row->make && row->engine && row->use && row->modifyTime);
        const std::unique_ptr<ScanEngine> engine = row->make();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->scannerCode(), row->scannerCode);
        EXPECT_EQ(engine->rootId(), row->rootId);
        // Holds only while no registered row shadows a built-in family, so a test that adds rows
        // must have removed them by now.
        EXPECT_EQ(engines::rowForFamily(row->family), row);
        EXPECT_EQ(engines::rowByName(QString::fromLatin1(row->name).toUpper()), row);
    }
    // Set equality works both ways: a built-in row dropped and a new one added without extending
    // this list both fail.
    EXPECT_EQ(families, (QSet<int>{kFamilyFat, kFamilyExFat, kFamilyNtfs, kFamilyExt, kFamilyHfsPlus, kFamilyHfs,
                                   kFamilyOptical}));
    EXPECT_EQ(unrecognised, 1) << "one engine takes volumes without a recognised file system";
}

namespace {

// A volume's start with an HFS+ header (signature, version, block size
// 4096) or a classic master directory block (allocation blocks of 512
// bytes; `wrapper`: it embeds an HFS+ volume) at byte 1024.
std::array<std::uint8_t, engines::kProbeBytes> hfsVolumeStart(const char* signature, std::uint16_t version,
                                                             bool wrapper = false)
{
    // HFS fields are big-endian, so a single byte sets each number. Byte 42 is the third of the
    // four at 40 to 43: 00 00 10 00 is 4096. Likewise byte 22 in the field at 20 to 23: 00 00 02
    // 00 is 512.
    std::array<std::uint8_t, engines::kProbeBytes> s{};
    std::uint8_t* h = s.data() + 1024;
    std::memcpy(h, signature, 2);
    // Both "H+" and "HX" take this branch; "BD" takes the other, where version is ignored and
    // wrapper decides whether the embedded volume's signature is written.
    if (signature[0] == 'H') {
        h[3] = static_cast<std::uint8_t>(version);
        h[42] = 0x10;   // block size 4096
    } else {
        h[22] = 0x02;   // allocation block size 512
        if (wrapper) {
            h[124] = 'H';
            h[125] = '+';
        }
    }
    return s;
}

} // namespace

// Each start goes to all the probes at once. Demanding exactly one match catches a probe that has
// grown too lax as well as one that misses its own volume; the wrapper case, for instance, must be
// claimed by HFS+ and refused by classic HFS.
TEST(EngineTable, TheProbesTellTheBuiltInFileSystemsApart)
{
    const struct {
        const char* what;
        std::array<std::uint8_t, engines::kProbeBytes> sector;
        const char* engine;   // null: no row
    } cases[] = {
        {"NTFS", sectorWith("NTFS    "), "NTFS"},
        {"exFAT", sectorWith("EXFAT   "), "exFAT"},
        {"FAT16", fat16BootSector(), "FAT"},
        {"ext superblock at byte 1024", extVolumeStart(), "ext"},
        {"ext magic with an unknown block size", extVolumeStart(12), nullptr},
        {"HFS+ volume header at byte 1024", hfsVolumeStart("H+", 4), "HFS+"},
        {"HFSX volume header at byte 1024", hfsVolumeStart("HX", 5), "HFS+"},
        {"HFS+ signature with an unknown version", hfsVolumeStart("H+", 9), nullptr},
        {"classic HFS master directory block", hfsVolumeStart("BD", 0), "HFS"},
        {"HFS wrapper of an HFS+ volume", hfsVolumeStart("BD", 0, true), "HFS+"},
        {"zeros", {}, nullptr},
        {"unknown name", sectorWith("XFS     "), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<const engines::EngineRow*> matches = engines::probeVolumeStart(c.sector.data());
        // Handled first, because front() on an empty list is undefined.
        if (!c.engine) {
            EXPECT_TRUE(matches.empty());
            continue;
        }
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_STREQ(matches.front()->name, c.engine);
    }
}

TEST(EngineTable, TwoProbesThatAcceptOneSectorAreBothReported)
{
    engines::EngineRow lookalike;
    lookalike.name = "Lookalike";
    lookalike.family = 0x42;
    // Looks at four bytes only, so it accepts the same sector as the built-in NTFS probe.
    lookalike.probe = [](const std::uint8_t* s) { return std::memcmp(s + 3, "NTFS", 4) == 0; };
    engines::ScopedEngineRow added(lookalike);
    const std::array<std::uint8_t, engines::kProbeBytes> sector = sectorWith("NTFS    ");
    const std::vector<const engines::EngineRow*> matches = engines::probeVolumeStart(sector.data());
    ASSERT_EQ(matches.size(), 2u);
    // The order is part of the check: the built-in row comes first, the registered one after it.
    EXPECT_STREQ(matches[0]->name, "NTFS");
    EXPECT_EQ(matches[1], &added.row());
}

TEST(EngineTable, AVolumeFindsItsRowByFamilyThenByFileSystemCode)
{
    // The cases fix the order of precedence. A raw code goes to the FAT row even when the family
    // says NTFS; otherwise a decided family beats the code, so kFsNtfs with kFamilyExt gives ext;
    // the code counts only while the family is undecided. The optical family gives no row at all
    // and doesn't fall back to the code.
    const struct {
        std::uint8_t fsCode;
        std::uint8_t family;
        int expectedFamily;   // 0: no row
    } cases[] = {
        {kFsRaw, kFamilyUndecided, kFamilyFat},   {kFsRaw, kFamilyNtfs, kFamilyFat},
        {kFsFat32, kFamilyUndecided, kFamilyFat}, {kFsFat12, kFamilyUndecided, kFamilyFat},
        {kFsExFat, kFamilyUndecided, kFamilyExFat}, {kFsNtfs, kFamilyNtfs, kFamilyNtfs},
        {kFsNtfs, kFamilyUndecided, kFamilyNtfs}, {kFsNtfs, kFamilyExt, kFamilyExt},
        {kFsNtfs, kFamilyHfsPlus, kFamilyHfsPlus}, {kFsNtfs, kFamilyOptical, 0},
        {kFsFat12, kFamilyHfs, kFamilyHfs},       {0xAF, kFamilyUndecided, kFamilyHfsPlus},
        {0x55, kFamilyUndecided, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fsCode) << "/" << int(c.family));
        const engines::EngineRow* row = engines::rowForVolume(c.fsCode, c.family);
        // A null row is turned into 0 so that one comparison covers both outcomes.
        EXPECT_EQ(row ? row->family : 0, c.expectedFamily);
    }
}

TEST(EngineTable, EachRowRestoresTimesInItsFileSystemsForm)
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    // 2021-01-01 06:00:00 as DOS words (time low, date high), as a packed
    // DOS timestamp and 2020-06-15 12:30:00 UTC as a FILETIME.
    const std::uint64_t dosWords = (std::uint64_t{0x5221} << 32) | 0x3000;
    // The same two words joined into 32 bits, 0x52213000: the date 0x5221 is year 41 from 1980,
    // month 1, day 1, and the time 0x3000 is hour 6. Being 32 bits wide, it has to be widened
    // before a case shifts it into the high half.
    const std::uint32_t packed = (0x5221u << 16) | 0x3000u;
    const QDateTime dosMoment(QDate(2021, 1, 1), QTime(6, 0), local);
    const QDateTime utcMoment(QDate(2020, 6, 15), QTime(12, 30), QTimeZone::utc());
    // A FILETIME counts 100 ns ticks from 1601, and 11644473600 is the seconds from then to 1970.
    // Here (1592224200 + 11644473600) x 10000000 = 132366978000000000, which fits easily in 64
    // bits.
    const std::uint64_t filetime = (static_cast<std::uint64_t>(utcMoment.toSecsSinceEpoch()) + 11644473600ull) * 10000000ull;
    // With this origin the FAT, exFAT and ext rows must read the time as a FILETIME, while another
    // nonzero origin, such as 12345, means DOS words.
    const std::uint64_t foreignNtfs = 0xFFFFFE;
    // Optical times are decimal digits: 5122009 is day 5, month 12, year 2009, its leading zero
    // dropped, and 123045 is 12:30:45. In the last case 32132009 would be day 32 of month 13, so
    // no time may come back. For classic HFS, adding offsetFromUtc turns the moment into local
    // wall-clock seconds before 2082844800, the seconds from 1904 to 1970, moves it to the HFS
    // epoch.
    const struct {
        std::uint8_t family;
        std::uint64_t time;
        std::uint64_t origin;
        std::optional<QDateTime> expected;
    } cases[] = {
        {kFamilyFat, dosWords, 0, dosMoment},
        {kFamilyFat, filetime, foreignNtfs, utcMoment},
        {kFamilyFat, 0, 0, std::nullopt},
        {kFamilyNtfs, filetime, 0, utcMoment},
        {kFamilyNtfs, dosWords, 12345, dosMoment},   // a FAT entry inside the NTFS volume
        {kFamilyExFat, std::uint64_t{packed} << 32, 0, dosMoment},
        {kFamilyExFat, packed, 0, dosMoment},
        {kFamilyExFat, dosWords, 12345, dosMoment},
        {kFamilyExFat, filetime, foreignNtfs, utcMoment},
        // ext: seconds since 1970 in the low half, with or without a
        // creation time in the high half (ext2 and ext3 keep none).
        {kFamilyExt, static_cast<std::uint64_t>(utcMoment.toSecsSinceEpoch()), 0, utcMoment},
        {kFamilyExt, (std::uint64_t{0x12345678} << 32) | static_cast<std::uint64_t>(utcMoment.toSecsSinceEpoch()), 0,
         utcMoment},
        {kFamilyExt, 0, 0, std::nullopt},
        {kFamilyExt, filetime, foreignNtfs, utcMoment},
        {kFamilyExt, dosWords, 12345, dosMoment},   // a FAT entry met on the ext volume
        // A disc's recording time: 12:30:45 on 5 December 2009, local.
        {kFamilyOptical, (std::uint64_t{5122009} << 32) | 123045u, 0,
         QDateTime(QDate(2009, 12, 5), QTime(12, 30, 45), local)},
        {kFamilyOptical, 0, 0, std::nullopt},
        // HFS dates: seconds since 1904, UTC on HFS+, local on classic HFS.
        {kFamilyHfsPlus, static_cast<std::uint64_t>(utcMoment.toSecsSinceEpoch() + 2082844800), 0, utcMoment},
        {kFamilyHfs, static_cast<std::uint64_t>(dosMoment.toSecsSinceEpoch() + dosMoment.offsetFromUtc() + 2082844800),
         0, dosMoment},
        {kFamilyHfsPlus, 0, 0, std::nullopt},
        {kFamilyOptical, (std::uint64_t{32132009} << 32) | 123045u, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.family) << " " << c.time << " " << c.origin);
        const engines::EngineRow* row = engines::rowForFamily(c.family);
        ASSERT_NE(row, nullptr);
        // QDateTime equality compares moments, not zones, so a row may answer in UTC or local
        // time, but reading a local clock as UTC fails wherever the two differ.
        EXPECT_EQ(row->modifyTime(c.time, c.origin), c.expected);
    }
}

// Unlike modifyTime, listTime converts nothing to the local zone, so the expected texts are fixed
// strings that hold on a machine in any zone. That is also why HFS+ and classic HFS must show the
// same text for the same stored seconds here.
TEST(EngineTable, EachRowListsDatesAsStoredInItsFileSystemsForm)
{
    // The same moments as above, as the file list shows them: the stored
    // wall clock, no zone applied.
    const QDateTime utcMoment(QDate(2020, 6, 15), QTime(12, 30), QTimeZone::utc());
    const std::uint64_t utcSeconds = static_cast<std::uint64_t>(utcMoment.toSecsSinceEpoch());
    const std::uint64_t filetime = (utcSeconds + 11644473600ull) * 10000000ull;
    const std::uint64_t dosWords = (std::uint64_t{0x5221} << 32) | 0x3000;
    // Kept in 64 bits, unlike in the test above, so a case can shift it by 32 without losing it.
    const std::uint64_t packed = (0x5221u << 16) | 0x3000u;
    const std::uint64_t foreignNtfs = 0xFFFFFE;
    const char* const dosShown = "2021-01-01 06:00:00";
    const char* const utcShown = "2020-06-15 12:30:00";
    const struct {
        std::uint8_t family;
        std::uint64_t time;
        std::uint64_t origin;
        std::uint8_t entryKind;
        const char* shown;   // null: no date
    } cases[] = {
        {kFamilyFat, dosWords, 0, 0, dosShown},
        {kFamilyFat, filetime, foreignNtfs, 0, utcShown},
        {kFamilyFat, 0, foreignNtfs, 0, nullptr},
        {kFamilyNtfs, filetime, 0, 0, utcShown},
        {kFamilyNtfs, dosWords, foreignNtfs, 0, dosShown},   // every entry with an origin by its DOS words
        {kFamilyExFat, packed << 32, 0, 0, dosShown},
        {kFamilyExFat, dosWords, 12345, 0, dosShown},
        {kFamilyExt, utcSeconds, 0, 0, utcShown},
        {kFamilyExt, 0, 0, 0, nullptr},
        {kFamilyExt, filetime, foreignNtfs, 0, utcShown},
        {kFamilyHfsPlus, utcSeconds + 2082844800, 0, 0, utcShown},
        {kFamilyHfs, utcSeconds + 2082844800, 0, 0, utcShown},
        {kFamilyHfsPlus, dosWords, 12345, 0, dosShown},
        {kFamilyOptical, (std::uint64_t{5122009} << 32) | 123045u, 0, 0, "2009-12-05 12:30:45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.family) << " " << c.time << " " << c.origin);
        const engines::EngineRow* row = engines::rowForFamily(c.family);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->listTime, nullptr);
        SystemTime shown;
        const bool dated = row->listTime(c.time, c.origin, c.entryKind, shown);
        EXPECT_EQ(dated, c.shown != nullptr);
        // The text is compared only when a date was both expected and given; a mismatch between
        // the two has already been reported by the line before.
        if (dated && c.shown) {
            const QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", shown.wYear, shown.wMonth,
                                                   shown.wDay, shown.wHour, shown.wMinute, shown.wSecond);
            EXPECT_EQ(text, QLatin1String(c.shown));
        }
    }
    // These flags are separate from listTime: the ext row above still yields a date when asked,
    // although it is marked as listing none.
    EXPECT_TRUE(engines::rowForFamily(kFamilyExt)->listsNoDate);
    EXPECT_TRUE(engines::rowForFamily(kFamilyOptical)->listsModifyTimeOnly);
}

TEST(EngineTable, TheRowsSayWhatTheResultsWindowFilesAndShows)
{
    // A root holds the whole shown volume where its row says so.
    const struct {
        // Family and root are both needed, as roots are shared: FAT, exFAT and ext all use
        // kRootFat. Sharing a root isn't enough either: the HFS root holds the volume for HFS+ but
        // not for classic HFS, and kRootFat doesn't for optical, though it is that row's rootId.
        std::uint8_t family;
        std::uint32_t parent;
        bool holds;
    } roots[] = {
        {kFamilyFat, ReservedFolderId::kRootFat, true},      {kFamilyExFat, ReservedFolderId::kRootFat, true},
        {kFamilyExt, ReservedFolderId::kRootFat, true},      {kFamilyNtfs, ReservedFolderId::kRootNtfs, true},
        {kFamilyHfsPlus, ReservedFolderId::kRootHfs, true},  {kFamilyHfs, ReservedFolderId::kRootHfs, false},
        {kFamilyNtfs, ReservedFolderId::kRootFat, false},    {kFamilyFat, ReservedFolderId::kRootHfs, false},
        {kFamilyOptical, ReservedFolderId::kRootFat, false}, {kFamilyUndecided, ReservedFolderId::kRootFat, false},
    };
    for (const auto& c : roots)
        EXPECT_EQ(engines::rootHoldsShownVolume(c.family, c.parent), c.holds) << int(c.family) << " " << c.parent;

    // The engines are reset family by family in this order.
    EXPECT_EQ(engines::resetStepFamilies(),
              (std::vector<std::uint8_t>{kFamilyFat, kFamilyExFat, kFamilyExt, kFamilyHfsPlus, kFamilyNtfs}));

    // The store finds a scan's row by its scanner code and an entry's by its
    // code; HFS+ and classic HFS share both, and the HFS+ row answers.
    const struct {
        int scanner;
        std::uint8_t entryCode;
        std::uint8_t family;
        std::uint32_t root;
    } codes[] = {
        {kScannerFat, kEntryFat, kFamilyFat, ReservedFolderId::kRootFat},
        {kScannerNtfs, kEntryNtfs, kFamilyNtfs, ReservedFolderId::kRootNtfs},
        {kScannerExFat, kEntryExFat, kFamilyExFat, ReservedFolderId::kRootFat},
        {kScannerExt, kEntryExt, kFamilyExt, ReservedFolderId::kRootFat},
        {kScannerHfs, kEntryHfs, kFamilyHfsPlus, ReservedFolderId::kRootHfs},
        {kScannerOptical, kEntryOptical, kFamilyOptical, ReservedFolderId::kRootFat},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.scanner);
        const engines::EngineRow* byScanner = engines::rowForScanner(c.scanner);
        ASSERT_NE(byScanner, nullptr);
        EXPECT_EQ(byScanner->family, c.family);
        EXPECT_EQ(byScanner->rootId, c.root);
        EXPECT_EQ(byScanner->entryCode, c.entryCode);
        // Scanner code and entry code must lead to the same row object, or a scan and the entries
        // it found would be handled by different rows.
        EXPECT_EQ(engines::rowForEntryCode(c.entryCode), byScanner);
    }
    EXPECT_EQ(engines::rowForScanner(0x7F), nullptr);
}

TEST(EngineTable, ARegisteredRowJoinsTheTableForItsLifetime)
{
    // Kept to compare addresses at the end: adding and removing rows must neither move nor replace
    // the built-in one.
    const engines::EngineRow* builtInFat = engines::rowForFamily(kFamilyFat);
    const std::size_t rows = engines::engineRows().size();
    {
        engines::EngineRow extra;
        extra.name = "Extra";
        extra.family = 0x41;
        extra.fsCodes = {0x41};
        engines::ScopedEngineRow added(extra);
        EXPECT_EQ(engines::engineRows().size(), rows + 1);
        EXPECT_EQ(engines::rowForFamily(0x41), &added.row());
        // With the family undecided, the row can be found only through its fsCodes.
        EXPECT_EQ(engines::rowForVolume(0x41, kFamilyUndecided), &added.row());

        // A row of a family that has one shadows it.
        engines::EngineRow otherFat;
        otherFat.name = "OtherFat";
        otherFat.family = kFamilyFat;
        // Declared after the first guard, so it is destroyed before it and the rows leave in
        // reverse order of joining.
        engines::ScopedEngineRow shadow(otherFat);
        EXPECT_EQ(engines::rowForFamily(kFamilyFat), &shadow.row());
    }
    EXPECT_EQ(engines::engineRows().size(), rows);
    EXPECT_EQ(engines::rowForFamily(0x41), nullptr);
    EXPECT_EQ(engines::rowForFamily(kFamilyFat), builtInFat);
}

TEST(EngineTable, EachKindNamesOneRowAndItsStoredCodes)
{
    // The codes each kind stands for in files and on disk, kept by its row.
    const struct {
        engines::Kind kind;
        std::uint8_t family;
        int scanner;
        std::uint8_t entryCode;
        // Compared as a vector, so the order counts too. The deep scan fuzzer picks a code by its
        // position in this list: for FAT, position 2 is kFsFat32, and the raw code is appended
        // behind it.
        std::vector<std::uint8_t> fsCodes;
        int typeFolderBlock;
        bool savesAllWhenAllMarked;
        bool lostVolumeListedAlone;
    } kinds[] = {
        {engines::Kind::Ntfs, kFamilyNtfs, kScannerNtfs, kEntryNtfs, {kFsNtfs}, 3, true, true},
        {engines::Kind::Fat, kFamilyFat, kScannerFat, kEntryFat, {kFsFat16, kFsFat12, kFsFat32}, 1, true, false},
        {engines::Kind::ExFat, kFamilyExFat, kScannerExFat, kEntryExFat, {kFsExFat}, 2, true, false},
        {engines::Kind::Ext, kFamilyExt, kScannerExt, kEntryExt, {0x83}, 4, false, true},
        {engines::Kind::HfsPlus, kFamilyHfsPlus, kScannerHfs, kEntryHfs, {0xAF}, 0, false, false},
        {engines::Kind::Hfs, kFamilyHfs, kScannerHfs, kEntryHfs, {}, 0, false, false},
        {engines::Kind::Optical, kFamilyOptical, kScannerOptical, kEntryOptical, {}, 0, false, false},
    };
    QSet<int> seen;
    for (const auto& c : kinds) {
        SCOPED_TRACE(int(c.kind));
        const engines::EngineRow* row = engines::rowOf(c.kind);
        // Fatal on failure, because the checks below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(engines::familyOf(c.kind), c.family);
        EXPECT_EQ(row, engines::rowForFamily(c.family));
        EXPECT_EQ(row->scannerCode, c.scanner);
        EXPECT_EQ(row->entryCode, c.entryCode);
        EXPECT_EQ(row->fsCodes, c.fsCodes);
        EXPECT_EQ(row->typeFolderBlock, c.typeFolderBlock);
        EXPECT_EQ(row->savesAllWhenAllMarked, c.savesAllWhenAllMarked);
        EXPECT_EQ(row->lostVolumeListedAlone, c.lostVolumeListedAlone);
        for (std::uint8_t code : c.fsCodes)
            EXPECT_EQ(engines::rowForFsCode(code), row) << int(code);
        // Collected so that the loop after this one can find a built-in row whose kind isn't in
        // the table above.
        seen.insert(int(c.kind));
    }
    // Every built-in row is of one kind, each kind of one row.
    for (const engines::EngineRow* row : engines::engineRows())
        EXPECT_TRUE(seen.contains(int(row->kind))) << row->name;
    // Unnamed is what a registered row's kind stays at when it isn't set, so it must never lead to
    // a row.
    EXPECT_EQ(engines::rowOf(engines::Kind::Unnamed), nullptr);
    EXPECT_EQ(engines::familyOf(engines::Kind::Unnamed), kFamilyUndecided);
    EXPECT_EQ(engines::rowForFsCode(0x55), nullptr);

    // A volume without a recognised file system, and a family not decided.
    EXPECT_TRUE(engines::unrecognisedFs(kFsRaw));
    EXPECT_FALSE(engines::unrecognisedFs(kFsFat12));
    EXPECT_EQ(engines::rowForUnrecognised(), engines::rowOf(engines::Kind::Fat));
    EXPECT_FALSE(engines::familyDecided(kFamilyUndecided));
    EXPECT_TRUE(engines::familyDecided(kFamilyHfs));

    // A registered row of a kind's family stands for the kind while it
    // lives; the kind's family byte stays.
    {
        engines::EngineRow otherFat;
        otherFat.name = "OtherFat";
        otherFat.family = kFamilyFat;
        engines::ScopedEngineRow shadow(otherFat);
        // The shadowing row never sets its kind, yet it answers for Kind::Fat: the kind is
        // resolved through its family, where the latest registered row wins.
        EXPECT_EQ(engines::rowOf(engines::Kind::Fat), &shadow.row());
        EXPECT_EQ(shadow.row().kind, engines::Kind::Unnamed);
        EXPECT_EQ(engines::familyOf(engines::Kind::Fat), kFamilyFat);
    }
    // The guard has gone out of scope, so the built-in row answers again, recognised by its own
    // kind.
    EXPECT_EQ(engines::rowOf(engines::Kind::Fat)->kind, engines::Kind::Fat);
}
