// The RAID process dialog: the frameless modal window that shows a RAID
// search (modes 0 and 2: the given layout or every candidate layout) or the
// arrays already reconstructed (mode 1), ranks the results, and hands the
// chosen one over as the virtual RAID drive.
//
// The search itself is a RaidSearch (raid/raid_search.h) that runs on its
// own worker: the dialog starts it, follows its progress, and touches the
// RAID model only after searchFinished() has arrived. While it runs the title
// bar's close button is disabled and Stop asks before ending it between two
// candidates (the results found so far are kept and listed).
//
// Close after a listed search asks whether to go back and rebuild the drive
// list: Yes reloads it through QThreadLoad (RAID and image reading end at
// once, the new list has no virtual RAID node) and closes the dialog when
// the new list is installed.
#pragma once

#include "raid/raid_search.h"
#include "widgets/frameless.h"
#include "widgets/thread_load.h"

#include <cstdint>
#include <functional>

class ExtendedMessageDlg;
class ProgressDlg;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RAIDProcessDialog;

namespace pages {

// The hand-over to the RAID recovery page after Show Volume List added the
// virtual drive: the opener hides the RAID page that is open and shows a new
// one for the new nodes. The dialog has already hidden the location page and
// itself.
using RaidPageOpener = std::function<void(RAIDProcessDialog* dialog)>;
// Installs the opener (an empty one removes it); returns the previous one.
RaidPageOpener setRaidPageOpener(RaidPageOpener opener);
const RaidPageOpener& raidPageOpener();

// The title strip of the RAID dialogs (logo, title text, and the close button
// at its right end on the blank title background) in row 0 of `frame`'s
// grid, and `central` in row 1.
struct RaidDialogTitle {
    QLabel* text = nullptr;
    QPushButton* close = nullptr;
};
RaidDialogTitle buildRaidDialogFrame(QWidget* window, QFrame* frame, QFrame* central);

} // namespace pages

// The number written into the hidden ID column of the next result row; each
// dialog starts it at 0.
extern int ResultRowCounter;

class RAIDProcessDialog : public ui::FramelessDialog {
    Q_OBJECT
public:
    // `mode`: 0 search with the given parameters, 1 list the arrays already
    // reconstructed, 2 search for the parameters.
    RAIDProcessDialog(int mode, QWidget* parent = nullptr);
    ~RAIDProcessDialog() override;

    QFrame* frame = nullptr;
    QFrame* CentralFrame = nullptr;
    QGroupBox* groupBox = nullptr;
    QTreeWidget* RAIDTreeWidget = nullptr;
    QGroupBox* ScanningGroupBox = nullptr;
    QPushButton* ShowVolumeListButton = nullptr;
    QPushButton* CreateRAIDButton = nullptr;
    QPushButton* StopButton = nullptr;
    QLabel* SearchingLabel = nullptr;
    QLabel* SelectDescLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* titleLabel = nullptr;
    ProgressDlg* progressDialog = nullptr;

    std::uint8_t mode = 0;

    // The search the dialog drives (its mode is the dialog's).
    RaidSearch& search() { return m_search; }
    std::uint8_t searchFailed() const { return m_search.searchFailed; }
    std::uint8_t stopRequested() const { return m_search.stopRequested() ? 1 : 0; }
    bool refreshing() const { return m_refreshing; }

    // Sets the visible state of the mode, then starts the search (modes 0
    // and 2) or lists the stored results (mode 1).
    void StartRaidProcess();
    // Ranks the stored results and lists them (only after a search ended).
    void ShowRaidResults();
    // Mode 1: the stored results, or the one given array.
    void ShowConstructedRaids();
    // Rebuilds the drive list behind the wait dialog; the dialog closes when
    // the new list is installed if `closeWhenDone`.
    void RefreshDriveList(bool closeWhenDone = false);

    // The member text of a result: "0-M-2", "M1-3-M2-1".
    static QString memberText(const RaidResult& result, int memberCount, std::uint32_t level);

    // Tests answer the questions and take the notices without a user: the
    // question runner returns whether the dialog was answered (a button
    // checked); the message sink replaces the small notice.
    std::function<bool(ExtendedMessageDlg*)> runQuestion;
    std::function<void(const QString& text, int lines)> showMessage;

public Q_SLOTS:
    void OnClose();
    void OnStopRaid();
    void OnRaidprocHelp();
    void OnShowVolumeList();
    void OnRaidVolListClicked(QTreeWidgetItem* item, int column);
    void OnCreateRaidDisk();

protected:
    void retranslateForm() override;
    void retranslateTitle() override;
    void applyLanguageTable() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void createTitleBar();
    void connectSignals();
    void applyStyles();
    void setHeaderLabels();
    void fitColumns();
    void onProgress(qint64 value, qint64 maximum);
    void onSearchFinished(int outcome);
    void onDriveListLoaded();
    void listGivenArray(bool scoreHidden);
    QTreeWidgetItem* appendRow(const QString& details);
    void notify(const QString& text, int lines);

    RaidSearch m_search;
    QThreadLoad m_loader;
    bool m_refreshing = false;
    bool m_closeAfterRefresh = false;
    bool m_allowClose = false;
};
