/*
 * Paints round progress graphs: a grey track, a bar over three quarters of a turn, a white disc
 * that leaves a ring, and a caption. The setters keep the value within the range, mark the
 * gradient brush stale where needed and ask for a repaint; paintEvent then builds the picture in
 * an image, each layer over the last. The derived graphs supply a shape, a caption word and, for
 * the scan graphs, a font size. Colour, language and scan state come from GlobalApp at paint time,
 * so a change there shows with the next repaint.
 */
#include "widgets/round_graphs.h"

#include "core/global_app.h"
#include "widgets/screen_setup.h"
#include "widgets/scaling.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QColor kLightGrey(192, 192, 192);

QPen phasePen(double width, Qt::PenCapStyle cap)
{
    return QPen(QBrush(RoundGraph::phaseColour()), width, Qt::SolidLine, cap, Qt::BevelJoin);
}

} // namespace

RoundGraph::RoundGraph(QWidget* parent, const RoundGraphShape& shape) : QWidget(parent), m_shape(shape) {}

QColor RoundGraph::phaseColour()
{
    static const QColor colours[6] = {QColor(255, 96, 0),   QColor(35, 199, 104), QColor(241, 95, 116),
                                      QColor(0, 255, 210),  QColor(247, 216, 66), QColor(96, 138, 232)};
    // A mode outside 1..6 takes the nearest phase's colour.
    const int mode = std::clamp(GlobalAppInstance().ui.GraphMode.load(), 1, 6);
    return colours[mode - 1];
}

// Sets both ends, swapping them when they come reversed, and pulls the value inside. setMinimum
// and setMaximum end here too: with a range of 0 to 100, setMinimum(150) gives 100 to 150, and a
// value of 40 becomes 100.
void RoundGraph::setRange(double a, double b)
{
    m_minimum = a;
    m_maximum = b;
    if (m_maximum < m_minimum)
        std::swap(m_minimum, m_maximum);
    if (m_value < m_minimum)
        m_value = m_minimum;
    else if (m_value > m_maximum)
        m_value = m_maximum;
    if (!m_stops.isEmpty())
        m_brushStale = true;
    update();
}

void RoundGraph::setMinimum(double x)
{
    setRange(x, m_maximum);
}

void RoundGraph::setMaximum(double x)
{
    // With this flag a new maximum starts a new run: minimum and value return to 0, so setMaximum
    // has to come before setValue or the progress is lost. Without it the value is kept, clamped
    // to the new range.
    if (m_shape.maximumResetsRange) {
        m_minimum = 0;
        m_value = 0;
        setRange(0, x);
    } else {
        setRange(m_minimum, x);
    }
}

void RoundGraph::setValue(double x)
{
    // A value that is not a number (a progress ratio of 0 / 0) changes nothing.
    if (x == m_value || std::isnan(x))
        return;
    // NaN would fail both comparisons and be stored as the value, which is why it is turned away
    // above.
    if (x < m_minimum)
        m_value = m_minimum;
    else if (x > m_maximum)
        m_value = m_maximum;
    else
        m_value = x;
    update();
}

void RoundGraph::setValue(int n)
{
    setValue(static_cast<double>(n));
}

void RoundGraph::SetDecimals(int n)
{
    if (n < 0 || n == m_decimals)
        return;
    m_decimals = n;
    // The flags do not depend on the digits; the call serves for the repaint it ends with.
    ReadTemplateFlags();
}

void RoundGraph::SetStartAngle(double a)
{
    if (a == m_startAngle)
        return;
    m_startAngle = a;
    if (!m_stops.isEmpty())
        m_brushStale = true;
    update();
}

void RoundGraph::SetGradientStops(const QGradientStops& stops)
{
    if (stops == m_stops)
        return;
    m_stops = stops;
    m_brushStale = true;
    update();
}

// Notes which placeholders the template holds: 1 for %v, 2 for %p, 4 for %m. CaptionText goes by
// these bits alone, so they must be read again whenever the template changes.
void RoundGraph::ReadTemplateFlags()
{
    m_templateFlags = 0;
    if (m_template.contains(QLatin1String("%v")))
        m_templateFlags |= 1;
    if (m_template.contains(QLatin1String("%p")))
        m_templateFlags |= 2;
    if (m_template.contains(QLatin1String("%m")))
        m_templateFlags |= 4;
    update();
}

double RoundGraph::percentOf(double value) const
{
    // An empty range would divide by zero, so it counts as 0 percent. In a range of 50 to 150, a
    // value of 75 gives 25.
    if (value == m_minimum || m_maximum == m_minimum)
        return 0;
    return (value - m_minimum) / (m_maximum - m_minimum) * 100.0;
}

QString RoundGraph::CaptionText(double value) const
{
    QString text = m_template;
    if (m_templateFlags & 1)
        text.replace(QLatin1String("%v"), QString::number(value, 'f', m_decimals));
    if (m_templateFlags & 2) {
        // A value below the maximum never reads as the whole: rounded to the
        // caption's digits, 99.6 of 100 would say "100%" while the work goes
        // on. It reads as the largest figure below 100 instead.
        double percent = percentOf(value);
        // The step is the smallest difference the caption can show: 1 with no decimals, 0.1 with
        // one. So 99.6 reads as 99 with no decimals, and 99.96 as 99.9 with one.
        const double step = std::pow(10.0, -m_decimals);
        if (value < m_maximum && std::round(percent / step) * step >= 100.0)
            percent = 100.0 - step;
        text.replace(QLatin1String("%p"), QString::number(percent, 'f', m_decimals));
    }
    // Both ends count, so a range of 0 to 100 gives 101.
    if (m_templateFlags & 4)
        text.replace(QLatin1String("%m"), QString::number(m_maximum - m_minimum + 1, 'f', m_decimals));
    return text + QLatin1Char('\n') + CaptionWord();
}

void RoundGraph::RebuildBarBrush()
{
    if (!m_brushStale)
        return;
    m_brushStale = false;
    // In StretchToDeviceMode the point 0.5, 0.5 is the middle of whatever is painted on, so a new
    // widget size needs no new brush.
    QConicalGradient gradient(0.5, 0.5, m_startAngle);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    // A conical gradient runs counter-clockwise while the bar runs clockwise, so each stop is
    // mirrored: one at 0.25 goes to 0.75, a quarter turn along the bar.
    for (const QGradientStop& stop : m_stops)
        gradient.setColorAt(1.0 - stop.first, stop.second);
    m_barBrush = QBrush(gradient);
}

void RoundGraph::paintEvent(QPaintEvent*)
{
    const int outer = std::min(width(), height());
    if (outer <= 0)
        return;
    const QRectF base(1, 1, outer - 2, outer - 2);

    // A new QImage has undefined pixels, so the backdrop must fill it before anything else is
    // painted. The inner block ends the painter on the image before the image is drawn on the
    // widget.
    QImage image(outer, outer, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        RebuildBarBrush();
        PaintBackdrop(p, image.rect());
        PaintTrack(p, base);
        // The bar covers three quarters of a turn for the whole range.
        const double span = m_maximum - m_minimum;
        // In a range of 0 to 100, a value of 40 gives 108 degrees. An empty range gives no bar
        // instead of a division by zero.
        PaintBar(p, base, m_value, span > 0 ? (m_value - m_minimum) * 270.0 / span : 0.0);
        QRectF inner;
        double innerDiameter = 0;
        ComputeCentreDisc(base, outer, inner, innerDiameter);
        PaintCentreDisc(p, inner);
        PaintCaption(p, inner, innerDiameter, m_value);
    }
    QPainter w(this);
    w.fillRect(base, palette().window());
    w.drawImage(0, 0, image);
}

void RoundGraph::PaintBackdrop(QPainter& p, const QRectF& r)
{
    p.fillRect(r, palette().window());
}

void RoundGraph::PaintTrack(QPainter& p, const QRectF& base)
{
    p.setPen(QPen(QBrush(palette().color(QPalette::Shadow)), m_shape.trackWidth, Qt::SolidLine, Qt::RoundCap,
                  Qt::BevelJoin));
    p.setBrush(kLightGrey);
    const QRect arc(int(base.left() + 5), int(base.top() + 5), int(base.width() - 10),
                    int(base.height() - m_shape.trackHeightCut));
    // drawArc counts in sixteenths of a degree, hence the factor 16 here and in PaintBar.
    p.drawArc(arc, m_shape.trackStart * 16, m_shape.trackSpan * 16);
}

// Fills a pie slice from the centre, which becomes a ring only once PaintCentreDisc covers its
// middle, so the disc has to be painted later. At the minimum nothing is drawn, not even the start
// cap.
void RoundGraph::PaintBar(QPainter& p, const QRectF& base, double value, double arcLength)
{
    if (value == m_minimum)
        return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(base.center());
    // arcTo takes whole degrees, and a negative length runs clockwise.
    path.arcTo(base, m_startAngle, -arcLength);
    path.lineTo(base.center());
    p.setBrush(m_barBrush ? *m_barBrush : palette().brush(QPalette::Highlight));
    p.setPen(phasePen(m_barOutlineWidth, Qt::SquareCap));
    p.drawPath(path);

    const double percent = percentOf(value);
    p.setPen(phasePen(m_shape.capWidth, Qt::SquareCap));
    p.setBrush(kLightGrey);
    // The caps sit at fixed pixel positions from the shape and do not follow base, so a graph of
    // another size needs a shape of its own. The end cap appears only above 99 percent.
    p.drawArc(m_shape.startCap, -135 * 16, 180 * 16);
    if (percent > 99) {
        p.setPen(phasePen(5, Qt::SquareCap));
        p.drawEllipse(m_shape.endCap);
    }
}

void RoundGraph::ComputeCentreDisc(const QRectF&, double outer, QRectF& inner, double& innerDiameter)
{
    // For a side of 200 and a factor of 0.89 the disc is 178 across and starts 11 pixels in from
    // each edge.
    const double d = outer * m_shape.discFactor;
    const double offset = (outer - d) / 2;
    inner = QRectF(offset, offset, d, d);
    innerDiameter = d;
}

void RoundGraph::PaintCentreDisc(QPainter& p, const QRectF& inner)
{
    p.setPen(QPen(QColor(255, 255, 255), 0));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(inner);
}

void RoundGraph::PaintCaption(QPainter& p, const QRectF& inner, double, double value)
{
    if (m_template.isEmpty())
        return;
    p.setFont(uiFont(QStringLiteral("Segoe UI"), CaptionPointSize()));
    p.setPen(QColor(100, 100, 100));
    p.drawText(inner, Qt::AlignCenter, CaptionText(value));
}

ScanGraphBase::ScanGraphBase(QWidget* parent, const RoundGraphShape& shape, const ScanCaptionSizes& sizes)
    : RoundGraph(parent, shape), m_sizes(sizes)
{
}

// Needs both the deep-scan flag and ResultRootCreated. Font size and caption word both ask here,
// so they change together.
bool ScanGraphBase::deepCaption()
{
    const auto& scan = GlobalAppInstance().scan;
    return scan.DeepScanFlag.load() != 0 && scan.ResultRootCreated != 0;
}

int ScanGraphBase::CaptionPointSize() const
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;   // DE FR IT ES JA CN
    const int* row = m_sizes.others;
    if (flags[3])
        row = m_sizes.spanish;
    else if (flags[2] || flags[4])
        row = m_sizes.italianOrJapanese;
    const bool large = comparableScale(dpiScale()) >= 2.0f;
    // Scale picks the pair of columns and the scan kind the one within it: a scale of 1.5 outside
    // a deep scan gives 2 + 1 = 3, the last column.
    return row[(large ? 0 : 2) + (deepCaption() ? 0 : 1)];
}

namespace {

constexpr RoundGraphShape kLargeShape{12, 10, 316, 268, 5, QRect(32, 172, 5, 5), QRect(173, 172, 5, 5), 0.89, true};
constexpr RoundGraphShape kSmallShape{11, 9, 317, 266, 4, QRect(24, 122, 4, 4), QRect(122, 122, 5, 5), 0.86, true};
// The same as kLargeShape but for the last flag.
constexpr RoundGraphShape kImageShape{12, 10, 316, 268, 5, QRect(32, 172, 5, 5), QRect(173, 172, 5, 5), 0.89, false};

// Columns: scale >= 2 deep, scale >= 2 otherwise, scale < 2 deep, otherwise.
constexpr ScanCaptionSizes kLargeSizes{{9, 12, 15, 18}, {7, 10, 13, 16}, {11, 14, 17, 20}};
// In both tables the deep figure of each pair is the smaller, which leaves room for "Completed",
// longer than "Scanned".
constexpr ScanCaptionSizes kSmallSizes{{5, 6, 9, 12}, {4, 5, 10, 11}, {7, 8, 11, 14}};

} // namespace

} // namespace ui

QCreateImageGraph::QCreateImageGraph(QWidget* parent) : RoundGraph(parent, ui::kImageShape) {}

QString QCreateImageGraph::CaptionWord() const
{
    return tr("Complete");
}

QScanningGraph::QScanningGraph(QWidget* parent) : ScanGraphBase(parent, ui::kLargeShape, ui::kLargeSizes) {}

QString QScanningGraph::CaptionWord() const
{
    // Asked anew for each caption, so the word can change between two repaints without a setter
    // call.
    return deepCaption() ? tr("Completed") : tr("Scanned");
}

QScanningSmallGraph::QScanningSmallGraph(QWidget* parent) : ScanGraphBase(parent, ui::kSmallShape, ui::kSmallSizes)
{
}

QString QScanningSmallGraph::CaptionWord() const
{
    return deepCaption() ? tr("Completed") : tr("Scanned");
}
