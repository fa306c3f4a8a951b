// Screen scale and fonts for the Linux build.
//
// The windows scale their own 96-DPI layouts, so Qt's own high-DPI scaling
// is switched off before the application object exists, and the scale is the
// screen's logical DPI over 96. The fonts the windows name are mapped to
// fonts that Debian ships.
#pragma once

#include <QFont>
#include <QString>

class QScreen;

namespace ui {

// Call before the QApplication is constructed.
void disableQtHighDpiScaling();

// Logical DPI of the screen / 96 (1.0 without a screen).
float screenScale(const QScreen* screen);

// Sets GlobalApp's DpiScale from the primary screen; returns it.
float applyScreenScale();

// Maps "Segoe UI", "Segoe UI Semibold", "Arial" and "Lucida Grande" to Noto
// Sans, with the CJK faces behind it for Japanese and Chinese text (the
// chosen language's face first). Called again when the language changes.
void installFontSubstitutions();

// The font a window names: family and point size; "Segoe UI Semibold" is
// the same family at semi-bold weight.
QFont uiFont(const QString& family, int pointSize, QFont::Weight weight = QFont::Normal);

} // namespace ui
