// Switching the language at run time while a page or dialog is open:
// afterwards none of its texts is left in the earlier language. German,
// French, Italian and Spanish are chosen from the language menu, Japanese and
// Chinese (which the menu does not offer) by "LanguageType" and the switch
// the menu makes. The texts of each language come from the program's
// catalogues: their source texts are the English ones, their translations
// those of the language.
#include "page_fixture.h"
#include "pages/create_image_page.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_build_dialog.h"
#include "pages/raid_recovery_page.h"
#include "pages/recovery_from_image_page.h"
#include "platform/settings_store.h"
#include "settings/language_menu.h"
#include "tests/support/catalogue_texts.h"
#include "tests/support/render_languages.h"
#include "widgets/about_dialog.h"
#include "widgets/lab_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QSet>
#include <functional>
#include <map>

namespace {

// The catalogue file of a language ("quorvex_<code>.ts").
QString catalogueFile(ui::Language lang)
{
    const QString code = lang == ui::Language::Chinese ? QStringLiteral("zh_CN") : ui::languageCode(lang);
    return QStringLiteral(QDR_CATALOGUE_DIR "/quorvex_%1.ts").arg(code);
}

// The texts of one language: for English the source texts, for another
// language its translations (also those that are the same as their source,
// such as product names, which belong to both). English is read from the
// German catalogue: every catalogue has the same source texts.
QSet<QString> readTexts(ui::Language lang)
{
    const testutil::CatalogueTexts c =
        testutil::readCatalogueTexts(catalogueFile(lang == ui::Language::English ? ui::Language::German : lang));
    return lang == ui::Language::English ? c.sources : c.translations;
}

// Every text a user sees of a window: titles, label and button texts, tool
// tips and menu entries of the widgets shown.
QStringList shownTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        for (QAction* a : w->actions())
            texts << a->text() << a->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

// Texts of `window` that belong to `earlier` but not to the other language,
// one a line.
std::string leftOver(QWidget* window, const QSet<QString>& earlier, const QSet<QString>& now)
{
    QStringList left;
    for (const QString& t : shownTexts(window)) {
        if (earlier.contains(t) && !now.contains(t))
            left << t;
    }
    return left.join(QLatin1Char('\n')).toStdString();
}

class LanguageSwitchTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        for (ui::Language lang : testutil::kRenderLanguages) {
            texts[lang] = readTexts(lang);
            ASSERT_GT(texts[lang].size(), 100) << "the catalogue of " << ui::languageCode(lang).toStdString() << " is read";
        }
        GlobalAppInstance().ui.LanguageMenuOffered = {1, 1, 1, 1, 1, 0, 0};
        menu.CreateLanguageMenu(nullptr);
    }

    // Switches as the program does: the menu for the languages it offers;
    // for Japanese and Chinese the "LanguageType" a start would read and
    // the same switch of the running program.
    void choose(ui::Language lang)
    {
        switch (lang) {
        case ui::Language::English: menu.LoadEnglishLanguages(); break;
        case ui::Language::German: menu.LoadGermanLanguages(); break;
        case ui::Language::French: menu.LoadFrenchLanguages(); break;
        case ui::Language::Italian: menu.LoadItalianLanguages(); break;
        case ui::Language::Spanish: menu.LoadSpanishLanguages(); break;
        case ui::Language::Japanese:
        case ui::Language::Chinese:
            platform::settings().setProductValue(QStringLiteral("LanguageType"), ui::languageType(lang));
            ASSERT_TRUE(ui::setUiLanguage(lang));
            break;
        }
        QCoreApplication::processEvents();
    }

    // Opens the window in English, switches through every language and
    // back to English, and checks its texts after each switch: none of the
    // earlier language is left, and some of the new one are shown.
    void walk(const char* name, const std::function<std::unique_ptr<QWidget>()>& open)
    {
        SCOPED_TRACE(name);
        choose(ui::Language::English);
        std::unique_ptr<QWidget> window = open();
        window->show();
        QCoreApplication::processEvents();
        // The window has texts of the catalogue to change.
        EXPECT_NE(leftOver(window.get(), texts[ui::Language::English], texts[ui::Language::German]), std::string());

        ui::Language earlier = ui::Language::English;
        std::vector<ui::Language> order(std::begin(testutil::kRenderLanguages), std::end(testutil::kRenderLanguages));
        order.push_back(ui::Language::English);
        for (std::size_t i = 1; i < order.size(); ++i) {
            const ui::Language now = order[i];
            SCOPED_TRACE(ui::languageCode(earlier).toStdString() + " to " + ui::languageCode(now).toStdString());
            choose(now);
            EXPECT_EQ(ui::tableLanguage(), now);
            EXPECT_EQ(leftOver(window.get(), texts[earlier], texts[now]), std::string());
            EXPECT_NE(leftOver(window.get(), texts[now], texts[earlier]), std::string());
            earlier = now;
        }
    }

    std::map<ui::Language, QSet<QString>> texts;
    PreferencesLanguageMenu menu;
};

TEST_F(LanguageSwitchTest, PageFrameTakesTheGermanTextsAndGivesThemBack)
{
    MainWindow home;
    home.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(home.SettingsButton->toolTip(), QStringLiteral("Advanced Settings"));
    menu.LoadGermanLanguages();
    QCoreApplication::processEvents();
    EXPECT_EQ(home.SettingsButton->toolTip(), QStringLiteral("Erweiterte Einstellungen"));
    EXPECT_EQ(home.HelpButton->toolTip(), QStringLiteral("Hilfe"));
    menu.LoadEnglishLanguages();
    QCoreApplication::processEvents();
    EXPECT_EQ(home.SettingsButton->toolTip(), QStringLiteral("Advanced Settings"));
    EXPECT_EQ(home.HelpButton->toolTip(), QStringLiteral("Help"));
}

TEST_F(LanguageSwitchTest, EveryPageAndDialogReTranslatesWhileOpen)
{
    walk("home page", [] { return std::make_unique<MainWindow>(); });
    walk("location page", [] { return std::make_unique<DriveListWindow>(); });
    walk("lost-partition page", [] { return std::make_unique<SearchLostPartition>(); });
    walk("create-image page", [] { return std::make_unique<CreateImage>(); });
    walk("recovery-from-image page", [] { return std::make_unique<RecoveryFromImage>(); });
    walk("RAID page", [] { return std::make_unique<RAIDRecovery>(); });
    walk("RAID build dialog", [] { return std::make_unique<RAIDBuildDialog>(); });
    walk("laboratory services", [] { return std::make_unique<LabServiceDlg>(); });
    walk("about", [] { return std::make_unique<AboutDlg>(); });
}

} // namespace
