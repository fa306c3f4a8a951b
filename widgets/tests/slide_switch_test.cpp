// Slide switches: click protocol, the slide, the state byte and toggled().
#include "widgets/slide_switch.h"
#include "widget_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

namespace {

// Drives slide switches through synthetic mouse events and checks their value, their state byte in
// the global application object and the toggled() signal. A click starts a slide; the tests then
// advance it with timercall() through runSlide(), or let the real timer do so in the event loop.
// Value, byte and signal are expected to settle together at the end of a slide, not at the click.
// The last test checks the size and style sheet that ui::configureSlideSwitch() gives at several
// scales.
class SlideSwitchTest : public WidgetTest {};

// Sends press and release directly, so the switch need not be shown. The release passes
// Qt::NoButton as the buttons still held, because Qt reports the state after the event.
void click(QWidget* w, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Steps the slide by hand until toggled() or `maxTicks`; returns the ticks.
int runSlide(SlideSwitch& s, const int& toggles, int maxTicks = 100)
{
    // `toggles` refers to the caller's counter, which the lambda connected to toggled() raises.
    // The loop ends as soon as it differs from this copy.
    const int before = toggles;
    int ticks = 0;
    // The limit keeps a slide that does not finish from hanging the test: the function then
    // returns maxTicks, and a check for 20 steps fails.
    while (toggles == before && ticks < maxTicks) {
        s.timercall();
        ++ticks;
    }
    return ticks;
}

TEST_F(SlideSwitchTest, ClickSlidesToTheOtherEndInTwentyStepsAndTogglesOnce)
{
    DeepScanSwitch s;
    ui::configureSlideSwitch(&s, false);
    int toggles = 0;
    // Connected after the set-up, so a signal sent while the starting state is applied would not
    // be counted.
    QObject::connect(&s, &SlideSwitch::toggled, [&] { ++toggles; });
    // A reference into the global state, so the checks below read what the switch has written by
    // then.
    std::uint8_t& byte = GlobalAppInstance().ui.DeepScanSwitchOn;

    click(&s, Qt::LeftButton);
    EXPECT_EQ(byte, 0);   // the old state while the handle slides
    EXPECT_EQ(s.value(), 0);
    // Twenty steps for 100 units means 5 per call of timercall(). No events are processed
    // meanwhile, so the real timer adds no steps of its own.
    EXPECT_EQ(runSlide(s, toggles), 20);
    EXPECT_EQ(s.value(), 100);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(toggles, 1);

    click(&s, Qt::LeftButton);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(runSlide(s, toggles), 20);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(toggles, 2);
}

TEST_F(SlideSwitchTest, ClickDuringASlideTurnsItBack)
{
    PreviewSwitch s;
    ui::configureSlideSwitch(&s, false);
    int toggles = 0;
    QObject::connect(&s, &SlideSwitch::toggled, [&] { ++toggles; });
    click(&s, Qt::LeftButton);
    for (int i = 0; i < 10; ++i)
        s.timercall();
    // Ten steps of 5 bring the handle halfway, still without a signal.
    ASSERT_EQ(s.value(), 50);
    EXPECT_EQ(toggles, 0);
    click(&s, Qt::LeftButton);   // value 50 is "on" for the direction
    // The byte follows the handle at the second click: at 50 it already reads 1, although the
    // first slide did not finish.
    EXPECT_EQ(GlobalAppInstance().ui.PreviewSwitchOn, 1);
    runSlide(s, toggles);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(GlobalAppInstance().ui.PreviewSwitchOn, 0);
    // One signal for two clicks: the slide that was turned back did not report a toggle.
    EXPECT_EQ(toggles, 1);
}

TEST_F(SlideSwitchTest, ValueSetFromOutsideSlidesOff)
{
    GeneralSwitch s;
    ui::configureSlideSwitch(&s, false);
    // Any value but 0 counts as on for the next click, so it slides down. 37 is not a multiple of
    // the step of 5, yet the slide must end at exactly 0.
    s.setValue(37);
    int toggles = 0;
    QObject::connect(&s, &SlideSwitch::toggled, [&] { ++toggles; });
    click(&s, Qt::LeftButton);
    runSlide(s, toggles);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(GlobalAppInstance().ui.GeneralSwitchOn, 0);
    EXPECT_EQ(toggles, 1);
}

TEST_F(SlideSwitchTest, OtherButtonsAndDraggingChangeNothing)
{
    DeepScanSwitch s;
    ui::configureSlideSwitch(&s, true);
    int toggles = 0;
    QObject::connect(&s, &SlideSwitch::toggled, [&] { ++toggles; });
    click(&s, Qt::RightButton);
    click(&s, Qt::MiddleButton);
    QElapsedTimer t;
    t.start();
    // Gives the real timer 60 ms to run, so a slide wrongly started by one of these clicks would
    // show in the value.
    while (t.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(s.value(), 100);
    EXPECT_EQ(GlobalAppInstance().ui.DeepScanSwitchOn, 1);
    EXPECT_EQ(toggles, 0);

    // Press at the left end and drag to the right: the handle does not follow.
    DeepScanSwitch drag;
    ui::configureSlideSwitch(&drag, false);
    drag.resize(100, 20);
    drag.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 10), QPointF(drag.mapToGlobal(QPoint(2, 10))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&drag, &press);
    // A move carries no button of its own; the held left button is passed as state, which is what
    // makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(98, 10), QPointF(drag.mapToGlobal(QPoint(98, 10))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&drag, &move);
    EXPECT_EQ(drag.value(), 0);
}

TEST_F(SlideSwitchTest, RealTimerCompletesASlide)
{
    DeepScanSwitch s;
    ui::configureSlideSwitch(&s, false);
    int toggles = 0;
    QObject::connect(&s, &SlideSwitch::toggled, [&] { ++toggles; });
    click(&s, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    // Here timercall() is left to the timer, which needs events to be processed. The 5 seconds are
    // a limit for slow machines, not the expected length.
    while (toggles == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(s.value(), 100);
    EXPECT_EQ(GlobalAppInstance().ui.DeepScanSwitchOn, 1);
}

TEST_F(SlideSwitchTest, OwnerSetupPerScale)
{
    struct Case {
        float scale;
        QSize size;
        const char* handle;   // empty: no style sheet
    };
    // Sizes are 29 x 16 times the scale with fractions dropped: 29 * 1.25 = 36.25 gives 36. Growth
    // stops at 1.5, so 2.0 has the same size and images. 1.125 is resized to 32 x 18 but has no
    // image set.
    const Case cases[] = {
        {1.0f, {29, 16}, "96-DPI/img_Slider.png);width: 17px;height:16px;"},
        {1.25f, {36, 20}, "120-DPI/img_Slider.png);width: 21px;height:20px;"},
        {1.5f, {43, 24}, "144-DPI/img_Slider.png);width: 25px;height:24px;"},
        {2.0f, {43, 24}, "144-DPI/img_Slider.png);width: 25px;height:24px;"},
        {1.125f, {32, 18}, ""},
    };
    for (const Case& c : cases) {
        setScale(c.scale);
        DeepScanSwitch s;
        ui::configureSlideSwitch(&s, true);
        EXPECT_EQ(s.size(), c.size) << c.scale;
        EXPECT_EQ(s.value(), 100);
        EXPECT_EQ(GlobalAppInstance().ui.DeepScanSwitchOn, 1);
        if (*c.handle)
            EXPECT_TRUE(s.styleSheet().contains(QLatin1String(c.handle))) << c.scale << qPrintable(s.styleSheet());
        else
            EXPECT_TRUE(s.styleSheet().isEmpty());
    }
    // The loop left the scale at 1.125, where there is no style sheet to compare.
    setScale(1.0f);
    DeepScanSwitch s;
    ui::configureSlideSwitch(&s, false);
    // The loop looked for the handle part alone; this pins the whole text, groove included.
    EXPECT_EQ(s.styleSheet(),
              QStringLiteral("QSlider::groove:horizontal {border: 1px;height: 16px;}QSlider::handle:horizontal "
                             "{image: url(:/images/RecoverPage/96-DPI/img_Slider.png);width: 17px;height:16px;"
                             "margin: -5px 0;border-radius: 0px;}"));
}

} // namespace
