// The find engine without a window: hits one after another in the folder
// tree and the deleted list, a large folder listed in slices, and a finder
// that has no window.
#include "results/find_engine.h"

#include "core/global_app.h"
#include "results/file_list.h"
#include "results/result_tree_filler.h"
#include "found/tests/store_test_support.h"
#include "tests/support/test_util.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTreeWidgetItemIterator>

using namespace storetest;
using namespace filelist;

namespace {

// Hands out a real tree widget and ignores the text and button calls, so the filler builds items
// that the tests can read without a visible window.
class FakeWindow : public ResultTreeWindow {
public:
    QTreeWidget* resultLeftTree() override { return &tree; }
    void setScanProgressText(const QString&) override {}
    void SetScanInfoText(const QString&, const QString&) override {}
    void checkTreeViewButton() override {}
    MyLeftTreeWidget tree;
};

// Kept outside the actions object because the finder takes ownership of that one; the tests read
// the rows and progress from here.
struct Shown {
    QTreeWidget list;
    bool progressShown = false;
    std::size_t progress = 0;
};

// Holds only borrowed pointers and references, so the tree, the Shown and the store must outlive
// the finder that owns this object.
class FakeActions : public results::FindActions {
public:
    FakeActions(QTreeWidget* left, Shown& shown, FoundEntryStore& store)
        : m_left(left), m_shown(shown), m_store(store)
    {
    }
    QTreeWidget* leftTree() override { return m_left; }
    QTreeWidget* fileList() override { return &m_shown.list; }
    // Returns a row with no parent. The name goes through the store because the handle is only its
    // key there; the tests read it back as column 0.
    QTreeWidgetItem* makeRow(const FoundEntryHandle* entry, std::uint8_t mark) override
    {
        auto* row = new QTreeWidgetItem;
        row->setText(kNameColumn, m_store.nameOf(entry));
        row->setText(kIdColumn, QString::number(entry->record.id));
        row->setText(kMarkColumn, QString::number(mark));
        return row;
    }
    void showListProgress(std::size_t) override { m_shown.progressShown = true; }
    void setListProgress(std::size_t done) override { m_shown.progress = done; }
    // Leaves the progress value alone, so the last count can still be checked after the display is
    // hidden.
    void hideListProgress() override { m_shown.progressShown = false; }

private:
    QTreeWidget* m_left;
    Shown& m_shown;
    FoundEntryStore& m_store;
};

// Delivers what is already posted, then runs one pass of the event loop. Work that queues further
// work needs repeated calls, as in waitForListing().
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class FindEngineTest : public ::testing::Test {
protected:
    // The application object is shared by all tests, so the view mode and find position are set
    // here rather than taken from an earlier test. The volume is filled in before its node becomes
    // the current drive.
    FindEngineTest()
    {
        window.tree.setColumnCount(9);
        shown.list.setColumnCount(kColumnCount);
        auto list = std::make_shared<DriveList>();
        DriveListNode& node = list->append(kVolume, 257);
        node.volume = VolumeRecord{};
        node.volume->fsCode = kFsFat32;
        node.volume->fsFamily = kFamilyFat;
        app.drives.setCurrentDrive(list, &node);
        app.store.FoundEntries = store;
        app.ui.ResultViewMode = 1;
        app.ui.FindPosition = 0;
        finder.setActions(std::make_unique<FakeActions>(&window.tree, shown, *store));
        QObject::connect(&finder, &FindFile::InfoSignal, [this](const QString& text) { infos << text; });
    }
    // Drops the application's share of the store and clears the fill flag, so a test that stops
    // halfway leaves neither to the next one.
    ~FindEngineTest() override
    {
        app.store.FoundEntries.reset();
        app.ui.ResultViewMode = 1;
        app.scan.ListFillInProgress = 0;
    }

    // root (1) - Docs (10) - Old (11)
    // files: Docs/Report.txt, Docs/Old/report-2019.txt, photo.jpg and the
    // deleted reported.doc in the root; needle.bin and `extra` more files in
    // Docs.
    void fill(int extra = 0)
    {
        // Parents go in before their children: root, then Docs, then Old.
        store->CreateResultRoot(kScannerFat);
        FoundEntryRecord docs = folderRecord(10, 1);
        store->AddFoundEntry(docs, QStringLiteral("Docs"), kScannerFat);
        FoundEntryRecord old = folderRecord(11, 10);
        store->AddFoundEntry(old, QStringLiteral("Old"), kScannerFat);
        auto file = [&](std::uint32_t id, std::uint32_t parent, const QString& name, bool deleted) {
            FoundEntryRecord r = fileRecord(id, parent);
            // A deleted file carries both the flag and the list mark; the hit test expects it in
            // view 1 as well as in view 3.
            if (deleted) {
                r.flags = kEntryDeleted;
                r.inDeletedList = 1;
            }
            store->AddFoundEntry(r, name, kScannerFat);
        };
        file(100, 10, QStringLiteral("Report.txt"), false);
        // Ids start at 1000, clear of the fixed ids 100, 101 and 110. needle.bin is added after
        // these files, so a large folder has many entries ahead of it.
        for (int i = 0; i < extra; ++i)
            file(1000 + i, 10, QStringLiteral("page%1.txt").arg(i), false);
        file(101, 10, QStringLiteral("needle.bin"), false);
        file(110, 11, QStringLiteral("report-2019.txt"), false);
        file(2, 1, QStringLiteral("photo.jpg"), false);
        file(3, 1, QStringLiteral("reported.doc"), true);
        store->FlushPending();
        settle();
    }
    QString selectedRow()
    {
        for (int i = 0; i < shown.list.topLevelItemCount(); ++i)
            if (shown.list.topLevelItem(i)->isSelected())
                return shown.list.topLevelItem(i)->text(0);
        return QString();
    }
    QString selectedFolder()
    {
        const QList<QTreeWidgetItem*> s = window.tree.selectedItems();
        return s.isEmpty() ? QString() : s.first()->text(0);
    }
    // The limit keeps a listing that never ends from hanging the run; the checks after the call
    // then fail instead.
    void waitForListing()
    {
        for (int i = 0; i < 100000 && finder.listing(); ++i)
            settle();
    }

    // Order matters: the filler needs the store and window, and the finder comes after everything
    // its actions refer to, so it is destroyed before them.
    ScratchSettings settings;
    GlobalApp& app = GlobalAppInstance();
    std::shared_ptr<FoundEntryStore> store = std::make_shared<FoundEntryStore>(app);
    FakeWindow window;
    ResultTreeFiller filler{store, window, 1.0f};
    Shown shown;
    FindFile finder;
    QStringList infos;
};

} // namespace

TEST_F(FindEngineTest, HitsComeOneAfterAnotherEachOnceInTheirView)
{
    fill();
    struct Case {
        int view;
        QSet<QString> hits;   // "folder/row"
    };
    // The search ignores case: "REPORT" matches Report.txt, report-2019.txt and reported.doc, but
    // not photo.jpg or needle.bin. A hit in the root has an empty folder part.
    const Case cases[] = {
        {1, {"Docs/Report.txt", "Old/report-2019.txt", "/reported.doc"}},
        {3, {"/reported.doc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        app.ui.ResultViewMode = c.view;
        infos.clear();
        // The spies are made anew for each view, so their counts start at zero.
        QSignalSpy next(&finder, &FindFile::ShowFindNext);
        QSignalSpy cleared(&finder, &FindFile::ClearSearchBox);
        QSet<QString> hits;
        finder.Find(QStringLiteral("REPORT"));
        // In view 1 the three hits take three rounds, and the third FindNext() clears matchFound.
        // The limit of 10 ends the loop if hits keep repeating.
        for (int round = 0; round < 10 && finder.matchFound; ++round) {
            waitForListing();
            // The root's item reads the drive's caption: "" here.
            const QString shownFolder = selectedFolder();
            const bool named = shownFolder == QStringLiteral("Docs") || shownFolder == QStringLiteral("Old");
            const QString folder = named ? shownFolder : QString();
            const QString hit = folder + u'/' + selectedRow();
            // Checked before the insert, since the set would silently swallow a repeated hit.
            EXPECT_FALSE(hits.contains(hit)) << hit.toStdString();
            hits.insert(hit);
            EXPECT_EQ(app.scan.ListFillInProgress.load(), 0);
            finder.FindNext(QStringLiteral("REPORT"));
        }
        EXPECT_EQ(hits, c.hits);
        // The hit from Find() counts too, while the last, failing step adds none: 3 signals in
        // view 1 and 1 in view 3.
        EXPECT_EQ(next.count(), c.hits.size());
        EXPECT_EQ(infos, QStringList{QStringLiteral("No more matching entries found.")});
        EXPECT_EQ(cleared.count(), 1);
    }
    // A new search that finds nothing says so.
    app.ui.ResultViewMode = 1;
    infos.clear();
    finder.Find(QStringLiteral("nothing-like-it"));
    EXPECT_FALSE(finder.matchFound);
    EXPECT_EQ(infos, QStringList{QStringLiteral("No matching entries found.")});
}

TEST_F(FindEngineTest, AHitInALargeFolderIsSelectedOnceItsRowsAreIn)
{
    fill(20000);
    finder.Find(QStringLiteral("needle"));
    ASSERT_TRUE(finder.matchFound);
    // The folder is selected as soon as Find() returns; the row is checked only after the listing
    // has ended.
    EXPECT_EQ(selectedFolder(), QStringLiteral("Docs"));
    waitForListing();
    // Docs holds the 20000 pages plus Report.txt, needle.bin and the folder Old, which gets a row
    // too. report-2019.txt lies one level deeper and is not counted.
    EXPECT_EQ(shown.list.topLevelItemCount(), 20000 + 3);
    EXPECT_EQ(shown.progress, 20000u + 3);
    EXPECT_FALSE(shown.progressShown);
    EXPECT_EQ(selectedRow(), QStringLiteral("needle.bin"));
    EXPECT_EQ(app.scan.ListFillInProgress.load(), 0);
}

TEST_F(FindEngineTest, AFinderWithoutAWindowFindsButShowsNothing)
{
    fill();
    // No setActions() call here, so the search can rely only on the application's store and must
    // still report its hit.
    FindFile lone;
    QSignalSpy next(&lone, &FindFile::ShowFindNext);
    lone.Find(QStringLiteral("photo"));
    EXPECT_TRUE(lone.matchFound);
    EXPECT_EQ(next.count(), 1);
    // With nowhere to put rows, no listing may start, and the shared fill flag must stay at 0.
    EXPECT_FALSE(lone.listing());
    EXPECT_EQ(app.scan.ListFillInProgress.load(), 0);
    EXPECT_EQ(shown.list.topLevelItemCount(), 0);
}
