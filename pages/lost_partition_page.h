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
// One instance lives for the whole run, created with the other pages.
#pragma once

#include "pages/page_frame.h"

class QGridLayout;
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

protected:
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
};
