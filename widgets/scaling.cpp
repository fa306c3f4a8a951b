/*
 * Turns 96-DPI layout numbers and picture names into what the current screen scale calls for. The
 * overloads without a scale argument read the application-wide DpiScale afresh, so sizes computed
 * before that value is set do not follow it later. The picture helpers form a chain, from scale to
 * folder, from folder to resource path and from path to pixmap or style sheet, and an empty folder
 * name stops it.
 */
#include "widgets/scaling.h"

#include "core/global_app.h"

#include <QLabel>
#include <QPixmap>

namespace ui {

float dpiScale()
{
    return GlobalAppInstance().ui.DpiScale;
}

int scaled(int v, float scale)
{
    return static_cast<int>(static_cast<double>(v) * static_cast<double>(scale));
}

int scaled(int v)
{
    return scaled(v, dpiScale());
}

// Truncates once, so the result can exceed two separate scaled() results: at 1.25, 3 and 3 give
// trunc(7.5) = 7, not 3 + 3 = 6.
int scaledSum(int a, int b)
{
    const double s = dpiScale();
    return static_cast<int>(a * s + b * s);
}

QSize scaled(QSize s)
{
    return {scaled(s.width()), scaled(s.height())};
}

QRect scaled(const QRect& r)
{
    return {scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height())};
}

// Drops float noise beyond six digits so that the exact comparisons in imageSetFolder can match:
// 1.2500001 is written as "1.25" and read back as 1.25f.
float comparableScale(float scale)
{
    return QString::number(scale, 'g', 6).toFloat();
}

QString imageSetFolder(float scale)
{
    const float s = comparableScale(scale);
    if (s == 1.0f)
        return QStringLiteral("96-DPI");
    if (s == 1.25f)
        return QStringLiteral("120-DPI");
    if (s >= 1.5f)
        return QStringLiteral("144-DPI");
    return {};
}

QString imageSetFolder()
{
    return imageSetFolder(dpiScale());
}

QString imagePath(const QString& area, const QString& file)
{
    const QString set = imageSetFolder();
    if (set.isEmpty())
        return {};
    return QStringLiteral(":/images/%1/%2/%3").arg(area, set, file);
}

void setSetPixmap(QLabel* label, const QString& area, const QString& file)
{
    const QString path = imagePath(area, file);
    if (!path.isEmpty())
        label->setPixmap(QPixmap(path));
}

QString buttonStyleSheet(const QString& picture, bool withDisabled)
{
    const QString path = imagePath(QStringLiteral("Resources"), picture);
    if (path.isEmpty())
        return {};
    QString s = QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%1)}")
                    .arg(path);
    if (withDisabled)
        s += QStringLiteral("QPushButton:disabled { border-image: url(%1)}").arg(path);
    s += QStringLiteral("QPushButton:pressed { border-image: url(%1);}").arg(path);
    return s;
}

QString tileStyleSheet(const QString& area, const QString& normal, const QString& hover, const QString& checked)
{
    const QString n = imagePath(area, normal);
    if (n.isEmpty())
        return {};
    const QString h = imagePath(area, hover);
    const QString c = imagePath(area, checked);
    // The checked rule stands last because the later of two equally specific rules wins: a checked
    // tile keeps its checked picture under the pointer.
    return QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%2)}"
                          "QPushButton:pressed { border-image: url(%3);}QPushButton:checked { border-image: url(%3);}")
        .arg(n, h, c);
}

} // namespace ui
