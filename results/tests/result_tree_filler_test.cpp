/*
 * Checks how folder entries added to a FoundEntryStore become items in a result tree, with a real
 * tree widget behind a fake window. The tests add records on the GUI thread or from a worker and
 * call FlushPending; the filler then makes the items in queued batches, so settle has to run the
 * event loop before the tree is inspected. Files stay in the store and get no items. The fixture
 * holds the store, settings and window, while each test builds its own filler at the display scale
 * it needs.
 */
#include "results/result_tree_filler.h"

#include "found/tests/store_test_support.h"
#include "tests/support/test_util.h"
#include "widgets/result_tree_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace storetest;

namespace {

// Stands for the results window.
class FakeWindow : public ResultTreeWindow {
public:
    QTreeWidget* resultLeftTree() override { return &tree; }
    void setScanProgressText(const QString& text) override { progressText = text; }
    void SetScanInfoText(const QString& first, const QString& second) override { infoText = {first, second}; }
    void checkTreeViewButton() override { ++treeViewButtonChecked; }

    MyLeftTreeWidget tree;
    QString progressText;
    QStringList infoText;
    int treeViewButtonChecked = 0;
};

// Counts the item itself and, by recursion, everything below it, so a root with two nested folders
// gives 3.
int countItems(QTreeWidgetItem* item)
{
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += countItems(item->child(i));
    return n;
}

// Posted events are delivered first, then whatever else is pending is processed. Without this call
// the queued batches would not have run and the tree would still look empty.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class FillerTest : public ::testing::Test {
protected:
    // Nine columns, because the tests read item texts up to column 8.
    FillerTest() { window.tree.setColumnCount(9); }
    ScratchSettings settings;
    GlobalApp app;
    // The store is built from app, so app has to be declared before it. A filler is local to its
    // test and therefore goes away before the window and store it was given.
    std::shared_ptr<FoundEntryStore> store = std::make_shared<FoundEntryStore>(app);
    FakeWindow window;
};

} // namespace

TEST(ResultTreeFillerStatic, IconSetsAndScaledSizes)
{
    struct Case {
        float scale;
        bool deleted;
        const char* path;
    };
    // Not every scale has images: 1.1 and 0.75 expect an empty path, while 2.0 shares the 144-DPI
    // set with 1.5.
    const Case cases[] = {
        {1.0f, false, ":/images/Resources/96-DPI/img_Folder.png"},
        {1.0f, true, ":/images/Resources/96-DPI/img_FolderDeleted.png"},
        {1.25f, false, ":/images/Resources/120-DPI/img_Folder.png"},
        {1.5f, false, ":/images/Resources/144-DPI/img_Folder.png"},
        {2.0f, true, ":/images/Resources/144-DPI/img_FolderDeleted.png"},
        {1.1f, false, ""},
        {1.2499999f, false, ":/images/Resources/120-DPI/img_Folder.png"},   // six digits: 1.25
        {0.75f, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultTreeFiller::folderIconPath(c.scale, c.deleted), QString::fromLatin1(c.path)) << c.scale;
    // 18 times 1.25 is 22.5 and 22 is expected, so a half is not rounded up.
    EXPECT_EQ(ResultTreeFiller::scaled(18, 1.25f), 22);
    EXPECT_EQ(ResultTreeFiller::scaled(700, 1.5f), 1050);
}

TEST_F(FillerTest, RootAndFolderItems)
{
    const float scale = 1.25f;
    ResultTreeFiller filler(store, window, scale);
    std::vector<ulong> expanded;
    // Ids are collected in order, so the later comparison checks both which folder was asked for
    // and that it was asked for only once.
    QObject::connect(&filler, &ResultTreeFiller::expandRequested, [&](ulong id) { expanded.push_back(id); });
    auto list = std::make_shared<DriveList>();
    DriveListNode node;
    node.kind = kVolume;
    node.volume = VolumeRecord{};
    node.volume->label = QStringLiteral("Local Disk");
    node.volume->rootPath = QStringLiteral("C:\\");
    // The current drive is given the address of a local node, which is why the test sets it back
    // to null before it ends.
    app.drives.setCurrentDrive(list, &node);
    app.scan.DeepScanFlag = 1;
    settings.store().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), true);
    // A count of 2 is reached with two folders: Documents is the first item, Old the second, and
    // the request names Old's parent, 10.
    settings.store().setProductValue(QStringLiteral("TreeExpandCount"), 2);

    store->CreateResultRoot(kScannerFat);
    FoundEntryRecord docs = folderRecord(10, 1);
    store->AddFoundEntry(docs, QStringLiteral("Documents"), kScannerFat);
    FoundEntryRecord gone = folderRecord(11, 10);
    gone.flags = kEntryDeleted;
    store->AddFoundEntry(gone, QStringLiteral("Old"), kScannerFat);
    FoundEntryRecord file = fileRecord(12, 10);
    store->AddFoundEntry(file, QStringLiteral("a.txt"), kScannerFat);
    store->FlushPending();
    EXPECT_EQ(window.tree.topLevelItemCount(), 0) << "items are made by queued batches";
    settle();

    ASSERT_EQ(window.tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = window.tree.topLevelItem(0);
    EXPECT_EQ(root, filler.resultRootItem());
    // The caption joins the volume label with the root path less its backslash: "Local Disk" and
    // "C:\" give "Local Disk (C:)".
    EXPECT_EQ(root->text(0), QStringLiteral("Local Disk (C:)"));
    EXPECT_EQ(root->toolTip(0), QStringLiteral("Local Disk (C:)"));
    // Column 1 holds the entry's id and column 2 its parent's id; the root has parent 0.
    EXPECT_EQ(root->text(1), QStringLiteral("1"));
    EXPECT_EQ(root->text(2), QStringLiteral("0"));
    EXPECT_EQ(root->text(5), QStringLiteral("1"));
    EXPECT_EQ(root->text(8), QStringLiteral("1"));
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(root->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(root->font(0).family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(root->font(0).pointSize(), 10);
    EXPECT_EQ(root->textAlignment(0), int(Qt::AlignLeft | Qt::AlignVCenter));
    // The sizes follow the scale of 1.25: 18 becomes 22 as in the static test, and the header's
    // 875 is 700 times 1.25.
    EXPECT_EQ(root->sizeHint(0), QSize(22, 22));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(window.tree.iconSize(), QSize(20, 20));
    EXPECT_EQ(window.tree.header()->sectionSize(0), 875);
    EXPECT_EQ(window.progressText, QStringLiteral("Creating Tree"));
    EXPECT_EQ(window.infoText, (QStringList{QStringLiteral("Software is listing all recoverable data for your preview."),
                                            QStringLiteral("Please wait.")}));
    EXPECT_EQ(window.treeViewButtonChecked, 0);

    ASSERT_EQ(root->childCount(), 1) << "files get no items";
    QTreeWidgetItem* folder = root->child(0);
    EXPECT_EQ(folder, filler.itemForFolderId(10));
    EXPECT_EQ(folder->text(0), QStringLiteral("Documents"));
    EXPECT_EQ(folder->text(1), QStringLiteral("10"));
    EXPECT_EQ(folder->text(2), QStringLiteral("1"));
    EXPECT_EQ(folder->text(5), QStringLiteral("1"));
    EXPECT_EQ(folder->text(8), QStringLiteral("1"));
    EXPECT_EQ(folder->font(2).family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(folder->checkState(0), Qt::Checked);
    ASSERT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("Old"));
    // This is still Documents although Old was added later, so it is not simply the newest item.
    EXPECT_EQ(filler.lastFolderItem(), folder);
    EXPECT_EQ(expanded, std::vector<ulong>{10}) << "the second folder item of the run expands its parent";

    // A rename reaches the item of that entry.
    FoundEntryRecord entry = folderRecord(11, 10);
    store->ReplaceFoundDirName(entry, QStringLiteral("Older"));
    store->FlushPending();
    settle();
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("Older"));

    // A release empties the tree; the next root starts again.
    store->release();
    settle();
    EXPECT_EQ(window.tree.topLevelItemCount(), 0);
    EXPECT_EQ(filler.itemForFolderId(10), nullptr);
    EXPECT_EQ(filler.itemsMadeOffGuiThread(), 0u);
    app.drives.setCurrentDrive(nullptr, nullptr);
}

TEST_F(FillerTest, RootItemOfALoadedResultAndFolderEntries)
{
    ResultTreeFiller filler(store, window, 1.1f);
    // The root gets id 2 here, which is why the folder Users names 2 as its parent.
    store->CreateRootRecord(2);
    store->CreateRootItem();
    FoundEntryRecord a = folderRecord(16, 2, kEntryHfs);
    store->AddFolderEntry(a, QStringLiteral("Users"));
    // Its parent 39 is never added, and it has no name either. The item is expected under the root
    // with its id, 40, as the caption.
    FoundEntryRecord orphan = folderRecord(40, 39, kEntryHfs);
    orphan.flags = kEntryDeleted;
    store->AddFolderEntry(orphan, QString());
    store->FlushPending();
    settle();

    ASSERT_EQ(window.tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = window.tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QString()) << "no drive: an empty caption";
    EXPECT_TRUE(root->toolTip(0).isEmpty());
    EXPECT_EQ(window.treeViewButtonChecked, 1);
    EXPECT_EQ(filler.newTreeItem(), root);
    ASSERT_EQ(root->childCount(), 2) << "the orphan goes under the root, not under Users";
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("40"));
    EXPECT_TRUE(root->child(1)->icon(0).isNull()) << "no image set at scale 1.1";
    EXPECT_EQ(root->child(1)->font(1), QTreeWidgetItem().font(1)) << "only column 0 has the font";
}

TEST_F(FillerTest, AWorkerAddsEntriesWhileTheGuiThreadRuns)
{
    ResultTreeFiller filler(store, window, 1.0f);
    constexpr std::uint32_t kEntries = 100'000;
    std::atomic<bool> done{false};
    // A plain integer is enough: only the worker writes it, and the GUI thread reads it after the
    // join.
    std::uint32_t folders = 0;

    std::thread worker([&] {
        store->CreateResultRoot(kScannerNtfs);
        // 5 is the id of the root here, so the first files and the first folder go directly under
        // it.
        std::uint32_t lastFolder = 5;
        for (std::uint32_t i = 1; i <= kEntries; ++i) {
            const std::uint32_t id = 100 + i;
            if (i % 10 == 0) {
                // Nest folders a few levels deep, some under the root.
                const std::uint32_t parent = (i % 70 == 0) ? 5 : lastFolder;
                // The folder at 70 goes under the root, the one at 80 under 70 and so on up to
                // 130; at 140 a new chain starts. No chain is deeper than seven folders.
                FoundEntryRecord r = folderRecord(id, parent, kEntryNtfs);
                store->AddFoundEntry(r, QStringLiteral("dir%1").arg(i), kScannerNtfs);
                lastFolder = id;
                ++folders;
            } else {
                FoundEntryRecord r = fileRecord(id, lastFolder, 1000 + i, kEntryNtfs);
                store->AddFoundEntry(r, QStringLiteral("file%1.jpg").arg(i), kScannerNtfs);
            }
        }
        store->FlushPending();
        done = true;
    });

    // The GUI thread keeps running, and reads the store while it grows.
    std::size_t reads = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        reads += store->childrenOf(5).size() + store->entriesById(150).size();
        if (QTreeWidgetItem* root = filler.resultRootItem())
            reads += static_cast<std::size_t>(root->childCount());
    });
    reader.start(5);
    QElapsedTimer clock;
    clock.start();
    // Events are pumped in slices of up to 20 ms, so queued batches and the reader timer run while
    // the worker is still adding. The pumping stops after 120 seconds even if the worker has not
    // finished.
    while (!done && clock.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    reader.stop();
    // Batches queued after the last pass of the loop still have to run before the items are
    // counted.
    settle();

    ASSERT_EQ(window.tree.topLevelItemCount(), 1);
    // Every tenth of the 100,000 entries is a folder, so 10,000 folders and the root make 10,001
    // items. The store's own size counts files as well.
    EXPECT_EQ(countItems(window.tree.topLevelItem(0)), static_cast<int>(folders) + 1);
    EXPECT_EQ(filler.itemsMade(), folders + 1);
    EXPECT_EQ(filler.itemsMadeOffGuiThread(), 0u);
    EXPECT_EQ(store->size(), kEntries + 1);
    // Shows that the timer really read data from the store or the tree during the run.
    EXPECT_GT(reads, 0u);
    // Every folder's item is where the store says.
    for (std::uint32_t id : {110u, 700u, 99'990u}) {
        QTreeWidgetItem* item = filler.itemForFolderId(100 + id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->text(1), QString::number(100 + id));
        EXPECT_EQ(item->parent()->text(1), QString::number(store->entriesById(100 + id).at(0)->record.parentId));
    }
}
