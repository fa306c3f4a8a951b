// Audio and video files for the media preview tests, made once per run by
// ffmpeg from its testsrc and sine sources, and the GStreamer plug-ins that
// play them.
#pragma once

#include "results/tests/results_window_fixture.h"

#include "platform/settings_store.h"
#include "results/player_window.h"
#include "widgets/notices.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoWidget>

#include <QTemporaryDir>

#include <glob.h>
#include <map>
#include <vector>

namespace media_fixture {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kVideoCap = 15 * kMiB;

// The media files of the tests, made once per run by ffmpeg.
struct MediaSpec {
    const char* name;
    QStringList args;
};

inline QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

// x264 at a constant 8 Mbit/s, so that the size follows the duration.
inline QStringList cbrH264()
{
    return QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                       QStringLiteral("-x264-params"), QStringLiteral("nal-hrd=cbr"), QStringLiteral("-b:v"), QStringLiteral("8M"),
                       QStringLiteral("-minrate"), QStringLiteral("8M"), QStringLiteral("-maxrate"), QStringLiteral("8M"),
                       QStringLiteral("-bufsize"), QStringLiteral("2M"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac")};
}

inline const std::vector<MediaSpec>& mediaSpecs()
{
    static const std::vector<MediaSpec> specs = {
        // About 12 MiB with its index first: copied whole.
        {"clip.mp4", lavfi(QStringLiteral("testsrc=d=12:s=320x240:r=25")) + lavfi(QStringLiteral("sine=d=12")) + cbrH264() +
                         QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart")}},
        // About 23 MiB with its index at the end: the 15 MiB copy cannot play.
        {"late.mp4", lavfi(QStringLiteral("testsrc=d=24:s=320x240:r=25")) + lavfi(QStringLiteral("sine=d=24")) + cbrH264()},
        // About 40 MiB (noise keeps MPEG-4 from compressing it): cut at 15 MiB.
        {"long.avi", lavfi(QStringLiteral("testsrc=d=22:s=320x240:r=25")) + lavfi(QStringLiteral("sine=d=22")) +
                         QStringList{QStringLiteral("-vf"), QStringLiteral("noise=alls=40:allf=t"), QStringLiteral("-c:v"),
                                     QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3"), QStringLiteral("-c:a"),
                                     QStringLiteral("pcm_s16le")}},
        {"tone.wav", lavfi(QStringLiteral("sine=d=3"))},
        {"tone.mp3", lavfi(QStringLiteral("sine=d=3")) + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
        {"tone.wma", lavfi(QStringLiteral("sine=d=3")) + QStringList{QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
        {"clip.wmv", lavfi(QStringLiteral("testsrc=d=3:s=320x240:r=25")) + lavfi(QStringLiteral("sine=d=3")) +
                         QStringList{QStringLiteral("-c:v"), QStringLiteral("wmv2"), QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
    };
    return specs;
}

inline QTemporaryDir& mediaDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The bytes of a media file of mediaSpecs(), made on first use.
inline QByteArray media(const char* name)
{
    static std::map<QString, QByteArray> made;
    const QString key = QLatin1String(name);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    for (const MediaSpec& spec : mediaSpecs()) {
        if (key != QLatin1String(spec.name))
            continue;
        const QString out = mediaDir().filePath(key);
        QByteArray log;
        const int rc = testutil::run(QStringLiteral("ffmpeg"),
                                     QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")} +
                                         spec.args + QStringList{out},
                                     &log);
        EXPECT_EQ(rc, 0) << log.constData();
        return made[key] = testutil::readFile(out);
    }
    ADD_FAILURE() << "no media file " << name;
    return {};
}

// True when a GStreamer plug-in of that file name is installed.
inline bool haveGstPlugin(const char* file)
{
    glob_t g{};
    const QByteArray pattern = QByteArray("/usr/lib/*/gstreamer-1.0/") + file;
    const bool found = ::glob(pattern.constData(), 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    ::globfree(&g);
    return found;
}

} // namespace media_fixture

#define QDR_REQUIRE_GST_PLUGIN(file)                                                           \
    do {                                                                                       \
        if (!media_fixture::haveGstPlugin(file)) {                                                            \
            if (testutil::toolMissingIsFailure())                                              \
                FAIL() << "GStreamer plug-in not installed: " << (file);                       \
            else                                                                               \
                GTEST_SKIP() << "GStreamer plug-in not installed: " << (file);                 \
        }                                                                                      \
    } while (0)

// The tools and plug-ins every media test needs: ffmpeg, and GStreamer's
// libav, MP4, AVI and ASF plug-ins.
#define QDR_REQUIRE_MEDIA_TOOLS()                                                              \
    do {                                                                                       \
        QDR_REQUIRE_TOOL("ffmpeg");                                                            \
        QDR_REQUIRE_GST_PLUGIN("libgstlibav.so");                                              \
        QDR_REQUIRE_GST_PLUGIN("libgstisomp4.so");                                             \
        QDR_REQUIRE_GST_PLUGIN("libgstavi.so");                                                \
        QDR_REQUIRE_GST_PLUGIN("libgstasf.so");                                                \
    } while (0)

// A results window whose media previews are watched: every status and
// state the player reports, and the partial-preview notices it shows.
class MediaWindowTest : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
        GlobalAppInstance().ui.ShowPartialPreviewNotice = 1;
    }
    void TearDown() override
    {
        GlobalAppInstance().ui.ShowPartialPreviewNotice = 1;
        GlobalAppInstance().ui.DpiScale = 1.0f;
        ResultsWindowTest::TearDown();
    }

    ScanResults* scan(const QString& image)
    {
        EXPECT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        EXPECT_TRUE(waitForListFill(w));
        // Notices are recorded; the box is ticked when tickNotice says so.
        w->selectedPreview().runPartialPreviewNotice = [this](QMessageDialog* d) {
            ++noticesShown;
            EXPECT_TRUE(d->isModal());
            noticeTexts << d->MainLabel->text();
            if (tickNotice)
                d->MessageCheck->setChecked(true);
            d->accept();
        };
        // What the player reports, from the first file it is handed.
        QObject::connect(&w->selectedPreview(), &results::SelectedPreview::movieChosen, w, [this, w](const QString&, bool) {
            if (watched == w->previewPane().player())
                return;
            watched = w->previewPane().player();
            QMediaPlayer* p = w->previewPane().player()->player();
            // Silent wherever a sound device exists.
            w->previewPane().player()->audioOutput()->setMuted(true);
            QObject::connect(p, &QMediaPlayer::mediaStatusChanged, w,
                             [this](QMediaPlayer::MediaStatus s) { statuses.push_back(s); });
            QObject::connect(p, &QMediaPlayer::playbackStateChanged, w,
                             [this](QMediaPlayer::PlaybackState s) { states.push_back(s); });
        });
        return w;
    }

    void select(ScanResults* w, const QString& name)
    {
        statuses.clear();
        states.clear();
        w->panes().fileList()->setCurrentItem(listedRow(w, name), 0, QItemSelectionModel::ClearAndSelect);
        // The copy is made on the preview worker; the player gets it after.
        EXPECT_TRUE(testutil::spinUntil([w] { return !w->selectedPreview().extraction().documents().busy(); }, 60000));
    }

    bool sawStatus(QMediaPlayer::MediaStatus s) const { return std::count(statuses.begin(), statuses.end(), s) > 0; }

    // Waits until the player reached LoadedMedia and, when `playing`, PlayingState.
    void expectPlays(ScanResults* w, bool playing = true)
    {
        ASSERT_TRUE(w->previewPane().player());
        EXPECT_TRUE(testutil::spinUntil([&] { return sawStatus(QMediaPlayer::LoadedMedia) || w->previewPane().player()->unplayable(); },
                                        20000));
        EXPECT_TRUE(sawStatus(QMediaPlayer::LoadedMedia));
        if (playing) {
            // A short file may have ended again by the time this looks.
            EXPECT_TRUE(testutil::spinUntil(
                [&] { return std::count(states.begin(), states.end(), QMediaPlayer::PlayingState) > 0; }, 20000));
        }
        EXPECT_FALSE(w->previewPane().player()->unplayable());
        EXPECT_TRUE(w->previewPane().player()->messageLabel()->isHidden());
        EXPECT_FALSE(w->previewPane().mediaArea()->isHidden());
        EXPECT_TRUE(w->previewPane().label()->isHidden());
        EXPECT_FALSE(w->previewPane().player()->isHidden());
    }

    // The copy the last preview made.
    static QString lastCopy(ScanResults* w)
    {
        const QStringList& paths = w->selectedPreview().tempFiles().paths();
        return paths.isEmpty() ? QString() : paths.last();
    }

    std::vector<QMediaPlayer::MediaStatus> statuses;
    std::vector<QMediaPlayer::PlaybackState> states;
    QPointer<PlayerWindow> watched;
    int noticesShown = 0;
    bool tickNotice = false;
    QStringList noticeTexts;
};
