// The RAID recovery page: shown once the RAID process dialog has made a
// reconstruction into the virtual RAID drive. It lists the virtual disk and
// its volumes from the drive list (kinds 16 and 17); Scan hands a volume to
// a fresh results window, whose quick scan reads through the reconstructed
// array, or opens the lost-partition page on the virtual disk. Reconstruct
// RAID opens a new build dialog, Load Reconstructed RAID lists the last
// search's arrays again. Back and Home rebuild the drive list, which drops
// the virtual nodes and switches reads back to the real devices.
//
// The frame (title bar, sliding tool strip, help, About, laboratory
// services, closing with the consultation offer) is the shared PageFrame.
// Rows keep no node pointers: column 1 holds the node's id, and a click
// looks the node up in the current drive list.
#pragma once

#include "pages/page_frame.h"

#include <cstdint>
#include <functional>

class ProgressDlg;
struct VirtualRaidVolume;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pages {
// The values of the RAID page's frame.
const PageSpec& raidRecoveryPageSpec();
} // namespace pages

class RAIDRecovery : public pages::PageFrame {
    Q_OBJECT
public:
    explicit RAIDRecovery(QWidget* parent = nullptr);
    ~RAIDRecovery() override;

    ProgressDlg* waitDialog = nullptr;
    QLabel* logoLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* headingLabel = nullptr;
    QTreeWidget* diskTree = nullptr;
    QPushButton* reconstructButton = nullptr;
    QPushButton* loadReconstructedButton = nullptr;
    QPushButton* scanButton = nullptr;

    // Tree columns.
    enum Column { kName = 0, kId = 1, kLabel = 2, kType = 3, kSize = 4, kFs = 5, kDiskNo = 6, kKey0 = 7,
                  kKey2 = 8, kKey3 = 9, kColumns = 10 };

    // Clears the tree and fills it from the drive list.
    void RenewDiskTree();
    void FillRaidDiskTree();
    // Rebuilds the drive list behind the wait dialog: RAID and image
    // reading end, and the virtual nodes go with the old list.
    void RefreshDriveList();
    // Chooses the virtual disk and hands it to the lost-partition page, with
    // the disk chosen there as the source, so that its Search is ready.
    // False when the page lists no virtual disk or the hand-over did not
    // happen.
    bool SearchVirtualDisk();
    // Dynamic-disk arrays: makes the volume that starts at `start` in the
    // virtual disk the one the RAID model reads. True for arrays of plain
    // members (nothing to do); false when no listed volume starts there.
    static bool followLdmVolume(VirtualRaidVolume& raid, std::uint64_t start);
    // Dynamic-disk arrays, a click on a row that names no node (a group
    // row): the model reads the volume at `position`, the clicked row's
    // place in the tree (groupClickPosition). Only a position that both the
    // found volumes and the group's RAID volumes hold reloads anything;
    // false otherwise and for arrays of plain members.
    static bool reloadLdmVolumeAt(VirtualRaidVolume& raid, int position);
    // The place, among all rows in tree order from 0, of the first selected
    // row whose id column reads as the clicked row's; the number of rows
    // when none does.
    int groupClickPosition(const QTreeWidgetItem* clicked) const;

    // Opens the build dialog (Reconstruct RAID); tests put a recorder here.
    std::function<void(QWidget* from)> openBuildDialog;
    // Lists the last search's arrays (Load Reconstructed RAID); empty: a
    // process dialog in mode 1 run modally.
    std::function<void()> openReconstructedList;

public Q_SLOTS:
    void OnThisPage() override;
    void GetDiskForRAIDRecovery(QTreeWidgetItem* item, int column);
    void OnStartScan();
    void OnReconstructRAID();
    void OnLoadConstructedRAID();
    void OnRaidBack();
    void OnRaidHome();

protected:
    QString pageWindowTitle() const override;
    void connectPageSignals() override;
    void retranslatePage() override;

private:
    void CreateButtonLayout();
    void CreateLeftRAIDRecoveryLayout();
    void CreatePageHeadingLayout();
    void CreateDiskLayout();
    void retranslateTree();
    void leaveForLocationOrHome();

    QGridLayout* m_leftPane = nullptr;
    QGridLayout* m_heading = nullptr;
    QGridLayout* m_diskPane = nullptr;
    QGridLayout* m_bottom = nullptr;
};

namespace pages {
// Installs the process dialog's hand-over: the open RAID page hides and a
// new one, built from the new virtual nodes, shows with its strip sliding
// open. Earlier pages stay alive, hidden.
void installRaidPageOpener();
} // namespace pages
