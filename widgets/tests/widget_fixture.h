// Shared set-up of the widget tests: a known scale and language per test.
#pragma once

#include "core/global_app.h"
#include "widgets/language.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::installFontSubstitutions();
        setScale(1.0f);
        setLanguage(ui::Language::English);
    }
    void TearDown() override
    {
        setLanguage(ui::Language::English);
        setScale(1.0f);
    }

    static void setScale(float s) { GlobalAppInstance().ui.DpiScale = s; }
    static void setLanguage(ui::Language lang)
    {
        ASSERT_TRUE(ui::setUiLanguage(lang));
        // Language-change events are posted to the windows.
        QCoreApplication::processEvents();
    }
};

// The screen ctest chose for a render case (QDR_RENDER_DPI, 96 when unset):
// its scale applied, and the folder renders/<dpi>/ under `binaryDir` made
// for its pictures.
struct RenderScreen {
    int dpi = 96;
    float scale = 1.0f;
    QString folder;
};
inline RenderScreen renderScreen(const QString& binaryDir)
{
    RenderScreen r;
    if (qEnvironmentVariableIntValue("QDR_RENDER_DPI") > 0)
        r.dpi = qEnvironmentVariableIntValue("QDR_RENDER_DPI");
    r.scale = ui::applyScreenScale();
    r.folder = binaryDir + QStringLiteral("/renders/") + QString::number(r.dpi);
    QDir().mkpath(r.folder);
    return r;
}
