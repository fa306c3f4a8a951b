// Songs lying back to back in the clusters of a FAT32 volume (mkfs.fat, one
// sector per cluster, as on a camera or phone card): ffmpeg's MP3 files,
// constant and variable bit rate, with and without ID3v2 and ID3v1 tags,
// ADTS AAC streams and MPEG program streams (plain and DVD), copied in one
// after another by mcopy, deleted, the FATs and the root folder zeroed so
// that only carving finds them. The deep scan through scanprobe carves each
// one byte-identical as its own file: a walk that passes over the slack of
// a file's last cluster, or straight on into the next file's first packet,
// ends where the next file begins.
#include "audio_builder.h"
#include "extracted_files.h"
#include "fat32_card.h"

#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Song {
    const char* name;        // 8.3 name on the volume
    QStringList encoder;     // ffmpeg's options after the input
    const char* extension;   // the folder the carved file is listed in
    bool video = false;      // a test picture and a tone instead of noise
};

struct Case {
    const char* name;
    std::vector<Song> songs;
};

class BackToBack : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A song of `seconds` seconds of stereo noise (its own seed, so that no
    // two songs are alike), or a clip of ffmpeg's test picture with a tone
    // of its own, encoded by ffmpeg with `encoder`.
    QByteArray encode(const Song& song, int seed, int seconds)
    {
        const QString out = path(QString::fromLatin1(song.name));
        QByteArray log;
        const QStringList input =
            song.video ? QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("testsrc=d=%1:s=160x120:r=25").arg(seconds / 10),
                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=d=%1:f=%2").arg(seconds / 10).arg(200 + 50 * seed)}
                       : QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("anoisesrc=d=%1:c=pink:r=44100:a=0.3:s=%2").arg(seconds).arg(seed)};
        const QStringList args = QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                             QStringLiteral("error"), QStringLiteral("-y")} +
                                 input + song.encoder + QStringList{out};
        EXPECT_EQ(testutil::run(QStringLiteral("ffmpeg"), args, &log), 0) << log.constData();
        QByteArray bytes = testutil::readFile(out);
        // The carved ADTS header words are those of MPEG-2 AAC; ffmpeg
        // writes MPEG-4 ones.
        if (QByteArray(song.extension) == "AAC") {
            EXPECT_TRUE(audiotest::SetAdtsMpeg2Id(bytes));
            EXPECT_TRUE(testutil::writeFile(out, bytes));
        }
        return bytes;
    }
};

} // namespace

TEST_F(BackToBack, EverySongIsCarvedByteIdenticalAsItsOwnFile)
{
    QDR_REQUIRE_TOOL("ffmpeg");
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdel");
    const QStringList cbr128 = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                QStringLiteral("128k")};
    const QStringList cbr160 = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                QStringLiteral("160k")};
    const QStringList vbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
                             QStringLiteral("1")};
    const QStringList noId3v2 = {QStringLiteral("-id3v2_version"), QStringLiteral("0")};
    const QStringList id3v1 = {QStringLiteral("-write_id3v1"), QStringLiteral("1"), QStringLiteral("-metadata"),
                               QStringLiteral("title=Song")};
    const QStringList adts = {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("22050"),
                              QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                              QStringLiteral("48k"), QStringLiteral("-f"), QStringLiteral("adts")};
    const QStringList mpeg = {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-c:a"),
                              QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("mpeg")};
    const QStringList vob = {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"),
                             QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("vob")};
    const std::vector<Case> cases = {
        // The next song's ID3v2 tag and first frames lie within the gap
        // the walk passes over after a song's last frame.
        {"constant bit rate with ID3v2 tags",
         {{"S1.MP3", cbr128, "MP3"}, {"S2.MP3", cbr128, "MP3"}, {"S3.MP3", cbr128, "MP3"}, {"S4.MP3", cbr128, "MP3"}}},
        // No tag at all: the next song's first frame at a sector start.
        {"constant bit rate without tags",
         {{"S1.MP3", cbr128 + noId3v2, "MP3"}, {"S2.MP3", cbr128 + noId3v2, "MP3"}, {"S3.MP3", cbr128 + noId3v2, "MP3"}}},
        {"constant and variable bit rate, with and without ID3v2 and ID3v1",
         {{"S1.MP3", vbr, "MP3"},
          {"S2.MP3", cbr128 + id3v1, "MP3"},
          {"S3.MP3", cbr160 + noId3v2, "MP3"},
          {"S4.MP3", vbr + noId3v2 + id3v1, "MP3"},
          {"S5.MP3", cbr160, "MP3"},
          {"S6.MP3", vbr + noId3v2, "MP3"},
          {"S7.MP3", cbr128 + noId3v2 + id3v1, "MP3"},
          {"S8.MP3", cbr128, "MP3"}}},
        // ADTS streams: the header search passes over the slack too.
        {"ADTS AAC", {{"A1.AAC", adts, "AAC"}, {"A2.AAC", adts, "AAC"}, {"A3.AAC", adts, "AAC"}}},
        // ffmpeg's program streams fill whole sectors: each next one's first
        // pack follows the last one's packets directly.
        {"MPEG program streams",
         {{"M1.MPG", mpeg, "MPEG", true}, {"M2.MPG", mpeg, "MPEG", true}, {"M3.MPG", mpeg, "MPEG", true}}},
        {"DVD video objects", {{"V1.VOB", vob, "VOB", true}, {"V2.VOB", vob, "VOB", true}, {"V3.VOB", vob, "VOB", true}}},
    };

    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SHA-1 of each song, in hexadecimal.
        std::vector<std::string> wanted;
        for (const Song& s : c.songs) {
            const QByteArray bytes = encode(s, seed++, 50);
            // The carver takes no MP3 of 512 KiB or less.
            if (QByteArray(s.extension) == "MP3") {
                ASSERT_GT(bytes.size(), 512 * 1024) << s.name;
            }
            wanted.push_back(carvetest::sha1Hex(bytes));
        }
        const QString image = path(QStringLiteral("fat32.img"));
        QStringList files;
        for (const Song& s : c.songs)
            files << path(QString::fromLatin1(s.name));
        const QString failed = carvetest::MakeBackToBackFat32(image, files);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

        const QString extract = path(QStringLiteral("out%1").arg(seed));
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE),
                                {QStringLiteral("--deep"), QStringLiteral("--signatures"),
                                 QStringLiteral(QDR_SIGNATURE_FILE), QStringLiteral("--extract"), extract, image},
                                &out),
                  0)
            << out.constData();
        // Every file carved in the songs' folder is one of the songs.
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(carvetest::extractedHashes(out, extract, QLatin1String(c.songs.front().extension)), wanted)
            << out.constData();
    }
}
