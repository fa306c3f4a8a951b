// The user-interface language at start-up: "LanguageType" from the product
// settings selects one of seven languages; every language's translation files
// are loaded from "<application directory>/Translation/<LL>" into the
// translator pairs of GlobalApp, and the chosen language's pair is installed.
#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <array>

struct UiState;
class GlobalApp;

struct StartupLanguage {
    int languageType;        // value of "LanguageType"
    const char* folder;      // under <application directory>/Translation
    const char* qtFile;      // Qt's own translation, nullptr for English
    const char* programFile; // the program's translation
};

// Rows 0 English .. 6 Chinese; translator pair p = elements 2p (Qt's file)
// and 2p+1 (the program's file).
const std::array<StartupLanguage, 7>& startupLanguages();

// 1..6 as given; 0, values outside 0..6 and anything that is not a number
// give 0 (English).
int languageTypeFromValue(const QVariant& value);
// "LanguageType" from the product settings.
int readLanguageType();

// Sets the six language flags for a language type (none for English).
void setLanguageFlags(UiState& ui, int languageType);

// Loads the translation files of every language into ui.Translators and
// installs the chosen language's Qt translator (not for English) and program
// translator. A file that cannot be loaded leaves its translator empty; an
// empty translator is not installed. Returns the number of translators
// installed.
int loadStartupTranslations(UiState& ui, const QString& appDir, int languageType);

// The locale of the language the flags of `ui` choose (the first flag set in
// the order the windows test them: German, French, Italian, Spanish,
// Chinese, Japanese; else English): dates shown or saved in that language
// take their day and month names from it.
QLocale languageLocale(const UiState& ui);
// The locale of the running program's language.
QLocale languageLocale();

// Removes every translator of ui.Translators from the application.
void removeStartupTranslations(UiState& ui);

// The language switch of the running program: removes every translator of
// ui.Translators, then installs the chosen language's pair, Qt's translator
// first and the program's last (the one searched first). Both are installed
// even when empty (English has no Qt translator), so exactly one pair is in
// place after any number of switches. Every window gets the language-change
// event, also when no translator had any text. Returns the number of
// installed translators that hold texts.
int installLanguagePair(UiState& ui, int languageType);

// The start-up members main sets before anything else is shown: launcher
// name, build options, help mode, the application folder and the signature
// file beside it (and the user's copy in the user's data folder), the
// language flags and the languages the menu offers.
void applyStartupConstants(GlobalApp& app, const QString& appDir, int languageType);
