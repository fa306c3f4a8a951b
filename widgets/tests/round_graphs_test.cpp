// Round progress graphs: range and value rules, the caption, its font size
// table, what a paint shows, and how often a graph repaints.
#include "widgets/round_graphs.h"
#include "widget_fixture.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The bar's fill in the paint tests, unlike any phase colour.
const QColor kBand(0, 0, 200);

class RoundGraphTest : public WidgetTest {
protected:
    // The phase and the deep scan flags decide colours and captions and are shared by the whole
    // process, so they are put back before the base class tears down.
    void TearDown() override
    {
        auto& g = GlobalAppInstance();
        g.ui.GraphMode = 2;
        g.scan.DeepScanFlag = 0;
        g.scan.ResultRootCreated = 0;
        WidgetTest::TearDown();
    }

    // As the owning windows set a graph up.
    static void ownerSetup(ui::RoundGraph& g, double maximum, QColor c = kBand)
    {
        // -135 is the lower left. The bar runs clockwise from there, and half the range brings it
        // to the top.
        g.SetStartAngle(-135);
        g.SetDecimals(0);
        // The same colour at each stop makes the gradient flat, so one colour is enough to find
        // the bar's pixels.
        g.SetGradientStops({{0.0, c}, {0.5, c}, {1.0, c}});
        g.setRange(0, maximum);
        // A new graph starts at 25, which would already draw a bar.
        g.setValue(0);
    }

    // Showing the widget and running the event loop settles size and layout before the picture is
    // taken.
    static QImage render(QWidget& w)
    {
        w.show();
        QCoreApplication::processEvents();
        return w.grab().toImage();
    }

    // Compares channel by channel, because smoothed edges shift colours a little. With the default
    // of 12, kBand (0, 0, 200) accepts blue from 188 to 212.
    static bool near(QColor a, QColor b, int tolerance = 12)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Counts matching pixels in `area`, or in the whole picture if none is given. The area has to
    // lie inside the picture.
    static int countNear(const QImage& img, QColor c, QRect area = QRect())
    {
        if (area.isNull())
            area = img.rect();
        int n = 0;
        // QRect's bottom and right are the last row and column inside it, hence <=. A 9 by 9 area
        // at (30, 170) covers x 30 to 38 and y 170 to 178.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += near(img.pixelColor(x, y), c) ? 1 : 0;
        return n;
    }
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints while it is counted.
        return false;
    }
};

TEST_F(RoundGraphTest, InitialMembersAndRangeRules)
{
    QScanningGraph g;
    EXPECT_EQ(g.minimum(), 0);
    EXPECT_EQ(g.maximum(), 100);
    EXPECT_EQ(g.value(), 25);
    EXPECT_EQ(g.startAngle(), 90);
    EXPECT_EQ(g.decimals(), 1);
    EXPECT_EQ(g.textTemplate(), QStringLiteral("%p%"));
    EXPECT_EQ(g.minimumSizeHint(), QSize(32, 32));
    EXPECT_TRUE(g.hasHeightForWidth());
    EXPECT_EQ(g.heightForWidth(77), 77);

    // Ends given in reverse still leave the smaller one as the minimum.
    g.setRange(100, 0);
    EXPECT_EQ(g.minimum(), 0);
    EXPECT_EQ(g.maximum(), 100);
    g.setValue(150);
    EXPECT_EQ(g.value(), 100);
    g.setValue(-5);
    EXPECT_EQ(g.value(), 0);
    g.setValue(42);
    // 42 lies below the new range and is lifted to its lower end, 50.
    g.setRange(50, 80);
    EXPECT_EQ(g.value(), 50);
    g.setValue(int(70));
    EXPECT_EQ(g.value(), 70);
    // NaN compares false with both ends, so clamping alone would let it through. It has to be
    // dropped, leaving 70.
    g.setValue(std::nan(""));
    EXPECT_EQ(g.value(), 70);
    // Raising the minimum past the value takes the value along, from 70 to 75.
    g.setMinimum(75);
    EXPECT_EQ(g.value(), 75);

    // A negative number of decimals is ignored and the 1 stays.
    g.SetDecimals(-1);
    EXPECT_EQ(g.decimals(), 1);
    g.SetDecimals(3);
    EXPECT_EQ(g.decimals(), 3);
}

TEST_F(RoundGraphTest, SetMaximumResetsTheScanGraphsOnly)
{
    QScanningGraph large;
    QScanningSmallGraph small;
    QCreateImageGraph image;
    // The calls go through the base type, so the classes have to differ even for a caller that
    // does not know which graph it holds.
    for (ui::RoundGraph* g : std::initializer_list<ui::RoundGraph*>{&large, &small, &image}) {
        g->setRange(10, 200);
        g->setValue(60);
        g->setMaximum(500);
    }
    // Minimum 10 and value 60 both fall to 0 with the new maximum, while the image graph below
    // keeps them.
    for (ui::RoundGraph* g : std::initializer_list<ui::RoundGraph*>{&large, &small}) {
        EXPECT_EQ(g->minimum(), 0);
        EXPECT_EQ(g->value(), 0);
        EXPECT_EQ(g->maximum(), 500);
    }
    EXPECT_EQ(image.minimum(), 10);
    EXPECT_EQ(image.value(), 60);
    EXPECT_EQ(image.maximum(), 500);

    // An empty range: no bar, and the caption reads 0%.
    large.SetDecimals(0);
    // With both ends at 0 the share would be a division by zero, so this case needs an answer of
    // its own.
    large.setMaximum(0);
    EXPECT_EQ(large.minimum(), 0);
    EXPECT_EQ(large.maximum(), 0);
    EXPECT_EQ(large.CaptionText(large.value()), QStringLiteral("0%\nScanned"));
}

TEST_F(RoundGraphTest, CaptionWordsAndPercent)
{
    QScanningGraph scan;
    QScanningSmallGraph small;
    QCreateImageGraph image;
    ownerSetup(scan, 100);
    ownerSetup(small, 100);
    ownerSetup(image, 100);
    EXPECT_EQ(scan.CaptionText(37), QStringLiteral("37%\nScanned"));
    EXPECT_EQ(small.CaptionText(0), QStringLiteral("0%\nScanned"));
    EXPECT_EQ(image.CaptionText(37), QStringLiteral("37%\nComplete"));

    // The percentage is the share of the range, not the value itself: 2 of 8 is 25%, and 1 of 8 is
    // 12.5%, padded to 12.50% at two decimals.
    image.setRange(0, 8);
    EXPECT_EQ(image.CaptionText(2), QStringLiteral("25%\nComplete"));
    image.SetDecimals(2);
    EXPECT_EQ(image.CaptionText(1), QStringLiteral("12.50%\nComplete"));

    auto& g = GlobalAppInstance();
    // The deep scan wording needs both flags; this one alone changes nothing. The image graph's
    // word depends on neither.
    g.scan.DeepScanFlag = 1;
    EXPECT_EQ(scan.CaptionText(5), QStringLiteral("5%\nScanned")) << "no result root yet";
    g.scan.ResultRootCreated = 1;
    EXPECT_EQ(scan.CaptionText(5), QStringLiteral("5%\nCompleted"));
    EXPECT_EQ(small.CaptionText(5), QStringLiteral("5%\nCompleted"));
    EXPECT_EQ(image.CaptionText(1), QStringLiteral("12.50%\nComplete"));

    // A figure below the maximum never reads as the whole, whatever the
    // digits would round to; the maximum itself does.
    QScanningGraph large;
    // Out of 1000, 995 is 99.5% and would round to 100%, so the digits are cut instead. With two
    // decimals 99999 of 100000 is 99.999% and reads 99.99%.
    ownerSetup(large, 1000);
    for (const int below : {994, 995, 996, 999})
        EXPECT_EQ(large.CaptionText(below), QStringLiteral("99%\nCompleted")) << below;
    EXPECT_EQ(large.CaptionText(1000), QStringLiteral("100%\nCompleted"));
    QCreateImageGraph fine;
    ownerSetup(fine, 100000);
    fine.SetDecimals(2);
    EXPECT_EQ(fine.CaptionText(99999), QStringLiteral("99.99%\nComplete"));
    EXPECT_EQ(fine.CaptionText(99990), QStringLiteral("99.99%\nComplete"));
    EXPECT_EQ(fine.CaptionText(100000), QStringLiteral("100.00%\nComplete"));

    // The graphs were made before the switch, so the words have to be looked up when the caption
    // is asked for.
    setLanguage(ui::Language::German);
    EXPECT_EQ(scan.CaptionText(5), QStringLiteral("5%\nAbgeschlossen"));
    g.scan.DeepScanFlag = 0;
    EXPECT_EQ(scan.CaptionText(5), QStringLiteral("5%\nGescannt"));
    EXPECT_EQ(image.CaptionText(0), QStringLiteral("0.00%\nFertig"));
}

TEST_F(RoundGraphTest, CaptionSizeByLanguageScaleAndDeepScan)
{
    struct Case {
        int flag;   // DE FR IT ES JA CN = 0..5, -1 English
        float scale;
        bool deep;
        int large, small;
    };
    // In English at scale 2 the sizes are 14 and 8, and a deep scan lowers them to 11 and 7. The
    // last row, 1.999999, has to land on the 14 and 8 of scale 2 and not on a lower step.
    const Case cases[] = {
        {-1, 1.0f, false, 20, 14},  {-1, 1.5f, true, 17, 11},  {-1, 2.0f, false, 14, 8}, {-1, 2.0f, true, 11, 7},
        {0, 1.25f, false, 20, 14},  {5, 2.0f, true, 11, 7},    {3, 2.0f, true, 9, 5},    {3, 1.0f, false, 18, 12},
        {3, 1.5f, true, 15, 9},     {2, 1.0f, false, 16, 11},  {4, 1.0f, true, 13, 10},  {4, 2.5f, false, 10, 5},
        {2, 2.0f, true, 7, 4},      {1, 1.999999f, false, 14, 8},
    };
    auto& g = GlobalAppInstance();
    QScanningGraph large;
    QScanningSmallGraph small;
    QCreateImageGraph image;
    for (const Case& c : cases) {
        // The flags are separate entries, so the previous case's language must be cleared before
        // the next one is set. None set means English.
        g.ui.UiLanguage = {};
        if (c.flag >= 0)
            g.ui.UiLanguage[c.flag] = 1;
        setScale(c.scale);
        g.scan.DeepScanFlag = c.deep ? 1 : 0;
        g.scan.ResultRootCreated = c.deep ? 1 : 0;
        EXPECT_EQ(large.CaptionPointSize(), c.large) << c.flag << " " << c.scale << " " << c.deep;
        EXPECT_EQ(small.CaptionPointSize(), c.small) << c.flag << " " << c.scale << " " << c.deep;
        // The image graph keeps 18 points in each of these cases.
        EXPECT_EQ(image.CaptionPointSize(), 18);
    }
    g.ui.UiLanguage = {};
}

TEST_F(RoundGraphTest, PaintShowsTheBarOnlyAboveTheMinimum)
{
    GlobalAppInstance().ui.GraphMode = 1;
    const QColor phase(255, 96, 0);
    // The cap is 5 by 5 pixels; two more on each side for the pen make 9 by 9. These positions
    // hold for a 210 by 210 graph.
    const QRect startCap(30, 170, 9, 9);   // R1 (32, 172, 5, 5) with its pen
    QScanningGraph g;
    g.resize(210, 210);
    ownerSetup(g, 100);

    QImage img = render(g);
    EXPECT_EQ(countNear(img, kBand), 0) << "value at the minimum draws no bar";
    EXPECT_EQ(countNear(img, phase), 0) << "nor caps";
    EXPECT_EQ(img.pixelColor(105, 105), QColor(255, 255, 255)) << "centre disc";

    g.setValue(50);
    img = render(g);
    // The bar runs clockwise from the lower left over the left side to the
    // top: its band shows on the left of the ring, not on the right, and
    // the centre disc hides the rest of it.
    EXPECT_GT(countNear(img, kBand, QRect(0, 60, 20, 90)), 50);
    EXPECT_EQ(countNear(img, kBand, QRect(190, 60, 20, 90)), 0);
    EXPECT_EQ(countNear(img, kBand, QRect(40, 40, 130, 130)), 0);
    EXPECT_EQ(img.pixelColor(105, 105), QColor(255, 255, 255));
    EXPECT_GT(countNear(img, phase, startCap), 3);

    // A phase change shows at the next paint.
    GlobalAppInstance().ui.GraphMode = 6;
    // GraphMode is plain shared data, so the test itself asks for the repaint.
    g.update();
    img = render(g);
    EXPECT_EQ(countNear(img, phase, startCap), 0);
    EXPECT_GT(countNear(img, QColor(96, 138, 232), startCap), 3);
}

TEST_F(RoundGraphTest, EndCapOnlyAbove99Percent)
{
    GlobalAppInstance().ui.GraphMode = 3;
    const QColor phase(241, 95, 116);
    QScanningGraph g;
    g.resize(210, 210);
    // A maximum of 1000 allows half percents: 990 is exactly 99% and must not bring the end cap
    // yet, while 995 does.
    ownerSetup(g, 1000);
    const QRect endCap(171, 170, 9, 9);   // R2 (173, 172, 5, 5) with its pen
    const QRect startCap(30, 170, 9, 9);  // R1 (32, 172, 5, 5)

    g.setValue(990);   // exactly 99 %
    QImage img = render(g);
    EXPECT_GT(countNear(img, phase, startCap), 0);
    // Taken as a baseline instead of expecting zero, so stray pixels of a similar colour do not
    // decide the result.
    const int at99 = countNear(img, phase, endCap);

    g.setValue(995);   // 99.5 %
    img = render(g);
    const int at995 = countNear(img, phase, endCap);
    EXPECT_GT(at995, at99 + 5) << "the end cap ring appears";
}

TEST_F(RoundGraphTest, DrawsInTheSquareOfTheShorterSide)
{
    GlobalAppInstance().ui.GraphMode = 1;
    QCreateImageGraph g;
    // The square is 200 wide and sits at the left, so the centre disc is at (100, 100) and the
    // columns from 200 on stay background.
    g.resize(300, 200);
    ownerSetup(g, 100);
    g.setValue(100);
    const QImage img = render(g);
    const QColor window = g.palette().color(QPalette::Window);
    for (int y = 0; y < 200; y += 7)
        for (int x = 200; x < 300; x += 7)
            ASSERT_EQ(img.pixelColor(x, y), window) << x << "," << y;
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 255, 255));
    EXPECT_GT(countNear(img, kBand, QRect(0, 0, 200, 200)), 500);
}

TEST_F(RoundGraphTest, RepaintsOncePerChangeAndCoalesces)
{
    QScanningGraph g;
    g.resize(210, 210);
    ownerSetup(g, 1000);
    // The first paint has to be over before the counter is attached, or it would be counted too.
    g.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    g.installEventFilter(&counter);

    // The same value asks for no repaint.
    g.setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // A burst of progress values costs one paint.
    for (int v = 1; v <= 500; ++v)
        g.setValue(v);
    // No events ran during the 500 calls, so their update requests merged into a single paint.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);

    // Each setter that changes something repaints.
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"value", [&] { g.setValue(600.5); }},
        {"range", [&] { g.setRange(0, 2000); }},
        {"start angle", [&] { g.SetStartAngle(-90); }},
        {"colour stops", [&] { g.SetGradientStops({{0.0, Qt::red}, {1.0, Qt::blue}}); }},
        {"decimals", [&] { g.SetDecimals(2); }},
    };
    // Each step starts from the state the previous one left and has to differ from it, as 600.5
    // does from 500. The later unchanged checks repeat the last settings made here.
    for (const Step& s : steps) {
        counter.paints = 0;
        s.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints, 1) << s.name;
    }
    // Unchanged settings do not.
    counter.paints = 0;
    g.SetStartAngle(-90);
    g.SetDecimals(2);
    g.SetDecimals(-4);
    // A newly built list with equal stops must count as unchanged, so the contents are what is
    // compared.
    g.SetGradientStops({{0.0, Qt::red}, {1.0, Qt::blue}});
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
}

} // namespace
