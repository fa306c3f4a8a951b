// The dialogs of a recovery start: the destination dialog (where the
// recovered data go; Advanced Settings opens the options) and the saving
// options dialog (zip output, deleted entries, a file-type filter).
//
// The saving options live in GlobalApp for the run of the program; the
// options dialog is the only place that changes them.
#pragma once

#include "widgets/frameless.h"

#include <QString>
#include <QStringList>
#include <functional>

class GlobalApp;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// One pattern of the save filter as stored (Latin-1, as the user typed it).
struct SaveFilterPattern {
    QByteArray pattern;
};

namespace saving {
// The stored save filter as texts, in order.
QStringList SaveFilterTexts(const GlobalApp& app);
// Replaces the stored save filter by `patterns` (each kept in Latin-1).
void SetSaveFilter(GlobalApp& app, const QStringList& patterns);
// Keeps the first `count` patterns and releases the rest.
void TruncateSaveFilter(GlobalApp& app, int count);
// The patterns a typed or chosen group text adds: after the first "(" with
// the last character dropped, split at ",", empty parts left out, nothing
// trimmed.
QStringList PatternsOfGroupText(const QString& text);
} // namespace saving

class SavingSettingsWindow : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit SavingSettingsWindow(QWidget* parent);
    ~SavingSettingsWindow() override;

    // Loading the stored options, in this order (the destination dialog).
    void LoadZipOptions();
    void LoadDeletedFilter();
    void LoadFilterState();

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* MainLabel = nullptr;
    QTabWidget* AdvancedTabWidget = nullptr;
    QWidget* CompressionTab = nullptr;
    QRadioButton* ZipSingleRadionButton = nullptr;
    QRadioButton* ZipIndividualRadioButton = nullptr;
    QCheckBox* CreateZipCheckBox = nullptr;
    QWidget* RecoveryTab = nullptr;
    QRadioButton* DeletedOnlyRadioButton = nullptr;
    QRadioButton* IncludeDeletedRadioButton = nullptr;
    QRadioButton* ExcludeDeletedRadioButton = nullptr;
    QWidget* AddFilterTab = nullptr;
    QRadioButton* IncludeButton = nullptr;
    QComboBox* AddFilterComboBox = nullptr;
    QPushButton* AddButton = nullptr;
    QListWidget* listWidget = nullptr;
    QRadioButton* ExcludeButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QLabel* FilterBasisLabel = nullptr;
    QPushButton* RemoveFileFilterButton = nullptr;
    QFrame* BottomFrame = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OkButton = nullptr;

    // The patterns now in the list, in row order.
    const QStringList& patterns() const { return m_patterns; }
    // The eight predefined groups, translated.
    static QStringList GroupTexts();

private Q_SLOTS:
    void AddFilterFileToList();
    void RemoveFilterFileFromList();
    void IncludeFilterFile();
    void ExcludeFilterFile();
    void SetCmbToolTip(const QString& text);
    void OnRemoveFilterAdded();
    void OnOk();
    void OnFilterCancel();
    void OnCreatedZipCheck(int state);

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    void fillGroups();

    QStringList m_patterns;
    int m_loadedCount = 0;
    QLabel* m_caption = nullptr;
};

class QSavingMainWindow : public ui::FramelessDialog {
    Q_OBJECT
public:
    explicit QSavingMainWindow(QWidget* parent);

    QFrame* frame = nullptr;
    QFrame* CenterFrame = nullptr;
    QLabel* DestinationLabel = nullptr;
    QLineEdit* DestinationLineEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QLabel* ImageLabel = nullptr;
    QFrame* BottomFrame = nullptr;
    QPushButton* AdvancedSettingsButton = nullptr;
    QPushButton* StartRecoveryButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The directory chooser (test seam): hands `done` the chosen folder,
    // empty when cancelled, once it has closed (a test may answer in the
    // call). Default: the folder chooser of ui::askExistingDirectory,
    // opened without waiting, the system's chooser in English and Qt's own
    // (in the program's language) otherwise.
    std::function<void(QWidget* parent, std::function<void(const QString& folder)> done)> chooseDirectory;
    // Runs the options dialog after it was loaded (test seam; unset, the
    // dialog is opened without waiting and deleted once closed).
    std::function<void(SavingSettingsWindow*)> runSettings;
    // Asked with the destination when Start Saving is pressed: false keeps
    // the dialog open with what it holds (the check has told the user why).
    // Unset: every destination is taken.
    std::function<bool(const QString& destination)> checkDestination;

private Q_SLOTS:
    void OnBrowsePath();
    void OnStartSaving();
    void OnAdvanceSettings();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;

private:
    QLabel* m_caption = nullptr;
};
