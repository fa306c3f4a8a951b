// The Resume Recovery page end to end, over scans made and saved at test
// time by the real results window and its scan-information worker from
// images made by mkfs.fat/mtools, mkfs.exfat and mkntfs/ntfscp: a FAT scan
// resumed from the page (in a plain host and inside the real preferences
// dialog) shows the same entries and recovers its files byte for byte; a
// lost-volume file saved by the lost-partition page shows its volumes on
// that page again; scan files whose image was moved name that image, and a
// results window opened before still recovers its files; a load whose NTFS
// engine misses its image tells the page. As root, scans of FAT32, NTFS,
// exFAT, ext4 and HFS+ volumes of images attached with losetup -fP resume
// after the image was attached again under another number, and name the
// image to attach when it is not.
//
// Modal dialogs are closed by a timer that lives only as long as one case.
#include "results/tests/scan_window_fixture.h"

#include "core/drive_list_builder.h"
#include "core/drive_reload.h"
#include "core/mac_volumes.h"
#include "engines/registry/engine_table.h"
#include "imaging/image_volumes.h"
#include "pages/lost_partition_page.h"
#include "pages/preferences_window.h"
#include "pages/resume_recovery.h"
#include "pages/tests/lost_image_fixture.h"
#include "pages/tests/resume_panel_host.h"
#include "platform/block_device_providers.h"
#include "results/scan_info_window.h"
#include "scaninfo/scan_info_worker.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

#include <unistd.h>

namespace {

// Rejects every modal dialog but the preferences dialog while it lives and
// records the texts; stopped with its case, so no later case meets it.
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || qobject_cast<QPreferencesMainWindow*>(dialog))
                return;
            QString text = QString::fromLatin1(dialog->metaObject()->className());
            for (const QTextEdit* view : dialog->findChildren<QTextEdit*>())
                text += u' ' + view->toPlainText();
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                text += u' ' + label->text();
            texts << text;
            dialog->reject();
        });
        m_timer.start(20);
    }
    ~ModalCloser() { m_timer.stop(); }
    // What was closed besides the notices that a scan or a load completed.
    QStringList unexpected() const
    {
        QStringList other;
        for (const QString& t : texts)
            if (!t.contains(QLatin1String("Scanning Completed Successfully!")))
                other << t;
        return other;
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// What a results window shows of its result: the folder tree, the root's
// file list and the store's totals.
struct Shown {
    QSet<QString> tree;
    QSet<QString> rootFiles;
    std::uint32_t files = 0;
    std::uint32_t folders = 0;
    std::uint64_t bytes = 0;
    bool operator==(const Shown&) const = default;
};

Shown shownBy(ScanResults* w)
{
    const ScanState& s = GlobalAppInstance().scan;
    return {treePaths(w->panes().leftTree()), fileListNames(w->panes().fileList()), s.FoundFileCount.load(), s.FoundFolderCount.load(),
            s.FoundBytes.load()};
}

class ResumeEndToEndTest : public ScanWindowTest {
protected:
    void SetUp() override
    {
        ScanWindowTest::SetUp();
        // The drive list is rebuilt from a machine without disks: the saved
        // scans are of image files.
        previousProvider = platform::installBlockDeviceProvider(std::make_unique<platform::ImageBlockDeviceProvider>());
        m_savedHooks = driveReloadHooks();
        driveReloadHooks().appendMacVolumes = {};
        driveReloadHooks().renewOpticalDrives = {};
        m_savedLoader = pages::setLostVolumeScanLoader([](const QString& path) {
            if (SearchLostPartition* lost = GlobalAppInstance().pages.LostPartitionPage.get())
                lost->LoadLostVolumeScan(path);
        });
        closer = std::make_unique<ModalCloser>();
        ASSERT_TRUE(shm.isValid());
    }
    void TearDown() override
    {
        if (ScanResults* w = GlobalAppInstance().pages.ResultWindow.get())
            if (auto* l = linkOf(w))
                l->worker().waitForRun();
        m_host.reset();
        closer.reset();
        pages::setLostVolumeScanLoader(m_savedLoader);
        driveReloadHooks() = m_savedHooks;
        GlobalApp& app = GlobalAppInstance();
        app.scan.ScanFromScanInfo = 0;
        app.ui.HiddenPageFlags = {};
        app.drives.list = std::make_shared<DriveList>();
        ScanWindowTest::TearDown();
    }

    static results::ScanInfoWindowLink* linkOf(ScanResults* w)
    {
        return dynamic_cast<results::ScanInfoWindowLink*>(w->scanInfoLink().get());
    }

    // A FAT32 volume holding `files` (folders made as needed) inside an MBR
    // disk image whose one partition starts at sector 2048.
    QString fatDisk(const QString& name, const std::map<QString, QByteArray>& files)
    {
        QStringList folders;
        for (const auto& [rel, content] : files)
            if (const qsizetype slash = rel.lastIndexOf(u'/'); slash > 0 && !folders.contains(rel.left(slash)))
                folders << rel.left(slash);
        return mbrDisk(name, makeFat(name + QStringLiteral(".vol"), folders, files), 0x0c);
    }
    QString exfatDisk(const QString& name)
    {
        const QString volume = path(name + QStringLiteral(".vol"));
        QFile f(volume);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{16} << 20));
        f.close();
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.exfat"), {QStringLiteral("-L"), QStringLiteral("DATA"), volume}, &out),
                  0)
            << out.constData();
        return mbrDisk(name, volume, 0x07);
    }
    QString ntfsDisk(const QString& name, const std::map<QString, QByteArray>& files)
    {
        return mbrDisk(name, makeNtfs(name + QStringLiteral(".vol"), files), 0x07);
    }
    QString mbrDisk(const QString& name, const QString& volume, std::uint8_t type)
    {
        return makeMbrDisk(path(name), volume, type);
    }

    // The volume of the disk image, opened as an image file, scanned in a
    // fresh window to its end.
    ScanResults* scanImage(const QString& image)
    {
        EXPECT_NE(SelectImageVolume(GlobalAppInstance().drives, image, 2048), nullptr);
        return scanCurrent();
    }
    // A scan of the current drive in a fresh window, to its end.
    ScanResults* scanCurrent()
    {
        ScanResults* w = newWindow();
        w->seams().recoveryNotice = [this](const QString& heading, const QString& text, int) {
            notices << (heading.isEmpty() ? text : heading);
        };
        for (std::uint8_t family : {kFamilyExFat, kFamilyExt, kFamilyHfsPlus})
            QObject::connect(&w->workerOf(family), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        w->show();
        w->StartSourceScan();
        finish(w);
        closeCompletionDialog(w);
        return w;
    }

    // Saves the window's scan through its real worker to `name` (off the
    // scanned storage); the saved file's path.
    QString saveScan(ScanResults* w, const QString& name)
    {
        const QString file = shm.filePath(name);
        auto* link = linkOf(w);
        EXPECT_NE(link, nullptr);
        if (!link)
            return {};
        link->askPath = [file](const QString&, const auto& answer) { answer(file); };
        link->notice = [this](const QString& text) { notices << text; };
        notices.clear();
        EXPECT_TRUE(w->leaving().startSaveScanInfo(3));
        EXPECT_TRUE(waitFor([&] { return !link->worker().busy(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(notices, QStringList{QStringLiteral("\n\nScan information is saved successfully.")});
        notices.clear();
        return file;
    }

    // Every original file is found under `target` with its bytes.
    static void expectRecovered(const QString& target, const std::map<QString, QByteArray>& originals)
    {
        std::map<QString, QString> found;
        for (QDirIterator it(target, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString p = it.next();
            for (const auto& [rel, content] : originals)
                if (p.endsWith(u'/' + rel))
                    found[rel] = p;
        }
        for (const auto& [rel, content] : originals) {
            ASSERT_TRUE(found.count(rel)) << rel.toStdString();
            EXPECT_EQ(testutil::readFile(found[rel]), content) << rel.toStdString();
        }
    }

    // The page in a plain host window (the preferences dialog's place), its
    // hint dialog recorded instead of run, its list loaded.
    ResumeRecovery& makePanel()
    {
        ResumeRecovery& panel = hostResumePanel(m_host);
        recordHints(panel);
        panel.RefreshSavedScanList();
        m_host->show();
        return panel;
    }
    void recordHints(ResumeRecovery& panel)
    {
        panel.showMessage = [this](const QString& text) { messages << text; };
        panel.runHintDialog = [this](ExtendedMediumMessageDlg& d) { hints << d.textEdit->toPlainText(); };
    }
    static int rowOf(const ResumeRecovery& p, const QString& path)
    {
        for (int i = 0; i < p.form.m_pSavedScanTreeWidget->topLevelItemCount(); ++i)
            if (p.form.m_pSavedScanTreeWidget->topLevelItem(i)->text(4) == path)
                return i;
        return -1;
    }
    // Chooses the row of `path` and presses Resume Recovery.
    static void resume(ResumeRecovery& p, const QString& path)
    {
        const int row = rowOf(p, path);
        ASSERT_GE(row, 0) << path.toStdString();
        QTreeWidgetItem* item = p.form.m_pSavedScanTreeWidget->topLevelItem(row);
        p.form.m_pSavedScanTreeWidget->setCurrentItem(item);
        Q_EMIT p.form.m_pSavedScanTreeWidget->itemClicked(item, 0);
        // Offered once the file has been read whole, as the resume reads it.
        ASSERT_TRUE(waitFor([&] { return !p.checkingChosenRow(); }));
        ASSERT_TRUE(p.form.ResumeRecoveryButton->isEnabled());
        p.form.ResumeRecoveryButton->click();
        // The resume reads the file's leading blocks again before it goes on.
        ASSERT_TRUE(waitFor([&] { return !p.checkingChosenRow(); }));
    }
    static bool waitForRefresh(ResumeRecovery& p)
    {
        return waitFor([&] {
            return !p.checkingChosenRow() && !p.ResumePending && !p.ListRefreshThread.isRunning() &&
                   p.form.AddButton->isEnabled();
        });
    }
    // The fresh window a resume made, once its load and list fill ended.
    ScanResults* resumedWindow(ScanResults* before)
    {
        GlobalApp& app = GlobalAppInstance();
        const bool loaded = waitFor([&] {
            ScanResults* w = app.pages.ResultWindow.get();
            return w && w != before && linkOf(w) && !linkOf(w)->worker().busy() && !w->scanRunning();
        });
        EXPECT_TRUE(loaded) << "no load ended in a fresh window";
        if (!loaded)
            return nullptr;
        ScanResults* w = app.pages.ResultWindow.get();
        QCoreApplication::processEvents();
        waitForListFill(w);
        closeCompletionDialog(w);
        return w;
    }

    // A few files, one in a folder, of distinct contents.
    static std::map<QString, QByteArray> someFiles(const QString& tag, int count, bool withFolder = true)
    {
        std::map<QString, QByteArray> files;
        for (int i = 0; i < count; ++i) {
            QByteArray content;
            for (int k = 0; k < 900 + (i * 3571) % 20000; ++k)
                content.append(static_cast<char>('a' + (i * 5 + k) % 26));
            files[(withFolder && i % 2 ? QStringLiteral("docs/") : QString()) + QStringLiteral("%1%2.txt").arg(tag).arg(i)] = content;
        }
        return files;
    }

    QTemporaryDir shm{QStringLiteral("/dev/shm/qdr-resume-e2e-XXXXXX")};
    std::unique_ptr<ModalCloser> closer;
    std::unique_ptr<QWidget> m_host;
    QStringList hints;
    QStringList messages;

private:
    DriveReloadHooks m_savedHooks;
    pages::LostVolumeScanLoader m_savedLoader;
};

} // namespace

// A FAT scan saved by the results window is listed, resumed into a fresh
// window without a rescan, shows the same entries, and recovers every file
// byte for byte.
TEST_F(ResumeEndToEndTest, AFatScanResumedFromThePageRecoversItsFilesByteIdentical)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const std::map<QString, QByteArray> files = someFiles(QStringLiteral("fat"), 8);
    const QString image = fatDisk(QStringLiteral("fat.img"), files);
    ScanResults* scanned = scanImage(image);
    const Shown before = shownBy(scanned);
    ASSERT_GE(before.files, files.size());
    const QString file = saveScan(scanned, QStringLiteral("fat.DAT"));

    ResumeRecovery& p = makePanel();
    ASSERT_GE(rowOf(p, file), 0) << "the save remembered the file";
    resume(p, file);
    ScanResults* w = resumedWindow(scanned);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->fatScanThread().isFinished() || w->fatScanThread().isRunning()) << "no scan ran";
    EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(m_host->isVisible()) << "the page's host closes";
    EXPECT_FALSE(linkOf(w)->worker().sourceLost());
    EXPECT_EQ(shownBy(w), before);

    const QString target = shm.filePath(QStringLiteral("recovered"));
    recoverEverything(w, target);
    expectRecovered(target, files);
    EXPECT_TRUE(closer->unexpected().isEmpty()) << closer->unexpected().join(u'|').toStdString();
}

// The same from the Resume Recovery page of the real preferences dialog,
// opened by the results window's Resume Scan.
TEST_F(ResumeEndToEndTest, AFatScanResumedInsideThePreferencesDialog)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    const std::map<QString, QByteArray> files = someFiles(QStringLiteral("pref"), 5);
    ScanResults* scanned = scanImage(fatDisk(QStringLiteral("pref.img"), files));
    const Shown before = shownBy(scanned);
    const QString file = saveScan(scanned, QStringLiteral("pref.DAT"));

    GlobalApp& app = GlobalAppInstance();
    auto dialog = std::make_unique<QPreferencesMainWindow>();
    app.pages.PreferencesWindow = dialog.get();
    const results::PreferencesOpener previousOpener = results::setPreferencesOpener(&pages::openPreferencesWindow);
    dialog->showMediumMessage = [this](const QString& heading, const QString& body) { messages << heading + body; };
    dialog->showSmallMessage = [this](const QString& text) { messages << text; };
    ResumeRecovery& p = *dialog->ResumeRecoveryPage;
    recordHints(p);

    scanned->OnResumeScanWindow();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(p.isHidden());
    ASSERT_GE(rowOf(p, file), 0) << "the page lists the saved file";
    resume(p, file);
    ScanResults* w = resumedWindow(scanned);
    EXPECT_FALSE(dialog->isVisible()) << "the dialog closes for the resumed window";
    if (w) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(shownBy(w), before);
        const QString target = shm.filePath(QStringLiteral("recovered"));
        recoverEverything(w, target);
        expectRecovered(target, files);
    }
    EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(closer->unexpected().isEmpty()) << closer->unexpected().join(u'|').toStdString();

    results::setPreferencesOpener(previousOpener);
    app.pages.PreferencesWindow = nullptr;
    dialog.reset();
}

// A lost-partition search saved by its page is listed as a lost-volume file
// and resumed on that page with the same volume rows.
TEST_F(ResumeEndToEndTest, ALostVolumeFileResumedFromThePageShowsItsVolumes)
{
    QString failure;
    bool skipped = false;
    const QString image = lostImage(QStringLiteral("resume-lost-images"), &failure, &skipped);
    if (image.isEmpty()) {
        if (skipped && !testutil::toolMissingIsFailure())
            GTEST_SKIP() << failure.toStdString();
        FAIL() << failure.toStdString();
    }
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    GlobalApp& app = GlobalAppInstance();
    InstallDriveList(app.drives, BuildReloadedDriveList());

    SearchLostPartition lost;
    QStringList shown;
    const QString file = shm.filePath(QStringLiteral("lost volumes"));
    lost.showNotice = [&](const QString& text) { shown << text; };
    lost.askSaveFileName = [&](const QString&, const auto& chosen) { chosen(file); };
    ASSERT_NO_FATAL_FAILURE(searchFirstDisk(lost));
    const auto rows = [&] {
        std::vector<QStringList> all;
        for (int i = 0; i < lost.foundVolumeTree->topLevelItemCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < 7; ++c)
                texts << lost.foundVolumeTree->topLevelItem(i)->text(c);
            all.push_back(texts);
        }
        return all;
    };
    const std::vector<QStringList> searched = rows();
    ASSERT_EQ(searched.size(), 4u);
    lost.SaveScanAction->trigger();
    ASSERT_EQ(shown, QStringList{QStringLiteral("Lost Volumes Scan Information is saved successfully.")});
    lost.RemoveFoundVolumeNodes();
    lost.ResetSearchPage();
    lost.hide();
    ASSERT_EQ(lost.foundVolumeTree->topLevelItemCount(), 0);

    ResumeRecovery& p = makePanel();
    const int row = rowOf(p, file);
    ASSERT_GE(row, 0) << "the save remembered the file";
    EXPECT_EQ(p.form.m_pSavedScanTreeWidget->topLevelItem(row)->text(3), QStringLiteral("4"));
    resume(p, file);
    EXPECT_TRUE(lost.isVisible());
    EXPECT_FALSE(m_host->isVisible());
    EXPECT_EQ(rows(), searched);
    EXPECT_EQ(app.scan.LostPartitionResultsLoaded, 1);
    EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    lost.hide();
    app.drives.LostPartitionDisk = -1;
}

namespace {

// Scans saved of a FAT, an exFAT and an NTFS image, each image then moved
// away; by family, the saved file and where its image was.
struct MovedScans {
    std::vector<std::pair<QString, QString>> files;   // scan file, image path
};

} // namespace

class MovedImageTest : public ResumeEndToEndTest {
protected:
    void SetUp() override
    {
        ResumeEndToEndTest::SetUp();
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        QDR_REQUIRE_TOOL("mkfs.exfat");
        QDR_REQUIRE_TOOL("mkntfs");
        QDR_REQUIRE_TOOL("ntfscp");
        // Every family's engine, as after start-up.
        engines::createProcessEngines();
    }
    MovedScans savedAndMoved()
    {
        MovedScans m;
        const QString fat = fatDisk(QStringLiteral("moved-fat.img"), someFiles(QStringLiteral("m"), 3));
        const QString exfat = exfatDisk(QStringLiteral("moved-exfat.img"));
        const QString ntfs = ntfsDisk(QStringLiteral("moved-ntfs.img"), someFiles(QStringLiteral("n"), 3, false));
        for (const QString& image : {fat, exfat, ntfs}) {
            ScanResults* w = scanImage(image);
            const QString file = saveScan(w, QFileInfo(image).completeBaseName() + QStringLiteral(".DAT"));
            EXPECT_TRUE(QFile::rename(image, image + QStringLiteral(".elsewhere")));
            m.files.emplace_back(file, image);
        }
        return m;
    }
};

// Each moved image is named by the hint; the page goes back to idle, and a
// results window opened before stays the process's window and recovers
// its own files.
TEST_F(MovedImageTest, TheHintNamesTheImageAndTheEarlierWindowStillRecovers)
{
    const MovedScans moved = savedAndMoved();
    const std::map<QString, QByteArray> files = someFiles(QStringLiteral("open"), 6);
    ScanResults* earlier = scanImage(fatDisk(QStringLiteral("open.img"), files));
    const Shown before = shownBy(earlier);

    ResumeRecovery& p = makePanel();
    for (const auto& [file, image] : moved.files) {
        SCOPED_TRACE(image.toStdString());
        hints.clear();
        resume(p, file);
        ASSERT_TRUE(waitForRefresh(p));
        ASSERT_EQ(hints.size(), 1);
        EXPECT_TRUE(hints[0].endsWith(QStringLiteral("Drive/Media or Image Name : ") + image)) << hints[0].toStdString();
        EXPECT_TRUE(m_host->isVisible());
        EXPECT_EQ(GlobalAppInstance().pages.ResultWindow.get(), earlier);
        EXPECT_GE(rowOf(p, file), 0);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(shownBy(earlier), before);
    const QString target = shm.filePath(QStringLiteral("recovered"));
    recoverEverything(earlier, target);
    expectRecovered(target, files);
    EXPECT_TRUE(closer->unexpected().isEmpty()) << closer->unexpected().join(u'|').toStdString();
}

// An image gone between the page's check and the load (the load started
// directly): the engine's restore tells the page, once, which image to
// connect, also for NTFS, whose engine hands its hint back to the loader.
TEST_F(MovedImageTest, ALoadThatMissesItsImageTellsThePageOnce)
{
    const MovedScans moved = savedAndMoved();
    makePanel();
    for (const auto& [file, image] : moved.files) {
        SCOPED_TRACE(image.toStdString());
        hints.clear();
        ScanResults* w = newWindow();
        w->show();
        w->leaving().startLoadScanInfo(file);
        ASSERT_TRUE(waitFor([&] { return !linkOf(w)->worker().busy(); }));
        ASSERT_TRUE(waitFor([&] { return !hints.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(linkOf(w)->worker().sourceLost());
        ASSERT_EQ(hints.size(), 1);
        EXPECT_TRUE(hints[0].endsWith(QStringLiteral("Drive/Media or Image Name : ") + image)) << hints[0].toStdString();
    }
    // Without the page nothing is told.
    m_host.reset();
    hints.clear();
    ScanResults* w = newWindow();
    w->leaving().startLoadScanInfo(moved.files.back().first);
    ASSERT_TRUE(waitFor([&] { return !linkOf(w)->worker().busy(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hints.isEmpty());
}

namespace {

// As root, a disk image attached the way GNOME Disks and udisksctl attach
// one (losetup -fP): its volume chosen from the machine's rebuilt drive
// list as the location page chooses it, scanned, saved; the image detached
// and, after another image of the same size took its loop device, attached
// again under another number; resumed from the page and recovered.
class LoopResumeTest : public ResumeEndToEndTest {
protected:
    void SetUp() override
    {
        ResumeEndToEndTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "attaching a disk image to a loop device needs root";
        QDR_REQUIRE_TOOL("losetup");
        QByteArray free;
        if (testutil::run(QStringLiteral("losetup"), {QStringLiteral("-f")}, &free) != 0) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "no loop device: " << free.constData();
            GTEST_SKIP() << "no loop device here (container without /dev/loop*?)";
        }
        platform::installBlockDeviceProvider(std::make_unique<platform::LinuxBlockDeviceProvider>());
        // The machine's listing as the program makes it, with the volumes of
        // Mac-formatted disks read from the disks themselves.
        driveReloadHooks().appendMacVolumes = [](DriveList& list) { GetVol().AppendMacVolumes(list); };
        engines::createProcessEngines();
    }
    void TearDown() override
    {
        for (const QString& loop : loops)
            testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
        loops.clear();
        ResumeEndToEndTest::TearDown();
    }

    QString attach(const QString& image)
    {
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("losetup"),
                                {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-P"), image}, &out),
                  0)
            << out.constData();
        loops << QString::fromUtf8(out.trimmed());
        return loops.back();
    }
    void detach(const QString& loop)
    {
        // Descriptors the program keeps would hold the device until closed.
        platform::blockDevices().invalidate();
        EXPECT_EQ(testutil::run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}), 0);
        loops.removeAll(loop);
        const QString backing =
            QStringLiteral("/sys/block/%1/loop/backing_file").arg(QFileInfo(loop).fileName());
        EXPECT_TRUE(testutil::spinUntil([&] { return !QFileInfo::exists(backing); }, 10000))
            << loop.toStdString() << " stays attached";
    }

    // The drive list of the machine rebuilt; the volume on the loop device of
    // `image` (of `family` when one is given) made the current drive. The
    // list is built again until it shows the volume (the kernel lists a
    // device a moment after the attach, and other loop devices coming and
    // going renumber the disks).
    DriveListNode* chooseLoopVolume(const QString& image, std::optional<std::uint8_t> family = std::nullopt)
    {
        GlobalApp& app = GlobalAppInstance();
        const QString file = QFileInfo(image).canonicalFilePath();
        DriveListNode* chosen = nullptr;
        testutil::spinUntil(
            [&] {
                if (chosen)
                    return true;
                InstallReloadedDriveList(app, BuildReloadedDriveList());
                std::optional<std::uint8_t> number;
                app.drives.list->forEach([&](const DriveListNode& n) {
                    if (n.disk && (n.kind == kFixedDisk || n.kind == kRemovableDisk) && n.disk->imageFile == file)
                        number = n.disk->driveNumber;
                });
                app.drives.list->forEach([&](const DriveListNode& n) {
                    if (!chosen && number && n.volume && !n.disk && n.volume->diskId == *number &&
                        (!family || n.volume->fsFamily == *family))
                        chosen = const_cast<DriveListNode*>(&n);
                });
                return chosen != nullptr;
            },
            20000);
        EXPECT_NE(chosen, nullptr) << "no volume on the loop device of " << file.toStdString();
        app.drives.setCurrentDrive(app.drives.list, chosen);
        return chosen;
    }

    // A folder beside the disk image `name` holding `files` (folders made as
    // needed), the tree a file system is made from.
    QString writeTree(const QString& name, const std::map<QString, QByteArray>& files)
    {
        const QString tree = path(name + QStringLiteral(".tree"));
        EXPECT_TRUE(QDir().mkpath(tree));
        for (const auto& [rel, content] : files) {
            const QString file = tree + u'/' + rel;
            EXPECT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            EXPECT_TRUE(testutil::writeFile(file, content));
        }
        return tree;
    }

    // An ext4 volume made by mke2fs -d from a tree of `files`, in an MBR
    // disk image whose one Linux partition starts at sector 2048.
    QString extDisk(const QString& name, const std::map<QString, QByteArray>& files)
    {
        const QString tree = writeTree(name, files);
        const QString volume = path(name + QStringLiteral(".vol"));
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mke2fs"),
                                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                                 QStringLiteral("-b"), QStringLiteral("4096"), QStringLiteral("-d"), tree, volume,
                                 QStringLiteral("16M")},
                                &out),
                  0)
            << out.constData();
        return makeExtMbrDisk(path(name), volume);
    }

    // An Apple-partition-map disk whose HFS+ volume holds `files`: an
    // xorriso hybrid of a tree of them, padded to 8 MiB so that disks of
    // different contents are of one size.
    QString hfsDisk(const QString& name, const std::map<QString, QByteArray>& files)
    {
        const QString tree = writeTree(name, files);
        const QString disk = path(name);
        testutil::makeHfsHybrid(tree, QStringLiteral("MACDATA"), disk);
        QFile f(disk);
        EXPECT_TRUE(f.size() <= (qint64{8} << 20) && f.resize(qint64{8} << 20)) << f.size();
        return disk;
    }

    // The window closes as when the program ends, its engines and their
    // devices released; the fresh window in its place.
    ScanResults* closeScanWindow(ScanResults* w)
    {
        w->ReleaseScanEngines();
        w->hide();
        RecreateScanResultsPage(&page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return GlobalAppInstance().pages.ResultWindow.get();
    }

    QStringList loops;
};

} // namespace

TEST_F(LoopResumeTest, AScanOfALoopDeviceResumesUnderAnotherNumberAndRecoversByteIdentical)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("mkfs.exfat");
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    QDR_REQUIRE_TOOL("mke2fs");
    QDR_REQUIRE_TOOL("xorriso");
    QDR_REQUIRE_TOOL("partx");
    struct Family {
        const char* name;
        const char* tag;   // names its files
        std::function<QString(const QString& name, const std::map<QString, QByteArray>&)> make;
        bool filesByContent;   // the scan finds the files made (exFAT: an empty volume)
        std::optional<std::uint8_t> volumeFamily;   // the volume to scan, where the disk lists others
        // The kernel lists the partitions of the disk's Apple partition map
        // as its own (as kernels built to read such maps do; partx adds them
        // where the kernel does not).
        bool kernelListsMap = false;
    } families[] = {
        {"FAT32", "fat32", [this](const QString& n, const auto& f) { return fatDisk(n, f); }, true, {}},
        {"NTFS", "ntfs", [this](const QString& n, const auto& f) { return ntfsDisk(n, f); }, true, {}},
        {"exFAT", "exfat", [this](const QString& n, const auto&) { return exfatDisk(n); }, false, {}},
        {"ext4", "ext4", [this](const QString& n, const auto& f) { return extDisk(n, f); }, true, {}},
        {"HFS+", "hfs", [this](const QString& n, const auto& f) { return hfsDisk(n, f); }, true, kFamilyHfsPlus},
        {"HFS+, map partitions listed by the kernel", "hfsmap",
         [this](const QString& n, const auto& f) { return hfsDisk(n, f); }, true, kFamilyHfsPlus, true},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        const QString tag = QString::fromLatin1(family.tag);
        const auto attachDisk = [&](const QString& disk) {
            const QString loop = attach(disk);
            if (family.kernelListsMap) {
                EXPECT_EQ(testutil::run(QStringLiteral("partx"), {QStringLiteral("-u"), loop}), 0) << loop.toStdString();
            }
            return loop;
        };
        const std::map<QString, QByteArray> files = someFiles(tag, 6, tag != QLatin1String("ntfs"));
        const QString image = family.make(tag + QStringLiteral(".img"), files);
        // Another image of the same size takes the loop device meanwhile.
        const QString filler =
            family.make(tag + QStringLiteral("-other.img"), someFiles(tag + QStringLiteral("x"), 3, false));
        ASSERT_EQ(QFileInfo(image).size(), QFileInfo(filler).size());

        const QString first = attachDisk(image);
        ASSERT_NE(chooseLoopVolume(image, family.volumeFamily), nullptr);
        ScanResults* scanned = scanCurrent();
        const Shown before = shownBy(scanned);
        if (family.filesByContent) {
            ASSERT_GE(before.files, files.size());
        }
        const QString file = saveScan(scanned, tag + QStringLiteral("-loop.DAT"));
        ScanResults* blank = closeScanWindow(scanned);

        detach(first);
        attachDisk(filler);
        const QString again = attachDisk(image);
        EXPECT_NE(again, first) << "attached again under another loop number";
        ASSERT_NE(chooseLoopVolume(image, family.volumeFamily), nullptr);
        GlobalAppInstance().drives.setCurrentDrive(nullptr, nullptr);

        hints.clear();
        ResumeRecovery& p = makePanel();
        ASSERT_GE(rowOf(p, file), 0);
        resume(p, file);
        ScanResults* w = resumedWindow(blank);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();
        EXPECT_FALSE(linkOf(w)->worker().sourceLost());
        EXPECT_EQ(shownBy(w), before);
        if (family.filesByContent) {
            const QString target = shm.filePath(tag + QStringLiteral("-recovered"));
            recoverEverything(w, target);
            expectRecovered(target, files);
        }
        closeScanWindow(w);
        m_host.reset();
        for (const QString& loop : QStringList(loops))
            detach(loop);
    }
    // The empty exFAT volume's scan and its resume say that nothing was found.
    QStringList unexpected = closer->unexpected();
    unexpected.removeIf([](const QString& t) { return t.contains(QLatin1String("No Data Found")); });
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'|').toStdString();
}

// The same scans with the image not attached again: the hint names the
// volume as the location page showed it and the image file to attach; the
// page stays, its row chosen.
TEST_F(LoopResumeTest, WithTheImageDetachedTheHintNamesTheImageToAttach)
{
    QDR_REQUIRE_TOOL("mkfs.fat");
    QDR_REQUIRE_TOOL("mcopy");
    QDR_REQUIRE_TOOL("xorriso");
    struct Case {
        const char* name;
        std::function<QString(const QString& name, const std::map<QString, QByteArray>&)> make;
        std::optional<std::uint8_t> volumeFamily;
    } cases[] = {
        {"FAT32", [this](const QString& n, const auto& f) { return fatDisk(n, f); }, {}},
        {"HFS+", [this](const QString& n, const auto& f) { return hfsDisk(n, f); }, kFamilyHfsPlus},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("gone%1").arg(n++);
        const QString image = c.make(tag + QStringLiteral(".img"), someFiles(QStringLiteral("g"), 3));
        const QString loop = attach(image);
        ASSERT_NE(chooseLoopVolume(image, c.volumeFamily), nullptr);
        const VolumeRecord& shown = *GlobalAppInstance().drives.CurrentDrive->volume;
        const QString caption = shown.label + QStringLiteral(" (") + shown.rootPath + u')';
        ScanResults* scanned = scanCurrent();
        const QString file = saveScan(scanned, tag + QStringLiteral(".DAT"));
        closeScanWindow(scanned);
        detach(loop);

        hints.clear();
        ResumeRecovery& p = makePanel();
        resume(p, file);
        ASSERT_TRUE(waitForRefresh(p));
        ASSERT_EQ(hints.size(), 1);
        EXPECT_TRUE(hints[0].contains(QStringLiteral("Drive/Media or Image Name : ") + caption + u','))
            << hints[0].toStdString();
        EXPECT_TRUE(hints[0].endsWith(QStringLiteral("image file %1 (attach it again as a loop device)")
                                          .arg(QFileInfo(image).canonicalFilePath())))
            << hints[0].toStdString();
        EXPECT_TRUE(m_host->isVisible());
        EXPECT_EQ(p.form.m_pSavedScanTreeWidget->selectedItems().value(0)->text(4), file);
        m_host.reset();
    }
}
