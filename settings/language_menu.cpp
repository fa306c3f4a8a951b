#include "settings/language_menu.h"

#include "core/global_app.h"
#include "core/startup_language.h"
#include "platform/settings_store.h"
#include "widgets/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// The language of the flags: the first one set in the order German, French,
// Italian, Spanish, Japanese, Chinese; English when none is.
int currentLanguageType()
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            return int(i) + 1;
    }
    return 0;
}

QString languageText(int languageType)
{
    switch (languageType) {
    case 1: return QCoreApplication::translate("QPreferencesMainWindow", "German");
    case 2: return QCoreApplication::translate("QPreferencesMainWindow", "French");
    case 3: return QCoreApplication::translate("QPreferencesMainWindow", "Italian");
    case 4: return QCoreApplication::translate("QPreferencesMainWindow", "Spanish");
    case 5: return QCoreApplication::translate("QPreferencesMainWindow", "Japanese");
    case 6: return QCoreApplication::translate("QPreferencesMainWindow", "Chinese");
    default: break;
    }
    return QCoreApplication::translate("QPreferencesMainWindow", "English");
}

} // namespace

PreferencesLanguageMenu::PreferencesLanguageMenu(QObject* parent) : QObject(parent) {}

PreferencesLanguageMenu::~PreferencesLanguageMenu() = default;

void PreferencesLanguageMenu::CreateLanguageMenu(QAbstractButton* languagesButton)
{
    if (m_menu)
        return;
    // The entries keep these texts: a later language change does not
    // re-translate them.
    for (int n = 0; n < 7; ++n) {
        m_actions[std::size_t(n)] = std::make_unique<QAction>(languageText(n));
        m_actions[std::size_t(n)]->setCheckable(true);
    }
    UpdateLanguageChecks();

    m_menu = std::make_unique<QMenu>();
    const auto& offered = GlobalAppInstance().ui.LanguageMenuOffered;
    for (int n = 0; n < 7; ++n) {
        if (offered[std::size_t(n)])
            m_menu->addAction(m_actions[std::size_t(n)].get());
    }
    // The button's style sheet hides the menu indicator.
    if (auto* push = qobject_cast<QPushButton*>(languagesButton))
        push->setMenu(m_menu.get());
    else if (auto* tool = qobject_cast<QToolButton*>(languagesButton))
        tool->setMenu(m_menu.get());

    using Slot = void (PreferencesLanguageMenu::*)();
    const std::array<Slot, 7> loaders = {
        &PreferencesLanguageMenu::LoadEnglishLanguages, &PreferencesLanguageMenu::LoadGermanLanguages,
        &PreferencesLanguageMenu::LoadFrenchLanguages,  &PreferencesLanguageMenu::LoadItalianLanguages,
        &PreferencesLanguageMenu::LoadSpanishLanguages, &PreferencesLanguageMenu::LoadJapaneseLanguages,
        &PreferencesLanguageMenu::LoadChineseLanguages,
    };
    for (std::size_t n = 0; n < 7; ++n)
        connect(m_actions[n].get(), &QAction::triggered, this, loaders[n]);
}

void PreferencesLanguageMenu::UpdateLanguageChecks()
{
    const int current = currentLanguageType();
    for (int n = 0; n < 7; ++n) {
        if (m_actions[std::size_t(n)])
            m_actions[std::size_t(n)]->setChecked(n == current);
    }
}

QAction* PreferencesLanguageMenu::languageAction(int languageType) const
{
    if (languageType < 0 || languageType > 6)
        return nullptr;
    return m_actions[std::size_t(languageType)].get();
}

void PreferencesLanguageMenu::LoadEnglishLanguages() { loadLanguage(0); }
void PreferencesLanguageMenu::LoadGermanLanguages() { loadLanguage(1); }
void PreferencesLanguageMenu::LoadFrenchLanguages() { loadLanguage(2); }
void PreferencesLanguageMenu::LoadItalianLanguages() { loadLanguage(3); }
void PreferencesLanguageMenu::LoadSpanishLanguages() { loadLanguage(4); }
void PreferencesLanguageMenu::LoadJapaneseLanguages() { loadLanguage(5); }
void PreferencesLanguageMenu::LoadChineseLanguages() { loadLanguage(6); }

void PreferencesLanguageMenu::SetLanguageTypeInSpecificBuilds(uint languageType)
{
    (void)languageType;
}

void PreferencesLanguageMenu::loadLanguage(int languageType)
{
    // Choosing the language in use repeats every step: the value is written
    // again and the windows get the language-change event again.
    setLanguageFlags(GlobalAppInstance().ui, languageType);
    // The user's product file overrides the system one; start-up reads it
    // from there. A failed write is not reported: the switch holds for this
    // run either way.
    platform::SettingsStore& store = platform::settings();
    store.setProductValue(QStringLiteral("LanguageType"), languageType);
    store.sync();
    SetLanguageTypeInSpecificBuilds(uint(languageType));
    UpdateLanguageChecks();
    (void)ui::setUiLanguage(static_cast<ui::Language>(languageType));
}
