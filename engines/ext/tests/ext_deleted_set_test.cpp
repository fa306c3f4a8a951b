// Files written by the programs people make them with (the FAT tests' set of
// LibreOffice, Ghostscript, zip, sox, lame, ImageMagick and ffmpeg files)
// copied into an ext4 volume and deleted with rm -rf, both through the
// kernel's driver (fixtures/make_kernel_deleted_set.sh): the deep scan
// through scanprobe gives back at least as many of them byte-identical as
// photorec carves from the same image, and no listed file, nor all of them
// together, is larger than the volume.
#include "tests/support/producer_set.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace producerset;

TEST(ExtDeletedSet, DeepScanGivesBackAtLeastWhatPhotorecCarves)
{
    PRODUCER_SET_REQUIRE_TOOLS("soffice", "gs", "qpdf", "zip", "sox", "lame", "convert", "ffmpeg", "mkfs.fat", "mcopy",
                               "mke2fs", "photorec");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray output;
    int rc = testutil::runFixtureScript(QStringLiteral(QDR_PRODUCER_SET_SCRIPT), dir.filePath(QStringLiteral("made")), {},
                                        &output, 900000);
    if (testutil::fixtureSkipped(rc))
        GTEST_SKIP() << output.constData();
    ASSERT_EQ(rc, 0) << output.constData();
    const QString set = dir.filePath(QStringLiteral("made/set"));
    rc = testutil::run(QStringLiteral("bash"),
                       {QStringLiteral(QDR_DELETED_SET_SCRIPT), set, dir.filePath(QStringLiteral("ext"))}, &output);
    if (testutil::fixtureSkipped(rc))
        GTEST_SKIP() << output.constData();
    ASSERT_EQ(rc, 0) << output.constData();
    const QString image = dir.filePath(QStringLiteral("ext/deleted.img"));

    const int photorec = identicalFiles(set, digestsUnder(runPhotorec(image, dir.filePath(QStringLiteral("photorec")))));
    const QString out = dir.filePath(QStringLiteral("extract"));
    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                             QStringLiteral("--extract"), out, image},
                            &listing, 900000),
              0)
        << listing.constData();
    QStringList missing;
    const int ours = identicalFiles(set, digestsUnder(out), &missing);
    EXPECT_GE(ours, photorec) << "missing: " << missing.join(u' ').toStdString();
    EXPECT_GT(ours, 0);
    const std::uint64_t volumeBytes = static_cast<std::uint64_t>(QFileInfo(image).size());
    const ScanTotals t = totalsOf(listing);
    EXPECT_LE(t.largest, volumeBytes);
    EXPECT_LE(t.bytes, volumeBytes) << t.files << " files listed";
}
