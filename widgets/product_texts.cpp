/*
 * Reads product texts from the settings by language and turns supplied addresses into links.
 * Opening a link and building a link label both go through checkedWebLink, so the two agree on
 * which addresses count; a refused one comes back as an invalid QUrl, which the callers test with
 * isValid().
 */
#include "widgets/product_texts.h"

#include "platform/settings_store.h"
#include "widgets/language.h"

#include <QDesktopServices>

namespace ui {

QString settingsLanguageCode()
{
    switch (tableLanguage()) {
    case Language::German: return QStringLiteral("DE");
    case Language::French: return QStringLiteral("FR");
    case Language::Italian: return QStringLiteral("IT");
    case Language::Spanish: return QStringLiteral("ES");
    case Language::Japanese: return QStringLiteral("JA");
    case Language::Chinese: return QStringLiteral("CN");
    case Language::English: break;
    }
    return QStringLiteral("EN");
}

QString languageProductText(const QString& name)
{
    const QVariant v = platform::settings().productValue(settingsLanguageCode() + QLatin1Char('/') + name);
    return v.isValid() ? v.toString() : QString();
}

QUrl checkedWebLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    // fromUserInput can turn a local path into a file URL; the scheme test refuses that.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

bool openWebLink(const QString& text)
{
    const QUrl url = checkedWebLink(text);
    if (!url.isValid())
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

QString linkLabelText(const QString& name, const QString& address)
{
    const QString shown = name.toHtmlEscaped();
    const QUrl url = checkedWebLink(address);
    if (!url.isValid() || name.isEmpty())
        return shown;
    // The two-argument arg() fills both places in one pass. Chained calls would search the
    // inserted address too, where an encoded space, %20, reads as a place marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown);
}

} // namespace ui
