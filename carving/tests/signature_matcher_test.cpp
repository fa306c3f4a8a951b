// The matcher's walk over signature records, its two modes, the growth of
// user-added signatures, the extension texts, and the shared conventions
// (fixed-size routine, byte-order readers, dates).
#include "carve_test_support.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "core/unreadable_ranges.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace carvetest;

namespace {

SignatureRecord rec(std::uint8_t typeId, const QByteArray& header, const QByteArray& ext, std::uint32_t maxKb = 100,
                    std::uint8_t builtIn = 1, std::uint32_t offset = 0)
{
    SignatureRecord r;
    r.typeId = typeId;
    r.headerOffset = offset;
    r.headerLength = static_cast<std::uint8_t>(header.size());
    std::memcpy(r.headerBytes.data(), header.constData(), static_cast<std::size_t>(std::min<qsizetype>(header.size(), 15)));
    r.extension = ext;
    r.maxSizeKb = maxKb;
    r.builtIn = builtIn;
    r.selected = 1;
    return r;
}

std::shared_ptr<const std::vector<SignatureRecord>> list(std::vector<SignatureRecord> records)
{
    return std::make_shared<const std::vector<SignatureRecord>>(std::move(records));
}

const QByteArray kPngHeader("\x89PNG\r\n\x1a\n", 8);

class MatcherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
        GlobalAppInstance().scan.CarvedContainerKind.fill(0);
    }
    void TearDown() override { GlobalAppInstance().scan.StopRequested = 0; }

    // Writes `sectors` (each padded to 512 bytes) as disk 0.
    void makeDisk(const std::vector<QByteArray>& sectors)
    {
        QByteArray image;
        for (const QByteArray& s : sectors)
            image += s.leftJustified(512, '\x11', true);
        imagePath = dir.filePath(QStringLiteral("m%1.img").arg(++imageCount));
        ASSERT_TRUE(testutil::writeFile(imagePath, image));
        disk.reset();
        disk = std::make_unique<ImageDisk>(imagePath);
        firstSector = image.left(512);
    }

    std::uint8_t match(SignatureMatcher& m, bool carve, CarveResult* result, QString* ext, SkipCoveredClusters* skip,
                       std::uint64_t cluster = 0)
    {
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        std::memcpy(unit.data(), firstSector.constData(), 512);
        return m.MatchSignature(unit.data(), unit.size(), ext, nullptr, carve, result, 0, cluster, skip);
    }

    QTemporaryDir dir;
    QString imagePath;
    int imageCount = 0;
    std::unique_ptr<ImageDisk> disk;
    QByteArray firstSector;
    RawFileSys carver;
};

// Free clusters of a fake engine with 8 sectors per cluster; cluster n starts
// at sector n * 8.
class FakeClusters : public GrowthSource {
public:
    explicit FakeClusters(std::set<std::uint64_t> free) : m_free(std::move(free)) {}
    bool clusterWalkActive() const override { return true; }
    std::optional<std::uint64_t> nextFreeCluster(std::uint64_t c) const override
    {
        const auto it = m_free.upper_bound(c);
        if (it == m_free.end())
            return std::nullopt;
        return *it;
    }
    std::uint64_t clusterFirstSector(std::uint64_t c) const override { return c * 8; }
    std::uint32_t sectorsPerCluster() const override { return 8; }

private:
    std::set<std::uint64_t> m_free;
};

} // namespace

TEST_F(MatcherFixture, EarlierRecordRunsFirstAndARejectionPassesToTheNext)
{
    // A bitmap header: the GIF routine (first) rejects, the BMP routine accepts.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 2, 1078);
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 10, 54);
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 14, 40);
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 18, 16);
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 22, 16);
    bytes::putLe16(reinterpret_cast<std::uint8_t*>(bmp.data()) + 28, 32);
    makeDisk({bmp, QByteArray(), QByteArray(), QByteArray()});
    SignatureMatcher m(carver, kDrive, list({rec(18, "BM", "GIF"), rec(17, "BM", "BMP")}));
    CarveResult result;
    QString ext;
    SkipCoveredClusters skip = 0;
    ASSERT_EQ(match(m, true, &result, &ext, &skip), 1);
    EXPECT_EQ(ext, QStringLiteral("BMP"));
    EXPECT_EQ(result.size, 54u + 16 * 16 * 4);
    EXPECT_EQ(result.region, (PreviewRegion{0, 54 + 16 * 16 * 4, 0, 0}));
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QStringLiteral("16x16-0"));
    EXPECT_EQ(skip, 0);

    // Detection mode answers for the header alone.
    EXPECT_EQ(match(m, false, nullptr, nullptr, nullptr), 1);
}

TEST_F(MatcherFixture, AcceptWithSizeZeroEndsTheWalkWithoutAFile)
{
    makeDisk({QByteArray("AB")});
    SignatureMatcher m(carver, kDrive, list({rec(20, "AB", "DAT", 0), rec(21, "AB", "BIN", 4)}));
    CarveResult result;
    QString ext;
    EXPECT_EQ(match(m, true, &result, &ext, nullptr), 0);
    EXPECT_EQ(result.size, 0u);
    EXPECT_TRUE(ext.isEmpty());
}

TEST_F(MatcherFixture, DetectionMatchesWhereTheRoutineRejects)
{
    makeDisk({kPngHeader + QByteArray(100, '\0')});
    SignatureMatcher m(carver, kDrive, list({rec(19, kPngHeader, "PNG")}));
    CarveResult result;
    QString ext;
    EXPECT_EQ(match(m, false, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(match(m, true, &result, &ext, nullptr), 0);
    EXPECT_EQ(result.size, 0u);
    EXPECT_TRUE(GlobalAppInstance().scan.NameHint.isEmpty());
}

TEST_F(MatcherFixture, RecordsWithoutAHeaderOrARoutineAreNeverMatched)
{
    makeDisk({QByteArray("II*\0", 4) + QByteArray(600, 'x')});
    std::vector<SignatureRecord> records;
    SignatureRecord empty = rec(20, QByteArray(), "DAT");
    records.push_back(empty);
    SignatureRecord outside = rec(20, "xxxxx", "DAT", 4, 1, 510);     // reaches beyond the first sector
    records.push_back(outside);
    SignatureMatcher m(carver, kDrive, list(records));
    CarveResult result;
    QString ext;
    EXPECT_EQ(match(m, false, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(match(m, true, &result, &ext, nullptr), 0);
}

TEST_F(MatcherFixture, UserSignatureGrowsBySectorsUpToTheNextHeaderOrItsMaximum)
{
    const auto sigs = list({rec(19, kPngHeader, "PNG"), rec(236, "USR1", "usr", 1, 0)});
    struct Row {
        const char* name;
        QByteArray second;
        std::uint64_t size;
    };
    for (const Row& row : {Row{"plain data follows", QByteArray("data"), 1024},
                           Row{"a known header follows", kPngHeader, 512}}) {
        SCOPED_TRACE(row.name);
        makeDisk({QByteArray("USR1"), row.second, QByteArray(), QByteArray()});
        SignatureMatcher m(carver, kDrive, sigs);
        CarveResult result;
        QString ext;
        SkipCoveredClusters skip = 0;
        ASSERT_EQ(match(m, true, &result, &ext, &skip), 1);
        EXPECT_EQ(result.size, row.size);
        EXPECT_EQ(skip, 1);
        EXPECT_EQ(ext, QStringLiteral("usr"));
    }

    // A stop request ends the growth.
    makeDisk({QByteArray("USR1"), QByteArray(), QByteArray()});
    SignatureMatcher m(carver, kDrive, list({rec(236, "USR1", "usr", 100, 0)}));
    GlobalAppInstance().scan.StopRequested = 1;
    CarveResult result;
    QString ext;
    ASSERT_EQ(match(m, true, &result, &ext, nullptr), 1);
    EXPECT_EQ(result.size, 512u);
}

TEST_F(MatcherFixture, UserSignatureGrowsByFreeClusters)
{
    // Clusters 0..15 of 8 sectors; the unit is cluster 5.
    struct Row {
        const char* name;
        std::set<std::uint64_t> free;
        std::uint64_t headerAtCluster;   // 0: none
        std::uint64_t size;
    };
    const std::vector<Row> rows = {
        {"next free cluster holds a header", {5, 7, 9, 10}, 7, 4096},
        {"neither of the next two does", {5, 7, 9, 10}, 0, 12288},
        {"the unit's cluster is the last free one", {3, 5}, 0, 4096},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QByteArray> sectors(16 * 8);
        if (row.headerAtCluster)
            sectors[row.headerAtCluster * 8] = kPngHeader;
        sectors[5 * 8] = "USR1";
        makeDisk(sectors);
        firstSector = QByteArray("USR1").leftJustified(512, '\x11');
        FakeClusters clusters(row.free);
        SignatureMatcher m(carver, kDrive, list({rec(19, kPngHeader, "PNG"), rec(240, "USR1", "usr", 10, 0)}), &clusters);
        CarveResult result;
        QString ext;
        ASSERT_EQ(match(m, true, &result, &ext, nullptr, 5), 1);
        EXPECT_EQ(result.size, row.size);
    }
}

TEST(SignatureExtension, TextsOfAcceptedRecords)
{
    auto& kind = GlobalAppInstance().scan.CarvedContainerKind;
    struct Row {
        QByteArray ext;
        std::vector<std::size_t> flags;
        QString text;
    };
    const std::vector<Row> rows = {
        {"JPEG, JPG", {}, QStringLiteral("JPEG")},
        {"MPEG, MPG", {}, QStringLiteral("MPEG")},
        {"AIFF, AIF", {}, QStringLiteral("AIFF")},
        {"MIDI, MID", {}, QStringLiteral("MIDI")},
        {"TIFF, TIF", {}, QStringLiteral("TIFF")},
        {"jpeg, jpg", {}, QStringLiteral("jpeg, jpg")},
        {"PNG", {}, QStringLiteral("PNG")},
        {"Office", {kContainerOle2, kContainerWord, kContainerExcel}, QStringLiteral("XLS")},
        {"Office", {kContainerOle2, kContainerWord, kContainerPowerPoint}, QStringLiteral("PPT")},
        {"Office", {kContainerOoxml, kContainerWord}, QStringLiteral("DOCX")},
        {"Office", {kContainerOle2, kContainerOoxml, kContainerExcel}, QStringLiteral("XLS")},
        {"Office", {kContainerWord}, QString()},
        {"Office", {kContainerOle2}, QString()},
    };
    for (const Row& row : rows) {
        kind.fill(0);
        for (std::size_t f : row.flags)
            kind[f] = 1;
        EXPECT_EQ(SignatureMatcher::ExtensionText(row.ext), row.text) << row.ext.constData();
    }
    kind.fill(0);
}

TEST(CarveConventions, FixedSizeByteOrderAndDates)
{
    RawFileSys carver;
    CarveResult result;
    ASSERT_TRUE(carver.CarveFixedSize(&result, 4194304));
    EXPECT_EQ(result.size, 4ull << 30);
    EXPECT_EQ(result.region, (PreviewRegion{0, 0, 0, 0}));

    const std::uint8_t b[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(RawFileSys::ReadU32(b, 1), 0x12345678u);
    EXPECT_EQ(RawFileSys::ReadU32(b, 0), 0x78563412u);
    EXPECT_EQ(RawFileSys::ReadU16(b, 1), 0x1234);
    EXPECT_EQ(RawFileSys::ReadU16(b, 0), 0x3412);

    struct Row {
        const char* text;
        std::uint64_t stored;
    };
    const std::vector<Row> rows = {
        // 2012-05-06 10:11:12 is 1336299072 s after 1970, 11644473600 s after 1601.
        {"2012-05-06 10-11-12", (1336299072ull + 11644473600ull) * 10000000ull + kCarvedDateOffset},
        {"2012:05:06 10:11:12", (1336299072ull + 11644473600ull) * 10000000ull + kCarvedDateOffset},
        {"1601:01:01 00:00:00", kCarvedDateOffset},
        {"2012:13:06 10:11:12", kCarvedDateOffset},
        {"2011:02:29 00:00:00", kCarvedDateOffset},
        {"", kCarvedDateOffset},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CarvedDateFromText(row.text), row.stored) << row.text;
    EXPECT_EQ(CarvedDateFromText("2012:02:29 00:00:00"), (1330473600ull + 11644473600ull) * 10000000ull + kCarvedDateOffset);
}

TEST(CarveDispatch, TableNamesEveryBuiltInTypeId)
{
    for (int id = 0; id <= kLastBuiltInTypeId; ++id)
        EXPECT_NE(CarveRoutineFor(static_cast<std::uint8_t>(id)).name, nullptr) << id;
    EXPECT_STREQ(CarveRoutineFor(14).name, "CarveJpeg");
    EXPECT_EQ(CarveRoutineFor(14).arg, CarveArg::Skip);
    EXPECT_STREQ(CarveRoutineFor(8).name, "CarveKodakRaw");
    EXPECT_EQ(CarveRoutineFor(8).mode, 3);
    EXPECT_STREQ(CarveRoutineFor(200).name, "CarveFixedSize");
    EXPECT_STREQ(CarveRoutineFor(92).name, "CarveZip");
    EXPECT_EQ(CarveRoutineFor(236).name, nullptr);
    EXPECT_TRUE(HasCarveRoutine(19));
    EXPECT_TRUE(HasCarveRoutine(15));
    EXPECT_FALSE(HasCarveRoutine(236));
}

// Records at different offsets: a unit is compared with the records whose
// first byte it holds at their offsets, and they are tried in list order
// whatever their offsets, as a walk of the whole list would.
TEST_F(MatcherFixture, CandidatesAtSeveralOffsetsAreTriedInListOrder)
{
    QByteArray both(512, '\x11');
    both.replace(0, 2, "AB");
    both.replace(300, 3, "XYZ");
    struct Case {
        const char* name;
        std::vector<SignatureRecord> records;
        QByteArray sector;
        const char* extension;   // nullptr: no match
    };
    const Case cases[] = {
        {"offset 0 listed first", {rec(236, "AB", "at0", 1, 0), rec(237, "XYZ", "at300", 1, 0, 300)}, both, "at0"},
        {"offset 300 listed first", {rec(237, "XYZ", "at300", 1, 0, 300), rec(236, "AB", "at0", 1, 0)}, both, "at300"},
        {"same first byte, second one matches", {rec(236, "AC", "ac", 1, 0), rec(237, "AB", "ab", 1, 0)}, both, "ab"},
        {"first byte at the wrong offset", {rec(236, "XYZ", "x", 1, 0, 301)}, both, nullptr},
        {"header running past the sector is never compared", {rec(236, "XYZ", "x", 1, 0, 510)}, both, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDisk({c.sector, QByteArray("AB")});
        SignatureMatcher m(carver, kDrive, list(c.records));
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        std::memcpy(unit.data(), firstSector.constData(), 512);
        EXPECT_EQ(m.MayMatch(unit.data(), unit.size()), c.extension != nullptr);
        CarveResult result;
        QString ext;
        SkipCoveredClusters skip = 0;
        EXPECT_EQ(match(m, true, &result, &ext, &skip), c.extension ? 1 : 0);
        EXPECT_EQ(ext, c.extension ? QString::fromLatin1(c.extension) : QString());
        EXPECT_EQ(match(m, false, nullptr, nullptr, nullptr), c.extension ? 1 : 0);
    }
}

// Detection over random units with the shipped catalogue and twenty user
// records at scattered offsets agrees with comparing every record.
TEST(MatcherIndex, DetectionAgreesWithAWalkOfEveryRecord)
{
    std::vector<SignatureRecord> records = *shippedCatalogue();
    std::mt19937 rng(20);
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t offset = i < 10 ? 0 : static_cast<std::uint32_t>(rng() % 500);
        QByteArray header(static_cast<qsizetype>(1 + rng() % 3), '\0');
        for (auto& b : header)
            b = static_cast<char>(rng() % 4);   // small alphabet: frequent matches
        records.push_back(rec(static_cast<std::uint8_t>(236 + i), header, "usr", 1, 0, offset));
    }
    RawFileSys carver;
    SignatureMatcher m(carver, kDrive, list(records));
    for (int n = 0; n < 20000; ++n) {
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        for (auto& b : unit)
            b = static_cast<std::uint8_t>(rng() % (n % 2 ? 4 : 256));
        bool expected = false;
        for (const SignatureRecord& r : records) {
            const bool used = r.isMatchable() && (r.builtIn == 0 || HasCarveRoutine(r.typeId));
            if (used && std::memcmp(unit.data() + r.headerOffset, r.headerBytes.data(), r.headerLength) == 0)
                expected = true;
        }
        ASSERT_EQ(m.MatchSignature(unit.data(), unit.size(), nullptr, nullptr, false, nullptr, 0, 0, nullptr),
                  expected ? 1 : 0)
            << n;
        if (expected) {
            EXPECT_TRUE(m.MayMatch(unit.data(), unit.size()));
        }
    }
}

// Units that end at or just after a record's header offset: a header that
// does not fit never matches, a one-byte header on a unit's last byte does.
TEST(MatcherIndex, HeadersAtTheEndOfShortUnits)
{
    const std::vector<SignatureRecord> records = {
        rec(236, QByteArray("\x7E", 1), "one", 1, 0, 100),
        rec(237, QByteArray("\x5A\xA5", 2), "two", 1, 0, 200),
    };
    RawFileSys carver;
    SignatureMatcher m(carver, kDrive, list(records));
    struct Case {
        std::size_t unitBytes;
        std::size_t at;
        QByteArray bytes;
        bool matches;
    };
    const Case cases[] = {
        {100, 100, QByteArray("\x7E", 1), false},
        {101, 100, QByteArray("\x7E", 1), true},
        {102, 100, QByteArray("\x7E\x00", 2), true},
        {102, 100, QByteArray("\x7D\x7E", 2), false},
        {201, 200, QByteArray("\x5A", 1), false},
        {202, 200, QByteArray("\x5A\xA5", 2), true},
        {202, 200, QByteArray("\x5A\xA4", 2), false},
        {300, 200, QByteArray("\x5A\xA5", 2), true},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        std::memcpy(unit.data() + c.at, c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
        SCOPED_TRACE(testing::Message() << c.unitBytes << " bytes, header at " << c.at);
        EXPECT_EQ(m.DetectsSignature(unit.data(), c.unitBytes), c.matches);
        EXPECT_EQ(m.MatchSignature(unit.data(), c.unitBytes, nullptr, nullptr, false, nullptr, 0, 0, nullptr),
                  c.matches ? 1 : 0);
        if (c.matches) {
            EXPECT_TRUE(m.MayMatch(unit.data(), c.unitBytes));
        }
    }
}

// A unit of zeros (most of a formatted volume's free space) passes the first
// test of the shipped catalogue, whose MPEG and QuarkXPress headers start
// with two zero bytes, and yet matches nothing unless a record's header is
// zeros too. A header past the unit's first zeros still matches.
TEST_F(MatcherFixture, ABlankUnitMatchesOnlyARecordOfZeros)
{
    makeDisk({QByteArray(512, '\0'), QByteArray(512, '\0'), kPngHeader});
    std::vector<SignatureRecord> withZeros = *shippedCatalogue();
    withZeros.push_back(rec(236, QByteArray(4, '\0'), "nul", 1, 0, 300));
    std::vector<SignatureRecord> withLate = *shippedCatalogue();
    withLate.push_back(rec(236, "USR1", "usr", 1, 0, 500));
    struct Case {
        const char* what;
        std::vector<SignatureRecord> records;
        QByteArray unitHead;   // written at the unit's start (zeros elsewhere)
        std::size_t unitBytes;
        std::uint8_t matches;
        std::uint64_t size;    // of the carved file
        bool blankDetected;    // a whole unit of zeros holds a header
    };
    const Case cases[] = {
        {"shipped catalogue, blank unit", *shippedCatalogue(), QByteArray(), SignatureMatcher::kUnitBytes, 0, 0, false},
        {"shipped catalogue, short blank unit", *shippedCatalogue(), QByteArray(), 100, 0, 0, false},
        // Its growth stops at the next sector, which holds its header too.
        {"a record of zeros", withZeros, QByteArray(), SignatureMatcher::kUnitBytes, 1, 512, true},
        {"a header behind 500 zeros", withLate, QByteArray(500, '\0') + "USR1", SignatureMatcher::kUnitBytes, 1, 1024,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignatureMatcher m(carver, kDrive, list(c.records));
        const std::array<std::uint8_t, SignatureMatcher::kUnitBytes> blank{};
        EXPECT_EQ(m.DetectsSignature(blank.data(), blank.size()), c.blankDetected);
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        std::memcpy(unit.data(), c.unitHead.constData(), static_cast<std::size_t>(c.unitHead.size()));
        EXPECT_EQ(m.MatchSignature(unit.data(), c.unitBytes, nullptr, nullptr, false, nullptr, 0, 0, nullptr),
                  c.matches);
        // A carve that finds nothing leaves what a rejection leaves.
        CarveResult result;
        result.size = 7;
        result.date = 9;
        GlobalAppInstance().scan.NameHint = QStringLiteral("stale");
        GlobalAppInstance().scan.CarvedContainerKind[kContainerOle2] = 1;
        QString ext;
        SkipCoveredClusters skip = 0;
        EXPECT_EQ(m.MatchSignature(unit.data(), c.unitBytes, &ext, nullptr, true, &result, 0, 0, &skip), c.matches);
        EXPECT_EQ(result.size, c.size);
        EXPECT_EQ(result.date, 0u);
        EXPECT_TRUE(GlobalAppInstance().scan.NameHint.isEmpty());
        EXPECT_EQ(GlobalAppInstance().scan.CarvedContainerKind[kContainerOle2], 0);
    }
}

// Reads of a carve window inside the sectors a scan loop holds come from the
// held bytes; a read that runs past them takes the rest from the drive; the
// hold is per drive and ends when released. The window after the held one,
// held with it, serves the reads that run on into it.
TEST_F(MatcherFixture, WindowsReadTheHeldSectorsFromMemory)
{
    std::vector<QByteArray> sectors;
    for (int i = 0; i < 32; ++i)
        sectors.push_back(QByteArray(512, static_cast<char>('A' + i)));
    makeDisk(sectors);
    // Held sectors 10..19, marked so that their source shows.
    QByteArray held;
    for (int i = 10; i < 20; ++i)
        held += QByteArray(512, static_cast<char>('a' + i));
    const auto heldData = reinterpret_cast<const std::uint8_t*>(held.constData());
    const auto sectorOf = [](const CarveWindow& w, std::uint32_t k) { return static_cast<char>(w.data()[k * 512]); };
    const struct {
        const char* what;
        DriveId drive;
        std::uint64_t start;        // the window's first sector
        std::uint32_t sectorCount;
        bool hold;
        bool following;             // sectors 20..23 held as well
        QByteArray expected;        // the first byte of each sector read
    } cases[] = {
        {"inside", kDrive, 12, 4, true, false, "mnop"},
        {"to the end of the hold", kDrive, 16, 4, true, false, "qrst"},
        {"past the end of the hold", kDrive, 18, 4, true, false, "stUV"},
        {"starting before the hold", kDrive, 8, 4, true, false, "IJKL"},
        {"another drive", 0x81, 12, 2, true, false, ""},
        {"released", kDrive, 12, 2, false, false, "MN"},
        {"into the following buffer", kDrive, 18, 4, true, true, "st01"},
        {"inside the following buffer", kDrive, 21, 2, true, true, "12"},
        {"past the following buffer", kDrive, 22, 4, true, true, "23YZ"},
        {"across both buffers and past them", kDrive, 19, 6, true, true, "t0123Y"},
        {"starting before both", kDrive, 9, 2, true, true, "JK"},
    };
    // Sectors 20..23 as the window after the held one.
    QByteArray following;
    for (int i = 0; i < 4; ++i)
        following += QByteArray(512, static_cast<char>('0' + i));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hold && c.following)
            HoldScannedSectors(kDrive, 10, heldData, static_cast<std::uint64_t>(held.size()),
                               reinterpret_cast<const std::uint8_t*>(following.constData()),
                               static_cast<std::uint64_t>(following.size()));
        else if (c.hold)
            HoldScannedSectors(kDrive, 10, heldData, static_cast<std::uint64_t>(held.size()));
        else
            ReleaseScannedSectors();
        CarveWindow window(c.drive, c.start);
        const bool read = window.load(0, c.sectorCount * 512);
        ASSERT_EQ(read, !c.expected.isEmpty());
        QByteArray got;
        for (std::uint32_t k = 0; k < window.size() / 512; ++k)
            got += sectorOf(window, k);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(window.complete(), !c.expected.isEmpty());
    }
    // A window past the end of the drive keeps the held sectors and what
    // the drive still has. The drive's end is no unreadable area: nothing is
    // recorded, held or not.
    UnreadableRanges record;
    {
        const UnreadableRangeScope scope(&record);
        HoldScannedSectors(kDrive, 28, reinterpret_cast<const std::uint8_t*>(held.constData()), 4 * 512);
        CarveWindow tail(kDrive, 30);
        EXPECT_TRUE(tail.load(0, 8 * 512));
        EXPECT_FALSE(tail.complete());
        EXPECT_EQ(tail.size(), 2u * 512);
        EXPECT_EQ(sectorOf(tail, 0), 'm');
        ReleaseScannedSectors();
        CarveWindow unheld(kDrive, 29);
        EXPECT_TRUE(unheld.load(0, 8 * 512));
        EXPECT_FALSE(unheld.complete());
        EXPECT_EQ(unheld.size(), 3u * 512);
        EXPECT_EQ(sectorOf(unheld, 2), static_cast<char>('A' + 31));
        EXPECT_EQ(unheld.at(3 * 512), 0);
        CarveWindow beyond(kDrive, 40);
        EXPECT_FALSE(beyond.load(0, 512));
        EXPECT_EQ(beyond.size(), 0u);
    }
    EXPECT_TRUE(record.empty()) << record.ranges().size() << " ranges recorded";
}

// A scan that holds its windows carves exactly what one that reads every
// routine's bytes from the drive carves, on files of real producers that
// straddle the windows.
TEST(MatcherHeldWindows, CarveTheSameFilesAsReadsFromTheDrive)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("zip");
    QDR_REQUIRE_TOOL("gs");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Item {
        QByteArray bytes;
        std::uint64_t sector = 0;
    };
    std::vector<Item> items;
    int k = 0;
    for (const char* format : {"jpg", "png", "gif", "bmp", "tif", "psd", "jpg", "png"}) {
        const QString out = dir.filePath(QStringLiteral("p%1.%2").arg(k).arg(QLatin1String(format)));
        ASSERT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(120 + 40 * k).arg(90 + 20 * k),
                                 QStringLiteral("-seed"), QString::number(k + 3), QStringLiteral("plasma:fractal"), out}),
                  0);
        items.push_back({testutil::readFile(out)});
        ++k;
    }
    const QString pdf = dir.filePath(QStringLiteral("d.pdf"));
    ASSERT_EQ(testutil::run(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                                   QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + pdf,
                                                   QStringLiteral("-c"), QStringLiteral("/Helvetica findfont 20 scalefont setfont 72 700 moveto (Held) show showpage")}),
              0);
    items.push_back({testutil::readFile(pdf)});
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    ASSERT_EQ(testutil::run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-X"), zip,
                                                    dir.filePath(QStringLiteral("p0.jpg")), pdf}),
              0);
    items.push_back({testutil::readFile(zip)});
    std::mt19937 rng(11);
    const QString image = dir.filePath(QStringLiteral("held.img"));
    ASSERT_TRUE(testutil::writeFile(image, layOutInNoise(items, rng)));

    const auto catalogue = shippedCatalogue();
    const std::vector<Carved> fromDrive = scanImage(image, catalogue);
    ASSERT_GE(fromDrive.size(), items.size());
    for (const std::uint32_t window : {4096u, 65536u, 8u << 20}) {
        SCOPED_TRACE(window);
        const std::vector<Carved> held = scanImage(image, catalogue, 512, 0, window);
        ASSERT_EQ(held.size(), fromDrive.size());
        for (std::size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i].sector, fromDrive[i].sector);
            EXPECT_EQ(held[i].size, fromDrive[i].size);
            EXPECT_EQ(held[i].extension, fromDrive[i].extension);
            EXPECT_EQ(held[i].hint, fromDrive[i].hint);
            EXPECT_EQ(held[i].date, fromDrive[i].date);
            EXPECT_EQ(held[i].region, fromDrive[i].region);
        }
    }
}
