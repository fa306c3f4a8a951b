// preview-scan: what the preview during scanning costs a deep scan.
//
//   preview_scan_bench [WORKDIR]
//
// A 2 GiB FAT32 image that held 20,000 JPEGs of 640 x 480 in 100 folders of
// 200, all deleted, so that the scan carves photos all the way through, is
// made in
// WORKDIR (default: ./preview-scan-work) on the first run and kept. The
// results window, offscreen, deep-scans it twice with the preview switch
// off and twice with it on ("PreviewCount" 1, a picture at most every
// second, the most the setting allows), alternating; the best time of each
// side is printed with their ratio and the pictures the worker showed.
// Aim: the switch on costs at most 5%.
#include "bench/common/bench_tools.h"
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "core/signature_file.h"
#include "engines/fat/dos_partition.h"
#include "engines/ntfs/ntfs_engine.h"
#include "platform/block_device_providers.h"
#include "platform/settings_store.h"
#include "results/preview_thread.h"
#include "results/scan_results.h"
#include "found/file_type_groups.h"
#include "found/found_entry_store.h"
#include "widgets/notices.h"
#include "widgets/slide_switch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

namespace {

constexpr int kFolders = 100;
constexpr int kPerFolder = 200;
// Counted in KiB because mkfs.fat -C takes its size in blocks of 1 KiB: 2 * 1024 * 1024 is 2 GiB,
// and main divides by 1024 to print 2048 MiB.
constexpr int kImageKiB = 2 * 1024 * 1024;

// Returns true with a finished image at `image`, false as soon as one step fails. `dir` has to be
// absolute, as main makes it, because the links below store the photo's path as given.
bool makeImage(const QString& dir, const QString& image)
{
    // Only the file's presence is checked, so after a change to the constants above the old image
    // has to be deleted by hand to be made anew.
    if (QFileInfo::exists(image))
        return true;
    // Leftovers of an interrupted run go first: QFile::link fails where a name already exists.
    const QString tree = dir + QStringLiteral("/tree");
    QDir(tree).removeRecursively();
    QDir().mkpath(tree);
    const QString photo = dir + QStringLiteral("/photo.jpg");
    if (!bench::runTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("640x480"),
                                                    QStringLiteral("plasma:fractal"), QStringLiteral("-quality"),
                                                    QStringLiteral("80"), photo}))
        return false;
    // One photo is encoded and linked 20,000 times, which spares making and storing that many
    // files in the tree. Numbers are padded with zeros, so folder 7 is DCIM007, and the mdeltree
    // loop below has to build the same names.
    for (int d = 0; d < kFolders; ++d) {
        const QString folder = tree + QStringLiteral("/DCIM%1").arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kPerFolder; ++i)
            if (!QFile::link(photo, folder + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))))
                return false;
    }
    // The image is built under another name and renamed as the last step, so a run that breaks off
    // midway leaves nothing that the check at the top would take for a finished image.
    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    // mcopy takes its sources first and the target last, so the image's root `::/` is appended
    // after the folders.
    QStringList copy = {QStringLiteral("-s"), QStringLiteral("-i"), partial};
    for (const QFileInfo& e : QDir(tree).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        copy << e.absoluteFilePath();
    copy << QStringLiteral("::/");
    // Tells the mtools programs started below to skip their sanity checks of the file system's
    // geometry.
    qputenv("MTOOLS_SKIP_CHECK", "1");
    // The order matters: mkfs.fat creates the file that mcopy then fills, and if it fails mcopy is
    // not started.
    if (!bench::runTool(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                                     QStringLiteral("PHOTOS"), QStringLiteral("-C"), partial,
                                                     QString::number(kImageKiB)}) ||
        !bench::runTool(QStringLiteral("mcopy"), copy))
        return false;
    // Deleted, so that the deep scan meets the photos all the way through
    // the volume as it carves its free clusters.
    for (int d = 0; d < kFolders; ++d)
        if (!bench::runTool(QStringLiteral("mdeltree"),
                            {QStringLiteral("-i"), partial, QStringLiteral("::/DCIM%1").arg(d, 3, 10, QLatin1Char('0'))}))
            return false;
    QDir(tree).removeRecursively();
    return QFile::rename(partial, image);
}

// The outcome of one scan. Negative seconds mean that it did not end in time, or that no run has
// been stored yet.
struct Run {
    double seconds = -1;
    std::uint32_t pictures = 0;
    std::uint32_t dropped = 0;
    std::uint32_t requests = 0;
};

// One deep scan in a fresh results window with the switch as given.
Run deepScan(bool previewOn)
{
    GlobalApp& app = GlobalAppInstance();
    platform::settings().setUserValue(QStringLiteral("ShowPreviewDuringScanning"), previewOn);
    RecreateScanResultsPage(nullptr);
    ScanResults* w = app.pages.ResultWindow.get();
    // Notices raised through this seam are swallowed, as nobody is there to answer them.
    w->seams().showNotice = [](const QString&) {};
    int ends = 0;
    QObject::connect(&w->fatScanThread(), &ScanWorkerThread::ShowRootChildItems, w, [&ends](bool) { ++ends; });
    // Atomic because the direct connection below runs the lambda in whichever thread emits the
    // signal.
    std::atomic<std::uint32_t> requests{0};
    QObject::connect(
        app.store.FoundEntries.get(), &FoundEntryStore::previewRequested, w,
        [&requests](const FoundEntrySnapshot&, int) { ++requests; }, Qt::DirectConnection);
    w->show();
    // The window's first events are handled before the clock starts, so that showing it is not
    // charged to the scan.
    QCoreApplication::processEvents();
    Run run;
    QElapsedTimer timer;
    timer.start();
    w->StartSourceDeepScan();
    // Waits for both the end signal and the scan no longer running, for at most 30 minutes; on a
    // timeout the run goes back with seconds still at -1.
    if (!bench::waitFor([&] { return ends > 0 && !w->scanRunning(); }, 30 * 60 * 1000))
        return run;
    // Read before the preview is closed, so that closing it does not count as scan time.
    run.seconds = timer.nsecsElapsed() / 1e9;
    w->previewPane().runningPreview()->close();
    run.pictures = w->previewPane().runningPreview()->picturesSent();
    run.dropped = w->previewPane().runningPreview()->requestsDropped();
    run.requests = requests.load();
    if (w->completionDialog())
        delete w->completionDialog();
    // The window is only hidden here: the next call replaces it through RecreateScanResultsPage,
    // and main deletes the last one.
    w->hide();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString dir = QDir(qapp.arguments().value(1, QStringLiteral("preview-scan-work"))).absolutePath();
    QDir().mkpath(dir);
    const QString image = dir + QStringLiteral("/photos.img");
    if (!makeImage(dir, image)) {
        std::fprintf(stderr, "preview-scan: could not make the image (convert, mkfs.fat and mcopy are needed)\n");
        return 1;
    }

    // Settings live in a temporary folder, so the bench leaves the user's own alone. It is
    // declared in main so that the folder lasts through all the scans.
    QTemporaryDir settingsDir;
    const platform::SettingsPaths paths{settingsDir.filePath(QStringLiteral("system.conf")),
                                        settingsDir.filePath(QStringLiteral("product-user.conf")),
                                        settingsDir.filePath(QStringLiteral("store.ini"))};
    platform::installSettings(std::make_unique<platform::SettingsStore>(paths));
    platform::settings().setProductValue(QStringLiteral("PreviewCount"), 1);

    GlobalApp& app = GlobalAppInstance();
    // Set before the extension list is built, since that list is derived from app.scan.
    app.scan.RecoverAllTypes = 1;
    app.scan.LocationMode = 0;
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan), recoveryCategoryLists());
    auto* fat = new CDosPartition;
    auto* ntfs = new NTFileSys;
    fat->setSwitchNoticeDelay(0);
    ntfs->setSwitchNoticeDelay(0);
    app.pages.FatScanner.set(fat);
    app.pages.NtfsScanner.set(ntfs);
    // The image has to be in place as disk 0 before the drive list is built from the provider.
    auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
    provider->setPhysicalDisk(0, image);
    platform::installBlockDeviceProvider(std::move(provider));
    const DriveListBuild build = BuildReloadedDriveList();
    DriveListNode* chosen = nullptr;
    // Keeps the first volume node; the walk goes on, but `!chosen` ignores later ones. The node
    // belongs to build.list, so both are handed over together.
    build.list->forEach([&](const DriveListNode& n) {
        if (n.kind == kVolume && n.volume && !chosen)
            chosen = const_cast<DriveListNode*>(&n);
    });
    if (!chosen) {
        std::fprintf(stderr, "preview-scan: the image shows no volume\n");
        return 1;
    }
    app.drives.setCurrentDrive(build.list, chosen);
    const SignatureLists lists = LoadSignatureFile(QStringLiteral(QDR_SIGNATURE_FILE));
    app.store.ActiveSignatureList = std::make_shared<const std::vector<SignatureRecord>>(lists.active);

    // A warm-up read of the image.
    bench::runTool(QStringLiteral("cat"), {image, QStringLiteral("/dev/null")});
    // This scan's result is dropped, so that first-time costs fall on neither side.
    deepScan(false);
    Run off, on;
    for (int round = 0; round < 2; ++round) {
        // Off and on take turns within each round, so a slow drift of the machine's speed touches
        // both sides.
        for (bool previewOn : {false, true}) {
            const Run r = deepScan(previewOn);
            if (r.seconds < 0) {
                std::fprintf(stderr, "preview-scan: a scan did not end\n");
                return 1;
            }
            // The whole run is replaced, so the picture counts printed belong to the fastest run
            // and are not sums over both.
            Run& best = previewOn ? on : off;
            if (best.seconds < 0 || r.seconds < best.seconds)
                best = r;
        }
    }
    // The last scan's window is still there; its scan is stopped before the window is deleted.
    if (ScanResults* w = app.pages.ResultWindow.get()) {
        w->StopAndWaitForScan();
        delete w;
    }
    std::printf("preview-scan: deep scan of a %d MiB FAT32 image holding %d JPEGs, in the results window (offscreen)\n",
                kImageKiB / 1024, kFolders * kPerFolder);
    std::printf("switch off  %8.2f s\n", off.seconds);
    std::printf("switch on   %8.2f s   (%u photos asked for, %u shown, %u dropped while one ran)\n", on.seconds,
                on.requests, on.pictures, on.dropped);
    // Both times are set here, as a failed scan has already ended main. With 40.00 s off and 41.00
    // s on the ratio is 1.025, within the aim; 43.00 s on would give 1.075, above it.
    std::printf("ratio on/off %.3f   (aim: at most 1.05)\n", on.seconds / off.seconds);
    return 0;
}
