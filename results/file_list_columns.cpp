#include "results/file_list_columns.h"

#include "results/file_icons.h"
#include "results/file_list.h"
#include "results/scan_results.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The font every row of the list carries (the rows set it per column).
QFont rowFont()
{
    return QFont(QStringLiteral("Segoe UI"), 10);
}

QString widest(const QFontMetrics& fm, const QStringList& texts)
{
    QString best;
    int bestWidth = -1;
    for (const QString& t : texts) {
        const int w = fm.horizontalAdvance(t);
        if (w > bestWidth) {
            bestWidth = w;
            best = t;
        }
    }
    return best;
}

} // namespace

FileListColumns::FileListColumns(QTreeView* list, const Widths& tableWidths)
    : QObject(list), m_list(list), m_viewport(list->viewport()), m_table(tableWidths)
{
    m_viewport->installEventFilter(this);
    list->installEventFilter(this);
}

FileListColumns::Widths FileListColumns::widthsFor(int available, const Widths& table, const Widths& needed)
{
    // The others at their table widths or wider ("wide"), or exactly as
    // wide as their values and headings need ("tight").
    Widths wide = table;
    Widths tight = table;
    for (std::size_t i = 1; i < wide.size(); ++i) {
        wide[i] = std::max(table[i], needed[i]);
        tight[i] = needed[i];
    }
    const auto others = [](const Widths& w) { return std::accumulate(w.begin() + 1, w.end(), 0); };
    // The name column gives its width up first, down to its least: a name
    // or heading it cuts shows whole in its hover text.
    const int leastName = std::min(table[0], needed[0]);
    if (available >= leastName + others(wide)) {
        wide[0] = available - others(wide);
        return wide;
    }
    // Then the others give up what their table widths hold beyond their
    // values: the name at its least, what there is for the dates first, then
    // the type and the size. A list too narrow for even that cuts nothing:
    // it scrolls sideways.
    Widths w = tight;
    w[0] = leastName;
    int extra = available - leastName - others(tight);
    for (std::size_t i : {std::size_t{4}, std::size_t{3}, std::size_t{1}, std::size_t{2}}) {
        if (extra <= 0)
            break;
        const int add = std::min(extra, wide[i] - w[i]);
        w[i] += add;
        extra -= add;
    }
    return w;
}

QString FileListColumns::longestDateText(const QFontMetrics& fm)
{
    // "MMM dd, yyyy hh:mm AP" with the month names and markers of the
    // program's language: every digit place takes the widest digit.
    QChar digit = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(digit))
            digit = QChar(d);
    const QString dd(2, digit);
    const filelist::ListDateNames& names = filelist::listDateNames();
    QStringList texts;
    for (const QString& m : names.months)
        for (const QString& ap : {names.am, names.pm})
            texts << QStringLiteral("%1 %2, %3 %2:%2 %4").arg(m, dd, dd + dd, ap);
    return widest(fm, texts);
}

QString FileListColumns::longestTypeText(const QFontMetrics& fm)
{
    return widest(fm, {ScanResults::tr("Folder"), ScanResults::tr("Deleted Folder"), ScanResults::tr("File"),
                       ScanResults::tr("Deleted File")});
}

QString FileListColumns::longestSizeText(const QFontMetrics& fm)
{
    // Just under each unit's next step, and a large disk's size in GB.
    QStringList texts{QStringLiteral("--")};
    qint64 unit = 1;
    for (int k = 0; k < 3; ++k, unit *= 1024)
        texts << results::listSizeText(1023 * unit * 1024 + 1023 * unit);
    texts << results::listSizeText(99999LL * 1024 * 1024 * 1024 + 1023LL * 1024 * 1024 * 1023 / 1024);
    return widest(fm, texts);
}

FileListColumns::Widths FileListColumns::neededWidths() const
{
    const QFontMetrics rows(rowFont());
    // The item text rectangle is the cell less the focus-frame margin and one
    // pixel at each side.
    const int cellMargin = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);
    const QHeaderView* header = m_list->header();
    const QFontMetrics heads(header->font());
    // Any column may carry the sort arrow.
    const int headMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                           header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    const QString values[5] = {QString(), longestTypeText(rows), longestSizeText(rows), longestDateText(rows),
                               longestDateText(rows)};
    Widths needed{};
    const QAbstractItemModel* model = m_list->model();
    for (std::size_t i = 1; i < kColumns.size(); ++i) {
        const QString head = model ? model->headerData(kColumns[i], Qt::Horizontal).toString() : QString();
        // The list lays a value out at its exact width: a fraction of a
        // pixel over its cell is drawn cut.
        const int value = static_cast<int>(std::ceil(QFontMetricsF(rowFont()).horizontalAdvance(values[i])));
        needed[i] = std::max(value + cellMargin, heads.horizontalAdvance(head) + headMargin);
    }
    // The name's least: a row's box and icon and about a dozen letters of
    // the name; the rest of a longer name, and of the heading, is in their
    // hover texts.
    const QStyle* style = m_list->style();
    const int icon = m_list->iconSize().isValid() ? m_list->iconSize().width()
                                                  : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
    const int branch = m_list->rootIsDecorated() ? m_list->indentation() : 0;
    needed[0] = branch + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list) + icon + 3 * cellMargin +
                12 * rows.averageCharWidth();
    return needed;
}

void FileListColumns::apply()
{
    if (m_applying)
        return;
    m_applying = true;
    const Widths w = widthsFor(m_list->viewport()->width(), m_table, neededWidths());
    QHeaderView* header = m_list->header();
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        header->resizeSection(kColumns[i], w[i]);
    m_applying = false;
}

bool FileListColumns::eventFilter(QObject* watched, QEvent* event)
{
    // Compares addresses only: the filter also sees the list's last events
    // while it is destroyed.
    if ((watched == m_viewport && event->type() == QEvent::Resize) ||
        (watched == m_list && (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange)))
        apply();
    return QObject::eventFilter(watched, event);
}
