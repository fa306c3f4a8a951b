// The window's names of the status line below the result views and of the
// recount of marked entries (both results::ResultViews), and what saving does to marks and boxes: each saved
// file and folder is unmarked through the after-save slots while the saving
// thread waits, and the end of saving clears every box.
#include "core/global_app.h"
#include "core/size_text.h"
#include "results/file_list.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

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

void ScanResults::CountMarkedEntries()
{
    const results::ResultViews::Counted c =
        results::ResultViews::countMarked(*m_store, GlobalAppInstance().ui.ResultViewMode);
    m_session.countedMarkedFolders = c.folders;
    m_session.countedMarkedFiles = c.files;
    m_session.countedMarkedBytes = c.bytes;
}

void ScanResults::UpdateStatusText()
{
    resultViews().writeStatus(false);
}

void ScanResults::UpdateStatusTextAfterSave(bool)
{
    resultViews().writeStatus(true);
}

void ScanResults::OnSetStatusUpdateAfterSave(bool)
{
    UpdateStatusTextAfterSave(true);
}

void ScanResults::ClearAllMarks()
{
    GlobalApp& app = GlobalAppInstance();
    m_session.clearMarkedCounters();
    app.scan.MarkedFolderCount = 0;
    app.scan.MarkedFileCount = 0;
    app.scan.MarkedBytes = 0;
    if (m_panes.statusLabel())
        m_panes.statusLabel()->clear();
    uncheckAll(m_panes.leftTree(), 5);
    uncheckAll(m_panes.fileList(), filelist::kMarkColumn);
    uncheckAll(m_panes.storedTreeView(), 5);
    uncheckAll(m_panes.storedTypeView(), 5);
    uncheckAll(m_panes.storedDeletedView(), 5);
    if (m_panes.statusLabel())
        m_panes.statusLabel()->setText(QString());
    if (m_panes.headerCheckBox())
        m_panes.headerCheckBox()->setCheckState(Qt::Unchecked);
    if (QString* stored = storedStatusText(app, app.ui.ResultViewMode))
        stored->clear();
    m_session.clearMarkedTotals();
    UpdateStatusText();
}

void ScanResults::OnSetCheckUNCHECKEDListAfterSave(std::uint32_t id, int partial)
{
    if (!m_panes.fileList())
        return;
    // The first row of the id: from the index a pass keeps (checked, as the
    // list may have changed), else by walking the list.
    QTreeWidgetItem* row = nullptr;
    const std::unordered_map<std::uint32_t, int>& savedRowById = m_recoveryStart->savedRowById;
    if (const auto known = savedRowById.find(id); known != savedRowById.end()) {
        QTreeWidgetItem* candidate = m_panes.fileList()->topLevelItem(known->second);
        if (candidate && candidate->text(filelist::kIdColumn).toUInt() == id)
            row = candidate;
    }
    for (int i = 0; !row && i < m_panes.fileList()->topLevelItemCount(); ++i) {
        if (m_panes.fileList()->topLevelItem(i)->text(filelist::kIdColumn).toUInt() == id)
            row = m_panes.fileList()->topLevelItem(i);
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
        for (QTreeWidgetItemIterator it(m_panes.leftTree()); m_panes.leftTree() && *it; ++it) {
            if ((*it)->text(1).toUInt() == folderId) {
                (*it)->setCheckState(0, unmark ? Qt::Unchecked : Qt::PartiallyChecked);
                (*it)->setText(5, unmark ? QStringLiteral("0") : QStringLiteral("2"));
                break;
            }
        }
    }
}
