/*
 * Copies a source into an image file on a worker object while showing its progress, then lists
 * what the image holds and starts a scan of the row picked. StartImaging keeps the run asked for
 * and hands it to the worker; the worker's signals move the graph and labels and end in one of
 * three result slots, which all lead to showResult. showResult swaps the progress area for the
 * image list, and a row click there fills the details and the shared sector range that a scan then
 * uses. m_running holds from the start until the result and blocks Back, Home and closing, while
 * m_resultState decides which texts are shown.
 */
#include "pages/creating_image_window.h"

#include "core/date_time.h"
#include "core/global_app.h"
#include "core/image_trailer.h"
#include "core/sector_range.h"
#include "core/startup_language.h"
#include "imaging/image_volumes.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/scan_start.h"
#include "platform/history_ring.h"
#include "widgets/image_trailer_notice.h"
#include "widgets/lab_dialogs.h"
#include "widgets/message_dialogs.h"
#include "widgets/round_graphs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kArea = QStringLiteral("CreateImage");
constexpr int kKeepCreatingImage = 6;
// The worker's progress steps.
constexpr double kGraphSteps = 695.0;

} // namespace

// The widgets come first: CreateMainLayout places the panes the earlier calls stored, and
// retranslateTexts writes into labels and buttons that must exist by then.
CreatingImageWindow::CreatingImageWindow(QWidget* parent)
    : ImagingPageFrame(pages::ImagingPage::CreatingImage, parent)
{
    // Registers this window as the current one, replacing the window of an earlier run if that
    // still exists.
    GlobalAppInstance().pages.CreatingImageInstance = this;
    buildImagingFrame();
    CreateBottomButtonLayout();
    CreateLeftCreateImageLayout();
    CreateRightImagingLayout();
    CreateMainLayout();
    retranslateTexts();
    finishFrame();
    scanButton->setEnabled(false);
}

CreatingImageWindow::~CreatingImageWindow()
{
    GlobalApp& app = GlobalAppInstance();
    // A later window may have registered itself in the meantime. Clearing the pointer without this
    // test would make that newer window unreachable through the global state.
    if (app.pages.CreatingImageInstance == this)
        app.pages.CreatingImageInstance = nullptr;
}

// Stop starts disabled until StartImaging has a path, and Scan starts hidden. showResult later
// hides Stop and, unless the run failed, shows Scan in its place.
void CreatingImageWindow::CreateBottomButtonLayout()
{
    stopButton = new QPushButton;
    scanButton = new QPushButton;
    for (QPushButton* b : {stopButton, scanButton}) {
        b->setFixedSize(ui::scaled(117), ui::scaled(32));
        b->setFont(pages::imagingFont("Segoe UI", 12));
    }
    stopButton->setStyleSheet(pages::pictureButtonSheet(QStringLiteral("RecoverPage"), QStringLiteral("img_Stop.png")));
    scanButton->setStyleSheet(pages::pictureButtonSheet(QStringLiteral("RecoverLocation"), QStringLiteral("img_Scan.png")));
    stopButton->setEnabled(false);
    scanButton->hide();
    scanButton->setEnabled(false);
    auto* buttons = pages::zeroGrid();
    // The empty stretching column takes all spare width and so pushes both buttons to the right
    // edge.
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(stopButton, 0, 1, Qt::AlignCenter);
    buttons->addWidget(scanButton, 0, 2, Qt::AlignCenter);
    buttons->setColumnMinimumWidth(3, ui::scaled(20));
    m_bottomBar = pages::makeImagingBottomBar(buttons);
}

void CreatingImageWindow::CreateLeftCreateImageLayout()
{
    const pages::ImagingLeftPane pane = pages::makeImagingLeftPane(9, QColor(80, 80, 80), QColor(118, 116, 108));
    m_leftPane = pane.layout;
    titleLabel = pane.title;
    descriptionLabel = pane.description;
}

// Builds the details box and, below it, two areas in rows of their own of which one is visible at
// a time: the progress area during the run, the image list after showResult has swapped them.
void CreatingImageWindow::CreateRightImagingLayout()
{
    // Details box.
    const pages::ImagingDetailsBox details = pages::makeImagingDetailsBox();
    drivePixmapLabel = details.picture;
    for (int i = 0; i < 3; ++i) {
        headingLabels[i] = details.captions[i];
        valueLabels[i] = details.values[i];
    }
    auto* separatorBox = new QVBoxLayout;
    separatorBox->setContentsMargins(0, 0, 0, 0);
    separatorBox->addWidget(pages::makeImagingLine());

    // Progress area.
    progressArea = new QFrame;
    auto* graphFrame = new QFrame;
    graphFrame->setFixedSize(210, 210);
    graph = new QCreateImageGraph(graphFrame);
    graph->setGeometry(0, 0, 210, 210);
    QPalette pal = graph->palette();
    pal.setBrush(QPalette::AlternateBase, Qt::black);
    pal.setColor(QPalette::Text, Qt::yellow);
    graph->setPalette(pal);
    graph->SetStartAngle(-135);
    graph->SetDecimals(0);
    const QColor green(35, 199, 104);
    // All three stops have the same colour, so the gradient draws as one solid green.
    graph->SetGradientStops({{0, green}, {0.5, green}, {1, green}});
    // A provisional maximum, in force until the worker announces its steps and
    // CreateImageMaxProgressForDisk sets the real one.
    graph->setRange(graph->minimum(), 100);
    graph->setValue(0.0);
    GlobalAppInstance().ui.GraphMode = 2;
    graphCaptionLabel = new QLabel;
    graphCaptionLabel->setFont(pages::imagingFont("Segoe UI", 10));
    graphCaptionLabel->setAlignment(Qt::AlignCenter);
    operationLabel = new QLabel;
    operationLabel->setFont(pages::imagingFont("Segoe UI SemiBold", 10));
    operationLabel->setWordWrap(true);
    pathLabel = new QLabel;
    pathLabel->setFont(pages::imagingFont("Segoe UI", 9));
    pathLabel->setWordWrap(true);
    // Together with the word wrap this lets a long path break into lines instead of widening the
    // whole window.
    pathLabel->setMaximumWidth(ui::scaled(360));
    sectorLabel = new QLabel;
    sectorLabel->setFont(pages::imagingFont("Segoe UI SemiBold", 10));
    for (QLabel* l : {operationLabel, pathLabel, sectorLabel})
        pages::setLabelColours(l, QColor(70, 70, 70), QColor(120, 120, 120));
    auto* graphColumn = pages::zeroGrid();
    graphColumn->addWidget(graphFrame, 0, 0);
    graphColumn->addWidget(graphCaptionLabel, 1, 0);
    auto* textColumn = pages::zeroGrid();
    textColumn->addWidget(operationLabel, 0, 0);
    textColumn->addWidget(pathLabel, 1, 0);
    textColumn->setRowMinimumHeight(2, ui::scaled(10));
    textColumn->addWidget(sectorLabel, 3, 0);
    auto* area = pages::marginGrid(ui::scaled(20), 0, ui::scaled(20), 0);
    // Rows 0 and 2 stretch equally, which keeps the graph and its texts centred vertically between
    // them.
    area->setRowStretch(0, 1);
    area->addLayout(graphColumn, 1, 0);
    area->setColumnMinimumWidth(1, ui::scaled(20));
    area->addLayout(textColumn, 1, 2, Qt::AlignVCenter);
    area->setRowStretch(2, 1);
    progressArea->setLayout(area);

    // Image list area.
    imageListArea = new QFrame;
    resultLabel = new QLabel;
    pages::setLabelColours(resultLabel, QColor(0, 0, 0), QColor(120, 120, 120));
    resultLabel->setWordWrap(true);
    imageList = pages::makeImageTree();
    auto* listGrid = pages::marginGrid(ui::scaled(20), 0, ui::scaled(20), 0);
    listGrid->addWidget(resultLabel, 0, 0);
    listGrid->setRowMinimumHeight(0, ui::scaled(50));
    listGrid->addWidget(imageList, 1, 0);
    imageListArea->setLayout(listGrid);
    imageListArea->hide();

    m_rightPane = pages::zeroGrid();
    m_rightPane->addWidget(details.frame, 0, 0);
    m_rightPane->addLayout(separatorBox, 1, 0);
    m_rightPane->addWidget(progressArea, 2, 0);
    m_rightPane->addWidget(imageListArea, 3, 0);
}

void CreatingImageWindow::CreateMainLayout()
{
    auto* right = pages::zeroGrid();
    right->addLayout(m_rightPane, 0, 0, Qt::AlignTop);
    right->setRowMinimumHeight(1, ui::scaled(50));
    right->setRowStretch(0, 1);
    auto* content = pages::zeroGrid();
    content->addLayout(m_leftPane, 0, 0);
    content->addLayout(right, 0, 1);
    outerLayout()->addLayout(content, 2, 0);
    outerLayout()->addLayout(m_bottomBar, 4, 0);
}

void CreatingImageWindow::connectPageSignals()
{
    // The inherited handlers are taken off first so that a click runs this window's slots alone.
    // Those refuse to leave during a run and tidy up before the window hides; with both connected,
    // the inherited navigation would run as well.
    disconnect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    disconnect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connect(BackButton, &QPushButton::clicked, this, &CreatingImageWindow::OnBackPage);
    connect(HomeButton, &QPushButton::clicked, this, &CreatingImageWindow::OnHomePage);
    connect(stopButton, &QPushButton::clicked, this, &CreatingImageWindow::OnStop);
    connect(scanButton, &QPushButton::clicked, this, &CreatingImageWindow::OnScan);
    // These use the default connection type, so a signal emitted on another thread is queued and
    // its slot runs on this window's thread, where touching widgets is allowed.
    connect(&worker, &QCreateImageThread::CreateImageDisplayLable, this,
            &CreatingImageWindow::CreateImageDisplayLableForDisk);
    connect(&worker, &QCreateImageThread::MaximumCreateImageProgress, this,
            &CreatingImageWindow::CreateImageMaxProgressForDisk);
    connect(&worker, &QCreateImageThread::CreateImageProgressValue, this, &CreatingImageWindow::CreateImageProgValForDisk);
    connect(&worker, &QCreateImageThread::CreateImageSectorRead, this,
            &CreatingImageWindow::CreateImageSectorReadForDisk);
    connect(&worker, &QCreateImageThread::OnCreateImageSuccess, this, &CreatingImageWindow::OnCreateImageSuccessResult);
    connect(&worker, &QCreateImageThread::OnCreateImageAbort, this, &CreatingImageWindow::OnCreateImageAbortResult);
    connect(&worker, &QCreateImageThread::OnCreateImageFailed, this, &CreatingImageWindow::OnCreateImageFailedResult);
    connect(&worker, &QCreateImageThread::DiskSpaceFullWarning, this, &CreatingImageWindow::OnDiskSpaceLow);
    connect(imageList, &QTreeWidget::itemClicked, this, &CreatingImageWindow::OnImageClicked);
}

// Writes the texts from the stored state alone, so it can run again at any moment: on
// construction, after a language change and from showResult. A text that has to survive a language
// change needs its source kept in a member, as m_failure is for the failure reason.
void CreatingImageWindow::retranslateTexts()
{
    stopButton->setText(tr("Stop"));
    scanButton->setText(tr("Scan"));
    titleLabel->setText(tr("Create Image"));
    descriptionLabel->setText(
        tr("Create exact replica of the drive or partition you wish to recover data from to speed up the recovery "
           "process. ") +
        tr("Select the drive or partition and click on 'Start Imaging' to begin the process. ") +
        tr("To create an image of a particular region select the region through 'Advanced Settings' below. "));
    graphCaptionLabel->setText(tr("Creating Image"));
    imageList->setHeaderLabels({QString(19, QLatin1Char(' ')) + tr("Image Name"), QStringLiteral("ID"),
                                QStringLiteral("  ") + tr("Size")});
    // Before StartImaging has stored a path there is nothing to announce, and the label stays
    // empty.
    if (!m_imagePath.isEmpty())
        operationLabel->setText(tr("Creating and saving image at: "));
    switch (m_resultState) {
    case Created: resultLabel->setText(tr("Image Created Successfully")); break;
    case Aborted: resultLabel->setText(tr("Image Aborted")); break;
    case Failed: resultLabel->setText(tr("Image could not be created: %1").arg(m_failure)); break;
    default: break;
    }
    // During a run code 0 selects the start and end sector headings. Afterwards the code of the
    // row clicked last decides, so the headings keep matching the values beside them.
    setDetailHeadings(m_resultState == Imaging ? 0 : m_selectedCode);
    // The type is kept as its untranslated source text or as a kind number, so it can be put into
    // the new language here. At most one of the two is set; with neither set the third value, such
    // as an end sector, is left alone.
    if (m_selectedTypeText)
        pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + tr(m_selectedTypeText));
    else if (m_selectedImageKind && m_resultState != Imaging)
        pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + pages::imageTypeTextOf(m_selectedImageKind));
}

// Chooses the three headings for the kind of row shown. Codes other than the three image rows mean
// the source of the run, where the first heading depends on the kind of the current drive.
void CreatingImageWindow::setDetailHeadings(int code)
{
    switch (code) {
    case VolumeImage:
    case DiskImage:
        headingLabels[0]->setText(tr("Image Location:"));
        headingLabels[1]->setText(tr("Image Created On:"));
        headingLabels[2]->setText(tr("Image Type:"));
        break;
    case VolumeInDiskImage:
        headingLabels[0]->setText(tr("Local Disk Size:"));
        headingLabels[1]->setText(tr("File System:"));
        headingLabels[2]->setText(tr("Local Disk Type:"));
        break;
    default: {
        const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
        // Outside a run, or with no current drive, the first heading keeps its text. After a
        // failure it therefore still names the kind of source that was being copied.
        if (m_resultState == Imaging && m_running && node) {
            switch (node->kind) {
            case kFixedDisk: headingLabels[0]->setText(tr("Physical Disk")); break;
            case kVolume:
            case kExtPartition:
            case kMacVolume: headingLabels[0]->setText(tr("Local Disk")); break;
            case kRemovableDisk: headingLabels[0]->setText(tr("Removable Disk")); break;
            case kOpticalDrive: headingLabels[0]->setText(tr("CD")); break;
            default: headingLabels[0]->clear(); break;
            }
        }
        headingLabels[1]->setText(tr("Start Sector"));
        headingLabels[2]->setText(tr("End Sector"));
        break;
    }
    }
}

void CreatingImageWindow::retranslatePage()
{
    retranslateTexts();
    // The worker's last sector line is in the earlier language; its next
    // report fills the line again.
    if (m_running)
        sectorLabel->clear();
}

// StartImaging switches the navigation off and showResult switches it on again, so each way a run
// can end has to pass through showResult or the user stays locked in.
void CreatingImageWindow::setNavigationEnabled(bool enabled)
{
    for (QPushButton* b : {BackButton, HomeButton, AboutButton, SettingsButton, HelpButton, LabServicesButton})
        if (b)
            b->setEnabled(enabled);
}

// An empty path starts nothing and leaves the buttons as they were. Otherwise the window enters
// its running state before the worker is started, because the slots and headings that answer the
// worker test m_running. A refused start goes through the normal failure result, which also gives
// the navigation back.
void CreatingImageWindow::StartImaging(const QString& path, const QString& startText, const QString& endText,
                                       bool replaceExisting)
{
    m_imagePath = path;
    if (path.isEmpty())
        return;
    operationLabel->setText(tr("Creating and saving image at: "));
    pathLabel->setText(path);
    setNavigationEnabled(false);
    stopButton->setEnabled(true);
    m_running = true;
    // Kept for the check after a success. The end is exclusive: a start of 100 and an end of 300
    // ask for 200 sectors, 100 to 299.
    m_requestedStart = ParseSectorRangeText(startText);
    m_requestedEnd = ParseSectorRangeText(endText);
    // The order matters: the range is set first, and when the worker refuses it the second call is
    // not made, so no job starts with a range left from before.
    if (!worker.SetRange(startText, endText) || !worker.StartImaging(path, replaceExisting)) {
        m_running = false;
        OnCreateImageFailedResult(tr("Another image is being written."));
    }
    // The path is in the history whatever the job's outcome.
    SaveImagingHistory(path);
}

void CreatingImageWindow::SaveImagingHistory(const QString& path)
{
    platform::RememberInHistoryRing(QStringLiteral("Imaging"), QStringLiteral("ImagingCount"), path);
}

void CreatingImageWindow::CreateImageMaxProgressForDisk()
{
    graph->setRange(graph->minimum(), kGraphSteps);
    graph->setValue(0.0);
}

// Values outside the graph's range are held at its ends: with the maximum of 695, a report of 700
// shows as 695. The value is cut to 32 bits first, and one that turns negative as an int lands on
// the minimum.
void CreatingImageWindow::CreateImageProgValForDisk(ulong value)
{
    const int v = static_cast<int>(static_cast<std::uint32_t>(value));
    const double clamped = std::clamp(static_cast<double>(v), graph->minimum(), graph->maximum());
    // Skips reports that change nothing, so the graph is not set again for the same value.
    if (clamped != graph->value())
        graph->setValue(clamped);
}

// Shows the source and the run when the worker reports them. For a start of 100 and an end of 300
// the labels read 100 and 299; an end not above the start is shown as it is.
void CreatingImageWindow::CreateImageDisplayLableForDisk(QString name, ulong start, ulong end, uint)
{
    setDetailHeadings(0);
    // Both are cleared because retranslateTexts would otherwise write an image type over the end
    // sector shown in the third value.
    m_selectedTypeText = nullptr;
    m_selectedImageKind = 0;
    pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + name);
    valueLabels[1]->setText(QStringLiteral(" : ") + QString::number(static_cast<std::uint32_t>(start)));
    // The last sector copied, as the range dialog shows it.
    const auto first = static_cast<std::uint32_t>(start);
    auto last = static_cast<std::uint32_t>(end);
    if (last > first)
        --last;
    valueLabels[2]->setText(QStringLiteral(" : ") + QString::number(last));
}

void CreatingImageWindow::CreateImageSectorReadForDisk(QString text1, QString)
{
    sectorLabel->setText(text1);
}

void CreatingImageWindow::OnCreateImageSuccessResult()
{
    // A success claims the whole run: the image's trailer must record
    // exactly the run asked for, and the data before the trailer must be
    // that many sectors long, byte for byte.
    const ImageTrailerRead read = ReadImageTrailerFile(m_imagePath);
    // The comparison guards the unsigned subtraction, which would wrap to a huge count if the end
    // lay below the start.
    const std::uint64_t asked = m_requestedEnd > m_requestedStart ? m_requestedEnd - m_requestedStart : 0;
    const std::uint64_t sectorBytes = read.trailer.kind == kImageKindOptical ? 2048 : 512;
    const qint64 fileSize = QFileInfo(m_imagePath).size();
    // What follows the data in the file: the descriptor, whose size depends on the kind, and one
    // closing block. A file shorter than this counts as holding no data, which again keeps the
    // subtraction from wrapping.
    const std::uint64_t tail = imageDescriptorWritten(read.trailer.kind) + kImageBlockSize;
    const std::uint64_t dataBytes =
        fileSize > 0 && static_cast<std::uint64_t>(fileSize) >= tail ? static_cast<std::uint64_t>(fileSize) - tail : 0;
    const std::uint64_t held = dataBytes / sectorBytes;
    // Compares bytes, since the sector count is rounded down. For 100 sectors of 512 bytes exactly
    // 51,200 data bytes are needed; 51,300 would still divide to 100 but are refused. The rounded
    // count serves the message only.
    bool whole = read.status == ImageTrailerStatus::Accepted && dataBytes == asked * sectorBytes;
    // An image whose trailer names a kind must also record the same start and end, so a run of the
    // right length from the wrong place is refused too.
    if (whole && read.trailer.kind != kImageKindNone)
        whole = read.trailer.hasExtent && read.trailer.rangeStart == m_requestedStart &&
            read.trailer.rangeEnd == m_requestedEnd;
    if (!whole) {
        OnCreateImageFailedResult(tr("the image holds %1 sectors where %2 were to be copied.").arg(held).arg(asked));
        return;
    }
    showResult(Created);
}

void CreatingImageWindow::OnCreateImageAbortResult()
{
    showResult(Aborted);
}

void CreatingImageWindow::OnCreateImageFailedResult(QString reason)
{
    // Must be stored before showResult, which has retranslateTexts put it into the result line.
    m_failure = reason;
    showResult(Failed);
}

void CreatingImageWindow::OnDiskSpaceLow()
{
    // The failure result already names the reason (no room, a write error).
}

// The single end of every run. It clears m_running first, so a late Yes to the stop question has
// no effect, and sets m_resultState before retranslateTexts, which picks the result line from it.
// An aborted run gets the image list as well, since its file may still exist; a failed one gets
// only the message and the navigation.
void CreatingImageWindow::showResult(int state)
{
    m_running = false;
    progressArea->hide();
    imageListArea->show();
    stopButton->hide();
    m_resultState = state;
    resultLabel->setFont(pages::imagingFont("Segoe UI", 12));
    retranslateTexts();
    imageList->clear();
    if (state == Failed) {
        // Nothing was made that could be scanned.
        scanButton->hide();
        scanButton->setEnabled(false);
    } else {
        scanButton->show();
        scanButton->setEnabled(false);
        GlobalApp& app = GlobalAppInstance();
        if (QFileInfo::exists(m_imagePath)) {
            const ImageTrailerOutcome outcome = CheckImageTrailer(app.drives, m_imagePath);
            ShowImageTrailerNotice(outcome.status, ImageTrailerReader::Check);
        }
        FillCreatedImageList();
        QTreeWidgetItemIterator it(imageList);
        // The iterator gives null for an empty list. Nothing is selected then and Scan stays
        // disabled.
        if (*it) {
            imageList->setCurrentItem(*it);
            (*it)->setSelected(true);
            // Selecting a row in code does not emit itemClicked, so the handler is called directly
            // to fill the details and enable Scan.
            OnImageClicked(*it, 0);
        }
    }
    setNavigationEnabled(true);
}

// Lists the images in the drive list, with the volumes inside a disk image as child rows. Columns
// 3 to 5 carry data for the click handler: the row code, the image path and, for an inner volume,
// its start sector. A row without a code shows but cannot be scanned.
void CreatingImageWindow::FillCreatedImageList()
{
    imageList->clear();
    imageList->setIconSize(QSize(45, 45));
    const QFont a = pages::imagingFont("Segoe UI SemiBold", 10);
    const QFont b = pages::imagingFont("Segoe UI", 10);
    const QIcon imageIcon = pages::setIcon(kArea, QStringLiteral("img_CreateImageLogo.png"));
    const QIcon volumeIcon = pages::setIcon(kArea, QStringLiteral("img_DriveMedium.png"));
    GlobalApp& app = GlobalAppInstance();
    // The local shared pointer keeps the list and its nodes alive for the whole loop, even if
    // another list takes its place meanwhile.
    const std::shared_ptr<DriveList> list = app.drives.list;
    if (!list)
        return;
    // The child rows' names go into the nodes: a new list installed whole.
    for (DriveListNode* n = list->head(); n; n = n->next) {
        if (n->kind != kImageFixedDisk && n->kind != kImageVolume && n->kind != kImageOptical &&
            n->kind != kImageRemovableDisk)
            continue;
        auto* row = new QTreeWidgetItem;
        row->setText(0, n->name);
        row->setText(1, QString::number(n->id));
        row->setText(2, pages::nodeSizeTextOf(*n));
        row->setTextAlignment(2, Qt::AlignCenter);
        // An optical image gets neither code nor path. Its empty column 3 reads as 0 in
        // OnImageClicked, which then leaves Scan disabled.
        if (n->kind != kImageOptical) {
            row->setIcon(0, imageIcon);
            row->setText(3, QString::number(n->kind == kImageVolume ? VolumeImage : DiskImage));
            row->setText(4, n->imagePath);
        }
        imageList->addTopLevelItem(row);
        if (n->kind == kImageFixedDisk || n->kind == kImageRemovableDisk) {
            int children = 0;
            for (DriveListNode* v = list->head(); v; v = v->next) {
                // Inner volumes belong to a disk image by having the same image path. They may
                // stand anywhere in the list, so the whole list is searched for each disk row;
                // nodes without volume data have nothing to show and are passed over.
                if (v->kind != kImageInnerVolume || v->imagePath != n->imagePath || !v->volume)
                    continue;
                auto* child = new QTreeWidgetItem(row);
                const QString root = v->volume->rootPath.left(32);
                const QString size = v->volume->sizeText.left(32);
                child->setText(0, root);
                child->setText(1, QString::number(v->id));
                child->setText(2, size);
                child->setTextAlignment(2, Qt::AlignCenter);
                child->setText(3, QString::number(VolumeInDiskImage));
                child->setText(4, n->imagePath);
                child->setText(5, QString::number(v->volume->startSector));
                child->setIcon(0, volumeIcon);
                child->setToolTip(0, row->text(0));
                child->setSizeHint(0, QSize(50, 50));
                for (int c = 0; c <= 2; ++c)
                    child->setFont(c, b);
                child->setFont(0, a);
                v->name = root;
                // Cut a second time because 32 characters can become more than 32 bytes in the
                // local encoding.
                v->sizeText = size.toLocal8Bit().left(32);
                ++children;
            }
            // Done here because setExpanded works only on a row that is already in a tree, and it
            // was added above before its children.
            if (children > 0)
                row->setExpanded(true);
        }
        for (int c = 0; c <= 2; ++c)
            row->setFont(c, b);
        row->setToolTip(0, row->text(0));
        row->setSizeHint(0, QSize(50, 50));
        row->setFont(0, a);
    }
}

// Makes the clicked row the selection: fills the details, updates the shared sector range and
// enables Scan. Scan is disabled first and enabled on the last line, so a row with an unknown code
// leaves it off.
void CreatingImageWindow::OnImageClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    m_selectedPath = item->text(4);
    m_selectedCode = static_cast<int>(item->text(3).toUInt());
    scanButton->setEnabled(false);
    GlobalApp& app = GlobalAppInstance();
    if (m_selectedCode == VolumeImage || m_selectedCode == DiskImage) {
        const ImageTrailerOutcome outcome = ReadImageTrailer(app.drives, m_selectedPath);
        setDetailHeadings(m_selectedCode);
        pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + m_selectedPath);
        pages::setImagingValueText(valueLabels[1],
                                   QStringLiteral(" : ") + StoredDateTextIn(outcome.createdText, languageLocale()));
        // Exactly one of the type text and the image kind is kept per selection, and the other is
        // reset, so that a language change rebuilds the third value from the right one.
        m_selectedTypeText = nullptr;
        m_selectedImageKind = outcome.kind;
        pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + pages::imageTypeTextOf(outcome.kind));
        SetSectorRangeFromImage();
    } else if (m_selectedCode == VolumeInDiskImage) {
        // All volumes of one disk image share its path, so the start sector is what tells them
        // apart.
        const std::uint64_t start = item->text(5).toULongLong();
        const DriveListNode* node = SelectImageVolume(app.drives, m_selectedPath, start);
        setDetailHeadings(m_selectedCode);
        if (node) {
            const ImageVolumeDetails d = ImageVolumeDetailsOf(*node);
            pages::setImagingValueText(valueLabels[0], QStringLiteral(" : ") + d.sizeText);
            valueLabels[1]->setText(QStringLiteral(" : ") + d.fsName);
            // Setting the text leaves the tooltip as it was, so one belonging to a row shown
            // earlier is removed here.
            valueLabels[1]->setToolTip(QString());
            m_selectedTypeText = d.typeText;
            m_selectedImageKind = 0;
            pages::setImagingValueText(valueLabels[2], QStringLiteral(" : ") + tr(m_selectedTypeText));
            if (node->volume)
                SetSectorRangeFromVolume(app.drives.sectorRange, *node->volume);
        }
    } else {
        return;
    }
    scanButton->setEnabled(true);
}

// Takes the run for a scan from the stored count in the image's trailer. The shared range stays
// unchanged when no image source is active, the path lacks the .img ending or the trailer's format
// is undefined. The leading :: on the last call is needed: without it the name would find this
// method and not the free function.
void CreatingImageWindow::SetSectorRangeFromImage()
{
    GlobalApp& app = GlobalAppInstance();
    if (!app.drives.ImageSourceActive.load() || !m_selectedPath.endsWith(QLatin1String(".img")))
        return;
    const ImageTrailerRead read = ReadImageTrailerFile(m_selectedPath);
    if (read.status == ImageTrailerStatus::UndefinedFormat)
        return;
    ::SetSectorRangeFromImage(app.drives.sectorRange, read.storedCount);
}

// Volumes, whether an image of their own or inside a disk image, go straight to the scan starter.
// A disk image opens the lost partition page, set to read from an image. Either way this window is
// hidden and not closed, so it can be shown again.
void CreatingImageWindow::OnScan()
{
    int code = 0;
    for (QTreeWidgetItemIterator it(imageList); *it; ++it) {
        if ((*it)->isSelected()) {
            code = static_cast<int>((*it)->text(3).toUInt());
            break;
        }
    }
    GlobalApp& app = GlobalAppInstance();
    if (code == VolumeImage || code == VolumeInDiskImage) {
        if (!app.drives.CurrentDrive || !pages::scanStarter())
            return;
        hide();
        // setChecked does not emit clicked, so the menu's handler is called by hand to follow the
        // new state; the other places that set this button do the same.
        FlatMenuButton->setChecked(false);
        OnFlatMenuClicked();
        app.drives.OpticalSource = 0;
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
    lost->SetImageSource(true);
    lost->ResetFlatMenu();
    // Going back from that page reopens this window. The unique connection keeps repeated scans
    // from adding further connections, each of which would call OnThisPage once more.
    connect(lost, &PageFrame::OnGoBack, this, &CreatingImageWindow::OnThisPage, Qt::UniqueConnection);
}

// Builds the question and leaves the running to askYesNo, with `run` standing in for the dialog
// loop where one is given. The answer arrives through `answered`, so a callback that uses a window
// should hold it by a guarded pointer, as OnStop does.
void CreatingImageWindow::AskStopQuestion(QWidget* parent, const std::function<bool(ExtendedMessageDlg*)>& run,
                                          std::function<void(bool yes)> answered)
{
    auto* dlg = new ExtendedMessageDlg(parent);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, tr("Scanning process cannot be resumed from the current stage."),
                 tr("Do you wish to abort the scanning process?"), 1);
    // Without an image set folder there are no button pictures, and the empty style sheets give
    // the plain look.
    const bool withSet = !ui::imageSetFolder().isEmpty();
    dlg->NoButton->setStyleSheet(withSet ? ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")) : QString());
    dlg->YesButton->setStyleSheet(withSet ? ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")) : QString());
    askYesNo(dlg, run, std::move(answered));
}

// Yes only sets the shared stop flag. The window stays in its running state until the worker
// reports a result, so the Back and Home buttons remain disabled until then.
void CreatingImageWindow::OnStop()
{
    AskStopQuestion(this, runQuestion, [self = QPointer<CreatingImageWindow>(this)](bool yes) {
        // A Yes given after the job ended would only stop the next one.
        if (yes && self && self->m_running)
            GlobalAppInstance().scan.StopRequested.store(1);
    });
}

// The common part of Back and Home: drops the found volume nodes through the lost partition page,
// if there is one, then closes the menu and hides the window.
void CreatingImageWindow::leaveWindow()
{
    if (SearchLostPartition* lost = GlobalAppInstance().pages.LostPartitionPage.get())
        lost->RemoveFoundVolumeNodes();
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
}

// The test of m_running also covers calls that do not come from the button, which is disabled
// during a run. The window hides before OnGoBack tells the listening page to return.
void CreatingImageWindow::OnBackPage()
{
    if (m_running)
        return;
    // The Create Image page rebuilds the list (and leaves the image) when
    // it shows again.
    leaveWindow();
    Q_EMIT OnGoBack();
}

// Unlike Back, this path starts the reload of the drive list itself, since it does not go through
// the Create Image page.
void CreatingImageWindow::OnHomePage()
{
    if (m_running)
        return;
    leaveWindow();
    ReloadDriveList(driveListLoader);
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}

void CreatingImageWindow::OnThisPage()
{
    show();
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
}

void CreatingImageWindow::closeEvent(QCloseEvent* e)
{
    // The release comes first because exit only tells the event loop to end, after which the
    // program goes on to shut down.
    const auto endProgram = [] {
        GlobalAppInstance().ReleaseOnClose(kKeepCreatingImage);
        QCoreApplication::exit(0);
    };
    // A confirmed close comes through here a second time; only that pass ends the program, and it
    // skips the question below.
    if (m_deferredClose.passes(e)) {
        endProgram();
        return;
    }
    // While the image is written the window stays.
    if (m_running || worker.busy())
        return;
    // The program ends only when the consultation (if offered) ends with
    // Close; otherwise the window stays, so that no process is left
    // running without a window.
    ui::openLabConsultation(this, ui::LabConsultCaller::Page,
                            [self = QPointer<CreatingImageWindow>(this),
                             confirm = m_deferredClose.confirmation(e, endProgram)](bool goOn) {
                                if (self && goOn)
                                    confirm();
                            });
    m_deferredClose.settle();
}
