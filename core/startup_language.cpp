#include "core/startup_language.h"

#include "core/global_app.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>

namespace {

QString translationFolder(const QString& appDir, const StartupLanguage& lang)
{
    return QDir(appDir).filePath(QStringLiteral("Translation/") + QLatin1String(lang.folder));
}

// Loads without reporting: a missing file leaves the translator empty.
void loadInto(QTranslator& translator, const char* file, const QString& folder)
{
    if (file)
        (void)translator.load(QLatin1String(file), folder);
}

bool install(QTranslator& translator)
{
    if (translator.isEmpty())
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace

const std::array<StartupLanguage, 7>& startupLanguages()
{
    static const std::array<StartupLanguage, 7> table = {{
        {0, "EN", nullptr, "Marlune_EN"},
        {1, "DE", "qt_de", "Marlune_DE"},
        {2, "FR", "qt_fr", "Marlune_FR"},
        {3, "IT", "qt_it", "Marlune_IT"},
        {4, "ES", "qt_es", "Marlune_ES"},
        {5, "JA", "qt_ja", "Marlune_JA"},
        {6, "CN", "qt_zh_CN", "Marlune_CN"},
    }};
    return table;
}

int languageTypeFromValue(const QVariant& value)
{
    bool ok = false;
    const int type = value.toInt(&ok);
    return ok && type >= 0 && type <= 6 ? type : 0;
}

int readLanguageType()
{
    return languageTypeFromValue(platform::settings().productValue(QStringLiteral("LanguageType")));
}

void setLanguageFlags(UiState& ui, int languageType)
{
    ui.UiLanguage = {};
    if (languageType >= 1 && languageType <= 6)
        ui.UiLanguage[std::size_t(languageType - 1)] = 1;   // flags DE FR IT ES JA CN
}

QLocale languageLocale(const UiState& ui)
{
    // Flag index (DE FR IT ES JA CN) and locale, in the order the windows
    // test the flags.
    static const struct {
        std::size_t flag;
        QLocale::Language language;
        QLocale::Territory territory;
    } kLocales[] = {{0, QLocale::German, QLocale::Germany},   {1, QLocale::French, QLocale::France},
                    {2, QLocale::Italian, QLocale::Italy},    {3, QLocale::Spanish, QLocale::Spain},
                    {5, QLocale::Chinese, QLocale::China},    {4, QLocale::Japanese, QLocale::Japan}};
    for (const auto& l : kLocales)
        if (ui.UiLanguage[l.flag])
            return QLocale(l.language, l.territory);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QLocale languageLocale()
{
    return languageLocale(GlobalAppInstance().ui);
}

int loadStartupTranslations(UiState& ui, const QString& appDir, int languageType)
{
    const auto& langs = startupLanguages();
    const int chosen = languageTypeFromValue(languageType);
    auto& tr = ui.Translators;

    loadInto(tr[1], langs[0].programFile, translationFolder(appDir, langs[0]));
    // The other languages, in the order French, German, Italian, Spanish,
    // Japanese, Chinese.
    for (int p : {2, 1, 3, 4, 5, 6}) {
        if (p == chosen)
            continue;
        const QString folder = translationFolder(appDir, langs[std::size_t(p)]);
        loadInto(tr[std::size_t(2 * p + 1)], langs[std::size_t(p)].programFile, folder);
        loadInto(tr[std::size_t(2 * p)], langs[std::size_t(p)].qtFile, folder);
    }
    int installed = 0;
    if (chosen != 0) {
        const QString folder = translationFolder(appDir, langs[std::size_t(chosen)]);
        loadInto(tr[std::size_t(2 * chosen)], langs[std::size_t(chosen)].qtFile, folder);
        installed += install(tr[std::size_t(2 * chosen)]) ? 1 : 0;
        loadInto(tr[std::size_t(2 * chosen + 1)], langs[std::size_t(chosen)].programFile, folder);
    }
    installed += install(tr[std::size_t(2 * chosen + 1)]) ? 1 : 0;
    return installed;
}

void removeStartupTranslations(UiState& ui)
{
    for (QTranslator& t : ui.Translators)
        QCoreApplication::removeTranslator(&t);
}

int installLanguagePair(UiState& ui, int languageType)
{
    const int chosen = languageTypeFromValue(languageType);
    bool changed = false;
    // removeTranslator takes out every copy of a translator, so a pair
    // chosen twice is not installed twice.
    for (QTranslator& t : ui.Translators)
        changed = QCoreApplication::removeTranslator(&t) || changed;
    int withTexts = 0;
    for (QTranslator* t : {&ui.Translators[std::size_t(2 * chosen)], &ui.Translators[std::size_t(2 * chosen + 1)]}) {
        // An empty translator is listed all the same but sends no event.
        if (QCoreApplication::installTranslator(t)) {
            changed = true;
            ++withTexts;
        }
    }
    if (!changed) {
        QEvent ev(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &ev);
    }
    return withTexts;
}

void applyStartupConstants(GlobalApp& app, const QString& appDir, int languageType)
{
    app.ui.SaveLanguageToSettings = 1;
    app.product.LauncherName = QStringLiteral("ProductLauncher.exe");
    app.ui.BuildVariant = 1;
    app.ui.UseOnlineHelp = 1;
    app.product.SignatureFilePath = QDir(appDir).filePath(QStringLiteral("FileSignatures.cfg"));
    // The shipped catalogue is read-only; the user's edits go to a copy in
    // the user's data folder.
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    app.product.UserSignatureFilePath =
        userData.isEmpty() ? QString() : QDir(userData).filePath(QStringLiteral("FileSignatures.cfg"));
    app.product.AppDirPath = appDir;
    setLanguageFlags(app.ui, languageType);
    app.ui.BuildOptions = 1;
    app.ui.LanguageMenuOffered = {1, 1, 1, 1, 1, 0, 0};   // EN DE FR IT ES JA CN
}
