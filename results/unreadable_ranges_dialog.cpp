#include "results/unreadable_ranges_dialog.h"

#include "core/size_text.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace results {

namespace {

// The English text of a numerus source: without a catalogue of the language
// the translation is the source with %n filled in, whose "(s)" takes the
// English ending here.
QString withEnding(QString translated, const char* source, std::uint64_t n)
{
    QString english = QString::fromLatin1(source);
    english.replace(QStringLiteral("%n"), QString::number(n));
    if (translated != english)
        return translated;
    return english.replace(QStringLiteral("(s)"), n == 1 ? QString() : QStringLiteral("s"));
}

// Counts beyond int show as the largest int would; no record holds that many.
int numerus(std::uint64_t n)
{
    return n > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

QString sectorsText(std::uint64_t sectors)
{
    constexpr const char* source = "%n unreadable sector(s)";
    return withEnding(UnreadableRangesDialog::tr(source, nullptr, numerus(sectors)), source, sectors);
}

} // namespace

QString unreadableAreasText(std::uint64_t areas)
{
    constexpr const char* source = "%n unreadable area(s)";
    return withEnding(UnreadableAreasLink::tr(source, nullptr, numerus(areas)), source, areas);
}

UnreadableRangesDialog::UnreadableRangesDialog(UnreadableRangesPtr record, QWidget* parent)
    : QDialog(parent), m_record(std::move(record))
{
    setObjectName(QStringLiteral("unreadableRangesDialog"));
    setWindowTitle(tr("Unreadable Areas"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("unreadableRangesList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({tr("First Sector"), tr("Sectors"), tr("Size"), tr("Reason")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 360);
    reload();
}

void UnreadableRangesDialog::reload()
{
    m_list->clear();
    if (!m_record) {
        m_summary->clear();
        return;
    }
    const std::vector<UnreadableRange> ranges = m_record->ranges();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(ranges.size()));
    for (const UnreadableRange& r : ranges) {
        auto* item = new QTreeWidgetItem;
        item->setText(StartColumn, QString::number(r.start));
        item->setText(LengthColumn, QString::number(r.length));
        item->setText(SizeColumn, FormatByteSize(r.length > UINT64_MAX / 512 ? UINT64_MAX : r.length * 512));
        item->setText(ReasonColumn, unreadableReasonText(r.reason));
        for (const Column c : {StartColumn, LengthColumn, SizeColumn})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    QString text = unreadableAreasText(m_record->rangeCount()) + QStringLiteral(", ") +
                   sectorsText(m_record->sectorCount()) + QStringLiteral(".");
    if (const std::uint64_t omitted = m_record->omittedRanges(); omitted != 0)
        text += QLatin1Char(' ') + tr("The first %1 are listed.").arg(ranges.size());
    text += QLatin1Char('\n') + tr("Files and folders stored there are marked as partly unreadable.");
    m_summary->setText(text);
}

UnreadableAreasLink::UnreadableAreasLink(QWidget* parent, UnreadableRangesPtr record)
    : QLabel(parent), m_record(std::move(record))
{
    setObjectName(QStringLiteral("unreadableAreasLink"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setToolTip(tr("Show the areas of the source that could not be read"));
    connect(this, &QLabel::linkActivated, this, [this] { openList(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &UnreadableAreasLink::refresh);
    m_timer->start();
    hide();
    refresh();
}

void UnreadableAreasLink::refresh()
{
    const std::uint64_t areas = m_record ? m_record->rangeCount() : 0;
    const std::uint64_t sectors = m_record ? m_record->sectorCount() : 0;
    if (areas == m_shownAreas && sectors == m_shownSectors)
        return;
    m_shownAreas = areas;
    m_shownSectors = sectors;
    if (areas == 0) {
        clear();
        hide();
    } else {
        setText(QStringLiteral("<a href=\"#unreadable\">%1</a>").arg(unreadableAreasText(areas).toHtmlEscaped()));
        show();
    }
    if (m_dialog)
        m_dialog->reload();
}

void UnreadableAreasLink::openList()
{
    if (!m_dialog) {
        m_dialog = new UnreadableRangesDialog(m_record, window());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_dialog->reload();
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

} // namespace results
