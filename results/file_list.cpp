// The file list of the results window: the four fills that list a folder's
// children, the row format they share and the date columns.
//
// A fill takes a snapshot of the accepted entries first, puts them in the
// order of the header's sort indicator, and adds the rows in batches with
// the list's sorting off. A batch goes in when the GUI thread is about to
// process its events (the item-stop button, a scan's queued signals); those
// points come by time, not by row count, because every batch makes the view
// lay out all of its rows again. Sorting is switched back on at the end
// without a sort: the rows are in order already, and sorting 10^5 rows again
// would stall the window for seconds. Inserting with sorting on would re-sort
// the whole list at every event point.
#include "results/file_list.h"

#include "core/date_time.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "results/scan_results.h"
#include "results/store/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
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

namespace {

// How long the GUI thread deletes discarded rows before it returns to its
// events.
constexpr qint64 kDiscardSliceNs = 4'000'000;

const QString& discardBinName()
{
    static const QString name = QStringLiteral("discardedFileListRows");
    return name;
}

// Rows taken out of a list, deleted a slice at a time. A child of the list:
// whatever is left goes with it.
class DiscardedRows : public QObject {
public:
    explicit DiscardedRows(QObject* list) : QObject(list)
    {
        setObjectName(discardBinName());
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { deleteSlice(); });
    }
    ~DiscardedRows() override
    {
        for (QTreeWidgetItem* row : m_rows)
            delete row;
    }
    DiscardedRows(const DiscardedRows&) = delete;
    DiscardedRows& operator=(const DiscardedRows&) = delete;

    void add(const QList<QTreeWidgetItem*>& rows)
    {
        m_rows.insert(m_rows.end(), rows.begin(), rows.end());
        if (!m_rows.empty())
            m_timer.start();
    }

private:
    void deleteSlice()
    {
        QElapsedTimer spent;
        spent.start();
        while (!m_rows.empty()) {
            delete m_rows.back();
            m_rows.pop_back();
            if (m_rows.size() % 256 == 0 && spent.nsecsElapsed() >= kDiscardSliceNs)
                break;
        }
        if (m_rows.empty()) {
            m_timer.stop();
            m_rows.shrink_to_fit();
        }
    }

    std::vector<QTreeWidgetItem*> m_rows;
    QTimer m_timer;
};

} // namespace

void DiscardRows(QTreeWidget* list)
{
    if (!list)
        return;
    // As QTreeWidget::clear() does: the selection goes first, in one step.
    if (list->selectionModel())
        list->selectionModel()->clear();
    const QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    if (rows.isEmpty())
        return;
    auto* bin = static_cast<DiscardedRows*>(list->findChild<QObject*>(discardBinName(), Qt::FindDirectChildrenOnly));
    if (!bin)
        bin = new DiscardedRows(list);
    bin->add(rows);
}

} // namespace filelist

using namespace filelist;

namespace {

// Beyond the list's own columns: the row kind of a type folder's rows.
constexpr int kRowKindColumn = 16;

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
    bool yields = true;            // events processed during the fill: at i = 1, then once per time slice
    int eagerTicks = 0;            // ... and at every i up to this
    int markView = 1;              // mark byte shown
    // The opened folder's check state handed down to its children (folder
    // contents), only to deleted-list entries in the deleted list.
    bool inherit = false;
    Qt::CheckState inherited = Qt::PartiallyChecked;
    bool inheritDeletedOnly = false;
    DateLayout dates = DateLayout::Standard;
    std::function<bool(const EntryFields&)> accept;
    // Rows of a type folder: the parent column holds the type folder and
    // column 16 the row kind ("2" file, "4" deleted file).
    bool typeFolderRows = false;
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

// The work a fill does between two points where the GUI thread processes its
// events.
constexpr qint64 kFillSliceNs = 20'000'000;
// How often built rows go into the list. Every batch makes the view lay out
// all of its rows again, so batches come by time, less often than event
// points, and further apart as a layout grows dearer: the layouts stay a
// small part of the fill.
constexpr qint64 kBatchIntervalNs = 250'000'000;
constexpr int kBatchIntervalPerLayout = 4;

// Switches the list's sorting on with the header's indicator at (column,
// order), without the sort that QTreeView::setSortingEnabled() runs: the
// rows are already in that order. With the indicator at -1 the view asks the
// model to sort by no column, which it ignores; the indicator is then put
// back without telling the view, which would sort.
void enableSortingInPlace(QTreeWidget* list, int column, Qt::SortOrder order)
{
    QHeaderView* header = list->header();
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(-1, order);
    }
    list->setSortingEnabled(true);
    const QSignalBlocker quiet(header);
    header->setSortIndicator(column, order);
}

QString kindText(const EntryFields& e)
{
    QString kind;
    if (e.isFolder())
        kind = e.isDeleted() ? ScanResults::tr("Deleted Folder") : ScanResults::tr("Folder");
    else
        kind = e.isDeleted() ? ScanResults::tr("Deleted File") : ScanResults::tr("File");
    // An entry whose structures could not all be read says so: a folder
    // then lists what could be read, not necessarily all it held.
    if (e.flags & kEntryPartlyUnreadable)
        kind += QStringLiteral(", ") + ScanResults::tr("Partly unreadable");
    return kind;
}

struct Pending {
    FoundEntryHandle* handle;
    EntryFields fields;
    QString name;   // as the row shows it
    QString key;    // the lower-case text the sort compares (not for sizes)
};

// Puts the rows in the order the list's sort column gives them, compared as
// MyRightTreeWidgetItem compares rows: sizes as numbers, other columns by
// their lower-case texts (a date by its value's text); ties keep the index's
// order. The sort runs in steps (sorted runs, then merges of neighbouring
// runs) with `between()` called after each; it returns false to give up,
// and so does this function.
template <typename Between>
bool presort(std::vector<Pending>& rows, int column, Qt::SortOrder order, Between between)
{
    constexpr std::size_t kRun = 8192;
    const std::size_t n = rows.size();
    std::vector<std::size_t> idx(n);
    for (std::size_t i = 0; i < n; ++i)
        idx[i] = i;
    auto ascending = [&](std::size_t a, std::size_t b) {
        const Pending& x = rows[a];
        const Pending& y = rows[b];
        if (column == kSizeTextColumn)
            return (x.fields.isFolder() ? 0 : x.fields.size) < (y.fields.isFolder() ? 0 : y.fields.size);
        return x.key < y.key;
    };
    auto less = [&](std::size_t a, std::size_t b) {
        return order == Qt::AscendingOrder ? ascending(a, b) : ascending(b, a);
    };
    const auto at = [&](std::size_t i) { return idx.begin() + static_cast<std::ptrdiff_t>(std::min(i, n)); };
    for (std::size_t b = 0; b < n; b += kRun) {
        std::stable_sort(at(b), at(b + kRun), less);
        if (!between())
            return false;
    }
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t b = 0; b + width < n; b += 2 * width) {
            std::inplace_merge(at(b), at(b + width), at(b + 2 * width), less);
            if (!between())
                return false;
        }
    }
    std::vector<Pending> sorted;
    sorted.reserve(n);
    for (std::size_t i : idx)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
    return true;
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
    // The user's sort order as the header shows it, or names from A on
    // before the list was sorted.
    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0 &&
                        header->sortIndicatorSection() < kColumnCount;
    const int sortColumn = sorted ? header->sortIndicatorSection() : int{kNameColumn};
    const Qt::SortOrder order = sorted ? header->sortIndicatorOrder() : Qt::AscendingOrder;
    list->setSortingEnabled(false);
    // The order the rows come in stays visible while they do.
    header->setSortIndicatorShown(true);
    DiscardRows(list);
    app.scan.ListFillInProgress = 1;
    if (plan.storesListedId)
        app.ui.ListedFolderId = plan.folderId;
    w.DisableToolBarForViewWork();

    const std::vector<FoundEntryHandle*> children = w.m_store->childrenOf(plan.folderId);
    if (plan.feedback) {
        app.scan.ListFillStopRequested = 0;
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

    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Lets the GUI thread process its events; false when the fill is to end
    // (the list is gone, or the user asked to stop).
    bool stopped = false;
    auto yieldToEvents = [&] {
        QCoreApplication::processEvents();
        sinceEvents.restart();
        stopped = !list || (plan.feedback && app.scan.ListFillStopRequested);
        return !stopped;
    };
    auto yieldWhenDue = [&] {
        return !plan.yields || sinceEvents.nsecsElapsed() < kFillSliceNs || yieldToEvents();
    };

    // Taking the previous rows away is one step of its own: the window
    // shows the empty list and the busy feedback before the snapshot starts.
    if (plan.yields && !yieldToEvents() && !list)
        return false;

    // The snapshot of the accepted entries with their sort keys, built in
    // slices like the rows.
    const int sourceKind = SourceFsKind(app);
    std::vector<Pending> rows;
    rows.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i % 256 == 0 && !yieldWhenDue())
            break;
        FoundEntryHandle* h = children[i];
        if (!h)
            continue;
        const EntryFields& f = h->record;
        if (plan.accept && !plan.accept(f))
            continue;
        Pending p{h, f, w.m_store->nameOf(h).left(255), {}};
        switch (sortColumn) {
        case kSizeTextColumn: break;
        case kKindColumn: p.key = kindText(f).toLower(); break;
        case kCreatedTextColumn:
        case kModifiedTextColumn: {
            const EntryDateColumns d = EntryDates(f, sourceKind, plan.dates);
            const QDateTime& v = sortColumn == kCreatedTextColumn ? d.created.value : d.modified.value;
            if (v.isValid())
                p.key = QVariant(v).toString().toLower();
            break;
        }
        case kNameColumn: p.key = p.name.toLower(); break;
        default: break;
        }
        rows.push_back(std::move(p));
    }
    if (stopped || !presort(rows, sortColumn, order, yieldWhenDue))
        rows.clear();
    if (!list)
        return false;

    QList<QTreeWidgetItem*> batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    qint64 batchInterval = kBatchIntervalNs;
    auto flush = [&] {
        if (batch.isEmpty() || !list)
            return;
        QElapsedTimer cost;
        cost.start();
        QTreeWidgetItem* last = batch.last();
        list->addTopLevelItems(batch);
        batch.clear();
        // Scrolling lays the list out now; otherwise the next paint does.
        if (plan.feedback)
            list->scrollToItem(last);
        batchInterval = std::max(kBatchIntervalNs, kBatchIntervalPerLayout * cost.nsecsElapsed());
        sinceBatch.restart();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (plan.feedback && app.scan.ListFillStopRequested)
            break;
        // The first rows show at once.
        const bool early = i == 1 || (i > 0 && static_cast<int>(i) <= plan.eagerTicks);
        if (plan.yields && (early || sinceEvents.nsecsElapsed() >= kFillSliceNs)) {
            if (early || sinceBatch.nsecsElapsed() >= batchInterval)
                flush();
            if (plan.feedback && w.listFillProgress)
                w.listFillProgress->setValue(static_cast<int>(i));
            if (!yieldToEvents()) {
                if (!list)
                    return false;
                break;
            }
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
        MyRightTreeWidgetItem* row = makeRow(w, p.fields, p.name, markOf(p.fields, plan.markView), sourceKind, plan.dates);
        if (plan.typeFolderRows) {
            row->setText(kParentIdColumn, QString::number(p.fields.typeFolderId));
            row->setText(kRowKindColumn, p.fields.isDeleted() ? QStringLiteral("4") : QStringLiteral("2"));
        }
        batch.append(row);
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
    enableSortingInPlace(list, sortColumn, order);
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
    plan.yields = false;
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

void ScanResults::FillTypeFolderList(std::uint32_t typeFolderId, std::uint32_t)
{
    FillPlan plan;
    plan.folderId = typeFolderId;
    plan.markView = 2;
    plan.typeFolderRows = true;
    // The files filed in the folder; folders are never filed there.
    plan.accept = [typeFolderId](const EntryFields& e) {
        return !e.isFolder() && e.viewKind == 3 && e.typeFolderId == typeFolderId;
    };
    FileListFill::run(*this, plan);
}
