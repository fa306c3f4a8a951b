// Publishing, design, database, music and accounting documents: files
// written by the test builder from the formats' published layouts, carved
// one by one through the dispatch table (accepted and rejected files, the
// walks that must end on crafted loops), placed at cluster offsets of an
// image with noise and carved through the shipped catalogue, and the
// dispatch table against the routine table of the carving object.
#include "application_builder.h"
#include "carve_test_support.h"

#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

using namespace carvetest;
using appbuild::hex;

namespace {

// Eight sectors of 512 bytes, so a file that starts on a cluster boundary also starts on a sector
// boundary and 4096 / 512 gives sector 8.
constexpr qsizetype kCluster = 4096;
constexpr std::uint64_t kFileSector = 8;   // files start 4096 bytes into the image

// The outer remainder keeps a file that already ends on a boundary, or an empty one, unchanged.
// 5000 bytes leave a remainder of 904, so 3192 zeros bring the length to 8192; 8192 bytes leave 0,
// and (4096 - 0) % 4096 adds nothing.
QByteArray padToCluster(const QByteArray& b)
{
    return b + QByteArray((kCluster - b.size() % kCluster) % kCluster, '\0');
}

// One row of a table that runCases works through. For a row with accepted false, the size and hint
// are not compared, so such rows carry 0 and no hint.
struct Case {
    const char* name;
    std::uint8_t typeId;
    QByteArray bytes;
    bool accepted;
    std::uint64_t size;        // when accepted; 0: accepted without a size
    // Written without the sector because runCases appends it: "Shop" is compared as "Shop-8".
    QString hint = QString();  // without the start sector
    // Needed where a walk must cross a long stretch without a chunk. The default noise is 64 KiB
    // long, too short for a search of 1 MiB, and its bytes are random.
    qsizetype zerosAfter = 0;  // zeros after the file instead of noise
};

// Gives each test its own temporary directory and a cleared stop flag. The application object is
// shared by the whole process, so a stop request or name hint left by one test or case would
// change the next; the fixture and runCases reset both.
class ApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on to write its
        // images to an invalid directory.
        ASSERT_TRUE(m_dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }
    // Runs after a failed ASSERT in the body too, so the test that sets the flag to 1 cannot leave
    // it set for a later one.
    void TearDown() override { GlobalAppInstance().scan.StopRequested = 0; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The file 4096 bytes into an image, then zeros or noise.
    QString writeImage(const Case& c)
    {
        // Seeded anew for each image, so the noise behind a file does not depend on which cases
        // ran before it. A row that relies on a marker being absent therefore gives the same
        // result when run alone or in the table.
        std::mt19937 rng(11);
        // The leading cluster of zeros puts the file at sector 8, which is what kFileSector tells
        // the routine. The padding makes the noise or zeros begin on a cluster boundary.
        QByteArray image = QByteArray(kCluster, '\0') + padToCluster(c.bytes);
        image += c.zerosAfter ? QByteArray(c.zerosAfter, '\0') : noise(rng, 65536);
        const QString imagePath = path(QStringLiteral("case.img"));
        EXPECT_TRUE(testutil::writeFile(imagePath, image));
        // Successive cases write different images to the same path, so whatever the device layer
        // holds for that path must be dropped before the next ImageDisk reads it.
        platform::blockDevices().invalidate();
        return imagePath;
    }

    // Writes each case to an image, calls the routine for its type id directly and compares
    // acceptance, size and name hint. No scan or catalogue takes part, so the size is the
    // routine's own figure, not yet cut at the end of the volume.
    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString imagePath = writeImage(c);
            ImageDisk disk(imagePath);
            RawFileSys carver;
            CarveResult result;
            // The start value 5 is neither 0 nor 1, so a routine that writes either of them to the
            // flag shows up in the check below.
            SkipCoveredClusters skip = 5;
            // The hint is global and a routine without a name leaves it alone, so without this the
            // name of an earlier case would be taken for this one's.
            GlobalAppInstance().scan.NameHint.clear();
            // The last argument is the maximum size in KB, used by the routines whose table entry
            // takes maxKb. With 1024, a fixed-size format without a usable length gives 1024 x
            // 1024 = 1,048,576 bytes.
            const bool accepted = CallCarveRoutine(carver, c.typeId, &result, kDrive, kFileSector, &skip, 1024);
            EXPECT_EQ(accepted, c.accepted);
            EXPECT_EQ(skip, 5);   // none of these routines sets the skip flag
            // A wrong verdict has been reported by then. Size and hint are compared when the file
            // was both accepted and meant to be, since a rejected file has neither.
            if (!accepted || !c.accepted)
                continue;
            EXPECT_EQ(result.size, c.size);
            const QString hint = GlobalAppInstance().scan.NameHint;
            if (c.hint.isEmpty()) {
                EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
            } else {
                // The routine appends the start sector to the name, so the expected text for the
                // name Shop at sector 8 is "Shop-8".
                EXPECT_EQ(hint, QStringLiteral("%1-%2").arg(c.hint).arg(kFileSector));
            }
        }
    }

private:
    QTemporaryDir m_dir;
};

// Overwrites bytes in a copy, so the offsets behind the patch stay where they were and the
// caller's file can serve further rows. A text literal passed as the patch ends at its first zero
// byte; patches containing zeros therefore go through hex() or le().
QByteArray withBytes(QByteArray b, qsizetype at, const QByteArray& put)
{
    // A patch beyond the end first grows the array with zeros. Writing 4 bytes at 8 into an 8-byte
    // header gives 12 bytes; writing at 184 into a 12-byte one fills the gap between with zeros.
    if (at + put.size() > b.size())
        b.resize(at + put.size(), '\0');
    b.replace(at, put.size(), put);
    return b;
}

} // namespace

TEST_F(ApplicationFixture, QuarkXPressChainsAndTails)
{
    // Each builder returns the file and writes the size a correct carve must report through its
    // reference argument, so every file needs a variable of its own here.
    std::uint64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
    const QByteArray mmEarly = appbuild::quarkMmEarly(false, s1);
    const QByteArray mmEarlyFf = appbuild::quarkMmEarly(true, s2);
    const QByteArray mm39 = appbuild::quarkMmEarly39(false, s3);
    const QByteArray mm39Ff = appbuild::quarkMmEarly39(true, s4);
    const QByteArray iiEarly = appbuild::quarkIiEarly(s5);
    std::uint64_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0, p7 = 0, p8 = 0, p9 = 0;
    // The third argument is g and the fourth the page number. The values 983 and 984 stand on
    // either side of a rule change: the first leads to a measured tail of 102,400 bytes, the
    // second to a fixed one of 512,000.
    const QByteArray cMeasured = appbuild::quarkPages(true, 'C', 983, 3, false, p1);
    const QByteArray cFixed = appbuild::quarkPages(true, 'C', 984, 30, false, p2);
    const QByteArray cMiddle = appbuild::quarkPages(true, 'C', 200, 401, false, p3);
    const QByteArray cLarge = appbuild::quarkPages(true, 'C', 100, 6001, false, p4);
    const QByteArray iiOnward = appbuild::quarkPages(false, 'D', 983, 3, true, p5);
    const QByteArray iiFixedE = appbuild::quarkPages(false, 'E', 5000, 40, false, p6);
    const QByteArray mmOnward = appbuild::quarkPages(true, 'E', 10, 3, true, p7);
    // 524,288,000 is one more than the highest page number accepted, so this file tests the limit
    // itself.
    const QByteArray hugePage = appbuild::quarkPages(true, 'C', 983, 3, false, p8, 524288000);
    // The last argument makes page 3 link to page 1. Following it would go round for ever, so the
    // chain has to end at page 3, at 3068 bytes, before the tail is added.
    const QByteArray linkBack = appbuild::quarkPages(false, 'C', 983, 3, false, p9, 1);
    // A chain of the early format whose last link points back to itself.
    QByteArray earlyLoop = mmEarly;
    // The patch keeps the file length, and the row expects the same 1278 + 102400 as the unpatched
    // file: the looping link counts as the end of the chain, not as a reason to reject.
    earlyLoop.replace(1276, 4, hex("00 00 00 05"));

    // The builders report the sizes the table uses, so these literals check the builders
    // independently. For the page formats the chain ends at page x 1024 - 4: page 3 gives 3068,
    // page 30 gives 30,716, and the tail is added to that. ASSERT stops before the table runs on
    // wrong figures.
    ASSERT_EQ(s1, 1278u + 102400);
    ASSERT_EQ(s3, 1280u + 20480);
    ASSERT_EQ(p1, 3068u + 102400);
    ASSERT_EQ(p2, 30716u + 512000);
    ASSERT_EQ(p3, 401u * 1024 - 4 + 512000);
    ASSERT_EQ(p4, 6001u * 1024 - 4 + 1536000);
    // Ids 107 to 109 share one routine, as do 110 and 111, 112 to 116 and 117 to 123, so an id has
    // to select the right routine but need not match the file's own version. The last row gives an
    // II file to the MM routine, which must turn it down by its byte order.
    runCases({
        {"early MM, 00 00 links, 102,400 tail", 107, mmEarly, true, s1},
        {"early MM, FF FF links", 108, mmEarlyFf, true, s2},
        {"early MM, a link to itself ends the chain", 107, earlyLoop, true, 1278 + 102400},
        {"early MM 00 39 00 38, 20,480 tail", 109, mm39, true, s3},
        {"early MM 00 39 00 38 through a 00 k and an FF link", 109, mm39Ff, true, s4},
        {"early MM with another version word", 107, withBytes(mmEarly, 8, hex("00 43 00 43")), false, 0},
        {"early II, 102,400 tail", 110, iiEarly, true, s5},
        {"early II without DC", 111, withBytes(iiEarly, 12, "XX"), false, 0},
        {"early II whose marker never carries a link", 110, withBytes(iiEarly, 602, hex("01 02 03 04")), true, 0},
        {"C, g 983: measured tail of 102,400", 112, cMeasured, true, p1},
        {"C, g 984: page number at 25,596 and a 512,000 tail", 112, cFixed, true, p2},
        {"C, page 401: 512,000 tail", 113, cMiddle, true, p3},
        {"C, page 6001: 1,536,000 tail", 114, cLarge, true, p4},
        {"II D with an onward FF link", 119, iiOnward, true, p5},
        {"II E, fixed rule at 35,836", 121, iiFixedE, true, p6},
        {"MM E with an onward FF link", 115, mmOnward, true, p7},
        {"a page number above 524,287,999", 112, hugePage, false, 0},
        {"a link back ends the chain there", 117, linkBack, true, 3068 + 102400},
        {"version F", 116, withBytes(cMeasured, 8, hex("00 46 00 46")), false, 0},
        {"II file offered to the MM routine", 112, iiOnward, false, 0},
    });
}

TEST_F(ApplicationFixture, FreeHandTable)
{
    // The FH31 and AGD1 rows look for these four bytes as their end marker; the size includes
    // them, so a marker at 3000 gives 3004.
    const QByteArray ff = hex("FF FF FF FF");
    // The second four bytes of each signature are the first four inverted: 41 becomes BE and 31
    // becomes CE. When the digit goes up by one, the last byte goes down by one, so both must be
    // changed together for a new variant.
    const QByteArray agd1 = hex("41 47 44 31 BE B8 BB CE");
    const QByteArray agd2 = hex("41 47 44 32 BE B8 BB CD");
    const QByteArray agd3 = hex("41 47 44 33 BE B8 BB CC");
    const QByteArray agd4 = hex("41 47 44 34 BE B8 BB CB");
    std::uint64_t o1 = 0, o2 = 0, o3 = 0;
    // The first flag moves the header from 0 to 128 and the second decides whether the AG mark is
    // written.
    const QByteArray other = appbuild::freeHandOther(false, true, o1);
    const QByteArray other128 = appbuild::freeHandOther(true, true, o2);
    const QByteArray otherNoAg = appbuild::freeHandOther(false, false, o3);
    // The AGD1 search starts at the 512-byte unit holding y. A field of 1000 gives y = 2000, in
    // the unit at 1536. A marker at 1200 lies before it, and one at 1536 + 51200 + 8 = 52,744 lies
    // beyond 100 units, so both rows fall back to 102,400. PRVW at 15,000 gives 14,996 for AGD2
    // but 15,016 for AGD3 and AGD4.
    runCases({
        {"FH31: marker behind x", 151, appbuild::freeHand("FH31", 2000, ff, 3000, 4096), true, 3004},
        {"FH31 without the marker: no size", 151, appbuild::freeHand("FH31", 2000, {}, 0, 4096), true, 0},
        {"AGD1: marker behind y = field + 1000", 152, appbuild::freeHand(agd1, 1000, ff, 3000, 4096), true, 3004},
        {"AGD1 without the marker: 102,400", 152, appbuild::freeHand(agd1, 1000, {}, 0, 4096), true, 102400},
        {"AGD1 marker before the unit of y is not seen", 152, appbuild::freeHand(agd1, 1000, ff, 1200, 4096), true,
         102400},
        {"AGD1 marker beyond 100 units is not seen", 152,
         appbuild::freeHand(agd1, 1000, ff, 1536 + 51200 + 8, 60000), true, 102400},
        {"AGD2: 4 bytes before PRVW", 153, appbuild::freeHand(agd2, 100, "PRVW", 15000, 16384), true, 14996},
        {"AGD2 without PRVW: 102,400", 153, appbuild::freeHand(agd2, 100, {}, 0, 16384), true, 102400},
        {"AGD3: 16 bytes behind PRVW", 154, appbuild::freeHand(agd3, 100, "PRVW", 15000, 16384), true, 15016},
        {"AGD3 without PRVW: no size", 154, appbuild::freeHand(agd3, 100, {}, 0, 16384), true, 0},
        {"AGD4: 16 bytes behind PRVW", 155, appbuild::freeHand(agd4, 100, "PRVW", 15000, 16384), true, 15016},
        {"AGD4 header offered to AGD3", 154, appbuild::freeHand(agd4, 100, "PRVW", 15000, 16384), false, 0},
        {"other: header at 0", 156, other, true, o1},
        {"other: header at 128", 156, other128, true, o2},
        {"other without AG", 156, otherNoAg, false, 0},
        {"other without its header", 156, withBytes(other, 0, hex("00 00")), false, 0},
    });
    // Checked against literal sums because the two rows above take their expected sizes from the
    // builder.
    EXPECT_EQ(o1, 1000u + 116 + 500);
    EXPECT_EQ(o2, 1000u + 667 + 500);
}

TEST_F(ApplicationFixture, InDesignClarisWorksMiniCadVectorWorks)
{
    std::uint64_t i1 = 0, i2 = 0, i3 = 0, i4 = 0;
    // Packet at 11 x 4096 + 36 + 2 x 4096; its end 10 bytes into a unit, so
    // the end marker is read across the unit before.
    const QByteArray inLe = appbuild::inDesign(true, 106 * 512 + 10, true, i1);
    const QByteArray inBe = appbuild::inDesign(false, 106 * 512 + 10, true, i2);
    const QByteArray inNoEnd = appbuild::inDesign(true, 106 * 512 + 10, false, i3);
    // The end 10 bytes into a unit that starts a 4 KiB page.
    const QByteArray inPageStart = appbuild::inDesign(true, 57344 + 10, true, i4);
    // The expected size is the packet end rounded up to a multiple of 4096. An end at 54,282 gives
    // 57,344, and an end at 57,354, just 10 bytes into the next page, gives 61,440.
    ASSERT_EQ(i1, 57344u);
    ASSERT_EQ(i4, 61440u);
    std::uint64_t c1 = 0, m1 = 0, m2 = 0, m3 = 0;
    const QByteArray claris = appbuild::clarisWorks(c1);
    ASSERT_EQ(c1, 188u);
    const QByteArray miniBe = appbuild::miniCad(true, true, m1);
    const QByteArray miniLe = appbuild::miniCad(false, true, m2);
    const QByteArray miniNoMark = appbuild::miniCad(true, false, m3);
    // The CHNK tag of the files without ETBL stands at 8. Length 0x20 leads to 12 + 32 = 44, and 1
    // MiB without a chunk then ends the walk at 44 + 1,048,576. Lengths 2 and 102 must not move
    // the position, so there the sum starts at 8. These rows ask for 2 MiB of zeros so that the
    // whole search lies inside the image.
    runCases({
        {"InDesign, little-endian packet length", 81, inLe, true, i1},
        {"InDesign, big-endian packet length", 81, inBe, true, i2},
        {"InDesign without the packet's end marker", 81, inNoEnd, false, 0},
        {"InDesign packet ending just past a page start keeps the page", 81, inPageStart, true, i4},
        {"InDesign without DOCUMENT", 81, withBytes(inLe, 16, "DOCUMENX"), false, 0},
        {"ClarisWorks chunk walk to ETBL", 73, claris, true, c1},
        {"ClarisWorks without BOBO", 73, withBytes(claris, 4, "BOBX"), false, 0},
        {"ClarisWorks without ETBL: 1 MiB of no chunk after a CHNK", 73, appbuild::clarisWorksNoEnd(0x20), true,
         12 + 32 + 1048576, {}, 2 * 1024 * 1024},
        {"ClarisWorks CHNK of length 2 does not move back", 73, appbuild::clarisWorksNoEnd(2), true, 8 + 1048576,
         {}, 2 * 1024 * 1024},
        {"ClarisWorks CHNK of length 102 (2 after the 100)", 73, appbuild::clarisWorksNoEnd(102), true,
         8 + 1048576, {}, 2 * 1024 * 1024},
        {"MiniCAD big-endian records", 162, miniBe, true, m1},
        {"MiniCAD little-endian records", 162, miniLe, true, m2},
        {"MiniCAD first record without its marker: no size", 162, miniNoMark, true, 0},
        {"MiniCAD without Ve or VW", 162, withBytes(miniBe, 14, "XX"), false, 0},
        {"MiniCAD without the header again", 162, withBytes(miniBe, 100, hex("01 01 01 01")), false, 0},
        {"VectorWorks length at 84", 163, appbuild::vectorWorks(3000), true, 3000},
        {"VectorWorks without its name", 163, withBytes(appbuild::vectorWorks(3000), 58, "Vector00"), false, 0},
    });
    // Ties the big-endian row to a fixed number, as that row otherwise compares the routine with
    // what the builder reported.
    EXPECT_EQ(m1, 2184u);
}

TEST_F(ApplicationFixture, DatabaseMusicAccountingAndRps)
{
    // The second argument is the block count. Versions 3 and 5 use blocks of 1024 bytes and two
    // extra, so 10 gives 12 x 1024 = 12,288; version 7 uses blocks of 4096 and one extra, so 5
    // gives 6 x 4096 = 24,576. A count of 0 leads to the default of 2 MiB.
    const QByteArray fm3 = appbuild::fileMaker(3, 10);
    const QByteArray fm5 = appbuild::fileMaker(5, 10);
    const QByteArray fm7 = appbuild::fileMaker(7, 5);
    const std::uint32_t fin1[] = {100, 200};
    const std::uint32_t fin0[] = {0};
    std::uint64_t f1 = 0, f2 = 0, f3 = 0;
    // The third argument says how many of the lengths become records. Records start at 512, so
    // lengths 100 and 200 end the file at 512 + 100 + 200 = 812.
    const QByteArray finBe = appbuild::finale(true, fin1, 2, f1);
    const QByteArray finLe = appbuild::finale(false, fin1, 1, f2);
    const QByteArray finZero = appbuild::finale(true, fin0, 1, f3);
    // A record length that runs past the 20 MiB read.
    QByteArray finLong = finBe;
    // The first record's length is at 514. Read big-endian, 7F 00 00 00 is 2,130,706,432, far past
    // the 20,971,520 bytes read, so the walk has to give up and the file is rejected.
    finLong.replace(514, 4, hex("7F 00 00 00"));
    std::uint64_t e1 = 0, e2 = 0, e3 = 0;
    const QByteArray enc = appbuild::encore(false, true, e1);
    const QByteArray encOmsd = appbuild::encore(true, true, e2);
    const QByteArray encFirstUnknown = appbuild::encore(false, false, e3);
    std::uint64_t t1 = 0, t2 = 0, t3 = 0;
    // The mark is the first argument. A mark of 0 would make the walk step by nothing, and 2100
    // carries it past its limit of 524,287; the table expects both files to be rejected, so t2 and
    // t3 are filled but not compared.
    const QByteArray pro = appbuild::proTools(2, 3, t1);
    const QByteArray proFar = appbuild::proTools(2, 2100, t2);
    const QByteArray proZero = appbuild::proTools(0, 0, t3);
    // The walk's mark m equal to 0 once past the second block: steps of 0.
    std::uint64_t q1 = 0, q2 = 0, q3 = 0, q4 = 0;
    // The four backups cover how the name is taken from the stored path. Folder and extension are
    // dropped, giving Shop; a drive prefix without a backslash is dropped too, giving accounts; an
    // empty path still gives a size, but no hint.
    const QByteArray qbb = appbuild::quickBooksBackup("C:\\Data\\Shop.QBW", true, q1);
    const QByteArray qbbNoMarker = appbuild::quickBooksBackup("C:\\Data\\Shop.QBW", false, q2);
    const QByteArray qbbDrive = appbuild::quickBooksBackup("D:accounts.qbw", true, q3);
    const QByteArray qbbEmpty = appbuild::quickBooksBackup("", true, q4);
    std::uint64_t k1 = 0, k2 = 0;
    const QByteArray company = appbuild::quickBooksCompany("Acme Corp", k1);
    const QByteArray data = appbuild::quickBooksData(k2);
    // Ids 127, 128 and 129 reach the same FileMaker routine with modes 0, 1 and 2 from the
    // dispatch table, and each mode takes its own version: 3, 5 and 7. Hence a file that is sound
    // under one id is rejected under its neighbour.
    runCases({
        {"FileMaker 3 under mode 0", 127, fm3, true, 12 * 1024},
        {"FileMaker 5 under mode 0 is rejected", 127, fm5, false, 0},
        {"FileMaker 5 under mode 1", 128, fm5, true, 12 * 1024},
        {"FileMaker 7 under mode 2", 129, fm7, true, 6 * 4096},
        {"FileMaker 7 under mode 1 is rejected", 128, fm7, false, 0},
        {"FileMaker 3 without a block count: 2 MiB", 127, appbuild::fileMaker(3, 0), true, 2097152},
        {"FileMaker 7 without a block count: 2 MiB", 129, appbuild::fileMaker(7, 0), true, 2097152},
        {"FileMaker with another version text", 127, withBytes(fm3, 542, "Pro 4.0"), false, 0},
        {"Finale big-endian walk to 00 12", 164, finBe, true, f1},
        {"Finale little-endian walk to 13 00", 164, finLe, true, f2},
        {"Finale record of length 0 ends the walk", 164, finZero, true, 512},
        {"Finale walk beyond its read", 164, finLong, false, 0},
        {"Finale without its name", 164, withBytes(finBe, 0, "ENIGMA X"), false, 0},
        {"Encore chunk walk", 160, enc, true, e1},
        {"Encore OMSD followed by MEAS", 160, encOmsd, true, e2},
        {"Encore first tag outside the list: 470", 160, encFirstUnknown, true, 470},
        {"Encore without SCO5", 160, withBytes(enc, 0, "SCO4"), false, 0},
        {"Lotus Notes length at 87", 165, appbuild::lotusNotes(5000), true, 5000},
        {"Lotus Notes with another header", 165, withBytes(appbuild::lotusNotes(5000), 6, hex("2C")), false, 0},
        {"ProTools block walk", 167, pro, true, t1},
        {"ProTools walk beyond 524,287 is rejected", 167, proFar, false, 0},
        {"ProTools mark of 0 is rejected", 167, proZero, false, 0},
        {"ProTools with another block size: no size", 167, withBytes(pro, 17, hex("02 02")), true, 0},
        {"QuickBooks backup: Shop", 99, qbb, true, q1, QStringLiteral("Shop")},
        {"QuickBooks backup without the path marker", 99, qbbNoMarker, false, 0},
        {"QuickBooks backup with a drive prefix", 99, qbbDrive, true, q3, QStringLiteral("accounts")},
        {"QuickBooks backup with an empty path: no name", 99, qbbEmpty, true, q4},
        {"QuickBooks company file with its name", 124, company, true, k1, QStringLiteral("Acme Corp")},
        {"QuickBooks data file", 125, data, true, k2},
        {"QuickBooks without a marker", 124, withBytes(data, 20, hex("00 00 00 00")), false, 0},
        {"RPS: form length + 8", 31, appbuild::rps(992), true, 1000},
        {"RPS without RPS2", 31, withBytes(appbuild::rps(992), 8, "RPS3"), false, 0},
    });
    // Literal sums once more, so that an error in a builder cannot hide behind rows that use its
    // own figure.
    EXPECT_EQ(q1, 10000u + 71 + 17 + 13);
    EXPECT_EQ(f1, 812u);
    EXPECT_EQ(e2, 660u);
    EXPECT_EQ(t1, 2816u);
}

TEST_F(ApplicationFixture, StopEndsTheWalksAtOnce)
{
    // With a stop pending the routines that reject on it reject, and the
    // others end their walks without reading further.
    std::uint64_t size = 0;
    // A complete file that routine 73 accepts when no stop is pending, so its rejection below
    // comes from the flag.
    const QByteArray claris = appbuild::clarisWorks(size);
    // Serves just to carry the bytes to writeImage, which reads neither the verdict nor the size.
    const Case c{"stop", 73, claris, false, 0};
    const QString imagePath = writeImage(c);
    ImageDisk disk(imagePath);
    RawFileSys carver;
    // Set after SetUp has cleared the flag and before the first call, so the routines see the
    // request from their first check on.
    GlobalAppInstance().scan.StopRequested = 1;
    for (const std::uint8_t id : {73, 81, 99, 164}) {
        CarveResult result;
        // The id is converted to int for the message because a std::uint8_t is printed as a
        // character: 73 would appear as the letter I.
        EXPECT_FALSE(CallCarveRoutine(carver, id, &result, kDrive, kFileSector, nullptr, 1024)) << int(id);
    }
}

// Puts one file after another into a single image, remembers the sector where each begins and
// looks the results up by that sector. Unlike runCases this goes through the signature search, so
// it also checks that the catalogue leads to the right routine and extension.
TEST_F(ApplicationFixture, FilesAtClusterOffsetsAreCarvedThroughTheCatalogue)
{
    struct Placed {
        QByteArray bytes;
        std::uint64_t size;
        const char* extension;
        QString hint;
    };
    std::vector<Placed> files;
    // One variable serves all builders, so each file must be added to the list before the next
    // call overwrites its size.
    std::uint64_t s = 0;
    QByteArray b = appbuild::quarkMmEarly(false, s);
    files.push_back({b, s, "QXD", {}});
    b = appbuild::quarkIiEarly(s);
    files.push_back({b, s, "QXD", {}});
    b = appbuild::quarkPages(true, 'C', 983, 3, false, s);
    files.push_back({b, s, "QXD", {}});
    b = appbuild::quarkPages(false, 'D', 983, 3, true, s);
    files.push_back({b, s, "QXD", {}});
    files.push_back({appbuild::freeHand("FH31", 2000, hex("FF FF FF FF"), 3000, 4096), 3004, "FH3", {}});
    files.push_back({appbuild::freeHand(hex("41 47 44 32 BE B8 BB CD"), 100, "PRVW", 15000, 16384), 14996, "FH5", {}});
    b = appbuild::freeHandOther(false, true, s);
    files.push_back({b, s, "FH", {}});
    b = appbuild::inDesign(true, 106 * 512 + 10, true, s);
    files.push_back({b, s, "INDD", {}});
    b = appbuild::clarisWorks(s);
    files.push_back({b, s, "CWK", {}});
    b = appbuild::miniCad(true, true, s);
    files.push_back({b, s, "MCD", {}});
    files.push_back({appbuild::vectorWorks(3000), 3000, "VWX", {}});
    files.push_back({appbuild::fileMaker(5, 10), 12 * 1024, "FP5", {}});
    files.push_back({appbuild::fileMaker(7, 5), 6 * 4096, "FP7", {}});
    const std::uint32_t lengths[] = {100, 200};
    b = appbuild::finale(true, lengths, 2, s);
    files.push_back({b, s, "MUS", {}});
    b = appbuild::encore(true, true, s);
    files.push_back({b, s, "ENC", {}});
    files.push_back({appbuild::lotusNotes(5000), 5000, "NSF", {}});
    b = appbuild::proTools(2, 3, s);
    files.push_back({b, s, "PTF", {}});
    b = appbuild::quickBooksBackup("C:\\Data\\Shop.QBW", true, s);
    files.push_back({b, s, "QBB", QStringLiteral("Shop")});
    b = appbuild::quickBooksCompany("Acme Corp", s);
    files.push_back({b, s, "QBW", QStringLiteral("Acme Corp")});
    b = appbuild::quickBooksData(s);
    files.push_back({b, s, "QBW", {}});
    files.push_back({appbuild::rps(992), 1000, "RPS", {}});

    std::mt19937 rng(23);
    // The first cluster stays empty, so the first file begins at sector 8.
    QByteArray image(kCluster, '\0');
    std::vector<std::uint64_t> sectors;
    for (const Placed& p : files) {
        // Must be taken before the file is appended. The image grows by whole clusters, since the
        // padded file and the 3 x 4096 bytes of noise are both multiples of 4096, so the division
        // has no remainder.
        sectors.push_back(static_cast<std::uint64_t>(image.size()) / 512);
        image += padToCluster(p.bytes);
        image += noise(rng, 3 * kCluster);
    }
    image += noise(rng, 65536);
    const QString imagePath = path(QStringLiteral("all.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    platform::blockDevices().invalidate();
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].extension);
        // Searched by start sector, so neither the order of the results nor a chance find in the
        // noise affects the check.
        const auto it = std::find_if(found.begin(), found.end(),
                                     [&](const Carved& f) { return f.sector == sectors[i]; });
        // Has to be fatal, because the lines below read through the iterator.
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->size, files[i].size);
        EXPECT_EQ(it->extension, QString::fromLatin1(files[i].extension));
        if (files[i].hint.isEmpty()) {
            EXPECT_TRUE(it->hint.isEmpty());
        } else {
            // The number in the hint is this file's own sector within the large image, not the 8
            // used by the single-file tests.
            EXPECT_EQ(it->hint, QStringLiteral("%1-%2").arg(files[i].hint).arg(sectors[i]));
        }
    }
}

TEST_F(ApplicationFixture, FormatsSizedByTheirMaximumAreCarvedAtThatSize)
{
    QDR_REQUIRE_TOOL("bzip2");
    QDR_REQUIRE_TOOL("xz");
    std::mt19937 rng(31);
    const QString text = path(QStringLiteral("plain.txt"));
    // 20,000 random bytes become 40,000 hex digits. Each digit carries four bits of chance, so the
    // packed files stay near 20,000 bytes and span several clusters.
    ASSERT_TRUE(testutil::writeFile(text, noise(rng, 20000).toHex()));
    const QString sh = QStringLiteral("sh");
    // Run through a shell because the output is redirected with >, which a directly started
    // program would receive as a plain argument.
    ASSERT_EQ(testutil::run(sh, {QStringLiteral("-c"), QStringLiteral("bzip2 -9 -k -c '%1' >'%1.bz2'").arg(text)}), 0);
    ASSERT_EQ(testutil::run(sh, {QStringLiteral("-c"), QStringLiteral("xz -k -c '%1' >'%1.xz'").arg(text)}), 0);
    // The maximum is read from the signature file instead of being written here, so the test
    // follows a change of that file.
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    struct Row {
        QString file;
        std::uint8_t typeId;
        const char* extension;
    };
    for (const Row& row : {Row{text + QStringLiteral(".bz2"), 96, "BZ2"}, Row{text + QStringLiteral(".xz"), 176, "XZ"}}) {
        SCOPED_TRACE(row.extension);
        // Confirms that the type is still carved by its maximum; the size computed below holds for
        // no other kind of routine.
        ASSERT_EQ(CarveRoutineFor(row.typeId).arg, CarveArg::MaxKb);
        const Case c{"fixed", row.typeId, testutil::readFile(row.file), true, 0};
        const QString imagePath = writeImage(c);
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
        // Sector 8 is where writeImage puts the file.
        const auto it = std::find_if(found.begin(), found.end(), [](const Carved& f) { return f.sector == 8; });
        ASSERT_NE(it, found.end());
        // The maximum, cut at the end of the small image.
        const VolumeCut expected = cutAtImageEnd(static_cast<std::uint64_t>(lists.all[row.typeId].maxSizeKb) * 1024, 8,
                                                 static_cast<std::uint64_t>(QFileInfo(imagePath).size()));
        EXPECT_EQ(it->size, expected.size);
        // Makes sure the maximum really reaches beyond this image. Otherwise the size check would
        // pass without testing the cut at the end of the volume.
        EXPECT_TRUE(expected.cut);
        EXPECT_TRUE(it->cutAtVolumeEnd);
        EXPECT_EQ(it->extension, QString::fromLatin1(row.extension));
    }
}

// A FAT volume whose deleted files include walks crafted to loop (a record
// of length 0, a page chain linking back, a chunk moving backwards, a
// block mark of 0): the deep scan finds the sound files under "Raw Data",
// and SIGINT (Stop) ends a deep scan that meets the crafted files.
TEST_F(ApplicationFixture, DeepScanOfAFatVolumeEndsOnCraftedLoopsAndStops)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const QString volume = path(QStringLiteral("fat.img"));
    {
        // The inner block closes the file before mkfs.fat opens the same path, so the tool sees
        // its full 48 MiB.
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(48 * 1024 * 1024);
    }
    QByteArray log;
    // Eight sectors per cluster give 4096 bytes, and 48 MiB / 4096 is 12,288 clusters, which lies
    // within the range a FAT16 volume can have.
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), volume},
                            &log),
              0)
        << log.constData();
    // Filled because the builders require it; this test looks at folders and names, not at sizes.
    std::uint64_t s = 0;
    const std::uint32_t zero[] = {0};
    // The first two files are sound. The others hold a record of length 0, a page chain that links
    // back to page 1 and a block mark of 0.
    std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("SHOP.QBB"), appbuild::quickBooksBackup("C:\\Data\\Shop.QBW", true, s)},
        {QStringLiteral("DOC.CWK"), appbuild::clarisWorks(s)},
        {QStringLiteral("SCORE.MUS"), appbuild::finale(true, zero, 1, s)},
        {QStringLiteral("BACK.QXD"), appbuild::quarkPages(false, 'C', 983, 3, false, s, 1)},
        {QStringLiteral("PRO.PTF"), appbuild::proTools(0, 0, s)},
    };
    // Spreads twelve copies of the chunk that must not move backwards over the volume, so the walk
    // meets that case many times in one scan. LOOP0.CWK to LOOP11.CWK fit the 8.3 form of names.
    for (int i = 0; i < 12; ++i)
        files.push_back({QStringLiteral("LOOP%1.CWK").arg(i), appbuild::clarisWorksNoEnd(2)});
    for (const auto& [name, bytes] : files) {
        ASSERT_TRUE(testutil::writeFile(path(name), bytes));
        // The "::" prefix stands for the root of the image named after -i, so nothing has to be
        // mounted.
        ASSERT_EQ(testutil::run(QStringLiteral("mcopy"),
                                {QStringLiteral("-i"), volume, path(name), QStringLiteral("::") + name}, &log),
                  0)
            << log.constData();
    }
    // Deletion waits until every file has been copied. Deleting in the first loop would free
    // clusters that the next mcopy could fill, destroying the contents the scan is meant to find.
    // mdel frees the entries and clusters but leaves the data in place.
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), volume, QStringLiteral("::") + name}, &log),
                  0)
            << log.constData();

    // Placed in /dev/shm, which is held in memory on Linux; the directory and the recovered files
    // go away with this object.
    QTemporaryDir outDir(QStringLiteral("/dev/shm/qdr-apps-XXXXXX"));
    ASSERT_TRUE(outDir.isValid());
    const QStringList args = {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                              QStringLiteral("--recover"), outDir.filePath(QStringLiteral("out")), volume};
    // The limit is 300,000 ms, so a walk that goes round without end makes the test fail after
    // five minutes instead of hanging it.
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &log, 300000), 0) << log.constData();
    const QString text = QString::fromUtf8(log);
    // MUS and QXD come from crafted files: a zero-length record still gives 512 bytes, and a link
    // back still gives the pages before it. PTF is not in the list because a block mark of 0 is
    // rejected.
    for (const char* folder : {"Raw Data/QBB/", "Raw Data/CWK/", "Raw Data/MUS/", "Raw Data/QXD/"})
        EXPECT_TRUE(text.contains(QLatin1String(folder))) << folder << "\n" << log.constData();
    // Without a sector, since where the file lies on the volume is decided by mcopy.
    EXPECT_TRUE(text.contains(QStringLiteral("Shop-"))) << log.constData();

    // Stop while the scan runs: the process ends soon after.
    QProcess scan;
    // This run has no --recover, so it scans without writing files.
    scan.start(QStringLiteral(QDR_SCANPROBE),
               {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE), volume});
    ASSERT_TRUE(scan.waitForStarted());
    // Once its handler is in place (a scan that ends before is fine too).
    testutil::waitUntilCaught(scan.processId(), SIGINT);
    // Gives the scan time to get under way, so the signal meets it at work and not while it
    // starts.
    QThread::msleep(200);
    // processId() is 0 once QProcess knows the process has ended, and kill() with 0 would send
    // SIGINT to the test's own process group.
    if (scan.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    EXPECT_TRUE(scan.waitForFinished(60000));
    // An unhandled SIGINT would end the process by the signal and be reported as CrashExit, so
    // this shows that the program ended by itself after the request.
    EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
}

// The routine and fifth argument of every built-in TypeId, as the carving
// object's routine table gives them: "TypeIds | routine | argument".
TEST(ApplicationDispatch, EveryTypeIdNamesItsRoutineAndArgument)
{
    // In the first column a comma separates entries, "a-b" is a range with both ends included and
    // "id:mode" gives the mode for one id. An empty third column means that the routine takes no
    // fifth argument.
    static const char* const kTable[] = {
        "0,1|CarveNikonNef|", "2|CarveCanonCrw|", "3|CarveCanonCr2|", "4|CarveOlympusOrf|", "5|CarveSonySr2|",
        "6|CarveSonySrf|", "7:1,8:3,9:2|CarveKodakRaw|mode", "10|CarveFujiRaf|", "11|CarveMinoltaMrw|",
        "12|CarvePentaxPef|", "13|CarveSigmaX3f|", "14|CarveJpeg|skip", "15,16|CarveTiff|", "17|CarveBmp|",
        "18|CarveGif|", "19|CarvePng|", "20,21|CarveFixedSize|maxKb", "22|CarveKodakTiff|", "23|CarveSonyArw|",
        "24|CarveDng|", "25|CarvePaintShopPro|", "26|CarvePictJpeg|", "27|CarvePanasonicRaw|skip",
        "28|CarveLeafMos|", "29|CarveWav|", "30|CarveAiff|skip", "31|CarveRps|", "32|CarveMidi|skip",
        "33:1|CarveIsoMedia|mode", "34|CarveAu|", "35|CarveOggAudio|skip", "36:1|CarveAsf|mode", "37|CarveAac|skip",
        "38-40|CarveFixedSize|maxKb", "41|CarveRealAudio|", "42|CarveRealMedia|", "43,44|CarveMp3|skip",
        "45,46|CarveMpegAudioApe|skip", "47|CarveAvi|skip", "48:0|CarveAsf|mode", "49:0|CarveIsoMedia|mode",
        "50-58|CarveCameraMov|skip", "59:2,60:3|CarveIsoMedia|mode", "61|CarveMxf|skip", "62|CarveMatroska|",
        "63|CarveMts|skip", "64|CarveDivx|", "65|CarveOggVideo|", "66|CarveMoi|", "67|CarveVob|skip",
        "68,69|CarveMpeg|skip", "70|CarveFixedSize|maxKb", "71|CarveOle2|", "72|CarveOfficeZip|",
        "73|CarveClarisWorks|", "74|CarvePdf|", "75|CarveFlashFla|", "76|CarvePsd|skip", "77|CarveIllustratorPdf|",
        "78,79|CarveEps|", "80|CarveIllustratorPs|", "81|CarveInDesign|skip", "82|CarveSwf|",
        "83|CarveFixedSize|maxKb", "84|CarveFlv|", "85|CarveFixedSize|maxKb", "86|CarveICalendar|",
        "87,88|CarveIPhotoCache|", "89|CarveAppleScript|", "90,91|CarveMailDatabase|", "92|CarveZip|zip",
        "93,94|CarveStuffIt|", "95,96|CarveFixedSize|maxKb", "97|CarveRar|", "98|CarveBinHex|",
        "99|CarveQuickBooksBackup|", "100|CarveMathematicaNotebook|", "101|CarveFixedSize|maxKb",
        "102|CarveEpsonErf|", "103-106|CarveHtml|", "107-109|CarveQuarkXPressMmEarly|",
        "110,111|CarveQuarkXPressIiEarly|", "112-116|CarveQuarkXPressMm|", "117-123|CarveQuarkXPressIi|",
        "124,125|CarveQuickBooks|", "126|CarveCameraMov|skip", "127:0,128:1,129:2|CarveFileMaker|mode",
        "130-149|CarveAppleMail|", "150|CarveDng|", "151|CarveFreeHand3|", "152|CarveFreeHandAgd1|",
        "153|CarveFreeHandAgd2|", "154|CarveFreeHandAgd3|", "155|CarveFreeHandAgd4|", "156|CarveFreeHandOther|",
        "157|CarvePostScriptSinglePage|", "158|CarvePostScript|", "159|CarveCorelPresentations|",
        "160|CarveEncore|", "161|CarveITunesLibrary|", "162|CarveMiniCad|", "163|CarveVectorWorks|",
        "164|CarveFinale|", "165|CarveLotusNotes|", "166|CarvePageMaker|", "167|CarveProTools|",
        "168|CarveDosEpsBinary|", "169|CarveLeafMos|", "170|CarveAiff|skip", "171-173|CarveMp3|skip",
        "174|CarveMamiyaMef|", "175-235|CarveFixedSize|maxKb",
    };
    // Counts how often each id occurs in the table, so the loop at the end can find both a missing
    // id and one listed twice.
    std::vector<int> seen(kLastBuiltInTypeId + 1, 0);
    for (const char* rowText : kTable) {
        const QStringList cols = QString::fromLatin1(rowText).split(QLatin1Char('|'));
        // Splitting keeps empty parts, so "0,1|CarveNikonNef|" gives three columns with an empty
        // last one. Fewer mean a mistyped row, and the reads below would go past the end.
        ASSERT_EQ(cols.size(), 3);
        const QString arg = cols[2];
        // Whatever is not one of the four words, the empty column included, becomes None.
        const CarveArg expectedArg = arg == QLatin1String("skip")    ? CarveArg::Skip
                                     : arg == QLatin1String("mode")  ? CarveArg::Mode
                                     : arg == QLatin1String("maxKb") ? CarveArg::MaxKb
                                     : arg == QLatin1String("zip")   ? CarveArg::MaxKbZip
                                                                     : CarveArg::None;
        for (const QString& part : cols[0].split(QLatin1Char(','))) {
            int from = 0, to = 0, mode = 0;
            // "7:1,8:3,9:2" gives three entries: id 7 with mode 1, id 8 with mode 3 and id 9 with
            // mode 2.
            if (part.contains(QLatin1Char(':'))) {
                from = to = part.section(QLatin1Char(':'), 0, 0).toInt();
                mode = part.section(QLatin1Char(':'), 1, 1).toInt();
            } else if (part.contains(QLatin1Char('-'))) {
                from = part.section(QLatin1Char('-'), 0, 0).toInt();
                to = part.section(QLatin1Char('-'), 1, 1).toInt();
            } else {
                from = to = part.toInt();
            }
            for (int id = from; id <= to; ++id) {
                SCOPED_TRACE(id);
                const CarveRoutineInfo& row = CarveRoutineFor(static_cast<std::uint8_t>(id));
                // A null name marks an id without a routine, as the check on 236 below shows, so
                // the row is not compared further.
                ASSERT_NE(row.name, nullptr);
                EXPECT_EQ(QString::fromLatin1(row.name), cols[1]);
                EXPECT_EQ(row.arg, expectedArg);
                // The mode is compared just for routines that take one; for the others the table
                // above gives no value to compare with.
                if (expectedArg == CarveArg::Mode) {
                    EXPECT_EQ(row.mode, mode);
                }
                ++seen[static_cast<std::size_t>(id)];
            }
        }
    }
    for (int id = 0; id <= kLastBuiltInTypeId; ++id)
        EXPECT_EQ(seen[static_cast<std::size_t>(id)], 1) << id;
    // The first id after the built-in ones must come back as an empty entry.
    EXPECT_EQ(CarveRoutineFor(236).name, nullptr);
    // Every routine of this family is built and reached through the table.
    for (int id : {31, 73, 81, 99, 107, 110, 112, 117, 123, 124, 125, 127, 128, 129, 151, 152, 153, 154, 155, 156, 160,
                   162, 163, 164, 165, 167})
        EXPECT_TRUE(HasCarveRoutine(static_cast<std::uint8_t>(id))) << id;
}

// Fixed-size formats whose header records the file's length are carved at
// that length; a header whose length cannot be trusted gives the maximum.
TEST_F(ApplicationFixture, FormatsRecordingTheirLengthAreCarvedAtIt)
{
    QDR_REQUIRE_TOOL("sqlite3");
    QDR_REQUIRE_TOOL("convert");
    const QString db = path(QStringLiteral("pages.sqlite"));
    // The two blobs hold 39,000 bytes together, more than one page can take, so the database
    // spreads over many pages and its page count matters.
    ASSERT_EQ(testutil::run(QStringLiteral("sqlite3"),
                            {db, QStringLiteral("create table t(a); insert into t values(randomblob(30000)); "
                                                "insert into t values(randomblob(9000));")}),
              0);
    const QByteArray sqlite = testutil::readFile(db);
    // Requires more than 32,768 bytes, so a size of just one or a few pages cannot pass for the
    // right one.
    ASSERT_GT(sqlite.size(), 8 * 4096);
    const QString webpPath = path(QStringLiteral("picture.webp"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"),
                            {QStringLiteral("-size"), QStringLiteral("300x200"), QStringLiteral("plasma:fractal"), webpPath}),
              0);
    const QByteArray webp = testutil::readFile(webpPath);
    // Confirms that convert wrote the container whose length field the row relies on, not some
    // other picture format.
    ASSERT_TRUE(webp.startsWith("RIFF"));

    // Writes the lowest byte first, n bytes in all: le(4096, 2) gives 00 10, and le(70000, 8)
    // gives 70 11 01 followed by five zeros.
    const auto le = [](std::uint64_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return b;
    };
    // The explicit length 8 is needed because the signature contains a zero byte, at which a plain
    // literal would be cut. The next header's offset is at 12 and its length at 20, both counted
    // after the 32-byte start header, so the archive ends at 32 + 70,000 + 120 = 70,152.
    const QByteArray sevenZip =
        withBytes(QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8), 12, le(70000, 8) + le(120, 8));
    const QByteArray cabinet = withBytes(QByteArray("MSCF\0\0\0\0", 8), 8, le(54321, 4));
    // The header block's size is at 40 and the number of chunks at 42. Chunks are 65,536 bytes, so
    // three of them behind 4096 give 200,704.
    const QByteArray eventLog = withBytes(withBytes(QByteArray("ElfFile\0", 8), 40, le(4096, 2)), 42, le(3, 2));
    // The version at 10 decides where the file size is and how wide it is: 23 means 8 bytes at
    // 184, and 14 in the next line means 4 bytes at 172.
    const QByteArray unicodeStore = withBytes(withBytes(QByteArray("!BDN"), 10, le(23, 2)), 184, le(271360, 8));
    const QByteArray ansiStore = withBytes(withBytes(QByteArray("!BDN"), 10, le(14, 2)), 172, le(82944, 4));
    QByteArray staleSqlite = sqlite;
    // Byte 95 is the last of the four at 92, which must equal the change counter at 24 for the
    // page count at 28 to hold. Flipping one bit makes them differ, so the routine has to fall
    // back to the maximum.
    staleSqlite[95] = static_cast<char>(staleSqlite[95] ^ 1);   // the page count is out of date

    // These ids all use the fixed-size routine with the 1024 KB that runCases passes, which is why
    // the stale database gives 1024 x 1024. The event log's 200,704 bytes reach past the end of
    // its 73,728-byte image, and the full figure is still expected because no scan cuts it here.
    runCases({
        {"sqlite database made by sqlite3", 177, sqlite, true, static_cast<std::uint64_t>(sqlite.size())},
        {"sqlite page count not valid for the last change", 177, staleSqlite, true, 1024 * 1024},
        {"webp picture made by convert", 21, webp, true, static_cast<std::uint64_t>(webp.size())},
        {"7-zip archive up to its next header", 95, padToCluster(sevenZip), true, 32 + 70000 + 120},
        {"cabinet of its recorded length", 175, padToCluster(cabinet), true, 54321},
        {"event log of three chunks", 178, padToCluster(eventLog), true, 4096 + 3 * 65536},
        {"unicode personal folders file", 179, padToCluster(unicodeStore), true, 271360},
        {"ansi personal folders file", 179, padToCluster(ansiStore), true, 82944},
    });
}
