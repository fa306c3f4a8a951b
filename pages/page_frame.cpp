/*
 * Builds and runs the frameless window that pages share: title bar, sliding tool strip, border and
 * the moves between pages. buildFrame makes the bars and the outer grid, and finishFrame later
 * installs that grid and connects the signals, so the page's body goes in between. The spec and
 * the global settings decide which optional buttons exist, so their pointers are tested before
 * use. One checkable button holds the strip's wanted state; a timer reads it on each tick and
 * shows or hides the items by a timetable.
 */
#include "pages/page_frame.h"

#include "core/global_app.h"
#include "pages/help.h"
#include "pages/main_window.h"
#include "pages/preferences_window.h"
#include "results/help_pdf_dialog.h"
#include "widgets/about_dialog.h"
#include "widgets/frameless.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/product_texts.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/tool_strip.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pages {

namespace {

// A label showing a picture scaled to its size.
QLabel* pictureLabel(QWidget* parent, const QString& area, const QString& file, int w96, int h96,
                     bool baseSet = false)
{
    auto* label = new QLabel(parent);
    // A width of 0 leaves the label free to stretch with its layout column.
    if (w96 > 0)
        label->setFixedWidth(ui::scaled(w96));
    label->setFixedHeight(ui::scaled(h96));
    label->setScaledContents(true);
    if (baseSet) {
        label->setPixmap(QPixmap(QStringLiteral(":/images/%1/96-DPI/%2").arg(area, file)));
    } else {
        ui::setSetPixmap(label, area, file);
    }
    return label;
}

QPushButton* toolButton(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setFixedSize(ui::scaled(20), ui::scaled(20));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The laboratory-services tool tip: the installation's title in the current
// language, else the product's own.
QString labServicesToolTip()
{
    const QString title = ui::languageProductText(QStringLiteral("LabTitle"));
    return title.isEmpty() ? QCoreApplication::translate("PageFrame", "Quorvex Laboratory Services") : title;
}

} // namespace

// With a parent the grid becomes that widget's layout at once; without one it is free and has to
// be added to another layout, which then owns it.
QGridLayout* zeroGrid(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

void setStandardLabelPalette(QLabel* label)
{
    QPalette pal = label->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(pal);
}

QLabel* makePageHeading()
{
    auto* heading = new QLabel;
    heading->setFixedHeight(ui::scaled(56));
    heading->setAlignment(Qt::AlignCenter);
    heading->setTextFormat(Qt::RichText);
    setStandardLabelPalette(heading);
    return heading;
}

void setPageHeadingText(QLabel* heading, const QString& text)
{
    // Escaping keeps characters such as & or < in a heading from being read as markup. The empty
    // 12pt paragraph adds space below the line.
    heading->setText(
        QStringLiteral("<html><head/><body style=\" font-family:'Segoe UI'; font-size:18pt; font-weight:400; "
                       "font-style:normal;\"><p align=\"center\" style=\" margin:0px;\">%1</p>"
                       "<p align=\"center\" style=\" margin:0px; -qt-block-indent:0; text-indent:0px;\">"
                       "<span style=\" font-size:12pt;\"></span></p></body></html>")
            .arg(text.toHtmlEscaped()));
    // The heading grows where its line needs more room than the table gives.
    QTextDocument doc;
    // No text width is set, so the text is measured unwrapped. The height is worked out afresh on
    // each call: at scale 1 a document 61.2 high gives 62 and one of 48 gives 56, so a smaller
    // text shrinks the label again.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(heading->font());
    doc.setHtml(heading->text());
    heading->setFixedHeight(std::max(ui::scaled(56), static_cast<int>(std::ceil(doc.size().height()))));
}

QGridLayout* makeLineRow()
{
    auto* line = new QLabel;
    line->setFixedHeight(1);
    line->setScaledContents(true);
    // Ignored lets the layout set the width, so the picture's own width cannot widen the page.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ui::setSetPixmap(line, QStringLiteral("Resources"), QStringLiteral("img_Line.png"));
    auto* grid = zeroGrid();
    grid->addWidget(line, 0, 0);
    return grid;
}

// No widget is made here. The later build steps call virtual functions, which do not reach a
// page's overrides while this constructor runs.
PageFrame::PageFrame(const PageSpec& spec, QWidget* parent) : QMainWindow(parent), FramelessDragOffset(0, 0), m_spec(spec)
{
}

PageFrame::~PageFrame()
{
    // The timer is created without a parent, so it has to be deleted by hand.
    delete AnimationTimer;
    // The Resume Recovery menu has no parent.
    delete m_resumeMenu;
}

float PageFrame::stripStep() const
{
    const UiState& u = GlobalAppInstance().ui;
    return m_spec.homeStripStep ? u.HomeToolBarAnimStep : u.ToolBarAnimStep;
}

// Items open from left to right and close from right to left, each slot being two timer ticks.
// With 8 items, item 0 opens in slot 1 and closes in slot 10, while item 7 opens in slot 8 and
// closes in slot 3. The largest slot is n + 2, so 2 * (n + 2) steps must fit before the progress
// reaches 1, or the leftmost item would stay visible.
std::vector<PageFrame::StripEntry> PageFrame::makeStripTimetable(const std::vector<QWidget*>& items) const
{
    std::vector<StripEntry> table;
    const int n = static_cast<int>(items.size());
    for (int k = 0; k < n; ++k)
        table.push_back({items[k], k + 1, 3 + n - 1 - k});
    return table;
}

void PageFrame::buildFrame()
{
    // The form: fixed 880 x 620 (96-DPI), white, with an empty title.
    setObjectName(QLatin1String(m_spec.objectName));
    resize(880, 620);
    ui::fillBackground(this, QColor(255, 255, 255));
    // This central widget is temporary: finishFrame replaces it with the border. The widgets of
    // the bars are children of the page, not of this one, so they outlive it.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    setWindowTitle(QString());
    setFixedSize(ui::scaled(880), ui::scaled(620));

    buildTitleBar();
    buildToolBar();

    // The bars take rows 0 and 1; the rows below are free for the page's body. The grid belongs to
    // no widget until finishFrame gives it to the border.
    m_outer = zeroGrid();
    m_outer->addLayout(m_titleLayout, 0, 0);
    m_outer->addLayout(m_toolBarLayout, 1, 0);
}

void PageFrame::buildTitleBar()
{
    const QString res = QStringLiteral("Resources");
    const QString blank = QStringLiteral("img_BlankTitle.png");

    // The fixed pieces on each side of the title add up to the same width, 135 + 26 = 161, and
    // both stretch columns have factor 1, which centres the title. Changing one side alone would
    // shift it.
    auto* leftPiece = pictureLabel(this, res, blank, 135, 30);
    auto* leftStretch = pictureLabel(this, res, blank, 0, 30);
    auto* logoHolder = pictureLabel(this, res, blank, 26, 30);
    SmallLogoLabel = pictureLabel(this, res, QStringLiteral("img_SmallLogo.png"), 16, 16);
    auto* logoGrid = zeroGrid(logoHolder);
    logoGrid->addWidget(SmallLogoLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    logoGrid->setColumnMinimumWidth(1, ui::scaled(10));
    logoGrid->setColumnStretch(1, 0);

    TitleTextLabel = new QLabel(this);
    TitleTextLabel->setFixedHeight(ui::scaled(30));
    TitleTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TitleTextLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    QPalette pal = TitleTextLabel->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    TitleTextLabel->setPalette(pal);

    auto* rightPiece = pictureLabel(this, res, blank, 26, 30);
    auto* rightStretch = pictureLabel(this, res, blank, 0, 30);
    auto* buttonHolder = pictureLabel(this, res, blank, 135, 30);

    // Three buttons of 45 fill the holder's 135 exactly.
    auto titleButton = [&](const QString& base) {
        auto* b = new QPushButton(buttonHolder);
        b->setFixedSize(ui::scaled(45), ui::scaled(29));
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(ui::titleButtonStyleSheet(base));
        return b;
    };
    MinimizeButton = titleButton(QStringLiteral("img_TitleMinimize"));
    MaximizeButton = titleButton(QStringLiteral("img_TitleMaximize"));
    CloseButton = titleButton(QStringLiteral("img_TitleClose"));
    auto* buttonGrid = zeroGrid(buttonHolder);
    buttonGrid->addWidget(MinimizeButton, 0, 0, Qt::AlignCenter);
    buttonGrid->addWidget(MaximizeButton, 0, 1, Qt::AlignCenter);
    buttonGrid->addWidget(CloseButton, 0, 2, Qt::AlignCenter);
    connect(MinimizeButton, &QPushButton::clicked, this, &PageFrame::OnMinimized);
    connect(MaximizeButton, &QPushButton::clicked, this, &PageFrame::OnMaximized);
    connect(CloseButton, &QPushButton::clicked, this, &PageFrame::OnClose);

    m_titleLayout = zeroGrid();
    m_titleLayout->addWidget(leftPiece, 0, 0);
    m_titleLayout->addWidget(leftStretch, 0, 1);
    m_titleLayout->setColumnStretch(1, 1);
    m_titleLayout->addWidget(logoHolder, 0, 2);
    m_titleLayout->addWidget(TitleTextLabel, 0, 3);
    m_titleLayout->addWidget(rightPiece, 0, 4);
    m_titleLayout->addWidget(rightStretch, 0, 5);
    m_titleLayout->setColumnStretch(5, 1);
    m_titleLayout->addWidget(buttonHolder, 0, 6);
}

void PageFrame::buildToolBar()
{
    const GlobalApp& app = GlobalAppInstance();
    const QString res = QStringLiteral("Resources");
    const QString others = QStringLiteral("Others");
    const QString strip = QStringLiteral("img_ToolBarStrip.png");
    const bool lab = app.ui.LabServiceEnabled != 0;

    AboutButton = toolButton(this);
    AboutButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_About.png"), QStringLiteral("img_AboutHover.png"),
                                              QStringLiteral("img_AboutDisable.png")));
    SettingsButton = toolButton(this);
    SettingsButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_MainSettings.png"),
                                                 QStringLiteral("img_MainSettingsHover.png"),
                                                 QStringLiteral("img_MainSettingsDisable.png")));
    HelpButton = toolButton(this);
    HelpButton->setStyleSheet(ui::toolStyleSheet(res, QStringLiteral("img_Help.png"), QStringLiteral("img_HelpHover.png"),
                                             QStringLiteral("img_HelpDisable.png")));
    FlatMenuButton = toolButton(this);
    // Checked means the strip is to be open. A click toggles the state before clicked is emitted,
    // so the slots see the new one.
    FlatMenuButton->setCheckable(true);
    FlatMenuButton->setChecked(false);
    FlatMenuButton->setStyleSheet(
        ui::toolStyleSheet(res, QStringLiteral("img_Menu.png"), QStringLiteral("img_MenuHover.png"), QString()));

    if (m_spec.backAndHome) {
        BackButton = toolButton(this);
        BackButton->setStyleSheet(ui::toolStyleSheet(others, QStringLiteral("img_Back.png"),
                                                 QStringLiteral("img_BackHover.png"), QStringLiteral("img_BackDisable.png")));
        HomeButton = toolButton(this);
        HomeButton->setStyleSheet(ui::toolStyleSheet(others, QStringLiteral("img_Home.png"), QStringLiteral("img_HomeHover.png"),
                                                 QStringLiteral("img_HomeDisabled.png")));
    }

    if (m_spec.resumeRecovery) {
        ResumeRecoveryButton = toolButton(this);
        ResumeRecoveryButton->setStyleSheet(ui::toolStyleSheet(
            others, QStringLiteral("img_ToolResumeRecovery.png"), QStringLiteral("img_ToolResumeRecoveryHover.png"),
            QStringLiteral("img_ToolResumeRecoveryDisable.png"), QStringLiteral("QPushButton::menu-indicator{image:none;}")));
        // The menu and its actions live for the whole run of the page.
        SaveScanAction = new QAction(QCoreApplication::translate("PageFrame", "Save Scan"));
        ResumeScanAction = new QAction(QCoreApplication::translate("PageFrame", "Resume Scan"));
        m_resumeMenu = new QMenu;
        m_resumeMenu->addAction(SaveScanAction);
        m_resumeMenu->addSeparator();
        m_resumeMenu->addAction(ResumeScanAction);
        // addAction does not take ownership, so the actions are made children of the menu and are
        // deleted with it.
        SaveScanAction->setParent(m_resumeMenu);
        ResumeScanAction->setParent(m_resumeMenu);
        ResumeRecoveryButton->setMenu(m_resumeMenu);
        // The enabled states are set before UpdateScanFileButtons, which picks the icons from
        // them.
        SaveScanAction->setEnabled(m_spec.saveScanEnabled);
        ResumeScanAction->setEnabled(true);
        UpdateScanFileButtons();
        connect(ResumeScanAction, &QAction::triggered, this, &PageFrame::OnResumeScanWindow);
    }

    if (lab) {
        LabServicesButton = toolButton(this);
        LabServicesButton->setStyleSheet(ui::toolStyleSheet(QStringLiteral("Services"), QStringLiteral("img_LabService.png"),
                                                        QStringLiteral("img_LabServiceHover.png"),
                                                        m_spec.labDisabledImage ? QStringLiteral("img_LabServiceDisabled.png")
                                                                                : QString()));
    }

    auto separator = [&](const QString& area) {
        return pictureLabel(this, area, QStringLiteral("img_MenuSeperator.png"), 2, 27);
    };
    Separator1 = separator(res);
    Separator2 = separator(others);
    Separator3 = separator(others);
    if (m_spec.backAndHome)
        Separator4 = separator(others);

    // Strip order, left to right.
    std::vector<QWidget*> items;
    // The order of this list sets both the grid columns and the timetable, so an item added here
    // also gets its turn in the animation. Separators are numbered from left to right: without
    // Back and Home the middle one is Separator2 and the last is Separator3.
    items.push_back(Separator1);
    if (m_spec.backAndHome) {
        items.push_back(BackButton);
        items.push_back(HomeButton);
        items.push_back(Separator2);
    }
    items.push_back(SettingsButton);
    if (ResumeRecoveryButton)
        items.push_back(ResumeRecoveryButton);
    items.push_back(m_spec.backAndHome ? Separator3 : Separator2);
    if (LabServicesButton)
        items.push_back(LabServicesButton);
    items.push_back(AboutButton);
    items.push_back(HelpButton);
    items.push_back(m_spec.backAndHome ? Separator4 : Separator3);
    m_timetable = makeStripTimetable(items);

    // The spec's width must hold the items of this variant. The smallest set, three buttons and
    // three separators, needs 3 * 20 + 3 * 2 + 5 * 10 = 116 at 96 DPI, and each further button
    // takes 30 more.
    ToolStrip = pictureLabel(this, res, strip, lab ? m_spec.stripWidthLab96 : m_spec.stripWidth96, 40);
    auto* toolGrid = zeroGrid(ToolStrip);
    toolGrid->setSpacing(ui::scaled(10));
    for (int column = 0; column < static_cast<int>(items.size()); ++column) {
        QWidget* item = items[column];
        toolGrid->addWidget(item, 0, column);
        // Labels in this list are separators, 2 wide; the rest are buttons of 20. The minimum
        // width holds a column's place while its item is hidden.
        toolGrid->setColumnMinimumWidth(column, ui::scaled(qobject_cast<QLabel*>(item) ? 2 : 20));
        toolGrid->setColumnStretch(column, column == 0 ? 0 : 1);
        // The strip starts closed.
        item->hide();
    }

    // The home page takes its left end piece from the 96-DPI set at every scale.
    auto* leftEnd = pictureLabel(this, res, strip, 7, 40, m_spec.homeStripStep);
    auto* flatHolder = pictureLabel(this, res, strip, 40, 40);
    auto* flatBox = new QHBoxLayout(flatHolder);
    flatBox->setContentsMargins(0, 0, 0, 0);
    flatBox->setSpacing(0);
    flatBox->addWidget(FlatMenuButton, 1);
    auto* joint = pictureLabel(this, res, strip, 5, 40);
    auto* filler = pictureLabel(this, res, strip, 0, 40);

    m_toolBarLayout = zeroGrid();
    m_toolBarLayout->addWidget(leftEnd, 0, 0);
    m_toolBarLayout->addWidget(flatHolder, 0, 1);
    m_toolBarLayout->addWidget(joint, 0, 2);
    m_toolBarLayout->addWidget(ToolStrip, 0, 3);
    m_toolBarLayout->addWidget(filler, 0, 4);
    // The filler's column takes the spare width, so the strip stays at the left and the company
    // logo, when enabled, sits at the right edge.
    m_toolBarLayout->setColumnStretch(4, 1);

    if (app.ui.CompanyLogoEnabled) {
        CompanyLogoHolder = pictureLabel(this, res, strip, 104, 40, true);
        auto* logoGrid = zeroGrid(CompanyLogoHolder);
        logoGrid->setColumnStretch(0, 0);
        CompanyLogoButton = new QPushButton(CompanyLogoHolder);
        CompanyLogoButton->setFixedSize(ui::scaled(72), ui::scaled(26));
        CompanyLogoButton->setFocusPolicy(Qt::NoFocus);
        const QString logo = ui::imagePath(QStringLiteral("Services"), QStringLiteral("img_CompanyLogo.png"));
        if (!logo.isEmpty())
            CompanyLogoButton->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}").arg(logo));
        logoGrid->addWidget(CompanyLogoButton, 0, 0);
        m_toolBarLayout->addWidget(CompanyLogoHolder, 0, 5);
    }
    retranslateFrame();
}

// The icons do not follow the enabled state by themselves, so this has to run after each change of
// it. Both actions are created together, so testing one covers the other.
void PageFrame::UpdateScanFileButtons()
{
    if (!SaveScanAction)
        return;
    const QString others = QStringLiteral("Others");
    SaveScanAction->setIcon(QIcon(ui::imagePath(
        others, SaveScanAction->isEnabled() ? QStringLiteral("img_SaveScanHover.png") : QStringLiteral("img_SaveScanDisable.png"))));
    ResumeScanAction->setIcon(QIcon(ui::imagePath(
        others, ResumeScanAction->isEnabled() ? QStringLiteral("img_LoadScanHover.png") : QStringLiteral("img_LoadScanDisable.png"))));
}

void PageFrame::finishFrame()
{
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    border->setFrameShadow(QFrame::Plain);
    ui::setBorderPalette(border);
    // Installing the layout moves its widgets from the page to the border; setCentralWidget then
    // discards the earlier central widget.
    border->setLayout(m_outer);
    setCentralWidget(border);

    ConnectSignals();

    // Changing the flags hides a window that is already shown, so this belongs before the first
    // show.
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(pageWindowTitle());

    // Centred on the desktop, 25 pixels above the middle.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The virtual desktop may start at a negative x or y, hence the added origin. An 880 x 620
        // window on a single 1920 x 1080 screen goes to (1920 - 880) / 2 = 520 and (1080 - 620) /
        // 2 - 25 = 205.
        const QRect desktop = screen->virtualGeometry();
        move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2 - 25);
    }
}

void PageFrame::ConnectSignals()
{
    // A second round of connections would run each slot twice per click.
    if (m_connected)
        return;
    m_connected = true;
    connect(FlatMenuButton, &QPushButton::clicked, this, &PageFrame::OnFlatMenuClicked);
    connect(AboutButton, &QPushButton::clicked, this, &PageFrame::OnAbout);
    connect(HelpButton, &QPushButton::clicked, this, &PageFrame::OpenHelp);
    connect(SettingsButton, &QPushButton::clicked, this, &PageFrame::OnPreferences);
    if (LabServicesButton)
        connect(LabServicesButton, &QPushButton::clicked, this, &PageFrame::OnLabServices);
    if (BackButton)
        connect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    if (HomeButton)
        connect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connectPageSignals();
}

// Starts the animation towards the button's current state. The methods that change that state with
// setChecked call this themselves, because setChecked does not emit clicked.
void PageFrame::OnFlatMenuClicked()
{
    AnimationProgress = 0.0f;
    // A running animation ends here; the new one goes the way the button asks.
    delete AnimationTimer;
    AnimationTimer = new QTimer;
    connect(AnimationTimer, &QTimer::timeout, this, &PageFrame::OnToolBarTimerSlot);
    AnimationTimer->start(GlobalAppInstance().ui.ToolBarAnimIntervalMs);
}

void PageFrame::OnToolBarTimerSlot()
{
    if (AnimationTimer && !AnimationTimer->isActive())
        return;
    const float step = stripStep();
    AnimationProgress = static_cast<float>(AnimationProgress + step);
    const float value = ui::stripProgressValue(AnimationProgress);
    const bool opening = FlatMenuButton->isChecked();
    for (const StripEntry& e : m_timetable) {
        // Both sides go through stripProgressValue before the equality test, because a running
        // float sum and a single product of the same steps can differ in the last digits. With a
        // step of 0.02, slot 3 has the threshold 3 * 2.0 * 0.02 = 0.12, which is the sixth tick.
        const float threshold = ui::stripProgressValue(static_cast<float>((opening ? e.openAt : e.closeAt) * 2.0 * step));
        if (threshold == value)
            e.item->setVisible(opening);
    }
    // Stopping comes after the loop, so an item due on the last tick is still changed. The stopped
    // timer stays until the next animation or the destructor deletes it.
    if (AnimationProgress >= 1.0f && AnimationTimer)
        AnimationTimer->stop();
}

void PageFrame::ResetFlatMenu()
{
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
}

void PageFrame::OnMinimized()
{
    showMinimized();
}

void PageFrame::OnMaximized()
{
    // Pages have a fixed size.
}

void PageFrame::OnClose()
{
    // Such a page skips the consultation, and neither the release nor the exit in endProgram runs.
    if (m_spec.closeOnlyClosesWindow) {
        close();
        return;
    }
    // With the consultation offer, the program ends only when the dialog
    // ends with its Close button.
    ui::openLabConsultation(this, ui::LabConsultCaller::Page, [page = QPointer<PageFrame>(this)](bool goOn) {
        // The callback may run after the page is deleted; the QPointer is null by then.
        if (page && goOn)
            page->endProgram();
    });
}

void PageFrame::endProgram()
{
    close();
    GlobalAppInstance().ReleaseOnClose(m_spec.releaseKeep);
    // exit tells the event loop to end and then returns, so the callers of this method still run
    // to their end.
    QCoreApplication::exit(0);
}

QUrl PageFrame::helpUrl() const
{
    // The qualifier is needed: a plain helpUrl would find this member instead of the namespace's
    // function.
    return pages::helpUrl(QLatin1String(m_spec.helpTopic));
}

void PageFrame::OpenHelp()
{
    if (results::openHelpInPdfMode())
        return;
    openHelpTopic(QLatin1String(m_spec.helpTopic));
}

void PageFrame::OnAbout()
{
    openModal(new AboutDlg(this));
}

void PageFrame::OnPreferences()
{
    pages::openPreferencesWindow(results::PreferencesEntry::Settings);
}

void PageFrame::OnLabServices()
{
    openModal(new LabServiceDlg(this));
}

// Resume Scan opens the same window as the settings button, but at another entry.
void PageFrame::OnResumeScanWindow()
{
    pages::openPreferencesWindow(results::PreferencesEntry::ResumeRecovery);
}

// Answers the OnGoBack signal of a page this one handed over to; handOverTo makes that connection.
void PageFrame::OnThisPage()
{
    show();
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
}

void PageFrame::handOverTo(PageFrame* next)
{
    // The closing animation goes on while the page is hidden. If the page returns before it ends,
    // OnThisPage replaces the timer and the strip opens again.
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    // Visiting the same page again must not add a second connection, or one Back would run
    // OnThisPage twice. Qt can check this for member functions but not for lambdas.
    connect(next, &PageFrame::OnGoBack, this, &PageFrame::OnThisPage, Qt::UniqueConnection);
    next->show();
    next->ResetFlatMenu();
}

void PageFrame::OnBack()
{
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    Q_EMIT OnGoBack();
}

void PageFrame::OnHome()
{
    // The page's own clean-up comes first, before it hides and the home page takes over.
    cleanUpBeforeHome();
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}

// Runs at the end of buildToolBar and again on a language change. Back and Home are made together,
// as are the Resume Recovery button and its actions, so one null test covers each group.
void PageFrame::retranslateFrame()
{
    HelpButton->setToolTip(QCoreApplication::translate("PageFrame", "Help"));
    SettingsButton->setToolTip(QCoreApplication::translate("PageFrame", "Advanced Settings"));
    AboutButton->setToolTip(QCoreApplication::translate("PageFrame", "About"));
    if (ResumeRecoveryButton) {
        ResumeRecoveryButton->setToolTip(QCoreApplication::translate("PageFrame", "Resume Recovery"));
        SaveScanAction->setText(QCoreApplication::translate("PageFrame", "Save Scan"));
        ResumeScanAction->setText(QCoreApplication::translate("PageFrame", "Resume Scan"));
    }
    if (BackButton) {
        BackButton->setToolTip(QCoreApplication::translate("PageFrame", "Back"));
        HomeButton->setToolTip(QCoreApplication::translate("PageFrame", "Home"));
    }
    if (LabServicesButton)
        LabServicesButton->setToolTip(labServicesToolTip());
}

void PageFrame::mousePressEvent(QMouseEvent* e)
{
    // A frameless window has no system title bar to drag it by, so mouse events go to the drag
    // helpers. Press and move share FramelessDragOffset.
    ui::dragPress(this, FramelessDragOffset, e);
    QMainWindow::mousePressEvent(e);
}

void PageFrame::mouseReleaseEvent(QMouseEvent* e)
{
    QMainWindow::mouseReleaseEvent(e);
    ui::dragRelease();
}

void PageFrame::mouseMoveEvent(QMouseEvent* e)
{
    QMainWindow::mouseMoveEvent(e);
    ui::dragMove(this, FramelessDragOffset, e);
}

void PageFrame::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The title stays empty after a language change; the title bar
        // shows the product name.
        setWindowTitle(QString());
        retranslateFrame();
        // The frame's texts come first, then the page's own. Both need their widgets, so the page
        // must be built before a language change arrives.
        retranslatePage();
    }
    QMainWindow::changeEvent(e);
}

} // namespace pages
