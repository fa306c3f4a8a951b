// Marking, the marked counters and the status line, the deleted list, and
// finding by name, on the results of real scans of FAT and NTFS images.
#include "scan_window_fixture.h"

#include "results/file_list.h"
#include "results/find_engine.h"
#include "results/search_box.h"
#include "results/window_styles.h"
#include "tests/support/failing_source.h"
#include "widgets/scaling.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

using namespace filelist;

namespace {

struct Counts {
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    bool operator==(const Counts&) const = default;
};

void pressReturn(QWidget* edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
}

// Runs the event loop one round at a time until `done`: a build of slices
// is seen while it runs.
bool stepUntil(const std::function<bool()>& done)
{
    for (int round = 0; round < 100000 && !done(); ++round)
        QCoreApplication::processEvents();
    return done();
}

std::ostream& operator<<(std::ostream& os, const Counts& c)
{
    return os << c.files << " files, " << c.bytes << " bytes";
}

} // namespace

class MarkingTest : public ScanWindowTest {
protected:
    void TearDown() override
    {
        GlobalAppInstance().ui.ResultViewMode = 1;
        ScanWindowTest::TearDown();
    }

    ScanResults* scan(const QString& image)
    {
        EXPECT_NE(chooseImage(image), nullptr);
        ScanResults* w = newWindow();
        w->StartSourceScan();
        finish(w);
        closeCompletionDialog(w);
        return w;
    }
    QTreeWidgetItem* item(ScanResults* w, const QString& name)
    {
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            if ((*it)->text(0) == name)
                return *it;
        return nullptr;
    }
    QTreeWidgetItem* row(ScanResults* w, const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    // The user sets a folder's box in the left tree and clicks it.
    void clickFolder(ScanResults* w, QTreeWidgetItem* folder, Qt::CheckState state)
    {
        ASSERT_NE(folder, nullptr);
        folder->setCheckState(0, state);
        Q_EMIT w->panes().leftTree()->itemClicked(folder, 0);
    }
    void clickRow(ScanResults* w, QTreeWidgetItem* r, Qt::CheckState state)
    {
        ASSERT_NE(r, nullptr);
        r->setCheckState(0, state);
        Q_EMIT w->panes().fileList()->itemClicked(r, 0);
    }
    // What the window publishes, after checking it against a recount of the
    // store.
    Counts published(ScanResults* w)
    {
        const ScanState& s = GlobalAppInstance().scan;
        w->CountMarkedEntries();
        EXPECT_EQ(s.MarkedFileCount.load(), w->session().countedMarkedFiles);
        EXPECT_EQ(s.MarkedBytes.load(), w->session().countedMarkedBytes);
        return {s.MarkedFileCount.load(), s.MarkedBytes.load()};
    }
    int treeItems(ScanResults* w)
    {
        int n = 0;
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            ++n;
        return n;
    }
    QTreeWidgetItem* topItem(ScanResults* w) { return w->panes().leftTree()->topLevelItem(0); }
};

TEST_F(MarkingTest, FolderAndFileMarksOnAFatScanKeepExactCounts)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("mark.img"), {QStringLiteral("A"), QStringLiteral("A/B")},
                                  {{QStringLiteral("A/a1.txt"), QByteArray(100, '1')},
                                   {QStringLiteral("A/a2.txt"), QByteArray(2000, '2')},
                                   {QStringLiteral("A/B/b1.txt"), QByteArray(3000, '3')},
                                   {QStringLiteral("r.txt"), QByteArray(50, 'r')}});
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    ASSERT_EQ(app.ui.ResultViewMode, 1);
    QTreeWidgetItem* a = item(w, QStringLiteral("A"));
    QTreeWidgetItem* b = item(w, QStringLiteral("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // The volume's item unmarks everything at once.
    clickFolder(w, topItem(w), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
    EXPECT_EQ(app.scan.MarkedFolderCount.load(), 0u);
    EXPECT_EQ(w->panes().statusLabel()->text(), results::ResultViews::foundSummaryText(4, treeItems(w), 5150));
    EXPECT_EQ(w->panes().statusLabel()->text(),
              QStringLiteral("4 files found in %1 folders. \n5.02 KB of Data Recoverable.").arg(treeItems(w)));

    // Mark A: its files and B's, A and B checked, the volume partly.
    clickFolder(w, a, Qt::Checked);
    EXPECT_EQ(published(w), (Counts{3, 5100}));
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(topItem(w)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(app.scan.MarkedFolderCount.load(), 3u);
    EXPECT_EQ(w->panes().statusLabel()->text(), QStringLiteral("Marked 4.98 KB in 3 files in 3 folders"));
    EXPECT_EQ(app.ui.ViewTexts[UiState::TreeStatusText], w->panes().statusLabel()->text());
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::Checked);

    // Unmark a1 in the listed A: A turns partial.
    ASSERT_NE(row(w, QStringLiteral("a1.txt")), nullptr);
    clickRow(w, row(w, QStringLiteral("a1.txt")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{2, 5000}));
    EXPECT_EQ(a->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(a->text(5), QStringLiteral("2"));
    EXPECT_EQ(row(w, QStringLiteral("a1.txt"))->text(kMarkColumn), QStringLiteral("0"));
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w->panes().statusLabel()->text(), QStringLiteral("Marked 4.88 KB in 2 files in 3 folders"));

    // Unmark A: a1 is not taken off twice.
    clickFolder(w, a, Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
    EXPECT_EQ(b->checkState(0), Qt::Unchecked);
    EXPECT_EQ(topItem(w)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(app.ui.ViewTexts[UiState::TreeStatusText], QString());
    EXPECT_TRUE(w->panes().statusLabel()->text().startsWith(QStringLiteral("4 files found in ")));

    // Checking every file of B by hand checks B and makes A partial.
    clickFolder(w, b, Qt::Unchecked);
    ASSERT_NE(row(w, QStringLiteral("b1.txt")), nullptr);
    clickRow(w, row(w, QStringLiteral("b1.txt")), Qt::Checked);
    EXPECT_EQ(published(w), (Counts{1, 3000}));
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(a->checkState(0), Qt::PartiallyChecked);

    // The header box marks the listed folder; the volume marks everything.
    w->panes().headerCheckBox()->click();
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
    clickFolder(w, topItem(w), Qt::Checked);
    EXPECT_EQ(published(w), (Counts{4, 5150}));

    // Saving ends: every box of every view is cleared, the found summary shows.
    w->ClearAllMarks();
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    EXPECT_EQ(a->text(5), QStringLiteral("0"));
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(app.scan.MarkedFileCount.load(), 0u);
    EXPECT_TRUE(w->panes().statusLabel()->text().startsWith(QStringLiteral("4 files found in ")));
}

TEST_F(MarkingTest, MarksOnAnNtfsScanReturnToTheirCountsInAnyOrder)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    const QString image = makeNtfs(QStringLiteral("mark.ntfs"), {{QStringLiteral("/one.txt"), QByteArray(1000, '1')},
                                                                 {QStringLiteral("/two.jpg"), QByteArray(20000, '2')},
                                                                 {QStringLiteral("/three.doc"), QByteArray(300, '3')}});
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    clickFolder(w, topItem(w), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
    clickFolder(w, topItem(w), Qt::Checked);
    const Counts all = published(w);
    ASSERT_GE(all.files, 3u);
    EXPECT_GE(all.bytes, 21300u);
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));

    // Unmarking files one by one, then the whole volume, then marking a
    // file again: every step changes the counters by exactly that file.
    clickRow(w, row(w, QStringLiteral("two.jpg")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{all.files - 1, all.bytes - 20000}));
    EXPECT_EQ(topItem(w)->checkState(0), Qt::PartiallyChecked);
    clickRow(w, row(w, QStringLiteral("one.txt")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{all.files - 2, all.bytes - 21000}));
    // A click that changes nothing republishes the same counters.
    Q_EMIT w->panes().fileList()->itemClicked(row(w, QStringLiteral("one.txt")), 3);
    EXPECT_EQ(published(w), (Counts{all.files - 2, all.bytes - 21000}));
    clickFolder(w, topItem(w), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    clickRow(w, row(w, QStringLiteral("three.doc")), Qt::Checked);
    EXPECT_EQ(published(w), (Counts{1, 300}));
    EXPECT_EQ(w->panes().statusLabel()->text(), QStringLiteral("Marked 0.29 KB in 1 files in 1 folders"));
    EXPECT_EQ(app.scan.MarkedFolderCount.load(), 1u);
    clickRow(w, row(w, QStringLiteral("three.doc")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{0, 0}));
}

TEST_F(MarkingTest, TheDeletedListHoldsExactlyTheDeletedFilesAndTheirFolders)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    QDR_REQUIRE_TOOL("fls");
    const QString image = makeFat(QStringLiteral("deleted.img"),
                                  {QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/B/C"), QStringLiteral("D")},
                                  {{QStringLiteral("A/B/C/x.jpg"), QByteArray(4000, 'x')},
                                   {QStringLiteral("A/B/C/stays.txt"), QByteArray(10, 's')},
                                   {QStringLiteral("D/keep.txt"), QByteArray(20, 'k')},
                                   {QStringLiteral("y.txt"), QByteArray(600, 'y')}});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"),
                            {QStringLiteral("-i"), image, QStringLiteral("::/A/B/C/x.jpg"), QStringLiteral("::/y.txt")}, &out),
              0)
        << out.constData();
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-d"), QStringLiteral("-p"), image}, &out), 0);
    // "r/r * 53:\tA/B/C/_.jpg": the deleted files' folders and name tails.
    QSet<QString> expected;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.startsWith("r/r *"))
            continue;
        const QString path = QString::fromUtf8(line.mid(line.indexOf('\t') + 1));
        const qsizetype slash = path.lastIndexOf(u'/');
        expected.insert(path.left(slash + 1) + path.mid(slash + 2));
    }
    ASSERT_EQ(expected, (QSet<QString>{QStringLiteral("A/B/C/.jpg"), QStringLiteral(".txt")}));

    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    w->panes().deletedListButton()->click();
    ASSERT_TRUE(waitFor([&] { return app.ui.ResultViewMode == 3 && w->panes().hasStoredDeletedListView(); }, 20000));
    EXPECT_EQ(w->session().deletedFileCount, 2u);
    EXPECT_EQ(w->session().deletedBytes, 4600u);

    // The tree: the root, A, B and C; D is pruned. Every item checked.
    QStringList folders;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it) {
        if ((*it)->parent())
            folders << (*it)->text(0);
        EXPECT_EQ((*it)->checkState(0), Qt::Checked);
        EXPECT_EQ((*it)->text(6), QStringLiteral("3"));
    }
    EXPECT_EQ(folders, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Every listed file, folder by folder, against fls.
    QSet<QString> listed;
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* folder, const QString& path) {
        Q_EMIT w->panes().leftTree()->itemClicked(folder, 0);
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = w->panes().fileList()->topLevelItem(i);
            if (r->text(kKindColumn).contains(QStringLiteral("File")))
                listed.insert(path + r->text(0).mid(1));
        }
        for (int i = 0; i < folder->childCount(); ++i)
            walk(folder->child(i), path + folder->child(i)->text(0) + u'/');
    };
    walk(topItem(w), QString());
    EXPECT_EQ(listed, expected);

    // The store agrees: exactly the deleted files are flagged, folders marked.
    int flaggedFiles = 0;
    app.store.FoundEntries->forEachIdEntry([&](FoundEntryHandle* h) {
        const EntryFields& e = h->record;
        if (e.inDeletedList && !e.isFolder()) {
            ++flaggedFiles;
            EXPECT_TRUE(e.isDeleted());
        }
        if (e.inDeletedList && e.isFolder()) {
            EXPECT_EQ(e.deletedListMark, kMarked);
        }
    });
    EXPECT_EQ(flaggedFiles, 2);
    // The folders stated are the scan's marked folders, the folder tree's
    // (with D), the same in every view.
    int scanFolders = 0;
    for (QTreeWidgetItemIterator it(w->panes().storedTreeView()); *it; ++it)
        ++scanFolders;
    EXPECT_EQ(scanFolders, 5);
    EXPECT_EQ(w->panes().statusLabel()->text(), QStringLiteral("Marked 4.49 KB in 2 files in %1 folders").arg(scanFolders));

    // Marking in the deleted list: C off takes x.jpg off, and back.
    QTreeWidgetItem* c = item(w, QStringLiteral("C"));
    clickFolder(w, c, Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{1, 600}));
    clickFolder(w, c, Qt::Checked);
    EXPECT_EQ(published(w), (Counts{2, 4600}));

    // The folder tree keeps its own marks; a second visit restores the list.
    w->panes().treeViewButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 1);
    w->panes().deletedListButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 3);
    EXPECT_EQ(treeItems(w), 4);
}

TEST_F(MarkingTest, AViewShownAgainCountsTheMarksSetInIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    const QString image = makeFat(QStringLiteral("reopen.img"), {QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("D")},
                                  {{QStringLiteral("A/a.txt"), QByteArray(100, 'a')},
                                   {QStringLiteral("A/B/b.jpg"), QByteArray(3000, 'b')},
                                   {QStringLiteral("A/B/keep.txt"), QByteArray(10, 'k')},
                                   {QStringLiteral("D/d.txt"), QByteArray(20, 'd')},
                                   {QStringLiteral("y.txt"), QByteArray(600, 'y')}});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"),
                            {QStringLiteral("-i"), image, QStringLiteral("::/A/B/b.jpg"), QStringLiteral("::/y.txt")}, &out),
              0)
        << out.constData();
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();

    // A scan ends with everything it found marked, and counted.
    EXPECT_EQ(published(w), (Counts{app.scan.FoundFileCount.load(), app.scan.FoundBytes.load()}));
    EXPECT_EQ(app.scan.MarkedFolderCount.load(), static_cast<std::uint32_t>(treeItems(w)));
    EXPECT_EQ(w->panes().statusLabel()->text(),
              results::ResultViews::markedStatusText(app.scan.FoundBytes, app.scan.FoundFileCount, treeItems(w)));

    // Folder tree: D off.
    clickFolder(w, item(w, QStringLiteral("D")), Qt::Unchecked);
    const Counts tree = published(w);
    ASSERT_EQ(tree, (Counts{w->session().treeMarkedFiles, w->session().treeMarkedBytes}));

    // Deleted list: everything in it marked, then B off.
    w->panes().deletedListButton()->click();
    ASSERT_TRUE(waitFor([&] { return app.ui.ResultViewMode == 3 && w->panes().hasStoredDeletedListView(); }, 20000));
    EXPECT_EQ(published(w), (Counts{2, 3600}));
    clickFolder(w, item(w, QStringLiteral("B")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{1, 600}));
    const std::uint32_t folders = app.scan.MarkedFolderCount.load();

    // Back to the folder tree: its own counters, untouched by the deleted list.
    w->panes().treeViewButton()->click();
    ASSERT_EQ(app.ui.ResultViewMode, 1);
    w->CountMarkedEntries();
    EXPECT_EQ((Counts{w->session().countedMarkedFiles, w->session().countedMarkedBytes}), tree);
    EXPECT_EQ((Counts{w->session().treeMarkedFiles, w->session().treeMarkedBytes}), tree);
    EXPECT_EQ(published(w), tree);

    // The deleted list again, twice (a click on the shown list restores it
    // too): B stays off and the counters are its recount, not its totals.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        w->panes().deletedListButton()->click();
        ASSERT_EQ(app.ui.ResultViewMode, 3);
        ASSERT_NE(item(w, QStringLiteral("B")), nullptr);
        EXPECT_EQ(item(w, QStringLiteral("B"))->checkState(0), Qt::Unchecked);
        EXPECT_EQ(published(w), (Counts{1, 600}));
        EXPECT_EQ((Counts{w->session().deletedMarkedFiles, w->session().deletedMarkedBytes}), (Counts{1, 600}));
        EXPECT_EQ(app.scan.MarkedFolderCount.load(), folders);
        EXPECT_EQ(w->panes().statusLabel()->text(), results::ResultViews::markedStatusText(600, 1, folders));
    }
}

// The marked-folder count is one figure per scan: the folders of the scan's
// tree that are marked, whichever view is shown. Marks set in the folder
// tree change it in every view; marks set in the file-type view or the
// deleted list change their files and bytes, not the figure.
TEST_F(MarkingTest, TheMarkedFolderCountIsTheScansInEveryView)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    const QString image =
        makeFat(QStringLiteral("figure.img"),
                {QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("D"), QStringLiteral("E"),
                 QStringLiteral("E/F")},
                {{QStringLiteral("A/a.txt"), QByteArray(100, 'a')},
                 {QStringLiteral("A/B/b.jpg"), QByteArray(3000, 'b')},
                 {QStringLiteral("A/B/gone.jpg"), QByteArray(2000, 'g')},
                 {QStringLiteral("D/d.txt"), QByteArray(20, 'd')},
                 {QStringLiteral("E/e.jpg"), QByteArray(700, 'e')},
                 {QStringLiteral("E/F/f.txt"), QByteArray(30, 'f')},
                 {QStringLiteral("y.txt"), QByteArray(600, 'y')}});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::/A/B/gone.jpg"),
                                                     QStringLiteral("::/y.txt")},
                            &out),
              0)
        << out.constData();
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    ASSERT_EQ(app.ui.ResultViewMode, 1);
    const int folders = treeItems(w);
    ASSERT_GE(folders, 6) << "the volume, A, B, D, E and F";

    // "Marked <size> in <files> files in <folders> folders": the figure the
    // status line states, and the one the window publishes.
    const auto stated = [&] {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("files in (\\d+) folders$")).match(w->panes().statusLabel()->text());
        EXPECT_TRUE(m.hasMatch()) << w->panes().statusLabel()->text().toStdString();
        EXPECT_EQ(app.scan.MarkedFolderCount.load(), m.captured(1).toUInt());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const auto show = [&](QPushButton* button, int view) {
        button->click();
        ASSERT_TRUE(waitFor(
            [&] { return app.ui.ResultViewMode == view && (view != 3 || w->panes().hasStoredDeletedListView()); }, 20000));
        ASSERT_TRUE(waitForListFill(w));
    };
    EXPECT_EQ(stated(), folders) << "a scan ends with every folder marked";

    // Set in the folder tree: D off, one folder fewer in every view, though
    // the file-type view and the deleted list have trees of other sizes.
    clickFolder(w, item(w, QStringLiteral("D")), Qt::Unchecked);
    EXPECT_EQ(stated(), folders - 1);
    show(w->panes().fileTypeButton(), 2);
    EXPECT_NE(treeItems(w), folders) << "the type folders are not the scan's folders";
    EXPECT_EQ(stated(), folders - 1);
    show(w->panes().deletedListButton(), 3);
    EXPECT_NE(treeItems(w), folders) << "the deleted list holds the folders of deleted files only";
    EXPECT_EQ(stated(), folders - 1);

    // Set in the file-type view: its JPEG files off changes its files, not
    // the figure; and the same in the deleted list with B off.
    show(w->panes().fileTypeButton(), 2);
    const Counts typeAll = published(w);
    QTreeWidgetItem* jpeg = item(w, QStringLiteral("JPEG"));
    ASSERT_NE(jpeg, nullptr);
    clickFolder(w, jpeg, Qt::Unchecked);
    EXPECT_LT(published(w).files, typeAll.files);
    EXPECT_EQ(stated(), folders - 1);
    show(w->panes().deletedListButton(), 3);
    const Counts deletedAll = published(w);
    EXPECT_EQ(deletedAll, (Counts{2, 2600})) << "gone.jpg and y.txt";
    clickFolder(w, item(w, QStringLiteral("A")), Qt::Unchecked);
    EXPECT_EQ(published(w), (Counts{1, 600}));
    EXPECT_EQ(stated(), folders - 1);

    // Back in the folder tree: D on again, the whole count in every view.
    show(w->panes().treeViewButton(), 1);
    EXPECT_EQ(stated(), folders - 1);
    clickFolder(w, item(w, QStringLiteral("D")), Qt::Checked);
    EXPECT_EQ(stated(), folders);
    for (const auto& [button, view] : {std::pair{w->panes().fileTypeButton(), 2}, std::pair{w->panes().deletedListButton(), 3}}) {
        SCOPED_TRACE(view);
        show(button, view);
        EXPECT_EQ(stated(), folders);
    }
}

TEST_F(MarkingTest, AScanWithoutDeletedFilesShowsThatItHasNone)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = makeFat(QStringLiteral("clean.img"), {QStringLiteral("A")},
                                  {{QStringLiteral("A/a.txt"), QByteArray(10, 'a')}});
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    w->panes().deletedListButton()->click();
    ASSERT_TRUE(waitFor([&] { return app.ui.ResultViewMode == 3 && !w->panes().noDeletedDataLabel()->isHidden(); }, 20000));
    EXPECT_EQ(w->panes().leftTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), 0);
    EXPECT_EQ(w->session().deletedFileCount, 0u);
    EXPECT_FALSE(w->panes().hasStoredDeletedListView());
}

// A folder's marks are pushed down in slices (one entry a slice here): a
// click that arrives meanwhile is undone, and the walk's result is the same
// as without it.
TEST_F(MarkingTest, InputWhileAFoldersMarksArePushedDownIsUndone)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QStringList folders{QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/B/C"), QStringLiteral("D")};
    const QString image =
        makeFat(QStringLiteral("walk.img"), folders,
                {{QStringLiteral("A/a1.txt"), QByteArray(100, '1')},
                 {QStringLiteral("A/B/b1.txt"), QByteArray(200, '2')},
                 {QStringLiteral("A/B/C/c1.txt"), QByteArray(300, '3')},
                 {QStringLiteral("A/B/C/c2.txt"), QByteArray(400, '4')},
                 {QStringLiteral("D/d1.txt"), QByteArray(50, 'd')}});
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    const Counts all = published(w);
    ASSERT_EQ(all, (Counts{5, 1050}));
    w->FillRootFileList();
    ASSERT_TRUE(waitForListFill(w));
    w->marking().setSliceLimit(1);

    clickFolder(w, item(w, QStringLiteral("A")), Qt::Unchecked);
    ASSERT_TRUE(w->marking().walkRunning());
    ASSERT_TRUE(waitForListFill(w));
    ASSERT_TRUE(w->marking().walkRunning());

    // Another folder's box, a row's box, the header box, the view buttons
    // and the keys: each is undone or refused.
    clickFolder(w, item(w, QStringLiteral("D")), Qt::Unchecked);
    EXPECT_EQ(item(w, QStringLiteral("D"))->checkState(0), Qt::Checked);
    QTreeWidgetItem* a1 = row(w, QStringLiteral("a1.txt"));
    ASSERT_NE(a1, nullptr);
    const Qt::CheckState a1Box = a1->checkState(0);
    clickRow(w, a1, a1Box == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(a1->checkState(0), a1Box);
    const Qt::CheckState header = w->panes().headerCheckBox()->checkState();
    w->panes().headerCheckBox()->click();
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), header);
    w->panes().fileTypeButton()->click();
    w->panes().deletedListButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 1);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(w->panes().fileList(), &space);
    EXPECT_EQ(a1->checkState(0), a1Box);

    ASSERT_TRUE(waitFor([&] { return !w->marking().walkRunning(); }, 20000));
    EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
    // A and everything below it unmarked; D untouched.
    EXPECT_EQ(published(w), (Counts{1, 50}));
    for (const char* name : {"A", "B", "C"})
        EXPECT_EQ(item(w, QString::fromLatin1(name))->checkState(0), Qt::Unchecked) << name;
    EXPECT_EQ(item(w, QStringLiteral("D"))->checkState(0), Qt::Checked);
    EXPECT_EQ(topItem(w)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(w->panes().statusLabel()->text(), results::ResultViews::markedStatusText(50, 1, app.scan.MarkedFolderCount.load()));
    EXPECT_EQ(a1->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w->panes().headerCheckBox()->checkState(), Qt::Unchecked);

    // The same clicks after the walk are judged.
    clickFolder(w, item(w, QStringLiteral("D")), Qt::Unchecked);
    ASSERT_TRUE(waitFor([&] { return !w->marking().walkRunning(); }, 20000));
    EXPECT_EQ(published(w), (Counts{0, 0}));
    w->panes().fileTypeButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 2);
}

// The deleted list is built in slices (one unit a slice here): clicks
// meanwhile are refused, and the list is the whole one.
TEST_F(MarkingTest, InputWhileTheDeletedListIsBuiltIsRefused)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    const QString image = makeFat(QStringLiteral("slices.img"),
                                  {QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/B/C"), QStringLiteral("D")},
                                  {{QStringLiteral("A/B/C/x.jpg"), QByteArray(4000, 'x')},
                                   {QStringLiteral("A/B/C/stays.txt"), QByteArray(10, 's')},
                                   {QStringLiteral("D/keep.txt"), QByteArray(20, 'k')},
                                   {QStringLiteral("y.txt"), QByteArray(600, 'y')}});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"),
                            {QStringLiteral("-i"), image, QStringLiteral("::/A/B/C/x.jpg"), QStringLiteral("::/y.txt")}, &out),
              0)
        << out.constData();
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    w->deletedListBuild().setSliceLimit(1);
    w->panes().deletedListButton()->click();
    ASSERT_TRUE(stepUntil([&] { return w->deletedListBuild().running(); }));

    // The view buttons, a folder of the tree still shown, and the search.
    w->panes().treeViewButton()->click();
    w->panes().fileTypeButton()->click();
    EXPECT_EQ(app.ui.ResultViewMode, 3);
    QTreeWidgetItem* d = item(w, QStringLiteral("D"));
    ASSERT_NE(d, nullptr);
    clickFolder(w, d, Qt::Unchecked);
    EXPECT_EQ(d->checkState(0), Qt::Checked);
    CustomSearchWidget* search = w->searchWidget();
    ASSERT_NE(search, nullptr);
    search->lineEdit->setText(QStringLiteral("keep"));
    const auto searches = app.ui.SearchCount;
    search->OnFindText();
    EXPECT_EQ(app.ui.SearchCount, searches);
    EXPECT_TRUE(w->deletedListBuild().running());
    EXPECT_FALSE(w->panes().hasStoredDeletedListView());

    ASSERT_TRUE(waitFor([&] { return !w->deletedListBuild().running(); }, 20000));
    EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
    EXPECT_EQ(w->session().deletedFileCount, 2u);
    EXPECT_EQ(w->session().deletedBytes, 4600u);
    QStringList folders;
    for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it) {
        if ((*it)->parent())
            folders << (*it)->text(0);
        EXPECT_EQ((*it)->checkState(0), Qt::Checked);
        EXPECT_EQ((*it)->text(6), QStringLiteral("3"));
    }
    EXPECT_EQ(folders, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The scan's marked folders: the folder tree's, with D.
    EXPECT_EQ(w->panes().statusLabel()->text(), QStringLiteral("Marked 4.49 KB in 2 files in 5 folders"));
}

// A window emptied for the next scan while a walk or a build runs ends them
// where they are; nothing of them runs afterwards.
TEST_F(MarkingTest, AWindowEmptiedMidWalkOrMidBuildEndsThem)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    const QString image = makeFat(QStringLiteral("emptied.img"), {QStringLiteral("A"), QStringLiteral("A/B")},
                                  {{QStringLiteral("A/a.txt"), QByteArray(10, 'a')},
                                   {QStringLiteral("A/B/b.txt"), QByteArray(20, 'b')},
                                   {QStringLiteral("A/B/c.txt"), QByteArray(30, 'c')}});
    QByteArray out;
    const QStringList del{QStringLiteral("-i"), image, QStringLiteral("::/A/B/b.txt")};
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"), del, &out), 0) << out.constData();
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        ScanResults* w = scan(image);
        GlobalApp& app = GlobalAppInstance();
        w->marking().setSliceLimit(1);
        w->deletedListBuild().setSliceLimit(1);
        if (build) {
            w->panes().deletedListButton()->click();
            ASSERT_TRUE(stepUntil([&] { return w->deletedListBuild().running(); }));
        } else {
            clickFolder(w, item(w, QStringLiteral("A")), Qt::Unchecked);
            ASSERT_TRUE(w->marking().walkRunning());
        }
        w->ClearViewsForScan();
        EXPECT_FALSE(w->marking().walkRunning());
        EXPECT_FALSE(w->deletedListBuild().running());
        EXPECT_EQ(app.scan.ListLoadInProgress.load(), 0);
        QTest::qWait(50);
        EXPECT_EQ(w->panes().leftTree()->topLevelItemCount(), 0);
        EXPECT_FALSE(w->panes().hasStoredDeletedListView());
    }
}

// A folder whose directory data holds a sector that cannot be read (the
// failing source fails it for the scan and the save alike): its row says
// "Partly unreadable", and marking it by its row's box marks what could be
// read of it, which the save writes byte for byte; it is no file to
// preview.
TEST_F(MarkingTest, APartlyUnreadableFolderIsMarkedSavedAndNotPreviewedAsAFolder)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("fls");
    QDR_REQUIRE_TOOL("istat");
    std::map<QString, QByteArray> files;
    for (int i = 1; i <= 40; ++i)
        files[QStringLiteral("sub/A long file name number %1.txt").arg(i)] =
            QByteArray(300 + i * 37, static_cast<char>('a' + i % 26));
    files[QStringLiteral("other/kept.txt")] = QByteArray(900, 'k');
    const QString image = makeFat(QStringLiteral("unreadable.img"), {QStringLiteral("sub"), QStringLiteral("other")}, files);
    // The inode of "sub" from fls, its sectors from istat; a sector in the
    // middle of its entries fails.
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("fls"), {image}, &out), 0) << out.constData();
    QString inode;
    for (const QByteArray& line : out.split('\n'))
        if (line.endsWith("\tsub") && line.startsWith("d/d "))
            inode = QString::fromLatin1(line.mid(4, line.indexOf(':') - 4));
    ASSERT_FALSE(inode.isEmpty()) << out.constData();
    const std::vector<std::uint64_t> sectors = testutil::istatSectors(image, inode);
    ASSERT_GE(sectors.size(), 6u);
    const std::uint64_t bad = sectors[sectors.size() / 2];
    // What the engines list with that sector failing.
    // A name whose long-name part lay in the bad sector is listed by its
    // short name; the sizes tell the files apart.
    QSet<QString> readable;
    std::uint64_t readableBytes = 0;
    ASSERT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), {QStringLiteral("--fail-sectors"), QString::number(bad), image}, &out),
              0)
        << out.constData();
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 5 && f[0] == "F" && f[3].startsWith("sub/")) {
            readable.insert(QString::fromUtf8(f[3]));
            readableBytes += f[2].toULongLong();
        }
    }
    std::map<qsizetype, QByteArray> bySize;
    for (const auto& [name, content] : files)
        bySize[content.size()] = content;
    ASSERT_GE(readable.size(), 30);
    ASSERT_LT(readable.size(), 40);

    ASSERT_NE(chooseImage(image), nullptr);
    test_support::installFailingSource();
    test_support::failingReads() = {};
    test_support::failingReads().failSectors(bad);
    struct Clear {
        ~Clear() { test_support::failingReads() = {}; }
    } clear;
    ScanResults* w = newWindow();
    w->StartSourceScan();
    finish(w);
    closeCompletionDialog(w);
    ASSERT_TRUE(waitForListFill(w));

    // Nothing marked; the root lists the two folders.
    clickFolder(w, topItem(w), Qt::Unchecked);
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_EQ(published(w), (Counts{0, 0}));
    QTreeWidgetItem* subRow = row(w, QStringLiteral("sub"));
    ASSERT_NE(subRow, nullptr);
    EXPECT_EQ(subRow->text(kKindColumn), QStringLiteral("Folder, Partly unreadable"));
    EXPECT_EQ(RowKindOf(subRow), RowKind::Folder);
    EXPECT_EQ(RowKindOf(row(w, QStringLiteral("other"))), RowKind::Folder);

    // Its box marks what could be read of it, and the folder in the tree.
    clickRow(w, subRow, Qt::Checked);
    ASSERT_TRUE(waitFor([&] { return !GlobalAppInstance().scan.ListLoadInProgress; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(published(w), (Counts{static_cast<std::uint32_t>(readable.size()), readableBytes}));
    EXPECT_EQ(subRow->text(kMarkColumn), QStringLiteral("1"));
    ASSERT_NE(item(w, QStringLiteral("sub")), nullptr);
    EXPECT_EQ(item(w, QStringLiteral("sub"))->checkState(0), Qt::Checked);
    EXPECT_EQ(item(w, QStringLiteral("other"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(topItem(w)->checkState(0), Qt::PartiallyChecked);

    // Selected, it is a folder: the click-to-preview picture, not "no preview".
    w->panes().fileList()->clearSelection();
    subRow->setSelected(true);
    w->selectedPreview().previewSelectedFile();
    const QString set = ui::imageSetFolder();
    ASSERT_FALSE(set.isEmpty());
    const QImage clickToPreview =
        QPixmap(QStringLiteral(":/images/WithText/%1/%2/img_ClickToPreview.png").arg(set, results::pictureLanguageFolder()))
            .toImage();
    ASSERT_FALSE(clickToPreview.isNull());
    EXPECT_EQ(w->previewPane().label()->pixmap().toImage(), clickToPreview);

    // The save writes them, and nothing of "other".
    const QString destination = path(QStringLiteral("saved"));
    const QStringList notices = recoverMarkedWithNotices(w, destination);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
    QSet<QString> saved;
    for (QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString rel = QDir(destination + QStringLiteral("/#Root")).relativeFilePath(file);
        saved.insert(rel);
        const QByteArray content = testutil::readFile(file);
        ASSERT_TRUE(bySize.count(content.size())) << rel.toStdString();
        EXPECT_EQ(content, bySize.at(content.size())) << rel.toStdString();
    }
    EXPECT_EQ(saved, readable);
}

class FindTest : public MarkingTest {
protected:
    CustomSearchWidget* box(ScanResults* w)
    {
        CustomSearchWidget* b = w->searchWidget();
        EXPECT_NE(b, nullptr);
        b->showInfo = [this](const QString& text) { infos << text; };
        return b;
    }
    // The selected row's name, once the preview it started has its copy
    // (until then the search refuses, as it does during any preview).
    QString selectedRow(ScanResults* w)
    {
        EXPECT_TRUE(testutil::spinUntil([] { return GlobalAppInstance().scan.PreviewInProgress.load() == 0; }, 60000));
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->isSelected())
                return w->panes().fileList()->topLevelItem(i)->text(0);
        return QString();
    }
    QString selectedFolder(ScanResults* w)
    {
        const QList<QTreeWidgetItem*> s = w->panes().leftTree()->selectedItems();
        return s.isEmpty() ? QString() : s.first()->text(0);
    }
    QStringList infos;
};

TEST_F(FindTest, NamesAreFoundOneAfterAnotherAndEachOnlyOnce)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    const QString image = makeFat(QStringLiteral("find.img"), {QStringLiteral("Docs"), QStringLiteral("Docs/Old")},
                                  {{QStringLiteral("Docs/Report.txt"), QByteArray(10, 'a')},
                                   {QStringLiteral("Docs/Old/report-2019.txt"), QByteArray(10, 'b')},
                                   {QStringLiteral("photo.jpg"), QByteArray(10, 'c')},
                                   {QStringLiteral("beach.jpg"), QByteArray(10, 'd')}});
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    CustomSearchWidget* b = box(w);

    // Ctrl+G does nothing before a search has shown Find Next.
    b->OnFindNextUsingShortcut();
    EXPECT_EQ(app.ui.SearchCount, 0u);

    // "REPORT" finds both reports, case aside, each once, then says so.
    QStringList hits;
    b->lineEdit->setText(QStringLiteral("REPORT"));
    EXPECT_TRUE(b->hintLabel->isHidden());
    EXPECT_FALSE(b->clearButton->isHidden());
    pressReturn(b->lineEdit);
    hits << selectedRow(w);
    EXPECT_TRUE(b->findButton->isHidden());
    EXPECT_FALSE(b->findNextButton->isHidden());
    const QString firstFolder = selectedFolder(w);
    EXPECT_EQ(firstFolder, hits.first() == QStringLiteral("Report.txt") ? QStringLiteral("Docs") : QStringLiteral("Old"));
    // A second Enter with the same text starts nothing.
    const int before = app.ui.FindPosition;
    pressReturn(b->lineEdit);
    EXPECT_EQ(app.ui.FindPosition, before);
    b->OnFindNextUsingShortcut();
    hits << selectedRow(w);
    EXPECT_EQ(QSet<QString>(hits.begin(), hits.end()),
              (QSet<QString>{QStringLiteral("Report.txt"), QStringLiteral("report-2019.txt")}));
    EXPECT_TRUE(infos.isEmpty());
    b->findNextButton->click();
    EXPECT_EQ(infos, QStringList{QStringLiteral("No more matching entries found.")});
    EXPECT_TRUE(b->lineEdit->text().isEmpty());
    EXPECT_FALSE(b->hintLabel->isHidden());
    EXPECT_FALSE(b->findButton->isHidden());
    EXPECT_TRUE(b->findNextButton->isHidden());

    // A folder hit selects the folder and lists it, with no row selected.
    b->lineEdit->setText(QStringLiteral("old"));
    b->findButton->click();
    EXPECT_EQ(selectedFolder(w), QStringLiteral("Old"));
    EXPECT_EQ(selectedRow(w), QString());
    EXPECT_NE(row(w, QStringLiteral("report-2019.txt")), nullptr);

    // "*.jpg" searches ".jpg": both pictures; a star elsewhere is a character.
    infos.clear();
    hits.clear();
    b->lineEdit->setText(QStringLiteral("*.jpg"));
    EXPECT_EQ(b->SearchText(), QStringLiteral(".jpg"));
    b->findButton->click();
    while (infos.isEmpty() && hits.size() < 10) {
        hits << selectedRow(w);
        b->findNextButton->click();
    }
    EXPECT_EQ(QSet<QString>(hits.begin(), hits.end()), (QSet<QString>{QStringLiteral("photo.jpg"), QStringLiteral("beach.jpg")}));
    EXPECT_EQ(hits.size(), 2);
    for (const QString& text : {QStringLiteral("p*o"), QStringLiteral("ph?to"), QStringLiteral("*")}) {
        infos.clear();
        b->lineEdit->setText(text);
        b->findButton->click();
        EXPECT_EQ(infos, QStringList{QStringLiteral("No matching entries found.")}) << qPrintable(text);
    }

    // Ctrl+F acts on an empty box only.
    b->lineEdit->setText(QStringLiteral("x"));
    b->OnFindUsingShortcut();
    EXPECT_EQ(b->lineEdit->text(), QStringLiteral("x"));
    b->clearButton->click();
    EXPECT_TRUE(b->lineEdit->text().isEmpty());
    EXPECT_TRUE(b->clearButton->isHidden());
    b->OnFindUsingShortcut();
    EXPECT_TRUE(b->hintLabel->isHidden());

    // No search starts while a list is filled.
    b->lineEdit->setText(QStringLiteral("photo"));
    app.scan.ListFillInProgress = 1;
    b->findButton->click();
    pressReturn(b->lineEdit);
    app.scan.ListFillInProgress = 0;
    EXPECT_FALSE(b->findButton->isHidden());
}

TEST_F(FindTest, TheDeletedListFindsOnlyItsOwnEntries)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mdel");
    const QString image = makeFat(QStringLiteral("finddel.img"), {QStringLiteral("A")},
                                  {{QStringLiteral("A/gone.txt"), QByteArray(10, 'g')},
                                   {QStringLiteral("A/kept.txt"), QByteArray(10, 'k')}});
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mdel"), {QStringLiteral("-i"), image, QStringLiteral("::/A/gone.txt")}, &out), 0);
    ScanResults* w = scan(image);
    GlobalApp& app = GlobalAppInstance();
    w->panes().deletedListButton()->click();
    ASSERT_TRUE(waitFor([&] { return app.ui.ResultViewMode == 3 && w->panes().hasStoredDeletedListView(); }, 20000));
    CustomSearchWidget* b = box(w);
    b->lineEdit->setText(QStringLiteral("kept"));
    b->findButton->click();
    EXPECT_EQ(infos, QStringList{QStringLiteral("No matching entries found.")});
    b->lineEdit->setText(QStringLiteral(".txt"));
    b->findButton->click();
    EXPECT_EQ(selectedFolder(w), QStringLiteral("A"));
    EXPECT_TRUE(selectedRow(w).endsWith(QStringLiteral("one.txt")));
    EXPECT_EQ(w->panes().fileList()->topLevelItemCount(), 1);
}

// As a user types: a click on the box's hint puts the cursor into it, the
// letters typed appear, and Enter finds the file. A deep scan started from
// the window begins with an empty box that takes typing the same way.
TEST_F(FindTest, AClickIntoTheBoxTakesTypingAndADeepScanEmptiesIt)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const QString image = makeFat(QStringLiteral("typing.img"), {QStringLiteral("Docs")},
                                  {{QStringLiteral("Docs/Report.txt"), QByteArray(10, 'a')},
                                   {QStringLiteral("beach.jpg"), QByteArray(10, 'd')}});
    ScanResults* w = scan(image);
    ASSERT_TRUE(waitForListFill(w));
    CustomSearchWidget* b = box(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QWindow* window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    auto clickHintAndType = [&](const QString& text) {
        ASSERT_FALSE(b->isHidden());
        const QPoint at = b->hintLabel->mapTo(w, b->hintLabel->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(b->hintLabel->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), b->lineEdit);
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    };

    clickHintAndType(QStringLiteral("beach"));
    EXPECT_EQ(b->lineEdit->text(), QStringLiteral("beach"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(selectedRow(w), QStringLiteral("beach.jpg"));
    EXPECT_FALSE(b->findNextButton->isHidden());
    EXPECT_TRUE(infos.isEmpty()) << infos.join(u'|').toStdString();

    // Deep Scan: the box is empty from the start and after the scan.
    ends = 0;
    w->DeepScanButton()->click();
    EXPECT_TRUE(b->lineEdit->text().isEmpty());
    finish(w);
    closeCompletionDialog(w);
    ASSERT_TRUE(waitForListFill(w));
    EXPECT_TRUE(b->lineEdit->text().isEmpty());
    EXPECT_FALSE(b->hintLabel->isHidden());
    EXPECT_TRUE(b->findNextButton->isHidden());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    clickHintAndType(QStringLiteral("report"));
    EXPECT_EQ(b->lineEdit->text(), QStringLiteral("report"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(selectedRow(w), QStringLiteral("Report.txt"));
}
