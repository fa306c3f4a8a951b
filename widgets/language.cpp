/*
 * Maps the interface language between the program's flags, codes and translators. setUiLanguage
 * sets the flags, loads the program translation if it is still empty, and then installs the
 * language's pair. tableLanguage reads the flags back for windows choosing a geometry table.
 */
#include "widgets/language.h"
#include "widgets/screen_setup.h"

#include "core/global_app.h"
#include "core/startup_language.h"
#include "resources/resources.h"

#include <QTranslator>

namespace ui {

namespace {

// Flag index in GlobalApp::ui.UiLanguage (DE FR IT ES JA CN), -1 for English.
int flagIndex(Language lang)
{
    switch (lang) {
    case Language::German: return 0;
    case Language::French: return 1;
    case Language::Italian: return 2;
    case Language::Spanish: return 3;
    case Language::Japanese: return 4;
    case Language::Chinese: return 5;
    case Language::English: break;
    }
    return -1;
}

} // namespace

Language tableLanguage()
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    // Chinese is tested before Japanese, so it wins if both flags are set. English isn't listed,
    // so flagIndex never gives -1 here.
    for (Language lang : {Language::German, Language::French, Language::Italian, Language::Spanish,
                          Language::Chinese, Language::Japanese}) {
        if (flags[flagIndex(lang)])
            return lang;
    }
    return Language::English;
}

QString languageCode(Language lang)
{
    switch (lang) {
    case Language::German: return QStringLiteral("de");
    case Language::French: return QStringLiteral("fr");
    case Language::Italian: return QStringLiteral("it");
    case Language::Spanish: return QStringLiteral("es");
    case Language::Japanese: return QStringLiteral("ja");
    case Language::Chinese: return QStringLiteral("zh");
    case Language::English: break;
    }
    return QStringLiteral("en");
}

int languageType(Language lang)
{
    return static_cast<int>(lang);
}

bool setUiLanguage(Language lang)
{
    UiState& state = GlobalAppInstance().ui;
    const int type = languageType(lang);
    // Comes before the swap, because windows choose their tables by these flags when the
    // language-change event arrives.
    setLanguageFlags(state, type);
    // Translators come in pairs by type: German is 1, so its pair is 2 and 3, with the program
    // translation at 3.
    QTranslator& program = state.Translators[std::size_t(2 * type + 1)];
    if (program.isEmpty() && lang != Language::English)
        (void)program.load(resources::translationFile(languageCode(lang)));
    const bool hasTexts = lang == Language::English || !program.isEmpty();
    installLanguagePair(state, type);
    installFontSubstitutions();
    return hasTexts;
}

} // namespace ui
