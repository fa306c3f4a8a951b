// Pieces of the frameless windows' tool bar that every window with one
// shares: the style sheets of the picture buttons in the tool bar and the
// title bar, and the progress value by which the sliding tool strip decides
// which item to show or hide.
#pragma once

#include <QString>

namespace ui {

// "QPushButton{border-image: url(normal)}QPushButton:hover { ... hover}
// QPushButton:pressed { ... hover;}" followed, when `disabled` is given, by
// the disabled state, then by `extra`; pictures of `area` in the current
// image set. Empty at a scale with no image set.
QString toolStyleSheet(const QString& area, const QString& normal, const QString& hover, const QString& disabled,
                       const QString& extra = {});

// The title-bar button style sheet of `base` ("img_TitleClose"): the
// normal, "Hover" and "Pressed" pictures of "Resources". Empty at a scale
// with no image set.
QString titleButtonStyleSheet(const QString& base);

// The strip animation's progress as every comparison sees it: six
// significant digits read back as a float, so that the rounding error of the
// single-precision sums does not hide a step.
float stripProgressValue(float progress);

} // namespace ui
