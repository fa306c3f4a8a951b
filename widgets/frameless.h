// The frameless window convention shared by every dialog and page: the title
// strip drawn by the window, layout tables in 96-DPI pixels scaled by the
// screen scale, the 1-pixel grey border, dragging by the title area, Escape
// ignored, and re-translation when the language changes.
//
// Dialogs derive from FramelessDialog. Pages (main windows) use the free
// functions for the same behaviour.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <initializer_list>

class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace ui {

// True while a title-area drag is under way; one flag for the whole process,
// so only one window drags at a time.
extern bool DialogDragActive;

// Whether a point in window coordinates lies in the title area: the
// rectangle at (0, 0) of 800 x 30 scaled pixels, whatever the window's width.
bool IsInTitleArea(const QPoint& p);

// The drag protocol. Press: call before the base handler; a left press in the
// title area starts a drag. The window system's own move is asked for first
// (the only way to move a window under Wayland, and the native feel under
// X11); where the platform has none, the window follows the mouse itself.
// Move and release: call after the base handler.
void dragPress(QWidget* window, QPoint& dragOffset, QMouseEvent* e);
void dragMove(QWidget* window, const QPoint& dragOffset, QMouseEvent* e);
void dragRelease();

// Escape is ignored (not accepted, nothing closes); every other key that
// reaches the window is accepted and goes nowhere else.
void framelessKeyPress(QKeyEvent* e);

// One row of a layout table, in 96-DPI pixels.
struct Rect96 {
    int x, y, w, h;
};
struct Placement {
    QWidget* widget;
    Rect96 rect;
    bool sizeOnly = false;   // a widget that a layout places gets only its fixed size
};

// Gives the window a fixed size and every widget its scaled geometry, fixed
// size and position, in table order.
void applyGeometryTable(QWidget* window, int width96, int height96, std::initializer_list<Placement> items);

// The title strip: logo, title text, the line under it; built once.
struct TitleStrip {
    QGridLayout* layout = nullptr;   // strip in row 0, line in row 1
    QLabel* textLabel = nullptr;
};
TitleStrip buildTitleStrip(QWidget* window);

// A plain frame child of the window at the window's current size that draws
// the 1-pixel grey border; the window's outer layout goes on it.
QFrame* buildBorderFrame(QWidget* window);
// The grey border colour on a frame (active, inactive and disabled).
void setBorderPalette(QFrame* frame);

// Buttons right-aligned on a bottom frame: column 0 stretches, the buttons
// from column 1 on, right margin 10 and spacing 2 (scaled).
QGridLayout* buildButtonRow(QFrame* bottom, std::initializer_list<QPushButton*> buttons);

// Makes each shown button wide enough for its text where the table width is
// too narrow for it (a caller's own text, or a font wider than the one the
// tables were made for); buttons whose text fits keep their table width.
void widenButtonsToText(std::initializer_list<QPushButton*> buttons);

// Window and Base colours of a widget, filled behind it.
void fillBackground(QWidget* w, const QColor& colour);

// Base of the frameless dialogs: the drag, key and language-change handlers.
// A language change re-translates the form, sets the title text again and
// re-applies the language's table (in that order); pictures, style sheets,
// the title strip and the border stay as they are.
class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    QPoint FramelessDragOffset;

protected:
    explicit FramelessDialog(QWidget* parent);

    // Qt::Window | Qt::FramelessWindowHint.
    void setFramelessFlags();

    virtual void retranslateForm() = 0;
    virtual void retranslateTitle() = 0;
    virtual void applyLanguageTable() = 0;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
};

} // namespace ui
