// The lost-partition page's behaviour offscreen, with a fake search that
// replays the worker's signals: the states the page goes through, the stop
// question, the found-partition rows, the source lists, and the drive-list
// refresh after a device change.
#include "page_fixture.h"
#include "pages/lost_partition_page.h"
#include "pages/scan_start.h"

#include "core/drive_reload.h"
#include "startup/device_routing.h"
#include "tests/support/test_util.h"
#include "widgets/language.h"
#include "widgets/message_dialogs.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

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
    std::uint8_t number = 0x80;
    for (const DiskSpec& d : disks) {
        DriveListNode& n = list->append(d.kind, d.id);
        DiskRecord r;
        r.driveNumber = number++;
        r.totalSectors = 1u << 20;
        r.sizeText = QString::fromLatin1(d.size);
        if (d.kind == kFixedDisk) {
            DiskIdentityRecord identity;
            identity.model = d.model;
            identity.serial = d.serial;
            r.identity = identity;
        }
        n.disk = r;
    }
    return list;
}

// A found partition as the worker reports it.
std::unique_ptr<DriveListNode> foundNode(std::uint16_t id, const char* fs, std::uint64_t start, const char* size)
{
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

QStringList rowTexts(const QTreeWidgetItem* row)
{
    QStringList texts;
    for (int c = 0; c < row->treeWidget()->columnCount(); ++c)
        texts << row->text(c);
    return texts;
}

class LostPartitionSearchTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        settings = std::make_unique<ScopedSettings>(QByteArray());
        GlobalApp& app = GlobalAppInstance();
        app.drives.list = diskList({{kFixedDisk, 0, "WDC WD10EZEX", "WX1", "931.51 GB"},
                                    {kFixedDisk, 1, "ST2000DM008", "ZFL1", "1.82 TB"},
                                    {kRemovableDisk, 2, "", "", "14.91 GB"}});
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.LostPartitionDisk = -1;
        app.scan.StopRequested = 0;
        app.scan.ScanInProgress = 0;
        found.push_back(foundNode(300, "NTFS", 2048, "1.00 GB"));
        found.push_back(foundNode(301, "FAT32", 2099200, "512.00 MB"));
        found.push_back(foundNode(302, "exFAT", 3147776, "2.00 GB"));
        page = std::make_unique<SearchLostPartition>();
        page->searchStarter = [this](std::uint8_t mode, std::uint8_t image) {
            starts.push_back({mode, image});
            return true;
        };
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

    QTreeWidgetItem* diskRow(int i) const { return page->diskTree->topLevelItem(i); }

    void clickSource(int i)
    {
        QTreeWidgetItem* row = diskRow(i);
        page->diskTree->setCurrentItem(row);
        page->GetDiskForSearch(row, 0);
    }

    // The worker's quick search, replayed: begin, three reports, end.
    void replaySearch(bool deep = false)
    {
        ThreadForSearchVolume& t = page->searchThread;
        Q_EMIT(deep ? t.InitDeepSearchLostVolume() : t.InitQuickSearchLostVolume());
        Q_EMIT t.SetMaxProgressValue(100);
        for (std::size_t i = 0; i < found.size(); ++i) {
            Q_EMIT t.SetProgressValue(static_cast<ulong>(30 * i));
            Q_EMIT t.AddSearchDrive(found[i].get(), QStringLiteral("Std Vol %1").arg(i + 1), 1, 128);
        }
        Q_EMIT(deep ? t.FinishDeepSearchLostVolume() : t.FinishQuickSearchLostVolume());
    }

    struct Start {
        std::uint8_t mode, image;
    };
    std::vector<Start> starts;
    std::vector<std::unique_ptr<DriveListNode>> found;
    std::unique_ptr<SearchLostPartition> page;
};

// What the page shows in one state.
struct StateRow {
    const char* state;
    bool search;        // Search enabled
    bool hint;          // deep-scan hint shown
    bool deepShown;     // Deep Scan button shown
    bool deepEnabled;
    bool scan;          // Scan enabled
    bool progress;      // the progress line shown
    bool foundEnabled;  // found-partition list enabled
    bool leaving;       // the six tool-bar controls enabled
    bool saveScan;
    int rows;           // found-partition rows
};

StateRow observe(const SearchLostPartition& p, const char* state)
{
    const bool leaving = p.BackButton->isEnabled() && p.HomeButton->isEnabled() && p.AboutButton->isEnabled() &&
                         p.SettingsButton->isEnabled() && p.FlatMenuButton->isEnabled() &&
                         p.ResumeRecoveryButton->isEnabled();
    const bool progress = p.searchingLabel->isVisibleTo(&p) && p.percentLabel->isVisibleTo(&p) &&
                          p.searchProgressBar->isVisibleTo(&p) && p.stopButton->isVisibleTo(&p);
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
    EXPECT_EQ(app.drives.LostPartitionDisk, 1);
}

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
    other.kind = kVolume;
    Q_EMIT page->searchThread.AddSearchDrive(&other, QStringLiteral("x"), 1, 128);
    found.push_back(std::make_unique<DriveListNode>(other));
    Q_EMIT page->searchThread.AddSearchDrive(found.back().get(), QStringLiteral("x"), 1, 128);
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 3);

    // Scan takes the selected row again, also after the source was clicked.
    std::vector<QObject*> handedOver;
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
    page->show();
    page->scanButton->click();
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
    page->GetDiskForSearch(diskRow(2), 0);
    EXPECT_EQ(app.drives.LostPartitionDisk, 0);
    EXPECT_EQ(app.drives.CurrentDrive->id, 0);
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

TEST_F(LostPartitionSearchTest, AYesToStopCountsOnlyWhileTheSearchRuns)
{
    struct Case {
        const char* name;
        bool yes;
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
        app.scan.StopRequested = 0;
        if (c.searching) {
            page->OnQuickSearchLostVolume();
            Q_EMIT page->searchThread.InitQuickSearchLostVolume();
        }
        int asked = 0;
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
        if (page->searchRunning())
            Q_EMIT page->searchThread.FinishQuickSearchLostVolume();
    }
    app.scan.StopRequested = 0;
}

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
    const QStringList want[] = {
        {QStringLiteral("WDC WD10EZEX (WX1)"), QStringLiteral("0"), QStringLiteral("Western Digital"),
         QStringLiteral("Physical Drive"), QStringLiteral("931.51 GB"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("0")},
        {QStringLiteral("ST2000DM008 (ZFL1)"), QStringLiteral("1"), QStringLiteral("Seagate"),
         QStringLiteral("Physical Drive"), QStringLiteral("1.82 TB"), QStringLiteral("2"), QStringLiteral("1"),
         QStringLiteral("0")},
        {QStringLiteral("Drive 0"), QStringLiteral("2"), QStringLiteral("--"), QStringLiteral("Removable Drive"),
         QStringLiteral("14.91 GB"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rowTexts(diskRow(i)), want[i]);
        // The node is renamed to its title; the stored name length is twice it.
        const DriveListNode* n = app.drives.list->findById(static_cast<std::uint16_t>(i));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->name, want[i][0]);
        EXPECT_EQ(n->sizeText, want[i][4].toLatin1());
        const QByteArray stored = n->encode();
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
    long3.identity->serial = QByteArray(200, 'S');
    page->FillPhysicalDiskList();
    EXPECT_EQ(diskRow(0)->text(0), QStringLiteral("wd3200 (Untitled Disk)"));
    EXPECT_EQ(diskRow(0)->text(2), QStringLiteral("HardDrive"));
    EXPECT_EQ(diskRow(1)->text(0), QStringLiteral("(Untitled Disk)"));
    EXPECT_EQ(diskRow(1)->text(2), QStringLiteral("HardDrive"));
    EXPECT_EQ(app.drives.list->findById(2)->name.size(), 127);
    EXPECT_EQ(diskRow(2)->text(2), QStringLiteral("Samsung"));
}

TEST_F(LostPartitionSearchTest, TheMakerTableGoesByTheFirstTwoCharacters)
{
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
    raidRecord.driveNumber = 0xFF;
    raidRecord.sizeText = QStringLiteral("5.46 TB");
    raid.disk = raidRecord;
    app.drives.list = list;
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
    Q_EMIT page->searchThread.InitQuickSearchLostVolume();
    Q_EMIT page->searchThread.FinishQuickSearchLostVolume();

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
                               QStringLiteral("Physical Disk"), QStringLiteral("5.46 TB"), QStringLiteral("1"),
                               QStringLiteral("1"), QStringLiteral("1")}));
    }
    app.raid.level = 0;

    // The history view: one row without an id, which cannot be chosen.
    app.drives.LostPartitionDisk = -1;
    page->ShowHistorySource(QStringLiteral("WDC WD10EZEX (WX1)"), kFixedDisk, QStringLiteral("931.51 GB"));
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
    loaded.volume->rootPath = QStringLiteral("Std Vol 2");
    page->AddHistoryVolumeRow(&loaded);
    DriveListNode notFound = loaded;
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
    setLanguage(ui::Language::German);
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
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
    }
    void TearDown() override
    {
        page->driveListLoader.wait();
        driveReloadHooks() = saved;
        LostPartitionSearchTest::TearDown();
    }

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
    const std::shared_ptr<DriveList> before = app.drives.list;
    EXPECT_FALSE(routeDeviceChange(routingInput()).lostPartitionPage);
    page->OnDriveRefresh();   // asked anyway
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
    page->GetLostVolumeForRecovery(page->foundVolumeTree->topLevelItem(0), 0);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    app.scan.LostPartitionScanSaved = 1;
    ASSERT_TRUE(routeDeviceChange(routingInput()).lostPartitionPage);

    int loads = 0;
    QObject::connect(&page->driveListLoader, &QThreadLoad::OnLoading, page.get(), [&] { ++loads; });
    page->OnDriveRefresh();
    EXPECT_TRUE(page->refreshing());
    // Clicks while the list is rebuilt do nothing.
    page->GetDiskForSearch(diskRow(0), 0);
    EXPECT_EQ(app.drives.LostPartitionDisk, 1);
    ASSERT_TRUE(testutil::spinUntil([&] { return loads == 1 && !page->refreshing(); }, 20000));
    EXPECT_EQ(builds, 1);

    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.LostPartitionDisk, -1);
    EXPECT_EQ(page->imageSource, 0);
    EXPECT_EQ(page->pageHeadingKind, 1);
    EXPECT_FALSE(page->searchButton->isEnabled());
    EXPECT_EQ(page->foundVolumeTree->topLevelItemCount(), 0);
    ASSERT_EQ(page->diskTree->topLevelItemCount(), 2);
    EXPECT_EQ(diskRow(1)->text(0), QStringLiteral("Drive 0"));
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

// Renders of the page during and after a search at the three scales, in
// English and German, into renders/ beside the test (looked at by hand).
TEST_F(LostPartitionSearchTest, RendersDuringAndAfterASearch)
{
    const QString out = QDir(QStringLiteral(QDR_TEST_BINARY_DIR)).filePath(QStringLiteral("renders"));
    QDir().mkpath(out);
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (ui::Language lang : {ui::Language::English, ui::Language::German}) {
            setScale(scale);
            setLanguage(lang);
            SearchLostPartition p;
            p.searchStarter = page->searchStarter;
            p.reportedNode = page->reportedNode;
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
            Q_EMIT p.searchThread.ProcessInfo(QStringLiteral("Reading Sector 1761607 of 4194304"));
            Q_EMIT p.searchThread.AddSearchDrive(found[0].get(), QStringLiteral("Std Vol 1"), 1, 128);
            QCoreApplication::processEvents();
            const QString tag = QStringLiteral("%1-%2").arg(int(scale * 96)).arg(lang == ui::Language::German ? "de" : "en");
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("lost-searching-%1.png").arg(tag))));
            for (std::size_t i = 1; i < found.size(); ++i)
                Q_EMIT p.searchThread.AddSearchDrive(found[i].get(), QStringLiteral("Std Vol %1").arg(i + 1), 1, 128);
            Q_EMIT p.searchThread.FinishQuickSearchLostVolume();
            p.foundVolumeTree->setCurrentItem(p.foundVolumeTree->topLevelItem(0));
            p.GetLostVolumeForRecovery(p.foundVolumeTree->topLevelItem(0), 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(p.grab().save(QDir(out).filePath(QStringLiteral("lost-found-%1.png").arg(tag))));
            // Every heading and button text fits its widget.
            for (QPushButton* b : {p.searchButton, p.deepScanButton, p.scanButton})
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
            GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);
        }
    }
    setScale(1.0f);
    GlobalAppInstance().ui.UiLanguage = {};
    setLanguage(ui::Language::English);
}

} // namespace
