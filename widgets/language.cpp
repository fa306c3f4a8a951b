#include "widgets/language.h"

#include "core/global_app.h"
#include "resources/resources.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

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

std::unique_ptr<QTranslator>& installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

Language tableLanguage()
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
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

bool setUiLanguage(Language lang)
{
    auto& flags = GlobalAppInstance().ui.UiLanguage;
    flags = {};
    if (flagIndex(lang) >= 0)
        flags[flagIndex(lang)] = 1;

    auto& current = installedTranslator();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (lang == Language::English) {
        // Removing a translator already sent the language-change event; send
        // one also when there was nothing to remove.
        QEvent ev(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &ev);
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(resources::translationFile(languageCode(lang))))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

} // namespace ui
