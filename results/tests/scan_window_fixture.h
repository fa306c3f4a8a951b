// The fixture of the results-window tests on real images: FAT32 made by
// mkfs.fat/mtools and NTFS made by mkntfs/ntfscp, presented as disks by the
// image-backed provider, with scanprobe (the same engines without a window)
// as the reference listing.
#pragma once

#include "results/scan_results.h"

#include "core/byte_order.h"
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "engines/fat/dos_partition.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "found/file_type_groups.h"
#include "found/found_entry_store.h"
#include "saving/destination_dialogs.h"
#include "saving/saving_questions.h"
#include "saving/saving_thread.h"
#include "tests/support/test_util.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"
#include "widgets/result_tree_widgets.h"
#include "widgets/round_graphs.h"
#include "widgets/slide_switch.h"
#include "widgets/tests/settings_fixture.h"
#include "widgets/tests/widget_fixture.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <gmock/gmock.h>
#include <map>

// A page that the results window goes back to.
// Runs the event loop until the window's file-list fill has ended (a large
// fill goes on in slices after its call returns); false on a timeout.
inline bool waitForListFill(ScanResults* w, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (w && w->listFill().running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w || !w->listFill().running();
}

class BackPage : public QObject {
    Q_OBJECT
public:
    int shown = 0;
public Q_SLOTS:
    void OnThisPage() { ++shown; }
};

namespace {

// What scanprobe lists for an image: D or F, deleted, size, path, partly unreadable.
struct ProbeListing {
    QSet<QString> folders;
    QSet<QString> files;
    QSet<QString> rootNames;
};

// `args`: scanprobe's arguments (an image alone, or a mode such as
// --search IMAGE --node ID).
ProbeListing probe(const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(testutil::run(QStringLiteral(QDR_SCANPROBE), args, &out), 0) << out.constData();
    ProbeListing p;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 5)
            continue;
        const QString path = QString::fromUtf8(f[3]);
        (f[0] == "D" ? p.folders : p.files).insert(path);
        if (!path.contains(u'/'))
            p.rootNames.insert(path);
    }
    return p;
}

// Paths of the folder items below the root, joined with "/".
QSet<QString> treePaths(QTreeWidget* tree)
{
    QSet<QString> paths;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!(*it)->parent())
            continue;
        QStringList parts;
        for (QTreeWidgetItem* i = *it; i->parent(); i = i->parent())
            parts.prepend(i->text(0));
        paths.insert(parts.join(u'/'));
    }
    return paths;
}

QSet<QString> fileListNames(QTreeWidget* list)
{
    QSet<QString> names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.insert(list->topLevelItem(i)->text(0));
    return names;
}

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What is marked in the window recovered to `destination` through the
// window's own saving pass, its destination dialog driven by its buttons. A
// name found twice in a folder (a deep scan finds such) is saved under the
// proposed new name, as the question's default does. Returns the recovery
// notices that came.
inline QStringList recoverMarkedWithNotices(ScanResults* w, const QString& destination)
{
    QStringList recoveryNotices;
    EXPECT_TRUE(QDir().mkpath(destination));
    w->seams().recoveryNotice = [&](const QString& heading, const QString& text, int) {
        recoveryNotices << (heading.isEmpty() ? text : heading);
    };
    w->recoveryStart().setQuestions(new DefaultSavingAnswers(w));
    w->seams().runDestinationDialog = [&](QSavingMainWindow* d) {
        d->chooseDirectory = [&](QWidget*, const auto& done) { done(destination); };
        d->BrowseButton->click();
        d->StartRecoveryButton->click();
        return true;
    };
    int passes = 0;
    const QMetaObject::Connection ended =
        QObject::connect(w->recoveryStart().thread.get(), &QSavingFilesThread::ProcessFinish, w, [&] { ++passes; });
    // Recover does nothing while the list is being filled, as a user sees
    // before the list shows: wait for the list as the user does.
    const ScanState& scan = GlobalAppInstance().scan;
    EXPECT_TRUE(waitFor([&] {
        return !scan.ListFillInProgress && !scan.ListLoadInProgress && !scan.PreviewInProgress;
    }));
    w->recoveryStart().start(nullptr);
    // A busy machine may take minutes over a recovery under the sanitizers.
    EXPECT_TRUE(waitFor([&] { return passes > 0 && !w->recoveryStart().thread.get()->isRunning(); }, 300000));
    QObject::disconnect(ended);
    w->seams().recoveryNotice = nullptr;
    w->seams().runDestinationDialog = nullptr;
    return recoveryNotices;
}

// Everything the window found, marked by the volume's box and recovered as
// above.
inline QStringList recoverEverythingWithNotices(ScanResults* w, const QString& destination)
{
    QTreeWidgetItem* volume = w->panes().leftTree()->topLevelItem(0);
    EXPECT_NE(volume, nullptr);
    if (!volume)
        return {};
    volume->setCheckState(0, Qt::Checked);
    Q_EMIT w->panes().leftTree()->itemClicked(volume, 0);
    return recoverMarkedWithNotices(w, destination);
}

// As above; no recovery notice may come.
inline void recoverEverything(ScanResults* w, const QString& destination)
{
    const QStringList notices = recoverEverythingWithNotices(w, destination);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

} // namespace

class ScanWindowTest : public WidgetTest {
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
        app.ui.ResultWindowMaximized = false;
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

    // FAT32 made by mkfs.fat, folders by mmd, files by mcopy.
    // `times` gives a file its modification time (mcopy -m keeps it; FAT
    // stores it in local time, which the test process sets to UTC).
    QString makeFat(const QString& name, const QStringList& folders, const std::map<QString, QByteArray>& files,
                    const std::map<QString, QDateTime>& times = {}, int sizeKiB = 40000)
    {
        qputenv("TZ", "UTC");
        const QString image = path(name);
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkfs.fat"),
                                {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"), QStringLiteral("DATA"),
                                 QStringLiteral("-C"), image, QString::number(sizeKiB)},
                                &out),
                  0)
            << out.constData();
        for (const QString& f : folders)
            EXPECT_EQ(testutil::run(QStringLiteral("mmd"), {QStringLiteral("-i"), image, QStringLiteral("::/") + f}, &out), 0)
                << out.constData();
        int n = 0;
        for (const auto& [dest, content] : files) {
            const QString src = path(QStringLiteral("src%1").arg(n++));
            testutil::writeFile(src, content);
            if (const auto t = times.find(dest); t != times.end()) {
                QFile f(src);
                EXPECT_TRUE(f.open(QIODevice::ReadWrite));
                EXPECT_TRUE(f.setFileTime(t->second, QFileDevice::FileModificationTime));
            }
            EXPECT_EQ(testutil::run(QStringLiteral("mcopy"),
                                    {QStringLiteral("-m"), QStringLiteral("-i"), image, src, QStringLiteral("::/") + dest}, &out),
                      0)
                << out.constData();
        }
        return image;
    }

    QString makeNtfs(const QString& name, const std::map<QString, QByteArray>& files, int sizeMiB = 16)
    {
        const QString image = path(name);
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(qint64{sizeMiB} * 1024 * 1024);
        f.close();
        QByteArray out;
        EXPECT_EQ(testutil::run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-L"),
                                                           QStringLiteral("Data"), image},
                                &out),
                  0)
            << out.constData();
        int n = 0;
        for (const auto& [dest, content] : files) {
            const QString src = path(QStringLiteral("src%1").arg(n++));
            testutil::writeFile(src, content);
            EXPECT_EQ(testutil::run(QStringLiteral("ntfscp"), {image, src, dest}, &out), 0) << out.constData();
        }
        return image;
    }

    // The image as physical disk 0; the current drive is its volume, as the
    // location page would choose it from the rebuilt drive list.
    DriveListNode* chooseImage(const QString& image) { return chooseDiskNode(image, kVolume); }

    // An MBR disk at `diskPath` whose one partition (type 0x83, from sector
    // 2048) holds the file system image `fs`.
    static QString makeExtMbrDisk(const QString& diskPath, const QString& fs)
    {
        return makeMbrDisk(diskPath, fs, 0x83);
    }
    // The same with a partition of `type`.
    static QString makeMbrDisk(const QString& diskPath, const QString& fs, std::uint8_t type)
    {
        const QByteArray volume = testutil::readFile(fs);
        QByteArray disk(2048 * 512, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(disk.data());
        std::uint8_t* e = p + 446;
        e[4] = type;
        bytes::putLe32(e + 8, 2048);
        bytes::putLe32(e + 12, static_cast<std::uint32_t>(volume.size() / 512));
        p[510] = 0x55;
        p[511] = 0xAA;
        disk += volume;
        EXPECT_TRUE(testutil::writeFile(diskPath, disk));
        return diskPath;
    }

    // The disk image as physical disk 0; the current drive is its first node
    // of `kind` from the rebuilt drive list.
    DriveListNode* chooseDiskNode(const QString& image, int kind)
    {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        auto previous = platform::installBlockDeviceProvider(std::move(provider));
        if (!previousProvider)
            previousProvider = std::move(previous);
        const DriveListBuild build = BuildReloadedDriveList();
        DriveListNode* chosen = nullptr;
        build.list->forEach([&](const DriveListNode& n) {
            if (n.kind == kind && n.volume && !chosen)
                chosen = const_cast<DriveListNode*>(&n);
        });
        GlobalAppInstance().drives.setCurrentDrive(build.list, chosen);
        return chosen;
    }

    // A fresh window for the page, with its notices recorded instead of run.
    ScanResults* newWindow() { return newWindowFor(&page); }

    // The same for any page with an OnThisPage() slot.
    ScanResults* newWindowFor(QObject* backTo)
    {
        RecreateScanResultsPage(backTo);
        ScanResults* w = GlobalAppInstance().pages.ResultWindow.get();
        w->seams().showNotice = [this](const QString& text) { notices << text; };
        w->setRelayInterval(0);
        ends = 0;
        QObject::connect(&w->fatScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        QObject::connect(&w->ntfsScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [this](bool) { ++ends; });
        return w;
    }

    // What the program's starter does for a page's Scan, with the window
    // made by newWindowFor: `beforeStart` (when given) sees the window
    // first, then it is shown and its deep or quick scan started.
    ScanResults* startScanFrom(QObject* page, bool deep, const std::function<void(ScanResults*)>& beforeStart = {})
    {
        ScanResults* w = newWindowFor(page);
        if (beforeStart)
            beforeStart(w);
        w->show();
        if (deep)
            w->StartSourceDeepScan();
        else
            w->StartSourceScan();
        return w;
    }

    void finish(ScanResults* w)
    {
        ASSERT_TRUE(waitFor([&] { return ends > 0 && !w->scanRunning(); }));
        QCoreApplication::processEvents();
    }

    void closeCompletionDialog(ScanResults* w)
    {
        if (w->completionDialog())
            delete w->completionDialog();
    }

    void expectMatchesProbe(ScanResults* w, const QString& image) { expectMatchesListing(w, probe({image})); }

    void expectMatchesListing(ScanResults* w, const ProbeListing& p)
    {
        const ScanState& s = GlobalAppInstance().scan;
        EXPECT_EQ(s.FoundFileCount.load(), static_cast<std::uint32_t>(p.files.size()));
        EXPECT_EQ(treePaths(w->panes().leftTree()), p.folders);
        EXPECT_EQ(fileListNames(w->panes().fileList()), p.rootNames);
        EXPECT_FALSE(p.files.isEmpty());
    }

    std::unique_ptr<ScopedSettings> settings;
    std::unique_ptr<platform::BlockDeviceProvider> previousProvider;
    QTemporaryDir dir;
    CDosPartition* fat = nullptr;
    NTFileSys* ntfs = nullptr;
    BackPage page;
    QStringList notices;
    int ends = 0;
};
