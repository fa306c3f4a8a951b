#include "pages/drive_list_window.h"

#include "core/device_reader.h"
#include "core/drive_list_builder.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/source_identity.h"
#include "engines/registry/engine_table.h"
#include "pages/drive_buttons.h"
#include "pages/optical_drives.h"
#include "pages/scan_start.h"
#include "platform/block_device.h"
#include "platform/device_watcher.h"
#include "platform/elevation.h"
#include "platform/settings_store.h"
#include "found/file_type_groups.h"
#include "startup/wait_class.h"
#include "widgets/custom_buttons.h"
#include "widgets/file_dialogs.h"
#include "widgets/frameless.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/slide_switch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

const pages::PageSpec kLocationSpec{
    "DriveListWindow",
    true,    // Back and Home
    true,    // Resume Recovery
    false,   // Save Scan disabled: no results here
    false,   // the common animation step
    276,
    306,
    GlobalApp::KeepDriveList,
    "topic-12",
};

QLabel* sectionHeading()
{
    auto* label = new QLabel;
    label->setFixedHeight(ui::scaled(30));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 13));
    pages::setStandardLabelPalette(label);
    return label;
}

// A section: its heading, left-aligned, above the row of buttons.
QGridLayout* section(QLabel* heading, QGridLayout* buttons)
{
    auto* headingGrid = pages::zeroGrid();
    headingGrid->addWidget(heading, 0, 0, Qt::AlignLeft);
    auto* grid = pages::zeroGrid();
    grid->addLayout(headingGrid, 0, 0);
    grid->addLayout(buttons, 1, 0);
    return grid;
}

template <typename Tile> Tile* locationTile(const QString& area, const QString& base)
{
    auto* tile = new Tile;
    tile->setCheckable(true);
    tile->setChecked(false);
    tile->setFixedSize(ui::scaled(259), ui::scaled(58));
    tile->setStyleSheet(ui::tileStyleSheet(area, base + QStringLiteral(".png"), base + QStringLiteral("Hover.png"),
                                           base + QStringLiteral("Checked.png")));
    tile->setFocusPolicy(Qt::NoFocus);
    return tile;
}

QString scanStyleSheet()
{
    const QString n = ui::imagePath(QStringLiteral("RecoverLocation"), QStringLiteral("img_Scan.png"));
    if (n.isEmpty())
        return {};
    return QStringLiteral("QPushButton{border-image: url(%1);color:#ffffff}QPushButton:hover { border-image: url(%1);"
                          "color:#ffffff}QPushButton:pressed { border-image: url(%1);color:#ffffff}"
                          "QPushButton:disabled { border-image: url(%1);color:#ffffff}")
        .arg(n);
}

bool deepScanOffered()
{
    return platform::settingAsBool(platform::settings().productValue(QStringLiteral("DeepScanSlider")));
}

// The drive list shows one row of volume buttons (each with the 25 pixels
// below it); further rows scroll into view, none shows a cut-off part.
int driveRowHeight()
{
    return static_cast<int>(58 * static_cast<double>(ui::dpiScale()) + 25);
}

// Room for three drive buttons and two 20-pixel gaps.
int driveAreaWidth()
{
    return static_cast<int>(3 * (259 * static_cast<double>(ui::dpiScale())) + 40);
}

bool isDriveButtonKind(std::uint8_t kind)
{
    return kind == kVolume || kind == kExtPartition || kind == kMacVolume;
}

// A CD/DVD drive by its device node and the size of the disc it holds.
QString opticalDeviceKey(const pages::OpticalDrive& drive)
{
    return QStringLiteral("optical:") + drive.devicePath + QLatin1Char('|') + QString::number(drive.mediumSize);
}

// The node's 32-byte size text: at most 31 bytes, cut on a character
// boundary, so that the stored field always ends with a NUL.
QByteArray nodeSizeText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= 31)
        return bytes;
    qsizetype cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

// `path` lies on the mount point `root` (an absolute folder).
bool liesUnder(const QString& path, const QString& root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// File systems a scan reads (the mount table's type names); a folder on any
// other (btrfs, XFS, tmpfs, network file systems, ...) cannot be scanned.
bool hasScanEngine(const QString& fsType)
{
    static const QStringList scanned = {
        QStringLiteral("vfat"),  QStringLiteral("msdos"),   QStringLiteral("exfat"),   QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"), QStringLiteral("fuseblk"), QStringLiteral("ext2"),    QStringLiteral("ext3"),
        QStringLiteral("ext4"),  QStringLiteral("hfsplus"), QStringLiteral("hfs"),     QStringLiteral("iso9660"),
        QStringLiteral("udf"),
    };
    return fsType.isEmpty() || scanned.contains(fsType);
}

QString normalisedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? path : canonical);
}

void defaultChooseFolder(QWidget* page, std::function<void(const QString&)> chosen)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    if (std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; }))
        options |= QFileDialog::DontUseNativeDialog;
    ui::askExistingDirectory(page, QCoreApplication::translate("DriveListWindow", "Choose Location"),
                             QStringLiteral("/home"), options, std::move(chosen));
}

QString defaultSpecialFolder(int mode)
{
    return QStandardPaths::writableLocation(mode == 2 ? QStandardPaths::DesktopLocation
                                                      : QStandardPaths::DocumentsLocation);
}

} // namespace

DriveListWindow::Services& DriveListWindow::services()
{
    static Services s{
        [](const QString& text) { ShowSmallMessage(text, 2); },
        defaultChooseFolder,
        defaultSpecialFolder,
        platform::runningAsAdministrator,
        [] { QCoreApplication::quit(); },
    };
    return s;
}

DriveListWindow::DriveListWindow(QWidget* parent) : PageFrame(kLocationSpec, parent)
{
    GlobalApp& app = GlobalAppInstance();
    app.pages.DriveListInstance = this;
    app.pages.DriveListPage.set(this);
    buildFrame();
    TitleTextLabel->setText(tr("Quorvex Marlune for Data Recovery"));
    if (deepScanOffered())
        CreateDeepScanArea();
    CreateScanRow();
    CreateCommonLocations();
    CreateConnectedDrives();
    CreateOtherLocations();
    ApplyPageStyles();

    m_freeSpace.measured = [this](const std::shared_ptr<DriveList>& list,
                                  const std::vector<FreeSpaceReader::Figure>& figures) {
        takeFreeSpace(list, figures);
    };
    // Each reload ends in exactly one rebuild of the buttons.
    connect(&DriveReloadWorker, &QThreadLoad::OnRefreshing, this, &DriveListWindow::OnDriveRefreshingStart);
    connect(&DriveReloadWorker, &QThreadLoad::OnLoading, this, &DriveListWindow::OnDriveRefreshingEnd);
    // The page outlives the event loop (it is the page kept at closing): a
    // reload still running then must end before the process tears down the
    // drive list it writes.
    if (QCoreApplication* core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, this, [this] {
            DriveReloadWorker.wait();
            m_freeSpace.wait();
        });

    m_deviceChangesSeen = platform::deviceChangeCount();
    finishFrame();
}

DriveListWindow::~DriveListWindow()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.pages.DriveListInstance == this)
        app.pages.DriveListInstance = nullptr;
    if (app.pages.DriveListPage.get() == this)
        app.pages.DriveListPage.reset();
    // DriveReloadWorker waits for a running reload in its destructor.
}

QString DriveListWindow::pageWindowTitle() const
{
    return tr("Quorvex Data Recovery");
}

std::vector<pages::PageFrame::StripEntry>
DriveListWindow::makeStripTimetable(const std::vector<QWidget*>& items) const
{
    // Opening: one item per tick pair, left to right. Closing: right to left
    // from the third pair on; the first separator goes with the Back button
    // at the last pair before the progress reaches 1.
    std::vector<StripEntry> table = PageFrame::makeStripTimetable(items);
    for (StripEntry& e : table)
        e.closeAt = std::min(e.closeAt, 12);
    return table;
}

void DriveListWindow::CreateDeepScanArea()
{
    const bool large = ui::comparableScale(ui::dpiScale()) > 1.5f;
    const QSize switchSize = large ? QSize(43, 24) : QSize(ui::scaled(29), ui::scaled(16));

    DeepScanPicture = new QLabel(this);
    DeepScanPicture->setFixedSize(switchSize);

    DeepScanLabel = new QLabel(this);
    DeepScanLabel->setText(tr("Deep Scan"));
    DeepScanLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    pages::setStandardLabelPalette(DeepScanLabel);
    setDeepScanLabelSize();
    DeepScanLabel->setAlignment(Qt::AlignVCenter);

    DeepScanToggle = new DeepScanSwitch(DeepScanPicture);
    ui::configureSlideSwitch(DeepScanToggle, false);
    DeepScanToggle->setFixedSize(switchSize);
    GlobalAppInstance().ui.DeepScanSwitchOn = 0;
    ui::setSetPixmap(DeepScanPicture, QStringLiteral("RecoverPage"), QStringLiteral("img_TurnonPreview.png"));
    DeepScanToggle->setStyleSheet(ui::sliderStyleSheet());
    connect(DeepScanToggle, &SlideSwitch::toggled, this, &DriveListWindow::OnSetSliderImage);

    DeepScanArea = new QFrame(this);
    DeepScanArea->setFixedHeight(ui::scaled(20));
    DeepScanArea->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));

    DeepScanLayout = pages::zeroGrid();
    DeepScanLayout->setColumnMinimumWidth(0, ui::scaled(15));
    DeepScanLayout->setColumnStretch(0, 1);
    DeepScanLayout->addWidget(DeepScanPicture, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    DeepScanLayout->setColumnMinimumWidth(2, ui::scaled(5));
    DeepScanLayout->setColumnStretch(2, 0);
    DeepScanLayout->addWidget(DeepScanLabel, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    DeepScanArea->setLayout(DeepScanLayout);
}

void DriveListWindow::setDeepScanLabelSize()
{
    const auto& f = GlobalAppInstance().ui.UiLanguage;   // DE FR IT ES JA CN
    QSize size(120, 16);
    if (f[0])
        size = {160, 16};
    else if (f[1] || f[3])
        size = {210, 20};
    else if (f[2]) {
        // Italian fixes only the height.
        DeepScanLabel->setFixedHeight(ui::scaled(20));
        return;
    } else if (f[4])
        size = {160, 16};
    DeepScanLabel->setFixedSize(ui::scaled(size));
}

void DriveListWindow::CreateScanRow()
{
    QGridLayout* lineGrid = pages::makeLineRow();

    ScanButton = new QPushButton;
    ScanButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    ScanButton->setText(tr("Scan"));
    ScanButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 12));
    ScanButton->setStyleSheet(scanStyleSheet());
    ScanButton->setFocusPolicy(Qt::NoFocus);

    auto* buttons = pages::zeroGrid();
    if (DeepScanArea) {
        buttons->setColumnMinimumWidth(0, ui::scaled(33));
        buttons->setColumnStretch(0, 0);
        buttons->addWidget(DeepScanArea, 0, 1, Qt::AlignCenter);
        buttons->setColumnStretch(2, 1);
        buttons->addWidget(ScanButton, 0, 3, Qt::AlignCenter);
        buttons->setColumnMinimumWidth(4, ui::scaled(20));
        buttons->setColumnStretch(4, 0);
    } else {
        buttons->setColumnStretch(0, 1);
        buttons->addWidget(ScanButton, 0, 1, Qt::AlignCenter);
        buttons->setColumnMinimumWidth(2, ui::scaled(20));
        buttons->setColumnStretch(2, 0);
    }

    ScanRowLayout = pages::zeroGrid();
    ScanRowLayout->addLayout(lineGrid, 0, 0);
    ScanRowLayout->setRowMinimumHeight(0, 1);
    ScanRowLayout->setRowStretch(0, 0);
    ScanRowLayout->addLayout(buttons, 1, 0);
    ScanRowLayout->setRowMinimumHeight(1, ui::scaled(60));
    ScanRowLayout->setRowStretch(1, 0);
}

void DriveListWindow::CreateCommonLocations()
{
    CommonLocationsLabel = sectionHeading();
    const QString area = QStringLiteral("RecoverLocation");
    DesktopButton = locationTile<CustomTopButton>(area, QStringLiteral("img_Desktop"));
    MyDocumentsButton = locationTile<CustomTopButton>(area, QStringLiteral("img_MyDocuments"));
    ChooseLocationButton = locationTile<CustomTopButton>(area, QStringLiteral("img_ChooseLocation"));
    auto* buttons = pages::zeroGrid();
    buttons->addWidget(DesktopButton, 0, 0);
    buttons->setColumnMinimumWidth(1, 5);
    buttons->setColumnStretch(1, 0);
    buttons->addWidget(MyDocumentsButton, 0, 2);
    buttons->setColumnMinimumWidth(3, 5);
    buttons->setColumnStretch(3, 0);
    buttons->addWidget(ChooseLocationButton, 0, 4);
    CommonLocationsLayout = section(CommonLocationsLabel, buttons);
}

void DriveListWindow::CreateConnectedDrives()
{
    ConnectedDrivesLabel = sectionHeading();
    auto* headingGrid = pages::zeroGrid();
    headingGrid->addWidget(ConnectedDrivesLabel, 0, 0, Qt::AlignLeft);

    ConnectedDriveList = new QListWidget(this);
    ConnectedDriveList->setViewMode(QListView::IconMode);
    ConnectedDriveList->setSpacing(0);
    ConnectedDriveList->setAutoFillBackground(true);
    ConnectedDriveList->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    ConnectedDriveList->setFocusPolicy(Qt::StrongFocus);
    ConnectedDriveList->setMovement(QListView::Static);
    ConnectedDriveList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ConnectedDriveList->setSelectionMode(QAbstractItemView::SingleSelection);
    ConnectedDriveList->setWrapping(true);
    // The buttons are placed again when the list gets its real width.
    ConnectedDriveList->setResizeMode(QListView::Adjust);
    ConnectedDriveList->setStyleSheet(GlobalAppInstance().ui.FlatScrollBarStyleSheet);
    ConnectedDriveList->setFixedHeight(driveRowHeight());

    auto* listGrid = pages::zeroGrid();
    listGrid->addWidget(ConnectedDriveList, 0, 0);
    listGrid->setColumnMinimumWidth(0, driveAreaWidth());
    listGrid->setColumnStretch(0, 1);
    listGrid->setRowStretch(0, 1);

    DriveNotice = new QWidget(this);
    DriveNoticeLabel = new QLabel(DriveNotice);
    DriveNoticeLabel->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    // One line where it fits; a long translation wraps rather than widening
    // the drive area.
    DriveNoticeLabel->setWordWrap(true);
    pages::setStandardLabelPalette(DriveNoticeLabel);
    RestartAsAdminButton = new QPushButton(DriveNotice);
    RestartAsAdminButton->setFont(ui::uiFont(QStringLiteral("Segoe UI"), 10));
    RestartAsAdminButton->setFixedHeight(ui::scaled(26));
    RestartAsAdminButton->setFocusPolicy(Qt::NoFocus);
    RestartAsAdminButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:#007aff;color:#ffffff;border:none;border-radius:3px;padding:0px %1px}"
        "QPushButton:hover{background-color:#1f8bff}QPushButton:pressed{background-color:#0062cc}"
        "QPushButton:disabled{background-color:#9cc4ee}").arg(ui::scaled(12)));
    auto* noticeRow = new QHBoxLayout(DriveNotice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(ui::scaled(12));
    noticeRow->addWidget(DriveNoticeLabel, 1);
    noticeRow->addWidget(RestartAsAdminButton, 0, Qt::AlignVCenter);
    DriveNotice->setMaximumWidth(driveAreaWidth());
    DriveNotice->hide();

    auto* inner = pages::zeroGrid();
    inner->addLayout(headingGrid, 0, 0, Qt::AlignLeft);
    inner->addLayout(listGrid, 1, 0, Qt::AlignLeft);
    inner->addWidget(DriveNotice, 2, 0);
    inner->setColumnStretch(0, 1);
    inner->setRowStretch(1, 1);

    ConnectedDrivesLayout = pages::zeroGrid();
    ConnectedDrivesLayout->setColumnStretch(0, 1);
    ConnectedDrivesLayout->setColumnMinimumWidth(1, 30);
    ConnectedDrivesLayout->setColumnStretch(1, 0);
    ConnectedDrivesLayout->addLayout(inner, 0, 2);
    ConnectedDrivesLayout->setColumnStretch(3, 1);
}

void DriveListWindow::CreateOtherLocations()
{
    OtherLocationsLabel = sectionHeading();
    const QString area = QStringLiteral("RecoverLocation");
    CannotFindDriveButton = locationTile<CustomOptionButton>(area, QStringLiteral("img_CantFindDrive"));
    DiskImageButton = locationTile<CustomOptionButton>(area, QStringLiteral("img_RecoverFromDiskImages"));
    RaidRecoveryButton = locationTile<CustomOptionButton>(QStringLiteral("Raid"), QStringLiteral("img_RaidRecovery"));
    auto* buttons = pages::zeroGrid();
    buttons->addWidget(CannotFindDriveButton, 0, 0);
    buttons->setColumnMinimumWidth(1, 5);
    buttons->setColumnStretch(1, 0);
    buttons->setColumnMinimumWidth(2, ui::scaled(259));
    buttons->setColumnStretch(2, 0);
    buttons->addWidget(DiskImageButton, 0, 2);
    buttons->setColumnMinimumWidth(3, 5);
    buttons->setColumnStretch(3, 0);
    buttons->setColumnMinimumWidth(4, ui::scaled(259));
    buttons->setColumnStretch(4, 0);
    buttons->addWidget(RaidRecoveryButton, 0, 4);
    OtherLocationsLayout = section(OtherLocationsLabel, buttons);
}

void DriveListWindow::ApplyPageStyles()
{
    PageHeading = pages::makePageHeading();
    auto* headingGrid = pages::zeroGrid();
    headingGrid->addWidget(PageHeading, 0, 0);

    QGridLayout* outer = outerLayout();
    outer->addLayout(headingGrid, 2, 0);
    outer->setRowMinimumHeight(3, 10);
    outer->setRowStretch(3, 0);
    outer->addLayout(CommonLocationsLayout, 4, 0);
    outer->setRowStretch(5, 1);
    outer->setRowMinimumHeight(6, 20);
    outer->setRowStretch(6, 0);
    outer->addLayout(ConnectedDrivesLayout, 7, 0);
    outer->setRowStretch(8, 1);
    outer->addLayout(OtherLocationsLayout, 9, 0);
    outer->setRowMinimumHeight(10, 20);
    outer->setRowStretch(10, 0);
    outer->setRowStretch(11, 1);
    outer->addLayout(ScanRowLayout, 12, 0);
    // The button rows keep their width in the middle of the page.
    for (QGridLayout* g : {CommonLocationsLayout, OtherLocationsLayout})
        g->setAlignment(Qt::AlignHCenter);

    retranslatePage();
}

void DriveListWindow::setHeadingText()
{
    pages::setPageHeadingText(PageHeading, tr("Select Location"));
}

void DriveListWindow::retranslatePage()
{
    ScanButton->setText(tr("Scan"));
    CommonLocationsLabel->setText(tr("Common Locations"));
    ConnectedDrivesLabel->setText(tr("Connected Drives"));
    RestartAsAdminButton->setText(tr("Restart as Administrator"));
    OtherLocationsLabel->setText(tr("Other Locations"));
    const struct {
        PictureTileButton* tile;
        QString title, description;
    } tiles[] = {
        {DesktopButton, tr("Desktop"), tr("Recover Data from Desktop")},
        {MyDocumentsButton, tr("My Documents"), tr("Recover from My Documents")},
        {ChooseLocationButton, tr("Choose Location"), tr("Recover from Specific Location")},
        {CannotFindDriveButton, tr("Can't Find Drive"), tr("Recover Lost Partition")},
        {DiskImageButton, tr("Recover from Disk Image"), tr("Create or Use Disk Image for Recovery")},
        {RaidRecoveryButton, tr("RAID Recovery"), tr("Recover Data from RAID Drives")},
    };
    for (const auto& t : tiles) {
        t.tile->TitleLabel->setText(t.title);
        t.tile->DescriptionLabel->setText(t.description);
    }
    if (DeepScanArea) {
        DeepScanLabel->setText(tr("Deep Scan"));
        DeepScanArea->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
        setDeepScanLabelSize();
    }
    setHeadingText();
    fitToTexts();
    BuildDriveButtons();
}

void DriveListWindow::fitToTexts()
{
    // The tables were made for a font with a lower line than the fonts the
    // program draws with: the tile titles and the deep-scan label grow where
    // a line needs more room than the table gives it.
    const int textWidth = ui::scaled(259) - ui::scaled(72) - 2 * ui::scaled(2);
    for (PictureTileButton* t : locationButtons()) {
        const int tableHeight = ui::scaled(qobject_cast<CustomTopButton*>(t) ? 19 : 18);
        t->TitleLabel->setFixedHeight(std::max(tableHeight, t->TitleLabel->heightForWidth(textWidth)));
        // A description of two lines takes a smaller size where the tile
        // has no room for two lines of the table's size.
        const int room = t->height() - 3 * ui::scaled(1) - t->TitleLabel->maximumHeight();
        QFont font = ui::uiFont(QStringLiteral("Segoe UI"), 10);
        t->DescriptionLabel->setFont(font);
        while (t->DescriptionLabel->heightForWidth(textWidth) > room && font.pointSize() > 8) {
            font.setPointSize(font.pointSize() - 1);
            t->DescriptionLabel->setFont(font);
        }
    }
    if (DeepScanLabel)
        DeepScanLabel->setFixedHeight(std::max(DeepScanLabel->height(), DeepScanLabel->fontMetrics().height()));
}

void DriveListWindow::connectPageSignals()
{
    connect(DesktopButton, &QPushButton::clicked, this, &DriveListWindow::OnDesktopButtonClicked);
    connect(MyDocumentsButton, &QPushButton::clicked, this, &DriveListWindow::OnMyDocumentsButtonCLicked);
    connect(ChooseLocationButton, &QPushButton::clicked, this, &DriveListWindow::OnChooseLocationButtonClicked);
    connect(CannotFindDriveButton, &QPushButton::clicked, this, &DriveListWindow::OnCannotFindDriveButtonClicked);
    connect(DiskImageButton, &QPushButton::clicked, this, &DriveListWindow::OnRecoverFromDiskImagesButtonClicked);
    connect(RaidRecoveryButton, &QPushButton::clicked, this, &DriveListWindow::OnRAIDRecoveryButtonClicked);
    connect(ScanButton, &QPushButton::clicked, this, &DriveListWindow::OnScan);
    connect(RestartAsAdminButton, &QPushButton::clicked, this, &DriveListWindow::OnRestartAsAdministrator);
    // Device changes, while this page is visible.
    if (WaitClassInstance) {
        connect(WaitClassInstance, &QWaitClass::DriveArrived_DriveListWindow_Page, this,
                &DriveListWindow::OnDriveRefresh);
        connect(WaitClassInstance, &QWaitClass::DriveRemoved_DriveListWindow_Page, this,
                &DriveListWindow::OnDriveRefresh);
        // The start-up list, when it comes in after the page was shown.
        connect(WaitClassInstance, &QWaitClass::DevicesLoaded, this, [this] {
            if (isVisible() && !m_reloading) {
                BuildDriveButtons();
                GlobalAppInstance().drives.DriveListChanged = 0;
                measureFreeSpace();
            }
        });
    }
}

std::vector<CustomDriveButton*> DriveListWindow::driveButtons() const
{
    std::vector<CustomDriveButton*> buttons;
    for (int i = 0; i < ConnectedDriveList->count(); ++i)
        if (auto* b = qobject_cast<CustomDriveButton*>(ConnectedDriveList->itemWidget(ConnectedDriveList->item(i))))
            buttons.push_back(b);
    return buttons;
}

std::vector<PictureTileButton*> DriveListWindow::locationButtons() const
{
    return {DesktopButton, MyDocumentsButton, ChooseLocationButton, CannotFindDriveButton, DiskImageButton,
            RaidRecoveryButton};
}

void DriveListWindow::BuildDriveButtons()
{
    // The drive chosen now, found again below by what it is: the new list
    // may hold it at another place and under another id.
    QString chosenKey;
    for (CustomDriveButton* b : driveButtons())
        if (b->isChecked())
            chosenKey = b->DeviceKey;
    // On a page in view the tiles stay where they are and the list where it
    // was scrolled to: a click aimed at a tile while a device elsewhere came
    // or went lands on that tile.
    const bool keepPlaces = isVisible() && !m_tilePlaces.empty();
    const int scrolledTo = ConnectedDriveList->verticalScrollBar()->value();
    ConnectedDriveList->clear();   // deletes the items and their buttons

    const QString sheet = ui::tileStyleSheet(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout.png"),
                                             QStringLiteral("img_DriveLayoutHover.png"),
                                             QStringLiteral("img_DriveLayoutChecked.png"));
    const QFont nameFont = ui::uiFont(QStringLiteral("Segoe UI Semibold"), 10);
    const QFont sizeFont = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    ConnectedDriveList->setFixedHeight(driveRowHeight());
    const double s = ui::dpiScale();
    const auto itemSize = [s](int extraHeight) {
        return QSize(static_cast<int>(259 * s + 5), static_cast<int>(58 * s + extraHeight));
    };

    // The tiles in list order: the volumes, then the CD/DVD drives with a
    // medium.
    struct Tile {
        QString key;
        DriveListNode* volume = nullptr;
        std::optional<pages::OpticalDrive> optical;
    };
    std::vector<Tile> tiles;
    const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
    for (DriveListNode* node = list ? list->head() : nullptr; node; node = node->next) {
        if (!isDriveButtonKind(node->kind) || !node->volume)
            continue;
        const VolumeRecord& r = *node->volume;
        QString root = r.rootPath;
        root.remove(QLatin1Char('\\'));
        node->name = (r.label + QStringLiteral(" (") + root + QLatin1Char(')')).left(127);
        node->sizeText = nodeSizeText(r.sizeText);
        // The volume by what it is, not by its id: the key finds it again in
        // a list built since.
        tiles.push_back({SourceIdentity(*list, *node), node, std::nullopt});
    }
    for (const pages::OpticalDrive& drive : pages::opticalDrives())
        if (drive.mediumPresent)
            tiles.push_back({opticalDeviceKey(drive), nullptr, drive});

    // Their places: as built, or each where its drive was shown before, with
    // a gone drive's place left empty for the next new one and the other new
    // ones after the last.
    std::vector<std::optional<std::size_t>> places;
    if (keepPlaces) {
        std::vector<bool> placed(tiles.size(), false);
        for (const TilePlace& before : m_tilePlaces) {
            std::optional<std::size_t> here;
            for (std::size_t i = 0; i < tiles.size() && !before.key.isEmpty(); ++i) {
                if (!placed[i] && tiles[i].key == before.key) {
                    here = i;
                    placed[i] = true;
                    break;
                }
            }
            places.push_back(here);
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (placed[i])
                continue;
            const auto hole = std::find(places.begin(), places.end(), std::nullopt);
            if (hole != places.end())
                *hole = i;
            else
                places.push_back(i);
        }
        while (!places.empty() && !places.back())
            places.pop_back();
    } else {
        for (std::size_t i = 0; i < tiles.size(); ++i)
            places.push_back(i);
    }

    auto addButton = [&](int extraHeight) {
        auto* item = new QListWidgetItem(ConnectedDriveList);
        item->setSizeHint(itemSize(extraHeight));
        auto* button = new CustomDriveButton;
        button->setCheckable(true);
        button->setChecked(false);
        button->setStyleSheet(sheet);
        button->setFocusPolicy(Qt::NoFocus);
        ConnectedDriveList->setItemWidget(item, button);
        ConnectedDriveList->setMovement(QListView::Static);
        ConnectedDriveList->setSpacing(0);
        ConnectedDriveList->setWrapping(true);
        connect(button, &CustomDriveButton::OnItemClicked, this, &DriveListWindow::OnButtonItemClicked);
        return button;
    };

    std::vector<TilePlace> shown;
    for (const std::optional<std::size_t>& place : places) {
        if (!place) {
            // The empty place of a drive that went: nothing to click.
            const QSize size = m_tilePlaces[shown.size()].size;
            auto* item = new QListWidgetItem(ConnectedDriveList);
            item->setSizeHint(size);
            item->setFlags(Qt::NoItemFlags);
            shown.push_back({QString(), size});
            continue;
        }
        const Tile& tile = tiles[*place];
        if (DriveListNode* node = tile.volume) {
            const VolumeRecord& r = *node->volume;
            const bool removable = r.driveTypeText.contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
            CustomDriveButton* button = addButton(25);
            button->ItemText = QString::number(node->id);
            button->IsOptical = 0;
            button->DeviceKey = tile.key;
            ui::setSetPixmap(button->IconLabel, QStringLiteral("Resources"),
                             removable ? QStringLiteral("img_DriveLayout_External.png")
                                       : QStringLiteral("img_DriveLayout_Drive.png"));
            button->NameLabel->setFont(nameFont);
            button->NameLabel->setFullText(node->name);
            button->SizeLabel->setFont(sizeFont);
            showVolumeSize(button, *node);
            shown.push_back({tile.key, itemSize(25)});
            continue;
        }
        const pages::OpticalDrive& drive = *tile.optical;
        const QString disc = drive.tocUnreadable || drive.discEmpty ? tr("Blank Media") : drive.volumeLabel.trimmed();
        const QString name = drive.deviceName + QLatin1Char(' ') + tr("Drive") + QLatin1Char(' ') +
                             QStringLiteral("(%1) ").arg(QFileInfo(drive.devicePath).fileName()) + disc;
        CustomDriveButton* button = addButton(5);
        button->ItemText = QString::number(drive.number);
        button->IsOptical = 1;
        button->DiscSize = drive.mediumSize;
        button->DeviceKey = tile.key;
        ui::setSetPixmap(button->IconLabel, QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_DVD.png"));
        button->NameLabel->setFont(nameFont);
        button->NameLabel->setFullText(name);
        // A disc has no free space worth showing: only its size.
        button->SizeLabel->setFullText(drivebutton::sizeLine(std::nullopt, drive.mediumSize));
        button->UsageBarLabel->setUsage(0, drivebutton::kRemovableBar);
        shown.push_back({tile.key, itemSize(5)});
    }
    m_tilePlaces = std::move(shown);
    if (keepPlaces) {
        // Laid out now, so that the scroll range fits the new tiles.
        ConnectedDriveList->doItemsLayout();
        ConnectedDriveList->verticalScrollBar()->setValue(scrolledTo);
    }
    m_buttonsList = list;
    if (!chosenKey.isEmpty() && !takeChoiceAgain(chosenKey)) {
        m_choiceLost = true;
        updateScanEnabled();
    }
    updateDriveNotice();
}

void DriveListWindow::showVolumeSize(CustomDriveButton* button, const DriveListNode& node)
{
    const VolumeRecord& r = *node.volume;
    // Free space comes with the list, measured on the reload thread, and
    // again from the free-space reader (in bytes for volumes, in 512-byte
    // sectors for ext and Mac volumes).
    const std::uint64_t total = r.sectorCount * 512;
    std::optional<std::uint64_t> free;
    if (r.freeSpaceKnown)
        free = node.kind == kVolume ? r.freeSpace : r.freeSpace > UINT64_MAX / 512 ? total : r.freeSpace * 512;
    const bool removable = r.driveTypeText.contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive);
    if (r.notAnswering) {
        // Read again when the user chooses it, and whenever it answers.
        button->SizeLabel->setFullText(tr("Not answering - %1").arg(drivebutton::sizeLine(std::nullopt, total)));
        button->UsageBarLabel->setUsage(0, removable ? drivebutton::kRemovableBar : drivebutton::kFixedBar);
        return;
    }
    button->SizeLabel->setFullText(drivebutton::sizeLineWithType(free, total, r.fsName));
    button->UsageBarLabel->setUsage(drivebutton::usedPercent(free, total),
                                    removable ? drivebutton::kRemovableBar : drivebutton::kFixedBar);
}

bool DriveListWindow::takeChoiceAgain(const QString& key)
{
    GlobalApp& app = GlobalAppInstance();
    const bool scanning = app.scan.ScanInProgress.load(std::memory_order_acquire) != 0;
    const std::vector<CustomDriveButton*> buttons = driveButtons();
    const auto again =
        std::find_if(buttons.begin(), buttons.end(), [&](const CustomDriveButton* b) { return b->DeviceKey == key; });
    if (again == buttons.end()) {
        // Gone: nothing a running scan reads is touched.
        if (!scanning) {
            app.drives.setCurrentDrive(nullptr, nullptr);
            app.drives.OpticalSource = 0;
            dropOpticalSource();
        }
        return false;
    }
    CustomDriveButton* button = *again;
    button->setChecked(true);
    if (scanning)
        return true;
    if (button->IsOptical) {
        // The new collector's drive becomes the source, its device opened
        // again.
        const std::vector<pages::OpticalDrive> drives = pages::opticalDrives();
        const auto drive = std::find_if(drives.begin(), drives.end(),
                                        [&](const pages::OpticalDrive& d) { return opticalDeviceKey(d) == key; });
        if (drive != drives.end() && pages::selectOpticalSource(*drive))
            return true;
        button->setChecked(false);
        app.drives.OpticalSource = 0;
        return false;
    }
    const std::shared_ptr<DriveList> list = app.drives.list;
    if (DriveListNode* node = list ? FindSourceByIdentity(*list, key, isDriveButtonKind) : nullptr) {
        app.drives.OpticalSource = 0;
        dropOpticalSource();
        takeVolume(node);
        return true;
    }
    button->setChecked(false);
    return false;
}

void DriveListWindow::updateDriveNotice()
{
    const bool noDrive = ConnectedDriveList->count() == 0;
    const bool rightsMissing =
        GlobalAppInstance().drives.UnreadableDiskCount > 0 && !services().runningAsAdministrator();
    // Until the start-up listing is in, no drive is no news.
    const bool looking = noDrive && WaitClassInstance && !WaitClassInstance->devicesLoaded();
    if (looking)
        DriveNoticeLabel->setText(tr("Looking for drives..."));
    else if (rightsMissing)
        DriveNoticeLabel->setText(noDrive
                                      ? tr("No drive could be read. Reading disks needs administrator rights.")
                                      : tr("Some drives could not be read. Reading disks needs administrator rights."));
    else if (noDrive)
        DriveNoticeLabel->setText(tr("No drive was found."));
    RestartAsAdminButton->setVisible(rightsMissing && !looking);
    // Without drive buttons the notice takes the list's place.
    ConnectedDriveList->setVisible(!noDrive);
    DriveNotice->setVisible(rightsMissing || noDrive);
}

void DriveListWindow::OnRestartAsAdministrator()
{
    platform::ElevationRequest request = platform::elevationRequest();
    // The language shown now, which the user may have changed since the start.
    const auto& flags = GlobalAppInstance().ui.UiLanguage;
    request.languageType = 0;
    for (std::size_t i = 0; i < flags.size() && i < 6; ++i)
        if (flags[i] != 0)
            request.languageType = static_cast<int>(i) + 1;
    if (!platform::canElevate(request)) {
        services().notice(tr("Reading disks needs administrator rights, but pkexec is not installed. Start the "
                             "program as root instead, for example with: sudo %1")
                              .arg(request.programPath));
        return;
    }
    if (!platform::startElevated(request)) {
        services().notice(tr("The program could not be started with administrator rights."));
        return;
    }
    RestartAsAdminButton->setEnabled(false);
    watchHandover();
}

void DriveListWindow::watchHandover()
{
    // polkit asks for the password while this instance goes on; it quits only
    // once the new instance runs. A refused or cancelled password starts
    // nothing, and after a while the button can be used again.
    if (!m_handoverTimer) {
        m_handoverTimer = new QTimer(this);
        m_handoverTimer->setInterval(200);
        connect(m_handoverTimer, &QTimer::timeout, this, [this] {
            const QString lock = platform::elevationRequest().instanceLockPath;
            if (platform::elevatedInstanceStarted(lock)) {
                m_handoverTimer->stop();
                services().quitForRestart();
            } else if (m_handoverElapsed.hasExpired(kHandoverGiveUpMs)) {
                m_handoverTimer->stop();
                RestartAsAdminButton->setEnabled(true);
            }
        });
    }
    m_handoverElapsed.start();
    m_handoverTimer->start();
}

void DriveListWindow::UncheckDriveButtons()
{
    for (CustomDriveButton* b : driveButtons())
        if (b->isChecked())
            b->setChecked(false);
}

void DriveListWindow::ClearLocationSelection()
{
    for (PictureTileButton* b : locationButtons())
        b->setChecked(false);
    GlobalAppInstance().drives.OpticalSource = 0;
    UncheckDriveButtons();
}

void DriveListWindow::HideDeepScanFrame()
{
    if (DeepScanArea)
        DeepScanArea->hide();
}

void DriveListWindow::OnSetSliderInit()
{
    GlobalAppInstance().ui.DeepScanSwitchOn = 0;
    if (DeepScanToggle)
        DeepScanToggle->setValue(0);
}

void DriveListWindow::OnSetSliderImage()
{
    if (!DeepScanToggle)
        return;
    GlobalApp& app = GlobalAppInstance();
    const int v = DeepScanToggle->value();
    DeepScanLabel->setText(tr("Deep Scan"));
    const bool on = v >= 50;
    ui::setSetPixmap(DeepScanPicture, QStringLiteral("RecoverPage"),
                     on ? QStringLiteral("img_TurnoffPreview.png") : QStringLiteral("img_TurnonPreview.png"));
    DeepScanToggle->setStyleSheet(ui::sliderStyleSheet());
    DeepScanToggle->setValue(on ? 100 : 0);
    app.ui.DeepScanSwitchOn = on ? 1 : 0;
    DeepScanLayout->setColumnStretch(0, 0);
    DeepScanLayout->setColumnStretch(4, 1);
    DeepScanArea->setFixedHeight(ui::scaled(50));
}

void DriveListWindow::resetDeepScan()
{
    if (!DeepScanArea)
        return;
    GlobalAppInstance().ui.DeepScanSwitchOn = 0;
    DeepScanToggle->setValue(0);
    OnSetSliderImage();
    DeepScanArea->hide();
}

void DriveListWindow::onLocationClicked(PictureTileButton* button)
{
    if (!button->isChecked())
        return;
    if (button == ChooseLocationButton) {
        if (!services().chooseFolder) {
            takeChosenLocation({});
            return;
        }
        // The chooser answers once closed; the page may be gone by then.
        services().chooseFolder(this, [page = QPointer<DriveListWindow>(this)](const QString& folder) {
            if (page)
                page->takeChosenLocation(folder);
        });
        return;
    }
    selectLocation(button);
}

void DriveListWindow::takeChosenLocation(const QString& folder)
{
    // Another source chosen while the chooser was open wins.
    if (!ChooseLocationButton->isChecked())
        return;
    LocationPath = folder;
    if (LocationPath.isEmpty()) {
        ChooseLocationButton->setChecked(false);
        return;
    }
    selectLocation(ChooseLocationButton);
}

void DriveListWindow::selectLocation(PictureTileButton* button)
{
    m_choiceLost = false;
    updateScanEnabled();
    UncheckDriveButtons();
    for (PictureTileButton* other : locationButtons())
        if (other != button)
            other->setChecked(false);
    resetDeepScan();
}

void DriveListWindow::OnDesktopButtonClicked()
{
    onLocationClicked(DesktopButton);
}

void DriveListWindow::OnMyDocumentsButtonCLicked()
{
    onLocationClicked(MyDocumentsButton);
}

void DriveListWindow::OnChooseLocationButtonClicked()
{
    onLocationClicked(ChooseLocationButton);
}

void DriveListWindow::OnCannotFindDriveButtonClicked()
{
    onLocationClicked(CannotFindDriveButton);
}

void DriveListWindow::OnRecoverFromDiskImagesButtonClicked()
{
    onLocationClicked(DiskImageButton);
}

void DriveListWindow::OnRAIDRecoveryButtonClicked()
{
    onLocationClicked(RaidRecoveryButton);
}

void DriveListWindow::dropOpticalSource()
{
    pages::dropOpticalSource();
}

bool DriveListWindow::selectOpticalDrive(const pages::OpticalDrive& drive)
{
    if (pages::selectOpticalSource(drive))
        return true;
    services().notice(tr("The CD/DVD drive cannot be opened for reading."));
    return false;
}

void DriveListWindow::OnButtonItemClicked(QString id)
{
    GlobalApp& app = GlobalAppInstance();
    for (PictureTileButton* b : locationButtons())
        b->setChecked(false);
    app.drives.OpticalSource = 0;
    dropOpticalSource();
    const std::vector<CustomDriveButton*> buttons = driveButtons();
    auto* clicked = qobject_cast<CustomDriveButton*>(sender());
    if (std::find(buttons.begin(), buttons.end(), clicked) == buttons.end()) {
        const auto byId = std::find_if(buttons.begin(), buttons.end(),
                                       [&](const CustomDriveButton* b) { return b->ItemText == id.trimmed(); });
        clicked = byId == buttons.end() ? nullptr : *byId;
    }
    for (CustomDriveButton* b : buttons)
        if (b != clicked)
            b->setChecked(false);
    app.drives.setCurrentDrive(nullptr, nullptr);
    if (!clicked || !clicked->isChecked())
        return;
    m_choiceLost = false;
    updateScanEnabled();

    if (clicked->IsOptical) {
        const std::vector<pages::OpticalDrive> drives = pages::opticalDrives();
        const auto match = std::find_if(drives.begin(), drives.end(), [&](const pages::OpticalDrive& d) {
            return opticalDeviceKey(d) == clicked->DeviceKey;
        });
        if (match == drives.end()) {
            // Another disc than the one the button shows: no source.
            clicked->setChecked(false);
            services().notice(tr("The disc in the drive has changed. Choose the drive again."));
        } else if (!selectOpticalDrive(*match)) {
            clicked->setChecked(false);
        }
        return;
    }
    // The volume the button shows, looked up by what it is in the list as it
    // is now: buttons built from a list that another page has replaced since
    // still choose their own volume, or none when it is gone.
    const std::shared_ptr<DriveList> list = app.drives.list;
    DriveListNode* chosen = list ? FindSourceByIdentity(*list, clicked->DeviceKey, isDriveButtonKind) : nullptr;
    if (list != m_buttonsList) {
        // Built again once this click is over (the rebuild deletes the
        // clicked button); the choice is kept by its key.
        QMetaObject::invokeMethod(this, [this] { BuildDriveButtons(); }, Qt::QueuedConnection);
    }
    if (!chosen) {
        clicked->setChecked(false);
        return;
    }
    takeVolume(chosen);
    // A volume whose device did not answer is read again when chosen.
    if (chosen->volume->notAnswering && !m_reloading)
        OnDriveRefresh();
}

void DriveListWindow::takeVolume(DriveListNode* node)
{
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(app.drives.list, node);
    // A volume of no decided family goes to the row that scans volumes
    // without a recognised file system.
    const engines::EngineRow* raw =
        engines::familyDecided(node->volume->fsFamily) ? nullptr : engines::rowForUnrecognised();
    if (raw)
        node->volume->fsFamily = raw->family;
    if (DeepScanArea)
        DeepScanArea->show();
}

DriveListNode* DriveListWindow::volumeOfPath(const QString& path, QString* unscannableFs)
{
    if (unscannableFs)
        unscannableFs->clear();
    if (path.isEmpty())
        return nullptr;
    const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
    if (!list)
        return nullptr;

    // The mount table as it is now: a volume mounted after the list was
    // built is found, and the node learns where it is mounted (its scan
    // walks to the folder from that mount point).
    platform::BlockDeviceProvider& devices = platform::blockDevices();
    if (const std::optional<platform::PathVolume> mounted = devices.volumeOfPath(path)) {
        DriveListNode* match = nullptr;
        for (DriveListNode* node = list->head(); node && !match; node = node->next) {
            if (!isDriveButtonKind(node->kind) || !node->volume)
                continue;
            const VolumeRecord& v = *node->volume;
            if (mounted->diskNumber >= 0) {
                if (v.diskId == 0x80 + mounted->diskNumber && v.startSector == mounted->startSector)
                    match = node;
            } else if (!mounted->devicePath.isEmpty() && v.diskId < platform::kVolumeSlots &&
                       devices.volumeSlotPath(v.diskId) == mounted->devicePath) {
                match = node;   // a volume of no single disk, read through its own device
            }
        }
        if (match) {
            match->volume->rootPath = mounted->mountPoint;
            return match;
        }
        if (unscannableFs && !hasScanEngine(mounted->fsType))
            *unscannableFs = mounted->fsType;
    }

    // Mount points the list was built with.
    const QString wanted = normalisedPath(path);
    DriveListNode* best = nullptr;
    qsizetype bestLength = -1;
    for (DriveListNode* node = list->head(); node; node = node->next) {
        if (node->kind != kVolume || !node->volume)
            continue;
        // Unmounted volumes show their device name, not a folder.
        const QString root = node->volume->rootPath;
        if (!root.startsWith(QLatin1Char('/')))
            continue;
        const QString mount = QDir::cleanPath(root);
        if (liesUnder(wanted, mount) && mount.size() > bestLength) {
            best = node;
            bestLength = mount.size();
        }
    }
    if (best && unscannableFs)
        unscannableFs->clear();
    return best;
}

void DriveListWindow::OnScan()
{
    GlobalApp& app = GlobalAppInstance();
    if (m_reloading) {
        // Kept: it goes on with the new list, once the reload has ended.
        m_scanAfterReload = true;
        return;
    }

    int mode = -1;
    const auto other = [&](pages::OtherLocation where) {
        app.drives.OpticalSource = 0;
        app.scan.LocationMode = 0;
        if (const pages::OtherLocationOpener& open = pages::otherLocationOpener())
            open(this, where);
    };
    const std::vector<CustomDriveButton*> buttons = driveButtons();
    const auto checkedDrive = std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->isChecked(); });
    if (DesktopButton->isChecked()) {
        mode = 2;
    } else if (MyDocumentsButton->isChecked()) {
        mode = 1;
    } else if (ChooseLocationButton->isChecked()) {
        mode = 3;
    } else if (CannotFindDriveButton->isChecked()) {
        other(pages::OtherLocation::LostPartition);
        return;
    } else if (DiskImageButton->isChecked()) {
        BuildRecoveryExtensionList(app);
        other(pages::OtherLocation::DiskImage);
        return;
    } else if (RaidRecoveryButton->isChecked()) {
        other(pages::OtherLocation::Raid);
        return;
    } else if (checkedDrive != buttons.end()) {
        mode = 0;
        const DriveListNode* node = app.drives.CurrentDrive;
        if (node && node->volume && node->volume->notAnswering) {
            services().notice(tr("The drive does not answer. It is read again; scan it once its size shows."));
            OnDriveRefresh();
            return;
        }
    } else {
        services().notice(tr("Choose the location before clicking the 'Scan' button."));
        return;
    }

    BuildRecoveryExtensionList(app);
    const QString notOnDrive = tr("The chosen location is not on a drive listed under Connected Drives.");
    if (mode != 0) {
        // The source is found afresh from the folder: nothing an earlier
        // choice left behind may stand in for it.
        app.drives.OpticalSource = 0;
        dropOpticalSource();
        app.drives.setCurrentDrive(nullptr, nullptr);
    }
    // Where a folder lies on a file system no scan reads, the message says so.
    const auto notScannable = [&](const QString& fsType) {
        services().notice(fsType.isEmpty()
                              ? notOnDrive
                              : tr("The chosen location lies on a %1 file system, which cannot be scanned.").arg(fsType));
    };
    QString unscannable;
    if (mode == 1 || mode == 2) {
        const QString folder = services().specialFolder ? services().specialFolder(mode) : QString();
        DriveListNode* node = volumeOfPath(folder, &unscannable);
        if (!node) {
            notScannable(unscannable);
            return;
        }
        app.drives.setCurrentDrive(app.drives.list, node);
    } else if (mode == 3) {
        if (LocationPath.isEmpty())
            return;
        if (DriveListNode* node = volumeOfPath(LocationPath, &unscannable)) {
            app.drives.setCurrentDrive(app.drives.list, node);
            app.scan.ChosenFolderPath = LocationPath;
        } else {
            const std::vector<pages::OpticalDrive> drives = pages::opticalDrives();
            const QString wanted = normalisedPath(LocationPath);
            const auto disc = std::find_if(drives.begin(), drives.end(), [&](const pages::OpticalDrive& d) {
                return d.mediumPresent && !d.mountPoint.isEmpty() && liesUnder(wanted, QDir::cleanPath(d.mountPoint));
            });
            if (disc == drives.end()) {
                notScannable(unscannable);
                return;
            }
            app.scan.ChosenFolderPath = LocationPath;
            if (!selectOpticalDrive(*disc))
                return;
        }
    }
    app.scan.LocationMode = static_cast<std::uint8_t>(mode);

    // A scan needs a source; without one nothing is handed over.
    const bool optical = app.drives.OpticalSource == 1 && app.drives.OpticalDeviceHandle;
    if (!optical && !app.drives.CurrentDrive) {
        services().notice(tr("Choose the location before clicking the 'Scan' button."));
        return;
    }
    const pages::ScanStarter& start = pages::scanStarter();
    if (!start)
        return;
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    hide();
    // Only a switch on this page asks for a deep scan.
    start(this, DeepScanArea && app.ui.DeepScanSwitchOn != 0);
}

void DriveListWindow::OnThisPage()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.drives.DriveListChanged) {
        BuildDriveButtons();
        app.drives.DriveListChanged = 0;
    }
    // Files saved since (onto a listed volume) took its free space: the
    // volumes are measured again, and the buttons show the new figures when
    // they come.
    measureFreeSpace();
    PageFrame::OnThisPage();
}

void DriveListWindow::measureFreeSpace()
{
    if (m_reloading)
        return;
    m_freeSpace.measure(GlobalAppInstance().drives.list);
}

void DriveListWindow::takeFreeSpace(const std::shared_ptr<DriveList>& list,
                                    const std::vector<FreeSpaceReader::Figure>& figures)
{
    GlobalApp& app = GlobalAppInstance();
    // Figures of a list replaced since, or read while a reload bound the
    // devices anew, are not the current list's. A running scan reads its
    // node: its record is left alone until the next measurement.
    if (!list || list != app.drives.list || m_reloading || app.scan.ScanInProgress.load(std::memory_order_acquire))
        return;
    QHash<const DriveListNode*, RecordedFree> byNode;
    for (const FreeSpaceReader::Figure& f : figures)
        byNode.insert(f.node, f.value);
    bool changed = false;
    for (DriveListNode* node = list->head(); node; node = node->next) {
        const auto found = byNode.constFind(node);
        // A node another page removed since is not in the list any more.
        if (found == byNode.constEnd() || !node->volume)
            continue;
        // Nothing learnt (a failed read): the figure shown stays.
        if (found->outcome == RecordedFree::Outcome::Unread)
            continue;
        VolumeRecord& r = *node->volume;
        const bool known = found->isFigure();
        const std::uint64_t value = known ? found->bytes : 0;
        if (r.freeSpaceKnown != known || r.freeSpace != value) {
            r.freeSpaceKnown = known;
            r.freeSpace = value;
            changed = true;
        }
    }
    if (!changed || list != m_buttonsList)
        return;
    for (CustomDriveButton* button : driveButtons()) {
        if (button->IsOptical)
            continue;
        if (const DriveListNode* node = list->findById(static_cast<std::uint16_t>(button->ItemText.toUInt()));
            node && node->volume && isDriveButtonKind(node->kind))
            showVolumeSize(button, *node);
    }
}

void DriveListWindow::setDriveChoiceEnabled(bool enabled)
{
    ConnectedDriveList->setEnabled(enabled);
    updateScanEnabled();
}

void DriveListWindow::updateScanEnabled()
{
    ScanButton->setEnabled(!m_choiceLost);
}

void DriveListWindow::OnDriveRefresh()
{
    // The buttons go on showing the current list, and take clicks: a choice
    // made meanwhile is found again in the new list, and Scan pressed
    // meanwhile goes on once it is in.
    m_deviceChangesSeen = platform::deviceChangeCount();
    m_reloading = true;
    DriveReloadWorker.Refresh();
}

void DriveListWindow::showEvent(QShowEvent* e)
{
    PageFrame::showEvent(e);
    if (e->spontaneous() || m_reloading)
        return;
    // Device changes reach the page only while it is shown: one seen while
    // it was hidden reloads the list now. A list another page reloaded
    // meanwhile only needs the buttons built from it.
    if (platform::deviceChangeCount() != m_deviceChangesSeen)
        OnDriveRefresh();
    else if (m_buttonsList != GlobalAppInstance().drives.list)
        BuildDriveButtons();
}

void DriveListWindow::OnDriveRefreshingStart() {}

void DriveListWindow::OnDriveRefreshingEnd()
{
    // A press on a tile is answered by its release: the tiles are not
    // replaced between the two, or the click would be lost. Their nodes
    // stay valid meanwhile (a click finds its volume in the new list).
    if (QGuiApplication::mouseButtons() != Qt::NoButton && isVisible() &&
        ConnectedDriveList->underMouse()) {
        QTimer::singleShot(50, this, &DriveListWindow::OnDriveRefreshingEnd);
        return;
    }
    GlobalApp& app = GlobalAppInstance();
    const std::vector<CustomDriveButton*> buttons = driveButtons();
    const bool driveChosen = std::any_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isChecked(); });
    // Without a drive chosen on the page, no source of an old list stays;
    // a chosen one is found again in the new list by the rebuild.
    if (!driveChosen && !app.scan.ScanInProgress.load(std::memory_order_acquire)) {
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.OpticalSource = 0;
        dropOpticalSource();
    }
    BuildDriveButtons();
    if (!DriveReloadWorker.refreshPending()) {
        m_reloading = false;
        setDriveChoiceEnabled(true);
        if (std::exchange(m_scanAfterReload, false) && isVisible())
            QMetaObject::invokeMethod(this, &DriveListWindow::OnScan, Qt::QueuedConnection);
    }
}
