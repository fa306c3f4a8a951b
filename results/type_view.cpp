#include "results/type_view.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "engines/registry/engine_table.h"
#include "results/file_list.h"
#include "results/result_tree_filler.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"

#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>
#include <algorithm>

namespace typeview {

namespace {

constexpr int kMarkTextColumn = 5;
constexpr int kViewColumn = 6;
constexpr int kLevelColumn = 7;
constexpr int kFsColumn = 8;
constexpr int kRowKindColumn = 16;

// What every builder of the view shares: the font, the icon and row sizes,
// the folder picture of the scale's set.
struct Look {
    Look()
    {
        const float scale = GlobalAppInstance().ui.DpiScale;
        iconSide = ResultTreeFiller::scaled(16, scale);
        const int hintSide = ResultTreeFiller::scaled(18, scale);
        hint = QSize(hintSide, hintSide);
        const QString path = ResultTreeFiller::folderIconPath(scale, false);
        if (!path.isEmpty())
            folder = QIcon(path);
    }
    QFont font{QStringLiteral("Segoe UI"), 10};
    int iconSide = 16;
    QSize hint;
    QIcon folder;
};

QString groupCaption(std::uint32_t group)
{
    const char* name = typeGroupSourceName(group);
    return name ? ScanResults::tr(name) : QString();
}

void checkFromMark(QTreeWidgetItem* row, std::uint8_t mark)
{
    switch (mark) {
    case kMarked:
        row->setCheckState(0, Qt::Checked);
        row->setText(filelist::kMarkColumn, QStringLiteral("1"));
        break;
    case kNotMarked:
        row->setCheckState(0, Qt::Unchecked);
        row->setText(filelist::kMarkColumn, QStringLiteral("0"));
        break;
    case kPartlyMarked:
        row->setCheckState(0, Qt::PartiallyChecked);
        row->setText(filelist::kMarkColumn, QStringLiteral("2"));
        break;
    default:
        break;   // no box
    }
}

// A folder row of the right list (a group or a type folder).
MyRightTreeWidgetItem* folderRow(MyRightTreeWidget* list, const Look& look, const QString& caption,
                                 std::uint32_t id, std::uint32_t parentId)
{
    auto* row = new MyRightTreeWidgetItem(list);
    const auto vCentre = Qt::AlignLeft | Qt::AlignVCenter;
    row->setText(filelist::kNameColumn, caption);
    row->setTextAlignment(filelist::kNameColumn, vCentre);
    row->setText(filelist::kKindColumn, ScanResults::tr("Folder"));
    filelist::SetRowKind(row, filelist::RowKind::Folder);
    row->setTextAlignment(filelist::kKindColumn, vCentre);
    row->setText(kRowKindColumn, QStringLiteral("1"));
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    row->setText(filelist::kIdColumn, QString::number(id));
    row->setText(filelist::kParentIdColumn, QString::number(parentId));
    if (!look.folder.isNull())
        row->setIcon(filelist::kNameColumn, look.folder);
    row->setText(filelist::kSizeTextColumn, QStringLiteral("--"));
    row->setTextAlignment(filelist::kSizeTextColumn, vCentre);
    if (!caption.isEmpty())
        row->setToolTip(filelist::kNameColumn, caption);
    row->setText(filelist::kSizeBytesColumn, QStringLiteral("0"));
    for (int c = filelist::kNameColumn; c <= filelist::kSizeBytesColumn; ++c) {
        row->setFont(c, look.font);
        row->setSizeHint(c, look.hint);
    }
    return row;
}

// Empties the right list for new rows, with its sorting off while they go
// in: with sorting on, every row added would re-sort the list. Without a
// store there are no rows: the list is left empty, its sorting on, and the
// result is null.
MyRightTreeWidget* freshList(MyRightTreeWidget* list, const Look& look, const FoundEntryStore* store)
{
    if (!list)
        return nullptr;
    list->setSortingEnabled(false);
    filelist::DiscardRows(list);
    list->setIconSize(QSize(look.iconSide, look.iconSide));
    if (!store) {
        list->setSortingEnabled(true);
        return nullptr;
    }
    return list;
}

QTreeWidgetItem* viewItem(const Look& look, const QString& caption, std::uint32_t id, std::uint32_t parentId,
                          int level, std::uint8_t fsCode)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, caption);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    item->setCheckState(0, Qt::Checked);
    item->setText(1, QString::number(id));
    item->setText(2, QString::number(parentId));
    item->setText(kMarkTextColumn, QStringLiteral("1"));
    item->setText(kViewColumn, QStringLiteral("2"));
    item->setText(kLevelColumn, QString::number(level));
    item->setText(kFsColumn, QString::number(fsCode));
    item->setFont(0, look.font);
    if (!look.folder.isNull())
        item->setIcon(0, look.folder);
    item->setSizeHint(0, look.hint);
    return item;
}

} // namespace

SourceRoot SourceRootOf(const GlobalApp& app)
{
    // The root and entry code of the source's row: the optical source's, or
    // that of the volume's family (the row that scans volumes without a
    // recognised file system for one of those). A node that carries no
    // volume, or no current drive, has none: the view keeps the default
    // root (folder 2, entry code 0).
    const engines::EngineRow* row = engines::rowForFamily(static_cast<std::uint8_t>(filelist::SourceFsKind(app)));
    if (!row)
        return SourceRoot{};
    return {row->rootId, row->entryCode};
}

QString SourceCaptionOf(const GlobalApp& app)
{
    if (app.drives.OpticalSource)
        return FoundEntryStore::opticalRootCaption(app);
    const DriveListNode* node = app.drives.CurrentDrive;
    if (node && node->kind == kRemovableDisk)
        return node->name;
    // The folder tree's rule, without its "Root" for nothing to name; a
    // fixed disk whose identity is unknown has nothing to name either.
    return FoundEntryStore::rootCaption(app, false);
}

void BuildSourceTree(QTreeWidget* tree, ResultTreeFiller* filler)
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<FoundEntryStore> store = app.store.FoundEntries;
    if (!tree || !store)
        return;
    const Look look;
    if (filler)
        filler->forgetItems();
    tree->clear();
    tree->setIconSize(QSize(look.iconSide, look.iconSide));

    const SourceRoot source = SourceRootOf(app);
    QTreeWidgetItem* root = viewItem(look, SourceCaptionOf(app), source.id, 0, 0, source.fsCode);
    tree->addTopLevelItem(root);
    store->RetagRootForTypeView(source.id);

    const TypeFolderFlags flags = typeFolderFlagsOf(app);
    TypeFolderNumbering& numbering = store->typeFolders();
    QList<std::uint32_t> groups = store->typeGroupsInUse();
    std::sort(groups.begin(), groups.end());
    for (const std::uint32_t group : groups) {
        const QString caption = groupCaption(group);
        QTreeWidgetItem* groupItem = viewItem(look, caption, group, source.id, 1, source.fsCode);
        if (!caption.isEmpty())
            groupItem->setToolTip(0, caption);
        root->addChild(groupItem);
        FoundEntryRecord record;
        record.id = group;
        record.typeFolderId = source.id;
        record.viewKind = 1;
        record.attributes = kAttrFolder;
        record.typeMark = kMarked;
        record.fsCode = source.fsCode;
        store->AddTypeViewRecord(record, caption);

        // A type folder whose family gives no code keeps the one before it.
        std::uint8_t folderCode = source.fsCode;
        for (const std::uint32_t folder : store->typeFoldersByGroup(group)) {
            const QString name = numbering.GetTypeFolderName(folder, flags);
            if (flags.deepScan) {
                const int code = numbering.GetTypeFolderFsCode(folder, flags);
                if (code != 0)
                    folderCode = static_cast<std::uint8_t>(code);
            }
            QTreeWidgetItem* folderItem = viewItem(look, name, folder, group, 2, folderCode);
            folderItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            if (!name.isEmpty())
                folderItem->setToolTip(0, name);
            groupItem->addChild(folderItem);
            FoundEntryRecord folderRecord;
            folderRecord.id = folder;
            folderRecord.typeFolderId = group;
            folderRecord.viewKind = 2;
            folderRecord.attributes = kAttrFolder;
            folderRecord.typeMark = kMarked;
            folderRecord.fsCode = folderCode;
            store->AddTypeViewRecord(folderRecord, name);
        }
    }
    root->setExpanded(true);
    root->setSelected(false);
}

void BuildTypeTree(MyRightTreeWidget* target, std::uint32_t parentId)
{
    const std::shared_ptr<FoundEntryStore> store = GlobalAppInstance().store.FoundEntries;
    const Look look;
    MyRightTreeWidget* list = freshList(target, look, store.get());
    if (!list)
        return;
    // Only the group records: the folder tree's own entries under the same
    // root id give no row.
    for (FoundEntryHandle* h : store->childrenOf(parentId)) {
        const EntryFields& r = h->record;
        if (r.viewKind != 1 || !r.isFolder())
            continue;
        MyRightTreeWidgetItem* row = folderRow(list, look, groupCaption(r.id), r.id, parentId);
        row->setText(filelist::kFsCodeColumn, QString::number(r.fsCode));
        checkFromMark(row, r.typeMark);
    }
    // One sort of the new rows, by the column and order the header shows.
    list->setSortingEnabled(true);
}

void BuildTypeFolderLevel(MyRightTreeWidget* target, std::uint32_t groupCode)
{
    GlobalApp& app = GlobalAppInstance();
    const std::shared_ptr<FoundEntryStore> store = app.store.FoundEntries;
    const Look look;
    MyRightTreeWidget* list = freshList(target, look, store.get());
    if (!list)
        return;
    const TypeFolderFlags flags = typeFolderFlagsOf(app);
    TypeFolderNumbering& numbering = store->typeFolders();
    for (const std::uint32_t folder : store->typeFoldersByGroup(groupCode)) {
        MyRightTreeWidgetItem* row = folderRow(list, look, numbering.GetTypeFolderName(folder, flags), folder,
                                               groupCode);
        // The folder's own record, found under the group the view gave it;
        // the one entered first decides.
        const FoundEntryHandle* own = nullptr;
        const std::vector<std::uint32_t> parents = store->parentIdsById(folder);
        if (!parents.empty()) {
            for (FoundEntryHandle* h : store->childrenOf(parents.front()))
                if (h->record.id == folder)
                    own = h;
        }
        if (own)
            checkFromMark(row, own->record.typeMark);
        int code = flags.deepScan ? numbering.GetTypeFolderFsCode(folder, flags) : 0;
        if (code == 0 && own)
            code = own->record.fsCode;
        row->setText(filelist::kFsCodeColumn, QString::number(code));
    }
    // One sort of the new rows, by the column and order the header shows.
    list->setSortingEnabled(true);
}

void BuildSourceTree(ScanResults& w)
{
    BuildSourceTree(w.panes().leftTree(), w.treeFiller());
}

void BuildTypeTree(ScanResults& w, std::uint32_t parentId)
{
    BuildTypeTree(w.panes().fileList(), parentId);
}

void BuildTypeFolderLevel(ScanResults& w, std::uint32_t groupCode)
{
    BuildTypeFolderLevel(w.panes().fileList(), groupCode);
}

void InstallTypeViewBuilders(ScanResults& w)
{
    ScanResults::ViewBuilders& builders = w.viewBuilders();
    builders.BuildSourceTree = [&w] { BuildSourceTree(w); };
    builders.BuildTypeTree = [&w](std::uint32_t id, std::uint8_t) { BuildTypeTree(w, id); };
    builders.BuildTypeFolderLevel = [&w](std::uint32_t group, std::uint8_t) { BuildTypeFolderLevel(w, group); };
    builders.FillTypeFolderList = [&w](std::uint32_t folder, std::uint8_t) { w.listFill().fillTypeFolder(folder); };
}

} // namespace typeview
