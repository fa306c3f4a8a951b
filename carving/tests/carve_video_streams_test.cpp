// Video streams and web media made by ffmpeg (MPEG program and elementary
// streams, VOB, M2TS, MXF, Matroska, WebM, FLV, SWF, RealMedia) placed at
// cluster offsets of an image with noise and carved through the shipped
// signature catalogue as a deep scan does; then each routine's edge cases
// and crafted damage on hand-made files.
#include "carve_test_support.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "carving/carve_media.h"
#include "tests/support/test_util.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace carvetest;

namespace {

// Keeps only the low 16 bits and stores them high byte first, so be16(0x10001) gives 00 01. A
// length above 65535 passed through here is silently cut.
QByteArray be16(std::uint32_t v)
{
    QByteArray out(2, '\0');
    bytes::putBe16(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::uint16_t>(v));
    return out;
}

// The big-endian counterpart for the 32-bit lengths, offsets and stamps of RealMedia, FLV and
// transport streams. The SWF length is little-endian and is written out as hex instead.
QByteArray be32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

// Byte strings with embedded zeros go through here because a plain C string would end at the first
// zero.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The FLV tags' largest data size (the 24-bit field).
std::uint32_t largestFlvTag(const QByteArray& flv)
{
    std::uint32_t largest = 0;
    // The walk starts behind the 9-byte file header. Each step covers the 4-byte size of the
    // previous tag and the 11-byte tag header, 15 bytes, plus the data. The data size stands at
    // bytes 5 to 7, after the previous size and the type byte. The 4 bytes that close the file are
    // too short for another step and end the loop.
    for (qsizetype p = 9; p + 15 <= flv.size();) {
        const auto* t = reinterpret_cast<const std::uint8_t*>(flv.constData() + p);
        const std::uint32_t size = (t[5] << 16) | (t[6] << 8) | t[7];
        largest = std::max(largest, size);
        p += 15 + size;
    }
    return largest;
}

// A RealMedia property chunk "MDPR" whose type-specific data holds a
// logical-file-info property with a date.
QByteArray realMediaDateChunk(const QByteArray& name, const QByteArray& date)
{
    // The name length is a single byte and the value length two bytes. For "Creation Date" (13)
    // and a 19-character date the property takes 4+2+1+13+4+2+19 = 45 bytes.
    QByteArray property = be32(0) + be16(0) + static_cast<char>(name.size()) + name + be32(2) +
                          be16(static_cast<std::uint32_t>(date.size())) + date;
    // The 28 zero bytes are the stream's numeric fields, and the two single zeros are the lengths
    // of an empty stream name and an empty MIME type. The property's size follows, as it is the
    // type-specific data.
    QByteArray body = be16(0) + be16(1) + QByteArray(28, '\0') + '\0' + '\0' + be32(static_cast<std::uint32_t>(property.size())) +
                      property;
    // A chunk's length includes its own tag and length field, hence the 8. With the 45-byte
    // property the body is 83 bytes and the chunk 91.
    return "MDPR" + be32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

// Builds a 50-byte properties chunk in which only the duration varies. It stands 30 bytes into the
// chunk, and the expected name hints start with it: 5000 ms becomes "00-00-05".
QByteArray realMediaProp(std::uint32_t durationMs)
{
    QByteArray body = be16(0) + be32(0) + be32(0) + be32(0) + be32(0) + be32(0) + be32(durationMs) + be32(0) + be32(0) +
                      be32(0) + be16(1) + be16(0);
    return "PROP" + be32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

// The header is 20 bytes and each entry 14, so 100 entries give 1420 bytes. `next` is the file
// offset of the following index chunk, and 0 ends the chain.
QByteArray realMediaIndex(std::uint32_t entries, std::uint32_t next)
{
    QByteArray out = "INDX" + be32(20 + entries * 14) + be16(0) + be32(entries) + be16(0) + be32(next);
    for (std::uint32_t i = 0; i < entries; ++i)
        out += be16(0) + be32(i * 1000) + be32(i * 100) + be32(i);
    return out;
}

// Turns ffmpeg's RealMedia file, which carries no index chunk and whose
// "DATA" chunk length is not the one written, into one that ends in an
// empty index chunk after a "DATA" chunk of the right length.
QByteArray completeRealMedia(QByteArray rm)
{
    // Without a "DATA" tag there is nothing to repair. The empty result then fails the non-empty
    // check in makeVideos.
    const qsizetype data = rm.indexOf("DATA");
    if (data < 0)
        return QByteArray();
    // Trailing zeros are dropped so that the index chunk follows the packet data directly. The
    // bound keeps the 18-byte "DATA" header even if nothing but zeros comes after it.
    while (rm.endsWith(QByteArray(1, '\0')) && rm.size() > data + 18)
        rm.chop(1);
    // Written only after the trimming, because the length runs from the tag to the end of the
    // trimmed data.
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(rm.data() + data + 4), static_cast<std::uint32_t>(rm.size() - data));
    return rm + realMediaIndex(0, 0);
}

// One sample file and what the carver must report for it. makeVideos fills the fields by position,
// so their order matters. The sector stays 0 there and is read only once layOutInNoise has placed
// the files.
struct Video {
    QString name;
    QByteArray bytes;
    QString extension;        // empty: the file must not be carved
    QString hint;             // "%s" stands for the start sector
    std::uint64_t date = 0;
    QString suffix;           // file suffix for ffprobe
    std::uint64_t sector = 0;
};

// Works on a copy, since replace changes the string in place. A hint without "%s" is compared as
// it stands, and an empty one means that no name is expected.
QString expectedHint(const Video& v)
{
    return QString(v.hint).replace(QStringLiteral("%s"), QString::number(v.sector));
}

// Gives each test its own temporary directory and resets the global scan state that the carve
// routines share, so that one test's settings don't reach the next.
class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The stop flag is global, and StopRequestEndsTheWalks raises it. Left set, it would cut
        // the carves here short.
        GlobalAppInstance().scan.StopRequested = 0;
        // The expected hints hold an English month name and AM, as in "Jan 02, 2005 10-11 AM", so
        // the test must not depend on the machine's locale.
        QLocale::setDefault(QLocale::c());
    }
    // Runs after a failed test too, so an optical setting can't leak into the next one.
    void TearDown() override { GlobalAppInstance().drives.OpticalImageSource = 0; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Puts the output path last, after the options that apply to it. A failed run is recorded with
    // ffmpeg's messages but doesn't stop the test, because a fatal assertion can't be used in a
    // function that returns a value.
    QByteArray ffmpeg(const QStringList& args, const QString& out)
    {
        QByteArray log;
        EXPECT_EQ(testutil::run(QStringLiteral("ffmpeg"),
                                QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                            QStringLiteral("error"), QStringLiteral("-y")} +
                                    args + QStringList{path(out)},
                                &log),
                  0)
            << log.constData();
        return testutil::readFile(path(out));
    }

    // Checks that a carved file still opens as media: ffprobe must exit with 0 and also report a
    // format. The suffix goes into the file name, and a later probe with the same suffix
    // overwrites the file.
    bool readable(const QByteArray& bytes, const QString& suffix)
    {
        const QString file = path(QStringLiteral("probe.") + suffix);
        testutil::writeFile(file, bytes);
        QByteArray log;
        return testutil::run(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"), file},
                             &log) == 0 &&
               log.contains("format_name");
    }

    // Builds the samples in a fixed order, checking or adjusting ffmpeg's output where a signature
    // needs a certain layout. An empty output is reported but still added.
    std::vector<Video> makeVideos()
    {
        std::vector<Video> out;
        const auto add = [&](const char* name, const QByteArray& bytes, const char* ext, const QString& hint,
                             const char* suffix, std::uint64_t date = 0) {
            EXPECT_FALSE(bytes.isEmpty()) << name;
            out.push_back({QString::fromLatin1(name), bytes, QString::fromLatin1(ext), hint, date,
                           QString::fromLatin1(suffix)});
        };
        // The picture input takes up the first four items, so av.mid(0, 4) selects video without
        // sound. Both sources last 3 seconds, which is where the RealMedia hint "00-00-03" comes
        // from.
        const QStringList av = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=d=3:s=320x240:r=25"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=d=3:sample_rate=48000")};
        const auto format = [](const char* f) { return QStringList{QStringLiteral("-f"), QString::fromLatin1(f)}; };

        add("mpeg-1 program stream", ffmpeg(av + format("mpeg"), QStringLiteral("a.mpg")), "MPEG", QString(), "mpg");
        // ffmpeg ends the stream without a sequence end code, which the
        // carver looks for: appended, as a recorder writes it.
        const QByteArray m1v = ffmpeg(av.mid(0, 4) + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg1video")} +
                                          format("mpeg1video"),
                                      QStringLiteral("a.m1v"));
        // The sequence header takes 12 bytes here, so a group start code must follow at offset 12.
        // The hand-made stream with neither a group nor user data after its header is refused.
        EXPECT_EQ(m1v.mid(12, 4), hex("000001b8"));
        add("mpeg-1 video elementary stream", m1v + hex("000001b7"), "MPEG", QString(), "m1v");
        add("vob", ffmpeg(av + format("vob"), QStringLiteral("a.vob")), "VOB", QString(), "vob");

        // ffmpeg starts its stream with a service description packet and
        // writes arrival time stamps that drop back; a recorder's stream
        // starts with the program association packet (the program map
        // packet after it carries "HDMV" at 215) and its stamps rise.
        QByteArray m2ts = ffmpeg(av + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                                  QStringLiteral("-mpegts_m2ts_mode"), QStringLiteral("1")} +
                                     format("mpegts"),
                                 QStringLiteral("a.m2ts"))
                              .mid(192);
        // Each packet is a 4-byte time stamp and 188 bytes of transport stream. At offset 4 stand
        // the sync byte 47 and then 40 00, which marks a payload start on packet identifier 0, the
        // program association table.
        EXPECT_EQ(m2ts.mid(4, 3), hex("474000"));
        EXPECT_EQ(m2ts.mid(215, 4), QByteArray("HDMV"));
        // Only the 4 stamp bytes of each packet are replaced. They rise by 192 * 8 = 1536 a
        // packet: 1000, 2536, 4072. A stamp that drops would end the carve early.
        for (qsizetype p = 0; p + 4 <= m2ts.size(); p += 192)
            bytes::putBe32(reinterpret_cast<std::uint8_t*>(m2ts.data() + p), static_cast<std::uint32_t>(1000 + p * 8));
        add("m2ts", m2ts, "MTS", QString(), "m2ts");

        add("mxf",
            ffmpeg(av + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"),
                                    QStringLiteral("pcm_s16le")} +
                       format("mxf"),
                   QStringLiteral("a.mxf")),
            "MXF", QString(), "mxf");
        add("mkv", ffmpeg(av + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4")} + format("matroska"),
                          QStringLiteral("a.mkv")),
            "MKV", QString(), "mkv");
        // WebM is a Matroska profile, and its files are expected under the same MKV extension.
        add("webm",
            ffmpeg(av + QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-c:a"),
                                    QStringLiteral("libopus")} +
                       format("webm"),
                   QStringLiteral("a.webm")),
            "MKV", QString(), "webm");

        // Noise pictures make key frames far larger than 64 KiB.
        const QByteArray flv = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("nullsrc=s=640x480:r=5:d=2,geq=random(1)*255:128:128"),
                                       QStringLiteral("-c:v"), QStringLiteral("flv"), QStringLiteral("-q:v"),
                                       QStringLiteral("2")},
                                      QStringLiteral("a.flv"));
        // Guards the sample itself: 65536 is the first size that needs more than 16 bits. If the
        // encoder made smaller frames, the case would pass without testing the full 24-bit field.
        EXPECT_GE(largestFlvTag(flv), 65536u);
        add("flv with key frames over 64 KiB", flv, "FLV", QString(), "flv");
        add("swf", ffmpeg(av.mid(0, 4) + QStringList{QStringLiteral("-c:v"), QStringLiteral("flv")} + format("swf"),
                          QStringLiteral("a.swf")),
            "SWF", QString(), "swf");

        const QByteArray rm = completeRealMedia(
            ffmpeg(av + QStringList{QStringLiteral("-c:v"), QStringLiteral("rv10"), QStringLiteral("-c:a"),
                                    QStringLiteral("ac3")} +
                       format("rm"),
                   QStringLiteral("a.rm")));
        add("realmedia", rm, "RM", QStringLiteral("00-00-03"), "rm");
        // The same file with a creation date in a property chunk.
        QByteArray dated = rm;
        const qsizetype data = dated.indexOf("DATA");
        // The chunk goes in front of "DATA", among the header chunks. The length of "DATA" and the
        // zero link of the closing index don't depend on their position, so both stay right after
        // the shift.
        dated.insert(data, realMediaDateChunk("Creation Date", "2005-01-02 10:11:12"));
        // The hint joins the duration, the date to the minute and the start sector, while the
        // expected file date keeps the seconds.
        add("realmedia with a creation date", dated, "RM", QStringLiteral("00-00-03-Jan 02, 2005 10-11 AM-%s"), "rm",
            fileTimeOf(2005, 1, 2, 10, 11, 12));
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

// Checks both directions: each placed file is found with the right bytes, name and date, and
// nothing is found where no file was placed.
TEST_F(VideoFixture, RealFilesAreCarvedByteIdenticalWithTheirNames)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("ffprobe");
    std::vector<Video> videos = makeVideos();
    // A fixed seed gives the same noise on each run, so a chance signature match in it would be
    // repeatable.
    std::mt19937 rng(20261214);
    const QByteArray image = layOutInNoise(videos, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    for (const Video& v : videos) {
        SCOPED_TRACE(qPrintable(v.name));
        // Files are matched by start sector alone. A hit one sector off counts as missing, and the
        // fatal assertion below then keeps the end iterator from being dereferenced.
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == v.sector; });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(v.bytes.size()));
        // The bytes are cut out with the reported size, so the comparison shows what a recovery
        // would write.
        const QByteArray bytes = image.mid(static_cast<qsizetype>(v.sector * 512), static_cast<qsizetype>(it->size));
        EXPECT_EQ(bytes, v.bytes);
        EXPECT_EQ(it->extension, v.extension);
        EXPECT_EQ(it->hint, expectedHint(v));
        EXPECT_EQ(it->date, v.date);
        EXPECT_TRUE(readable(bytes, v.suffix));
    }
    // Catches false hits in the noise and second hits on structures inside a placed file.
    for (const Carved& c : found) {
        const bool placed = std::any_of(videos.begin(), videos.end(), [&](const Video& v) { return v.sector == c.sector; });
        EXPECT_TRUE(placed) << "unexpected " << qPrintable(c.extension) << " at sector " << c.sector << " of " << c.size
                            << " bytes";
    }
}

// The same image scanned in 512-byte units and, as an optical source is, in
// 2048-byte units: every file is carved alike.
TEST_F(VideoFixture, FilesAreCarvedAlikeAtBothUnitSizes)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    std::vector<Video> videos = makeVideos();
    std::mt19937 rng(7);
    const QByteArray image = layOutInNoise(videos, rng);
    const QString imagePath = path(QStringLiteral("units.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // The optical flag and the unit size are switched together, and the flag is cleared right
    // after the scan so that the next one starts from the plain disk setting.
    const auto scan = [&](std::uint32_t unit) {
        GlobalAppInstance().drives.OpticalImageSource = unit == 2048 ? 1 : 0;
        std::vector<Carved> found = scanImage(imagePath, shippedCatalogue(), unit);
        GlobalAppInstance().drives.OpticalImageSource = 0;
        return found;
    };
    const std::vector<Carved> small = scan(512);
    const std::vector<Carved> large = scan(2048);
    for (const Video& v : videos) {
        SCOPED_TRACE(qPrintable(v.name));
        const auto at = [&](const std::vector<Carved>& list) {
            return std::find_if(list.begin(), list.end(), [&](const Carved& c) { return c.sector == v.sector; });
        };
        const auto a = at(small);
        const auto b = at(large);
        ASSERT_NE(a, small.end());
        ASSERT_NE(b, large.end());
        // Only the size is checked against the sample. Extension, hint and date are compared
        // between the two scans, since the test before this one checks them against the expected
        // values.
        EXPECT_EQ(a->size, static_cast<std::uint64_t>(v.bytes.size()));
        EXPECT_EQ(b->size, a->size);
        EXPECT_EQ(b->extension, a->extension);
        EXPECT_EQ(b->hint, a->hint);
        EXPECT_EQ(b->date, a->date);
    }
}

// A Matroska file written to a pipe has a Segment of unknown size: it is
// carved to the end of its last element.
TEST_F(VideoFixture, MatroskaOfUnknownSizeEndsWithItsLastElement)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("ffprobe");
    const QString out = path(QStringLiteral("live.mkv"));
    QByteArray log;
    // pipe:1 makes ffmpeg write to standard output without seeking, even though the shell sends it
    // to a regular file. It therefore can't go back and fill in the Segment size.
    ASSERT_EQ(testutil::run(QStringLiteral("sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=d=3:s=320x240:r=25 "
                                            "-c:v mpeg4 -f matroska pipe:1 > '%1'")
                                 .arg(out)},
                            &log),
              0)
        << log.constData();
    const QByteArray mkv = testutil::readFile(out);
    const qsizetype segment = mkv.indexOf(hex("18538067"));
    ASSERT_GT(segment, 0);
    // 01 announces an 8-byte size field, and all value bits set mean an unknown size. If ffmpeg
    // wrote a real size, the test would no longer reach the case it is for.
    ASSERT_EQ(mkv.mid(segment + 4, 8), hex("01ffffffffffffff"));
    std::mt19937 rng(3);
    std::vector<Video> videos{{QStringLiteral("live"), mkv, QStringLiteral("MKV"), QString(), 0, QStringLiteral("mkv")}};
    const QByteArray image = layOutInNoise(videos, rng);
    const QString imagePath = path(QStringLiteral("live.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    // Exactly one hit also rules out a second carve from inside the file or from the noise.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].sector, videos[0].sector);
    EXPECT_EQ(found[0].size, static_cast<std::uint64_t>(mkv.size()));
    EXPECT_TRUE(readable(image.mid(static_cast<qsizetype>(found[0].sector * 512), mkv.size()), QStringLiteral("mkv")));
}

#ifdef QDR_SCANPROBE
// The files in the free clusters of a fresh NTFS volume are found by the
// NTFS deep scan through scanprobe and listed under "Raw Data" by type.
TEST_F(VideoFixture, NtfsDeepScanListsTheFilesUnderRawData)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("blkls");
    std::vector<Video> videos = makeVideos();
    const QString image = path(QStringLiteral("ntfs.img"));
    {
        // The inner block closes the file before mkntfs opens it.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64ll * 1024 * 1024));
    }
    QByteArray log;
    // -F lets mkntfs format a regular file. The cluster size of 4096 must agree with the
    // arithmetic that places the files below.
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-Q"),
                                                        QStringLiteral("-c"), QStringLiteral("4096"), image},
                            &log),
              0)
        << log.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("blkls"), {QStringLiteral("-A"), QStringLiteral("-l"), image}, &log), 0);
    // The files are written straight into the longest free run and get no directory entries, so
    // the deep scan can find them only by content.
    const auto [bestStart, bestLength] = longestFreeRun(log);
    ASSERT_GT(bestLength, 0);
    std::int64_t cluster = bestStart + 1;
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (Video& v : videos) {
            // Rounds up to whole clusters: 4097 bytes take (4097 + 4095) / 4096 = 2. One more
            // cluster is left free after each file to keep it apart from the next.
            const std::int64_t clusters = (v.bytes.size() + 4095) / 4096;
            ASSERT_LE(cluster + clusters + 1, bestStart + bestLength) << "the free run is too short";
            ASSERT_TRUE(f.seek(cluster * 4096));
            ASSERT_EQ(f.write(v.bytes), v.bytes.size());
            cluster += clusters + 1;
        }
    }
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                            {QStringLiteral("--deep"), QStringLiteral("--signatures"), QStringLiteral(QDR_SIGNATURE_FILE),
                             image},
                            &log),
              0)
        << log.constData();
    const QStringList lines = QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const Video& v : videos) {
        SCOPED_TRACE(qPrintable(v.name));
        // The size is part of the pattern and tells files of one type apart: the two RealMedia
        // samples differ by the 91-byte date chunk. One matching line means the file is listed
        // once, under the right type and with its full size.
        const QStringList listed = lines.filter(QRegularExpression(
            QStringLiteral("^F\t0\t%1\tRaw Data/%2/").arg(v.bytes.size()).arg(v.extension)));
        EXPECT_EQ(listed.size(), 1) << qPrintable(log);
    }
}
#endif

namespace {

// One call of a carve routine and its expected result. When the file must be refused, only the
// refusal is checked and the remaining fields are ignored.
struct Edge {
    const char* name;
    std::uint8_t typeId;
    QByteArray bytes;
    bool accepted;
    std::uint64_t size = 0;       // when accepted
    QString hint;                 // "%s" stands for the start sector
    int skip = -1;                // expected skip flag, -1: not checked
    std::uint64_t date = 0;
    bool atImageEnd = false;      // the file is the end of the image
};

Edge edge(const char* name, std::uint8_t typeId, const QByteArray& bytes, bool accepted, std::uint64_t size = 0,
          const QString& hint = QString(), int skip = -1, std::uint64_t date = 0, bool atImageEnd = false)
{
    // The braces fill Edge by position, so a field added or moved there must be followed here.
    return Edge{name, typeId, bytes, accepted, size, hint, skip, date, atImageEnd};
}

// Runs the routine of `typeId` on the file at sector 8 of an image with
// zeros before and after it.
void runEdge(const Edge& e, const QString& imagePath)
{
    SCOPED_TRACE(e.name);
    // 4096 bytes are eight 512-byte sectors, which puts the file at sector 8, the start passed to
    // the routine.
    QByteArray image = QByteArray(4096, '\0') + e.bytes;
    // The zeros let a routine read past the file and let a declared size exceed the bytes given.
    // Without them the walk runs into the end of the image.
    if (!e.atImageEnd)
        image += QByteArray(65536, '\0');
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // The cases reuse one path with changing contents and lengths, so what the device layer holds
    // from an earlier case is dropped before the image is opened.
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    // The name comes back through this global, not through the result. A name left by an earlier
    // case would be taken for this one's.
    GlobalAppInstance().scan.NameHint.clear();
    CarveResult result;
    SkipCoveredClusters skip = 0;
    const bool ok = CallCarveRoutine(carver, e.typeId, &result, kDrive, 8, &skip, 1024);
    // A routine may refuse by returning false or by leaving the size at 0, and either counts.
    EXPECT_EQ(ok && result.size != 0, e.accepted);
    if (!e.accepted)
        return;
    EXPECT_EQ(result.size, e.size);
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QString(e.hint).replace(QStringLiteral("%s"), QStringLiteral("8")));
    if (e.skip >= 0) {
        EXPECT_EQ(skip, e.skip);
    }
    EXPECT_EQ(result.date, e.date);
}

QByteArray mpegPacket(std::uint8_t code, int length, char fill = '\xAB')
{
    // The length field counts only the bytes after it, so the packet is 6 + length bytes long:
    // mpegPacket(0xE0, 20) gives 26. The default fill contains no 00 00 01 and can't look like a
    // start code.
    return QByteArray("\x00\x00\x01", 3) + static_cast<char>(code) + be16(static_cast<std::uint32_t>(length)) +
           QByteArray(length, fill);
}

QByteArray pack12(std::uint32_t word45 = 0x2100)
{
    // An MPEG-1 pack header of 4 + 2 + 6 = 12 bytes. The parameter replaces bytes 4 and 5, which
    // lets a case vary the start of the clock field.
    return hex("000001ba") + be16(word45) + hex("010001a1a1ad");
}

QByteArray pack14()
{
    // An MPEG-2 pack header of 14 bytes. The low three bits of the last byte, f8, give a stuffing
    // length of 0, so the next packet starts right behind it.
    return hex("000001ba44000400040143435bf8");
}

// Transport-stream packets of 192 bytes with rising time stamps; `dropAt`
// (1-based) gets a time stamp lower than the one before it.
QByteArray tsPackets(int count, int dropAt = 0)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // Stamps run 1000, 1100, 1200 and so on. With dropAt 51 the 50th packet has 5900 and the
        // 51st has 5.
        const std::uint32_t stamp = (i + 1 == dropAt) ? 5 : 1000 + static_cast<std::uint32_t>(i) * 100;
        // 4 + 1 + 2 + 185 = 192 bytes. Only the first packet is on identifier 0; the others are on
        // 0x100.
        QByteArray packet = be32(stamp) + "G" + (i == 0 ? hex("4000") : hex("0100")) + QByteArray(185, '\xFF');
        out += packet;
    }
    // Offset 215 is 23 bytes into the second packet, so the function needs a count of at least 2.
    // The length is unchanged.
    out.replace(215, 4, "HDMV");
    return out;
}

QByteArray klv(const QByteArray& key, const QByteArray& length, int valueBytes)
{
    // The length field is passed in encoded form and isn't checked against valueBytes, so a case
    // can declare a size that its value doesn't have.
    return key + length + QByteArray(valueBytes, '\x11');
}

// Keys are 16 bytes, so a packet takes 16 plus the length field plus the value. The usual first
// packet below is 16 + 4 + 64 = 84 bytes.
const QByteArray kPartitionKey = QByteArray::fromHex("060e2b34020501010d01020101020400");
const QByteArray kFillKey = QByteArray::fromHex("060e2b34010101020301021001000000");

// An EBML header whose Segment stands at `segmentAt` (at least 16).
QByteArray ebmlHeader(int segmentAt, const char* docType = "matroska")
{
    const QByteArray type = QByteArray(docType);
    QByteArray body = hex("4282") + static_cast<char>(0x80 | type.size()) + type;
    // A Void element (ec) fills the gap up to the Segment. For "matroska" and 24, the header's id
    // and size take 5 bytes and the document type 11, leaving 8: two for the Void's id and size
    // and six zeros.
    const int pad = segmentAt - 5 - static_cast<int>(body.size());
    body += hex("ec") + static_cast<char>(0x80 | (pad - 2)) + QByteArray(pad - 2, '\0');
    // The sizes are one byte with the top bit as length marker, which limits the body to 126
    // bytes, since ff would mean an unknown size.
    return hex("1a45dfa3") + static_cast<char>(0x80 | body.size()) + body;
}

} // namespace

TEST(VideoEdgeCases, EachRoutineAtItsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    QLocale::setDefault(QLocale::c());
    std::vector<Edge> edges;

    // MPEG program streams.
    {
        // Here the end code makes up for the missing system header. The next case drops it as
        // well, and the stream is refused.
        const QByteArray noSystem = pack12() + mpegPacket(0xE0, 20) + hex("000001b9");
        edges.push_back(edge("program stream without a system header ending in an end code", 68, noSystem, true,
                         static_cast<std::uint64_t>(noSystem.size()), QString(), 1));
        edges.push_back(edge("program stream without a system header or end code", 68, pack12() + mpegPacket(0xE0, 20),
                         false));
        // An end code alone doesn't end the carve when a pack follows shortly after. The 20 bytes
        // between them belong to the file, so the size is all 222 bytes.
        QByteArray resumed = pack12() + mpegPacket(0xBB, 6) + mpegPacket(0xE0, 100) + hex("000001b9") +
                             QByteArray(20, '\xFF') + pack12(0x0006) + mpegPacket(0xE0, 50);
        edges.push_back(edge("end code followed 20 bytes later by a pack", 68, resumed, true,
                         static_cast<std::uint64_t>(resumed.size()), QString(), 1));
        QByteArray twoSequences;
        for (int i = 0; i < 2; ++i)
            twoSequences += hex("000001b3") + QByteArray(8, '\x10') + hex("000001b8") + QByteArray(4, '\0') +
                            QByteArray(100, '\xAB') + hex("000001b7");
        // The first end code is followed by another sequence header, so the carve goes on to the
        // second: 2 * 124 = 248 bytes.
        edges.push_back(edge("elementary stream of two sequences", 69, twoSequences, true,
                         static_cast<std::uint64_t>(twoSequences.size()), QString(), 0));
        edges.push_back(edge("elementary stream without a group or user data", 69,
                         hex("000001b3") + QByteArray(200, '\x10') + hex("000001b7"), false));
        // A packet whose length field misses the next packet: the packet is
        // searched for the video packet it hides.
        QByteArray hidden = pack12() + mpegPacket(0xBB, 6) + hex("000001e0") + be16(10) + QByteArray(30, '\xAB') +
                            mpegPacket(0xE0, 40);
        // The length says 10 but 30 bytes follow, so the byte after the declared end is fill and
        // no start code. The next video packet begins 36 bytes into this one, and the whole 106
        // bytes are expected.
        edges.push_back(edge("packet whose length misses the next packet", 68, hidden, true,
                         static_cast<std::uint64_t>(hidden.size()), QString(), 1));
    }
    // VOB.
    {
        // A pack header alone is no proof of a VOB: another start code has to follow it.
        edges.push_back(edge("vob whose first pack is followed by other bytes", 67, pack14() + QByteArray(64, '\x55'), false));
        const QByteArray vob = pack14() + mpegPacket(0xBB, 12) + mpegPacket(0xE0, 2000) + pack14() +
                               mpegPacket(0xC0, 500) + hex("000001b9");
        edges.push_back(edge("vob ending in an end code", 67, vob, true, static_cast<std::uint64_t>(vob.size()), QString(), 1));
    }
    // Transport streams.
    {
        // The zero packet at the end has no sync byte and isn't counted: 100 * 192 = 19200.
        edges.push_back(edge("transport stream of 100 packets", 63, tsPackets(100) + QByteArray(192, '\x00'), true,
                         19200, QString(), 1));
        // The carve stops before the packet whose stamp drops, which leaves 50 packets or 9600
        // bytes.
        edges.push_back(edge("time stamps dropping back at packet 51", 63, tsPackets(100, 51), true, 50 * 192, QString(), 1));
        // 2048 bytes hold ten whole packets (1920) and 128 bytes of the eleventh. The image ends
        // there as well, so the partial packet can't be completed from padding and is left out.
        edges.push_back(edge("transport stream cut inside its 11th packet", 63, tsPackets(11).left(2048), true,
                         10 * 192, QString(), 1, 0, true));
        QByteArray unregistered = tsPackets(10);
        unregistered.replace(215, 4, "XXXX");
        edges.push_back(edge("transport stream without a registration", 63, unregistered, false));
        QByteArray hdpr = tsPackets(10);
        hdpr.replace(215, 4, "HDPR");
        edges.push_back(edge("HDPR registration", 63, hdpr, true, 10 * 192, QString(), 1));
    }
    // MXF.
    {
        const QByteArray three = klv(kPartitionKey, hex("830000") + '\x40', 64) + klv(kFillKey, hex("8700000000000080"), 128) +
                                 klv(hex("80530800") + QByteArray(12, '\x01'), hex("880000000000000100"), 256) +
                                 klv(hex("9613b38a") + QByteArray(12, '\x02'), hex("83000010"), 16);
        // 83, 87 and 88 announce 3, 7 and 8 length bytes. The four packets take 84 + 152 + 281 +
        // 36 = 553 bytes. The last two keys don't begin with 060e2b34, yet the walk passes over
        // them.
        edges.push_back(edge("KLV packets with BER lengths 83, 87 and 88", 61, three, true,
                         static_cast<std::uint64_t>(three.size()), QString(), 1));
        // 82 announces two length bytes, so the second packet is 16 + 3 + 128 = 147 bytes.
        edges.push_back(edge("second packet with a two-byte BER length", 61,
                         klv(kPartitionKey, hex("83000040"), 64) + klv(kFillKey, hex("820080"), 128), true, 84 + 147,
                         QString(), 1));
        // A first byte below 80 is the length itself: 16 + 1 + 32 = 49. 81 announces one length
        // byte: 16 + 2 + 16 = 34.
        edges.push_back(edge("short-form BER lengths", 61,
                         klv(kPartitionKey, hex("83000040"), 64) + klv(kFillKey, hex("20"), 32) +
                             klv(kFillKey, hex("8110"), 16),
                         true, 84 + 49 + 34, QString(), 1));
        // An empty value still advances the walk by the 20 bytes of key and length, so 3001
        // packets end at 60020 bytes.
        QByteArray loop = klv(kPartitionKey, hex("83000000"), 0);
        for (int i = 0; i < 3000; ++i)
            loop += klv(kFillKey, hex("83000000"), 0);
        edges.push_back(edge("looping empty KLV packets", 61, loop, true, static_cast<std::uint64_t>(loop.size()), QString(), 1));
        // Added to a 64-bit position, this length would wrap round to a small offset, so it must
        // be refused.
        edges.push_back(edge("KLV length of 2^64 - 1", 61,
                         klv(kPartitionKey, hex("83000040"), 64) + klv(kFillKey, hex("88ffffffffffffffff"), 0), false));
        // 80 means an indefinite length, which gives the walk no offset for the next packet.
        edges.push_back(edge("first KLV packet of indefinite length", 61, klv(kPartitionKey, hex("80"), 64), false));
    }
    // Matroska.
    {
        QByteArray oneByte = ebmlHeader(24) + hex("18538067") + '\xE4' + QByteArray(100, '\x00');
        // E4 is the length marker plus 0x64, or 100. The file ends after the 24-byte header, 5
        // bytes of id and size, and those 100 bytes.
        edges.push_back(edge("Segment with a 1-byte size", 62, oneByte, true, 24 + 5 + 100));
        QByteArray fourBytes = ebmlHeader(40) + hex("18538067") + hex("10001000") + QByteArray(100, '\x00');
        // The leading 1 marks a four-byte size of 0x1000, or 4096. The file size follows the
        // declared length although only 100 bytes are given; the zeros after the file make up the
        // rest.
        edges.push_back(edge("Segment with a 4-byte size", 62, fourBytes, true, 40 + 8 + 4096));
        QByteArray webm = ebmlHeader(40, "webm") + hex("1853806701000000000007d0") + hex("1549a966") + '\x84' +
                          hex("2ad7b183");
        edges.push_back(edge("webm without a SeekHead", 62, webm, true, 40 + 12 + 2000));
        // The layout the name is taken from: a SeekHead whose first entry
        // points at the Info element (two-byte position), the title text
        // standing in the 20 bytes before the Duration element.
        const QByteArray info = hex("1549a966") + hex("40") + '\x30' + hex("2ad7b1830f4240") + hex("7ba994") +
                                QByteArray("Holiday at the beach") + hex("448984") + QByteArray(4, '\0');
        QByteArray named = ebmlHeader(40) + hex("18538067") + hex("0100000000000200") + hex("114d9b74") + '\x8F' +
                           hex("4dbb8c") + hex("53ab84") + hex("1549a966") + hex("53ac82") + be16(0x20);
        // A seek position counts from the first byte of the Segment's data, here 40 + 12 = 52.
        // Position 0x20 therefore puts the Info element at offset 84, and zeros fill the gap after
        // the SeekHead.
        named += QByteArray(40 + 12 + 0x20 - named.size(), '\0') + info;
        edges.push_back(edge("Info element named by the SeekHead", 62, named, true, 40 + 12 + 0x200,
                         QStringLiteral("Holiday at the beach")));
        QByteArray unknown = ebmlHeader(40) + hex("1853806701ffffffffffffff") + hex("1549a966") + '\x84' +
                             hex("2ad7b183") + hex("1f43b675") + '\x88' + hex("e78100") + hex("a3830000ff") +
                             hex("1f43b67501ffffffffffffff") + hex("e78101") + hex("a390") + QByteArray(16, '\x22') +
                             hex("a3820000");
        // With no size to go by, the elements are walked one by one. The first Cluster has a size
        // and is stepped over; inside the last the blocks are followed to the final one, and the
        // zeros after it are not counted.
        edges.push_back(edge("Segment and last Cluster of unknown size", 62, unknown, true,
                         static_cast<std::uint64_t>(unknown.size())));
        edges.push_back(edge("EBML header without a Segment", 62, ebmlHeader(40) + QByteArray(64, '\x55'), false));
    }
    // FLV.
    {
        QByteArray flv = hex("464c560105") + be32(9);
        std::uint32_t previous = 0;
        std::uint64_t expected = 9;
        // The sizes lie on both sides of the 16-bit limit: 65536 would read as 0 in 16 bits and
        // 70000 as 4464.
        for (const std::uint32_t size : {100u, 70000u, 30u, 65536u}) {
            const char type = size == 30 ? 8 : 9;
            // be32(size).mid(1) drops the high byte to get the 24-bit size. The 7 zeros are the
            // time stamp and stream id.
            flv += be32(previous) + type + be32(size).mid(1) + QByteArray(7, '\0') +
                   QByteArray(static_cast<qsizetype>(size), '\x01');
            // The trailing size of a tag counts its 11-byte header and data, but not the 4 bytes
            // of the field itself.
            previous = size + 11;
            expected += 15 + size;
        }
        flv += be32(previous);
        // The last 4 bytes are the size of the final tag and belong to the file, giving 135739
        // bytes.
        edges.push_back(edge("FLV whose tags reach 64 KiB and more", 84, flv, true, expected + 4));
    }
    // SWF.
    {
        // The length is little-endian, so 00 10 00 00 is 4096. The size comes from this field, not
        // from the 108 bytes given.
        edges.push_back(edge("SWF", 82, QByteArray("FWS\x06", 4) + hex("00100000") + QByteArray(100, '\0'), true, 4096));
        // In a compressed file the length field gives the unpacked size, so it doesn't tell where
        // the file ends on disk.
        edges.push_back(edge("compressed SWF", 82, QByteArray("CWS\x06", 4) + hex("00100000"), false));
    }
    // RealMedia.
    {
        const QByteArray head = ".RMF" + be32(18) + be16(0) + be32(0) + be32(4);
        const QByteArray data = "DATA" + be32(18 + 1000) + be16(0) + be32(0) + be32(0) + QByteArray(1000, '\x33');
        // The end of a RealMedia file is taken from its index chunks, so a file without one is
        // refused even though its other chunks are whole.
        edges.push_back(edge("RealMedia without an index chunk", 42, head + realMediaProp(5000) + data, false));
        const QByteArray indexed = head + realMediaProp(5000) + data;
        edges.push_back(edge("index chunk with 100 entries", 42, indexed + realMediaIndex(100, 0), true,
                         static_cast<std::uint64_t>(indexed.size()) + 1420, QStringLiteral("00-00-05")));
        // The first index is 20 + 2 * 14 = 48 bytes long, so its link points right behind itself,
        // where the second one of 62 bytes is appended.
        const QByteArray twoIndexes = indexed + realMediaIndex(2, static_cast<std::uint32_t>(indexed.size() + 48));
        edges.push_back(edge("chain of two index chunks", 42, twoIndexes + realMediaIndex(3, 0), true,
                         static_cast<std::uint64_t>(twoIndexes.size()) + 62, QStringLiteral("00-00-05")));
        // Following the link without a check would never end. The chunk is expected to count once.
        QByteArray selfIndex = indexed + realMediaIndex(1, static_cast<std::uint32_t>(indexed.size()));
        edges.push_back(edge("index chunk pointing at itself", 42, selfIndex, true,
                         static_cast<std::uint64_t>(selfIndex.size()), QStringLiteral("00-00-05")));
        // 3725000 ms are 1 hour, 2 minutes and 5 seconds, hence "01-02-05".
        const QByteArray datedFile = head + realMediaProp(3725000) + realMediaDateChunk("Creation Date", "2005-01-02 10:11:12") +
                                     data + realMediaIndex(0, 0);
        edges.push_back(edge("3,725 seconds with a creation date", 42, datedFile, true,
                         static_cast<std::uint64_t>(datedFile.size()),
                         QStringLiteral("01-02-05-Jan 02, 2005 10-11 AM-%s"), -1, fileTimeOf(2005, 1, 2, 10, 11, 12)));
    }

    const QString imagePath = dir.filePath(QStringLiteral("edge.img"));
    for (const Edge& e : edges)
        runEdge(e, imagePath);
}

// A stop request ends every walk: the routines return at once.
TEST(VideoEdgeCases, StopRequestEndsTheWalks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString imagePath = dir.filePath(QStringLiteral("stop.img"));
    // Only the transport stream routine meets its own format here. A full walk would give 50 * 192
    // = 9600 bytes, so the 192-byte limit below allows one packet at most.
    ASSERT_TRUE(testutil::writeFile(imagePath, QByteArray(4096, '\0') + tsPackets(50) + QByteArray(65536, '\0')));
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    GlobalAppInstance().scan.StopRequested = 1;
    CarveResult result;
    SkipCoveredClusters skip = 0;
    for (const std::uint8_t typeId : {42, 61, 62, 63, 67, 68, 69, 82, 84}) {
        // A size left over from the previous routine would otherwise be charged to this one.
        result = CarveResult{};
        CallCarveRoutine(carver, typeId, &result, kDrive, 8, &skip, 1024);
        EXPECT_LE(result.size, 192u) << int(typeId);
    }
    // Cleared again because the flag is global and would stop carves in tests that run later.
    GlobalAppInstance().scan.StopRequested = 0;
}
