// The file list of the results window: the date columns of its rows, the
// discarding of a list's rows, and the window's side of the fills (the fills
// themselves are results::ListFill, list_fill.h): which folder each of the
// window's fill calls lists, and the feedback and tool bar around a fill.
#include "results/file_list.h"
#include "results/file_icons.h"

#include "core/date_time.h"
#include "core/drive_records.h"
#include "core/global_app.h"
#include "core/startup_language.h"
#include "engines/registry/engine_table.h"
#include "results/list_fill.h"
#include "results/scan_results.h"
#include "found/found_entry_store.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/scaling.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace filelist {

namespace {

// The node kinds whose volume record the lists read (the raw-volume kind is
// a source without a file-system family here).
bool carriesVolume(std::uint8_t kind)
{
    return kindHasVolumeRecord(kind) && kind != kRawVolume;
}

std::uint32_t low(std::uint64_t t) { return static_cast<std::uint32_t>(t); }
std::uint32_t high(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }

// The date record as the lists show it: "MMM dd, yyyy hh:mm AP" (month
// names and AM/PM markers of the program's language, 12-hour clock) and its
// value. This is the record printed as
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
    const ListDateNames& names = listDateNames();
    const int hour = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    c.text = names.months[t.wMonth - 1] +
             QString::asprintf(" %02d, %04d %02d:%02d ", t.wDay, t.wYear, hour, t.wMinute) +
             (t.wHour < 12 ? names.am : names.pm);
    return c;
}

DateColumn fromFileTime(std::uint64_t t)
{
    SystemTime s;
    if (!NtfsTimeToSystemTime(s, low(t), high(t)))
        return {};
    return columnOf(s);
}

// One time of an entry that is not carved, by the rule of the source's row.
DateColumn timeOf(std::uint64_t t, const EntryFields& e, const engines::EngineRow& row)
{
    DateColumn c;
    SystemTime s;
    if (row.listTime && row.listTime(t, e.originRef, static_cast<std::uint8_t>(e.kindBits & 0x0F), s))
        c = columnOf(s);
    if (c.text.isEmpty() && row.listsNoDate)
        c.text = noDateText();
    return c;
}

} // namespace

const ListDateNames& listDateNames()
{
    // Made again when the language changes; a fill asks once per date.
    struct Made {
        std::array<std::uint8_t, 6> language{};
        bool made = false;
        ListDateNames names;
    };
    thread_local Made cache;
    const auto& language = GlobalAppInstance().ui.UiLanguage;
    if (!cache.made || cache.language != language) {
        const QLocale locale = languageLocale();
        for (int m = 0; m < 12; ++m)
            cache.names.months[static_cast<std::size_t>(m)] = locale.monthName(m + 1, QLocale::ShortFormat);
        cache.names.am = locale.amText().toUpper();
        cache.names.pm = locale.pmText().toUpper();
        cache.language = language;
        cache.made = true;
    }
    return cache.names;
}

int SourceFsKind(const GlobalApp& app)
{
    if (app.drives.OpticalSource) {
        const engines::EngineRow* optical = engines::rowForOpticalSource();
        return optical ? int{optical->family} : 0;
    }
    const DriveListNode* node = app.drives.CurrentDrive;
    if (!node || !carriesVolume(node->kind) || !node->volume)
        return 0;
    if (!engines::unrecognisedFs(node->volume->fsCode))
        return node->volume->fsFamily;
    // A volume without a recognised file system is the family's that scans
    // those.
    const engines::EngineRow* row = engines::rowForUnrecognised();
    return row ? int{row->family} : 0;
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
    const engines::EngineRow* row = engines::rowForFamily(static_cast<std::uint8_t>(kind));
    if (!row)
        return d;
    if (row->listsModifyTimeOnly) {
        if (layout == DateLayout::Standard) {
            d.created = timeOf(e.modifyTime, e, *row);
            d.modified = d.created;
        } else if (high(e.modifyTime) != 0) {
            d.created = timeOf(e.modifyTime, e, *row);
        } else if (low(e.modifyTime) != 0) {
            d.modified = timeOf(e.modifyTime, e, *row);
        }
        return d;
    }
    d.created = timeOf(e.createTime, e, *row);
    d.modified = timeOf(e.modifyTime, e, *row);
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

void SetRowKind(QTreeWidgetItem* row, RowKind kind)
{
    if (row)
        row->setData(kKindColumn, Qt::UserRole, static_cast<int>(kind));
}

RowKind RowKindOf(const QTreeWidgetItem* row)
{
    if (!row)
        return RowKind::Other;
    switch (row->data(kKindColumn, Qt::UserRole).toInt()) {
    case static_cast<int>(RowKind::File): return RowKind::File;
    case static_cast<int>(RowKind::Folder): return RowKind::Folder;
    default: return RowKind::Other;
    }
}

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

// ---------------------------------------------------------------------------
// The window's side of the fills (list_fill.h)

namespace {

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

// What the fills ask of this window: its list and store, the icons, the
// item-stop button, progress bar and busy animation of a fill, and the tool
// bar.
class ScanResults::ListFillWindow final : public results::ListFill::Actions {
public:
    explicit ListFillWindow(ScanResults& window) : w(window) {}

    MyRightTreeWidget* fileList() override { return w.panes().fileList(); }
    FoundEntryStore& store() override { return *w.m_store; }
    QIcon iconFor(const QString& name, std::uint8_t attributes, std::uint8_t flags) override
    {
        return results::fileIcon(name, attributes, flags);
    }
    void showFillFeedback(std::size_t entries) override
    {
        if (w.windowFrame().stopListingButton())
            w.windowFrame().stopListingButton()->show();
        if (w.windowFrame().listFillProgress()) {
            w.windowFrame().listFillProgress()->reset();
            w.windowFrame().listFillProgress()->setMaximum(static_cast<int>(std::min<std::size_t>(entries, INT32_MAX)));
            w.windowFrame().listFillProgress()->show();
        }
        w.previewPane().showBusy(w.windowFrame().busyMovie());
    }
    void setFillProgress(std::size_t rows) override
    {
        if (w.windowFrame().listFillProgress())
            w.windowFrame().listFillProgress()->setValue(static_cast<int>(std::min<std::size_t>(rows, INT32_MAX)));
    }
    void hideFillFeedback(bool completed) override
    {
        if (w.windowFrame().stopListingButton())
            w.windowFrame().stopListingButton()->hide();
        if (w.windowFrame().listFillProgress())
            w.windowFrame().listFillProgress()->hide();
        if (w.windowFrame().busyMovie())
            w.windowFrame().busyMovie()->stop();
        if (QLabel* preview = w.previewPane().label(); completed && preview) {
            preview->clear();
            preview->setAlignment(Qt::AlignCenter);
            const QString set = ui::imageSetFolder();
            if (!set.isEmpty()) {
                static const char* const kLanguages[6] = {"DE", "FR", "IT", "ES", "JA", "CH"};
                QString language = QStringLiteral("EN");
                for (int l = 0; l < 6; ++l)
                    if (GlobalAppInstance().ui.UiLanguage[static_cast<std::size_t>(l)])
                        language = QString::fromLatin1(kLanguages[l]);
                preview->setPixmap(QPixmap(QStringLiteral(":/images/WithText/") + set + u'/' + language +
                                           QStringLiteral("/img_ClickToPreview.png")));
            }
        }
    }
    void viewWorkStarted() override { w.DisableToolBarForViewWork(); }
    void viewWorkEnded() override
    {
        w.EnableToolBarAfterViewWork();
        if (w.RecoverButton())
            w.RecoverButton()->setEnabled(true);
    }

private:
    ScanResults& w;
};

void ScanResults::ListFillWindowDeleter::operator()(ListFillWindow* link) const
{
    delete link;
}

results::ListFill& ScanResults::listFill()
{
    if (!m_listFill) {
        m_listFillWindow.reset(new ListFillWindow(*this));
        m_listFill = std::make_unique<results::ListFill>(*m_listFillWindow);
        connect(m_listFill.get(), &results::ListFill::finished, this, &ScanResults::ListFillFinished);
    }
    return *m_listFill;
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

void ScanResults::FillTreeFileList(QTreeWidgetItem* folderItem)
{
    if (folderItem)
        listFill().fillTreeFolder(folderItem->text(1).toUInt());
}

void ScanResults::FillDeletedFileList(std::uint32_t folderId)
{
    // Only a folder that the deleted list shows has a listing there.
    listFill().fillDeletedFolder(folderId, leftItemById(m_panes.leftTree(), folderId) != nullptr);
}

void ScanResults::FillFolderContentsList(QTreeWidgetItem* folderItem)
{
    if (!folderItem)
        return;
    // The header's box follows the listed rows once they are all in.
    const bool started = listFill().fillFolderContents(
        folderItem->text(1).toUInt(), GlobalAppInstance().ui.ResultViewMode, folderItem->checkState(0),
        folderItem->text(7), [this] {
            if (m_viewBuilders.UpdateHeaderCheckBox)
                m_viewBuilders.UpdateHeaderCheckBox();
        });
    if (!started && m_viewBuilders.UpdateHeaderCheckBox)
        m_viewBuilders.UpdateHeaderCheckBox();
}

void ScanResults::FillRootFileList()
{
    QTreeWidgetItem* root = nullptr;
    if (m_panes.leftTree()) {
        for (QTreeWidgetItemIterator it(m_panes.leftTree()); *it; ++it) {
            if ((*it)->text(2) == QLatin1String("0")) {
                root = *it;
                break;
            }
        }
    }
    if (!root)
        return;   // nothing to list: the tree holds no result
    listFill().fillRoot(root->text(1).toUInt(), static_cast<std::uint8_t>(root->text(8).toUInt()), [this] {
        if (m_viewBuilders.SetHeaderCheckBox)
            m_viewBuilders.SetHeaderCheckBox(Qt::Checked);
    });
}
