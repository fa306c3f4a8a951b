// Renders the media preview in the results window (a video paused on a
// frame, an audio file, a file that cannot be played) in every language
// into renders/<dpi>/ in the build tree, the window and the pane alone.
// ctest runs it under Xvfb (where the video window draws its frames) with
// the screen reporting 96, 120 and 144 logical DPI, and offscreen once.
#include "results/tests/media_fixture.h"

#include "tests/support/render_languages.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using media_fixture::media;

class MediaRenderTest : public MediaWindowTest {
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        const int dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
        m_dpi = dpi > 0 ? dpi : 96;
        const float s = ui::applyScreenScale();
        ASSERT_FLOAT_EQ(s, float(m_dpi / 96.0)) << "the screen should report " << m_dpi << " DPI";
        // The offscreen run writes beside the others, never over them.
        const QString tag = qEnvironmentVariable("QDR_RENDER_TAG");
        m_dir = QStringLiteral(QDR_TEST_BINARY_DIR "/renders/%1%2").arg(m_dpi).arg(tag.isEmpty() ? QString() : QLatin1Char('-') + tag);
        QDir().mkpath(m_dir);
    }

    // The window and the preview pane as the screen shows them (a grab of
    // the widgets would leave the video window out).
    void render(ScanResults* w, const QString& name)
    {
        QTest::qWait(300);
        const QString lang = ui::languageCode(ui::tableLanguage());
        QScreen* screen = w->screen();
        const QPixmap window = screen->grabWindow(w->winId());
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(window.save(QStringLiteral("%1/media_%2_%3.png").arg(m_dir, name, lang)));
        const QRect pane(w->previewPane().frame()->mapTo(w, QPoint(0, 0)), w->previewPane().frame()->size());
        const QPixmap panePicture = screen->grabWindow(w->winId(), pane.x(), pane.y(), pane.width(), pane.height());
        ASSERT_TRUE(panePicture.save(QStringLiteral("%1/media_%2_pane_%3.png").arg(m_dir, name, lang)));
        // The player lies inside the pane.
        const QRect player(w->previewPane().player()->mapTo(w, QPoint(0, 0)), w->previewPane().player()->size());
        EXPECT_TRUE(pane.contains(player)) << name.toStdString();
    }

    // Waits until the player is some way into the file; says where it stands
    // when it never gets there.
    static void expectPlaysIn(ScanResults* w)
    {
        QMediaPlayer* p = w->previewPane().player()->player();
        EXPECT_TRUE(testutil::spinUntil([&] { return p->position() > 400; }, 90000))
            << "position " << p->position() << ", status " << int(p->mediaStatus()) << ", state "
            << int(p->playbackState()) << ", error " << p->errorString().toStdString();
    }

    int m_dpi = 96;
    QString m_dir;
};

TEST_F(MediaRenderTest, VideoAudioAndAFileThatCannotBePlayed)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_MEDIA_TOOLS();
    const QString image = makeFat(QStringLiteral("media.img"), {},
                                  {{QStringLiteral("clip.mp4"), media("clip.mp4")},
                                   {QStringLiteral("tone.mp3"), media("tone.mp3")},
                                   {QStringLiteral("late.mp4"), media("late.mp4")}},
                                  {}, 60000);
    tickNotice = true;
    for (ui::Language lang : testutil::kRenderLanguages) {
        SCOPED_TRACE(ui::languageCode(lang).toStdString());
        setLanguage(lang);
        ScanResults* w = scan(image);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

        // Playing itself does not depend on the language: the clips play some
        // way in for English and German; the other languages are rendered
        // for their texts as soon as playing starts.
        const bool playsIn = lang == ui::Language::English || lang == ui::Language::German;
        select(w, QStringLiteral("clip.mp4"));
        expectPlays(w);
        // Some frames in (a loaded machine may play slowly).
        if (playsIn)
            expectPlaysIn(w);
        w->previewPane().player()->pauseButton()->click();
        render(w, QStringLiteral("video"));

        select(w, QStringLiteral("tone.mp3"));
        expectPlays(w);
        if (playsIn)
            expectPlaysIn(w);
        w->previewPane().player()->pauseButton()->click();
        render(w, QStringLiteral("audio"));

        select(w, QStringLiteral("late.mp4"));
        w->previewPane().player()->setLoadTimeout(playsIn ? 8000 : 3000);
        ASSERT_TRUE(testutil::spinUntil([&] { return w->previewPane().player()->unplayable(); }, 20000));
        render(w, QStringLiteral("unplayable"));
        w->hide();
    }
}
