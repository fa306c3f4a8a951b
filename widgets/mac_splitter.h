// A splitter with a flat handle: a one-pixel grey line between side-by-side
// panes, a thin shaded bar between stacked ones.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class MacSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    MacSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MacSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit MacSplitter(QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
