// The pictures of the preview pane without a window: the encoder lookup
// over Qt's writers, the re-encoding of an extracted picture, the type
// tables of a row's name and the scaling rule.
#include "preview/preview_images.h"

#include "tests/support/test_util.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Exercises the picture helpers of the preview pane on small images drawn by sample(), a colour
// gradient whose pixels depend on their position, so that shifted or swapped pixels show up in a
// comparison. The conversion tests save such an image in several formats, pass the path to
// ConvertPreviewImage and check both the returned path and what is left on disk: a new path means
// the input was replaced, the same path means the conversion failed. The type tables and the
// scaling rule are checked as plain functions.
QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xFF));
    return image;
}

TEST(PreviewImages, EncoderLookupComparesMimeTypesExactly)
{
    QByteArray format = "unchanged";
    // The upper-case type finds nothing, and a failed lookup must leave the caller's format as it
    // was.
    EXPECT_EQ(preview::GetImageEncoderClsid(QStringLiteral("image/PNG"), format), -1);
    EXPECT_EQ(format, QByteArray("unchanged"));
    EXPECT_EQ(preview::GetImageEncoderClsid(QString(), format), -1);
    const int png = preview::GetImageEncoderClsid(QStringLiteral("image/png"), format);
    ASSERT_GE(png, 0);
    EXPECT_EQ(format, QByteArray("png"));
    // The returned number is an index into Qt's list of writable MIME types, while the format name
    // comes back through the second argument.
    EXPECT_EQ(QImageWriter::supportedMimeTypes().at(png), QByteArray("image/png"));
    EXPECT_GE(preview::GetImageEncoderClsid(QStringLiteral("image/jpeg"), format), 0);
    EXPECT_EQ(format, QByteArray("jpeg"));
    // Qt writes no GIF.
    EXPECT_EQ(preview::GetImageEncoderClsid(QStringLiteral("image/gif"), format), -1);
}

TEST(PreviewImages, ConversionWritesANameOfItsOwnAndDeletesTheInput)
{
    QTemporaryDir dir;
    std::atomic<std::uint32_t> counter{7};
    const QImage image = sample(120, 80);
    const struct {
        const char* file;
        const char* writeAs;
        const char* suffix;   // of the converted file
        // Says whether the pixels can be compared after the conversion. JPEG is encoded with loss
        // a second time, so that row is checked for its dimensions only.
        bool lossless;
    } cases[] = {{"a.bmp", "bmp", "png", true},
                 {"b.png", "png", "png", true},
                 {"c.tif", "tiff", "png", true},
                 {"d.jpg", "jpeg", "jpg", false},
                 {"e.gif", "gif", "png", false}};   // a GIF goes out as PNG
    QStringList made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString input = dir.filePath(QLatin1String(c.file));
        if (QByteArray(c.writeAs) == "gif") {
            // Qt writes no GIF: ImageMagick makes one where it is installed.
            if (!testutil::haveTool(QStringLiteral("convert"))) {
                // A missing tool skips only this row, unless the run is set to treat missing tools
                // as failures.
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: convert";
                continue;
            }
            image.save(dir.filePath(QStringLiteral("gif-source.png")));
            // ImageMagick gets the picture as a PNG, which Qt can write, and turns it into the GIF
            // under test.
            ASSERT_EQ(testutil::run(QStringLiteral("convert"), {dir.filePath(QStringLiteral("gif-source.png")), input}), 0);
        } else if (QByteArray(c.writeAs) == "tiff" &&
                   !QImageWriter::supportedImageFormats().contains(QByteArrayLiteral("tiff"))) {
            if (testutil::toolMissingIsFailure())
                FAIL() << "the TIFF plugin of Qt's image formats is missing";
            continue;
        } else {
            ASSERT_TRUE(image.save(input, c.writeAs));
        }
        // The reference is read back from the input file, because saving as JPEG has already
        // changed the pixels of sample(). It has to happen before the conversion, which deletes
        // that file.
        const QImage before = QImageReader(input).read();
        const QString out = preview::ConvertPreviewImage(input, counter);
        EXPECT_NE(out, input);
        EXPECT_FALSE(QFile::exists(input)) << "the input is deleted";
        EXPECT_TRUE(out.startsWith(dir.path() + QStringLiteral("/ConvertedFile")));
        EXPECT_TRUE(out.endsWith(QLatin1Char('.') + QLatin1String(c.suffix))) << out.toStdString();
        // The PNG row shows why this matters: input and output have the same suffix, so only the
        // new base name keeps them apart.
        EXPECT_FALSE(made.contains(out)) << "every conversion has a name of its own";
        made << out;
        const QImage after = QImageReader(out).read();
        ASSERT_FALSE(after.isNull());
        EXPECT_EQ(after.size(), before.size());
        if (c.lossless) {
            // QImage equality also depends on the pixel format, and the two decoders may choose
            // different ones, so both sides are brought to RGB32 first.
            EXPECT_TRUE(after.convertToFormat(QImage::Format_RGB32) == before.convertToFormat(QImage::Format_RGB32));
        }
    }

    // An existing file of the next name is never replaced.
    const QString taken = dir.filePath(QStringLiteral("ConvertedFile%1.png").arg(counter.load()));
    // The file is planted under the number the counter holds now, so the next conversion meets it
    // first.
    ASSERT_TRUE(testutil::writeFile(taken, "keep"));
    const QString input = dir.filePath(QStringLiteral("f.png"));
    ASSERT_TRUE(image.save(input));
    // The conversion has to move on to another name, and the planted file must keep its content.
    const QString out = preview::ConvertPreviewImage(input, counter);
    EXPECT_NE(out, taken);
    EXPECT_EQ(testutil::readFile(taken), QByteArray("keep"));
}

TEST(PreviewImages, FailedConversionKeepsTheInput)
{
    QTemporaryDir dir;
    std::atomic<std::uint32_t> counter{0};
    // Not a picture; a suffix the conversion does not know; a folder
    // without write access.
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    // The suffix is accepted here but the content cannot be decoded, so the failure comes from
    // reading the picture.
    ASSERT_TRUE(testutil::writeFile(broken, QByteArray(500, 'x')));
    EXPECT_EQ(preview::ConvertPreviewImage(broken, counter), broken);
    EXPECT_TRUE(QFile::exists(broken));
    // This is a valid JPEG, refused for its suffix alone: the conversion takes "jpg", as the d.jpg
    // row above shows, but not "jpeg".
    const QString other = dir.filePath(QStringLiteral("picture.jpeg"));
    ASSERT_TRUE(sample(10, 10).save(other, "jpeg"));
    EXPECT_EQ(preview::ConvertPreviewImage(other, counter), other);
    EXPECT_TRUE(QFile::exists(other));
    // Root may write to a folder whatever its permission bits say, so the case would prove nothing
    // there.
    if (geteuid() != 0) {
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        const QString locked = dir.filePath(QStringLiteral("ro/x.bmp"));
        ASSERT_TRUE(sample(10, 10).save(locked, "bmp"));
        // The bits are removed only after the picture is saved. The input can still be opened and
        // read, but no output can be created beside it.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(preview::ConvertPreviewImage(locked, counter), locked);
        EXPECT_TRUE(QFile::exists(locked));
        // Write access is given back so that QTemporaryDir can delete the folder and the file in
        // it.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A failed attempt must not leave a started output file behind.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("ConvertedFile*")}, QDir::Files).size(), 0);
}

TEST(PreviewImages, TypeTablesTakeTheTextAfterTheLastDot)
{
    using Test = bool (*)(const QString&);
    // Each row names the table it asks, so one name can be put to two tables: clip.MOV is a video
    // but not a basic one. Case is ignored. "photo.jpg." has nothing after its last dot and
    // matches no type, while ".png" counts as a picture although nothing stands before the dot.
    const struct {
        const char* name;
        Test test;
        bool expected;
    } cases[] = {
        {"clip.mpeg", preview::IsBasicVideoType, true}, {"clip.MOV", preview::IsBasicVideoType, false},
        {"clip.MOV", preview::IsVideoType, true},       {"clip.3g2", preview::IsVideoType, true},
        {"song.Mid", preview::IsAudioType, true},       {"song.flac", preview::IsAudioType, false},
        {"main.c", preview::IsDocumentType, true},      {"deck.pptx", preview::IsDocumentType, true},
        {"a.tiff", preview::IsImageType, true},         {"a.webp", preview::IsImageType, false},
        {"IMG.x3f", preview::IsCameraRawType, true},    {"IMG.DCR", preview::IsCameraRawType, true},
        {"IMG.JPEG", preview::IsConvertibleImageFile, true}, {"IMG.nef", preview::IsConvertibleImageFile, false},
        {"README", preview::IsDocumentType, false},     {"README", preview::IsImageType, false},
        {"archive.tar.gz", preview::IsDocumentType, false}, {"photo.jpg.", preview::IsImageType, false},
        {".png", preview::IsImageType, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(QLatin1String(c.name)), c.expected) << c.name;
}

TEST(PreviewImages, PicturesAreScaledDownIntoTheBoxOnly)
{
    // The box is 328 by 190 at scale 1, and one factor shrinks both sides. 656x190 is halved to
    // 328x95. 329x10 gives a height of 10 * 328 / 329 = 9.97, which is cut to 9 and not rounded.
    // At scale 1.5 the box is 492 by 285, so 400x200 fits and is not enlarged.
    const struct {
        QSize picture;
        double scale;
        QSize shown;
    } cases[] = {{{300, 100}, 1.0, {300, 100}},  {{656, 190}, 1.0, {328, 95}},   {{1000, 500}, 1.25, {410, 205}},
                 {{328, 190}, 1.0, {328, 190}},  {{329, 10}, 1.0, {328, 9}},     {{10, 191}, 1.0, {9, 190}},
                 {{400, 200}, 1.5, {400, 200}},  {{20, 10}, 1.5, {20, 10}}};
    for (const auto& c : cases) {
        const QImage image = sample(c.picture.width(), c.picture.height());
        EXPECT_EQ(preview::PreviewSizeLimit(image, c.scale).size(), c.shown)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.scale;
    }
    // 328 * 1.25 is exactly 410, and 190 * 1.25 = 237.5 loses its fraction.
    EXPECT_EQ(preview::PreviewBox(1.25), QSize(410, 237));
}

} // namespace
