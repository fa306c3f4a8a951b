// Audio files made by ffmpeg, lame and sox (and, where no tool writes the
// layout, by the test's builder) placed at cluster offsets of an image with
// noise, carved through the shipped signature catalogue as a deep scan does;
// then the edge cases of each routine on hand-made files.
#include "audio_builder.h"
#include "carve_test_support.h"

#include "carving/carve_date.h"
#include "carving/carve_dispatch.h"
#include "carving/carve_media.h"
#include "core/limits.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace carvetest;
using namespace audiotest;

namespace {

// One test file with what the carver must report for it. makeSounds leaves sector at 0, so lookups
// by sector and expectedHint have meaning only after layOutInNoise has placed the files.
struct Sound {
    QString name;
    QByteArray bytes;
    QString extension;        // empty: the file must not be carved
    QString hintStart;        // the hint without "-<sector>"
    bool sectorSuffix = true; // whether "-<sector>" ends the hint
    // Compared even when it stays 0, so a file without a known date must come back with date 0 and
    // not with some stray value.
    std::uint64_t date = 0;
    QString suffix;           // file suffix for ffprobe/soxi
    // Start in 512-byte sectors, whatever unit the scan uses; the tests multiply it by 512 to get
    // the byte offset in the image.
    std::uint64_t sector = 0;
};

// Gives each test its own temporary directory, into which the tools write their files and from
// which they are read back. The scan state is global and outlives a test, so SetUp and TearDown
// put the two fields that matter here back to 0.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        GlobalAppInstance().scan.StopRequested = 0;
    }
    // Runs even when an ASSERT leaves a test early, so the optical setting can't leak into the
    // next test.
    void TearDown() override { GlobalAppInstance().drives.OpticalImageSource = 0; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Takes full paths in args but a bare file name in out, which path() completes. A failing tool
    // is recorded with its output and the method still goes on to read the file, because ASSERT
    // can't be used in a function that returns a value.
    QByteArray tool(const QString& program, const QStringList& args, const QString& out)
    {
        QByteArray log;
        EXPECT_EQ(testutil::run(program, args, &log), 0) << qPrintable(program) << ": " << log.constData();
        return testutil::readFile(path(out));
    }
    QByteArray ffmpeg(const QStringList& args, const QString& out)
    {
        // The output path has to come last, after the caller's inputs and codec options. With -y
        // an existing file is overwritten instead of ffmpeg asking about it.
        return tool(QStringLiteral("ffmpeg"),
                    QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                QStringLiteral("-y")} +
                        args + QStringList{path(out)},
                    out);
    }
    QByteArray sox(const QStringList& args, const QString& out)
    {
        return tool(QStringLiteral("sox"), args + QStringList{path(out)}, out);
    }
    // Unlike the ffmpeg and sox helpers, this one takes the input as a bare name too, so args
    // holds options only.
    QByteArray lame(const QStringList& args, const QString& in, const QString& out)
    {
        return tool(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + args + QStringList{path(in), path(out)},
                    out);
    }

    // Whether ffprobe (or soxi for the formats sox knows) reads a file.
    bool readable(const QByteArray& bytes, const QString& suffix)
    {
        const QString file = path(QStringLiteral("probe.") + suffix);
        testutil::writeFile(file, bytes);
        QByteArray log;
        if (suffix == QLatin1String("mid") || suffix == QLatin1String("ra"))
            return true;   // neither tool reads these: checked by their layouts
        if (suffix == QLatin1String("au") || suffix == QLatin1String("aiff"))
            return testutil::run(QStringLiteral("soxi"), {file}, &log) == 0;
        // The exit code alone is not enough, since ffprobe can print errors about a file and still
        // end with 0. The text is searched for "rror", which matches both "Error" and "error".
        return testutil::run(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"), file},
                             &log) == 0 &&
               !log.contains("rror");
    }

    // The audio files of the real-file tests.
    std::vector<Sound> makeSounds()
    {
        std::vector<Sound> out;
        // An empty ext marks a file that must not be carved. The start sector isn't known yet, so
        // hint holds only the part before it, and sectorSuffix tells expectedHint whether to add
        // it later.
        const auto add = [&](const char* name, const QByteArray& bytes, const char* ext, const QString& hint,
                             const char* suffix, std::uint64_t date = 0, bool sectorSuffix = true) {
            Sound s;
            s.name = QString::fromLatin1(name);
            s.bytes = bytes;
            s.extension = QString::fromLatin1(ext);
            s.hintStart = hint;
            s.sectorSuffix = sectorSuffix;
            s.date = date;
            s.suffix = QString::fromLatin1(suffix);
            out.push_back(s);
        };
        const QString noise50 = QStringLiteral("noise.wav");
        QByteArray log;
        // With -R the random generator of sox repeats, so the noise is the same on each run. The
        // length matters: 50 seconds at 160 kbit/s make about 1,000,000 bytes, well above the 512
        // KiB an MP3 must exceed below.
        EXPECT_EQ(testutil::run(QStringLiteral("sox"),
                                {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                 QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path(noise50),
                                 QStringLiteral("synth"), QStringLiteral("50"), QStringLiteral("pinknoise"),
                                 QStringLiteral("vol"), QStringLiteral("0.3")},
                                &log),
                  0)
            << log.constData();

        // CBR at 160 kbit/s, about 1 MB, with an ID3v1 title.
        const QByteArray cbr = lame({QStringLiteral("-b"), QStringLiteral("160"), QStringLiteral("--tt"),
                                     QStringLiteral("Title"), QStringLiteral("--id3v1-only")},
                                    noise50, QStringLiteral("cbr.mp3"));
        // The expected duration comes from the whole file size, tag included, and the division
        // drops the remainder. About 1,000,000 bytes x 8 / 160,000 gives 50 seconds, so the hint
        // starts with "Title-00-00-50".
        add("cbr mp3", cbr, "MP3",
            QStringLiteral("Title-") + media::DurationText(static_cast<std::int64_t>(cbr.size()) * 8 / 160000), "mp3");

        // VBR with a Xing frame: the stream length it gives, no duration.
        const QByteArray vbr = ffmpeg({QStringLiteral("-i"), path(noise50), QStringLiteral("-c:a"),
                                       QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2"),
                                       QStringLiteral("-metadata"), QStringLiteral("title=Vbr")},
                                      QStringLiteral("vbr.mp3"));
        // Checks the premise of this case: without a Xing frame the file would be walked like the
        // constant rate one and the expectations below would not apply.
        EXPECT_GT(vbr.indexOf("Xing"), 0);
        // No hint is expected although a title was set: ffmpeg puts it in an ID3v2 tag at the
        // front by default and writes no ID3v1 tag. The hand-made Xing case further down does have
        // an ID3v1 tag, and there the title is expected.
        add("vbr mp3 with Xing", vbr, "MP3", QString(), "mp3", 0, false);

        // MPEG-2 Layer III at 22,050 Hz with ID3v2 and APE tags.
        const QString lsfWav = QStringLiteral("lsf.wav");
        // "repeat 1" plays the noise twice. One pass of 50 seconds at 64 kbit/s would be about
        // 400,000 bytes and fall under the 512 KiB limit; 100 seconds give about 800,000.
        EXPECT_EQ(testutil::run(QStringLiteral("sox"),
                                {path(noise50), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                                 QStringLiteral("1"), path(lsfWav), QStringLiteral("repeat"), QStringLiteral("1")},
                                &log),
                  0)
            << log.constData();
        QByteArray lsf = lame({QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("--tt"), QStringLiteral("Lsf"),
                               QStringLiteral("--id3v2-only")},
                              lsfWav, QStringLiteral("lsf.mp3"));
        // FF F3 begins a frame header of MPEG-2 Layer III without a checksum, so this shows that
        // lame really chose the lower-rate format.
        EXPECT_GE(lsf.indexOf("\xFF\xF3"), 0);
        // Has to come before the size is used below, since the expected duration counts the APE
        // tag's bytes. The file now has two titles, "Lsf" in front and this one at the end, and
        // the one at the end is expected in the hint.
        lsf += BuildApeTag("Lsf Ape Title");
        add("mpeg-2 mp3 with ID3v2 and APE", lsf, "MP3",
            QStringLiteral("Lsf Ape Title-") + media::DurationText(static_cast<std::int64_t>(lsf.size()) * 8 / 64000),
            "mp3");

        // MPEG-1 Layer II frames ending in an APE tag.
        QByteArray mp2 = ffmpeg({QStringLiteral("-i"), path(noise50), QStringLiteral("-t"), QStringLiteral("5"),
                                 QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-b:a"), QStringLiteral("192k"),
                                 QStringLiteral("-f"), QStringLiteral("mp2")},
                                QStringLiteral("layer2.mp2"));
        // FF FD is an MPEG-1 Layer II header without a checksum. Finding it at offset 0 also shows
        // that ffmpeg put no tag in front of the frames.
        EXPECT_TRUE(mp2.startsWith("\xFF\xFD"));
        mp2 += BuildApeTag("Mp2 Title");
        // Five seconds at 192 kbit/s are only about 120,000 bytes, yet the file must be carved:
        // the 512 KiB floor doesn't hold for frames that end in a tag. The hint has the title but
        // no duration.
        add("mpeg layer II with an APE tag", mp2, "MP3", QStringLiteral("Mp2 Title"), "mp2");

        // Under 512 KiB: rejected.
        const QString shortWav = QStringLiteral("short.wav");
        EXPECT_EQ(testutil::run(QStringLiteral("sox"), {path(noise50), path(shortWav), QStringLiteral("trim"),
                                                        QStringLiteral("0"), QStringLiteral("20")},
                                &log),
                  0);
        const QByteArray shortMp3 = lame({QStringLiteral("-b"), QStringLiteral("160")}, shortWav, QStringLiteral("short.mp3"));
        // 20 seconds at 160 kbit/s come to about 400,000 bytes, under the 524,288 that this case
        // must not exceed.
        EXPECT_LE(shortMp3.size(), 512 * 1024);
        add("mp3 under 512 KiB", shortMp3, "", QString(), "mp3");

        // ADTS AAC: ffmpeg writes MPEG-4 identifiers; the MPEG-2 bit that
        // the carver's header words carry is set in every header.
        QByteArray mono = ffmpeg({QStringLiteral("-i"), path(noise50), QStringLiteral("-ac"), QStringLiteral("1"),
                                  QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                                  QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("48k"), QStringLiteral("-f"),
                                  QStringLiteral("adts")},
                                 QStringLiteral("mono.aac"));
        EXPECT_TRUE(SetAdtsMpeg2Id(mono));
        add("adts mono 22050", mono, "AAC", QString(), "aac");
        QByteArray stereo = ffmpeg({QStringLiteral("-i"), path(noise50), QStringLiteral("-ac"), QStringLiteral("2"),
                                    QStringLiteral("-ar"), QStringLiteral("22050"), QStringLiteral("-c:a"),
                                    QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")},
                                   QStringLiteral("stereo.aac"));
        EXPECT_TRUE(SetAdtsMpeg2Id(stereo));
        // Two channels are expected to be refused even with the MPEG-2 bit set. The hand-made
        // stereo case below changes nothing but the channel bits of accepted frames and expects
        // the same.
        add("adts stereo", stereo, "", QString(), "aac");

        // WAVE: plain, with an INFO title, and float data with "fact".
        const auto synth = [&](const QStringList& format, const QString& out, const char* seconds) {
            // The format options stand between -n, which means no input file, and the output name,
            // so sox applies them to the file it writes.
            EXPECT_EQ(testutil::run(QStringLiteral("sox"),
                                    QStringList{QStringLiteral("-n")} + format +
                                        QStringList{path(out), QStringLiteral("synth"), QString::fromLatin1(seconds),
                                                    QStringLiteral("sine"), QStringLiteral("440")},
                                    &log),
                      0)
                << log.constData();
            return testutil::readFile(path(out));
        };
        const QStringList pcm = {QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
                                 QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed")};
        // 8,000 samples of two bytes make 16,000 bytes a second, so the 480,000 bytes of sound
        // come to 30 seconds.
        add("wav", synth(pcm, QStringLiteral("plain.wav"), "30"), "WAV", QStringLiteral("00-00-30"), "wav");
        const QByteArray info = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("sine=d=60:sample_rate=8000"), QStringLiteral("-metadata"),
                                        QStringLiteral("title=Song"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
                                       QStringLiteral("info.wav"));
        // In WAVE hints the duration follows the title with no dash between them, unlike the MP3
        // hints above.
        add("wav with an INFO title", info, "WAV", QStringLiteral("Song00-01-00"), "wav");
        add("wav with fact", synth({QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
                                    QStringLiteral("-e"), QStringLiteral("floating-point")},
                                   QStringLiteral("float.wav"), "3"),
            "", QString(), "wav");
        add("aiff", synth(pcm, QStringLiteral("a.aiff"), "4"), "AIFF", QString(), "aiff");
        add("au", synth(pcm, QStringLiteral("a.au"), "4"), "AU", QString(), "au");

        // Ogg Vorbis with a title; ffmpeg's vendor string is replaced by one
        // of the same length in the encoder's dated form.
        QByteArray ogg = ffmpeg({QStringLiteral("-i"), path(noise50), QStringLiteral("-t"), QStringLiteral("10"),
                                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                 QStringLiteral("libvorbis"), QStringLiteral("-metadata"), QStringLiteral("title=Ogg Song")},
                                QStringLiteral("v.ogg"));
        // With ffmpeg's own vendor string neither title nor date is expected, although the stream
        // has a title. The patched copy below must give both.
        add("ogg vorbis as written", ogg, "OGG", QString(), "ogg", 0, false);
        // A copy, because the patch works in place and both versions are needed. As the new vendor
        // string has the same length, the two files have equal sizes, which the NTFS test has to
        // allow for.
        QByteArray dated = ogg;
        EXPECT_TRUE(PatchVorbisVendor(dated, "Xiph 20121224"));
        add("ogg vorbis with a dated vendor", dated, "OGG", QStringLiteral("Ogg Song2012-12-24"), "ogg",
            fileTimeOf(2012, 12, 24));
        add("ogg theora", ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc=d=2:s=160x120:r=10"), QStringLiteral("-c:v"),
                                  QStringLiteral("libtheora")},
                                 QStringLiteral("t.ogv")),
            "OGM", QString(), "ogv", 0, false);

        // Both tracks are named, and the name of the later one is the one expected.
        add("midi", BuildMidi({"Piano", "Melody"}), "MIDI", QStringLiteral("Melody"), "mid");
        QByteArray payload;
        // 7 is odd, so the low byte runs through all 256 values before it repeats, for example 0,
        // 7, 14 and, at i = 37, 259 & 255 = 3. The payload thus has no long runs of one byte.
        for (int i = 0; i < 5000; ++i)
            payload += static_cast<char>((i * 7) & 0xFF);
        add("realaudio", BuildRealAudio(true, 100, payload), "RA", QString(), "ra");
        return out;
    }

    // Deletes the directory and the images in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// The hint a file gets at its sector.
QString expectedHint(const Sound& s)
{
    // An empty hint stays empty: the sector is added to a name but never stands alone.
    // "Title-00-00-50" at sector 2048 becomes "Title-00-00-50-2048".
    if (s.hintStart.isEmpty())
        return QString();
    return s.sectorSuffix ? s.hintStart + QLatin1Char('-') + QString::number(s.sector) : s.hintStart;
}

} // namespace

TEST_F(AudioFixture, RealFilesAreCarvedByteIdenticalWithNamesAndDates)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    // ffprobe and soxi are needed only here, where readable() is called on the carved bytes; the
    // other tests do without them.
    QDR_REQUIRE_TOOL("ffprobe");
    QDR_REQUIRE_TOOL("lame");
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("soxi");
    std::vector<Sound> sounds = makeSounds();
    // A constant seed makes the generator give the same sequence on each run, so a failure can be
    // repeated with the same tools.
    std::mt19937 rng(20261214);
    const QByteArray image = layOutInNoise(sounds, rng);
    const QString imagePath = path(QStringLiteral("disk.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const std::vector<Carved> found = scanImage(imagePath, shippedCatalogue());
    // Counts the wanted files that were found. The second loop takes one off for each result at a
    // placed sector, so the two passes must cancel out.
    std::size_t carved = 0;
    for (const Sound& s : sounds) {
        SCOPED_TRACE(qPrintable(s.name));
        // Files are matched by start sector alone. A file carved from a wrong start therefore
        // counts as missing here and as unexpected in the loop below.
        const auto it = std::find_if(found.begin(), found.end(), [&](const Carved& c) { return c.sector == s.sector; });
        if (s.extension.isEmpty()) {
            EXPECT_EQ(it, found.end());
            continue;
        }
        // Has to end the test rather than just note the failure, because the lines below read
        // through the iterator.
        ASSERT_NE(it, found.end());
        ++carved;
        EXPECT_EQ(it->size, static_cast<std::uint64_t>(s.bytes.size()));
        // Cut from the image with the reported sector and size, so the comparison covers what a
        // recovery of this result would yield.
        const QByteArray bytes = image.mid(static_cast<qsizetype>(s.sector * 512), static_cast<qsizetype>(it->size));
        EXPECT_EQ(bytes, s.bytes);
        EXPECT_EQ(it->extension, s.extension);
        EXPECT_EQ(it->hint, expectedHint(s));
        EXPECT_EQ(it->date, s.date);
        EXPECT_TRUE(readable(bytes, s.suffix));
    }
    // Nothing else is found: not in the noise, not inside a carved file,
    // except inside the VBR MP3: its Xing frame leaves the skip flag clear,
    // so the scan goes on inside it, where a run of frames of one bit rate
    // may be carved again.
    const Sound& vbr = *std::find_if(sounds.begin(), sounds.end(), [](const Sound& s) { return s.name.startsWith(QLatin1String("vbr")); });
    for (const Carved& c : found) {
        const bool placed = std::any_of(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.sector == c.sector; });
        // A result inside the VBR file must start after that file's own sector and end no later
        // than its last byte; one that runs into the noise behind it still fails.
        const bool insideVbr = c.extension == QLatin1String("MP3") && c.sector > vbr.sector &&
                               c.sector * 512 + c.size <= vbr.sector * 512 + static_cast<std::uint64_t>(vbr.bytes.size());
        EXPECT_TRUE(placed || insideVbr) << "unexpected " << qPrintable(c.extension) << " at sector " << c.sector << " of "
                                         << c.size << " bytes";
        carved -= placed ? 1 : 0;
    }
    // Not zero when a sector was reported twice or a file that should be refused was carved. The
    // counter is unsigned, so going below zero wraps to a huge value, which fails as well.
    EXPECT_EQ(carved, 0u);
}

// The same image scanned in 512-byte units and, as an optical source is, in
// 2048-byte units: every file is carved alike.
TEST_F(AudioFixture, FilesAreCarvedAlikeAtBothUnitSizes)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("lame");
    QDR_REQUIRE_TOOL("sox");
    std::vector<Sound> sounds = makeSounds();
    // Another seed than in the test above, so the files lie in other noise.
    std::mt19937 rng(7);
    const QByteArray image = layOutInNoise(sounds, rng);
    const QString imagePath = path(QStringLiteral("units.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));

    const auto scan = [&](std::uint32_t unit) {
        // The global flag has to agree with the unit passed to scanImage, and it is cleared right
        // after the scan so that the two runs don't affect each other.
        GlobalAppInstance().drives.OpticalImageSource = unit == 2048 ? 1 : 0;
        std::vector<Carved> found = scanImage(imagePath, shippedCatalogue(), unit);
        GlobalAppInstance().drives.OpticalImageSource = 0;
        return found;
    };
    const std::vector<Carved> small = scan(512);
    const std::vector<Carved> large = scan(2048);
    for (const Sound& s : sounds) {
        SCOPED_TRACE(qPrintable(s.name));
        const auto at = [&](const std::vector<Carved>& v) {
            return std::find_if(v.begin(), v.end(), [&](const Carved& c) { return c.sector == s.sector; });
        };
        const auto a = at(small);
        const auto b = at(large);
        // Compares presence with expectation, so a refused file that turns up in either scan fails
        // just as a missing one does.
        ASSERT_EQ(a != small.end(), !s.extension.isEmpty());
        ASSERT_EQ(b != large.end(), !s.extension.isEmpty());
        // Covers both iterators: the two checks above have tied them to the same condition, so if
        // one is at its end the other is too.
        if (a == small.end())
            continue;
        EXPECT_EQ(a->size, static_cast<std::uint64_t>(s.bytes.size()));
        // The large scan is compared with the small one, not with the expected values. Size is
        // also tied to the real file; hint and date are checked against their expected values in
        // the test before this.
        EXPECT_EQ(b->size, a->size);
        EXPECT_EQ(b->extension, a->extension);
        EXPECT_EQ(b->hint, a->hint);
        EXPECT_EQ(b->date, a->date);
    }
}

#ifdef QDR_SCANPROBE
// The files in the free clusters of a fresh NTFS volume are found by the
// NTFS deep scan through scanprobe and listed under "Raw Data" by type.
TEST_F(AudioFixture, NtfsDeepScanListsTheFilesUnderRawData)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("lame");
    QDR_REQUIRE_TOOL("sox");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("blkls");
    std::vector<Sound> sounds = makeSounds();
    const QString image = path(QStringLiteral("ntfs.img"));
    {
        // The block closes the file before mkntfs opens it. Resizing an empty file to 64 MiB makes
        // it read as zeros, so the free clusters hold nothing but the files written below.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64ll * 1024 * 1024));
    }
    QByteArray log;
    // The cluster size is set to 4096 because the offsets below are computed with that number. -F
    // is needed as the target is a plain file and not a block device.
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-Q"),
                                                        QStringLiteral("-c"), QStringLiteral("4096"), image},
                            &log),
              0)
        << log.constData();
    // Lists the blocks that the new volume leaves unallocated; longestFreeRun picks from this list
    // the stretch that can take the files.
    ASSERT_EQ(testutil::run(QStringLiteral("blkls"), {QStringLiteral("-A"), QStringLiteral("-l"), image}, &log), 0);
    const auto [bestStart, bestLength] = longestFreeRun(log);
    ASSERT_GT(bestLength, 0);
    // Leaves the first cluster of the run empty, as one cluster is left empty after each file, so
    // no file touches its neighbour.
    std::int64_t cluster = bestStart + 1;
    {
        // The block ends before scanprobe starts, which closes the file and flushes what is still
        // buffered.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (Sound& s : sounds) {
            // Rounds up to whole clusters: 4,096 bytes take one, 4,097 take two.
            const std::int64_t clusters = (s.bytes.size() + 4095) / 4096;
            // The file and the empty cluster after it must both fit. Writing past the run would
            // overwrite clusters the volume uses and spoil the file system under test.
            ASSERT_LE(cluster + clusters + 1, bestStart + bestLength) << "the free run is too short";
            ASSERT_TRUE(f.seek(cluster * 4096));
            ASSERT_EQ(f.write(s.bytes), s.bytes.size());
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
    for (const Sound& s : sounds) {
        SCOPED_TRACE(qPrintable(s.name));
        const QString size = QString::number(s.bytes.size());
        // Listed names aren't compared, so a file is recognised by its exact byte size. The
        // pattern takes any type folder under "Raw Data", so a refused file is noticed whatever
        // type it was listed as.
        const QStringList listed = lines.filter(QRegularExpression(
            QStringLiteral("^F\t0\t%1\tRaw Data/[^/]+/").arg(size)));
        if (s.extension.isEmpty()) {
            EXPECT_TRUE(listed.isEmpty()) << qPrintable(listed.join(QLatin1Char('\n')));
            continue;
        }
        // Files of one size (the Ogg file and its copy with another vendor
        // string) are listed once each.
        const auto sameSize = std::count_if(sounds.begin(), sounds.end(), [&](const Sound& o) {
            return !o.extension.isEmpty() && o.bytes.size() == s.bytes.size();
        });
        ASSERT_EQ(listed.size(), sameSize) << qPrintable(log);
        // There is a first entry to look at because the count above includes the file itself and
        // is therefore at least 1.
        EXPECT_TRUE(listed.front().contains(QStringLiteral("\tRaw Data/%1/").arg(s.extension))) << qPrintable(listed.front());
    }
}
#endif

TEST(MediaNaming, DurationsAndHints)
{
    struct Row {
        std::int64_t seconds;
        const char* text;
    };
    // 187 is 3 x 60 + 7 and 36,005 is ten hours and five seconds. The ends matter most: 0 gives an
    // empty text rather than "00:00:00", and 360,000 shows that the hours may grow to three
    // digits.
    for (const Row& r : {Row{0, ""}, Row{59, "00:00:59"}, Row{187, "00:03:07"}, Row{3600, "01:00:00"},
                         Row{36005, "10:00:05"}, Row{360000, "100:00:00"}}) {
        EXPECT_EQ(RawFileSys::FormatDuration(r.seconds), QString::fromLatin1(r.text)) << r.seconds;
        EXPECT_EQ(media::DurationText(r.seconds), QString::fromLatin1(r.text).replace(QLatin1Char(':'), QLatin1Char('-')));
    }
    QString hint;
    // With no duration and no name nothing may be added, neither the separator nor the sector, so
    // the hint stays empty.
    media::AppendDuration(hint, 0, u"-");
    media::AppendStartSector(hint, 77);
    EXPECT_EQ(hint, QString());
    hint = QStringLiteral("Song");
    // The separator goes in front of the duration and the sector adds its own dash: "Song",
    // "-00-03-07", "-77".
    media::AppendDuration(hint, 187, u"-");
    media::AppendStartSector(hint, 77);
    EXPECT_EQ(hint, QStringLiteral("Song-00-03-07-77"));
    CarveResult result;
    hint = QStringLiteral("Take: 1 ");
    // Colons become dashes in the name as well as in the date text, while the blank at the end of
    // the name is kept and parts the two. The date is also stored in result, and the start sector
    // 9 closes the hint.
    media::FinishHintWithDate(hint, "2012:05:06 10:11:12", result, 9);
    EXPECT_EQ(hint, QStringLiteral("Take- 1 2012-05-06 10-11-12-9"));
    EXPECT_EQ(result.date, fileTimeOf(2012, 5, 6, 10, 11, 12));
}

namespace {

// One hand-made file for runEdge, with the routine to call and the result it must give. Size,
// hint, skip flag and date are compared only when accepted is true.
struct Edge {
    const char* name;
    // Selects the routine through CallCarveRoutine, so the signature search takes no part in these
    // cases.
    std::uint8_t typeId;
    QByteArray bytes;
    bool accepted;
    std::uint64_t size;          // when accepted
    QString hint;                // "%s" stands for the start sector
    int skip = -1;               // expected skip flag, -1: not checked
    std::uint64_t date = 0;
    // Leaves out the zeros that otherwise follow the file, so that reads past its last byte meet
    // the end of the source.
    bool atImageEnd = false;     // the file is the end of the image
};

// Runs the routine of `typeId` on the file at sector 8 of an image with
// zeros before and after it.
void runEdge(const Edge& e, const QString& imagePath)
{
    SCOPED_TRACE(e.name);
    // 4,096 zeros are eight sectors of 512 bytes, which puts the file at sector 8, the number
    // given to the routine and expected in the hints.
    QByteArray image = QByteArray(4096, '\0') + e.bytes;
    // The zeros behind the file mean that the image's end doesn't give the file's end away; the
    // routine has to find it from the contents.
    if (!e.atImageEnd)
        image += QByteArray(65536, '\0');
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    // All cases write their image to the same path. This has to stand between writing the new
    // image and opening it, so that nothing kept from the case before is read.
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    RawFileSys carver;
    // The hint is a global that the routine fills. Without clearing it, the name of an earlier
    // case could pass for this one's.
    GlobalAppInstance().scan.NameHint.clear();
    CarveResult result;
    SkipCoveredClusters skip = 0;
    const bool ok = CallCarveRoutine(carver, e.typeId, &result, kDrive, 8, &skip, 1024);
    // A file counts as carved only if the routine returns true and the size isn't zero; success
    // with size 0 is the same as a refusal.
    EXPECT_EQ(ok && result.size != 0, e.accepted);
    if (!e.accepted)
        return;
    EXPECT_EQ(result.size, e.size);
    EXPECT_EQ(GlobalAppInstance().scan.NameHint, QString(e.hint).replace(QStringLiteral("%s"), QStringLiteral("8")));
    if (e.skip >= 0) {
        EXPECT_EQ(skip, e.skip);
    }
    // Checked for undated cases too, where the default 0 demands that the routine leave the date
    // at 0.
    EXPECT_EQ(result.date, e.date);
}

// Low byte first, as RIFF lengths and Vorbis comment lengths are stored: 18 becomes 12 00 00 00.
QByteArray le32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putLe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

// High byte first, as in the AIFF, AU, MIDI and Xing fields: 6 becomes 00 00 00 06.
QByteArray be32(std::uint32_t v)
{
    QByteArray out(4, '\0');
    bytes::putBe32(reinterpret_cast<std::uint8_t*>(out.data()), v);
    return out;
}

// Has the 30 bytes of a real Vorbis identification header, but all after the packet type and name
// is zero. The Theora one below is made the same way with 42 bytes.
QByteArray vorbisId() { return QByteArray("\x01vorbis", 7) + QByteArray(23, '\0'); }
QByteArray theoraId() { return QByteArray("\x80theora", 7) + QByteArray(35, '\0'); }
QByteArray vorbisComment(const QByteArray& vendor, const QList<QByteArray>& comments)
{
    // Follows the Vorbis comment layout: the vendor string with its length, the number of
    // comments, then each comment with its length. The last byte, 1, is the framing bit that ends
    // the packet.
    QByteArray out = QByteArray("\x03vorbis", 7) + le32(static_cast<std::uint32_t>(vendor.size())) + vendor +
                     le32(static_cast<std::uint32_t>(comments.size()));
    for (const QByteArray& c : comments)
        out += le32(static_cast<std::uint32_t>(c.size())) + c;
    return out + '\x01';
}

} // namespace

// Collects the cases first and runs them one by one at the end. A fatal check in runEdge leaves
// only that case, so the remaining ones still run.
TEST(AudioEdgeCases, EachRoutineAtItsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GlobalAppInstance().scan.StopRequested = 0;
    std::vector<Edge> edges;

    // MP3: 1300 frames of MPEG-1 Layer III, 128 kbit/s, 44.1 kHz (417 bytes).
    const QByteArray frames = BuildMpegFrames(0xFFFB9000u, 417, 1300);
    // 1300 x 417 = 542,100 bytes, only a little over the 524,288 that an MP3 must exceed.
    const std::uint64_t framesBytes = static_cast<std::uint64_t>(frames.size());
    // An ID3v2 size has seven bits in each byte, so 01 7F is 1 x 128 + 127 = 255 and, with the 10
    // header bytes, 265. Read as plain bytes it would be 383, and the walk would miss the first
    // frame.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x01\x7F", 10) + QByteArray(255, '\0');
    edges.push_back({"ID3v2 size bytes 00 00 01 7F give a 265-byte tag", 43, id3 + frames, true, 265 + framesBytes,
                     media::DurationText(static_cast<std::int64_t>((265 + framesBytes) * 8 / 128000)) + "-%s", 1});
    // The tag's 128 bytes count in both size and duration: 542,228 x 8 / 128,000 gives 33 whole
    // seconds and the hint "Name-00-00-33-8".
    edges.push_back({"frames and an ID3v1 title", 44, frames + BuildId3v1("Name"), true, framesBytes + 128,
                     "Name-" + media::DurationText(static_cast<std::int64_t>((framesBytes + 128) * 8 / 128000)) + "-%s", 1});
    // 1000 frames make 417,000 bytes, so the same layout as the accepted case above fails on its
    // size alone.
    const QByteArray few = BuildMpegFrames(0xFFFB9000u, 417, 1000);
    edges.push_back({"512 KiB or less is rejected", 44, few + BuildId3v1("Name"), false, 0, QString()});
    // A Xing frame: its stream length counts from the frame; tags after it.
    QByteArray xing = BuildMpegFrames(0xFFFB9000u, 417, 1);
    // In a stereo MPEG-1 Layer III frame the Xing mark comes after the 4 header bytes and 32 bytes
    // of side information, hence 36.
    xing.replace(36, 4, "Xing");
    // The stream length stands 12 bytes after the mark, behind the flags and the frame count, and
    // is stored high byte first.
    xing.replace(48, 4, be32(600000));
    QByteArray vbr = xing + BuildMpegFrames(0xFFFBA000u, 522, 1200);
    // The frames are cut at the length the Xing frame states, so the ID3v1 tag begins exactly at
    // its end. The expected size is 600,000 + 128.
    vbr = vbr.left(600000) + BuildId3v1("Vbr");
    edges.push_back({"a Xing frame gives the size and clears the skip flag", 44, vbr, true, 600128, "Vbr", 0});
    // The next song lies right behind: its ID3v2 tag in the gap after the
    // last frame, or (a song ending at a sector's end) its Info frame right
    // after the last frame, ends the walk at that frame's end.
    const QByteArray nextId3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x23", 10) + QByteArray(35, '\x07');
    // The 300 zeros, the tag and the frames of the next song must all stay out, so the size ends
    // with the last frame of the first run.
    edges.push_back({"an ID3v2 tag in the gap starts the next song", 44,
                     frames + QByteArray(300, '\0') + nextId3 + BuildMpegFrames(0xFFFB9000u, 417, 100), true,
                     framesBytes,
                     media::DurationText(static_cast<std::int64_t>(framesBytes * 8 / 128000)) + "-%s", 1});
    QByteArray info = BuildMpegFrames(0xFFFB9000u, 417, 1);
    // Constant rate files carry "Info" at the same offset where variable rate ones carry "Xing".
    info.replace(36, 4, "Info");
    const QByteArray sectorFrames = BuildMpegFrames(0xFFFB9000u, 417, 1536);
    // 1536 is a multiple of 512, so 1536 x 417 = 640,512 bytes fill exactly 1,251 sectors. The
    // next song thus begins on a sector without any gap, and its frames, which have the same
    // format, would otherwise be taken as a continuation.
    ASSERT_EQ(sectorFrames.size() % 512, 0);
    edges.push_back({"an Info frame after the frames starts the next song", 44,
                     sectorFrames + info + BuildMpegFrames(0xFFFB9000u, 417, 200), true, 417ull * 1536,
                     media::DurationText(417ll * 1536 * 8 / 128000) + "-%s", 1});
    // MPEG-2 Layer III, 64 kbit/s at 22,050 Hz: 208-byte frames.
    const QByteArray lsf = BuildMpegFrames(0xFFF38000u, 208, 2600);
    // 72 x 64,000 / 22,050 gives 208 bytes. With the factor 144 of MPEG-1 the step would be 417
    // and miss the next header.
    edges.push_back({"MPEG-2 frames are 72 x bit rate / sample rate", 172, lsf, true, 208ull * 2600,
                     media::DurationText(208ll * 2600 * 8 / 64000) + "-%s", 1});

    // MPEG audio of any layer ending in a tag (Layer II, 128 kbit/s, 44.1 kHz).
    edges.push_back({"two frames are rejected", 45, BuildMpegFrames(0xFFFD8000u, 417, 2), false, 0, QString()});
    // Three frames of 417 bytes are enough here, 1,251 bytes in all, while two are refused; this
    // routine has no 512 KiB floor.
    edges.push_back({"three frames are accepted", 45, BuildMpegFrames(0xFFFD8000u, 417, 3), true, 1251, QString(), 1});
    edges.push_back({"an APE tag's title", 45, BuildMpegFrames(0xFFFD8000u, 417, 3) + BuildApeTag("Ape"), true,
                     1251 + static_cast<std::uint64_t>(BuildApeTag("Ape").size()), "Ape-%s", 1});

    // AAC: header words to the last frame's end.
    QByteArray adts;
    // The frame length is spread over bytes 3 to 5 of the header. Here only 0C is in play, shifted
    // left by 3, which gives 96, the distance from one header to the next.
    for (int i = 0; i < 5; ++i)
        adts += QByteArray("\xFF\xF9\x5C\x40\x0C\x1F\xFC", 7) + QByteArray(96 - 7, '\x11');
    edges.push_back({"ADTS frames", 37, adts, true, 480, QString(), 1});
    // The second stream has the very same frames. Only the gap and the tag keep it apart, and the
    // size must stay at 5 x 96 = 480.
    edges.push_back({"ADTS frames, then an ID3v2 tag and the next stream", 37,
                     adts + QByteArray(20, '\0') + QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + adts, true,
                     480, QString(), 1});
    QByteArray adtsStereo = adts;
    // Byte 3 holds the low channel bits at its top: 40 means one channel, 80 means two. The length
    // bits at its bottom stay 0, so the frames still follow each other correctly.
    for (int i = 0; i < 5; ++i)
        adtsStereo[i * 96 + 3] = '\x80';
    edges.push_back({"stereo ADTS frames", 37, adtsStereo, false, 0, QString()});

    // WAVE: 60 seconds (60,000 bytes at 1,000 bytes a second) with INFO.
    const auto wave = [](const QByteArray& chunks, std::uint32_t byteRate, std::uint32_t riffEnd) {
        QByteArray fmt = le32(16) + QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(byteRate) +
                         QByteArray("\x01\x00\x08\x00", 4);
        // A RIFF length leaves out the 8 bytes of the mark and the length itself, hence riffEnd -
        // 8. The file is then filled up to riffEnd, whatever the chunks say about their own size.
        QByteArray out = "RIFF" + le32(riffEnd - 8) + "WAVEfmt " + fmt + chunks;
        return out + QByteArray(static_cast<qsizetype>(riffEnd) - out.size(), '\x80');
    };
    // 18 covers "INFO", the INAM mark, its length field and six bytes of text. The two zeros after
    // "Song" must not show up in the hint.
    const QByteArray infoList = "LIST" + le32(18) + "INFO" + "INAM" + le32(6) + QByteArray("Song\0\0", 6);
    // The duration comes from the whole file, 60,000 / 1,000 = 60 seconds. Taken from the data
    // chunk's 59,000 bytes it would be 00-00-59.
    edges.push_back({"WAVE INFO text and duration", 29, wave(infoList + "data" + le32(59000), 1000, 60000), true, 60000,
                     "Song00-01-00-%s"});
    // IART has the odd length 3 and is followed by a pad byte, so the walk has to round up to 4 to
    // land on IPRD. The product is expected in the hint and not the artist.
    const QByteArray artist = "LIST" + le32(40) + "INFO" + "IART" + le32(3) + QByteArray("Me\0\0", 4) + "IPRD" + le32(6) +
                              QByteArray("Album\0", 6);
    edges.push_back({"WAVE artist then product", 29, wave(artist, 1000, 60000), true, 60000, "Album00-01-00-%s"});
    edges.push_back({"WAVE with fact", 29, wave("fact" + le32(4) + le32(1) + "data" + le32(100), 1000, 60000), false, 0,
                     QString()});

    // AIFF.
    edges.push_back({"AIFF with FORM length 0", 30, "FORM" + be32(0) + "AIFF" + QByteArray(100, '\0'), true, 8, QString(), 1});
    // The 30 bytes are 29 characters of text and a closing zero. The words in front of the date
    // have to be skipped to read it.
    const QByteArray anno = "ANNO" + be32(30) + "Recorded: 2011-03-04 05:06:07" + '\0';
    const QByteArray copyright = "(c) " + be32(10) + "Acme Sound";
    edges.push_back({"AIFC with (c) and ANNO", 170, "FORM" + be32(200) + "AIFC" + copyright + anno + QByteArray(200, '\0'),
                     true, 208, "Acme Sound2011-03-04 05-06-07-%s", 1, fileTimeOf(2011, 3, 4, 5, 6, 7)});

    // AU.
    edges.push_back({"AU", 34, ".snd" + be32(32) + be32(1000) + QByteArray(1020, '\x01'), true, 1032, QString()});

    // MIDI.
    edges.push_back({"MIDI with an empty last track", 32, BuildMidi({"Lead"}, true), true,
                     static_cast<std::uint64_t>(BuildMidi({"Lead"}, true).size()), "Lead-%s", 1});
    // A proper header isn't enough: the chunk after it must be a track, and "XTrk" is not.
    edges.push_back({"MIDI without a track", 32, "MThd" + be32(6) + QByteArray(6, '\0') + "XTrk", false, 0, QString()});

    // RealAudio.
    edges.push_back({"RealAudio 4", 41, BuildRealAudio(true, 80, QByteArray(300, '\x05')), true, 80 + 300 + 8, QString()});
    // This older layout gives its size as the 300 payload bytes plus 8, with no header size
    // involved.
    edges.push_back({"RealAudio with RaTC at 8", 41, BuildRealAudio(false, 0, QByteArray(300, '\x05')), true, 308,
                     QString()});
    edges.push_back({"RealAudio without RaTC", 41, QByteArray("\x2E\x72\x61\xFD", 4) + QByteArray(300, '\0'), false, 0,
                     QString()});

    // Ogg.
    const QByteArray vorbisFirst = BuildOggPage(1, 0, 2, vorbisId());
    // The vendor string ends in eight digits that are read as 2002-07-17. The title is the second
    // comment, so the search has to step over the artist.
    const QByteArray comment = BuildOggPage(1, 1, 0, vorbisComment("Xiph.Org libVorbis I 20020717", {"ARTIST=Someone", "TITLE=Edge"}));
    const QByteArray audioPage = BuildOggPage(1, 2, 0, QByteArray(3000, '\x22'));
    const QByteArray ogg = vorbisFirst + comment + audioPage;
    edges.push_back({"Ogg vendor date and title", 35, ogg, true, static_cast<std::uint64_t>(ogg.size()),
                     "Edge2002-07-17-%s", 1, fileTimeOf(2002, 7, 17)});
    // The digits are there but text follows them, so no date may be read. The title is kept, found
    // here under a lower-case key, and the hint has neither date nor sector.
    const QByteArray modern = vorbisFirst +
                              BuildOggPage(1, 1, 0, vorbisComment("Xiph.Org libVorbis I 20200704 (Reducing Environment)",
                                                                  {"title=Now"})) +
                              audioPage;
    edges.push_back({"Ogg vendor without a trailing date", 35, modern, true, static_cast<std::uint64_t>(modern.size()),
                     "Now", 1});
    // Holds both kinds of stream with Vorbis first. Neither routine may take it, while the same
    // pages with the Theora page in front are accepted as video below.
    const QByteArray mixed = vorbisFirst + BuildOggPage(2, 0, 2, theoraId()) + comment + audioPage;
    edges.push_back({"Vorbis with a Theora page: not audio", 35, mixed, false, 0, QString()});
    edges.push_back({"Vorbis with a Theora page: not video either", 65, mixed, false, 0, QString()});
    const QByteArray video = BuildOggPage(2, 0, 2, theoraId()) + vorbisFirst + comment + audioPage;
    edges.push_back({"Theora first is video", 65, video, true, static_cast<std::uint64_t>(video.size()), "Edge2002-07-17-%s",
                     -1, fileTimeOf(2002, 7, 17)});
    // The last page's segment table runs past the end of the source: only
    // the table bytes that can be read count.
    // A filler page puts the next page's segment table across offset 512,
    // where the source ends.
    const QByteArray filler = BuildOggPage(1, 1, 0, QByteArray(378, '\x44'));
    const qsizetype lastPage = vorbisFirst.size() + filler.size();
    // 27 header bytes, 1 table byte and 30 of data make 58; the filler adds 27 + 2 + 378 = 407. If
    // a builder change moved this offset, the table would no longer straddle offset 512.
    ASSERT_EQ(lastPage, 465);
    // A body of 255 x 40 bytes needs 41 table entries, forty of 255 and a closing 0, since a value
    // below 255 ends a packet.
    const QByteArray cut = (vorbisFirst + filler + BuildOggPage(1, 2, 0, QByteArray(255 * 40, '\x33'))).left(512);
    // The table starts at 465 + 27 = 492, so 20 of its 41 entries lie before the cut.
    const std::uint64_t tableInside = 512 - (465 + 27);
    // The header and the full table length count, but only 20 x 255 = 5,100 bytes of body, which
    // gives 465 + 27 + 41 + 5,100 = 5,633. The size goes beyond the source because the page states
    // it, not the bytes present.
    Edge cutEdge{"a segment table past the window end", 35, cut, true,
                 static_cast<std::uint64_t>(lastPage) + 27 + 41 + tableInside * 255, QString(), 1};
    cutEdge.atImageEnd = true;
    edges.push_back(cutEdge);

    for (const Edge& e : edges)
        runEdge(e, dir.filePath(QStringLiteral("edge.img")));
}

TEST(AudioEdgeCases, MpegHeaderWordTests)
{
    RawFileSys carver;
    struct Row {
        // A header word with the expected results of both methods; kbps 0 means that the bit rate
        // isn't checked.
        std::uint32_t word;
        bool sync;
        int kbps;
    };
    // The first six are valid words of different versions and layers: the same rate index 9 means
    // 128, 160 or 288 kbit/s in Layers III, II and I. The others each break one field: version,
    // layer, rate index 0 or 15, sample rate, emphasis, sync bits. Three of them still yield 128,
    // so the rate lookup doesn't depend on the sync test.
    for (const Row& r : {Row{0xFFFB9000u, true, 128}, Row{0xFFFD9000u, true, 160}, Row{0xFFFF9000u, true, 288},
                         Row{0xFFF38000u, true, 64}, Row{0xFFE38000u, true, 64}, Row{0xFFF78000u, true, 128},
                         Row{0xFFEB9000u, false, 0}, Row{0xFFF99000u, false, 0}, Row{0xFFFB0000u, false, 0},
                         Row{0xFFFBF000u, false, 0}, Row{0xFFFB9C00u, false, 128}, Row{0xFFFB9002u, false, 128},
                         Row{0x7FFB9000u, false, 128}}) {
        // Both methods read the word from this member, so it has to be set before either is
        // called.
        carver.mpegHeaderWord = r.word;
        EXPECT_EQ(carver.IsMpegAudioSync(), r.sync) << std::hex << r.word;
        if (r.kbps) {
            EXPECT_EQ(carver.MpegAudioBitRate(), r.kbps) << std::hex << r.word;
        }
    }
    // The frame test compares the formats of two neighbouring frames. Equal formats pass, and a
    // difference in the last byte alone is enough to fail.
    std::memcpy(carver.currentFrameFormat, "\x03\x01\x00\x00", 4);
    std::memcpy(carver.previousFrameFormat, "\x03\x01\x00\x00", 4);
    EXPECT_TRUE(carver.IsValidMp3Frame());
    carver.previousFrameFormat[3] = 1;
    EXPECT_FALSE(carver.IsValidMp3Frame());
}

// The large window of the media routines: bytes across its chunks, the end
// of the source, and reads only of what is asked for.
TEST(LazyWindow, ReadsWhatTheWalkTouches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray image(200 * 1024, '\0');
    // 512 x 31 is a multiple of 256, so without the i / 512 part all sectors would be alike. With
    // it each sector is shifted by one, and a read from the neighbouring sector shows.
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 31 + i / 512) & 0xFF);
    const QString imagePath = dir.filePath(QStringLiteral("lazy.img"));
    ASSERT_TRUE(testutil::writeFile(imagePath, image));
    platform::blockDevices().invalidate();
    ImageDisk disk(imagePath);
    media::LazyWindow win(kDrive, 2);   // the file starts at byte 1024
    ASSERT_TRUE(win.load(0, limits::kMaxCarveWalkBytes));
    // The window was asked for the largest walk, yet only one chunk may have been read from the
    // disk.
    EXPECT_EQ(win.bytesRead(), media::LazyWindow::kChunkBytes);
    // Expected values come straight from the image, with the 1,024 bytes in front of the file
    // added.
    const auto byteAt = [&](std::uint64_t fileOffset) { return static_cast<std::uint8_t>(image[static_cast<qsizetype>(1024 + fileOffset)]); };
    // A span across the first chunk's end is read whole.
    const std::uint64_t across = media::LazyWindow::kChunkBytes - 2;
    // Two bytes lie in the first chunk and two in the next, but the caller gets one pointer to all
    // four, so they must be joined in memory.
    const std::uint8_t* p = win.span(across, 4);
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p[k], byteAt(across + static_cast<std::uint64_t>(k)));
    // The source ends 199 KiB into the file.
    const std::uint64_t end = 199 * 1024;
    // The image has 200 KiB and the file starts 1 KiB into it. The last four bytes are available;
    // four bytes from one position later are not, as one would lie past the end.
    EXPECT_TRUE(win.has(end - 4, 4));
    EXPECT_FALSE(win.has(end - 3, 4));
    // Past the end a byte reads as 0, so a caller that must tell a real zero from the end has to
    // ask has() first.
    EXPECT_EQ(win.at(end), 0);
    EXPECT_EQ(win.at(end - 1), byteAt(end - 1));
    // A window placed at an offset indexes from that offset's sector.
    ASSERT_TRUE(win.load(5000, 1024));
    // 5,000 is rounded down to its sector, 9 x 512 = 4,608. From here on offsets count from that
    // base and not from the start of the file.
    EXPECT_EQ(win.base(), 4608u);
    EXPECT_EQ(win.at(5000 - 4608), byteAt(5000));
    // 1,020 + 8 is 1,028. The source has more bytes there, so it is the window's own limit that
    // refuses.
    EXPECT_FALSE(win.has(1020, 8));   // past the window's 1024 bytes
    EXPECT_EQ(win.be32(0), bytes::be32(reinterpret_cast<const std::uint8_t*>(image.constData()) + 1024 + 4608));
}
