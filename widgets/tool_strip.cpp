/*
 * Builds the picture buttons' style sheets from image paths looked up at the time of the call, and
 * rounds the strip's progress for comparison.
 */
#include "widgets/tool_strip.h"

#include "widgets/scaling.h"

namespace ui {

QString toolStyleSheet(const QString& area, const QString& normal, const QString& hover, const QString& disabled,
                       const QString& extra)
{
    const QString n = imagePath(area, normal);
    // An empty path means that there is no image set, so no sheet is made rather than one with
    // empty urls.
    if (n.isEmpty())
        return {};
    QString s = QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%2)}"
                               "QPushButton:pressed { border-image: url(%2);}")
                    .arg(n, imagePath(area, hover));
    if (!disabled.isEmpty())
        s += QStringLiteral("QPushButton:disabled { border-image: url(%1);}").arg(imagePath(area, disabled));
    return s + extra;
}

QString titleButtonStyleSheet(const QString& base)
{
    const QString res = QStringLiteral("Resources");
    const QString n = imagePath(res, base + QStringLiteral(".png"));
    if (n.isEmpty())
        return {};
    return QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%2)}"
                          "QPushButton:pressed { border-image: url(%3);}")
        .arg(n, imagePath(res, base + QStringLiteral("Hover.png")), imagePath(res, base + QStringLiteral("Pressed.png")));
}

float stripProgressValue(float progress)
{
    // For example, a sum of 0.70000005 prints as "0.7" and reads back as the float nearest to 0.7.
    return QString::number(progress, 'g', 6).toFloat();
}

} // namespace ui
