// The lost-partition page's source lists (physical disks, disk images, RAID
// disks, the source of a loaded search) and its drive-list refresh.
#include "pages/lost_partition_page.h"

#include "core/global_app.h"
#include "core/source_identity.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/wait_dialogs.h"

#include <QProgressBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <utility>

namespace {

// Longest name a node keeps (its field holds 128 units with the terminator).
constexpr qsizetype kNodeNameUnits = 127;

QIcon driveIcon(bool external)
{
    const QString path = ui::imagePath(QStringLiteral("Resources"), external ? QStringLiteral("img_DriveLayout_External.png")
                                                                             : QStringLiteral("img_DriveLayout_Drive.png"));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// A node's 8-bit size text, read up to its first zero byte.
QString nodeSizeText(const DriveListNode& node)
{
    QByteArray bytes = node.sizeText.left(32);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLocal8Bit(bytes);
}

// The disk record's size text as the node's 8-bit size text (32 bytes at most).
QByteArray eightBitSizeText(const DriveListNode& node)
{
    return node.disk ? node.disk->sizeText.left(32).toLocal8Bit().left(32) : QByteArray();
}

} // namespace

QString SearchLostPartition::DiskMakeFromModel(const QString& model)
{
    const QString head = model.left(2);
    if (head.size() < 2)
        return QStringLiteral("HardDrive");
    if (head == QLatin1String("ST"))
        return QStringLiteral("Seagate");
    if (head == QLatin1String("WD"))
        return QStringLiteral("Western Digital");
    if (head == QLatin1String("HT"))
        return QStringLiteral("Hitachi");
    if (head == QLatin1String("MH"))
        return QStringLiteral("Fujitsu");
    for (const char* samsung : {"SP", "SV", "HD", "HA", "HS"})
        if (head == QLatin1String(samsung))
            return QStringLiteral("Samsung");
    return QStringLiteral("HardDrive");
}

int SearchLostPartition::DiskNumber(const DriveListNode& node)
{
    return node.disk ? int(node.disk->driveNumber) - 0x80 : -1;
}

QString SearchLostPartition::DiskSourceTitle(const DriveListNode& node, const QString& untitled)
{
    if (node.kind == kRemovableDisk && (!node.disk || node.disk->deviceName.isEmpty()))
        return QStringLiteral("Drive %1").arg(DiskNumber(node));
    return node.disk ? DiskTitle(*node.disk, untitled) : QStringLiteral("(") + untitled + u')';
}

void SearchLostPartition::SetImageSource(bool image)
{
    imageSource = image ? 1 : 0;
    if (image)
        FillImageList();
    else
        FillPhysicalDiskList();
}

void SearchLostPartition::beginSourceList(int headingKind)
{
    pageHeadingKind = headingKind;
    ShowPageHeading();
    diskTree->clear();
    const int icon = static_cast<int>(20 * GlobalAppInstance().ui.DpiScale);
    diskTree->setIconSize(QSize(icon, icon));
    GlobalApp& app = GlobalAppInstance();
    if (app.drives.list && !app.drives.list->empty())
        app.drives.LostPartitionDisk = -1;
}

void SearchLostPartition::addSourceRow(const QString& title, const QString& id, const QString& make,
                                       const QString& type, const QString& size, int number, int kindCode,
                                       int virtualCode, bool external)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, title);
    row->setIcon(0, driveIcon(external));
    row->setText(1, id);
    row->setText(2, make);
    row->setText(3, type);
    row->setText(4, size);
    row->setText(5, QString::number(number));
    if (kindCode > 0)
        row->setText(6, QString::number(kindCode));
    if (!id.isEmpty())
        row->setText(7, QString::number(virtualCode));
    const QFont font = ui::uiFont(QStringLiteral("Segoe UI"), 9);
    for (int column = 0; column <= 4; ++column)
        row->setFont(column, font);
    for (int column : {2, 3, 4})
        row->setTextAlignment(column, Qt::AlignCenter);
    diskTree->addTopLevelItem(row);
}

void SearchLostPartition::FillPhysicalDiskList()
{
    beginSourceList(1);
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> current = app.drives.list;
    if (!current)
        return;
    // The disks are renamed to their titles (the name a lost-volume file
    // keeps of the searched source) in a new list installed whole: whoever
    // holds the old one keeps it unchanged.
    auto next = std::make_shared<DriveList>();
    current->forEach([&](const DriveListNode& n) {
        DriveListNode& to = next->append(n.kind, n.id);
        to = n;
        to.next = nullptr;
        if (n.kind != kFixedDisk && n.kind != kRemovableDisk)
            return;
        // Fixed disks by their model, else by their device and a loop
        // device's image file; removable disks by their device.
        const QString title = DiskSourceTitle(n, tr("Untitled Disk"));
        QString make = tr("--");
        if (n.kind == kFixedDisk) {
            const QString model =
                n.disk && n.disk->identity ? QString::fromLocal8Bit(n.disk->identity->model.left(40)) : QString();
            make = DiskMakeFromModel(model);
        }
        to.sizeText = eightBitSizeText(n);
        to.name = title.left(kNodeNameUnits);
        addSourceRow(title, QString::number(n.id), make,
                     n.kind == kFixedDisk ? tr("Physical Drive") : tr("Removable Drive"), nodeSizeText(to),
                     DiskNumber(n), n.kind == kFixedDisk ? 1 : 2, 0, n.kind == kRemovableDisk);
    });
    next->NextDriveNumber = current->NextDriveNumber;
    next->ImageWalkLastId = current->ImageWalkLastId;
    next->DriveListTail = current->DriveListTail ? next->findById(current->DriveListTail->id) : nullptr;
    app.drives.list = next;
    if (app.drives.CurrentDrive && app.drives.currentDriveList == current) {
        DriveListNode* again = next->findById(app.drives.CurrentDrive->id);
        app.drives.setCurrentDrive(again ? next : nullptr, again);
    }
}

void SearchLostPartition::FillImageList()
{
    beginSourceList(2);
    const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list;
    if (!list)
        return;
    int number = 0;
    list->forEach([&](const DriveListNode& n) {
        if (n.kind == kImageFixedDisk || n.kind == kImageRemovableDisk)
            addSourceRow(n.imagePath, QString::number(n.id), tr("--"), tr("Disk Image"), nodeSizeText(n), ++number, 3,
                         0, false);
    });
}

void SearchLostPartition::FillRaidDiskList(bool image)
{
    imageSource = image ? 1 : 0;
    beginSourceList(3);
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> list = app.drives.list;
    if (!list)
        return;
    QString level;
    switch (app.raid.level) {
    case kRaidLevel0: level = tr("RAID 0"); break;
    case kRaidLevel5: level = tr("RAID 5"); break;
    case kRaidLevel6: level = tr("RAID 6"); break;
    default: break;
    }
    list->forEach([&](const DriveListNode& n) {
        if (n.kind == kRaidDisk)
            addSourceRow(level, QString::number(n.id), tr("Virtual Drive"), tr("Physical Disk"),
                         n.disk ? n.disk->sizeText : QString(), DiskNumber(n), 1, 1, false);
    });
}

void SearchLostPartition::ShowHistorySource(const QString& name, std::uint8_t nodeKind, const QString& sizeText)
{
    pageHeadingKind = 4;
    ShowPageHeading();
    setSearchEnabled(false);
    setDeepScanEnabled(false);
    diskTree->setEnabled(true);
    foundVolumeTree->setEnabled(true);
    diskTree->clear();
    foundVolumeTree->clear();
    const int icon = static_cast<int>(20 * GlobalAppInstance().ui.DpiScale);
    diskTree->setIconSize(QSize(icon, icon));
    QString make;
    QString type;
    int code = 0;
    switch (nodeKind) {
    case kFixedDisk:
        make = DiskMakeFromModel(name);
        type = tr("Physical Drive");
        code = 1;
        break;
    case kRemovableDisk:
        type = tr("Removable Drive");
        code = 2;
        break;
    case kImageFixedDisk:
    case kImageRemovableDisk:
        type = tr("Disk Image");
        code = 3;
        break;
    default: break;
    }
    // No id: the row cannot be chosen as a source.
    addSourceRow(name, QString(), make, type, sizeText, 1, code, 0, false);
}

void SearchLostPartition::OnDriveRefresh()
{
    // The watcher does not ask during a search; refused here as well.
    if (searchRunning())
        return;
    // Disk images and the rebuilt RAID disk are no block devices: nothing in
    // their list changes when a device comes or goes, and a rebuild would
    // drop them (and the reading of the image or array) with the old list.
    if (imageSource || pageHeadingKind != 1)
        return;
    // The disk chosen before is looked for again by what device it is: the
    // rebuilt list may number the disks differently.
    if (!m_refreshing) {
        const GlobalApp& app = GlobalAppInstance();
        const DriveListNode* chosen =
            app.drives.list && app.drives.LostPartitionDisk >= 0
                ? app.drives.list->findById(static_cast<std::uint16_t>(app.drives.LostPartitionDisk))
                : nullptr;
        m_sourceBeforeRefresh = chosen ? SourceIdentity(*app.drives.list, *chosen) : QString();
    }
    // From here until the new list is shown no click reaches the list.
    m_refreshing = true;
    ReloadDriveList(driveListLoader);
}

void SearchLostPartition::OnDriveRefreshingStart()
{
    if (m_leaveAfterRefresh != LeaveTo::Nowhere && waitDialog)
        waitDialog->progressBar->setValue(2);
}

void SearchLostPartition::OnDriveRefreshingEnd()
{
    // On the way out the page leaves with the new list; its rows stay
    // until it is opened again.
    if (m_leaveAfterRefresh != LeaveTo::Nowhere) {
        finishLeaving();
        return;
    }
    // The new list is installed (and the current drive cleared) before this
    // runs; the rows are rebuilt from it and nothing keeps an old node.
    imageSource = 0;
    FillPhysicalDiskList();
    ResetSearchPage();
    GlobalApp& app = GlobalAppInstance();
    if (!app.scan.ScanInProgress.load())
        app.drives.setCurrentDrive(nullptr, nullptr);
    app.drives.LostPartitionDisk = -1;
    if (driveListLoader.refreshPending())
        return;
    m_refreshing = false;
    // The disk chosen before stays chosen while it is attached; when it has
    // gone nothing is chosen and Search waits for the user's choice.
    const QString identity = std::exchange(m_sourceBeforeRefresh, QString());
    const DriveListNode* again =
        app.drives.list ? FindSourceByIdentity(*app.drives.list, identity, [](std::uint8_t kind) {
            return kind == kFixedDisk || kind == kRemovableDisk;
        })
                        : nullptr;
    diskTree->clearSelection();
    diskTree->setCurrentItem(nullptr);
    if (!again)
        return;
    for (int i = 0; i < diskTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = diskTree->topLevelItem(i);
        if (row->text(1) == QString::number(again->id)) {
            diskTree->setCurrentItem(row);
            row->setSelected(true);
            GetDiskForSearch(row, 0);
            break;
        }
    }
}
