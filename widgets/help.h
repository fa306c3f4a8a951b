// Help for every window: our own HTML help, one page per topic.
//
// With online help on (GlobalApp's UseOnlineHelp) and a base address in the
// product value "OnlineHelpLink", Help opens
//   <base>/onlinehelp/<ll>/data-recovery/help.html#<topic>
// in the browser, where <ll> is "de", "fr", "it" or "es" for those UI
// languages and "en" for every other. Otherwise it opens the installed page
//   <application directory>/help/<ll>/<topic>.html
// (the English page when the language has none of its own).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace ui {

// The product value with the online help's base address.
inline constexpr const char* kOnlineHelpSetting = "OnlineHelpLink";

// The help language code of the current UI language.
QString helpLanguageCode();

// The online address of a topic under `base`; invalid when `base` is not an
// http or https address.
QUrl onlineHelpUrl(const QString& base, const QString& topic);

// The installed help page of a topic under the application directory.
QUrl localHelpUrl(const QString& topic);

// The address Help opens for a topic, by the rules above.
QUrl helpUrl(const QString& topic);

// Opens the topic in the desktop's browser (through openDocument). Returns
// whether an address was handed on.
bool openHelpTopic(const QString& topic);

// Hands a page or document (the help, the licence PDF) to the desktop's
// program for it. When no program takes it (no browser or viewer, no
// xdg-open), a message says where it is: the file's path, or the address.
// Returns whether a program took it.
bool openDocument(const QUrl& url);

// What openDocument uses, replaceable by tests: the desktop hand-over
// (QDesktopServices::openUrl) and the message (ShowMediumMessage).
std::function<bool(const QUrl&)>& documentOpener();
std::function<void(const QString& heading, const QString& text)>& documentNotice();

} // namespace ui
