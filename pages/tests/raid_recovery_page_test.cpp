// The RAID recovery page offscreen: the disk tree filled from the virtual
// RAID nodes of the drive list, re-translation of its fixed texts, row
// clicks, Scan of a volume and of the virtual disk, Back and Home with the
// drive-list rebuild, Reconstruct and Load Reconstructed, the strip
// timetable, and the way from the RAID process dialog's Show Volume List to
// the page over RAID 5 members striped by mkraid; renders into renders/.
#include "pages/raid_recovery_page.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "raid/raid_search.h"
#include "core/sector_access.h"
#include "core/tests/raid_fixtures.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_process_dialog.h"
#include "pages/scan_start.h"
#include "platform/block_device_providers.h"
#include "raid/raid_parameters.h"
#include "tests/support/test_util.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"
#include "widgets/screen_setup.h"
#include "widgets/wait_dialogs.h"
#include "widgets/lab_dialogs.h"
#include "widgets/tests/settings_fixture.h"
#include "tests/support/fit_checks.h"
#include "tests/support/render_languages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Counts the nodes of kinds 16 to 19, the virtual disk as well as its volumes. A missing list
// counts as 0.
int virtualRaidNodes()
{
    int count = 0;
    if (const std::shared_ptr<DriveList> list = GlobalAppInstance().drives.list)
        list->forEach([&](const DriveListNode& n) { count += (n.kind >= 16 && n.kind <= 19) ? 1 : 0; });
    return count;
}

// Fixture for the page. Scans are recorded instead of started, and the pages are owned here, so a
// test can work with several pages through plain pointers.
class RaidPageTest : public raidfixtures::RaidDiskTest {
protected:
    void SetUp() override
    {
        RaidDiskTest::SetUp();
        ui::installFontSubstitutions();
        GlobalApp& app = GlobalAppInstance();
        app.ui.DpiScale = 1.0f;
        // The lab service adds an item to the tool strip, so it is switched off to give the tests
        // a known strip; those that need it switch it on themselves.
        app.ui.LabServiceEnabled = 0;
        app.ui.CompanyLogoEnabled = 0;
        app.ui.ToolBarAnimIntervalMs = 15;
        // A step of 0.04 takes the strip from 0 to 1 in 25 ticks, and the animation tests count on
        // exactly that.
        app.ui.ToolBarAnimStep = 0.04f;
        ASSERT_TRUE(ui::setUiLanguage(ui::Language::English));
        savedHooks = driveReloadHooks();
        driveReloadHooks().renewOpticalDrives = {};
        // Takes the place of the real scan. It notes the page, the deep flag and the id of the
        // drive that is current at that moment, with 0 standing for no drive.
        savedStarter = pages::setScanStarter([this](QObject* page, bool deep) {
            starts.push_back({page, deep, GlobalAppInstance().drives.CurrentDrive
                                              ? GlobalAppInstance().drives.CurrentDrive->id
                                              : std::uint16_t(0)});
        });
        app.drives.list = std::make_shared<DriveList>();
    }
    void TearDown() override
    {
        // The pages go first, while the list, the hooks and the settings they work with are still
        // in place.
        pages.clear();
        pages::setRaidPageOpener({});
        pages::setScanStarter(savedStarter);
        driveReloadHooks() = savedHooks;
        GlobalApp& app = GlobalAppInstance();
        raid().RaidNodesAdded = 0;
        raid().ConstructedRaidAvailable = 0;
        raid().RaidSourceActive.store(0);
        // Cleared before the list is replaced, because the current drive is a pointer to one of
        // the list's nodes.
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        (void)ui::setUiLanguage(ui::Language::English);
        app.ui.DpiScale = 1.0f;
        app.ui.LabServiceEnabled = 0;
        RaidDiskTest::TearDown();
    }

    // A list as the virtual RAID drive leaves it: a real disk and volume,
    // the virtual disk (255), two FIXED volumes and one of another type.
    void makeList(bool withDisk)
    {
        auto list = std::make_shared<DriveList>();
        // A real disk and a real FIXED volume stand in the list too, so the tests can see that the
        // page picks out the virtual nodes and does not take whatever it finds.
        DriveListNode& disk = list->append(kFixedDisk, 1);
        disk.disk = DiskRecord{};
        disk.disk->driveNumber = 0x80;
        DriveListNode& vol = list->append(kVolume, 257);
        vol.volume = VolumeRecord{};
        vol.volume->driveTypeText = QStringLiteral("FIXED");
        if (withDisk) {
            DriveListNode& v = list->append(kRaidDisk, 300);
            v.disk = DiskRecord{};
            // 255 marks the virtual disk. The tree shows 127 for it, which is 255 less 0x80 (128),
            // the number the first real disk has.
            v.disk->driveNumber = 255;
            v.disk->sizeText = QStringLiteral("64 MB");
        }
        auto volume = [&](std::uint16_t id, const char* root, const char* type) {
            DriveListNode& n = list->append(kRaidVolume, id);
            n.volume = VolumeRecord{};
            n.volume->rootPath = QString::fromLatin1(root);
            n.volume->label = QStringLiteral("DATA");
            n.volume->driveTypeText = QString::fromLatin1(type);
            n.volume->sizeText = QStringLiteral("32 MB");
            n.volume->fsName = QStringLiteral("FAT32");
        };
        volume(301, "Raid-Vol 0", "FIXED");
        volume(302, "Raid-Vol 1", "FIXED");
        // Not FIXED, so the page must leave it out and list two volumes out of three.
        volume(303, "Raid-Vol 2", "REMOVABLE");
        GlobalAppInstance().drives.list = list;
        // Tells the next page that virtual nodes are waiting. A page clears the flag when it is
        // made, so it has to be set again for each further page.
        raid().RaidNodesAdded = 1;
    }

    RAIDRecovery* page()
    {
        // The fixture keeps each page until TearDown. Earlier pages of a test therefore stay
        // alive, and the pointer handed out stays valid for the whole test.
        pages.push_back(std::make_unique<RAIDRecovery>());
        return pages.back().get();
    }

    struct Start {
        QObject* page;
        bool deep;
        std::uint16_t id;
    };
    std::vector<Start> starts;
    std::vector<std::unique_ptr<RAIDRecovery>> pages;
    DriveReloadHooks savedHooks;
    pages::ScanStarter savedStarter;
};

// Finds a group by its key column and not by its visible text, because that text changes with the
// language. Key "1" is the disk group and "2" the volume group; a missing group gives null, which
// some tests expect.
QTreeWidgetItem* group(QTreeWidget* tree, const char* key)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(RAIDRecovery::kKey0) == QLatin1String(key))
            return tree->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST_F(RaidPageTest, TheTreeListsTheVirtualDiskAndItsFixedVolumesByGroup)
{
    makeList(true);
    // The level is set before the page is made, because the tree is filled during construction.
    raid().level = kRaidLevel6;
    RAIDRecovery* p = page();
    EXPECT_EQ(GlobalAppInstance().pages.RaidRecoveryInstance, p);
    EXPECT_EQ(raid().RaidNodesAdded, 0) << "the page took the nodes";
    EXPECT_EQ(p->objectName(), QStringLiteral("RAIDRecoveryDlg"));
    EXPECT_EQ(p->size(), QSize(880, 620));
    QTreeWidget* t = p->diskTree;
    EXPECT_EQ(t->columnCount(), 10);
    // Column 1 holds the node id, and columns 7 to 9 hold text keys; the page needs them but the
    // user does not see them.
    for (int c : {1, 7, 8, 9})
        EXPECT_TRUE(t->isColumnHidden(c)) << c;
    EXPECT_EQ(t->headerItem()->text(0), QStringLiteral("\t\tMedia Name"));
    EXPECT_EQ(t->headerItem()->text(6), QStringLiteral("  Disk No"));
    ASSERT_EQ(t->topLevelItemCount(), 2);
    QTreeWidgetItem* disks = group(t, "1");
    QTreeWidgetItem* volumes = group(t, "2");
    ASSERT_TRUE(disks && volumes);
    EXPECT_EQ(disks->text(0), QStringLiteral("Physical Disk"));
    EXPECT_EQ(volumes->text(0), QStringLiteral("Volume(s)"));
    EXPECT_TRUE(disks->isExpanded());
    EXPECT_EQ(disks->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    ASSERT_EQ(disks->childCount(), 1);
    const QTreeWidgetItem* d = disks->child(0);
    // The last three cells are the keys of the translated texts: 7 belongs to column 0 ("5" for
    // RAID 6), 8 to column 2 ("6" for Virtual Drive) and 9 to column 3 ("1" for Physical Disk).
    // Cell 6 is the drive number less 128.
    const QStringList diskRow{QStringLiteral("RAID 6"), QStringLiteral("300"), QStringLiteral("Virtual Drive"),
                              QStringLiteral("Physical Disk"), QStringLiteral("64 MB"), QStringLiteral("--"),
                              QStringLiteral("127"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1")};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(d->text(c), diskRow[c]) << c;
    ASSERT_EQ(volumes->childCount(), 2) << "the REMOVABLE volume is left out";
    EXPECT_EQ(volumes->child(0)->text(0), QStringLiteral("Raid-Vol 0"));
    EXPECT_EQ(volumes->child(1)->text(1), QStringLiteral("302"));
    EXPECT_EQ(volumes->child(0)->text(5), QStringLiteral("FAT32"));
    EXPECT_EQ(volumes->child(0)->text(6), QStringLiteral("--"));
    // A volume's name is no fixed text, so it has no key and stays as it is when the language
    // changes.
    EXPECT_TRUE(volumes->child(0)->text(7).isEmpty());
    EXPECT_EQ(GlobalAppInstance().drives.list->DriveListTail, nullptr);
    // isVisibleTo asks whether the button would show along with the page. The page has not been
    // shown here, so isVisible would be false in any case.
    EXPECT_FALSE(p->loadReconstructedButton->isVisibleTo(p));
    EXPECT_TRUE(p->helpUrl().toString().contains(QLatin1String("topic-30"))) << p->helpUrl().toString().toStdString();

    // German: the keyed texts follow the language, the others stay.
    ASSERT_TRUE(ui::setUiLanguage(ui::Language::German));
    QCoreApplication::processEvents();
    EXPECT_EQ(disks->text(0), QStringLiteral("Physischer Datenträger"));
    EXPECT_EQ(volumes->text(0), QStringLiteral("Volumes"));
    EXPECT_EQ(d->text(0), QStringLiteral("RAID 6"));
    EXPECT_EQ(d->text(2), QStringLiteral("Virtuelles Laufwerk"));
    EXPECT_EQ(d->text(3), QStringLiteral("Physischer Datenträger"));
    EXPECT_EQ(volumes->child(0)->text(0), QStringLiteral("Raid-Vol 0"));
    EXPECT_EQ(p->scanButton->text(), QStringLiteral("Scannen"));
    // The heading is 60 high in German and 50 in English, so a language change must redo the
    // geometry as well as the texts.
    EXPECT_EQ(p->headingLabel->height(), 60);
    ASSERT_TRUE(ui::setUiLanguage(ui::Language::English));
    QCoreApplication::processEvents();
    EXPECT_EQ(disks->text(0), QStringLiteral("Physical Disk"));
    EXPECT_EQ(p->headingLabel->height(), 50);
}

TEST_F(RaidPageTest, GroupsAppearOnlyWithChildrenAndLevelsGiveTheirKeys)
{
    struct Case {
        std::uint8_t level;
        const char* text;
        const char* key;
    };
    // Level 7 is none of the known ones: its row is still listed, but with an empty text and an
    // empty key.
    for (const Case& c : {Case{kRaidLevel0, "RAID 0", "3"}, Case{kRaidLevel5, "RAID 5", "4"},
                          Case{kRaidLevel6, "RAID 6", "5"}, Case{7, "", ""}}) {
        makeList(true);
        raid().level = c.level;
        RAIDRecovery* p = page();
        const QTreeWidgetItem* d = group(p->diskTree, "1")->child(0);
        EXPECT_EQ(d->text(0), QLatin1String(c.text));
        EXPECT_EQ(d->text(7), QLatin1String(c.key));
    }
    // Without the virtual disk the disk group is not made at all, instead of standing empty above
    // the volumes.
    makeList(false);
    RAIDRecovery* p = page();
    EXPECT_EQ(p->diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(group(p->diskTree, "1"), nullptr);
    // A page made while the flag is clear stays empty.
    makeList(true);
    raid().RaidNodesAdded = 0;
    EXPECT_EQ(page()->diskTree->topLevelItemCount(), 0);
}

// Calls the click handler directly with an item and a column. The Scan button must be enabled
// exactly when the click has set a current drive.
TEST_F(RaidPageTest, ClicksChooseTheNodeAndScanHandsItOver)
{
    makeList(true);
    raid().RaidSourceActive.store(1);
    RAIDRecovery* p = page();
    p->show();
    QTreeWidget* t = p->diskTree;
    GlobalApp& app = GlobalAppInstance();
    QTreeWidgetItem* volume = group(t, "2")->child(1);
    // The second volume row, so the expected id is 302; the handler must go by the row's id and
    // not take the first volume.
    p->GetDiskForRAIDRecovery(volume, 0);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->id, 302);
    EXPECT_TRUE(p->scanButton->isEnabled());
    // A group item clears the choice.
    p->GetDiskForRAIDRecovery(group(t, "2"), 0);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_FALSE(p->scanButton->isEnabled());
    // The disk row qualifies only with its disk number.
    QTreeWidgetItem* disk = group(t, "1")->child(0);
    // The handler reads the number back from the cell, so changing the text is enough to make the
    // disk row fail. It is restored below because the disk is scanned later in this test.
    disk->setText(6, QStringLiteral("3"));
    p->GetDiskForRAIDRecovery(disk, 0);
    EXPECT_FALSE(p->scanButton->isEnabled());
    disk->setText(6, QStringLiteral("127"));
    // Clicks while a scan runs are ignored.
    app.scan.ScanInProgress.store(1);
    p->GetDiskForRAIDRecovery(volume, 0);
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    app.scan.ScanInProgress.store(0);

    // Scan of a volume: the page hides and a quick scan starts from it.
    p->GetDiskForRAIDRecovery(volume, 0);
    p->scanButton->click();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].page, p);
    EXPECT_FALSE(starts[0].deep);
    // The recorder read the current drive at the time of the call, so the choice was still in
    // place when the scan began.
    EXPECT_EQ(starts[0].id, 302);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(raid().RaidSourceActive.load(), 1) << "the scan reads through the array";
    // Coming back to the page shows it again and drops the earlier choice, so the user has to pick
    // a row before the next scan.
    p->OnThisPage();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_FALSE(p->scanButton->isEnabled());

    // Scan of the virtual disk: the lost-partition page lists it as source.
    auto lost = std::make_unique<SearchLostPartition>();
    p->GetDiskForRAIDRecovery(disk, 0);
    ASSERT_TRUE(p->scanButton->isEnabled());
    p->scanButton->click();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(lost->isVisible());
    EXPECT_EQ(lost->pageHeadingKind, 3);
    ASSERT_GE(lost->diskTree->topLevelItemCount(), 1);
    // OnGoBack is emitted as a signal here; the RAID page listens to it and shows itself again
    // with nothing chosen.
    Q_EMIT lost->OnGoBack();
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(p->scanButton->isEnabled());
    lost->hide();
}

// A group row stands for no node. Qt turns a text that is no number into 0, and here 0 is the id
// of a real node, so a lookup by id alone could choose the volume by mistake.
TEST_F(RaidPageTest, AGroupItemNeverChoosesTheNodeOfIdZero)
{
    // The virtual nodes of an otherwise empty list are numbered from 0.
    auto list = std::make_shared<DriveList>();
    // Keeps a reference to the node, so the last check can compare addresses and not just ids.
    DriveListNode& v = list->append(kRaidVolume, 0);
    v.volume = VolumeRecord{};
    v.volume->driveTypeText = QStringLiteral("FIXED");
    v.volume->rootPath = QStringLiteral("Raid-Vol 0");
    GlobalAppInstance().drives.list = list;
    raid().RaidNodesAdded = 1;
    RAIDRecovery* p = page();
    QTreeWidgetItem* volumes = group(p->diskTree, "2");
    ASSERT_NE(volumes, nullptr);
    p->GetDiskForRAIDRecovery(volumes, 0);
    EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, nullptr);
    EXPECT_FALSE(p->scanButton->isEnabled());
    p->GetDiskForRAIDRecovery(volumes->child(0), 0);
    EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, &v);
    EXPECT_TRUE(p->scanButton->isEnabled());
}

TEST_F(RaidPageTest, BackAndHomeRebuildTheListWithoutTheVirtualNodes)
{
    // Back and Home must leave the same state behind, so both go through the same checks.
    for (bool home : {false, true}) {
        makeList(true);
        raid().RaidSourceActive.store(1);
        int builds = 0;
        // Gives back a list with one real disk and no virtual node, so the count of 0 below shows
        // that the page put this new list in place.
        driveReloadHooks().build = [&] {
            ++builds;
            DriveListBuild b;
            b.list = std::make_shared<DriveList>();
            b.list->append(kFixedDisk, 1).disk = DiskRecord{};
            return b;
        };
        RAIDRecovery* p = page();
        p->show();
        p->GetDiskForRAIDRecovery(group(p->diskTree, "2")->child(0), 0);
        // The page cleared the flag when it took the nodes. It is set again, along with an imaging
        // disk, to show that leaving the page resets both, the latter to -1.
        raid().RaidNodesAdded = 1;
        GlobalAppInstance().drives.ImagingDisk = 2;
        (home ? p->HomeButton : p->BackButton)->click();
        // Checked right after the click without spinning the event loop: the page has finished its
        // rebuild by the time the click returns.
        EXPECT_EQ(builds, 1);
        EXPECT_FALSE(p->isVisible());
        EXPECT_EQ(virtualRaidNodes(), 0);
        EXPECT_EQ(raid().RaidSourceActive.load(), 0);
        EXPECT_EQ(raid().RaidNodesAdded, 0);
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, nullptr);
        EXPECT_EQ(GlobalAppInstance().drives.ImagingDisk, -1);
        EXPECT_FALSE(p->scanButton->isEnabled());
        EXPECT_EQ(p->waitDialog->progressBar->value(), 3);
        EXPECT_FALSE(p->waitDialog->isVisible());
    }
}

TEST_F(RaidPageTest, ReconstructAndLoadReconstructed)
{
    makeList(true);
    RAIDRecovery* p = page();
    int builds = 0;
    int lists = 0;
    // The callbacks are replaced by counters, so no real dialog opens and blocks the test.
    p->openBuildDialog = [&](QWidget*) { ++builds; };
    p->openReconstructedList = [&] { ++lists; };
    p->reconstructButton->click();
    EXPECT_EQ(builds, 1);
    // Called directly, because the button is hidden while there is no reconstructed list; the
    // handler must refuse by itself.
    p->OnLoadConstructedRAID();
    EXPECT_EQ(lists, 0) << "nothing without a reconstructed list";
    // Set before the second page is made, so that page offers the button from the start.
    raid().ConstructedRaidAvailable = 1;
    RAIDRecovery* q = page();
    q->openReconstructedList = [&] { ++lists; };
    EXPECT_TRUE(q->loadReconstructedButton->isVisibleTo(q));
    q->loadReconstructedButton->click();
    EXPECT_EQ(lists, 1);
}

TEST_F(RaidPageTest, TheStripOpensLeftToRightAndClosesRightToLeft)
{
    // Ticks of 0.08: opening from the first, closing from the third.
    for (bool lab : {false, true}) {
        GlobalAppInstance().ui.LabServiceEnabled = lab ? 1 : 0;
        RAIDRecovery* p = page();
        const auto& table = p->stripTimetable();
        // The lab service adds one item, which also makes the strip wider, 286 instead of 256.
        const std::size_t n = lab ? 10u : 9u;
        ASSERT_EQ(table.size(), n);
        EXPECT_EQ(table.front().item, static_cast<QWidget*>(p->Separator1));
        EXPECT_EQ(table.back().item, static_cast<QWidget*>(p->Separator4));
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(table[i].openAt, int(i) + 1) << i;
            // With 9 items the last one closes at tick 3 and the first at tick 11; with 10 items
            // the first closes at tick 12. In opening the order is the other way round, from the
            // first at tick 1.
            EXPECT_EQ(table[i].closeAt, int(n - i) + 2) << i;
        }
        EXPECT_EQ(p->ToolStrip->width(), lab ? 286 : 256);
    }
}

// Drives the animation tick by tick and counts the items on show, once without and once with the
// lab item.
TEST_F(RaidPageTest, TheStripItemsSwitchAtTheirThresholdsAndASecondClickRestarts)
{
    for (bool lab : {false, true}) {
        GlobalAppInstance().ui.LabServiceEnabled = lab ? 1 : 0;
        RAIDRecovery* p = page();
        p->show();
        const auto& table = p->stripTimetable();
        const int n = static_cast<int>(table.size());
        // Counts through the timetable, so the extra lab item is included whenever the strip has
        // it.
        auto shownCount = [&] {
            int c = 0;
            for (const auto& e : table)
                c += e.item->isVisibleTo(p) ? 1 : 0;
            return c;
        };
        // Opening: item i shows at 0.08 x (i + 1), that is after 2(i + 1) ticks.
        p->FlatMenuButton->setChecked(true);
        p->OnFlatMenuClicked();
        // The click has started the timer at its short interval. An interval of an hour keeps it
        // active without firing, so the ticks made by hand are the only ones counted.
        p->AnimationTimer->start(3600000);   // ticks are driven by hand
        EXPECT_EQ(shownCount(), 0);
        for (int tick = 1; tick <= 25; ++tick) {
            p->OnToolBarTimerSlot();
            // Each call adds 0.04 and an item needs 0.08, so a new one appears every second call:
            // tick 2 shows one and tick 18 shows nine. After that the count stays at n.
            EXPECT_EQ(shownCount(), std::min(n, tick / 2)) << "lab " << lab << " tick " << tick;
        }
        // The 25th step reaches 1.0, and the handler stops the timer itself.
        EXPECT_EQ(p->AnimationTimer->isActive(), false);
        // Closing, restarted halfway by a click that opens again: the items
        // hidden so far stay hidden until their opening threshold comes.
        p->FlatMenuButton->setChecked(false);
        p->OnFlatMenuClicked();
        p->AnimationTimer->start(3600000);   // ticks are driven by hand
        for (int tick = 1; tick <= 10; ++tick)
            p->OnToolBarTimerSlot();
        // 0.40: closed from 0.24 on, one item each 0.08 (0.24, 0.32, 0.40).
        EXPECT_EQ(shownCount(), n - 3);
        // Closing runs from the right, so the last item of the table is among the three that have
        // gone.
        EXPECT_FALSE(table.back().item->isVisibleTo(p));
        p->FlatMenuButton->setChecked(true);
        p->OnFlatMenuClicked();
        p->AnimationTimer->start(3600000);   // ticks are driven by hand
        // The second click starts the new run from 0 and does not go on from the 0.40 that closing
        // had reached.
        EXPECT_FLOAT_EQ(p->AnimationProgress, 0.0f);
        for (int tick = 1; tick <= 25; ++tick)
            p->OnToolBarTimerSlot();
        EXPECT_EQ(shownCount(), n);
    }
}

TEST_F(RaidPageTest, Renders)
{
    makeList(true);
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : testutil::kRenderLanguages) {
            GlobalAppInstance().ui.DpiScale = scale;
            ASSERT_TRUE(ui::setUiLanguage(lang));
            // Each page takes the flag when it is made, while the list itself stays, so setting
            // the flag again is enough for the next picture.
            raid().RaidNodesAdded = 1;
            raid().level = kRaidLevel5;
            raid().ConstructedRaidAvailable = 1;
            RAIDRecovery* p = page();
            p->show();
            // Starts the strip's opening from the beginning; the picture is taken after it has
            // run, so that all items are on it.
            p->ResetFlatMenu();
            p->AnimationTimer->start(3600000);   // the strip's ticks are driven by hand
            // Two limits end the loop: the progress reaching 1.0, or 25 ticks, so a strip that
            // does not move fails the check below and does not hang the test.
            for (int tick = 0; tick < 25 && p->AnimationProgress < 1.0f; ++tick)
                p->OnToolBarTimerSlot();
            EXPECT_GE(p->AnimationProgress, 1.0f);
            const QString file = QStringLiteral("%1/raid_page_%2_%3.png")
                                     .arg(out, QString::number(int(scale * 96)), ui::languageCode(lang));
            EXPECT_TRUE(p->grab().save(file)) << file.toStdString();
            // The misfits are joined into one text and compared with an empty one, so a failure
            // prints what did not fit.
            EXPECT_EQ(testutil::misfits(*p).join(QLatin1Char('\n')).toStdString(), "") << file.toStdString();
            // The fixture keeps the pages until TearDown, so each one is hidden before the next
            // language is drawn.
            p->hide();
        }
    }
}

namespace {
// Clicks Close inside a running event loop; the loop's exit code, or none
// when the close did not end it.
std::optional<int> clickClose(RAIDRecovery* page, const std::function<void()>& duringClose = {})
{
    // Ends the loop with code 99 if the close did not. The value only has to differ from the 0 of
    // a normal end, and it is turned into "no code" at the bottom.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // The offer opens without waiting: the guard runs from when it has been
    // answered, long enough for a loaded machine to deliver the answer.
    QTimer::singleShot(0, [&] {
        if (duringClose) {
            // Queued before the click, so it runs as soon as the click has returned to the loop,
            // when the offer is already open.
            QTimer::singleShot(0, [&] {
                duringClose();
                guard.start(500);
            });
        }
        page->CloseButton->click();
        if (!duringClose)
            guard.start(500);
    });
    const int code = QCoreApplication::exec();
    guard.stop();
    return code == 99 ? std::nullopt : std::optional<int>(code);
}
} // namespace

TEST_F(RaidPageTest, CloseEndsTheProgramWithOrWithoutTheConsultationOffer)
{
    {
        // The inner block ends these settings before the second set is made, so the two never
        // overlap.
        ScopedSettings s("[General]\nLabConsultation=false\n");
        RAIDRecovery* p = page();
        p->show();
        EXPECT_EQ(clickClose(p), std::optional<int>(0));
        EXPECT_FALSE(p->isVisible());
        // With the offer switched off, the page must not have made the dialog at all.
        EXPECT_EQ(p->findChild<LabConsultDlg*>(), nullptr);
    }
    ScopedSettings s("[General]\nLabConsultation=true\n[EN]\nLabConsultationNo=+44 20 7946 0000\n");
    RAIDRecovery* p = page();
    p->show();
    // Rejected: nothing written, the page stays.
    EXPECT_EQ(clickClose(p, [&] {
                  auto* d = p->findChild<LabConsultDlg*>();
                  // This ASSERT leaves only the lambda, not the test. The guard is still started
                  // afterwards, so the loop ends in that case too.
                  ASSERT_NE(d, nullptr);
                  EXPECT_TRUE(d->textEdit->toPlainText().contains(QLatin1String("Call Us: +44 20 7946 0000")));
                  d->reject();
              }),
              std::nullopt);
    // Rejecting the offer cancels the close: the guard had to end the loop, and the page is still
    // there for a second try.
    EXPECT_TRUE(p->isVisible());
    // Ticked and closed through its Close button: written false, the loop ends.
    EXPECT_EQ(clickClose(p, [&] {
                  auto* d = p->findChildren<LabConsultDlg*>().value(0);
                  ASSERT_NE(d, nullptr);
                  d->checkBox->click();
                  d->CloseButton->click();
              }),
              std::optional<int>(0));
    EXPECT_FALSE(p->isVisible());
    // Reads the value back from the user's settings file and not from the page, to prove that the
    // tick was stored.
    EXPECT_EQ(QSettings(s.paths().userStoreFile, QSettings::IniFormat).value(QStringLiteral("LabConsultation")).toString(),
              QStringLiteral("false"));
}

// ---------------------------------------------------------------------------
// From Show Volume List to the page over a real array

TEST_F(RaidPageTest, ShowVolumeListOpensANewPageListingTheArraysVolume)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("sfdisk");
    const QString fatFile = raidfixtures::makeFat(path(QStringLiteral("f.vol")), 70000, true, QStringLiteral("RAIDPAGE"));
    const QString file = path(QStringLiteral("flat.img"));
    // The partition starts at sector 2048 of the flat disk and has type 0x0c, FAT32 with LBA
    // addressing.
    const QByteArray flat = raidfixtures::partitionedDisk(file, testutil::readFile(fatFile), 2048, 0x0c);
    ASSERT_FALSE(flat.isEmpty());
    // RAID 5 over three members with 128-sector (64 KiB) blocks and order 3. The builder input
    // below must describe the same layout, since in mode 0 it is taken as given and not searched
    // for.
    raidfixtures::RaidShape shape;
    shape.level = 5;
    shape.members = 3;
    shape.order = 3;
    shape.blockSectors = 128;
    const QString prefix = path(QStringLiteral("m"));
    ASSERT_TRUE(raidfixtures::stripe(file, prefix, shape));
    const std::int32_t disks[] = {4, 9, 6};
    for (int i = 0; i < 3; ++i)
        provider->setPhysicalDisk(disks[i], prefix + QString::number(i));
    const std::uint64_t memberSectors = static_cast<std::uint64_t>(QFile(prefix + QLatin1Char('0')).size()) / 512;
    // Notices of the builder are dropped; a rejected input shows up through SetSearchMode
    // returning false.
    RaidParameterBuilder builder(raid(), [](const QString&, int) {});
    builder.input.level = kRaidLevel5;
    for (std::int32_t d : disks)
        builder.input.members.push_back({d, memberSectors, QStringLiteral("0")});
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderIndex = 3;
    ASSERT_TRUE(builder.SetSearchMode(false));

    // A page that is open already hides when the new one shows.
    RAIDRecovery* before = page();
    before->show();
    // Installs the real opener, so Show Volume List makes a page by itself; TearDown takes the
    // opener out again.
    pages::installRaidPageOpener();
    auto dialog = std::make_unique<RAIDProcessDialog>(0);
    dialog->show();
    dialog->StartRaidProcess();
    ASSERT_TRUE(testutil::spinUntil([&] { return !dialog->search().running(); }, 120000));
    ASSERT_GE(dialog->RAIDTreeWidget->topLevelItemCount(), 1);
    dialog->RAIDTreeWidget->topLevelItem(0)->setSelected(true);
    dialog->ShowVolumeListButton->click();
    RAIDRecovery* now = GlobalAppInstance().pages.RaidRecoveryInstance;
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, before);
    // The opener made this page, not page(). The fixture takes it over here, so TearDown destroys
    // it together with the others.
    pages.emplace_back(now);
    EXPECT_FALSE(before->isVisible());
    EXPECT_TRUE(now->isVisible());
    EXPECT_TRUE(now->FlatMenuButton->isChecked());
    // The new page took the nodes that the dialog had just added, which clears the flag.
    EXPECT_EQ(raid().RaidNodesAdded, 0);
    QTreeWidgetItem* volumes = group(now->diskTree, "2");
    ASSERT_NE(volumes, nullptr);
    ASSERT_EQ(volumes->childCount(), 1);
    EXPECT_EQ(volumes->child(0)->text(0), QStringLiteral("Raid-Vol 0"));
    EXPECT_EQ(group(now->diskTree, "1")->child(0)->text(0), QStringLiteral("RAID 5"));
    now->GetDiskForRAIDRecovery(volumes->child(0), 0);
    now->scanButton->click();
    ASSERT_EQ(starts.size(), 1u);
    // Scanning a volume keeps the array switched on, because the scan has to read through it.
    EXPECT_EQ(raid().RaidSourceActive.load(), 1);
    ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);
    EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive->kind, kRaidVolume);
}

// A dynamic-disk group written by mkldm with two RAID 5 volumes of their own
// stripe sizes (mkntfs volumes striped by mkraid): whichever volume row is
// picked, in any order, the array reads that volume byte-identical to the
// flat volume it was striped from, not the one listed last.
TEST_F(RaidPageTest, APickedVolumeOfADynamicDiskGroupIsTheOneRead)
{
    QDR_REQUIRE_TOOL("mkntfs");
    const QString prefix = path(QStringLiteral("d"));
    // The %1 is filled with the volume number, which gives the flat image that each volume is
    // compared with.
    const QString flatName = path(QStringLiteral("ntfs%1.img"));
    ASSERT_TRUE(raidfixtures::makeLdmNtfsSet(prefix, flatName, *provider));
    RaidParameterBuilder builder(raid(), [](const QString&, int) {});
    builder.input.level = kRaidLevel5;
    // The members are entered as disks 9, 4 and 6, each with 8320 sectors. Both volumes lie on
    // these same three disks.
    builder.input.members = {{9, 8320, QStringLiteral("0")}, {4, 8320, QStringLiteral("0")},
                             {6, 8320, QStringLiteral("0")}};
    builder.input.blockSize = QStringLiteral("64 KB");
    builder.input.parityOrderIndex = 1;
    ASSERT_TRUE(builder.SetSearchMode(false));
    // Uses the search without a dialog, so mode and result are handled directly.
    RaidSearch search(GlobalAppInstance(), [](const QString&, int) {});
    search.mode = 0;
    ASSERT_TRUE(search.StartRaidProcess());
    ASSERT_TRUE(search.waitForFinished());
    ASSERT_EQ(search.outcome(), RaidSearchOutcome::VolumesListed);
    ASSERT_EQ(raid().fromLdm, 1);
    ASSERT_EQ(raid().foundVolumes.size(), 2u);
    // Adds the virtual disk and both volumes to the drive list, so it has to come before the page
    // is made.
    ASSERT_TRUE(search.OnShowVolumeList(0));

    RAIDRecovery* p = page();
    p->show();
    QTreeWidgetItem* volumes = group(p->diskTree, "2");
    ASSERT_NE(volumes, nullptr);
    ASSERT_EQ(volumes->childCount(), 2);
    // Off: the virtual drive's id alone sends reads to the array.
    raid().RaidSourceActive.store(0);
    // Goes back and forth, so each volume is read both before and after the other; a choice that
    // stuck to an earlier volume would show in the comparison.
    for (int v : {0, 1, 0, 1}) {
        SCOPED_TRACE(v);
        QTreeWidgetItem* row = volumes->child(v);
        EXPECT_EQ(row->text(0), QStringLiteral("Raid-Vol %1").arg(v));
        p->GetDiskForRAIDRecovery(row, 0);
        ASSERT_TRUE(p->scanButton->isEnabled());
        const DriveListNode* node = GlobalAppInstance().drives.CurrentDrive;
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->kind, kRaidVolume);
        const QByteArray flat = testutil::readFile(flatName.arg(v));
        // The flat image and the volume must have the same length, since the image size sets how
        // much is read below.
        ASSERT_EQ(static_cast<std::uint64_t>(flat.size()), node->volume->sectorCount * 512);
        QByteArray read(flat.size(), '\0');
        constexpr qsizetype kChunk = 64 * 1024;
        // Reads in pieces of 64 KiB, and the last one may be shorter. The sector is the volume's
        // start plus the byte offset divided by 512, so the second piece begins 128 sectors in.
        for (qsizetype at = 0; at < read.size(); at += kChunk) {
            const std::uint64_t sector = node->volume->startSector + static_cast<std::uint64_t>(at) / 512;
            const auto bytes = static_cast<std::uint32_t>(std::min(kChunk, read.size() - at));
            ASSERT_TRUE(ReadSectors(node->volume->diskId, sector, read.data() + at, bytes));
        }
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both images on a failure.
        EXPECT_TRUE(read == flat) << "volume " << v << " read as another volume";
    }
    // A volume start that no listed volume has leaves nothing chosen.
    EXPECT_FALSE(RAIDRecovery::followLdmVolume(raid(), 12345));

    // A group row names no node: it chooses nothing, and the model reads
    // the group's volume at the row's place in the tree, where there is
    // one. "Physical Disk" is row 0 (volume 0); "Volume(s)" is row 2, past
    // the two volumes, and changes nothing.
    QTreeWidgetItem* disks = group(p->diskTree, "1");
    ASSERT_NE(disks, nullptr);
    // The loop above ended on volume 1, which is the starting point for the clicks that follow.
    ASSERT_EQ(raid().ldmVolumeIndex, 1);
    // Remembered so that a change of stripe size can show which volume the model is set to.
    const std::uint32_t stripe1 = raid().blockSectors;
    // Positions count the rows of the tree from the top: the disk group is 0, its one disk 1 and
    // the volume group 2. Place 2 lies past volumes 0 and 1, so the second click leaves volume 0
    // from the first click in place.
    const struct {
        QTreeWidgetItem* row;
        int position;
        int volume;
    } clicks[] = {{disks, 0, 0}, {volumes, 2, 0}};
    for (const auto& c : clicks) {
        // The handler is called directly here, so the selection and the current item that a mouse
        // click would set are set by hand first.
        p->diskTree->clearSelection();
        p->diskTree->setCurrentItem(c.row);
        c.row->setSelected(true);
        EXPECT_EQ(p->groupClickPosition(c.row), c.position);
        p->GetDiskForRAIDRecovery(c.row, 0);
        EXPECT_FALSE(p->scanButton->isEnabled());
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, nullptr);
        EXPECT_EQ(raid().ldmVolumeIndex, c.volume);
        // Index and start must move together; otherwise the model would name one volume and read
        // from the place of another.
        EXPECT_EQ(raid().ldmVolumeStart, raid().foundVolumes[static_cast<std::size_t>(c.volume)].startSector);
    }
    EXPECT_NE(raid().blockSectors, stripe1);   // volume 0 has the other stripe size
    // With two volumes the valid places are 0 and 1, so one below and one above are refused.
    EXPECT_FALSE(RAIDRecovery::reloadLdmVolumeAt(raid(), -1));
    EXPECT_FALSE(RAIDRecovery::reloadLdmVolumeAt(raid(), 2));
    // Volume 1's row is read as volume 1 again.
    p->diskTree->clearSelection();
    p->GetDiskForRAIDRecovery(volumes->child(1), 0);
    EXPECT_TRUE(p->scanButton->isEnabled());
    EXPECT_EQ(raid().ldmVolumeIndex, 1);
    // Picking the row has brought back the stripe size of volume 1 as well, which undoes the
    // effect of the group click.
    EXPECT_EQ(raid().blockSectors, stripe1);
}
