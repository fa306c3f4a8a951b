// Camera raw carving: files laid out by the raw builder with real JPEGs from
// ImageMagick, one accepted and one refused per routine and the edge cases
// of each format, carved from an image with noise, read back by exiftool
// and identify, crafted maker notes and packets that loop, wrap or point
// past the end, and the same files found by scanprobe's deep scan of a FAT
// volume.
#include "carve_test_support.h"
#include "raw_builder.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <random>

using namespace carvetest;
using rawbuild::Jpegs;
using rawbuild::Options;
using rawbuild::RawFile;

namespace {

// The date expected of files marked `dated`. Month, day, hour, minute and second all differ (6, 7,
// 8, 9, 10), so a routine that swaps two of them yields another value. The offset is added because
// the carved dates it is compared with carry it.
std::uint64_t builderDate()
{
    SystemTime t;
    t.wYear = 2015;
    t.wMonth = 6;
    t.wDay = 7;
    t.wHour = 8;
    t.wMinute = 9;
    t.wSecond = 10;
    return SystemTimeToFileTime(t).value() + kCarvedDateOffset;
}

// One accepted file of the tests, with the TypeId whose routine takes it
// and whether the routine reads a date.
struct Accepted {
    const char* label;
    RawFile file;
    std::uint8_t typeId;
    // When false, the scan has to report a date of 0 for the file, not merely some other date.
    bool dated;
};

// What one routine call gave. `accepted` is kept apart from the size because a routine can accept
// a file and still report a size of 0, which means no file.
struct Call {
    bool accepted = false;
    CarveResult result;
    QString hint;
};

// One routine, by TypeId, on a file at sector 0 of an image of its own.
Call carveFile(const QString& imagePath, const QByteArray& bytes, std::uint8_t typeId, std::uint32_t unit = 512)
{
    // The zeros put readable data behind the file's last byte, so a length taken from the end of
    // the image would not equal the file's own size.
    EXPECT_TRUE(testutil::writeFile(imagePath, bytes + QByteArray(4096, '\0')));
    platform::blockDevices().invalidate();
    // The disk is not passed to the routine, which is given `kDrive` instead; the object has to
    // stay in scope until the call is over.
    ImageDisk disk(imagePath);
    RawFileSys carver;
    carver.sectorUnit = unit;
    Call c;
    // The hint is global state. Without clearing it, a routine that sets none would appear to
    // return the hint of the call before.
    GlobalAppInstance().scan.NameHint.clear();
    SkipCoveredClusters skip = 0;
    c.accepted = CallCarveRoutine(carver, typeId, &c.result, kDrive, 0, &skip, 1024);
    c.hint = GlobalAppInstance().scan.NameHint;
    return c;
}

// Makes two JPEGs of different size and content for each test and hands them to the raw builder,
// so that a routine which mixes up the large and the small preview is caught by a byte comparison.
class CameraRawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The stop flag is global and outlives a test. It is cleared here and again in TearDown,
        // so a test that returns early with the flag set cannot cut short the walks of the next
        // one.
        GlobalAppInstance().scan.StopRequested = 0;
        QDR_REQUIRE_TOOL("convert");
        // The fixed seed makes the random plasma picture repeatable, so the built files do not
        // change from run to run.
        tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("160x120"), QStringLiteral("-seed"),
                                         QStringLiteral("5"), QStringLiteral("plasma:fractal"), path(QStringLiteral("large.jpg"))});
        tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:navy-gold"),
                                         path(QStringLiteral("small.jpg"))});
        jpegs.large = testutil::readFile(path(QStringLiteral("large.jpg")));
        jpegs.small = testutil::readFile(path(QStringLiteral("small.jpg")));
        // A failed ASSERT inside `tool` returns from `tool` alone and SetUp goes on, so the
        // results are checked here before a builder gets an empty JPEG.
        ASSERT_FALSE(jpegs.large.isEmpty());
        ASSERT_FALSE(jpegs.small.isEmpty());
    }
    void TearDown() override { GlobalAppInstance().scan.StopRequested = 0; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs a program that must exit with 0. On failure it records a fatal failure but returns only
    // from this helper: the calling test continues, with `out` left as it was.
    void tool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
    {
        QByteArray log;
        ASSERT_EQ(testutil::run(program, args, &log), 0) << qPrintable(program) << ": " << log.constData();
        if (out)
            *out = log;
    }

    // Builds the files anew on each call. The TypeId depends on the variant as well as the format:
    // a little-endian NEF belongs to 0 and a big-endian one to 1, while KodakRaw goes to 7 by
    // default, to 8 in mode 3 and to 9 in mode 2.
    std::vector<Accepted> accepted() const
    {
        using namespace rawbuild;
        Options mm;
        mm.bigEndian = true;
        Options mode2, mode3;
        mode2.kodakMode = 2;
        mode3.kodakMode = 3;
        mode3.subIfdCount = 3;
        Options plain;
        plain.plainJpeg = true;
        Options noJpegPacket;
        noJpegPacket.noJpegPacket = true;
        // Both Leaf rows have to be big-endian: routine 28 refuses the little-endian file, as the
        // table of refused files checks.
        noJpegPacket.bigEndian = true;
        Options leaf;
        leaf.bigEndian = true;
        Options noRecord;
        noRecord.canonRecord = false;
        Options strips;
        strips.strips = true;
        strips.bigEndian = true;
        Options oneSub, threeSub, olympusSub, noMinolta;
        oneSub.nefSubIfds = 1;
        threeSub.nefSubIfds = 3;
        olympusSub.olympusSubDir = true;
        noMinolta.noMinolta = true;
        return {
            {"NEF II", Nef(jpegs), 0, true},
            {"NEF with one SubIFD", Nef(jpegs, oneSub), 0, true},
            {"NEF with three SubIFDs", Nef(jpegs, threeSub), 0, true},
            {"NEF MM in three strips", Nef(jpegs, strips), 1, true},
            {"NEF MM", Nef(jpegs, mm), 1, true},
            {"CR2", Cr2(jpegs), 3, true},
            {"CR2 without CANON record", Cr2(jpegs, noRecord), 3, true},
            {"ORF", Orf(jpegs), 4, true},
            {"ORF with its preview in the 0x2010 directory", Orf(jpegs, olympusSub), 4, true},
            {"SR2", Sr2(jpegs), 5, true},
            {"SRF", Srf(jpegs), 6, true},
            {"K25", KodakRaw(jpegs), 7, false},
            {"KDC three SubIFDs", KodakRaw(jpegs, mode3), 8, false},
            {"DCR", KodakRaw(jpegs, mode2), 9, false},
            {"PEF", Pef(jpegs), 12, true},
            {"Kodak TIFF", KodakTiff(jpegs), 22, false},
            {"ARW", Arw(jpegs), 23, true},
            {"ARW without the Minolta directory", Arw(jpegs, noMinolta), 23, true},
            {"RW2", Panasonic(jpegs), 27, true},
            {"RW2 without thumbnail", Panasonic(jpegs, plain), 27, true},
            {"MOS", Leaf(jpegs, leaf), 28, false},
            {"MOS without JPEG packet", Leaf(jpegs, noJpegPacket), 28, false},
            {"ERF", Erf(jpegs), 102, true},
            {"MEF", Mef(jpegs), 174, true},
        };
    }

    // Holds the JPEGs, images and extracted files of one test, and is removed together with the
    // fixture.
    QTemporaryDir dir;
    Jpegs jpegs;
};

// Here the signature catalogue has to pick the routine for each file, whereas `carveFile` names it
// by TypeId. The files lie in noise instead of zeros, so the end of a file has to be found from
// its own structure.
TEST_F(CameraRawFixture, FilesAtClusterOffsetsAreCarvedByteIdenticalWithNameDateAndPreview)
{
    QDR_REQUIRE_TOOL("identify");
    std::vector<Accepted> files = accepted();
    // A fixed seed gives the same noise and the same gaps on each run, so a chance signature in
    // the noise cannot come and go.
    std::mt19937 rng(207);
    constexpr qsizetype kCluster = 4096;
    QByteArray image = noise(rng, kCluster * 2);
    std::vector<std::uint64_t> sectors;
    for (const Accepted& a : files) {
        // A gap of one to three whole clusters (`rng() % 3` is 0 to 2). Whole clusters keep the
        // image size a multiple of 4096, which puts the next file at a cluster start.
        image += noise(rng, kCluster * static_cast<qsizetype>(1 + rng() % 3));
        // The division is exact because the image ends on a cluster boundary here. With the 8192
        // bytes of leading noise and a gap of one cluster, the first file starts at byte 12288,
        // which is sector 24.
        sectors.push_back(static_cast<std::uint64_t>(image.size()) / 512);
        image += a.file.bytes;
        // Fills the file's last cluster with noise. A file of 10000 bytes leaves 1808 in its last
        // cluster and gets 2288 more; the outer modulo turns a full 4096 into 0 when the file
        // already ends on a boundary.
        image += noise(rng, (kCluster - image.size() % kCluster) % kCluster);
    }
    image += noise(rng, kCluster * 4);
    const QString imagePath = path(QStringLiteral("noise.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    platform::blockDevices().invalidate();
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (std::size_t k = 0; k < files.size(); ++k) {
        const Accepted& a = files[k];
        SCOPED_TRACE(a.label);
        // Looked up by start sector, so the order in which the scan reports its finds does not
        // matter.
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == sectors[k]; });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(a.file.bytes.size()));
        EXPECT_EQ(image.mid(static_cast<qsizetype>(it->sector * 512), static_cast<qsizetype>(it->size)), a.file.bytes);
        EXPECT_EQ(it->extension, a.file.extension);
        // The expected hint is the builder's text, a dash and the start sector, so a hint of "X"
        // at sector 24 becomes "X-24". A file without a hint must keep an empty one, with no
        // sector number either.
        const QString hint = a.file.hint.isEmpty() ? QString() : a.file.hint + u'-' + QString::number(sectors[k]);
        EXPECT_EQ(it->hint, hint);
        EXPECT_EQ(it->region, a.file.region);
        EXPECT_EQ(it->date, a.dated ? builderDate() : 0u);
        // The preview regions select the embedded JPEGs, which identify reads.
        const std::vector<std::pair<QByteArray, std::pair<std::uint32_t, std::uint32_t>>> previews = {
            {a.file.preview, {it->region.offset, it->region.length}},
            {a.file.preview2, {it->region.offset2, it->region.length2}}};
        int n = 0;
        for (const auto& [jpeg, region] : previews) {
            // An empty JPEG means the file has no such preview; the comparison of the whole region
            // above has already covered its offset and length.
            if (jpeg.isEmpty())
                continue;
            const QByteArray bytes = a.file.bytes.mid(region.first, region.second);
            EXPECT_EQ(bytes, jpeg);
            const QString out = path(QStringLiteral("preview-%1-%2.jpg").arg(k).arg(n++));
            ASSERT_TRUE(testutil::writeFile(out, bytes));
            EXPECT_EQ(testutil::run(QStringLiteral("identify"), {out}), 0);
        }
    }
    // Nothing else is carved from the noise and the files.
    EXPECT_EQ(found.size(), files.size());
}

// Runs each routine with units of 512 and 2048 bytes and compares the two results with each other.
// Size, preview region and hint must not depend on how much is read at a time.
TEST_F(CameraRawFixture, OpticalUnitsGiveTheSameResults)
{
    for (const Accepted& a : accepted()) {
        SCOPED_TRACE(a.label);
        const Call small = carveFile(path(QStringLiteral("u512.img")), a.file.bytes, a.typeId, 512);
        const Call large = carveFile(path(QStringLiteral("u2048.img")), a.file.bytes, a.typeId, 2048);
        EXPECT_TRUE(small.accepted);
        EXPECT_TRUE(large.accepted);
        EXPECT_EQ(large.result.size, small.result.size);
        EXPECT_EQ(large.result.region, small.result.region);
        EXPECT_EQ(large.hint, small.hint);
    }
}

// Checks the builder, not the carver: an independent reader has to recognise the files, otherwise
// the carving tests would only prove that builder and routines share the same idea of a format.
TEST_F(CameraRawFixture, ExiftoolReadsTheFormatMakeAndModelOfEachFile)
{
    QDR_REQUIRE_TOOL("exiftool");
    for (const Accepted& a : accepted()) {
        SCOPED_TRACE(a.label);
        const QString file = path(QStringLiteral("camera.") + a.file.suffix);
        QFile::remove(file);
        ASSERT_TRUE(testutil::writeFile(file, a.file.bytes));
        QByteArray out;
        // Three `-s` options make exiftool print bare values, one to a line, in the order the tags
        // are asked for.
        tool(QStringLiteral("exiftool"), {QStringLiteral("-s"), QStringLiteral("-s"), QStringLiteral("-s"),
                                          QStringLiteral("-FileType"), QStringLiteral("-IFD0:Make"), QStringLiteral("-IFD0:Model"),
                                          file},
             &out);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        // A tag that is missing prints no line, so this stops the test before the three lines are
        // indexed.
        ASSERT_GE(lines.size(), 3) << out.constData();
        EXPECT_EQ(lines[0].trimmed(), a.file.fileType);
        EXPECT_EQ(lines[1].trimmed(), a.file.make);
        EXPECT_EQ(lines[2].trimmed(), a.file.model);
    }
    // The maker structures the builder writes are read by exiftool too.
    const QString nef = path(QStringLiteral("q.nef"));
    ASSERT_TRUE(testutil::writeFile(nef, rawbuild::Nef(jpegs).bytes));
    QByteArray quality;
    // The NEF routine depends on this value: the same file with a Quality of FINE is refused in
    // the next test.
    tool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-MakerNotes:Quality"), nef}, &quality);
    EXPECT_EQ(quality.trimmed(), QByteArray("RAW"));
}

struct Refused {
    const char* label;
    // Builds the file when its row is run, from the JPEGs of the fixture.
    std::function<RawFile(const Jpegs&)> make;
    std::uint8_t typeId;
    bool accepted;   // true: accepted with a size of 0 (no file)
};

// Separates two outcomes that both give no file: the routine refuses the header, or it accepts the
// format but finds no length. The size has to be 0 in both cases.
TEST_F(CameraRawFixture, RefusedFilesAndFilesWithoutALength)
{
    using namespace rawbuild;
    // Applies a small setter to default options, so that a row names just what differs from the
    // builder's normal file.
    const auto opt = [](auto set) {
        Options o;
        set(o);
        return o;
    };
    // The lambdas hold `opt` by reference, so the rows must not outlive this test body. Some rows
    // alter the file; others give an unaltered one to a neighbouring routine, such as the default
    // Kodak raw, which 7 accepts and 8 and 9 must refuse.
    const std::vector<Refused> rows = {
        {"NEF whose Quality is not RAW", [&](const Jpegs& j) { return Nef(j, opt([](Options& o) { o.quality = "FINE"; })); }, 0, false},
        {"NEF without a maker note", [&](const Jpegs& j) { return Nef(j, opt([](Options& o) { o.noExif = true; })); }, 0, false},
        {"CR2 without CR at 8", [&](const Jpegs& j) { return Cr2(j, opt([](Options& o) { o.badHeader = true; })); }, 3, false},
        {"ORF with a mixed-case Make", [&](const Jpegs& j) { return Orf(j, opt([](Options& o) { o.make = "Olympus Imaging Corp."; })); }, 4, false},
        {"SR2 without SubIFDs", [&](const Jpegs& j) { return Sr2(j, opt([](Options& o) { o.noSubIfds = true; })); }, 5, true},
        {"SR2 of another camera", [&](const Jpegs& j) { return Sr2(j, opt([](Options& o) { o.model = "DSC-H1"; })); }, 5, false},
        {"SRF with SubIFDs", [&](const Jpegs& j) { return Srf(j, opt([](Options& o) { o.withSubIfds = true; })); }, 6, false},
        {"ARW of the DSC-R1", [&](const Jpegs& j) { return Arw(j, opt([](Options& o) { o.model = "DSC-R1"; })); }, 23, false},
        {"PEF with two directories", [&](const Jpegs& j) { return Pef(j, opt([](Options& o) { o.twoIfds = true; })); }, 12, true},
        {"PEF of another maker", [&](const Jpegs& j) { return Pef(j, opt([](Options& o) { o.make = "RICOH IMAGING"; })); }, 12, false},
        {"ERF of another maker", [&](const Jpegs& j) { return Erf(j, opt([](Options& o) { o.make = "SEIKO"; })); }, 102, false},
        {"MEF with an upper-case Make", [&](const Jpegs& j) { return Mef(j, opt([](Options& o) { o.make = "MAMIYA"; })); }, 174, false},
        {"DC25 as a Kodak-text raw", [&](const Jpegs& j) { return KodakRaw(j); }, 8, false},
        {"DC25 as a DCS Pro raw", [&](const Jpegs& j) { return KodakRaw(j); }, 9, false},
        {"DCS Pro as a DC25 raw", [&](const Jpegs& j) { return KodakRaw(j, opt([](Options& o) { o.kodakMode = 2; })); }, 7, false},
        {"Kodak raw of another maker", [&](const Jpegs& j) { return KodakRaw(j, opt([](Options& o) { o.kodakMode = 3; o.make = "Fuji"; o.model = "FinePix S2"; })); }, 8, false},
        {"Kodak TIFF without JPEG entries", [&](const Jpegs& j) { return KodakTiff(j, opt([](Options& o) { o.noJpegEntries = true; })); }, 22, true},
        {"Kodak TIFF of another camera", [&](const Jpegs& j) { return KodakTiff(j, opt([](Options& o) { o.model = "CANON POWERSHOT"; })); }, 22, false},
        {"RW2 with another header", [&](const Jpegs& j) { return Panasonic(j, opt([](Options& o) { o.badHeader = true; })); }, 27, false},
        {"little-endian Leaf (28)", [&](const Jpegs& j) { return Leaf(j); }, 28, false},
        {"little-endian Leaf (169)", [&](const Jpegs& j) { return Leaf(j); }, 169, false},
    };
    for (const Refused& r : rows) {
        SCOPED_TRACE(r.label);
        const Call c = carveFile(path(QStringLiteral("one.img")), r.make(jpegs).bytes, r.typeId);
        EXPECT_EQ(c.accepted, r.accepted);
        EXPECT_EQ(c.result.size, 0u);
    }
}

// Calls the Panasonic routine directly to look at the skip flag, which `carveFile` passes on but
// does not return. It starts at 0, so the 1 has to come from the routine.
TEST_F(CameraRawFixture, SkipFlagOfPanasonicCoversTheFile)
{
    const RawFile f = rawbuild::Panasonic(jpegs);
    const QString imagePath = path(QStringLiteral("rw2.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, f.bytes + QByteArray(4096, '\0')));
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    CarveResult result;
    SkipCoveredClusters skip = 0;
    ASSERT_TRUE(carver.CarvePanasonicRaw(&result, kDrive, 0, 0, &skip));
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(f.bytes.size()));
}

// Writes v into bytes at `at` in the given order.
void put32(QByteArray& bytes, qsizetype at, std::uint32_t v, bool big)
{
    // There is no bounds check: `at` and the three bytes after it must lie inside the array.
    // `data()` detaches a shared QByteArray first, so the write changes this copy alone.
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
    big ? bytes::putBe32(p, v) : bytes::putLe32(p, v);
}
void put16(QByteArray& bytes, qsizetype at, std::uint16_t v, bool big)
{
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
    big ? bytes::putBe16(p, v) : bytes::putLe16(p, v);
}
std::uint32_t get32(const QByteArray& bytes, qsizetype at, bool big)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    return big ? bytes::be32(p) : bytes::le32(p);
}
std::uint16_t get16(const QByteArray& bytes, qsizetype at, bool big)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    return big ? bytes::be16(p) : bytes::le16(p);
}
// The position of the entry with `tag` in the directory at `dir`.
qsizetype entryOf(const QByteArray& bytes, std::uint32_t dir, std::uint16_t tag, bool big)
{
    // A directory is a 16-bit count followed by entries of 12 bytes: tag at 0, type at 2, element
    // count at 4, value or offset at 8. Entry 3 of a directory at 8 starts at 8 + 2 + 36 = 46,
    // with its value at 54. The callers add 2, 4 or 8 to reach these fields.
    const std::uint16_t n = get16(bytes, dir, big);
    for (std::uint16_t k = 0; k < n; ++k)
        if (get16(bytes, dir + 2 + 12 * k, big) == tag)
            return dir + 2 + 12 * k;
    // The failure is not fatal and the caller goes on with position 0, so its next read or write
    // lands in the file's header. Later messages of the same row follow from this one.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Each row takes a file in the form the builder makes it and overwrites a few fields with loops,
// wrapping sums or offsets past the end. There is no timer here: a walk that does not end shows as
// a test that does not return.
TEST_F(CameraRawFixture, CraftedMakerNotesAndPacketsGiveNoFileWithoutHang)
{
    using namespace rawbuild;
    struct Crafted {
        const char* label;
        QByteArray bytes;
    };
    std::vector<Crafted> rows;
    {
        // NEF: the SubIFDs array points back at the first directory.
        QByteArray b = Nef(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        // Tag 330 holds the SubIFDs. With more than one element the value field is the offset of
        // an array, so the loop is planted in the array and not in the entry.
        const std::uint32_t array = get32(b, entryOf(b, ifd0, 330, false) + 8, false);
        put32(b, array, ifd0, false);
        put32(b, array + 4, ifd0, false);
        rows.push_back({"NEF SubIFDs looping to IFD0", b});
    }
    {
        // NEF: the maker note's count claims 65535 entries and its preview
        // directory is the maker note itself.
        QByteArray b = Nef(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        const std::uint32_t exif = get32(b, entryOf(b, ifd0, 34665, false) + 8, false);
        // Reads the value field of the first Exif entry without looking up its tag, which relies
        // on the builder placing the maker note first. The SRF, ARW and ERF rows rely on the same
        // order.
        const std::uint32_t M = get32(b, exif + 2 + 8, false);
        // The count lies at 18 in the maker note and the entries start at 20, so the next line
        // sets the value of the second entry. 65535 entries of 12 bytes would take 786420 bytes.
        put16(b, M + 18, 0xFFFF, false);
        put32(b, M + 20 + 12 + 8, 0, false);
        const std::uint32_t array = get32(b, entryOf(b, ifd0, 330, false) + 8, false);
        // This offset is 16 below 2^32, so adding 16 or more in 32 bits wraps round to the start
        // of the file.
        put32(b, array + 4, 0xFFFFFFF0u, false);
        rows.push_back({"NEF maker note with a wrapping count", b});
    }
    {
        // CR2: the raw directory lies past the end, the maker note counts
        // 65535 entries.
        QByteArray b = Cr2(jpegs).bytes;
        put32(b, 12, 0xFFFFFF00u, false);
        rows.push_back({"CR2 raw directory past the end", b});
    }
    {
        // ORF: strip arrays whose byte length wraps 32 bits.
        QByteArray b = Orf(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        // With elements of 4 bytes, 0x40000001 of them take 0x100000004 bytes, which 32 bits cut
        // to 4: the array would look as if it held a single element.
        put32(b, entryOf(b, ifd0, 273, false) + 4, 0x40000001u, false);
        put32(b, entryOf(b, ifd0, 279, false) + 4, 0x40000001u, false);
        rows.push_back({"ORF strip counts wrapping", b});
    }
    {
        // SRF: a maker note claiming 4 GiB at 4 GiB.
        QByteArray b = Srf(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        const std::uint32_t exif = get32(b, entryOf(b, ifd0, 34665, false) + 8, false);
        // Sets count and offset of the maker note entry. Their sum is 0x1FFFFFFFE, which needs 33
        // bits; cut to 32 it would be 0xFFFFFFFE.
        put32(b, exif + 2 + 4, 0xFFFFFFFFu, false);
        put32(b, exif + 2 + 8, 0xFFFFFFFFu, false);
        rows.push_back({"SRF maker note past 32 bits", b});
    }
    {
        // ARW: the Minolta directory is the maker note itself and SubIFDs
        // point back at the first directory.
        QByteArray b = Arw(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        const std::uint32_t exif = get32(b, entryOf(b, ifd0, 34665, false) + 8, false);
        const std::uint32_t M = get32(b, exif + 2 + 8, false);
        // The maker note's directory has its count at 12 and its first entry at 14. That entry's
        // value is pointed back at the count, so following it leads into the same directory again.
        put32(b, M + 14 + 8, M + 12, false);
        put32(b, entryOf(b, ifd0, 330, false) + 8, ifd0, false);
        rows.push_back({"ARW maker note looping", b});
    }
    {
        // PEF: the third directory is the second one again.
        QByteArray b = Pef(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, true);
        // The offset of the next directory stands right behind the last entry: with 10 entries it
        // is at 2 + 120 = 122 from the directory's start. The next line makes the second directory
        // name itself there.
        const std::uint32_t ifd1 = get32(b, ifd0 + 2 + 12 * get16(b, ifd0, true), true);
        put32(b, ifd1 + 2 + 12 * get16(b, ifd1, true), ifd1, true);
        rows.push_back({"PEF directories looping", b});
    }
    {
        // ERF: a preview entry whose offset and length wrap.
        QByteArray b = Erf(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        const std::uint32_t exif = get32(b, entryOf(b, ifd0, 34665, false) + 8, false);
        const std::uint32_t M = get32(b, exif + 2 + 8, false);
        // Length 0xFFFFFFFF and offset 0xFFFFFFF0 add up to 0xFFFFFFEF in 32 bits, an end that
        // lies before the start.
        put32(b, M + 10 + 4, 0xFFFFFFFFu, false);
        put32(b, M + 10 + 8, 0xFFFFFFF0u, false);
        rows.push_back({"ERF preview wrapping", b});
    }
    {
        // MEF: the SubIFDs array points at the first directory.
        QByteArray b = Mef(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, true);
        const std::uint32_t array = get32(b, entryOf(b, ifd0, 330, true) + 8, true);
        put32(b, array, ifd0, true);
        rows.push_back({"MEF SubIFD looping", b});
    }
    {
        // Kodak raw: a SubIFDs array of 2^32 - 1 elements of type 65535.
        Options o;
        o.kodakMode = 3;
        o.subIfdCount = 3;
        QByteArray b = KodakRaw(jpegs, o).bytes;
        const std::uint32_t ifd0 = get32(b, 4, true);
        const qsizetype e = entryOf(b, ifd0, 330, true);
        // Changes the type at 2 and the count at 4 but leaves the array's offset valid, so a
        // routine can get as far as sizing and reading the array.
        put16(b, e + 2, 0xFFFF, true);
        put32(b, e + 4, 0xFFFFFFFFu, true);
        rows.push_back({"Kodak SubIFDs count wrapping", b});
    }
    {
        // Kodak TIFF: the embedded JPEG claims 8 GiB.
        QByteArray b = KodakTiff(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        // Tags 513 and 514 are the offset and length of the JPEG. Together they end at 8589934590,
        // two bytes short of 8 GiB, which a 32-bit sum cannot hold.
        put32(b, entryOf(b, ifd0, 513, false) + 8, 0xFFFFFFFFu, false);
        put32(b, entryOf(b, ifd0, 514, false) + 8, 0xFFFFFFFFu, false);
        rows.push_back({"Kodak TIFF JPEG past 32 bits", b});
    }
    {
        // Panasonic: no strips, the embedded JPEG's directories looping.
        QByteArray b = Panasonic(jpegs).bytes;
        const std::uint32_t ifd0 = get32(b, 4, false);
        // Without strip offset and length, the embedded JPEG is what remains to take a length
        // from, and its Exif data is damaged next.
        put32(b, entryOf(b, ifd0, 273, false) + 8, 0, false);
        put32(b, entryOf(b, ifd0, 279, false) + 8, 0, false);
        const std::uint32_t E = get32(b, entryOf(b, ifd0, 0x2E, false) + 8, false);
        // Twelve bytes of JPEG and Exif markers come before the inner TIFF header, whose
        // first-directory offset is 4 bytes further on. An offset of 0 makes that header read as a
        // directory.
        put32(b, E + 16, 0, false);
        rows.push_back({"RW2 without strips, Exif looping", b});
    }
    {
        // Leaf: the packet block lies past the end of the disk.
        Options o;
        o.bigEndian = true;
        QByteArray b = Leaf(jpegs, o).bytes;
        const std::uint32_t ifd0 = get32(b, 4, true);
        put32(b, entryOf(b, ifd0, 0x8606, true) + 8, 0xFFFFFF00u, true);
        rows.push_back({"Leaf block past the end", b});
    }
    {
        // Leaf: a first packet whose length runs past the end, no tiles.
        Options o;
        o.bigEndian = true;
        QByteArray b = Leaf(jpegs, o).bytes;
        const std::uint32_t ifd0 = get32(b, 4, true);
        // The tile offsets and lengths are cleared so that they cannot supply a file length and
        // the packet's own length has to be dealt with.
        put32(b, entryOf(b, ifd0, 324, true) + 8, 0, true);
        put32(b, entryOf(b, ifd0, 325, true) + 8, 0, true);
        const std::uint32_t B = get32(b, entryOf(b, ifd0, 0x8606, true) + 8, true);
        put32(b, B + 48, 0xFFFFFFF0u, true);
        rows.push_back({"Leaf packet past the end", b});
    }

    const auto catalogue = shippedCatalogue();
    for (const Crafted& c : rows) {
        SCOPED_TRACE(c.label);
        const QString imagePath = path(QStringLiteral("crafted.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, c.bytes + QByteArray(2048, '\0')));
        platform::blockDevices().invalidate();
        ImageDisk disk(imagePath);
        RawFileSys carver;
        // Every routine of the family on the file: each ends, and none
        // reports a file.
        for (std::uint8_t id : {0, 1, 3, 4, 5, 6, 7, 8, 9, 12, 22, 23, 27, 28, 102, 169, 174}) {
            CarveResult result;
            SkipCoveredClusters skip = 0;
            // The return value is ignored on purpose: accepting with a size of 0 is allowed, so
            // the size alone is checked. One carver serves all the routines of a row, so whatever
            // state one leaves behind is there for the next.
            CallCarveRoutine(carver, id, &result, kDrive, 0, &skip, 1024);
            EXPECT_EQ(result.size, 0u) << "TypeId " << int(id);
        }
        // The second way in: the matcher chooses from the catalogue by the file's first bytes, as
        // a scan does, and has to return 0 for no match.
        SignatureMatcher matcher(carver, kDrive, catalogue);
        std::array<std::uint8_t, SignatureMatcher::kUnitBytes> unit{};
        // Copies just the first sector and leaves the rest of the unit zero. The built file must
        // be at least 512 bytes long for this read.
        std::memcpy(unit.data(), c.bytes.constData(), 512);
        CarveResult result;
        QString ext;
        SkipCoveredClusters skip = 0;
        EXPECT_EQ(matcher.MatchSignature(unit.data(), unit.size(), &ext, nullptr, true, &result, 0, 0, &skip), 0)
            << qPrintable(ext) << " " << result.size;
    }
}

// Uses the files that the routines otherwise accept with their full length, so a size of 0 here
// comes from the stop request.
TEST_F(CameraRawFixture, StopEndsEveryWalk)
{
    for (const Accepted& a : accepted()) {
        SCOPED_TRACE(a.label);
        const QString imagePath = path(QStringLiteral("stop.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, a.file.bytes + QByteArray(4096, '\0')));
        platform::blockDevices().invalidate();
        ImageDisk disk(imagePath);
        RawFileSys carver;
        GlobalAppInstance().scan.StopRequested = 1;
        CarveResult result;
        SkipCoveredClusters skip = 0;
        CallCarveRoutine(carver, a.typeId, &result, kDrive, 0, &skip, 1024);
        // Cleared right after the call, before anything is checked, so the flag covers the routine
        // and nothing else.
        GlobalAppInstance().scan.StopRequested = 0;
        // With every walk cut at its first entry no length is found.
        EXPECT_EQ(result.size, 0u);
    }
}

// Takes the files the whole way through mkfs.fat, mcopy, mdel and the scanprobe program, and
// checks the folder each one is listed in as well as its bytes.
TEST_F(CameraRawFixture, FatVolumeDeepScanListsTheFilesUnderRawData)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const std::vector<Accepted> files = accepted();
    const QString image = path(QStringLiteral("fat.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(16 * 1024 * 1024));
    }
    // Eight sectors to a cluster give 4096 bytes with 512-byte sectors, the sector size the wipe
    // below also counts in. FAT16 matters too: its root folder is a fixed area behind the FATs and
    // can be found by calculation.
    tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image});
    QStringList names;
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The index keeps names apart where several files share a suffix. The names play no part
        // later, as the carved files are matched by content.
        const QString name = QStringLiteral("f%1.%2").arg(k).arg(files[k].file.suffix);
        ASSERT_TRUE(testutil::writeFile(path(name), files[k].file.bytes));
        tool(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(name), QStringLiteral("::")});
        names << name;
    }
    // Deleted, and the root folder wiped so that no entry names them: only
    // carving finds them.
    for (const QString& name : names)
        tool(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::") + name});
    {
        // The enclosing braces close the file and so flush the write before scanprobe opens the
        // image.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        const auto* p = reinterpret_cast<const std::uint8_t*>(boot.constData());
        const std::uint64_t reserved = bytes::le16(p + 14);
        const std::uint64_t fats = p[16];
        const std::uint64_t rootEntries = bytes::le16(p + 17);
        const std::uint64_t fatSectors = bytes::le16(p + 22);
        // The root folder follows the reserved sectors and the FATs. With 4 reserved sectors and
        // two FATs of 16 sectors it starts at (4 + 32) * 512 = 18432; 512 entries of 32 bytes
        // would then take 16384 bytes.
        ASSERT_TRUE(f.seek(static_cast<qint64>((reserved + fats * fatSectors) * 512)));
        ASSERT_EQ(f.write(QByteArray(static_cast<qsizetype>(rootEntries * 32), '\0')), static_cast<qint64>(rootEntries * 32));
    }
    const QString out = path(QStringLiteral("out"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                             QStringLiteral("--extract"), out, image},
                            &log),
              0)
        << log.constData();
    // Keyed by content, so finding a built file's bytes in the map is itself the proof that it was
    // carved byte-identical.
    QMap<QByteArray, QString> carved;
    for (const QString& line : QString::fromUtf8(log).split(u'\n', Qt::SkipEmptyParts)) {
        // The path is the fourth tab-separated field of a file line, relative to the extraction
        // folder.
        const QString p = line.section(u'\t', 3, 3);
        if (line.startsWith(u'F') && p.startsWith(QLatin1String("Raw Data/")))
            carved.insert(testutil::readFile(QDir(out).filePath(p)), p);
    }
    for (const Accepted& a : files) {
        SCOPED_TRACE(a.label);
        // For bytes that were not carved, `value` returns an empty string and the check fails.
        // Additional files under Raw Data are not looked for here.
        EXPECT_TRUE(carved.value(a.file.bytes).startsWith(QStringLiteral("Raw Data/") + a.file.extension + u'/'))
            << carved.value(a.file.bytes).toStdString();
    }
}

} // namespace
