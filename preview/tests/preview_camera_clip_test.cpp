// The camera-clip reader: a clip made by ffmpeg laid out in a FAT image the
// way cameras leave them (the header at the entry's first cluster, the media
// atom a computed distance before it, the media atom's size in the header
// at the offset of the entry's camera code), rebuilt equal to the clip.
#include "preview/preview_readers.h"

#include "core/global_app.h"
#include "core/source_drive.h"
#include "engines/fat/dos_partition.h"
#include "engines/fat/tests/fat_fixture.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray atom(const char* type, const QByteArray& body)
{
    return be32(static_cast<std::uint32_t>(body.size() + 8)) + QByteArray(type, 4) + body;
}

// "ftyp" of 24 bytes, as the cameras write it.
QByteArray ftyp24()
{
    return atom("ftyp", QByteArray("qt  ") + be32(0x200) + QByteArray("qt  qt  "));
}

class CameraClip : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString image;
    CDosPartition engine;
    fattest::RecordingSink sink;
    std::atomic<std::uint32_t> counter{0};
    preview::ReaderHooks hooks;
    FoundEntryRecord entry;
    std::uint64_t q = 0;   // the header's sector

    void SetUp() override
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        image = dir.filePath(QStringLiteral("card.img"));
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(qint64{32} << 20));
        img.close();
        ASSERT_TRUE(fattest::Tool(QStringLiteral("mkfs.fat"),
                                  {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("8"), image}));
        fattest::SelectImageVolume(image);
        fattest::QuickScanImage(engine, sink, image);
        hooks.folder = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(hooks.folder);
        entry.id = 31;
        entry.fsCode = kEntryFat;
        entry.flags = kEntryCarved;
        entry.kindBits = 0x40;
        entry.startLocation = 2000;   // a cluster well inside the data area
        const std::optional<std::uint64_t> sector = preview::CarvedStartSector(engine, entry);
        ASSERT_TRUE(sector.has_value());
        q = *sector;
    }

    void writeAt(std::uint64_t sector, const QByteArray& bytes)
    {
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::ReadWrite));
        ASSERT_TRUE(img.seek(static_cast<qint64>(sector * 512)));
        ASSERT_EQ(img.write(bytes), bytes.size());
    }

    // Lays out `header` (ftyp and the atom after it) at Q and `media`
    // (the media atom and what follows it on disk) before it, `extraBack`
    // sectors further back than the header's size field says.
    void layOut(QByteArray header, const QByteArray& media, std::uint8_t code, std::uint64_t extraBack = 0)
    {
        const std::uint32_t h = qFromBigEndian<std::uint32_t>(header.constData() + 24);
        const std::uint64_t chunks = (static_cast<std::uint64_t>(media.size()) + 512 + 4095) / 4096;
        const std::uint64_t back = 8 * chunks;
        const std::uint32_t z = static_cast<std::uint32_t>((h / 4096 + chunks) * 4096);
        const preview::CameraSizeField field = preview::CameraClipSizeField(code);
        ASSERT_GT(header.size(), static_cast<qsizetype>(field.offset + 4));
        qToLittleEndian(z, header.data() + field.offset);
        entry.cameraCode = code;
        // Nothing of an earlier layout stays before the header.
        writeAt(q - 256, QByteArray(256 * 512, '\0'));
        writeAt(q, header);
        writeAt(q - back - extraBack, media);
        laidHeader = header;
    }
    QByteArray laidHeader;

    QByteArray extract(preview::Extraction* result = nullptr)
    {
        DriveListNode node;
        node.kind = kImageVolume;
        node.imagePath = image;
        const preview::Extraction x = preview::ExtractCameraClip({entry, QStringLiteral("MVI_0042.MOV")}, q,
                                                                 ResolveSourceDrive(&node, false), counter, hooks);
        if (result)
            *result = x;
        EXPECT_TRUE(x.path.endsWith(QLatin1String("Scanned.mov")));
        return testutil::readFile(x.path);
    }
};

TEST_F(CameraClip, ClipMadeByFfmpegIsRebuiltWhole)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    const QString made = dir.filePath(QStringLiteral("made.mov"));
    ASSERT_EQ(testutil::run(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=d=20:s=64x48:r=30"),
                             QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("31"),
                             QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"),
                             QStringLiteral("mov"), made}),
              0);
    // The clip's top-level atoms; the camera layout is ftyp, moov, mdat.
    const QByteArray file = testutil::readFile(made);
    QByteArray moov, mdat;
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const auto size = static_cast<qsizetype>(qFromBigEndian<std::uint32_t>(file.constData() + at));
        ASSERT_GE(size, 8);
        const QByteArray type = file.mid(at + 4, 4);
        if (type == "moov")
            moov = file.mid(at, size);
        else if (type == "mdat")
            mdat = file.mid(at, size);
        at += size;
    }
    ASSERT_FALSE(moov.isEmpty());
    ASSERT_FALSE(mdat.isEmpty());
    ASSERT_NE(mdat.size() % 4096, 0);
    for (std::uint8_t code : {1, 2, 3}) {
        SCOPED_TRACE(int(code));
        layOut(ftyp24() + moov, mdat, code);
        const QByteArray clip = laidHeader + mdat;
        preview::Extraction x;
        EXPECT_TRUE(extract(&x) == clip);
        EXPECT_TRUE(x.complete);
    }
}

TEST_F(CameraClip, SyntheticLayouts)
{
    // A header atom large enough for every camera code's size field.
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(5200, 7));
    const QByteArray media = atom("mdat", fattest::Bytes(9000, 8));
    const QByteArray skip = atom("skip", fattest::Bytes(300, 9));
    for (std::uint8_t code : {1, 2, 4, 5, 6, 8}) {
        SCOPED_TRACE(int(code));
        layOut(header, media + skip, code);
        EXPECT_TRUE(extract() == laidHeader + media + skip);
    }
    // The media atom four probes further back: found by the fifth probe.
    layOut(header, media, 2, 32);
    EXPECT_TRUE(extract() == laidHeader + media);
}

TEST_F(CameraClip, MediaAtomEndingOnABoundaryTakesNoSkipAtom)
{
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(3000, 1));
    const QByteArray media = atom("mdat", fattest::Bytes(8192 - 8, 2));
    layOut(header, media + atom("skip", fattest::Bytes(100, 3)), 6);
    EXPECT_TRUE(extract() == laidHeader + media);
}

TEST_F(CameraClip, MediaAtomBeyondTheFifthProbeGivesAPlainCopy)
{
    const QByteArray header = ftyp24() + atom("moov", fattest::Bytes(3000, 4));
    layOut(header, atom("mdat", fattest::Bytes(5000, 5)), 7, 40);
    entry.size = 20000;
    const QByteArray volume = testutil::readFile(image);
    preview::Extraction x;
    EXPECT_TRUE(extract(&x) == volume.mid(static_cast<qsizetype>(q * 512), 20000));
    EXPECT_TRUE(x.complete);
}

TEST_F(CameraClip, UnreadableHeaderGivesNoFile)
{
    q = (32u << 20) / 512 + 100;   // past the end of the image
    entry.cameraCode = 1;
    preview::Extraction x;
    DriveListNode node;
    node.kind = kImageVolume;
    node.imagePath = image;
    x = preview::ExtractCameraClip({entry, QStringLiteral("a.mov")}, q, ResolveSourceDrive(&node, false), counter, hooks);
    EXPECT_FALSE(x.created);
    EXPECT_TRUE(x.path.isEmpty());
}

} // namespace
