// The three views of the results window's left tree (folder tree, file type,
// deleted list), the hidden copies that keep a view while another is shown,
// opening folders from the file list, and the lists shown at the end of a
// scan.
//
// Every left-tree item carries its entry or folder id in column 1, its
// parent id in column 2 ("0" for a top-level item), its mark text in column
// 5, the view it belongs to in column 6 ("1", "2", "3"), the file-type level
// in column 7 and its EntryFsCode in column 8. The file-type view and the
// deleted list are built by their own builders (ScanResults::viewBuilders).
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/file_list.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

bool viewWorkBusy(const GlobalApp& app)
{
    return app.scan.PreviewInProgress || app.scan.ListFillInProgress || app.scan.ListLoadInProgress;
}

// Clones `from` into the empty `to`: subtrees, texts, check states, icons and
// the expansion of every item.
void cloneInto(QTreeWidget* to, QTreeWidget* from)
{
    if (!to || !from)
        return;
    QList<QTreeWidgetItem*> clones;
    clones.reserve(from->topLevelItemCount());
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        clones.append(from->topLevelItem(i)->clone());
    to->addTopLevelItems(clones);
    QTreeWidgetItemIterator src(from);
    QTreeWidgetItemIterator dst(to);
    for (; *src && *dst; ++src, ++dst)
        if ((*src)->isExpanded())
            (*dst)->setExpanded(true);
}

void writeViewKind(QTreeWidget* tree, const QString& kind)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        (*it)->setText(6, kind);
}

int itemCount(QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

// The view the visible tree holds: the first item, in tree order, whose
// column 6 reads `first` or `second` decides; `none` when no item does.
int visibleViewKind(QTreeWidget* tree, int first, int second, int none)
{
    const QString a = QString::number(first);
    const QString b = QString::number(second);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString kind = (*it)->text(6);
        if (kind == a)
            return first;
        if (kind == b)
            return second;
    }
    return none;
}

void restoreBoxFromMarkText(QTreeWidgetItem* item)
{
    const QString mark = item->text(5);
    if (mark == QLatin1String("0"))
        item->setCheckState(0, Qt::Unchecked);
    else if (mark == QLatin1String("1"))
        item->setCheckState(0, Qt::Checked);
    else if (mark == QLatin1String("2"))
        item->setCheckState(0, Qt::PartiallyChecked);
}

bool isRootOfSource(std::uint32_t parent, int kind)
{
    return (parent == ReservedFolderId::kRootHfs && kind == kFamilyHfsPlus) ||
           (parent == ReservedFolderId::kRootFat &&
            (kind == kFamilyFat || kind == kFamilyExFat || kind == kFamilyExt)) ||
           (parent == ReservedFolderId::kRootNtfs && kind == kFamilyNtfs);
}

} // namespace

// ---------------------------------------------------------------------------
// Widgets and connections

void ScanResults::BuildResultViewWidgets()
{
    if (!stopListingButton) {
        auto* frame = new QFrame(rightPane);
        auto* layout = new QGridLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        listFillProgress = new QProgressBar(frame);
        listFillProgress->setTextVisible(false);
        listFillProgress->setFixedHeight(ui::scaled(12));
        stopListingButton = new QPushButton(tr("Stop"), frame);
        stopListingButton->setObjectName(QStringLiteral("stopListingButton"));
        stopListingButton->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(listFillProgress, 0, 0);
        layout->addWidget(stopListingButton, 0, 1);
        listFillProgress->hide();
        stopListingButton->hide();
        rightPaneLayout->addWidget(frame, 8, 0);
    }
    if (!busyMovie) {
        busyMovie = new QMovie(this);
        busyMovie->setFileName(ui::imagePath(QStringLiteral("Resources"), QStringLiteral("img_Scan.gif")));
    }
    if (!noDeletedDataLabel) {
        noDeletedDataLabel = new QLabel(tr("No deleted data found..."), leftTree);
        noDeletedDataLabel->setAlignment(Qt::AlignCenter);
        auto* centre = new QGridLayout(leftTree->viewport());
        centre->addWidget(noDeletedDataLabel, 0, 0, Qt::AlignCenter);
        noDeletedDataLabel->hide();
    }
}

void ScanResults::ConnectResultViews()
{
    BuildResultViewWidgets();
    connect(treeViewButton, &QPushButton::clicked, this, &ScanResults::OnNormalList);
    connect(fileTypeButton, &QPushButton::clicked, this, &ScanResults::OnFileList);
    connect(deletedListButton, &QPushButton::clicked, this, &ScanResults::OnFilteredList);
    connect(leftTree, &QTreeWidget::itemClicked, this, &ScanResults::OnRightTreeWidgetItemShow);
    connect(fileList, &QTreeWidget::itemDoubleClicked, this, &ScanResults::OpenFolderContents);
    connect(stopListingButton, &QPushButton::clicked, this, &ScanResults::OnItemStop, Qt::UniqueConnection);
}

void ScanResults::SetViewButtons(int view)
{
    if (view < 1 || view > 3 || !treeViewButton)
        return;
    treeViewButton->setChecked(view == 1);
    fileTypeButton->setChecked(view == 2);
    deletedListButton->setChecked(view == 3);
}

void ScanResults::DisableToolBarForViewWork()
{
    for (QPushButton* b : {aboutButton, resumeRecoveryButton, preferencesButton, backButton, homeButton})
        if (b)
            b->setEnabled(false);
    if (labServicesButton && GlobalAppInstance().ui.LabServiceEnabled)
        labServicesButton->setEnabled(false);
}

void ScanResults::EnableToolBarAfterViewWork()
{
    for (QPushButton* b : {aboutButton, resumeRecoveryButton, preferencesButton, backButton, homeButton})
        if (b)
            b->setEnabled(true);
    if (labServicesButton && GlobalAppInstance().ui.LabServiceEnabled)
        labServicesButton->setEnabled(true);
}

void ScanResults::ShowViewStatus(const QString& marked, const QString& found)
{
    if (statusLabel)
        statusLabel->setText(marked.isEmpty() ? found : marked);
}

// ---------------------------------------------------------------------------
// Stored copies

void ScanResults::ClearVisibleTree()
{
    // The scan's filler knows the items it made; they go now.
    if (m_filler)
        m_filler->forgetItems();
    if (leftTree)
        leftTree->clear();
}

void ScanResults::StoreTreeView()
{
    storedTreeView->clear();
    cloneInto(storedTreeView, leftTree);
    writeViewKind(leftTree, QStringLiteral("1"));
}

void ScanResults::RestoreTreeView()
{
    ClearVisibleTree();
    cloneInto(leftTree, storedTreeView);
    writeViewKind(leftTree, QStringLiteral("1"));
}

void ScanResults::StoreTypeView()
{
    storedTypeView->clear();
    cloneInto(storedTypeView, leftTree);
}

void ScanResults::RestoreTypeView()
{
    ClearVisibleTree();
    cloneInto(leftTree, storedTypeView);
    if (QTreeWidgetItem* first = leftTree->topLevelItem(0))
        first->setExpanded(true);
}

void ScanResults::StoreDeletedListView()
{
    storedDeletedView->clear();
    cloneInto(storedDeletedView, leftTree);
}

void ScanResults::RestoreDeletedListView()
{
    ClearVisibleTree();
    cloneInto(leftTree, storedDeletedView);
    writeViewKind(leftTree, QStringLiteral("3"));
}

bool ScanResults::HasStoredTypeView() const
{
    return storedTypeView && storedTypeView->topLevelItemCount() > 0;
}

bool ScanResults::HasStoredDeletedListView() const
{
    return storedDeletedView && storedDeletedView->topLevelItemCount() > 0;
}

// ---------------------------------------------------------------------------
// Counters and texts

QString ScanResults::PartlyUnreadableText(std::uint64_t entries)
{
    return QString::number(entries) + u' ' + tr("folders or files could not be read completely.");
}

QString ScanResults::FoundSummaryText(std::uint64_t files, std::uint64_t folders, std::uint64_t bytes)
{
    return QString::number(files) + u' ' + tr("files found in") + u' ' + QString::number(folders) + u' ' +
           tr("folders") + QStringLiteral(". ") + u'\n' + FormatByteSize(static_cast<qint64>(bytes)) + u' ' +
           tr("of Data Recoverable.");
}

// The marked counters of the current view, recounted from the marks in the
// store: a view shown again keeps the marks the user set in it, and a view
// built just now (everything marked) counts its totals. The marked folders
// are the view's tree items whose box is set (at most `folderCount`, the
// items of the tree).
void ScanResults::LoadViewCounters(std::uint32_t folderCount)
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    if (view < 1 || view > 3)
        return;
    CountMarkedEntries();
    const std::uint64_t bytes = countedMarkedBytes;
    const std::uint32_t files = countedMarkedFiles;
    std::uint32_t folders = 0;
    for (QTreeWidgetItemIterator it(leftTree); leftTree && *it; ++it)
        folders += (*it)->checkState(0) != Qt::Unchecked;
    folders = std::min(folders, folderCount);
    switch (view) {
    case 1:
        treeMarkedBytes = bytes;
        treeMarkedFiles = files;
        treeMarkedFolders = folders;
        treeMarkedTotals.bytes = bytes;
        treeMarkedTotals.files = files;
        break;
    case 2:
        typeMarkedBytes = bytes;
        typeMarkedFiles = files;
        typeMarkedFolders = folders;
        typeMarkedTotals.bytes = bytes;
        typeMarkedTotals.files = files;
        break;
    default:
        deletedMarkedBytes = bytes;
        deletedMarkedFiles = files;
        treeMarkedFolders = folders;
        deletedMarkedTotals.bytes = bytes;
        deletedMarkedTotals.files = files;
        break;
    }
    app.scan.MarkedFolderCount = folders;
    app.scan.MarkedFileCount = files;
    app.scan.MarkedBytes = bytes;
}

// ---------------------------------------------------------------------------
// Parent lookups

std::uint32_t ScanResults::LookupParentId(std::uint32_t id) const
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    if (view < 1 || view > 3)
        return 0;
    const std::vector<std::uint32_t> parents = m_store->parentIdsById(id);
    return parents.empty() ? 0 : parents.front();
}

std::uint32_t ScanResults::GetParentIdOfEntry(std::uint32_t id, std::uint8_t attributeMask, std::uint8_t fsCode) const
{
    const GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    if (view < 1 || view > 3)
        return 0;
    const bool optical = app.drives.OpticalSource != 0;
    const int kind = filelist::SourceFsKind(app);
    for (std::uint32_t p : m_store->parentIdsById(id)) {
        for (FoundEntryHandle* c : m_store->childrenOf(p)) {
            const EntryFields& r = c->record;
            if (r.id != id || !(r.attributes & attributeMask))
                continue;
            if (!optical && !isRootOfSource(p, kind) && r.fsCode != fsCode)
                continue;
            return view == 2 ? r.typeFolderId : r.parentId;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Opening folders

namespace {

QTreeWidgetItem* selectFirstMatching(QTreeWidget* tree, const std::function<bool(const QString&)>& matches)
{
    tree->clearSelection();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!matches(item->text(1)))
            continue;
        item->setSelected(true);
        tree->setCurrentItem(item);
        item->setExpanded(true);
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree->scrollToItem(item);
        return item;
    }
    return nullptr;
}

} // namespace

void ScanResults::SelectTreeItemById(std::uint32_t id)
{
    if (leftTree)
        selectFirstMatching(leftTree, [id](const QString& t) { return t.toULongLong() == id; });
}

void ScanResults::SelectTreeItemByIntId(std::uint32_t id)
{
    if (leftTree)
        selectFirstMatching(leftTree, [id](const QString& t) { return t.toUInt() == id; });
}

void ScanResults::OpenFolderContents(QTreeWidgetItem* row, int)
{
    const GlobalApp& app = GlobalAppInstance();
    // A fill in progress counts too: a second fill inside the first would
    // mix the two listings.
    if (!row || !leftTree || app.scan.ScanInProgress || viewWorkBusy(app))
        return;
    const QString kind = row->text(filelist::kKindColumn).trimmed();
    if (kind == tr("File") || kind == tr("Deleted File"))
        return;
    const std::uint32_t id = row->text(filelist::kIdColumn).toUInt();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
        if ((*it)->text(1).toUInt() == id) {
            item = *it;
            break;
        }
    }
    if (!item)
        return;   // a folder the view's tree does not show: nothing changes
    leftTree->clearSelection();
    item->setSelected(true);
    switch (app.ui.ResultViewMode) {
    case 1: SelectTreeItemById(id); break;
    case 2:
    case 3: SelectTreeItemByIntId(id); break;
    default: break;
    }
    FillFolderContentsList(item);
}

void ScanResults::ShowScanEndList()
{
    const GlobalApp& app = GlobalAppInstance();
    bool root = app.drives.OpticalSource != 0;
    if (!root) {
        const DriveListNode* node = app.drives.CurrentDrive;
        const int kind = filelist::SourceFsKind(app);
        root = node && kind != 0 &&
               (node->volume->fsCode == kFsRaw || kind == kFamilyFat || kind == kFamilyExFat || kind == kFamilyNtfs ||
                kind == kFamilyExt || kind == kFamilyHfsPlus || kind == kFamilyHfs);
    }
    if (root)
        FillRootFileList();
    else if (leftTree && leftTree->topLevelItemCount() > 0)
        FillTreeFileList(leftTree->topLevelItem(0));
}

void ScanResults::ShowResultAtScanEnd()
{
    GlobalApp& app = GlobalAppInstance();
    if (m_store->size() == 0 || !leftTree || leftTree->topLevelItemCount() == 0) {
        app.ui.ResultViewMode = 1;
        EnableToolBarAfterViewWork();
        if (RecoverButton)
            RecoverButton->setEnabled(true);
        return;
    }
    ShowScanEndList();
    RecoverButton->setEnabled(true);
    RecoverButton->show();
    app.ui.ResultViewMode = 1;
}

void ScanResults::ExpandOnlyTheFirstItem()
{
    if (!leftTree)
        return;
    QTreeWidgetItemIterator it(leftTree);
    QTreeWidgetItem* first = *it;
    if (!first)
        return;
    first->setExpanded(false);
    first->setExpanded(true);
    first->setSelected(true);
    for (++it; *it; ++it)
        (*it)->setExpanded(false);
    leftTree->scrollToItem(first);
}

void ScanResults::ListTypeViewItem(QTreeWidgetItem* item)
{
    // By the item's level: the groups of a source, the type folders of a
    // group, the files of a type folder; other levels list nothing.
    const std::uint32_t id = item->text(1).toUInt();
    const auto fs = static_cast<std::uint8_t>(item->text(8).toUInt());
    bool ok = false;
    const int level = item->text(7).toInt(&ok);
    if (ok && level == 0 && viewBuilders.BuildTypeTree)
        viewBuilders.BuildTypeTree(id, fs);
    else if (ok && level == 1 && viewBuilders.BuildTypeFolderLevel)
        viewBuilders.BuildTypeFolderLevel(id, fs);
    else if (ok && level == 2 && viewBuilders.FillTypeFolderList)
        viewBuilders.FillTypeFolderList(id, fs);
}

void ScanResults::OnTreeItemExpand(ulong folderId)
{
    QTreeWidgetItem* item = m_filler ? m_filler->itemForFolderId(static_cast<std::uint32_t>(folderId)) : nullptr;
    if (!item || item->isExpanded())
        return;
    item->setExpanded(true);
    leftTree->scrollToItem(item);
}

void ScanResults::ShowSelectedFolderContents()
{
    if (!leftTree)
        return;
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
        if ((*it)->isSelected()) {
            OnRightTreeWidgetItemShow(*it, 0);
            return;
        }
    }
}

void ScanResults::OnRightTreeWidgetItemShow(QTreeWidgetItem* item, int)
{
    GlobalApp& app = GlobalAppInstance();
    if (!item || !leftTree)
        return;
    if (app.scan.ListFillInProgress) {
        // The click is undone: the listed folder stays the selected one.
        item->setSelected(false);
        restoreBoxFromMarkText(item);
        for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
            if ((*it)->text(1).toULongLong() == app.ui.ListedFolderId) {
                (*it)->setSelected(true);
                break;
            }
        }
        return;
    }
    app.ui.ListedFolderId = item->text(1).toUInt();
    if (app.scan.ScanInProgress) {
        item->setCheckState(0, Qt::Checked);
        return;
    }
    if (app.scan.PreviewInProgress || app.scan.ListLoadInProgress) {
        item->setSelected(false);
        restoreBoxFromMarkText(item);
        return;
    }
    if (viewBuilders.ApplyFolderBox)
        viewBuilders.ApplyFolderBox(item);
    const QString view = item->text(6);
    if (view == QLatin1String("2")) {
        ListTypeViewItem(item);
    } else if (view == QLatin1String("3")) {
        FillDeletedFileList(item->text(1).toUInt());
    } else {
        FillTreeFileList(item);
    }
    // After the rows: a large folder is still being listed here.
    AfterListFill([this] {
        if (viewBuilders.UpdateHeaderCheckBox)
            viewBuilders.UpdateHeaderCheckBox();
        if (viewBuilders.UpdateStatusText)
            viewBuilders.UpdateStatusText();
    });
}

// ---------------------------------------------------------------------------
// Switching views

void ScanResults::BeginViewSwitch()
{
    if (noDeletedDataLabel)
        noDeletedDataLabel->hide();
    DisableToolBarForViewWork();
}

void ScanResults::EndViewSwitch()
{
    // A fill still running gives the tool bar back when it ends.
    if (!ListFillRunning()) {
        EnableToolBarAfterViewWork();
        if (RecoverButton)
            RecoverButton->setEnabled(true);
    }
    if (viewBuilders.ClearSearchBox)
        viewBuilders.ClearSearchBox();
}

// The three switch slots refuse while a preview, a fill or a load runs: the
// click's toggle is undone.
void ScanResults::OnNormalList()
{
    GlobalApp& app = GlobalAppInstance();
    if (!leftTree)
        return;
    if (viewWorkBusy(app) || app.ui.ResultViewMode == 1) {
        SetViewButtons(app.ui.ResultViewMode);
        return;
    }
    BeginViewSwitch();
    SetViewButtons(1);
    fileList->show();
    app.ui.ResultViewMode = 1;
    switch (visibleViewKind(leftTree, 2, 3, 0)) {
    case 2: StoreTypeView(); break;
    case 3: StoreDeletedListView(); break;
    default: break;
    }
    RestoreTreeView();
    if (QTreeWidgetItem* first = leftTree->topLevelItem(0)) {
        FillTreeFileList(first);
        AfterListFill([this] {
            if (viewBuilders.UpdateHeaderCheckBox)
                viewBuilders.UpdateHeaderCheckBox();
        });
        first->setExpanded(true);
    } else {
        filelist::DiscardRows(fileList);
    }
    // The shown view's own counters are the ones Recover and the status use.
    PublishMarkedCounters();
    EndViewSwitch();
    ShowViewStatus(app.ui.ViewTexts[UiState::TreeStatusText], app.ui.ViewTexts[UiState::TreeFoundText]);
}

void ScanResults::OnFileList()
{
    GlobalApp& app = GlobalAppInstance();
    if (!leftTree)
        return;
    if (viewWorkBusy(app) || app.ui.ResultViewMode == 2) {
        SetViewButtons(app.ui.ResultViewMode);
        return;
    }
    BeginViewSwitch();
    SetViewButtons(2);
    if (!leftTree->selectedItems().isEmpty())
        fileList->show();
    app.ui.ResultViewMode = 2;
    if (leftTree->topLevelItemCount() > 0) {
        switch (visibleViewKind(leftTree, 2, 3, 1)) {
        case 1: StoreTreeView(); break;
        case 3: StoreDeletedListView(); break;
        default: break;
        }
    }
    if (!HasStoredTypeView()) {
        ClearVisibleTree();
        if (viewBuilders.BuildSourceTree)
            viewBuilders.BuildSourceTree();
        StoreTypeView();
        const int n = itemCount(leftTree);
        app.ui.ViewTexts[UiState::TypeFoundText] = FoundSummaryText(app.scan.FoundFileCount, n, app.scan.FoundBytes);
        LoadViewCounters(static_cast<std::uint32_t>(n));
        if (viewBuilders.UpdateStatusText)
            viewBuilders.UpdateStatusText();
    } else {
        RestoreTypeView();
        PublishMarkedCounters();
        ShowViewStatus(app.ui.ViewTexts[UiState::TypeStatusText], app.ui.ViewTexts[UiState::TypeFoundText]);
    }
    if (QTreeWidgetItem* first = leftTree->topLevelItem(0)) {
        ListTypeViewItem(first);
        if (viewBuilders.UpdateHeaderCheckBox)
            viewBuilders.UpdateHeaderCheckBox();
    } else {
        // No rows of another view may stay under this one.
        filelist::DiscardRows(fileList);
    }
    EndViewSwitch();
    ShowViewStatus(app.ui.ViewTexts[UiState::TypeStatusText], app.ui.ViewTexts[UiState::TypeFoundText]);
}

void ScanResults::OnFilteredList()
{
    GlobalApp& app = GlobalAppInstance();
    if (!leftTree)
        return;
    if (viewWorkBusy(app)) {
        SetViewButtons(app.ui.ResultViewMode);
        return;
    }
    BeginViewSwitch();
    if (!HasStoredDeletedListView()) {
        if (!viewBuilders.StartDeletedListBuild) {
            // Nothing can build the list: the view stays as it is.
            SetViewButtons(app.ui.ResultViewMode);
            EndViewSwitch();
            return;
        }
        if (leftTree->topLevelItemCount() > 0) {
            switch (visibleViewKind(leftTree, 2, 3, 1)) {
            case 1: StoreTreeView(); break;
            case 2: StoreTypeView(); break;
            default: break;
            }
        }
        statusLabel->clear();
        viewBuilders.StartDeletedListBuild();
        EndViewSwitch();
        return;
    }
    if (leftTree->topLevelItemCount() > 0) {
        switch (visibleViewKind(leftTree, 1, 2, 3)) {
        case 1: StoreTreeView(); break;
        case 2: StoreTypeView(); break;
        default: break;
        }
    }
    SetViewButtons(3);
    app.ui.ResultViewMode = 3;
    RestoreDeletedListView();
    if (QTreeWidgetItem* first = leftTree->topLevelItem(0)) {
        FillDeletedFileList(first->text(1).toUInt());
        if (viewBuilders.UpdateHeaderCheckBox)
            viewBuilders.UpdateHeaderCheckBox();
        first->setExpanded(true);
    } else {
        filelist::DiscardRows(fileList);
    }
    const int n = itemCount(leftTree);
    if (n == 0 && noDeletedDataLabel)
        noDeletedDataLabel->show();
    if (deletedBytes == 0 && deletedFileCount == 0) {
        const bool optical = app.drives.OpticalSource != 0;
        const int kind = filelist::SourceFsKind(app);
        for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
            const std::uint32_t id = (*it)->text(1).toUInt();
            const auto fs = static_cast<std::uint8_t>((*it)->text(8).toUInt());
            for (FoundEntryHandle* c : m_store->childrenOf(id)) {
                const EntryFields& r = c->record;
                if (!(r.attributes & kAttrFile) || !r.inDeletedList)
                    continue;
                if (!optical && !isRootOfSource(id, kind) && r.fsCode != fs)
                    continue;
                deletedBytes += r.size;
                deletedFileCount += 1;
            }
        }
    }
    app.ui.ViewTexts[UiState::DeletedFoundText] = FoundSummaryText(deletedFileCount, n, deletedBytes);
    LoadViewCounters(static_cast<std::uint32_t>(n));
    if (viewBuilders.UpdateStatusText)
        viewBuilders.UpdateStatusText();
    else
        ShowViewStatus(app.ui.ViewTexts[UiState::DeletedStatusText], app.ui.ViewTexts[UiState::DeletedFoundText]);
    EndViewSwitch();
}
