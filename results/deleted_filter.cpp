// The deleted list: the third result view, built once per scan the first
// time it is opened. Five steps, behind the modal busy dialog:
//   1. flag every deleted or carved file and its folder in the store, and
//      mark in the stored folder tree (column 7) the folders that hold such
//      files ("4") or not ("5"), passing "4" up to every ancestor;
//   2. copy the stored folder tree into the deleted-list copy;
//   3. prune everything marked "5";
//   4. check every remaining item;
//   5. flag the remaining folders in the store ("1" in column 7) and show
//      the copy.
// The flags (inDeletedList, deletedListMark) live in the store, where the
// lists, marking, find and saving read them.
//
// Cost: each entry is visited once, and each folder item is found through a
// hash made once per build, so the build grows with the number of entries
// and folders, not with their product.
#include "core/global_app.h"
#include "results/file_list.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/wait_dialogs.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kMarkerColumn = 7;
const QString kNoDeleted = QStringLiteral("5");
const QString kHoldsDeleted = QStringLiteral("4");
const QString kProcessed = QStringLiteral("1");

} // namespace

void ScanResults::ClearDeletedListFlags()
{
    GlobalApp& app = GlobalAppInstance();
    auto reset = [this](std::uint32_t id) {
        for (FoundEntryHandle* h : m_store->entriesById(id)) {
            EntryFields& e = h->record;
            if (e.inDeletedList) {
                e.deletedListMark = kNotMarked;
                e.markedInView = 0;
            }
            e.inDeletedList = 0;
        }
    };
    for (std::uint32_t id : deletedFolderIds)
        reset(id);
    for (auto it = app.ui.DeletedListIds.cbegin(); it != app.ui.DeletedListIds.cend(); ++it)
        reset(it.key());
    app.ui.DeletedListIds.clear();
}

void ScanResults::CollectDeletedEntries()
{
    GlobalApp& app = GlobalAppInstance();
    app.ui.DeletedParentIds.clear();
    deletedBytes = 0;
    deletedFileCount = 0;
    QProgressBar* bar = deletedListMask ? deletedListMask->progressBar : nullptr;
    if (bar) {
        bar->reset();
        bar->show();
        bar->setMaximum(static_cast<int>(std::min<std::size_t>(m_store->size(), INT32_MAX)));
    }

    // The deleted and carved files, each entry once (an id shared by
    // entries of two file systems is two entries, not four).
    std::vector<FoundEntryHandle*> deleted;
    std::vector<std::size_t> position;
    std::size_t j = 0;
    m_store->forEachIdEntry([&](FoundEntryHandle* h) {
        const EntryFields& e = h->record;
        if ((e.attributes & kAttrFile) && (e.flags & (kEntryDeleted | kEntryCarved))) {
            deleted.push_back(h);
            position.push_back(j);
        }
        ++j;
    });
    if (!deleted.empty())
        ClearDeletedListFlags();

    auto flag = [](EntryFields& e) {
        e.inDeletedList = 1;
        e.deletedListMark = kMarked;
        e.markedInView = 0;
    };
    QSet<std::uint32_t> parents;
    for (std::size_t i = 0; i < deleted.size(); ++i) {
        EntryFields& g = deleted[i]->record;
        if (bar && (position[i] < 20 || position[i] % 50 == 0))
            bar->setValue(static_cast<int>(std::min<std::size_t>(position[i], INT32_MAX)));
        if (!g.inDeletedList) {
            flag(g);
            deletedBytes += g.size;
            deletedFileCount += 1;
        }
        app.ui.DeletedListIds.insert(g.id, g.id);
        // The file's own folder; the folders above it follow from the tree.
        for (FoundEntryHandle* p : m_store->entriesById(g.parentId)) {
            EntryFields& f = p->record;
            if (f.fsCode == g.fsCode && (f.attributes & kAttrFolder) && !f.inDeletedList)
                flag(f);
        }
        app.ui.DeletedListIds.insert(g.parentId, g.parentId);
        app.ui.DeletedParentIds.append(g.parentId);
        parents.insert(g.parentId);
    }

    if (!app.ui.DeletedParentIds.isEmpty() && storedTreeView) {
        QHash<std::uint32_t, QTreeWidgetItem*> firstItem;
        for (QTreeWidgetItemIterator it(storedTreeView); *it; ++it) {
            (*it)->setText(kMarkerColumn, kNoDeleted);
            const std::uint32_t id = (*it)->text(1).toUInt();
            if (!firstItem.contains(id))
                firstItem.insert(id, *it);
        }
        if (bar) {
            bar->reset();
            bar->show();
            bar->setMaximum(static_cast<int>(parents.size()));
        }
        int k = 0;
        for (std::uint32_t id : parents) {
            if (bar && k % 50 == 0)
                bar->setValue(k);
            ++k;
            // Upwards until an ancestor that an earlier folder marked.
            for (QTreeWidgetItem* item = firstItem.value(id); item && item->text(kMarkerColumn) != kHoldsDeleted;
                 item = item->parent())
                item->setText(kMarkerColumn, kHoldsDeleted);
        }
    }
    if (bar) {
        bar->reset();
        bar->hide();
    }
}

void ScanResults::CopyTreeToDeletedList()
{
    storedDeletedView->clear();
    QList<QTreeWidgetItem*> clones;
    for (int i = 0; i < storedTreeView->topLevelItemCount(); ++i)
        clones.append(storedTreeView->topLevelItem(i)->clone());
    storedDeletedView->addTopLevelItems(clones);
}

void ScanResults::PruneDeletedList()
{
    QTreeWidgetItemIterator it(storedDeletedView);
    while (*it) {
        QTreeWidgetItem* item = *it;
        if (item->text(kMarkerColumn) != kNoDeleted) {
            ++it;
            continue;
        }
        // Step past the subtree before it goes.
        QTreeWidgetItem* next = nullptr;
        for (QTreeWidgetItem* up = item; up && !next; up = up->parent()) {
            QTreeWidgetItem* parent = up->parent();
            const int index = parent ? parent->indexOfChild(up) : storedDeletedView->indexOfTopLevelItem(up);
            const int count = parent ? parent->childCount() : storedDeletedView->topLevelItemCount();
            if (index + 1 < count)
                next = parent ? parent->child(index + 1) : storedDeletedView->topLevelItem(index + 1);
        }
        delete item;
        if (!next)
            break;
        it = QTreeWidgetItemIterator(next);
    }
}

void ScanResults::MarkDeletedListItems()
{
    for (QTreeWidgetItemIterator it(storedDeletedView); *it; ++it) {
        (*it)->setCheckState(0, Qt::Checked);
        (*it)->setText(5, QStringLiteral("1"));
    }
}

void ScanResults::UpdateDeletedListEntries()
{
    deletedFolderIds.clear();
    for (QTreeWidgetItemIterator it(storedDeletedView); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->text(kMarkerColumn) == kProcessed)
            continue;
        item->setText(kMarkerColumn, kProcessed);
        const std::uint32_t id = item->text(1).toUInt();
        const auto fs = static_cast<std::uint8_t>(item->text(8).toUInt());
        const Qt::CheckState box = item->checkState(0);
        for (FoundEntryHandle* h : m_store->entriesById(id)) {
            EntryFields& e = h->record;
            if (!(e.attributes & kAttrFolder) || !BelongsToShownFileSystem(id, fs, e.fsCode))
                continue;
            e.inDeletedList = 1;
            e.deletedListMark = box == Qt::Unchecked ? kNotMarked : box == Qt::Checked ? kMarked : kPartlyMarked;
            deletedFolderIds.append(id);
        }
    }
    RestoreDeletedListView();
}

void ScanResults::OnFilterStart()
{
    GlobalApp& app = GlobalAppInstance();
    if (!leftTree || !storedTreeView || !storedDeletedView)
        return;
    SetViewButtons(3);
    app.ui.ResultViewMode = 3;
    if (!deletedListMask)
        deletedListMask = new FileMask(this);
    deletedListMask->setModal(true);
    deletedListMask->StartAnimation();
    deletedListMask->show();
    deletedListMask->SearchLabel->setText(tr("Creating fresh filter list..."));
    // The build runs in one go (each entry and folder once, through hashes),
    // with no events between its steps: no click reaches the views or the
    // store half-way. The busy dialog is painted once before it starts.
    deletedListMask->repaint();

    CollectDeletedEntries();
    if (!app.ui.DeletedParentIds.isEmpty()) {
        deletedListMask->SearchLabel->setText(tr("Removing duplicate entries..."));
        CopyTreeToDeletedList();
        deletedListMask->SearchLabel->setText(tr("Filtering files..."));
        PruneDeletedList();
        deletedListMask->SearchLabel->setText(tr("Marking items..."));
        MarkDeletedListItems();
        deletedListMask->SearchLabel->setText(tr("Updating list..."));
        UpdateDeletedListEntries();
        if (QTreeWidgetItem* first = leftTree->topLevelItem(0)) {
            FillDeletedFileList(first->text(1).toUInt());
            UpdateHeaderCheckBox();
            first->setExpanded(true);
        }
    } else {
        if (fileList)
            filelist::DiscardRows(fileList);
        ClearVisibleTree();
        if (statusLabel)
            statusLabel->setText(QString());
    }
    deletedListMask->StopAnimation();
    deletedListMask->close();

    int n = 0;
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it)
        ++n;
    if (n == 0 && noDeletedDataLabel)
        noDeletedDataLabel->show();
    if (deletedFileCount != 0) {
        app.ui.ViewTexts[UiState::DeletedFoundText] =
            FoundSummaryText(deletedFileCount, static_cast<std::uint64_t>(n), deletedBytes);
        LoadViewCounters(static_cast<std::uint32_t>(n));
        UpdateStatusText();
    }
}
