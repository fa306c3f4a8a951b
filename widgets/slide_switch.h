// Animated on/off slide switches.
//
// A switch is a horizontal slider 0 (off) .. 100 (on) whose handle slides to
// the other end when the user clicks it (left button released); the handle
// moves 5 every 10 ms. The state lives in a byte of GlobalApp that belongs to
// the switch class (1 on, 0 off): it keeps the old state while the handle
// slides and takes the new one when it arrives, and then toggled() is
// emitted once. The handle cannot be grabbed or dragged.
#pragma once

#include <QSlider>
#include <QTimer>
#include <cstdint>

class QEnterEvent;

class SlideSwitch : public QSlider {
    Q_OBJECT
public:
    std::uint8_t& stateByte() const { return *m_state; }

Q_SIGNALS:
    void toggled();

public Q_SLOTS:
    // One step of the slide.
    void timercall();

protected:
    SlideSwitch(std::uint8_t* state, QWidget* parent);

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    std::uint8_t* m_state;
    QTimer m_timer;
};

// The deep-scan choice of the location page (GlobalApp DeepScanSwitchOn).
class DeepScanSwitch : public SlideSwitch {
    Q_OBJECT
public:
    explicit DeepScanSwitch(QWidget* parent = nullptr);
};

// The preview switch of the results window (GlobalApp PreviewSwitchOn).
class PreviewSwitch : public SlideSwitch {
    Q_OBJECT
public:
    explicit PreviewSwitch(QWidget* parent = nullptr);
};

// The switch of the general preference page (GlobalApp GeneralSwitchOn).
class GeneralSwitch : public SlideSwitch {
    Q_OBJECT
public:
    explicit GeneralSwitch(QWidget* parent = nullptr);
};

namespace ui {

// The handle's style sheet for the current image set (empty at a scale with
// no set).
QString sliderStyleSheet();

// What every owner does with a new switch: range 0..100, horizontal, fixed
// size (29 x 16 scaled up to a scale of 1.5, 43 x 24 above), value and state
// byte both off or both on, and the handle's style sheet.
void configureSlideSwitch(SlideSwitch* s, bool on);

} // namespace ui
