// Screen scale, image sets and the style-sheet templates shared by every
// window.
//
// Windows lay themselves out from tables in 96-DPI pixels; every value is
// multiplied by GlobalApp's DpiScale and truncated toward zero. Pictures come
// from ":/images/<area>/96-DPI/", "120-DPI/" or "144-DPI/", chosen by the
// scale; at a scale that matches no set, no picture and no picture style
// sheet is used.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QLabel;

namespace ui {

// The process-wide scale (GlobalApp::DpiScale).
float dpiScale();

// trunc(v x scale), computed in double precision.
int scaled(int v);
int scaled(int v, float scale);
// trunc(a x scale + b x scale): two terms scaled and summed before truncating.
int scaledSum(int a, int b);
QSize scaled(QSize s);
QRect scaled(const QRect& r);

// The scale as every comparison sees it: written with six significant digits
// and read back as a single-precision float.
float comparableScale(float scale);

// "96-DPI" at exactly 1, "120-DPI" at exactly 1.25, "144-DPI" at 1.5 and
// above, else empty (no set applies).
QString imageSetFolder(float scale);
QString imageSetFolder();

// ":/images/<area>/<set>/<file>" for the current scale, or empty.
QString imagePath(const QString& area, const QString& file);

// Shows the picture of the current image set on the label; at a scale with
// no set the label is left without a picture.
void setSetPixmap(QLabel* label, const QString& area, const QString& file);

// Border-image style sheet of a push button for the normal, hover and
// pressed states (and, with `withDisabled`, a disabled state between hover
// and pressed), all with one picture of the "Resources" set. Empty at a
// scale with no set.
QString buttonStyleSheet(const QString& picture, bool withDisabled = false);

// Border-image style sheet of a checkable picture tile: normal, hover,
// pressed and checked pictures of `area` (pressed and checked share one).
QString tileStyleSheet(const QString& area, const QString& normal, const QString& hover,
                       const QString& checked);

} // namespace ui
