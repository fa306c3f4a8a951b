// TIFF and DNG carving: TIFFs written by ImageMagick (both byte orders,
// single strip, several strips, tiles) and tagged by exiftool, DNG-like
// files made from them by the test builder, crafted directories that loop,
// wrap or point outside the disk, and the same files found by scanprobe's
// deep scan of a FAT volume.
#include "carve_test_support.h"
#include "tiff_builder.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "carving/tiff_walk.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <random>

using namespace carvetest;
using tiffbuild::Builder;
using tiffbuild::Field;
using tiffbuild::Literal;

namespace {

struct Placed {
    QString name;
    QByteArray bytes;
    std::uint64_t sector = 0;
};

// Lays the files out at 4096-byte clusters with noise before each and in
// the slack of each file's last cluster.
QByteArray layOut(std::vector<Placed>& files, std::mt19937& rng)
{
    constexpr qsizetype kCluster = 4096;
    QByteArray image = noise(rng, kCluster * 3);
    for (Placed& p : files) {
        image += noise(rng, kCluster * static_cast<qsizetype>(1 + rng() % 5));
        p.sector = static_cast<std::uint64_t>(image.size()) / 512;
        image += p.bytes;
        image += noise(rng, (kCluster - image.size() % kCluster) % kCluster);
    }
    image += noise(rng, kCluster * 8);
    return image;
}

// One routine called on a file that starts at `sector` of a disk image.
struct Call {
    bool accepted = false;
    CarveResult result;
    QString hint;
};

Call carveAt(const QString& imagePath, std::uint64_t sector, bool dng, std::uint32_t unit = 512)
{
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    carver.sectorUnit = unit;
    Call c;
    GlobalAppInstance().scan.NameHint.clear();
    const auto lo = static_cast<std::uint32_t>(sector);
    const auto hi = static_cast<std::uint32_t>(sector >> 32);
    c.accepted = dng ? carver.CarveDng(&c.result, kDrive, lo, hi) : carver.CarveTiff(&c.result, kDrive, lo, hi);
    c.hint = GlobalAppInstance().scan.NameHint;
    return c;
}

class TiffFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    void tool(const QString& program, const QStringList& args)
    {
        QByteArray log;
        ASSERT_EQ(testutil::run(program, args, &log), 0) << qPrintable(program) << ": " << log.constData();
    }

    // ImageMagick's TIFF of a 320x240 picture with the given options, then
    // exiftool's tags (none when `tags` is empty).
    QByteArray makeTiff(const QString& name, const QStringList& options, const QStringList& tags)
    {
        if (!QFile::exists(path(QStringLiteral("base.ppm"))))
            tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("320x240"), QStringLiteral("-seed"),
                                             QStringLiteral("7"), QStringLiteral("plasma:fractal"), QStringLiteral("-depth"),
                                             QStringLiteral("8"), path(QStringLiteral("base.ppm"))});
        tool(QStringLiteral("convert"), QStringList{path(QStringLiteral("base.ppm"))} + options + QStringList{path(name)});
        if (!tags.isEmpty())
            tool(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + tags +
                                                 QStringList{path(name)});
        return testutil::readFile(path(name));
    }

    QTemporaryDir dir;
};

const QStringList kCameraTags = {QStringLiteral("-DocumentName=NEWscan.tiff"), QStringLiteral("-Make=Acme"),
                                 QStringLiteral("-Model=XY-1"), QStringLiteral("-IFD0:ModifyDate=2014:03:04 05:06:07")};

struct Layout {
    const char* name;
    QStringList options;
};

const std::vector<Layout>& layouts()
{
    static const std::vector<Layout> all = {
        {"II one strip", {QStringLiteral("-endian"), QStringLiteral("LSB")}},
        {"MM one strip", {QStringLiteral("-endian"), QStringLiteral("MSB")}},
        {"II strips", {QStringLiteral("-endian"), QStringLiteral("LSB"), QStringLiteral("-define"), QStringLiteral("tiff:rows-per-strip=16")}},
        {"MM strips", {QStringLiteral("-endian"), QStringLiteral("MSB"), QStringLiteral("-define"), QStringLiteral("tiff:rows-per-strip=16")}},
        {"II tiles", {QStringLiteral("-endian"), QStringLiteral("LSB"), QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=64x64")}},
        {"MM tiles", {QStringLiteral("-endian"), QStringLiteral("MSB"), QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=64x64")}},
    };
    return all;
}

} // namespace

TEST_F(TiffFixture, TaggedTiffsAreCarvedByteIdenticalWithNameAndDate)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("exiftool");
    QDR_REQUIRE_TOOL("tiffinfo");
    std::vector<Placed> files;
    int k = 0;
    for (const Layout& l : layouts())
        files.push_back({QString::fromLatin1(l.name), makeTiff(QStringLiteral("t%1.tif").arg(k++), l.options, kCameraTags)});
    // As ImageMagick writes them: the strips first, the directory after.
    files.push_back({QStringLiteral("plain II"), makeTiff(QStringLiteral("plain.tif"), {}, {})});
    files.push_back({QStringLiteral("plain MM strips"),
                     makeTiff(QStringLiteral("plainmm.tif"), {QStringLiteral("-endian"), QStringLiteral("MSB"), QStringLiteral("-define"),
                                                              QStringLiteral("tiff:rows-per-strip=16")},
                              {})});

    std::mt19937 rng(37);
    const QByteArray image = layOut(files, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    EXPECT_EQ(found.size(), files.size());
    for (const Placed& p : files) {
        SCOPED_TRACE(qPrintable(p.name));
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == p.sector; });
        ASSERT_NE(it, found.end());
        const QByteArray carved = image.mid(static_cast<qsizetype>(p.sector * 512), static_cast<qsizetype>(it->size));
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(p.bytes.size()));
        EXPECT_TRUE(carved == p.bytes);
        EXPECT_EQ(it->extension, QStringLiteral("TIFF"));
        const bool tagged = !p.name.startsWith(QLatin1String("plain"));
        EXPECT_EQ(it->hint, (tagged ? QStringLiteral("NEWscanXY-1-320x240-") : QStringLiteral("320x240-")) + QString::number(p.sector));
        EXPECT_EQ(it->date, tagged ? fileTimeOf(2014, 3, 4, 5, 6, 7) : 0u);
        EXPECT_EQ(it->region, (PreviewRegion{0, static_cast<std::uint32_t>(p.bytes.size()), 0, 0}));
        const QString out = path(QStringLiteral("carved.tif"));
        ASSERT_TRUE(testutil::writeFile(out, carved));
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("tiffinfo"), {out}, &log), 0) << log.constData();
        EXPECT_FALSE(log.contains("Error")) << log.constData();
    }
}

TEST_F(TiffFixture, DngsAreLeftToTheirRoutineAndCarvedWithTheirPreview)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("exiftool");
    const QByteArray jpeg = [&] {
        tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("160x120"), QStringLiteral("gradient:red-blue"),
                                         path(QStringLiteral("preview.jpg"))});
        return testutil::readFile(path(QStringLiteral("preview.jpg")));
    }();
    const QStringList dngTags = kCameraTags + QStringList{QStringLiteral("-DNGVersion=1.4.0.0"), QStringLiteral("-XMP:Title=raw")};
    struct Dng {
        QString name;
        QByteArray bytes;
        std::uint32_t preview = 0;
    };
    std::vector<Dng> dngs;
    std::vector<Placed> files;
    int k = 0;
    for (const Layout& l : layouts()) {
        const QString name = QStringLiteral("d%1.tif").arg(k++);
        makeTiff(name, l.options, dngTags);
        // A second pass: exiftool writes DefaultCropSize into a file that
        // is a DNG already.
        tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                          QStringLiteral("-IFD0:DefaultCropSize=300 200"), path(name)});
        const QByteArray tagged = testutil::readFile(path(name));
        Dng d;
        d.name = QString::fromLatin1(l.name);
        d.bytes = tiffbuild::AddSubIfds(tagged, jpeg, &d.preview);
        dngs.push_back(d);
        files.push_back({d.name, d.bytes});
        // The tagged TIFF alone (DNGVersion, no SubIFDs) is not a plain TIFF.
        files.push_back({d.name + QStringLiteral(" without SubIFDs"), tagged});
    }
    std::mt19937 rng(150);
    const QByteArray image = layOut(files, rng);
    const QString imagePath = path(QStringLiteral("dng.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    for (std::size_t i = 0; i < files.size(); i += 2) {
        const Dng& d = dngs[i / 2];
        const Placed& p = files[i];
        SCOPED_TRACE(qPrintable(d.name));
        EXPECT_FALSE(carveAt(imagePath, p.sector, false).accepted);
        EXPECT_FALSE(carveAt(imagePath, files[i + 1].sector, false).accepted);
        const Call c = carveAt(imagePath, p.sector, true);
        ASSERT_TRUE(c.accepted);
        // The raw image's SubIFD is the file's last structure: the length
        // runs to its end, the whole file.
        EXPECT_EQ(c.result.size, static_cast<std::uint64_t>(d.bytes.size()));
        EXPECT_EQ(c.result.region, (PreviewRegion{d.preview, static_cast<std::uint32_t>(jpeg.size()), 0, 0}));
        EXPECT_EQ(image.mid(static_cast<qsizetype>(p.sector * 512 + d.preview), jpeg.size()), jpeg);
        // DefaultCropSize follows StripByteCounts, which ends the SubIFD's
        // walk: only tiled files give the picture size.
        const bool tiles = d.name.endsWith(QLatin1String("tiles"));
        EXPECT_EQ(c.hint, QStringLiteral("Acme XY-1-%1%2").arg(tiles ? QStringLiteral("300x200-") : QString()).arg(p.sector));
        EXPECT_EQ(c.result.date, fileTimeOf(2014, 3, 4, 5, 6, 7));
    }
    // Through the matcher: the TIFF rows refuse them, the DNG rows take them.
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (std::size_t i = 0; i < files.size(); i += 2) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == files[i].sector; });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->extension, QStringLiteral("DNG"));
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(files[i].bytes.size()));
    }
}

// On optical sources the windows are 2048-byte units: the same files get
// the same lengths.
TEST_F(TiffFixture, OpticalUnitsGiveTheSameLengths)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("exiftool");
    std::vector<Placed> files;
    files.push_back({QStringLiteral("tagged strips"), makeTiff(QStringLiteral("o1.tif"), layouts()[3].options, kCameraTags)});
    files.push_back({QStringLiteral("plain"), makeTiff(QStringLiteral("o2.tif"), layouts()[0].options, {})});
    std::mt19937 rng(2048);
    const QByteArray image = layOut(files, rng);
    const QString imagePath = path(QStringLiteral("optical.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    for (const Placed& p : files) {
        SCOPED_TRACE(qPrintable(p.name));
        const Call c = carveAt(imagePath, p.sector, false, 2048);
        ASSERT_TRUE(c.accepted);
        EXPECT_EQ(c.result.size, static_cast<std::uint64_t>(p.bytes.size()));
    }
}

namespace {

// Little-endian TIFF-like files written field by field, each placed at
// sector 1000 of a small disk (zeros around it).
struct Crafted {
    Crafted(const char* n, const QByteArray& b, bool d, bool a, std::uint64_t s = 0, const QString& h = QString(),
            std::uint64_t t = 0)
        : name(n), bytes(b), dng(d), accepted(a), size(s), hint(h), date(t)
    {
    }
    const char* name;
    QByteArray bytes;
    bool dng;                      // CarveDng, else CarveTiff
    bool accepted;
    std::uint64_t size;
    QString hint;                  // without "-1000"; empty: no hint
    std::uint64_t date;
    std::optional<PreviewRegion> region;   // checked when given
};

constexpr std::uint64_t kCraftedSector = 1000;

QByteArray strip(int n) { return QByteArray(n, '\x5A'); }

} // namespace

TEST_F(TiffFixture, CraftedDirectoriesAreRejectedOrCutWithoutOverrun)
{
    std::vector<Crafted> cases;

    // A plain file: strip at 8, the directory after it, the DateTime text
    // as the last entry's data at the end of the file.
    const auto plain = [](std::vector<Field> extra, std::uint16_t w = 640, std::uint16_t h = 480) {
        Builder b(false);
        b.append(strip(200));
        std::vector<Field> f = {b.shorts(256, {w}), b.shorts(257, {h})};
        f.insert(f.end(), extra.begin(), extra.end());
        f.push_back(b.longs(273, {8}));
        f.push_back(b.longs(279, {200}));
        f.push_back(b.ascii(306, "2015:06:07 08:09:10"));
        std::sort(f.begin(), f.end(), [](const Field& a, const Field& c) { return a.tag < c.tag; });
        b.setFirstIfd(b.appendIfd(f));
        return b.bytes();
    };
    {
        Builder b(false);
        const QByteArray bytes = plain({b.ascii(269, "NEWscan.tiff"), b.ascii(272, "XY-1")});
        cases.push_back({"document name, model, size and date", bytes, false, true, static_cast<std::uint64_t>(bytes.size()),
                         QStringLiteral("NEWscanXY-1-640x480"), fileTimeOf(2015, 6, 7, 8, 9, 10)});
        const QByteArray wide = plain({}, 10000, 480);
        cases.push_back({"width of 10000 leaves the size out", wide, false, true, static_cast<std::uint64_t>(wide.size()), QString(),
                         fileTimeOf(2015, 6, 7, 8, 9, 10)});
    }
    {
        // All-zero date digits cannot be converted: the offset alone.
        Builder b(false);
        b.append(strip(200));
        const std::uint32_t ifd = b.appendIfd({b.longs(273, {8}), b.longs(279, {200}), b.ascii(306, "0000:00:00 00:00:00")});
        b.setFirstIfd(ifd);
        cases.push_back({"all-zero date", b.bytes(), false, true, static_cast<std::uint64_t>(b.bytes().size()), QString(),
                         kCarvedDateOffset});
    }
    {
        // SubIFDs in the first directory: a raw file; an IPTC block after it
        // takes the file back.
        Builder b(false);
        b.append(strip(200));
        b.setFirstIfd(b.appendIfd({b.longs(273, {8}), b.longs(279, {200}), Literal(330, 4, 1, 8), b.ascii(306, "2015:06:07 08:09:10")}));
        cases.push_back({"SubIFDs belong to the raw routines", b.bytes(), false, false});
        Builder c(false);
        c.append(strip(200));
        c.setFirstIfd(c.appendIfd({c.longs(273, {8}), c.longs(279, {200}), Literal(330, 4, 1, 8), Literal(33723, 4, 1, 0),
                                   c.ascii(306, "2015:06:07 08:09:10")}));
        cases.push_back({"IPTC after SubIFDs", c.bytes(), false, true, static_cast<std::uint64_t>(c.bytes().size()), QString(),
                         fileTimeOf(2015, 6, 7, 8, 9, 10)});
    }
    {
        // A directory whose next offset is itself, and two that link to each
        // other: each is walked once and, without strips beyond one, the
        // file has no length.
        Builder b(false);
        b.append(strip(200));
        const std::uint32_t self = b.appendIfd({b.longs(273, {8}), b.longs(279, {200})});
        b.putU32(self + 2 + 24, self);
        b.setFirstIfd(self);
        cases.push_back({"directory linked to itself", b.bytes(), false, false});

        Builder c(false);
        c.append(strip(400));
        const std::uint32_t first = c.appendIfd({c.longs(273, {8, 208}), c.longs(279, {200, 200})});
        const std::uint32_t second = c.appendIfd({c.longs(273, {8, 208}), c.longs(279, {200, 200})}, first);
        c.putU32(first + 2 + 24, second);
        c.setFirstIfd(first);
        // Cut at the end of the last strip.
        cases.push_back({"two directories linked in a ring", c.bytes(), false, true, 408});
    }
    {
        // An entry whose count x size wraps 32 bits (0x20000000 RATIONALs,
        // 2^32 bytes): its text is not captured and the file ends with the
        // other entries' data. As the last entry, such a length gives no
        // size a TIFF can have.
        Builder b(false);
        b.append(strip(200));
        b.setFirstIfd(b.appendIfd({Literal(272, 5, 0x20000000, 8), b.longs(273, {8}), b.longs(279, {200}),
                                   b.ascii(306, "2015:06:07 08:09:10")}));
        cases.push_back({"model length wraps 32 bits", b.bytes(), false, true, static_cast<std::uint64_t>(b.bytes().size()),
                         QString(), fileTimeOf(2015, 6, 7, 8, 9, 10)});
        Builder c(false);
        c.append(strip(200));
        c.setFirstIfd(c.appendIfd({c.longs(273, {8}), c.longs(279, {200}), Literal(700, 12, 0x20000000, 0x400)}));
        cases.push_back({"last entry of 2^32 bytes", c.bytes(), false, false});
    }
    {
        // Entries pointing outside the window or the disk.
        Builder b(false);
        b.append(strip(200));
        b.setFirstIfd(b.appendIfd({Literal(306, 2, 20, 0x7FFFFF00), b.longs(273, {8}), b.longs(279, {200})}));
        cases.push_back({"date text beyond the disk ends the walk", b.bytes(), false, false});
        Builder c(false);
        c.append(strip(200));
        const QByteArray longModel(1500, 'M');
        c.setFirstIfd(c.appendIfd({c.ascii(272, longModel), c.longs(273, {8}), c.longs(279, {200}),
                                   c.ascii(306, "2015:06:07 08:09:10")}));
        cases.push_back({"model longer than the window", c.bytes(), false, true, static_cast<std::uint64_t>(c.bytes().size()),
                         QString(), fileTimeOf(2015, 6, 7, 8, 9, 10)});
    }
    {
        // A strip table whose last element lies past the end of the disk:
        // the strip fix-up is skipped and the directory rule's length stays
        // (StripByteCounts + StripOffsets values).
        Builder b(false);
        b.append(strip(200));
        const std::uint32_t sbc = b.append(b.u32(100) + b.u32(100));
        const std::uint32_t ifd = b.appendIfd({Literal(273, 4, 0x00100000, 0x300), Literal(279, 4, 2, sbc)});
        b.setFirstIfd(ifd);
        cases.push_back({"strip table past the end of the disk", b.bytes(), false, true, 0x300 + sbc});
    }
    {
        // A next-directory offset below the first directory's ends the walk:
        // the file ends with the last entry's data.
        Builder b(false);
        b.append(strip(200));
        const std::uint32_t ifd = b.appendIfd({b.longs(273, {8}), b.longs(279, {200}), b.ascii(306, "2015:06:07 08:09:10")}, 8);
        b.setFirstIfd(ifd);
        cases.push_back({"next directory before the first", b.bytes(), false, true, static_cast<std::uint64_t>(b.bytes().size()),
                         QString(), fileTimeOf(2015, 6, 7, 8, 9, 10)});
    }
    {
        // A JPEG in the last entry's data is the preview; one that starts
        // FF D8 FF DB is not looked for, and the whole file is the preview.
        for (const std::uint8_t marker : {0xE0, 0xDB}) {
            Builder b(false);
            b.append(strip(200));
            QByteArray jpeg = QByteArray("\xFF\xD8\xFF", 3) + char(marker) + QByteArray(300, '\x11') + QByteArray("\xFF\xD9", 2);
            Field f;
            f.tag = 37724;
            f.type = 7;
            f.count = static_cast<std::uint32_t>(jpeg.size());
            f.data = jpeg;
            const std::uint32_t ifd = b.appendIfd({b.longs(273, {8}), b.longs(279, {200}), f});
            b.setFirstIfd(ifd);
            const auto size = static_cast<std::uint64_t>(b.bytes().size());
            Crafted c(marker == 0xE0 ? "embedded JPEG" : "embedded JPEG without APP0", b.bytes(), false, true, size);
            const std::uint32_t at = ifd + 2 + 36 + 4;
            c.region = marker == 0xE0 ? PreviewRegion{at, static_cast<std::uint32_t>(jpeg.size()), 0, 0}
                                      : PreviewRegion{0, static_cast<std::uint32_t>(size), 0, 0};
            cases.push_back(c);
        }
    }
    {
        // An image without strips (tiles are taken as strips).
        Builder b(false);
        b.append(strip(64));
        b.setFirstIfd(b.appendIfd({b.longs(256, {8}), b.longs(257, {8})}));
        cases.push_back({"no strip or tile arrays", b.bytes(), false, false});
    }
    {
        // DNG: one SubIFD with one strip beyond 4 GiB of data.
        Builder b(false);
        const std::uint32_t ifd0 = 8;
        const std::uint32_t sub = 0x200;
        b.padTo(0x400);
        b.putU32(4, ifd0);
        // IFD0: SubIFDs (1) and DNGVersion.
        b.putU16(ifd0, 2);
        const auto entry = [&](std::uint32_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t v) {
            b.putU16(at, tag);
            b.putU16(at + 2, type);
            b.putU32(at + 4, count);
            b.putU32(at + 8, v);
        };
        entry(ifd0 + 2, 330, 4, 1, sub);
        entry(ifd0 + 14, 50706, 1, 4, 0x00000401);
        b.putU16(sub, 2);
        entry(sub + 2, 273, 4, 1, 0xF0000000u);
        entry(sub + 14, 279, 4, 1, 0x40000000u);
        cases.push_back({"DNG with 4 GiB of strips", b.bytes(), true, true, 0xF0000000ull + 0x40000000ull});
        // The same without DNGVersion: not a DNG.
        QByteArray plainTiff = b.bytes();
        plainTiff[ifd0 + 14] = 0;
        plainTiff[ifd0 + 15] = 0;
        cases.push_back({"TIFF without DNGVersion", plainTiff, true, false});
        // A SubIFD count above 99 is not walked: the end of the SubIFD's
        // entries is taken instead.
        QByteArray many = b.bytes();
        many[sub] = 100;
        cases.push_back({"SubIFD of 100 entries", many, true, true, sub + 12 * 100 + 6});
    }

    {
        // DNG layouts written entry by entry at fixed offsets.
        const auto put = [](Builder& b, std::uint32_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                            std::uint32_t v) {
            b.putU16(at, tag);
            b.putU16(at + 2, type);
            b.putU32(at + 4, count);
            b.putU32(at + 8, v);
        };
        const std::uint32_t ifd0 = 8;
        // IFD0 with SubIFDs (count, value), DNGVersion and more entries;
        // answers the entry count.
        const auto header = [&](Builder& b, std::uint32_t first, std::uint32_t subCount, std::uint32_t subValue,
                                std::vector<std::array<std::uint32_t, 4>> more) {
            b.putU32(4, first);
            std::vector<std::array<std::uint32_t, 4>> all = {{330, 4, subCount, subValue}, {50706, 1, 4, 0x00000401}};
            all.insert(all.end(), more.begin(), more.end());
            b.putU16(first, static_cast<std::uint16_t>(all.size()));
            for (std::size_t k = 0; k < all.size(); ++k)
                put(b, first + 2 + 12 * static_cast<std::uint32_t>(k), static_cast<std::uint16_t>(all[k][0]),
                    static_cast<std::uint16_t>(all[k][1]), all[k][2], all[k][3]);
            return static_cast<std::uint32_t>(all.size());
        };
        {
            // Tiles: the last tile offset (the u32 before the TileByteCounts
            // array) plus the last tile count (the u32 before the BlackLevel
            // data).
            Builder b(false);
            b.padTo(0x2000);
            header(b, ifd0, 1, 0x100, {});
            b.putU16(0x100, 3);
            put(b, 0x102, 324, 4, 2, 0x200);   // TileOffsets {0x400, 0x800}
            put(b, 0x10E, 325, 4, 2, 0x208);   // TileByteCounts {0x400, 0x300}
            put(b, 0x11A, 50714, 4, 2, 0x210);
            b.putU32(0x200, 0x400);
            b.putU32(0x204, 0x800);
            b.putU32(0x208, 0x400);
            b.putU32(0x20C, 0x300);
            cases.push_back({"tiled DNG", b.bytes(), true, true, 0x800 + 0x300});
        }
        {
            // The raw image's directory before IFD0: the end of IFD0 and the
            // XMP packet after it.
            Builder b(false);
            b.padTo(0x1000);
            const std::uint32_t n = header(b, 0x400, 1, 8, {{700, 7, 0x100, 0x500}});
            b.putU16(8, 2);
            put(b, 10, 273, 4, 1, 0x600);
            put(b, 22, 279, 4, 1, 0x200);
            cases.push_back({"SubIFD before IFD0", b.bytes(), true, true, 0x400 + 12 * n + 6 + 0x100});
        }
        {
            // A preview strip in the second SubIFD beyond the raw strip.
            Builder b(false);
            b.padTo(0x3000);
            header(b, ifd0, 2, 0x100, {});
            b.putU32(0x100, 0x110);
            b.putU32(0x104, 0x140);
            b.putU16(0x110, 2);
            put(b, 0x112, 273, 4, 1, 0x400);
            put(b, 0x11E, 279, 4, 1, 0x800);
            b.putU16(0x140, 2);
            put(b, 0x142, 273, 4, 1, 0x1000);
            put(b, 0x14E, 279, 4, 1, 0x1800);
            Crafted c("preview beyond the raw strip", b.bytes(), true, true, 0x2800);
            c.region = PreviewRegion{0x1000, 0x1800, 0, 0};
            cases.push_back(c);
        }
        // The camera's maker note in DNGPrivateData: a Nikon-like note with
        // its own TIFF header 30 bytes into the block, whose entry 0x0011
        // names a preview directory; and a note without one whose entries
        // 0x0003/0x0004 give a JPEG's length and offset.
        for (const bool nikon : {true, false}) {
            Builder b(false);
            b.padTo(0x3000);
            const std::uint32_t P = 0x800;
            header(b, ifd0, 1, 0x100, {{50740, 1, 0x400, P}});
            b.putU16(0x100, 2);
            put(b, 0x102, 273, 4, 1, 0x1000);
            put(b, 0x10E, 279, 4, 1, 0x1000);
            QByteArray block = QByteArray("Adobe\0MakN\0\0\x04\0", 14);
            std::uint32_t expectOffset = 0, expectLength = 0;
            if (nikon) {
                // Byte-order mark of the camera file "MM", note "Nikon\0..."
                // with a little-endian TIFF header at block + 30.
                block += QByteArray("MM\0\0\0\0", 6) + QByteArray("Nikon\0\x02\x10\0\0", 10) + QByteArray("II*\0\x08\0\0\0", 8);
                block += QByteArray("\x01\0", 2);                                            // one entry
                block += QByteArray("\x11\0\x04\0\x01\0\0\0\x40\0\0\0", 12);         // 0x0011 -> 0x40
                block += QByteArray(0x40 - block.size() + 30, '\0');
                block += QByteArray("\x02\0", 2);                                            // preview IFD
                block += QByteArray("\x01\x02\x04\0\x01\0\0\0\x00\x01\0\0", 12);     // 513 -> 0x100
                block += QByteArray("\x02\x02\x04\0\x01\0\0\0\x34\x12\0\0", 12);     // 514 -> 0x1234
                expectOffset = 0x100 + 30 + P;
                expectLength = 0x1234;
            } else {
                // Bytes 14-15 "II", no TIFF header at 30: the directory's
                // count is at block + 22 and its entries follow.
                block += QByteArray("II\0\0\0\0\0\0", 8);
                block += QByteArray("\x02\0", 2);
                block += QByteArray("\x03\0\x04\0\x01\0\0\0\x00\x02\0\0", 12);     // length 0x200
                block += QByteArray("\x04\0\x04\0\x01\0\0\0\x00\x08\0\0", 12);     // offset P + 0x800
                expectOffset = P + 0x800;
                expectLength = 0x200;
            }
            QByteArray bytes = b.bytes();
            bytes.replace(P, block.size(), block);
            if (!nikon)
                bytes.replace(P + 0x800, 4, QByteArray("\xFF\xD8\xFF\xDB", 4));
            Crafted c(nikon ? "maker note preview directory" : "maker note preview offset", bytes, true, true, 0x2000);
            c.region = PreviewRegion{0, 0x2000, expectOffset, expectLength};
            cases.push_back(c);
        }
    }

    const QString imagePath = path(QStringLiteral("crafted.img"));
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray image(static_cast<qsizetype>(kCraftedSector * 512), '\0');
        image += c.bytes;
        image += QByteArray(65536, '\0');
        ASSERT_TRUE(testutil::writeFile(imagePath, image));
        const Call call = carveAt(imagePath, kCraftedSector, c.dng);
        EXPECT_EQ(call.accepted, c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(call.result.size, c.size);
        EXPECT_EQ(call.hint, c.hint.isEmpty() ? QString() : c.hint + QStringLiteral("-1000"));
        EXPECT_EQ(call.result.date, c.date);
        if (c.region) {
            EXPECT_EQ(call.result.region, *c.region);
        }
    }
}

TEST_F(TiffFixture, StopEndsTheWalk)
{
    Builder b(false);
    b.append(strip(200));
    b.setFirstIfd(b.appendIfd({b.longs(273, {8}), b.longs(279, {200})}));
    QByteArray image(static_cast<qsizetype>(kCraftedSector * 512), '\0');
    image += b.bytes() + QByteArray(4096, '\0');
    const QString imagePath = path(QStringLiteral("stop.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    GlobalAppInstance().scan.StopRequested = 1;
    EXPECT_FALSE(carveAt(imagePath, kCraftedSector, false).accepted);
    GlobalAppInstance().scan.StopRequested = 0;
    EXPECT_TRUE(carveAt(imagePath, kCraftedSector, false).accepted);
}

TEST(TiffCameraText, MakeAndModelShareTheBuffer)
{
    struct Case {
        const char* name;
        std::uint64_t makeLength;
        std::optional<QByteArray> make;
        std::uint64_t modelLength;
        std::optional<QByteArray> model;
        QByteArray text;
    };
    const QByteArray nikon("NIKON CORPORATION\0", 18);
    const QByteArray d70("NIKON D70\0", 10);
    const std::vector<Case> cases = {
        {"make and model", 18, nikon, 10, d70, "NIKON CORPORATION NIKON D70"},
        {"model only", 0, std::nullopt, 10, d70, "NIKON D70"},
        {"make outside the window", 18, std::nullopt, 10, d70, ""},
        {"model too long for the buffer", 18, nikon, 110, QByteArray(110, 'x'), "NIKON CORPORATION "},
        {"make too long for the buffer", 129, QByteArray(129, 'm'), 10, d70, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tiff::CameraText t;
        t.setMake(c.makeLength, c.make);
        t.setModel(c.modelLength, c.model);
        EXPECT_EQ(t.text(), c.text);
    }
}

TEST_F(TiffFixture, FatVolumeDeepScanListsTheFilesUnderRawData)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("exiftool");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const QByteArray le = makeTiff(QStringLiteral("le.tif"), layouts()[2].options, kCameraTags);
    const QByteArray be = makeTiff(QStringLiteral("be.tif"), layouts()[1].options, kCameraTags);
    makeTiff(QStringLiteral("dn.tif"), layouts()[0].options,
             kCameraTags + QStringList{QStringLiteral("-DNGVersion=1.4.0.0")});
    tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("80x60"), QStringLiteral("gradient:red-blue"),
                                     path(QStringLiteral("p.jpg"))});
    const QByteArray dng =
        tiffbuild::AddSubIfds(testutil::readFile(path(QStringLiteral("dn.tif"))), testutil::readFile(path(QStringLiteral("p.jpg"))), nullptr);
    ASSERT_TRUE(testutil::writeFile(path(QStringLiteral("raw.dng")), dng));

    const QString image = path(QStringLiteral("fat.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(16 * 1024 * 1024));
    }
    tool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image});
    for (const char* name : {"le.tif", "be.tif", "raw.dng"})
        tool(QStringLiteral("mcopy"), {QStringLiteral("-i"), image, path(QLatin1String(name)), QStringLiteral("::")});
    // Deleted and their directory entries wiped: only carving finds them.
    for (const char* name : {"le.tif", "be.tif", "raw.dng"})
        tool(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::") + QLatin1String(name)});
    {
        // The root folder of a FAT16 volume with 8-sector clusters: wipe it so
        // that no deleted entry names the files.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        const auto* p = reinterpret_cast<const std::uint8_t*>(boot.constData());
        const std::uint64_t reserved = bytes::le16(p + 14);
        const std::uint64_t fats = p[16];
        const std::uint64_t rootEntries = bytes::le16(p + 17);
        const std::uint64_t fatSectors = bytes::le16(p + 22);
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
    QMap<QByteArray, QString> carved;
    for (const QString& line : QString::fromUtf8(log).split(u'\n', Qt::SkipEmptyParts)) {
        const QString p = line.section(u'\t', 3, 3);
        if (line.startsWith(u'F') && p.startsWith(QLatin1String("Raw Data/")))
            carved.insert(testutil::readFile(QDir(out).filePath(p)), p);
    }
    EXPECT_TRUE(carved.value(le).startsWith(QLatin1String("Raw Data/TIFF/"))) << log.constData();
    EXPECT_TRUE(carved.value(be).startsWith(QLatin1String("Raw Data/TIFF/"))) << log.constData();
    EXPECT_TRUE(carved.value(dng).startsWith(QLatin1String("Raw Data/DNG/"))) << log.constData();
}
