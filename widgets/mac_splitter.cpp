/*
 * Draws a splitter whose handles paint themselves: QSplitter asks the splitter for each handle,
 * and the handle picks its size and look from its orientation.
 */
#include "widgets/mac_splitter.h"

#include <QLinearGradient>
#include <QPainter>

MacSplitterHandle::MacSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
}

QSize MacSplitterHandle::sizeHint() const
{
    const QSize s = QSplitterHandle::sizeHint();
    return orientation() == Qt::Horizontal ? QSize(1, s.height()) : QSize(s.width(), s.height() + 3);
}

void MacSplitterHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    if (orientation() == Qt::Horizontal) {
        p.setPen(QColor(192, 192, 192));
        p.drawLine(0, 0, 0, h);
        return;
    }
    p.setPen(QColor(192, 192, 192));
    p.drawLine(0, 0, w, 0);
    p.setPen(QColor(160, 160, 164));
    p.drawLine(0, h - 1, w, h - 1);
    QLinearGradient g(0, 0, 0, h - 3);
    g.setColorAt(0, QColor(252, 252, 252));
    g.setColorAt(1, QColor(223, 223, 223));
    // Rows 1 to h - 2 are filled, between the two border lines: with h = 8 that is rows 1 to 6,
    // and the gradient, which ends at 5, keeps its last colour below.
    p.fillRect(QRect(QPoint(0, 1), QPoint(w - 1, h - 2)), g);
}

MacSplitter::MacSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

QSplitterHandle* MacSplitter::createHandle()
{
    return new MacSplitterHandle(orientation(), this);
}
