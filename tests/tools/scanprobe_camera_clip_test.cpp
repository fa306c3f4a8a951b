// scanprobe --deep --recover on a FAT card holding a Canon camera clip laid
// out as cameras leave it (the header at the carved start, the media atom a
// few clusters before it): with --removable the clip is rebuilt from both,
// without it the carved run is saved as it lies.
#include "carving/tests/raw_builder.h"
#include "carving/tests/video_builder.h"
#include "tests/support/test_util.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace videotest;

// Both tests write crafted bytes into the free clusters of a freshly made FAT16 image, run
// scanprobe on it as a separate process and compare what lands in the output folder with the bytes
// written. The boot sector that mkfs.fat left gives the start of the data area, from which the
// test places its files by hand, so no folder entry or FAT chain names them and only carving can
// find them. The image must be formatted before anything is placed, and each file handle is closed
// before the next program opens the image.
QList<QByteArray> savedFiles(const QString& root)
{
    QList<QByteArray> out;
    // The iterator promises no order, so callers may use a position in the list only when it holds
    // a single file.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << testutil::readFile(it.next());
    return out;
}

TEST(ScanprobeCameraClip, RemovableCardsGetTheClipRebuilt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    // Recovered files never go onto the file system that holds the image.
    QTemporaryDir outDir{QStringLiteral("/dev/shm/qdr-recover-XXXXXX")};
    ASSERT_TRUE(outDir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    {
        QFile f(image);
        // 64 MiB in clusters of 8 sectors gives about 16,000 clusters, which is within what FAT16
        // allows.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(64ll * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image}, &log),
              0)
        << log.constData();
    const QByteArray boot = testutil::readFile(image).left(512);
    const auto u16 = [&](int at) { return qFromLittleEndian<std::uint16_t>(boot.constData() + at); };
    // Reserved sectors, then the FATs (count at 16, sectors of each at 22), then the fixed root of
    // 32-byte entries (count at 17). With 4 reserved sectors, 2 FATs of 64 and 512 entries it is
    // (4 + 128) * 512 + 16,384 = 83,968. The cast keeps the FAT count from being read as a signed
    // char.
    const std::uint64_t dataStart = (u16(14) + static_cast<std::uint8_t>(boot[16]) * u16(22)) * 512ull + u16(17) * 32ull;
    constexpr std::uint64_t kCluster = 4096;

    // ftyp of 24 bytes, then the header atom with the camera's block; the
    // media atom's size field of camera code 7 lies at byte 1,910, in the
    // header's free space.
    const QByteArray ftyp = Ftyp("qt  ", {"qt  ", "qt  "});
    ASSERT_EQ(ftyp.size(), 24);
    QByteArray header = ftyp + Box("moov", Mvhd(600, 6000) + CndaAtom("Canon EOS 70D", "2013:05:07 14:03:07") +
                                               Box("free", QByteArray(3000, '\0')));
    const QByteArray media = Box("mdat", QByteArray(20000, '\x5C'));
    // The moov atom follows the 24-byte ftyp and opens with its own size, big-endian.
    const std::uint32_t h = qFromBigEndian<std::uint32_t>(header.constData() + 24);
    // The media atom is 20,008 bytes; with 512 more it is 20,520, just over five clusters
    // (20,480), so it takes 6. Without the 512 it would take 5.
    const std::uint64_t chunks = (static_cast<std::uint64_t>(media.size()) + 512 + kCluster - 1) / kCluster;
    // Stored little-endian, unlike the atom sizes, and in whole clusters: the header's full
    // clusters, rounded down, plus the media's. For a moov atom shorter than a cluster that is (0
    // + 6) * 4096 = 24,576. It is patched in before the header is written and before the expected
    // bytes are built from it.
    qToLittleEndian(static_cast<std::uint32_t>((h / kCluster + chunks) * kCluster), header.data() + 1910);
    const std::uint64_t headerAt = dataStart + 80 * kCluster;
    {
        QFile f(image);
        // ReadWrite keeps the formatted image; WriteOnly alone would truncate it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The media atom starts 6 clusters before the header, at cluster 74 of the data area
        // counted from 0, and leaves 4,568 zero bytes between its end and the header.
        ASSERT_TRUE(f.seek(static_cast<qint64>(headerAt - chunks * kCluster)));
        ASSERT_EQ(f.write(media), media.size());
        ASSERT_TRUE(f.seek(static_cast<qint64>(headerAt)));
        ASSERT_EQ(f.write(header), header.size());
    }

    const struct {
        bool removable;
        QByteArray expected;
    } cases[] = {{true, header + media}, {false, header}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removable);
        // Each case saves into its own folder, so the count below sees one run's files only.
        const QString out = outDir.filePath(c.removable ? QStringLiteral("card") : QStringLiteral("fixed"));
        QStringList args{QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                         QStringLiteral("--recover"), out};
        if (c.removable)
            args << QStringLiteral("--removable");
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args << image, &log), 0) << log.constData();
        const QList<QByteArray> saved = savedFiles(out);
        // Stops here on any other count, as front() needs an element.
        ASSERT_EQ(saved.size(), 1) << log.constData();
        EXPECT_EQ(saved.front().size(), c.expected.size());
        // Compared as a bool so that a mismatch does not print the whole clip; the size check
        // above gives the useful number.
        EXPECT_TRUE(saved.front() == c.expected);
    }
}

// A carved ERF raw: its two embedded JPEGs are written beside it as
// "T1-" and "T2-" pictures that ImageMagick reads.
TEST(ScanprobeCameraClip, PicturesOfACarvedRawAreWrittenBesideIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_TOOL("identify");
    QTemporaryDir dir;
    QTemporaryDir outDir{QStringLiteral("/dev/shm/qdr-recover-XXXXXX")};
    ASSERT_TRUE(outDir.isValid());
    rawbuild::Jpegs jpegs;
    for (const auto& [name, size] : {std::pair{"large.jpg", "160x120"}, std::pair{"small.jpg", "40x30"}}) {
        // The fixed seed makes the fractal pictures repeatable.
        ASSERT_EQ(testutil::run(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QLatin1String(size), QStringLiteral("-seed"), QStringLiteral("5"),
                                 QStringLiteral("plasma:fractal"), dir.filePath(QLatin1String(name))}),
                  0);
    }
    jpegs.large = testutil::readFile(dir.filePath(QStringLiteral("large.jpg")));
    jpegs.small = testutil::readFile(dir.filePath(QStringLiteral("small.jpg")));
    // An ERF keeps one picture, a PEF two.
    const rawbuild::RawFile raws[] = {rawbuild::Erf(jpegs), rawbuild::Pef(jpegs)};
    ASSERT_TRUE(raws[0].preview2.isEmpty());
    ASSERT_FALSE(raws[1].preview2.isEmpty());

    const QString image = dir.filePath(QStringLiteral("card.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(64ll * 1024 * 1024));
    }
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image}, &log),
              0);
    const QByteArray boot = testutil::readFile(image).left(512);
    const auto u16 = [&](int at) { return qFromLittleEndian<std::uint16_t>(boot.constData() + at); };
    const std::uint64_t dataStart = (u16(14) + static_cast<std::uint8_t>(boot[16]) * u16(22)) * 512ull + u16(17) * 32ull;
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        std::uint64_t at = dataStart + 80 * 4096;
        for (const rawbuild::RawFile& raw : raws) {
            ASSERT_TRUE(f.seek(static_cast<qint64>(at)));
            ASSERT_EQ(f.write(raw.bytes), raw.bytes.size());
            // Moves on to a cluster boundary with more than one empty cluster between the raws:
            // 10,000 bytes advance by (2 + 2) * 4096 = 16,384.
            at += (static_cast<std::uint64_t>(raw.bytes.size()) / 4096 + 2) * 4096;
        }
    }
    const QString out = outDir.filePath(QStringLiteral("raw"));
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--removable"), QStringLiteral("--signatures"),
                             QStringLiteral(QDR_SIGNATURE_FILE), QStringLiteral("--recover"), out, image},
                            &log),
              0)
        << log.constData();
    const struct {
        const char* what;
        const char* prefix;
        QByteArray picture;
    } pictures[] = {{"ERF", "T1-", raws[0].preview}, {"PEF", "T1-", raws[1].preview}, {"PEF", "T2-", raws[1].preview2}};
    QStringList files;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Counts every picture written, so that a surplus one fails the test too; the loop below would
    // only notice a missing one.
    int written = 0;
    for (const QString& f : files)
        written += QFileInfo(f).fileName().startsWith(QLatin1String("T")) ? 1 : 0;
    EXPECT_EQ(written, 3) << files.join(QLatin1Char(' ')).toStdString();
    for (const auto& p : pictures) {
        SCOPED_TRACE(std::string(p.what) + " " + p.prefix);
        // Whole sectors of the picture and two more, from the picture's byte on.
        QString found;
        for (const QString& f : files)
            if (QFileInfo(f).fileName().startsWith(QLatin1String(p.prefix)) && f.endsWith(QLatin1String(".jpg")) &&
                testutil::readFile(f).startsWith(p.picture))
                found = f;
        ASSERT_FALSE(found.isEmpty()) << files.join(QLatin1Char(' ')).toStdString() << log.constData();
        // The picture must still be readable with those trailing bytes.
        EXPECT_EQ(testutil::run(QStringLiteral("identify"), {found}), 0);
    }
}

} // namespace
