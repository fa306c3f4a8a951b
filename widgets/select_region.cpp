/*
 * Lets the user pick a run of sectors and keeps two spin boxes and a slider in step meanwhile. The
 * constructor builds the form and the ruler; CreateSpanSlider comes next and LoadSectorRange after
 * it, because only the load gives the slider its range. A dragged handle writes to its box, and a
 * box that takes a value places both handles without signals, so the two directions do not echo.
 * Nothing is stored during editing: the button and the close event both hand the box texts to
 * ValidateSectorRange, which updates GlobalApp's imaging range.
 */
#include "widgets/select_region.h"

#include "core/global_app.h"
#include "core/sector_range.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/span_slider.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace {

// Returns a reference, so loading and validating work directly on the application's range; a copy
// would lose the stored run when the dialog closes.
SectorRange& imagingRange()
{
    return GlobalAppInstance().drives.sectorRange;
}

// The per-language layout, in 96-DPI pixels.
struct RegionTable {
    int pixmapX;
    ui::Rect96 createImageLabel;
    int labelWidth;
    int label3Y, label3Width;
    int label4Width;
    int line2X, line2Width;
};

// Each row follows the field order of RegionTable. A wider caption pushes line_2 to the right and
// shortens it, so that its right end stays near the ruler's end at 400: English 190 + 211 = 401,
// French 248 + 152 = 400. Change x and width together. English leaves the switch and takes the
// final row, as would a language without a case.
RegionTable regionTable(ui::Language lang)
{
    switch (lang) {
    case ui::Language::German:
        return {30, {110, 3, 311, 92}, 161, 130, 101, 91, 160, 240};
    case ui::Language::French:
        return {10, {82, 2, 350, 89}, 197, 130, 130, 114, 248, 152};
    case ui::Language::Italian:
        return {8, {78, 6, 351, 86}, 192, 130, 101, 91, 243, 155};
    case ui::Language::Spanish:
        return {30, {110, 10, 311, 78}, 178, 131, 101, 91, 226, 173};
    case ui::Language::Chinese:
    case ui::Language::Japanese:
        return {30, {110, 10, 311, 78}, 161, 131, 101, 91, 190, 211};
    case ui::Language::English:
        break;
    }
    return {30, {110, 3, 311, 92}, 161, 131, 101, 91, 190, 211};
}

// Ruler steps and slider width are both derived from this number, which keeps the handles over the
// marks. The literal 350 given to ScaleFrame and line in setupUi, and to line in the language
// table, has to follow it.
constexpr int kScaleFrameWidth96 = 350;
// The strip's 40 plus this height makes the dialog's 304.
constexpr int kCenterHeight96 = 264;

void setBlackText(QWidget* w)
{
    ui::setTextColours(w, QColor(0, 0, 0), QColor(120, 120, 120));
}

// Expects pixels that are already scaled. The parent frame owns the label; m_ruler merely lists
// it.
QLabel* rulerLabel(QWidget* parent, int x, int y, int w, int h)
{
    auto* l = new QLabel(parent);
    l->setGeometry(x, y, w, h);
    l->setFixedSize(w, h);
    return l;
}

} // namespace

namespace Ui {

// Works in unscaled 96-DPI numbers with the English layout; applyLanguageTable later sets the
// geometry for the chosen language. CloseButton is a child of frame, not of CenterFrame, although
// it lies inside that area (y 270, within 40 to 304). It is created after CenterFrame and
// therefore stacks above it; created earlier, it would be covered.
void SelectRegionWidget::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SelectRegionWidget"));
    dialog->setFixedSize(440, 304);
    ui::setBackgroundColours(dialog, QColor(255, 255, 255));

    frame = ui::placeFormWidget(new QFrame(dialog), "frame", {0, 0, 440, 304});
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);

    CenterFrame = ui::placeFormWidget(new QFrame(frame), "CenterFrame", {1, 40, 438, kCenterHeight96});
    CenterFrame->setFrameShape(QFrame::StyledPanel);
    CenterFrame->setFrameShadow(QFrame::Raised);

    const QString segoe = QStringLiteral("Segoe UI");
    PixmapLabel = ui::placeFormWidget(new QLabel(CenterFrame), "PixmapLabel", {30, 14, 67, 67});
    PixmapLabel->setScaledContents(true);

    CreateImageLabel = ui::placeFormWidget(new QLabel(CenterFrame), "CreateImageLabel", {110, 3, 311, 92});
    CreateImageLabel->setTextFormat(Qt::RichText);
    CreateImageLabel->setWordWrap(true);
    CreateImageLabel->setFont(ui::uiFont(segoe, 11));

    StartingSectorSpinBox =
        ui::placeFormWidget(new QSpinBox(CenterFrame), "StartingSectorSpinBox", {50, 102, 90, 25});
    StartingSectorSpinBox->setFont(ui::uiFont(segoe, 9));
    // A typed number is taken when editing ends (Enter, or the focus
    // leaving the box), not at every keystroke: a partly typed number must
    // not move a handle, and through it the other box.
    StartingSectorSpinBox->setKeyboardTracking(false);
    Label3 = ui::placeFormWidget(new QLabel(CenterFrame), "Label3", {50, 131, 101, 18});
    Label3->setFont(ui::uiFont(segoe, 10));
    EndingSectorSpinBox = ui::placeFormWidget(new QSpinBox(CenterFrame), "EndingSectorSpinBox", {310, 102, 90, 25});
    EndingSectorSpinBox->setFont(ui::uiFont(segoe, 9));
    EndingSectorSpinBox->setKeyboardTracking(false);
    Label4 = ui::placeFormWidget(new QLabel(CenterFrame), "Label4", {310, 130, 91, 18});
    Label4->setFont(ui::uiFont(segoe, 10));

    label = ui::placeFormWidget(new QLabel(CenterFrame), "label", {50, 160, 161, 18});
    label->setFont(ui::uiFont(segoe, 10));
    ui::setTextColours(label, QColor(1, 1, 1));
    line_2 = ui::placeFormWidget(new QFrame(CenterFrame), "line_2", {190, 170, 211, 3});
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);

    ScaleFrame = ui::placeFormWidget(new QFrame(CenterFrame), "ScaleFrame", {50, 171, 350, 31});
    ScaleFrame->setFrameShape(QFrame::NoFrame);
    ScaleFrame->setFrameShadow(QFrame::Plain);
    ui::setTextColours(ScaleFrame, QColor(1, 1, 1));
    line = ui::placeFormWidget(new QFrame(CenterFrame), "line", {50, 202, 350, 3});
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    CloseButton = ui::placeFormWidget(new QPushButton(frame), "CloseButton", {346, 270, 75, 23});
    CloseButton->setFont(ui::uiFont(segoe, 10));

    for (QWidget* w : {static_cast<QWidget*>(CreateImageLabel), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(StartingSectorSpinBox),
                       static_cast<QWidget*>(EndingSectorSpinBox)})
        setBlackText(w);

    // Has to come last, since it dereferences the labels and the button made above.
    retranslateUi(dialog);
}

void SelectRegionWidget::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("SelectRegionWidget", "Quorvex Data Recovery"));
    PixmapLabel->setText(QString());
    CreateImageLabel->setText(QCoreApplication::translate(
        "SelectRegionWidget",
        "<html><head/><body><p><span style=\" font-weight:600;\">Select Range to Create Image.</span></p>"
        "<p>Select Starting &amp; Ending Sector OR Select Range on Scale below.</p></body></html>"));
    Label3->setText(QCoreApplication::translate("SelectRegionWidget", "Starting Sector"));
    Label4->setText(QCoreApplication::translate("SelectRegionWidget", "Ending Sector"));
    const QString lastSectorHint = QCoreApplication::translate(
        "SelectRegionWidget", "The ending sector is the last sector copied into the image; it is included.");
    Label4->setToolTip(lastSectorHint);
    EndingSectorSpinBox->setToolTip(lastSectorHint);
    label->setText(QCoreApplication::translate("SelectRegionWidget", "Range Selection Scale"));
    CloseButton->setText(QCoreApplication::translate("SelectRegionWidget", "Close"));
}

} // namespace Ui

// The order matters: setupUi creates the widgets that applyLanguageTable places, and the title
// strip must exist before retranslateTitle writes to its label. The ruler is built once from the
// scale of this moment, and a language change does not rebuild it. The virtual functions called
// here run this class's own versions, even if a further subclass overrides them.
SelectRegionWidget::SelectRegionWidget(QWidget* parent) : FramelessDialog(parent)
{
    setupUi(this);
    setFramelessFlags();
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Quorvex Data Recovery"));
    applyLanguageTable();

    ui::setSetPixmap(PixmapLabel, QStringLiteral("Resources"), QStringLiteral("img_SelectRegion.png"));
    CloseButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));

    m_title = ui::buildTitleStrip(this);
    retranslateTitle();

    QGridLayout* outer = ui::zeroGrid(frame);
    outer->addLayout(m_title.layout, 0, 0);
    outer->addWidget(CenterFrame, 1, 0);
    outer->setRowStretch(1, 1);

    connect(CloseButton, &QPushButton::clicked, this, &SelectRegionWidget::OnSetRange);
    BuildRangeRuler();
}

SelectRegionWidget::~SelectRegionWidget() = default;

void SelectRegionWidget::retranslateForm()
{
    retranslateUi(this);
}

void SelectRegionWidget::retranslateTitle()
{
    m_title.textLabel->setText(tr("Advanced Settings"));
}

void SelectRegionWidget::applyLanguageTable()
{
    const ui::Language lang = ui::tableLanguage();
    const RegionTable t = regionTable(lang);
    ui::applyGeometryTable(this, 440, 304,
                           {{frame, {0, 0, 440, 304}},
                            {PixmapLabel, {t.pixmapX, 14, 67, 67}},
                            {CreateImageLabel, t.createImageLabel},
                            {label, {50, 160, t.labelWidth, 18}},
                            {Label3, {50, t.label3Y, t.label3Width, 18}},
                            {Label4, {310, 130, t.label4Width, 18}},
                            {line_2, {t.line2X, 170, t.line2Width, 3}},
                            {StartingSectorSpinBox, {50, 102, 90, 25}},
                            {EndingSectorSpinBox, {310, 102, 90, 25}},
                            {ScaleFrame, {50, 171, kScaleFrameWidth96, 31}},
                            {line, {50, 202, 350, 3}},
                            {CloseButton, {346, 270, 75, 23}},
                            // Only the part below the title strip: the frame
                            // must not reach past the dialog's bottom edge.
                            {CenterFrame, {1, 40, 438, kCenterHeight96}}});
    CreateImageLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), lang == ui::Language::German ? 10 : 11));
    // Fonts taller than the ones the table was made for.
    ui::fitLabelsToText({CreateImageLabel, Label3, Label4, label});
}

// Fills ScaleFrame with eleven numbers, eleven major marks and forty minor marks, in that order in
// m_ruler. Positions come from whole-pixel steps, so each image set needs its own correction for
// the rounding. With no image set it returns before adding a label.
void SelectRegionWidget::BuildRangeRuler()
{
    const float s = ui::comparableScale(ui::dpiScale());
    const QString set = ui::imageSetFolder(s);
    if (set.isEmpty())
        return;
    // These two sets each belong to a single scale, so their offsets below are fixed numbers. The
    // remaining set serves all scales from 1.5 up and has to compute its offsets from the scale.
    const bool at96 = set == QLatin1String("96-DPI");
    const bool at120 = set == QLatin1String("120-DPI");
    const int w = ui::scaled(kScaleFrameWidth96, s);
    int step = w / 10;
    // At 1.25 the width is trunc(437.5) = 437 and the step 43, raised here to 44. Ten such steps
    // make 440, more than the width, which is why majorX pins the last mark instead of
    // multiplying.
    if (at120 && step % 2 != 0)
        ++step;

    // Horizontal offsets of the numbers ("10", "20".."90", "100") left of
    // their mark, and where the major marks lie.
    int firstOffset = 4;
    int middleOffset = 6;
    int lastOffset = 17;
    if (at120) {
        firstOffset = 5;
        middleOffset = 8;
        lastOffset = 20;
    } else if (!at96) {
        firstOffset = ui::scaled(4, s);
        middleOffset = ui::scaled(6, s);
        lastOffset = ui::scaled(14, s);
    }
    // Left edge of major mark k. At scale 1 the marks stand at 0, 35 and so on to 315, and the
    // last at 349, the ruler's last pixel, since 350 would fall outside. At 1.25 the last is 436
    // of 437. At 1.5 the step of 52 loses half a pixel each time, partly made up by one extra
    // pixel for k = 9 and two for k = 10: 470 and 523, within 525.
    const auto majorX = [&](int k) {
        if (at96 || at120)
            return k < 10 ? k * step : (at96 ? 10 * step - 1 : w - 1);
        return 1 + k * step + std::max(0, k - 8);
    };

    const int numberSide = ui::scaled(12, s);
    const QFont numberFont = ui::uiFont(QStringLiteral("Segoe UI"), 7);
    for (int k = 0; k <= 10; ++k) {
        int x = k * step - middleOffset;
        if (k == 0)
            x = 0;
        else if (k == 1)
            x = step - firstOffset;
        else if (k == 10)
            x = 10 * step - lastOffset;
        // The three-digit number needs more room: at scale 1 it starts at 350 - 17 = 333 and is 12
        // + 5 = 17 wide, ending exactly at 350 before the fit to its text.
        const int width = k == 10 ? numberSide + ui::scaled(5, s) : numberSide;
        QLabel* n = rulerLabel(ScaleFrame, x, ui::scaled(10, s), width, numberSide);
        n->setFont(numberFont);
        n->setText(QString::number(k * 10));
        ui::fitLabelsToText({n});
        // "100" ends inside the ruler, however wide its font makes it.
        if (k == 10 && n->x() + n->width() > w)
            n->move(std::max(0, w - n->width()), n->y());
        m_ruler.append(n);
    }
    const QString area = QStringLiteral("CreateImage");
    for (int k = 0; k <= 10; ++k) {
        // Major marks start higher than minor ones but share their foot: at scale 1, 20 + 10 and
        // 25 + 5 both give 30.
        QLabel* m = rulerLabel(ScaleFrame, majorX(k), ui::scaled(20, s), ui::scaled(1, s), ui::scaled(10, s));
        m->setScaledContents(true);
        ui::setSetPixmap(m, area, QStringLiteral("img_BigVLine.png"));
        m_ruler.append(m);
    }
    // Four minor marks between neighbouring major marks.
    const int minor = w / 50;
    const int largeFirst = ui::scaled(7, s);
    for (int j = 1; j < 50; ++j) {
        // Every fifth position already carries a major mark.
        if (j % 5 == 0)
            continue;
        const int interval = j / 5;
        const int m = j % 5;   // 1..4
        // Right as it stands at scale 1 only: 350 / 50 = 7 pixels, so each fifth multiple meets a
        // major mark at 35, 70 and so on. The other sets replace it below.
        int x = j * minor;
        if (at120) {
            // Intervals of 43.75 pixels, rounded.
            static constexpr int kOffsets[] = {8, 18, 28, 36};
            x = (interval * 175 + 2) / 4 + kOffsets[m - 1];
        } else if (!at96) {
            // Counts from the major mark on the left, so the minor marks follow its rounding. At
            // 1.5 largeFirst is 10 and the spacing 11: after the mark at 53 come 64 - 1 = 63, then
            // 74, 85 and 96, before the next major mark at 105. The first interval counts from 0,
            // giving 10, 21, 32 and 43.
            x = (interval == 0 ? 0 : majorX(interval)) + largeFirst + (m - 1) * (largeFirst + 1);
        }
        QLabel* l = rulerLabel(ScaleFrame, x, ui::scaled(25, s), ui::scaled(3, s), ui::scaled(5, s));
        l->setScaledContents(true);
        ui::setSetPixmap(l, area, QStringLiteral("img_SmallVLine.png"));
        m_ruler.append(l);
    }
    ScaleFrame->setVisible(true);
}

void SelectRegionWidget::CreateSpanSlider()
{
    // A second call would otherwise add another slider and connect the boxes twice.
    if (m_slider)
        return;
    m_slider = new SpanSlider(CenterFrame);
    m_slider->setObjectName(QStringLiteral("SpanSlider"));
    // Goes through the same rounding as BuildRangeRuler, so both arrive at the same width and
    // image set.
    const float s = ui::comparableScale(ui::dpiScale());
    const QString set = ui::imageSetFolder(s);
    const int w = ui::scaled(kScaleFrameWidth96, s);
    if (!set.isEmpty()) {
        m_slider->setStyleSheet(
            QStringLiteral("QSlider::groove:horizontal {border: 1px solid #999999;height: 8px;background: "
                           "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #B1B1B1, stop:1 #c4c4c4);margin: 2px "
                           "0;}QSlider::handle:horizontal {image: url(:/images/CreateImage/%1/img_Tick.png);"
                           "width: 18px;margin: -2px 0;border-radius: 3px;}")
                .arg(set));
        // The slider is wider than the ruler because a handle is 18 pixels wide and its centre
        // should reach the end marks. At scale 1 it spans 41 to 410 around a ruler from 50 to 400,
        // about half a handle more on each side.
        if (set == QLatin1String("96-DPI"))
            m_slider->setGeometry(ui::scaled(41, s), ui::scaled(200, s), ui::scaled(19, s) + w, ui::scaled(20, s));
        else if (set == QLatin1String("120-DPI"))
            m_slider->setGeometry(ui::scaled(41, s), ui::scaled(198, s), ui::scaled(16, s) + w, ui::scaled(20, s));
        else
            m_slider->setGeometry(ui::scaled(44, s), ui::scaled(198, s), ui::scaled(12, s) + w, ui::scaled(20, s));
    }
    m_slider->setHandleMovementMode(SpanSlider::NoOverlapping);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setTickInterval(1);

    // A value taken by a spin box places the handles as the two boxes read,
    // without signals: the slider's own rule (the lower handle stays below
    // the upper) must not rewrite the other box while the user is still
    // typing a run. Whether the run is sound is checked when the dialog
    // closes.
    const auto placeHandles = [this] {
        const int a = StartingSectorSpinBox->value();
        const int b = EndingSectorSpinBox->value();
        // Sorting covers boxes that are crossed for the moment: 900 and 500 put the handles at 500
        // and 900 while both boxes keep their numbers.
        m_slider->SetSpanDirect(std::min(a, b), std::max(a, b));
        m_slider->update();
    };
    // With the slider as context object, the connection ends when the slider is destroyed, so the
    // lambda cannot run on a dead pointer.
    connect(StartingSectorSpinBox, &QSpinBox::valueChanged, m_slider, placeHandles);
    connect(EndingSectorSpinBox, &QSpinBox::valueChanged, m_slider, placeHandles);
    // A drag sets the box, whose valueChanged runs placeHandles; that emits nothing, so the chain
    // ends there.
    connect(m_slider, &SpanSlider::lowerValueChanged, StartingSectorSpinBox, &QSpinBox::setValue);
    connect(m_slider, &SpanSlider::upperValueChanged, EndingSectorSpinBox, &QSpinBox::setValue);
    for (QWidget* w2 : {static_cast<QWidget*>(CreateImageLabel), static_cast<QWidget*>(Label3),
                        static_cast<QWidget*>(Label4), static_cast<QWidget*>(StartingSectorSpinBox),
                        static_cast<QWidget*>(EndingSectorSpinBox)})
        setBlackText(w2);
    m_slider->show();
}

// Resets the choice to the whole source, dropping a run entered earlier. The slider may still be
// missing, in which case only the boxes are filled. Free functions of the same names do the work
// on the range; the leading :: is needed because the members hide them.
void SelectRegionWidget::LoadSectorRange()
{
    SectorRange& range = imagingRange();
    ::LoadSectorRange(range);
    // The load keeps the shown values within 32 bits. The ending box holds
    // the last sector of the run, one below the half-open end.
    const int shownStart = static_cast<int>(range.shownStart);
    const int shownLast = static_cast<int>(SectorRangeShownLast(range));
    if (m_slider) {
        m_slider->SetSpanDirect(shownStart, shownLast);
        m_slider->setRange(shownStart, shownLast);
    }
    // The range goes first because setValue clamps to it: a new spin box ends at 99, so a larger
    // sector number set beforehand would be cut to 99.
    StartingSectorSpinBox->setRange(shownStart, shownLast);
    StartingSectorSpinBox->setValue(shownStart);
    EndingSectorSpinBox->setRange(shownStart, shownLast);
    EndingSectorSpinBox->setValue(shownLast);
}

bool SelectRegionWidget::ValidateSectorRange()
{
    SectorRange& range = imagingRange();
    // Takes the displayed text, not value(): without keyboard tracking, value() can lag behind a
    // number still being typed when a close request arrives.
    const QString startText = StartingSectorSpinBox->cleanText();
    const QString endText = EndingSectorSpinBox->cleanText();
    if (!::ValidateSectorRange(range, startText, endText)) {
        ShowMediumMessage(tr("Invalid range selected."),
                          tr("In case of invalid range, complete sectors will be selected by default."));
        // ValidateSectorRange has stored the whole source; show it.
        StartingSectorSpinBox->setValue(static_cast<int>(range.shownStart));
        EndingSectorSpinBox->setValue(static_cast<int>(SectorRangeShownLast(range)));
    }
    return true;
}

// Hiding sends no close event, so this path validates once and does not reach closeEvent. The
// object survives with its widgets and can be shown again.
void SelectRegionWidget::OnSetRange()
{
    ValidateSectorRange();
    hide();
}

// Handles close requests that do not come from CloseButton. The event is accepted even after an
// invalid entry, since the whole source has been stored by then.
void SelectRegionWidget::closeEvent(QCloseEvent* e)
{
    ValidateSectorRange();
    e->accept();
}
