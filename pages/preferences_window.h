// The "Advanced Settings" dialog: one instance for the whole run, made with
// the page singletons, hidden until a page opens it. It hosts five pages,
// one visible at a time, chosen on its tool bar: Preview, File List, Add File
// Type, Resume Recovery and Update; beside them the Languages and Help
// buttons, and at the bottom "Close" and "Add File Type". It is frameless and
// application-modal and lays itself out from 96-DPI tables scaled by the
// screen scale.
//
// Every way of closing it (Close, the window system's close, a successful
// Add File Type) writes the preview settings and publishes a new active
// signature list from the File List choice. A scan that runs meanwhile keeps
// the list it started with.
#pragma once

#include "results/preferences_link.h"
#include "widgets/frameless.h"

#include <array>
#include <functional>

class AdvancePreference;
class FileListSettings;
class GeneralPreference;
class PreferencesLanguageMenu;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class ResumeRecovery;
class UpdatePreference;

namespace Ui {

class PreferencesMainWin {
public:
    QLabel* UpdateFrame = nullptr;
    QLabel* PreviewFrame = nullptr;
    QLabel* AddHeaderFrame = nullptr;
    QLabel* FileListFrame = nullptr;
    QLabel* ResumeRecoveryFrame = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

} // namespace Ui

class QPreferencesMainWindow : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit QPreferencesMainWindow(QWidget* parent = nullptr);
    ~QPreferencesMainWindow() override;

    // 96-DPI dialog width and height, then x, y, width, height of the
    // Add File Type, File List, Preview, Resume Recovery and Update frames.
    using Geometry = std::array<int, 22>;
    static Geometry geometryForLanguage();

    // Every page calls it before showing the dialog: the full tool bar and
    // the "Advanced Settings" title, the Preview page, the preview settings
    // read again, the file-type form reset, Languages enabled.
    void PrepareForShow();
    // The single-page look of the Resume Scan entry: no tool bar (a thin
    // line instead) and the "Resume Recovery" title.
    void ShowResumeRecoveryTitle();
    void ShowAdvancedSettingsTitle();
    void ShowAddFileTypeButton();
    void HideAddFileTypeButton();
    // Hangs another menu on the Languages button (the dialog hangs its own
    // language menu there when it is made).
    void AttachLanguageMenu(QMenu* menu);

    // Opens the dialog the way `entry` asks (PrepareForShow, then what the
    // entry adds, then show()).
    void OpenFrom(results::PreferencesEntry entry);

    // The messages of the add (tests answer them without a user).
    std::function<void(const QString& heading, const QString& body)> showMediumMessage;
    std::function<void(const QString& text)> showSmallMessage;

    Ui::PreferencesMainWin form;
    UpdatePreference* UpdatePage = nullptr;
    FileListSettings* FileListPage = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* LanguagesButton = nullptr;
    Geometry PreferencesGeometry{};
    QPushButton* PreviewOptionButton = nullptr;
    QPushButton* FileListOptionButton = nullptr;
    QPushButton* AddFileTypeOptionButton = nullptr;
    QPushButton* ResumeRecoveryOptionButton = nullptr;
    QPushButton* UpdateOptionButton = nullptr;
    QLabel* ToolBarIconStrip = nullptr;
    QLabel* ToolBarLeftStrip = nullptr;
    QLabel* ToolBarRightStrip = nullptr;
    QLabel* TitleLabel = nullptr;
    GeneralPreference* PreviewPage = nullptr;
    AdvancePreference* AddHeaderPage = nullptr;
    ResumeRecovery* ResumeRecoveryPage = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* AddFileTypeButton = nullptr;
    QGridLayout* TitleLayout = nullptr;
    QFrame* BorderFrame = nullptr;
    PreferencesLanguageMenu* LanguageMenu = nullptr;

    // The help topic of the dialog.
    static constexpr const char* kHelpTopic = "topic-23";

public Q_SLOTS:
    void OnGeneralOptions();
    void OnResumeRecoveryOptions();
    void OnAdvancedOptions();
    void OnUpdateOptions();
    void OnFileListOptions();
    void OpenHelp();
    void OnFinalSettingsClicked();
    void OnAddNewHeaderClicked();

protected:
    void closeEvent(QCloseEvent* e) override;
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    enum Page { PreviewPageIndex, FileListPageIndex, AddHeaderPageIndex, ResumeRecoveryPageIndex, UpdatePageIndex };
    void showPage(Page page, int width96, int height96, bool addButtonShown);
    void applyGeometry();
    void applyToolTips();
    void sizeAddFileTypeButton();
    void saveSettings();
    // What follows an add of a file type: the success notice (the window
    // goes), or the reason of a refusal the form has not told.
    void showAddHeaderOutcome(bool added);
    void buildTitleRow();
    void buildToolBar();
    void buildBottomRow();
};

// The process-wide pointer to the one dialog (set by its constructor).
extern QPreferencesMainWindow* PreferencesWindowInstance;

namespace pages {

// Opens the application's dialog (GlobalApp's PreferencesWindow) from
// `entry`; nothing when there is none.
void openPreferencesWindow(results::PreferencesEntry entry);

} // namespace pages
