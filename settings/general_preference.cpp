/*
 * Builds a preferences page with a slide switch for preview during a scan and a check box for
 * showing corrupt photos in safe mode. The constructor places the widgets from a 96-DPI table
 * chosen by language, then fits the switch's frame to its text. LoadPreviewSettings moves the
 * stored values into the widgets, and OnSetSliderImage turns the switch's position into its text,
 * its picture and the flags in GlobalApp. SavePreviewSettings takes the switch's state from those
 * flags but the check box's state from the widget. A language change repeats the texts and the
 * placing in that same order.
 */
#include "settings/general_preference.h"

#include "core/global_app.h"
#include "platform/settings_store.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/slide_switch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace {

const QColor kTextColour(70, 70, 70);
const QColor kDisabledTextColour(120, 120, 120);

// Room between the preview switch's frame and the page's right edge.
constexpr int kSwitchFrameRightMargin = 10;

QLabel* formLabel(QWidget* parent, const char* name, bool wrap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wrap);
    return label;
}

} // namespace

namespace Ui {

// The widgets are children of the page or of the switch's frame, so Qt deletes them with the page.
// The size set here is a starting value; the constructor goes on to apply the language's table.
void PreviewSettingsWdgt::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("PreviewSettingsWdgt"));
    page->resize(460, 240);
    page->setMinimumSize(460, 240);
    page->setMaximumSize(460, 240);
    ui::fillBackground(page, Qt::white);

    PreviewDescLabel = formLabel(page, "PreviewDescLabel", true);
    PreviewDescLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    PreviewCheckBox = new QCheckBox(page);
    PreviewCheckBox->setObjectName(QStringLiteral("PreviewCheckBox"));
    PreviewCheckBox->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    PreviewCheckBox->setFocusPolicy(Qt::NoFocus);
    PreviewCheckBox->setChecked(false);
    CheckBoxPreviewLabel = formLabel(page, "CheckBoxPreviewLabel", true);
    CheckBoxPreviewLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    m_pTurnSwitchFrame = new QFrame(page);
    m_pTurnSwitchFrame->setObjectName(QStringLiteral("m_pTurnSwitchFrame"));
    m_pTurnSwitchFrame->setFrameShape(QFrame::StyledPanel);
    m_pTurnSwitchFrame->setFrameShadow(QFrame::Raised);
    // Both labels are children of the frame, not the page, so their table positions, such as x 3
    // and y 0, count from the frame's corner.
    m_pToggleSwitchLabel = formLabel(m_pTurnSwitchFrame, "m_pToggleSwitchLabel", false);
    m_pToggleSwitchTextLabel = formLabel(m_pTurnSwitchFrame, "m_pToggleSwitchTextLabel", false);
    PreviewHeadingLabel = formLabel(page, "PreviewHeadingLabel", true);
    PreviewHeadingLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10, QFont::Bold));
    // Has to come last, since it sets a text on each of the widgets created above.
    retranslateUi(page);
}

void PreviewSettingsWdgt::retranslateUi(QWidget* page)
{
    page->setWindowTitle(QCoreApplication::translate("PreviewSettingsWdgt", "Quorvex Data Recovery"));
    PreviewDescLabel->setText(QCoreApplication::translate(
        "PreviewSettingsWdgt", "Turning preview off during scan can significantly speed up scan time."));
    PreviewCheckBox->setText(QCoreApplication::translate("PreviewSettingsWdgt", "Preview corrupt photos in safe mode"));
    CheckBoxPreviewLabel->setText(QCoreApplication::translate(
        "PreviewSettingsWdgt",
        "This option shows preview of corrupt photos in safe mode. It takes some additional time in processing."));
    // Both switch labels are emptied here, so a caller has to run applySwitchText afterwards to
    // bring the switch's text back.
    m_pToggleSwitchLabel->setText(QString());
    m_pToggleSwitchTextLabel->setText(QString());
    PreviewHeadingLabel->setText(QCoreApplication::translate("PreviewSettingsWdgt", "Preview:"));
}

} // namespace Ui

GeneralPreference::GeneralPreference(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    applyGeometry(true);
    form.PreviewCheckBox->setStyleSheet(ui::checkBoxStyleSheet());
    for (QWidget* w : {static_cast<QWidget*>(form.PreviewDescLabel), static_cast<QWidget*>(form.PreviewCheckBox),
                       static_cast<QWidget*>(form.CheckBoxPreviewLabel),
                       static_cast<QWidget*>(form.m_pToggleSwitchTextLabel),
                       static_cast<QWidget*>(form.PreviewHeadingLabel)})
        ui::setTextColours(w, kTextColour, kDisabledTextColour);
    form.m_pTurnSwitchFrame->setFixedHeight(ui::scaled(50));

    // Once the frame has this layout, the layout places the picture and the text, whatever
    // positions the table gave them. The minimum widths of 15 and 5 are counted again in
    // applySwitchText, so change them in both places.
    TurnSwitchLayout = ui::zeroGrid();
    TurnSwitchLayout->setColumnMinimumWidth(0, 15);
    TurnSwitchLayout->setColumnStretch(0, 1);
    TurnSwitchLayout->addWidget(form.m_pToggleSwitchLabel, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    TurnSwitchLayout->setColumnMinimumWidth(2, 5);
    TurnSwitchLayout->setColumnStretch(2, 0);
    TurnSwitchLayout->addWidget(form.m_pToggleSwitchTextLabel, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    form.m_pTurnSwitchFrame->setLayout(TurnSwitchLayout);

    // Matches the switch, which starts in the off position; LoadPreviewSettings brings in the
    // stored choice later.
    GlobalAppInstance().ui.PreviewDuringScanChoice = 0;
    // Up to a scale of 1.5 the picture grows with the DPI. Above that it stays at 43 by 24 pixels,
    // about what 29 by 16 comes to at 1.5 (43.5 by 24).
    if (ui::comparableScale(ui::dpiScale()) <= 1.5f)
        form.m_pToggleSwitchLabel->setFixedSize(ui::scaled(29), ui::scaled(16));
    else
        form.m_pToggleSwitchLabel->setFixedSize(43, 24);
    form.m_pToggleSwitchLabel->setScaledContents(true);

    // Runs before the switch is created below; applySwitchText takes a missing switch as off.
    applySwitchText();
    form.m_pToggleSwitchTextLabel->setAlignment(Qt::AlignVCenter);

    TurnSwitch = new GeneralSwitch(form.m_pToggleSwitchLabel);
    ui::configureSlideSwitch(TurnSwitch, false);
    ui::setSetPixmap(form.m_pToggleSwitchLabel, QStringLiteral("RecoverPage"), QStringLiteral("img_TurnonPreview.png"));
    // Connected after the switch is configured, so setting it up cannot run the slot.
    connect(TurnSwitch, &SlideSwitch::toggled, this, &GeneralPreference::OnSetSliderImage);
}

// Page width and height come first, then x, y, width and height for seven widgets in the order
// applyGeometry reads them. Longer texts shift what lies below: the German description is 75 high
// instead of the default 54, so its check box starts at y 119 instead of 110. Languages without a
// case of their own get the last table.
GeneralPreference::Geometry GeneralPreference::geometryForLanguage()
{
    switch (ui::tableLanguage()) {
    case ui::Language::German:
        return {460, 240, 20, 22, 101, 21, 20, 41, 231, 75, 260, 61, 171, 20, 3, 0, 81, 20,
                80, 0, 87, 20, 20, 119, 441, 20, 38, 139, 410, 60};
    case ui::Language::French:
        return {460, 240, 20, 14, 101, 21, 20, 36, 221, 80, 215, 61, 171, 16, 3, 0, 81, 16,
                80, 0, 87, 16, 20, 120, 441, 20, 38, 140, 410, 51};
    case ui::Language::Italian:
        return {460, 240, 20, 22, 101, 21, 20, 43, 231, 71, 260, 61, 171, 20, 3, 0, 81, 20,
                80, 0, 87, 20, 20, 116, 441, 20, 38, 135, 410, 51};
    case ui::Language::Spanish:
        return {460, 240, 20, 22, 101, 21, 20, 43, 231, 61, 260, 61, 171, 20, 3, 0, 81, 20,
                80, 0, 87, 20, 20, 110, 441, 20, 38, 130, 410, 51};
    default:
        break;
    }
    return {460, 240, 20, 22, 101, 21, 20, 43, 231, 54, 260, 61, 171, 20, 3, 0, 81, 20,
            80, 0, 87, 20, 20, 110, 441, 20, 38, 130, 410, 51};
}

// With `all` set, every widget is placed. Without it, the switch's frame and its two labels are
// left out, because applySwitchText and the frame's layout size and place them.
void GeneralPreference::applyGeometry(bool all)
{
    PreviewSettingsGeometry = geometryForLanguage();
    const Geometry& g = PreviewSettingsGeometry;
    // Entry i starts at g[2 + 4 * i]: the frame, entry 2, reads g[10] to g[13], which is 260, 61,
    // 171, 20 in the default table.
    auto rect = [&g](int i) { return ui::Rect96{g[2 + 4 * i], g[3 + 4 * i], g[4 + 4 * i], g[5 + 4 * i]}; };
    if (all) {
        ui::applyGeometryTable(this, g[0], g[1],
                               {{form.PreviewHeadingLabel, rect(0)},
                                {form.PreviewDescLabel, rect(1)},
                                {form.m_pTurnSwitchFrame, rect(2)},
                                {form.m_pToggleSwitchLabel, rect(3)},
                                {form.m_pToggleSwitchTextLabel, rect(4)},
                                {form.PreviewCheckBox, rect(5)},
                                {form.CheckBoxPreviewLabel, rect(6)}});
    } else {
        // These are table entries for the widgets in the array below, so the two lists must keep
        // the same order.
        const int texts[] = {0, 1, 5, 6};
        QWidget* widgets[] = {form.PreviewHeadingLabel, form.PreviewDescLabel, form.PreviewCheckBox,
                              form.CheckBoxPreviewLabel};
        for (int k = 0; k < 4; ++k) {
            const ui::Rect96 r = rect(texts[k]);
            widgets[k]->setFixedSize(ui::scaled(r.w), ui::scaled(r.h));
            widgets[k]->move(ui::scaled(r.x), ui::scaled(r.y));
        }
    }
    // The description grows where its lines need more room than the table
    // gives (a larger font at 120 and 144 DPI); the check box and its text
    // below it move down as much.
    const int before = form.PreviewDescLabel->height();
    if (ui::fitLabelsToText({form.PreviewDescLabel})) {
        // If the description grows from 54 to 70, both widgets move down by 16. The shift does not
        // add up over repeated language changes, because their table positions are set again
        // first.
        const int grown = form.PreviewDescLabel->height() - before;
        for (QWidget* w : {static_cast<QWidget*>(form.PreviewCheckBox), static_cast<QWidget*>(form.CheckBoxPreviewLabel)})
            w->move(w->x(), w->y() + grown);
    }
}

// The text names what a click does. The frame holds the switch picture and
// the text side by side and ends inside the page: the text label is as wide
// as the longer of the language's two texts, and the frame keeps its table
// place unless the page has no room for it there, when it moves left.
void GeneralPreference::applySwitchText()
{
    // The switch runs from 0 to 100, and the upper half, from 50, counts as on.
    const bool on = TurnSwitch && TurnSwitch->value() >= 50;
    QLabel* text = form.m_pToggleSwitchTextLabel;
    text->setText(on ? tr("Turn Off Preview") : tr("Turn On Preview"));
    text->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    // Measured after the font is set, since the width depends on it.
    const QFontMetrics fm(text->font());
    // Both texts are measured because OnSetSliderImage later swaps the text without resizing the
    // label. The frame and margin count once for each side, with 2 pixels to spare.
    const int textWidth =
        std::max(fm.horizontalAdvance(tr("Turn On Preview")), fm.horizontalAdvance(tr("Turn Off Preview"))) +
        2 * text->frameWidth() + 2 * text->margin() + 2;
    text->setFixedSize(textWidth, ui::scaled(17));
    QFrame* frame = form.m_pTurnSwitchFrame;
    // The layout's columns: at least 15 before the picture, 5 between.
    const int width = 2 * frame->frameWidth() + 15 + form.m_pToggleSwitchLabel->width() + 5 + textWidth;
    frame->setFixedSize(width, ui::scaled(17));
    // At 96 DPI the limit is 460 - 10 = 450. A frame 180 wide stays at its table x of 260, while
    // one 210 wide moves left to 240.
    const int right = ui::scaled(PreviewSettingsGeometry[0]) - ui::scaled(kSwitchFrameRightMargin);
    frame->move(std::min(ui::scaled(PreviewSettingsGeometry[10]), right - width),
                ui::scaled(PreviewSettingsGeometry[11]));
}

// Runs when the switch is toggled and directly from LoadPreviewSettings. Text and picture both
// name what the next click does, so the on state shows the "turn off" pair.
void GeneralPreference::OnSetSliderImage()
{
    GlobalApp& app = GlobalAppInstance();
    const bool on = TurnSwitch->value() >= 50;
    form.m_pToggleSwitchTextLabel->setText(on ? tr("Turn Off Preview") : tr("Turn On Preview"));
    ui::setSetPixmap(form.m_pToggleSwitchLabel, QStringLiteral("RecoverPage"),
                     on ? QStringLiteral("img_TurnoffPreview.png") : QStringLiteral("img_TurnonPreview.png"));
    TurnSwitch->setStyleSheet(ui::sliderStyleSheet());
    // Snaps a position part of the way to the nearer end, so 70 becomes 100 and 30 becomes 0.
    // Running the slot again on the result changes nothing.
    TurnSwitch->setValue(on ? 100 : 0);
    app.ui.PreviewDuringScanChoice = on ? 1 : 0;
    app.ui.GeneralSwitchOn = on ? 1 : 0;
    form.m_pTurnSwitchFrame->setFixedHeight(ui::scaled(50));
}

// A setting the user has no value for is stored at once with its default: preview during the scan
// off, safe mode for corrupt photos on.
void GeneralPreference::LoadPreviewSettings()
{
    platform::SettingsStore& store = platform::settings();
    const QString previewKey = QLatin1String(kPreviewDuringScanKey);
    if (store.hasUserValue(previewKey)) {
        TurnSwitch->setValue(platform::settingAsBool(store.userValue(previewKey)) ? 100 : 0);
    } else {
        store.setUserValue(previewKey, QStringLiteral("false"));
        TurnSwitch->setValue(0);
    }
    // Called directly so that the text, picture and flags follow the loaded value whether or not
    // setValue caused a toggled signal.
    OnSetSliderImage();
    const QString convertKey = QLatin1String(kConvertPreviewKey);
    if (store.hasUserValue(convertKey)) {
        form.PreviewCheckBox->setChecked(platform::settingAsBool(store.userValue(convertKey)));
    } else {
        store.setUserValue(convertKey, QStringLiteral("true"));
        form.PreviewCheckBox->setChecked(true);
    }
}

// Call LoadPreviewSettings first: the constructor sets the flag to 0 and leaves the check box
// clear, so saving a fresh page would store both settings as off.
void GeneralPreference::SavePreviewSettings()
{
    platform::SettingsStore& store = platform::settings();
    store.setUserValue(QLatin1String(kPreviewDuringScanKey), GlobalAppInstance().ui.PreviewDuringScanChoice != 0);
    store.setUserValue(QLatin1String(kConvertPreviewKey), form.PreviewCheckBox->isChecked());
}

void GeneralPreference::changeEvent(QEvent* e)
{
    // The order matters: retranslateUi empties the switch's text, applyGeometry measures the new
    // description and loads the new language's table, and applySwitchText needs that table to
    // place the frame.
    if (e->type() == QEvent::LanguageChange) {
        form.retranslateUi(this);
        applyGeometry(false);
        applySwitchText();
    }
    QWidget::changeEvent(e);
}
