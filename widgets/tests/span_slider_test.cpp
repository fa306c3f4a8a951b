// The two-handle span slider: values and signals, the range clamp, mouse
// drags that never let the handles meet, the swap of coinciding handles, the
// keyboard, the snap-back of a far drag and the span drawing.
#include "widgets/span_slider.h"

#include "core/global_app.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <climits>
#include <memory>

namespace {

// Tests the two-handle slider at the level of values, signals, mouse, keyboard and pixels. Most
// mouse tests take a shown slider from makeSlider(), find a handle with handleCentre() and move it
// with drag() or separate events. A new slider takes its span from the selected run in the global
// sector range, so SetUp() clears that range first. Values are what callers read, while positions
// follow the mouse and may run ahead of them when tracking is off.
class SpanSliderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        GlobalAppInstance().drives.sectorRange = SectorRange{};
    }

    // A shown slider of 400 x 24 pixels over `min`..`max` with the span given.
    std::unique_ptr<SpanSlider> makeSlider(int min, int max, int lower, int upper)
    {
        auto s = std::make_unique<SpanSlider>();
        s->setOrientation(Qt::Horizontal);
        // The range has to be set before the span, because setSpan() clamps to the range in force.
        s->setRange(min, max);
        s->setSpan(lower, upper);
        s->resize(400, 24);
        s->show();
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns something.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        return s;
    }

    // Centre of the handle drawn at `value`.
    static QPoint handleCentre(const SpanSlider& s, int value)
    {
        // Asks the style where it would draw a handle at `value`, so the tests hold for whatever
        // handle size and groove margins the style has. A plain slider option has one handle,
        // hence one call for one value.
        QStyleOptionSlider opt;
        opt.initFrom(&s);
        opt.orientation = s.orientation();
        opt.minimum = s.minimum();
        opt.maximum = s.maximum();
        opt.sliderPosition = value;
        opt.sliderValue = value;
        opt.state |= QStyle::State_Horizontal;
        return s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s).center();
    }

    static void drag(SpanSlider& s, QPoint from, QPoint to)
    {
        QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, from);
        // One move event goes straight to the target, so the slider must cope with a jump past the
        // other handle and not just with small steps.
        QTest::mouseMove(&s, to);
        QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, to);
    }
};

TEST_F(SpanSliderTest, StartsFromTheLowBitsOfTheSelectedRun)
{
    SectorRange& r = GlobalAppInstance().drives.sectorRange;
    // Set before the slider is built, since the constructor reads it. The values need more than 32
    // bits, and the low 32 bits remain: 5 from the start and 70 from the end.
    r.selectedStart = (std::int64_t{1} << 32) + 5;
    r.selectedEnd = (std::int64_t{3} << 32) + 70;
    SpanSlider s;
    EXPECT_EQ(s.lowerValue(), 5);
    EXPECT_EQ(s.upperValue(), 70);
    EXPECT_EQ(s.lowerPosition(), 5);
    EXPECT_EQ(s.upperPosition(), 70);
    EXPECT_EQ(s.handleMovementMode(), SpanSlider::NoOverlapping);
}

TEST_F(SpanSliderTest, SetSpanDirectStoresAsGivenWithoutSignals)
{
    SpanSlider s;
    s.setRange(0, 50);
    QSignalSpy span(&s, &SpanSlider::spanChanged);
    QSignalSpy lower(&s, &SpanSlider::lowerValueChanged);
    QSignalSpy upper(&s, &SpanSlider::upperValueChanged);
    // The two values are put in order, while the two positions keep the arguments as passed. That
    // is why the lower position is 10 and the lower value 5.
    s.SetSpanDirect(10, 5);
    EXPECT_EQ(s.lowerValue(), 5);
    EXPECT_EQ(s.upperValue(), 10);
    EXPECT_EQ(s.lowerPosition(), 10);
    EXPECT_EQ(s.upperPosition(), 5);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    EXPECT_EQ(span.count() + lower.count() + upper.count(), 0);
    // No clamping to the range either.
    s.SetSpanDirect(-7, 90);
    EXPECT_EQ(s.lowerValue(), -7);
    EXPECT_EQ(s.upperValue(), 90);
}

TEST_F(SpanSliderTest, SetSpanOrdersClampsAndSignalsOnlyChanges)
{
    SpanSlider s;
    s.setRange(0, 50);
    QSignalSpy span(&s, &SpanSlider::spanChanged);
    QSignalSpy lower(&s, &SpanSlider::lowerValueChanged);
    QSignalSpy upper(&s, &SpanSlider::upperValueChanged);
    // Ordered first, then clamped: 90 and 10 become 10 and 90, and 90 is cut to the maximum of 50.
    s.setSpan(90, 10);
    EXPECT_EQ(s.lowerValue(), 10);
    EXPECT_EQ(s.upperValue(), 50);
    ASSERT_EQ(lower.count(), 1);
    EXPECT_EQ(lower.at(0).at(0).toInt(), 10);
    ASSERT_EQ(upper.count(), 1);
    EXPECT_EQ(upper.at(0).at(0).toInt(), 50);
    // Both ends changed, yet spanChanged comes once and carries the two final values.
    ASSERT_EQ(span.count(), 1);
    EXPECT_EQ(span.at(0).at(0).toInt(), 10);
    EXPECT_EQ(span.at(0).at(1).toInt(), 50);

    // The same span again: nothing.
    s.setSpan(10, 50);
    EXPECT_EQ(span.count(), 1);
    // One end only.
    s.setUpperValue(40);
    EXPECT_EQ(lower.count(), 1);
    EXPECT_EQ(upper.count(), 2);
    // A new range re-clamps the span.
    s.setRange(20, 30);
    EXPECT_EQ(s.lowerValue(), 20);
    EXPECT_EQ(s.upperValue(), 30);
    EXPECT_EQ(lower.last().at(0).toInt(), 20);
    EXPECT_EQ(upper.last().at(0).toInt(), 30);
}

TEST_F(SpanSliderTest, ValuesAtTheEndsOfThe32BitRange)
{
    SpanSlider s;
    s.setRange(INT_MAX - 100, INT_MAX);
    // Both arguments are extreme ints; the lower one is raised to the minimum of the range.
    s.setSpan(INT_MIN, INT_MAX);
    EXPECT_EQ(s.lowerValue(), INT_MAX - 100);
    EXPECT_EQ(s.upperValue(), INT_MAX);
    // A step past the maximum stays at it.
    s.setFocus();
    // Up moves the upper handle by one. INT_MAX + 1 would overflow, so the step has to be limited
    // before it can wrap round to a negative value.
    QTest::keyClick(&s, Qt::Key_Up);
    EXPECT_EQ(s.upperValue(), INT_MAX);
    s.setRange(INT_MIN, INT_MIN + 10);
    // The new range lies wholly below the old span, so the span is set again to pull the handles
    // apart before the same check is made at INT_MIN.
    s.setSpan(INT_MIN, INT_MIN + 10);
    QTest::keyClick(&s, Qt::Key_Left);
    EXPECT_EQ(s.lowerValue(), INT_MIN);
    EXPECT_GT(s.upperValue(), s.lowerValue());
}

TEST_F(SpanSliderTest, DraggingTheLowerHandleOntoTheUpperStopsOneShort)
{
    // The outcome must not depend on the mode set beforehand: a drag leaves the slider in
    // NoOverlapping, as the check of the mode below shows.
    for (const auto mode : {SpanSlider::FreeMovement, SpanSlider::NoCrossing, SpanSlider::NoOverlapping}) {
        SCOPED_TRACE(mode);
        auto s = makeSlider(0, 100, 20, 60);
        s->setHandleMovementMode(mode);
        QSignalSpy lower(s.get(), &SpanSlider::lowerValueChanged);
        drag(*s, handleCentre(*s, 20), handleCentre(*s, 90));
        // The mouse goes to 90, but the upper handle stays at 60 and the lower one stops at 59.
        EXPECT_EQ(s->lowerValue(), 59);
        EXPECT_EQ(s->upperValue(), 60);
        EXPECT_EQ(s->handleMovementMode(), SpanSlider::NoOverlapping);
        EXPECT_EQ(s->lastHandle(), SpanSlider::Handle::Lower);
        ASSERT_GE(lower.count(), 1);
        EXPECT_EQ(lower.last().at(0).toInt(), 59);

        // And the upper handle onto the lower one.
        drag(*s, handleCentre(*s, 60), handleCentre(*s, 0));
        EXPECT_EQ(s->lowerValue(), 59);
        EXPECT_EQ(s->upperValue(), 60);
    }
}

TEST_F(SpanSliderTest, DraggingAHandleFollowsTheMouse)
{
    auto s = makeSlider(0, 100, 20, 60);
    drag(*s, handleCentre(*s, 60), handleCentre(*s, 80));
    EXPECT_EQ(s->lowerValue(), 20);
    // One value of tolerance, since a pixel position is turned back into a value with rounding.
    EXPECT_NEAR(s->upperValue(), 80, 1);
    drag(*s, handleCentre(*s, 20), handleCentre(*s, 0));
    EXPECT_EQ(s->lowerValue(), 0);
}

TEST_F(SpanSliderTest, WithoutTrackingValuesFollowOnRelease)
{
    auto s = makeSlider(0, 100, 20, 60);
    s->setTracking(false);
    QSignalSpy position(s.get(), &SpanSlider::upperPositionChanged);
    QSignalSpy value(s.get(), &SpanSlider::upperValueChanged);
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*s, 60));
    QTest::mouseMove(s.get(), handleCentre(*s, 80));
    EXPECT_EQ(s->upperValue(), 60);
    EXPECT_NEAR(s->upperPosition(), 80, 1);
    // One move gives one position signal, while the value and its signal wait for the release.
    EXPECT_EQ(position.count(), 1);
    EXPECT_EQ(value.count(), 0);
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*s, 80));
    EXPECT_NEAR(s->upperValue(), 80, 1);
    EXPECT_EQ(value.count(), 1);
}

TEST_F(SpanSliderTest, CoincidingHandlesPressTheUpperAndSwapWhenDraggedDown)
{
    auto s = makeSlider(0, 100, 10, 90);
    // SetSpanDirect() takes equal ends as given, which a drag would not produce.
    s->SetSpanDirect(50, 50);
    const QPoint at50 = handleCentre(*s, 50);
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, at50);
    EXPECT_EQ(s->lastHandle(), SpanSlider::Handle::Upper);
    EXPECT_TRUE(s->isSliderDown());
    QTest::mouseMove(s.get(), handleCentre(*s, 30));
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*s, 30));
    // The pressed handle became the lower one.
    EXPECT_EQ(s->lastHandle(), SpanSlider::Handle::Lower);
    EXPECT_EQ(s->mainHandle(), SpanSlider::Handle::Upper);
    EXPECT_NEAR(s->lowerValue(), 30, 1);
    EXPECT_EQ(s->upperValue(), 50);
    EXPECT_FALSE(s->isSliderDown());
}

TEST_F(SpanSliderTest, PressOnTheGrooveOrWithTwoButtonsChangesNothing)
{
    auto s = makeSlider(0, 100, 40, 60);
    // A press beside the handles neither moves the nearer one nor steps by a page.
    QTest::mouseClick(s.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*s, 5));
    QTest::mouseClick(s.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*s, 95));
    EXPECT_EQ(s->lowerValue(), 40);
    EXPECT_EQ(s->upperValue(), 60);
    EXPECT_FALSE(s->isSliderDown());

    // An empty range ignores presses.
    auto empty = makeSlider(7, 7, 7, 7);
    QTest::mousePress(empty.get(), Qt::LeftButton, Qt::NoModifier, handleCentre(*empty, 7));
    EXPECT_FALSE(empty->isSliderDown());
    QTest::mouseRelease(empty.get(), Qt::LeftButton);
}

TEST_F(SpanSliderTest, AFarDragSnapsBackToTheValueAtThePress)
{
    auto s = makeSlider(0, 100, 20, 60);
    // The snap-back needs a style with a maximum drag distance.
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(windows, nullptr);
    // QWidget::setStyle() does not take ownership; `windows` keeps the style and is destroyed
    // before the slider.
    s->setStyle(windows.get());
    QStyleOptionSlider opt;
    opt.initFrom(s.get());
    const int m = s->style()->pixelMetric(QStyle::PM_MaximumDragDistance, &opt, s.get());
    ASSERT_GE(m, 0);

    // Computed after the change of style, because handle size and place depend on it.
    const QPoint from = handleCentre(*s, 20);
    QTest::mousePress(s.get(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(s.get(), handleCentre(*s, 40));
    EXPECT_NEAR(s->lowerValue(), 40, 1);
    // The pointer is now 50 pixels further below the slider than the style allows. The x of this
    // move is ignored and the value goes back to the 20 held at the press, not to the 40 reached
    // in between.
    QTest::mouseMove(s.get(), QPoint(from.x() + 100, s->height() + m + 50));
    EXPECT_EQ(s->lowerValue(), 20);
    QTest::mouseRelease(s.get(), Qt::LeftButton, Qt::NoModifier, QPoint(from.x() + 100, s->height() + m + 50));
    EXPECT_EQ(s->lowerValue(), 20);
    EXPECT_EQ(s->upperValue(), 60);
    // Detaches the style before `windows` deletes it, so the slider is not left with a dangling
    // pointer.
    s->setStyle(nullptr);
}

TEST_F(SpanSliderTest, Keyboard)
{
    struct Case {
        Qt::Key key;
        int lower, upper;
    };
    // Home, Left and Right act on the lower handle; End, Up and Down act on the upper one. The
    // page keys and the letter change nothing.
    const Case cases[] = {
        {Qt::Key_Home, 0, 60},   {Qt::Key_End, 20, 100},  {Qt::Key_Left, 19, 60},   {Qt::Key_Right, 21, 60},
        {Qt::Key_Up, 20, 61},    {Qt::Key_Down, 20, 59},  {Qt::Key_PageUp, 20, 60}, {Qt::Key_PageDown, 20, 60},
        {Qt::Key_A, 20, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh slider for each key, so a row does not depend on the ones before it.
        auto s = makeSlider(0, 100, 20, 60);
        s->setFocus();
        QTest::keyClick(s.get(), c.key);
        EXPECT_EQ(s->lowerValue(), c.lower);
        EXPECT_EQ(s->upperValue(), c.upper);
    }

    // Steps never bring the handles together.
    auto s = makeSlider(0, 100, 49, 50);
    s->setFocus();
    // Right would put the lower handle on 50 and Down the upper one on 49. Both would make the
    // handles equal, so both steps are refused.
    QTest::keyClick(s.get(), Qt::Key_Right);
    QTest::keyClick(s.get(), Qt::Key_Down);
    EXPECT_EQ(s->lowerValue(), 49);
    EXPECT_EQ(s->upperValue(), 50);
    // Inverted appearance turns Left and Right around.
    s->setSpan(10, 50);
    s->setInvertedAppearance(true);
    QTest::keyClick(s.get(), Qt::Key_Left);
    // Left now raises the lower value from 10 to 11.
    EXPECT_EQ(s->lowerValue(), 11);
}

TEST_F(SpanSliderTest, PaintsTheSpanInItsColour)
{
    auto s = makeSlider(0, 100, 20, 80);
    const QImage img = s->grab().toImage();
    const int y = s->height() / 2;
    // The middle of the widget lies at about value 50, between the handles at 20 and 80.
    const QColor inside = img.pixelColor(s->width() / 2, y);
    const QColor base(0, 126, 229);
    // Between the gradient's darker and lighter ends.
    EXPECT_GE(inside.blue(), base.darker(130).blue());
    EXPECT_LT(inside.red(), 40);
    EXPECT_GT(inside.blue() - inside.red(), 120);
    // Outside the span no span colour.
    const QColor outside = img.pixelColor(handleCentre(*s, 5).x(), y);
    // Compares blue with red instead of naming a colour: a grey groove has them nearly equal in
    // whatever shade the style paints it.
    EXPECT_FALSE(outside.blue() - outside.red() > 120);
}

} // namespace
