/*
 * Lets the user move two handles of one slider by mouse or keys and keeps two numbers for each: a
 * stored value and a tracking position. Input goes through moveLowerTo or moveUpperTo, which apply
 * the movement mode, then through setPosition; commitPositions hands the result to setSpan, which
 * sorts, clamps and signals. A drag is committed at each step with tracking on, and on release
 * with it off. The span bar is painted from the tracking positions, the handles from the stored
 * values. QSlider's own value plays no part in the span.
 */
#include "widgets/span_slider.h"

#include "core/global_app.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>

struct SpanSlider::Private {
    SpanSlider* q;
    int storedLower = 0;
    int storedUpper = 0;
    int trackLower = 0;
    int trackUpper = 0;
    int grabOffset = 0;
    int pressValue = 0;
    Handle lastHandle = Handle::None;
    // The handle that a key action with main = true moves; it changes only in swapHandles.
    Handle mainHandle = Handle::Lower;
    QStyle::SubControl lowerHit = QStyle::SC_None;
    QStyle::SubControl upperHit = QStyle::SC_None;
    HandleMovementMode movementMode = FreeMovement;
    bool firstMove = false;
    bool trackingBlocked = false;

    explicit Private(SpanSlider* slider) : q(slider) {}

    bool horizontal() const { return q->orientation() == Qt::Horizontal; }

    // Handles are drawn and hit-tested at their values.
    void fillHandleOption(QStyleOptionSlider* opt, Handle h) const
    {
        opt->initFrom(q);
        opt->subControls = QStyle::SC_None;
        opt->activeSubControls = QStyle::SC_None;
        opt->orientation = q->orientation();
        opt->minimum = q->minimum();
        opt->maximum = q->maximum();
        opt->tickPosition = q->tickPosition();
        opt->tickInterval = q->tickInterval();
        opt->singleStep = q->singleStep();
        opt->pageStep = q->pageStep();
        if (horizontal()) {
            // Right-to-left layout and inverted appearance each flip the axis, so both together
            // cancel out. The direction is then fixed to left-to-right below, or the style could
            // mirror the slider a second time.
            opt->upsideDown = q->invertedAppearance() != (q->layoutDirection() == Qt::RightToLeft);
            opt->state |= QStyle::State_Horizontal;
        } else {
            opt->upsideDown = !q->invertedAppearance();
        }
        opt->direction = Qt::LeftToRight;
        const int v = h == Handle::Upper ? storedUpper : storedLower;
        opt->sliderPosition = v;
        opt->sliderValue = v;
    }

    // Maps the handle's leading edge, not the mouse point, so the caller subtracts grabOffset
    // first. The usable travel is the groove minus one handle: with a groove from 0 to 199 and a
    // handle 20 wide, last is 180, and in a range of 0..100 pixel 90 gives 50.
    int pixelToValue(int pixel) const
    {
        QStyleOptionSlider opt;
        fillHandleOption(&opt, Handle::Upper);
        const QRect gr = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, q);
        const QRect sr = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, q);
        int first = 0;
        int last = 0;
        if (horizontal()) {
            first = gr.x();
            last = gr.right() - sr.width() + 1;
        } else {
            first = gr.y();
            last = gr.bottom() - sr.height() + 1;
        }
        return QStyle::sliderValueFromPosition(q->minimum(), q->maximum(), pixel - first, last - first,
                                               opt.upsideDown);
    }

    // hit is lowerHit or upperHit by reference and stays set until the release; it tells
    // mouseMoveEvent which handle is dragged. grabOffset keeps the handle from jumping: grabbed 4
    // pixels from its edge, it stays 4 pixels behind the mouse.
    void pressHandle(const QPoint& pos, QStyle::SubControl& hit, int value, Handle h)
    {
        QStyleOptionSlider opt;
        fillHandleOption(&opt, h);
        const QStyle::SubControl old = hit;
        hit = q->style()->hitTestComplexControl(QStyle::CC_Slider, &opt, pos, q);
        const QRect sr = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, q);
        if (hit == QStyle::SC_SliderHandle) {
            pressValue = value;
            grabOffset = horizontal() ? pos.x() - sr.x() : pos.y() - sr.y();
            lastHandle = h;
            q->setSliderDown(true);
        }
        if (hit != old)
            q->update(sr);
    }

    // The moving handle changes roles without being let go: values, hit marks, last and main
    // handle turn over together, so the drag or key step carries on with the same handle under its
    // new name. If the values differ, they are out of order until the next commit.
    void swapHandles()
    {
        std::swap(storedLower, storedUpper);
        std::swap(lowerHit, upperHit);
        lastHandle = lastHandle == Handle::Lower ? Handle::Upper : Handle::Lower;
        mainHandle = mainHandle == Handle::Lower ? Handle::Upper : Handle::Lower;
    }

    // Moves one handle's tracking position; with tracking the values follow
    // at once, without it when the slider is released.
    void setPosition(int& track, int p, void (SpanSlider::*changed)(int))
    {
        if (p == track)
            return;
        track = p;
        if (!q->hasTracking())
            q->update();
        // Position signals belong to drags; a key step with no handle held reports only through
        // setSpan.
        if (q->isSliderDown())
            Q_EMIT(q->*changed)(p);
        if (q->hasTracking() && !trackingBlocked)
            commitPositions();
    }

    // Two calls, because each moves one side and pairs it with the stored other side. setSpan
    // leaves the position of an unchanged value alone, so a first call that changes only the lower
    // value keeps a waiting trackUpper. Stored 20..60 with trackUpper 70: the first call returns
    // early, the second gives 20..70.
    void commitPositions()
    {
        q->setSpan(trackLower, storedUpper);
        q->setSpan(storedLower, trackUpper);
    }

    // With storedUpper 60 and value 75, NoCrossing stops at 60, NoOverlapping at 59, and
    // FreeMovement swaps the roles so that the handle goes on as the upper one.
    void moveLowerTo(int value)
    {
        if (movementMode == NoCrossing)
            value = std::min(value, storedUpper);
        else if (movementMode == NoOverlapping)
            value = std::min(value, storedUpper - 1);
        if (movementMode == FreeMovement && value > storedUpper) {
            swapHandles();
            q->setUpperPosition(value);
        } else {
            q->setLowerPosition(value);
        }
    }

    void moveUpperTo(int value)
    {
        if (movementMode == NoCrossing)
            value = std::max(value, storedLower);
        else if (movementMode == NoOverlapping)
            value = std::max(value, storedLower + 1);
        if (movementMode == FreeMovement && value < storedLower) {
            swapHandles();
            q->setLowerPosition(value);
        } else {
            q->setUpperPosition(value);
        }
    }

    // main picks mainHandle, otherwise the other handle is the target. trackingBlocked holds back
    // the commit inside setPosition, and commitPositions at the end runs whatever hasTracking()
    // says, so a key step takes effect at once even with tracking off.
    void triggerAction(QAbstractSlider::SliderAction action, bool main)
    {
        const bool upperTarget = (main && mainHandle == Handle::Upper) || (!main && mainHandle == Handle::Lower);
        const int stored = upperTarget ? storedUpper : storedLower;
        trackingBlocked = true;
        bool move = true;
        bool known = true;
        int value = 0;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            // The sum is taken in 64 bits so that a value near the int limit cannot overflow
            // before it is clamped.
            value = static_cast<int>(std::clamp<qint64>(qint64{stored} + q->singleStep(), q->minimum(), q->maximum()));
            break;
        case QAbstractSlider::SliderSingleStepSub:
            value = static_cast<int>(std::clamp<qint64>(qint64{stored} - q->singleStep(), q->minimum(), q->maximum()));
            break;
        case QAbstractSlider::SliderToMinimum:
            value = q->minimum();
            break;
        case QAbstractSlider::SliderToMaximum:
            value = q->maximum();
            break;
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderNoAction:
            move = false;
            break;
        default:
            qWarning("SpanSliderPrivate::triggerAction: Unknown action");
            known = false;
            break;
        }
        if (move) {
            if (upperTarget && known)
                moveUpperTo(value);
            else
                moveLowerTo(value);
        }
        trackingBlocked = false;
        commitPositions();
    }

    void paintSpan(QPainter* painter, const QRect& span) const
    {
        QStyleOptionSlider opt;
        fillHandleOption(&opt, Handle::Upper);
        QRect groove = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, q);
        const QColor base(0, 126, 229);
        QLinearGradient gradient;
        if (horizontal()) {
            // drawRect with a one-pixel pen reaches one pixel past the rectangle's right and
            // bottom, so the groove is shortened by one along its length to keep the outline's end
            // inside. The gradient runs across the groove, not along it.
            groove.adjust(0, 0, -1, 0);
            gradient = QLinearGradient(groove.center().x(), groove.top(), groove.center().x(), groove.bottom());
        } else {
            groove.adjust(0, 0, 0, -1);
            gradient = QLinearGradient(groove.left(), groove.center().y(), groove.right(), groove.center().y());
        }
        gradient.setColorAt(0, base.darker(120));
        gradient.setColorAt(1, base.lighter(108));
        painter->setBrush(gradient);
        painter->setPen(QPen(base.darker(horizontal() ? 130 : 150), 0));
        painter->drawRect(span.intersected(groove));
    }

    void drawHandle(QStylePainter* painter, Handle h) const
    {
        QStyleOptionSlider opt;
        fillHandleOption(&opt, h);
        opt.subControls = QStyle::SC_SliderHandle;
        const QStyle::SubControl hit = h == Handle::Lower ? lowerHit : upperHit;
        if (hit == QStyle::SC_SliderHandle) {
            opt.activeSubControls = QStyle::SC_SliderHandle;
            opt.state |= QStyle::State_Sunken;
        }
        painter->drawComplexControl(QStyle::CC_Slider, opt);
    }
};

SpanSlider::SpanSlider(QWidget* parent) : QSlider(parent), d(std::make_unique<Private>(this))
{
    const SectorRange& range = GlobalAppInstance().drives.sectorRange;
    // The fields are written directly because setSpan would clamp to QSlider's starting range of
    // 0..99. The rangeChanged handler below fits them when the range changes: 200..500 becomes
    // 200..300 under 0..300, and a later wider range does not bring 500 back.
    d->storedLower = static_cast<int>(static_cast<quint32>(range.selectedStart & 0xffffffff));
    d->storedUpper = static_cast<int>(static_cast<quint32>(range.selectedEnd & 0xffffffff));
    d->trackLower = d->storedLower;
    d->trackUpper = d->storedUpper;
    d->movementMode = NoOverlapping;
    connect(this, &QAbstractSlider::rangeChanged, this,
            [this](int, int) { setSpan(d->storedLower, d->storedUpper); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        // Runs from setSliderDown(false). With tracking off this is where a drag reaches the
        // stored values.
        if ((d->lastHandle == Handle::Lower && d->trackLower != d->storedLower)
            || (d->lastHandle == Handle::Upper && d->trackUpper != d->storedUpper))
            d->commitPositions();
    });
}

SpanSlider::~SpanSlider() = default;

int SpanSlider::lowerValue() const
{
    return std::min(d->storedLower, d->storedUpper);
}

int SpanSlider::upperValue() const
{
    return std::max(d->storedLower, d->storedUpper);
}

int SpanSlider::lowerPosition() const
{
    return d->trackLower;
}

int SpanSlider::upperPosition() const
{
    return d->trackUpper;
}

SpanSlider::HandleMovementMode SpanSlider::handleMovementMode() const
{
    return d->movementMode;
}

void SpanSlider::setHandleMovementMode(HandleMovementMode mode)
{
    // The present span is not adjusted. The mode governs later key steps until a mouse move sets
    // NoOverlapping again.
    d->movementMode = mode;
}

void SpanSlider::SetSpanDirect(int lower, int upper)
{
    d->storedLower = lower;
    d->storedUpper = upper;
    d->trackLower = lower;
    d->trackUpper = upper;
}

SpanSlider::Handle SpanSlider::lastHandle() const
{
    return d->lastHandle;
}

SpanSlider::Handle SpanSlider::mainHandle() const
{
    return d->mainHandle;
}

void SpanSlider::setLowerValue(int lower)
{
    // Goes around the movement mode: setSpan sorts, so 70 with an upper value of 60 gives 60..70.
    setSpan(lower, d->storedUpper);
}

void SpanSlider::setUpperValue(int upper)
{
    setSpan(d->storedLower, upper);
}

void SpanSlider::setSpan(int lower, int upper)
{
    const int low = std::clamp(std::min(lower, upper), minimum(), maximum());
    const int up = std::clamp(std::max(lower, upper), minimum(), maximum());
    if (low == d->storedLower && up == d->storedUpper)
        return;
    if (low != d->storedLower) {
        d->storedLower = low;
        d->trackLower = low;
        // If the upper value changes too, a slot of this signal still reads the old one;
        // spanChanged goes out after both are stored.
        Q_EMIT lowerValueChanged(low);
    }
    if (up != d->storedUpper) {
        d->storedUpper = up;
        d->trackUpper = up;
        Q_EMIT upperValueChanged(up);
    }
    Q_EMIT spanChanged(d->storedLower, d->storedUpper);
    update();
}

void SpanSlider::setLowerPosition(int lower)
{
    d->setPosition(d->trackLower, lower, &SpanSlider::lowerPositionChanged);
}

void SpanSlider::setUpperPosition(int upper)
{
    d->setPosition(d->trackUpper, upper, &SpanSlider::upperPositionChanged);
}

void SpanSlider::mousePressEvent(QMouseEvent* e)
{
    if (minimum() == maximum() || e->buttons() != e->button()) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    d->pressHandle(pos, d->upperHit, d->storedUpper, Handle::Upper);
    // The upper handle is tried first, so it wins where the two overlap. A press beside both is
    // accepted too but moves nothing.
    if (d->upperHit != QStyle::SC_SliderHandle)
        d->pressHandle(pos, d->lowerHit, d->storedLower, Handle::Lower);
    d->firstMove = true;
    e->accept();
}

void SpanSlider::mouseMoveEvent(QMouseEvent* e)
{
    d->movementMode = NoOverlapping;
    if (d->lowerHit != QStyle::SC_SliderHandle && d->upperHit != QStyle::SC_SliderHandle) {
        e->ignore();
        return;
    }
    const QPoint pos = e->position().toPoint();
    QStyleOptionSlider opt;
    d->fillHandleOption(&opt, Handle::Upper);
    int p = d->pixelToValue((d->horizontal() ? pos.x() : pos.y()) - d->grabOffset);
    const int m = style()->pixelMetric(QStyle::PM_MaximumDragDistance, &opt, this);
    // Outside this margin the drag goes back to where it began: with m 30, a mouse at x = -31
    // yields pressValue. A negative m switches the check off.
    if (m >= 0 && !rect().adjusted(-m, -m, m, m).contains(pos))
        p = d->pressValue;

    if (d->firstMove) {
        // With both values at 50 the press took the upper handle. A first move to 45 swaps the
        // roles, so lowerHit is now the one set and the branch below moves the lower handle to 45.
        if (d->storedLower == d->storedUpper) {
            if (p < lowerValue()) {
                d->swapHandles();
                d->firstMove = false;
            }
        } else {
            d->firstMove = false;
        }
    }

    if (d->lowerHit == QStyle::SC_SliderHandle)
        d->moveLowerTo(p);
    else
        d->moveUpperTo(p);
    e->accept();
}

void SpanSlider::mouseReleaseEvent(QMouseEvent* e)
{
    QSlider::mouseReleaseEvent(e);
    // QSlider saw no press of its own, so its handler does not release the handle; this call does,
    // and emits sliderReleased.
    setSliderDown(false);
    d->lowerHit = QStyle::SC_None;
    d->upperHit = QStyle::SC_None;
    update();
}

// Arrows along the slider's axis move mainHandle, arrows across it move the other one: on a
// horizontal slider at 20..60 with step 1 and mainHandle Lower, Right gives 21..60 and Up gives
// 20..61. Home and End work out main so that they reach the lower and the upper handle whichever
// of them is mainHandle. The base call before that touches only QSlider's own value.
void SpanSlider::keyPressEvent(QKeyEvent* e)
{
    QSlider::keyPressEvent(e);
    SliderAction action = SliderNoAction;
    bool main = true;
    switch (e->key()) {
    case Qt::Key_Home:
        action = SliderToMinimum;
        main = d->mainHandle == Handle::Lower;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        main = d->mainHandle == Handle::Upper;
        break;
    case Qt::Key_Left:
        action = invertedAppearance() ? SliderSingleStepAdd : SliderSingleStepSub;
        main = orientation() == Qt::Horizontal;
        break;
    case Qt::Key_Right:
        action = invertedAppearance() ? SliderSingleStepSub : SliderSingleStepAdd;
        main = orientation() == Qt::Horizontal;
        break;
    case Qt::Key_Up:
        action = invertedControls() ? SliderSingleStepSub : SliderSingleStepAdd;
        main = orientation() == Qt::Vertical;
        break;
    case Qt::Key_Down:
        action = invertedControls() ? SliderSingleStepAdd : SliderSingleStepSub;
        main = orientation() == Qt::Vertical;
        break;
    default:
        e->ignore();
        return;
    }
    d->triggerAction(action, main);
}

void SpanSlider::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);

    QStyleOptionSlider opt;
    d->fillHandleOption(&opt, Handle::Upper);
    opt.subControls = QStyle::SC_SliderTickmarks;
    opt.sliderValue = 0;
    opt.sliderPosition = d->trackLower;
    const QRect lr = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    opt.sliderPosition = d->trackUpper;
    const QRect ur = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QRect gr = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QPoint c = gr.center();

    QRect span;
    if (d->horizontal()) {
        const int lv = lr.center().x();
        const int uv = ur.center().x();
        span = QRect(QPoint(std::min(lv, uv), c.y() - 10), QPoint(std::max(lv, uv), c.y() + 3));
    } else {
        const int lv = lr.center().y();
        const int uv = ur.center().y();
        span = QRect(QPoint(c.x() - 3, std::min(lv, uv)), QPoint(c.x() + 1, std::max(lv, uv)));
    }
    d->paintSpan(&painter, span);

    // The handle painted last lies on top. Before the first press lastHandle is None and the upper
    // handle is on top, the same one a press would take.
    if (d->lastHandle == Handle::Lower) {
        d->drawHandle(&painter, Handle::Upper);
        d->drawHandle(&painter, Handle::Lower);
    } else {
        d->drawHandle(&painter, Handle::Lower);
        d->drawHandle(&painter, Handle::Upper);
    }
}
