// Folder locations on an ext4 volume (made by mke2fs -d from a small tree)
// and an HFS+ volume (an xorriso hybrid of the same tree), from the location
// page to the results window: Choose Location on a folder runs the volume's
// quick scan in a fresh results window, which opens at that folder. Through
// the image-backed provider with its stand-in mount table everywhere; as
// root also on a loop device mounted read-only, where the location page idle
// and the results window closed leave no descriptor on the device, so that
// losetup -d frees it at once.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_reload.h"
#include "engines/ext/linux_file_sys.h"
#include "engines/hfs/mac_file_sys.h"
#include "pages/drive_buttons.h"
#include "pages/drive_list_window.h"
#include "pages/scan_start.h"
#include "platform/block_device_providers.h"
#include "widgets/custom_buttons.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The descriptors of this process open on `device` (the links of
// /proc/self/fd, read as they are).
int descriptorsOn(const QString& device)
{
    const QByteArray wanted = QFile::encodeName(device);
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, static_cast<int>(n)) == wanted)
            ++count;
    }
    return count;
}

// The folder names from the tree's root item down to `item`, joined by "/".
QString treePathOf(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item && item->parent(); item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(u'/');
}

// Steps run when the test ends, last first, whatever failed.
struct Undo {
    std::vector<std::function<void()>> steps;
    ~Undo()
    {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            (*it)();
    }
};

class FolderLocationScanTest : public ScanWindowTest {
protected:
    static constexpr int kBusyMachineMs = 300000;

    void SetUp() override
    {
        ScanWindowTest::SetUp();
        ext = new LinuxFileSys;
        ext->setSwitchNoticeDelay(0);
        GlobalAppInstance().pages.ExtScanner.set(ext);
        m_savedServices = DriveListWindow::services();
        DriveListWindow::services().notice = [this](const QString& text) { notices << text; };
        DriveListWindow::services().chooseFolder = [this](QWidget*, const auto& chosen) { chosen(chosenFolder); };
        // The location page's Scan as the program's own starter does it: a
        // fresh results window whose Back leads to the page, shown, and the
        // quick scan started.
        m_previousStarter = pages::setScanStarter([this](QObject* page, bool deep) {
            startScanFrom(page, deep, [this](ScanResults* w) {
                QObject::connect(&w->workerOf(m_family), &ScanWorkerThread::ShowRootChildItems, w,
                                 [this](bool) { ++ends; });
            });
        });
    }
    void TearDown() override
    {
        if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
            w->StopAndWaitForScan();
        pages::setScanStarter(std::move(m_previousStarter));
        DriveListWindow::services() = m_savedServices;
        GlobalApp& app = GlobalAppInstance();
        app.scan.LocationMode = 0;
        app.scan.ChosenFolderPath.clear();
        app.pages.ExtScanner.reset();
        delete ext;
        ScanWindowTest::TearDown();
        InstallDriveList(app.drives, {});
    }

    // The tree of the file system: what mke2fs -d puts into it, and what
    // the stand-in mount shows of it.
    QString makeTree()
    {
        const QString tree = path(QStringLiteral("tree"));
        for (const char* folder : {"docs/deep", "docs/letters", "photos"})
            EXPECT_TRUE(QDir().mkpath(tree + u'/' + QLatin1String(folder)));
        testutil::writeFile(tree + QStringLiteral("/readme.txt"), QByteArray(700, 'r'));
        testutil::writeFile(tree + QStringLiteral("/docs/plan.txt"), QByteArray(3000, 'p'));
        testutil::writeFile(tree + QStringLiteral("/docs/deep/data.bin"), QByteArray(70000, 'd'));
        testutil::writeFile(tree + QStringLiteral("/docs/letters/one.txt"), QByteArray(1200, '1'));
        testutil::writeFile(tree + QStringLiteral("/docs/letters/two.txt"), QByteArray(1300, '2'));
        testutil::writeFile(tree + QStringLiteral("/photos/beach.jpg"), QByteArray(9000, 'j'));
        return tree;
    }

    QString makeExt4(const QString& tree)
    {
        const QString fs = path(QStringLiteral("fs.img"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-L"), QStringLiteral("HOMEDATA"), QStringLiteral("-d"), tree, fs,
                                 QStringLiteral("16M")},
                                &out),
                  0)
            << out.constData();
        return fs;
    }

    // Choose Location on `folder`, Scan, and the quick scan's end.
    ScanResults* scanFolder(DriveListWindow& page, const QString& folder, std::uint8_t family = kFamilyExt)
    {
        m_family = family;
        page.show();
        page.OnThisPage();
        if (page.ChooseLocationButton->isChecked())
            page.ChooseLocationButton->click();   // a second click unchecks it
        chosenFolder = folder;
        page.ChooseLocationButton->click();
        page.ScanButton->click();
        ScanResults* w = GlobalAppInstance().pages.ResultWindow.get();
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
        if (!w)
            return nullptr;
        // The scan's worker runs below the GUI thread's priority: on a busy
        // machine the scan and the listing of the folder may take minutes
        // (within the test's own time limit). The window is looked at once
        // both have ended.
        EXPECT_TRUE(waitFor([&] { return ends > 0 && !w->scanRunning(); }, kBusyMachineMs));
        EXPECT_TRUE(waitForListFill(w, kBusyMachineMs));
        QCoreApplication::processEvents();
        return w;
    }

    // The window shows `relative` of the volume: its item alone selected,
    // current and expanded, and its entries in the file list.
    void expectOpenedAt(ScanResults* w, const QString& mount, const QString& relative)
    {
        EXPECT_EQ(w->session().sourceCaption, relative.isEmpty() ? mount : mount + u'/' + relative);
        QTreeWidgetItem* current = w->panes().leftTree()->currentItem();
        ASSERT_NE(current, nullptr);
        const QList<QTreeWidgetItem*> selected = w->panes().leftTree()->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0], current);
        EXPECT_EQ(treePathOf(current), relative);
        EXPECT_TRUE(current->isExpanded());
        EXPECT_EQ(GlobalAppInstance().ui.ListedFolderId, current->text(1).toUInt());
        const QSet<QString> onDisk = [&] {
            const QStringList names = QDir(path(QStringLiteral("tree")) + u'/' + relative)
                                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            return QSet<QString>(names.begin(), names.end());
        }();
        EXPECT_EQ(fileListNames(w->panes().fileList()), onDisk);
    }

    LinuxFileSys* ext = nullptr;
    QString chosenFolder;

private:
    // The engine family whose worker reports the end of the scan.
    std::uint8_t m_family = kFamilyExt;
    DriveListWindow::Services m_savedServices;
    pages::ScanStarter m_previousStarter;
};

TEST_F(FolderLocationScanTest, ChooseLocationOnAnExtFolderOpensTheResultsAtIt)
{
    QDR_REQUIRE_TOOL("mke2fs");
    const QString tree = makeTree();
    const QString disk = makeExtMbrDisk(path(QStringLiteral("disk.img")), makeExt4(tree));
    (void)platform::blockDevices();   // the machine's provider, made now to be put back at the end
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, disk);
    // The tree itself stands for the volume's mount point.
    provider->setMountedFolder(tree, 0, 2048, QStringLiteral("ext4"));
    previousProvider = platform::installBlockDeviceProvider(std::move(provider));
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());

    DriveListWindow page;
    const struct Case {
        const char* relative;
    } cases[] = {{"docs"}, {"docs/letters"}, {"docs/deep"}, {"photos"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        ScanResults* w = scanFolder(page, tree + u'/' + QLatin1String(c.relative));
        ASSERT_NE(w, nullptr);
        ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive->volume->label, QStringLiteral("HOMEDATA"));
        expectOpenedAt(w, tree, QLatin1String(c.relative));
        EXPECT_TRUE(treePaths(w->panes().leftTree()).contains(QStringLiteral("docs/deep"))) << "the whole volume is listed";
        closeCompletionDialog(w);
    }

    // The volume's mount point itself: the volume's root contents, as for
    // the volume's own button.
    ScanResults* w = scanFolder(page, tree);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->session().sourceCaption, tree);
    const QSet<QString> rootNames = fileListNames(w->panes().fileList());
    for (const char* name : {"readme.txt", "docs", "photos"})
        EXPECT_TRUE(rootNames.contains(QLatin1String(name))) << name;
    closeCompletionDialog(w);
}

// The same on the HFS+ volume of an Apple-partition-map disk (an xorriso
// hybrid of the same tree), the way a Mac volume's folder is chosen.
TEST_F(FolderLocationScanTest, ChooseLocationOnAnHfsPlusFolderOpensTheResultsAtIt)
{
    QDR_REQUIRE_TOOL("xorriso");
    auto* hfs = new MacFileSys;
    hfs->setSwitchNoticeDelay(0);
    GlobalAppInstance().pages.HfsScanner.set(hfs);
    struct Release {
        MacFileSys* engine;
        ~Release()
        {
            if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
                w->StopAndWaitForScan();
            GlobalAppInstance().pages.HfsScanner.reset();
            delete engine;
        }
    } release{hfs};
    const QString tree = makeTree();
    const QString disk = path(QStringLiteral("hybrid.iso"));
    ASSERT_TRUE(testutil::makeHfsHybrid(tree, QStringLiteral("HYBRID"), disk));
    // The HFS+ partition's start from the map (entries of 512-byte blocks).
    const QByteArray image = testutil::readFile(disk);
    std::uint64_t start = 0;
    for (int i = 1; i < 64 && (i + 1) * 512 <= image.size() && start == 0; ++i) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(image.constData()) + i * 512;
        if (e[0] == 'P' && e[1] == 'M' && std::memcmp(e + 48, "Apple_HFS", 9) == 0)
            start = bytes::be32(e + 8);
    }
    ASSERT_NE(start, 0u) << "no Apple_HFS partition";
    (void)platform::blockDevices();   // the machine's provider, made now to be put back at the end
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, disk);
    provider->setMountedFolder(tree, 0, start, QStringLiteral("hfsplus"));
    previousProvider = platform::installBlockDeviceProvider(std::move(provider));
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());

    DriveListWindow page;
    for (const char* relative : {"docs", "docs/letters"}) {
        SCOPED_TRACE(relative);
        ScanResults* w = scanFolder(page, tree + u'/' + QLatin1String(relative), kFamilyHfsPlus);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(GlobalAppInstance().drives.CurrentDrive, nullptr);
        EXPECT_EQ(GlobalAppInstance().drives.CurrentDrive->volume->fsFamily, kFamilyHfsPlus);
        expectOpenedAt(w, tree, QLatin1String(relative));
        closeCompletionDialog(w);
    }
}

// As root: an ext4 volume attached read-only to a loop device and mounted.
class LoopFolderLocationTest : public FolderLocationScanTest {
protected:
    void SetUp() override
    {
        FolderLocationScanTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching and mounting a loop device needs root";
        QDR_REQUIRE_TOOL("mke2fs");
        QDR_REQUIRE_TOOL("losetup");
        image = makeExt4(makeTree());
        QByteArray out;
        if (testutil::run(QStringLiteral("losetup"),
                          {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image}, &out) != 0) {
            // Where the kernel offers loop devices, attaching must work.
            QByteArray free;
            const bool haveLoop = testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f")}, &free) == 0;
            if (haveLoop && testutil::toolMissingIsFailure())
                FAIL() << "losetup finds a loop device but cannot attach the image: " << out.constData();
            GTEST_SKIP() << "no loop device can be attached here: " << out.trimmed().constData();
        }
        loop = QString::fromUtf8(out.trimmed());
        undo.steps.push_back([this] {
            if (!loop.isEmpty())
                testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        });
    }

    // The loop device's backing file as sysfs names it; empty once the
    // device is detached.
    QString backingFile() const
    {
        return QString::fromUtf8(
            testutil::readFile(QStringLiteral("/sys/block/%1/loop/backing_file").arg(QFileInfo(loop).fileName()))
                .trimmed());
    }

    // Detaches the device; true when it is free at once (nothing held it).
    bool detach()
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}, &out), 0) << out.constData();
        const bool freed = testutil::spinUntil([&] { return backingFile().isEmpty(); }, 3000);
        QByteArray listed;
        testutil::run(QStringLiteral("losetup"), {QStringLiteral("-a")}, &listed);
        EXPECT_FALSE(listed.contains(QFile::encodeName(image))) << listed.constData();
        if (freed)
            loop.clear();
        return freed;
    }

    QString image;
    QString loop;
    Undo undo;
};

TEST_F(LoopFolderLocationTest, AnIdleLocationPageHoldsNoDescriptorAndDetachFreesTheDevice)
{
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    DriveListWindow page;
    page.show();
    // The page lists the device's volume.
    bool listed = false;
    for (CustomDriveButton* b : page.driveButtons()) {
        const DriveListNode* n =
            GlobalAppInstance().drives.list->findById(static_cast<std::uint16_t>(b->ItemText.toUInt()));
        listed = listed || (!b->IsOptical && n && n->volume && n->volume->label == QLatin1String("HOMEDATA"));
    }
    EXPECT_TRUE(listed) << "the loop device's volume has a button";
    // Idle for a while, as a user reading the page.
    testutil::spinUntil([] { return false; }, 500);
    EXPECT_EQ(descriptorsOn(loop), 0);
    EXPECT_EQ(backingFile(), image);
    EXPECT_TRUE(detach()) << "the device stayed attached after losetup -d";
    EXPECT_EQ(descriptorsOn(loop), 0);
}

TEST_F(LoopFolderLocationTest, AFolderOfTheMountedDeviceOpensTheResultsAtItAndNothingStaysOpen)
{
    const QString mount = QDir(path(QStringLiteral("mnt"))).absolutePath();
    ASSERT_TRUE(QDir().mkpath(mount));
    ASSERT_EQ(::mount(QFile::encodeName(loop).constData(), QFile::encodeName(mount).constData(), "ext4",
                      MS_RDONLY, "noload"),
              0)
        << "mount: " << std::strerror(errno);
    const QString mounted = QDir(mount).canonicalPath();
    undo.steps.push_back([mounted] {
        // Nothing to do when the test got as far as its own unmount.
        ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    });
    // Listed before and after the mount: the mount table is read when the
    // folder is chosen.
    InstallReloadedDriveList(GlobalAppInstance(), BuildReloadedDriveList());
    {
        DriveListWindow page;
        ScanResults* w = scanFolder(page, mounted + QStringLiteral("/docs/letters"));
        ASSERT_NE(w, nullptr);
        expectOpenedAt(w, mounted, QStringLiteral("docs/letters"));
        closeCompletionDialog(w);

        // The scan has ended and the window goes back to the page: no
        // descriptor of the program stays on the device.
        w->seams().runQuestion = [](ExtendedMessageDlg* dlg) {
            dlg->NoButton->setChecked(true);   // no scan information saved
            return true;
        };
        w->windowFrame().backButton()->click();
        EXPECT_FALSE(w->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(descriptorsOn(loop), 0);
    }
    ASSERT_EQ(::umount(QFile::encodeName(mounted).constData()), 0) << std::strerror(errno);
    EXPECT_TRUE(detach()) << "the device stayed attached after losetup -d";
}

} // namespace
