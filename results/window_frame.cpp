/*
 * Builds the two upper rows of the results window and animates the tool strip. Both build methods
 * create widgets as children of the window, connect them to its slots and leave a finished grid
 * layout for the window to place. buildToolBar also computes a schedule that gives each strip item
 * one step number for opening and one for closing. startSlide resets the position and starts a
 * timer, and slideStep then advances the position and shows or hides the items whose number has
 * come up. Styling, texts and icons are set by separate methods that work on the widgets already
 * built, so they have to run after the build.
 */
#include "results/window_frame.h"

#include "core/global_app.h"
#include "results/scan_results.h"
#include "results/window_styles.h"
#include "widgets/dialog_parts.h"
#include "widgets/frameless.h"
#include "widgets/product_texts.h"
#include "widgets/release_later.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tool_strip.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace results {

namespace {

// A label showing a picture of the current image set scaled to its size; a
// width of 0 leaves the width to the layout.
QLabel* pictureLabel(QWidget* parent, const QString& area, const QString& file, int w96, int h96)
{
    // Sizes are given for 96 dpi and go through ui::scaled. Only the height is fixed when w96 is
    // 0, so a stretching grid column can widen the label and the scaled contents stretch the
    // picture with it.
    auto* label = new QLabel(parent);
    if (w96 > 0)
        label->setFixedWidth(ui::scaled(w96));
    label->setFixedHeight(ui::scaled(h96));
    label->setScaledContents(true);
    ui::setSetPixmap(label, area, file);
    return label;
}

// The side is a 96 dpi size; the button gets no picture, text or connection here, those follow in
// applyStyles, retranslate and the build methods.
QPushButton* squareButton(QWidget* parent, int side96)
{
    auto* b = new QPushButton(parent);
    b->setFixedSize(ui::scaled(side96), ui::scaled(side96));
    return b;
}

} // namespace

// Lays the bar out as seven columns: filler, stretch, logo, caption, filler, stretch, buttons. The
// fixed parts on both sides of the caption add up to the same width, 135 + 26 = 161, and the two
// stretch columns share the rest equally, which keeps the caption in the middle. Changing a width
// on one side needs the same change on the other.
void WindowFrame::buildTitleBar(ScanResults& window)
{
    const QString res = QStringLiteral("Resources");
    const QString blank = QStringLiteral("img_BlankTitle.png");

    m_titleBarFillers[0] = pictureLabel(&window, res, blank, 135, 30);
    m_titleBarFillers[1] = pictureLabel(&window, res, blank, 0, 30);
    m_titleBarFillers[2] = pictureLabel(&window, res, blank, 26, 30);
    // The logo sits inside the third filler, whose 26 units are the 16 of the picture plus the gap
    // of 10 reserved by the empty column below.
    m_smallLogoLabel = pictureLabel(m_titleBarFillers[2], res, QStringLiteral("img_SmallLogo.png"), 16, 16);
    auto* logoGrid = new QGridLayout(m_titleBarFillers[2]);
    logoGrid->setContentsMargins(0, 0, 0, 0);
    logoGrid->addWidget(m_smallLogoLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    logoGrid->setColumnMinimumWidth(1, ui::scaled(10));
    logoGrid->setColumnStretch(1, 0);

    m_titleLabel = new QLabel(&window);
    m_titleLabel->setFixedHeight(ui::scaled(30));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    QPalette pal = m_titleLabel->palette();
    // Active and Inactive get the same black, so the caption does not change when the window loses
    // focus; it turns grey only when disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    m_titleLabel->setPalette(pal);
    showTitle();

    m_titleBarFillers[3] = pictureLabel(&window, res, blank, 26, 30);
    m_titleBarFillers[4] = pictureLabel(&window, res, blank, 0, 30);
    m_titleBarFillers[5] = pictureLabel(&window, res, blank, 135, 30);
    // Three buttons of 45 fill the 135 of the last filler exactly, so a further button or another
    // width needs a wider filler, and a wider first filler to balance it.
    auto titleButton = [&](const QString& base) {
        auto* b = new QPushButton(m_titleBarFillers[5]);
        b->setFixedSize(ui::scaled(45), ui::scaled(29));
        b->setStyleSheet(ui::titleButtonStyleSheet(base));
        return b;
    };
    m_minimizeButton = titleButton(QStringLiteral("img_TitleMinimize"));
    m_maximizeButton = titleButton(QStringLiteral("img_TitleMaximize"));
    m_closeButton = titleButton(QStringLiteral("img_TitleClose"));
    auto* buttonGrid = ui::zeroGrid(m_titleBarFillers[5]);
    buttonGrid->addWidget(m_minimizeButton, 0, 0);
    buttonGrid->addWidget(m_maximizeButton, 0, 1);
    buttonGrid->addWidget(m_closeButton, 0, 2);
    QObject::connect(m_minimizeButton, &QPushButton::clicked, &window, &ScanResults::OnMinimized);
    QObject::connect(m_maximizeButton, &QPushButton::clicked, &window, &ScanResults::OnMaximized);
    QObject::connect(m_closeButton, &QPushButton::clicked, &window, &ScanResults::OnClose);

    // The grid has no parent widget yet; the window takes it through titleBarLayout() and places
    // it.
    m_titleBarLayout = ui::zeroGrid();
    m_titleBarLayout->addWidget(m_titleBarFillers[0], 0, 0);
    m_titleBarLayout->addWidget(m_titleBarFillers[1], 0, 1);
    m_titleBarLayout->addWidget(m_titleBarFillers[2], 0, 2);
    m_titleBarLayout->addWidget(m_titleLabel, 0, 3);
    m_titleBarLayout->addWidget(m_titleBarFillers[3], 0, 4);
    m_titleBarLayout->addWidget(m_titleBarFillers[4], 0, 5);
    m_titleBarLayout->addWidget(m_titleBarFillers[5], 0, 6);
    m_titleBarLayout->setColumnStretch(1, 1);
    m_titleBarLayout->setColumnStretch(5, 1);
}

// Needs the label made by buildTitleBar. retranslate covers the tool bar alone, so a new caption
// text has to be set through this method.
void WindowFrame::showTitle()
{
    m_titleLabel->setText(ScanResults::tr("Quorvex Data Recovery"));
}

// The order matters: the buttons and separators exist before the item list is put together, the
// list fixes the schedule and the grid columns, and retranslate comes last because it uses the
// buttons and both menu actions.
void WindowFrame::buildToolBar(ScanResults& window)
{
    const GlobalApp& app = GlobalAppInstance();
    const QString res = QStringLiteral("Resources");
    const QString strip = QStringLiteral("img_DarkToolBarStrip.png");
    // Read once so that the button, its place in the item list and the width of the strip agree
    // with each other. When it is false, m_labServicesButton stays null.
    const bool lab = app.ui.LabServiceEnabled != 0;

    m_toggleButton = squareButton(&window, 20);
    m_toggleButton->setCheckable(true);
    m_toggleButton->setChecked(false);
    m_backButton = squareButton(&window, 24);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_homeButton = squareButton(&window, 20);
    m_homeButton->setObjectName(QStringLiteral("homeButton"));
    m_preferencesButton = squareButton(&window, 20);
    m_resumeRecoveryButton = squareButton(&window, 20);
    m_aboutButton = squareButton(&window, 20);
    m_helpButton = squareButton(&window, 20);
    if (lab)
        m_labServicesButton = squareButton(&window, 20);
    // The first separator takes its picture from another folder than the other three; applyStyles
    // makes the same distinction.
    for (std::size_t i = 0; i < m_separators.size(); ++i)
        m_separators[i] = pictureLabel(&window, i == 0 ? res : QStringLiteral("Others"),
                                       QStringLiteral("img_MenuSeperator.png"), 2, 27);

    // The Resume Recovery menu: Save Scan, a separator, Resume Scan.
    auto* menu = new QMenu(&window);
    // Both actions start without text; retranslate fills it in at the end of this method.
    m_saveScanAction = menu->addAction(QString());
    menu->addSeparator();
    m_resumeScanAction = menu->addAction(QString());
    m_resumeRecoveryButton->setMenu(menu);
    m_saveScanAction->setEnabled(true);
    m_resumeScanAction->setEnabled(true);
    // Runs after setEnabled because the pictures are chosen from the enabled state.
    updateSaveScanIcons();
    QObject::connect(m_saveScanAction, &QAction::triggered, &window, &ScanResults::OnSaveScanWindow);
    QObject::connect(m_resumeScanAction, &QAction::triggered, &window, &ScanResults::OnResumeScanWindow);

    // The button strip, in strip order.
    std::vector<QWidget*> items{m_separators[0], m_backButton, m_homeButton, m_separators[1],
                                m_preferencesButton, m_resumeRecoveryButton, m_separators[2]};
    // Goes between the third separator and About, which makes eleven items instead of ten.
    if (lab)
        items.push_back(m_labServicesButton);
    items.insert(items.end(), {m_aboutButton, m_helpButton, m_separators[3]});
    // Opening shows one item per pair of steps from the left; closing hides
    // them from the right from the third pair on, and the last two together.
    const int n = static_cast<int>(items.size());
    // Cleared first because the schedule holds plain pointers, and those of an earlier build must
    // not stay in it.
    m_schedule.clear();
    for (int k = 0; k < n; ++k)
        m_schedule.push_back({items[static_cast<std::size_t>(k)], 2 * (k + 1), 2 * std::min(3 + n - 1 - k, 12)});

    // The strip is as wide as its items with their spacing.
    m_buttonStrip = pictureLabel(&window, res, strip, lab ? 262 : 232, 40);
    auto* stripGrid = ui::zeroGrid(m_buttonStrip);
    stripGrid->setSpacing(ui::scaled(10));
    for (int column = 0; column < n; ++column) {
        QWidget* item = items[static_cast<std::size_t>(column)];
        stripGrid->addWidget(item, 0, column);
        // Separators are labels and the rest are buttons, so the cast tells a 2 wide column from a
        // 20 wide one. The minimum also reserves the column while its item is hidden; the larger
        // Back button widens its own column to 24.
        stripGrid->setColumnMinimumWidth(column, ui::scaled(qobject_cast<QLabel*>(item) ? 2 : 20));
        stripGrid->setColumnStretch(column, column == 0 ? 0 : 1);
        // Hidden to match the unchecked toggle; slideStep shows the items later.
        item->hide();
    }

    auto* leftEnd = pictureLabel(&window, res, strip, 7, 40);
    auto* toggleHolder = pictureLabel(&window, res, strip, 40, 40);
    auto* toggleBox = new QHBoxLayout(toggleHolder);
    toggleBox->setContentsMargins(0, 0, 0, 0);
    toggleBox->setSpacing(0);
    toggleBox->addWidget(m_toggleButton);
    auto* joint = pictureLabel(&window, res, strip, 5, 40);
    // No width of its own: it lies in the one stretching column of the row and carries the strip
    // picture across the free space.
    auto* filler = pictureLabel(&window, res, strip, 0, 40);

    // The list-fill indicator: a bar and its stop button.
    auto* fillStrip = pictureLabel(&window, res, strip, 80, 40);
    m_listFillProgress = new QProgressBar(fillStrip);
    m_listFillProgress->setFixedSize(ui::scaled(60), ui::scaled(15));
    m_listFillProgress->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;"
        "text-align:right;}QProgressBar::chunk:horizontal{background-color: rgb(1,189,27);margin-right: 0px;"
        "width: 1px}"));
    m_stopListingButton = squareButton(fillStrip, 12);
    const QString itemStop = ui::imagePath(QStringLiteral("RecoverPage"), QStringLiteral("img_ItemStop.png"));
    // Without a picture the button keeps its default look. The single arg call fills all four
    // places, since QString::arg replaces every occurrence of the same marker.
    if (!itemStop.isEmpty())
        m_stopListingButton->setStyleSheet(
            QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%1)}"
                           "QPushButton:pressed { border-image: url(%1);}QPushButton:disabled { border-image: url(%1);}")
                .arg(itemStop));
    auto* fillGrid = ui::zeroGrid(fillStrip);
    fillGrid->addWidget(m_listFillProgress, 0, 0, Qt::AlignVCenter);
    fillGrid->setColumnMinimumWidth(1, ui::scaled(3));
    fillGrid->setColumnStretch(1, 0);
    fillGrid->addWidget(m_stopListingButton, 0, 2);

    m_toolBarRowLayout = ui::zeroGrid();
    m_toolBarRowLayout->addWidget(leftEnd, 0, 0);
    m_toolBarRowLayout->addWidget(toggleHolder, 0, 1);
    m_toolBarRowLayout->addWidget(joint, 0, 2);
    m_toolBarRowLayout->addWidget(m_buttonStrip, 0, 3);
    m_toolBarRowLayout->addWidget(filler, 0, 4);
    m_toolBarRowLayout->setColumnStretch(4, 1);
    m_toolBarRowLayout->addWidget(fillStrip, 0, 5);
    // Column 6 is filled either way, by the logo strip or by a plain end piece of 14, so the
    // picture runs to the edge of the row. Without the logo both of its members stay null, which
    // applyStyles checks.
    if (app.ui.CompanyLogoEnabled) {
        m_companyLogoStrip = pictureLabel(&window, res, strip, 104, 40);
        m_companyLogoButton = new QPushButton(m_companyLogoStrip);
        m_companyLogoButton->setFixedSize(ui::scaled(72), ui::scaled(26));
        ui::zeroGrid(m_companyLogoStrip)->addWidget(m_companyLogoButton, 0, 0);
        m_toolBarRowLayout->addWidget(m_companyLogoStrip, 0, 6);
    } else {
        m_toolBarRowLayout->addWidget(pictureLabel(&window, res, strip, 14, 40), 0, 6);
    }

    // The lists' busy animation.
    m_busyMovie = new QMovie(&window);
    const QString set = ui::imageSetFolder();
    // Without an image set the movie is left with no file name.
    if (!set.isEmpty())
        m_busyMovie->setFileName(QStringLiteral(":/images/WithText/%1/%2/img_Loading.gif")
                                     .arg(set, results::pictureLanguageFolder()));

    // Only the bar and its button are hidden; the strip piece behind them stays, so the row keeps
    // its background and width.
    m_listFillProgress->hide();
    m_stopListingButton->hide();
    m_busyMovie->stop();
    QObject::connect(m_stopListingButton, &QPushButton::clicked, &window, &ScanResults::OnItemStop,
                     Qt::UniqueConnection);
    QObject::connect(m_toggleButton, &QPushButton::clicked, &window, &ScanResults::OnFlatMenuClicked);
    // The window is the context object, so the connection ends with it and the captured reference
    // cannot outlive it. leaving() is called at the click, not now.
    QObject::connect(m_backButton, &QPushButton::clicked, &window, [&window] { window.leaving().back(); });
    QObject::connect(m_homeButton, &QPushButton::clicked, &window, [&window] { window.leaving().home(); });
    QObject::connect(m_preferencesButton, &QPushButton::clicked, &window, &ScanResults::OnPreferences);
    QObject::connect(m_aboutButton, &QPushButton::clicked, &window, &ScanResults::OnAbout);
    QObject::connect(m_helpButton, &QPushButton::clicked, &window, &ScanResults::OpenHelp);
    if (m_labServicesButton)
        QObject::connect(m_labServicesButton, &QPushButton::clicked, &window, &ScanResults::OnLabServices);
    retranslate();
}

// Uses the strip's buttons and both actions without a check, so it needs them all built and not
// yet released; the laboratory button alone may be missing.
void WindowFrame::retranslate()
{
    m_backButton->setToolTip(ScanResults::tr("Back"));
    m_homeButton->setToolTip(ScanResults::tr("Home"));
    m_preferencesButton->setToolTip(ScanResults::tr("Advanced Settings"));
    m_resumeRecoveryButton->setToolTip(ScanResults::tr("Resume Recovery"));
    m_aboutButton->setToolTip(ScanResults::tr("About"));
    m_helpButton->setToolTip(ScanResults::tr("Help"));
    m_saveScanAction->setText(ScanResults::tr("Save Scan"));
    m_resumeScanAction->setText(ScanResults::tr("Resume Scan"));
    m_stopListingButton->setToolTip(ScanResults::tr("Stop showing items"));
    if (m_labServicesButton) {
        // A product text for the current language takes precedence; the translated default serves
        // when that text is empty.
        const QString title = ui::languageProductText(QStringLiteral("LabTitle"));
        m_labServicesButton->setToolTip(title.isEmpty() ? ScanResults::tr("Quorvex Laboratory Services") : title);
    }
}

// Like retranslate, it needs the strip's buttons alive, so it belongs after buildToolBar and
// before release. The two optional buttons are the ones tested.
void WindowFrame::applyStyles()
{
    const GlobalApp& app = GlobalAppInstance();
    const QString res = QStringLiteral("Resources");
    const QString others = QStringLiteral("Others");
    const QString services = QStringLiteral("Services");

    m_backButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_Back.png"),
                                                   QStringLiteral("img_BackHover.png"),
                                                   QStringLiteral("img_BackDisable.png")));
    m_homeButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_Home.png"), QStringLiteral("img_Home.png"),
                                                   QStringLiteral("img_HomeDisabled.png")));
    m_aboutButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_About.png"),
                                                    QStringLiteral("img_AboutHover.png"),
                                                    QStringLiteral("img_AboutDisable.png")));
    m_helpButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_Help.png"),
                                                   QStringLiteral("img_HelpHover.png"),
                                                   QStringLiteral("img_HelpDisable.png")));
    m_preferencesButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_MainSettings.png"),
                                                          QStringLiteral("img_MainSettingsHover.png"),
                                                          QStringLiteral("img_MainSettingsDisable.png")));
    m_toggleButton->setStyleSheet(
        ui::toolStyleSheet(res, QStringLiteral("img_Menu.png"), QStringLiteral("img_MenuHover.png"), QString()));
    // A button with a menu normally draws an arrow; the extra rule removes it so that the picture
    // alone shows.
    m_resumeRecoveryButton->setStyleSheet(ui::toolStyleSheet(
        others, QStringLiteral("img_ToolResumeRecovery.png"), QStringLiteral("img_ToolResumeRecoveryHover.png"),
        QStringLiteral("img_ToolResumeRecoveryDisable.png"), QStringLiteral("QPushButton::menu-indicator{image:none;}")));
    // The flag is read afresh here, while the button was made or left out by the value at build
    // time, so both are tested. The logo below is handled the same way.
    if (app.ui.LabServiceEnabled && m_labServicesButton) {
        m_labServicesButton->setStyleSheet(ui::toolStyleSheet(services, QStringLiteral("img_LabService.png"),
                                                              QStringLiteral("img_LabServiceHover.png"),
                                                              QStringLiteral("img_LabServiceDisabled.png")));
        m_labServicesButton->setEnabled(true);
    }
    if (app.ui.CompanyLogoEnabled && m_companyLogoButton) {
        const QString logo = ui::imagePath(services, QStringLiteral("img_CompanyLogo.png"));
        if (!logo.isEmpty())
            m_companyLogoButton->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}").arg(logo));
    }
    ui::setSetPixmap(m_separators[0], res, QStringLiteral("img_MenuSeperator.png"));
    for (std::size_t i = 1; i < m_separators.size(); ++i)
        ui::setSetPixmap(m_separators[i], others, QStringLiteral("img_MenuSeperator.png"));
}

// m_schedule still holds plain pointers to these three buttons afterwards. slideStep therefore
// looks at m_aboutButton before it touches the schedule, so that button has to be released
// together with the others.
void WindowFrame::release()
{
    ui::releaseAllLater(m_aboutButton, m_preferencesButton, m_resumeRecoveryButton);
}

// An action's icon does not follow setEnabled by itself, so this has to be called after a change
// of either state.
void WindowFrame::updateSaveScanIcons()
{
    const QString others = QStringLiteral("Others");
    auto apply = [&](QAction* action, const QString& enabled, const QString& disabled) {
        if (!action)
            return;
        // An enabled action uses the hover picture as its normal one. If no path is found, the
        // icon it had before stays.
        const QString path = ui::imagePath(others, action->isEnabled() ? enabled : disabled);
        if (!path.isEmpty())
            action->setIcon(QIcon(path));
    };
    apply(m_saveScanAction, QStringLiteral("img_SaveScanHover.png"), QStringLiteral("img_SaveScanDisable.png"));
    apply(m_resumeScanAction, QStringLiteral("img_LoadScanHover.png"), QStringLiteral("img_LoadScanDisable.png"));
}

// Deleting the former timer, which may be null, leaves at most one running. A slide started during
// another begins again at position 0, and items already shown or hidden stay so until their own
// step in the new direction.
void WindowFrame::startSlide(ScanResults& window, int intervalMs)
{
    delete m_timer;
    m_position = 0.0f;
    m_timer = new QTimer(&window);
    // The timeout goes to the window's slot, not to slideStep, because the step size is passed in
    // from outside and is not kept here.
    QObject::connect(m_timer, &QTimer::timeout, &window, &ScanResults::OnToolBarTimerSlot);
    m_timer->start(intervalMs);
}

// The position is a running sum of steps, and the schedule counts in the same unit, so the step
// must stay the same during one slide. It must also be small enough for step 24 to come no later
// than the end at 1.0, or the first items would not close: with 0.04 it comes at 0.96.
void WindowFrame::slideStep(float step)
{
    // The strip's items go with the window's other widgets; so does the slide.
    if (!m_aboutButton) {
        // There may be no timer yet if no slide was ever started.
        if (m_timer)
            m_timer->stop();
        return;
    }
    m_position = static_cast<float>(m_position + step);
    // Adding a float many times and multiplying once need not give identical bits, so the position
    // and each scheduled point go through the same function before they are compared for equality.
    const float p = ui::stripProgressValue(m_position);
    // The direction is not stored: every step reads the toggle.
    const bool opening = m_toggleButton && m_toggleButton->isChecked();
    for (const ToolStripStep& s : m_schedule) {
        const int at = opening ? s.openAt : s.closeAt;
        // An item changes at its own step and is left alone at the others: with a step of 0.04, an
        // item with openAt 4 appears at 0.16. Items that share a number change together.
        if (ui::stripProgressValue(static_cast<float>(at * static_cast<double>(step))) == p)
            s.item->setVisible(opening);
    }
    // The comparison is not for equality because the sum can pass 1.0. The stopped timer is kept
    // until the next startSlide replaces it.
    if (m_position >= 1.0f && m_timer)
        m_timer->stop();
}

} // namespace results
