// Starting a recovery from the results window after a real quick scan of a
// FAT32 image: the refusals (nothing marked, dialog closed, empty
// destination, destination on the scanned storage, not enough space, a pass
// already running), whole recoveries, plain and one zip per file, whose
// files are byte-identical to the ones the image was made from, the
// context menu's recovery of one row, the after-save reports that unmark
// what was saved while the pass waits, what a pass that failed says, and
// the busy dialog's relays.
//
// Marking goes through the window's marking, as a click on the volume's box
// in the folder tree does it.
#include "results/tests/results_window_fixture.h"

#include "found/found_entry_store.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"
#include "tests/support/failing_source.h"
#include "tests/support/mounts.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/wait_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace {

class RecoveryStartTest : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        QDR_REQUIRE_TOOL("mkfs.fat");
        QDR_REQUIRE_TOOL("mcopy");
        GlobalApp& app = GlobalAppInstance();
        app.saving.ZipOutput = 0;
        app.saving.ZipSingleArchive = 0;
        app.saving.DeletedFilesFilter = 1;
        saving::SetSaveFilter(app, {});
        app.ui.ResultViewMode = 1;
    }
    void TearDown() override
    {
        GlobalAppInstance().ui.ResultViewMode = 0;
        ResultsWindowTest::TearDown();
    }

    // A window after a quick scan of the FAT image with the recorded
    // notices and a destination dialog that picks `chosen` and presses
    // Start Saving.
    // `before` runs between the image's choice and the scan.
    ScanResults* scannedWindow(const QString& image = {}, const std::function<void()>& before = {})
    {
        chooseImage(image.isEmpty() ? makeFat(QStringLiteral("fat.img"), true) : image);
        if (before)
            before();
        ScanResults* w = newWindow();
        scanToEnd(w);
        w->seams().recoveryNotice = [this](const QString& heading, const QString& text, int) {
            recoveryNotices << (heading.isEmpty() ? text : heading);
        };
        w->seams().runDestinationDialog = [this](QSavingMainWindow* d) {
            ++dialogs;
            d->chooseDirectory = [this](QWidget*, const auto& done) { done(chosen); };
            d->BrowseButton->click();
            if (pressStart)
                d->StartRecoveryButton->click();
            else
                d->CloseButton->click();
            return true;
        };
        QObject::connect(w->recoveryStart().thread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
        return w;
    }

    // The volume's box in the folder tree set and clicked: everything found
    // marked or unmarked.
    static void markEverything(ScanResults* w, Qt::CheckState state = Qt::Checked)
    {
        QTreeWidgetItem* volume = w->panes().leftTree()->topLevelItem(0);
        ASSERT_NE(volume, nullptr);
        volume->setCheckState(0, state);
        Q_EMIT w->panes().leftTree()->itemClicked(volume, 0);
    }

    static QTreeWidgetItem* rowNamed(ScanResults* w, const QString& name)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(0) == name)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    static QTreeWidgetItem* rowWithId(ScanResults* w, std::uint32_t id)
    {
        for (int i = 0; i < w->panes().fileList()->topLevelItemCount(); ++i)
            if (w->panes().fileList()->topLevelItem(i)->text(2).toUInt() == id)
                return w->panes().fileList()->topLevelItem(i);
        return nullptr;
    }
    static QTreeWidgetItem* folderItemWithId(ScanResults* w, std::uint32_t id)
    {
        for (QTreeWidgetItemIterator it(w->panes().leftTree()); *it; ++it)
            if ((*it)->text(1).toUInt() == id)
                return *it;
        return nullptr;
    }
    // The folder-tree mark of the entry `id` (a folder when `folder`).
    static std::uint8_t treeMarkOf(std::uint32_t id, bool folder)
    {
        std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(GlobalAppInstance());
        for (FoundEntryHandle* h : store->entriesById(id))
            if (h->record.id == id && h->record.isFolder() == folder)
                return h->record.treeMark;
        return 0xFF;
    }

    // A destination on another file system than the image (the guard
    // refuses the image's own).
    QString otherFileSystemFolder()
    {
        if (!otherFs.isValid())
            return {};
        if (QStorageInfo(otherFs.path()).device() == QStorageInfo(dir.path()).device())
            return {};
        return otherFs.path();
    }

    bool recoverTo(ScanResults* w, const QString& destination)
    {
        chosen = destination;
        const int before = passes;
        w->recoveryStart().start(nullptr);
        return waitFor([&] { return passes > before && !w->recoveryStart().thread.get()->isRunning(); });
    }

    QString chosen;
    bool pressStart = true;
    int dialogs = 0;
    int passes = 0;
    QStringList recoveryNotices;
    QTemporaryDir otherFs{QStringLiteral("/dev/shm/qdr-recovery-XXXXXX")};
};

const struct {
    const char* path;
} kFiles[] = {{"readme.txt"}, {"Photos/beach.jpg"}, {"Docs/plan.doc"}};

} // namespace

TEST_F(RecoveryStartTest, RefusedStartsShowOneMessageAndStartNothing)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";

    // Nothing marked (a scan ends with everything it found marked).
    markEverything(w, Qt::Unchecked);
    w->recoveryStart().start(nullptr);
    EXPECT_EQ(recoveryNotices, QStringList{QStringLiteral("No files selected.")});
    EXPECT_EQ(dialogs, 0);

    markEverything(w);
    // Close in the destination dialog: nothing, silently.
    recoveryNotices.clear();
    pressStart = false;
    chosen = target;
    w->recoveryStart().start(nullptr);
    EXPECT_TRUE(recoveryNotices.isEmpty());
    EXPECT_FALSE(w->recoveryStart().thread.get()->isRunning());
    pressStart = true;

    // A destination on the file system that holds the scanned image is no
    // destination on the source: a pass runs.
    const QString beside = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(beside);
    EXPECT_TRUE(recoverTo(w, beside));
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'\n').toStdString();
    markEverything(w);

    // Free space: equal passes, one byte less is refused.
    recoveryNotices.clear();
    chosen = target;
    const qint64 needed = qint64(w->session().treeMarkedBytes);
    w->seams().freeBytesOf = [&](const QString&) { return needed - 1; };
    w->recoveryStart().start(nullptr);
    EXPECT_EQ(recoveryNotices, QStringList{QStringLiteral("Not Enough Space Available")});
    EXPECT_FALSE(w->recoveryStart().destinationUsable(target, GlobalAppInstance().drives.CurrentDrive, needed));
    w->seams().freeBytesOf = [&](const QString&) { return needed; };
    EXPECT_TRUE(w->recoveryStart().destinationUsable(target, GlobalAppInstance().drives.CurrentDrive, needed));
}

TEST_F(RecoveryStartTest, ADestinationInsideAFuseMountOfTheScannedImageIsRefused)
{
    QDR_REQUIRE_MOUNTS();
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfs-3g");
    ScanResults* w = scannedWindow();
    QTemporaryDir images;
    const QString image = images.filePath(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16 << 20));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"), image}, &out), 0)
        << out.constData();
    testutil::Mount mount(QStringLiteral("ntfs-3g"), {image}, images.filePath(QStringLiteral("mnt")));
    if (!mount.ok())
        GTEST_SKIP() << "skipped: ntfs-3g cannot mount here: " << mount.output().constData();
    DriveListNode source;
    source.kind = kImageVolume;
    source.imagePath = image;
    recoveryNotices.clear();
    EXPECT_FALSE(w->recoveryStart().checkDestinationVolume(mount.path() + QStringLiteral("/recovered"), &source));
    EXPECT_EQ(recoveryNotices,
              QStringList{QStringLiteral("Source and destination volume are same. Please select another location as "
                                         "destination.\nSource: ") + image});
    // The folder that holds the image is free.
    recoveryNotices.clear();
    EXPECT_TRUE(w->recoveryStart().checkDestinationVolume(images.path(), &source));
    EXPECT_TRUE(recoveryNotices.isEmpty());
    const QString target = otherFileSystemFolder();
    if (!target.isEmpty()) {
        EXPECT_TRUE(w->recoveryStart().checkDestinationVolume(target, &source));
    }
    EXPECT_TRUE(QDir(mount.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(RecoveryStartTest, RecoversEverythingPlainAndAsOneZipPerFile)
{
    QDR_REQUIRE_TOOL("unzip");
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";

    markEverything(w);
    const QString plain = target + QStringLiteral("/plain");
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(recoverTo(w, plain));
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
    for (const auto& f : kFiles)
        EXPECT_EQ(testutil::readFile(plain + QStringLiteral("/#Root/") + QLatin1String(f.path)),
                  sampleFiles().at(QLatin1String(f.path)))
            << f.path;
    // The pass ends with its window closed, nothing marked and Recover on.
    ASSERT_NE(w->recoveryStart().progressDialog, nullptr);
    EXPECT_FALSE(w->recoveryStart().progressDialog->isVisible());
    EXPECT_EQ(w->session().treeMarkedBytes, 0u);
    EXPECT_TRUE(w->RecoverButton()->isEnabled());
    QSavingProgress* first = w->recoveryStart().progressDialog;

    // One zip per file.
    markEverything(w);
    GlobalAppInstance().saving.ZipOutput = 1;
    const QString zipped = target + QStringLiteral("/zipped");
    ASSERT_TRUE(QDir().mkpath(zipped));
    ASSERT_TRUE(recoverTo(w, zipped));
    EXPECT_NE(w->recoveryStart().progressDialog, first);   // every pass has its own window
    for (const auto& f : kFiles) {
        const QString zip = zipped + QStringLiteral("/#Root/") + QLatin1String(f.path) + QStringLiteral(".zip");
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"),
                                {QStringLiteral("-p"), zip, QFileInfo(QLatin1String(f.path)).fileName()}, &out),
                  0)
            << zip.toStdString();
        EXPECT_EQ(out, sampleFiles().at(QLatin1String(f.path))) << f.path;
    }
}

TEST_F(RecoveryStartTest, AStartWhileAPassRunsIsRefusedAndThePassGoesOn)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    markEverything(w);
    const QString first = target + QStringLiteral("/first");
    ASSERT_TRUE(QDir().mkpath(first));
    chosen = first;

    // A second start right after the first one was handed over: it must
    // neither stop the running pass nor wait for it.
    GlobalAppInstance().saving.ZipOutput = 0;
    w->recoveryStart().start(nullptr);
    ASSERT_TRUE(w->recoveryStart().busy());
    const int dialogsBefore = dialogs;
    w->recoveryStart().start(nullptr);
    EXPECT_EQ(dialogs, dialogsBefore);   // refused before the destination dialog
    EXPECT_TRUE(recoveryNotices.contains(QStringLiteral("Application Running !!\nPlease halt the current process to Exit.")));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested, 0);
    ASSERT_TRUE(waitFor([&] { return passes > 0 && !w->recoveryStart().thread.get()->isRunning(); }));
    for (const auto& f : kFiles)
        EXPECT_EQ(testutil::readFile(first + QStringLiteral("/#Root/") + QLatin1String(f.path)),
                  sampleFiles().at(QLatin1String(f.path)));
}

TEST_F(RecoveryStartTest, RecoversEverythingOfAnNtfsVolume)
{
    QDR_REQUIRE_TOOL("mkntfs");
    QDR_REQUIRE_TOOL("ntfscp");
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    const QString image = path(QStringLiteral("ntfs.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(24 * 1024 * 1024));
    }
    QByteArray out;
    ASSERT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-Q"),
                                                       QStringLiteral("-L"), QStringLiteral("DATA"), image},
                            &out),
              0)
        << out.constData();
    // One small (resident) and two larger files with distinct bytes.
    const struct {
        const char* name;
        int size;
    } files[] = {{"note.txt", 300}, {"photo.jpg", 70000}, {"table.xls", 9000}};
    for (const auto& f : files) {
        QByteArray data(f.size, '\0');
        for (int i = 0; i < f.size; ++i)
            data[i] = char((i * 31 + f.size) & 0xff);
        const QString src = path(QStringLiteral("ntfs-") + QLatin1String(f.name));
        testutil::writeFile(src, data);
        ASSERT_EQ(testutil::run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), image, src, QLatin1String(f.name)}, &out), 0)
            << out.constData();
    }
    chooseImage(image);
    ScanResults* w = newWindow();
    QObject::connect(&w->ntfsScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
    scanToEnd(w);
    w->seams().recoveryNotice = [this](const QString& heading, const QString& text, int) {
        recoveryNotices << (heading.isEmpty() ? text : heading);
    };
    w->seams().runDestinationDialog = [this](QSavingMainWindow* d) {
        d->chooseDirectory = [this](QWidget*, const auto& done) { done(chosen); };
        d->BrowseButton->click();
        d->StartRecoveryButton->click();
        return true;
    };
    QObject::connect(w->recoveryStart().thread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
    markEverything(w);
    const QString plain = target + QStringLiteral("/ntfs");
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(recoverTo(w, plain));
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
    for (const auto& f : files)
        EXPECT_EQ(testutil::readFile(plain + QStringLiteral("/#Root/") + QLatin1String(f.name)),
                  testutil::readFile(path(QStringLiteral("ntfs-") + QLatin1String(f.name))))
            << f.name;
}

TEST_F(RecoveryStartTest, SavedEntriesAreUnmarkedWhileThePassWaitsForTheWindow)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    GlobalApp& app = GlobalAppInstance();
    QTreeWidgetItem* readme = rowNamed(w, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    const std::uint32_t readmeId = readme->text(2).toUInt();
    // A finished scan has everything marked, by the store's recount too.
    w->onCheckStatusOfList();
    EXPECT_EQ(app.scan.MarkedBytes.load(), app.scan.FoundBytes.load());
    EXPECT_EQ(app.scan.MarkedFileCount.load(), app.scan.FoundFileCount.load());

    // What the marking slots left behind, looked at right after them (the
    // same signals, connected later) while the saving thread waits.
    struct Report {
        std::uint32_t id;
        int partial;
        bool passWaiting;
        Qt::CheckState box;
        std::uint8_t mark;
    };
    std::vector<Report> files, folders;
    QTreeWidgetItem* photos = rowNamed(w, QStringLiteral("Photos"));
    ASSERT_NE(photos, nullptr);
    const std::uint32_t photosId = photos->text(2).toUInt();
    std::uint32_t countedBeforeClick = 0, countedAfterClick = 0;
    std::uint8_t markAfterClick = 0;
    QObject::connect(w, &ScanResults::SetCheckUNCHECKEDListAfterSave, w, [&](std::uint32_t id, int partial) {
        QTreeWidgetItem* row = rowWithId(w, id);
        const bool folder = row && row->text(1).trimmed() == QLatin1String("Folder");
        files.push_back({id, partial, w->recoveryStart().thread.get()->isRunning(), row ? row->checkState(0) : Qt::Checked,
                         treeMarkOf(id, folder)});
        if (id == readmeId && partial == 0) {
            // A folder not saved yet unchecked while the pass waits: the
            // click changes no mark and no counter, and the folder is saved.
            countedBeforeClick = w->session().treeMarkedFiles;
            photos->setCheckState(0, Qt::Unchecked);
            Q_EMIT w->panes().fileList()->itemClicked(photos, 0);
            countedAfterClick = w->session().treeMarkedFiles;
            markAfterClick = treeMarkOf(photosId, true);
        }
    });
    QObject::connect(w, &ScanResults::SetCheckUNCHECKEDDirAfterSave, w, [&](ulong id, int partial, uchar) {
        const auto folderId = static_cast<std::uint32_t>(id);
        QTreeWidgetItem* item = folderItemWithId(w, folderId);
        folders.push_back({folderId, partial, w->recoveryStart().thread.get()->isRunning(), item ? item->checkState(0) : Qt::Checked,
                           treeMarkOf(folderId, true)});
    });

    const QString plain = target + QStringLiteral("/reports");
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(recoverTo(w, plain));

    // Every row of the listed root that was saved: the file once, the two
    // folders once with their files saved (partly) and once done.
    std::map<std::uint32_t, std::vector<int>> rowReports;
    for (const Report& r : files) {
        EXPECT_TRUE(r.passWaiting);
        rowReports[r.id].push_back(r.partial);
        EXPECT_EQ(r.box, r.partial ? Qt::PartiallyChecked : Qt::Unchecked) << r.id;
        if (r.id == readmeId) {
            EXPECT_EQ(r.mark, kNotMarked);
        }
    }
    EXPECT_EQ(rowReports[readmeId], std::vector<int>{0});
    for (const char* name : {"Photos", "Docs"}) {
        QTreeWidgetItem* row = rowNamed(w, QLatin1String(name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rowReports[row->text(2).toUInt()], (std::vector<int>{1, 0})) << name;
    }
    EXPECT_GT(countedBeforeClick, 0u);
    EXPECT_EQ(countedAfterClick, countedBeforeClick);
    EXPECT_EQ(markAfterClick, kMarked);

    // The root and both folders: partly, then wholly unmarked, in the store
    // and in the folder tree.
    std::map<std::uint32_t, std::vector<int>> folderReports;
    for (const Report& r : folders) {
        EXPECT_TRUE(r.passWaiting);
        folderReports[r.id].push_back(r.partial);
        if (r.partial == 0) {
            EXPECT_EQ(r.box, Qt::Unchecked) << r.id;
            EXPECT_NE(r.mark, kMarked) << r.id;
            EXPECT_NE(r.mark, kPartlyMarked) << r.id;
        } else {
            EXPECT_EQ(r.box, Qt::PartiallyChecked) << r.id;
            EXPECT_EQ(r.mark, kPartlyMarked) << r.id;
        }
    }
    EXPECT_EQ(folderReports.size(), 3u);
    for (const auto& [id, partials] : folderReports)
        EXPECT_EQ(partials, (std::vector<int>{1, 0})) << id;

    // The end of the pass: nothing marked, by the boxes, the counters and a
    // recount of the store alike.
    for (QTreeWidget* tree : {static_cast<QTreeWidget*>(w->panes().leftTree()), static_cast<QTreeWidget*>(w->panes().fileList())})
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            EXPECT_EQ((*it)->checkState(0), Qt::Unchecked) << (*it)->text(0).toStdString();
    EXPECT_EQ(w->session().treeMarkedFiles, 0u);
    EXPECT_EQ(w->session().treeMarkedTotals.files, 0u);
    EXPECT_EQ(app.scan.MarkedBytes.load(), 0u);
    w->onCheckStatusOfList();
    EXPECT_EQ(w->session().countedMarkedFiles, 0u);
    EXPECT_EQ(app.scan.MarkedBytes.load(), 0u);
    for (const auto& f : kFiles)
        EXPECT_EQ(testutil::readFile(plain + QStringLiteral("/#Root/") + QLatin1String(f.path)),
                  sampleFiles().at(QLatin1String(f.path)));
}

TEST_F(RecoveryStartTest, TheContextMenuRecoversTheSelectedRowAlone)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    markEverything(w, Qt::Unchecked);
    QTreeWidgetItem* readme = rowNamed(w, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    readme->setSelected(true);
    // The selection previews the row on its worker; Recover waits for it, as
    // a user sees the preview come before choosing.
    ASSERT_TRUE(waitFor([] { return !GlobalAppInstance().scan.PreviewInProgress; }));

    const QString one = target + QStringLiteral("/one");
    ASSERT_TRUE(QDir().mkpath(one));
    chosen = one;
    w->panes().recoverAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return passes > 0 && !w->recoveryStart().thread.get()->isRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
    EXPECT_TRUE(GlobalAppInstance().store.SaveSelectionById.contains(readme->text(2).toUInt()));
    EXPECT_EQ(testutil::readFile(one + QStringLiteral("/#Root/readme.txt")), sampleFiles().at(QStringLiteral("readme.txt")));
    EXPECT_FALSE(QFileInfo::exists(one + QStringLiteral("/#Root/Photos/beach.jpg")));
    EXPECT_FALSE(QFileInfo::exists(one + QStringLiteral("/#Root/Docs/plan.doc")));
}

// A recovery chosen while the selected picture is still being copied from a
// slow source for its preview: the recovery is not refused, the copy is ended
// before the pass reads, and the pass saves the marked files.
TEST_F(RecoveryStartTest, ARecoveryDuringAPreviewCopyEndsTheCopyAndSaves)
{
    std::map<QString, QByteArray> files = sampleFiles();
    files[QStringLiteral("big.png")] = QByteArray(4 << 20, 'p');
    std::atomic<bool> slow{false};
    std::atomic<int> slowReads{0};
    struct Clear {
        ~Clear() { test_support::failingReads() = {}; }
    } clear;
    ScanResults* w = scannedWindow(makeFat(QStringLiteral("slow.img"), {QStringLiteral("Photos"), QStringLiteral("Docs")}, files),
                                   [&] {
                                       test_support::installFailingSource();
                                       test_support::failingReads() = {};
                                   });
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    ASSERT_TRUE(waitForListFill(w));
    // Only the preview worker's reads are slow.
    QThread* gui = QThread::currentThread();
    QThread* saving = w->recoveryStart().thread.get();
    test_support::failingReads().onRead = [&, gui, saving](std::uint64_t) {
        if (slow && QThread::currentThread() != gui && QThread::currentThread() != saving) {
            ++slowReads;
            QThread::msleep(2);
        }
    };
    markEverything(w, Qt::Checked);
    results::DocumentPreviewWorker& worker = w->selectedPreview().extraction().documents();
    const std::uint32_t cancelledBefore = worker.cancelledJobs();
    slow = true;
    w->panes().fileList()->setCurrentItem(rowNamed(w, QStringLiteral("big.png")), 0, QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return slowReads.load() > 10; }));
    ASSERT_TRUE(worker.busy()) << "the copy still runs";

    const QString destination = target + QStringLiteral("/during");
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(recoverTo(w, destination));
    slow = false;
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
    EXPECT_GT(worker.cancelledJobs(), cancelledBefore);
    EXPECT_FALSE(worker.busy());
    EXPECT_TRUE(testutil::readFile(destination + QStringLiteral("/#Root/big.png")) == files.at(QStringLiteral("big.png")));
    EXPECT_EQ(testutil::readFile(destination + QStringLiteral("/#Root/readme.txt")),
              files.at(QStringLiteral("readme.txt")));
}

// A right click on a row selects it and opens the file list's menu, which
// holds "&Recover..."; choosing it saves that row alone. A right click on
// no row opens no menu.
TEST_F(RecoveryStartTest, TheRightClickMenuOfARowRecoversThatRow)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    markEverything(w, Qt::Unchecked);
    ASSERT_TRUE(waitForListFill(w));
    w->show();
    QTreeWidgetItem* readme = rowNamed(w, QStringLiteral("readme.txt"));
    ASSERT_NE(readme, nullptr);
    w->panes().fileList()->clearSelection();
    w->panes().fileList()->scrollToItem(readme);
    const QPoint at = w->panes().fileList()->visualItemRect(readme).center();
    QWidget* viewport = w->panes().fileList()->viewport();

    // What the menu offers when it opens; the recovery is chosen with a
    // click on its item.
    QStringList offered;
    // The click selects the row, whose preview then runs on its worker; the
    // item is chosen once that preview has come, as a user sees it come.
    int previewWaits = 0;
    std::function<void(bool, int)> chooseFromMenu = [&](bool choose, int delayMs) {
        QTimer::singleShot(delayMs, [&, choose] {
            if (GlobalAppInstance().scan.PreviewInProgress && ++previewWaits < 3000) {
                chooseFromMenu(choose, 10);
                return;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* recover = nullptr;
            for (QAction* a : menu->actions()) {
                offered << a->text();
                if (a->text() == QStringLiteral("&Recover..."))
                    recover = a;
            }
            if (choose && recover)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(recover).center());
            else
                menu->close();
        });
    };
    auto rightClick = [&](const QPoint& pos) {
        QTest::mousePress(viewport, Qt::RightButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QCoreApplication::sendEvent(viewport, &event);
    };

    // Below the last row: nothing is selected, no menu opens.
    chooseFromMenu(false, 0);
    rightClick(QPoint(at.x(), viewport->height() - 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(offered.isEmpty());

    const QString one = target + QStringLiteral("/menu");
    ASSERT_TRUE(QDir().mkpath(one));
    chosen = one;
    chooseFromMenu(true, 0);
    rightClick(at);
    // The menu is open once the click has returned; the choice comes from
    // the event loop.
    EXPECT_TRUE(waitFor([&] { return !offered.isEmpty(); }));
    EXPECT_TRUE(readme->isSelected());
    EXPECT_EQ(offered, QStringList{QStringLiteral("&Recover...")});
    ASSERT_TRUE(waitFor([&] { return passes > 0 && !w->recoveryStart().thread.get()->isRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recoveryNotices.isEmpty()) << recoveryNotices.join(u'|').toStdString();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(testutil::readFile(one + QStringLiteral("/#Root/readme.txt")), sampleFiles().at(QStringLiteral("readme.txt")));
    EXPECT_FALSE(QFileInfo::exists(one + QStringLiteral("/#Root/Photos/beach.jpg")));
    EXPECT_FALSE(QFileInfo::exists(one + QStringLiteral("/#Root/Docs/plan.doc")));
}

TEST_F(RecoveryStartTest, APassThatCouldNotWriteEverythingSaysWhat)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    // A file where the pass makes its root folder: nothing can be written.
    const QString blocked = target + QStringLiteral("/blocked");
    ASSERT_TRUE(QDir().mkpath(blocked));
    testutil::writeFile(blocked + QStringLiteral("/#Root"), QByteArray("not a folder"));
    ASSERT_TRUE(recoverTo(w, blocked));
    ASSERT_EQ(recoveryNotices.size(), 1);
    EXPECT_EQ(recoveryNotices[0], QStringLiteral("Saving Incomplete"));
    EXPECT_FALSE(QFileInfo::exists(blocked + QStringLiteral("/#Root/readme.txt")));
    // Nothing is marked afterwards all the same, and Recover is back.
    EXPECT_EQ(w->session().treeMarkedFiles, 0u);
    EXPECT_TRUE(w->RecoverButton()->isEnabled());
}

// The busy dialog's relays are slots reached by signature from other
// threads (the scan-information save, which sends from its own thread) and
// by the window's own clean-up signals.
TEST_F(RecoveryStartTest, BusyDialogRelaysShowProgressOfListCleanUpAndScanInformationSaving)
{
    ScanResults* w = scannedWindow();
    ASSERT_NE(w->progressPanel().progressDialog(), nullptr);
    ProgressDlg* busy = w->progressPanel().progressDialog();

    const struct {
        const char* start;
        const char* step;
        const char* info;
        const char* title;
    } relays[] = {
        {"OnSaveScanMaxProgressValue", "OnSaveScanProgressValue", "Saving scan information, Please wait...",
         "Save Scan Information"},
        {"OnCleanListStarted", "OnCleanListProgress", "Cleaning temporary list, Please wait...", "Cleaning List"},
    };
    for (const auto& r : relays) {
        SCOPED_TRACE(r.start);
        busy->hide();
        // Queued from another thread, as a worker sends them.
        std::thread sender([&] {
            QMetaObject::invokeMethod(w, r.start, Qt::QueuedConnection, Q_ARG(ulong, 40));
            QMetaObject::invokeMethod(w, r.step, Qt::QueuedConnection, Q_ARG(ulong, 25));
        });
        sender.join();
        QCoreApplication::processEvents();
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->progressBar->maximum(), 40);
        EXPECT_EQ(busy->progressBar->value(), 25);
        EXPECT_EQ(busy->InfoLabel->text(), QLatin1String(r.info));
        EXPECT_EQ(busy->windowTitle(), QLatin1String(r.title));
    }

    // The window's own clean-up signals run the relays at once.
    busy->hide();
    Q_EMIT w->CleanListStarted(10);
    EXPECT_TRUE(busy->isVisible());
    Q_EMIT w->CleanListProgress(7);
    EXPECT_EQ(busy->progressBar->value(), 7);
    Q_EMIT w->CleanListFinished();
    EXPECT_FALSE(busy->isVisible());
}

TEST_F(RecoveryStartTest, ClosingTheWindowDuringAPassEndsThePassWithoutWaitingForEachOther)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";
    chosen = target + QStringLiteral("/closing");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Handed over; the pass's first after-save report will wait for this
    // thread, which does not return to its event loop before the window goes.
    w->recoveryStart().start(nullptr);
    ASSERT_TRUE(w->recoveryStart().passRunning());
    delete w;
    const ScanState& s = GlobalAppInstance().scan;
    EXPECT_EQ(s.ScanInProgress.load(), 0);
    EXPECT_EQ(s.StopRequested.load(), 0);
    EXPECT_EQ(GlobalAppInstance().pages.ResultWindow.get(), nullptr);
}
