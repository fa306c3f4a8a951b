/*
 * Fills a GlobalApp with watched objects, calls ReleaseOnClose and checks what is left: which
 * pages survive, whether the found-entry store and the temporary folder are gone, and whether the
 * launcher was started. Empty QObject subclasses take the place of pages and engines so that
 * QPointers can tell when each one dies. The process launcher is installed for the whole program,
 * so the test that replaces it has to put the previous one back.
 */
#include "core/global_app.h"
#include "platform/process_launcher.h"
#include "platform/settings_store.h"
#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

// Stand-ins for the pages and engines: only their destruction matters here.
class CDosPartition : public QObject {};
class NTFileSys : public QObject {};
class CexFAT : public QObject {};
class LinuxFileSys : public QObject {};
class CDFilesys : public QObject {};
class ScanResults : public QObject {};
class SearchLostPartition : public QObject {};
class DriveListWindow : public QObject {};
class MainWindow : public QObject {};
class CreateImage : public QObject {};

namespace {

// Notes each program path and reports success without starting a process, so a test can compare
// exactly what would have run.
class RecordingLauncher : public platform::ProcessLauncher {
public:
    QStringList started;
    bool startDetached(const QString& program, const QStringList&, const QString&) override
    {
        started << program;
        return true;
    }
};

struct Objects {
    // A QPointer turns null when its object is destroyed, so these can be read after the release
    // without touching freed memory.
    QPointer<QObject> fat, ntfs, exfat, ext, optical, results, lost, driveList, mainWindow, createImage;
    std::weak_ptr<int> store;   // stands for the found-entry store's lifetime
};

Objects populate(GlobalApp& app)
{
    Objects o;
    auto make = [](auto& ref, QPointer<QObject>& watch) {
        using T = std::remove_pointer_t<decltype(ref.get())>;
        T* obj = new T;
        ref.set(obj);
        watch = obj;
    };
    make(app.pages.FatScanner, o.fat);
    make(app.pages.NtfsScanner, o.ntfs);
    make(app.pages.ExFatScanner, o.exfat);
    make(app.pages.ExtScanner, o.ext);
    make(app.pages.OpticalScanner, o.optical);
    make(app.pages.ResultWindow, o.results);
    make(app.pages.LostPartitionPage, o.lost);
    make(app.pages.DriveListPage, o.driveList);
    make(app.pages.MainWindowPage, o.mainWindow);
    make(app.pages.CreateImagePage, o.createImage);
    // core does not know the store's type: an aliasing pointer over a stand-in
    // shows whether GlobalApp still holds it.
    auto standIn = std::make_shared<int>(1);
    // Only a weak reference is kept, and standIn itself ends with this function; from then on the
    // copy in app.store is the sole owner, and o.store expires as soon as that copy is dropped.
    o.store = standIn;
    // The aliasing constructor shares ownership of the int but stores a null FoundEntryStore
    // pointer. FoundEntries.get() is therefore null from the start, and the expiry of o.store is
    // what shows the release.
    app.store.FoundEntries = std::shared_ptr<FoundEntryStore>(standIn, static_cast<FoundEntryStore*>(nullptr));
    app.store.TypeFolderTables[0].insert(QStringLiteral("JPG"), 3);
    return o;
}

} // namespace

TEST(ReleaseOnClose, KeepsOnlyTheNamedPage)
{
    // Values 1 to 5 each spare one page, in the order of the checks in the loop; 6 and 7 spare
    // none of the watched objects.
    for (int keep = 1; keep <= 7; ++keep) {
        GlobalApp app;
        Objects o = populate(app);
        app.ReleaseOnClose(keep);
        // An object released with deleteLater() dies only when its DeferredDelete event is
        // delivered. No event loop runs here, so the events are sent by hand before the pointers
        // are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(o.fat.isNull() && o.ntfs.isNull() && o.exfat.isNull() && o.ext.isNull() && o.optical.isNull())
            << "engines always go, keep " << keep;
        EXPECT_EQ(app.pages.FatScanner.get(), nullptr);
        EXPECT_EQ(!o.results.isNull(), keep == 1) << keep;
        EXPECT_EQ(!o.lost.isNull(), keep == 2) << keep;
        EXPECT_EQ(!o.driveList.isNull(), keep == 3) << keep;
        EXPECT_EQ(!o.mainWindow.isNull(), keep == 4) << keep;
        EXPECT_EQ(!o.createImage.isNull(), keep == 5) << keep;
        EXPECT_EQ(app.pages.MainWindowPage.get() != nullptr, keep == 4) << keep;
        EXPECT_TRUE(o.store.expired()) << "the found-entry store is released, keep " << keep;
        EXPECT_EQ(app.store.FoundEntries, nullptr);
        EXPECT_TRUE(app.store.TypeFolderTables[0].isEmpty());
        // The spared page is still alive and is freed here; for the others data() is null, and
        // deleting null does nothing.
        delete o.results.data();
        delete o.lost.data();
        delete o.driveList.data();
        delete o.mainWindow.data();
        delete o.createImage.data();
    }
}

TEST(ReleaseOnClose, RemovesTheRunTemporaryFolder)
{
    const QString temp = platform::runTempDir();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(QFile::permissions(temp) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // A file inside shows that the folder is removed with its contents, not just when it is empty.
    ASSERT_TRUE(testutil::writeFile(temp + QStringLiteral("/preview.jpg"), "x"));
    GlobalApp app;
    app.ReleaseOnClose(7);
    EXPECT_FALSE(QDir(temp).exists());
}

TEST(ReleaseOnClose, LauncherOnlyByAbsolutePathWhenInstalledAndExecutable)
{
    auto recorder = std::make_unique<RecordingLauncher>();
    // Ownership moves to the installed launcher on the next line; this raw pointer is for reading
    // the record and must not be used once the previous launcher is back.
    RecordingLauncher* launcher = recorder.get();
    auto previous = platform::installProcessLauncher(std::move(recorder));

    QTemporaryDir appDir;
    const QString exe = appDir.filePath(QStringLiteral("ProductLauncher.exe"));
    struct Case {
        const char* what;
        bool saveLanguage;
        bool present;
        bool executable;
        bool started;
    };
    const Case cases[] = {
        {"language not saved", false, true, true, false},
        {"no launcher installed", true, false, false, false},
        {"launcher not executable", true, true, false, false},
        {"launcher installed", true, true, true, true},
    };
    for (const Case& c : cases) {
        // Each case starts without the file, so neither its presence nor its permissions carry
        // over from the case before.
        QFile::remove(exe);
        if (c.present) {
            ASSERT_TRUE(testutil::writeFile(exe, "#!/bin/sh\n"));
            QFile::setPermissions(exe, c.executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    : QFile::ReadOwner | QFile::WriteOwner);
        }
        launcher->started.clear();
        GlobalApp app;
        app.ui.SaveLanguageToSettings = c.saveLanguage ? 1 : 0;
        app.product.AppDirPath = appDir.path();
        app.product.LauncherName = QStringLiteral("ProductLauncher.exe");
        const QString cwd = QDir::currentPath();
        app.ReleaseOnClose(7);
        EXPECT_EQ(QDir::currentPath(), cwd) << "the current folder is left alone";
        // The full path is expected, not the bare name, so the result cannot depend on the search
        // path or the current folder.
        EXPECT_EQ(launcher->started, c.started ? QStringList{exe} : QStringList{}) << c.what;
    }

    // A name that leaves the program folder is never started.
    launcher->started.clear();
    GlobalApp app;
    app.ui.SaveLanguageToSettings = 1;
    app.product.AppDirPath = appDir.filePath(QStringLiteral("sub"));
    QDir().mkpath(app.product.AppDirPath);
    // From the sub folder this name resolves to the executable file that the last case left in
    // appDir. The file exists and could run, so only the step out of the program folder can be the
    // reason for not starting it.
    app.product.LauncherName = QStringLiteral("../ProductLauncher.exe");
    app.ReleaseOnClose(7);
    EXPECT_TRUE(launcher->started.isEmpty());

    platform::installProcessLauncher(std::move(previous));
}
