/*
 * Keeps a check box at a fixed spot on a horizontal header and gives it pictures for the display
 * scale.
 */
#include "widgets/custom_header.h"

#include "widgets/scaling.h"

#include <QAbstractItemView>

void HeaderSelectBox::nextCheckState()
{
    // A partial box is not Checked, so a click checks it. Code can still set the partial state
    // through setCheckState.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

CustomHeader::CustomHeader(QAbstractItemView* view)
    : QHeaderView(Qt::Horizontal, view)
{
    // A child of the header itself, not of its scrolling viewport.
    checkBox = new HeaderSelectBox(this);
    checkBox->setFocusPolicy(Qt::NoFocus);
    // Set once, for the scale at construction.
    checkBox->setStyleSheet(boxStyleSheet(ui::dpiScale()));
    checkBox->move(kBoxPosition);
}

QString CustomHeader::boxStyleSheet(float scale)
{
    const QString set = ui::imageSetFolder(scale);
    // Without an image set the paths would lead nowhere, so no style is returned.
    if (set.isEmpty())
        return {};
    return QStringLiteral("QCheckBox::indicator:checked {image: url(:/images/Resources/%1/img_SelectCheckBox.png);}"
                          "QCheckBox::indicator:unchecked {image: url(:/images/Resources/%1/img_UnSelectCheckBox.png);}"
                          "QCheckBox::indicator:indeterminate {image: "
                          "url(:/images/Resources/%1/img_PartiallyCheckBox.png);}")
        .arg(set);
}
