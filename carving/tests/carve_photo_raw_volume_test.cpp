// Photoshop documents made by ImageMagick in the free clusters of NTFS and
// FAT volumes made by mkntfs and mkfs.fat: scanprobe's deep scan with the
// signature file the build writes lists them under "Raw Data", and the files
// it extracts through the engine are the documents.
#include "extracted_files.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

class PhotoRawVolume : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Four documents: 8 and 16 bits, run-length and raw.
    std::vector<QByteArray> documents()
    {
        std::vector<QByteArray> out;
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("200x150"), QStringLiteral("-seed"),
                                 QStringLiteral("9"), QStringLiteral("plasma:fractal"), path(QStringLiteral("b.ppm"))},
                                &log),
                  0)
            << log.constData();
        int k = 0;
        for (const char* depth : {"8", "16"})
            for (const char* compression : {"RLE", "None"}) {
                const QString out1 = path(QStringLiteral("d%1.psd").arg(k++));
                EXPECT_EQ(testutil::run(QStringLiteral("convert"),
                                        {path(QStringLiteral("b.ppm")), QStringLiteral("-depth"), QLatin1String(depth),
                                         QStringLiteral("-compress"), QLatin1String(compression), out1},
                                        &log),
                          0)
                    << log.constData();
                out.push_back(testutil::readFile(out1));
            }
        return out;
    }

    // Writes the documents at cluster-aligned offsets from `first` on,
    // each at a place whose clusters `isFree` accepts, with a free cluster
    // between them.
    void place(const QString& image, std::uint64_t first, std::uint64_t clusterBytes,
               const std::function<bool(std::uint64_t offset)>& isFree, const std::vector<QByteArray>& docs)
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        std::uint64_t at = first;
        for (const QByteArray& d : docs) {
            const std::uint64_t clusters = (static_cast<std::uint64_t>(d.size()) + clusterBytes - 1) / clusterBytes;
            const auto fits = [&](std::uint64_t start) {
                for (std::uint64_t c = 0; c <= clusters; ++c)
                    if (!isFree(start + c * clusterBytes))
                        return false;
                return true;
            };
            while (!fits(at)) {
                at += clusterBytes;
                ASSERT_LT(at, static_cast<std::uint64_t>(f.size()));
            }
            ASSERT_TRUE(f.seek(static_cast<qint64>(at)));
            ASSERT_EQ(f.write(d), d.size());
            at += (clusters + 1) * clusterBytes;
        }
    }

    // The carved documents scanprobe lists and extracts, as their hashes.
    void expectCarved(const QString& image, const std::vector<QByteArray>& docs)
    {
        QByteArray out;
        const QString extract = path(QStringLiteral("out-") + QFileInfo(image).baseName());
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                                 QStringLiteral("--extract"), extract, image},
                                &out),
                  0)
            << out.constData();
        std::vector<std::string> expected;
        for (const QByteArray& d : docs)
            expected.push_back(carvetest::sha1Hex(d));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(carvetest::extractedHashes(out, extract, QStringLiteral("PSD")), expected) << out.constData();
    }
};

std::uint32_t le16(const QByteArray& b, int at)
{
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

} // namespace

TEST_F(PhotoRawVolume, NtfsDeepScanCarvesPhotoshopDocumentsFromFreeClusters)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscat");
    const QString image = path(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32 * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"),
                            {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("-c"),
                             QStringLiteral("4096"), image},
                            &log),
              0)
        << log.constData();
    // The volume's own allocation bitmap says which clusters are free.
    QByteArray bitmap;
    ASSERT_EQ(testutil::run(QStringLiteral("ntfscat"), {image, QStringLiteral("$Bitmap")}, &bitmap), 0);
    const auto isFree = [&](std::uint64_t offset) {
        const std::uint64_t c = offset / 4096;
        return c / 8 < static_cast<std::uint64_t>(bitmap.size()) &&
               (static_cast<std::uint8_t>(bitmap[static_cast<qsizetype>(c / 8)]) & (1u << (c % 8))) == 0;
    };
    const std::vector<QByteArray> docs = documents();
    place(image, 2 * 1024 * 1024, 4096, isFree, docs);
    expectCarved(image, docs);
}

TEST_F(PhotoRawVolume, FatDeepScanCarvesPhotoshopDocumentsFromFreeClusters)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = path(QStringLiteral("fat.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32 * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                          QStringLiteral("8"), image},
                            &log),
              0)
        << log.constData();
    // A fresh volume: every cluster of the data area is free.
    const QByteArray boot = testutil::readFile(image).left(512);
    const std::uint64_t bps = le16(boot, 11);
    const std::uint64_t clusterBytes = bps * static_cast<std::uint8_t>(boot[13]);
    const std::uint64_t dataStart = (le16(boot, 14) + static_cast<std::uint64_t>(static_cast<std::uint8_t>(boot[16])) *
                                                          le16(boot, 22)) * bps +
                                    (le16(boot, 17) * 32 + bps - 1) / bps * bps;
    const std::vector<QByteArray> docs = documents();
    place(image, dataStart + 64 * clusterBytes, clusterBytes, [](std::uint64_t) { return true; }, docs);
    expectCarved(image, docs);
}
