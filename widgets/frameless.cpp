/*
 * Gives windows without a system frame their title strip, border, scaled layout and dragging. The
 * free functions hold the behaviour, and FramelessDialog forwards its events to them. A drag runs
 * from dragPress through dragMove to dragRelease, which share the process-wide DialogDragActive
 * and an offset kept by the window. The build functions parent their widgets to the window or
 * frame they are given, but the title strip's layout has no parent until the caller installs it.
 */
#include "widgets/frameless.h"

#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace ui {

bool DialogDragActive = false;

namespace {
// Room left and right of a button's text (96-DPI pixels).
constexpr int kButtonTextPadding = 12;
} // namespace

bool IsInTitleArea(const QPoint& p)
{
    // The far edges lie outside: where scaled(30) is 30, y = 29 is in the title area and y = 30 is
    // not.
    return p.x() >= 0 && p.y() >= 0 && p.x() < scaled(800) && p.y() < scaled(30);
}

void dragPress(QWidget* window, QPoint& dragOffset, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Cleared before the position test, so a left press outside the title area also ends a drag
    // that saw no release.
    DialogDragActive = false;
    if (!IsInTitleArea(e->position().toPoint()))
        return;
    DialogDragActive = true;
    // The distance from the window's corner to the mouse stays fixed during the drag. A press at
    // (510, 215) on a window at (500, 200) gives (10, 15); with the mouse at (530, 225), dragMove
    // puts the window at (520, 210).
    dragOffset = e->globalPosition().toPoint() - window->frameGeometry().topLeft();
    // The handle is null while the widget has no native window of its own. In that case, or when
    // startSystemMove returns false, the flag stays set and dragMove does the moving.
    QWindow* handle = window->windowHandle();
    if (handle && handle->startSystemMove())
        DialogDragActive = false;   // the window system moves the window from here on
}

void dragMove(QWidget* window, const QPoint& dragOffset, QMouseEvent* e)
{
    // The button is tested as well as the flag, so the window does not stick to the mouse if the
    // release went elsewhere.
    if (DialogDragActive && (e->buttons() & Qt::LeftButton)) {
        window->move(e->globalPosition().toPoint() - dragOffset);
        e->accept();
    }
}

void dragRelease()
{
    DialogDragActive = false;
}

void framelessKeyPress(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        e->ignore();
    else
        e->accept();
}

void applyGeometryTable(QWidget* window, int width96, int height96, std::initializer_list<Placement> items)
{
    window->setFixedSize(scaled(width96), scaled(height96));
    for (const Placement& p : items) {
        // On a second pass the widget still has its old fixed size, which limits setGeometry.
        // setFixedSize then brings the new size, and move sets the position once more.
        const QRect r(scaled(p.rect.x), scaled(p.rect.y), scaled(p.rect.w), scaled(p.rect.h));
        if (!p.sizeOnly)
            p.widget->setGeometry(r);
        p.widget->setFixedSize(r.size());
        if (!p.sizeOnly)
            p.widget->move(r.topLeft());
    }
}

TitleStrip buildTitleStrip(QWidget* window)
{
    const QString area = QStringLiteral("Resources");

    auto* logo = new QLabel(window);
    logo->setFixedSize(scaled(16), scaled(16));
    setSetPixmap(logo, area, QStringLiteral("img_SmallLogo.png"));

    auto* left = new QLabel(window);
    left->setFixedSize(scaledSum(15, 16), scaled(30));
    left->setFixedHeight(scaled(30));
    setSetPixmap(left, area, QStringLiteral("img_BlankTitle.png"));
    // Column 0 is an empty indent of scaled(15), and the logo stands in column 1.
    auto* leftGrid = new QGridLayout(left);
    leftGrid->setColumnMinimumWidth(0, scaled(15));
    leftGrid->setColumnStretch(0, 0);
    leftGrid->addWidget(logo, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    leftGrid->setContentsMargins(0, 0, 0, 0);
    leftGrid->setSpacing(0);

    auto* text = new QLabel(window);
    text->setFixedHeight(scaled(30));
    text->setAlignment(Qt::AlignCenter);
    text->setFont(uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    QPalette pal = text->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, QColor(255, 255, 255));
        pal.setColor(g, QPalette::Window, QColor(255, 255, 255));
    }
    text->setPalette(pal);
    text->setAutoFillBackground(true);

    auto* line = new QLabel(window);
    line->setFixedHeight(1);
    // The line picture is wider than any window; it must not widen the strip.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setSetPixmap(line, area, QStringLiteral("img_Line.png"));
    auto* lineGrid = new QGridLayout;
    lineGrid->addWidget(line, 0, 0);
    lineGrid->setContentsMargins(0, 0, 0, 0);
    lineGrid->setSpacing(0);

    // As wide as the left end, so the title is centred in the window and not just in the space
    // that is left.
    auto* right = new QLabel(window);
    right->setFixedSize(scaledSum(15, 16), scaled(30));
    setSetPixmap(right, area, QStringLiteral("img_BlankTitle.png"));

    auto* strip = new QGridLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(left, 0, 0);
    strip->addWidget(text, 0, 1);
    strip->setColumnStretch(1, 1);
    strip->addWidget(right, 0, 2);

    // The row goes in as a nested layout at (0, 0); buildOpenTitleStrip looks it up there to take
    // out the right label.
    TitleStrip result;
    result.layout = new QGridLayout;
    result.layout->setContentsMargins(0, 0, 0, 0);
    result.layout->setSpacing(0);
    result.layout->addLayout(strip, 0, 0);
    result.layout->addLayout(lineGrid, 1, 0);
    result.textLabel = text;
    return result;
}

void setBorderPalette(QFrame* frame)
{
    // WindowText is the colour a Box frame with a Plain shadow is drawn in.
    QPalette pal = frame->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::WindowText, QColor(150, 150, 150));
    frame->setPalette(pal);
}

QFrame* buildBorderFrame(QWidget* window)
{
    auto* frame = new QFrame(window);
    // The size is copied once and does not follow the window, so the window needs its final size
    // before this call.
    frame->setFixedSize(window->size());
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    setBorderPalette(frame);
    return frame;
}

QGridLayout* buildButtonRow(QFrame* bottom, std::initializer_list<QPushButton*> buttons)
{
    auto* grid = new QGridLayout(bottom);
    grid->setColumnStretch(0, 1);
    int column = 1;
    for (QPushButton* b : buttons)
        grid->addWidget(b, 0, column++);
    grid->setContentsMargins(0, 0, scaled(10), 0);
    grid->setSpacing(scaled(2));
    return grid;
}

void widenButtonsToText(std::initializer_list<QPushButton*> buttons)
{
    for (QPushButton* b : buttons) {
        // The padding is the total for both sides: where scaled(12) is 12, a text of 90 needs 102,
        // and a button of 80 grows to 102.
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + scaled(kButtonTextPadding);
        // isVisibleTo also holds for a button whose window is not shown yet, so this works before
        // the dialog opens; explicitly hidden buttons are left alone.
        if (b->isVisibleTo(b->window()) && needed > b->width())
            b->setFixedWidth(needed);
    }
}

void fillBackground(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, colour);
        pal.setColor(g, QPalette::Window, colour);
    }
    w->setPalette(pal);
    // Without this a plain widget would not paint the Window colour set above.
    w->setAutoFillBackground(true);
}

// The window flags are not set here; a derived dialog calls setFramelessFlags itself.
FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent), FramelessDragOffset(0, 0) {}

void FramelessDialog::setFramelessFlags()
{
    // Replaces all flags, and Qt hides a visible widget when they change, so this belongs before
    // the dialog is shown.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void FramelessDialog::mousePressEvent(QMouseEvent* e)
{
    dragPress(this, FramelessDragOffset, e);
    QDialog::mousePressEvent(e);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* e)
{
    // QWidget's own handler ignores the event, so it runs first and the accept() in dragMove
    // stands.
    QDialog::mouseMoveEvent(e);
    dragMove(this, FramelessDragOffset, e);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* e)
{
    QDialog::mouseReleaseEvent(e);
    dragRelease();
}

void FramelessDialog::keyPressEvent(QKeyEvent* e)
{
    // QDialog's handler is left out on purpose of behaviour: it would reject the dialog on Escape
    // and press the default button on Enter.
    framelessKeyPress(e);
}

void FramelessDialog::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The texts come before the table, so the language's sizes are applied to widgets that
        // already carry the new texts.
        retranslateForm();
        retranslateTitle();
        applyLanguageTable();
    }
    QDialog::changeEvent(e);
}

} // namespace ui
