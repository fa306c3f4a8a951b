// The "Resume Recovery" page of the preferences dialog: the list of the
// scan-information files and lost-volume scan files the program remembered
// when it saved them, Add, Remove and Reset, what a chosen file describes,
// and the continue from it.
//
// A lost-volume file goes to the lost-partition page (through the loader
// installed with pages::setLostVolumeScanLoader). A scan-information file is
// resumed after the drive list was rebuilt on ListRefreshThread; on that
// thread, with the new list, the saved scan's source is looked for without
// touching an engine or GlobalApp (so a results window that is open keeps
// its engine as it is, and the GUI does not wait for disks to answer). Only
// when the source is there is the results window replaced by a fresh one,
// which loads the file (results::WindowLeaving::startLoadScanInfo) and makes the saved
// node of the new list current itself. Otherwise the hint dialog names the
// medium to connect and the panel stays as it was.
//
// Engines that miss their source while a file loads report it through
// HintOfDrive; EmitHintOfDrive may be called from any thread.
#pragma once

#include "pages/saved_scan_checker.h"
#include "scaninfo/saved_scan_probe.h"
#include "widgets/thread_load.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DriveList;
struct DriveListNode;
class ExtendedMediumMessageDlg;
class QLabel;
class QMovie;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {

class ResumeRecoverySettingsWdgt {
public:
    QLabel* ResumeRecoveryDetailsLabel = nullptr;
    QTreeWidget* m_pSavedScanTreeWidget = nullptr;
    QPushButton* ResumeRecoveryButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QPushButton* DefaultButton = nullptr;
    QLabel* LoadingLabel = nullptr;
    QLabel* ProgressLabel = nullptr;
    QTextEdit* InformationTextEdit = nullptr;
    QLabel* ResumeRecoveryTopLabel = nullptr;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

} // namespace Ui

namespace pages {

// The remembered paths of the history ring `arrayName` ("SaveScanInformation",
// "LostVolumeSaveScan") in slot order, which after ten saves is not the order
// of saving; at most ten.
QStringList savedScanRingPaths(const QString& arrayName);

// Hands a lost-volume scan file to the lost-partition page, which re-creates
// its found volumes. Installed by whoever makes that page.
using LostVolumeScanLoader = std::function<void(const QString& path)>;
// Installs the loader (an empty one removes it); returns the previous one.
LostVolumeScanLoader setLostVolumeScanLoader(LostVolumeScanLoader loader);
const LostVolumeScanLoader& lostVolumeScanLoader();

} // namespace pages

class ResumeRecovery : public QWidget {
    Q_OBJECT
public:
    // Column 3 of a row: what kind of file the row lists.
    enum SavedScanRowKind { kLostVolumeRow = 4, kScanInfoRow = 5 };
    // The panel's 96-DPI size, then x, y, width and height of the heading,
    // the help text, the list, Add, Remove, Reset, Resume Recovery, the
    // information box, the progress text and the busy animation.
    using Geometry = std::array<int, 42>;

    explicit ResumeRecovery(QWidget* parent = nullptr);
    ~ResumeRecovery() override;

    static Geometry geometryForLanguage();
    // Reloads the list from the settings (the preferences dialog calls it
    // each time it shows the page).
    void RefreshSavedScanList();
    // Any thread: tells the user which medium a saved scan needs.
    void EmitHintOfDrive(QString name);
    // Connects the hint signal of every process-wide engine that has one
    // to this panel (once each).
    void ConnectEngineHints();
    // True when `path` is a readable lost-volume scan file (kind 12) or
    // scan-information file (kind 11); on success LastSourceName and
    // LastScanDate hold its source name and scan date.
    bool CheckLostVolumeScanFile(const QString& path);
    bool CheckScanInfoFile(const QString& path);
    // The size text of the list's rows: GB, MB or KB with two decimals cut.
    static QString SizeText(long long size);
    // Hides the visible pages (remembering which in
    // GlobalApp::ui.HiddenPageFlags) and shows the first remembered again.
    static void HideVisiblePages();
    static void ShowHiddenPage();
    // What the refusal of a resume names: the saved volume's caption, and
    // for a source that lay in an image file behind a loop device the
    // image file to attach again; an image opened as such by its path.
    static QString SourceHint(const scaninfo::SavedSourceProbe& probe, const QString& untitledDisk);

    Ui::ResumeRecoverySettingsWdgt form;
    QThreadLoad ListRefreshThread;
    int ChosenScanKind = 0;
    QStringList ListedScanPaths;
    QString ChosenScanPath;
    bool ResumePending = false;
    QMovie* RefreshMovie = nullptr;
    QString LastSourceName;
    QString LastScanDate;
    Geometry ResumeRecoveryGeometry{};

    // Test seams: the "Open File" chooser of Add, which hands `chosen` the
    // file (empty when cancelled) once closed (tests answer in the call),
    // the small notices, and the run of the hint dialog (default: opened
    // without waiting).
    std::function<void(std::function<void(const QString& path)> chosen)> askScanFilePath;
    std::function<void(const QString& text)> showMessage;
    std::function<void(ExtendedMediumMessageDlg& dialog)> runHintDialog;

    // The chosen row's file is read off the GUI thread (a saved scan whole);
    // its information is shown once its leading blocks are read, and
    // Resume Recovery is offered once the read has passed.
    bool checkingChosenRow() const { return m_rowCheck.busy(); }

Q_SIGNALS:
    void HintOfDrive(QString);

public Q_SLOTS:
    void OnItemDoubleClicked(QTreeWidgetItem* item, int column);
    void OnThisPage();
    void OnRefreshingList();
    void OnRefreshedShow();
    void OnContinue();
    void OnSaveScanClicked(QTreeWidgetItem* item, int column);
    void OnNotValidFile();
    bool AlreadyAdded(QString strImageFileName);
    void OnDefault();
    void OnRemove();
    void OnAdd();
    void OnHintForConnectDrive(QString strHint);
    QString SizeOfDrive(long long size);

protected:
    void changeEvent(QEvent* e) override;

private:
    // Add's answer: a valid scan file not yet listed becomes the chosen row.
    void addScanFile(const QString& path);
    bool checkFile(const QString& path, int wantedKind);
    void LoadSavedScanList();
    QTreeWidgetItem* appendRow(const QString& path, int kind);
    void fillInformation(int kind);
    // The information box's two lines, each a caption and a value; a
    // lost-volume file's lines end with an empty one.
    void fillInformationLines(const QString& firstCaption, const QString& firstValue, const QString& secondCaption,
                              const QString& secondValue, bool trailingBlock);
    // A row whose file its check refused: the file's name and why it cannot
    // be resumed, in the information box.
    void fillRefusal(const QString& path, const scaninfo::SavedScanFileCheck& check);
    static QString problemReason(const scaninfo::SavedScanFileCheck& check);
    // Ends a refresh; `reloadList` reloads the list from the settings
    // (not after a refused resume, which keeps the row the user chose).
    void finishRefresh(bool reloadList = true);
    void reselectChosenRow();
    // Names the file and why it cannot be resumed.
    void showScanFileProblem(const QString& path, const scaninfo::SavedScanFileCheck& check);
    void applyGeometry();
    void applyStyleSheets();
    void replaceResultWindow();
    void leaveForResume();
    void resumeLostVolumeScan();
    // The continue from a saved scan whose leading blocks read well: the
    // drive list is rebuilt and the source looked for in it.
    void resumeScanInfo();
    // The read of a chosen row's file: its leading blocks, then its end.
    bool rowCheckIsNews(const QString& path) const;
    void chosenRowHeadRead(const QString& path, const std::optional<scaninfo::SavedScanHead>& head);
    void chosenRowChecked(const QString& path, const pages::SavedScanRowCheck& row);
    // Continue on a lost-volume row waits for its file's read.
    bool m_continueWhenChecked = false;
    void dropRowCheck()
    {
        m_rowCheck.cancel();
        m_continueWhenChecked = false;
    }

    // From OnRefreshingList to the end of the refresh: row clicks are ignored.
    bool m_refreshing = false;
    // The source chosen before a resume's refresh (its node kept alive with
    // its list), given back when the resume does not go through, so that a
    // results window that is open goes on reading the source it scanned.
    struct KeptSource {
        std::shared_ptr<DriveList> list;
        DriveListNode* node = nullptr;
        std::uint8_t image = 0;
        std::uint8_t raid = 0;
        std::int32_t optical = 0;
    };
    void keepSource();
    void restoreKeptSource();
    KeptSource m_keptSource;
    // Written on ListRefreshThread with the new list, read at OnLoading().
    bool m_probeReadable = false;
    scaninfo::SavedScanFileCheck m_probeCheck;
    bool m_probeFound = false;
    QString m_probeHint;
    // Reads a chosen row's file, a saved scan whole, as a resume does.
    pages::SavedScanChecker m_rowCheck;
};
