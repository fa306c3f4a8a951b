/*
 * Runs the Advanced Settings dialog: a title row, a tool bar that picks one of five settings
 * pages, and a bottom row with Close and Add File Type. The constructor builds everything once,
 * and later openings reuse the same window: openPreferencesWindow() finds it through GlobalApp and
 * calls OpenFrom(), which restores the default state before applying what the entry point needs.
 * Page switches go through showPage(), which keeps the tool buttons, frames, pages and window size
 * in step. The Close button, a window close and the adding of a header all run saveSettings()
 * first, so the pages' choices are stored before anything else happens.
 */
#include "pages/preferences_window.h"

#include "core/global_app.h"
#include "pages/resume_recovery.h"
#include "results/help_pdf_dialog.h"
#include "settings/advance_preference.h"
#include "settings/file_list_settings.h"
#include "settings/general_preference.h"
#include "settings/language_menu.h"
#include "settings/signature_catalogue.h"
#include "settings/update_preference.h"
#include "widgets/dialog_parts.h"
#include "widgets/help.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

// Set by the constructor and reset by the destructor, so it is null before the first window exists
// and after the last one set here is gone.
QPreferencesMainWindow* PreferencesWindowInstance = nullptr;

namespace {

// Border images of a tool-bar button, all of area "Preferences": `normal`
// for the normal and hover states, `pressed` when pressed, then the state
// rules (state, picture) in order. Empty at a scale with no image set.
QString toolButtonStyleSheet(const QString& normal, const QString& pressed,
                             std::initializer_list<std::pair<const char*, const char*>> states)
{
    // The folder name is part of each picture's path, so without one no valid address can be built
    // and the button gets an empty style sheet.
    const QString set = ui::imageSetFolder();
    if (set.isEmpty())
        return {};
    auto url = [&set](const QString& picture) {
        return QStringLiteral("url(:/images/Preferences/%1/%2.png)").arg(set, picture);
    };
    // Both arguments are filled in by one arg() call, so the normal picture replaces the two %1
    // places and the pressed picture the %2 place.
    QString sheet = QStringLiteral("QPushButton{border-image: %1}QPushButton:hover { border-image: %1}"
                                   "QPushButton:pressed { border-image: %2;}")
                        .arg(url(normal), url(pressed));
    // Rules of equal weight are settled in Qt style sheets by the last one, so the order of the
    // states matters: "checked" comes after hover and pressed and wins over them, and "disabled"
    // follows "checked".
    for (const auto& [state, picture] : states) {
        // The menu indicator is a sub-control and not a state, so it needs its own selector with
        // two colons. Its picture entry is ignored, because the rule only removes the arrow.
        if (QLatin1String(state) == QLatin1String("::menu-indicator"))
            sheet += QStringLiteral("QPushButton::menu-indicator{image:none;}");
        else
            sheet += QStringLiteral("QPushButton:%1 { border-image: %2;}").arg(QLatin1String(state),
                                                                                 url(QLatin1String(picture)));
    }
    return sheet;
}

// The picture is stretched to the label's size, so the same image serves the narrow left strip,
// the icon strip and the right strip that takes up the remaining width.
QLabel* stripLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setScaledContents(true);
    ui::setSetPixmap(label, QStringLiteral("Resources"), QStringLiteral("img_ToolBarStrip.png"));
    return label;
}

// Minimum and maximum are both set to the rectangle's size, which keeps a layout from stretching
// or squeezing the frame.
QLabel* frameLabel(QDialog* dialog, const char* name, QRect r, bool pixmap)
{
    auto* label = new QLabel(dialog);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(r);
    label->setMinimumSize(r.size());
    label->setMaximumSize(r.size());
    label->setFrameShape(QFrame::NoFrame);
    if (pixmap)
        label->setPixmap(QPixmap(QStringLiteral(":/images/img_FileListPixmap.png")));
    return label;
}

// Picks the languages whose "Add File Type" text gets the wider button in sizeAddFileTypeButton().
bool europeanLanguage()
{
    switch (ui::tableLanguage()) {
    case ui::Language::German:
    case ui::Language::French:
    case ui::Language::Italian:
    case ui::Language::Spanish:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace Ui {

// Creates the five page frames with unscaled sizes. These are starting values: applyGeometry()
// lays the scaled table over them, and the constructor later replaces the window size and the
// modality set here. The frames must exist before retranslateUi() runs, because it goes through
// them.
void PreferencesMainWin::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("PreferencesMainWin"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(427, 500);
    dialog->setMinimumSize(47, 330);
    dialog->setMaximumSize(427, 500);
    ui::fillBackground(dialog, Qt::white);
    UpdateFrame = frameLabel(dialog, "UpdateFrame", QRect(4, 31, 460, 184), false);
    PreviewFrame = frameLabel(dialog, "PreviewFrame", QRect(4, 31, 460, 314), false);
    AddHeaderFrame = frameLabel(dialog, "AddHeaderFrame", QRect(4, 31, 471, 388), true);
    FileListFrame = frameLabel(dialog, "FileListFrame", QRect(4, 40, 420, 480), true);
    ResumeRecoveryFrame = frameLabel(dialog, "ResumeRecoveryFrame", QRect(10, 10, 460, 352), true);
    retranslateUi(dialog);
}

// Looks the title up in the "PreferencesMainWin" context, so a translation has to be filed under
// that name to be found here.
void PreferencesMainWin::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("PreferencesMainWin", "Quorvex Data Recovery"));
    for (QLabel* frame : {UpdateFrame, PreviewFrame, AddHeaderFrame, FileListFrame, ResumeRecoveryFrame})
        frame->setText(QString());
}

} // namespace Ui

// Builds the window in a fixed order: the form's frames first, since applyGeometry() and the pages
// need them, then the rows, then the layouts that take up the finished widgets. It ends hidden, on
// the Preview page; OpenFrom() shows it.
QPreferencesMainWindow::QPreferencesMainWindow(QWidget* parent) : ui::FramelessDialog(parent)
{
    // Messages go through these two callables instead of direct calls, so the way they are shown
    // can be replaced without touching saveSettings() or showAddHeaderOutcome().
    showMediumMessage = [](const QString& heading, const QString& body) { ShowMediumMessage(heading, body); };
    showSmallMessage = [](const QString& text) { ShowSmallMessage(text, 1); };

    form.setupUi(this);
    PreferencesWindowInstance = this;
    applyGeometry();
    buildTitleRow();
    buildToolBar();

    // The pages, each on its frame, the frames side by side (one shown).
    PreviewPage = new GeneralPreference(form.PreviewFrame);
    FileListPage = new FileListSettings(form.FileListFrame);
    AddHeaderPage = new AdvancePreference(form.AddHeaderFrame);
    ResumeRecoveryPage = new ResumeRecovery(form.ResumeRecoveryFrame);
    UpdatePage = new UpdatePreference(form.UpdateFrame);
    // A box layout gives no room to hidden widgets, so five frames in one row work as a stack as
    // long as just one of them is visible.
    auto* pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(0);
    for (QLabel* frame :
         {form.PreviewFrame, form.FileListFrame, form.AddHeaderFrame, form.ResumeRecoveryFrame, form.UpdateFrame})
        pageRow->addWidget(frame);

    buildBottomRow();

    // Has no parent yet. Setting it on BorderFrame below also moves the widgets in it, created as
    // children of the dialog or the strips' owner, under BorderFrame.
    auto* mainLayout = new QVBoxLayout;
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addLayout(TitleLayout);
    auto* toolBarRow = ui::zeroGrid();
    toolBarRow->addWidget(ToolBarLeftStrip, 0, 0);
    toolBarRow->addWidget(ToolBarIconStrip, 0, 1);
    toolBarRow->addWidget(ToolBarRightStrip, 0, 2);
    toolBarRow->setColumnStretch(2, 1);
    mainLayout->addLayout(toolBarRow);
    mainLayout->addLayout(pageRow);
    auto* bottomRow = ui::zeroGrid();
    bottomRow->setRowMinimumHeight(0, ui::scaled(45));
    // The stretching first column pushes both buttons to the right edge. Columns 2 and 4 are fixed
    // gaps: 5 between the buttons and 10 after Close, before scaling.
    bottomRow->setColumnStretch(0, 1);
    bottomRow->addWidget(AddFileTypeButton, 0, 1);
    bottomRow->setColumnMinimumWidth(2, ui::scaled(5));
    bottomRow->addWidget(CloseButton, 0, 3);
    bottomRow->setColumnMinimumWidth(4, ui::scaled(10));
    bottomRow->setColumnStretch(2, 0);
    bottomRow->setColumnStretch(4, 0);
    mainLayout->addLayout(bottomRow);

    CloseButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")));
    AddFileTypeButton->setStyleSheet(ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")));

    // One page at a time from the start: only the Preview frame is shown.
    form.AddHeaderFrame->hide();
    form.UpdateFrame->hide();
    form.FileListFrame->hide();
    form.ResumeRecoveryFrame->hide();
    AddHeaderPage->hide();
    FileListPage->hide();
    UpdatePage->hide();
    ResumeRecoveryPage->hide();
    // Loaded before the page is shown, so its controls already hold the stored choice.
    PreviewPage->LoadPreviewSettings();
    PreviewPage->show();
    form.PreviewFrame->show();

    BorderFrame = new QFrame(this);
    BorderFrame->setFrameShape(QFrame::Box);
    BorderFrame->setFrameShadow(QFrame::Plain);
    ui::setBorderPalette(BorderFrame);
    BorderFrame->setLayout(mainLayout);
    // The same size as OnGeneralOptions() uses, since the Preview page is the one shown.
    // BorderFrame is not in a layout of the dialog, so it does not follow the window and must be
    // given each new size by hand.
    setFixedSize(ui::scaled(462), ui::scaled(340));
    BorderFrame->setFixedSize(ui::scaled(462), ui::scaled(340));

    connect(CloseButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnFinalSettingsClicked);
    connect(AddFileTypeButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnAddNewHeaderClicked);
    connect(HelpButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OpenHelp);
    // The page decides when the button makes sense and reports it by signal; the button itself
    // belongs to this window's bottom row.
    connect(AddHeaderPage, &AdvancePreference::AddFileTypeButtonVisible, this, [this](bool visible) {
        if (visible)
            ShowAddFileTypeButton();
        else
            HideAddFileTypeButton();
    });
    // The run-time language menu on the Languages button.
    LanguageMenu = new PreferencesLanguageMenu(this);
    // Needs LanguagesButton, so it has to come after buildToolBar().
    LanguageMenu->CreateLanguageMenu(LanguagesButton);

    // Replaces the window modality from setupUi(), so the dialog blocks the whole application and
    // not just its parent window. Qt applies a change of modality only when a window is next
    // shown, so it is set while still hidden.
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // Centred, then raised by 50 pixels: a 462 x 340 window in a 1920 x 1040 area goes to x =
        // (1920 - 462) / 2 = 729 and y = (1040 - 340) / 2 - 50 = 300.
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2 - 50);
    }
    setFramelessFlags();
    setWindowTitle(tr("Quorvex Data Recovery"));
}

// Each pointer is cleared only if it still refers to this window, so destroying one instance does
// not wipe out another that has taken its place. openPreferencesWindow() relies on the null to
// know there is nothing to open.
QPreferencesMainWindow::~QPreferencesMainWindow()
{
    if (PreferencesWindowInstance == this)
        PreferencesWindowInstance = nullptr;
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.PreferencesWindow == this)
        app.pages.PreferencesWindow = nullptr;
}

// Returns a flat table of 22 numbers for 96 DPI: the window's width and height, then x, y, width
// and height for the AddHeader, FileList, Preview, ResumeRecovery and Update frames in that order.
// applyGeometry() reads it by position, so an entry must not be moved in one place alone.
QPreferencesMainWindow::Geometry QPreferencesMainWindow::geometryForLanguage()
{
    // Only the Preview frame differs between the languages.
    std::array<int, 4> preview = {4, 40, 455, 480};
    switch (ui::tableLanguage()) {
    case ui::Language::Italian:
    case ui::Language::Chinese:
        preview = {4, 31, 455, 340};
        break;
    case ui::Language::French:
    case ui::Language::Spanish:
        preview = {4, 31, 455, 314};
        break;
    default:
        break;
    }
    return {427, 500, 4, 31, 471, 388, 4, 40, 420, 480, preview[0], preview[1], preview[2], preview[3],
            10, 10, 460, 352, 4, 31, 455, 184};
}

void QPreferencesMainWindow::applyGeometry()
{
    PreferencesGeometry = geometryForLanguage();
    const Geometry& g = PreferencesGeometry;
    // Frame i starts at index 2 + 4 * i, after the two window numbers. The Preview frame is i = 2
    // and reads entries 10 to 13, which are 4, 31, 455, 314 in French.
    auto rect = [&g](int i) { return ui::Rect96{g[2 + 4 * i], g[3 + 4 * i], g[4 + 4 * i], g[5 + 4 * i]}; };
    ui::applyGeometryTable(this, g[0], g[1],
                           {{form.AddHeaderFrame, rect(0)},
                            {form.FileListFrame, rect(1)},
                            {form.PreviewFrame, rect(2)},
                            {form.ResumeRecoveryFrame, rect(3)},
                            {form.UpdateFrame, rect(4)}});
}

// Puts tiles of equal width, 31 before scaling, on both sides of the heading, so the centred text
// is also centred in the window although only the left tile carries the logo.
void QPreferencesMainWindow::buildTitleRow()
{
    auto tile = [this](bool withLogo) {
        auto* label = new QLabel(this);
        label->setFixedSize(ui::scaled(31), ui::scaled(30));
        label->setScaledContents(true);
        ui::setSetPixmap(label, QStringLiteral("Resources"), QStringLiteral("img_BlankTitle.png"));
        if (withLogo) {
            auto* grid = ui::zeroGrid(label);
            // An empty column of 15 plus the 16 wide logo fills the tile's width of 31, which
            // places the logo at the tile's right edge.
            grid->setColumnMinimumWidth(0, ui::scaled(15));
            auto* logo = new QLabel;
            logo->setFixedSize(ui::scaled(16), ui::scaled(16));
            logo->setScaledContents(true);
            ui::setSetPixmap(logo, QStringLiteral("Resources"), QStringLiteral("img_SmallLogo.png"));
            grid->addWidget(logo, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        return label;
    };
    TitleLabel = new QLabel(this);
    TitleLabel->setFixedHeight(ui::scaled(30));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
    ui::setTextColours(TitleLabel, Qt::black, QColor(120, 120, 120));
    ui::fillBackground(TitleLabel, Qt::white);
    TitleLabel->setText(tr("Advanced Settings"));
    TitleLayout = ui::zeroGrid();
    TitleLayout->addWidget(tile(true), 0, 0);
    TitleLayout->addWidget(TitleLabel, 0, 1);
    TitleLayout->addWidget(tile(false), 0, 2);
    TitleLayout->setColumnStretch(1, 1);
}

// Creates the tool buttons, connects them to the page slots, styles them and places them on the
// strip. It must run before the main layout is put together and before the language menu is
// attached, since both use widgets made here.
void QPreferencesMainWindow::buildToolBar()
{
    auto button = [this](bool checkable) {
        auto* b = new QPushButton(this);
        b->setCheckable(checkable);
        // Auto-exclusive buttons with the same parent form a group in which checking one unchecks
        // the rest. Help and Languages are not checkable and stay out of it, so pressing them does
        // not change the selected page.
        b->setAutoExclusive(checkable);
        b->setFixedSize(ui::scaled(24), ui::scaled(24));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    PreviewOptionButton = button(true);
    FileListOptionButton = button(true);
    AddFileTypeOptionButton = button(true);
    ResumeRecoveryOptionButton = button(true);
    UpdateOptionButton = button(true);
    HelpButton = button(false);
    LanguagesButton = button(false);
    applyToolTips();
    connect(PreviewOptionButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnGeneralOptions);
    connect(FileListOptionButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnFileListOptions);
    connect(AddFileTypeOptionButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnAdvancedOptions);
    connect(ResumeRecoveryOptionButton, &QPushButton::clicked, this,
            &QPreferencesMainWindow::OnResumeRecoveryOptions);
    connect(UpdateOptionButton, &QPushButton::clicked, this, &QPreferencesMainWindow::OnUpdateOptions);

    const QString n = QStringLiteral("img_");
    PreviewOptionButton->setStyleSheet(
        toolButtonStyleSheet(n + "Preview", n + "Preview", {{"checked", "img_PreviewSelected"}}));
    FileListOptionButton->setStyleSheet(toolButtonStyleSheet(
        n + "FileList", n + "FileList", {{"checked", "img_FileListSelected"}, {"disabled", "img_FileListDisabled"}}));
    AddFileTypeOptionButton->setStyleSheet(
        toolButtonStyleSheet(n + "Add", n + "Add", {{"checked", "img_AddSelected"}, {"disabled", "img_AddDisabled"}}));
    ResumeRecoveryOptionButton->setStyleSheet(toolButtonStyleSheet(n + "ResumeRecovery", n + "ResumeRecovery",
                                                                   {{"checked", "img_ResumeRecoverySelected"}}));
    UpdateOptionButton->setStyleSheet(
        toolButtonStyleSheet(n + "Update", n + "Update", {{"checked", "img_UpdateSelected"}}));
    HelpButton->setStyleSheet(toolButtonStyleSheet(n + "Help", n + "HelpSelected", {}));
    LanguagesButton->setStyleSheet(toolButtonStyleSheet(
        n + "Language", n + "LanguageSelected", {{"disabled", "img_LanguageDisable"}, {"::menu-indicator", ""}}));

    ToolBarIconStrip = stripLabel(this);
    ToolBarIconStrip->setFixedSize(ui::scaled(230), ui::scaled(40));
    // Being installed on the strip, this layout makes the strip the parent of all seven buttons.
    // They remain one exclusive group, and hiding the strip hides them too, Help and Languages
    // included.
    auto* icons = new QHBoxLayout(ToolBarIconStrip);
    icons->setSpacing(0);
    icons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {PreviewOptionButton, FileListOptionButton, AddFileTypeOptionButton,
                           ResumeRecoveryOptionButton, UpdateOptionButton, LanguagesButton, HelpButton})
        icons->addWidget(b);
    if (!GlobalAppInstance().ui.LanguageButtonShown)
        LanguagesButton->hide();
    ToolBarLeftStrip = stripLabel(this);
    ToolBarLeftStrip->setFixedSize(ui::scaled(10), ui::scaled(40));
    ToolBarRightStrip = stripLabel(this);
    // Only the height is fixed, so this strip can widen with the window; the tool-bar row gives it
    // the stretching column.
    ToolBarRightStrip->setFixedHeight(ui::scaled(40));
}

void QPreferencesMainWindow::buildBottomRow()
{
    CloseButton = new QPushButton(this);
    AddFileTypeButton = new QPushButton(this);
    for (QPushButton* b : {CloseButton, AddFileTypeButton}) {
        b->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 9));
        b->setFocusPolicy(Qt::NoFocus);
    }
    CloseButton->setText(tr("Close"));
    AddFileTypeButton->setText(tr("Add File Type"));
    CloseButton->setFixedSize(ui::scaled(90), ui::scaled(23));
    sizeAddFileTypeButton();
}

// The width is 130 for German, French, Italian and Spanish and 90 for other languages, before
// scaling. It depends on the current language, so it has to run again when that changes.
void QPreferencesMainWindow::sizeAddFileTypeButton()
{
    AddFileTypeButton->setFixedSize(ui::scaled(europeanLanguage() ? 130 : 90), ui::scaled(23));
}

// Kept apart from buildToolBar() so that retranslateTitle() can set the texts again in a new
// language.
void QPreferencesMainWindow::applyToolTips()
{
    PreviewOptionButton->setToolTip(tr("Preview"));
    FileListOptionButton->setToolTip(tr("File List"));
    AddFileTypeOptionButton->setToolTip(tr("Add File Type"));
    ResumeRecoveryOptionButton->setToolTip(tr("Resume Recovery"));
    UpdateOptionButton->setToolTip(tr("Update"));
    HelpButton->setToolTip(tr("Help"));
    LanguagesButton->setToolTip(tr("Languages"));
}

// Makes one page current. The page value indexes all three arrays, so buttons, frames and pages
// must keep the same order as the Page enumeration, and a new page needs an entry in each array as
// well as a higher loop bound. Sizes are passed for 96 DPI. Calling setChecked() does not emit
// clicked(), so checking a button here does not lead back into the page slots.
void QPreferencesMainWindow::showPage(Page page, int width96, int height96, bool addButtonShown)
{
    QPushButton* buttons[] = {PreviewOptionButton, FileListOptionButton, AddFileTypeOptionButton,
                              ResumeRecoveryOptionButton, UpdateOptionButton};
    QLabel* frames[] = {form.PreviewFrame, form.FileListFrame, form.AddHeaderFrame, form.ResumeRecoveryFrame,
                        form.UpdateFrame};
    QWidget* pages[] = {PreviewPage, FileListPage, AddHeaderPage, ResumeRecoveryPage, UpdatePage};
    // Auto-exclusive buttons cannot all be unchecked: the chosen one first.
    buttons[page]->setChecked(true);
    for (int i = 0; i < 5; ++i) {
        if (i != page)
            buttons[i]->setChecked(false);
        // The frame and the page inside it are both switched, because the constructor hides both
        // explicitly and showing a frame does not show a child that was hidden that way.
        frames[i]->setVisible(i == page);
        pages[i]->setVisible(i == page);
    }
    // These pages are brought up to date on each visit: the file lists and the saved scans are
    // refreshed, and the header page returns to its AddHeaderTab.
    switch (page) {
    case FileListPageIndex:
        FileListPage->RefreshLists();
        break;
    case AddHeaderPageIndex:
        AddHeaderPage->form.tabWidget->setCurrentWidget(AddHeaderPage->form.AddHeaderTab);
        break;
    case ResumeRecoveryPageIndex:
        ResumeRecoveryPage->RefreshSavedScanList();
        break;
    default:
        break;
    }
    CloseButton->setVisible(true);
    // Set after the tab change above, so the caller's value is the one that stands when the page
    // opens. Later changes come from the header page's AddFileTypeButtonVisible signal.
    AddFileTypeButton->setVisible(addButtonShown);
    setFixedSize(ui::scaled(width96), ui::scaled(height96));
    BorderFrame->setFixedSize(ui::scaled(width96), ui::scaled(height96));
}

void QPreferencesMainWindow::OnGeneralOptions()
{
    showPage(PreviewPageIndex, 462, 340, false);
}

void QPreferencesMainWindow::OnFileListOptions()
{
    showPage(FileListPageIndex, 462, 540, false);
}

// The only page that opens with the Add File Type button. It is 473 wide because its frame is 471
// wide and would not fit in the 462 of the other pages.
void QPreferencesMainWindow::OnAdvancedOptions()
{
    showPage(AddHeaderPageIndex, 473, 496, true);
}

void QPreferencesMainWindow::OnResumeRecoveryOptions()
{
    showPage(ResumeRecoveryPageIndex, 462, 452, false);
}

void QPreferencesMainWindow::OnUpdateOptions()
{
    showPage(UpdatePageIndex, 462, 284, false);
}

// Undoes ShowResumeRecoveryTitle() step by step: the buttons and strips come back, and the right
// strip regains its height and picture. This is needed because the window is reused, and a Resume
// Recovery opening would otherwise leave its look behind for the next one.
void QPreferencesMainWindow::ShowAdvancedSettingsTitle()
{
    for (QWidget* w : {static_cast<QWidget*>(PreviewOptionButton), static_cast<QWidget*>(FileListOptionButton),
                       static_cast<QWidget*>(AddFileTypeOptionButton),
                       static_cast<QWidget*>(ResumeRecoveryOptionButton), static_cast<QWidget*>(UpdateOptionButton),
                       static_cast<QWidget*>(ToolBarIconStrip), static_cast<QWidget*>(ToolBarLeftStrip)})
        w->setVisible(true);
    ToolBarRightStrip->setFixedHeight(ui::scaled(40));
    ui::setSetPixmap(ToolBarRightStrip, QStringLiteral("Resources"), QStringLiteral("img_ToolBarStrip.png"));
    ToolBarRightStrip->show();
    TitleLabel->setText(tr("Advanced Settings"));
    TitleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
}

// Turns the window into a stand-alone Resume Recovery dialog without page buttons. The right strip
// stays visible and, with its neighbours hidden, spans the full width as a separator.
void QPreferencesMainWindow::ShowResumeRecoveryTitle()
{
    for (QWidget* w : {static_cast<QWidget*>(PreviewOptionButton), static_cast<QWidget*>(FileListOptionButton),
                       static_cast<QWidget*>(AddFileTypeOptionButton),
                       static_cast<QWidget*>(ResumeRecoveryOptionButton), static_cast<QWidget*>(UpdateOptionButton),
                       static_cast<QWidget*>(ToolBarIconStrip), static_cast<QWidget*>(ToolBarLeftStrip)})
        w->setVisible(false);
    // The tool-bar row becomes a thin line.
    ToolBarRightStrip->setFixedHeight(std::max(1, static_cast<int>(ui::dpiScale())));
    // The height set above is the scale cut to a whole number but at least 1, so a scale of 1.5
    // gives 1 pixel and 2.0 gives 2.
    ui::setSetPixmap(ToolBarRightStrip, QStringLiteral("Resources"), QStringLiteral("img_Line.png"));
    TitleLabel->setText(tr("Resume Recovery"));
    TitleLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10));
}

// Brings the reused window back to its default state, whatever the last opening left: normal
// title, buttons enabled, Preview page current, stored preview choice loaded again and header page
// reset. OpenFrom() calls it before it applies its own changes.
void QPreferencesMainWindow::PrepareForShow()
{
    ShowAdvancedSettingsTitle();
    const bool languages = GlobalAppInstance().ui.LanguageButtonShown != 0;
    // Without the Languages button the strip needs less room, so it is 200 wide instead of 230.
    ToolBarIconStrip->setFixedSize(ui::scaled(languages ? 230 : 200), ui::scaled(40));
    FileListOptionButton->setEnabled(true);
    FileListOptionButton->show();
    AddFileTypeOptionButton->setEnabled(true);
    AddFileTypeOptionButton->show();
    OnGeneralOptions();
    PreviewPage->LoadPreviewSettings();
    AddHeaderPage->ResetAddHeaderPage();
    // Reverses the disabling that OpenFrom() does for an opening from the results.
    LanguagesButton->setEnabled(true);
}

void QPreferencesMainWindow::ShowAddFileTypeButton()
{
    CloseButton->setVisible(true);
    AddFileTypeButton->setVisible(true);
}

void QPreferencesMainWindow::HideAddFileTypeButton()
{
    AddFileTypeButton->setVisible(false);
    CloseButton->setVisible(true);
}

// QPushButton::setMenu() does not take ownership, so the menu must be kept alive and deleted by
// its owner.
void QPreferencesMainWindow::AttachLanguageMenu(QMenu* menu)
{
    LanguagesButton->setMenu(menu);
}

// The reset must come before the switch, since it enables the Languages button, selects the
// Preview page and restores the normal title, which would cancel the changes made by the cases.
// The window is shown last, already in its final state, and show() returns without waiting for the
// dialog to be closed.
void QPreferencesMainWindow::OpenFrom(results::PreferencesEntry entry)
{
    PrepareForShow();
    switch (entry) {
    case results::PreferencesEntry::Settings:
        break;
    case results::PreferencesEntry::SettingsFromResults:
        // No language change while results are shown.
        LanguagesButton->setEnabled(false);
        break;
    case results::PreferencesEntry::ResumeRecovery:
        OnResumeRecoveryOptions();
        // Only the tool bar and heading are changed here; the page itself was selected by the call
        // above.
        ShowResumeRecoveryTitle();
        break;
    }
    show();
}

void QPreferencesMainWindow::OpenHelp()
{
    // A true result means the help request has been dealt with there, so the topic is not opened
    // as well.
    if (results::openHelpInPdfMode())
        return;
    // A missing page or a browser that fails to start is not reported.
    ui::openHelpTopic(QLatin1String(kHelpTopic));
}

// The preview choice goes to the user store, and the File List choice
// becomes the list the next deep scan carves (a new list: a scan that runs
// keeps its own). A catalogue that could not be written is said.
void QPreferencesMainWindow::saveSettings()
{
    // Runs on the Close button, on a window close and before a header is added, so it must bear
    // being called several times while the window is open.
    PreviewPage->SavePreviewSettings();
    // Only a failure is reported. The callers do not learn of it and go on to hide, close or add
    // the header all the same.
    const SignatureEditResult kept = FileListPage->BuildActiveSignatureList();
    if (!kept.ok())
        showSmallMessage(kept.message());
}

// Hides instead of closing, so closeEvent() does not run and the settings are not saved a second
// time. The window remains for the next OpenFrom().
void QPreferencesMainWindow::OnFinalSettingsClicked()
{
    saveSettings();
    hide();
}

// Covers a close that does not come from the Close button, such as one requested by the window
// system, so the choices are stored in that case too.
void QPreferencesMainWindow::closeEvent(QCloseEvent* e)
{
    saveSettings();
    e->accept();
}

void QPreferencesMainWindow::OnAddNewHeaderClicked()
{
    saveSettings();
    GlobalApp& app = GlobalAppInstance();
    // Cleared before each attempt. Otherwise a code left by an earlier failure could make
    // showAddHeaderOutcome() report the wrong reason.
    app.store.AddHeaderError = AddHeaderNoCode;
    // The outcome arrives through a callback, and the guarded pointer turns null if the window is
    // destroyed before then, in which case the result is dropped.
    AddHeaderPage->AddNewHeader([self = QPointer<QPreferencesMainWindow>(this)](bool added) {
        if (self)
            self->showAddHeaderOutcome(added);
    });
}

// On success the window is hidden before the message is shown. On failure it stays open, so the
// user can correct the entries and try again; the reason is taken from the shared AddHeaderError
// code.
void QPreferencesMainWindow::showAddHeaderOutcome(bool added)
{
    if (added) {
        hide();
        showMediumMessage(tr("New Header Added Successfully."),
                          tr("New header will be listed in the file format group under Advanced Settings."));
        return;
    }
    switch (GlobalAppInstance().store.AddHeaderError) {
    case AddHeaderZeroAverageSize:
        showMediumMessage(tr("Failed to add new header."),
                          tr("New header can't be processed due to zero average size of file."));
        break;
    case AddHeaderSizeOutOfRange:
        showMediumMessage(tr("Failed to add new header."),
                          tr("For adding a new header, put average file size between 1 KB and 2048 MB."));
        break;
    default:
        // The form has told the user why, or asked and was declined.
        break;
    }
}

void QPreferencesMainWindow::retranslateForm()
{
    form.retranslateUi(this);
}

// Sets again the texts that the build methods set once, as tr() gives the text of the language in
// force at the time of the call.
void QPreferencesMainWindow::retranslateTitle()
{
    TitleLabel->setText(tr("Advanced Settings"));
    CloseButton->setText(tr("Close"));
    AddFileTypeButton->setText(tr("Add File Type"));
    applyToolTips();
}

void QPreferencesMainWindow::applyLanguageTable()
{
    sizeAddFileTypeButton();
}

namespace pages {

// Does nothing when no preferences window is registered with GlobalApp; it does not create one.
void openPreferencesWindow(results::PreferencesEntry entry)
{
    if (QPreferencesMainWindow* dialog = GlobalAppInstance().pages.PreferencesWindow)
        dialog->OpenFrom(entry);
}

} // namespace pages
