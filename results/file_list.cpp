// The file list of the results window: the four fills that list a folder's
// children, the row format they share and the date columns.
//
// A fill takes a snapshot of the accepted entries first, puts them in the
// order of the header's sort indicator, and adds the rows in batches with
// the list's sorting off. It runs in time slices from the event loop, so the
// item-stop button and a scan's queued signals are handled between two
// slices. Batches come by time, not by row count, because every batch makes
// the view lay out all of its rows again. Sorting is switched back on at the end
// without a sort: the rows are in order already, and sorting 10^5 rows again
// would stall the window for seconds. Inserting with sorting on would re-sort
// the whole list at every batch.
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
// What a fill takes and how much feedback it gives.
struct FillPlan {
    std::uint32_t folderId = 0;
    bool storesListedId = true;
    bool feedback = true;          // item-stop button, progress bar, busy animation, scrolling
    bool sliced = true;            // runs in slices from the event loop; otherwise at once, in the call
    int eagerTicks = 0;            // the first rows up to this one go into the list one by one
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
    // Run when the fill has ended (also after a stop), not when it was
    // cancelled.
    std::function<void()> done;
};

namespace {

// The work a fill does in one slice, before the GUI thread returns to its
// events.
constexpr qint64 kFillSliceNs = 20'000'000;
// How many entries or rows go between two looks at the clock.
constexpr std::size_t kClockStride = 64;
// How often built rows go into the list. Every batch makes the view lay out
// all of its rows again, so batches come by time, less often than slices,
// and further apart as a layout grows dearer: the layouts stay a small part
// of the fill.
constexpr qint64 kBatchIntervalNs = 250'000'000;
constexpr int kBatchIntervalPerLayout = 4;
// The length of the sorted runs the presort starts from.
constexpr std::size_t kSortRun = 8192;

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

} // namespace

// One fill of the file list at a time, run as a small state machine: a
// zero-interval timer gives it a slice of about 20 ms per turn of the event
// loop, so input that arrives during a fill is handled between two slices
// and never inside one. The phases are the snapshot of the accepted entries
// with their sort keys, the presort (sorted runs, then merges of
// neighbouring runs, one step at a time), and the rows.
//
// The first slice runs in the call that starts the fill: a folder of a few
// hundred entries is listed when the call returns, a larger one goes on from
// the event loop and ListFillFinished() tells its end.
class ScanResults::FileListFill : public QObject {
public:
    explicit FileListFill(ScanResults& w) : m_w(w)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { runSlice(); });
    }
    ~FileListFill() override { cancel(); }
    FileListFill(const FileListFill&) = delete;
    FileListFill& operator=(const FileListFill&) = delete;

    // Starts a fill; false when another one runs (the callers refuse a
    // second fill, as they do every input that would start one).
    bool start(FillPlan plan);
    // Ends the running fill where it is: the rows added so far stay, the
    // ones built and not added go, and its `done` does not run.
    void cancel();
    bool running() const { return m_phase != Phase::Idle; }
    // Runs `f` when the running fill ends (at once when none runs).
    void whenDone(std::function<void()> f)
    {
        if (!running())
            f();
        else
            m_waiting.push_back(std::move(f));
    }

    static MyRightTreeWidgetItem* makeRow(ScanResults& w, const EntryFields& e, const QString& name,
                                          std::uint8_t mark, int sourceKind, DateLayout dates);

private:
    enum class Phase { Idle, Snapshot, SortRuns, Merge, Rows };

    void runSlice();
    // One step of the current phase; false when the slice is to end now
    // (an early batch the user should see, or the fill ended).
    bool step();
    bool stopRequested() const;
    void sortRunsStep();
    void mergeStep();
    void takeSortedOrder();
    void addRow(std::size_t i);
    void flush();
    void finish();
    void reset();
    bool less(std::size_t a, std::size_t b) const;

    ScanResults& m_w;
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    FillPlan m_plan;
    QPointer<MyRightTreeWidget> m_list;
    int m_sortColumn = kNameColumn;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_sourceKind = 0;
    std::vector<FoundEntryHandle*> m_children;
    std::vector<Pending> m_rows;
    std::vector<std::size_t> m_idx;
    std::size_t m_next = 0;        // the next child, run, merge or row
    std::size_t m_width = 0;       // the width of the runs being merged
    QList<QTreeWidgetItem*> m_batch;
    QElapsedTimer m_sinceBatch;
    qint64 m_batchInterval = kBatchIntervalNs;
    std::vector<std::function<void()>> m_waiting;
};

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


bool ScanResults::FileListFill::less(std::size_t a, std::size_t b) const
{
    // As MyRightTreeWidgetItem compares rows: sizes as numbers, other
    // columns by their lower-case texts (a date by its value's text).
    const Pending& x = m_rows[m_order == Qt::AscendingOrder ? a : b];
    const Pending& y = m_rows[m_order == Qt::AscendingOrder ? b : a];
    if (m_sortColumn == kSizeTextColumn)
        return (x.fields.isFolder() ? 0 : x.fields.size) < (y.fields.isFolder() ? 0 : y.fields.size);
    return x.key < y.key;
}

bool ScanResults::FileListFill::start(FillPlan plan)
{
    GlobalApp& app = GlobalAppInstance();
    if (!m_w.fileList || app.scan.ListFillInProgress)
        return false;
    // A fill whose flag was cleared under it (a scan's reset) has no say.
    cancel();
    m_plan = std::move(plan);
    m_list = m_w.fileList;
    MyRightTreeWidget* list = m_list;
    const int icon = ui::scaled(16);
    list->setIconSize(QSize(icon, icon));
    list->setUniformRowHeights(true);
    QHeaderView* header = list->header();
    // The user's sort order as the header shows it, or names from A on
    // before the list was sorted.
    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0 &&
                        header->sortIndicatorSection() < kColumnCount;
    m_sortColumn = sorted ? header->sortIndicatorSection() : int{kNameColumn};
    m_order = sorted ? header->sortIndicatorOrder() : Qt::AscendingOrder;
    list->setSortingEnabled(false);
    // The order the rows come in stays visible while they do.
    header->setSortIndicatorShown(true);
    DiscardRows(list);
    app.scan.ListFillInProgress = 1;
    if (m_plan.storesListedId)
        app.ui.ListedFolderId = m_plan.folderId;
    m_w.DisableToolBarForViewWork();

    m_children = m_w.m_store->childrenOf(m_plan.folderId);
    m_rows.clear();
    m_rows.reserve(m_children.size());
    m_sourceKind = SourceFsKind(app);
    m_next = 0;
    m_batchInterval = kBatchIntervalNs;
    m_sinceBatch.start();
    if (m_plan.feedback) {
        app.scan.ListFillStopRequested = 0;
        if (m_w.stopListingButton)
            m_w.stopListingButton->show();
        if (m_w.listFillProgress) {
            m_w.listFillProgress->reset();
            m_w.listFillProgress->setMaximum(static_cast<int>(std::min<std::size_t>(m_children.size(), INT32_MAX)));
            m_w.listFillProgress->show();
        }
        if (m_w.previewLabel) {
            m_w.previewLabel->clear();
            m_w.previewLabel->show();
            if (m_w.busyMovie) {
                m_w.previewLabel->setMovie(m_w.busyMovie);
                m_w.busyMovie->start();
            }
        }
    }
    m_phase = Phase::Snapshot;
    if (!m_plan.sliced) {
        while (running())
            step();
        return true;
    }
    runSlice();
    if (running())
        m_timer.start();
    return true;
}

bool ScanResults::FileListFill::stopRequested() const
{
    return m_plan.feedback && GlobalAppInstance().scan.ListFillStopRequested;
}

void ScanResults::FileListFill::runSlice()
{
    if (!running()) {
        m_timer.stop();
        return;
    }
    if (!m_list) {
        cancel();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    for (std::size_t n = 1; running(); ++n) {
        if (!step())
            break;
        // A sort step is a whole run or merge: the clock is read after each.
        const bool sorting = m_phase == Phase::SortRuns || m_phase == Phase::Merge;
        if ((sorting || n % kClockStride == 0) && spent.nsecsElapsed() >= kFillSliceNs)
            break;
    }
    if (!running())
        return;
    // The end of a slice: the rows built so far go in when a batch is due,
    // and the progress shows where the fill is.
    if (m_phase == Phase::Rows && m_sinceBatch.nsecsElapsed() >= m_batchInterval)
        flush();
    if (m_plan.feedback && m_w.listFillProgress)
        m_w.listFillProgress->setValue(static_cast<int>(std::min<std::size_t>(
            m_phase == Phase::Rows ? m_next : 0, INT32_MAX)));
}

bool ScanResults::FileListFill::step()
{
    switch (m_phase) {
    case Phase::Idle: return false;
    case Phase::Snapshot: {
        if (m_next >= m_children.size() || stopRequested()) {
            if (stopRequested())
                m_rows.clear();
            m_idx.resize(m_rows.size());
            for (std::size_t i = 0; i < m_idx.size(); ++i)
                m_idx[i] = i;
            m_next = 0;
            m_phase = Phase::SortRuns;
            return true;
        }
        FoundEntryHandle* h = m_children[m_next++];
        if (!h)
            return true;
        const EntryFields& f = h->record;
        if (m_plan.accept && !m_plan.accept(f))
            return true;
        Pending p{h, f, m_w.m_store->nameOf(h).left(255), {}};
        switch (m_sortColumn) {
        case kSizeTextColumn: break;
        case kKindColumn: p.key = kindText(f).toLower(); break;
        case kCreatedTextColumn:
        case kModifiedTextColumn: {
            const EntryDateColumns d = EntryDates(f, m_sourceKind, m_plan.dates);
            const QDateTime& v = m_sortColumn == kCreatedTextColumn ? d.created.value : d.modified.value;
            if (v.isValid())
                p.key = QVariant(v).toString().toLower();
            break;
        }
        case kNameColumn: p.key = p.name.toLower(); break;
        default: break;
        }
        m_rows.push_back(std::move(p));
        return true;
    }
    case Phase::SortRuns:
        if (stopRequested()) {
            m_rows.clear();
            m_idx.clear();
        }
        sortRunsStep();
        return true;
    case Phase::Merge:
        if (stopRequested()) {
            m_rows.clear();
            m_idx.clear();
        }
        mergeStep();
        return true;
    case Phase::Rows: {
        if (m_next >= m_rows.size() || stopRequested()) {
            finish();
            return false;
        }
        const std::size_t i = m_next++;
        addRow(i);
        // The first rows show at once.
        if (i == 1 || (i > 0 && static_cast<int>(i) <= m_plan.eagerTicks)) {
            flush();
        }
        return true;
    }
    }
    return false;
}

void ScanResults::FileListFill::sortRunsStep()
{
    const std::size_t n = m_idx.size();
    if (m_next >= n) {
        m_width = kSortRun;
        m_next = 0;
        m_phase = Phase::Merge;
        return;
    }
    const auto first = m_idx.begin() + static_cast<std::ptrdiff_t>(m_next);
    const auto last = m_idx.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_next + kSortRun));
    // Ties keep the index's order.
    std::stable_sort(first, last, [this](std::size_t a, std::size_t b) { return less(a, b); });
    m_next += kSortRun;
}

void ScanResults::FileListFill::mergeStep()
{
    const std::size_t n = m_idx.size();
    if (m_width >= n) {
        takeSortedOrder();
        return;
    }
    if (m_next + m_width >= n) {
        m_width *= 2;
        m_next = 0;
        return;
    }
    const auto at = [&](std::size_t i) { return m_idx.begin() + static_cast<std::ptrdiff_t>(std::min(i, n)); };
    std::inplace_merge(at(m_next), at(m_next + m_width), at(m_next + 2 * m_width),
                       [this](std::size_t a, std::size_t b) { return less(a, b); });
    m_next += 2 * m_width;
}

void ScanResults::FileListFill::takeSortedOrder()
{
    std::vector<Pending> sorted;
    sorted.reserve(m_idx.size());
    for (std::size_t i : m_idx)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    m_idx.clear();
    m_idx.shrink_to_fit();
    m_next = 0;
    m_phase = Phase::Rows;
}

void ScanResults::FileListFill::addRow(std::size_t i)
{
    Pending& p = m_rows[i];
    if (m_plan.inherit && (!m_plan.inheritDeletedOnly || p.fields.inDeletedList)) {
        // The opened folder's box decides its children's marks.
        if (m_plan.inherited == Qt::Checked || m_plan.inherited == Qt::Unchecked) {
            const std::uint8_t mark = m_plan.inherited == Qt::Checked ? kMarked : kNotMarked;
            setMarkOf(p.fields, m_plan.markView, mark);
            setMarkOf(p.handle->record, m_plan.markView, mark);
        }
    }
    MyRightTreeWidgetItem* row =
        makeRow(m_w, p.fields, p.name, markOf(p.fields, m_plan.markView), m_sourceKind, m_plan.dates);
    if (m_plan.typeFolderRows) {
        row->setText(kParentIdColumn, QString::number(p.fields.typeFolderId));
        row->setText(kRowKindColumn, p.fields.isDeleted() ? QStringLiteral("4") : QStringLiteral("2"));
    }
    m_batch.append(row);
}

void ScanResults::FileListFill::flush()
{
    if (m_batch.isEmpty() || !m_list)
        return;
    QElapsedTimer cost;
    cost.start();
    QTreeWidgetItem* last = m_batch.last();
    m_list->addTopLevelItems(m_batch);
    m_batch.clear();
    // Scrolling lays the list out now; otherwise the next paint does.
    if (m_plan.feedback)
        m_list->scrollToItem(last);
    m_batchInterval = std::max(kBatchIntervalNs, kBatchIntervalPerLayout * cost.nsecsElapsed());
    m_sinceBatch.restart();
}

void ScanResults::FileListFill::finish()
{
    GlobalApp& app = GlobalAppInstance();
    flush();
    MyRightTreeWidget* list = m_list;
    if (!list) {
        cancel();
        return;
    }
    if (m_plan.feedback) {
        if (m_w.stopListingButton)
            m_w.stopListingButton->hide();
        if (m_w.listFillProgress)
            m_w.listFillProgress->hide();
        list->scrollToTop();
        if (m_w.busyMovie)
            m_w.busyMovie->stop();
        if (m_w.previewLabel) {
            m_w.previewLabel->clear();
            m_w.previewLabel->setAlignment(Qt::AlignCenter);
            const QString set = ui::imageSetFolder();
            if (!set.isEmpty()) {
                static const char* const kLanguages[6] = {"DE", "FR", "IT", "ES", "JA", "CH"};
                QString language = QStringLiteral("EN");
                for (int l = 0; l < 6; ++l)
                    if (app.ui.UiLanguage[static_cast<std::size_t>(l)])
                        language = QString::fromLatin1(kLanguages[l]);
                m_w.previewLabel->setPixmap(QPixmap(QStringLiteral(":/images/WithText/") + set + u'/' + language +
                                                    QStringLiteral("/img_ClickToPreview.png")));
            }
        }
    }
    // An order asked for while the rows came in (the header's indicator
    // moved) is honoured now, with one sort.
    QHeaderView* header = list->header();
    const int askedColumn = header->sortIndicatorSection();
    const Qt::SortOrder askedOrder = header->sortIndicatorOrder();
    enableSortingInPlace(list, m_sortColumn, m_order);
    if (askedColumn >= 0 && askedColumn < kColumnCount && (askedColumn != m_sortColumn || askedOrder != m_order))
        list->sortByColumn(askedColumn, askedOrder);
    m_w.EnableToolBarAfterViewWork();
    if (m_w.RecoverButton)
        m_w.RecoverButton->setEnabled(true);
    app.scan.ListFillInProgress = 0;
    std::function<void()> done = std::move(m_plan.done);
    std::vector<std::function<void()>> waiting = std::move(m_waiting);
    reset();
    if (done)
        done();
    for (const auto& f : waiting)
        f();
    Q_EMIT m_w.ListFillFinished();
}

void ScanResults::FileListFill::cancel()
{
    if (!running())
        return;
    GlobalApp& app = GlobalAppInstance();
    qDeleteAll(m_batch);
    m_batch.clear();
    if (m_list) {
        if (m_plan.feedback) {
            if (m_w.stopListingButton)
                m_w.stopListingButton->hide();
            if (m_w.listFillProgress)
                m_w.listFillProgress->hide();
            if (m_w.busyMovie)
                m_w.busyMovie->stop();
        }
        enableSortingInPlace(m_list, m_sortColumn, m_order);
    }
    app.scan.ListFillInProgress = 0;
    reset();
}

void ScanResults::FileListFill::reset()
{
    m_timer.stop();
    m_phase = Phase::Idle;
    m_plan = FillPlan{};
    m_children.clear();
    m_children.shrink_to_fit();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_idx.clear();
    m_waiting.clear();
    m_next = 0;
}

void ScanResults::FileListFillDeleter::operator()(FileListFill* fill) const
{
    delete fill;
}

ScanResults::FileListFill& ScanResults::listFill()
{
    if (!m_listFill)
        m_listFill.reset(new FileListFill(*this));
    return *m_listFill;
}

bool ScanResults::ListFillRunning() const
{
    return m_listFill && m_listFill->running();
}

void ScanResults::CancelListFill()
{
    if (m_listFill)
        m_listFill->cancel();
}

void ScanResults::AfterListFill(std::function<void()> f)
{
    if (!f)
        return;
    if (m_listFill)
        m_listFill->whenDone(std::move(f));
    else
        f();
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
    listFill().start(std::move(plan));
}

void ScanResults::FillDeletedFileList(std::uint32_t folderId)
{
    FillPlan plan;
    plan.folderId = folderId;
    plan.storesListedId = false;
    plan.feedback = false;
    plan.sliced = false;
    plan.markView = 3;
    plan.dates = DateLayout::DeletedList;
    // Only a folder that the deleted list shows has a listing there.
    const bool shown = leftItemById(leftTree, folderId) != nullptr;
    plan.accept = [folderId, shown](const EntryFields& e) {
        return shown && GlobalAppInstance().ui.ResultViewMode == 3 && e.inDeletedList && e.parentId == folderId;
    };
    if (fileList)
        fileList->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    listFill().start(std::move(plan));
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
    // The header's box follows the listed rows once they are all in.
    plan.done = [this] {
        if (viewBuilders.UpdateHeaderCheckBox)
            viewBuilders.UpdateHeaderCheckBox();
    };
    if (!listFill().start(std::move(plan)) && viewBuilders.UpdateHeaderCheckBox)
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
    if (!m_store->childrenOf(plan.folderId).empty()) {
        plan.done = [this] {
            if (viewBuilders.SetHeaderCheckBox)
                viewBuilders.SetHeaderCheckBox(Qt::Checked);
        };
    }
    listFill().start(std::move(plan));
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
    listFill().start(std::move(plan));
}
