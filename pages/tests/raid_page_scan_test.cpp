// The RAID page's Scan over a real array: a disk partitioned by sfdisk into
// a FAT32 volume filled by mtools and an NTFS volume filled by ntfscp,
// striped by mkraid into three RAID 5 members. Each virtual volume, chosen on
// the page, is scanned in a fresh results window through the reconstructed
// array; the window lists what scanprobe lists of the flat volume image, and
// what the window's saving pass recovers is byte-identical to the files put
// in. Scan on the virtual disk searches it for lost partitions and finds both
// volumes.
#include "results/tests/scan_window_fixture.h"

#include "core/raid_reader.h"
#include "core/tests/raid_fixtures.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_process_dialog.h"
#include "pages/raid_recovery_page.h"
#include "pages/scan_start.h"
#include "raid/raid_probe.h"
#include "raid/raid_search.h"
#include "widgets/message_dialogs.h"

#include <QStorageInfo>
#include <QTreeWidget>

namespace {

// Bytes that differ from sector to sector, so that a sector read from the
// wrong member or stripe shows.
QByteArray patterned(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9) * 13) & 0xff);
    return data;
}

// Where the two volumes lie on the flat disk.
constexpr std::uint64_t kFatStart = 2048;
constexpr std::uint64_t kNtfsSectors = 16384;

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
        GlobalApp& app = GlobalAppInstance();
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
    }
    void TearDown() override
    {
        pages::setScanStarter(std::move(previousStarter));
        pages::setRaidPageOpener({});
        installed.reset();
        GlobalAppInstance().raid.RaidNodesAdded = 0;
        ScanWindowTest::TearDown();
        GlobalAppInstance().drives.list = std::make_shared<DriveList>();
    }

    // The FAT32 volume filled by mcopy, as `fat` and as the file flatFat.
    void makeFlatFat(QByteArray& fat)
    {
        const QString fatImage = makeFat(QStringLiteral("fat.img"), {QStringLiteral("PHOTOS")}, fatFiles);
        // The array's volume probe knows FAT by Windows' own OEM name.
        fat = testutil::readFile(fatImage);
        ASSERT_GT(fat.size(), 512);
        fat.replace(3, 8, "MSWIN4.1");
        flatFat = path(QStringLiteral("fat-oem.img"));
        ASSERT_TRUE(testutil::writeFile(flatFat, fat));
        fatSectors = static_cast<std::uint64_t>(fat.size()) / 512;
    }

    // The flat disk (FAT32 at kFatStart, NTFS right after it), striped into
    // three RAID 5 members of 64 KB blocks and installed as the array; the
    // virtual drive's nodes as Show Volume List leaves them.
    void makeArray()
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("sfdisk");
        QDR_REQUIRE_TOOL("mkntfs");
        QDR_REQUIRE_TOOL("ntfscp");
        QByteArray fat;
        ASSERT_NO_FATAL_FAILURE(makeFlatFat(fat));
        ntfsStart = kFatStart + fatSectors;

        flatNtfs = path(QStringLiteral("ntfs.img"));
        {
            QFile f(flatNtfs);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(static_cast<qint64>(kNtfsSectors * 512)));
        }
        QByteArray out;
        ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"),
                                {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("-L"),
                                 QStringLiteral("Data"), QStringLiteral("-p"), QString::number(ntfsStart), flatNtfs},
                                &out),
                  0)
            << out.constData();
        int n = 0;
        for (const auto& [name, content] : ntfsFiles) {
            const QString src = path(QStringLiteral("ntfs-src%1").arg(n++));
            ASSERT_TRUE(testutil::writeFile(src, content));
            ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), flatNtfs, src, name}, &out), 0)
                << out.constData();
        }

        const QString disk = path(QStringLiteral("flat.img"));
        ASSERT_FALSE(raidfixtures::partitionedDisk(disk, {{fat, kFatStart, 0x0c},
                                                          {testutil::readFile(flatNtfs), ntfsStart, 0x07}})
                         .isEmpty());
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.blockSectors = 128;
        const QString prefix = path(QStringLiteral("member"));
        ASSERT_TRUE(raidfixtures::stripe(disk, prefix, shape));
        installed = std::make_unique<raidfixtures::InstalledRaid>(prefix, shape);

        GlobalApp& app = GlobalAppInstance();
        RaidVolumeProbe probe(app.raid, DefaultRaidReader());
        probe.ListMbrVolumesGiven();
        ASSERT_EQ(app.raid.foundVolumes.size(), 2u);
        RaidSearch search(app);
        ASSERT_TRUE(search.ComputeVirtualRaidSize());
        ASSERT_TRUE(search.AddVirtualRaidNodes(false));
    }

    // The FAT32 volume alone on a disk whose partition table was then
    // zeroed, striped into three RAID 5 members and installed as the array:
    // the array shows no volume, and the process dialog offers Create
    // Virtual RAID Drive.
    void makeTablelessArray()
    {
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("sfdisk");
        QByteArray fat;
        ASSERT_NO_FATAL_FAILURE(makeFlatFat(fat));
        const QString disk = path(QStringLiteral("flat.img"));
        ASSERT_FALSE(raidfixtures::partitionedDisk(disk, {{fat, kFatStart, 0x0c}}).isEmpty());
        {
            QFile f(disk);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(446));
            ASSERT_EQ(f.write(QByteArray(64, '\0')), 64);
        }
        raidfixtures::RaidShape shape;
        shape.level = 5;
        shape.members = 3;
        shape.blockSectors = 128;
        const QString prefix = path(QStringLiteral("member"));
        ASSERT_TRUE(raidfixtures::stripe(disk, prefix, shape));
        installed = std::make_unique<raidfixtures::InstalledRaid>(prefix, shape);
    }

    // The page's row of the virtual volume `name`.
    static QTreeWidgetItem* volumeRow(RAIDRecovery& page, const QString& name)
    {
        for (int i = 0; i < page.diskTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = page.diskTree->topLevelItem(i);
            if (group->text(RAIDRecovery::kKey0) != QLatin1String("2"))
                continue;
            for (int c = 0; c < group->childCount(); ++c)
                if (group->child(c)->text(0) == name)
                    return group->child(c);
        }
        return nullptr;
    }

    // The volume's row chosen and Scan pressed: the fresh results window,
    // its scan ended, the page hidden.
    ScanResults* scanFromPage(RAIDRecovery& page, const QString& name)
    {
        QTreeWidgetItem* row = volumeRow(page, name);
        EXPECT_NE(row, nullptr) << name.toStdString();
        if (!row)
            return nullptr;
        const int before = handOvers;
        page.GetDiskForRAIDRecovery(row, 0);
        EXPECT_TRUE(page.scanButton->isEnabled());
        page.scanButton->click();
        EXPECT_EQ(handOvers, before + 1);
        EXPECT_FALSE(page.isVisible());
        ScanResults* w = GlobalAppInstance().pages.ResultWindow.get();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        finish(w);
        return w;
    }

    // A destination on another file system than the member images (the
    // destination guard refuses theirs); empty when there is none.
    QString otherFileSystemFolder() const
    {
        if (!otherFs.isValid() || QStorageInfo(otherFs.path()).device() == QStorageInfo(dir.path()).device())
            return {};
        return otherFs.path();
    }

    const std::map<QString, QByteArray> fatFiles{{QStringLiteral("PHOTOS/one.txt"), patterned(5000, 1)},
                                                 {QStringLiteral("PHOTOS/beach.jpg"), patterned(400000, 2)},
                                                 {QStringLiteral("two.bin"), patterned(70000, 3)}};
    // A resident file and two that span several stripes.
    const std::map<QString, QByteArray> ntfsFiles{{QStringLiteral("note.txt"), patterned(300, 4)},
                                                  {QStringLiteral("photo.jpg"), patterned(300000, 5)},
                                                  {QStringLiteral("table.xls"), patterned(9000, 6)}};
    pages::ScanStarter previousStarter;
    std::unique_ptr<raidfixtures::InstalledRaid> installed;
    QString flatFat;
    QString flatNtfs;
    std::uint64_t fatSectors = 0;
    std::uint64_t ntfsStart = 0;
    int handOvers = 0;
    QTemporaryDir otherFs{QStringLiteral("/dev/shm/qdr-raid-page-XXXXXX")};
};

} // namespace

#define MAKE_ARRAY_OR_RETURN()                  \
    do {                                        \
        ASSERT_NO_FATAL_FAILURE(makeArray());   \
        if (IsSkipped())                        \
            return;                             \
    } while (0)

TEST_F(RaidPageScanTest, AVolumeOfTheVirtualDriveIsScannedThroughTheArray)
{
    MAKE_ARRAY_OR_RETURN();
    GlobalApp& app = GlobalAppInstance();
    RAIDRecovery page;
    page.show();
    QTreeWidgetItem* fatRow = volumeRow(page, QStringLiteral("Raid-Vol 0"));
    ASSERT_NE(fatRow, nullptr);
    ASSERT_EQ(fatRow->parent()->childCount(), 2);
    ScanResults* w = scanFromPage(page, QStringLiteral("Raid-Vol 0"));
    ASSERT_NE(w, nullptr);
    expectMatchesProbe(w, flatFat);
    closeCompletionDialog(w);
    // Back from the results window shows the page again with Scan off.
    w->hide();
    Q_EMIT w->OnGoBack();
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(page.scanButton->isEnabled());

    // With the RAID switch off the virtual volume still reads through the
    // array: its drive id is the virtual disk's.
    app.raid.RaidSourceActive.store(0);
    ScanResults* again = scanFromPage(page, QStringLiteral("Raid-Vol 0"));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, w);
    expectMatchesProbe(again, flatFat);
    closeCompletionDialog(again);
    again->hide();
    Q_EMIT again->OnGoBack();
    ASSERT_TRUE(page.isVisible());

    // The virtual disk: the lost-partition page lists it as its source, and
    // its quick search, with the RAID switch still off, reads the disk
    // through the array and finds both volumes where sfdisk put them.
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
    ASSERT_EQ(lost.foundVolumeTree->topLevelItemCount(), 2);
    const struct {
        const char* fs;
        std::uint64_t start;
        std::uint64_t sectors;
    } expected[] = {{"FAT32", kFatStart, fatSectors}, {"NTFS", ntfsStart, kNtfsSectors - 1}};
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem* found = lost.foundVolumeTree->topLevelItem(i);
        EXPECT_EQ(found->text(5), QLatin1String(expected[i].fs));
        EXPECT_EQ(found->text(6), QString::number(expected[i].start));
        const DriveListNode* node = app.drives.list->findById(static_cast<std::uint16_t>(found->text(1).toUInt()));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, kLostVolumeQuick);
        EXPECT_EQ(node->volume->diskId, kVirtualRaidDriveId);
        EXPECT_EQ(node->volume->sectorCount, expected[i].sectors) << expected[i].fs;
    }
    // Back from the lost-partition page shows the RAID page again.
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

// The FAT32 volume's files, recovered through the results window's saving
// pass, are the files mcopy put in.
TEST_F(RaidPageScanTest, FilesListedFromThePageAreRecoveredByteIdentical)
{
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    MAKE_ARRAY_OR_RETURN();
    RAIDRecovery page;
    page.show();
    ScanResults* w = scanFromPage(page, QStringLiteral("Raid-Vol 0"));
    ASSERT_NE(w, nullptr);
    expectMatchesProbe(w, flatFat);
    closeCompletionDialog(w);
    const QString saved = target + QStringLiteral("/fat");
    ASSERT_NO_FATAL_FAILURE(recoverEverything(w, saved));
    for (const auto& [name, content] : fatFiles)
        EXPECT_EQ(testutil::readFile(saved + QStringLiteral("/#Root/") + name), content) << name.toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

// The NTFS volume of the same array: the window lists what scanprobe lists
// of the flat volume, with the names ntfscp gave, and recovers the files
// byte-identical.
TEST_F(RaidPageScanTest, AnNtfsVolumeOfTheArrayIsListedAndRecovered)
{
    MAKE_ARRAY_OR_RETURN();
    RAIDRecovery page;
    page.show();
    QTreeWidgetItem* row = volumeRow(page, QStringLiteral("Raid-Vol 1"));
    ASSERT_NE(row, nullptr);
    ScanResults* w = scanFromPage(page, QStringLiteral("Raid-Vol 1"));
    ASSERT_NE(w, nullptr);
    expectMatchesProbe(w, flatNtfs);
    const QSet<QString> names = fileListNames(w->panes().fileList());
    for (const auto& [name, content] : ntfsFiles)
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    closeCompletionDialog(w);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();

    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "listing checked; no second file system for a recovery destination";
    const QString saved = target + QStringLiteral("/ntfs");
    ASSERT_NO_FATAL_FAILURE(recoverEverything(w, saved));
    for (const auto& [name, content] : ntfsFiles)
        EXPECT_EQ(testutil::readFile(saved + QStringLiteral("/#Root/") + name), content) << name.toStdString();
}

// A striped disk whose partition table was zeroed: the process dialog finds
// no volume and offers Create Virtual RAID Drive, which opens the
// lost-partition page on the virtual disk with its Search ready; the search
// finds the FAT32 volume where it was, and a scan of it recovers its files
// byte-identical.
TEST_F(RaidPageScanTest, CreateVirtualRaidDriveLeadsToTheLostPartitionSearchOfTheArray)
{
    ASSERT_NO_FATAL_FAILURE(makeTablelessArray());
    if (IsSkipped())
        return;
    const QString target = otherFileSystemFolder();
    GlobalApp& app = GlobalAppInstance();
    SearchLostPartition lost;
    pages::installRaidPageOpener();
    auto dialog = std::make_unique<RAIDProcessDialog>(0);
    dialog->showMessage = [this](const QString& text, int) { notices << text; };
    dialog->show();
    dialog->StartRaidProcess();
    ASSERT_TRUE(testutil::spinUntil([&] { return !dialog->search().running(); }, 120000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog->search().outcome(), RaidSearchOutcome::NoVolume);
    ASSERT_FALSE(dialog->CreateRAIDButton->isHidden());

    dialog->CreateRAIDButton->click();
    EXPECT_FALSE(dialog->isVisible());
    RAIDRecovery* page = app.pages.RaidRecoveryInstance;
    ASSERT_NE(page, nullptr);
    const std::unique_ptr<RAIDRecovery> owned(page);
    EXPECT_FALSE(page->isVisible()) << "handed over to the lost-partition page";
    ASSERT_TRUE(lost.isVisible());
    ASSERT_EQ(lost.diskTree->topLevelItemCount(), 1);
    QTreeWidgetItem* source = lost.diskTree->topLevelItem(0);
    EXPECT_EQ(source->text(0), QStringLiteral("RAID 5"));
    EXPECT_EQ(lost.diskTree->currentItem(), source);
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive->kind, kRaidDisk);
    ASSERT_TRUE(lost.searchButton->isEnabled()) << "the search is ready";

    lost.searchButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost.searchRunning() && lost.partitionHeadingKind == 3; }, 60000));
    ASSERT_EQ(lost.foundVolumeTree->topLevelItemCount(), 1);
    QTreeWidgetItem* found = lost.foundVolumeTree->topLevelItem(0);
    EXPECT_EQ(found->text(5), QStringLiteral("FAT32"));
    EXPECT_EQ(found->text(6), QString::number(kFatStart));

    lost.foundVolumeTree->setCurrentItem(found);
    lost.GetLostVolumeForRecovery(found, 0);
    ASSERT_TRUE(lost.scanButton->isEnabled());
    const int before = handOvers;
    lost.scanButton->click();
    ASSERT_EQ(handOvers, before + 1);
    ScanResults* w = app.pages.ResultWindow.get();
    ASSERT_NE(w, nullptr);
    finish(w);
    expectMatchesProbe(w, flatFat);
    closeCompletionDialog(w);
    if (target.isEmpty())
        GTEST_SKIP() << "listing checked; no second file system for a recovery destination";
    const QString saved = target + QStringLiteral("/lost");
    ASSERT_NO_FATAL_FAILURE(recoverEverything(w, saved));
    for (const auto& [name, content] : fatFiles)
        EXPECT_EQ(testutil::readFile(saved + QStringLiteral("/#Root/") + name), content) << name.toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}
