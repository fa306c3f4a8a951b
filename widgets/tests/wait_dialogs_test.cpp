// Wait dialogs: tables per language and scale, the animation, language change.
#include "widgets/wait_dialogs.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>

namespace {

class WaitDialogTest : public WidgetTest {
protected:
    // Writes the flags directly instead of going through setLanguage(), so a dialog built
    // afterwards chooses its table from them alone. An index of -1 leaves every flag clear, which
    // gives the English table.
    static void setFlagsOnly(int index)
    {
        auto& flags = GlobalAppInstance().ui.UiLanguage;
        flags = {};
        if (index >= 0)
            flags[index] = 1;
    }
};

TEST_F(WaitDialogTest, TablesPerLanguageAndScale)
{
    struct Case {
        int flag;   // DE FR IT ES JA CN = 0..5, -1 English
        QRect maskText, maskBar, infoText, infoBar;
    };
    // Only French changes the FileMask rectangles, while ProgressDlg has its own for German,
    // French and Spanish. A taller text pushes the bar down: the German one ends at 24 + 46 = 70
    // and its bar starts at 76.
    const Case cases[] = {
        {-1, {60, 21, 265, 31}, {60, 60, 270, 16}, {60, 24, 265, 31}, {60, 65, 270, 16}},
        {0, {60, 21, 265, 31}, {60, 60, 270, 16}, {60, 24, 265, 46}, {60, 76, 270, 16}},
        {1, {60, 21, 265, 45}, {60, 73, 270, 16}, {60, 19, 265, 51}, {60, 75, 270, 16}},
        {2, {60, 21, 265, 31}, {60, 60, 270, 16}, {60, 24, 265, 31}, {60, 65, 270, 16}},
        {3, {60, 21, 265, 31}, {60, 60, 270, 16}, {60, 24, 265, 51}, {60, 80, 270, 16}},
        {4, {60, 21, 265, 31}, {60, 60, 270, 16}, {60, 24, 265, 31}, {60, 65, 270, 16}},
    };
    for (const Case& c : cases) {
        setFlagsOnly(c.flag);
        // Built anew for each case, because the constructor applies the table.
        FileMask mask;
        ProgressDlg progress;
        EXPECT_EQ(mask.SearchLabel->geometry(), c.maskText) << c.flag;
        EXPECT_EQ(mask.progressBar->geometry(), c.maskBar) << c.flag;
        EXPECT_EQ(progress.InfoLabel->geometry(), c.infoText) << c.flag;
        EXPECT_EQ(progress.progressBar->geometry(), c.infoBar) << c.flag;
        EXPECT_EQ(mask.size(), QSize(372, 155));
        EXPECT_EQ(progress.MovieLabel->geometry(), QRect(13, 24, 41, 41));
    }
    setFlagsOnly(-1);

    setScale(1.25f);
    FileMask mask;
    // Scaled sizes are cut, not rounded: 155 * 1.25 = 193.75 gives 193, and below 350 * 1.25 =
    // 437.5 gives 437.
    EXPECT_EQ(mask.size(), QSize(465, 193));
    EXPECT_EQ(mask.CentralFrame->size(), QSize(437, 138));
    EXPECT_EQ(mask.frame->size(), QSize(465, 193));
}

TEST_F(WaitDialogTest, FormLook)
{
    FileMask mask;
    ProgressDlg progress;
    // Qt::Window (0x1) with Qt::FramelessWindowHint (0x800); the further bit that would make it a
    // Qt::Dialog is not set.
    EXPECT_EQ(int(mask.windowFlags()), 0x801);
    EXPECT_EQ(mask.objectName(), QStringLiteral("MaskDlg"));
    EXPECT_EQ(progress.objectName(), QStringLiteral("CleanInfoDlg"));
    EXPECT_EQ(mask.TitleTextLabel->text(), QStringLiteral("Deleted List"));
    // ProgressDlg has no title of its own; its owner supplies one.
    EXPECT_TRUE(progress.TitleTextLabel->text().isEmpty());
    EXPECT_FALSE(mask.progressBar->isTextVisible());
    EXPECT_TRUE(mask.progressBar->styleSheet().contains(QLatin1String("rgb(1,169,26)")));
    EXPECT_FALSE(mask.windowIcon().isNull());
    EXPECT_EQ(mask.palette().color(QPalette::Window), QColor(245, 245, 245, 254));
}

TEST_F(WaitDialogTest, AnimationUsesTheSetOfTheScale)
{
    for (float s : {1.0f, 1.25f, 1.5f}) {
        setScale(s);
        ProgressDlg d;
        d.StartAnimation();
        ASSERT_NE(d.movie(), nullptr);
        EXPECT_TRUE(d.movie()->isValid()) << s;
        EXPECT_EQ(d.movie()->state(), QMovie::Running);
        EXPECT_EQ(d.MovieLabel->movie(), d.movie());
        EXPECT_GT(d.movie()->frameCount(), 1);
        // Each scale has its own picture, 36, 45 and 54 pixels wide, since the label does not
        // stretch it.
        EXPECT_EQ(d.movie()->currentImage().width(), int(36 * s)) << s;
        d.InfoLabel->setText(QStringLiteral("Working"));
        d.StopAnimation();
        // Stopping keeps the movie object, so movie() still answers; only the label lets go of it.
        EXPECT_EQ(d.movie()->state(), QMovie::NotRunning);
        EXPECT_TRUE(d.InfoLabel->text().isEmpty());
        EXPECT_EQ(d.MovieLabel->movie(), nullptr);
    }

    // A scale with no image set: sizes still follow it (372 * 1.125 = 418.5, cut to 418), but the
    // movie has no file. Starting and stopping must cope with that.
    setScale(1.125f);
    FileMask between;
    EXPECT_EQ(between.size(), QSize(418, 174));
    between.StartAnimation();
    EXPECT_FALSE(between.movie()->isValid());
    EXPECT_TRUE(between.MovieLabel->pixmap().isNull());
    between.StopAnimation();
}

TEST_F(WaitDialogTest, StopWithoutStartOnlyClearsTheLabels)
{
    FileMask d;
    d.SearchLabel->setText(QStringLiteral("Filtering"));
    d.StopAnimation();
    EXPECT_EQ(d.movie(), nullptr);
    EXPECT_TRUE(d.SearchLabel->text().isEmpty());
}

TEST_F(WaitDialogTest, RestartKeepsOnlyTheLatestMovie)
{
    FileMask d;
    d.StartAnimation();
    // QPointer turns null when its object is deleted, which shows that the restart destroyed the
    // first movie.
    QPointer<QMovie> first = d.movie();
    d.StartAnimation();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(d.MovieLabel->movie(), d.movie());
}

TEST_F(WaitDialogTest, LanguageChangeEmptiesTheTextAndKeepsTheOwnersTitleAndAnimation)
{
    ProgressDlg d;
    d.TitleTextLabel->setText(QStringLiteral("Saving Scan Information"));
    d.InfoLabel->setText(QStringLiteral("Please wait"));
    d.progressBar->setMaximum(3);
    d.progressBar->setValue(2);
    d.StartAnimation();
    d.show();
    setLanguage(ui::Language::German);
    EXPECT_TRUE(d.InfoLabel->text().isEmpty());
    EXPECT_EQ(d.TitleTextLabel->text(), QStringLiteral("Saving Scan Information"));
    EXPECT_EQ(d.movie()->state(), QMovie::Running);
    EXPECT_EQ(d.progressBar->value(), 2);
    // The open dialog has moved to the German table, not just to German texts.
    EXPECT_EQ(d.InfoLabel->geometry(), QRect(60, 24, 265, 46));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Quorvex Data Recovery "));

    FileMask m;
    m.show();
    // The language is already German here, so it passes through English to make the next call a
    // real change.
    setLanguage(ui::Language::English);
    setLanguage(ui::Language::German);
    EXPECT_EQ(m.TitleTextLabel->text(), QStringLiteral("Liste gelöschter Dateien"));
}

TEST_F(WaitDialogTest, EscapeDoesNotClose)
{
    FileMask d;
    d.show();
    // QDialog closes on Escape by default; a wait dialog must stay until its owner ends it, and
    // leaves the key unaccepted.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(esc.isAccepted());
}

} // namespace
