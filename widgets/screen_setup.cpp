/*
 * Prepares the scale and the fonts for the windows. The environment variable has to be set before
 * the application object exists, whereas applyScreenScale needs that object to find a primary
 * screen.
 */
#include "widgets/screen_setup.h"

#include "core/global_app.h"
#include "widgets/language.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

void disableQtHighDpiScaling()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

float screenScale(const QScreen* screen)
{
    if (!screen)
        return 1.0f;
    return static_cast<float>(screen->logicalDotsPerInch() / 96.0);
}

float applyScreenScale()
{
    const float s = screenScale(QGuiApplication::primaryScreen());
    GlobalAppInstance().ui.DpiScale = s;
    return s;
}

void installFontSubstitutions()
{
    // Japanese and Chinese share code points whose glyphs differ: the face of
    // the chosen language comes first.
    const bool chinese = tableLanguage() == Language::Chinese;
    const QString jp = QStringLiteral("Noto Sans CJK JP"), sc = QStringLiteral("Noto Sans CJK SC");
    const QStringList noto = {QStringLiteral("Noto Sans"), chinese ? sc : jp, chinese ? jp : sc,
                              QStringLiteral("DejaVu Sans")};
    for (const char* family : {"Segoe UI", "Segoe UI Semibold", "Arial", "Lucida Grande"}) {
        // insertSubstitutions adds to an existing list, so without the removal a second call after
        // a language change would leave the old CJK order in force.
        QFont::removeSubstitutions(QLatin1String(family));
        QFont::insertSubstitutions(QLatin1String(family), noto);
    }
}

QFont uiFont(const QString& family, int pointSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies({family});
    // Only the normal weight is replaced; a caller that asks for Bold gets Bold.
    if (family == QLatin1String("Segoe UI Semibold") && weight == QFont::Normal)
        weight = QFont::DemiBold;
    f.setPointSize(pointSize);
    f.setWeight(weight);
    return f;
}

} // namespace ui
