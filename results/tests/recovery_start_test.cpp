// Starting a recovery from the results window after a real quick scan of a
// FAT32 image: the refusals (nothing marked, dialog closed, empty
// destination, destination on the scanned storage, not enough space, a pass
// already running), and whole recoveries, plain and one zip per file, whose
// files are byte-identical to the ones the image was made from.
//
// Marking is done as the marking code will do it: the store's marks that the
// saving thread reads and the folder view's counters.
#include "results/tests/results_window_fixture.h"

#include "results/store/found_entry_store.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_thread.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>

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
    ScanResults* scannedWindow()
    {
        chooseImage(makeFat(QStringLiteral("fat.img"), true));
        ScanResults* w = newWindow();
        scanToEnd(w);
        w->recoveryNotice = [this](const QString& heading, const QString& text, int) {
            recoveryNotices << (heading.isEmpty() ? text : heading);
        };
        w->runDestinationDialog = [this](QSavingMainWindow* d) {
            ++dialogs;
            d->chooseDirectory = [this](QWidget*) { return chosen; };
            d->BrowseButton->click();
            if (pressStart)
                d->StartRecoveryButton->click();
            else
                d->CloseButton->click();
            return true;
        };
        QObject::connect(w->savingThread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
        return w;
    }

    // Every found entry marked in the folder view.
    static void markEverything(ScanResults* w)
    {
        GlobalApp& app = GlobalAppInstance();
        std::shared_ptr<FoundEntryStore> store = FoundEntryStore::of(app);
        std::uint32_t files = 0;
        std::uint64_t bytes = 0;
        store->forEachListEntry([&](const FoundEntryRecord&, FoundEntryHandle* h) {
            h->record.treeMark = kMarked;
            if (!h->record.isFolder()) {
                ++files;
                bytes += h->record.size;
            }
        });
        w->treeMarkedFiles = files;
        w->treeMarkedBytes = bytes;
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
        w->OnRecover();
        return waitFor([&] { return passes > before && !w->savingThread->isRunning(); });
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
    const char* source;
} kFiles[] = {{"readme.txt", "src0"}, {"Photos/beach.jpg", "src1"}, {"Docs/plan.doc", "src2"}};

} // namespace

TEST_F(RecoveryStartTest, RefusedStartsShowOneMessageAndStartNothing)
{
    ScanResults* w = scannedWindow();
    const QString target = otherFileSystemFolder();
    if (target.isEmpty())
        GTEST_SKIP() << "no second file system for a destination";

    // Nothing marked (a scan ends with everything it found marked).
    w->MarkAll(kNotMarked);
    w->OnRecover();
    EXPECT_EQ(recoveryNotices, QStringList{QStringLiteral("No files selected.")});
    EXPECT_EQ(dialogs, 0);

    markEverything(w);
    // Close in the destination dialog: nothing, silently.
    recoveryNotices.clear();
    pressStart = false;
    chosen = target;
    w->OnRecover();
    EXPECT_TRUE(recoveryNotices.isEmpty());
    EXPECT_FALSE(w->savingThread->isRunning());
    pressStart = true;

    // A destination on the file system that holds the scanned image.
    chosen = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(chosen);
    w->OnRecover();
    EXPECT_EQ(recoveryNotices,
              QStringList{QStringLiteral(
                  "Source and destination volume are same. Please select another location as destination.")});

    // Free space: equal passes, one byte less is refused.
    recoveryNotices.clear();
    chosen = target;
    const qint64 needed = qint64(w->treeMarkedBytes);
    w->freeBytesOf = [&](const QString&) { return needed - 1; };
    w->OnRecover();
    EXPECT_EQ(recoveryNotices, QStringList{QStringLiteral("Not Enough Space Available")});
    EXPECT_FALSE(w->GetValidDestinationAndFreeSpace(target, GlobalAppInstance().drives.CurrentDrive, needed));
    w->freeBytesOf = [&](const QString&) { return needed; };
    EXPECT_TRUE(w->GetValidDestinationAndFreeSpace(target, GlobalAppInstance().drives.CurrentDrive, needed));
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
                  testutil::readFile(path(QLatin1String(f.source))))
            << f.path;
    // The pass ends with its window closed, nothing marked and Recover on.
    ASSERT_NE(w->savingProgressDialog, nullptr);
    EXPECT_FALSE(w->savingProgressDialog->isVisible());
    EXPECT_EQ(w->treeMarkedBytes, 0u);
    EXPECT_TRUE(w->RecoverButton->isEnabled());
    QSavingProgress* first = w->savingProgressDialog;

    // One zip per file.
    markEverything(w);
    GlobalAppInstance().saving.ZipOutput = 1;
    const QString zipped = target + QStringLiteral("/zipped");
    ASSERT_TRUE(QDir().mkpath(zipped));
    ASSERT_TRUE(recoverTo(w, zipped));
    EXPECT_NE(w->savingProgressDialog, first);   // every pass has its own window
    for (const auto& f : kFiles) {
        const QString zip = zipped + QStringLiteral("/#Root/") + QLatin1String(f.path) + QStringLiteral(".zip");
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("unzip"),
                                {QStringLiteral("-p"), zip, QFileInfo(QLatin1String(f.path)).fileName()}, &out),
                  0)
            << zip.toStdString();
        EXPECT_EQ(out, testutil::readFile(path(QLatin1String(f.source)))) << f.path;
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
    w->OnRecover();
    ASSERT_TRUE(w->savingBusy());
    const int dialogsBefore = dialogs;
    w->OnRecover();
    EXPECT_EQ(dialogs, dialogsBefore);   // refused before the destination dialog
    EXPECT_TRUE(recoveryNotices.contains(QStringLiteral("Application Running !!\nPlease halt the current process to Exit.")));
    EXPECT_EQ(GlobalAppInstance().scan.StopRequested, 0);
    ASSERT_TRUE(waitFor([&] { return passes > 0 && !w->savingThread->isRunning(); }));
    for (const auto& f : kFiles)
        EXPECT_EQ(testutil::readFile(first + QStringLiteral("/#Root/") + QLatin1String(f.path)),
                  testutil::readFile(path(QLatin1String(f.source))));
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
    QObject::connect(&w->ntfsScanThread, &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
    scanToEnd(w);
    w->recoveryNotice = [this](const QString& heading, const QString& text, int) {
        recoveryNotices << (heading.isEmpty() ? text : heading);
    };
    w->runDestinationDialog = [this](QSavingMainWindow* d) {
        d->chooseDirectory = [this](QWidget*) { return chosen; };
        d->BrowseButton->click();
        d->StartRecoveryButton->click();
        return true;
    };
    QObject::connect(w->savingThread.get(), &QSavingFilesThread::ProcessFinish, w, [this] { ++passes; });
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
