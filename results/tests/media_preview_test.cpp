// The media preview of the results window, offscreen, on scans of FAT and
// NTFS images holding audio and video files that ffmpeg makes from its
// testsrc and sine sources: the copy up to the byte cap, the player reaching
// LoadedMedia and PlayingState (GStreamer's automatic audio sink ends on its
// fake sink where no sound server is reachable), the file that cannot be
// played, the partial-preview notice, and the player letting go of its file.
#include "results/tests/results_window_fixture.h"

#include "platform/process_launcher.h"
#include "platform/settings_store.h"
#include "results/player_window.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"
#include "widgets/slide_switch.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QVideoWidget>

#include <glob.h>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kVideoCap = 15 * kMiB;

// The media files of the tests, made once per run by ffmpeg.
struct MediaSpec {
    const char* name;
    QStringList args;
};

QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

// x264 at a constant 8 Mbit/s, so that the size follows the duration.
QStringList cbrH264()
{
    return QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                       QStringLiteral("-x264-params"), QStringLiteral("nal-hrd=cbr"), QStringLiteral("-b:v"), QStringLiteral("8M"),
                       QStringLiteral("-minrate"), QStringLiteral("8M"), QStringLiteral("-maxrate"), QStringLiteral("8M"),
                       QStringLiteral("-bufsize"), QStringLiteral("2M"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac")};
}

const std::vector<MediaSpec>& mediaSpecs()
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

QTemporaryDir& mediaDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The bytes of a media file of mediaSpecs(), made on first use.
QByteArray media(const char* name)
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
bool haveGstPlugin(const char* file)
{
    glob_t g{};
    const QByteArray pattern = QByteArray("/usr/lib/*/gstreamer-1.0/") + file;
    const bool found = ::glob(pattern.constData(), 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    ::globfree(&g);
    return found;
}

// The path as the kernel names an open file (taken while it exists).
QString kernelPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    EXPECT_FALSE(canonical.isEmpty()) << path.toStdString();
    return canonical;
}

// True while a descriptor of this process refers to the file that had
// `wanted` as its kernelPath().
bool fileHeldOpen(const QString& wanted)
{
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == wanted || fd.symLinkTarget() == wanted + QStringLiteral(" (deleted)"))
            return true;
    return false;
}

QStringList mediaFilesLeft()
{
    return QDir(platform::runTempDir()).entryList({QStringLiteral("*Scanned*")}, QDir::Files);
}

} // namespace

#define QDR_REQUIRE_GST_PLUGIN(file)                                                           \
    do {                                                                                       \
        if (!haveGstPlugin(file)) {                                                            \
            if (testutil::toolMissingIsFailure())                                              \
                FAIL() << "GStreamer plug-in not installed: " << (file);                       \
            else                                                                               \
                GTEST_SKIP() << "GStreamer plug-in not installed: " << (file);                 \
        }                                                                                      \
    } while (0)

class MediaPreviewTest : public ResultsWindowTest {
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

    // The tools and plug-ins every media test needs.
    void requireMediaTools()
    {
        QDR_REQUIRE_TOOL("ffmpeg");
        QDR_REQUIRE_GST_PLUGIN("libgstlibav.so");
        QDR_REQUIRE_GST_PLUGIN("libgstisomp4.so");
        QDR_REQUIRE_GST_PLUGIN("libgstavi.so");
        QDR_REQUIRE_GST_PLUGIN("libgstasf.so");
    }

    ScanResults* scan(const QString& image)
    {
        EXPECT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        scanToEnd(w);
        EXPECT_TRUE(waitForListFill(w));
        // Notices are recorded; the box is ticked when tickNotice says so.
        w->runPartialPreviewNotice = [this](QMessageDialog* d) {
            ++noticesShown;
            EXPECT_TRUE(d->isModal());
            noticeTexts << d->MainLabel->text();
            if (tickNotice)
                d->MessageCheck->setChecked(true);
            d->accept();
        };
        // What the player reports, from the first file it is handed.
        QObject::connect(w, &ScanResults::movieChosen, w, [this, w](const QString&, bool) {
            if (watched == w->playerWindow)
                return;
            watched = w->playerWindow;
            QMediaPlayer* p = w->playerWindow->player();
            // Silent wherever a sound device exists.
            w->playerWindow->audioOutput()->setMuted(true);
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
        w->fileList->setCurrentItem(listedRow(w, name), 0, QItemSelectionModel::ClearAndSelect);
    }

    bool sawStatus(QMediaPlayer::MediaStatus s) const { return std::count(statuses.begin(), statuses.end(), s) > 0; }

    // Waits until the player reached LoadedMedia and, when `playing`, PlayingState.
    void expectPlays(ScanResults* w, bool playing = true)
    {
        ASSERT_TRUE(w->playerWindow);
        EXPECT_TRUE(testutil::spinUntil([&] { return sawStatus(QMediaPlayer::LoadedMedia) || w->playerWindow->unplayable(); },
                                        20000));
        EXPECT_TRUE(sawStatus(QMediaPlayer::LoadedMedia));
        if (playing) {
            // A short file may have ended again by the time this looks.
            EXPECT_TRUE(testutil::spinUntil(
                [&] { return std::count(states.begin(), states.end(), QMediaPlayer::PlayingState) > 0; }, 20000));
        }
        EXPECT_FALSE(w->playerWindow->unplayable());
        EXPECT_TRUE(w->playerWindow->messageLabel()->isHidden());
        EXPECT_FALSE(w->mediaPreviewArea->isHidden());
        EXPECT_TRUE(w->previewLabel->isHidden());
        EXPECT_FALSE(w->playerWindow->isHidden());
    }

    // The copy the last preview made.
    static QString lastCopy(ScanResults* w)
    {
        const QStringList& paths = w->previewTempFiles().paths();
        return paths.isEmpty() ? QString() : paths.last();
    }

    std::vector<QMediaPlayer::MediaStatus> statuses;
    std::vector<QMediaPlayer::PlaybackState> states;
    QPointer<PlayerWindow> watched;
    int noticesShown = 0;
    bool tickNotice = false;
    QStringList noticeTexts;
};

TEST_F(MediaPreviewTest, VideosOfAFatScanPlayFromTheirCappedCopies)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    requireMediaTools();
    const QByteArray clip = media("clip.mp4");
    const QByteArray late = media("late.mp4");
    const QByteArray avi = media("long.avi");
    ASSERT_GT(clip.size(), 10 * kMiB);
    ASSERT_LT(clip.size(), kVideoCap);
    ASSERT_GT(late.size(), kVideoCap);
    ASSERT_GT(avi.size(), 38 * kMiB);
    ScanResults* w = scan(makeFat(QStringLiteral("videos.img"), {},
                                  {{QStringLiteral("clip.mp4"), clip},
                                   {QStringLiteral("late.mp4"), late},
                                   {QStringLiteral("long.avi"), avi},
                                   {QStringLiteral("note.txt"), QByteArray("a text")}},
                                  {}, 100000));
    EXPECT_FALSE(w->playerWindow) << "made on the first media preview";

    // Below the cap: the whole file, and it plays in the video area.
    select(w, QStringLiteral("clip.mp4"));
    ASSERT_TRUE(w->playerWindow);
    EXPECT_EQ(w->playerWindow->parentWidget(), w->mediaPreviewArea);
    EXPECT_EQ(w->playerWindow->size(), QSize(380, 188));
    const QString clipCopy = lastCopy(w);
    EXPECT_EQ(testutil::readFile(clipCopy), clip);
    expectPlays(w);
    EXPECT_TRUE(w->playerWindow->isVideo());
    EXPECT_FALSE(w->playerWindow->videoWidget()->isHidden());
    EXPECT_TRUE(w->playerWindow->playButton()->isEnabled());

    // Above the cap: the first 15 MiB, which still play.
    select(w, QStringLiteral("long.avi"));
    EXPECT_FALSE(QFileInfo::exists(clipCopy)) << "the earlier copy went";
    const QString aviCopy = lastCopy(w);
    const QString aviOpen = kernelPath(aviCopy);
    EXPECT_EQ(testutil::readFile(aviCopy), avi.left(kVideoCap));
    expectPlays(w);
    EXPECT_TRUE(testutil::spinUntil([&] { return w->playerWindow->player()->position() > 0; }, 20000));
    EXPECT_TRUE(fileHeldOpen(aviOpen)) << "the playing player reads its copy";

    // The transport: pause, play and stop reach the player.
    w->playerWindow->pauseButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->playerWindow->player()->playbackState() == QMediaPlayer::PausedState; }, 10000));
    w->playerWindow->playButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->playerWindow->player()->playbackState() == QMediaPlayer::PlayingState; }, 10000));
    w->playerWindow->stopButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->playerWindow->player()->playbackState() == QMediaPlayer::StoppedState; }, 10000));

    // An index at the end of a cut MP4: the pane says the file cannot be
    // played, and the player lets go of it.
    // (A backend that never answers counts as failing after the load time.)
    w->playerWindow->setLoadTimeout(8000);
    select(w, QStringLiteral("late.mp4"));
    const QString lateCopy = lastCopy(w);
    const QString lateOpen = kernelPath(lateCopy);
    EXPECT_EQ(QFileInfo(lateCopy).size(), kVideoCap);
    ASSERT_TRUE(testutil::spinUntil([&] { return w->playerWindow->unplayable(); }, 20000))
        << "status " << w->playerWindow->player()->mediaStatus() << " state " << w->playerWindow->player()->playbackState()
        << " error " << w->playerWindow->player()->errorString().toStdString() << " seen " << statuses.size();
    EXPECT_FALSE(w->playerWindow->messageLabel()->isHidden());
    EXPECT_EQ(w->playerWindow->messageLabel()->text(), QStringLiteral("This file cannot be played."));
    EXPECT_TRUE(w->playerWindow->videoWidget()->isHidden());
    EXPECT_FALSE(w->playerWindow->playButton()->isEnabled());
    EXPECT_TRUE(testutil::spinUntil([&] { return w->playerWindow->player()->source().isEmpty(); }, 10000));
    EXPECT_TRUE(testutil::spinUntil([&] { return !fileHeldOpen(lateOpen); }, 10000));
    EXPECT_FALSE(w->mediaPreviewArea->isHidden());

    // The next file plays again.
    select(w, QStringLiteral("clip.mp4"));
    expectPlays(w);
    EXPECT_FALSE(QFileInfo::exists(lateCopy));
}

TEST_F(MediaPreviewTest, AudioAndVideoOfAnNtfsScanLoad)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    requireMediaTools();
    ScanResults* w = scan(makeNtfs(QStringLiteral("media.img"),
                                   {{QStringLiteral("/tone.wav"), media("tone.wav")},
                                    {QStringLiteral("/tone.mp3"), media("tone.mp3")},
                                    {QStringLiteral("/tone.wma"), media("tone.wma")},
                                    {QStringLiteral("/clip.wmv"), media("clip.wmv")},
                                    {QStringLiteral("/clip.mp4"), media("clip.mp4")}},
                                   40));
    const struct {
        const char* name;
        bool video;
    } cases[] = {{"tone.wav", false}, {"tone.mp3", false}, {"tone.wma", false}, {"clip.wmv", true}, {"clip.mp4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(w, QLatin1String(c.name));
        ASSERT_TRUE(w->playerWindow);
        EXPECT_EQ(testutil::readFile(lastCopy(w)), media(c.name)) << "below its cap: copied whole";
        expectPlays(w);
        EXPECT_EQ(w->playerWindow->isVideo(), c.video);
        EXPECT_EQ(w->playerWindow->videoWidget()->isHidden(), !c.video);
        EXPECT_TRUE(testutil::spinUntil([&] { return w->playerWindow->player()->duration() > 2000; }, 10000))
            << w->playerWindow->player()->duration();
    }
}

TEST_F(MediaPreviewTest, NoticeOncePerPreviewAndThePlayerLetsGoOfItsFile)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    requireMediaTools();
    const QString picture = path(QStringLiteral("photo.png"));
    ASSERT_EQ(testutil::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("80x60"),
                                                        QStringLiteral("gradient:red-blue"), picture}),
              0);
    ScanResults* w = scan(makeFat(QStringLiteral("notice.img"), {},
                                  {{QStringLiteral("tone.wav"), media("tone.wav")},
                                   {QStringLiteral("clip.wmv"), media("clip.wmv")},
                                   {QStringLiteral("photo.png"), testutil::readFile(picture)}}));
    GlobalApp& app = GlobalAppInstance();

    // Each media preview shows the notice while its box stays clear.
    select(w, QStringLiteral("tone.wav"));
    EXPECT_EQ(noticesShown, 1);
    ASSERT_FALSE(noticeTexts.isEmpty());
    EXPECT_TRUE(noticeTexts.first().contains(QStringLiteral("Partial preview of Audio and Video Files is available.")));
    EXPECT_EQ(w->partialPreviewNotice->parent(), w);
    select(w, QStringLiteral("clip.wmv"));
    EXPECT_EQ(noticesShown, 2);
    EXPECT_EQ(app.ui.ShowPartialPreviewNotice, 1);
    // Ticked once: not shown again in this run.
    tickNotice = true;
    select(w, QStringLiteral("tone.wav"));
    EXPECT_EQ(noticesShown, 3);
    EXPECT_EQ(app.ui.ShowPartialPreviewNotice, 0);
    select(w, QStringLiteral("clip.wmv"));
    EXPECT_EQ(noticesShown, 3);
    expectPlays(w);

    // A picture: the player stops, lets go of its copy, which is deleted,
    // and the pane shows the picture.
    const QString copy = lastCopy(w);
    const QString copyOpen = kernelPath(copy);
    ASSERT_TRUE(fileHeldOpen(copyOpen)) << "the playing player reads its copy";
    select(w, QStringLiteral("photo.png"));
    EXPECT_EQ(w->playerWindow->player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(w->playerWindow->player()->source().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(testutil::spinUntil([&] { return !fileHeldOpen(copyOpen); }, 10000));
    EXPECT_TRUE(w->mediaPreviewArea->isHidden());
    EXPECT_FALSE(w->previewLabel->isHidden());
    EXPECT_EQ(w->previewLabel->pixmap().size(), QSize(80, 60));

    // Switched off after the scan: playback stops, the list stays.
    select(w, QStringLiteral("tone.wav"));
    expectPlays(w);
    w->previewSwitch->setValue(0);
    Q_EMIT w->previewSwitch->toggled();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->playerWindow->player()->playbackState() == QMediaPlayer::StoppedState; }, 10000));
    EXPECT_TRUE(w->previewFrame->isHidden());
    EXPECT_FALSE(w->fileList->isHidden());

    // Closing the window deletes the copy.
    ASSERT_FALSE(mediaFilesLeft().isEmpty());
    // No to saving the scan (the question with Cancel), Yes to leaving.
    w->runQuestion = [](ExtendedMessageDlg* d) {
        (d->CancelButton->isHidden() ? d->YesButton : d->NoButton)->setChecked(true);
        return true;
    };
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(applicationEnds, 1);
    EXPECT_TRUE(mediaFilesLeft().isEmpty()) << mediaFilesLeft().join(u' ').toStdString();
}

TEST(PlayerWindowText, TimeTexts)
{
    const struct {
        qint64 position, duration;
        const char* text;
    } cases[] = {
        {0, 0, "0:00 / 0:00"},         {1999, 65000, "0:01 / 1:05"},       {-5, 3000, "0:00 / 0:03"},
        {600000, 3599999, "10:00 / 59:59"}, {61000, 3600000, "0:01:01 / 1:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerWindow::TimeText(c.position, c.duration), QLatin1String(c.text));
}
