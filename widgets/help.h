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

// Opens the topic in the desktop's browser. Returns whether an address was
// handed on.
bool openHelpTopic(const QString& topic);

} // namespace ui
