#include "widgets/help.h"

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "widgets/language.h"
#include "widgets/product_texts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace ui {

namespace {
// Where the product's help lies under "/onlinehelp/<ll>".
constexpr const char* kOnlineHelpPath = "/data-recovery/help.html";
} // namespace

QString helpLanguageCode()
{
    switch (tableLanguage()) {
    case Language::German: return QStringLiteral("de");
    case Language::French: return QStringLiteral("fr");
    case Language::Italian: return QStringLiteral("it");
    case Language::Spanish: return QStringLiteral("es");
    default: return QStringLiteral("en");
    }
}

QUrl onlineHelpUrl(const QString& base, const QString& topic)
{
    QString trimmed = base.trimmed();
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (!checkedWebLink(trimmed).isValid())
        return {};
    return checkedWebLink(trimmed + QStringLiteral("/onlinehelp/") + helpLanguageCode() +
                              QLatin1String(kOnlineHelpPath) + QLatin1Char('#') + topic);
}

QUrl localHelpUrl(const QString& topic)
{
    const QDir help(QDir(GlobalAppInstance().product.AppDirPath).filePath(QStringLiteral("help")));
    QString page = help.filePath(helpLanguageCode() + QLatin1Char('/') + topic + QStringLiteral(".html"));
    if (!QFileInfo::exists(page))
        page = help.filePath(QStringLiteral("en/") + topic + QStringLiteral(".html"));
    return QUrl::fromLocalFile(page);
}

QUrl helpUrl(const QString& topic)
{
    if (GlobalAppInstance().ui.UseOnlineHelp) {
        const QUrl online =
            onlineHelpUrl(platform::settings().productValue(QLatin1String(kOnlineHelpSetting)).toString(), topic);
        if (online.isValid())
            return online;
    }
    return localHelpUrl(topic);
}

bool openHelpTopic(const QString& topic)
{
    const QUrl url = helpUrl(topic);
    if (!url.isValid())
        return false;
    // A browser that fails to start is not reported.
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace ui
