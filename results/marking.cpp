// Marking in the results window: the check boxes of the left tree, of the
// file list's rows and of its header, and the marks they stand for in the
// found-entry store (one mark byte per view; the saving thread reads them).
//
// A folder's box is derived from its content: marking a folder pushes its
// state down to everything below it (SyncTreeCheckState) and recomputes its
// ancestors (UpdateParentCheckState); marking a file recomputes the listed
// folder and its ancestors.
//
// Counters: a file is counted in a view's marked counters exactly while its
// mark there is 1 or 2. setViewMark changes a counter only when a mark
// crosses that line, so marking and unmarking in any order (a file, then its
// folder, then the folder again) leave the counters equal to the recount of
// CountMarkedEntries, and never below zero.
#include "core/global_app.h"
#include "results/file_list.h"
#include "results/scan_results.h"
#include "results/search_box.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <deque>

using namespace filelist;

namespace {

constexpr int kLeftIdColumn = 1;
constexpr int kLeftParentColumn = 2;
constexpr int kLeftMarkColumn = 5;
constexpr int kLeftFsColumn = 8;

std::uint8_t* viewMarkOf(EntryFields& e, int view)
{
    switch (view) {
    case 1: return &e.treeMark;
    case 2: return &e.typeMark;
    case 3: return &e.deletedListMark;
    default: return nullptr;
    }
}

bool markCounts(std::uint8_t mark)
{
    return mark == kMarked || mark == kPartlyMarked;
}

// What the counters count as a file: anything that is not a folder and has
// an attribute (files and the audio tracks of optical media).
bool countsAsFile(const EntryFields& e)
{
    return !(e.attributes & kAttrFolder) && e.attributes != 0;
}

QString markTextOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return QStringLiteral("1");
    case Qt::PartiallyChecked: return QStringLiteral("2");
    default: return QStringLiteral("0");
    }
}

std::uint32_t idOf(const QTreeWidgetItem* item, int column)
{
    return item->text(column).toUInt();
}

std::uint8_t fsOf(const QTreeWidgetItem* item, int column)
{
    return static_cast<std::uint8_t>(item->text(column).toUInt());
}

struct ViewCounters {
    std::uint32_t* files = nullptr;
    std::uint64_t* bytes = nullptr;
    std::uint32_t* folders = nullptr;
};

ViewCounters countersOf(ScanResults& w, int view)
{
    switch (view) {
    case 1: return {&w.treeMarkedFiles, &w.treeMarkedBytes, &w.treeMarkedFolders};
    case 2: return {&w.typeMarkedFiles, &w.typeMarkedBytes, &w.typeMarkedFolders};
    case 3: return {&w.deletedMarkedFiles, &w.deletedMarkedBytes, &w.treeMarkedFolders};
    default: return {};
    }
}

// Sets `entry`'s mark in `view` and keeps the view's counters.
void setViewMark(ScanResults& w, EntryFields& e, int view, std::uint8_t state)
{
    std::uint8_t* mark = viewMarkOf(e, view);
    if (!mark)
        return;
    const bool was = markCounts(*mark);
    *mark = state;
    if (!countsAsFile(e))
        return;
    const bool now = markCounts(state);
    const ViewCounters c = countersOf(w, view);
    if (!was && now) {
        *c.files += 1;
        *c.bytes += e.size;
    } else if (was && !now) {
        *c.files -= std::min<std::uint32_t>(*c.files, 1);
        *c.bytes -= std::min(*c.bytes, e.size);
    }
    e.markedInView = now ? static_cast<std::uint8_t>(view) : 0;
}

// The header check box: a click only checks or unchecks it; the partial
// state is set by the program.
class HeaderCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// What the trees' key handlers ask of the window.
class MarkingActions : public QObject, public ResultViewActions {
public:
    explicit MarkingActions(ScanResults* w) : QObject(w), m_window(w) {}
    void ShowSelectedFolderContents() override { m_window->ShowSelectedFolderContents(); }
    void ToggleSelectedFileMark() override { m_window->ToggleSelectedFileMark(); }
    QList<QAction*> fileActions() const override { return {}; }
    QTreeWidget* fileList() const override { return m_window->fileList; }

private:
    ScanResults* m_window;
};

} // namespace

// ---------------------------------------------------------------------------
// Installation

CustomSearchWidget* ScanResults::searchWidget() const
{
    return qobject_cast<CustomSearchWidget*>(searchBox);
}

void ScanResults::InstallMarkingAndSearch()
{
    if (fileList && !headerCheckBox) {
        auto* box = new HeaderCheckBox(fileList->header());
        box->setObjectName(QStringLiteral("headerCheckBox"));
        box->setFocusPolicy(Qt::NoFocus);
        box->setCheckState(Qt::Checked);
        box->move(ui::scaled(4), std::max(0, (fileList->header()->sizeHint().height() - box->sizeHint().height()) / 2));
        headerCheckBox = box;
        connect(box, &QCheckBox::clicked, this, &ScanResults::OnHeaderCheckBoxClicked);
    }
    if (fileList)
        connect(fileList, &QTreeWidget::itemClicked, this, &ScanResults::CheckedRightTreeWidgetItem);
    auto* actions = new MarkingActions(this);
    if (fileList)
        fileList->setResultActions(actions);
    if (leftTree)
        leftTree->setResultActions(actions);
    connect(this, &ScanResults::StatusUpdateAfterSave, this, &ScanResults::OnSetStatusUpdateAfterSave);

    viewBuilders.UpdateHeaderCheckBox = [this] { UpdateHeaderCheckBox(); };
    viewBuilders.SetHeaderCheckBox = [this](Qt::CheckState state) {
        if (headerCheckBox)
            headerCheckBox->setCheckState(state);
    };
    viewBuilders.UpdateStatusText = [this] { UpdateStatusText(); };
    viewBuilders.ClearSearchBox = [this] {
        if (CustomSearchWidget* box = searchWidget())
            box->OnClearSearchBox();
    };
    viewBuilders.StartDeletedListBuild = [this] {
        deletedFolderIds.clear();
        // The build runs from the event loop, as a queued start does, so
        // that the view switch that asked for it has returned first.
        QMetaObject::invokeMethod(this, &ScanResults::OnFilterStart, Qt::QueuedConnection);
    };
    // A left item was clicked and is about to be listed: its box may have
    // changed.
    viewBuilders.ApplyFolderBox = [this](QTreeWidgetItem* item) {
        GlobalApp& app = GlobalAppInstance();
        const Qt::CheckState box = item->checkState(0);
        const QString mark = item->text(kLeftMarkColumn);
        const bool changed = (box == Qt::Checked && mark != QLatin1String("1")) ||
                             (box == Qt::Unchecked && mark != QLatin1String("0"));
        if (changed) {
            app.scan.MarkedFolderCount = 0;
            app.scan.MarkedFileCount = 0;
            app.scan.MarkedBytes = 0;
            countedMarkedFolders = countedMarkedFiles = 0;
            countedMarkedBytes = 0;
            if (RecoverButton)
                RecoverButton->setEnabled(true);
            if (statusLabel)
                statusLabel->clear();
            ApplyFolderMark(item);
            CountMarkedFolders();
        }
        PublishMarkedCounters();
        if (changed)
            RefreshMarkControls();
    };
}

// ---------------------------------------------------------------------------
// The file system shown

bool ScanResults::BelongsToShownFileSystem(std::uint32_t parentId, std::uint8_t fsCode, std::uint8_t entryFsCode) const
{
    const GlobalApp& app = GlobalAppInstance();
    if (app.drives.OpticalSource != 0)
        return true;
    const int kind = SourceFsKind(app);
    if ((parentId == ReservedFolderId::kRootFat && (kind == kFamilyFat || kind == kFamilyExFat || kind == kFamilyExt)) ||
        (parentId == ReservedFolderId::kRootHfs && kind == kFamilyHfsPlus) ||
        (parentId == ReservedFolderId::kRootNtfs && kind == kFamilyNtfs))
        return true;
    return entryFsCode == fsCode;
}

// ---------------------------------------------------------------------------
// Single entries

namespace {

// The first child of `parentId` that is the entry `id` in the current view.
FoundEntryHandle* entryInView(const ScanResults& w, const FoundEntryStore& store, std::uint32_t parentId,
                              std::uint32_t id, std::uint8_t fsCode, bool fileOnly, int view)
{
    for (FoundEntryHandle* c : store.childrenOf(parentId)) {
        const EntryFields& e = c->record;
        if (e.id != id || (fileOnly && !(e.attributes & kAttrFile)))
            continue;
        switch (view) {
        case 1:
            if (w.BelongsToShownFileSystem(parentId, fsCode, e.fsCode))
                return c;
            break;
        case 2: return c;
        case 3:
            if (e.inDeletedList && w.BelongsToShownFileSystem(parentId, fsCode, e.fsCode))
                return c;
            break;
        default: return nullptr;
        }
    }
    return nullptr;
}

} // namespace

void ScanResults::SetEntryMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode)
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    const std::uint32_t parent = GetParentIdOfEntry(id, kAttrFolder, fsCode);
    if (FoundEntryHandle* c = entryInView(*this, *m_store, parent, id, fsCode, false, view))
        setViewMark(*this, c->record, view, state);
}

void ScanResults::SetFileMark(std::uint32_t id, std::uint8_t state, std::uint8_t fsCode)
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    const std::uint32_t parent = GetParentIdOfEntry(id, kAttrFile, fsCode);
    if (FoundEntryHandle* c = entryInView(*this, *m_store, parent, id, fsCode, true, view))
        setViewMark(*this, c->record, view, state);
}

// ---------------------------------------------------------------------------
// Rows of the file list

void ScanResults::ToggleSelectedFileMark()
{
    if (!fileList)
        return;
    for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
        if (fileList->topLevelItem(i)->isSelected()) {
            CheckedRightTreeWidgetItem(fileList->topLevelItem(i), 0);
            return;
        }
    }
}

void ScanResults::CheckedRightTreeWidgetItem(QTreeWidgetItem* row, int column)
{
    GlobalApp& app = GlobalAppInstance();
    if (!row || !fileList)
        return;
    // While a list is filled or a folder's marks are pushed down, the rows
    // and marks are half done; while a saving pass runs, it reads and clears
    // the marks itself. The click is undone instead of judged.
    if (app.scan.ListFillInProgress || app.scan.ListLoadInProgress || savingPassRunning()) {
        const QString mark = row->text(kMarkColumn);
        row->setCheckState(kNameColumn, mark == QLatin1String("1")   ? Qt::Checked
                                        : mark == QLatin1String("2") ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
        return;
    }
    const int mark = row->text(kMarkColumn).toInt();
    const Qt::CheckState box = row->checkState(kNameColumn);
    const bool changed = (box == Qt::Checked && mark != 1) || (box == Qt::Unchecked && mark != 0);
    if (changed) {
        if (RecoverButton)
            RecoverButton->setEnabled(true);
    }
    if (changed && column == 0) {
        const QString kind = row->text(kKindColumn).trimmed();
        const bool isFile = kind == tr("File") || kind == tr("Deleted File");
        const bool isFolder = kind == tr("Folder") || kind == tr("Deleted Folder");
        if (isFile) {
            SetFileMark(idOf(row, kIdColumn), box == Qt::Checked ? kMarked : kNotMarked, fsOf(row, kFsCodeColumn));
            row->setText(kMarkColumn, box == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const bool anyView2 = GlobalAppInstance().ui.ResultViewMode == 2;
        for (QTreeWidgetItemIterator it(leftTree); leftTree && *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (isFolder) {
                if (item->text(kLeftIdColumn) != row->text(kIdColumn) ||
                    (!anyView2 && item->text(kLeftFsColumn) != row->text(kFsCodeColumn)))
                    continue;
                item->setCheckState(0, box);
                row->setText(kMarkColumn, markTextOf(box));
                ApplyFolderMark(item);
                break;
            }
            if (!isFile)
                break;
            if (item->text(kLeftIdColumn) != row->text(kParentIdColumn) ||
                item->text(kLeftFsColumn) != row->text(kFsCodeColumn))
                continue;
            bool allChecked = true;
            bool allUnchecked = true;
            for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
                const Qt::CheckState s = fileList->topLevelItem(i)->checkState(kNameColumn);
                allChecked = allChecked && s == Qt::Checked;
                allUnchecked = allUnchecked && s == Qt::Unchecked;
            }
            const std::uint32_t folder = idOf(item, kLeftIdColumn);
            const std::uint8_t fs = fsOf(item, kLeftFsColumn);
            if ((box == Qt::Checked && allChecked) || (box == Qt::Unchecked && allUnchecked)) {
                item->setCheckState(0, box);
                item->setText(kLeftMarkColumn, markTextOf(box));
                SetEntryMark(folder, box == Qt::Checked ? kMarked : kNotMarked, fs);
            } else {
                item->setCheckState(0, Qt::PartiallyChecked);
                item->setText(kLeftMarkColumn, QStringLiteral("2"));
                SetEntryMark(folder, kPartlyMarked, fs);
            }
            UpdateParentCheckState(item);
            break;
        }
        CountMarkedFolders();
    }
    PublishMarkedCounters();
    RefreshMarkControls();
    UpdateStatusText();
    UpdateHeaderCheckBox();
}

void ScanResults::OnHeaderCheckBoxClicked(bool checked)
{
    if (savingPassRunning()) {
        // The pass owns the marks until it ends: the box shows the rows again.
        UpdateHeaderCheckBox();
        return;
    }
    if (!fileList || !leftTree || fileList->topLevelItemCount() == 0)
        return;
    const QString parent = QString::number(idOf(fileList->topLevelItem(0), kParentIdColumn));
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
        if (QString::number(idOf(*it, kLeftIdColumn)) == parent) {
            (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            OnRightTreeWidgetItemShow(*it, 0);
            return;
        }
    }
}

void ScanResults::UpdateHeaderCheckBox()
{
    if (!fileList || !headerCheckBox)
        return;
    const int n = fileList->topLevelItemCount();
    if (n == 0)
        return;
    int checked = 0;
    int partial = 0;
    for (int i = 0; i < n; ++i) {
        const Qt::CheckState s = fileList->topLevelItem(i)->checkState(kNameColumn);
        checked += s == Qt::Checked;
        partial += s == Qt::PartiallyChecked;
    }
    if (checked == 0 && partial == 0)
        headerCheckBox->setCheckState(Qt::Unchecked);
    else if (checked == n)
        headerCheckBox->setCheckState(Qt::Checked);
    else
        headerCheckBox->setCheckState(Qt::PartiallyChecked);
}

// ---------------------------------------------------------------------------
// Folders

void ScanResults::ApplyFolderMark(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const Qt::CheckState box = item->checkState(0);
    if (idOf(item, kLeftParentColumn) == 0) {
        // The volume's item stands for the whole view.
        if (box == Qt::Checked)
            MarkAll(kMarked);
        else if (box == Qt::Unchecked)
            MarkAll(kNotMarked);
    } else {
        const std::uint8_t state = box == Qt::Checked ? kMarked : box == Qt::PartiallyChecked ? kPartlyMarked : kNotMarked;
        SetEntryMark(idOf(item, kLeftIdColumn), state, fsOf(item, kLeftFsColumn));
        if (state != kPartlyMarked)
            SyncTreeCheckState(item, state);
        UpdateParentCheckState(item);
    }
    SyncMarkColumn();
}

void ScanResults::SyncTreeCheckState(QTreeWidgetItem* item, std::uint8_t state)
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    if (!item || !leftTree || view < 1 || view > 3)
        return;
    const std::uint32_t top = idOf(item, kLeftIdColumn);
    const std::uint8_t fs = fsOf(item, kLeftFsColumn);
    const Qt::CheckState box = state == kMarked ? Qt::Checked : Qt::Unchecked;

    if (mediaPreviewArea)
        mediaPreviewArea->hide();
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->show();
        if (busyMovie) {
            previewLabel->setMovie(busyMovie);
            busyMovie->start();
        }
    }
    app.scan.ListLoadInProgress = 1;

    // The first item of each (id, file system) in tree order, found once
    // instead of walking the tree for every subfolder.
    QHash<std::uint64_t, QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
        const std::uint64_t key = (std::uint64_t{fsOf(*it, kLeftFsColumn)} << 32) | idOf(*it, kLeftIdColumn);
        if (!items.contains(key))
            items.insert(key, *it);
    }

    // The walk visits each folder's children once and runs no events: no
    // click can reach the tree or the store while it changes them.
    std::deque<std::uint32_t> queue{top};
    // Each folder is pushed once: an id found below itself ends the walk.
    QSet<std::uint32_t> queued{top};
    while (!queue.empty()) {
        const std::uint32_t parent = queue.front();
        queue.pop_front();
        for (FoundEntryHandle* c : m_store->childrenOf(parent)) {
            EntryFields& e = c->record;
            const bool filed = view == 2 ? e.typeFolderId == parent : e.parentId == parent;
            if (!filed)
                continue;
            const bool belongs = BelongsToShownFileSystem(parent, fs, e.fsCode);
            if ((view == 1 && !belongs) || (view == 3 && (!belongs || !e.inDeletedList)))
                continue;
            if (e.attributes & kAttrFolder) {
                if (QTreeWidgetItem* folder = items.value((std::uint64_t{e.fsCode} << 32) | e.id))
                    folder->setCheckState(0, box);
                if (!queued.contains(e.id)) {
                    queued.insert(e.id);
                    queue.push_back(e.id);
                }
            }
            setViewMark(*this, e, view, state);
        }
    }

    app.scan.ListLoadInProgress = 0;
    if (busyMovie)
        busyMovie->stop();
    if (previewLabel) {
        previewLabel->clear();
        previewLabel->setAlignment(Qt::AlignCenter);
        const QString set = ui::imageSetFolder();
        if (!set.isEmpty()) {
            static const char* const kLanguages[6] = {"DE", "FR", "IT", "ES", "JA", "CH"};
            QString language = QStringLiteral("EN");
            for (int l = 0; l < 6; ++l)
                if (app.ui.UiLanguage[static_cast<std::size_t>(l)])
                    language = QString::fromLatin1(kLanguages[l]);
            previewLabel->setPixmap(QPixmap(QStringLiteral(":/images/WithText/") + set + u'/' + language +
                                            QStringLiteral("/img_ClickToPreview.png")));
        }
    }
}

void ScanResults::UpdateParentCheckState(QTreeWidgetItem* item)
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    // Upwards, one ancestor at a time, to the top-level item.
    for (QTreeWidgetItem* child = item; child;) {
        QTreeWidgetItem* parent = child->parent();
        const std::uint32_t pid = idOf(child, kLeftParentColumn);
        if (!parent || pid == 0)
            return;
        const std::uint8_t pfs = fsOf(parent, kLeftFsColumn);
        bool anyMarked = false;
        bool anyUnmarked = false;
        for (int i = 0; i < parent->childCount(); ++i) {
            const Qt::CheckState s = parent->child(i)->checkState(0);
            anyMarked = anyMarked || s != Qt::Unchecked;
            anyUnmarked = anyUnmarked || s != Qt::Checked;
        }
        for (FoundEntryHandle* h : m_store->childrenOf(pid)) {
            EntryFields& e = h->record;
            if (!(e.attributes & kAttrFile))
                continue;
            bool fileChild = false;
            switch (view) {
            case 1: fileChild = e.parentId == pid && BelongsToShownFileSystem(pid, pfs, e.fsCode); break;
            case 2: fileChild = e.typeFolderId == pid; break;
            case 3:
                fileChild = e.inDeletedList && e.parentId == pid && BelongsToShownFileSystem(pid, pfs, e.fsCode);
                break;
            default: break;
            }
            if (!fileChild)
                continue;
            const std::uint8_t m = *viewMarkOf(e, view);
            anyMarked = anyMarked || m == kMarked || m == kPartlyMarked;
            anyUnmarked = anyUnmarked || m == kNotMarked || m == kPartlyMarked;
        }
        const std::uint32_t parentId = idOf(parent, kLeftIdColumn);
        const bool marked = child->checkState(0) != Qt::Unchecked;
        if (marked ? !anyUnmarked : !anyMarked) {
            parent->setCheckState(0, marked ? Qt::Checked : Qt::Unchecked);
            SetEntryMark(parentId, marked ? kMarked : kNotMarked, pfs);
        } else {
            parent->setCheckState(0, Qt::PartiallyChecked);
            parent->setText(kLeftMarkColumn, QStringLiteral("2"));
            SetEntryMark(parentId, kPartlyMarked, pfs);
        }
        child = parent;
    }
}

void ScanResults::MarkAll(std::uint8_t state)
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    const Qt::CheckState box = state == kMarked ? Qt::Checked : Qt::Unchecked;
    for (QTreeWidgetItemIterator it(leftTree); leftTree && *it; ++it)
        (*it)->setCheckState(0, box);
    const ViewCounters c = countersOf(*this, view);
    if (!c.files)
        return;
    *c.files = 0;
    *c.bytes = 0;
    *c.folders = 0;
    // A file is filed twice (folder and type folder): count it once.
    std::vector<bool> seen(m_store->size() + 1, false);
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    m_store->forEachChildPair(0, [&](std::uint32_t, FoundEntryHandle* h) {
        EntryFields& e = h->record;
        if (view == 3 && !e.inDeletedList)
            return true;
        *viewMarkOf(e, view) = state;
        const bool counted = state == kMarked && countsAsFile(e);
        e.markedInView = counted ? static_cast<std::uint8_t>(view) : 0;
        if (counted && h->number() < seen.size() && !seen[h->number()]) {
            seen[h->number()] = true;
            files += 1;
            bytes += e.size;
        }
        return true;
    });
    if (state == kMarked) {
        *c.files = files;
        *c.bytes = bytes;
        *c.folders = app.scan.FoundFolderCount;
    }
}

void ScanResults::CountMarkedFolders()
{
    const int view = GlobalAppInstance().ui.ResultViewMode;
    if (view < 1 || view > 3 || !leftTree)
        return;
    std::uint32_t n = 0;
    for (QTreeWidgetItemIterator it(leftTree); *it; ++it)
        n += (*it)->checkState(0) != Qt::Unchecked;
    switch (view) {
    case 1:
        treeMarkedFolders = n;
        if (n == 0)
            treeMarkedFiles = 0, treeMarkedBytes = 0;
        break;
    case 2:
        typeMarkedFolders = n;
        if (n == 0)
            typeMarkedFiles = 0, typeMarkedBytes = 0;
        break;
    case 3: treeMarkedFolders = n; break;
    default: break;
    }
}

void ScanResults::SyncMarkColumn()
{
    for (QTreeWidgetItemIterator it(leftTree); leftTree && *it; ++it)
        (*it)->setText(kLeftMarkColumn, markTextOf((*it)->checkState(0)));
}

void ScanResults::RefreshMarkControls()
{
    const GlobalApp& app = GlobalAppInstance();
    if (app.scan.ScanInProgress || app.scan.PreviewInProgress || app.scan.ListLoadInProgress)
        return;
    if (RecoverButton) {
        RecoverButton->setEnabled(true);
        RecoverButton->show();
    }
    SyncMarkColumn();
}

void ScanResults::PublishMarkedCounters()
{
    GlobalApp& app = GlobalAppInstance();
    const int view = app.ui.ResultViewMode;
    const ViewCounters c = countersOf(*this, view);
    if (!c.files)
        return;
    MarkedTotals& totals = view == 1 ? treeMarkedTotals : view == 2 ? typeMarkedTotals : deletedMarkedTotals;
    totals.bytes = *c.bytes;
    totals.files = *c.files;
    totals.folders = *c.folders;
    app.scan.MarkedFolderCount = *c.folders;
    app.scan.MarkedFileCount = *c.files;
    app.scan.MarkedBytes = *c.bytes;
}
