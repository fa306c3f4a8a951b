// The results window's frame: the title bar, the tool bar whose strip slides
// open and shut under the toggle button, the list-fill indicator, the two
// animations, help, preferences, maximise and restore, dragging by the title
// area, the reaction to a language change, the central frame of five rows
// and the left pane of the splitter.
#include "results/scan_results.h"

#include "core/global_app.h"
#include "results/help_pdf_dialog.h"
#include "results/preferences_link.h"
#include "results/store/found_entry_store.h"
#include "widgets/about_dialog.h"
#include "widgets/frameless.h"
#include "widgets/help.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/product_texts.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tool_strip.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace {

// Help topics of the results window: scanning a volume while a scan runs,
// previewing the scan result afterwards.
constexpr const char* kScanningHelpTopic = "topic-2";
constexpr const char* kResultHelpTopic = "topic-11";

// A label showing a picture of the current image set scaled to its size; a
// width of 0 leaves the width to the layout.
QLabel* pictureLabel(QWidget* parent, const QString& area, const QString& file, int w96, int h96)
{
    auto* label = new QLabel(parent);
    if (w96 > 0)
        label->setFixedWidth(ui::scaled(w96));
    label->setFixedHeight(ui::scaled(h96));
    label->setScaledContents(true);
    ui::setSetPixmap(label, area, file);
    return label;
}

QGridLayout* zeroGrid(QWidget* parent = nullptr)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

QPushButton* squareButton(QWidget* parent, int side96)
{
    auto* b = new QPushButton(parent);
    b->setFixedSize(ui::scaled(side96), ui::scaled(side96));
    return b;
}

} // namespace

void ScanResults::BuildTitleBar()
{
    const QString res = QStringLiteral("Resources");
    const QString blank = QStringLiteral("img_BlankTitle.png");

    titleBarFillers[0] = pictureLabel(this, res, blank, 135, 30);
    titleBarFillers[1] = pictureLabel(this, res, blank, 0, 30);
    titleBarFillers[2] = pictureLabel(this, res, blank, 26, 30);
    smallLogoLabel = pictureLabel(titleBarFillers[2], res, QStringLiteral("img_SmallLogo.png"), 16, 16);
    auto* logoGrid = new QGridLayout(titleBarFillers[2]);
    logoGrid->setContentsMargins(0, 0, 0, 0);
    logoGrid->addWidget(smallLogoLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    logoGrid->setColumnMinimumWidth(1, ui::scaled(10));
    logoGrid->setColumnStretch(1, 0);

    titleLabel = new QLabel(this);
    titleLabel->setFixedHeight(ui::scaled(30));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    QPalette pal = titleLabel->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    titleLabel->setPalette(pal);
    titleLabel->setText(tr("Quorvex Data Recovery"));

    titleBarFillers[3] = pictureLabel(this, res, blank, 26, 30);
    titleBarFillers[4] = pictureLabel(this, res, blank, 0, 30);
    titleBarFillers[5] = pictureLabel(this, res, blank, 135, 30);
    auto titleButton = [&](const QString& base) {
        auto* b = new QPushButton(titleBarFillers[5]);
        b->setFixedSize(ui::scaled(45), ui::scaled(29));
        b->setStyleSheet(ui::titleButtonStyleSheet(base));
        return b;
    };
    minimizeButton = titleButton(QStringLiteral("img_TitleMinimize"));
    maximizeButton = titleButton(QStringLiteral("img_TitleMaximize"));
    closeButton = titleButton(QStringLiteral("img_TitleClose"));
    auto* buttonGrid = zeroGrid(titleBarFillers[5]);
    buttonGrid->addWidget(minimizeButton, 0, 0);
    buttonGrid->addWidget(maximizeButton, 0, 1);
    buttonGrid->addWidget(closeButton, 0, 2);
    connect(minimizeButton, &QPushButton::clicked, this, &ScanResults::OnMinimized);
    connect(maximizeButton, &QPushButton::clicked, this, &ScanResults::OnMaximized);
    connect(closeButton, &QPushButton::clicked, this, &ScanResults::OnClose);

    titleBarLayout = zeroGrid();
    titleBarLayout->addWidget(titleBarFillers[0], 0, 0);
    titleBarLayout->addWidget(titleBarFillers[1], 0, 1);
    titleBarLayout->addWidget(titleBarFillers[2], 0, 2);
    titleBarLayout->addWidget(titleLabel, 0, 3);
    titleBarLayout->addWidget(titleBarFillers[3], 0, 4);
    titleBarLayout->addWidget(titleBarFillers[4], 0, 5);
    titleBarLayout->addWidget(titleBarFillers[5], 0, 6);
    titleBarLayout->setColumnStretch(1, 1);
    titleBarLayout->setColumnStretch(5, 1);
}

void ScanResults::BuildToolBar()
{
    const GlobalApp& app = GlobalAppInstance();
    const QString res = QStringLiteral("Resources");
    const QString strip = QStringLiteral("img_DarkToolBarStrip.png");
    const bool lab = app.ui.LabServiceEnabled != 0;

    toolBarToggleButton = squareButton(this, 20);
    toolBarToggleButton->setCheckable(true);
    toolBarToggleButton->setChecked(false);
    backButton = squareButton(this, 24);
    backButton->setObjectName(QStringLiteral("backButton"));
    homeButton = squareButton(this, 20);
    homeButton->setObjectName(QStringLiteral("homeButton"));
    preferencesButton = squareButton(this, 20);
    resumeRecoveryButton = squareButton(this, 20);
    aboutButton = squareButton(this, 20);
    helpButton = squareButton(this, 20);
    if (lab)
        labServicesButton = squareButton(this, 20);
    for (std::size_t i = 0; i < toolBarSeparators.size(); ++i)
        toolBarSeparators[i] = pictureLabel(this, i == 0 ? res : QStringLiteral("Others"),
                                            QStringLiteral("img_MenuSeperator.png"), 2, 27);

    // The Resume Recovery menu: Save Scan, a separator, Resume Scan.
    auto* menu = new QMenu(this);
    saveScanAction = menu->addAction(QString());
    menu->addSeparator();
    resumeScanAction = menu->addAction(QString());
    resumeRecoveryButton->setMenu(menu);
    saveScanAction->setEnabled(true);
    resumeScanAction->setEnabled(true);
    UpdateSaveScanButtonIcon();
    connect(saveScanAction, &QAction::triggered, this, &ScanResults::OnSaveScanWindow);
    connect(resumeScanAction, &QAction::triggered, this, &ScanResults::OnResumeScanWindow);

    // The button strip, in strip order.
    std::vector<QWidget*> items{toolBarSeparators[0], backButton, homeButton, toolBarSeparators[1],
                                preferencesButton, resumeRecoveryButton, toolBarSeparators[2]};
    if (lab)
        items.push_back(labServicesButton);
    items.insert(items.end(), {aboutButton, helpButton, toolBarSeparators[3]});
    // Opening shows one item per pair of steps from the left; closing hides
    // them from the right from the third pair on, and the last two together.
    const int n = static_cast<int>(items.size());
    m_toolStripSchedule.clear();
    for (int k = 0; k < n; ++k)
        m_toolStripSchedule.push_back({items[static_cast<std::size_t>(k)], 2 * (k + 1), 2 * std::min(3 + n - 1 - k, 12)});

    // The strip is as wide as its items with their spacing.
    buttonStrip = pictureLabel(this, res, strip, lab ? 262 : 232, 40);
    auto* stripGrid = zeroGrid(buttonStrip);
    stripGrid->setSpacing(ui::scaled(10));
    for (int column = 0; column < n; ++column) {
        QWidget* item = items[static_cast<std::size_t>(column)];
        stripGrid->addWidget(item, 0, column);
        stripGrid->setColumnMinimumWidth(column, ui::scaled(qobject_cast<QLabel*>(item) ? 2 : 20));
        stripGrid->setColumnStretch(column, column == 0 ? 0 : 1);
        item->hide();
    }

    auto* leftEnd = pictureLabel(this, res, strip, 7, 40);
    auto* toggleHolder = pictureLabel(this, res, strip, 40, 40);
    auto* toggleBox = new QHBoxLayout(toggleHolder);
    toggleBox->setContentsMargins(0, 0, 0, 0);
    toggleBox->setSpacing(0);
    toggleBox->addWidget(toolBarToggleButton);
    auto* joint = pictureLabel(this, res, strip, 5, 40);
    auto* filler = pictureLabel(this, res, strip, 0, 40);

    // The list-fill indicator: a bar and its stop button.
    auto* fillStrip = pictureLabel(this, res, strip, 80, 40);
    listFillProgress = new QProgressBar(fillStrip);
    listFillProgress->setFixedSize(ui::scaled(60), ui::scaled(15));
    listFillProgress->setStyleSheet(QStringLiteral(
        "QProgressBar:horizontal{border: 1px solid gray; border-radius: 3px; background: white;padding: 0px;"
        "text-align:right;}QProgressBar::chunk:horizontal{background-color: rgb(1,189,27);margin-right: 0px;"
        "width: 1px}"));
    stopListingButton = squareButton(fillStrip, 12);
    const QString itemStop = ui::imagePath(QStringLiteral("RecoverPage"), QStringLiteral("img_ItemStop.png"));
    if (!itemStop.isEmpty())
        stopListingButton->setStyleSheet(
            QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%1)}"
                           "QPushButton:pressed { border-image: url(%1);}QPushButton:disabled { border-image: url(%1);}")
                .arg(itemStop));
    auto* fillGrid = zeroGrid(fillStrip);
    fillGrid->addWidget(listFillProgress, 0, 0, Qt::AlignVCenter);
    fillGrid->setColumnMinimumWidth(1, ui::scaled(3));
    fillGrid->setColumnStretch(1, 0);
    fillGrid->addWidget(stopListingButton, 0, 2);

    toolBarRowLayout = zeroGrid();
    toolBarRowLayout->addWidget(leftEnd, 0, 0);
    toolBarRowLayout->addWidget(toggleHolder, 0, 1);
    toolBarRowLayout->addWidget(joint, 0, 2);
    toolBarRowLayout->addWidget(buttonStrip, 0, 3);
    toolBarRowLayout->addWidget(filler, 0, 4);
    toolBarRowLayout->setColumnStretch(4, 1);
    toolBarRowLayout->addWidget(fillStrip, 0, 5);
    if (app.ui.CompanyLogoEnabled) {
        toolBarStrip = pictureLabel(this, res, strip, 104, 40);
        companyLogoButton = new QPushButton(toolBarStrip);
        companyLogoButton->setFixedSize(ui::scaled(72), ui::scaled(26));
        zeroGrid(toolBarStrip)->addWidget(companyLogoButton, 0, 0);
        toolBarRowLayout->addWidget(toolBarStrip, 0, 6);
    } else {
        toolBarRowLayout->addWidget(pictureLabel(this, res, strip, 14, 40), 0, 6);
    }

    // The two animations of the window.
    busyMovie = new QMovie(this);
    const QString set = ui::imageSetFolder();
    if (!set.isEmpty())
        busyMovie->setFileName(
            QStringLiteral(":/images/WithText/%1/%2/img_Loading.gif").arg(set, PictureLanguageFolder()));
    scanMovie = new QMovie(this);
    scanMovie->setFileName(ui::imagePath(QStringLiteral("RecoverPage"), QStringLiteral("img_PreScan.gif")));

    listFillProgress->hide();
    stopListingButton->hide();
    busyMovie->stop();
    connect(stopListingButton, &QPushButton::clicked, this, &ScanResults::OnItemStop, Qt::UniqueConnection);
    connect(toolBarToggleButton, &QPushButton::clicked, this, &ScanResults::OnFlatMenuClicked);
    connect(backButton, &QPushButton::clicked, this, &ScanResults::OnBack);
    connect(homeButton, &QPushButton::clicked, this, &ScanResults::OnHome);
    connect(preferencesButton, &QPushButton::clicked, this, &ScanResults::OnPreferences);
    connect(aboutButton, &QPushButton::clicked, this, &ScanResults::OnAbout);
    connect(helpButton, &QPushButton::clicked, this, &ScanResults::OpenHelp);
    if (labServicesButton)
        connect(labServicesButton, &QPushButton::clicked, this, &ScanResults::OnLabServices);
    RetranslateFrame();
}

void ScanResults::RetranslateFrame()
{
    backButton->setToolTip(tr("Back"));
    homeButton->setToolTip(tr("Home"));
    preferencesButton->setToolTip(tr("Advanced Settings"));
    resumeRecoveryButton->setToolTip(tr("Resume Recovery"));
    aboutButton->setToolTip(tr("About"));
    helpButton->setToolTip(tr("Help"));
    saveScanAction->setText(tr("Save Scan"));
    resumeScanAction->setText(tr("Resume Scan"));
    stopListingButton->setToolTip(tr("Stop showing items"));
    if (labServicesButton) {
        const QString title = ui::languageProductText(QStringLiteral("LabTitle"));
        labServicesButton->setToolTip(title.isEmpty() ? tr("Quorvex Laboratory Services") : title);
    }
}

void ScanResults::UpdateSaveScanButtonIcon()
{
    const QString others = QStringLiteral("Others");
    auto apply = [&](QAction* action, const QString& enabled, const QString& disabled) {
        if (!action)
            return;
        const QString path = ui::imagePath(others, action->isEnabled() ? enabled : disabled);
        if (!path.isEmpty())
            action->setIcon(QIcon(path));
    };
    apply(saveScanAction, QStringLiteral("img_SaveScanHover.png"), QStringLiteral("img_SaveScanDisable.png"));
    apply(resumeScanAction, QStringLiteral("img_LoadScanHover.png"), QStringLiteral("img_LoadScanDisable.png"));
}

void ScanResults::BuildScanHeadingAndFrame()
{
    lookingForHeading = new QLabel(this);
    lookingForHeading->setFixedHeight(ui::scaled(40));
    lookingForHeading->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    lookingForHeading->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 18));
    lookingForHeading->setText(tr("Looking for Files & Folders"));
    auto* headingGrid = zeroGrid();
    headingGrid->addWidget(lookingForHeading, 0, 0);

    auto* outer = zeroGrid();
    outer->addLayout(titleBarLayout, 0, 0);
    outer->addLayout(toolBarRowLayout, 1, 0);
    outer->addLayout(headingGrid, 2, 0);
    outer->addWidget(mainSplitter, 3, 0);
    outer->setRowStretch(3, 1);
    outer->addLayout(bottomBarLayout, 4, 0);

    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("resultFrame"));
    border->setFrameShape(QFrame::Box);
    border->setFrameShadow(QFrame::Plain);
    ui::setBorderPalette(border);
    border->setLayout(outer);
    // The form's central widget is replaced (and discarded) here.
    setCentralWidget(border);
    centralwidget = border;
}

void ScanResults::BuildLeftPane()
{
    leftPane = new QFrame(this);
    leftPane->setFrameShape(QFrame::NoFrame);
    leftPane->setMinimumWidth(ui::scaled(285));
    auto* grid = zeroGrid(leftPane);
    grid->addWidget(viewButtonFrame, 0, 0);
    grid->addWidget(leftTree, 1, 0);
    grid->setRowStretch(1, 1);
    mainSplitter->addWidget(leftPane);
    mainSplitter->addWidget(rightPane);
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);
    for (QWidget* w : {static_cast<QWidget*>(leftPane), static_cast<QWidget*>(leftTree),
                       static_cast<QWidget*>(treeViewButton), static_cast<QWidget*>(fileTypeButton),
                       static_cast<QWidget*>(deletedListButton)})
        w->hide();
}

// ---------------------------------------------------------------------------
// Slide animation

void ScanResults::OnFlatMenuClicked()
{
    delete toolBarTimer;
    toolBarPosition = 0.0f;
    toolBarTimer = new QTimer(this);
    connect(toolBarTimer, &QTimer::timeout, this, &ScanResults::OnToolBarTimerSlot);
    toolBarTimer->start(GlobalAppInstance().ui.ToolBarAnimIntervalMs);
}

void ScanResults::OnThisPage()
{
    if (!toolBarToggleButton)
        return;
    toolBarToggleButton->setChecked(true);
    OnFlatMenuClicked();
}

void ScanResults::OnToolBarTimerSlot()
{
    // The strip's items go with DeleteChildWidgets; so does the animation.
    if (!aboutButton) {
        if (toolBarTimer)
            toolBarTimer->stop();
        return;
    }
    const float step = GlobalAppInstance().ui.ToolBarAnimStep;
    toolBarPosition = static_cast<float>(toolBarPosition + step);
    const float p = ui::stripProgressValue(toolBarPosition);
    // The direction is not stored: every step reads the toggle.
    const bool opening = toolBarToggleButton && toolBarToggleButton->isChecked();
    for (const ToolStripStep& s : m_toolStripSchedule) {
        const int at = opening ? s.openAt : s.closeAt;
        if (ui::stripProgressValue(static_cast<float>(at * static_cast<double>(step))) == p)
            s.item->setVisible(opening);
    }
    if (toolBarPosition >= 1.0f && toolBarTimer)
        toolBarTimer->stop();
}

// ---------------------------------------------------------------------------
// Help, preferences, About, laboratory services

QUrl ScanResults::helpUrl() const
{
    const bool scanning = GlobalAppInstance().scan.ScanInProgress != 0;
    return ui::helpUrl(QLatin1String(scanning ? kScanningHelpTopic : kResultHelpTopic));
}

void ScanResults::OpenHelp()
{
    if (results::openHelpInPdfMode())
        return;
    const bool scanning = GlobalAppInstance().scan.ScanInProgress != 0;
    // A missing help page or a browser that fails to start is not reported.
    ui::openHelpTopic(QLatin1String(scanning ? kScanningHelpTopic : kResultHelpTopic));
}

void ScanResults::OnPreferences()
{
    // Opened with its language choice disabled: this window's texts are not
    // re-translated while results are shown.
    results::openPreferences(results::PreferencesEntry::SettingsFromResults);
}

void ScanResults::OnResumeScanWindow()
{
    results::openPreferences(results::PreferencesEntry::ResumeRecovery);
}

void ScanResults::OnSaveScanWindow()
{
    // An optical result cannot be saved, and a saved or loaded one is not
    // saved again.
    const GlobalApp& app = GlobalAppInstance();
    if (app.drives.OpticalSource || app.scan.ScanFromScanInfo || !m_store || m_store->size() == 0)
        return;
    StartSaveScanInfo(3);
}

void ScanResults::OnAbout()
{
    // Opened without waiting: a scan or a save goes on behind it.
    openModal(new AboutDlg(this));
}

void ScanResults::OnLabServices()
{
    openModal(new LabServiceDlg(this));
}

// ---------------------------------------------------------------------------
// Title-bar buttons and dragging

void ScanResults::OnMaximized()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    SetMaximized(width() != available.width() || height() != available.height());
    show();
}

void ScanResults::SetMaximized(bool maximised)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    GlobalApp& app = GlobalAppInstance();
    // The next results window of the run opens the same way.
    app.ui.ResultWindowMaximized = maximised;
    const QRect target = maximised ? screen->availableGeometry() : app.ui.ResultWindowGeometry;
    setFixedSize(target.size());
    setGeometry(target);
    titleLabel->setText(tr("Quorvex Data Recovery"));
}

void ScanResults::OnMinimized()
{
    showMinimized();
}

void ScanResults::OnClose()
{
    close();
}

void ScanResults::mousePressEvent(QMouseEvent* event)
{
    ui::dragPress(this, dragPosition, event);
    QMainWindow::mousePressEvent(event);
}

void ScanResults::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
    ui::dragMove(this, dragPosition, event);
}

void ScanResults::mouseReleaseEvent(QMouseEvent* event)
{
    QMainWindow::mouseReleaseEvent(event);
    ui::dragRelease();
}

void ScanResults::changeEvent(QEvent* event)
{
    // Only the form's own text follows a language change; the texts the
    // builders set stay until the next scan builds a new window.
    if (event->type() == QEvent::LanguageChange && DeepScanButton)
        DeepScanButton->setText(QCoreApplication::translate("ScanResultWin", "Click here"));
    QMainWindow::changeEvent(event);
}
