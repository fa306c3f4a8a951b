// Switching the language from the language menu while a page or dialog is
// open: afterwards none of its texts is left in the earlier language. The
// texts of each language come from the program's German catalogue: its
// source texts are the English ones, its translations the German ones.
#include "page_fixture.h"
#include "pages/create_image_page.h"
#include "pages/drive_list_window.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_build_dialog.h"
#include "pages/raid_recovery_page.h"
#include "pages/recovery_from_image_page.h"
#include "settings/language_menu.h"
#include "widgets/about_dialog.h"
#include "widgets/lab_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QXmlStreamReader>
#include <functional>

namespace {

// The source and translation texts of every finished message of the
// German catalogue whose translation differs from its source.
struct Catalogue {
    QSet<QString> english;
    QSet<QString> german;
};
Catalogue readCatalogue()
{
    Catalogue c;
    QFile file(QStringLiteral(QDR_GERMAN_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly))
        return c;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().hasAttribute(QLatin1String("type"));
            const QString translation = xml.readElementText();
            if (!unfinished && !translation.isEmpty() && translation != source) {
                c.english.insert(source);
                c.german.insert(translation);
            }
        }
    }
    return c;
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
        catalogue = readCatalogue();
        ASSERT_GT(catalogue.english.size(), 100) << "the German catalogue is read";
        GlobalAppInstance().ui.LanguageMenuOffered = {1, 1, 1, 1, 1, 0, 0};
        menu.CreateLanguageMenu(nullptr);
    }

    // Opens the window in English, switches to German and back with the
    // menu, and checks its texts after each switch.
    void walk(const char* name, const std::function<std::unique_ptr<QWidget>()>& open)
    {
        SCOPED_TRACE(name);
        menu.LoadEnglishLanguages();
        QCoreApplication::processEvents();
        std::unique_ptr<QWidget> window = open();
        window->show();
        QCoreApplication::processEvents();
        // The window has texts of the catalogue to change.
        EXPECT_NE(leftOver(window.get(), catalogue.english, catalogue.german), std::string());

        menu.LoadGermanLanguages();
        QCoreApplication::processEvents();
        EXPECT_EQ(leftOver(window.get(), catalogue.english, catalogue.german), std::string());
        EXPECT_NE(leftOver(window.get(), catalogue.german, catalogue.english), std::string());

        menu.LoadEnglishLanguages();
        QCoreApplication::processEvents();
        EXPECT_EQ(leftOver(window.get(), catalogue.german, catalogue.english), std::string());
        EXPECT_NE(leftOver(window.get(), catalogue.english, catalogue.german), std::string());
    }

    Catalogue catalogue;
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
