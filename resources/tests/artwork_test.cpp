// The compiled-in artwork: every listed picture exists in every image set at
// its scaled size, and animations animate.
#include "resources/resources.h"

#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct Listed {
    QString area, file;
    int width = 0, height = 0, frames = 0;
};

// Parses one picture per line, separated by spaces, skipping blank lines and # comments. ASSERT
// can't be used here because the function returns a value, so a failed open yields an empty list.
QList<Listed> readList()
{
    QList<Listed> out;
    QFile f(QStringLiteral(QDR_ARTWORK_LIST));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Field 2 is not read. value() gives an empty string for a missing field, so an absent
        // frame count becomes 0.
        Listed l{p.value(0), p.value(1), p.value(3).toInt(), p.value(4).toInt(), p.value(5).toInt()};
        out << l;
    }
    return out;
}

TEST(Artwork, EveryPictureExistsInEverySetAtItsScaledSize)
{
    const QList<Listed> list = readList();
    // Without this check, an empty list would let the loop pass with nothing tested.
    ASSERT_FALSE(list.isEmpty());
    struct Set {
        const char* folder;
        double scale;
    };
    for (const Listed& l : list) {
        // Area "." marks pictures directly under :/images/, which have one unscaled copy.
        if (l.area == QLatin1String(".")) {
            const QImage img(QStringLiteral(":/images/") + l.file);
            EXPECT_EQ(img.size(), QSize(l.width, l.height)) << qPrintable(l.file);
            continue;
        }
        for (const Set& s : {Set{"96-DPI", 1.0}, Set{"120-DPI", 1.25}, Set{"144-DPI", 1.5}}) {
            const QString path = QStringLiteral(":/images/%1/%2/%3").arg(l.area, QLatin1String(s.folder), l.file);
            QImageReader reader(path);
            ASSERT_TRUE(reader.canRead()) << qPrintable(path);
            // The cast truncates: a width of 15 at 1.25 gives 18.75, so 18 is expected, not 19.
            EXPECT_EQ(reader.size(), QSize(int(l.width * s.scale), int(l.height * s.scale))) << qPrintable(path);
            if (l.file.endsWith(QLatin1String(".gif"))) {
                QMovie movie(path);
                ASSERT_TRUE(movie.isValid()) << qPrintable(path);
                EXPECT_EQ(movie.frameCount(), l.frames) << qPrintable(path);
                // The frames differ: it animates.
                ASSERT_TRUE(movie.jumpToFrame(0));
                // Kept before advancing, because currentImage() then returns the next frame.
                const QImage first = movie.currentImage();
                ASSERT_TRUE(movie.jumpToNextFrame());
                EXPECT_NE(first, movie.currentImage()) << qPrintable(path);
            } else {
                // canRead() and size() need not decode the pixels, so a full read catches damaged
                // data.
                const QImage img = reader.read();
                EXPECT_FALSE(img.isNull()) << qPrintable(path);
            }
        }
    }
}

TEST(Artwork, NoPictureIsEmpty)
{
    for (const Listed& l : readList()) {
        if (l.area == QLatin1String(".") || l.file.endsWith(QLatin1String(".gif")))
            continue;
        const QImage img(QStringLiteral(":/images/%1/96-DPI/%2").arg(l.area, l.file));
        // One pixel with non-zero alpha is enough and ends both loops. An image that fails to load
        // has height 0, so it fails too.
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x)
                drawn = qAlpha(img.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << qPrintable(l.file);
    }
}

} // namespace
