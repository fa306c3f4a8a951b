// Shared set-up of the page tests: a known scale and language, private
// settings, and a second page with Back and Home to hand over to.
#pragma once

#include "core/global_app.h"
#include "pages/main_window.h"
#include "widgets/tests/settings_fixture.h"
#include "widgets/tests/widget_fixture.h"

#include "tests/support/test_util.h"

#include <QByteArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

// What mtools counts free on the FAT volume `target` (an image file, a loop
// device, or "image@@offset"), in bytes; a test failure and 0 when mdir
// says nothing of it.
inline std::uint64_t mdirFreeBytes(const QString& target)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral("mdir"), {QStringLiteral("-i"), target, QStringLiteral("::")}, &out), 0)
        << out.constData();
    for (const QByteArray& line : out.split('\n'))
        if (line.contains("bytes free"))
            return line.left(line.indexOf("bytes free")).replace(' ', "").toULongLong();
    ADD_FAILURE() << "no free space in " << out.constData();
    return 0;
}

// Writes a file `name` of `bytes` bytes into the root of the FAT volume
// `target` with mcopy, as another program would while the volume is not
// mounted.
inline void mcopyNewFile(const QString& target, const QString& name, int bytes)
{
    QTemporaryDir dir;
    const QString local = dir.filePath(name);
    ASSERT_TRUE(testutil::writeFile(local, QByteArray(bytes, 'q')));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mcopy"), {QStringLiteral("-i"), target, local, QStringLiteral("::")}, &out), 0)
        << out.constData();
}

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
