// The file list of the results window: the four fills that list a folder's
// children, the row format they share and the date columns.
//
// A fill takes a snapshot of the accepted entries first, puts them in the
// order of the list's sort column, and adds the rows in batches with the
// list's sorting off: a batch goes in between two points where the GUI
// thread processes its events (the item-stop button, a scan's queued
// signals), so a folder of 10^5 entries fills without a stall. Sorting is
// switched on again at the end, on rows that are already in order. Inserting
// with sorting on would re-sort the whole list at every event point.
#include "results/file_list.h"

#include "core/date_time.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

namespace filelist {

namespace {

constexpr std::uint64_t kOriginMarker = kOriginNtfsRecordOnFat;

// The node kinds whose volume record the lists read (the raw-volume kind is
// a source without a file-system family here).
bool carriesVolume(std::uint8_t kind)
{
    return kindHasVolumeRecord(kind) && kind != kRawVolume;
}

std::uint32_t low(std::uint64_t t) { return static_cast<std::uint32_t>(t); }
std::uint32_t high(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }

// The date record as the lists show it: "MMM dd, yyyy hh:mm AP" (English
// month names, 12-hour clock) and its value. This is the record printed as
// "%.2d%.2d%d %.2d%.2d%.2d" (month, day, year, hour, minute, second) and read
// back with "MMddyyyy' 'hhmmss", without the parser: a field wider than its
// place or a year of other than four digits reads as no date, as does a
// record that names no real date (a day of 0).
DateColumn columnOf(const SystemTime& t)
{
    DateColumn c;
    if (t.wYear < 1000 || t.wYear > 9999 || t.wMonth > 99 || t.wDay > 99 || t.wHour > 99 || t.wMinute > 99 ||
        t.wSecond > 99)
        return c;
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    if (!date.isValid() || !time.isValid())
        return c;
    // Shown as stored: no zone applies, and none may shift a time that
    // falls into a daylight-saving gap.
    c.value = QDateTime(date, time, Qt::UTC);
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    c.text = QString::asprintf("%s %02d, %04d %02d:%02d %s", kMonths[t.wMonth - 1], t.wDay, t.wYear, hour, t.wMinute,
                               t.wHour < 12 ? "AM" : "PM");
    return c;
}

DateColumn fromFileTime(std::uint64_t t)
{
    SystemTime s;
    if (!NtfsTimeToSystemTime(s, low(t), high(t)))
        return {};
    return columnOf(s);
}

DateColumn fromDosWords(std::uint64_t t)
{
    SystemTime s;
    DosDateTimeToSystemTime(s, low(t), high(t));
    return columnOf(s);
}

DateColumn fromHfs(std::uint32_t seconds, bool local)
{
    SystemTime s;
    if (local)
        HfsTimeToLocalSystemTime(s, seconds);
    else
        HfsTimeToSystemTime(s, seconds);
    return columnOf(s);
}

DateColumn opticalDate(const EntryFields& e)
{
    if ((e.kindBits & 0x0F) == 5)
        return fromHfs(low(e.modifyTime), true);
    SystemTime s;
    DecimalDateTimeToSystemTime(s, low(e.modifyTime), high(e.modifyTime));
    return columnOf(s);
}

// One time of an entry that is not carved, by the source's kind.
DateColumn timeOf(std::uint64_t t, const EntryFields& e, int kind)
{
    const bool marker = e.originRef == kOriginMarker;
    switch (kind) {
    case kFamilyFat:
        if (t == 0)
            return {};
        return marker ? fromFileTime(t) : fromDosWords(t);
    case kFamilyExFat:
        if (marker)
            return fromFileTime(t);
        if (e.originRef != 0)
            return fromDosWords(t);
        {
            SystemTime s;
            if (!PackedDosDateTimeToSystemTime(s, high(t)))
                return {};
            return columnOf(s);
        }
    case kFamilyNtfs:
        return e.originRef != 0 ? fromDosWords(t) : fromFileTime(t);
    case kFamilyExt: {
        DateColumn c;
        if (marker)
            c = fromFileTime(t);
        else if (e.originRef != 0)
            c = fromDosWords(t);
        else if (low(t) != 0) {
            // The ext engine keeps the inode's seconds since 1970 in the
            // low half.
            SystemTime s;
            ExtTimeToSystemTime(&s, 0, low(t));
            c = columnOf(s);
        }
        if (c.text.isEmpty())
            c.text = noDateText();
        return c;
    }
    case kFamilyHfsPlus:
    case kFamilyHfs:
        if (marker)
            return fromFileTime(t);
        return e.originRef != 0 ? fromDosWords(t) : fromHfs(low(t), false);
    default:
        return {};
    }
}

} // namespace

int SourceFsKind(const GlobalApp& app)
{
    if (app.drives.OpticalSource)
        return kFamilyOptical;
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || !carriesVolume(node->kind) || !node->volume)
        return 0;
    return node->volume->fsCode == kFsRaw ? int{kFamilyFat} : int{node->volume->fsFamily};
}

EntryDateColumns EntryDates(const EntryFields& e, int kind, DateLayout layout)
{
    EntryDateColumns d;
    // A carved file's date comes from its content. The same flag bit on an
    // entry found inside another file system (it has an origin) means its
    // start is relative to that origin: its times are that file system's.
    if ((e.flags & kEntryCarved) && e.originRef == 0) {
        if (e.createTime == 0) {
            d.created.text = d.modified.text = noDateText();
            return d;
        }
        d.created = fromFileTime(e.createTime);
        d.modified = d.created;
        return d;
    }
    if (kind == kFamilyOptical) {
        if (layout == DateLayout::Standard) {
            d.created = opticalDate(e);
            d.modified = d.created;
        } else if (high(e.modifyTime) != 0) {
            d.created = opticalDate(e);
        } else if (low(e.modifyTime) != 0 && (e.kindBits & 0x0F) == 5) {
            d.modified = fromHfs(low(e.modifyTime), true);
        }
        return d;
    }
    d.created = timeOf(e.createTime, e, kind);
    d.modified = timeOf(e.modifyTime, e, kind);
    return d;
}

} // namespace filelist

using namespace filelist;

namespace {

// Which mark byte a fill shows.
std::uint8_t markOf(const EntryFields& e, int view)
{
    switch (view) {
    case 1: return e.treeMark;
    case 2: return e.typeMark;
    case 3: return e.deletedListMark;
    default: return 0;
    }
}

void setMarkOf(EntryFields& e, int view, std::uint8_t mark)
{
    switch (view) {
    case 1: e.treeMark = mark; break;
    case 2: e.typeMark = mark; break;
    case 3: e.deletedListMark = mark; break;
    default: break;
    }
}

QTreeWidgetItem* leftItemById(QTreeWidget* tree, std::uint32_t id)
{
    if (!tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(1).toUInt() == id)
            return *it;
    return nullptr;
}

} // namespace

// What a fill takes and how much feedback it gives.
struct FillPlan {
    std::uint32_t folderId = 0;
    bool storesListedId = true;
    bool feedback = true;          // item-stop button, progress bar, busy animation, scrolling
    int cadence = 50;              // events processed at i = 1 and every multiple (0: never)
    int eagerTicks = 0;            // ... and at every i up to this
    int markView = 1;              // mark byte shown
    // The opened folder's check state handed down to its children (folder
    // contents), only to deleted-list entries in the deleted list.
    bool inherit = false;
    Qt::CheckState inherited = Qt::PartiallyChecked;
    bool inheritDeletedOnly = false;
    DateLayout dates = DateLayout::Standard;
    std::function<bool(const EntryFields&)> accept;
};

class ScanResults::FileListFill {
public:
    // A fill runs only when no other one does: a second request made from
    // the events processed inside a fill is refused.
    static bool run(ScanResults& w, const FillPlan& plan);
    static MyRightTreeWidgetItem* makeRow(ScanResults& w, const EntryFields& e, const QString& name,
                                          std::uint8_t mark, int sourceKind, DateLayout dates);
};

namespace {

struct Pending {
    FoundEntryHandle* handle;
    EntryFields fields;
    QString name;
};

// The rows in the order the list's sort column gives them, compared as
// MyRightTreeWidgetItem compares rows (sizes as numbers, dates by value,
// texts without regard to case); ties keep the index's order. `keys` holds
// the text compared for the kind and date columns.
void presort(std::vector<Pending>& rows, int column, Qt::SortOrder order, const std::vector<QString>& keys)
{
    std::vector<std::size_t> idx(rows.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    auto less = [&](std::size_t a, std::size_t b) {
        const Pending& x = rows[a];
        const Pending& y = rows[b];
        switch (column) {
        case kSizeTextColumn:
            return (x.fields.isFolder() ? 0 : x.fields.size) < (y.fields.isFolder() ? 0 : y.fields.size);
        case kKindColumn:
        case kCreatedTextColumn:
        case kModifiedTextColumn:
            return keys[a].compare(keys[b], Qt::CaseInsensitive) < 0;
        case kNameColumn:
            return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
        default:
            return false;
        }
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(idx.begin(), idx.end(), less);
    else
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return less(b, a); });
    std::vector<Pending> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : idx)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

QString kindText(const EntryFields& e)
{
    if (e.isFolder())
        return e.isDeleted() ? ScanResults::tr("Deleted Folder") : ScanResults::tr("Folder");
    return e.isDeleted() ? ScanResults::tr("Deleted File") : ScanResults::tr("File");
}

} // namespace

MyRightTreeWidgetItem* ScanResults::FileListFill::makeRow(ScanResults& w, const EntryFields& e, const QString& name,
                                                          std::uint8_t mark, int sourceKind, DateLayout dates)
{
    auto* row = new MyRightTreeWidgetItem(nullptr);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    const QString shown = name.left(255);
    row->setText(kNameColumn, shown);
    row->setToolTip(kNameColumn, shown);
    row->setText(kKindColumn, kindText(e));
    if (e.isFolder()) {
        row->setText(kSizeTextColumn, QStringLiteral("--"));
        row->setText(kSizeBytesColumn, QStringLiteral("0"));
    } else {
        row->setText(kSizeTextColumn, ScanResults::FormatByteSize(static_cast<qint64>(e.size)));
        row->setText(kSizeBytesColumn, QString::number(static_cast<qint64>(e.size)));
    }
    const QIcon icon = w.GetIconForFileName(shown, e.attributes, e.flags);
    if (!icon.isNull())
        row->setIcon(kNameColumn, icon);
    row->setText(kIdColumn, QString::number(e.id));
    row->setText(kParentIdColumn, QString::number(e.parentId));
    row->setText(kFsCodeColumn, QString::number(e.fsCode));
    const EntryDateColumns d = EntryDates(e, sourceKind, dates);
    const auto vCentre = QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter));
    row->setText(kCreatedTextColumn, d.created.text);
    row->setText(kModifiedTextColumn, d.modified.text);
    if (d.created.value.isValid())
        row->setData(kCreatedValueColumn, Qt::DisplayRole, d.created.value);
    if (d.modified.value.isValid())
        row->setData(kModifiedValueColumn, Qt::DisplayRole, d.modified.value);
    for (int c : {kSizeTextColumn, kCreatedTextColumn, kModifiedTextColumn, kCreatedValueColumn, kModifiedValueColumn})
        row->setData(c, Qt::TextAlignmentRole, vCentre);
    for (int c = kNameColumn; c <= kParentIdColumn; ++c)
        row->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    row->setText(kMarkColumn, mark == kMarked ? QStringLiteral("1") : mark == kPartlyMarked ? QStringLiteral("2")
                                                                                          : QStringLiteral("0"));
    row->setCheckState(kNameColumn, mark == kMarked         ? Qt::Checked
                                    : mark == kPartlyMarked ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    static const QFont font(QStringLiteral("Segoe UI"), 10);
    const int side = ui::scaled(18);
    const QSize hint(side, side);
    for (int c = 0; c <= kSizeBytesColumn; ++c) {
        row->setFont(c, font);
        row->setSizeHint(c, hint);
    }
    return row;
}

bool ScanResults::FileListFill::run(ScanResults& w, const FillPlan& plan)
{
    GlobalApp& app = GlobalAppInstance();
    if (!w.fileList || app.scan.ListFillInProgress)
        return false;
    QPointer<MyRightTreeWidget> list(w.fileList);
    const int icon = ui::scaled(16);
    list->setIconSize(QSize(icon, icon));
    list->setUniformRowHeights(true);
    QHeaderView* header = list->header();
    // The user's sort order, or names from A on before the list was sorted.
    const bool sorted = (list->isSortingEnabled() || header->isSortIndicatorShown()) &&
                        header->sortIndicatorSection() >= 0 && header->sortIndicatorSection() < kColumnCount;
    const int sortColumn = sorted ? header->sortIndicatorSection() : int{kNameColumn};
    const Qt::SortOrder order = sorted ? header->sortIndicatorOrder() : Qt::AscendingOrder;
    list->setSortingEnabled(false);
    list->clear();
    app.scan.ListFillInProgress = 1;
    if (plan.storesListedId)
        app.ui.ListedFolderId = plan.folderId;
    w.DisableToolBarForViewWork();

    // The snapshot: rows keep no pointer into the store while events run.
    const std::vector<FoundEntryHandle*> children = w.m_store->childrenOf(plan.folderId);
    if (plan.feedback)
        app.scan.ListFillStopRequested = 0;
    std::vector<Pending> rows;
    rows.reserve(children.size());
    for (FoundEntryHandle* h : children) {
        if (!h)
            continue;
        const EntryFields& f = h->record;
        if (plan.accept && !plan.accept(f))
            continue;
        rows.push_back({h, f, w.m_store->nameOf(h)});
    }
    const int sourceKind = SourceFsKind(app);
    std::vector<QString> keys;
    if (sortColumn == kKindColumn || sortColumn == kCreatedTextColumn || sortColumn == kModifiedTextColumn) {
        keys.reserve(rows.size());
        for (const Pending& p : rows) {
            if (sortColumn == kKindColumn) {
                keys.push_back(kindText(p.fields));
                continue;
            }
            const EntryDateColumns d = EntryDates(p.fields, sourceKind, plan.dates);
            const QDateTime& v = sortColumn == kCreatedTextColumn ? d.created.value : d.modified.value;
            keys.push_back(v.isValid() ? QVariant(v).toString() : QString());
        }
    }
    presort(rows, sortColumn, order, keys);

    if (plan.feedback) {
        if (w.stopListingButton)
            w.stopListingButton->show();
        if (w.listFillProgress) {
            w.listFillProgress->reset();
            w.listFillProgress->setMaximum(static_cast<int>(std::min<std::size_t>(children.size(), INT32_MAX)));
            w.listFillProgress->show();
        }
        if (w.previewLabel) {
            w.previewLabel->clear();
            w.previewLabel->show();
            if (w.busyMovie) {
                w.previewLabel->setMovie(w.busyMovie);
                w.busyMovie->start();
            }
        }
    }

    QList<QTreeWidgetItem*> batch;
    auto flush = [&] {
        if (batch.isEmpty() || !list)
            return;
        QTreeWidgetItem* last = batch.last();
        list->addTopLevelItems(batch);
        batch.clear();
        if (plan.feedback)
            list->scrollToItem(last);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (plan.feedback && app.scan.ListFillStopRequested)
            break;
        const bool tick = plan.cadence > 0 &&
                          (i == 1 || static_cast<int>(i) <= plan.eagerTicks || i % plan.cadence == 0);
        if (tick) {
            flush();
            if (plan.feedback && w.listFillProgress)
                w.listFillProgress->setValue(static_cast<int>(i));
            QCoreApplication::processEvents();
            if (!list)
                return false;
            if (plan.feedback && app.scan.ListFillStopRequested)
                break;
        }
        Pending& p = rows[i];
        if (plan.inherit && (!plan.inheritDeletedOnly || p.fields.inDeletedList)) {
            // The opened folder's box decides its children's marks.
            if (plan.inherited == Qt::Checked || plan.inherited == Qt::Unchecked) {
                const std::uint8_t mark = plan.inherited == Qt::Checked ? kMarked : kNotMarked;
                setMarkOf(p.fields, plan.markView, mark);
                setMarkOf(p.handle->record, plan.markView, mark);
            }
        }
        batch.append(makeRow(w, p.fields, p.name, markOf(p.fields, plan.markView), sourceKind, plan.dates));
    }
    flush();
    if (!list)
        return false;

    if (plan.feedback) {
        if (w.stopListingButton)
            w.stopListingButton->hide();
        if (w.listFillProgress)
            w.listFillProgress->hide();
        list->scrollToTop();
        if (w.busyMovie)
            w.busyMovie->stop();
        if (w.previewLabel) {
            w.previewLabel->clear();
            w.previewLabel->setAlignment(Qt::AlignCenter);
            const QString set = ui::imageSetFolder();
            if (!set.isEmpty()) {
                static const char* const kLanguages[6] = {"DE", "FR", "IT", "ES", "JA", "CH"};
                QString language = QStringLiteral("EN");
                for (int l = 0; l < 6; ++l)
                    if (app.ui.UiLanguage[static_cast<std::size_t>(l)])
                        language = QString::fromLatin1(kLanguages[l]);
                w.previewLabel->setPixmap(QPixmap(QStringLiteral(":/images/WithText/") + set + u'/' + language +
                                                  QStringLiteral("/img_ClickToPreview.png")));
            }
        }
    }
    // The rows are already in order: this sorts once, without moving them.
    header->setSortIndicator(sortColumn, order);
    list->setSortingEnabled(true);
    w.EnableToolBarAfterViewWork();
    if (w.RecoverButton)
        w.RecoverButton->setEnabled(true);
    app.scan.ListFillInProgress = 0;
    return true;
}

QTreeWidgetItem* ScanResults::MakeFileListRow(const FoundEntryHandle* entry, std::uint8_t mark)
{
    return FileListFill::makeRow(*this, entry->record, m_store->nameOf(entry), mark,
                                 SourceFsKind(GlobalAppInstance()), DateLayout::Standard);
}

void ScanResults::FillTreeFileList(QTreeWidgetItem* folderItem)
{
    if (!folderItem)
        return;
    FillPlan plan;
    plan.folderId = folderItem->text(1).toUInt();
    plan.cadence = 50;
    plan.markView = 1;
    plan.accept = [](const EntryFields& e) { return e.parentId != 0; };
    FileListFill::run(*this, plan);
}

void ScanResults::FillDeletedFileList(std::uint32_t folderId)
{
    FillPlan plan;
    plan.folderId = folderId;
    plan.storesListedId = false;
    plan.feedback = false;
    plan.cadence = 0;
    plan.markView = 3;
    plan.dates = DateLayout::DeletedList;
    // Only a folder that the deleted list shows has a listing there.
    const bool shown = leftItemById(leftTree, folderId) != nullptr;
    plan.accept = [folderId, shown](const EntryFields& e) {
        return shown && GlobalAppInstance().ui.ResultViewMode == 3 && e.inDeletedList && e.parentId == folderId;
    };
    if (fileList)
        fileList->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    FileListFill::run(*this, plan);
}

void ScanResults::FillFolderContentsList(QTreeWidgetItem* folderItem)
{
    if (!folderItem)
        return;
    const int view = GlobalAppInstance().ui.ResultViewMode;
    FillPlan plan;
    plan.folderId = folderItem->text(1).toUInt();
    plan.cadence = 20;
    plan.markView = view;
    plan.inherit = true;
    plan.inherited = folderItem->checkState(0);
    plan.inheritDeletedOnly = view == 3;
    bool levelOk = false;
    const int level = folderItem->text(7).toInt(&levelOk);
    plan.accept = [view, level, levelOk](const EntryFields& e) {
        switch (view) {
        case 1: return e.parentId != 0;
        case 2: return levelOk && level >= 0 && level <= 2 && e.typeFolderId != 0 && e.viewKind == level + 1;
        case 3: return e.inDeletedList != 0 && e.parentId != 0;
        default: return false;
        }
    };
    FileListFill::run(*this, plan);
    if (viewBuilders.UpdateHeaderCheckBox)
        viewBuilders.UpdateHeaderCheckBox();
}

void ScanResults::FillRootFileList()
{
    QTreeWidgetItem* root = nullptr;
    if (leftTree) {
        for (QTreeWidgetItemIterator it(leftTree); *it; ++it) {
            if ((*it)->text(2) == QLatin1String("0")) {
                root = *it;
                break;
            }
        }
    }
    if (!root)
        return;   // nothing to list: the tree holds no result
    GlobalApp& app = GlobalAppInstance();
    FillPlan plan;
    plan.folderId = root->text(1).toUInt();
    plan.cadence = 50;
    plan.eagerTicks = 10;
    plan.markView = 1;
    const std::uint8_t rootFs = static_cast<std::uint8_t>(root->text(8).toUInt());
    bool everyChild = app.drives.OpticalSource != 0;
    if (!everyChild) {
        const int s = SourceFsKind(app);
        const std::uint32_t id = plan.folderId;
        everyChild = (id == ReservedFolderId::kRootHfs && s == kFamilyHfsPlus) ||
                     (id == ReservedFolderId::kRootFat && (s == kFamilyFat || s == kFamilyExFat || s == kFamilyExt)) ||
                     (id == ReservedFolderId::kRootNtfs && s == kFamilyNtfs);
    }
    plan.accept = [everyChild, rootFs](const EntryFields& e) { return everyChild || e.fsCode == rootFs; };
    QCoreApplication::processEvents();
    const bool hasChildren = !m_store->childrenOf(plan.folderId).empty();
    if (FileListFill::run(*this, plan) && hasChildren && viewBuilders.SetHeaderCheckBox)
        viewBuilders.SetHeaderCheckBox(Qt::Checked);
}
