/*
 * Lists the disk and volumes of the reconstructed array in a two-group tree and turns the row
 * picked there into the program's current drive, from which the scan starts. Rows are made from
 * app.drives.list and lead back to its nodes through the id text in a hidden column, not through
 * pointers. A click looks the node up again, points the RAID model at the right volume where
 * needed, stores the node in app.drives and enables Scan. Scan then sends a volume to the quick
 * scan and a disk to the lost partition page. Back and Home replace the drive list before the page
 * hides. The opener installed at the end puts a new page in place of the previous one.
 */
#include "pages/raid_recovery_page.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/ldm_discovery.h"
#include "core/recovery_extensions.h"
#include "pages/drive_list_window.h"
#include "pages/imaging_frame.h"
#include "pages/lost_partition_page.h"
#include "pages/main_window.h"
#include "pages/raid_build_dialog.h"
#include "pages/raid_process_dialog.h"
#include "pages/scan_start.h"
#include "found/file_type_groups.h"
#include "widgets/dialog_parts.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"
#include "widgets/screen_setup.h"
#include "widgets/wait_dialogs.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

namespace pages {

namespace {
// The page a close of the RAID page keeps alive while the program ends.
constexpr int kKeepRaidRecovery = 8;
const PageSpec kRaidRecoverySpec{
    "RAIDRecoveryDlg", true, false, false, false, 256, 286, kKeepRaidRecovery, "topic-30",
};
} // namespace

const PageSpec& raidRecoveryPageSpec()
{
    return kRaidRecoverySpec;
}

} // namespace pages

namespace {

QFont pageFont(const char* family, int points, bool bold = false)
{
    return ui::uiFont(QLatin1String(family), points, bold ? QFont::Bold : QFont::Normal);
}

// One picture serves the normal, hover and pressed states. If the image has no path the sheet is
// empty and the button keeps its ordinary style.
QString raidButtonSheet()
{
    const QString n = ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_BigButton.png"));
    if (n.isEmpty())
        return {};
    return QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%1)}"
                          "QPushButton:pressed { border-image: url(%1);}")
        .arg(n);
}

// The Type column: wider where "Physical Disk" is a longer word.
int typeColumnWidth()
{
    // Widths are before scaling; retranslatePage() passes them through ui::scaled().
    switch (ui::tableLanguage()) {
    case ui::Language::French:
    case ui::Language::Spanish: return 120;
    case ui::Language::German: return 140;
    default: return 80;
    }
}

// Picks the taller heading, 60 instead of 50 units before scaling, because the heading wraps and
// needs the room in these languages.
bool longHeadingLanguage()
{
    const ui::Language l = ui::tableLanguage();
    return l == ui::Language::German || l == ui::Language::French || l == ui::Language::Italian ||
           l == ui::Language::Spanish;
}

// Holds the pages created by the opener as plain pointers and does not delete them. A page takes
// itself out in its destructor, so no entry outlives its page.
std::vector<RAIDRecovery*>& allRaidPages()
{
    static std::vector<RAIDRecovery*> pages;
    return pages;
}

} // namespace

RAIDRecovery::RAIDRecovery(QWidget* parent) : PageFrame(pages::raidRecoveryPageSpec(), parent)
{
    GlobalApp& app = GlobalAppInstance();
    // The newest page takes over this pointer, so the opener has to read the previous value before
    // it constructs a page.
    app.pages.RaidRecoveryInstance = this;
    buildFrame();
    TitleTextLabel->setText(tr("Quorvex Marlune for Data Recovery"));
    // Must come before CreateDiskLayout(), which places the two RAID buttons created here into the
    // grid under the tree.
    CreateButtonLayout();
    CreateLeftRAIDRecoveryLayout();
    CreatePageHeadingLayout();
    CreateDiskLayout();

    auto* right = pages::zeroGrid();
    right->addLayout(m_heading, 0, 0);
    right->addLayout(m_diskPane, 1, 0, Qt::AlignTop);
    right->setRowStretch(1, 1);
    right->setRowMinimumHeight(2, ui::scaled(30));
    right->setRowStretch(2, 0);
    auto* body = pages::zeroGrid();
    body->addLayout(m_leftPane, 0, 0);
    body->addLayout(right, 0, 1);
    outerLayout()->addLayout(body, 2, 0);
    outerLayout()->setRowStretch(2, 1);
    outerLayout()->addLayout(m_bottom, 4, 0);
    // Sets texts on widgets from all the Create steps, so it can only run after them. The tree has
    // no rows yet; those added later get their translated text when they are made.
    retranslatePage();
    finishFrame();
    ConnectSignals();

    loadReconstructedButton->setVisible(app.raid.ConstructedRaidAvailable != 0);
    // Without this flag the tree starts out empty: the constructor lists nodes only when new ones
    // have been announced.
    if (app.raid.RaidNodesAdded) {
        // The nodes are listed here; a new build raises the flag again.
        app.raid.RaidNodesAdded = 0;
        RenewDiskTree();
    }
}

RAIDRecovery::~RAIDRecovery()
{
    GlobalApp& app = GlobalAppInstance();
    // A newer page may have published itself in the meantime; its pointer must survive the end of
    // this one.
    if (app.pages.RaidRecoveryInstance == this)
        app.pages.RaidRecoveryInstance = nullptr;
    auto& all = allRaidPages();
    // Does nothing for a page that was constructed directly, since only the opener enters pages in
    // the vector.
    std::erase(all, this);
}

QString RAIDRecovery::pageWindowTitle() const
{
    return tr("Quorvex Data Recovery");
}

void RAIDRecovery::CreateButtonLayout()
{
    auto* line = new QLabel;
    line->setFixedHeight(1);
    line->setScaledContents(true);
    ui::setSetPixmap(line, QStringLiteral("Resources"), QStringLiteral("img_Line.png"));
    scanButton = new QPushButton;
    scanButton->setFixedSize(ui::scaled(117), ui::scaled(32));
    scanButton->setFont(pageFont("Segoe UI", 12));
    scanButton->setStyleSheet(pages::pictureButtonSheet(QStringLiteral("RecoverLocation"), QStringLiteral("img_Scan.png")));
    // Stays disabled until a click has been resolved to a node of the drive list.
    scanButton->setEnabled(false);
    reconstructButton = new QPushButton;
    reconstructButton->setFont(pageFont("Segoe UI", 9));
    reconstructButton->setStyleSheet(raidButtonSheet());
    loadReconstructedButton = new QPushButton;
    loadReconstructedButton->setFixedSize(ui::scaled(159), ui::scaled(29));
    loadReconstructedButton->setFont(pageFont("Segoe UI", 9));
    loadReconstructedButton->setStyleSheet(raidButtonSheet());

    m_bottom = pages::zeroGrid();
    m_bottom->addWidget(line, 0, 0, 1, 4);
    m_bottom->setRowMinimumHeight(0, 1);
    // Column 0 takes the spare width and pushes Scan to the right, with column 3 as the margin
    // beside it.
    m_bottom->setColumnStretch(0, 1);
    m_bottom->addWidget(scanButton, 1, 2, Qt::AlignCenter);
    m_bottom->setColumnMinimumWidth(3, ui::scaled(20));
    m_bottom->setRowMinimumHeight(1, ui::scaled(60));
}

void RAIDRecovery::CreateLeftRAIDRecoveryLayout()
{
    const pages::ImagingLeftPane pane = pages::makeImagingLeftPane(10, QColor(70, 70, 70), QColor(120, 120, 120));
    m_leftPane = pane.layout;
    titleLabel = pane.title;
    descriptionLabel = pane.description;
}

void RAIDRecovery::CreatePageHeadingLayout()
{
    headingLabel = new QLabel;
    headingLabel->setFont(pageFont("Segoe UI", 14));
    headingLabel->setAlignment(Qt::AlignCenter);
    headingLabel->setWordWrap(true);
    pages::setLabelColours(headingLabel, Qt::black, QColor(120, 120, 120));
    m_heading = pages::marginGrid(ui::scaled(30), ui::scaled(20), ui::scaled(40), 0);
    m_heading->addWidget(headingLabel, 0, 0);
}

void RAIDRecovery::CreateDiskLayout()
{
    diskTree = new QTreeWidget;
    diskTree->setFocusPolicy(Qt::StrongFocus);
    diskTree->setAutoFillBackground(true);
    diskTree->setFrameShape(QFrame::StyledPanel);
    diskTree->setFrameShadow(QFrame::Plain);
    diskTree->setStyleSheet(SearchLostPartition::treeStyleSheet());
    diskTree->setColumnCount(kColumns);
    diskTree->setAlternatingRowColors(true);
    diskTree->setRootIsDecorated(true);
    // These columns hold data for the code, not for the user. kId is the node id that a click
    // looks up, kKey0 tells the kind of row (1 and 2 the groups, 3 to 5 the RAID levels), and
    // kKey2 and kKey3 mark the cells that retranslateTree() has to rewrite.
    for (int c : {kId, kKey0, kKey2, kKey3})
        diskTree->setColumnHidden(c, true);
    QTreeWidgetItem* header = diskTree->headerItem();
    for (int c : {kName, kLabel, kType, kSize})
        header->setFont(c, pageFont("Segoe UI", 9));
    for (int c : {kLabel, kType, kSize})
        header->setTextAlignment(c, Qt::AlignCenter);
    m_diskPane = pages::marginGrid(ui::scaled(30), ui::scaled(20), ui::scaled(40), ui::scaled(30));
    m_diskPane->addWidget(diskTree, 0, 0, 1, 4);
    // The tree spans all four columns of row 0 and takes the spare height. Row 1 and column 1 are
    // gaps, and column 3 takes the spare width so that the buttons stay at the left.
    m_diskPane->setRowStretch(0, 1);
    m_diskPane->setRowMinimumHeight(0, ui::scaled(100));
    m_diskPane->setRowMinimumHeight(1, ui::scaled(10));
    m_diskPane->addWidget(reconstructButton, 2, 0);
    m_diskPane->setColumnMinimumWidth(1, ui::scaled(20));
    m_diskPane->addWidget(loadReconstructedButton, 2, 2);
    m_diskPane->setColumnStretch(3, 1);
}

void RAIDRecovery::connectPageSignals()
{
    // Made once and kept hidden; RefreshDriveList() shows and hides the same dialog each time.
    waitDialog = new ProgressDlg(this);
    waitDialog->hide();
    // Back and Home rebuild the drive list before they leave.
    disconnect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    // If the base class connections stayed, one click would run the base handler as well as the
    // one connected below.
    disconnect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connect(BackButton, &QPushButton::clicked, this, &RAIDRecovery::OnRaidBack);
    connect(HomeButton, &QPushButton::clicked, this, &RAIDRecovery::OnRaidHome);
    connect(reconstructButton, &QPushButton::clicked, this, &RAIDRecovery::OnReconstructRAID);
    connect(loadReconstructedButton, &QPushButton::clicked, this, &RAIDRecovery::OnLoadConstructedRAID);
    connect(scanButton, &QPushButton::clicked, this, &RAIDRecovery::OnStartScan);
    connect(diskTree, &QTreeWidget::itemClicked, this, &RAIDRecovery::GetDiskForRAIDRecovery);
}

void RAIDRecovery::retranslatePage()
{
    // Headings are assigned by position, so their order has to follow the column constants.
    const QStringList headers{QStringLiteral("\t\t") + tr("Media Name"), tr("ID"), QStringLiteral("  ") + tr("Label"),
                              QStringLiteral("  ") + tr("Type"), QStringLiteral("  ") + tr("Size"),
                              QStringLiteral("  ") + tr("File System"), QStringLiteral("  ") + tr("Disk No"),
                              QString(), QString(), QString()};
    diskTree->setHeaderLabels(headers);
    // Indexed by column number. The 0 for the ID column is only a placeholder that the loop skips.
    const int widths[] = {150, 0, 100, typeColumnWidth(), 80, 80, 80};
    for (int c = 0; c < 7; ++c)
        if (c != kId)
            diskTree->header()->resizeSection(c, ui::scaled(widths[c]));
    // A column is at least as wide as its header text in the language.
    ui::widenColumnsToHeaders(diskTree);
    headingLabel->setText(tr("Select Volume to Recover Data"));
    headingLabel->setFixedHeight(ui::scaled(longHeadingLanguage() ? 60 : 50));
    reconstructButton->setText(tr("Reconstruct RAID"));
    reconstructButton->setFixedSize(ui::scaled(ui::tableLanguage() == ui::Language::French ? 180 : 159),
                                    ui::scaled(29));
    loadReconstructedButton->setText(tr("Load Reconstructed RAID"));
    scanButton->setText(tr("Scan"));
    titleLabel->setText(tr("RAID Recovery"));
    descriptionLabel->setText(tr("Select the RAID Volume and click 'Scan' to begin the recovery process. ") +
                              tr("If your volume is not displayed in the list, select Physical Disk and click 'Scan' "
                                 "to search for lost volumes. "));
    retranslateTree();
}

// Rewrites the texts from the keys stored in each row, so a change of language needs neither the
// drive list nor a refill, and the selection survives. Volume rows have no keys: their empty text
// converts to 0, no case matches, and they keep their root path and label.
void RAIDRecovery::retranslateTree()
{
    // The iterator visits children as well as top-level items, so groups and rows are handled in
    // one pass.
    for (QTreeWidgetItemIterator it(diskTree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        switch (item->text(kKey0).toInt()) {
        case 1: item->setText(kName, tr("Physical Disk")); break;
        case 2: item->setText(kName, tr("Volume(s)")); break;
        case 3: item->setText(kName, tr("RAID 0")); break;
        case 4: item->setText(kName, tr("RAID 5")); break;
        case 5: item->setText(kName, tr("RAID 6")); break;
        default: break;
        }
        if (item->text(kKey0).toInt() == 1 || item->text(kKey0).toInt() == 2)
            item->setToolTip(kName, item->text(kName));
        if (item->text(kKey2).toInt() == 6)
            item->setText(kLabel, tr("Virtual Drive"));
        if (item->text(kKey3).toInt() == 1)
            item->setText(kType, tr("Physical Disk"));
    }
}

// Filling only appends, so without the clear a second call would list the groups and rows twice.
void RAIDRecovery::RenewDiskTree()
{
    diskTree->clear();
    FillRaidDiskTree();
}

// Walks the list twice: first to count, so that a group is created only if it will have rows, then
// to add the rows.
void RAIDRecovery::FillRaidDiskTree()
{
    GlobalApp& app = GlobalAppInstance();
    // The shared pointer keeps the list alive during both walks, even if another one is installed
    // in app.drives.
    const std::shared_ptr<DriveList> list = app.drives.list;
    if (!list)
        return;
    const QFont groupFont = pageFont("Segoe UI", 9, true);
    const QFont rowFont = pageFont("Segoe UI", 9);
    const int icon = ui::scaled(20);
    diskTree->setIconSize(QSize(icon, icon));
    const QIcon driveIcon = pages::setIcon(QStringLiteral("Resources"), QStringLiteral("img_DriveLayout_Drive.png"));

    int disks = 0;
    int volumes = 0;
    // The conditions here have to agree with those of the second walk. Otherwise a group could
    // appear without rows, or rows could be dropped for want of a group.
    list->forEach([&](const DriveListNode& n) {
        if (n.kind == kRaidDisk)
            ++disks;
        else if (n.kind == kRaidVolume && n.volume && n.volume->driveTypeText == QLatin1String("FIXED"))
            ++volumes;
    });
    auto group = [&](int key) {
        auto* item = new QTreeWidgetItem;
        item->setText(kKey0, QString::number(key));
        item->setText(kName, key == 1 ? tr("Physical Disk") : tr("Volume(s)"));
        item->setIcon(kName, driveIcon);
        item->setFont(kName, groupFont);
        item->setToolTip(kName, item->text(kName));
        // Groups remain clickable. Their id column is left empty, and that is how
        // GetDiskForRAIDRecovery() tells them from rows.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(kName, QSize(ui::scaled(25), ui::scaled(25)));
        // The item has to be in the tree before it is spanned and expanded, because Qt keeps both
        // states in the view and ignores the calls on an item without one.
        diskTree->addTopLevelItem(item);
        // A long translation of the group's name is not cut at column 0.
        item->setFirstColumnSpanned(true);
        item->setExpanded(true);
        return item;
    };
    // A null group makes the second walk pass over nodes of that kind. The disk group is added
    // first and so stands above the volumes.
    QTreeWidgetItem* diskGroup = disks > 0 ? group(1) : nullptr;
    QTreeWidgetItem* volumeGroup = volumes > 0 ? group(2) : nullptr;

    auto finishRow = [&](QTreeWidgetItem* row) {
        row->setIcon(kName, driveIcon);
        for (int c : {kLabel, kType, kSize})
            row->setTextAlignment(c, Qt::AlignCenter);
        for (int c = kName; c <= kFs; ++c)
            row->setFont(c, rowFont);
    };
    list->forEach([&](const DriveListNode& n) {
        if (n.kind == kRaidDisk && diskGroup) {
            auto* row = new QTreeWidgetItem(diskGroup);
            // The level comes from the RAID model, not from the node. The key stored with the name
            // lets retranslateTree() find the same name again: RAID 5 stores 4, and case 4 there
            // gives RAID 5.
            switch (app.raid.level) {
            case kRaidLevel0: row->setText(kName, tr("RAID 0")); row->setText(kKey0, QStringLiteral("3")); break;
            case kRaidLevel5: row->setText(kName, tr("RAID 5")); row->setText(kKey0, QStringLiteral("4")); break;
            case kRaidLevel6: row->setText(kName, tr("RAID 6")); row->setText(kKey0, QStringLiteral("5")); break;
            default: break;
            }
            row->setText(kId, QString::number(n.id));
            row->setText(kLabel, tr("Virtual Drive"));
            row->setText(kType, tr("Physical Disk"));
            row->setText(kSize, n.disk ? n.disk->sizeText : QString());
            row->setText(kFs, QStringLiteral("--"));
            // Drive number 128 is shown as 0 and 130 as 2. GetDiskForRAIDRecovery() compares this
            // text with the same subtraction, so both places have to change together. A node
            // without disk data shows 127 and cannot be picked there.
            row->setText(kDiskNo, QString::number(n.disk ? int(n.disk->driveNumber) - 128 : 127));
            row->setText(kKey2, QStringLiteral("6"));
            row->setText(kKey3, QStringLiteral("1"));
            finishRow(row);
        } else if (n.kind == kRaidVolume && volumeGroup && n.volume &&
                   n.volume->driveTypeText == QLatin1String("FIXED")) {
            auto* row = new QTreeWidgetItem(volumeGroup);
            row->setText(kName, n.volume->rootPath);
            row->setText(kId, QString::number(n.id));
            row->setText(kLabel, n.volume->label);
            row->setText(kType, QCoreApplication::translate("SearchLostPartition", "FIXED"));
            row->setText(kSize, n.volume->sizeText);
            row->setText(kFs, n.volume->fsName);
            row->setText(kDiskNo, QStringLiteral("--"));
            finishRow(row);
        }
    });
    list->DriveListTail = nullptr;
}

// Returns false if no found volume begins at `start` or if the selection itself fails; the click
// then ends without a current drive. The first match decides. With volumes starting at 2048 and
// 500000, a `start` of 500000 selects by the ldmVolumeIndex of the second entry.
bool RAIDRecovery::followLdmVolume(VirtualRaidVolume& raid, std::uint64_t start)
{
    // An array of plain members is one layout for all its volumes.
    if (!raid.fromLdm)
        return true;
    // Each volume of a dynamic-disk group has its own stripe size and member
    // extents: the model is pointed at the volume picked, found by where it
    // starts in the virtual disk, so that it and not the last one listed is
    // what the scan reads.
    for (const RaidFoundVolume& found : raid.foundVolumes)
        if (found.startSector == start)
            return SelectLdmRaidVolume(raid, found.ldmVolumeIndex, raid.parityOrder, start);
    return false;
}

// `position` indexes foundVolumes and is also passed on as the volume index, so it is checked
// against both vectors. With two entries in each, positions 0 and 1 are accepted and 2 returns
// false with the model untouched.
bool RAIDRecovery::reloadLdmVolumeAt(VirtualRaidVolume& raid, int position)
{
    if (!raid.fromLdm || position < 0)
        return false;
    const auto at = static_cast<std::size_t>(position);
    if (at >= raid.foundVolumes.size() || at >= raid.ldmRaidVolumes.size())
        return false;
    return SelectLdmRaidVolume(raid, at, raid.parityOrder, raid.foundVolumes[at].startSector);
}

// Counts items from the top, groups and children alike, up to the first selected one with the
// clicked id. With a disk group, its one row and a volume group, a click on the volume group gives
// 2. An empty id counts as 0 in this comparison. If no selected item matches, the result is the
// number of items in the tree.
int RAIDRecovery::groupClickPosition(const QTreeWidgetItem* clicked) const
{
    const int wanted = clicked->text(kId).toInt();
    int position = 0;
    for (QTreeWidgetItemIterator it(diskTree); *it; ++it, ++position)
        if ((*it)->isSelected() && (*it)->text(kId).toInt() == wanted)
            return position;
    return position;
}

void RAIDRecovery::GetDiskForRAIDRecovery(QTreeWidgetItem* item, int)
{
    GlobalApp& app = GlobalAppInstance();
    // While a scan runs a click changes nothing, so the current drive stays as it is.
    if (app.scan.ScanInProgress.load() || !item)
        return;
    bool ok = false;
    const int id = item->text(kId).toInt(&ok);
    // The old choice is dropped before anything is looked up, so every early return below leaves
    // no current drive and Scan disabled.
    app.drives.setCurrentDrive(nullptr, nullptr);
    scanButton->setEnabled(false);
    const std::shared_ptr<DriveList> list = app.drives.list;
    // Group items carry no id; node ids start at 0, so an empty column never
    // stands for a node. Such a click on a dynamic-disk array reloads the
    // volume at the row's place, where the group has one there.
    if (!list || !ok || id < 0) {
        reloadLdmVolumeAt(app.raid, groupClickPosition(item));
        return;
    }
    DriveListNode* chosen = nullptr;
    for (DriveListNode* n = list->head(); n && !chosen; n = n->next) {
        if (n->id != id)
            continue;
        // A disk has to match by its displayed number as well as its id; a volume matches by id
        // alone. If the number differs, the search goes on with the next node.
        if (n->kind == kRaidDisk && n->disk &&
            item->text(kDiskNo) == QString::asprintf("%d", int(n->disk->driveNumber) - 128))
            chosen = n;
        else if (n->kind == kRaidVolume)
            chosen = n;
    }
    // Reached when the row no longer fits the list, for example after another list was installed
    // since the tree was filled.
    if (!chosen) {
        reloadLdmVolumeAt(app.raid, groupClickPosition(item));
        return;
    }
    // The model is switched before the drive is published, so Scan is not enabled for a volume
    // whose layout could not be selected.
    if (chosen->kind == kRaidVolume && chosen->volume && !followLdmVolume(app.raid, chosen->volume->startSector))
        return;
    // The node is a plain pointer into the list, so the list is handed over along with it.
    app.drives.setCurrentDrive(list, chosen);
    scanButton->setEnabled(true);
}

// Drops the earlier pick, so a row has to be clicked again before Scan can be used.
void RAIDRecovery::OnThisPage()
{
    GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
    scanButton->setEnabled(false);
    PageFrame::OnThisPage();
}

void RAIDRecovery::OnStartScan()
{
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    // SearchVirtualDisk() calls this directly, without the button, so the enabled state is checked
    // here too.
    if (!node || !scanButton->isEnabled())
        return;
    if (node->kind == kRaidVolume) {
        // A fresh results window whose Back leads here; its quick scan reads
        // the volume through the reconstructed array.
        (void)pages::startQuickScanFrom(this);
    } else if (node->kind == kRaidDisk) {
        // Looked up before the hand-over, so that nothing is handed over when there is no such
        // page.
        SearchLostPartition* lost = app.pages.LostPartitionPage.get();
        if (!lost)
            return;
        handOverTo(lost);
        lost->ResetSearchPage();
        lost->FillRaidDiskList(false);
    }
}

// Goes through the user's steps in code: picks the first row under the disk group, starts the
// scan, then picks the same disk on the lost partition page. It returns false at the first step
// that fails and does not undo the earlier ones.
bool RAIDRecovery::SearchVirtualDisk()
{
    QTreeWidgetItem* diskRow = nullptr;
    for (QTreeWidgetItemIterator it(diskTree); *it && !diskRow; ++it)
        if ((*it)->parent() && (*it)->parent()->text(kKey0) == QLatin1String("1"))
            diskRow = *it;
    if (!diskRow)
        return false;
    diskTree->setCurrentItem(diskRow);
    GetDiskForRAIDRecovery(diskRow, 0);
    GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || node->kind != kRaidDisk)
        return false;
    // Taken as text before the scan starts, because it is compared with the id column of the other
    // page's tree after the current drive may have changed.
    const QString id = QString::number(node->id);
    OnStartScan();
    SearchLostPartition* lost = app.pages.LostPartitionPage.get();
    // A visible page is the sign that OnStartScan() really handed over.
    if (!lost || !lost->isVisible())
        return false;
    for (int i = 0; i < lost->diskTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* source = lost->diskTree->topLevelItem(i);
        if (source->text(1) != id)
            continue;
        lost->diskTree->setCurrentItem(source);
        lost->GetDiskForSearch(source, 0);
        return true;
    }
    return false;
}

// A callback in openBuildDialog, if set, takes the place of the normal dialog.
void RAIDRecovery::OnReconstructRAID()
{
    if (openBuildDialog)
        openBuildDialog(nullptr);
    else
        pages::openRaidBuildDialog(nullptr);
}

void RAIDRecovery::OnLoadConstructedRAID()
{
    if (!GlobalAppInstance().raid.ConstructedRaidAvailable)
        return;
    if (openReconstructedList) {
        openReconstructedList();
        return;
    }
    // Mode 1 lists the stored arrays without a search. StartRaidProcess() runs before the dialog
    // opens, so the list is already filled when it appears.
    auto* dialog = new RAIDProcessDialog(1);
    dialog->StartRaidProcess();
    openModal(dialog);
}

// Builds and installs the new list within the call, then clears the RAID flags, so on return the
// program reads from the real devices again. The three progress steps are set by hand around these
// calls.
void RAIDRecovery::RefreshDriveList()
{
    GlobalApp& app = GlobalAppInstance();
    waitDialog->ShowSteps(tr("Refreshing drive list, Please wait..."), tr("Refreshing"), 3);
    // The build switches reads back to the real devices; the new list
    // holds no virtual RAID node, and nothing keeps one of the old list.
    DriveListBuild build = BuildReloadedDriveList();
    waitDialog->progressBar->setValue(2);
    InstallReloadedDriveList(app, std::move(build));
    app.raid.RaidSourceActive.store(0);
    app.raid.RaidNodesAdded = 0;
    // A running scan keeps its current drive. Otherwise the choice is cleared, so that no node of
    // the replaced list stays selected.
    if (!app.scan.ScanInProgress.load())
        app.drives.setCurrentDrive(nullptr, nullptr);
    waitDialog->progressBar->setValue(3);
    waitDialog->StopAnimation();
    waitDialog->hide();
}

// Common part of Back and Home. The caller shows its target page afterwards, when the new drive
// list is already in place.
void RAIDRecovery::leaveForLocationOrHome()
{
    RefreshDriveList();
    FlatMenuButton->setChecked(false);
    // setChecked() does not emit clicked(), so the handler is called by hand to bring the menu in
    // line with the button.
    OnFlatMenuClicked();
    scanButton->setEnabled(false);
    GlobalApp& app = GlobalAppInstance();
    // Resets the choices kept outside this page, so the next page does not start from earlier
    // values.
    app.drives.RegionSelected = 0;
    app.drives.ImagingDisk = -1;
    hide();
}

void RAIDRecovery::OnRaidBack()
{
    leaveForLocationOrHome();
    if (DriveListWindow* location = GlobalAppInstance().pages.DriveListInstance) {
        location->show();
        location->ResetFlatMenu();
    }
}

void RAIDRecovery::OnRaidHome()
{
    leaveForLocationOrHome();
    if (MainWindow* home = GlobalAppInstance().pages.MainWindowInstance) {
        home->show();
        home->ResetFlatMenu();
    }
}

namespace pages {

void installRaidPageOpener()
{
    // An opener already installed is kept, which makes repeated calls harmless.
    if (raidPageOpener())
        return;
    setRaidPageOpener([](RAIDProcessDialog*) {
        GlobalApp& app = GlobalAppInstance();
        // Has to happen before the new page is constructed: its constructor overwrites this
        // pointer, and the new page would be the one hidden.
        if (RAIDRecovery* previous = app.pages.RaidRecoveryInstance)
            previous->hide();
        auto* page = new RAIDRecovery;   // publishes itself; lives for the run
        allRaidPages().push_back(page);
        page->show();
        page->ResetFlatMenu();
    });
}

} // namespace pages
