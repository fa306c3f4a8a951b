// The lost-partition page with the real search over a disk image whose
// partition table was wiped (FAT32, NTFS, ext4 and exFAT made by their own
// tools): Scan on a found partition opens a fresh results window whose
// listing equals scanprobe's scan of the same found node; Back returns to
// the page with its rows; a second Scan retires the first window; a search
// saved to a lost-volume file loads into a fresh page and scans the same.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_list_builder.h"
#include "core/tests/raid_fixtures.h"
#include "pages/lost_partition_page.h"
#include "pages/tests/lost_image_fixture.h"
#include "pages/scan_start.h"
#include "startup/device_routing.h"

#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class LostPartitionScanTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        previousStarter = pages::setScanStarter([this](QObject* from, bool deep) {
            ++handOvers;
            // As the program's starter does, with the fixture's notice record.
            startScanFrom(from, deep);
        });
    }
    void TearDown() override
    {
        pages::setScanStarter(std::move(previousStarter));
        GlobalAppInstance().drives.list = std::make_shared<DriveList>();
        GlobalAppInstance().drives.LostPartitionDisk = -1;
        ScanWindowTest::TearDown();
    }

    // The image as physical disk 0 of a drive list built from the devices.
    void installDisk(const QString& image)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        auto previous = platform::installBlockDeviceProvider(std::move(provider));
        if (!previousProvider)
            previousProvider = std::move(previous);
        InstallDriveList(GlobalAppInstance().drives, BuildReloadedDriveList());
    }

    QTreeWidgetItem* foundRow(SearchLostPartition& lost, const QString& fs)
    {
        for (int i = 0; i < lost.foundVolumeTree->topLevelItemCount(); ++i)
            if (lost.foundVolumeTree->topLevelItem(i)->text(5) == fs)
                return lost.foundVolumeTree->topLevelItem(i);
        return nullptr;
    }

    // Chooses the found partition of `fs` and presses Scan; the new window.
    ScanResults* scanFound(SearchLostPartition& lost, const QString& fs, int* id)
    {
        QTreeWidgetItem* row = foundRow(lost, fs);
        EXPECT_NE(row, nullptr) << fs.toStdString();
        if (!row)
            return nullptr;
        *id = row->text(1).toInt();
        lost.foundVolumeTree->setCurrentItem(row);
        lost.GetLostVolumeForRecovery(row, 0);
        EXPECT_TRUE(lost.scanButton->isEnabled());
        const int before = handOvers;
        lost.scanButton->click();
        EXPECT_EQ(handOvers, before + 1);
        return GlobalAppInstance().pages.ResultWindow.get();
    }

    // What scanprobe lists of found node `id` of the quick search over `image`.
    void expectListingOf(ScanResults* w, const QString& image, int id)
    {
        expectMatchesListing(w, probe({QStringLiteral("--search"), image, QStringLiteral("--node"), QString::number(id)}));
    }

    // The lost-volume image installed as disk 0; empty (the test skipped or
    // failed) when it could not be made.
    void installLostImage(QString* image)
    {
        QString failure;
        bool skipped = false;
        *image = lostImage(QStringLiteral("lost-scan-images"), &failure, &skipped);
        if (image->isEmpty()) {
            if (skipped && !testutil::toolMissingIsFailure())
                GTEST_SKIP() << failure.toStdString();
            FAIL() << failure.toStdString();
        }
        installDisk(*image);
    }

    pages::ScanStarter previousStarter;
    int handOvers = 0;
};

TEST_F(LostPartitionScanTest, AFoundPartitionIsScannedInAFreshWindowAndBackReturnsToThePage)
{
    QString image;
    installLostImage(&image);
    if (image.isEmpty())
        return;
    GlobalApp& app = GlobalAppInstance();

    SearchLostPartition lost;
    searchFirstDisk(lost);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(lost.SaveScanAction->isEnabled());
    EXPECT_TRUE(lost.deepScanButton->isEnabled());

    // NTFS: a fresh window that lists what scanprobe lists of that node.
    int ntfsId = -1;
    ScanResults* first = scanFound(lost, QStringLiteral("NTFS"), &ntfsId);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(lost.isVisible());
    EXPECT_EQ(app.drives.OpticalSource, 0);
    finish(first);
    expectListingOf(first, image, ntfsId);
    closeCompletionDialog(first);

    // Back: the page with its rows.
    first->hide();
    Q_EMIT first->OnGoBack();
    EXPECT_TRUE(lost.isVisible());
    EXPECT_EQ(lost.foundVolumeTree->topLevelItemCount(), 4);
    EXPECT_EQ(page.shown, 0);

    // FAT32: the first window is retired; its signals reach nothing.
    QPointer<ScanResults> retired(first);
    int fatId = -1;
    ScanResults* second = scanFound(lost, QStringLiteral("FAT32"), &fatId);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_FALSE(retired.isNull()) << "deleted later, not at once";
    Q_EMIT retired->OnGoBack();
    EXPECT_FALSE(lost.isVisible()) << "the retired window no longer leads back";
    finish(second);
    expectListingOf(second, image, fatId);
    closeCompletionDialog(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(retired.isNull());
    second->hide();
    Q_EMIT second->OnGoBack();
    EXPECT_TRUE(lost.isVisible());
    EXPECT_EQ(lost.foundVolumeTree->topLevelItemCount(), 4);
    EXPECT_EQ(page.shown, 0);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

// The found partitions saved to a lost-volume file and loaded into a fresh
// page give the same rows, and a loaded partition scans like a found one.
TEST_F(LostPartitionScanTest, ASavedSearchLoadsIntoAFreshPageWithTheSameRowsAndScans)
{
    QString image;
    installLostImage(&image);
    if (image.isEmpty())
        return;
    GlobalApp& app = GlobalAppInstance();
    QStringList shown;
    const QString file = path(QStringLiteral("lost volumes"));

    std::vector<QStringList> searched;
    {
        SearchLostPartition lost;
        lost.showNotice = [&](const QString& text) { shown << text; };
        lost.askSaveFileName = [&](const QString&, const auto& chosen) { chosen(file); };
        searchFirstDisk(lost);
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 4; ++i) {
            QStringList texts;
            for (int c = 0; c < 7; ++c)
                texts << lost.foundVolumeTree->topLevelItem(i)->text(c);
            searched.push_back(texts);
        }
        lost.SaveScanAction->trigger();
        ASSERT_EQ(shown, QStringList{QStringLiteral("Lost Volumes Scan Information is saved successfully.")});
        lost.hide();
        lost.RemoveFoundVolumeNodes();
    }
    ASSERT_EQ(countLostVolumes(*app.drives.list), 0u);

    SearchLostPartition fresh;
    fresh.showNotice = [&](const QString& text) { shown << text; };
    fresh.ResetSearchPage();
    fresh.show();
    ASSERT_TRUE(fresh.LoadLostVolumeScan(file));
    ASSERT_EQ(fresh.foundVolumeTree->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << fresh.foundVolumeTree->topLevelItem(i)->text(c);
        EXPECT_EQ(texts, searched[std::size_t(i)]);
    }

    int fatId = -1;
    ScanResults* w = scanFound(fresh, QStringLiteral("FAT32"), &fatId);
    ASSERT_NE(w, nullptr);
    finish(w);
    expectListingOf(w, image, fatId);
    closeCompletionDialog(w);
    w->hide();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

// A RAID 5 of three member images striped by mkraid from a disk whose
// NTFS volume lost its partition table: the RAID list shows the virtual disk,
// and its search finds the volume where mkntfs put it.
TEST_F(LostPartitionScanTest, TheRaidListShowsTheVirtualDiskAndItsSearchFindsTheVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    constexpr std::uint64_t kStart = 2048;
    constexpr std::uint64_t kVolumeSectors = 16384;
    const QString volume = path(QStringLiteral("raid-ntfs.img"));
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(static_cast<qint64>(kVolumeSectors * 512)));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                                       QStringLiteral("-p"), QString::number(kStart), volume},
                            &out),
              0)
        << out.constData();
    QByteArray flat(static_cast<qsizetype>(kStart * 512), '\0');
    flat += testutil::readFile(volume);
    flat += QByteArray(static_cast<qsizetype>(2048 * 512), '\0');
    const QString flatPath = path(QStringLiteral("raid-flat.img"));
    ASSERT_TRUE(testutil::writeFile(flatPath, flat));
    raidfixtures::RaidShape shape;
    shape.level = 5;
    shape.members = 3;
    shape.blockSectors = 128;
    const QString prefix = path(QStringLiteral("member"));
    ASSERT_TRUE(raidfixtures::stripe(flatPath, prefix, shape));
    raidfixtures::InstalledRaid raid(prefix, shape);

    GlobalApp& app = GlobalAppInstance();
    auto list = std::make_shared<DriveList>();
    DriveListNode& disk = list->append(kRaidDisk, 258);
    DiskRecord record;
    record.driveNumber = 0xFF;
    record.totalSectors = static_cast<std::uint64_t>(flat.size()) / 512;
    record.bytesPerSector = 512;
    record.sizeText = QStringLiteral("10.00 MB");
    disk.disk = record;
    app.drives.list = list;

    SearchLostPartition lost;
    lost.ResetSearchPage();
    lost.FillRaidDiskList(false);
    lost.show();
    ASSERT_EQ(lost.diskTree->topLevelItemCount(), 1);
    QTreeWidgetItem* row = lost.diskTree->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("RAID 5"));
    EXPECT_EQ(row->text(2), QStringLiteral("Virtual Drive"));
    EXPECT_EQ(row->text(3), QStringLiteral("Physical Disk"));
    EXPECT_EQ(row->text(4), QStringLiteral("10.00 MB"));
    EXPECT_EQ(row->text(7), QStringLiteral("1"));
    lost.diskTree->setCurrentItem(row);
    lost.GetDiskForSearch(row, 0);
    ASSERT_TRUE(lost.searchButton->isEnabled());
    lost.searchButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost.searchRunning() && lost.partitionHeadingKind == 3; }, 60000));
    ASSERT_EQ(lost.foundVolumeTree->topLevelItemCount(), 1);
    const QTreeWidgetItem* found = lost.foundVolumeTree->topLevelItem(0);
    EXPECT_EQ(found->text(5), QStringLiteral("NTFS"));
    EXPECT_EQ(found->text(6), QString::number(kStart));
    const DriveListNode* node = app.drives.list->findById(static_cast<std::uint16_t>(found->text(1).toUInt()));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, kLostVolumeQuick);
    EXPECT_EQ(node->flags & 0x10, 0x10);

    // The deep search of the same disk adds below the quick search's rows,
    // but not the volume they already list.
    ASSERT_TRUE(lost.deepScanButton->isEnabled());
    lost.deepScanButton->click();
    ASSERT_TRUE(waitFor([&] { return !lost.searchRunning() && !lost.deepScanButton->isEnabled() &&
                                     lost.partitionHeadingKind == 3; }, 60000));
    int ntfsRows = 0;
    for (int i = 0; i < lost.foundVolumeTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = lost.foundVolumeTree->topLevelItem(i);
        ntfsRows += r->text(5) == QLatin1String("NTFS") && r->text(6) == QString::number(kStart) ? 1 : 0;
    }
    EXPECT_EQ(ntfsRows, 1);
    EXPECT_FALSE(lost.deepScanHintLabel->isVisibleTo(&lost));
}

// Two fixed disks and a removable one presented by the image-backed
// provider: the physical-disk list numbers them 0 to 2 (their drive numbers
// less 0x80, as the RAID pages do), names each of these disks without a
// model by its device and renames the nodes to the titles.
TEST_F(LostPartitionScanTest, ThePhysicalDiskListOfImageBackedDisks)
{
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    const platform::MediaType media[] = {platform::MediaType::Fixed, platform::MediaType::Fixed,
                                         platform::MediaType::Removable};
    for (int i = 0; i < 3; ++i) {
        const QString file = path(QStringLiteral("disk%1.img").arg(i));
        ASSERT_TRUE(testutil::writeFile(file, QByteArray((i + 1) * 1024 * 1024, '\0')));
        provider->setPhysicalDisk(i, file, media[i]);
    }
    auto previous = platform::installBlockDeviceProvider(std::move(provider));
    if (!previousProvider)
        previousProvider = std::move(previous);
    GlobalApp& app = GlobalAppInstance();
    InstallDriveList(app.drives, BuildReloadedDriveList());

    SearchLostPartition lost;
    lost.ResetSearchPage();
    lost.SetImageSource(false);
    ASSERT_EQ(lost.diskTree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QTreeWidgetItem* row = lost.diskTree->topLevelItem(i);
        EXPECT_EQ(row->text(5), QString::number(i));
        const DriveListNode* n = app.drives.list->findById(static_cast<std::uint16_t>(row->text(1).toUInt()));
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(n->disk.has_value());
        EXPECT_EQ(row->text(4), n->disk->sizeText);
        EXPECT_EQ(n->name, row->text(0));
        EXPECT_EQ(int(static_cast<std::uint8_t>(n->encode()[952])), int(2 * row->text(0).size()));
        if (i < 2) {
            EXPECT_EQ(n->kind, kFixedDisk);
            EXPECT_EQ(row->text(3), QStringLiteral("Physical Drive"));
            const QString model = QString::fromLocal8Bit(n->disk->identity->model);
            EXPECT_EQ(row->text(0), QStringLiteral("disk%1.img").arg(i));
            EXPECT_EQ(row->text(2), SearchLostPartition::DiskMakeFromModel(model));
        } else {
            EXPECT_EQ(n->kind, kRemovableDisk);
            EXPECT_EQ(row->text(0), QStringLiteral("disk2.img"));
            EXPECT_EQ(row->text(3), QStringLiteral("Removable Drive"));
        }
    }
}

} // namespace
