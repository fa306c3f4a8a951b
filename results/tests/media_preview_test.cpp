// The media preview of the results window, offscreen, on scans of FAT and
// NTFS images holding audio and video files that ffmpeg makes from its
// testsrc and sine sources: the copy up to the byte cap, the player reaching
// LoadedMedia and PlayingState (GStreamer's automatic audio sink ends on its
// fake sink where no sound server is reachable), the file that cannot be
// played, the partial-preview notice, the player letting go of its file, and its
// resize nudge after a playback start.
#include "results/tests/media_fixture.h"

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
#include <QResizeEvent>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QVideoWidget>

#include <cstdint>
#include <unistd.h>
#include <vector>

using media_fixture::media;
using media_fixture::kMiB;
using media_fixture::kVideoCap;

namespace {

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

using MediaPreviewTest = MediaWindowTest;

TEST_F(MediaPreviewTest, VideosOfAFatScanPlayFromTheirCappedCopies)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_MEDIA_TOOLS();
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
    EXPECT_FALSE(w->previewPane().player()) << "made on the first media preview";

    // Below the cap: the whole file, and it plays in the video area.
    select(w, QStringLiteral("clip.mp4"));
    ASSERT_TRUE(w->previewPane().player());
    EXPECT_EQ(w->previewPane().player()->parentWidget(), w->previewPane().mediaArea());
    EXPECT_EQ(w->previewPane().player()->size(), QSize(380, 188));
    const QString clipCopy = lastCopy(w);
    EXPECT_EQ(testutil::readFile(clipCopy), clip);
    expectPlays(w);
    EXPECT_TRUE(w->previewPane().player()->isVideo());
    EXPECT_FALSE(w->previewPane().player()->videoWidget()->isHidden());
    EXPECT_TRUE(w->previewPane().player()->playButton()->isEnabled());

    // Above the cap: the first 15 MiB, which still play.
    select(w, QStringLiteral("long.avi"));
    EXPECT_FALSE(QFileInfo::exists(clipCopy)) << "the earlier copy went";
    const QString aviCopy = lastCopy(w);
    const QString aviOpen = kernelPath(aviCopy);
    EXPECT_EQ(testutil::readFile(aviCopy), avi.left(kVideoCap));
    expectPlays(w);
    EXPECT_TRUE(testutil::spinUntil([&] { return w->previewPane().player()->player()->position() > 0; }, 20000));
    EXPECT_TRUE(fileHeldOpen(aviOpen)) << "the playing player reads its copy";

    // The transport: pause, play and stop reach the player.
    w->previewPane().player()->pauseButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->previewPane().player()->player()->playbackState() == QMediaPlayer::PausedState; }, 10000));
    w->previewPane().player()->playButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->previewPane().player()->player()->playbackState() == QMediaPlayer::PlayingState; }, 10000));
    w->previewPane().player()->stopButton()->click();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->previewPane().player()->player()->playbackState() == QMediaPlayer::StoppedState; }, 10000));

    // An index at the end of a cut MP4: the pane says the file cannot be
    // played, and the player lets go of it.
    // (A backend that never answers counts as failing after the load time.)
    w->previewPane().player()->setLoadTimeout(8000);
    select(w, QStringLiteral("late.mp4"));
    const QString lateCopy = lastCopy(w);
    const QString lateOpen = kernelPath(lateCopy);
    EXPECT_EQ(QFileInfo(lateCopy).size(), kVideoCap);
    ASSERT_TRUE(testutil::spinUntil([&] { return w->previewPane().player()->unplayable(); }, 20000))
        << "status " << w->previewPane().player()->player()->mediaStatus() << " state " << w->previewPane().player()->player()->playbackState()
        << " error " << w->previewPane().player()->player()->errorString().toStdString() << " seen " << statuses.size();
    EXPECT_FALSE(w->previewPane().player()->messageLabel()->isHidden());
    EXPECT_EQ(w->previewPane().player()->messageLabel()->text(), QStringLiteral("This file cannot be played."));
    EXPECT_TRUE(w->previewPane().player()->videoWidget()->isHidden());
    EXPECT_FALSE(w->previewPane().player()->playButton()->isEnabled());
    EXPECT_TRUE(testutil::spinUntil([&] { return w->previewPane().player()->player()->source().isEmpty(); }, 10000));
    EXPECT_TRUE(testutil::spinUntil([&] { return !fileHeldOpen(lateOpen); }, 10000));
    EXPECT_FALSE(w->previewPane().mediaArea()->isHidden());

    // The next file plays again.
    select(w, QStringLiteral("clip.mp4"));
    expectPlays(w);
    EXPECT_FALSE(QFileInfo::exists(lateCopy));
}

TEST_F(MediaPreviewTest, AudioAndVideoOfAnNtfsScanLoad)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_MEDIA_TOOLS();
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
        ASSERT_TRUE(w->previewPane().player());
        EXPECT_EQ(testutil::readFile(lastCopy(w)), media(c.name)) << "below its cap: copied whole";
        expectPlays(w);
        EXPECT_EQ(w->previewPane().player()->isVideo(), c.video);
        EXPECT_EQ(w->previewPane().player()->videoWidget()->isHidden(), !c.video);
        EXPECT_TRUE(testutil::spinUntil([&] { return w->previewPane().player()->player()->duration() > 2000; }, 10000))
            << w->previewPane().player()->player()->duration();
    }
}

TEST_F(MediaPreviewTest, NoticeOncePerPreviewAndThePlayerLetsGoOfItsFile)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("convert");
    QDR_REQUIRE_MEDIA_TOOLS();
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
    EXPECT_EQ(w->previewPane().partialPreviewNotice()->parent(), w);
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
    EXPECT_EQ(w->previewPane().player()->player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(w->previewPane().player()->player()->source().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(testutil::spinUntil([&] { return !fileHeldOpen(copyOpen); }, 10000));
    EXPECT_TRUE(w->previewPane().mediaArea()->isHidden());
    EXPECT_FALSE(w->previewPane().label()->isHidden());
    EXPECT_EQ(w->previewPane().label()->pixmap().size(), QSize(80, 60));

    // Switched off after the scan: playback stops, the list stays.
    select(w, QStringLiteral("tone.wav"));
    expectPlays(w);
    w->previewPane().previewSwitch()->setValue(0);
    Q_EMIT w->previewPane().previewSwitch()->toggled();
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return w->previewPane().player()->player()->playbackState() == QMediaPlayer::StoppedState; }, 10000));
    EXPECT_TRUE(w->previewPane().frame()->isHidden());
    EXPECT_FALSE(w->panes().fileList()->isHidden());

    // Closing the window deletes the copy.
    ASSERT_FALSE(mediaFilesLeft().isEmpty());
    // No to saving the scan (the question with Cancel), Yes to leaving.
    w->seams().runQuestion = [](ExtendedMessageDlg* d) {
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

// What one 50 ms tick of the resize nudge adds by the size of the file last
// opened, and how many ticks that makes until the nudge (the sum is kept as
// a float).
TEST(PlayerWindowNudge, StepsBySize)
{
    const struct {
        std::uint64_t size;
        float step;
        int ticks;
    } cases[] = {
        {0, 0.0f, 0},           {1, 0.2f, 5},          {5 * kMiB - 1, 0.2f, 5},   {5 * kMiB, 0.15f, 7},
        {10 * kMiB - 1, 0.15f, 7}, {10 * kMiB, 0.1f, 10}, {15 * kMiB - 1, 0.1f, 10}, {15 * kMiB, 0.08f, 13},
        {std::uint64_t(1) << 40, 0.08f, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(PlayerWindow::NudgeStep(c.size), c.step);
        if (c.step == 0.0f)
            continue;
        float sum = 0.0f;
        int ticks = 0;
        while (sum < 1.0f) {
            sum += PlayerWindow::NudgeStep(c.size);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

namespace {

// The sizes a widget is given, in order.
class ResizeLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(e)->size());
        return false;
    }
    std::vector<QSize> sizes;
};

} // namespace

// A played file of ffmpeg's: openFile records its size, and after the
// playback start the media view grows by 10 pixels (video) or 1 pixel
// (audio) and returns to its size, after as many 50 ms ticks as the size
// asks for, once; then the nudge's timer stops.
TEST(PlayerWindowNudge, APlaybackStartNudgesTheViewOnceAfterTheTicksOfItsSize)
{
    QDR_REQUIRE_MEDIA_TOOLS();
    const struct {
        const char* file;
        bool video;
        int grow;
        int ticks;
    } cases[] = {{"tone.wav", false, 1, 5}, {"clip.mp4", true, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(media(c.file).isEmpty());
        const QString path = media_fixture::mediaDir().filePath(QLatin1String(c.file));
        const qint64 size = QFileInfo(path).size();
        ASSERT_EQ(PlayerWindow::NudgeStep(static_cast<std::uint64_t>(size)),
                  c.video ? PlayerWindow::NudgeStep(10 * kMiB) : PlayerWindow::NudgeStep(1))
            << "the file made is of another size class: " << size;

        QWidget area;
        area.resize(600, 400);
        auto* player = new PlayerWindow(&area);
        player->audioOutput()->setMuted(true);
        area.show();
        int ticks = 0;
        int starts = 0;
        // The timer exists once playback started; each start counts anew.
        QObject::connect(player, &PlayerWindow::playbackStarted, player, [&] {
            ++starts;
            ticks = 0;
            QObject::connect(player->nudgeTimer(), &QTimer::timeout, player, [&] { ++ticks; });
        });
        GlobalAppInstance().ui.MediaFileSize = 0;
        player->openFile(path, c.video);
        EXPECT_EQ(GlobalAppInstance().ui.MediaFileSize, static_cast<std::uint64_t>(size));
        // The face just shown is laid out first.
        QCoreApplication::sendPostedEvents();
        ResizeLog log;
        QWidget* view = player->mediaView();
        EXPECT_TRUE(view->isVisible());
        if (c.video) {
            EXPECT_EQ(view, player->videoWidget());
        }
        view->installEventFilter(&log);
        const QSize before = view->size();

        ASSERT_TRUE(testutil::spinUntil([&] { return log.sizes.size() >= 2; }, 20000)) << "no nudge";
        EXPECT_EQ(starts, 1);
        ASSERT_EQ(log.sizes.size(), 2u);
        EXPECT_EQ(log.sizes[0], QSize(before.width(), before.height() + c.grow));
        EXPECT_EQ(log.sizes[1], before);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_GE(player->nudgeFactor(), 1.0f);
        EXPECT_FALSE(player->nudgeTimer()->isActive());
        // Nothing more comes.
        testutil::spinFor(300);
        EXPECT_EQ(log.sizes.size(), 2u);

        // An empty path opens nothing and leaves the size.
        player->openFile(QString(), c.video);
        EXPECT_EQ(GlobalAppInstance().ui.MediaFileSize, static_cast<std::uint64_t>(size));
        player->CloseMedia();
    }
    GlobalAppInstance().ui.MediaFileSize = 0;
}
