// A type the user turned off is not carved by the deep scan of a new
// process, and is carved again byte for byte once it is turned on.
#include "settings/tests/active_list_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

using namespace activelist;

// JPEG turned off and the program started again: the deep scan of a FAT
// volume whose JPEG and PNG files were deleted (and whose root folder was
// wiped) carves the PNG files only; turned on again, the JPEG files come
// back byte for byte.
TEST_F(ActiveListScan, ATypeTurnedOffStaysOffAfterARestart)
{
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const QString volume = path(QStringLiteral("fat.img"));
    const auto files = pictures(2);
    const QString failed = carvetest::makeWipedFatVolume(volume, path(QStringLiteral("files")), files);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    // Recovered files may not go onto the storage that holds the image.
    QTemporaryDir outDir(QStringLiteral("/dev/shm/qdr-signatures-XXXXXX"));
    ASSERT_TRUE(outDir.isValid());
    int run = 0;
    // A new process each time: the start-up load of the user's catalogue.
    const auto deepScan = [&](QByteArray& output) {
        const QString out = outDir.filePath(QStringLiteral("run%1").arg(++run));
        EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                                 QStringLiteral("--user-signatures"), app.product.UserSignatureFilePath,
                                 QStringLiteral("--recover"), out, volume},
                                &output),
                  0)
            << output.constData();
        QSet<QByteArray> recovered;
        for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            recovered.insert(testutil::readFile(it.next()));
        return recovered;
    };

    choose(kJpegTypeId, 0);
    QByteArray output;
    QSet<QByteArray> recovered = deepScan(output);
    for (const auto& [name, bytes] : files) {
        const bool jpeg = name.endsWith(QLatin1String(".JPG"));
        EXPECT_EQ(recovered.contains(bytes), !jpeg) << name.toStdString() << "\n" << output.constData();
    }
    EXPECT_FALSE(output.contains("Raw Data/JPEG")) << output.constData();
    EXPECT_TRUE(output.contains("Raw Data/PNG")) << output.constData();

    choose(kJpegTypeId, 1);
    recovered = deepScan(output);
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(recovered.contains(bytes)) << name.toStdString() << "\n" << output.constData();
    EXPECT_TRUE(output.contains("Raw Data/JPEG")) << output.constData();
    EXPECT_EQ(app.store.SignatureList[kPngTypeId].selected, 1);
}
