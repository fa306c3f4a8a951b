// A results window over a real FAT image (made by mkfs.fat and mtools) that
// the image-backed provider presents as disk 0, with the engines the window
// needs and private settings. Used by the frame, leaving and render tests.
#pragma once

#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "engines/fat/dos_partition.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "results/scan_results.h"
#include "tests/support/test_util.h"
#include "widgets/notices.h"
#include "widgets/tests/settings_fixture.h"
#include "widgets/tests/widget_fixture.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The page the window goes back to.
class ResultsBackPage : public QObject {
    Q_OBJECT
public:
    int shown = 0;
public Q_SLOTS:
    void OnThisPage() { ++shown; }
};

class ResultsWindowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        settings = std::make_unique<ScopedSettings>(productIni());
        GlobalApp& app = GlobalAppInstance();
        app.scan.RecoverAllTypes = 1;
        app.scan.LocationMode = 0;
        BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan),
                                   recoveryCategoryLists());
        fat = new CDosPartition;
        ntfs = new NTFileSys;
        fat->setSwitchNoticeDelay(0);
        ntfs->setSwitchNoticeDelay(0);
        app.pages.FatScanner.set(fat);
        app.pages.NtfsScanner.set(ntfs);
    }
    void TearDown() override
    {
        GlobalApp& app = GlobalAppInstance();
        if (ScanResults* w = app.pages.ResultWindow.get()) {
            w->StopAndWaitForScan();
            delete w;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.drives.setCurrentDrive(nullptr, nullptr);
        app.drives.OpticalSource = 0;
        app.raid.RaidSourceActive = 0;
        app.drives.ImageSourceActive = 0;
        app.scan.SaveScanState = 0;
        app.pages.FatScanner.reset();
        app.pages.NtfsScanner.reset();
        delete fat;
        delete ntfs;
        if (previousProvider)
            platform::installBlockDeviceProvider(std::move(previousProvider));
        settings.reset();
        WidgetTest::TearDown();
    }

    // The product settings of the test (INI text).
    virtual QByteArray productIni() const { return {}; }

    QString path(const QString& name) const { return dir.filePath(name); }

    // FAT32 with a few folders and files, or an empty one.
    QString makeFat(const QString& name, bool withFiles)
    {
        const QString image = path(name);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"),
                                                             QStringLiteral("-n"), QStringLiteral("DATA"),
                                                             QStringLiteral("-C"), image, QStringLiteral("40000")},
                                &out),
                  0)
            << out.constData();
        if (!withFiles)
            return image;
        for (const char* folder : {"Photos", "Docs"})
            EXPECT_EQ(testutil::run(QStringLiteral("mmd"),
                                    {QStringLiteral("-i"), image, QStringLiteral("::/") + QLatin1String(folder)}, &out),
                      0)
                << out.constData();
        const struct {
            const char* dest;
            int size;
        } files[] = {{"readme.txt", 700}, {"Photos/beach.jpg", 5000}, {"Docs/plan.doc", 3000}};
        int n = 0;
        for (const auto& f : files) {
            const QString src = path(QStringLiteral("src%1").arg(n++));
            testutil::writeFile(src, QByteArray(f.size, 'x'));
            EXPECT_EQ(testutil::run(QStringLiteral("mcopy"),
                                    {QStringLiteral("-i"), image, src, QStringLiteral("::/") + QLatin1String(f.dest)}, &out),
                      0)
                << out.constData();
        }
        return image;
    }

    // The image as physical disk 0; its volume is the current drive.
    DriveListNode* chooseImage(const QString& image)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        auto previous = platform::installBlockDeviceProvider(std::move(provider));
        if (!previousProvider)
            previousProvider = std::move(previous);
        const DriveListBuild build = BuildReloadedDriveList();
        DriveListNode* chosen = nullptr;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.kind == kVolume && n.volume && !chosen)
                chosen = const_cast<DriveListNode*>(&n);
        });
        GlobalAppInstance().drives.setCurrentDrive(build.list, chosen);
        return chosen;
    }

    // A fresh window for the page with its notices and questions recorded.
    ScanResults* newWindow()
    {
        RecreateScanResultsPage(&page);
        ScanResults* w = GlobalAppInstance().pages.ResultWindow.get();
        w->showNotice = [this](const QString& text) { notices << text; };
        w->runNoticeDialog = [this](QDialog*) { ++runningNotices; };
        w->endApplication = [this] { ++applicationEnds; };
        w->reloadDriveList = [this] { ++driveListReloads; };
        w->setRelayInterval(0);
        ends = 0;
        QObject::connect(&w->fatScanThread, &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        return w;
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Runs a quick scan of the current drive to its end.
    void scanToEnd(ScanResults* w)
    {
        w->StartSourceScan();
        ASSERT_TRUE(waitFor([&] { return ends > 0 && !w->scanRunning(); }));
        QCoreApplication::processEvents();
        if (w->completionDialog)
            delete w->completionDialog.data();
    }

    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<platform::BlockDeviceProvider> previousProvider;
    QTemporaryDir dir;
    CDosPartition* fat = nullptr;
    NTFileSys* ntfs = nullptr;
    ResultsBackPage page;
    QStringList notices;
    int runningNotices = 0;
    int applicationEnds = 0;
    int driveListReloads = 0;
    int ends = 0;
};
