// The language menu of the preferences dialog's Languages button: seven
// checkable actions (English, German, French, Italian, Spanish, Japanese,
// Chinese), of which the menu lists the languages GlobalApp offers. Choosing
// one switches the running program: the language flags, "LanguageType" in
// the user's product settings (read back at the next start), the checks and
// the installed translator pair.
//
// The dialog holds one of these for its whole life and calls
// CreateLanguageMenu with its Languages button as the last step of its
// construction.
#pragma once

#include <QObject>
#include <array>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;

class PreferencesLanguageMenu : public QObject {
    Q_OBJECT
public:
    explicit PreferencesLanguageMenu(QObject* parent = nullptr);
    ~PreferencesLanguageMenu() override;

    // Creates the actions (checked for the current language) and the menu of
    // the offered languages, sets the menu on `languagesButton` (when given)
    // and connects the actions to the Load slots. Called once.
    void CreateLanguageMenu(QAbstractButton* languagesButton);
    // Exactly the current language's action checked, the others not.
    void UpdateLanguageChecks();

    QMenu* LanguageMenu() const { return m_menu.get(); }
    // The action of "LanguageType" 0 (English) .. 6 (Chinese); nullptr before
    // CreateLanguageMenu or for other values.
    QAction* languageAction(int languageType) const;

public Q_SLOTS:
    void LoadEnglishLanguages();
    void LoadGermanLanguages();
    void LoadFrenchLanguages();
    void LoadItalianLanguages();
    void LoadSpanishLanguages();
    void LoadJapaneseLanguages();
    void LoadChineseLanguages();
    // The Windows build wrote the language into the settings of the maker's
    // other products as well; there are none on Linux, so this writes
    // nothing.
    void SetLanguageTypeInSpecificBuilds(uint languageType);

private:
    void loadLanguage(int languageType);

    std::array<std::unique_ptr<QAction>, 7> m_actions;
    std::unique_ptr<QMenu> m_menu;
};
