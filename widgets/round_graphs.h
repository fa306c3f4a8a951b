// Round progress graphs: a thick ring open at the bottom, a bar in the colour
// of the running phase that grows clockwise from the lower left (three
// quarters of a turn for the whole range), a white centre disc and a
// two-line caption (the percentage and a word).
//
// QCreateImageGraph shows the progress of creating a disk image;
// QScanningGraph (large) and QScanningSmallGraph (small) the progress of a
// scan. The three share RoundGraph and differ only in a few numbers, the
// caption and what setMaximum does.
//
// Every setter schedules one repaint (coalesced by the event loop, so a flood
// of progress values costs one paint per loop turn); a paint reads the phase
// colour, language, scale and deep-scan state afresh.
#pragma once

#include <QBrush>
#include <QGradientStops>
#include <QRect>
#include <QWidget>
#include <optional>

class QPainter;

namespace ui {

// The numbers that tell the three graphs apart.
struct RoundGraphShape {
    int trackWidth;          // pen width of the ring
    int trackHeightCut;      // the ring's rectangle is this much less high
    int trackStart;          // degrees
    int trackSpan;           // degrees, counter-clockwise
    int capWidth;            // pen width of the bar's start cap
    QRect startCap;          // widget pixels, not scaled
    QRect endCap;
    double discFactor;       // centre disc diameter / widget size
    bool maximumResetsRange; // setMaximum first sets minimum and value to 0
};

class RoundGraph : public QWidget {
    Q_OBJECT
public:
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double value() const { return m_value; }
    double startAngle() const { return m_startAngle; }
    int decimals() const { return m_decimals; }
    const QGradientStops& gradientStops() const { return m_stops; }
    const QString& textTemplate() const { return m_template; }

    void SetDecimals(int n);
    void SetStartAngle(double a);
    void SetGradientStops(const QGradientStops& stops);

    // The two caption lines for a value.
    QString CaptionText(double value) const;
    // The caption's point size right now.
    virtual int CaptionPointSize() const = 0;
    // The phase colour of GlobalApp's GraphMode (1..6).
    static QColor phaseColour();

    QSize minimumSizeHint() const override { return {32, 32}; }
    int heightForWidth(int w) const override { return w; }
    bool hasHeightForWidth() const override { return true; }

public Q_SLOTS:
    void setRange(double a, double b);
    void setMinimum(double x);
    void setMaximum(double x);
    void setValue(double x);
    void setValue(int n);

protected:
    RoundGraph(QWidget* parent, const RoundGraphShape& shape);

    // The word after the line feed.
    virtual QString CaptionWord() const = 0;

    void paintEvent(QPaintEvent* e) override;
    virtual void PaintBackdrop(QPainter& p, const QRectF& r);
    virtual void PaintTrack(QPainter& p, const QRectF& base);
    virtual void PaintBar(QPainter& p, const QRectF& base, double value, double arcLength);
    virtual void ComputeCentreDisc(const QRectF& base, double outer, QRectF& inner, double& innerDiameter);
    virtual void PaintCentreDisc(QPainter& p, const QRectF& inner);
    virtual void PaintCaption(QPainter& p, const QRectF& inner, double innerDiameter, double value);
    void ReadTemplateFlags();

private:
    void RebuildBarBrush();
    double percentOf(double value) const;

    RoundGraphShape m_shape;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_value = 25;
    double m_startAngle = 90;
    [[maybe_unused]] int m_barStyle = 0;             // ring style; nothing changes it
    [[maybe_unused]] double m_trackOutlineWidth = 1; // not used by the ring style
    double m_barOutlineWidth = 1;
    QGradientStops m_stops;
    bool m_brushStale = false;
    QString m_template = QStringLiteral("%p%");
    int m_decimals = 1;
    int m_templateFlags = 2;
    // The bar's fill: the palette's highlight until colour stops are set.
    std::optional<QBrush> m_barBrush;
};

// Caption font sizes of the scan graphs, by language, scale and deep scan.
struct ScanCaptionSizes {
    int spanish[4];
    int italianOrJapanese[4];
    int others[4];
};

// The two scan graphs' caption: "Completed" while a deep scan runs after the
// result tree's root was made, else "Scanned".
class ScanGraphBase : public RoundGraph {
    Q_OBJECT
public:
    int CaptionPointSize() const override;

protected:
    ScanGraphBase(QWidget* parent, const RoundGraphShape& shape, const ScanCaptionSizes& sizes);
    // Deep scan under way and the result tree's root made.
    static bool deepCaption();

private:
    const ScanCaptionSizes& m_sizes;
};

} // namespace ui

// The imaging window's graph.
class QCreateImageGraph : public ui::RoundGraph {
    Q_OBJECT
public:
    explicit QCreateImageGraph(QWidget* parent = nullptr);
    int CaptionPointSize() const override { return 18; }

protected:
    QString CaptionWord() const override;
};

// The results window's large scan graph (210 pixels square).
class QScanningGraph : public ui::ScanGraphBase {
    Q_OBJECT
public:
    explicit QScanningGraph(QWidget* parent = nullptr);

protected:
    QString CaptionWord() const override;
};

// The results window's small scan graph (150 pixels square).
class QScanningSmallGraph : public ui::ScanGraphBase {
    Q_OBJECT
public:
    explicit QScanningSmallGraph(QWidget* parent = nullptr);

protected:
    QString CaptionWord() const override;
};
