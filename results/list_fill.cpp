// The fill runs as a small state machine: a zero-interval timer gives it a
// slice of about 20 ms per turn of the event loop. The phases are the
// snapshot of the accepted entries with their sort keys, the presort (sorted
// runs, then merges of neighbouring runs, one step at a time), and the rows.
//
// Batches of rows go into the list by time, not by row count, because every
// batch makes the view lay out all of its rows again. Sorting is switched
// back on at the end without a sort: the rows are in order already, and
// sorting 10^5 rows again would stall the window for seconds. Inserting with
// sorting on would re-sort the whole list at every batch.
#include "results/list_fill.h"

#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/size_text.h"
#include "engines/registry/engine_table.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>

namespace results {

using namespace filelist;

namespace {

// Beyond the list's own columns: the row kind of a type folder's rows.
constexpr int kRowKindColumn = 16;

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
// The length of the sorted runs the presort starts from, and how many
// entries one merge step places.
constexpr std::size_t kSortRun = 8192;
constexpr std::size_t kMergeStep = 8192;

// The texts of the rows belong to the results window.
QString windowText(const char* text)
{
    return QCoreApplication::translate("ScanResults", text);
}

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

} // namespace

struct ListFill::Pending {
    FoundEntryHandle* handle;
    EntryFields fields;
    QString name;   // as the row shows it
    QString key;    // the lower-case text the sort compares (not for sizes)
};

ListFill::ListFill(Actions& actions, QObject* parent) : QObject(parent), m_actions(actions)
{
    m_batchInterval = kBatchIntervalNs;
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { runSlice(); });
}

ListFill::~ListFill()
{
    cancel();
}

void ListFill::whenDone(std::function<void()> f)
{
    if (!f)
        return;
    if (!running())
        f();
    else
        m_waiting.push_back(std::move(f));
}

QString ListFill::sizeText(std::uint64_t bytes)
{
    // The units in the window's translation context.
    static const char* const kUnits[] = {QT_TRANSLATE_NOOP("ScanResults", " GB"),
                                         QT_TRANSLATE_NOOP("ScanResults", " MB"),
                                         QT_TRANSLATE_NOOP("ScanResults", " KB")};
    const char* unit = nullptr;
    QString text = ByteSizeNumber(bytes, &unit);
    for (const char* u : kUnits)
        if (qstrcmp(u, unit) == 0)
            text += windowText(u);
    return text;
}

QString ListFill::kindText(const EntryFields& e)
{
    QString kind;
    if (e.isFolder())
        kind = e.isDeleted() ? windowText(QT_TRANSLATE_NOOP("ScanResults", "Deleted Folder"))
                             : windowText(QT_TRANSLATE_NOOP("ScanResults", "Folder"));
    else
        kind = e.isDeleted() ? windowText(QT_TRANSLATE_NOOP("ScanResults", "Deleted File"))
                             : windowText(QT_TRANSLATE_NOOP("ScanResults", "File"));
    // An entry whose structures could not all be read says so: a folder
    // then lists what could be read, not necessarily all it held.
    if (e.flags & kEntryPartlyUnreadable)
        kind += QStringLiteral(", ") + windowText(QT_TRANSLATE_NOOP("ScanResults", "Partly unreadable"));
    return kind;
}

MyRightTreeWidgetItem* ListFill::makeRow(const EntryFields& e, const QString& name, std::uint8_t mark,
                                         int sourceKind, DateLayout dates, const QIcon& icon)
{
    auto* row = new MyRightTreeWidgetItem(nullptr);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    const QString shown = name.left(255);
    row->setText(kNameColumn, shown);
    row->setToolTip(kNameColumn, shown);
    row->setText(kKindColumn, kindText(e));
    SetRowKind(row, e.isFolder() ? RowKind::Folder : RowKind::File);
    if (e.isFolder()) {
        row->setText(kSizeTextColumn, QStringLiteral("--"));
        row->setText(kSizeBytesColumn, QStringLiteral("0"));
    } else {
        row->setText(kSizeTextColumn, sizeText(e.size));
        row->setText(kSizeBytesColumn, QString::number(static_cast<qint64>(e.size)));
    }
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

MyRightTreeWidgetItem* ListFill::makeRow(const FoundEntryHandle* entry, std::uint8_t mark)
{
    const QString name = m_actions.store().nameOf(entry);
    const EntryFields& e = entry->record;
    return makeRow(e, name, mark, SourceFsKind(GlobalAppInstance()), DateLayout::Standard,
                   m_actions.iconFor(name.left(255), e.attributes, e.flags));
}

bool ListFill::less(std::size_t a, std::size_t b) const
{
    // As MyRightTreeWidgetItem compares rows: sizes as numbers, other
    // columns by their lower-case texts (a date by its value's text).
    const Pending& x = m_rows[m_order == Qt::AscendingOrder ? a : b];
    const Pending& y = m_rows[m_order == Qt::AscendingOrder ? b : a];
    if (m_sortColumn == kSizeTextColumn)
        return (x.fields.isFolder() ? 0 : x.fields.size) < (y.fields.isFolder() ? 0 : y.fields.size);
    return x.key < y.key;
}

bool ListFill::start(FillPlan plan)
{
    GlobalApp& app = GlobalAppInstance();
    MyRightTreeWidget* list = m_actions.fileList();
    if (!list || app.scan.ListFillInProgress)
        return false;
    // A fill whose flag was cleared under it (a scan's reset) has no say.
    cancel();
    m_lastPlan = plan;
    m_lastPlan.done = nullptr;
    m_lastPlan.eagerTicks = 0;
    m_hasLastPlan = false;
    m_plan = std::move(plan);
    m_list = list;
    m_store = &m_actions.store();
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
    m_actions.viewWorkStarted();

    m_children = m_store->childrenOf(m_plan.folderId);
    m_rows.clear();
    m_rows.reserve(m_children.size());
    m_sourceKind = SourceFsKind(app);
    m_next = 0;
    m_batchInterval = kBatchIntervalNs;
    m_sinceBatch.start();
    if (m_plan.feedback) {
        app.scan.ListFillStopRequested = 0;
        m_actions.showFillFeedback(m_children.size());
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

bool ListFill::stopRequested() const
{
    return m_plan.feedback && GlobalAppInstance().scan.ListFillStopRequested;
}

void ListFill::runSlice()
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
    if (m_plan.feedback)
        m_actions.setFillProgress(m_phase == Phase::Rows ? m_next : 0);
}

bool ListFill::step()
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
        Pending p{h, f, m_store->nameOf(h).left(255), {}};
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
        if (m_next >= m_idx.size() || stopRequested()) {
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

void ListFill::sortRunsStep()
{
    const std::size_t n = m_idx.size();
    if (m_next >= n) {
        m_width = kSortRun;
        m_next = 0;
        m_pairOpen = false;
        m_merged.assign(n > kSortRun ? n : 0, 0);
        m_phase = Phase::Merge;
        return;
    }
    const auto first = m_idx.begin() + static_cast<std::ptrdiff_t>(m_next);
    const auto last = m_idx.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_next + kSortRun));
    // Ties keep the index's order.
    std::stable_sort(first, last, [this](std::size_t a, std::size_t b) { return less(a, b); });
    m_next += kSortRun;
}

void ListFill::mergeStep()
{
    // A pass merges each pair of runs into the second buffer, a bounded
    // number of entries a step (one merge of two halves of a long list would
    // hold the GUI thread); the buffers change places after each pass.
    const std::size_t n = m_idx.size();
    if (m_width >= n || m_merged.size() != n) {
        takeSortedOrder();
        return;
    }
    const std::size_t lo = m_next;
    const std::size_t mid = std::min(n, lo + m_width);
    const std::size_t hi = std::min(n, lo + 2 * m_width);
    if (!m_pairOpen) {
        m_left = lo;
        m_right = mid;
        m_pairOpen = true;
    }
    std::size_t out = m_left + (m_right - mid);
    const std::size_t stop = std::min(hi, out + kMergeStep);
    // Ties take the left run's entry first: the sort stays stable.
    while (out < stop) {
        if (m_right < hi && (m_left >= mid || less(m_idx[m_right], m_idx[m_left])))
            m_merged[out++] = m_idx[m_right++];
        else
            m_merged[out++] = m_idx[m_left++];
    }
    if (out < hi)
        return;
    m_pairOpen = false;
    m_next = hi;
    if (m_next >= n) {
        m_idx.swap(m_merged);
        m_width *= 2;
        m_next = 0;
    }
}

void ListFill::takeSortedOrder()
{
    // The rows are made in the order of the index; they stay where they are.
    m_merged.clear();
    m_merged.shrink_to_fit();
    m_next = 0;
    m_phase = Phase::Rows;
}

void ListFill::addRow(std::size_t i)
{
    Pending& p = m_rows[m_idx[i]];
    if (m_plan.inherit && (!m_plan.inheritDeletedOnly || p.fields.inDeletedList)) {
        // The opened folder's box decides its children's marks.
        if (m_plan.inherited == Qt::Checked || m_plan.inherited == Qt::Unchecked) {
            const std::uint8_t mark = m_plan.inherited == Qt::Checked ? kMarked : kNotMarked;
            setMarkOf(p.fields, m_plan.markView, mark);
            setMarkOf(p.handle->record, m_plan.markView, mark);
        }
    }
    MyRightTreeWidgetItem* row =
        makeRow(p.fields, p.name, markOf(p.fields, m_plan.markView), m_sourceKind, m_plan.dates,
                m_actions.iconFor(p.name, p.fields.attributes, p.fields.flags));
    if (m_plan.typeFolderRows) {
        row->setText(kParentIdColumn, QString::number(p.fields.typeFolderId));
        row->setText(kRowKindColumn, p.fields.isDeleted() ? QStringLiteral("4") : QStringLiteral("2"));
    }
    m_batch.append(row);
}

void ListFill::flush()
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

void ListFill::finish()
{
    GlobalApp& app = GlobalAppInstance();
    flush();
    MyRightTreeWidget* list = m_list;
    if (!list) {
        cancel();
        return;
    }
    if (m_plan.feedback) {
        list->scrollToTop();
        m_actions.hideFillFeedback(true);
    }
    // An order asked for while the rows came in (the header's indicator
    // moved) is honoured now, with one sort.
    QHeaderView* header = list->header();
    const int askedColumn = header->sortIndicatorSection();
    const Qt::SortOrder askedOrder = header->sortIndicatorOrder();
    enableSortingInPlace(list, m_sortColumn, m_order);
    takeOverHeader(list);
    const bool reorder =
        askedColumn >= 0 && askedColumn < kColumnCount && (askedColumn != m_sortColumn || askedOrder != m_order);
    m_actions.viewWorkEnded();
    app.scan.ListFillInProgress = 0;
    std::function<void()> done = std::move(m_plan.done);
    std::vector<std::function<void()>> waiting = std::move(m_waiting);
    const bool wholeListing = !stopRequested();
    reset();
    m_hasLastPlan = wholeListing;
    m_lastFirstRow = list->topLevelItem(0);
    m_lastRowCount = list->topLevelItemCount();
    if (reorder && wholeListing && m_lastRowCount >= kSortInPlaceRows) {
        // A long listing is listed again in the asked order, and this fill
        // ends with that one: what waits for it runs after it.
        {
            const QSignalBlocker quiet(header);
            header->setSortIndicator(askedColumn, askedOrder);
        }
        FillPlan again = m_lastPlan;
        again.done = done;
        if (start(std::move(again))) {
            m_waiting = std::move(waiting);
            return;
        }
    }
    if (done)
        done();
    for (const auto& f : waiting)
        f();
    Q_EMIT finished();
    if (reorder)
        orderAsked(askedColumn, askedOrder);
}

void ListFill::takeOverHeader(MyRightTreeWidget* list)
{
    QHeaderView* header = list->header();
    QObject::disconnect(header, &QHeaderView::sortIndicatorChanged, list, nullptr);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &ListFill::orderAsked, Qt::UniqueConnection);
}

bool ListFill::showsLastFill(MyRightTreeWidget* list) const
{
    return m_hasLastPlan && list->topLevelItemCount() == m_lastRowCount && list->topLevelItem(0) == m_lastFirstRow;
}

void ListFill::orderAsked(int column, Qt::SortOrder order)
{
    MyRightTreeWidget* list = m_actions.fileList();
    // While a fill runs, its end honours the header; with sorting off the
    // list is being made by someone else.
    if (!list || running() || !list->isSortingEnabled() || column < 0 || column >= kColumnCount)
        return;
    {
        const QSignalBlocker quiet(list->header());
        list->header()->setSortIndicator(column, order);
    }
    // The listing again, in that order (the header shows it), in slices;
    // a short list, or one a fill did not make, sorts itself.
    if (list->topLevelItemCount() >= kSortInPlaceRows && showsLastFill(list)) {
        FillPlan plan = m_lastPlan;
        if (start(std::move(plan)))
            return;
    }
    list->model()->sort(column, order);
}

void ListFill::cancel()
{
    if (!running())
        return;
    GlobalApp& app = GlobalAppInstance();
    qDeleteAll(m_batch);
    m_batch.clear();
    if (m_list) {
        if (m_plan.feedback)
            m_actions.hideFillFeedback(false);
        enableSortingInPlace(m_list, m_sortColumn, m_order);
        takeOverHeader(m_list);
    }
    app.scan.ListFillInProgress = 0;
    reset();
}

void ListFill::reset()
{
    m_timer.stop();
    m_phase = Phase::Idle;
    m_plan = FillPlan{};
    m_store = nullptr;
    m_children.clear();
    m_children.shrink_to_fit();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_idx.clear();
    m_idx.shrink_to_fit();
    m_merged.clear();
    m_merged.shrink_to_fit();
    m_pairOpen = false;
    m_waiting.clear();
    m_next = 0;
}

// ---------------------------------------------------------------------------
// The window's fills

bool ListFill::fillTreeFolder(std::uint32_t folderId)
{
    FillPlan plan;
    plan.folderId = folderId;
    plan.markView = 1;
    plan.accept = [](const EntryFields& e) { return e.parentId != 0; };
    return start(std::move(plan));
}

bool ListFill::fillDeletedFolder(std::uint32_t folderId, bool shown)
{
    FillPlan plan;
    plan.folderId = folderId;
    plan.storesListedId = false;
    plan.feedback = false;
    plan.sliced = false;
    plan.markView = 3;
    plan.dates = DateLayout::DeletedList;
    plan.accept = [folderId, shown](const EntryFields& e) {
        return shown && GlobalAppInstance().ui.ResultViewMode == 3 && e.inDeletedList && e.parentId == folderId;
    };
    if (MyRightTreeWidget* list = m_actions.fileList())
        list->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    return start(std::move(plan));
}

bool ListFill::fillFolderContents(std::uint32_t folderId, int view, Qt::CheckState box, const QString& levelText,
                                  std::function<void()> done)
{
    FillPlan plan;
    plan.folderId = folderId;
    plan.markView = view;
    plan.inherit = true;
    plan.inherited = box;
    plan.inheritDeletedOnly = view == 3;
    bool levelOk = false;
    const int level = levelText.toInt(&levelOk);
    plan.accept = [view, level, levelOk](const EntryFields& e) {
        switch (view) {
        case 1: return e.parentId != 0;
        case 2: return levelOk && level >= 0 && level <= 2 && e.typeFolderId != 0 && e.viewKind == level + 1;
        case 3: return e.inDeletedList != 0 && e.parentId != 0;
        default: return false;
        }
    };
    plan.done = std::move(done);
    return start(std::move(plan));
}

bool ListFill::fillRoot(std::uint32_t rootId, std::uint8_t rootFs, std::function<void()> whenNotEmpty)
{
    GlobalApp& app = GlobalAppInstance();
    FillPlan plan;
    plan.folderId = rootId;
    plan.eagerTicks = 10;
    plan.markView = 1;
    bool everyChild = app.drives.OpticalSource != 0;
    if (!everyChild) {
        everyChild = engines::rootHoldsShownVolume(static_cast<std::uint8_t>(SourceFsKind(app)), rootId);
    }
    plan.accept = [everyChild, rootFs](const EntryFields& e) { return everyChild || e.fsCode == rootFs; };
    if (!m_actions.store().childrenOf(rootId).empty())
        plan.done = std::move(whenNotEmpty);
    return start(std::move(plan));
}

bool ListFill::fillTypeFolder(std::uint32_t typeFolderId)
{
    FillPlan plan;
    plan.folderId = typeFolderId;
    plan.markView = 2;
    plan.typeFolderRows = true;
    // The files filed in the folder; folders are never filed there.
    plan.accept = [typeFolderId](const EntryFields& e) {
        return !e.isFolder() && e.viewKind == 3 && e.typeFolderId == typeFolderId;
    };
    return start(std::move(plan));
}

} // namespace results
