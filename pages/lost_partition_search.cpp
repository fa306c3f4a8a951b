// The lost-partition page's behaviour: choosing the source, the quick and
// deep search with progress and the stop question, the found-partition rows
// and the hand-over of a chosen partition to a fresh results window.
#include "pages/lost_partition_page.h"

#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "core/size_text.h"
#include "core/unreadable_ranges.h"
#include "pages/scan_start.h"
#include "found/file_type_groups.h"
#include "startup/wait_class.h"
#include "widgets/message_dialogs.h"
#include "widgets/scaling.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

bool isSourceKind(std::uint8_t kind)
{
    return kind == kFixedDisk || kind == kRemovableDisk || kind == kRaidDisk || kind == kImageFixedDisk ||
           kind == kImageRemovableDisk;
}

bool isFoundKind(std::uint8_t kind)
{
    return kind == kLostVolumeQuick || kind == kLostVolumeDeep || kind == kImageLostVolumeQuick ||
           kind == kImageLostVolumeDeep;
}

// The id a row keeps in its hidden column 1; -1 when the column holds no
// number (such a row names no node).
int rowId(const QTreeWidgetItem* item)
{
    bool ok = false;
    const int id = item ? item->text(1).toInt(&ok) : -1;
    return ok && id >= 0 && id <= 0xFFFF ? id : -1;
}

// The first node of the current list with this id whose kind passes `accept`.
DriveListNode* findNode(int id, bool (*accept)(std::uint8_t))
{
    const std::shared_ptr<DriveList>& list = GlobalAppInstance().drives.list;
    if (!list || id < 0)
        return nullptr;
    DriveListNode* found = nullptr;
    list->forEach([&](const DriveListNode& n) {
        if (!found && n.id == id && accept(n.kind))
            found = const_cast<DriveListNode*>(&n);
    });
    return found;
}

std::size_t foundVolumeCount()
{
    std::size_t count = 0;
    if (const std::shared_ptr<DriveList>& list = GlobalAppInstance().drives.list)
        list->forEach([&](const DriveListNode& n) { count += isFoundKind(n.kind) ? 1 : 0; });
    return count;
}

QTreeWidgetItem* firstSelectedRow(QTreeWidget* tree)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isSelected())
            return *it;
    return nullptr;
}

// A record text as an 8-bit text of at most 32 bytes, read up to its first
// zero byte.
QString eightBitCopy(const QString& text)
{
    QByteArray bytes = text.left(32).toLocal8Bit().left(32);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLocal8Bit(bytes);
}

QIcon driveIcon(const QString& file)
{
    const QString path = ui::imagePath(QStringLiteral("Resources"), file);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

bool SearchLostPartition::searchRunning() const
{
    return m_searching || GlobalAppInstance().scan.ScanInProgress.load() != 0;
}

bool SearchLostPartition::busy() const
{
    return searchRunning() || m_refreshing;
}

void SearchLostPartition::connectPageSignals()
{
    connect(diskTree, &QTreeWidget::itemClicked, this, &SearchLostPartition::GetDiskForSearch);
    connect(foundVolumeTree, &QTreeWidget::itemClicked, this, &SearchLostPartition::GetLostVolumeForRecovery);
    connect(searchButton, &QPushButton::clicked, this, &SearchLostPartition::OnQuickSearchLostVolume);
    connect(deepScanButton, &QPushButton::clicked, this, &SearchLostPartition::OnDeepSearchLostVolume);
    connect(stopButton, &QPushButton::clicked, this, &SearchLostPartition::OnStop);
    connect(scanButton, &QPushButton::clicked, this, &SearchLostPartition::OnScan);
    if (SaveScanAction)
        connect(SaveScanAction, &QAction::triggered, this, &SearchLostPartition::OnSaveScanWindow);
    // Back and Home offer to save the found volumes first.
    disconnect(BackButton, &QPushButton::clicked, this, &PageFrame::OnBack);
    disconnect(HomeButton, &QPushButton::clicked, this, &PageFrame::OnHome);
    connect(BackButton, &QPushButton::clicked, this, &SearchLostPartition::OnBack);
    connect(HomeButton, &QPushButton::clicked, this, &SearchLostPartition::OnHome);

    // The worker's signals come queued, in the order they were sent.
    const ThreadForSearchVolume* t = &searchThread;
    connect(t, &ThreadForSearchVolume::InitQuickSearchLostVolume, this,
            &SearchLostPartition::OnInitQuickSearchLostVolume);
    connect(t, &ThreadForSearchVolume::InitDeepSearchLostVolume, this, &SearchLostPartition::OnInitDeepSearchLostVolume);
    connect(t, &ThreadForSearchVolume::FinishQuickSearchLostVolume, this,
            &SearchLostPartition::OnFinishQuickSearchLostVolume);
    connect(t, &ThreadForSearchVolume::FinishDeepSearchLostVolume, this,
            &SearchLostPartition::OnFinishDeepSearchLostVolume);
    connect(t, &ThreadForSearchVolume::ProcessInfo, this, &SearchLostPartition::OnProcessInfo);
    connect(t, &ThreadForSearchVolume::SetMaxProgressValue, this, &SearchLostPartition::OnMaxProgressValue);
    connect(t, &ThreadForSearchVolume::SetProgressValue, this, &SearchLostPartition::OnProgressValue);
    connect(t, &ThreadForSearchVolume::AddSearchDrive, this, &SearchLostPartition::OnAddSearchDrive);

    connect(&driveListLoader, &QThreadLoad::OnRefreshing, this, &SearchLostPartition::OnDriveRefreshingStart);
    connect(&driveListLoader, &QThreadLoad::OnLoading, this, &SearchLostPartition::OnDriveRefreshingEnd);
    // Device changes, while this page is visible and holds no unsaved
    // search results (the splash decides which pages it tells).
    if (WaitClassInstance) {
        connect(WaitClassInstance, &QWaitClass::DriveArrived_SearchPartition_page, this,
                &SearchLostPartition::OnDriveRefresh);
        connect(WaitClassInstance, &QWaitClass::DriveRemoved_SearchPartition_page, this,
                &SearchLostPartition::OnDriveRefresh);
    }
}

void SearchLostPartition::setSearchEnabled(bool enabled)
{
    searchButton->setEnabled(enabled);
    if (enabled)
        ShowSearchIcon();
    else
        ShowSearchIconDisabled();
}

void SearchLostPartition::setDeepScanEnabled(bool enabled)
{
    deepScanButton->setEnabled(enabled);
    if (enabled)
        ShowDeepScanIcon();
    else
        ShowDeepScanIconDisabled();
}

void SearchLostPartition::setLeavingControlsEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(BackButton), static_cast<QWidget*>(HomeButton),
                       static_cast<QWidget*>(AboutButton), static_cast<QWidget*>(SettingsButton),
                       static_cast<QWidget*>(FlatMenuButton), static_cast<QWidget*>(ResumeRecoveryButton)})
        if (w)
            w->setEnabled(enabled);
}

void SearchLostPartition::ResetSearchPage()
{
    setSearchEnabled(false);
    searchingLabel->hide();
    percentLabel->hide();
    searchProgressBar->hide();
    stopButton->hide();
    foundVolumeTree->clear();
    const int icon = static_cast<int>(20 * GlobalAppInstance().ui.DpiScale);
    foundVolumeTree->setIconSize(QSize(icon, icon));
    selectPartitionLabel->show();
    foundVolumeTree->show();
    selectPartitionLabel->setEnabled(false);
    foundVolumeTree->setEnabled(false);
    deepScanHintLabel->hide();
    deepScanIconLabel->hide();
    deepScanButton->hide();
    if (SaveScanAction)
        SaveScanAction->setEnabled(false);
    UpdateScanFileButtons();
    GlobalApp& app = GlobalAppInstance();
    app.scan.LostPartitionScanSaved = 0;
    app.scan.LostPartitionResultsLoaded = 0;
    m_unreadable = std::make_shared<UnreadableRanges>();
    m_resultsSource = -1;
    m_deepSearched = false;
}

void SearchLostPartition::GetDiskForSearch(QTreeWidgetItem* item, int)
{
    GlobalApp& app = GlobalAppInstance();
    if (busy() || app.scan.LostPartitionResultsLoaded || !item)
        return;
    const int id = rowId(item);
    if (app.drives.LostPartitionDisk == -1 || app.drives.LostPartitionDisk != id) {
        // A new source.
        app.drives.setCurrentDrive(nullptr, nullptr);
        setSearchEnabled(false);
        DriveListNode* node = findNode(id, isSourceKind);
        if (!node)
            return;
        app.drives.LostPartitionDisk = id;
        app.drives.setCurrentDrive(app.drives.list, node);
        setSearchEnabled(true);
        showResultsOf(id);
        return;
    }
    // The chosen source again: it becomes current again in place of a chosen
    // found partition.
    if (firstSelectedRow(foundVolumeTree)) {
        app.drives.setCurrentDrive(nullptr, nullptr);
        if (DriveListNode* node = findNode(app.drives.LostPartitionDisk, isSourceKind))
            app.drives.setCurrentDrive(app.drives.list, node);
    }
}

void SearchLostPartition::showResultsOf(int sourceId)
{
    // Before any search there is nothing to show or offer.
    if (m_resultsSource < 0)
        return;
    // The found partitions are those of the source searched last: listed
    // while that source is the chosen one, out of sight (and out of reach of
    // Scan and Deep Scan) while another one is.
    const bool own = sourceId == m_resultsSource;
    for (int i = 0; i < foundVolumeTree->topLevelItemCount(); ++i)
        foundVolumeTree->topLevelItem(i)->setHidden(!own);
    if (!own) {
        foundVolumeTree->clearSelection();
        scanButton->setEnabled(false);
    }
    deepScanHintLabel->setVisible(own && !m_deepSearched);
    setDeepScanEnabled(own && !m_deepSearched);
}

void SearchLostPartition::OnQuickSearchLostVolume()
{
    if (busy())
        return;
    RemoveFoundVolumeNodes();
    startSearch(0);
}

void SearchLostPartition::OnDeepSearchLostVolume()
{
    if (busy())
        return;
    startSearch(1);
}

void SearchLostPartition::startSearch(std::uint8_t mode)
{
    GlobalApp& app = GlobalAppInstance();
    QTreeWidgetItem* row = firstSelectedRow(diskTree);
    if (!row)
        return;
    GetDiskForSearch(row, 0);
    // Searched is always the chosen source, never a found partition that
    // was current.
    DriveListNode* source = app.drives.CurrentDrive;
    if (!source || !isSourceKind(source->kind) || source->id != app.drives.LostPartitionDisk) {
        source = findNode(app.drives.LostPartitionDisk, isSourceKind);
        app.drives.setCurrentDrive(source ? app.drives.list : nullptr, source);
    }
    if (!source)
        return;
    if (imageSource && !source->imagePath.isEmpty())
        app.drives.ImageFilePath = source->imagePath;
    if (mode == 0) {
        foundVolumeTree->clear();
        m_resultsSource = source->id;
        m_deepSearched = false;
    }
    setLeavingControlsEnabled(false);
    const bool started = searchStarter ? searchStarter(mode, static_cast<std::uint8_t>(imageSource))
                                       : searchThread.StartSearch(mode, static_cast<std::uint8_t>(imageSource));
    if (!started) {
        setLeavingControlsEnabled(true);
        return;
    }
    m_searching = true;
}

void SearchLostPartition::onSearchBegins()
{
    m_searching = true;
    diskTree->setSelectionMode(QAbstractItemView::NoSelection);
    foundVolumeTree->setSelectionMode(QAbstractItemView::NoSelection);
    partitionHeadingKind = 2;
    ShowPartitionHeading();
    selectPartitionLabel->setEnabled(true);
    foundVolumeTree->setEnabled(true);
    searchingLabel->show();
    percentLabel->show();
    searchProgressBar->show();
    stopButton->show();
    setSearchEnabled(false);
    setDeepScanEnabled(false);
    scanButton->setEnabled(false);
}

void SearchLostPartition::OnInitQuickSearchLostVolume()
{
    onSearchBegins();
}

void SearchLostPartition::OnInitDeepSearchLostVolume()
{
    onSearchBegins();
}

void SearchLostPartition::onSearchEnds(bool deep)
{
    m_searching = false;
    diskTree->setSelectionMode(QAbstractItemView::SingleSelection);
    foundVolumeTree->setSelectionMode(QAbstractItemView::SingleSelection);
    partitionHeadingKind = 3;
    ShowPartitionHeading();
    searchingLabel->hide();
    percentLabel->hide();
    searchProgressBar->hide();
    stopButton->hide();
    setSearchEnabled(false);
    // The deep search is offered once, after a quick search.
    m_deepSearched = m_deepSearched || deep;
    deepScanHintLabel->setVisible(!deep);
    setDeepScanEnabled(!deep);
    deepScanIconLabel->show();
    deepScanButton->show();
    scanButton->setEnabled(false);
    setLeavingControlsEnabled(true);
    // Something to save only when a found partition is listed.
    if (SaveScanAction) {
        SaveScanAction->setEnabled(foundVolumeCount() > 0);
        UpdateScanFileButtons();
    }
    // The Stop question still open asks about a search that has ended: it
    // closes unanswered, and this end is the only report.
    if (m_stopQuestion && m_stopQuestion->isVisible()) {
        m_stopQuestion->YesButton->setChecked(false);
        m_stopQuestion->NoButton->setChecked(false);
        m_stopQuestion->reject();
    }
    if (const UnreadableRangesPtr searched = searchThread.unreadable())
        m_unreadable = searched;
    reportUnreadable();
}

void SearchLostPartition::reportUnreadable()
{
    // What the search could not read it could not search either: said once
    // it has ended (or its saved result was loaded), with how much it was.
    if (!m_unreadable->empty())
        notify(tr("Parts of the disk could not be read (%1); volumes that lie there may be missing from the list.")
                   .arg(FormatByteSize(m_unreadable->sectorCount() * 512)));
}

void SearchLostPartition::OnFinishQuickSearchLostVolume()
{
    onSearchEnds(false);
}

void SearchLostPartition::OnFinishDeepSearchLostVolume()
{
    onSearchEnds(true);
}

void SearchLostPartition::OnProcessInfo(QString text)
{
    searchingLabel->setText(text);
}

void SearchLostPartition::OnMaxProgressValue(ulong value)
{
    searchProgressBar->reset();
    searchProgressBar->setMaximum(static_cast<int>(std::min<ulong>(value, 0x7FFFFFFF)));
}

void SearchLostPartition::OnProgressValue(ulong value)
{
    const auto maximum = static_cast<unsigned long long>(searchProgressBar->maximum());
    // A maximum of 0 (never sent) shows 0 percent.
    const unsigned long long percent = maximum == 0 ? 0 : static_cast<unsigned long long>(value) * 100 / maximum;
    setPercentText(static_cast<int>(std::min<unsigned long long>(percent, 100)));
    searchProgressBar->setValue(static_cast<int>(std::min<ulong>(value, 0x7FFFFFFF)));
}

void SearchLostPartition::OnAddSearchDrive(void* node, QString name, quint16, quint8)
{
    // The report carries the worker's node, complete and never written again;
    // its copy joins the drive list here, on the GUI thread, and the row is
    // made from the copy, so nothing the worker still reads is written.
    const DriveListNode* found = reportedNode ? reportedNode(node) : searchThread.publishedNode(node);
    if (!found || !isFoundKind(found->kind) || !found->volume)
        return;
    const std::vector<DriveListNode*> copies = InstallFoundVolumes(GlobalAppInstance(), {found});
    if (copies.empty())
        return;
    DriveListNode* copy = copies.front();
    // Listed by a search; kept with the node in lost-volume files.
    copy->flags = static_cast<std::uint8_t>((copy->flags & 0x0F) | 0x10);
    addFoundRow(*copy, name);
}

void SearchLostPartition::addFoundRow(const DriveListNode& node, const QString& name)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, name);
    row->setIcon(0, driveIcon(QStringLiteral("img_DriveLayout_Drive.png")));
    row->setText(1, QString::number(node.id));
    row->setText(2, tr("Local Disk"));
    row->setText(3, tr("FIXED"));
    row->setText(4, eightBitCopy(node.volume->sizeText));
    row->setText(5, eightBitCopy(node.volume->fsName));
    row->setText(6, QString::number(node.volume->startSector));
    row->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 1; column <= 6; ++column)
        row->setTextAlignment(column, Qt::AlignCenter);
    foundVolumeTree->addTopLevelItem(row);
}

void SearchLostPartition::AddHistoryVolumeRow(const DriveListNode* node)
{
    if (!node || !isFoundKind(node->kind) || !node->volume)
        return;
    addFoundRow(*node, node->volume->rootPath);
}

void SearchLostPartition::OnStop()
{
    if (m_stopQuestion)
        return;
    auto* dlg = new ExtendedMessageDlg(this);
    dlg->textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    writeMessage(dlg->textEdit, tr("Scanning process cannot be resumed from the current stage."),
                 tr("Do you wish to abort the scanning process?"), 1);
    const bool withSet = !ui::imageSetFolder().isEmpty();
    dlg->NoButton->setStyleSheet(withSet ? ui::buttonStyleSheet(QStringLiteral("img_MediumButtonActive.png")) : QString());
    dlg->YesButton->setStyleSheet(withSet ? ui::buttonStyleSheet(QStringLiteral("img_MediumButton.png")) : QString());
    m_stopQuestion = dlg;
    askYesNo(dlg, runQuestion, [page = QPointer<SearchLostPartition>(this)](bool yes) {
        if (!page)
            return;
        page->m_stopQuestion = nullptr;
        // The search goes on while the question is open; a Yes given after it
        // ended would only stop the next search before it reads anything.
        if (yes && page->m_searching)
            GlobalAppInstance().scan.StopRequested.store(1);
    });
}

void SearchLostPartition::GetLostVolumeForRecovery(QTreeWidgetItem* item, int)
{
    if (busy() || !item)
        return;
    GlobalApp& app = GlobalAppInstance();
    app.drives.setCurrentDrive(nullptr, nullptr);
    scanButton->setEnabled(false);
    if (DriveListNode* node = findNode(rowId(item), isFoundKind)) {
        app.drives.setCurrentDrive(app.drives.list, node);
        scanButton->setEnabled(true);
    }
}

void SearchLostPartition::OnScan()
{
    QTreeWidgetItem* row = firstSelectedRow(foundVolumeTree);
    if (!row || busy())
        return;
    GetLostVolumeForRecovery(row, 0);
    GlobalApp& app = GlobalAppInstance();
    if (!app.drives.CurrentDrive)
        return;
    // A fresh results window whose Back leads here; the quick scan of the
    // chosen partition by the engine its file-system family names.
    (void)pages::startQuickScanFrom(this);
}

void SearchLostPartition::OnSaveScanWindow()
{
    if (!busy() && GlobalAppInstance().scan.LostPartitionScanSaved == 0 && foundVolumeCount() > 0)
        (void)SaveLostVolumeScan(4);
}

void SearchLostPartition::RemoveFoundVolumeNodes()
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<DriveList> current = app.drives.list;
    if (!current || foundVolumeCount() == 0)
        return;
    // A new list without them, installed whole: whoever holds the old one
    // keeps it.
    auto next = std::make_shared<DriveList>();
    current->forEach([&](const DriveListNode& n) {
        if (isFoundKind(n.kind))
            return;
        DriveListNode& to = next->append(n.kind, n.id);
        to = n;
        to.next = nullptr;
    });
    next->NextDriveNumber = current->NextDriveNumber;
    next->ImageWalkLastId = current->ImageWalkLastId;
    next->DriveListTail = nullptr;
    app.drives.list = next;
    // A current drive of the old list is looked up again by its id; a found
    // partition that was current is gone.
    if (app.drives.CurrentDrive && app.drives.currentDriveList == current) {
        DriveListNode* again =
            isFoundKind(app.drives.CurrentDrive->kind) ? nullptr : next->findById(app.drives.CurrentDrive->id);
        app.drives.setCurrentDrive(again ? next : nullptr, again);
    }
}
