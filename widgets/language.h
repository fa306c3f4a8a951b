// The user-interface language as the windows see it.
//
// GlobalApp keeps six flags (German, French, Italian, Spanish, Japanese,
// Chinese; none set = English). Windows pick their geometry tables by testing
// them in a fixed order; switching the language swaps the installed
// translator, and Qt then sends every window the language-change event.
#pragma once

#include <QString>

namespace ui {

enum class Language { English, German, French, Italian, Spanish, Japanese, Chinese };

// The language whose table a window takes: the first flag set in the order
// German, French, Italian, Spanish, Chinese, Japanese; else English.
Language tableLanguage();

// Two-letter code of a language ("en", "de", ...).
QString languageCode(Language lang);

// "LanguageType" of a language (0 English .. 6 Chinese).
int languageType(Language lang);

// Switches the running program to a language: sets the language flags and
// swaps the installed translators to the language's pair of
// GlobalApp::ui.Translators (the pair start-up loaded from the translation
// folder; a program translation that start-up did not find there is taken
// from the copy compiled into the program). Every window then re-translates
// on the language-change event. Returns false when the language has no
// program translation; the flags and the swap happen either way.
bool setUiLanguage(Language lang);

} // namespace ui
