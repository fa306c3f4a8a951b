// Shared set-up of the widget tests: a known scale and language per test.
#pragma once

#include "core/global_app.h"
#include "widgets/language.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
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
