/*
 * Turns a click into an animated on/off change: a left-button release starts the timer, and each
 * tick moves the slider value one step until it reaches an end, where the timer stops and
 * toggled() is emitted. The byte behind m_state also steers the slide, so a change from outside
 * while the timer runs would turn the handle round. configureSlideSwitch has to run before the
 * first click, because the end test depends on its 0..100 range.
 */
#include "widgets/slide_switch.h"

#include "core/global_app.h"
#include "widgets/scaling.h"

#include <QEnterEvent>
#include <QMouseEvent>

SlideSwitch::SlideSwitch(std::uint8_t* state, QWidget* parent) : QSlider(parent), m_state(state)
{
    connect(&m_timer, &QTimer::timeout, this, &SlideSwitch::timercall);
}

void SlideSwitch::mousePressEvent(QMouseEvent* e)
{
    // The slider's own press handling never runs: the handle cannot be
    // grabbed.
    if (e->buttons() & Qt::LeftButton)
        e->accept();
    else
        e->ignore();
}

void SlideSwitch::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    // The state the switch is leaving decides the direction.
    *m_state = value() != 0 ? 1 : 0;
    // A release during a slide derives the state afresh: at value 40 the byte becomes 1, so the
    // handle goes to 0 whichever way it was moving.
    m_timer.start(10);
}

void SlideSwitch::enterEvent(QEnterEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    QSlider::enterEvent(e);
}

void SlideSwitch::timercall()
{
    if (*m_state == 1) {
        setValue(value() - 5);
        if (value() != 0)
            return;
        *m_state = 0;
    } else if (*m_state == 0) {
        setValue(value() + 5);
        if (value() != 100)
            return;
        *m_state = 1;
    } else {
        return;
    }
    // The byte already holds the new state here, so a slot of toggled() can read it.
    m_timer.stop();
    Q_EMIT toggled();
}

DeepScanSwitch::DeepScanSwitch(QWidget* parent) : SlideSwitch(&GlobalAppInstance().ui.DeepScanSwitchOn, parent) {}

PreviewSwitch::PreviewSwitch(QWidget* parent) : SlideSwitch(&GlobalAppInstance().ui.PreviewSwitchOn, parent) {}

GeneralSwitch::GeneralSwitch(QWidget* parent) : SlideSwitch(&GlobalAppInstance().ui.GeneralSwitchOn, parent) {}

namespace ui {

QString sliderStyleSheet()
{
    const QString set = imageSetFolder();
    int height = 16, width = 17;
    if (set == QLatin1String("120-DPI")) {
        height = 20;
        width = 21;
    } else if (set == QLatin1String("144-DPI")) {
        height = 24;
        width = 25;
    } else if (set.isEmpty()) {
        return {};
    }
    return QStringLiteral("QSlider::groove:horizontal {border: 1px;height: %1px;}"
                          "QSlider::handle:horizontal {image: url(:/images/RecoverPage/%2/img_Slider.png);"
                          "width: %3px;height:%1px;margin: -5px 0;border-radius: 0px;}")
        .arg(height)
        .arg(set)
        .arg(width);
}

void configureSlideSwitch(SlideSwitch* s, bool on)
{
    // The range comes before the value: QSlider starts with 0..99 and would cut 100 down to 99.
    s->setRange(0, 100);
    s->setOrientation(Qt::Horizontal);
    if (comparableScale(dpiScale()) <= 1.5f)
        s->setFixedSize(scaled(29), scaled(16));
    else
        s->setFixedSize(43, 24);
    s->setValue(on ? 100 : 0);
    s->stateByte() = on ? 1 : 0;
    s->setStyleSheet(sliderStyleSheet());
}

} // namespace ui
