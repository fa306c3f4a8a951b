// The page frame: the tool strip's timetable and timer, the hand-over
// between pages, closing with and without the consultation offer, and help.
#include "pages/help.h"
#include "page_fixture.h"
#include "tests/support/test_util.h"
#include "widgets/about_dialog.h"
#include "widgets/custom_buttons.h"
#include "widgets/lab_dialogs.h"
#include "widgets/tests/url_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

using Strip = std::vector<QWidget*>;

// Runs `ticks` timer ticks by hand and records, per tick, the strip items
// whose visibility changed.
std::vector<Strip> runTicks(pages::PageFrame& page, int ticks)
{
    // Works for opening and closing alike, since an item lands in the list when its state flips in
    // either direction. No event loop runs in here, so the page's own QTimer cannot slip in extra
    // ticks and the tick count stays exact.
    std::vector<Strip> changes;
    for (int t = 0; t < ticks; ++t) {
        std::vector<bool> before;
        // isHidden() reports an explicit hide, whereas isVisible() would be false for every item
        // as long as the page itself has not been shown, as in most callers.
        for (const auto& e : page.stripTimetable())
            before.push_back(!e.item->isHidden());
        page.OnToolBarTimerSlot();
        Strip changed;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Entries are matched by index, so this relies on the timetable keeping its order and
            // length across a tick.
            if (before[i] != !page.stripTimetable()[i].item->isHidden())
                changed.push_back(page.stripTimetable()[i].item);
        }
        changes.push_back(changed);
    }
    return changes;
}

// An empty timetable also counts as all hidden.
bool allHidden(const pages::PageFrame& page)
{
    for (const auto& e : page.stripTimetable()) {
        if (!e.item->isHidden())
            return false;
    }
    return true;
}

class PageFrameTest : public PageTest {};

TEST_F(PageFrameTest, HomeStripOpensAndClosesOneItemEverySecondTick)
{
    for (bool lab : {true, false}) {
        SCOPED_TRACE(lab ? "with laboratory services" : "without laboratory services");
        // The flag has to be set before the page is built, because the button's existence and the
        // strip's width are checked straight after construction.
        GlobalAppInstance().ui.LabServiceEnabled = lab ? 1 : 0;
        MainWindow home;
        EXPECT_EQ(home.LabServicesButton != nullptr, lab);
        EXPECT_EQ(home.ToolStrip->width(), lab ? 240 : 210);
        EXPECT_TRUE(allHidden(home)) << "the strip starts closed";
        EXPECT_EQ(home.AnimationTimer, nullptr);

        // The expected order from left to right. It has eight items with laboratory services and
        // seven without, and both directions below are computed from this one list.
        Strip order = {home.Separator1, home.SettingsButton, home.ResumeRecoveryButton, home.Separator2};
        if (lab)
            order.push_back(home.LabServicesButton);
        order.insert(order.end(), {home.AboutButton, home.HelpButton, home.Separator3});

        home.ResetFlatMenu();
        ASSERT_NE(home.AnimationTimer, nullptr);
        EXPECT_EQ(home.AnimationTimer->interval(), 15);
        // Two ticks more than the 20 needed, to show that nothing changes once the progress has
        // reached 1.0.
        std::vector<Strip> opening = runTicks(home, 22);
        for (int t = 0; t < 22; ++t) {
            const int tick = t + 1;
            // Tick 6 gives 6 / 2 - 1 = 2, the Resume Recovery button. The last item comes at tick
            // 16 with eight items and at tick 14 with seven; tick 18 gives 9, which is past the
            // end, so no change is expected.
            const bool itemTick = tick % 2 == 0 && tick / 2 <= int(order.size());
            EXPECT_EQ(opening[t], itemTick ? Strip{order[tick / 2 - 1]} : Strip{}) << "tick " << tick;
        }
        EXPECT_FALSE(home.AnimationTimer->isActive()) << "stops on the 20th tick";
        EXPECT_FLOAT_EQ(home.AnimationProgress, 1.0f);

        // Closing goes right to left from 0.3 on and ends with the first item at 1.0 or 0.9.
        home.FlatMenuButton->setChecked(false);
        // setChecked() emits no clicked signal, so the slot is called by hand once the button has
        // its new state.
        home.OnFlatMenuClicked();
        EXPECT_TRUE(home.AnimationTimer->isActive());
        std::vector<Strip> closing = runTicks(home, 20);
        for (int t = 0; t < 20; ++t) {
            const int tick = t + 1;
            // Tick 6 gives k = 1 and so the last item. The first item needs k equal to the number
            // of items: eight items reach it at tick 20 (1.0), seven at tick 18 (0.9).
            const int k = tick / 2 - 2;   // 0.3 (tick 6) hides the last item
            const bool itemTick = tick % 2 == 0 && k >= 1 && k <= int(order.size());
            EXPECT_EQ(closing[t], itemTick ? Strip{order[order.size() - k]} : Strip{}) << "tick " << tick;
        }
        EXPECT_TRUE(allHidden(home));
    }
}

TEST_F(PageFrameTest, AClickDuringAnAnimationTurnsItAround)
{
    MainWindow home;
    home.ResetFlatMenu();
    // Ticks 2, 4, 6 and 8 show both separators and the two buttons between them; laboratory
    // services and everything to its right have not appeared yet.
    runTicks(home, 8);   // four items shown
    ASSERT_FALSE(home.SettingsButton->isHidden());
    ASSERT_FALSE(home.Separator2->isHidden());
    // Kept for comparison by address alone; it is not dereferenced after the click, which puts
    // another timer in its place.
    QTimer* first = home.AnimationTimer;

    // The user's click unchecks the button; the new animation starts from 0.
    home.FlatMenuButton->click();
    EXPECT_FALSE(home.FlatMenuButton->isChecked());
    EXPECT_NE(home.AnimationTimer, first);
    EXPECT_FLOAT_EQ(home.AnimationProgress, 0.0f);
    // Items already shown stay until their closing threshold; the ones
    // never shown stay hidden.
    runTicks(home, 12);   // up to 0.6: third separator, Help, About, laboratory services
    // Ticks 6, 8, 10 and 12 are the thresholds of the four rightmost items. The second separator
    // would go at tick 14 (0.7), so it must still be there.
    EXPECT_FALSE(home.Separator2->isHidden());
    EXPECT_FALSE(home.SettingsButton->isHidden());
    EXPECT_TRUE(home.AboutButton->isHidden());
    // Makes 22 ticks since the click, two past the end of the closing animation.
    runTicks(home, 10);
    EXPECT_TRUE(allHidden(home));
    EXPECT_FALSE(home.AnimationTimer->isActive());
}

TEST_F(PageFrameTest, StripRunsOnItsTimer)
{
    MainWindow home;
    home.ResetFlatMenu();
    // Here the event loop delivers the ticks instead of runTicks(), which proves that the timer is
    // connected to the slot and stops by itself. At 15 ms a tick, 20 ticks take about 0.3 seconds.
    ASSERT_TRUE(testutil::spinUntil([&] { return !home.AnimationTimer->isActive(); }));
    for (const auto& e : home.stripTimetable())
        EXPECT_FALSE(e.item->isHidden());

    // A page with the common step (0.04) stops on its 25th tick.
    NextPage next;
    next.ResetFlatMenu();
    // 24 ticks of 0.04 reach 0.96, so the timer must still be running; the next one completes 1.0.
    runTicks(next, 24);
    EXPECT_TRUE(next.AnimationTimer->isActive());
    runTicks(next, 1);
    EXPECT_FALSE(next.AnimationTimer->isActive());
    for (const auto& e : next.stripTimetable())
        EXPECT_FALSE(e.item->isHidden());
}

TEST_F(PageFrameTest, FrameGeometryFollowsTheScale)
{
    // Set before the page is built, since the sizes are read right after construction. The strip,
    // 240 wide with laboratory services in the first test, becomes 240 * 1.25 = 300.
    setScale(1.25f);
    MainWindow home;
    EXPECT_EQ(home.size(), QSize(1100, 775));
    EXPECT_EQ(home.CloseButton->size(), QSize(56, 36));
    EXPECT_EQ(home.HelpButton->size(), QSize(25, 25));
    EXPECT_EQ(home.ToolStrip->size(), QSize(300, 50));
    EXPECT_TRUE(home.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(home.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    // The images come from the 120-DPI folder, which fits the scale: 96 * 1.25 = 120.
    EXPECT_EQ(home.HelpButton->styleSheet(),
              QStringLiteral("QPushButton{border-image: url(:/images/Resources/120-DPI/img_Help.png)}"
                             "QPushButton:hover { border-image: url(:/images/Resources/120-DPI/img_HelpHover.png)}"
                             "QPushButton:pressed { border-image: url(:/images/Resources/120-DPI/img_HelpHover.png);}"
                             "QPushButton:disabled { border-image: url(:/images/Resources/120-DPI/img_HelpDisable.png);}"));
    // The Resume Recovery menu: Save Scan, a separator, Resume Scan.
    ASSERT_NE(home.ResumeRecoveryButton->menu(), nullptr);
    const QList<QAction*> actions = home.ResumeRecoveryButton->menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], home.SaveScanAction);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], home.ResumeScanAction);
    // On the home page saving a scan is disabled while resuming one is enabled.
    EXPECT_FALSE(home.SaveScanAction->isEnabled());
    EXPECT_TRUE(home.ResumeScanAction->isEnabled());
    EXPECT_FALSE(home.SaveScanAction->icon().isNull());

    // Maximise never changes the size.
    home.MaximizeButton->click();
    EXPECT_EQ(home.size(), QSize(1100, 775));
}

TEST_F(PageFrameTest, BackAndHomeHandOverBetweenPages)
{
    MainWindow home;
    home.show();
    home.ResetFlatMenu();
    // Every tile starts selected, so the click on Photos clears that tile and All Data with it. If
    // coming back reset the selection, both would be checked again below.
    home.SelectAllCategories();
    home.PhotosButton->click();   // a tile state the round trip keeps
    NextPage next;
    // One call does both halves of the change: it hides this page and closes its strip, then shows
    // the next page and starts its strip.
    home.handOverTo(&next);
    EXPECT_FALSE(home.isVisible());
    EXPECT_FALSE(home.FlatMenuButton->isChecked()) << "the leaving page's strip slides shut";
    EXPECT_TRUE(next.isVisible());
    EXPECT_TRUE(next.FlatMenuButton->isChecked());
    EXPECT_TRUE(next.AnimationTimer && next.AnimationTimer->isActive());

    // Back: the page hides and the page before it becomes current.
    next.BackButton->click();
    EXPECT_FALSE(next.isVisible());
    EXPECT_FALSE(next.FlatMenuButton->isChecked());
    EXPECT_TRUE(home.isVisible());
    EXPECT_TRUE(home.FlatMenuButton->isChecked());
    EXPECT_TRUE(home.AnimationTimer->isActive());
    EXPECT_FALSE(home.PhotosButton->isChecked());
    EXPECT_FALSE(home.AllDataButton->isChecked());
    // Going back must not run the clean-up; that belongs to the Home button, as the next step
    // shows.
    EXPECT_EQ(next.cleanUps, 0);

    // Home: the page cleans up and shows the home page through its pointer.
    home.handOverTo(&next);
    home.handOverTo(&next);   // handing over again connects Back once
    next.HomeButton->click();
    EXPECT_EQ(next.cleanUps, 1);
    EXPECT_FALSE(next.isVisible());
    EXPECT_TRUE(home.isVisible());
    EXPECT_TRUE(home.FlatMenuButton->isChecked());

    // Counts the signal itself: one click on Back must emit it once, even after the page has been
    // handed over to four times.
    int backs = 0;
    QObject::connect(&next, &pages::PageFrame::OnGoBack, [&] { ++backs; });
    home.handOverTo(&next);
    next.BackButton->click();
    EXPECT_EQ(backs, 1);

    // The results window's way home opens the strip without showing the page.
    home.hide();
    // Unchecked first, so that the checked state below can come from nothing but ForHomePage().
    home.FlatMenuButton->setChecked(false);
    home.ForHomePage();
    EXPECT_TRUE(home.FlatMenuButton->isChecked());
    EXPECT_FALSE(home.isVisible());
}

// Closing a page ends the program: the event loop returns 0 and every
// long-lived object but the closing page is released.
class ClosingTest : public PageFrameTest {
protected:
    // Returns the exit code of the event loop: 0 when closing ended it, 99 when the guard did. The
    // lambda captures by reference, which holds because exec() runs before this function returns.
    int runAndClose(MainWindow& home, const std::function<void()>& duringClose = {})
    {
        QTimer::singleShot(0, [&] {
            // Queued before the click, because the click may not return until the consultation
            // dialog has ended. The callback then runs from the dialog's own event loop, where it
            // can find and answer the dialog.
            if (duringClose)
                QTimer::singleShot(0, duringClose);
            home.CloseButton->click();
        });
        QTimer guard;   // a test that fails to close must not hang
        guard.setSingleShot(true);
        // exit() leaves nested event loops as well, so a dialog nobody answers is ended too. The
        // code 99 cannot be mistaken for the expected 0.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // The guard is a local object, so it dies on return and cannot end the event loop of a
        // later call.
        guard.start(20000);
        return QCoreApplication::exec();
    }
};

TEST_F(ClosingTest, WithoutTheConsultationOfferTheProgramEndsAtOnce)
{
    // A missing setting and an explicit false must behave alike: no offer is made.
    for (const QByteArray& ini : {QByteArray(), QByteArray("[General]\nLabConsultation=false\n")}) {
        ScopedSettings settings(ini);
        // Created on the heap because the closing page outlives the end of the event loop and the
        // test deletes it itself.
        auto* home = new MainWindow;
        home->show();
        // Checked before closing, since otherwise the null after closing would prove nothing.
        ASSERT_NE(GlobalAppInstance().pages.NtfsScanner.object(), nullptr);
        EXPECT_EQ(runAndClose(*home), 0);
        EXPECT_FALSE(home->isVisible());
        EXPECT_EQ(GlobalAppInstance().pages.MainWindowPage.get(), home) << "the closing home page is kept";
        EXPECT_EQ(GlobalAppInstance().pages.NtfsScanner.object(), nullptr) << "the engines are released";
        EXPECT_EQ(home->findChild<LabConsultDlg*>(), nullptr);
        delete home;
        // The global pointer clears itself when the page is deleted, so the next pass does not
        // meet a stale page.
        EXPECT_EQ(GlobalAppInstance().pages.MainWindowPage.get(), nullptr);
    }
}

TEST_F(ClosingTest, TheConsultationOfferDecidesWhetherTheProgramEnds)
{
    ScopedSettings settings("[General]\nLabConsultation=true\n[EN]\nLabConsultationNo=+44 20 7946 0000\n");
    auto* home = new MainWindow;
    home->show();

    // The offer ends another way: nothing is written, the page stays open.
    bool offered = false;
    // The outer timer starts the close from inside the event loop; the inner one, queued before
    // the click, meets the dialog once it is open.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* d = home->findChild<LabConsultDlg*>();
            // ASSERT_NE leaves just this lambda, not the test, so `offered` stays false and the
            // check after exec() reports it.
            ASSERT_NE(d, nullptr);
            offered = d->isVisible();
            EXPECT_TRUE(d->textEdit->toPlainText().contains(QLatin1String("Call Us: +44 20 7946 0000")));
            d->reject();
        });
        home->CloseButton->click();
        // Had the close ended the program, exec() would return 0 instead of 7.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(home->isVisible());
    EXPECT_NE(GlobalAppInstance().pages.NtfsScanner.object(), nullptr) << "nothing was released";
    // Opens the store file afresh. A key without a group belongs to the [General] section of an
    // INI file.
    EXPECT_FALSE(QSettings(settings.paths().userStoreFile, QSettings::IniFormat).contains(QStringLiteral("LabConsultation")));

    // Close with the box clear: the offer stays on and the program ends.
    EXPECT_EQ(runAndClose(*home, [&] {
                  // The same page is closed again, as the rejected offer left it open. value(0)
                  // yields null for an empty list, so a missing dialog fails the assertion instead
                  // of reading out of range.
                  auto* d = home->findChildren<LabConsultDlg*>().value(0);
                  ASSERT_NE(d, nullptr);
                  d->CloseButton->click();
              }),
              0);
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(GlobalAppInstance().pages.NtfsScanner.object(), nullptr);
    EXPECT_TRUE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    delete home;

    // Close with "Do not show this message again": the next run closes at once.
    home = new MainWindow;
    home->show();
    EXPECT_EQ(runAndClose(*home, [&] {
                  auto* d = home->findChild<LabConsultDlg*>();
                  ASSERT_NE(d, nullptr);
                  d->checkBox->click();
                  d->CloseButton->click();
              }),
              0);
    delete home;
    // Stands in for the next program start, so the answer must come from what was stored.
    settings.reload();
    EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    home = new MainWindow;
    home->show();
    // No callback is passed, so an offer that still appeared would go unanswered and the guard
    // would turn the result into 99.
    EXPECT_EQ(runAndClose(*home), 0);
    EXPECT_EQ(home->findChild<LabConsultDlg*>(), nullptr);
    delete home;
}

// Gives the program a temporary installation directory with help pages in English and German and
// no other language, so that the fallback can be tested.
class HelpTest : public PageFrameTest {
protected:
    void SetUp() override
    {
        PageFrameTest::SetUp();
        ASSERT_TRUE(m_appDir.isValid());
        GlobalAppInstance().product.AppDirPath = m_appDir.path();
        for (const char* page : {"help/en/topic-5.html", "help/de/topic-5.html"}) {
            // The language directories must exist before the file can be written.
            QDir().mkpath(QFileInfo(m_appDir.filePath(QLatin1String(page))).path());
            // The content does not matter here, because the tests compare addresses and do not
            // read the page.
            ASSERT_TRUE(testutil::writeFile(m_appDir.filePath(QLatin1String(page)), "<html></html>"));
        }
    }
    void TearDown() override
    {
        // The global object outlives the fixture, while the temporary directory is deleted with
        // it, so the path must not stay behind.
        GlobalAppInstance().product.AppDirPath.clear();
        PageFrameTest::TearDown();
    }
    QString local(const char* page) const { return QUrl::fromLocalFile(m_appDir.filePath(QLatin1String(page))).toString(); }

    QTemporaryDir m_appDir;
};

TEST_F(HelpTest, HelpOpensTheOnlinePageOfTheLanguageAndTopic)
{
    // The link ends in a slash, yet the expected address has a single slash before "onlinehelp".
    ScopedSettings settings("[General]\nOnlineHelpLink=https://help.example.com/\n");
    UrlCapture capture;
    // One page serves all languages, so the language has to be looked up at the click and not when
    // the page is built.
    MainWindow home;
    const struct {
        ui::Language lang;
        const char* code;
    } cases[] = {{ui::Language::English, "en"}, {ui::Language::German, "de"}, {ui::Language::French, "fr"},
                 {ui::Language::Italian, "it"}, {ui::Language::Spanish, "es"}, {ui::Language::Japanese, "en"},
                 {ui::Language::Chinese, "en"}};
    for (const auto& c : cases) {
        ui::setUiLanguage(c.lang);   // only German has a translation here; the flags are what counts
        capture.opened.clear();
        home.HelpButton->click();
        ASSERT_EQ(capture.opened.size(), 1);
        EXPECT_EQ(capture.opened[0].toString(),
                  QStringLiteral("https://help.example.com/onlinehelp/%1/data-recovery/help.html#topic-5")
                      .arg(QLatin1String(c.code)));
    }
    // The language is global state and would otherwise leak into the tests that follow.
    setLanguage(ui::Language::English);
}

TEST_F(HelpTest, WithoutAnOnlineAddressHelpOpensTheInstalledPage)
{
    UrlCapture capture;
    MainWindow home;
    // Each row rules out the online page or tests the language of the installed one: no link,
    // online help switched off, a javascript: link, a file: link, and a language without a page.
    const struct {
        const char* ini;
        std::uint8_t online;
        ui::Language lang;
        const char* page;
    } cases[] = {
        {"", 1, ui::Language::English, "help/en/topic-5.html"},
        {"[General]\nOnlineHelpLink=https://help.example.com\n", 0, ui::Language::English, "help/en/topic-5.html"},
        {"[General]\nOnlineHelpLink=javascript:alert(1)\n", 1, ui::Language::English, "help/en/topic-5.html"},
        {"[General]\nOnlineHelpLink=file:///etc\n", 1, ui::Language::German, "help/de/topic-5.html"},
        {"", 1, ui::Language::French, "help/en/topic-5.html"},   // no French page: the English one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // Replaced in each pass while the page lives on, so the link too must be read at the
        // click.
        ScopedSettings settings(c.ini);
        GlobalAppInstance().ui.UseOnlineHelp = c.online;
        ui::setUiLanguage(c.lang);
        capture.opened.clear();
        home.HelpButton->click();
        // Exactly one address: a refused link must not be opened in addition to the installed
        // page.
        ASSERT_EQ(capture.opened.size(), 1);
        EXPECT_EQ(capture.opened[0].toString(), local(c.page));
    }
    setLanguage(ui::Language::English);
}

TEST(HelpPages, EveryPageTopicHasItsInstalledPage)
{
    // The pages the program opens, as the build installs them beside it.
    for (const char* page : {"en/topic-5.html", "de/topic-5.html"}) {
        // The path is relative to the test's build directory, so the application's help pages must
        // be in place before this test runs.
        const QString path = QStringLiteral(QDR_TEST_BINARY_DIR "/../../app/help/") + QLatin1String(page);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_TRUE(f.readAll().contains("id=\"topic-5\"")) << qPrintable(path);
    }
}

} // namespace

namespace {

TEST_F(PageFrameTest, AboutAndLaboratoryServicesRunModallyOverThePage)
{
    ScopedSettings settings("[EN]\nLabTitle=Partner Lab\n");
    MainWindow home;
    home.show();
    bool aboutShown = false;
    // Queued before the click, so that it also runs if the click stays inside the dialog's event
    // loop until the dialog ends.
    QTimer::singleShot(0, [&] {
        auto* d = home.findChild<AboutDlg*>();
        ASSERT_NE(d, nullptr);
        aboutShown = d->isVisible() && d->isModal();
        d->reject();
    });
    home.AboutButton->click();
    // Keeps events running until the dialog has been seen and is no longer a child of the page.
    // The result is not used, as the two checks below tell which half failed.
    testutil::spinUntil([&] { return aboutShown && !home.findChild<AboutDlg*>(); });
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(home.findChild<AboutDlg*>(), nullptr) << "the dialog is gone once it ends";

    // The button exists because the fixture's SetUp() enables laboratory services.
    ASSERT_NE(home.LabServicesButton, nullptr);
    EXPECT_EQ(home.LabServicesButton->toolTip(), QStringLiteral("Partner Lab"));
    bool labShown = false;
    QTimer::singleShot(0, [&] {
        auto* d = home.findChild<LabServiceDlg*>();
        ASSERT_NE(d, nullptr);
        labShown = d->isVisible();
        d->reject();
    });
    home.LabServicesButton->click();
    testutil::spinUntil([&] { return labShown && !home.findChild<LabServiceDlg*>(); });
    EXPECT_TRUE(labShown);
    EXPECT_EQ(home.findChild<LabServiceDlg*>(), nullptr);
}

} // namespace

namespace {

TEST_F(PageFrameTest, OnlyThePressOnTheTitleBarDragsThePage)
{
    setScale(1.25f);
    MainWindow home;
    home.show();
    // The points lie on both sides of the edge: 800 * 1.25 = 1000 columns end at x = 999, and 30 *
    // 1.25 = 37.5 leaves y = 36 as the last row.
    const struct {
        QPoint at;
        Qt::MouseButton button;
        bool drags;
    } cases[] = {
        {{5, 5}, Qt::LeftButton, true},
        {{999, 36}, Qt::LeftButton, true},      // 800 x 30 scaled: up to (999, 36)
        {{1000, 10}, Qt::LeftButton, false},
        {{100, 37}, Qt::LeftButton, false},     // the tool bar row
        {{5, 5}, Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        // The flag is global, so it is cleared to keep one case from deciding the next.
        ui::DialogDragActive = false;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), home.mapToGlobal(QPointF(c.at)), c.button, c.button,
                          Qt::NoModifier);
        // sendEvent() delivers synchronously, so the flag can be read on the next line.
        QCoreApplication::sendEvent(&home, &press);
        EXPECT_EQ(ui::DialogDragActive, c.drags) << c.at.x() << "," << c.at.y();
        // A release names the button that went up but reports none as still held, hence NoButton
        // for the held buttons.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.at), home.mapToGlobal(QPointF(c.at)), c.button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&home, &release);
        EXPECT_FALSE(ui::DialogDragActive);
    }
}

} // namespace
