/*
 * Runs the page that lists disk images and starts a recovery from the chosen one. Rows come from
 * the imaging history or from the Add button, and checkImageFile judges a file by its name and its
 * last block. Each image row carries its own data in hidden-purpose columns (kind code in 3, path
 * in 4), which OnImageClicked reads to select the source, fill the details and enable Scan. OnScan
 * then branches by kind: volumes and discs go to a results window, disk images to the
 * lost-partition page. The drive state is shared through GlobalAppInstance, so leaving the page
 * reloads the drive list.
 */
#include "pages/recovery_from_image_page.h"

#include "platform/history_ring.h"
#include "platform/regular_file.h"

#include "core/date_time.h"
#include "core/global_app.h"
#include "core/image_trailer.h"
#include "core/sector_range.h"
#include "core/startup_language.h"
#include "pages/creating_image_window.h"
#include "pages/image_partition_rows.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/optical_drives.h"
#include "pages/scan_start.h"
#include "platform/settings_store.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture folder that the row icon and the details picture are taken from.
const QString kArea = QStringLiteral("CreateImage");
// The history ring that imagingHistoryPaths reads; this page reads it but does not write to it.
const QString kHistory = QStringLiteral("Imaging");

} // namespace

namespace pages {

// Tests run from cheap to costly: the name, then one read of the file's end, then the marker, then
// the kind byte. The first test that fails decides the reason. A refusal leaves `code` untouched,
// and callers take 0 as refused. `notice` may be null, in which case addImageFile puts a general
// heading over the reason.
ImageFileCheck checkImageFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    ImageFileCheck check;
    const auto refuse = [&](const char* notice, const QString& reason) {
        check.notice = notice;
        check.reason = reason;
        return check;
    };
    constexpr const char* kUndefined = "Undefined Image Format";
    // The suffix is tested before the file is opened, so a file with another name is turned away
    // without a read.
    if (!hasImageSuffix(path))
        return refuse(kUndefined, QCoreApplication::translate(
                                      "RecoveryFromImage",
                                      "\"%1\" is not a disk image made by this program: its name does not end in "
                                      "\".img\". Raw copies of disks cannot be added here.")
                                      .arg(name));
    // Just the last kImageBlockSize bytes are read, since the trailer stands at the end of the
    // image. The cost is therefore the same for a small volume image and for a whole disk.
    const platform::RegularFileBytes read =
        platform::readRegularFile(path, platform::FilePart::Tail, static_cast<qint64>(kImageBlockSize));
    switch (read.failure) {
    case platform::RegularFileBytes::Failure::None:
        break;
    case platform::RegularFileBytes::Failure::NotRegular:
        return refuse(kUndefined,
                      QCoreApplication::translate("RecoveryFromImage", "\"%1\" is not a regular file.").arg(name));
    case platform::RegularFileBytes::Failure::Size:
        return refuse(kUndefined, QCoreApplication::translate(
                                      "RecoveryFromImage",
                                      "\"%1\" is too short to be a disk image made by this program.")
                                      .arg(name));
    case platform::RegularFileBytes::Failure::Open:
    case platform::RegularFileBytes::Failure::Read:
        return refuse(kUndefined, QCoreApplication::translate("RecoveryFromImage", "\"%1\" cannot be read: %2")
                                      .arg(name, read.error));
    }
    // Each failure case above has returned, so the bytes are looked at only after a successful
    // read.
    const auto* block = reinterpret_cast<const unsigned char*>(read.bytes.constData());
    if (std::memcmp(block + kImageMarkerOffset, ImageMarker, kImageMarkerLength) != 0)
        return refuse("Image is not created by Quorvex Data Recovery",
                      QCoreApplication::translate("RecoveryFromImage",
                                                  "\"%1\" does not end with the trailer of this program's disk "
                                                  "images: it is a raw copy or an image made by another program.")
                          .arg(name));
    // Byte 4 of the trailer block tells what the image was made from. Fixed and removable disks
    // both become DiskImage, so the page handles them alike from here on. An optical image is
    // refused here, yet addImageFile can still list it after its own disc test.
    switch (block[4]) {
    case kImageKindVolume:
        check.code = VolumeImage;
        return check;
    case kImageKindFixedDisk:
    case kImageKindRemovableDisk:
        check.code = DiskImage;
        return check;
    case kImageKindOptical:
        return refuse(nullptr, QCoreApplication::translate("RecoveryFromImage",
                                                           "\"%1\" is an image of a CD or DVD; this page scans "
                                                           "images of disks and volumes.")
                                   .arg(name));
    default:
        return refuse(nullptr, QCoreApplication::translate(
                                   "RecoveryFromImage",
                                   "\"%1\" records a kind of source that this page cannot scan.")
                                   .arg(name));
    }
}

// The short form for callers that need no reason: 0 means the file is not listed.
int imageListCodeOfFile(const QString& path)
{
    return checkImageFile(path).code;
}

QStringList imagingHistoryPaths()
{
    return platform::HistoryRingPaths(kHistory, 1000);
}

} // namespace pages

// The order matters. The three Create calls before CreateMainLayout build the grids it places, and
// retranslateTexts and applyLanguageGeometry write to labels and buttons that must exist by then.
// Scan stays disabled until a row has been read.
RecoveryFromImage::RecoveryFromImage(QWidget* parent)
    : ImagingPageFrame(pages::ImagingPage::RecoveryFromImage, parent)
{
    GlobalAppInstance().pages.ImageRecoveryInstance = this;
    buildImagingFrame();
    CreateScanBar();
    CreateLeftCreateImageLayout();
    CreateImageListArea();
    CreateMainLayout();
    retranslateTexts();
    applyLanguageGeometry();
    finishFrame();
    scanButton->setEnabled(false);
}

// Waits for a drive list load that leavePage may have started, because the loader is a member and
// goes with the page. The global pointer is cleared only when it still names this page; a newer
// page may have put itself there.
RecoveryFromImage::~RecoveryFromImage()
{
    driveListLoader.wait();
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.ImageRecoveryInstance == this)
        app.pages.ImageRecoveryInstance = nullptr;
}

// Column 0 takes all spare width and so pushes the Scan button to the right, with a gap of 20
// scaled pixels after it.
void RecoveryFromImage::CreateScanBar()
{
    scanButton = new QPushButton;
    scanButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    scanButton->setFont(pages::imagingFont("Segoe UI", 12));
    scanButton->setStyleSheet(pages::pictureButtonSheet(QStringLiteral("RecoverLocation"), QStringLiteral("img_Scan.png")));
    auto* buttons = pages::zeroGrid();
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(scanButton, 0, 1, Qt::AlignCenter);
    buttons->setColumnMinimumWidth(2, ui::scaled(20));
    m_scanBar = pages::makeImagingBottomBar(buttons);
}

void RecoveryFromImage::CreateLeftCreateImageLayout()
{
    const pages::ImagingLeftPane pane = pages::makeImagingLeftPane(9, QColor(80, 80, 80), QColor(118, 116, 108));
    m_leftPane = pane.layout;
    titleLabel = pane.title;
    descriptionLabel = pane.description;
}

void RecoveryFromImage::CreateImageListArea()
{
    const pages::ImagingDetailsBox details = pages::makeImagingDetailsBox();
    infoPixmapLabel = details.picture;
    for (int i = 0; i < 3; ++i) {
        captionLabels[i] = details.captions[i];
        valueLabels[i] = details.values[i];
    }

    // Image-list frame.
    imageListFrame = new QFrame;
    auto* emptyLabel = new QLabel;
    pages::setLabelColours(emptyLabel, QColor(0, 0, 0), QColor(120, 120, 120));
    imageTree = pages::makeImageTree();
    auto* listGrid = pages::marginGrid(ui::scaled(20), 0, ui::scaled(20), 0);
    listGrid->addWidget(emptyLabel, 0, 0);
    listGrid->setRowMinimumHeight(0, ui::scaled(40));
    listGrid->addWidget(imageTree, 1, 0);
    listGrid->setRowStretch(1, 1);
    imageListFrame->setLayout(listGrid);

    // Button row.
    addButton = new QPushButton;
    removeButton = new QPushButton;
    resetButton = new QPushButton;
    // With no picture folder set, the buttons get an empty sheet and keep their plain look.
    const QString sheet = ui::imageSetFolder().isEmpty() ? QString()
                                                         : ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png"));
    for (QPushButton* b : {addButton, removeButton, resetButton}) {
        b->setFont(pages::imagingFont("Segoe UI", 9));
        b->setStyleSheet(sheet);
        b->setFixedSize(ui::scaled(70), ui::scaled(23));
    }
    auto* buttonRow = pages::marginGrid(ui::scaled(20), 0, ui::scaled(20), 0);
    buttonRow->addWidget(addButton, 0, 0);
    buttonRow->setColumnMinimumWidth(1, ui::scaled(5));
    buttonRow->addWidget(removeButton, 0, 2);
    // The stretching column 3 parts the row: Add and Remove stay at the left edge, Reset goes to
    // the right.
    buttonRow->setColumnStretch(3, 1);
    buttonRow->addWidget(resetButton, 0, 4);

    m_listArea = pages::zeroGrid();
    m_listArea->addWidget(details.frame, 0, 0);
    m_listArea->addWidget(pages::makeImagingLine(), 1, 0);
    m_listArea->addWidget(imageListFrame, 2, 0);
    // The list takes all the spare height; the details, the line and the buttons keep theirs.
    m_listArea->setRowStretch(2, 1);
    m_listArea->setRowMinimumHeight(3, ui::scaled(10));
    m_listArea->addLayout(buttonRow, 4, 0);
}

// Puts the finished grids into the frame's outer layout, which takes them over as its children. It
// has to follow the calls that make m_leftPane, m_listArea and m_scanBar.
void RecoveryFromImage::CreateMainLayout()
{
    auto* right = pages::zeroGrid();
    right->addLayout(m_listArea, 0, 0);
    right->setRowMinimumHeight(1, ui::scaled(50));
    right->setRowStretch(0, 1);
    auto* content = pages::zeroGrid();
    content->addLayout(m_leftPane, 0, 0);
    content->addLayout(right, 0, 1);
    outerLayout()->addLayout(content, 2, 0);
    outerLayout()->addLayout(m_scanBar, 4, 0);
}

void RecoveryFromImage::connectPageSignals()
{
    // The frame's own Back and Home slots are taken off first. If they stayed connected, one click
    // would run both the frame's handler and this page's, which also has to reload the drive list.
    disconnect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    disconnect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connect(BackButton, &QPushButton::clicked, this, &RecoveryFromImage::OnBackPage);
    connect(HomeButton, &QPushButton::clicked, this, &RecoveryFromImage::OnHomePage);
    connect(scanButton, &QPushButton::clicked, this, &RecoveryFromImage::OnScan);
    connect(addButton, &QPushButton::clicked, this, &RecoveryFromImage::OnAdd);
    connect(removeButton, &QPushButton::clicked, this, &RecoveryFromImage::OnRemove);
    connect(resetButton, &QPushButton::clicked, this, &RecoveryFromImage::OnDefault);
    connect(imageTree, &QTreeWidget::itemClicked, this, &RecoveryFromImage::OnImageClicked);
    // OnLoading reports the list that leavePage asked for; onDriveListLoaded then restores the
    // selection.
    connect(&driveListLoader, &QThreadLoad::OnLoading, this, &RecoveryFromImage::onDriveListLoaded);
}

void RecoveryFromImage::retranslateTexts()
{
    scanButton->setText(tr("Scan"));
    titleLabel->setText(tr("Recovery from Image"));
    addButton->setText(tr("Add"));
    removeButton->setText(tr("Remove"));
    resetButton->setText(tr("Reset"));
    descriptionLabel->setText(tr("All existing drive images that have been found are listed here. ") +
                              tr("To begin recovering your data from any of the images, please select the desired "
                                 "image file from the 'Image Name' section and click on 'Scan' to begin the data "
                                 "recovery process."));
    // Three headings are set. The kind code and the path in columns 3 and 4 are data for the code,
    // not for the user.
    imageTree->setHeaderLabels({QString(19, QLatin1Char(' ')) + tr("Image Name"), QStringLiteral("ID"),
                                QStringLiteral("  ") + tr("Size")});
    // The captions depend on the kind of row shown, so a language change has to write them again
    // for the selected row. An empty list gets the captions of a disk image. The values beside
    // them are not rebuilt here.
    if (imageTree->topLevelItemCount() == 0) {
        setCaptions(DiskImage);
    } else if (QTreeWidgetItem* row = firstSelectedRow()) {
        setCaptions(static_cast<int>(row->text(3).toUInt()));
    }
}

// Italian fixes the description's height and frees its width; the other languages do the reverse.
// Each branch first lifts the limit the other one sets, or a switch would leave both in force:
// going from Italian to German frees the height of 200 and then fixes the width at 210, both
// scaled.
void RecoveryFromImage::applyLanguageGeometry()
{
    const ui::Language lang = ui::tableLanguage();
    if (lang == ui::Language::Italian) {
        descriptionLabel->setMinimumWidth(0);
        descriptionLabel->setMaximumWidth(QWIDGETSIZE_MAX);
        descriptionLabel->setFixedHeight(ui::scaled(200));
    } else {
        const bool wide = lang == ui::Language::German || lang == ui::Language::Spanish;
        descriptionLabel->setMinimumHeight(0);
        descriptionLabel->setMaximumHeight(QWIDGETSIZE_MAX);
        descriptionLabel->setFixedWidth(ui::scaled(wide ? 210 : 190));
    }
    resetButton->setFixedSize(ui::scaled(lang == ui::Language::Chinese ? 90 : 70), ui::scaled(23));
}

void RecoveryFromImage::retranslatePage()
{
    retranslateTexts();
    applyLanguageGeometry();
}

// Volumes inside a disk image have captions of their own; the three kinds of image file share a
// set. With another code, such as 0, the captions stay as they are.
void RecoveryFromImage::setCaptions(int code)
{
    if (code == VolumeInDiskImage) {
        captionLabels[0]->setText(tr("Local Disk Size:"));
        captionLabels[1]->setText(tr("File System:"));
        captionLabels[2]->setText(tr("Local Disk Type:"));
    } else if (code == VolumeImage || code == DiskImage || code == DiscImage) {
        captionLabels[0]->setText(tr("Image Location:"));
        captionLabels[1]->setText(tr("Image Created On:"));
        captionLabels[2]->setText(tr("Image Type:"));
    }
}

// Tooltips are cleared with the texts, or hovering over an empty value would still show the former
// row's text.
void RecoveryFromImage::clearValues()
{
    for (QLabel* l : valueLabels) {
        l->clear();
        l->setToolTip(QString());
    }
}

// Walks the whole tree in display order, volume rows below an image included. When several rows
// are selected, the topmost one counts.
QTreeWidgetItem* RecoveryFromImage::firstSelectedRow() const
{
    for (QTreeWidgetItemIterator it(imageTree); *it; ++it)
        if ((*it)->isSelected())
            return *it;
    return nullptr;
}

// Builds a row and appends it, without testing for duplicates or selecting it; both are the
// caller's task. `code` goes into column 3 as a decimal number, which OnImageClicked and OnScan
// read back.
QTreeWidgetItem* RecoveryFromImage::addImageRow(const QString& path, int code)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, QFileInfo(path).fileName());
    // A negative size is raised to 0 before the cast, since -1 as an unsigned 64-bit number would
    // show as an enormous file.
    row->setText(2, FormatImageSize(static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(path).size(), 0))));
    row->setText(3, QString::number(code));
    row->setText(4, path);
    row->setIcon(0, pages::setIcon(kArea, QStringLiteral("img_CreateImageLogo.png")));
    const QFont font = pages::imagingFont("Segoe UI", 9);
    for (int c = 0; c <= 3; ++c)
        row->setFont(c, font);
    row->setSizeHint(0, QSize(40, 40));
    row->setTextAlignment(2, Qt::AlignCenter);
    row->setToolTip(0, path);
    imageTree->addTopLevelItem(row);
    return row;
}

void RecoveryFromImage::listPartitions(const QString& path)
{
    pages::ListImagePartitions(imageTree, path);
    imageTree->setIconSize(QSize(24, 24));
}

// Lists the history's images afresh and selects the first one accepted. m_loadedPaths must be
// empty on entry: the tree is cleared here, but paths still in that list would be skipped. For a
// history of A, A, a deleted B and C, with A and C valid, the rows are A and C, and A is selected.
void RecoveryFromImage::loadHistory()
{
    imageTree->clear();
    bool first = true;
    for (const QString& path : pages::imagingHistoryPaths()) {
        if (path.isEmpty() || m_loadedPaths.contains(path) || !QFileInfo::exists(path))
            continue;
        const int code = pages::imageListCodeOfFile(path);
        // Files refused here are passed over without a message; the user did not pick them just
        // now, unlike those in addImageFile.
        if (code == 0)
            continue;
        QTreeWidgetItem* row = addImageRow(path, code);
        m_loadedPaths << path;
        imageTree->setIconSize(QSize(24, 24));
        if (code == DiskImage)
            listPartitions(path);
        // `first` stays true until a row has been accepted, so skipped paths do not use it up. The
        // row is then handled as if clicked, which fills the details and enables Scan.
        if (first) {
            first = false;
            imageTree->setCurrentItem(row);
            row->setSelected(true);
            m_selectedImagePath = path;
            m_selectedRowKind = code;
            OnImageClicked(row, 0);
        }
    }
    // Still true here means that no image was listed, so there is nothing to scan or describe.
    if (first) {
        scanButton->setEnabled(false);
        clearValues();
    }
}

// Forgets the loaded paths before reading the history; otherwise loadHistory would clear the tree
// and then skip every path it had listed before.
void RecoveryFromImage::ResetImageList()
{
    m_loadedPaths.clear();
    loadHistory();
    imageListFrame->show();
}

// Returns the list to what the history holds: rows taken out with Remove come back, and files put
// in with Add go unless the history names them.
void RecoveryFromImage::OnDefault()
{
    imageTree->clear();
    m_loadedPaths.clear();
    loadHistory();
}

void RecoveryFromImage::OnAdd()
{
    // The chooser answers once closed; the page may be gone by then.
    auto chosen = [page = QPointer<RecoveryFromImage>(this)](const QString& path) {
        if (page)
            page->addImageFile(path);
    };
    // A chooser set from outside replaces the file dialog; both hand the path to the same
    // callback.
    if (askImagePath) {
        askImagePath(this, std::move(chosen));
    } else {
        QFileDialog::Options options;
        // In languages other than English Qt's own dialog is used, since a native one follows the
        // system's language and not the program's.
        if (ui::tableLanguage() != ui::Language::English)
            options |= QFileDialog::DontUseNativeDialog;
        ui::askOpenFileName(this, tr("Open File"), QStringLiteral(":/"), QString(), options, std::move(chosen));
    }
}

// Takes the chosen path through the duplicate test, the image check and the disc test, then adds,
// selects and clicks the row. An empty path, as from a cancelled dialog, does nothing. A path
// already listed ends the call before the selection is touched.
void RecoveryFromImage::addImageFile(const QString& path)
{
    if (path.isEmpty())
        return;
    for (QTreeWidgetItemIterator it(imageTree); *it; ++it)
        if ((*it)->text(4) == path)
            return;
    // firstSelectedRow takes the topmost selected row and the new one is appended below the
    // others, so an older selection must not remain.
    imageTree->clearSelection();
    const pages::ImageFileCheck check = pages::checkImageFile(path);
    // A CD/DVD image (an ISO 9660 or UDF disc, also one this program made)
    // opens as a disc in a drive of its own.
    const int code = check.code == 0 && pages::isDiscImageFile(path) ? int(DiscImage) : check.code;
    if (code == 0) {
        // Never silent: the reader's notice where it gives one, and why.
        const QString heading = check.notice ? QCoreApplication::translate("ImageTrailer", check.notice)
                                             : tr("The file cannot be added.");
        if (showMessage)
            showMessage(heading, check.reason);
        else
            ShowMediumMessage(heading, check.reason);
        return;
    }
    QTreeWidgetItem* row = addImageRow(path, code);
    m_selectedRowKind = code;
    imageTree->setCurrentItem(row);
    row->setSelected(true);
    m_selectedImagePath = path;
    // A whole disk also gets rows for the volumes found in it, so that one of them can be scanned
    // alone.
    if (code == DiskImage)
        listPartitions(path);
    OnImageClicked(row, 0);
}

// Takes the row out of the list; the image file and the history are left alone. Qt may move the
// selection to a neighbour when a row is deleted, so the selection is looked up again and the
// details follow it.
void RecoveryFromImage::OnRemove()
{
    QTreeWidgetItem* row = firstSelectedRow();
    if (row)
        delete row;   // takes its volume rows with it
    if (QTreeWidgetItem* next = firstSelectedRow()) {
        OnImageClicked(next, 0);
        return;
    }
    scanButton->setEnabled(false);
    clearValues();
}

// Makes the clicked row the source to scan, by its kind code in column 3. Trailer-backed images
// and volumes work on the shared drive state, while discs are just described. loadHistory,
// addImageFile, OnRemove and OnScan call this directly to get the effect of a click.
void RecoveryFromImage::OnImageClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    m_selectedImagePath = item->text(4);
    m_selectedRowKind = static_cast<int>(item->text(3).toUInt());
    // Scan goes off first and comes back only in a branch that succeeds, so a row that cannot be
    // read does not inherit the former row's enabled button.
    scanButton->setEnabled(false);
    GlobalApp& app = GlobalAppInstance();
    if (m_selectedRowKind == VolumeImage || m_selectedRowKind == DiskImage) {
        // The tree is disabled while the image is read and enabled again on both outcomes below.
        imageTree->setEnabled(false);
        ui::setSetPixmap(infoPixmapLabel, kArea, QStringLiteral("img_DriveMedium.png"));
        const ImageTrailerOutcome outcome = ReadImageTrailer(app.drives, m_selectedImagePath);
        if (outcome.status == ImageTrailerStatus::Accepted) {
            setCaptions(m_selectedRowKind);
            pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + m_selectedImagePath);
            pages::setImagingValueText(valueLabels[1],
                                       QStringLiteral(" : ") + StoredDateTextIn(outcome.createdText, languageLocale()));
            pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + pages::imageTypeTextOf(outcome.kind));
            // The sector range comes from the count stored in the trailer, which this second read
            // supplies; `outcome` is used just for the date and the kind.
            const ImageTrailerRead read = ReadImageTrailerFile(m_selectedImagePath);
            ::SetSectorRangeFromImage(app.drives.sectorRange, read.storedCount);
            scanButton->setEnabled(true);
        }
        imageTree->setEnabled(true);
    } else if (m_selectedRowKind == DiscImage) {
        // The disc itself is not opened yet; scanDisc does that when Scan is pressed. A file
        // without an accepted trailer can therefore still be scanned from here.
        ui::setSetPixmap(infoPixmapLabel, kArea, QStringLiteral("img_DriveMedium.png"));
        setCaptions(m_selectedRowKind);
        // Made here: the date its trailer records; else the file's date.
        const ImageTrailerRead read = ReadImageTrailerFile(m_selectedImagePath);
        const QString created = read.status == ImageTrailerStatus::Accepted
                                    ? StoredDateTextIn(read.trailer.createdText, languageLocale())
                                    : FormatImageCreationText(QFileInfo(m_selectedImagePath).lastModified(), languageLocale());
        pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + m_selectedImagePath);
        pages::setImagingValueText(valueLabels[1], QStringLiteral(" : ") + created);
        pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + pages::imageTypeTextOf(kImageKindOptical));
        scanButton->setEnabled(true);
    } else if (m_selectedRowKind == VolumeInDiskImage) {
        imageTree->setEnabled(false);
        ui::setSetPixmap(infoPixmapLabel, kArea, QStringLiteral("img_DriveMedium.png"));
        // Column 1 holds the volume's id and column 4 the image it lies in; together they find the
        // node. Null means the volume could not be selected, and the details are then emptied.
        const DriveListNode* node = SelectImageVolume(app.drives, m_selectedImagePath, item->text(1).toULongLong());
        setCaptions(m_selectedRowKind);
        if (node) {
            const ImageVolumeDetails d = ImageVolumeDetailsOf(*node);
            pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + d.sizeText);
            valueLabels[1]->setText(QStringLiteral(" : ") + d.fsName);
            valueLabels[1]->setToolTip(QString());
            pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + tr(d.typeText));
            if (node->volume)
                SetSectorRangeFromVolume(app.drives.sectorRange, *node->volume);
            scanButton->setEnabled(true);
        } else {
            clearValues();
        }
        imageTree->setEnabled(true);
    }
    // Kept after the branches, when the current drive is settled. It has to outlast the drive
    // list, as onDriveListLoaded uses it to find the drive in the next one.
    m_selection = SelectionOf(app.drives.CurrentDrive);
}

// A double click is a click followed by Scan. Rows with another code are ignored, including 0,
// which an empty column 3 reads as.
void RecoveryFromImage::OnItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    const int code = static_cast<int>(item->text(3).toUInt());
    if (code != VolumeImage && code != DiskImage && code != VolumeInDiskImage && code != DiscImage)
        return;
    OnImageClicked(item, column);
    OnScan();
}

// Chooses the way by the row's kind: a disc goes to scanDisc, a volume to a quick scan in a
// results window, and a disk image to the lost-partition page, which searches the disk for
// volumes.
void RecoveryFromImage::OnScan()
{
    QTreeWidgetItem* row = firstSelectedRow();
    GlobalApp& app = GlobalAppInstance();
    // The row can still be selected although the drive is gone: scanDisc, for one, sets the
    // current drive to null. Clicking the row again in code restores it before the scan.
    if (row && !app.drives.CurrentDrive)
        OnImageClicked(row, 0);
    const int code = row ? static_cast<int>(row->text(3).toUInt()) : 0;
    if (code == DiscImage) {
        scanDisc(row->text(4));
        return;
    }
    if (code == VolumeImage || code == VolumeInDiskImage) {
        // Tested before the page hides, so that without a drive or a scan starter the user still
        // has this page in front.
        if (!app.drives.CurrentDrive || !pages::scanStarter())
            return;
        // setChecked does not emit clicked, so the slot is called by hand to bring the tool strip
        // in line with the button.
        FlatMenuButton->setChecked(false);
        OnFlatMenuClicked();
        hide();
        // Drops a disc chosen by an earlier scanDisc, since this scan reads the selected volume.
        app.drives.OpticalSource = 0;
        // A fresh results window whose way back leads here, quick scan.
        pages::scanStarter()(this, false);
        return;
    }
    SearchLostPartition* lost = app.pages.LostPartitionPage.get();
    if (!lost)
        return;
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    lost->show();
    lost->ResetSearchPage();
    lost->ResetFlatMenu();
    lost->SetImageSource(true);
    // The lost-partition page is used again for later scans. Without UniqueConnection each Scan
    // would add a connection, and after three scans one Back would call OnThisPage three times.
    connect(lost, &PageFrame::OnGoBack, this, &RecoveryFromImage::OnThisPage, Qt::UniqueConnection);
}

// Opens the file as a disc and starts its scan. The starter is tested first, so that nothing has
// changed if there is none.
void RecoveryFromImage::scanDisc(const QString& path)
{
    GlobalApp& app = GlobalAppInstance();
    if (!pages::scanStarter())
        return;
    // The disc is read from its file, not through the image reading of
    // this page's other rows.
    app.drives.ImageSourceActive.store(0);
    app.raid.RaidSourceActive.store(0);
    const std::optional<pages::OpticalDrive> disc = pages::offerDiscImage(path);
    // The disc is dereferenced only when the file was accepted, as || stops at the first true
    // side. On either failure the page stays visible behind the message.
    if (!disc || !pages::selectOpticalSource(*disc)) {
        const QString heading = tr("The disc cannot be read.");
        const QString reason = tr("\"%1\" cannot be read as a CD or DVD.").arg(QFileInfo(path).fileName());
        if (showMessage)
            showMessage(heading, reason);
        else
            ShowMediumMessage(heading, reason);
        return;
    }
    // The source is now the disc, so no drive stays current; OnScan selects one again when an
    // image or volume row is scanned next.
    app.drives.setCurrentDrive(nullptr, nullptr);
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    // A fresh results window whose way back leads here, the disc's scan.
    pages::scanStarter()(this, false);
}

// The way back from the lost-partition page: shows this page again with its list and selection as
// they were left.
void RecoveryFromImage::OnThisPage()
{
    show();
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
}

// The part Back and Home share. Volumes found by the lost-partition search are removed while the
// old drive list still stands, and only then is the new list asked for.
void RecoveryFromImage::leavePage()
{
    if (SearchLostPartition* lost = GlobalAppInstance().pages.LostPartitionPage.get())
        lost->RemoveFoundVolumeNodes();
    // Leaves image reading at once; the live list is built off the GUI thread.
    ReloadDriveList(driveListLoader);
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
}

// Runs when the loader reports, by which time leavePage has normally hidden the page. m_selection
// dates from the last row click.
void RecoveryFromImage::onDriveListLoaded()
{
    // The image's node is gone with the old list: take the page's drive
    // again by id, or none.
    ReselectDrive(GlobalAppInstance().drives, m_selection);
}

// The signal comes last, so whoever shows the former page does so after this one has hidden and
// the reload has begun.
void RecoveryFromImage::OnBackPage()
{
    leavePage();
    Q_EMIT OnGoBack();
}

void RecoveryFromImage::OnHomePage()
{
    leavePage();
    // With no main window registered, the page has still been left and hidden; nothing else is
    // shown from here.
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}
