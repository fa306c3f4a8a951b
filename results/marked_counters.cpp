// The status line below the result views (what is marked, or what the scan
// found when nothing is), the recount of marked entries from the store that
// the saving path uses, and what saving does to marks and boxes: each saved
// file and folder is unmarked through the after-save slots while the saving
// thread waits, and the end of saving clears every box.
#include "core/global_app.h"
#include "core/size_text.h"
#include "results/file_list.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

int itemCount(QTreeWidget* tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
        ++n;
    return n;
}

QString* storedStatusText(GlobalApp& app, int view)
{
    switch (view) {
    case 1: return &app.ui.ViewTexts[UiState::TreeStatusText];
    case 2: return &app.ui.ViewTexts[UiState::TypeStatusText];
    case 3: return &app.ui.ViewTexts[UiState::DeletedStatusText];
    default: return nullptr;
    }
}

void uncheckAll(QTreeWidget* tree, int markColumn)
{
    for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
        (*it)->setText(markColumn, QStringLiteral("0"));
        if ((*it)->checkState(0) != Qt::Unchecked)
            (*it)->setCheckState(0, Qt::Unchecked);
    }
}

} // namespace

QString ScanResults::MarkedStatusText(std::uint64_t bytes, std::uint64_t files, std::uint64_t folders)
{
    return tr("Marked ") + ::FormatByteSize(bytes) + tr(" in") + QString::asprintf(" %ld ", static_cast<long>(files)) +
           tr("files") + tr(" in") + QString::asprintf(" %ld ", static_cast<long>(folders)) + tr("folders");
}

void ScanResults::CountMarkedEntries()
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    countedMarkedFolders = countedMarkedFiles = 0;
    countedMarkedBytes = 0;
    m_store->forEachIdEntry([&](FoundEntryHandle* h) {
        const EntryFields& e = h->record;
        std::uint8_t mark = 0;
        switch (view) {
        case 1: mark = e.treeMark; break;
        case 2: mark = e.typeMark; break;
        case 3:
            if (!e.inDeletedList)
                return;
            mark = e.deletedListMark;
            break;
        default: return;
        }
        if (mark != kMarked && mark != kPartlyMarked)
            return;
        if (e.attributes & kAttrFolder) {
            countedMarkedFolders += 1;
        } else if (e.attributes != 0) {
            countedMarkedFiles += 1;
            countedMarkedBytes += e.size;
        }
    });
}

namespace {

void writeStatus(ScanResults& w, bool wholeScanTotals)
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    QString* stored = storedStatusText(app, view);
    const QString marked =
        ScanResults::MarkedStatusText(app.scan.MarkedBytes, app.scan.MarkedFileCount, app.scan.MarkedFolderCount);
    if (w.statusLabel)
        w.statusLabel->setText(marked);
    if (stored)
        *stored = marked;
    if (app.scan.MarkedBytes != 0 && app.scan.MarkedFileCount != 0)
        return;
    // Nothing marked: what was found.
    if (stored)
        stored->clear();
    if (w.statusLabel)
        w.statusLabel->clear();
    const int folders = itemCount(w.leftTree);
    const bool deletedTotals = view == 3 && !wholeScanTotals;
    const std::uint64_t files = deletedTotals ? w.deletedFileCount : app.scan.FoundFileCount.load();
    const std::uint64_t bytes = deletedTotals ? w.deletedBytes : app.scan.FoundBytes.load();
    if (w.statusLabel)
        w.statusLabel->setText(ScanResults::FoundSummaryText(files, static_cast<std::uint64_t>(folders), bytes));
}

} // namespace

void ScanResults::UpdateStatusText()
{
    writeStatus(*this, false);
}

void ScanResults::UpdateStatusTextAfterSave(bool)
{
    writeStatus(*this, true);
}

void ScanResults::OnSetStatusUpdateAfterSave(bool)
{
    UpdateStatusTextAfterSave(true);
}

void ScanResults::ClearAllMarks()
{
    GlobalApp& app = GlobalAppInstance();
    treeMarkedBytes = typeMarkedBytes = deletedMarkedBytes = 0;
    treeMarkedFiles = treeMarkedFolders = typeMarkedFiles = typeMarkedFolders = deletedMarkedFiles = 0;
    app.scan.MarkedFolderCount = 0;
    app.scan.MarkedFileCount = 0;
    app.scan.MarkedBytes = 0;
    if (statusLabel)
        statusLabel->clear();
    uncheckAll(leftTree, 5);
    uncheckAll(fileList, filelist::kMarkColumn);
    uncheckAll(storedTreeView, 5);
    uncheckAll(storedTypeView, 5);
    uncheckAll(storedDeletedView, 5);
    if (statusLabel)
        statusLabel->setText(QString());
    if (headerCheckBox)
        headerCheckBox->setCheckState(Qt::Unchecked);
    if (QString* stored = storedStatusText(app, app.ui.ResultViewMode))
        stored->clear();
    for (MarkedTotals* t : {&treeMarkedTotals, &typeMarkedTotals, &deletedMarkedTotals})
        t->bytes = t->files = 0;
    UpdateStatusText();
}

void ScanResults::OnSetCheckUNCHECKEDListAfterSave(std::uint32_t id, int partial)
{
    if (!fileList)
        return;
    // The first row of the id: from the index a pass keeps (checked, as the
    // list may have changed), else by walking the list.
    QTreeWidgetItem* row = nullptr;
    if (const auto known = savedRowById.find(id); known != savedRowById.end()) {
        QTreeWidgetItem* candidate = fileList->topLevelItem(known->second);
        if (candidate && candidate->text(filelist::kIdColumn).toUInt() == id)
            row = candidate;
    }
    for (int i = 0; !row && i < fileList->topLevelItemCount(); ++i) {
        if (fileList->topLevelItem(i)->text(filelist::kIdColumn).toUInt() == id)
            row = fileList->topLevelItem(i);
    }
    if (row && row->checkState(0) != Qt::Unchecked)
        row->setCheckState(0, partial ? Qt::PartiallyChecked : Qt::Unchecked);
}

void ScanResults::OnSetCheckUNCHECKEDDirAfterSave(ulong id, int partial, uchar fsCode)
{
    // Counted over the life of the program: the status line is rewritten
    // only every few folders while a save runs.
    static std::uint32_t calls = 0;
    const int view = GlobalAppInstance().ui.ResultViewMode;
    const std::uint32_t k = calls++;
    if ((view == 1 && k % 16 == 0) || (view == 2 && k % 2 == 0) || (view == 3 && k % 5 == 0))
        Q_EMIT StatusUpdateAfterSave(true);
    const auto folderId = static_cast<std::uint32_t>(id);
    for (FoundEntryHandle* h : m_store->entriesById(folderId)) {
        EntryFields& e = h->record;
        if (!(e.attributes & (kAttrFolder | 0x40 | 0x80)) || e.id != folderId)
            continue;
        std::uint8_t* mark = nullptr;
        switch (view) {
        case 1:
            if (e.fsCode == fsCode)
                mark = &e.treeMark;
            break;
        case 2: mark = &e.typeMark; break;
        case 3:
            if (e.inDeletedList && e.fsCode == fsCode)
                mark = &e.deletedListMark;
            break;
        default: break;
        }
        if (!mark)
            continue;
        const bool unmark = partial == 0 && (*mark == kMarked || *mark == kPartlyMarked);
        const bool halve = partial != 0 && *mark == kMarked;
        if (!unmark && !halve)
            continue;
        *mark = unmark ? kNotMarked : kPartlyMarked;
        for (QTreeWidgetItemIterator it(leftTree); leftTree && *it; ++it) {
            if ((*it)->text(1).toUInt() == folderId) {
                (*it)->setCheckState(0, unmark ? Qt::Unchecked : Qt::PartiallyChecked);
                (*it)->setText(5, unmark ? QStringLiteral("0") : QStringLiteral("2"));
                break;
            }
        }
    }
}
