// Files written by the programs people make them with (LibreOffice,
// Ghostscript, zip, sox, lame, ImageMagick, ffmpeg) on a FAT32 card, made by
// fixtures/make_producer_set.sh. The deep scan of the card's partition
// through scanprobe, as the program runs it, gives them back byte-identical:
// from the card with its boot sectors, FATs and root zeroed (a RAW volume)
// at least as many as
// photorec carves from the same image and all but one; from the card
// quick-formatted again every one. No listed file is larger than the volume
// and the listed bytes together are not either.
#include "tests/support/producer_set.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace producerset;

namespace {

QString fixtureScript()
{
    return QStringLiteral(QDR_PRODUCER_SET_SCRIPT);
}

class FatProducerSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRODUCER_SET_REQUIRE_TOOLS("soffice", "gs", "qpdf", "zip", "sox", "lame", "convert", "ffmpeg", "mkfs.fat",
                                   "mcopy", "sfdisk", "photorec");
        ASSERT_TRUE(m_dir.isValid());
        QByteArray output;
        const int rc = testutil::runFixtureScript(fixtureScript(), m_dir.path(), {}, &output, 900000);
        if (testutil::fixtureSkipped(rc))
            GTEST_SKIP() << output.constData();
        ASSERT_EQ(rc, 0) << output.constData();
        m_set = m_dir.filePath(QStringLiteral("set"));
        m_setSize = static_cast<int>(QDir(m_set).entryList(QDir::Files).size());
        ASSERT_GE(m_setSize, 13);
    }

    // The deep scan of the card's partition through scanprobe, the volume
    // chosen from the disk's volume list as the drive list offers it, with
    // every found file written out. The listing's totals are checked
    // against the volume.
    QSet<QByteArray> deepScanPartition(const QString& disk, const QStringList& options)
    {
        const QString out = m_dir.filePath(QFileInfo(disk).baseName() + QStringLiteral("-extract"));
        QByteArray listing;
        const int rc = testutil::run(QStringLiteral(QDR_SCANPROBE),
                                     QStringList{QStringLiteral("--image-volumes"), disk, QStringLiteral("--scan"),
                                                 QStringLiteral("1"), QStringLiteral("--deep")} +
                                         options +
                                         QStringList{QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                                                     QStringLiteral("--extract"), out},
                                     &listing, 900000);
        EXPECT_EQ(rc, 0) << listing.constData();
        const std::uint64_t volumeBytes = kVolumeSectors * 512;
        const ScanTotals t = totalsOf(listing);
        EXPECT_GT(t.files, 0u);
        EXPECT_LE(t.largest, volumeBytes);
        EXPECT_LE(t.bytes, volumeBytes) << t.files << " files listed";
        return digestsUnder(out);
    }

    int photorecIdentical(const QString& image)
    {
        return identicalFiles(m_set, digestsUnder(producerset::runPhotorec(
                                          image, m_dir.filePath(QFileInfo(image).baseName() + QStringLiteral("-photorec")))));
    }

    static constexpr std::uint64_t kVolumeSectors = 131072;
    QTemporaryDir m_dir;
    QString m_set;
    int m_setSize = 0;
};

} // namespace

// The card whose first 1 MiB + 64 KiB are zeros has no boot sector, FAT or
// root left: the FAT engine scans the partition under its stand-in
// geometry, one sector per cluster, and carves every sector.
TEST_F(FatProducerSet, RawCardGivesBackAtLeastWhatPhotorecCarves)
{
    const int photorec = photorecIdentical(m_dir.filePath(QStringLiteral("raw.img")));
    QStringList missing;
    const int ours = identicalFiles(
        m_set, deepScanPartition(m_dir.filePath(QStringLiteral("raw-disk.img")), {QStringLiteral("--engine"), QStringLiteral("FAT")}),
        &missing);
    EXPECT_GE(ours, photorec) << "missing: " << missing.join(u' ').toStdString();
    EXPECT_GE(ours, m_setSize - 1) << "missing: " << missing.join(u' ').toStdString();
}

// mkfs.fat again over the card: a new boot sector, empty FATs and root; the
// folders and the files' data are untouched and come back whole.
TEST_F(FatProducerSet, QuickFormattedCardGivesBackEveryFile)
{
    QStringList missing;
    const int ours =
        identicalFiles(m_set, deepScanPartition(m_dir.filePath(QStringLiteral("reformatted-disk.img")), {}), &missing);
    EXPECT_EQ(ours, m_setSize) << "missing: " << missing.join(u' ').toStdString();
    EXPECT_GE(ours, photorecIdentical(m_dir.filePath(QStringLiteral("reformatted.img"))));
}

// A card's disk with two partitions and a gap between them; a ZIP archive
// starts 256 KiB before the end of the first volume and goes on into the
// gap. The deep scan of the first volume lists it cut at the volume's end
// and flagged partly unreadable, never at the archive's whole size.
TEST(FatVolumeEnd, CarvedFileIsCutAtTheEndOfItsVolume)
{
    PRODUCER_SET_REQUIRE_TOOLS("mkfs.fat", "sfdisk", "zip");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kFirstStart = 2048, kFirstSectors = 16384, kSecondStart = 34816, kSecondSectors = 16384;
    const QString volume = dir.filePath(QStringLiteral("volume.img"));
    const QString disk = dir.filePath(QStringLiteral("disk.img"));
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"),
                                                         QStringLiteral("1"), QStringLiteral("-C"), volume,
                                                         QString::number(kFirstSectors / 2)}),
              0);
    // Random data the archive stores as it is: about 1 MiB.
    QByteArray data(1 << 20, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("random.bin")), data));
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("archive.zip"),
                                      QStringLiteral("random.bin")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);
    const QByteArray archive = testutil::readFile(dir.filePath(QStringLiteral("archive.zip")));
    ASSERT_GT(archive.size(), 1 << 20);

    QByteArray image((kSecondStart + kSecondSectors) * 512, '\0');
    const QByteArray fat = testutil::readFile(volume);
    ASSERT_EQ(fat.size(), kFirstSectors * 512);
    image.replace(kFirstStart * 512, fat.size(), fat);
    image.replace(kSecondStart * 512, fat.size(), fat);
    constexpr qint64 kInside = 256 * 1024;
    const qint64 archiveAt = (kFirstStart + kFirstSectors) * 512 - kInside;
    image.replace(archiveAt, archive.size(), archive);
    ASSERT_TRUE(testutil::writeFile(disk, image));
    QProcess sfdisk;
    sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), disk});
    ASSERT_TRUE(sfdisk.waitForStarted());
    sfdisk.write(QStringLiteral("start=%1, size=%2, type=6\nstart=%3, size=%4, type=6\n")
                     .arg(kFirstStart)
                     .arg(kFirstSectors)
                     .arg(kSecondStart)
                     .arg(kSecondSectors)
                     .toLatin1());
    sfdisk.closeWriteChannel();
    ASSERT_TRUE(sfdisk.waitForFinished(60000));
    ASSERT_EQ(sfdisk.exitCode(), 0);

    QByteArray listing;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--image-volumes"), disk, QStringLiteral("--scan"), QStringLiteral("1"),
                             QStringLiteral("--deep"), QStringLiteral("--signatures"),
                             QStringLiteral(QDR_SIGNATURE_FILE)},
                            &listing),
              0)
        << listing.constData();
    bool cut = false;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 5 || f[0] != "F" || !f[3].startsWith("Raw Data/ZIP/"))
            continue;
        EXPECT_EQ(f[2].toLongLong(), kInside) << line.constData();
        EXPECT_EQ(f[4], "1") << line.constData();
        cut = true;
    }
    EXPECT_TRUE(cut) << listing.constData();
    const ScanTotals t = totalsOf(listing);
    EXPECT_LE(t.largest, static_cast<std::uint64_t>(kFirstSectors) * 512);
    EXPECT_LE(t.bytes, static_cast<std::uint64_t>(kFirstSectors) * 512);
}
