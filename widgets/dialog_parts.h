// Parts that several dialogs of the kit share beyond the frameless
// convention: the title strip without a right end, the grey border colours of
// a form's own frame, text colours, and the check-box indicator style.
#pragma once

#include "widgets/frameless.h"

#include <QColor>
#include <QString>
#include <QSize>
#include <initializer_list>

class QHeaderView;

class QCheckBox;
class QLabel;

class QTreeWidget;

namespace ui {

// A form's widget at its 96-DPI form geometry, with a fixed size.
template <typename T>
T* placeFormWidget(T* w, const char* objectName, Rect96 r)
{
    w->setObjectName(QLatin1String(objectName));
    w->setGeometry(r.x, r.y, r.w, r.h);
    w->setFixedSize(r.w, r.h);
    return w;
}

// A grid layout with margins 0 and spacing 0 (installed on `on` if given).
QGridLayout* zeroGrid(QWidget* on = nullptr);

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

// The room a label's text needs in the label's font: rich text measured as
// a laid-out document, wrapped text at the label's width.
QSize textSizeNeeded(const QLabel* label);

// Grows each label (never shrinks it) to what its text needs, where the
// font is larger than the one the tables were made for: wrapped labels in
// height, others in width and height. Returns whether any label grew.
bool fitLabelsToText(std::initializer_list<QLabel*> labels);

// Widens each shown column of `tree` (never narrows it) to its header text
// in the header's font for that column, so no language cuts a heading. With a
// `donor` column, the room the others gain comes out of that one, as far as
// its own heading allows, so the columns keep their total width.
void widenColumnsToHeaders(QTreeWidget* tree, int donor = -1);

// A column heading as its section draws it: the blanks in front of it take
// room too, and a tab is drawn as a blank.
QString drawnHeadingText(QString text);
// The width the style leaves the text of `section` of `header` (margins,
// border and sort arrow off) when the section is `width` pixels wide.
int headingTextRoom(const QHeaderView& header, int section, int width);

// Check-box indicator pictures of the image set (empty at a scale with no set).
QString checkBoxStyleSheet();

} // namespace ui
