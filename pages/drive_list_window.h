// The location page: after the home page the user picks where to look (the
// Desktop, My Documents or a folder; a connected volume or CD/DVD drive; or
// one of the other locations) and presses Scan.
//
// At most one of the location buttons and the drive buttons is checked: the
// click slots uncheck the others (there is no button group). The choice is
// turned into a source only by Scan, which writes GlobalApp's current drive,
// optical source, location mode and chosen folder, checks that there is a
// source, and hands over to the results window (pages/scan_start.h).
//
// The drive buttons are rebuilt from the drive list whenever a reload ends
// (device changes while the page is visible), when the home page hands over
// and after a language change; on showing, when devices changed while the
// page was hidden (a reload) or another page replaced the list (a rebuild).
// A reload builds a new list on the reload thread (free space included) and
// swaps it in on the GUI thread; every device request of it is bounded, and a
// volume whose device did not answer shows "Not answering" (read again when
// chosen, or when it answers). While a reload runs the buttons stay usable:
// a drive chosen meanwhile stays chosen in the new list, and Scan pressed
// meanwhile goes on once the new list is in. A rebuild keeps the chosen drive by what it is (its device,
// not its place or id); when it is gone, nothing is chosen and Scan stays
// disabled until the user chooses again. While the page is in view a
// rebuild also keeps the list's scroll position and every tile in its place:
// a drive that went leaves its place empty, a new drive takes the first
// empty place or comes after the last. A rebuild while the page is hidden
// (Home -> Next builds the buttons before it shows the page) lays the tiles
// out in list order.
#pragma once

#include "pages/free_space_reader.h"
#include "pages/page_frame.h"
#include "widgets/thread_load.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CustomDriveButton;
class CustomOptionButton;
class CustomTopButton;
class DeepScanSwitch;
class PictureTileButton;
class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class DriveList;
struct DriveListNode;

namespace pages {
struct OpticalDrive;
}

class DriveListWindow : public pages::PageFrame {
    Q_OBJECT
public:
    explicit DriveListWindow(QWidget* parent = nullptr);
    ~DriveListWindow() override;

    QLabel* PageHeading = nullptr;
    QLabel* CommonLocationsLabel = nullptr;
    CustomTopButton* DesktopButton = nullptr;
    CustomTopButton* MyDocumentsButton = nullptr;
    CustomTopButton* ChooseLocationButton = nullptr;
    QLabel* ConnectedDrivesLabel = nullptr;
    QListWidget* ConnectedDriveList = nullptr;
    // Under the drive buttons, one line when drives cannot be read for lack
    // of rights (with the restart button) or when no drive was found.
    QWidget* DriveNotice = nullptr;
    QLabel* DriveNoticeLabel = nullptr;
    QPushButton* RestartAsAdminButton = nullptr;
    QLabel* OtherLocationsLabel = nullptr;
    CustomOptionButton* RaidRecoveryButton = nullptr;
    CustomOptionButton* CannotFindDriveButton = nullptr;
    CustomOptionButton* DiskImageButton = nullptr;
    QPushButton* ScanButton = nullptr;
    QGridLayout* CommonLocationsLayout = nullptr;
    QGridLayout* ConnectedDrivesLayout = nullptr;
    QGridLayout* OtherLocationsLayout = nullptr;
    QGridLayout* ScanRowLayout = nullptr;

    // The folder chosen with Choose Location; empty when none.
    QString LocationPath;
    QThreadLoad DriveReloadWorker;

    // The deep-scan option: only when the product offers it ("DeepScanSlider"
    // when the page was built); all null otherwise, and then nothing later
    // creates them.
    DeepScanSwitch* DeepScanToggle = nullptr;
    QLabel* DeepScanPicture = nullptr;
    QLabel* DeepScanLabel = nullptr;
    QFrame* DeepScanArea = nullptr;
    QGridLayout* DeepScanLayout = nullptr;

    // Rebuilds every drive button from the current drive list and the CD/DVD
    // drives with a medium. The drive chosen before stays chosen (and the
    // scan's source) when the new list still has it; otherwise nothing is
    // chosen and Scan is disabled until the user chooses again.
    void BuildDriveButtons();
    void UncheckDriveButtons();
    // Unchecks every location and drive button and drops the CD/DVD source.
    void ClearLocationSelection();
    void HideDeepScanFrame();

    // The drive buttons in list order.
    std::vector<CustomDriveButton*> driveButtons() const;
    // The six location buttons: Desktop, My Documents, Choose Location,
    // Can't Find Drive, Recover from Disk Image, RAID Recovery.
    std::vector<PictureTileButton*> locationButtons() const;

    // What the page asks of the desktop; tests replace them.
    struct Services {
        // Shows a notice and returns when the user closed it.
        std::function<void(const QString& text)> notice;
        // The folder chooser of Choose Location: hands `chosen` the folder,
        // empty when cancelled, once closed (tests answer in the call).
        std::function<void(QWidget* page, std::function<void(const QString& folder)> chosen)> chooseFolder;
        // The Desktop (mode 2) or My Documents (mode 1) folder.
        std::function<QString(int mode)> specialFolder;
        // Whether the program already runs with administrator rights.
        std::function<bool()> runningAsAdministrator;
        // Ends this instance once the elevated one has started.
        std::function<void()> quitForRestart;
    };
    static Services& services();

    // The volume node that holds `path`: the listed volume (FAT, exFAT, NTFS,
    // ext or Mac) of the file system the mount table shows for it now, whose
    // root path becomes that mount point; else the volume whose listed mount
    // point holds it, the deepest winning; null when none does. Where the
    // path lies on a file system no scan reads, `unscannableFs` gets its
    // type.
    static DriveListNode* volumeOfPath(const QString& path, QString* unscannableFs = nullptr);
    // Measures the free space of the list's volumes again (a mounted one by
    // its file system, another from what its file system records on the
    // volume) on the free-space reader's thread; the buttons show the new
    // figures when they come. Nothing while a reload runs: it measures its
    // own list.
    void measureFreeSpace();
    // A measurement of free space runs or waits to run.
    bool measuringFreeSpace() const { return m_freeSpace.measuring(); }

public Q_SLOTS:
    void OnThisPage() override;
    void OnButtonItemClicked(QString id);
    void OnDriveRefresh();
    void OnDesktopButtonClicked();
    void OnMyDocumentsButtonCLicked();
    void OnChooseLocationButtonClicked();
    void OnCannotFindDriveButtonClicked();
    void OnRecoverFromDiskImagesButtonClicked();
    void OnRAIDRecoveryButtonClicked();
    void OnScan();
    void OnDriveRefreshingEnd();
    void OnDriveRefreshingStart();
    void OnSetSliderImage();
    void OnSetSliderInit();
    // Starts the program again with administrator rights (pkexec); without
    // pkexec, says how to start it as root.
    void OnRestartAsAdministrator();

protected:
    void showEvent(QShowEvent* e) override;
    QString pageWindowTitle() const override;
    void connectPageSignals() override;
    void retranslatePage() override;
    std::vector<StripEntry> makeStripTimetable(const std::vector<QWidget*>& items) const override;

private:
    void CreateDeepScanArea();
    void CreateScanRow();
    void CreateCommonLocations();
    void CreateConnectedDrives();
    void CreateOtherLocations();
    void ApplyPageStyles();
    void setHeadingText();
    void setDeepScanLabelSize();
    void fitToTexts();

    // One design for the six location slots.
    void onLocationClicked(PictureTileButton* button);
    // Choose Location's answer: the folder (empty: cancelled) as the source.
    void takeChosenLocation(const QString& folder);
    // `button` as the one chosen source: drives and the other slots off.
    void selectLocation(PictureTileButton* button);
    void resetDeepScan();
    // Opens the CD/DVD drive's device read-only and makes it the source;
    // false (and a notice) when it cannot be opened.
    bool selectOpticalDrive(const pages::OpticalDrive& drive);
    void dropOpticalSource();
    void setDriveChoiceEnabled(bool enabled);
    // Scan: not after the chosen drive went away until the user chose again.
    void updateScanEnabled();
    // `key` chosen again after a rebuild: its button checked and its drive
    // the source; false when no button shows it any more.
    bool takeChoiceAgain(const QString& key);
    // The volume `node` of the current list as the scan's source.
    void takeVolume(DriveListNode* node);
    // The size line and usage bar of a volume's button from its node.
    void showVolumeSize(CustomDriveButton* button, const DriveListNode& node);
    // Figures the free-space reader measured on `list`, taken into its nodes
    // and shown while the buttons show that list.
    void takeFreeSpace(const std::shared_ptr<DriveList>& list, const std::vector<FreeSpaceReader::Figure>& figures);
    void updateDriveNotice();
    void watchHandover();

    bool m_reloading = false;
    // Scan was pressed while a reload ran.
    bool m_scanAfterReload = false;
    // The chosen drive was gone after a rebuild; cleared by the next choice.
    bool m_choiceLost = false;
    // The list the buttons were built from.
    std::shared_ptr<DriveList> m_buttonsList;
    // What each place of the drive list shows, in order: the key of its
    // drive (empty for the place of a drive that went) and its size.
    struct TilePlace {
        QString key;
        QSize size;
    };
    std::vector<TilePlace> m_tilePlaces;
    FreeSpaceReader m_freeSpace;
    // platform::deviceChangeCount() when the last reload started.
    quint64 m_deviceChangesSeen = 0;
    QTimer* m_handoverTimer = nullptr;
    QElapsedTimer m_handoverElapsed;
    static constexpr qint64 kHandoverGiveUpMs = 5 * 60 * 1000;
};
