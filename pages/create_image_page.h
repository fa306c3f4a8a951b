// The Create Image page: the user picks the source of a disk image (a fixed
// or removable disk, a volume, or a CD/DVD disc, copied in its 2,048-byte
// sectors), may narrow the run of sectors in the sector-range dialog,
// chooses the image file and starts imaging. Every run gets a new Creating
// Image window (pages/creating_image_window.h), which leads back here.
//
// The page keeps no node pointers of its own: every row carries its node's
// id in the hidden column 1, and a click looks the node up in the current
// drive list. The list is rebuilt by the page's QThreadLoad off the GUI
// thread; between the start of a rebuild and the new list's arrival clicks
// and Start Imaging are ignored, and afterwards the source chosen before is
// chosen again when the new list still holds it.
//
// Start Imaging refuses a target that lies on the source (compared by
// device numbers, whatever kind of source), a target without room for the
// run, and a path too long for the image's records; an existing file is
// replaced only when the user agrees, and the file is always made new
// (never through a link planted at its name).
//
// One instance lives for the whole run, created with the other pages.
#pragma once

#include "core/sector_range.h"
#include "pages/creating_image_window.h"
#include "pages/imaging_frame.h"
#include "pages/optical_drives.h"
#include "widgets/thread_load.h"

#include <QDateTime>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DriveList;
class ExtendedMessageDlg;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SelectRegionWidget;
struct DriveListNode;

// The longest image path the image's records hold.
inline constexpr int kImagePathMaxChars = 128;

class CreateImage : public pages::ImagingPageFrame {
    Q_OBJECT
public:
    explicit CreateImage(QWidget* parent = nullptr);
    ~CreateImage() override;

    // Left panel.
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    // Heading, source tree, bottom bar.
    QLabel* headingLabel = nullptr;
    QTreeWidget* diskTree = nullptr;
    QLabel* bottomLineLabel = nullptr;
    QPushButton* advancedSettingsButton = nullptr;
    QPushButton* startImagingButton = nullptr;
    // The sector-range dialog (no parent; deleted with the page).
    SelectRegionWidget* regionDialog = nullptr;

    // Rebuilds the drive list after device changes.
    QThreadLoad driveListLoader;

    // What the page asks and tells; empty: the real dialogs. Tests answer
    // without a user.
    // The save-file chooser: hands `chosen` the path, empty when cancelled,
    // once closed (tests answer in the call).
    std::function<void(QWidget* parent, const QString& defaultPath, std::function<void(const QString& path)> chosen)>
        askTargetPath;
    // Whether an existing file at `path` may be replaced.
    std::function<bool(const QString& path)> askReplace;
    // A notice: with a heading the medium one, else the small one with
    // `lines` as its line count.
    std::function<void(const QString& heading, const QString& text, int lines)> showMessage;
    // The free bytes of the file system that would hold `path`.
    std::function<qint64(const QString& path)> freeBytesOf;
    // Whether `path` lies on the storage of `source`.
    std::function<bool(const QString& path, const DriveListNode* source)> destinationOnSource;
    // The stop question, run modally; true when it closed through a button.
    std::function<bool(ExtendedMessageDlg*)> runQuestion;
    // The clock of the default file name.
    std::function<QDateTime()> now;

    // The window of the latest run (null before the first).
    CreatingImageWindow* lastImagingWindow() const { return m_lastWindow; }

    // Rebuilds the drive list (on the loader thread) and then the tree.
    void RefreshDriveTree();
    // Refills the tree from the current drive list.
    void FillDriveTree();
    // The checks before a run: the target is not on the source and its file
    // system has room for `sectorCount` sectors. Shows why when not.
    bool CheckImagingTarget(const QString& path, const DriveListNode* node, std::uint64_t sectorCount);

    // The proposed file name of an image of `node` made at `when`; it never
    // holds a folder separator.
    static QString DefaultImageName(const DriveListNode& node, const QDateTime& when);
    // `path` with ".img" appended unless its name already ends with it.
    static QString WithImageSuffix(const QString& path);
    // The display name a node has in the tree: disks by their titles
    // (SearchLostPartition::DiskSourceTitle), volumes by label and root.
    static QString SourceDisplayName(const DriveListNode& node);

    bool refreshing() const { return m_refreshing; }

    // The CD/DVD discs the tree offers (drives with a readable disc, disc
    // images offered as discs): entries of their own, not in the drive
    // list, with ids from kDiscIdBase up. A disc entry keeps the disc's
    // device (or image file) in imagePath and a DiskRecord of its 2,048-byte
    // sectors.
    static constexpr std::uint16_t kDiscIdBase = 0xF000;
    const std::shared_ptr<DriveList>& discEntries() const { return m_discs; }

public Q_SLOTS:
    void OnThisPage() override;
    void OnDriveRefresh();
    void OnDriveRefreshingEnd();
    void OnDriveRefreshingStart();
    void OnSelectRegionSettings();
    void OnStop();
    void OnStartImaging();
    void GetDiskForCreateImage(QTreeWidgetItem* item, int column);
    void GetSectorOfCD();
    void GetSectorOfDrive();
    void GetSectorOfLogicalVolume();
    void OnBackPage();
    void OnHomePage();

protected:
    void connectPageSignals() override;
    void retranslatePage() override;

private:
    // Hides the page and starts imaging into `path` in a new Creating Image
    // window (`replace`: the user agreed to replace what is there).
    // Start Imaging's answer: the image file `path` (empty: cancelled) is
    // checked (suffix, length, room, not on the source, replace question)
    // before the imaging starts.
    void imageTo(QString path);
    void startImaging(const QString& path, bool replace);
    void CreateBottomBar();
    void CreateLeftCreateImageLayout();
    void CreatePageHeadingLayout();
    void CreateDiskLayout();
    void assemblePage();
    void retranslateTexts();
    void applyLanguageGeometry();
    void setButtonsEnabled(bool enabled);
    void leavePage();
    void message(const QString& heading, const QString& text, int lines);
    // What device the chosen source is; empty when none is chosen.
    QString chosenSourceIdentity() const;
    // Chooses the row of the source with this identity as a click would;
    // false when the tree holds none.
    bool chooseSourceByIdentity(const QString& identity);
    // Makes the source Start Imaging was clicked for the chosen one again;
    // when it has gone, says so and leaves nothing chosen (false).
    bool takeImagingSource();
    // Makes the disc entries anew and their rows under `groupRow`.
    void fillDiscEntries(QTreeWidgetItem* groupRow, const std::vector<pages::OpticalDrive>& discs);

    QGridLayout* m_leftPane = nullptr;
    QGridLayout* m_headingGrid = nullptr;
    QGridLayout* m_diskGrid = nullptr;
    QGridLayout* m_bottomGrid = nullptr;
    bool m_refreshing = false;
    std::shared_ptr<DriveList> m_discs;
    // The source chosen before a rebuild (its SourceIdentity, "disc" and
    // the device for a disc) and its run, chosen again after it.
    QString m_sourceBeforeRefresh;
    SectorRange m_rangeBeforeRefresh;
    // The source Start Imaging was clicked for, while the file chooser is
    // open, and an answer given during a rebuild of the list.
    QString m_imagingSource;
    QString m_pendingTarget;
    bool m_pendingReplace = false;
    QPointer<CreatingImageWindow> m_lastWindow;
};
