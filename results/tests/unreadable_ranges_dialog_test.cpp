// The results window's line of unreadable areas and the list it opens: the
// texts and rows of a given record, and a quick scan of a real FAT32 image
// (mkfs.fat and mtools) whose folder cluster cannot be read.
#include "results/unreadable_ranges_dialog.h"
#include "results/tests/results_window_fixture.h"
#include "tests/support/failing_source.h"

#include <QGridLayout>
#include <QTreeWidget>

namespace {

using platform::ReadError;

TEST(UnreadableAreasText, TakesTheNumberItsForm)
{
    EXPECT_EQ(results::unreadableAreasText(1), QStringLiteral("1 unreadable area"));
    EXPECT_EQ(results::unreadableAreasText(2), QStringLiteral("2 unreadable areas"));
    EXPECT_EQ(results::unreadableAreasText(70000), QStringLiteral("70000 unreadable areas"));
}

class UnreadableList : public WidgetTest {};

TEST_F(UnreadableList, TheLinkFollowsItsRecordAndOpensOneRowPerRange)
{
    auto record = std::make_shared<UnreadableRanges>();
    QWidget window;
    auto* link = new results::UnreadableAreasLink(&window, record);
    window.show();
    EXPECT_FALSE(link->isVisible()) << "nothing to say while every read succeeded";

    record->add(4096, 8, ReadError::Io);
    record->add(100, 1, ReadError::NotOpen);
    record->add(2000000, 3, ReadError::BeyondEnd);
    ASSERT_TRUE(testutil::spinUntil([&] { return link->isVisible(); }));
    EXPECT_TRUE(link->text().contains(QStringLiteral("3 unreadable areas"))) << link->text().toStdString();

    link->openList();
    results::UnreadableRangesDialog* dialog = link->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const struct {
        const char* start;
        const char* length;
        const char* size;
        const char* reason;
    } rows[] = {
        {"100", "1", "0.5 KB", "The source could not be opened"},
        {"4096", "8", "4 KB", "Read error"},
        {"2000000", "3", "1.5 KB", "Beyond the end of the device"},
    };
    QTreeWidget* list = dialog->list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->text(results::UnreadableRangesDialog::StartColumn), QLatin1String(rows[i].start));
        EXPECT_EQ(item->text(results::UnreadableRangesDialog::LengthColumn), QLatin1String(rows[i].length));
        EXPECT_EQ(item->text(results::UnreadableRangesDialog::SizeColumn), QLatin1String(rows[i].size));
        EXPECT_EQ(item->text(results::UnreadableRangesDialog::ReasonColumn), QLatin1String(rows[i].reason));
    }
    EXPECT_TRUE(dialog->summary()->text().startsWith(QStringLiteral("3 unreadable areas, 12 unreadable sectors.")))
        << dialog->summary()->text().toStdString();

    // A range that joins another changes the open list, not the count.
    record->add(4104, 1, ReadError::Io);
    ASSERT_TRUE(testutil::spinUntil([&] { return list->topLevelItem(1)->text(1) == QLatin1String("9"); }));
    EXPECT_TRUE(link->text().contains(QStringLiteral("3 unreadable areas")));
    // Opening again raises the same list.
    link->openList();
    EXPECT_EQ(link->dialog(), dialog);

    record->clear();
    ASSERT_TRUE(testutil::spinUntil([&] { return !link->isVisible(); }));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    dialog->close();
}

TEST_F(UnreadableList, RangesBeyondTheKeptOnesAreCountedAndSaidToBeLeftOut)
{
    auto record = std::make_shared<UnreadableRanges>();
    record->add(10, 2);
    record->addOmitted(4, 40);
    results::UnreadableRangesDialog dialog(record);
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog.summary()->text().startsWith(
        QStringLiteral("5 unreadable areas, 42 unreadable sectors. The first 1 are listed.")))
        << dialog.summary()->text().toStdString();
}

class UnreadableScanWindow : public ResultsWindowTest {
protected:
    void TearDown() override
    {
        test_support::failingReads() = {};
        ResultsWindowTest::TearDown();
    }

    // The first sector of the cluster of a root folder entry of a FAT32 image.
    static std::uint64_t folderSector(const QString& image, const QByteArray& shortName)
    {
        const QByteArray bytes = testutil::readFile(image);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const std::uint64_t reserved = bytes::le16(p + 14);
        const std::uint64_t spc = p[13];
        const std::uint64_t dataStart = reserved + p[16] * std::uint64_t{bytes::le32(p + 36)};
        const std::uint64_t root = dataStart + (bytes::le32(p + 44) - 2) * spc;
        for (std::uint64_t at = root * 512; at + 32 <= root * 512 + spc * 512; at += 32) {
            if (bytes.mid(static_cast<qsizetype>(at), 11) != shortName)
                continue;
            const std::uint64_t cluster = (std::uint64_t{bytes::le16(p + at + 20)} << 16) | bytes::le16(p + at + 26);
            return dataStart + (cluster - 2) * spc;
        }
        ADD_FAILURE() << "no entry " << shortName.constData();
        return 0;
    }
};

TEST_F(UnreadableScanWindow, AQuickScanShowsItsUnreadableFolderUnderTheSummaryAndInTheList)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("bad.img"), true);
    const std::uint64_t bad = folderSector(image, "DOCS       ");
    ASSERT_NE(chooseImage(image), nullptr);
    test_support::installFailingSource();
    test_support::failingReads().failSectors(bad);

    // The window is not shown here: the line is asked whether it shows in it.
    ScanResults* w = newWindow();
    auto* link = w->findChild<results::UnreadableAreasLink*>(QStringLiteral("unreadableAreasLink"));
    ASSERT_NE(link, nullptr);
    // Under the status summary of the bottom bar.
    QGridLayout* bar = nullptr;
    for (int i = 0; i < w->bottomBar().layout()->count() && !bar; ++i)
        if (auto* grid = qobject_cast<QGridLayout*>(w->bottomBar().layout()->itemAt(i)->layout());
            grid && grid->indexOf(w->panes().statusLabel()) >= 0)
            bar = grid;
    ASSERT_NE(bar, nullptr);
    int row = -1, column = -1, statusRow = -1, statusColumn = -1, span = 0;
    bar->getItemPosition(bar->indexOf(link), &row, &column, &span, &span);
    bar->getItemPosition(bar->indexOf(w->panes().statusLabel()), &statusRow, &statusColumn, &span, &span);
    EXPECT_EQ(row, statusRow + 1);
    EXPECT_EQ(column, statusColumn);

    scanToEnd(w);
    const UnreadableRangesPtr record = GlobalAppInstance().scan.Unreadable;
    ASSERT_FALSE(record->empty());
    ASSERT_TRUE(testutil::spinUntil([&] { return link->isVisibleTo(w); }));
    EXPECT_TRUE(link->text().contains(results::unreadableAreasText(record->rangeCount()).toHtmlEscaped()));
    link->openList();
    ASSERT_NE(link->dialog(), nullptr);
    QTreeWidget* list = link->dialog()->list();
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(record->ranges().size()));
    bool covered = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        const std::uint64_t start = item->text(results::UnreadableRangesDialog::StartColumn).toULongLong();
        const std::uint64_t length = item->text(results::UnreadableRangesDialog::LengthColumn).toULongLong();
        covered = covered || (bad >= start && bad < start + length);
        EXPECT_EQ(item->text(results::UnreadableRangesDialog::ReasonColumn), QStringLiteral("Read error"));
    }
    EXPECT_TRUE(covered) << "sector " << bad;
    link->dialog()->close();

    // The next scan starts a record of its own.
    test_support::failingReads() = {};
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    EXPECT_TRUE(record->empty());
    EXPECT_TRUE(testutil::spinUntil([&] { return !link->isVisibleTo(w); }));
}

} // namespace
