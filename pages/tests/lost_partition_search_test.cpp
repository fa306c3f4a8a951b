// The lost-partition page's behaviour offscreen, with a fake search that
// replays the worker's signals: the states the page goes through, the stop
// question, the found-partition rows, the source lists, and the drive-list
// refresh after a device change.
#include "page_fixture.h"
#include "pages/lost_partition_page.h"
#include "pages/scan_start.h"

#include "core/drive_reload.h"
#include "lostpartition/lost_volume_file.h"
#include "lostpartition/volume_recognisers.h"
#include "startup/device_routing.h"
#include "startup/wait_class.h"
#include "core/size_text.h"
#include "platform/block_device_providers.h"
#include "tests/support/failing_source.h"
#include "platform/device_watcher.h"
#include "tests/support/test_util.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/wait_dialogs.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// One source disk for diskList(). The model and serial reach the node only when kind is
// kFixedDisk; for other kinds they are ignored, so the removable disks here pass empty strings.
struct DiskSpec {
    std::uint8_t kind;
    std::uint16_t id;
    const char* model;
    const char* serial;
    const char* size;
};

// A list of disks as the drive-list builder makes it.
std::shared_ptr<DriveList> diskList(std::initializer_list<DiskSpec> disks)
{
    auto list = std::make_shared<DriveList>();
    // Drive numbers follow the position in the list and not the id. In the rebuilt list of
    // DeviceRefreshTest the disk with id 5 stands second and gets 0x81, so the page titles it
    // "Drive 1".
    std::uint8_t number = 0x80;
    for (const DiskSpec& d : disks) {
        DriveListNode& n = list->append(d.kind, d.id);
        DiskRecord r;
        r.driveNumber = number++;
        // The same sector count goes into each record whatever its size text says. The size column
        // is compared with sizeText, so the two need not agree.
        r.totalSectors = 1u << 20;
        r.sizeText = QString::fromLatin1(d.size);
        // A disk of another kind keeps an empty identity. The page then has no model or serial to
        // build a title from and shows "Drive 2" and "--" for the removable disk of the fixture.
        if (d.kind == kFixedDisk) {
            DiskIdentityRecord identity;
            identity.model = d.model;
            identity.serial = d.serial;
            r.identity = identity;
        }
        // The record is copied into the node, so the identity has to be filled in before this
        // line; a later change to r would not reach the list.
        n.disk = r;
    }
    return list;
}

// A found partition as the worker reports it.
std::unique_ptr<DriveListNode> foundNode(std::uint16_t id, const char* fs, std::uint64_t start, const char* size)
{
    // The caller owns the node, as the worker owns what it reports. Flags 0x03 sets two low bits
    // so that a copy in the drive list can be told from its source: the copy carries 0x13 and this
    // node stays 0x03.
    auto n = std::make_unique<DriveListNode>();
    n->kind = kLostVolumeQuick;
    n->id = id;
    n->flags = 0x03;
    VolumeRecord v;
    v.fsName = QString::fromLatin1(fs);
    v.startSector = start;
    v.sectorCount = 1000;
    v.sizeText = QString::fromLatin1(size);
    n->volume = v;
    return n;
}

// The column count comes from the tree, so the row must already be in one; a detached item has no
// treeWidget(). Columns the row has no text for come back as empty strings, which the history
// row's expected texts rely on.
QStringList rowTexts(const QTreeWidgetItem* row)
{
    QStringList texts;
    for (int c = 0; c < row->treeWidget()->columnCount(); ++c)
        texts << row->text(c);
    return texts;
}

// Fixture with the page on a three-disk list and no search thread running. The fake starter
// records the request and the tests then emit the thread object's signals themselves. Checks right
// after an emit depend on the page's slots having already run, so the emits have to stay on the
// page's own thread.
class LostPartitionSearchTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        GlobalApp& app = GlobalAppInstance();
        // The list goes in before makePage(), because the page fills its disk rows from it while
        // it is set up. The ids 0 to 2 equal the row numbers, which several tests use to compare a
        // row index with a node id.
        app.drives.list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"},
                                    {kFixedDisk, 1, "ST2000DM008", "ZFL1", "1.82 TB"},
                                    {kRemovableDisk, 2, "", "", "14.91 GB"}});
        // The application object is shared by the tests in the process, so choices and flags a
        // former test may have left are put back to their idle values here and again in
        // TearDown().
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.LostPartitionDisk = -1;
        app.scan.StopRequested = 0;
        app.scan.ScanInProgress = 0;
        // The ids 300 to 302 stay clear of the disks' ids, so findById() cannot mix them up. The
        // start sectors follow from the size texts: 2048 plus 1 GiB (2097152 sectors) is 2099200,
        // and plus 512 MiB (1048576 sectors) is 3147776.
        found.push_back(foundNode(300, "NTFS", 2048, "1.00 GB"));
        found.push_back(foundNode(301, "FAT32", 2099200, "512.00 MB"));
        found.push_back(foundNode(302, "exFAT", 3147776, "2.00 GB"));
        makePage();
    }
    // A new page with the fake search.
    void makePage()
    {
        // The new page is built before the assignment destroys the old one, so for a moment both
        // exist. A caller that needs the old page gone first resets it beforehand, as renewPage()
        // does.
        page = std::make_unique<SearchLostPartition>();
        // Answering true tells the page that the search was started, though nothing runs. The page
        // then waits for the begin signal, which a test has to emit.
        page->searchStarter = [this](std::uint8_t mode, std::uint8_t image) {
            starts.push_back({mode, image});
            return true;
        };
        // Looks the pointer up by address alone and does not read through it, so a pointer that is
        // not in found gives null and the page adds no row. The list is searched at the time of
        // the call, so nodes a test adds or removes later count.
        page->reportedNode = [this](const void* node) -> const DriveListNode* {
            for (const auto& n : found)
                if (n.get() == node)
                    return n.get();
            return nullptr;
        };
        page->ResetSearchPage();
        page->SetImageSource(false);
    }
    void TearDown() override
    {
        // The page goes first, while the list its rows name is still in place. The current drive
        // is cleared before the list is replaced, so that it does not outlive the node it was
        // taken from.
        page.reset();
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        app.drives.LostPartitionDisk = -1;
        app.scan.StopRequested = 0;
        app.scan.LostPartitionScanSaved = 0;
        app.ui.UiLanguage = {};
        PageTest::TearDown();
    }

    // Gives null when the row does not exist, so tests check topLevelItemCount() before they read
    // texts from a row whose presence is in question.
    QTreeWidgetItem* diskRow(int i) const { return page->diskTree->topLevelItem(i); }

    // Chooses a source as a click does. Setting the current item from code does not emit
    // itemClicked, so the slot is called directly after it; without that call the page would not
    // learn of the choice.
    void clickSource(int i)
    {
        QTreeWidgetItem* row = diskRow(i);
        page->diskTree->setCurrentItem(row);
        page->GetDiskForSearch(row, 0);
    }

    // The worker's quick search, replayed: begin, three reports, end.
    void replaySearch(bool deep = false)
    {
        // The same nodes are reported for both kinds; only the begin and end signals differ. Begin
        // and end must be of one kind, since the page shows different states after a quick and a
        // deep search.
        ThreadForSearchVolume& t = page->searchThread;
        Q_EMIT(deep ? t.InitDeepSearchLostVolume() : t.InitQuickSearchLostVolume());
        Q_EMIT t.SetMaxProgressValue(100);
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Three nodes give 0, 30 and 60 of the maximum 100, so the replay ends without
            // reaching the full mark. Completion comes from the finish signal, not from the
            // progress.
            Q_EMIT t.SetProgressValue(static_cast<ulong>(30 * i));
            Q_EMIT t.AddSearchDrive(found[i].get(), QStringLiteral("Std Vol %1").arg(i + 1), 1, 128);
        }
        Q_EMIT(deep ? t.FinishDeepSearchLostVolume() : t.FinishQuickSearchLostVolume());
    }

    // What the page asked of the starter: mode is 0 for the quick search and 1 for the deep one;
    // image is 1 when the source is an image file and 0 for a disk.
    struct Start {
        std::uint8_t mode, image;
    };
    // One entry for each search the page really asked for. A click it refuses adds none, so the
    // size shows whether a guard held.
    std::vector<Start> starts;
    // Owns the reported nodes. The page gets their addresses, and since the vector holds pointers,
    // adding a node does not move the others. Shrinking it destroys the nodes cut off, so they
    // must not be reported after that.
    std::vector<std::unique_ptr<DriveListNode>> found;
    std::unique_ptr<SearchLostPartition> page;
};

// What the page shows in one state.
struct StateRow {
    // A label for the failure trace; expectState() does not compare it.
    const char* state;
    bool search;        // Search enabled
    bool hint;          // deep-scan hint shown
    bool deepShown;     // Deep Scan button shown
    // Kept apart from deepShown because the two part ways: after a deep search the button is still
    // shown but disabled, while after a quick search it is shown and enabled.
    bool deepEnabled;
    bool scan;          // Scan enabled
    bool progress;      // the progress line shown
    bool foundEnabled;  // found-partition list enabled
    bool leaving;       // the six tool-bar controls enabled
    bool saveScan;
    int rows;           // found-partition rows
};

// Reads the page's state without showing it. isVisibleTo() tells whether a widget would be visible
// if the page were; isVisible() would be false for all of them here, as the state table runs on a
// page that was not shown.
StateRow observe(const SearchLostPartition& p, const char* state)
{
    // True only when the six controls are all enabled. One disabled control gives the same false
    // as six, so a false here says that leaving is blocked somewhere, not everywhere.
    const bool leaving = p.BackButton->isEnabled() && p.HomeButton->isEnabled() && p.AboutButton->isEnabled() &&
                         p.SettingsButton->isEnabled() && p.FlatMenuButton->isEnabled() &&
                         p.ResumeRecoveryButton->isEnabled();
    const bool progress = p.searchingLabel->isVisibleTo(&p) && p.percentLabel->isVisibleTo(&p) &&
                          p.searchProgressBar->isVisibleTo(&p) && p.stopButton->isVisibleTo(&p);
    // The values go in by position and most are bools, so a pair in the wrong order would still
    // compile. A new field needs the same place in StateRow, here and in the rows of the table.
    return {state,
            p.searchButton->isEnabled(),
            p.deepScanHintLabel->isVisibleTo(&p),
            p.deepScanButton->isVisibleTo(&p) && p.deepScanIconLabel->isVisibleTo(&p),
            p.deepScanButton->isEnabled(),
            p.scanButton->isEnabled(),
            progress,
            p.foundVolumeTree->isEnabled(),
            leaving,
            p.SaveScanAction->isEnabled(),
            p.foundVolumeTree->topLevelItemCount()};
}

// Compares field by field, so that a failure names the control, with the wanted state's label as
// trace.
void expectState(const StateRow& got, const StateRow& want)
{
    SCOPED_TRACE(want.state);
    EXPECT_EQ(got.search, want.search);
    EXPECT_EQ(got.hint, want.hint);
    EXPECT_EQ(got.deepShown, want.deepShown);
    EXPECT_EQ(got.deepEnabled, want.deepEnabled);
    EXPECT_EQ(got.scan, want.scan);
    EXPECT_EQ(got.progress, want.progress);
    EXPECT_EQ(got.foundEnabled, want.foundEnabled);
    EXPECT_EQ(got.leaving, want.leaving);
    EXPECT_EQ(got.saveScan, want.saveScan);
    EXPECT_EQ(got.rows, want.rows);
}

// The steps are one walk through the page: each one starts from the state the step before left, so
// a row cannot be moved or taken out alone. The wanted row describes the whole page after the
// step, including what must not have changed.
TEST_F(LostPartitionSearchTest, TheStatesOfASearchFollowTheTable)
{
    GlobalApp& app = GlobalAppInstance();
    struct Step {
        std::function<void()> act;
        StateRow want;
    };
    const std::vector<Step> steps = {
        // Scan keeps the state it had (enabled on a new page) until a search begins.
        {[] {}, {"start", false, false, false, false, true, false, false, true, false, 0}},
        {[&] { clickSource(1); }, {"source chosen", true, false, false, false, true, false, false, true, false, 0}},
        {[&] { page->searchButton->click(); }, {"search asked", true, false, false, false, true, false, false, false, false, 0}},
        {[&] { Q_EMIT page->searchThread.InitQuickSearchLostVolume(); },
         {"searching", false, false, false, false, false, true, true, false, false, 0}},
        {[&] {
             // The rows appear as the reports come in, while the page still counts as searching:
             // the list is enabled but nothing can be saved and the tool-bar controls stay locked.
             for (std::size_t i = 0; i < found.size(); ++i)
                 Q_EMIT page->searchThread.AddSearchDrive(found[i].get(), QStringLiteral("Std Vol %1").arg(i + 1), 1, 128);
         },
         {"searching, three reported", false, false, false, false, false, true, true, false, false, 3}},
        {[&] { Q_EMIT page->searchThread.FinishQuickSearchLostVolume(); },
         {"found (quick)", false, true, true, true, false, false, true, true, true, 3}},
        {[&] { page->GetLostVolumeForRecovery(page->foundVolumeTree->topLevelItem(1), 0); },
         {"volume chosen", false, true, true, true, true, false, true, true, true, 3}},
        {[&] { page->deepScanButton->click(); }, {"deep asked", false, true, true, true, true, false, true, false, true, 3}},
        {[&] {
             // This deep search reports nothing, yet the three rows of the quick search remain,
             // since a deep search adds to them. The volume chosen before does not stay chosen:
             // Scan, enabled in the two steps before, is disabled again.
             Q_EMIT page->searchThread.InitDeepSearchLostVolume();
             Q_EMIT page->searchThread.FinishDeepSearchLostVolume();
         },
         {"found (deep)", false, false, true, false, false, false, true, true, true, 3}},
        {[&] { page->ResetSearchPage(); }, {"start again", false, false, false, false, false, false, false, true, false, 0}},
    };
    for (const Step& step : steps) {
        step.act();
        expectState(observe(*page, step.want.state), step.want);
    }
    // Quick first, then deep, both of the disk.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].mode, 0);
    EXPECT_EQ(starts[1].mode, 1);
    EXPECT_EQ(starts[0].image, 0);
    // The source's id, 1 for the second row. Starting again empties the page but leaves this value
    // alone.
    EXPECT_EQ(app.drives.LostPartitionDisk, 1);
}

// Follows found partitions from the report to the next search: their rows, the copies in the drive
// list, the reports that are refused, the hand-over to Scan, and the removal when another quick
// search starts.
TEST_F(LostPartitionSearchTest, FoundRowsCarryTheCopiedNodeTextsAndTheListedBit)
{
    GlobalApp& app = GlobalAppInstance();
    clickSource(0);
    page->searchButton->click();
    replaySearch();
    EXPECT_EQ(page->selectPartitionLabel->text(), QStringLiteral("Partitions Found"));
    EXPECT_EQ(page->partitionHeadingKind, 3);
    const QStringList want[] = {
        {QStringLiteral("Std Vol 1"), QStringLiteral("300"), QStringLiteral("Local Disk"), QStringLiteral("FIXED"),
         QStringLiteral("1.00 GB"), QStringLiteral("NTFS"), QStringLiteral("2048")},
        {QStringLiteral("Std Vol 2"), QStringLiteral("301"), QStringLiteral("Local Disk"), QStringLiteral("FIXED"),
         QStringLiteral("512.00 MB"), QStringLiteral("FAT32"), QStringLiteral("2099200")},
        {QStringLiteral("Std Vol 3"), QStringLiteral("302"), QStringLiteral("Local Disk"), QStringLiteral("FIXED"),
         QStringLiteral("2.00 GB"), QStringLiteral("exFAT"), QStringLiteral("3147776")},
    };
    ASSERT_EQ(page->foundVolumeTree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* row = page->foundVolumeTree->topLevelItem(i);
        // The columns are name, id, description, type, size, file system and start sector. Code
        // that takes a node from a row reads the id in column 1, so their order matters beyond the
        // display.
        EXPECT_EQ(row->columnCount(), 7);
        EXPECT_EQ(rowTexts(row), want[i]);
        EXPECT_EQ(row->textAlignment(6), int(Qt::AlignCenter));
        // The drive list holds a copy with bit 4 set and bits 0-3 kept; the
        // worker's node is not written.
        const DriveListNode* copy = app.drives.list->findById(static_cast<std::uint16_t>(300 + i));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, found[std::size_t(i)].get());
        EXPECT_EQ(copy->flags, 0x13);
        EXPECT_EQ(found[std::size_t(i)]->flags, 0x03);
    }
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 0);
    EXPECT_TRUE(page->SaveScanAction->isEnabled());

    // A node of another kind, or one that is no reported node, adds nothing.
    DriveListNode other = *found[0];
    // A local copy, so it differs from the reported nodes in both address and kind. Reporting it
    // must add nothing, because the lookup by address does not know it.
    other.kind = kVolume;
    Q_EMIT page->searchThread.AddSearchDrive(&other, QStringLiteral("x"), 1, 128);
    // Now the lookup does know the node, so its kind kVolume is the one thing left that can keep
    // it out. Together with the report before, this checks both conditions apart.
    found.push_back(std::make_unique<DriveListNode>(other));
    Q_EMIT page->searchThread.AddSearchDrive(found.back().get(), QStringLiteral("x"), 1, 128);
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 3);

    // Scan takes the selected row again, also after the source was clicked.
    std::vector<QObject*> handedOver;
    // Replaces the step that would open a results window. The starter that was installed comes
    // back as the result and has to be kept, since it is shared by the whole process.
    pages::ScanStarter previous = pages::setScanStarter([&](QObject* p, bool deep) {
        EXPECT_FALSE(deep);
        handedOver.push_back(p);
    });
    page->foundVolumeTree->setCurrentItem(page->foundVolumeTree->topLevelItem(1));
    page->GetLostVolumeForRecovery(page->foundVolumeTree->topLevelItem(1), 0);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->id, 301);
    clickSource(0);
    EXPECT_EQ(app.drives.CurrentDrive->id, 0) << "the source is current again";
    // Shown first, so that the page being hidden after the click is the work of Scan and not the
    // state it had from the start.
    page->show();
    page->scanButton->click();
    // Put back before the checks on what was handed over, because the lambda refers to a vector
    // that ends with this test.
    pages::setScanStarter(std::move(previous));
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], page.get());
    EXPECT_EQ(app.drives.CurrentDrive->id, 301);
    EXPECT_FALSE(page->isVisible());

    // The next quick search takes the found partitions out of the list first.
    page->show();
    page->OnThisPage();
    clickSource(1);
    page->searchButton->click();
    std::size_t left = 0;
    // Counts by kind and not by id, so a found partition left under another id would be noticed
    // too.
    app.drives.list->forEach([&](const DriveListNode& n) { left += n.kind == kLostVolumeQuick ? 1 : 0; });
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 0);
    EXPECT_EQ(app.drives.CurrentDrive->id, 1);
    Q_EMIT page->searchThread.InitQuickSearchLostVolume();
    Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
    EXPECT_FALSE(page->SaveScanAction->isEnabled()) << "nothing found, nothing to save";
}

TEST_F(LostPartitionSearchTest, ClicksDuringASearchChangeNothing)
{
    GlobalApp& app = GlobalAppInstance();
    clickSource(0);
    page->searchButton->click();
    Q_EMIT page->searchThread.InitQuickSearchLostVolume();
    EXPECT_EQ(page->diskTree->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(page->foundVolumeTree->selectionMode(), QAbstractItemView::NoSelection);
    // The slot is called directly, past the view's NoSelection mode, so the page's own guard has
    // to refuse it. Row 2 would otherwise become the source and the id 0 below would change to 2.
    page->GetDiskForSearch(diskRow(2), 0);
    EXPECT_EQ(app.drives.LostPartitionDisk, 0);
    EXPECT_EQ(app.drives.CurrentDrive->id, 0);
    // Called as slots because click() on a disabled button does nothing and would prove little.
    // The one entry in starts is the search that is running.
    page->OnQuickSearchLostVolume();
    page->OnDeepSearchLostVolume();
    EXPECT_EQ(starts.size(), 1u);
    Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
    EXPECT_EQ(page->foundVolumeTree->selectionMode(), QAbstractItemView::SingleSelection);
    // The Search button stays disabled on the same source; another and then
    // the first enable it again.
    clickSource(0);
    EXPECT_FALSE(page->searchButton->isEnabled());
    clickSource(2);
    EXPECT_TRUE(page->searchButton->isEnabled());
    clickSource(0);
    EXPECT_TRUE(page->searchButton->isEnabled());
}

// The found-partition list shows what the search of the chosen source
// found: choosing another disk takes the rows (and Deep Scan and Scan) out
// of reach, choosing the searched disk again brings them back, and the
// other disk's own search lists only its partitions.
TEST_F(LostPartitionSearchTest, TheFoundListShowsOnlyTheChosenSourcesResults)
{
    GlobalApp& app = GlobalAppInstance();
    // Lists the rows that are not hidden. The page keeps the rows of a searched disk in the tree
    // while another source is chosen, so topLevelItemCount() alone would not tell what the user
    // can see.
    const auto shownRows = [&] {
        QStringList shown;
        for (int i = 0; i < page->foundVolumeTree->topLevelItemCount(); ++i)
            if (!page->foundVolumeTree->topLevelItem(i)->isHidden())
                shown << page->foundVolumeTree->topLevelItem(i)->text(0);
        return shown;
    };
    clickSource(1);
    page->searchButton->click();
    replaySearch();
    ASSERT_EQ(shownRows(), (QStringList{"Std Vol 1", "Std Vol 2", "Std Vol 3"}));
    // A volume is chosen so that Scan is enabled before the source changes; otherwise the disabled
    // Scan in the steps below would show nothing.
    page->foundVolumeTree->topLevelItem(1)->setSelected(true);
    page->GetLostVolumeForRecovery(page->foundVolumeTree->topLevelItem(1), 0);
    ASSERT_TRUE(page->scanButton->isEnabled());

    struct Step {
        int source;
        QStringList shown;
        bool deep, scan, search;
    };
    // Coming back to disk 1 restores the rows and Deep Scan but not Scan: the volume has to be
    // chosen again. Search is enabled in all three steps, since each of them changes the source.
    const Step steps[] = {
        {0, {}, false, false, true},
        {1, {"Std Vol 1", "Std Vol 2", "Std Vol 3"}, true, false, true},
        {2, {}, false, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.source);
        clickSource(step.source);
        EXPECT_EQ(shownRows(), step.shown);
        EXPECT_EQ(page->deepScanButton->isEnabled(), step.deep);
        EXPECT_EQ(page->deepScanHintLabel->isVisibleTo(page.get()), step.deep);
        EXPECT_EQ(page->scanButton->isEnabled(), step.scan);
        EXPECT_EQ(page->searchButton->isEnabled(), step.search);
        // Scan takes no partition of another disk.
        page->OnScan();
        // The ids equal the row numbers in this fixture. OnScan() was called directly, as the
        // button is disabled, and must leave the source disk as the current drive instead of
        // taking the volume chosen earlier.
        EXPECT_EQ(app.drives.CurrentDrive->id, step.source);
    }

    // The other disk's search: its own rows only.
    found.resize(1);
    // One node is left to report. The tree's count of 1 below includes hidden rows, so it shows
    // that the new quick search removed the three rows of disk 1 and did not just hide them.
    page->searchButton->click();
    replaySearch();
    EXPECT_EQ(shownRows(), QStringList{"Std Vol 1"});
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 1);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(app.drives.LostPartitionDisk, 2);
    // Back on the first disk nothing of the second disk's search is listed.
    clickSource(1);
    // The earlier results of disk 1 went with the search of disk 2, so choosing it again brings
    // back nothing, and Deep Scan stays off because no quick search result stands for it.
    EXPECT_EQ(shownRows(), QStringList{});
    EXPECT_FALSE(page->deepScanButton->isEnabled());
}

// A stop request may be set only when the question was closed through a button, the button was
// Yes, and the search is still running at that moment. Each row that expects 0 breaks one of these
// conditions.
TEST_F(LostPartitionSearchTest, AYesToStopCountsOnlyWhileTheSearchRuns)
{
    struct Case {
        const char* name;
        bool yes;
        // Passed back as the result of runQuestion. In the row "dismissed" Yes is checked while
        // this is false, so the page must look at both; reading the button alone would stop the
        // search.
        bool answered;       // closed through a button
        bool endsWhileOpen;  // the search's end arrives while the question is open
        bool searching;      // a search was running when Stop was clicked
        int stop;
    };
    const Case cases[] = {
        {"yes while running", true, true, false, true, 1},
        {"no while running", false, true, false, true, 0},
        {"dismissed", true, false, false, true, 0},
        {"yes after the end", true, true, true, true, 0},
        {"yes with no search", true, true, false, false, 0},
    };
    GlobalApp& app = GlobalAppInstance();
    clickSource(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the request at 1, which the next cases would take for their own
        // result.
        app.scan.StopRequested = 0;
        // The slot is called instead of the button, because Search stays disabled on a source that
        // was just searched and the cases share one source.
        if (c.searching) {
            page->OnQuickSearchLostVolume();
            Q_EMIT page->searchThread.InitQuickSearchLostVolume();
        }
        int asked = 0;
        // Stands for the dialog's modal run: it inspects the dialog, may end the search while the
        // question is open, and then marks a button. It runs inside OnStop(), so the count is
        // already 1 when that returns.
        page->runQuestion = [&](ExtendedMessageDlg* dlg) {
            ++asked;
            EXPECT_EQ(dlg->parentWidget(), page.get());
            EXPECT_FALSE(dlg->CancelButton->isVisibleTo(dlg));
            EXPECT_FALSE(dlg->ProceedButton->isVisibleTo(dlg));
            EXPECT_TRUE(dlg->YesButton->isVisibleTo(dlg));
            EXPECT_TRUE(dlg->NoButton->isVisibleTo(dlg));
            EXPECT_TRUE(dlg->NoButton->styleSheet().contains(QStringLiteral("img_MediumButtonActive.png")));
            EXPECT_TRUE(dlg->textEdit->toPlainText().contains(
                QStringLiteral("Scanning process cannot be resumed from the current stage.")));
            EXPECT_TRUE(dlg->textEdit->toPlainText().contains(QStringLiteral("Do you wish to abort the scanning process?")));
            if (c.endsWhileOpen)
                Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
            (c.yes ? dlg->YesButton : dlg->NoButton)->setChecked(true);
            return c.answered;
        };
        page->OnStop();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(app.scan.StopRequested.load(), c.stop);
        // Ends a search that is still running, so the next case can start its own. In "yes after
        // the end" the search has already ended inside the question, and in "yes with no search"
        // there was none.
        if (page->searchRunning())
            Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
    }
    app.scan.StopRequested = 0;
}

// The Stop question run by the dialog itself, still open when the search
// ends: the end closes it unanswered and is reported once; no stop request
// is left behind for the next search.
TEST_F(LostPartitionSearchTest, AStopQuestionStillOpenWhenTheSearchEndsCloses)
{
    GlobalApp& app = GlobalAppInstance();
    QStringList notices;
    page->showNotice = [&](const QString& text) { notices << text; };
    page->show();
    clickSource(0);
    page->searchButton->click();
    ThreadForSearchVolume& t = page->searchThread;
    Q_EMIT t.InitQuickSearchLostVolume();
    Q_EMIT t.AddSearchDrive(found[0].get(), QStringLiteral("Std Vol 1"), 1, 128);
    // 16384 sectors of 512 bytes are 8388608 bytes, the amount the notice at the end has to name.
    // Recording it also shows that the notice comes once although a question was open.
    t.unreadable()->add(16384, 16384);
    page->runQuestion = nullptr;   // the dialog's own modal run

    bool wasOpen = false;
    // Starts as true so that a question that was not seen open cannot pass: wasOpen would stay
    // false and this would stay true, and both are checked.
    bool openAfterEnd = true;
    QTimer ender;
    ender.setInterval(10);
    // Polls for the dialog from the event loop, since the question appears inside the page's own
    // code. Ticks that come before it is visible do nothing.
    QObject::connect(&ender, &QTimer::timeout, page.get(), [&] {
        auto* question = qobject_cast<ExtendedMessageDlg*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible())
            return;
        // Stopped before the end is emitted, so that no further tick can report the end a second
        // time.
        ender.stop();
        wasOpen = true;
        Q_EMIT t.FinishQuickSearchLostVolume();
        // Read straight after the emit, without returning to the event loop, so the page has to
        // close the question while it handles the end of the search.
        openAfterEnd = question->isVisible();
        if (openAfterEnd) {
            // Answered late, as a user would: the Yes must not count.
            question->YesButton->setChecked(true);
            question->accept();
        }
    });
    ender.start();
    // The timer is already running here, so the end of the search gets through whether OnStop()
    // returns at once or waits in the dialog.
    page->OnStop();
    // The question is opened without waiting; the search runs on meanwhile.
    testutil::spinUntil([&] { return wasOpen; });
    // Needed when the wait timed out without seeing the question; otherwise the timer would go on
    // looking for dialogs while the checks run.
    ender.stop();

    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(openAfterEnd) << "the question stayed open after the search's end";
    EXPECT_EQ(app.scan.StopRequested.load(), 0);
    EXPECT_FALSE(page->searchRunning());
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 1);
    EXPECT_TRUE(page->deepScanButton->isEnabled());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Parts of the disk could not be read (%1); volumes that lie there "
                                                  "may be missing from the list.")
                                       .arg(FormatByteSize(std::uint64_t{16384} * 512))});
}

// The percent is rounded down: 49999 of 50000 is 99.998 and shows 99%, so 100% appears at the
// maximum and not before. A maximum of 0 shows 0% instead of dividing by it.
TEST_F(LostPartitionSearchTest, ProgressShowsThePercentOfTheMaximum)
{
    struct Case {
        ulong max, value;
        const char* text;
    };
    const Case cases[] = {
        {100, 0, "0% Completed"},
        {100, 37, "37% Completed"},
        {100, 100, "100% Completed"},
        {50000, 25000, "50% Completed"},
        {50000, 49999, "99% Completed"},
        {0, 5, "0% Completed"},
    };
    for (const Case& c : cases) {
        page->OnMaxProgressValue(c.max);
        page->OnProgressValue(c.value);
        EXPECT_EQ(page->percentLabel->text(), QLatin1String(c.text)) << c.max << " " << c.value;
        // The bar keeps the raw value, 25000 of 50000 for instance, and not the percent. For a
        // maximum of 0 no particular bar value is asked for.
        EXPECT_EQ(page->searchProgressBar->value(), c.max == 0 ? page->searchProgressBar->value() : int(c.value));
    }
    page->OnProcessInfo(QStringLiteral("Reading Sector 16384 of 4194304"));
    EXPECT_EQ(page->searchingLabel->text(), QStringLiteral("Reading Sector 16384 of 4194304"));
}

TEST_F(LostPartitionSearchTest, ThePhysicalDiskListNamesAndNumbersTheDisks)
{
    GlobalApp& app = GlobalAppInstance();
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 3);
    EXPECT_EQ(page->pageHeadingKind, 1);
    EXPECT_EQ(page->imageSource, 0);
    // Disks are numbered by their drive numbers less 0x80, as the RAID
    // pages number them; a removable disk without a device name is named by
    // that number too.
    const QStringList want[] = {
        {QStringLiteral("WDC WD10EZEX (WX1)"), QStringLiteral("0"), QStringLiteral("Western Digital"),
         QStringLiteral("Physical Drive"), QStringLiteral("931.51 GB"), QStringLiteral("0"), QStringLiteral("1"),
         QStringLiteral("0")},
        {QStringLiteral("ST2000DM008 (ZFL1)"), QStringLiteral("1"), QStringLiteral("Seagate"),
         QStringLiteral("Physical Drive"), QStringLiteral("1.82 TB"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("0")},
        {QStringLiteral("Drive 2"), QStringLiteral("2"), QStringLiteral("--"), QStringLiteral("Removable Drive"),
         QStringLiteral("14.91 GB"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("0")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rowTexts(diskRow(i)), want[i]);
        // The node is renamed to its title; the stored name length is twice it.
        const DriveListNode* n = app.drives.list->findById(static_cast<std::uint16_t>(i));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->name, want[i][0]);
        // The builder's list left the node's own size text empty and filled only the disk record,
        // so this text was put there when the page listed the disk.
        EXPECT_EQ(n->sizeText, want[i][4].toLatin1());
        const QByteArray stored = n->encode();
        // "WDC WD10EZEX (WX1)" has 18 characters, so the stored byte is 36; "Drive 2" gives 14.
        // The cast to an unsigned byte matters for long names: 127 characters give 254, which a
        // signed char would show as negative.
        EXPECT_EQ(int(static_cast<std::uint8_t>(stored[952])), int(2 * want[i][0].size()));
        EXPECT_FALSE(diskRow(i)->icon(0).isNull());
    }
    EXPECT_EQ(page->diskTree->iconSize(), QSize(20, 20));
    EXPECT_EQ(diskRow(2)->textAlignment(3), int(Qt::AlignCenter));

    // No serial: "Untitled Disk"; a name longer than its field is cut to 127 units.
    app.drives.list = diskList({{kFixedDisk, 0, "wd3200", "", "298.09 GB"},
                                {kFixedDisk, 1, "", "", "1.00 GB"},
                                {kFixedDisk, 2, "HS40", "", "40.00 GB"}});
    DiskRecord& long3 = *app.drives.list->findById(2)->disk;
    // The title would be "HS40 (" plus 200 letters plus ")", 207 characters in all, so it has to
    // be cut to 127 when the node is renamed. Twice that is 254, which still fits the one-byte
    // length.
    long3.identity->serial = QByteArray(200, 'S');
    page->FillPhysicalDiskList();
    EXPECT_EQ(diskRow(0)->text(0), QStringLiteral("wd3200 (Untitled Disk)"));
    EXPECT_EQ(diskRow(0)->text(2), QStringLiteral("HardDrive"));
    // With neither model nor serial the title has no leading blank before the bracket. The maker
    // falls back to the general word, as it does for "wd3200", whose lower-case letters match no
    // entry.
    EXPECT_EQ(diskRow(1)->text(0), QStringLiteral("(Untitled Disk)"));
    EXPECT_EQ(diskRow(1)->text(2), QStringLiteral("HardDrive"));
    EXPECT_EQ(app.drives.list->findById(2)->name.size(), 127);
    EXPECT_EQ(diskRow(2)->text(2), QStringLiteral("Samsung"));
}

TEST_F(LostPartitionSearchTest, TheMakerTableGoesByTheFirstTwoCharacters)
{
    // The match is on exactly the first two characters and heeds case: "WD" gives Western Digital
    // but "wd" does not, and "Samsung SSD" misses because its second letter is a small a. A model
    // shorter than two characters gets the general word.
    const std::pair<const char*, const char*> cases[] = {
        {"ST1000DM003", "Seagate"}, {"WDC WD10", "Western Digital"}, {"wdc wd10", "HardDrive"},
        {"HTS541010", "Hitachi"},   {"MHV2040AH", "Fujitsu"},        {"SP2504C", "Samsung"},
        {"SV0802N", "Samsung"},     {"HD103SJ", "Samsung"},         {"HA250JC", "Samsung"},
        {"HS12UHE", "Samsung"},     {"S", "HardDrive"},             {"", "HardDrive"},
        {"Samsung SSD", "HardDrive"},
    };
    for (const auto& [model, maker] : cases)
        EXPECT_EQ(SearchLostPartition::DiskMakeFromModel(QString::fromLatin1(model)), QLatin1String(maker)) << model;
}

// Puts a disk, an image and a RAID node into one list and checks that each kind of source shows
// its own node and leaves the others out. The history view takes its row from the texts it is
// given and not from the list.
TEST_F(LostPartitionSearchTest, ImageRaidAndHistorySourcesListTheirOwnRows)
{
    GlobalApp& app = GlobalAppInstance();
    auto list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"}});
    DriveListNode& image = list->append(kImageFixedDisk, 257);
    image.imagePath = QStringLiteral("/srv/images/disk.img");
    image.sizeText = "3.73 GB";
    image.disk = DiskRecord{};
    DriveListNode& raid = list->append(kRaidDisk, 258);
    DiskRecord raidRecord;
    // 0xFF less 0x80 is 127, the number in the sixth column of the RAID row below. It comes from
    // the same rule that numbers the physical disks.
    raidRecord.driveNumber = 0xFF;
    raidRecord.sizeText = QStringLiteral("5.46 TB");
    raid.disk = raidRecord;
    app.drives.list = list;
    // Set to a real id so that the change to -1 can be seen: switching to images drops the source
    // chosen among the disks.
    app.drives.LostPartitionDisk = 0;

    page->SetImageSource(true);
    EXPECT_EQ(page->imageSource, 1);
    EXPECT_EQ(page->pageHeadingKind, 2);
    EXPECT_EQ(page->pageHeadingLabel->text(), QStringLiteral("Select Image to Search Lost Partition"));
    EXPECT_EQ(app.drives.LostPartitionDisk, -1);
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(diskRow(0)),
              (QStringList{QStringLiteral("/srv/images/disk.img"), QStringLiteral("257"), QStringLiteral("--"),
                           QStringLiteral("Disk Image"), QStringLiteral("3.73 GB"), QStringLiteral("1"),
                           QStringLiteral("3"), QStringLiteral("0")}));
    // An image row searches the image file.
    clickSource(0);
    page->searchButton->click();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].image, 1);
    EXPECT_EQ(app.drives.ImageFilePath, QStringLiteral("/srv/images/disk.img"));
    // The search is brought to its end before the source list changes, because the page ignores
    // clicks while one is running.
    Q_EMIT page->searchThread.InitQuickSearchLostVolume();
    Q_EMIT page->searchThread.FinishQuickSearchLostVolume();

    // Level 1 stands for a level without a title: the row is still listed, with an empty name, and
    // its other columns are the same.
    const std::pair<std::uint8_t, const char*> levels[] = {{kRaidLevel0, "RAID 0"}, {kRaidLevel5, "RAID 5"},
                                                           {kRaidLevel6, "RAID 6"}, {1, ""}};
    for (const auto& [level, title] : levels) {
        app.raid.level = level;
        page->FillRaidDiskList(false);
        EXPECT_EQ(page->imageSource, 0);
        EXPECT_EQ(page->pageHeadingKind, 3);
        ASSERT_EQ(page->diskTree->topLevelItemCount(), 1);
        EXPECT_EQ(rowTexts(diskRow(0)),
                  (QStringList{QLatin1String(title), QStringLiteral("258"), QStringLiteral("Virtual Drive"),
                               QStringLiteral("Physical Disk"), QStringLiteral("5.46 TB"), QStringLiteral("127"),
                               QStringLiteral("1"), QStringLiteral("1")}));
    }
    app.raid.level = 0;

    // The history view: one row without an id, which cannot be chosen.
    app.drives.LostPartitionDisk = -1;
    page->ShowHistorySource(QStringLiteral("WDC WD10EZEX (WX1)"), kFixedDisk, QStringLiteral("931.51 GB"));
    // Set by hand, as loading a file would do. While it is 1 the page ignores clicks on the
    // source, which the first click below checks; the second click comes after it is cleared, so
    // just the missing id can stop it.
    app.scan.LostPartitionResultsLoaded = 1;
    EXPECT_EQ(page->pageHeadingKind, 4);
    EXPECT_FALSE(page->searchButton->isEnabled());
    EXPECT_FALSE(page->deepScanButton->isEnabled());
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(diskRow(0)),
              (QStringList{QStringLiteral("WDC WD10EZEX (WX1)"), QString(), QStringLiteral("Western Digital"),
                           QStringLiteral("Physical Drive"), QStringLiteral("931.51 GB"), QStringLiteral("1"),
                           QStringLiteral("1"), QString()}));
    clickSource(0);
    EXPECT_EQ(app.drives.LostPartitionDisk, -1);
    EXPECT_FALSE(page->searchButton->isEnabled());
    app.scan.LostPartitionResultsLoaded = 0;
    clickSource(0);   // no id: no node, even with the guard gone
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);

    DriveListNode loaded = *found[1];
    // A loaded volume carries its display name in the record, whereas a searched one gets it along
    // with the worker's report. Without this text the first column would have nothing to show.
    loaded.volume->rootPath = QStringLiteral("Std Vol 2");
    page->AddHistoryVolumeRow(&loaded);
    DriveListNode notFound = loaded;
    // The same data with another kind: the row count of 1 below shows that a node that is not a
    // lost volume is left out, as it is for reports from the search.
    notFound.kind = kVolume;
    page->AddHistoryVolumeRow(&notFound);
    ASSERT_EQ(page->foundVolumeTree->topLevelItemCount(), 1);
    EXPECT_EQ(page->foundVolumeTree->topLevelItem(0)->text(0), QStringLiteral("Std Vol 2"));
    EXPECT_EQ(page->foundVolumeTree->topLevelItem(0)->text(5), QStringLiteral("FAT32"));
    EXPECT_EQ(loaded.flags, 0x03) << "the loaded node's flags stay";
}

TEST_F(LostPartitionSearchTest, TheNewTextsAreTranslated)
{
    GlobalApp& app = GlobalAppInstance();
    // The row texts are made when a list is filled, so the language is set first and the list
    // filled again afterwards; the rows made in SetUp() are still English.
    setLanguage(ui::Language::German);
    // The empty serial makes the title need the words for an untitled disk, one of the texts to be
    // translated. "MH" leads to a maker name, which stays as it is.
    app.drives.list = diskList({{kFixedDisk, 0, "MHV2040AH", "", "37.26 GB"}});
    app.raid.level = kRaidLevel5;
    page->FillPhysicalDiskList();
    EXPECT_EQ(diskRow(0)->text(0), QStringLiteral("MHV2040AH (Unbenannter Datentr\u00E4ger)"));
    EXPECT_EQ(diskRow(0)->text(2), QStringLiteral("Fujitsu")) << "maker words are not translated";
    EXPECT_EQ(diskRow(0)->text(3), QStringLiteral("Physisches Laufwerk"));
    DriveListNode& raid = app.drives.list->append(kRaidDisk, 258);
    raid.disk = DiskRecord{};
    page->FillRaidDiskList(false);
    EXPECT_EQ(diskRow(0)->text(0), QStringLiteral("RAID 5"));
    EXPECT_EQ(diskRow(0)->text(3), QStringLiteral("Physischer Datentr\u00E4ger"));
    QString shown;
    // Keeps the text and answers false, which is a question closed without a button, so no stop is
    // requested. The question is asked even though no search is running.
    page->runQuestion = [&](ExtendedMessageDlg* dlg) {
        shown = dlg->textEdit->toPlainText();
        return false;
    };
    page->OnStop();
    EXPECT_TRUE(shown.contains(QStringLiteral("M\u00F6chten Sie den Scanvorgang abbrechen?"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Der Scanvorgang kann ab dem aktuellen Stand nicht fortgesetzt werden.")));
    app.raid.level = 0;
    app.ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

// Adds a replaced drive-list build, so that a refresh runs through the page's loader without
// reading devices. The rebuilt list lacks the second disk, has a new removable one with id 5, and
// contains no found partitions.
class DeviceRefreshTest : public LostPartitionSearchTest {
protected:
    void SetUp() override
    {
        LostPartitionSearchTest::SetUp();
        saved = driveReloadHooks();
        driveReloadHooks().build = [this] {
            ++builds;
            DriveListBuild b;
            b.list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"},
                               {kRemovableDisk, 5, "", "", "7.45 GB"}});
            b.fixedDiskCount = 1;
            b.removableDiskCount = 1;
            return b;
        };
        // With these two left empty, what a refresh installs comes from the build function above
        // and nothing else is added to it.
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
    }
    void TearDown() override
    {
        // The loader may still be inside the build function, which uses this fixture. It has to
        // finish before the hooks are put back and the page is destroyed.
        page->driveListLoader.wait();
        driveReloadHooks() = saved;
        LostPartitionSearchTest::TearDown();
    }

    // Gathers the routing facts from the live page and application at the moment of the call, so
    // it has to be called again after each change a test makes. Whether a search runs is taken
    // from the page, not from the application's flag.
    DeviceRoutingInput routingInput() const
    {
        const GlobalApp& app = GlobalAppInstance();
        DeviceRoutingInput in;
        in.lostPartitionPageVisible = page->isVisible();
        in.scanInProgress = page->searchRunning();
        in.lostVolumeCount = countLostVolumes(*app.drives.list);
        in.lostPartitionScanSaved = app.scan.LostPartitionScanSaved != 0;
        in.lostPartitionResultsLoaded = app.scan.LostPartitionResultsLoaded != 0;
        return in;
    }

    DriveReloadHooks saved;
    int builds = 0;
};

TEST_F(DeviceRefreshTest, ADeviceEventDuringASearchChangesNothing)
{
    GlobalApp& app = GlobalAppInstance();
    page->show();
    clickSource(1);
    page->searchButton->click();
    Q_EMIT page->searchThread.InitQuickSearchLostVolume();
    Q_EMIT page->searchThread.AddSearchDrive(found[0].get(), QStringLiteral("Std Vol 1"), 1, 128);
    // Holding the old list keeps it alive, so the comparison below cannot succeed by a new list
    // landing at the same address.
    const std::shared_ptr<DriveList> before = app.drives.list;
    EXPECT_FALSE(routeDeviceChange(routingInput()).lostPartitionPage);
    page->OnDriveRefresh();   // asked anyway
    // Gives a refresh that was merely queued the chance to start, so that the zero builds below
    // mean it was refused and not just late.
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(page->refreshing());
    EXPECT_EQ(app.drives.list, before);
    EXPECT_EQ(app.drives.CurrentDrive->id, 1);
    EXPECT_EQ(page->diskTree->topLevelItemCount(), 3);
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 1);

    // Found and not saved: still not routed to the page.
    Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
    EXPECT_FALSE(routeDeviceChange(routingInput()).lostPartitionPage);
    // A refresh takes the found volumes out of the list, so routing spares the page while they are
    // unsaved. With the flag set nothing would be lost and the change is passed on.
    app.scan.LostPartitionScanSaved = 1;
    EXPECT_TRUE(routeDeviceChange(routingInput()).lostPartitionPage);
}

TEST_F(DeviceRefreshTest, ARefreshThatRemovesTheChosenDiskClearsTheChoice)
{
    GlobalApp& app = GlobalAppInstance();
    page->show();
    page->SetImageSource(false);
    clickSource(1);
    page->searchButton->click();
    replaySearch();
    // Makes a found volume the current drive, so the refresh has to clear both the source's id and
    // a current drive whose node goes away with the old list.
    page->GetLostVolumeForRecovery(page->foundVolumeTree->topLevelItem(0), 0);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    app.scan.LostPartitionScanSaved = 1;
    ASSERT_TRUE(routeDeviceChange(routingInput()).lostPartitionPage);

    int loads = 0;
    // The page serves as the context object, so the count is raised on its thread and not on the
    // loader's.
    QObject::connect(&page->driveListLoader, &QThreadLoad::OnLoading, page.get(), [&] { ++loads; });
    page->OnDriveRefresh();
    EXPECT_TRUE(page->refreshing());
    // Clicks while the list is rebuilt do nothing.
    page->GetDiskForSearch(diskRow(0), 0);
    EXPECT_EQ(app.drives.LostPartitionDisk, 1);
    // The wait needs the event loop, because the loader's result is handed to the page there. Both
    // conditions are asked for: the signal alone could come before the page has finished taking
    // over the list.
    ASSERT_TRUE(testutil::spinUntil([&] { return loads == 1 && !page->refreshing(); }, 20000));
    EXPECT_EQ(builds, 1);

    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.LostPartitionDisk, -1);
    EXPECT_EQ(page->imageSource, 0);
    EXPECT_EQ(page->pageHeadingKind, 1);
    EXPECT_FALSE(page->searchButton->isEnabled());
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 0);
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 2);
    // The second disk has drive number 0x81, so its title says 1 while its id is 5. The title and
    // the id must not be taken for one another when a row is looked up.
    EXPECT_EQ(diskRow(1)->text(0), QStringLiteral("Drive 1"));
    // Every row names a node of the new list.
    for (QTreeWidget* tree : {page->diskTree, page->foundVolumeTree})
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            EXPECT_NE(app.drives.list->findById(static_cast<std::uint16_t>((*it)->text(1).toUInt())), nullptr)
                << (*it)->text(0).toStdString();
    // The disk that went cannot be chosen by an old id; a listed one can.
    clickSource(1);
    EXPECT_EQ(app.drives.CurrentDrive->id, 5);
    EXPECT_TRUE(page->searchButton->isEnabled());
}

class InjectedSource : public platform::DeviceEventSource {
public:
    // Emits the signal the watcher listens to, which makes a device change happen at a chosen
    // point without real hardware.
    void fire(platform::DeviceChange c) { Q_EMIT deviceEvent(c); }
};

// The splash hears of device changes from an injected source and tells the
// open page, which rebuilds its list from the devices: a disk attached
// while the page is open is listed, and goes again when it is removed.
// Disks without a model are named by their device.
TEST_F(DeviceRefreshTest, AnArrivalWhileThePageIsOpenAddsTheDisk)
{
    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir tmp;
    const QString first = tmp.filePath(QStringLiteral("first.img"));
    const QString stick = tmp.filePath(QStringLiteral("stick.img"));
    ASSERT_TRUE(testutil::writeFile(first, QByteArray(2 << 20, '\0')));
    ASSERT_TRUE(testutil::writeFile(stick, QByteArray(1 << 20, '\0')));
    auto images = std::make_unique<platform::ImageBlockDeviceProvider>();
    // Ownership moves to the installed provider, so this plain pointer is good until the former
    // provider is put back at the end of the test.
    platform::ImageBlockDeviceProvider* disks = images.get();
    disks->setPhysicalDisk(0, first);
    auto previous = platform::installBlockDeviceProvider(std::move(images));
    // Builds from the installed devices in place of the fixed list, and counts. The first build is
    // the explicit one just below; the arrival and the removal add one each, which makes the 3
    // checked at the end.
    driveReloadHooks().build = [this] {
        ++builds;
        return CCreateDiskDriveList().CreateDriveList();
    };
    InstallReloadedDriveList(app, BuildReloadedDriveList());

    // The splash's options are shared by the process, so a copy is kept and put back at the end.
    // They would otherwise go on holding a lambda that refers to this fixture.
    const QWaitClass::Options savedOptions = QWaitClass::options();
    QWaitClass::options().screenScale = [] { return 1.0f; };
    QWaitClass::options().driveListPage = [] { return nullptr; };
    QWaitClass::options().createImagePage = [] { return nullptr; };
    // Looks the page up when it is asked and does not keep the present one. That matters because
    // makePage() below replaces the page after this is set.
    QWaitClass::options().lostPartitionPage = [this] { return page.get(); };
    auto splash = std::make_unique<QWaitClass>();
    splash->FadeInTimer->stop();
    // The watcher takes ownership; the plain pointer is kept to fire events and is valid as long
    // as the watcher is.
    auto* source = new InjectedSource;
    platform::DeviceWatcher watcher(std::unique_ptr<platform::DeviceEventSource>(source), 30);
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash.get(), &QWaitClass::OnDeviceChange);
    // The page looks for the splash while it is being built, so one made before the splash, such
    // as the page from SetUp(), would not hear of device changes.
    makePage();   // connects itself to the splash
    page->FillPhysicalDiskList();
    page->show();
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(diskRow(0)->text(0), QStringLiteral("first.img"));

    // The device is in place before the event is fired, because the rebuild that follows reads the
    // devices as they are then.
    disks->setPhysicalDisk(1, stick, platform::MediaType::Removable);
    source->fire(platform::DeviceChange::Arrival);
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return page->diskTree->topLevelItemCount() == 2 && !page->refreshing(); }, 20000));
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 2);
    EXPECT_EQ(diskRow(1)->text(0), QStringLiteral("stick.img"));

    disks->removePhysicalDisk(1);
    source->fire(platform::DeviceChange::Removal);
    EXPECT_TRUE(testutil::spinUntil(
        [&] { return page->diskTree->topLevelItemCount() == 1 && !page->refreshing(); }, 20000));
    EXPECT_EQ(builds, 3);

    // The order of these steps matters: the loader finishes, then the page goes, then the splash
    // it is connected to, and last the provider the loader has been reading from.
    page->driveListLoader.wait();
    page.reset();
    splash.reset();
    QWaitClass::options() = savedOptions;
    platform::installBlockDeviceProvider(std::move(previous));
    // The inherited TearDown() waits on the page's loader, so a page has to exist when the test
    // ends.
    makePage();
}

// A real search of a disk image with a sector it cannot read in its third
// 8 MiB step: when it ends, the page says how much of the disk it could not
// search.
TEST_F(LostPartitionSearchTest, AnUnreadableSectorIsSaidWhenTheSearchEnds)
{
    GlobalApp& app = GlobalAppInstance();
    QTemporaryDir tmp;
    const QString disk = tmp.filePath(QStringLiteral("disk.img"));
    QFile file(disk);
    // Four steps of 16384 sectors make 32 MiB, the size given to the node below. Growing the empty
    // file fills it with zeros, so there is no volume to find and the notice is the one result.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64{4} * ThreadForSearchVolume::kChunkSectors * 512));
    file.close();
    auto list = std::make_shared<DriveList>();
    DriveListNode& image = list->append(kImageFixedDisk, 257);
    image.imagePath = disk;
    image.sizeText = "32.00 MB";
    image.disk = DiskRecord{};
    app.drives.list = list;
    test_support::installFailingSource();
    test_support::failingReads() = {};
    // With steps of 16384 sectors this is sector 32775, the eighth of the third step. A sector
    // inside the step and not at its edge shows that the sectors before and after it were read
    // singly.
    test_support::failingReads().failSectors(2 * ThreadForSearchVolume::kChunkSectors + 7);

    QStringList notices;
    page->showNotice = [&](const QString& text) { notices << text; };
    // Without a starter of the test's own the page runs its real search thread, so from here on
    // the signals come from another thread and need the event loop.
    page->searchStarter = nullptr;   // the search thread itself
    page->SetImageSource(true);
    clickSource(0);
    page->searchButton->click();
    EXPECT_TRUE(testutil::spinUntil([&] { return !page->searchRunning(); }, 60000));
    // The end signal can arrive shortly before the thread itself has finished. Waiting here means
    // that nothing reads any more when the failing sector is cleared and the ranges are looked at.
    page->searchThread.wait();
    test_support::failingReads() = {};

    // That sector alone: the rest of its step is read sector by sector.
    const std::vector<UnreadableRange> ranges = page->searchThread.unreadable()->ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, 2 * ThreadForSearchVolume::kChunkSectors + 7);
    EXPECT_EQ(ranges[0].length, 1u);
    ASSERT_EQ(notices.size(), 1) << notices.join(u'|').toStdString();
    EXPECT_EQ(notices[0], QStringLiteral("Parts of the disk could not be read (%1); volumes that lie there may be "
                                         "missing from the list.")
                              .arg(FormatByteSize(512)));
}

// Renders of the page during and after a search at the three scales, in
// every language, into renders/ beside the test (looked at by hand).
TEST_F(LostPartitionSearchTest, RendersDuringAndAfterASearch)
{
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            // The scale and the language are set before the page is built, as they decide its
            // sizes and texts. Each pass has a page of its own for the same reason.
            setScale(scale);
            setLanguage(lang);
            SearchLostPartition p;
            // The hooks belong to the fixture: requests are recorded there, and the reported nodes
            // are looked up in its found list, so its nodes can be reported to this page too.
            p.searchStarter = page->searchStarter;
            p.reportedNode = page->reportedNode;
            // A new list for each pass, because listing the disks renames their nodes and the
            // search adds the found partitions to the list.
            GlobalAppInstance().drives.list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"},
                                                        {kFixedDisk, 1, "ST2000DM008", "ZFL1", "1.82 TB"},
                                                        {kRemovableDisk, 2, "", "", "14.91 GB"}});
            p.ResetSearchPage();
            p.SetImageSource(false);
            p.show();
            p.diskTree->setCurrentItem(p.diskTree->topLevelItem(0));
            p.GetDiskForSearch(p.diskTree->topLevelItem(0), 0);
            p.searchButton->click();
            Q_EMIT p.searchThread.InitQuickSearchLostVolume();
            Q_EMIT p.searchThread.SetMaxProgressValue(100);
            Q_EMIT p.searchThread.SetProgressValue(42);
            // The line as the search thread writes it, in the language shown.
            Q_EMIT p.searchThread.ProcessInfo(ThreadForSearchVolume::tr("Reading Sector") +
                                              QStringLiteral(" 1761607") + ThreadForSearchVolume::tr(" of ") +
                                              QStringLiteral("4194304"));
            Q_EMIT p.searchThread.AddSearchDrive(found[0].get(), QStringLiteral("Std Vol 1"), 1, 128);
            QCoreApplication::processEvents();
            // The scale is written as dots per inch: 1.0, 1.25 and 1.5 give 96, 120 and 144. With
            // the language code this keeps the files of the passes apart.
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(ui::languageCode(lang));
            SCOPED_TRACE(tag.toStdString());
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("lost-searching-%1.png").arg(tag))));
            for (std::size_t i = 1; i < found.size(); ++i)
                Q_EMIT p.searchThread.AddSearchDrive(found[i].get(), QStringLiteral("Std Vol %1").arg(i + 1), 1, 128);
            Q_EMIT p.searchThread.FinishQuickSearchLostVolume();
            p.foundVolumeTree->setCurrentItem(p.foundVolumeTree->topLevelItem(0));
            p.GetLostVolumeForRecovery(p.foundVolumeTree->topLevelItem(0), 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("lost-found-%1.png").arg(tag))));
            EXPECT_EQ(testutil::misfits(p).join(QLatin1Char('\n')).toStdString(), "");
            // Every heading and button text fits its widget.
            for (QPushButton* b : {p.searchButton, p.deepScanButton, p.scanButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            // The chosen volume belongs to this pass's list, which the next pass or the teardown
            // replaces, so it must not stay the current drive.
            GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        }
    }
    setScale(1.0f);
    GlobalAppInstance().ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

// Counts the emissions of one signal.
struct Emissions {
    // The lambda takes no parameters, so it can be connected to a signal with some. It holds the
    // address of this counter, so the object has to stay where it is until the page has emitted
    // for the last time.
    template <typename Signal> Emissions(SearchLostPartition* page, Signal signal)
    {
        QObject::connect(page, signal, page, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Lost-volume files and the ways out of the page, with scripted answers to
// the questions and the file dialog.
class LostVolumeLeavingTest : public DeviceRefreshTest {
protected:
    // None closes the question without pressing a button, as Escape does; the pages must treat it
    // like Cancel and not like No.
    enum Answer { Yes, No, Cancel, None };

    void SetUp() override
    {
        DeviceRefreshTest::SetUp();
        // The display name is put into the record as well as into the report, since a file stores
        // the record: without it the rows loaded from a file would not match the searched ones.
        // 0x80 is the drive number of the first disk, the one searchAndFind() searches.
        for (std::size_t i = 0; i < found.size(); ++i) {
            found[i]->volume->rootPath = QStringLiteral("Std Vol %1").arg(i + 1);
            found[i]->volume->diskId = 0x80;   // on the first disk
        }
        fileAnswer = dir.filePath(QStringLiteral("lost volumes"));
        answerPage();
    }
    // The scripted answers of the current page.
    void answerPage()
    {
        page->showNotice = [this](const QString& text) { notices << text; };
        // Answers at once, before the page's call returns, so tests can check the result of a save
        // directly. An empty fileAnswer plays the part of a cancelled dialog.
        page->askSaveFileName = [this](const QString& proposed, const auto& chosen) {
            proposedNames << proposed;
            chosen(fileAnswer);
        };
        page->runQuestion = [this](ExtendedMessageDlg* dlg) {
            questions << dlg->textEdit->toPlainText();
            // A question nobody scripted an answer for is closed unanswered, yet it is recorded,
            // so an unexpected one shows up in the count.
            if (answers.empty())
                return false;
            const Answer a = answers.front();
            answers.erase(answers.begin());
            QPushButton* button = a == Yes ? dlg->YesButton : a == No ? dlg->NoButton : dlg->CancelButton;
            // An answer whose button the dialog does not offer cannot be given, just as a user
            // could not give it; the question then ends unanswered.
            if (a == None || button->isHidden())
                return false;
            button->setChecked(true);
            return true;
        };
        // Counts instead of quitting, as closing the page would otherwise end the test program.
        page->endProgram = [this] { ++ends; };
    }
    // A new page over the three disks, as at the start of a test.
    void renewPage()
    {
        // The loader is waited for before its page is destroyed, and the page goes before the list
        // is replaced, so that neither is used after it is gone.
        page->driveListLoader.wait();
        page.reset();
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"},
                                    {kFixedDisk, 1, "ST2000DM008", "ZFL1", "1.82 TB"},
                                    {kRemovableDisk, 2, "", "", "14.91 GB"}});
        app.drives.LostPartitionDisk = -1;
        app.scan.LostPartitionScanSaved = 0;
        app.scan.LostPartitionResultsLoaded = 0;
        makePage();
        answerPage();
        fileAnswer = dir.filePath(QStringLiteral("lost volumes"));
        // The questions and the program ends start from zero for the new page. The notices,
        // proposed names and builds go on adding up across pages.
        questions.clear();
        ends = 0;
    }

    // A quick search that found three volumes, not saved.
    void searchAndFind()
    {
        // The page is shown first, so that tests can tell staying from leaving by its visibility.
        page->show();
        clickSource(0);
        page->searchButton->click();
        replaySearch();
    }

    // Counts in the shared drive list and not in the page's rows, so it shows whether leaving
    // really dropped the volumes. No list counts as none.
    static std::size_t foundInList()
    {
        const auto& list = GlobalAppInstance().drives.list;
        return list ? countLostVolumes(*list) : 0;
    }

    static std::vector<QStringList> rows(const SearchLostPartition& p)
    {
        std::vector<QStringList> out;
        for (int i = 0; i < p.foundVolumeTree->topLevelItemCount(); ++i)
            out.push_back(rowTexts(p.foundVolumeTree->topLevelItem(i)));
        return out;
    }

    QTemporaryDir dir;
    QString fileAnswer;
    QStringList proposedNames;
    QStringList notices;
    QStringList questions;
    std::vector<Answer> answers;
    int ends = 0;
};

TEST_F(LostVolumeLeavingTest, SaveScanWritesTheFileAndKeepsTheVolumes)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    ASSERT_TRUE(page->SaveScanAction->isEnabled());
    page->SaveScanAction->trigger();
    ASSERT_EQ(proposedNames.size(), 1);
    EXPECT_TRUE(proposedNames[0].startsWith(QStringLiteral("Lost Volumes Scan Information ("))) << proposedNames[0].toStdString();
    // The proposed name carries bracketed text after its title, and a colon is not allowed in
    // Windows file names.
    EXPECT_FALSE(proposedNames[0].contains(QLatin1Char(':')));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Lost Volumes Scan Information is saved successfully.")});
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 1);
    EXPECT_FALSE(page->SaveScanAction->isEnabled());
    EXPECT_EQ(foundInList(), 3u) << "Save Scan keeps the volumes";
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 3);
    EXPECT_TRUE(page->isVisible());

    // The file is read back through the reader instead of comparing bytes, so what is checked is
    // that source and volumes survive the trip.
    const lostvolume::LostVolumeReadResult read = lostvolume::readLostVolumeFile(fileAnswer);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    ASSERT_EQ(read.file->volumes.size(), 3u);
    EXPECT_EQ(read.file->source.SourceName, QStringLiteral("WDC WD10EZEX (WX1)"));
    EXPECT_EQ(read.file->source.Label, QByteArray("931.51 GB"));
    EXPECT_EQ(read.file->volumes[1].volume->fsName, QStringLiteral("FAT32"));
    EXPECT_EQ(platform::settings().userValue(QStringLiteral("LostVolumeSaveScan/1/LostVolumeSaveScan")).toString(),
              fileAnswer);
}

TEST_F(LostVolumeLeavingTest, AFileLoadedInAFreshPageGivesTheSameRowsAndASecondLoadReplacesIt)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    const std::vector<QStringList> searched = rows(*page);
    page->SaveScanAction->trigger();
    ASSERT_TRUE(QFile::exists(fileAnswer));
    // Empties the shared list of found volumes, so that the rows below can come from the file
    // alone and the ids 300 to 302 are free for it.
    page->RemoveFoundVolumeNodes();

    // A second file with one volume of its own.
    auto other = std::make_shared<DriveList>();
    DriveListNode& n = other->append(kLostVolumeDeep, 400);
    n.volume = VolumeRecord {};
    n.volume->rootPath = QStringLiteral("Adv Vol 1");
    n.volume->fsName = QStringLiteral("NTFS");
    n.volume->fsCode = kFsNtfs;
    n.volume->startSector = 63;
    n.volume->sizeText = QStringLiteral("8.00 GB");
    const QString second = dir.filePath(QStringLiteral("second"));
    const auto bytes = lostvolume::encodeLostVolumeFile(*other, QDateTime::currentDateTime(), QLocale::c());
    ASSERT_TRUE(bytes.ok());
    // The writer returns an error text, and an empty one means success.
    ASSERT_TRUE(lostvolume::writeLostVolumeFile(second, bytes.bytes).isEmpty());

    SearchLostPartition fresh;
    fresh.showNotice = page->showNotice;
    fresh.ResetSearchPage();
    ASSERT_TRUE(fresh.LoadLostVolumeScan(fileAnswer));
    EXPECT_EQ(rows(fresh), searched);
    EXPECT_EQ(app.scan.LostPartitionResultsLoaded, 1);
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 1);
    EXPECT_EQ(fresh.pageHeadingKind, 4);
    ASSERT_EQ(fresh.diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(fresh.diskTree->topLevelItem(0)->text(0), QStringLiteral("WDC WD10EZEX (WX1)"));
    EXPECT_FALSE(fresh.SaveScanAction->isEnabled());
    EXPECT_EQ(foundInList(), 3u);
    std::size_t disks = 0;
    app.drives.list->forEach([&](const DriveListNode& node) {
        disks += node.disk ? 1 : 0;
        if (lostvolume::isLostVolumeKind(node.kind)) {
            // The flags are not carried over from the search, where the listed copies had 0x13: a
            // loaded volume starts with 1.
            EXPECT_EQ(node.flags, 1);
        }
    });
    EXPECT_EQ(disks, 3u) << "the disks stay";

    // Loading again keeps only the second file's volume.
    ASSERT_TRUE(fresh.LoadLostVolumeScan(second));
    // Three volumes were loaded before, so a count of 1 shows that a load replaces them and does
    // not add to them.
    EXPECT_EQ(foundInList(), 1u);
    ASSERT_NE(app.drives.list->findById(400), nullptr);
    EXPECT_EQ(app.drives.list->findById(400)->kind, kLostVolumeDeep);
    ASSERT_EQ(fresh.foundVolumeTree->topLevelItemCount(), 1);
    EXPECT_EQ(fresh.foundVolumeTree->topLevelItem(0)->text(0), QStringLiteral("Adv Vol 1"));
    EXPECT_TRUE(fresh.diskTree->topLevelItem(0)->text(0).isEmpty()) << "the second file names no source";

    // A damaged file is refused with a notice; the loaded volume stays.
    QByteArray damaged = testutil::readFile(second);
    // Cutting off the last byte is enough to make the file unreadable. The refusal has to come
    // before the loaded volumes are dropped, as the checks below find the second file's volume
    // still there.
    damaged.chop(1);
    const QString broken = dir.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(testutil::writeFile(broken, damaged));
    notices.clear();
    EXPECT_FALSE(fresh.LoadLostVolumeScan(broken));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("The file is not a readable Lost Volumes Scan Information file.")));
    EXPECT_EQ(foundInList(), 1u);
    EXPECT_EQ(fresh.foundVolumeTree->topLevelItemCount(), 1);
}

// A loaded lost-volume file puts back what its search could not read: the
// page says so as after the search, and a save from the loaded page keeps
// the ranges; a file without ranges leaves none.
TEST_F(LostVolumeLeavingTest, ALoadedFileGivesBackTheUnreadableRangesOfItsSearch)
{
    page->show();
    clickSource(0);
    page->searchButton->click();
    // Two ranges with different errors and a gap between them, so they stay two. They are recorded
    // by hand because the replayed search reads nothing; the replay's end then makes the page
    // report them.
    page->searchThread.unreadable()->add(16384, 16384, platform::ReadError::Io);
    page->searchThread.unreadable()->add(2000000, 8, platform::ReadError::BeyondEnd);
    replaySearch();
    ASSERT_EQ(notices.size(), 1);
    const QString said = notices[0];
    // A copy, because the page's own ranges change with the loads further down.
    const UnreadableRanges searched = *page->unreadableRanges();
    ASSERT_EQ(searched.rangeCount(), 2u);
    page->SaveScanAction->trigger();
    ASSERT_TRUE(QFile::exists(fileAnswer));
    page->RemoveFoundVolumeNodes();

    struct Case {
        const char* what;
        bool fromLoadedPage;   // the file a page that loaded the first one saved
    };
    const QString again = dir.filePath(QStringLiteral("saved again"));
    // The order matters: the first pass writes the file that the second one loads. The second pass
    // shows that ranges survive a save made from loaded results and not just one made after a
    // search.
    for (const Case c : {Case{"the searched file", false}, Case{"saved again after a load", true}}) {
        SCOPED_TRACE(c.what);
        SearchLostPartition fresh;
        QStringList shown;
        fresh.showNotice = [&](const QString& text) { shown << text; };
        fresh.askSaveFileName = [&](const QString&, const auto& chosen) { chosen(again); };
        fresh.ResetSearchPage();
        EXPECT_TRUE(fresh.unreadableRanges()->empty());
        ASSERT_TRUE(fresh.LoadLostVolumeScan(c.fromLoadedPage ? again : fileAnswer));
        EXPECT_EQ(*fresh.unreadableRanges(), searched);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], said);
        if (!c.fromLoadedPage) {
            shown.clear();
            // Called directly, since the Save Scan action is disabled for results that came from a
            // file.
            ASSERT_EQ(fresh.SaveLostVolumeScan(4), SearchLostPartition::SaveOutcome::Saved);
        }
        // The drive list is shared, so the volumes loaded in this pass are taken out before the
        // next page loads its own.
        fresh.RemoveFoundVolumeNodes();
    }

    // A file whose search read everything: nothing said, nothing kept.
    auto other = std::make_shared<DriveList>();
    DriveListNode& n = other->append(kLostVolumeQuick, 400);
    n.volume = VolumeRecord{};
    n.volume->fsName = QStringLiteral("FAT16");
    const QString clean = dir.filePath(QStringLiteral("clean"));
    ASSERT_TRUE(lostvolume::writeLostVolumeFile(
                    clean, lostvolume::encodeLostVolumeFile(*other, QDateTime::currentDateTime(), QLocale::c()).bytes)
                    .isEmpty());
    // Loads the file with ranges first, so that the page has some to lose; a load that just failed
    // to clear them would otherwise go unnoticed.
    ASSERT_TRUE(page->LoadLostVolumeScan(fileAnswer));
    notices.clear();
    ASSERT_TRUE(page->LoadLostVolumeScan(clean));
    EXPECT_TRUE(page->unreadableRanges()->empty());
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

TEST_F(LostVolumeLeavingTest, ALoadedIdTheListAlreadyUsesGetsAFreshOne)
{
    GlobalApp& app = GlobalAppInstance();
    auto other = std::make_shared<DriveList>();
    DriveListNode& n = other->append(kLostVolumeQuick, 1);   // the id of the second disk
    n.volume = VolumeRecord {};
    n.volume->fsName = QStringLiteral("FAT16");
    const QString file = dir.filePath(QStringLiteral("clash"));
    ASSERT_TRUE(lostvolume::writeLostVolumeFile(
                    file, lostvolume::encodeLostVolumeFile(*other, QDateTime::currentDateTime(), QLocale::c()).bytes)
                    .isEmpty());
    ASSERT_TRUE(page->LoadLostVolumeScan(file));
    ASSERT_EQ(page->foundVolumeTree->topLevelItemCount(), 1);
    // The new id is read from the row and then looked up, which shows that the row and the list
    // agree on it. The disk keeps id 1, so a reference to it still finds the disk.
    const int id = page->foundVolumeTree->topLevelItem(0)->text(1).toInt();
    EXPECT_NE(id, 1);
    ASSERT_NE(app.drives.list->findById(static_cast<std::uint16_t>(id)), nullptr);
    EXPECT_EQ(app.drives.list->findById(static_cast<std::uint16_t>(id))->kind, kLostVolumeQuick);
    EXPECT_EQ(app.drives.list->findById(1)->kind, kFixedDisk);
}

TEST_F(LostVolumeLeavingTest, AnUnwritableDestinationShowsTheErrorAndKeepsTheVolumes)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    // An ordinary file stands where a folder would have to be, so the save fails whatever rights
    // the user running the test has.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(testutil::writeFile(blocker, "x"));
    fileAnswer = blocker + QStringLiteral("/lost volumes");

    page->SaveScanAction->trigger();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Lost Volumes Scan Information could not be saved."))) << notices[0].toStdString();
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 0);
    EXPECT_TRUE(page->SaveScanAction->isEnabled());
    EXPECT_EQ(foundInList(), 3u);

    // Home and Close with Yes stay on the page with the volumes.
    answers = {Yes};
    // A save that failed keeps the page open for Home and Close too. This differs from a cancelled
    // file dialog, after which both of them leave.
    page->OnHome();
    EXPECT_TRUE(page->isVisible());
    answers = {Yes};
    EXPECT_FALSE(page->close());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(ends, 0);
    // Back with Yes stays as well.
    answers = {Yes};
    Emissions back(page.get(), &pages::PageFrame::OnGoBack);
    page->OnBack();
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(foundInList(), 3u);
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 3);
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 0);
    // One notice from the Save Scan action and one each from Home, Close and Back: each failed
    // attempt is reported.
    EXPECT_EQ(notices.size(), 4);
    EXPECT_FALSE(QFile::exists(fileAnswer));
}

TEST_F(LostVolumeLeavingTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    ASSERT_TRUE(testutil::writeFile(fileAnswer, "keep me"));
    // No file dialog question is involved: the page itself asks about the existing file, through
    // the same scripted hook as the leaving questions.
    answers = {No};
    EXPECT_EQ(page->SaveLostVolumeScan(4), SearchLostPartition::SaveOutcome::NotSaved);
    EXPECT_EQ(testutil::readFile(fileAnswer), QByteArray("keep me"));
    EXPECT_EQ(app.scan.LostPartitionScanSaved, 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Do you want to replace it?")));
    answers = {Yes};
    EXPECT_EQ(page->SaveLostVolumeScan(4), SearchLostPartition::SaveOutcome::Saved);
    EXPECT_TRUE(lostvolume::readLostVolumeFile(fileAnswer).file);
    // A folder of that name is never replaced.
    fileAnswer = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(fileAnswer));
    // The scripted answers are used up by now, so the save has no Yes to go by; the folder must
    // still be there as a folder.
    EXPECT_EQ(page->SaveLostVolumeScan(4), SearchLostPartition::SaveOutcome::NotSaved);
    EXPECT_TRUE(QFileInfo(fileAnswer).isDir());
}

TEST_F(LostVolumeLeavingTest, ElevenSavesKeepTheLastTenInTheUserStore)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir config;
    // Set before the default paths are worked out below, so the new store writes into the
    // temporary folder and not into the settings of the user running the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    auto store = platform::installSettings(std::make_unique<platform::SettingsStore>(platform::SettingsPaths::defaults()));
    searchAndFind();
    for (int i = 1; i <= 11; ++i) {
        fileAnswer = dir.filePath(QStringLiteral("scan %1").arg(i));
        // Each name is new, so no question about replacing a file comes up and the saves need no
        // scripted answers.
        ASSERT_EQ(page->SaveLostVolumeScan(4), SearchLostPartition::SaveOutcome::Saved);
    }
    // Written out before the store is swapped, because the file is then read through a separate
    // QSettings object.
    platform::settings().sync();
    platform::installSettings(std::move(store));
    // An unset variable comes back as null and has to be unset again; putting back an empty value
    // would leave it set.
    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);

    QSettings written(config.filePath(QStringLiteral("Quorvex/QuorvexZandrelWindowsDataRecoveryInfo.ini")),
                      QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("LostVolumeSaveScan/size")).toInt(), 10);
    EXPECT_EQ(written.value(QStringLiteral("LostVolumeSaveScanCount")).toInt(), 11);
    // The entries form a ring of ten places: the eleventh save returns to place 1 and overwrites
    // "scan 1", while place 2 still holds "scan 2". The separate count goes on to 11, so it is not
    // the number of entries.
    EXPECT_EQ(written.value(QStringLiteral("LostVolumeSaveScan/1/LostVolumeSaveScan")).toString(),
              dir.filePath(QStringLiteral("scan 11")));
    EXPECT_EQ(written.value(QStringLiteral("LostVolumeSaveScan/2/LostVolumeSaveScan")).toString(),
              dir.filePath(QStringLiteral("scan 2")));
    EXPECT_FALSE(written.contains(QStringLiteral("SaveScanInformation/size"))) << "the scan ring is another";
}

// Back, Home and Close of a page with three unsaved found volumes.
TEST_F(LostVolumeLeavingTest, BackHomeAndCloseFollowTheAnswers)
{
    // The three ways part on a Yes whose file dialog is cancelled: Back stays with its three
    // volumes, Home leaves and drops them, and Close ends the program with the volumes still
    // listed. Cancel and Escape keep the page open in all three.
    enum Way { Back, Home, Close };
    struct Case {
        const char* what;
        Way way;
        std::vector<Answer> answers;
        bool chooseFile;      // the file dialog gives a name (else it is cancelled)
        bool leaves;          // the page is hidden afterwards
        int backs;            // OnGoBack() emitted
        std::size_t volumes;  // found volumes left in the list
        int ends;             // the program ended
        bool written;
    };
    const Case cases[] = {
        {"Back, No", Back, {No}, true, true, 1, 0, 0, false},
        {"Back, Cancel", Back, {Cancel}, true, false, 0, 3, 0, false},
        {"Back, Escape", Back, {None}, true, false, 0, 3, 0, false},
        {"Back, Yes", Back, {Yes}, true, true, 1, 0, 0, true},
        {"Back, Yes, dialog cancelled", Back, {Yes}, false, false, 0, 3, 0, false},
        {"Home, No", Home, {No}, true, true, 0, 0, 0, false},
        {"Home, Cancel", Home, {Cancel}, true, false, 0, 3, 0, false},
        {"Home, Escape", Home, {None}, true, false, 0, 3, 0, false},
        {"Home, Yes", Home, {Yes}, true, true, 0, 0, 0, true},
        {"Home, Yes, dialog cancelled", Home, {Yes}, false, true, 0, 0, 0, false},
        {"Close, No", Close, {No}, true, true, 0, 0, 1, false},
        {"Close, Cancel", Close, {Cancel}, true, false, 0, 3, 0, false},
        {"Close, Escape", Close, {None}, true, false, 0, 3, 0, false},
        {"Close, Yes", Close, {Yes}, true, true, 0, 0, 1, true},
        {"Close, Yes, dialog cancelled", Close, {Yes}, false, true, 0, 3, 1, false},
    };
    GlobalApp& app = GlobalAppInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renewPage();
        searchAndFind();
        // A case with Yes has written this file. Left in place, it would bring up the question
        // about replacing it and upset the count of one question.
        QFile::remove(fileAnswer);
        if (!c.chooseFile)
            fileAnswer.clear();
        answers = c.answers;
        Emissions back(page.get(), &pages::PageFrame::OnGoBack);
        switch (c.way) {
        case Back: page->OnBack(); break;
        case Home: page->OnHome(); break;
        case Close: page->close(); break;
        }
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QStringLiteral("Save Scan Information for Lost Volumes?")));
        EXPECT_EQ(!page->isVisible(), c.leaves);
        EXPECT_EQ(back.count(), c.backs);
        EXPECT_EQ(foundInList(), c.volumes);
        EXPECT_EQ(ends, c.ends);
        // Without a chosen name there is no path to look for, so the file counts as not written.
        EXPECT_EQ(c.chooseFile && QFile::exists(fileAnswer), c.written);
        EXPECT_EQ(app.scan.LostPartitionScanSaved, c.written ? 1 : 0);
        EXPECT_EQ(builds, 0) << "no image node: no rebuild";
        if (c.leaves && c.way != Close) {
            EXPECT_FALSE(page->FlatMenuButton->isChecked());
        }
    }
}

// Saved results or nothing found: Back and Home leave without a question;
// Close asks whether to close the program.
TEST_F(LostVolumeLeavingTest, WithoutUnsavedResultsOnlyTheCloseQuestionIsAsked)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    // Set by hand instead of saving, since the leaving code goes by this flag. Back still drops
    // the volumes from the list; it just does not ask about them.
    app.scan.LostPartitionScanSaved = 1;
    Emissions back(page.get(), &pages::PageFrame::OnGoBack);
    page->OnBack();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(foundInList(), 0u);
    EXPECT_FALSE(page->isVisible());

    // Yes comes last because the count of program ends is not reset between the rounds: it has to
    // be 0, 0 and then 1. The page is shown again in each round, as Back has hidden it before the
    // first.
    for (Answer a : {No, None, Yes}) {
        page->show();
        answers = {a};
        questions.clear();
        const bool closed = page->close();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QStringLiteral("Do you want to close Quorvex Data Recovery ?")));
        EXPECT_EQ(closed, a == Yes);
        EXPECT_EQ(ends, a == Yes ? 1 : 0);
    }

    // During a search the close is refused without a question.
    page->show();
    // The application's flag alone is enough to refuse the close; no search is running on the page
    // here.
    app.scan.ScanInProgress = 1;
    questions.clear();
    EXPECT_FALSE(page->close());
    EXPECT_TRUE(questions.isEmpty());
    app.scan.ScanInProgress = 0;
}

// The leaving questions opened as the user sees them (no scripted
// answers): Back and Close return with the question open, a close is refused
// meanwhile, and the page follows the answer once it is given.
TEST_F(LostVolumeLeavingTest, OpenedLeavingQuestionsAreFollowedOnceAnswered)
{
    searchAndFind();
    // Without the scripted hook the page opens its own dialog and returns, so the answer arrives
    // later through the event loop.
    page->runQuestion = nullptr;
    // Gives the question now on screen, or null when the active modal widget is missing, hidden or
    // of another type. It is asked again after each answer, since each question is looked up
    // afresh.
    const auto openQuestion = [] {
        auto* question = qobject_cast<ExtendedMessageDlg*>(QApplication::activeModalWidget());
        return question && question->isVisible() ? question : nullptr;
    };
    Emissions back(page.get(), &pages::PageFrame::OnGoBack);
    page->OnBack();
    ExtendedMessageDlg* question = openQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->textEdit->toPlainText().contains(QStringLiteral("Save Scan Information for Lost Volumes?")));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(foundInList(), 3u);
    question->NoButton->click();
    ASSERT_TRUE(testutil::spinUntil([&] { return back.count() == 1 && !openQuestion(); }));
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(foundInList(), 0u);

    // Nothing unsaved any more: Close asks whether to close the program.
    page->show();
    // close() has to return false here although the user may yet say Yes: the event is over before
    // the answer is given. After the Yes the page hides and ends the program by itself.
    EXPECT_FALSE(page->close());
    question = openQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->textEdit->toPlainText().contains(QStringLiteral("Do you want to close Quorvex Data Recovery ?")));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(ends, 0);
    question->YesButton->click();
    ASSERT_TRUE(testutil::spinUntil([&] { return ends == 1; }));
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(testutil::spinUntil([&] { return !openQuestion(); }));
}

// Home with a disk image in the list, and Back from results loaded from a
// file, rebuild the drive list on the loader thread before leaving.
TEST_F(LostVolumeLeavingTest, HomeWithAnImageAndBackFromALoadedFileRebuildTheList)
{
    GlobalApp& app = GlobalAppInstance();
    searchAndFind();
    // The image node is what makes Home rebuild the list; without one the same answer leaves at
    // once and no build is counted.
    DriveListNode& image = app.drives.list->append(kImageFixedDisk, 30);
    image.imagePath = QStringLiteral("/images/disk.img");
    answers = {No};
    // Kept alive for the comparison below, so that a different address proves a new list was
    // installed.
    const std::shared_ptr<DriveList> before = app.drives.list;
    page->OnHome();
    EXPECT_TRUE(page->refreshing());
    ASSERT_NE(page->waitDialog, nullptr);
    EXPECT_TRUE(page->waitDialog->isVisible());
    EXPECT_EQ(page->waitDialog->InfoLabel->text(), QStringLiteral("Refreshing drive list, Please wait..."));
    EXPECT_TRUE(page->isVisible()) << "the page leaves once the new list is in";
    // Home returned while the loader was still at work, so leaving is waited for. The page hides
    // after the new list is in, and the image, the found volumes and the old disks are gone by
    // then.
    ASSERT_TRUE(testutil::spinUntil([&] { return !page->isVisible() && !page->refreshing(); }, 20000));
    EXPECT_EQ(builds, 1);
    EXPECT_NE(app.drives.list, before);
    EXPECT_EQ(foundInList(), 0u);
    EXPECT_EQ(app.drives.list->size(), 2u);
    EXPECT_FALSE(page->waitDialog->isVisible());
    EXPECT_EQ(page->waitDialog->progressBar->value(), 3);

    // Loaded from a file: Back goes to the resume page over a new list.
    page->show();
    auto other = std::make_shared<DriveList>();
    DriveListNode& n = other->append(kLostVolumeQuick, 500);
    n.volume = VolumeRecord {};
    const QString file = dir.filePath(QStringLiteral("loaded"));
    ASSERT_TRUE(lostvolume::writeLostVolumeFile(
                    file, lostvolume::encodeLostVolumeFile(*other, QDateTime::currentDateTime(), QLocale::c()).bytes)
                    .isEmpty());
    ASSERT_TRUE(page->LoadLostVolumeScan(file));
    // Both signals are counted because results from a file lead back to the resume page:
    // OnGoResumeBack has to come once and the ordinary OnGoBack not at all.
    Emissions resume(page.get(), &SearchLostPartition::OnGoResumeBack);
    Emissions back(page.get(), &pages::PageFrame::OnGoBack);
    page->OnBack();
    // The one question is the earlier one from Home; Back added none, although volumes are in the
    // list.
    EXPECT_TRUE(questions.size() == 1) << "no question for loaded results";
    ASSERT_TRUE(testutil::spinUntil([&] { return resume.count() == 1 && !page->refreshing(); }, 20000));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(back.count(), 0);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(foundInList(), 0u);
    EXPECT_EQ(app.scan.LostPartitionResultsLoaded, 0);
}

TEST_F(LostVolumeLeavingTest, TheQuestionsAndNoticesAreTranslated)
{
    setLanguage(ui::Language::German);
    searchAndFind();
    // Closing the question unanswered keeps the page and its unsaved volumes, which the save below
    // needs.
    answers = {None};
    page->OnBack();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Scaninformationen f\u00FCr verlorene Volumes speichern?")))
        << questions[0].toStdString();
    page->SaveScanAction->trigger();
    ASSERT_EQ(proposedNames.size(), 1);
    EXPECT_TRUE(proposedNames[0].startsWith(QStringLiteral("Scaninformationen verlorener Volumes (")));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Die Scaninformationen verlorener Volumes wurden erfolgreich gespeichert.")});
    GlobalAppInstance().ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

} // namespace
