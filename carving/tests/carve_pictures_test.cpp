// Real pictures made by ImageMagick (and Exif data by exiftool), placed at
// cluster offsets of an image with noise between them, carved through the
// shipped signature catalogue as a deep scan does.
#include "carve_test_support.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <string_view>

using namespace carvetest;

namespace {

struct Picture {
    QString name;
    QByteArray bytes;
    QString extension;
    QString hintStart;           // the hint without "-<sector>", empty for none
    std::uint64_t date = 0;
    PreviewRegion region{};      // {0, size} when left zero here
    std::uint64_t sector = 0;    // where it was placed
};

Picture pic(const QString& name, const QByteArray& bytes, const QString& ext, const QString& hint, std::uint64_t date = 0)
{
    Picture p;
    p.name = name;
    p.bytes = bytes;
    p.extension = ext;
    p.hintStart = hint;
    p.date = date;
    return p;
}

class PictureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs ImageMagick's convert; the fixture fails when it cannot.
    // `format` ("BMP3:" ...) selects the coder of the output.
    QByteArray convert(const QStringList& args, const QString& out, const QString& format = QString())
    {
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"), args + QStringList{format + path(out)}, &log), 0)
            << log.constData();
        return testutil::readFile(path(out));
    }

    QByteArray makeBase()
    {
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("320x240"), QStringLiteral("-seed"),
                                 QStringLiteral("7"), QStringLiteral("plasma:fractal"), path(QStringLiteral("base.ppm"))},
                                &log),
                  0)
            << log.constData();
        return testutil::readFile(path(QStringLiteral("base.ppm")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureFixture, RealPicturesAreCarvedByteIdenticalWithHintsDatesAndPreviews)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("exiftool");
    makeBase();
    const QString base = path(QStringLiteral("base.ppm"));
    std::vector<Picture> pics;

    pics.push_back(pic(QStringLiteral("baseline"), convert({base, QStringLiteral("-quality"), QStringLiteral("85")}, QStringLiteral("b.jpg")),
                    QStringLiteral("JPEG"), QStringLiteral("320x240")));
    pics.push_back(pic(QStringLiteral("progressive"), convert({base, QStringLiteral("-interlace"), QStringLiteral("Plane")}, QStringLiteral("p.jpg")),
                    QStringLiteral("JPEG"), QStringLiteral("320x240")));

    // Exif with camera texts, a date and a thumbnail.
    const QByteArray thumb = convert({base, QStringLiteral("-resize"), QStringLiteral("80x60")}, QStringLiteral("thumb.jpg"));
    convert({base}, QStringLiteral("exif.jpg"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("exiftool"),
                            {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Canon"),
                             QStringLiteral("-Model=Canon EOS 5D"), QStringLiteral("-ModifyDate=2012:05:06 10:11:12"),
                             QStringLiteral("-ThumbnailImage<=") + path(QStringLiteral("thumb.jpg")), path(QStringLiteral("exif.jpg"))},
                            &log),
              0)
        << log.constData();
    Picture exif = pic(QStringLiteral("exif"), testutil::readFile(path(QStringLiteral("exif.jpg"))), QStringLiteral("JPEG"),
                       QStringLiteral("Canon Canon EOS 5D -320x240"), fileTimeOf(2012, 5, 6, 10, 11, 12));
    const qsizetype thumbAt = exif.bytes.indexOf(thumb);
    ASSERT_GT(thumbAt, 0);
    exif.region = {static_cast<std::uint32_t>(thumbAt), static_cast<std::uint32_t>(thumb.size()), 0, 0};
    pics.push_back(exif);

    // A JPEG with neither APP0 nor APP1: the tables follow the start marker.
    QByteArray bare = convert({base, QStringLiteral("-strip")}, QStringLiteral("bare.jpg"));
    ASSERT_EQ(static_cast<std::uint8_t>(bare[3]), 0xE0);
    const int app0 = (static_cast<std::uint8_t>(bare[4]) << 8) | static_cast<std::uint8_t>(bare[5]);
    bare.remove(2, app0 + 2);
    pics.push_back(pic(QStringLiteral("no APP0"), bare, QStringLiteral("JPEG"), QStringLiteral("320x240")));

    pics.push_back(pic(QStringLiteral("png"),
                    convert({base, QStringLiteral("-set"), QStringLiteral("Source"), QStringLiteral("Scanner X"),
                             QStringLiteral("-set"), QStringLiteral("CreationTime"), QStringLiteral("2013:01:02 03:04:05")},
                            QStringLiteral("t.png")),
                    QStringLiteral("PNG"), QStringLiteral("Scanner X-320x240"), fileTimeOf(2013, 1, 2, 3, 4, 5)));
    pics.push_back(pic(QStringLiteral("gif"), convert({base}, QStringLiteral("t.gif")), QStringLiteral("GIF"), QStringLiteral("320x240")));
    pics.push_back(pic(QStringLiteral("animated gif"),
                    convert({QStringLiteral("-delay"), QStringLiteral("10"), base, QStringLiteral("-flip"), base,
                             QStringLiteral("-rotate"), QStringLiteral("180"), base},
                            QStringLiteral("anim.gif")),
                    QStringLiteral("GIF"), QStringLiteral("320x240")));
    pics.push_back(pic(QStringLiteral("bmp3"), convert({base}, QStringLiteral("t3.bmp"), QStringLiteral("BMP3:")),
                    QStringLiteral("BMP"), QStringLiteral("320x240")));
    pics.push_back(pic(QStringLiteral("bmp core header"), convert({base}, QStringLiteral("t2.bmp"), QStringLiteral("BMP2:")),
                    QStringLiteral("BMP"), QStringLiteral("320x240")));
    pics.push_back(pic(QStringLiteral("bmp v5"), convert({base}, QStringLiteral("t5.bmp")), QStringLiteral("BMP"),
                    QStringLiteral("320x240")));
    // Top-down rows: a negative height gives no size in the hint.
    QByteArray topDown = testutil::readFile(path(QStringLiteral("t3.bmp")));
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(topDown.data()) + 22, static_cast<std::uint32_t>(-240));
    pics.push_back(pic(QStringLiteral("bmp top-down"), topDown, QStringLiteral("BMP"), QString()));
    for (const Picture& p : pics)
        ASSERT_GT(p.bytes.size(), 1000) << qPrintable(p.name);

    std::mt19937 rng(20261214);
    const QByteArray image = layOutInNoise(pics, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (const Picture& p : pics) {
        SCOPED_TRACE(qPrintable(p.name));
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == p.sector; });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(p.bytes.size()));
        EXPECT_EQ(image.mid(static_cast<qsizetype>(p.sector * 512), static_cast<qsizetype>(it->size)), p.bytes);
        EXPECT_EQ(it->extension, p.extension);
        const QString hint = p.hintStart.isEmpty() ? QString() : p.hintStart + QLatin1Char('-') + QString::number(p.sector);
        EXPECT_EQ(it->hint, hint);
        EXPECT_EQ(it->date, p.date);
        const PreviewRegion region = p.region == PreviewRegion{}
                                         ? PreviewRegion{0, static_cast<std::uint32_t>(p.bytes.size()), 0, 0}
                                         : p.region;
        EXPECT_EQ(it->region, region);
    }
    // Nothing is found in the noise.
    EXPECT_EQ(found.size(), pics.size());
}

TEST_F(PictureFixture, TruncatedAndCorruptedCopiesAreRejectedOrCutNeverOverrun)
{
    QDR_REQUIRE_TOOL("convert");
    makeBase();
    const QString base = path(QStringLiteral("base.ppm"));
    const QByteArray jpg = convert({base}, QStringLiteral("c.jpg"));
    const QByteArray png = convert({base}, QStringLiteral("c.png"));
    const QByteArray gif = convert({base}, QStringLiteral("c.gif"));
    const QByteArray bmp = convert({base}, QStringLiteral("c.bmp"), QStringLiteral("BMP3:"));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool found;                 // whether the unit yields a file
        qint64 size;                // expected size, -1: any (a cut)
    };
    QByteArray badPng = png;
    badPng[1] = 'X';
    QByteArray badGif = gif;
    badGif[4] = '8';
    badGif[5] = 'b';
    QByteArray reservedBmp = bmp;
    reservedBmp[6] = 1;
    QByteArray hugeBmp = bmp;
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(hugeBmp.data()) + 34, 60 * 1000 * 1000);
    QByteArray gifWithSlack = gif + QByteArray(1, '\x55');
    QByteArray pngTextAfterData = png;   // ImageMagick writes tEXt after IDAT
    ASSERT_GT(pngTextAfterData.lastIndexOf("tEXt"), pngTextAfterData.lastIndexOf("IDAT"));

    const std::vector<Case> cases = {
        {"jpeg cut in its scan data", jpg.left(jpg.size() / 2), true, -1},
        {"jpeg start only", jpg.left(600), true, -1},
        {"png with a broken signature", badPng, false, 0},
        {"png cut in its picture data", png.left(png.size() / 2), true, -1},
        {"png with text after the picture data", pngTextAfterData, true, png.size()},
        {"gif8 with another version", badGif, false, 0},
        {"gif followed by another byte keeps its trailer", gifWithSlack, true, gif.size()},
        {"gif cut in its data", gif.left(gif.size() / 2), true, -1},
        {"bmp with a reserved field", reservedBmp, false, 0},
        {"bmp above 50 MiB", hugeBmp, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy, then zeros (the rest of a wiped disk), then noise.
        std::mt19937 rng(5);
        QByteArray image = QByteArray(4096, '\0') + c.bytes;
        image += QByteArray((4096 - image.size() % 4096) % 4096 + 8192, '\0');
        image += noise(rng, 65536);
        const QString imagePath = path(QStringLiteral("case.img"));
        ASSERT_TRUE(testutil::writeFile(imagePath, image));
        platform::blockDevices().invalidate();
        const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
        const auto it = std::find_if(found.begin(), found.end(), [](const Carved& f) { return f.sector == 8; });
        EXPECT_EQ(it != found.end(), c.found);
        if (it == found.end())
            continue;
        if (c.size >= 0)
            EXPECT_EQ(it->size, static_cast<std::uint64_t>(c.size));
        else
            EXPECT_GT(it->size, 0u);
    }
}

TEST_F(PictureFixture, FileBeyondTwoTebibytesIsReadAtItsTrueSectors)
{
    QDR_REQUIRE_TOOL("convert");
    makeBase();
    const QByteArray jpg = convert({path(QStringLiteral("base.ppm"))}, QStringLiteral("far.jpg"));
    const std::uint64_t sector = (1ull << 32) + 8;
    const QString imagePath = path(QStringLiteral("far.img"));
    {
        QFile f(imagePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(static_cast<qint64>((sector + 4096) * 512)));
        ASSERT_TRUE(f.seek(static_cast<qint64>(sector * 512)));
        ASSERT_EQ(f.write(jpg), jpg.size());
    }
    ImageDisk disk(imagePath);
    RawFileSys carver;
    SignatureMatcher matcher(carver, kDrive, shippedCatalogue());
    std::array<std::uint8_t, 526> unit{};
    std::memcpy(unit.data(), jpg.constData(), 512);
    CarveResult result;
    QString ext;
    SkipCoveredClusters skip = 0;
    ASSERT_EQ(matcher.MatchSignature(unit.data(), unit.size(), &ext, nullptr, true, &result, sector, 0, &skip), 1);
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(jpg.size()));
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QStringLiteral("320x240-%1").arg(sector));
}

TEST(ShippedCatalogue, EveryTypeIdStandsAtItsPositionAndOnlyCarvableTypesAreMatched)
{
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    ASSERT_EQ(lists.all.size(), static_cast<std::size_t>(kLastBuiltInTypeId) + 1);
    std::vector<std::uint8_t> matchable;
    for (std::size_t i = 0; i < lists.all.size(); ++i) {
        const SignatureRecord& r = lists.all[i];
        EXPECT_EQ(r.typeId, i);
        EXPECT_NE(r.builtIn, 0);
        if (!r.isMatchable())
            continue;
        matchable.push_back(r.typeId);
        EXPECT_TRUE(HasCarveRoutine(r.typeId)) << int(r.typeId);
        EXPECT_EQ(r.selected, 1);
        EXPECT_GE(r.group, 1);
    }
    // Every TypeId with a routine of its own has its signatures in the
    // catalogue; TypeIds sized by their maximum alone have a row where a
    // format was chosen for them.
    std::vector<std::uint8_t> ownRoutine;
    std::vector<std::uint8_t> matchableOwn;
    for (unsigned id = 0; id <= kLastBuiltInTypeId; ++id) {
        const CarveRoutineInfo& row = CarveRoutineFor(static_cast<std::uint8_t>(id));
        const bool fixedSize = std::string_view(row.name) == "CarveFixedSize";
        if (!fixedSize)
            ownRoutine.push_back(static_cast<std::uint8_t>(id));
        if (!fixedSize && std::find(matchable.begin(), matchable.end(), id) != matchable.end())
            matchableOwn.push_back(static_cast<std::uint8_t>(id));
    }
    EXPECT_EQ(matchableOwn, ownRoutine);
    for (std::uint8_t id : {0, 2, 3, 14, 15, 17, 18, 19, 29, 43, 71, 72, 76, 92, 150, 174})
        EXPECT_NE(std::find(matchable.begin(), matchable.end(), id), matchable.end()) << int(id);
    EXPECT_EQ(lists.all[14].extension, QByteArray("JPEG, JPG"));
}
