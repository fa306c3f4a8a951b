// Photoshop documents made by ImageMagick, and files written by the test
// builder in the layouts of Paint Shop Pro, PICT with a QuickTime JPEG,
// photo-library segment caches and the camera RAW formats X3F, MRW, CRW and
// RAF, carved through the shipped signature catalogue as a deep scan does.
#include "carve_test_support.h"
#include "photo_raw_builder.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace carvetest;
using namespace photobuild;

namespace {

// Builds the expected region from 64-bit offsets and sizes. The second pair defaults to zero,
// which in these rows means the file has no second preview.
PreviewRegion region(std::uint64_t offset, std::uint64_t length, std::uint64_t offset2 = 0, std::uint64_t length2 = 0)
{
    // The casts keep the low 32 bits of each value. A Paint Shop Pro row below passes a size of
    // 4,294,967,396, and the region it expects therefore has a length of 100.
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(offset2),
            static_cast<std::uint32_t>(length2)};
}

// Sets the optical-source flag (2048-byte units) for the carving objects
// made while it lives.
class OpticalUnits {
public:
    // Create it before the scan: the old value is saved here and the flag is overwritten for the
    // whole process, not for one carver.
    explicit OpticalUnits(bool on) : m_old(GlobalAppInstance().drives.OpticalImageSource)
    {
        GlobalAppInstance().drives.OpticalImageSource = on ? 1 : 0;
    }
    // Restoring in the destructor also covers an early return from a failed ASSERT, so a row on
    // 2048-byte units cannot change the rows after it.
    ~OpticalUnits() { GlobalAppInstance().drives.OpticalImageSource = m_old; }

private:
    std::uint8_t m_old;
};

// Gives each test its own temporary directory, so tests may reuse image names, and provides the
// pictures the test files are built around.
class PhotoRawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid directory, path() would return empty names and the failures after it
        // would be misleading.
        ASSERT_TRUE(dir.isValid());
        // The stop flag is global and outlives a test. One left at 1 by an earlier test would end
        // the carving here before it begins.
        GlobalAppInstance().scan.StopRequested = 0;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs ImageMagick's convert and returns the file it wrote.
    QByteArray convert(const QStringList& args, const QString& out)
    {
        // A failed run is recorded with EXPECT, since a function that returns a value cannot use
        // ASSERT. The caller then goes on with whatever could be read, so tests check sizes or
        // positions before relying on the bytes.
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"), args + QStringList{path(out)}, &log), 0) << log.constData();
        return testutil::readFile(path(out));
    }

    // The fixed seed makes the picture repeatable. Other seeds give other pictures, so a thumbnail
    // can be told from the main JPEG by its bytes. ImageMagick picks the file format from the
    // extension of `out`.
    QByteArray picture(int w, int h, const QString& out, int seed = 7)
    {
        return convert({QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-seed"),
                        QString::number(seed), QStringLiteral("plasma:fractal"), QStringLiteral("-depth"), QStringLiteral("8")},
                       out);
    }

    QTemporaryDir dir;
};

// Photoshop documents with a slices resource named `name` placed before the
// document's own resources.
QByteArray withSlices(QByteArray psd, const QString& name)
{
    // The colour-mode data length, big-endian, right behind the 26-byte header. The casts to
    // unsigned bytes matter: a negative char would be sign-extended and spoil the higher bytes.
    const std::uint32_t g = (static_cast<std::uint8_t>(psd[26]) << 24) | (static_cast<std::uint8_t>(psd[27]) << 16) |
                            (static_cast<std::uint8_t>(psd[28]) << 8) | static_cast<std::uint8_t>(psd[29]);
    // Offset of the resource section's length field: 26 header bytes, 4 length bytes and the
    // colour-mode data. With no colour-mode data it is 30.
    const qsizetype at = 30 + static_cast<qsizetype>(g);
    const std::uint32_t R = (static_cast<std::uint8_t>(psd[at]) << 24) | (static_cast<std::uint8_t>(psd[at + 1]) << 16) |
                            (static_cast<std::uint8_t>(psd[at + 2]) << 8) | static_cast<std::uint8_t>(psd[at + 3]);
    // Resource 1050 holds the slices, whose name the carver uses as the hint.
    const QByteArray block = psdResource({1050, QByteArray(), psdSlicesData(name)});
    psd.insert(at + 4, block);
    // The section length has to grow by the inserted block, or the layer section would be looked
    // for too early. `at` is still right, because the insertion happened behind the length field.
    psd.replace(at, 4, be32(R + static_cast<std::uint32_t>(block.size())));
    return psd;
}

} // namespace

// Checks the carver against documents from an independent writer: two depths by two compressions,
// plus one with a slices name. They are laid at cluster starts in one image, scanned together, and
// each find is looked up by its start sector.
TEST_F(PhotoRawFixture, PhotoshopDocumentsFromImageMagickAreCarvedByteIdentical)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("identify");
    picture(320, 240, QStringLiteral("base.ppm"));
    const QString base = path(QStringLiteral("base.ppm"));
    // `hint` is the expected name without its sector suffix; `sector` is filled in when the
    // document is placed in the image.
    struct Doc {
        QString name;
        QByteArray bytes;
        QString hint;
        std::uint64_t sector = 0;
    };
    std::vector<Doc> docs;
    for (const char* depth : {"8", "16"})
        for (const char* compression : {"RLE", "None"}) {
            const QString name = QStringLiteral("d%1%2.psd").arg(QLatin1String(depth), QLatin1String(compression));
            docs.push_back({name,
                            convert({base, QStringLiteral("-depth"), QLatin1String(depth), QStringLiteral("-compress"),
                                     QLatin1String(compression)},
                                    name),
                            QString()});
        }
    // A document whose slices are named: the name becomes the hint.
    docs.push_back({QStringLiteral("named.psd"), withSlices(docs.front().bytes, QStringLiteral("Holiday")),
                    QStringLiteral("Holiday")});
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("named.psd")), docs.back().bytes));

    // Cluster offsets with noise between the documents.
    std::mt19937 rng(76);
    // The image starts with three whole clusters, and each later step adds whole clusters or fills
    // one up, so a document begins on a multiple of 4096.
    QByteArray image = noise(rng, 4096 * 3);
    for (Doc& d : docs) {
        // Stops here if ImageMagick failed and left an empty or tiny file, before it is placed in
        // the image.
        ASSERT_GT(d.bytes.size(), 100000) << qPrintable(d.name);
        // A gap of one to four whole clusters. The first document thus starts at byte 16384 at the
        // earliest, which is sector 32.
        image += noise(rng, 4096 * static_cast<qsizetype>(1 + rng() % 4));
        // The division is exact, since the image length is a multiple of 4096 at this point.
        d.sector = static_cast<std::uint64_t>(image.size()) / 512;
        image += d.bytes;
        // Noise directly behind the document fills its last cluster: a document ending 904 bytes
        // into a cluster gets 3192 bytes. The outer remainder makes the fill zero, not a whole
        // cluster, when the document ends on a boundary.
        image += noise(rng, (4096 - image.size() % 4096) % 4096);
    }
    image += noise(rng, 4096 * 4);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (const Doc& d : docs) {
        SCOPED_TRACE(qPrintable(d.name));
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == d.sector; });
        ASSERT_NE(it, found.end());
        // The size must match to the byte, although noise follows at once and nothing in it marks
        // the end.
        ASSERT_EQ(it->size, static_cast<std::uint64_t>(d.bytes.size()));
        const QByteArray carved = image.mid(static_cast<qsizetype>(d.sector * 512), static_cast<qsizetype>(it->size));
        EXPECT_EQ(carved, d.bytes);
        EXPECT_EQ(it->extension, QStringLiteral("PSD"));
        // A found name gets the start sector appended, as in "Holiday-32" for a document at sector
        // 32. Without a name the hint stays empty and has no suffix.
        EXPECT_EQ(it->hint, d.hint.isEmpty() ? QString() : d.hint + QLatin1Char('-') + QString::number(d.sector));
        const QString out = path(QStringLiteral("carved-") + d.name);
        ASSERT_TRUE(testutil::writeFile(out, carved));
        QByteArray log;
        // ImageMagick reads the carved copy back, which confirms format and dimensions
        // independently of the byte comparison.
        EXPECT_EQ(testutil::run(QStringLiteral("identify"), {out}, &log), 0) << log.constData();
        EXPECT_TRUE(log.contains("PSD 320x240")) << log.constData();
    }
    // The documents are skipped over whole: nothing else is found.
    EXPECT_EQ(found.size(), docs.size());
}

namespace {

// One built file and what the scan must report for it. Rows are filled by position, so the order
// of the members matters, and those left out keep defaults that mean "none". A file to be rejected
// needs just a name, its bytes and false.
struct Row {
    const char* name = nullptr;
    QByteArray bytes{};
    bool found = false;
    // The size the file's own fields give, which may be larger than the disk; carveRow trims it to
    // the image before comparing.
    std::uint64_t size = 0;
    QString extension{};
    QString hint{};               // without "-<sector>"; empty: none
    PreviewRegion region{};
    // Same form as fileTimeOf returns; zero means that no date is expected.
    std::uint64_t date = 0;
    // Bytes per unit of the scanned disk; 2048 also switches on the optical-source flag.
    std::uint32_t unit = 512;
};

// The file at byte 4096 of a small disk: zeros before it, zeros to the
// next cluster and some more after it, then noise.
void carveRow(const Row& row, const QString& imagePath)
{
    // A failed ASSERT below returns from this function alone, so the remaining rows still run and
    // the row's name identifies the failure.
    SCOPED_TRACE(row.name);
    std::mt19937 rng(5);
    QByteArray image = QByteArray(4096, '\0') + row.bytes;
    // With a file of 5000 bytes the image is 9096 long at this point, so 3192 zeros complete the
    // cluster and 8192 more follow.
    image += QByteArray((4096 - image.size() % 4096) % 4096 + 8192, '\0');
    image += noise(rng, 65536);
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // The rows of a test rewrite the same image path with other contents and sizes, so the block
    // device state is invalidated before the next scan.
    platform::blockDevices().invalidate();
    // Has to exist before the scan and live through it, because carving objects take the flag when
    // they are made.
    OpticalUnits units(row.unit == 2048);
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue(), row.unit);
    // Byte 4096 is sector 8 in 512-byte sectors. The rows on 2048-byte units are looked up by the
    // same number, so the reported sector does not depend on the unit. Finds at other sectors are
    // ignored.
    const auto it = std::find_if(found.begin(), found.end(), [](const Carved& f) { return f.sector == 8; });
    // Works in both directions: a missing file fails, and so does a find where the row expects a
    // rejection.
    ASSERT_EQ(it != found.end(), row.found);
    if (it == found.end())
        return;
    // A size running past the image is expected cut at its end, with the cut flag set. This lets a
    // row describe a file of many gigabytes on a small disk.
    const VolumeCut expected = cutAtImageEnd(row.size, 8, static_cast<std::uint64_t>(image.size()));
    EXPECT_EQ(it->size, expected.size);
    EXPECT_EQ(it->cutAtVolumeEnd, expected.cut);
    EXPECT_EQ(it->extension, row.extension);
    EXPECT_EQ(it->hint, row.hint.isEmpty() ? QString() : row.hint + QStringLiteral("-8"));
    EXPECT_EQ(it->region, row.region);
    EXPECT_EQ(it->date, row.date);
}

} // namespace

// Each row changes one thing in a built document, so that a failure points at one rule: how the
// data is measured, how the resources are walked, or which headers are refused.
TEST_F(PhotoRawFixture, PhotoshopLayoutsAndTheirEdges)
{
    std::vector<Row> rows;
    // An ordinary resource that gives no hint. The documents need it because one without a
    // resource block is rejected, as a row near the end shows.
    const QByteArray resolution = psdResource({1005, QByteArray(), filler(16)});

    // Run-length data: the row byte counts are summed.
    {
        PsdSpec s;
        s.channels = 3;
        s.height = 40;
        s.width = 30;
        s.resources = resolution;
        s.layers = filler(300);
        s.compression = 1;
        const std::vector<std::uint16_t> counts{17, 5, 29, 3, 11};
        // Three channels of 40 rows need 120 row counts; the five values are repeated to fill
        // them.
        s.imageData = psdRleData(120, counts);
        const QByteArray doc = buildPsd(s);
        // Offset of the compression field: the 26-byte header, then three sections each led by a
        // 4-byte length, with 300 bytes in the layer section.
        const std::uint64_t d = 26 + 4 + 4 + static_cast<std::uint64_t>(resolution.size()) + 4 + 300;
        std::uint64_t sum = 0;
        // The five counts add up to 65 and repeat 24 times, so the sum is 1560. With the 2-byte
        // compression field and 240 bytes of counts, the image data takes 1802 bytes.
        for (int k = 0; k < 120; ++k)
            sum += counts[static_cast<std::size_t>(k) % counts.size()];
        // Ties the formula to the builder, so that an error in either shows up here and not as a
        // carving failure.
        ASSERT_EQ(d + 2 + 2 * 120 + sum, static_cast<std::uint64_t>(doc.size()));
        rows.push_back({"run-length sum", doc, true, d + 2 + 2 * 120 + sum, QStringLiteral("PSD")});
    }
    // Raw 16-bit samples take two bytes each; 1-bit rows whole bytes.
    {
        PsdSpec s;
        s.channels = 4;
        s.height = 20;
        s.width = 25;
        s.depth = 16;
        s.resources = resolution;
        // 4 channels of 20 rows by 25 samples at 2 bytes each: 4000 bytes.
        s.imageData = filler(4 * 20 * 25 * 2);
        const QByteArray doc = buildPsd(s);
        rows.push_back({"raw 16-bit", doc, true, static_cast<std::uint64_t>(doc.size()), QStringLiteral("PSD")});
        s.depth = 1;
        s.channels = 1;
        // The spec still has 20 rows of 25 pixels. At one bit per pixel a row needs 25 bits,
        // rounded up to 4 bytes, so one channel takes 80 bytes.
        s.imageData = filler(20 * 4);
        const QByteArray bitmap = buildPsd(s);
        rows.push_back({"raw 1-bit", bitmap, true, static_cast<std::uint64_t>(bitmap.size()), QStringLiteral("PSD")});
    }
    // Colour-mode data longer than the first window (ten units).
    {
        PsdSpec s;
        // Ten units of 512 bytes are 5120, so the resource section, starting at 6030, can only be
        // reached by reading beyond the first window.
        s.colourModeData = filler(6000);
        s.resources = resolution;
        s.imageData = filler(3 * 4 * 5);
        const QByteArray doc = buildPsd(s);
        rows.push_back({"long colour-mode data", doc, true, static_cast<std::uint64_t>(doc.size()), QStringLiteral("PSD")});
    }
    // A UTF-16 slices name: the low bytes of its first 128 characters.
    {
        QString name = QStringLiteral("Urlaub ");
        name += QChar(0x0141);   // low byte 'A'
        name += QChar(0x00E9);
        // Lengthens the name past the limit: of its 150 characters the last 22 must be missing
        // from the hint.
        while (name.size() < 150)
            name += QChar(static_cast<char16_t>(u'a' + name.size() % 26));
        QByteArray lowBytes;
        // U+0141 is reduced to 0x41, an "A", while U+00E9 keeps its value. Reading the bytes back
        // as Latin-1 then gives the expected hint.
        for (int k = 0; k < 128; ++k)
            lowBytes += static_cast<char>(name.at(k).unicode() & 0xFF);
        PsdSpec s;
        s.resources = resolution + psdResource({1050, QByteArray(), psdSlicesData(name)});
        s.imageData = filler(3 * 4 * 5);
        const QByteArray doc = buildPsd(s);
        rows.push_back({"UTF-16 slices name", doc, true, static_cast<std::uint64_t>(doc.size()), QStringLiteral("PSD"),
                        QString::fromLatin1(lowBytes)});
    }
    // A resource whose data size would carry the walk around 32 bits, and
    // one that points back at itself in 32-bit arithmetic: the walk ends.
    for (const std::uint32_t size : {0xFFFFFFF4u, 0xFFFFFFFFu}) {
        PsdSpec s;
        QByteArray bad = psdResource({1005, QByteArray(), filler(16)});
        // The data size lies 8 bytes into the resource, behind signature, id and empty name. With
        // 0xFFFFFFF4, adding the 12 bytes in front of the data gives exactly 2^32, which is zero
        // in 32 bits, so a narrow walk would never leave this resource.
        bad.replace(8, 4, be32(size));
        // The slices name behind the bad resource must not be reached, so the row expects no hint.
        // The document's size is still right, as the section's own length leads past the
        // resources.
        s.resources = bad + psdResource({1050, QByteArray(), psdSlicesData(QStringLiteral("never"))});
        s.imageData = filler(3 * 4 * 5);
        const QByteArray doc = buildPsd(s);
        rows.push_back({"resource size wrapping 32 bits", doc, true, static_cast<std::uint64_t>(doc.size()),
                        QStringLiteral("PSD")});
    }
    // Sizes beyond 32 bits stay whole: 100,000 x 100,000 x 3 at 16 bits.
    {
        PsdSpec s;
        s.width = 100000;
        s.height = 100000;
        s.depth = 16;
        s.resources = resolution;
        // The document is built without samples. Its expected size adds the 60,000,000,000 bytes
        // the header calls for, and carveRow then cuts that at the image's end.
        const QByteArray doc = buildPsd(s);
        rows.push_back({"raw data beyond 4 GiB", doc, true,
                        static_cast<std::uint64_t>(doc.size()) + 100000ull * 100000 * 3 * 2, QStringLiteral("PSD")});
    }
    // Row counts whose number overflows 32 bits in a product, and counts
    // that cannot be read: rejected without a hang.
    {
        // 56 channels of 300,000 rows mean 16,800,000 counts, a table of 33,600,000 bytes that the
        // small image cannot hold.
        PsdSpec s;
        s.width = 300000;
        s.height = 300000;
        s.channels = 56;
        s.resources = resolution;
        s.compression = 1;
        s.imageData = filler(1000);
        rows.push_back({"row counts beyond the disk", buildPsd(s), false});
        // 56 is the most channels the format allows. Compression goes back to raw so that the row
        // count table plays no part in this rejection.
        s.channels = 57;
        s.compression = 0;
        rows.push_back({"more channels than a document has", buildPsd(s), false});
    }
    {
        PsdSpec s;
        s.resources = QByteArray();
        s.imageData = filler(60);
        rows.push_back({"no resource block", buildPsd(s), false});
        s.resources = resolution;
        // The resource is put back first, leaving the compression method as the reason for the
        // rejection.
        s.compression = 2;
        rows.push_back({"zip-compressed data", buildPsd(s), false});
    }
    for (const Row& row : rows)
        carveRow(row, path(QStringLiteral("psd.img")));
}

// Covers formats measured in different ways: Paint Shop Pro and the segment caches are followed
// from block to block, while PICT wraps one JPEG. Most accepted layouts are paired with a variant
// that lacks one required part and must be refused.
TEST_F(PhotoRawFixture, PaintShopProPictAndSegmentCaches)
{
    QDR_REQUIRE_TOOL("convert");
    const QByteArray jpeg = picture(160, 120, QStringLiteral("p.jpg"));
    const QByteArray small = picture(48, 32, QStringLiteral("s.jpg"), 3);
    const QByteArray tiny = picture(32, 24, QStringLiteral("t.jpg"), 4);
    // The JPEG has to fit into one 8192-byte segment with room to spare, or the segment positions
    // below would not hold.
    ASSERT_LT(small.size(), 8192 - 4);
    // Makes sure the plain segments start in the JFIF form, so that together with the Exif form
    // segment both kinds are tested.
    ASSERT_EQ(small.left(10), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    std::vector<Row> rows;

    const QByteArray psp = buildPaintShopPro({filler(60), filler(5000), filler(20000)});
    rows.push_back({"paint shop pro", psp, true, static_cast<std::uint64_t>(psp.size()), QStringLiteral("PSP"), QString(),
                    region(0, static_cast<std::uint64_t>(psp.size()))});
    QByteArray noBlock = psp;
    // The first block header starts right behind the 36-byte file header.
    noBlock[36] = 'x';
    rows.push_back({"paint shop pro without block header", noBlock, false});
    // A block length that would carry a 32-bit walk back before the block.
    for (const std::uint32_t length : {0xFFFFFFF0u, 0xFFFFFFF6u}) {
        QByteArray back = buildPaintShopPro({filler(60), filler(100)});
        // The second block starts at 36 + 10 + 60 = 106, and its length field lies 6 bytes into
        // its header.
        back.replace(36 + 10 + 60 + 6, 4, le32(length));
        // Summed in 64 bits. In 32 bits the first length would lead to byte 100, ahead of the
        // block at 106, and the second to 106 itself, so a narrow walk would go round forever.
        const std::uint64_t size = 36 + 10 + 60 + 10 + static_cast<std::uint64_t>(length);
        rows.push_back({"paint shop pro block pointing back", back, true, size, QStringLiteral("PSP"), QString(),
                        region(0, size)});
    }

    const QByteArray pict = buildPictJpeg(jpeg);
    rows.push_back({"pict with jpeg", pict, true, static_cast<std::uint64_t>(pict.size()), QStringLiteral("PCT")});
    QByteArray notJpeg = pict;
    // One changed byte in the codec's name is enough for rejection, though the JPEG data behind it
    // is intact.
    notJpeg[143] = 'x';
    rows.push_back({"pict with another codec", notJpeg, false});

    const QByteArray exifSeg = exifFormSegment(tiny);
    const QByteArray three = buildSegmentCache(true, 512, {small, exifSeg, small});
    // 4096 bytes of header and three segments of 8192.
    ASSERT_EQ(three.size(), 28672);
    rows.push_back({"segment cache, three segments", three, true, 28672, QStringLiteral("CACHE")});
    // A header with a single segment is not accepted as a cache.
    rows.push_back({"segment cache, one segment", buildSegmentCache(true, 512, {small}), false});
    // The form with a zero header is measured by the same rule: 4096 plus four times 8192 is
    // 36,864 bytes. The Exif form comes last, so it must also be recognised after plain ones.
    const QByteArray zeroForm = buildSegmentCache(false, 512, {small, small, small, exifSeg});
    rows.push_back({"segment cache, zero header", zeroForm, true, 4096 + 4 * 8192, QStringLiteral("CACHE")});
    // 2048-byte units: each segment is tested at its place in its unit.
    const QByteArray optical = buildSegmentCache(false, 2048, {small, exifSeg, small});
    // Header and segments are counted in units: 8 for the header and 16 per segment, as on
    // 512-byte units. At 2048 bytes a unit this gives 16,384 + 98,304 = 114,688 bytes.
    Row opticalRow{"segment cache on 2048-byte units", optical, true, 8 * 2048 + 3 * 16 * 2048, QStringLiteral("CACHE")};
    opticalRow.unit = 2048;
    rows.push_back(opticalRow);
    Row opticalOne{"segment cache on 2048-byte units, one segment", buildSegmentCache(true, 2048, {small}), false};
    opticalOne.unit = 2048;
    rows.push_back(opticalOne);

    for (const Row& row : rows)
        carveRow(row, path(QStringLiteral("apps.img")));
}

// Checks that size, name, preview positions and date are drawn from the camera formats together.
// The accepted rows differ in which of these the file holds; the rejected ones are mostly good
// files with a single byte or tag changed.
TEST_F(PhotoRawFixture, CameraRawLayoutsWithPreviewsNamesAndDates)
{
    QDR_REQUIRE_TOOL("convert");
    const QByteArray jpeg = picture(320, 240, QStringLiteral("raw.jpg"));
    const QByteArray thumb = picture(64, 48, QStringLiteral("thumb.jpg"), 11);
    // The same moment as the text below, which the builders write into the files; the two must be
    // changed together.
    const std::uint64_t date = fileTimeOf(2014, 3, 5, 6, 7, 8);
    const QByteArray dateText("2014:03:05 06:07:08");
    std::vector<Row> rows;

    // X3F: the size is the end of the section directory.
    for (const int entries : {5, 3}) {
        const QByteArray preview = jpegWithExif(jpeg, x3fExif("SIGMA", "SIGMA SD14", dateText, thumb));
        const RawLayout x3f = buildX3f(preview, 2640, 1760, entries);
        // The thumbnail lies inside the preview's Exif data, so its expected position is searched
        // for in the finished file and counted from the file's start.
        const qsizetype t = x3f.bytes.indexOf(thumb);
        // A failed search gives -1, which the cast below would turn into a huge offset.
        ASSERT_GT(t, 0);
        rows.push_back({entries == 5 ? "x3f with five directory entries" : "x3f with three directory entries", x3f.bytes,
                        true, static_cast<std::uint64_t>(x3f.bytes.size()), QStringLiteral("X3F"),
                        QStringLiteral("SIGMA SIGMA SD14-2640x1760"),
                        region(x3f.previewOffset, x3f.previewLength, static_cast<std::uint64_t>(t),
                               static_cast<std::uint64_t>(thumb.size())),
                        date});
    }
    {
        // A width of five digits drops the dimensions from the hint: it is "SIGMA DP1", without
        // "-10000x1760". Size, previews and date are unaffected.
        const RawLayout wide = buildX3f(jpegWithExif(jpeg, x3fExif("SIGMA", "DP1", dateText, thumb)), 10000, 1760, 5);
        const qsizetype t = wide.bytes.indexOf(thumb);
        rows.push_back({"x3f 10,000 pixels wide", wide.bytes, true, static_cast<std::uint64_t>(wide.bytes.size()),
                        QStringLiteral("X3F"), QStringLiteral("SIGMA DP1"),
                        region(wide.previewOffset, wide.previewLength, static_cast<std::uint64_t>(t),
                               static_cast<std::uint64_t>(thumb.size())),
                        date});
        QByteArray noDir = wide.bytes;
        // The last occurrence is the directory at the end of the file. Without its tag the size
        // cannot be found, so the file is refused.
        noDir.replace(noDir.lastIndexOf("SECd"), 4, "SECx");
        rows.push_back({"x3f without section directory", noDir, false});
        QByteArray other = wide.bytes;
        other[3] = 'a';
        rows.push_back({"x3f with another signature", other, false});
    }

    // MRW: 12 x 3016 x 2008 / 8 + 38,912 + 8.
    {
        const RawLayout mrw = buildMrw(3016, 2008, 12, 38912, "MINOLTA", dateText, thumb);
        // The samples take 12 bits each, so 3016 x 2008 pixels need 9,084,192 bytes; with the
        // block area and the 8 bytes in front the file has 9,123,112.
        const std::uint64_t size = 12ull * 3016 * 2008 / 8 + 38912 + 8;
        ASSERT_EQ(static_cast<std::uint64_t>(mrw.bytes.size()), size);
        rows.push_back({"mrw sensor size sum", mrw.bytes, true, size, QStringLiteral("MRW"),
                        QStringLiteral("MINOLTA-3016x2008"), region(mrw.previewOffset, mrw.previewLength), date});
        // Without an embedded preview the region falls back to the whole file. The date is still
        // read, and the five-digit width again leaves just the maker in the hint.
        const RawLayout wide = buildMrw(10000, 20, 0, 4096, "MINOLTA", dateText, QByteArray());
        rows.push_back({"mrw 10,000 pixels wide, no preview, bits field 0", wide.bytes, true,
                        static_cast<std::uint64_t>(wide.bytes.size()), QStringLiteral("MRW"), QStringLiteral("MINOLTA"),
                        region(0, static_cast<std::uint64_t>(wide.bytes.size())), date});
        rows.push_back({"mrw without PRD block", buildMrw(30, 20, 12, 4096, "MINOLTA", dateText, thumb, false).bytes, false});
    }

    // CRW: the end of the main heap's directory.
    {
        // The hint joins the stored file name and the maker without a separator. No date is
        // expected for this format.
        const RawLayout crw = buildCrw(jpeg, thumb, "CRW_0042.CRW", "Canon", 2048, 1536);
        rows.push_back({"crw with jpeg", crw.bytes, true, static_cast<std::uint64_t>(crw.bytes.size()),
                        QStringLiteral("CRW"), QStringLiteral("CRW_0042.CRWCanon-2048x1536"),
                        region(crw.previewOffset, crw.previewLength, crw.preview2Offset, crw.preview2Length)});
        // Without the JPEG record the first region covers the whole file, while the second still
        // points at the thumbnail.
        const RawLayout bare = buildCrw(QByteArray(), thumb, "CRW_0043.CRW", "Canon", 12000, 1536);
        rows.push_back({"crw without jpeg record, 12,000 pixels wide", bare.bytes, true,
                        static_cast<std::uint64_t>(bare.bytes.size()), QStringLiteral("CRW"),
                        QStringLiteral("CRW_0043.CRWCanon"),
                        region(0, static_cast<std::uint64_t>(bare.bytes.size()), bare.preview2Offset, bare.preview2Length)});
        QByteArray noMarker = crw.bytes;
        // Changes the first byte of the six-byte marker and leaves the heap and its directory as
        // they were.
        noMarker.replace(noMarker.indexOf(QByteArray("\x31\x10\x22\x00\x00\x00", 6)), 1, "\x32");
        rows.push_back({"crw without heap marker", noMarker, false});
        QByteArray notHeap = crw.bytes;
        notHeap[0] = 'M';
        rows.push_back({"crw not little-endian", notHeap, false});
    }

    // RAF with big- and little-endian Exif.
    for (const bool big : {true, false}) {
        // The Exif block is written in both byte orders, since the thumbnail's position, the names
        // and the date are all read through it.
        const QByteArray preview = jpegWithExif(jpeg, rafExif(big, "FUJIFILM", "X-T1", dateText, thumb));
        const RawLayout raf = buildRaf(preview, big, 30000);
        const qsizetype t = raf.bytes.indexOf(thumb);
        ASSERT_GT(t, 0);
        rows.push_back({big ? "raf with big-endian exif" : "raf with little-endian exif", raf.bytes, true,
                        static_cast<std::uint64_t>(raf.bytes.size()), QStringLiteral("RAF"), QStringLiteral("FUJIFILM X-T1"),
                        region(raf.previewOffset, raf.previewLength, static_cast<std::uint64_t>(t),
                               static_cast<std::uint64_t>(thumb.size())),
                        date});
    }
    {
        QByteArray other = buildRaf(jpegWithExif(jpeg, rafExif(true, "FUJIFILM", "X-T1", dateText, thumb)), true, 100).bytes;
        // Alters one byte inside the signature text at the start of the file.
        other[7] = 'X';
        rows.push_back({"raf with another signature", other, false});
    }

    for (const Row& row : rows)
        carveRow(row, path(QStringLiteral("raw.img")));
}

// The embedded previews the regions point at are the JPEGs themselves.
TEST_F(PhotoRawFixture, PreviewRegionsHoldTheEmbeddedJpegsByteForByte)
{
    // The rows above compare region numbers; here the bytes under those numbers are compared,
    // which would also expose a builder reporting a wrong position.
    QDR_REQUIRE_TOOL("convert");
    const QByteArray jpeg = picture(200, 150, QStringLiteral("r.jpg"));
    const QByteArray thumb = picture(40, 30, QStringLiteral("rt.jpg"), 12);
    const QByteArray dateText("2011:02:03 04:05:06");
    const QByteArray x3fPreview = jpegWithExif(jpeg, x3fExif("SIGMA", "SD1", dateText, thumb));
    const QByteArray rafPreview = jpegWithExif(jpeg, rafExif(false, "FUJIFILM", "X100", dateText, thumb));
    struct File {
        const char* name;
        QByteArray bytes;
        QByteArray preview;
    };
    const std::vector<File> files = {
        {"x3f", buildX3f(x3fPreview, 200, 150, 5).bytes, x3fPreview},
        {"mrw", buildMrw(200, 150, 12, 65536, "MINOLTA", dateText, jpeg).bytes, jpeg},
        {"crw", buildCrw(jpeg, thumb, "CRW_1.CRW", "Canon", 200, 150).bytes, jpeg},
        {"raf", buildRaf(rafPreview, false, 5000).bytes, rafPreview},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const QString imagePath = path(QStringLiteral("preview.img"));
        // Zeros surround the file, with no noise, so nothing else on the disk can be taken for a
        // file.
        ASSERT_TRUE(testutil::writeFile(imagePath, QByteArray(4096, '\0') + f.bytes + QByteArray(8192, '\0')));
        platform::blockDevices().invalidate();
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
        // Exactly one find also means that the JPEGs inside are not carved as files of their own.
        // It has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(found.size(), 1u);
        const Carved& c = found.front();
        EXPECT_EQ(f.bytes.mid(c.region.offset, c.region.length), f.preview);
        // The second region is optional: the MRW layout has none, and its length then stays zero.
        if (c.region.length2 != 0) {
            EXPECT_EQ(f.bytes.mid(c.region.offset2, c.region.length2), thumb);
        }
    }
}

// Pins the link between type ids, routines and catalogue entries. Renumbering one side without the
// other would send a matched file to the wrong routine.
TEST(PhotoRawDispatch, RowsOfThisFamilyNameTheirRoutinesAndArguments)
{
    struct Expect {
        std::uint8_t typeId;
        const char* routine;
        CarveArg arg;
    };
    // Ids 87 and 88 share one routine. Id 76 is the one here with a Skip argument, through which
    // CarvePsd reports that the clusters it covers can be passed over.
    const Expect rows[] = {
        {2, "CarveCanonCrw", CarveArg::None},     {10, "CarveFujiRaf", CarveArg::None},
        {11, "CarveMinoltaMrw", CarveArg::None},  {13, "CarveSigmaX3f", CarveArg::None},
        {25, "CarvePaintShopPro", CarveArg::None}, {26, "CarvePictJpeg", CarveArg::None},
        {76, "CarvePsd", CarveArg::Skip},         {87, "CarveIPhotoCache", CarveArg::None},
        {88, "CarveIPhotoCache", CarveArg::None},
    };
    for (const Expect& e : rows) {
        SCOPED_TRACE(int(e.typeId));
        const CarveRoutineInfo& info = CarveRoutineFor(e.typeId);
        EXPECT_STREQ(info.name, e.routine);
        EXPECT_EQ(info.arg, e.arg);
        EXPECT_TRUE(HasCarveRoutine(e.typeId));
    }
    // The shipped catalogue matches each of them, in the Photos group.
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    for (const Expect& e : rows) {
        // The catalogue list is indexed by type id, so a record out of place would fail here as
        // well.
        const SignatureRecord& r = lists.all[e.typeId];
        EXPECT_TRUE(r.isMatchable()) << int(e.typeId);
        EXPECT_EQ(r.group, 6) << int(e.typeId);
    }
}

// A stop request ends the routines that poll before reading; the walks of
// the others end with what they have.
TEST_F(PhotoRawFixture, StopRequestsRejectBeforeAnyRead)
{
    // A small valid document, placed at the very start of the image, where the calls below carve.
    PsdSpec s;
    s.resources = psdResource({1005, QByteArray(), filler(16)});
    s.imageData = filler(60);
    const QString imagePath = path(QStringLiteral("stop.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, buildPsd(s) + QByteArray(8192, '\0')));
    ImageDisk disk(imagePath);
    RawFileSys carver;
    CarveResult result;
    SkipCoveredClusters skip = 0;
    // Carving must succeed first; otherwise the failure below would prove nothing about the stop
    // flag.
    EXPECT_TRUE(carver.CarvePsd(&result, kDrive, 0, 0, &skip));
    // Success sets the skip flag, which the caller handed in as zero.
    EXPECT_EQ(skip, 1);
    GlobalAppInstance().scan.StopRequested = 1;
    // Both outputs are reset so that nothing from the first call can pass for a result of the
    // second.
    result = CarveResult{};
    skip = 0;
    EXPECT_FALSE(carver.CarvePsd(&result, kDrive, 0, 0, &skip));
    // A stopped call must leave the flag alone, or clusters that were not carved would be passed
    // over.
    EXPECT_EQ(skip, 0);
    EXPECT_FALSE(carver.CarveIPhotoCache(&result, kDrive, 0, 0));
    // The flag is global, so it is cleared for code that runs later in the same process.
    GlobalAppInstance().scan.StopRequested = 0;
}
