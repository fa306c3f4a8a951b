// Texts and web addresses that the installation supplies in the product
// settings, and the safe way to show and open them.
//
// Per-language values sit under the language's code ("DE/LabTitle"). The
// values are outside input: a text is always shown as plain text, and only
// an http or https address is ever handed to the desktop.
#pragma once

#include <QString>
#include <QUrl>

namespace ui {

// "DE", "FR", "IT", "ES", "JA", "CN", or "EN" when no language flag is set.
QString settingsLanguageCode();

// The product text "<LL>/<name>" of the current language; empty when missing.
QString languageProductText(const QString& name);

// The address a text names when it is an http or https address with a host
// (a bare "www.example.com" counts as http); otherwise an invalid URL.
QUrl checkedWebLink(const QString& text);

// Hands the address to the desktop's browser when it passes
// checkedWebLink; anything else is dropped. Returns whether it was handed on.
bool openWebLink(const QString& text);

// Rich text for a link label: the name, escaped, as a link to the address
// when the address passes checkedWebLink, else the escaped name alone.
QString linkLabelText(const QString& name, const QString& address);

} // namespace ui
