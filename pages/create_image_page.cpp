/*
 * Lets the user pick a disk, volume or optical disc from a tree and hands that source, a sector
 * range and a target path to a CreatingImageWindow. A click on a row goes through
 * GetDiskForCreateImage, which records the source and its range in the application-wide drives
 * state that the later steps read. Start Imaging runs in stages, each able to stop the attempt:
 * file chooser, imageTo with its checks, an optional replace question, then startImaging. A device
 * refresh can fall between these stages, so m_refreshing holds back clicks and answers until the
 * list is rebuilt. Across a rebuild the source is remembered by an identity string, because node
 * pointers and ids belong to one list.
 */
#include "pages/create_image_page.h"

#include "core/global_app.h"
#include "core/sector_range.h"
#include "core/size_text.h"
#include "core/source_identity.h"
#include "core/startup_language.h"
#include "pages/creating_image_window.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/optical_drives.h"
#include "platform/free_space.h"
#include "saving/destination_guard.h"
#include "startup/wait_class.h"
#include "widgets/dialog_parts.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/select_region.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <sys/stat.h>
#include <utility>

namespace {

const QString kArea = QStringLiteral("CreateImage");

// Kinds whose data is in the node's volume record. Such a node can still lack that record, so
// callers also test node.volume before reading it.
bool isVolumeKind(std::uint8_t kind)
{
    return kind == kVolume || kind == kExtPartition || kind == kMacVolume;
}

// Kinds whose data is in the node's disk record. Optical drives carry a disk record too but are
// left out here: they live in m_discs and take their own branches.
bool isDiskKind(std::uint8_t kind)
{
    return kind == kFixedDisk || kind == kRemovableDisk;
}

// Longest name a node keeps (its field holds 128 units with the terminator).
constexpr qsizetype kNodeNameUnits = 127;

} // namespace

// The four builders must run before assemblePage, which places the grids they leave in members,
// and before retranslateTexts, which writes to their labels, buttons and tree. The page also
// registers itself in the global page table here, and the destructor takes it out again.
CreateImage::CreateImage(QWidget* parent) : ImagingPageFrame(pages::ImagingPage::CreateImage, parent)
{
    GlobalApp& app = GlobalAppInstance();
    app.pages.CreateImageInstance = this;
    app.pages.CreateImagePage.set(this);

    buildImagingFrame();
    CreateBottomBar();
    CreateLeftCreateImageLayout();
    CreatePageHeadingLayout();
    CreateDiskLayout();
    // Created without a parent, so no widget owns it and the destructor has to delete it.
    regionDialog = new SelectRegionWidget;
    regionDialog->CreateSpanSlider();
    regionDialog->hide();
    assemblePage();
    retranslateTexts();
    finishFrame();
}

CreateImage::~CreateImage()
{
    delete regionDialog;
    GlobalApp& app = GlobalAppInstance();
    // Each entry is cleared only while it still points at this page, so a page registered later is
    // not wiped out by the end of an older one.
    if (app.pages.CreateImageInstance == this)
        app.pages.CreateImageInstance = nullptr;
    if (app.pages.CreateImagePage.get() == this)
        app.pages.CreateImagePage.reset();
}

// Columns 0 and 3 share the spare width equally, which puts the settings button between two
// stretches and pushes Start Imaging to the right, 20 scaled units from the edge. Both buttons
// start disabled because no source is chosen yet.
void CreateImage::CreateBottomBar()
{
    advancedSettingsButton = new QPushButton;
    advancedSettingsButton->setFlat(true);
    advancedSettingsButton->setStyleSheet(QStringLiteral("QPushButton:pressed{border:none;}"));
    advancedSettingsButton->setFont(pages::imagingFont("Segoe UI", 10));
    advancedSettingsButton->setIcon(pages::setIcon(QStringLiteral("Resources"), QStringLiteral("img_MainSettings.png")));
    advancedSettingsButton->setEnabled(false);

    startImagingButton = new QPushButton;
    startImagingButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    startImagingButton->setFont(pages::imagingFont("Segoe UI", 12));
    startImagingButton->setEnabled(false);
    startImagingButton->setStyleSheet(pages::pictureButtonSheet(kArea, QStringLiteral("img_StartImaging.png")));

    auto* buttons = pages::zeroGrid();
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(advancedSettingsButton, 0, 1, Qt::AlignCenter);
    buttons->setColumnMinimumWidth(2, ui::scaled(75));
    buttons->setColumnStretch(3, 1);
    buttons->addWidget(startImagingButton, 0, 4, Qt::AlignCenter);
    buttons->setColumnMinimumWidth(5, ui::scaled(20));

    m_bottomGrid = pages::makeImagingBottomBar(buttons);
}

void CreateImage::CreateLeftCreateImageLayout()
{
    const pages::ImagingLeftPane pane = pages::makeImagingLeftPane(10, QColor(70, 70, 70), QColor(120, 120, 120));
    m_leftPane = pane.layout;
    titleLabel = pane.title;
    descriptionLabel = pane.description;
}

void CreateImage::CreatePageHeadingLayout()
{
    headingLabel = new QLabel;
    headingLabel->setMinimumHeight(ui::scaled(50));
    headingLabel->setWordWrap(true);
    headingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headingLabel->setFont(pages::imagingFont("Segoe UI", 14));
    pages::setLabelColours(headingLabel, QColor(0, 0, 0), QColor(120, 120, 120));
    m_headingGrid = pages::marginGrid(ui::scaled(30), ui::scaled(20), ui::scaled(40), 0);
    m_headingGrid->addWidget(headingLabel, 0, 0);
}

// Builds the tree with its five columns: name, id, type, file system and size. Rows are added by
// FillDriveTree and header texts by retranslateTexts.
void CreateImage::CreateDiskLayout()
{
    diskTree = new QTreeWidget;
    diskTree->setFocusPolicy(Qt::StrongFocus);
    diskTree->setAutoFillBackground(true);
    diskTree->setFrameShape(QFrame::StyledPanel);
    diskTree->setFrameShadow(QFrame::Plain);
    diskTree->setSelectionMode(QAbstractItemView::SingleSelection);
    diskTree->setAlternatingRowColors(true);
    diskTree->setColumnCount(5);
    // Column 1 holds the node id as text. It is hidden from the user but is the link from a row
    // back to its node: the click handler and both re-selection loops read it. Group headings
    // leave it empty.
    diskTree->setColumnHidden(1, true);
    const int icon = ui::scaled(20);
    diskTree->setIconSize(QSize(icon, icon));
    diskTree->setStyleSheet(SearchLostPartition::treeStyleSheet());
    QTreeWidgetItem* header = diskTree->headerItem();
    for (int column : {0, 2, 3, 4})
        header->setFont(column, pages::imagingFont("Segoe UI", 9));
    for (int column : {2, 3, 4})
        header->setTextAlignment(column, Qt::AlignCenter);
    diskTree->setColumnWidth(4, ui::scaled(80));

    auto* treeGrid = pages::zeroGrid();
    treeGrid->addWidget(diskTree, 0, 0);
    treeGrid->setRowStretch(0, 1);
    treeGrid->setRowMinimumHeight(0, ui::scaled(100));
    m_diskGrid = pages::marginGrid(ui::scaled(30), ui::scaled(20), ui::scaled(40), ui::scaled(40));
    m_diskGrid->addLayout(treeGrid, 0, 0);
}

// Joins the finished grids: heading above tree, the left pane beside them, then the bottom bar in
// a later row of the outer layout. Row 1 takes the spare height, so the tree area grows with the
// window while the heading does not.
void CreateImage::assemblePage()
{
    auto* body = pages::zeroGrid();
    body->addLayout(m_headingGrid, 0, 0);
    body->addLayout(m_diskGrid, 1, 0, Qt::AlignTop);
    body->setRowStretch(1, 1);
    body->setRowMinimumHeight(2, ui::scaled(30));
    auto* content = pages::zeroGrid();
    content->addLayout(m_leftPane, 0, 0);
    content->addLayout(body, 0, 1);
    outerLayout()->addLayout(content, 2, 0);
    outerLayout()->addLayout(m_bottomGrid, 4, 0);
}

// Sizes what depends on text length. In French, for example, the settings button is 210 wide and
// the file-system column 120, against 140 and 80 in English, all before scaling.
void CreateImage::applyLanguageGeometry()
{
    int width = 140;
    switch (ui::tableLanguage()) {
    case ui::Language::German: width = 215; break;
    case ui::Language::French:
    case ui::Language::Italian:
    case ui::Language::Spanish: width = 210; break;
    default: break;
    }
    advancedSettingsButton->setFixedSize(ui::scaled(width), ui::scaled(32));
    const ui::Language lang = ui::tableLanguage();
    const bool wide = lang == ui::Language::French || lang == ui::Language::Spanish;
    // German words are longer: "Lokaler Datenträger" and "Dateisystem"
    // need wider type and file-system columns, taken from the name column's
    // share and the size column.
    const bool german = lang == ui::Language::German;
    diskTree->setColumnWidth(0, ui::scaled(german ? 240 : 220));
    diskTree->setColumnWidth(2, ui::scaled(german ? 125 : 100));
    diskTree->setColumnWidth(3, ui::scaled(german ? 100 : wide ? 120 : 80));
    // A column is at least as wide as its header text in the language.
    ui::widenColumnsToHeaders(diskTree);
}

void CreateImage::retranslateTexts()
{
    advancedSettingsButton->setText(tr("Advanced Settings"));
    startImagingButton->setText(tr("Start Imaging"));
    titleLabel->setText(tr("Create Image"));
    // Three strings are translated separately and joined, so each is its own lookup key. The
    // trailing spaces separate the sentences and belong to the keys.
    descriptionLabel->setText(
        tr("Create exact replica of the drive or partition you wish to recover data from to speed up the recovery "
           "process. ") +
        tr("Select the drive or partition and click on 'Start Imaging' to begin the process. ") +
        tr("To create an image of a particular region select the region through 'Advanced Settings' below. "));
    headingLabel->setText(tr("Select Drive or Partition to Start Imaging"));
    diskTree->setHeaderLabels({QStringLiteral("\t\t") + tr("Media Name"), QStringLiteral("ID"),
                               QStringLiteral("  ") + tr("Type"), QStringLiteral("  ") + tr("File System"),
                               QStringLiteral("  ") + tr("Size")});
    // Has to follow setHeaderLabels, since the columns are widened to fit the header texts just
    // set.
    applyLanguageGeometry();
}

void CreateImage::retranslatePage()
{
    retranslateTexts();
    // The tree's texts are translated too; the chosen source is chosen again.
    const DriveListNode* chosen = GlobalAppInstance().drives.CurrentDrive;
    // The id is copied before FillDriveTree because that installs a new list, and the chosen
    // pointer belongs to the old one, which may be freed. -1 stands for no choice.
    const std::int32_t id = chosen ? chosen->id : -1;
    FillDriveTree();
    // During a refresh GetDiskForCreateImage would refuse the row anyway, and OnDriveRefreshingEnd
    // makes the choice again once the new list is there.
    if (id >= 0 && !m_refreshing) {
        for (QTreeWidgetItemIterator it(diskTree); *it; ++it) {
            if (!(*it)->text(1).isEmpty() && (*it)->text(1).toInt() == id) {
                diskTree->setCurrentItem(*it);
                // setCurrentItem does not emit itemClicked, so the click handler is called
                // directly to record the source.
                GetDiskForCreateImage(*it, 0);
                break;
            }
        }
    }
}

void CreateImage::connectPageSignals()
{
    // Back and Home do the page's own clean-up before they leave.
    disconnect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    disconnect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connect(BackButton, &QPushButton::clicked, this, &CreateImage::OnBackPage);
    connect(HomeButton, &QPushButton::clicked, this, &CreateImage::OnHomePage);
    connect(startImagingButton, &QPushButton::clicked, this, &CreateImage::OnStartImaging);
    connect(advancedSettingsButton, &QPushButton::clicked, this, &CreateImage::OnSelectRegionSettings);
    advancedSettingsButton->setEnabled(false);
    // Without a wait object the page gets no notice of devices coming and going. Both notices lead
    // to the same full refresh, so arrival and removal need no separate handling.
    if (WaitClassInstance) {
        connect(WaitClassInstance, &QWaitClass::DriveArrived_CreateImage_page, this, &CreateImage::OnDriveRefresh);
        connect(WaitClassInstance, &QWaitClass::DriveRemoved_CreateImage_page, this, &CreateImage::OnDriveRefresh);
    }
    connect(diskTree, &QTreeWidget::itemClicked, this, &CreateImage::GetDiskForCreateImage);
    // The loader reports back through these two signals. OnLoading matters most: its slot is what
    // ends the refreshing state that OnDriveRefresh starts.
    connect(&driveListLoader, &QThreadLoad::OnRefreshing, this, &CreateImage::OnDriveRefreshingStart);
    connect(&driveListLoader, &QThreadLoad::OnLoading, this, &CreateImage::OnDriveRefreshingEnd);
}

QString CreateImage::SourceDisplayName(const DriveListNode& node)
{
    // Disks go by the names the lost-partition page gives them.
    if (node.kind == kFixedDisk || node.kind == kRemovableDisk)
        return SearchLostPartition::DiskSourceTitle(node, tr("Untitled Disk"));
    if (isVolumeKind(node.kind) && node.volume) {
        QString root = node.volume->rootPath;
        root.remove(QLatin1Char('\\'));
        return node.volume->label + QStringLiteral(" (") + root + QLatin1Char(')');
    }
    return {};
}

// Rebuilds the rows and, along with them, the drive list itself. A first pass finds which kinds
// are present so that no empty group is shown. A second pass copies each node into a new list,
// fills in its display name and size text, and adds its row. The current choice is then moved to
// the matching node of the new list.
void CreateImage::FillDriveTree()
{
    diskTree->clear();
    const int icon = ui::scaled(20);
    diskTree->setIconSize(QSize(icon, icon));
    GlobalApp& app = GlobalAppInstance();
    // Holding the list here keeps its nodes alive after app.drives.list is replaced further down.
    const std::shared_ptr<DriveList> current = app.drives.list;
    bool haveFixed = false;
    bool haveVolume = false;
    bool haveRemovable = false;
    if (current) {
        current->forEach([&](const DriveListNode& n) {
            haveFixed = haveFixed || n.kind == kFixedDisk;
            haveVolume = haveVolume || isVolumeKind(n.kind);
            haveRemovable = haveRemovable || n.kind == kRemovableDisk;
        });
    }
    const QIcon driveIcon = pages::setIcon(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_Drive.png"));
    const QIcon externalIcon = pages::setIcon(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_External.png"));
    auto group = [&](const QString& text, const QIcon& groupIcon) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, text);
        row->setIcon(0, groupIcon);
        row->setToolTip(0, text);
        row->setFont(0, ui::uiFont(QStringLiteral("Segoe UI"), 9, QFont::Bold));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row->setSizeHint(0, QSize(ui::scaled(25), ui::scaled(25)));
        diskTree->addTopLevelItem(row);
        // The row must already be in the tree: expanding an item that belongs to no tree widget
        // has no effect.
        row->setExpanded(true);
        return row;
    };
    // The discs of the optical-drive collector (real drives and disc images
    // offered as discs) whose size is known.
    std::vector<pages::OpticalDrive> discs;
    // Requiring at least 2048 bytes means every disc that is listed has at least one whole sector.
    for (const pages::OpticalDrive& d : pages::opticalDrives())
        if (d.mediumPresent && !d.tocUnreadable && !d.discEmpty && d.mediumSize >= 2048 && !d.devicePath.isEmpty())
            discs.push_back(d);
    QTreeWidgetItem* removableGroup = haveRemovable ? group(tr("Removable Disk"), externalIcon) : nullptr;
    QTreeWidgetItem* volumeGroup = haveVolume ? group(tr("Local Disk"), driveIcon) : nullptr;
    QTreeWidgetItem* fixedGroup = haveFixed ? group(tr("Physical Disk"), driveIcon) : nullptr;
    QTreeWidgetItem* discGroup =
        discs.empty() ? nullptr
                      : group(tr("CD/DVD"), pages::setIcon(QStringLiteral("Resources"),
                                                           QStringLiteral("img_DriveLayout_DVD.png")));
    // Forgetting the source id makes the next click count as a new choice, even on a row with the
    // same id, so the range is read again from the new node.
    if ((current && !current->empty()) || !discs.empty())
        app.drives.sectorRange.sourceId = -1;
    app.drives.sectorRange.reloadPending = 0;
    // Discs are filled in before the early return below, so they are offered even when there is no
    // drive list.
    fillDiscEntries(discGroup, discs);
    if (!current)
        return;

    // The display names go into the nodes (the saved-scan file keeps them):
    // a new list installed whole, so whoever holds the old one keeps it.
    auto next = std::make_shared<DriveList>();
    const QFont font = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    current->forEach([&](const DriveListNode& n) {
        // Assigning the whole node also copies its next pointer, which leads into the old list. It
        // is cleared so that walking the new list cannot cross over; the next append links on from
        // here.
        DriveListNode& to = next->append(n.kind, n.id);
        to = n;
        to.next = nullptr;
        QTreeWidgetItem* parentRow = nullptr;
        QString fs = QStringLiteral("--");
        QString size;
        if (n.kind == kFixedDisk || n.kind == kRemovableDisk) {
            parentRow = n.kind == kFixedDisk ? fixedGroup : removableGroup;
            to.name = SourceDisplayName(n).left(kNodeNameUnits);
            // Cut twice on purpose: first to 32 characters, then to 32 bytes, because one
            // character can take several bytes in the local encoding.
            if (n.disk)
                to.sizeText = n.disk->sizeText.left(32).toLocal8Bit().left(32);
        } else if (isVolumeKind(n.kind) && n.volume) {
            parentRow = volumeGroup;
            to.name = SourceDisplayName(n).left(kNodeNameUnits);
            to.sizeText = n.volume->sizeText.left(32).toLocal8Bit().left(32);
            fs = n.volume->fsName.left(32);
        }
        // Leaves the lambda for this node, not the loop. A node without a row, such as a volume
        // kind with no volume record, has already been copied, so the new list still has every
        // node of the old one.
        if (!parentRow)
            return;
        auto* row = new QTreeWidgetItem(parentRow);
        row->setText(0, to.name);
        row->setIcon(0, n.kind == kRemovableDisk ? externalIcon : driveIcon);
        row->setText(1, QString::number(n.id));
        row->setText(2, tr("Local Disk"));
        row->setText(3, fs);
        // Read from the copy, whose size text was set just above, rather than from the old node.
        row->setText(4, pages::nodeSizeTextOf(to));
        for (int column = 0; column <= 4; ++column)
            row->setFont(column, font);
        for (int column : {2, 3, 4})
            row->setTextAlignment(column, Qt::AlignCenter);
    });
    // These belong to the list and not to its nodes, so forEach does not carry them over. The tail
    // is a pointer into the old list and is therefore looked up by id in the new one.
    next->NextDriveNumber = current->NextDriveNumber;
    next->ImageWalkLastId = current->ImageWalkLastId;
    next->DriveListTail = current->DriveListTail ? next->findById(current->DriveListTail->id) : nullptr;
    app.drives.list = next;
    // A choice made in this list must follow it to the new one, or it would keep pointing at a
    // replaced node. A chosen disc belongs to m_discs instead and was dealt with in
    // fillDiscEntries.
    if (app.drives.CurrentDrive && app.drives.currentDriveList == current) {
        DriveListNode* again = next->findById(app.drives.CurrentDrive->id);
        app.drives.setCurrentDrive(again ? next : nullptr, again);
    }
}

// Discs are kept in a separate list, m_discs, with ids counted up from kDiscIdBase. That base is
// how GetDiskForCreateImage and chooseSourceByIdentity know which list an id belongs to, so drive
// ids must stay below it. The list is made anew on each fill, even when no disc is present.
void CreateImage::fillDiscEntries(QTreeWidgetItem* groupRow, const std::vector<pages::OpticalDrive>& discs)
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> previous = m_discs;
    m_discs = std::make_shared<DriveList>();
    const QFont font = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    const QIcon icon = pages::setIcon(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_DVD.png"));
    for (const pages::OpticalDrive& d : discs) {
        DriveListNode& n = m_discs->append(kOpticalDrive, static_cast<std::uint16_t>(kDiscIdBase + d.number));
        // Named as the location page names the drive and its disc.
        const QString label = d.volumeLabel.trimmed();
        QString name = d.deviceName + QLatin1Char(' ') + tr("Drive") + QLatin1Char(' ') +
                       QStringLiteral("(%1)").arg(QFileInfo(d.devicePath).fileName());
        if (!label.isEmpty())
            name += QLatin1Char(' ') + label;
        n.name = name.left(kNodeNameUnits);
        // Also serves as the disc's identity: chosenSourceIdentity and chooseSourceByIdentity
        // build their string from this path.
        n.imagePath = d.devicePath;
        DiskRecord r;
        // A drive id that names no disk: the copy reads the disc's own
        // device, opened when the run starts.
        r.driveNumber = 0;
        r.bytesPerSector = 2048;
        // Whole sectors only. A medium of 5000 bytes gives 5000 / 2048 = 2 sectors, and the size
        // text is then made from 2 * 2048 = 4096 bytes.
        r.totalSectors = d.mediumSize / 2048;
        r.sizeText = FormatByteSize(r.totalSectors * 2048);
        r.deviceName = QFileInfo(d.devicePath).fileName();
        n.sizeText = r.sizeText.left(32).toLocal8Bit().left(32);
        n.disk = r;
        if (!groupRow)
            continue;
        auto* row = new QTreeWidgetItem(groupRow);
        row->setText(0, n.name);
        row->setToolTip(0, n.name);
        row->setIcon(0, icon);
        row->setText(1, QString::number(n.id));
        row->setText(2, tr("CD/DVD"));
        row->setText(3, QStringLiteral("--"));
        row->setText(4, pages::nodeSizeTextOf(n));
        for (int column = 0; column <= 4; ++column)
            row->setFont(column, font);
        for (int column : {2, 3, 4})
            row->setTextAlignment(column, Qt::AlignCenter);
    }
    // The disc chosen before stays chosen while it is offered.
    if (app.drives.CurrentDrive && previous && app.drives.currentDriveList == previous) {
        DriveListNode* again = m_discs->findById(app.drives.CurrentDrive->id);
        app.drives.setCurrentDrive(again ? m_discs : nullptr, again);
    }
}

void CreateImage::RefreshDriveTree()
{
    OnDriveRefresh();
}

// Both buttons act on the chosen source, so they are switched together and stay off while nothing
// is chosen.
void CreateImage::setButtonsEnabled(bool enabled)
{
    startImagingButton->setEnabled(enabled);
    advancedSettingsButton->setEnabled(enabled);
}

// Turns a clicked row into the current source: its id is looked up in the disc list or the drive
// list, CurrentDrive is set, and the sector range is filled from its record. Clicks during a
// running scan or a list refresh are ignored, since either still depends on the present choice or
// list.
void CreateImage::GetDiskForCreateImage(QTreeWidgetItem* item, int)
{
    GlobalApp& app = GlobalAppInstance();
    if (!item || app.scan.ScanInProgress.load() || m_refreshing)
        return;
    const std::int32_t id = item->text(1).toInt();
    SectorRange& range = app.drives.sectorRange;
    // OnSelectRegionSettings reads this pair: 1 and 0 mean a newly clicked source whose range the
    // dialog should load, 1 and 1 a repeated click.
    range.reloadPending = 1;
    range.sameSourceClicked = 0;
    // A second click on the chosen source returns before the range is filled again, so a region
    // selected in it is kept.
    if (range.sourceId != -1 && range.sourceId == id && app.drives.CurrentDrive) {
        range.sameSourceClicked = 1;
        return;
    }
    // Everything is cleared before the lookup, so each early return below leaves no source chosen
    // and both buttons off.
    app.drives.setCurrentDrive(nullptr, nullptr);
    setButtonsEnabled(false);
    range.sourceId = -1;
    // Group headings have no id. The choice is already cleared at this point, so returning leaves
    // nothing chosen.
    if (item->text(1).isEmpty())
        return;
    if (id >= kDiscIdBase && m_discs) {
        DriveListNode* disc = m_discs->findById(static_cast<std::uint16_t>(id));
        if (!disc || !disc->disk)
            return;
        range.sourceId = id;
        app.drives.setCurrentDrive(m_discs, disc);
        app.drives.OpticalImageSource = 1;
        GetSectorOfCD();
        setButtonsEnabled(true);
        return;
    }
    app.drives.OpticalImageSource = 0;
    if (!app.drives.list)
        return;
    DriveListNode* chosen = nullptr;
    // Matching the id is not enough: the node must also carry the record for its kind, because the
    // sector range is taken from it. A match without one is passed over and the search goes on.
    for (DriveListNode* n = app.drives.head(); n; n = n->next) {
        if (n->id != id)
            continue;
        if ((isDiskKind(n->kind) && n->disk) || (isVolumeKind(n->kind) && n->volume)) {
            chosen = n;
            break;
        }
    }
    if (!chosen)
        return;
    range.sourceId = id;
    // CurrentDrive must be set before the calls below, which take no argument and read the node
    // from there.
    app.drives.setCurrentDrive(app.drives.list, chosen);
    if (isDiskKind(chosen->kind))
        GetSectorOfDrive();
    else
        GetSectorOfLogicalVolume();
    setButtonsEnabled(true);
}

void CreateImage::GetSectorOfCD()
{
    // The whole disc, in its 2,048-byte sectors.
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (node && node->kind == kOpticalDrive && node->disk)
        SetSectorRangeFromDisk(GlobalAppInstance().drives.sectorRange, *node->disk);
}

// Works on CurrentDrive. Without a disk record the range is left as it was.
void CreateImage::GetSectorOfDrive()
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (node && node->disk)
        SetSectorRangeFromDisk(GlobalAppInstance().drives.sectorRange, *node->disk);
}

// The volume counterpart of GetSectorOfDrive: the range comes from the volume record instead of
// the disk record.
void CreateImage::GetSectorOfLogicalVolume()
{
    const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
    if (node && node->volume)
        SetSectorRangeFromVolume(GlobalAppInstance().drives.sectorRange, *node->volume);
}

void CreateImage::OnSelectRegionSettings()
{
    SectorRange& range = GlobalAppInstance().drives.sectorRange;
    if (range.reloadPending && !range.sameSourceClicked)
        regionDialog->LoadSectorRange();
    regionDialog->show();
}

// Sets a request flag and stops nothing itself. startImaging puts the flag back to 0 before each
// new run.
void CreateImage::OnStop()
{
    // The same question as the Creating Image window's Stop.
    CreatingImageWindow::AskStopQuestion(this, runQuestion, [](bool yes) {
        if (yes)
            GlobalAppInstance().scan.StopRequested.store(1);
    });
}

// Builds a file name from the source and the time. A volume "Data (C:)" with NTFS and 100 GB at
// 14:05:09 gives "Data (C-) NTFS, 100 GB ,14-05-09" followed by the date. Plain disks get no file
// system or size part.
QString CreateImage::DefaultImageName(const DriveListNode& node, const QDateTime& when)
{
    QString name = node.name.left(kNodeNameUnits);
    if (isVolumeKind(node.kind) || node.kind == kOpticalDrive) {
        name.remove(QLatin1Char('\\'));
        const QString fs = node.volume ? node.volume->fsName.left(32) : QString();
        name += QLatin1Char(' ') + fs + QStringLiteral(", ") + pages::nodeSizeTextOf(node);
    }
    // Day and month names in the program's language.
    const QLocale locale = languageLocale();
    name += QStringLiteral(" ,") + locale.toString(when.time(), QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
            locale.toString(when.date(), QStringLiteral("ddd MMM d yyyy"));
    // Runs after the time is added, so it covers both the colons in HH:mm:ss and the one in a
    // drive letter.
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // A mount point or a model text with a slash would make folders.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A null character would end the path early in C calls such as the lstat in imageTo.
    name.remove(QChar(0));
    return name;
}

// The test is case-sensitive: "a.img" stays as it is, while "a.IMG" becomes "a.IMG.img".
QString CreateImage::WithImageSuffix(const QString& path)
{
    // The same rule as the image readers': the name ends with ".img".
    return path.endsWith(QLatin1String(".img")) ? path : path + QStringLiteral(".img");
}

// A showMessage callback, when set, replaces the dialogs entirely. Otherwise an empty heading
// selects the small dialog, the one that uses the line count; the medium dialog ignores it.
void CreateImage::message(const QString& heading, const QString& text, int lines)
{
    if (showMessage) {
        showMessage(heading, text, lines);
        return;
    }
    if (heading.isEmpty())
        ShowSmallMessage(text, lines);
    else
        ShowMediumMessage(heading, text);
}

// Checks the target in order: not on the source, folder present, enough room. The first failure
// shows its own message and returns false, so the caller just has to stop. The folder test comes
// before the space test because free space is asked of that folder.
bool CreateImage::CheckImagingTarget(const QString& path, const DriveListNode* node, std::uint64_t sectorCount)
{
    const bool onSource = destinationOnSource
                              ? destinationOnSource(path, node)
                              : saving::DestinationOnSource(path, node, GlobalAppInstance());
    if (onSource) {
        // The second line names what is read (the disk, the volume's
        // device or the image file), as the recovery's refusal does.
        const QString sources = saving::SourcesLine(saving::SourceBackingPaths(node, GlobalAppInstance()));
        QString text = tr("Source and destination volume are same. Please select another location as destination.");
        if (!sources.isEmpty())
            text += QLatin1Char('\n') + sources;
        // The line count sizes the message: two lines for the text alone, three when the line
        // naming the sources is added.
        message({}, text, sources.isEmpty() ? 2 : 3);
        return false;
    }
    // The folder the image goes to must be there: the saver's refusal.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        message({}, saving::MissingFolderMessage(folder), 1);
        return false;
    }
    qint64 freeBytes = 0;
    if (freeBytesOf) {
        freeBytes = freeBytesOf(path);
    } else {
        // Asked of the folder itself: the mount table may not know it.
        freeBytes = platform::availableBytes(folder);
    }
    // A disc is copied in 2,048-byte sectors.
    const std::uint64_t needed = sectorCount * (node && node->kind == kOpticalDrive ? 2048u : 512u);
    // The negative case is tested before the cast, since -1 as an unsigned number would look like
    // enormous free space. For 1000 sectors the need is 512,000 bytes from a disk or volume and
    // 2,048,000 from a disc; exactly that much is enough.
    if (freeBytes < 0 || static_cast<std::uint64_t>(freeBytes) < needed) {
        message({}, tr("Not Enough Space Available"), 1);
        return false;
    }
    return true;
}

// Gives a string that names the chosen device across list rebuilds, or an empty one when nothing
// is chosen. chooseSourceByIdentity compares rows with strings built the same way, so the two must
// be changed together.
QString CreateImage::chosenSourceIdentity() const
{
    const GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || app.drives.sectorRange.sourceId == -1)
        return {};
    // A disc entry by the drive (or image) that holds the disc.
    if (node->kind == kOpticalDrive)
        return node->imagePath.isEmpty() ? QString() : QStringLiteral("disc ") + node->imagePath;
    return app.drives.currentDriveList ? SourceIdentity(*app.drives.currentDriveList, *node) : QString();
}

// Walks the rows, works out each one's identity and chooses the first that matches, as if it had
// been clicked. It needs m_refreshing to be false, because GetDiskForCreateImage ignores calls
// while it is set.
bool CreateImage::chooseSourceByIdentity(const QString& identity)
{
    // Rows without an identity also yield an empty string, so an empty wish would otherwise match
    // one of them.
    if (identity.isEmpty())
        return false;
    const GlobalApp& app = GlobalAppInstance();
    for (QTreeWidgetItemIterator it(diskTree); *it; ++it) {
        bool ok = false;
        const int id = (*it)->text(1).toInt(&ok);
        // Group headings fail the number conversion. The bounds keep the cast to a 16-bit id from
        // turning a larger number into some other valid id.
        if (!ok || id < 0 || id > 0xFFFF)
            continue;
        const auto key = static_cast<std::uint16_t>(id);
        QString rowIdentity;
        if (key >= kDiscIdBase && m_discs) {
            const DriveListNode* disc = m_discs->findById(key);
            rowIdentity = disc && !disc->imagePath.isEmpty() ? QStringLiteral("disc ") + disc->imagePath : QString();
        } else if (app.drives.list) {
            const DriveListNode* n = app.drives.list->findById(key);
            rowIdentity = n ? SourceIdentity(*app.drives.list, *n) : QString();
        }
        if (rowIdentity != identity)
            continue;
        diskTree->setCurrentItem(*it);
        (*it)->setSelected(true);
        GetDiskForCreateImage(*it, 0);
        // GetDiskForCreateImage returns nothing, so success is read back from CurrentDrive.
        return GlobalAppInstance().drives.CurrentDrive != nullptr;
    }
    return false;
}

void CreateImage::OnStartImaging()
{
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || m_refreshing || app.scan.ScanInProgress.load())
        return;
    // The image is made of the source chosen now, also when the list is
    // rebuilt while the file chooser is open.
    m_imagingSource = chosenSourceIdentity();
    const QDateTime when = now ? now() : QDateTime::currentDateTime();
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when the desktop is unknown or is not an existing folder.
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        desktop = QDir::homePath();
    // The node is not needed after this line. The callback carries no node pointer, as the list
    // can be replaced while the chooser is open; imageTo finds the source again through
    // m_imagingSource.
    const QString defaultPath = QDir(desktop).filePath(DefaultImageName(*node, when));
    // The chooser answers once closed; the page may be gone by then.
    auto chosen = [page = QPointer<CreateImage>(this)](const QString& path) {
        if (page)
            page->imageTo(path);
    };
    if (askTargetPath) {
        askTargetPath(this, defaultPath, std::move(chosen));
    } else {
        // The overwrite question comes after the suffix is added (imageTo).
        QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
        if (ui::tableLanguage() != ui::Language::English)
            options |= QFileDialog::DontUseNativeDialog;
        ui::askSaveFileName(this, tr("Creating Media Image to Save"), defaultPath, QStringLiteral("(*.img)"), options,
                            std::move(chosen));
    }
}

// Takes the chooser's answer through the remaining checks: source still attached, path length,
// target, existing file. When a question must be asked, it returns and the answer's callback
// starts the run.
void CreateImage::imageTo(QString path)
{
    GlobalApp& app = GlobalAppInstance();
    path = path.trimmed();
    // A cancelled chooser's empty path, or a path ending in a slash, has no file name and ends the
    // attempt without a message.
    if (QFileInfo(path).fileName().isEmpty() || app.scan.ScanInProgress.load())
        return;
    // Answered while the list is rebuilt: the answer waits for the new list.
    if (m_refreshing) {
        // m_imagingSource is left untouched here. OnDriveRefreshingEnd calls imageTo again with
        // this path, so all the checks run against the new list.
        m_pendingTarget = path;
        m_pendingReplace = false;
        return;
    }
    // Must come before CurrentDrive is read, because it may choose the source again and so change
    // the node.
    if (!takeImagingSource())
        return;
    const DriveListNode* node = app.drives.CurrentDrive;
    // The suffix is added first so that the length, space and existing-file checks all see the
    // final name.
    path = WithImageSuffix(path);
    if (path.size() > kImagePathMaxChars) {
        message(tr("Exceeded limit of file name or file location."),
                tr("Please use short file name or file location to create image."), 0);
        return;
    }
    const SectorRange& range = app.drives.sectorRange;
    // A negative count is passed on as 0 rather than being cast to a huge unsigned number.
    const std::int64_t count = SectorRangeSelectedCount(range);
    if (!CheckImagingTarget(path, node, count > 0 ? static_cast<std::uint64_t>(count) : 0))
        return;
    // An existing entry (a link included, which is never followed) is
    // replaced only when the user agrees.
    struct stat st {};
    // lstat also succeeds on a link whose target is missing, so such a link counts as an existing
    // entry and leads to the question.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            message({}, tr("The chosen name is a folder. Please choose another name for the image."), 2);
            return;
        }
        // This callback answers at once, so the run can start here. The dialog below answers
        // later, which is why its path has to allow for a refresh in between.
        if (askReplace) {
            if (askReplace(path))
                startImaging(path, true);
            return;
        }
        auto* dlg = new ExtendedMessageDlg(this);
        writeMessage(dlg->textEdit, tr("The image file already exists."), tr("Do you wish to replace it?"), 1);
        // takeImagingSource has already emptied m_imagingSource, so the source's identity travels
        // with the callback and is put back when the user agrees.
        askYesNo(dlg, {}, [page = QPointer<CreateImage>(this), path, source = chosenSourceIdentity()](bool yes) {
            if (!page || !yes)
                return;
            // The list may have been rebuilt while the question was open.
            page->m_imagingSource = source;
            if (page->m_refreshing) {
                page->m_pendingTarget = path;
                page->m_pendingReplace = true;
            } else if (page->takeImagingSource()) {
                page->startImaging(path, true);
            }
        });
        return;
    }
    startImaging(path, false);
}

// Hides this page and opens the progress window for the run. The caller must have checked the path
// and made the intended source current, since the range is read from the shared state as it
// stands.
void CreateImage::startImaging(const QString& path, bool replace)
{
    GlobalApp& app = GlobalAppInstance();
    const SectorRange& range = app.drives.sectorRange;
    FlatMenuButton->setChecked(false);
    // setChecked does not emit clicked, so the handler is called by hand to follow the button's
    // new state.
    OnFlatMenuClicked();
    hide();
    auto* window = new CreatingImageWindow;
    m_lastWindow = window;
    window->show();
    window->ShowFlatMenu();
    // Cleared before the run begins, or a stop request left from an earlier run would still be
    // set.
    app.scan.StopRequested.store(0);
    window->StartImaging(path, SectorRangeText(range.selectedStart), SectorRangeText(range.selectedEnd), replace);
    connect(window, &PageFrame::OnGoBack, this, &CreateImage::OnThisPage);
}

void CreateImage::OnThisPage()
{
    // Clearing the choice first means the refresh at the end finds no identity to save, so after a
    // run the user starts with nothing chosen.
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    setButtonsEnabled(false);
    show();
    FillDriveTree();
    FlatMenuButton->setChecked(true);
    OnFlatMenuClicked();
    // Back from an image: reads leave the image file and the list is
    // rebuilt from the devices.
    OnDriveRefresh();
}

// Starts a rebuild of the drive list and returns; the result arrives later in
// OnDriveRefreshingEnd. During a scan the request is dropped.
void CreateImage::OnDriveRefresh()
{
    GlobalApp& app = GlobalAppInstance();
    if (app.scan.ScanInProgress.load())
        return;
    // A second refresh arriving during the first must not save again: the choice may already have
    // been cleared, and the empty identity would overwrite the one to restore.
    if (!m_refreshing) {
        m_sourceBeforeRefresh = chosenSourceIdentity();
        m_rangeBeforeRefresh = app.drives.sectorRange;
    }
    // From here until the new list is shown no click reaches the list.
    m_refreshing = true;
    ReloadDriveList(driveListLoader);
}

// Nothing is left to do at this signal: OnDriveRefresh has already saved the choice and set
// m_refreshing.
void CreateImage::OnDriveRefreshingStart() {}

// Shows the new list, then restores in order: the source, its selected region, and any target path
// that was waiting. Nodes of the old list must not be used past this point.
void CreateImage::OnDriveRefreshingEnd()
{
    GlobalApp& app = GlobalAppInstance();
    if (!app.scan.ScanInProgress.load())
        app.drives.setCurrentDrive(nullptr, nullptr);
    setButtonsEnabled(false);
    FillDriveTree();
    // Another refresh is queued, so m_refreshing stays set and the saved source, range and target
    // wait for that one to finish.
    if (driveListLoader.refreshPending())
        return;
    // Has to be cleared before the source is chosen again, since GetDiskForCreateImage returns at
    // once while it is set.
    m_refreshing = false;
    // The source chosen before stays chosen, with the run chosen in it,
    // while it is attached: found by what device it is, never by its row or
    // id, which the new list may give another device. When it has gone
    // nothing is chosen and Start Imaging waits for the user's choice.
    const QString identity = std::exchange(m_sourceBeforeRefresh, QString());
    if (chooseSourceByIdentity(identity)) {
        SectorRange& range = app.drives.sectorRange;
        const SectorRange before = m_rangeBeforeRefresh;
        // The old region is put back only if the device still has the same bounds. With 0 to 999
        // before and after, a selection of 100 to 199 returns; if the end is now 499, the freshly
        // read range stays.
        if (before.availableStart == range.availableStart && before.availableEnd == range.availableEnd) {
            // The saved range holds the id from the old list, so the new id is kept aside and
            // written back over it.
            const std::int32_t id = range.sourceId;
            range = before;
            range.sourceId = id;
        }
    } else {
        diskTree->clearSelection();
        diskTree->setCurrentItem(nullptr);
    }
    // A question answered during the rebuild goes on now.
    if (m_pendingTarget.isEmpty())
        return;
    // Emptied before use, so the next refresh does not start the same image again.
    const QString target = std::exchange(m_pendingTarget, QString());
    // Without an agreed replacement the path goes through all of imageTo. With one, the checks
    // were passed before the question, so the source is confirmed and the run starts directly.
    if (!m_pendingReplace)
        imageTo(target);
    else if (takeImagingSource())
        startImaging(target, true);
}

// Makes the source remembered at Start Imaging current again and reports whether there is one to
// read. If it has gone, the choice is cleared and the user is told, so another device is not
// imaged in its place.
bool CreateImage::takeImagingSource()
{
    GlobalApp& app = GlobalAppInstance();
    // The identity is used once: taking it also empties the member, so it cannot affect a later
    // attempt.
    const QString wanted = std::exchange(m_imagingSource, QString());
    // The order matters. A source that is still chosen is accepted before chooseSourceByIdentity
    // is tried, so its selection is left alone. With no identity remembered, whatever is chosen
    // now is used.
    if (wanted.isEmpty() || chosenSourceIdentity() == wanted || chooseSourceByIdentity(wanted))
        return app.drives.CurrentDrive != nullptr;
    app.drives.setCurrentDrive(nullptr, nullptr);
    setButtonsEnabled(false);
    diskTree->clearSelection();
    message({}, tr("The drive chosen for imaging is no longer attached. No image was made."), 2);
    return false;
}

// Shared clean-up for Back and Home. It resets the source flags, range and current drive in the
// global state, so other pages do not find this page's choice there.
void CreateImage::leavePage()
{
    GlobalApp& app = GlobalAppInstance();
    if (SearchLostPartition* lost = app.pages.LostPartitionPage.get())
        lost->RemoveFoundVolumeNodes();
    FlatMenuButton->setChecked(false);
    OnFlatMenuClicked();
    app.raid.RaidSourceActive.store(0);
    app.drives.ImageSourceActive.store(0);
    app.drives.OpticalImageSource = 0;
    setButtonsEnabled(false);
    SectorRange& range = app.drives.sectorRange;
    range.reloadPending = 0;
    range.sameSourceClicked = 0;
    // With no source id, a click on any row at the next visit is a new choice and fills the range
    // again.
    range.sourceId = -1;
    app.drives.setCurrentDrive(nullptr, nullptr);
    hide();
}

void CreateImage::OnBackPage()
{
    leavePage();
    // Emitted after the clean-up, so whoever shows the previous page finds the shared state
    // already reset.
    Q_EMIT OnGoBack();
}

// Goes to the main window directly instead of emitting a signal. If there is no main window, the
// page is still cleaned up and hidden.
void CreateImage::OnHomePage()
{
    leavePage();
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}
