// As root, with disk images attached to loop devices while the pages are
// open: the lost-partition sources, the Create Image tree and the RAID
// member list keep the disk the user chose by what device it is when the
// drive list is rebuilt (a disk attached before it renumbers it, a disk
// after it goes), and Start acts on that disk; once the chosen disk has
// gone nothing is chosen and Start is disabled. A file chooser open during a
// rebuild images the disk chosen when it opened, or says it has gone. The
// lost-partition page in image mode ignores devices that come and go.
// Skipped without root or loop devices (in CI only where losetup cannot
// attach at all).
#include "page_fixture.h"

#include "core/drive_reload.h"
#include "core/source_identity.h"
#include "pages/create_image_page.h"
#include "pages/creating_image_window.h"
#include "pages/lost_partition_page.h"
#include "pages/raid_build_dialog.h"
#include "pages/raid_process_dialog.h"
#include "platform/block_device_providers.h"
#include "tests/support/test_util.h"
#include "widgets/thread_load.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <unistd.h>

namespace {

// A disk image on a loop device of a number this test chose: a disk
// attached on a lower number sorts before it in the drive list.
struct Loop {
    QString image;
    QString device;
    bool attached() const { return !device.isEmpty(); }
};

bool loopBusy(int n)
{
    return QFileInfo::exists(QStringLiteral("/sys/block/loop%1/loop/backing_file").arg(n));
}

// Attaches `image` to the first free loop device from `from` up to `to`.
bool attachBetween(Loop& loop, int from, int to, QByteArray* log)
{
    for (int n = from; n < to; ++n) {
        if (loopBusy(n))
            continue;
        const QString device = QStringLiteral("/dev/loop%1").arg(n);
        if (testutil::run(QStringLiteral("losetup"), {device, loop.image}, log) == 0) {
            loop.device = device;
            return true;
        }
    }
    return false;
}

void detach(Loop& loop)
{
    if (!loop.attached())
        return;
    QByteArray log;
    EXPECT_EQ(testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop.device}, &log), 0)
        << log.constData();
    const QString sys = QStringLiteral("/sys/block/%1/loop/backing_file").arg(QFileInfo(loop.device).fileName());
    EXPECT_TRUE(testutil::spinUntil([&] { return !QFileInfo::exists(sys); }, 10000));
    loop.device.clear();
}

// What device a disk node is, as SourceIdentity tells it.
QString diskIdentityOf(const QString& image)
{
    return QStringLiteral("disk file:") + image;
}

// The identity of the node a row of the drive list's ids names (column 1).
QString rowIdentity(const QTreeWidgetItem* row)
{
    const GlobalApp& app = GlobalAppInstance();
    bool ok = false;
    const int id = row->text(1).toInt(&ok);
    const DriveListNode* node = ok && app.drives.list ? app.drives.list->findById(static_cast<std::uint16_t>(id)) : nullptr;
    return node ? SourceIdentity(*app.drives.list, *node) : QString();
}

QTreeWidgetItem* rowWithIdentity(QTreeWidget* tree, const QString& identity,
                                 const std::function<QString(const QTreeWidgetItem*)>& identityOf)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (identityOf(*it) == identity)
            return *it;
    return nullptr;
}

// Clicks the row of the drive-list node with this identity, as the user does.
template <typename Page>
void clickRowOf(Page& page, QTreeWidget* tree, const QString& identity, void (Page::*clicked)(QTreeWidgetItem*, int))
{
    QTreeWidgetItem* row = rowWithIdentity(tree, identity, rowIdentity);
    ASSERT_NE(row, nullptr);
    tree->setCurrentItem(row);
    (page.*clicked)(row, 0);
}

QString selectedIdentity(QTreeWidget* tree, const std::function<QString(const QTreeWidgetItem*)>& identityOf)
{
    const QList<QTreeWidgetItem*> rows = tree->selectedItems();
    return rows.isEmpty() ? QString() : identityOf(rows.first());
}

QString currentDriveIdentity()
{
    const GlobalApp& app = GlobalAppInstance();
    const DriveListNode* node = app.drives.CurrentDrive;
    return node && app.drives.currentDriveList ? SourceIdentity(*app.drives.currentDriveList, *node) : QString();
}

// The identity of the disk the current list numbers 0x80 + n.
QString identityOfDiskNumber(int n)
{
    const GlobalApp& app = GlobalAppInstance();
    QString identity;
    app.drives.list->forEach([&](const DriveListNode& node) {
        if ((node.kind == kFixedDisk || node.kind == kRemovableDisk) && node.disk &&
            static_cast<int>(node.disk->driveNumber) - 0x80 == n)
            identity = SourceIdentity(*app.drives.list, node);
    });
    return identity;
}

class DeviceChoiceTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching disk images to loop devices needs root";
        for (const char* tool : {"losetup", "cmp"}) {
            if (!testutil::haveTool(QLatin1String(tool))) {
                if (testutil::toolMissingIsFailure())
                    FAIL() << "required tool not installed: " << tool;
                GTEST_SKIP() << "tool not installed: " << tool;
            }
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/loop-control"))) {
            if (qEnvironmentVariable("CI") == QLatin1String("true") && QFileInfo::exists(QStringLiteral("/dev/loop0")))
                FAIL() << "loop devices exist but /dev/loop-control does not";
            GTEST_SKIP() << "no loop devices here (container without /dev/loop-control?)";
        }
        settings = std::make_unique<ScopedSettings>(QByteArray());
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"chosen", "before", "after", "partner", "early"}) {
            Loop loop;
            loop.image = tmp.filePath(QStringLiteral("%1.img").arg(QLatin1String(name)));
            // Each image holds its own bytes, so a copy tells which one was read.
            QByteArray bytes(2 << 20, '\0');
            for (qsizetype at = 0; at < bytes.size(); at += 4096)
                bytes.replace(at, 7, QByteArray(name).leftJustified(7, '-'));
            ASSERT_TRUE(testutil::writeFile(loop.image, bytes));
            loops.insert(QString::fromLatin1(name), loop);
        }
        previousProvider = platform::installBlockDeviceProvider(std::make_unique<platform::LinuxBlockDeviceProvider>());
        savedHooks = driveReloadHooks();
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanInProgress = 0;
        app.scan.StopRequested = 0;
    }
    void TearDown() override
    {
        for (Loop& loop : loops)
            detach(loop);
        if (previousProvider || savedHooks.build) {
            driveReloadHooks() = savedHooks;
            platform::installBlockDeviceProvider(std::move(previousProvider));
        }
        GlobalApp& app = GlobalAppInstance();
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.list = std::make_shared<DriveList>();
        app.drives.LostPartitionDisk = -1;
        app.drives.sectorRange = {};
        PageTest::TearDown();
    }

    Loop& loop(const char* name) { return loops[QString::fromLatin1(name)]; }
    void attach(const char* name, int from, int to)
    {
        QByteArray log;
        ASSERT_TRUE(attachBetween(loop(name), from, to, &log)) << name << ": " << log.constData();
    }
    static void buildList()
    {
        InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    }

    QTemporaryDir tmp;
    QHash<QString, Loop> loops;
    std::unique_ptr<platform::BlockDeviceProvider> previousProvider;
    DriveReloadHooks savedHooks;
};

// How the test drives one page: open it over the current list, choose a
// disk, read back what is chosen, whether Start is enabled, what Start acts
// on, and the rebuild a device change brings.
struct PageDriver {
    const char* name;
    std::function<void()> open;
    std::function<void(const QString& identity)> choose;
    std::function<QString()> chosen;
    std::function<bool()> startEnabled;
    std::function<void(const QString& identity)> expectStartActsOn;
    std::function<void()> rebuild;
    std::function<void()> close;
};

TEST_F(DeviceChoiceTest, EachListKeepsTheChosenDiskByItsDevice)
{
    GlobalApp& app = GlobalAppInstance();
    std::unique_ptr<SearchLostPartition> lost;
    std::unique_ptr<CreateImage> create;
    std::unique_ptr<RAIDBuildDialog> raid;
    QThreadLoad locationLoader;   // the rebuild of the location page the RAID dialog is opened over
    std::vector<QString> messages;

    const std::vector<PageDriver> pages = {
        {"lost-partition sources",
         [&] {
             lost = std::make_unique<SearchLostPartition>();
             lost->searchStarter = [](std::uint8_t, std::uint8_t image) {
                 // Searched is the current drive, read as a disk.
                 EXPECT_EQ(image, 0);
                 return false;
             };
             lost->ResetSearchPage();
             lost->SetImageSource(false);
             lost->show();
         },
         [&](const QString& identity) {
             clickRowOf(*lost, lost->diskTree, identity, &SearchLostPartition::GetDiskForSearch);
         },
         [&] {
             const QString row = selectedIdentity(lost->diskTree, rowIdentity);
             EXPECT_EQ(row.isEmpty(), app.drives.LostPartitionDisk == -1);
             return row;
         },
         [&] { return lost->searchButton->isEnabled(); },
         [&](const QString& identity) {
             QString searched;
             lost->searchStarter = [&](std::uint8_t mode, std::uint8_t) {
                 EXPECT_EQ(mode, 0);
                 searched = currentDriveIdentity();
                 return false;
             };
             lost->searchButton->click();
             EXPECT_EQ(searched, identity);
         },
         [&] {
             lost->OnDriveRefresh();
             ASSERT_TRUE(testutil::spinUntil([&] { return !lost->refreshing(); }, 60000));
         },
         [&] {
             lost->driveListLoader.wait();
             lost.reset();
         }},
        {"Create Image tree",
         [&] {
             create = std::make_unique<CreateImage>();
             create->freeBytesOf = [](const QString&) { return qint64(1) << 40; };
             create->destinationOnSource = [](const QString&, const DriveListNode*) { return false; };
             create->showMessage = [&](const QString&, const QString& text, int) { messages.push_back(text); };
             create->FillDriveTree();
             create->show();
         },
         [&](const QString& identity) {
             clickRowOf(*create, create->diskTree, identity, &CreateImage::GetDiskForCreateImage);
         },
         [&] {
             const QString row = selectedIdentity(create->diskTree, rowIdentity);
             EXPECT_EQ(row, currentDriveIdentity());
             return row;
         },
         [&] { return create->startImagingButton->isEnabled(); },
         [&](const QString& identity) {
             const QString target = tmp.filePath(QStringLiteral("copy.img"));
             create->askTargetPath = [&](QWidget*, const QString&, std::function<void(const QString&)> chosen) {
                 chosen(target);
             };
             create->startImagingButton->click();
             CreatingImageWindow* w = create->lastImagingWindow();
             ASSERT_NE(w, nullptr);
             ASSERT_TRUE(testutil::spinUntil([&] { return w->resultState() != CreatingImageWindow::Imaging; }, 60000));
             EXPECT_EQ(w->resultState(), CreatingImageWindow::Created);
             QByteArray log;
             const QString image = identity.mid(QStringLiteral("disk file:").size());
             EXPECT_EQ(testutil::run(QStringLiteral("cmp"),
                                     {QStringLiteral("-n"), QString::number(2 << 20), target, image}, &log),
                       0)
                 << log.constData();
             // Back to the page, which lists the devices again.
             w->BackButton->click();
             ASSERT_TRUE(testutil::spinUntil([&] { return create->isVisible() && !create->refreshing(); }, 60000));
             delete w;
         },
         [&] {
             create->OnDriveRefresh();
             ASSERT_TRUE(testutil::spinUntil([&] { return !create->refreshing(); }, 60000));
         },
         [&] {
             create->driveListLoader.wait();
             create.reset();
         }},
        {"RAID member disks",
         [&] {
             raid = std::make_unique<RAIDBuildDialog>();
             raid->showMessage = [&](const QString& text, int) { messages.push_back(text); };
             raid->runProcess = [](RAIDProcessDialog*) {};
             raid->RaidTabWidget->setCurrentIndex(0);
             // The array's second member stays attached throughout.
             QTreeWidgetItem* partner = rowWithIdentity(raid->SourceDiskTreeWidget, diskIdentityOf(loop("partner").image),
                                                        [](const QTreeWidgetItem* row) {
                                                            return row->data(0, RAIDBuildDialog::kIdentityRole).toString();
                                                        });
             ASSERT_NE(partner, nullptr);
             partner->setSelected(true);
             raid->OnAddDrive();
         },
         [&](const QString& identity) {
             const auto identityOf = [](const QTreeWidgetItem* r) {
                 return r->data(0, RAIDBuildDialog::kIdentityRole).toString();
             };
             if (rowWithIdentity(raid->DiskOrderDiskTreeWidget, identity, identityOf))
                 return;   // a member already
             QTreeWidgetItem* row = rowWithIdentity(raid->SourceDiskTreeWidget, identity, identityOf);
             ASSERT_NE(row, nullptr);
             row->setSelected(true);
             raid->OnAddDrive();
         },
         [&] {
             // Chosen is the member other than the partner.
             QString chosen;
             for (int i = 0; i < raid->DiskOrderDiskTreeWidget->topLevelItemCount(); ++i) {
                 const QTreeWidgetItem* row = raid->DiskOrderDiskTreeWidget->topLevelItem(i);
                 const QString identity = row->data(0, RAIDBuildDialog::kIdentityRole).toString();
                 // Every member is listed by the number the current list gives its disk.
                 EXPECT_EQ(identityOfDiskNumber(row->data(0, RAIDBuildDialog::kDiskRole).toInt()), identity);
                 EXPECT_EQ(row->text(0),
                           QStringLiteral("Disk %1").arg(row->data(0, RAIDBuildDialog::kDiskRole).toInt()));
                 if (identity != diskIdentityOf(loop("partner").image))
                     chosen = identity;
             }
             return chosen;
         },
         [&] { return raid->BuildRaidButton->isEnabled(); },
         [&](const QString& identity) {
             raid->BuildRaidButton->click();
             ASSERT_NE(raid->processDialog(), nullptr);
             const VirtualRaidVolume& model = app.raid;
             ASSERT_EQ(model.members.size(), 2u);
             EXPECT_EQ(identityOfDiskNumber(model.members[0].disk), diskIdentityOf(loop("partner").image));
             EXPECT_EQ(identityOfDiskNumber(model.members[1].disk), identity);
             // Loop devices are named by their image files, as the other pages name them.
             EXPECT_TRUE(raid->DiskOrderDiskTreeWidget->topLevelItem(1)->text(2).endsWith(QStringLiteral(" (chosen.img)")))
                 << raid->DiskOrderDiskTreeWidget->topLevelItem(1)->text(2).toStdString();
         },
         [&] {
             int loads = 0;
             const QMetaObject::Connection c =
                 QObject::connect(&locationLoader, &QThreadLoad::OnLoading, [&] { ++loads; });
             ReloadDriveList(locationLoader);
             ASSERT_TRUE(testutil::spinUntil([&] { return loads > 0 && !locationLoader.isRunning(); }, 60000));
             QCoreApplication::processEvents();
             QObject::disconnect(c);
         },
         [&] { raid.reset(); }},
    };

    for (const PageDriver& page : pages) {
        SCOPED_TRACE(page.name);
        messages.clear();
        // The chosen disk and one after it; "before" comes on a lower number later.
        attach("chosen", 224, 240);
        attach("after", 240, 248);
        attach("partner", 248, 256);
        if (HasFatalFailure())
            return;
        const QString chosen = diskIdentityOf(loop("chosen").image);
        buildList();
        page.open();
        page.choose(chosen);
        ASSERT_EQ(page.chosen(), chosen);
        ASSERT_TRUE(page.startEnabled());

        // A disk sorting before the chosen one comes, one after it goes: the
        // list numbers the chosen disk anew (the new one takes a number below
        // it, which other disks coming and going may not change).
        attach("before", 192, 224);
        detach(loop("after"));
        page.rebuild();
        const auto numberOf = [&](const QString& identity) {
            int n = -1;
            app.drives.list->forEach([&](const DriveListNode& node) {
                if (node.disk && SourceIdentity(*app.drives.list, node) == identity)
                    n = node.disk->driveNumber;
            });
            return n;
        };
        EXPECT_LT(numberOf(diskIdentityOf(loop("before").image)), numberOf(chosen));
        EXPECT_EQ(page.chosen(), chosen);
        EXPECT_TRUE(page.startEnabled());
        page.expectStartActsOn(chosen);
        // (Choosing it again after Start changes nothing but what Start left.)
        page.choose(chosen);
        ASSERT_EQ(page.chosen(), chosen);

        // Once the chosen disk has gone nothing is chosen and Start waits.
        detach(loop("chosen"));
        page.rebuild();
        EXPECT_EQ(page.chosen(), QString());
        EXPECT_FALSE(page.startEnabled());
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

        page.close();
        for (Loop& l : loops)
            detach(l);
    }
    locationLoader.wait();
}

// The file chooser of Start Imaging stays open while the list is rebuilt:
// its answer images the disk chosen when it opened, under its new number
// (also when another disk came before it since the rebuild); when that disk
// has gone, the answer makes no file and says why.
TEST_F(DeviceChoiceTest, AFileChooserOpenDuringARebuildImagesTheDiskItWasOpenedFor)
{
    attach("chosen", 224, 240);
    attach("after", 240, 248);
    if (HasFatalFailure())
        return;
    buildList();
    std::vector<QString> messages;
    CreateImage page;
    page.freeBytesOf = [](const QString&) { return qint64(1) << 40; };
    page.destinationOnSource = [](const QString&, const DriveListNode*) { return false; };
    page.showMessage = [&](const QString&, const QString& text, int) { messages.push_back(text); };
    std::function<void(const QString&)> answer;
    page.askTargetPath = [&](QWidget*, const QString&, std::function<void(const QString&)> chosen) {
        answer = std::move(chosen);
    };
    page.FillDriveTree();
    page.show();
    const QString chosen = diskIdentityOf(loop("chosen").image);
    const auto chooseChosen = [&] { clickRowOf(page, page.diskTree, chosen, &CreateImage::GetDiskForCreateImage); };
    const auto rebuild = [&] {
        page.OnDriveRefresh();
        ASSERT_TRUE(testutil::spinUntil([&] { return !page.refreshing(); }, 60000));
    };
    chooseChosen();
    page.startImagingButton->click();
    ASSERT_TRUE(answer);

    attach("before", 192, 224);
    detach(loop("after"));
    rebuild();
    // One more disk comes before it, and the run starts before the list is
    // rebuilt: the run still reads the disk the list numbered so.
    attach("early", 160, 192);
    const QString first = tmp.filePath(QStringLiteral("first.img"));
    std::exchange(answer, {})(first);
    CreatingImageWindow* w = page.lastImagingWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testutil::spinUntil([&] { return w->resultState() != CreatingImageWindow::Imaging; }, 60000));
    EXPECT_EQ(w->resultState(), CreatingImageWindow::Created);
    QByteArray log;
    EXPECT_EQ(testutil::run(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(2 << 20), first,
                                                    loop("chosen").image},
                            &log),
              0)
        << log.constData();
    w->BackButton->click();
    ASSERT_TRUE(testutil::spinUntil([&] { return page.isVisible() && !page.refreshing(); }, 60000));
    delete w;
    EXPECT_TRUE(messages.empty());

    // Asked again, and the disk goes while the chooser is open.
    chooseChosen();
    page.startImagingButton->click();
    ASSERT_TRUE(answer);
    detach(loop("chosen"));
    rebuild();
    const QString second = tmp.filePath(QStringLiteral("second.img"));
    const CreatingImageWindow* before = page.lastImagingWindow();
    std::exchange(answer, {})(second);
    EXPECT_EQ(page.lastImagingWindow(), before);
    EXPECT_FALSE(QFileInfo::exists(second));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("The drive chosen for imaging is no longer attached. No image was made."));
    EXPECT_FALSE(page.startImagingButton->isEnabled());
    page.driveListLoader.wait();
}

// The lost-partition page searching a disk image: a loop device attached
// while it is shown leaves the image list, the chosen image and the image
// reading as they were, and Search searches the image.
TEST_F(DeviceChoiceTest, TheLostPartitionImageListStaysWhenADiskIsAttached)
{
    GlobalApp& app = GlobalAppInstance();
    buildList();
    // The image as the image pages add it to the list.
    const QString imagePath = loop("partner").image;
    {
        auto list = std::make_shared<DriveList>();
        list->NextDriveNumber = app.drives.list->NextDriveNumber;
        app.drives.list->forEach([&](const DriveListNode& n) {
            DriveListNode& to = list->append(n.kind, n.id);
            to = n;
            to.next = nullptr;
        });
        DriveListNode& image = list->append(kImageFixedDisk, list->takeNextDriveNumber());
        image.imagePath = imagePath;
        DiskRecord r;
        r.totalSectors = (2 << 20) / 512;
        r.sizeText = QStringLiteral("2.00 MB");
        image.disk = r;
        app.drives.list = list;
    }
    SearchLostPartition page;
    std::vector<std::pair<std::uint8_t, const DriveListNode*>> searches;
    page.searchStarter = [&](std::uint8_t, std::uint8_t image) {
        searches.emplace_back(image, app.drives.CurrentDrive);
        return false;
    };
    page.ResetSearchPage();
    page.SetImageSource(true);
    page.show();
    ASSERT_EQ(page.diskTree->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page.diskTree->topLevelItem(0);
    EXPECT_EQ(row->text(0), imagePath);
    page.diskTree->setCurrentItem(row);
    page.GetDiskForSearch(row, 0);
    ASSERT_TRUE(page.searchButton->isEnabled());
    const std::shared_ptr<DriveList> list = app.drives.list;

    attach("chosen", 224, 240);
    if (HasFatalFailure())
        return;
    page.OnDriveRefresh();   // what the device watcher asks of the page
    EXPECT_TRUE(testutil::spinUntil([&] { return !page.refreshing(); }, 60000));
    EXPECT_EQ(app.drives.list, list);
    EXPECT_EQ(page.imageSource, 1);
    EXPECT_EQ(page.pageHeadingKind, 2);
    ASSERT_EQ(page.diskTree->topLevelItemCount(), 1);
    EXPECT_EQ(page.diskTree->topLevelItem(0)->text(0), imagePath);
    EXPECT_TRUE(page.diskTree->topLevelItem(0)->isSelected());
    EXPECT_TRUE(page.searchButton->isEnabled());
    page.searchButton->click();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].first, 1);
    ASSERT_NE(searches[0].second, nullptr);
    EXPECT_EQ(searches[0].second->imagePath, imagePath);
    EXPECT_EQ(app.drives.ImageFilePath, imagePath);
    page.driveListLoader.wait();
}

} // namespace
