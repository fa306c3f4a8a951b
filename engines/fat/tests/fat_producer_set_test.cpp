// Files written by the programs people make them with (LibreOffice,
// Ghostscript, zip, sox, lame, ImageMagick, ffmpeg) on a FAT32 card, made by
// fixtures/make_producer_set.sh. The deep scan of the card's partition
// through scanprobe, as the program runs it, gives them back byte-identical:
// from the card with its
// boot sectors, FATs and root zeroed (a RAW volume) at least as many as
// photorec carves from the same image and all but one; from the card
// quick-formatted again every one. No listed file is larger than the volume
// and the listed bytes together are not either.
#include "tests/support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixtureScript()
{
    return QStringLiteral(QDR_PRODUCER_SET_SCRIPT);
}

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

QSet<QByteArray> digestsUnder(const QString& dir)
{
    QSet<QByteArray> digests;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        digests.insert(digestOf(it.next()));
    return digests;
}

// The files of the set that have a byte-identical copy among `digests`;
// the others are named in `missing`.
int identicalFiles(const QString& setDir, const QSet<QByteArray>& digests, QStringList* missing = nullptr)
{
    int count = 0;
    for (const QFileInfo& f : QDir(setDir).entryInfoList(QDir::Files, QDir::Name)) {
        if (digests.contains(digestOf(f.absoluteFilePath())))
            ++count;
        else if (missing)
            missing->append(f.fileName());
    }
    return count;
}

struct ScanTotals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;
};

// scanprobe's listing: F or D, deleted, size, path, partly unreadable.
ScanTotals totalsOf(const QByteArray& listing)
{
    ScanTotals t;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 4 || f[0] != "F")
            continue;
        const std::uint64_t size = f[2].toULongLong();
        ++t.files;
        t.bytes += size;
        t.largest = std::max(t.largest, size);
    }
    return t;
}

class FatProducerSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"soffice", "gs", "qpdf", "zip", "sox", "lame", "convert", "ffmpeg", "mkfs.fat",
                                 "mcopy", "photorec"})
            if (!testutil::haveTool(QString::fromLatin1(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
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

    // photorec run on the volume image, in a folder of its own (it leaves
    // its session file in the working folder).
    int photorecIdentical(const QString& image)
    {
        const QString work = m_dir.filePath(QFileInfo(image).baseName() + QStringLiteral("-photorec"));
        EXPECT_TRUE(QDir().mkpath(work));
        QProcess p;
        p.setWorkingDirectory(work);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("photorec"), {QStringLiteral("/d"), work + QStringLiteral("/f"), QStringLiteral("/cmd"),
                                              image, QStringLiteral("wholespace,search")});
        EXPECT_TRUE(p.waitForFinished(600000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
        return identicalFiles(m_set, digestsUnder(work));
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
