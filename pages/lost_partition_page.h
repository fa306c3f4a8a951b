// The lost-partition page: the user picks a disk (or disk image, or rebuilt
// RAID disk), searches it for partitions the partition table no longer
// lists, picks one of the partitions found and scans it.
//
// This file holds the page's construction: the left information pane, the
// heading, the source pane with its Search button, the found-partition pane
// with Deep Scan, the progress pane (hidden until a search runs) and the
// bottom bar with Scan; the geometry of every pane by scale and language;
// re-translation; and the icon helpers. The frame (title bar, sliding tool
// strip, help, About, laboratory services) is the shared PageFrame.
//
// The behaviour (lost_partition_search.cpp): choosing a source, the quick
// and deep search in the page's ThreadForSearchVolume with its progress and
// the stop question, the found-partition rows, and the hand-over of a chosen
// partition to a fresh results window. The source lists and the drive-list
// refresh are lost_partition_sources.cpp. Saving and loading lost-volume
// files and the ways out of the page (Back, Home, closing, with the offer to
// save unsaved found volumes first) are lost_partition_leaving.cpp.
//
// The page keeps no node pointers: every row carries its node's id in the
// hidden column 1, and a click looks the node up in the current drive list.
// Found volumes reach the drive list as copies installed on the GUI thread
// (the worker never changes the list), so the rows are made from the copies.
//
// One instance lives for the whole run, created with the other pages.
#pragma once

#include "lostpartition/search_thread.h"
#include "pages/page_frame.h"
#include "widgets/thread_load.h"

#include <QPointer>
#include <functional>

class ExtendedMessageDlg;
class ProgressDlg;
class QCloseEvent;
class QGridLayout;
class QTreeWidgetItem;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class SearchLostPartition : public pages::PageFrame {
    Q_OBJECT
public:
    explicit SearchLostPartition(QWidget* parent = nullptr);
    ~SearchLostPartition() override;

    // Left information pane.
    QLabel* lostPartitionPixmapLabel = nullptr;
    QLabel* lostPartitionTitleLabel = nullptr;
    QLabel* instructionLabel = nullptr;
    QLabel* verticalLineLabel = nullptr;
    // Heading and source pane.
    QLabel* pageHeadingLabel = nullptr;
    QLabel* selectDriveLabel = nullptr;
    QTreeWidget* diskTree = nullptr;
    QLabel* searchIconLabel = nullptr;
    QPushButton* searchButton = nullptr;
    // Found-partition pane.
    QLabel* selectPartitionLabel = nullptr;
    QTreeWidget* foundVolumeTree = nullptr;
    QLabel* deepScanHintLabel = nullptr;
    QLabel* deepScanIconLabel = nullptr;
    QPushButton* deepScanButton = nullptr;
    // Progress pane.
    QLabel* searchingLabel = nullptr;
    QLabel* percentLabel = nullptr;
    QProgressBar* searchProgressBar = nullptr;
    QPushButton* stopButton = nullptr;
    // Bottom bar.
    QPushButton* scanButton = nullptr;
    QLabel* bottomLineLabel = nullptr;

    QGridLayout* leftPaneLayout = nullptr;
    QGridLayout* pageHeadingLayout = nullptr;
    QGridLayout* diskPaneLayout = nullptr;
    QGridLayout* foundVolumePaneLayout = nullptr;
    QGridLayout* progressPaneLayout = nullptr;
    QGridLayout* rightColumnLayout = nullptr;
    QGridLayout* bodyLayout = nullptr;
    QGridLayout* bottomBarLayout = nullptr;
    // The two label grids: the drive label keeps a 10-pixel bottom margin at
    // every scale, the partition label's margin grows with the scale.
    QGridLayout* driveLabelLayout = nullptr;
    QGridLayout* partitionLabelLayout = nullptr;

    // 1 while the source list shows disk images.
    int imageSource = 0;
    // Heading: 1 hard drive, 2 disk image, 3 RAID disk, 4 search history.
    int pageHeadingKind = 1;
    // Found-pane label: 1 "Select Partition", 2 "Searching Partitions",
    // 3 "Partitions Found".
    int partitionHeadingKind = 1;

    // Rebuilds the drive list from the devices after a device change.
    QThreadLoad driveListLoader;
    // The search worker.
    ThreadForSearchVolume searchThread;

    // Runs a question dialog modally; true when it closed through a button
    // (tests answer without a user).
    std::function<bool(ExtendedMessageDlg*)> runQuestion;
    // Starts the search (mode 0 quick, 1 deep) of the current source; empty:
    // the page's search thread. Tests put a fake in its place.
    std::function<bool(std::uint8_t mode, std::uint8_t image)> searchStarter;
    // The completed found node an AddSearchDrive report carries; empty: the
    // page's search thread's publishedNode.
    std::function<const DriveListNode*(const void* node)> reportedNode;
    // The busy dialog of the drive-list rebuild on the way out.
    ProgressDlg* waitDialog = nullptr;

    // Asks for the file a lost-volume file is saved to, with the proposed
    // name, and hands `chosen` the answer (empty when cancelled) once given;
    // empty: the save-file chooser, opened without waiting. Tests answer
    // without a user, in the call.
    std::function<void(const QString& proposedName, std::function<void(const QString& path)> chosen)>
        askSaveFileName;
    // Shows a notice (saved, could not be saved, could not be loaded);
    // empty: the small message dialog.
    std::function<void(const QString& text)> showNotice;
    // Ends the program once the page closed; empty: the pages but this one
    // are released and the event loop ends with 0.
    std::function<void()> endProgram;

    // What a save of the found volumes came to; Asking while the question
    // whether to replace an existing file is open.
    enum class SaveOutcome { Cancelled, Saved, NotSaved, Asking };
    // Saves the found volumes to a lost-volume file the user chooses.
    // followUp: 1 the page closes, 2 Back, 3 Home, 4 Save Scan (the found
    // volumes stay in the drive list). After a save with follow-up 2 the
    // page has gone back. NotSaved: the file could not be written (the user
    // was told) or the user kept an existing file; nothing counts as saved.
    // Returns the outcome, or Asking while the file chooser or the replace
    // question is open (it waits for neither); `done` (when given) gets the
    // outcome once, also when it is known before this returns.
    SaveOutcome SaveLostVolumeScan(int followUp, std::function<void(SaveOutcome)> done = {});
    // Shows the volumes of a lost-volume file in place of those of an
    // earlier loaded file. A file that cannot be read is refused with a
    // notice and changes nothing; returns whether the file was loaded.
    bool LoadLostVolumeScan(const QString& path);
    // Adds a saved lost-volume file to the ring of the last ten.
    void SaveLostVolumeHistory(const QString& path);
    // Takes the found volumes out, rebuilds the drive list from the devices
    // behind the busy dialog and shows the home page once the new list is in.
    void ReturnHomeWithRefresh();

    // The start state: no source searched, no found rows, no progress.
    void ResetSearchPage();
    // Takes every found volume (kinds 2, 3, 13, 14) out of the drive list.
    void RemoveFoundVolumeNodes();

    // Source lists.
    void SetImageSource(bool image);
    void FillPhysicalDiskList();
    void FillImageList();
    void FillRaidDiskList(bool image);
    void ShowHistorySource(const QString& name, std::uint8_t nodeKind, const QString& sizeText);
    void AddHistoryVolumeRow(const DriveListNode* node);
    // The maker word of a disk model by its first two characters.
    static QString DiskMakeFromModel(const QString& model);
    // The number a disk goes by on every page that lists disks: its drive
    // number less 0x80, as the RAID pages show it (127 for the virtual RAID
    // disk); -1 for an entry without a disk record.
    static int DiskNumber(const DriveListNode& node);
    // How the source lists name a disk: a fixed disk by its model and
    // serial, else its device (DiskTitle); a removable disk by its device,
    // else "Drive N" with its disk number.
    static QString DiskSourceTitle(const DriveListNode& node, const QString& untitled);

    // The unreadable ranges the page stands for: those of the last search
    // once it has ended, or those a loaded lost-volume file kept (never
    // null). Saving keeps them with the volumes.
    UnreadableRangesPtr unreadableRanges() const { return m_unreadable; }

    // True from the start of a search until its end was handled.
    bool searchRunning() const;
    // True from OnDriveRefresh() until the new list is shown.
    bool refreshing() const { return m_refreshing; }

    // Shows the heading and the found-pane label of the current kinds; an
    // unknown kind keeps the text shown.
    void ShowPageHeading();
    void ShowPartitionHeading();
    // Re-applies the sizes that depend on the UI language.
    void ApplyLanguageGeometry();
    void SetSearchButtonSize();
    void SetDeepScanButtonSize();
    void ShowSearchIcon();
    void ShowSearchIconDisabled();
    void ShowDeepScanIcon();
    void ShowDeepScanIconDisabled();

    // The style sheet both trees carry at the current scale.
    static QString treeStyleSheet();

Q_SIGNALS:
    // Emitted when the page hands back to the resume page it was opened from.
    void OnGoResumeBack();

public Q_SLOTS:
    void GetDiskForSearch(QTreeWidgetItem* item, int column);
    void OnQuickSearchLostVolume();
    void OnDeepSearchLostVolume();
    void OnInitQuickSearchLostVolume();
    void OnInitDeepSearchLostVolume();
    void OnFinishQuickSearchLostVolume();
    void OnFinishDeepSearchLostVolume();
    void OnProcessInfo(QString text);
    void OnMaxProgressValue(ulong value);
    void OnProgressValue(ulong value);
    void OnAddSearchDrive(void* node, QString name, quint16 count, quint8 disk);
    void OnStop();
    void GetLostVolumeForRecovery(QTreeWidgetItem* item, int column);
    void OnScan();
    void OnSaveScanWindow();
    void OnDriveRefresh();
    void OnDriveRefreshingStart();
    void OnDriveRefreshingEnd();
    // Back and Home of this page: the save question for unsaved found
    // volumes, then the way out.
    void OnBack();
    void OnHome();

protected:
    void closeEvent(QCloseEvent* event) override;
    void connectPageSignals() override;
    QString pageWindowTitle() const override;
    void retranslatePage() override;
    std::vector<StripEntry> makeStripTimetable(const std::vector<QWidget*>& items) const override;

private:
    void CreateScanButtonLayout();
    void CreateLeftSearchLostVolumeLayout();
    void CreatePageHeadingLayout();
    void CreateDiskLayout();
    void CreateFoundVolumeLayout();
    void CreateProgressLayout();
    void assemblePage();
    void retranslateHeaders();
    void setPercentText(int percent);

    void setSearchEnabled(bool enabled);
    void setDeepScanEnabled(bool enabled);
    void setLeavingControlsEnabled(bool enabled);
    void startSearch(std::uint8_t mode);
    void onSearchBegins();
    void onSearchEnds(bool deep);
    void addFoundRow(const DriveListNode& node, const QString& name);
    // Lists the found partitions only while the source they were found on
    // is the chosen one.
    void showResultsOf(int sourceId);
    void beginSourceList(int headingKind);
    void addSourceRow(const QString& title, const QString& id, const QString& make, const QString& type,
                      const QString& size, int number, int kindCode, int virtualCode, bool external);
    bool busy() const;

    // Where the page goes once the drive list was rebuilt on the way out.
    enum class LeaveTo { Nowhere, Home, ResumePage };
    enum class SaveAnswer { Yes, No, Cancel, None };
    // The leaving questions, opened without waiting (runQuestion answers at
    // once); `answered` gets the answer once the question has closed.
    void askSaveQuestion(std::function<void(SaveAnswer)> answered);
    void askCloseQuestion(std::function<void(SaveAnswer)> answered);
    void askLeavingQuestion(ExtendedMessageDlg* dlg, std::function<void(SaveAnswer)> answered);
    // The rest of a save once `path` was chosen (empty: cancelled): the
    // replace question, then the file; `done` gets the outcome once.
    void saveLostVolumeScanTo(const QString& path, int followUp, const std::function<void(SaveOutcome)>& done);
    SaveOutcome writeLostVolumeScan(const QString& path, int followUp);
    bool hasUnsavedResults() const;
    void closePage();
    void showHome();
    void plainBack();
    void plainHome();
    void leaveWithRefresh(LeaveTo to);
    void finishLeaving();
    // The last step of a close the user confirmed: the consultation offer,
    // then the end of the program.
    void closingStep();
    void endByClose();
    void notify(const QString& text);
    // Says how much of the source could not be read, when anything.
    void reportUnreadable();

    bool m_searching = false;
    UnreadableRangesPtr m_unreadable = std::make_shared<UnreadableRanges>();
    // The Stop question while it is open.
    QPointer<ExtendedMessageDlg> m_stopQuestion;
    bool m_refreshing = false;
    // The disk chosen when a rebuild of the list began (SourceIdentity).
    QString m_sourceBeforeRefresh;
    // The source whose search the found-partition rows show (-1: none since
    // the start state), and whether its deep search has run.
    int m_resultsSource = -1;
    bool m_deepSearched = false;
    LeaveTo m_leaveAfterRefresh = LeaveTo::Nowhere;
    // The close being handled while its questions are answered within it
    // (null once closeEvent returned: a later decision closes the page).
    QCloseEvent* m_closeEvent = nullptr;
};
