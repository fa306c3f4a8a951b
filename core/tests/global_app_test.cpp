/*
 * Checks the state a freshly constructed application object starts with, the values it takes from
 * the product settings, the release of its file buffer and the text of the scroll bar style
 * sheets. The object reads the settings store while it is being constructed, so a test first
 * installs a temporary store through `ScopedSettings` and then creates its own `GlobalApp`.
 * Leaving the scope destroys the object first and puts the earlier store back after it. The style
 * sheet test needs neither, as it works on the returned strings alone.
 */
#include "core/global_app.h"
#include "platform/settings_store.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Installs a settings store whose system file holds `productIni`.
struct ScopedSettings {
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> previous;
    explicit ScopedSettings(const QByteArray& productIni)
    {
        platform::SettingsPaths paths{dir.filePath(QStringLiteral("system.conf")), dir.filePath(QStringLiteral("user.conf")),
                                      dir.filePath(QStringLiteral("store.ini"))};
        // A null array means that no system file exists at all, while an empty but non-null one
        // would create an empty file.
        if (!productIni.isNull())
            testutil::writeFile(paths.productSystemFile, productIni);
        previous = platform::installSettings(std::make_unique<platform::SettingsStore>(paths));
    }
    // The earlier store is put back in the destructor body, which runs before the members are
    // destroyed, so the temporary directory is still there during the exchange.
    ~ScopedSettings() { platform::installSettings(std::move(previous)); }
};

} // namespace

TEST(GlobalApp, DefaultsWithoutProductSettings)
{
    ScopedSettings settings{QByteArray()};
    GlobalApp app;
    EXPECT_TRUE(app.product.InstallPath.isEmpty());
    EXPECT_EQ(app.ui.LabServiceEnabled, 0);
    EXPECT_EQ(app.ui.CompanyLogoEnabled, 0);
    EXPECT_EQ(app.ui.GraphMode, 2);
    EXPECT_EQ(app.saving.DeletedFilesFilter, 1);
    EXPECT_EQ(app.ui.ShowPartialPreviewNotice, 1);
    EXPECT_EQ(app.ui.DpiScale, 1.0f);
    EXPECT_EQ(app.ui.ToolBarAnimStep, 0.04f);
    EXPECT_EQ(app.ui.HomeToolBarAnimStep, 0.05f);
    EXPECT_EQ(app.ui.ToolBarAnimIntervalMs, 15);
    EXPECT_EQ(app.drives.LostPartitionDisk, -1);
    EXPECT_EQ(app.drives.ImagingDisk, -1);
    EXPECT_TRUE(app.ui.ResultWindowGeometry.isNull());
    // Qt stores a null rectangle as the corners (0, 0) and (-1, -1), which gives width and height
    // 0.
    EXPECT_EQ(app.ui.ResultWindowGeometry, QRect(QPoint(0, 0), QPoint(-1, -1)));
    // Qt tells a null string from an empty one, and `isEmpty` is true for both. The first three
    // texts must be empty but not null, the last three null, so `isNull` is what separates them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(app.ui.ViewTexts[i].isNull()) << i;
        EXPECT_TRUE(app.ui.ViewTexts[i].isEmpty()) << i;
    }
    for (int i = 3; i < 6; ++i)
        EXPECT_TRUE(app.ui.ViewTexts[i].isNull()) << i;
    EXPECT_EQ(app.raid.RaidSourceActive.load(), 0);
    EXPECT_EQ(app.drives.ImageSourceActive.load(), 0);
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    EXPECT_EQ(app.scan.ScanInProgress.load(), 0);
    // Numbers handed out by the list start at 257.
    EXPECT_EQ(app.drives.list->NextDriveNumber, 257);
    EXPECT_EQ(app.drives.head(), nullptr);
    EXPECT_EQ(app.pages.ResultWindow.get(), nullptr);
    EXPECT_EQ(app.FileDataBuffer, nullptr);
    EXPECT_TRUE(app.ui.Translators[0].isEmpty());
    EXPECT_EQ(app.ui.LanguageMenuOffered, (std::array<std::uint8_t, 7>{}));
    EXPECT_TRUE(app.scan.ScanTimer.isNull());
}

TEST(GlobalApp, ProductValues)
{
    struct Case {
        const char* ini;
        int lab;
        int logo;
    };
    // A nonzero number such as 5 and the word "true" both give 1. An empty value, a missing key
    // and "false" in either case give 0.
    const Case cases[] = {
        {"[General]\nPath=/opt/q\nLabService=1\nCompanyLogo=0\n", 1, 0},
        {"[General]\nLabService=false\nCompanyLogo=5\n", 0, 1},
        {"[General]\nLabService=\nCompanyLogo=true\n", 0, 1},
        {"[General]\nLabService=FALSE\n", 0, 0},
    };
    for (const Case& c : cases) {
        // The store is replaced in each round and must be in place before `app` is constructed, or
        // the values would come from the previous store.
        ScopedSettings settings{QByteArray(c.ini)};
        GlobalApp app;
        EXPECT_EQ(app.ui.LabServiceEnabled, c.lab) << c.ini;
        EXPECT_EQ(app.ui.CompanyLogoEnabled, c.logo) << c.ini;
    }
    ScopedSettings settings{QByteArray("[General]\nPath=/opt/q\n")};
    GlobalApp app;
    EXPECT_EQ(app.product.InstallPath, QStringLiteral("/opt/q"));
}

TEST(GlobalApp, FreeFileDataBufferTwice)
{
    ScopedSettings settings{QByteArray()};
    GlobalApp app;
    app.FileDataBuffer = std::malloc(64);
    app.FreeFileDataBuffer();
    EXPECT_EQ(app.FileDataBuffer, nullptr);
    // The first call left the pointer null, so the second one must do nothing instead of releasing
    // the block again.
    app.FreeFileDataBuffer();
    EXPECT_EQ(app.FileDataBuffer, nullptr);
}

TEST(GlobalApp, ScrollBarSheetsHoldTheirRulesInOrder)
{
    const QString normal = BuildScrollBarStyleSheet(false);
    const QString flat = BuildScrollBarStyleSheet(true);
    // The closing " {" keeps a plain rule from matching its own ":hover" or ":pressed" variant.
    const char* const rules[] = {
        "QScrollBar:vertical {", "QScrollBar::handle:vertical {", "QScrollBar::handle:vertical:hover {",
        "QScrollBar::handle:vertical:pressed {", "QScrollBar::sub-line:vertical {", "QScrollBar::add-line:vertical {",
        "QScrollBar::up-arrow:vertical {", "QScrollBar::up-arrow:vertical:hover {",
        "QScrollBar::up-arrow:vertical:pressed {", "QScrollBar::down-arrow:vertical {",
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {", "QScrollBar:horizontal {",
        "QScrollBar::handle:horizontal {", "QScrollBar::sub-line:horizontal {", "QScrollBar::add-line:horizontal {",
        "QScrollBar::left-arrow:horizontal {", "QScrollBar::right-arrow:horizontal:pressed {"};
    for (const QString& sheet : {normal, flat}) {
        qsizetype pos = 0;
        for (const char* rule : rules) {
            // Each search starts at the previous match, so a rule that stands too early in the
            // sheet is not found and yields -1.
            const qsizetype found = sheet.indexOf(QLatin1String(rule), pos);
            ASSERT_GE(found, 0) << rule;
            pos = found;
        }
    }
    // The horizontal page rule is present in the normal sheet only, so it is checked apart from
    // the shared list above.
    EXPECT_TRUE(normal.contains(QLatin1String("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal")));
    EXPECT_FALSE(flat.contains(QLatin1String("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal")));
    EXPECT_TRUE(normal.contains(QLatin1String("url(:/images/Resources/ScrollBar/scrollbar_upArrow_hover.png)")));
    EXPECT_TRUE(flat.contains(QLatin1String("url(:/images/Resources/Flatscrollbar/scrollbar_h_body_pressed.png)")));
    EXPECT_TRUE(normal.contains(QLatin1String("width: 16px; margin: 16px 0 16px 0;")));
    EXPECT_TRUE(flat.contains(QLatin1String("width: 12px; margin: 4px 0 4px 0;")));
    EXPECT_TRUE(flat.contains(QLatin1String("QScrollBar::sub-line:vertical { border: 0px; background: none; height: 4px;")));
}
