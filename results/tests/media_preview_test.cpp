// The media preview of the results window, offscreen, on scans of FAT and
// NTFS images holding audio and video files that ffmpeg makes from its
// testsrc and sine sources: the copy up to the byte cap, the player reaching
// LoadedMedia and PlayingState (GStreamer's automatic audio sink ends on its
// fake sink where no sound server is reachable), the file that cannot be
// played, the partial-preview notice, and the player letting go of its file.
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
#include <QSlider>
#include <QTextEdit>
#include <QVideoWidget>

#include <unistd.h>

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
