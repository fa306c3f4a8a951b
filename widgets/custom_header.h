// The file list's header: a horizontal header view with the select-all
// check box at a fixed place in its corner, whatever the column widths or
// the scrolling. The owner connects the box's clicked(bool) and sets its
// state to match the marks of the listed files.
#pragma once

#include <QCheckBox>
#include <QHeaderView>

class QAbstractItemView;

// A click on a partially checked box checks it (never the partial state).
class HeaderSelectBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

class CustomHeader : public QHeaderView {
    Q_OBJECT
public:
    // Sets itself as the header of `view` (a tree widget or any item view
    // with a header of its own: the owner installs it).
    explicit CustomHeader(QAbstractItemView* view);

    // Where the box sits, in header coordinates (unscaled).
    static constexpr QPoint kBoxPosition{8, 5};
    // The box's style sheet for the image set of `scale` (empty when no set
    // applies).
    static QString boxStyleSheet(float scale);

    HeaderSelectBox* checkBox = nullptr;
};
