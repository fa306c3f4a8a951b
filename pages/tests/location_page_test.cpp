// The location page over disks the image-backed provider presents: a fixed
// MBR disk with a FAT32 and an NTFS volume and a removable disk, made by
// sfdisk, mkfs.fat and mkntfs. Its drive buttons, the choice of a drive, the
// Desktop, My Documents or a folder, the deep-scan switch, the hand-over to
// the scan starter, CD/DVD drives and the refresh after device changes.
#include "page_fixture.h"

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/optical_drives.h"
#include "core/size_text.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/optical_drives.h"
#include "pages/scan_start.h"
#include "platform/block_device_providers.h"
#include "platform/device_calls.h"
#include "platform/device_watcher.h"
#include "platform/elevation.h"
#include "platform/process_launcher.h"
#include "startup/wait_class.h"
#include "widgets/custom_buttons.h"
#include "widgets/slide_switch.h"

#include "tests/support/failing_source.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/statvfs.h>

namespace {

struct StartCall {
    QObject* page;
    bool deep;
};

// The FAT32 boot sector's free-cluster count (FSInfo sector), in bytes:
// what statvfs reports for the volume once it is mounted.
std::uint64_t fat32FreeBytes(const QString& disk, std::uint64_t startSector)
{
    QFile f(disk);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(static_cast<qint64>(startSector) * 512))
        return 0;
    const QByteArray boot = f.read(512);
    const auto u16 = [&](int at) { return std::uint32_t(std::uint8_t(boot[at])) | std::uint32_t(std::uint8_t(boot[at + 1])) << 8; };
    const std::uint32_t bytesPerSector = u16(11);
    const std::uint32_t clusterBytes = bytesPerSector * std::uint8_t(boot[13]);
    const std::uint32_t fsInfoSector = u16(48);
    f.seek(static_cast<qint64>(startSector + fsInfoSector) * 512);
    const QByteArray info = f.read(512);
    const std::uint32_t freeClusters = std::uint32_t(std::uint8_t(info[488])) | std::uint32_t(std::uint8_t(info[489])) << 8 |
                                       std::uint32_t(std::uint8_t(info[490])) << 16 |
                                       std::uint32_t(std::uint8_t(info[491])) << 24;
    return std::uint64_t(freeClusters) * clusterBytes;
}

// The reads of the devices, as the shared failing source reports them: how
// many the GUI thread made and the others, and a hold on the others' reads
// until released (a failing disk that keeps the kernel retrying).
class WatchedReads {
public:
    std::atomic<int> guiThreadReads{0};
    std::atomic<int> workerReads{0};
    std::atomic<int> heldReads{0};

    WatchedReads()
    {
        test_support::installFailingSource();
        test_support::failingReads().onReadRange = [this](std::uint64_t, std::uint64_t) { read(); };
    }
    ~WatchedReads()
    {
        release();
        test_support::failingReads() = {};
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    void forget()
    {
        guiThreadReads = 0;
        workerReads = 0;
    }

private:
    void read()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++guiThreadReads;
            return;
        }
        ++workerReads;
        std::unique_lock lock(m_mutex);
        if (!m_held)
            return;
        ++heldReads;
        // Bounded so that a failing test cannot hang the run.
        m_released.wait_for(lock, std::chrono::minutes(2), [this] { return !m_held; });
        --heldReads;
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

class LocationPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        QDR_REQUIRE_TOOL("sfdisk");
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mkntfs");
        ASSERT_TRUE(m_images.isValid());
        QByteArray output;
        ASSERT_EQ(testutil::run(QStringLiteral("bash"),
                                {QStringLiteral(QDR_TEST_SOURCE_DIR "/make_location_images.sh"), m_images.path()},
                                &output),
                  0)
            << output.constData();
        fixedDisk = m_images.filePath(QStringLiteral("fixed.img"));
        stickDisk = m_images.filePath(QStringLiteral("stick.img"));

        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        images = provider.get();
        images->setPhysicalDisk(0, fixedDisk, platform::MediaType::Fixed);
        images->setPhysicalDisk(1, stickDisk, platform::MediaType::Removable);
        m_previousProvider = platform::installBlockDeviceProvider(std::move(provider));

        // Mount points: the image provider lists none, so the reload gives the
        // fixed disk's volumes the mount points (and the FAT32 volume the free
        // space) the Linux provider would find once they are mounted.
        ASSERT_TRUE(m_mounts.isValid());
        fatMount = QDir(m_mounts.path()).canonicalPath() + QStringLiteral("/fat");
        ntfsMount = QDir(m_mounts.path()).canonicalPath() + QStringLiteral("/ntfs");
        for (const QString& d : {fatMount, ntfsMount, fatMount + QStringLiteral("/Desktop"),
                                 ntfsMount + QStringLiteral("/Documents"), ntfsMount + QStringLiteral("/photos")})
            ASSERT_TRUE(QDir().mkpath(d));
        fatFree = fat32FreeBytes(fixedDisk, 2048);
        m_savedHooks = driveReloadHooks();
        driveReloadHooks().build = [this] {
            ++builds;
            DriveListBuild build = CCreateDiskDriveList().CreateDriveList();
            if (mountFixedVolumes) {
                for (DriveListNode* n = build.list->head(); n; n = n->next) {
                    if (n->kind != kVolume || !n->volume)
                        continue;
                    if (n->volume->label == QLatin1String("SYSTEMFAT")) {
                        n->volume->rootPath = fatMount;
                        n->volume->freeSpace = fatFree;
                        n->volume->freeSpaceKnown = true;
                    } else if (n->volume->label == QLatin1String("DATANTFS")) {
                        n->volume->rootPath = ntfsMount;
                    }
                }
            }
            return build;
        };
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};

        m_savedServices = DriveListWindow::services();
        DriveListWindow::services().notice = [this](const QString& text) { notices << text; };
        DriveListWindow::services().chooseFolder = [this](QWidget*, const auto& chosen) { chosen(chosenFolder); };
        DriveListWindow::services().specialFolder = [this](int mode) {
            return mode == 2 ? fatMount + QStringLiteral("/Desktop") : ntfsMount + QStringLiteral("/Documents");
        };
        m_previousStarter = pages::setScanStarter([this](QObject* page, bool deep) { starts.push_back({page, deep}); });
        settings = std::make_unique<ScopedSettings>(QByteArray());
        GlobalAppInstance().ui.DeepScanSwitchOn = 0;
    }

    void TearDown() override
    {
        pages::setScanStarter(std::move(m_previousStarter));
        pages::setOpticalDriveLister({});
        pages::currentOpticalDrive().reset();
        DriveListWindow::services() = m_savedServices;
        driveReloadHooks() = m_savedHooks;
        GlobalApp& app = GlobalAppInstance();
        app.drives.OpticalDeviceHandle.reset();
        app.drives.OpticalSource = 0;
        app.ui.DeepScanSwitchOn = 0;
        app.scan.LocationMode = 0;
        app.scan.ChosenFolderPath.clear();
        InstallDriveList(app.drives, {});
        app.drives.setCurrentDrive(nullptr, nullptr);
        settings.reset();
        if (m_previousProvider)
            platform::installBlockDeviceProvider(std::move(m_previousProvider));
        PageTest::TearDown();
    }

    // The product offers the deep-scan switch.
    void offerDeepScan()
    {
        settings.reset();   // one store at a time: the old one reinstalls its predecessor
        settings = std::make_unique<ScopedSettings>(QByteArray("DeepScanSlider=1\n"));
    }

    // Reloads the drive list the way a page's reload does, here on the test's thread.
    void reloadDriveList() { InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList()); }

    static DriveListNode* nodeLabelled(const QString& label)
    {
        for (DriveListNode* n = GlobalAppInstance().drives.head(); n; n = n->next)
            if (n->volume && n->kind == kVolume && n->volume->label == label)
                return n;
        return nullptr;
    }
    static CustomDriveButton* buttonOf(DriveListWindow& page, const DriveListNode* node)
    {
        for (CustomDriveButton* b : page.driveButtons())
            if (!b->IsOptical && b->ItemText == QString::number(node->id))
                return b;
        return nullptr;
    }

    platform::ImageBlockDeviceProvider* images = nullptr;
    QString fixedDisk, stickDisk, fatMount, ntfsMount, chosenFolder;
    std::uint64_t fatFree = 0;
    bool mountFixedVolumes = true;
    std::atomic<int> builds{0};
    QStringList notices;
    std::vector<StartCall> starts;

private:
    QTemporaryDir m_images;
    QTemporaryDir m_mounts{QDir::tempPath() + QStringLiteral("/qdrXXXXXX")};
    std::unique_ptr<platform::BlockDeviceProvider> m_previousProvider;
    DriveReloadHooks m_savedHooks;
    DriveListWindow::Services m_savedServices;
    pages::ScanStarter m_previousStarter;
};

TEST_F(LocationPageTest, OneButtonPerVolumeWithNameSizeAndUsage)
{
    reloadDriveList();
    DriveListWindow page;
    page.show();
    QCoreApplication::processEvents();

    const std::vector<CustomDriveButton*> buttons = page.driveButtons();
    ASSERT_EQ(buttons.size(), 3u);
    struct Expected {
        const char* label;
        bool removable;
    } const expected[] = {{"SYSTEMFAT", false}, {"DATANTFS", false}, {"USBSTICK", true}};
    const QImage fixedPicture = QPixmap(QStringLiteral(":/images/Resources/96-DPI/img_DriveLayout_Drive.png")).toImage();
    const QImage externalPicture =
        QPixmap(QStringLiteral(":/images/Resources/96-DPI/img_DriveLayout_External.png")).toImage();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].label);
        CustomDriveButton* b = buttons[i];
        const DriveListNode* node = GlobalAppInstance().drives.list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->volume);
        const VolumeRecord& r = *node->volume;
        EXPECT_EQ(r.label, QLatin1String(expected[i].label));
        const QString name = r.label + QStringLiteral(" (") + r.rootPath + QLatin1Char(')');
        EXPECT_EQ(b->NameLabel->text(), name);
        EXPECT_EQ(node->name, name);   // written back for the other pages
        EXPECT_EQ(b->IsOptical, 0);
        EXPECT_FALSE(b->isChecked());
        EXPECT_EQ(b->IconLabel->pixmap().toImage(), expected[i].removable ? externalPicture : fixedPicture);
        EXPECT_EQ(b->UsageBarLabel->barColour(), expected[i].removable ? drivebutton::kRemovableBar : drivebutton::kFixedBar);
        const std::uint64_t total = r.sectorCount * 512;
        EXPECT_GT(total, 0u);
        if (r.label == QLatin1String("SYSTEMFAT")) {
            // Mounted, with its free space from the reload.
            ASSERT_GT(fatFree, 0u);
            EXPECT_EQ(b->SizeLabel->text(), FormatByteSize(fatFree) + QStringLiteral(" free of ") +
                                                FormatByteSize(total) + QStringLiteral(" \u00B7 FAT32"));
            EXPECT_EQ(b->UsageBarLabel->percent(), static_cast<int>((total - fatFree) * 100 / total));
        } else {
            // Not mounted: the free space its file system records (the
            // stick's FAT count, the NTFS volume's $Bitmap).
            ASSERT_GT(r.freeSpace, 0u);
            EXPECT_LT(r.freeSpace, total);
            EXPECT_EQ(b->SizeLabel->text(), FormatByteSize(r.freeSpace) + QStringLiteral(" free of ") +
                                                FormatByteSize(total) + QStringLiteral(" \u00B7 ") + r.fsName);
            EXPECT_EQ(b->UsageBarLabel->percent(), static_cast<int>((total - r.freeSpace) * 100 / total));
        }
    }
    // The stick is one 16 MiB volume; the type is the one the list keeps.
    EXPECT_TRUE(buttons[2]->SizeLabel->text().endsWith(FormatByteSize(16u << 20) + QStringLiteral(" \u00B7 FAT")));
    EXPECT_EQ(buttons[1]->SizeLabel->text().section(QStringLiteral(" \u00B7 "), 1), QStringLiteral("NTFS"));
}

TEST_F(LocationPageTest, ChoosingADriveOrAFolderSetsTheNodeScanHandsOver)
{
    reloadDriveList();
    DriveListWindow page;
    page.show();
    GlobalApp& app = GlobalAppInstance();
    DriveListNode* fat = nodeLabelled(QStringLiteral("SYSTEMFAT"));
    DriveListNode* ntfs = nodeLabelled(QStringLiteral("DATANTFS"));
    DriveListNode* stick = nodeLabelled(QStringLiteral("USBSTICK"));
    ASSERT_TRUE(fat && ntfs && stick);

    // A drive button.
    buttonOf(page, stick)->click();
    EXPECT_EQ(app.drives.CurrentDrive, stick);
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].page, &page);
    EXPECT_FALSE(starts[0].deep);
    EXPECT_EQ(app.scan.LocationMode, 0);
    EXPECT_FALSE(page.isVisible());   // the results window takes over
    page.OnThisPage();
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(buttonOf(page, stick)->isChecked());   // the choice is still shown

    // Desktop: on the FAT32 volume; the drive button unchecks.
    page.DesktopButton->click();
    EXPECT_FALSE(buttonOf(page, stick)->isChecked());
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(app.drives.CurrentDrive, fat);
    EXPECT_EQ(app.scan.LocationMode, 2);

    // My Documents: on the NTFS volume.
    page.OnThisPage();
    page.MyDocumentsButton->click();
    EXPECT_FALSE(page.DesktopButton->isChecked());
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(app.drives.CurrentDrive, ntfs);
    EXPECT_EQ(app.scan.LocationMode, 1);

    // A folder below the NTFS mount point.
    page.OnThisPage();
    chosenFolder = ntfsMount + QStringLiteral("/photos");
    page.ChooseLocationButton->click();
    EXPECT_EQ(page.LocationPath, chosenFolder);
    EXPECT_FALSE(page.MyDocumentsButton->isChecked());
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(app.drives.CurrentDrive, ntfs);
    EXPECT_EQ(app.scan.LocationMode, 3);
    EXPECT_EQ(app.scan.ChosenFolderPath, chosenFolder);
    EXPECT_TRUE(notices.isEmpty());
}

// Folder locations go by the mount table as it is when the location is
// chosen: a folder of an ext4 volume scans that volume (its node learns its
// mount point), a volume mounted after the list was built is found, and a
// folder on a file system no scan reads is refused with its type named.
TEST_F(LocationPageTest, FoldersAreFoundThroughTheMountTableWhenChosen)
{
    QDR_REQUIRE_TOOL("mke2fs");
    QTemporaryDir extDir;
    const QString tree = extDir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/docs/letters")));
    ASSERT_TRUE(testutil::writeFile(tree + QStringLiteral("/docs/letters/a.txt"), "a letter\n"));
    const QString extImage = extDir.filePath(QStringLiteral("home.img"));
    ASSERT_TRUE(testutil::writeFile(extImage, {}));
    ASSERT_TRUE(QFile::resize(extImage, 16ll << 20));
    ASSERT_EQ(testutil::run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"),
                                                      QStringLiteral("ext4"), QStringLiteral("-L"), QStringLiteral("HOME"),
                                                      QStringLiteral("-d"), tree, extImage}),
              0);
    images->setPhysicalDisk(2, extImage, platform::MediaType::Fixed);
    mountFixedVolumes = false;   // nothing mounted when the list is built
    reloadDriveList();
    DriveListWindow page;
    page.show();
    GlobalApp& app = GlobalAppInstance();

    DriveListNode* ext = nullptr;
    for (DriveListNode* n = app.drives.head(); n; n = n->next)
        if (n->kind == kExtPartition && n->volume && n->volume->diskId == 0x82)
            ext = n;
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->volume->label, QStringLiteral("HOME"));
    EXPECT_EQ(ext->volume->rootPath, QStringLiteral("home.img"));   // not mounted: its device

    const QString extMount = QDir(extDir.path()).canonicalPath() + QStringLiteral("/mnt");
    const QString homeFolder = extMount + QStringLiteral("/docs/letters");
    ASSERT_TRUE(QDir().mkpath(homeFolder));
    const QString lateMount = QDir(extDir.path()).canonicalPath() + QStringLiteral("/late");
    ASSERT_TRUE(QDir().mkpath(lateMount + QStringLiteral("/photos")));
    const QString btrfsFolder = QDir(extDir.path()).canonicalPath() + QStringLiteral("/btrfs/home");
    ASSERT_TRUE(QDir().mkpath(btrfsFolder));
    images->setMountedFolder(extMount, 2, 0, QStringLiteral("ext4"));
    images->setMountedFolder(lateMount, 0, 2048, QStringLiteral("vfat"));
    images->setMountedFolder(QDir(extDir.path()).canonicalPath() + QStringLiteral("/btrfs"), -1, 0, QStringLiteral("btrfs"));

    struct Case {
        const char* what;
        QString folder;
        const char* label;   // of the volume chosen; null: refused
        QString mount;
        QString notice;
    };
    const Case cases[] = {
        {"a folder of an ext4 volume", homeFolder, "HOME", extMount, {}},
        {"a volume mounted after the list was built", lateMount + QStringLiteral("/photos"), "SYSTEMFAT", lateMount, {}},
        {"btrfs", btrfsFolder, nullptr, {},
         QStringLiteral("The chosen location lies on a btrfs file system, which cannot be scanned.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        const std::size_t before = starts.size();
        page.OnThisPage();
        if (page.ChooseLocationButton->isChecked())
            page.ChooseLocationButton->click();   // a second click unchecks it
        chosenFolder = c.folder;
        page.ChooseLocationButton->click();
        page.ScanButton->click();
        if (!c.label) {
            EXPECT_EQ(starts.size(), before);
            EXPECT_EQ(app.drives.CurrentDrive, nullptr);
            EXPECT_EQ(notices, QStringList{c.notice});
            continue;
        }
        EXPECT_TRUE(notices.isEmpty()) << qPrintable(notices.join(u'|'));
        ASSERT_EQ(starts.size(), before + 1);
        ASSERT_NE(app.drives.CurrentDrive, nullptr);
        EXPECT_EQ(app.drives.CurrentDrive->volume->label, QLatin1String(c.label));
        EXPECT_EQ(app.drives.CurrentDrive->volume->rootPath, c.mount);
        EXPECT_EQ(app.scan.LocationMode, 3);
        EXPECT_EQ(app.scan.ChosenFolderPath, c.folder);
    }

    // Desktop on the ext4 volume, as on a Linux machine's home.
    page.OnThisPage();
    DriveListWindow::services().specialFolder = [&](int) { return homeFolder; };
    page.DesktopButton->click();
    page.ScanButton->click();
    ASSERT_NE(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.CurrentDrive, ext);
    EXPECT_EQ(app.scan.LocationMode, 2);
}

// The free space of a mounted volume is measured again when the page is
// shown again (files were saved onto it meanwhile).
TEST_F(LocationPageTest, FreeSpaceIsMeasuredAgainWhenThePageReturns)
{
    mountFixedVolumes = false;
    reloadDriveList();
    DriveListWindow page;
    page.show();
    DriveListNode* fat = nodeLabelled(QStringLiteral("SYSTEMFAT"));
    ASSERT_NE(fat, nullptr);
    EXPECT_EQ(fat->volume->freeSpace, fatFree);   // unmounted: its FSInfo count
    fat->volume->rootPath = fatMount;
    images->setMountedFolder(fatMount, 0, 2048, QStringLiteral("vfat"));
    page.OnThisPage();
    // Measured on the free-space reader's thread; shown when it comes.
    ASSERT_TRUE(testutil::spinUntil([&] { return !page.measuringFreeSpace(); }, 60000));
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(fatMount).constData(), &st), 0);
    const std::uint64_t measured = std::uint64_t(st.f_bfree) * st.f_frsize;
    // Other programs write too: the value is the one measured on showing.
    EXPECT_GT(fat->volume->freeSpace, 0u);
    EXPECT_LE(fat->volume->freeSpace > measured ? fat->volume->freeSpace - measured
                                                : measured - fat->volume->freeSpace,
              std::uint64_t(64) << 20);
    EXPECT_TRUE(buttonOf(page, fat)->SizeLabel->text().contains(QStringLiteral(" free of ")));
}

// Home -> Next and the way back from a results window measure the free
// space again, on the free-space reader's thread: the GUI thread reads no
// device, the page shows at once with the figures it had, and the new figure
// shows when its read ends, however long the disk holds it.
TEST_F(LocationPageTest, HomeNextAndBackReadNoDeviceOnTheGuiThread)
{
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mdir");
    mountFixedVolumes = false;
    reloadDriveList();
    // The fixture puts its own provider back at its end, without the wrapper.
    WatchedReads reads;

    const auto mdirFree = [&] { return mdirFreeBytes(stickDisk); };
    int written = 0;
    const auto writeOntoStick = [&] { mcopyNewFile(stickDisk, QStringLiteral("fill%1.bin").arg(++written), 1 << 20); };

    GlobalApp& app = GlobalAppInstance();
    {
        MainWindow home;
        DriveListWindow* location = app.pages.DriveListInstance;
        ASSERT_NE(location, nullptr);
        home.show();
        home.SelectAllCategories();
        DriveListNode* stick = nodeLabelled(QStringLiteral("USBSTICK"));
        ASSERT_NE(stick, nullptr);
        const auto line = [&](std::uint64_t freeBytes) {
            return drivebutton::sizeLineWithType(freeBytes, stick->volume->sectorCount * 512, stick->volume->fsName);
        };
        const auto shown = [&] {
            CustomDriveButton* b = buttonOf(*location, stick);
            return b ? b->SizeLabel->text() : QString();
        };

        struct Way {
            const char* what;
            std::function<void()> go;
        } const ways[] = {
            {"Home -> Next", [&] { home.NextButton->click(); }},
            // A results window's Back hands over to the page it hid.
            {"back from a results window", [&] {
                 location->hide();
                 location->OnThisPage();
             }},
        };
        for (std::size_t w = 0; w < std::size(ways); ++w) {
            const Way& way = ways[w];
            SCOPED_TRACE(way.what);
            const std::uint64_t before = mdirFree();
            // Written while the program looks elsewhere, the volume unmounted.
            writeOntoStick();
            const std::uint64_t after = mdirFree();
            ASSERT_LT(after + (512u << 10), before);
            ASSERT_NE(line(after), line(before));

            reads.forget();
            reads.hold();
            way.go();
            ASSERT_TRUE(location->isVisible());
            EXPECT_EQ(shown(), line(before)) << "the figure the page had, while the disk holds the read";
            ASSERT_TRUE(testutil::spinUntil([&] { return reads.heldReads.load() > 0; }, 60000));
            EXPECT_TRUE(location->measuringFreeSpace());
            EXPECT_EQ(shown(), line(before));
            reads.release();
            ASSERT_TRUE(testutil::spinUntil([&] { return shown() == line(after); }, 60000))
                << shown().toStdString() << " | " << line(after).toStdString();
            EXPECT_EQ(reads.guiThreadReads.load(), 0) << "a device was read on the GUI thread";
            EXPECT_GT(reads.workerReads.load(), 0);
            EXPECT_TRUE(stick->volume->freeSpaceKnown);
            EXPECT_EQ(stick->volume->freeSpace, after);
            ASSERT_TRUE(testutil::spinUntil([&] { return !location->measuringFreeSpace(); }, 60000));
            if (w == 0)
                location->BackButton->click();
        }
        delete location;   // the page of the run; the next test makes its own
    }
    EXPECT_EQ(app.pages.DriveListInstance, nullptr);
}

TEST_F(LocationPageTest, NoSourceNoHandOver)
{
    reloadDriveList();
    DriveListWindow page;
    page.show();
    GlobalApp& app = GlobalAppInstance();
    DriveListNode* ntfs = nodeLabelled(QStringLiteral("DATANTFS"));
    const QString chooseFirst = QStringLiteral("Choose the location before clicking the 'Scan' button.");

    // Nothing chosen.
    page.ScanButton->click();
    EXPECT_EQ(notices, QStringList{chooseFirst});

    // A second click on the checked drive unchecks it and drops the drive.
    buttonOf(page, ntfs)->click();
    EXPECT_EQ(app.drives.CurrentDrive, ntfs);
    buttonOf(page, ntfs)->click();
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    EXPECT_EQ(app.drives.OpticalSource, 0);
    page.ScanButton->click();
    EXPECT_EQ(notices.size(), 2);

    // A folder on no listed volume: the drive chosen before does not stand in.
    buttonOf(page, ntfs)->click();
    chosenFolder = QDir::rootPath() + QStringLiteral("proc");
    page.ChooseLocationButton->click();
    page.ScanButton->click();
    EXPECT_EQ(app.drives.CurrentDrive, nullptr);
    ASSERT_EQ(notices.size(), 3);
    EXPECT_EQ(notices.last(), QStringLiteral("The chosen location is not on a drive listed under Connected Drives."));

    // Choose Location cancelled: the button unchecks and the folder is gone.
    chosenFolder.clear();
    page.ChooseLocationButton->click();
    page.ChooseLocationButton->click();
    EXPECT_FALSE(page.ChooseLocationButton->isChecked());
    EXPECT_TRUE(page.LocationPath.isEmpty());
    EXPECT_TRUE(starts.empty());
}

TEST_F(LocationPageTest, DeepScanSwitchChoosesDeepOrQuick)
{
    offerDeepScan();
    reloadDriveList();
    DriveListWindow page;
    page.show();
    ASSERT_NE(page.DeepScanArea, nullptr);
    GlobalApp& app = GlobalAppInstance();
    DriveListNode* fat = nodeLabelled(QStringLiteral("SYSTEMFAT"));

    // The switch snaps at 50.
    page.DeepScanToggle->setValue(49);
    page.OnSetSliderImage();
    EXPECT_EQ(page.DeepScanToggle->value(), 0);
    EXPECT_EQ(app.ui.DeepScanSwitchOn, 0);
    EXPECT_EQ(page.DeepScanArea->height(), 50);
    page.DeepScanToggle->setValue(50);
    page.OnSetSliderImage();
    EXPECT_EQ(page.DeepScanToggle->value(), 100);
    EXPECT_EQ(app.ui.DeepScanSwitchOn, 1);

    // A volume shows the option; Scan with the switch on starts a deep scan.
    page.HideDeepScanFrame();
    buttonOf(page, fat)->click();
    EXPECT_TRUE(page.DeepScanArea->isVisible());
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].deep);

    // A location button hides it and turns it off: a quick scan.
    page.OnThisPage();
    page.DesktopButton->click();
    EXPECT_FALSE(page.DeepScanArea->isVisible());
    EXPECT_EQ(page.DeepScanToggle->value(), 0);
    EXPECT_EQ(app.ui.DeepScanSwitchOn, 0);
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_FALSE(starts[1].deep);
}

TEST_F(LocationPageTest, WithoutTheOptionEveryScanIsQuick)
{
    reloadDriveList();
    DriveListWindow page;
    page.show();
    EXPECT_EQ(page.DeepScanArea, nullptr);
    EXPECT_TRUE(page.findChildren<DeepScanSwitch*>().isEmpty());
    // Turned on later, the setting creates nothing, and a flag left on
    // elsewhere does not make the scan deep.
    offerDeepScan();
    setLanguage(ui::Language::German);
    EXPECT_EQ(page.DeepScanArea, nullptr);
    GlobalAppInstance().ui.DeepScanSwitchOn = 1;
    buttonOf(page, nodeLabelled(QStringLiteral("SYSTEMFAT")))->click();
    page.ScanButton->click();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_FALSE(starts[0].deep);
}

TEST_F(LocationPageTest, ADeviceEventRefreshesThePageOnce)
{
    class FakeSource : public platform::DeviceEventSource {
    public:
        void fire(platform::DeviceChange c) { Q_EMIT deviceEvent(c); }
    };
    const QWaitClass::Options savedOptions = QWaitClass::options();
    QWaitClass::options().screenScale = [] { return 1.0f; };
    auto splash = std::make_unique<QWaitClass>();
    splash->FadeInTimer->stop();   // no start-up load here
    auto* source = new FakeSource;
    platform::DeviceWatcher watcher(std::unique_ptr<platform::DeviceEventSource>(source), 30);
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash.get(), &QWaitClass::OnDeviceChange);

    reloadDriveList();
    builds = 0;
    {
        DriveListWindow page;
        page.show();
        int loads = 0;
        QObject::connect(&page.DriveReloadWorker, &QThreadLoad::OnLoading, [&] { ++loads; });
        ASSERT_EQ(page.driveButtons().size(), 3u);
        DriveListNode* stick = nodeLabelled(QStringLiteral("USBSTICK"));
        buttonOf(page, stick)->click();
        ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);

        // The stick is pulled: a burst of events, one reload, one rebuild.
        images->removePhysicalDisk(1);
        for (int i = 0; i < 4; ++i)
            source->fire(platform::DeviceChange::Removal);
        ASSERT_TRUE(testutil::spinUntil([&] { return loads == 1 && page.ConnectedDriveList->isEnabled(); }));
        testutil::spinFor(200);
        EXPECT_EQ(builds.load(), 1);
        EXPECT_EQ(loads, 1);
        const std::vector<CustomDriveButton*> buttons = page.driveButtons();
        ASSERT_EQ(buttons.size(), 2u);
        for (CustomDriveButton* b : buttons)
            EXPECT_FALSE(b->isChecked());
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive, nullptr);
        // The chosen drive is gone: Scan waits for a new choice.
        EXPECT_FALSE(page.ScanButton->isEnabled());
        page.DesktopButton->click();
        EXPECT_TRUE(page.ScanButton->isEnabled());
        page.DesktopButton->click();
        page.ScanButton->click();
        EXPECT_EQ(notices, QStringList{QStringLiteral("Choose the location before clicking the 'Scan' button.")});

        // Plugged in again while the page is hidden: nothing happens.
        page.hide();
        images->setPhysicalDisk(1, stickDisk, platform::MediaType::Removable);
        source->fire(platform::DeviceChange::Arrival);
        testutil::spinFor(200);
        EXPECT_EQ(builds.load(), 1);
    }
    splash.reset();
    QWaitClass::options() = savedOptions;
}

// A disk that does not answer (every read and probe of it held, as a failing
// disk holds them while the kernel retries) holds neither the list nor the
// other drives: the reload lists it as not answering within its bound, a
// drive chosen and Scan pressed while the reload runs are kept, another
// volume is scanned at once, and once the disk answers it is listed again
// with its file system and size. The GUI thread never waits: the held
// requests run on threads of their own.
TEST_F(LocationPageTest, ASlowDiskHoldsNeitherTheListNorTheOtherDrives)
{
    QTemporaryDir dir;
    const QString slowDisk = dir.filePath(QStringLiteral("slow.img"));
    ASSERT_TRUE(testutil::writeFile(slowDisk, {}));
    ASSERT_TRUE(QFile::resize(slowDisk, 8 << 20));
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-n"), QStringLiteral("SLOWVOL"), slowDisk}, &out), 0)
        << out.constData();
    images->setPhysicalDisk(2, slowDisk, platform::MediaType::Removable);
    test_support::installFailingSource();
    platform::resetDeviceWaits();   // an earlier test may have ended the program's waits
    const std::chrono::milliseconds savedBound = driveListDeviceBound();
    setDriveListDeviceBound(std::chrono::milliseconds(300));

    class FakeSource : public platform::DeviceEventSource {};
    const QWaitClass::Options savedOptions = QWaitClass::options();
    QWaitClass::options().screenScale = [] { return 1.0f; };
    auto splash = std::make_unique<QWaitClass>();
    splash->FadeInTimer->stop();   // no start-up load here
    platform::DeviceWatcher watcher(std::make_unique<FakeSource>(), 30);
    QObject::connect(&watcher, &platform::DeviceWatcher::devicesChanged, splash.get(), &QWaitClass::OnDeviceChange);
    platform::setLateAnswerListener([&watcher](const QString&) {
        QMetaObject::invokeMethod(&watcher, [&watcher] { watcher.deviceAnswered(); }, Qt::QueuedConnection);
    });

    reloadDriveList();
    {
        DriveListWindow page;
        page.show();
        ASSERT_EQ(page.driveButtons().size(), 4u);
        const auto slowButton = [&]() -> CustomDriveButton* {
            for (CustomDriveButton* b : page.driveButtons())
                if (b->NameLabel->text().startsWith(QLatin1String("SLOWVOL")) ||
                    b->NameLabel->text().contains(QLatin1String("slow.img")))
                    return b;
            return nullptr;
        };
        ASSERT_NE(slowButton(), nullptr);
        const auto reloaded = [&] {
            return !page.DriveReloadWorker.isRunning() && !page.DriveReloadWorker.refreshPending() &&
                   page.driveButtons().size() == 4u;
        };

        // The disk stops answering; a device event elsewhere reloads the list.
        test_support::holdReads(slowDisk);
        page.OnDriveRefresh();
        // Chosen and Scan pressed while the reload runs: neither is lost.
        CustomDriveButton* stick = buttonOf(page, nodeLabelled(QStringLiteral("USBSTICK")));
        ASSERT_NE(stick, nullptr);
        EXPECT_TRUE(page.ConnectedDriveList->isEnabled());
        stick->click();
        EXPECT_TRUE(stick->isChecked());
        page.ScanButton->click();
        ASSERT_TRUE(testutil::spinUntil([&] { return reloaded() && !starts.empty(); }, 60000));
        EXPECT_GE(test_support::heldReadsWaiting(), 1);
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive->volume->label, QStringLiteral("USBSTICK"));
        ASSERT_NE(slowButton(), nullptr);
        EXPECT_TRUE(slowButton()->SizeLabel->text().startsWith(QLatin1String("Not answering"))) << slowButton()->SizeLabel->text().toStdString();
        EXPECT_NE(buttonOf(page, nodeLabelled(QStringLiteral("USBSTICK"))), nullptr);

        // Chosen, it is not scanned: it is read again (and does not answer yet).
        page.show();
        slowButton()->click();
        page.ScanButton->click();
        ASSERT_TRUE(testutil::spinUntil([&] { return reloaded() && !notices.isEmpty(); }, 60000));
        EXPECT_EQ(starts.size(), 1u);
        EXPECT_TRUE(notices.back().startsWith(QLatin1String("The drive does not answer."))) << notices.back().toStdString();

        // It answers: listed again, with what it holds.
        test_support::releaseHeldReads();
        ASSERT_TRUE(testutil::spinUntil(
            [&] {
                CustomDriveButton* b = slowButton();
                return reloaded() && b && !b->SizeLabel->text().startsWith(QLatin1String("Not answering")) &&
                       b->SizeLabel->text().contains(QLatin1String("FAT"));
            },
            60000));
        EXPECT_TRUE(slowButton()->NameLabel->text().startsWith(QLatin1String("SLOWVOL")));
    }
    platform::setLateAnswerListener({});
    test_support::releaseHeldReads();
    ASSERT_TRUE(testutil::spinUntil([] { return platform::detachedThreadsRunning() == 0; }, 60000));
    setDriveListDeviceBound(savedBound);
    splash.reset();
    QWaitClass::options() = savedOptions;
}

// Quitting waits on no device: with a disk that never answers and no bound
// on the listing's requests, a reload and a free-space measurement wait on
// it; the program's end ends both waits, and the page (whose end joins its
// threads) goes at once.
TEST_F(LocationPageTest, QuittingWaitsOnNoHeldRead)
{
    reloadDriveList();
    test_support::installFailingSource();
    platform::resetDeviceWaits();
    const std::chrono::milliseconds savedBound = driveListDeviceBound();
    setDriveListDeviceBound(std::chrono::hours(1));
    {
        DriveListWindow page;
        page.show();
        ASSERT_EQ(page.driveButtons().size(), 3u);
        test_support::holdReads(stickDisk);
        page.measureFreeSpace();
        page.OnDriveRefresh();
        ASSERT_TRUE(testutil::spinUntil([] { return test_support::heldReadsWaiting() >= 1; }, 60000));
        EXPECT_TRUE(page.DriveReloadWorker.isRunning() || page.measuringFreeSpace());
        platform::endDeviceWaits();
    }
    platform::resetDeviceWaits();
    test_support::releaseHeldReads();
    ASSERT_TRUE(testutil::spinUntil([] { return platform::detachedThreadsRunning() == 0; }, 60000));
    setDriveListDeviceBound(savedBound);
}

// A device event while the page is in view rebuilds the drive list where
// it stands: the list keeps its scroll position and every tile its place, a
// drive that went leaves its place empty (a click there chooses nothing),
// and a new drive takes that place. A click aimed at a tile lower down
// chooses that tile's volume after the rebuild.
TEST_F(LocationPageTest, ARebuildKeepsTheScrollPositionAndEveryTilesPlace)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QTemporaryDir dir;
    const auto fatImage = [&](const QString& label) {
        const QString path = dir.filePath(label + QStringLiteral(".img"));
        EXPECT_TRUE(testutil::writeFile(path, {}));
        EXPECT_TRUE(QFile::resize(path, 4 << 20));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-n"), label, path}, &out), 0)
            << out.constData();
        return path;
    };
    // Nine tiles: three rows, one of them in view.
    for (int i = 0; i < 6; ++i)
        images->setPhysicalDisk(2 + i, fatImage(QStringLiteral("VOL%1").arg(i)), platform::MediaType::Fixed);
    const QString newcomer = fatImage(QStringLiteral("NEWVOL"));
    reloadDriveList();
    DriveListWindow page;
    page.show();
    QListWidget* tiles = page.ConnectedDriveList;
    ASSERT_EQ(page.driveButtons().size(), 9u);
    const auto waitForRebuild = [&] {
        page.OnDriveRefresh();   // as the splash's device signals do
        ASSERT_TRUE(testutil::spinUntil(
            [&] { return tiles->isEnabled() && !page.DriveReloadWorker.isRunning() && !page.DriveReloadWorker.refreshPending(); },
            60000));
        QCoreApplication::processEvents();
    };
    const auto labelOf = [](const CustomDriveButton* b) { return b->NameLabel->text().section(QLatin1Char(' '), 0, 0); };
    // Each tile's place: its row in the list and where it shows.
    struct Place {
        int row;
        QRect rect;
    };
    const auto places = [&] {
        std::map<QString, Place> out;
        for (int i = 0; i < tiles->count(); ++i)
            if (auto* b = qobject_cast<CustomDriveButton*>(tiles->itemWidget(tiles->item(i))))
                out[labelOf(b)] = {i, tiles->visualItemRect(tiles->item(i))};
        return out;
    };
    tiles->verticalScrollBar()->setValue(tiles->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int scrolled = tiles->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the last row is scrolled into view";
    const std::map<QString, Place> before = places();
    ASSERT_EQ(before.size(), 9u);
    const QPoint aim = before.at(QStringLiteral("VOL5")).rect.center();
    // The tile under a point of the list, as a click there finds it.
    const auto tileAt = [&](const QPoint& at) -> CustomDriveButton* {
        for (QWidget* w = tiles->viewport()->childAt(at); w && w != tiles->viewport(); w = w->parentWidget())
            if (auto* b = qobject_cast<CustomDriveButton*>(w))
                return b;
        return nullptr;
    };
    ASSERT_TRUE(tiles->viewport()->rect().contains(aim));

    // The stick is pulled: its place stays empty, nothing else moves.
    const QPoint stickPlace = before.at(QStringLiteral("USBSTICK")).rect.center();
    images->removePhysicalDisk(1);
    waitForRebuild();
    EXPECT_EQ(tiles->verticalScrollBar()->value(), scrolled);
    std::map<QString, Place> after = places();
    EXPECT_EQ(after.size(), 8u);
    for (const auto& [label, place] : after) {
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(place.row, before.at(label).row);
        EXPECT_EQ(place.rect, before.at(label).rect);
    }
    EXPECT_EQ(tileAt(stickPlace), nullptr);

    // The click aimed at a tile lower down chooses that tile's volume.
    CustomDriveButton* aimed = tileAt(aim);
    ASSERT_NE(aimed, nullptr);
    aimed->click();
    ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);
    EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive->volume->label, QStringLiteral("VOL5"));

    // A new drive, listed before the others that follow the stick, takes
    // the empty place; the chosen one stays chosen where it was.
    images->setPhysicalDisk(1, newcomer, platform::MediaType::Removable);
    waitForRebuild();
    EXPECT_EQ(tiles->verticalScrollBar()->value(), scrolled);
    after = places();
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(after.at(QStringLiteral("NEWVOL")).row, before.at(QStringLiteral("USBSTICK")).row);
    for (const auto& [label, place] : before) {
        if (label == QLatin1String("USBSTICK"))
            continue;
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(after.at(label).row, place.row);
        EXPECT_EQ(after.at(label).rect, place.rect);
    }
    CustomDriveButton* chosen = tileAt(aim);
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_EQ(labelOf(chosen), QStringLiteral("VOL5"));

    // Shown anew, the page lays the tiles out in list order.
    page.hide();
    page.BuildDriveButtons();
    std::vector<QString> order;
    for (CustomDriveButton* b : page.driveButtons())
        order.push_back(labelOf(b));
    EXPECT_EQ(order, (std::vector<QString>{"SYSTEMFAT", "DATANTFS", "NEWVOL", "VOL0", "VOL1", "VOL2", "VOL3", "VOL4",
                                           "VOL5"}));
}

TEST_F(LocationPageTest, EmulatedOpticalDriveFromTheCollector)
{
    QDR_REQUIRE_TOOL("genisoimage");
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(content));
    ASSERT_TRUE(testutil::writeFile(content + QStringLiteral("/a.txt"), "optical\n"));
    const QString iso = dir.filePath(QStringLiteral("emulated.iso"));
    QByteArray log;
    ASSERT_EQ(testutil::run(QStringLiteral("genisoimage"),
                            {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-J"), QStringLiteral("-V"),
                             QStringLiteral("HOLIDAY"), QStringLiteral("-o"), iso, content},
                            &log),
              0)
        << log.constData();
    const OpticalDriveSource saved = opticalDriveSource();
    opticalDriveSource() = emulatedOpticalDriveSource({iso});
    int renewals = 0;
    driveReloadHooks().renewOpticalDrives = [&renewals] {
        ++renewals;
        auto info = std::make_shared<CCDInfo>();
        info->EnumerateOpticalDrives();
        return info;
    };
    pages::setOpticalDriveLister(&pages::collectorOpticalDrives);
    reloadDriveList();
    EXPECT_EQ(renewals, 1);
    GlobalApp& app = GlobalAppInstance();
    ASSERT_TRUE(app.drives.OpticalDriveInfo);
    ASSERT_EQ(app.drives.OpticalDriveInfo->drives.size(), 1u);

    DriveListWindow page;
    page.show();
    std::vector<CustomDriveButton*> optical;
    for (CustomDriveButton* b : page.driveButtons())
        if (b->IsOptical)
            optical.push_back(b);
    ASSERT_EQ(optical.size(), 1u);
    EXPECT_EQ(optical[0]->NameLabel->text(), QStringLiteral("QDREMU EMULATED DRIVE Drive (emulated.iso) HOLIDAY"));
    EXPECT_EQ(optical[0]->SizeLabel->text(), FormatByteSize(QFileInfo(iso).size()));

    optical[0]->click();
    EXPECT_EQ(app.drives.OpticalSource, 1);
    ASSERT_TRUE(app.drives.OpticalDeviceHandle);
    EXPECT_FALSE(app.drives.OpticalDeviceHandle->writeAt(0, "x", 1));
    ASSERT_TRUE(app.drives.OpticalDriveInfo->CurrentNode);
    EXPECT_EQ(app.drives.OpticalDriveInfo->CurrentNode->VolumeLabel, QStringLiteral("HOLIDAY"));
    EXPECT_EQ(app.drives.OpticalDriveInfo->CurrentNode->ProductName, QStringLiteral("QDREMU EMULATED DRIVE"));

    page.hide();
    opticalDriveSource() = saved;
    InstallOpticalDriveInfo(app, nullptr);
}

TEST_F(LocationPageTest, OpticalDrivesOpenReadOnlyAndNeedTheirDisc)
{
    QTemporaryDir dir;
    const QString disc = dir.filePath(QStringLiteral("sr0"));
    ASSERT_TRUE(testutil::writeFile(disc, QByteArray(64 * 2048, '\0')));
    std::vector<pages::OpticalDrive> drives(3);
    drives[0] = {0, QStringLiteral("QVX DVD-RW"), disc, QString(), true, false, false, 64 * 2048, QStringLiteral(" PHOTOS ")};
    drives[1] = {1, QStringLiteral("QVX BD-ROM"), dir.filePath(QStringLiteral("sr1")), QString(), false, false, false, 0, {}};
    drives[2] = {2, QStringLiteral("QVX CD-ROM"), dir.filePath(QStringLiteral("missing")), QString(), true, false, true, 2048, {}};
    pages::setOpticalDriveLister([&] { return drives; });
    offerDeepScan();
    reloadDriveList();
    DriveListWindow page;
    page.show();
    GlobalApp& app = GlobalAppInstance();

    std::vector<CustomDriveButton*> optical;
    for (CustomDriveButton* b : page.driveButtons())
        if (b->IsOptical)
            optical.push_back(b);
    // No button for the drive without a medium.
    ASSERT_EQ(optical.size(), 2u);
    EXPECT_EQ(optical[0]->NameLabel->text(), QStringLiteral("QVX DVD-RW Drive (sr0) PHOTOS"));
    EXPECT_EQ(optical[1]->NameLabel->text(), QStringLiteral("QVX CD-ROM Drive (missing) Blank Media"));
    // A disc has no free space to show: its size and an empty bar.
    EXPECT_EQ(optical[0]->SizeLabel->text(), FormatByteSize(64 * 2048));
    EXPECT_EQ(optical[0]->UsageBarLabel->percent(), 0);

    // The drive opens read-only and is the source.
    optical[0]->click();
    EXPECT_EQ(app.drives.OpticalSource, 1);
    ASSERT_TRUE(app.drives.OpticalDeviceHandle);
    EXPECT_FALSE(app.drives.OpticalDeviceHandle->writeAt(0, "x", 1));
    ASSERT_TRUE(pages::currentOpticalDrive());
    EXPECT_EQ(pages::currentOpticalDrive()->number, 0);

    // A device that cannot be opened is reported when it is chosen.
    optical[1]->click();
    EXPECT_EQ(app.drives.OpticalSource, 0);
    EXPECT_FALSE(optical[1]->isChecked());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("The CD/DVD drive cannot be opened for reading."));

    // Another disc in the drive than the button shows: no source, and a deep
    // scan left switched on from a volume does not start without one.
    buttonOf(page, nodeLabelled(QStringLiteral("SYSTEMFAT")))->click();
    page.DeepScanToggle->setValue(100);
    page.OnSetSliderImage();
    drives[0].mediumSize = 128 * 2048;
    optical[0]->click();
    EXPECT_EQ(app.drives.OpticalSource, 0);
    EXPECT_FALSE(app.drives.OpticalDeviceHandle);
    EXPECT_EQ(notices.last(), QStringLiteral("The disc in the drive has changed. Choose the drive again."));
    page.ScanButton->click();
    EXPECT_TRUE(starts.empty());
}

// Sizes and shares as the buttons show them.
TEST(DriveButtonTexts, SizeLineAndShare)
{
    const std::uint64_t gib = 1ull << 30;
    struct Row {
        std::optional<std::uint64_t> free;
        std::uint64_t total;
        int percent;
        QString line;
    } const rows[] = {
        {gib, 4 * gib, 75, FormatByteSize(gib) + QStringLiteral(" free of ") + FormatByteSize(4 * gib)},
        {std::nullopt, 4 * gib, 0, FormatByteSize(4 * gib)},   // free space unknown
        // A full volume: nothing free is a figure, and the bar is full.
        {0, 4 * gib, 100, FormatByteSize(0) + QStringLiteral(" free of ") + FormatByteSize(4 * gib)},
        // More free space than the volume holds: all of it free.
        {8 * gib, 4 * gib, 0, FormatByteSize(4 * gib) + QStringLiteral(" free of ") + FormatByteSize(4 * gib)},
        {1, 4 * gib, 99, FormatByteSize(1) + QStringLiteral(" free of ") + FormatByteSize(4 * gib)},
        {gib, 0, 0, FormatByteSize(0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line.toStdString());
        EXPECT_EQ(drivebutton::usedPercent(r.free, r.total), r.percent);
        EXPECT_EQ(drivebutton::sizeLine(r.free, r.total), r.line);
    }
    GlobalAppInstance().ui.UiLanguage = {0, 0, 0, 0, 1, 0};   // Japanese
    EXPECT_EQ(drivebutton::sizeLine(gib, 4 * gib),
              QStringLiteral("Free space : ") + FormatByteSize(gib) + QLatin1Char('/') + FormatByteSize(4 * gib));
    GlobalAppInstance().ui.UiLanguage = {};
}

class DriveListPageTest : public PageTest {};

// The bar shows the used share of its real width once laid out, and a volume
// reporting more free space than it holds does not end the list.
TEST_F(DriveListPageTest, UsageBarIsDrawnAgainstItsLaidOutWidth)
{
    auto list = std::make_shared<DriveList>();
    const auto addVolume = [&](const QString& label, std::uint64_t totalSectors, std::uint64_t freeBytes) {
        DriveListNode& n = list->append(kVolume, list->takeNextDriveNumber());
        n.volume.emplace();
        n.volume->label = label;
        n.volume->rootPath = QStringLiteral("/media/") + label;
        n.volume->driveTypeText = QStringLiteral("FIXED");
        n.volume->sectorCount = totalSectors;
        n.volume->freeSpace = freeBytes;
        n.volume->freeSpaceKnown = freeBytes != 0;
    };
    addVolume(QStringLiteral("half"), 2048, 512 * 1024);
    addVolume(QStringLiteral("odd"), 2048, 4 << 20);
    addVolume(QStringLiteral("after"), 2048, 0);
    DriveListNode& ext = list->append(kExtPartition, list->takeNextDriveNumber());
    ext.volume.emplace();
    ext.volume->label = QStringLiteral("Linux Disk");
    ext.volume->rootPath = QStringLiteral("Volume 1");
    ext.volume->driveTypeText = QStringLiteral("FIXED");
    ext.volume->sectorCount = 4096;
    ext.volume->freeSpace = 1024;   // in 512-byte sectors
    ext.volume->freeSpaceKnown = true;
    // Full: nothing free is a figure, not an unknown.
    addVolume(QStringLiteral("full"), 2048, 0);
    list->last()->volume->freeSpaceKnown = true;
    InstallDriveList(GlobalAppInstance().drives, DriveListBuild{list, 1, 0});

    DriveListWindow page;
    page.show();
    QCoreApplication::processEvents();
    const std::vector<CustomDriveButton*> buttons = page.driveButtons();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[1]->UsageBarLabel->percent(), 0);
    EXPECT_EQ(buttons[2]->NameLabel->text(), QStringLiteral("after (/media/after)"));
    EXPECT_EQ(buttons[2]->SizeLabel->text(), FormatByteSize(1 << 20));   // unknown: the size alone
    EXPECT_EQ(buttons[2]->UsageBarLabel->percent(), 0);
    EXPECT_EQ(buttons[3]->UsageBarLabel->percent(), 75);
    EXPECT_EQ(buttons[4]->SizeLabel->text(), FormatByteSize(0) + QStringLiteral(" free of ") + FormatByteSize(1 << 20));
    EXPECT_EQ(buttons[4]->UsageBarLabel->percent(), 100);
    EXPECT_EQ(buttons[4]->UsageBarLabel->usedSteps(), DriveUsageBar::kSteps);

    DriveUsageBar* bar = buttons[0]->UsageBarLabel;
    EXPECT_EQ(bar->percent(), 50);
    ASSERT_GT(bar->width(), 120);   // laid out, not a fresh label's default width
    const QImage image = bar->grab().toImage();
    int coloured = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x)
        coloured += image.pixelColor(x, y) == drivebutton::kFixedBar;
    EXPECT_NEAR(coloured, image.width() / 2, 2);
    InstallDriveList(GlobalAppInstance().drives, {});
}

} // namespace

namespace {

TEST_F(LocationPageTest, HomePageNextOpensTheLocationPageAndBackReturns)
{
    offerDeepScan();
    reloadDriveList();
    GlobalApp& app = GlobalAppInstance();
    {
        MainWindow home;
        DriveListWindow* location = app.pages.DriveListInstance;
        ASSERT_NE(location, nullptr);
        ASSERT_NE(location->DeepScanArea, nullptr);
        home.show();
        home.SelectAllCategories();
        // A switch left on and a drive chosen on the last visit.
        location->DeepScanToggle->setValue(100);
        location->OnSetSliderImage();
        location->DesktopButton->setChecked(true);

        home.NextButton->click();
        EXPECT_FALSE(home.isVisible());
        EXPECT_TRUE(location->isVisible());
        EXPECT_EQ(app.ui.DeepScanSwitchOn, 0);
        EXPECT_EQ(location->DeepScanToggle->value(), 0);
        EXPECT_FALSE(location->DeepScanArea->isVisible());
        EXPECT_EQ(location->driveButtons().size(), 3u);
        EXPECT_TRUE(location->DesktopButton->isChecked());   // location buttons keep their state

        location->BackButton->click();
        EXPECT_FALSE(location->isVisible());
        EXPECT_TRUE(home.isVisible());
        delete location;   // the page of the run; the next test makes its own
    }
    EXPECT_EQ(app.pages.DriveListInstance, nullptr);
}

TEST_F(DriveListPageTest, GeometryStripAndLanguage)
{
    GlobalApp& app = GlobalAppInstance();
    setScale(1.25f);
    {
        DriveListWindow page;
        EXPECT_EQ(page.size(), QSize(1100, 775));
        EXPECT_EQ(page.DesktopButton->size(), QSize(323, 72));
        EXPECT_EQ(page.RaidRecoveryButton->size(), QSize(323, 72));
        EXPECT_EQ(page.ScanButton->size(), QSize(146, 40));
        EXPECT_GE(page.ConnectedDriveList->parentWidget()->width(), 0);
        page.show();
        QCoreApplication::processEvents();
        // No drive here: the notice line takes the list's place, as wide.
        EXPECT_FALSE(page.ConnectedDriveList->isVisible());
        EXPECT_GE(page.DriveNotice->width(), 1011);
        EXPECT_EQ(page.DeepScanArea, nullptr);
    }
    setScale(1.0f);

    // The tool strip: with laboratory services the first separator goes with
    // Back on the way shut, before the progress reaches 1.
    app.ui.LabServiceEnabled = 1;
    DriveListWindow page;
    const auto& table = page.stripTimetable();
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table.front().item, page.Separator1);
    EXPECT_EQ(table.front().openAt, 1);
    EXPECT_EQ(table.front().closeAt, 12);
    EXPECT_EQ(table[1].item, page.BackButton);
    EXPECT_EQ(table[1].closeAt, 12);
    EXPECT_EQ(table.back().openAt, 11);
    EXPECT_EQ(table.back().closeAt, 3);
    page.show();
    page.ResetFlatMenu();
    for (int tick = 0; tick < 25; ++tick)
        page.OnToolBarTimerSlot();
    EXPECT_TRUE(page.Separator4->isVisible());
    page.FlatMenuButton->setChecked(false);
    page.OnFlatMenuClicked();
    for (int tick = 0; tick < 25; ++tick)
        page.OnToolBarTimerSlot();
    for (const auto& e : table)
        EXPECT_FALSE(e.item->isVisible());

    // A language change: texts, heading and drive buttons in German.
    setLanguage(ui::Language::German);
    EXPECT_EQ(page.ScanButton->text(), QStringLiteral("Scannen"));
    EXPECT_EQ(page.ConnectedDrivesLabel->text(), QStringLiteral("Angeschlossene Laufwerke"));
    EXPECT_EQ(page.DesktopButton->DescriptionLabel->text(), QStringLiteral("Daten vom Desktop wiederherstellen"));
    EXPECT_TRUE(page.PageHeading->text().contains(QStringLiteral("Speicherort auswählen")));
    setLanguage(ui::Language::English);
    EXPECT_EQ(page.ScanButton->text(), QStringLiteral("Scan"));
}

// ---- the drive area when nothing can be read -------------------------------

// Lists what a Linux machine shows a user without rights: a disk it may not
// open (a whole-disk ext4, say, with no volume of ours), optionally with one
// volume that udev's database still names.
class LockedDiskProvider final : public platform::CachingProviderBase {
public:
    bool hasDisk = true;
    bool withVolume = false;

    platform::BlockSourcePtr openPhysicalDisk(int, platform::ReadError* error) override
    {
        if (error)
            *error = platform::ReadError::NotOpen;
        return nullptr;
    }
    std::vector<platform::PhysicalDiskInfo> physicalDisks() override
    {
        if (!hasDisk)
            return {};
        platform::PhysicalDiskInfo d;
        d.number = 0;
        d.devicePath = QStringLiteral("/nonexistent/sda");
        d.name = QStringLiteral("sda");
        d.media = platform::MediaType::Fixed;
        d.sizeBytes = 1ull << 30;
        d.accessDenied = true;
        return {d};
    }
    std::vector<platform::VolumeInfo> volumes() override
    {
        if (!hasDisk || !withVolume)
            return {};
        platform::VolumeInfo v;
        v.name = QStringLiteral("sda1");
        v.devicePath = QStringLiteral("/nonexistent/sda1");
        v.diskNumber = 0;
        v.startSector = 2048;
        v.sectorCount = 204800;
        v.probed = true;
        v.fsType = QStringLiteral("exfat");
        v.label = QStringLiteral("PHOTOS");
        return {v};
    }
};

class RecordingLauncher final : public platform::ProcessLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    std::vector<Call> calls;
    bool startDetached(const QString& program, const QStringList& arguments, const QString&) override
    {
        calls.push_back({program, arguments});
        return true;
    }
};

class DriveNoticeTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        auto provider = std::make_unique<LockedDiskProvider>();
        locked = provider.get();
        m_previousProvider = platform::installBlockDeviceProvider(std::move(provider));
        auto launcher = std::make_unique<RecordingLauncher>();
        recorder = launcher.get();
        m_previousLauncher = platform::installProcessLauncher(std::move(launcher));

        m_savedHooks = driveReloadHooks();
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        m_savedServices = DriveListWindow::services();
        DriveListWindow::services().notice = [this](const QString& text) { notices << text; };
        DriveListWindow::services().runningAsAdministrator = [this] { return admin; };
        DriveListWindow::services().quitForRestart = [this] { ++quits; };
        settings = std::make_unique<ScopedSettings>(QByteArray());

        // A stand-in for pkexec: present and executable, never run.
        pkexec = tmp.filePath(QStringLiteral("pkexec"));
        ASSERT_TRUE(testutil::writeFile(pkexec, "#!/bin/false\n"));
        QFile::setPermissions(pkexec, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_savedRequest = platform::elevationRequest();
        platform::ElevationRequest& request = platform::elevationRequest();
        request.pkexecPath = pkexec;
        request.programPath = QStringLiteral("/opt/quorvex/quorvex-data-recovery");
        request.instanceLockPath = tmp.filePath(QStringLiteral("quorvex-data-recovery.lock"));
        for (const char* name : kSessionVariables)
            m_savedEnvironment.push_back(qgetenv(name));
        qputenv("DISPLAY", ":7");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XAUTHORITY", "/home/user/.Xauthority");
        qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
        qputenv("LANG", "de_DE.UTF-8");
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kSessionVariables); ++i) {
            if (m_savedEnvironment.size() > i && !m_savedEnvironment[i].isNull())
                qputenv(kSessionVariables[i], m_savedEnvironment[i]);
            else
                qunsetenv(kSessionVariables[i]);
        }
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
        platform::elevationRequest() = m_savedRequest;
        DriveListWindow::services() = m_savedServices;
        driveReloadHooks() = m_savedHooks;
        InstallDriveList(GlobalAppInstance().drives, {});
        settings.reset();
        platform::installProcessLauncher(std::move(m_previousLauncher));
        platform::installBlockDeviceProvider(std::move(m_previousProvider));
        PageTest::TearDown();
    }

    void reloadDriveList() { InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList()); }

    static constexpr const char* kSessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                                        "XDG_RUNTIME_DIR", "LANG"};
    QTemporaryDir tmp;
    LockedDiskProvider* locked = nullptr;
    RecordingLauncher* recorder = nullptr;
    QString pkexec;
    bool admin = false;
    int quits = 0;
    QStringList notices;
    QProcess sleeper;

private:
    std::unique_ptr<platform::BlockDeviceProvider> m_previousProvider;
    std::unique_ptr<platform::ProcessLauncher> m_previousLauncher;
    DriveReloadHooks m_savedHooks;
    DriveListWindow::Services m_savedServices;
    platform::ElevationRequest m_savedRequest;
    std::vector<QByteArray> m_savedEnvironment;
};

TEST_F(DriveNoticeTest, TheLineSaysWhyNoDriveIsShown)
{
    const QString rights = QStringLiteral("No drive could be read. Reading disks needs administrator rights.");
    const QString some = QStringLiteral("Some drives could not be read. Reading disks needs administrator rights.");
    const QString none = QStringLiteral("No drive was found.");
    struct Row {
        const char* what;
        bool hasDisk, withVolume, admin;
        bool notice, button, list;
        QString text;
    } const rows[] = {
        {"a disk the user may not open", true, false, false, true, true, false, rights},
        {"and a volume udev still names", true, true, false, true, true, true, some},
        {"with rights and still nothing", true, false, true, true, false, false, none},
        {"no disk at all", false, false, false, true, false, false, none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        locked->hasDisk = r.hasDisk;
        locked->withVolume = r.withVolume;
        admin = r.admin;
        reloadDriveList();
        DriveListWindow page;
        page.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page.DriveNotice->isVisible(), r.notice);
        EXPECT_EQ(page.RestartAsAdminButton->isVisible(), r.button);
        EXPECT_EQ(page.ConnectedDriveList->isVisible(), r.list);
        EXPECT_EQ(page.driveButtons().size(), r.withVolume ? 1u : 0u);
        if (r.notice) {
            EXPECT_EQ(page.DriveNoticeLabel->text(), r.text);
        }
        EXPECT_EQ(page.RestartAsAdminButton->text(), QStringLiteral("Restart as Administrator"));
    }
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(DriveNoticeTest, RestartRunsPkexecWithTheSessionAndQuitsOnceTheNewInstanceRuns)
{
    reloadDriveList();
    DriveListWindow page;
    page.show();
    GlobalAppInstance().ui.UiLanguage = {1, 0, 0, 0, 0, 0};   // German shown now
    page.RestartAsAdminButton->click();
    GlobalAppInstance().ui.UiLanguage = {};

    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].program, pkexec);
    const QString lock = tmp.filePath(QStringLiteral("quorvex-data-recovery.lock"));
    EXPECT_EQ(recorder->calls[0].arguments,
              (QStringList{QStringLiteral("/opt/quorvex/quorvex-data-recovery"), QStringLiteral("--elevated"),
                           QStringLiteral("--language"), QStringLiteral("1"), QStringLiteral("--instance-lock"), lock,
                           QStringLiteral("--session-display"), QStringLiteral(":7"),
                           QStringLiteral("--session-xauthority"), QStringLiteral("/home/user/.Xauthority"),
                           QStringLiteral("--session-runtime-dir"), QStringLiteral("/run/user/1000"),
                           QStringLiteral("--session-lang"), QStringLiteral("de_DE.UTF-8")}));
    EXPECT_FALSE(page.RestartAsAdminButton->isEnabled());
    EXPECT_TRUE(notices.isEmpty());

    // Until the new instance holds its hand-over lock, this one stays.
    testutil::spinFor(500);
    EXPECT_EQ(quits, 0);
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    ASSERT_TRUE(testutil::writeFile(platform::handoverLockPath(lock),
                                    QByteArray::number(sleeper.processId()) + "\nquorvex-data-recovery\nhost\n"));
    EXPECT_TRUE(testutil::spinUntil([&] { return quits == 1; }));
}

TEST_F(DriveNoticeTest, WithoutPkexecTheButtonSaysHowToStartAsRoot)
{
    platform::elevationRequest().pkexecPath = tmp.filePath(QStringLiteral("missing/pkexec"));
    reloadDriveList();
    DriveListWindow page;
    page.show();
    page.RestartAsAdminButton->click();
    EXPECT_TRUE(recorder->calls.empty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("pkexec is not installed"))) << qPrintable(notices[0]);
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("sudo /opt/quorvex/quorvex-data-recovery"))) << qPrintable(notices[0]);
    EXPECT_TRUE(page.RestartAsAdminButton->isEnabled());
}

// An elevated start reads its options and the session before the
// application object exists; a start without --elevated ignores them.
TEST(ElevatedStart, OptionsAreReadOnlyForAnElevatedStart)
{
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    std::vector<QByteArray> words = {"prog", "--session-display", ":9", "--language", "2", "--instance-lock",
                                     "/run/user/1000/q.lock"};
    auto argvOf = [](std::vector<QByteArray>& w) {
        std::vector<char*> argv;
        for (QByteArray& a : w)
            argv.push_back(a.data());
        return argv;
    };
    qputenv("DISPLAY", ":1");
    std::vector<char*> plain = argvOf(words);
    platform::ElevatedStart start = platform::applyElevatedArguments(static_cast<int>(plain.size()), plain.data());
    EXPECT_FALSE(start.elevated);
    EXPECT_EQ(start.languageType, -1);
    EXPECT_EQ(qgetenv("DISPLAY"), QByteArray(":1"));

    words.insert(words.begin() + 1, "--elevated");
    std::vector<char*> elevated = argvOf(words);
    start = platform::applyElevatedArguments(static_cast<int>(elevated.size()), elevated.data());
    EXPECT_TRUE(start.elevated);
    EXPECT_EQ(start.languageType, 2);
    EXPECT_EQ(start.instanceLockPath, QStringLiteral("/run/user/1000/q.lock"));
    EXPECT_EQ(qgetenv("DISPLAY"), QByteArray(":9"));
    qputenv("DISPLAY", savedDisplay);
}

} // namespace
