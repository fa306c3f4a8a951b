/*
 * Sends real Qt events to the two result trees and reads back the row order, the calls that reach
 * the window behind them and the menu that opens. That window is a fake which counts calls and
 * hands out a fixed list of actions, so a test connects it to a tree before pressing keys or
 * clicking. The sort tests need no window; they fill rows, sort and read the order. Busy flags
 * live in the application-wide GlobalApp, which outlives a single test, so a guard object lowers
 * them again.
 */
#include "widgets/result_tree_widgets.h"

#include "core/global_app.h"
#include "tests/support/test_util.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// Stands in for the results window: Space presses end up as counts, and a menu is built from
// whatever `actions` holds.
class FakeResults : public ResultViewActions {
public:
    void ShowSelectedFolderContents() override { ++shown; }
    void ToggleSelectedFileMark() override { ++toggled; }
    QList<QAction*> fileActions() const override { return actions; }
    QTreeWidget* fileList() const override { return list; }

    int shown = 0;
    int toggled = 0;
    QList<QAction*> actions;
    // Stays null in the key test, which opens no menu; serveActions points it at the list under
    // test.
    QTreeWidget* list = nullptr;
};

// Replaces the step that opens the menu, so a right click can be counted without a popup window
// appearing.
class RecordingList : public MyRightTreeWidget {
public:
    int menusShown = 0;
    int actionsInMenu = 0;

protected:
    void popupMenu(QMenu& menu, const QPoint&) override
    {
        ++menusShown;
        // The number is taken during the call, so the test does not depend on the menu outliving
        // it.
        actionsInMenu = static_cast<int>(menu.actions().size());
    }
};

void press(QWidget* w, int key)
{
    // Space carries its text as a real key press does, because Qt's item views also look at the
    // text of a key.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    // sendEvent delivers at once, so the effect can be checked as soon as press returns.
    QApplication::sendEvent(w, &event);
}

// `files` as the file list of `results`, whose menu offers `actions`, with
// `rows` empty rows.
void serveActions(MyRightTreeWidget& files, FakeResults& results, const QList<QAction*>& actions, int rows)
{
    results.list = &files;
    results.actions = actions;
    files.setResultActions(&results);
    // The height of 300 leaves free space under a few rows, which the click at (200, 280) relies
    // on.
    files.resize(400, 300);
    // Building a row with the list as parent appends it and makes the list its owner.
    for (int i = 0; i < rows; ++i)
        new MyRightTreeWidgetItem(&files);
}

// Lowers the four flags on leaving the scope, however the test ends, so later tests in the process
// do not start out busy.
struct BusyFlags {
    ~BusyFlags()
    {
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanInProgress = 0;
        app.scan.ListFillInProgress = 0;
        app.scan.PreviewInProgress = 0;
        app.scan.ListLoadInProgress = 0;
    }
};

} // namespace

TEST(MyRightTreeWidgetItem, SortOrder)
{
    MyRightTreeWidget list;
    list.setColumnCount(17);
    struct Row {
        const char* name;
        const char* size;
        QDateTime modified;
    };
    const QDate day(2020, 1, 1);
    // The sizes rule out simpler comparisons. As text, 18446744073709551615 would come before
    // 3221225472, and cut to 32 bits 5368709120 would shrink to 1073741824. The largest one also
    // needs the full unsigned 64-bit range.
    const Row rows[] = {
        {"Banana", "5368709120", QDateTime(day.addDays(3), QTime(1, 0))},
        {"apple", "100", QDateTime(day.addDays(-400), QTime(23, 59))},
        {"cherry", "", QDateTime(day, QTime(0, 0))},
        {"Date", "abc", QDateTime(day.addDays(1), QTime(12, 0))},
        {"elder", "3221225472", QDateTime(day.addYears(5), QTime(0, 0))},
        {"fig", "18446744073709551615", QDateTime(day.addDays(2), QTime(0, 0))},
    };
    for (const Row& r : rows) {
        auto* item = new MyRightTreeWidgetItem(&list);
        item->setText(0, QString::fromLatin1(r.name));
        item->setText(14, QString::fromLatin1(r.size));
        item->setData(13, Qt::DisplayRole, r.modified);
    }
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            names << list.topLevelItem(i)->text(0);
        return names.join(u' ');
    };
    // The column asked for is not the one that holds the value: sorting by 4 goes by the sizes in
    // column 14, and sorting by 8 by the times in column 13.
    list.sortItems(4, Qt::AscendingOrder);
    // An empty size and one that is no number both rank lowest and tie, so cherry and Date may
    // come in either order.
    const QString bySize = order();
    EXPECT_TRUE(bySize == u"cherry Date apple elder Banana fig" || bySize == u"Date cherry apple elder Banana fig")
        << bySize.toStdString();
    list.sortItems(8, Qt::AscendingOrder);
    EXPECT_EQ(order(), QStringLiteral("apple cherry Date fig Banana elder"));
    // A case-sensitive sort would put Banana and Date ahead of apple.
    list.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(order(), QStringLiteral("apple Banana cherry Date elder fig"));

    // Names that differ only in case are equal: neither is less.
    list.sortItems(0, Qt::AscendingOrder);
    MyRightTreeWidgetItem* a = static_cast<MyRightTreeWidgetItem*>(list.topLevelItem(0));
    auto* upper = new MyRightTreeWidgetItem(&list);
    upper->setText(0, QStringLiteral("APPLE"));
    EXPECT_FALSE(*a < *upper);
    EXPECT_FALSE(*upper < *a);
}

// A row whose name or size changes after a sort sorts by the new text.
TEST(MyRightTreeWidgetItem, ChangedTextsSortAnew)
{
    MyRightTreeWidget list;
    list.setColumnCount(17);
    const char* const names[] = {"b", "c", "d"};
    const char* const sizes[] = {"20", "30", "40"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new MyRightTreeWidgetItem(&list);
        item->setText(0, QString::fromLatin1(names[i]));
        item->setText(14, QString::fromLatin1(sizes[i]));
    }
    auto first = [&] { return list.topLevelItem(0)->text(0); };
    // Sorting by name and by size first means that any sort key kept from the old texts would
    // exist by now and spoil the checks below.
    list.sortItems(0, Qt::AscendingOrder);
    list.sortItems(4, Qt::AscendingOrder);
    EXPECT_EQ(first(), QStringLiteral("b"));

    // The last row, d with size 40, becomes A with size 1. Both lines reach the same row only
    // because changing a text does not move it.
    list.topLevelItem(2)->setText(0, QStringLiteral("A"));
    list.topLevelItem(2)->setText(14, QStringLiteral("1"));
    list.sortItems(4, Qt::AscendingOrder);
    EXPECT_EQ(first(), QStringLiteral("A"));
    // Descending, the names are now c, b, A. A leftover key for d would keep A in front.
    list.sortItems(0, Qt::DescendingOrder);
    EXPECT_EQ(first(), QStringLiteral("c"));
    list.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(first(), QStringLiteral("A"));
}

TEST(ResultTrees, KeysRestWhileBusyAndSpaceActsOnTheSelection)
{
    // Declared first, so it is destroyed last, after both trees are gone.
    BusyFlags restore;
    GlobalApp& app = GlobalAppInstance();
    FakeResults results;
    MyLeftTreeWidget folders;
    MyRightTreeWidget files;
    folders.setResultActions(&results);
    files.setResultActions(&results);
    for (QTreeWidget* tree : {static_cast<QTreeWidget*>(&folders), static_cast<QTreeWidget*>(&files)}) {
        for (int i = 0; i < 3; ++i)
            new QTreeWidgetItem(tree, QStringList{QString::number(i)});
        // Starting on row 0 leaves room for Down to move, so a key that slips through shows up as
        // a changed current row.
        tree->setCurrentItem(tree->topLevelItem(0));
    }

    // The flags are raised one at a time, since each has to stop the keys by itself; raising them
    // together would hide one that is ignored.
    U8Flag* flags[] = {&app.scan.ScanInProgress, &app.scan.ListFillInProgress, &app.scan.PreviewInProgress,
                       &app.scan.ListLoadInProgress};
    for (U8Flag* flag : flags) {
        *flag = 1;
        for (QTreeWidget* tree : {static_cast<QTreeWidget*>(&folders), static_cast<QTreeWidget*>(&files)}) {
            press(tree, Qt::Key_Down);
            press(tree, Qt::Key_Space);
            EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        }
        EXPECT_EQ(results.shown, 0);
        EXPECT_EQ(results.toggled, 0);
        *flag = 0;
    }

    press(&folders, Qt::Key_Down);
    EXPECT_EQ(folders.currentItem(), folders.topLevelItem(1));
    // Space means something different in each tree: the folder tree shows the folder's contents,
    // the file list toggles the mark. The other counter must stay put.
    press(&folders, Qt::Key_Space);
    EXPECT_EQ(results.shown, 1);
    EXPECT_EQ(results.toggled, 0);
    press(&files, Qt::Key_Space);
    EXPECT_EQ(results.toggled, 1);
    EXPECT_EQ(results.shown, 1);
}

TEST(ResultTrees, ContextMenuOnlyOnASelectedRow)
{
    RecordingList files;
    FakeResults results;
    QAction save(QStringLiteral("Recover"));
    QAction preview(QStringLiteral("Preview"));
    serveActions(files, results, {&save, &preview}, 2);
    files.topLevelItem(0)->setText(0, QStringLiteral("selected"));
    files.topLevelItem(1)->setText(0, QStringLiteral("other"));
    files.show();
    // The rows need a finished layout before visualItemRect gives usable positions.
    QApplication::processEvents();
    files.topLevelItem(0)->setSelected(true);

    // visualItemRect answers in viewport coordinates, so the event goes to the viewport and not to
    // the list itself.
    auto rightClick = [&](const QPoint& pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, files.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(files.viewport(), &event);
    };
    rightClick(files.visualItemRect(files.topLevelItem(1)).center());
    EXPECT_EQ(files.menusShown, 0) << "unselected row";
    rightClick(QPoint(200, 280));
    EXPECT_EQ(files.menusShown, 0) << "empty space";
    rightClick(files.visualItemRect(files.topLevelItem(0)).center());
    EXPECT_EQ(files.menusShown, 1);
    EXPECT_EQ(files.actionsInMenu, 2);
}

// The real menu pops up without waiting: the right click returns with the
// menu open while the GUI thread's timers run, a choice in it reaches the
// results window's action, and the closed menu goes.
TEST(ResultTrees, ContextMenuPopsUpWithoutWaiting)
{
    MyRightTreeWidget files;
    FakeResults results;
    QAction save(QStringLiteral("Recover"));
    QAction preview(QStringLiteral("Preview"));
    int saves = 0;
    QObject::connect(&save, &QAction::triggered, [&saves] { ++saves; });
    serveActions(files, results, {&save, &preview}, 1);
    files.show();
    QApplication::processEvents();
    files.topLevelItem(0)->setSelected(true);

    const QPoint pos = files.visualItemRect(files.topLevelItem(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, files.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(files.viewport(), &event);
    // The menu is found as a child of the list. The QPointer turns null once it is deleted, which
    // the last check reads.
    QPointer<QMenu> menu = files.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions().size(), 2);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    EXPECT_TRUE(testutil::spinUntil([&] { return ticks >= 2; }));
    EXPECT_TRUE(menu->isVisible());

    // Return triggers the active entry, so the choice needs no mouse position inside the menu.
    menu->setActiveAction(&save);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
    EXPECT_EQ(saves, 1);
    // A deleteLater does not take effect until its event is delivered, so the deferred deletes are
    // flushed here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu);
}
