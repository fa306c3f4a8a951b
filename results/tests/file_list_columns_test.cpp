// The file list's column widths: the table widths at the normal size, the
// cut columns opened first as the list grows, then the name column taking
// the rest; a live list follows its own resizes.
#include "results/file_list_columns.h"

#include "widgets/tests/widget_fixture.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <numeric>

namespace {

using W = FileListColumns::Widths;
const W kTable{200, 50, 100, 100, 100};
const W kNeeded{0, 90, 80, 140, 150};

int sum(const W& w)
{
    return std::accumulate(w.begin(), w.end(), 0);
}

} // namespace

TEST(FileListColumnWidths, FollowTheAvailableWidth)
{
    const struct {
        int available;
        W expected;
        const char* why;
    } cases[] = {
        {400, kTable, "narrower than the table: the table widths"},
        {550, kTable, "exactly the table"},
        {585, {200, 50, 100, 100, 135}, "the last date opens first"},
        {640, {200, 50, 100, 140, 150}, "then the first date"},
        {660, {200, 70, 100, 140, 150}, "then the type"},
        {680, {200, 90, 100, 140, 150}, "everything shown: the name keeps its table width"},
        {1000, {520, 90, 100, 140, 150}, "the rest goes to the name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const W w = FileListColumns::widthsFor(c.available, kTable, kNeeded);
        EXPECT_EQ(w, c.expected);
        if (c.available >= sum(kTable)) {
            EXPECT_EQ(sum(w), c.available);
        }
    }
}

TEST(FileListColumnWidths, NeverNarrowerThanTheTable)
{
    const W small{0, 10, 10, 10, 10};
    EXPECT_EQ(FileListColumns::widthsFor(900, kTable, small), (W{550, 50, 100, 100, 100}));
}

class FileListColumnsTest : public WidgetTest {};

TEST_F(FileListColumnsTest, ALiveListGivesItsSpareWidthToTheName)
{
    QTreeWidget list;
    list.setColumnCount(17);
    for (int c = 0; c < 17; ++c)
        list.setColumnHidden(c, true);
    for (int c : FileListColumns::kColumns)
        list.setColumnHidden(c, false);
    list.header()->setStretchLastSection(true);
    auto* columns = new FileListColumns(&list, kTable);
    list.resize(1200, 400);
    list.show();
    QCoreApplication::processEvents();
    const W needed = columns->neededWidths();
    const QFontMetrics rows(QFont(QStringLiteral("Segoe UI"), 10));
    EXPECT_GT(needed[3], rows.horizontalAdvance(QStringLiteral("Dec 14, 2026 10:47 PM")));
    EXPECT_GT(needed[1], rows.horizontalAdvance(QStringLiteral("Deleted Folder")));
    int others = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(list.header()->sectionSize(FileListColumns::kColumns[i]), std::max(kTable[i], needed[i])) << i;
        others += list.header()->sectionSize(FileListColumns::kColumns[i]);
    }
    EXPECT_EQ(list.header()->sectionSize(0), list.viewport()->width() - others);

    // Narrower again: back to the table widths, the last one stretched.
    list.resize(560, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.header()->sectionSize(0), kTable[0]);
    EXPECT_EQ(list.header()->sectionSize(1), kTable[1]);
}
