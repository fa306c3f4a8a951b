// The look of the results window (window_styles.h).
#include "results/window_styles.h"

#include "results/preview_pane.h"
#include "results/result_panes.h"
#include "results/scan_bottom_bar.h"
#include "results/scan_progress_panel.h"
#include "results/window_frame.h"

#include "core/global_app.h"
#include "widgets/frameless.h"
#include "widgets/language.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/slide_switch.h"
#include "widgets/tool_strip.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

// Form B: a view button; grey text, black text and the "Selected" picture
// when checked or pressed.
QString viewButtonStyleSheet(const QString& base)
{
    // The checked picture's name comes from the base name: "img_TreeView" gives img_TreeView.png
    // and img_TreeViewSelected.png, so a new view button needs both files under RecoverPage.
    const QString area = QStringLiteral("RecoverPage");
    const QString n = ui::imagePath(area, base + QStringLiteral(".png"));
    // An empty path ends it here: a sheet with an empty url would draw no picture but still force
    // the text colours onto a plain button.
    if (n.isEmpty())
        return {};
    const QString sel = ui::imagePath(area, base + QStringLiteral("Selected.png"));
    // Among rules of equal weight the later one wins, so :checked and :pressed must follow :hover;
    // a checked button under the pointer then keeps the Selected picture. The two-argument arg
    // fills both markers in one pass and leaves text inside the paths alone.
    return QStringLiteral("QPushButton{border-image: url(%1);color:#5b5b5b}QPushButton:hover { border-image: url(%1);"
                          "color:#5b5b5b}QPushButton:checked { border-image: url(%2);color:#000000}"
                          "QPushButton:pressed { border-image: url(%2);color:#000000}")
        .arg(n, sel);
}

// Form C: an action button with white text.
QString actionButtonStyleSheet(const QString& normal, const QString& disabled, bool enabledRule, bool checkedRule)
{
    const QString area = QStringLiteral("RecoverPage");
    const QString n = ui::imagePath(area, normal);
    if (n.isEmpty())
        return {};
    // The first marker is the state suffix: with enabledRule the sheet opens with
    // "QPushButton:enabled {", so this rule does not reach a disabled button.
    QString s = QStringLiteral("QPushButton%1 {border-image: url(%2);color:#ffffff}")
                    .arg(enabledRule ? QStringLiteral(":enabled") : QString(), n);
    if (!enabledRule)
        s = QStringLiteral("QPushButton{border-image: url(%1);color:#ffffff}").arg(n);
    // Hover and pressed repeat the normal picture, so the button does not change under the
    // pointer. One arg call fills every %1 in the text.
    s += QStringLiteral("QPushButton:hover { border-image: url(%1);color:#ffffff}"
                        "QPushButton:pressed { border-image: url(%1);color:#ffffff}")
             .arg(n);
    if (checkedRule)
        s += QStringLiteral("QPushButton:checked { border-image: url(%1);color:#ffffff}").arg(n);
    // Last in the sheet, so it wins over the rules of equal weight before it. The recover button
    // passes its normal picture here as well and looks the same when disabled; the stop button
    // passes img_StopDisable.png.
    s += QStringLiteral("QPushButton:disabled { border-image: url(%1);color:#ffffff}")
             .arg(ui::imagePath(area, disabled));
    return s;
}

// The check-box indicator rules of both trees.
QString indicatorRules()
{
    // The result has a second use: applyWindowStyles turns "QTreeView::" into "QCheckBox::" to
    // dress the box on the header. Keep that prefix on each rule, or the rename misses it.
    const QString res = QStringLiteral("Resources");
    const QString checked = ui::imagePath(res, QStringLiteral("img_SelectCheckBox.png"));
    // The checked picture is tested for all three. The empty result also tells applyWindowStyles
    // to leave out the header rules.
    if (checked.isEmpty())
        return {};
    return QStringLiteral("QTreeView::indicator:checked {image: url(%1);}QTreeView::indicator:unchecked {image: "
                          "url(%2);}QTreeView::indicator:indeterminate {image: url(%3);}")
        .arg(checked, ui::imagePath(res, QStringLiteral("img_UnSelectCheckBox.png")),
             ui::imagePath(res, QStringLiteral("img_PartiallyCheckBox.png")));
}

// The header rules of the file list, with the section height of the set.
QString headerRules()
{
    const QString res = QStringLiteral("Resources");
    const QString down = ui::imagePath(res, QStringLiteral("img_down_arrow.png"));
    if (down.isEmpty())
        return {};
    const QString set = ui::imageSetFolder();
    // The height follows the scale of the set: 20 at 96 DPI, 20 * 120 / 96 = 25 at 120 DPI, and 30
    // in the remaining case.
    const int height = set == QLatin1String("96-DPI") ? 20 : set == QLatin1String("120-DPI") ? 25 : 30;
    // The first arg call takes the two paths for %1 and %2 and leaves %3; the second fills that
    // with the height, as in "height: 25px".
    return QStringLiteral("QHeaderView::down-arrow { image: url(%1); }QHeaderView::up-arrow { image: url(%2);}"
                          "QHeaderView::section{background-color: rgb(185,185,185);border: 0px;height: %3px; "
                          "margin: 1px;background:rgb(185,185,185);bold}")
        .arg(down, ui::imagePath(res, QStringLiteral("img_up_arrow.png")))
        .arg(height);
}

// The 16-pixel scroll bars of the trees and the PDF page, ending with `tail`.
QString scrollBarRules(const QString& tail)
{
    // These pictures have fixed resource paths outside the image sets, so the rules are there at
    // every screen scale. The 16-pixel margins at both ends make room for the 16-pixel arrow
    // buttons, so change one with the other. The numbers after each border-image url keep 4 pixels
    // at the ends of the vertical bar, and 6 on the horizontal one, from being stretched.
    return QStringLiteral(
               "QScrollBar:vertical{border-image: url(:/images/Resources/ScrollBar/scrollbar_bg.png) 4 0 4 0 "
               "stretch stretch;width: 16px;margin: 16px 0px 16px 0px;padding: -5px 0px -5px 0px;"
               "border-width: 4px 0px 4px 0px;}"
               "QScrollBar::handle:vertical{border-image: url(:/images/Resources/ScrollBar/scrollbar_body.png) 4 0 "
               "4 0 stretch stretch;border-width: 4px 0px 4px 0px;min-height: 16px;}"
               "QScrollBar::handle:vertical:hover{border-image: "
               "url(:/images/Resources/ScrollBar/scrollbar_body_hover.png) 4 0 4 0 stretch stretch;}"
               "QScrollBar::handle:vertical:pressed{border-image: "
               "url(:/images/Resources/ScrollBar/scrollbar_body_pressed.png) 4 0 4 0 stretch stretch;}"
               "QScrollBar::sub-line:vertical{height: 16px;subcontrol-position: top;subcontrol-origin: margin;"
               "border: none;background: none;}"
               "QScrollBar::add-line:vertical{height: 16px;subcontrol-position: bottom;subcontrol-origin: margin;"
               "border: none;background: none;}"
               "QScrollBar::up-arrow:vertical{image: url(:/images/Resources/ScrollBar/scrollbar_upArrow.png);"
               "width: 16px;height: 16px;}"
               "QScrollBar::up-arrow:vertical:hover{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_upArrow_hover.png);}"
               "QScrollBar::up-arrow:vertical:pressed{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_upArrow_pressed.png);}"
               "QScrollBar::down-arrow:vertical{image: url(:/images/Resources/ScrollBar/scrollbar_downArrow.png);"
               "width: 16px;height: 16px;}"
               "QScrollBar::down-arrow:vertical:hover{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_downArrow_hover.png);}"
               "QScrollBar::down-arrow:vertical:pressed{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_downArrow_pressed.png);}"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: none;}"
               "QScrollBar:horizontal{border-image: url(:/images/Resources/ScrollBar/scrollbar_h_bg.png) 0 6 0 6 "
               "stretch stretch;height: 16px;margin: 0px 16px 0px 16px;padding: 0px -6px 0px -6px;"
               "border-width: 0px 6px 0px 6px;}"
               "QScrollBar::handle:horizontal{border-image: url(:/images/Resources/ScrollBar/scrollbar_h_body.png) "
               "0 6 0 6 stretch stretch;border-width: 0px 6px 0px 6px;min-width: 16px;}"
               "QScrollBar::handle:horizontal:hover{border-image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_body_hover.png) 0 6 0 6 stretch stretch;}"
               "QScrollBar::handle:horizontal:pressed{border-image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_body_pressed.png) 0 6 0 6 stretch stretch;}"
               "QScrollBar::sub-line:horizontal{width: 16px;subcontrol-position: left;subcontrol-origin: margin;"
               "border: none;background: none;}"
               "QScrollBar::add-line:horizontal{width: 16px;subcontrol-position: right;subcontrol-origin: margin;"
               "border: none;background: none;}"
               "QScrollBar::left-arrow:horizontal{image: url(:/images/Resources/ScrollBar/scrollbar_h_leftArrow.png);"
               "width: 16px;height: 16px;}"
               "QScrollBar::left-arrow:horizontal:hover{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_leftArrow_hover.png);}"
               "QScrollBar::left-arrow:horizontal:pressed{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_leftArrow_pressed.png);}"
               "QScrollBar::right-arrow:horizontal{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_rightArrow.png);width: 16px;height: 16px;}"
               "QScrollBar::right-arrow:horizontal:hover{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_rightArrow_hover.png);}"
               "QScrollBar::right-arrow:horizontal:pressed{image: "
               "url(:/images/Resources/ScrollBar/scrollbar_h_rightArrow_pressed.png);}"
               "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal{background: none;}") +
           tail;
}

// Sets one palette role and leaves the others as they are. Active and Inactive get the same
// colour, so the widget does not change when the window loses focus. Despite the name it can also
// set a background: the left tree passes QPalette::Base.
void setTextColour(QWidget* w, const QColor& normal, const QColor& disabled, QPalette::ColorRole role = QPalette::WindowText)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, role, normal);
    pal.setColor(QPalette::Disabled, role, disabled);
    w->setPalette(pal);
}

// ui::uiFont may deliver a substitute for Segoe UI, so text widths have to be measured, as
// applyWindowStyles does for the switch label.
QFont segoe(int points, bool bold = false, bool underline = false)
{
    QFont f = ui::uiFont(QStringLiteral("Segoe UI"), points, bold ? QFont::Bold : QFont::Normal);
    f.setUnderline(underline);
    return f;
}

} // namespace

namespace results {

// Works in passes over the finished widgets: style sheets, label pictures, fonts, then palettes.
// The fonts must be set before the switch label is measured, or the metrics would be those of
// another font.
void applyWindowStyles(const StyledParts& parts)
{
    const GlobalApp& app = GlobalAppInstance();
    const ui::Language lang = ui::tableLanguage();
    const QString res = QStringLiteral("Resources");
    const QString recover = QStringLiteral("RecoverPage");
    PreviewPane& pane = parts.previewPane;
    const ResultPanes& panes = parts.panes;
    const ScanBottomBar& bottomBar = parts.bottomBar;

    // Picture buttons.
    panes.recoverButton()->setStyleSheet(actionButtonStyleSheet(QStringLiteral("img_Recover.png"),
                                                                QStringLiteral("img_Recover.png"), true, true));
    bottomBar.stopButton()->setStyleSheet(actionButtonStyleSheet(QStringLiteral("img_Stop.png"),
                                                     QStringLiteral("img_StopDisable.png"), false, false));
    panes.treeViewButton()->setStyleSheet(viewButtonStyleSheet(QStringLiteral("img_TreeView")));
    panes.fileTypeButton()->setStyleSheet(viewButtonStyleSheet(QStringLiteral("img_FileType")));
    panes.deletedListButton()->setStyleSheet(viewButtonStyleSheet(QStringLiteral("img_DeletedList")));
    pane.pdfPreviousButton()->setStyleSheet(ui::toolStyleSheet(recover, QStringLiteral("img_Backward.png"),
                                                        QStringLiteral("img_Backward.png"),
                                                        QStringLiteral("img_BackwardDisabled.png")));
    pane.pdfNextButton()->setStyleSheet(ui::toolStyleSheet(recover, QStringLiteral("img_Forward.png"),
                                                           QStringLiteral("img_Forward.png"),
                                                           QStringLiteral("img_ForwardDisabled.png")));
    parts.frame.applyStyles();
    // The missing border, the underlined font and the blue ButtonText further down together make
    // this button look like a link.
    panes.deepScanButton()->setStyleSheet(QStringLiteral("QPushButton{border:none;}"));

    // The search box's frame picture and the preview switch.
    const QString boundary = ui::imagePath(recover, QStringLiteral("img_SearchBoundry.png"));
    if (!boundary.isEmpty())
        panes.searchBox()->setStyleSheet(
            QStringLiteral("QLabel{border-image: url(%1);}QLabel:hover { border-image: url(%1)}"
                           "QLabel:pressed { border-image: url(%1);}QLabel:checked { "
                           "border-image: url(%1);}")
                .arg(boundary));
    const QString set = ui::imageSetFolder();
    const QString slider = ui::imagePath(recover, QStringLiteral("img_Slider.png"));
    if (!slider.isEmpty()) {
        // The handle is one pixel wider than the groove is high: 16 gives a handle of 17 x 16, 20
        // gives 21 x 20 and 24 gives 25 x 24. Its negative margin lets it reach beyond the groove.
        const int h = set == QLatin1String("96-DPI") ? 16 : set == QLatin1String("120-DPI") ? 20 : 24;
        pane.previewSwitch()->setStyleSheet(
            QStringLiteral("QSlider::groove:horizontal {border: 1px;height: %1px;}"
                           "QSlider::handle:horizontal {image: url(%2);width: %3px;"
                           "height:%1px;margin: -5px 0;border-radius: 0px;}")
                .arg(h)
                .arg(slider)
                .arg(h + 1));
    }

    // Trees, the PDF page and the document view.
    const QString indicators = indicatorRules();
    const QString treeScroll = scrollBarRules(
        QStringLiteral("QTreeWidget::item:pressed,QTreeWidget::item:selected{background-color:#3399FF;}"));
    panes.leftTree()->setStyleSheet(indicators + treeScroll);
    // The header's select-all box (a check box on the header) shows the
    // same pictures as the rows' boxes.
    const QString headerBox = QString(indicators).replace(QStringLiteral("QTreeView::"), QStringLiteral("QCheckBox::"));
    // Without check-box pictures the header rules are dropped too, so the list keeps a plain
    // header and gets just the scroll bars and the row colour.
    panes.fileList()->setStyleSheet(indicators.isEmpty() ? treeScroll
                                                 : headerRules() + indicators + treeScroll + headerBox);
    // The bare QWidget selector reaches the area's child widgets too, so they turn white along
    // with the area itself.
    pane.pdfScrollArea()->setStyleSheet(scrollBarRules(QStringLiteral("QWidget{background-color:white}")));
    // The document view takes the program's shared sheet, so a change to scrollBarRules does not
    // show in it.
    pane.documentBrowser()->setStyleSheet(app.ui.ScrollBarStyleSheet);

    // Pictures of labels.
    for (QLabel* line : {bottomBar.statusLineLabel(), parts.progressPanel.panelLineLabel()})
        ui::setSetPixmap(line, res, QStringLiteral("img_Line.png"));
    ui::setSetPixmap(bottomBar.deepScanHintImage(), recover, QStringLiteral("img_DeepScanFind.png"));
    ui::setSetPixmap(pane.switchImage(), recover, QStringLiteral("img_TurnonPreview.png"));
    const ScanProgressPanel& panel = parts.progressPanel;
    ui::setSetPixmap(panel.scanAnimationLabel(), res, QStringLiteral("img_Green.png"));
    pane.showClickToPreviewPicture();

    // Fonts.
    panes.recoverAction()->setFont(segoe(9));
    panes.recoverButton()->setFont(segoe(lang == ui::Language::German ? 11 : 12));
    panes.deepScanButton()->setFont(segoe(11, false, true));
    // Italian and German get smaller letters on the view buttons, 9 and 8 points in place of 10;
    // the recover button likewise drops from 12 to 11 in German.
    const int viewPoints = lang == ui::Language::Italian ? 9 : lang == ui::Language::German ? 8 : 10;
    for (QPushButton* b : {panes.treeViewButton(), panes.fileTypeButton(), panes.deletedListButton()})
        b->setFont(segoe(viewPoints));
    // The casts are needed because the braced list of a range-for must have one element type, and
    // a button pointer and label pointers differ.
    for (QWidget* w : {static_cast<QWidget*>(bottomBar.stopButton()),
                       static_cast<QWidget*>(bottomBar.deepScanHintLabel()),
                       static_cast<QWidget*>(pane.switchLabel()), static_cast<QWidget*>(panel.phaseLabel())})
        w->setFont(segoe(12));
    for (QWidget* w : {panes.statusLabel(), panes.noDeletedDataLabel(), parts.progressPanel.scanInfoLabel()})
        w->setFont(segoe(10));
    panes.leftTree()->setFont(segoe(9));
    pane.pdfPageLabel()->setFont(segoe(9));
    panel.scanStageLabel()->setFont(segoe(13));
    const std::array<QLabel*, 5>& captions = panel.captions();
    const std::array<QLabel*, 5>& values = panel.values();
    for (QLabel* l : captions)
        l->setFont(segoe(11, true));
    for (QLabel* l : values)
        l->setFont(segoe(11));

    // The substitute font can be wider than the one the size tables were
    // made for: the switch label grows to its wider text.
    QLabel* switchLabel = pane.switchLabel();
    const QFontMetrics switchMetrics(switchLabel->font());
    // Both texts are measured, as the label must have room for either. If the wider one takes 118
    // pixels, the result is 120 with the 2 spare ones.
    const int switchText = std::max(switchMetrics.horizontalAdvance(QCoreApplication::translate("ScanResults", "Turn On Preview")),
                                    switchMetrics.horizontalAdvance(QCoreApplication::translate("ScanResults", "Turn Off Preview"))) + 2;
    // A minimum width of 0 means the label was given no fixed width, and it is left to its layout.
    // Otherwise it grows when too narrow, from 100 to 120 for instance, and is not made smaller.
    if (switchLabel->minimumWidth() > 0 && switchLabel->width() < switchText)
        switchLabel->setFixedWidth(switchText);

    // Palettes.
    setTextColour(panes.deepScanButton(), QColor(0, 0, 255), QColor(120, 120, 120), QPalette::ButtonText);
    ui::fillBackground(panes.viewButtonFrame(), QColor(225, 225, 225));
    // Base is the background of an item view; the tree stays white when disabled too.
    setTextColour(panes.leftTree(), Qt::white, Qt::white, QPalette::Base);
    setTextColour(panes.fileList(), QColor(213, 213, 213), QColor(118, 116, 108));
    for (QWidget* w : {static_cast<QWidget*>(panes.statusLabel()), static_cast<QWidget*>(bottomBar.deepScanHintLabel()),
                       static_cast<QWidget*>(panel.scanStageLabel()), static_cast<QWidget*>(switchLabel),
                       static_cast<QWidget*>(panel.phaseLabel()), static_cast<QWidget*>(pane.pdfPageLabel())})
        setTextColour(w, QColor(1, 1, 1), QColor(118, 116, 108));
    for (QLabel* l : captions)
        setTextColour(l, QColor(70, 70, 70), QColor(120, 120, 120));
    for (QLabel* l : values)
        setTextColour(l, QColor(70, 70, 70), QColor(120, 120, 120));
    // The two roles are set in all three groups, so they stay the same when a graph is disabled or
    // inactive. The rest of the palette is kept.
    for (QWidget* g :
         {static_cast<QWidget*>(panel.scanningGraph()), static_cast<QWidget*>(panel.scanningSmallGraph())}) {
        QPalette pal = g->palette();
        for (QPalette::ColorGroup grp : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(grp, QPalette::AlternateBase, Qt::black);
            pal.setColor(grp, QPalette::Text, Qt::yellow);
        }
        g->setPalette(pal);
    }
}

// The first flag set wins: with the flags for FR and ES both on, index 1 is met first and gives
// "FR". With none set the loop runs through and English is the answer.
QString pictureLanguageFolder()
{
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    // Flags in the order DE FR IT ES JA CN; Chinese pictures lie under "CH".
    static const char* const kFolders[6] = {"DE", "FR", "IT", "ES", "JA", "CH"};
    // The flag's index picks the folder, so the flags may not outnumber the six entries of
    // kFolders; a new language needs its entry at the index of its flag.
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            return QLatin1String(kFolders[i]);
    return QStringLiteral("EN");
}

} // namespace results
