// quick-window: the user's wait for a quick scan in the results window.
//
//   quick_window_bench [WORKDIR] [--no-million] [--runs N] [--only KIND-FILES] [--loop]
//                      [--no-fls]
//
// (--only ext4-200000 --no-fls, for instance, measures that image alone and
// leaves fls out, as for a profiler's run. --loop attaches each image
// read-only to a loop device, as root, and the window reads it through the
// system's own devices, as it reads a user's disk; fls still reads the file.)
// The results window (offscreen) quick-scans each image through the start
// the location page's Scan button uses: a fresh window, shown, and its quick
// scan started. The clock runs from that start to the "Scanning Completed"
// box. The images are made in WORKDIR (default ./quick-window-work) on the
// first run and kept:
//   ext4 (mke2fs -d, 1 KiB blocks) with 100,000, 200,000 and 1,000,000
//   files, FAT32 (mkfs.fat, then mcopy) with 50,000 and 500,000 files,
//   100 one-byte files per folder, named file<N> with six extensions in turn
//   (ext4: the folders in top folders of 100; FAT32: all in the root).
// Printed per image: our best time of N runs (3 unless told), `fls -r -p`'s
// best on the same warm image, fls / ours (aim: at least 1), the files the
// window counted, and the process's peak resident memory during the scan
// (aim for 1,000,000 ext4 files: under 300 MB; what the process kept from
// the images before is counted too, so later rows are an upper bound); then
// the growth of both for ten times the files (aim: at most x11).
#include "bench/common/bench_tools.h"
#include "core/drive_reload.h"
#include "core/global_app.h"
#include "core/recovery_extensions.h"
#include "engines/common/scan_engine.h"
#include "engines/registry/engine_table.h"
#include "platform/block_device_providers.h"
#include "platform/settings_store.h"
#include "results/scan_results.h"
#include "widgets/message_dialogs.h"
#include "widgets/notices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {

constexpr int kPerFolder = 100;

// `files` one-byte files in folders of kPerFolder, with six extensions in
// turn, so that the type view has several groups to fill. `nested` puts the
// folders into top folders of kPerFolder each (top<k>/folder<n>), so that no
// folder holds more than kPerFolder entries.
bool makeTree(const QString& root, int files, bool nested)
{
    static const char* const kExtensions[] = {"txt", "jpg", "doc", "pdf", "mp3", "zip"};
    QDir(root).removeRecursively();
    for (int f = 0; f < files / kPerFolder; ++f) {
        const QString folder = nested ? root + QStringLiteral("/top%1/folder%2").arg(f / kPerFolder).arg(f)
                                      : root + QStringLiteral("/folder%1").arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < kPerFolder; ++i) {
            const int n = f * kPerFolder + i;
            QFile out(folder + QStringLiteral("/file%1.%2").arg(n).arg(QLatin1String(kExtensions[n % 6])));
            if (!out.open(QIODevice::WriteOnly) || out.write("x", 1) != 1)
                return false;
        }
    }
    return true;
}

// ext4: nested folders. mke2fs -d scatters a large folder's blocks, and
// fls (sleuthkit 4.11) cannot read a folder whose extents need an index
// block: 10,000 folders in the root would stop it.
bool makeExtImage(const QString& work, int files, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("ext4-%1.img").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree"));
    if (!makeTree(tree, files, true))
        return false;
    const QString partial = image + QStringLiteral(".part");
    const int folders = files / kPerFolder;
    const bool made = bench::runTool(
        bench::toolPath(QStringLiteral("mke2fs")),
        {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-b"),
         QStringLiteral("1024"), QStringLiteral("-I"), QStringLiteral("256"), QStringLiteral("-N"),
         QString::number(files + folders + folders / kPerFolder + 1000), QStringLiteral("-d"), tree, partial,
         QStringLiteral("%1M").arg(64 + files / 550)});
    QDir(tree).removeRecursively();
    return made && QFile::rename(partial, image);
}

// FAT32: the folders in the root, as a camera card or stick holds them
// (mcopy takes over an hour for 500,000 files; the image is kept).
bool makeFatImage(const QString& work, int files, QString& image)
{
    image = QDir(work).filePath(QStringLiteral("fat32-%1.img").arg(files));
    if (QFileInfo::exists(image))
        return true;
    const QString tree = QDir(work).filePath(QStringLiteral("tree"));
    if (!makeTree(tree, files, false))
        return false;
    const QString partial = image + QStringLiteral(".part");
    QFile::remove(partial);
    qputenv("MTOOLS_SKIP_CHECK", "1");
    // 512-byte clusters: one per file, and the folders' entries.
    QStringList copy = {QStringLiteral("-s"), QStringLiteral("-i"), partial};
    for (const QFileInfo& e : QDir(tree).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        copy << e.absoluteFilePath();
    copy << QStringLiteral("::/");
    const bool made = bench::runTool(bench::toolPath(QStringLiteral("mkfs.fat")),
                                     {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                      QStringLiteral("1"), QStringLiteral("-n"), QStringLiteral("QUICK"),
                                      QStringLiteral("-C"), partial, QString::number(64 * 1024 + files * 7 / 10)}) &&
                      bench::runTool(QStringLiteral("mcopy"), copy);
    QDir(tree).removeRecursively();
    return made && QFile::rename(partial, image);
}

// With --loop the images are attached read-only to loop devices and read
// through the system's own devices, as a user's disk is.
struct LoopDevice {
    QString device;
    ~LoopDevice()
    {
        if (!device.isEmpty())
            bench::runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
    }
};

QString attachLoop(const QString& image)
{
    QProcess p;
    p.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The image as a physical disk (disk 0 of the image-backed provider, or the
// loop device `loop` among the system's disks); its volume becomes the
// current drive.
bool chooseImage(const QString& image, const QString& loop)
{
    int disk = 0;
    if (loop.isEmpty()) {
        auto provider = std::make_unique<platform::ImageBlockDeviceProvider>();
        provider->setPhysicalDisk(0, image);
        platform::installBlockDeviceProvider(std::move(provider));
    } else {
        platform::installBlockDeviceProvider(std::make_unique<platform::LinuxBlockDeviceProvider>());
        disk = -1;
        for (const platform::PhysicalDiskInfo& d : platform::blockDevices().physicalDisks())
            if (d.devicePath == loop)
                disk = d.number;
        if (disk < 0)
            return false;
    }
    const DriveListBuild build = BuildReloadedDriveList();
    DriveListNode* chosen = nullptr;
    build.list->forEach([&](const DriveListNode& n) {
        if (n.volume && !chosen && n.volume->diskId == 0x80 + disk &&
            (n.kind == kVolume || n.kind == kExtPartition))
            chosen = const_cast<DriveListNode*>(&n);
    });
    if (!chosen)
        return false;
    GlobalAppInstance().drives.setCurrentDrive(build.list, chosen);
    return true;
}

struct Run {
    double seconds = -1;
    std::uint64_t files = 0;
    long peakKiB = 0;
};

// One quick scan as the Scan button starts it: a fresh results window,
// shown, its quick scan started; timed to the completion box.
Run quickScan()
{
    GlobalApp& app = GlobalAppInstance();
    RecreateScanResultsPage(nullptr);
    // The window before goes now, as it does in the program's event loop,
    // so that its results are not counted in this run's memory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ScanResults* w = app.pages.ResultWindow.get();
    QStringList notices;
    w->seams().showNotice = [&notices](const QString& text) { notices << text; };
    w->show();
    QCoreApplication::processEvents();
    bench::resetPeakResident();
    Run run;
    QElapsedTimer timer;
    timer.start();
    w->StartSourceScan();
    if (!bench::waitFor([&] { return w->completionDialog() != nullptr || !notices.isEmpty(); }, 30 * 60 * 1000, 5) ||
        !notices.isEmpty()) {
        std::fprintf(stderr, "quick-window: the scan did not complete: %s\n", qPrintable(notices.join(u'|')));
        return run;
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakKiB = bench::peakResidentKiB();
    run.files = app.scan.FoundFileCount;
    // The rest of the window's work (the list it fills after the box shows)
    // ends before the next window replaces it.
    bench::waitFor([&] { return !w->scanRunning() && !w->listFill().running(); }, 30 * 60 * 1000, 5);
    delete w->completionDialog();
    w->hide();
    return run;
}

struct Measured {
    Run ours;
    double fls = -1;
};

Measured measure(const QString& image, int runs, bool loop, bool fls)
{
    Measured m;
    // Warm: both sides read from the page cache.
    bench::runTool(QStringLiteral("dd"), {QStringLiteral("if=") + image, QStringLiteral("of=/dev/null"),
                                          QStringLiteral("bs=8M"), QStringLiteral("status=none")});
    for (int i = 0; fls && i < 3; ++i) {
        const double s = bench::timeTool(bench::toolPath(QStringLiteral("fls")),
                                         {QStringLiteral("-r"), QStringLiteral("-p"), image});
        if (s >= 0 && (m.fls < 0 || s < m.fls))
            m.fls = s;
    }
    LoopDevice device;
    if (loop && (device.device = attachLoop(image)).isEmpty()) {
        std::fprintf(stderr, "quick-window: losetup could not attach %s\n", qPrintable(image));
        return m;
    }
    if (!chooseImage(image, device.device)) {
        std::fprintf(stderr, "quick-window: %s shows no volume\n", qPrintable(image));
        return m;
    }
    for (int i = 0; i < runs; ++i) {
        const Run r = quickScan();
        if (r.seconds < 0)
            return m;
        const long peak = std::max(m.ours.peakKiB, r.peakKiB);
        if (m.ours.seconds < 0 || r.seconds < m.ours.seconds)
            m.ours = r;
        m.ours.peakKiB = peak;
    }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is asked for (xcb under a real X server,
    // say, to compare).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const bool million = !args.contains(QStringLiteral("--no-million"));
    const bool loop = args.contains(QStringLiteral("--loop"));
    const bool fls = !args.contains(QStringLiteral("--no-fls"));
    int runs = 3;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    QString work = QStringLiteral("quick-window-work");
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-')))
        work = args[1];
    work = QFileInfo(work).absoluteFilePath();
    QDir().mkpath(work);

    QTemporaryDir settingsDir;
    const platform::SettingsPaths paths{settingsDir.filePath(QStringLiteral("system.conf")),
                                        settingsDir.filePath(QStringLiteral("product-user.conf")),
                                        settingsDir.filePath(QStringLiteral("store.ini"))};
    platform::installSettings(std::make_unique<platform::SettingsStore>(paths));
    GlobalApp& app = GlobalAppInstance();
    app.scan.RecoverAllTypes = 1;
    app.scan.LocationMode = 0;
    BuildRecoveryExtensionList(app.store.RecoveryExtensionList, recoveryCategoriesOf(app.scan), recoveryCategoryLists());
    engines::createProcessEngines();
    for (const engines::EngineRow* row : engines::engineRows())
        if (ScanEngine* e = row->engine ? row->engine() : nullptr)
            e->setSwitchNoticeDelay(0);

    struct Image {
        const char* kind;
        int files;
    };
    std::vector<Image> images = {{"ext4", 100000}, {"ext4", 200000}, {"fat32", 50000}, {"fat32", 500000}};
    if (million)
        images.insert(images.begin() + 2, {"ext4", 1000000});
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at > 0 && at + 1 < args.size()) {
        std::erase_if(images, [&](const Image& im) {
            return QStringLiteral("%1-%2").arg(QLatin1String(im.kind)).arg(im.files) != args[at + 1];
        });
        if (images.empty() && args[at + 1] == QStringLiteral("ext4-1000000"))
            images.push_back({"ext4", 1000000});
    }
    std::map<std::pair<QString, int>, Measured> results;
    std::printf("quick-window: quick scan in the results window (offscreen), Scan to \"Scanning Completed\", "
                "best of %d; fls -r -p best of 3\n",
                runs);
    std::printf("%-6s %8s %10s %10s %10s %10s %10s\n", "fs", "files", "ours s", "fls s", "fls/ours", "counted",
                "peak MB");
    for (const Image& im : images) {
        QString image;
        const bool made = QString::fromLatin1(im.kind) == QStringLiteral("ext4") ? makeExtImage(work, im.files, image)
                                                                                 : makeFatImage(work, im.files, image);
        if (!made) {
            std::fprintf(stderr, "quick-window: the %s image of %d files could not be made\n", im.kind, im.files);
            return 1;
        }
        const Measured m = measure(image, runs, loop, fls);
        if (m.ours.seconds < 0 || (fls && m.fls < 0)) {
            std::fprintf(stderr, "quick-window: %s failed\n", m.ours.seconds < 0 ? "the scan" : "fls");
            return 1;
        }
        results[{QString::fromLatin1(im.kind), im.files}] = m;
        std::printf("%-6s %8d %10.3f %10.3f %10.2f %10llu %10.1f\n", im.kind, im.files, m.ours.seconds, m.fls,
                    m.fls / m.ours.seconds, static_cast<unsigned long long>(m.ours.files), m.ours.peakKiB / 1024.0);
        std::fflush(stdout);
    }
    const auto growth = [&](const char* kind, int from, int to) {
        const auto a = results.find({QString::fromLatin1(kind), from});
        const auto b = results.find({QString::fromLatin1(kind), to});
        if (a == results.end() || b == results.end())
            return;
        std::printf("%s, %d -> %d files: ours x%.1f, fls x%.1f (aim: ours at most x11)\n", kind, from, to,
                    b->second.ours.seconds / a->second.ours.seconds, b->second.fls / a->second.fls);
    };
    growth("ext4", 100000, 1000000);
    growth("fat32", 50000, 500000);
    std::printf("aim: fls/ours at least 1.00 on every image; 1,000,000 ext4 files under 300 MB\n");
    if (ScanResults* w = app.pages.ResultWindow.get()) {
        w->StopAndWaitForScan();
        delete w;
    }
    return 0;
}
