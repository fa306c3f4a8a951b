#include "widgets/dialog_parts.h"

#include "widgets/scaling.h"

#include <QGridLayout>
#include <QLabel>

namespace ui {

TitleStrip buildOpenTitleStrip(QWidget* window)
{
    TitleStrip strip = buildTitleStrip(window);
    auto* row = qobject_cast<QGridLayout*>(strip.layout->itemAtPosition(0, 0)->layout());
    if (QLayoutItem* right = row->itemAtPosition(0, 2)) {
        QWidget* label = right->widget();
        row->removeItem(right);
        delete right;
        delete label;
    }
    row->setColumnMinimumWidth(2, scaledSum(15, 16));
    row->setColumnStretch(2, 0);

    QPalette pal;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    strip.textLabel->setPalette(pal);
    strip.textLabel->setAutoFillBackground(false);
    return strip;
}

void setTextColours(QWidget* w, const QColor& colour, const QColor& disabled)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    w->setPalette(pal);
}

void setFormBorderPalette(QWidget* frame)
{
    setTextColours(frame, QColor(150, 150, 150));
}

void setBackgroundColours(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, colour);
        pal.setColor(g, QPalette::Window, colour);
    }
    w->setPalette(pal);
}

QString checkBoxStyleSheet()
{
    const QString set = imageSetFolder();
    if (set.isEmpty())
        return {};
    return QStringLiteral("QCheckBox::indicator:unchecked {image: url(:/images/Resources/%1/img_UnSelectCheckBox.png);}"
                          "QCheckBox::indicator:checked {image: url(:/images/Resources/%1/img_SelectCheckBox.png);}"
                          "QCheckBox::indicator:indeterminate {image: url(:/images/Resources/%1/"
                          "img_PartiallyCheckBox.png);}")
        .arg(set);
}

} // namespace ui
