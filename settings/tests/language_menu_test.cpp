// The language menu: the offered languages, the checks, and a switch that
// sets the flags, writes "LanguageType" where the next start reads it,
// swaps the translator pair start-up loaded and has open dialogs
// re-translate. Translations are tiny catalogues made by lrelease; the
// settings live in a temporary XDG_CONFIG_HOME.
#include "core/global_app.h"
#include "core/startup_language.h"
#include "platform/settings_store.h"
#include "settings/language_menu.h"
#include "tests/support/qm_files.h"
#include "widget_fixture.h"
#include "widgets/lab_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace {

const char* const kFolders[7] = {"EN", "DE", "FR", "IT", "ES", "JA", "CN"};

// The markers of the test catalogues (looked up through a variable: they
// are no texts of the program).
QString translated(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}
QString programMarker() { return translated("Marker", "language"); }
QString qtMarker() { return translated("Qt", "language"); }

// Counts LanguageChange events of one widget.
class LanguageChangeCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange)
            ++count;
        return QObject::eventFilter(o, e);
    }
};

// The seven Translation/<LL> folders: the program's file translates the
// marker to "<LL> program" and the lab dialog's "Cancel" to "Cancel <LL>"
// (German also the menu's "German"),
// Qt's file the Qt marker to "Qt <LL>" (English has no Qt file). Settings in
// a temporary XDG_CONFIG_HOME with a product system file of its own.
class LanguageMenuTest : public WidgetTest {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        for (const StartupLanguage& l : startupLanguages()) {
            const QString folder = dir->filePath(QStringLiteral("app/Translation/") + QLatin1String(l.folder));
            const QString ll = QLatin1String(l.folder);
            std::vector<testutil::TsMessage> program = {{"Marker", "language", ll + QStringLiteral(" program")},
                                            {"LabServiceDlg", "Cancel", QStringLiteral("Cancel ") + ll}};
            if (ll == QStringLiteral("DE"))
                program.push_back({"QPreferencesMainWindow", "German", QStringLiteral("Deutsch")});
            testutil::makeQm(QStringLiteral(QDR_LRELEASE), folder, QLatin1String(l.programFile), program);
            if (l.qtFile)
                testutil::makeQm(QStringLiteral(QDR_LRELEASE), folder, QLatin1String(l.qtFile),
                                 {{"Qt", "language", QStringLiteral("Qt ") + ll}});
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("QDR_PRODUCT_SETTINGS", config.filePath(QStringLiteral("system.conf")).toUtf8());
        previousStore = platform::installSettings(
            std::make_unique<platform::SettingsStore>(platform::SettingsPaths::defaults()));
        WidgetTest::SetUp();
        startAs(0);
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        removeStartupTranslations(GlobalAppInstance().ui);
        GlobalAppInstance().ui.SaveLanguageToSettings = 0;
        platform::installSettings(std::move(previousStore));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("QDR_PRODUCT_SETTINGS");
    }

    // What main does: start-up constants, then the translator pairs loaded
    // from the program folder with the stored language's pair installed.
    void startAs(int languageType)
    {
        UiState& state = GlobalAppInstance().ui;
        removeStartupTranslations(state);
        applyStartupConstants(GlobalAppInstance(), appDir(), languageType);
        loadStartupTranslations(state, appDir(), languageType);
        QCoreApplication::processEvents();
    }
    static QString appDir() { return dir->filePath(QStringLiteral("app")); }
    QString productUserFile() const
    {
        return config.filePath(QStringLiteral("Quorvex/QuorvexDataRecovery.conf"));
    }

    // Exactly which of GlobalApp's translators are installed: each one that
    // removeTranslator finds. Leaves none installed.
    static std::vector<int> takeInstalled()
    {
        std::vector<int> installed;
        auto& tr = GlobalAppInstance().ui.Translators;
        for (std::size_t i = 0; i < tr.size(); ++i) {
            if (QCoreApplication::removeTranslator(&tr[i]))
                installed.push_back(int(i));
        }
        return installed;
    }

    static std::vector<int> checkedActions(const PreferencesLanguageMenu& menu)
    {
        std::vector<int> checked;
        for (int n = 0; n < 7; ++n) {
            if (menu.languageAction(n)->isChecked())
                checked.push_back(n);
        }
        return checked;
    }

    static QTemporaryDir* dir;
    QTemporaryDir config;
    std::unique_ptr<platform::SettingsStore> previousStore;
};
QTemporaryDir* LanguageMenuTest::dir = nullptr;

TEST_F(LanguageMenuTest, MenuListsTheOfferedLanguagesOnTheButtonAndChecksTheCurrentOne)
{
    QPushButton button;
    PreferencesLanguageMenu menu;
    menu.CreateLanguageMenu(&button);
    ASSERT_NE(menu.LanguageMenu(), nullptr);
    EXPECT_EQ(button.menu(), menu.LanguageMenu());
    QStringList listed;
    for (QAction* a : menu.LanguageMenu()->actions())
        listed << a->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("French"),
                                   QStringLiteral("Italian"), QStringLiteral("Spanish")}));
    for (int n = 0; n < 7; ++n) {
        ASSERT_NE(menu.languageAction(n), nullptr);
        EXPECT_TRUE(menu.languageAction(n)->isCheckable()) << n;
        EXPECT_EQ(menu.languageAction(n)->parent(), nullptr) << n;
    }
    EXPECT_EQ(menu.languageAction(5)->text(), QStringLiteral("Japanese"));
    EXPECT_EQ(menu.languageAction(6)->text(), QStringLiteral("Chinese"));
    EXPECT_EQ(menu.languageAction(7), nullptr);
    EXPECT_EQ(checkedActions(menu), std::vector<int>{0});

    // A language the menu does not offer is still offered when its flag says so.
    GlobalAppInstance().ui.LanguageMenuOffered = {1, 0, 0, 0, 0, 1, 1};
    PreferencesLanguageMenu other;
    other.CreateLanguageMenu(nullptr);
    QStringList otherListed;
    for (QAction* a : other.LanguageMenu()->actions())
        otherListed << a->text();
    EXPECT_EQ(otherListed,
              (QStringList{QStringLiteral("English"), QStringLiteral("Japanese"), QStringLiteral("Chinese")}));
}

TEST_F(LanguageMenuTest, StoredHiddenLanguagesStartInThatLanguageWithTheirActionChecked)
{
    for (int type : {5, 6, 1}) {
        SCOPED_TRACE(type);
        platform::settings().setProductValue(QStringLiteral("LanguageType"), type);
        platform::settings().sync();
        platform::installSettings(std::make_unique<platform::SettingsStore>(platform::SettingsPaths::defaults()));
        const int stored = readLanguageType();
        EXPECT_EQ(stored, type);
        startAs(stored);
        EXPECT_EQ(programMarker(), QLatin1String(kFolders[type]) + QStringLiteral(" program"));
        PreferencesLanguageMenu menu;
        menu.CreateLanguageMenu(nullptr);
        EXPECT_EQ(checkedActions(menu), std::vector<int>{type});
        EXPECT_EQ(menu.LanguageMenu()->actions().contains(menu.languageAction(type)), type < 5);
    }
}

TEST_F(LanguageMenuTest, EachChoiceSetsFlagsWritesTheSettingChecksItsActionAndSwapsThePair)
{
    PreferencesLanguageMenu menu;
    menu.CreateLanguageMenu(nullptr);
    // Every language from every other one, the same one twice included.
    const int order[] = {1, 1, 2, 0, 3, 4, 5, 6, 0, 0, 6, 2};
    for (int type : order) {
        SCOPED_TRACE(type);
        menu.languageAction(type)->trigger();
        QCoreApplication::processEvents();

        std::array<std::uint8_t, 6> flags{};
        if (type > 0)
            flags[std::size_t(type - 1)] = 1;
        EXPECT_EQ(GlobalAppInstance().ui.UiLanguage, flags);
        EXPECT_EQ(checkedActions(menu), std::vector<int>{type});

        // In the user's product file, where the next start reads it.
        EXPECT_EQ(QSettings(productUserFile(), QSettings::IniFormat).value(QStringLiteral("LanguageType")).toInt(),
                  type);
        platform::SettingsStore fresh(platform::SettingsPaths::defaults());
        EXPECT_EQ(languageTypeFromValue(fresh.productValue(QStringLiteral("LanguageType"))), type);

        EXPECT_EQ(programMarker(), QLatin1String(kFolders[type]) + QStringLiteral(" program"));
        EXPECT_EQ(qtMarker(), type == 0 ? QStringLiteral("language") : QStringLiteral("Qt ") + kFolders[type]);
    }
    // One pair, Qt's and the program's, whatever came before.
    EXPECT_EQ(takeInstalled(), (std::vector<int>{4, 5}));
    EXPECT_EQ(programMarker(), QStringLiteral("language"));
    EXPECT_EQ(qtMarker(), QStringLiteral("language"));
    // And the next start takes the last choice.
    platform::installSettings(std::make_unique<platform::SettingsStore>(platform::SettingsPaths::defaults()));
    EXPECT_EQ(readLanguageType(), 2);
}

TEST_F(LanguageMenuTest, EnglishClearsTheFlagsAndInstallsItsPairOnly)
{
    PreferencesLanguageMenu menu;
    menu.CreateLanguageMenu(nullptr);
    menu.LoadSpanishLanguages();
    menu.LoadEnglishLanguages();
    EXPECT_EQ(GlobalAppInstance().ui.UiLanguage, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(programMarker(), QStringLiteral("EN program"));
    EXPECT_EQ(takeInstalled(), (std::vector<int>{0, 1}));   // the empty Qt translator and the program's
}

TEST_F(LanguageMenuTest, AnOpenDialogTakesTheNewTextsAndGeometryAndEveryChoiceSendsTheEvent)
{
    LabServiceDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Cancel EN"));
    const QSize englishSize = dialog.size();
    LanguageChangeCounter counter;
    dialog.installEventFilter(&counter);

    PreferencesLanguageMenu menu;
    menu.CreateLanguageMenu(nullptr);
    menu.LoadGermanLanguages();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Cancel DE"));
    {
        LabServiceDlg german;   // built and shown in German from the start
        german.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), german.size());
        EXPECT_EQ(dialog.GoToLabButton->geometry(), german.GoToLabButton->geometry());
        EXPECT_EQ(dialog.label_Msg->geometry(), german.label_Msg->geometry());
    }
    EXPECT_NE(dialog.size(), englishSize);
    const int afterGerman = counter.count;
    EXPECT_GE(afterGerman, 1);

    // The language in use again: the event comes again.
    menu.LoadGermanLanguages();
    QCoreApplication::processEvents();
    EXPECT_GT(counter.count, afterGerman);
    // The menu keeps the texts it was made with.
    EXPECT_EQ(menu.languageAction(1)->text(), QStringLiteral("German"));

    menu.LoadEnglishLanguages();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Cancel EN"));
    EXPECT_EQ(dialog.size(), englishSize);
}

TEST_F(LanguageMenuTest, OnlyTheProgramsOwnSettingIsWrittenWhateverTheSiblingFlag)
{
    for (std::uint8_t save : {std::uint8_t(1), std::uint8_t(0)}) {
        SCOPED_TRACE(int(save));
        GlobalAppInstance().ui.SaveLanguageToSettings = save;
        PreferencesLanguageMenu menu;
        menu.CreateLanguageMenu(nullptr);
        menu.LoadItalianLanguages();
        EXPECT_EQ(QSettings(productUserFile(), QSettings::IniFormat).value(QStringLiteral("LanguageType")).toInt(), 3);
        menu.SetLanguageTypeInSpecificBuilds(4);
        QStringList files;
        QDirIterator it(config.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(config.path()).relativeFilePath(it.next());
        files.removeAll(QStringLiteral("Quorvex/QuorvexZandrelWindowsDataRecoveryInfo.ini"));
        EXPECT_EQ(files, QStringList{QStringLiteral("Quorvex/QuorvexDataRecovery.conf")});
        EXPECT_EQ(readLanguageType(), 3);
    }
}

TEST_F(LanguageMenuTest, SetUiLanguageSwitchesThroughTheSamePair)
{
    ASSERT_TRUE(ui::setUiLanguage(ui::Language::German));
    EXPECT_EQ(programMarker(), QStringLiteral("DE program"));
    EXPECT_EQ(qtMarker(), QStringLiteral("Qt DE"));
    EXPECT_EQ(takeInstalled(), (std::vector<int>{2, 3}));
    // Without start-up's files the program's translation compiled into the
    // program takes the German slot.
    QTemporaryDir empty;
    auto& tr = GlobalAppInstance().ui.Translators;
    for (QTranslator& t : tr)
        (void)t.load(QStringLiteral("missing"), empty.path());
    ASSERT_TRUE(ui::setUiLanguage(ui::Language::German));
    EXPECT_FALSE(tr[3].isEmpty());
    EXPECT_EQ(translated("LabServiceDlg", "Cancel"), QStringLiteral("Abbrechen"));
    // Every language is compiled in: French comes from there too.
    ASSERT_TRUE(ui::setUiLanguage(ui::Language::French));
    EXPECT_EQ(translated("LabServiceDlg", "Cancel"), QStringLiteral("Annuler"));
    EXPECT_EQ(GlobalAppInstance().ui.UiLanguage, (std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(takeInstalled(), (std::vector<int>{4, 5}));
}

} // namespace
