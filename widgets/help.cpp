/*
 * Turns a help topic into an address and hands it to the desktop. helpUrl prefers the online page
 * and falls back to the installed one, openHelpTopic passes the result to openDocument, and
 * openDocument shows a message when nothing takes it. The hand-over and the message are called
 * through replaceable function objects that live for the whole process.
 */
#include "widgets/help.h"

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/product_texts.h"

#include <QCoreApplication>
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
    // The path added below starts with a slash, so all trailing ones are cut to avoid a double
    // slash.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // The base is checked alone first, so a bad one is refused before the path is added; the full
    // address is checked again with the topic in it.
    if (!checkedWebLink(trimmed).isValid())
        return {};
    return checkedWebLink(trimmed + QStringLiteral("/onlinehelp/") + helpLanguageCode() +
                              QLatin1String(kOnlineHelpPath) + QLatin1Char('#') + topic);
}

QUrl localHelpUrl(const QString& topic)
{
    const QDir help(QDir(GlobalAppInstance().product.AppDirPath).filePath(QStringLiteral("help")));
    QString page = help.filePath(helpLanguageCode() + QLatin1Char('/') + topic + QStringLiteral(".html"));
    // A topic missing under "de/", for example, leads to the page of the same name under "en/".
    if (!QFileInfo::exists(page))
        page = help.filePath(QStringLiteral("en/") + topic + QStringLiteral(".html"));
    return QUrl::fromLocalFile(page);
}

QUrl helpUrl(const QString& topic)
{
    if (GlobalAppInstance().ui.UseOnlineHelp) {
        // An invalid result, as from a base that is no web address, falls through to the installed
        // page.
        const QUrl online =
            onlineHelpUrl(platform::settings().productValue(QLatin1String(kOnlineHelpSetting)).toString(), topic);
        if (online.isValid())
            return online;
    }
    return localHelpUrl(topic);
}

bool openHelpTopic(const QString& topic)
{
    // True means that there was a valid address, not that a program opened it: openDocument's
    // result is dropped because it has already told the user of a failure.
    const QUrl url = helpUrl(topic);
    if (!url.isValid())
        return false;
    (void)openDocument(url);
    return true;
}

std::function<bool(const QUrl&)>& documentOpener()
{
    // Created on the first call and returned by reference, so an assignment to the result changes
    // what later openDocument calls use.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

std::function<void(const QString&, const QString&)>& documentNotice()
{
    static std::function<void(const QString&, const QString&)> notice = [](const QString& heading,
                                                                          const QString& text) {
        ShowMediumMessage(heading, text);
    };
    return notice;
}

bool openDocument(const QUrl& url)
{
    // QDesktopServices reports false when nothing could be started for the
    // address (no xdg-open, no handler); a program started that then fails
    // is beyond what it can tell.
    if (documentOpener() && documentOpener()(url))
        return true;
    // The place is shown in a form the user can copy: a path with the system's separators, or a
    // fully encoded address.
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                            : url.toString(QUrl::FullyEncoded);
    const QString text =
        url.isLocalFile()
            ? QCoreApplication::translate("Help", "No program on this system opens it. The file is here:\n%1")
                  .arg(where)
            : QCoreApplication::translate("Help", "No program on this system opens it. The page is at:\n%1")
                  .arg(where);
    // An empty notice function turns the message off; the result is still false.
    if (documentNotice())
        documentNotice()(QCoreApplication::translate("Help", "The document could not be opened."), text);
    return false;
}

} // namespace ui
