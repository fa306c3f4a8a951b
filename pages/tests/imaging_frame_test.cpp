// The imaging pages' frame and the location page's disk-image choice,
// offscreen: the frame values of the three pages, the tool strip tick by
// tick, help, closing, re-translation, and the Select Option popup with its
// overlay.
#include "page_fixture.h"
#include "pages/disk_image_choice.h"
#include "pages/drive_list_window.h"
#include "pages/imaging_frame.h"
#include "tests/support/test_util.h"
#include "widgets/custom_buttons.h"
#include "widgets/lab_dialogs.h"
#include "widgets/language.h"
#include "widgets/tests/url_capture.h"

#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QSettings>
#include <QTextEdit>
#include <QKeyEvent>
#include <QTimer>
#include <optional>

namespace {

using pages::ImagingPage;

// An imaging page with the frame only, as the three pages start.
class FramePage : public pages::ImagingPageFrame {
public:
    // The frame is built in this constructor and not in the base's, so a call to the virtual
    // retranslatePage during building already reaches the override below.
    explicit FramePage(ImagingPage page) : ImagingPageFrame(page, nullptr)
    {
        buildImagingFrame();
        finishFrame();
    }
    // Building may already have raised this count, so a test compares it before and after a change
    // and does not expect a fixed number.
    int retranslations = 0;

protected:
    void retranslatePage() override { ++retranslations; }
};

constexpr ImagingPage kPages[] = {ImagingPage::CreateImage, ImagingPage::CreatingImage, ImagingPage::RecoveryFromImage};

class ImagingFrameTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
    }
    void TearDown() override
    {
        // The tests switch languages freely and may stop at the last one of their table, so
        // English is restored here before the base fixture is torn down.
        setLanguage(ui::Language::English);
        PageTest::TearDown();
    }
};

TEST_F(ImagingFrameTest, TheThreePagesDifferOnlyWhereTheirValuesSay)
{
    // Each row lists the values in which the pages may differ. The Creating Image window stands
    // apart with its greyed laboratory picture and a Close that ends nothing but the window.
    const struct {
        ImagingPage page;
        const char* objectName;
        const char* topic;
        int keep;
        bool labDisabledImage;
        bool closeOnly;
    } cases[] = {
        {ImagingPage::CreateImage, "CreateImageDlg", "topic-20", 5, false, false},
        {ImagingPage::CreatingImage, "CreatingImageWindow", "topic-20", 6, true, true},
        {ImagingPage::RecoveryFromImage, "RecoveryFromImageWindow", "topic-21", 7, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        const pages::PageSpec& spec = pages::imagingPageSpec(c.page);
        FramePage page(c.page);
        EXPECT_EQ(page.objectName(), QLatin1String(c.objectName));
        EXPECT_STREQ(spec.helpTopic, c.topic);
        EXPECT_EQ(spec.releaseKeep, c.keep);
        EXPECT_EQ(spec.labDisabledImage, c.labDisabledImage);
        EXPECT_EQ(spec.closeOnlyClosesWindow, c.closeOnly);
        // From here on the values are the same for the three pages. No resume button is wanted, so
        // its pointer stays null, while Back and Home must exist.
        EXPECT_TRUE(spec.backAndHome);
        EXPECT_FALSE(spec.resumeRecovery);
        EXPECT_EQ(page.ResumeRecoveryButton, nullptr);
        EXPECT_NE(page.BackButton, nullptr);
        EXPECT_NE(page.HomeButton, nullptr);
        EXPECT_EQ(page.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
        EXPECT_EQ(page.TitleTextLabel->text(), QStringLiteral("Quorvex Marlune for Data Recovery"));
        EXPECT_TRUE(page.windowFlags().testFlag(Qt::FramelessWindowHint));
    }
}

TEST_F(ImagingFrameTest, GeometryAndPicturesAtTheThreeScales)
{
    // Sizes are the values at scale 1 times the scale, with the fraction dropped: at 1.25 the
    // title button's 45 by 29 becomes 56 by 36, and the strip's 286 gives 357 from 357.5. At 1.1
    // the sizes still scale but there are no pictures, hence the null set.
    const struct {
        float scale;
        QSize window, titleButton, toolButton;
        int strip, stripLab;
        const char* set;
    } cases[] = {
        {1.0f, {880, 620}, {45, 29}, {20, 20}, 256, 286, "96-DPI"},
        {1.25f, {1100, 775}, {56, 36}, {25, 25}, 320, 357, "120-DPI"},
        {1.5f, {1320, 930}, {67, 43}, {30, 30}, 384, 429, "144-DPI"},
        {1.1f, {968, 682}, {49, 31}, {22, 22}, 281, 314, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        for (int lab : {0, 1}) {
            // Set before the page is built. The laboratory button makes the strip wider, 286
            // instead of 256 at scale 1.
            GlobalAppInstance().ui.LabServiceEnabled = static_cast<std::uint8_t>(lab);
            for (ImagingPage kind : kPages) {
                FramePage page(kind);
                EXPECT_EQ(page.size(), c.window);
                EXPECT_EQ(page.CloseButton->size(), c.titleButton);
                EXPECT_EQ(page.HelpButton->size(), c.toolButton);
                EXPECT_EQ(page.ToolStrip->width(), lab ? c.stripLab : c.strip);
                // Without a picture set the sheets and pixmaps must be empty, and the picture
                // checks further down do not apply.
                if (!c.set) {
                    EXPECT_TRUE(page.HelpButton->styleSheet().isEmpty());
                    EXPECT_TRUE(page.Separator1->pixmap().isNull());
                    continue;
                }
                const QString set = QLatin1String(c.set);
                EXPECT_TRUE(page.BackButton->styleSheet().contains(set + QStringLiteral("/img_Back.png")));
                EXPECT_FALSE(page.Separator2->pixmap().isNull());
                if (!lab)
                    continue;
                // Only the Creating Image window greys its laboratory button.
                const QString sheet = page.LabServicesButton->styleSheet();
                EXPECT_TRUE(sheet.contains(QStringLiteral("/Services/") + set + QStringLiteral("/img_LabService.png")));
                // Comparing the two truth values checks both directions: the disabled picture must
                // be there for Creating Image and absent for the other two pages.
                EXPECT_EQ(sheet.contains(QStringLiteral(":disabled { border-image: url(:/images/Services/") + set +
                                         QStringLiteral("/img_LabServiceDisabled.png)")),
                          kind == ImagingPage::CreatingImage)
                    << qPrintable(sheet);
            }
        }
    }
}

// The strip's timetable, as a list of the items shown after each step.
TEST_F(ImagingFrameTest, ToolStripStepTables)
{
    for (int lab : {1, 0}) {
        SCOPED_TRACE(lab ? "with laboratory services" : "without");
        GlobalAppInstance().ui.LabServiceEnabled = static_cast<std::uint8_t>(lab);
        for (ImagingPage kind : kPages) {
            FramePage page(kind);
            // isVisible() is false for a child of a hidden window, so the page has to be shown
            // before the strip's items can be examined.
            page.show();
            // Opening and folding, one item per step (every second tick).
            std::vector<QWidget*> opening{page.Separator1, page.BackButton, page.HomeButton, page.Separator2,
                                          page.SettingsButton, page.Separator3};
            // Folding is the exact reverse of opening: the item revealed last, Separator4, is the
            // first to go.
            std::vector<QWidget*> folding{page.Separator4, page.HelpButton, page.AboutButton};
            // The laboratory button sits between the two fixed groups in both lists, so it is
            // added before the loops below append the rest.
            if (lab) {
                opening.push_back(page.LabServicesButton);
                folding.push_back(page.LabServicesButton);
            }
            // The casts give the braced list a single element type, without which the loop would
            // not compile for a mix of labels and buttons.
            for (QWidget* w : {static_cast<QWidget*>(page.AboutButton), static_cast<QWidget*>(page.HelpButton),
                               static_cast<QWidget*>(page.Separator4)})
                opening.push_back(w);
            for (QWidget* w : {static_cast<QWidget*>(page.Separator3), static_cast<QWidget*>(page.SettingsButton),
                               static_cast<QWidget*>(page.Separator2), static_cast<QWidget*>(page.HomeButton),
                               static_cast<QWidget*>(page.BackButton), static_cast<QWidget*>(page.Separator1)})
                folding.push_back(w);
            ASSERT_EQ(opening.size(), lab ? 10u : 9u);
            for (QWidget* w : opening)
                EXPECT_FALSE(w->isVisible()) << "the strip starts folded";
            EXPECT_EQ(page.AnimationTimer, nullptr);

            page.ShowFlatMenu();
            ASSERT_NE(page.AnimationTimer, nullptr);
            // At 15 ms a tick, the 25 ticks of a full run take 375 ms.
            EXPECT_EQ(page.AnimationTimer->interval(), 15);
            for (int tick = 1; tick <= 25; ++tick) {
                // The slot is called by hand and no events are handled in between, so the running
                // timer adds no ticks of its own and the count stays exact.
                page.OnToolBarTimerSlot();
                const int step = tick / 2;
                // At tick 1 the step is 0 and nothing shows; tick 2 brings the first item. The
                // tenth item appears at step 10, tick 20, and the remaining ticks change nothing
                // before the timer stops at tick 25.
                for (std::size_t k = 0; k < opening.size(); ++k)
                    EXPECT_EQ(opening[k]->isVisible(), int(k) < step) << "opening tick " << tick << " item " << k;
                EXPECT_EQ(page.AnimationTimer->isActive(), tick < 25) << "tick " << tick;
            }

            // Folding hides nothing at steps 1 and 2, then right to left.
            page.FlatMenuButton->setChecked(false);
            // setChecked() does not emit clicked, so the slot a real click would reach is called
            // directly.
            page.OnFlatMenuClicked();
            for (int tick = 1; tick <= 25; ++tick) {
                page.OnToolBarTimerSlot();
                const int step = tick / 2;
                // Item k stays until step k + 3. The first item goes at step 3, tick 6, and the
                // tenth at step 12, tick 24, one tick before the timer stops.
                for (std::size_t k = 0; k < folding.size(); ++k)
                    EXPECT_EQ(folding[k]->isVisible(), step < int(k) + 3) << "folding tick " << tick << " item " << k;
                EXPECT_EQ(page.AnimationTimer->isActive(), tick < 25);
            }
            for (QWidget* w : opening)
                EXPECT_FALSE(w->isVisible());
        }
    }
}

TEST_F(ImagingFrameTest, AClickDuringTheAnimationTurnsItAround)
{
    FramePage page(ImagingPage::CreateImage);
    page.show();
    page.ShowFlatMenu();
    // Ten ticks make five steps, so the fifth item, the settings button, is shown and the sixth,
    // Separator3, is not. The two assertions confirm that the strip stands halfway.
    for (int tick = 0; tick < 10; ++tick)
        page.OnToolBarTimerSlot();   // five items shown, up to Advanced Settings
    ASSERT_TRUE(page.SettingsButton->isVisible());
    ASSERT_FALSE(page.Separator3->isVisible());

    page.FlatMenuButton->click();   // the user's click folds from step 1
    EXPECT_FALSE(page.FlatMenuButton->isChecked());
    // The progress returns to zero and does not continue from the ten ticks already run, so
    // folding needs its full 25 ticks, which the loop below supplies.
    EXPECT_FLOAT_EQ(page.AnimationProgress, 0.0f);
    EXPECT_TRUE(page.AnimationTimer->isActive());
    for (int tick = 0; tick < 25; ++tick)
        page.OnToolBarTimerSlot();
    for (const auto& e : page.stripTimetable())
        EXPECT_FALSE(e.item->isVisible());

    // And on its own timer: opened 375 ms after the click.
    page.ShowFlatMenu();
    // Here the timer drives the slot itself, which it can do only while events are handled, so the
    // test spins until the timer has stopped.
    ASSERT_TRUE(testutil::spinUntil([&] { return !page.AnimationTimer->isActive(); }));
    for (const auto& e : page.stripTimetable())
        EXPECT_TRUE(e.item->isVisible());
}

TEST_F(ImagingFrameTest, HelpOpensThePageTopicInTheLanguage)
{
    // Released first, because assignment alone would build the new store while the old one still
    // exists.
    settings.reset();
    // The configured link ends in a slash, and the expected address still has a single slash
    // before "onlinehelp".
    settings = std::make_unique<ScopedSettings>(QByteArray("[General]\nOnlineHelpLink=https://help.example.com/\n"));
    UrlCapture urls;
    // German, French, Italian and Spanish have a code of their own; Japanese and Chinese fall back
    // to the English help.
    const struct {
        ui::Language lang;
        const char* code;
    } languages[] = {{ui::Language::German, "de"}, {ui::Language::French, "fr"},  {ui::Language::Italian, "it"},
                     {ui::Language::Spanish, "es"}, {ui::Language::English, "en"}, {ui::Language::Japanese, "en"},
                     {ui::Language::Chinese, "en"}};
    for (ImagingPage kind : kPages) {
        FramePage page(kind);
        const char* topic = kind == ImagingPage::RecoveryFromImage ? "topic-21" : "topic-20";
        for (const auto& l : languages) {
            // The page was built before this switch and is not rebuilt, so the address has to be
            // put together at the click, from the language in force then.
            ui::setUiLanguage(l.lang);
            urls.opened.clear();
            page.HelpButton->click();
            ASSERT_EQ(urls.opened.size(), 1);
            EXPECT_EQ(urls.opened.front().toString(),
                      QStringLiteral("https://help.example.com/onlinehelp/%1/data-recovery/help.html#%2")
                          .arg(QLatin1String(l.code), QLatin1String(topic)));
        }
    }
}

TEST_F(ImagingFrameTest, WithoutOnlineHelpTheInstalledPageOpens)
{
    // The folder and the online flag belong to the shared application object. Both are put back at
    // the end of the test.
    const QString appDir = GlobalAppInstance().product.AppDirPath;
    GlobalAppInstance().product.AppDirPath = QStringLiteral(QDR_TEST_BINARY_DIR "/../../app");
    GlobalAppInstance().ui.UseOnlineHelp = 0;
    UrlCapture urls;
    // French falls back to the English file here, although the online help has a French address.
    // The installed pages and the online ones follow different language lists.
    const struct {
        ImagingPage page;
        ui::Language lang;
        const char* file;
    } cases[] = {
        {ImagingPage::CreateImage, ui::Language::English, "help/en/topic-20.html"},
        {ImagingPage::CreatingImage, ui::Language::German, "help/de/topic-20.html"},
        {ImagingPage::RecoveryFromImage, ui::Language::German, "help/de/topic-21.html"},
        {ImagingPage::RecoveryFromImage, ui::Language::French, "help/en/topic-21.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui::setUiLanguage(c.lang);
        FramePage page(c.page);
        urls.opened.clear();
        page.HelpButton->click();
        ASSERT_EQ(urls.opened.size(), 1);
        const QUrl url = urls.opened.front();
        EXPECT_TRUE(url.toString().endsWith(QLatin1String(c.file))) << qPrintable(url.toString());
        // The address alone would not show that the page exists. The file is opened, and it must
        // contain an element with the topic's id.
        QFile f(url.toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(QByteArray("id=\"") + pages::imagingPageSpec(c.page).helpTopic + "\""));
    }
    GlobalAppInstance().product.AppDirPath = appDir;
    GlobalAppInstance().ui.UseOnlineHelp = 1;
}

TEST_F(ImagingFrameTest, LanguageChangeEmptiesTheTitleAndRetranslatesTheTooltips)
{
    FramePage page(ImagingPage::RecoveryFromImage);
    // Taken after construction, so that only calls caused by the language change count. The check
    // below asks for more than before, not for an exact number.
    const int before = page.retranslations;
    setLanguage(ui::Language::German);
    EXPECT_TRUE(page.windowTitle().isEmpty());
    EXPECT_EQ(page.BackButton->toolTip(), QStringLiteral("Zurück"));
    EXPECT_EQ(page.SettingsButton->toolTip(), QStringLiteral("Erweiterte Einstellungen"));
    EXPECT_GT(page.retranslations, before);
    EXPECT_EQ(page.TitleTextLabel->text(), QStringLiteral("Quorvex Marlune for Data Recovery"));
}

// Closing: the Create Image and Recovery from Image pages end the program
// (after the consultation offer when it is wanted); the Creating Image
// window only closes.
class ImagingCloseTest : public ImagingFrameTest {
protected:
    // Clicks Close inside a running event loop; returns the loop's exit code,
    // or none when the loop did not end.
    std::optional<int> clickClose(FramePage& page, const std::function<void()>& duringClose = {})
    {
        // Shows that the queued click really ran; without it, a loop that ended for another reason
        // could pass for a close.
        bool clicked = false;
        // Ends the loop when the close did not.
        QTimer guard;
        guard.setSingleShot(true);
        // 99 marks a loop that the guard ended. A close that ends the program gives 0, so the two
        // outcomes can be told apart.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // The offer opens without waiting: the guard runs from when it has
        // been answered, long enough for a loaded machine to deliver the answer.
        QTimer::singleShot(0, [&] {
            if (duringClose) {
                // Queued before the click, so it runs once the click has returned and the offer is
                // open. The guard starts after the answer.
                QTimer::singleShot(0, [&] {
                    duringClose();
                    guard.start(500);
                });
            }
            // The click has to happen inside the running loop, because an exit request made before
            // exec() has no effect.
            page.CloseButton->click();
            clicked = true;
            if (!duringClose)
                guard.start(500);
        });
        const int code = QCoreApplication::exec();
        // When the close ended the loop first, the guard may still be pending and is stopped here.
        guard.stop();
        EXPECT_TRUE(clicked);
        if (code == 99)
            return std::nullopt;
        return code;
    }
};

TEST_F(ImagingCloseTest, WithoutTheOfferTheProgramEnds)
{
    // A missing entry and an explicit false must behave alike: no offer, and the program ends.
    for (const QByteArray& ini : {QByteArray(), QByteArray("[General]\nLabConsultation=false\n")}) {
        for (ImagingPage kind : {ImagingPage::CreateImage, ImagingPage::RecoveryFromImage}) {
            SCOPED_TRACE(pages::imagingPageContext(kind));
            ScopedSettings s(ini);
            // The page must be on the heap, because the close destroys it. The test neither
            // deletes it nor uses it afterwards.
            MainWindow* home = new MainWindow;   // the long-lived pages and engines
            ASSERT_NE(GlobalAppInstance().pages.NtfsScanner.object(), nullptr);
            FramePage page(kind);
            page.show();
            EXPECT_EQ(clickClose(page), std::optional<int>(0));
            EXPECT_FALSE(page.isVisible());
            // No dialog may even have been created, which is stronger than none being visible.
            EXPECT_EQ(page.findChild<LabConsultDlg*>(), nullptr);
            EXPECT_EQ(GlobalAppInstance().pages.NtfsScanner.object(), nullptr) << "the engines are released";
            EXPECT_EQ(GlobalAppInstance().pages.MainWindowPage.get(), nullptr) << "the home page is not kept";
            // The two pages pass different keep values, yet the checks above expect the same for
            // both: neither the engines nor the home page is kept.
            EXPECT_EQ(page.pageSpec().releaseKeep, kind == ImagingPage::CreateImage ? 5 : 7);
            Q_UNUSED(home);   // released by the close
        }
    }
}

TEST_F(ImagingCloseTest, TheOfferTickedWritesFalseToTheUserStore)
{
    ScopedSettings s("[General]\nLabConsultation=true\n[EN]\nLabConsultationNo=+44 20 7946 0000\n");
    {
        FramePage page(ImagingPage::RecoveryFromImage);
        page.show();
        // Ended another way: nothing written, the page stays.
        EXPECT_EQ(clickClose(page,
                             [&] {
                                 auto* d = page.findChild<LabConsultDlg*>();
                                 // A failed ASSERT leaves this lambda alone. clickClose then
                                 // starts its guard as usual, so the loop still ends.
                                 ASSERT_NE(d, nullptr);
                                 EXPECT_TRUE(d->textEdit->toPlainText().contains(
                                     QLatin1String("Call Us: +44 20 7946 0000")));
                                 // Rejecting the offer is not an answer, so the close is given up
                                 // and the guard ends the loop.
                                 d->reject();
                             }),
                  std::nullopt);
        EXPECT_TRUE(page.isVisible());
        // Reads the user store's file through a separate QSettings, so it shows what was written
        // and not what the program holds in memory.
        EXPECT_FALSE(QSettings(s.paths().userStoreFile, QSettings::IniFormat).contains(QStringLiteral("LabConsultation")));

        EXPECT_EQ(clickClose(page,
                             [&] {
                                 // value(0) gives null for an empty list, which the assertion
                                 // below can report.
                                 auto* d = page.findChildren<LabConsultDlg*>().value(0);
                                 ASSERT_NE(d, nullptr);
                                 // The box has to be ticked before Close is pressed, since the
                                 // answer is taken when the offer closes.
                                 d->checkBox->click();
                                 d->CloseButton->click();
                             }),
                  std::optional<int>(0));
        EXPECT_FALSE(page.isVisible());
    }
    // Reads the stores again, so that the false just written decides the next question and the
    // last close of this test.
    s.reload();
    EXPECT_FALSE(ui::labConsultationWanted(ui::LabConsultCaller::Page));
    EXPECT_EQ(QSettings(s.paths().userStoreFile, QSettings::IniFormat).value(QStringLiteral("LabConsultation")).toString(),
              QStringLiteral("false"));
    // The next close ends at once, without the offer.
    FramePage page(ImagingPage::CreateImage);
    page.show();
    EXPECT_EQ(clickClose(page), std::optional<int>(0));
    EXPECT_EQ(page.findChild<LabConsultDlg*>(), nullptr);
}

TEST_F(ImagingCloseTest, TheCreatingImageWindowOnlyCloses)
{
    // The offer is wanted here, so its absence below is due to the kind of page and not to the
    // setting.
    ScopedSettings s("[General]\nLabConsultation=true\n");
    // This home page can live on the stack, since closing the Creating Image window releases
    // nothing; the last check finds the engine still there.
    MainWindow home;
    home.show();   // closing the last shown window would end the loop by itself
    FramePage page(ImagingPage::CreatingImage);
    page.show();
    EXPECT_EQ(clickClose(page), std::nullopt) << "the program goes on";
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(page.findChild<LabConsultDlg*>(), nullptr);
    EXPECT_NE(GlobalAppInstance().pages.NtfsScanner.object(), nullptr);
}

// The Select Option popup and the overlay.
class DiskImageChoiceTest : public ImagingFrameTest {
protected:
    void SetUp() override
    {
        ImagingFrameTest::SetUp();
        // The setter returns the function it replaces, which is kept for TearDown. The replacement
        // records each hand-over and opens no further page.
        previous = pages::setDiskImageHandOver([this](pages::PageFrame* page, pages::DiskImageChoice choice) {
            handOvers.push_back({page, choice});
        });
    }
    void TearDown() override
    {
        // The installed function captures this fixture, so it has to be taken out before the
        // fixture is destroyed.
        pages::setDiskImageHandOver(std::move(previous));
        ImagingFrameTest::TearDown();
    }

    // Chooses the disk-image tile and presses Scan; `inside` runs while the
    // popup is up.
    void scanDiskImage(DriveListWindow* location, const std::function<void(CreateImagePopUpWidget*)>& inside)
    {
        bool ran = false;
        // Queued before Scan is clicked, so it runs at the first turn of the event loop, when the
        // popup is already open.
        QTimer::singleShot(0, [&] {
            auto* popup = location->findChild<CreateImagePopUpWidget*>();
            // A failure here leaves the lambda with `ran` still false, which the final expectation
            // then reports in the test itself.
            ASSERT_NE(popup, nullptr);
            ran = true;
            inside(popup);
        });
        // A test may call this several times, and the tile can still be chosen from the call
        // before, so it is clicked only when needed.
        if (!location->DiskImageButton->isChecked())
            location->DiskImageButton->click();
        ASSERT_TRUE(location->DiskImageButton->isChecked());
        location->ScanButton->click();
        // The popup is opened without waiting: its answer is in once it closed.
        testutil::spinUntil([&] {
            // The popup is hidden when it closes and not deleted, so it can still be found and its
            // visibility tells that the answer is in.
            const auto* popup = location->findChild<CreateImagePopUpWidget*>();
            return ran && popup && !popup->isVisible();
        });
        EXPECT_TRUE(ran);
    }

    std::vector<std::pair<pages::PageFrame*, pages::DiskImageChoice>> handOvers;
    pages::DiskImageHandOver previous;
};

TEST_F(DiskImageChoiceTest, TheDiskImageTileAsksAndNextHandsOver)
{
    GlobalApp& app = GlobalAppInstance();
    MainWindow home;
    // The pointer is read after the home page has been built, and the assertion makes sure that a
    // location page exists by then.
    DriveListWindow* location = app.pages.DriveListInstance;
    ASSERT_NE(location, nullptr);
    home.show();
    home.SelectAllCategories();
    home.NextButton->click();
    ASSERT_TRUE(location->isVisible());

    // Next with Create Image, the choice every showing starts with.
    scanDiskImage(location, [&](CreateImagePopUpWidget* popup) {
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->isModal());
        EXPECT_TRUE(popup->CreateImageButton->isChecked());
        EXPECT_FALSE(popup->RecoverFromImageButton->isChecked());
        auto* splash = location->findChild<CreateImageSplashWidget*>();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(splash->geometry(), location->geometry()) << "the overlay covers the location page";
        // Qt keeps a window's opacity in steps of 1/255, so 0.65 comes back as about 0.647 and an
        // exact comparison would fail.
        EXPECT_NEAR(splash->windowOpacity(), 0.65, 0.01);
        EXPECT_EQ(splash->palette().color(QPalette::Window), QColor(0, 0, 0));
        popup->NextButton->click();
    });
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].first, location);
    EXPECT_EQ(handOvers[0].second, pages::DiskImageChoice::CreateImage);
    // Both widgets stay with the location page after closing, so these pointers remain valid for
    // the later rounds.
    auto* popup = location->findChild<CreateImagePopUpWidget*>();
    auto* splash = location->findChild<CreateImageSplashWidget*>();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(splash->isVisible());

    // Recover from Existing Image; the next showing starts at Create Image again.
    scanDiskImage(location, [&](CreateImagePopUpWidget* p) {
        p->RecoverFromImageButton->click();
        EXPECT_TRUE(p->RecoverFromImageButton->isChecked());
        EXPECT_FALSE(p->CreateImageButton->isChecked());
        p->RecoverFromImageButton->click();   // clicking the chosen one keeps it
        EXPECT_TRUE(p->RecoverFromImageButton->isChecked());
        p->NextButton->click();
    });
    ASSERT_EQ(handOvers.size(), 2u);
    EXPECT_EQ(handOvers[1].second, pages::DiskImageChoice::RecoverFromImage);
    scanDiskImage(location, [&](CreateImagePopUpWidget* p) {
        EXPECT_TRUE(p->CreateImageButton->isChecked());
        // Next was pressed in the round before and must start unchecked again, so an old answer
        // cannot be taken for a new one.
        EXPECT_FALSE(p->NextButton->isChecked());
        EXPECT_FALSE(p->CloseButton->isChecked());
        // Close after switching leads nowhere.
        p->RecoverFromImageButton->click();
        p->CloseButton->click();
    });
    // The count is still two: closing hands nothing over, even though the choice had been switched
    // to the existing image.
    EXPECT_EQ(handOvers.size(), 2u);
    EXPECT_TRUE(popup->CloseButton->isChecked());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(location->isVisible());

    // Escape rejects the popup, and the overlay goes with it.
    scanDiskImage(location, [&](CreateImagePopUpWidget* p) {
        // The key goes straight to the popup, so the test does not depend on which window has the
        // focus offscreen.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &escape);
    });
    EXPECT_EQ(handOvers.size(), 2u);
    EXPECT_EQ(popup->result(), QDialog::Rejected);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(location->isVisible());
    EXPECT_EQ(location->findChildren<CreateImagePopUpWidget*>().size(), 1) << "made once";
    // The test disposes of the location page itself, and the popup and the overlay go with it as
    // its children.
    delete location;
}

TEST_F(DiskImageChoiceTest, PopupGeometryByLanguageAndScale)
{
    // Long texts move the two choices: German starts at 5 and its second choice ends at 135 + 314
    // = 449, just inside 450. French gets a dialog of 500. Japanese has the wider dialog but the
    // English positions. Scaled values lose their fraction, as in 117 times 1.5 = 175.
    const struct {
        ui::Language lang;
        float scale;
        QSize dialog;
        QRect createImage, recover, next, close;
    } cases[] = {
        {ui::Language::English, 1.0f, {450, 214}, {40, 80, 121, 28}, {180, 80, 221, 28}, {120, 140, 117, 32}, {270, 140, 117, 32}},
        {ui::Language::German, 1.0f, {450, 214}, {5, 80, 121, 28}, {135, 80, 314, 28}, {120, 140, 117, 32}, {270, 140, 117, 32}},
        {ui::Language::French, 1.0f, {500, 214}, {4, 80, 130, 28}, {148, 80, 348, 28}, {130, 140, 117, 32}, {280, 140, 117, 32}},
        {ui::Language::Italian, 1.0f, {450, 214}, {40, 80, 121, 28}, {180, 80, 221, 28}, {120, 140, 117, 32}, {270, 140, 117, 32}},
        {ui::Language::Japanese, 1.0f, {500, 214}, {40, 80, 121, 28}, {180, 80, 221, 28}, {120, 140, 117, 32}, {270, 140, 117, 32}},
        {ui::Language::French, 1.5f, {750, 321}, {6, 120, 195, 42}, {222, 120, 522, 42}, {195, 210, 175, 48}, {420, 210, 175, 48}},
        {ui::Language::English, 1.25f, {562, 267}, {50, 100, 151, 35}, {225, 100, 276, 35}, {150, 175, 146, 40}, {337, 175, 146, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::languageCode(c.lang).toStdString() + " " + std::to_string(c.scale));
        // Scale and language are set before the popup is built, so this checks construction. The
        // next test covers a popup that already exists.
        setScale(c.scale);
        ui::setUiLanguage(c.lang);
        CreateImagePopUpWidget popup;
        EXPECT_EQ(popup.size(), c.dialog);
        EXPECT_EQ(popup.CreateImageButton->geometry(), c.createImage);
        EXPECT_EQ(popup.RecoverFromImageButton->geometry(), c.recover);
        EXPECT_EQ(popup.NextButton->geometry(), c.next);
        EXPECT_EQ(popup.CloseButton->geometry(), c.close);
    }
}

TEST_F(DiskImageChoiceTest, ALanguageChangeRetranslatesAndMovesThePopup)
{
    CreateImagePopUpWidget popup;
    EXPECT_EQ(popup.objectName(), QStringLiteral("CreateImagePopupWdget"));
    EXPECT_EQ(popup.NextButton->text(), QStringLiteral("Next"));
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.windowModality(), Qt::ApplicationModal);
    setLanguage(ui::Language::German);
    EXPECT_EQ(popup.label->text(), QStringLiteral("Option auswählen"));
    EXPECT_EQ(popup.CreateImageButton->text(), QStringLiteral("Abbild erstellen"));
    EXPECT_EQ(popup.NextButton->text(), QStringLiteral("Weiter"));
    EXPECT_EQ(popup.CloseButton->text(), QStringLiteral("Schließen"));
    // The popup was built in English, with this button at 40 and the second one 221 wide. The
    // German values show that the change moved it without rebuilding.
    EXPECT_EQ(popup.CreateImageButton->x(), 5);
    EXPECT_EQ(popup.RecoverFromImageButton->width(), 314);
}

TEST_F(DiskImageChoiceTest, TheOverlayIsABlackFramelessDialog)
{
    CreateImageSplashWidget splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("CreateImageSplashWdgt"));
    // This is the overlay's size before it is used; over a location page it takes on that page's
    // geometry.
    EXPECT_EQ(splash.size(), QSize(491, 283));
    EXPECT_EQ(splash.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Quorvex Data Recovery"));
    // The popup takes the activation away from the overlay, so the colour has to be the same in
    // each group or the overlay would change its look.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(splash.palette().color(g, QPalette::Window), QColor(0, 0, 0));
    EXPECT_TRUE(splash.findChildren<QWidget*>().isEmpty()) << "no widgets of its own";
}

TEST_F(DiskImageChoiceTest, ButtonPicturesFollowTheScale)
{
    // A scale of 2.0 uses the largest set, 144-DPI, while 1.1 matches none and leaves the buttons
    // without pictures.
    const struct {
        float scale;
        const char* set;
    } cases[] = {{1.0f, "96-DPI"}, {1.25f, "120-DPI"}, {1.5f, "144-DPI"}, {2.0f, "144-DPI"}, {1.1f, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        CreateImagePopUpWidget popup;
        if (!c.set) {
            EXPECT_TRUE(popup.NextButton->styleSheet().isEmpty());
            EXPECT_TRUE(popup.CreateImageButton->icon().isNull());
            continue;
        }
        const QString set = QLatin1String(c.set);
        // The four states name the same picture. arg() replaces every %1 in the text, so one
        // argument is enough.
        EXPECT_EQ(popup.NextButton->styleSheet(),
                  QStringLiteral("QPushButton{ border-image: url(:/images/CreateImage/%1/img_Next.png);color:#ffffff}"
                                 "QPushButton:hover { border-image: url(:/images/CreateImage/%1/img_Next.png);color:#ffffff}"
                                 "QPushButton:pressed { border-image: url(:/images/CreateImage/%1/img_Next.png);color:#ffffff}"
                                 "QPushButton:disabled { border-image: url(:/images/CreateImage/%1/img_Next.png);color:#ffffff}")
                      .arg(set));
        EXPECT_TRUE(popup.CloseButton->styleSheet().contains(set + QStringLiteral("/img_Close.png);color:#747474}")));
        // Calls the slot directly to switch the choice, so that the chosen text is seen in blue
        // and the other one in black.
        popup.OnRecoverFromImageButtonSelect();
        EXPECT_FALSE(popup.CreateImageButton->icon().isNull());
        EXPECT_EQ(popup.RecoverFromImageButton->palette().color(QPalette::Active, QPalette::ButtonText), QColor(3, 129, 255));
        EXPECT_EQ(popup.CreateImageButton->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));
        // Qt does not fail on a style sheet that names a missing picture, so the files are looked
        // up in the resources separately.
        for (const QString& file : {QStringLiteral("img_RadioActive.png"), QStringLiteral("img_RadioDisable.png"),
                                    QStringLiteral("img_Next.png"), QStringLiteral("img_Close.png")})
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/CreateImage/%1/%2").arg(set, file))) << qPrintable(file);
    }
}

} // namespace
