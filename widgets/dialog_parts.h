// Pieces that several dialogs of the kit share beyond the frameless
// convention: the title strip without a right end, the grey border colours of
// a form's own frame, text colours, and the check-box indicator style.
#pragma once

#include "widgets/frameless.h"

#include <QColor>

class QCheckBox;

namespace ui {

// The title strip of the scan-completed and About dialogs: no right strip
// label (column 2 stays empty, (15 + 16) scaled wide), and a title text
// label that sets only its text colour and fills no background.
TitleStrip buildOpenTitleStrip(QWidget* window);

// Grey border of a form's own frame: (150, 150, 150), disabled (118, 116, 108).
void setFormBorderPalette(QWidget* frame);

// Window text `colour` when active or inactive and `disabled` when disabled.
void setTextColours(QWidget* w, const QColor& colour, const QColor& disabled = QColor(118, 116, 108));

// Window and Base colours of a widget in every group, without filling.
void setBackgroundColours(QWidget* w, const QColor& colour);

// Check-box indicator pictures of the image set (empty at a scale with no set).
QString checkBoxStyleSheet();

} // namespace ui
