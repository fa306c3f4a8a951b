// The home page: the category tiles, the rule between "All Data" and the
// six single categories, the recovery-category flags Next stores, the page
// singletons and re-translation.
#include "page_fixture.h"
#include "pages/home_page_hook.h"
#include "startup/main_window_factory.h"
#include "widgets/custom_buttons.h"

#include <QLabel>
#include <QTimer>
#include <array>

namespace {

// The seven flags in the order All, Documents, Folders, Emails, Photos, Videos, Audio.
using Flags = std::array<int, 7>;

// Reads the flags into one array so that a whole choice is compared at once. Videos come before
// Audio here, while the tile lists below put Audios first.
Flags storedFlags()
{
    const ScanState& s = GlobalAppInstance().scan;
    return {s.RecoverAllTypes, s.RecoverDocuments, s.RecoverFolders, s.RecoverEmails,
            s.RecoverPhotos,   s.RecoverVideos,    s.RecoverAudio};
}

class HomePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        // Stale flags from an earlier choice; Next must overwrite all seven.
        ScanState& s = GlobalAppInstance().scan;
        // With everything at 1, an expected 0 proves that the flag was written. The "only Folders"
        // case, for one, needs six flags cleared as well as one set.
        s.RecoverAllTypes = s.RecoverDocuments = s.RecoverFolders = s.RecoverEmails = 1;
        s.RecoverPhotos = s.RecoverVideos = s.RecoverAudio = 1;
    }
};

TEST_F(HomePageTest, TilesKeepAllDataInStepWithTheSixCategories)
{
    struct Case {
        const char* name;
        bool startAllChosen;
        // Pointers to members let the table name tiles before a window exists; each case applies
        // them to its own new MainWindow.
        std::vector<CustomButton* MainWindow::*> clicks;
        bool allDataChecked;
        bool nextEnabled;
        Flags flags;   // stored by Next
        // The expected result of StoreRecoveryCategories. It is false when nothing is chosen, and
        // the flags are still expected to be all 0, so a refused choice clears the stale ones too.
        bool stored;
    };
    // A case is a start state plus clicks. For "unchecking Photos leaves five", seven tiles start
    // checked and one click takes off Photos and All Data with it, which gives {0, 1, 1, 1, 0, 1,
    // 1} and leaves Next enabled.
    const std::vector<Case> cases = {
        {"unchecking All Data clears every tile", true, {&MainWindow::AllDataButton}, false, false,
         {0, 0, 0, 0, 0, 0, 0}, false},
        {"unchecking Photos leaves five", true, {&MainWindow::PhotosButton}, false, true, {0, 1, 1, 1, 0, 1, 1}, true},
        {"the sixth single tile checks All Data", false,
         {&MainWindow::OfficeDocumentsButton, &MainWindow::FoldersButton, &MainWindow::EmailsButton,
          &MainWindow::PhotosButton, &MainWindow::AudiosButton, &MainWindow::VideosButton},
         true, true, {1, 1, 1, 1, 1, 1, 1}, true},
        {"only Folders", false, {&MainWindow::FoldersButton}, false, true, {0, 0, 1, 0, 0, 0, 0}, true},
        {"only Videos and Audio (stored in flag order, not tile order)", false,
         {&MainWindow::VideosButton, &MainWindow::AudiosButton}, false, true, {0, 0, 0, 0, 0, 1, 1}, true},
        {"a tile clicked twice", false, {&MainWindow::EmailsButton, &MainWindow::EmailsButton}, false, false,
         {0, 0, 0, 0, 0, 0, 0}, false},
        {"All Data back on after a single tile went off", true,
         {&MainWindow::EmailsButton, &MainWindow::EmailsButton}, true, true, {1, 1, 1, 1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow home;
        if (c.startAllChosen) {
            home.SelectAllCategories();
        } else {
            home.AllDataButton->click();   // from nothing chosen
            // The second click takes back what the first one chose. The two assertions then
            // confirm the empty start that the cases with startAllChosen false rely on.
            home.AllDataButton->click();
            ASSERT_FALSE(home.AllDataButton->isChecked());
            ASSERT_FALSE(home.NextButton->isEnabled());
        }
        for (CustomButton* MainWindow::*tile : c.clicks)
            (home.*tile)->click();
        EXPECT_EQ(home.AllDataButton->isChecked(), c.allDataChecked);
        EXPECT_EQ(home.NextButton->isEnabled(), c.nextEnabled);
        // Called directly because its return value is checked and because clicking a disabled Next
        // would do nothing. It has to run before storedFlags is read.
        EXPECT_EQ(home.StoreRecoveryCategories(), c.stored);
        EXPECT_EQ(storedFlags(), c.flags);
    }
}

TEST_F(HomePageTest, NextStoresTheChoiceAfreshEachTime)
{
    MainWindow home;
    home.SelectAllCategories();
    for (CustomButton* t : {home.AllDataButton, home.OfficeDocumentsButton, home.FoldersButton, home.EmailsButton,
                            home.PhotosButton, home.AudiosButton, home.VideosButton})
        EXPECT_TRUE(t->isChecked());
    EXPECT_TRUE(home.NextButton->isEnabled());

    // Taking Photos off also unchecks All Data, so the flag for all types drops to 0 while the
    // five others stay at 1. That unchecked state is why the next click on All Data switches
    // everything on.
    home.PhotosButton->click();
    home.NextButton->click();
    EXPECT_EQ(storedFlags(), (Flags{0, 1, 1, 1, 0, 1, 1}));

    home.AllDataButton->click();   // on again: everything
    home.NextButton->click();
    EXPECT_EQ(storedFlags(), (Flags{1, 1, 1, 1, 1, 1, 1}));

    home.AllDataButton->click();   // nothing chosen: Next is disabled and stores nothing
    // Folders alone enables Next again, and its press must replace the seven ones of the press
    // before with a single one.
    home.FoldersButton->click();
    home.NextButton->click();
    EXPECT_EQ(storedFlags(), (Flags{0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(HomePageTest, CreatesTheEnginesOnceAndPublishesItself)
{
    GlobalApp& app = GlobalAppInstance();
    app.ReleaseOnClose(GlobalApp::KeepMainWindow);   // no engine left from an earlier test
    // If an engine were left over, the checks after construction would pass without the page
    // having created anything.
    ASSERT_EQ(app.pages.NtfsScanner.object(), nullptr);
    {
        // The inner scope ends the page's life while the test goes on, so that what its
        // destruction leaves behind can be checked.
        MainWindow home;
        EXPECT_EQ(app.pages.MainWindowInstance, &home);
        EXPECT_EQ(app.pages.MainWindowPage.get(), &home);
        EXPECT_NE(app.pages.NtfsScanner.object(), nullptr);
        EXPECT_NE(app.pages.HfsScanner.object(), nullptr) << "one engine serves HFS+ and HFS";
        EXPECT_EQ(home.objectName(), QStringLiteral("MainDialog"));
        EXPECT_EQ(home.AnimationTimer, nullptr);
        EXPECT_FALSE(home.isVisible()) << "the caller shows the page";
    }
    // Both references must be cleared by the page's own destruction, as nothing else is called in
    // between. Otherwise they would point at a dead stack object.
    EXPECT_EQ(app.pages.MainWindowInstance, nullptr);
    EXPECT_EQ(app.pages.MainWindowPage.get(), nullptr);
}

TEST_F(HomePageTest, TileLooksFollowTheImageSet)
{
    // The scale is set before the page is built. A scale of 1.5 picks the 144-DPI pictures, as 96
    // times 1.5 is 144.
    setScale(1.5f);
    MainWindow home;
    EXPECT_EQ(home.AllDataButton->size(), QSize(388, 87));
    // The sheet is compared character by character, so a change of spacing or rule order in the
    // code that builds it fails here too. Pressed and checked share one picture.
    EXPECT_EQ(home.AllDataButton->styleSheet(),
              QStringLiteral("QPushButton{border-image: url(:/images/Home/144-DPI/img_AllDataScan.png)}"
                             "QPushButton:hover { border-image: url(:/images/Home/144-DPI/img_AllDataScanHover.png)}"
                             "QPushButton:pressed { border-image: url(:/images/Home/144-DPI/img_AllDataScanChecked.png);}"
                             "QPushButton:checked { border-image: url(:/images/Home/144-DPI/img_AllDataScanChecked.png);}"));
    EXPECT_TRUE(home.PhotosButton->styleSheet().contains(QLatin1String("/img_PhotosSCan.png)")));
    EXPECT_TRUE(home.NextButton->styleSheet().startsWith(
        QLatin1String("QPushButton{border-image: url(:/images/Resources/144-DPI/img_NextButton.png);color:#ffffff}")));
}

TEST_F(HomePageTest, LanguageChangeRetranslatesTextsAndLeavesTheTitleEmpty)
{
    GlobalAppInstance().ui.LabServiceEnabled = 0;
    MainWindow home;
    // Checks one tile before the language changes, so that the later check has a state that could
    // be lost.
    home.PhotosButton->click();
    EXPECT_EQ(home.AllDataButton->TitleLabel->text(), QStringLiteral("All Data"));
    EXPECT_EQ(home.windowTitle(), QStringLiteral("Quorvex Data Recovery"));

    setLanguage(ui::Language::German);
    EXPECT_EQ(home.AllDataButton->TitleLabel->text(), QStringLiteral("Alle Daten"));
    EXPECT_EQ(home.EmailsButton->DescriptionLabel->text(), QStringLiteral("MS-Outlook-E-Mails usw."));
    EXPECT_EQ(home.DocumentsLabel->text(), QStringLiteral("Dokumente, Ordner & E-Mails"));
    EXPECT_EQ(home.NextButton->text(), QStringLiteral("Weiter"));
    EXPECT_TRUE(home.PageHeading->text().contains(QStringLiteral("Wählen Sie, was wiederhergestellt werden soll")));
    EXPECT_EQ(home.HelpButton->toolTip(), QStringLiteral("Hilfe"));
    EXPECT_EQ(home.SaveScanAction->text(), QStringLiteral("Scan speichern"));
    // An empty title is the expected result of a language change. The switch back to English below
    // shows that the title from construction does not return.
    EXPECT_TRUE(home.windowTitle().isEmpty());
    EXPECT_TRUE(home.PhotosButton->isChecked()) << "check states stay";

    setLanguage(ui::Language::English);
    EXPECT_EQ(home.NextButton->text(), QStringLiteral("Next"));
    EXPECT_TRUE(home.windowTitle().isEmpty()) << "the title stays empty for the rest of the run";
}

TEST_F(HomePageTest, LaboratoryToolTipComesFromTheSettings)
{
    settings.reset();   // one private store at a time
    // The title stands under the German section alone, so English keeps its built-in text and
    // German shows the configured one.
    settings = std::make_unique<ScopedSettings>("[DE]\nLabTitle=Laborservice Nord\n");
    MainWindow home;
    EXPECT_EQ(home.LabServicesButton->toolTip(), QStringLiteral("Quorvex Laboratory Services"));
    setLanguage(ui::Language::German);
    EXPECT_EQ(home.LabServicesButton->toolTip(), QStringLiteral("Laborservice Nord"));
    // Ends in English so that the German choice is not carried into a later test.
    setLanguage(ui::Language::English);
}

} // namespace

namespace {

TEST_F(HomePageTest, StartUpOpensTheHomePageWithEveryCategoryAndItsStripSliding)
{
    // Keeps a copy, because installing the home page's hooks overwrites the shared structure that
    // mainWindowHooks() returns by reference. The last line of the test writes the copy back.
    MainWindowHooks saved = mainWindowHooks();
    pages::installHomePageHooks();
    const MainWindowHooks& hooks = mainWindowHooks();
    // The create hook hands over ownership of the window, so the test holds it in a unique_ptr.
    std::unique_ptr<QWidget> window(hooks.create());
    auto* home = qobject_cast<MainWindow*>(window.get());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(GlobalAppInstance().pages.MainWindowInstance, home);
    for (CustomButton* t : {home->AllDataButton, home->OfficeDocumentsButton, home->FoldersButton, home->EmailsButton,
                            home->PhotosButton, home->AudiosButton, home->VideosButton})
        EXPECT_TRUE(t->isChecked());
    EXPECT_TRUE(home->NextButton->isEnabled());
    // Creating the page must not start the strip. The timer comes into being in afterShow, which
    // runs once the window is visible.
    EXPECT_EQ(home->AnimationTimer, nullptr);
    window->show();
    hooks.afterShow(window.get());
    EXPECT_TRUE(home->FlatMenuButton->isChecked());
    ASSERT_NE(home->AnimationTimer, nullptr);
    EXPECT_TRUE(home->AnimationTimer->isActive());
    mainWindowHooks() = saved;
}

} // namespace
