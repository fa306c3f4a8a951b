// The Recovery from Image page: lists the disk images remembered in the
// "Imaging" history (and files the user adds), shows what the selected image
// or volume is, and scans it: a volume image, or a volume inside a disk
// image, in a fresh results window; a whole-disk image on the lost-partition
// page, which searches it for volumes. A CD/DVD image the user adds (an ISO
// 9660 or UDF disc, raw or made here) opens as a disc in a drive of its own,
// and Scan runs the disc scan on it.
//
// Rows of the image tree carry in hidden columns the list code (5 a volume
// image, 6 a disk image, 7 a volume inside a disk image, 8 a disc), the image file's
// path and, for volume rows, the volume's first sector (column 1) and file
// system (column 5). Adding, removing and resetting rows never change the
// stored history; no file is ever written.
#pragma once

#include "imaging/image_volumes.h"
#include "pages/imaging_frame.h"
#include "widgets/thread_load.h"

#include <QStringList>
#include <functional>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pages {

// What the image-file check found of a file offered as an image: its list
// code, 5 for an image of a volume, 6 for an image of a fixed or removable
// disk, 0 for anything else (a name not ending in ".img", a file that is not
// a regular file once opened, one shorter than the trailer's fixed block,
// without the marker, an optical image). For a refused file, the notice the
// trailer readers give for it (untranslated, context "ImageTrailer"; null
// where they give none) and, translated, why the file is refused, naming it.
// Opens read-only without waiting on a FIFO; reads only the last 512 bytes.
struct ImageFileCheck {
    int code = 0;
    const char* notice = nullptr;
    QString reason;
};
ImageFileCheck checkImageFile(const QString& path);
int imageListCodeOfFile(const QString& path);

// The paths of the "Imaging" history, in slot order.
QStringList imagingHistoryPaths();

} // namespace pages

class RecoveryFromImage : public pages::ImagingPageFrame {
    Q_OBJECT
public:
    explicit RecoveryFromImage(QWidget* parent = nullptr);
    ~RecoveryFromImage() override;

    // Info panel.
    QLabel* infoPixmapLabel = nullptr;
    QLabel* captionLabels[3] = {};
    QLabel* valueLabels[3] = {};
    // Image list.
    QFrame* imageListFrame = nullptr;
    QTreeWidget* imageTree = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* resetButton = nullptr;
    // Left pane and bottom bar.
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QPushButton* scanButton = nullptr;

    // Rebuilds the drive list of the live devices when the page is left.
    QThreadLoad driveListLoader;

    // The "Open File" chooser: hands `chosen` the path, empty when
    // cancelled, once closed (tests answer in the call).
    std::function<void(QWidget* parent, std::function<void(const QString& path)> chosen)> askImagePath;
    // Shows why an added file was refused (heading, text); unset: a modal
    // message box.
    std::function<void(const QString&, const QString&)> showMessage;

    const QString& selectedImagePath() const { return m_selectedImagePath; }
    int selectedRowKind() const { return m_selectedRowKind; }
    const QStringList& loadedPaths() const { return m_loadedPaths; }

    // Rebuilds the list from the history and shows it; the first image is
    // selected and read.
    void ResetImageList();

public Q_SLOTS:
    void OnAdd();
    void OnRemove();
    void OnDefault();
    void OnScan();
    void OnThisPage() override;
    void OnBackPage();
    void OnHomePage();
    void OnImageClicked(QTreeWidgetItem* item, int column);
    // Click and Scan; deliberately not connected to the tree, so that a
    // double-click acts as a click.
    void OnItemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    void connectPageSignals() override;
    void retranslatePage() override;

private:
    void CreateScanBar();
    void CreateLeftCreateImageLayout();
    void CreateImageListArea();
    void CreateMainLayout();
    void retranslateTexts();
    void applyLanguageGeometry();
    void setCaptions(int code);
    void clearValues();
    void loadHistory();
    QTreeWidgetItem* addImageRow(const QString& path, int code);
    // Add's answer: a readable image file not yet listed becomes the
    // chosen row (a refused one is told why).
    void addImageFile(const QString& path);
    void listPartitions(const QString& path);
    // Scan on a disc row: the disc image offered as a disc in a drive of its
    // own, chosen as the optical source and scanned.
    void scanDisc(const QString& path);
    QTreeWidgetItem* firstSelectedRow() const;
    void leavePage();
    void onDriveListLoaded();

    QGridLayout* m_leftPane = nullptr;
    QGridLayout* m_listArea = nullptr;
    QGridLayout* m_scanBar = nullptr;
    QString m_selectedImagePath;
    int m_selectedRowKind = 0;
    QStringList m_loadedPaths;
    DriveSelection m_selection;
};
