// The RAID page's Scan over a real array: a FAT32 volume filled by mtools on
// a disk partitioned by sfdisk, striped by mkraid into three RAID 5 members;
// the virtual drive's volume, chosen on the page, is scanned in a fresh
// results window through the reconstructed array, and the window lists what
// scanprobe lists of the flat volume image.
#include "results/tests/scan_window_fixture.h"

#include "core/raid_reader.h"
#include "core/tests/raid_fixtures.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_recovery_page.h"
#include "pages/scan_start.h"
#include "raid/raid_probe.h"
#include "raid/raid_search.h"
#include "widgets/message_dialogs.h"

#include <QTreeWidget>

namespace {

class RaidPageScanTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        previousStarter = pages::setScanStarter([this](QObject* from, bool) {
            ++handOvers;
            ScanResults* w = newWindowFor(from);
            w->show();
            w->StartSourceScan();
        });
    }
    void TearDown() override
    {
        pages::setScanStarter(std::move(previousStarter));
        GlobalAppInstance().raid.RaidNodesAdded = 0;
        ScanWindowTest::TearDown();
        GlobalAppInstance().drives.list = std::make_shared<DriveList>();
    }
    pages::ScanStarter previousStarter;
    int handOvers = 0;
};

} // namespace

TEST_F(RaidPageScanTest, AVolumeOfTheVirtualDriveIsScannedThroughTheArray)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("sfdisk");
    const QString fatImage = makeFat(QStringLiteral("fat.img"), {QStringLiteral("PHOTOS")},
                                     {{QStringLiteral("PHOTOS/one.txt"), QByteArray(5000, 'a')},
                                      {QStringLiteral("two.bin"), QByteArray(70000, 'b')}});
    // The array's volume probe knows FAT by Windows' own OEM name.
    QByteArray volume = testutil::readFile(fatImage);
    ASSERT_GT(volume.size(), 512);
    volume.replace(3, 8, "MSWIN4.1");
    const QString flatVolume = path(QStringLiteral("fat-oem.img"));
    ASSERT_TRUE(testutil::writeFile(flatVolume, volume));
    const QString disk = path(QStringLiteral("flat.img"));
    ASSERT_FALSE(raidfixtures::partitionedDisk(disk, volume, 2048, 0x0c).isEmpty());
    raidfixtures::RaidShape shape;
    shape.level = 5;
    shape.members = 3;
    shape.blockSectors = 128;
    const QString prefix = path(QStringLiteral("member"));
    ASSERT_TRUE(raidfixtures::stripe(disk, prefix, shape));
    raidfixtures::InstalledRaid installed(prefix, shape);

    // The virtual drive as Show Volume List leaves it.
    GlobalApp& app = GlobalAppInstance();
    RaidVolumeProbe probe(app.raid, DefaultRaidReader());
    probe.ListMbrVolumesGiven();
    ASSERT_EQ(app.raid.foundVolumes.size(), 1u);
    RaidSearch search(app);
    ASSERT_TRUE(search.ComputeVirtualRaidSize());
    ASSERT_TRUE(search.AddVirtualRaidNodes(false));

    RAIDRecovery page;
    page.show();
    QTreeWidgetItem* volumes = nullptr;
    for (int i = 0; i < page.diskTree->topLevelItemCount(); ++i)
        if (page.diskTree->topLevelItem(i)->text(RAIDRecovery::kKey0) == QLatin1String("2"))
            volumes = page.diskTree->topLevelItem(i);
    ASSERT_NE(volumes, nullptr);
    ASSERT_EQ(volumes->childCount(), 1);
    EXPECT_EQ(volumes->child(0)->text(0), QStringLiteral("Raid-Vol 0"));
    page.GetDiskForRAIDRecovery(volumes->child(0), 0);
    ASSERT_TRUE(page.scanButton->isEnabled());
    page.scanButton->click();
    ASSERT_EQ(handOvers, 1);
    EXPECT_FALSE(page.isVisible());
    ScanResults* w = app.pages.ResultWindow.get();
    ASSERT_NE(w, nullptr);
    finish(w);
    expectMatchesProbe(w, flatVolume);
    closeCompletionDialog(w);
    // Back from the results window shows the page again with Scan off.
    w->hide();
    Q_EMIT w->OnGoBack();
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(page.scanButton->isEnabled());

    // With the RAID switch off the virtual volume still reads through the
    // array: its drive id is the virtual disk's.
    app.raid.RaidSourceActive.store(0);
    page.GetDiskForRAIDRecovery(volumes->child(0), 0);
    page.scanButton->click();
    ASSERT_EQ(handOvers, 2);
    ScanResults* again = app.pages.ResultWindow.get();
    ASSERT_NE(again, w);
    finish(again);
    expectMatchesProbe(again, flatVolume);
    closeCompletionDialog(again);
    again->hide();
    Q_EMIT again->OnGoBack();
    ASSERT_TRUE(page.isVisible());

    // The virtual disk: the lost-partition page lists it as its source and
    // searches it to the end.
    app.raid.RaidSourceActive.store(1);
    SearchLostPartition lost;
    QTreeWidgetItem* disks = page.diskTree->topLevelItem(0);
    ASSERT_EQ(disks->text(RAIDRecovery::kKey0), QStringLiteral("1"));
    page.GetDiskForRAIDRecovery(disks->child(0), 0);
    ASSERT_TRUE(page.scanButton->isEnabled());
    page.scanButton->click();
    EXPECT_FALSE(page.isVisible());
    ASSERT_TRUE(lost.isVisible());
    ASSERT_EQ(lost.diskTree->topLevelItemCount(), 1);
    QTreeWidgetItem* source = lost.diskTree->topLevelItem(0);
    EXPECT_EQ(source->text(0), QStringLiteral("RAID 5"));
    lost.diskTree->setCurrentItem(source);
    lost.GetDiskForSearch(source, 0);
    ASSERT_TRUE(lost.searchButton->isEnabled());
    lost.searchButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost.searchRunning() && lost.partitionHeadingKind == 3; }, 60000));
    // Back from the lost-partition page (No to saving the found volumes)
    // shows the RAID page again.
    lost.runQuestion = [](ExtendedMessageDlg* dlg) {
        dlg->NoButton->setChecked(true);
        return true;
    };
    lost.BackButton->click();
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(page.scanButton->isEnabled());
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}
