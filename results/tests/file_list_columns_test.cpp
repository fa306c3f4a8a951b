// The file list's column widths: the type, size and date columns wide
// enough for their longest values, the width taken from the name column
// first (down to its least, a dozen letters), then from the table widths'
// room beyond the values, the name column taking whatever is left beyond
// that; a list too narrow for that scrolls sideways, cutting nothing; a live
// list follows its own resizes.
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
const W kNeeded{120, 90, 80, 140, 150};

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
        {400, {120, 90, 80, 140, 150}, "too narrow for all: nothing cut, the list scrolls sideways"},
        {560, {120, 90, 80, 140, 150}, "still too narrow: the same"},
        {580, {120, 90, 80, 140, 150}, "everything whole: the name at its least, the size at its value's width"},
        {590, {120, 90, 90, 140, 150}, "the size gets back its table width"},
        {600, {120, 90, 100, 140, 150}, "everything at its table width or wider, the name at its least"},
        {640, {160, 90, 100, 140, 150}, "the name gets back what the others leave"},
        {680, {200, 90, 100, 140, 150}, "the name at its table width"},
        {1000, {520, 90, 100, 140, 150}, "the rest goes to the name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const W w = FileListColumns::widthsFor(c.available, kTable, kNeeded);
        EXPECT_EQ(w, c.expected);
        if (c.available >= 580) {
            EXPECT_EQ(sum(w), c.available);
        }
    }
}

TEST(FileListColumnWidths, NeverNarrowerThanTheTable)
{
    const W small{0, 10, 10, 10, 10};
    EXPECT_EQ(FileListColumns::widthsFor(900, kTable, small), (W{550, 50, 100, 100, 100}));
}

TEST(FileListColumnWidths, TheNameGivesUpWidthDownToItsLeast)
{
    // A least above the name's table width: the name never gives up more
    // than down to its table width; a small least leaves the name that.
    const struct {
        int least;
        int available;
        W expected;
    } cases[] = {
        {260, 500, {200, 90, 80, 140, 150}},
        {260, 700, {220, 90, 100, 140, 150}},
        {60, 500, {60, 90, 80, 140, 150}},
        {60, 540, {60, 90, 100, 140, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        W needed = kNeeded;
        needed[0] = c.least;
        EXPECT_EQ(FileListColumns::widthsFor(c.available, kTable, needed), c.expected);
    }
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

    // Narrower again: the name column gives up its width, and the others
    // keep theirs.
    list.setHeaderLabels({QStringLiteral("           File Name"), QStringLiteral(" Type")});
    list.resize(560, 400);
    QCoreApplication::processEvents();
    const W narrow = columns->neededWidths();
    EXPECT_GT(narrow[0], 12 * QFontMetrics(QFont(QStringLiteral("Segoe UI"), 10)).averageCharWidth())
        << "a row's box, icon and a dozen letters";
    const W expected = FileListColumns::widthsFor(list.viewport()->width(), kTable, narrow);
    EXPECT_LT(expected[0], kTable[0]) << "this list is too narrow for the name's table width";
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.header()->sectionSize(FileListColumns::kColumns[i]), expected[i]) << i;
}
