// Shared set-up of the page tests: a known scale and language, private
// settings, and a second page with Back and Home to hand over to.
#pragma once

#include "core/global_app.h"
#include "pages/main_window.h"
#include "widgets/tests/settings_fixture.h"
#include "widgets/tests/widget_fixture.h"

#include <QPushButton>
#include <memory>

// A page after the home page, as the location page and the pages after it
// are: Back, Home and the common animation step.
class NextPage : public pages::PageFrame {
    Q_OBJECT
public:
    explicit NextPage(QWidget* parent = nullptr) : PageFrame(spec(), parent)
    {
        buildFrame();
        finishFrame();
    }
    int cleanUps = 0;

protected:
    QString pageWindowTitle() const override { return QStringLiteral("Quorvex Data Recovery"); }
    void cleanUpBeforeHome() override { ++cleanUps; }

private:
    static pages::PageSpec spec()
    {
        return {"NextPage", true, true, false, false, 276, 306, GlobalApp::KeepDriveList, "topic-12"};
    }
};

class PageTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        GlobalApp& app = GlobalAppInstance();
        app.ui.LabServiceEnabled = 1;
        app.ui.CompanyLogoEnabled = 0;
        app.ui.UseOnlineHelp = 1;
        app.ui.ToolBarAnimIntervalMs = 15;
        app.ui.ToolBarAnimStep = 0.04f;
        app.ui.HomeToolBarAnimStep = 0.05f;
        app.scan.RecoverAllTypes = 0;
    }

    // The product settings of one test.
    std::unique_ptr<ScopedSettings> settings;
};
