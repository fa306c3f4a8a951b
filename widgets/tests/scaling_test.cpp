// Scale arithmetic, the image-set rule, style-sheet templates and the title
// area.
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widget_fixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cmath>

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name.
class ScalingTest : public WidgetTest {};

TEST_F(ScalingTest, ImageSetFollowsTheScaleAsTextWithSixDigits)
{
    struct Case {
        float scale;
        const char* set;
    };
    // Six digits turn 1.2499999 into 1.25, which has a set, while 1.4999 stays as it is and finds
    // none. From 1.5 up the largest set serves, so 2 and 3 share it. Scales between the sets or
    // below 1 get an empty name.
    const Case cases[] = {
        {1.0f, "96-DPI"},        {1.25f, "120-DPI"},      {1.5f, "144-DPI"},     {2.0f, "144-DPI"},
        {3.0f, "144-DPI"},       {1.125f, ""},            {1.1f, ""},            {1.3f, ""},
        {1.4999f, ""},           {0.75f, ""},             {1.2499999f, "120-DPI"}, {0.9999999f, "96-DPI"},
        {1.0000001f, "96-DPI"},  {1.4999999f, "144-DPI"}, {120.0f / 96.0f, "120-DPI"},
        {144.0f / 96.0f, "144-DPI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::imageSetFolder(c.scale), QLatin1String(c.set)) << c.scale;
}

TEST_F(ScalingTest, ValuesAreTruncatedNotRounded)
{
    // 30 times 1.25 is 37.5 and gives 37, and 259 gives 323 from 323.75. Rounding would give 38
    // and 324.
    setScale(1.25f);
    EXPECT_EQ(ui::scaled(497), 621);
    EXPECT_EQ(ui::scaled(30), 37);
    EXPECT_EQ(ui::scaled(259), 323);
    EXPECT_EQ(ui::scaledSum(15, 16), 38);   // 18.75 + 20 = 38.75
    setScale(1.5f);
    EXPECT_EQ(ui::scaledSum(15, 16), 46);   // 22.5 + 24
    setScale(1.1f);
    EXPECT_EQ(ui::scaledSum(15, 16), 34);   // 16.5 + 17.6 = 34.1; truncating each term first gives 33
    // Position and size are scaled alike. 1.1f is stored slightly above 1.1, so 10 still truncates
    // to 11 and not to 10.
    EXPECT_EQ(ui::scaled(QRect(10, 20, 30, 40)), QRect(11, 22, 33, 44));
}

TEST_F(ScalingTest, ImagePathsAndStyleSheetsPerSet)
{
    setScale(1.0f);
    // The texts are compared character by character, spaces and semicolons included. With one
    // picture for all states, the rules differ only in their selectors.
    EXPECT_EQ(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")),
              QStringLiteral("QPushButton{border-image: url(:/images/Resources/96-DPI/img_MediumButton.png)}"
                             "QPushButton:hover { border-image: url(:/images/Resources/96-DPI/img_MediumButton.png)}"
                             "QPushButton:pressed { border-image: url(:/images/Resources/96-DPI/img_MediumButton.png);}"));
    // The second argument adds a rule for the disabled state. It stands before the pressed rule,
    // which stays last.
    EXPECT_EQ(ui::buttonStyleSheet(QStringLiteral("img_BigButton.png"), true),
              QStringLiteral("QPushButton{border-image: url(:/images/Resources/96-DPI/img_BigButton.png)}"
                             "QPushButton:hover { border-image: url(:/images/Resources/96-DPI/img_BigButton.png)}"
                             "QPushButton:disabled { border-image: url(:/images/Resources/96-DPI/img_BigButton.png)}"
                             "QPushButton:pressed { border-image: url(:/images/Resources/96-DPI/img_BigButton.png);}"));
    // Pressed and checked share a picture. Of rules that match equally well the later one wins, so
    // a checked tile keeps its picture under the mouse.
    EXPECT_EQ(ui::tileStyleSheet(QStringLiteral("Home"), QStringLiteral("img_AllDataScan.png"),
                                 QStringLiteral("img_AllDataScanHover.png"), QStringLiteral("img_AllDataScanChecked.png")),
              QStringLiteral("QPushButton{border-image: url(:/images/Home/96-DPI/img_AllDataScan.png)}"
                             "QPushButton:hover { border-image: url(:/images/Home/96-DPI/img_AllDataScanHover.png)}"
                             "QPushButton:pressed { border-image: url(:/images/Home/96-DPI/img_AllDataScanChecked.png);}"
                             "QPushButton:checked { border-image: url(:/images/Home/96-DPI/img_AllDataScanChecked.png);}"));

    setScale(1.25f);
    EXPECT_TRUE(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")).contains(QLatin1String("/120-DPI/")));
    EXPECT_EQ(ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_SmallLogo.png")),
              QStringLiteral(":/images/Resources/120-DPI/img_SmallLogo.png"));

    // Without a set for 1.125 the result is empty, not a path with a gap where the folder belongs.
    setScale(1.125f);
    EXPECT_TRUE(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")).isEmpty());
    EXPECT_TRUE(ui::tileStyleSheet(QStringLiteral("Home"), QStringLiteral("a"), QStringLiteral("b"),
                                   QStringLiteral("c")).isEmpty());
    EXPECT_TRUE(ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_SmallLogo.png")).isEmpty());
}

TEST_F(ScalingTest, PictureComesFromTheSetOfTheScaleAndNoneBetweenSets)
{
    struct Case {
        float scale;
        int size;   // 0: no picture
    };
    // The logo is 16 pixels at scale 1, so 20 at 1.25 and 24 at 1.5. Scale 2 still gets 24,
    // because the largest set is used as it is and not enlarged.
    for (const Case& c : {Case{1.0f, 16}, Case{1.25f, 20}, Case{1.5f, 24}, Case{2.0f, 24}, Case{1.125f, 0}}) {
        setScale(c.scale);
        // A new label for each scale, so a picture from the previous turn cannot pass for this
        // one.
        QLabel label;
        ui::setSetPixmap(&label, QStringLiteral("Resources"), QStringLiteral("img_SmallLogo.png"));
        if (c.size == 0) {
            EXPECT_TRUE(label.pixmap().isNull()) << c.scale;
        } else {
            EXPECT_EQ(label.pixmap().size(), QSize(c.size, c.size)) << c.scale;
        }
    }
}

TEST_F(ScalingTest, TitleAreaIs800By30ScaledFromTheCorner)
{
    for (float s : {1.0f, 1.25f, 1.5f, 1.125f}) {
        setScale(s);
        // Both sides are truncated: 1.25 gives 1000 by 37 and 1.125 gives 900 by 33, from 33.75.
        // The right and bottom edges are outside, so at 1.125 a point with y 33 no longer counts.
        const int w = int(800 * double(s)), h = int(30 * double(s));
        EXPECT_TRUE(ui::IsInTitleArea(QPoint(0, 0))) << s;
        EXPECT_TRUE(ui::IsInTitleArea(QPoint(w - 1, h - 1))) << s;
        EXPECT_FALSE(ui::IsInTitleArea(QPoint(w, 0))) << s;
        EXPECT_FALSE(ui::IsInTitleArea(QPoint(0, h))) << s;
        EXPECT_FALSE(ui::IsInTitleArea(QPoint(-1, 5))) << s;
    }
}

TEST_F(ScalingTest, SpecifiedFontsResolveToNoto)
{
    for (const char* family : {"Segoe UI", "Segoe UI Semibold", "Arial", "Lucida Grande"}) {
        // QFontInfo reports the font really matched, whereas QFont would just repeat the family
        // asked for.
        const QFontInfo info(ui::uiFont(QLatin1String(family), 10));
        EXPECT_EQ(info.family(), QStringLiteral("Noto Sans")) << family;
    }
    // The substitute is plain Noto Sans, so the heavier weight has to survive the change of
    // family.
    EXPECT_GT(QFontInfo(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10)).weight(), int(QFont::Normal));
}

// Japanese and Chinese text is drawn with the CJK face of the chosen
// language, which the substitution table puts first when the language changes.
TEST_F(ScalingTest, CjkTextUsesTheFaceOfTheChosenLanguage)
{
    const QStringList families = QFontDatabase::families();
    // Without these faces the glyph check further down could not hold, so the test stops here and
    // names the one to install.
    for (const char* face : {"Noto Sans CJK JP", "Noto Sans CJK SC"})
        ASSERT_TRUE(families.contains(QLatin1String(face))) << face << " is not installed (fonts-noto-cjk)";
    const struct {
        ui::Language lang;
        const char* first;
        const char* second;
    } cases[] = {{ui::Language::Japanese, "Noto Sans CJK JP", "Noto Sans CJK SC"},
                 {ui::Language::Chinese, "Noto Sans CJK SC", "Noto Sans CJK JP"},
                 {ui::Language::German, "Noto Sans CJK JP", "Noto Sans CJK SC"}};
    for (const auto& c : cases) {
        (void)ui::setUiLanguage(c.lang);
        // The table is shared by the whole process and rewritten at each change of language. The
        // fixed size of 4 catches a change that appends to the old entries, since the loop
        // switches three times.
        const QStringList subs = QFont::substitutes(QStringLiteral("Segoe UI"));
        ASSERT_EQ(subs.size(), 4) << qPrintable(subs.join(QLatin1Char(',')));
        // Qt keeps substitutes in lower case.
        EXPECT_EQ(subs.at(0), QStringLiteral("noto sans"));
        EXPECT_EQ(subs.at(1), QString::fromLatin1(c.first).toLower()) << ui::languageType(c.lang);
        EXPECT_EQ(subs.at(2), QString::fromLatin1(c.second).toLower()) << ui::languageType(c.lang);
    }
    // The face has the glyphs of both scripts.
    const QFontMetrics jp(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
    for (char32_t ch : {U'\u30B9', U'\u6062', U'\u590D'}) // ス 恢 复
        EXPECT_TRUE(jp.inFontUcs4(ch)) << std::hex << unsigned(ch);
    (void)ui::setUiLanguage(ui::Language::English);
    // Going back to English puts the Japanese face first again, as for German, and Arial shows
    // that the change reaches more than one family.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("Arial")).at(1), QStringLiteral("noto sans cjk jp"));
}

TEST_F(ScalingTest, ScreenScaleIsLogicalDpiOver96)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // 96 dots per inch is scale 1, so a screen with 120 gives 1.25.
    EXPECT_FLOAT_EQ(ui::screenScale(screen), float(screen->logicalDotsPerInch() / 96.0));
    // Without a screen the scale falls back to 1.
    EXPECT_FLOAT_EQ(ui::screenScale(nullptr), 1.0f);
    // Returns the scale and also stores it in the shared DpiScale, which the next line reads, so
    // the order of the two checks matters.
    EXPECT_FLOAT_EQ(ui::applyScreenScale(), ui::screenScale(screen));
    EXPECT_FLOAT_EQ(GlobalAppInstance().ui.DpiScale, ui::screenScale(screen));
}

} // namespace
