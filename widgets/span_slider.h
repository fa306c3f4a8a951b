// A horizontal or vertical slider with two handles that mark a span: a lower
// and an upper value inside the slider's range.
//
// Each handle has a value and a tracking position. The slider draws only the
// span and the two handles (no groove, no tick marks of its own). A mouse
// drag never brings one handle onto or past the other: every mouse move holds
// the movement mode at NoOverlapping. Where both values coincide, a press
// takes the upper handle, and dragging it below the other swaps their roles.
#pragma once

#include <QSlider>
#include <QStyle>
#include <memory>

class SpanSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int lowerValue READ lowerValue WRITE setLowerValue)
    Q_PROPERTY(int upperValue READ upperValue WRITE setUpperValue)
    Q_PROPERTY(int lowerPosition READ lowerPosition WRITE setLowerPosition)
    Q_PROPERTY(int upperPosition READ upperPosition WRITE setUpperPosition)
    Q_PROPERTY(HandleMovementMode handleMovementMode READ handleMovementMode WRITE setHandleMovementMode)

public:
    enum HandleMovementMode { FreeMovement = 0, NoCrossing = 1, NoOverlapping = 2 };
    Q_ENUM(HandleMovementMode)
    enum class Handle { None = 0, Lower = 1, Upper = 2 };

    // The first span is the low 32 bits of the imaging range's selected run.
    explicit SpanSlider(QWidget* parent = nullptr);
    ~SpanSlider() override;

    int lowerValue() const;   // the smaller of the two values
    int upperValue() const;   // the larger
    int lowerPosition() const;
    int upperPosition() const;
    HandleMovementMode handleMovementMode() const;
    void setHandleMovementMode(HandleMovementMode mode);

    // Both values and positions as given: no clamping, no ordering, no
    // signal, no repaint.
    void SetSpanDirect(int lower, int upper);

    // The handle pressed last and the one that Left/Right (horizontal) move.
    Handle lastHandle() const;
    Handle mainHandle() const;

public Q_SLOTS:
    void setLowerValue(int lower);
    void setUpperValue(int upper);
    void setSpan(int lower, int upper);
    void setLowerPosition(int lower);
    void setUpperPosition(int upper);

Q_SIGNALS:
    void spanChanged(int lower, int upper);
    void lowerValueChanged(int lower);
    void upperValueChanged(int upper);
    void lowerPositionChanged(int lower);
    void upperPositionChanged(int upper);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d;
};
