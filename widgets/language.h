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

// Sets the language flags and installs the language's translation (English
// has none). Returns false when the translation cannot be loaded; the flags
// are set either way.
bool setUiLanguage(Language lang);

} // namespace ui
